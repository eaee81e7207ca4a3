// The log archive and its upload to the stand-in report service on 127.0.23.2.
#include "CrashTestSupport.h"
#include "LogArchive.h"
#include "ReportUpload.h"
#include "Settings.h"
#include "qtvcl/DialogRunner.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>
#include <QUrlQuery>

using namespace crashrep;

namespace {
const QString kAddress = QStringLiteral("127.0.23.2");

// A failed ASSERT returns from this helper only, so the caller carries on with the test marked as
// failed. The data is flushed when f is destroyed on return.
void writeFile(const QString& path, const QByteArray& data) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(data);
}

// Reads the output only after unzip has ended and joins both streams, so a caller that compares
// the text exactly also checks that no warning was printed.
int runUnzip(const QStringList& args, QString* out = nullptr) {
  QProcess p;
  p.start("unzip", args);
  p.waitForFinished(60000);
  if (out) *out = QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
  return p.exitCode();
}

// Runs the writer to its end; the progress values it emitted.
QList<int> runWriter(QtCompressThread& w) {
  QList<int> values;
  // With no context object the lambda runs directly in whichever thread emits the signal, so
  // values must not be read before the wait below has ended.
  QObject::connect(&w, &QtCompressThread::updateProgress, [&](int v) { values << v; });
  w.start();
  // The thread itself is waited for: a writer stopped early can end before a signal wait begins,
  // and a signal spy's wait only counts emissions that come after it started.
  EXPECT_TRUE(w.wait(QDeadlineTimer(60000)));
  QCoreApplication::processEvents();
  return values;
}

