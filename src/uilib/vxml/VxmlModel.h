// The auto-attendant project as the VoiceXML builder sees it. Every text read from a project is
// held in the 8-bit code page and already escaped for XML output.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace vxml {

// Plain data types that carry a project from the reader to the builder. A dialog owns its prompts
// and actions, and an action pairs a type with one parameter record held in a variant, so code
// switches on the type and then fetches the record with as. Dialog references start out as project
// names and are overwritten in place with identifiers during the build, so what such a field means
// depends on the stage. The numeric values are tied to the name table behind the lookup functions.
enum vx_action_type : int32_t {
  ACTION_UNDEFINED = 0,
  ACTION_GOTO = 1,
  ACTION_TRANSFER = 2,
  ACTION_TRANSFER_TO_OPERATOR = 3,
  ACTION_TRANSFER_TO_VM = 4,
  ACTION_DIAL_BY_NAME = 5,
  ACTION_DISCONNECT = 6,
  ACTION_WEB_SERVER_REQUEST = 7,
  ACTION_ASSIGN = 8,
  ACTION_CHANGE_LANGUAGE = 9,
  ACTION_FAX_ON_DEMAND = 10,
  ACTION_REPEAT = 11,
  ACTION_WAIT_FOR_INPUT = 12,
};

// Value 1 has no constant; the word "Text" in a project is read as PROMPT_LOCAL_FILE.
enum vx_prompt_type : int32_t {
  PROMPT_LOCAL_FILE = 0,
  PROMPT_SYSTEM = 2,
  PROMPT_VARIABLE = 3,
  PROMPT_INET_FILE = 4,
};

// The order must match the rows of the name table, because var_type_of returns a position and
// var_type_name indexes by it. The script types and fax locations depend on their order in the
// same way.
enum vx_var_type : int32_t { VAR_VOID = 0, VAR_NUMBER, VAR_INTEGER, VAR_DATE, VAR_TIME, VAR_STRING };
enum vx_script_type : int32_t { SCRIPT_ASP = 0, SCRIPT_PHP, SCRIPT_PERL, SCRIPT_SERVLET };
enum vx_fax_location : int32_t { FAX_LOCAL_FILE = 0, FAX_URL, FAX_VAR_OR_DIALOG };
// The reader picks LOOKUP_ASK_USER for any word other than the two name lookups, including a
// missing one.
enum vx_lookup_type : int32_t { LOOKUP_LAST_NAME = 0, LOOKUP_FIRST_NAME, LOOKUP_ASK_USER };

// Input types of a dialog; the last is the builder's own marker for a variable-input dialog whose
// source is a variable rather than a dialog.
enum vx_input_type : int32_t {
  INPUT_USER = 0,
  INPUT_VARIABLE = 1,
  INPUT_NONE = 2,
  // Set while dialog references are resolved, when var_name matches no dialog; the project reader
  // does not produce it.
  INPUT_VARIABLE_SOURCE = 101,
};

struct vx_prompt {
  int32_t type = 0;
  // The reader fills format and value for PROMPT_VARIABLE only; other types leave them empty.
  std::string location, comment, format, value;
  int32_t max_age = 0;
  std::string language, speaker;
};

struct vx_prompt_list {
  std::vector<vx_prompt> items;
  bool interruptable = false;
};

struct vx_variable {
  std::string name;
  int32_t type = VAR_VOID;
  std::string value, cad_key, comment;
};

struct vx_attached_field {
  std::string field_name, field_value;
  bool is_var = false;
};

// When is_var is set, value names a variable or a dialog, and a dialog name is later replaced by
// its identifier. Otherwise it is literal text and left untouched.
struct vx_web_param {
  std::string parameter;
  bool is_var = false;
  std::string value;
};

struct vx_web_response {
  std::string var, value;
};

struct vx_fax_recipient {
  bool is_var = false;
  std::string value;
};

struct vx_goto_params {
  std::string dialog;
};

// Shared by the three transfer actions. The greeting fields are read only for a transfer to voice
// mail; the user options, queue, music and attached fields only for the other two.
struct vx_transfer_params {
  std::string phone, var_name;
  int16_t greeting_id = 0;
  std::string greeting_var;
  bool disconnect_after_greeting = false;
  bool enable_user_prompt = false, enable_user_name = false, enable_user_extension = false;
  int32_t on_fail_action = ACTION_UNDEFINED;
  std::string on_fail_dialog;
  bool acd_queue = false;
  std::string queue_var;
  vx_prompt_list messages_on_failure;
  std::vector<vx_attached_field> attached_fields;
  std::string music_on_hold;
};

