/*
 * Reads the state of the LDAP servers from the system library and tests a connection to one
 * server, with a dialog around the test. The library calls block, so the dialog runs
 * TestLDAPConnection on a worker thread, which posts its answer back to the main thread, where
 * ThreadDone shows it. Dialog and worker share one TRun per test; cancelling or destroying the
 * dialog cuts that link, and the worker ends later by itself. FConnecting decides what the
 * buttons, the Escape key and closing the window do. A small separate dialog edits the search
 * filter.
 */
#include "LDAPTestConnection.h"

#include "common/Tools.h"
#include "core/VelmExceptions.h"
#include "StrEncodingTools.h"
#include "utc/UTCWrapper.h"

#include "IPC_DBMgrLDAP_Types.h"
#include "uilib/queries/QueryExports.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

using IPC_DBMgrLDAP::CE_None;
using IPC_DBMgrLDAP::CE_SSL;
using IPC_DBMgrLDAP::CE_StartTLS;
using IPC_DBMgrLDAP::auth_connect_status;
using IPC_DBMgrLDAP::auth_connect_status_Construct;
using IPC_DBMgrLDAP::auth_connect_status_Free;
using IPC_DBMgrLDAP::channel_encryption;
using IPC_DBMgrLDAP::config_test_req;
using IPC_DBMgrLDAP::connect_descr;
using IPC_DBMgrLDAP::connect_status;
using IPC_DBMgrLDAP::connect_status_Construct;
using IPC_DBMgrLDAP::connect_status_Free;

// indexOf gives -1 for an unknown name, which is raised to 0, the entry "Regular".
int GetSecurityProtocolByString(const QString& name) { return std::max(0, int(kLDAPSecurityProtocols.indexOf(name))); }

// ssl wins when both flags are set.
int LDAPEncryptionOf(bool ssl, bool startTLS) { return ssl ? CE_SSL : startTLS ? CE_StartTLS : CE_None; }

TConnectStatusArray GetConnectStatus() {
  auth_connect_status reply;
  auth_connect_status_Construct(&reply);
  // Frees the reply on every way out, including the exception thrown below for unequal lists.
  struct Release {
    auth_connect_status* r;
    ~Release() { auth_connect_status_Free(r); }
  } release{&reply};
  LDAP_GetConnectStatus(&reply);
  TConnectStatusArray result;
  // Server i and state i belong together only by position, so lists of different length cannot be
  // paired and the whole reply is refused.
  if (reply.srv.len != reply.status.len)
    throw EVelmDllException(QStringLiteral("the system reported %1 servers with %2 states").arg(reply.srv.len).arg(reply.status.len));
  for (std::uint32_t i = 0; i < reply.srv.len; ++i) {
    const connect_descr& d = reply.srv.val[i];
    const connect_status& s = reply.status.val[i];
    TConnectStatus c;
    // The text is copied out of the reply, which is freed on return; a null pointer gives an empty
    // string.
    c.Host = d.host ? Utf8ToAnsiStr(d.host) : QString();
    c.Port = std::uint16_t(d.port);
    c.Encryption = int(d.encryption);
    c.Response.Success = s.success;
    c.Response.ErrCode = s.ldap_error_code;
    c.Response.ErrMessage = s.ldap_error_str ? Utf8ToAnsiStr(s.ldap_error_str) : QString();
    result.push_back(c);
  }
  return result;
}

