// The Settings module the program uses, with its change messages, and the music-on-hold playlist
// choices that the windows offer and check.
#pragma once

#include "KDBMirror_Settings.h"

#include <QStringList>

namespace KDB_Settings {

// Reloads of sip, syslog, syslog_gui, tftp and rtp are announced to all windows.
class _TSettingsModule : public TSettingsModule {
public:
  static constexpr const char* KDBClassName = "_TSettingsModule";

protected:
  _TSettingsModule() = default;
  void InitSingleton() override;
};

// Change messages by variable, in variable order.
inline constexpr std::array<std::uint16_t, 25> kSettingsNotifyMsgs = {
    2367, 2352, 2254, 0, 0, 2368, 2369, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// The text of the first playlist choice, which stands for no change.
inline constexpr const char* kMoHNoChange = "Do not change";

// The module (made, and fully loaded, on first use).
_TSettingsModule& SettingsModule();
// The audio settings of variable misc, owned by the module.
TAudioSettings* GlobalAudioSettings();
// "Do not change", then the playlists' names in list order; what items held before is gone.
void GetMusicOnHoldPlaylists(QStringList& items);
// Whether a stored choice is valid: empty, or the exact (case-sensitive) name of a playlist.
bool MoHPlaylistExists(const QString& name);

// Registers the module (once).
void RegisterSettingsModule();

}  // namespace KDB_Settings
