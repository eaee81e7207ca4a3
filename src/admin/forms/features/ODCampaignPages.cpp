/*
 * Builds the two tabs on which one campaign and its call list are edited, and keeps controls and
 * records in step. SetCampaign leads to UpdateControls, which loads the controls; a user's change
 * leads to OnCampaignControlChanged, which writes the control values straight into the campaign,
 * tells the owner through FHooks and ends in EnDisableControls. The three grids read through
 * mediators whose rows are pointers into the campaign's and call list's own lists, so a change to
 * those lists has to be followed by FillCustomFields or FillSchemaGrids. FSilent is a nesting
 * counter: while it is above zero, signals caused by loading are ignored.
 */
#include "core/ServerRecords.h"

#include "ODCampaignPages.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <memory>

#include "KDBMirror_Occ.h"
#include "grid/VedavoGrid.h"
#include "grid/VelmSpin.h"
#include "ODExportScheme.h"
#include "ODImportScheme.h"
#include "ODTypes.h"
#include "common/Tools.h"
#include "core/CentralServices.h"
#include "core/DllErrors.h"
#include "core/MessageDlg.h"
#include "core/VelmExceptions.h"

using namespace KDB_Occ;

namespace odpages {
// These three values go into scriptLocation next to the script's name; "undefined" goes with an
// empty name. The other two are also the item data of the script combo, which is how the location
// of a chosen script is known.
constexpr int kScriptLocationUndefined = 51;
constexpr int kScriptLocationUser = 5;
constexpr int kScriptLocationSystem = 6;
// Checked twice: AddCustomField refuses a field beyond this count, and EnDisableControls turns the
// add button off once it is reached.
constexpr int kMaxCustomFields = 12;

// With valueIsIndex the item data is the position in the table, so the third entry carries 2
// whatever its own Value is. Combos filled that way are cast straight to and from enums, so the
// order of those tables has to follow the enum values.
void FillChoice(QComboBox* box, const TODChoices& table, bool valueIsIndex = false) {
  box->clear();
  for (int i = 0; i < table.Count; ++i) box->addItem(QString::fromUtf8(table.Items[i].Text), valueIsIndex ? i : table.Items[i].Value);
}
// Chooses the item with the value; false when none has it.
bool ChooseValue(QComboBox* box, int value) {
  // findData gives -1 for an unknown value, and setting index -1 clears the selection. A failed
  // choice therefore never leaves the previous item showing as if it were the campaign's.
  const int i = box->findData(value);
  box->setCurrentIndex(i);
  return i >= 0;
}
// Chooses the item with the value, adding "<duration> after requests finished" when none has it.
void ChooseOrAddMinutes(QComboBox* box, int value) {
  // An unlisted value such as 77 gets an item of its own, so reading the combo back still gives
  // 77. A negative value is worded as 0 minutes but keeps its real number as item data. The added
  // item stays in the list for campaigns loaded later, because these combos are filled just once.
  if (ChooseValue(box, value)) return;
  box->addItem(MinutesToFormattedString(quint64(value < 0 ? 0 : value)) + QStringLiteral(" after requests finished"), value);
  box->setCurrentIndex(box->count() - 1);
}
// The validator is a child of the edit and is deleted with it. It matches the pattern against the
// whole text, so the patterns passed in need no anchors.
QLineEdit* FilteredEdit(const char* pattern, QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setValidator(new QRegularExpressionValidator(QRegularExpression(QLatin1String(pattern)), e));
  return e;
}
// Wraps any minute count into one day, negative ones too, because % keeps the sign in C++: -30
// becomes -30 + 1440 = 1410, which is 23:30, and 1500 becomes 60, which is 01:00.
QTime TimeOfMinutes(int mins) { return QTime(0, 0).addSecs(((mins % 1440) + 1440) % 1440 * 60); }
// Rounds to the nearest minute by adding half a minute first; the last % turns a round-up at
// midnight into 0. So 08:15:40 gives 496, and 23:59:45 gives 1440, then 0. The result stays within
// 0 to 1439.
int MinutesOfTime(const QTime& t) { return (t.msecsSinceStartOfDay() + 30000) / 60000 % 1440; }

}  // namespace odpages

// The two page widgets are made empty first because each Build method puts its layout on one of
// them. EnDisableControls has to come after both, as it touches widgets from either tab.
TODCampaignPages::TODCampaignPages(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TODCampaignPages"));
  auto* tabs = Tabs = new QTabWidget(this);
  pageGeneral = new QWidget;
  pageContacts = new QWidget;
  tabs->addTab(pageGeneral, QStringLiteral("General"));
  // The contact records page is tall (auto import); it scrolls rather than growing the window.
  auto* contactsScroll = new QScrollArea;
  contactsScroll->setWidgetResizable(true);
  contactsScroll->setFrameShape(QFrame::NoFrame);
  contactsScroll->setWidget(pageContacts);
  tabs->addTab(contactsScroll, QStringLiteral("Contact Records "));
  auto* main = new QVBoxLayout(this);
  main->setContentsMargins(0, 0, 0, 0);
  main->addWidget(tabs);
  // Setting up the widgets can raise the same signals as a user's change, so the handlers are kept
  // quiet until both tabs are built.
  ++FSilent;
  BuildGeneral();
  BuildContacts();
  --FSilent;
  EnDisableControls();
}

// Creates the "General" tab: first the widgets, group by group, then the connections that send a
// change to OnCampaignControlChanged with the changed widget as sender. Fixed choices are loaded
// here; scripts and languages come later through SetScripts and FillLanguages.
void TODCampaignPages::BuildGeneral() {
  auto* layout = new QVBoxLayout(pageGeneral);
  auto* description = new QGroupBox(QStringLiteral("Description"), pageGeneral);
  mDescription = new QPlainTextEdit(description);
  mDescription->setMaximumHeight(60);
  (new QVBoxLayout(description))->addWidget(mDescription);
  description->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  layout->addWidget(description);

  auto* instance = new QGroupBox(QStringLiteral("Instance"), pageGeneral);
  auto* fi = new QFormLayout(instance);
  // Up to three digits, and empty is accepted too, since the pattern allows zero digits.
  edDefaultInstanceId = odpages::FilteredEdit("[0-9]{0,3}", instance);
  edDefaultInstanceId->setMaxLength(3);
  cbAutoDestroy = new QComboBox(instance);
  odpages::FillChoice(cbAutoDestroy, sODAutoDestroyPeriodNames);
  auto* lbl = new QLabel(QStringLiteral("Default Instance ID"), instance);
  lblDefaultInstanceId = lbl;
  fi->addRow(lbl, edDefaultInstanceId);
  fi->addRow(QStringLiteral("Auto destroy instance"), cbAutoDestroy);
  layout->addWidget(instance);

  auto* dialer = new QGroupBox(QStringLiteral("Dialer"), pageGeneral);
  auto* fd = new QFormLayout(dialer);
  velmseMaxCalls = new VelmGrid::TVelmSpinEdit(dialer);
  velmseMaxCalls->SetMinMax(1, 9999);
  velmseMaxCalls->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  edPrefix = odpages::FilteredEdit("[+0-9]*", dialer);
  edPrefix->setMaxLength(8);
  chbSilence = new QCheckBox(QStringLiteral("Do not make calls from"), dialer);
  dtpSilentStart = new QTimeEdit(dialer);
  dtpSilentEnd = new QTimeEdit(dialer);
  dtpSilentStart->setDisplayFormat(GetTimeFormatForTimePicker());
  dtpSilentEnd->setDisplayFormat(GetTimeFormatForTimePicker());
  auto* silence = new QHBoxLayout;
  silence->addWidget(chbSilence);
  silence->addWidget(dtpSilentStart);
  lblSilentTo = new QLabel(QStringLiteral("to"), dialer);
  lblSilentTo->setObjectName(QStringLiteral("lblSilentTo"));
  silence->addWidget(lblSilentTo);
  silence->addWidget(dtpSilentEnd);
  fd->addRow(QStringLiteral("Maximum number of simultaneous calls"), velmseMaxCalls);
  fd->addRow(QStringLiteral("Use prefix when dialing"), edPrefix);
  fd->addRow(silence);
  layout->addWidget(dialer);

  auto* calls = new QGroupBox(QStringLiteral("Call Processing"), pageGeneral);
  auto* fc = new QFormLayout(calls);
  cbAnsweredScript = new QComboBox(calls);
  btnRefreshVelmFiles = new QPushButton(QStringLiteral("..."), calls);
  btnRefreshVelmFiles->setToolTip(QStringLiteral("Reload script list"));
  btnScripts = new QPushButton(QStringLiteral("Scripts..."), calls);
  cbLanguage = new QComboBox(calls);
  auto* script = new QHBoxLayout;
  script->addWidget(cbAnsweredScript, 1);
  script->addWidget(btnRefreshVelmFiles);
  script->addWidget(btnScripts);
  script->addWidget(cbLanguage);
  fc->addRow(QStringLiteral("If answered, play"), script);
  // Makes one row for a call result. The combos are passed as references to the member pointers,
  // so the lambda creates them and stores them in the class. The redial combo holds minutes as
  // data, the other one the table position that is cast to the alternative action.
  const auto pair = [&](const char* caption, QComboBox*& redial, QComboBox*& alt) {
    redial = new QComboBox(calls);
    alt = new QComboBox(calls);
    odpages::FillChoice(redial, sODRedialDelay);
    odpages::FillChoice(alt, sODSwitch, true);
    auto* row = new QHBoxLayout;
    row->addWidget(redial);
    row->addWidget(new QLabel(QStringLiteral("If Alt. number available"), calls));
    row->addWidget(alt);
    fc->addRow(QLatin1String(caption), row);
  };
  pair("If No Answer", cbNoAnswerRedial, cbNoAnswerSwitch);
  pair("If Busy", cbBusyRedial, cbBusySwitch);
  velmseMaxAttempts = new QSpinBox(calls);
  // QSpinBox clamps what it is given: a campaign with 150 attempts shows 99, and the next change
  // of any control stores 99, because all controls are written back together.
  velmseMaxAttempts->setRange(0, 99);
  auto* attempts = new QHBoxLayout;
  attempts->addWidget(velmseMaxAttempts);
  attempts->addWidget(new QLabel(QStringLiteral("calls per number"), calls));
  attempts->addStretch();
  fc->addRow(QStringLiteral("For the maximum of"), attempts);
  layout->addWidget(calls);
  layout->addStretch();

  // Long text is cut to 256 characters. setPlainText raises textChanged again, so after pasting
  // 300 characters the handler runs nested with 256, finds nothing to cut and reports the change;
  // the outer run then reports it once more. Without the size test it would call itself without
  // end.
  connect(mDescription, &QPlainTextEdit::textChanged, this, [this] {
    if (mDescription->toPlainText().size() > 256) mDescription->setPlainText(mDescription->toPlainText().left(256));
    OnCampaignControlChanged(mDescription);
  });
  // textEdited, and activated below, are raised by the user's action only, not by setText or
  // setCurrentIndex, so loading a campaign does not set them off.
  for (QLineEdit* e : {edDefaultInstanceId, edPrefix})
    connect(e, &QLineEdit::textEdited, this, [this, e] { OnCampaignControlChanged(e); });
  for (QComboBox* c : {cbAutoDestroy, cbAnsweredScript, cbLanguage, cbNoAnswerRedial, cbNoAnswerSwitch, cbBusyRedial, cbBusySwitch})
    connect(c, &QComboBox::activated, this, [this, c] { OnCampaignControlChanged(c); });
  velmseMaxCalls->OnChange = [this](QObject*) { OnCampaignControlChanged(velmseMaxCalls); };
  // Unlike the signals above, valueChanged, toggled and timeChanged are also raised when code sets
  // the value. For these controls FSilent is what stops a load from being taken for an edit.
  connect(velmseMaxAttempts, &QSpinBox::valueChanged, this, [this] { OnCampaignControlChanged(velmseMaxAttempts); });
  connect(chbSilence, &QCheckBox::toggled, this, [this] { OnCampaignControlChanged(chbSilence); });
  for (QTimeEdit* t : {dtpSilentStart, dtpSilentEnd})
    connect(t, &QTimeEdit::timeChanged, this, [this, t] { OnCampaignControlChanged(t); });
}

