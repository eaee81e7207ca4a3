// Script functions, project variables, assign/language/fax/web-request dialogs, the initial and
// attach-data dialogs and the dial-by-name dialogs.
#include <cstring>

#include "uilib/vxml/VxmlBuild.h"

namespace vxml {

namespace {

// Pads both parts to two digits so that times can be compared character by character: 9:5 becomes
// 09:05. A text without exactly one colon comes back unchanged.
constexpr const char* kAdjustTime =
    "function JSGadjustTime(y)\n{\n\tvar arr = y.toString().split(\":\");\n\tif (arr.length != 2) return y;\n"
    "\tif (arr[0].length == 1) arr[0] = \"0\" + arr[0];\n\tif (arr[1].length == 1) arr[1] = \"0\" + arr[1];\n"
    "\treturn arr[0] + \":\" + arr[1];\n}\n";
// Pads month and day and completes a two-digit year, with the turn at 70: 1/5/69 becomes
// 01/05/2069 and 1/5/85 becomes 01/05/1985. It calls JSG_StrToInt for such years, so that script
// has to be in the document too.
constexpr const char* kAdjustDate =
    "function JSGadjustDate(y)\n{\n\tvar arr = y.toString().split(\"/\");\n\tif (arr.length != 3) return y;\n"
    "\tif (arr[0].length == 1) arr[0] = \"0\" + arr[0];\n\tif (arr[1].length == 1) arr[1] = \"0\" + arr[1];\n"
    "\tif (arr[2].length == 2) {\n\t\tif (arr[2] < 70) arr[2] = (2000 + JSG_StrToInt(arr[2])).toString();\n"
    "\t\telse arr[2] = (1900 + JSG_StrToInt(arr[2])).toString();\n\t}\n"
    "\treturn arr[0] + \"/\" + arr[1] + \"/\" + arr[2];\n}\n";
// Brings a number with ? wildcards to its shortest spelling. It is parsed twice, with 1 and then
// with 2 in place of each ?, and places where the two results differ become ? again: 007? gives 71
// and 72, hence 7?. A plain 1.50 becomes 1.5.
constexpr const char* kCutNulls =
    "function JSGcutNulls(y)\n{\n\tvar s = y.toString();\n\tvar a = parseFloat(s.replace(/\\?/g, \"1\")).toString();\n"
    "\tvar b = parseFloat(s.replace(/\\?/g, \"2\")).toString();\n\tvar n = a.length < b.length ? a.length : b.length;\n"
    "\tvar r = \"\";\n\tfor (var i = 0; i < n; i++) r += (a.charAt(i) == b.charAt(i)) ? a.charAt(i) : \"?\";\n"
    "\treturn r;\n}\n";
// Returns the position of the first matching entry in a list parted by semicolons, counted from 1
// and as text, or "0" for none. A ? in an entry matches any one character, but the lengths must
// agree: 125 in 3;12?;125 gives "2". The flag chooses how both sides are normalised first, so that
// 9:05 and 09:05 count as equal.
constexpr const char* kFindMatch =
    "function JSGfindMatch(num, y, flag)\n{\n\tnum = num.toString();\n\tvar arr = y.split(\";\");\n"
    "\tif (flag == 1) num = JSGcutNulls(num);\n\telse if (flag == 2) num = JSGadjustDate(num);\n"
    "\telse if (flag == 3) num = JSGadjustTime(num);\n\tfor (var i = 0; i < arr.length; i++) {\n\t\tvar p = arr[i];\n"
    "\t\tif (flag == 1) p = JSGcutNulls(p);\n\t\telse if (flag == 2) p = JSGadjustDate(p);\n"
    "\t\telse if (flag == 3) p = JSGadjustTime(p);\n\t\tif (p.length != num.length) continue;\n\t\tvar ok = true;\n"
    "\t\tfor (var k = 0; k < p.length; k++)\n\t\t\tif (p.charAt(k) != \"?\" && p.charAt(k) != num.charAt(k)) { ok = false; break; }\n"
    "\t\tif (ok) return (i + 1).toString();\n\t}\n\treturn \"0\";\n}\n";
// Takes digits alone: there is no test for a sign or another character. Leading zeros do no harm,
// 08 gives 8, and an empty text gives 0.
constexpr const char* kStrToInt =
    "function JSG_StrToInt(snum)\n{\n\tvar r = 0;\n\tsnum = snum.toString();\n"
    "\tfor (var i = 0; i < snum.length; i++) r = 10 * r + (snum.charCodeAt(i) - 48);\n\treturn r;\n}\n";
// Minutes are padded and hours are not, so five past nine gives 9:05.
constexpr const char* kGetTime =
    "function JSGgetTime()\n{\n\tdt = new Date();\n\tvar m = dt.getMinutes();\n"
    "\treturn dt.getHours() + \":\" + (m < 10 ? \"0\" + m : m);\n}\n";
// Gives mm/dd/yyyy. getMonth counts from 0, hence the added 1, and getYear counts from 1900: for
// March 7, 2024 it returns 124, and the result is 03/07/2024.
constexpr const char* kGetDate =
    "function JSGgetDate()\n{\n\tdt = new Date();\n\tvar m = dt.getMonth() + 1;\n\tvar d = dt.getDate();\n"
    "\treturn (m < 10 ? \"0\" + m : m) + \"/\" + (d < 10 ? \"0\" + d : d) + \"/\" + (1900 + dt.getYear());\n}\n";
// Returns the value in the spelling of the wanted type, or the text NaN when it does not fit; an
// empty value stays empty. The local NaN is a string on purpose of comparison: the generated
// conditions test against 'NaN', which the number NaN would not equal. A date such as 02/30/2024
// rolls over to March in Date, and the changed month gives it away. Dates and times need
// JSG_StrToInt.
constexpr const char* kIsAAAType =
    "function JSGisAAAType(y, type)\n{\n\tvar NaN = \"NaN\";\n\tif (y.toString() == \"\") return \"\";\n"
    "\tif (type == 1) return parseFloat(y).toString();\n\tif (type == 2) return parseInt(y, 10).toString();\n"
    "\tif (type == 3) {\n\t\tvar p = y.toString().split(\"/\");\n\t\tif (p.length != 3) return NaN;\n"
    "\t\tvar d = new Date(y);\n\t\tif (isNaN(d.getTime()) || d.getMonth() + 1 != JSG_StrToInt(p[0])) return NaN;\n"
    "\t\treturn y;\n\t}\n\tif (type == 4) {\n\t\tvar t = y.toString().split(\":\");\n\t\tif (t.length != 2) return NaN;\n"
    "\t\tvar h = JSG_StrToInt(t[0]);\n\t\tvar m = JSG_StrToInt(t[1]);\n"
    "\t\tif (h < 0 || h > 24 || m < 0 || m > 59) return NaN;\n\t\treturn y;\n\t}\n"
    "\tif (type == 5) return y;\n\treturn NaN;\n}\n";
// Puts the value in quotes and doubles those inside: say "hi" becomes "say ""hi""".
constexpr const char* kToSpell =
    "function JSGtoSpell(y)\n{\n\treturn \"\\\"\" + y.toString().replace(/\"/g, \"\\\"\\\"\") + \"\\\"\";\n}\n";

}  // namespace

// ---- script functions ----

void Build::insert_script(const char* before, const char* body, const char* after) {
  // Zero means that the closing tag was not found, and nothing is inserted then. The place is
  // looked up for each script, since the one before has moved the closing tag down; the scripts
  // thus end up in the order of the calls.
  int at = find_tag(T_VXML_END, nullptr, "", 0);
  if (!at) return;
  put(at, before);
  // Inside CDATA the < and && of the script need no XML escapes. The body must not contain the
  // sequence ]]>, which would end the section early.
  put(at, std::string("<![CDATA[") + body + "]]>\n");
  put(at, after);
}

// JSGfindMatch calls the three functions inserted before it. JSGadjustDate in turn calls
// JSG_StrToInt, which is not among them and comes from add_str_to_int_script().
void Build::add_find_match_scripts() {
  insert_script("\n<script>\n", kAdjustTime, "</script>\n");
  insert_script("\n<script>\n", kAdjustDate, "</script>\n");
  insert_script("\n<script>\n", kCutNulls, "</script>\n\n");
  int at = find_tag(T_VXML_END, nullptr, "", 0);
  if (at) insert_line(at, "<!-- flag = 0(String) 1(Integer or Number) 2(Date) 3(Time) -->\n");
  insert_script("<script>\n", kFindMatch, "</script>\n\n");
}

void Build::add_str_to_int_script() { insert_script("<script>\n", kStrToInt, "</script>\n"); }

void Build::add_date_time_scripts(bool time, bool date) {
  // Without this test a document that uses neither function would get an empty script element.
  if (!time && !date) return;
  std::string body = std::string(time ? kGetTime : "") + (date ? kGetDate : "");
  insert_script("<script>\n", body.c_str(), "</script>\n");
}

void Build::add_aaa_type_script() {
  int at = find_tag(T_VXML_END, nullptr, "", 0);
  // The numbers in this comment are the ones JSGisAAAType compares its second argument with, and
  // the ones that the generated calls pass from the variable types.
  if (at) insert_line(at, "<!-- AAA types: vtNumber=1; vtInteger=2; vtDate=3; vtTime=4; vtString=5 -->\n");
  insert_script("<script>\n", kIsAAAType, "</script>\n");
}

void Build::add_to_spell_script() {
  int at = find_tag(T_VXML_END, nullptr, "", 0);
  if (at) insert_line(at, "\n<!-- Function enclose value in \" and replace single \" with a \"\" -->\n");
  insert_script("<script>\n", kToSpell, "</script>\n");
}

// ---- project variables ----

void Build::add_AAA_variables(const std::vector<vx_variable>& vars) {
  int at = find_tag(T_VXML_END, nullptr, "", 0);
  // The table is rebuilt from the start, because the special variables must take the first places:
  // other methods tell them from project variables by an index below special_variable_count.
  var_table.clear();
  special_variable_count = 0;
  if (!at) return;
  // The numbers are the type codes of JSGisAAAType: 2 integer, 3 date, 4 time, 5 string.
  static const struct {
    const char* name;
    int type;
  } kSpecial[] = {{"__ANI__", 5},      {"__DNIS__", 5},       {"__CALLED_PARTY_ORIG__", 5}, {"__DATE__", 3},
                  {"__TIME__", 4},     {"__CALL_ID__", 5},    {"__ERR_CODE__", 2},          {"__ERR_DETAILS__", 5},
                  {"__LANGUAGE__", 5}, {"__TRANSFEROR__", 5}};
  put(at, strf("<!-- %s -->\n", "Special Variables"));
  // The special variables are declared before the project's own are checked, so they are in the
  // document and in the table even when one of the checks below ends the method.
  for (const auto& s : kSpecial) {
    put(at, strf("<var name=\"%s%s\" />\n", "VAR_", s.name));
    var_table.push_back({s.name, std::string("VAR_") + s.name, s.type});
  }
  put(at, "\n");
  // Must equal the number of rows in kSpecial. A count too low would let add_AssignAction() accept
  // a special variable as a target.
  special_variable_count = 10;
  if (vars.empty()) return;
  // Rows about project variables belong to the document and not to a dialog, so they carry the id
  // 0. Each way out from here on has to put the saved id back.
  int saved = current_dialog_id;
  current_dialog_id = 0;
  // The names are compared exactly, with upper and lower case kept apart. The first clash ends the
  // method before any project variable is entered in the table.
  for (const vx_variable& v : vars)
    for (const auto& s : kSpecial)
      if (v.name == s.name) {
        write_err("Reserved variable name. <Error Code: 135>");
        current_dialog_id = saved;
        return;
      }
  // Starting b behind a compares each pair once and keeps a variable from being compared with
  // itself.
  for (size_t a = 0; a < vars.size(); ++a)
    for (size_t b = a + 1; b < vars.size(); ++b)
      if (vars[a].name == vars[b].name) {
        write_err("Duplicate variable name. <Error Code: 135>");
        current_dialog_id = saved;
        return;
      }
  for (const vx_variable& v : vars) {
    if (v.name.empty()) {
      write_err("NULL supplyed. <Error Code: 136>", 0, -1, "ERROR !!  NULL supplyed. <Error Code: 136>\n");
      current_dialog_id = saved;
      return;
    }
    // A leading digit is allowed here, since the name is written with VAR_ in front: 2nd becomes
    // VAR_2nd. check_parameter_name_syntax() is stricter because parameter names are written bare.
    for (char c : v.name) {
      bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
      if (!ok) {
        const std::string text =
            strf(" Wrong variable name [%s]. Allowed - letters, digits, underscore. <Error Code: 136> ", v.name.c_str());
        write_err(text, 0, -1, text);
        current_dialog_id = saved;
        return;
      }
    }
  }
  put(at, strf("<!-- %s -->\n", "Variables Defined in Vudezuvi RoroRizuvevid"));
  // With 990 project variables the table reaches 1000 entries; the 991st would make it 1001.
  if (vars.size() >= 991) {
    // The table holds 1000 entries, ten of them special.
    write_err("Too many variables. <Error Code: 135>");
    current_dialog_id = saved;
    return;
  }
  // All names are entered before the first one is written, because the loop below asks
  // var_vxml_name_of() for the name to write.
  for (const vx_variable& v : vars) var_table.push_back({v.name, "VAR_" + v.name, v.type});
  for (const vx_variable& v : vars) {
    const std::string& val = v.value;
    // Both entities are six characters long, so one length serves for the start and the end of the
    // value.
    auto quote = [](const std::string& s, size_t pos) {
      return s.compare(pos, 6, "&quot;") == 0 || s.compare(pos, 6, "&apos;") == 0;
    };
    // The size test stands before the subtraction, which would wrap round for a value shorter than
    // six characters. A value such as &quot;Bonn&quot; gets a warning and keeps its quotes as part
    // of the text.
    if (!val.empty() && quote(val, 0) && val.size() >= 6 && quote(val, val.size() - 6))
      write_err("VARIABLES: No need to use \" or '. Each will be considered as a valid symbol. <Error Code: 135>", 1, -1,
                "WARNING !! No need to use \" or '. Each will be considered as valid symbol. <Error Code: 135>\n");
    std::string esc;
    // A value that cannot be substituted is reported and written as an empty text, and the loop
    // goes on with the type check.
    if (!vxml_substitute(val, esc)) {
      write_err("Wrong value from [vxml_substitute]. <Error Code: 135>");
      esc.clear();
    }
    const std::string* vxml_name = var_vxml_name_of(v.name);
    // The single quotes make the value a string literal in the expression. Numbers and dates are
    // therefore held as text too.
    put(at, strf("<var name=\"%s\" expr=\"'", vxml_name ? vxml_name->c_str() : "") + esc + "'\"/>");
    put(at, strf(" \t<!-- Type: %s -->\n", var_type_name(v.type)));
    bool ok = true;
    // Refused for all types, strings included, because NaN is the word by which JSGisAAAType
    // reports a failure; as a real value it could not be told apart. An empty initial value is
    // accepted for each type.
    if (val == "NaN") {
      ok = false;
    } else if (!val.empty()) {
      switch (v.type) {
        case VAR_NUMBER: ok = is_number_value(val); break;
        case VAR_INTEGER: ok = is_integer_value(val); break;
        case VAR_DATE: ok = is_date_value(val, false); break;
        case VAR_TIME: ok = is_time_value(val, false); break;
        default: break;
      }
    }
    if (!ok) {
      // The variable's own line is already written here, but the ones after it are not declared
      // any more, although they are in the table.
      write_err(strf("Variable [%s]: Wrong Initial value [%s]. <Error Code: 135>", v.name.c_str(), val.c_str()));
      current_dialog_id = saved;
      return;
    }
  }
  put(at, "\n");
  current_dialog_id = saved;
}

// ---- assign and change language ----

int Build::add_AssignAction(int index, const std::vector<vx_web_param>& assigns, const vx_action& a) {
  std::string ind = get_indent(index);
  const char* i = ind.c_str();
  const int row = a.row;
  // The error code starts at 0 for each assign action. After it a 3 thus means that a value of
  // this action did not fit, not that an earlier one failed.
  put(index, strf("\t%s<assign name=\"%s%s\" expr=\"'0'\" />\n", i, "VAR_", "__ERR_CODE__"));
  for (const vx_web_param& p : assigns) {
    // Assignments are handled in their given order, so a later one sees the values set by the
    // earlier ones.
    int t = find_variable(p.parameter);
    if (t < 0) {
      write_err("add_AssignAction: Missing Variable. <Error Code: 142>", 0, row,
                "ERROR !!  add_AssignAction: Missing Variable. <Error Code: 142>\n");
      return index;
    }
    // This error does not end the loop. Being of severity 0 it already keeps the document from
    // being written, and going on lets the remaining assignments report their errors as well.
    if (t < special_variable_count)
      write_err("add_AssignAction: Dialog or SystemVariable as an assignee. <Error Code: 142>", 0, row,
                "ERROR !!  add_AssignAction: Dialog or SystemVariable as an assignee. <Error Code: 142>\n");
    const int ttype = var_table[t].type;
    const char* target = p.parameter.c_str();
    if (p.is_var) {
      // Dialog names are looked up before variables, so a dialog wins where both have the same
      // name. A dialog's input counts as a string, whatever the caller was asked for.
      int di = find_dialog_index(p.value);
      int stype;
      bool is_var = di < 0;
      if (di < 0) {
        int s = find_variable(p.value);
        if (s < 0) {
          write_err("add_AssignAction: Unused dialog as an argument. <Error Code: 142>", 0, row,
                "ERROR !!  add_AssignAction: Unused dialog as an argument. <Error Code: 142>\n");
          return index;
        }
        stype = var_table[s].type;
      } else {
        stype = VAR_STRING;
      }
      if (!check_type_compatibility(ttype, stype, is_var)) {
        write_err("add_AssignAction: Variable Types do not match. <Error Code: 142>", 0, row,
                "ERROR !!  add_AssignAction: Variable Types do not match. <Error Code: 142>\n");
        return index;
      }
      // A value can be copied as it is when the types agree or the target is neither number nor
      // integer. Otherwise it is converted: a string variable put into an integer target gives
      // JSGisAAAType(VAR_name, 2).
      bool plain = ttype == stype || (ttype != VAR_NUMBER && ttype != VAR_INTEGER);
      const char* src = p.value.c_str();
      // Date and time are taken at the moment the assignment runs and not from the variable. The
      // flag records that the document needs the function called here.
      if (is_var && p.value == "__DATE__") {
        date_used = true;
        put(index, strf("\t%s<assign name=\"%s%s\" expr=\"JSGgetDate()\" />\n", i, "VAR_", target));
      } else if (is_var && p.value == "__TIME__") {
        time_used = true;
        put(index, strf("\t%s<assign name=\"%s%s\" expr=\"JSGgetTime()\" />\n", i, "VAR_", target));
      } else if (is_var) {
        if (plain)
          put(index, strf("\t%s<assign name=\"%s%s\" expr=\"%s%s\" />\n", i, "VAR_", target, "VAR_", src));
        else
          put(index, strf("\t%s<assign name=\"%s%s\" expr=\"JSGisAAAType(%s%s, %d)\" />\n", i, "VAR_", target, "VAR_", src, ttype));
      } else {
        // The caller's input in a dialog is read from its field, DLG_ plus the dialog name plus
        // _ui.
        if (plain)
          put(index, strf("\t%s<assign name=\"%s%s\" expr=\"%s%s_ui\" />\n", i, "VAR_", target, "DLG_", src));
        else
          put(index, strf("\t%s<assign name=\"%s%s\" expr=\"JSGisAAAType(%s%s_ui, %d)\" />\n", i, "VAR_", target, "DLG_", src, ttype));
      }
      // A string goes into a date or time target unconverted, so the form is tested after the
      // copy. When it does not fit, the target keeps the text and the error code becomes 3, which
      // the later flow can ask for.
      if (stype == VAR_STRING && (ttype == VAR_DATE || ttype == VAR_TIME)) {
        need_aaa_types_script = true;
        put(index, strf("\t%s<if cond=\"JSGisAAAType(%s%s, %d) == '%s'\">\n", i, "VAR_", target, ttype, "NaN"));
        put(index, strf("\t\t%s<assign name=\"%s%s\" expr=\"'%d'\" />\n", i, "VAR_", "__ERR_CODE__", 3));
        put(index, strf("\t%s</if>\n", i));
      }
    } else {
      bool ok = true;
      std::string v = p.value;
      // A fixed value is known when the document is built, so it is checked here and needs no
      // conversion at call time. For the typed targets the text is written just as it was entered;
      // string values go through the substitution first.
      switch (ttype) {
        case VAR_NUMBER: ok = is_number_value(v); break;
        case VAR_INTEGER: ok = is_integer_value(v); break;
        case VAR_DATE: ok = is_date_value(v, false); break;
        case VAR_TIME: ok = is_time_value(v, false); break;
        default:
          if (!vxml_substitute(p.value, v)) {
            write_err("Wrong value from [vxml_substitute]. <Error Code: 142>", 0, row);
            v.clear();
          }
      }
      if (!ok) {
        write_err("add_AssignAction: Wrong type or banned symbol in explicit assignment. <Error Code: 142>", 0, row,
                "ERROR !!  add_AssignAction: Wrong type or banned symbol in explicit assignment. <Error Code: 142>\n");
        return index;
      }
      put(index, strf("\t%s<assign name=\"%s%s\" expr=\"'%s'\" />\n", i, "VAR_", target, v.c_str()));
    }
  }
  put(index, "\n");
  // The caller goes on inserting at this line. After an error the returned line is the one reached
  // by then.
  return index;
}

bool Build::add_change_language_dialog(const std::string& name, const vx_language_params& p) {
  add_form(name);
  int at = form_end(name);
  if (!at) return false;
  std::string ind = get_indent(at);
  const char* i = ind.c_str();
  put(at, strf("%s\t<object name=\"%s%s\" classid=\"%s.%s\">\n", i, "OBJ_", "changeLanguage", "vedavo", "changeLanguage"));
  put(at, strf("%s\t\t<param name=\"language\" expr=\"%d\" />\n", i, p.language));
  // The parameter is written just when the project keeps the language on transfer.
  if (project_properties.keep_lang_on_transfer) put(at, strf("%s\t\t<param name=\"setToCall\" expr=\"1\" />\n", i));
  put(at, strf("%s\t\t<filled>\n", i));
  // Copies the name reported by the object into the special variable, so that the dialogs that
  // follow read the new language.
  put(at, strf("%s\t\t\t<assign name=\"%s__LANGUAGE__\" expr=\"%s%s.language_name\" />\n", i, "VAR_", "OBJ_", "changeLanguage"));
  put(at, strf("%s\t\t</filled>\n", i));
  put(at, strf("%s\t</object>\n", i));
  // The items of a form are visited in document order, so this block and its goto run after the
  // object above has been filled.
  put(at, strf("\n%s\t<block>\n", i));
  // The form is left unfinished here. The row has severity 0, so the document is not written in
  // that state.
  if (p.dialog.empty()) {
    write_err("Change Language Request: Select Dialog is not specified. <Error Code: 141>", 0, current_row,
              "ERROR !!  Change Language Request: Select Dialog is not specified. <Error Code: 141>\n");
    return false;
  }
  put(at, strf("%s\t\t<goto next=\"#%s%s\" />\n", i, "DLG_", p.dialog.c_str()));
  put(at, strf("%s\t</block>\n", i));
  return true;
}

// ---- send fax ----

bool Build::add_send_fax_dialog(const std::string& name, const vx_fax_params& p) {
  add_form(name);
  int at = form_end(name);
  if (!at) return false;
  std::string ind = get_indent(at);
  const char* i = ind.c_str();
  // Both target dialogs are looked up before the object is written, since each ends up in a goto
  // that needs an existing form.
  if (find_dialog_index(p.after_dialog) < 0) {
    write_err("Send Fax Request: Select Dialog is not specified. <Error Code: 143>", 0, current_row,
              "ERROR !!  Send Fax Request: Select Dialog is not specified. <Error Code: 143>\n");
    return false;
  }
  if (find_dialog_index(p.fail_dialog) < 0) {
    write_err("Send Fax Request: On Failure Dialog is not specified. <Error Code: 143>", 0, current_row,
              "ERROR !!  Send Fax Request: On Failure Dialog is not specified. <Error Code: 143>\n");
    return false;
  }
  put(at, strf("%s\t<object name=\"%s%s\" classid=\"%s.%s\">\n", i, "OBJ_", "sendFax", "vedavo", "sendFax"));
  // A file or an address is fixed text and becomes a quoted literal. The other kind of source is
  // written as an expression, so its value is read when the call reaches this dialog.
  if (p.location_type == FAX_LOCAL_FILE || p.location_type == FAX_URL) {
    put(at, strf("%s\t\t<param name=\"source_fax\" expr=\"'%s'\" />\n", i, js_quoted(p.location).c_str()));
  } else if (p.location_type == FAX_VAR_OR_DIALOG) {
    put(at, strf("%s\t\t<param name=\"source_fax\" expr=\"%s%s\" />\n", i, "VAR_", p.location.c_str()));
  } else {
    write_err("Send Fax Request: Unknown source type. <Error Code: 143>", 0, current_row,
              "ERROR !!  Send Fax Request: Unknown source type. <Error Code: 143>\n");
    return false;
  }
  // The numbers come from the shared variable _VAR_OBJ_tmp, so the flow must fill it before it
  // enters this form. The filled part clears it again, which keeps the numbers from staying for
  // the next user of the variable.
  put(at, strf("%s\t\t<param name=\"fax_numbers\" expr=\"%s\" />\n", i, "_VAR_OBJ_tmp"));
  // Without a positive timeout the parameter is left out and the build goes on with a warning.
  if (p.fetch_timeout > 0)
    put(at, strf("%s\t\t<param name=\"fetchtimeout\" expr=\"'%d'\" />\n", i, p.fetch_timeout));
  else
    write_err("Send Fax Request: Using default fetch timeout. <Error Code: 143>", 1, current_row,
              "Warning !!  Send Fax Request: Using default fetch timeout. <Error Code: 143>\n");
  put(at, strf("%s\t\t<filled>\n", i));
  put(at, strf("\t\t\t%s<assign name=\"%s\" expr=\"''\" />\n", i, "_VAR_OBJ_tmp"));
  // A result of 1 leaves the form from here. Any other result falls through to the block behind
  // the object, which plays the failure messages and goes to the failure dialog.
  put(at, strf("%s\t\t\t<if cond =\"%s%s.result == '1'\">\n", i, "OBJ_", "sendFax"));
  put(at, strf("%s\t\t\t\t<goto next=\"#%s%s\" />\n", i, "DLG_", p.after_dialog.c_str()));
  put(at, strf("%s\t\t\t</if>\n", i));
  put(at, strf("%s\t\t</filled>\n", i));
  put(at, strf("%s\t</object>\n", i));
  put(at, "\n");
  put(at, strf("%s\t<block>\n", i));
  put(at, strf("%s\t</block>\n", i));
  // After the two lines above, at - 1 is the line of the closing block tag, so the prompts are
  // placed inside the block.
  add_prompts(p.messages_on_failure, at - 1, false);
  // The prompts have moved the closing tag down by an unknown number of lines, so it is searched
  // for again. The goto has to stand behind them, or they would not be played.
  int b = find_tag(T_BLOCK_END, nullptr, "", at - 1);
  if (b) insert_line(b, strf("%s\t\t<goto next=\"#%s%s\" />\n", i, "DLG_", p.fail_dialog.c_str()));
  return true;
}

// ---- web server request ----

bool Build::check_parameter_name_syntax(const std::string& name) {
  // Parameter names are written bare, both as variables of the form and in the generated script,
  // so they must be proper identifiers: city_1 passes, while 1city, my-city and VAR_city are
  // refused. The first broken rule is reported and ends the check.
  if (name.empty()) {
    write_err("NULL supplyed. <Error Code: 136>", 0, current_row, "ERROR !!  NULL supplyed. <Error Code: 137>\n");
    return false;
  }
  if (name[0] >= '0' && name[0] <= '9') {
    // The row is to carry dialog 0. The old id is not put back here, so a caller must save it and
    // restore it, as add_web_request_inputs() does.
    current_dialog_id = 0;
    const std::string text = strf(" Wrong parameter name [%s]. Can't start with digits. <Error Code: 136> ", name.c_str());
    write_err(text, 0, current_row, text);
    return false;
  }
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) {
      current_dialog_id = 0;
      const std::string text = strf(" Wrong parameter name [%s]. Allowed - letters, digits, underscore. <Error Code: 136> ", name.c_str());
      write_err(text, 0, current_row, text);
      return false;
    }
  }
  // The prefix belongs to the project variables. A parameter named VAR_city would share its name
  // with the variable city inside the document.
  if (name.rfind("VAR_", 0) == 0) {
    const std::string text = strf(" Wrong parameter name [%s]. Can't start with VAR_ . <Error Code: 136> ", name.c_str());
    write_err(text, 0, current_row, text);
    return false;
  }
  return true;
}

