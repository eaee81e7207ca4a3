#include "core/ServerRecords.h"
#include "core/SharedNames.h"
#include "common/AdminGlyphs.h"
#include "common/DrawTools.h"

#include "CADConfig.h"

#include "ACDDef.h"
#include "CADCodeListImport.h"
#include "CADCodeListImport_Dlg.h"
#include "GridCellEditors.h"
#include "ACDConfig.h"

#include <QAction>
#include <QCollator>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>
#include <tuple>

#include "common/VelmIni.h"
#include "core/CADTemplates.h"
#include "core/CentralLists.h"
#include "core/DBMgrConnection.h"
#include "core/DllErrors.h"
#include "core/Globals.h"
#include "core/MessageDlg.h"
#include "core/SystemServices.h"
#include "core/VelmProfiles.h"
#include "core/VelmExceptions.h"
#include "core/InternMessages.h"
#include "core/VelmConnection.h"
#include "qtvcl/MessageBus.h"
#include "grid/StrictVelmControls.h"

namespace cadconfigform {
// The settings of the window: the location filter chosen last.
const char* const kCADSection = "TfrmCADConfig";
const char* const kCADFilterKey = "SystemFilterID";

constexpr int kRightCAD = 68;  // artCAD

QTableWidget* Grid(QWidget* parent, const char* name, const QStringList& headers) {
  auto* g = new QTableWidget(0, int(headers.size()), parent);
  g->setObjectName(QLatin1String(name));
  g->setHorizontalHeaderLabels(headers);
  g->verticalHeader()->hide();
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->setSelectionMode(QAbstractItemView::SingleSelection);
  g->horizontalHeader()->setStretchLastSection(true);
  return g;
}

QAction* Action(QObject* owner, const QString& text) { return new QAction(text, owner); }

// The status cell of a level: the stop or warning glyph, no text.
QTableWidgetItem* StatusItem(TObjectConflictType level) {
  auto* item = new QTableWidgetItem;
  SetItemGlyph(item, ConflictGlyph(level));
  return item;
}

// The name of a list item for a clone proposal.
QString CloneName(const QString& name) { return QStringLiteral("Clone of %1").arg(name); }

// The name of a service's kind.
QString KindOf(const TVelmSystemService* s) {
  const QString kind = SystemServiceName(int(s->ServiceType));
  return kind.isEmpty() ? QStringLiteral("System Service") : kind;
}

}  // namespace cadconfigform

using namespace cadconfigform;

