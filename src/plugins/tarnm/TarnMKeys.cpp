#include "TarnMKeys.h"

#include <algorithm>
#include <cstdio>

namespace {

// clang-format off
const TTarnMKeyTypeInfo kKeyTypes[kTarnMKeyTypeCount] = {
  {ktNone,              "none",        0,  "None",                false, false, "",                "",                             "",                lpNone,     ""},
  {ktBLF,               "blf",         16, "BLF",                 true,  true,  "%value%",         "pickup.%noplus_value%",        "",                lpLineNum,  ""},
  {ktBLF_Monitor,       "blf_monitor", 16, "BLF (Monitor only)",  true,  true,  "%value%",         "",                             "",                lpLineNum,  ""},
  {ktLine,              "line",        15, "Line",                false, false, "%value%",         "",                             "",                lpLineNum,  ""},
  {ktLogin,             "login",       16, "Login (Call Group)",  true,  true,  "login.%value%",   "pickup.%noplus_value%",        "Login",           lpLineNum,  "format: <group>.<user>"},
  {ktMailboxMWI,        "mailbox",     16, "Mailbox MWI",         true,  true,  "mailbox.%value%", "pickup.mailbox.%noplus_value%", "",               lpLineNum,  "format: <extension>"},
  {ktVelmConf,          "velmconf",    13, "Velm Conference",     false, true,  "velm.conference", "",                             "Velm Conference", lpAll,      ""},
  {ktPaging,            "paging",      40, "Page/Intercom",       false, true,  "%paging_server%", "",                             "Paging",          lpAutoOnly, ""},
  {ktPrefix,            "prefix",      40, "Prefix",              true,  true,  "%value%",         "",                             "",                lpAutoOnly, ""},
  {ktPark_Slot,         "park_slot",   10, "Park Slot (Monitored)", true, true,  "%value%",         "",                             "%park_slot%",     lpLineNum,  ""},
  {ktSpeedDial,         "speed_dial",  13, "Speed dial",          true,  true,  "%value%",         "",                             "",                lpAll,      ""},
  {ktPage,              "page",        40, "Page",                false, false, "Page.",           "",                             "Page",            lpAutoOnly, ""},
  {ktIntercom,          "intercom",    40, "Intercom",            false, false, "Intercom.",       "",                             "Intercom",        lpAutoOnly, ""},
  {ktVelmassist,        "velmassist",  13, "Velmassist",          false, false, "Velmassist",      "",                             "Velmassist",      lpAll,      ""},
  {ktSwitch1,           "switch1",     37, "Switch",              false, true,  "",                "",                             "List 1",          lpAutoOnly, ""},
  {ktSwitch2,           "switch2",     37, "Switch",              false, true,  "",                "",                             "List 2",          lpAutoOnly, ""},
  {ktPage2,             "page2",       0,  "Page 2",              false, false, "",                "",                             "",                lpNone,     ""},
  {ktPage3,             "page3",       0,  "Page 3",              false, false, "",                "",                             "",                lpNone,     ""},
  {ktLineDogwoodLocked, "lineLocked",  15, "Line",                false, false, "",                "",                             "",                lpLineNum,  ""},
  {ktRecord,            "record",      25, "Record",              false, false, "",                "",                             "Record",          lpAutoOnly, ""},
};

const TPredefinedKeySet kSets[kPredefinedKeySetCount] = {
  {pks1, "set_1", "#1 \xE2\x80\x94 3 Line keys, Page, Intercom", {ktLine, ktLine, ktLine, ktPage, ktIntercom, ktVelmassist}, true},
  {pks2, "set_2", "#2 \xE2\x80\x94 2 Line keys, Page, Park Slots", {ktLine, ktLine, ktPage, ktPark_Slot, ktPark_Slot, ktVelmassist}, true},
  {pks3, "set_3", "#3 \xE2\x80\x94 2 Line keys", {ktLine, ktLine, ktNone, ktNone, ktNone, ktNone}, true},
  {pksCustom, "set_custom", "Custom", {ktNone, ktNone, ktNone, ktNone, ktNone, ktNone}, true},
  {pksDefault, "set_default", "", {ktNone, ktNone, ktNone, ktNone, ktNone, ktNone}, false},
};

const TExpansionModuleInfo kModules[kExpansionModuleTypeCount] = {
  {emReed, "emReed", "Reed", 40},
  {emRush, "emRush", "Rush", 40},
  {emSedge, "emSedge", "Sedge", 60},
};
// clang-format on

void replace_all(std::string& s, const std::string& from, const std::string& to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
}

bool equal_ignoring_case(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

}  // namespace

const TTarnMKeyTypeInfo& TarnMKeyTypeInfo(TTarnMKeyType t) {
  return kKeyTypes[t >= 0 && t < kTarnMKeyTypeCount ? t : 0];
}

const char* TarnMKeyGroupName(TKeyGroup g) { return g == kgPhone ? "Phone keys" : "Expansion module keys"; }

const TPredefinedKeySet& TarnMPredefinedKeySet(TPredefinedKeySetType t) {
  return kSets[t >= 0 && t < kPredefinedKeySetCount ? t : pksCustom];
}

const TExpansionModuleInfo& ExpansionModuleInfo(TExpansionModuleType t) {
  return kModules[t >= 0 && t < kExpansionModuleTypeCount ? t : 0];
}

TExpansionModuleType FindExpansionModuleTypeByName(const std::string& id) {
  for (const TExpansionModuleInfo& m : kModules)
    if (equal_ignoring_case(id, m.Id)) return m.Model;
  return emReed;
}

TTarnMKeyType FindKeyByName(const std::string& name) {
  for (const TTarnMKeyTypeInfo& t : kKeyTypes)
    if (name == t.Name) return t.Key;
  return ktNone;
}

bool FindPredefinedKeySet(const std::string& id, TPredefinedKeySetType& out) {
  for (const TPredefinedKeySet& s : kSets)
    if (id == s.Id) {
      out = s.T;
      return true;
    }
  return false;
}

// ---- key ----

void TTarnMKey::SetKey(TTarnMKeyType type) {
  KeyType = type >= 0 && type < kTarnMKeyTypeCount ? type : ktNone;
  if (KeyType == ktNone) {
    Line = -1;
    Value.clear();
    KeyLabel.clear();
  }
}

std::string TTarnMKey::LineAsString() const {
  if (Line == 0) return "Auto";
  if (Line == -1) return {};
  return std::to_string(Line);
}

std::string TTarnMKey::FormatValue(const std::string& tmpl, const TTarnMServant* servant) const {
  std::string out = tmpl;
  if (out.find('%') == std::string::npos) return out;
  replace_all(out, "%value%", Value);
  replace_all(out, "%line%", std::to_string(Line));
  replace_all(out, "%noplus_value%", Value.substr(std::min(Value.find_first_not_of('+'), Value.size())));
  if (out.find("%paging_server%") != std::string::npos)
    replace_all(out, "%paging_server%", servant && servant->PagingExtension ? servant->PagingExtension() : "");
  std::string digits;
  for (char c : Value)
    if (c >= '0' && c <= '9') digits += c;
  replace_all(out, "%park_slot%", "Park " + digits);
  return out;
}

// ---- key list ----

void TTarnMKeyList::SetCount(int n) { keys_.resize(static_cast<std::size_t>(std::max(n, 0))); }

int TTarnMKeyList::IndexOf(const TTarnMKey* k) const {
  for (std::size_t i = 0; i < keys_.size(); ++i)
    if (&keys_[i] == k) return static_cast<int>(i);
  return -1;
}

void TTarnMKeyList::Swap(int a, int b) { std::swap(Keys(a), Keys(b)); }

void TTarnMKeyList::Assign(const TTarnMKeyList& l) {
  set_ = l.set_;
  keys_ = l.keys_;
}

bool TTarnMKeyList::Equals(const TTarnMKeyList& l) const {
  if (Count() != l.Count() || set_ != l.set_) return false;
  for (int i = 0; i < Count(); ++i)
    if (!Keys(i).Equals(l.Keys(i))) return false;
  return true;
}

void TTarnMKeyList::SetPredefinedKeySet(TPredefinedKeySetType set) {
  set_ = set;
  if (set != pks1 && set != pks2 && set != pks3) return;
  const TPredefinedKeySet& def = TarnMPredefinedKeySet(set);
  keys_.clear();
  bool parkAsked = false;
  int park = 0;
  for (int i = 0; i < std::min(6, maxKeys_); ++i) {
    TTarnMKey& k = keys_.emplace_back(def.Keys[i]);
    if (k.KeyType == ktLine || k.KeyType == ktVelmassist) k.Line = 1;
    if (k.KeyType == ktPark_Slot) {
      if (!parkAsked) {
        parkAsked = true;
        park = Servant() && Servant()->ParkRange ? Servant()->ParkRange().first : 0;
      }
      char buf[32];
      std::snprintf(buf, sizeof buf, "park%2.2d", park++);
      k.Line = 1;
      k.Value = buf;
    }
    if (*k.Info().DefaultLabel) k.KeyLabel = k.FormatValue(k.Info().DefaultLabel, Servant());
  }
  if (static_cast<int>(keys_.size()) < maxKeys_) SetCount(maxKeys_);
}

void TTarnMKeyList::FillLineLabels() {
  for (std::size_t i = 0; i < keys_.size(); ++i)
    if (keys_[i].KeyType == ktLine) keys_[i].KeyLabel = "Line " + std::to_string(i + 1);
}

void TTarnMKeyList::MarkKeysAsOverriden(bool flag) {
  for (TTarnMKey& k : keys_) k.Overriden = flag;
}

bool TTarnMKeyList::OverrideKeys(const TTarnMKeyList& source) {
  if (source.Count() != Count()) return false;
  for (int i = 0; i < Count(); ++i)
    if (!Keys(i).Overriden) Keys(i).Assign(source.Keys(i));
  return true;
}

bool TTarnMKeyList::HasType(TTarnMKeyType t) const {
  return std::any_of(keys_.begin(), keys_.end(), [t](const TTarnMKey& k) { return k.KeyType == t; });
}

// ---- expansion modules ----

void TExpansionModule::SetModel(TExpansionModuleType t) {
  model_ = ExpansionModuleInfo(t).Model;
  Keys.SetMaxKeys(ModelInfo().KeyCount);
  Keys.SetCount(ModelInfo().KeyCount);
  if (Keys.Count() < 22) return;
  // Keys 1 and 21 switch between the two 20-key pages of a Reed module; other modules have no
  // switch keys and repeat the key that follows.
  if (model_ == emReed && Keys.Count() == 40) {
    Keys.Keys(0).SetKey(ktSwitch1);
    Keys.Keys(0).KeyLabel = "List 1";
    Keys.Keys(20).SetKey(ktSwitch2);
    Keys.Keys(20).KeyLabel = "List 2";
  } else {
    for (int at : {0, 20}) {
      TTarnMKey& k = Keys.Keys(at);
      const TTarnMKey& next = Keys.Keys(at + 1);
      k.SetKey(next.KeyType);
      k.KeyLabel = next.KeyLabel;
    }
  }
}

void TExpansionModule::Assign(const TExpansionModule& m) {
  model_ = m.model_;
  Enabled = m.Enabled;
  Keys.Assign(m.Keys);
  Keys.SetMaxKeys(m.Keys.MaxKeys());
}

void TExpansionModuleList::SetCount(int n) {
  n = std::max(n, 0);
  if (n < Count()) list_.resize(static_cast<std::size_t>(n));
  while (Count() < n) Add(DefaultModule, ExpansionModuleInfo(DefaultModule).KeyCount);
}

TExpansionModule& TExpansionModuleList::Add(TExpansionModuleType t, int keyCount) {
  list_.push_back(std::make_unique<TExpansionModule>(servant_, keyCount));
  list_.back()->SetModel(t);
  return *list_.back();
}

void TExpansionModuleList::Assign(const TExpansionModuleList& l) {
  DefaultModule = l.DefaultModule;
  list_.clear();
  for (int i = 0; i < l.Count(); ++i) {
    list_.push_back(std::make_unique<TExpansionModule>(servant_, 0));
    list_.back()->Assign(l.Modules(i));
  }
}

bool TExpansionModuleList::OverrideKeys(const TExpansionModuleList& source) {
  if (source.Count() != Count()) return false;
  for (int i = 0; i < Count(); ++i) {
    Modules(i).Keys.OverrideKeys(source.Modules(i).Keys);
    Modules(i).Enabled = source.Modules(i).Enabled;
  }
  return true;
}

// ---- key settings ----

TTarnMKeySettings::TTarnMKeySettings(TTarnMServantPtr servant, bool labelled, int keyCount)
    : PhoneKeys(servant, keyCount), ExpansionModules(servant) {
  PhoneKeys.SetPredefinedKeySet(pks1);
  if (labelled) PhoneKeys.FillLineLabels();
}

TTarnMKeySettings::TTarnMKeySettings(const TTarnMKeySettings& o)
    : PhoneKeys(o.PhoneKeys.ServantPtr(), o.PhoneKeys.MaxKeys()), ExpansionModules(o.PhoneKeys.ServantPtr()) {
  Assign(o);
}

TTarnMKeySettings& TTarnMKeySettings::operator=(const TTarnMKeySettings& o) {
  if (this != &o) Assign(o);
  return *this;
}

void TTarnMKeySettings::Assign(const TTarnMKeySettings& o) {
  ExpansionModules.Assign(o.ExpansionModules);
  PhoneKeys.Assign(o.PhoneKeys);
  PhoneKeys.SetMaxKeys(o.PhoneKeys.MaxKeys());
}

bool TTarnMKeySettings::OverrideKeys(const TTarnMKeySettings& source) {
  const bool keys = PhoneKeys.OverrideKeys(source.PhoneKeys);
  const bool modules = ExpansionModules.OverrideKeys(source.ExpansionModules);
  return keys && modules;
}

bool TTarnMKeySettings::HasPagingKey() const {
  if (PhoneKeys.HasType(ktPaging)) return true;
  for (int i = 0; i < ExpansionModules.Count(); ++i)
    if (ExpansionModules.Modules(i).Enabled && ExpansionModules.Modules(i).Keys.HasType(ktPaging)) return true;
  return false;
}

void TTarnMKeySettings::SetModules(int count, TExpansionModuleType type) {
  ExpansionModules.DefaultModule = type;
  ExpansionModules.SetCount(count);
  for (int i = 0; i < ExpansionModules.Count(); ++i)
    if (ExpansionModules.Modules(i).Model() != type) ExpansionModules.Modules(i).SetModel(type);
}
