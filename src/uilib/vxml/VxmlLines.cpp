// The line table, error rows, dialog names and identifiers, and the variable table of a build.
#include <cstdio>
#include <cstring>
#include <fstream>

#include "uilib/vxml/VxmlBuild.h"

namespace vxml {

// Holds the VoiceXML document as a vector of text lines and edits it by locating a tag with
// find_tag and inserting beside it, with line_types caching the tag type of each line. Problems go
// through write_err, which prints them, stores an error row under current_dialog_id and, at
// severity 0, clears output_allowed. Dialog names are turned into identifiers by
// build_dialog_id_list, which has to run before resolve_dialog_references swaps names for
// identifiers in the dialogs; the checks that look up identifiers depend on both. Callers treat
// index 0 from the tag searches as "not found".
Build::Build() = default;

// Writes by length rather than as a C string, so an embedded zero byte does not cut the text, and
// flushes at once so that messages appear while the build is still running.
void console(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

// Derives the console text from the row text: severity 0 gets the error prefix, any other value
// the warning prefix. Callers whose printed wording differs from the stored wording use the
// four-argument form directly.
void Build::write_err(const std::string& text, int severity, int row) {
  write_err(text, severity, row, (severity == 0 ? "ERROR !! " : "WARNING !! ") + text + "\n");
}

void Build::write_err(const std::string& text, int severity, int row, const std::string& printed) {
  console(printed);
  // Value initialization zeroes the whole row, so fields not assigned below hold zeros.
  TVXML_BUILD_ERR e{};
  e.Error_Code = 1;
  e.DialogID = current_dialog_id;
  e.Severity = severity;
  e.Row = row;
  // Bounded copy: text longer than ErrorStr is cut and still zero-terminated. The format string
  // keeps percent signs in the message from being interpreted.
  std::snprintf(e.ErrorStr, sizeof e.ErrorStr, "%s", text.c_str());
  errors.push_back(e);
  // One error of severity 0 is enough to bar the output; nothing in this function sets the flag
  // back, and warnings leave it alone.
  if (severity == 0) output_allowed = false;
}

// Starts a document of four lines whose last, at index 3, closes the vxml element. Later forms are
// inserted in front of that line, which is why add_form needs this skeleton first.
bool Build::load_skeleton() {
  lines = {"<?xml version=\"1.0\"?>\n", "<vxml version=\"1.0\">\n", "\n", "</vxml>\n"};
  // -1 marks a line whose tag type has not been worked out yet; find_tag fills it in when it first
  // meets the line.
  line_types.assign(lines.size(), -1);
  return true;
}

// Reports a table that has reached the limit but still returns the true count, so the caller has
// to look at the error state to notice.
int Build::line_count() {
  int n = static_cast<int>(lines.size());
  if (n >= MAX_VXML_LINES) write_err("Exceeding MAX_VXML_LINES size. <Error Code: 107>");
  return n;
}

// Inserts before the line now at index; index equal to the line count appends. A refused insertion
// leaves the table unchanged, records an error and returns false.
bool Build::insert_line(int index, const std::string& text) {
  int n = static_cast<int>(lines.size());
  if (index < 0 || index > n) {
    write_err("Wrong input <Error Code: 106>", 0, -1, "ERROR !! Wrong input <Error Code: 106>");
    return false;
  }
  // Refuses while one slot is still free, so insertions through here never bring the count up to
  // MAX_VXML_LINES, the value at which line_count complains.
  if (n >= MAX_VXML_LINES - 1) {
    write_err("Exceeding MAX_VXML_LINES size. <Error Code: 107>");
    return false;
  }
  lines.insert(lines.begin() + index, text);
  // Keeps the type cache aligned with the lines. If the sizes had already drifted apart the cache
  // is left as it is, and find_tag discards it on its next search.
  if (line_types.size() + 1 == lines.size()) line_types.insert(line_types.begin() + index, -1);
  return true;
}

int Build::find_tag(int type, const char* attribute, const std::string& value, int start) {
  int n = static_cast<int>(lines.size());
  if (start < 0 || start >= n) {
    write_err("Out of bounds. <Error Code: 108> ");
    return 0;
  }
  // Differing sizes mean that lines were changed without updating the cache, so every type is
  // forgotten and worked out again.
  if (line_types.size() != lines.size()) line_types.assign(lines.size(), -1);
  // A value without blanks and equals signs stands in the raw line as it does in the clean one.
  const bool quick_reject = attribute && value.find_first_of(" \t=") == std::string::npos;
  std::string v;
  for (int i = start; i < n; ++i) {
    // A reference, so the type computed below is stored in the cache and later searches skip the
    // classification.
    signed char& t = line_types[static_cast<size_t>(i)];
    if (t < 0) {
      // The tag type depends only on the text after the leading white space.
      const std::string& l = lines[static_cast<size_t>(i)];
      size_t k = l.find_first_not_of(" \t\r\n\v\f");
      // Twelve characters from the first non-blank one are handed to get_tag_type, which spares
      // copying long lines. A blank line gets type 0.
      t = static_cast<signed char>(k == std::string::npos ? 0 : get_tag_type(l.substr(k, 12)));
    }
    if (t != type) continue;
    if (!attribute) return i;
    // Cheap substring test before the costly clean-up. It can only rule lines out; the exact
    // comparison of the attribute follows below.
    if (quick_reject && lines[i].find(value) == std::string::npos) continue;
    std::string clean = clean_line_representation(lines[i]);
    if (get_value_of(clean, attribute, v) && v == value) return i;
  }
  return 0;
}

// Returns the leading tabs of a line, at most 99, so that a new line can be indented like an
// existing one. Leading spaces do not count, and an index outside the table gives the empty text.
std::string Build::get_indent(int index) const {
  std::string out;
  if (index < 0 || index >= static_cast<int>(lines.size())) return out;
  for (char c : lines[index]) {
    if (c != '\t' || out.size() >= 99) break;
    out += c;
  }
  return out;
}

std::string Build::document_text() const {
  std::string out;
  for (const std::string& l : lines)
    for (char c : l) {
      // Lines are stored with a bare line feed; the carriage return is added here, so a stored
      // line must not carry its own or it would be doubled.
      if (c == '\n') out += '\r';
      out += c;
    }
  return out;
}

bool Build::save_file(const std::string& path) {
  // Binary mode keeps the line ends exactly as document_text made them; text mode could translate
  // them again on some platforms.
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) {
    write_err(" Unable to open file. EXIT <Error Code: 103>", 0, -1, "ERROR !! Unable to open file. EXIT ... <Error Code: 103>\n");
    return false;
  }
  std::string text = document_text();
  f.write(text.data(), static_cast<std::streamsize>(text.size()));
  f.close();
  // Checked after close because buffered data may reach the disk only then, and a full disk would
  // otherwise go unnoticed.
  if (!f) {
    write_err(" Unable to open file. EXIT <Error Code: 103>", 0, -1, "ERROR !! Unable to open file. EXIT ... <Error Code: 103>\n");
    return false;
  }
  return true;
}

// Adds an empty form for the dialog just before the closing vxml line and returns the index of the
// form's opening line, or 0 on failure. In a fresh skeleton the closing line is at index 3, so the
// first form starts at 3.
int Build::add_form(const std::string& name) {
  int end = find_tag(T_VXML_END, nullptr, "", 0);
  if (!end) {
    write_err("tag is not found <Error Code: 104>");
    return 0;
  }
  // A separate cursor for the insertions; end keeps its value because it is the index to return.
  int at = end;
  put(at, strf("<form id=\"%s%s\">\n", "DLG_", name.c_str()));
  if (prompt_condition) put(at, strf("<var name=\"%s\" expr=\"1\"/>\n", "_VAR_prompt_condition"));
  put(at, strf("</form>  <!-- End of dialog - \"%s%s\" -->\n", "DLG_", name.c_str()));
  put(at, "\n");
  return end;
}

// Declares the dialog's _ui variable in front of its form, that is at document level, and returns
// the index of the line that ends the form, or 0 if the form is missing.
int Build::add_dialog_ui_variable(const std::string& name) {
  int form = find_tag(T_FORM, "id", "DLG_" + name, 0);
  if (!form) {
    write_err("tag is not found <Error Code: 105>");
    return 0;
  }
  insert_line(form, strf("<var name=\"%s%s_ui\" expr=\"''\"/>\n", "DLG_", name.c_str()));
  // The insertion pushed the form's opening line from form to form + 1, so the search for its end
  // starts there.
  return find_tag(T_FORM_END, nullptr, "", form + 1);
}

// Same search as in add_dialog_ui_variable, but a missing form quietly gives 0 without an error
// row.
int Build::form_end(const std::string& name) {
  int form = find_tag(T_FORM, "id", "DLG_" + name, 0);
  if (!form) return 0;
  return find_tag(T_FORM_END, nullptr, "", form);
}

// Decides whether text may serve as key input. Empty text is refused; a dialog fed by a variable
// takes any other text; user input and input from a dialog take digits, #, * and ?; the remaining
// input types take nothing.
bool Build::check_dtmf_text(const std::string& text, int input_type) {
  if (text.empty()) return false;
  if (input_type == INPUT_VARIABLE_SOURCE) return true;
  if (input_type != INPUT_USER && input_type != INPUT_VARIABLE) return false;
  return text.find_first_not_of("0123456789#*?") == std::string::npos;
}

// ---- dialog names and identifiers ----

void Build::build_dialog_id_list() {
  int n = static_cast<int>(dialog_names.size());
  for (int i = 0; i < n; ++i) {
    DialogEntry& e = dialog_names[i];
    if (e.name.find(' ') == std::string::npos) {
      e.id = e.name;
      e.has_id = true;
      continue;
    }
    for (int d = 0; d < 1000; ++d) {
      std::string cand;
      for (char c : e.name) cand += c == ' ' ? (d == 0 ? std::string("_") : std::to_string(d)) : std::string(1, c);
      bool taken = false;
      // Candidates are compared with all names, including later ones, because a later name without
      // blanks will become an identifier as it stands. Identifiers need checking only for earlier
      // entries, the ones already settled in this run.
      for (int k = 0; k < n && !taken; ++k) taken = dialog_names[k].name == cand;
      for (int k = 0; k < i && !taken; ++k) taken = dialog_names[k].has_id && dialog_names[k].id == cand;
      if (!taken) {
        e.id = cand;
        e.has_id = true;
        break;
      }
    }
  }
}

// Finds the identifier for a project name. The pointer leads into dialog_names and holds only
// until that list changes. An unknown name gives null without an error, so the caller decides
// whether that matters; an empty name is reported here.
const std::string* Build::dialog_id_of(const std::string& name, int) {
  if (name.empty()) {
    write_err("NULL supplyed. <Error Code: 130>", 0, -1, "ERROR !!  NULL supplyed. <Error Code: 130>\n");
    return nullptr;
  }
  for (const DialogEntry& e : dialog_names)
    if (e.name == name) return e.has_id ? &e.id : nullptr;
  return nullptr;
}

// The reverse of dialog_id_of, except that an unknown identifier is reported as an error too.
const std::string* Build::dialog_name_of(const std::string& id) {
  if (id.empty()) {
    write_err("NULL supplyed. <Error Code: 131>", 0, -1, "ERROR !!  NULL supplyed. <Error Code: 131>\n");
    return nullptr;
  }
  for (const DialogEntry& e : dialog_names) {
    if (!e.has_id) break;
    if (e.id == id) return &e.name;
  }
  write_err("Not in the Dialog Names list.. <Error Code: 131>", 0, -1, "ERROR !!  NULL supplyed. <Error Code: 131>\n");
  return nullptr;
}

// Replaces dialog names by identifiers throughout the model. Run it once, after
// build_dialog_id_list: an identifier such as "Main_Menu" made from "Main Menu" is not itself a
// name, so a second run would report it as unreachable.
void Build::resolve_dialog_references(vx_dialog_list& dialogs) {
  for (vx_dialog& d : dialogs) {
    // Set before each lookup so that error rows raised on the way carry the right dialog.
    current_dialog_id = d.id;
    const std::string* id = dialog_id_of(d.name);
    if (id) {
      d.name = *id;
    } else {
      write_err("Reference to an unreachable dialog. <Error Code: 129>");
    }
  }
  for (vx_dialog& d : dialogs) {
    current_dialog_id = d.id;
    if (d.input_type != INPUT_VARIABLE) continue;
    const std::string* id = dialog_id_of(d.var_name);
    if (id) {
      d.var_name = *id;
    } else {
      // The source is no dialog name, so it is taken as a variable and kept as written; the
      // changed type tells later steps which case they have.
      d.input_type = INPUT_VARIABLE_SOURCE;
    }
  }
  // For fields that have to name a dialog: an empty field means no target and is skipped, an
  // unknown name is an error on the action's row.
  auto must = [this](std::string& field, int row) {
    if (field.empty()) return;
    if (const std::string* id = dialog_id_of(field)) {
      field = *id;
    } else {
      write_err("Reference to an unreachable dialog. <Error Code: 129>", 0, row);
    }
  };
  // For fields that can hold either a variable or a dialog: a dialog name is replaced, anything
  // else stays. If both share a name, the dialog wins.
  auto may = [this](std::string& field) {
    if (field.empty()) return;
    if (const std::string* id = dialog_id_of(field)) field = *id;
  };
  for (vx_dialog& d : dialogs) {
    current_dialog_id = d.id;
    for (vx_action& a : d.actions) {
      switch (a.type) {
        case ACTION_GOTO:
          // as returns null when the record does not match the type, so an action with a missing
          // record is passed over.
          if (auto* p = a.as<vx_goto_params>()) must(p->dialog, a.row);
          break;
        case ACTION_TRANSFER:
        case ACTION_TRANSFER_TO_OPERATOR:
        case ACTION_TRANSFER_TO_VM:
          if (auto* p = a.as<vx_transfer_params>()) {
            must(p->on_fail_dialog, a.row);
            may(p->var_name);
          }
          break;
        case ACTION_DIAL_BY_NAME:
          if (auto* p = a.as<vx_dial_by_name_params>()) {
            must(p->on_fail_dialog, a.row);
            must(p->on_not_found_dialog, a.row);
          }
          break;
        case ACTION_WEB_SERVER_REQUEST:
          if (auto* p = a.as<vx_web_request_params>()) {
            must(p->dialog, a.row);
            must(p->on_failure, a.row);
            for (vx_web_param& r : p->requests)
              if (r.is_var) may(r.value);
          }
          break;
        case ACTION_ASSIGN:
          if (auto* p = a.as<vx_assign_params>()) {
            must(p->dialog, a.row);
            must(p->on_fail_dialog, a.row);
            for (vx_web_param& r : p->assigns)
              if (r.is_var) may(r.value);
          }
          break;
        case ACTION_CHANGE_LANGUAGE:
          if (auto* p = a.as<vx_language_params>()) must(p->dialog, a.row);
          break;
        case ACTION_FAX_ON_DEMAND:
          if (auto* p = a.as<vx_fax_params>()) {
            must(p->after_dialog, a.row);
            must(p->fail_dialog, a.row);
            for (vx_fax_recipient& r : p->recipients)
              if (r.is_var) may(r.value);
          }
          break;
        default:
          break;
      }
    }
  }
}

// True means the name must not be used, which includes the empty name. The comparison respects
// case.
bool Build::check_reserved_dialog_name(const std::string& name) {
  static const char* const kReserved[] = {
      "_INIT_",      "_operator_",        "_operator_attdata_", "_dialbyname_",
      "_dialbynameNotFound_", "_pretransfer_", "_transfer_", "_transferFailure_",
      "_attachdata_", "_Disconnect_"};
  if (name.empty()) return true;
  for (const char* r : kReserved)
    if (name == r) return true;
  // rfind with position 0 tests for a prefix, so a name such as "DBNNotFoundPrompts3" is refused
  // as well.
  return name.rfind("DBNNotFoundPrompts", 0) == 0 || name.rfind("FailedTransferPrompts", 0) == 0;
}

// Records one error per offending character, so "a-b.c" gives two rows.
void Build::check_dialog_name_syntax(const std::string& name) {
  if (name.empty()) {
    write_err("NULL supplyed. <Error Code: 128>", 0, -1, "ERROR !!  NULL supplyed. <Error Code: 128>\n");
    return;
  }
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_' || c == ' ';
    if (!ok)
      write_err("Wrong dialog name. Allowed - letters, digits, underscore, blank. <Error Code: 128> ", 0, -1,
                "ERROR !!  Wrong dialog name. Allowed - letters, digits, underscore, blank. <Error Code: 128>\n");
  }
}

