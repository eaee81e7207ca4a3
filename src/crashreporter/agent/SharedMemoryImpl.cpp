/*
 * Stores length-prefixed records back to back in a block of shared memory and finds them by
 * walking the lengths from offset 0. No count or end offset is kept in the block itself, so each
 * operation walks again, and m_end is only this handle's note of the last result. Two locks serve
 * different ends: an flock guards the records, while an open-file-description lock on the first
 * byte shows which handles are still attached. The unlocked operations rely on the caller's
 * BlockLock, the others take it themselves.
 */
#include "SharedMemoryImpl.h"

#include "CrashNames.h"
#include "platform/Platform.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace crashrep {

// m_key is declared before m_name and so is initialised first; the name is built from it after the
// move.
SharedMemoryImpl::SharedMemoryImpl(std::string key) : m_key(std::move(key)), m_name(sharedMemoryName(m_key)) {}

SharedMemoryImpl::~SharedMemoryImpl() { detach(); }

// Takes over the descriptor: closed on failure, kept in m_fd on success. The upper size bound of
// 16 MiB also keeps all offsets within int.
bool SharedMemoryImpl::map(int fd, bool created) {
  struct stat st{};
  // Only a block of this user that nobody else may open is used.
  if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & 0077) != 0 || st.st_size < 4 ||
      st.st_size > (1 << 24)) {
    ::close(fd);
    return false;
  }
  void* p = ::mmap(nullptr, std::size_t(st.st_size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) {
    ::close(fd);
    return false;
  }
  // Every attached handle holds a shared lock on the first byte (a lock of its own open file,
  // apart from the record lock), so the last one to go can tell.
  struct flock presence{};
  presence.l_type = F_RDLCK;
  presence.l_whence = SEEK_SET;
  presence.l_len = 1;
  (void)::fcntl(fd, F_OFD_SETLK, &presence);
  m_fd = fd;
  m_data = static_cast<unsigned char*>(p);
  m_size = int(st.st_size);
  m_end = created ? 0 : -1;
  return true;
}

bool SharedMemoryImpl::create(int size) {
  detach();
  m_exists = false;
  if (size < 4) return false;
  // O_EXCL lets exactly one process create the block; the others get EEXIST, which
  // createOrAttach() reads through alreadyExists() to attach instead.
  int fd = ::shm_open(m_name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    m_exists = errno == EEXIST;
    return false;
  }
  // fchmod sets the exact mode whatever the umask took away, and ftruncate supplies the zero bytes
  // that mark an empty list.
  if (::fchmod(fd, 0600) != 0 || ::ftruncate(fd, size) != 0) {
    ::close(fd);
    ::shm_unlink(m_name.c_str());
    return false;
  }
  return map(fd, true);
}

bool SharedMemoryImpl::attach() {
  detach();
  int fd = ::shm_open(m_name.c_str(), O_RDWR | O_CLOEXEC, 0);
  return fd >= 0 && map(fd, false);
}

void SharedMemoryImpl::detach() {
  if (m_locked) unlock();
  if (m_data) ::munmap(m_data, std::size_t(m_size));
  if (m_fd >= 0) {
    // A named block lives while somebody has it open: the last handle removes the name.
    struct flock last{};
    last.l_type = F_WRLCK;
    last.l_whence = SEEK_SET;
    last.l_len = 1;
    // The write lock replaces this handle's own read lock and is granted only when no other open
    // handle holds one, so success means this was the last.
    if (::fcntl(m_fd, F_OFD_SETLK, &last) == 0) ::shm_unlink(m_name.c_str());
    ::close(m_fd);
  }
  m_data = nullptr;
  m_fd = -1;
  m_size = 0;
  m_end = -1;
}

bool SharedMemoryImpl::lockFd(int fd, int timeoutMs) {
  // Short naps: the holders keep the lock for a few record operations only.
  timespec nap{0, 1000000};
  // Counts naps of one millisecond, not clock time, so a limit of 3000 means about three seconds
  // or somewhat more.
  for (int waited = 0;; waited += 1) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    if (waited >= timeoutMs) return false;
    ::nanosleep(&nap, nullptr);
  }
}

bool SharedMemoryImpl::lock() {
  // A handle that already holds the lock gets false, not a nested lock. Calling popFront(),
  // recordCount() or removeRecord() inside a BlockLock on the same handle therefore fails.
  if (!isAttached() || m_locked) return false;
  m_locked = lockFd(m_fd, kLockTimeoutMs);
  return m_locked;
}

void SharedMemoryImpl::unlock() {
  if (!m_locked) return;
  ::flock(m_fd, LOCK_UN);
  m_locked = false;
}

int SharedMemoryImpl::lengthAt(int offset) const {
  const unsigned char* p = m_data + offset;
  // Read byte by byte because records of odd length leave the next length field unaligned. A value
  // above 0x7fffffff turns negative, which walkEnd() rejects.
  return int(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24);
}

