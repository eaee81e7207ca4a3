#include "core/ServerRecords.h"
#include "common/AdminGlyphs.h"

#include "ODDialerForm.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

#include "KDBMirror_Occ.h"
#include "ODCampaignPages.h"
#include "ODCampaigns.h"
#include "ODCommonProps.h"
#include "grid/VedavoGrid.h"
#include "common/DrawTools.h"
#include "common/VelmAdminStr.h"
#include "common/VelmIni.h"
#include "core/DBMgrConnection.h"
#include "core/FileIO.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/MessageDlg.h"
#include "core/SystemServices.h"
#include "core/VelmExceptions.h"
#include "core/WindowRegistry.h"
#include "qtvcl/MessageBus.h"

using namespace KDB_Occ;

namespace oddialer {
constexpr int kRightConfig = 77;  // artOutboundDialerConfig
constexpr quint32 kAAScriptsChange = 2381;
constexpr quint32 kLanguageInstalled = 2335;
constexpr int kColStatus = 0, kColEnabled = 1, kColName = 2, kColType = 3, kColCallerId = 4;

QTableWidget* ManagersGrid(QWidget* parent) {
  auto* g = new QTableWidget(0, 2, parent);
  g->setHorizontalHeaderLabels({QStringLiteral("Extension"), QStringLiteral("Name")});
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->setSelectionMode(QAbstractItemView::ExtendedSelection);
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->setSortingEnabled(true);
  g->horizontalHeader()->setStretchLastSection(true);
  return g;
}
void FillManagers(QTableWidget* g, const TManagerList& list) {
  g->setSortingEnabled(false);
  g->clearContents();
  g->setRowCount(int(list.size()));
  for (int i = 0; i < int(list.size()); ++i) {
    auto* ext = new QTableWidgetItem(list[size_t(i)].Extension);
    ext->setData(Qt::UserRole, i);
    g->setItem(i, 0, ext);
    g->setItem(i, 1, new QTableWidgetItem(list[size_t(i)].Name));
  }
  g->setSortingEnabled(true);
}
// Column widths and the sort column of a table under the owning window's section, keyed by the
// table's name: "<name>_ColumnWidths" (one width per column, hidden ones too) and
// "<name>_ColumnSort" (the sort column, or -1, and 0 ascending / 1 descending).
void SaveTableState(QTableWidget* g) {
  QStringList widths;
  for (int c = 0; c < g->columnCount(); ++c) widths << QString::number(g->columnWidth(c));
  const QString section = OwnerSection(g);
  SafeWriteStringSetting(section, g->objectName() + QStringLiteral("_ColumnWidths"), widths.join(QLatin1Char(',')));
  const QHeaderView* h = g->horizontalHeader();
  const int col = g->isSortingEnabled() && h->isSortIndicatorShown() ? h->sortIndicatorSection() : -1;
  SafeWriteStringSetting(section, g->objectName() + QStringLiteral("_ColumnSort"),
                         QStringLiteral("%1,%2").arg(col).arg(h->sortIndicatorOrder() == Qt::DescendingOrder ? 1 : 0));
}
void ReadTableState(QTableWidget* g) {
  const QString section = OwnerSection(g);
  const QStringList widths = SafeReadStringSetting(section, g->objectName() + QStringLiteral("_ColumnWidths")).split(QLatin1Char(','), Qt::SkipEmptyParts);
  // The last column stretches over the rest of the table; widths out of reason are ignored.
  for (int c = 0; c < std::min<int>(int(widths.size()), g->columnCount() - 1); ++c) {
    bool ok = false;
    const int w = widths[c].trimmed().toInt(&ok);
    if (ok && w > 0 && w <= 4000 && !g->isColumnHidden(c)) g->setColumnWidth(c, w);
  }
  const QStringList sort = SafeReadStringSetting(section, g->objectName() + QStringLiteral("_ColumnSort")).split(QLatin1Char(','));
  bool okCol = false, okOrder = false;
  const int col = sort.value(0).trimmed().toInt(&okCol);
  const int order = sort.value(1).trimmed().toInt(&okOrder);
  if (g->isSortingEnabled() && okCol && okOrder && col >= 0 && col < g->columnCount() && (order == 0 || order == 1))
    g->sortByColumn(col, order == 1 ? Qt::DescendingOrder : Qt::AscendingOrder);
}

// The campaign type is chosen from its two names.
class TypeDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    auto* box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("cbTypeSelector"));
    box->addItems(sODCampaignTypes.Texts());
    return box;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    auto* box = static_cast<QComboBox*>(editor);
    box->setCurrentIndex(std::max(0, box->findText(index.data().toString())));
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    model->setData(index, static_cast<QComboBox*>(editor)->currentText());
  }
};

