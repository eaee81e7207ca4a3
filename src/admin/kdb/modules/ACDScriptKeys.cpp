/*
 * Scans UTF-16LE script text for named placeholders, holds a sample value for each and produces a
 * copy with the values put in. Loading decodes the bytes into FText and fills FKeys with one
 * record per placeholder found. Values then come from a template's stored test values or from
 * direct edits of the map. The preview scans FText again with the same ParseVarName and looks each
 * name up in FKeys, so FText itself is never altered. Saving to a file needs an earlier successful
 * load.
 */
#include "ACDScriptKeys.h"

#include "KDBMirror_Acd.h"
#include "core/MessageDlg.h"

#include <QFile>

#include <memory>
#include <stdexcept>

namespace KDB_Acd {

namespace acdkeys {

// Returns an index counted from the start of text, not from `from`, or -1 when nothing is found.
int FindFrom(const char16_t* text, int length, int from, std::u16string_view what) {
  const std::u16string_view all(text, std::size_t(length));
  const std::size_t at = all.find(what, std::size_t(from));
  return at == std::u16string_view::npos ? -1 : int(at);
}

}  // namespace acdkeys

QString TScriptKeyMap::GetKey(const QString& key) const {
  for (const TScriptKeyMapRec& r : FList)
    if (r.Key == key) return r.Value;
  return {};
}

// With duplicate keys only the first record changes, which is also the one GetKey reads, so one
// value serves each occurrence in the preview.
void TScriptKeyMap::SetKey(const QString& key, const QString& value) {
  for (TScriptKeyMapRec& r : FList)
    if (r.Key == key) {
      r.Value = value;
      return;
    }
  FList.push_back({key, value});
}

void TScriptKeyMap::GetKeyList(QStringList& list) const {
  list.clear();
  for (const TScriptKeyMapRec& r : FList) list << r.Key;
}

bool TScriptKeyMap::KeyExists(const QString& key) const {
  for (const TScriptKeyMapRec& r : FList)
    if (r.Key == key) return true;
  return false;
}

// The caller must have pos exactly on an opening tag. For "<%=abc%>" at 0, pos becomes 3, the end
// tag is found at 6, the name is "abc" and pos ends at 8.
QString TScriptKeysParser::ParseVarName(const char16_t* text, int length, int& pos) {
  pos += 3;
  const int end = acdkeys::FindFrom(text, length, pos, constVarEndTag);
  // A name of 32 characters passes and one of 33 does not. On failure pos stays just behind the
  // opening tag, so the callers' loops still move forward.
  if (end < 0 || end - pos > constMaxVarNameLen) return {};
  QString name = QString::fromUtf16(text + pos, end - pos);
  pos = end + 2;
  return name;
}

void TScriptKeysParser::ParseKeys(const char16_t* text, int length) {
  int pos = 0;
  for (;;) {
    const int open = acdkeys::FindFrom(text, length, pos, constVarOpenTag);
    if (open < 0) return;
    pos = open;
    const QString name = ParseVarName(text, length, pos);
    if (!name.isEmpty()) FKeys.Append(name);
  }
}

void TScriptKeysParser::LoadBytes(const QByteArray& bytes) {
  FKeys.Clear();
  const int chars = int(bytes.size() / 2);
  FText.resize(std::size_t(chars));
  // Low byte first: 0x41 0x04 becomes 0x0441. The quint8 casts stop a signed char from spreading
  // its sign into the other byte.
  for (int i = 0; i < chars; ++i)
    FText[std::size_t(i)] = char16_t(quint8(bytes[2 * i]) | (quint8(bytes[2 * i + 1]) << 8));
  // Five bytes give two characters and one leftover byte, which PreviewBytes puts back at the end.
  FOddByte = bytes.size() % 2 ? bytes.right(1) : QByteArray();
  FLoaded = true;
  ParseKeys(FText.data(), chars);
}

bool TScriptKeysParser::LoadScript(const QString& pathName) {
  FText.clear();
  FOddByte.clear();
  FLoaded = false;
  FKeys.Clear();
  QFile f(pathName);
  if (!f.open(QIODevice::ReadOnly)) {
    ShowErrorDlg(QStringLiteral("Cannot open file \"%1\". %2").arg(pathName, f.errorString()));
    return false;
  }
  const QByteArray bytes = f.readAll();
  // readAll can return partial data after an error, so only f.error() tells a failed read from a
  // short or empty file.
  if (f.error() != QFileDevice::NoError) {
    ShowErrorDlg(QStringLiteral("Cannot read file \"%1\". %2").arg(pathName, f.errorString()));
    return false;
  }
  LoadBytes(bytes);
  return true;
}

QByteArray TScriptKeysParser::PreviewBytes() const {
  std::u16string out;
  out.reserve(FText.size());
  const char16_t* text = FText.data();
  const int length = int(FText.size());
  int pos = 0;
  for (;;) {
    const int open = acdkeys::FindFrom(text, length, pos, constVarOpenTag);
    if (open < 0) {
      out.append(text + pos, std::size_t(length - pos));
      break;
    }
    out.append(text + pos, std::size_t(open - pos));
    pos = open;
    const QString name = ParseVarName(text, length, pos);
    const QString value = name.isEmpty() ? QString() : FKeys.GetKey(name);
    // The value is copied as it is; a tag inside it is not expanded, because the scan runs over
    // FText and not over out.
    out.append(reinterpret_cast<const char16_t*>(value.utf16()), std::size_t(value.size()));
  }
  QByteArray bytes;
  bytes.reserve(qsizetype(out.size() * 2) + FOddByte.size());
  for (char16_t c : out) {
    bytes.append(char(c & 0xFF));
    bytes.append(char(c >> 8));
  }
  bytes.append(FOddByte);
  return bytes;
}

bool TScriptKeysParser::SaveScriptWithSetVars(const QString& pathName) {
  // An empty file that was loaded passes this test and is saved as an empty file.
  if (!FLoaded) return false;
  QFile f(pathName);
  const QByteArray bytes = PreviewBytes();
  // The flush brings errors of buffered data to light here, while they can still be reported.
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush()) {
    ShowErrorDlg(QStringLiteral("Cannot write file \"%1\". %2").arg(pathName, f.errorString()));
    return false;
  }
  return true;
}

void TScriptKeysParser::LoadKeysFromKDB(const TScriptTemplate& tmpl) {
  for (int i = 0; i < tmpl.test_values->Count(); ++i) {
    const TScriptTestValue* v = tmpl.test_values->GetItem(i);
    // Stored values whose key no longer occurs in the script are skipped, so loading never adds
    // records.
    if (FKeys.KeyExists(v->key)) FKeys.SetKey(v->key, v->value);
  }
}

void TScriptKeysParser::SaveKeysToKDB(TScriptTemplate& tmpl) const {
  tmpl.test_values->Clear();
  for (int i = 0; i < FKeys.Count(); ++i) {
    std::unique_ptr<TScriptTestValue> v(TScriptTestValue::CreateInstance(nullptr));
    v->key = FKeys.KeyRecs(i).Key;
    v->value = FKeys.KeyRecs(i).Value;
    // A refused item is still held by v and freed on leaving the loop; release comes only after
    // the list has accepted it.
    if (tmpl.test_values->Add(v.get()) < 0) break;
    v.release();
  }
}

}  // namespace KDB_Acd
