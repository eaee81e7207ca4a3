/*
 * Keeps one libxml2 document per object and maps slash-separated keys to attributes in it. Texts
 * come in through PxParse, which returns null for what it refuses, and go out through PxSerialise.
 * Reading, writing and deleting share FindNode, which walks the element names of a key, while the
 * last part names the attribute. A refused text is stored beside the document: Body then returns
 * that text, but the key methods go on working with the former document. Merging walks a second
 * document and passes its attributes through SetValue.
 */
#include "PolycomXml.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include <QStringList>

#include <stdexcept>

namespace polycom_xml {

// A null name passes, which matters for a default namespace: its declaration has no prefix.
bool PxAsciiName(const xmlChar* name) {
  for (const xmlChar* c = name; c && *c; ++c)
    if (*c >= 0x80) return false;
  return true;
}

// Phone parameter and element names are ASCII; the written files are ASCII throughout.
bool PxAsciiNames(xmlNodePtr node) {
  for (xmlNodePtr c = node; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    if (!PxAsciiName(c->name)) return false;
    for (xmlNsPtr ns = c->nsDef; ns; ns = ns->next)
      if (!PxAsciiName(ns->prefix) || !PxAsciiName(ns->href)) return false;
    // Only names are tested. A value outside ASCII is accepted, because the serialiser can write
    // it as character references, which XML does not allow in names.
    for (xmlAttrPtr a = c->properties; a; a = a->next)
      if (!PxAsciiName(a->name)) return false;
    if (!PxAsciiNames(c->children)) return false;
  }
  return true;
}

// Parses a text as one document: no DTD loading, no entity substitution, no network; a
// document type declaration, a name outside ASCII or an oversized text is refused. Null when
// refused.
xmlDocPtr PxParse(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  // The limit counts UTF-8 bytes and not characters: 600,000 letters of two bytes each make
  // 1,200,000 bytes and exceed 1,048,576. It also keeps the size within int for the call below.
  if (utf8.isEmpty() || static_cast<std::size_t>(utf8.size()) > TPolycomXml::kMaxTextBytes) return nullptr;
  // Dropping blank text nodes lets the serialiser indent afresh, and CDATA sections become
  // ordinary text. The encoding is given explicitly because the text was just converted to UTF-8,
  // whatever its declaration says.
  xmlDocPtr doc = xmlReadMemory(utf8.constData(), static_cast<int>(utf8.size()), nullptr, "UTF-8",
                                XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOWARNING | XML_PARSE_NOERROR |
                                    XML_PARSE_NOCDATA);
  if (!doc) return nullptr;
  if (doc->intSubset || doc->extSubset || !xmlDocGetRootElement(doc) || !PxAsciiNames(xmlDocGetRootElement(doc))) {
    xmlFreeDoc(doc);
    return nullptr;
  }
  // The caller owns the document and has to release it with xmlFreeDoc.
  return doc;
}

// Returns a pointer into the array, so the array has to live as long as the pointer is used; a
// temporary lasts just to the end of the full expression.
const xmlChar* PxUtf8(const QByteArray& b) { return reinterpret_cast<const xmlChar*>(b.constData()); }
QString PxQ(const xmlChar* s) { return s ? QString::fromUtf8(reinterpret_cast<const char*>(s)) : QString(); }

// Finds the first child of that name, so further siblings with the same name cannot be reached by
// a key.
xmlNodePtr PxChild(xmlNodePtr parent, const QByteArray& name) {
  for (xmlNodePtr c = parent->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE && xmlStrEqual(c->name, PxUtf8(name))) return c;
  return nullptr;
}

// The element names of a key: the parts between slashes but the last (the attribute, or the
// empty part after a closing slash), blank parts skipped.
QStringList PxComponents(const QString& key) {
  QStringList out;
  // The key /sip/voice/volume splits into a blank, sip, voice and volume; the last is dropped and
  // the blank skipped, which leaves sip and voice.
  QStringList raw = key.split(QLatin1Char('/'));
  raw.removeLast();
  for (const QString& part : raw) {
    const QString t = part.trimmed();
    if (!t.isEmpty()) out << t;
  }
  return out;
}

// Text and comments count as content, so an element that holds nothing but a comment is not empty.
bool PxEmpty(xmlNodePtr n) { return !n->children && !n->properties; }

// Handles the children before testing their parent, so a chain of nested empty elements disappears
// in one pass. The given node itself stays.
void PxCleanupBelow(xmlNodePtr node) {
  for (xmlNodePtr c = node->last; c;) {
    // Fetched before the node may be freed, since its links are gone afterwards.
    xmlNodePtr prev = c->prev;
    if (c->type == XML_ELEMENT_NODE) {
      PxCleanupBelow(c);
      if (PxEmpty(c)) {
        xmlUnlinkNode(c);
        xmlFreeNode(c);
      }
    }
    c = prev;
  }
}

QString PxSerialise(xmlDocPtr doc) {
  xmlBufferPtr buf = xmlBufferCreate();
  xmlSaveCtxtPtr save = xmlSaveToBuffer(buf, "ASCII", XML_SAVE_FORMAT | XML_SAVE_NO_DECL);
  QString out;
  if (save) {
    xmlSaveDoc(save, doc);
    // Closing flushes the pending output into the buffer, so it has to come before the buffer is
    // read.
    xmlSaveClose(save);
    out = QString::fromLatin1(reinterpret_cast<const char*>(xmlBufferContent(buf)), xmlBufferLength(buf));
  }
  xmlBufferFree(buf);
  return out.trimmed();
}

void PxCollect(QList<QPair<QString, QString>>& out, xmlNodePtr element, const QString& parentPath) {
  const QString path = parentPath + QLatin1Char('/') + PxQ(element->name);
  for (xmlAttrPtr a = element->properties; a; a = a->next) {
    // Keys address attributes without a namespace, so one with a namespace could not be read back
    // under its path.
    if (a->ns) continue;
    // The content is a newly allocated copy and has to be released with xmlFree.
    xmlChar* v = xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(a));
    out.append({path + QLatin1Char('/') + PxQ(a->name), PxQ(v)});
    xmlFree(v);
  }
  for (xmlNodePtr c = element->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE) PxCollect(out, c, path);
}

