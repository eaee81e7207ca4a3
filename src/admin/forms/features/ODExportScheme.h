// The export schema dialog: which contact records of a campaign are exported (dial progress,
// last call results, a custom-field pattern) and which columns are written, in order and under
// which headers.
#pragma once

#include <QStringList>

#include <vector>

#include "core/MessageDlg.h"

class QAction;
class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace KDB_Occ {
class TExportConversion;
class TCustomFieldList;
}  // namespace KDB_Occ

struct TColumnInfo {
  int ColumnType = 0;  // EExportColumnType
  int SubType = 0;     // EExportColumnSubtype
  int FieldId = 0;
  QString ColumnName;        // the default header
  QString CustomColumnName;  // the administrator's header; empty for the default
};
Q_DECLARE_METATYPE(TColumnInfo)

class TdlgODExportScheme : public TVelmDialog {
  Q_OBJECT
public:
  explicit TdlgODExportScheme(QWidget* parent = nullptr);

  QLineEdit *edName = nullptr, *edLastCallResultFilter = nullptr, *edCustomFieldFilter = nullptr;
  QComboBox *cbDialProgress = nullptr, *cbCustomField = nullptr;
  QPushButton* btnCallResults = nullptr;
  QListWidget *lbAvailableColumns = nullptr, *lbOutputColumns = nullptr;
  QPushButton *btnAddColumn = nullptr, *btnRemoveColumn = nullptr, *btnUp = nullptr, *btnDown = nullptr, *btnRename = nullptr;
  QAction *aMoveUp = nullptr, *aMoveDown = nullptr, *aRename = nullptr;
  QPushButton *btnOK = nullptr, *btnCancel = nullptr;

  bool Editable() const { return FEditable; }
  void SetEditable(bool v);
  bool Modified() const { return FModified; }
  void UpdateControls(const KDB_Occ::TExportConversion& schema, const KDB_Occ::TCustomFieldList* fields);
  void SetUsedNames(const QStringList& names) { FUsedNames = names; }
  void ReadFromControls(KDB_Occ::TExportConversion& schema) const;

  static TColumnInfo Info(const QListWidgetItem* item);
  const std::vector<int>& CallResults() const { return FCallResults; }
  // The call results chosen in the selection dialog (all eight mean any).
  void SetCallResults(const std::vector<int>& results);
  void AddColumns();     // "&<"
  void RemoveColumns();  // "&>"
  void MoveUp();
  void MoveDown();
  // Renames the focused output column; `text` is what the rename query returned.
  void RenameCurrent(const QString& text);
  void CallResultsClick();
  QString ValidationError() const;
  void OKClick();

protected:
  // A double-click or a typed character in the call-result text opens the call-result choice.
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  void FillAvailableColumns(const KDB_Occ::TCustomFieldList* fields);
  void FillCustomFieldCombo(const KDB_Occ::TCustomFieldList* fields);
  void SetLastCallResultText();
  void SetTitle();
  void EnDisableControls();
  void SetModified();
  static void ShowItem(QListWidgetItem* item, bool output);
  void RenameExecute();

  bool FEditable = true;
  bool FModified = false;
  int FSilent = 0;
  std::vector<int> FCallResults;
  QStringList FUsedNames;
};
