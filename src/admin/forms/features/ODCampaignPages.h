// The outbound dialer's "General" and "Contact Records " pages: every control bound to a field of
// the current campaign record or its call list, filled in silent mode and read back on each
// change; the custom-field grid, the import- and export-schema grids with their defaults, and the
// enabling rules of the pages. Everything edits the window's clones; the window stores them.
#pragma once

#include "grid/VedavoGridMediator.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

class QCheckBox;
class QAction;
namespace VelmGrid {
class TVelmSpinEdit;
class TVedavoGrid;
}  // namespace VelmGrid
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTimeEdit;
namespace KDB_Occ {
class TCampaign;
class TCallList;
class TOnCallResult;
class TExportConversion;
class TCustomField;
class TCustomFieldList;
}  // namespace KDB_Occ

// The import-schema grid: one row per schema of the campaign's `imports`; tag 0 the "Default"
// check box (set on the campaign's default), tag 1 the name. Setting the check box makes the row
// the default; the default cannot be cleared this way.
class TImportSchemasMediator : public VelmGrid::TVedavoGridMediator {
public:
  KDB_Occ::TCampaign* Campaign() const { return FCampaign; }
  void SetCampaign(KDB_Occ::TCampaign* campaign) { FCampaign = campaign; }

  int GetRootChildrenCount(VelmGrid::TVedavoGrid* grid) override;
  void GetRootChild(VelmGrid::TVedavoGrid* grid, int childIndex, VelmGrid::TVedavoGridRowInfo& info) override;
  QVariant GetCellValue(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row,
                        VelmGrid::TGetCellValuePurpose purpose) override;
  void SetCellValue(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row, const QVariant& value) override;
  void SetCellEditType(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row,
                       VelmGrid::TEditType& editType) override;

protected:
  virtual int SchemaCount() const;
  virtual VelmGrid::TRowData Schema(int index) const;
  virtual QString SchemaName(VelmGrid::TRowData row) const;
  virtual QString& DefaultName() const;

  KDB_Occ::TCampaign* FCampaign = nullptr;
};

// The custom-field grid: one row per field of the current call list (none without one); tag 0 the
// name, tag 1 the type's text, tag 2 the default value.
class TCustomFieldsMediator : public VelmGrid::TVedavoGridMediator {
public:
  explicit TCustomFieldsMediator(class TODCampaignPages* pages) : FPages(pages) {}
  KDB_Occ::TCustomFieldList* List() const { return FList; }
  void SetList(KDB_Occ::TCustomFieldList* list) { FList = list; }

  int GetRootChildrenCount(VelmGrid::TVedavoGrid* grid) override;
  void GetRootChild(VelmGrid::TVedavoGrid* grid, int childIndex, VelmGrid::TVedavoGridRowInfo& info) override;
  QVariant GetCellValue(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row,
                        VelmGrid::TGetCellValuePurpose purpose) override;
  void SetCellValue(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row, const QVariant& value) override;
  void SetCellEditType(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row,
                       VelmGrid::TEditType& editType) override;
  void SetCellEditControl(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row, VelmGrid::TEditType editType,
                          QWidget*& editControl) override;

private:
  class TODCampaignPages* FPages;
  KDB_Occ::TCustomFieldList* FList = nullptr;
};

// The export-schema grid: the campaign's `_exports` and its export default.
class TExportSchemasMediator : public TImportSchemasMediator {
protected:
  int SchemaCount() const override;
  VelmGrid::TRowData Schema(int index) const override;
  QString SchemaName(VelmGrid::TRowData row) const override;
  QString& DefaultName() const override;
};

class TODCampaignPages : public QWidget {
  Q_OBJECT
public:
  explicit TODCampaignPages(QWidget* parent = nullptr);
  ~TODCampaignPages() override;

  // What the pages need of the window. Single instance: the current service is of type 12.
  struct THooks {
    std::function<int(int callList)> NextCustomFieldId;
    std::function<bool(int callList, int id)> IsCustomFieldNew;
    std::function<void(int key)> ReleaseCustomFieldKey;
    std::function<void()> Modified;
    std::function<void()> Validate;
    // A cell editor of one of the pages' grids is closing: the window ends the others' editing.
    std::function<void(VelmGrid::TVedavoGrid* grid)> EditEnded;
  };
  void SetHooks(THooks hooks) { FHooks = std::move(hooks); }

  // The campaign and call list shown (either may be none); fills every control.
  void SetCampaign(KDB_Occ::TCampaign* campaign, KDB_Occ::TCallList* callList, bool singleInstance);
  void SetEditable(bool editable);
  // The auto-attendant scripts offered by "If answered, play": names with their storage type.
  void SetScripts(const QStringList& system, const QStringList& user);
  // The system's languages with "SYSTEM LANGUAGE", keeping the chosen one; a library error is shown.
  void FillLanguages();

  void UpdateControls();
  void EnDisableControls();
  // Ends cell editing in the custom-field and both schema grids, taking what was typed.
  void CloseEditors();

