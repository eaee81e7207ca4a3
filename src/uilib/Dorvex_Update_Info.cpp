#include "uilib/Dorvex_Update_Info.h"

#include "esl/ESL_Assert.h"
#include "uilib/Connection.h"
#include "uilib/LibAGlobal.h"

const char* UI_UI_Info_Dorvex::GetVersion() { return ADLL_Get_Version(); }

std::int32_t UI_UI_Info_Dorvex::AskYesNo(const char* text) {
  return host_message_box(text, GetCaption(), ADM_MB_YESNO | ADM_MB_ICONQUESTION);
}

void UI_UI_Info_Dorvex::ShowError(const char* text) {
  host_message_box(text, nullptr, ADM_MB_ICONHAND);
}

ESL_String UI_UI_Info_Dorvex::GetErrorText(std::int32_t code) {
  switch (code) {
    case 1: return "Unable to update Dorvex: NO_RIGHTS_TO_UPDATE";
    case 2: return "Unable to update Dorvex: UPDATE_DOWNLOAD_FAILED";
    case 3: return "Unable to update Dorvex: UPDATE_CORRUPTED";
    case 4: return "Unable to update Dorvex: CONNECTION_ERROR";
    case 5: return "Unable to update Dorvex: FILE_ERROR";
    case 6: return "Unable to update Dorvex: RUN_SETUP_ERROR";
    case 9: return "Unable to update Dorvex: UNKNOWN_ERROR";
    default:
      ESL_ASSERT_TEXT(0, "0");
      return "";
  }
}

bool dorvex_update_from(const t_ip_address& address, const ADM_ProgressWindow* window) {
  UI_File_Info_Dorvex_Generic file;
  UI_UI_Info_Dorvex ui;
  std::int32_t code;
  try {
    ClientUpdateConnection connection(address);
    code = connection.DownloadAndRun(&file, true, window, &ui);
  } catch (const ESL_Exception& e) {
    // No update service, or the whole-file download's call failed.
    ESL_debug_print("Dorvex_Update: %s\n", e.what());
    code = UPDATE_CONNECTION_ERROR;
  }
  if (code == UPDATE_CANCELLED) return false;
  return ClientUpdateConnection::ReportResult(code, &ui);
}

VELM_EXTERN_C_API bool Dorvex_Update(const ADM_ProgressWindow* window) {
  try {
    ConnectionManager* mgr = ConnectionManager::instance();
    if (!mgr) {
      UI_UI_Info_Dorvex ui;
      return ClientUpdateConnection::ReportResult(UPDATE_CONNECTION_ERROR, &ui);
    }
    t_ip_address address(mgr->system_address());
    return dorvex_update_from(address, window);
  } catch (...) {
    ESL_debug_print("Dorvex_Update: exception\n");
    return false;
  }
}
