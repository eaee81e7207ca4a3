/*
 * Lets an administrator edit the agent-script templates of an ACD configuration in a list dialog,
 * an editor dialog and a preview window. The list dialog works on its own copy of the templates
 * and writes it back to the configuration at OK, after telling the script file uploader which ids
 * appeared and which vanished. The editor does the same one level down: it fills a private
 * template copy, validates it and assigns it to the caller's template at OK. Its two grids read
 * and write that copy's result codes and the parser's key records through mediators. Text limits
 * are counted in UTF-8 bytes.
 */
#include "core/ServerRecords.h"
#include "AgentScripts.h"

#include "ACDDef.h"
#include "ACDScriptKeys.h"
#include "KDBMirror_Acd.h"
#include "common/Tools.h"
#include "common/VelmIni.h"
#include "core/DllErrors.h"
#include "core/SystemServices.h"
#include "core/VelmExceptions.h"
#include "Utf8Limits.h"
#include "grid/StrictVelmControls.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridColumns.h"
#include "grid/VedavoGridMediator.h"
#include "qtvcl/DialogRunner.h"
#include "uilib/files/FileExports.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>

using namespace KDB_Acd;
using namespace VelmGrid;

// Indexed by the numeric value of the result group, so the order must follow that enum: 9 shows as
// "NoAnswer". Entry 0 is blank and stands for a code whose type has not been chosen yet, which
// ValidateData refuses.
const char* const constResultTypeGroupNames[21] = {
    "",        "Success",   "Failure", "Transfer", "WrongParty", "Completed", "Ambiguous",
    "AnsMachine", "Busy",   "NoAnswer", "WrongNumber", "Modem",   "Fax",       "SIT_Tone",
    "Silence", "Dropped",   "DialTone", "Deleted",  "Scheduled", "GeneralError", "DialError"};

namespace {

constexpr int kAcdScriptFiles = 33;  // the system's agent-script file area

// What the system stores of a template's texts, in UTF-8 bytes.
constexpr int kTemplateTextBytes = 255;  // name, description, title, path
// These limits count bytes, not characters: 64 bytes hold 64 ASCII letters but only 32 letters
// that take two bytes each. The mediators use the same constants for the cell edit and for the
// check on the stored value, so the two agree.
constexpr int kShortNameBytes = 64;
constexpr int kCodeDescriptionBytes = 256;
constexpr int kSampleBytes = 256;

// The in-cell edit of a text column, held to the bytes the system stores.
QWidget* Utf8CellEdit(TUtf8Edit*& edit, TVedavoGrid* grid, const char* name, int bytes) {
  // The edit is made on first use and then reused, with its pointer kept by the mediator through
  // the reference. The grid's viewport is its parent and deletes it, so the mediator must not.
  if (!edit) {
    edit = new TUtf8Edit(grid->viewport());
    edit->setObjectName(QLatin1String(name));
    edit->hide();
  }
  edit->SetSize(bytes);
  return edit;
}

QPushButton* scriptButton(QWidget* owner, const char* caption, const char* name) {
  auto* b = new QPushButton(QString::fromUtf8(caption), owner);
  b->setObjectName(QLatin1String(name));
  return b;
}

void addScriptColumns(TVedavoGrid* grid, QObject* owner, std::initializer_list<std::pair<const char*, int>> columns) {
  int tag = 0;
  for (const auto& [caption, width] : columns) {
    auto* c = new TVedavoGridColumn(owner);
    c->SetGrid(grid);
    // The tag is the column's position in the list, counted from 0. The mediators pick a record's
    // field by this tag, so reordering or inserting captions means changing their tag tests as
    // well.
    c->SetTag(tag++);
    c->SetHeaderCaption(QLatin1String(caption));
    c->SetWidth(width);
  }
}

// "&Add" (Ins) and "&Delete" (Del) of a list, answering while the list has the keyboard.
void AddInsDelActions(QWidget* list, QAction*& add, QAction*& del) {
  // The list is the parent of both actions and deletes them; callers only keep the pointers.
  // Adding them to the list is also what lets a context menu policy of ActionsContextMenu show
  // them.
  add = new QAction(QStringLiteral("&Add"), list);
  add->setShortcut(QKeySequence(Qt::Key_Insert));
  del = new QAction(QStringLiteral("&Delete"), list);
  del->setShortcut(QKeySequence(Qt::Key_Delete));
  for (QAction* a : {add, del}) {
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    list->addAction(a);
  }
}

}  // namespace

// Returns the lowest id from 0 up that no entry of the list uses: ids 0, 1 and 3 give 2, and an
// empty list gives 0. The scan starts afresh for each candidate, so the list needs no order.
int GetUniqueTemplateID(const TScriptTemplateList& list) {
  for (int id = 0;; ++id) {
    bool used = false;
    for (int i = 0; i < list.Count() && !used; ++i) used = list.GetItem(i)->id == id;
    if (!used) return id;
  }
}

// ---- mediators ---------------------------------------------------------------------------------

