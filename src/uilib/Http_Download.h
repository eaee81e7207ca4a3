// A minimal HTTP/1.0 client: one GET per connection, the body until the server closes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Transfer codes.
enum : std::int32_t {
  HTTP_OK = 0,
  HTTP_NO_URL = 2,
  HTTP_SOCKET_FAILED = 9,
  HTTP_CONNECT_FAILED = 10,
  HTTP_UNRESOLVED = 16,
  HTTP_NOT_HTTP = 18,
  HTTP_RECV_FAILED = 19,
  HTTP_SINK_REFUSED = 27,
};

// Status classes.
enum : std::int32_t {
  HTTP_STATUS_NONE = -2,
  HTTP_STATUS_2XX = 0,
  HTTP_STATUS_1XX = 100,
  HTTP_STATUS_3XX = 300,
  HTTP_STATUS_404 = 404,
  HTTP_STATUS_4XX = 400,
  HTTP_STATUS_5XX = 500,
  HTTP_STATUS_OTHER = 17,
};

struct Http_Result {
  std::int32_t code;
  std::int32_t status_class;
};

// The status class of a status line (its first line up to the line feed or the end).
std::int32_t http_status_class(const char* line, std::size_t length);

class HttpClient {
 public:
  HttpClient() = default;
  virtual ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // 0, or HTTP_UNRESOLVED / HTTP_SOCKET_FAILED / HTTP_CONNECT_FAILED.
  std::int32_t Connect(const char* host, std::uint16_t port);
  void SendRequest(const char* request_line, const char* host, const char* user_agent);
  void Close();

  // Seconds a connect, a send or a receive may wait before the transfer fails.
  void set_timeout(std::uint32_t seconds) { timeout_s_ = seconds; }

 protected:
  int socket_ = -1;
  std::uint32_t timeout_s_ = 120;
};

class HttpGet : public HttpClient {
 public:
  static constexpr std::size_t buffer_size = 10240;

  HttpGet();
  ~HttpGet() override;

  // Performs a GET of the url; user_agent may be null.
  Http_Result Get(const char* url, const char* user_agent);

 protected:
  // True when the sink took the bytes. Here: the bytes go to standard output.
  virtual bool WriteData(const char* bytes, std::size_t count);
  virtual void OnHeaderLine(const char* bytes, std::size_t count);

 private:
  Http_Result Request(const char* method, const char* url, const char* user_agent);
  std::int32_t ReadBody();
  // A read into buffer_ + offset of at most count bytes: the byte count, 0 at the end, -1 on failure.
  long Receive(std::size_t offset, std::size_t count);

  char* buffer_;
};

// The body goes into a file opened by OpenFile.
class HttpFileGet : public HttpGet {
 public:
  ~HttpFileGet() override;
  // 0, or 7 when the file cannot be opened.
  std::int32_t OpenFile(const char* path);
  // 0, or non-zero when the close failed (buffered data lost).
  int CloseFile();

 protected:
  bool WriteData(const char* bytes, std::size_t count) override;
  void OnHeaderLine(const char* bytes, std::size_t count) override {}

 private:
  std::FILE* file_ = nullptr;
};
