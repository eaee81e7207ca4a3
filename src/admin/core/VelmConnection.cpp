/*
 * Owns the program-wide link to a system and translates the library's error reports into C++
 * exceptions. Connect() builds the TConnection and then starts the message receiver; Disconnect()
 * undoes this in the opposite order. The library reports failures through ExceptionCallback, which
 * throws on the user-interface thread and elsewhere stores the first report in the thread's
 * innermost TWorkerErrorFrame until Check() throws it. InitExceptionCallback() has to install the
 * callback before reports can take this path.
 */
#include "core/VelmConnection.h"
#include "core/ConnectionParams.h"

#include <iterator>

#include "core/ClusterStatus.h"
#include "core/ConnectionLost.h"
#include "core/DllMessageReceiver.h"
#include "core/Globals.h"
#include "core/MessageDlg.h"
#include "core/VelmExceptions.h"
#include "common/DebugOutput.h"

#include "IPC_DBLogon.h"
#include "IPC_Global.h"
#include "uilib/UTC_Mode.h"
#include "uilib/VelmUILibA.h"
#include "uilib/updater/Update_Exports.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <utility>

namespace {

std::unique_ptr<TConnection> g_connection;
// 0 stands for not fetched yet, so a fetch that gave 0 is repeated on the next ApplicationIP()
// call.
std::uint32_t g_velmIP = 0;
bool g_errorDisplayed = false;
int g_utcAttempts = 120;

// The result is malloc memory that outlives the temporary byte array; Login() stores it in the
// request that it later passes to LoginRequest_Free().
char* dup8(const QString& s) {
  QByteArray b = s.toLocal8Bit();
  return strdup(b.constData());
}

}  // namespace

void TConnection::SetUTCAttempts(int attempts) { g_utcAttempts = attempts; }

TConnection* VelmConnection() { return g_connection.get(); }
bool ConnectionBroken() { return !g_connection || g_connection->ConnectionBroken(); }

// A version mismatch is not thrown: the object is then built without a handle, and the caller has
// to ask VersionCompatible().
TConnection::TConnection(const QString& host, bool ignoreVersion)
    : m_host(host), m_ignoreVersion(ignoreVersion) {
  try {
    do_connect();
  } catch (const EVelmDllException& e) {
    // The creation's only report: the library cannot make a tunnel to any system.
    throw EVelmNoTunnelError(e.Message());
  }
  if (!m_connection && m_compatible) {
    if (m_isEmerg) return;
    throw EVelmBoxConnectionError(QStringLiteral("Can not communicate with system"));
  }
  if (m_connection && m_compatible) {
    m_systemType = ADM_GetSystemType();
    m_systemMode = ADM_GetSystemMode();
    if (m_systemType == VELM_WREN) {
      // The destructor does not run for an object whose constructor throws, so the handle must be
      // destroyed by hand first.
      ADM_ConnectionDestroy(m_connection);
      m_connection = nullptr;
      throw EVelmBoxConnectionError(QStringLiteral(
          "The system you are trying to connect is an VelmWren. Please use VelmAdminWren instead of VelmAdmin."));
    }
    // A compatible system that answers always knows its model.
    if (m_systemType == VELM_UNKNOWN) {
      ADM_ConnectionDestroy(m_connection);
      m_connection = nullptr;
      throw std::logic_error("Assertion failure: the connected system's model is unknown");
    }
  }
}

// Tries until a handle comes back or the versions turn out not to fit, which waiting would not
// change. No pause follows the last try, so 120 attempts add at most 119 seconds of sleep.
void TConnection::do_connect() {
  const int attempts = CMN_Is_UTC_Mode(nullptr) ? g_utcAttempts : 1;
  QByteArray host = m_host.toLocal8Bit();
  for (int i = 0; i < attempts; ++i) {
    // Goes in as the ignore-version request and is read back as the verdict, so it must be set
    // anew for each attempt.
    unsigned char compatible = m_ignoreVersion ? 1 : 0;
    unsigned char scOnly = 0;
    t_ip_endpoint ep;
    t_ip_endpoint_Construct(&ep);
    m_connection = ADM_ConnectionCreate(host.constData(), &compatible, &ep, &scOnly);
    m_compatible = compatible != 0;
    m_ip = ep.addr.version == 4 ? ep.addr.ip4 : 0;
    m_isEmerg = m_connection && scOnly != 0;
    if (m_connection || !m_compatible) break;
    if (i + 1 < attempts) QThread::msleep(1000);
  }
}

TConnection::~TConnection() {
  if (m_connection) ADM_ConnectionDestroy(m_connection);
  if (m_isEmerg) DestroyEmergencyClusterConnection();
}

