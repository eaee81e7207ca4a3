// Tables of the mirror: a read-only table of records filed in an index set, and table editors
// that copy a record only when it is first changed and remember what each change is.
#pragma once

#include "kdb/KDBIndices.h"

#include "IPC_KDBClient.h"

#include <memory>
#include <unordered_set>

class TKDBRecord;
class TKDBTable;
class TKDBTableEditor;
class TKDBRecordPointer;

// Makes an editor's reference entry for one record.
using TKDBRecordRefClass = TKDBRecordPointer* (*)(TKDBTableEditor* editor, TKDBRecord* record);

class TKDBRecord : public TKDBObject {
public:
  static constexpr const char* KDBClassName = "TKDBRecord";
  // The parent must be a table.
  explicit TKDBRecord(TKDBObject* parent);
  const char* ClassName() const override { return KDBClassName; }

  TKDBTable& Table() const;
  TKDBRecord* OrigRecord() const { return FOrigRecord; }
  bool EqualsToOrigin() const { return FOrigEqual; }
  const KDBRecordCtrl& _ctrl_() const { return Fctrl_; }
  KDBRecordOp Status() const { return Fctrl_.operation; }
  void SetStatus(KDBRecordOp op) { Fctrl_.operation = op; }
  bool Modified() const { return Fctrl_.operation != xNoOp; }

  void BeforeUpdate() override;
  void AfterUpdate() override;
  // File or unfile this record under each of its keys in its table's index set.
  virtual void AddToIndices() = 0;
  virtual void RemoveFromIndices() = 0;
  // Concrete classes copy their fields and call this.
  void Assign(const TKDBObject& source) override;

protected:
  bool FOrigEqual = false;

private:
  TKDBRecord* FOrigRecord = nullptr;
  KDBRecordCtrl Fctrl_{xNoOp};
};

// What a concrete table is: its name, its record and editor classes, its indexes and the class
// of its editors' reference entries (none: TKDBRecordPointer).
struct TKDBTableDef {
  const char* Name;
  const TKDBObjectClass* RecordClass;
  const TKDBObjectClass* TableEditorClass;
  std::vector<TKDBIndexType> IndexTypes;
  TKDBRecordRefClass RecordRefClass = nullptr;
};

class TKDBTable : public TKDBObject {
public:
  static constexpr const char* KDBClassName = "TKDBTable";
  TKDBTable(TKDBObject* parent, const TKDBTableDef& def);
  ~TKDBTable() override;
  const char* ClassName() const override { return KDBClassName; }

  const QString& Name() const { return FName; }
  TKDBIndexSet& IndexSet() { return *FIndexSet; }
  int RecordCount() const { return GetRecordCount(); }
  virtual int GetRecordCount() const { return FRecordCount; }

  TKDBRecord* CreateRecord(const TKDBRecord* source);
  void PutRecord(TKDBRecord* record);
  void DelRecord(TKDBRecord* record);
  virtual void Clear();

  virtual TKDBRecord* FindRecord(std::int32_t key, int index);
  virtual TKDBRecord* FindRecord(const DB_ID& key, int index);
  virtual TKDBRecord* FindRecord(const QString& key, int index);
  // Records by the primary index, greatest key first.
  void Iterate(const std::function<void(TKDBRecord*)>& action) const;

  // Records of a read-only table change only through an editor.
  virtual void BeforeUpdate(TKDBRecord* record);
  virtual void AfterUpdate(TKDBRecord* record);
  using TKDBObject::AfterUpdate;
  using TKDBObject::BeforeUpdate;

  DB_ID GenTemponaryDB_ID();
  std::int32_t GenTemponeryInt();

  TKDBTableEditor* CreateTableEditor();
  void ReloadEditors();
  void DeleteTableEditor(TKDBTableEditor* editor);
  int EditorCount() const { return int(FTableEditors.size()); }

protected:
  const TKDBTableDef& Def() const { return FDef; }
  // Frees records this table owns (its own, not the owner's it refers to).
  void FreeOwnRecords();

  const TKDBTableDef& FDef;
  int FRecordCount = 0;

private:
  friend class TKDBTableEditor;
  DB_ID tmp_db_id{0, -1};
  std::int32_t tmp_int = 0;
  QString FName;
  std::vector<TKDBTableEditor*> FTableEditors;
  std::unique_ptr<TKDBIndexSet> FIndexSet;
  std::unordered_set<TKDBRecord*> FOwned;
};

class TKDBTableEditor;

class TKDBRecordPointer {
public:
  TKDBRecordPointer(TKDBTableEditor* editor, TKDBRecord* record) : FTableEditor(editor), FRecord(record) {}
  virtual ~TKDBRecordPointer() = default;
  TKDBRecord* GetData() const { return FRecord; }
  // The first write access makes the editor's copy.
  TKDBRecord* GetWData();

private:
  friend class TKDBTableEditor;
  TKDBTableEditor* FTableEditor;
  TKDBRecord* FRecord;
};

// Cursor of a table copied into a wire array: the next element and the array written into.
struct TTable2XIteratorData {
  int Index = 0;
  void* pXArray = nullptr;
};

class TKDBTableEditor : public TKDBTable {
public:
  static constexpr const char* KDBClassName = "TKDBTableEditor";
  // The parent must be a table: the owner.
  TKDBTableEditor(TKDBObject* parent, const TKDBTableDef& def);
  ~TKDBTableEditor() override;
  const char* ClassName() const override { return KDBClassName; }

  TKDBTable& OwnerTable() const { return *FOwner; }
  bool AbsoluteModified() const { return FAbsoluteModified; }
  bool Modified() const { return FEditRecords != 0; }
  int EditRecords() const { return FEditRecords; }

  void LoadFromRefTable();
  int GetRecordCount() const override { return int(FRecordList.size()); }
  void Clear() override;
  TKDBRecordPointer& RecordRef(int i) const { return *FRecordList[std::size_t(i)]; }

  TKDBRecord* FindRecord(std::int32_t key, int index) override;
  TKDBRecord* FindRecord(const DB_ID& key, int index) override;
  TKDBRecord* FindRecord(const QString& key, int index) override;

  TKDBRecord* AddRecord();
  TKDBRecord* EditRecord(TKDBRecord* record);
  void DeleteRecord(TKDBRecord* record);
  // The editor's records with a pending operation.
  std::vector<TKDBRecord*> PendingChanges() const;

  void BeforeUpdate(TKDBRecord* record) override;
  void AfterUpdate(TKDBRecord* record) override;

private:
  friend class TKDBRecordPointer;
  TKDBRecord* InternalEdit(TKDBRecord* record);
  std::size_t RefIndex(const TKDBRecord* record) const;
  template <class Key>
  TKDBRecord* Find(const Key& key, int index);

  TKDBTable* FOwner;
  TKDBRecordRefClass FRecordRefClass;
  bool FAbsoluteModified = false;
  std::vector<std::unique_ptr<TKDBRecordPointer>> FRecordList;
  int FEditRecords = 0;
};