TfrmCADConfig::TfrmCADConfig(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TfrmCADConfig"));
  setWindowTitle(QStringLiteral("Call Attached Data"));
  setAttribute(Qt::WA_DeleteOnClose);
  resize(900, 560);
  OnInputName = [this](const QString& prompt, QString& value) {
    return InputQueryUtf8(windowTitle(), prompt, 32, value);
  };
  pcCAD = new QTabWidget(this);
  pcCAD->setObjectName(QStringLiteral("pcCAD"));

  // Templates page: the list on the left, the shown template on the right.
  tsTemplates = new QWidget;
  tsTemplates->setObjectName(QStringLiteral("tsTemplates"));
  pvgTemplates = Grid(tsTemplates, "pvgTemplates", {QString(), QStringLiteral("Template Name")});
  pvgTemplates->setColumnWidth(0, 22);
  pvgTemplates->setEditTriggers(QAbstractItemView::NoEditTriggers);
  edTitle = new QLineEdit(tsTemplates);
  edTitle->setObjectName(QStringLiteral("edTitle"));
  edTitle->setMaxLength(256);
  cbDisplayRule = new QComboBox(tsTemplates);
  cbDisplayRule->setObjectName(QStringLiteral("cbDisplayRule"));
  for (int i = 0; i < 2; ++i) cbDisplayRule->addItem(sDisplayRules[i], i);
  pvgFields = Grid(tsTemplates, "pvgFields",
                   {QString(), QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("Max Length"), QStringLiteral("Read Only"),
                    QStringLiteral("Mandatory"), QStringLiteral("Store in CDR"), QStringLiteral("Show in Direre/VelmIE"),
                    QStringLiteral("Default Value")});
  pvgFields->setColumnWidth(0, 22);
  pvgFields->setItemDelegate(new TCellEditorDelegate(
      pvgFields, [this](QWidget* parent, const QModelIndex& at) { return FieldCellEditor(parent, at.row(), at.column()); }));
  lblFieldError = new QLabel(tsTemplates);
  lblFieldError->setObjectName(QStringLiteral("lblFieldError"));
  lblFieldError->hide();
  acAddTemplate = Action(this, QStringLiteral("New..."));
  acRemoveTemplate = Action(this, QStringLiteral("Remove"));
  acCloneTemplate = Action(this, QStringLiteral("Clone..."));
  acCloneTemplate->setToolTip(QStringLiteral("Clone Template"));
  acAddField = Action(this, QStringLiteral("Add"));
  acRemoveField = Action(this, QStringLiteral("Remove"));
  acFieldUp = Action(this, QStringLiteral("Move Up"));
  acFieldDown = Action(this, QStringLiteral("Move Down"));
  auto* templateBar = new QToolBar(tsTemplates);
  templateBar->addActions({acAddTemplate, acRemoveTemplate, acCloneTemplate});
  auto* fieldBar = new QToolBar(tsTemplates);
  fieldBar->addActions({acAddField, acRemoveField, acFieldUp, acFieldDown});
  auto* tl = new QVBoxLayout;
  tl->addWidget(templateBar);
  tl->addWidget(pvgTemplates, 1);
  auto* head = new QHBoxLayout;
  head->addWidget(new QLabel(QStringLiteral("Template Title:"), tsTemplates));
  head->addWidget(edTitle, 1);
  head->addWidget(new QLabel(QStringLiteral("Display:"), tsTemplates));
  head->addWidget(cbDisplayRule);
  auto* tr = new QVBoxLayout;
  tr->addLayout(head);
  tr->addWidget(fieldBar);
  tr->addWidget(pvgFields, 1);
  tr->addWidget(lblFieldError);
  auto* tpage = new QHBoxLayout(tsTemplates);
  tpage->addLayout(tl, 1);
  tpage->addLayout(tr, 3);

  // Code lists page.
  tsCodeList = new QWidget;
  tsCodeList->setObjectName(QStringLiteral("tsCodeList"));
  pvgCodeLists = Grid(tsCodeList, "pvgCodeLists", {QString(), QStringLiteral("List Name")});
  pvgCodeLists->setColumnWidth(0, 22);
  pvgCodeLists->setEditTriggers(QAbstractItemView::NoEditTriggers);
  pvgCodes = Grid(tsCodeList, "pvgCodes", {QString(), QStringLiteral("Value"), QStringLiteral("Description")});
  pvgCodes->setColumnWidth(0, 22);
  pvgCodes->setColumnWidth(1, 160);
  pvgCodes->setItemDelegate(new TCellEditorDelegate(pvgCodes, [](QWidget* parent, const QModelIndex& at) {
    auto* e = NamedCellEditor<VelmGrid::TUtf8Edit>(parent, at.column() == TAG_CODE_VALUE ? "edCodeValue" : "edCodeDescription");
    e->SetSize(256);
    return e;
  }));
  lblCodesHeading = new QLabel(tsCodeList);
  lblCodesHeading->setObjectName(QStringLiteral("lblCodesHeading"));
  lblCodeError = new QLabel(tsCodeList);
  lblCodeError->setObjectName(QStringLiteral("lblCodeError"));
  lblCodeError->hide();
  acAddList = Action(this, QStringLiteral("New..."));
  acRemoveList = Action(this, QStringLiteral("Remove"));
  acCloneList = Action(this, QStringLiteral("Clone..."));
  acAddCode = Action(this, QStringLiteral("Add"));
  acRemoveCode = Action(this, QStringLiteral("Remove"));
  acImportList = Action(this, QStringLiteral("Import..."));
  acExportList = Action(this, QStringLiteral("Export..."));
  auto* listBar = new QToolBar(tsCodeList);
  listBar->addActions({acAddList, acRemoveList, acCloneList});
  auto* codeBar = new QToolBar(tsCodeList);
  codeBar->addActions({acAddCode, acRemoveCode, acImportList, acExportList});
  auto* cl = new QVBoxLayout;
  cl->addWidget(listBar);
  cl->addWidget(pvgCodeLists, 1);
  auto* cr = new QVBoxLayout;
  cr->addWidget(lblCodesHeading);
  cr->addWidget(codeBar);
  cr->addWidget(pvgCodes, 1);
  cr->addWidget(lblCodeError);
  auto* cpage = new QHBoxLayout(tsCodeList);
  cpage->addLayout(cl, 1);
  cpage->addLayout(cr, 3);

  pcCAD->addTab(tsTemplates, QStringLiteral("&Call Attached Data templates"));
  pcCAD->addTab(tsCodeList, QStringLiteral("&List definitions"));
  pnlErrorContainer = new QLabel(QStringLiteral("Apply button is blocked until you fix errors"), this);
  pnlErrorContainer->setObjectName(QStringLiteral("pnlErrorContainer"));
  pnlErrorContainer->setStyleSheet(QStringLiteral("color: #b00000"));
  btnApply = new QPushButton(QStringLiteral("&Apply"), this);
  btnApply->setObjectName(QStringLiteral("btnApply"));
  btnCloseCancel = new QPushButton(QStringLiteral("&Close"), this);
  btnCloseCancel->setObjectName(QStringLiteral("btnCloseCancel"));
  btnCloseCancel->setProperty("cancel", true);
  pnlSystemFilter = new QWidget(this);
  pnlSystemFilter->setObjectName(QStringLiteral("pnlSystemFilter"));
  cbSystemFilter = new QComboBox(pnlSystemFilter);
  cbSystemFilter->setObjectName(QStringLiteral("cbSystemFilter"));
  auto* fl = new QHBoxLayout(pnlSystemFilter);
  fl->setContentsMargins(0, 0, 0, 0);
  fl->addWidget(new QLabel(QStringLiteral("Location"), pnlSystemFilter));
  fl->addWidget(cbSystemFilter);
  pnlSystemFilter->hide();
  connect(cbSystemFilter, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { RefreshDataFilter(); });
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(pnlSystemFilter);
  bottom->addWidget(pnlErrorContainer);
  bottom->addStretch(1);
  bottom->addWidget(btnApply);
  bottom->addWidget(btnCloseCancel);
  auto* main = new QVBoxLayout(this);
  main->addWidget(pcCAD, 1);
  main->addLayout(bottom);

  // Ins adds and Ctrl+Del removes in the grid that has the focus.
  const std::tuple<QTableWidget*, QAction*, QAction*> keyed[] = {{pvgTemplates, acAddTemplate, acRemoveTemplate},
                                                                 {pvgFields, acAddField, acRemoveField},
                                                                 {pvgCodeLists, acAddList, acRemoveList},
                                                                 {pvgCodes, acAddCode, acRemoveCode}};
  for (const auto& [grid, add, remove] : keyed) {
    add->setShortcut(QKeySequence(Qt::Key_Insert));
    remove->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    for (QAction* a : {add, remove}) {
      a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
      grid->addAction(a);
    }
  }
  connect(acAddTemplate, &QAction::triggered, this, [this] { AddTemplate(); });
  connect(acRemoveTemplate, &QAction::triggered, this, [this] { RemoveTemplate(); });
  connect(acCloneTemplate, &QAction::triggered, this, [this] { CloneTemplate(); });
  connect(acAddField, &QAction::triggered, this, [this] { AddField(); });
  connect(acRemoveField, &QAction::triggered, this, [this] { RemoveField(); });
  connect(acFieldUp, &QAction::triggered, this, [this] { MoveField(-1); });
  connect(acFieldDown, &QAction::triggered, this, [this] { MoveField(1); });
  connect(acAddList, &QAction::triggered, this, [this] { AddCodeList(); });
  connect(acRemoveList, &QAction::triggered, this, [this] { RemoveCodeList(); });
  connect(acCloneList, &QAction::triggered, this, [this] { CloneCodeList(); });
  connect(acAddCode, &QAction::triggered, this, [this] { AddCode(); });
  connect(acRemoveCode, &QAction::triggered, this, [this] { RemoveCode(); });
  connect(acImportList, &QAction::triggered, this, [this] {
    if (!FCodeList) return;
    TfrmCADCodeListImport dlg(this, FCodeList);
    if (!dlg.BrowseFile()) return;
    dlg.exec();
    FCodeList->Check();
    RefreshCodes();
    // The window takes the focus back from the import window.
    activateWindow();
    pvgCodes->setFocus();
  });
  connect(acExportList, &QAction::triggered, this, [this] {
    if (!FCodeList) return;
    const QString name = QFileDialog::getSaveFileName(this, QString(), FCodeList->Name() + QStringLiteral(".csv"),
                                                      QStringLiteral("Comma-separated values (*.csv)"));
    if (!name.isEmpty()) ExportCodes(name);
  });
  // Another page: what is being typed into a cell is taken first.
  connect(pcCAD, &QTabWidget::currentChanged, this, [this] {
    for (QTableWidget* grid : {pvgFields, pvgCodes}) CommitGridEditor(grid);
  });
  // A click on a list's name header sorts it by name the other way round.
  for (QTableWidget* grid : {pvgTemplates, pvgCodeLists}) {
    grid->horizontalHeader()->setSectionsClickable(true);
    grid->horizontalHeader()->setSortIndicatorShown(true);
    connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this, grid](int column) {
      if (column != 1) return;
      if (grid == pvgTemplates) {
        FTemplatesAscending = !FTemplatesAscending;
        FillTemplates();
      } else {
        FListsAscending = !FListsAscending;
        FillCodeLists();
      }
    });
  }
  connect(pvgTemplates, &QTableWidget::currentCellChanged, this, [this](int row) { SelectTemplate(row); });
  connect(pvgCodeLists, &QTableWidget::currentCellChanged, this, [this](int row) { SelectCodeList(row); });
  connect(pvgFields, &QTableWidget::cellChanged, this, [this](int r, int c) { FieldEdited(r, c); });
  connect(pvgCodes, &QTableWidget::cellChanged, this, [this](int r, int c) { CodeEdited(r, c); });
  connect(pvgFields, &QTableWidget::currentCellChanged, this, [this] { RefreshFieldError(); });
  connect(pvgCodes, &QTableWidget::currentCellChanged, this, [this] { RefreshCodeError(); });
  connect(edTitle, &QLineEdit::textEdited, this, [this](const QString& t) {
    if (FSilentModeCount > 0 || !FTemplate || IsReadOnly() || FTemplate->Title() == t) return;
    FTemplate->SetTitle(t);
    FTemplate->SetStateModifiedIfNotNew();
    EnDisableControls();
  });
  connect(cbDisplayRule, qOverload<int>(&QComboBox::activated), this, [this](int i) {
    if (FSilentModeCount > 0 || !FTemplate || IsReadOnly() || int(FTemplate->DisplayRule()) == i) return;
    FTemplate->SetDisplayRule(TCADTemplateDisplayRule(i));
    FTemplate->SetStateModifiedIfNotNew();
    EnDisableControls();
  });
  connect(btnApply, &QPushButton::clicked, this, [this] { Apply(); });
  connect(btnCloseCancel, &QPushButton::clicked, this, [this] {
    if (!SomethingChanged()) {
      close();
      return;
    }
    for (QTableWidget* grid : {pvgFields, pvgCodes}) CommitGridEditor(grid);
    if (DiscardConfirmed()) Discard();
  });

  CreateLists();
  ShowHideSystemFilter();
  qtvcl::MessageBus::RegisterWindow(this);
}

