#include "CDRSessionMonitor.h"
#include "CDRSessionMemberFrame.h"
#include "core/GlobalConversions.h"

#include "IPC_CdrSessionView.h"
#include "common/DebugOutput.h"
#include "common/VelmIni.h"
#include "core/DllErrors.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/MessageDlg.h"
#include "core/VelmExceptions.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridColumns.h"
#include "qtvcl/MessageBus.h"
#include "uilib/queries/QueryExports.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QSplitter>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace {

constexpr int kDisconnectSessionRight = 41;  // artDisconnectSession

QString SessionField(const char* s, std::size_t width) {
  std::size_t n = 0;
  while (n < width && s[n] != '\0') ++n;
  return QString::fromUtf8(s, qsizetype(n));
}

QDateTime SessionTime(std::int32_t t, double timeDifferenceDays) {
  return UnixToLocalTime(t).addSecs(-qint64(timeDifferenceDays * 86400.0));
}

TCDRSessionMember SessionMember(const IPC_CdrSessionView::SvSessionMember& m, double diff) {
  TCDRSessionMember r;
  r.Name = SessionField(m.name, sizeof m.name);
  r.PartyNum = SessionField(m.partyNo, sizeof m.partyNo);
  r.DeviceName = SessionField(m.deviceName, sizeof m.deviceName);
  r.Extension = SessionField(m.extension, sizeof m.extension);
  const std::int32_t db = m.userId.dbID;
  r.IsUser = db != -1 && db != 0;
  r.StartTime = SessionTime(m.startTime, diff);
  r.LegID = m.legId;
  return r;
}

}  // namespace

// One row per session of the list in arrival order; a row's data is the session object's serial
// number (`TCDRSession::Serial`). Sorts
// by the session number, by the start time (earlier first), by the elapsed time (shorter first)
// or by text.
class TSessionMonitorMediator : public VelmGrid::TVedavoGridMediator {
public:
  enum { clmnSession, clmnStart, clmnElapsed, clmnMembers, clmnAttributes };
  explicit TSessionMonitorMediator(const TfrmCDRSessionMonitor* form) : FForm(form) {}
  const TCDRSession* SessionOf(VelmGrid::TRowData row) const {
    return row ? FForm->List().BySerial(RowDataToInt(row, 0)) : nullptr;
  }
  int GetRootChildrenCount(VelmGrid::TVedavoGrid*) override { return int(FForm->List().Sessions.size()); }
  void GetRootChild(VelmGrid::TVedavoGrid*, int i, VelmGrid::TVedavoGridRowInfo& info) override {
    info.Data = IntToRowData(FForm->List().Sessions[std::size_t(i)].Serial, 0);
  }
  QVariant GetCellValue(VelmGrid::TVedavoGrid*, int tag, VelmGrid::TRowData row, VelmGrid::TGetCellValuePurpose) override {
    const TCDRSession* s = SessionOf(row);
    if (!s) return QString();
    switch (tag) {
      case clmnSession: return QString::number(s->SessionId);
      case clmnStart: return QLocale().toString(s->StartTime, QLocale::ShortFormat);
      case clmnElapsed: return SessionElapsedText(s->StartTime, FForm->Now());
      case clmnMembers: return s->MemberNames();
      case clmnAttributes: return s->Attributes();
      default: return QString();
    }
  }
  int CompareRowsByColumn(VelmGrid::TVedavoGrid* grid, int tag, bool caseSensitive, VelmGrid::TRowData a, VelmGrid::TRowData b) override {
    const TCDRSession* sa = SessionOf(a);
    const TCDRSession* sb = SessionOf(b);
    if (!sa || !sb || tag > clmnElapsed) return TVedavoGridMediator::CompareRowsByColumn(grid, tag, caseSensitive, a, b);
    const auto cmp = [](const auto& x, const auto& y) { return x < y ? -1 : (y < x ? 1 : 0); };
    if (tag == clmnSession) return cmp(sa->SessionId, sb->SessionId);
    const int r = cmp(sa->StartTime, sb->StartTime);
    return tag == clmnStart ? r : -r;
  }

private:
  const TfrmCDRSessionMonitor* FForm;
};

