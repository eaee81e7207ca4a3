/*
 * Turns prompt text into wav files through an HTTP text-to-speech service and keeps the
 * description files that tie a prompt to its text and speaker. LoadT2SpeechSpeaker asks the master
 * server for the speakers, each with a server of its own; Text2Wav sends the text to such a
 * server, fetches the sound from it and puts it in place once the format check accepts it. Both
 * send their requests through get, which picks the proxy and limits time and size.
 * WriteTTSDescFile and ParseTTSDescFile are counterparts, and BuildTTSFileListFromDescFiles links
 * the files found in a project to its messages.
 */
#include "TTS_Classes.h"

#include "AAScriptModel.h"
#include "AAWav.h"

#include "core/CDRSecret.h"
#include "core/VelmConnection.h"
#include "core/VelmExceptions.h"
#include "kdb/modules/GlobalSettings.h"
#include "qtvcl/CodePage1252.h"
#include "qtvcl/IniFile.h"
#include "qtvcl/Registry.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QTimer>
#include <QUrl>

#include <filesystem>

namespace {

const char* const kRegistryKey = "\\Software\\Vedavo\\VelmAdmin\\TextToSpeech";
const char* const kSpeechSection = "TextToSpeechFileInfo";
// The percent sign is in the set so that one typed by the user is not read back as an escape: "5%"
// is stored as "5%25". CR and LF are in it so that a text of several lines stays one ini value.
const QString kSpecialSymbols = QStringLiteral(" ~!#$%^&(){}+=|[]\\:\";'<>?,/`\r\n");

// A host with an optional port, nothing else: the only thing a server address may carry.
bool isPlainHost(const QString& s) {
  // A slash, an @ or a question mark prevents a match, so the value cannot bring a path or a user
  // name into the address it is put in: "tts.example:8080" matches, "tts.example/x" does not.
  static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9.-]+(:[0-9]{1,5})?$|^\\[[0-9A-Fa-f:.]+\\](:[0-9]{1,5})?$"));
  return re.match(s).hasMatch();
}

QString httpError(const QString& m) { return QStringLiteral("HTTP client returned error: %1").arg(m); }

}  // namespace

// The list keeps ownership of the result; null when no ID matches exactly, case included.
TT2SpeechSpeaker* GetSpeakerByID(const TT2SpeechSpeakerList& list, const QString& id) {
  for (const auto& s : list)
    if (s->ID == id) return s.get();
  return nullptr;
}

TTTSProxy AA_TTSProxyFromConfig(const KDB_Settings::TProxyConfig* config) {
  TTTSProxy p;
  if (!config) return p;
  const KDB_Settings::TProxySettings* ui = config->ui_proxy;
  // An enabled proxy of the user interface wins; the velm proxy counts only when there is none and
  // ui_use_velm_proxy is set.
  const bool ownProxy = ui && ui->enabled;
  if (!ownProxy && !config->ui_use_velm_proxy) return p;
  const KDB_Settings::TProxySettings* r = ownProxy ? ui : config->velm_proxy;
  if (!r) return p;
  switch (int(r->protocol)) {
    case 1:
      p.Kind = TTTSProxy::pkSocks4;
      break;
    case 2:
      p.Kind = TTTSProxy::pkSocks5;
      break;
    default:
      p.Kind = TTTSProxy::pkHttp;
      break;
  }
  p.Address = r->address.trimmed();
  // Without the clamp a port of 70000 would wrap to 4464. A port of 0 is kept, and get then
  // reports an error instead of connecting directly.
  p.Port = quint16(std::clamp(r->port, 0, 65535));
  p.Auth = r->auth_enabled;
  if (p.Auth) {
    p.UserName = r->user_name;
    p.Password = r->password;
  }
  return p;
}

TTTSProxy AA_TTSProxyFromSettings() {
  if (ConnectionBroken()) return {};
  try {
    return AA_TTSProxyFromConfig(KDB_Settings::SettingsModule().proxy());
  } catch (const EVelmError&) {
    return {};
  }
}

int AA_SystemLanguage() {
  // -1 means the language is unknown: no connection, a failed read or no local settings.
  if (ConnectionBroken()) return -1;
  try {
    const KDB_Settings::TLocalSettings* l = KDB_Settings::SettingsModule().local_settings();
    return l ? l->Language : -1;
  } catch (const EVelmError&) {
    return -1;
  }
}