// The list rows of the selected grid rows, last first.
// Runs `before` when the user opens a choice's list (a click, F4 or Alt+Up/Down), before it drops.
class TDropDownWatch : public QObject {
 public:
  TDropDownWatch(QObject* parent, std::function<void()> before) : QObject(parent), FBefore(std::move(before)) {}

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::MouseButtonPress) {
      FBefore();
    } else if (e->type() == QEvent::KeyPress) {
      const auto* k = static_cast<const QKeyEvent*>(e);
      if (k->key() == Qt::Key_F4 || ((k->key() == Qt::Key_Down || k->key() == Qt::Key_Up) && (k->modifiers() & Qt::AltModifier)))
        FBefore();
    }
    return false;
  }

 private:
  std::function<void()> FBefore;
};

// The status glyph of a row: its worst problem; success for entries that are neither errors nor
// warnings; nothing without entries.
TCommonGlyphKind StatusGlyph(const std::vector<TODCampaignsEditor::TProblem>& problems) {
  if (problems.empty()) return cgkNoGlyph;
  TCommonGlyphKind glyph = cgkSuccess;
  for (const auto& p : problems) {
    if (p.Type == octError) return cgkError;
    if (p.Type == octWarning) glyph = cgkWarning;
  }
  return glyph;
}

std::vector<int> SelectedListRows(QTableWidget* g) {
  std::vector<int> out;
  for (int r = g->rowCount() - 1; r >= 0; --r)
    if (g->item(r, 0) && g->item(r, 0)->isSelected()) out.push_back(g->item(r, 0)->data(Qt::UserRole).toInt());
  return out;
}
}  // namespace oddialer

