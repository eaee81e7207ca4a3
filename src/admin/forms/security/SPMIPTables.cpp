#include "forms/security/SPMIPTables.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "core/Globals.h"
#include "common/VelmIni.h"
#include "core/InternMessages.h"
#include "forms/security/SPMDb.h"
#include "forms/security/SPMFile.h"
#include "qtvcl/MessageBus.h"

namespace SPM {

namespace {

TfrmSPMIPTables* g_spmipt_window = nullptr;
constexpr int kSpmIptArtFirewallAndNAT = 25;
// Posted to itself on activation, so the check for a newer file runs once activation is over.
constexpr quint32 kSpmIptFormActivated = 2025;

// Line feeds alone become line breaks of their own.
QString spmipt_lines(const QString& s) {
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

TfrmSPMIPTables* frmSPMIPTables() { return g_spmipt_window; }

TfrmSPMIPTables::TfrmSPMIPTables(QWidget* parent) : QWidget(parent) {
  g_spmipt_window = this;
  setObjectName(QStringLiteral("frmSPMIPTables"));
  setWindowTitle(QStringLiteral("SPM IPTables"));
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
  grUpdates = new QTableWidget(top);
  grUpdates->setObjectName(QStringLiteral("grUpdates"));
  grUpdates->setColumnCount(1);
  grUpdates->setHorizontalHeaderLabels({QStringLiteral("#")});
  grUpdates->verticalHeader()->hide();
  grUpdates->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grUpdates->setSelectionBehavior(QAbstractItemView::SelectRows);
  grUpdates->setSelectionMode(QAbstractItemView::SingleSelection);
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
  connect(grUpdates, &QTableWidget::itemSelectionChanged, this, [this] { UpdateITUpdateFields(); });
  btClear->setEnabled(EditAllowed());
  ReadFormPlacement(this, false);
  Load();
}

bool TfrmSPMIPTables::event(QEvent* e) {
  if (e->type() == qtvcl::BusMessageEvent::EventType()) {
    const quint32 msg = static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg;
    if (msg == VELM_ADMIN_LOGOUT) {
      close();
    } else if (msg == VELM_ADMIN_RELOGIN) {
      btClear->setEnabled(EditAllowed());
    } else if (msg == kSpmIptFormActivated) {
      // Nothing here is ever edited: a newer file is offered as unmodified.
      SPMDb().Files(TSPMFileId::spmfiIPTables).TryLoadNew([this] { Load(); }, false);
    }
    return true;
  }
  if (e->type() == QEvent::WindowActivate) qtvcl::MessageBus::Post(this, kSpmIptFormActivated);
  return QWidget::event(e);
}

TfrmSPMIPTables::~TfrmSPMIPTables() {
  SaveFormPlacement(this);
  if (g_spmipt_window == this) g_spmipt_window = nullptr;
}

bool TfrmSPMIPTables::EditAllowed() const { return Globals().CurrLogUsrAdminProfile.CanModify(kSpmIptArtFirewallAndNAT); }

std::int32_t TfrmSPMIPTables::RecPosToRecId(int pos) const {
  return pos >= 1 && pos <= int(FRecIds.size()) ? FRecIds[std::size_t(pos - 1)] : 0;
}

bool TfrmSPMIPTables::Load() {
  TSPMTable& t = SPMDb().Tables(TSPMTableId::spmtiITUpdate);
  QString contents;
  const bool ok = SPMDb().Files(TSPMFileId::spmfiIPTables).Load([&] {
    FRecIds.clear();
    TKDBTableEditor* ed = t.OpenEditor();
    for (int i = 0; i < ed->RecordCount(); ++i)
      if (auto* r = dynamic_cast<KDB_SPMDb::TITUpdateRecord*>(ed->RecordRef(i).GetData())) FRecIds.push_back(r->RecId());
    std::sort(FRecIds.begin(), FRecIds.end());
    if (!FRecIds.empty())
      if (auto* r = dynamic_cast<KDB_SPMDb::TITUpdateRecord*>(t.FindByRecId_(FRecIds.back()))) contents = r->Listing;
  });
  grUpdates->setRowCount(int(FRecIds.size()));
  for (int p = 1; p <= int(FRecIds.size()); ++p) grUpdates->setItem(p - 1, 0, new QTableWidgetItem(QString::number(p)));
  meContents->setPlainText(spmipt_lines(contents));
  if (!FRecIds.empty()) grUpdates->selectRow(int(FRecIds.size()) - 1);
  UpdateITUpdateFields();
  btClear->setEnabled(EditAllowed());
  return ok;
}

void TfrmSPMIPTables::UpdateITUpdateFields() {
  const int row = grUpdates->currentRow();
  KDB_SPMDb::TITUpdateRecord* r = nullptr;
  if (row >= 0 && !FRecIds.empty()) {
    try {
      r = dynamic_cast<KDB_SPMDb::TITUpdateRecord*>(SPMDb().Tables(TSPMTableId::spmtiITUpdate).FindByRecId_(RecPosToRecId(row + 1)));
    } catch (...) {
      r = nullptr;
    }
  }
  meUpdate->setPlainText(r ? spmipt_lines(r->CommandsLog) : QString());
  meFullUpdate->setPlainText(r ? spmipt_lines(r->AllCommandsLog) : QString());
  meListing->setPlainText(r ? spmipt_lines(r->Listing) : QString());
}

void TfrmSPMIPTables::ClearUpdates() {
  if (!EditAllowed()) return;
  FClearUpdatesFlag = true;
  try {
    SPMDb().Files(TSPMFileId::spmfiIPTables).Save([this] {
      if (!FClearUpdatesFlag) return;
      FClearUpdatesFlag = false;
      TSPMTable& t = SPMDb().Tables(TSPMTableId::spmtiITUpdate);
      TKDBTableEditor* ed = t.OpenEditor();
      std::vector<std::int32_t> ids;
      for (int i = 0; i < ed->RecordCount(); ++i)
        if (auto* r = dynamic_cast<KDB_SPMDb::TITUpdateRecord*>(ed->RecordRef(i).GetData())) ids.push_back(r->RecId());
      for (std::int32_t id : ids) t.DeleteRecord(id);
    });
  } catch (...) {
    FClearUpdatesFlag = false;
    Load();
    throw;
  }
  FClearUpdatesFlag = false;
  Load();
}

}  // namespace SPM
