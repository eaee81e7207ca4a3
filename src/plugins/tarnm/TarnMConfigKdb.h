// Reads TarnM settings from the settings tree kept in a profile's or device's Custom text.
#pragma once

#include "KDBDataTree.h"
#include "TarnMConfigManager.h"
#include "TarnMSettings.h"

// The profile's settings in the settings tree.
class TTarnMProfileKdb : public TTarnMProfileBaseConfig {
 public:
  using TTarnMBaseConfigMgr::GetValue;
  using TTarnMBaseConfigMgr::SetValue;
  explicit TTarnMProfileKdb(TTarnMProfileSettings& settings) : TTarnMProfileBaseConfig(settings) {}
  // False for a new profile (no "Model" field): the settings then take their defaults.
  bool Load(TKDBDataValue* root);
  void Save(TKDBDataValue* root);
  void SetValue(TTarnMParam param, const std::string& value, TTarnMArgs args) override;
  std::string GetValue(TTarnMParam param, TTarnMArgs args, const std::string& def) const override;
  void ReadSettings() override;
  void WriteSettings() override;
  void WriteKeySettings(const TTarnMKeySettings&) override {}

 protected:
  void ReadAccount(TRegistrationLine& line, int index) override;
  void ReadAccountList() override;
  void WriteAccount(const TRegistrationLine& line, int index) override;

 private:
  TKDBDataValue* FKDB = nullptr;
};

// The device's settings in the settings tree.
class TTarnMDeviceKdb : public TTarnMDeviceBaseConfig {
 public:
  using TTarnMBaseConfigMgr::GetValue;
  using TTarnMBaseConfigMgr::SetValue;
  explicit TTarnMDeviceKdb(TTarnMDeviceSettings& settings) : TTarnMDeviceBaseConfig(settings) {}
  void Load(TKDBDataValue* root);
  void Save(TKDBDataValue* root);
  void SetValue(TTarnMParam param, const std::string& value, TTarnMArgs args) override;
  std::string GetValue(TTarnMParam param, TTarnMArgs args, const std::string& def) const override;
  void ReadSettings() override;
  void WriteSettings() override;
  void WriteKeySettings(const TTarnMKeySettings&) override {}

 private:
  TKDBDataValue* FKdb = nullptr;
};

// False for a new profile (no "Model" field): the settings then take their defaults.
bool TarnMReadProfile(TKDBDataValue* root, TTarnMProfileSettings& s);
void TarnMReadDevice(TKDBDataValue* root, TTarnMDeviceSettings& s);
// Write the settings into the tree (fields already there are overwritten, others kept).
void TarnMWriteProfile(TKDBDataValue* root, const TTarnMProfileSettings& s);
void TarnMWriteDevice(TKDBDataValue* root, const TTarnMDeviceSettings& s);

// "ProgrammableKeys": the phone keys and the expansion modules.
void TarnMLoadKeys(TKDBDataValue* root, TTarnMKeySettings& keys, bool labelled);
void TarnMSaveKeys(TKDBDataValue* root, const TTarnMKeySettings& keys);
// The passwords a new profile starts with: the plug-in's settings ("DP_TarnM/DefaultUserPassword",
// "DP_TarnM/DefaultAdminPassword"), the phone's factory words when they name none.
TTarnMPasswordDefaults TarnMPasswordDefaults();
