/*
 * Turns a time interval into a range of message ids, fetches the missing messages in batches on a
 * worker thread, and keeps the list, the view filter and the observers in step with what arrived.
 * A request runs from RequestIntervalEx through RetrieveInterval to the thread, whose replies come
 * back as queued calls to OnBatch and one closing OnLoadEnded. Loads, and requests with nothing to
 * fetch, all end in DoFinishLoadMessages. FActiveLoad, touched only on the connection's side,
 * keeps a second load, a refilter or a buffered read from running in between. Pushed messages join
 * the same list and filter through AppendPushedMessages.
 */
#include "SyslogConnection.h"

#include "SyslogLoad.h"

#include "IPC_AdminUI.h"
#include "IPC_LogServer.h"
#include "GlobalSettings.h"
#include "common/VelmIni.h"
#include "core/DBMgrConnection.h"
#include "core/Globals.h"
#include "core/MessageDlg.h"
#include "core/DllErrors.h"
#include "core/VelmConnection.h"
#include "core/VelmExceptions.h"
#include "qtvcl/IniFile.h"
#include "uilib/system/SystemExports.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QTimeZone>

#include <algorithm>
#include <memory>
#include <utility>

// ---- TSyslogInterval ------------------------------------------------------------------------

QDateTime TSyslogInterval::StartTimeStamp() const {
  switch (FIntervalType) {
    case tstLastDays: return QDateTime::currentDateTime().addDays(-FLastDays);
    case tstTimeStamps: return FStartDate;
    case tstAll: break;
  }
  return QDateTime(QDate(2002, 1, 1), QTime(0, 0));
}

QDateTime TSyslogInterval::EndTimeStamp() const {
  return FIntervalType == tstTimeStamps ? FEndDate : QDateTime::currentDateTime();
}

QDateTime TSyslogInterval::FilterEndTimeStamp() const {
  return FIntervalType == tstTimeStamps ? FEndDate : QDateTime();
}

// Works once per restriction: the flag drops with the first time stored, so later calls leave the
// start alone. StartTimeStamp reads this date only for tstTimeStamps, but SaveTimeMarks keeps it
// for every type.
void TSyslogInterval::SetStartTimeIfRestricted(const QDateTime& time) {
  if (!FRestricted) return;
  FStartDate = time;
  FRestricted = false;
}

// ---- TSyslogLoadingThread -------------------------------------------------------------------

// Fetches the batches with the library on its own thread and hands each reply, converted, to the
// connection on the user-interface thread; it never touches the message list. The last thing it
// posts is the end of the load (with the failure text, empty when none). Interruption is checked between batches.
class TSyslogLoadingThread : public QThread {
public:
  TSyslogLoadingThread(TLogServerConnection* owner, std::uint32_t firstId,
                       std::vector<std::pair<std::uint32_t, std::uint32_t>> batches, double timeDifferenceDays)
      : FOwner(owner), FFirstId(firstId), FBatches(std::move(batches)), FTimeDifference(timeDifferenceDays) {}

protected:
  void run() override {
    QString error;
    bool broken = false;
    try {
      for (const auto& batchRange : FBatches) {
        const std::uint32_t b = batchRange.first, e = batchRange.second;
        if (isInterruptionRequested()) break;
        // Batch bounds are offsets into the list, both inclusive, and become ids here: with a
        // first id of 1000, the batch 0 to 99 asks for ids 1000 to 1099.
        IPC_LogServer::RangeRecord range{std::int32_t(FFirstId + b), std::int32_t(FFirstId + e)};
        IPC_LogServer::LogEventArray reply{};
        // Releases the reply on every way out of this pass, the throws below included.
        std::unique_ptr<IPC_LogServer::LogEventArray, void (*)(IPC_LogServer::LogEventArray*)> guard(
            &reply, IPC_LogServer::LogEventArray_Free);
        {
          TWorkerErrorFrame frame;
          SL_GetEventsInRange(&reply, &range);
          frame.Check();
        }
        // Both ends count, so 0 to 99 must bring 100 records. OnBatch places messages by offset
        // alone, and a short or long reply would not match its range; the throw ends the load with
        // this text.
        if (reply.events.len != e - b + 1)
          throw ESyslogFilterError("Retrieved message count differs from requested message count");
        std::vector<TLogServMessage> batch;
        batch.reserve(reply.events.len);
        for (std::uint32_t i = 0; i < reply.events.len; ++i)
          batch.push_back(SyslogMessageFromRecord(reply.events.val[i], FTimeDifference));
        // The queued call captures the owner, not this thread object, which may be deleted before
        // the call runs. Qt drops calls still queued for a QObject that has been destroyed.
        TLogServerConnection* owner = FOwner;
        QMetaObject::invokeMethod(
            owner, [owner, b, e, batch = std::move(batch)]() mutable { owner->OnBatch(b, e, std::move(batch)); },
            Qt::QueuedConnection);
      }
    } catch (const ECommunicationError& ex) {
      // Only this handler sets the broken flag, which makes OnLoadEnded keep the text without
      // showing it.
      error = ex.Message();
      broken = true;
    } catch (const EVelmError& ex) {
      error = ex.Message();
    } catch (const std::exception& ex) {
      error = QString::fromUtf8(ex.what());
    }
    // Outside the try, so it is reached after success, an interruption or a caught failure alike.
    // Queued calls from one thread to one receiver keep their order, so the end arrives after
    // every batch.
    TLogServerConnection* owner = FOwner;
    QMetaObject::invokeMethod(owner, [owner, error, broken] { owner->OnLoadEnded(error, broken); },
                              Qt::QueuedConnection);
  }

private:
  TLogServerConnection* FOwner;
  std::uint32_t FFirstId;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> FBatches;
  double FTimeDifference;
};

