/*
 * Runs a simulator on a database in a freshly made folder, and stops it before deleting that
 * folder.
 */
#include "sim/Sim_Fixture.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "esl/ESL_String.h"

Sim_Fixture::Sim_Fixture(Velmsim_Options options) {
  // In the temporary folder ($TMPDIR, else /tmp).
  const char* tmp = std::getenv("TMPDIR");
  std::string t = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/velmsim-XXXXXX";
  if (!::mkdtemp(t.data())) throw ESL_Exception("Sim_Fixture: cannot create a temporary folder");
  folder = t;
  options.state_file = folder + "/state.sqlite";
  try {
    sim = std::make_unique<Velmsim>(options);
    sim->start();
  } catch (...) {
    // A constructor that throws gets no destructor call, so the destructor's cleanup is repeated
    // here, in the same order.
    sim.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    throw;
  }
}

Sim_Fixture::~Sim_Fixture() {
  sim.reset();
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}
