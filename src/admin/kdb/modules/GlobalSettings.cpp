/*
 * Turns on change messages for the settings module and answers which music-on-hold playlists
 * exist. Both playlist functions read the audio settings of the module's single instance, so their
 * answers follow the settings it currently holds.
 */
#include "GlobalSettings.h"

#include <mutex>

namespace KDB_Settings {

void _TSettingsModule::InitSingleton() {
  TSettingsModule::InitSingleton();
  FOptions = {kuoCompareB4Saving, kuoNotify};
  FNotifyMsgs = kSettingsNotifyMsgs;
}

_TSettingsModule& SettingsModule() { return TSingleton::Instance<_TSettingsModule>(); }

TAudioSettings* GlobalAudioSettings() { return SettingsModule().misc()->audio_set; }

void GetMusicOnHoldPlaylists(QStringList& items) {
  // The names are gathered first, so a failed load leaves the caller's list as it was.
  const auto* lists = GlobalAudioSettings()->play_lists;
  QStringList choices{QString::fromLatin1(kMoHNoChange)};
  for (int i = 0; i < lists->Count(); ++i) choices << lists->GetItem(i)->name;
  items = std::move(choices);
}

bool MoHPlaylistExists(const QString& name) {
  // Empty passes before the settings are touched, so this answer needs no module. The "Do not
  // change" text itself passes only if a playlist has that name.
  if (name.isEmpty()) return true;
  const auto* lists = GlobalAudioSettings()->play_lists;
  for (int i = 0; i < lists->Count(); ++i)
    if (lists->GetItem(i)->name == name) return true;
  return false;
}

void RegisterSettingsModule() {
  static std::once_flag once;
  std::call_once(once, [] { TKDBModulesList::Get().RegisterModule<_TSettingsModule>(); });
}

}  // namespace KDB_Settings