// ---- TLogServerConnection -------------------------------------------------------------------

TLogServerConnection::TLogServerConnection(QObject* parent) : QObject(parent) {
  // Set before LoadTimeMarks, which uses the current values as defaults for keys the INI file
  // lacks.
  FInterval.FIntervalType = tstLastDays;
  FInterval.FLastDays = 5;
  FInterval.FRestricted = true;
  LoadTimeMarks();
}

namespace {

const QString kFilterSection = QStringLiteral("TfrmSyslog");
QString FilterKey(const char* suffix) { return QStringLiteral("Filter") + QLatin1String(suffix); }
// A date-time's wall-clock reading as Unix seconds, and back.
qint64 WallClockSecs(const QDateTime& t) { return QDateTime(t.date(), t.time(), Qt::UTC).toSecsSinceEpoch(); }
// Treating the reading as UTC both ways keeps the clock face: 09:30 saved in one time zone comes
// back as 09:30 local time in another. Fractions of a second are lost.
QDateTime FromWallClockSecs(qint64 secs) {
  const QDateTime utc = QDateTime::fromSecsSinceEpoch(secs, Qt::UTC);
  return QDateTime(utc.date(), utc.time());
}

}  // namespace

void TLogServerConnection::LoadTimeMarks() {
  try {
    const qtvcl::IniFile ini(FullIniFileName());
    FInterval.FRestricted = ini.ReadBool(kFilterSection, FilterKey("_Restricted"), FInterval.FRestricted);
    const int type = ini.ReadInteger(kFilterSection, FilterKey("_MarkType"), int(FInterval.FIntervalType));
    // A number outside 0 to 2 is ignored and the type set earlier stays, so the cast cannot yield
    // a type the switches do not know.
    if (type >= tstLastDays && type <= tstAll) FInterval.FIntervalType = TSyslogIntervalType(type);
    FInterval.FStartDate = FromWallClockSecs(
        ini.ReadInteger(kFilterSection, FilterKey("_StartInterval"), int(WallClockSecs(FInterval.FStartDate))));
    FInterval.FEndDate = FromWallClockSecs(
        ini.ReadInteger(kFilterSection, FilterKey("_EndInterval"), int(WallClockSecs(FInterval.FEndDate))));
    FInterval.FLastDays = ini.ReadInteger(kFilterSection, FilterKey("_LastDays"), FInterval.FLastDays);
  } catch (...) {
    // The kept interval is a convenience: without it the default one stands.
  }
}

