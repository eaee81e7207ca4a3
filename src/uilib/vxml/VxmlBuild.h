// One VoiceXML build: the document as a table of text lines, the error rows, and the generators
// that fill the document dialog by dialog.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

#include "uilib/vxml/VxmlModel.h"

namespace vxml {

#pragma pack(push, 1)
// Error row handed to the editor; the editor declares the same packed record.
struct TVXML_BUILD_ERR {
  int32_t Error_Code;
  int32_t DialogID;
  int32_t Severity;
  int32_t Row;
  char ErrorStr[256];
};
#pragma pack(pop)

constexpr int MAX_VXML_LINES = 50000;
constexpr int MAX_DIALOGS = 1000;

// Tag types of lines, by the opening text they begin with.
enum TagType : int {
  T_VXML = 1, T_VXML_END, T_FORM, T_FORM_END, T_BLOCK, T_BLOCK_END, T_PROPERTY, T_PROPERTY_END,
  T_PROMPT, T_PROMPT_END, T_AUDIO, T_AUDIO_END, T_ASSIGN, T_ASSIGN_END, T_FIELD, T_FIELD_END,
  T_FILLED, T_FILLED_END, T_NOINPUT, T_NOINPUT_END, T_NOMATCH, T_NOMATCH_END, T_IF, T_IF_END,
  T_TRANSFER, T_TRANSFER_END, T_CATCH, T_CATCH_END, T_OBJECT, T_OBJECT_END
};

std::string strf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Writes a line of the build's console output (errors, progress) to standard output.
void console(const std::string& text);
// Numbers as the project files and documents hold them, whatever the process's locale: a "."
// for the decimal point. `c_number` reads like strtof; `c_general` writes like "%g".
float c_number(const char* text);
std::string c_general(double value);

// Text utilities shared by the generators (pure functions).
std::string clean_line_representation(const std::string& line);
int get_tag_type(const std::string& clean);
bool get_value_of(const std::string& clean, const std::string& attribute, std::string& out);
std::string remove_white_spaces(const std::string& text);
std::string get_last_token(const std::string& text, char ch);
std::string normalize_answer(const std::string& text);
// Escapes for the builder's quoted expressions; false when the result would exceed 995 chars.
bool vxml_substitute(const std::string& text, std::string& out);
bool has_banned_characters(const std::string& text);
bool is_integer_value(const std::string& text);
bool is_number_value(const std::string& text);
int days_in_month(int month, int year);
bool is_date_value(const std::string& text, bool wildcards);
bool is_time_value(const std::string& text, bool wildcards);
bool check_text(const std::string& text);
const char* say_as_format_of(const std::string& format);
bool check_type_compatibility(int target, int source, bool source_is_variable);
// A model text (already XML-escaped) made safe inside a single-quoted script string.
std::string js_quoted(const std::string& model_text);
// Writes `text` to a new temporary file beside `final_path` (name in `tmp`); false on failure,
// leaving nothing behind.
bool write_temp_beside(const std::string& final_path, const std::string& text, std::string& tmp);

class Build {
 public:
  Build();

  // Runs one build. `vxml_path` receives the document only on success (written under a
  // temporary name and renamed).
  int run(vx_properties props, vx_dialog_list dialogs, bool loaded, const std::string& vxml_path);

  std::vector<TVXML_BUILD_ERR> errors;
  std::vector<std::string> lines;  // exposed for tests
  std::vector<signed char> line_types;  // tag type of each line, -1 not known yet

  // Line table (public for the tests of the line table).
  bool load_skeleton();
  int line_count();
  bool insert_line(int index, const std::string& text);
  int find_tag(int type, const char* attribute, const std::string& value, int start);
  std::string get_indent(int index) const;
  bool save_file(const std::string& path);
  std::string document_text() const;
  int add_form(const std::string& name);
  int add_dialog_ui_variable(const std::string& name);
  // Adds an error row and prints it to standard output: "ERROR !! " (a warning "WARNING !! "), the
  // text and a newline, or the longer console form when one is given.
  void write_err(const std::string& text, int severity = 0, int row = -1);
  void write_err(const std::string& text, int severity, int row, const std::string& printed);
  bool check_dtmf_text(const std::string& text, int input_type);

