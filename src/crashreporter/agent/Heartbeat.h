// An agent's heartbeat slot: a small file in the user's runtime folder, mapped by the agent and
// by the reporter. The reporter pings by raising `ping` at each hang check; the agent's answering
// thread copies it into `pong`. The slot also carries the answering thread's id and the reporter's
// pid, so that the agent can allow that reporter to read its threads and dump it. A missed ping
// is no sign of a hang: the reporter decides that from the threads' waits alone.
#pragma once

#include <cstdint>
#include <string>

namespace crashrep {

struct HeartbeatData {
  std::uint64_t ping;
  std::uint64_t pong;
  std::int32_t tid;          // thread that answers
  std::int32_t reporterPid;  // reporter that pings
};

class HeartbeatSlot {
public:
  HeartbeatSlot() = default;
  ~HeartbeatSlot() { close(); }
  HeartbeatSlot(const HeartbeatSlot&) = delete;
  HeartbeatSlot& operator=(const HeartbeatSlot&) = delete;

  bool create(int pid);  // agent side: a fresh 0600 slot
  bool open(int pid);    // reporter side: an existing slot of this user
  void close();
  void unlink();
  bool isOpen() const { return m_data != nullptr; }

  std::uint64_t ping() const;
  std::uint64_t pong() const;
  std::int32_t tid() const;
  std::int32_t reporterPid() const;
  // Reporter: the next ping; returns its number.
  std::uint64_t sendPing(std::int32_t reporterPid);
  // Agent: answer the latest ping from the calling thread; returns the reporter's pid.
  std::int32_t answer(std::int32_t tid);

private:
  HeartbeatData* m_data = nullptr;
  std::string m_path;
};

}  // namespace crashrep