class TKeysMediator : public TVedavoGridMediator {
public:
  // Shows the script's keys with their sample values, tag 0 being the key and tag 1 the sample.
  // The map is borrowed from the dialog's parser and must outlive the mediator's use by the grid.
  explicit TKeysMediator(TScriptKeyMap* keys) : FKeys(keys) {}
  int GetRootChildrenCount(TVedavoGrid*) override { return FKeys->Count(); }
  // The grid gets the address of the record itself, and the cell methods cast it back. After the
  // map has been reloaded the rows must be recounted, as ParseScript does.
  void GetRootChild(TVedavoGrid*, int i, TVedavoGridRowInfo& info) override { info.Data = &FKeys->KeyRecs(i); }
  QVariant GetCellValue(TVedavoGrid*, int tag, TRowData row, TGetCellValuePurpose) override {
    const auto* r = static_cast<const TScriptKeyMapRec*>(row);
    return tag == 0 ? r->Key : r->Value;
  }
  // A value longer than the system stores is refused (the cell's edit holds it to that).
  void SetCellValue(TVedavoGrid*, int tag, TRowData row, const QVariant& value) override {
    if (tag == 1 && value.toString().toUtf8().size() <= kSampleBytes) static_cast<TScriptKeyMapRec*>(row)->Value = value.toString();
  }
  void SetCellEditType(TVedavoGrid*, int tag, TRowData, TEditType& t) override {
    // Keys come from the script, so they can't be edited here; only the sample gets an editor.
    t = tag == 0 ? TEditType::etNone : TEditType::etCustomEdit;
  }
  void SetCellEditControl(TVedavoGrid* grid, int tag, TRowData, TEditType, QWidget*& editControl) override {
    if (tag == 1) editControl = Utf8CellEdit(FSample, grid, "edSample", kSampleBytes);
  }

private:
  TScriptKeyMap* FKeys;
  TUtf8Edit* FSample = nullptr;
};

// Shows the result codes of the editor's private template copy: tag 0 is the user code, tag 1 the
// code type and tag 2 the description. Edits go straight into that copy and reach the caller's
// template only when the editor closes with OK.
class TResultsMediator : public TVedavoGridMediator {
public:
  explicit TResultsMediator(TScriptResultCodeList* codes) : FCodes(codes) {}
  int GetRootChildrenCount(TVedavoGrid*) override { return FCodes->Count(); }
  void GetRootChild(TVedavoGrid*, int i, TVedavoGridRowInfo& info) override { info.Data = FCodes->GetItem(i); }
  QVariant GetCellValue(TVedavoGrid*, int tag, TRowData row, TGetCellValuePurpose) override {
    const auto* c = static_cast<const TScriptResultCode*>(row);
    if (tag == 0) return c->short_name;
    if (tag == 2) return c->description;
    const int g = int(c->result_group);
    // The range check guards the name table. Group 0, which a newly added code has, gives an empty
    // cell, as does a value outside 1 to 20.
    return g >= 1 && g <= 20 ? QLatin1String(constResultTypeGroupNames[g]) : QString();
  }
  void SetCellValue(TVedavoGrid*, int tag, TRowData row, const QVariant& value) override {
    auto* c = static_cast<TScriptResultCode*>(row);
    const qsizetype bytes = value.toString().toUtf8().size();
    // Text over its byte limit is dropped and the old value stays: a user code of 33 two-byte
    // letters is 66 bytes and is refused.
    if (tag == 0 && bytes <= kShortNameBytes) c->short_name = value.toString();
    if (tag == 2 && bytes <= kCodeDescriptionBytes) c->description = value.toString();
    if (tag == 1)  // only one of the kinds; any other text changes nothing
      for (int g = 1; g <= 20; ++g)
        if (value.toString() == QLatin1String(constResultTypeGroupNames[g])) c->result_group = TResultCodesGroup(g);
  }
  void SetCellEditType(TVedavoGrid*, int tag, TRowData, TEditType& t) override {
    // Tag 1 is left alone, so the combo box that the editor's constructor set on that column stays
    // in force.
    if (tag == 0 || tag == 2) t = TEditType::etCustomEdit;
  }
  void SetCellEditControl(TVedavoGrid* grid, int tag, TRowData, TEditType, QWidget*& editControl) override {
    if (tag == 0) editControl = Utf8CellEdit(FShortName, grid, "edUserCode", kShortNameBytes);
    if (tag == 2) editControl = Utf8CellEdit(FDescription, grid, "edCodeDescription", kCodeDescriptionBytes);
  }

private:
  TScriptResultCodeList* FCodes;
  TUtf8Edit* FShortName = nullptr;
  TUtf8Edit* FDescription = nullptr;
};

// ---- list --------------------------------------------------------------------------------------

