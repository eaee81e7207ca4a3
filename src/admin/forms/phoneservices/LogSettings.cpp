/*
 * Shows a node's log groups as check boxes and sends the whole list back when applied.
 * TframeLogSett owns the records; its table has no items, and the delegate paints straight from
 * the records, so a changed record needs a repaint and nothing more. Loading goes from the
 * library's reply through TLogSettList (append, then sort) to the table's row count. Changes set a
 * flag, and the OnChanged callback lets the surrounding window refresh its buttons.
 */
#include "LogSettings.h"

#include "common/VelmAdminStr.h"
#include "common/VelmIni.h"
#include "core/DllErrors.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/MessageDlg.h"
#include "core/VelmExceptions.h"
#include "core/WindowRegistry.h"
#include "qtvcl/MessageBus.h"

// While this header is read, its SC_IsConsolePort gets another name, which leaves the plain name
// free for a declaration from elsewhere. The #undef right after it ends the renaming.
#define SC_IsConsolePort SC_IsConsolePort_OfTheLibrary
#include "uilib/control/ControlExports.h"
#undef SC_IsConsolePort

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace log_sett {

constexpr int kRightInternalLogConfig = 32;  // artInternalLogConfig
// Both the left edge of the painted name and the limit of the clickable part: a press at x 17
// toggles the group, one at x 18 does not. Moving the text therefore moves the click area too.
constexpr int kTextLeft = 18;
constexpr int kRowHeight = 18;

// Pairs Construct with Free, so that the reply is released on each way out, exceptions included. A
// copy would free the same list twice; copying is therefore deleted.
struct TDescListHolder {
  IPC_SC::t_debug_desc_list list;
  TDescListHolder() { IPC_SC::t_debug_desc_list_Construct(&list); }
  ~TDescListHolder() { IPC_SC::t_debug_desc_list_Free(&list); }
  TDescListHolder(const TDescListHolder&) = delete;
  TDescListHolder& operator=(const TDescListHolder&) = delete;
};

// The same pairing for the outgoing list. Its Free also releases the array and the names that
// WriteLogSettToSC hangs on it, so these must come from the C heap.
struct TSetListHolder {
  IPC_SC::t_debug_list list;
  TSetListHolder() { IPC_SC::t_debug_list_Construct(&list); }
  ~TSetListHolder() { IPC_SC::t_debug_list_Free(&list); }
  TSetListHolder(const TSetListHolder&) = delete;
  TSetListHolder& operator=(const TSetListHolder&) = delete;
};

// Row 0 is the header; each data row is a flat check box and the group's name.
class TLogSettDelegate : public QStyledItemDelegate {
public:
  // The frame is the delegate's parent and deletes it, so FFrame stays valid as long as the
  // delegate lives.
  TLogSettDelegate(TframeLogSett* frame) : QStyledItemDelegate(frame), FFrame(frame) {}
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QRect r = option.rect;
    const int row = index.row();
    p->save();
    if (row == 0) {
      p->fillRect(r, option.palette.button());
      p->setPen(option.palette.buttonText().color());
      p->drawText(r.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("      Name"));
    } else if (row - 1 < FFrame->List().Count()) {
      // Table row 1 shows record 0. Rows past the list stay blank, which can occur while
      // LoadLogSettings has cleared the list and the table still has its old row count.
      const TLogSettRecord& rec = FFrame->List().Records(row - 1);
      QStyleOptionButton box;
      box.rect = QRect(r.left() + 1, r.top() + 2, 15, 14);
      box.state = QStyle::State_Enabled | (rec.Enabled ? QStyle::State_On : QStyle::State_Off);
      box.features = QStyleOptionButton::Flat;
      const QWidget* w = option.widget;
      (w ? w->style() : QApplication::style())->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, p, w);
      p->setPen(option.palette.text().color());
      p->drawText(QRect(r.left() + kTextLeft, r.top() + 2, r.width() - kTextLeft, r.height() - 2),
                  Qt::AlignLeft | Qt::AlignTop, rec.Name);
    }
    p->restore();
  }

private:
  TframeLogSett* FFrame;
};

}  // namespace log_sett

// ---- the list ------------------------------------------------------------------------------------

void TLogSettList::SortByName() {
  // The stable sort keeps names that differ in letter case alone in the order received.
  std::stable_sort(FRecords.begin(), FRecords.end(), [](const auto& a, const auto& b) {
    return a->Name.compare(b->Name, Qt::CaseInsensitive) < 0;
  });
}

