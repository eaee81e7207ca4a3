#include "uilib/kdbtree/KDB_DataTree.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "esl/ESL_Assert.h"
#include "esl/ESL_Singleton.h"

namespace {

ESL_Debug_Group* kdb_group() { return ESL_Singleton<__ESL_KDB_debug_group>::instance(); }

std::string format_int(const char* fmt, long long v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, fmt, v);
  return buf;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void KDB_TreeError::Report() const {
  kdb_group()->print(0, "Error %s\n", what());
  std::printf("Error %s\n", what());
  std::fflush(stdout);
}

// ---- items ----

KDB_DataValue::KDB_DataValue(std::string name, bool array, std::uint32_t array_size, bool optional)
    : name_(std::move(name)), array_(array), array_size_(array_size), optional_(optional) {}

KDB_DataValue::KDB_DataValue(KDB_DataValue* parent) : element_(true) {
  if (parent) parent->array_ = true;
}

KDB_DataValue::KDB_DataValue() : name_("<root>") {}

KDB_DataValue::~KDB_DataValue() {
  // Sub-items go first, deepest last; iterative so a deep tree cannot exhaust the stack.
  std::vector<std::unique_ptr<KDB_DataValue>> pending = std::move(subs_);
  while (!pending.empty()) {
    std::unique_ptr<KDB_DataValue> item = std::move(pending.back());
    pending.pop_back();
    for (auto& s : item->subs_) pending.push_back(std::move(s));
    item->subs_.clear();
  }
  array_size_ = 0;
}

bool KDB_DataValue::SetValue(const std::string& text) {
  if (array_ || kind_ == kStruct) return false;
  kind_ = kValue;
  value_ = text;
  return true;
}

bool KDB_DataValue::SetStruct() {
  if (kind_ == kValue) return false;
  kind_ = kStruct;
  return true;
}

void KDB_DataValue::SetString(const std::string& text) {
  // A value that not even the smallest text holding it could carry within the loaders' bound
  // would not read back, and is refused.
  if (KDB_WrittenValueLength(text) > KDB_MAX_VALUE_TEXT || !SetValue(text))
    throw KDB_TreeError("Can not set a string value");
}
void KDB_DataValue::SetInt(std::int32_t v) {
  if (!SetValue(format_int("%lld", v))) throw KDB_TreeError("Can not set an integer value");
}
void KDB_DataValue::SetUInt(std::uint32_t v) {
  if (!SetValue(format_int("%lld", v))) throw KDB_TreeError("Can not set an unsigned value");
}
void KDB_DataValue::SetBool(bool v) {
  if (!SetValue(v ? "true" : "false")) throw KDB_TreeError("Can not set a Boolean value");
}

// strtol and strtoul with base 0 over a 32-bit long: a value beyond the range gives its limit.
std::int32_t KDB_DataValue::GetInt() const {
  const long long v = std::strtoll(value_.c_str(), nullptr, 0);
  return static_cast<std::int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}
std::uint32_t KDB_DataValue::GetUInt() const {
  const char* p = value_.c_str();
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  const bool negative = *p == '-';
  errno = 0;
  const unsigned long long v = std::strtoull(value_.c_str(), nullptr, 0);
  if (errno == ERANGE) return UINT32_MAX;
  // A minus sign negates the magnitude, as long as the magnitude itself fits.
  const unsigned long long magnitude = negative ? 0ull - v : v;
  if (magnitude > UINT32_MAX) return UINT32_MAX;
  return negative ? static_cast<std::uint32_t>(0u - static_cast<std::uint32_t>(magnitude))
                  : static_cast<std::uint32_t>(magnitude);
}
bool KDB_DataValue::GetBool() const { return value_ == "true" || value_ == "1"; }

void KDB_DataValue::SetDBID(std::uint32_t box, std::uint32_t db) {
  SetString(format_int("%lld", static_cast<long long>((std::uint64_t(box) << 32) | db)));
}
void KDB_DataValue::GetDBID(std::uint32_t& box, std::uint32_t& db) const {
  const auto v = static_cast<std::uint64_t>(std::strtoll(value_.c_str(), nullptr, 10));
  box = static_cast<std::uint32_t>(v >> 32);
  db = static_cast<std::uint32_t>(v);
}

KDB_DataValue* KDB_DataValue::Append(std::unique_ptr<KDB_DataValue> item) {
  KDB_DataValue* raw = item.get();
  raw->parent_ = this;
  subs_.push_back(std::move(item));
  return raw;
}

std::unique_ptr<KDB_DataValue> KDB_DataValue::Detach() {
  if (!parent_) return nullptr;
  auto& list = parent_->subs_;
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->get() == this) {
      std::unique_ptr<KDB_DataValue> self = std::move(*it);
      list.erase(it);
      parent_ = nullptr;
      return self;
    }
  }
  return nullptr;
}

