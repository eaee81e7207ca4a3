/*
 * Keeps custom code lists and templates in memory with an edit state each and moves them between
 * data manager records, editing code and combo boxes. Loading fetches an id array, then one record
 * per id; saving walks the edit states and adds, updates or deletes. Items check their names
 * within their list, which counts the errors. Fields know their code list by id until
 * AssignCustomCodeListToTemplate links the objects. New code lists have to be sent before
 * templates that use them, because a template record takes the list's current id. Collections hold
 * the elements; the visible view and the combo boxes keep bare pointers.
 */
#include "core/ServerRecords.h"
#include "core/CADTemplates.h"

#include "core/CentralLists.h"
#include "core/DBMgrConnection.h"
#include "core/InternMessages.h"

#include <QCollator>
#include <QComboBox>

#include <algorithm>
#include <cstring>
#include <unordered_set>

// GetFieldTypeStr indexes this array with the numeric field type, so the order of the texts must
// follow the enumeration's values 0 to 4.
const QString sFieldTypes[5] = {QStringLiteral("String"), QStringLiteral("Numeric"), QStringLiteral("Text"),
                                QStringLiteral("Check Box"), QStringLiteral("List")};
const QString sDisplayRules[2] = {QStringLiteral("Immediately"), QStringLiteral("When answered")};
const QString sFieldLocations[5] = {QString(), QStringLiteral("in session bar"), QStringLiteral("in popup"),
                                    QStringLiteral("in session bar and popup"), QStringLiteral("do not show")};

namespace {

// Texts are the same when the current locale's collation ranks them equal, so this is not a
// comparison of character codes.
bool SameText(const QString& a, const QString& b) { return QString::localeAwareCompare(a, b) == 0; }

QString FromUtf8(const char* s) { return s ? QString::fromUtf8(s) : QString(); }

// A record to send: its texts and arrays live here and go with it, also when the call raises.
class TRecordTexts {
public:
  // The returned pointer stays valid as long as this object lives: when the vector grows, the
  // QByteArray handles move but their character buffers stay in place.
  char* Text(const QString& s) {
    FTexts.push_back(s.toUtf8());
    return FTexts.back().data();
  }

private:
  std::vector<QByteArray> FTexts;
};

// Rec points into Items and Texts, so it may be used only while this object exists; a copy would
// still point into the original.
struct TCodeListRecord {
  TCustomCodeList Rec{};
  std::vector<TCustomCodeItem> Items;
  TRecordTexts Texts;

  explicit TCodeListRecord(const TCADCodeList& l) {
    // The member Rec hides the conversion function of the same name, hence the leading colons.
    Rec.id = ::Rec(l.ListID());
    Rec.name = Texts.Text(l.Name());
    Rec.version = 0;
    Rec.HomeSystem = l.HomeSystem();
    Items.resize(std::size_t(l.Count()));
    for (int i = 0; i < l.Count(); ++i) {
      Items[std::size_t(i)].code = Texts.Text(l.Items(i)->Code());
      Items[std::size_t(i)].descr = Texts.Text(l.Items(i)->Description());
    }
    // The pointer is taken after the array has its final size; an empty list goes out as length 0
    // with a null pointer.
    Rec.items.len = xrpc_uint32_t(Items.size());
    Rec.items.val = Items.empty() ? nullptr : Items.data();
  }
};

// Built like TCodeListRecord and bound by the same lifetime rule. Besides sending, Clone uses it
// to copy a template without a call to the system.
struct TTemplateRecord {
  TCustomCADTemplate Rec{};
  std::vector<TCustomCADTemplateField> Fields;
  TRecordTexts Texts;