  // Custom fields.
  bool AddCustomField();
  bool DeleteCustomField(int row);
  // Sets a custom field's type (refused for a stored field); clears a default the type refuses.
  bool SetCustomFieldType(int row, int type);
  // The row's field may change its type: it is not stored yet.
  bool IsCustomFieldNew(const KDB_Occ::TCustomField* f) const;
  // The current custom-field row, -1 for none.
  int CurrentCustomField() const;
  // Both delete after the question; an export schema used by auto export is refused.
  bool DeleteImportSchema(int row);
  bool DeleteExportSchema(int row);
  // "Add Import Schema..." (new) and "Properties...": the schema dialog over the current call
  // list's custom fields; OK writes the schema back (a new one is appended). True on OK.
  bool ShowImportSchemeDialog(bool isNew);
  bool ShowExportSchemeDialog(bool isNew);
  // After a schema dialog: a new schema is appended, a renamed one keeps the defaults pointing to it.
  void ImportSchemaStored(int row, const QString& oldName, bool isNew);
  void ExportSchemaStored(KDB_Occ::TExportConversion* schema, const QString& oldName, bool isNew);
  void RemoveCustomFieldFromSchemas(int fieldId);

  static KDB_Occ::TOnCallResult* GetOnCallResultByType(KDB_Occ::TCampaign* campaign, int callResult);

  QTabWidget* Tabs = nullptr;
  // General.
  QPlainTextEdit* mDescription = nullptr;
  QLineEdit *edDefaultInstanceId = nullptr, *edPrefix = nullptr;
  QComboBox* cbAutoDestroy = nullptr;
  VelmGrid::TVelmSpinEdit* velmseMaxCalls = nullptr;
  QSpinBox* velmseMaxAttempts = nullptr;
  QCheckBox* chbSilence = nullptr;
  QTimeEdit *dtpSilentStart = nullptr, *dtpSilentEnd = nullptr;
  QLabel* lblSilentTo = nullptr;
  QComboBox *cbAnsweredScript = nullptr, *cbLanguage = nullptr;
  QPushButton *btnRefreshVelmFiles = nullptr, *btnScripts = nullptr;
  QComboBox *cbNoAnswerRedial = nullptr, *cbNoAnswerSwitch = nullptr, *cbBusyRedial = nullptr, *cbBusySwitch = nullptr;
  // Contact Records.
  VelmGrid::TVedavoGrid* pvgCustomFields = nullptr;
  // The custom-field grid's cell editors.
  QLineEdit *edCFName = nullptr, *edCFDefVal = nullptr;
  QComboBox* cbCFType = nullptr;
  VelmGrid::TVedavoGrid *pvgImportSchemas = nullptr, *pvgExportSchemas = nullptr;
  QPushButton *btnAddCustomField = nullptr, *btnDeleteCustomField = nullptr;
  // The custom-field grid's pop-up.
  QAction *aAddCustomField = nullptr, *aDeleteCustomField = nullptr;
  QPushButton *btnAddImportSchema = nullptr, *btnDeleteImportSchema = nullptr, *btnImportSchemaProps = nullptr;
  QPushButton *btnAddExportSchema = nullptr, *btnDeleteExportSchema = nullptr, *btnExportSchemaProps = nullptr;
  QCheckBox *chbRemoveOlderThan = nullptr, *chbRemoveTotalNumber = nullptr;
  QComboBox* cbRemoveOlderThan = nullptr;
  QSpinBox *velmseTotalNumberReached = nullptr, *velmseGoDownTo = nullptr;
  QLabel *lblGoDownTo = nullptr, *lblRecords = nullptr;
  QCheckBox* chbAutoExport = nullptr;
  QComboBox *cbAutoExpFormat = nullptr, *cbAutoExpScheme = nullptr, *cbAutoExpProtocol = nullptr;
  QLineEdit* edAutoExpURL = nullptr;
  QCheckBox *chbAutoImport = nullptr, *chbAutoImportWriteReceipt = nullptr;
  QComboBox *cbAutoImportFormat = nullptr, *cbAutoImportSchema = nullptr, *cbAutoImportProtocol = nullptr;
  QComboBox *cbAutoImportPeriod = nullptr, *cbAutoImportAfterUploadAction = nullptr;
  QLineEdit *edAutoImportURL = nullptr, *edAutoImportFilePattern = nullptr, *edAutoImportSkipExt = nullptr,
            *edAutoImportReceiptFile = nullptr;
  QWidget *pageGeneral = nullptr, *pageContacts = nullptr, *grpAutoImport = nullptr, *grpAutoExport = nullptr;
  QWidget* lblDefaultInstanceId = nullptr;

private:
  void BuildGeneral();
  void BuildContacts();
  void OnCampaignControlChanged(QObject* sender);
  void FillAutoExpSchemeCombo();
  void FillAutoImportSchemeCombo();
  void FillCustomFields();
  void FillSchemaGrids();
  void UpdateCallResultControls(int callResult, QComboBox* redial, QComboBox* alt);
  void ReadFromCallResultControls(int callResult, QComboBox* redial, QComboBox* alt);
  void Changed();

  KDB_Occ::TCampaign* FCampaign = nullptr;
  KDB_Occ::TCallList* FCallList = nullptr;
  bool FSingleInstance = false;
  bool FEditable = true;
  int FSilent = 0;
  bool FClosingEditors = false;
  THooks FHooks;
  friend class TCustomFieldsMediator;
  TCustomFieldsMediator FCustomFieldsMediator{this};
  TImportSchemasMediator FImportSchemasMediator;
  TExportSchemasMediator FExportSchemasMediator;
  // The schema grids' pop-up entries and the buttons whose commands and enabling they share.
  std::vector<std::pair<QAction*, QPushButton*>> FSchemaMenu;
};
