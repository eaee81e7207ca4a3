// Non-blocking record stream of servers that serve many channels with few threads: collects an
// incoming record in memory, lets the dispatcher decode the request and encode the reply over
// it, and writes the reply out as bytes can be sent.
#pragma once

#include <cstddef>
#include <cstdint>

#include "xrpc/XRPC_Interface.h"
#include "xrpc/XRPC_Stream.h"

// Result codes of non-blocking I/O.
inline constexpr int XRPC_ASYNC_WOULD_BLOCK = -10035;
inline constexpr int XRPC_ASYNC_AGAIN = -11;
inline constexpr int XRPC_ASYNC_INTR = -4;
inline constexpr int XRPC_ASYNC_NOT_CONNECTED = -10057;
inline constexpr int XRPC_ASYNC_INVALID = -22;
// Largest incoming fragment.
inline constexpr std::uint32_t XRPC_ASYNC_MAX_FRAGMENT = 0x100000;

// Non-blocking byte I/O: bytes moved (1 to n), 0 when the peer closed, or a negative code;
// -10035, -11 and -4 mean "nothing now, try again later".
class XRPC_Async_IO : public XRPC_Interface {
 public:
  virtual int read(void* buffer, int n) = 0;
  virtual int write(const void* buffer, int n) = 0;
};

// Memory of an async stream; `free` gets the size that was allocated.
class XRPC_Async_Stream_Allocator : public XRPC_Interface {
 public:
  virtual void* alloc(std::size_t n) = 0;
  virtual void free(void* block, std::size_t n) = 0;
};

class XRPC_Async_Stream : public XRPC_Stream {
 public:
  enum State {
    S_READING_HEADER = 0,
    S_READING = 1,
    S_DECODING = 2,
    S_ENCODING = 3,
    S_WRITING = 4,
  };
  static const char* state_name(int state);
  // Size of the chunks encoding adds when it runs out of room.
  static constexpr std::uint32_t DEFAULT_CHUNK = 2000;

  // Neither is owned; the destructor calls their release.
  XRPC_Async_Stream(XRPC_Async_IO* io, XRPC_Async_Stream_Allocator* allocator);
  ~XRPC_Async_Stream() override;

  // Appends a chunk of n bytes (rounded up to a multiple of 4) and makes it current. The owner
  // calls it once after construction for the first chunk.
  void alloc_chunk(std::uint32_t n);

  // One input step: 0 when a whole record is in (state S_DECODING), > 0 bytes still wanted now,
  // < 0 an error (-22 bad fragment size, -10057 peer closed, other negative I/O results).
  int read_record();
  // One output step: 0 when the reply is written (back to S_READING_HEADER), > 0 while bytes
  // remain, < 0 an error.
  int write_record();
  bool is_writing() const { return state_ == S_WRITING; }
  // Back to S_READING_HEADER (after a one-way request, which leaves no reply).
  void restart();

  State state() const { return state_; }
  std::uint32_t size() const { return size_; }
  std::size_t chunk_count() const;

  void start_decoding() override;
  void start_encoding() override;
  void next_record() override;
  xrpc_int32_t get_int32() override;
  void get_bytes(void* data, std::size_t n) override;
  std::size_t bytes_available() const override;
  void end_record() override;
  void put_int32(xrpc_int32_t value) override;
  void put_bytes(const void* data, std::size_t n) override;

 private:
  struct Chunk {
    Chunk* next;
    std::uint32_t size;  // capacity of the data, a multiple of 4
    std::uint32_t used;  // bytes of data held
    unsigned char* data() { return reinterpret_cast<unsigned char*>(this + 1); }
  };

  void set_state(State s);
  void rewind(bool for_reading);
  void free_chunks_after_first();
  void next_chunk_for_write(std::uint32_t want);
  void advance_read_chunk();
  int io_result(int r, int wanted);

  XRPC_Async_IO* io_;
  XRPC_Async_Stream_Allocator* allocator_;
  Chunk* first_ = nullptr;
  Chunk* last_ = nullptr;
  State state_ = S_READING_HEADER;
  Chunk* curr_chunk_ = nullptr;
  unsigned char* curr_ = nullptr;
  unsigned char* end_ = nullptr;
  std::uint32_t size_ = 0;
  unsigned char header_[4] = {};
  std::uint32_t header_read_ = 0;
  xrpc_uint32_t header_value_ = 0;
  std::uint32_t r_size_ = 0;
};
