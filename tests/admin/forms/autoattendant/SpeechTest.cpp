// Prompts from speech and from sound files: the text-to-speech client against a loopback speech
// service that speaks with espeak-ng, description files, and sox-made files of other formats.
#include "AAWav.h"
#include "TTS_Classes.h"
#include "TTSpeechEdit.h"

#include "CoreTestEnvironment.h"
#include "SpeechService.h"
#include "KDBMirror_Settings.h"
#include "core/CDRSecret.h"
#include "qtvcl/DialogRunner.h"
#include "qtvcl/Registry.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <functional>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

namespace {

::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment([] {
  // Pictures are compared pixel by pixel, so style, font, pixel size and hinting are fixed here
  // instead of coming from the desktop.
  QApplication::setStyle(QStringLiteral("Fusion"));
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(12);
  f.setHintingPreference(QFont::PreferFullHinting);
  QApplication::setFont(f);
}));

// Compares with the stored picture (a channel may differ by 24, at most 0.5% of the pixels
// more); VELM_UPDATE_SCREENS=1 writes them anew.
void compare(QWidget* w, const QString& name) {
  // Pending layout and paint work must run first, or the picture could show a half-updated window.
  QCoreApplication::processEvents();
  // RGB32 gives each pixel one 32-bit value, which is what lets the scan lines be read as QRgb
  // arrays below. The stored picture is converted the same way.
  const QImage shot = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QString path = QStringLiteral(AA_SCREENS_DIR "/") + name + QStringLiteral(".png");
  // In update mode the function returns before comparing, so such a run checks nothing about the
  // look.
  if (qEnvironmentVariableIntValue("VELM_UPDATE_SCREENS") == 1) {
    ASSERT_TRUE(shot.save(path));
    return;
  }
  QImage ref(path);
  ASSERT_FALSE(ref.isNull()) << "no stored picture " << path.toStdString();
  ref = ref.convertToFormat(QImage::Format_RGB32);
  // The loop takes its bounds from the stored picture and reads the same positions in the new one,
  // so the sizes must be equal first. A failed ASSERT leaves this function only, not the calling
  // test.
  ASSERT_EQ(shot.size(), ref.size());
  qint64 off = 0;
  for (int y = 0; y < ref.height(); ++y) {
    const QRgb* a = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
    const QRgb* b = reinterpret_cast<const QRgb*>(ref.constScanLine(y));
    for (int x = 0; x < ref.width(); ++x)
      if (qAbs(qRed(a[x]) - qRed(b[x])) > 24 || qAbs(qGreen(a[x]) - qGreen(b[x])) > 24 ||
          qAbs(qBlue(a[x]) - qBlue(b[x])) > 24)
        ++off;
  }
  // One pixel in 200 may be off: a picture of 420 by 300 has 126000 pixels and so allows 630.
  EXPECT_LE(off, qint64(ref.width()) * ref.height() / 200) << name.toStdString();
}

// The service and the proxy in front of it share this address and differ by port.
const QString kAddress = QStringLiteral("127.0.0.182");

// A file that can't be opened reads as empty, the same as a file without content.
QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True needs all three: an end within 60 seconds, no crash and exit code 0. A program that can't
// be started gives false as well.
bool run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// One service per test, on the test binary's address.
class SpeechService : public aatest::SpeechService {
public:
  // Needs no argument, so the fixture can hold the service as a plain member.
  SpeechService() : aatest::SpeechService(kAddress) {}
};

// The host text includes the port, so this is of use only after the service has reported one.
TTTSSettings settingsFor(const SpeechService& s) {
  TTTSSettings t;
  t.MasterServer = s.host();
  t.Account = QStringLiteral("4711");
  t.Password = QStringLiteral("s3cret");
  return t;
}

// GoogleTest builds a new fixture for each test, so each has its own service process, request log,
// manager and folder.
class Speech : public ::testing::Test {
protected:
  void SetUp() override {
    // The service speaks with this program. A skip or a failed ASSERT in SetUp keeps the test body
    // from running.
    if (QStandardPaths::findExecutable(QStringLiteral("espeak-ng")).isEmpty()) GTEST_SKIP() << "espeak-ng is not installed";
    // The port stays 0 when the process did not start or never printed its port line.
    ASSERT_GT(service.port, 0) << "the speech service did not start";
    manager.SetSettings(settingsFor(service));
  }
  // Declared first and so destroyed last: the service outlives the manager that talks to it.
  SpeechService service;
  TTTS_Manager manager;
  QTemporaryDir dir;
};

}  // namespace

