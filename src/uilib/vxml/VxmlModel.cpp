// Name tables of the auto-attendant project model.
#include "uilib/vxml/VxmlModel.h"

#include <strings.h>

#include <cstring>

namespace vxml {
namespace {

// Translates the words used in project files into the model's enum values and back for variable
// types. All words share one table, and each public function passes lookup the start and length of
// its own stretch, so inserting a row shifts every stretch behind it. Some stretches return the
// row's value, others the position within the stretch. An unknown word gives a fallback, not an
// error.
struct NameRow {
  const char* name;
  int32_t value;
};

// One constant table; each lookup scans its own stretch.
constexpr NameRow kNames[] = {
    {"LocalFile", 0},        {"Text", 0},          {"System", 2},
    {"Variable", 3},         {"InetFile", 4},      // prompt types 0-4
    {"Undefined", 0},        {"Goto", 1},          {"Transfer", 2},
    {"DialByName", 5},       {"TransferToOperator", 3},
    {"TransferToVM", 4},     {"Disconnect", 6},    {"WebServerRequest", 7},
    {"Assign", 8},           {"ChangeLanguage", 9}, {"FaxOnDemand", 10},
    {"Repeat", 11},          {"WaitForInput", 12},  // action types 5-17
    {"VAR_VOID", 0},         {"VAR_NUMBER", 1},    {"VAR_INTEGER", 2},
    {"VAR_DATE", 3},         {"VAR_TIME", 4},      {"VAR_STRING", 5},  // variable types 18-23
    {"ASP", 0},              {"PHP", 1},           {"PERL", 2},
    {"Servlet", 3},                                // script types 24-27
    {"LocalFile", 0},        {"URL", 1},           {"VarOrDialog", 2},  // fax locations 28-30
};

// Returns the row's value (by_position false) or its position in the stretch.
int32_t lookup(const std::string& name, int first, int count, bool ignore_case, bool by_position,
               int32_t fallback) {
  for (int i = 0; i < count; ++i) {
    const NameRow& row = kNames[first + i];
    bool eq = ignore_case ? strcasecmp(row.name, name.c_str()) == 0 : name == row.name;
    // strcasecmp stops at a zero byte; the length test rejects text that carries more after one.
    if (eq && std::strlen(row.name) == name.size()) return by_position ? i : row.value;
  }
  return fallback;
}

}  // namespace

// Respects case and returns the row's value, since "Text" and "LocalFile" share 0 and no word has
// 1.
int32_t prompt_type_of(const std::string& name) { return lookup(name, 0, 5, false, false, 0); }
// Ignores case. The value is needed here because the rows are not in numeric order: "DialByName"
// is fourth but means 5.
int32_t action_type_of(const std::string& name) {
  return lookup(name, 5, 13, true, false, ACTION_UNDEFINED);
}
int32_t var_type_of(const std::string& name) { return lookup(name, 18, 6, false, true, VAR_VOID); }
int32_t script_type_of(const std::string& name) {
  return lookup(name, 24, 4, true, true, SCRIPT_ASP);
}
int32_t fax_location_of(const std::string& name) {
  return lookup(name, 28, 3, true, true, FAX_URL);
}

// Relies on the variable rows standing in enum order from row 18: VAR_DATE is 3, so row 21. Out of
// range gives the empty text, never null.
const char* var_type_name(int32_t type) {
  if (type < 0 || type > 5) return "";
  return kNames[18 + type].name;
}

bool is_yes(const std::string& text) { return strcasecmp(text.c_str(), "Yes") == 0 && text.size() == 3; }

}  // namespace vxml