// Expects an identifier, not a project name, so references must have been resolved. Failures are
// filed under current_row, which the caller sets beforehand along with current_dialog_name.
bool Build::check_dialog_reference(const std::string& target) {
  if (target.empty()) {
    write_err("NULL supplyed. <Error Code: 125>", 0, current_row, "ERROR !!  NULL supplyed. <Error Code: 125>\n");
    return false;
  }
  if (target == current_dialog_name) {
    write_err("Recursion occured: Must not refer to yourself. <Error Code: 125>", 0, current_row);
    return false;
  }
  for (const DialogEntry& e : dialog_names)
    if (e.has_id && e.id == target) return true;
  write_err("Reference to nonexisting dialog.. <Error Code: 125>", 0, current_row,
            "ERROR !! Reference to nonexisting dialog. <Error Code: 125>\n");
  return false;
}

// Checks that the dialog with this identifier takes its input from an existing dialog that itself
// asks the user. Both names and var_name are compared as identifiers, so this belongs after
// resolve_dialog_references.
bool Build::check_variable_input(const std::string& id, const vx_dialog_list& dialogs) {
  if (id.empty()) {
    write_err("NULL supplyed. <Error Code: 127>", 0, -1, "ERROR !!  NULL supplyed. \n");
    return false;
  }
  const vx_dialog* self = nullptr;
  for (const vx_dialog& d : dialogs)
    if (d.name == id) self = &d;
  if (!self || self->var_name.empty()) {
    write_err("wrong VarInput supplyed. <Error Code: 127>", 0, -1, "ERROR !!  wrong VarInput supplyed. <Error Code: 127>\n");
    return false;
  }
  const std::string& source = self->var_name;
  if (find_dialog_index(source) < 0) {
    write_err("Reference to nonexisting dialog. <Error Code: 127>", 0, -1,
              "ERROR !!  Reference to nonexisting dialog. <Error Code: 127>\n");
    return false;
  }
  for (const vx_dialog& d : dialogs)
    if (d.name == source && d.input_type != INPUT_USER) {
      write_err("Wrong type of input dialog. <Error Code: 127>");
      return false;
    }
  return true;
}

