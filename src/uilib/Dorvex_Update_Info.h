// The companion client's update through the self-update's download and start.
#pragma once

#include "uilib/Client_Update.h"

class UI_File_Info_Dorvex_Generic : public UI_File_Info_Generic {
 public:
  UI_File_Info_Dorvex_Generic() : UI_File_Info_Generic("") {}
  const char* GetServerFileName() override { return "Dorvex-setup.msi"; }
  const char* GetLocalFileName() override { return "Dorvex-setup.msi"; }
};

class UI_UI_Info_Dorvex : public IUI_UI_Info {
 public:
  const char* GetVersion() override;
  const char* GetAppName() override { return "AdminUI"; }
  bool PrepareUpdate(bool&) override { return true; }
  bool AskForUpdate() override { return true; }
  std::int32_t AskYesNo(const char* text) override;
  void ShowError(const char* text) override;
  ESL_String GetErrorText(std::int32_t code) override;
  const char* GetCaption() override { return "Update"; }
};

// Downloads the companion client's setup from the connected system and runs it, waiting for its
// end. True when the setup ran; false when cancelled or failed (after the error box).
VELM_EXTERN_C_API bool Dorvex_Update(const ADM_ProgressWindow* window);

// The same for a given system address (the export uses the current connection's).
bool dorvex_update_from(const t_ip_address& address, const ADM_ProgressWindow* window);
