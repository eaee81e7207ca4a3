/*
 * Keeps two counters and two ids in a small file that both sides map shared, so a ping and its
 * answer are plain atomic memory operations. The agent makes the file with create() and the
 * reporter maps it with open(); both pass through the same checks in mapSlot(). Without a mapping
 * the accessors return 0, and sendPing() and answer() do nothing.
 */
#include "Heartbeat.h"

#include "CrashNames.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace crashrep {

namespace {
// The size is checked before mapping because touching a mapped page beyond the end of the file
// raises SIGBUS.
HeartbeatData* mapSlot(int fd) {
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 0077) != 0 ||
      st.st_size < off_t(sizeof(HeartbeatData)))
    return nullptr;
  void* p = ::mmap(nullptr, sizeof(HeartbeatData), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  return p == MAP_FAILED ? nullptr : static_cast<HeartbeatData*>(p);
}
}  // namespace

bool HeartbeatSlot::create(int pid) {
  close();
  m_path = heartbeatPath(pid);
  if (m_path.empty()) return false;
  ::unlink(m_path.c_str());
  int fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // Growing the empty file fills it with zeros, so both counters start at 0. The mapping outlives
  // the descriptor closed next.
  if (::ftruncate(fd, sizeof(HeartbeatData)) == 0) m_data = mapSlot(fd);
  ::close(fd);
  return m_data != nullptr;
}

bool HeartbeatSlot::open(int pid) {
  close();
  m_path = heartbeatPath(pid);
  if (m_path.empty()) return false;
  int fd = ::open(m_path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  m_data = mapSlot(fd);
  ::close(fd);
  return m_data != nullptr;
}

void HeartbeatSlot::close() {
  if (m_data) ::munmap(m_data, sizeof(HeartbeatData));
  m_data = nullptr;
}

void HeartbeatSlot::unlink() {
  if (!m_path.empty()) ::unlink(m_path.c_str());
}

std::uint64_t HeartbeatSlot::ping() const { return m_data ? __atomic_load_n(&m_data->ping, __ATOMIC_ACQUIRE) : 0; }
std::uint64_t HeartbeatSlot::pong() const { return m_data ? __atomic_load_n(&m_data->pong, __ATOMIC_ACQUIRE) : 0; }
std::int32_t HeartbeatSlot::tid() const { return m_data ? __atomic_load_n(&m_data->tid, __ATOMIC_ACQUIRE) : 0; }
std::int32_t HeartbeatSlot::reporterPid() const {
  return m_data ? __atomic_load_n(&m_data->reporterPid, __ATOMIC_ACQUIRE) : 0;
}

std::uint64_t HeartbeatSlot::sendPing(std::int32_t reporterPid) {
  if (!m_data) return 0;
  // Stored before the ping is raised, so an agent that sees the new number also sees who sent it.
  __atomic_store_n(&m_data->reporterPid, reporterPid, __ATOMIC_RELEASE);
  return __atomic_add_fetch(&m_data->ping, 1, __ATOMIC_ACQ_REL);
}

std::int32_t HeartbeatSlot::answer(std::int32_t tid) {
  if (!m_data) return 0;
  __atomic_store_n(&m_data->tid, tid, __ATOMIC_RELEASE);
  // One answer covers all pings missed so far: with ping at 7 and pong at 4, pong goes straight to
  // 7.
  __atomic_store_n(&m_data->pong, ping(), __ATOMIC_RELEASE);
  return reporterPid();
}

}  // namespace crashrep
