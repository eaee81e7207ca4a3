// A system's version, model and controller state, asked without a full connection.
#pragma once

#include <QString>

#include <cstdint>

struct TConnectionParams {
  QString Version;  // at most 32 characters
  std::int32_t system_type = -1;
  bool sc_alive = false;
};

// False when the system could not be asked; the fields then hold what the library left.
bool ConnectAndGetParams(const QString& host, TConnectionParams& params);
