/*
 * Loads phone key assignments from named configuration values into KeySettings and writes changed
 * ones back through the three callbacks given to the constructor. LoadKeySettings first settles
 * which expansion module sits in each slot, since that decides how many keys LoadKeys reads. A
 * device key without a type of its own is filled from the profile and flagged UseProfile; saving
 * such a key removes its own settings instead of writing them. SaveKeys writes only keys marked
 * Modified, and removals go through keyList_, so SetConfigKeyList must have supplied the existing
 * names before a save.
 */
#include "TarnTKeySettings.h"

#include "TarnTProfileProxy.h"

#include <vector>

// Every capital X becomes the slot, so a format may hold that letter only as the slot's place.
// "modX key%d" with slot 2 and number 5 gives "mod2 key5". A null or empty format gives an empty
// name, which SetConfigValue and DeleteConfigKey ignore.
QString TarnTKeyName(const char* format, int slot, int number) {
  if (!format || !*format) return QString();
  QString f = QString::fromLatin1(format);
  f.replace(QLatin1Char('X'), QString::number(slot));
  f.replace(QStringLiteral("%d"), QString::number(number));
  return f;
}

namespace {
// Key names are made once (thread-safe static): pattern, field (type, label, value, line, locked,
// states), slot 0-3, key 0-60.
constexpr int kKeyNameSlots = 4, kKeyNameFields = 6, kKeyNameKeys = kAastraKeyArraySize + 1;
// The reference stays valid because it points into a static table. Numbers outside the table give
// the empty name.
const QString& keyName(const TAastraKeysSaveInfo& n, int field, int slot, int number) {
  static const std::vector<QString> names = [] {
    std::vector<QString> v(std::size_t(5 * kKeyNameFields * kKeyNameSlots * kKeyNameKeys));
    std::size_t at = 0;
    for (const TAastraKeysSaveInfo& info : kAastraKeysSaveInfo) {
      // The callers pass these positions as plain numbers (0 type to 5 states), so a new order
      // here means changing each keyName call.
      const char* formats[6] = {info.TypeConfig,   info.LabelConfig,  info.ValueConfig,
                                info.LineConfig,   info.LockedConfig, info.StatesConfig};
      for (const char* f : formats)
        for (int sl = 0; sl < kKeyNameSlots; ++sl)
          for (int k = 0; k < kKeyNameKeys; ++k) v[at++] = TarnTKeyName(f, sl, k);
    }
    return v;
  }();
  static const QString none;
  if (slot < 0 || slot >= kKeyNameSlots || number < 0 || number >= kKeyNameKeys) return none;
  // The index repeats the nesting of the filling loops, and relies on each table row standing at
  // the position of its KeyPattern. Pattern 1, field 2, slot 0, key 3: ((1 * 6 + 2) * 4 + 0) * 61
  // + 3 = 1955.
  return names[std::size_t(((int(n.KeyPattern) * kKeyNameFields + field) * kKeyNameSlots + slot) * kKeyNameKeys + number)];
}
}  // namespace

TTarnTKeySettings::TTarnTKeySettings(TTarnTBaseProfileProxy* profileProxy, TTarnTProcSetValue set,
                                     TTarnTProcGetValue get, TTarnTProcDeleteKey del, TTarnTKeyContainer container)
    : get_(std::move(get)), set_(std::move(set)), delete_(std::move(del)), profileProxy_(profileProxy),
      container_(container) {
  ResetKeysSettings(KeySettings);
}

// Names written later by SetConfigValue are not added, so the list has to be given again before a
// later save can delete them.
void TTarnTKeySettings::SetConfigKeyList(const QStringList& keys) {
  keyList_ = QSet<QString>(keys.begin(), keys.end());
  keyList_.remove(QString());
}

TSIPSettings* TTarnTKeySettings::SIPSettings() const { return profileProxy_ ? &profileProxy_->SIPSettings : nullptr; }
TKeysSettings* TTarnTKeySettings::ProfileKeySettings() const {
  return profileProxy_ ? &profileProxy_->TarnTKeySettings().KeySettings : nullptr;
}
// Without a proxy the am9112i entry stands in, so key counts can still be asked for.
const TAastraModelInfo& TTarnTKeySettings::ModelInfo() const {
  return kAastraModels[profileProxy_ ? profileProxy_->Model() : am9112i];
}