TfrmOutboundDialer::TfrmOutboundDialer(QWidget* parent) : QWidget(parent), FEditor(std::make_unique<TODCampaignsEditor>()) {
  setObjectName(QStringLiteral("TfrmOutboundDialer"));
  setWindowTitle(QStringLiteral("Outbound Dialer"));
  pvgCampaigns = new QTableWidget(0, 5, this);
  pvgCampaigns->setObjectName(QStringLiteral("pvgCampaigns"));
  pvgCampaigns->setHorizontalHeaderLabels(
      {QString(), QStringLiteral("Enabled"), QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("Caller ID")});
  pvgCampaigns->setColumnHidden(oddialer::kColEnabled, true);
  pvgCampaigns->setColumnWidth(oddialer::kColStatus, 24);
  pvgCampaigns->setSelectionBehavior(QAbstractItemView::SelectRows);
  pvgCampaigns->setSelectionMode(QAbstractItemView::SingleSelection);
  pvgCampaigns->horizontalHeader()->setStretchLastSection(true);
  pvgCampaigns->setContextMenuPolicy(Qt::ActionsContextMenu);
  pvgCampaigns->setItemDelegateForColumn(oddialer::kColType, new oddialer::TypeDelegate(pvgCampaigns));
  pvgCampaigns->setSortingEnabled(true);
  pvgCampaigns->sortByColumn(-1, Qt::AscendingOrder);  // the system's order until a header is clicked
  aAddCampaign = new QAction(QStringLiteral("Add Campaign"), this);
  aCopyCampaign = new QAction(QStringLiteral("Copy Campaign"), this);
  aDeleteCampaign = new QAction(QStringLiteral("Delete Campaign"), this);
  pvgCampaigns->addActions({aAddCampaign, aCopyCampaign, aDeleteCampaign});

  Pages = new TODCampaignPages(this);
  auto* managers = new QWidget;
  pvgManagers = oddialer::ManagersGrid(managers);
  pvgManagers->setObjectName(QStringLiteral("pvgManagers"));
  pvgUsers = oddialer::ManagersGrid(managers);
  pvgUsers->setObjectName(QStringLiteral("pvgUsers"));
  btnAddManager = new QPushButton(QStringLiteral("&<"), managers);
  btnRemoveManager = new QPushButton(QStringLiteral("&>"), managers);
  auto* ml = new QHBoxLayout(managers);
  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel(QStringLiteral("Campaign's Managers"), managers));
  left->addWidget(pvgManagers);
  auto* mid = new QVBoxLayout;
  mid->addStretch();
  mid->addWidget(btnAddManager);
  mid->addWidget(btnRemoveManager);
  mid->addStretch();
  auto* right = new QVBoxLayout;
  right->addWidget(new QLabel(QStringLiteral("Velm Users"), managers));
  right->addWidget(pvgUsers);
  ml->addLayout(left, 1);
  ml->addLayout(mid);
  ml->addLayout(right, 1);
  Pages->Tabs->insertTab(1, managers, QStringLiteral("Managers"));
  Pages->Tabs->setCurrentIndex(0);

  lblCampaignTitle = new QLabel(this);
  QFont bold = lblCampaignTitle->font();
  bold.setBold(true);
  lblCampaignTitle->setFont(bold);
  auto* detail = new QWidget;
  auto* dl = new QVBoxLayout(detail);
  dl->setContentsMargins(0, 0, 0, 0);
  dl->addWidget(lblCampaignTitle);
  dl->addWidget(Pages, 1);
  auto* split = new QSplitter(this);
  split->addWidget(pvgCampaigns);
  split->addWidget(detail);
  split->setStretchFactor(1, 1);
  split->setSizes({330, 630});
  pvgCampaigns->verticalHeader()->hide();

  pnlError = new QLabel(this);
  pnlError->setObjectName(QStringLiteral("pnlError"));
  pnlError->setWordWrap(true);
  imgError = new QLabel(this);
  imgError->setObjectName(QStringLiteral("imgError"));
  btnApply = new QPushButton(QStringLiteral("&Apply"), this);
  btnApply->setEnabled(false);  // until there are changes to store
  btnClose = new QPushButton(QStringLiteral("&Close"), this);
  btnCommonProps = new QPushButton(QStringLiteral("Common &Properties"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnCommonProps);
  buttons->addWidget(imgError);
  buttons->addWidget(pnlError, 1);
  buttons->addWidget(btnApply);
  buttons->addWidget(btnClose);
  auto* main = new QVBoxLayout(this);
  main->addWidget(split, 1);
  main->addLayout(buttons);

  TODCampaignPages::THooks hooks;
  hooks.NextCustomFieldId = [this](int n) { return FEditor->GetNextCustomFieldId(n); };
  hooks.IsCustomFieldNew = [this](int n, int id) { return FEditor->IsCustomFieldNew(n, id); };
  hooks.ReleaseCustomFieldKey = [this](int key) { FEditor->ReleaseKey(key); };
  hooks.Modified = [this] {
    if (FSilent) return;
    FEditor->SetModified();
    EnDisableControls();
  };
  hooks.Validate = [this] { ValidateSetModified(); };
  Pages->SetHooks(hooks);

  connect(aAddCampaign, &QAction::triggered, this, [this] { AddCampaign(); });
  connect(aCopyCampaign, &QAction::triggered, this, [this] { CopyCampaign(); });
  connect(aDeleteCampaign, &QAction::triggered, this, [this] { DeleteCampaign(); });
  connect(btnAddManager, &QPushButton::clicked, this, [this] { AddManagers(); });
  connect(btnRemoveManager, &QPushButton::clicked, this, [this] { RemoveManagers(); });
  connect(pvgUsers, &QTableWidget::cellDoubleClicked, this, [this] {
    if (btnAddManager->isEnabled()) AddManagers();
  });
  connect(pvgManagers, &QTableWidget::cellDoubleClicked, this, [this] {
    if (btnRemoveManager->isEnabled()) RemoveManagers();
  });
  connect(pvgUsers, &QTableWidget::itemSelectionChanged, this, [this] { EnDisableControls(); });
  connect(pvgManagers, &QTableWidget::itemSelectionChanged, this, [this] { EnDisableControls(); });
  connect(btnApply, &QPushButton::clicked, this, [this] { Apply(); });
  connect(btnClose, &QPushButton::clicked, this, [this] {
    if (Modified()) Cancel();
    else close();
  });
  connect(btnCommonProps, &QPushButton::clicked, this, [this] {
    TfrmOutboundDialerCommonProps d(this);
    d.MDISafeShowModal(this);
  });
  connect(pvgCampaigns, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous) {
    if (FSilent || row == previous) return;
    MatchAndShow();
  });
  connect(pvgCampaigns, &QTableWidget::cellChanged, this, [this](int row, int column) { CampaignCellChanged(row, column); });
  connect(Pages->btnRefreshVelmFiles, &QPushButton::clicked, this, [this] { FillScriptsCombo(); });
  // Scripts changed since they were read are read again when the choice drops down.
  Pages->cbAnsweredScript->installEventFilter(new oddialer::TDropDownWatch(this, [this] {
    if (FAAChanged) FillScriptsCombo();
  }));
  connect(Pages->btnScripts, &QPushButton::clicked, this, [this] { TWindowRegistry::Invoke(QStringLiteral("TfrmProjectMgr"), window()); });

  try {
    LoadData(false);
  } catch (const std::exception& e) {
    ShowError(QString::fromUtf8(e.what()));
  }
}

