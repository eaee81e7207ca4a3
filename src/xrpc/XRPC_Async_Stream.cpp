/*
 * Runs one record exchange at a time as a state machine: read the fragment header, read the data,
 * decode, encode, write, then start again. One list of chunks holds first the request and then the
 * reply, with curr_ and end_ marking the place in the current chunk. The owner calls read_record()
 * until it returns 0, lets the request be decoded and the reply encoded, and calls write_record()
 * until that returns 0. Progress is kept in members, so both can stop at any byte and go on at the
 * next call.
 */
#include "xrpc/XRPC_Async_Stream.h"

#include <cstring>

#include "esl/ESL_Assert.h"
#include "xrpc/XRPC_Byte_Order.h"
#include "xrpc/XRPC_Log.h"

using xrpc_byte_order::load_be32;
using xrpc_byte_order::store_be32;

const char* XRPC_Async_Stream::state_name(int state) {
  switch (state) {
    case S_READING_HEADER: return "S_READING_HEADER";
    case S_READING: return "S_READING";
    case S_DECODING: return "S_DECODING";
    case S_ENCODING: return "S_ENCODING";
    case S_WRITING: return "S_WRITING";
  }
  return "UNKNOWN";
}

XRPC_Async_Stream::XRPC_Async_Stream(XRPC_Async_IO* io, XRPC_Async_Stream_Allocator* allocator)
    : io_(io), allocator_(allocator) {
  XRPC_LOG(2, "AStrm.0x%08x created\n", xrpc_tag(this));
}

XRPC_Async_Stream::~XRPC_Async_Stream() {
  for (Chunk* c = first_; c;) {
    Chunk* next = c->next;
    // The allocator must get the size it handed out, which is the chunk header plus the rounded
    // capacity.
    allocator_->free(c, sizeof(Chunk) + c->size);
    c = next;
  }
  first_ = last_ = curr_chunk_ = nullptr;
  if (io_) io_->release();
  if (allocator_) allocator_->release();
  XRPC_LOG(2, "AStrm.0x%08x destroyed\n", xrpc_tag(this));
}

std::size_t XRPC_Async_Stream::chunk_count() const {
  std::size_t n = 0;
  for (Chunk* c = first_; c; c = c->next) ++n;
  return n;
}

void XRPC_Async_Stream::alloc_chunk(std::uint32_t n) {
  // Keeps the rounding from wrapping: 0xFFFFFFFD + 3 would become 0. An ordinary 2001 is rounded
  // up to 2004.
  if (n > 0xFFFFFFF0u) throw_out_of_memory("XRPC_Async_Stream::alloc_chunk", n);
  n = (n + 3) & ~3u;
  std::size_t bytes = sizeof(Chunk) + n;
  void* block = allocator_->alloc(bytes);
  if (!block) throw_out_of_memory("XRPC_Async_Stream::alloc_chunk", bytes);
  Chunk* c = static_cast<Chunk*>(block);
  c->next = nullptr;
  c->size = n;
  c->used = 0;
  if (last_) last_->next = c;
  else first_ = c;
  last_ = c;
  curr_chunk_ = c;
  curr_ = c->data();
  end_ = c->data() + n;
}

// The first chunk is kept, so the next record can start without an allocation.
void XRPC_Async_Stream::free_chunks_after_first() {
  if (!first_) return;
  for (Chunk* c = first_->next; c;) {
    Chunk* next = c->next;
    allocator_->free(c, sizeof(Chunk) + c->size);
    c = next;
  }
  first_->next = nullptr;
  last_ = first_;
}

// To the start of the first chunk; reading (decoding, writing) ends at the data held, filling
// (reading, encoding) at the capacity.
void XRPC_Async_Stream::rewind(bool for_reading) {
  curr_chunk_ = first_;
  if (!first_) {
    curr_ = end_ = nullptr;
    return;
  }
  curr_ = first_->data();
  end_ = first_->data() + (for_reading ? first_->used : first_->size);
}

