// Programmable keys of TarnM/TarnR phones and their expansion modules: key types, keys, key lists
// with predefined sets, module types, modules and module lists.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "TarnMTypes.h"

enum TTarnMKeyType : int {
  ktNone, ktBLF, ktBLF_Monitor, ktLine, ktLogin, ktMailboxMWI, ktVelmConf, ktPaging, ktPrefix, ktPark_Slot,
  ktSpeedDial, ktPage, ktIntercom, ktVelmassist, ktSwitch1, ktSwitch2, ktPage2, ktPage3, ktLineDogwoodLocked,
  ktRecord,
};
inline constexpr int kTarnMKeyTypeCount = 20;

// lpAll: any line or automatic; lpLineNum: a line number from 1; lpAutoOnly: always automatic;
// lpNone: no line.
enum TLinePolicy : int { lpAll, lpLineNum, lpAutoOnly, lpNone };
enum TKeyGroup : int { kgPhone, kgExpansionModule };

struct TTarnMKeyTypeInfo {
  TTarnMKeyType Key;
  const char* Id;
  int DKType;  // the type number written into the phone file
  const char* Name;
  bool EnValue, EnLabel;
  const char* ValueTmpl;
  const char* PickupTmpl;
  const char* DefaultLabel;
  TLinePolicy LinePolicy;
  const char* Hint;
};
const TTarnMKeyTypeInfo& TarnMKeyTypeInfo(TTarnMKeyType t);
const char* TarnMKeyGroupName(TKeyGroup g);

enum TPredefinedKeySetType : int { pks1, pks2, pks3, pksCustom, pksDefault };
struct TPredefinedKeySet {
  TPredefinedKeySetType T;
  const char* Id;
  const char* Title;  // UTF-8
  TTarnMKeyType Keys[6];
  bool Visible;
};
const TPredefinedKeySet& TarnMPredefinedKeySet(TPredefinedKeySetType t);
inline constexpr int kPredefinedKeySetCount = 5;

// What the settings ask of the Velm system: the page server's extension, the park range and the
// configuration subdirectory of the provisioning area. A null function answers empty / 0..0.
struct TTarnMServant {
  std::function<std::string()> PagingExtension;
  std::function<std::pair<int, int>()> ParkRange;
  std::function<std::string()> ConfigDir;
};
using TTarnMServantPtr = std::shared_ptr<const TTarnMServant>;

class TTarnMKey {
 public:
  explicit TTarnMKey(TTarnMKeyType type = ktNone) { SetKey(type); }
  // ktNone also sets the line to none and clears value and label.
  void SetKey(TTarnMKeyType type);
  void Assign(const TTarnMKey& k) { *this = k; }
  bool Equals(const TTarnMKey& k) const {
    return KeyType == k.KeyType && KeyLabel == k.KeyLabel && Value == k.Value && Line == k.Line &&
           Overriden == k.Overriden;
  }
  const TTarnMKeyTypeInfo& Info() const { return TarnMKeyTypeInfo(KeyType); }
  // "Auto" for 0, empty for -1, else the number.
  std::string LineAsString() const;
  // Fills "%value%", "%line%", "%noplus_value%", "%paging_server%" and "%park_slot%".
  std::string FormatValue(const std::string& tmpl, const TTarnMServant* servant) const;
  std::string FormattedValue(const TTarnMServant* s) const { return FormatValue(Info().ValueTmpl, s); }
  std::string FormattedPickup(const TTarnMServant* s) const { return FormatValue(Info().PickupTmpl, s); }

  TTarnMKeyType KeyType = ktNone;
  std::string KeyLabel, Value;
  int Line = 0;  // 0: automatic, -1: none, else a line number from 1
  bool Overriden = false;
};

class TTarnMKeyList {
 public:
  TTarnMKeyList(TTarnMServantPtr servant, int maxKeys) : servant_(std::move(servant)), maxKeys_(maxKeys) {}

  int Count() const { return static_cast<int>(keys_.size()); }
  // Deletes from the end or appends keys of type none; negative counts act as 0.
  void SetCount(int n);
  TTarnMKey& Keys(int i) { return keys_.at(static_cast<std::size_t>(i)); }
  const TTarnMKey& Keys(int i) const { return keys_.at(static_cast<std::size_t>(i)); }
  TTarnMKey& Add() { return keys_.emplace_back(); }
  void Clear() { keys_.clear(); }
  int IndexOf(const TTarnMKey* k) const;
  void Swap(int a, int b);
  // Set type, count and every key.
  void Assign(const TTarnMKeyList& l);
  bool Equals(const TTarnMKeyList& l) const;