void TfrmCADConfig::ShowHideSystemFilter() {
  const TfrmACDConfig::TNetworkGroupView group =
      TfrmACDConfig::NetworkGroupSource ? TfrmACDConfig::NetworkGroupSource() : TfrmACDConfig::TNetworkGroupView();
  FGroupMember = group.Member;
  {
    const QSignalBlocker block(cbSystemFilter);
    if (FGroupMember)
      TfrmACDConfig::FillLocationFilter(cbSystemFilter, group.Members, QLatin1String(kCADSection), QLatin1String(kCADFilterKey));
    else
      cbSystemFilter->clear();
  }
  pnlSystemFilter->setVisible(FGroupMember);
  RefreshDataFilter();
}

// The chosen location becomes the filter of both sets; "All Locations" (or none) shows everything.
void TfrmCADConfig::RefreshDataFilter() {
  const qint32 filter = cbSystemFilter->currentIndex() >= 0 ? cbSystemFilter->currentData().toInt() : kNoSystemFilter;
  FCADTemplates->SetSystemFilter(filter);
  FCADCodeLists->SetSystemFilter(filter);
  FTemplate = nullptr;
  FCodeList = nullptr;
  ++FSilentModeCount;
  RefreshGrids();
  --FSilentModeCount;
  SelectTemplate(0);
  SelectCodeList(0);
}

TfrmCADConfig::~TfrmCADConfig() {
  // An in-cell editor closed by the destruction writes nothing back.
  for (QTableWidget* grid : findChildren<QTableWidget*>()) grid->blockSignals(true);
  qtvcl::MessageBus::UnregisterWindow(this);
  if (cbSystemFilter->currentIndex() >= 0)
    SafeWriteIntegerSetting(QLatin1String(kCADSection), QLatin1String(kCADFilterKey), cbSystemFilter->currentData().toInt());
}

bool TfrmCADConfig::event(QEvent* e) {
  if (e->type() == qtvcl::BusMessageEvent::EventType()) {
    const qtvcl::BusMessage m = static_cast<qtvcl::BusMessageEvent*>(e)->Message();
    switch (m.Msg) {
      case VELM_EXT_CHANGE_NOTIFICATION: DispatchExternalChanges(reinterpret_cast<const TAdminUINotification*>(m.WParam)); return true;
      case VELM_ADMIN_RELOGIN: EnDisableControls(); return true;  // the rights may differ
      case VELM_GROUP_CHANGE:
      case 2255:  // VELM_LOCATIONS_CHANGED
        ShowHideSystemFilter();
        return true;
      default: break;
    }
  }
  return QWidget::event(e);
}

namespace cadconfigform {
// "updated 2 template(s) deleted 1 template(s)": the parts of a set with a count above 0.
QString ComposeStats(const TExternalChangeResult& r, const QString& noun) {
  QStringList parts;
  if (r.Changed > 0) parts << QStringLiteral("updated %1 %2").arg(r.Changed).arg(noun);
  if (r.Deleted > 0) parts << QStringLiteral("deleted %1 %2").arg(r.Deleted).arg(noun);
  return parts.join(QLatin1Char(' '));
}
}  // namespace cadconfigform

