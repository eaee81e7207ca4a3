#include "uilib/Http_Download.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "esl/ESL_Debug.h"
#include "esl/ESL_Singleton.h"

ESL_DEFINE_DEBUG_GROUP(HttpGet);

namespace {

ESL_Debug_Group* group() { return ESL_Singleton<__ESL_HttpGet_debug_group>::instance(); }

}  // namespace

// Classifies by the digits after the first blank: "HTTP/1.0 404 Not Found" gives HTTP_STATUS_404,
// while 403 gives HTTP_STATUS_4XX. A first line with no blank, or with fewer than three characters
// after it, gives HTTP_STATUS_OTHER, which also keeps blank[3] inside the line.
std::int32_t http_status_class(const char* line, std::size_t length) {
  const char* end = static_cast<const char*>(std::memchr(line, '\n', length));
  std::size_t n = end ? std::size_t(end - line) : length;
  const char* blank = static_cast<const char*>(std::memchr(line, ' ', n));
  if (!blank || std::size_t(line + n - blank - 1) < 3) return HTTP_STATUS_OTHER;
  switch (blank[1]) {
    case '2': return HTTP_STATUS_2XX;
    case '1': return HTTP_STATUS_1XX;
    case '3': return HTTP_STATUS_3XX;
    case '4': return (blank[2] == '0' && blank[3] == '4') ? HTTP_STATUS_404 : HTTP_STATUS_4XX;
    case '5': return HTTP_STATUS_5XX;
    default: return HTTP_STATUS_OTHER;
  }
}

HttpClient::~HttpClient() { Close(); }

void HttpClient::Close() {
  if (socket_ >= 0) ::close(socket_);
  socket_ = -1;
}

std::int32_t HttpClient::Connect(const char* host, std::uint16_t port) {
  Close();
  in_addr address{};
  if (::inet_pton(AF_INET, host, &address) != 1) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (std::strlen(host) > 255 || ::getaddrinfo(host, nullptr, &hints, &found) != 0 || !found)
      return HTTP_UNRESOLVED;
    // The AF_INET hint makes this cast valid; the first address found is the one used.
    address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
    ::freeaddrinfo(found);
  }
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return HTTP_SOCKET_FAILED;
  // On Linux the send timeout bounds connect as well.
  timeval tv{};
  // A timeout of 0 seconds means no limit to the socket layer, so connect and reads could then
  // wait indefinitely.
  tv.tv_sec = time_t(timeout_s_);
  ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr = address;
  int rc;
  do {
    rc = ::connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    ::close(s);
    return HTTP_CONNECT_FAILED;
  }
  // The member is set only after the connect succeeded, so a failed Connect leaves it at -1.
  socket_ = s;
  return 0;
}

// The request line must already end in a carriage return and line feed, because the Host header is
// appended directly to it.
void HttpClient::SendRequest(const char* request_line, const char* host, const char* user_agent) {
  std::string text = request_line;
  text += "Host: ";
  text += host;
  text += "\r\n";
  if (user_agent) {
    text += "User-Agent: ";
    text += user_agent;
    text += "\r\n";
  }
  text += "\r\n";
  std::size_t done = 0;
  while (done < text.size()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error return; without it SIGPIPE would
    // end the host process by default.
    ssize_t n = ::send(socket_, text.data() + done, text.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // send results are not looked at; the read reports the failure
    done += std::size_t(n);
  }
}

HttpGet::HttpGet() : buffer_(new char[buffer_size]) {}

HttpGet::~HttpGet() { delete[] buffer_; }

bool HttpGet::WriteData(const char* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) std::putchar(bytes[i]);
  return true;
}

void HttpGet::OnHeaderLine(const char*, std::size_t) {}

// Callers must pass a count above zero: recv returns 0 for an empty read too, which would look
// like the end of the stream.
long HttpGet::Receive(std::size_t offset, std::size_t count) {
  for (;;) {
    ssize_t n = ::recv(socket_, buffer_ + offset, count, 0);
    if (n < 0 && errno == EINTR) continue;
    return n < 0 ? -1 : long(n);
  }
}

// Closing here covers every return path of Request. The two result fields are independent: a 404
// whose page arrives completely gives HTTP_OK with HTTP_STATUS_404, and that page has gone to the
// sink.
Http_Result HttpGet::Get(const char* url, const char* user_agent) {
  Http_Result r = Request("GET", url, user_agent);
  Close();
  return r;
}