// Creates the "Contact Records" tab: custom fields, automatic removal, automatic export and
// import, and the two schema grids. The grids get their mediators before a campaign exists, which
// works because the mediators report zero rows as long as they have no list or campaign.
void TODCampaignPages::BuildContacts() {
  auto* layout = new QVBoxLayout(pageContacts);
  auto* cfBox = new QGroupBox(QStringLiteral("Custom Fields"), pageContacts);
  auto* cfl = new QVBoxLayout(cfBox);
  pvgCustomFields = new VelmGrid::TVedavoGrid(cfBox);
  pvgCustomFields->setObjectName(QStringLiteral("pvgCustomFields"));
  pvgCustomFields->SetSelectionType(VelmGrid::TSelectionType::stOneRow);
  pvgCustomFields->SetColumnsCount(3);
  {
    const char* const captions[] = {"Name", "Type", "Default Value"};
    const int widths[] = {140, 90, 140};
    for (int i = 0; i < 3; ++i) {
      auto* c = pvgCustomFields->Columns()->AllItems(i);
      // The tag, not the column's place, is what the mediator receives as colTag: 0 is the name, 1
      // the type, 2 the default value.
      c->SetTag(i);
      c->SetHeaderCaption(QLatin1String(captions[i]));
      c->SetWidth(widths[i]);
    }
  }
  pvgCustomFields->SetOptionOn(VelmGrid::pvgColumnsFillClientArea, true);
  pvgCustomFields->setMinimumHeight(120);  // the header and a few fields
  edCFName = new QLineEdit(cfBox);
  edCFName->setObjectName(QStringLiteral("edCFName"));
  edCFName->setMaxLength(32);
  edCFDefVal = new QLineEdit(cfBox);
  edCFDefVal->setObjectName(QStringLiteral("edCFDefVal"));
  edCFDefVal->setMaxLength(256);
  cbCFType = new QComboBox(cfBox);
  cbCFType->setObjectName(QStringLiteral("cbCFType"));
  // The entry with value 0 is left out of the choices; SetCellValue uses 0 to mean that no type
  // matched the text.
  for (int i = 0; i < sVariableFieldTypes.Count; ++i)
    if (sVariableFieldTypes.Items[i].Value != 0)
      cbCFType->addItem(QString::fromUtf8(sVariableFieldTypes.Items[i].Text), sVariableFieldTypes.Items[i].Value);
  // These three are the grid's cell editors, not controls of the page. They stay hidden until
  // SetCellEditControl hands one to the grid for the cell being edited.
  for (QWidget* w : {static_cast<QWidget*>(edCFName), static_cast<QWidget*>(edCFDefVal), static_cast<QWidget*>(cbCFType)}) w->hide();
  pvgCustomFields->SetMediator(&FCustomFieldsMediator);
  btnAddCustomField = new QPushButton(QStringLiteral("Add custom field"), cfBox);
  btnDeleteCustomField = new QPushButton(QStringLiteral("Delete"), cfBox);
  aAddCustomField = new QAction(QStringLiteral("Add custom field"), pvgCustomFields);
  aDeleteCustomField = new QAction(QStringLiteral("Delete"), pvgCustomFields);
  pvgCustomFields->addAction(aAddCustomField);
  pvgCustomFields->addAction(aDeleteCustomField);
  pvgCustomFields->setContextMenuPolicy(Qt::ActionsContextMenu);
  auto* cfButtons = new QHBoxLayout;
  cfButtons->addWidget(btnAddCustomField);
  cfButtons->addWidget(btnDeleteCustomField);
  cfButtons->addStretch();
  cfl->addWidget(pvgCustomFields);
  cfl->addLayout(cfButtons);
  layout->addWidget(cfBox);

  auto* removeBox = new QGroupBox(QStringLiteral("Auto remove finished records"), pageContacts);
  auto* rl = new QFormLayout(removeBox);
  chbRemoveOlderThan = new QCheckBox(QStringLiteral("Older than"), removeBox);
  cbRemoveOlderThan = new QComboBox(removeBox);
  odpages::FillChoice(cbRemoveOlderThan, sODRemoveOlderThan);
  rl->addRow(chbRemoveOlderThan, cbRemoveOlderThan);
  chbRemoveTotalNumber = new QCheckBox(QStringLiteral("If total number reached"), removeBox);
  velmseTotalNumberReached = new QSpinBox(removeBox);
  velmseGoDownTo = new QSpinBox(removeBox);
  // The lower limit of 1 also acts on loading: a stored count of 0 is shown as 1 and is written
  // back as 1 with the next change.
  velmseTotalNumberReached->setRange(1, 9999);
  velmseGoDownTo->setRange(1, 9999);
  auto* count = new QHBoxLayout;
  count->addWidget(velmseTotalNumberReached);
  lblGoDownTo = new QLabel(QStringLiteral("records, then go down to"), removeBox);
  lblGoDownTo->setObjectName(QStringLiteral("lblGoDownTo"));
  count->addWidget(lblGoDownTo);
  count->addWidget(velmseGoDownTo);
  lblRecords = new QLabel(QStringLiteral("records"), removeBox);
  lblRecords->setObjectName(QStringLiteral("lblRecords"));
  count->addWidget(lblRecords);
  rl->addRow(chbRemoveTotalNumber, count);
  layout->addWidget(removeBox);

  const QString urlHint = QStringLiteral("ftp://user@host/path");  // never a password: URLs are stored as typed
  grpAutoExport = new QGroupBox(QStringLiteral("Auto export"), pageContacts);
  auto* el = new QFormLayout(grpAutoExport);
  chbAutoExport = new QCheckBox(QStringLiteral("Auto export results when finished with all records"), grpAutoExport);
  cbAutoExpFormat = new QComboBox(grpAutoExport);
  cbAutoExpScheme = new QComboBox(grpAutoExport);
  cbAutoExpProtocol = new QComboBox(grpAutoExport);
  odpages::FillChoice(cbAutoExpFormat, sODOutputFormats, true);
  odpages::FillChoice(cbAutoExpProtocol, sODOutputProtocols, true);
  edAutoExpURL = new QLineEdit(grpAutoExport);
  edAutoExpURL->setPlaceholderText(urlHint);
  el->addRow(chbAutoExport);
  el->addRow(QStringLiteral("Output format"), cbAutoExpFormat);
  el->addRow(QStringLiteral("Export schema"), cbAutoExpScheme);
  el->addRow(QStringLiteral("Protocol"), cbAutoExpProtocol);
  el->addRow(QStringLiteral("URL to output directory"), edAutoExpURL);
  layout->addWidget(grpAutoExport);

  grpAutoImport = new QGroupBox(QStringLiteral("Auto import"), pageContacts);
  auto* il = new QFormLayout(grpAutoImport);
  chbAutoImport = new QCheckBox(QStringLiteral("Auto import records"), grpAutoImport);
  cbAutoImportFormat = new QComboBox(grpAutoImport);
  cbAutoImportSchema = new QComboBox(grpAutoImport);
  cbAutoImportProtocol = new QComboBox(grpAutoImport);
  cbAutoImportPeriod = new QComboBox(grpAutoImport);
  cbAutoImportAfterUploadAction = new QComboBox(grpAutoImport);
  odpages::FillChoice(cbAutoImportFormat, sODInputFormats, true);
  odpages::FillChoice(cbAutoImportProtocol, sODInputProtocols, true);
  odpages::FillChoice(cbAutoImportPeriod, sODCheckEvery);
  odpages::FillChoice(cbAutoImportAfterUploadAction, sODAfterUploadActions, true);
  edAutoImportURL = new QLineEdit(grpAutoImport);
  edAutoImportURL->setPlaceholderText(urlHint);
  // The pattern takes the wildcards * and ?, while the receipt file's pattern further down leaves
  // both out, as it names a single file.
  edAutoImportFilePattern = odpages::FilteredEdit("[!'()*\\-.0-9?A-Z_a-z~]*", grpAutoImport);
  edAutoImportSkipExt = odpages::FilteredEdit("[0-9A-Za-z]*", grpAutoImport);
  // Seven characters without the dot; the dot is taken off when loading and put back when storing.
  edAutoImportSkipExt->setMaxLength(7);
  chbAutoImportWriteReceipt = new QCheckBox(QStringLiteral("Write a receipt to file"), grpAutoImport);
  edAutoImportReceiptFile = odpages::FilteredEdit("[!'()\\-.0-9A-Z_a-z~]*", grpAutoImport);
  il->addRow(chbAutoImport);
  il->addRow(QStringLiteral("Input format"), cbAutoImportFormat);
  il->addRow(QStringLiteral("Import schema"), cbAutoImportSchema);
  il->addRow(QStringLiteral("Protocol"), cbAutoImportProtocol);
  il->addRow(QStringLiteral("URL to input directory"), edAutoImportURL);
  il->addRow(QStringLiteral("Check every"), cbAutoImportPeriod);
  il->addRow(QStringLiteral("File pattern"), edAutoImportFilePattern);
  il->addRow(QStringLiteral("Skip files with extension"), edAutoImportSkipExt);
  il->addRow(QStringLiteral("After uploading"), cbAutoImportAfterUploadAction);
  il->addRow(chbAutoImportWriteReceipt, edAutoImportReceiptFile);
  layout->addWidget(grpAutoImport);

  // Builds one schema section. The grid and button arguments are references to member pointers and
  // are assigned here. The mediator is taken as the import type for both sections, because the
  // export mediator is used through that same interface.
  const auto schemaGrid = [&](const char* caption, const char* name, VelmGrid::TVedavoGrid*& grid,
                              TImportSchemasMediator& mediator, QPushButton*& add, const char* addText, QPushButton*& del,
                              QPushButton*& props) {
    auto* box = new QGroupBox(QLatin1String(caption), pageContacts);
    auto* bl = new QVBoxLayout(box);
    grid = new VelmGrid::TVedavoGrid(box);
    grid->setObjectName(QLatin1String(name));
    grid->SetSelectionType(VelmGrid::TSelectionType::stOneRow);
    grid->SetColumnsCount(2);
    const char* const captions[] = {"Default", "  Schema Name"};
    for (int i = 0; i < 2; ++i) {
      auto* c = grid->Columns()->AllItems(i);
      c->SetTag(i);
      c->SetHeaderCaption(QLatin1String(captions[i]));
    }
    grid->Columns()->AllItems(0)->SetWidth(60);
    grid->SetOptionOn(VelmGrid::pvgColumnsFillClientArea, true);
    grid->SetMediator(&mediator);
    add = new QPushButton(QLatin1String(addText), box);
    del = new QPushButton(QStringLiteral("Delete"), box);
    props = new QPushButton(QStringLiteral("Properties..."), box);
    // The grid's pop-up runs the same commands as the buttons under it.
    for (QPushButton* b : {add, del, props}) {
      auto* a = new QAction(b->text(), grid);
      // The menu entry presses the button instead of calling the command itself, so there is one
      // path for both. click() does nothing on a disabled button.
      connect(a, &QAction::triggered, b, &QPushButton::click);
      grid->addAction(a);
      // EnDisableControls goes through these pairs to give each menu entry the enabled state of
      // its button.
      FSchemaMenu.push_back({a, b});
    }
    grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(del);
    buttons->addWidget(props);
    buttons->addStretch();
    bl->addWidget(grid);
    bl->addLayout(buttons);
    layout->addWidget(box);
  };
  schemaGrid("Import Schemas", "pvgImportSchemas", pvgImportSchemas, FImportSchemasMediator, btnAddImportSchema,
             "Add Import Schema...", btnDeleteImportSchema, btnImportSchemaProps);
  schemaGrid("Export Schemas", "pvgExportSchemas", pvgExportSchemas, FExportSchemasMediator, btnAddExportSchema,
             "Add Export Schema...", btnDeleteExportSchema, btnExportSchemaProps);

  for (QCheckBox* c : {chbRemoveOlderThan, chbRemoveTotalNumber, chbAutoExport, chbAutoImport, chbAutoImportWriteReceipt})
    connect(c, &QCheckBox::toggled, this, [this, c] { OnCampaignControlChanged(c); });
  for (QComboBox* c : {cbRemoveOlderThan, cbAutoExpFormat, cbAutoExpScheme, cbAutoExpProtocol, cbAutoImportFormat,
                       cbAutoImportSchema, cbAutoImportProtocol, cbAutoImportPeriod, cbAutoImportAfterUploadAction})
    connect(c, &QComboBox::activated, this, [this, c] { OnCampaignControlChanged(c); });
  for (QSpinBox* s : {velmseTotalNumberReached, velmseGoDownTo})
    connect(s, &QSpinBox::valueChanged, this, [this, s] { OnCampaignControlChanged(s); });
  for (QLineEdit* e : {edAutoExpURL, edAutoImportURL, edAutoImportFilePattern, edAutoImportSkipExt, edAutoImportReceiptFile})
    connect(e, &QLineEdit::textEdited, this, [this, e] { OnCampaignControlChanged(e); });

  // A new field's name is edited at once.
  const auto addField = [this] {
    // AddCustomField returns false when nothing was added, as when the limit is reached; then no
    // editor may open on whichever row happens to be current.
    if (!AddCustomField()) return;
    pvgCustomFields->setFocus();
    pvgCustomFields->GoToDataCell(0, pvgCustomFields->CurrentRowData(), true);
  };
  connect(btnAddCustomField, &QPushButton::clicked, this, addField);
  connect(aAddCustomField, &QAction::triggered, this, addField);
  // The row is worked out at the moment of the click. With no current field it is -1, which
  // DeleteCustomField turns down.
  connect(btnDeleteCustomField, &QPushButton::clicked, this, [this] { DeleteCustomField(CurrentCustomField()); });
  connect(aDeleteCustomField, &QAction::triggered, this, [this] { DeleteCustomField(CurrentCustomField()); });
  connect(btnDeleteImportSchema, &QPushButton::clicked, this, [this] { DeleteImportSchema(pvgImportSchemas->DataRow()); });
  connect(btnDeleteExportSchema, &QPushButton::clicked, this, [this] { DeleteExportSchema(pvgExportSchemas->DataRow()); });
  connect(btnAddImportSchema, &QPushButton::clicked, this, [this] { ShowImportSchemeDialog(true); });
  connect(btnAddExportSchema, &QPushButton::clicked, this, [this] { ShowExportSchemeDialog(true); });
  connect(btnImportSchemaProps, &QPushButton::clicked, this, [this] { ShowImportSchemeDialog(false); });
  connect(btnExportSchemaProps, &QPushButton::clicked, this, [this] { ShowExportSchemeDialog(false); });
  pvgImportSchemas->OnDblClickDataCell = [this](VelmGrid::TVedavoGrid*, int, VelmGrid::TRowData, int, int) {
    // A double click follows the state of the Properties button, so it does nothing where the
    // button would not. The dialog also opens for a campaign that can't be edited, but its input
    // is then dropped.
    if (btnImportSchemaProps->isEnabled()) ShowImportSchemeDialog(false);
  };
  pvgExportSchemas->OnDblClickDataCell = [this](VelmGrid::TVedavoGrid*, int, VelmGrid::TRowData, int, int) {
    if (btnExportSchemaProps->isEnabled()) ShowExportSchemeDialog(false);
  };
  // The delete button depends on whether there is a current row, so its state is worked out again
  // whenever the current cell moves.
  pvgCustomFields->OnCurrentCellChanged = [this](VelmGrid::TVedavoGrid*) { EnDisableControls(); };
  // Only a field not stored yet changes its type; an edit that may start marks the window modified.
  pvgCustomFields->OnStartEdit = [this](VelmGrid::TVedavoGrid*, int tag, VelmGrid::TRowData row, bool& allow) {
    if (tag == 1 && !IsCustomFieldNew(static_cast<const TCustomField*>(row))) allow = false;
    if (allow) Changed();
  };
  // Leaving a cell editor ends the editing in the other grids.
  for (VelmGrid::TVedavoGrid* g : {pvgCustomFields, pvgImportSchemas, pvgExportSchemas}) {
    auto previous = g->OnEndEdit;
    g->OnEndEdit = [this, previous](VelmGrid::TVedavoGrid* grid, int tag, VelmGrid::TRowData row, QWidget* c, bool& save) {
      if (previous) previous(grid, tag, row, c, save);
      // With this hook set, the owner decides what follows the end of an edit, and the closing of
      // the other editors below is skipped.
      if (FHooks.EditEnded) {
        FHooks.EditEnded(grid);
        return;
      }
      if (FClosingEditors) return;
      FClosingEditors = true;
      for (VelmGrid::TVedavoGrid* other : {pvgCustomFields, pvgImportSchemas, pvgExportSchemas})
        if (other != grid) other->HideEditor();
      FClosingEditors = false;
    };
  }
  for (VelmGrid::TVedavoGrid* g : {pvgImportSchemas, pvgExportSchemas}) {
    g->OnCurrentCellChanged = [this](VelmGrid::TVedavoGrid*) { EnDisableControls(); };
    // Starting to edit the "Default" cell marks the window modified; the mediator sets the
    // default, and the other rows' marks are drawn again.
    g->OnStartEdit = [this](VelmGrid::TVedavoGrid*, int, VelmGrid::TRowData, bool&) { Changed(); };
    g->OnEndEdit = [](VelmGrid::TVedavoGrid* grid, int, VelmGrid::TRowData, QWidget*, bool&) { grid->viewport()->update(); };
  }
}