void TfrmCADConfig::DispatchExternalChanges(const TAdminUINotification* n) {
  if (!n) return;
  const TAdminUINotification copy = *n;  // the record lives only during the send
  const TExternalChangeDescr descr = GetExternalChangeTypeSet(&copy);
  const bool templates = descr.Has(echkCADTemplate), lists = descr.Has(echkCustomCodeList);
  if (!templates && !lists) return;
  // The shown items may go: they are found again by id.
  const DB_ID shownTemplate = FTemplate ? FTemplate->GetObjectId() : NullDB_ID;
  const DB_ID shownList = FCodeList ? FCodeList->GetObjectId() : NullDB_ID;
  FTemplate = nullptr;
  FCodeList = nullptr;
  TExternalChangeResult templateRes, listRes;
  if (lists) {
    FCADCodeLists->ProcessExternalChanges(&descr, listRes);
    FCADCodeLists->Sort();
    FCADCodeLists->Check();
  }
  if (templates) FCADTemplates->ProcessExternalChanges(&descr, templateRes);
  FCADTemplates->AssignCustomCodeListToTemplate(*FCADCodeLists);
  FCADTemplates->Sort();
  FCADTemplates->Check();
  FTemplate = FCADTemplates->GetByDB_ID(shownTemplate);
  FCodeList = FCADCodeLists->GetCodeListByDB_ID(shownList);
  ++FSilentModeCount;
  RefreshGrids();
  --FSilentModeCount;
  SelectTemplate(FTemplate ? RowOf(FTemplateRows, FTemplate) : 0);
  SelectCodeList(FCodeList ? RowOf(FListRows, FCodeList) : 0);
  const QString templatePart = ComposeStats(templateRes, QStringLiteral("template(s)"));
  const QString listPart = ComposeStats(listRes, QStringLiteral("custom code list(s)"));
  if (templatePart.isEmpty() && listPart.isEmpty()) return;
  ShowInfoDlg(QStringLiteral("Another administrator or Velm has been %1 you edited. Your changes are ignored")
                  .arg(templatePart + (templatePart.isEmpty() ? QString() : QStringLiteral(" ")) + listPart));
}

bool TfrmCADConfig::IsReadOnly() const { return !HasEditRight(kRightCAD); }

bool TfrmCADConfig::SomethingChanged() const { return FCADCodeLists->SomethingChanged() || FCADTemplates->SomethingChanged(); }

bool TfrmCADConfig::CanApply() const {
  return SomethingChanged() && !IsReadOnly() && !FCADCodeLists->HasErrors() && !FCADTemplates->HasErrors();
}

void TfrmCADConfig::CreateLists() {
  FTemplate = nullptr;
  FCodeList = nullptr;
  FTemplateRows.clear();
  FListRows.clear();
  FCADCodeLists = std::make_unique<TCADCodeLists>();
  FCADCodeLists->Velm_GetCustomCodeLists();
  TCADTemplates*& global = CentralLists().VelmCADTemplates;
  if (!global) global = new TCADTemplates;
  if (global->Count() == 0) global->Velm_GetTemplateFieldList();
  FCADTemplates = std::make_unique<TCADTemplates>();
  global->Clone(*FCADTemplates);
  FCADTemplates->AssignCustomCodeListToTemplate(*FCADCodeLists);
  FCADCodeLists->Sort();
  FCADTemplates->Sort();
  FCADCodeLists->Check();
  FCADTemplates->Check();
}

void TfrmCADConfig::Discard() {
  ++FSilentModeCount;
  CreateLists();
  RefreshDataFilter();
  --FSilentModeCount;
}

void TfrmCADConfig::closeEvent(QCloseEvent* e) {
  // Nothing could be stored over a broken connection: no question.
  if (!ConnectionBroken() && SomethingChanged() && !DiscardConfirmed()) {
    e->ignore();
    return;
  }
  e->accept();
}

// ---- showing -----------------------------------------------------------------------------------

std::vector<TCADItemList*> TfrmCADConfig::SortedRows(const TCADItemLists& set, bool ascending) {
  static const QCollator collator = [] {
    QCollator c;
    c.setCaseSensitivity(Qt::CaseInsensitive);
    return c;
  }();
  std::vector<TCADItemList*> rows;
  for (int i = 0; i < set.VisibleItemCount(); ++i) rows.push_back(set.GetVisibleItem(i));
  std::stable_sort(rows.begin(), rows.end(), [ascending](const TCADItemList* a, const TCADItemList* b) {
    const int c = collator.compare(a->Name(), b->Name());
    return ascending ? c < 0 : c > 0;
  });
  return rows;
}

int TfrmCADConfig::RowOf(const std::vector<TCADItemList*>& rows, const TCADItemList* item) {
  const auto at = std::find(rows.begin(), rows.end(), item);
  return at == rows.end() ? -1 : int(at - rows.begin());
}