TConnectionResponse TestLDAPConnection(const TTestConnectionReq& q) {
  // The directory speaks UTF-8 (names, the search filter, the password).
  auto bytes = [](const QString& t) { return t.toUtf8(); };
  // The request takes plain pointers into these arrays, so they have to stay alive and unchanged
  // until LDAP_VerifyAuth returns.
  QByteArray base = bytes(q.search_base), domain = bytes(q.default_domain), account = bytes(q.account_name),
             password = bytes(q.account_passwd), host = bytes(q.host);
  // Zeroes the whole structure first, so members not set below do not hold random values.
  config_test_req req{};
  req.search_base = base.data();
  req.default_domain = domain.data();
  req.account_name = account.data();
  req.account_passwd = password.data();
  req.srv.host = host.data();
  req.srv.port = q.port;
  req.srv.encryption = channel_encryption(LDAPEncryptionOf(q.ssl, q.startTLS));
  req.srv.timeout = q.timeout;
  connect_status st;
  connect_status_Construct(&st);
  struct Release {
    connect_status* s;
    ~Release() { connect_status_Free(s); }
  } release{&st};
  LDAP_VerifyAuth(&st, &req);
  // Overwrites the encoded password once it is no longer needed. It must stay after the call,
  // because req points into this same buffer.
  password.fill('\0');
  TConnectionResponse r;
  r.Success = st.success;
  // Code and message are taken over only for a failure; after a success they keep their defaults,
  // 0 and empty.
  if (!r.Success) {
    r.ErrCode = st.ldap_error_code;
    r.ErrMessage = st.ldap_error_str ? Utf8ToAnsiStr(st.ldap_error_str) : QString();
  }
  return r;
}

// ---- the test dialog -------------------------------------------------------------------------------

// One test: the worker reports through the dialog's pointer, which the dialog clears when it
// abandons the test or goes away; the worker then finishes on its own and nobody hears it.
struct TdlgLDAPTestConnection::TRun {
  // Set and read on the main thread only; the worker itself looks at nothing but Stop. A QPointer
  // also turns null when the dialog is destroyed.
  QPointer<TdlgLDAPTestConnection> Dialog;
  // Atomic because the main thread sets it while the worker may be reading it.
  std::atomic<bool> Stop{false};
};

// The worker of one test: asks the system to try the server of its own copy of the request and
// keeps the answer; the dialog that started it hears of it on the main thread unless it stopped
// listening. It frees itself when done.
class TLDAPTestConnectionThread : public QThread {
public:
  // The thread object has no parent, so destroying the dialog does not destroy a running thread.
  // It holds its own copy of the request for the same reason.
  TLDAPTestConnectionThread(const TTestConnectionReq& request, std::shared_ptr<TdlgLDAPTestConnection::TRun> run)
      : FReq(request), FRun(std::move(run)) {
    // The object belongs to the thread that created it, so it is deleted by that thread's event
    // loop after run() has ended.
    connect(this, &QThread::finished, this, &QObject::deleteLater);
  }
  const TConnectionResponse& Response() const { return FResponse; }

protected:
  void run() override {
    // No exception may leave run(), as that would end the whole program; a failure becomes an
    // ordinary failed response with code -1.
    try {
      FResponse = TestLDAPConnection(FReq);
    } catch (...) {
      FResponse = {false, QStringLiteral("The system could not run the test"), -1};
    }
    // A running system call is not interrupted; Stop is looked at only after it has returned.
    if (FRun->Stop) FResponse = {false, QStringLiteral("Operation aborted"), -1};
    // The lambda runs later in the main thread, where widgets may be touched. It carries copies of
    // the run and the response, since the worker may already be deleted by then.
    QMetaObject::invokeMethod(qApp, [run = FRun, r = FResponse] {
      // Checked again here because the user may cancel after the answer was queued but before it
      // is delivered.
      if (run->Dialog && !run->Stop) run->Dialog->ThreadDone(r);
    }, Qt::QueuedConnection);
  }

private:
  TConnectionResponse FResponse;
  const TTestConnectionReq FReq;
  const std::shared_ptr<TdlgLDAPTestConnection::TRun> FRun;
};

