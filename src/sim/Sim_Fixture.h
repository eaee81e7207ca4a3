// A started velmsim whose state lives in a private temporary folder removed with the object:
// the in-process system of tests.
#pragma once

#include <memory>
#include <string>

#include "sim/Velmsim.h"

struct Sim_Fixture {
  // `options.state_file` is set to a file in a fresh folder; throws ESL_Exception on failure.
  explicit Sim_Fixture(Velmsim_Options options);
  ~Sim_Fixture();
  Sim_Fixture(const Sim_Fixture&) = delete;
  Sim_Fixture& operator=(const Sim_Fixture&) = delete;

  std::string address() const { return sim->address_text(); }

  std::string folder;
  std::unique_ptr<Velmsim> sim;
};
