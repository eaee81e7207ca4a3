// The dial-by-name entry dialog and its search and choice forms: fixed text.
#include "uilib/vxml/VxmlBuild.h"

namespace vxml {

namespace {
// Writes a table of fixed lines in order. The position goes in by reference and is handed on to
// put; put has to move it past the inserted line, or the table would come out reversed. The table
// must end in a null pointer, since no length is passed.
static void put_lines(Build& b, int& at, const char* const* lines) {
  // A blank output line is a "\n" entry; an empty string would not end the loop.
  for (; *lines; ++lines) b.put(at, *lines);
}
}  // namespace

// Builds the shared entry form of the name search. The dial-by-name case of add_action assigns
// _VAR_last_first and _VAR_dbn_algorithm before its goto leads here, and the form reads both.
void Build::add_dialbyname_dialog() {
  add_form("_dialbyname_");
  // The form has to exist before its end can be looked up. The lines go in front of that end tag.
  int at = form_end("_dialbyname_");
  if (!at) {
    console("ERROR !! <add_dialbyname_dialog> - tag is not found. \n");
    return;
  }
  // The items run from top to bottom: _VAR_last_first becomes the choice, the caller is asked if
  // it is 3, the minimum name length for that choice is fetched, and the last block branches on
  // _VAR_dbn_algorithm, 1 to the first search form and other values to the second.
  static const char* const kLines[] = {
      "<noinput count=\"3\">\n",
      "\t<prompt bargein = \"false\">\n",
      "\t\t<audio src=\"*SYSVM*goodbye1.wav\"> <!--Thank you. Good bye.--> </audio>\n",
      "\t</prompt>\n",
      "\t<disconnect />\n",
      "</noinput>\n",
      "<nomatch count=\"3\">\n",
      "\t<prompt bargein = \"false\">\n",
      "\t\t<audio src=\"*SYSVM*goodbye1.wav\"> <!--Thank you. Good bye.--> </audio>\n",
      "\t</prompt>\n",
      "\t<disconnect />\n",
      "</nomatch>\n",
      "\n",
      "\t<block name=\"SYS__dialbyname__action0\">\n",
      "\t\t<assign name=\"_VAR_last_first_chosen\" expr=\"_VAR_last_first\"/>\n",
      "\t\t<assign name=\"_VAR_dbn_count\" expr=\"0\"/>\n",
      "\t</block>\n",
      "\n",
      "\t<field name=\"SYS__dialbyname_firstlast_choice\" cond=\"_VAR_last_first == 3\">\n",
      "\t\t<prompt bargein=\"true\">\n",
      "\t\t\t<audio src=\"*SYSCOM*LastOrFirst.wav\">\n",
      "\t\t\t\t<!-- To search by last name - 1, by first name - 2 -->\n",
      "\t\t\t</audio>\n",
      "\t\t</prompt>\n",
      "\n",
      "\t\t<option dtmf=\"1\"\tvalue=\"1\">  </option>\n",
      "\t\t<option dtmf=\"2\"\tvalue=\"2\">  </option>\n",
      "\n",
      "\t\t<filled>\n",
      "\t\t\t<if cond=\"SYS__dialbyname_firstlast_choice == 1\">\n",
      "\t\t\t\t<assign name=\"_VAR_last_first_chosen\" expr=\"1\"/>\n",
      "\t\t\t<else />\n",
      "\t\t\t\t<assign name=\"_VAR_last_first_chosen\" expr=\"2\"/>\n",
      "\t\t\t</if>\n",
      "\t\t</filled>\n",
      "\n",
      "\t\t<noinput> <reprompt /> </noinput>\n",
      "\t\t<nomatch> <reprompt /> </nomatch>\n",
      "\n",
      "\t</field>\n",
      "\n",
      "\t<object name=\"OBJ__dialbyname__getCompanyMinLength\" classid=\"vedavo.getCompanyMinLength\">\n",
      "\t\t<param name=\"nametype\" expr=\"_VAR_last_first_chosen\" />\n",
      "\t</object>\n",
      "\n",
      "\t<block name=\"SYS__dialbyname__action1\">\n",
      "\t\t<if cond=\"OBJ__dialbyname__getCompanyMinLength.result == '1'\">\n",
      "\t\t\t<assign name=\"_VAR_company_minlen\" expr=\"OBJ__dialbyname__getCompanyMinLength.length\"/>\n",
      "\t\t<else />\n",
      "\t\t\t<prompt bargein=\"true\">\n",
      "\t\t\t\t<audio src=\"*SYSVM*unexpected.wav\">\n",
      "\t\t\t\t</audio>\n",
      "\t\t\t</prompt>\n",
      "\t\t\t<disconnect />\n",
      "\t\t</if>\n",
      "\t</block>\n",
      "\n",
      "\t<block name=\"SYS__dialbyname__action2\">\n",
      "\t\t<if cond=\"_VAR_dbn_algorithm == 1\">\n",
      "\t\t\t<goto next=\"#SYS__dialbynameAlg1_\" />\n",
      "\t\t<else />\n",
      "\t\t\t<goto next=\"#SYS__dialbynameAlg2_\" />\n",
      "\t\t</if>\n",
      "\t</block>\n",
      "\n",
      nullptr};
  put_lines(*this, at, kLines);
}

}  // namespace vxml

namespace vxml {

#include "uilib/vxml/VxmlDialByNameForms.inc"

void Build::add_dialbyname_children() {
  // These entries are placed at document level, in front of the closing vxml tag.
  int at = find_tag(T_VXML_END, nullptr, "", 0);
  if (!at) {
    console("ERROR !! <add_dialbyname_children> - tag is not found. \n");
    return;
  }
  put_lines(*this, at, kDialByNameForms);
}

}  // namespace vxml