// Two separate ways out: on_not_found_dialog when the lookup finds nobody, on_fail_dialog when the
// transfer fails. Both are resolved as mandatory dialog references if not empty.
struct vx_dial_by_name_params {
  bool enable_user_prompt = false, enable_user_name = false, enable_user_extension = false;
  int32_t lookup_type = LOOKUP_LAST_NAME;
  int16_t scenario = 0, attempts = 0;
  int32_t on_not_found_action = ACTION_UNDEFINED;
  std::string on_not_found_dialog;
  int32_t on_fail_action = ACTION_UNDEFINED;
  std::string on_fail_dialog;
  vx_prompt_list messages_on_transfer, messages_on_not_found, messages_on_transfer_failure;
};

struct vx_web_request_params {
  std::string url;
  int32_t fetch_timeout = 0;
  bool use_post = false;
  std::string dialog, on_failure;
  int32_t script_type = SCRIPT_ASP;
  std::string save_as;
  std::vector<vx_web_param> requests;
  std::vector<vx_web_response> responses;
  vx_prompt_list messages_on_failure;
};

struct vx_assign_params {
  std::vector<vx_web_param> assigns;
  std::string dialog, on_fail_dialog;
};

struct vx_language_params {
  std::string language_str;
  int32_t language = 0;
  std::string dialog;
};

// location_type decides which attribute location was read from, so the two have to be changed
// together.
struct vx_fax_params {
  int32_t location_type = FAX_URL;
  std::string location;
  int32_t fetch_timeout = 0;
  std::vector<vx_fax_recipient> recipients;
  std::string after_dialog, fail_dialog;
  vx_prompt_list messages_on_failure;
};

// The parameter record of an action, chosen by its type (none for the types without parameters).
using vx_action_params =
    std::variant<std::monostate, vx_goto_params, vx_transfer_params, vx_dial_by_name_params,
                 vx_web_request_params, vx_assign_params, vx_language_params, vx_fax_params>;

// Invariant: params holds the record that belongs to type. The compiler does not enforce it, so
// code that changes one must change the other.
struct vx_action {
  std::string input;
  int32_t type = ACTION_UNDEFINED;
  // Row number from the project, copied into error rows so that a message can be traced to its
  // action.
  int16_t row = 0;
  vx_prompt_list messages;
  vx_action_params params;
  std::string formatted_action;

  // Gives a pointer into this action, or null if params holds another record. It ends with the
  // action or with the next assignment to params.
  template <class P>
  P* as() {
    return std::get_if<P>(&params);
  }
  template <class P>
  const P* as() const {
    return std::get_if<P>(&params);
  }
};

struct vx_properties {
  vx_action hangup_action;
  char terminator_char = 0;
  char operator_char = 0;
  std::string operator_ext;
  int32_t repeat_prompt_max = 0;
  int32_t initial_aa_lang = 0;
  bool keep_lang_on_transfer = false;
  std::vector<vx_variable> variables;
  std::vector<vx_attached_field> attached_fields;
};

// name is the project name until references are resolved and the identifier afterwards. var_name
// matters for input taken from a dialog or variable and is empty otherwise.
struct vx_dialog {
  int32_t id = 0;
  std::string name;
  bool record_user_input = false;
  vx_prompt_list prompts;
  int32_t input_type = INPUT_USER;
  float no_input_timeout = 0;
  float interdigit_timeout = 0;
  std::string comment, sys_field, var_name;
  std::vector<vx_action> actions;
  int32_t wait_for_input_max = 0;
  int32_t repeat_prompt_max = 0;
};

using vx_dialog_list = std::vector<vx_dialog>;

// Name lookups: each never fails and falls back as documented in the model.
int32_t prompt_type_of(const std::string& name);
int32_t action_type_of(const std::string& name);
int32_t var_type_of(const std::string& name);
int32_t script_type_of(const std::string& name);
int32_t fax_location_of(const std::string& name);
// Returns a static string, empty for a type out of range, so the result need not be freed or
// tested for null.
const char* var_type_name(int32_t type);
bool is_yes(const std::string& text);

}  // namespace vxml
