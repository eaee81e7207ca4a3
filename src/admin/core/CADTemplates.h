// Call-attached-data templates and custom code lists: items with duplicate-name validation, the
// two kinds of item lists, their collections with a system filter, the exchange with the system
// through the data-manager wrappers, and the template-pair combo boxes of the profile and
// call-group windows. `VelmCADTemplates` (in the central lists) is the program's one template
// collection.
#pragma once

#include "core/ServerRecords.h"

#include "common/VelmStatedObject.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class QComboBox;
class TCADItemList;
class TCADCodeList;
class TCADCodeLists;

// Broadcast after templates were stored on the system.
inline constexpr std::uint32_t VELM_CAD_TEMPLATES_CHANGE = 2374;

enum TVelmIEFieldLocation : int {
  mflSessionBar = 1,
  mflPopup = 2,
  mflSessionBarAndPopup = 3,
  mflDontShow = 4
};

// Display texts, indexed by the enumerations (locations from 1; entry 0 is empty).
extern const QString sFieldTypes[5];
extern const QString sDisplayRules[2];
extern const QString sFieldLocations[5];

// Field flags exchanged with the system.
enum : std::uint16_t {
  cadfMandatory = 1,
  cadfCDR = 2,
  cadfReadOnly = 4,
  cadfSessionBar = 8,
  cadfPopup = 16
};

// A code or a field; belongs to exactly one item list.
class TCADItem {
public:
  explicit TCADItem(TCADItemList* list) : FList(list) {}
  virtual ~TCADItem();
  TCADItem(const TCADItem&) = delete;
  TCADItem& operator=(const TCADItem&) = delete;

  virtual QString GetName() const = 0;
  // The label of the name in messages.
  virtual QString GetFieldName() const = 0;
  // Validation: empty and duplicate names (see the .cpp). Never throws.
  virtual void Check();

  TObjectConflictType ErrorLevel() const { return FErrorLevel; }
  const QString& ErrorMsg() const { return FErrorMsg; }
  const std::vector<TCADItem*>& Duplicates() const { return FDuplicates; }
  TCADItemList* List() const { return FList; }

protected:
  void SetError(TObjectConflictType level, const QString& message);
  void SetErrorLevel(TObjectConflictType level);

private:
  friend class TCADItemList;
  void AddDuplicate(TCADItem* other);
  void RemoveDuplicate(TCADItem* other);

  std::vector<TCADItem*> FDuplicates;  // not owned
  TCADItemList* FList;
  QString FErrorMsg;
  TObjectConflictType FErrorLevel = octNone;
};

class TCADCodeItem : public TCADItem {
public:
  using TCADItem::TCADItem;
  QString GetName() const override { return FCode; }
  QString GetFieldName() const override { return QStringLiteral("Code Value"); }

  const QString& Code() const { return FCode; }
  void SetCode(const QString& code);
  const QString& Description() const { return FDescription; }
  void SetDescription(const QString& description);
  TCADCodeList* CodeList() const;

private:
  QString FDescription;
  QString FCode;
};

class TCADTemplateField : public TCADItem {
public:
  using TCADItem::TCADItem;
  QString GetName() const override { return FName; }
  QString GetFieldName() const override { return QStringLiteral("Field Name"); }

