// XDR over a caller's buffer [start, end), which the stream does not own.
#pragma once

#include <cstddef>
#include <string>

#include "xrpc/XRPC_Stream.h"

class XRPC_Memory_Stream {
 public:
  // Reading form. next_record rewinds to start; running out of data is "no_more_data".
  class Input : public XRPC_Input_Stream {
   public:
    Input(const void* start, const void* end);
    Input(const void* start, std::size_t size)
        : Input(start, static_cast<const unsigned char*>(start) + size) {}
    void next_record() override;
    xrpc_int32_t get_int32() override;
    void get_bytes(void* data, std::size_t n) override;
    std::size_t bytes_available() const override { return std::size_t(end_ - current_); }
    // Bytes consumed since start.
    std::size_t position() const { return std::size_t(current_ - start_); }

   private:
    const unsigned char* start_;
    const unsigned char* current_;
    const unsigned char* end_;
  };

  // Writing form. end_record does nothing; running out of room is "stream overflow".
  class Output : public XRPC_Output_Stream {
   public:
    Output(void* start, void* end);
    Output(void* start, std::size_t size) : Output(start, static_cast<unsigned char*>(start) + size) {}
    void end_record() override {}
    void put_int32(xrpc_int32_t value) override;
    void put_bytes(const void* data, std::size_t n) override;
    // Bytes written.
    std::size_t size() const { return std::size_t(current_ - start_); }
    void reset() { current_ = start_; }

   private:
    unsigned char* start_;
    unsigned char* current_;
    unsigned char* end_;
  };
};

// Writing into a string that grows as needed; end_record does nothing.
class XRPC_String_Output_Stream : public XRPC_Output_Stream {
 public:
  void end_record() override {}
  void put_int32(xrpc_int32_t value) override;
  void put_bytes(const void* data, std::size_t n) override { out.append(static_cast<const char*>(data), n); }
  std::string out;
};

typedef XRPC_Memory_Stream::Input XRPC_Memory_Input_Stream;
typedef XRPC_Memory_Stream::Output XRPC_Memory_Output_Stream;