bool Build::check_request_parameters(const std::vector<vx_web_param>& requests) {
  // A duplicate is reported once, as the method returns at the first pair found. The syntax of the
  // names is looked at after that.
  for (size_t a = 0; a < requests.size(); ++a)
    for (size_t b = 0; b < requests.size(); ++b)
      if (a != b && requests[a].parameter == requests[b].parameter) {
        write_err("Duplicate parameter name. <Error Code: 137>", 0, current_row);
        return false;
      }
  for (const vx_web_param& r : requests)
    if (!check_parameter_name_syntax(r.parameter)) return false;
  return true;
}

bool Build::check_response_variables(const std::vector<vx_web_response>& responses) {
  for (const vx_web_response& r : responses) {
    // `value` is the project variable that takes the reply and `var` the name in the reply. Both
    // go through the strict rule, so a project variable such as 2nd, which is allowed elsewhere,
    // cannot take a reply.
    if (!check_parameter_name_syntax(r.value)) return false;
    // The reply name is also a variable name of the generated web-service script.
    if (!check_parameter_name_syntax(r.var)) return false;
  }
  return true;
}

int Build::add_web_request_inputs(const std::string& name, const vx_web_request_params& p, int row) {
  int at = form_end(name);
  if (!at) return 0;
  std::string ind = get_indent(at);
  const char* i = ind.c_str();
  // The name errors carry dialog 0; the rows raised after them still name this dialog.
  int saved = current_dialog_id;
  // The results are not used: a bad name has left its row, and writing goes on so that further
  // errors are found in the same run.
  check_request_parameters(p.requests);
  check_response_variables(p.responses);
  current_dialog_id = saved;
  bool tm = false, dt = false;
  for (const vx_web_param& r : p.requests) {
    // Two flags are set at once: the local one asks for a fresh value in this form, the member one
    // records that the document needs the function.
    if (r.value == "__TIME__") tm = time_used = true;
    if (r.value == "__DATE__") dt = date_used = true;
  }
  put(at, "\n");
  for (const vx_web_param& r : p.requests) put(at, strf("<var name=\"%s\" />\n", r.parameter.c_str()));
  // Date and time are renewed in a block of their own, ahead of the block that copies them into
  // the parameters. The other way round the request would send the values of an earlier moment.
  if (tm || dt) {
    put(at, strf("\n%s\t<block>\n", i));
    if (tm) put(at, strf("%s\t\t<assign name=\"%s%s\" expr=\"JSGgetTime()\"/>\n", i, "VAR_", "__TIME__"));
    if (dt) put(at, strf("%s\t\t<assign name=\"%s%s\" expr=\"JSGgetDate()\"/>\n", i, "VAR_", "__DATE__"));
    put(at, strf("%s\t</block>\n", i));
  }
  if (!p.requests.empty()) {
    put(at, strf("\n%s\t<block>\n", i));
    for (const vx_web_param& r : p.requests) {
      const char* pn = r.parameter.c_str();
      // A fixed text is not looked up at all. For a name, a dialog is tried before a variable, as
      // in add_AssignAction().
      int di = r.is_var ? find_dialog_index(r.value) : -1;
      if (di >= 0) {
        // The value is taken from the dialog's input field, so a dialog of another input type has
        // nothing to send. Zero tells the caller that the inputs are incomplete.
        if (dialog_input_type(di) != INPUT_USER) {
          write_err("Web Server Request: Only User Input dialogs allowed. <Error Code: 139>", 0, row,
                    "ERROR !! Web Server Request: Only User Input dialogs allowed:. <Error Code: 139>\n");
          return 0;
        }
        put(at, strf("%s\t\t<assign name=\"%s\" expr=\"%s%s_ui\"/>\n", i, pn, "DLG_", r.value.c_str()));
      } else if (r.is_var && find_variable(r.value) >= 0) {
        put(at, strf("%s\t\t<assign name=\"%s\" expr=\"%s%s\"/>\n", i, pn, "VAR_", r.value.c_str()));
      } else if (r.is_var) {
        write_err("Web Server Request: Wrong name as value. <Error Code: 139>", 0, row,
                  "ERROR !!  Web Server Request: Wrong name as value. <Error Code: 139>\n");
        return 0;
      } else {
        std::string v;
        // A text that cannot be substituted is sent as empty after its error row, and the
        // remaining parameters are still written.
        if (!vxml_substitute(r.value, v)) {
          write_err("Wrong value from [vxml_substitute]. <Error Code: 142>", 0, row,
                    "ERROR !! Wrong value from [vxml_substitute]. <Error Code: 135>\n");
          v.clear();
        }
        put(at, strf("%s\t\t<assign name=\"%s\" expr=\"'%s'\"/>\n", i, pn, v.c_str()));
      }
    }
    put(at, strf("%s\t</block>\n", i));
  }
  // The line behind the inputs, where the caller continues with the subdialog.
  return at;
}

