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
class TCADCodeList;
class TCADCodeLists;
class TCADItemList;
class TCADItemLists;
class TCADTemplate;
class TCADTemplates;
class TCADTemplateField;
struct TAdminUINotification;
namespace VelmGrid {
class TVedavoGrid;
class TVedavoGridMediator;
class TUtf8Edit;
}  // namespace VelmGrid
namespace cadconfigform {
class TFieldsMediator;
class TCodesMediator;
}  // namespace cadconfigform

class TfrmCADConfig : public QWidget {
  Q_OBJECT
public:
  explicit TfrmCADConfig(QWidget* parent = nullptr);
  ~TfrmCADConfig() override;

  // Column tags of the grids.
  enum : int { TAG_TEMPLATE_STATUS = 0, TAG_TEMPLATE_NAME };
  enum : int { TAG_CODELIST_STATUS = 0, TAG_CODELIST_NAME };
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

  // Makes the template (list) of a grid row current and shows it; -1 shows none.
  void SelectTemplate(int gridRow);
  void SelectCodeList(int gridRow);
  void AddTemplate();
  void CloneTemplate();
  void RemoveTemplate();
  void AddField();
  void RemoveField();
  void MoveField(int step);
  void AddCodeList();
  void CloneCodeList();
  void RemoveCodeList();
  void AddCode();
  void RemoveCode();
  bool ImportCodes(const QString& fileName, QChar delimiter);
  bool ExportCodes(const QString& fileName);
  bool Apply();
  // Throws the copies away and reads both sets again.
  void Discard();

  QTabWidget* pcCAD = nullptr;
  QWidget *tsTemplates = nullptr, *tsCodeList = nullptr;
  VelmGrid::TVedavoGrid *pvgTemplates = nullptr, *pvgFields = nullptr, *pvgCodeLists = nullptr, *pvgCodes = nullptr;
  VelmGrid::TUtf8Edit* edTitle = nullptr;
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
  friend class cadconfigform::TFieldsMediator;
  friend class cadconfigform::TCodesMediator;
  void CreateLists();
  void ShowHideSystemFilter();
  void RefreshDataFilter();
  void RefreshGrids();
  void RefreshFields();
  void RefreshCodes();
  // After an import replaced the shown list's codes.
  void CodesReplaced();
  // Recounts a list grid and keeps the shown item current.
  void FillTemplates();
  void FillCodeLists();
  // The grid row of an item, -1 when not shown.
  static int RowOf(VelmGrid::TVedavoGrid* grid, const void* item);
  void CloseGridEditors();
  void EnDisableControls();
  void RefreshFieldError();
  void RefreshCodeError();
  bool InputUniqueName(const QString& prompt, const TCADItemLists& set, QString& name);
  // Writes a field (code) cell by column tag as its in-cell editor gives it; false when refused.
  bool SetFieldCell(int row, int tag, const QString& value);
  bool SetCodeCell(int row, int tag, const QString& value);
  // Whether a field's column takes no value (its cell shaded, no editor).
  static bool FieldCellDisabled(const TCADTemplateField& f, int tag);

  std::unique_ptr<TCADCodeLists> FCADCodeLists;
  std::unique_ptr<TCADTemplates> FCADTemplates;
  TCADTemplate* FTemplate = nullptr;
  TCADCodeList* FCodeList = nullptr;
  std::unique_ptr<VelmGrid::TVedavoGridMediator> FTemplatesMediator, FFieldsMediator, FCodeListsMediator, FCodesMediator;
  int FSilentModeCount = 0;
  int FCellWrites = 0, FGridFills = 0;
  bool FGroupMember = false;
};
