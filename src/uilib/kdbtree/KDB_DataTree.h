// The settings tree: named items holding a text, sections of items, arrays of nameless
// elements; its text form (the configuration text), the parsers and the writer.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "esl/ESL_Debug.h"
#include "esl/ESL_String.h"

ESL_DEFINE_DEBUG_GROUP(KDB);

// Limits of the parsers: a text beyond them does not load.
inline constexpr std::size_t KDB_MAX_TEXT = 1u << 20;       // bytes of one text or file
inline constexpr int KDB_MAX_DEPTH = 64;                    // nested sections and elements
inline constexpr int KDB_MAX_INCLUDES = 100;                // nested #source files
inline constexpr std::uint32_t KDB_MAX_ELEMENTS = 65536;    // elements an index lookup appends

// Characters the writer takes for a value: the value itself where it is one atom, else quoted
// with its escapes. The smallest text holding a value ("  n = value\n\n") is 8 more.
std::size_t KDB_WrittenValueLength(const std::string& text);
inline constexpr std::size_t KDB_MAX_VALUE_TEXT = KDB_MAX_TEXT - 8;  // written length that reads back

// The library's exception with the tree's message; also a standard error for standard handlers.
class KDB_TreeError : public ESL_Exception, public std::runtime_error {
 public:
  explicit KDB_TreeError(const std::string& message)
      : ESL_Exception("%s", message.c_str()), std::runtime_error(message) {}
  const char* what() const noexcept override { return std::runtime_error::what(); }
  // Logs "Error %s\n" on the "KDB" group at level 0 and prints the line on standard output.
  void Report() const;
};

class KDB_DataValue {
 public:
  enum Kind : std::int32_t { kNew = 0, kValue = 1, kStruct = 2 };

  // A named item.
  KDB_DataValue(std::string name, bool array, std::uint32_t array_size, bool optional);
  // A nameless element of `parent` (sets the parent's array flag, not its size).
  explicit KDB_DataValue(KDB_DataValue* parent);
  // The root.
  KDB_DataValue();
  ~KDB_DataValue();
  KDB_DataValue(const KDB_DataValue&) = delete;
  KDB_DataValue& operator=(const KDB_DataValue&) = delete;

  const std::string& Name() const { return name_; }
  const std::string& Value() const { return value_; }
  bool IsArrayItem() const { return element_; }
  bool IsArray() const { return array_; }
  void SetArray(bool flag) { array_ = flag; }
  std::uint32_t ArraySize() const { return array_size_; }
  bool IsOptional() const { return optional_; }
  void SetOptional(bool flag) { optional_ = flag; }
  Kind GetKind() const { return kind_; }
  bool HasSubItems() const { return !subs_.empty(); }
  std::size_t SubItemCount() const { return subs_.size(); }
  KDB_DataValue* Parent() const { return parent_; }

  bool SetValue(const std::string& text);
  bool SetStruct();

  void SetString(const std::string& text);
  void SetInt(std::int32_t v);
  void SetUInt(std::uint32_t v);
  void SetBool(bool v);
  std::int32_t GetInt() const;
  std::uint32_t GetUInt() const;
  bool GetBool() const;
  // DB_ID as box id << 32 | database id.
  void SetDBID(std::uint32_t box, std::uint32_t db);
  void GetDBID(std::uint32_t& box, std::uint32_t& db) const;

  KDB_DataValue* FindSubItemByName(const std::string& name, bool no_create, bool accept_optional);
  KDB_DataValue* FindSubItemByIndex(std::uint32_t index, bool accept_optional);
  KDB_DataValue* GetSubItemOrThrow(std::uint32_t index);
  KDB_DataValue* FindSubItemWithDefault(const std::string& name, const std::string& def);
  KDB_DataValue* FindSubItemNoCreate(const std::string& name) const;
  KDB_DataValue* SubItemAt(std::size_t index) const;
  KDB_DataValue* FindByPath(const std::string& path);
  void RemoveSubItem(const std::string& name);
  void ClearSubItems();
  std::unique_ptr<KDB_DataValue> Clone() const;
  void CopyFrom(const KDB_DataValue& other, bool with_name = true);
  int IndexOf(const KDB_DataValue* sub) const;
  std::string PathOf() const;
  bool ValueEquals(const std::string& text) const { return value_ == text; }
  void FillRange(std::uint32_t first, std::uint32_t last, const std::string& text);
  void CopyRange(std::uint32_t first, std::uint32_t last, const KDB_DataValue& item);

  // Appends `item` (taking it from another parent if it has one) and returns it.
  KDB_DataValue* Append(std::unique_ptr<KDB_DataValue> item);
  // Takes the item out of its parent; the caller owns it.
  std::unique_ptr<KDB_DataValue> Detach();

 private:
  friend class KDB_DataTree;
  KDB_DataValue* parent_ = nullptr;
  std::string name_;
  std::string value_;
  bool element_ = false;
  bool array_ = false;
  Kind kind_ = kNew;
  std::uint32_t array_size_ = 0;
  bool optional_ = false;
  std::vector<std::unique_ptr<KDB_DataValue>> subs_;
};

class KDB_DataTree {
 public:
  KDB_DataTree();
  ~KDB_DataTree();
  KDB_DataTree(const KDB_DataTree&) = delete;
  KDB_DataTree& operator=(const KDB_DataTree&) = delete;

  KDB_DataValue* GetRoot() const;
  KDB_DataValue* Current() const { return current_; }
  bool AddChild(std::unique_ptr<KDB_DataValue> item);
  void Pop();
  bool SetStruct() { return current_ && current_->SetStruct(); }
  bool SetValue(const std::string& text) { return current_ && current_->SetValue(text); }
  void Clear();

  bool ToString(std::string& out) const;
  void Print() const;

  KDB_DataValue* GetByPath(const std::string& path);
  const std::string* GetValueByPath(const std::string& path);
  bool SetValueByPath(const std::string& path, const std::string& text);
  std::int32_t GetVersion();
  bool SetVersion(std::int32_t n);
  bool CheckVersion(std::int32_t n);
  void Accept(KDB_DataTree* other);

 private:
  std::unique_ptr<KDB_DataValue> root_;
  KDB_DataValue* current_ = nullptr;
};

// Loaders: false (with the reason on the "KDB" group) when the text does not load; the tree
// keeps what was added before the failure.
bool KDB_LoadFromString(KDB_DataTree* tree, const char* text);
bool KDB_LoadFromFile(KDB_DataTree* tree, const char* folder, const char* file);
// Parses a text into `tree` without the loaders' messages (the default item of a lookup).
bool KDB_ParseDefault(KDB_DataTree* tree, const char* text);
