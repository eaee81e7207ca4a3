/*
 * Shows the recorded iptables updates in a grid, with the texts of the selected one beside it.
 * Load reads the record ids into the mediator during a read of the file; the row count, the
 * selection and the text fields are then brought up to date from that list, in this order. A row
 * stands for a position, which the mediator turns into a record id when it is needed, so a
 * position holds only until the next load. Opening the window, accepting a newer file and clearing
 * the updates lead to the same Load.
 */
#include "forms/security/SPMIPTables.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "core/Globals.h"
#include "common/VelmIni.h"
#include "core/InternMessages.h"
#include "forms/security/SPMDb.h"
#include "forms/security/SPMFile.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridColumns.h"
#include "qtvcl/MessageBus.h"

namespace SPM {

namespace {

// The window created last. The destructor resets it only when it still points to the window being
// destroyed, so closing an older window does not lose a newer one.
TfrmSPMIPTables* g_spmipt_window = nullptr;
constexpr int kSpmIptArtFirewallAndNAT = 25;
// Posted to itself on activation, so the check for a newer file runs once activation is over.
constexpr quint32 kSpmIptFormActivated = 2025;

// Line feeds alone become line breaks of their own.
QString spmipt_lines(const QString& s) {
  // A CR LF pair becomes one LF, so a text that mixes both kinds, such as a CR LF b LF c, shows as
  // three lines. A CR on its own is left in place.
  QString t = s;
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return t;
}

QPlainTextEdit* spmipt_text(const char* name, QWidget* parent) {
  auto* e = new QPlainTextEdit(parent);
  e->setObjectName(QLatin1String(name));
  e->setReadOnly(true);
  e->setLineWrapMode(QPlainTextEdit::NoWrap);
  return e;
}

}  // namespace

// The updates numbered 1..N in the order of their ids; a row's data is its position.
class TSPMITUpdatesMediator : public VelmGrid::TVedavoGridMediator {
public:
  explicit TSPMITUpdatesMediator(TfrmSPMIPTables* form) : FForm(form) {}
  TfrmSPMIPTables* Form() const { return FForm; }
  VelmGrid::TVedavoGrid* Grid() const { return FGrid; }
  void SetGrid(VelmGrid::TVedavoGrid* grid) {
    if (grid == FGrid) return;
    // The old grid is released only while it still uses this mediator; another mediator set there
    // meanwhile is left alone.
    if (FGrid && FGrid->Mediator() == this) FGrid->SetMediator(nullptr);
    FGrid = grid;
    if (FGrid) FGrid->SetMediator(this);
  }
  // The ids of the editor's records, ascending.
  void UpdateRecPosToRecId(TKDBTableEditor* editor) {
    // A null editor leaves the list empty. Records of another type are skipped, so Count can be
    // lower than the editor's RecordCount.
    FRecPosToRecId.clear();
    for (int i = 0; editor && i < editor->RecordCount(); ++i)
      if (auto* r = dynamic_cast<KDB_SPMDb::TITUpdateRecord*>(editor->RecordRef(i).GetData())) FRecPosToRecId.push_back(r->RecId());
    // Ids 42, 7 and 19 become positions 1 for 7, 2 for 19 and 3 for 42, so the last position is
    // the update with the highest id. The ids are compared and not subtracted, so values far apart
    // cannot overflow.
    std::sort(FRecPosToRecId.begin(), FRecPosToRecId.end(), [](std::int32_t a, std::int32_t b) { return CompareUpdateNumbers(a, b) < 0; });
  }
  // The grid's rows counted again.
  void UpdateGrid() {
    // Does nothing until a grid is attached, which is why the constructor calls SetGrid before
    // Load.
    if (!FGrid || FGrid->Mediator() != this) return;
    FGrid->UpdateRowCount();
    FGrid->InvalidateGrid();  // a position may stand for another id now
  }
  int Count() const { return int(FRecPosToRecId.size()); }
  std::int32_t RecPosToRecId(int pos) const {
    // Positions start at 1. With three updates, 3 gives the last id while 0 and 4 give 0, which
    // callers take as no record.
    return pos >= 1 && pos <= Count() ? FRecPosToRecId[std::size_t(pos - 1)] : 0;
  }

