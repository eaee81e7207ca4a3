// Events posted while connected and served after a logout: the logout, then the posted events
// served, with the error output captured meanwhile (the server-call library reports its failed
// checks there).
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QTemporaryFile>

#include <cstdio>
#include <functional>
#include <unistd.h>

#include "core/Login.h"

// Logs out, serves what was posted, runs `thenServed` (say, a repaint) and returns what was
// written to the error output meanwhile.
inline QByteArray LogOutAndServePosted(const std::function<void()>& thenServed = {}) {
  QTemporaryFile errors;
  if (!errors.open()) {
    ADD_FAILURE() << "the error output cannot be captured";
    return {};
  }
  std::fflush(stderr);
  const int savedErr = ::dup(2);
  ::dup2(errors.handle(), 2);
  disconnect_from_velm();
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  if (thenServed) thenServed();
  std::fflush(stderr);
  ::dup2(savedErr, 2);
  ::close(savedErr);
  errors.seek(0);
  return errors.readAll();
}
