// Rewrites the spellings of the call variables in a project text between the file spelling and
// the editor spelling. An unchanged document is handed back byte for byte.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "uilib/vxml/VXML_Builder.h"
#include "uilib/vxml/VxmlReader.h"

namespace {

constexpr const char* kAttributes[] = {"VarName", "FormattedAction", "Location", "Value", "FieldValue"};
constexpr const char* kRename[][2] = {
    {"__ANI__", "__CALLER_ID__"}, {"__DNIS__", "__CALLED_PARTY__"}, {"__CALL_ID__", "__VELM_CALL_ID__"}};

bool correct_value(std::string& value, bool to_new) {
  bool changed = false;
  for (;;) {
    bool found = false;
    for (const auto& row : kRename) {
      const std::string from = to_new ? row[0] : row[1];
      const std::string to = to_new ? row[1] : row[0];
      size_t pos = value.find(from);
      if (pos == std::string::npos) continue;
      value.replace(pos, from.size(), to);
      changed = found = true;
      break;
    }
    if (!found) return changed;
  }
}

bool correct_node(xmlNode* node, bool to_new) {
  bool changed = false;
  // Iterative walk: the parser already bounds the nesting depth.
  for (xmlNode* n = node; n; ) {
    if (n->type == XML_ELEMENT_NODE) {
      for (const char* name : kAttributes) {
        xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>(name));
        if (!v) continue;
        std::string value = reinterpret_cast<const char*>(v);
        xmlFree(v);
        if (correct_value(value, to_new)) {
          xmlSetProp(n, reinterpret_cast<const xmlChar*>(name), reinterpret_cast<const xmlChar*>(value.c_str()));
          changed = true;
        }
      }
    }
    if (n->children && n->type == XML_ELEMENT_NODE) {
      n = n->children;
      continue;
    }
    while (n && n != node && !n->next) n = n->parent;
    if (!n || n == node) break;
    n = n->next;
  }
  return changed;
}

bool valid_utf8(const unsigned char* p, size_t n) {
  for (size_t i = 0; i < n;) {
    unsigned char c = p[i];
    size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (!len || i + len > n) return false;
    for (size_t k = 1; k < len; ++k)
      if ((p[i + k] & 0xC0) != 0x80) return false;
    i += len;
  }
  return true;
}

unsigned char* correct(const unsigned char* buf, int len, int* size, bool to_new) {
  if (!size) return nullptr;
  *size = 0;
  if (!buf || len < 0) return nullptr;
  std::string out;
  const bool utf8 = valid_utf8(buf, static_cast<size_t>(len));
  xmlDoc* doc = xmlReadMemory(reinterpret_cast<const char*>(buf), len, "project.xml", utf8 ? nullptr : "WINDOWS-1252",
                              XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR);
  if (!doc) return nullptr;
  xmlNode* root = xmlDocGetRootElement(doc);
  if (root && correct_node(root, to_new)) {
    xmlChar* mem = nullptr;
    int n = 0;
    if (doc->encoding)
      xmlDocDumpMemoryEnc(doc, &mem, &n, reinterpret_cast<const char*>(doc->encoding));
    else
      xmlDocDumpMemory(doc, &mem, &n);
    if (!mem) {
      xmlFreeDoc(doc);
      return nullptr;
    }
    out.assign(reinterpret_cast<const char*>(mem), static_cast<size_t>(n));
    xmlFree(mem);
    if (!utf8 && !doc->encoding) out = vxml::utf8_to_cp1252(out);
  } else {
    out.assign(reinterpret_cast<const char*>(buf), static_cast<size_t>(len));
  }
  xmlFreeDoc(doc);
  auto* block = static_cast<unsigned char*>(std::malloc(out.size() + 1));
  if (!block) return nullptr;
  std::memcpy(block, out.data(), out.size());
  block[out.size()] = 0;
  *size = static_cast<int>(out.size() + 1);
  return block;
}

}  // namespace

VELM_EXTERN_C_API unsigned char* correctXmlToOldVarValues(const unsigned char* buf, int len, int* size) {
  return correct(buf, len, size, false);
}

VELM_EXTERN_C_API unsigned char* correctXmlToNewVarValues(const unsigned char* buf, int len, int* size) {
  return correct(buf, len, size, true);
}

VELM_EXTERN_C_API void freeBuffer(void* p) { std::free(p); }