// True as soon as a repeat or wait action answers something other than missing or unmatched input,
// judged on the text after normalize_answer.
bool Build::needs_prompt_condition(const std::vector<vx_action>& actions) {
  for (const vx_action& a : actions) {
    if (a.type != ACTION_REPEAT && a.type != ACTION_WAIT_FOR_INPUT) continue;
    std::string n = normalize_answer(a.input);
    if (n.find("noinput") == std::string::npos && n.find("nomatch") == std::string::npos) return true;
  }
  return false;
}

// Exact, case-sensitive search of at most the first 1000 entries; -1 when the name is absent.
int Build::find_variable(const std::string& name) const {
  for (size_t i = 0; i < var_table.size() && i < 1000; ++i)
    if (var_table[i].name == name) return static_cast<int>(i);
  return -1;
}

namespace {
constexpr size_t kMaxVariableName = 503;
}

// Returns a pointer into var_table, valid until the table changes. An unknown name gives null
// without an error; a name of 503 characters or more is an error.
const std::string* Build::var_vxml_name_of(const std::string& name) {
  if (name.size() >= kMaxVariableName) {
    // The error belongs to no dialog, so the row is filed under 0. The value is not restored, and
    // later rows use it until a caller sets a dialog again.
    current_dialog_id = 0;
    write_err("Variable name too long. <Error Code: 135>");
    return nullptr;
  }
  const int i = find_variable(name);
  return i < 0 ? nullptr : &var_table[size_t(i)].vxml_name;
}

const std::string* Build::var_name_of(const std::string& vxml_name) {
  if (vxml_name.size() >= kMaxVariableName) {
    current_dialog_id = 0;
    write_err("Variable name too long. <Error Code: 135>");
    return nullptr;
  }
  for (size_t i = 0; i < var_table.size() && i < 1000; ++i)
    if (var_table[i].vxml_name == vxml_name) return &var_table[i].name;
  return nullptr;
}

// The list holds exactly the project's dialogs: a dialog without a name (already refused as a
// reserved name) must not hide the dialogs after it, and an empty name or identifier finds none.
int Build::find_dialog_index_by_name(const std::string& name) const {
  if (name.empty()) return -1;
  for (size_t i = 0; i < dialog_names.size() && i < 1000; ++i)
    if (dialog_names[i].name == name) return static_cast<int>(i);
  return -1;
}

// Matches identifiers, where find_dialog_index_by_name matches project names; entries that have no
// identifier are skipped.
int Build::find_dialog_index(const std::string& id) const {
  if (id.empty()) return -1;
  for (size_t i = 0; i < dialog_names.size() && i < 1000; ++i)
    if (dialog_names[i].has_id && dialog_names[i].id == id) return static_cast<int>(i);
  return -1;
}

}  // namespace vxml