TTTSSettings TTTSSettings::Load() {
  TTTSSettings s;
  qtvcl::Registry reg;
  if (!reg.OpenKey(QLatin1String(kRegistryKey), false)) return s;
  auto read = [&](const char* name) {
    return reg.ValueExists(QLatin1String(name)) ? reg.ReadString(QLatin1String(name)) : QString();
  };
  s.MasterServer = read("MasterServer");
  s.Account = read("Account");
  // A password stored in the clear (or under another user's key) is not read.
  s.Password = OpenSecret(read("Password")).value_or(QString());
  return s;
}

void TTTSSettings::Save() const {
  qtvcl::Registry reg;
  if (!reg.OpenKey(QLatin1String(kRegistryKey), true)) return;
  reg.WriteString(QStringLiteral("MasterServer"), MasterServer.trimmed());
  reg.WriteString(QStringLiteral("Account"), Account.trimmed());
  // An empty password is stored as an empty string, not as a sealed one.
  reg.WriteString(QStringLiteral("Password"), Password.isEmpty() ? QString() : SealSecret(Password));
  // The registry is a file here and now holds the sealed password, so only its owner may read or
  // write it.
  QFile::setPermissions(qtvcl::Registry::FileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TTTS_Manager& TTS_Manager() {
  // The initializer runs on the first call only, so the stored settings are loaded once; the proxy
  // source is a function and is asked again for each request.
  static TTTS_Manager& manager = *[] {
    static TTTS_Manager m;
    m.SetSettings(TTTSSettings::Load());
    m.ProxySource = &AA_TTSProxyFromSettings;
    return &m;
  }();
  return manager;
}

// Speaker servers are given without a scheme and take this one too, so an https master address
// makes those requests https as well. An address without a prefix means http.
QString TTTS_Manager::scheme() const {
  return FSettings.MasterServer.startsWith(QLatin1String("https://"), Qt::CaseInsensitive) ? QStringLiteral("https")
                                                                                         : QStringLiteral("http");
}

bool TTTS_Manager::get(const QUrl& url, QByteArray& body, qint64 maxBytes, QString& error) {
  // A set ProxySource replaces the proxy of the settings entirely, even when it returns none.
  const TTTSProxy proxy = ProxySource ? ProxySource() : FSettings.Proxy;
  if (proxy.Kind != TTTSProxy::pkNone && (proxy.Address.isEmpty() || proxy.Port == 0)) {
    error = QStringLiteral("the proxy has no address or port");
    return false;
  }
  if (proxy.Kind == TTTSProxy::pkSocks4) return socks4Get(url, proxy, body, maxBytes, error);
  QNetworkAccessManager nam;
  if (proxy.Kind == TTTSProxy::pkNone) {
    // Set explicitly, because a manager without a proxy of its own would use the application's.
    nam.setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
  } else {
    QNetworkProxy p(proxy.Kind == TTTSProxy::pkSocks5 ? QNetworkProxy::Socks5Proxy : QNetworkProxy::HttpProxy,
                    proxy.Address, proxy.Port);
    if (proxy.Auth) {
      p.setUser(proxy.UserName);
      p.setPassword(proxy.Password);
    }
    nam.setProxy(p);
  }
  // A redirect is not followed but ends below as an HTTP error with its 3xx status, so an answer
  // cannot come from a server other than the one asked.
  nam.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
  QNetworkRequest req(url);
  req.setTransferTimeout(FSettings.TimeoutMs);
  req.setRawHeader("Connection", "close");
  QNetworkReply* reply = nam.get(req);
  QEventLoop loop;
  // Aborting makes the reply finish with a cancel error; the flag lets the size message take its
  // place.
  bool tooLarge = false;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64 total) {
    if (received > maxBytes || total > maxBytes) {
      tooLarge = true;
      reply->abort();
    }
  });
  // The transfer timeout only ends a request on which nothing moves. This timer limits the whole
  // of it, so a server that trickles bytes is cut off after three times TimeoutMs.
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, reply, &QNetworkReply::abort);
  guard.start(FSettings.TimeoutMs * 3);
  // The user waits for the answer: input reaches the windows only after it.
  if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const auto netError = reply->error();
  body = reply->readAll();
  const QString netErrorText = reply->errorString();
  reply->deleteLater();
  if (tooLarge || body.size() > maxBytes) {
    error = QStringLiteral("the response is larger than %1 bytes").arg(maxBytes);
    return false;
  }
  // Tested before the network error, so that the user sees the number, such as 404. Status 0 means
  // no HTTP answer arrived, and the network error below explains why.
  if (status != 0 && status != 200) {
    error = QStringLiteral("HTTP error #%1 occured.").arg(status);
    return false;
  }
  if (netError != QNetworkReply::NoError) {
    error = netErrorText;
    return false;
  }
  return true;
}