  explicit TTemplateRecord(const TCADTemplate& t) {
    Rec.id = ::Rec(t.ListID());
    Rec.name = Texts.Text(t.Name());
    Rec.title = Texts.Text(t.Title());
    Rec.display_rule = t.DisplayRule();
    Rec.HomeSystem = t.HomeSystem();
    Fields.resize(std::size_t(t.Count()));
    for (int i = 0; i < t.Count(); ++i) {
      const TCADTemplateField* f = t.Items(i);
      TCustomCADTemplateField& r = Fields[std::size_t(i)];
      r.name = Texts.Text(f->Name());
      r.type = f->FieldType();
      // Takes the id of the linked list object when there is one, so a list that received its
      // system id in Velm_Add is referred to by that id.
      r.custom_code_list_id = ::Rec(f->GetCustomCodeListDB_ID());
      r.max_length = f->MaxLength();
      // The cast keeps the bit pattern, and GetFromStructure casts back to unsigned: 0x8000
      // travels as -32768 and is read as 0x8000 again.
      r.flags = std::int16_t(f->GetFlags());
      r.default_value = Texts.Text(f->DefaultValue());
    }
    Rec.fields.len = xrpc_uint32_t(Fields.size());
    Rec.fields.val = Fields.empty() ? nullptr : Fields.data();
  }
};

// A record received from the library, freed by its generated function.
template <typename R, void (*Construct)(R*), void (*Free)(R*)>
struct TReceived {
  R Rec;
  // Constructed before the record is filled, so that the destructor can free it even when the
  // fetching call raises.
  TReceived() { Construct(&Rec); }
  ~TReceived() { Free(&Rec); }
  // Two copies would free the same memory twice.
  TReceived(const TReceived&) = delete;
  TReceived& operator=(const TReceived&) = delete;
};
using TReceivedCodeList = TReceived<TCustomCodeList, TCustomCodeList_Construct, TCustomCodeList_Free>;
using TReceivedTemplate = TReceived<TCustomCADTemplate, TCustomCADTemplate_Construct, TCustomCADTemplate_Free>;

std::vector<DB_ID> IdArray(void (*get)(DB_IDList&)) {
  DB_IDList ids;
  // Zeroed first, so the guard below has an empty list to free if the call raises before filling
  // it.
  std::memset(static_cast<void*>(&ids), 0, sizeof ids);
  struct Release {
    DB_IDList* l;
    ~Release() { DB_IDList_Free(l); }
  } release{&ids};
  get(ids);
  std::vector<DB_ID> out;
  out.reserve(ids.List.len);
  for (xrpc_uint32_t i = 0; i < ids.List.len; ++i) out.push_back(Id(ids.List.val[i]));
  return out;
}

// Sends every element by its edit state: new ones are added (and take the system's id), changed
// ones updated, stored ones marked deleted deleted. True when a call was made.
template <class Element, class List>
bool SendMarked(List& list) {
  bool sent = false;
  for (int i = 0; i < list.Count(); ++i) {
    auto* e = static_cast<Element*>(list.StatedObjects(i));
    switch (e->InternalObjectState()) {
      case iosNew: e->Velm_Add(); break;
      case iosDeleted:
        // An element with a provisional id was not stored in the system, so there is nothing to
        // delete there. The continue belongs to the loop and also skips the sent mark.
        if (e->IdIsFake()) continue;
        e->Velm_Delete();
        break;
      case iosModified: e->Velm_Update(); break;
      case iosInitial: continue;
    }
    sent = true;
  }
  return sent;
}

// Copies the ids but does not free the list, which stays with the notification, unlike the list in
// IdArray.
std::vector<DB_ID> NoticeIds(const DB_IDList& l) {
  std::vector<DB_ID> out;
  for (xrpc_uint32_t i = 0; i < l.List.len; ++i) out.push_back(Id(l.List.val[i]));
  return out;
}

}  // namespace

// ---- items -------------------------------------------------------------------------------------

TCADItem::~TCADItem() { SetErrorLevel(octNone); }

// Keeps the list's FErrorCount equal to the number of its items at octError. Going from octError
// to octNone lowers it by one; repeating the same level returns early, so nothing is counted
// twice. The destructor uses this to take a dying item out of the count.
void TCADItem::SetErrorLevel(TObjectConflictType level) {
  if (level == FErrorLevel) return;
  if (FList) {
    if (FErrorLevel == octError) --FList->FErrorCount;
    if (level == octError) ++FList->FErrorCount;
  }
  FErrorLevel = level;
}

// The message is stored before the level, because an unchanged level returns early and the new
// text must still replace the old one.
void TCADItem::SetError(TObjectConflictType level, const QString& message) {
  FErrorMsg = message;
  SetErrorLevel(level);
}

// Both partners of a pair may report it, so an entry already present is not added again.
void TCADItem::AddDuplicate(TCADItem* other) {
  if (std::find(FDuplicates.begin(), FDuplicates.end(), other) == FDuplicates.end()) FDuplicates.push_back(other);
}

void TCADItem::RemoveDuplicate(TCADItem* other) {
  FDuplicates.erase(std::remove(FDuplicates.begin(), FDuplicates.end(), other), FDuplicates.end());
}