TEST_F(Speech, SpeakersAreReadOncePerRun) {
  QString error;
  ASSERT_TRUE(manager.LoadT2SpeechSpeaker(&error)) << error.toStdString();
  ASSERT_EQ(manager.Speakers().size(), 2u);
  const TT2SpeechSpeaker& anna = *manager.Speakers()[0];
  EXPECT_EQ(anna.Name, QStringLiteral("Anna"));
  EXPECT_EQ(anna.ID, QStringLiteral("en-us"));
  EXPECT_EQ(anna.Desc, QStringLiteral("US English"));
  EXPECT_EQ(anna.Lang, 1033);
  // A speaker carries the server it came from; callers hand this back to Text2Wav together with
  // the ID.
  EXPECT_EQ(anna.TTSURL, service.host());
  EXPECT_EQ(manager.Speakers()[1]->Lang, 0);  // "x" is no number
  EXPECT_EQ(GetSpeakerByID(manager.Speakers(), QStringLiteral("de"))->Name, QStringLiteral("Klaus"));

  // The second load succeeds from the list already held. The request count stays at 1 and the list
  // does not double to 4.
  ASSERT_TRUE(manager.LoadT2SpeechSpeaker(&error));
  EXPECT_EQ(service.count("/props.asp"), 1);
  EXPECT_EQ(manager.Speakers().size(), 2u);

  // A language code with a blank after it is no number either.
  service.mode("blanklang");
  // A new manager is needed because the first one has its speakers and would not ask the service
  // again.
  TTTS_Manager fresh;
  fresh.SetSettings(settingsFor(service));
  ASSERT_TRUE(fresh.LoadT2SpeechSpeaker(&error)) << error.toStdString();
  ASSERT_EQ(fresh.Speakers().size(), 2u);
  EXPECT_EQ(fresh.Speakers()[0]->Lang, 0);
}

TEST_F(Speech, TextBecomesAPromptTheSystemAccepts) {
  const QString out = dir.filePath(QStringLiteral("welcome.wav"));
  QString error;
  ASSERT_TRUE(manager.Text2Wav(QStringLiteral("Welcome to the office & have a nice day"), out, service.host(),
                               QStringLiteral("en-us"), &error))
      << error.toStdString();
  // The check returns the reason for refusing a file, so an empty string means accepted.
  EXPECT_EQ(AA_FullCheckWav(out), QString());
  // A bare wav header is far smaller than this, so the size shows that sound data arrived.
  EXPECT_GT(AA_GetFileSize(out), 1000);
  // The text travels whole as one query value.
  EXPECT_EQ(service.count("text=Welcome%20to%20the%20office%20%26%20have%20a%20nice%20day"), 1);
  // Conversion may not leave its temporary files beside the prompt. Their names start with a dot,
  // so the listing has to ask for hidden files.
  EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral(".tts-*")}, QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(Speech, FailuresKeepTheOldPromptAndSayWhy) {
  const QString out = dir.filePath(QStringLiteral("old.wav"));
  {
    // The inner block closes the file, so its content is on disk before the first conversion.
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("previous prompt");
  }
  struct Case {
    const char* mode;
    const char* errorStart;
  };
  // The wording shows which stage refused. The "pcm" reply arrives but fails the sound format
  // check, while the others are reported by the HTTP client with its own prefix.
  const Case cases[] = {
      {"pcm", "Wav file is in unsupported format (unable to use wav-files other than in"},
      {"otherhost", "HTTP client returned error: the sound file \"http://127.0.0.2:"},
      {"huge", "HTTP client returned error: the response is larger than"},
      {"nofile", "HTTP client returned error: Text-to-Speech HTTP server returned empty file name!"},
      {"error", "HTTP client returned error: HTTP error #500 occured."},
  };
  for (const Case& c : cases) {
    // The service keeps a mode until the next one is set, so each turn sets its own.
    service.mode(c.mode);
    QString error;
    EXPECT_FALSE(manager.Text2Wav(QStringLiteral("Hello"), out, service.host(), QStringLiteral("en-us"), &error)) << c.mode;
    // Only the beginning is compared, as the rest can vary from run to run, such as the port after
    // the host.
    EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.errorStart))) << c.mode << ": " << error.toStdString();
    // The prompt must survive each failure unchanged, which rules out writing to the target before
    // the new sound has been accepted.
    EXPECT_EQ(readAll(out), QByteArray("previous prompt")) << c.mode;
  }
  EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral(".tts-*")}, QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(Speech, AccountAndAddressComeFromTheSettings) {
  // Only the password differs from working settings, so the 403 comes from the account check and
  // not from the address.
  TTTSSettings wrong = settingsFor(service);
  wrong.Password = QStringLiteral("guess");
  TTTS_Manager m;
  m.SetSettings(wrong);
  QString error;
  EXPECT_FALSE(m.LoadT2SpeechSpeaker(&error));
  EXPECT_EQ(error, QStringLiteral("HTTP client returned error: HTTP error #403 occured."));
  EXPECT_TRUE(m.Speakers().empty());

  // Without settings the message says what to do about it instead of reporting a failed
  // connection.
  TTTS_Manager unset;
  EXPECT_FALSE(unset.LoadT2SpeechSpeaker(&error));
  EXPECT_TRUE(error.startsWith(QStringLiteral("HTTP client returned error: the text-to-speech service is not set up")));

  // A speaker's server must be a host and port, not a way to another address.
  EXPECT_FALSE(manager.Text2Wav(QStringLiteral("x"), dir.filePath(QStringLiteral("x.wav")),
                                QStringLiteral("evil.example/@127.0.0.1"), QStringLiteral("en"), &error));
}