int TTarnTKeySettings::GetKeyCount(TAastraKeyPatterns pattern, int slot) const {
  const TAastraModelInfo& m = ModelInfo();
  switch (pattern) {
    case akpBottomKeys: return m.SoftKeys;
    case akpTopKeys: return m.TopSoftKeys;
    case akpProgrammableKeys: return m.PrgKeys;
    case akpFeatureKeys: return m.FeatureKeys;
    case akpExpansionModule: break;
  }
  // The slot counts from 0 here, while the configuration names count from 1. Both the slot and the
  // module number are clamped before they index an array: slot 5 reads slot 2, module -1 reads
  // module 0.
  const int module = KeySettings.ExpModels[static_cast<std::size_t>(std::clamp(slot, 0, 2))];
  return kAastraExpModules[std::clamp(module, 0, 1)].Keys;
}

// Quotes a value that holds # or a quote, doubling the inner quotes so that UnquoteKeyValue can
// restore it: a#b becomes "a#b". The text "a"b" has three quotes, an odd count, so it is quoted
// again as """a""b""".
QString TTarnTKeySettings::QuoteKeyValue(const QString& value) {
  if (value.isEmpty()) return value;
  // A value already in quotes stays as it is only when it reads back whole.
  if (value.startsWith(QLatin1Char('"')) && value.size() >= 2 && value.endsWith(QLatin1Char('"')) &&
      value.count(QLatin1Char('"')) % 2 == 0)
    return value;
  if (!value.contains(QLatin1Char('#')) && !value.contains(QLatin1Char('"'))) return value;
  QString q = value;
  q.replace(QStringLiteral("\""), QStringLiteral("\"\""));
  return QLatin1Char('"') + q + QLatin1Char('"');
}

// A lone quote character is returned unchanged, since an enclosing pair needs two characters.
// "a""b" gives a"b.
QString TTarnTKeySettings::UnquoteKeyValue(const QString& value) {
  if (value.size() < 2 || !value.startsWith(QLatin1Char('"')) || !value.endsWith(QLatin1Char('"'))) return value;
  QString inner = value.mid(1, value.size() - 2);
  inner.replace(QStringLiteral("\"\""), QStringLiteral("\""));
  return inner;
}

void TTarnTKeySettings::SetConfigValue(const QString& key, const QString& value, bool onlyWhenNotEmpty) {
  if (key.isEmpty()) return;
  // Skipping an empty value leaves the old setting in place; SaveKeys therefore deletes the
  // settings of empty fields itself.
  if (onlyWhenNotEmpty && value.isEmpty()) return;
  set_(key, value);
}

void TTarnTKeySettings::DeleteConfigKey(const QString& key) {
  if (key.isEmpty() || !keyList_.contains(key)) return;
  delete_(key);
  // Forgetting the name keeps a second delete in the same save from reaching the callback.
  keyList_.remove(key);
}

// Narrows a general type read from the configuration to a more specific one by looking at the
// value, the line or the model. Value and Line must already be set. A aktBLF key with "Login.1"
// becomes aktLogin, as that prefix is matched in any case; "mailbox." must match exactly.
void TTarnTKeySettings::RefineKeyType(TAastraKey& key) const {
  switch (key.KeyType) {
    case aktSpeeddial: {
      const TSIPSettings* sip = SIPSettings();
      const TRegNumber* line = sip ? sip->RegistrationNumbers.GetRegNumberByLine(key.Line) : nullptr;
      if (line && key.Value == line->VoiceMailExt)
        key.KeyType = aktVoiceMail;
      else if (key.Value == QLatin1String("Velm.Conference"))
        key.KeyType = aktVelmConference;
      break;
    }
    case aktBLF:
      if (key.Value.startsWith(QLatin1String("mailbox.")))
        key.KeyType = aktMailboxMWI;
      else if (key.Value.toLower().startsWith(QLatin1String("login.")))
        key.KeyType = aktLogin;
      break;
    case aktBLFXFER:
      if (key.Value.startsWith(QLatin1String("park"))) key.KeyType = aktParkSlotMonitored;
      break;
    case aktIntercom:
      key.KeyType = IsTarnTModel(ModelInfo().Model) ? aktPagingIntercom : aktPaging;
      break;
    default:
      break;
  }
}

