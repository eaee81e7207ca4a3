// "Active Sessions": the calls in progress with their times, parties and emergency mark, the
// details of the current call's parties, and disconnecting selected calls (never emergency calls).
#pragma once

#include <QDateTime>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QMenu;
class QPushButton;
class QSplitter;
class TSessionMonitorMediator;
class TframeCDRSessionMember;
namespace VelmGrid {
class TVedavoGrid;
}

namespace IPC_CdrSessionView {
struct SvNotification;
}

struct TCDRSessionMember {
  QString Name, PartyNum, DeviceName, Extension;
  bool IsUser = false;
  QDateTime StartTime;
  std::int32_t LegID = 0;
  // Name, else extension, else party number, else "N/A".
  QString VisibleName() const;
};

struct TCDRSession {
  // The list's own number of the session object, never given twice (the row's key in the grid).
  int Serial = 0;
  std::int32_t SessionId = 0;
  QDateTime StartTime;
  TCDRSessionMember OrigMember, TermMember;
  bool IsEmergency = false;
  QString MemberNames() const;
  QString Attributes() const { return IsEmergency ? QStringLiteral("Emergency") : QString(); }
};

// "<h> h <m> m <s> s".
QString SessionElapsedText(const QDateTime& start, const QDateTime& now);

class TCDRSessionList {
public:
  std::vector<TCDRSession> Sessions;  // ascending Serial
  // The session of the number; nil when it has left the list.
  const TCDRSession* BySerial(int serial) const;
  // Applies an answer: a full one replaces the list; new sessions append, deleted ones go (an
  // unknown id is ignored). False for an incremental answer without updates.
  bool ProcessNotifications(const IPC_CdrSessionView::SvNotification& note, double timeDifferenceDays);
  bool ReadSessions(int kind, double timeDifferenceDays);

private:
  int FLastSerial = 0;
};

class TfrmCDRSessionMonitor : public QWidget {
  Q_OBJECT
public:
  explicit TfrmCDRSessionMonitor(QWidget* parent = nullptr);
  ~TfrmCDRSessionMonitor() override;
  VelmGrid::TVedavoGrid* pvgSessions = nullptr;
  // Between the session list and the two parties.
  QSplitter* splSessions = nullptr;
  QLabel* lblTotalSessions = nullptr;
  QLabel* lblActiveCaption = nullptr;
  // The calling (tag 1) and the called party (tag 2) of the current session.
  TframeCDRSessionMember* frameCalling = nullptr;
  TframeCDRSessionMember* frameCalled = nullptr;
  QMenu* pmSessions = nullptr;
  QAction* mDisconnect = nullptr;
  QPushButton* btnClose = nullptr;

  const TCDRSessionList& List() const { return FList; }
  int UpdateType() const { return FUpdateType; }
  // The clock of the elapsed times; replaceable for tests.
  std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };
  // The session of the current row; nil without one.
  const TCDRSession* CurrentSession() const;
  void RefreshSessionList();
  void Reconnected();
  bool CanDisconnect() const;
  // Disconnects the selected calls except emergency calls, after asking; returns how many.
  int mDisconnectClick();

protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void showEvent(QShowEvent* e) override;

private:
  // The left button is held down on the splitter: ticks wait.
  bool FSplitterHeld = false;
  void FillRows();
  void ShowMembers();
  TCDRSessionList FList;
  int FUpdateType = 0;
  std::unique_ptr<TSessionMonitorMediator> FMediator;
};