TEST(SpeechText, RecordsAndParameters) {
  using M = TTTS_Manager;
  // A value runs from after the "=" and its blank up to the "|", keeping the blank before the bar:
  // "VoiceA ". That kept blank is what makes a language code written this way fail as a number.
  // "speaker" must also not be taken for the start of "speaker_id".
  const QString rec = QStringLiteral("speaker = VoiceA | speaker_id = a1 | lang_id = 1033 | desc = x");
  EXPECT_EQ(M::ReadSpeechParamFromString(rec, QStringLiteral("speaker")), QStringLiteral("VoiceA "));
  EXPECT_EQ(M::ReadSpeechParamFromString(rec, QStringLiteral("speaker_id")), QStringLiteral("a1 "));
  EXPECT_EQ(M::ReadSpeechParamFromString(rec, QStringLiteral("lang_id")), QStringLiteral("1033 "));
  // An empty value ends at its own bar and does not run on into the next field.
  EXPECT_EQ(M::ReadSpeechParamFromString(QStringLiteral("speaker=VoiceA|desc=|speaker_id=a1"), QStringLiteral("desc")), QString());
  EXPECT_EQ(M::ReadSpeechParamFromString(QStringLiteral("desc = |"), QStringLiteral("desc")), QString());
  // A missing parameter gives an empty string, the same as an empty value.
  EXPECT_EQ(M::ReadSpeechParamFromString(QStringLiteral("a=1"), QStringLiteral("file")), QString());
  // Both the HTML line break and the form feed end a record, also when mixed in one reply.
  const auto records = M::SplitRecords("a<br>b\fc<br>d");
  EXPECT_EQ(records, (std::vector<QString>{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}));
}

TEST(SpeechText, EscapingDescriptionFilesAndLanguages) {
  using M = TTTS_Manager;
  // The percent sign is escaped too, "50%" becoming "50%25"; otherwise decoding could not tell it
  // from the start of an escape.
  EXPECT_EQ(M::TextToURLCompatibleText(QStringLiteral("50% off: now!")), QStringLiteral("50%25%20off%3A%20now%21"));
  EXPECT_EQ(M::TextToURLCompatibleText(QStringLiteral("a\r\nb")), QStringLiteral("a%0D%0Ab"));
  // Decoding must give back exactly what was escaped, including letters outside ASCII, quotes and
  // line breaks.
  for (const QString& t : {QStringLiteral("50% off: now!"), QStringLiteral("Grüße\r\n\"quoted\" ; [x]")})
    EXPECT_EQ(M::URLToText(M::TextToURLCompatibleText(t)), t);

  QTemporaryDir dir;
  const QString folder = dir.path() + QLatin1Char('/');
  // The text contains " = " itself, so reading the file back must split at the first equals sign
  // only.
  ASSERT_TRUE(M::WriteTTSDescFile(folder + QStringLiteral("hello.desc"), QStringLiteral("Hi there = you"), QStringLiteral("en-us")));
  TMsgList msgs;
  // Only the first entry belongs to hello.desc: the second differs in case and the third in name.
  // The folder is separated by backslashes, which have to be understood on any platform.
  for (const char* p : {"c:\\p\\hello.wav", "c:\\p\\Hello.wav", "other.wav"}) {
    TMsgItem m;
    m.MsgType = msgLocalFile;
    m.Path = QLatin1String(p);
    msgs.AddMsg(m);
  }
  TT2SpeechFileList files;
  M::BuildTTSFileListFromDescFiles(folder, files, msgs);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0]->Text, QStringLiteral("Hi there = you"));
  EXPECT_EQ(files[0]->Speaker, QStringLiteral("en-us"));
  EXPECT_EQ(msgs.Items[0].MsgType, msgText);
  // The entry points into the list of descriptions without owning the record, so the link may be
  // used only while files still holds it.
  EXPECT_EQ(msgs.Items[0].TTSRecord, files[0].get());
  EXPECT_EQ(msgs.Items[1].MsgType, msgLocalFile);
  EXPECT_EQ(msgs.Items[1].TTSRecord, nullptr);
  // A rebuild drops the old descriptions' links first.
  QFile::remove(folder + QStringLiteral("hello.desc"));
  M::BuildTTSFileListFromDescFiles(folder, files, msgs);
  EXPECT_TRUE(files.empty());
  EXPECT_EQ(msgs.Items[0].TTSRecord, nullptr);

  // Codes are matched with their case, and an unknown code gives an empty string instead of the
  // code itself.
  EXPECT_EQ(M::GetFormattedTTSLanguageByCode(QStringLiteral("en-us")), QStringLiteral("English (US) en-us"));
  EXPECT_EQ(M::GetFormattedTTSLanguageByCode(QStringLiteral("EN-US")), QString());
  EXPECT_EQ(M::GetFormattedTTSLanguageByCode(QStringLiteral("xx-yy")), QString());
}