namespace cadconfigform {
// The name column of a list grid: one row per item, the status glyph first, the name's sort indicator shown.
void FillNameGrid(QTableWidget* grid, const std::vector<TCADItemList*>& rows, const TCADItemList* current, bool ascending) {
  const QSignalBlocker block(grid);
  grid->setRowCount(int(rows.size()));
  for (int r = 0; r < int(rows.size()); ++r) {
    grid->setItem(r, 0, StatusItem(rows[size_t(r)]->HasErrors() ? octError : octNone));
    grid->setItem(r, 1, new QTableWidgetItem(rows[size_t(r)]->Name()));
  }
  grid->horizontalHeader()->setSortIndicator(1, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
  const auto at = std::find(rows.begin(), rows.end(), current);
  if (current && at != rows.end()) grid->setCurrentCell(int(at - rows.begin()), 1);
}
}  // namespace cadconfigform

void TfrmCADConfig::FillTemplates() {
  FTemplateRows = SortedRows(*FCADTemplates, FTemplatesAscending);
  FillNameGrid(pvgTemplates, FTemplateRows, FTemplate, FTemplatesAscending);
}

void TfrmCADConfig::FillCodeLists() {
  FListRows = SortedRows(*FCADCodeLists, FListsAscending);
  FillNameGrid(pvgCodeLists, FListRows, FCodeList, FListsAscending);
}

void TfrmCADConfig::RefreshGrids() {
  FillTemplates();
  FillCodeLists();
  RefreshFields();
  RefreshCodes();
}

void TfrmCADConfig::SelectTemplate(int row) {
  FTemplate = row >= 0 && row < int(FTemplateRows.size()) ? static_cast<TCADTemplate*>(FTemplateRows[size_t(row)]) : nullptr;
  if (FTemplate && pvgTemplates->currentRow() != row) {
    const QSignalBlocker block(pvgTemplates);
    pvgTemplates->setCurrentCell(row, 1);
  }
  RefreshFields();
}

void TfrmCADConfig::SelectCodeList(int row) {
  FCodeList = row >= 0 && row < int(FListRows.size()) ? static_cast<TCADCodeList*>(FListRows[size_t(row)]) : nullptr;
  if (FCodeList && pvgCodeLists->currentRow() != row) {
    const QSignalBlocker block(pvgCodeLists);
    pvgCodeLists->setCurrentCell(row, 1);
  }
  RefreshCodes();
}

void TfrmCADConfig::RefreshFields() {
  ++FSilentModeCount;
  const QSignalBlocker block(pvgFields);
  edTitle->setText(FTemplate ? FTemplate->Title() : QString());
  cbDisplayRule->setCurrentIndex(FTemplate ? int(FTemplate->DisplayRule()) : -1);
  const int n = FTemplate ? FTemplate->Count() : 0;
  pvgFields->setRowCount(n);
  const bool ro = IsReadOnly();
  // A cell that its field does not use: the window colour shaded, hatched unless it is a check box.
  const QColor shade = ShadeColor(pvgFields->palette().color(QPalette::Window), 30);
  QPixmap tile(8, 8);
  tile.fill(shade);
  {
    QPainter p(&tile);
    p.setPen(shade.darker(125));
    p.drawLine(0, 7, 7, 0);
  }
  const QBrush shaded(shade), hatched(tile);
  for (int r = 0; r < n; ++r) {
    const TCADTemplateField* f = FTemplate->Items(r);
    auto text = [&](int col, const QString& t, bool editable) {
      auto* item = new QTableWidgetItem(t);
      item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | (editable && !ro ? Qt::ItemIsEditable : Qt::NoItemFlags));
      pvgFields->setItem(r, col, item);
    };
    auto check = [&](int col, bool on, bool enabled) {
      auto* item = new QTableWidgetItem;
      item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | (enabled && !ro ? Qt::ItemIsUserCheckable : Qt::NoItemFlags));
      item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
      if (!enabled) item->setBackground(shaded);
      pvgFields->setItem(r, col, item);
    };
    const bool restricted = f->FieldType() == CAD_FTYPE_STRING || f->FieldType() == CAD_FTYPE_NUMERIC_STRING ||
                            f->FieldType() == CAD_FTYPE_TEXT;
    text(TAG_FIELDS_STATUS, QString(), false);
    SetItemGlyph(pvgFields->item(r, TAG_FIELDS_STATUS), ConflictGlyph(f->ErrorLevel()));
    text(TAG_FIELDS_NAME, f->Name(), true);
    text(TAG_FIELDS_TYPE, f->FieldType() == CAD_FTYPE_CUSTOM_CODE_LIST && f->CustomCodeList()
                              ? QStringLiteral("List: %1").arg(f->CustomCodeList()->Name())
                              : f->GetFieldTypeStr(),
         true);
    text(TAG_FIELDS_RESTRICTIONS, restricted ? QString::number(f->MaxLength()) : QString(), restricted);
    if (!restricted) pvgFields->item(r, TAG_FIELDS_RESTRICTIONS)->setBackground(hatched);
    check(TAG_FIELDS_READONLY, f->IsReadOnly(), !f->IsMandatory());
    check(TAG_FIELDS_MANDATORY, f->IsMandatory(), !f->IsReadOnly());
    check(TAG_FIELDS_CDR, f->IsCDR(), f->FieldType() != CAD_FTYPE_TEXT);
    text(TAG_FIELDS_VELMIE, sFieldLocations[std::clamp(int(f->VelmIELocation()), 0, 4)], true);
    text(TAG_FIElDS_DEFAULT, f->DefaultValue(), true);
  }
  --FSilentModeCount;
  RefreshFieldError();
  EnDisableControls();
}

void TfrmCADConfig::RefreshCodes() {
  const QSignalBlocker block(pvgCodes);
  lblCodesHeading->setText(FCodeList ? QStringLiteral("%1:").arg(FCodeList->Name()) : QString());
  const int n = FCodeList ? FCodeList->Count() : 0;
  pvgCodes->setRowCount(n);
  const Qt::ItemFlags edit = IsReadOnly() ? Qt::NoItemFlags : Qt::ItemIsEditable;
  for (int r = 0; r < n; ++r) {
    const TCADCodeItem* c = FCodeList->Items(r);
    auto* status = StatusItem(c->ErrorLevel());
    status->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    pvgCodes->setItem(r, TAG_CODE_STATUS, status);
    auto* value = new QTableWidgetItem(c->Code());
    value->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | edit);
    pvgCodes->setItem(r, TAG_CODE_VALUE, value);
    auto* descr = new QTableWidgetItem(c->Description());
    descr->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | edit);
    pvgCodes->setItem(r, TAG_CODE_DESCR, descr);
  }
  RefreshCodeError();
  EnDisableControls();
}

void TfrmCADConfig::RefreshFieldError() {
  const int r = pvgFields->currentRow();
  const TCADItem* f = FTemplate && r >= 0 && r < FTemplate->Count() ? FTemplate->Items(r) : nullptr;
  lblFieldError->setVisible(f && f->ErrorLevel() != octNone);
  lblFieldError->setText(f ? f->ErrorMsg() : QString());
}

void TfrmCADConfig::RefreshCodeError() {
  const int r = pvgCodes->currentRow();
  const TCADItem* c = FCodeList && r >= 0 && r < FCodeList->Count() ? FCodeList->Items(r) : nullptr;
  lblCodeError->setVisible(c && c->ErrorLevel() != octNone);
  lblCodeError->setText(c ? c->ErrorMsg() : QString());
}

void TfrmCADConfig::EnDisableControls() {
  const bool ro = IsReadOnly();
  const bool list = FCodeList != nullptr;
  const bool code = list && pvgCodes->currentRow() >= 0 && pvgCodes->currentRow() < FCodeList->Count();
  pvgCodes->setEnabled(list);
  acExportList->setEnabled(true);
  acImportList->setEnabled(list && !ro);
  acAddCode->setEnabled(list && !ro);
  acRemoveCode->setEnabled(code && !ro);
  acCloneList->setEnabled(code && !ro);  // as "Remove" of the codes
  acRemoveList->setEnabled(list && !ro);
  acAddList->setEnabled(!ro);
  const bool tmpl = FTemplate != nullptr;
  const int fieldRow = pvgFields->currentRow();
  const int fields = tmpl ? FTemplate->Count() : 0;
  pvgFields->setEnabled(tmpl);
  edTitle->setEnabled(tmpl);
  edTitle->setReadOnly(ro);
  cbDisplayRule->setEnabled(tmpl && !ro);
  acAddTemplate->setEnabled(!ro);
  acAddField->setEnabled(tmpl && !ro);
  acRemoveField->setEnabled(tmpl && !ro && fieldRow >= 0 && fieldRow < fields);
  acRemoveTemplate->setEnabled(tmpl && !ro);
  acCloneTemplate->setEnabled(tmpl && !ro);
  acFieldUp->setEnabled(tmpl && !ro && fieldRow > 0 && fields >= 2);
  acFieldDown->setEnabled(tmpl && !ro && fieldRow >= 0 && fieldRow < fields - 1 && fields >= 2);
  btnApply->setEnabled(CanApply());
  btnCloseCancel->setText(SomethingChanged() ? QStringLiteral("&Cancel") : QStringLiteral("&Close"));
  const bool templateErrors = FCADTemplates->HasErrors(), listErrors = FCADCodeLists->HasErrors();
  pnlErrorContainer->setVisible(templateErrors || listErrors);
  pcCAD->setTabIcon(pcCAD->indexOf(tsTemplates), CommonGlyphIcon(templateErrors ? cgkError : cgkNoGlyph));
  pcCAD->setTabIcon(pcCAD->indexOf(tsCodeList), CommonGlyphIcon(listErrors ? cgkError : cgkNoGlyph));
}

