#include "SpeedDialForm.h"

#include "grid/DialogPanel.h"
#include "grid/VelmSortedGrid.h"
#include "grid/kstrgrid.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QMenu>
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
  sgSpeedDial = new VelmGrid::TVelmStringGrid(this);
  sgSpeedDial->setObjectName(QStringLiteral("sgSpeedDial"));
  const struct {
    const char *name, *caption;
    int width;
  } columns[] = {{"No", "No", 40}, {"Name", "Name", 150}, {"Phone", "Phone", 110}, {"SIPAddress", "SIP Address", 150}};
  for (const auto& d : columns) {
    VelmGrid::TKGridColumn* c = sgSpeedDial->Columns()->Add();
    c->SetName(QLatin1String(d.name));
    c->SetCaption(QLatin1String(d.caption));
    c->SetWidth(d.width);
  }
  sgSpeedDial->SetMultiRowSelect(true);
  // Rows stand in the list's order (their numbers): the header does not sort them.
  sgSpeedDial->SetAutoSort(false);
  sgSpeedDial->SetGridOptions(sgSpeedDial->GridOptions() | VelmGrid::goColSizing | VelmGrid::goEditing);
  sgSpeedDial->OnSetEditTextK = [this](QObject*, int col, int row, QString& value) { SetEditText(col, row, value); };
  sgSpeedDial->installEventFilter(this);
  sgSpeedDial->viewport()->installEventFilter(this);
  // Delete and Insert are the window's keys, whichever of its controls has the focus.
  qApp->installEventFilter(this);

  aAdd = new QAction(QStringLiteral("&Add"), this);
  aAdd->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
  aEdit = new QAction(QStringLiteral("&Edit"), this);
  aDelete = new QAction(QStringLiteral("&Delete"), this);
  aUp = new QAction(QStringLiteral("&Up"), this);
  aDown = new QAction(QStringLiteral("&Down"), this);
  pmSpeedDial = new QMenu(this);
  pmSpeedDial->addAction(aAdd);
  pmSpeedDial->addAction(aDelete);
  sgSpeedDial->OnContextPopup = [this](QObject*, int x, int y) {
    UpdateControls();
    pmSpeedDial->exec(QPoint(x, y));
  };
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
  sgSpeedDial->BeginUpdate();
  sgSpeedDial->SetRowCount(FSpeedDialList.Count());
  for (int r = 0; r < FSpeedDialList.Count(); ++r) {
    const TSpeedDialRec* rec = FSpeedDialList.Records(r);
    const QString texts[4] = {QString::number(r), rec->Name, rec->Phone, rec->SIP_Address};
    for (int c = 0; c < 4; ++c) sgSpeedDial->SetCell(c, r, texts[c]);
    sgSpeedDial->SetCellOptions(0, r, VelmGrid::voReadOnly);
  }
  sgSpeedDial->EndUpdate();
  FFilling = false;
}

void TfrmSpeedDial::EnDisableEditGrid() {
  const bool allowed = EditAllowed();
  setWindowTitle(GetFormCaption(QStringLiteral("Speed Dial"), allowed));
  if (!allowed) sgSpeedDial->SetEditorMode(false);
  sgSpeedDial->SetGridOptions(allowed ? sgSpeedDial->GridOptions() | VelmGrid::goEditing
                                      : sgSpeedDial->GridOptions() & ~VelmGrid::TGridOptions(VelmGrid::goEditing));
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
  if (FSpeedDialList.Count() == 0) return rows;
  for (int i = 0; i < sgSpeedDial->SelectedRowCount(); ++i) rows.push_back(sgSpeedDial->SelectedRows(i));
  std::sort(rows.begin(), rows.end());
  return rows;
}

void TfrmSpeedDial::SelectRows(const std::vector<int>& rows) {
  sgSpeedDial->DeSelectAll();
  if (!rows.empty()) sgSpeedDial->SetRow(rows.front());  // the current row, selected alone
  for (int r : rows) sgSpeedDial->SelectRow(r, true);
  UpdateControls();
}

void TfrmSpeedDial::SetEditText(int col, int row, const QString& text) {
  if (FFilling || row < 0 || row >= FSpeedDialList.Count()) return;
  TSpeedDialRec* r = FSpeedDialList.Records(row);
  r->SetIsModified(true);
  if (col == 1) r->Name = text;
  if (col == 2) r->Phone = text;
  if (col == 3) r->SIP_Address = text;
  SetModified(true);
}

bool TfrmSpeedDial::CellEditing() const {
  return sgSpeedDial->EditorMode() && sgSpeedDial->InplaceEditor() && sgSpeedDial->InplaceEditor()->isVisible();
}

void TfrmSpeedDial::EndCellEditing() {
  if (sgSpeedDial->EditorMode()) sgSpeedDial->SetEditorMode(false);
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
  if (e->type() == QEvent::KeyPress && o->isWidgetType() && !CellEditing()) {
    auto* w = static_cast<QWidget*>(o);
    auto* k = static_cast<QKeyEvent*>(e);
    if ((w == this || isAncestorOf(w)) && k->modifiers() == Qt::NoModifier &&
        (k->key() == Qt::Key_Delete || k->key() == Qt::Key_Insert)) {
      UpdateControls();  // the actions follow the rows selected now
      (k->key() == Qt::Key_Delete ? aDelete : aAdd)->trigger();
      return true;
    }
  }
  // A click or a key changes the rows selected.
  if ((o == sgSpeedDial && e->type() == QEvent::KeyRelease) ||
      (o == sgSpeedDial->viewport() && e->type() == QEvent::MouseButtonRelease))
    QMetaObject::invokeMethod(this, [this] { UpdateControls(); }, Qt::QueuedConnection);
  return QWidget::eventFilter(o, e);
}
