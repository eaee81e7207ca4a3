// The build from project model to document: the order of the generators and the output file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "uilib/vxml/VxmlBuild.h"

namespace vxml {

namespace {

// The temporary file sits in the same directory as `path`, so the rename stays inside one file
// system and replaces the old document in a single step. A reader finds the old text or the new
// one, not half a file.
bool write_atomically(const std::string& path, const std::string& text) {
  std::string tmp;
  if (!write_temp_beside(path, text, tmp)) return false;
  if (std::rename(tmp.c_str(), path.c_str()) == 0) return true;
  ::unlink(tmp.c_str());
  return false;
}

// Tests the directory by making a file and removing it again. Opening `path` itself for writing
// could truncate an existing document before the build has succeeded.
bool can_create_beside(const std::string& path) {
  std::string tmp = path + ".XXXXXX";
  int fd = mkstemp(tmp.data());
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(tmp.c_str());
  return true;
}

}  // namespace

// Serves the document and the web-service scripts. On true the caller owns the file named in `tmp`
// and must rename or unlink it; on false `tmp` may still hold a name, but there is no file to use.
bool write_temp_beside(const std::string& final_path, const std::string& text, std::string& tmp) {
  tmp = final_path + ".XXXXXX";
  int fd = mkstemp(tmp.data());
  if (fd < 0) return false;
  // mkstemp creates the file for its owner alone, and the later rename keeps the mode, so it is
  // widened here.
  fchmod(fd, 0644);
  size_t off = 0;
  bool ok = true;
  while (off < text.size()) {
    // A write may take fewer bytes than asked: with 10 bytes and a first result of 4, the next
    // call starts at offset 4 and asks for 6. Empty text skips the loop and gives an empty file.
    ssize_t n = ::write(fd, text.data() + off, text.size() - off);
    if (n <= 0) {
      ok = false;
      break;
    }
    off += static_cast<size_t>(n);
  }
  // Some file systems report a delayed write error at close, so a failed close counts as a failed
  // write.
  if (::close(fd) != 0) ok = false;
  if (!ok) ::unlink(tmp.c_str());
  return ok;
}

// The generators insert into one document held in memory and leave notes for later steps in
// members such as time_used and script_renames, so the steps cannot be reordered freely. After the
// checks of steps 3 and 4, project errors are reported without stopping the run, so one build can
// list several.
int Build::run(vx_properties props, vx_dialog_list dialogs, bool, const std::string& vxml_path) {
  // Step 3: dialog count.
  if (dialogs.empty() || dialogs.size() >= static_cast<size_t>(MAX_DIALOGS)) {
    // The upper limit is exclusive: MAX_DIALOGS - 1 dialogs is the largest project accepted.
    // Refusing an empty list here is what allows dialogs.front() further down.
    current_dialog_id = 0;
    write_err("Number of dialogs exceed an allowable limit. <Error Code: 100>");
    write_err("No VXML file was generated. <Error Code: 100>", 0, -1, " No VXML file was generated. <Error Code: 100>\n");
    return 0;
  }
  // Step 4: the skeleton; the output file itself is written only at the end.
  if (vxml_path.empty() || !can_create_beside(vxml_path)) {
    if (!vxml_path.empty()) write_err(" Unable to open file. Exiting.  <Error Code: 102>", 0, -1,
                                   "ERROR !! Unable to open file. Exiting ...  <Error Code: 102>\n");
    write_err("Unable to create .vxml file  <Error Code: 100>");
    return 0;
  }
  load_skeleton();
  console(strf("New file: %s  - is created\n", vxml_path.c_str()));
  {
    size_t slash = vxml_path.rfind('/');
    // "/srv/aa/main.vxml" gives "/srv/aa", "main.vxml" gives "." and "/main.vxml" gives an empty
    // string, which the next line turns into "/".
    script_folder = slash == std::string::npos ? std::string(".") : vxml_path.substr(0, slash);
    if (script_folder.empty()) script_folder = "/";
    const std::string document = slash == std::string::npos ? vxml_path : vxml_path.substr(slash + 1);
    const size_t dot = document.rfind('.');
    // "main.v2.vxml" yields "main.v2.vxml" and "main.v2.xml", since the last dot counts.
    // create_web_request_scripts refuses to write under these names.
    project_file_names = {document, (dot == std::string::npos ? document : document.substr(0, dot)) + ".xml"};
  }
  // Step 5.
  dialog_names.clear();
  for (const vx_dialog& d : dialogs) dialog_names.push_back({d.name, "", false, d.input_type});
  // Step 6.
  build_dialog_id_list();
  resolve_dialog_references(dialogs);
  // Step 7.
  bool transfer = false, dial_by_name = false, cdr = false, var_input = false, number_script = false;
  // This pass runs ahead of the form loop because the transfer and CDR variables are declared
  // before the dialogs' forms are made. Dial by name switches transfer on too, so the transfer
  // forms come with it.
  for (const vx_dialog& d : dialogs) {
    current_dialog_id = d.id;
    if (check_reserved_dialog_name(d.name)) write_err("Reserved name is used. <Error Code: 100>", 0, -1,
                strf("ERROR !! Reserved name is used for dialog: %s. <Error Code: 100>\n", d.name.c_str()));
    check_dialog_name_syntax(d.name);
    for (const vx_action& a : d.actions) {
      if (a.type == ACTION_DIAL_BY_NAME) dial_by_name = transfer = true;
      if (a.type == ACTION_TRANSFER || a.type == ACTION_TRANSFER_TO_OPERATOR || a.type == ACTION_TRANSFER_TO_VM)
        transfer = true;
    }
    if (d.record_user_input) {
      cdr = true;
      add_cdr_actions_script(d.name, d.actions);
    }
  }
  // Step 8: operator.
  project_properties = props;
  {
    const std::string& ext = props.operator_ext;
    size_t k = 0;
    // "100" sets both flags, "10a" sets need_operator_dialog alone, and an empty extension sets
    // neither.
    while (k < ext.size() && ext[k] >= '0' && ext[k] <= '9') {
      need_operator_dialog = true;
      ++k;
    }
    operator_ext_digits = !ext.empty() && k == ext.size();
  }
  // An all-digit extension has also set need_operator_dialog, so the _operator_ form that the
  // attached-data form jumps to is generated as well.
  operator_attdata = operator_ext_digits && !props.attached_fields.empty();
  current_dialog_id = 0;
  if (props.operator_char != 0) {
    if (operator_ext_digits)
      add_operator_link(std::string(1, props.operator_char));
    else
      write_err("There is no attendant extension configured. <Error Code: 100>", 0, -1,
                "ERROR !!  There is no attendant extension configured. <Error Code: 100>\n");
  }
  // Steps 9 to 12.
  add_disconnect_catches();
  add_property("termchar", props.terminator_char ? std::string(1, props.terminator_char) : std::string(), nullptr);
  auto blank_before_end = [this]() {
    // find_tag gives 0 when the tag is missing, and nothing is inserted then. The position is
    // looked up on each call because earlier insertions move the closing tag.
    if (int at = find_tag(T_VXML_END, nullptr, "", 0)) insert_line(at, "\n");
  };
  blank_before_end();
  add_default_noinput_nomatch(nullptr, nullptr, 1);
  add_common_variables(transfer, cdr);
  blank_before_end();
  add_AAA_variables(props.variables);
  add_init_dialog(dialogs.front().name);
  // Step 13: one form per dialog.
  for (vx_dialog& d : dialogs) {
    dialog_has_cdr = d.record_user_input;
    current_dialog_id = d.id;
    int saved_id = current_dialog_id;
    if (!dialog_name_of(d.name)) {
      write_err("No link between new/old names. <Error Code: 100>");
      continue;
    }
    current_dialog_id = saved_id;
    dialog_prompt_count = 0;
    current_dialog_name = d.name;
    prompt_condition = needs_prompt_condition(d.actions);
    // The cases below switch prompt_condition off part way, while this copy keeps the value worked
    // out for the form. User-input dialogs clear it after their prompts, the others before.
    form_prompt_condition = prompt_condition;
    add_form(d.name);
    console(strf("Dialog %s, id = %u, comment '%s'\n", d.name.c_str(), unsigned(d.id), d.comment.c_str()));
    current_input_type = d.input_type;
    cur_wait_for_input_max = d.wait_for_input_max;
    cur_repeat_prompt_max = d.repeat_prompt_max;
    if (d.input_type == INPUT_VARIABLE || d.input_type == INPUT_VARIABLE_SOURCE) var_input = true;
    switch (d.input_type) {
      case INPUT_USER:
        add_dialog_ui_variable(d.name);
        add_dialog_timeouts(d, d.name);
        add_default_noinput_nomatch(&d, &d.name, 3);
        add_menu_field(d.name);
        dialog_prompt_count = static_cast<int>(d.prompts.items.size());
        add_menu_prompts(d.prompts, d.name);
        prompt_condition = false;
        add_menu_options(d.actions, d.name);
        // The last argument follows the source of the input: the dialog's own name here, the
        // variable's name for variable input, an empty string when there is no input.
        if (dialog_has_cdr) add_insert_cdr_object(d.name, d.actions, d.input_type, d.name);
        add_input_action_blocks(d.actions, d.name, d.input_type);
        break;
      case INPUT_VARIABLE:
      case INPUT_VARIABLE_SOURCE:
        prompt_condition = false;
        if (d.input_type == INPUT_VARIABLE && !check_variable_input(d.name, dialogs))
          write_err("Validation of var input failed. <Error Code: 100>", 0, -1,
                    strf("ERROR !! Validation of var input failed for dialog: %s. <Error Code: 100>\n", d.name.c_str()));
        add_play_prompts_block(d.prompts, d.name);
        add_variable_check(d.var_name, d.actions, d.name, d.input_type);
        if (dialog_has_cdr) add_insert_cdr_object(d.name, d.actions, d.input_type, d.var_name);
        add_input_action_blocks(d.actions, d.name, d.input_type);
        break;
      case INPUT_NONE:
        prompt_condition = false;
        add_play_prompts_block(d.prompts, d.name);
        if (d.actions.size() > 1) write_err("numerous actions specified for dialog. <Error Code: 100>");
        if (dialog_has_cdr) add_insert_cdr_object(d.name, d.actions, d.input_type, "");
        if (!d.actions.empty()) {
          add_action0_block(d.actions.front(), d.name);
        } else {
          // A dialog that plays its prompts and has nothing to do next would end the call
          // silently; it is an error of the project.
          write_err("No actions for dialog specified. <Error Code: 118> ");
        }
        break;
      default:
        write_err("No valid Input type for dialog. <Error Code: 100>", 0, -1,
                  strf("\nERROR !! No valid Input type for dialog = %s is specified ...<Error Code: 100>\n", d.name.c_str()));
    }
  }
  // Step 14: system dialogs.
  if (dial_by_name) {
    add_dialbyname_variables();
    add_dialbyname_dialog();
    add_dialbyname_children();
    add_dialbyname_not_found_dialog();
    number_script = true;
  }
  if (transfer) {
    add_attachdata_dialog();
    add_listing_dialog();
    add_transfer_dialogs();
  }
  if (operator_attdata) add_operator_attdata_dialog(props.attached_fields);
  if (need_operator_dialog) add_operator_dialog(props.operator_ext);
  add_disconnect_dialog(props.hangup_action);
  // Step 15: script functions.
  if (var_input) {
    add_find_match_scripts();
    blank_before_end();
    number_script = true;
  }
  if (need_aaa_types_script) {
    add_aaa_type_script();
    blank_before_end();
    number_script = true;
  }
  if (number_script) {
    add_str_to_int_script();
    blank_before_end();
  }
  // add_attached_fields raises time_used and date_used while forms are generated, the operator's
  // included, so this step must follow them.
  add_date_time_scripts(time_used, date_used);
  if (need_to_spell_script) add_to_spell_script();
  // Step 16: output.
  if (output_allowed) {
    if (!write_atomically(vxml_path, document_text())) {
      write_err(" Unable to open file. EXIT <Error Code: 103>", 0, -1, "ERROR !! Unable to open file. EXIT ... <Error Code: 103>\n");
      current_dialog_id = 0;
      write_err("No VXML file was generated. <Error Code: 100>", 0, -1, " No VXML file was generated. <Error Code: 100>\n");
    }
  } else {
    current_dialog_id = 0;
    write_err("No VXML file was generated. <Error Code: 100>", 0, -1, " No VXML file was generated. <Error Code: 100>\n");
  }
  // Web-service scripts are kept only with a written document.
  for (const Script_Rename& r : script_renames) {
    // The scripts were written to temporary files while the forms were generated. They take their
    // final names after the document; if output is not allowed, each temporary file is removed
    // without a further warning.
    if (output_allowed && std::rename(r.tmp.c_str(), r.final_path.c_str()) == 0) continue;
    ::unlink(r.tmp.c_str());
    if (!output_allowed) continue;
    // The script's own name is taken (by a folder, say): a warning, as when it cannot be made.
    std::fprintf(stderr, "Cannot create '%s'\n", r.final_path.c_str());
    // The form loop has moved current_dialog_id on, so the id and row stored with the entry lead
    // the warning back to its request.
    current_dialog_id = r.dialog_id;
    write_err("Unable to create script/html files. <Error Code: 139>", 1, r.row,
              "WARNING !! Unable to create script/html files. <Error Code: 147>\n");
  }
  script_renames.clear();
  return output_allowed ? 1 : 0;
}

}  // namespace vxml