QString TCDRSessionMember::VisibleName() const {
  if (!Name.isEmpty()) return Name;
  if (!Extension.isEmpty()) return Extension;
  if (!PartyNum.isEmpty()) return PartyNum;
  return QStringLiteral("N/A");
}

QString TCDRSession::MemberNames() const { return QStringLiteral("%1, %2").arg(OrigMember.VisibleName(), TermMember.VisibleName()); }

QString SessionElapsedText(const QDateTime& start, const QDateTime& now) {
  const qint64 s = std::max<qint64>(0, start.secsTo(now));
  return QStringLiteral("%1 h %2 m %3 s").arg(s / 3600).arg(s % 3600 / 60).arg(s % 60);
}

const TCDRSession* TCDRSessionList::BySerial(int serial) const {
  const auto it = std::lower_bound(Sessions.begin(), Sessions.end(), serial,
                                   [](const TCDRSession& s, int n) { return s.Serial < n; });
  return it != Sessions.end() && it->Serial == serial ? &*it : nullptr;
}

bool TCDRSessionList::ProcessNotifications(const IPC_CdrSessionView::SvNotification& note, double diff) {
  using namespace IPC_CdrSessionView;
  const bool full = note.type == SV_FULL;
  const char* const kType = full ? "SV_FULL" : "SV_INCREMENTAL";
  __DP(QStringLiteral("SessionView"), full ? 1 : (note.updates.len ? 2 : 3),
       QStringLiteral("CDR_GetSessionNotifications: type = %1, %2 records").arg(QLatin1String(kType)).arg(note.updates.len));
  if (full) Sessions.clear();
  QStringList added, deleted;
  for (std::uint32_t i = 0; i < note.updates.len; ++i) {
    const SvSessionUpdate& u = note.updates.val[i];
    if (u.operation == SV_OP_NEW) {
      TCDRSession s;
      s.Serial = ++FLastSerial;
      s.SessionId = u.newSession.sessionId;
      s.IsEmergency = u.newSession.isEmergency;
      s.StartTime = SessionTime(u.newSession.connectTimestamp, diff);
      s.OrigMember = SessionMember(u.newSession.originatingMember, diff);
      s.TermMember = SessionMember(u.newSession.terminatingMember, diff);
      added << QString::number(s.SessionId);
      Sessions.push_back(std::move(s));
    } else if (u.operation == SV_OP_DEL) {
      const std::int32_t id = u.deletedSession.sessionId;
      deleted << QString::number(id);
      const auto it = std::find_if(Sessions.begin(), Sessions.end(), [id](const TCDRSession& s) { return s.SessionId == id; });
      if (it != Sessions.end()) Sessions.erase(it);
    } else {
      __DP(QStringLiteral("SessionView"), 0, QStringLiteral("CDR_GetSessionNotifications: Invalid Notification"));
    }
  }
  if (!added.isEmpty())
    __DP(QStringLiteral("SessionView"), 2, QStringLiteral("CDR_GetSessionNotifications: New session id's: ") + added.join(QLatin1Char(',')));
  if (!deleted.isEmpty())
    __DP(QStringLiteral("SessionView"), 2, QStringLiteral("CDR_GetSessionNotifications: Deleted session id's: ") + deleted.join(QLatin1Char(',')));
  return full || note.updates.len > 0;
}

bool TCDRSessionList::ReadSessions(int kind, double diff) {
  IPC_CdrSessionView::SvNotification note;
  IPC_CdrSessionView::SvNotification_Construct(&note);
  struct Free {
    IPC_CdrSessionView::SvNotification& n;
    ~Free() { IPC_CdrSessionView::SvNotification_Free(&n); }
  } free{note};
  CDR_GetSessionNotifications(&note, IPC_CdrSessionView::SvNotificationType(kind));
  return ProcessNotifications(note, diff);
}