// Recomputes this item's error and the duplicate links on both sides. Example: two items named A
// are both in error; the second is renamed to B and checked. It finds no match, so the first, its
// former partner, is checked too and loses its error. That check calls back to the second item,
// whose links are by now up to date, and the recursion ends.
void TCADItem::Check() {
  const std::vector<TCADItem*> previous = std::move(FDuplicates);
  // A moved-from vector has unspecified contents, so it is emptied explicitly.
  FDuplicates.clear();
  FErrorMsg.clear();
  SetErrorLevel(octNone);
  const QString name = GetName();
  if (name.isEmpty()) {
    SetError(octError, QStringLiteral("%1 cannot be empty").arg(GetFieldName()));
  } else if (FList) {
    for (int i = 0; i < FList->Count(); ++i) {
      TCADItem* other = FList->Items(i);
      if (other == this || !SameText(name, other->GetName())) continue;
      const QString message = QStringLiteral("Duplicate %1").arg(GetFieldName());
      SetError(octError, message);
      // The other item is not checked itself in this pass, so its error and its link back are set
      // from here.
      other->SetError(octError, message);
      other->AddDuplicate(this);
      AddDuplicate(other);
    }
  }
  // Items that were duplicates of this one may no longer be.
  for (TCADItem* old : previous)
    if (std::find(FDuplicates.begin(), FDuplicates.end(), old) == FDuplicates.end() && FList && FList->IndexOf(old) >= 0)
      old->Check();
}

// The check runs after the new code is in place and may change the error state of other items in
// the list as well.
void TCADCodeItem::SetCode(const QString& code) {
  FCode = code;
  if (List()) List()->SetStateModifiedIfNotNew();
  Check();
}

void TCADCodeItem::SetDescription(const QString& description) {
  FDescription = description;
  if (List()) List()->SetStateModifiedIfNotNew();
}

TCADCodeList* TCADCodeItem::CodeList() const { return static_cast<TCADCodeList*>(List()); }

// Resets what depends on the type: the length limit (100, 4, 2048 or 0), for text fields also the
// CDR mark, and the default value. Whoever fills a field must therefore set the type before flags,
// length and default.
void TCADTemplateField::SetFieldType(TCADTemplateFieldType type) {
  FFieldType = type;
  switch (type) {
    case CAD_FTYPE_STRING: FMaxLength = 100; break;
    case CAD_FTYPE_NUMERIC_STRING: FMaxLength = 4; break;
    case CAD_FTYPE_TEXT:
      FMaxLength = 2048;
      FIsCDR = false;
      break;
    default: FMaxLength = 0; break;
  }
  FDefaultValue.clear();
}

// Mandatory and read-only exclude each other: switching one on switches the other off, while
// switching one off leaves the other alone.
void TCADTemplateField::SetIsMandatory(bool v) {
  FIsMandatory = v;
  if (v) FIsReadOnly = false;
}

void TCADTemplateField::SetIsReadOnly(bool v) {
  FIsReadOnly = v;
  if (v) FIsMandatory = false;
}

void TCADTemplateField::SetCustomCodeList(TCADCodeList* list) {
  FCustomCodeList = list;
  // The id is cleared as well; otherwise GetCustomCodeListDB_ID would fall back to the id of the
  // list just removed.
  if (!list) FCustomCodeListID = NullDB_ID;
}

DB_ID TCADTemplateField::GetCustomCodeListDB_ID() const {
  // The linked object wins over the stored id, because a new list's id changes when the system
  // accepts it.
  return FCustomCodeList ? FCustomCodeList->ListID() : FCustomCodeListID;
}

std::uint16_t TCADTemplateField::GetFlags() const {
  std::uint16_t f = 0;
  if (FIsMandatory) f |= cadfMandatory;
  if (FIsCDR) f |= cadfCDR;
  if (FIsReadOnly) f |= cadfReadOnly;
  // The combined location sets both bits, and mflDontShow sets neither; SetFlags reverses exactly
  // this mapping.
  if (FVelmIELocation == mflSessionBar || FVelmIELocation == mflSessionBarAndPopup) f |= cadfSessionBar;
  if (FVelmIELocation == mflPopup || FVelmIELocation == mflSessionBarAndPopup) f |= cadfPopup;
  return f;
}

void TCADTemplateField::SetFlags(std::uint16_t flags) {
  // Read-only goes first, so if both bits are set, mandatory wins: SetIsMandatory(true) clears the
  // read-only mark just set.
  SetIsReadOnly((flags & cadfReadOnly) != 0);
  SetIsMandatory((flags & cadfMandatory) != 0);
  FIsCDR = (flags & cadfCDR) != 0;
  const bool bar = (flags & cadfSessionBar) != 0, popup = (flags & cadfPopup) != 0;
  FVelmIELocation = bar && popup ? mflSessionBarAndPopup : bar ? mflSessionBar : popup ? mflPopup : mflDontShow;
}

QString TCADTemplateField::GetFieldTypeStr() const {
  const int t = int(FFieldType);
  // A type outside the table, such as 5, gives an empty text instead of reading past the array.
  return t >= 0 && t < 5 ? sFieldTypes[t] : QString();
}

// ---- item lists --------------------------------------------------------------------------------

TCADItemList::~TCADItemList() { ResetItems(); }