bool TConnection::Login(const QString& user, const QString& password, std::int32_t& profBox,
                        std::int32_t& profDb, bool& wasConnected) {
  LoginRequest req;
  LoginRequest_Construct(&req);
  req.login = dup8(user);
  req.password = dup8(password);
  req.permission = PermissionAdmin;
  req.logonAs = LogonAsVelmAdminCommon;
  LoginResponse resp;
  LoginResponse_Construct(&resp);
  bool result = false;
  wasConnected = true;
  SetIgnoreLostConnection(false);
  try {
    DMC_AdminLogin(&resp, &req);
    result = resp.response == LoginResponseOK;
    // Written only after DMC_AdminLogin returns, so an exception there leaves the caller's values
    // untouched. A refused login gives {0, -2}; an accepted one whose profile id stays {0, -1}
    // still counts as failed.
    profBox = 0;
    profDb = -2;
    Globals().CurrAdminLogin = user;
    if (result) {
      RecDB_ID id{0, -1};
      DMC_AdminGetAdminProfileId(&id, &req);
      profBox = std::int32_t(id.boxID);
      profDb = id.dbID;
      result = !(id.boxID == 0 && id.dbID == -1);
      if (result) DMC_AdminRegisterAdminUI(user.toLocal8Bit().constData());
    }
  } catch (const ECommunicationError&) {
    result = false;
    SetIgnoreLostConnection(true);
    wasConnected = false;
  } catch (const EVelmDllException&) {
    result = false;
  }
  // Also reached after the library errors caught above, because neither handler rethrows. The
  // request cannot be released earlier, as the profile query reads it too.
  LoginRequest_Free(&req);
  LoginResponse_Free(&resp);
  // A failed attempt clears the logged-in mark, but the name and password of an earlier successful
  // login stay.
  m_loggedIn = result;
  if (result) {
    m_loginName = user;
    m_password = password;
  }
  return result;
}

bool TConnection::TestConnection() {
  bool ok = DMC_Admin_ConnectionTest();
  // Works both ways: a passed test also clears a mark set by the error callback.
  m_broken = !ok;
  return ok;
}

// The library call's own result is dropped, so true means only that the version fits, not that the
// link is back. The flag starts at 1, so it counts as fitting unless the call writes 0.
bool RestoreLibraryConnection() {
  unsigned char c = 1;
  ADM_RestoreConnection(&c, false);
  return c != 0;
}

// Reports link and version separately and leaves m_broken as it was; TestConnection() or
// SetBroken() has to clear it.
bool TConnection::RestoreConnection(bool& versionCompatible) {
  unsigned char c = 0;
  bool ok = ADM_RestoreConnection(&c, false);
  versionCompatible = c != 0;
  return ok;
}

std::uint32_t TConnection::ApplicationIP(std::int32_t app) {
  if (m_broken) {
    g_velmIP = 0;
    return 0;
  }
  if (g_velmIP == 0) g_velmIP = ADM_GetApplicatonIP(m_connection, app);
  return g_velmIP;
}

void Connect(const QString& ip, bool ignoreVersion) {
  // The old connection is destroyed before the new one is tried, so if the new constructor throws,
  // the program is left with no connection.
  g_connection.reset();
  Globals().optVelmBoxIPAddress = ip;
  g_connection = std::make_unique<TConnection>(ip, ignoreVersion);
  if (!g_connection->IsEmergConnection()) TAdminDLLMessageReciever::Instance().Start();
}

void Disconnect() {
  TAdminDLLMessageReciever::Instance().Stop();
  g_connection.reset();
  g_velmIP = 0;
}

// params is filled on failure too; if the library wrote nothing, it holds an empty version, type
// -1 and sc_alive false.
bool ConnectAndGetParams(const QString& host, TConnectionParams& params) {
  char version[33] = {};  // the library writes at most 32 characters
  std::int32_t type = -1;
  unsigned char alive = 0;
  const bool ok = ADM_ConnectAndGetParams(host.toLocal8Bit().constData(), version, &type, &alive);
  params.Version = QString::fromLatin1(version, int(qstrnlen(version, 32)));
  params.system_type = type;
  params.sc_alive = alive != 0;
  return ok;
}

std::int32_t GetSystemType() {
  if (g_connection) return g_connection->SystemType();
  const QString& a = Globals().optVelmBoxIPAddress;
  if (a.isEmpty()) return VELM_UNKNOWN;
  std::int32_t type = -1;
  // Without the administration service the system's update service still knows its kind.
  try {
    TConnectionParams params;
    type = ConnectAndGetParams(a, params) ? params.system_type : UPD_GetSystemType(a.toLocal8Bit().constData());
  } catch (...) {
    return VELM_UNKNOWN;
  }
  return (type < -1 || type > VELM_FINCH) ? VELM_UNKNOWN : type;
}

std::int32_t GetSystemMode() {
  if (g_connection) return g_connection->SystemMode();
  return GetSystemType() < 0 ? std::int32_t(VELMM_RAVEN) : std::int32_t(VELMM_DEFAULT);
}

