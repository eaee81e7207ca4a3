// "Archive": which kinds of stored data the outside archive service takes, the space each may use
// until archived, what happens when archiving fails, the service's login password, and the
// service's connection status.
#pragma once

#include <QDateTime>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace KDB_Settings {
class TArchiveSettings;
}

struct TDAStatus {
  QString Server;
  QDateTime LastConnected;
  bool Connected = false;
};
// The archive service's last address, last login (this computer's time) and connection state.
TDAStatus GetDAServiceStatus();
QString DAStatusText(bool connected);

// Object types by row: 0, 2 (only with call recording), 3, 4, 5, 6.
std::vector<int> ArchiveRowTypes(bool hideCallRecording);
QString ArchiveObjectName(int type);
// The space range of an object type on a system type.
std::pair<int, int> ArchiveLimitRange(int objectType, int systemType);

class TfrmArchiveConfig : public QWidget {
public:
  explicit TfrmArchiveConfig(QWidget* parent = nullptr, bool hideCallRecording = false, int systemType = -2);
  ~TfrmArchiveConfig() override;

  QTableWidget* pvgArchive = nullptr;
  QLineEdit* edPassword = nullptr;
  QLineEdit* edPasswordConfirm = nullptr;
  QLabel* lbRetype = nullptr;
  QLineEdit *edDAServer, *edDATime, *edDAStatus;
  QLabel* lbError = nullptr;
  QPushButton* btnSave = nullptr;
  QPushButton* btnCloseCancel = nullptr;

  bool EditAllowed() const;
  bool IsArchiveChanged() const;
  bool CheckPasswords() const;
  bool CheckSettings();
  void UpdateButtons();
  bool Apply();
  void CloseCancelClick();
  void ReloadArchive();
  void RefreshDAStatus();
  // Cell edits of a row (as the grid's editors do).
  void SetEnabled(int row, bool on);
  void SetLimit(int row, int limit);
  void SetErrAction(int row, int action);
  KDB_Settings::TArchiveSettings& Copy() { return *FArchive; }

protected:
  bool event(QEvent* e) override;

private:
  void FillGrid();
  std::unique_ptr<KDB_Settings::TArchiveSettings> FArchive;
  std::vector<int> FRows;
  int FSystemType = 0;
  int FDARefreshTimer = 0;
  bool FFilling = false;
};