TfrmAgentScripts::TfrmAgentScripts(QWidget* owner, TVelmACDConfig* config, const TVelmSystemServiceList* services)
    : TVelmDialog(owner),
      FTemplates(config ? config->ACDConfig()->templates : nullptr),
      FEditedTemplates(TScriptTemplateList::CreateInstance(nullptr, 256)),
      FACDConfig(config),
      FServices(services) {
  setObjectName(QStringLiteral("frmAgentScripts"));
  setWindowTitle(QStringLiteral("Templates"));
  auto* layout = new QHBoxLayout(this);
  lbTemplates = new QListWidget(this);
  lbTemplates->setObjectName(QStringLiteral("lbTemplates"));
  layout->addWidget(lbTemplates, 1);
  auto* side = new QVBoxLayout;
  btAdd = scriptButton(this, "&Add", "btAdd");
  btDelete = scriptButton(this, "&Delete", "btDelete");
  btEdit = scriptButton(this, "&Edit", "btEdit");
  btOK = scriptButton(this, "OK", "btOK");
  btCancel = scriptButton(this, "Cancel", "btCancel");
  for (QPushButton* b : {btAdd, btDelete, btEdit}) side->addWidget(b);
  side->addStretch(1);
  side->addWidget(btOK);
  side->addWidget(btCancel);
  layout->addLayout(side);
  resize(380, 300);
  // The size set just before is the default, so the stored placement has to be read after it. The
  // destructor saves the placement again.
  ReadFormPlacement(this, false);
  AddInsDelActions(lbTemplates, aAdd, aDelete);
  connect(aAdd, &QAction::triggered, this, &TfrmAgentScripts::aAddExecute);
  connect(aDelete, &QAction::triggered, this, [this] {
    if (aDelete->isEnabled()) aDeleteExecute();
  });
  connect(btAdd, &QPushButton::clicked, this, &TfrmAgentScripts::aAddExecute);
  connect(btDelete, &QPushButton::clicked, this, &TfrmAgentScripts::aDeleteExecute);
  connect(btEdit, &QPushButton::clicked, this, &TfrmAgentScripts::aEditExecute);
  connect(lbTemplates, &QListWidget::itemDoubleClicked, this, &TfrmAgentScripts::aEditExecute);
  connect(lbTemplates, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
  connect(btOK, &QPushButton::clicked, this, &TfrmAgentScripts::btOKClick);
  connect(btCancel, &QPushButton::clicked, this, &TfrmAgentScripts::btCancelClick);

  // From here the dialog changes only this copy, so leaving without OK keeps the configuration's
  // list as it was. Without a configuration FTemplates is null and the dialog starts with an empty
  // list.
  if (FTemplates) FEditedTemplates->Assign(*FTemplates);
  FillList();
  if (lbTemplates->count() > 0) lbTemplates->setCurrentRow(0);
  UpdateButtons();
}

TfrmAgentScripts::~TfrmAgentScripts() { SaveFormPlacement(this); }

void TfrmAgentScripts::FillList() {
  // Rows are added in list order, so a row number is also an index into FEditedTemplates; edit and
  // delete rely on that. Clearing loses the current row, which is why callers select one again
  // afterwards.
  lbTemplates->clear();
  for (int i = 0; i < FEditedTemplates->Count(); ++i) lbTemplates->addItem(FEditedTemplates->GetItem(i)->name);
}

void TfrmAgentScripts::UpdateButtons() {
  const bool selected = lbTemplates->currentRow() >= 0;
  btDelete->setEnabled(selected);
  // The action is switched together with the button, so that the Del key follows the same rule as
  // a click.
  aDelete->setEnabled(selected);
  btEdit->setEnabled(selected);
}

void TfrmAgentScripts::aAddExecute() {
  // The template belongs to this pointer until the list has accepted it, so a cancelled editor or
  // a failed Add frees it. The id is set before the editor opens, because the editor uses it for
  // the duplicate name check and for the name of the script on the system.
  std::unique_ptr<TScriptTemplate> t(TScriptTemplate::CreateInstance(nullptr));
  t->id = GetUniqueTemplateID(*FEditedTemplates);
  // An id of a template deleted in this opening would be taken for that template at OK.
  if (FTemplates)
    while (true) {
      // Tries ids upward until neither the stored nor the edited list has the candidate. With
      // stored ids 0, 1, 2 and template 1 deleted, GetUniqueTemplateID offers 1; that and 2 are
      // still in the stored list, so the new template gets 3.
      bool reused = false;
      for (int i = 0; i < FTemplates->Count() && !reused; ++i) reused = FTemplates->GetItem(i)->id == t->id;
      for (int i = 0; i < FEditedTemplates->Count() && !reused; ++i) reused = FEditedTemplates->GetItem(i)->id == t->id;
      if (!reused) break;
      ++t->id;
    }
  TfrmAgentScriptEdit editor(this, FEditedTemplates.get(), t.get(), FACDConfig, true);
  if (qtvcl::DialogRunner::ExecModal(&editor) != mrOk) return;
  const TScriptTemplate* added = t.get();
  if (FEditedTemplates->Add(t.get()) < 0) return;
  // Ownership passes to the list only after a successful Add. Releasing earlier would leak the
  // template on failure, and not releasing would delete it twice.
  t.release();
  FNewTemplates.push_back(added);
  FillList();
  lbTemplates->setCurrentRow(lbTemplates->count() - 1);
  UpdateButtons();
}

void TfrmAgentScripts::aEditExecute() {
  const int row = lbTemplates->currentRow();
  if (row < 0 || row >= FEditedTemplates->Count()) return;
  // The editor gets the list's own entry and overwrites it at OK. The names are then read again,
  // since the edit may have changed one, and the same row is selected.
  TfrmAgentScriptEdit editor(this, FEditedTemplates.get(), FEditedTemplates->GetItem(row), FACDConfig, false);
  if (qtvcl::DialogRunner::ExecModal(&editor) != mrOk) return;
  FillList();
  lbTemplates->setCurrentRow(row);
}

// Looks through the configuration's groups for one that uses the template and stops at the first.
// The name is filled only on a true result, and is empty if the group's service can't be found.
// Without a configuration nothing counts as a reference.
bool TfrmAgentScripts::CheckTemplateReferences(int id, QString& serviceName) const {
  if (!FACDConfig) return false;
  const TACDGroupList& groups = *FACDConfig->ACDConfig()->groups;
  for (int i = 0; i < groups.Count(); ++i) {
    const TACDGroup* g = groups.GetItem(i);
    for (int k = 0; k < g->template_ids->Count(); ++k)
      if (g->template_ids->GetItem(k)->script_id == id) {
        const TVelmSystemService* s = FServices ? FServices->GetServiceById(g->sys_service_id) : nullptr;
        serviceName = s ? s->PlanName : QString();
        return true;
      }
  }
  return false;
}

void TfrmAgentScripts::aDeleteExecute() {
  const int row = lbTemplates->currentRow();
  if (row < 0 || row >= FEditedTemplates->Count()) return;
  QString service;
  if (CheckTemplateReferences(FEditedTemplates->GetItem(row)->id, service)) {
    ShowErrorDlg(QStringLiteral("Template can not be deleted as it is referenced from the System Service %1").arg(service));
    return;
  }
  // This has to come before Delete: the entry is looked up by row, and afterwards that row holds
  // another template or none, while FNewTemplates would keep a pointer to a deleted one.
  std::erase(FNewTemplates, FEditedTemplates->GetItem(row));
  FEditedTemplates->Delete(row);
  // takeItem hands the item to the caller, so it is deleted here. The selection stays on the same
  // row, or moves to the new last one: deleting row 2 of three rows selects row 1.
  delete lbTemplates->takeItem(row);
  if (lbTemplates->count() > 0) lbTemplates->setCurrentRow(std::min(row, lbTemplates->count() - 1));
  UpdateButtons();
}

void TfrmAgentScripts::btOKClick() {
  if (FACDConfig && FTemplates) {
    // The uploader is told the difference between the lists by id, so this must run before Assign
    // makes them equal. With stored ids 0, 1, 2 and edited ids 0, 2, 3, template 3 is reported as
    // new and template 1 is queued for deletion. Ids found in both lists are passed over, because
    // the editor queues a changed file of an existing template itself.
    TScriptFileUploader& up = FACDConfig->ScriptFileUploader();
    auto has = [](const TScriptTemplateList& l, int id) {
      for (int i = 0; i < l.Count(); ++i)
        if (l.GetItem(i)->id == id) return true;
      return false;
    };
    for (int i = 0; i < FEditedTemplates->Count(); ++i)
      if (!has(*FTemplates, FEditedTemplates->GetItem(i)->id)) up.AddNewTemplate(FEditedTemplates->GetItem(i)->id);
    for (int i = 0; i < FTemplates->Count(); ++i)
      if (!has(*FEditedTemplates, FTemplates->GetItem(i)->id)) up.AddTemplateToDeleteQue(FTemplates->GetItem(i)->id);
    up.ResetTempFlags();
    FTemplates->Assign(*FEditedTemplates);
  }
  done(mrOk);
}

void TfrmAgentScripts::btCancelClick() { done(mrCancel); }

void TfrmAgentScripts::done(int result) {
  // Sits in done rather than in the Cancel handler so that other ways of closing which end here,
  // such as QDialog's reject, also drop the uploader's temporary records. OK keeps them, having
  // settled them in btOKClick.
  if (result != mrOk && FACDConfig) FACDConfig->ScriptFileUploader().DeleteTempRecords();
  TVelmDialog::done(result);
}

// ---- editor ------------------------------------------------------------------------------------

TfrmAgentScriptEdit::TfrmAgentScriptEdit(QWidget* owner, TScriptTemplateList* templates, TScriptTemplate* tmpl,
                                         TVelmACDConfig* config, bool isNew)
    : TVelmDialog(owner),
      FTemplates(templates),
      FTemplate(tmpl),
      FACDConfig(config),
      FKeysParser(std::make_unique<TScriptKeysParser>()),
      FEditedTemplate(TScriptTemplate::CreateInstance(nullptr)),
      FIsNew(isNew) {
  setObjectName(QStringLiteral("frmAgentScriptEdit"));
  auto* layout = new QVBoxLayout(this);
  pcPages = new QTabWidget(this);
  pcPages->setObjectName(QStringLiteral("pcPages"));
  layout->addWidget(pcPages, 1);

  auto* general = new QWidget(pcPages);
  auto* form = new QFormLayout(general);
  edName = new TUtf8Edit(general);
  edName->setObjectName(QStringLiteral("edName"));
  form->addRow(QStringLiteral("Name"), edName);
  edDesc = new QPlainTextEdit(general);
  edDesc->setObjectName(QStringLiteral("edDesc"));
  edDesc->setFixedHeight(54);
  form->addRow(QStringLiteral("Description"), edDesc);
  auto* pathRow = new QHBoxLayout;
  edPath = new TUtf8Edit(general);
  edPath->setObjectName(QStringLiteral("edPath"));
  edPath->setReadOnly(true);
  btChangePath = scriptButton(general, "Select File...", "btChangePath");
  pathRow->addWidget(edPath, 1);
  pathRow->addWidget(btChangePath);
  form->addRow(QStringLiteral("File"), pathRow);
  auto* status = new QHBoxLayout;
  imgExclamation = new QLabel(QStringLiteral("⚠"), general);
  imgExclamation->setObjectName(QStringLiteral("imgExclamation"));
  ScriptStatusLabel = new QLabel(general);
  ScriptStatusLabel->setObjectName(QStringLiteral("ScriptStatusLabel"));
  status->addWidget(imgExclamation);
  status->addWidget(ScriptStatusLabel, 1);
  form->addRow(QString(), status);
  auto* kind = new QHBoxLayout;
  rbHTML = new QRadioButton(QStringLiteral("Source HTML Template"), general);
  rbHTML->setObjectName(QStringLiteral("rbHTML"));
  rbXML = new QRadioButton(QStringLiteral("XML representation"), general);
  rbXML->setObjectName(QStringLiteral("rbXML"));
  kind->addWidget(rbHTML);
  kind->addWidget(rbXML);
  form->addRow(QString(), kind);
  chkOpenWindow = new QCheckBox(QStringLiteral("Open a window with attached data"), general);
  chkOpenWindow->setObjectName(QStringLiteral("chkOpenWindow"));
  form->addRow(QString(), chkOpenWindow);
  edTitle = new TUtf8Edit(general);
  edTitle->setObjectName(QStringLiteral("edTitle"));
  lblTitle = new QLabel(QStringLiteral("Title"), general);
  lblTitle->setObjectName(QStringLiteral("lblTitle"));
  form->addRow(lblTitle, edTitle);
  edVersion = new QLineEdit(general);
  edVersion->setObjectName(QStringLiteral("edVersion"));
  edVersion->setReadOnly(true);
  form->addRow(QStringLiteral("Version"), edVersion);
  pcPages->addTab(general, QStringLiteral("General"));

  auto* codes = new QWidget(pcPages);
  auto* cl = new QVBoxLayout(codes);
  pvgResultCodes = new TVedavoGrid(codes);
  pvgResultCodes->setObjectName(QStringLiteral("pvgResultCodes"));
  addScriptColumns(pvgResultCodes, this, {{"User Code", 100}, {"Code Type", 110}, {"Description", 200}});
  pvgResultCodes->SetOptionOn(pvgEditing, true);
  cbResultCodeType = new QComboBox(codes);
  cbResultCodeType->setObjectName(QStringLiteral("cbResultCodeType"));
  // The box offers the same names that TResultsMediator compares with when it stores a choice, so
  // a picked text always maps back to a group from 1 to 20.
  for (int g = 1; g <= 20; ++g) cbResultCodeType->addItem(QLatin1String(constResultTypeGroupNames[g]));
  cbResultCodeType->hide();
  TVedavoGridColumn* codeType = pvgResultCodes->Columns()->FindByTag(1);
  codeType->SetEditType(TEditType::etComboBox);
  codeType->SetEditorControl(cbResultCodeType);
  AddInsDelActions(pvgResultCodes, aAddCode, aDeleteCode);
  pvgResultCodes->setContextMenuPolicy(Qt::ActionsContextMenu);
  cl->addWidget(pvgResultCodes, 1);
  auto* cb = new QHBoxLayout;
  btAddCode = scriptButton(codes, "&Add", "btAddCode");
  btDeleteCode = scriptButton(codes, "&Delete", "btDeleteCode");
  cb->addWidget(btAddCode);
  cb->addWidget(btDeleteCode);
  cb->addStretch(1);
  cl->addLayout(cb);
  pcPages->addTab(codes, QStringLiteral("Result Codes"));

  auto* test = new QWidget(pcPages);
  auto* tl = new QVBoxLayout(test);
  pvgKeys = new TVedavoGrid(test);
  pvgKeys->setObjectName(QStringLiteral("pvgKeys"));
  addScriptColumns(pvgKeys, this, {{"Key", 160}, {"Sample", 240}});
  pvgKeys->SetOptionOn(pvgEditing, true);
  tl->addWidget(pvgKeys, 1);
  auto* tb = new QHBoxLayout;
  tb->addStretch(1);
  btClear = scriptButton(test, "Clear", "btClear");
  btView = scriptButton(test, "View...", "btView");
  tb->addWidget(btClear);
  tb->addWidget(btView);
  tl->addLayout(tb);
  pcPages->addTab(test, QStringLiteral("Test"));

  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  btOK = scriptButton(this, "OK", "btOK");
  btOK->setDefault(true);
  btCancel = scriptButton(this, "Cancel", "btCancel");
  bottom->addWidget(btOK);
  bottom->addWidget(btCancel);
  layout->addLayout(bottom);
  resize(480, 420);
  ReadFormPlacement(this, false);

  // The mediator keeps a pointer to the parser's key map. Later script loads reuse the same
  // parser, so the grid doesn't need a new mediator for them.
  FKeysMediator = std::make_unique<TKeysMediator>(&FKeysParser->AKeys());
  pvgKeys->SetMediator(FKeysMediator.get());

  connect(btChangePath, &QPushButton::clicked, this, [this] {
    const QString start = edPath->text().isEmpty() ? QString() : QFileInfo(edPath->text()).absolutePath();
    QFileDialog dlg(this, QString(), start, QStringLiteral("HTML (*.html)"));
    dlg.setFileMode(QFileDialog::ExistingFile);
    if (qtvcl::DialogRunner::ExecModal(&dlg) == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
      SelectFile(dlg.selectedFiles().first());
  });
  connect(edPath, &QLineEdit::textChanged, this, [this] {
    // Path changes made while the constructor fills the fields are told apart by
    // FIsInternalChanges, which it clears at the end. Later changes mark the file as modified, and
    // btOKClick then queues an upload.
    if (!FIsInternalChanges) FIsFileNameModified = true;
  });
  connect(chkOpenWindow, &QCheckBox::clicked, this, [this] { UpdateControls(); });
  connect(aAddCode, &QAction::triggered, this, &TfrmAgentScriptEdit::aAddCodeExecute);
  connect(aDeleteCode, &QAction::triggered, this, [this] {
    if (aDeleteCode->isEnabled()) aDeleteCodeExecute();
  });
  connect(btAddCode, &QPushButton::clicked, this, &TfrmAgentScriptEdit::aAddCodeExecute);
  connect(btDeleteCode, &QPushButton::clicked, this, &TfrmAgentScriptEdit::aDeleteCodeExecute);
  connect(btClear, &QPushButton::clicked, this, &TfrmAgentScriptEdit::btClearClick);
  connect(btView, &QPushButton::clicked, this, &TfrmAgentScriptEdit::btViewClick);
  connect(btOK, &QPushButton::clicked, this, &TfrmAgentScriptEdit::btOKClick);
  connect(btCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
  pvgResultCodes->OnCurrentCellChanged = [this](TVedavoGrid*) { UpdateControls(); };

  // Show the template.
  // At most 255 characters, and no more than the system stores.
  for (TUtf8Edit* e : {edName, edPath, edTitle}) e->SetSize(kTemplateTextBytes);
  callgroups::LimitMemoUtf8(edDesc, kTemplateTextBytes);
  if (FTemplate) {
    edName->setText(FTemplate->name);
    edDesc->setPlainText(callgroups::Utf8Left(FTemplate->desc, kTemplateTextBytes));
    edPath->setText(FTemplate->path);
    rbHTML->setChecked(FTemplate->template_type == TTemplateType::ttHTML);
    rbXML->setChecked(FTemplate->template_type == TTemplateType::ttXML);
    chkOpenWindow->setChecked(FTemplate->open_window);
    edTitle->setText(FTemplate->title);
    edVersion->setText(QString::number(FTemplate->version));
    FEditedTemplate->Assign(*FTemplate);
  }
  // Created after Assign, so that the mediator takes the result code list the copy has once it is
  // filled.
  FResultsMediator = std::make_unique<TResultsMediator>(FEditedTemplate->result_codes);
  pvgResultCodes->SetMediator(FResultsMediator.get());
  // The window starts from "not uploaded", and the download below changes that only on success.
  // The path field must already be filled, because the download falls back to it.
  SetScriptUploadStatus(susNotUploaded);
  DownloadScriptFromVelm();
  RecountGrids();
  pcPages->setCurrentIndex(0);
  edName->setFocus();
  setWindowTitle(edName->text().isEmpty() ? QStringLiteral("Template") : QStringLiteral("Template : %1").arg(edName->text()));
  FIsInternalChanges = false;
  UpdateControls();
}

TfrmAgentScriptEdit::~TfrmAgentScriptEdit() {
  SaveFormPlacement(this);
  // The mediators are members and are destroyed before the QObject base deletes the child grids.
  // Detaching them first keeps the grids from holding pointers to deleted mediators.
  pvgKeys->SetMediator(nullptr);
  pvgResultCodes->SetMediator(nullptr);
}

// Returns an empty string when there is no usable folder, which WritePreview takes as the sign to
// give up.
QString TfrmAgentScriptEdit::ScriptDir() const { return FScriptDir && FScriptDir->isValid() ? FScriptDir->path() : QString(); }

void TfrmAgentScriptEdit::SetScriptUploadStatus(TScriptUploadStatus s) {
  FScriptUploadStatus = s;
  ScriptStatusLabel->setText(s == susUploaded ? QStringLiteral("Script is uploaded to Velm") : QStringLiteral("Script is not uploaded to Velm"));
  imgExclamation->setVisible(s == susNotUploaded);
}

// Fetches the template's script into the window's temporary folder and parses it. If that fails,
// the local file named in the path field is parsed instead when it exists, and the status stays
// "not uploaded". A template without a path ends after the folder has been made; the preview still
// needs that folder.
void TfrmAgentScriptEdit::DownloadScriptFromVelm() {
  if (!FScriptDir) {
    // A folder of this window's own (0700, unique), removed with the window.
    FScriptDir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/velm-agentscripts-XXXXXX"));
    if (!FScriptDir->isValid()) {
      ShowErrorDlg(QStringLiteral("Could not create directory \"%1\".").arg(FScriptDir->path()));
      return;
    }
  }
  if (!FTemplate || FTemplate->path.isEmpty()) return;
  const QString name = QFileInfo(FTemplate->path).fileName();
  FScriptFilename = FScriptDir->filePath(name);
  bool downloaded = false;
  try {
    TWorkerErrorFrame frame;
    // The script is asked for by template id and bare file name: id 7 with path
    // "/home/scripts/ask.html" becomes "7/ask.html". The id keeps templates apart whose files have
    // the same name.
    FM_Recv(QFile::encodeName(QStringLiteral("%1/%2").arg(FTemplate->id).arg(name)).constData(),
            QFile::encodeName(FScriptFilename).constData(), kAcdScriptFiles, true, &KDB_Acd::ACD_FileProgress, nullptr);
    frame.Check();
    // The file must really be there; a transfer that raised no error is not enough. An exception
    // counts as not downloaded, so the editor still opens.
    downloaded = QFileInfo::exists(FScriptFilename);
  } catch (const std::exception&) {
    downloaded = false;
  }
  if (downloaded) SetScriptUploadStatus(susUploaded);
  else if (QFileInfo::exists(edPath->text())) FScriptFilename = edPath->text();
  if (!FScriptFilename.isEmpty()) ParseScript(FScriptFilename);
}

void TfrmAgentScriptEdit::ParseScript(const QString& file) {
  // The script goes in first, then the keys stored with the template. The recount comes last,
  // since another script can have a different number of keys.
  FKeysParser->LoadScript(file);
  if (FTemplate) FKeysParser->LoadKeysFromKDB(*FTemplate);
  RecountGrids();
}

void TfrmAgentScriptEdit::SelectFile(const QString& file) {
  // A longer path could not be stored whole, and a cut one names no file.
  if (file.toUtf8().size() > kTemplateTextBytes) {
    ShowErrorDlg(QStringLiteral("The path \"%1\" is too long (at most %2 bytes).").arg(file).arg(kTemplateTextBytes));
    return;
  }
  // Set here as well as by the text handler, because QLineEdit reports no change when the same
  // path is chosen again, and the file's content may still be new.
  FIsFileNameModified = true;
  FScriptFilename = file;
  edPath->setText(file);
  ParseScript(file);
}

void TfrmAgentScriptEdit::RecountGrids() {
  pvgKeys->UpdateRowCount();
  pvgResultCodes->UpdateRowCount();
  // The repaint is asked for separately because values can change while the row count stays the
  // same, as when btClearClick empties the samples.
  pvgKeys->viewport()->update();
  pvgResultCodes->viewport()->update();
}

void TfrmAgentScriptEdit::UpdateControls() {
  btDeleteCode->setEnabled(pvgResultCodes->DataRow() >= 0 && pvgResultCodes->DataRowCount() > 0);
  edTitle->setEnabled(chkOpenWindow->isChecked());
  lblTitle->setEnabled(chkOpenWindow->isChecked());
  // Takes the button's state, so it has to follow the line that enables the button.
  aDeleteCode->setEnabled(btDeleteCode->isEnabled());
}

void TfrmAgentScriptEdit::aAddCodeExecute() {
  std::unique_ptr<TScriptResultCode> c(TScriptResultCode::CreateInstance(nullptr));
  // A new code starts without a type and with no usable entry until the user fills it in;
  // ValidateData holds OK back while the group is 0.
  c->result_group = TResultCodesGroup(0);
  if (FEditedTemplate->result_codes->Add(c.get()) >= 0) c.release();
  RecountGrids();
  // The grid learns of the new row in RecountGrids, so the last row can be selected only after it.
  pvgResultCodes->SetDataRow(pvgResultCodes->DataRowCount() - 1);
  UpdateControls();
}

void TfrmAgentScriptEdit::aDeleteCodeExecute() {
  const int row = pvgResultCodes->DataRow();
  if (row < 0 || row >= FEditedTemplate->result_codes->Count()) return;
  FEditedTemplate->result_codes->Delete(row);
  RecountGrids();
  UpdateControls();
}

void TfrmAgentScriptEdit::btClearClick() {
  // Only the sample values are emptied; the keys stay, as they come from the script.
  for (int i = 0; i < FKeysParser->AKeys().Count(); ++i) FKeysParser->AKeys().KeyRecs(i).Value.clear();
  RecountGrids();
}

// Writes the script with the sample values filled in to the temporary folder and returns its path,
// or an empty string on failure. The name is cut at the first dot and gets an underscore, so
// "ask.v2.html" becomes "ask_.html" and a downloaded "ask.html" in the same folder is not
// overwritten.
QString TfrmAgentScriptEdit::WritePreview() {
  const QString dir = ScriptDir();
  if (dir.isEmpty()) return {};
  const QString name = QFileInfo(FScriptFilename).fileName();
  const qsizetype dot = name.indexOf(QLatin1Char('.'));
  const QString out = dir + QLatin1Char('/') + (dot < 0 ? name : name.left(dot)) + QStringLiteral("_.html");
  return FKeysParser->SaveScriptWithSetVars(out) && QFileInfo::exists(out) ? out : QString();
}

void TfrmAgentScriptEdit::btViewClick() {
  const QString file = WritePreview();
  if (file.isEmpty()) return;
  TfrmAgentScriptTest preview(this, file);
  qtvcl::DialogRunner::ExecModal(&preview);
}

void TfrmAgentScriptEdit::ShowGridError(const QString& message, int row, int col) {
  // Page 1 is Result Codes. It is brought up first, so that the cell at fault is on view behind
  // the message.
  pcPages->setCurrentIndex(1);
  pvgResultCodes->GoToDataCell(col, pvgResultCodes->GetRowData(row), false);
  ShowErrorDlg(message);
}

// Checks the private copy and stops at the first problem, moving the focus to it. btOKClick must
// have copied the fields into FEditedTemplate before, since the empty name check reads the copy.
bool TfrmAgentScriptEdit::ValidateData() {
  if (FEditedTemplate->name.trimmed().isEmpty()) {
    ShowErrorDlg(QStringLiteral("Please, specify Name"));
    edName->setFocus();
    return false;
  }
  for (int i = 0; FTemplates && i < FTemplates->Count(); ++i) {
    const TScriptTemplate* t = FTemplates->GetItem(i);
    // The entry with the same id is the template being edited, so it may keep its own name. The
    // comparison is exact: it heeds case and surrounding blanks.
    if (t->id != FEditedTemplate->id && t->name == edName->text()) {
      ShowErrorDlg(QStringLiteral("Duplicate template name. Please, specify unique Name."));
      edName->setFocus();
      return false;
    }
  }
  const TScriptResultCodeList& codes = *FEditedTemplate->result_codes;
  // Compares each code with those before it, so the later of two equal ones is marked: equal codes
  // in rows 1 and 4 mark row 4. This runs before the check for empty codes, so two blank codes are
  // reported as a duplicate.
  for (int i = 0; i < codes.Count(); ++i)
    for (int k = 0; k < i; ++k)
      if (codes.GetItem(i)->short_name == codes.GetItem(k)->short_name) {
        ShowGridError(QStringLiteral("Duplicate user code found."), i, 0);
        return false;
      }
  for (int i = 0; i < codes.Count(); ++i) {
    if (codes.GetItem(i)->short_name.isEmpty()) {
      ShowGridError(QStringLiteral("Please, specify User Code"), i, 0);
      return false;
    }
    if (int(codes.GetItem(i)->result_group) == 0) {
      ShowGridError(QStringLiteral("Please, specify Code Type"), i, 1);
      return false;
    }
  }
  return true;
}

void TfrmAgentScriptEdit::btOKClick() {
  FEditedTemplate->name = edName->text();
  FEditedTemplate->desc = edDesc->toPlainText();
  FEditedTemplate->path = edPath->text();
  // Based on the caller's template and not on the copy, so pressing OK again after a failed
  // validation doesn't raise the version twice. From version 4 the copy gets 5 if the
  // configuration answers that the version is not modified; otherwise, or without a configuration,
  // it stays 4.
  const int loadedVersion = FTemplate ? FTemplate->version : FEditedTemplate->version;
  if (FACDConfig && !FACDConfig->IsTemplateVersionModified(FEditedTemplate->id, loadedVersion))
    FEditedTemplate->version = loadedVersion + 1;
  else
    FEditedTemplate->version = loadedVersion;
  FEditedTemplate->template_type = rbXML->isChecked() ? TTemplateType::ttXML : TTemplateType::ttHTML;
  FEditedTemplate->open_window = chkOpenWindow->isChecked();
  FEditedTemplate->title = edTitle->text();
  if (!ValidateData()) {
    setResult(mrNone);
    return;
  }
  // A new template is left out here because the list dialog reports it through AddNewTemplate at
  // its own OK.
  if (FIsFileNameModified && !FIsNew && FACDConfig) FACDConfig->ScriptFileUploader().AddTemplateToUploadQue(FEditedTemplate->id);
  // The keys go into the copy before it is assigned to the caller's template; in the other order
  // they would not be carried over.
  FKeysParser->SaveKeysToKDB(*FEditedTemplate);
  if (FTemplate) FTemplate->Assign(*FEditedTemplate);
  done(mrOk);
}

// ---- preview -----------------------------------------------------------------------------------

TScriptPreviewBrowser::TScriptPreviewBrowser(QWidget* parent) : QTextBrowser(parent) {
  // A click on a link in the preview neither loads another page nor starts an external program.
  setOpenLinks(false);
  setOpenExternalLinks(false);
}

// Answers requests for images, style sheets and the like with nothing, so the preview shows only
// the text passed to setHtml.
QVariant TScriptPreviewBrowser::loadResource(int, const QUrl&) { return {}; }

TfrmAgentScriptTest::TfrmAgentScriptTest(QWidget* owner, const QString& fileName) : TVelmDialog(owner) {
  setObjectName(QStringLiteral("frmAgentScriptTest"));
  setWindowTitle(QStringLiteral("Script Test Window"));
  auto* layout = new QVBoxLayout(this);
  WebBrowser = new TScriptPreviewBrowser(this);
  WebBrowser->setObjectName(QStringLiteral("WebBrowser"));
  layout->addWidget(WebBrowser);
  resize(520, 400);
  ReadFormPlacement(this, false);
  QFile f(fileName);
  if (f.open(QIODevice::ReadOnly)) {
    const QByteArray bytes = f.readAll();
    QString text;
    text.reserve(bytes.size() / 2);
    // Takes the file as UTF-16 with the low byte first: bytes 41 00 give U+0041, "A". The quint8
    // casts matter where char is signed, as a byte of E9 would otherwise fill the upper half with
    // ones. An odd last byte is ignored.
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) text.append(QChar(char16_t(quint8(bytes[i]) | (quint8(bytes[i + 1]) << 8))));
    // A leading byte order mark, bytes FF FE, is dropped so that it doesn't become part of the
    // page. If the file can't be opened, the window simply stays blank.
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    WebBrowser->setHtml(text);
  }
}

TfrmAgentScriptTest::~TfrmAgentScriptTest() { SaveFormPlacement(this); }