bool Build::add_web_request_dialog(const std::string& name, const vx_web_request_params& p, const vx_action& a) {
  // Typed replies are tested with JSGisAAAType further down, so the document needs that script.
  need_aaa_types_script = true;
  add_form(name);
  int at = form_end(name);
  if (!at) return false;
  std::string ind = get_indent(at);
  const char* i = ind.c_str();
  // Compares the extension of the address with that of the file to be saved: order.php against
  // order.asp gives a warning. Nothing is compared when no script is to be saved.
  if (!remove_white_spaces(p.save_as).empty() && get_last_token(p.url, '.') != get_last_token(p.save_as, '.'))
    write_err("Request sript type doesn't match generated script. <Error Code: 139>", 1, a.row);
  // After a failure the inputs return 0; the end of the form is then looked up again, so that the
  // rest is still checked and can report its own errors.
  int idx = add_web_request_inputs(name, p, a.row);
  at = idx ? idx : form_end(name);
  std::string tag = subdialog_tag(ind, p, nullptr, "Web Server Request: No input parameters. <Error Code: 139>", 1);
  // The tag text comes in two parts joined by the character 1, and each part is inserted by a call
  // of its own. The mark has to be there: without it `cut + 1` wraps round to 0 and the whole text
  // would be written twice.
  size_t cut = tag.find('\x01');
  put(at, tag.substr(0, cut));
  put(at, tag.substr(cut + 1));
  // When the script cannot be fetched there is no reply to read. The error code becomes 1, and the
  // call goes straight to the failure form that add_web_request_failed_dialog() builds.
  put(at, strf("%s\t\t<catch event=\"error.badfetch\" >\n", i));
  put(at, strf("%s\t\t\t<assign name=\"%s%s\" expr=\"'%d'\"/>\n", i, "VAR_", "__ERR_CODE__", 1));
  put(at, strf("%s\t\t\t<goto next=\"#%s%s%s\" />\n", i, "DLG_", name.c_str(), "Failed"));
  put(at, strf("%s\t\t</catch>\n", i));
  put(at, strf("%s\t</subdialog>\n", i));
  put(at, strf("\n%s\t<block>\n", i));
  // A script need not return the two error fields. An undefined one becomes an empty text, so the
  // comparison below and later dialogs have a string to work with.
  for (const char* v : {"__ERR_CODE__", "__ERR_DETAILS__"}) {
    put(at, strf("%s\t\t<assign name=\"%s%s\" expr=\"WebRequest.%s\"/>\n", i, "VAR_", v, v));
    put(at, strf("%s\t\t<if cond=\"%s%s != undefined\" >\n", i, "VAR_", v));
    put(at, strf("%s\t\t\t<assign name=\"%s%s\" expr=\"%s%s.toString()\" />\n", i, "VAR_", v, "VAR_", v));
    put(at, strf("%s\t\t<else />\n", i));
    put(at, strf("%s\t\t\t<assign name=\"%s%s\" expr=\"''\" />\n", i, "VAR_", v));
    put(at, strf("%s\t\t</if>\n", i));
  }
  for (const vx_web_response& r : p.responses) {
    // The index is needed for the variable's type further down. A name outside the table ends the
    // method, and no script is generated.
    int k = find_variable(r.value);
    if (k < 0) {
      write_err("Web Server Request: Wrong variable name. <Error Code: 139>", 0, a.row,
              "ERROR !!  Web Server Request: Wrong variable name. <Error Code: 139>\n");
      return false;
    }
    const char* v = r.value.c_str();
    put(at, strf("%s\t\t<assign name=\"%s%s\" expr=\"WebRequest.%s\"/>\n", i, "VAR_", v, r.var.c_str()));
    put(at, strf("%s\t\t<if cond=\"%s%s == undefined\" >\n", i, "VAR_", v));
    put(at, strf("%s\t\t\t<assign name=\"%s%s\" expr=\"''\" />\n", i, "VAR_", v));
    put(at, strf("%s\t\t<else />\n", i));
    put(at, strf("%s\t\t\t<assign name=\"%s%s\" expr=\"%s%s.toString()\" />\n", i, "VAR_", v, "VAR_", v));
    put(at, strf("%s\t\t</if>\n", i));
    // A reply of the wrong form stays in the variable, but the code becomes 3 and the call takes
    // the failure path below. Strings need no test.
    if (var_table[k].type != VAR_STRING) {
      put(at, strf("%s\t\t<if cond=\"JSGisAAAType(%s%s, %d) == '%s'\">\n", i, "VAR_", v, var_table[k].type, "NaN"));
      put(at, strf("%s\t\t\t<assign name=\"%s__ERR_CODE__\" expr=\"'%d'\" />\n", i, "VAR_", 3));
      put(at, strf("%s\t\t</if>\n", i));
    }
  }
  // This comes after all replies, so it catches the code sent by the script as well as a 3 set
  // just above. An empty code or 0 counts as success. The && is written as entities because it
  // stands in an XML attribute.
  put(at, strf("%s\t\t<if cond=\"%s__ERR_CODE__ != 0 &amp;&amp; %s__ERR_CODE__ != ''\">\n", i, "VAR_", "VAR_"));
  put(at, strf("%s\t\t\t<goto next=\"#%s%s%s\" />\n", i, "DLG_", name.c_str(), "Failed"));
  put(at, strf("%s\t\t<else />\n", i));
  if (p.dialog.empty()) {
    write_err("Web Server Request: Select Dialog is not specified. <Error Code: 139>", 0, a.row,
              "ERROR !!  Web Server Request: Select Dialog is not specified. <Error Code: 139>\n");
    return false;
  }
  put(at, strf("%s\t\t\t<goto next=\"#%s%s\" />\n", i, "DLG_", p.dialog.c_str()));
  put(at, strf("%s\t\t</if>\n", i));
  put(at, strf("%s\t</block>\n", i));
  // The scripts come last, so that a dialog given up by one of the returns above leaves no script
  // behind.
  create_web_request_scripts(p, a.row);
  return true;
}