// ---- names -------------------------------------------------------------------------------------

bool TfrmCADConfig::InputUniqueName(const QString& prompt, const TCADItemLists& set, QString& name) {
  for (;;) {
    if (!OnInputName || !OnInputName(prompt, name)) return false;
    if (name.trimmed().isEmpty()) {
      ShowErrorDlg(QStringLiteral("%1 cannot be empty.").arg(prompt));
      continue;
    }
    bool taken = false;
    for (int i = 0; i < set.Count(); ++i)
      if (set.ItemLists(i)->InternalObjectState() != iosDeleted && set.ItemLists(i)->Name() == name) taken = true;
    if (taken) {
      ShowErrorDlg(QStringLiteral("%1 \"%2\" already exists. Try another one.").arg(prompt, name));
      continue;
    }
    return true;
  }
}

// ---- templates and fields ----------------------------------------------------------------------

void TfrmCADConfig::AddTemplate() {
  if (IsReadOnly()) return;
  QString name;
  if (!InputUniqueName(QStringLiteral("Template Name"), *FCADTemplates, name)) return;
  auto* t = new TCADTemplate;
  t->SetName(name);
  t->SetListID(FCADTemplates->GetUniqFakeId());
  t->SetInternalObjectState(iosNew);
  t->SetTitle(name);
  t->SetDisplayRule(CAD_DR_ON_ANSWER);
  t->SetCADCodeLists(FCADCodeLists.get());
  FCADTemplates->AddVisibleItem(t);
  FCADTemplates->Check();
  FTemplate = t;
  FillTemplates();
  RefreshFields();
}

void TfrmCADConfig::CloneTemplate() {
  if (!FTemplate || IsReadOnly()) return;
  QString name = CloneName(FTemplate->Name());
  if (!InputUniqueName(QStringLiteral("Template Name"), *FCADTemplates, name)) return;
  auto* t = new TCADTemplate;
  t->SetName(name);
  t->SetListID(FCADTemplates->GetUniqFakeId());
  t->SetInternalObjectState(iosNew);
  t->SetTitle(name);
  t->SetDisplayRule(FTemplate->DisplayRule());
  t->SetHomeSystem(FTemplate->HomeSystem());
  t->SetCADCodeLists(FCADCodeLists.get());
  for (int i = 0; i < FTemplate->Count(); ++i) {
    const TCADTemplateField* s = FTemplate->Items(i);
    TCADTemplateField* f = t->Add();
    f->SetName(s->Name());
    f->SetFieldType(s->FieldType());
    f->SetMaxLength(s->MaxLength());
    f->SetFlags(s->GetFlags());
    f->SetCustomCodeList(s->CustomCodeList());
    f->SetCustomCodeListID(s->CustomCodeListID());
    f->SetDefaultValue(s->DefaultValue());
    f->SetDefaultValueLink(s->DefaultValueLink());
  }
  t->SetInternalObjectState(iosNew);
  FCADTemplates->AddVisibleItem(t);
  FCADTemplates->Check();
  FTemplate = t;
  FillTemplates();
  RefreshFields();
}

