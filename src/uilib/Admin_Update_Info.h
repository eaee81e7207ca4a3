// The administration program's texts and questions of the self-update, and the closing of its
// other instances before the setup runs.
#pragma once

#include <cstdint>
#include <functional>

#include "uilib/Client_Update.h"

// Asks the system for its firmware version (32-byte buffer), system type and whether it was
// reached; true when the system is ready.
using Firmware_Query = std::function<bool(char* version, std::int32_t* system_type,
                                          unsigned char* reached)>;

class UI_UI_Info_Admin : public IUI_UI_Info {
 public:
  // query: how AskForUpdate reads the firmware version (null: the system counts as not reached).
  explicit UI_UI_Info_Admin(Firmware_Query query = nullptr) : query_(std::move(query)) {}

  const char* GetVersion() override;
  const char* GetAppName() override { return "AdminUI"; }
  bool PrepareUpdate(bool& skip) override;
  bool AskForUpdate() override;
  std::int32_t AskYesNo(const char* text) override;
  void ShowError(const char* text) override;
  ESL_String GetErrorText(std::int32_t code) override;
  const char* GetCaption() override { return "Update"; }

  // Attempts and pause before the wait dialog (tests shorten the pause).
  static void set_attempt_pause_ms(std::uint32_t ms);

 private:
  Firmware_Query query_;
};

// The firmware query of the connection stub holder for a system address.
Firmware_Query stub_holder_firmware_query(std::uint32_t system_address);