void Build::add_web_request_failed_dialog(const std::string& name, const vx_web_request_params& p) {
  // The gotos in add_web_request_dialog() build the same name, so both places must change
  // together: for Order the form is named OrderFailed.
  std::string f = name + "Failed";
  add_form(f);
  int at = form_end(f);
  if (!at) return;
  std::string ind = get_indent(at);
  const char* i = ind.c_str();
  if (!p.messages_on_failure.items.empty()) {
    put(at, strf("\n%s\t<block>\n", i));
    put(at, strf("%s\t</block>\n", i));
    // The prompts go in before the closing block tag, the last line written. They shift the end of
    // the form, which is why it is looked up again.
    add_prompts(p.messages_on_failure, at - 1, false);
    at = form_end(f);
  }
  put(at, strf("\n%s\t<block>\n", i));
  // A missing failure dialog is no more than a warning, as there is a default: the call is
  // disconnected.
  if (p.on_failure.empty()) {
    write_err("Web Server Request: On Failure Dialog is not specified. Using default behaviour. <Error Code: 140>", 1, current_row,
              "ERROR !!  Web Server Request: On Failure Dialog is not specified. Using default behaviour. <Error Code: 140>\n");
    put(at, strf("%s\t\t<disconnect />\n", i));
  } else {
    put(at, strf("%s\t\t<goto next=\"#%s%s\" />\n", i, "DLG_", p.on_failure.c_str()));
  }
  put(at, strf("%s\t</block>\n", i));
}

