// "Archive": which kinds of stored data the outside archive service takes, the space each may use
// until archived, what happens when archiving fails, the service's login password, and the
// service's connection status.
#pragma once

#include <QDateTime>
#include <QString>
#include <QWidget>

#include "grid/VedavoGrid.h"
#include "grid/VedavoGridMediator.h"

#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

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

class TfrmArchiveConfig;

// The rows of "Objects to Archive": one per shown object type (its ordinal as the row's data), the
// cells of the window's editable copy of the archive settings, which it owns.
class TArchiveMediator : public VelmGrid::TVedavoGridMediator {
public:
  enum Tag { tagEnabled = 0, tagData = 1, tagLimit = 2, tagErrAction = 3 };
  TArchiveMediator(TfrmArchiveConfig* form, bool hideCallRecording);
  ~TArchiveMediator() override;

  int GetRootChildrenCount(VelmGrid::TVedavoGrid* grid) override;
  // Row i: i for row 0, else i + 1 (past the reserved type), and one more past "Call Recording"
  // when it is hidden.
  void GetRootChild(VelmGrid::TVedavoGrid* grid, int childIndex, VelmGrid::TVedavoGridRowInfo& info) override;
  QVariant GetCellValue(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row,
                        VelmGrid::TGetCellValuePurpose purpose) override;
  void SetCellValue(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row, const QVariant& value) override;
  void SetDataCellDrawAttributes(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row,
                                 VelmGrid::TVedavoGridCellDrawState state, VelmGrid::TFont& font,
                                 VelmGrid::TBrush& brush, VelmGrid::TCellDrawAttributes& attr) override;
  // Read-only without the archive right.
  void SetCellEditType(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row,
                       VelmGrid::TEditType& editType) override;
  void SetCellEditControl(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row,
                          VelmGrid::TEditType editType, QWidget*& editControl) override;

  static int ObjectType(VelmGrid::TRowData row) { return RowDataToInt(row, -1); }
  KDB_Settings::TArchiveSettings& Archive() { return *FArchive; }

private:
  TfrmArchiveConfig* FForm;
  const bool HideCallRecording;
  std::unique_ptr<KDB_Settings::TArchiveSettings> FArchive;
};

class TfrmArchiveConfig : public QWidget {
  Q_OBJECT
public:
  explicit TfrmArchiveConfig(QWidget* parent = nullptr, bool hideCallRecording = false, int systemType = -2);
  ~TfrmArchiveConfig() override;

  VelmGrid::TVedavoGrid* pvgArchive = nullptr;
  QSpinBox* velmseLimit = nullptr;
  QComboBox* cbErrAction = nullptr;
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
  KDB_Settings::TArchiveSettings& Copy() { return FMediator->Archive(); }
  TArchiveMediator* Mediator() const { return FMediator.get(); }

protected:
  bool event(QEvent* e) override;

private:
  // The space edit's range follows the row's object type.
  void pvgArchiveStartEdit(int colTag, VelmGrid::TRowData row, bool& canEdit);
  std::unique_ptr<TArchiveMediator> FMediator;
  std::vector<int> FRows;
  int FSystemType = 0;
  int FDARefreshTimer = 0;
};