// The grids are child widgets and are deleted by the QWidget destructor, which runs after this
// class's own members, the mediators among them, are gone. The grids are cut loose here so that
// they can't call into destroyed objects.
TODCampaignPages::~TODCampaignPages() {
  for (VelmGrid::TVedavoGrid* g : {pvgCustomFields, pvgImportSchemas, pvgExportSchemas}) {
    g->OnEndEdit = nullptr;
    // Saving is turned off before the mediator is taken away, so that an edit still open at this
    // point is not written into the records.
    g->SetSaveEditChanges(false);
    g->SetMediator(nullptr);
  }
}

void TODCampaignPages::CloseEditors() {
  for (VelmGrid::TVedavoGrid* g : {pvgCustomFields, pvgImportSchemas, pvgExportSchemas}) g->HideEditor();
}

// ---- custom-field grid mediator ----

int TCustomFieldsMediator::GetRootChildrenCount(VelmGrid::TVedavoGrid*) { return FList ? FList->Count() : 0; }

// The row's data is the field object itself. The grid keeps this pointer, which is why a deletion
// or a change of list has to be followed by FillCustomFields.
void TCustomFieldsMediator::GetRootChild(VelmGrid::TVedavoGrid*, int childIndex, VelmGrid::TVedavoGridRowInfo& info) {
  info.Data = FList->GetItem(childIndex);
}