  int GetRootChildrenCount(VelmGrid::TVedavoGrid*) override { return Count(); }
  void GetRootChild(VelmGrid::TVedavoGrid*, int i, VelmGrid::TVedavoGridRowInfo& info) override {
    // The row carries its position and not its index: the first row holds 1, which leaves 0 free
    // to mean no row in GetCellValue.
    info.Data = IntToRowData(i + 1, 0);
  }
  QVariant GetCellValue(VelmGrid::TVedavoGrid*, int tag, VelmGrid::TRowData row, VelmGrid::TGetCellValuePurpose) override {
    const int pos = row ? RowDataToInt(row, 0) : 0;
    if (tag != int(TSPMITUpdatesColumnId::spmituciNumber) || RecPosToRecId(pos) == 0) return QString();
    return QString::number(pos);
  }

private:
  // Two ids by their difference.
  static int CompareUpdateNumbers(std::int32_t a, std::int32_t b) { return a < b ? -1 : a > b ? 1 : 0; }
  TfrmSPMIPTables* FForm;
  VelmGrid::TVedavoGrid* FGrid = nullptr;
  std::vector<std::int32_t> FRecPosToRecId;
};

TfrmSPMIPTables* frmSPMIPTables() { return g_spmipt_window; }

TfrmSPMIPTables::TfrmSPMIPTables(QWidget* parent)
    : QWidget(parent), FMediator(std::make_unique<TSPMITUpdatesMediator>(this)) {
  g_spmipt_window = this;
  setObjectName(QStringLiteral("frmSPMIPTables"));
  setWindowTitle(QStringLiteral("SPM IPTables"));
  // Closing deletes the window, so a pointer to it must not be used after close. The destructor is
  // where the placement gets saved.
  setAttribute(Qt::WA_DeleteOnClose);
  resize(640, 480);
  auto* v = new QVBoxLayout(this);
  auto* pages = new QTabWidget(this);
  pages->setTabPosition(QTabWidget::South);
  auto* updates = new QWidget;
  auto* uv = new QVBoxLayout(updates);
  auto* split = new QSplitter(Qt::Vertical, updates);
  auto* top = new QWidget;
  auto* tl = new QHBoxLayout(top);
  tl->setContentsMargins(0, 0, 0, 0);
  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel(QStringLiteral("Updates")));
  grUpdates = new VelmGrid::TVedavoGrid(top);
  grUpdates->setObjectName(QStringLiteral("grUpdates"));
  grUpdates->SetSelectionType(VelmGrid::TSelectionType::stOneRow);
  {
    auto* c = new VelmGrid::TVedavoGridColumn(this);
    c->SetGrid(grUpdates);
    c->SetTag(int(TSPMITUpdatesColumnId::spmituciNumber));
    c->SetHeaderCaption(QStringLiteral("#"));
  }
  grUpdates->SetOptionOn(VelmGrid::pvgColumnsFillClientArea, true);
  grUpdates->setFixedWidth(80);
  left->addWidget(grUpdates);
  btClear = new QPushButton(QStringLiteral("C&lear"), top);
  btClear->setObjectName(QStringLiteral("btClear"));
  left->addWidget(btClear);
  tl->addLayout(left);
  auto* right = new QVBoxLayout;
  right->addWidget(new QLabel(QStringLiteral("Commands")));
  auto* logs = new QTabWidget(top);
  meUpdate = spmipt_text("meUpdate", logs);
  meFullUpdate = spmipt_text("meFullUpdate", logs);
  logs->addTab(meUpdate, QStringLiteral("Update"));
  logs->addTab(meFullUpdate, QStringLiteral("Full Update"));
  right->addWidget(logs);
  tl->addLayout(right, 1);
  split->addWidget(top);
  auto* bottomPane = new QWidget;
  auto* bl = new QVBoxLayout(bottomPane);
  bl->setContentsMargins(0, 0, 0, 0);
  bl->addWidget(new QLabel(QStringLiteral("Contents")));
  meListing = spmipt_text("meListing", bottomPane);
  bl->addWidget(meListing);
  split->addWidget(bottomPane);
  uv->addWidget(split);
  pages->addTab(updates, QStringLiteral("Updates"));
  // Created without a parent; the tab widget takes ownership when the page is added.
  meContents = spmipt_text("meContents", nullptr);
  pages->addTab(meContents, QStringLiteral("Contents"));
  v->addWidget(pages, 1);
  auto* buttons = new QHBoxLayout;
  btApply = new QPushButton(QStringLiteral("&Apply"), this);
  btApply->setObjectName(QStringLiteral("btApply"));
  btApply->hide();
  btApply->setEnabled(false);
  btClose = new QPushButton(QStringLiteral("&Close"), this);
  btClose->setObjectName(QStringLiteral("btClose"));
  buttons->addStretch();
  buttons->addWidget(btApply);
  buttons->addWidget(btClose);
  buttons->addWidget(new QPushButton(QStringLiteral("Help"), this));
  v->addLayout(buttons);

  connect(btClose, &QPushButton::clicked, this, &QWidget::close);
  connect(btClear, &QPushButton::clicked, this, [this] { ClearUpdates(); });
  // Set after the text fields exist, because the handler writes to them as soon as the current
  // cell changes.
  grUpdates->OnCurrentCellChanged = [this](VelmGrid::TVedavoGrid*) { UpdateITUpdateFields(); };
  btClear->setEnabled(EditAllowed());
  ReadFormPlacement(this, false);
  FMediator->SetGrid(grUpdates);
  Load();
}

