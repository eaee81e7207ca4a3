/*
 * Sends plug-in debug text to the devices group and implements the searches and conversions of the
 * option and change lists. Options cross the plug-in interface in a record with room for nine
 * entries, which ToStructure fills and FromStructure reads.
 */
#include "CommonPlugins.h"

#include <cstdarg>
#include <cstdio>

#include "DLLStr.h"
#include "common/DebugOutput.h"

void __DP_DP(int level, const QString& text) { __DP(QStringLiteral("devices"), level, text); }

void __DP_DP(int level, const char* format, ...) {
  char buf[1024];
  va_list args;
  va_start(args, format);
  // Output beyond 1023 bytes is cut off, and the buffer stays terminated.
  std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  __DP(QStringLiteral("devices"), level, QString::fromUtf8(buf));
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

// Order does not matter. With equal sizes and no repeated tag, searching in one direction is
// enough.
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
  // The length comes from the record and is forced into 0 to 9: -3 gives 0 and 12 gives 9.
  const int n = std::min(std::max(rec.len, 0), 9);
  for (int i = 0; i < n; ++i) {
    const auto tag = static_cast<TSIPDevice_Profile_Option_Tag>(rec.list[i].tag);
    // The first entry with a tag wins; later ones are skipped.
    if (tag != POT_Invalid && !FindByTag(tag)) AddOption(tag, rec.list[i].value);
  }
}

void TDPOptionList::ToStructure(TSIPDeviceProfileOptionRec& rec) const {
  rec = {};
  // Options after the ninth are not carried over.
  const int n = std::min(Count(), 9);
  for (int i = 0; i < n; ++i) rec.list[i] = {items_[i].Tag, items_[i].Value};
  rec.len = n;
}

const TVelmConfigChangedValue* TVelmConfigChangeList::GetItemByParameter(TVelmConfigParameter p) const {
  for (const auto& v : items_)
    if (v.Parameter == p) return &v;
  return nullptr;
}