// Leaves the list's edit state alone, unlike Clear, and so suits reading from a record. Item
// destructors still reach FErrorCount through their list, so the items must go while the list is
// alive; its destructor calls this for that reason.
void TCADItemList::ResetItems() {
  // Destroy from the back so no item sees a freed neighbour in its duplicate list.
  while (!FList.empty()) FList.pop_back();
  FErrorCount = 0;
}

TCADItem* TCADItemList::Append(std::unique_ptr<TCADItem> item) {
  FList.push_back(std::move(item));
  return FList.back().get();
}

void TCADItemList::Delete(int index) {
  // A bad index raises here, before the list is marked modified.
  TCADItem* item = FList.at(std::size_t(index)).get();
  SetStateModifiedIfNotNew();
  // The other items drop their pointers to this one before it is destroyed, since a later Check
  // walks those links.
  for (auto& other : FList) other->RemoveDuplicate(item);
  FList.erase(FList.begin() + index);
}

void TCADItemList::Swap(int index1, int index2) {
  std::swap(FList.at(std::size_t(index1)), FList.at(std::size_t(index2)));
}

// Goes through Delete, so a list that had items counts as edited afterwards; an empty list keeps
// its state.
void TCADItemList::Clear() {
  while (!FList.empty()) Delete(Count() - 1);
}

// Compares addresses without touching the item, so Check can ask about a former partner that may
// already be gone.
int TCADItemList::IndexOf(const TCADItem* item) const {
  for (std::size_t i = 0; i < FList.size(); ++i)
    if (FList[i].get() == item) return int(i);
  return -1;
}

void TCADItemList::Check() {
  for (int i = 0; i < Count(); ++i) Items(i)->Check();
}

// ---- code lists --------------------------------------------------------------------------------

TCADCodeItem* TCADCodeList::Add(const QString& code, const QString& description) {
  SetStateModifiedIfNotNew();
  auto* item = static_cast<TCADCodeItem*>(Append(std::make_unique<TCADCodeItem>(this)));
  item->SetCode(code);
  item->SetDescription(description);
  return item;
}

TCADCodeItem* TCADCodeList::Add(std::unique_ptr<TCADCodeItem> item) {
  // The item must have been created for this list, because it reports errors and edits to the list
  // it was built with. A rejected item is destroyed with the parameter.
  if (!item || item->List() != this) return nullptr;
  return static_cast<TCADCodeItem*>(Append(std::move(item)));
}

TCADCodeItem* TCADCodeList::FindByCode(const QString& code) const {
  for (int i = 0; i < Count(); ++i)
    if (SameText(Items(i)->Code(), code)) return Items(i);
  return nullptr;
}

// Replaces the whole content, so pointers to earlier items of this list end here.
void TCADCodeList::GetFromStructure(const TCustomCodeList& rec) {
  ResetItems();
  FListID = Id(rec.id);
  FName = FromUtf8(rec.name);
  FHomeSystem = rec.HomeSystem;
  // SetCode and SetDescription mark the list as modified, so the state is kept here and put back
  // after the loop.
  const TInternalObjectState state = InternalObjectState();
  for (xrpc_uint32_t i = 0; i < rec.items.len; ++i) {
    auto* item = static_cast<TCADCodeItem*>(Append(std::make_unique<TCADCodeItem>(this)));
    // Checks against the items read so far, so two equal codes in a record leave both items in
    // error right after loading.
    item->SetCode(FromUtf8(rec.items.val[i].code));
    item->SetDescription(FromUtf8(rec.items.val[i].descr));
  }
  SetInternalObjectState(state);  // reading is no edit
}

std::unique_ptr<TCADCodeList> TCADCodeList::CreateByID(const DB_ID& id) {
  TReceivedCodeList r;
  DM_GetCustomCodeList(id, r.Rec);
  auto l = std::make_unique<TCADCodeList>();
  l->GetFromStructure(r.Rec);
  return l;
}

void TCADCodeList::Velm_Add() {
  TCodeListRecord r(*this);
  // Assigned after the call returns; if it raises, the list keeps its provisional id.
  FListID = DM_AddCustomCodeList(r.Rec);
}

void TCADCodeList::Velm_Update() {
  TCodeListRecord r(*this);
  DM_UpdateCustomCodeList(r.Rec);
}

void TCADCodeList::Velm_Delete() { DM_DeleteCustomCodeList(FListID); }

// ---- templates ---------------------------------------------------------------------------------

TCADTemplateField* TCADTemplate::Add(std::unique_ptr<TCADTemplateField> field) {
  // Without a field from the caller, an empty one is created for this template.
  if (!field) field = std::make_unique<TCADTemplateField>(this);
  return static_cast<TCADTemplateField*>(Append(std::move(field)));
}