// ---- initial and attach-data dialogs ----

void Build::add_init_call_block(const std::string& name) {
  int at = form_end(name);
  if (!at) {
    write_err("tag is not found. <Error Code: 116>", 0, -1, "ERROR !! tag is not found. <Error Code: 138>\n");
    return;
  }
  std::string ind = get_indent(at);
  const char* i = ind.c_str();
  put(at, "\n");
  put(at, strf("\t%s<block>\n", i));
  // Pairs a special variable with the session value of the voice platform. A value the platform
  // does not supply is replaced by an empty text, so later expressions find a string.
  static const char* const kCall[][2] = {{"__ANI__", "session.telephone.ani"},
                                         {"__DNIS__", "session.telephone.dnis"},
                                         {"__CALLED_PARTY_ORIG__", "session.telephone.origCalledParty"},
                                         {"__CALL_ID__", "session.telephone.callID"}};
  for (const auto& c : kCall) {
    put(at, strf("\t\t%s<assign name=\"%s%s\" expr=\"%s\"/>\n", i, "VAR_", c[0], c[1]));
    put(at, strf("%s\t\t<if cond = \"%s%s == undefined\">\n", i, "VAR_", c[0]));
    put(at, strf("\t\t\t%s<assign name=\"%s%s\" expr=\"''\"/>\n", i, "VAR_", c[0]));
    put(at, strf("%s\t\t</if>\n", i));
  }
  put(at, strf("\t%s</block>\n", i));
  put(at, "\n");
  put(at, strf("%s\t<object name=\"%s%s\" classid=\"%s.%s\">\n", i, "OBJ_", "changeLanguage", "vedavo", "changeLanguage"));
  // The starting language is set before the first dialog speaks. The result goes into the language
  // variable the same way as in add_change_language_dialog().
  put(at, strf("%s\t\t<param name=\"language\" expr=\"%d\" />\n", i, project_properties.initial_aa_lang));
  if (project_properties.keep_lang_on_transfer) put(at, strf("%s\t\t<param name=\"setToCall\" expr=\"1\" />\n", i));
  put(at, strf("%s\t\t<filled>\n", i));
  put(at, strf("%s\t\t\t<assign name=\"%s__LANGUAGE__\" expr=\"%s%s.language_name\" />\n", i, "VAR_", "OBJ_", "changeLanguage"));
  put(at, strf("%s\t\t</filled>\n", i));
  put(at, strf("%s\t</object>\n", i));
}