TfrmCDRSessionMonitor::TfrmCDRSessionMonitor(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmCDRSessionMonitor"));
  setWindowTitle(QStringLiteral("Active Sessions"));
  pvgSessions = new VelmGrid::TVedavoGrid(this);
  pvgSessions->setObjectName(QStringLiteral("pvgSessions"));
  pvgSessions->SetSelectionType(VelmGrid::TSelectionType::stMultRows);
  {
    const std::pair<const char*, int> columns[] = {
        {" Session #", 70}, {" Start Time", 145}, {" Elapsed Time", 100}, {" Members", 180}, {" Attributes", 90}};
    for (int i = 0; i < int(std::size(columns)); ++i) {
      auto* c = new VelmGrid::TVedavoGridColumn(this);
      c->SetGrid(pvgSessions);
      c->SetTag(i);
      c->SetHeaderCaption(QLatin1String(columns[i].first));
      c->SetWidth(columns[i].second);
      c->SetSortable(true);
    }
  }
  FMediator = std::make_unique<TSessionMonitorMediator>(this);
  pvgSessions->SetMediator(FMediator.get());
  // The right button makes the row under it current (and the selection) before the pop-up.
  pvgSessions->setContextMenuPolicy(Qt::CustomContextMenu);
  pmSessions = new QMenu(this);
  mDisconnect = pmSessions->addAction(QStringLiteral("Disconnect Session"));
  connect(mDisconnect, &QAction::triggered, this, [this] { mDisconnectClick(); });
  connect(pvgSessions, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    mDisconnect->setEnabled(CanDisconnect());
    pmSessions->exec(pvgSessions->viewport()->mapToGlobal(p));
  });
  pvgSessions->OnCurrentCellChanged = [this](VelmGrid::TVedavoGrid*) { ShowMembers(); };
  lblTotalSessions = new QLabel(this);
  lblTotalSessions->setObjectName(QStringLiteral("lblTotalSessions"));
  lblActiveCaption = new QLabel(this);
  lblActiveCaption->setObjectName(QStringLiteral("lblActiveCaption"));
  frameCalling = new TframeCDRSessionMember(1, this);
  frameCalled = new TframeCDRSessionMember(2, this);
  for (TframeCDRSessionMember* f : {frameCalling, frameCalled}) f->Now = [this] { return Now(); };
  btnClose = new QPushButton(QStringLiteral("Cancel"), this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
  auto* count = new QHBoxLayout;
  count->addWidget(lblTotalSessions);
  count->addWidget(lblActiveCaption);
  count->addStretch(1);
  count->addWidget(btnClose);
  auto* partiesPanel = new QWidget(this);
  partiesPanel->setObjectName(QStringLiteral("pnParties"));
  auto* parties = new QHBoxLayout(partiesPanel);
  parties->setContentsMargins(0, 0, 0, 0);
  parties->addWidget(frameCalling, 1, Qt::AlignTop);
  parties->addWidget(frameCalled, 1, Qt::AlignTop);
  splSessions = new QSplitter(Qt::Vertical, this);
  splSessions->setObjectName(QStringLiteral("splSessions"));
  splSessions->setChildrenCollapsible(false);
  splSessions->addWidget(pvgSessions);
  splSessions->addWidget(partiesPanel);
  splSessions->setStretchFactor(0, 1);
  splSessions->setStretchFactor(1, 0);
  splSessions->handle(1)->installEventFilter(this);
  auto* main = new QVBoxLayout(this);
  main->addWidget(splSessions, 1);
  main->addLayout(count);
  resize(640, 400);  // every column in view until a placement is stored
  ReadFormPlacement(this, false);
}

TfrmCDRSessionMonitor::~TfrmCDRSessionMonitor() {
  KeepFormPlacement(this);
  pvgSessions->SetMediator(nullptr);  // the mediator goes before the grid
}

const TCDRSession* TfrmCDRSessionMonitor::CurrentSession() const {
  return pvgSessions->DataRow() >= 0 ? FMediator->SessionOf(pvgSessions->CurrentRowData()) : nullptr;
}

bool TfrmCDRSessionMonitor::CanDisconnect() const { return CurrentSession() && HasEditRight(kDisconnectSessionRight); }

