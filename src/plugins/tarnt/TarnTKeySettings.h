// The programmable keys of one TarnT or Aastra configuration, moved between the key records and
// the configuration text through the owning proxy's read, write and delete operations.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

#include "TarnTTypes.h"

class TTarnTBaseProfileProxy;

enum TTarnTKeyContainer { kcDevice, kcProfile };
enum TTarnTKeyService { stVM };

using TTarnTProcGetValue = std::function<QString(const QString& key, const QString& def)>;
using TTarnTProcSetValue = std::function<void(const QString& key, const QString& value)>;
using TTarnTProcDeleteKey = std::function<void(const QString& key)>;

class TTarnTKeySettings {
 public:
  TTarnTKeySettings(TTarnTBaseProfileProxy* profileProxy, TTarnTProcSetValue set, TTarnTProcGetValue get,
                    TTarnTProcDeleteKey del, TTarnTKeyContainer container = kcProfile);

  TKeysSettings KeySettings;

  TTarnTBaseProfileProxy* ProfileProxy() const { return profileProxy_; }
  void SetProfileProxy(TTarnTBaseProfileProxy* p) { profileProxy_ = p; }
  TTarnTKeyContainer KeyContainer() const { return container_; }
  // The keys the text holds (the owner refreshes it after loading and saving).
  void SetConfigKeyList(const QStringList& keys);
  const QSet<QString>& ConfigKeyList() const { return keyList_; }

  TSIPSettings* SIPSettings() const;
  TKeysSettings* ProfileKeySettings() const;
  const TAastraModelInfo& ModelInfo() const;

  int GetKeyCount(TAastraKeyPatterns pattern, int slot) const;
  void LoadKeySettings();
  void SaveKeySettings();
  void ForceKeySave();
  void CustomizeExpansionModules(TAastraModels model);
  bool UpdateKeys(TTarnTKeyService service, const QString& oldValue, int line, const QString& newValue);

  static QString QuoteKeyValue(const QString& value);
  static QString UnquoteKeyValue(const QString& value);

 private:
  void LoadKeys(const TAastraKeysSaveInfo& names, int slot, TAastraKeyArray& keys, int count);
  void SaveKeys(const TAastraKeysSaveInfo& names, int slot, TAastraKeyArray& keys, int count);
  void ClearKeyConfig(const TAastraKeysSaveInfo& names, int slot, int i, const TAastraKey& key, bool withType);
  void SetConfigValue(const QString& key, const QString& value, bool onlyWhenNotEmpty);
  void DeleteConfigKey(const QString& key);
  void RefineKeyType(TAastraKey& key) const;

  TTarnTProcGetValue get_;
  TTarnTProcSetValue set_;
  TTarnTProcDeleteKey delete_;
  TTarnTBaseProfileProxy* profileProxy_;
  QSet<QString> keyList_;
  TTarnTKeyContainer container_;
};

// The configuration key name of a key field: %d the key number, X the expansion slot (1-3).
QString TarnTKeyName(const char* format, int slot, int number);
