// The framework of user rules: rule elements (one sentence each), the element list of a rule, the
// rule base, time frames and date spans, and the parenthesised token text rules are stored in.
#pragma once

#include "core/RuleText.h"
#include "core/ServerRecords.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <typeinfo>
#include <vector>

enum TLogicalOp { loNone = 0, loAnd = 1, loOr = 2 };
QString LogicalOpText(TLogicalOp op);

// ---- elements ----------------------------------------------------------------------------------

struct TTextSpotInfo {
  QString Str;
  // Inclusive horizontal bounds for the hit test. SplitCondition leaves both at 0.
  qint32 LeftBorder = 0, RightBorder = 0;
  // Visible matters to the hit test only: GetFormattedCondition also includes the text of hidden
  // spots.
  bool Clickable = false, Visible = true;
};

// Bits to be combined in FFontStyle: bold and underline give 1 | 4 = 5, and 0 is plain.
enum TRuleFontStyle : int { rfsBold = 1, rfsItalic = 2, rfsUnderline = 4, rfsStrikeOut = 8 };

class TConditionList;
class TRulesCompiler;

// One sentence of a rule. A concrete class supplies reading, writing and CloneValues, and usually
// its own template; the base does the text spots and the moves within the list.
class TBaseRuleElement {
public:
  // The component name is the class name without its leading "T".
  explicit TBaseRuleElement(const char* className);
  // CloneValues is the way to copy: a member-wise copy would also carry the pointer to a list that
  // does not hold the copy.
  TBaseRuleElement(const TBaseRuleElement&) = delete;
  TBaseRuleElement& operator=(const TBaseRuleElement&) = delete;
  virtual ~TBaseRuleElement() = default;

  QString Name;
  // Not owned; null until a list takes the element. The list must outlive the use of this pointer.
  TConditionList* FConditionList = nullptr;
  bool FVisible = true, FActive = false, FUndefined = true, FHasWarning = false;
  // Permissions of the kind of element; they take effect only in a list without restrictions.
  bool FCanDelete = false, FCanMove = false;
  qint32 FIdent = 1;
  int FFontStyle = 0;
  // Filled on demand, so it can be empty until UpdateTextSpotValues has run.
  std::vector<TTextSpotInfo> TextSpots;

  virtual void SplitCondition(const QString& templ);
  virtual bool GetCanDelete() const;
  virtual bool GetCanMoveDown() const;
  virtual bool GetCanMoveUp() const;
  virtual bool GetMenuVisible() const;
  virtual TLogicalOp GetLogicalOp() const { return loNone; }
  virtual QString GetDescription() const { return QStringLiteral("Please, override this method!"); }
  // The default gives two empty spots, a plain one and a clickable one, which SafeSetSpotString
  // can fill.
  virtual QString GetTemplate() const { return QStringLiteral("&&"); }
  virtual void RestoreDefaults();
  // DeleteItem and CopyList go through this setter, so an override sees their changes;
  // RestoreDefaults writes FActive directly and bypasses it.
  virtual void SetActive(bool flag) { FActive = flag; }
  virtual void ReadFromStringStream(TRulesReader& reader) = 0;
  virtual void WriteToStringStream(TRulesWriter& writer) = 0;
  // Emits the element's byte code for the rule machine (nothing for most kinds).
  virtual void Compile(TRulesCompiler&) {}
  // Replaces the spots unconditionally, unlike UpdateTextSpotValues, so texts set by hand are
  // lost.
  virtual void GenerateTextSpotsFromTemplate() { SplitCondition(GetTemplate()); }
  virtual void UpdateTextSpotValues();
  virtual bool DeleteItem();
  virtual QString GetFormattedCondition();
  // A new element of the same class and name holding the values that survive a copy.
  virtual std::unique_ptr<TBaseRuleElement> CloneValues() const = 0;

  bool Active() const { return FActive; }
  bool Undefined() const { return FUndefined; }
  // These three fit a template with one clickable value: text before it, the value, text after it.
  // A spot that does not exist reads as an empty string.
  QString LeftStr() const { return SpotTextStringByIndex(0); }
  QString MiddleStr() const { return SpotTextStringByIndex(1); }
  QString RightStr() const { return SpotTextStringByIndex(2); }
  QString SpotTextStringByIndex(int index) const;
  bool SafeSetSpotString(int index, const QString& text);
  int GetIndex() const;
  int GetClickableTextSpotIndexByPoint(int x) const;
  // The menu mark takes the columns 2 to 16, both included.
  bool IsCursorUnderMenu(int x) const { return GetMenuVisible() && x >= 2 && x <= 16; }
  TBaseRuleElement* GetNextSameClassActiveCondition() const;
  TBaseRuleElement* GetPrevSameClassActiveCondition() const;
  bool MoveUp();
  bool MoveDown();
  // Compares the exact dynamic types, so a derived class is not the same class as its base. The
  // list's templates use dynamic_cast and do accept derived classes.
  bool SameClass(const TBaseRuleElement& other) const { return typeid(*this) == typeid(other); }

protected:
  // Calls RestoreDefaults and sets the name; each concrete class calls it from its constructor.
  void Init(const QString& name = QString());

private:
  QString FClassName;
};

// ---- element list and rule ---------------------------------------------------------------------

class TConditionList {
public:
  explicit TConditionList(const DB_ID& userId);
  TConditionList(const TConditionList&) = delete;
  TConditionList& operator=(const TConditionList&) = delete;
  virtual ~TConditionList() = default;