void TLogServerConnection::SaveTimeMarks() const {
  try {
    SafeWriteIntegerSetting(kFilterSection, FilterKey("_Restricted"), FInterval.FRestricted ? 1 : 0);
    SafeWriteIntegerSetting(kFilterSection, FilterKey("_MarkType"), int(FInterval.FIntervalType));
    SafeWriteIntegerSetting(kFilterSection, FilterKey("_StartInterval"), int(WallClockSecs(FInterval.FStartDate)));
    SafeWriteIntegerSetting(kFilterSection, FilterKey("_EndInterval"), int(WallClockSecs(FInterval.FEndDate)));
    SafeWriteIntegerSetting(kFilterSection, FilterKey("_LastDays"), FInterval.FLastDays);
  } catch (...) {
    // As above: nothing is lost when the file cannot be written.
  }
}

void TLogServerConnection::RefreshTimeDifference() {
  try {
    TimeDifferenceDays = VelmTimeDifference();
  } catch (const EVelmDllException&) {
    // Unknown now: the last known difference stands.
  }
}

void TLogServerConnection::ReadDisplaySettings() {
  try {
    if (const auto* g = KDB_Settings::SettingsModule().syslog_gui()) {
      FFilter.SkipLMS = g->SkipLMS;
      FFilter.MinSeverity = g->MinSeverity;
    }
  } catch (const EVelmDllException&) {
    // Not readable now: the filter keeps what it had.
  }
}

void TLogServerConnection::RefilterMessages() {
  if (FActiveLoad) return;  // the load's end filters anyway
  ReadDisplaySettings();
  // An interval open to the present also holds the messages pushed since it was loaded.
  FFilter.EndTimeStamp = FInterval.FilterEndTimeStamp();
  // Both ids 0 stand for no range. Without this test the line below would stretch an empty range
  // to 0 up to the last id.
  const bool loaded = FFilter.Ids.StartID != 0 || FFilter.Ids.EndID != 0;
  // With ids 500 to 800 and pushed messages up to 830, the range becomes 500 to 830; an interval
  // with a fixed end keeps its 800.
  if (FInterval.FIntervalType != tstTimeStamps && loaded && FMessages.Size() > 0)
    FFilter.Ids.EndID = std::max(FFilter.Ids.EndID, FMessages.LastId());
  FFilter.PrepareIndexList(FMessages);
}

TLogServerConnection::~TLogServerConnection() {
  if (FLoadingThread) {
    FLoadingThread->requestInterruption();
    // The thread holds a plain pointer to this object and posts to it, so it must have returned
    // before the members go.
    FLoadingThread->wait();
    delete FLoadingThread;
  }
}

template <class F>
void TLogServerConnection::Notify(F&& f) {
  // A copy: an observer may detach itself while being told.
  const std::vector<ISysLogObserver*> observers = FObservers;
  // The second look in the live list skips an observer that an earlier one detached during this
  // round; it is compared by address only, so it may already be deleted. One attached during the
  // round is first told in the next.
  for (ISysLogObserver* o : observers)
    if (std::find(FObservers.begin(), FObservers.end(), o) != FObservers.end()) f(*o);
}

void TLogServerConnection::AttachObserver(ISysLogObserver* observer) {
  // Null and repeated observers are ignored, so each is told once per event.
  if (observer && std::find(FObservers.begin(), FObservers.end(), observer) == FObservers.end())
    FObservers.push_back(observer);
}

void TLogServerConnection::DetachObserver(ISysLogObserver* observer) {
  FObservers.erase(std::remove(FObservers.begin(), FObservers.end(), observer), FObservers.end());
}

bool TLogServerConnection::ConnectToLogServer() {
  if (!FNeedsConnection) return true;
  try {
    SyslogRegister(FMessages);
    // The intervals noted for the former list must not make RequestIntervalEx take the new
    // placeholders for loaded messages.
    FLoaded.clear();
    RequestIntervalEx();
    SL_CheckImportantEvents();
    // Cleared last, so an exception from any step above leaves the flag set for another try. The
    // load itself may still be running when true is returned.
    FNeedsConnection = false;
  } catch (const EVelmDllException& ex) {
    ShowDLLException(ex);
    return false;
  }
  return true;
}

void TLogServerConnection::RefreshMessageIdRange() {
  try {
    if (SyslogRefreshIdRange(FMessages)) FLoaded = FMessages.LoadedIntervals();
  } catch (const EVelmDllException& ex) {
    ShowDLLException(ex);
  }
}