TfrmOutboundDialer::~TfrmOutboundDialer() {
  // A cell editor still open commits as the grid goes: nothing reaches the half-destroyed window.
  QObject::disconnect(pvgCampaigns, nullptr, this, nullptr);
}

bool TfrmOutboundDialer::Modified() const { return FEditor->Modified(); }

bool TfrmOutboundDialer::GetReadonly() const { return !Globals().CurrLogUsrAdminProfile.CanModify(oddialer::kRightConfig); }

void TfrmOutboundDialer::LoadData(bool reloadServices) {
  ++FSilent;
  try {
    FEditor->LoadData(reloadServices);
  } catch (...) {
    --FSilent;
    throw;
  }
  FillScriptsCombo();
  Pages->FillLanguages();
  FillCampaigns();
  if (pvgCampaigns->rowCount() > 0) pvgCampaigns->setCurrentCell(0, oddialer::kColName);
  --FSilent;
  MatchAndShow();
  FEditor->Validate(ScriptNames());
  FillCampaigns();
  UpdateErrorPanel();
  EnDisableControls();
  ReadGridStates();
}

void TfrmOutboundDialer::SaveGridStates() {
  for (QTableWidget* g : {pvgCampaigns, pvgManagers, pvgUsers}) oddialer::SaveTableState(g);
}

void TfrmOutboundDialer::ReadGridStates() {
  for (QTableWidget* g : {pvgCampaigns, pvgUsers, pvgManagers}) oddialer::ReadTableState(g);
}

QStringList TfrmOutboundDialer::ScriptNames() const {
  QStringList out;
  for (int i = 0; i < Pages->cbAnsweredScript->count(); ++i) out << Pages->cbAnsweredScript->itemText(i);
  return out;
}

void TfrmOutboundDialer::FillScriptsCombo() {
  QStringList system, user;
  try {
    for (const TFMTaggedName& n : VelmGetDirListFull(QString()))
      (n.Area == 6 ? system : user) << n.Name;
  } catch (const std::exception& e) {
    ShowError(QString::fromUtf8(e.what()));
  }
  Pages->SetScripts(system, user);
  FAAChanged = false;
}