  // On from the start, so nothing can be deleted or moved before SetRestrictions(false). CopyList
  // does not carry it over.
  bool FRestrictions = true;
  DB_ID FUserID;
  qint32 FRuleNumber = 0;
  // -10 is unconditional, -9 is not; the same limit as in TRuleCustom::IsPrivileged.
  bool Unconditional() const { return FRuleNumber < -9; }

  int Count() const { return int(FItems.size()); }
  TBaseRuleElement* GetRule(int index) const { return FItems.at(size_t(index)).get(); }
  TBaseRuleElement* operator[](int index) const { return GetRule(index); }
  TBaseRuleElement* First() const { return FItems.empty() ? nullptr : FItems.front().get(); }
  TBaseRuleElement* Last() const { return FItems.empty() ? nullptr : FItems.back().get(); }
  TBaseRuleElement* AddCondition(std::unique_ptr<TBaseRuleElement> element, int position = -1);
  int IndexOf(const TBaseRuleElement* element) const;
  int IndexOfCondition(const TBaseRuleElement* element) const;
  std::unique_ptr<TBaseRuleElement> Extract(int index);
  // The extracted owner is dropped at once, which destroys the element; pointers to it are then
  // dangling.
  void Delete(int index) { Extract(index); }
  void Insert(int index, std::unique_ptr<TBaseRuleElement> element);
  void Move(int from, int to);
  // Swaps the owning pointers only: both elements keep their addresses and their list.
  void Exchange(int a, int b) { std::swap(FItems.at(size_t(a)), FItems.at(size_t(b))); }
  void Clear() { FItems.clear(); }

  template <class T>
  T* GetConditionByClassType() const {
    for (const auto& e : FItems)
      if (auto* t = dynamic_cast<T*>(e.get())) return t;
    return nullptr;
  }
  template <class T>
  int GetConditionIndexByClassType(std::optional<bool> active, int startingFrom = 0) const {
    // An empty `active` accepts both states. To go on after a hit at 3, pass 4; a negative start
    // counts as 0.
    for (int i = std::max(startingFrom, 0); i < Count(); ++i)
      if (dynamic_cast<T*>(FItems[size_t(i)].get()) && (!active || FItems[size_t(i)]->FActive == *active)) return i;
    return -1;
  }
  template <class T>
  T* GetLastActiveConditionByType() const {
    for (auto it = FItems.rbegin(); it != FItems.rend(); ++it)
      if (auto* t = dynamic_cast<T*>(it->get()); t && t->FActive) return t;
    return nullptr;
  }

  QString GetFormattedRule();
  virtual void SetRestrictions(bool flag);
  virtual void FillList() = 0;
  // Gives this list the full prototype layout with the elements of `read` in place of theirs.
  virtual void MergeLists(TConditionList& read);
  // Appends copies of the source's elements (this list is expected empty).
  virtual void CopyList(const TConditionList& source);
  // A new, empty list of the same kind.
  virtual std::unique_ptr<TConditionList> NewEmpty(const DB_ID& userId) const = 0;

protected:
  // Sole owner of the elements; their order is the order of the sentences in the formatted rule.
  std::vector<std::unique_ptr<TBaseRuleElement>> FItems;
};

// A rule with its owner, its marks and a condition list that must never be null, since the methods
// use it unchecked.
class TRuleCustom {
public:
  TRuleCustom(const DB_ID& ownerId, bool ownerIsUser, std::unique_ptr<TConditionList> conditions);
  TRuleCustom(const TRuleCustom&) = delete;
  TRuleCustom& operator=(const TRuleCustom&) = delete;
  virtual ~TRuleCustom() = default;

  DB_ID FRuleID = {0, -1};
  DB_ID FOwnerID;
  bool FOwnerUser;
  QString FName;
  bool FEnabled = false;
  // To be changed through SetNumber: a direct write leaves the list's FRuleNumber, and so
  // Unconditional, at the old value.
  qint32 FNumber = -1;
  bool FNew = false, FDeleted = false, FModified = false;

  virtual void CopyFrom(const TRuleCustom& rule);
  void SetNumber(qint32 n);
  void SetConditions(std::unique_ptr<TConditionList> list);
  // The reference ends with the list: CopyFrom and SetConditions replace it.
  TConditionList& Conditions() const { return *FConditions; }
  bool IsPrivileged() const { return FNumber < -9; }

protected:
  std::unique_ptr<TConditionList> FConditions;
};

// ---- time frames and date spans ----------------------------------------------------------------

struct TTimeFrame {
  // 8:30 is 8 * 256 + 30 = 2078 and 17:45 is 4397, so comparing the numbers compares the times.
  quint16 FTimeFrom = 0, FTimeTo = 0;  // hour * 256 + minute
  bool FActive = false;
  QString ToStr() const;
  // The active mark counts too: equal times with different marks are not equal.
  bool operator==(const TTimeFrame&) const = default;
};

class TTimeFrameList {
public:
  std::vector<TTimeFrame> Items;
  void Copy(const TTimeFrameList& list) { Items = list.Items; }
  int Count() const { return int(Items.size()); }
  QString FormattedStr() const;
};

struct TDateSpan {
  QDateTime FDateFrom, FDateTo;
  bool FFromChecked = false, FToChecked = false;
  QString Text() const;
  // Dates of unchecked ends are compared as well, so two spans with the same text can still
  // differ.
  bool operator==(const TDateSpan&) const = default;
};

class TDateSpanList {
public:
  std::vector<TDateSpan> Items;
  void Copy(const TDateSpanList& list) { Items = list.Items; }
  int Count() const { return int(Items.size()); }
  QString GetFormattedStr() const;
};
