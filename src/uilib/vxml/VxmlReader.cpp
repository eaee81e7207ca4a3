// Project reader on libxml2: names match without regard to case, children are taken in document
// order, a missing attribute is the empty text and a missing element leaves its list empty.
#include "uilib/vxml/VxmlReader.h"

#include "uilib/vxml/VxmlBuild.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <strings.h>

#include <cstdlib>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

namespace vxml {
namespace {

// Unicode code points of Windows-1252 bytes 0x80..0x9F (0 where the byte is unassigned).
constexpr uint16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The five bytes the code page leaves unassigned stand for the control characters of their own
// number, both ways, as the platform's conversion has them.
char cp1252_of(uint32_t cp) {
  // ASCII and the range from 0xA0 to 0xFF have the same numbers in Unicode and in the code page.
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
  // The position in the table gives the byte: 0x20AC is entry 0 and becomes 0x80, 0x2122 is entry
  // 25 and becomes 0x99. Zero entries are skipped because they mark unassigned bytes.
  for (int i = 0; i < 32; ++i)
    if (kCp1252High[i] != 0 && kCp1252High[i] == cp) return static_cast<char>(0x80 + i);
  if (cp >= 0x80 && cp < 0xA0 && kCp1252High[cp - 0x80] == 0) return static_cast<char>(cp);
  // The code page has no such character, so the replacement loses it for good.
  return '?';
}

using Node = xmlNode*;

bool name_is(const xmlChar* a, const char* b) {
  return strcasecmp(reinterpret_cast<const char*>(a), b) == 0;
}

// Collects element children, leaving out text and comments. A null node gives an empty list, so
// callers can pass the result of child_named without testing it.
std::vector<Node> children_of(Node n) {
  std::vector<Node> out;
  if (!n) return out;
  for (Node c = n->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE) out.push_back(c);
  return out;
}

// Returns the first match in document order; later siblings of the same name are ignored.
Node child_named(Node n, const char* name) {
  if (!n) return nullptr;
  for (Node c = n->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE && name_is(c->name, name)) return c;
  return nullptr;
}

// The one way attribute text enters the model: converted to the code page, then escaped. Callers
// therefore must not escape it again when writing XML, and comparisons see the escaped form.
std::string attr_text(Node n, const char* name) {
  if (!n) return {};
  for (xmlAttr* a = n->properties; a; a = a->next) {
    if (!name_is(a->name, name)) continue;
    // libxml2 returns a newly allocated string with entities substituted, or null for an empty
    // value; hence the null test and the xmlFree.
    xmlChar* v = xmlNodeListGetString(n->doc, a->children, 1);
    std::string utf8 = v ? reinterpret_cast<const char*>(v) : "";
    xmlFree(v);
    return xml_escape_text(utf8_to_cp1252(utf8));
  }
  return {};
}

// Takes the leading number and ignores what follows, so "12x" gives 12; missing or non-numeric
// text gives 0.
int32_t attr_int(Node n, const char* name) {
  return static_cast<int32_t>(std::strtol(attr_text(n, name).c_str(), nullptr, 10));
}
float attr_float(Node n, const char* name) {
  return c_number(attr_text(n, name).c_str());
}
bool attr_yes(Node n, const char* name) { return is_yes(attr_text(n, name)); }
char attr_char(Node n, const char* name) {
  std::string t = attr_text(n, name);
  return t.empty() ? 0 : t[0];
}

// Replaces the items of list and returns the interruptable flag instead of storing it;
// read_prompts does that. With the element missing, the list ends up empty and the flag false.
bool read_prompt_list(Node parent, const char* name, vx_prompt_list& list) {
  list.items.clear();
  Node n = child_named(parent, name);
  if (!n) return false;
  bool interruptable = attr_yes(n, "Interruptable");
  for (Node m : children_of(n)) {
    vx_prompt p;
    p.type = prompt_type_of(attr_text(m, "Type"));
    // Format and value mean something for variable prompts only, so they stay empty for the rest.
    if (p.type == PROMPT_VARIABLE) {
      p.format = attr_text(m, "Format");
      p.value = attr_text(m, "Value");
    }
    p.location = attr_text(m, "Location");
    p.comment = attr_text(m, "Comment");
    p.max_age = attr_int(m, "MaxAgeInMin");
    p.language = attr_text(m, "Language");
    p.speaker = attr_text(m, "Speaker");
    list.items.push_back(std::move(p));
  }
  return interruptable;
}

void read_prompts(Node parent, const char* name, vx_prompt_list& list) {
  list.interruptable = read_prompt_list(parent, name, list);
}

// Appends to out without clearing it, and drops fields that have no value.
void read_attached_fields(Node e, std::vector<vx_attached_field>& out) {
  Node list = child_named(e, "AttachedFields");
  for (Node f : children_of(list)) {
    vx_attached_field af;
    af.field_value = attr_text(f, "FieldValue");
    if (af.field_value.empty()) continue;
    af.field_name = attr_text(f, "FieldName");
    af.is_var = attr_yes(f, "IsVar");
    out.push_back(std::move(af));
  }
}

std::vector<vx_web_param> read_params(Node list) {
  std::vector<vx_web_param> out;
  for (Node c : children_of(list)) {
    vx_web_param p;
    p.parameter = attr_text(c, "Parameter");
    p.is_var = attr_yes(c, "IsVar");
    p.value = attr_text(c, "Value");
    out.push_back(std::move(p));
  }
  return out;
}

// p is the element named after the action type and a is the action itself. Both are needed because
// the failure messages sit directly under the action, not among the parameters.
void read_transfer(Node p, Node a, vx_transfer_params& t, bool voice_mail) {
  if (!voice_mail) {
    t.enable_user_prompt = attr_yes(p, "EnableUserPrompt");
    t.enable_user_name = attr_yes(p, "EnableUserName");
    t.enable_user_extension = attr_yes(p, "EnableUserExtension");
  }
  t.phone = attr_text(p, "Phone");
  t.var_name = attr_text(p, "VarName");
  t.on_fail_action = action_type_of(attr_text(p, "OnFailAction"));
  t.on_fail_dialog = attr_text(p, "OnFailDialog");
  if (voice_mail) {
    t.greeting_id = static_cast<int16_t>(attr_int(p, "GreetingID"));
    t.greeting_var = attr_text(p, "GreetingVar");
    t.disconnect_after_greeting = attr_yes(p, "DisconnectAfterGreeting");
  } else {
    t.acd_queue = attr_yes(p, "ACDQue");
    t.queue_var = attr_text(p, "QueVar");
    t.music_on_hold = attr_text(p, "MusicOnHold");
    read_attached_fields(p, t.attached_fields);
  }
  read_prompts(a, "MessagesOnFailure", t.messages_on_failure);
}

// Builds one action from its element. An unknown type word becomes ACTION_UNDEFINED with no
// parameter record, but input, row and messages are still read.
vx_action read_action(Node a) {
  vx_action act;
  act.input = attr_text(a, "Input");
  act.formatted_action = attr_text(a, "FormattedAction");
  act.row = static_cast<int16_t>(attr_int(a, "Row"));
  std::string type_name = attr_text(a, "Type");
  act.type = action_type_of(type_name);
  // The parameters sit in a child element named like the type, so Type "Goto" leads to a child
  // "Goto". If it is missing, p is null and the attribute readers return empty text, 0 or false;
  // the record is still created, so as finds it.
  Node p = type_name.empty() ? nullptr : child_named(a, type_name.c_str());
  switch (act.type) {
    case ACTION_GOTO: {
      vx_goto_params g;
      g.dialog = attr_text(p, "Dialog");
      act.params = std::move(g);
      break;
    }
    case ACTION_TRANSFER:
    case ACTION_TRANSFER_TO_OPERATOR:
    case ACTION_TRANSFER_TO_VM: {
      vx_transfer_params t;
      read_transfer(p, a, t, act.type == ACTION_TRANSFER_TO_VM);
      act.params = std::move(t);
      break;
    }
    case ACTION_DIAL_BY_NAME: {
      vx_dial_by_name_params d;
      d.enable_user_prompt = attr_yes(p, "EnableUserPrompt");
      d.enable_user_name = attr_yes(p, "EnableUserName");
      d.enable_user_extension = attr_yes(p, "EnableUserExtension");
      std::string lt = attr_text(p, "LookupType");
      // This comparison respects case, unlike the action type lookup, and everything unrecognized
      // means asking the user.
      d.lookup_type = lt == "LastName" ? LOOKUP_LAST_NAME
                      : lt == "FirstName" ? LOOKUP_FIRST_NAME
                                          : LOOKUP_ASK_USER;
      d.scenario = static_cast<int16_t>(attr_int(p, "Scenario"));
      d.attempts = static_cast<int16_t>(attr_int(p, "Attempts"));
      d.on_not_found_action = action_type_of(attr_text(p, "OnNotFoundAction"));
      d.on_not_found_dialog = attr_text(p, "OnNotFoundDialog");
      d.on_fail_action = action_type_of(attr_text(p, "OnFailAction"));
      d.on_fail_dialog = attr_text(p, "OnFailDialog");
      read_prompts(a, "MessagesOnTransfer", d.messages_on_transfer);
      read_prompts(a, "MessagesOnNotFound", d.messages_on_not_found);
      read_prompts(a, "MessagesOnTransferFailure", d.messages_on_transfer_failure);
      act.params = std::move(d);
      break;
    }
    case ACTION_WEB_SERVER_REQUEST: {
      vx_web_request_params w;
      w.url = attr_text(p, "URL");
      w.fetch_timeout = attr_int(p, "FetchTimeout");
      w.use_post = attr_yes(p, "UsePost");
      w.dialog = attr_text(p, "Dialog");
      w.script_type = script_type_of(attr_text(p, "ScriptType"));
      w.save_as = attr_text(p, "SaveAs");
      w.on_failure = attr_text(p, "OnFailure");
      w.requests = read_params(child_named(p, "Requests"));
      for (Node c : children_of(child_named(p, "Responses"))) {
        vx_web_response r;
        r.var = attr_text(c, "Var");
        r.value = attr_text(c, "Value");
        w.responses.push_back(std::move(r));
      }
      read_prompts(a, "MessagesOnFailure", w.messages_on_failure);
      act.params = std::move(w);
      break;
    }
    case ACTION_ASSIGN: {
      vx_assign_params s;
      s.assigns = read_params(child_named(p, "Assigns"));
      s.dialog = attr_text(p, "Dialog");
      s.on_fail_dialog = attr_text(p, "OnFailDialog");
      act.params = std::move(s);
      break;
    }
    case ACTION_CHANGE_LANGUAGE: {
      vx_language_params l;
      l.language_str = attr_text(p, "LanguageStr");
      l.language = attr_int(p, "Language");
      l.dialog = attr_text(p, "Dialog");
      act.params = std::move(l);
      break;
    }
    case ACTION_FAX_ON_DEMAND: {
      vx_fax_params f;
      f.location_type = fax_location_of(attr_text(p, "LocationType"));
      // The attribute name follows the location type. The third type is spelled "VarOrDialog" as a
      // type but keeps its text in "Variable".
      const char* loc = f.location_type == FAX_LOCAL_FILE ? "LocalFile"
                        : f.location_type == FAX_URL      ? "URL"
                                                          : "Variable";
      f.location = attr_text(p, loc);
      f.fetch_timeout = attr_int(p, "FetchTimeout");
      f.after_dialog = attr_text(p, "AfterDialog");
      f.fail_dialog = attr_text(p, "FailDialog");
      for (Node c : children_of(child_named(p, "SendToList"))) {
        vx_fax_recipient r;
        r.is_var = attr_yes(c, "IsVar");
        r.value = attr_text(c, "Value");
        f.recipients.push_back(std::move(r));
      }
      read_prompts(a, "MessagesOnFailure", f.messages_on_failure);
      act.params = std::move(f);
      break;
    }
    default:
      break;
  }
  // Read for every action type, since these messages belong to the action and not to its parameter
  // record.
  read_prompts(a, "Messages", act.messages);
  return act;
}

// Overwrites the single values with what the element holds, so missing attributes reset them to
// empty or zero.
void read_properties(Node p, vx_properties& props) {
  props.terminator_char = attr_char(p, "TerminatorChar");
  props.operator_char = attr_char(p, "TransferToOperatorChar");
  props.operator_ext = attr_text(p, "OperatorExt");
  props.repeat_prompt_max = attr_int(p, "RepeatPromptMax");
  read_attached_fields(p, props.attached_fields);
  // The existing variables are replaced only if the project has a Variables element; otherwise
  // props keeps what it had. Attached fields, by contrast, are added to those already present.
  if (Node vars = child_named(p, "Variables")) {
    props.variables.clear();
    for (Node v : children_of(vars)) {
      vx_variable var;
      var.name = attr_text(v, "Name");
      var.type = var_type_of(attr_text(v, "Type"));
      var.value = attr_text(v, "Value");
      var.cad_key = attr_text(v, "CADKey");
      var.comment = attr_text(v, "Comment");
      props.variables.push_back(std::move(var));
    }
  }
  // The hangup action has the same layout as a dialog action, so read_action serves for both.
  // Without the element the previous value stays.
  if (Node h = child_named(p, "HangupAction")) props.hangup_action = read_action(h);
  props.initial_aa_lang = attr_int(p, "InitialAALang");
  props.keep_lang_on_transfer = attr_yes(p, "KeepLangOnTransfer");
}

void read_dialogs(Node dialogs_el, vx_dialog_list& dialogs) {
  for (Node d : children_of(dialogs_el)) {
    // Dialogs marked as orphans never enter the model, so a reference to one cannot be resolved
    // later.
    if (attr_yes(d, "Orphan")) continue;
    vx_dialog dlg;
    dlg.id = attr_int(d, "ID");
    dlg.name = attr_text(d, "Name");
    // These words are compared with case. Any other or missing source means a dialog without
    // input, and var_name is read only where another source supplies the input.
    std::string src = attr_text(d, "InputSource");
    if (src == "UserInput") {
      dlg.input_type = INPUT_USER;
    } else if (src == "InputFromDialog") {
      dlg.input_type = INPUT_VARIABLE;
      dlg.var_name = attr_text(d, "VarName");
    } else {
      dlg.input_type = INPUT_NONE;
    }
    dlg.no_input_timeout = attr_float(d, "NoInputTimeout");
    dlg.interdigit_timeout = attr_float(d, "InterdigitTimeout");
    dlg.wait_for_input_max = attr_int(d, "WaitForInputMax");
    dlg.repeat_prompt_max = attr_int(d, "RepeatPromptMax");
    dlg.record_user_input = attr_yes(d, "RecordUserInput");
    dlg.comment = attr_text(d, "Comment");
    dlg.sys_field = attr_text(d, "SysField");
    read_prompts(d, "Prompts", dlg.prompts);
    // The dialog is moved into the list first and its actions are appended through back(); dlg is
    // moved-from after this and must not be read again.
    dialogs.push_back(std::move(dlg));
    for (Node a : children_of(child_named(d, "Actions")))
      dialogs.back().actions.push_back(read_action(a));
  }
}

// Lets unique_ptr release the tree through libxml2, so load_project frees it on every return path.
// Nodes are valid only as long as the document; the model keeps copies of the text.
struct DocFree {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};

}  // namespace

// Works on code page bytes, not on UTF-8. The five markup characters become named entities, and
// bytes below 32 or above 127 become decimal references to the byte's own number, so 0xE9 is
// written as reference 233. The result is pure ASCII. Applying it twice would escape the
// ampersands again.
std::string xml_escape_text(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "&quot;"; break;
      case '&': out += "&amp;"; break;
      case '\'': out += "&apos;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default:
        if (c < 32 || c > 127) {
          out += "&#" + std::to_string(c) + ";";
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

// Decodes sequence by sequence and maps each code point with cp1252_of. For the bytes E2 82 AC, cp
// starts as 0x02, grows to 0x82 and then 0x20AC, which becomes the single byte 0x80.
std::string utf8_to_cp1252(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    uint32_t cp;
    size_t len;
    if (c < 0x80) {
      cp = c;
      len = 1;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      len = 2;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      len = 3;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      len = 4;
    } else {
      // A continuation byte without a lead, or a byte that can start no sequence, costs one
      // question mark, and decoding resumes at the next byte.
      out += '?';
      ++i;
      continue;
    }
    // The lead byte promises more bytes than are left; one question mark stands for the whole
    // rest, and this check keeps the loop below inside the string.
    if (i + len > s.size()) {
      out += '?';
      break;
    }
    bool ok = true;
    for (size_t k = 1; k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    out += ok ? cp1252_of(cp) : '?';
    // After a broken sequence only the lead byte is skipped, so an ordinary character that follows
    // it is decoded on its own and not lost.
    i += ok ? len : 1;
  }
  return out;
}

// The reverse conversion, in which no byte fails: unassigned bytes keep their own number. 0xE9
// becomes C3 A9, and 0x80 is first mapped to 0x20AC and becomes E2 82 AC.
std::string cp1252_to_utf8(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (unsigned char c : s) {
    uint32_t cp = c;
    if (c >= 0x80 && c < 0xA0 && kCp1252High[c - 0x80]) cp = kCp1252High[c - 0x80];
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      // Three bytes are the most that can occur, because the highest code point in the table is
      // 0x2122.
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

// Guesses the encoding of project bytes. Null means that libxml2 should decide for itself; the
// code page's name means that the caller must convert the text first. load_project tests the
// result only for null.
const char* project_text_encoding(const char* data, size_t size) {
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  if (!p || size == 0) return nullptr;
  // A UTF-16 byte-order mark, or a declaration that names an encoding, decides by itself.
  if (size >= 2 && ((p[0] == 0xFF && p[1] == 0xFE) || (p[0] == 0xFE && p[1] == 0xFF))) return nullptr;
  if (size >= 5 && std::memcmp(p, "<?xml", 5) == 0) {
    const void* end = std::memchr(p, '>', size);
    // The search for the word "encoding" ends at the first closing bracket, so the same word
    // further down in the project does not count.
    const size_t declLen = end ? static_cast<size_t>(static_cast<const unsigned char*>(end) - p) : size;
    if (std::string(data, declLen).find("encoding") != std::string::npos) return nullptr;
  }
  // Text that is well-formed as UTF-8, plain ASCII included, is left to the parser. A single
  // violation settles it as code page text: 0xE9 followed by a blank announces three bytes, but
  // the blank is no continuation byte.
  for (size_t i = 0; i < size;) {
    const unsigned char c = p[i];
    const size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    // Covers bytes that cannot start a sequence as well as a sequence cut off by the end; the
    // length test also keeps the next loop within the data.
    if (!len || i + len > size) return "WINDOWS-1252";
    for (size_t k = 1; k < len; ++k)
      if ((p[i + k] & 0xC0) != 0x80) return "WINDOWS-1252";
    i += len;
  }
  return nullptr;
}

// Loads from path if it is not empty, otherwise from text. Returns false and fills error, if
// given, when no document can be parsed. Dialogs are appended to the list as passed in, so callers
// wanting a fresh model pass empty objects.
bool load_project(const std::string& path, const ProjectText* text, vx_properties& props,
                  vx_dialog_list& dialogs, std::string* error) {
  // No network, no external entities or DTDs; libxml2's own nesting limit stays in force.
  const int options = XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR;
  std::unique_ptr<xmlDoc, DocFree> doc;
  auto parse = [&](const char* data, size_t n) {
    // libxml2 takes the size as an int. Larger input is treated as empty, which yields no document
    // and ends in the failure below.
    if (n > static_cast<size_t>(INT32_MAX)) n = 0;
    if (project_text_encoding(data, n)) {
      // The code page's text, converted here: every byte has its character.
      const std::string utf8 = cp1252_to_utf8(std::string(data, n));
      // The encoding is passed explicitly because the bytes are now UTF-8, whatever they were in
      // the file.
      doc.reset(xmlReadMemory(utf8.data(), static_cast<int>(utf8.size()), "project.xml", "UTF-8", options));
    } else {
      doc.reset(xmlReadMemory(data, static_cast<int>(n), "project.xml", nullptr, options));
    }
  };
  // A project that cannot be read leaves the model empty and says why on standard error.
  auto fail = [&](const char* message, int last_error) {
    // error is optional; the message goes to standard error in either case.
    if (error) *error = message;
    std::fprintf(stderr, "%s, last error %d\n", message, last_error);
    return false;
  };
  if (!path.empty()) {
    // A local file is read whole so that its bytes choose the encoding; anything else (a file
    // URL) goes to the parser as it is.
    std::ifstream in(path, std::ios::binary);
    if (in) {
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (in.bad()) return fail("Couldn't load XML doc from stream", errno);
      parse(bytes.data(), bytes.size());
    } else {
      // Saved at once, since the parser's own attempt to open the path can change errno before the
      // message is built.
      const int open_error = errno;
      doc.reset(xmlReadFile(path.c_str(), nullptr, options));
      if (!doc) return fail("Couldn't open stream on URL", open_error);
    }
  } else if (text && text->data) {
    // The text ends at its stated size or at the first zero byte, whichever comes first, so a
    // buffer larger than its content works and a terminator is not required.
    size_t n = 0;
    while (n < text->size && text->data[n] != '\0') ++n;
    parse(text->data, n);
  } else {
    return fail("Couldn't open stream on URL", ENOENT);
  }
  if (!doc) return fail("Couldn't load XML doc from stream", errno);
  Node root = xmlDocGetRootElement(doc.get());
  if (!root) return fail("Couldn't load XML doc from stream", errno);
  // Without a Properties element props is left untouched, and without a Dialogs element no dialogs
  // are added; neither counts as a failure.
  if (Node p = child_named(root, "Properties")) read_properties(p, props);
  read_dialogs(child_named(root, "Dialogs"), dialogs);
  return true;
}

}  // namespace vxml