QString GetSystemName(std::int32_t systemType) {
  // The index is the type number, so the order must not change: 2 gives VelmWren, and 10, just
  // past the ten names, gives Unknown.
  static const char* const names[] = {"VelmCondor",   "VelmHeron",    "VelmWren", "VelmLark", "Orrin",
                                      "VelmWrenPlus", "VelmLarkPlus", "VelmKite", "VelmOwl",  "VelmFinch"};
  if (systemType >= 0 && systemType < std::int32_t(std::size(names))) return QLatin1String(names[systemType]);
  return QStringLiteral("Unknown");
}

QString GetVelmSystemName() {
  const std::int32_t type = GetSystemType();
  if (type == VELM_FINCH && GetSystemMode() == VELMM_RAVEN) return QStringLiteral("VelmRaven");
  return GetSystemName(type);
}

QString E2S_SystemType(std::int32_t t) {
  char buf[256] = {};
  // One byte of the zeroed buffer is held back, so the text stays terminated even if all 255
  // offered bytes are filled.
  ADM_E2S_SystemType(t, buf, sizeof buf - 1);
  return QString::fromLatin1(buf);
}

namespace {

// The innermost error frame of this thread, null when there is none. Frames are chained through
// m_outer, so they must be destroyed in reverse order of creation, on the thread that made them.
thread_local TWorkerErrorFrame* t_workerFrame = nullptr;

// Unlike the callback, this leaves the connection's broken mark and VelmConnected alone, so a
// worker's dxConnection report affects only whoever calls Check().
[[noreturn]] void RaiseDllException(std::int32_t xptnClass, const QString& text, std::int32_t code) {
  switch (xptnClass) {
    case dxConnection: throw ECommunicationError(text);
    case dxLogical: throw EVelmDllLogicalError(text, code);
    default: throw EVelmDllException(text);
  }
}

// The data manager's error code a refusal carries; 0 for any other report.
std::int32_t DllErrorCode(std::int32_t xptnClass, const void* context) {
  return xptnClass == dxLogical && context ? static_cast<const ADLL_ErrorDetail*>(context)->db_error : 0;
}

}  // namespace

TWorkerErrorFrame::TWorkerErrorFrame() : m_outer(t_workerFrame) { t_workerFrame = this; }

TWorkerErrorFrame::~TWorkerErrorFrame() { t_workerFrame = m_outer; }

void TWorkerErrorFrame::Check() {
  if (m_class < 0) return;
  const std::int32_t cls = m_class;
  // The frame is emptied before the throw, so the same report is thrown once and the frame can
  // take a new one.
  m_class = -1;
  RaiseDllException(cls, std::exchange(m_text, QString()), std::exchange(m_code, 0));
}

void ExceptionCallback(std::int32_t xptnClass, const char* mess, void* context) {
  // Only a library call made by the user-interface thread has a host frame to unwind into;
  // elsewhere the library function returns its failure value, and a worker's error frame keeps
  // the first report for its Check().
  if (!QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread()) {
    TWorkerErrorFrame* frame = t_workerFrame;
    // A negative m_class marks an empty frame; further reports are dropped until Check() has
    // emptied it.
    if (frame && frame->m_class < 0 &&
        (xptnClass == dxGeneric || xptnClass == dxConnection || xptnClass == dxLogical)) {
      frame->m_class = xptnClass;
      frame->m_code = DllErrorCode(xptnClass, context);
      frame->m_text = QString::fromLocal8Bit(mess ? mess : "");
    }
    return;
  }
  const QString text = QString::fromLocal8Bit(mess ? mess : "");
  switch (xptnClass) {
    case dxGeneric: throw EVelmDllException(text);
    case dxConnection:
      // Null while Connect() is still running the TConnection constructor, since the pointer is
      // assigned only afterwards.
      if (g_connection) g_connection->SetBroken(true);
      Globals().VelmConnected = false;
      throw ECommunicationError(text);
    case dxLogical: throw EVelmDllLogicalError(text, DllErrorCode(xptnClass, context));
    default: return;
  }
}

void InitExceptionCallback() {
  ADLL_SetExceptionCallback(&ExceptionCallback);
  ADM_SetUIType(1);
}

void FreeExceptionCallback() { ADLL_DelExceptionCallback(); }

void ShowDLLException(const EVelmDllException& error) {
  __DP(QStringLiteral("DllException"), 2, QStringLiteral("ShowDLLException called"));
  // A report that arrives while the box is open is dropped, not queued, and a communication error
  // shows no box here at all.
  if (g_errorDisplayed || dynamic_cast<const ECommunicationError*>(&error)) return;
  g_errorDisplayed = true;
  ShowError(error.Message());
  g_errorDisplayed = false;
}