// Elements are matched by name, so repeated siblings in the source fall onto one target element
// and the last value wins: two b elements with x=1 and x=2 leave x=2. Elements without attributes
// on or below them are not carried over.
void PxMerge(TPolycomXml& target, xmlNodePtr element, const QString& parentPath) {
  const QString path = parentPath + QLatin1Char('/') + PxQ(element->name);
  for (xmlAttrPtr a = element->properties; a; a = a->next) {
    const QString name = PxQ(a->name);
    // An undeclared prefix leaves the attribute without a namespace but with a colon in its name;
    // xmlSetProp would read that as a prefix to look up.
    if (a->ns || name.contains(QLatin1Char(':'))) continue;
    xmlChar* v = xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(a));
    target.SetValue(path + QLatin1Char('/') + name, PxQ(v));
    xmlFree(v);
  }
  for (xmlNodePtr c = element->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE) PxMerge(target, c, path);
}

}  // namespace polycom_xml

using namespace polycom_xml;

QString PolycomEmptyCustomBlock(const QString& root) {
  return QStringLiteral("<%1>\r\n<!-- put your custom/override settings here -->\r\n</%1>").arg(root);
}

TPolycomXml::TPolycomXml() { LoadEmpty(); }
TPolycomXml::TPolycomXml(const QString& body) {
  // SetBody leaves the document alone when it refuses a text, so one has to exist beforehand.
  LoadEmpty();
  SetBody(body);
}
TPolycomXml::~TPolycomXml() {
  if (doc_) xmlFreeDoc(doc_);
}

void TPolycomXml::LoadEmpty() {
  if (doc_) xmlFreeDoc(doc_);
  doc_ = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
}

QString TPolycomXml::Body() const {
  if (invalid_) return invalidBody_;
  if (!xmlDocGetRootElement(doc_)) return QString();
  return PxSerialise(doc_);
}

