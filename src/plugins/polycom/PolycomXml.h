// One XML document of a Polycom configuration text, addressed by keys of the form
// "/root/element/.../attribute". Texts are parsed without DTDs, entities or network access, a
// document type declaration is refused and the size is capped; output is ASCII with numeric
// character references, one element per line, so that equal documents give equal bytes.
#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <cstddef>

struct _xmlDoc;
struct _xmlNode;

class TPolycomXml {
 public:
  // The largest text accepted as a document.
  static constexpr std::size_t kMaxTextBytes = 1u << 20;

  TPolycomXml();
  explicit TPolycomXml(const QString& body);
  ~TPolycomXml();
  TPolycomXml(const TPolycomXml&) = delete;
  TPolycomXml& operator=(const TPolycomXml&) = delete;

  // The kept invalid text, else the document re-formatted.
  QString Body() const;
  // A text that does not parse is kept as it is (trimmed) and the document keeps its content.
  void SetBody(const QString& text);
  bool IsXmlValid() const { return !invalid_; }
  void ClearInvalidBody();
  // The name of the root element; empty without one.
  QString Root() const;

  QString GetValue(const QString& key, const QString& def = QString()) const;
  QString GetValue(const QString& pattern, int index, const QString& def) const;
  void SetValue(const QString& key, const QString& value);
  void SetValue(const QString& pattern, int index, const QString& value);
  // Removes the attribute, and its element when that is left empty.
  void DeleteKey(const QString& key);
  void DeleteKey(const QString& pattern, int index);
  // Removes the element the path's element components lead to (the last component is ignored).
  void DeleteNode(const QString& path);
  // Removes empty elements below the root element.
  void Cleanup();
  // Writes every attribute of the text into this document; false when the roots differ.
  bool MergeBody(const QString& body);
  bool IsEmpty() const;
  // Every attribute as (key, value), elements in document order.
  QList<QPair<QString, QString>> Attributes() const;

  // ".x" (any case) in the pattern replaced by ".<value>".
  static QString FormatKey(const QString& pattern, int value);
  static QString FormatKey(const QString& pattern, const QString& value);
  static bool VerifyXml(const QString& text);
  // "sip" for "/sip/voice/..."; a key without a second "/" is a programming error.
  static QString GetRootElement(const QString& key);
  // Blank, unparsable or without any element.
  static bool IsXmlEmpty(const QString& text);

 private:
  _xmlNode* FindNode(const QString& key, bool create) const;
  void LoadEmpty();

  _xmlDoc* doc_ = nullptr;
  QString invalidBody_;
  bool invalid_ = false;
};

// The text a custom file holds when the administrator wrote nothing for the root.
QString PolycomEmptyCustomBlock(const QString& root);