// Only builds the window; the test starts when it is first shown.
TdlgLDAPTestConnection::TdlgLDAPTestConnection(const TTestConnectionReq& request, QWidget* parent)
    : TVelmDialog(parent), FReq(request) {
  setObjectName(QStringLiteral("dlgLDAPTestConnection"));
  setWindowTitle(QStringLiteral("Test Connection"));
  // Asks for a title bar without a close button, so the dialog's own buttons are the way to end
  // it.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  auto* v = new QVBoxLayout(this);
  auto* el = new QHBoxLayout;
  lblElapsed = new QLabel(QStringLiteral("Elapsed Time"), this);
  edElapsed = new QLineEdit(this);
  edElapsed->setObjectName(QStringLiteral("edElapsed"));
  edElapsed->setReadOnly(true);
  edElapsed->setFrame(false);
  edElapsed->setAlignment(Qt::AlignRight);
  el->addWidget(lblElapsed);
  el->addWidget(edElapsed, 1);
  v->addLayout(el);
  pbProgress = new QProgressBar(this);
  pbProgress->setRange(0, 0);  // marquee
  v->addWidget(pbProgress);
  lblConnecting = new QLabel(QStringLiteral("Connecting to ...."), this);
  lblConnecting->setObjectName(QStringLiteral("lblConnecting"));
  v->addWidget(lblConnecting);
  auto* res = new QHBoxLayout;
  lblResult = new QLabel(this);
  lblResult->setObjectName(QStringLiteral("lblResult"));
  lblResult->setAlignment(Qt::AlignCenter);
  lblResult->setWordWrap(true);
  btnCopy = new QPushButton(QStringLiteral("Copy"), this);
  btnCopy->setObjectName(QStringLiteral("btnCopy"));
  btnCopy->setToolTip(QStringLiteral("Copy error message to clipboard"));
  res->addWidget(lblResult, 1);
  res->addWidget(btnCopy);
  v->addLayout(res);
  auto* b = new QHBoxLayout;
  btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setDefault(true);
  btnTryAgain = new QPushButton(QStringLiteral("Try &Again"), this);
  btnTryAgain->setObjectName(QStringLiteral("btnTryAgain"));
  b->addStretch(1);
  b->addWidget(btnCancel);
  b->addSpacing(6);
  b->addWidget(btnTryAgain);
  b->addStretch(1);
  v->addLayout(b);
  tmElapsed = new QTimer(this);
  tmElapsed->setInterval(1000);
  // Counts timer ticks of one second, so the display is approximate if the main thread is held up.
  connect(tmElapsed, &QTimer::timeout, this, [this] {
    ++FElapsed;
    edElapsed->setText(SmartSecondsToStrHMS(FElapsed));
  });
  connect(btnCancel, &QPushButton::clicked, this, &TdlgLDAPTestConnection::CancelClick);
  connect(btnTryAgain, &QPushButton::clicked, this, &TdlgLDAPTestConnection::StartTest);
  connect(btnCopy, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(lblResult->text()); });
  resize(380, 170);
}

TdlgLDAPTestConnection::~TdlgLDAPTestConnection() {
  // A worker still running then finds no dialog to report to.
  if (FRun) FRun->Dialog = nullptr;
}

void TdlgLDAPTestConnection::showEvent(QShowEvent* e) {
  TVelmDialog::showEvent(e);
  // Showing the window while a test runs does not start a second one. After a finished test both
  // conditions hold again, so a new show tests anew.
  if (!FConnecting && !FRun) StartTest();
}

void TdlgLDAPTestConnection::StartTest() {
  if (FConnecting) return;
  // Each test gets its own TRun. After a cancel and Try Again the old worker may still be busy,
  // and its late answer cannot reach the new test.
  auto run = std::make_shared<TRun>();
  run->Dialog = this;
  FRun = run;
  auto* worker = new TLDAPTestConnectionThread(FReq, run);
  // Reset before SetConnecting, which displays the value.
  FElapsed = 0;
  SetConnecting(true);
  worker->start(QThread::LowestPriority);
}

// Switches the window between its two looks: time, progress bar and server name during a test, the
// result and Try Again after it.
void TdlgLDAPTestConnection::SetConnecting(bool value) {
  FConnecting = value;
  edElapsed->setText(SmartSecondsToStrHMS(FElapsed));
  // Copy is only hidden here and never shown; ThreadDone shows it after a failure, so it stays
  // hidden after a success or an abort.
  if (value) btnCopy->hide();
  for (QWidget* w : {static_cast<QWidget*>(lblElapsed), static_cast<QWidget*>(edElapsed),
                     static_cast<QWidget*>(pbProgress), static_cast<QWidget*>(lblConnecting)})
    w->setVisible(value);
  value ? tmElapsed->start() : tmElapsed->stop();
  lblResult->setVisible(!value);
  if (value) lblConnecting->setText(QStringLiteral("Connecting to \"%1\" ...").arg(FReq.host));
  // One button serves both purposes; CancelClick tells them apart by FConnecting, just as the
  // caption does.
  btnCancel->setText(value ? QStringLiteral("&Cancel") : QStringLiteral("&Close"));
  btnTryAgain->setVisible(!value);
}