// The current row and every selected row stay current and selected while their sessions last.
void TfrmCDRSessionMonitor::FillRows() {
  pvgSessions->UpdateRowCount();
  pvgSessions->InvalidateGrid();
}

void TfrmCDRSessionMonitor::ShowMembers() {
  const TCDRSession* current = CurrentSession();
  frameCalling->SetSessionMember(current ? std::optional<TCDRSessionMember>(current->OrigMember) : std::nullopt);
  frameCalled->SetSessionMember(current ? std::optional<TCDRSessionMember>(current->TermMember) : std::nullopt);
}

void TfrmCDRSessionMonitor::RefreshSessionList() {
  try {
    if (FList.ReadSessions(FUpdateType, VelmTimeDifference())) FillRows();
    FUpdateType = IPC_CdrSessionView::SV_INCREMENTAL;
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
  ShowMembers();
  const int n = int(FList.Sessions.size());
  lblTotalSessions->setText(n == 0 ? QStringLiteral("No") : QString::number(n));
  lblActiveCaption->setText(n == 1 ? QStringLiteral("active session") : QStringLiteral("active sessions"));
}

void TfrmCDRSessionMonitor::Reconnected() {
  FList.Sessions.clear();
  FillRows();
  FUpdateType = IPC_CdrSessionView::SV_FULL;
  RefreshSessionList();
}

int TfrmCDRSessionMonitor::mDisconnectClick() {
  if (!CanDisconnect()) return 0;
  // The selected sessions in the order their rows are shown.
  std::vector<VelmGrid::TRowData> selected;
  pvgSessions->GetSelectedRowsData(&selected);
  std::vector<std::pair<int, const TCDRSession*>> rows;
  for (VelmGrid::TRowData data : selected)
    if (const TCDRSession* s = FMediator->SessionOf(data)) rows.emplace_back(pvgSessions->FindDataRow(data), s);
  std::sort(rows.begin(), rows.end());
  int emergency = 0;
  for (const auto& r : rows)
    if (r.second->IsEmergency) ++emergency;
  if (rows.empty()) return 0;
  if (emergency == int(rows.size())) {
    VelmMessageDlg(QStringLiteral("All selected session(s) are emergency calls.\r\nYou cannot terminate emergency calls."), mtWarning, mbOK, 0);
    return 0;
  }
  const QString question = emergency == 0
                               ? QStringLiteral("Selected session(s) will be terminated. Do you wish to continue?")
                               : QStringLiteral("Selected session(s) except emergency calls will be terminated.\r\nYou cannot terminate emergency calls. Do you wish to continue?");
  if (VelmMessageDlg(question, mtWarning, mbYes | mbNo, 0) != mrYes) return 0;
  int sent = 0;
  for (const auto& r : rows) {
    if (r.second->IsEmergency) continue;
    try {
      SesCtrlSessionDisconnect(r.second->OrigMember.LegID);
      ++sent;
    } catch (const EVelmDllException& e) {
      ShowDLLException(e);
      break;
    }
  }
  return sent;
}

void TfrmCDRSessionMonitor::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // A window restored after the logout has no system to ask: its rows stay.
  if (Globals().VelmConnected) RefreshSessionList();
}

bool TfrmCDRSessionMonitor::eventFilter(QObject* watched, QEvent* e) {
  if (splSessions && watched == splSessions->handle(1)) {
    if (e->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton)
      FSplitterHeld = true;
    else if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton)
      FSplitterHeld = false;
  }
  return QWidget::eventFilter(watched, e);
}

bool TfrmCDRSessionMonitor::event(QEvent* e) {
  if (e->type() == qtvcl::BusMessageEvent::EventType()) {
    const auto msg = static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg;
    // A tick posted before a logout and served after it has no system to ask: the rows stay.
    if (msg == VELM_MONITOR_TIMER && Globals().VelmConnected && !FSplitterHeld) {
      RefreshSessionList();
      if (!FList.Sessions.empty()) pvgSessions->InvalidateGrid();  // the elapsed times advance
    } else if (msg == VELM_ADMIN_DISPATH_RECONNECT) {
      Reconnected();
    }
    return true;
  }
  return QWidget::event(e);
}
