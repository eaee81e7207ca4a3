// Typed access to the library's settings tree through its exported handles.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

class KDBDataTreeError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// For a value that the tree cannot take or give.
class KDBDataValueError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TKDBDataTree;

// One node of a tree; owned by its tree (one object per node), never freed by callers.
class TKDBDataValue {
 public:
  QString asString() const;
  void setAsString(const QString& v);
  std::int32_t asInt() const;
  void setAsInt(std::int32_t v);
  std::uint32_t asCardinal() const;
  void setAsCardinal(std::uint32_t v);
  bool asBool() const;
  void setAsBool(bool v);
  bool IsArray() const;
  void SetIsArray(bool v);
  std::uint32_t ArraySize() const;
  // The element at the index, appending empty elements up to it. Raises KDBDataTreeError where
  // the tree holds no usable element (an optional one, an index beyond the limit).
  TKDBDataValue* Items(std::int32_t index);
  // The sub-item of the name, added when missing. Raises KDBDataTreeError where the tree marks
  // it optional.
  TKDBDataValue* Fields(const QString& name);
  bool HasField(const QString& name) const;
  QString Name() const;
  void* Handle() const { return handle_; }

 private:
  friend class TKDBDataTree;  // only the tree makes node objects
  TKDBDataValue(void* handle, TKDBDataTree* tree);

  void* handle_;
  TKDBDataTree* tree_;
};

class TKDBDataTree {
 public:
  // The tree of the text (empty text: an empty tree); null when the text does not load.
  static std::unique_ptr<TKDBDataTree> CreateNew(const QString& text);
  ~TKDBDataTree();
  TKDBDataTree(const TKDBDataTree&) = delete;
  TKDBDataTree& operator=(const TKDBDataTree&) = delete;

  TKDBDataValue* Root();
  QString ToString() const;
  // The printed tree; false (and `out` empty) when the library prints none (a text too large).
  bool ToString(QString& out) const;
  bool Valid() const { return handle_ != nullptr; }

  // The node object of a handle (null for 0), made on first use and kept sorted by handle.
  TKDBDataValue* NodeOf(void* handle);

 private:
  TKDBDataTree() = default;
  void* handle_ = nullptr;
  std::vector<std::unique_ptr<TKDBDataValue>> nodes_;
};