TEST(PromptFiles, SoxMadeFilesAreConvertedOrRefused) {
  if (QStandardPaths::findExecutable(QStringLiteral("sox")).isEmpty()) GTEST_SKIP() << "sox is not installed";
  // Sources and project have separate folders, so a file found in the project must have been put
  // there by the call under test.
  QTemporaryDir src, project;
  struct Case {
    const char* name;
    QStringList soxFormat;
    const char* error;  // empty: accepted (converted when needed)
  };
  // The first file already has the accepted format and the next two are converted to it. The last
  // three are refused for sample size, encoding and rate in turn; the 16000 Hz file has the right
  // encoding but still fails.
  const Case cases[] = {
      {"ulaw.wav", {"-r", "8000", "-c", "1", "-e", "u-law", "-b", "8"}, ""},
      {"pcm16.wav", {"-r", "8000", "-c", "1", "-e", "signed-integer", "-b", "16"}, ""},
      {"stereo11k.wav", {"-r", "11025", "-c", "2", "-e", "unsigned-integer", "-b", "8"}, ""},
      // The library's reason for not converting reaches the message.
      {"pcm24.wav", {"-r", "8000", "-c", "1", "-e", "signed-integer", "-b", "24"},
       "Wav file is in unsupported format (unable to convert 24 bits per sample)"},
      {"alaw.wav", {"-r", "8000", "-c", "1", "-e", "a-law", "-b", "8"},
       "Wav file is in unsupported format (unable to convert wav-files of format 6)"},
      {"ulaw16k.wav", {"-r", "16000", "-c", "1", "-e", "u-law", "-b", "8"},
       "Wav file is in unsupported format (unable to use samples rate 16000 Hz)"},
  };
  TMsgList msgs;
  for (const Case& c : cases) {
    const QString file = src.filePath(QLatin1String(c.name));
    // With -n sox reads no input; synth makes half a second of a 440 Hz tone. The format options
    // stand before the output name because sox applies them to the file that follows.
    QStringList args = {QStringLiteral("-n")};
    args << c.soxFormat << file << QStringLiteral("synth") << QStringLiteral("0.5") << QStringLiteral("sine") << QStringLiteral("440");
    ASSERT_TRUE(run(QStringLiteral("sox"), args)) << c.name;
    QString error;
    const bool ok = AA_AddLocalMsgFile(msgs, project.path(), file, error);
    EXPECT_EQ(ok, QByteArray(c.error).isEmpty()) << c.name << ": " << error.toStdString();
    if (ok) {
      // The copy keeps the file's own name, also when the sound was converted on the way.
      const QString copy = QDir(project.path()).filePath(QLatin1String(c.name));
      EXPECT_EQ(AA_FullCheckWav(copy), QString()) << c.name;
    } else {
      EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.error))) << c.name << ": " << error.toStdString();
      // A refused file must leave nothing in the project, not even a partly converted copy.
      EXPECT_FALSE(QFile::exists(QDir(project.path()).filePath(QLatin1String(c.name)))) << c.name;
    }
  }
  // The same name twice is refused.
  TMsgItem m;
  // By now the project folder holds ulaw.wav from the loop and the list names it too. The source
  // is given with its full path, yet it counts as the same name.
  m.Path = QStringLiteral("ulaw.wav");
  msgs.AddMsg(m);
  QString error;
  EXPECT_FALSE(AA_AddLocalMsgFile(msgs, project.path(), src.filePath(QStringLiteral("ulaw.wav")), error));
  EXPECT_TRUE(error.startsWith(QStringLiteral("Sorry. The file \"")));
}

TEST(PromptFiles, TenMinutesIsTheLongestPrompt) {
  QTemporaryDir dir;
  // Writes a mu-law file whose whole length, header included, is dataBytes.
  auto ulaw = [&](const char* name, qint64 dataBytes) {
    // The length is given because the literal contains zero bytes, at which the text would
    // otherwise end.
    QByteArray h("RIFF\0\0\0\0WAVEfmt ", 16);
    auto put32 = [&](quint32 v) {
      // Wav numbers are little-endian: the lowest byte goes first.
      for (int i = 0; i < 4; ++i) h.append(char(v >> (8 * i)));
    };
    auto put16 = [&](quint16 v) {
      h.append(char(v & 0xFF));
      h.append(char(v >> 8));
    };
    put32(16);
    // Format 7 is mu-law. The fields that follow say one channel, 8000 samples and 8000 bytes a
    // second, one byte a block and 8 bits a sample.
    put16(7);
    put16(1);
    put32(8000);
    put32(8000);
    put16(1);
    put16(8);
    h.append("data", 4);
    // The header has 40 bytes so far and its last length field adds 4, so a file of 4800000 bytes
    // declares 4799956 bytes of sound.
    const qint64 total = h.size() + 4;
    put32(quint32(dataBytes - total));
    QFile f(dir.filePath(QLatin1String(name)));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(h);
    // The header is complete at 44 bytes now, so the filler brings the file to exactly dataBytes.
    // 0xFF is silence in mu-law.
    f.write(QByteArray(int(dataBytes - h.size()), char(0xFF)));
    return f.fileName();
  };
  // 600 seconds at 8000 bytes make 4800000. The limit is on the whole file: the second one is
  // refused for a single byte more, although its sound data alone stays below that number.
  EXPECT_EQ(AA_FullCheckWav(ulaw("ten.wav", 4800000)), QString());
  EXPECT_EQ(AA_FullCheckWav(ulaw("more.wav", 4800001)), QStringLiteral("file exceeds 10 minutes limit"));
}

// ---- the "Text-to-Speech File" dialog ----------------------------------------------------------