// Rows are written in the services' order with sorting off, then sorted again by the header's
// column; each row's name cell carries its service.
void TfrmOutboundDialer::FillCampaigns() {
  ++FSilent;
  const TVelmSystemService* current = GetCurSystemService();
  const int currentRow = pvgCampaigns->currentRow();
  const int currentColumn = pvgCampaigns->currentColumn();
  const auto services = FEditor->CampaignServices();
  pvgCampaigns->setSortingEnabled(false);
  pvgCampaigns->setRowCount(int(services.size()));
  const bool editable = !GetReadonly();
  // Cells are updated in place: this runs inside the grid's own change signal.
  const auto cell = [this](int row, int column, const QString& text, bool canEdit) {
    QTableWidgetItem* item = pvgCampaigns->item(row, column);
    if (!item) {
      item = new QTableWidgetItem;
      pvgCampaigns->setItem(row, column, item);
    }
    if (item->text() != text) item->setText(text);
    const Qt::ItemFlags flags = canEdit ? (item->flags() | Qt::ItemIsEditable) : (item->flags() & ~Qt::ItemIsEditable);
    if (flags != item->flags()) item->setFlags(flags);
    // A read-only cell in the grid's colour shaded by 25.
    const QBrush back = canEdit || column == oddialer::kColStatus
                            ? QBrush()
                            : QBrush(ShadeColor(pvgCampaigns->palette().color(QPalette::Base), 25));
    if (item->background() != back) item->setBackground(back);
    return item;
  };
  for (int i = 0; i < int(services.size()); ++i) {
    TVelmSystemService* s = services[size_t(i)];
    QTableWidgetItem* status = cell(i, oddialer::kColStatus, QString(), false);
    SetItemGlyph(status, oddialer::StatusGlyph(FEditor->ProblemEntriesOf(s)));
    status->setToolTip(FEditor->ProblemsOf(s).join(QLatin1Char('\n')));
    QTableWidgetItem* enabled = cell(i, oddialer::kColEnabled, QString(), editable);
    const Qt::CheckState state = s->Enabled ? Qt::Checked : Qt::Unchecked;
    if (enabled->data(Qt::CheckStateRole).isNull() || enabled->checkState() != state) enabled->setCheckState(state);
    QTableWidgetItem* name = cell(i, oddialer::kColName, s->PlanName, editable);
    name->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(s)));
    cell(i, oddialer::kColType, GetTypeNameBySystemService(int(s->ServiceType)), editable && s->InternalObjectState() == iosNew);
    cell(i, oddialer::kColCallerId, s->CallerId, editable);
  }
  pvgCampaigns->setSortingEnabled(true);
  int row = RowOf(current);
  if (row < 0 && currentRow < pvgCampaigns->rowCount()) row = currentRow;  // its service is gone: the same place
  if (row >= 0) pvgCampaigns->setCurrentCell(row, currentColumn >= 0 ? currentColumn : oddialer::kColName);
  --FSilent;
}

TVelmSystemService* TfrmOutboundDialer::ServiceAt(int row) const {
  const QTableWidgetItem* name = row >= 0 ? pvgCampaigns->item(row, oddialer::kColName) : nullptr;
  if (!name) return nullptr;
  const auto p = name->data(Qt::UserRole).value<quintptr>();
  for (TVelmSystemService* s : FEditor->CampaignServices())
    if (reinterpret_cast<quintptr>(s) == p) return s;
  return nullptr;
}

int TfrmOutboundDialer::RowOf(const TVelmSystemService* s) const {
  for (int r = 0; s && r < pvgCampaigns->rowCount(); ++r)
    if (ServiceAt(r) == s) return r;
  return -1;
}

TVelmSystemService* TfrmOutboundDialer::GetCurSystemService() const { return ServiceAt(pvgCampaigns->currentRow()); }

void TfrmOutboundDialer::SelectCampaign(int row) { pvgCampaigns->setCurrentCell(row, oddialer::kColName); }

void TfrmOutboundDialer::MatchAndShow() {
  TVelmSystemService* s = GetCurSystemService();
  TCampaign* c = FEditor->CampaignOf(s);
  ++FSilent;
  Pages->SetCampaign(c, FEditor->CallListOf(c), s && int(s->ServiceType) == kStOutbSICampaign);
  --FSilent;
  UpdateManagers();
  SetCampaignTitle();
  UpdateErrorPanel();
  EnDisableControls();
}

void TfrmOutboundDialer::SetCampaignTitle() {
  TVelmSystemService* s = GetCurSystemService();
  lblCampaignTitle->setText(!s                     ? QStringLiteral("<campaign not selected>")
                            : s->PlanName.isEmpty() ? QStringLiteral("<please specify campaign name>")
                                                    : s->PlanName);
}

void TfrmOutboundDialer::UpdateManagers() {
  TVelmSystemService* s = GetCurSystemService();
  oddialer::FillManagers(pvgManagers, s ? FEditor->Managers().GetFilteredManagers(s->PlanID) : TManagerList{});
  oddialer::FillManagers(pvgUsers, s ? FEditor->Managers().GetFilteredUsers(s->PlanID) : TManagerList{});
}

// The current campaign's last problem with the glyph of its severity; nothing without one.
void TfrmOutboundDialer::UpdateErrorPanel() {
  const auto problems = FEditor->ProblemEntriesOf(GetCurSystemService());
  pnlError->setText(problems.empty() ? QString() : problems.back().Text);
  imgError->setVisible(!problems.empty());
  if (problems.empty()) return;
  QImage glyph;
  GetCommonGlyph(problems.back().Type == octWarning ? cgkWarning : cgkError, glyph);
  imgError->setPixmap(QPixmap::fromImage(glyph));
}