KDB_DataValue* KDB_DataValue::FindSubItemByName(const std::string& name, bool no_create,
                                                bool accept_optional) {
  for (auto& s : subs_) {
    if (s->name_ == name) {
      if (!s->optional_ || accept_optional) return s.get();
      throw KDB_TreeError("SubItem " + name +
                          " is optional, method FindSubItemByName is not applicable.");
    }
  }
  if (no_create) return nullptr;
  KDB_DataValue* item = Append(std::make_unique<KDB_DataValue>(name, false, 0, false));
  SetStruct();
  return item;
}

KDB_DataValue* KDB_DataValue::FindSubItemByIndex(std::uint32_t index, bool accept_optional) {
  array_ = true;
  if (index < subs_.size()) {
    KDB_DataValue* s = subs_[index].get();
    if (!s->optional_ || accept_optional) return s;
    throw KDB_TreeError("SubItem with index " + std::to_string(index) +
                        " is optinal, method FindSubItemByIndex is not applicable.");
  }
  // Appending is bounded: an index far beyond any real array is refused.
  if (index >= KDB_MAX_ELEMENTS) throw KDB_TreeError("Can not get node by index");
  while (subs_.size() <= index) Append(std::make_unique<KDB_DataValue>(this));
  array_size_ = index + 1;
  return subs_[index].get();
}

KDB_DataValue* KDB_DataValue::GetSubItemOrThrow(std::uint32_t index) {
  KDB_DataValue* v = FindSubItemByIndex(index, true);
  if (!v) throw KDB_TreeError("Can not get node by index");
  return v;
}

KDB_DataValue* KDB_DataValue::FindSubItemWithDefault(const std::string& name, const std::string& def) {
  if (KDB_DataValue* s = FindSubItemNoCreate(name)) {
    if (s->optional_) return s;
    throw KDB_TreeError("Subitem " + name + " is not marked optional in tree");
  }
  KDB_DataTree tmp;
  if (!KDB_ParseDefault(&tmp, def.c_str()))
    throw KDB_TreeError("Subitem " + name + ": can not process default value " + def);
  KDB_DataValue* first = tmp.GetRoot()->FindSubItemByIndex(0, false);
  first->optional_ = true;
  return Append(first->Detach());
}

KDB_DataValue* KDB_DataValue::FindSubItemNoCreate(const std::string& name) const {
  for (auto& s : subs_)
    if (s->name_ == name) return s.get();
  return nullptr;
}

KDB_DataValue* KDB_DataValue::SubItemAt(std::size_t index) const {
  return index < subs_.size() ? subs_[index].get() : nullptr;
}

KDB_DataValue* KDB_DataValue::FindByPath(const std::string& path) {
  KDB_DataValue* item = this;
  std::size_t i = 0;
  const std::size_t n = path.size();
  auto skip = [&] {
    while (i < n && is_blank(path[i])) ++i;
  };
  if (path.empty()) return item;
  for (;;) {
    if (item->kind_ == kValue || item->array_) return nullptr;
    skip();
    if (i >= n || !(is_alpha(path[i]) || path[i] == '_')) return nullptr;
    const std::size_t start = i;
    while (i < n && (is_alpha(path[i]) || is_ascii_digit(path[i]) || path[i] == '_')) ++i;
    const std::string name = path.substr(start, i - start);
    skip();
    bool has_index = false;
    long index = 0;
    if (i < n && path[i] == '[') {
      ++i;
      skip();
      const char* b = path.c_str() + i;
      char* e = nullptr;
      index = std::strtol(b, &e, 0);
      if (e == b) return nullptr;
      i += static_cast<std::size_t>(e - b);
      skip();
      if (i >= n || path[i] != ']') return nullptr;
      ++i;
      skip();
      has_index = true;
    }
    bool more = false;
    if (i < n) {
      if (path[i] != '.') return nullptr;
      ++i;
      skip();
      more = i < n;  // an empty rest of the path gives this item
    }
    KDB_DataValue* sub = item->FindSubItemByName(name, false, false);
    if (has_index) {
      if (!sub->array_) return nullptr;
      sub = sub->FindSubItemByIndex(static_cast<std::uint32_t>(index), false);
    }
    item = sub;
    if (!more) return item;
  }
}