  bool IsCDR() const { return FIsCDR; }
  void SetIsCDR(bool v) { FIsCDR = v; }
  bool IsMandatory() const { return FIsMandatory; }
  void SetIsMandatory(bool v);
  bool IsReadOnly() const { return FIsReadOnly; }
  void SetIsReadOnly(bool v);
  qint16 MaxLength() const { return FMaxLength; }
  void SetMaxLength(qint16 v) { FMaxLength = v; }
  const QString& Name() const { return FName; }
  void SetName(const QString& v) { FName = v; }
  const QString& DefaultValue() const { return FDefaultValue; }
  void SetDefaultValue(const QString& v) { FDefaultValue = v; }
  TCADTemplateFieldType FieldType() const { return FFieldType; }
  // Sets the type's maximum length and empties the default value.
  void SetFieldType(TCADTemplateFieldType type);
  TVelmIEFieldLocation VelmIELocation() const { return FVelmIELocation; }
  void SetVelmIELocation(TVelmIEFieldLocation v) { FVelmIELocation = v; }
  TCADCodeList* CustomCodeList() const { return FCustomCodeList; }
  // Linking none also forgets the stored list id.
  void SetCustomCodeList(TCADCodeList* list);
  DB_ID CustomCodeListID() const { return FCustomCodeListID; }
  void SetCustomCodeListID(const DB_ID& id) { FCustomCodeListID = id; }
  TCADCodeItem* DefaultValueLink() const { return FDefaultValueLink; }
  void SetDefaultValueLink(TCADCodeItem* item) { FDefaultValueLink = item; }
  // The linked list's id, else the stored one.
  DB_ID GetCustomCodeListDB_ID() const;
  std::uint16_t GetFlags() const;
  // Read-only first, mandatory second: both bits give a mandatory field.
  void SetFlags(std::uint16_t flags);
  QString GetFieldTypeStr() const;

private:
  bool FIsCDR = false;
  bool FIsMandatory = false;
  bool FIsReadOnly = false;
  qint16 FMaxLength = 100;
  QString FName;
  QString FDefaultValue;
  TCADTemplateFieldType FFieldType = CAD_FTYPE_STRING;
  TCADCodeList* FCustomCodeList = nullptr;  // not owned
  TVelmIEFieldLocation FVelmIELocation = mflSessionBar;
  DB_ID FCustomCodeListID = NullDB_ID;
  TCADCodeItem* FDefaultValueLink = nullptr;  // not owned
};

class TCADItemList : public TVelmStatedObject {
public:
  TCADItemList() = default;
  ~TCADItemList() override;

  DB_ID GetObjectId() const override { return FListID; }
  const DB_ID& ListID() const { return FListID; }
  void SetListID(const DB_ID& id) { FListID = id; }
  qint32 HomeSystem() const { return FHomeSystem; }
  void SetHomeSystem(qint32 v) { FHomeSystem = v; }
  bool IsAlien() const { return FHomeSystem != 0; }
  const QString& Name() const { return FName; }
  void SetName(const QString& v) { FName = v; }
  int Count() const { return int(FList.size()); }
  TCADItem* Items(int index) const { return FList.at(std::size_t(index)).get(); }
  int ErrorCount() const { return FErrorCount; }

  // Destroys the item (after taking it out of every duplicate list); check the list afterwards.
  void Delete(int index);
  void Swap(int index1, int index2);
  void Clear();
  int IndexOf(const TCADItem* item) const;
  bool HasErrors() const { return FErrorCount > 0; }
  void Check();

protected:
  TCADItem* Append(std::unique_ptr<TCADItem> item);
  void ResetItems();

  QString FName;
  DB_ID FListID = NullDB_ID;
  qint32 FHomeSystem = 0;

private:
  friend class TCADItem;
  std::vector<std::unique_ptr<TCADItem>> FList;
  int FErrorCount = 0;
};

class TCADCodeList : public TCADItemList {
public:
  TCADCodeItem* Items(int index) const { return static_cast<TCADCodeItem*>(TCADItemList::Items(index)); }
  // Appends a new item and sets its code and description (so it is checked).
  TCADCodeItem* Add(const QString& code, const QString& description);
  // Appends an existing item of this list.
  TCADCodeItem* Add(std::unique_ptr<TCADCodeItem> item);
  TCADCodeItem* FindByCode(const QString& code) const;

  void GetFromStructure(const TCustomCodeList& rec);
  // Read from the system.
  static std::unique_ptr<TCADCodeList> CreateByID(const DB_ID& id);
  void Velm_Add();
  void Velm_Update();
  void Velm_Delete();
};

class TCADTemplate : public TCADItemList {
public:
  TCADTemplateField* Items(int index) const { return static_cast<TCADTemplateField*>(TCADItemList::Items(index)); }
  // Appends the field, or a new one when none is given.
  TCADTemplateField* Add(std::unique_ptr<TCADTemplateField> field = nullptr);
  const QString& Title() const { return FTitle; }
  void SetTitle(const QString& v) { FTitle = v; }
  TCADTemplateDisplayRule DisplayRule() const { return FDisplayRule; }
  void SetDisplayRule(TCADTemplateDisplayRule v) { FDisplayRule = v; }
  TCADCodeLists* CADCodeLists() const { return FCADCodeLists; }
  void SetCADCodeLists(TCADCodeLists* lists) { FCADCodeLists = lists; }

