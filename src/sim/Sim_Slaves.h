// Expansion units (slaves) of a simulated master system: the master configuration with its units
// and the circuit states the units report, seeded for tests and runs.
#pragma once

class Velmsim;

// Gives the system `count` units (ids 1..count, named "Branch <id>", at location 1), stored as a
// configuration update that every administration program hears of, and circuit states for each
// (two PCM lines and four FXS ports). False when `count` is outside 0..32.
bool sim_seed_expansion_units(Velmsim& sim, int count);
