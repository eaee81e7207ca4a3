// A named auto-reset event between processes of one user: a FIFO in the user's runtime folder.
// Setting writes one byte (never blocks; a full pipe is already set); waiting polls the read end,
// and taking the event drains it, so several sets before one wait collapse into one wake-up.
// The read end is pollable, so the reporter watches events beside its window-system input.
#pragma once

#include <string>

namespace crashrep {

class NamedEvent {
public:
  NamedEvent() = default;
  ~NamedEvent() { close(); }
  NamedEvent(const NamedEvent&) = delete;
  NamedEvent& operator=(const NamedEvent&) = delete;

  // Creates the FIFO 0600 when missing and opens it; an existing one of this user is opened.
  bool create(const std::string& name);
  // Opens an existing event only.
  bool open(const std::string& name);
  void close();
  bool isOpen() const { return m_fd >= 0; }
  int fd() const { return m_fd; }

  bool set();
  // Takes the event when it is set: true once per run of sets.
  bool take();
  // Waits up to timeoutMs (-1: for ever) for the event and takes it.
  bool wait(int timeoutMs);

  // Sets an event by path without keeping it open; false when nobody holds it. Async-signal-safe.
  static bool setPath(const char* path);

private:
  bool openPath(const std::string& path);
  int m_fd = -1;
};

}  // namespace crashrep
