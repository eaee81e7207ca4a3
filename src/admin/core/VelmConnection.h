// The program's side of the link to one Velm system: the connection object, its creation and
// removal, and the library's error callback that turns reports into the program's exceptions.
#pragma once

#include <QString>

#include "core/DllErrors.h"

#include <cstdint>

#include "IPC_SystemTypes.h"

// The system types and modes of the system controller; the program names modes 3 and 4 by
// their editions.
enum t_system_mode_edition : std::int32_t { VELMM_FINCH = VELMM_VELM_FINCH, VELMM_RAVEN = VELMM_VELM_GREBE };

class TConnection {
public:
  // Throws EVelmBoxConnectionError when the system cannot be used through this connection,
  // EVelmNoTunnelError when the library reports that no system can be.
  TConnection(const QString& host, bool ignoreVersion);
  ~TConnection();
  TConnection(const TConnection&) = delete;
  TConnection& operator=(const TConnection&) = delete;

  bool VersionCompatible() const { return m_compatible; }
  // The server answered when the profile id is no longer null ({0,-1}); wasConnected false when
  // the link failed during the attempt.
  bool Login(const QString& user, const QString& password, std::int32_t& profBox,
             std::int32_t& profDb, bool& wasConnected);
  bool IsNetAdmin() const { return m_loginName == QLatin1String("Administrator"); }
  bool TestConnection();
  bool RestoreConnection(bool& versionCompatible);
  std::uint32_t ApplicationIP(std::int32_t app);

  const QString& Host() const { return m_host; }
  // The system's IPv4 address as the library reached it (0 when it gave none).
  std::uint32_t IP() const { return m_ip; }
  bool IgnoreVersion() const { return m_ignoreVersion; }
  std::int32_t SystemType() const { return m_systemType; }
  std::int32_t SystemMode() const { return m_systemMode; }
  const QString& LoginName() const { return m_loginName; }
  const QString& Password() const { return m_password; }
  void SetPassword(const QString& p) { m_password = p; }
  bool ConnectionBroken() const { return m_broken; }
  void SetBroken(bool v) { m_broken = v; }
  bool IsEmergConnection() const { return m_isEmerg; }
  bool IsEmergAndCluster() const { return m_isEmergAndCluster; }
  void SetIsEmergAndCluster(bool v) { m_isEmergAndCluster = v; }
  bool LoggedIn() const { return m_loggedIn; }

  // How many times creation is tried (120 in UI-test mode, one second apart); tests lower it.
  static void SetUTCAttempts(int attempts);

private:
  void do_connect();

  void* m_connection = nullptr;
  QString m_host;
  std::uint32_t m_ip = 0;
  bool m_compatible = false;
  bool m_ignoreVersion = false;
  std::int32_t m_systemType = VELM_UNKNOWN;
  std::int32_t m_systemMode = VELMM_DEFAULT;
  bool m_broken = false;
  bool m_isEmerg = false;
  bool m_isEmergAndCluster = false;
  bool m_loggedIn = false;
  QString m_loginName;
  QString m_password;
};

// The program-wide connection (null when not connected).
TConnection* VelmConnection();
// True when there is no connection or it is marked broken.
bool ConnectionBroken();

// Replaces the connection; starts the message receiver unless it is an emergency connection.
void Connect(const QString& ip, bool ignoreVersion);
// Stops the receiver and frees the connection.
void Disconnect();

std::int32_t GetSystemType();
std::int32_t GetSystemMode();
QString E2S_SystemType(std::int32_t t);
// The model name of a system type ("Unknown" for any other number).
QString GetSystemName(std::int32_t systemType);
// The connected system's model name ("VelmRaven" for that mode of VelmFinch).
QString GetVelmSystemName();

// One restoration attempt of the library's link (any thread); false when the system's version
// no longer fits the program.
bool RestoreLibraryConnection();

void InitExceptionCallback();
void FreeExceptionCallback();
// Lets the error callback know whether a host frame is ready to catch (see the .cpp).
void ExceptionCallback(std::int32_t xptnClass, const char* mess, void* context);