namespace {

// In test mode message boxes are recorded instead of shown, the newest last. An empty result means
// that there was none.
QString lastMessage() {
  const QStringList m = SuppressedMessages();
  return m.isEmpty() ? QString() : m.last();
}

// Requests reach the service through each kind of proxy, with its account.
TEST_F(Speech, RequestsGoThroughTheProxy) {
  struct Case {
    TTTSProxy::TKind kind;
    const char* seen;
  };
  const Case cases[] = {{TTTSProxy::pkHttp, "http:pxuser"}, {TTTSProxy::pkSocks4, "socks4:pxuser"},
                        {TTTSProxy::pkSocks5, "socks5:pxuser"}};
  for (const Case& c : cases) {
    TTTSSettings s = settingsFor(service);
    // In order: kind, address, port, whether an account is used, user name and password.
    s.Proxy = {c.kind, kAddress, quint16(service.proxyPort), true, QStringLiteral("pxuser"), QStringLiteral("pxpass")};
    TTTS_Manager m;
    m.SetSettings(s);
    QString error;
    ASSERT_TRUE(m.LoadT2SpeechSpeaker(&error)) << c.seen << ": " << error.toStdString();
    ASSERT_EQ(m.Speakers().size(), 2u) << c.seen;
    const QString out = dir.filePath(QStringLiteral("p%1.wav").arg(int(c.kind)));
    // Speaker list and speech are separate requests, and both have to take the proxy.
    EXPECT_TRUE(m.Text2Wav(QStringLiteral("Hello"), out, m.Speakers()[0]->TTSURL, m.Speakers()[0]->ID, &error))
        << c.seen << ": " << error.toStdString();
    EXPECT_EQ(AA_FullCheckWav(out), QString()) << c.seen;
    // The service can also be reached directly, so success alone proves little. The proxy's own
    // record of protocol and user name shows that the request took this way.
    EXPECT_TRUE(service.control(QStringLiteral("/proxied")).contains(c.seen)) << c.seen;
  }
  // A proxy that refuses the account fails the request.
  for (TTTSProxy::TKind kind : {TTTSProxy::pkHttp, TTTSProxy::pkSocks4, TTTSProxy::pkSocks5}) {
    TTTSSettings s = settingsFor(service);
    // The service's own account is right here and only the proxy's is wrong, so a quiet fallback
    // to a direct connection would succeed and be noticed. The user name has to be wrong as well,
    // since SOCKS4 carries no password.
    s.Proxy = {kind, kAddress, quint16(service.proxyPort), true, QStringLiteral("intruder"), QStringLiteral("guess")};
    TTTS_Manager m;
    m.SetSettings(s);
    QString error;
    EXPECT_FALSE(m.LoadT2SpeechSpeaker(&error)) << int(kind);
    EXPECT_TRUE(error.startsWith(QStringLiteral("HTTP client returned error: "))) << error.toStdString();
    EXPECT_TRUE(m.Speakers().empty());
  }
}

// The proxy of the system's settings: the program's own when enabled, else the system's when the
// program is to use it; its protocol, address, port and account.
TEST(SpeechProxy, TakenFromTheProxySettings) {
  struct Case {
    bool uiEnabled;
    bool useVelm;
    int uiProtocol;
    int velmProtocol;
    bool auth;
    TTTSProxy::TKind kind;
    const char* address;
  };
  // The third case has both switched on and the program's own proxy wins. In the last one the
  // system's proxy has protocol 7, which is none of the known ones and is treated as HTTP; the
  // program's protocol 1 is ignored because that proxy is off.
  const Case cases[] = {
      {false, false, 0, 0, false, TTTSProxy::pkNone, ""},
      {true, false, 0, 2, true, TTTSProxy::pkHttp, "ui.example"},
      {true, true, 1, 0, false, TTTSProxy::pkSocks4, "ui.example"},
      {false, true, 0, 2, true, TTTSProxy::pkSocks5, "velm.example"},
      {false, true, 1, 7, false, TTTSProxy::pkHttp, "velm.example"},
  };
  for (const Case& c : cases) {
    KDB_Settings::TProxyConfig config(nullptr);
    config.ui_use_velm_proxy = c.useVelm;
    config.ui_proxy->enabled = c.uiEnabled;
    config.ui_proxy->protocol = KDB_Settings::TProxyProtocol(c.uiProtocol);
    config.ui_proxy->address = QStringLiteral("ui.example");
    config.ui_proxy->port = 3128;
    config.velm_proxy->protocol = KDB_Settings::TProxyProtocol(c.velmProtocol);
    config.velm_proxy->address = QStringLiteral("velm.example");
    config.velm_proxy->port = 1080;
    // Both proxies get the same account, so it is the address and port that tell which one was
    // taken.
    for (KDB_Settings::TProxySettings* p : {config.ui_proxy, config.velm_proxy}) {
      p->auth_enabled = c.auth;
      p->user_name = QStringLiteral("u");
      p->password = QStringLiteral("p");
    }
    const TTTSProxy p = AA_TTSProxyFromConfig(&config);
    EXPECT_EQ(p.Kind, c.kind) << c.address;
    // Without a proxy the remaining fields have no meaning and are not compared.
    if (c.kind == TTTSProxy::pkNone) continue;
    EXPECT_EQ(p.Address, QLatin1String(c.address));
    // The port must come from the same proxy as the address: 3128 goes with the program's own,
    // 1080 with the system's.
    EXPECT_EQ(p.Port, c.uiEnabled ? 3128 : 1080);
    EXPECT_EQ(p.Auth, c.auth);
    // The configuration still holds a name and password when authentication is off; they must not
    // be passed on then.
    EXPECT_EQ(p.UserName, c.auth ? QStringLiteral("u") : QString());
    EXPECT_EQ(p.Password, c.auth ? QStringLiteral("p") : QString());
  }
  EXPECT_EQ(AA_TTSProxyFromConfig(nullptr).Kind, TTTSProxy::pkNone);
}

// The service's account is kept for the user with its password sealed, never in the clear.
TEST(SpeechSettings, ThePasswordIsStoredSealed) {
  TTTSSettings s;
  s.MasterServer = QStringLiteral("tts.example:8080");
  s.Account = QStringLiteral("1234");
  s.Password = QStringLiteral("Very-Secret-9");
  s.Save();
  // The file is read raw, past the registry class, to see what really lies on disk.
  QFile store(qtvcl::Registry::FileName());
  ASSERT_TRUE(store.open(QIODevice::ReadOnly));
  const QByteArray text = store.readAll();
  EXPECT_FALSE(text.contains("Very-Secret-9"));
  // Finding the server name shows that this is the right file with the settings in it; otherwise a
  // missing password would prove nothing.
  EXPECT_TRUE(text.contains("tts.example:8080"));
  const TTTSSettings back = TTTSSettings::Load();
  EXPECT_EQ(back.MasterServer, s.MasterServer);
  EXPECT_EQ(back.Account, s.Account);
  // Loading opens the sealed password again, so callers work with the plain one.
  EXPECT_EQ(back.Password, s.Password);
  // Neither the group nor other users may read the file. Masking leaves just those two bits, and
  // both must be clear.
  EXPECT_EQ(store.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
}

}  // namespace

TEST_F(Speech, TheDialogMakesAPromptAndItsDescription) {
  // The dialog works with the program-wide manager, not the fixture's, so that one has to be
  // pointed at this test's service.
  TTS_Manager().SetSettings(settingsFor(service));
  const QString folder = dir.path() + QLatin1Char('/');
  TMsgList prompts;
  TfrmTTSpeechEdit dlg;
  // The dialog keeps only a pointer to the list, so the list is declared first and outlives it.
  dlg.AMsgList = &prompts;
  dlg.ACurProjDir = folder;
  // This is Anna's language number, and she is expected to be the selected speaker below.
  dlg.SystemLanguage = 1033;
  dlg.resize(420, 300);
  dlg.show();
  // The speakers arrive through the event loop after the dialog is shown. Waiting for the progress
  // text to clear as well makes sure that loading is over before any button is pressed.
  ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.cbSpeaker->count() > 0 && dlg.stProgress->text().isEmpty(); }, 10000));
  ASSERT_EQ(dlg.cbSpeaker->count(), 2);
  EXPECT_EQ(dlg.cbSpeaker->currentText(), QStringLiteral("Anna | US English"));
  // OK stays off until a conversion has made a sound file.
  EXPECT_FALSE(dlg.btOK->isEnabled());

  dlg.edWavFileName->setText(QStringLiteral("my prompt"));
  // The line break is there on purpose: it has to survive the request, the description file and
  // reading back.
  dlg.SetText(QStringLiteral("Hello,\r\nwelcome."));
  dlg.btTextToSpeech->click();
  EXPECT_EQ(lastMessage(), QStringLiteral("File name can't contain spaces."));
  EXPECT_FALSE(dlg.btOK->isEnabled());

  dlg.edWavFileName->setText(QStringLiteral("Sample"));
  // The click returns when the conversion is over, so the results can be checked straight away.
  // The dialog adds the extension itself: "Sample" becomes "Sample.wav".
  dlg.btTextToSpeech->click();
  EXPECT_EQ(dlg.GetFileName(), QStringLiteral("Sample.wav"));
  ASSERT_TRUE(dlg.btOK->isEnabled()) << dlg.stProgress->text().toStdString();
  // The name is locked once its file exists, so the name and the file on disk can't drift apart.
  EXPECT_FALSE(dlg.edWavFileName->isEnabled());
  EXPECT_EQ(AA_FullCheckWav(folder + QStringLiteral("Sample.wav")), QString());
  dlg.btPlay->click();
  // The play button is hidden while sound plays. Waiting for its return also gives the picture
  // below a settled window.
  EXPECT_TRUE(QTest::qWaitFor([&] { return dlg.btPlay->isVisible(); }, 10000));  // the silent player ends at once
  compare(&dlg, QStringLiteral("aa-tts-dialog"));
  dlg.btOK->click();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  TT2SpeechFile desc;
  TTTS_Manager::ParseTTSDescFile(desc, folder, QStringLiteral("Sample.desc"));
  EXPECT_EQ(desc.Text, QStringLiteral("Hello,\r\nwelcome."));
  EXPECT_EQ(desc.Speaker, QStringLiteral("en-us"));
  // In the raw file the text is escaped, so its line break does not split the Text line in two.
  EXPECT_TRUE(readAll(folder + QStringLiteral("Sample.desc")).contains("Text=Hello%2C%0D%0Awelcome."));
}