  bool IsCADListUsed(const TCADCodeList* list) const;
  bool IsCADCodeUsed(const TCADCodeItem* item) const;
  void ReplaceDefaultValue(const TCADCodeList* list, const TCADCodeItem* item);

  void GetFromStructure(const TCustomCADTemplate& rec);
  static std::unique_ptr<TCADTemplate> CreateByID(const DB_ID& id);
  void Velm_Add();
  void Velm_Update();
  void Velm_Delete();

private:
  TCADCodeLists* FCADCodeLists = nullptr;  // not owned
  QString FTitle;
  TCADTemplateDisplayRule FDisplayRule = CAD_DR_IMMEDIATELY;
};

inline constexpr qint32 kNoSystemFilter = 2147483647;

// Owns its elements; the visible list follows the system filter.
class TCADItemLists : public TFakeIdGeneratorList {
public:
  TCADItemList* ItemLists(int index) const { return static_cast<TCADItemList*>(StatedObjects(index)); }
  // Appends to the collection and the visible list (whatever the filter); the collection index.
  int Add(TVelmStatedObject* element) override;
  int AddVisibleItem(TCADItemList* element) { return Add(element); }
  // A new element is destroyed, any other marked deleted; both leave the visible list.
  void DeleteVisibleItem(int visibleIndex);
  bool DeleteStatedObjectById(const DB_ID& id) override;
  qint32 SystemFilter() const { return FSystemFilter; }
  void SetSystemFilter(qint32 value);
  void Sort();
  void Check();
  void Clear();
  TCADItemList* GetVisibleItem(int index) const { return FVisibleItems.at(std::size_t(index)); }
  int VisibleItemCount() const { return int(FVisibleItems.size()); }
  int VisibleIndexOf(const TCADItemList* element) const;
  bool SomethingChanged() const;
  bool HasErrors() const;

protected:
  void Notify() override;
  TCADItemList* FindById(const DB_ID& id) const;

  std::vector<TCADItemList*> FVisibleItems;  // not owned
  qint32 FSystemFilter = kNoSystemFilter;
};

class TCADCodeLists : public TCADItemLists {
public:
  TCADCodeList* CodeLists(int index) const { return static_cast<TCADCodeList*>(StatedObjects(index)); }
  TCADCodeList* GetCodeListByDB_ID(const DB_ID& id) const;

  // Empties the collection and loads every code list.
  void Velm_GetCustomCodeLists();
  // Sends every change by edit state, then commits the marks.
  void Velm_SetCustomCodeLists();
  void ProcessExternalChanges(const TExternalChangeDescr* notification, TExternalChangeResult& changeRes) override;
};

class TCADTemplates : public TCADItemLists {
public:
  TCADTemplate* Templates(int index) const { return static_cast<TCADTemplate*>(StatedObjects(index)); }
  TCADTemplate* GetByDB_ID(const DB_ID& id) const;

  void Velm_GetTemplateFieldList();
  // Copies every element not marked deleted into `target` (emptied first).
  void Clone(TCADTemplates& target) const;
  // Stores an edited copy on the system; see the .cpp.
  bool MergeWithClone(TCADTemplates& clone);
  TCADTemplate* IsCADListUsed(const TCADCodeList* list) const;
  TCADTemplate* IsCADCodeUsed(const TCADCodeItem* item) const;
  void ReplaceDefaultValue(const TCADCodeList* list, const TCADCodeItem* item);
  void AssignCustomCodeListToTemplate(const TCADCodeLists& lists);
  void ProcessExternalChanges(const TExternalChangeDescr* notification, TExternalChangeResult& changeRes) override;
};

// Template-pair combo boxes over VelmCADTemplates (entry 0 is the blank "none").
void FillCADTemplateCombobox(QComboBox* combo);
void GetCADTemplateSetFromComboboxes(TCustomCADTemplateSet& set, QComboBox* inbound, QComboBox* outbound);
void SetCADTemplateSetToComboboxes(const TCustomCADTemplateSet& set, QComboBox* inbound, QComboBox* outbound);
