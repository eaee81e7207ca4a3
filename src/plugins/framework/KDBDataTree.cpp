#include "KDBDataTree.h"

#include <algorithm>
#include <string>

#include "qtvcl/CodePage1252.h"
#include "uilib/kdbtree/KDB_Exports.h"

using qtvcl::CodePage1252;

namespace {
QByteArray to8(const QString& s) { return CodePage1252::FromUnicode(s); }
QString from8(const char* s) { return CodePage1252::ToUnicode(QByteArray(s ? s : "")); }
}  // namespace

TKDBDataValue::TKDBDataValue(void* handle, TKDBDataTree* tree) : handle_(handle), tree_(tree) {
  if (!handle) throw std::logic_error("Assertion failure: Zero handle has been passed to TKDBDataValue constructor");
}

QString TKDBDataValue::asString() const { return from8(KDB_DataValue_GetString(handle_)); }
void TKDBDataValue::setAsString(const QString& v) { KDB_DataValue_SetString(handle_, to8(v).constData()); }
std::int32_t TKDBDataValue::asInt() const { return KDB_DataValue_GetInt(handle_); }
void TKDBDataValue::setAsInt(std::int32_t v) { KDB_DataValue_SetInt(handle_, v); }
std::uint32_t TKDBDataValue::asCardinal() const { return KDB_DataValue_GetUInt(handle_); }
void TKDBDataValue::setAsCardinal(std::uint32_t v) { KDB_DataValue_SetUInt(handle_, v); }
bool TKDBDataValue::asBool() const { return KDB_DataValue_GetBool(handle_); }
void TKDBDataValue::setAsBool(bool v) { KDB_DataValue_SetBool(handle_, v ? 1u : 0u); }
bool TKDBDataValue::IsArray() const { return KDB_DataValue_IsArray(handle_); }
void TKDBDataValue::SetIsArray(bool v) { KDB_DataValue_SetArray(handle_, v); }
std::uint32_t TKDBDataValue::ArraySize() const { return KDB_DataValue_ArraySize(handle_); }
QString TKDBDataValue::Name() const { return from8(KDB_DataValue_GetName(handle_)); }

// The library answers no node for an item a stored text marks optional (and for an index beyond
// its limit): such a tree cannot be read as the settings it should hold.
TKDBDataValue* TKDBDataValue::Items(std::int32_t index) {
  void* item = KDB_DataValue_FindSubItemByIndex(handle_, index);
  if (!item)
    throw KDBDataTreeError("Element " + std::to_string(index) + " of " + Name().toStdString() +
                           " is not available");
  return tree_->NodeOf(item);
}

TKDBDataValue* TKDBDataValue::Fields(const QString& name) {
  void* item = KDB_DataValue_FindSubItemByName(handle_, to8(name).constData(), false);
  if (!item) throw KDBDataTreeError("Field " + name.toStdString() + " is not available");
  return tree_->NodeOf(item);
}

bool TKDBDataValue::HasField(const QString& name) const {
  return KDB_DataValue_FindSubItemByName(handle_, to8(name).constData(), true) != nullptr;
}

std::unique_ptr<TKDBDataTree> TKDBDataTree::CreateNew(const QString& text) {
  std::unique_ptr<TKDBDataTree> tree(new TKDBDataTree());
  tree->handle_ = KDB_DataTree_Create(to8(text).constData());
  if (!tree->handle_) return nullptr;
  return tree;
}

TKDBDataTree::~TKDBDataTree() {
  nodes_.clear();
  if (handle_) KDB_DataTree_Destroy(handle_);
}

TKDBDataValue* TKDBDataTree::Root() { return NodeOf(KDB_DataTree_GetRoot(handle_)); }

QString TKDBDataTree::ToString() const {
  QString out;
  ToString(out);
  return out;
}

bool TKDBDataTree::ToString(QString& out) const {
  struct Printed {
    QString* text;
    bool given = false;
  } printed{&out};
  out.clear();
  KDB_DataTree_ToString(handle_, &printed, [](void* ctx, const char* text) {
    auto* p = static_cast<Printed*>(ctx);
    *p->text = from8(text);
    p->given = true;
  });
  return printed.given;
}

TKDBDataValue* TKDBDataTree::NodeOf(void* handle) {
  if (!handle) return nullptr;
  auto it = std::lower_bound(nodes_.begin(), nodes_.end(), handle,
                             [](const std::unique_ptr<TKDBDataValue>& n, void* h) {
                               return std::less<void*>()(n->Handle(), h);
                             });
  if (it != nodes_.end() && (*it)->Handle() == handle) return it->get();
  return nodes_.insert(it, std::unique_ptr<TKDBDataValue>(new TKDBDataValue(handle, this)))->get();
}