// Two records of 3 and 5 bytes take the walk from 0 to 7 to 16, where a zero length ends it and 16
// is returned. A full block has no terminator; there the walk ends when fewer than 4 bytes are
// left.
int SharedMemoryImpl::walkEnd() const {
  int pos = 0;
  while (m_size - pos >= 4) {
    const int len = lengthAt(pos);
    if (len == 0) break;
    // A damaged length ends the data: the walk never leaves the block.
    if (len < 0 || len > m_size - pos - 4) break;
    pos += 4 + len;
  }
  return pos;
}

int SharedMemoryImpl::recordOffset(int index) const {
  if (index < 0) return -1;
  const int end = walkEnd();
  int pos = 0;
  for (int i = 0; pos < end; ++i) {
    if (i == index) return pos;
    // Needs no bounds check of its own, since walkEnd() has already checked each length before
    // end.
    pos += 4 + lengthAt(pos);
  }
  return -1;
}

int SharedMemoryImpl::recordCountUnlocked() {
  if (!isAttached()) return 0;
  const int end = walkEnd();
  int n = 0;
  for (int pos = 0; pos < end; pos += 4 + lengthAt(pos)) ++n;
  m_end = end;
  return n;
}

int SharedMemoryImpl::recordCount() {
  BlockLock l(*this);
  return l ? recordCountUnlocked() : 0;
}

ByteBuffer SharedMemoryImpl::recordAtUnlocked(int index) {
  if (!isAttached()) return {};
  const int off = recordOffset(index);
  if (off < 0) return {};
  const int len = lengthAt(off);
  return ByteBuffer(m_data + off + 4, m_data + off + 4 + len);
}

ByteBuffer SharedMemoryImpl::recordAt(int index) {
  BlockLock l(*this);
  return l ? recordAtUnlocked(index) : ByteBuffer{};
}

bool SharedMemoryImpl::appendRecord(const void* bytes, int length) {
  if (!isAttached() || length <= 0) return false;
  const int end = walkEnd();
  // Summed in 64 bits so that a huge length cannot overflow. In a block of 10240 bytes with its
  // end at 10200, a record of 36 bytes just fits and one of 37 is refused.
  if (std::int64_t(end) + 4 + length > m_size) return false;
  unsigned char* p = m_data + end;
  const std::uint32_t n = std::uint32_t(length);
  const unsigned char le[4] = {std::uint8_t(n), std::uint8_t(n >> 8), std::uint8_t(n >> 16), std::uint8_t(n >> 24)};
  // The bytes go in before their length: until the length is written, a walk still stops at the
  // old end.
  std::memcpy(p + 4, bytes, std::size_t(length));
  std::memcpy(p, le, 4);
  m_end = end + 4 + length;
  return true;
}

bool SharedMemoryImpl::appendRecord(const ByteBuffer& record) {
  return appendRecord(record.data(), int(record.size()));
}

ByteBuffer SharedMemoryImpl::popFront() {
  BlockLock l(*this);
  if (!l) return {};
  const int end = walkEnd();
  if (end == 0) return {};
  const int len = lengthAt(0);
  ByteBuffer out(m_data + 4, m_data + 4 + len);
  std::memmove(m_data, m_data + 4 + len, std::size_t(end - 4 - len));
  m_end = end - 4 - len;
  // Clearing the freed tail restores the zero length that ends the list. With records of 3 and 5
  // bytes, 9 bytes move to the front and bytes 9 to 15 are cleared.
  std::memset(m_data + m_end, 0, std::size_t(4 + len));
  return out;
}

// Compares whole contents and returns the first match among duplicates, or -1 when there is none
// or the handle is detached.
int SharedMemoryImpl::indexOfRecord(const ByteBuffer& record) {
  const int n = recordCountUnlocked();
  for (int i = 0; i < n; ++i)
    if (recordsEqual(recordAtUnlocked(i), record)) return i;
  return -1;
}

// Closes the gap as popFront() does, so the records behind it move down by one index. An index out
// of range changes nothing.
void SharedMemoryImpl::removeAt(int index) {
  if (!isAttached()) return;
  const int end = walkEnd();
  const int off = recordOffset(index);
  if (off < 0) return;
  const int gap = 4 + lengthAt(off);
  std::memmove(m_data + off, m_data + off + gap, std::size_t(end - off - gap));
  m_end = end - gap;
  std::memset(m_data + m_end, 0, std::size_t(gap));
}

bool SharedMemoryImpl::removeRecord(const ByteBuffer& record) {
  BlockLock l(*this);
  if (!l) return false;
  // Search and removal share one lock; otherwise another process could shift the records and the
  // index would name a different one.
  const int i = indexOfRecord(record);
  if (i < 0) return false;
  removeAt(i);
  return true;
}

void SharedMemoryImpl::seekEnd() {
  BlockLock l(*this);
  if (l) m_end = walkEnd();
}

void createOrAttach(SharedMemoryImpl& block) {
  if (block.create(kBlockSize)) {
    BlockLock l(block);
    if (l) std::memset(block.data(), 0, std::size_t(block.size()));
    return;
  }
  if (block.alreadyExists() && block.attach()) {
    block.seekEnd();
    return;
  }
  velm::platform::debug_output("unable to create/attach data memory");
}

}  // namespace crashrep