// A plain HTTP/1.0 GET through a SOCKS 4 proxy (the network layer speaks SOCKS 5 only).
bool TTTS_Manager::socks4Get(const QUrl& url, const TTTSProxy& proxy, QByteArray& body, qint64 maxBytes,
                             QString& error) {
  if (url.scheme() != QLatin1String("http")) {
    error = QStringLiteral("a SOCKS 4 proxy carries plain HTTP only");
    return false;
  }
  // SOCKS 4 requests carry an IPv4 address, not a name, so the host is resolved here and its first
  // IPv4 address is taken; a host with IPv6 addresses only is reported as not found.
  QHostAddress target(url.host());
  if (target.protocol() != QAbstractSocket::IPv4Protocol) {
    const QHostInfo info = QHostInfo::fromName(url.host());
    target.clear();
    for (const QHostAddress& a : info.addresses())
      if (a.protocol() == QAbstractSocket::IPv4Protocol) {
        target = a;
        break;
      }
    if (target.isNull()) {
      error = QStringLiteral("Host %1 not found").arg(url.host());
      return false;
    }
  }
  const int timeout = FSettings.TimeoutMs;
  QTcpSocket socket;
  socket.setProxy(QNetworkProxy::NoProxy);
  socket.connectToHost(proxy.Address, proxy.Port);
  if (!socket.waitForConnected(timeout)) {
    error = socket.errorString();
    return false;
  }
  const quint16 port = quint16(url.port(80));
  const quint32 ip = target.toIPv4Address();
  QByteArray hello;
  // Protocol version 4, command 1 (connect).
  hello.append(char(4)).append(char(1));
  // Port and address go high byte first: port 8080 is sent as 0x1F, 0x90.
  hello.append(char(port >> 8)).append(char(port & 0xFF));
  for (int shift = 24; shift >= 0; shift -= 8) hello.append(char((ip >> shift) & 0xFF));
  // SOCKS 4 has a user id but no password field. The zero byte that follows ends the id and is
  // needed even when it is empty.
  if (proxy.Auth) hello.append(proxy.UserName.toUtf8());
  hello.append('\0');
  socket.write(hello);
  QByteArray reply;
  // Reads exactly the 8 bytes of the proxy's answer, so that whatever follows stays in the socket
  // for the HTTP part. Buffered bytes are tested first because waitForReadyRead waits for new
  // ones.
  while (reply.size() < 8) {
    if (!socket.bytesAvailable() && !socket.waitForReadyRead(timeout)) {
      error = QStringLiteral("the SOCKS 4 proxy did not answer");
      return false;
    }
    reply.append(socket.read(8 - reply.size()));
  }
  // 0x5A is the code for a granted request.
  if (quint8(reply[1]) != 0x5A) {
    error = QStringLiteral("the SOCKS 4 proxy refused the connection (code %1)").arg(quint8(reply[1]));
    return false;
  }
  const QByteArray hostHeader = url.port() > 0 ? url.host().toUtf8() + ':' + QByteArray::number(url.port())
                                               : url.host().toUtf8();
  // With HTTP/1.0 and "Connection: close" the server marks the end of the body by closing, so the
  // loop below reads until the disconnect and needs no chunk decoding.
  socket.write("GET " + url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment) +
               " HTTP/1.0\r\nHost: " + hostHeader + "\r\nConnection: close\r\n\r\n");
  QByteArray raw;
  while (socket.state() == QAbstractSocket::ConnectedState || socket.bytesAvailable()) {
    if (!socket.bytesAvailable() && !socket.waitForReadyRead(timeout)) {
      // The wait also fails when the server closes, which is the normal end; only a socket that is
      // still connected has timed out.
      if (socket.state() != QAbstractSocket::ConnectedState) break;
      error = QStringLiteral("Operation timed out");
      return false;
    }
    raw.append(socket.readAll());
    // The extra 64 KiB leave room for the headers, which are still part of raw; the exact limit is
    // applied to the body below. For a limit of 1048576 bytes reading stops beyond 1114112.
    if (raw.size() > maxBytes + 64 * 1024) {
      error = QStringLiteral("the response is larger than %1 bytes").arg(maxBytes);
      return false;
    }
  }
  const qsizetype headEnd = raw.indexOf("\r\n\r\n");
  if (headEnd < 0 || !raw.startsWith("HTTP/")) {
    error = QStringLiteral("the server's answer is no HTTP response");
    return false;
  }
  // "HTTP/1.0 200 OK" gives 200 from its second word; a missing or non-numeric word gives 0 and is
  // reported as an error.
  const QList<QByteArray> statusLine = raw.left(raw.indexOf("\r\n")).split(' ');
  const int status = statusLine.size() > 1 ? statusLine[1].toInt() : 0;
  body = raw.mid(headEnd + 4);
  if (body.size() > maxBytes) {
    error = QStringLiteral("the response is larger than %1 bytes").arg(maxBytes);
    return false;
  }
  if (status != 200) {
    error = QStringLiteral("HTTP error #%1 occured.").arg(status);
    return false;
  }
  return true;
}