// Cancelling by the button, by Escape or by the window's close button restores a prompt the
// dialog overwrote and drops a file it made.
TEST_F(Speech, CancelRestoresTheOverwrittenPromptAndDropsANewOne) {
  TTS_Manager().SetSettings(settingsFor(service));
  const QString folder = dir.path() + QLatin1Char('/');
  TMsgList prompts;
  TMsgItem m;
  m.MsgType = msgText;
  m.Path = QStringLiteral("greeting.wav");
  // The name greeting is taken both in the list and on disk, the name fresh in neither; together
  // they cover overwriting and making a new file.
  prompts.AddMsg(m);
  struct Way {
    const char* name;
    std::function<void(TfrmTTSpeechEdit&)> cancel;
  };
  // The three ways reach the dialog by different events. Escape is sent to the text field, so it
  // must get from there to the dialog.
  const Way ways[] = {
      {"Cancel button", [](TfrmTTSpeechEdit& d) { QTest::mouseClick(d.btCancel, Qt::LeftButton); }},
      {"Escape", [](TfrmTTSpeechEdit& d) { QTest::keyClick(d.edText, Qt::Key_Escape); }},
      {"window close", [](TfrmTTSpeechEdit& d) { d.close(); }},
  };
  // The lambda returns nothing because ASSERT needs that; a failed one leaves the lambda only and
  // the caller carries on.
  auto generate = [&](TfrmTTSpeechEdit& dlg, const char* name, const char* text) {
    dlg.AMsgList = &prompts;
    dlg.ACurProjDir = folder;
    dlg.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.cbSpeaker->count() > 0; }, 10000));
    dlg.edWavFileName->setText(QLatin1String(name));
    dlg.SetText(QLatin1String(text));
    QTest::mouseClick(dlg.btTextToSpeech, Qt::LeftButton);
  };
  for (const Way& w : ways) {
    SCOPED_TRACE(w.name);
    {
      // Each way of cancelling starts again from the same old prompt.
      QFile f(folder + QStringLiteral("greeting.wav"));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("old prompt");
    }
    {
      TfrmTTSpeechEdit dlg;
      generate(dlg, "greeting", "New greeting");  // asks before overwriting; the answer in test mode is Yes
      EXPECT_EQ(lastMessage(), QStringLiteral("File greeting.wav already exists.\r\nDo you want to overwrite?"));
      // The new sound must really be in place at this point, or finding the old prompt after the
      // cancel would show nothing.
      EXPECT_NE(readAll(folder + QStringLiteral("greeting.wav")), QByteArray("old prompt"));
      // The overwritten prompt waits under this name until the dialog is accepted or cancelled.
      EXPECT_TRUE(QFile::exists(folder + QStringLiteral("greeting.temp")));
      w.cancel(dlg);
      EXPECT_EQ(dlg.result(), QDialog::Rejected);
      EXPECT_EQ(readAll(folder + QStringLiteral("greeting.wav")), QByteArray("old prompt"));
    }
    // Checked after the dialog is gone: the kept copy has been used up by the restore.
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("greeting.temp")));
    {
      TfrmTTSpeechEdit dlg;
      // No file of this name existed before, so cancelling has nothing to restore and must delete
      // the sound without leaving a description.
      generate(dlg, "fresh", "Fresh");
      ASSERT_TRUE(QFile::exists(folder + QStringLiteral("fresh.wav")));
      w.cancel(dlg);
      EXPECT_FALSE(QFile::exists(folder + QStringLiteral("fresh.wav")));
      EXPECT_FALSE(QFile::exists(folder + QStringLiteral("fresh.desc")));
    }
  }

  // While a conversion runs, Cancel, Escape, the close button and another "Text -> &Wav" wait
  // for it: the window stays, one conversion is made, and a Cancel afterwards restores the prompt.
  {
    QFile f(folder + QStringLiteral("greeting.wav"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old prompt");
  }
  TfrmTTSpeechEdit dlg;
  dlg.AMsgList = &prompts;
  dlg.ACurProjDir = folder;
  dlg.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.cbSpeaker->count() > 0; }, 10000));
  dlg.edWavFileName->setText(QStringLiteral("greeting"));
  dlg.SetText(QStringLiteral("Held greeting"));
  // The log already holds the conversions of the loop above, so the later check counts from here.
  const int conversions = service.count("/tts.asp");
  // The service now withholds its answer until it is released, which keeps the conversion running
  // as long as the test needs.
  service.mode("hold");
  bool pressed = false, stayed = false;
  QTimer poll;
  poll.setInterval(10);
  // The click that starts the conversion does not return while it runs, so the other input has to
  // come from a timer served by the event loop in the meantime.
  QObject::connect(&poll, &QTimer::timeout, &dlg, [&] {
    // Both signs are needed: the dialog says it is converting, and the service has received the
    // request that is to be held.
    if (dlg.stProgress->text() != QLatin1String("Converting text to speech...") ||
        service.count("/tts.asp") <= conversions)
      return;
    // Stopped first, so the presses below happen once.
    poll.stop();
    QTest::mouseClick(dlg.btCancel, Qt::LeftButton);
    QTest::keyClick(dlg.edText, Qt::Key_Escape);
    dlg.close();
    QTest::mouseClick(dlg.btTextToSpeech, Qt::LeftButton);
    // Noted before the release, while the conversion is still running; later it would say nothing
    // about the wait.
    stayed = dlg.isVisible();
    pressed = true;
    // Without this the held conversion would not get its answer.
    service.control(QStringLiteral("/control?release=1"));
  });
  poll.start();
  QTest::mouseClick(dlg.btTextToSpeech, Qt::LeftButton);  // returns once the conversion is done
  poll.stop();
  service.mode("normal");
  // Shows that the timer did its part; otherwise the checks below would pass without any key or
  // click having been sent.
  ASSERT_TRUE(pressed);
  EXPECT_TRUE(stayed);
  EXPECT_TRUE(dlg.isVisible());
  // One more than before: the second press on the convert button made no request of its own.
  EXPECT_EQ(service.count("/tts.asp"), conversions + 1);
  EXPECT_TRUE(dlg.btOK->isEnabled());
  EXPECT_NE(readAll(folder + QStringLiteral("greeting.wav")), QByteArray("old prompt"));
  // The same button that was ignored during the conversion works again and brings the old prompt
  // back.
  QTest::mouseClick(dlg.btCancel, Qt::LeftButton);
  EXPECT_EQ(dlg.result(), QDialog::Rejected);
  EXPECT_EQ(readAll(folder + QStringLiteral("greeting.wav")), QByteArray("old prompt"));
}

