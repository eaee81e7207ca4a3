#include "SpeedDialForm.h"

#include "grid/DialogPanel.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "common/VelmAdminStr.h"
#include "common/VelmIni.h"
#include "core/Globals.h"
#include "core/MessageDlg.h"
#include "qtvcl/DialogRunner.h"
#include "SpeedDialImport.h"

namespace speeddialform {
constexpr int kRightSpeedDial = 48;  // artSystemSpeedDial
}

TfrmSpeedDial::TfrmSpeedDial(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TfrmSpeedDial"));
  setAttribute(Qt::WA_DeleteOnClose);
  resize(560, 400);
  sgSpeedDial = new QTableWidget(0, 4, this);
  sgSpeedDial->setObjectName(QStringLiteral("sgSpeedDial"));
  sgSpeedDial->setHorizontalHeaderLabels({QStringLiteral("No"), QStringLiteral("Name"), QStringLiteral("Phone"),
                                          QStringLiteral("SIP Address")});
  sgSpeedDial->verticalHeader()->hide();
  sgSpeedDial->setSelectionBehavior(QAbstractItemView::SelectRows);
  sgSpeedDial->setSelectionMode(QAbstractItemView::ExtendedSelection);
  sgSpeedDial->horizontalHeader()->setStretchLastSection(true);
  sgSpeedDial->setColumnWidth(0, 50);
  sgSpeedDial->setColumnWidth(1, 150);
  sgSpeedDial->setColumnWidth(2, 120);
  sgSpeedDial->setContextMenuPolicy(Qt::ActionsContextMenu);
  sgSpeedDial->installEventFilter(this);

  aAdd = new QAction(QStringLiteral("&Add"), this);
  aAdd->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
  aEdit = new QAction(QStringLiteral("&Edit"), this);
  aDelete = new QAction(QStringLiteral("&Delete"), this);
  aUp = new QAction(QStringLiteral("&Up"), this);
  aDown = new QAction(QStringLiteral("&Down"), this);
  sgSpeedDial->addAction(aAdd);
  sgSpeedDial->addAction(aDelete);
  addAction(aAdd);

  btImport = new QPushButton(QStringLiteral("&Import"), this);
  btUp = new QPushButton(QStringLiteral("&Up"), this);
  btDown = new QPushButton(QStringLiteral("&Down"), this);
  DialogPanel = new VelmGrid::TDialogPanel(this);
  DialogPanel->setObjectName(QStringLiteral("DialogPanel"));
  DialogPanel->setMinimumWidth(300);
  DialogPanel->setFixedHeight(DialogPanel->height());
  btnApply = DialogPanel->btApply();
  auto* side = new QVBoxLayout;
  side->addWidget(btImport);
  side->addWidget(btUp);
  side->addWidget(btDown);
  side->addStretch();
  auto* top = new QHBoxLayout;
  top->addWidget(sgSpeedDial, 1);
  top->addLayout(side);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(DialogPanel);
  auto* main = new QVBoxLayout(this);
  main->addLayout(top, 1);
  main->addLayout(bottom);

  connect(aAdd, &QAction::triggered, this, [this] { AddExecute(); });
  connect(aDelete, &QAction::triggered, this, [this] { DeleteExecute(); });
  connect(aUp, &QAction::triggered, this, [this] { MoveSelectedRows(-1); });
  connect(aDown, &QAction::triggered, this, [this] { MoveSelectedRows(1); });
  connect(btImport, &QPushButton::clicked, this, [this] { ImportClick(); });
  connect(btUp, &QPushButton::clicked, aUp, &QAction::trigger);
  connect(btDown, &QPushButton::clicked, aDown, &QAction::trigger);
  DialogPanel->SetOnApply([this](QObject*) { Apply(); });
  DialogPanel->OnCancel = [this](QObject*) { Cancel(); };
  DialogPanel->OnClose = [this](QObject*) { close(); };
  connect(sgSpeedDial, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* i) { CellChanged(i); });
  connect(sgSpeedDial, &QTableWidget::itemSelectionChanged, this, [this] { UpdateControls(); });

  ReadFormPlacement(this, false);
  ReadVelmData();
  UpdateGrid();
  EnDisableEditGrid();
  UpdateControls();
}