QVariant TCustomFieldsMediator::GetCellValue(VelmGrid::TVedavoGrid*, int colTag, VelmGrid::TRowData row,
                                             VelmGrid::TGetCellValuePurpose) {
  const auto* f = static_cast<const TCustomField*>(row);
  switch (colTag) {
    case 0: return f->name;
    case 1: return sVariableFieldTypes.TextOf(f->_type);
    case 2: return f->def_value;
    default: return QString();
  }
}

// Writes an edited cell into the field, then marks the window modified and validates. Leaving
// early through a return skips both, which is right for an edit that changed nothing.
void TCustomFieldsMediator::SetCellValue(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row, const QVariant& value) {
  auto* f = static_cast<TCustomField*>(row);
  // An editor may close while the pages are being loaded or after editing was turned off; its
  // value must not reach the record then.
  if (!FPages->FEditable || FPages->FSilent) return;
  switch (colTag) {
    case 0: f->name = value.toString().trimmed().left(32); break;
    case 1: {
      // OnStartEdit already refuses the type cell of a stored field; this second test holds even
      // if a value arrives without passing there.
      if (!FPages->IsCustomFieldNew(f)) return;
      // The combo hands over the visible text, so the type is found by comparing it with the
      // table's texts. No match leaves 0, and that, like choosing the type the field already has,
      // ends the call with no change.
      int type = 0;
      for (int i = 0; i < sVariableFieldTypes.Count; ++i)
        if (value.toString() == QString::fromUtf8(sVariableFieldTypes.Items[i].Text)) type = sVariableFieldTypes.Items[i].Value;
      if (type == 0 || type == f->_type) return;
      f->_type = type;
      // A default value that does not fit the new type is cleared, not converted. The repaint that
      // follows is needed because this edit has changed a second cell of the row.
      if (!CheckCustomFieldDataType(f->def_value, type)) f->def_value.clear();
      grid->viewport()->update();
      break;
    }
    case 2: f->def_value = value.toString().trimmed().left(256); break;
    default: return;
  }
  FPages->Changed();
  if (FPages->FHooks.Validate) FPages->FHooks.Validate();
}

void TCustomFieldsMediator::SetCellEditType(VelmGrid::TVedavoGrid*, int colTag, VelmGrid::TRowData, VelmGrid::TEditType& editType) {
  if (!FPages->FEditable) editType = VelmGrid::TEditType::etNone;
  else editType = colTag == 1 ? VelmGrid::TEditType::etComboBox : VelmGrid::TEditType::etCustomEdit;
}

// The same three widgets serve all rows; the column alone picks one, and any tag other than 0 or 1
// gets the default value's editor.
void TCustomFieldsMediator::SetCellEditControl(VelmGrid::TVedavoGrid*, int colTag, VelmGrid::TRowData, VelmGrid::TEditType,
                                               QWidget*& editControl) {
  editControl = colTag == 0 ? static_cast<QWidget*>(FPages->edCFName)
                : colTag == 1 ? static_cast<QWidget*>(FPages->cbCFType)
                              : static_cast<QWidget*>(FPages->edCFDefVal);
}

// Tells whether the field is not stored yet. The answer is also true when there is no call list,
// no field or no hook to ask, so without the hook the type of any field may be changed.
bool TODCampaignPages::IsCustomFieldNew(const TCustomField* f) const {
  return !FCallList || !f || !FHooks.IsCustomFieldNew || FHooks.IsCustomFieldNew(CallListNumberOf(FCallList->id), f->id);
}

// Finds the list index of the grid's current row by comparing pointers, so two fields with equal
// content are still told apart. Gives -1 for no call list, no rows or no current row, and callers
// use that as "nothing to delete".
int TODCampaignPages::CurrentCustomField() const {
  if (!FCallList || pvgCustomFields->DataRowCount() == 0) return -1;
  const auto* f = static_cast<const TCustomField*>(pvgCustomFields->CurrentRowData());
  for (int i = 0; f && i < FCallList->cf->Count(); ++i)
    if (FCallList->cf->GetItem(i) == f) return i;
  return -1;
}

// ---- schema grid mediators ----

int TImportSchemasMediator::GetRootChildrenCount(VelmGrid::TVedavoGrid*) { return FCampaign ? SchemaCount() : 0; }

// The handling of rows, cells and the default mark is written once here and works through
// SchemaCount, Schema, SchemaName and DefaultName. The export mediator supplies its own four, so a
// change to these shared methods affects both grids.
void TImportSchemasMediator::GetRootChild(VelmGrid::TVedavoGrid*, int childIndex, VelmGrid::TVedavoGridRowInfo& info) {
  info.Data = Schema(childIndex);
}

QVariant TImportSchemasMediator::GetCellValue(VelmGrid::TVedavoGrid*, int colTag, VelmGrid::TRowData row,
                                              VelmGrid::TGetCellValuePurpose) {
  if (!FCampaign || !row) return QVariant();
  // The default is held as a name, not as a flag on the schema. With "A" as default the row named
  // "A" shows a tick and "B" does not; the comparison is case-sensitive.
  if (colTag == 0) return SchemaName(row) == DefaultName();
  return SchemaName(row);
}

// The value passed in is not looked at: changing the box in either direction makes this row's
// schema the default. Since one name is stored, choosing a row takes the mark from the one before.
void TImportSchemasMediator::SetCellValue(VelmGrid::TVedavoGrid*, int colTag, VelmGrid::TRowData row, const QVariant&) {
  if (colTag == 0 && FCampaign && row) DefaultName() = SchemaName(row);
}

// Only the "Default" column can be edited, as a check box; a schema's name is changed in its
// properties dialog.
void TImportSchemasMediator::SetCellEditType(VelmGrid::TVedavoGrid*, int colTag, VelmGrid::TRowData,
                                             VelmGrid::TEditType& editType) {
  editType = colTag == 0 ? VelmGrid::TEditType::etCheckBox : VelmGrid::TEditType::etNone;
}

// Expects a campaign to be set; the shared methods test FCampaign before they ask for the count.
int TImportSchemasMediator::SchemaCount() const { return FCampaign->imports->Count(); }
VelmGrid::TRowData TImportSchemasMediator::Schema(int index) const { return FCampaign->imports->GetItem(index); }
// The row pointer has no type of its own, so the cast must match what Schema returned. The export
// version casts to its own type for the same reason.
QString TImportSchemasMediator::SchemaName(VelmGrid::TRowData row) const {
  return static_cast<const TImportConversion*>(row)->name;
}
// Returns a reference into the campaign, so the assignment in SetCellValue changes the record
// directly.
QString& TImportSchemasMediator::DefaultName() const { return FCampaign->defaultImportSchemaName; }

int TExportSchemasMediator::SchemaCount() const { return FCampaign->_exports->Count(); }
VelmGrid::TRowData TExportSchemasMediator::Schema(int index) const { return FCampaign->_exports->GetItem(index); }
QString TExportSchemasMediator::SchemaName(VelmGrid::TRowData row) const {
  return static_cast<const TExportConversion*>(row)->name;
}
QString& TExportSchemasMediator::DefaultName() const { return FCampaign->defaultExportSchemaName; }

// The pointers are kept and edits go straight into the objects behind them, so both must stay
// alive until another call replaces them. Null is accepted for either: without a campaign the
// pages are disabled, without a call list there are no custom fields to show.
void TODCampaignPages::SetCampaign(TCampaign* campaign, TCallList* callList, bool singleInstance) {
  FCampaign = campaign;
  FCallList = callList;
  FSingleInstance = singleInstance;
  UpdateControls();
}

void TODCampaignPages::SetEditable(bool editable) {
  FEditable = editable;
  EnDisableControls();
}