void KDB_DataValue::RemoveSubItem(const std::string& name) {
  for (auto it = subs_.begin(); it != subs_.end(); ++it) {
    if ((*it)->name_ == name) {
      subs_.erase(it);
      return;
    }
  }
}

void KDB_DataValue::ClearSubItems() { subs_.clear(); }

std::unique_ptr<KDB_DataValue> KDB_DataValue::Clone() const {
  auto copy = std::make_unique<KDB_DataValue>();
  copy->CopyFrom(*this);
  return copy;
}

void KDB_DataValue::CopyFrom(const KDB_DataValue& other, bool with_name) {
  if (with_name) name_ = other.name_;
  value_ = other.value_;
  element_ = other.element_;
  array_ = other.array_;
  kind_ = other.kind_;
  array_size_ = other.array_size_;
  optional_ = other.optional_;
  const std::size_t count = other.subs_.size();  // `other` may be this item
  for (std::size_t i = 0; i < count; ++i) Append(other.subs_[i]->Clone());
}

int KDB_DataValue::IndexOf(const KDB_DataValue* sub) const {
  for (std::size_t i = 0; i < subs_.size(); ++i)
    if (subs_[i].get() == sub) return static_cast<int>(i);
  return -1;
}

std::string KDB_DataValue::PathOf() const {
  std::string path;
  for (const KDB_DataValue* v = this; v; v = v->parent_) {
    std::string step;
    if (v->element_)
      step = "[" + std::to_string(v->parent_ ? v->parent_->IndexOf(v) : -1) + "]";
    else
      step = "/\"" + v->name_ + "\"";
    path.insert(0, step);
  }
  return path;
}

void KDB_DataValue::FillRange(std::uint32_t first, std::uint32_t last, const std::string& text) {
  for (std::uint64_t i = first; i <= last; ++i) GetSubItemOrThrow(static_cast<std::uint32_t>(i))->SetString(text);
}

void KDB_DataValue::CopyRange(std::uint32_t first, std::uint32_t last, const KDB_DataValue& item) {
  for (std::uint64_t i = first; i <= last; ++i) GetSubItemOrThrow(static_cast<std::uint32_t>(i))->CopyFrom(item);
}

// ---- tree ----

KDB_DataTree::KDB_DataTree() : root_(std::make_unique<KDB_DataValue>()), current_(root_.get()) {}
KDB_DataTree::~KDB_DataTree() = default;

KDB_DataValue* KDB_DataTree::GetRoot() const {
  if (!root_) throw KDB_TreeError("Data tree is not initialized");
  return root_.get();
}

bool KDB_DataTree::AddChild(std::unique_ptr<KDB_DataValue> item) {
  KDB_DataValue* raw = item.get();
  if (current_)
    current_->Append(std::move(item));
  else if (!root_)
    root_ = std::move(item);
  current_ = raw;
  return true;
}

void KDB_DataTree::Pop() {
  if (current_) current_ = current_->parent_;
}

void KDB_DataTree::Clear() {
  root_.reset();
  current_ = nullptr;
}

KDB_DataValue* KDB_DataTree::GetByPath(const std::string& path) {
  return root_ ? root_->FindByPath(path) : nullptr;
}

const std::string* KDB_DataTree::GetValueByPath(const std::string& path) {
  KDB_DataValue* v = GetByPath(path);
  return v && v->GetKind() == KDB_DataValue::kValue ? &v->Value() : nullptr;
}

bool KDB_DataTree::SetValueByPath(const std::string& path, const std::string& text) {
  KDB_DataValue* v = GetByPath(path);
  return v && v->GetKind() == KDB_DataValue::kValue && v->SetValue(text);
}

std::int32_t KDB_DataTree::GetVersion() {
  if (!root_) return 0;
  return root_->FindSubItemByName("Version", false, false)->GetInt();
}

bool KDB_DataTree::SetVersion(std::int32_t n) {
  if (!root_) return false;
  return root_->FindSubItemByName("Version", false, false)->SetValue(format_int("%lld", n));
}

bool KDB_DataTree::CheckVersion(std::int32_t n) {
  if (!root_) return false;
  const std::string& text = root_->FindSubItemByName("Version", false, false)->Value();
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 0);
  if (end == text.c_str()) return false;
  return v == n;
}

void KDB_DataTree::Accept(KDB_DataTree* other) {
  if (!root_) throw KDB_TreeError("Accepting data tree is not initialized");
  ESL_ASSERT_TEXT(other != nullptr, "pTree");
  if (!other) return;
  KDB_DataValue* from = other->GetRoot();
  while (from->HasSubItems()) root_->Append(from->SubItemAt(0)->Detach());
}
