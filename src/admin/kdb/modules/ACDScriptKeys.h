// The keys of an agent-script template ("<%=" name "%>", at most 32 characters): reading them
// from the template file (UTF-16LE), their sample values, and the preview copy with the samples
// put in.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace KDB_Acd {

class TScriptTemplate;

inline constexpr int constMaxVarNameLen = 32;
inline constexpr char16_t constVarOpenTag[] = u"<%=";
inline constexpr char16_t constVarEndTag[] = u"%>";

struct TScriptKeyMapRec {
  QString Key;
  QString Value;
};

// Keys in text order; one key may occur more than once.
class TScriptKeyMap {
public:
  int Count() const { return int(FList.size()); }
  const TScriptKeyMapRec& KeyRecs(int i) const { return FList.at(std::size_t(i)); }
  TScriptKeyMapRec& KeyRecs(int i) { return FList.at(std::size_t(i)); }
  // The first record's value; empty when none.
  QString GetKey(const QString& key) const;
  // Sets the first record's value, or appends a record.
  void SetKey(const QString& key, const QString& value);
  void Append(const QString& key) { FList.push_back({key, QString()}); }
  void GetKeyList(QStringList& list) const;
  bool KeyExists(const QString& key) const;
  void Clear() { FList.clear(); }

private:
  std::vector<TScriptKeyMapRec> FList;
};

class TScriptKeysParser {
public:
  TScriptKeyMap& AKeys() { return FKeys; }
  const TScriptKeyMap& AKeys() const { return FKeys; }

  // Reads the file whole and finds its keys; an error is shown and answers false (no keys).
  bool LoadScript(const QString& pathName);
  // The loaded text with every key replaced by its sample value, written as UTF-16LE; false
  // (nothing written) without a loaded text, or after a shown error.
  bool SaveScriptWithSetVars(const QString& pathName);
  // The same without files: the loaded bytes in, the preview bytes out.
  void LoadBytes(const QByteArray& bytes);
  QByteArray PreviewBytes() const;

  void ParseKeys(const char16_t* text, int length);
  // At a "<%=": the key there (empty when none) and the position after it.
  static QString ParseVarName(const char16_t* text, int length, int& pos);

  void LoadKeysFromKDB(const TScriptTemplate& tmpl);
  void SaveKeysToKDB(TScriptTemplate& tmpl) const;

  bool IsLoaded() const { return FLoaded; }

private:
  TScriptKeyMap FKeys;
  std::u16string FText;   // the file's whole characters
  QByteArray FOddByte;    // a last byte that makes no character
  bool FLoaded = false;
};

}  // namespace KDB_Acd
