// Playing a local sound file. The default player hands the file to the desktop's sound tool
// (paplay, else aplay) as an argument, never through a shell; tests install a factory of their own.
#pragma once

#include "AdminKitExport.h"

#include <QString>

#include <functional>
#include <memory>

class VELM_ADMINKIT_EXPORT ISoundPlayer {
public:
  virtual ~ISoundPlayer() = default;
  // Starts playing and returns at once; false with the reason when playback cannot start.
  // `onEnd` runs from the event loop when the playback ends by itself (never after Stop), and may
  // stop or destroy the player.
  virtual bool Play(const QString& fileName, std::function<void()> onEnd, QString& error) = 0;
  virtual void Stop() = 0;
  virtual bool IsPlaying() const = 0;
  // Why the last playback that ended by itself failed ("" when it played to its end).
  virtual QString EndError() const { return QString(); }
};

// The desktop's sound tool, or the empty text when there is none.
VELM_ADMINKIT_EXPORT QString SoundToolPath();
// A new player: the sound tool's, or the one the installed factory makes.
VELM_ADMINKIT_EXPORT std::unique_ptr<ISoundPlayer> NewSoundPlayer();
// Installs the factory of NewSoundPlayer (an empty one: the sound tool's player again).
VELM_ADMINKIT_EXPORT void SetSoundPlayerFactory(std::function<std::unique_ptr<ISoundPlayer>()> factory);
