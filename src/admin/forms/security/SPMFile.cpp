/*
 * Loads and saves the policy files held in the database, with each step announced to the system
 * through one call, SWR_SPM_FileOperation. Load asks for a read hold, refreshes the database
 * objects, runs the caller's callback and ends the hold; Save does the same for writing, with
 * Submit and Wait between callback and end. QueryOperation keeps the user id, version and date
 * that later calls send and that TryFileChanged compares. On an exception the editors are closed
 * first, then the hold is cancelled and the exception goes on to the caller.
 */
#include "forms/security/SPMFile.h"

#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>

#include "core/DBMgrConnection.h"
#include "core/DllErrors.h"
#include "core/MessageDlg.h"
#include "core/VelmExceptions.h"
#include "uilib/router/SWR_Exports.h"

namespace SPM {

using namespace KDB_SPMDb;

namespace {

// Built on first use, so a waiter can be set before this unit's own globals are initialised.
TSPMWaiter& spmfile_waiter() {
  static TSPMWaiter w;
  return w;
}

using SpmFileSI = TSPMStructureId;
using SpmFileTI = TSPMTableId;

// Indexed by the numeric file id, so the rows must stay in the order of TSPMFileId; the first
// field repeats the index. A table may belong to several files: spmtiStatistics is listed in rows
// 3 and 5. Row 0 stands for no file and has no variable, hence -1.
const TSPMFileRec kSPMFileRecs[kSPMFileCount] = {
    {0, "", {}, {}, -1},
    {1, "Services", {}, {SpmFileTI::spmtiFwService}, var_FwServicesFileInfo},
    {2, "IP Tables", {}, {SpmFileTI::spmtiITUpdate}, var_IPTablesFileInfo},
    {3, "SPM Tree", {SpmFileSI::spmsiSPMConfig},
     {SpmFileTI::spmtiStatistics, SpmFileTI::spmtiFwService, SpmFileTI::spmtiNode, SpmFileTI::spmtiNodeInfo, SpmFileTI::spmtiService, SpmFileTI::spmtiProtocol,
      SpmFileTI::spmtiIface, SpmFileTI::spmtiNetwork, SpmFileTI::spmtiHostGroup, SpmFileTI::spmtiHost, SpmFileTI::spmtiXBound},
     var_SPMTreeFileInfo},
    // The IDS settings are written with the file they belong to.
    {4, "IDS", {SpmFileSI::spmsiIDSConfig}, {SpmFileTI::spmtiIntrusion}, var_IDSFileInfo},
    {5, "SPM Stat", {}, {SpmFileTI::spmtiStatistics}, var_SPMStatFileInfo},
};

}  // namespace

void SetSPMWaiter(TSPMWaiter waiter) { spmfile_waiter() = std::move(waiter); }

// Returns only after the time is over or the waiter has returned. Timers and repaints still run
// inside the loop, so other code of the program can be entered during a wait; user input is held
// back.
void SPMWait(int ms) {
  if (spmfile_waiter()) {
    spmfile_waiter()(ms);
    return;
  }
  // The user interface keeps running while the system gets ready.
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// No range check: the id must be below kSPMFileCount.
const TSPMFileRec& SPMFileRecs(TSPMFileId id) { return kSPMFileRecs[int(id)]; }

// Sends the state this object holds and takes over the state in the reply. A refusal returns false
// and leaves its text in OperationResult_ResultMessage; it does not throw by itself.
bool TSPMFile::QueryOperation(SWR::TSPMFileOperationId op, SWR::TSPMFileOperationPhaseId phase) {
  std::memset(static_cast<void*>(&Operation), 0, sizeof Operation);
  Operation.FileId = std::uint32_t(FSPMFileId);
  Operation.UserRId = UserRId;
  Operation.OperationId = op;
  Operation.PhaseId = phase;
  Operation.FileVersion = FileVersion;
  Operation.TrDescription = FTrDescription;
  SWR::TSPMFileOperationResult reply;
  SWR::TSPMFileOperationResult_Construct(&reply);
  // Frees the reply on every way out, also when the assertion below throws. The message is copied
  // into a QString before that.
  struct Release {
    SWR::TSPMFileOperationResult& r;
    ~Release() { SWR::TSPMFileOperationResult_Free(&r); }
  } release{reply};
  SWR_SPM_FileOperation(&reply, &Operation);
  OperationResultId = reply.ResultId;
  OperationResultFileInfo = reply.FileInfo;
  OperationResultUserRId = reply.Operation.UserRId;
  const char* message = nullptr;  // the packed reply may hold it unaligned
  std::memcpy(&message, reinterpret_cast<const char*>(&reply) + offsetof(SWR::TSPMFileOperationResult, ResultMessage), sizeof message);
  OperationResult_ResultMessage = message ? QString::fromUtf8(message) : QString();
  const bool ok = reply.ResultId == SWR::spmfoeiSuccess;
  // Another date: the file was made anew on the system, so what this program knew of it is void.
  if (reply.FileInfo.FileDateTime != FileDateTime) {
    UserRId = 0;
    FileVersion = 0;
    FileDateTime = 0;
    FileVersionOnDisk = 0;
  }
  // A granted Begin names the holder of a new hold: after a reconnect or a new login the system
  // gives the new connection an id of its own, and the hold is this program's whatever its id.
  if (ok && phase == SWR::spmfopiBegin && (op == SWR::spmfoiRead || op == SWR::spmfoiWrite)) UserRId = 0;
  if (reply.Operation.UserRId != 0) {
    // Example: this object holds id 7 and the reply names 9. After a granted Begin the id was just
    // set to 0, so 9 is taken; in any other phase with an unchanged file date the assertion fails.
    SPMAssert(UserRId == 0 || UserRId == reply.Operation.UserRId, "UI\\AdminUI\\Forms\\SPMFile: another user id");
    UserRId = reply.Operation.UserRId;
  }
  // Only these two moments make memory and file agree: a read hold was granted, or a write was
  // finished. An Info reply must not set FileVersion, or a change made elsewhere would look
  // already loaded.
  if (ok && ((op == SWR::spmfoiRead && phase == SWR::spmfopiBegin) || (op == SWR::spmfoiWrite && phase == SWR::spmfopiEnd))) {
    FileVersion = reply.FileInfo.FileVersion;
    FileDateTime = reply.FileInfo.FileDateTime;
    FileVersionOnDisk = FileVersion;
  }
  return ok;
}

// The pauses grow by a second: 1, 2, 3, 4 and 5, so five refusals take 15 seconds besides the
// calls.
bool TSPMFile::InsistentQueryOperation(SWR::TSPMFileOperationId op, SWR::TSPMFileOperationPhaseId phase) {
  bool ok = false;
  for (int n = 1; n <= 5; ++n) {
    ok = QueryOperation(op, phase);
    if (ok) break;
    SPMWait(n * 1000);
  }
  return ok;
}

// The text needs a %1 for the system's message; after insistent attempts that is the message of
// the last one.
bool TSPMFile::BeginQuery(SWR::TSPMFileOperationId op, bool insistent, const char* text) {
  const bool ok = insistent ? InsistentQueryOperation(op, SWR::spmfopiBegin) : QueryOperation(op, SWR::spmfopiBegin);
  if (!ok) ShowErrorDlg(QString::fromLatin1(text).arg(OperationResult_ResultMessage));
  return ok;
}

bool TSPMFile::QueryOperation_Read_Begin(bool insistent) {
  return BeginQuery(SWR::spmfoiRead, insistent, "Cannot load. Velm returned the error \"%1\"");
}

bool TSPMFile::QueryOperation_Write_Begin(bool insistent) {
  return BeginQuery(SWR::spmfoiWrite, insistent, "Cannot save. Velm returned the error \"%1\"");
}

// A nested call answers false at once.
bool TSPMFile::TryFileChanged() {
  if (FInTryFileChanged) return false;
  FInTryFileChanged = true;
  struct Clear {
    bool& f;
    ~Clear() { f = false; }
  } clear{FInTryFileChanged};
  try {
    SPMDb().UpdateSPMDbStatus();
    if (!QueryOperation(SWR::spmfoiInfo, SWR::spmfopiNil)) return false;
  } catch (const std::exception&) {  // a failed question counts as no change
    return false;
  }
  // Remembering the version seen makes the same version count as a change once: with 4 known and 5
  // reported the answer is true, and the next 5 gives false. If the file date differs,
  // QueryOperation has set the known version to 0, so any version from 1 up counts as new.
  if (OperationResultFileInfo.FileVersion > FileVersionOnDisk) {
    FileVersionOnDisk = OperationResultFileInfo.FileVersion;
    return true;
  }
  return false;
}

// The modified flag only selects the question. True means the load callback has run; an answer
// other than Yes keeps the data in memory.
bool TSPMFile::TryLoadNew(const std::function<void()>& load, bool modified) {
  if (!TryFileChanged()) return false;
  const QString q = modified
                        ? QStringLiteral("This file has been modified outside of the Velm Admin.\r\nDo you want to reload it and lose the changes made in the Velm Admin?")
                        : QStringLiteral("This file has been modified outside of the Velm Admin.\r\nDo you want to reload it?");
  if (ShowQuestionDlg(q) != mrYes) return false;
  load();
  return true;
}

// Gathers all variables first so that one RefreshSet call covers them.
void TSPMFile::RefreshObjects(bool structures, bool tables) {
  TSPMDbVarSet set;
  if (structures)
    for (TSPMStructureId s : SPMStructureIds()) set.Include(SPMStructureVar(s));
  if (tables)
    for (TSPMTableId t : SPMTableIds()) set.Include(SPMTableVar(t));
  SPMDbModule().RefreshSet(set);
}

// Clears the transaction description so that the queries that follow do not carry the one of an
// earlier save. If the record counts never match, the tables are refreshed once more and the work
// goes on.
void TSPMFile::BeginWork(bool verify) {
  std::memset(static_cast<void*>(&FTrDescription), 0, sizeof FTrDescription);
  RefreshObjects(true, true);
  if (verify && !RefreshTablesUntilRecordCountsVerified()) RefreshTables();
}

void TSPMFile::SaveRecordCounts() {
  for (TSPMTableId t : SPMTableIds()) SPMDb().Tables(t).SaveRecordCount();
}

bool TSPMFile::VerifyRecordCounts() {
  for (TSPMTableId t : SPMTableIds())
    if (!SPMDb().Tables(t).VerifyRecordCount()) return false;
  return true;
}

// Compares with the counts kept by SaveRecordCounts. Up to ten checks with nine pauses between
// them: 1, 2, 3, 4 and then five times 5 seconds, 35 in all.
bool TSPMFile::RefreshTablesUntilRecordCountsVerified() {
  bool ok = false;
  for (int k = 1; k <= 10; ++k) {
    ok = VerifyRecordCounts();
    if (ok || k == 10) break;
    SPMDebugLine(QStringLiteral("TSPMFile.RefreshTablesUntilRecordCountsVerified::RefreshTables"));
    SPMWait(std::min(k * 1000, 5000));
    RefreshTables();
  }
  return ok;
}

// Returns a clone with its version raised by one, which the caller must delete. An id without a
// file ends in the assertion.
TKDBObject* TSPMFile::CreateEditor() const {
  TSPMDbModuleEx& m = SPMDbModule();
  auto raise = [](auto* copy) -> TKDBObject* {
    copy->Descriptor->Version += 1;
    return copy;
  };
  switch (FSPMFileId) {
    case TSPMFileId::spmfiFwServices: return raise(m.Clone_FwServicesFileInfo());
    case TSPMFileId::spmfiIPTables: return raise(m.Clone_IPTablesFileInfo());
    case TSPMFileId::spmfiSPMTree: return raise(m.Clone_SPMTreeFileInfo());
    case TSPMFileId::spmfiIDS: return raise(m.Clone_IDSFileInfo());
    case TSPMFileId::spmfiSPMStat: return raise(m.Clone_SPMStatFileInfo());
    default: SPMAssertFailed("UI\\AdminUI\\Forms\\SPMFile: editor of no file");
  }
}

// Runs two transactions: first the open editors, if there are any, then the file's descriptor with
// its new version, which is written even when no editor is open. Only EVelmDllException becomes
// false here; other exceptions reach Save, which cancels.
bool TSPMFile::Submit() {
  try {
    std::vector<TKDBObject*> editors;
    for (TSPMStructureId s : SPMStructureIds())
      if (TKDBObject* e = SPMDb().Structures(s).Editor()) editors.push_back(e);
    for (TSPMTableId t : SPMTableIds())
      if (TKDBObject* e = SPMDb().Tables(t).Editor()) editors.push_back(e);
    if (!editors.empty()) {
      FTrDescription = StartTransaction();
      SPMDbModule().QueueForUpdate(FTrDescription, editors);
      CommitTransaction();
    }
    // Replaces the first description, so the Transaction, Wait and End queries all carry this
    // second transaction.
    FTrDescription = StartTransaction();
    // Lives until after the commit, since the queue is given just the bare pointer.
    std::unique_ptr<TKDBObject> descriptor(CreateEditor());
    QueryOperation(SWR::spmfoiWrite, SWR::spmfopiTransaction);
    SPMDbModule().QueueForUpdate(FTrDescription, {descriptor.get()});
    CommitTransaction();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
    return false;
  }
  return true;
}

void TSPMFile::Wait() { QueryOperation(SWR::spmfoiWrite, SWR::spmfopiWait); }

void TSPMFile::EndWork() {
  for (TSPMStructureId s : SPMStructureIds()) SPMDb().Structures(s).CloseEditor();
  for (TSPMTableId t : SPMTableIds()) SPMDb().Tables(t).CloseEditor();
}

bool TSPMFile::Load(const std::function<void()>& load) {
  if (!QueryOperation_Read_Begin()) return false;
  try {
    // Leaving the try block by an exception runs this destructor before the handler, so the
    // editors are closed by the time Cancel is sent.
    struct End {
      TSPMFile& f;
      ~End() { f.EndWork(); }
    } end{*this};
    BeginWork(false);
    load();
    QueryOperation(SWR::spmfoiRead, SWR::spmfopiEnd);
    // The counts kept here are what the next Save verifies its tables against.
    SaveRecordCounts();
  } catch (...) {
    try {
      // A failure of the cancel is swallowed so that the first exception is the one rethrown.
      QueryOperation(SWR::spmfoiRead, SWR::spmfopiCancel);
    } catch (...) {
    }
    throw;
  }
  return true;
}

// Returns false when the hold is refused or Submit fails. The onPoint callback may be empty;
// otherwise it gets the name of each step reached. A positive settleMs adds a pause both before
// and after the End query.
bool TSPMFile::Save(const std::function<void()>& save, bool insistent,
                    const std::function<void(const QString&)>& onPoint, int settleMs) {
  auto point = [&](const char* name) {
    if (onPoint) onPoint(QLatin1String(name));
  };
  const bool begun = QueryOperation_Write_Begin(insistent);
  point("AFile.InsistentQueryOperation(spmfoiWrite, spmfopiBegin)");
  if (!begun) return false;
  bool submitted = false;
  try {
    struct End {
      TSPMFile& f;
      const std::function<void(const QString&)>& onPoint;
      ~End() {
        f.EndWork();
        if (onPoint) onPoint(QStringLiteral("AFile.EndWork"));
      }
    } end{*this, onPoint};
    BeginWork(true);
    point("AFile.BeginWork");
    save();
    // Taken after the callback and before Submit, while the editors are still open.
    SaveRecordCounts();
    submitted = Submit();
    point("AFile.Submit");
    if (submitted) {
      Wait();
      point("AFile.Wait");
      if (settleMs > 0) {
        SPMWait(settleMs);
        point("ADelayBefore");
      }
      QueryOperation(SWR::spmfoiWrite, SWR::spmfopiEnd);
      point("AFile.QueryOperation(spmfoiWrite, spmfopiEnd)");
      if (settleMs > 0) {
        SPMWait(settleMs);
        point("ADelayAfter");
      }
    }
  } catch (...) {
    try {
      QueryOperation(SWR::spmfoiWrite, SWR::spmfopiCancel);
    } catch (...) {
    }
    throw;
  }
  // Content that did not reach the system is not announced as a new version of the file.
  if (!submitted) QueryOperation(SWR::spmfoiWrite, SWR::spmfopiCancel);
  return submitted;
}

}  // namespace SPM