// A form feed or "<br>" ends a record, and text after the last separator forms one more:
// "a=1<br>b=2" gives "a=1" and "b=2". Adjoining separators give an empty record, a separator at
// the end adds none.
std::vector<QString> TTTS_Manager::SplitRecords(const QByteArray& response) {
  std::vector<QString> out;
  const QString text = QString::fromUtf8(response);
  QString rec;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c.unicode() == 12) {
      out.push_back(rec);
      rec.clear();
      continue;
    }
    rec += c;
    if (rec.endsWith(QLatin1String("<br>"))) {
      rec.chop(4);
      out.push_back(rec);
      rec.clear();
    }
  }
  if (!rec.isEmpty()) out.push_back(rec);
  return out;
}

// Takes what stands between the first occurrence of the key and the next '|', without leading
// blanks and equal signs: "speaker = Anna|speaker_id = 7" gives "Anna" for speaker and "7" for
// speaker_id. A missing key gives an empty string.
QString TTTS_Manager::ReadSpeechParamFromString(const QString& record, const QString& key) {
  const qsizetype at = record.indexOf(key, 0, Qt::CaseInsensitive);
  if (at < 0) return {};
  qsizetype start = at + key.size();
  qsizetype end = record.indexOf(QLatin1Char('|'), start);
  if (end < 0) end = record.size();
  while (start < end && (record[start] == QLatin1Char(' ') || record[start] == QLatin1Char('='))) ++start;
  return record.mid(start, end - start);
}

bool TTTS_Manager::LoadT2SpeechSpeaker(QString* error) {
  // The speakers are kept after the first successful load; an empty list is requested again at the
  // next call.
  if (!FSpeakers.empty()) return true;
  QString master = FSettings.MasterServer;
  // isPlainHost accepts no scheme, so it is removed from this copy; scheme() still reads it from
  // the settings.
  master.remove(QRegularExpression(QStringLiteral("^https?://"), QRegularExpression::CaseInsensitiveOption));
  while (master.endsWith(QLatin1Char('/'))) master.chop(1);
  if (master.isEmpty() || !isPlainHost(master)) {
    if (error) *error = httpError(QStringLiteral("the text-to-speech service is not set up"));
    return false;
  }
  // The encoding keeps an & or = in the account or password inside its own parameter. All values
  // go into one arg call, because chained calls could take an escape such as "%20" in an earlier
  // value for a place marker.
  const QUrl url(QStringLiteral("%1://%2/props.asp?id=%3&passw=%4")
                     .arg(scheme(), master, QString::fromLatin1(QUrl::toPercentEncoding(FSettings.Account)),
                          QString::fromLatin1(QUrl::toPercentEncoding(FSettings.Password))),
                 QUrl::StrictMode);
  QByteArray body;
  QString e;
  if (!get(url, body, 1024 * 1024, e)) {
    if (error) *error = httpError(e);
    return false;
  }
  const qsizetype start = body.indexOf("Params = START");
  // An answer without the start marker counts as success with no speakers. The records begin after
  // the "<br>" that follows the marker.
  if (start < 0) return true;
  const qsizetype br = body.indexOf("<br>", start);
  if (br < 0) return true;
  for (const QString& rec : SplitRecords(body.mid(br + 4))) {
    if (rec.contains(QLatin1String("Params = END"))) break;
    auto s = std::make_unique<TT2SpeechSpeaker>();
    s->Name = ReadSpeechParamFromString(rec, QStringLiteral("speaker"));
    s->ID = ReadSpeechParamFromString(rec, QStringLiteral("speaker_id"));
    s->Desc = ReadSpeechParamFromString(rec, QStringLiteral("desc"));
    // Only a whole number as it stands (white space around it makes it none).
    const QString lang = ReadSpeechParamFromString(rec, QStringLiteral("lang_id"));
    bool ok = false;
    s->Lang = lang == lang.trimmed() ? lang.toInt(&ok) : 0;
    if (!ok) s->Lang = 0;
    s->TTSURL = ReadSpeechParamFromString(rec, QStringLiteral("server_ip"));
    FSpeakers.push_back(std::move(s));
  }
  return true;
}

