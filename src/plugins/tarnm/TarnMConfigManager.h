// Writes TarnM settings into the phone configuration text. Every setting is one parameter of a
// table carrying its file section, its old- and new-format keys and its reboot flag.
#pragma once

#include <initializer_list>
#include <string>

#include "TarnMCfgFile.h"
#include "TarnMSettings.h"

enum TTarnMSection : int { tsNone, tsFirmware, tsPassword, tsSipAccount, tsSystem, tsUser, tsPhoneKeys, tsExpKeys, tsDynamic, tsCertificate };

// The section name of a section kind (templates hold "%d" fields).
const char* TarnMSectionTemplate(TTarnMSection s);

// A file parameter: section, key template, reboot flag.
struct TTarnMCfgParam {
  TTarnMSection section;
  const char* key;
  bool reboot;
};

class TTarnMCfgWriter {
 public:
  explicit TTarnMCfgWriter(TTarnMModel model) : model_(model) {}
  // Writes the value under the parameter's key; an empty value of a new-format key becomes
  // "%NULL%", line breaks inside a value become blanks. The arguments fill the section and key
  // templates.
  void Set(const TTarnMCfgParam& p, std::string value, std::initializer_list<int> args = {});
  void Set(const TTarnMCfgParam& p, int value, std::initializer_list<int> args = {}) {
    Set(p, std::to_string(value), args);
  }
  TTarnMModel Model() const { return model_; }
  bool NewFormat() const { return TarnMNewFormat(model_); }
  const TTarnMCfgFile& File() const { return cfg_; }

 private:
  TTarnMModel model_;
  TTarnMCfgFile cfg_;
};

// The profile's part of the phone file.
class TTarnMProfileCfg {
 public:
  explicit TTarnMProfileCfg(const TTarnMProfileSettings& settings) : s_(settings), w_(settings.Model) {}
  // The profile's part of the phone file; with the keys for showing the profile's configuration.
  std::string GenerateAutoConfig(bool includeKeys = false);

 private:
  void WriteSettings();
  void WriteAccount(const TRegistrationLine& line, int index);
  const TTarnMProfileSettings& s_;
  TTarnMCfgWriter w_;
  bool includeKeys_ = false;
};

// The device's part of the phone file: lines and static address.
class TTarnMDeviceCfg {
 public:
  explicit TTarnMDeviceCfg(const TTarnMDeviceSettings& settings)
      : s_(settings), w_(settings.Profile->Model) {}
  std::string GenerateAutoConfig();

 private:
  const TTarnMDeviceSettings& s_;
  TTarnMCfgWriter w_;
};

// The phone keys, then every key of every enabled expansion module.
void TarnMWriteKeySettings(TTarnMCfgWriter& w, const TTarnMKeySettings& keys);

// The phone file of a device: profile part, device part, profile custom text, device custom text.
std::string TarnMPhoneFile(const TTarnMProfileSettings& profile, const TTarnMDeviceSettings& device);