void TfrmOutboundDialer::ValidateSetModified() {
  if (!FSilent) FEditor->SetModified();
  FEditor->Validate(ScriptNames());
  FillCampaigns();
  UpdateErrorPanel();
  EnDisableControls();
}

void TfrmOutboundDialer::CloseEditors() {
  for (QTableWidget* g : {pvgCampaigns, Pages->pvgCustomFields}) {
    QWidget* editor = g->indexWidget(g->currentIndex());
    if (!editor) continue;
    QAbstractItemDelegate* d = g->itemDelegateForIndex(g->currentIndex());
    emit d->commitData(editor);
    emit d->closeEditor(editor, QAbstractItemDelegate::NoHint);
  }
  Pages->pvgImportSchemas->HideEditor();
  Pages->pvgExportSchemas->HideEditor();
}

bool TfrmOutboundDialer::Validate() {
  CloseEditors();
  const bool ok = FEditor->Validate(ScriptNames());
  FillCampaigns();
  UpdateErrorPanel();
  EnDisableControls();  // "&Apply" follows the errors
  return ok;
}

void TfrmOutboundDialer::CampaignCellChanged(int row, int column) {
  if (FSilent || GetReadonly()) return;
  TVelmSystemService* s = ServiceAt(row);
  if (!s) return;
  QTableWidgetItem* item = pvgCampaigns->item(row, column);
  switch (column) {
    case oddialer::kColEnabled: {
      const bool on = item->checkState() == Qt::Checked;
      if (s->Enabled && !on &&
          VelmMessageDlg(QStringLiteral("Disabling of a campaign will lead to forced deletion of all campaign instances. Do you want to proceed?"),
                         mtWarning, mbYes | mbNo, 0, QStringLiteral("Disabling campaign warning")) != mrYes) {
        FillCampaigns();
        return;
      }
      s->Enabled = on;
      break;
    }
    case oddialer::kColName: s->PlanName = item->text().left(31); break;
    case oddialer::kColType: {
      if (s->InternalObjectState() != iosNew) return;
      const int type = GetSystemServiceByTypeName(item->text());
      if (type == kStOutbCampaign || type == kStOutbSICampaign) s->ServiceType = SystemServiceType(type);
      break;
    }
    case oddialer::kColCallerId: s->CallerId = item->text().left(31); break;
    default: return;
  }
  s->SetStateModifiedIfNotNew();
  SetCampaignTitle();
  if (column == oddialer::kColType) MatchAndShow();
  ValidateSetModified();
}

void TfrmOutboundDialer::AddCampaign() {
  if (GetReadonly()) return;
  if (!FEditor->AddCampaign()) return;
  FillCampaigns();
  SelectCampaign(RowOf(FEditor->CampaignServices().back()));
  MatchAndShow();
  ValidateSetModified();
  pvgCampaigns->setCurrentCell(pvgCampaigns->currentRow(), oddialer::kColType);
  pvgCampaigns->editItem(pvgCampaigns->item(pvgCampaigns->currentRow(), oddialer::kColType));
}

void TfrmOutboundDialer::CopyCampaign() {
  TVelmSystemService* s = GetCurSystemService();
  if (GetReadonly() || !s || !FEditor->CopyCampaign(s)) return;
  FillCampaigns();
  SelectCampaign(RowOf(FEditor->CampaignServices().back()));
  MatchAndShow();
  ValidateSetModified();
  pvgCampaigns->editItem(pvgCampaigns->item(pvgCampaigns->currentRow(), oddialer::kColName));
}

void TfrmOutboundDialer::DeleteCampaign() {
  TVelmSystemService* s = GetCurSystemService();
  if (GetReadonly() || !s) return;
  const int row = pvgCampaigns->currentRow();
  FEditor->DeleteCampaign(s);
  FillCampaigns();
  if (pvgCampaigns->rowCount() > 0) SelectCampaign(std::min(row, pvgCampaigns->rowCount() - 1));
  MatchAndShow();
  ValidateSetModified();
}

void TfrmOutboundDialer::AddManagers() {
  TVelmSystemService* s = GetCurSystemService();
  if (!s || GetReadonly()) return;
  const TManagerList users = FEditor->Managers().GetFilteredUsers(s->PlanID);
  for (int i : oddialer::SelectedListRows(pvgUsers)) FEditor->Managers().Add(s->PlanID, users[size_t(i)].Id);
  UpdateManagers();
  ValidateSetModified();
}

