// Small services of other windows: the optional reports library, the version of the mobile client
// package stored on the system, opening a document (a PDF reader check) and the ODBC driver
// upgrade question.
#pragma once

#include "core/CDRLibWrapper.h"
#include "core/MessageDlg.h"

#include <QString>
#include <QThread>

#include <atomic>
#include <mutex>
#include <stdexcept>

class QObject;
class QPushButton;

// The "MIDlet-Version" of the mobile client package on the system; "" when the package has none,
// "unknown" when it cannot be read.
QString GetVelmmobileVersion();

enum TDownloadAndStartResult {
  dsr_Error = 0, dsr_Terminated = 1, dsr_DownloadError = 2, dsr_StartError = 3, dsr_ProcessTerminated = 4,
  dsr_OK = 5, dsr_Cancel = 6
};

class EPDFViewError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The desktop application that opens files of the document's type (a desktop file id such as
// "reader.desktop"), following the desktop's MIME application lists; "" when there is none or its
// program is not installed.
QString DocumentApplication(const QString& documentPath);
// Whether no installed application opens the document. A missing document raises EPDFViewError
// "File \"<path>\" is not found".
bool IsAcrobatNeeded(const QString& documentPath);
// Posts `message` (result, 0) to `window`: dsr_OK at once when the document can be opened;
// otherwise asks whether to install a reader: No posts dsr_Cancel, Yes starts the installer
// thread (a child of `window`), which posts its result when it ends.
void CheckForAcrobat(const QString& documentPath, QObject* window, quint32 message);

// Where the workstation keeps the SHA-256 digest (hexadecimal) of the reader installer it may
// start: velmadmin.ini, section "PDF Reader", key "InstallerSHA256". A downloaded installer whose
// digest differs, or any installer while none is configured, is never started.
extern const char* const kInstallerDigestSection;
extern const char* const kInstallerDigestKey;

// Downloads a file of the system into a local path and starts it, then waits for the started
// process to end; posts `message` (a TDownloadAndStartResult, 0) to the window. The downloaded
// file is removed in every case. Stopping (also by destroying the thread, which waits for it)
// ends the download or the wait with dsr_Terminated; a process already started goes on.
class TDownloadAndStartFileThread : public QThread {
  Q_OBJECT
public:
  TDownloadAndStartFileThread(QObject* window, quint32 message, const QString& fileName, const QString& localPath);
  ~TDownloadAndStartFileThread() override;

  const QString& FileName() const { return FFileName; }
  const QString& LocalPath() const { return FLocalPath; }
  // The digest the downloaded file must have to be started (read from velmadmin.ini when made).
  QString ExpectedDigest;
  void RequestStop();
  bool StopRequested() const { return FStop.load(); }

protected:
  // Downloads the system file to the local path; raises on failure.
  virtual void recv_file();
  void run() override;

private:
  TDownloadAndStartResult Execute();
  // Verifies and starts the downloaded file and waits for it; dsr_StartError when it may not or
  // cannot be started.
  TDownloadAndStartResult StartAndWait();
  std::mutex FWindowLock;
  QObject* FWindow;  // none once the thread is being destroyed
  quint32 FMessage;
  QString FFileName, FLocalPath;
  std::atomic<bool> FStop{false};
  int FStopEvent = -1;  // an eventfd, signalled by RequestStop
};

// The reader installer: "AcroReader.exe" from the system's reader file area into the workstation's
// temporary folder.
class TDownloadAndInstallAcrobatThread : public TDownloadAndStartFileThread {
  Q_OBJECT
public:
  TDownloadAndInstallAcrobatThread(QObject* window, quint32 message);

protected:
  void recv_file() override;
};
// Opens the document with the desktop's opener when an application opens it; false otherwise.
bool ShowDocument(const QString& documentPath);

class TdlgPSQLUpgradeConfirm : public TVelmDialog {
  Q_OBJECT
public:
  explicit TdlgPSQLUpgradeConfirm(QWidget* parent = nullptr);
  QString DriverFileName;
  void SetCurrentVersion(const QString& v);
  void SetNewVersion(const QString& v);

  QPushButton* btnYes = nullptr;
  QPushButton* btnNo = nullptr;
  QPushButton* btnIgnore = nullptr;
  QPushButton* btnHelp = nullptr;
  void btnIgnoreClick();

private:
  class QLabel* lbCurrent = nullptr;
  class QLabel* lbNew = nullptr;
};