void TPolycomXml::SetBody(const QString& text) {
  // An XML declaration is valid only at the very start of a text, so leading blanks have to go
  // before parsing.
  const QString t = text.trimmed();
  if (xmlDocPtr parsed = PxParse(t)) {
    invalid_ = false;
    invalidBody_.clear();
    // The old document is released only once the new one has parsed.
    xmlFreeDoc(doc_);
    doc_ = parsed;
    return;
  }
  // A blank text ends here as well, because PxParse refuses it: the object becomes invalid and
  // Body returns an empty string.
  invalid_ = true;
  invalidBody_ = t;
}

// Body shows the document again afterwards, with the content it had before the refused text and
// any changes made since.
void TPolycomXml::ClearInvalidBody() {
  invalid_ = false;
  invalidBody_.clear();
}

QString TPolycomXml::Root() const {
  xmlNodePtr root = xmlDocGetRootElement(doc_);
  return root ? PxQ(root->name) : QString();
}

// With create set, missing elements are added on the way. A key without element names yields the
// document node itself, which is why callers test for XML_ELEMENT_NODE.
xmlNodePtr TPolycomXml::FindNode(const QString& key, bool create) const {
  const QStringList parts = PxComponents(key);
  xmlNodePtr node = reinterpret_cast<xmlNodePtr>(doc_);
  for (int i = 0; i < parts.size(); ++i) {
    const QByteArray name = parts[i].toUtf8();
    xmlNodePtr child;
    if (i == 0) {
      child = xmlDocGetRootElement(doc_);
      // A different root gives null even with create set, which SetValue turns into an exception.
      if (child && !xmlStrEqual(child->name, PxUtf8(name))) return nullptr;  // one root per document
      if (!child && create) {
        child = xmlNewDocNode(doc_, nullptr, PxUtf8(name), nullptr);
        xmlDocSetRootElement(doc_, child);
      }
    } else {
      child = PxChild(node, name);
      if (!child && create) child = xmlNewChild(node, nullptr, PxUtf8(name), nullptr);
    }
    if (!child) return nullptr;
    node = child;
  }
  return node;
}

namespace {
QByteArray PxAttributeName(const QString& key) {
  return key.mid(key.lastIndexOf(QLatin1Char('/')) + 1).trimmed().toUtf8();
}

// XML 1.0 has no way to carry the control characters other than tab, line feed and carriage
// return, nor U+FFFE, U+FFFF and lone surrogates: they are left out so that the file stays XML.
QString PxXmlText(const QString& value) {
  QString out;
  out.reserve(value.size());
  for (qsizetype i = 0; i < value.size(); ++i) {
    const QChar c = value[i];
    // A valid pair is copied as a whole, so the surrogate test further down meets only lone
    // halves.
    if (c.isHighSurrogate() && i + 1 < value.size() && value[i + 1].isLowSurrogate()) {
      out += c;
      out += value[++i];
      continue;
    }
    const char16_t u = c.unicode();
    if ((u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D) || u == 0xFFFE || u == 0xFFFF || c.isSurrogate()) continue;
    out += c;
  }
  return out;
}
}  // namespace

QString TPolycomXml::GetValue(const QString& key, const QString& def) const {
  xmlNodePtr n = FindNode(key, false);
  if (!n || n->type != XML_ELEMENT_NODE) return def;
  const QByteArray attr = PxAttributeName(key);
  // Tells a missing attribute from an empty one: the default is returned only for the missing one.
  if (!xmlHasNsProp(n, PxUtf8(attr), nullptr)) return def;
  xmlChar* v = xmlGetNoNsProp(n, PxUtf8(attr));
  const QString out = PxQ(v);
  xmlFree(v);
  return out;
}

QString TPolycomXml::GetValue(const QString& pattern, int index, const QString& def) const {
  return GetValue(FormatKey(pattern, index), def);
}

