// Generators of the project dialogs: form frame, prompts, menus, actions, blocks, variable checks
// and call-detail records.
#include <cstdlib>

#include "uilib/vxml/VxmlBuild.h"

namespace vxml {

namespace {
// Tells the noinput and nomatch entries of an action list from those with a real input. The word
// may stand anywhere in the normalized input, so "noinput" and "noinput3" both count. The writers
// below skip these entries when they number the actions, so the numbering rests on this test.
bool is_handler(const vx_action& a) {
  std::string n = normalize_answer(a.input);
  return n.find("noinput") != std::string::npos || n.find("nomatch") != std::string::npos;
}
}  // namespace

// ---- document and form properties, operator link, disconnect handlers ----

bool Build::add_property(const std::string& name, const std::string& value, const std::string* dialog) {
  // A null dialog means document scope, in front of the closing vxml tag. Otherwise the property
  // goes to the end of that form, where VoiceXML lets it override the document's value. Zero from
  // either lookup means that the tag was not found.
  int anchor = dialog ? form_end(*dialog) : find_tag(T_VXML_END, nullptr, "", 0);
  if (!anchor) {
    write_err("tag is not found. <Error Code: 109>");
    return false;
  }
  std::string i = get_indent(anchor);
  // Both formats take the same three arguments. The one for a form has an extra tab, because the
  // indent was taken from the closing form tag and the property belongs one step deeper.
  insert_line(anchor, strf(dialog ? "\t%s<property name=\"%s\" value=\"%s\"/>\n"
                                  : "%s<property name=\"%s\" value=\"%s\"/>\n",
                           i.c_str(), name.c_str(), value.c_str()));
  return true;
}

// Writes a link at document level, so that its grammar applies across the document's forms and not
// in a single one. The key is the text of the grammar and is written as it comes.
bool Build::add_operator_link(const std::string& key) {
  int at = find_tag(T_VXML_END, nullptr, "", 0);
  if (!at) {
    write_err("tag is not found. <Error Code: 110>");
    return false;
  }
  std::string i = get_indent(at);
  // Whichever name is chosen, a form with that id has to be in the finished document, or the link
  // has no target.
  std::string target = operator_attdata ? "DLG__operator_attdata_" : "DLG__operator_";
  put(at, strf("%s<link next=\"#%s\">\n", i.c_str(), target.c_str()));
  put(at, strf("\t%s<grammar>%s</grammar>\n", i.c_str(), key.c_str()));
  put(at, strf("%s</link>\n", i.c_str()));
  return true;
}

// Catches the end of a call at document level, once for a transfer and once for a hangup. Both
// lead to the form DLG__Disconnect_; the hangup first sets _VAR_HangUp to 1, which lets later code
// tell the two apart.
bool Build::add_disconnect_catches() {
  int at = find_tag(T_VXML_END, nullptr, "", 0);
  if (!at) {
    write_err("tag is not found. <Error Code: 110>");
    return false;
  }
  const char* i = "";
  std::string ind = get_indent(at);
  // The pointer belongs to ind, so ind must stay alive and unchanged while the lines below are
  // formatted.
  i = ind.c_str();
  put(at, strf("%s<catch event=\"telephone.disconnect.transfer\">\n", i));
  put(at, strf("\t%s<goto next=\"#%s%s\" />\n", i, "DLG_", "_Disconnect_"));
  put(at, strf("%s</catch>\n", i));
  put(at, strf("%s<catch event=\"telephone.disconnect.hangup\">\n", i));
  put(at, strf("%s\t<assign name=\"%s\" expr=\"1\"/>\n", i, "_VAR_HangUp"));
  put(at, strf("\t%s<goto next=\"#%s%s\" />\n", i, "DLG_", "_Disconnect_"));
  put(at, strf("%s</catch>\n", i));
  return true;
}

// Sets both waiting times inside the form, so they hold for this dialog alone. VoiceXML expects a
// unit on a time value, hence the appended "s".
void Build::add_dialog_timeouts(const vx_dialog& d, const std::string& id) {
  add_property("interdigittimeout", c_general(d.interdigit_timeout) + "s", &id);
  add_property("timeout", c_general(d.no_input_timeout) + "s", &id);
}

// Writes the fallback that ends the call after too many missing or wrong inputs. Level 3 puts it
// into the form named by id, with the dialog's own limit; other levels put it at document level
// with the project's limit.
bool Build::add_default_noinput_nomatch(const vx_dialog* d, const std::string* id, int level) {
  if (level == 3) {
    int at = id ? form_end(*id) : 0;
    if (!at) {
      write_err("tag is not found. <Error Code: 114>");
      return false;
    }
    std::string ind = get_indent(at);
    const char* i = ind.c_str();
    // d is read without a test, so a caller that passes level 3 has to supply it together with id.
    int n = d->repeat_prompt_max;
    put(at, strf("\n%s\t<noinput count=\"%d\"> <disconnect /> </noinput>\n", i, n));
    put(at, strf("%s\t<nomatch count=\"%d\"> <disconnect /> </nomatch>\n", i, n));
    // A block runs once per entry into the form. Both counters therefore start at zero when the
    // dialog is entered, and keep counting while the repeat and wait actions send the caller back
    // to the menu field.
    put(at, strf("\n%s\t<block>\n", i));
    put(at, strf("%s\t\t<assign name=\"%s\" expr=\"0\"/>\n ", i, "_VAR_repeat_prompt"));
    put(at, strf("%s\t\t<assign name=\"%s\" expr=\"0\"/>\n ", i, "_VAR_wait_input"));
    put(at, strf("%s\t</block>\n", i));
    return true;
  }
  int at = find_tag(T_VXML_END, nullptr, "", 0);
  // Unlike the form branch, a missing end tag is answered here with false and no message.
  if (!at) return false;
  std::string ind = get_indent(at);
  int n = project_properties.repeat_prompt_max;
  put(at, strf("%s<noinput count=\"%d\"> <disconnect /> </noinput>\n", ind.c_str(), n));
  put(at, strf("%s<nomatch count=\"%d\"> <disconnect /> </nomatch>\n", ind.c_str(), n));
  return true;
}

// ---- prompts ----

void Build::add_prompt_tag(int& index, const std::string& indent, bool bargein, bool conditional,
                           const std::string* variable, const std::string* language) {
  // Writes just the opening prompt tag and moves the caller's index past it; the caller has to add
  // the content and the closing tag. The optional tests go into the cond attribute, and a prompt
  // whose cond is false is not played.
  const char* b = bargein ? "true" : "false";
  std::string head;
  // With both tests the tag reads cond="_VAR_prompt_condition == 1 &amp;&amp; VAR_x != ''" for a
  // variable x. The ampersands are escaped because a bare one is not allowed in an XML attribute.
  if (conditional && variable)
    head = strf("\t%s<prompt bargein=\"%s\" cond=\"%s == 1 &amp;&amp; %s != ''\"", indent.c_str(), b,
                "_VAR_prompt_condition", variable->c_str());
  else if (conditional)
    head = strf("\t%s<prompt bargein=\"%s\" cond=\"%s == 1\"", indent.c_str(), b, "_VAR_prompt_condition");
  else if (variable)
    head = strf("\t%s<prompt bargein=\"%s\" cond=\"%s != ''\"", indent.c_str(), b, variable->c_str());
  else
    head = strf("\t%s<prompt bargein=\"%s\"", indent.c_str(), b);
  head += language ? strf(" xml:lang=\"%s\">\n", language->c_str()) : std::string(">\n");
  put(index, head);
}

// Gives a menu without prompts a short silence to play. The index comes by value, so the caller's
// position does not move.
void Build::add_silent_prompt(int index) {
  std::string ind = get_indent(index);
  const char* i = ind.c_str();
  put(index, strf("\t%s<prompt bargein=\"true\">\n", i));
  put(index, strf("\t\t%s<audio src=\"%s%s\">\n", i, "*SYSCOM*", "silence100.wav"));
  put(index, strf("\t\t\t%s<!-- No prompts specified, but we still need a fake one in order to enable noinput response -->\n", i));
  put(index, strf("\t\t%s</audio>\n", i));
  put(index, strf("\t%s</prompt>\n", i));
}

// Writes the prompts of a list in order, in front of index. Each item is checked before its own
// text is written, and the first bad one ends the run with false, while the prompts before it stay
// in the document. An empty list also gives false, so a caller that treats false as an error has
// to test for an empty list first.
bool Build::add_prompts(const vx_prompt_list& prompts, int index, bool conditional) {
  if (prompts.items.empty()) return false;
  const bool barge = prompts.interruptable;
  for (const vx_prompt& p : prompts.items) {
    bool real_time = false;
    std::string subject;
    // File prompts are found by their location, variable prompts by a name in value, which may
    // turn out to be a variable or a dialog.
    if (p.type == PROMPT_LOCAL_FILE || p.type == PROMPT_SYSTEM || p.type == PROMPT_INET_FILE) {
      subject = p.location;
    } else if (p.type == PROMPT_VARIABLE) {
      subject = p.value;
      real_time = p.format == "REAL_TIME_TTS";
    } else {
      write_err("wrong message type. <Error Code: 112>");
      return false;
    }
    if (subject.empty()) {
      write_err("Name of Variable or Dialog for prompts Undefined. <Error Code: 112>");
      return false;
    }
    // The limit counts the characters before escaping; the escaped text can be longer.
    if (subject.size() > 500) {
      write_err("name too long. <Error Code: 112>");
      return false;
    }
    std::string esc;
    vxml_substitute(subject, esc);
    // XML does not allow "--" inside a comment, so a comment that contains it is dropped as a
    // whole and the document stays well formed.
    std::string comment = p.comment.find("--") != std::string::npos ? std::string() : p.comment;
    // The indent is read again for each item, since index has moved past the lines of the previous
    // prompt.
    std::string ind = get_indent(index);
    const char* i = ind.c_str();
    std::string var = "VAR_" + esc;
    if (p.type == PROMPT_LOCAL_FILE || p.type == PROMPT_SYSTEM) {
      // The test looks at the whole subject, including the folder part that is cut off below.
      if (has_banned_characters(subject)) {
        write_err("Window special symbols are present in the file path/name. <Error Code: 112>");
        return false;
      }
      add_prompt_tag(index, ind, barge, conditional, nullptr, nullptr);
      // The file name after the last backslash of the subject (escaped backslashes included).
      std::string file = get_last_token(esc, '\\');
      if (p.type == PROMPT_LOCAL_FILE) {
        put(index, strf("\t\t%s<audio src=\"%s%s\">\n", i, audio_prefix.c_str(), file.c_str()));
        if (!comment.empty()) put(index, strf("\t\t%s<!-- %s -->\n", i, comment.c_str()));
        put(index, strf("\t\t%s</audio>\n", i));
      } else {
        put(index, strf("\t%s<audio src=\"%s%s\">\n", i, "*SYSAA*", file.c_str()));
        put(index, strf("\t\t%s<!-- %s -->\n", i, comment.c_str()));
        put(index, strf("\t%s</audio>\n", i));
      }
      put(index, strf("\t%s</prompt>\n", i));
    } else if (p.type == PROMPT_INET_FILE) {
      add_prompt_tag(index, ind, barge, conditional, nullptr, nullptr);
      // VoiceXML counts maxage in seconds and max_age is multiplied by 60, so a max_age of 5 is
      // written as maxage="300".
      put(index, strf("\t\t%s<audio src=\"%s\" maxage=\"%d\">\n", i, esc.c_str(), p.max_age * 60));
      if (!comment.empty()) put(index, strf("\t\t%s<!-- %s -->\n", i, comment.c_str()));
      put(index, strf("\t\t%s</audio>\n", i));
      put(index, strf("\t%s</prompt>\n", i));
    } else if (!real_time) {
      // A format without an entry of its own is used as it stands, cut to 999 characters. In the
      // branches that speak a value, s is written as text right in front of the value tag.
      const char* sa = say_as_format_of(p.format);
      std::string s = sa ? sa : p.format.substr(0, 999);
      // The result k sorts the name into three groups: negative is no variable, below
      // special_variable_count is a special variable, and the rest are project variables.
      int k = find_variable(esc);
      bool project_var = k >= special_variable_count;
      // A sound-file format speaks the variable's value as a file name, variable or not.
      const bool file_format = s == "AS_LOCAL_FILE" || s == "AS_SYSTEM_PROMPT" || s == "AS_INTERNET_FILE";
      std::string d;
      // A name that is no variable must be the name of a dialog, whose input is then spoken. File
      // formats skip this lookup and use VAR_ with the name directly.
      if (k < 0 && !file_format) {
        const std::string* dp = dialog_id_of(esc);
        d = dp ? *dp : std::string();
        int di = d.empty() ? -1 : find_dialog_index(d);
        if (di < 0) {
          write_err("Unused dialog in Prompt. <Error Code: 112>");
          return false;
        }
        // The text below refers to DLG_<id>_ui, which write_menu_options fills from the caller's
        // keys, so dialogs of another input type are refused.
        if (dialog_input_type(di) != INPUT_USER) {
          write_err("Only User Input dialogs allowed in Prompt. <Error Code: 112>");
          return false;
        }
      }
      // Project variables get a test against the empty string, so an unset one is passed over in
      // silence. Special variables and dialog inputs are spoken without that test.
      add_prompt_tag(index, ind, barge, conditional, project_var ? &var : nullptr, nullptr);
      if (s == "AS_LOCAL_FILE") {
        put(index, strf("\t\t%s <audio expr = \"'*AA*' + %s\" />\n", i, var.c_str()));
      } else if (s == "AS_SYSTEM_PROMPT") {
        put(index, strf("\t\t%s <audio expr = \"'*SYSAA*' + %s\" />\n", i, var.c_str()));
      } else if (s == "AS_INTERNET_FILE") {
        put(index, strf("\t\t%s<!-- The variable [%s] must contain: http://..../audiofilename.wav -->\n", i, var.c_str()));
        put(index, strf("\t\t%s <audio expr = \"%s\" maxage=\"%d\"/>\n", i, var.c_str(), p.max_age * 60));
      } else if (k >= 0 && esc == "__TIME__") {
        // The time comes from a script function at the moment of speaking, not from a stored
        // variable. time_used records that the document calls that function; the date branch does
        // the same with date_used.
        put(index, strf("\t\t%s%s <value expr = \"JSGgetTime()\" />\n", i, s.c_str()));
        time_used = true;
      } else if (k >= 0 && esc == "__DATE__") {
        put(index, strf("\t\t%s%s <value expr = \"JSGgetDate()\" />\n", i, s.c_str()));
        date_used = true;
      } else if (k >= 0 && s == "SPELL") {
        // Reached for variables other than the time and date, which were taken above.
        // need_to_spell_script records that JSGtoSpell is called and has to be present in the
        // document.
        put(index, strf("\t\t%s%s <value expr = \"JSGtoSpell(%s)\" />\n", i, s.c_str(), var.c_str()));
        need_to_spell_script = true;
      } else if (k >= 0) {
        put(index, strf("\t\t%s%s <value expr = \"%s\" />\n", i, s.c_str(), var.c_str()));
      } else if (s == "SPELL") {
        // From here on k is negative and the format is no file format, so d holds the dialog id
        // that was checked above.
        put(index, strf("\t\t%s%s <value expr = \"JSGtoSpell(%s%s_ui)\" />\n", i, s.c_str(), "DLG_", d.c_str()));
        need_to_spell_script = true;
      } else {
        put(index, strf("\t\t%s%s <value expr = \"%s%s_ui\" />\n", i, s.c_str(), "DLG_", d.c_str()));
      }
      put(index, strf("\t%s</prompt>\n", i));
    } else {
      // Speech made in real time accepts variables alone; the name of a dialog is an error here,
      // unlike in the branch above.
      int k = find_variable(esc);
      if (k < 0) {
        write_err("Not among valid variables. <Error Code: 112>");
        return false;
      }
      bool project_var = k >= special_variable_count;
      // This branch reads VAR_ variables directly and does not call the script functions for time
      // and date, so both names are refused. A project variable is not affected, as its index lies
      // at or above special_variable_count.
      if (!project_var && esc == "__TIME__") {
        write_err("__TIME__ is not for Real Time TTS. <Error Code: 112>");
        return false;
      }
      if (!project_var && esc == "__DATE__") {
        write_err("__DATE__ is not for Real Time TTS. <Error Code: 112>");
        return false;
      }
      // Of the calls in this function, this one alone passes a language, so xml:lang appears on
      // real-time prompts. The speaker goes into the voice tag that follows.
      add_prompt_tag(index, ind, barge, conditional, project_var ? &var : nullptr, &p.language);
      put(index, strf("\t%s<voice name=\"%s\" />\n", i, p.speaker.c_str()));
      put(index, strf("\t\t%s<value expr = \"%s%s\" />\n", i, "VAR_", esc.c_str()));
      put(index, strf("\t%s</prompt>\n", i));
    }
  }
  return true;
}

// ---- menus ----

bool Build::add_menu_field(const std::string& id) {
  // Creates the empty field DLG_<id>_menu at the end of the form. add_menu_prompts and
  // write_menu_options look it up by that name and fill it, so it has to be written before them.
  int at = form_end(id);
  if (!at) {
    write_err("tag is not found. <Error Code: 116>");
    return false;
  }
  std::string i = get_indent(at);
  std::string m = "DLG_" + id + "_menu";
  put(at, "\n");
  put(at, strf("\t%s<field name=\"%s\">\n", i.c_str(), m.c_str()));
  put(at, strf("\t%s</field>\n", i.c_str()));
  return true;
}

// Puts the prompts inside the menu field. The search for the closing tag starts at the opening tag
// of this field, so the end of an earlier field is not taken by mistake.
bool Build::add_menu_prompts(const vx_prompt_list& prompts, const std::string& id) {
  int field = find_tag(T_FIELD, "name", "DLG_" + id + "_menu", 0);
  int anchor = field ? find_tag(T_FIELD_END, nullptr, "", field) : 0;
  if (!anchor) {
    write_err("tag is not found. <Error Code: 113>");
    return false;
  }
  if (!prompts.items.empty()) {
    if (!add_prompts(prompts, anchor, prompt_condition)) {
      write_err("Unable to add prompts. <Error Code: 113>");
      return false;
    }
  } else {
    // Without a prompt the field still gets a silent one, so that the wait for input can begin and
    // end in noinput.
    add_silent_prompt(anchor);
  }
  return true;
}

// Compares each pair after normalizing, and stops at the first duplicate with the row of the later
// entry. Handlers take part too: two plain "noinput" entries clash, while "noinput" and "noinput2"
// do not.
bool Build::check_unique_inputs(const std::vector<vx_action>& actions) {
  for (size_t a = 0; a < actions.size(); ++a)
    for (size_t b = a + 1; b < actions.size(); ++b)
      if (normalize_answer(actions[a].input) == normalize_answer(actions[b].input)) {
        write_err("Non unique User Input for dialog. <Error Code: 121>", 0, actions[b].row);
        return false;
      }
  return true;
}

// Checks the action list before any menu text is written. Inputs must be unique, and at least one
// entry must be a real input, because a menu made of handlers alone would offer no key.
bool Build::add_menu_options(const std::vector<vx_action>& actions, const std::string& id) {
  if (actions.empty()) {
    write_err("No actions for dialog specified. <Error Code: 119>");
    return false;
  }
  if (!check_unique_inputs(actions)) return false;
  current_action_number = 0;
  for (const vx_action& a : actions)
    if (!is_handler(a)) ++current_action_number;
  if (current_action_number == 0) {
    write_err("No options specified for dialog. <Error Code: 119> ");
    return false;
  }
  return write_menu_options(actions, id);
}

// Fills the menu field with its options, the filled part and the handlers. The options are
// numbered from 1 with handlers left out. add_input_action_blocks and add_cdr_actions_script walk
// the list in the same way, and the numbers must agree, or a key would run the action of another
// one.
bool Build::write_menu_options(const std::vector<vx_action>& actions, const std::string& id) {
  bool c = needs_prompt_condition(actions);
  const std::string m = "DLG_" + id + "_menu";
  const std::string a_prefix = "DLG_" + id + "_action";
  const std::string u = "DLG_" + id + "_ui";
  int field = find_tag(T_FIELD, "name", m, 0);
  int at = field ? find_tag(T_FIELD_END, nullptr, "", field) : 0;
  if (!at) {
    write_err("tag is not found. <Error Code: 119>");
    return false;
  }
  std::string ind = get_indent(at);
  const char* i = ind.c_str();
  put(at, "\n");
  int k = 0;
  for (const vx_action& a : actions) {
    if (is_handler(a)) continue;
    // For the inputs 1, noinput and 3 the options get the values 1 and 2. Pressing 3 therefore
    // sets the field to 2 and leads to DLG_<id>_action2.
    current_action_number = ++k;
    std::string key = normalize_answer(a.input);
    // The clash is reported, but the option is written all the same.
    if (project_properties.operator_char != 0 && key.size() == 1 && key[0] == project_properties.operator_char)
      write_err("User Input value overrides [Single-digit transfer] property. <Error Code: 119>", 1, a.row);
    put(at, strf("%s\t<option dtmf=\"%s\"\tvalue=\"%d\">  </option>\n", i, key.c_str(), k));
  }
  put(at, "\n");
  put(at, strf("%s\t<filled>\n", i));
  // The field holds the number of the option, not the key. The key itself is kept in DLG_<id>_ui,
  // where prompts and transfers that name this dialog read it.
  put(at, strf("%s\t\t<assign name=\"%s\" expr=\"%s$.utterance\" />\n", i, u.c_str(), m.c_str()));
  // Clearing the item variables of the action blocks marks them as not visited, so that they can
  // run again when the caller returns to the menu.
  if (c) {
    current_action_number = 0;
    std::string l = "<clear namelist=\"";
    int n = 0;
    for (const vx_action& a : actions) {
      if (is_handler(a)) continue;
      std::string name = strf("%s%s_action%d", "DLG_", id.c_str(), ++n);
      // Keeps a clear tag near 300 characters by closing it and starting another. With the id
      // "Main" the first tag holds 14 names: before the 15th it is 260 characters long, and 260 +
      // 17 + 25 = 302 is over the limit.
      if (l.size() + name.size() + 25 > 300) {
        l += "\"/>";
        put(at, strf("%s\t\t%s\n", i, l.c_str()));
        l = "<clear namelist=\"";
      }
      l += name + " ";
    }
    l += "\"/>";
    put(at, strf("%s\t\t%s\n", i, l.c_str()));
  }
  // With call records the way to the action leads through the object OBJ_insertCDR, whose own
  // filled part makes the jump. The record index counts from 0 and the menu from 1, hence the
  // minus 1. Without records the field value picks the action block directly.
  if (dialog_has_cdr) {
    put(at, strf("%s\t\t<assign name=\"%s\" expr=\"%s - 1\" />\n", i, "_VAR_CDRaction", m.c_str()));
    put(at, strf("%s\t\t<goto nextitem=\"%sinsertCDR\" />\n", i, "OBJ_"));
  } else {
    put(at, strf("%s\t\t<goto expritem=\"'%s' + %s\" />\n", i, a_prefix.c_str(), m.c_str()));
  }
  put(at, strf("%s\t</filled>\n", i));

  bool plain_noinput = false, plain_nomatch = false;
  current_action_number = 0;
  for (const vx_action& a : actions) {
    std::string n = normalize_answer(a.input);
    // If an input holds both words, noinput wins.
    bool noinput = n.find("noinput") != std::string::npos;
    bool nomatch = !noinput && n.find("nomatch") != std::string::npos;
    if (!noinput && !nomatch) continue;
    // The position is looked up again for each handler, because the prompts and actions of the one
    // before have added lines.
    field = find_tag(T_FIELD, "name", m, 0);
    at = field ? find_tag(T_FIELD_END, nullptr, "", field) : 0;
    if (!at) break;
    ind = get_indent(at);
    i = ind.c_str();
    const char* tag = noinput ? "noinput" : "nomatch";
    // The handlers get action numbers far above those of ordinary menus. A plain noinput has 2000
    // and "noinput3" has 2003; nomatch starts at 2100. add_action builds these numbers into the
    // names of the dialogs it creates.
    int base = noinput ? 2000 : 2100;
    // Both words have seven letters, so what follows them is the count: "nomatch2" gives "2".
    std::string count = n.size() > 7 ? n.substr(7) : std::string();
    if (count.empty()) {
      current_action_number = base;
      (noinput ? plain_noinput : plain_nomatch) = true;
      put(at, "\n");
      put(at, strf("%s\t<%s>\n", i, tag));
    } else {
      int cnt = std::atoi(count.c_str());
      // Text that is not a number gives 0 from atoi and ends here as well. The handler is left out
      // and the loop goes on with the next entry.
      if (cnt <= 0) {
        write_err(noinput ? "NoInput count - should be number > 0 <Error Code: 119>"
                          : "NoMatch count - should be number > 0 <Error Code: 119>",
                  0, a.row);
        continue;
      }
      current_action_number = base + cnt;
      put(at, "\n");
      put(at, strf("%s\t<%s count=\"%d\">\n", i, tag, cnt));
    }
    // The saved key is emptied, so a key from an earlier round is not taken for the input of this
    // one.
    put(at, strf("%s\t\t<assign name=\"%s\" expr=\"''\" />\n", i, u.c_str()));
    put(at, strf("%s\t</%s>\n", i, tag));
    int close_type = noinput ? T_NOINPUT_END : T_NOMATCH_END;
    // Four lines were put, so at - 3 is the opening tag of this handler, and the first closing tag
    // after it belongs to the handler just written.
    int close = find_tag(close_type, nullptr, "", at - 3 > 0 ? at - 3 : 1);
    if (close) add_prompts(a.messages, close, false);
    // add_prompts takes its index by value, so close still points to where the prompts now begin.
    // The second lookup places the action behind them; otherwise a goto would leave the handler
    // before anything is played.
    close = find_tag(close_type, nullptr, "", at - 3 > 0 ? at - 3 : 1);
    if (close) add_action(a, close, 2, 0);
  }
  // This is just a message. With no plain handler in the field, VoiceXML falls back to the
  // handlers of the form or the document.
  if (!plain_noinput)
    write_err("NoInput action is not specified. Using system default behaviour. <Error Code: 119>", 2);
  if (!plain_nomatch)
    write_err("NoMatch action is not specified. Using system default behaviour. <Error Code: 119>", 2);
  return true;
}

// ---- actions ----

int Build::add_goto_operator(int index, bool with_comment, const std::string& indent) {
  // Marks the operator form as needed, as a goto to it is written here. The index comes by value,
  // so the moved position is returned for callers that go on writing.
  need_operator_dialog = true;
  if (with_comment) put(index, strf("%s\t<!--  Using default: transfer to operator -->\n", indent.c_str()));
  put(index, strf("%s\t<goto next=\"#%s\" />\n", indent.c_str(), "DLG__operator_"));
  return index;
}

// Used where a failed transfer or search shall fall back to the operator. It reports the row
// stored by add_action, so it has to be called after current_row is set.
bool Build::check_attendant_extension() {
  if (operator_ext_digits) return true;
  write_err("Unable to use 'Transfer to Attendant' because there is no attendant extension configured. <Error Code: 111> ",
            0, current_row);
  return false;
}

// Writes one action in front of index, and creates the extra forms that the action needs. Callers
// pass context 2 for the noinput and nomatch handlers and 1 for ordinary blocks; a no_repeat other
// than 0 refuses the repeat and wait actions. The names of the new forms use current_dialog_id and
// current_action_number, so both must be set before the call.
bool Build::add_action(const vx_action& action, int index, int context, int no_repeat) {
  current_row = action.row;
  const int row = action.row;
  std::string ind = get_indent(index);
  const char* i = ind.c_str();
  bool faulty = is_handler(action);
  bool result = true;
  // Writes the three switches as 1 or 0 in either case, so that a value from an earlier transfer
  // in the same call is overwritten.
  auto enable_flags = [&](bool g, bool n, bool e) {
    put(index, strf(g ? "\t%s<assign name=\"%s\" expr=\"1\" />\n" : "\t%s<assign name=\"%s\" expr=\"0\" />\n", i, "_VAR_enable_ugreeting"));
    put(index, strf(n ? "\t%s<assign name=\"%s\" expr=\"1\" />\n" : "\t%s<assign name=\"%s\" expr=\"0\" />\n", i, "_VAR_enable_uname"));
    put(index, strf(e ? "\t%s<assign name=\"%s\" expr=\"1\" />\n" : "\t%s<assign name=\"%s\" expr=\"0\" />\n", i, "_VAR_enable_uextesion"));
  };
  // Stores the name of the form to play after a failed transfer. An empty list keeps the shared
  // DLG__transferFailure_; otherwise a numbered form is created, the third one being
  // DLG_FailedTransferPrompts3. Writing goes on at the same index afterwards, so the new form must
  // be placed behind it.
  auto failure_prompts = [&](const vx_prompt_list& list) {
    std::string f = "_transferFailure_";
    if (!list.items.empty()) {
      f = strf("FailedTransferPrompts%d", ++failed_transfer_count);
      add_transfer_failure_prompts(f, list, "_transferFailure_", 122);
    }
    put(index, strf("\t%s<assign name=\"%s\" expr=\"'%s%s'\" />\n", i, "_VAR_transferFailurePrompt", "DLG_", f.c_str()));
  };
  switch (action.type) {
    case ACTION_GOTO: {
      const vx_goto_params* p = action.as<vx_goto_params>();
      std::string target = p ? p->dialog : std::string();
      // A bad target makes the result false, but the goto is still written, so that further
      // problems in the project can be reported in the same run.
      if (target.empty()) {
        write_err("while processing Goto. <Error Code: 111>", 0, row);
        result = false;
      }
      if (!check_dialog_reference(target)) {
        write_err("while processing Goto. <Error Code: 111>", 0, row);
        result = false;
      }
      put(index, strf("\t%s<goto next=\"#%s%s\" />\n", i, "DLG_", target.c_str()));
      break;
    }
    case ACTION_DISCONNECT:
      put(index, strf("\t%s<disconnect />\n", i));
      break;
    case ACTION_TRANSFER_TO_OPERATOR: {
      if (!operator_ext_digits) {
        write_err("There is no attendant extension configured. <Error Code: 111> ", 0, row);
        result = false;
      }
      // An action without parameters of its own falls back to this default object, so the code
      // below needs no null tests. The other cases use their kNone in the same way.
      static const vx_transfer_params kNone;
      const vx_transfer_params* p = action.as<vx_transfer_params>();
      create_attachdata(p ? *p : kNone, index);
      index = add_goto_operator(index, false, ind);
      break;
    }
    case ACTION_WEB_SERVER_REQUEST: {
      // The name joins dialog and action: action 2 of dialog 4 gives Web4_Act2, and the goto leads
      // to DLG_Web4_Act2. Language and fax actions name their forms by the same pattern.
      std::string w = strf("Web%d_Act%d", current_dialog_id, current_action_number);
      put(index, strf("\t%s<goto next=\"#%s%s\"  />\n", i, "DLG_", w.c_str()));
      static const vx_web_request_params kNone;
      const vx_web_request_params* p = action.as<vx_web_request_params>();
      add_web_request_dialog(w, p ? *p : kNone, action);
      add_web_request_failed_dialog(w, p ? *p : kNone);
      break;
    }
    case ACTION_CHANGE_LANGUAGE: {
      std::string l = strf("Lang%d_Act%d", current_dialog_id, current_action_number);
      put(index, strf("\t%s<goto next=\"#%s%s\"  />\n", i, "DLG_", l.c_str()));
      static const vx_language_params kNone;
      const vx_language_params* p = action.as<vx_language_params>();
      add_change_language_dialog(l, p ? *p : kNone);
      break;
    }
    case ACTION_FAX_ON_DEMAND: {
      static const vx_fax_params kNone;
      const vx_fax_params* p = action.as<vx_fax_params>();
      // The list comes before the goto, because text behind a goto is not run.
      add_fax_list(p ? *p : kNone, index, ind, row);
      std::string x = strf("Fax%d_Act%d", current_dialog_id, current_action_number);
      put(index, strf("\t%s<goto next=\"#%s%s\"  />\n", i, "DLG_", x.c_str()));
      add_send_fax_dialog(x, p ? *p : kNone);
      break;
    }
    case ACTION_REPEAT:
      // Repeat needs a menu to return to. This and the wait action return at once, before anything
      // of the action is written.
      if (no_repeat) {
        write_err("Not valid input_type. <Error Code: 111>", 0, row);
        return false;
      }
      if (dialog_prompt_count == 0 && action.messages.items.empty())
        write_err("A repeat prompt action has been selected but no prompt has been specified. <Error Code: 111>", 1, row);
      // The counter goes up first and is then compared: with a limit of 3, the fourth repeat makes
      // it 4 and ends the call. The comparison sign is escaped for XML.
      put(index, strf("\t%s<assign name=\"%s\" expr=\"%s + 1\" />\n", i, "_VAR_repeat_prompt", "_VAR_repeat_prompt"));
      put(index, strf("\t%s<if cond=\"%s &gt; %d\" > <disconnect /> </if>\n", i, "_VAR_repeat_prompt", cur_repeat_prompt_max));
      // Only a form that declares the variable may assign it.
      if (form_prompt_condition)
        put(index, strf("\t%s<assign name=\"%s\" expr=\"1\" />\n", i, "_VAR_prompt_condition"));
      // In a noinput or nomatch handler the menu field is still empty and is visited again anyway;
      // reprompt makes its prompts play. In an action block the field is already filled and must
      // be cleared before it can be visited again.
      if (faulty)
        put(index, strf("\t%s<reprompt />\n", i));
      else
        put(index, strf("\t%s<clear namelist=\"%s%s_menu\" />\n", i, "DLG_", current_dialog_name.c_str()));
      break;
    case ACTION_WAIT_FOR_INPUT:
      if (no_repeat) {
        write_err("Not valid input_type. <Error Code: 111>", 0, row);
        return false;
      }
      put(index, strf("\t%s<assign name=\"%s\" expr=\"%s + 1\" />\n", i, "_VAR_wait_input", "_VAR_wait_input"));
      put(index, strf("\t%s<if cond=\"%s &gt; %d\"><disconnect /></if>\n", i, "_VAR_wait_input", cur_wait_for_input_max));
      // Waiting returns to the menu without its prompts: 0 makes the cond written by
      // add_prompt_tag false, whereas repeat sets 1.
      if (form_prompt_condition)
        put(index, strf("\t%s<assign name=\"%s\" expr=\"0\" />\n", i, "_VAR_prompt_condition"));
      // A handler needs nothing more here, as its field is still unfilled, and without reprompt
      // the prompts stay silent.
      if (!faulty)
        put(index, strf("\t%s<clear namelist=\"%s%s_menu\" />\n", i, "DLG_", current_dialog_name.c_str()));
      break;
    case ACTION_TRANSFER:
    case ACTION_TRANSFER_TO_VM: {
      static const vx_transfer_params kNone;
      const vx_transfer_params* pp = action.as<vx_transfer_params>();
      const vx_transfer_params& p = pp ? *pp : kNone;
      enable_flags(p.enable_user_prompt, p.enable_user_name, p.enable_user_extension);
      put(index, "\n");
      // The destination is taken from the first source that fits: a fixed number, then a variable,
      // then the keys entered in another dialog. The number stands inside a script string in
      // quotes, so js_quoted has to treat it first.
      if (!p.phone.empty()) {
        put(index, strf("\t%s<assign name=\"%s\" expr=\"'%s'\" />\n", i, "_VAR_transfer_extension", js_quoted(p.phone).c_str()));
      } else if (!p.var_name.empty() && find_variable(p.var_name) >= 0) {
        // A name known both as a variable and as a dialog is read as the variable.
        put(index, strf("\t%s<assign name=\"%s\" expr=\"%s%s\" />\n", i, "_VAR_transfer_extension", "VAR_", p.var_name.c_str()));
      } else if (int di = find_dialog_index(p.var_name); !p.var_name.empty() && di >= 0) {
        if (dialog_input_type(di) != INPUT_USER) write_err("Only User Input dialogs allowed in Transfer. <Error Code: 111>");
        put(index, strf("\t%s<assign name=\"%s\" expr=\"%s%s_ui\" />\n", i, "_VAR_transfer_extension", "DLG_", p.var_name.c_str()));
      } else if (!p.var_name.empty()) {
        write_err("Unused dialog for transfer. <Error Code: 111>", 0, row);
      } else {
        write_err("No valid transfer destination specified. <Error Code: 111> ", 0, row);
      }
      // A voice mail transfer picks the greeting by a fixed id, a variable or the input of a
      // dialog, and then packs it into the destination.
      if (action.type == ACTION_TRANSFER_TO_VM) {
        if (p.greeting_var.empty()) {
          put(index, strf("\t%s<assign name=\"%s\" expr=\"'%d'\" />\n", i, "_VAR_voicemail_greeting", p.greeting_id));
          if (p.disconnect_after_greeting)
            put(index, strf("\t%s<assign name=\"%s\" expr=\"'%c'\" />\n", i, "_VAR_disconnect_after_greeting", 'p'));
        } else if (find_variable(p.greeting_var) >= 0) {
          put(index, strf("\t%s<assign name=\"%s\" expr=\"%s%s\" />\n", i, "_VAR_voicemail_greeting", "VAR_", p.greeting_var.c_str()));
        } else if (int di = find_dialog_index(p.greeting_var); di >= 0) {
          if (dialog_input_type(di) != INPUT_USER)
            write_err("Only User Input dialogs allowed in Transfer (vm greeting). <Error Code: 111>");
          put(index, strf("\t%s<assign name=\"%s\" expr=\"%s%s_ui\" />\n", i, "_VAR_voicemail_greeting", "DLG_", p.greeting_var.c_str()));
        } else {
          write_err("Unused dialog for transfer (vm greeting). <Error Code: 111>", 0, row);
        }
        // With extension 205, greeting 1 and disconnect after the greeting, the variable becomes
        // Voice.Mail.205.1.p; without the disconnect it is Voice.Mail.205.1. The assignment reads
        // the old value of _VAR_transfer_extension, so it must come after the one that stores the
        // plain number.
        std::string tail = p.disconnect_after_greeting ? strf(" + '.' + %s", "_VAR_disconnect_after_greeting") : std::string();
        put(index, strf("\t%s<assign name=\"%s\" expr=\"'Voice.Mail.' + %s + '.' + %s%s\" />\n", i, "_VAR_transfer_extension",
                        "_VAR_transfer_extension", "_VAR_voicemail_greeting", tail.c_str()));
      }
      failure_prompts(p.messages_on_failure);
      // The reaction is stored as the number of the action, in quotes. For a goto the target is
      // stored as well, since the jump happens later and outside this block.
      put(index, strf("\t%s<assign name=\"%s\" expr=\"'%d'\" />\n", i, "_VAR_action_onfailed", p.on_fail_action));
      switch (p.on_fail_action) {
        case ACTION_GOTO:
          if (current_input_type != INPUT_USER && !check_dialog_reference(p.on_fail_dialog))
            write_err("wrong Goto reference on OnFailed in Transfer. <Error Code: 111>", 0, row);
          put(index, "\n");
          put(index, strf("\t%s<assign name=\"%s\" expr=\"'%s%s'\" />\n", i, "_VAR_return_point_onfailed", "DLG_", p.on_fail_dialog.c_str()));
          break;
        case ACTION_TRANSFER_TO_OPERATOR: check_attendant_extension(); break;
        case ACTION_DISCONNECT: break;
        default: write_err("wrong reaction on failed. <Error Code: 111>", 0, row);
      }
      create_attachdata(p, index);
      // The transfer itself is not written here. The values go into variables and the shared form
      // DLG__attachdata_ takes over, so this goto has to be the last line.
      put(index, strf("\n\t%s<goto next=\"#%s%s\" />\n", i, "DLG_", "_attachdata_"));
      break;
    }
    case ACTION_DIAL_BY_NAME: {
      static const vx_dial_by_name_params kNone;
      const vx_dial_by_name_params* pp = action.as<vx_dial_by_name_params>();
      const vx_dial_by_name_params& p = pp ? *pp : kNone;
      if (p.on_not_found_action == ACTION_UNDEFINED) {
        write_err("DialByName do not specified Not Found action. <Error Code: 111> ", 0, row);
        result = false;
      }
      // The values match the entry dialog: 1 is the last name, 2 the first name, and 3 makes that
      // dialog ask the caller.
      const char* lf = p.lookup_type == LOOKUP_LAST_NAME ? "1" : p.lookup_type == LOOKUP_FIRST_NAME ? "2" : "3";
      put(index, strf("\t%s<assign name=\"%s\" expr=\"%s\" />\n", i, "_VAR_last_first", lf));
      // The value written to _VAR_dbn_algorithm decides which search form the entry dialog opens.
      // An unknown scenario gets the same two values as scenario 1, with a message.
      if (p.scenario == 1) {
        put(index, strf("\t%s<assign name=\"%s\" expr=\"1\" />\n", i, "_VAR_dbn_notify"));
        put(index, strf("\t%s<assign name=\"%s\" expr=\"1\" />\n", i, "_VAR_dbn_algorithm"));
      } else if (p.scenario == 2) {
        put(index, strf("\t%s<assign name=\"%s\" expr=\"0\" />\n", i, "_VAR_dbn_notify"));
        put(index, strf("\t%s<assign name=\"%s\" expr=\"2\" />\n", i, "_VAR_dbn_algorithm"));
      } else {
        put(index, strf("\t%s<assign name=\"%s\" expr=\"1\" />\n", i, "_VAR_dbn_notify"));
        write_err("Scenario is not specified. Using default. <Error Code: 111>", 1, row);
        put(index, strf("\t%s<assign name=\"%s\" expr=\"1\" />\n", i, "_VAR_dbn_algorithm"));
      }
      // Zero counts as not set and becomes 3 attempts, a negative number becomes 10000, and a
      // positive one is used as it is.
      if (p.attempts == 0) {
        write_err("Number of attempts is not specified. Using default. <Error Code: 111> ", 1, row);
        put(index, strf("\t%s<assign name=\"%s\" expr=\"3\" />\n", i, "_VAR_dbn_attempts"));
      } else if (p.attempts < 0) {
        put(index, strf("\t%s<assign name=\"%s\" expr=\"10000\" />\n", i, "_VAR_dbn_attempts"));
      } else {
        put(index, strf("\t%s<assign name=\"%s\" expr=\"%d\" />\n", i, "_VAR_dbn_attempts", p.attempts));
      }
      put(index, "\n");
      enable_flags(p.enable_user_prompt, p.enable_user_name, p.enable_user_extension);
      put(index, "\n");
      std::string nf = "_dialbynameNotFound_";
      // Works like the failure prompts: an empty list keeps the shared form
      // DLG__dialbynameNotFound_, otherwise a numbered form such as DLG_DBNNotFoundPrompts1 is
      // created and its name stored.
      if (!p.messages_on_not_found.items.empty()) {
        nf = strf("DBNNotFoundPrompts%d", ++dbn_not_found_count);
        add_transfer_failure_prompts(nf, p.messages_on_not_found, "_dialbynameNotFound_", 123);
      }
      put(index, strf("\t%s<assign name=\"%s\" expr=\"'%s%s'\" />\n", i, "_VAR_dbnNotFoundPrompt", "DLG_", nf.c_str()));
      failure_prompts(p.messages_on_transfer_failure);
      put(index, strf("\t%s<assign name=\"%s\" expr=\"'%d'\" />\n", i, "_VAR_action_onfailed", p.on_fail_action));
      switch (p.on_fail_action) {
        case ACTION_GOTO:
          if (!check_dialog_reference(p.on_fail_dialog))
            write_err("wrong Goto reference on OnFailed in DialByName. <Error Code: 111>", 0, row);
          put(index, "\n");
          put(index, strf("\t%s<assign name=\"%s\" expr=\"'%s%s'\" />\n", i, "_VAR_return_point_onfailed", "DLG_", p.on_fail_dialog.c_str()));
          break;
        case ACTION_TRANSFER_TO_OPERATOR: check_attendant_extension(); break;
        case ACTION_DISCONNECT: break;
        default: write_err("wrong reaction on failed transfer in DialByName. <Error Code: 111>", 0, row);
      }
      put(index, "\n");
      // This form is created for each dial-by-name action, even with an empty prompt list, and its
      // name is stored in _VAR_after_dialbyname further down.
      std::string after = strf("AfterDialByNameDialog%d", ++after_dbn_count);
      add_after_dialbyname_dialog(after, p.messages_on_transfer);
      // In a noinput or nomatch handler the result is false, yet the text is written to the end.
      if (context == 2) {
        write_err("DialByName is useless as action for faulty input. <Error Code: 111>", 1, row);
        result = false;
      }
      put(index, strf("\t%s<assign name=\"%s\" expr=\"'%d'\" />\n", i, "_VAR_action_onnotfound", p.on_not_found_action));
      switch (p.on_not_found_action) {
        case ACTION_GOTO:
          if (!check_dialog_reference(p.on_not_found_dialog))
            write_err("wrong Goto reference on NotFound in DialByName. <Error Code: 111>", 0, row);
          put(index, strf("\t%s<assign name=\"%s\" expr=\"'%s%s'\" />\n", i, "_VAR_return_point_onnotfound", "DLG_", p.on_not_found_dialog.c_str()));
          break;
        case ACTION_TRANSFER_TO_OPERATOR: check_attendant_extension(); break;
        case ACTION_DISCONNECT: break;
        default: write_err("wrong reaction OnNotFound action. <Error Code: 111>", 0, row);
      }
      // The shared search form learns from these variables where to go on, so they have to be
      // assigned before the goto that follows.
      put(index, strf("\t%s<assign name=\"%s\" expr=\"'%s%s'\" />\n", i, "_VAR_after_dialbyname", "DLG_", after.c_str()));
      put(index, "\n");
      put(index, strf("\t%s<goto next=\"#%s%s\" />\n", i, "DLG_", "_dialbyname_"));
      break;
    }
    case ACTION_ASSIGN: {
      static const vx_assign_params kNone;
      const vx_assign_params* pp = action.as<vx_assign_params>();
      const vx_assign_params& p = pp ? *pp : kNone;
      std::string t = "DLG_" + p.dialog;
      if (p.dialog.empty()) {
        write_err("while processing Assign. <Error Code: 111>", 0, row);
        result = false;
      }
      if (!check_dialog_reference(p.dialog)) write_err("while processing Assign. <Error Code: 111>", 0, row);
      // The assignments may take several lines, so the moved index is taken back. The test behind
      // them reads the error code they leave and must stay after them.
      index = add_AssignAction(index, p.assigns, action);
      put(index, strf("\t%s<if cond=\"%s%s == '0'\" >\n", i, "VAR_", "__ERR_CODE__"));
      put(index, strf("\t\t%s<goto next=\"#%s\" />\n", i, t.c_str()));
      put(index, strf("\t%s<else />\n", i));
      // Without a dialog for failures both branches lead to the same target. The joined temporary
      // string lives until strf has returned, so its pointer is valid for the call.
      put(index, strf("\t\t%s<goto next=\"#%s\" />\n", i, p.on_fail_dialog.empty() ? t.c_str() : ("DLG_" + p.on_fail_dialog).c_str()));
      put(index, strf("\t%s</if>\n", i));
      break;
    }
    default:
      write_err("No valid actionType is specified. <Error Code: 111>", 0, row);
      result = false;
  }
  return result;
}

// ---- prompt and action blocks ----

bool Build::add_play_prompts_block(const vx_prompt_list& prompts, const std::string& id) {
  // Plays the prompts in a block of its own at the end of the form. An empty list writes nothing
  // and returns false without a message, so an empty block is not left behind.
  if (prompts.items.empty()) return false;
  int at = form_end(id);
  if (!at) {
    write_err("tag is not found. <Error Code: 114>");
    return false;
  }
  std::string i = get_indent(at);
  put(at, "\n");
  put(at, strf("\t%s<block name=\"%s%s_play_prompts\">\n", i.c_str(), "DLG_", id.c_str()));
  put(at, strf("\t%s</block>\n", i.c_str()));
  // Three lines were put, so at - 2 is the opening block tag, and the search finds the end of this
  // very block.
  int close = find_tag(T_BLOCK_END, nullptr, "", at - 2);
  if (!close || !add_prompts(prompts, close, false)) {
    write_err("Unable to add prompts. <Error Code: 114> ");
    return false;
  }
  return true;
}

// Serves a dialog that runs one action without waiting for input. The prompts come first and the
// action after them, in the block DLG_<id>_action0.
bool Build::add_action0_block(const vx_action& action, const std::string& id) {
  int at = form_end(id);
  if (!at) {
    write_err("tag is not found. <Error Code: 115>", 0, action.row);
    return false;
  }
  std::string i = get_indent(at);
  put(at, "\n");
  put(at, strf("\t%s<block name=\"%s%s_action0\">\n", i.c_str(), "DLG_", id.c_str()));
  put(at, strf("\t%s</block>\n", i.c_str()));
  int close = find_tag(T_BLOCK_END, nullptr, "", at - 2);
  // The result is not used: an action without messages is normal and also gives false.
  if (close) add_prompts(action.messages, close, false);
  close = find_tag(T_BLOCK_END, nullptr, "", at - 2);
  // Must be set before add_action, which builds the number into the names of new forms. The pass
  // argument 1 at the end refuses repeat and wait, as there is no menu here.
  current_action_number = 0;
  if (close) add_action(action, close, 1, 1);
  return true;
}

// Writes a block for each real input, named DLG_<id>_action1 and so on. The jumps of the menu, the
// variable check and the call record build these names at run time from a number, so the count
// here must skip handlers as they do.
bool Build::add_input_action_blocks(const std::vector<vx_action>& actions, const std::string& id, int input_type) {
  if (actions.empty()) {
    write_err("No actions for dialog specified. <Error Code: 118> ");
    return false;
  }
  int at = form_end(id);
  if (!at) return false;
  int k = 0;
  current_action_number = 0;
  for (const vx_action& a : actions) {
    if (is_handler(a)) continue;
    // A wrong input is reported with its row, but its block is still written, which keeps the
    // numbers of the later blocks in step.
    if (!check_dtmf_text(normalize_answer(a.input), input_type))
      write_err("Wrong user input specified. <Error Code: 118> ", 0, a.row);
    current_action_number = ++k;
    std::string i = get_indent(at);
    put(at, "\n");
    put(at, strf("%s\t<block name=\"%s%s_action%d\">\n", i.c_str(), "DLG_", id.c_str(), k));
    put(at, strf("%s\t</block>\n", i.c_str()));
    int close = find_tag(T_BLOCK_END, nullptr, "", at - 2);
    if (close) add_prompts(a.messages, close, false);
    close = find_tag(T_BLOCK_END, nullptr, "", at - 2);
    // The input type itself serves as the no_repeat argument, so repeat and wait are open to the
    // type whose value is 0.
    if (close) add_action(a, close, 1, input_type);
    // The action has added lines, so at is out of date. Searching from the end of this block finds
    // the end of the same form and not that of an earlier one.
    at = find_tag(T_FORM_END, nullptr, "", close ? close : at - 2);
    if (!at) break;
  }
  return true;
}

// ---- variable checks ----

bool Build::add_variable_check(const std::string& source, const std::vector<vx_action>& actions,
                               const std::string& id, int input_type) {
  // The kind tells the script function how to compare: 1 for numbers, 2 for dates, 3 for times and
  // 0 for the rest, including input from a dialog. A var_type of -1 means that the source is a
  // dialog, and the inputs are then not checked against a type.
  int kind = 0;
  int var_type = -1;
  bool time_src = false, date_src = false;
  // Dialogs are tried before variables, so a dialog wins if both have the name.
  if (int di = find_dialog_index(source); di >= 0) {
    if (dialog_input_type(di) != INPUT_USER) {
      write_err("Wrong type for dialog. <Error Code: 117>");
      return false;
    }
  } else if (int k = find_variable(source); k >= 0) {
    if (source == "__TIME__") time_src = time_used = true;
    if (source == "__DATE__") date_src = date_used = true;
    var_type = var_table[k].type;
    kind = (var_type == VAR_NUMBER || var_type == VAR_INTEGER) ? 1 : var_type == VAR_DATE ? 2 : var_type == VAR_TIME ? 3 : 0;
  } else {
    write_err("Unknown variable source for dialog specified. <Error Code: 117>");
    return false;
  }
  if (actions.empty()) {
    write_err("No actions for dialog specified. <Error Code: 117>");
    return false;
  }
  if (!check_unique_inputs(actions)) return false;
  int at = form_end(id);
  if (!at) {
    write_err("tag is not found. <Error Code: 117>");
    return false;
  }
  const std::string a_prefix = "DLG_" + id + "_action";
  // The value to test is a project variable or the saved keys of another dialog.
  const std::string e = input_type == INPUT_VARIABLE_SOURCE ? "VAR_" + source : "DLG_" + source + "_ui";
  std::string ind = get_indent(at);
  put(at, "\n");
  // Declared in the form and not in the block, because the filled part of OBJ_insertCDR also reads
  // result to find the action.
  put(at, strf("%s\t<var name=\"result\" />\n", ind.c_str()));
  put(at, strf("%s\t<block name=\"%s%s_validate\">\n", ind.c_str(), "DLG_", id.c_str()));
  put(at, strf("%s\t</block>\n", ind.c_str()));
  // at stands behind the closing block tag, so one line back is that tag, and the lines put at b
  // land inside the block.
  int b = at - 1;
  std::string jind = get_indent(b);
  const char* j = jind.c_str();
  put(b, strf("%s\t<var name=\"varlist\" />\n", j));
  std::string p = strf("%s\t<assign name=\"varlist\" expr=\"'", j);
  current_action_number = 0;
  for (const vx_action& a : actions) {
    if (is_handler(a)) continue;
    std::string pat = normalize_answer(a.input);
    if (var_type >= 0) {
      bool ok = true;
      switch (var_type) {
        case VAR_STRING: ok = check_text(pat); break;
        case VAR_NUMBER: ok = is_number_value(pat); break;
        case VAR_INTEGER: ok = is_integer_value(pat); break;
        case VAR_DATE: ok = is_date_value(pat, true); break;
        case VAR_TIME: ok = is_time_value(pat, true); break;
        default: break;
      }
      // The mismatch is reported and the pattern is kept, so positions in the list still match the
      // block numbers.
      if (!ok) write_err("Type of variable doesn't match. <Error Code: 117>", 0, a.row);
    }
    // Long lists are put in pieces of about 300 characters. A piece ends without a line break, so
    // the quoted string goes on unbroken in the next one.
    if (p.size() + pat.size() + 25 > 300) {
      put(b, p);
      p.clear();
    }
    // The inputs 100 and 200 give the list '100;200;'. A value of 200 has to come back as position
    // 2, which leads to DLG_<id>_action2.
    p += pat + ";";
    ++current_action_number;
  }
  p += "'\" />\n";
  put(b, p);
  // The current time or date is stored just before the comparison, so the check uses the moment of
  // the call and not an older value.
  if (time_src) put(b, strf("%s\t<assign name=\"%s%s\" expr=\"JSGgetTime()\"/>\n", j, "VAR_", "__TIME__"));
  if (date_src) put(b, strf("%s\t<assign name=\"%s%s\" expr=\"JSGgetDate()\"/>\n", j, "VAR_", "__DATE__"));
  put(b, strf("\n%s\t<!-- Checking for Empty input -->\n", j));
  // An empty value is sorted out before the match, so it ends in the NoInput block and not in
  // NoMatch.
  put(b, strf("%s\t<if cond = \"%s == undefined || %s == ''\">\n", j, e.c_str(), e.c_str()));
  put(b, strf("%s\t\t<goto nextitem = \"%sNoInput\" />\n", j, a_prefix.c_str()));
  put(b, strf("%s\t</if>\n", j));
  put(b, strf("\n%s\t<assign name=\"result\" expr=\"JSGfindMatch(%s, varlist, %d)\" />\n", j, e.c_str(), kind));
  put(b, strf("\n%s\t<!-- Checking for No Match input -->\n", j));
  put(b, strf("%s\t<if cond = \"result == '0'\">\n", j));
  put(b, strf("%s\t\t<goto nextitem = \"%sNoMatch\" />\n", j, a_prefix.c_str()));
  put(b, strf("%s\t<else />\n", j));
  put(b, strf("%s\t</if>\n\n", j));
  put(b, strf("%s\t<!-- Result matches. -->\n", j));
  // result counts from 1 and the record texts from 0, hence the minus 1. With call records the
  // jump to the action is left to OBJ_insertCDR.
  if (dialog_has_cdr) {
    put(b, strf("%s\t<assign name=\"%s\" expr=\"result - 1\" />\n", j, "_VAR_CDRaction"));
    put(b, strf("%s\t<goto nextitem=\"%sinsertCDR\" />\n", j, "OBJ_"));
  } else {
    put(b, strf("%s\t<goto expritem=\"'%s%s_action' + result\" />\n", j, "DLG_", id.c_str()));
  }
  at = find_tag(T_FORM_END, nullptr, "", b);
  if (!at) return false;
  std::string kind_ind = get_indent(at);
  const char* k = kind_ind.c_str();
  put(at, "\n");
  // Both blocks are written even if the project has no such handlers, since the tests above jump
  // to them by name. They are filled below.
  put(at, strf("%s\t<block name=\"%sNoInput\">\n", k, a_prefix.c_str()));
  put(at, strf("%s\t</block>\n", k));
  put(at, "\n");
  put(at, strf("%s\t<block name=\"%sNoMatch\">\n", k, a_prefix.c_str()));
  put(at, strf("%s\t</block>\n", k));
  bool have_noinput = false, have_nomatch = false;
  // Finds the end of a named block, starting from its own form. It is called afresh before each
  // insertion, because earlier prompts and actions have shifted the lines.
  auto block_end = [&](const std::string& name) {
    int f = find_tag(T_FORM, "id", "DLG_" + id, 0);
    int blk = f ? find_tag(T_BLOCK, "name", name, f) : 0;
    return blk ? find_tag(T_BLOCK_END, nullptr, "", blk) : 0;
  };
  for (const vx_action& a : actions) {
    std::string n = normalize_answer(a.input);
    bool noinput = n.find("noinput") != std::string::npos;
    bool nomatch = !noinput && n.find("nomatch") != std::string::npos;
    if (!noinput && !nomatch) continue;
    // The check tests a value once and does not collect repeated attempts, so a handler with a
    // count is reported and left out.
    if (n.size() > 7) {
      write_err(noinput ? "NoInput with count - is useless. Skipping. <Error Code: 117>"
                        : "NoMatch with count - useless. Skipping ... <Error Code: 117>",
                1, a.row);
      continue;
    }
    current_action_number = noinput ? 2001 : 2101;
    (noinput ? have_noinput : have_nomatch) = true;
    std::string name = a_prefix + (noinput ? "NoInput" : "NoMatch");
    int close = block_end(name);
    if (close) add_prompts(a.messages, close, false);
    close = block_end(name);
    // Context 2 marks a faulty input, and the last argument refuses repeat and wait, as this form
    // has no menu field.
    if (close) add_action(a, close, 2, 1);
  }
  // An empty block would let the form run on into the next item, so a missing handler is replaced
  // by a transfer to the operator. This also marks the operator form as needed.
  if (!have_noinput) {
    write_err("Setting default NoInput responce. <Error Code: 117>", 1);
    if (int close = block_end(a_prefix + "NoInput")) add_goto_operator(close, true, get_indent(close));
  }
  if (!have_nomatch) {
    write_err("Setting default NoMatch responce. <Error Code: 117>", 1);
    if (int close = block_end(a_prefix + "NoMatch")) add_goto_operator(close, true, get_indent(close));
  }
  return true;
}

// ---- call-detail records ----

bool Build::add_cdr_actions_script(const std::string& id, const std::vector<vx_action>& actions) {
  // Writes the action descriptions as a script array at document level, such as S_MainCDRactions =
  // ["Sales", "Support"]. Handlers are left out, so the first real input has index 0, which
  // matches _VAR_CDRaction.
  if (actions.empty()) {
    write_err("No actions for dialog specified. <Error Code: 118> ");
    return false;
  }
  int inputs = 0;
  for (const vx_action& a : actions)
    if (!is_handler(a)) ++inputs;
  if (inputs == 0) return false;
  int at = find_tag(T_VXML_END, nullptr, "", 0);
  if (!at) {
    write_err("tag is not found. <Error Code: 120>");
    return false;
  }
  put(at, "<script>");
  std::string t = strf("S_%sCDRactions = [", id.c_str());
  bool first = true;
  for (const vx_action& a : actions) {
    if (is_handler(a)) continue;
    std::string v;
    if (!vxml_substitute(a.formatted_action, v) || v.size() > 975) {
      write_err("Wrong value from [vxml_substitute]. <Error Code: 120>");
      return false;
    }
    // Splits the array text at about 300 characters. The piece is put before the comma is added,
    // so the next one starts with the comma, and the array stays valid.
    if (v.size() + t.size() + 25 >= 300) {
      put(at, t);
      t.clear();
    }
    t += first ? "\"" : ", \"";
    first = false;
    t += v + "\"";
  }
  t += "]";
  put(at, t);
  put(at, "</script>\n");
  put(at, "\n");
  return true;
}

// Adds the object that stores the call record and then jumps to the action. The menu and the
// variable check go to it by the name OBJ_insertCDR, after they have set _VAR_CDRaction.
bool Build::add_insert_cdr_object(const std::string& id, const std::vector<vx_action>& actions,
                                  int input_type, const std::string& source) {
  if (actions.empty()) {
    write_err("No actions for dialog specified. <Error Code: 118> ");
    return false;
  }
  int at = form_end(id);
  if (!at) return false;
  std::string i = get_indent(at);
  put(at, strf("\n%s\t<object name=\"%sinsertCDR\" classid=\"%s.insertCDR\" >\n", i.c_str(), "OBJ_", "vedavo"));
  put(at, strf("%s\t</object>\n", i.c_str()));
  // Two texts were put, so the search starts at the opening object tag and finds its end. The
  // parameters and the filled part go in front of that.
  int obj = find_tag(T_OBJECT_END, nullptr, "", at - 2);
  if (!obj) return false;
  std::string jj = get_indent(obj);
  const char* j = jj.c_str();
  put(obj, strf("%s\t<param name=\"dlg_name\" expr=\"'%s'\" />\n", j, id.c_str()));
  // The recorded input is empty for a dialog without input, the variable's value for a variable
  // source, and the saved keys of a dialog otherwise.
  if (input_type == INPUT_NONE)
    put(obj, strf("%s\t<param name=\"dlg_input\" expr=\"''\" />\n", j));
  else if (input_type == INPUT_VARIABLE_SOURCE)
    put(obj, strf("%s\t<param name=\"dlg_input\" expr=\"%s%s\" />\n", j, "VAR_", source.c_str()));
  else
    put(obj, strf("%s\t<param name=\"dlg_input\" expr=\"%s%s_ui\" />\n", j, "DLG_", source.c_str()));
  // A dialog without input has a single description to report, so index 0 is fixed; the others use
  // the index stored before the jump here.
  if (input_type == INPUT_NONE)
    put(obj, strf("%s\t<param name=\"act_description\" expr=\"S_%sCDRactions[0]\" />\n", j, id.c_str()));
  else
    put(obj, strf("%s\t<param name=\"act_description\" expr=\"S_%sCDRactions[%s]\" />\n", j, id.c_str(), "_VAR_CDRaction"));
  put(obj, "\n");
  put(obj, strf("%s\t<filled>\n", j));
  // Menus continue by the number in the menu field, checks by result; both name the same numbered
  // blocks. Without input there is no jump, and the form goes on with its next unvisited item.
  if (input_type == INPUT_USER)
    put(obj, strf("%s\t\t<goto expritem=\"'%s%s_action' + %s%s_menu\" />\n", j, "DLG_", id.c_str(), "DLG_", id.c_str()));
  else if (input_type != INPUT_NONE)
    put(obj, strf("%s\t\t<goto expritem=\"'%s%s_action' + result\" />\n", j, "DLG_", id.c_str()));
  put(obj, strf("%s\t</filled>\n", j));
  return true;
}

}  // namespace vxml