void TLogServerConnection::RequestIntervalEx() {
  // A request during a load is dropped, not queued. Otherwise the order matters: the id lookup
  // needs the fresh clock difference, and RetrieveInterval cuts the ids to the refreshed list
  // bounds.
  if (FActiveLoad) return;
  RefreshTimeDifference();
  RefreshMessageIdRange();
  FInterval.Ids = SyslogIdRangeByTime(FInterval.StartTimeStamp(), FInterval.EndTimeStamp(), TimeDifferenceDays,
                                      FInterval.FRestricted);
  // Finishing here sends OnFinishInitLoad without an OnStartInitLoad before it, so observers
  // cannot count on the pair.
  if (FInterval.IsEmpty() || IsIntervalInternal(FLoaded, FInterval.Ids)) {
    DoFinishLoadMessages();
    return;
  }
  RetrieveInterval(FInterval.Ids);
}

void TLogServerConnection::RetrieveInterval(TSyslogIdRange ids) {
  // Cuts the local copy only; FInterval.Ids keeps the full range for the filter.
  ids.EndID = std::min(ids.EndID, FMessages.LastId());
  if (FMessages.Size() == 0 || ids.EndID < FMessages.FirstId() || ids.StartID > ids.EndID) {
    DoFinishLoadMessages();
    return;
  }
  // The ids are unsigned, so a start before the list is set to 0 instead of being subtracted and
  // wrapping. With a list from 1000 to 1999, ids 950 to 1200 give offsets 0 to 200.
  std::uint32_t b = ids.StartID > FMessages.FirstId() ? ids.StartID - FMessages.FirstId() : 0;
  std::uint32_t e = ids.EndID - FMessages.FirstId();
  if (!FMessages.AdjustBounds(b, e)) {
    DoFinishLoadMessages();
    return;
  }
  // Set before the observers are told, so that during OnStartInitLoad they already see an active
  // load and a Count of 0.
  FActiveLoad = true;
  FLastLoadError.clear();
  FLastLoadBroken = false;
  FProgressPos = 0;
  Notify([](ISysLogObserver& o) { o.OnStartInitLoad(); });
  FLoadingThread = new TSyslogLoadingThread(this, FMessages.FirstId(), SyslogBatches(b, e), TimeDifferenceDays);
  FLoadingThread->start();
}

void TLogServerConnection::OnBatch(std::uint32_t b, std::uint32_t e, std::vector<TLogServMessage> batch) {
  if (!FActiveLoad) return;
  if (ConnectionBroken()) {
    // Only asks the thread to stop. Batches already queued are dropped here as well while the
    // connection is broken, and OnLoadEnded still closes the load.
    BreakLoad();
    return;
  }
  // The list may have been cut at its front meanwhile; a batch that no longer fits is dropped.
  if (e >= std::uint32_t(FMessages.Size())) return;
  FMessages.FillBatch(b, e, batch);
  FProgressPos = b;
  Notify([b](ISysLogObserver& o) { o.OnProgressInitLoad(b); });
}

void TLogServerConnection::OnLoadEnded(QString error, bool broken) {
  if (FLoadingThread) {
    FLoadingThread->wait();  // it has posted its last call: only its return is left
    delete FLoadingThread;
    FLoadingThread = nullptr;
  }
  // The thread pointer and this flag are reset before DoFinishLoadMessages, so an observer or the
  // waiting action may start a new load from there.
  FActiveLoad = false;
  FLastLoadError = error;
  FLastLoadBroken = broken;
  // Taken from the list itself, so after a broken or stopped load the batches that did arrive
  // count as loaded.
  FLoaded = FMessages.LoadedIntervals();
  DoFinishLoadMessages();
  // A broken connection is reported by the connection itself; any other failure is said here.
  if (!broken && !error.isEmpty()) ShowErrorDlg(error);
  // Comes last: if a new load was started meanwhile, ReadBufferedMessages just defers itself
  // again.
  if (FReadBufferedAfterLoad) ReadBufferedMessages();
}

void TLogServerConnection::BreakLoad() {
  if (FLoadingThread) FLoadingThread->requestInterruption();
}