void TTarnTKeySettings::LoadKeySettings() {
  const TSIPSettings* sip = SIPSettings();
  const int slotCount = sip ? std::min<int>(sip->ExpansionCount, 3) : 0;
  for (int s = 1; s <= slotCount; ++s) {
    // The modules are settled before any key is read because GetKeyCount depends on them. A device
    // takes them from its profile when there is one, and reads its own slot settings otherwise.
    auto& model = KeySettings.ExpModels[static_cast<std::size_t>(s - 1)];
    if (container_ == kcProfile || !ProfileKeySettings())
      model = ExpModuleById(get_(QStringLiteral("vedavo slot%1").arg(s), QString()));
    else
      model = ProfileKeySettings()->ExpModels[static_cast<std::size_t>(s - 1)];
  }
  for (int p = akpBottomKeys; p <= akpFeatureKeys; ++p) {
    const auto pattern = static_cast<TAastraKeyPatterns>(p);
    LoadKeys(kAastraKeysSaveInfo[p], 0, GetKeyArray(KeySettings, pattern, 0), GetKeyCount(pattern, 0));
  }
  // Slot s counts from 1 in the setting names, but its arrays and GetKeyCount use s - 1.
  for (int s = 1; s <= slotCount; ++s)
    LoadKeys(kAastraKeysSaveInfo[akpExpansionModule], s, KeySettings.ExpKeys[static_cast<std::size_t>(s - 1)],
             GetKeyCount(akpExpansionModule, s - 1));
}

void TTarnTKeySettings::LoadKeys(const TAastraKeysSaveInfo& n, int slot, TAastraKeyArray& keys, int count) {
  count = std::min(count, kAastraKeyArraySize);
  for (int i = 1; i <= count; ++i) {
    TAastraKey& key = keys[static_cast<std::size_t>(i - 1)];
    key.Num = i;
    const QString typeText = get_(keyName(n, 0, slot, i), QString());
    key.KeyType = KeyTypeByParam(typeText);
    if (key.KeyType == aktNotSpecified) {
      if (container_ == kcProfile) {
        key.KeyType = aktNone;
        // Marked so that the next save writes the type out. Feature keys are left out because
        // SaveKeys stores an unassigned one by having no type setting at all.
        if (n.KeyPattern != akpFeatureKeys) key.Modified = true;
      } else {
        if (TKeysSettings* pk = ProfileKeySettings()) {
          const TAastraKeyArray& pa = n.KeyPattern == akpExpansionModule
                                          ? pk->ExpKeys[static_cast<std::size_t>(slot - 1)]
                                          : GetKeyArray(*pk, n.KeyPattern, 0);
          if (static_cast<int>(pa.size()) >= i) {
            // The whole profile key is copied, so Num and UseProfile have to be set after it.
            key = pa[static_cast<std::size_t>(i - 1)];
            key.Num = i;
            key.UseProfile = true;
          }
        }
        // The label, value and other settings are not read for a device key without a type, which
        // would overwrite what came from the profile.
        continue;
      }
    }
    key.UseProfile = false;
    if (*n.LabelConfig) key.KeyLabel = get_(keyName(n, 1, slot, i), QString());
    if (*n.ValueConfig) key.Value = UnquoteKeyValue(get_(keyName(n, 2, slot, i), QString()));
    key.Locked = get_(keyName(n, 4, slot, i), QString()).toInt() == 1;
    if (key.KeyType == aktLineN) {
      bool ok = false;
      const int line = DigitsOnly(typeText).toInt(&ok);
      key.Line = ok ? line : 1;
    } else {
      bool ok = false;
      const int line = get_(keyName(n, 3, slot, i), QString()).toInt(&ok);
      // -1 stands for no line, and SaveKeys deletes the line setting when it finds it.
      key.Line = ok && *n.LineConfig ? line : -1;
    }
    // The original text is kept because SaveKeys writes it back as the type of a custom key.
    if (key.KeyType == aktCustom) key.CustomType = typeText;
    RefineKeyType(key);
    if (n.KeyPattern == akpBottomKeys) TextToKeyStates(get_(keyName(n, 5, slot, i), QString()), key);
  }
}

