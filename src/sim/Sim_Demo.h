// A small believable system to look around in: an office with three sites, a few dozen users
// with their profiles and phones, call groups with their agents, an auto attendant with its
// projects, holidays, a dial plan with routes and two telephone providers. Written through the
// same stores the system serves (the data manager, the configuration database, the file areas),
// so everything reads back as an administrator's own changes would.
#pragma once

#include <cstdint>
#include <string>

class Velmsim;

// The model the demonstration system is unless the start names another: the one whose PCM, FXO,
// BRI and FXS modules the system's interfaces are seeded with.
constexpr std::int32_t kSimDemoSystemType = 1;

struct Sim_Demo_Result {
  bool seeded = false;  // false: the system already held data (or the demonstration set)
  std::string error;    // why seeding stopped; empty on success
};

// Seeds the demonstration data once: a system that was seeded before, or that holds users of its
// own, is left as it is.
Sim_Demo_Result sim_seed_demo(Velmsim& sim);

// Counts of what the demonstration set holds (for the program's own report and the tests).
// `services` counts every system service (call groups, auto attendant, voice mail, park and bind
// servers); `call_groups` the operator, ACD and hunt groups the call-group window lists.
struct Sim_Demo_Counts {
  int users, user_profiles, device_profiles, devices, assignments, services, call_groups, agents, holidays,
      projects, locations, providers, dial_plan_entries;
};
const Sim_Demo_Counts& sim_demo_counts();
