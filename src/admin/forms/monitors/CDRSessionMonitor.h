// "Active Sessions": the calls in progress with their times, parties and emergency mark, the
// details of the current call's parties, and disconnecting selected calls (never emergency calls).
#pragma once

#include <QDateTime>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QMenu;
class QPushButton;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;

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
  std::vector<TCDRSession> Sessions;
  // Applies an answer: a full one replaces the list; new sessions append, deleted ones go (an
  // unknown id is ignored). False for an incremental answer without updates.
  bool ProcessNotifications(const IPC_CdrSessionView::SvNotification& note, double timeDifferenceDays);
  bool ReadSessions(int kind, double timeDifferenceDays);
};

class TfrmCDRSessionMonitor : public QWidget {
  Q_OBJECT
public:
  explicit TfrmCDRSessionMonitor(QWidget* parent = nullptr);
  ~TfrmCDRSessionMonitor() override;
  QTreeWidget* pvgSessions = nullptr;
  // Between the session list and the two parties.
  QSplitter* splSessions = nullptr;
  QLabel* lblTotalSessions = nullptr;
  QLabel* lblActiveCaption = nullptr;
  QLabel* lbCalling = nullptr;
  QLabel* lbCalled = nullptr;
  QMenu* pmSessions = nullptr;
  QAction* mDisconnect = nullptr;
  QPushButton* btnClose = nullptr;

  const TCDRSessionList& List() const { return FList; }
  int UpdateType() const { return FUpdateType; }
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
  // The session a row shows (nil when it has left the list).
  const TCDRSession* SessionOf(const QTreeWidgetItem* item) const;
  TCDRSessionList FList;
  int FUpdateType = 0;
};