void XRPC_Async_Stream::set_state(State s) {
  if (s == state_) return;
  XRPC_LOG(5, "AStrm.0x%08x, change state '%s' -> '%s'\n", xrpc_tag(this), state_name(state_), state_name(s));
  switch (s) {
    case S_READING_HEADER:
      ESL_ASSERT(state_ == S_READING || state_ == S_DECODING || state_ == S_WRITING);
      header_read_ = 0;
      // Coming from S_READING, only another fragment of the same record follows, so the data and
      // position stay. From decoding or writing a new record begins and the old data is dropped.
      if (state_ == S_DECODING || state_ == S_WRITING) {
        free_chunks_after_first();
        rewind(false);
        if (first_) first_->used = 0;
        size_ = 0;
      }
      break;
    case S_READING:
      ESL_ASSERT(state_ == S_READING_HEADER);
      break;
    case S_DECODING:
      ESL_ASSERT(state_ == S_READING);
      rewind(true);
      break;
    case S_ENCODING:
      // The reply is written over the request's memory, so everything needed from the request must
      // have been decoded by now.
      ESL_ASSERT(state_ == S_DECODING);
      if (!first_) alloc_chunk(DEFAULT_CHUNK);
      rewind(false);
      size_ = 0;
      // Room for the mark is left now because the length is known only at the end. Until then
      // size_ counts the reply without these 4 bytes.
      curr_ += 4;  // the record mark
      ESL_ASSERT(curr_ <= end_);
      first_->used = 4;
      break;
    case S_WRITING: {
      ESL_ASSERT(state_ == S_ENCODING);
      rewind(true);
      ESL_ASSERT(curr_ < end_);
      ESL_ASSERT((size_ & RM_LAST_FRAGMENT) == 0);
      // The mark holds the length without itself, so it is stored before size_ grows by 4. A reply
      // of 24 bytes gets the mark 0x80000018, and 28 bytes are then sent.
      store_be32(curr_, size_ | RM_LAST_FRAGMENT);
      size_ += 4;
      break;
    }
  }
  state_ = s;
}

void XRPC_Async_Stream::restart() {
  if (state_ != S_READING_HEADER) set_state(S_READING_HEADER);
}

// Turns an I/O result below 1 into a step result: a closed peer becomes an error, "try again"
// becomes the positive count still wanted, and other codes pass unchanged.
int XRPC_Async_Stream::io_result(int r, int wanted) {
  if (r == 0) return XRPC_ASYNC_NOT_CONNECTED;
  if (r == XRPC_ASYNC_WOULD_BLOCK || r == XRPC_ASYNC_AGAIN || r == XRPC_ASYNC_INTR) return wanted;
  return r;
}

int XRPC_Async_Stream::read_record() {
  ESL_ASSERT(state_ == S_READING_HEADER || state_ == S_READING);
  for (;;) {
    if (state_ == S_READING_HEADER) {
      // The header itself may arrive in parts; header_read_ keeps the count between calls.
      int want = int(4 - header_read_);
      int r = io_->read(header_ + header_read_, want);
      if (r < 1) return io_result(r, want);
      if (r > want) r = want;
      header_read_ += std::uint32_t(r);
      if (header_read_ < 4) return int(4 - header_read_);
      header_value_ = load_be32(header_);
      r_size_ = header_value_ & ~RM_LAST_FRAGMENT;
      // Checked before memory is allocated for the fragment. Sizes must be a multiple of 4 from 4
      // to 1048576.
      if (r_size_ == 0 || r_size_ > XRPC_ASYNC_MAX_FRAGMENT || (r_size_ & 3)) {
        XRPC_LOG(1, "AStrm.0x%08x, illegal record size %u\n", xrpc_tag(this), r_size_);
        return XRPC_ASYNC_INVALID;
      }
      set_state(S_READING);
    }
    if (curr_ == end_) {
      if (curr_chunk_ && curr_chunk_->next) {
        curr_chunk_ = curr_chunk_->next;
        curr_chunk_->used = 0;
        curr_ = curr_chunk_->data();
        end_ = curr_ + curr_chunk_->size;
      } else {
        // The new chunk fits exactly what is left of the fragment. With an empty 2000-byte chunk
        // and a fragment of 5000, 2000 bytes go into the first and a chunk of 3000 takes the rest.
        alloc_chunk(r_size_);
      }
    }
    std::uint32_t room = std::uint32_t(end_ - curr_);
    int wanted = int(room < r_size_ ? room : r_size_);
    ESL_ASSERT(wanted);
    int r = io_->read(curr_, wanted);
    if (r < 1) return io_result(r, wanted);
    if (r > wanted) r = wanted;
    curr_ += r;
    curr_chunk_->used += std::uint32_t(r);
    size_ += std::uint32_t(r);
    r_size_ -= std::uint32_t(r);
    if (r_size_ == 0) {
      if (header_value_ & RM_LAST_FRAGMENT) {
        set_state(S_DECODING);
        return 0;
      }
      set_state(S_READING_HEADER);
      continue;
    }
    // A short read means nothing more is ready, so control goes back to the caller; a full one
    // goes round for the next chunk.
    if (r < wanted) return int(r_size_);
  }
}

