// The receiver of the library's posted messages: the library's sink queues each message into
// the user-interface thread, where it becomes the program's own reaction. Also the identity
// through which an updater finds running copies of the program.
#pragma once

#include <QObject>

#include <atomic>
#include <mutex>
#include <cstdint>

class TAdminDLLMessageReciever : public QObject {
  Q_OBJECT
public:
  static TAdminDLLMessageReciever& Instance();
  // Registers (or removes) the library's sink.
  void Start();
  void Stop();
  bool Started() const { return m_started; }
  bool IgnorantMode() const { return m_ignorant; }
  void SetIgnorantMode(bool value);
  // An updater asked the program to close.
  bool InShutdown() const { return m_inShutdown; }
  // Gives the library the identity and takes an updater's shutdown request from then on, at
  // the login dialog as well as while connected.
  void RegisterIdentityWindow();

  // Runs one library message on the user-interface thread (also used by tests).
  void Dispatch(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam);
  // Queues a library message for the user-interface thread, as the library's sink does; it
  // belongs to the connection open now.
  void Post(std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam);

protected:
  bool event(QEvent* e) override;

private:
  TAdminDLLMessageReciever();
  static int Sink(void* context, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
  bool m_started = false;
  // Counts the connections the program closed: a loss or restoration queued before the last
  // close is the closed connection's, not the one open when it is dispatched.
  std::atomic<unsigned> m_closedConnections{0};
  std::atomic<bool> m_ignorant{false};
  // Guards the switch-off of the ignorant mode after an upgrade.
  std::recursive_mutex m_messageLocker;
  bool m_inShutdown = false;
};

// The identity class and caption passed to the library.
inline constexpr const char* kIdentityWindowClass = "TAdminInstanceIdentificationWindowClass";
inline constexpr const char* kIdentityWindowCaption = "{2F5BE1B8-6B59-44CF-9CBF-47790023520A}";
void SetIdentityWindowParams();