void TfrmOutboundDialer::RemoveManagers() {
  TVelmSystemService* s = GetCurSystemService();
  if (!s || GetReadonly()) return;
  const TManagerList managers = FEditor->Managers().GetFilteredManagers(s->PlanID);
  for (int i : oddialer::SelectedListRows(pvgManagers)) FEditor->Managers().Delete(s->PlanID, managers[size_t(i)].Id);
  UpdateManagers();
  ValidateSetModified();
}

bool TfrmOutboundDialer::Apply() {
  if (GetReadonly()) return false;
  CloseEditors();
  if (!Validate()) return false;  // the problem panel and the grid's glyphs show why
  const bool ok = FEditor->Apply();
  try {
    LoadData(false);
  } catch (const std::exception& e) {
    ShowError(QString::fromUtf8(e.what()));
  }
  return ok;
}

void TfrmOutboundDialer::Cancel() {
  if (!DiscardConfirmed()) return;
  try {
    LoadData(false);
  } catch (const std::exception& e) {
    ShowError(QString::fromUtf8(e.what()));
  }
}

void TfrmOutboundDialer::EnDisableControls() {
  const bool ed = !GetReadonly();
  TVelmSystemService* s = GetCurSystemService();
  Pages->SetEditable(ed);
  pvgCampaigns->setEditTriggers(ed ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                   : QAbstractItemView::NoEditTriggers);
  const bool canAdd = ed && FEditor->CanAddCampaign();
  aAddCampaign->setEnabled(canAdd);
  aCopyCampaign->setEnabled(canAdd && s);
  aDeleteCampaign->setEnabled(ed && s);
  const int selectedUsers = int(oddialer::SelectedListRows(pvgUsers).size());
  btnAddManager->setEnabled(ed && s && selectedUsers > 0 && pvgManagers->rowCount() + selectedUsers <= kMaxCampaignManagers);
  btnRemoveManager->setEnabled(ed && pvgManagers->currentRow() >= 0);
  btnApply->setEnabled(ed && Modified() && !FEditor->Conflicts().HasErrors());
  setWindowTitle(GetFormCaption(QStringLiteral("Outbound Dialer"), ed));
  btnClose->setText(Modified() ? QStringLiteral("&Cancel") : QStringLiteral("&Close"));
}

void TfrmOutboundDialer::closeEvent(QCloseEvent* e) {
  if (Modified() && !DiscardConfirmed()) {
    e->ignore();
    return;
  }
  SaveGridStates();
  QWidget::closeEvent(e);
}

bool TfrmOutboundDialer::event(QEvent* e) {
  if (e->type() != qtvcl::BusMessageEvent::EventType()) return QWidget::event(e);
  const auto& m = static_cast<qtvcl::BusMessageEvent*>(e)->Message();
  const auto reload = [this](bool services) {
    SaveGridStates();
    try {
      LoadData(services);
    } catch (const std::exception& x) {
      ShowError(QString::fromUtf8(x.what()));
    }
  };
  switch (m.Msg) {
    case VELM_SYSTEM_SERVICE_CHANGE:
      if (FSilent || m.LParam == 1) break;
      if (Modified())
        ShowWarningDlg(QStringLiteral("Changes in System Services detected. All unsaved changes in Outbound Campaigns window will be lost!"));
      reload(false);
      break;
    case VELM_EXT_CHANGE_NOTIFICATION: {
      const auto* n = reinterpret_cast<const TAdminUINotification*>(m.WParam);
      if (!n) break;
      const TExternalChangeDescr d = GetExternalChangeTypeSet(n);
      // Deleted users leave the manager changes; the grids keep their rows until the next update.
      if (d.Has(echkUser)) FEditor->Managers().HandlerUsersNotifications(*n);
      if (d.Has(echkSystemService)) {
        if (Modified())
          ShowWarningDlg(QStringLiteral("Changes in System Services detected. All unsaved changes in Outbound Campaigns window will be lost!"));
        reload(false);
      }
      break;
    }
    case VELM_ADMIN_DISPATH_RECONNECT: reload(true); break;
    case VELM_ADMIN_RELOGIN: EnDisableControls(); break;
    case oddialer::kAAScriptsChange: FAAChanged = true; break;
    case oddialer::kLanguageInstalled: Pages->FillLanguages(); break;
    default: break;
  }
  return true;
}
