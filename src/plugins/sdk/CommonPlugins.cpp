#include "CommonPlugins.h"

#include <QByteArray>

#include <cstdarg>
#include <cstdio>

#include "DLLStr.h"

namespace {
// Level at and below which "devices" messages are written (standard error), from the
// environment variable VELM_DP_DEBUG; 0 when unset.
int devices_level() {
  static const int level = [] {
    const QByteArray v = qgetenv("VELM_DP_DEBUG");
    return v.isEmpty() ? 0 : v.toInt();
  }();
  return level;
}
}  // namespace

void __DP_DP(int level, const QString& text) {
  if (level > devices_level()) return;
  std::fprintf(stderr, "[devices] %s\n", text.toUtf8().constData());
}

void __DP_DP(int level, const char* format, ...) {
  if (level > devices_level()) return;
  char buf[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  std::fprintf(stderr, "[devices] %s\n", buf);
}

TDPOptionValue* TDPOptionList::FindByTag(TSIPDevice_Profile_Option_Tag tag) {
  for (auto& v : items_)
    if (v.Tag == tag) return &v;
  return nullptr;
}

TDPOptionValue* TDPOptionList::GetOrCreate(TSIPDevice_Profile_Option_Tag tag, std::int32_t def) {
  if (TDPOptionValue* v = FindByTag(tag)) return v;
  return AddOption(tag, def);
}

bool TDPOptionList::Equals(const TDPOptionList& other) const {
  if (items_.size() != other.items_.size()) return false;
  for (const auto& v : items_) {
    bool found = false;
    for (const auto& w : other.items_)
      if (w.Tag == v.Tag && w.Value == v.Value) {
        found = true;
        break;
      }
    if (!found) return false;
  }
  return true;
}

void TDPOptionList::FromStructure(const TSIPDeviceProfileOptionRec& rec) {
  const int n = std::min(std::max(rec.len, 0), 9);
  for (int i = 0; i < n; ++i) {
    const auto tag = static_cast<TSIPDevice_Profile_Option_Tag>(rec.list[i].tag);
    if (tag != POT_Invalid && !FindByTag(tag)) AddOption(tag, rec.list[i].value);
  }
}

void TDPOptionList::ToStructure(TSIPDeviceProfileOptionRec& rec) const {
  rec = {};
  const int n = std::min(Count(), 9);
  for (int i = 0; i < n; ++i) rec.list[i] = {items_[i].Tag, items_[i].Value};
  rec.len = n;
}

const TVelmConfigChangedValue* TVelmConfigChangeList::GetItemByParameter(TVelmConfigParameter p) const {
  for (const auto& v : items_)
    if (v.Parameter == p) return &v;
  return nullptr;
}