void TTarnTKeySettings::SaveKeySettings() {
  for (int p = akpBottomKeys; p <= akpFeatureKeys; ++p) {
    const auto pattern = static_cast<TAastraKeyPatterns>(p);
    SaveKeys(kAastraKeysSaveInfo[p], 0, GetKeyArray(KeySettings, pattern, 0), GetKeyCount(pattern, 0));
  }
  TSIPSettings* sip = SIPSettings();
  if (!sip) return;
  // A model without slots drops its modules here, so the last loop below clears the settings they
  // had.
  if (ModelInfo().Slots == 0) sip->ExpansionCount = 0;
  const int slotCount = std::min<int>(sip->ExpansionCount, 3);
  for (int s = 1; s <= slotCount; ++s) {
    TAastraKeyArray& keys = KeySettings.ExpKeys[static_cast<std::size_t>(s - 1)];
    const int module = std::clamp(KeySettings.ExpModels[static_cast<std::size_t>(s - 1)], 0, 1);
    // Module 0 keeps no labels; the changed keys are marked so that SaveKeys stores them again.
    if (module == 0)
      for (TAastraKey& k : keys)
        if (!k.KeyLabel.isEmpty()) {
          k.KeyLabel.clear();
          k.Modified = true;
        }
    SaveKeys(kAastraKeysSaveInfo[akpExpansionModule], s, keys, kAastraExpModules[module].Keys);
    if (container_ == kcProfile)
      SetConfigValue(QStringLiteral("vedavo slot%1").arg(s), QString::fromLatin1(kAastraExpModules[module].Id), false);
  }
  // Slots in use before but not now are emptied: with an old count of 3 and a new count of 1,
  // slots 2 and 3 are cleared. A count of 0 makes SaveKeys clear the whole array.
  for (int s = slotCount + 1; s <= std::min<int>(sip->OldExpansionCount, 3); ++s) {
    if (container_ == kcProfile) DeleteConfigKey(QStringLiteral("vedavo slot%1").arg(s));
    SaveKeys(kAastraKeysSaveInfo[akpExpansionModule], s, KeySettings.ExpKeys[static_cast<std::size_t>(s - 1)], 0);
  }
}

void TTarnTKeySettings::SaveKeys(const TAastraKeysSaveInfo& n, int slot, TAastraKeyArray& keys, int count) {
  count = std::min(count, kAastraKeyArraySize);
  for (int i = 1; i <= count; ++i) {
    TAastraKey& key = keys[static_cast<std::size_t>(i - 1)];
    if (container_ == kcProfile || !key.UseProfile) {
      const QString states = n.KeyPattern == akpBottomKeys ? KeyStatesToText(key) : QString();
      // These deletions come before the Modified test, so settings of empty fields go even for a
      // key that was not changed.
      if (key.KeyLabel.isEmpty()) DeleteConfigKey(keyName(n, 1, slot, i));
      if (key.Value.isEmpty()) DeleteConfigKey(keyName(n, 2, slot, i));
      if (states.isEmpty()) DeleteConfigKey(keyName(n, 5, slot, i));
      if (key.Line == -1) DeleteConfigKey(keyName(n, 3, slot, i));
      if (!key.Modified) continue;
      // A locked key is written in full even when it has no function, because its lock setting
      // would otherwise be removed by ClearKeyConfig.
      if ((key.KeyType != aktNone && key.KeyType != aktEmpty) || key.Locked) {
        QString type;
        if (key.KeyType == aktLineN)
          type = QStringLiteral("line%1").arg(key.Line);
        else if (key.KeyType == aktCustom)
          type = key.CustomType;
        else
          type = QString::fromLatin1(kAastraKeyTypes[key.KeyType].Param);
        SetConfigValue(keyName(n, 0, slot, i), type, false);
        SetConfigValue(keyName(n, 1, slot, i), key.KeyLabel, true);
        SetConfigValue(keyName(n, 2, slot, i), QuoteKeyValue(key.Value), true);
        SetConfigValue(keyName(n, 4, slot, i), key.Locked ? QStringLiteral("1") : QStringLiteral("0"),
                       false);
        SetConfigValue(keyName(n, 5, slot, i), states, true);
        if (key.Line != -1) SetConfigValue(keyName(n, 3, slot, i), QString::number(key.Line), false);
      } else if (n.KeyPattern == akpFeatureKeys) {
        ClearKeyConfig(n, slot, i, key, false);
      } else {
        // The type is still written for an unassigned key. On a device a missing type would make
        // LoadKeys take the profile's key again.
        ClearKeyConfig(n, slot, i, key, true);
      }
    } else if (key.Modified) {
      // The key now follows the profile, so its own type is removed too; that absence is what
      // LoadKeys recognises.
      ClearKeyConfig(n, slot, i, key, false);
    }
  }
  const TAastraKey none;
  // Positions beyond the model's or module's key count lose their settings, such as those left by
  // a larger model. The blank key is only a placeholder, since its type is not used without
  // withType.
  for (int i = count + 1; i <= kAastraKeyArraySize; ++i) ClearKeyConfig(n, slot, i, none, false);
}

