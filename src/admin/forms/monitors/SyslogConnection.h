// The program-wide link to the log server: registration, the current view interval, loading of
// message batches on a worker thread (results applied on the user-interface thread), pushed
// messages, and the observers that follow loading.
#pragma once

#include "SyslogModel.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

enum TSyslogIntervalType { tstLastDays = 0, tstTimeStamps = 1, tstAll = 2 };

// A view interval on this computer's clock and the message ids it covers.
struct TSyslogInterval {
  TSyslogIntervalType FIntervalType = tstLastDays;
  QDateTime FStartDate = QDateTime::currentDateTime();
  QDateTime FEndDate = QDateTime::currentDateTime();
  std::int32_t FLastDays = 5;
  bool FRestricted = false;
  TSyslogIdRange Ids;

  QDateTime StartTimeStamp() const;  // last days: now - days; time stamps: start; all: 1 Jan 2002
  QDateTime EndTimeStamp() const;    // time stamps: end; otherwise now
  // The end the view filter applies: none (a null time) for an interval open to the present, whose
  // newest messages may be stamped a moment past the local clock (the system's clock is read in
  // whole seconds).
  QDateTime FilterEndTimeStamp() const;
  bool IsEmpty() const { return Ids.StartID == 0 && Ids.EndID == 0; }
  // Once restricted, the first message's time becomes the start and the restriction ends.
  void SetStartTimeIfRestricted(const QDateTime& time);
};

struct TMessagesReceivedEventArgs {
  int Count = 0;
  int FilteredAddedCount = 0;
  int FilteredFirstAddedIndex = 0;
};

// Followers of loading and of pushed messages; every call comes on the user-interface thread.
class ISysLogObserver {
public:
  virtual ~ISysLogObserver() = default;
  virtual void OnStartInitLoad() {}
  virtual void OnFinishInitLoad() {}
  virtual void OnProgressInitLoad(std::uint32_t /*position*/) {}
  virtual void OnBeforeMessagesReceived() {}
  virtual void OnAfterMessagesReceived(const TMessagesReceivedEventArgs& /*args*/) {}
};

class TSyslogLoadingThread;

class TLogServerConnection : public QObject {
public:
  explicit TLogServerConnection(QObject* parent = nullptr);
  // Breaks a running load and waits for its current library call to return.
  ~TLogServerConnection() override;
  TLogServerConnection(const TLogServerConnection&) = delete;
  TLogServerConnection& operator=(const TLogServerConnection&) = delete;

  bool NeedsConnection() const { return FNeedsConnection; }
  // After a logout: the next ConnectToLogServer registers again.
  void MarkNeedsConnection() { FNeedsConnection = true; }
  bool ActiveLoad() const { return FActiveLoad; }
  std::uint32_t ProgressPosition() const { return FProgressPos; }
  // The message list length; 0 while a load is active.
  int Count() const { return FActiveLoad ? 0 : FMessages.Size(); }
  const TLogServerMessages& Messages() const { return FMessages; }
  TSyslogInterval& CurrentInterval() { return FInterval; }
  TViewFilter& ViewFilter() { return FFilter; }
  const std::vector<TSyslogIdRange>& LoadedIntervals() const { return FLoaded; }
  // The text of the failure that ended the last load; empty when it ended normally or on a break.
  const QString& LastLoadError() const { return FLastLoadError; }
  // Whether that failure was the connection's: such a load ends quietly (nothing to show), the
  // entries not loaded left as placeholders.
  bool LastLoadBroken() const { return FLastLoadBroken; }
  // The system's clock minus this computer's, in days: taken from the program's connection
  // whenever an interval is requested or pushed messages are read.
  double TimeDifferenceDays = 0.0;

  // The interval kept in the program's INI file, section "TfrmSyslog", keys "Filter_Restricted",
  // "_MarkType", "_StartInterval", "_EndInterval" (the dates' wall-clock times as Unix seconds)
  // and "_LastDays"; reading keeps the current values as defaults.
  void LoadTimeMarks();
  void SaveTimeMarks() const;
  // Runs the view filter again over the whole list (the display settings may have changed).
  void RefilterMessages();

  // Registers with the log server once: placeholders for its id range, then the current
  // interval is requested. A library failure is shown; the next call tries again.
  bool ConnectToLogServer();
  // Moves the list's bounds when the server's first or last id rose.
  void RefreshMessageIdRange();
  // Finds the current interval's ids and loads what is missing of them (or finishes at once).
  void RequestIntervalEx();
  // Runs action now, or when the running load finishes.
  void RequestForOpenSyslog(std::function<void()> action);
  // Reads up to 1024 pushed messages (after the load when one is running); returns the count.
  int ReadBufferedMessages();
  // Appends pushed messages as the buffered read does (the part of it that needs no library).
  int AppendPushedMessages(const std::vector<TLogServMessage>& messages);
  // Asks a running load to stop after its current batch; it then finishes as usual.
  void BreakLoad();

  void AttachObserver(ISysLogObserver* observer);
  void DetachObserver(ISysLogObserver* observer);

private:
  friend class TSyslogLoadingThread;
  void RetrieveInterval(TSyslogIdRange ids);
  void OnBatch(std::uint32_t b, std::uint32_t e, std::vector<TLogServMessage> batch);
  void OnLoadEnded(QString error, bool broken);
  void DoFinishLoadMessages();
  // Severity skipping of the view filter from the syslog display settings.
  void ReadDisplaySettings();
  void RefreshTimeDifference();
  template <class F>
  void Notify(F&& f);

  TLogServerMessages FMessages;
  std::vector<TSyslogIdRange> FLoaded;
  TSyslogInterval FInterval;
  TViewFilter FFilter;
  std::vector<ISysLogObserver*> FObservers;
  std::function<void()> FFormAction;
  TSyslogLoadingThread* FLoadingThread = nullptr;
  QString FLastLoadError;
  std::uint32_t FProgressPos = 0;
  bool FNeedsConnection = true;
  bool FActiveLoad = false;
  bool FReadBufferedAfterLoad = false;
  bool FLastLoadBroken = false;
};

// The program's one connection, created on first use on the user-interface thread.
TLogServerConnection& LogServerConnection();
