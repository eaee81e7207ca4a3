#include "uilib/Admin_Update_Info.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "IPC_SystemTypes.h"
#include "esl/ESL_Assert.h"
#include "esl/ESL_Singleton.h"
#include "uilib/Admin_Instances.h"
#include "uilib/ConnectionStubHolder.h"
#include "uilib/LibAGlobal.h"

namespace {

std::atomic<std::uint32_t> attempt_pause_ms{500};

const char* const kIncompatible =
    "The version of the Velm Administrator UI you are running is incompatible with the firmware "
    "currently installed on the Velm system.";

struct Identity {
  std::string class_name;
  std::string caption;
};

Identity host_identity() {
  LibAGlobalSettings* s = ESL_Singleton<LibAGlobalSettings>::instance();
  return {s->identity_window_class.c_str(), s->identity_window_caption.c_str()};
}

int wait_dialog_tick(void* context) {
  const Identity* id = static_cast<const Identity*>(context);
  if (CountAdminInstances(id->class_name, id->caption) == 0) return 1;
  RequestAdminInstancesShutdown(id->class_name, id->caption);
  return 0;
}

std::string wren_text(const char* version) {
  char text[256];
  std::snprintf(text, sizeof text,
                "Please, install Vedavo Velm Administrator version %s to work with this VelmWren",
                version);
  return text;
}

}  // namespace

void UI_UI_Info_Admin::set_attempt_pause_ms(std::uint32_t ms) { attempt_pause_ms.store(ms); }

const char* UI_UI_Info_Admin::GetVersion() { return ADLL_Get_Version(); }

std::int32_t UI_UI_Info_Admin::AskYesNo(const char* text) {
  return host_message_box(text, GetCaption(), ADM_MB_YESNO | ADM_MB_ICONQUESTION);
}

void UI_UI_Info_Admin::ShowError(const char* text) {
  host_message_box(text, nullptr, ADM_MB_ICONHAND);
}

ESL_String UI_UI_Info_Admin::GetErrorText(std::int32_t code) {
  switch (code) {
    case 1:
    {
      ESL_String text(kIncompatible);
      text += "\r\n\r\nYou do not have privileges to update Velm Administrator UI on this "
              "computer.\r\n\r\nPlease contact your System Administrator.";
      return text;
    }
    case 2:
    case 3: return "Unable to download update from Velm system";
    case 4: return "Unable to establish connection to Velm system";
    case 5: return "Unable to create update application image file";
    case 6: return "Unable to start update application";
    case 9: return "Unexpected error encountered during update";
    default:
      // The report names the update module and its fixed line.
      if (ESL_assert_failed("UI/AdminUI/AdminDLL/Admin_Update_Info", 148, "0")) ESL_debug_break();
      return "";
  }
}

bool UI_UI_Info_Admin::AskForUpdate() {
  char version[32] = {};
  std::int32_t system_type = -1;
  unsigned char reached = 0;
  bool ok = query_ && query_(version, &system_type, &reached);
  version[sizeof version - 1] = 0;
  if (ui_type.load() == 2) {
    std::string text;
    if (!ok) text = "Vedavo Velm Administrator can not work with this system";
    else if (system_type == VELM_WREN || system_type == VELM_UNKNOWN) text = wren_text(version);
    else text = "The system you are trying to connect is not VelmWren";
    host_message_box(text.c_str(), "Error", ADM_MB_ICONHAND);
    return false;
  }
  if (!ok || !reached) std::strcpy(version, "Unknown");
  if (ok && system_type == VELM_WREN) {
    host_message_box(wren_text(version).c_str(), "Error", ADM_MB_ICONHAND);
    return false;
  }
  std::string question = std::string(kIncompatible) +
                         "\n\rVelm Administrator UI version is " + ADLL_Get_Version() +
                         ".\n\rFirmware version is " + version +
                         ".\n\r\n\rDo you want to update your Velm Administrator UI now?";
  return AskYesNo(question.c_str()) == ADM_IDYES;
}

bool UI_UI_Info_Admin::PrepareUpdate(bool& skip) {
  skip = false;
  UpdateMasterMutex mutex(ADLL_Get_Version(), own_program_path());
  if (!mutex.acquired()) return false;
  Identity id = host_identity();
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (CountAdminInstances(id.class_name, id.caption) == 0) return true;
    RequestAdminInstancesShutdown(id.class_name, id.caption);
    std::this_thread::sleep_for(std::chrono::milliseconds(attempt_pause_ms.load()));
  }
  std::int32_t result = host_wait_dialog(
      GetCaption(),
      "The version of the Administrator UI you are running is incompatible with the firmware "
      "currently installed on the Velm system.\n\nPlease close all open Administrator UI "
      "instances to continue update process.",
      "Cancel", 1000, &wait_dialog_tick, &id);
  return result != 2;
}

Firmware_Query stub_holder_firmware_query(std::uint32_t system_address) {
  return [system_address](char* version, std::int32_t* system_type, unsigned char* reached) {
    return ConnectionStubHolder::ConnectAndGetParam(system_address, version, system_type, reached);
  };
}