bool Build::add_init_dialog(const std::string& first) {
  add_form("_INIT_");
  add_init_call_block("_INIT_");
  // The call block has been inserted in the meantime, so the end of the form has to be found
  // again.
  int at = form_end("_INIT_");
  if (!at) {
    write_err("tag is not found. <Error Code: 144>");
    return false;
  }
  for (const vx_variable& v : project_properties.variables) {
    // Set before the key is looked at, so a single project variable is enough to ask for the
    // script.
    need_aaa_types_script = true;
    // A variable without a key is not read from the attached data and keeps its initial value.
    if (remove_white_spaces(v.cad_key).empty()) continue;
    const char* n = v.name.c_str();
    put(at, strf("\n\t<object name=\"%s%s\" classid=\"%s.%s\">\n", "OBJ_", n, "vedavo", "attachData"));
    put(at, strf("\t\t<param name=\"mode\" expr=\"'%s'\" />\n", "get"));
    std::string key;
    // The key must also be at most 975 characters long after the substitution. One bad key gives
    // up the whole form, before its goto is written.
    if (!vxml_substitute(v.cad_key, key) || key.size() > 975) {
      write_err("Wrong value from [vxml_substitute]. <Error Code: 144>");
      return false;
    }
    put(at, strf("\t\t<param name=\"key\" expr=\"'%s'\" />\n", key.c_str()));
    put(at, "\t\t<filled>\n");
    // Three conditions guard the assignment: the object succeeded, there is a value, and the value
    // fits the variable's type. If one fails, the initial value stays and no error code is set.
    put(at, strf("\t\t\t<if cond=\"%s%s.result == '1' &amp;&amp; %s%s.value != undefined\">\n", "OBJ_", n, "OBJ_", n));
    put(at, strf("\t\t\t\t<if cond=\"JSGisAAAType(%s%s.value, %d) != '%s'\">\n", "OBJ_", n, v.type, "NaN"));
    put(at, strf("\t\t\t\t\t<assign name=\"%s%s\" expr=\"%s%s.value\" />\n", "VAR_", n, "OBJ_", n));
    put(at, "\t\t\t\t</if>\n");
    put(at, "\t\t\t</if>\n");
    put(at, "\t\t</filled>\n");
    put(at, "\t</object>\n");
  }
  put(at, "\n\t<block>\n");
  // Stands behind the objects, so the attached data is in the variables before the first dialog of
  // the project begins.
  put(at, strf("\t\t<goto next=\"#%s%s\" />\n", "DLG_", first.c_str()));
  put(at, "\t</block>\n");
  return true;
}

