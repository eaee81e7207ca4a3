// Text-to-speech client: the speakers of an outside speech service, the conversion of a text
// into a prompt file, the description files (".desc") that record which prompt was made from
// which text, and the display text of a speech language.
#pragma once

#include "AACommon.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

using TT2SpeechSpeakerList = std::vector<std::unique_ptr<TT2SpeechSpeaker>>;
using TT2SpeechFileList = std::vector<std::unique_ptr<TT2SpeechFile>>;

TT2SpeechSpeaker* GetSpeakerByID(const TT2SpeechSpeakerList& list, const QString& id);

namespace KDB_Settings {
class TProxyConfig;
}

// The proxy the requests go through.
struct TTTSProxy {
  enum TKind { pkNone, pkHttp, pkSocks4, pkSocks5 };
  TKind Kind = pkNone;
  QString Address;
  quint16 Port = 0;
  bool Auth = false;  // basic authentication (HTTP), user and password (SOCKS 5), user id (SOCKS 4)
  QString UserName;
  QString Password;
};

// The proxy of the system's proxy settings: the program's own when enabled, else the system's
// when the program is to use it, else none.
TTTSProxy AA_TTSProxyFromConfig(const KDB_Settings::TProxyConfig* config);
// The same from the Settings module of the connected system; none when it cannot be read.
TTTSProxy AA_TTSProxyFromSettings();

// The system's language (Settings variable local_settings); negative when unset or unknown.
int AA_SystemLanguage();

// Where the service is and how to reach it. Nothing is built in: an empty master server means
// the service is not set up.
struct TTTSSettings {
  QString MasterServer;  // "host[:port]" or "http://host[:port]" / "https://host[:port]"
  QString Account;       // decimal account number
  QString Password;
  TTTSProxy Proxy;
  int TimeoutMs = 10000;
  // The largest sound accepted: ten minutes of 8 kHz 8-bit sound and room for the header.
  qint64 MaxWavBytes = 4800000 + 64 * 1024;

  bool IsSetUp() const { return !MasterServer.trimmed().isEmpty(); }
  // Kept in the per-user store, the password sealed under the user's key.
  static TTTSSettings Load();
  void Save() const;
};

class TTTS_Manager {
public:
  TTTS_Manager() = default;
  TTTS_Manager(const TTTS_Manager&) = delete;
  TTTS_Manager& operator=(const TTTS_Manager&) = delete;

  // Another service drops the speakers read from the old one.
  void SetSettings(const TTTSSettings& s) {
    if (s.MasterServer != FSettings.MasterServer) FSpeakers.clear();
    FSettings = s;
  }
  const TTTSSettings& Settings() const { return FSettings; }
  // Asked before each request for the proxy to use; unset: the settings' own.
  std::function<TTTSProxy()> ProxySource;

  // Reads the speaker list from the master server unless it already holds a speaker. A failure
  // gives false and "HTTP client returned error: ..." in `error` (speakers read before it stay).
  bool LoadT2SpeechSpeaker(QString* error = nullptr);
  TT2SpeechSpeakerList& Speakers() { return FSpeakers; }

  // Converts `text` with the speaker on its server (`ttsUrl`: host[:port]) and stores the sound at
  // `outPath`, replacing a file there only when the new sound arrived whole and was accepted.
  bool Text2Wav(const QString& text, const QString& outPath, const QString& ttsUrl,
                const QString& speakerId, QString* error = nullptr);

  // The check of a fetched sound file (the library's prompt format check by default): empty
  // when accepted, else the reason.
  std::function<QString(const QString& path)> CheckWav;

  static QString TextToURLCompatibleText(const QString& text);
  static QString URLToText(const QString& text);
  static void ParseTTSDescFile(TT2SpeechFile& file, const QString& projDir, const QString& fileName);
  static void BindPromptToTTSFile(TMsgList& msgs, TT2SpeechFile* file);
  // Prompts bound to descriptions of the old list are unbound first.
  static void BuildTTSFileListFromDescFiles(const QString& projDir, TT2SpeechFileList& files, TMsgList& msgs);
  static QString GetFormattedTTSLanguageByCode(const QString& code);
  // Writes the description file of a generated prompt.
  static bool WriteTTSDescFile(const QString& path, const QString& text, const QString& speakerId);

  // Response parsing, shared with tests.
  static QString ReadSpeechParamFromString(const QString& record, const QString& key);
  static std::vector<QString> SplitRecords(const QByteArray& response);

private:
  bool get(const QUrl& url, QByteArray& body, qint64 maxBytes, QString& error);
  bool socks4Get(const QUrl& url, const TTTSProxy& proxy, QByteArray& body, qint64 maxBytes, QString& error);
  QString scheme() const;

  TTTSSettings FSettings;
  TT2SpeechSpeakerList FSpeakers;
};

// The program's one manager: made on first use with the settings of the per-user store and
// the proxy of the connected system's Settings module.
TTTS_Manager& TTS_Manager();