void TPolycomXml::SetValue(const QString& key, const QString& value) {
  xmlNodePtr n = FindNode(key, true);
  const QByteArray attr = PxAttributeName(key);
  // Reached when the root differs, when the key has no element part or when it ends in a slash.
  if (!n || n->type != XML_ELEMENT_NODE || attr.isEmpty()) throw std::logic_error("Assertion failure: XML key " + key.toStdString());
  xmlSetProp(n, PxUtf8(attr), PxUtf8(PxXmlText(value).toUtf8()));
}

void TPolycomXml::SetValue(const QString& pattern, int index, const QString& value) {
  SetValue(FormatKey(pattern, index), value);
}

void TPolycomXml::DeleteKey(const QString& key) {
  xmlNodePtr n = FindNode(key, false);
  if (!n || n->type != XML_ELEMENT_NODE) return;
  xmlUnsetNsProp(n, nullptr, PxUtf8(PxAttributeName(key)));
  // Only this one element goes; a parent left empty by it stays until Cleanup. The root's parent
  // is the document, so an empty root is removed too, and the next SetValue may then choose
  // another root.
  if (PxEmpty(n) && n->parent) {
    xmlUnlinkNode(n);
    xmlFreeNode(n);
  }
}

void TPolycomXml::DeleteKey(const QString& pattern, int index) { DeleteKey(FormatKey(pattern, index)); }

// The closing slash matters: /sip/voice/ removes voice, while /sip/voice removes sip.
void TPolycomXml::DeleteNode(const QString& path) {
  xmlNodePtr n = FindNode(path, false);
  if (!n || n->type != XML_ELEMENT_NODE || !n->parent) return;
  xmlUnlinkNode(n);
  xmlFreeNode(n);
}

void TPolycomXml::Cleanup() {
  if (xmlNodePtr root = xmlDocGetRootElement(doc_)) PxCleanupBelow(root);
}

bool TPolycomXml::MergeBody(const QString& body) {
  if (body.trimmed().isEmpty()) return true;
  TPolycomXml other(body);
  // A refused text leaves the other document without a root, so it fails here unless this document
  // has none either. Equal roots also ensure that SetValue finds its root during the merge.
  if (other.Root() != Root()) return false;
  if (xmlNodePtr root = xmlDocGetRootElement(other.doc_)) PxMerge(*this, root, QString());
  return true;
}

QList<QPair<QString, QString>> TPolycomXml::Attributes() const {
  QList<QPair<QString, QString>> out;
  if (xmlNodePtr root = xmlDocGetRootElement(doc_)) PxCollect(out, root, QString());
  return out;
}

bool TPolycomXml::IsEmpty() const { return !doc_ || !xmlDocGetRootElement(doc_); }

QString TPolycomXml::FormatKey(const QString& pattern, int value) {
  return FormatKey(pattern, QString::number(value));
}

QString TPolycomXml::FormatKey(const QString& pattern, const QString& value) {
  QString out;
  out.reserve(pattern.size() + 8);
  for (int i = 0; i < pattern.size(); ++i) {
    // With index 2, reg.x.address becomes reg.2.address. The character after the x is not
    // examined, so .xyz would become .2yz.
    if (pattern[i] == QLatin1Char('.') && i + 1 < pattern.size() && pattern[i + 1].toLower() == QLatin1Char('x')) {
      out += QLatin1Char('.') + value;
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

bool TPolycomXml::VerifyXml(const QString& text) {
  xmlDocPtr doc = PxParse(text.trimmed());
  if (!doc) return false;
  xmlFreeDoc(doc);
  return true;
}

QString TPolycomXml::GetRootElement(const QString& key) {
  // The search starts at 1 to pass over the leading slash, which the key must have: the first
  // character is cut off whatever it is.
  const int end = key.indexOf(QLatin1Char('/'), 1);
  if (end < 0) throw std::logic_error("Assertion failure: key without root " + key.toStdString());
  return key.mid(1, end - 1);
}

bool TPolycomXml::IsXmlEmpty(const QString& text) {
  if (text.trimmed().isEmpty()) return true;
  TPolycomXml x(text);
  return !x.IsXmlValid() || x.IsEmpty();
}