// The condition is tested before the deadline on each pass, so one that already holds succeeds
// even with ms at 0. Events are processed in between because signals delivered through this
// thread's event loop may be what makes it true.
bool waitUntil(const std::function<bool()>& cond, int ms) {
  QDeadlineTimer d(ms);
  while (!cond()) {
    if (d.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}
}  // namespace

TEST(LogArchive, ListedFilesAndFolderFilesBecomeAValidZip) {
  const QString logs = crtest::makeFolder("arc/logs");
  QDir().mkpath(logs + "/sub");
  writeFile(logs + "/a.log", "alpha\n");
  writeFile(logs + "/b.log", QByteArray(3 << 20, 'b'));  // several 1 MiB pieces
  writeFile(logs + "/sub/skipped.log", "not archived");
  const QString other = crtest::makeFolder("arc/other");
  writeFile(other + "/c.txt", "gamma");
  const QString zip = crtest::testRoot() + "/arc/out.zip";
  // The folder adds its two direct files, the single path adds one and the path that does not
  // exist adds none, which makes 3.
  QtCompressThread w(zip, {logs, other + "/c.txt", crtest::testRoot() + "/missing"});
  EXPECT_EQ(w.fileCount(), 3);
  const QList<int> progress = runWriter(w);
  // Writing the archive fills the first half of the scale: for three files the rounded steps are
  // 50/3 = 17, 100/3 = 33 and 150/3 = 50.
  EXPECT_EQ(progress, (QList<int>{17, 33, 50}));
  ASSERT_TRUE(w.archiveWritten());
  QString out;
  EXPECT_EQ(runUnzip({"-t", zip}, &out), 0) << out.toStdString();
  EXPECT_EQ(runUnzip({"-Z1", zip}, &out), 0);
  QStringList names = out.split('\n', Qt::SkipEmptyParts);
  names.sort();
  EXPECT_EQ(names, (QStringList{"logs/a.log", "logs/b.log", "other/c.txt"}));
  // No entry carries the date or the attributes of its file: each has the format's zero time and
  // no attribute bits.
  EXPECT_EQ(runUnzip({"-Z", "-T", zip}, &out), 0);
  EXPECT_EQ(out.count(" 19800101.000000 "), 3) << out.toStdString();
  EXPECT_EQ(out.count(QRegularExpression("^-rw----\\s+\\S+ fat ", QRegularExpression::MultilineOption)), 3)
      << out.toStdString();
  EXPECT_EQ(runUnzip({"-p", zip, "logs/a.log"}, &out), 0);
  EXPECT_EQ(out, "alpha\n");
  struct stat st{};
  ASSERT_EQ(::stat(QFile::encodeName(zip).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(LogArchive, EntryNamesAreNeverAbsoluteAndTwinsStayApart) {
  // An entry keeps only the last folder and the file name. A file directly under the root has no
  // folder name to keep, and its leading slash must still go.
  EXPECT_EQ(QtCompressThread::entryName("/var/log/x.log"), "log/x.log");
  EXPECT_EQ(QtCompressThread::entryName("/x.log"), "x.log");
  const QString a = crtest::makeFolder("twins/one/logs");
  const QString b = crtest::makeFolder("twins/two/logs");
  writeFile(a + "/same.log", "one");
  writeFile(b + "/same.log", "two");
  const QString zip = crtest::testRoot() + "/twins/out.zip";
  // Both paths reduce to logs/same.log. The later one gets the suffix .2, so neither file hides
  // the other when the archive is unpacked.
  QtCompressThread w(zip, {a + "/same.log", b + "/same.log"});
  runWriter(w);
  QString out;
  EXPECT_EQ(runUnzip({"-t", zip}, &out), 0) << out.toStdString();
  EXPECT_EQ(runUnzip({"-p", zip, "logs/same.log.2"}, &out), 0);
  EXPECT_EQ(out, "two");
}

TEST(LogArchive, AnEmptyListGivesAnEmptyArchiveAndNoProgress) {
  const QString zip = crtest::makeFolder("empty") + "/out.zip";
  QtCompressThread w(zip, {});
  EXPECT_TRUE(runWriter(w).isEmpty());
  EXPECT_TRUE(w.archiveWritten());
  // A zip without entries is just its end record: the 4 signature bytes followed by 18 zero bytes,
  // 22 in all.
  EXPECT_EQ(crtest::readAll(zip), QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
}

// A stop request takes effect before the next listed entry: the archive is closed with what was
// written until then.
TEST(LogArchive, AStopClosesTheArchiveWithWhatWasWritten) {
  const QString logs = crtest::makeFolder("stop");
  writeFile(logs + "/a.log", "a");
  writeFile(logs + "/b.log", "b");
  const QString before = logs + "/../stop-before.zip";
  QtCompressThread early(before, {logs + "/a.log"});
  // The request is made before the thread starts and must survive the start. The listed file is
  // then left out, giving the same 22 bytes as an empty list.
  early.requestStop();
  runWriter(early);
  EXPECT_TRUE(early.archiveWritten());
  EXPECT_EQ(crtest::readAll(before), QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));

  const QString between = logs + "/../stop-between.zip";
  // The receiver w belongs to the test's thread, so a default connection would queue the slot
  // until the writer had already ended. The direct connection below runs requestStop inside the
  // emission, before b.log is taken up.
  QtCompressThread w(between, {logs + "/a.log", logs + "/b.log"});
  // The first file's progress arrives while its entry is closed into the archive.
  QObject::connect(&w, &QtCompressThread::updateProgress, &w, [&w] { w.requestStop(); }, Qt::DirectConnection);
  runWriter(w);
  ASSERT_TRUE(w.archiveWritten());
  QString out;
  EXPECT_EQ(runUnzip({"-t", between}, &out), 0) << out.toStdString();
  EXPECT_EQ(runUnzip({"-Z1", between}, &out), 0);
  EXPECT_EQ(out.split('\n', Qt::SkipEmptyParts), QStringList{"stop/a.log"});
}

TEST(LogArchive, AnArchiveThatCannotBeCreatedStillRunsTheProgress) {
  const QString logs = crtest::makeFolder("nowhere");
  writeFile(logs + "/a.log", "a");
  // The folder holds one file, so the single step is 50 * 1/1 = 50. Progress looks the same as in
  // a good run; only archiveWritten tells the failure.
  QtCompressThread w("/nonexistent-folder/x.zip", {logs});
  EXPECT_EQ(runWriter(w), QList<int>{50});
  EXPECT_FALSE(w.archiveWritten());
}

// ---- upload ----

class UploadTest : public ::testing::Test {
protected:
  void SetUp() override {
    qtvcl::DialogRunner::ClearScript();
    auto s = settings();
    s->setValue(kUploadUserKey, "reporter");
    // Basic authorization splits user and password at the first colon, so a colon is allowed in
    // the password but not in the user name.
    s->setValue(kUploadPasswordKey, "pa:ss&word");
  }
  // Uploads the file through an uploader left at 50 by the archive writer.
  QList<int> upload(const QString& path, const QString& email = "help+me&x=1@vedavo.example") {
    QtTransferThread t("app_2014_02_03-09_05_07.zip", path, "Velm App", "VELMADMIN", email);
    QList<int> values;
    QObject::connect(&t, &QtTransferThread::updateProgress, [&](int v) { values << v; });
    bool finished = false;
    QObject::connect(&t, &QtTransferThread::finished, [&] { finished = true; });
    t.updateProgressVal(50);
    t.transferReport();
    EXPECT_TRUE(waitUntil([&] { return finished; }, 60000));
    return values;
  }
};

TEST_F(UploadTest, TheArchiveArrivesByteForByteWithEscapedQueryAndConfiguredCredentials) {
  crtest::ReportServer server(kAddress);
  ASSERT_GT(server.port(), 0);
  settings()->setValue(kServiceUrlKey, server.url());
  QByteArray archive(200000, '\0');
  // As 131 is odd, each full run of 256 bytes holds every byte value once (i = 2 gives 262 & 0xff
  // = 6), so a transfer that alters zeros or line ends is noticed.
  for (int i = 0; i < archive.size(); ++i) archive[i] = char((i * 131) & 0xff);
  const QString path = crtest::makeFolder("upload") + "/report.zip";
  writeFile(path, archive);
  const QList<int> progress = upload(path);
  ASSERT_EQ(server.received(), 1);
  EXPECT_EQ(server.body(1), archive);
  const QUrlQuery q(server.query(1));
  // An unescaped ampersand in the address would split off x as a fourth item.
  EXPECT_EQ(q.queryItems(QUrl::FullyDecoded).size(), 3);
  EXPECT_EQ(q.queryItemValue("name", QUrl::FullyDecoded), "app_2014_02_03-09_05_07.zip");
  EXPECT_EQ(q.queryItemValue("appId", QUrl::FullyDecoded), "VELMADMIN");
  EXPECT_EQ(q.queryItemValue("emailSupport", QUrl::FullyDecoded), "help+me&x=1@vedavo.example");
  // The raw text is checked as well, because form decoders read a bare plus as a space.
  EXPECT_TRUE(server.query(1).contains("help%2Bme%26x%3D1%40vedavo.example")) << server.query(1).toStdString();
  EXPECT_EQ(server.authorization(1), "Basic " + QByteArray("reporter:pa:ss&word").toBase64());
  ASSERT_FALSE(progress.isEmpty());
  EXPECT_EQ(progress.last(), 100);
  for (int v : progress) EXPECT_GE(v, 50);
  EXPECT_TRUE(qtvcl::DialogRunner::Asked().isEmpty());
}

TEST_F(UploadTest, ANetworkErrorShowsOneBoxWithTheMailAdviceAndFinishes) {
  // A port nobody listens on.
  QTcpServer probe;
  // With no port given the system picks a free one. Closing the probe before the upload leaves
  // that port without a listener, so the connection is refused.
  ASSERT_TRUE(probe.listen(QHostAddress(kAddress)));
  const int port = probe.serverPort();
  probe.close();
  settings()->setValue(kServiceUrlKey, QString("http://%1:%2").arg(kAddress).arg(port));
  const QString path = crtest::makeFolder("upload-fail") + "/report.zip";
  writeFile(path, "zip");
  // Progress ends at 100 after a failure too: it says that the attempt is over, not that the
  // report arrived.
  EXPECT_EQ(upload(path, "help@vedavo.example").last(), 100);
  const QStringList asked = qtvcl::DialogRunner::Asked();
  ASSERT_EQ(asked.size(), 1);
  EXPECT_TRUE(asked[0].startsWith("Velm App: Velm App was unable to send the submitted error logs due to a network error - "))
      << asked[0].toStdString();
  EXPECT_TRUE(asked[0].contains(".\n\nTo manually submit the logs please email the following file to \"help@vedavo.example\". "
                                "Thank you for your cooperation.\n\nFilename: " + path))
      << asked[0].toStdString();
}

TEST_F(UploadTest, ALargeArchiveIsPostedWholeWithoutAnyLimit) {
  crtest::ReportServer server(kAddress);
  ASSERT_GT(server.port(), 0);
  settings()->setValue(kServiceUrlKey, server.url());
  QByteArray archive(8 * 1024 * 1024 + 7, '\0');
  // Marks the first byte of each 4096-byte block with its block number modulo 256, so neighbouring
  // blocks that change places show up in the comparison. The extra 7 bytes make the last block a
  // partial one.
  for (int i = 0; i < archive.size(); i += 4096) archive[i] = char((i / 4096) & 0xff);
  const QString path = crtest::makeFolder("upload-big") + "/report.zip";
  writeFile(path, archive);
  EXPECT_EQ(upload(path).last(), 100);
  EXPECT_TRUE(qtvcl::DialogRunner::Asked().isEmpty());
  ASSERT_EQ(server.received(), 1);
  EXPECT_EQ(server.body(1), archive);
}

TEST_F(UploadTest, AMissingArchiveIsNotPosted) {
  crtest::ReportServer server(kAddress);
  settings()->setValue(kServiceUrlKey, server.url());
  // upload returns once finished has been signalled, or with a failed expectation after 60
  // seconds, so the counts below are read after the attempt.
  upload(crtest::testRoot() + "/no-such.zip");
  EXPECT_EQ(qtvcl::DialogRunner::Asked().size(), 1);
  EXPECT_EQ(server.received(), 0);
}

TEST(UploadRequest, UrlAndCredentialsFollowTheSettings) {
  const QUrl u = QtTransferThread::reportUrl("https://reports.example:8443", "a b.zip", "X", "m&n=o");
  EXPECT_EQ(u.scheme(), "https");
  EXPECT_EQ(u.port(), 8443);
  EXPECT_EQ(u.path(), "/crash_report/report.php");
  EXPECT_EQ(u.query(QUrl::FullyEncoded), "name=a%20b.zip&appId=X&emailSupport=m%26n%3Do");
  // The argument is expected to be Base64 already; only the scheme name is put in front.
  EXPECT_EQ(QtTransferThread::basicAuthorizationValue("abc"), "Basic abc");
  // Tests that ran earlier in this process may have stored these keys, and the defaults are
  // returned only when they are absent.
  settings()->remove(kUploadUserKey);
  settings()->remove(kUploadPasswordKey);
  settings()->remove(kServiceUrlKey);
  EXPECT_EQ(uploadUser(), kDefaultUploadUser);
  EXPECT_EQ(uploadPassword(), kDefaultUploadPassword);
  EXPECT_EQ(serviceUrl(), kDefaultServiceUrl);
}

TEST(ReporterSettings, HangDetectReadsNumbersOnlyAndTheFileIsPrivate) {
  settings()->setValue(kHangDetectKey, "1");
  EXPECT_EQ(readHangDetect(), 1u);
  settings()->setValue(kHangDetectKey, "yes");
  EXPECT_EQ(readHangDetect(), 0u);
  settings()->remove(kHangDetectKey);
  EXPECT_EQ(readHangDetect(), 0u);
  EXPECT_EQ(readSettingText(kHangDetectKey), "");
  // The stat below needs the settings file on disk, so a value is written through writeSetting
  // first.
  writeSetting(kHangDetectKey, 0);
  const QString file = settings()->fileName();
  EXPECT_TRUE(file.endsWith("/Vedavo/CrashReporter.conf")) << file.toStdString();
  struct stat st{};
  ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The try block below would pass silently if nothing were thrown, so the throw is checked here
  // and the call repeated to read its message.
  EXPECT_THROW(raiseQtError("f.cpp", "fn", 12), std::runtime_error);
  try {
    raiseQtError("f.cpp", "fn", 12);
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Error: file=f.cpp ,function=fn , line=12\nThe error with and description=General QT error");
  }
}