void TTarnTKeySettings::ClearKeyConfig(const TAastraKeysSaveInfo& n, int slot, int i, const TAastraKey& key,
                                       bool withType) {
  if (withType)
    SetConfigValue(keyName(n, 0, slot, i), QString::fromLatin1(kAastraKeyTypes[key.KeyType].Param), false);
  else
    DeleteConfigKey(keyName(n, 0, slot, i));
  DeleteConfigKey(keyName(n, 1, slot, i));
  DeleteConfigKey(keyName(n, 2, slot, i));
  DeleteConfigKey(keyName(n, 3, slot, i));
  DeleteConfigKey(keyName(n, 4, slot, i));
  DeleteConfigKey(keyName(n, 5, slot, i));
}

// Marks the phone's own keys so that the next SaveKeySettings handles them even if unchanged.
// Expansion module keys keep their marks.
void TTarnTKeySettings::ForceKeySave() {
  for (int p = akpBottomKeys; p <= akpFeatureKeys; ++p) {
    const auto pattern = static_cast<TAastraKeyPatterns>(p);
    TAastraKeyArray& keys = GetKeyArray(KeySettings, pattern, 0);
    const int count = std::min(GetKeyCount(pattern, 0), kAastraKeyArraySize);
    for (int i = 0; i < count; ++i) keys[static_cast<std::size_t>(i)].Modified = true;
  }
}

// Fits the modules to the model passed in, not to the one ModelInfo gives. A module that fits is
// kept; otherwise the first fitting one of 0 and 1 is taken, or 0 if neither fits. Without a proxy
// all three slots are checked.
void TTarnTKeySettings::CustomizeExpansionModules(TAastraModels model) {
  const TSIPSettings* sip = SIPSettings();
  const int slotCount = sip ? std::min<int>(sip->ExpansionCount, 3) : 3;
  for (int s = 0; s < slotCount; ++s) {
    int& m = KeySettings.ExpModels[static_cast<std::size_t>(s)];
    if (ExpModuleFitsModel(m, model)) continue;
    m = 0;
    for (int i = 0; i < 2; ++i)
      if (ExpModuleFitsModel(i, model)) {
        m = i;
        break;
      }
  }
}

bool TTarnTKeySettings::UpdateKeys(TTarnTKeyService service, const QString& oldValue, int line,
                                   const QString& newValue) {
  if (service != stVM) return false;
  bool changed = false;
  for (int p = akpBottomKeys; p <= akpProgrammableKeys; ++p) {
    const auto pattern = static_cast<TAastraKeyPatterns>(p);
    TAastraKeyArray& keys = GetKeyArray(KeySettings, pattern, 0);
    const int count = std::min(GetKeyCount(pattern, 0), kAastraKeyArraySize);
    for (int i = 0; i < count; ++i) {
      TAastraKey& k = keys[static_cast<std::size_t>(i)];
      if ((k.KeyType == aktSpeeddial || k.KeyType == aktVoiceMail) && k.Value == oldValue &&
          (line == -1 || k.Line == line)) {
        k.Value = newValue;
        k.Modified = true;
        changed = true;
      }
    }
  }
  return changed;
}