// Refills the script list, system scripts first, each group sorted without regard to case, and
// selects again the script that was showing. UpdateControls can only select a campaign's script
// that is already listed here, so the lists should be set before the campaign is loaded.
void TODCampaignPages::SetScripts(const QStringList& system, const QStringList& user) {
  ++FSilent;
  // Kept as text because clear() drops the items and their indexes with them.
  const QString kept = cbAnsweredScript->currentText();
  cbAnsweredScript->clear();
  QStringList sys = system, usr = user;
  sys.sort(Qt::CaseInsensitive);
  usr.sort(Qt::CaseInsensitive);
  for (const QString& s : sys) cbAnsweredScript->addItem(s, odpages::kScriptLocationSystem);
  for (const QString& s : usr) cbAnsweredScript->addItem(s, odpages::kScriptLocationUser);
  // MatchFixedString compares the whole text without regard to case. A script that is no longer
  // listed leaves nothing selected.
  cbAnsweredScript->setCurrentIndex(cbAnsweredScript->findText(kept, Qt::MatchFixedString));
  --FSilent;
}

// Reads the languages again and keeps the chosen one. On failure the earlier items come back
// before the message is shown, so the combo is usable while the message is open.
void TODCampaignPages::FillLanguages() {
  ++FSilent;
  // The choice is remembered by its data, not by its position, which may be another one after the
  // refill. An invalid value means nothing was chosen, and then nothing is chosen afterwards
  // either.
  const QVariant kept = cbLanguage->currentData();
  QList<std::pair<QString, QVariant>> before;
  // Copied up front, because reading the list can fail after the combo has already been changed.
  for (int i = 0; i < cbLanguage->count(); ++i) before.append({cbLanguage->itemText(i), cbLanguage->itemData(i)});
  const auto restore = [&] {
    // A list that could not be read leaves the one shown before.
    cbLanguage->clear();
    for (const auto& [text, data] : before) cbLanguage->addItem(text, data);
  };
  try {
    FillComboLanguages(*cbLanguage, true, false);
  } catch (const EVelmDllException& e) {
    restore();
    ShowDLLException(e);
  } catch (const std::exception& e) {
    restore();
    ShowError(QString::fromUtf8(e.what()));
  }
  cbLanguage->setCurrentIndex(kept.isValid() ? cbLanguage->findData(kept) : -1);
  --FSilent;
}

// Gives the campaign's rule for one call result, or null when there is no campaign or no such
// rule. The first match counts. Callers treat null as "not set up yet".
TOnCallResult* TODCampaignPages::GetOnCallResultByType(TCampaign* campaign, int callResult) {
  TOnCallResultList* rules = campaign ? campaign->callProcessing->onNotAnswered->onCallResult : nullptr;
  for (int i = 0; rules && i < rules->Count(); ++i)
    if (int(rules->GetItem(i)->callResult) == callResult) return rules->GetItem(i);
  return nullptr;
}

// Shows one rule in its pair of combos. Without a rule both are left unselected, which
// ReadFromCallResultControls later takes as "keep the defaults".
void TODCampaignPages::UpdateCallResultControls(int callResult, QComboBox* redial, QComboBox* alt) {
  TOnCallResult* rule = GetOnCallResultByType(FCampaign, callResult);
  if (!rule) {
    redial->setCurrentIndex(-1);
    alt->setCurrentIndex(-1);
    return;
  }
  // The combo has no separate entry for the action: any action other than redial is shown as 0
  // minutes, and reading turns 0 back into finish. Both directions have to keep this convention.
  odpages::ChooseValue(redial, rule->action == ECallResultAction::cresa_redial ? rule->redialAfterMins : 0);
  odpages::ChooseValue(alt, int(rule->altAction));
}

// The reverse of UpdateCallResultControls, adding the rule if the campaign has none. It relies on
// its caller having checked FCampaign. As any change on the pages leads here, the first edit gives
// the campaign both the no-answer and the busy rule.
void TODCampaignPages::ReadFromCallResultControls(int callResult, QComboBox* redial, QComboBox* alt) {
  TOnCallResult* rule = GetOnCallResultByType(FCampaign, callResult);
  if (!rule) {
    // Made with the defaults of a new campaign.
    TOnNotAnswered* n = FCampaign->callProcessing->onNotAnswered;
    rule = new TOnCallResult(n);
    rule->callResult = ECallResult(callResult);
    rule->action = ECallResultAction::cresa_redial;
    // A busy number starts with a redial after 15 minutes, an unanswered one after 60, each with
    // its own alternative action. These values stay wherever the matching combo has no selection.
    const bool busy = callResult == int(ECallResult::callres_busy);
    rule->redialAfterMins = busy ? 15 : 60;
    rule->altAction = busy ? ECallResultAltAction::cresalt_afterprevnumber : ECallResultAltAction::cresalt_immediately;
    n->onCallResult->Add(rule);
  }
  if (redial->currentIndex() >= 0) rule->redialAfterMins = redial->currentData().toInt();
  // The action follows from the minutes, so it must be set after them: 0 means finish, 15 means
  // redial.
  rule->action = rule->redialAfterMins == 0 ? ECallResultAction::cresa_finish : ECallResultAction::cresa_redial;
  if (alt->currentIndex() >= 0) rule->altAction = ECallResultAltAction(alt->currentData().toInt());
}

// Loads the controls from the campaign. This has to run silently: a single setChecked would
// otherwise start OnCampaignControlChanged, which copies all controls and would overwrite campaign
// values not yet shown with those of the campaign loaded before.
void TODCampaignPages::UpdateControls() {
  ++FSilent;
  // Without a campaign the controls keep their old contents; EnDisableControls disables both
  // pages, and OnCampaignControlChanged stores nothing.
  if (TCampaign* c = FCampaign) {
    mDescription->setPlainText(c->description);
    edDefaultInstanceId->setText(c->numericID);
    odpages::ChooseOrAddMinutes(cbAutoDestroy, c->autoDestroyAfterMins);
    velmseMaxCalls->SetValue(c->maxSimultCalls);
    edPrefix->setText(c->dialPrefix);
    TOnAnswered* a = c->callProcessing->onAnswered;
    // An empty name means that no script is set, so the list is not searched for it.
    cbAnsweredScript->setCurrentIndex(a->scriptName.isEmpty() ? -1 : cbAnsweredScript->findText(a->scriptName, Qt::MatchFixedString));
    cbLanguage->setCurrentIndex(cbLanguage->findData(a->language));
    velmseMaxAttempts->setValue(c->callProcessing->onNotAnswered->maxRedialCount);
    UpdateCallResultControls(int(ECallResult::callres_noanswer), cbNoAnswerRedial, cbNoAnswerSwitch);
    UpdateCallResultControls(int(ECallResult::callres_busy), cbBusyRedial, cbBusySwitch);
    chbRemoveOlderThan->setChecked(c->autoRemoveOlderThan->enabled);
    odpages::ChooseOrAddMinutes(cbRemoveOlderThan, c->autoRemoveOlderThan->olderThanMins);
    chbSilence->setChecked(c->silentTime->enabled);
    dtpSilentStart->setTime(odpages::TimeOfMinutes(c->silentTime->beginMinsFromMidnight));
    dtpSilentEnd->setTime(odpages::TimeOfMinutes(c->silentTime->endMinsFromMidnight));
    chbRemoveTotalNumber->setChecked(c->autoRemoveOnCount->enabled);
    velmseTotalNumberReached->setValue(c->autoRemoveOnCount->whenCountReached);
    velmseGoDownTo->setValue(c->autoRemoveOnCount->removeDownToCount);
    TAutoExportOnProcessingFinish* e = c->autoExportProcFinish;
    chbAutoExport->setChecked(e->enabled);
    // The schema combo depends on the campaign's schema list, so it is rebuilt with each load, not
    // just set to another item.
    FillAutoExpSchemeCombo();
    // A value outside the table falls back to the first entry, since the data of these combos is
    // the table position.
    if (!odpages::ChooseValue(cbAutoExpFormat, int(e->exportTo))) odpages::ChooseValue(cbAutoExpFormat, 0);
    if (!odpages::ChooseValue(cbAutoExpProtocol, int(e->exportVia))) odpages::ChooseValue(cbAutoExpProtocol, 0);
    edAutoExpURL->setText(e->exportPath);
    TAutoImport* i = c->autoImport;
    chbAutoImport->setChecked(i->enabled);
    FillAutoImportSchemeCombo();
    if (!odpages::ChooseValue(cbAutoImportFormat, int(i->from))) odpages::ChooseValue(cbAutoImportFormat, 0);
    if (!odpages::ChooseValue(cbAutoImportProtocol, int(i->via))) odpages::ChooseValue(cbAutoImportProtocol, 0);
    // Here the data is seconds, and an unlisted period falls back to 900, that is 15 minutes.
    if (!odpages::ChooseValue(cbAutoImportPeriod, i->pollingPeriodSec)) odpages::ChooseValue(cbAutoImportPeriod, 900);
    if (!odpages::ChooseValue(cbAutoImportAfterUploadAction, int(i->actionAfterUpload)))
      odpages::ChooseValue(cbAutoImportAfterUploadAction, 0);
    edAutoImportURL->setText(i->url);
    edAutoImportFilePattern->setText(i->filePattern);
    // The record holds the extension with its dot: ".tmp" is shown as "tmp". On an empty string
    // mid(1) gives an empty string.
    edAutoImportSkipExt->setText(i->skipExt.mid(1));
    chbAutoImportWriteReceipt->setChecked(i->receipt);
    edAutoImportReceiptFile->setText(i->receiptFile);
  }
  // Done outside the test for a campaign, so that the grids also let go of their old rows when the
  // campaign is taken away.
  FillCustomFields();
  FillSchemaGrids();
  --FSilent;
  // Comes last because it reads the check boxes and the current grid rows that were set above.
  EnDisableControls();
}

