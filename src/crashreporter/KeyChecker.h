// The user-requested report: Ctrl+Alt+Shift+H anywhere in the X11 session dumps every registered
// agent (suffix "hgur"), registers one record listing all agents' files, queues a process id and
// sets the hang event. The key is grabbed on the root window through a connection of its own, so
// it works whatever the toolkit's platform is. Without an X11 display (a Wayland-only session,
// a console) the key cannot be grabbed: "Can not register hot key" is written and the reporter
// works on without it.
#pragma once

#include "agent/SharedMemoryImpl.h"

#include <QWidget>

class QSocketNotifier;
struct xcb_connection_t;

namespace crashrep {

class QtKeyChecker : public QWidget {
  Q_OBJECT
public:
  static constexpr int kHotKeyId = 42;
  static constexpr int kModifiers = 7;  // Alt, Control, Shift
  static constexpr int kKey = 72;       // H

  QtKeyChecker(SharedMemoryImpl* registry, SharedMemoryImpl* queue);
  ~QtKeyChecker() override;

  bool hotKeyRegistered() const { return m_keycode != 0; }
  void requestUserReport();
  // Dumps the process into the folder; the dump's path, or "" when the process cannot be read.
  static QString dumpForUserRequest(const QString& folder, int pid);

private:
  void registerHotKey();
  void readEvents();

  SharedMemoryImpl* m_queue;
  SharedMemoryImpl* m_registry;
  xcb_connection_t* m_connection = nullptr;
  QSocketNotifier* m_notifier = nullptr;
  unsigned m_root = 0;
  unsigned char m_keycode = 0;
};

}  // namespace crashrep
