// A fixed-size named shared-memory block holding an ordered list of length-prefixed records:
// a 32-bit little-endian length (at least 1) and that many bytes, from offset 0 without gaps,
// ended by a zero length; everything behind the data is zero.
//
// The block is a POSIX shared-memory object created 0600 and attached only when it belongs to
// this user and nobody else may open it. Its cross-process lock is an exclusive flock on the
// object, which the kernel drops when its holder dies, so a crashed agent never leaves it taken.
// The name goes with the last handle that detaches (or whose process ends), as a named block
// of the platform the protocol comes from does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace crashrep {

using ByteBuffer = std::vector<unsigned char>;

class SharedMemoryImpl {
public:
  // How long lock() waits for another holder before giving up.
  static constexpr int kLockTimeoutMs = 3000;

  explicit SharedMemoryImpl(std::string key);
  ~SharedMemoryImpl();
  SharedMemoryImpl(const SharedMemoryImpl&) = delete;
  SharedMemoryImpl& operator=(const SharedMemoryImpl&) = delete;

  const std::string& key() const { return m_key; }
  const std::string& nativeName() const { return m_name; }

  // Creates a zero-filled block of `size` bytes; false when it exists (alreadyExists()) or fails.
  bool create(int size);
  // Attaches to an existing block of this user.
  bool attach();
  void detach();
  bool isAttached() const { return m_data != nullptr; }
  bool alreadyExists() const { return m_exists; }
  int size() const { return m_size; }
  unsigned char* data() { return m_data; }
  int nativeHandle() const { return m_fd; }

  // The block's cross-process lock (not recursive). lock() fails when detached or after the time-out.
  bool lock();
  void unlock();

  // Record operations; "Unlocked" forms and those documented so expect the caller to hold the lock.
  int recordCount();
  int recordCountUnlocked();
  ByteBuffer recordAt(int index);
  ByteBuffer recordAtUnlocked(int index);
  bool appendRecord(const ByteBuffer& record);           // caller holds the lock
  bool appendRecord(const void* bytes, int length);       // the same; async-signal-safe
  ByteBuffer popFront();
  int indexOfRecord(const ByteBuffer& record);            // caller holds the lock
  void removeAt(int index);                               // caller holds the lock
  bool removeRecord(const ByteBuffer& record);
  void seekEnd();
  // Offset of the end cursor (tests).
  int endOffset() const { return m_end; }

  static bool recordsEqual(const ByteBuffer& a, const ByteBuffer& b) { return a == b; }

  // Waits for the lock with the time-out; usable from a signal handler.
  static bool lockFd(int fd, int timeoutMs);

private:
  int walkEnd() const;                  // offset of the end of the data
  int recordOffset(int index) const;    // offset of the record's length field, -1 when beyond
  int lengthAt(int offset) const;
  bool map(int fd, bool created);

  std::string m_key;
  std::string m_name;
  int m_fd = -1;
  unsigned char* m_data = nullptr;
  int m_size = 0;
  int m_end = -1;
  bool m_exists = false;
  bool m_locked = false;
};

// Creates the block with kBlockSize zero bytes, or attaches to the existing one and places the
// end cursor behind its records. Writes "unable to create/attach data memory" when neither works.
void createOrAttach(SharedMemoryImpl& block);

// Holds a block's lock for a scope.
class BlockLock {
public:
  explicit BlockLock(SharedMemoryImpl& block) : m_block(block), m_ok(block.isAttached() && block.lock()) {}
  ~BlockLock() {
    if (m_ok) m_block.unlock();
  }
  BlockLock(const BlockLock&) = delete;
  BlockLock& operator=(const BlockLock&) = delete;
  explicit operator bool() const { return m_ok; }

private:
  SharedMemoryImpl& m_block;
  bool m_ok;
};

}  // namespace crashrep
