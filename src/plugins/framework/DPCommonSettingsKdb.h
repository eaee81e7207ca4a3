// The shared settings groups in a profile's settings tree: "ProvisioningServer" and
// "VoiceCodecs" under the tree's root. Every phone family that keeps these groups reads and
// writes them through these classes.
#pragma once

#include "DPClassLib.h"

class TKDBDataValue;

class TProfileProvisioningKdb : public TProvisioningSettings {
 public:
  // False, and nothing changed, when the section is missing; else all nine values are read.
  bool LoadFromKdb(TKDBDataValue* root);
  void SaveToKdb(TKDBDataValue* root) const;
};

class TVoiceCodecsKdb : public TVoiceCodecs {
 public:
  // The visible codecs' values (absent ones take the defaults); the priorities are renumbered
  // whether or not the section exists. Answers whether it exists.
  bool LoadFromKdb(TKDBDataValue* root);
  // The visible codecs only; codecs a model does not offer are neither read nor written.
  void SaveToKdb(TKDBDataValue* root) const;
};