  // State read by the generators.
  int current_dialog_id = 0;
  std::string current_dialog_name;
  int current_row = -1;
  int current_input_type = 0;
  int cur_wait_for_input_max = 0;
  int cur_repeat_prompt_max = 0;
  int dialog_prompt_count = 0;
  bool output_allowed = true;
  vx_properties project_properties;
  std::string audio_prefix = "*AA*";
  bool operator_ext_digits = false;
  bool need_operator_dialog = false;
  bool operator_attdata = false;
  bool dialog_has_cdr = false;
  bool prompt_condition = false;
  // The dialog being generated declares _VAR_prompt_condition (prompt_condition is cleared once
  // the menu prompts are written).
  bool form_prompt_condition = false;
  bool need_aaa_types_script = false;
  bool need_to_spell_script = false;
  bool date_used = false;
  bool time_used = false;
  int current_action_number = 0;
  int failed_transfer_count = 0;
  int dbn_not_found_count = 0;
  int after_dbn_count = 0;
  // Folder that web-service scripts are written into (beside the document).
  std::string script_folder;
  // The project's own files in that folder (the document and "<project>.xml"): never a script's.
  std::vector<std::string> project_file_names;
  std::vector<std::string> pending_scripts;  // temporary files renamed on success
  // Scripts and debug pages written beside their final names, moved there with the document; the
  // dialog and row of their request name a failure.
  struct Script_Rename {
    std::string tmp, final_path;
    int dialog_id, row;
  };
  std::vector<Script_Rename> script_renames;

  // Dialog-name list and variable table.
  struct DialogEntry {
    std::string name, id;
    bool has_id = false;
    int input_type = 0;
  };
  std::vector<DialogEntry> dialog_names;
  struct VarEntry {
    std::string name, vxml_name;
    int type = 0;
  };
  std::vector<VarEntry> var_table;
  int special_variable_count = 0;

  // Names, identifiers, references.
  void build_dialog_id_list();
  void resolve_dialog_references(vx_dialog_list& dialogs);
  const std::string* dialog_id_of(const std::string& name, int code_row = -1);
  const std::string* dialog_name_of(const std::string& id);
  static bool check_reserved_dialog_name(const std::string& name);
  void check_dialog_name_syntax(const std::string& name);
  bool check_dialog_reference(const std::string& target);
  bool check_variable_input(const std::string& id, const vx_dialog_list& dialogs);
  static bool needs_prompt_condition(const std::vector<vx_action>& actions);
  int find_variable(const std::string& name) const;
  // The VoiceXML name of a variable and the reverse; null when there is none, and for a name of
  // 503 characters or more after raising "Variable name too long".
  const std::string* var_vxml_name_of(const std::string& name);
  const std::string* var_name_of(const std::string& vxml_name);
  int find_dialog_index(const std::string& id) const;
  int find_dialog_index_by_name(const std::string& name) const;
  int dialog_input_type(int index) const { return dialog_names[index].input_type; }