  TPredefinedKeySetType PredefinedKeySet() const { return set_; }
  // Records the set; sets 1 to 3 rebuild the list.
  void SetPredefinedKeySet(TPredefinedKeySetType set);
  void FillLineLabels();
  void MarkKeysAsOverriden(bool flag);
  // Every key not marked overridden takes the source key; false (nothing changed) when the
  // counts differ.
  bool OverrideKeys(const TTarnMKeyList& source);
  bool HasType(TTarnMKeyType t) const;
  int MaxKeys() const { return maxKeys_; }
  void SetMaxKeys(int n) { maxKeys_ = n; }
  const TTarnMServant* Servant() const { return servant_.get(); }
  const TTarnMServantPtr& ServantPtr() const { return servant_; }

 private:
  TTarnMServantPtr servant_;
  std::vector<TTarnMKey> keys_;
  TPredefinedKeySetType set_ = pksCustom;
  int maxKeys_;
};

// The key type whose display name equals the text exactly, else ktNone.
TTarnMKeyType FindKeyByName(const std::string& name);
// The predefined set whose id equals the text exactly; false when none does.
bool FindPredefinedKeySet(const std::string& id, TPredefinedKeySetType& out);

// ---- expansion modules ----

inline constexpr int kExpansionModuleTypeCount = 3;
struct TExpansionModuleInfo {
  TExpansionModuleType Model;
  const char* Id;
  const char* Name;
  int KeyCount;
};
const TExpansionModuleInfo& ExpansionModuleInfo(TExpansionModuleType t);
// The type whose id equals the text ignoring case, else emReed.
TExpansionModuleType FindExpansionModuleTypeByName(const std::string& id);

class TExpansionModule {
 public:
  TExpansionModule(TTarnMServantPtr servant, int keyCount) : Keys(std::move(servant), keyCount) {
    Keys.SetCount(keyCount);
  }
  // Records the type and its key count; then the page switch keys 1 and 21 (see the .cpp).
  void SetModel(TExpansionModuleType t);
  TExpansionModuleType Model() const { return model_; }
  const TExpansionModuleInfo& ModelInfo() const { return ExpansionModuleInfo(model_); }
  int KeyCount() const { return Keys.Count(); }
  void Assign(const TExpansionModule& m);

  TTarnMKeyList Keys;
  bool Enabled = false;

 private:
  TExpansionModuleType model_ = emReed;
};

class TExpansionModuleList {
 public:
  explicit TExpansionModuleList(TTarnMServantPtr servant) : servant_(std::move(servant)) {}
  int Count() const { return static_cast<int>(list_.size()); }
  // Deletes from the end or appends modules of the default type.
  void SetCount(int n);
  TExpansionModule& Add(TExpansionModuleType t, int keyCount);
  void Delete(int i) { list_.erase(list_.begin() + i); }
  void Clear() { list_.clear(); }
  TExpansionModule& Modules(int i) { return *list_.at(static_cast<std::size_t>(i)); }
  const TExpansionModule& Modules(int i) const { return *list_.at(static_cast<std::size_t>(i)); }
  void Assign(const TExpansionModuleList& l);
  // Same count required: key lists overridden, enabled flags taken from the source.
  bool OverrideKeys(const TExpansionModuleList& source);

  TExpansionModuleType DefaultModule = emReed;

 private:
  TTarnMServantPtr servant_;
  std::vector<std::unique_ptr<TExpansionModule>> list_;
};

// The keys of a profile or device: phone keys and expansion modules.
class TTarnMKeySettings {
 public:
  // Phone keys of set 1 (line labels filled when labelled), no modules.
  TTarnMKeySettings(TTarnMServantPtr servant, bool labelled, int keyCount);
  TTarnMKeySettings(const TTarnMKeySettings& o);
  TTarnMKeySettings& operator=(const TTarnMKeySettings& o);
  void Assign(const TTarnMKeySettings& o);
  bool OverrideKeys(const TTarnMKeySettings& source);
  // A phone key, or a key of an enabled module, of the paging type.
  bool HasPagingKey() const;
  // Sets the module count and the type of every module (the model's own module type).
  void SetModules(int count, TExpansionModuleType type);

  TTarnMKeyList PhoneKeys;
  TExpansionModuleList ExpansionModules;
};

inline TExpansionModuleType TarnMModuleType(TTarnMModel m) { return TarnMModelInfo(m).SupportedExpModules; }
