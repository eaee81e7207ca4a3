// A steady synthetic stream of what a busy system shows its monitors: SIP, ISDN and HTTP capture
// batches, voice-script traces, calls starting and ending, syslog events, sensor samples and RAID
// progress. velmsim --traffic runs one step a second; tests drive the steps themselves.
#pragma once

#include <cstdint>
#include <deque>

class Velmsim;

class Sim_Traffic {
 public:
  // Adds the traffic's monitors ("Telephony|Calls", "Registered phones").
  explicit Sim_Traffic(Velmsim& sim);
  Sim_Traffic(const Sim_Traffic&) = delete;
  Sim_Traffic& operator=(const Sim_Traffic&) = delete;

  // One second of traffic at Unix time now.
  void step(std::uint32_t now);
  std::uint64_t steps() const { return steps_; }

 private:
  Velmsim& sim_;
  std::uint64_t steps_ = 0;
  std::int32_t next_session_ = 1000;
  std::deque<std::int32_t> sessions_;
};