// Copies all controls into the campaign, whichever one changed; the sender only decides whether
// validation runs. A new control therefore needs a line here and one in UpdateControls, or its
// value would be lost on loading or storing.
void TODCampaignPages::OnCampaignControlChanged(QObject* sender) {
  if (FSilent || !FCampaign) return;
  TCampaign* c = FCampaign;
  c->description = mDescription->toPlainText().trimmed();
  c->numericID = edDefaultInstanceId->text().trimmed();
  // A combo with nothing selected has no usable data, and toInt() would give 0. The test leaves
  // the campaign's value as it was; the combos below are guarded in the same way.
  if (cbAutoDestroy->currentIndex() >= 0) c->autoDestroyAfterMins = cbAutoDestroy->currentData().toInt();
  c->maxSimultCalls = velmseMaxCalls->GetValue();
  c->dialPrefix = edPrefix->text();
  TOnAnswered* a = c->callProcessing->onAnswered;
  // The script is different from the other combos: no selection means "no script", so the name is
  // cleared and the location set to undefined, keeping the two consistent.
  if (cbAnsweredScript->currentIndex() < 0) {
    a->scriptName.clear();
    a->scriptLocation = odpages::kScriptLocationUndefined;
  } else {
    a->scriptName = cbAnsweredScript->currentText();
    a->scriptLocation = cbAnsweredScript->currentData().toInt();
  }
  if (cbLanguage->currentIndex() >= 0) a->language = cbLanguage->currentData().toInt();
  c->callProcessing->onNotAnswered->maxRedialCount = velmseMaxAttempts->value();
  ReadFromCallResultControls(int(ECallResult::callres_noanswer), cbNoAnswerRedial, cbNoAnswerSwitch);
  ReadFromCallResultControls(int(ECallResult::callres_busy), cbBusyRedial, cbBusySwitch);
  c->autoRemoveOlderThan->enabled = chbRemoveOlderThan->isChecked();
  if (cbRemoveOlderThan->currentIndex() >= 0) c->autoRemoveOlderThan->olderThanMins = cbRemoveOlderThan->currentData().toInt();
  c->autoRemoveOnCount->enabled = chbRemoveTotalNumber->isChecked();
  c->autoRemoveOnCount->whenCountReached = velmseTotalNumberReached->value();
  c->autoRemoveOnCount->removeDownToCount = velmseGoDownTo->value();
  c->silentTime->enabled = chbSilence->isChecked();
  c->silentTime->beginMinsFromMidnight = odpages::MinutesOfTime(dtpSilentStart->time());
  c->silentTime->endMinsFromMidnight = odpages::MinutesOfTime(dtpSilentEnd->time());
  TAutoExportOnProcessingFinish* e = c->autoExportProcFinish;
  e->enabled = chbAutoExport->isChecked();
  if (cbAutoExpFormat->currentIndex() >= 0) e->exportTo = EExportDestination(cbAutoExpFormat->currentData().toInt());
  if (cbAutoExpProtocol->currentIndex() >= 0) e->exportVia = EExportProtocol(cbAutoExpProtocol->currentData().toInt());
  // Index 0 is the built-in default scheme and -1 is no selection. Both are stored as an empty
  // name; only an entry from index 1 on is one of the campaign's own schemas.
  e->exportSchema = cbAutoExpScheme->currentIndex() <= 0 ? QString() : cbAutoExpScheme->currentText();
  e->exportPath = edAutoExpURL->text();
  TAutoImport* i = c->autoImport;
  i->enabled = chbAutoImport->isChecked();
  if (cbAutoImportFormat->currentIndex() >= 0) i->from = EImportSource(cbAutoImportFormat->currentData().toInt());
  if (cbAutoImportProtocol->currentIndex() >= 0) i->via = EImportProtocol(cbAutoImportProtocol->currentData().toInt());
  i->schema = cbAutoImportSchema->currentIndex() <= 0 ? QString() : cbAutoImportSchema->currentText();
  if (cbAutoImportPeriod->currentIndex() >= 0) i->pollingPeriodSec = cbAutoImportPeriod->currentData().toInt();
  if (cbAutoImportAfterUploadAction->currentIndex() >= 0) {
    const int action = cbAutoImportAfterUploadAction->currentData().toInt();
    i->actionAfterUpload = EAutoImportAfterUploadAction(action);
    // The extension follows from the action chosen and is stored with it: action 1 takes the
    // second entry, all others the first.
    i->renameAfterUploadExt = QLatin1String(sODRenameAfterUploadExtensions[action == 1 ? 1 : 0]);
  }
  i->url = edAutoImportURL->text();
  i->filePattern = edAutoImportFilePattern->text();
  // Puts back the dot that was taken off for display, so "tmp" is stored as ".tmp".
  i->skipExt = QLatin1Char('.') + edAutoImportSkipExt->text();
  i->receipt = chbAutoImportWriteReceipt->isChecked();
  i->receiptFile = edAutoImportReceiptFile->text();
  Changed();
  // Only these controls can change the outcome of the owner's validation, and they are compared by
  // address. A control left out of the list still marks the window modified but does not start a
  // validation.
  const QObject* validating[] = {cbAnsweredScript, edDefaultInstanceId, chbSilence, dtpSilentStart, dtpSilentEnd,
                                 velmseTotalNumberReached, velmseGoDownTo, chbRemoveTotalNumber, chbAutoExport,
                                 chbAutoImport, edAutoExpURL, edAutoImportURL, cbAutoImportAfterUploadAction,
                                 edAutoImportFilePattern, chbAutoImportWriteReceipt, edAutoImportReceiptFile};
  if (FHooks.Validate && std::find(std::begin(validating), std::end(validating), sender) != std::end(validating)) FHooks.Validate();
  // Several controls depend on check boxes that may just have been switched, so the states are
  // worked out after the values are stored.
  EnDisableControls();
}

void TODCampaignPages::Changed() {
  if (FHooks.Modified) FHooks.Modified();
}

// Rebuilds the list from the campaign's export schemas and selects the one that auto export uses.
// FSilent may already be raised by UpdateControls; as a counter it can be raised again here
// without ending the outer silence.
void TODCampaignPages::FillAutoExpSchemeCombo() {
  ++FSilent;
  cbAutoExpScheme->clear();
  cbAutoExpScheme->addItem(QLatin1String(sODDefaultScheme));
  int chosen = 0;
  for (int i = 0; FCampaign && i < FCampaign->_exports->Count(); ++i) {
    const QString name = FCampaign->_exports->GetItem(i)->name;
    cbAutoExpScheme->addItem(name);
    // Entry 0 is the default scheme, so schema i sits at i + 1: a match on the second schema, i =
    // 1, selects entry 2. The first match wins, and without one the default scheme stays chosen.
    if (chosen == 0 && name.compare(FCampaign->autoExportProcFinish->exportSchema, Qt::CaseInsensitive) == 0) chosen = i + 1;
  }
  cbAutoExpScheme->setCurrentIndex(chosen);
  --FSilent;
}

void TODCampaignPages::FillAutoImportSchemeCombo() {
  ++FSilent;
  cbAutoImportSchema->clear();
  cbAutoImportSchema->addItem(QLatin1String(sODDefaultScheme));
  int chosen = 0;
  for (int i = 0; FCampaign && i < FCampaign->imports->Count(); ++i) {
    const QString name = FCampaign->imports->GetItem(i)->name;
    cbAutoImportSchema->addItem(name);
    // Uses the same offset by one as the export combo, because entry 0 is the default scheme here
    // too.
    if (chosen == 0 && name.compare(FCampaign->autoImport->schema, Qt::CaseInsensitive) == 0) chosen = i + 1;
  }
  cbAutoImportSchema->setCurrentIndex(chosen);
  --FSilent;
}

// Brings the grid into line with the call list's fields. For the same list the rows are just
// counted and drawn again, which keeps the current row; another list goes through the full
// exchange below.
void TODCampaignPages::FillCustomFields() {
  ++FSilent;
  // A new call list's fields replace the rows: the grid lets go of the old ones first.
  if (FCustomFieldsMediator.List() != (FCallList ? FCallList->cf : nullptr)) {
    // The open edit belongs to a field of the old list, so it is dropped before the list is. With
    // a null list the mediator reports no rows, and the row count is refreshed in that state
    // before the new list goes in.
    pvgCustomFields->CancelEdit();
    FCustomFieldsMediator.SetList(nullptr);
    pvgCustomFields->UpdateRowCount();
    FCustomFieldsMediator.SetList(FCallList ? FCallList->cf : nullptr);
    // The first field becomes current.
    pvgCustomFields->SetMediator(nullptr);
    pvgCustomFields->SetMediator(&FCustomFieldsMediator);
  }
  pvgCustomFields->UpdateRowCount();
  pvgCustomFields->InvalidateGrid();
  --FSilent;
}

void TODCampaignPages::FillSchemaGrids() {
  ++FSilent;
  // The rows point to the schemas: each grid lets go of them before it reads the list again.
  const auto fill = [this](VelmGrid::TVedavoGrid* grid, TImportSchemasMediator& mediator) {
    // The position is remembered because setting the mediator anew loses it. It is restored only
    // if it still exists: after deleting row 2 of rows 0 to 2 there is no row 2, and the grid's
    // own choice stands.
    const int current = grid->DataRow();
    grid->SetMediator(nullptr);
    mediator.SetCampaign(FCampaign);
    grid->SetMediator(&mediator);
    grid->UpdateRowCount();
    if (current >= 0 && current < grid->DataRowCount()) grid->SetDataRow(current);
    grid->viewport()->update();
  };
  fill(pvgImportSchemas, FImportSchemasMediator);
  fill(pvgExportSchemas, FExportSchemasMediator);
  --FSilent;
}