void Build::add_attachdata_dialog() {
  add_form("_attachdata_");
  int at = form_end("_attachdata_");
  if (!at) return;
  std::string ind = get_indent(at);
  const char* i = ind.c_str();
  // Both objects are written ahead of the block, so the data is attached before the transfer is
  // chosen.
  add_attachdata_object("_VAR_OBJ_tmp", at);
  add_attachdata_object("_VAR_music_on_hold", at);
  put(at, strf("%s\t<block>\n", i));
  // One of the three announcements switched on is enough for the way through _pretransfer_;
  // otherwise the call goes to _transfer_ at once. add_after_dialbyname_dialog() writes the same
  // choice, and the two should stay alike.
  put(at, strf("\t\t%s<if cond=\"%s==1 || %s==1 || %s==1 \">\n", i, "_VAR_enable_ugreeting", "_VAR_enable_uname", "_VAR_enable_uextesion"));
  put(at, strf("\t\t\t%s<goto next=\"#%s%s\" />\n", i, "DLG_", "_pretransfer_"));
  put(at, strf("\t\t%s<else />\n", i));
  put(at, strf("\t\t\t%s<goto next=\"#%s%s\" />\n", i, "DLG_", "_transfer_"));
  put(at, strf("\t\t%s</if>\n", i));
  put(at, strf("%s\t</block>\n", i));
}