TfrmSpeedDial::~TfrmSpeedDial() { SaveFormPlacement(this); }

bool TfrmSpeedDial::EditAllowed() const {
  return Globals().CurrLogUsrAdminProfile.CanModify(speeddialform::kRightSpeedDial);
}

void TfrmSpeedDial::ReadVelmData() {
  FDeletedRecords.Clear();
  FSpeedDialList.Clear();
  FSpeedDialList.Velm_GetSpeedDialList();
}

void TfrmSpeedDial::UpdateGrid() {
  FSpeedDialList.UpdateNums();
  UpdateGridData();
}

void TfrmSpeedDial::UpdateGridData() {
  FFilling = true;
  const bool editable = EditAllowed();
  sgSpeedDial->setRowCount(FSpeedDialList.Count());
  for (int r = 0; r < FSpeedDialList.Count(); ++r) {
    const TSpeedDialRec* rec = FSpeedDialList.Records(r);
    const QString texts[4] = {QString::number(r), rec->Name, rec->Phone, rec->SIP_Address};
    for (int c = 0; c < 4; ++c) {
      auto* item = new QTableWidgetItem(texts[c]);
      Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
      if (c > 0 && editable) f |= Qt::ItemIsEditable;
      item->setFlags(f);
      sgSpeedDial->setItem(r, c, item);
    }
  }
  FFilling = false;
}

void TfrmSpeedDial::EnDisableEditGrid() {
  const bool allowed = EditAllowed();
  setWindowTitle(GetFormCaption(QStringLiteral("Speed Dial"), allowed));
  sgSpeedDial->setEditTriggers(allowed ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                             QAbstractItemView::AnyKeyPressed
                                       : QAbstractItemView::NoEditTriggers);
  btImport->setEnabled(allowed);
}

void TfrmSpeedDial::UpdateControls() {
  const bool allowed = EditAllowed();
  const std::vector<int> rows = SelectedRows();
  const bool any = !rows.empty();
  const bool first = std::find(rows.begin(), rows.end(), 0) != rows.end();
  const bool last = std::find(rows.begin(), rows.end(), FSpeedDialList.Count() - 1) != rows.end();
  aDelete->setEnabled(any && allowed);
  aUp->setEnabled(any && !first && allowed);
  aDown->setEnabled(any && !last && allowed);
  aAdd->setEnabled(allowed);
  aEdit->setEnabled(allowed);
  btUp->setEnabled(aUp->isEnabled());
  btDown->setEnabled(aDown->isEnabled());
  DialogPanel->SetHasEditRights(allowed);
  DialogPanel->SetDataChanged(FModified);
}

void TfrmSpeedDial::SetModified(bool on) {
  FModified = on;
  UpdateControls();
}

std::vector<int> TfrmSpeedDial::SelectedRows() const {
  std::vector<int> rows;
  for (const QModelIndex& i : sgSpeedDial->selectionModel()->selectedRows()) rows.push_back(i.row());
  std::sort(rows.begin(), rows.end());
  return rows;
}

void TfrmSpeedDial::SelectRows(const std::vector<int>& rows) {
  sgSpeedDial->clearSelection();
  const auto mode = sgSpeedDial->selectionMode();
  sgSpeedDial->setSelectionMode(QAbstractItemView::MultiSelection);
  for (int r : rows) sgSpeedDial->selectRow(r);
  sgSpeedDial->setSelectionMode(mode);
  UpdateControls();
}

void TfrmSpeedDial::CellChanged(QTableWidgetItem* item) {
  if (FFilling || item->row() >= FSpeedDialList.Count()) return;
  TSpeedDialRec* r = FSpeedDialList.Records(item->row());
  r->SetIsModified(true);
  if (item->column() == 1) r->Name = item->text();
  if (item->column() == 2) r->Phone = item->text();
  if (item->column() == 3) r->SIP_Address = item->text();
  SetModified(true);
}