// Called on the main thread through the worker's queued lambda. The result is written while its
// label is still hidden, and SetConnecting(false) reveals it at the end.
void TdlgLDAPTestConnection::ThreadDone(const TConnectionResponse& r) {
  if (r.Success) {
    lblResult->setStyleSheet(QStringLiteral("color: green"));
    lblResult->setText(QStringLiteral("Successfully connected  to \"%1\"").arg(FReq.host));
  } else {
    lblResult->setStyleSheet(QStringLiteral("color: red"));
    // A failure with code 49 reads "[49]" followed by the message; Copy puts this whole text on
    // the clipboard.
    lblResult->setText(QStringLiteral("Failed to connect to \"%1\" \r\n[%2] %3").arg(FReq.host).arg(r.ErrCode).arg(r.ErrMessage));
    btnCopy->show();
  }
  lblResult->setToolTip(lblResult->text());
  // Drops the dialog's share only; the lambda that called this still holds its own, so the TRun
  // lives until it returns.
  FRun.reset();
  SetConnecting(false);
}

void TdlgLDAPTestConnection::CancelClick() {
  // With no test running the button closes the window, with the result Accepted whether the test
  // succeeded or not.
  if (!FConnecting) {
    done(QDialog::Accepted);
    return;
  }
  if (FRun) {
    // Abandons the test without waiting for the worker, which goes on until the system call
    // returns.
    FRun->Stop = true;
    FRun->Dialog = nullptr;
    FRun.reset();
  }
  SetConnecting(false);
  // ThreadDone will not be called for an abandoned test, so the outcome is written here.
  lblResult->setStyleSheet(QStringLiteral("color: red"));
  lblResult->setText(QStringLiteral("Failed to connect to \"%1\" \r\nOperation aborted").arg(FReq.host));
}

// Refuses to close during a test, whichever way the window system asks for it.
void TdlgLDAPTestConnection::closeEvent(QCloseEvent* e) {
  if (FConnecting) {
    e->ignore();
    return;
  }
  TVelmDialog::closeEvent(e);
}

// Needed beside closeEvent: Escape makes a QDialog reject and hide itself without a close event.
void TdlgLDAPTestConnection::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape && FConnecting) return;  // only the buttons end a running test
  TVelmDialog::keyPressEvent(e);
}

// ---- advanced options ------------------------------------------------------------------------------

TfrmLDAPAuthAdvanced::TfrmLDAPAuthAdvanced(QWidget* parent) : TVelmDialog(parent) {
  setObjectName(QStringLiteral("frmLDAPAuthAdvanced"));
  setWindowTitle(QStringLiteral("LDAP Advanced Authentication options"));
  auto* v = new QVBoxLayout(this);
  auto* note = new QLabel(QStringLiteral("Filter to search LDAP server for user accounts. Required for some server "
                                         "implementations like Novell, Netscape, Oracle iPlanet, ldaps ..."),
                          this);
  note->setWordWrap(true);
  v->addWidget(note);
  auto* f = new QHBoxLayout;
  f->addWidget(new QLabel(QStringLiteral("Search filter"), this));
  edSearchFilter = new QLineEdit(this);
  edSearchFilter->setObjectName(QStringLiteral("edSearchFilter"));
  f->addWidget(edSearchFilter, 1);
  v->addLayout(f);
  auto* b = new QHBoxLayout;
  btnOK = new QPushButton(QStringLiteral("&OK"), this);
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  b->addStretch(1);
  b->addWidget(btnOK);
  b->addWidget(btnCancel);
  v->addLayout(b);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}