  // Generators.
  bool add_property(const std::string& name, const std::string& value, const std::string* dialog);
  bool add_operator_link(const std::string& key);
  bool add_disconnect_catches();
  void add_dialog_timeouts(const vx_dialog& d, const std::string& id);
  bool add_default_noinput_nomatch(const vx_dialog* d, const std::string* id, int level);
  bool add_prompts(const vx_prompt_list& prompts, int index, bool conditional);
  void add_prompt_tag(int& index, const std::string& indent, bool bargein, bool conditional,
                      const std::string* variable, const std::string* language);
  void add_silent_prompt(int index);
  bool add_menu_field(const std::string& id);
  bool add_menu_prompts(const vx_prompt_list& prompts, const std::string& id);
  bool add_menu_options(const std::vector<vx_action>& actions, const std::string& id);
  bool write_menu_options(const std::vector<vx_action>& actions, const std::string& id);
  bool check_unique_inputs(const std::vector<vx_action>& actions);
  int add_goto_operator(int index, bool with_comment, const std::string& indent);
  bool check_attendant_extension();
  bool add_action(const vx_action& action, int index, int context, int no_repeat);
  bool add_play_prompts_block(const vx_prompt_list& prompts, const std::string& id);
  bool add_action0_block(const vx_action& action, const std::string& id);
  bool add_input_action_blocks(const std::vector<vx_action>& actions, const std::string& id,
                               int input_type);
  bool add_variable_check(const std::string& source, const std::vector<vx_action>& actions,
                          const std::string& id, int input_type);
  bool add_cdr_actions_script(const std::string& id, const std::vector<vx_action>& actions);
  bool add_insert_cdr_object(const std::string& id, const std::vector<vx_action>& actions,
                             int input_type, const std::string& source);
  void add_common_variables(bool transfer, bool cdr);
  void add_transfer_dialogs();
  void add_listing_dialog();
  bool add_transfer_failure_prompts(const std::string& name, const vx_prompt_list& prompts,
                                    const char* target, int code);
  bool add_operator_dialog(const std::string& ext);
  bool add_operator_attdata_dialog(const std::vector<vx_attached_field>& fields);
  bool add_disconnect_dialog(const vx_action& action);
  bool add_attached_fields(const std::vector<vx_attached_field>& fields, int& index,
                           const std::string& t);
  bool create_attachdata(const vx_transfer_params& p, int& index);
  void add_attachdata_object(const std::string& name, int& index);
  bool add_fax_list(const vx_fax_params& p, int& index, const std::string& t, int row);
  void add_find_match_scripts();
  void add_str_to_int_script();
  void add_date_time_scripts(bool time, bool date);
  void add_aaa_type_script();
  void add_to_spell_script();
  void insert_script(const char* before, const char* body, const char* after);
  void add_AAA_variables(const std::vector<vx_variable>& vars);
  int add_AssignAction(int index, const std::vector<vx_web_param>& assigns, const vx_action& a);
  bool add_change_language_dialog(const std::string& name, const vx_language_params& p);
  bool add_send_fax_dialog(const std::string& name, const vx_fax_params& p);
  bool add_web_request_dialog(const std::string& name, const vx_web_request_params& p,
                              const vx_action& a);
  void add_web_request_failed_dialog(const std::string& name, const vx_web_request_params& p);
  int add_web_request_inputs(const std::string& name, const vx_web_request_params& p, int row);
  bool create_web_request_scripts(const vx_web_request_params& p, int row);
  bool check_request_parameters(const std::vector<vx_web_param>& requests);
  bool check_response_variables(const std::vector<vx_web_response>& responses);
  bool check_parameter_name_syntax(const std::string& name);
  std::string subdialog_tag(const std::string& indent, const vx_web_request_params& p,
                            const char* cond, const char* no_params_warning, int severity);
  bool add_init_dialog(const std::string& first);
  void add_init_call_block(const std::string& name);
  void add_attachdata_dialog();
  void add_dialbyname_variables();
  void add_dialbyname_dialog();
  void add_dialbyname_children();
  void add_dialbyname_not_found_dialog();
  bool add_after_dialbyname_dialog(const std::string& name, const vx_prompt_list& prompts);

  // Finds the form "DLG_<name>" and its closing line; 0 when missing.
  int form_end(const std::string& name);
  // Inserts the lines at `index` and moves it on.
  void put(int& index, const std::string& text) {
    if (insert_line(index, text)) ++index;
  }
};

}  // namespace vxml