void TLogServerConnection::DoFinishLoadMessages() {
  const TSyslogIdRange ids = FInterval.Ids;
  // Checks the id against the list before turning it into an index: id 1040 in a list from 1000 is
  // entry 40. A placeholder there has no time to offer, so the restriction then stays for a later
  // load.
  if (!FInterval.IsEmpty() && ids.StartID >= FMessages.FirstId() && ids.StartID <= FMessages.LastId() &&
      FMessages.Size() > 0) {
    const TLogServMessage& m = FMessages.At(int(ids.StartID - FMessages.FirstId()));
    if (m.FIsRetrieved) FInterval.SetStartTimeIfRestricted(m.FEventTime);
  }
  // Read after the restriction is resolved, since that may have moved the start date.
  FFilter.StartTimeStamp = FInterval.StartTimeStamp();
  FFilter.EndTimeStamp = FInterval.FilterEndTimeStamp();
  FFilter.Ids = FInterval.Ids;
  ReadDisplaySettings();
  FFilter.PrepareIndexList(FMessages);
  Notify([](ISysLogObserver& o) { o.OnFinishInitLoad(); });
  // Empties the member before the action runs, so the action can leave a new one behind and is not
  // run twice.
  if (FFormAction) std::exchange(FFormAction, {})();
}

void TLogServerConnection::RequestForOpenSyslog(std::function<void()> action) {
  // There is one waiting place: a later action given during the same load replaces the earlier
  // one.
  if (FActiveLoad)
    FFormAction = std::move(action);
  else if (action)
    action();
}

int TLogServerConnection::AppendPushedMessages(const std::vector<TLogServMessage>& messages) {
  Notify([](ISysLogObserver& o) { o.OnBeforeMessagesReceived(); });
  // Index of the first new entry, taken before the list grows; the filter below looks only from
  // here on.
  const int first = FMessages.Size();
  for (const TLogServMessage& m : messages) FMessages.AppendRetrieved(m);
  // An interval open to the present takes them in, also when it held no message before: a later
  // refilter keeps them.
  if (FInterval.FIntervalType != tstTimeStamps && !messages.empty()) {
    // With no range yet and 50 entries from id 1000, three pushed messages give the range 1050 to
    // 1052. The first id is read after appending, as an empty list may have had none before.
    if (FFilter.Ids.StartID == 0 && FFilter.Ids.EndID == 0) FFilter.Ids.StartID = FMessages.FirstId() + std::uint32_t(first);
    FFilter.Ids.EndID = std::max(FFilter.Ids.EndID, FMessages.LastId());
  }
  FFilter.EndTimeStamp = FInterval.FilterEndTimeStamp();
  ReadDisplaySettings();
  const auto [added, position] = FFilter.FilterNewMessages(FMessages, first, int(messages.size()));
  // This read also settles one put off during a load.
  FReadBufferedAfterLoad = false;
  const TMessagesReceivedEventArgs args{int(messages.size()), added, position};
  Notify([&args](ISysLogObserver& o) { o.OnAfterMessagesReceived(args); });
  return args.Count;
}

int TLogServerConnection::ReadBufferedMessages() {
  if (FActiveLoad) {
    // Several requests during one load merge into a single read when it ends.
    FReadBufferedAfterLoad = true;
    return 0;
  }
  RefreshTimeDifference();
  LogEventBuffer buffer{};
  std::int32_t count = 0;
  GetBufferedSyslogMessages(buffer, count);
  // The count serves as a reserve size and as the bound for indexing the fixed buffer, so it is
  // held to 0 up to the buffer's size.
  count = std::clamp<std::int32_t>(count, 0, kLogEventBufferSize);
  std::vector<TLogServMessage> messages;
  messages.reserve(std::size_t(count));
  for (std::int32_t i = 0; i < count; ++i) {
    IPC_AdminUI::LogEventRecordUI* r = buffer[std::size_t(i)];
    if (!r) continue;
    IPC_LogServer::LogEventRecord record{r->eventId, r->eventTypeId, r->severity, r->timestamp, r->message};
    // Converted before the record is freed on the next line, because the temporary is built from
    // its fields. Null entries are skipped, so fewer messages than count may result.
    messages.push_back(SyslogMessageFromRecord(record, TimeDifferenceDays));
    IPC_AdminUI::LogEventRecordUI_Free_Clone(r);
  }
  return AppendPushedMessages(messages);
}

TLogServerConnection& LogServerConnection() {
  // As a child of the application object it is deleted with it, which also waits for a running
  // load. The application must therefore exist before the first call, and the reference must not
  // be used after it is gone.
  static TLogServerConnection* instance = new TLogServerConnection(QCoreApplication::instance());
  return *instance;
}
