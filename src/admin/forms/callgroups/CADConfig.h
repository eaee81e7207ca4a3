// "Call Attached Data": the system's call-attached-data templates with their fields and the custom
// code lists with their codes, edited on copies and stored in one transaction.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class TCADCodeList;
class TCADCodeLists;
class TCADItemList;
class TCADItemLists;
class TCADTemplate;
class TCADTemplates;
struct TAdminUINotification;

class TfrmCADConfig : public QWidget {
  Q_OBJECT
public:
  explicit TfrmCADConfig(QWidget* parent = nullptr);
  ~TfrmCADConfig() override;

  // Column tags of the field and code grids.
  enum : int { TAG_FIELDS_STATUS = 0, TAG_FIELDS_NAME, TAG_FIELDS_TYPE, TAG_FIELDS_RESTRICTIONS, TAG_FIELDS_READONLY,
               TAG_FIELDS_MANDATORY, TAG_FIELDS_CDR, TAG_FIELDS_VELMIE, TAG_FIElDS_DEFAULT };
  enum : int { TAG_CODE_STATUS = 0, TAG_CODE_VALUE, TAG_CODE_DESCR };

  bool IsReadOnly() const;
  bool SomethingChanged() const;
  bool CanApply() const;
  TCADTemplates& Templates() { return *FCADTemplates; }
  TCADCodeLists& CodeLists() { return *FCADCodeLists; }
  TCADTemplate* ShownTemplate() const { return FTemplate; }
  TCADCodeList* ShownCodeList() const { return FCodeList; }

  // Asks a name (prompt, proposal); false when cancelled. Replaceable for tests.
  std::function<bool(const QString& prompt, QString& value)> OnInputName;

  void SelectTemplate(int visibleRow);
  void SelectCodeList(int visibleRow);
  void AddTemplate();
  void CloneTemplate();
  void RemoveTemplate();
  void AddField();
  void RemoveField();
  void MoveField(int step);
  // Writes a field cell by column tag as an edit in the grid does; false when refused.
  bool SetFieldCell(int row, int tag, const QString& value);
  void AddCodeList();
  void CloneCodeList();
  void RemoveCodeList();
  void AddCode();
  void RemoveCode();
  bool SetCodeCell(int row, int tag, const QString& value);
  bool ImportCodes(const QString& fileName, QChar delimiter);
  bool ExportCodes(const QString& fileName);
  bool Apply();
  // Throws the copies away and reads both sets again.
  void Discard();

  QTabWidget* pcCAD = nullptr;
  QWidget *tsTemplates = nullptr, *tsCodeList = nullptr;
  QTableWidget *pvgTemplates = nullptr, *pvgFields = nullptr, *pvgCodeLists = nullptr, *pvgCodes = nullptr;
  QLineEdit* edTitle = nullptr;
  QComboBox* cbDisplayRule = nullptr;
  QLabel *lblCodesHeading = nullptr, *pnlErrorContainer = nullptr, *lblFieldError = nullptr, *lblCodeError = nullptr;
  QAction *acAddTemplate = nullptr, *acRemoveTemplate = nullptr, *acCloneTemplate = nullptr, *acAddField = nullptr,
          *acRemoveField = nullptr, *acFieldUp = nullptr, *acFieldDown = nullptr, *acAddList = nullptr,
          *acRemoveList = nullptr, *acCloneList = nullptr, *acAddCode = nullptr, *acRemoveCode = nullptr,
          *acImportList = nullptr, *acExportList = nullptr;
  QPushButton *btnApply = nullptr, *btnCloseCancel = nullptr;
  // The location filter, shown only in a network group.
  QWidget* pnlSystemFilter = nullptr;
  QComboBox* cbSystemFilter = nullptr;

  // Another administrator's committed changes (the notification as the server sent it).
  void DispatchExternalChanges(const TAdminUINotification* n);

protected:
  void closeEvent(QCloseEvent* e) override;
  bool event(QEvent* e) override;

private:
  void CreateLists();
  void ShowHideSystemFilter();
  void RefreshDataFilter();
  void RefreshGrids();
  void RefreshFields();
  void RefreshCodes();
  void FillTemplates();
  void FillCodeLists();
  // The grid rows of a set: its visible items by name, ascending or descending.
  static std::vector<TCADItemList*> SortedRows(const TCADItemLists& set, bool ascending);
  static int RowOf(const std::vector<TCADItemList*>& rows, const TCADItemList* item);
  void EnDisableControls();
  void RefreshFieldError();
  void RefreshCodeError();
  bool InputUniqueName(const QString& prompt, const TCADItemLists& set, QString& name);
  // The in-cell editor of a field cell by column tag; none for the default one.
  QWidget* FieldCellEditor(QWidget* parent, int row, int col) const;
  void FieldEdited(int row, int col);
  void CodeEdited(int row, int col);

  std::unique_ptr<TCADCodeLists> FCADCodeLists;
  std::unique_ptr<TCADTemplates> FCADTemplates;
  TCADTemplate* FTemplate = nullptr;
  TCADCodeList* FCodeList = nullptr;
  std::vector<TCADItemList*> FTemplateRows, FListRows;
  bool FTemplatesAscending = true, FListsAscending = true;
  int FSilentModeCount = 0;
  bool FGroupMember = false;
};