void TfrmCADConfig::RemoveTemplate() {
  if (!FTemplate || IsReadOnly()) return;
  // A template in use by a service or a user profile stays; both lists are read when empty.
  QApplication::processEvents();
  const DB_ID id = FTemplate->ListID();
  const auto uses = [&](const auto& set) {
    const auto same = [&](const auto& x) { return x.boxID == id.boxID && x.dbID == id.dbID; };
    return same(set.inbound) || same(set.outbound);
  };
  QString usedBy;
  {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const struct Restore {
      ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    TCentralLists& lists = CentralLists();
    if (lists.SystemServices && lists.SystemServices->Count() == 0) lists.SystemServices->Velm_GetSystemServiceList();
    for (int i = 0; lists.SystemServices && usedBy.isEmpty() && i < lists.SystemServices->Count(); ++i) {
      const TVelmSystemService* s = lists.SystemServices->SystemServices(i);
      if (uses(s->CADTemplates)) usedBy = QStringLiteral("%1 \"%2\"").arg(KindOf(s), s->PlanName);
    }
    if (lists.VelmUserProfiles && lists.VelmUserProfiles->Count() == 0) lists.VelmUserProfiles->Velm_GetUserProfileList();
    for (int i = 0; lists.VelmUserProfiles && usedBy.isEmpty() && i < lists.VelmUserProfiles->Count(); ++i) {
      const TVelmUserProfile* p = lists.VelmUserProfiles->UserProfiles(i);
      if (uses(p->CADTemplates)) usedBy = QStringLiteral("User Profile \"%1\"").arg(p->ProfileName());
    }
  }
  if (!usedBy.isEmpty()) {
    ShowErrorDlg(QStringLiteral("Template \"%1\" is used in %2").arg(FTemplate->Name(), usedBy));
    return;
  }
  if (VelmMessageDlg(this, windowTitle(), QStringLiteral("Are you sure you want to delete the %1?").arg(QStringLiteral("template")),
                     mtConfirmation, mbYes | mbNo, 0) != mrYes)
    return;
  FCADTemplates->DeleteVisibleItem(FCADTemplates->VisibleIndexOf(FTemplate));
  FCADTemplates->Check();
  FTemplate = nullptr;
  FillTemplates();
  SelectTemplate(pvgTemplates->rowCount() > 0 ? 0 : -1);
}

void TfrmCADConfig::AddField() {
  if (!FTemplate || IsReadOnly()) return;
  FTemplate->Add();
  FTemplate->SetStateModifiedIfNotNew();
  FTemplate->Check();
  RefreshFields();
  pvgFields->setCurrentCell(FTemplate->Count() - 1, TAG_FIELDS_NAME);
  FillTemplates();
  EnDisableControls();
}

void TfrmCADConfig::RemoveField() {
  const int row = pvgFields->currentRow();
  if (!FTemplate || IsReadOnly() || row < 0 || row >= FTemplate->Count()) return;
  FTemplate->Delete(row);
  FTemplate->SetStateModifiedIfNotNew();
  FTemplate->Check();
  RefreshFields();
  FillTemplates();
}

void TfrmCADConfig::MoveField(int step) {
  const int row = pvgFields->currentRow();
  const int other = row + step;
  if (!FTemplate || IsReadOnly() || row < 0 || other < 0 || row >= FTemplate->Count() || other >= FTemplate->Count()) return;
  FTemplate->Swap(row, other);
  FTemplate->SetStateModifiedIfNotNew();
  RefreshFields();
  pvgFields->setCurrentCell(other, TAG_FIELDS_NAME);
  EnDisableControls();
}

QWidget* TfrmCADConfig::FieldCellEditor(QWidget* parent, int row, int col) const {
  const TCADTemplateField* f = FTemplate && row >= 0 && row < FTemplate->Count() ? FTemplate->Items(row) : nullptr;
  if (!f) return nullptr;
  switch (col) {
    case TAG_FIELDS_NAME: {
      auto* e = NamedCellEditor<VelmGrid::TUtf8Edit>(parent, "edFieldName");
      e->SetSize(32);
      return e;
    }
    case TAG_FIELDS_TYPE: {
      // The plain types, then one entry per code list.
      QStringList types{sFieldTypes[0], sFieldTypes[1], sFieldTypes[2], sFieldTypes[3]};
      for (const TCADItemList* l : FListRows) types << QStringLiteral("List: %1").arg(l->Name());
      return ListCellEditor(parent, "cbFieldType", types);
    }
    case TAG_FIELDS_RESTRICTIONS: {
      auto* spin = NamedCellEditor<QSpinBox>(parent, "seMaxLength");
      spin->setRange(1, 2048);
      return spin;
    }
    case TAG_FIELDS_VELMIE:
      return ListCellEditor(parent, "cbVelmIEFieldLocation",
                            {sFieldLocations[1], sFieldLocations[2], sFieldLocations[3], sFieldLocations[4]});
    case TAG_FIElDS_DEFAULT: {
      // " " stands for no default.
      if (f->FieldType() == CAD_FTYPE_BOOLEAN)
        return ListCellEditor(parent, "cbDefaultValue", {QStringLiteral(" "), QStringLiteral("No"), QStringLiteral("Yes")});
      if (f->FieldType() == CAD_FTYPE_CUSTOM_CODE_LIST) {
        QStringList codes{QStringLiteral(" ")};
        if (const TCADCodeList* l = f->CustomCodeList())
          for (int i = 0; i < l->Count(); ++i) codes << l->Items(i)->Code();
        return ListCellEditor(parent, "cbDefaultValue", codes);
      }
      QLineEdit* e = nullptr;
      if (f->FieldType() == CAD_FTYPE_NUMERIC_STRING) {
        auto* numeric = NamedCellEditor<VelmGrid::TStrictEdit>(parent, "edDefaultValue");
        numeric->SetEditorFilter(VelmGrid::TEditorFilter{' ', '+', '-', '.'} + VelmGrid::TEditorFilter::Range('0', '9'));
        e = numeric;
      } else {
        e = NamedCellEditor<QLineEdit>(parent, "edDefaultValue");
      }
      if (f->MaxLength() > 0) e->setMaxLength(f->MaxLength());
      return e;
    }
    default: return nullptr;
  }
}

void TfrmCADConfig::FieldEdited(int row, int col) {
  if (FSilentModeCount > 0) return;
  const QTableWidgetItem* item = pvgFields->item(row, col);
  if (!item) return;
  QString value = item->text();
  if (col == TAG_FIELDS_READONLY || col == TAG_FIELDS_MANDATORY || col == TAG_FIELDS_CDR)
    value = item->checkState() == Qt::Checked ? QStringLiteral("True") : QStringLiteral("False");
  SetFieldCell(row, col, value);
}

bool TfrmCADConfig::SetFieldCell(int row, int tag, const QString& value) {
  if (!FTemplate || IsReadOnly() || row < 0 || row >= FTemplate->Count()) return false;
  TCADTemplateField* f = FTemplate->Items(row);
  const bool on = value.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
  const bool restricted = f->FieldType() == CAD_FTYPE_STRING || f->FieldType() == CAD_FTYPE_NUMERIC_STRING ||
                          f->FieldType() == CAD_FTYPE_TEXT;
  bool ok = true;
  switch (tag) {
    case TAG_FIELDS_NAME: f->SetName(QString::fromUtf8(value.toUtf8().left(32))); break;
    case TAG_FIELDS_TYPE: {
      ok = false;
      for (int t = 0; t < 4; ++t)
        if (value == sFieldTypes[t]) {
          f->SetFieldType(TCADTemplateFieldType(t));
          f->SetCustomCodeList(nullptr);
          ok = true;
        }
      for (int i = 0; i < FCADCodeLists->VisibleItemCount() && !ok; ++i) {
        auto* l = static_cast<TCADCodeList*>(FCADCodeLists->GetVisibleItem(i));
        if (value == QStringLiteral("List: %1").arg(l->Name())) {
          f->SetFieldType(CAD_FTYPE_CUSTOM_CODE_LIST);
          f->SetCustomCodeList(l);
          ok = true;
        }
      }
      break;
    }
    case TAG_FIELDS_RESTRICTIONS: {
      const int n = value.toInt(&ok);
      ok = ok && restricted && n >= 1 && n <= 2048;
      if (ok) f->SetMaxLength(qint16(n));
      break;
    }
    case TAG_FIELDS_READONLY: ok = !f->IsMandatory(); if (ok) f->SetIsReadOnly(on); break;
    case TAG_FIELDS_MANDATORY: ok = !f->IsReadOnly(); if (ok) f->SetIsMandatory(on); break;
    case TAG_FIELDS_CDR: ok = f->FieldType() != CAD_FTYPE_TEXT; if (ok) f->SetIsCDR(on); break;
    case TAG_FIELDS_VELMIE: {
      ok = false;
      for (int l = 1; l <= 4; ++l)
        if (value == sFieldLocations[l]) {
          f->SetVelmIELocation(TVelmIEFieldLocation(l));
          ok = true;
        }
      break;
    }
    case TAG_FIElDS_DEFAULT:
      if (value == QLatin1String(" ")) {
        f->SetDefaultValue(QString());
        f->SetDefaultValueLink(nullptr);
      } else {
        f->SetDefaultValue(value);
        f->SetDefaultValueLink(f->CustomCodeList() ? f->CustomCodeList()->FindByCode(value) : nullptr);
      }
      break;
    default: ok = false;
  }
  if (ok) {
    FTemplate->SetStateModifiedIfNotNew();
    FTemplate->Check();
  }
  RefreshFields();
  FillTemplates();
  return ok;
}

// ---- code lists and codes ----------------------------------------------------------------------

void TfrmCADConfig::AddCodeList() {
  if (IsReadOnly()) return;
  QString name;
  if (!InputUniqueName(QStringLiteral("List Name"), *FCADCodeLists, name)) return;
  auto* l = new TCADCodeList;
  l->SetName(name);
  l->SetListID(FCADCodeLists->GetUniqFakeId());
  l->SetInternalObjectState(iosNew);
  FCADCodeLists->AddVisibleItem(l);
  FCADCodeLists->Check();
  FCodeList = l;
  FillCodeLists();
  RefreshCodes();
}

void TfrmCADConfig::CloneCodeList() {
  if (!FCodeList || IsReadOnly()) return;
  QString name = CloneName(FCodeList->Name());
  if (!InputUniqueName(QStringLiteral("List Name"), *FCADCodeLists, name)) return;
  auto* l = new TCADCodeList;
  l->SetName(name);
  l->SetListID(FCADCodeLists->GetUniqFakeId());
  l->SetHomeSystem(FCodeList->HomeSystem());
  for (int i = 0; i < FCodeList->Count(); ++i) l->Add(FCodeList->Items(i)->Code(), FCodeList->Items(i)->Description());
  l->SetInternalObjectState(iosNew);
  FCADCodeLists->AddVisibleItem(l);
  FCADCodeLists->Check();
  FCodeList = l;
  FillCodeLists();
  RefreshCodes();
}

void TfrmCADConfig::RemoveCodeList() {
  if (!FCodeList || IsReadOnly()) return;
  if (const TCADTemplate* t = FCADTemplates->IsCADListUsed(FCodeList)) {
    ShowErrorDlg(QStringLiteral("Custom Code List \"%1\" is used in Template \"%2\"").arg(FCodeList->Name(), t->Name()));
    return;
  }
  if (VelmMessageDlg(this, windowTitle(), QStringLiteral("Are you sure you want to delete the %1?").arg(QStringLiteral("list")),
                     mtConfirmation, mbYes | mbNo, 0) != mrYes)
    return;
  FCADCodeLists->DeleteVisibleItem(FCADCodeLists->VisibleIndexOf(FCodeList));
  FCADCodeLists->Check();
  FCodeList = nullptr;
  FillCodeLists();
  SelectCodeList(pvgCodeLists->rowCount() > 0 ? 0 : -1);
}

void TfrmCADConfig::AddCode() {
  if (!FCodeList || IsReadOnly()) return;
  FCodeList->Add(QString(), QString());
  FCodeList->Check();
  RefreshCodes();
  pvgCodes->setCurrentCell(FCodeList->Count() - 1, TAG_CODE_VALUE);
  FillCodeLists();
}

void TfrmCADConfig::RemoveCode() {
  const int row = pvgCodes->currentRow();
  if (!FCodeList || IsReadOnly() || row < 0 || row >= FCodeList->Count()) return;
  if (const TCADTemplate* t = FCADTemplates->IsCADCodeUsed(FCodeList->Items(row))) {
    ShowErrorDlg(QStringLiteral("Code \"%1\" is used as Default Value in Template \"%2\"").arg(FCodeList->Items(row)->Code(), t->Name()));
    return;
  }
  FCodeList->Delete(row);
  FCodeList->SetStateModifiedIfNotNew();
  FCodeList->Check();
  RefreshCodes();
  FillCodeLists();
}

void TfrmCADConfig::CodeEdited(int row, int col) {
  if (const QTableWidgetItem* item = pvgCodes->item(row, col)) SetCodeCell(row, col, item->text());
}

bool TfrmCADConfig::SetCodeCell(int row, int tag, const QString& value) {
  if (!FCodeList || IsReadOnly() || row < 0 || row >= FCodeList->Count()) return false;
  TCADCodeItem* c = FCodeList->Items(row);
  const QString cut = QString::fromUtf8(value.toUtf8().left(256));
  if (tag == TAG_CODE_VALUE) {
    c->SetCode(cut);
    FCADTemplates->ReplaceDefaultValue(FCodeList, c);
  } else if (tag == TAG_CODE_DESCR) {
    c->SetDescription(cut);
  } else {
    return false;
  }
  FCodeList->SetStateModifiedIfNotNew();
  FCodeList->Check();
  RefreshCodes();
  FillCodeLists();
  RefreshFields();
  return true;
}

bool TfrmCADConfig::ImportCodes(const QString& fileName, QChar delimiter) {
  if (!FCodeList || IsReadOnly()) return false;
  CADCodeListFiles::TImportSettings settings;
  settings.FileName = fileName;
  settings.Delimiter = delimiter;
  QString error;
  const bool ok = CADCodeListFiles::ImportCodeList(*FCodeList, settings, error);
  if (!ok) ShowErrorDlg(error);
  FCodeList->Check();
  RefreshCodes();
  FillCodeLists();
  return ok;
}

bool TfrmCADConfig::ExportCodes(const QString& fileName) {
  if (!FCodeList) return false;
  QString error;
  if (CADCodeListFiles::ExportCodeList(*FCodeList, fileName, error)) return true;
  ShowErrorDlg(error);
  return false;
}

// ---- storing -----------------------------------------------------------------------------------

bool TfrmCADConfig::Apply() {
  // What is being typed into a cell counts.
  for (QTableWidget* grid : {pvgFields, pvgCodes}) CommitGridEditor(grid);
  if (!CanApply()) return false;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  bool ok = false;
  try {
    StartTransaction();
    FCADCodeLists->Velm_SetCustomCodeLists();
    CentralLists().VelmCADTemplates->MergeWithClone(*FCADTemplates);
    CommitTransaction();
    ok = true;
  } catch (const ECommunicationError&) {
    // The connection is gone: the program reports it; the edits stay.
    QApplication::restoreOverrideCursor();
    return false;
  } catch (const EVelmDllException& e) {
    AbandonTransaction();
    ShowError(e.Message());
  }
  QApplication::restoreOverrideCursor();
  // What the system holds now is shown, after a refusal as well (the copies' marks went with it);
  // the template and the list shown stay shown, found again by name (new ones have real ids now).
  const QString shownTemplate = FTemplate ? FTemplate->Name() : QString();
  const QString shownList = FCodeList ? FCodeList->Name() : QString();
  try {
    Discard();
  } catch (const EVelmDllException&) {
  }
  const auto rowNamed = [](const std::vector<TCADItemList*>& rows, const QString& name) {
    for (int r = 0; r < int(rows.size()); ++r)
      if (!name.isEmpty() && rows[size_t(r)]->Name() == name) return r;
    return 0;
  };
  SelectTemplate(rowNamed(FTemplateRows, shownTemplate));
  SelectCodeList(rowNamed(FListRows, shownList));
  EnDisableControls();
  return ok;
}