Http_Result HttpGet::Request(const char* method, const char* url, const char* user_agent) {
  if (!url) return {HTTP_NO_URL, HTTP_STATUS_NONE};
  if (std::strncmp(url, "http://", 7) != 0) return {HTTP_NOT_HTTP, HTTP_STATUS_NONE};
  const char* p = url + 7;
  std::size_t host_len = std::strcspn(p, "/:");
  std::string host(p, host_len);
  p += host_len;
  std::uint16_t port = 80;
  if (*p == ':' && p[1] != '/') {
    port = std::uint16_t(std::strtoul(p + 1, nullptr, 10) & 0xFFFFu);
  }
  const char* path = std::strchr(p, '/');
  std::string line = std::string(method) + " " + (path ? path : "/") + " HTTP/1.0\r\n";

  std::int32_t code = Connect(host.c_str(), port);
  if (code != 0) return {code, HTTP_STATUS_NONE};
  SendRequest(line.c_str(), host.c_str(), user_agent);

  long got = Receive(0, buffer_size);
  if (got <= 0) {
    group()->print(1, "no response from %s\n", host.c_str());
    return {HTTP_RECV_FAILED, HTTP_STATUS_NONE};
  }
  std::size_t len = std::size_t(got);
  std::int32_t status = http_status_class(buffer_, len);

  // Header lines; the body starts two bytes after the line that begins with a carriage return.
  std::size_t pos = 0;
  bool skipping = false;  // the rest of an over-long line
  for (;;) {
    char* nl = static_cast<char*>(std::memchr(buffer_ + pos, '\n', len - pos));
    if (nl) {
      std::size_t end = std::size_t(nl - buffer_);
      if (skipping) {
        skipping = false;
      } else if (end > pos && buffer_[pos] == '\r') {
        pos += 2;
        break;
      } else {
        // The line passed on lacks the line feed but still has its carriage return, and the status
        // line arrives here as well.
        OnHeaderLine(buffer_ + pos, end - pos);
      }
      pos = end + 1;
      continue;
    }
    // The line runs to the end of the buffered data.
    if (skipping) {
      len = 0;
      pos = 0;
    } else if (pos > 0) {
      // Moving the unfinished line to the front frees room behind it, so the next Receive has a
      // count above zero.
      std::memmove(buffer_, buffer_ + pos, len - pos);
      len -= pos;
      pos = 0;
    } else if (len == buffer_size) {
      // A line that fills all 10240 bytes is reported once with that much; what follows up to its
      // line feed is dropped.
      OnHeaderLine(buffer_, len);
      skipping = true;
      len = 0;
    }
    long more = Receive(len, buffer_size - len);
    if (more <= 0) {
      group()->print(1, "headers from %s ended early\n", host.c_str());
      return {HTTP_RECV_FAILED, status};
    }
    len += std::size_t(more);
  }
  // The read that completed the headers may already hold the start of the body, which must reach
  // the sink before ReadBody reuses the buffer.
  if (pos < len && !WriteData(buffer_ + pos, len - pos)) return {HTTP_SINK_REFUSED, status};
  return {ReadBody(), status};
}

std::int32_t HttpGet::ReadBody() {
  for (;;) {
    long n = Receive(0, buffer_size);
    if (n == 0) return HTTP_OK;
    if (n < 0) return HTTP_RECV_FAILED;
    if (!WriteData(buffer_, std::size_t(n))) return HTTP_SINK_REFUSED;
  }
}

HttpFileGet::~HttpFileGet() { CloseFile(); }

std::int32_t HttpFileGet::OpenFile(const char* path) {
  CloseFile();
  // This mode empties an existing file, so opening alone discards its old content.
  file_ = std::fopen(path, "w+b");
  return file_ ? 0 : 7;
}

int HttpFileGet::CloseFile() {
  int rc = 0;
  if (file_) rc = std::fclose(file_);
  file_ = nullptr;
  return rc;
}

// Without an open file this refuses the bytes, and the transfer ends with HTTP_SINK_REFUSED.
bool HttpFileGet::WriteData(const char* bytes, std::size_t count) {
  if (!file_ || std::fwrite(bytes, 1, count, file_) != count) return false;
  sched_yield();
  return true;
}