bool TTTS_Manager::Text2Wav(const QString& text, const QString& outPath, const QString& ttsUrl,
                            const QString& speakerId, QString* error) {
  auto fail = [&](const QString& m) {
    if (error) *error = httpError(m);
    return false;
  };
  // LoadT2SpeechSpeaker stores a speaker's server as the service sent it, so it is checked here,
  // before the account goes into an address.
  if (!isPlainHost(ttsUrl)) return fail(QStringLiteral("the speaker's server \"%1\" is no host name").arg(ttsUrl));
  auto enc = [](const QString& v) { return QString::fromLatin1(QUrl::toPercentEncoding(v)); };
  const QUrl url(QStringLiteral("%1://%2/tts.asp?id=%3&passw=%4&voice=%5&text=%6")
                     .arg(scheme(), ttsUrl, enc(FSettings.Account), enc(FSettings.Password), enc(speakerId), enc(text)),
                 QUrl::StrictMode);
  if (!url.isValid()) return fail(QStringLiteral("invalid request address"));
  QByteArray body;
  QString e;
  if (!get(url, body, 1024 * 1024, e)) return fail(e);
  QString file;
  // The first record with a non-empty file value names the sound.
  for (const QString& rec : SplitRecords(body)) {
    file = ReadSpeechParamFromString(rec, QStringLiteral("file"));
    if (!file.isEmpty()) break;
  }
  if (file.isEmpty()) return fail(QStringLiteral("Text-to-Speech HTTP server returned empty file name!"));

  // The sound comes from the server that made it, nowhere else.
  const QUrl wavUrl = url.resolved(QUrl(file.trimmed()));
  // A relative name resolves onto the server just asked, while a full address must agree in
  // scheme, host and port. Default ports are filled in, so ":80" and no port are equal for http.
  if (wavUrl.scheme() != url.scheme() || wavUrl.host().compare(url.host(), Qt::CaseInsensitive) != 0 ||
      wavUrl.port(url.scheme() == QLatin1String("https") ? 443 : 80) !=
          url.port(url.scheme() == QLatin1String("https") ? 443 : 80) ||
      !wavUrl.userInfo().isEmpty())
    return fail(QStringLiteral("the sound file \"%1\" is not on the text-to-speech server").arg(file.left(200)));
  QByteArray wav;
  if (!get(wavUrl, wav, FSettings.MaxWavBytes, e)) return fail(e);

  // Checked in a temporary file beside the target, which replaces the target only when accepted.
  const QFileInfo target(outPath);
  // Being beside the target also keeps both on one file system, so the rename below can replace
  // the target in one step. On an early return the temporary file is removed and an existing
  // target stays as it was.
  QTemporaryFile temp(target.absolutePath() + QStringLiteral("/.tts-XXXXXX.wav"));
  if (!temp.open() || temp.write(wav) != wav.size() || !temp.flush())
    return fail(QStringLiteral("could not write into \"%1\"").arg(target.absolutePath()));
  temp.close();
  // An empty result means accepted; a set CheckWav takes the place of the built-in check.
  const QString bad = CheckWav ? CheckWav(temp.fileName()) : AA_FullCheckWav(temp.fileName());
  if (!bad.isEmpty()) {
    if (error) *error = QStringLiteral("Wav file is in unsupported format (%1)\r\nSupported format: Mono,8kHz,8bit").arg(bad);
    return false;
  }
  std::error_code ec;
  std::filesystem::rename(temp.fileName().toStdString(), target.absoluteFilePath().toStdString(), ec);
  if (ec) return fail(QStringLiteral("could not write \"%1\": %2").arg(outPath, QString::fromStdString(ec.message())));
  // The file now lives under the target's name, so nothing is left to remove under the temporary
  // one.
  temp.setAutoRemove(false);
  // Temporary files are created for the owner alone; this lets group and others read the finished
  // sound.
  QFile::setPermissions(outPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                     QFileDevice::ReadOther);
  return true;
}