// Compares ids, not objects, so it also works for fields that have not been linked yet. The type
// is tested too, because a field of another type may still carry a list id.
bool TCADTemplate::IsCADListUsed(const TCADCodeList* list) const {
  if (!list) return false;
  for (int i = 0; i < Count(); ++i) {
    const TCADTemplateField* f = Items(i);
    if (f->FieldType() == CAD_FTYPE_CUSTOM_CODE_LIST && IsEqual(f->GetCustomCodeListDB_ID(), list->ListID())) return true;
  }
  return false;
}

// Unlike IsCADListUsed, this needs the links made by AssignCustomCodeListToTemplate: the default
// counts as this code when its link is this very item, whatever the text says.
bool TCADTemplate::IsCADCodeUsed(const TCADCodeItem* item) const {
  if (!item || !item->CodeList()) return false;
  for (int i = 0; i < Count(); ++i) {
    const TCADTemplateField* f = Items(i);
    if (f->FieldType() == CAD_FTYPE_CUSTOM_CODE_LIST && IsEqual(f->GetCustomCodeListDB_ID(), item->CodeList()->ListID()) &&
        f->DefaultValueLink() == item)
      return true;
  }
  return false;
}

// Carries a renamed code into the defaults that use it. The match is by item pointer, so it works
// after the rename: with a code changed from A1 to B1, a linked field still holding A1 gets B1.
void TCADTemplate::ReplaceDefaultValue(const TCADCodeList* list, const TCADCodeItem* item) {
  if (!list || !item) return;
  bool changed = false;
  for (int i = 0; i < Count(); ++i) {
    TCADTemplateField* f = Items(i);
    if (f->FieldType() != CAD_FTYPE_CUSTOM_CODE_LIST || !IsEqual(f->GetCustomCodeListDB_ID(), list->ListID()) ||
        f->DefaultValueLink() != item)
      continue;
    f->SetDefaultValue(item->Code());
    changed = true;
  }
  // A template without a matching field keeps its state and is not sent.
  if (changed) SetStateModifiedIfNotNew();
}

void TCADTemplate::GetFromStructure(const TCustomCADTemplate& rec) {
  ResetItems();
  FListID = Id(rec.id);
  FName = FromUtf8(rec.name);
  FTitle = FromUtf8(rec.title);
  FDisplayRule = rec.display_rule;
  FHomeSystem = rec.HomeSystem;
  for (xrpc_uint32_t i = 0; i < rec.fields.len; ++i) {
    const TCustomCADTemplateField& r = rec.fields.val[i];
    TCADTemplateField* f = Add();
    f->SetName(FromUtf8(r.name));
    f->SetCustomCodeListID(Id(r.custom_code_list_id));
    // SetFieldType resets length, CDR mark and default value, so the values from the record have
    // to follow it.
    f->SetFieldType(r.type);
    f->SetFlags(std::uint16_t(r.flags));
    f->SetMaxLength(r.max_length);
    f->SetDefaultValue(FromUtf8(r.default_value));
  }
}

std::unique_ptr<TCADTemplate> TCADTemplate::CreateByID(const DB_ID& id) {
  TReceivedTemplate r;
  DM_GetCustomCADTemplate(id, r.Rec);
  auto t = std::make_unique<TCADTemplate>();
  t->GetFromStructure(r.Rec);
  return t;
}

void TCADTemplate::Velm_Add() {
  TTemplateRecord r(*this);
  // As with code lists, the id changes only once the system has accepted the template.
  FListID = DM_AddCustomCADTemplate(r.Rec);
}

void TCADTemplate::Velm_Update() {
  TTemplateRecord r(*this);
  DM_UpdateCustomCADTemplate(r.Rec);
}

void TCADTemplate::Velm_Delete() { DM_DeleteCustomCADTemplate(FListID); }

// ---- collections -------------------------------------------------------------------------------

int TCADItemLists::Add(TVelmStatedObject* element) {
  // The collection takes over the element, which callers pass in released from its unique_ptr. It
  // also joins the visible view, whatever system filter was set last.
  const int index = TFakeIdGeneratorList::Add(element);
  FVisibleItems.push_back(static_cast<TCADItemList*>(element));
  return index;
}

void TCADItemLists::Notify() {
  TFakeIdGeneratorList::Notify();
  // An element the collection no longer holds (deleted through the base list) leaves the view.
  if (FVisibleItems.empty()) return;
  // Elements missing from this set may already be destroyed, so the view's pointers are only
  // compared, not followed.
  std::unordered_set<const TVelmStatedObject*> held;
  for (int i = 0; i < Count(); ++i) held.insert(StatedObjects(i));
  FVisibleItems.erase(std::remove_if(FVisibleItems.begin(), FVisibleItems.end(),
                                     [&](const TCADItemList* e) { return !held.count(e); }),
                      FVisibleItems.end());
}