// A service that is not set up yet is set up from the dialog: the service dialog comes first, its
// password hidden; what is typed there is stored and the speakers are read.
TEST_F(Speech, AServiceNotSetUpIsSetUpFirst) {
  // The dialogs run and are driven with key and mouse events.
  const bool headless = qtvcl::DialogRunner::IsHeadless();
  // In headless mode dialogs are not really run; here the service dialog has to open and take
  // input.
  qtvcl::DialogRunner::SetHeadless(false);
  // The destructor puts the mode back on every way out, also after a failed ASSERT, so later tests
  // find it as it was.
  struct Restore {
    bool on;
    ~Restore() { qtvcl::DialogRunner::SetHeadless(on); }
  } restore{headless};
  // Empty settings in the shared manager are what makes the dialog ask for the service first.
  TTS_Manager().SetSettings(TTTSSettings{});
  const QString folder = dir.path() + QLatin1Char('/');
  TMsgList prompts;
  TfrmTTSpeechEdit dlg;
  dlg.AMsgList = &prompts;
  dlg.ACurProjDir = folder;
  // Counts how often the service dialog was filled in, and also keeps the timer from filling it
  // twice.
  int asked = 0;
  QTimer poll;
  poll.setInterval(20);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    // The test has no pointer to the service dialog, which the other dialog opens itself, so it is
    // looked up by type among the top-level windows.
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* s = qobject_cast<TfrmTTSService*>(w);
      if (!s || !s->isVisible() || asked > 0) continue;
      ++asked;
      EXPECT_EQ(s->edPassword->echoMode(), QLineEdit::Password);
      QTest::keyClicks(s->edMasterServer, service.host());
      QTest::keyClicks(s->edAccount, QStringLiteral("4711"));
      QTest::keyClicks(s->edPassword, QStringLiteral("s3cret"));
      // Accepting stores the settings and lets the first dialog go on to read the speakers.
      QTest::mouseClick(s->btOK, Qt::LeftButton);
    }
  });
  poll.start();
  dlg.show();
  QElapsedTimer t;
  t.start();
  // Waits for both the question and the speakers, and gives up after 30 seconds so that a failure
  // does not hang the run.
  while ((asked == 0 || dlg.cbSpeaker->count() == 0) && t.elapsed() < 30000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  poll.stop();
  // One question is enough: the details typed in are used without asking again.
  EXPECT_EQ(asked, 1);
  ASSERT_EQ(dlg.cbSpeaker->count(), 2);
  // Load reads the stored settings back, which shows that they were saved and not just handed to
  // the running manager.
  EXPECT_EQ(TTTSSettings::Load().MasterServer, service.host());
  EXPECT_EQ(TTTSSettings::Load().Password, QStringLiteral("s3cret"));

  // "Service..." shows the stored account, never the password.
  QTimer::singleShot(0, &dlg, [&] {
    // Queued before the button is pressed, because the click returns only after the service dialog
    // has closed; this runs while it is open.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* s = qobject_cast<TfrmTTSService*>(w); s && s->isVisible()) {
        EXPECT_EQ(s->edAccount->text(), QStringLiteral("4711"));
        EXPECT_TRUE(s->edPassword->text().isEmpty());
        // Leaving with the password field empty must not wipe the stored password, which is
        // checked after the click.
        s->btCancel->click();
      }
  });
  QTest::mouseClick(dlg.btService, Qt::LeftButton);
  EXPECT_EQ(TTS_Manager().Settings().Password, QStringLiteral("s3cret"));
}
