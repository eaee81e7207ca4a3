// Document-level declarations, system dialogs, attached data, script functions, project
// variables and the dialogs made for assign, language, fax and web-request actions.
#include <cstring>

#include "uilib/vxml/VxmlBuild.h"

namespace vxml {

// ---- common variables and the transfer chain ----

void Build::add_common_variables(bool transfer, bool cdr) {
  // Each put inserts one entry before `at` and moves `at` past it, so consecutive calls come out
  // in the order written. The whole block lands just above the closing vxml tag; 0 from find_tag
  // means there is no such tag.
  int at = find_tag(T_VXML_END, nullptr, "", 0);
  if (!at) {
    console("ERROR !! <add_common_variables> - tag is not found. \n");
    return;
  }
  // A var without expr starts as undefined in VoiceXML, unlike those given '' or a number here,
  // which can be compared or concatenated at once.
  auto plain = [&](const char* name) { put(at, strf("<var name=\"%s\" />\n", name)); };
  put(at, strf("\n<var name=\"%s\" expr=\"''\"/>\n", "_VAR_tmp"));
  put(at, strf("<var name=\"%s\" expr=\"''\"/>\n", "_VAR_OBJ_tmp"));
  // These are the numbers _transferFailure_ tests in _VAR_action_onfailed: 1 goes to the return
  // point, 6 disconnects, 3 goes to the operator.
  put(at, strf("\n<!-- Possible values: atGoto - %d; atDisconnect - %d; atTransferToOp - %d; -->\n", 1, 6, 3));
  plain("_VAR_action_onfailed");
  plain("_VAR_action_onnotfound");
  put(at, "\n<!-- Return dialog in case of action Goto -->\n");
  plain("_VAR_return_point_onfailed");
  plain("_VAR_return_point_onnotfound");
  put(at, "\n<!-- Repeat/Wait enable variables -->\n");
  plain("_VAR_repeat_prompt");
  plain("_VAR_wait_input");
  if (transfer) {
    put(at, "\n<!-- Transfer enable variables -->\n");
    for (const char* v : {"_VAR_transfer_extension", "_VAR_transferFailurePrompt", "_VAR_enable_uname",
                          "_VAR_enable_ugreeting", "_VAR_enable_uextesion", "_VAR_uname", "_VAR_ugreeting",
                          "_VAR_uextesion"})
      plain(v);
    put(at, strf("<var name=\"%s\" expr=\"1\"/>\n", "_VAR_bargein"));
    plain("_VAR_voicemail_greeting");
    // Read by voice-mail transfers that hang up after the greeting; declared so the document
    // never assigns an undeclared variable.
    plain("_VAR_disconnect_after_greeting");
    // Music-on-hold selection collected by transfers and sent by the attach-data dialog.
    put(at, strf("<var name=\"%s\" expr=\"''\"/>\n", "_VAR_music_on_hold"));
  }
  if (cdr) {
    put(at, "\n<!-- CDR enable variable -->\n");
    plain("_VAR_CDRaction");
  }
  put(at, "\n<!-- HangUp variable indicates Users HangUp -->\n");
  // The disconnect form runs its objects and its web request on the condition that this is not 0,
  // so the starting value keeps them from running.
  put(at, strf("<var name=\"%s\" expr=\"0\"/>\n", "_VAR_HangUp"));
}

// Makes two forms. _transfer_ hands the call to _VAR_transfer_extension and, on error.transfer,
// jumps to the form whose id is in _VAR_transferFailurePrompt. _transferFailure_ picks the next
// step from the action code. The variables have to be set before the jump, as neither form gives
// them a default.
void Build::add_transfer_dialogs() {
  add_form("_transfer_");
  int at = form_end("_transfer_");
  std::string s = get_indent(at);
  put(at, strf("%s\t<transfer name=\"%s\" bridge=\"false\" destexpr=\"%s\"  >\n", s.c_str(), "call", "_VAR_transfer_extension"));
  put(at, strf("%s\t</transfer>\n", s.c_str()));
  // The two lines just put stand at at - 2 and at - 1, so a search from there finds this form's
  // transfer tag and not one of an earlier form.
  int t = find_tag(T_TRANSFER_END, nullptr, "", at - 2);
  std::string ti = get_indent(t);
  put(t, strf("%s\t<catch event=\"error.transfer\" >\n", ti.c_str()));
  put(t, strf("%s\t</catch>\n", ti.c_str()));
  int c = find_tag(T_CATCH_END, nullptr, "", t - 2);
  std::string ci = get_indent(c);
  // The variable has to hold the complete form id, because just the '#' is added in front.
  put(c, strf("%s\t<goto expr=\"'#' + %s\" />\n", ci.c_str(), "_VAR_transferFailurePrompt"));

  add_form("_transferFailure_");
  at = form_end("_transferFailure_");
  s = get_indent(at);
  put(at, strf("%s\t<block name=\"%s%s_start\">\n", s.c_str(), "DLG_", "_transferFailure_"));
  put(at, strf("%s\t</block>\n", s.c_str()));
  int b = at - 1;
  std::string bi = get_indent(b);
  const char* i = bi.c_str();
  put(b, strf("%s\t<if cond=\"%s == '%d'\">\n", i, "_VAR_action_onfailed", 1));
  put(b, strf("%s\t\t<goto expr=\"'#' + %s\" />\n", i, "_VAR_return_point_onfailed"));
  put(b, strf("%s\t<elseif cond=\"%s == '%d'\" />\n", i, "_VAR_action_onfailed", 6));
  put(b, strf("%s\t\t<disconnect />\n", i));
  put(b, strf("%s\t<elseif cond=\"%s == '%d'\" />\n", i, "_VAR_action_onfailed", 3));
  // The returned position replaces b, so the else lands after whatever lines the operator jump
  // took.
  b = add_goto_operator(b, false, bi + "\t");
  put(b, strf("%s\t<else />\n", i));
  put(b, strf("%s\t</if>\n", i));
}

// Makes the form that runs before _transfer_: it fetches the mailbox settings of the extension,
// announces the person called and goes on to the transfer. The announcement falls back from
// greeting to name to extension number.
void Build::add_listing_dialog() {
  add_form("_pretransfer_");
  int at = form_end("_pretransfer_");
  if (!at) {
    console("ERROR !! <add_listing_dialog> - tag is not found. \n");
    return;
  }
  std::string s = get_indent(at);
  const char* i = s.c_str();
  // Must match the name in the object tag below, which is joined from "OBJ_", "_pretransfer_" and
  // "getMailboxSettings"; the double underscore comes from the first two.
  const char* obj = "OBJ__pretransfer_getMailboxSettings";
  put(at, strf("%s<var name=\"%s\"/>\n", i, "_VAR_objectResult"));
  put(at, "\n");
  put(at, strf("%s\t<object name=\"%s%s%s\" classid=\"%s.%s\">\n", i, "OBJ_", "_pretransfer_", "getMailboxSettings", "vedavo", "getMailboxSettings"));
  put(at, strf("%s\t\t<param name=\"mailbox\" expr=\"%s\" />\n", i, "_VAR_transfer_extension"));
  put(at, strf("%s\t</object>\n", i));
  put(at, "\n");
  put(at, strf("%s\t<block name=\"%s%sassign\" >\n", i, "DLG_", "_pretransfer_"));
  put(at, strf("%s\t\t<assign name=\"%s\" expr=\"%s.result\"/>\n", i, "_VAR_objectResult", obj));
  // A result of 1 is taken as success. Otherwise both values are set to '' and not left as they
  // were, because the prompt blocks test them against ''.
  put(at, strf("%s\t\t<if cond=\"%s==1\">\n", i, "_VAR_objectResult"));
  put(at, strf("%s\t\t\t<assign name=\"%s\" expr=\"%s.greetingAA\"/>\n", i, "_VAR_ugreeting", obj));
  put(at, strf("%s\t\t\t<assign name=\"%s\" expr=\"%s.user_name\"/>\n", i, "_VAR_uname", obj));
  put(at, strf("%s\t\t<else />\n", i));
  put(at, strf("%s\t\t\t<assign name=\"%s\" expr=\"''\"/>\n", i, "_VAR_ugreeting"));
  put(at, strf("%s\t\t\t<assign name=\"%s\" expr=\"''\"/>\n", i, "_VAR_uname"));
  put(at, strf("%s\t\t</if>\n", i));
  put(at, strf("%s\t</block>\n", i));
  put(at, "\n");
  // The bargein attribute is a fixed text, so the prompts are written twice and the block's cond
  // picks one copy: k = 1 gives "true" with _VAR_bargein==1, k = 2 gives "false" with
  // _VAR_bargein==0, since 2 % 2 is 0.
  for (int k = 1; k <= 2; ++k) {
    const char* b = k == 1 ? "true" : "false";
    put(at, strf("%s\t<block name=\"%s%sprompt%d\" cond=\"%s==%d\" >\n", i, "DLG_", "_pretransfer_", k, "_VAR_bargein", k % 2));
    put(at, strf("%s\t\t<if cond=\"%s==1 &amp;&amp; %s!=''\">\n", i, "_VAR_enable_ugreeting", "_VAR_ugreeting"));
    put(at, strf("%s\t\t\t<prompt bargein=\"%s\">\n", i, b));
    put(at, strf("%s\t\t\t\t<audio expr=\"%s\">\n", i, "_VAR_ugreeting"));
    put(at, strf("%s\t\t\t\t</audio>\n", i));
    put(at, strf("%s\t\t\t</prompt>\n", i));
    put(at, strf("%s\t\t<elseif cond=\"%s==1 &amp;&amp; %s==''\" />\n", i, "_VAR_enable_ugreeting", "_VAR_ugreeting"));
    // An enabled but empty greeting switches the name on, and an enabled but empty name switches
    // the extension on further down. With both empty the caller hears "EXTENSION" and the number.
    // The fallback depends on the order greeting, name, extension.
    put(at, strf("%s\t\t\t<assign name=\"%s\" expr=\"1\"/>\n", i, "_VAR_enable_uname"));
    put(at, strf("%s\t\t</if>\n", i));
    put(at, strf("%s\t\t<if cond=\"%s==1 &amp;&amp; %s!=''\">\n", i, "_VAR_enable_uname", "_VAR_uname"));
    put(at, strf("%s\t\t\t<prompt bargein=\"%s\">\n", i, b));
    put(at, strf("%s\t\t\t\t<audio expr=\"%s\">\n", i, "_VAR_uname"));
    put(at, strf("%s\t\t\t\t</audio>\n", i));
    put(at, strf("%s\t\t\t</prompt>\n", i));
    put(at, strf("%s\t\t<elseif cond=\"%s==1 &amp;&amp; %s==''\" />\n", i, "_VAR_enable_uname", "_VAR_uname"));
    put(at, strf("%s\t\t\t<assign name=\"%s\" expr=\"1\"/>\n", i, "_VAR_enable_uextesion"));
    put(at, strf("%s\t\t</if>\n", i));
    put(at, strf("%s\t\t<if cond=\"%s==1\">\n", i, "_VAR_enable_uextesion"));
    put(at, strf("%s\t\t\t<prompt bargein=\"%s\">\n", i, b));
    put(at, strf("%s\t\t\t\tEXTENSION <value expr=\"%s\" />\n", i, "_VAR_transfer_extension"));
    put(at, strf("%s\t\t\t</prompt>\n", i));
    put(at, strf("%s\t\t</if>\n", i));
    put(at, strf("%s\t</block>\n", i));
    put(at, "\n");
  }
  put(at, strf("%s\t<block name=\"%s%s_action0\">\n", i, "DLG_", "_pretransfer_"));
  put(at, strf("%s\t\t<goto next=\"#%s%s\" />\n", i, "DLG_", "_transfer_"));
  put(at, strf("%s\t</block>\n", i));
}

// Makes the form `name`, which plays the prompts and then jumps to the form `target`; `code` just
// supplies the number in the messages. When the prompts cannot be added, the form stays in the
// document without its jump and the result is false.
bool Build::add_transfer_failure_prompts(const std::string& name, const vx_prompt_list& prompts,
                                         const char* target, int code) {
  add_form(name);
  int at = form_end(name);
  if (!at) return false;
  std::string s = get_indent(at);
  put(at, strf("%s\t<block>\n", s.c_str()));
  put(at, strf("%s\t</block>\n", s.c_str()));
  int b = at - 1;
  if (!add_prompts(prompts, b, false)) {
    write_err(strf("Unable to add prompts. <Error Code: %d>", code), 0, -1,
              strf("ERROR !! Unable to add prompts ... <Error Code: %d>\n", code));
    return false;
  }
  // The prompts took an unknown number of lines, so the closing tag is searched again from its old
  // position. The jump goes right before it, after the prompts.
  b = find_tag(T_BLOCK_END, nullptr, "", at - 1);
  std::string bi = get_indent(b);
  insert_line(b, strf("%s\t<goto next=\"#%s%s\" />\n", bi.c_str(), "DLG_", target));
  return true;
}

// ---- operator and disconnect dialogs ----

bool Build::add_operator_dialog(const std::string& ext) {
  int end = find_tag(T_VXML_END, nullptr, "", 0);
  if (!end) {
    write_err("tag is not found. <Error Code: 120>");
    return false;
  }
  std::string v = get_indent(end);
  int f = add_form("_operator_");
  insert_line(f, strf("%s<var name=\"%s%s_extension\" expr=\"'%s'\"/>\n", v.c_str(), "DLG_", "_operator_", js_quoted(ext).c_str()));
  // Looked up after the var line went in, since that insertion can move the end of the form.
  int at = form_end("_operator_");
  std::string s = get_indent(at);
  const char* i = s.c_str();
  // Comes ahead of the transfer, so data collected in _VAR_OBJ_tmp is attached before the call is
  // handed over. With an empty string the object's cond skips it.
  add_attachdata_object("_VAR_OBJ_tmp", at);
  put(at, strf("%s\t<block name=\"%s%s_action0\">\n", i, "DLG_", "_operator_"));
  put(at, strf("\t\t%s<prompt bargein=\"false\">\n", i));
  put(at, strf("\t\t\t%s<audio src=\"%s%s\">\n", i, "*SYSCOM*", "to_operator.wav"));
  put(at, strf("\t\t\t%s</audio>\n", i));
  put(at, strf("\t\t%s</prompt>\n", i));
  put(at, strf("%s\t</block>\n", i));
  // The destination is read from DLG__operator__extension, declared above, so both lines must
  // build the name alike.
  put(at, strf("%s\t<transfer name=\"%s\" bridge=\"false\" destexpr=\"%s%s_extension\"  >\n", i, "call", "DLG_", "_operator_"));
  put(at, strf("%s\t</transfer>\n", i));
  // This is the closing transfer tag just put. The catch goes inside the transfer and so covers
  // this transfer alone; its exit ends the session after the failure prompt and makes no second
  // attempt.
  int t = at - 1;
  std::string js = get_indent(t);
  const char* j = js.c_str();
  put(t, strf("%s\t<catch event=\"error.transfer\" >\n", j));
  put(t, strf("%s\t\t<!-- Transfer to operator failure. -->\n", j));
  put(t, strf("\t\t%s<prompt bargein=\"false\">\n", j));
  put(t, strf("\t\t\t%s<audio src=\"%s%s\">\n", j, "*SYSCOM*", "to_operator_failed.wav"));
  put(t, strf("\t\t\t%s</audio>\n", j));
  put(t, strf("\t\t%s</prompt>\n", j));
  put(t, strf("%s\t\t<exit />\n", j));
  put(t, strf("%s\t</catch>\n", j));
  return true;
}

// Collects the fields into _VAR_OBJ_tmp and jumps to _operator_, whose attachData object sends
// them. An empty list adds no form, so nothing may jump here in that case.
bool Build::add_operator_attdata_dialog(const std::vector<vx_attached_field>& fields) {
  if (fields.empty()) return false;
  add_form("_operator_attdata_");
  int at = form_end("_operator_attdata_");
  std::string s = get_indent(at);
  put(at, strf("%s\t<block>\n", s.c_str()));
  put(at, strf("%s\t</block>\n", s.c_str()));
  int b = at - 1;
  add_attached_fields(fields, b, s);
  insert_line(b, strf("%s\t\t<goto next=\"#%s%s\" />\n", s.c_str(), "DLG_", "_operator_"));
  return true;
}

std::string Build::subdialog_tag(const std::string& indent, const vx_web_request_params& p,
                                 const char* cond, const char* no_params_warning, int severity) {
  std::string url;
  // An address cut to the limit would call the wrong service: the build fails instead.
  if (!vxml_substitute(p.url, url))
    write_err("Wrong value from [vxml_substitute]. <Error Code: 139>", 0, cond ? -1 : current_row);
  std::string head = strf("%s\t<subdialog name=\"WebRequest\" src=\"%s\" maxstale=\"0\" fetchtimeout=\"%ds\" fetchaudio=\"FAKE_CALL\"",
                          indent.c_str(), url.c_str(), p.fetch_timeout);
  if (cond) head += strf(" cond=\"%s!=0\"", cond);
  if (p.use_post) head += " method=\"post\"";
  std::string tail;
  if (!p.requests.empty()) {
    tail = " namelist=\"";
    // Parameters "pin" and "lang" give the namelist "pin lang": the space goes before each name
    // but the first.
    for (size_t k = 0; k < p.requests.size(); ++k) tail += (k ? " " : "") + p.requests[k].parameter;
    tail += "\"";
  } else {
    write_err(no_params_warning, severity, severity == 1 && !cond ? current_row : -1,
              std::string(severity == 1 ? "WARNING !!  " : "ERROR !!  ") + no_params_warning + "\n");
  }
  return head + "\x01" + tail + ">\n";
}

// For a web request or a fax, the form first asks isCallerDisconnected and sets _VAR_HangUp back
// to 0 if the result is 0. The request or fax depends on that same variable, so it is skipped for
// a caller who is still connected. Other action types get just the exit block.
bool Build::add_disconnect_dialog(const vx_action& action) {
  if (!find_tag(T_VXML_END, nullptr, "", 0)) {
    write_err("tag is not found. <Error Code: 146>");
    return false;
  }
  add_form("_Disconnect_");
  int at = form_end("_Disconnect_");
  std::string s = get_indent(at);
  const char* i = s.c_str();
  // Leaves the object, filled and if tags open: each branch that calls it must close all three
  // after its own content.
  auto object_head = [&]() {
    put(at, strf("%s\t<object name=\"%s%s\" classid=\"%s.%s\" cond=\"%s!=0\">\n", i, "OBJ_", "isCallerDisconnected", "vedavo",
                 "isCallerDisconnected", "_VAR_HangUp"));
    put(at, strf("\t\t<filled>\n\t\t\t<if cond=\"%s%s.%s == %s\" >\n", "OBJ_", "isCallerDisconnected", "result", "0"));
  };
  if (action.type == ACTION_WEB_SERVER_REQUEST && action.as<vx_web_request_params>()) {
    const vx_web_request_params& p = *action.as<vx_web_request_params>();
    object_head();
    put(at, strf("\t\t\t\t<assign name=\"%s\" expr=\"0\" />\n", "_VAR_HangUp"));
    put(at, "\t\t\t</if>\n\t\t</filled>\n\t</object>\n");
    int idx = add_web_request_inputs("_Disconnect_", p, -1);
    if (idx) at = idx;
    // Set ahead of subdialog_tag, which writes the warning for a request without parameters.
    current_dialog_id = p.requests.empty() ? -1 : current_dialog_id;
    std::string tag = subdialog_tag(s, p, "_VAR_HangUp",
                                    "Properties: OnHangUp Web Server Request: No input parameters. <Error Code: 146>", 1);
    size_t cut = tag.find('\x01');
    put(at, tag.substr(0, cut));
    put(at, tag.substr(cut + 1));
    put(at, strf("%s\t</subdialog>\n", i));
    create_web_request_scripts(p, -1);
  } else if (action.type == ACTION_FAX_ON_DEMAND && action.as<vx_fax_params>()) {
    const vx_fax_params& p = *action.as<vx_fax_params>();
    object_head();
    // The else branch stands for a caller who has gone, so the fax list is built there alone.
    put(at, strf("\t\t\t\t<assign name=\"%s\" expr=\"0\" />\n\t\t\t<else />\n", "_VAR_HangUp"));
    add_fax_list(p, at, "\t\t\t" + s, -1);
    put(at, "\t\t\t</if>\n\t\t</filled>\n\t</object>\n\n");
    put(at, strf("%s\t<object name=\"%s%s\" classid=\"%s.%s\" cond=\"%s!=0\">\n", i, "OBJ_", "sendFax", "vedavo", "sendFax", "_VAR_HangUp"));
    // A location Doc1 of this type becomes VAR_Doc1 and is evaluated at run time; other types go
    // in as a quoted string.
    if (p.location_type == FAX_VAR_OR_DIALOG)
      put(at, strf("%s\t\t<param name=\"source_fax\" expr=\"%s%s\" />\n", i, "VAR_", p.location.c_str()));
    else
      put(at, strf("%s\t\t<param name=\"source_fax\" expr=\"'%s'\" />\n", i, js_quoted(p.location).c_str()));
    // add_fax_list filled this variable inside the object above, so the two objects must keep
    // their order.
    put(at, strf("%s\t\t<param name=\"fax_numbers\" expr=\"%s\" />\n", i, "_VAR_OBJ_tmp"));
    if (p.fetch_timeout > 0) {
      put(at, strf("%s\t\t<param name=\"fetchtimeout\" expr=\"'%d'\" />\n", i, p.fetch_timeout));
    } else {
      current_dialog_id = -1;
      write_err("Properties: Send Fax Request: Using default fetch timeout. <Error Code: 143>", 1);
    }
    put(at, strf("%s\t</object>\n", i));
  }
  put(at, strf("\n%s\t<block>\n", i));
  put(at, strf("%s\t\t<exit />\n", i));
  put(at, strf("%s\t</block>\n", i));
  return true;
}

// ---- attached data and fax lists ----

bool Build::add_attached_fields(const std::vector<vx_attached_field>& fields, int& index, const std::string& t) {
  // Builds a run-time string of key=value pairs, each ended by a semicolon: a literal Lang with
  // value en and a dialog PIN answered with 42 give "Lang=en;PIN=42;". A wrong name makes the
  // result false, but the remaining fields are still handled, so one build can report several.
  // `index` ends up past the last line put.
  bool result = true;
  const char* ti = t.c_str();
  put(index, strf("\n\t%s<assign name=\"%s\" expr=\"''\" />\n", ti, "_VAR_OBJ_tmp"));
  bool tm = false, dt = false;
  for (const vx_attached_field& f : fields) {
    // A dialog takes precedence over a variable of the same name, here as in the main loop.
    if (!f.is_var || find_dialog_index(f.field_value) >= 0) continue;
    // The local flags put the assignment into this form, ahead of the pairs that read it and once
    // however many fields use it. The members make run add the script functions to the document.
    if (f.field_value == "__TIME__") tm = time_used = true;
    if (f.field_value == "__DATE__") dt = date_used = true;
  }
  if (tm) put(index, strf("\t%s<assign name=\"%s%s\" expr=\"JSGgetTime()\"/>\n", ti, "VAR_", "__TIME__"));
  if (dt) put(index, strf("\t%s<assign name=\"%s%s\" expr=\"JSGgetDate()\"/>\n", ti, "VAR_", "__DATE__"));
  for (const vx_attached_field& f : fields) {
    std::string k;
    if (!vxml_substitute(f.field_name, k)) {
      write_err("Wrong value from [vxml_substitute]. <Error Code: 142>", 0, current_row);
      k.clear();
    }
    if (f.is_var && find_dialog_index(f.field_value) >= 0) {
      // run calls add_dialog_ui_variable for user-input dialogs alone, and the pair below reads
      // that kind of variable.
      if (dialog_input_type(find_dialog_index(f.field_value)) != INPUT_USER) {
        write_err(strf("Dialog = [%s]. Only User Input dialogs allowed in Attached Data. <Error Code: 139>", f.field_value.c_str()), 0, current_row);
        result = false;
      }
      put(index, strf("\t%s<assign name=\"%s\" expr=\"%s + '%s=' + %s%s_ui + ';'\" />\n", ti, "_VAR_OBJ_tmp", "_VAR_OBJ_tmp", k.c_str(), "DLG_", f.field_value.c_str()));
    } else if (f.is_var) {
      if (find_variable(f.field_value) < 0) {
        write_err(strf("Attached Data: Wrong name [%s] as value. <Error Code: 139>", f.field_value.c_str()), 0, current_row);
        result = false;
      }
      put(index, strf("\t%s<assign name=\"%s\" expr=\"%s + '%s=' + %s%s + ';'\" />\n", ti, "_VAR_OBJ_tmp", "_VAR_OBJ_tmp", k.c_str(), "VAR_", f.field_value.c_str()));
    } else {
      std::string v;
      if (!vxml_substitute(f.field_value, v)) {
        write_err("Wrong value from [vxml_substitute]. <Error Code: 142>", 0, current_row);
        v.clear();
      }
      put(index, strf("\t%s<assign name=\"%s\" expr=\"%s + '%s=' + '%s' + ';'\" />\n", ti, "_VAR_OBJ_tmp", "_VAR_OBJ_tmp", k.c_str(), v.c_str()));
    }
  }
  return result;
}

// Prepares two strings for a transfer: the fields and the queue priority in _VAR_OBJ_tmp, the
// music selection in _VAR_music_on_hold. A queue variable that is missing or not an integer ends
// the method with false before the music lines are put.
bool Build::create_attachdata(const vx_transfer_params& p, int& index) {
  std::string t = get_indent(index);
  const char* ti = t.c_str();
  add_attached_fields(p.attached_fields, index, t);
  // The priority is appended to the same string, so this must follow add_attached_fields, which
  // starts by emptying it.
  if (p.acd_queue && !p.queue_var.empty()) {
    int k = find_variable(p.queue_var);
    if (k >= 0 && var_table[k].type == VAR_INTEGER) {
      put(index, strf("\t%s<assign name=\"%s\" expr=\"%s + '%s=' + %s%s + ';'\" />\n", ti, "_VAR_OBJ_tmp", "_VAR_OBJ_tmp", "__PRT__", "VAR_", p.queue_var.c_str()));
    } else if (k >= 0) {
      write_err(strf("create_attachdata: Priority = [%s] must have an Integer type. <Error Code: 139>", p.queue_var.c_str()), 0, current_row);
      return false;
    } else {
      write_err(strf("create_attachdata: Missing Variable [%s]. <Error Code: 139>", p.queue_var.c_str()), 0, current_row);
      return false;
    }
  }
  put(index, strf("\t%s<assign name=\"%s\" expr=\"''\" />\n", ti, "_VAR_music_on_hold"));
  // An empty selection still yields "__MOH_PLAYLIST__=;", so the variable is not '' afterwards.
  put(index, strf("\t%s<assign name=\"%s\" expr=\"%s + '%s=%s;'\" />\n", ti, "_VAR_music_on_hold", "_VAR_music_on_hold", "__MOH_PLAYLIST__", js_quoted(p.music_on_hold).c_str()));
  return true;
}

// `name` is the full name of a run-time variable, which serves as the condition, the data and part
// of the object's name. An empty variable skips the object. Once the object is filled the variable
// is cleared, so a later object on the same variable does not send the old data again.
void Build::add_attachdata_object(const std::string& name, int& index) {
  std::string t = get_indent(index);
  const char* ti = t.c_str();
  const char* n = name.c_str();
  put(index, strf("%s\t<object name=\"%s%s%s\" cond=\"%s != ''\" classid=\"%s.%s\">\n", ti, "OBJ_", "attachData", n, n, "vedavo", "attachData"));
  put(index, strf("%s\t\t<param name=\"mode\" expr=\"'%s'\" />\n", ti, "set"));
  put(index, strf("%s\t\t<param name=\"data\" expr=\"%s\" />\n", ti, n));
  put(index, strf("%s\t\t<filled>\n", ti));
  put(index, strf("\t\t\t%s<assign name=\"%s\" expr=\"''\" />\n", ti, n));
  put(index, strf("%s\t\t</filled>\n", ti));
  put(index, strf("%s\t</object>\n", ti));
}

// Works like the attached fields but without keys: the literals 100 and 200 give "100;200;". `row`
// is a parameter because the hang-up form passes -1. An empty list is an error, yet the variable
// has already been reset, so no earlier content is taken for fax numbers.
bool Build::add_fax_list(const vx_fax_params& p, int& index, const std::string& t, int row) {
  bool result = true;
  const char* ti = t.c_str();
  put(index, strf("\t%s<assign name=\"%s\" expr=\"''\" />\n", ti, "_VAR_OBJ_tmp"));
  if (p.recipients.empty()) {
    write_err("Send Fax Request: Fax list is not specified. <Error Code: 143>", 0, row);
    result = false;
  }
  for (const vx_fax_recipient& r : p.recipients) {
    // Literals get -1 without a lookup, so a literal that equals a dialog's name is still taken as
    // text.
    int di = r.is_var ? find_dialog_index(r.value) : -1;
    if (di >= 0) {
      if (dialog_input_type(di) != INPUT_USER) {
        write_err("Only User Input dialogs allowed in Fax data. <Error Code: 143>", 0, row);
        result = false;
      }
      put(index, strf("\t%s<assign name=\"%s\" expr=\"%s + %s%s_ui + ';'\" />\n", ti, "_VAR_OBJ_tmp", "_VAR_OBJ_tmp", "DLG_", r.value.c_str()));
    } else if (r.is_var) {
      if (find_variable(r.value) < 0) {
        write_err("Fax Data: Wrong name as value. <Error Code: 143>", 0, row);
        result = false;
      }
      put(index, strf("\t%s<assign name=\"%s\" expr=\"%s + %s%s + ';'\" />\n", ti, "_VAR_OBJ_tmp", "_VAR_OBJ_tmp", "VAR_", r.value.c_str()));
    } else {
      std::string v;
      if (!vxml_substitute(r.value, v)) {
        write_err("Wrong value from [vxml_substitute]. <Error Code: 143>", 0, row);
        v.clear();
      }
      put(index, strf("\t%s<assign name=\"%s\" expr=\"%s + '%s' + ';'\" />\n", ti, "_VAR_OBJ_tmp", "_VAR_OBJ_tmp", v.c_str()));
    }
  }
  return result;
}

}  // namespace vxml
