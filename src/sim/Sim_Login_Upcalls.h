// Upcalls of a running simulated system to the administration programs logged in to it.
#pragma once

#include <cstdint>
#include <string>

class Velmsim;

// Each returns the number of sessions reached; unreachable sessions are forgotten.
std::size_t velmsim_post_log_event(Velmsim& sim, std::int32_t id, std::int32_t severity,
                                   const std::string& text);
std::size_t velmsim_post_sysmon_changed(Velmsim& sim);