int XRPC_Async_Stream::write_record() {
  ESL_ASSERT(state_ == S_WRITING);
  for (;;) {
    if (curr_ == end_) {
      Chunk* next = curr_chunk_ ? curr_chunk_->next : nullptr;
      ESL_ASSERT_TEXT(next, "curr_chunk_");
      if (!next) return XRPC_ASYNC_INVALID;
      curr_chunk_ = next;
      curr_ = curr_chunk_->data();
      // Ends at the data held, not the capacity, as encoding may leave a few unused bytes at a
      // chunk's end.
      end_ = curr_ + curr_chunk_->used;
    }
    std::uint32_t rest = std::uint32_t(end_ - curr_);
    int wanted = int(rest < size_ ? rest : size_);
    ESL_ASSERT(wanted);
    int r = io_->write(curr_, wanted);
    if (r < 1) return io_result(r, wanted);
    if (r > wanted) r = wanted;
    size_ -= std::uint32_t(r);
    // The count ends the reply, not the end of the list: chunks left over from a longer request
    // may still follow and must not be sent.
    if (size_ == 0) {
      set_state(S_READING_HEADER);
      return 0;
    }
    curr_ += r;
    // The positive value only tells the caller to come back; here it is the number of bytes just
    // sent.
    if (r < wanted) return r;
  }
}

void XRPC_Async_Stream::start_decoding() { set_state(S_DECODING); }
void XRPC_Async_Stream::start_encoding() { set_state(S_ENCODING); }

// Nothing to skip to, because decoding starts only when the whole record is in memory.
void XRPC_Async_Stream::next_record() { ESL_ASSERT(state_ == S_DECODING); }

void XRPC_Async_Stream::advance_read_chunk() {
  Chunk* next = curr_chunk_ ? curr_chunk_->next : nullptr;
  ESL_ASSERT_TEXT(next, "curr_chunk_");
  if (!next) throw_stream_underflow("XRPC_Async_Stream::get_bytes", 1, 0);
  curr_chunk_ = next;
  curr_ = curr_chunk_->data();
  end_ = curr_ + curr_chunk_->used;
}

xrpc_int32_t XRPC_Async_Stream::get_int32() {
  ESL_ASSERT(state_ == S_DECODING);
  // Checked against the whole record, so a request that is too short fails before the position
  // moves.
  if (state_ != S_DECODING || size_ < 4) throw_stream_underflow("XRPC_Async_Stream::get_int32", 4, size_);
  if (curr_ == end_) advance_read_chunk();
  unsigned char b[4];
  if (end_ - curr_ >= 4) {
    std::memcpy(b, curr_, 4);
    curr_ += 4;
    size_ -= 4;
  } else {
    // The integer is split between two chunks. get_bytes() joins the parts and lowers size_
    // itself.
    get_bytes(b, 4);
  }
  return static_cast<xrpc_int32_t>(load_be32(b));
}