bool TfrmSPMIPTables::event(QEvent* e) {
  if (e->type() == qtvcl::BusMessageEvent::EventType()) {
    const quint32 msg = static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg;
    if (msg == VELM_ADMIN_LOGOUT) {
      close();
    } else if (msg == VELM_ADMIN_RELOGIN) {
      // Another user may be logged in now, so the right to clear is asked for again.
      btClear->setEnabled(EditAllowed());
    } else if (msg == kSpmIptFormActivated) {
      // Nothing here is ever edited: a newer file is offered as unmodified.
      SPMDb().Files(TSPMFileId::spmfiIPTables).TryLoadNew([this] { Load(); }, false);
    }
    // Each bus message counts as handled here, including those this window does not react to.
    return true;
  }
  if (e->type() == QEvent::WindowActivate) qtvcl::MessageBus::Post(this, kSpmIptFormActivated);
  return QWidget::event(e);
}

TfrmSPMIPTables::~TfrmSPMIPTables() {
  SaveFormPlacement(this);
  // The grid is a child widget and outlives this destructor's body, so the handler, which captures
  // this window, must be gone before the grid is destroyed.
  grUpdates->OnCurrentCellChanged = nullptr;
  FMediator->SetGrid(nullptr);  // the mediator goes before the grid
  if (g_spmipt_window == this) g_spmipt_window = nullptr;
}

bool TfrmSPMIPTables::EditAllowed() const { return Globals().CurrLogUsrAdminProfile.CanModify(kSpmIptArtFirewallAndNAT); }

std::int32_t TfrmSPMIPTables::RecPosToRecId(int pos) const { return FMediator->RecPosToRecId(pos); }
int TfrmSPMIPTables::RecordCount() const { return FMediator->Count(); }

bool TfrmSPMIPTables::Load() {
  TSPMTable& t = SPMDb().Tables(TSPMTableId::spmtiITUpdate);
  QString contents;
  const bool ok = SPMDb().Files(TSPMFileId::spmfiIPTables).Load([&] {
    // The ids and the latest listing are taken while the file is held for reading. contents stays
    // empty when the table has no updates or this routine is not run.
    FMediator->UpdateRecPosToRecId(t.OpenEditor());
    if (const int n = RecordCount())
      if (auto* r = dynamic_cast<KDB_SPMDb::TITUpdateRecord*>(t.FindByRecId_(RecPosToRecId(n)))) contents = r->Listing;
  });
  FMediator->UpdateGrid();
  meContents->setPlainText(spmipt_lines(contents));
  // Selects the latest update: with three updates this is row 2, which holds position 3.
  if (RecordCount() > 0) grUpdates->SetDataRow(RecordCount() - 1);
  // Called directly as well, because the current cell may stay the same although its record
  // changed, and with no rows the old texts still have to be emptied.
  UpdateITUpdateFields();
  btClear->setEnabled(EditAllowed());
  return ok;
}

void TfrmSPMIPTables::UpdateITUpdateFields() {
  const VelmGrid::TRowData current = grUpdates->DataRow() >= 0 ? grUpdates->CurrentRowData() : nullptr;
  const int pos = current ? VelmGrid::TVedavoGridMediator::RowDataToInt(current, 0) : 0;
  KDB_SPMDb::TITUpdateRecord* r = nullptr;
  if (pos > 0 && RecordCount() > 0) {
    // A lookup that throws is treated like no selection, so the three fields are emptied and the
    // error does not leave an event handler.
    try {
      r = dynamic_cast<KDB_SPMDb::TITUpdateRecord*>(SPMDb().Tables(TSPMTableId::spmtiITUpdate).FindByRecId_(RecPosToRecId(pos)));
    } catch (...) {
      r = nullptr;
    }
  }
  meUpdate->setPlainText(r ? spmipt_lines(r->CommandsLog) : QString());
  meFullUpdate->setPlainText(r ? spmipt_lines(r->AllCommandsLog) : QString());
  meListing->setPlainText(r ? spmipt_lines(r->Listing) : QString());
}

void TfrmSPMIPTables::ClearUpdates() {
  // Checked here as well as on the button, because the method is public and the button shows the
  // right as it was when last updated.
  if (!EditAllowed()) return;
  FClearUpdatesFlag = true;
  try {
    SPMDb().Files(TSPMFileId::spmfiIPTables).Save([this] {
      // Lets the deletion run at most once for each ClearUpdates call, even if Save runs this
      // routine again.
      if (!FClearUpdatesFlag) return;
      FClearUpdatesFlag = false;
      TSPMTable& t = SPMDb().Tables(TSPMTableId::spmtiITUpdate);
      TKDBTableEditor* ed = t.OpenEditor();
      // The ids are collected first, since deleting while counting through the editor would shift
      // the remaining records and skip some.
      std::vector<std::int32_t> ids;
      for (int i = 0; i < ed->RecordCount(); ++i)
        if (auto* r = dynamic_cast<KDB_SPMDb::TITUpdateRecord*>(ed->RecordRef(i).GetData())) ids.push_back(r->RecId());
      for (std::int32_t id : ids) t.DeleteRecord(id);
    });
  } catch (...) {
    FClearUpdatesFlag = false;
    // The list is read again before the exception goes on, so the window does not keep showing a
    // state from before the attempt.
    Load();
    throw;
  }
  FClearUpdatesFlag = false;
  Load();
}

}  // namespace SPM
