// Rewrites the spellings of the call variables in a project text between the file spelling and
// the editor spelling. An unchanged document is handed back byte for byte.
#include <libxml/parser.h>
#include <libxml/xmlsave.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "esl/ESL_Debug.h"
#include "esl/ESL_Singleton.h"
#include "uilib/vxml/VXML_Builder.h"
#include "uilib/vxml/VxmlReader.h"

// The correction's log group "xml": failures at level 0, the walk's details and the scope trace
// at level 4 (seen once the "xml" section raises the group's maximum level).
class __ESL_xml_debug_group : public ESL_Debug_Group {
 public:
  __ESL_xml_debug_group() : ESL_Debug_Group("xml", true, 1, 0x23) {}
};

namespace {

ESL_Debug_Group* xml_log() { return ESL_Singleton<__ESL_xml_debug_group>::instance(); }

const char* shown(const char* text) { return !text ? "(NULL)" : *text ? text : "(empty)"; }

// "name: ==>" on entry; "rc: N" and "name: <==" on every exit.
class Scope {
 public:
  explicit Scope(const char* name) : name_(name) { xml_log()->print(4, "%s: %s\n", name_, shown("==>")); }
  int leave(int rc) {
    if (!xml_log()->enabled(4)) return rc;
    const std::string text = std::to_string(rc);
    xml_log()->print(4, "%s: %s\n", "rc", shown(text.c_str()));
    xml_log()->print(4, "%s: %s\n", name_, shown("<=="));
    return rc;
  }

 private:
  const char* name_;
};

int last_xml_error() {
  const xmlError* e = xmlGetLastError();
  return e ? e->code : 0;
}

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

// The node before its children, depth first; the parser bounds the nesting depth (libxml2's
// default limit), so the recursion is bounded too.
bool correct_node(xmlNode* node, bool to_new) {
  Scope scope("correctNode");
  bool changed = false;
  if (node->type == XML_ELEMENT_NODE) {
    for (const char* name : kAttributes) {
      xmlChar* v = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
      if (!v) continue;
      std::string value = reinterpret_cast<const char*>(v);
      xmlFree(v);
      xml_log()->print(4, "Attribute: name: %s, value: %s\n", name, value.c_str());
      if (correct_value(value, to_new)) {
        xml_log()->print(4, "new value: %s\n", value.c_str());
        if (!xmlSetProp(node, reinterpret_cast<const xmlChar*>(name), reinterpret_cast<const xmlChar*>(value.c_str())))
          xml_log()->print(0, "IXMLElement::setAttribute failed, hr=%d\n", last_xml_error());
        changed = true;
      }
    }
    if (changed) xml_log()->print(4, "Node corrected\n");
    xml_log()->print(4, "Node name: %s\n", reinterpret_cast<const char*>(node->name));
    for (xmlNode* child = node->children; child; child = child->next) {
      if (correct_node(child, to_new)) {
        xml_log()->print(4, "Child list corrected\n");
        changed = true;
      }
    }
  }
  scope.leave(changed ? 1 : 0);
  return changed;
}

unsigned char* correct(const unsigned char* buf, int len, int* size, bool to_new) {
  if (!size) return nullptr;
  *size = 0;
  if (!buf || len < 0) return nullptr;
  std::string out;
  Scope scope("correctXml");
  // A text of the 8-bit code page is parsed as UTF-8 and handed back in the code page.
  const bool eightBit = vxml::project_text_encoding(reinterpret_cast<const char*>(buf), static_cast<size_t>(len));
  const std::string utf8 = eightBit ? vxml::cp1252_to_utf8(std::string(reinterpret_cast<const char*>(buf), size_t(len)))
                                    : std::string();
  xmlDoc* doc = eightBit ? xmlReadMemory(utf8.data(), static_cast<int>(utf8.size()), "project.xml", "UTF-8",
                                         XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR)
                         : xmlReadMemory(reinterpret_cast<const char*>(buf), len, "project.xml", nullptr,
                                         XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR);
  if (!doc) {
    xml_log()->print(0, "IXMLDOMDocument::loadXML failed, hr=%d, success=%d\n", last_xml_error(), 0);
    scope.leave(-1);
    return nullptr;
  }
  xmlNode* root = xmlDocGetRootElement(doc);
  const bool changed = root && correct_node(root, to_new);
  if (changed) {
    // Written in the text's own encoding, with a declaration only when the text had one (a
    // project file has none, and the editors that read it take the first node as the project).
    const char* outEncoding = !eightBit && doc->encoding ? reinterpret_cast<const char*>(doc->encoding) : "UTF-8";
    const bool declared = len >= 5 && std::memcmp(buf, "<?xml", 5) == 0;
    // A code-page text keeps its own declaration (the document is written as UTF-8 and converted).
    std::string ownDeclaration;
    if (declared && eightBit) {
      const std::string head(reinterpret_cast<const char*>(buf), std::min<size_t>(size_t(len), 1000));
      const size_t end = head.find("?>");
      if (end != std::string::npos) ownDeclaration = head.substr(0, end + 2);
    }
    xmlBuffer* xb = xmlBufferCreate();
    xmlSaveCtxt* save =
        xb ? xmlSaveToBuffer(xb, outEncoding, declared && ownDeclaration.empty() ? 0 : XML_SAVE_NO_DECL) : nullptr;
    bool saved = false;
    if (save) {
      saved = xmlSaveDoc(save, doc) >= 0;
      saved = xmlSaveClose(save) >= 0 && saved;
    }
    if (!saved) {
      xml_log()->print(0, "IXMLDOMDocument::get_xml failed, hr=%d\n", last_xml_error());
      xml_log()->print(0, "save failed, hr=%d\n", last_xml_error());
      if (xb) xmlBufferFree(xb);
      xmlFreeDoc(doc);
      scope.leave(-1);
      return nullptr;
    }
    out.assign(reinterpret_cast<const char*>(xmlBufferContent(xb)), static_cast<size_t>(xmlBufferLength(xb)));
    xmlBufferFree(xb);
    if (eightBit) out = ownDeclaration + vxml::utf8_to_cp1252(out);
  } else {
    out.assign(reinterpret_cast<const char*>(buf), static_cast<size_t>(len));
  }
  xmlFreeDoc(doc);
  scope.leave(changed ? 1 : 0);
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
