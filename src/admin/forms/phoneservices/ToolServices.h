// Small services of other windows: the optional reports library, the version of the mobile client
// package stored on the system, opening a document (a PDF reader check) and the ODBC driver
// upgrade question.
#pragma once

#include "core/CDRLibWrapper.h"
#include "core/MessageDlg.h"

#include <QString>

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
// Posts `message` (result, 0) to `window`: dsr_OK when the document can be opened; otherwise it
// says that no application opens such documents and posts dsr_Cancel. Nothing is downloaded or
// run.
void CheckForAcrobat(const QString& documentPath, QObject* window, quint32 message);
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