void TLogSettList::ReadLogSettFromSC(int node) {
  log_sett::TDescListHolder reply;
  try {
    SC_GetDebugList(&reply.list, node);
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
  for (std::uint32_t i = 0; i < reply.list.items.len; ++i) {
    const IPC_SC::t_debug_desc_set& item = reply.list.items.val[i];
    auto rec = std::make_unique<TLogSettRecord>();
    rec->Enabled = item.active;
    // A null name or description becomes an empty string. Latin-1 is used here and in
    // WriteLogSettToSC, so a name goes back with the same bytes it came with.
    rec->Name = QString::fromLatin1(item.name ? item.name : "");
    rec->Descr = QString::fromLatin1(item.desc ? item.desc : "");
    Add(std::move(rec));
  }
}

bool TLogSettList::WriteLogSettToSC(int node) const {
  log_sett::TSetListHolder request;
  request.list.node_id = node;
  // For an empty list the length is 0, yet one element is allocated below, because calloc of zero
  // elements may return null.
  request.list.items.len = std::uint32_t(FRecords.size());
  // The record's free function frees with the C heap (the program does not link the remote-call
  // allocator).
  request.list.items.val =
      static_cast<IPC_SC::t_debug_set*>(std::calloc(std::max<std::size_t>(FRecords.size(), 1), sizeof(IPC_SC::t_debug_set)));
  for (std::size_t i = 0; i < FRecords.size(); ++i) {
    request.list.items.val[i].name = ::strdup(FRecords[i]->Name.toLatin1().constData());
    request.list.items.val[i].active = FRecords[i]->Enabled;
  }
  try {
    // True is returned here alone. A refusal without an exception falls through to the message
    // below, so the caller keeps its changed flag in both failure cases.
    if (SC_SetDebugList(&request.list)) return true;
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
    return false;
  }
  // Reported as refused rather than taken as stored.
  ShowErrorDlg(QStringLiteral("The system did not accept the log settings."));
  return false;
}

// ---- the frame -----------------------------------------------------------------------------------

TframeLogSett::TframeLogSett(QWidget* parent) : TUnitLogSettingsFrame(parent) {
  setObjectName(QStringLiteral("frameLogSett"));
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  // The single row at the start is the painted header; LoadLogSettings adds one row per group.
  sgLogSett = new QTableWidget(1, 1, this);
  sgLogSett->setObjectName(QStringLiteral("sgLogSett"));
  sgLogSett->horizontalHeader()->hide();
  sgLogSett->verticalHeader()->hide();
  sgLogSett->horizontalHeader()->setStretchLastSection(true);
  sgLogSett->verticalHeader()->setDefaultSectionSize(log_sett::kRowHeight);
  sgLogSett->setSelectionMode(QAbstractItemView::NoSelection);
  sgLogSett->setEditTriggers(QAbstractItemView::NoEditTriggers);
  sgLogSett->setShowGrid(false);
  sgLogSett->setItemDelegate(new log_sett::TLogSettDelegate(this));
  // Mouse presses arrive at the viewport, key presses at the table itself, so the frame has to
  // watch both.
  sgLogSett->viewport()->installEventFilter(this);
  sgLogSett->installEventFilter(this);
  l->addWidget(sgLogSett);
}

void TframeLogSett::SetVelmNode_id(int node) {
  // The node id starts at -1, so the first call with another id loads the list. Going to another
  // node drops unsaved edits of the former one.
  if (node == FVelmNode_id) return;
  FVelmNode_id = node;
  LoadLogSettings();
}

void TframeLogSett::LoadLogSettings() {
  // ReadLogSettFromSC appends, so without this a reload would list each group twice. With 12
  // groups the table then gets 13 rows, the header included. The flag is cleared last, which also
  // tells the window.
  FList.Clear();
  FList.ReadLogSettFromSC(FVelmNode_id);
  FList.SortByName();
  sgLogSett->setRowCount(1 + FList.Count());
  Repaint();
  SetSettingsChanged(false);
}

void TframeLogSett::SaveLogSettings() {
  // Sets the flag directly, without OnChanged, so the caller has to refresh its own buttons, as
  // ApplyClick does. After a failed write the flag stays set and the edits can be applied again.
  if (FList.WriteLogSettToSC(FVelmNode_id)) FSettingsChanged = false;
}

void TframeLogSett::DisableAll() {
  // Counts as a change even if the groups were off already. Nothing is sent before
  // SaveLogSettings.
  for (int i = 0; i < FList.Count(); ++i) FList.Records(i).Enabled = false;
  SetSettingsChanged(true);
  Repaint();
}

void TframeLogSett::ToggleRow(int row) {
  // With 12 groups rows 1 to 12 pass and lead to records 0 to 11. Row 0 is the header, and -1
  // comes from rowAt below the last row or from currentRow when there is none.
  if (row < 1 || row > FList.Count() || !HasEditPermission()) return;
  TLogSettRecord& rec = FList.Records(row - 1);
  rec.Enabled = !rec.Enabled;
  SetSettingsChanged(true);
  Repaint();
}

bool TframeLogSett::HasEditPermission() { return HasEditRight(log_sett::kRightInternalLogConfig); }

void TframeLogSett::SetSettingsChanged(bool value) {
  // The flag is set before the callback, since the window's UpdateButtons reads it back through
  // SettingsChanged.
  FSettingsChanged = value;
  if (OnChanged) OnChanged();
}

void TframeLogSett::Repaint() { sgLogSett->viewport()->update(); }

bool TframeLogSett::eventFilter(QObject* watched, QEvent* event) {
  if (watched == sgLogSett->viewport() && event->type() == QEvent::MouseButtonPress) {
    const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
    if (at.x() < log_sett::kTextLeft) ToggleRow(sgLogSett->rowAt(at.y()));
    // The press goes on to the table, which makes the clicked row the current one for a later
    // Space. Space itself ends in this filter.
    return false;
  }
  if (watched == sgLogSett && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
    ToggleRow(sgLogSett->currentRow());
    return true;
  }
  return TUnitLogSettingsFrame::eventFilter(watched, event);
}

// ---- the window ----------------------------------------------------------------------------------

TfrmLogSettings::TfrmLogSettings(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmLogSettings"));
  auto* root = new QVBoxLayout(this);
  frLogSett = new TframeLogSett(this);
  root->addWidget(frLogSett, 1);
  auto* bottom = new QHBoxLayout;
  btnApply = new QPushButton(QStringLiteral("&Apply"), this);
  btnApply->setObjectName(QStringLiteral("btnApply"));
  btnDisableAll = new QPushButton(QStringLiteral("&Disable All"), this);
  btnDisableAll->setObjectName(QStringLiteral("btnDisableAll"));
  btnCloseCancel = new QPushButton(QStringLiteral("&Close"), this);
  btnCloseCancel->setObjectName(QStringLiteral("btnCloseCancel"));
  btnHelp = new QPushButton(QStringLiteral("Help"), this);
  btnHelp->setObjectName(QStringLiteral("btnHelp"));
  bottom->addWidget(btnApply);
  bottom->addWidget(btnDisableAll);
  bottom->addWidget(btnCloseCancel);
  bottom->addWidget(btnHelp);
  root->addLayout(bottom);
  connect(btnApply, &QPushButton::clicked, this, [this] { ApplyClick(); });
  connect(btnDisableAll, &QPushButton::clicked, this, [this] { frLogSett->DisableAll(); });
  connect(btnCloseCancel, &QPushButton::clicked, this, [this] { CloseCancelClick(); });
  // Set before the first load, which ends in this callback. UpdateButtons uses the frame and the
  // buttons, so all of them must exist by now.
  frLogSett->OnChanged = [this] { UpdateButtons(); };
  setAttribute(Qt::WA_DeleteOnClose);
  resize(348, 420);
  ReadFormPlacement(this, false);
  ApplyRights();
  // This window sets no node, so it loads with the frame's initial id, -1.
  frLogSett->LoadLogSettings();
  UpdateButtons();
  qtvcl::MessageBus::RegisterWindow(this);
}

TfrmLogSettings::~TfrmLogSettings() {
  // The frame is a child and outlives this body; without the reset its callback could still reach
  // the window being destroyed.
  frLogSett->OnChanged = nullptr;
  SaveFormPlacement(this);
}

void TfrmLogSettings::ApplyRights() {
  setWindowTitle(GetFormCaption(QStringLiteral("Log Settings"), TframeLogSett::HasEditPermission()));
  UpdateButtons();
}

void TfrmLogSettings::UpdateButtons() {
  // Without the right the button keeps the caption Close, whatever the flag says.
  const bool canApply = frLogSett->SettingsChanged() && TframeLogSett::HasEditPermission();
  btnApply->setEnabled(canApply);
  btnCloseCancel->setText(canApply ? QStringLiteral("&Cancel") : QStringLiteral("&Close"));
}

void TfrmLogSettings::ApplyClick() {
  if (frLogSett->SettingsChanged()) frLogSett->SaveLogSettings();
  UpdateButtons();
}

void TfrmLogSettings::CloseCancelClick() {
  if (!frLogSett->SettingsChanged()) {
    close();
    return;
  }
  // A confirmed discard reads the list again and leaves the window open; that clears the flag, so
  // the next click closes.
  if (DiscardConfirmed()) frLogSett->LoadLogSettings();
}

void TfrmLogSettings::closeEvent(QCloseEvent* e) {
  if (CloseAllowed(e, frLogSett->SettingsChanged())) QWidget::closeEvent(e);
}

bool TfrmLogSettings::event(QEvent* e) {
  if (e->type() == qtvcl::BusMessageEvent::EventType()) {
    if (static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg == VELM_ADMIN_RELOGIN) ApplyRights();
    return true;
  }
  return QWidget::event(e);
}

void RegisterLogSettings() {
  // The window is made without a parent, so it is a top-level one, and it deletes itself on
  // closing.
  TWindowRegistry::Register(QStringLiteral("TfrmLogSettings"), [](QWidget*) { return new TfrmLogSettings; });
  // The expansion units window shows the same frame for a branch node.
  UnitLogSettingsFactory() = [](QWidget* parent) -> TUnitLogSettingsFrame* { return new TframeLogSett(parent); };
}
