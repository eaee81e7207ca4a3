// Small maintenance tools: the FTP location of update packages and its dialog, the check of the
// database's ODBC driver, the debug log switches, and "Download Log Files".
#pragma once

#include "common/ODBCDriverCheck.h"  // the database driver check (TODBCDriverCheck)
#include "core/MessageDlg.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QLineEdit;
class QListWidget;
class QPushButton;
class QListWidget;
namespace VelmGrid {
class TErrorList;
class TVelmSpinEdit;
}

class TFTPUpdateInfo {
public:
  QString Login;
  QString Password;  // never stored in the settings file
  int Port = 21;
  QString Host;
  const QString& Path() const { return FPath; }
  void SetPath(const QString& path);  // "\" becomes "/", trimmed

  bool IsBlank() const { return Host.isEmpty() || FPath.isEmpty(); }
  // For display: the password shows as one "*" per character.
  QString CreateUrl() const;
  bool SameHost(const TFTPUpdateInfo& other) const;
  void AssignHost(const TFTPUpdateInfo& other);
  void Load(const QString& section);
  void Save(const QString& section) const;

private:
  QString FPath;
};

// The errors of a location, in order; none when it may be confirmed.
QStringList CheckFTPUpdateInfo(const TFTPUpdateInfo& info);

class TdlgFTPUpdate : public TVelmDialog {
  Q_OBJECT
public:
  explicit TdlgFTPUpdate(QWidget* parent = nullptr);
  void SetUpdateInfo(TFTPUpdateInfo* info);
  QLineEdit *edLogin, *edPassword, *edHost, *edPath;
  VelmGrid::TVelmSpinEdit* velmsePort;
  VelmGrid::TErrorList* elConflicts;
  QPushButton* btOK;
  // Copies the fields into the caller's location.
  void Confirm();

private:
  TFTPUpdateInfo ControlsInfo() const;
  void CheckErrors();
  TFTPUpdateInfo* FUpdateInfo = nullptr;
  QStringList FErrors;
};

// The debug log switches of the main window.
bool DebugLogOn();
void EnableDebugLog(bool on, const QString& folder);
bool XRPCMonOn();
void XRPCMonSet(bool on);
// The internal debug log's folder, relative to the program's state folder: one per system
// connection in "Logs", named by the system controller's address, with the address as entered
// first when that differs.
QString DebugLogFolder();
void FlipDebugLog();
// Whether the debug log was on when the program last switched it (option "StartDebugServer").
bool DebugLogStoredOn();
// Starts the debug log again when it was on at the last switch (the program's start).
void RestartStoredDebugLog();
void FlipXRPCMon();

// A name of the system's log area that may become a local folder or file name.
bool IsPlainLogName(const QString& name);

class TfrmLogFilesUpload : public QWidget {
  Q_OBJECT
public:
  explicit TfrmLogFilesUpload(QWidget* parent = nullptr);
  QLineEdit* DirEdit = nullptr;
  QListWidget* TLogsList = nullptr;
  QPushButton* btOK = nullptr;
  QPushButton* btCancel = nullptr;
  QPushButton* btBrowse = nullptr;

  void LoadList();
  void EnDisable();
  // Downloads the selected server folders into the edit's folder; returns the folders done.
  int Download();

protected:
  void closeEvent(QCloseEvent* e) override;
  bool event(QEvent* e) override;
};
