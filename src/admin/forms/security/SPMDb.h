// The security policy's database as the policy windows reach it: the module (structures and the
// eighteen tables of rows), one lazily made wrapper per structure, table and policy file, the
// records deleted since the last save, and new primary record ids from the system.
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "SPMDbModule.h"

namespace SPM {

using KDB_SPMDb::TSPMFileId;
using KDB_SPMDb::TSPMStructureId;
using KDB_SPMDb::TSPMTableId;
using KDB_SPMDb::kSPMTableCount;
using KDB_SPMDb::kSPMStructureCount;
using KDB_SPMDb::SPMTableVar;
using KDB_SPMDb::SPMStructureVar;
using KDB_SPMDb::TSPMDbModuleEx;
using KDB_SPMDb::SPMDbModule;
using KDB_SPMDb::RegisterSPMDbModule;

inline constexpr int kSPMFileCount = 6;        // spmfiNil .. spmfiSPMStat

// An internal consistency check of the policy classes failed (not expected in normal use).
class ESPMAssertion : public std::logic_error {
public:
  explicit ESPMAssertion(const QString& text) : std::logic_error(text.toStdString()), FMessage(text) {}
  const QString& Message() const { return FMessage; }

private:
  QString FMessage;
};
[[noreturn]] void SPMAssertFailed(const char* where);
inline void SPMAssert(bool condition, const char* where) {
  if (!condition) SPMAssertFailed(where);
}

// One line of the policy layer's diagnostics (debugger output); the last lines are kept.
void SPMDebugLine(const QString& line);
QStringList SPMDebugLines();
void ClearSPMDebugLines();

// ---- record ids -------------------------------------------------------------------------------

inline std::int32_t IntToRecId(int v) { return v; }
inline int RecIdToInt(std::int32_t id) { return id; }
inline bool RecIdIsNull(std::int32_t id) { return id == 0; }
inline QString RecIdToStr(std::int32_t id) { return QString::number(id); }
inline int CompareRecId(std::int32_t a, std::int32_t b) { return a < b ? -1 : a > b ? 1 : 0; }

// ---- structures -------------------------------------------------------------------------------

// One single-value variable of the module with an editable copy.
class TSPMStructure {
public:
  explicit TSPMStructure(TSPMStructureId id) : FSPMStructureId(id) {}
  virtual ~TSPMStructure();
  TSPMStructure(const TSPMStructure&) = delete;
  TSPMStructure& operator=(const TSPMStructure&) = delete;

  TSPMStructureId SPMStructureId() const { return FSPMStructureId; }
  // The module's current value.
  TKDBObject* KDBStructure() const;
  TKDBObject* Editor() const { return FEditor.get(); }
  bool Modified() const { return FModified; }
  void SetModified(bool v) { FModified = v; }
  TKDBObject* OpenEditor();
  void CloseEditor();

private:
  TSPMStructureId FSPMStructureId;
  std::unique_ptr<TKDBObject> FEditor;
  bool FModified = false;
};

// ---- tables -----------------------------------------------------------------------------------

class TSPMDb;

// One table of the module with its editor (opened on demand, counted holders) and the record
// count remembered for the next save's check.
class TSPMTable {
public:
  explicit TSPMTable(TSPMTableId id) : FSPMTableId(id) {}
  virtual ~TSPMTable();
  TSPMTable(const TSPMTable&) = delete;
  TSPMTable& operator=(const TSPMTable&) = delete;

  TSPMTableId SPMTableId() const { return FSPMTableId; }
  TKDBTable* KDBTable() const;
  TKDBTableEditor* Editor() const { return FEditor.get(); }
  int EditorRefCount() const { return FEditorRefCount; }
  bool Modified() const { return FModified; }
  int SavedRecordCount() const { return FSavedRecordCount; }
  bool IsSPMTreeNodeInfoTable() const;

  TKDBTableEditor* OpenEditor();
  void CloseEditor();
  TKDBTableEditor* QueryEditor();
  void ReleaseEditor();

  // The module table's record of a record id, or null.
  TKDBRecord* FindByRecId(std::int32_t id) const;
  // The open editor's record of a record id (the editor is opened), or null.
  TKDBRecord* FindByRecId_(std::int32_t id);
  std::int32_t NewPrimaryRecId();
  // Deletes the record of the id through the editor; an id the table does not hold changes nothing.
  void DeleteRecord(std::int32_t id);
  // A new record in the editor under a new primary record id (Statistics table).
  TKDBRecord* CreateRecord();

  void SaveRecordCount();
  bool VerifyRecordCount();

private:
  TSPMTableId FSPMTableId;
  std::unique_ptr<TKDBTableEditor> FEditor;
  int FEditorRefCount = 0;
  bool FModified = false;
  int FSavedRecordCount = -1;
};

// The fixed rows naming the tables and structures.
struct TSPMTableRec {
  const char* Caption;
  int DbVar;
};
struct TSPMStructureRec {
  const char* Caption;
  int DbVar;
};
const TSPMTableRec& SPMTableRecs(TSPMTableId id);
const TSPMStructureRec& SPMStructureRecs(TSPMStructureId id);

// ---- deleted records --------------------------------------------------------------------------

class TDeletedRecords {
public:
  struct Entry {
    TSPMTableId Table;
    std::int32_t RecId;
  };
  // Nothing for the nil table, a null id or an entry already listed.
  void AddToDeletedRecords(TSPMTableId table, std::int32_t id);
  // Deletes every listed record from its table's editor, in the order entered; empties the list.
  void SaveDeletedRecords();
  const std::vector<Entry>& Items() const { return FItems; }
  void Clear() { FItems.clear(); }

private:
  std::vector<Entry> FItems;
};

class TSPMFile;

// ---- the database object ----------------------------------------------------------------------

class TSPMDb {
public:
  TSPMDb();
  ~TSPMDb();
  TSPMDb(const TSPMDb&) = delete;
  TSPMDb& operator=(const TSPMDb&) = delete;

  TSPMFile& Files(TSPMFileId id);
  TSPMStructure& Structures(TSPMStructureId id);
  TSPMTable& Tables(TSPMTableId id);
  TSPMTable& operator[](TSPMTableId id) { return Tables(id); }

  bool DbDamaged() const { return FDbDamaged; }
  void SetDbDamaged(bool v);
  // Called when the damaged state changes (the policy window's syntax check).
  void SetOnDbDamagedChanged(std::function<void()> f) { FOnDbDamagedChanged = std::move(f); }

  // A new primary record id from the system (0 when it gives none).
  std::int32_t NewPrimaryRecId();
  // Rereads the database information and configuration and takes the damaged state.
  void UpdateSPMDbStatus();

private:
  std::array<std::unique_ptr<TSPMFile>, kSPMFileCount> FFiles;
  std::array<std::unique_ptr<TSPMStructure>, kSPMStructureCount> FStructures;
  std::array<std::unique_ptr<TSPMTable>, kSPMTableCount> FTables;
  bool FDbDamaged = false;
  std::function<void()> FOnDbDamagedChanged;
};

// The program's one database object.
TSPMDb& SPMDb();

}  // namespace SPM
