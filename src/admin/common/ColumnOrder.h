// Column order lists: which columns a list shows, in which order, how wide and how sorted, kept
// as one key of the settings file (identity, flags, sort order and width per column).
#pragma once

#include "AdminKitExport.h"
#include "LocalServerRecords.h"
#include "kstrgrid.h"

#include <QString>

#include <vector>

namespace VelmGrid {
class TVedavoGrid;
class TVelmStringGrid;
}  // namespace VelmGrid

class TColList;

class VELM_ADMINKIT_EXPORT TColRec {
 public:
  TColRec(const QString& name, bool visible, const DB_ID& propertyId);
  explicit TColRec(const TColRec& other);
  TColRec& operator=(const TColRec&) = delete;
  virtual ~TColRec() = default;
  virtual void Assign(const TColRec& other);

  TColList* FList = nullptr;
  QString Name;
  DB_ID PropertyID;
  int Width = 100;
  VelmGrid::TColumnSorting SortOrder = VelmGrid::TColumnSorting::csNone;
  bool Visible() const { return FVisible; }
  void SetVisible(bool visible);

 protected:
  TColRec() = default;
  bool FVisible = false;
};

class VELM_ADMINKIT_EXPORT TOrderColRec : public TColRec {
 public:
  TOrderColRec(const QString& name, bool visible, int statusPropId);
  int Order = 0;
  int StatusPropID = 0;
};

enum class TUserColRecType : quint8 { ucrtManProp, ucrtCustProp };

class VELM_ADMINKIT_EXPORT TUserColRec : public TColRec {
 public:
  TUserColRec();
  TUserColRec* Clone(TUserColRec* target) const;
  bool Added = false;
  bool Deleted = false;
  QString OldName;
  TUserColRecType RecType = TUserColRecType::ucrtManProp;
};

class VELM_ADMINKIT_EXPORT TColList {
 public:
  TColList() = default;
  explicit TColList(bool ownsRecords) : FOwnsObjects(ownsRecords) {}
  TColList(const TColList&) = delete;
  TColList& operator=(const TColList&) = delete;
  virtual ~TColList();

  bool OwnsObjects() const { return FOwnsObjects; }
  void SetOwnsObjects(bool v) { FOwnsObjects = v; }
  int Count() const { return static_cast<int>(FItems.size()); }
  TColRec* Cols(int i) const { return GetCol(i); }
  TColRec* operator[](int i) const { return GetCol(i); }
  TColRec* VisibleCols(int i) const { return GetVisibleCol(i); }
  int VisibleColCount() const { return GetVisibleColCount(); }

  int Add(TColRec* rec);
  virtual int AddColumn(const QString& name, bool visible, const DB_ID& propertyId);
  int Remove(TColRec* rec);
  void Delete(int pos);
  virtual void Clear();
  TColRec* GetCol(int pos) const;
  void SetCol(int pos, TColRec* rec);
  int IndexById(const DB_ID& id) const;
  int IndexByName(const QString& name) const;
  TColRec* ColByName(const QString& name) const;
  bool GetRecVisibleByName(const QString& name) const;
  void SetRecVisibleByName(const QString& name, bool visible);
  TColRec* GetVisibleCol(int pos) const { return FVisibleItems.at(static_cast<size_t>(pos)); }
  int GetVisibleColCount() const { return static_cast<int>(FVisibleItems.size()); }
  void RefreshVisibleItems();
  // Moves the record at `from` to `to` (the visible sub-list keeps its order).
  void Move(int from, int to);

 protected:
  friend class TColRec;
  void VisibleChanged(TColRec* rec);
  void Free(TColRec* rec);
  std::vector<TColRec*> FItems;
  std::vector<TColRec*> FVisibleItems;
  bool FOwnsObjects = false;
};

class VELM_ADMINKIT_EXPORT TUserColumnOrderList : public TColList {
 public:
  TUserColumnOrderList() = default;
  ~TUserColumnOrderList() override;
  TUserColRec* ColumnRecs(int i) const { return static_cast<TUserColRec*>(GetCol(i)); }
  int AddColumn(const QString& name, bool visible, const DB_ID& propertyId) override;
  void Clear() override;
  void CleanUp();
  void RestoreDeleted();
  void DeleteAdded();
  TUserColumnOrderList* Clone(TUserColumnOrderList* target) const;
  void CopyList(const TColList& list);
  int GetIndexByPropID(const DB_ID& id, TUserColRecType type) const;
  int GetIndexByName(const QString& name, TUserColRecType type) const;
  int LocateColRec(const TUserColRec* rec) const;
  // The users grid has one leading column outside the list: record k is grid column k + 1.
  void SetUsersGridWidthSort(VelmGrid::TVedavoGrid* grid) const;
  void GetUsersGridWidthSort(VelmGrid::TVedavoGrid* grid);

 private:
  void RemoveAndFree(int pos);
};

// The stored value: four items per record (identity, flags, sort order, width). With
// takeFromGrid the sort order and width come from the grid column at the record's position.
VELM_ADMINKIT_EXPORT void GetPropertiesAsString(QString& text, const TColList& list, VelmGrid::TVelmStringGrid* grid,
                                                bool takeFromGrid);
VELM_ADMINKIT_EXPORT void WriteOrderedVelmGridState(VelmGrid::TVelmStringGrid* grid, const TColList& list, bool takeFromGrid);
VELM_ADMINKIT_EXPORT void WriteOrderedGridState(VelmGrid::TVedavoGrid* grid, const TColList& list);
VELM_ADMINKIT_EXPORT void ReadOrderedComponentState(QWidget* component, TColList& list);
VELM_ADMINKIT_EXPORT void ReadOrderedVelmGridState(VelmGrid::TVelmStringGrid* grid, TColList& list);
VELM_ADMINKIT_EXPORT void ReadOrderedGridState(VelmGrid::TVedavoGrid* grid, TColList& list);