// The index counts within the visible view, not the whole collection; one out of range raises
// before anything changes.
void TCADItemLists::DeleteVisibleItem(int visibleIndex) {
  TCADItemList* e = FVisibleItems.at(std::size_t(visibleIndex));
  FVisibleItems.erase(FVisibleItems.begin() + visibleIndex);
  // A provisional id means the system does not know the element, so it can be dropped at once.
  if (e->IdIsFake()) {
    for (int i = 0; i < Count(); ++i)
      if (StatedObjects(i) == e) {
        Delete(i);
        break;
      }
  } else {
    // A stored element stays in the collection, hidden from the view, until SendMarked has sent
    // its deletion.
    e->SetInternalObjectState(iosDeleted);
  }
}

bool TCADItemLists::DeleteStatedObjectById(const DB_ID& id) {
  return TFakeIdGeneratorList::DeleteStatedObjectById(id);  // Notify drops it from the view
}

// Rebuilds the view in collection order, so an order given to the view alone is lost. Elements
// marked deleted stay hidden under every filter.
void TCADItemLists::SetSystemFilter(qint32 value) {
  FSystemFilter = value;
  FVisibleItems.clear();
  for (int i = 0; i < Count(); ++i) {
    TCADItemList* e = ItemLists(i);
    if (e->InternalObjectState() == iosDeleted) continue;
    if (value == kNoSystemFilter || e->HomeSystem() == value) FVisibleItems.push_back(e);
  }
}

void TCADItemLists::Sort() {
  // Built once, on the first call. Names differing only in case rank equal, and the stable sorts
  // below keep such elements in their previous order.
  static const QCollator collator = [] {
    QCollator c;
    c.setCaseSensitivity(Qt::CaseInsensitive);
    return c;
  }();
  auto less = [](const TCADItemList* a, const TCADItemList* b) { return collator.compare(a->Name(), b->Name()) < 0; };
  // Extraction takes the elements out one by one; with the view set aside and empty, Notify
  // returns early and cannot drop pointers that are about to be added again.
  std::vector<TCADItemList*> visible = std::move(FVisibleItems);
  FVisibleItems.clear();  // so the extraction below leaves it alone
  std::vector<TCADItemList*> all;
  while (Count() > 0) all.push_back(static_cast<TCADItemList*>(Extract(0)));
  std::stable_sort(all.begin(), all.end(), less);
  // The base Add is called directly, because this class's own Add would append each element to the
  // view, including hidden ones.
  for (TCADItemList* e : all) TFakeIdGeneratorList::Add(e);
  std::stable_sort(visible.begin(), visible.end(), less);
  FVisibleItems = std::move(visible);
}

void TCADItemLists::Check() {
  for (int i = 0; i < Count(); ++i)
    if (ItemLists(i)->InternalObjectState() != iosDeleted) ItemLists(i)->Check();
}

void TCADItemLists::Clear() {
  // The view is emptied first so that it holds no pointers to elements the base class is removing.
  FVisibleItems.clear();
  TFakeIdGeneratorList::Clear();
}

int TCADItemLists::VisibleIndexOf(const TCADItemList* element) const {
  auto it = std::find(FVisibleItems.begin(), FVisibleItems.end(), element);
  return it == FVisibleItems.end() ? -1 : int(it - FVisibleItems.begin());
}

// Deletions waiting to be sent count as changes too, although the view no longer shows them.
bool TCADItemLists::SomethingChanged() const {
  for (int i = 0; i < Count(); ++i)
    if (ItemLists(i)->InternalObjectState() != iosInitial) return true;
  return false;
}

bool TCADItemLists::HasErrors() const {
  for (int i = 0; i < Count(); ++i)
    if (ItemLists(i)->HasErrors()) return true;
  return false;
}

TCADItemList* TCADItemLists::FindById(const DB_ID& id) const {
  // The null id stands for no element, so it is not looked up at all.
  if (IsNull(id)) return nullptr;
  return static_cast<TCADItemList*>(GetStatedObjectsById(id));
}

// ---- code-list collection ----------------------------------------------------------------------

TCADCodeList* TCADCodeLists::GetCodeListByDB_ID(const DB_ID& id) const { return static_cast<TCADCodeList*>(FindById(id)); }

// One call fetches the ids and one more fetches each list. If a call raises midway, the old
// content is already gone and the lists read so far remain.
void TCADCodeLists::Velm_GetCustomCodeLists() {
  Clear();
  for (const DB_ID& id : IdArray(DM_GetCustomCodeListArray)) Add(TCADCodeList::CreateByID(id).release());
}

void TCADCodeLists::Velm_SetCustomCodeLists() {
  SendMarked<TCADCodeList>(*this);
  // Reached only when the sending has succeeded; if a call raises, the marks are not cleared here.
  ApplyAndClearObjectMarks();
}