// Adds a text field with a free name and makes it current. Returns false without any change if
// editing is off, there is no call list or the limit is reached.
bool TODCampaignPages::AddCustomField() {
  if (!FEditable || !FCallList || FCallList->cf->Count() >= odpages::kMaxCustomFields) return false;
  const int number = CallListNumberOf(FCallList->id);
  auto* f = new TCustomField(FCallList);
  // The hook gets the call list's number and supplies the id. Without it the id is the count
  // before adding plus one, so a fourth field gets 4.
  f->id = FHooks.NextCustomFieldId ? FHooks.NextCustomFieldId(number) : FCallList->cf->Count() + 1;
  f->_type = odvft::VFT_STRING;
  const auto taken = [this](const QString& name) {
    for (int i = 0; i < FCallList->cf->Count(); ++i)
      if (FCallList->cf->GetItem(i)->name.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
  };
  QString name = QStringLiteral("Custom Field");
  // Tries "Custom Field" first, then "Custom Field (1)", "Custom Field (2)" and so on. Names
  // differing only in case count as equal. The loop ends because the list is finite.
  for (int n = 1; taken(name); ++n) name = QStringLiteral("Custom Field (%1)").arg(n);
  f->name = name;
  FCallList->cf->Add(f);
  // The grid has to know about the new row before it can be told to go to it.
  FillCustomFields();
  pvgCustomFields->GoToDataCell(0, f, false);
  Changed();
  EnDisableControls();
  return true;
}

// Sets a field's type by row, under the same rules as the type cell of the grid: only for a field
// not stored yet, and with the default value cleared if it does not fit.
bool TODCampaignPages::SetCustomFieldType(int row, int type) {
  if (!FEditable || !FCallList || row < 0 || row >= FCallList->cf->Count()) return false;
  TCustomField* f = FCallList->cf->GetItem(row);
  if (FHooks.IsCustomFieldNew && !FHooks.IsCustomFieldNew(CallListNumberOf(FCallList->id), f->id)) return false;
  f->_type = type;
  if (!CheckCustomFieldDataType(f->def_value, type)) f->def_value.clear();
  FillCustomFields();
  Changed();
  if (FHooks.Validate) FHooks.Validate();
  return true;
}

// Removes a field together with what the campaign's schemas say about it. The id, the number and
// the question whether the field is new are settled first, because the field object can't be asked
// after Delete.
bool TODCampaignPages::DeleteCustomField(int row) {
  if (!FEditable || !FCallList || row < 0 || row >= FCallList->cf->Count()) return false;
  const int id = FCallList->cf->GetItem(row)->id;
  const int number = CallListNumberOf(FCallList->id);
  const bool isNew = !FHooks.IsCustomFieldNew || FHooks.IsCustomFieldNew(number, id);
  // An open editor may be working on the very field that is about to go, so the edit is dropped
  // first.
  pvgCustomFields->CancelEdit();
  FCallList->cf->Delete(row);
  // Only the key of a field never stored is given back. The key joins list number and id: list 3
  // and id 5 give 3 * 256 + 5 = 773. Ids have to stay below 256 for the keys to differ.
  if (isNew && FHooks.ReleaseCustomFieldKey) FHooks.ReleaseCustomFieldKey(number * 256 + id);
  RemoveCustomFieldFromSchemas(id);
  FillCustomFields();
  Changed();
  if (FHooks.Validate) FHooks.Validate();
  EnDisableControls();
  return true;
}

// Takes a deleted field out of the import rules, export columns and export filters of all the
// campaign's schemas, which refer to it by id only.
void TODCampaignPages::RemoveCustomFieldFromSchemas(int fieldId) {
  if (!FCampaign) return;
  for (int i = 0; i < FCampaign->imports->Count(); ++i) {
    TCustomFieldImportMatchRuleList* rules = FCampaign->imports->GetItem(i)->cf;
    // Goes backwards because Delete moves later entries down: going forwards, the entry after a
    // deleted one would be skipped.
    for (int k = rules->Count() - 1; k >= 0; --k)
      if (rules->GetItem(k)->field_id == fieldId) rules->Delete(k);
  }
  for (int i = 0; i < FCampaign->_exports->Count(); ++i) {
    TExportConversion* schema = FCampaign->_exports->GetItem(i);
    TExportOutputColumnList* columns = schema->columns;
    for (int k = columns->Count() - 1; k >= 0; --k)
      if (columns->GetItem(k)->_type == EExportColumnType::expctp_customfield && columns->GetItem(k)->id == fieldId) columns->Delete(k);
    // A filter on the field goes too: its id may be given to the next new field.
    if (TExportCustomFieldCondList* filters = schema->condition ? schema->condition->cf : nullptr)
      for (int k = filters->Count() - 1; k >= 0; --k)
        if (filters->GetItem(k)->field_id == fieldId) filters->Delete(k);
  }
}

// Asks first, then deletes and repairs what referred to the schema. Returns false if nothing was
// deleted, whether because of the row, the missing right to edit or the user's answer.
bool TODCampaignPages::DeleteImportSchema(int row) {
  if (!FEditable || !FCampaign || row < 0 || row >= FCampaign->imports->Count()) return false;
  // A copy, as the name is still needed after the schema is gone.
  const QString name = FCampaign->imports->GetItem(row)->name;
  if (VelmMessageDlg(QStringLiteral("Are you sure you want to delete the %1 \"%2\"?").arg(QStringLiteral("import scheme"), name),
                     mtConfirmation, mbYes | mbNo, 0) != mrYes)
    return false;
  FCampaign->imports->Delete(row);
  // If the default schema was deleted, the first one left takes its place: deleting default "A"
  // from "A", "B" makes "B" the default. With none left the name becomes empty.
  if (name == FCampaign->defaultImportSchemaName)
    FCampaign->defaultImportSchemaName = FCampaign->imports->Count() ? FCampaign->imports->GetItem(0)->name : QString();
  FillAutoImportSchemeCombo();
  FillSchemaGrids();
  Changed();
  if (FHooks.Validate) FHooks.Validate();
  EnDisableControls();
  return true;
}

bool TODCampaignPages::DeleteExportSchema(int row) {
  if (!FEditable || !FCampaign || row < 0 || row >= FCampaign->_exports->Count()) return false;
  const QString name = FCampaign->_exports->GetItem(row)->name;
  // A schema used by auto export is refused before the question is asked, so auto export is not
  // left with a name that no longer exists.
  if (name == FCampaign->autoExportProcFinish->exportSchema) {
    VelmMessageDlg(QStringLiteral("You can not delete \"%1\" export scehme because it is being used in auto export").arg(name),
                   mtWarning, mbOK, 0);
    return false;
  }
  if (VelmMessageDlg(QStringLiteral("Are you sure you want to delete the %1 \"%2\"?").arg(QStringLiteral("export scheme"), name),
                     mtConfirmation, mbYes | mbNo, 0) != mrYes)
    return false;
  FCampaign->_exports->Delete(row);
  if (name == FCampaign->defaultExportSchemaName)
    FCampaign->defaultExportSchemaName = FCampaign->_exports->Count() ? FCampaign->_exports->GetItem(0)->name : QString();
  FillAutoExpSchemeCombo();
  FillSchemaGrids();
  Changed();
  if (FHooks.Validate) FHooks.Validate();
  EnDisableControls();
  return true;
}

namespace odpages {
// The names of a campaign's schemas without the first one equal to `own`, ignoring case.
template <class List>
QStringList OtherNames(const List* list, const QString& own) {
  // Only the first match is left out, so a second schema with the same name still counts as taken:
  // own "a" in the list "A", "a", "B" gives "a", "B". The list type only needs Count() and items
  // with a name.
  QStringList out;
  bool skipped = false;
  for (int i = 0; i < list->Count(); ++i) {
    const QString name = list->GetItem(i)->name;
    if (!skipped && name.compare(own, Qt::CaseInsensitive) == 0) {
      skipped = true;
      continue;
    }
    out << name;
  }
  return out;
}
}  // namespace odpages

// Edits the current import schema, or a new one, in a modal dialog. The record is touched only
// after OK, so cancelling leaves the campaign as it was, and a new schema is simply freed. Returns
// true when something was stored.
bool TODCampaignPages::ShowImportSchemeDialog(bool isNew) {
  if (!FCampaign) return false;
  const int row = pvgImportSchemas->DataRow();
  std::unique_ptr<TImportConversion> fresh;
  TImportConversion* schema = nullptr;
  if (isNew) {
    if (!FEditable || !FCallList) return false;
    // Held by the unique_ptr until the list has accepted it, so each early return below frees it.
    fresh = std::make_unique<TImportConversion>(FCampaign->imports->Parent());
    fresh->mincnrlen = 1;
    fresh->maxcnrlen = 32;
    fresh->coltype = EColumnMatchType::cmt_occ_name;
    schema = fresh.get();
  } else {
    if (row < 0 || row >= FCampaign->imports->Count()) return false;
    schema = FCampaign->imports->GetItem(row);
  }
  const QString oldName = schema->name;
  // Settled before the dialog, because the default is held by name and a renamed schema would no
  // longer match. If "A" is the default and becomes "B", the default name has to become "B" too.
  const bool wasDefault = oldName == FCampaign->defaultImportSchemaName;
  TdlgODImportScheme d(this);
  d.SetEditable(FEditable);
  d.UpdateControls(*schema, FCallList ? FCallList->cf : nullptr);
  // The schema's own name is left out, so that it does not count as already taken by itself.
  d.SetUsedNames(odpages::OtherNames(FCampaign->imports, oldName));
  // The event loop runs while the dialog is open, so the right to edit may have changed in the
  // meantime; it is tested again. The same test discards the input of a dialog that was opened
  // only for viewing.
  if (d.MDISafeShowModal(this) != mrOk || !FEditable) return false;
  d.ReadFromControls(*schema);
  if (wasDefault) FCampaign->defaultImportSchemaName = schema->name;
  // Ownership passes to the list only when Add reports a position of 0 or more; only then does the
  // unique_ptr give the object up.
  if (fresh && FCampaign->imports->Add(fresh.get()) >= 0) fresh.release();
  FillAutoImportSchemeCombo();
  FillSchemaGrids();
  Changed();
  EnDisableControls();
  return true;
}

// The export counterpart of ShowImportSchemeDialog. The follow-up work is left to
// ExportSchemaStored, because a renamed export schema may be in use by auto export as well as
// being the default.
bool TODCampaignPages::ShowExportSchemeDialog(bool isNew) {
  if (!FCampaign) return false;
  const int row = pvgExportSchemas->DataRow();
  std::unique_ptr<TExportConversion> fresh;
  TExportConversion* schema = nullptr;
  if (isNew) {
    if (!FEditable || !FCallList) return false;
    fresh = std::make_unique<TExportConversion>(FCampaign->_exports->Parent());
    fresh->condition->category = 1;
    schema = fresh.get();
  } else {
    if (row < 0 || row >= FCampaign->_exports->Count()) return false;
    schema = FCampaign->_exports->GetItem(row);
  }
  const QString oldName = schema->name;
  TdlgODExportScheme d(this);
  d.SetEditable(FEditable);
  d.UpdateControls(*schema, FCallList ? FCallList->cf : nullptr);
  QStringList used = FCampaign->_exports->Count() ? odpages::OtherNames(FCampaign->_exports, oldName) : QStringList();
  // The default scheme's name is reserved as well: it is the first entry of the auto export combo,
  // and a schema of the same name could not be told from it there.
  used << QLatin1String(sODDefaultScheme);
  d.SetUsedNames(used);
  if (d.MDISafeShowModal(this) != mrOk || !FEditable) return false;
  d.ReadFromControls(*schema);
  if (fresh && FCampaign->_exports->Add(fresh.get()) >= 0) fresh.release();
  ExportSchemaStored(schema, oldName, isNew);
  return true;
}

// Brings the campaign into line after the schema at this row was stored: the default name follows
// a rename, then the combo and grid are refilled from the list.
void TODCampaignPages::ImportSchemaStored(int row, const QString& oldName, bool isNew) {
  if (!FCampaign || row < 0 || row >= FCampaign->imports->Count()) return;
  // A new schema has the empty old name: it becomes the default while the campaign has none.
  (void)isNew;
  if (oldName == FCampaign->defaultImportSchemaName) FCampaign->defaultImportSchemaName = FCampaign->imports->GetItem(row)->name;
  FillAutoImportSchemeCombo();
  FillSchemaGrids();
  Changed();
  EnDisableControls();
}

// Names are the only links to a schema, so they are updated before the combo is refilled;
// FillAutoExpSchemeCombo looks the schema up by the name stored here.
void TODCampaignPages::ExportSchemaStored(TExportConversion* schema, const QString& oldName, bool isNew) {
  if (!FCampaign || !schema) return;
  if (oldName == FCampaign->defaultExportSchemaName) FCampaign->defaultExportSchemaName = schema->name;
  // New schemas are kept out: their old name is empty, and an empty exportSchema stands for the
  // default scheme. Without the test, adding a schema would silently switch auto export from the
  // default scheme to the new one.
  if (!isNew && oldName == FCampaign->autoExportProcFinish->exportSchema) FCampaign->autoExportProcFinish->exportSchema = schema->name;
  FillAutoExpSchemeCombo();
  FillSchemaGrids();
  Changed();
  EnDisableControls();
}

// Works out all enabled states afresh from FEditable, the campaign and the check boxes. First
// everything gets the general state, then single controls are narrowed, so a special rule must
// stand after the two loops or they would undo it.
void TODCampaignPages::EnDisableControls() {
  const bool ed = FEditable;
  const bool current = FCampaign != nullptr;
  pageGeneral->setEnabled(current);
  pageContacts->setEnabled(current);
  for (QWidget* w : pageGeneral->findChildren<QWidget*>()) w->setEnabled(ed);
  // Walks from a widget up through its parents to see whether it is a grid or sits inside one.
  // Grids stay enabled so that their rows can be browsed and chosen when editing is off; the
  // pvgEditing option stops the edits instead. Group boxes are skipped because disabling one would
  // disable the grid within.
  const auto inGrid = [](const QWidget* w) {
    for (; w; w = w->parentWidget())
      if (qobject_cast<const VelmGrid::TVedavoGrid*>(w)) return true;
    return false;
  };
  for (QWidget* w : pageContacts->findChildren<QWidget*>())
    if (!inGrid(w) && !qobject_cast<QGroupBox*>(w) && !w->inherits("QScrollBar")) w->setEnabled(ed);
  // Single instance: no instance id, never destroyed, auto import offered.
  lblDefaultInstanceId->setVisible(!FSingleInstance);
  edDefaultInstanceId->setVisible(!FSingleInstance);
  if (FSingleInstance) {
    ++FSilent;
    // If the table has an entry for -1, the next change of any control stores it as the campaign's
    // setting. If not, the combo is left unselected and the stored value remains.
    odpages::ChooseValue(cbAutoDestroy, -1);
    --FSilent;
  }
  cbAutoDestroy->setEnabled(ed && !FSingleInstance);
  grpAutoImport->setVisible(FSingleInstance);
  cbRemoveOlderThan->setEnabled(ed && chbRemoveOlderThan->isChecked());
  velmseTotalNumberReached->setEnabled(ed && chbRemoveTotalNumber->isChecked());
  velmseGoDownTo->setEnabled(ed && chbRemoveTotalNumber->isChecked());
  // The labels copy the resulting state of the spin box, which is also off when the whole page is.
  lblGoDownTo->setEnabled(velmseGoDownTo->isEnabled());
  lblRecords->setEnabled(velmseGoDownTo->isEnabled());
  btnAddCustomField->setEnabled(ed && FCallList && FCallList->cf->Count() < odpages::kMaxCustomFields);
  btnDeleteCustomField->setEnabled(ed && CurrentCustomField() >= 0);
  aAddCustomField->setEnabled(btnAddCustomField->isEnabled());
  aDeleteCustomField->setEnabled(btnDeleteCustomField->isEnabled());
  pvgCustomFields->SetOptionOn(VelmGrid::pvgEditing, ed);
  btnAddImportSchema->setEnabled(ed && current && FCallList);
  btnAddExportSchema->setEnabled(ed && current && FCallList);
  for (VelmGrid::TVedavoGrid* g : {pvgImportSchemas, pvgExportSchemas}) g->SetOptionOn(VelmGrid::pvgEditing, ed);
  // The current row decides here, so these states have to be renewed when the schema grids'
  // current cell changes, which their OnCurrentCellChanged does.
  const auto hasRow = [](VelmGrid::TVedavoGrid* g) { return g->DataRowCount() > 0 && g->DataRow() >= 0; };
  // Properties does not depend on editing: a schema can be opened for viewing. The loop over the
  // page has just disabled this button if editing is off, and this line turns it on again.
  btnImportSchemaProps->setEnabled(hasRow(pvgImportSchemas));
  btnExportSchemaProps->setEnabled(hasRow(pvgExportSchemas));
  btnDeleteImportSchema->setEnabled(ed && hasRow(pvgImportSchemas));
  btnDeleteExportSchema->setEnabled(ed && hasRow(pvgExportSchemas));
  for (const auto& [action, button] : FSchemaMenu) action->setEnabled(button->isEnabled());
  const bool silence = ed && chbSilence->isChecked();
  dtpSilentStart->setEnabled(silence);
  dtpSilentEnd->setEnabled(silence);
  lblSilentTo->setEnabled(silence);
  // An option row's caption follows its control.
  const auto enableRow = [](QWidget* field, bool on) {
    field->setEnabled(on);
    QWidget* box = field->parentWidget();
    // Finds the caption through the form layout of the field's parent. A field without such a
    // layout or without a caption is just switched by itself.
    if (auto* form = qobject_cast<QFormLayout*>(box ? box->layout() : nullptr))
      if (QWidget* caption = form->labelForField(field)) caption->setEnabled(on);
  };
  // Auto export is offered only while the campaign has an export schema; current is tested first,
  // as FCampaign may be null. The check box keeps its tick when disabled, so its options also
  // depend on exportOn and not on the tick alone.
  const bool exportOn = ed && current && FCampaign->_exports->Count() > 0;
  chbAutoExport->setEnabled(exportOn);
  for (QWidget* w : {static_cast<QWidget*>(cbAutoExpFormat), static_cast<QWidget*>(cbAutoExpScheme),
                     static_cast<QWidget*>(cbAutoExpProtocol), static_cast<QWidget*>(edAutoExpURL)})
    enableRow(w, exportOn && chbAutoExport->isChecked());
  // The same rule for auto import, which needs an import schema. In a campaign that is not single
  // instance the whole section is hidden anyway, and the states set here have no visible effect.
  const bool importOn = ed && current && FCampaign->imports->Count() > 0;
  chbAutoImport->setEnabled(importOn);
  const bool importOptions = importOn && chbAutoImport->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(cbAutoImportFormat), static_cast<QWidget*>(cbAutoImportSchema),
                     static_cast<QWidget*>(cbAutoImportProtocol), static_cast<QWidget*>(edAutoImportURL),
                     static_cast<QWidget*>(cbAutoImportPeriod), static_cast<QWidget*>(edAutoImportFilePattern),
                     static_cast<QWidget*>(edAutoImportSkipExt), static_cast<QWidget*>(cbAutoImportAfterUploadAction)})
    enableRow(w, importOptions);
  // The receipt row's caption is its check box, which follows the section's check box.
  chbAutoImportWriteReceipt->setEnabled(importOptions);
  // Three conditions in a chain: the section is available, auto import is ticked, and the receipt
  // is ticked.
  edAutoImportReceiptFile->setEnabled(importOptions && chbAutoImportWriteReceipt->isChecked());
}
