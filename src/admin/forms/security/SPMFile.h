// A policy file of the system: the server's read and write phases (its file lock), the file's
// variables refreshed from the system, the changed editors and the file's descriptor submitted
// in transactions, and whether someone else changed the file.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

#include "core/ServerRecords.h"
// after the program's record names
#include "SWR.h"
#include "forms/security/SPMDb.h"

namespace SPM {

// Waits ms milliseconds without blocking the user interface (events are processed meanwhile).
// Tests replace it.
using TSPMWaiter = std::function<void(int ms)>;
void SetSPMWaiter(TSPMWaiter waiter);
void SPMWait(int ms);

struct TSPMFileRec {
  int RId;
  const char* Caption;
  std::vector<TSPMStructureId> StructureIds;
  std::vector<TSPMTableId> TableIds;
  int DbVar;
};
const TSPMFileRec& SPMFileRecs(TSPMFileId id);

class TSPMFile {
public:
  explicit TSPMFile(TSPMFileId id) : FSPMFileId(id) {}
  TSPMFile(const TSPMFile&) = delete;
  TSPMFile& operator=(const TSPMFile&) = delete;

  TSPMFileId SPMFileId() const { return FSPMFileId; }
  const std::vector<TSPMStructureId>& SPMStructureIds() const { return SPMFileRecs(FSPMFileId).StructureIds; }
  const std::vector<TSPMTableId>& SPMTableIds() const { return SPMFileRecs(FSPMFileId).TableIds; }
  const ::TransactionDescription& TrDescription() const { return FTrDescription; }

  // One server step; true when the server answered success.
  bool QueryOperation(SWR::TSPMFileOperationId op, SWR::TSPMFileOperationPhaseId phase);
  // The same, up to five attempts with waits of 1..5 s after the refusals.
  bool InsistentQueryOperation(SWR::TSPMFileOperationId op, SWR::TSPMFileOperationPhaseId phase);
  // Read/Begin or Write/Begin; a refusal shows the error box with the server's message.
  bool QueryOperation_Read_Begin(bool insistent = false);
  bool QueryOperation_Write_Begin(bool insistent = false);

  // Whether the system holds a newer version than any seen (reported once per version).
  bool TryFileChanged();
  // When the file changed outside and the user agrees, calls load; true then.
  bool TryLoadNew(const std::function<void()>& load, bool modified);

  // A complete read or write of the file around the caller's routine; false when the file could
  // not be held or (a write) when the content could not be submitted.
  bool Load(const std::function<void()>& load);
  // onPoint, when given, hears each step of the write by name (for progress and timing);
  // settleMs, when above 0, is waited before and after the write's end (the system settles).
  bool Save(const std::function<void()>& save, bool insistent = false,
            const std::function<void(const QString&)>& onPoint = {}, int settleMs = 0);

  // The steps Load and Save are made of.
  void BeginWork(bool verify);
  // False (after showing the library's error) when the content could not be sent.
  bool Submit();
  void Wait();
  void EndWork();
  void SaveRecordCounts();
  bool VerifyRecordCounts();
  bool RefreshTablesUntilRecordCountsVerified();
  void RefreshObjects(bool structures, bool tables);
  void RefreshTables() { RefreshObjects(false, true); }

  // A copy of the file's information variable with its descriptor version raised by one.
  TKDBObject* CreateEditor() const;

  std::uint32_t UserRId = 0;
  std::uint32_t FileVersion = 0;
  std::int32_t FileDateTime = 0;
  std::uint32_t FileVersionOnDisk = 0;
  SWR::TSPMFileOperation Operation{};
  // The last reply (its message moved to OperationResult_ResultMessage).
  SWR::TSPMFileOperationResultId OperationResultId = SWR::spmfoeiSuccess;
  SWR::TSPMFileInfo OperationResultFileInfo{};
  std::uint32_t OperationResultUserRId = 0;
  QString OperationResult_ResultMessage;

private:
  bool BeginQuery(SWR::TSPMFileOperationId op, bool insistent, const char* text);
  TSPMFileId FSPMFileId;
  bool FInTryFileChanged = false;
  ::TransactionDescription FTrDescription{};
};

}  // namespace SPM