void TfrmSpeedDial::EndCellEditing() {
  QWidget* editor = sgSpeedDial->indexWidget(sgSpeedDial->currentIndex());
  if (!editor) return;
  QAbstractItemDelegate* d = sgSpeedDial->itemDelegateForIndex(sgSpeedDial->currentIndex());
  emit d->commitData(editor);
  emit d->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void TfrmSpeedDial::AddExecute() {
  EndCellEditing();
  if (!EditAllowed()) return;
  if (FSpeedDialList.Count() >= kMaxSpeedDials) {
    ShowErrorDlg(QStringLiteral("You exceeded maximum number of Speed Dial records (%1)!").arg(kMaxSpeedDials));
    return;
  }
  auto r = std::make_unique<TSpeedDialRec>();
  r->SetIsNew(true);
  FSpeedDialList.Add(std::move(r));
  UpdateGrid();
  SetModified(true);
}

void TfrmSpeedDial::DeleteExecute() {
  EndCellEditing();
  std::vector<int> rows = SelectedRows();
  if (rows.empty() || !EditAllowed()) return;
  if (ShowQuestionDlg(QStringLiteral("Record(s) will be deleted!\r\nAre you sure?")) != mrYes) return;
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    std::unique_ptr<TSpeedDialRec> r = FSpeedDialList.Extract(*it);
    r->SetIsDeleted(true);
    FDeletedRecords.Add(std::move(r));
  }
  UpdateGrid();
  SetModified(true);
}

void TfrmSpeedDial::MoveSelectedRows(int step) {
  const std::vector<int> rows = SelectedRows();
  if (rows.empty() || !EditAllowed()) return;
  const std::vector<int> again = MoveSpeedDialRows(FSpeedDialList, rows, step);
  FModified = true;
  UpdateGrid();
  SelectRows(again);
}

bool TfrmSpeedDial::Apply() {
  if (!FModified || !EditAllowed()) return false;
  QString error;
  const int bad = ValidateSpeedDials(FSpeedDialList, error);
  if (bad >= 0) {
    SelectRows({bad});
    ShowErrorDlg(error);
    return false;
  }
  FSpeedDialList.UpdateNums();
  if (!Velm_SetSpeedDialLists(FDeletedRecords, FSpeedDialList)) return false;
  UpdateGridData();
  SetModified(false);
  return true;
}

void TfrmSpeedDial::Cancel() {
  if (!FModified || !DiscardConfirmed()) return;
  ReadVelmData();
  UpdateGrid();
  SetModified(false);
}

void TfrmSpeedDial::ImportClick() {
  if (!EditAllowed()) return;
  TSpeedDialList imported;
  TfrmSpeedDialImport dlg(&FSpeedDialList, &imported, this);
  if (qtvcl::DialogRunner::ExecModal(&dlg) == QDialog::Accepted)
    ImportRecords(imported, dlg.IsDeleteOldRecords());
  else
    UpdateGrid();
}

void TfrmSpeedDial::ImportRecords(const TSpeedDialList& imported, bool eraseAll) {
  if (eraseAll)
    while (FSpeedDialList.Count() > 0) {
      std::unique_ptr<TSpeedDialRec> r = FSpeedDialList.Extract(0);
      r->SetIsDeleted(true);
      FDeletedRecords.Add(std::move(r));
    }
  if (MergeSpeedDialLists(FSpeedDialList, imported))
    ShowWarningDlg(QStringLiteral("Number of records in Speed Dial table exceeded %1. Some records will be lost")
                       .arg(kMaxSpeedDials));
  UpdateGrid();
  SetModified(true);
}

void TfrmSpeedDial::closeEvent(QCloseEvent* e) {
  if (FModified && !DiscardConfirmed()) {
    e->ignore();
    return;
  }
  e->accept();
}

bool TfrmSpeedDial::eventFilter(QObject* o, QEvent* e) {
  QWidget* focus = QApplication::focusWidget();
  const bool editing = focus && focus != sgSpeedDial && sgSpeedDial->isAncestorOf(focus);
  if (o == sgSpeedDial && e->type() == QEvent::KeyPress && !editing) {
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->modifiers() == Qt::NoModifier && k->key() == Qt::Key_Delete) {
      aDelete->trigger();
      return true;
    }
    if (k->modifiers() == Qt::NoModifier && k->key() == Qt::Key_Insert) {
      aAdd->trigger();
      return true;
    }
  }
  return QWidget::eventFilter(o, e);
}
