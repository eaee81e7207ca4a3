/*
 * Maps a fixed set of server names to files in one folder and reads the chosen file whole; a name
 * outside the set never reaches the file system.
 */
#include "sim/Sim_UpdateUI.h"

#include "sim/Sim_System_Store.h"

#include <fstream>
#include <iterator>

#ifndef VELM_SIM_UPDATE_UI_DIR
#define VELM_SIM_UPDATE_UI_DIR ""
#endif

namespace {

// Server name -> file in the folder.
const char* updui_local_name(const std::string& name) {
  if (name == "VelmUpdateUI.uui") return "VelmUpdateUI.uui";
  if (name == "VelmUIUpd.dll") return "VelmUIUpd.dll";
  if (name == "VelmUpdateUI.sig") return "VelmUpdateUI.sig";
  // The help files lie directly in the folder, without their ui/help/ prefix.
  if (name == "ui/help/VelmUpdate.hlp") return "VelmUpdate.hlp";
  if (name == "ui/help/VelmUpdate.cnt") return "VelmUpdate.cnt";
  return nullptr;
}

}  // namespace

bool sim_update_ui_name(const std::string& name) { return updui_local_name(name) != nullptr; }

bool sim_update_ui_read(Sim_System_Store& s, const std::string& name, std::string& data) {
  const char* local = updui_local_name(name);
  if (!local) return false;
  std::string dir = s.text("update_ui_dir").value_or(VELM_SIM_UPDATE_UI_DIR);
  // With no folder name the path would start at the root directory.
  if (dir.empty()) return false;
  std::ifstream f(dir + "/" + local, std::ios::binary);
  if (!f) return false;
  data.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return true;
}