void XRPC_Async_Stream::get_bytes(void* data, std::size_t n) {
  ESL_ASSERT(state_ == S_DECODING);
  if (state_ != S_DECODING || n > size_) throw_stream_underflow("XRPC_Async_Stream::get_bytes", n, size_);
  unsigned char* p = static_cast<unsigned char*>(data);
  while (n) {
    if (curr_ == end_) advance_read_chunk();
    std::size_t have = std::size_t(end_ - curr_);
    std::size_t piece = n < have ? n : have;
    std::memcpy(p, curr_, piece);
    curr_ += piece;
    p += piece;
    n -= piece;
    size_ -= std::uint32_t(piece);
  }
}

std::size_t XRPC_Async_Stream::bytes_available() const {
  return state_ == S_DECODING ? size_ : UNKNOWN_AVAILABLE;
}

// Chunks left from the request are used again before new ones are allocated. Their used counts
// still describe the request, so they are reset.
void XRPC_Async_Stream::next_chunk_for_write(std::uint32_t want) {
  if (curr_chunk_ && curr_chunk_->next) {
    curr_chunk_ = curr_chunk_->next;
    curr_chunk_->used = 0;
    curr_ = curr_chunk_->data();
    end_ = curr_ + curr_chunk_->size;
  } else {
    alloc_chunk(want);
  }
}

void XRPC_Async_Stream::put_int32(xrpc_int32_t value) {
  ESL_ASSERT(state_ == S_ENCODING);
  if (state_ != S_ENCODING) throw_internal_error("XRPC_Async_Stream::put_int32", "not encoding");
  // An integer is never split here; up to 3 bytes at the chunk's end stay out of its used count.
  if (end_ - curr_ < 4) next_chunk_for_write(DEFAULT_CHUNK);
  // The largest size let through, 0x7FFFFFFB, grows to 0x7FFFFFFF, which leaves the top bit free
  // for the last-fragment flag.
  if (size_ > 0x7FFFFFFBu) throw_stream_overflow("XRPC_Async_Stream::put_int32", 4, 0x7FFFFFFBu - size_);
  store_be32(curr_, static_cast<xrpc_uint32_t>(value));
  curr_ += 4;
  curr_chunk_->used += 4;
  size_ += 4;
}

void XRPC_Async_Stream::put_bytes(const void* data, std::size_t n) {
  ESL_ASSERT(state_ == S_ENCODING);
  if (state_ != S_ENCODING) throw_internal_error("XRPC_Async_Stream::put_bytes", "not encoding");
  if (n > 0x7FFFFFFBu - size_) throw_stream_overflow("XRPC_Async_Stream::put_bytes", n, 0x7FFFFFFBu - size_);
  const unsigned char* p = static_cast<const unsigned char*>(data);
  while (n) {
    if (curr_ == end_) {
      // Large data gets a single chunk for all that remains: 5000 bytes with 500 free put 500 here
      // and, when no old chunk follows, 4500 in a new one.
      std::uint32_t want = n > DEFAULT_CHUNK ? std::uint32_t(n) : DEFAULT_CHUNK;
      next_chunk_for_write(want);
    }
    std::size_t room = std::size_t(end_ - curr_);
    std::size_t piece = n < room ? n : room;
    std::memcpy(curr_, p, piece);
    curr_ += piece;
    curr_chunk_->used += std::uint32_t(piece);
    p += piece;
    n -= piece;
    size_ += std::uint32_t(piece);
  }
}

// Sends nothing itself; write_record() does that. The size logged includes the 4-byte mark.
void XRPC_Async_Stream::end_record() {
  ESL_ASSERT(size_);
  set_state(S_WRITING);
  XRPC_LOG(3, "AStrm.0x%08x, reply is %u byte\n", xrpc_tag(this), size_);
}
