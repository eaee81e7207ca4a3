/*
 * Lets the user edit the general IDS settings and the action and log mode of single intrusion
 * rules, and saves both in one write of the IDS file. Settings wait in the controls; rule edits
 * wait in FPending under their record ids, and CellText shows them in place of the stored mode.
 * The mediator connects the grid with the form and maps grid rows to the editor's records through
 * the two filters. A successful Save replaces the table editor, so record pointers must not be
 * kept across it.
 */
#include "forms/security/SPMIntrusions.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "common/VelmAdminStr.h"
#include "common/VelmIni.h"
#include "core/InternMessages.h"
#include "core/MessageDlg.h"
#include "forms/security/SPMFile.h"
#include "forms/security/SPMNodes.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridColumns.h"
#include "qtvcl/MessageBus.h"

namespace SPM {

using KDB_SPMDb::TIDSMode;
using KDB_SPMDb::TIntrusionRecord;
using KDB_SPMDb::TIntrusionTableEditor;

namespace {

TfrmSPMIntrusions* g_spmids_window = nullptr;
// Posted to the window itself on activation, so the check for a newer file, which may ask the user
// something, runs after the activation event has ended.
constexpr quint32 kSpmIdsFormActivated = 2025;
// The order is part of the data: a text's index is the numeric class of the record. Class 4 is
// "Attempted Recon", and in a filter list, where "All" comes first, it has index 5.
const char* const kSpmIdsClasses[] = {"Attempted Admin", "Trojan Activity", "Non Standard Protocol", "Bad Unknown",
                                      "Attempted Recon", "Attempted Dos",   "Misc Activity",         "Network Scan"};
const char* const kSpmIdsPriorities[] = {"Low", "Medium", "High"};
// The index is both the enum value and the combo box index, so 0 is Deny and 1 is Permit.
// Reordering the texts would change what is saved.
const char* const kSpmIdsActions[] = {"Deny", "Permit"};
const char* const kSpmIdsLogs[] = {"Disabled", "Enabled"};

QComboBox* spmids_combo(QWidget* parent, const char* name, QStringList items) {
  auto* c = new QComboBox(parent);
  c->setObjectName(QLatin1String(name));
  c->addItems(items);
  c->setCurrentIndex(0);
  return c;
}

QStringList spmids_list(const char* const* texts, int n, bool all) {
  QStringList l;
  // Shifts each text by one, so a filter index n above 0 stands for the value n - 1.
  if (all) l << QStringLiteral("All");
  for (int i = 0; i < n; ++i) l << QLatin1String(texts[i]);
  return l;
}

}  // namespace

QString IntrusionClassText(int cls) { return cls >= 0 && cls < 8 ? QLatin1String(kSpmIdsClasses[cls]) : QString(); }
QString IntrusionPriorityText(int p) { return p >= 0 && p < 3 ? QLatin1String(kSpmIdsPriorities[p]) : QString(); }
// Only the lowest bit is used, which keeps the index inside the two texts: a value of 2 shows as
// "Deny". The class and priority texts give an empty string for a value out of range instead.
QString IntrusionActionText(TIntrusionAction a) { return QLatin1String(kSpmIdsActions[int(a) & 1]); }
QString IntrusionLogText(TIntrusionLog l) { return QLatin1String(kSpmIdsLogs[int(l) & 1]); }

// The reverse of IntrusionActionText, ignoring case, so "permit" gives value 1. Any other text
// raises TSPMException, which SetCellText catches and shows.
TIntrusionAction StrToIntrusionAction(const QString& text) {
  for (int i = 0; i < 2; ++i)
    if (text.compare(QLatin1String(kSpmIdsActions[i]), Qt::CaseInsensitive) == 0) return TIntrusionAction(i);
  throw TSPMException(QStringLiteral("'%1' is not a valid action value").arg(text));
}

TIntrusionLog StrToIntrusionLog(const QString& text) {
  for (int i = 0; i < 2; ++i)
    if (text.compare(QLatin1String(kSpmIdsLogs[i]), Qt::CaseInsensitive) == 0) return TIntrusionLog(i);
  throw TSPMException(QStringLiteral("'%1' is not a valid log value").arg(text));
}

TfrmSPMIntrusions* frmSPMIntrusions() { return g_spmids_window; }

// ---- the intrusions grid's mediator ---------------------------------------------------------------

void TIntrusionsMediator::SetGrid(VelmGrid::TVedavoGrid* grid) {
  if (grid == FGrid) return;
  if (FGrid && FGrid->Mediator() == this) FGrid->SetMediator(nullptr);
  FGrid = grid;
  if (FGrid) FGrid->SetMediator(this);
  // Also runs when the grid was set to null; then just the filter list is rebuilt.
  UpdateMediator();
}

void TIntrusionsMediator::SetEditor(TIntrusionTableEditor* editor) {
  // The same pointer is ignored, so a changed editor behind an unchanged pointer needs
  // UpdateMediator, as Load calls it. The mediator does not own the editor; the form queries and
  // releases it.
  if (editor == FEditor) return;
  FEditor = editor;
  UpdateMediator();
}

bool TIntrusionsMediator::GetFiltered() {
  // An index of 0 is "All" and -1 is no selection; neither filters. The answer is kept in
  // FFiltered, which RowCount and RowRecord use, so it changes only together with the list built
  // in UpdateMediator.
  FFiltered = FForm->IntrusionPriorityFilter() > 0 || FForm->IntrusionClassFilter() > 0;
  return FFiltered;
}

void TIntrusionsMediator::FilterRecord(const TIntrusionRecord& r, bool& accept) {
  const int pf = FForm->IntrusionPriorityFilter(), cf = FForm->IntrusionClassFilter();
  // Both filters must accept the record. A high priority record has the value 2, and "High" has
  // the index 3 in the filter, so 3 == 2 + 1 lets it through.
  accept = (pf <= 0 || pf == int(r.Priority) + 1) && (cf <= 0 || cf == int(r.Cls) + 1);
}

void TIntrusionsMediator::UpdateMediator() {
  // Holds the editor indexes of the accepted records. If records 1 and 4 of five pass, the list is
  // {1, 4} and grid row 1 shows record 4. Without a filter it stays empty and a row is the editor
  // index itself.
  FFilter.clear();
  if (GetFiltered() && FEditor)
    for (int i = 0; i < FEditor->RecordCount(); ++i) {
      bool accept = true;
      FilterRecord(*FEditor->Item(i), accept);
      if (accept) FFilter.push_back(i);
    }
  // The list is already rebuilt at this point, so RowCount and RowRecord are right even with no
  // grid attached.
  if (!FGrid || FGrid->Mediator() != this) return;
  // An open cell editor belongs to a row that may now show another record, so its text must not be
  // written there.
  if (FGrid->EditorMode()) FGrid->CancelEdit();
  FGrid->UpdateRowCount();
  FGrid->InvalidateGrid();  // a position holds another record now
}

int TIntrusionsMediator::RowCount() const {
  if (!FEditor) return 0;
  return FFiltered ? int(FFilter.size()) : FEditor->RecordCount();
}

TIntrusionRecord* TIntrusionsMediator::RowRecord(int row) const {
  // Null for a row outside the current list, also for -1; the callers treat that as an empty cell
  // or a refused edit.
  if (!FEditor || row < 0 || row >= RowCount()) return nullptr;
  return FEditor->Item(FFiltered ? FFilter[std::size_t(row)] : row);
}

void TIntrusionsMediator::GetRootChild(VelmGrid::TVedavoGrid*, int index, VelmGrid::TVedavoGridRowInfo& info) {
  // Rows count from 0 here, so -1 is a number that no row has. The same -1 is passed where the row
  // is read back.
  info.Data = IntToRowData(index, -1);
}

QVariant TIntrusionsMediator::GetCellValue(VelmGrid::TVedavoGrid*, int tag, VelmGrid::TRowData row,
                                           VelmGrid::TGetCellValuePurpose) {
  // Asks the form and not the record, so that edits still waiting in FPending are shown.
  return row ? FForm->CellText(RowDataToInt(row, -1), tag) : QString();
}

void TIntrusionsMediator::SetCellValue(VelmGrid::TVedavoGrid*, int tag, VelmGrid::TRowData row, const QVariant& value) {
  if (row) FForm->SetCellText(RowDataToInt(row, -1), tag, value.toString());
}

void TIntrusionsMediator::SetCellEditType(VelmGrid::TVedavoGrid*, int tag, VelmGrid::TRowData row,
                                          VelmGrid::TEditType& editType) {
  // Only the action and log columns can be edited; for the others the grid is told there is no
  // editor.
  editType = row && (tag == igciAction || tag == igciLog) ? VelmGrid::TEditType::etComboBox : VelmGrid::TEditType::etNone;
}

void TIntrusionsMediator::SetCellEditControl(VelmGrid::TVedavoGrid*, int tag, VelmGrid::TRowData, VelmGrid::TEditType,
                                             QWidget*& editControl) {
  if (tag != igciAction && tag != igciLog) return;
  // One combo box serves both columns. It is created at the first edit as a child of the form,
  // which destroys it, and its items are replaced each time because the two columns offer
  // different texts.
  if (!FCombo) {
    FCombo = new QComboBox(FForm);
    FCombo->setObjectName(QStringLiteral("cbIntrusionMode"));
    FCombo->hide();
  }
  FCombo->clear();
  FCombo->addItems(tag == igciAction ? spmids_list(kSpmIdsActions, 2, false) : spmids_list(kSpmIdsLogs, 2, false));
  editControl = FCombo;
}

// ---- the window -----------------------------------------------------------------------------------

TfrmSPMIntrusions::TfrmSPMIntrusions(QWidget* parent)
    : QWidget(parent), FIntrusionsMediator(std::make_unique<TIntrusionsMediator>(this)) {
  g_spmids_window = this;
  // This already runs UpdateMediator, before the filter boxes and the grid exist, so the functions
  // it reaches have to cope with null controls. The editor queried here is released in the
  // destructor.
  FIntrusionsMediator->SetEditor(
      static_cast<TIntrusionTableEditor*>(SPMDb().Tables(TSPMTableId::spmtiIntrusion).QueryEditor()));
  setObjectName(QStringLiteral("frmSPMIntrusions"));
  setWindowTitle(QStringLiteral("Intrusion Detection System (Demo)"));
  setAttribute(Qt::WA_DeleteOnClose);
  resize(640, 460);
  auto* v = new QVBoxLayout(this);
  pcPages = new QTabWidget(this);
  pcPages->setObjectName(QStringLiteral("pcPages"));

  // Settings.
  auto* settings = new QWidget;
  auto* sv = new QVBoxLayout(settings);
  auto* intro = new QLabel(QStringLiteral(
      "The classifications of Intrusion Detection System attacks are ordered into three priorities: high, medium and "
      "low. High priority is most severe, low the least severe. Select action to specify whether to Permit or Deny "
      "specific priority attacks. Clicking on the 'Details >' button shows attacks included in appropriate priority."));
  intro->setWordWrap(true);
  sv->addWidget(intro);
  chkEnableIDS = new QCheckBox(QStringLiteral("Enable IDS module"));
  chkEnableIDS->setObjectName(QStringLiteral("chkEnableIDS"));
  sv->addWidget(chkEnableIDS);
  const char* const groups[] = {"Low priority intrusions", "Medium priority intrusions", "High priority intrusions"};
  QGroupBox* boxes[3] = {};
  // Counts down so that the high priority group comes out on top. The index p is the priority
  // value, which the control arrays, IntrusionMode and ShowIntrusions share.
  for (int p = 2; p >= 0; --p) {
    auto* g = new QGroupBox(QLatin1String(groups[p]));
    auto* gl = new QHBoxLayout(g);
    gl->addWidget(new QLabel(QStringLiteral("Action:")));
    cbAction[p] = spmids_combo(g, p == 2 ? "cbActionHigh" : p == 1 ? "cbActionMedium" : "cbActionLow",
                               spmids_list(kSpmIdsActions, 2, false));
    gl->addWidget(cbAction[p]);
    chkLog[p] = new QCheckBox(QStringLiteral("Log to intrusions log"), g);
    chkLog[p]->setObjectName(QLatin1String(p == 2 ? "chkLogHigh" : p == 1 ? "chkLogMedium" : "chkLogLow"));
    gl->addWidget(chkLog[p]);
    gl->addStretch();
    btDetails[p] = new QPushButton(QStringLiteral("Details >"), g);
    btDetails[p]->setObjectName(QLatin1String(p == 2 ? "btDetailsHigh" : p == 1 ? "btDetailsMedium" : "btDetailsLow"));
    gl->addWidget(btDetails[p]);
    boxes[p] = g;
    sv->addWidget(g);
    connect(cbAction[p], &QComboBox::currentIndexChanged, this, [this] {
      // FUpdating is set while InternalLoad_Settings fills the controls, so only changes made by
      // the user mark the window as modified.
      if (!FUpdating) SetModified(true);
    });
    connect(chkLog[p], &QCheckBox::toggled, this, [this] {
      if (!FUpdating) SetModified(true);
    });
    connect(btDetails[p], &QPushButton::clicked, this, [this, p] { ShowIntrusions(p); });
  }
  auto* scan = new QGroupBox(QStringLiteral("Port scan"));
  auto* scl = new QHBoxLayout(scan);
  scl->addWidget(new QLabel(QStringLiteral("Action: Detect")));
  chkLogPortScan = new QCheckBox(QStringLiteral("Log to intrusions log"), scan);
  chkLogPortScan->setObjectName(QStringLiteral("chkLogPortScan"));
  scl->addWidget(chkLogPortScan);
  scl->addStretch();
  sv->addWidget(scan);
  sv->addStretch();
  connect(chkEnableIDS, &QCheckBox::toggled, this, [this] {
    if (!FUpdating) SetModified(true);
  });
  connect(chkLogPortScan, &QCheckBox::toggled, this, [this] {
    if (!FUpdating) SetModified(true);
  });
  pcPages->addTab(settings, QStringLiteral("Settings"));

  // Intrusion rules.
  auto* rules = new QWidget;
  auto* rv = new QVBoxLayout(rules);
  auto* filters = new QHBoxLayout;
  filters->addWidget(new QLabel(QStringLiteral("Priority")));
  cbPriorityFilter = spmids_combo(rules, "cbPriorityFilter", spmids_list(kSpmIdsPriorities, 3, true));
  filters->addWidget(cbPriorityFilter);
  filters->addWidget(new QLabel(QStringLiteral("Class")));
  cbClassFilter = spmids_combo(rules, "cbClassFilter", spmids_list(kSpmIdsClasses, 8, true));
  filters->addWidget(cbClassFilter);
  filters->addStretch();
  rv->addLayout(filters);
  grIntrusions = new VelmGrid::TVedavoGrid(rules);
  grIntrusions->setObjectName(QStringLiteral("grIntrusions"));
  grIntrusions->SetSelectionType(VelmGrid::TSelectionType::stOneCell);
  {
    const struct {
      int tag;
      const char* caption;
      int width;
    } columns[] = {{igciName, "Name", 170},  {igciClass, "Class", 130}, {igciPriority, "Priority", 60},
                   {igciAction, "Action", 60}, {igciLog, "Log", 60},     {igciURL, "Reference URL", 100}};
    // The tag is what the grid hands back to the mediator, and from there it reaches CellText and
    // SetCellText as the column.
    for (const auto& c : columns) {
      auto* col = new VelmGrid::TVedavoGridColumn(this);
      col->SetGrid(grIntrusions);
      col->SetTag(c.tag);
      col->SetHeaderCaption(QLatin1String(c.caption));
      col->SetWidth(c.width);
      // Just the URL column takes up the spare width; the others keep the widths listed above.
      col->WidthConstraints()->SetAutoStretch(c.tag == igciURL);
    }
  }
  grIntrusions->SetOptionOn(VelmGrid::pvgEditing, true);
  grIntrusions->SetOptionOn(VelmGrid::pvgColumnsFillClientArea, true);
  rv->addWidget(grIntrusions);
  // Rows are chosen when the filter changes and not when they are drawn, so each change of a
  // filter box rebuilds the list.
  connect(cbPriorityFilter, &QComboBox::currentIndexChanged, this, [this] { FIntrusionsMediator->UpdateMediator(); });
  connect(cbClassFilter, &QComboBox::currentIndexChanged, this, [this] { FIntrusionsMediator->UpdateMediator(); });
  pcPages->addTab(rules, QStringLiteral("Intrusion Rule Settings"));

  // Log and statistics: no data source.
  auto placeholder = [](const QStringList& columns, bool statistics) {
    auto* w = new QWidget;
    auto* l = new QVBoxLayout(w);
    auto* f = new QHBoxLayout;
    f->addWidget(new QLabel(QStringLiteral("Priority")));
    f->addWidget(spmids_combo(w, statistics ? "cbStatisticsPriority" : "cbLogPriority", spmids_list(kSpmIdsPriorities, 3, true)));
    f->addWidget(new QLabel(QStringLiteral("Class")));
    f->addWidget(spmids_combo(w, statistics ? "cbStatisticsClass" : "cbLogClass", spmids_list(kSpmIdsClasses, 8, true)));
    if (statistics) {
      f->addWidget(new QLabel(QStringLiteral("Time")));
      QComboBox* time = spmids_combo(w, "cbStatisticsTime",
                                     {QStringLiteral("All"), QStringLiteral("Show statistics for the last minute"),
                                      QStringLiteral("Show statistics for the last hour"), QStringLiteral("Show statistics for the last day"),
                                      QStringLiteral("Show statistics for the last week"),
                                      QStringLiteral("Show statistics for the last month"),
                                      QStringLiteral("Show statistics for the last year")});
      // The list shows the long texts; the box itself does not widen the window.
      time->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
      time->setMinimumContentsLength(14);
      f->addWidget(time);
    }
    f->addStretch();
    l->addLayout(f);
    if (statistics) {
      auto* counts = new QGroupBox(QStringLiteral("Intrusions"), w);
      counts->setObjectName(QStringLiteral("gbStatisticsIntrusions"));
      auto* cl = new QHBoxLayout(counts);
      for (const char* label : {"High:", "Medium:", "Low:", "Port scans:"}) {
        cl->addWidget(new QLabel(QLatin1String(label), counts));
        // A fixed text: nothing here updates these counts.
        cl->addWidget(new QLabel(QStringLiteral("0"), counts));
        cl->addSpacing(16);
      }
      cl->addStretch();
      l->addWidget(counts);
    }
    // The table gets its headings but no rows, and the filter boxes above it have no handlers.
    auto* g = new QTableWidget(0, int(columns.size()), w);
    g->setHorizontalHeaderLabels(columns);
    g->verticalHeader()->hide();
    l->addWidget(g);
    return w;
  };
  pcPages->addTab(placeholder({QStringLiteral("Line"), QStringLiteral("Count"), QStringLiteral("Date"),
                               QStringLiteral("Description"), QStringLiteral("Direction"), QStringLiteral("Remote Address"),
                               QStringLiteral("Attack Class"), QStringLiteral("Priority"), QStringLiteral("Action"),
                               QStringLiteral("Reference URL")},
                              false),
                  QStringLiteral("Log"));
  pcPages->addTab(placeholder({QStringLiteral("Name"), QStringLiteral("Class"), QStringLiteral("Count"),
                               QStringLiteral("Priority"), QStringLiteral("Action"), QStringLiteral("Log"),
                               QStringLiteral("Reference URL")},
                              true),
                  QStringLiteral("Statistics"));
  v->addWidget(pcPages, 1);

  auto* bottom = new QHBoxLayout;
  btApply = new QPushButton(QStringLiteral("&Apply"), this);
  btApply->setObjectName(QStringLiteral("btApply"));
  btApply->setEnabled(false);
  btClose = new QPushButton(QStringLiteral("&Close"), this);
  btClose->setObjectName(QStringLiteral("btClose"));
  btClearLog = new QPushButton(QStringLiteral("Clear Log"), this);
  btClearLog->setObjectName(QStringLiteral("btClearLog"));
  btResetStatistics = new QPushButton(QStringLiteral("Reset Statistics"), this);
  btResetStatistics->setObjectName(QStringLiteral("btResetStatistics"));
  btTest = new QPushButton(QStringLiteral("Test"), this);
  btTest->setObjectName(QStringLiteral("btTest"));
  btTest->hide();
  for (QPushButton* b : {btApply, btClose, btClearLog, btResetStatistics}) bottom->addWidget(b);
  bottom->addStretch();
  bottom->addWidget(new QPushButton(QStringLiteral("Help"), this));
  bottom->addWidget(btTest);
  v->addLayout(bottom);
  connect(btTest, &QPushButton::clicked, this, [this] { grIntrusions->SetEditorMode(!grIntrusions->EditorMode()); });
  connect(btApply, &QPushButton::clicked, this, [this] { Apply(); });
  connect(btClose, &QPushButton::clicked, this, &QWidget::close);
  connect(pcPages, &QTabWidget::currentChanged, this, [this] { UpdatePageButtons(); });
  // Registered for the messages that event() handles, such as logout and reconnect.
  qtvcl::MessageBus::RegisterWindow(this);
  UpdatePageButtons();
  ReadFormPlacement(this, false);
  // Comes after the columns and filters are complete, since attaching the grid counts its rows at
  // once. Load follows and fills the settings.
  FIntrusionsMediator->SetGrid(grIntrusions);
  Load();
}

TfrmSPMIntrusions::~TfrmSPMIntrusions() {
  SaveFormPlacement(this);
  // The mediator goes before the grid, the editor with it.
  FIntrusionsMediator->SetGrid(nullptr);
  FIntrusionsMediator->SetEditor(nullptr);
  // Pairs with QueryEditor in the constructor. It comes after the mediator has dropped its
  // pointer, so no row can still reach a released record.
  SPMDb().Tables(TSPMTableId::spmtiIntrusion).ReleaseEditor();
  if (g_spmids_window == this) g_spmids_window = nullptr;
}

void TfrmSPMIntrusions::UpdatePageButtons() {
  // The page numbers follow the order of the addTab calls: 2 is Log and 3 is Statistics. A page
  // inserted before them needs new numbers here.
  btClearLog->setVisible(pcPages->currentIndex() == 2);
  btResetStatistics->setVisible(pcPages->currentIndex() == 3);
}

void TfrmSPMIntrusions::SetModified(bool v) {
  FModified = v;
  btApply->setEnabled(v);
  // With unsaved changes the button reads Cancel, but it still just closes the window; closeEvent
  // then asks about the changes.
  btClose->setText(v ? QStringLiteral("&Cancel") : QStringLiteral("&Close"));
}

bool TfrmSPMIntrusions::Load() {
  // Pending rule edits are dropped, so the grid shows the modes as they are read and not the old
  // edits over them.
  FPending.clear();
  const bool ok = SPMDb().Files(TSPMFileId::spmfiIDS).Load([this] {
    InternalLoad_Settings();
    FIntrusionsMediator->UpdateMediator();
  });
  if (ok) SetModified(false);
  return ok;
}

void TfrmSPMIntrusions::InternalLoad_Settings() {
  const KDB_SPMDb::TIDSConfig* c = SPMDbModule().IDSConfig();
  // Without a configuration the controls stay as they are.
  if (!c) return;
  // Filling the controls fires their change signals; without this flag each load would mark the
  // window as modified.
  FUpdating = true;
  chkEnableIDS->setChecked(c->IDSMode == TIDSMode::idsmEnabled);
  for (int p = 0; p < 3; ++p) {
    // Works because the combo box lists the actions in the order of their enum values.
    cbAction[p]->setCurrentIndex(int((*c->IntrusionMode)[p]->Action));
    chkLog[p]->setChecked(LogToBool((*c->IntrusionMode)[p]->Log));
  }
  chkLogPortScan->setChecked(LogToBool(c->PortScanMode->Log));
  FUpdating = false;
}

void TfrmSPMIntrusions::InternalSave_Settings() {
  TSPMStructure& s = SPMDb().Structures(TSPMStructureId::spmsiIDSConfig);
  auto* c = dynamic_cast<KDB_SPMDb::TIDSConfig*>(s.OpenEditor());
  // The settings can be written only into an open editor, so this method is called from the
  // routine that Save passes to the file's write.
  SPMAssert(c != nullptr, "UI\\AdminUI\\Forms\\SPMIntrusions: IDS settings without editor");
  // Marked as modified at each save without comparing values, even when only rules were edited.
  s.SetModified(true);
  c->IDSMode = chkEnableIDS->isChecked() ? TIDSMode::idsmEnabled : TIDSMode::idsmDisabled;
  // A combo box without a selection has the index -1, which is stored as 0, that is Deny.
  for (int p = 0; p < 3; ++p) {
    (*c->IntrusionMode)[p]->Action = TIntrusionAction(cbAction[p]->currentIndex() < 0 ? 0 : cbAction[p]->currentIndex());
    (*c->IntrusionMode)[p]->Log = BoolToLog(chkLog[p]->isChecked());
  }
  c->PortScanMode->Log = BoolToLog(chkLogPortScan->isChecked());
}

bool TfrmSPMIntrusions::Save() {
  // A write that did not go through keeps the edited rules: the editor is renewed only after one
  // that did.
  const bool ok = SPMDb().Files(TSPMFileId::spmfiIDS).Save([this] {
    // Settings and rules are changed inside the same write, so they are submitted together.
    InternalSave_Settings();
    TIntrusionTableEditor* editor = FIntrusionsMediator->Editor();
    for (const auto& [id, mode] : FPending) {
      // Looked up by id at this moment, because the rows and the record pointers seen while
      // editing may no longer match the table.
      TIntrusionRecord* r = editor ? editor->FindByRecId(id) : nullptr;
      if (!r) continue;  // the intrusion went meanwhile
      // The changes go into the record that EditRecord returns; r serves only to find it.
      auto* w = static_cast<TIntrusionRecord*>(editor->EditRecord(r));
      w->Mode->Action = mode.first;
      w->Mode->Log = mode.second;
    }
  });
  if (!ok) return false;
  // Cleared only after a successful write, so a failed one can be tried again with the same edits.
  // It comes before the new editor is attached, so the grid shows the stored modes.
  FPending.clear();
  SetModified(false);
  InternalAfterSave();
  return true;
}

void TfrmSPMIntrusions::InternalAfterSave() {
  // A new editor over the module as the system has it now.
  TSPMTable& t = SPMDb().Tables(TSPMTableId::spmtiIntrusion);
  // The mediator lets go before the release, so it holds no pointer to a released editor. Passing
  // through null also makes SetEditor accept the new editor if it happens to have the old address.
  FIntrusionsMediator->SetEditor(nullptr);
  t.ReleaseEditor();
  // Refreshed between the release and the new query, so the new editor starts from the refreshed
  // data.
  SPMDbModule().RefreshAll();
  FIntrusionsMediator->SetEditor(static_cast<TIntrusionTableEditor*>(t.QueryEditor()));
}

void TfrmSPMIntrusions::Apply() {
  if (FModified) Save();
}

// The mediator asks for this during the constructor, before the box exists; 0 then means no
// filter.
int TfrmSPMIntrusions::IntrusionPriorityFilter() const { return cbPriorityFilter ? cbPriorityFilter->currentIndex() : 0; }
void TfrmSPMIntrusions::SetIntrusionPriorityFilter(int v) { cbPriorityFilter->setCurrentIndex(v); }
int TfrmSPMIntrusions::IntrusionClassFilter() const { return cbClassFilter ? cbClassFilter->currentIndex() : 0; }
void TfrmSPMIntrusions::SetIntrusionClassFilter(int v) { cbClassFilter->setCurrentIndex(v); }

void TfrmSPMIntrusions::ShowIntrusions(int priority) {
  pcPages->setCurrentIndex(1);
  // Skips the "All" entry: the Details button of the high group passes 2 and selects index 3,
  // "High". The class filter keeps its selection, so the list can be narrower than the priority
  // alone.
  SetIntrusionPriorityFilter(priority + 1);
}

int TfrmSPMIntrusions::RowCount() const { return FIntrusionsMediator->RowCount(); }

QString TfrmSPMIntrusions::CellText(int row, int column) const {
  const TIntrusionRecord* r = FIntrusionsMediator->RowRecord(row);
  if (!r) return QString();
  // These numbers have to match the igci tags given to the columns in the constructor; a change
  // there needs the same change here.
  switch (column) {
    case 0: return r->Name;
    case 1: return IntrusionClassText(int(r->Cls));
    case 2: return IntrusionPriorityText(int(r->Priority));
    case 3:
    case 4: {
      // A pending edit wins over the stored mode. Both halves come from the same place, because
      // FPending keeps the action and the log together as a pair.
      auto it = FPending.find(r->RecId());
      const TIntrusionAction a = it != FPending.end() ? it->second.first : r->Mode->Action;
      const TIntrusionLog l = it != FPending.end() ? it->second.second : r->Mode->Log;
      return column == 3 ? IntrusionActionText(a) : IntrusionLogText(l);
    }
    case 5: return r->URL;
    default: return QString();
  }
}

bool TfrmSPMIntrusions::SetCellText(int row, int column, const QString& text) {
  const TIntrusionRecord* r = FIntrusionsMediator->RowRecord(row);
  if (!r || (column != igciAction && column != igciLog)) return false;
  try {
    auto it = FPending.find(r->RecId());
    // Starts from the pending pair or else from the stored one, so editing one half keeps the
    // other. With Deny and Disabled stored, setting the log to Enabled gives Deny and Enabled;
    // setting the action to Permit after that gives Permit and Enabled.
    std::pair<TIntrusionAction, TIntrusionLog> mode =
        it != FPending.end() ? it->second : std::pair{r->Mode->Action, r->Mode->Log};
    if (column == igciAction)
      mode.first = StrToIntrusionAction(text);
    else
      mode.second = StrToIntrusionLog(text);
    // Reached only when the text was valid, so a refused value leaves FPending as it was. The key
    // is the record id, since the row number changes with the filters.
    FPending[r->RecId()] = mode;
  } catch (const TSPMException& e) {
    ShowErrorDlg(e.Message());
    return false;
  }
  grIntrusions->InvalidateGrid();
  SetModified(true);
  return true;
}

void TfrmSPMIntrusions::TryLoadNew() {
  // FModified is passed along because loading replaces the settings and drops the pending edits.
  SPMDb().Files(TSPMFileId::spmfiIDS).TryLoadNew([this] { Load(); }, FModified);
}

void TfrmSPMIntrusions::closeEvent(QCloseEvent* e) {
  if (!FForceClose && FModified) {
    const int r = VelmMessageDlg(QStringLiteral("Save changes?"), mtConfirmation, mbYes | mbNo | mbCancel, 0);
    // Yes closes the window only if the save succeeds, so a failed write does not lose the edits.
    // No falls through and closes without saving.
    if (r == mrCancel || (r == mrYes && !Save())) {
      e->ignore();
      return;
    }
  }
  e->accept();
}

bool TfrmSPMIntrusions::event(QEvent* e) {
  if (e->type() == qtvcl::BusMessageEvent::EventType()) {
    const quint32 msg = static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg;
    if (msg == VELM_ADMIN_LOGOUT) {
      // Must be set before close(), which runs closeEvent at once; the window then closes without
      // asking and unsaved changes are dropped.
      FForceClose = true;
      close();
    } else if (msg == VELM_ADMIN_DISPATH_RECONNECT) {
      Load();
    } else if (msg == kSpmIdsFormActivated) {
      TryLoadNew();
    }
    // Bus messages end here, known or not; other events go on to QWidget.
    return true;
  }
  if (e->type() == QEvent::WindowActivate) qtvcl::MessageBus::Post(this, kSpmIdsFormActivated);
  return QWidget::event(e);
}

}  // namespace SPM