// The element with `id` read again into the same object (updates) or added (new ids).
template <typename List, typename Element>
static void ApplyNoticeIds(List& list, const DB_ID* del, quint32 delCount, const std::vector<DB_ID>& upd,
                           const std::vector<DB_ID>& add, TExternalChangeResult& changeRes,
                           void (*read)(const DB_ID&, Element&)) {
  // Deletions are applied first, so the loops below work on what remains.
  list.ExternalChangeDeletes(del, delCount, changeRes);
  for (const DB_ID& id : upd) {
    auto* e = static_cast<Element*>(list.GetStatedObjectsById(id));
    if (!e) continue;
    // Counts unsaved local edits that the system's version is about to overwrite.
    if (e->InternalObjectState() == iosModified) ++changeRes.Changed;
    // Read into the existing object, so pointers to the element itself, as in the view or a combo
    // box, stay valid.
    read(id, *e);
    e->SetInternalObjectState(iosInitial);
  }
  for (const DB_ID& id : add) {
    // An id already held is skipped, so an element is not entered twice.
    if (list.GetStatedObjectsById(id)) continue;
    auto e = std::make_unique<Element>();
    read(id, *e);
    list.Add(e.release());
  }
}

void TCADCodeLists::ProcessExternalChanges(const TExternalChangeDescr* notification, TExternalChangeResult& changeRes) {
  // The base class gets the notice even when it carries no details; the early return below applies
  // just to the id lists.
  TCADItemLists::ProcessExternalChanges(notification, changeRes);
  const TAdminUINotification* n = notification ? notification->Notification : nullptr;
  if (!n) return;
  const std::vector<DB_ID> del = NoticeIds(n->del_CustomCodeLists);
  ApplyNoticeIds<TCADCodeLists, TCADCodeList>(
      *this, del.data(), quint32(del.size()), NoticeIds(n->upd_CustomCodeLists), NoticeIds(n->add_CustomCodeLists),
      changeRes, [](const DB_ID& id, TCADCodeList& l) {
        TReceivedCodeList r;
        DM_GetCustomCodeList(id, r.Rec);
        l.GetFromStructure(r.Rec);
      });
}

// ---- template collection -----------------------------------------------------------------------

TCADTemplate* TCADTemplates::GetByDB_ID(const DB_ID& id) const { return static_cast<TCADTemplate*>(FindById(id)); }

void TCADTemplates::Velm_GetTemplateFieldList() {
  Clear();
  for (const DB_ID& id : IdArray(DM_GetCustomCADTemplateArray)) Add(TCADTemplate::CreateByID(id).release());
}

// Makes an independent working copy for editing, to be given back through MergeWithClone.
// Templates marked deleted are left out.
void TCADTemplates::Clone(TCADTemplates& target) const {
  target.Clear();
  // The copy continues the provisional id counter from here instead of starting over.
  target.FLastFakeId = FLastFakeId;
  for (int i = 0; i < Count(); ++i) {
    const TCADTemplate* t = Templates(i);
    if (t->InternalObjectState() == iosDeleted) continue;
    // The record carries ids and texts but no object links, so the copy's fields must be linked
    // again with AssignCustomCodeListToTemplate before code usage can be tested.
    TTemplateRecord r(*t);
    auto copy = std::make_unique<TCADTemplate>();
    copy->GetFromStructure(r.Rec);
    target.Add(copy.release());
  }
}

bool TCADTemplates::MergeWithClone(TCADTemplates& clone) {
  // Sends the marks of the working copy. If a call raises, this collection has not been touched
  // yet.
  const bool sent = SendMarked<TCADTemplate>(clone);
  // Cloning back replaces every template object here, so pointers to the former ones end at this
  // point.
  if (clone.ApplyAndClearObjectMarks()) clone.Clone(*this);
  // Comes after the copy back, so forms that react find the new content; without a call to the
  // system they are not told.
  if (sent) NotifyAllForms(VELM_CAD_TEMPLATES_CHANGE, 0, 0);
  return true;
}

// Gives the first user in collection order, null when there is none. Templates about to be deleted
// do not count as users.
TCADTemplate* TCADTemplates::IsCADListUsed(const TCADCodeList* list) const {
  for (int i = 0; i < Count(); ++i)
    if (Templates(i)->InternalObjectState() != iosDeleted && Templates(i)->IsCADListUsed(list)) return Templates(i);
  return nullptr;
}

TCADTemplate* TCADTemplates::IsCADCodeUsed(const TCADCodeItem* item) const {
  for (int i = 0; i < Count(); ++i)
    if (Templates(i)->InternalObjectState() != iosDeleted && Templates(i)->IsCADCodeUsed(item)) return Templates(i);
  return nullptr;
}