// Escapes only the listed symbols, as two hex digits: a space becomes "%20", a CR "%0D". Other
// characters, accented ones included, pass unchanged, and the description file carries them as
// UTF-8.
QString TTTS_Manager::TextToURLCompatibleText(const QString& text) {
  QString out;
  for (QChar c : text) {
    if (kSpecialSymbols.contains(c))
      out += QStringLiteral("%%1").arg(int(c.unicode()), 2, 16, QLatin1Char('0')).toUpper();
    else
      out += c;
  }
  return out;
}

QString TTTS_Manager::URLToText(const QString& text) {
  QString out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    // An escape needs two characters after the percent sign; a shorter rest as in "100%", or
    // digits that are not hex, is copied as it stands.
    if (text[i] == QLatin1Char('%') && i + 2 < text.size()) {
      bool ok = false;
      const int b = text.mid(i + 1, 2).toInt(&ok, 16);
      if (ok) {
        // The byte is read as code page 1252, so "%80" gives the euro sign.
        out += qtvcl::CodePage1252::CharOf(static_cast<unsigned char>(b));
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// The two parts are joined without a separator, so projDir has to end with one.
void TTTS_Manager::ParseTTSDescFile(TT2SpeechFile& file, const QString& projDir, const QString& fileName) {
  qtvcl::IniFile ini(projDir + fileName);
  file.Text = URLToText(ini.ReadString(QLatin1String(kSpeechSection), QStringLiteral("Text"), QString()));
  file.Speaker = ini.ReadString(QLatin1String(kSpeechSection), QStringLiteral("Speaker"), QString());
}

bool TTTS_Manager::WriteTTSDescFile(const QString& path, const QString& text, const QString& speakerId) {
  // The text goes to a temporary file that replaces the old one only at commit, so a failed write
  // leaves the earlier description intact.
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  QString body = QStringLiteral("[%1]\r\nVersion=1\r\nGenerated=%2\r\nText=%3\r\nSpeaker=%4\r\n")
                     .arg(QLatin1String(kSpeechSection), QDateTime::currentDateTime().toString(QStringLiteral("M/d/yyyy h:mm:ss AP")),
                          TextToURLCompatibleText(text), speakerId);
  const QByteArray bytes = body.toUtf8();
  return f.write(bytes) == bytes.size() && f.commit();
}

// Files belong together by name without the last suffix, case included: "Hello.desc" binds each
// message whose path ends in "Hello.wav". The messages only point to the file and do not own it.
void TTTS_Manager::BindPromptToTTSFile(TMsgList& msgs, TT2SpeechFile* file) {
  const QString base = QFileInfo(file->FileName).completeBaseName();
  for (TMsgItem& m : msgs.Items) {
    if (QFileInfo(AA_ExtractFileName(m.Path)).completeBaseName() == base) {
      m.TTSRecord = file;
      m.MsgType = msgText;
    }
  }
}

void TTTS_Manager::BuildTTSFileListFromDescFiles(const QString& projDir, TT2SpeechFileList& files, TMsgList& msgs) {
  // The messages must let go of the old records before clear destroys them, or their pointers
  // would dangle.
  for (TMsgItem& m : msgs.Items)
    for (const auto& f : files)
      if (m.TTSRecord == f.get()) m.TTSRecord = nullptr;
  files.clear();
  const QStringList names = QDir(projDir).entryList({QStringLiteral("*.desc")}, QDir::Files | QDir::Hidden | QDir::System);
  for (const QString& n : names) {
    auto f = std::make_unique<TT2SpeechFile>();
    f->FileName = n;
    ParseTTSDescFile(*f, projDir, n);
    // The message gets a plain pointer before the move; it stays valid, since moving a unique_ptr
    // does not move the object it owns.
    BindPromptToTTSFile(msgs, f.get());
    files.push_back(std::move(f));
  }
}

// Gives the language name and the code, separated by a space; an unknown code gives an empty
// string.
QString TTTS_Manager::GetFormattedTTSLanguageByCode(const QString& code) {
  for (const TTSLanguageStruct& l : constTTSLanguages)
    if (code == QLatin1String(l.Code)) return QStringLiteral("%1 %2").arg(QLatin1String(l.Language), QLatin1String(l.Code));
  return {};
}
