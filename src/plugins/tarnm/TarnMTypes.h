// The TarnM and TarnR models served by DP_TarnM and their facts.
#pragma once

#include <cstdint>

enum TTarnMModel : std::uint8_t {
  tmAlder = 0, tmBirch = 1, tmAspen = 2, tmCherry = 3, tmDogwood = 4,
  trOlive = 5, trPoplar = 6, trSpruce = 7, trLinden = 8, trMagnolia = 9,
};
inline constexpr int kTarnMModelCount = 10;

enum TTarnMFormat : std::uint8_t { tf61 = 0, tf72 = 1, tf80 = 2 };
// Expansion-module types; every model names one (Reed for the models without modules).
enum TExpansionModuleType : int { emReed, emRush, emSedge };
enum TTarnMCNSection : std::uint8_t { cnSystem, cnUser };

struct TTarnMModelInfo {
  TTarnMModel Model;
  const char* Id;
  int Lines;
  int KeyCount;
  bool LabeledKeys;
  int ProgrammableKeyCount;
  int ExpModuleCount;
  TExpansionModuleType SupportedExpModules;
  bool BacklightSupported;
  bool DateFormatSupported;
  bool IM;
  bool KeyAlertSupported;
  bool PickupNoExtension;
  TTarnMCNSection CNValidationSection;
  TTarnMFormat Format;
};

const TTarnMModelInfo& TarnMModelInfo(TTarnMModel m);
// The start of every firmware file name offered for the model.
const char* TarnMFirmwarePrefix(TTarnMModel m);
// Every generation other than 61 writes the new (flat) format.
inline bool TarnMNewFormat(TTarnMModel m) { return TarnMModelInfo(m).Format != tf61; }