void TCADTemplates::ReplaceDefaultValue(const TCADCodeList* list, const TCADCodeItem* item) {
  if (!item) return;
  for (int i = 0; i < Count(); ++i)
    if (Templates(i)->InternalObjectState() != iosDeleted) Templates(i)->ReplaceDefaultValue(list, item);
}

// Turns the ids and default texts of the visible templates into object links. The code lists must
// be loaded first: a list that is not found unlinks the field and clears its list id as well.
void TCADTemplates::AssignCustomCodeListToTemplate(const TCADCodeLists& lists) {
  for (int v = 0; v < VisibleItemCount(); ++v) {
    auto* t = static_cast<TCADTemplate*>(GetVisibleItem(v));
    for (int i = 0; i < t->Count(); ++i) {
      TCADTemplateField* f = t->Items(i);
      if (f->FieldType() != CAD_FTYPE_CUSTOM_CODE_LIST) continue;
      TCADCodeList* list = lists.GetCodeListByDB_ID(f->CustomCodeListID());
      f->SetCustomCodeList(list);
      // An empty default, or one whose code is no longer in the list, gets no link; the text
      // itself stays.
      f->SetDefaultValueLink(list && !f->DefaultValue().isEmpty() ? list->FindByCode(f->DefaultValue()) : nullptr);
    }
  }
}

void TCADTemplates::ProcessExternalChanges(const TExternalChangeDescr* notification, TExternalChangeResult& changeRes) {
  TCADItemLists::ProcessExternalChanges(notification, changeRes);
  const TAdminUINotification* n = notification ? notification->Notification : nullptr;
  if (!n) return;
  const std::vector<DB_ID> del = NoticeIds(n->del_CADTemplates);
  ApplyNoticeIds<TCADTemplates, TCADTemplate>(
      *this, del.data(), quint32(del.size()), NoticeIds(n->upd_CADTemplates), NoticeIds(n->add_CADTemplates), changeRes,
      [](const DB_ID& id, TCADTemplate& t) {
        TReceivedTemplate r;
        DM_GetCustomCADTemplate(id, r.Rec);
        t.GetFromStructure(r.Rec);
      });
}

// ---- combo boxes -------------------------------------------------------------------------------

namespace {

TCADTemplate* EntryTemplate(const QComboBox* combo, int index) {
  // The entry holds the template's address as a number and does not keep the template alive. The
  // blank entry holds 0 and gives null.
  return reinterpret_cast<TCADTemplate*>(combo->itemData(index).value<quintptr>());
}

void SelectTemplate(QComboBox* combo, const DB_ID& id) {
  if (!combo) return;
  TCADTemplates* all = CentralLists().VelmCADTemplates;
  const TCADTemplate* t = all ? all->GetByDB_ID(id) : nullptr;
  // Falls back to the blank entry when the id is null or unknown, or when the template is not
  // among the entries.
  int index = 0;
  for (int i = 1; t && i < combo->count(); ++i)
    if (EntryTemplate(combo, i) == t) {
      index = i;
      break;
    }
  // An empty combo box has no blank entry to select, hence -1.
  combo->setCurrentIndex(combo->count() > 0 ? index : -1);
}

}  // namespace

// Has to run again whenever the template objects are replaced, since the entries keep their
// addresses. The blank entry must stay first: the other functions take index 0 as no template.
void FillCADTemplateCombobox(QComboBox* combo) {
  if (!combo) return;
  combo->clear();
  combo->addItem(QStringLiteral(" "), QVariant::fromValue<quintptr>(0));
  TCADTemplates* all = CentralLists().VelmCADTemplates;
  if (!all) return;
  for (int i = 0; i < all->VisibleItemCount(); ++i)
    combo->addItem(all->GetVisibleItem(i)->Name(), QVariant::fromValue(reinterpret_cast<quintptr>(all->GetVisibleItem(i))));
}

void GetCADTemplateSetFromComboboxes(TCustomCADTemplateSet& set, QComboBox* inbound, QComboBox* outbound) {
  // Both ids start as null, so a missing combo box, the blank entry (index 0) or no selection (-1)
  // means no template for that direction.
  set.inbound = Rec(NullDB_ID);
  set.outbound = Rec(NullDB_ID);
  if (inbound && inbound->currentIndex() > 0)
    if (const TCADTemplate* t = EntryTemplate(inbound, inbound->currentIndex())) set.inbound = Rec(t->ListID());
  if (outbound && outbound->currentIndex() > 0)
    if (const TCADTemplate* t = EntryTemplate(outbound, outbound->currentIndex())) set.outbound = Rec(t->ListID());
}

void SetCADTemplateSetToComboboxes(const TCustomCADTemplateSet& set, QComboBox* inbound, QComboBox* outbound) {
  SelectTemplate(inbound, Id(set.inbound));
  SelectTemplate(outbound, Id(set.outbound));
}