// ---- dial by name ----

void Build::add_dialbyname_variables() {
  int at = find_tag(T_VXML_END, nullptr, "", 0);
  if (!at) {
    console("ERROR !! <add_dialbyname_variables> - tag is not found. \n");
    return;
  }
  // Takes `at` by reference, so the variables and the comments between them follow one another in
  // the document. The variables get no initial value and are undefined until a dialog assigns
  // them.
  auto v = [&](const char* n) { put(at, strf("<var name=\"%s\" />\n", n)); };
  put(at, "<!-- dial by name attempts -->\n");
  v("_VAR_dbn_attempts"); v("_VAR_dbn_count"); v("_VAR_dbnNotFoundPrompt");
  put(at, "\n");
  put(at, "<!-- number of matches in company list -->\n");
  v("_VAR_num_match"); v("_VAR_to_resolve");
  put(at, "\n");
  put(at, "<!-- last = 1, first = 2, ask = 3 -->\n");
  v("_VAR_last_first"); v("_VAR_last_first_chosen");
  put(at, "\n");
  put(at, "<!-- normal = 1, secure = 2 -->\n");
  v("_VAR_dbn_algorithm");
  put(at, "\n");
  put(at, "<!-- Persons name min length -->\n");
  v("_VAR_company_minlen");
  put(at, "\n");
  put(at, "<!-- Notify about extension or not 1/0 -->\n");
  v("_VAR_dbn_notify");
  put(at, "\n");
  put(at, "<!-- Common for all algorithms -->\n");
  v("_VAR_person_chosen");
  // Set by every dial-by-name action: the dialog the search ends in.
  v("_VAR_after_dialbyname");
  put(at, "\n");
}

void Build::add_dialbyname_not_found_dialog() {
  add_form("_dialbynameNotFound_");
  int at = form_end("_dialbynameNotFound_");
  if (!at) return;
  std::string s = get_indent(at);
  put(at, strf("%s\t<block name=\"%s%s_start\">\n", s.c_str(), "DLG_", "_dialbynameNotFound_"));
  put(at, strf("%s\t</block>\n", s.c_str()));
  // The line of the closing block tag. The condition is built in front of it, and the indentation
  // is taken from there.
  int b = at - 1;
  std::string bi = get_indent(b);
  const char* i = bi.c_str();
  // The action is chosen at call time from a variable: 1 goes back to a stored form, 6 hangs up, 3
  // goes to the operator. With another value the block does nothing.
  put(b, strf("%s\t<if cond=\"%s == '%d'\">\n", i, "_VAR_action_onnotfound", 1));
  // The target is an expression because it differs from search to search; the variable holds the
  // form's name without the # sign.
  put(b, strf("%s\t\t<goto expr=\"'#' + %s\" />\n", i, "_VAR_return_point_onnotfound"));
  put(b, strf("%s\t<elseif cond=\"%s == '%d'\" />\n", i, "_VAR_action_onnotfound", 6));
  put(b, strf("%s\t\t<disconnect />\n", i));
  put(b, strf("%s\t<elseif cond=\"%s == '%d'\" />\n", i, "_VAR_action_onnotfound", 3));
  // The operator part has a length of its own, so the returned line is the one to go on from. With
  // the old one the else branch could land inside that part.
  b = add_goto_operator(b, false, bi + "\t");
  put(b, strf("%s\t<else />\n", i));
  put(b, strf("%s\t</if>\n", i));
}

bool Build::add_after_dialbyname_dialog(const std::string& name, const vx_prompt_list& prompts) {
  add_form(name);
  int at = form_end(name);
  if (!at) return false;
  std::string s = get_indent(at);
  put(at, strf("%s\t<block>\n", s.c_str()));
  put(at, strf("%s\t</block>\n", s.c_str()));
  // An empty prompt list is fine and skips the call. Failing prompts give up the form before its
  // way on to the transfer is written.
  if (!prompts.items.empty() && !add_prompts(prompts, at - 1, false)) {
    write_err("Unable to add prompts. <Error Code: 132>", 0, -1, "ERROR !! Unable to add prompts ... <Error Code: 132>\n");
    return false;
  }
  // Looked up again because the prompts have pushed the closing tag down. The choice below has to
  // follow them, since its goto leaves the form.
  int b = find_tag(T_BLOCK_END, nullptr, "", at - 1);
  std::string jj = get_indent(b);
  const char* j = jj.c_str();
  put(b, strf("\t%s<if cond=\"%s==1 || %s==1 || %s==1 \">\n", j, "_VAR_enable_ugreeting", "_VAR_enable_uname", "_VAR_enable_uextesion"));
  put(b, strf("\t\t%s<goto next=\"#%s%s\" />\n", j, "DLG_", "_pretransfer_"));
  put(b, strf("\t%s<else />\n", j));
  put(b, strf("\t\t%s<goto next=\"#%s%s\" />\n", j, "DLG_", "_transfer_"));
  put(b, strf("\t%s</if>\n", j));
  return true;
}

}  // namespace vxml
