// The recovery loader's window and TFTP server against real clients (tftp-hpa and curl) on 127.0.0.248:
// the files of the served folder come whole, names leaving it or passing a link are refused, writes
// are refused, a silent client is given up and the BOOTP socket answers nothing.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkDatagram>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUdpSocket>

#include "FirmwareLoader.h"
#include "HelpProbe.h"
#include "RecoveryTftp.h"
#include "ScreenPicture.h"
#include "core/MessageDlg.h"
#include "core/StartupHooks.h"
#include "qtvcl/DialogRunner.h"
#include "uilib/UTC_Mode.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

// Serves a temporary folder over TFTP from the test's own thread while tftp and curl processes, or
// plain UDP sockets, fetch from it. Because the server works through this thread's event loop,
// every wait has to process events; a blocking wait would stop the server too. Results are checked
// from both ends: what the client received or printed, and the lines the server logged. The second
// half reuses the folder and the client helpers for the recovery window, which runs a server of
// its own over the current folder.
const QHostAddress kTftpAddress(QStringLiteral("127.0.0.248"));

// The temporary folder holds "srv", which is served, and "secret.txt" beside it, which must not
// come out. Each test starts the server itself, since options and root differ.
class RecoveryTftp : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    folder = dir.filePath(QStringLiteral("srv"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // 67,149 bytes: 131 full blocks of 512 and a last one of 77, so the transfer ends with a short
    // block.
    content.resize(512 * 131 + 77);
    // The fixed seed gives the same data in each run. Whole 32-bit words are filled, 16,787 of
    // them; the one byte left over needs no particular value, as downloads are compared with this
    // same array.
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(content.data()), content.size() / 4);
    Write(folder + QStringLiteral("/BootRecovery.rpm"), content);
    Write(folder + QStringLiteral("/other.rpm"), "other");
    Write(dir.filePath(QStringLiteral("secret.txt")), "secret");
    // Connected before any Start, so the log holds the server's lines from the first one on.
    Watch(&server);
  }
  void Watch(TRecoveryTftpServer* s) {
    QObject::connect(s, &TRecoveryTftpServer::Logged, [this](const QString& l) { log << l; });
  }
  static void Write(const QString& path, const QByteArray& data) {
    QFile f(path);
    // A failure here leaves Write only, and the test continues.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
  }
  // Port 0 lets the system choose free ports, so the tests need no privileged port and do not
  // collide with a TFTP service on the machine. Clients must therefore ask server.TftpPort() for
  // the real number. On failure it returns false and leaves the reason in `error`.
  bool Start(const QString& root, int retransmitMs = 1000, int retries = 5) {
    TRecoveryTftpServer::TOptions o;
    o.Address = kTftpAddress;
    o.TftpPort = 0;
    o.BootpPort = 0;
    o.Root = root;
    o.RetransmitMs = retransmitMs;
    o.Retries = retries;
    return server.Start(o, &error);
  }
  // Runs a client to its end while this thread serves.
  int Run(const QString& program, const QStringList& args) {
    QProcess p;
    // Files a client creates under a relative name land in the temporary folder and vanish with
    // it.
    p.setWorkingDirectory(dir.path());
    p.start(program, args);
    QDeadlineTimer deadline(30000);
    while (p.state() != QProcess::NotRunning && !deadline.hasExpired()) {
      // Each turn serves the client's packets first and then waits up to 5 ms for its exit.
      // Waiting for the exit alone would hang, as the client needs answers from this thread.
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      p.waitForFinished(5);
    }
    // A client still running after 30 seconds is killed and reported as -1; clientOutput then
    // keeps the text of the run before.
    if (p.state() != QProcess::NotRunning) {
      p.kill();
      p.waitForFinished();
      return -1;
    }
    // Both streams are joined, since the tests look for a client's messages without caring which
    // stream it used.
    clientOutput = QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
    return p.exitCode();
  }
  // The default mode "octet" transfers the bytes unchanged. For refused requests the tests look at
  // the log or the printed text and not at the exit code returned here.
  int TftpGet(const QString& name, const QString& local, const QString& mode = QStringLiteral("octet")) {
    return Run(QStringLiteral("tftp"), {QStringLiteral("-m"), mode, kTftpAddress.toString(),
                                        QString::number(server.TftpPort()), QStringLiteral("-c"),
                                        QStringLiteral("get"), name, local});
  }
  // Serves for a fixed time. It is meant for checks that nothing further happens, where there is
  // no event to wait for.
  void Serve(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  QByteArray Read(const QString& path) {
    QFile f(path);
    // An absent file gives a marker that no test uses as content, so it cannot be mistaken for an
    // empty file or a correct download.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }

  QTemporaryDir dir;
  QString folder;
  QByteArray content;
  TRecoveryTftpServer server;
  QStringList log;
  QString error, clientOutput;
};

TEST_F(RecoveryTftp, TftpAndCurlFetchTheRecoveryFile) {
  ASSERT_TRUE(Start(folder)) << error.toStdString();
  const QString out = dir.filePath(QStringLiteral("got.rpm"));
  EXPECT_EQ(TftpGet(QStringLiteral("BootRecovery.rpm"), out), 0) << clientOutput.toStdString();
  EXPECT_TRUE(Read(out) == content);
  QDeadlineTimer first(5000);
  while (!first.hasExpired() && log.size() < 3) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  // Exactly three lines: access granted, transfer completed, recovery file uploaded. The loop
  // above waits for them because the client can exit before the server has handled its last
  // acknowledgement.
  ASSERT_EQ(log.size(), 3) << log.join(QLatin1Char('\n')).toStdString();
  // The client does not bind an address, so either loopback address may appear as its source.
  EXPECT_TRUE(log[0].startsWith(QStringLiteral("127.0.0.1:")) || log[0].startsWith(QStringLiteral("127.0.0.248:")));
  EXPECT_TRUE(log[0].endsWith(QStringLiteral(" - Read access to %1/BootRecovery.rpm granted").arg(folder)));
  EXPECT_TRUE(log[1].endsWith(QStringLiteral(" - Transfer completed - %1 bytes transferred").arg(content.size())));
  EXPECT_EQ(log[2], QStringLiteral("Recovery file was uploaded"));

  const QString viaCurl = dir.filePath(QStringLiteral("curl.rpm"));
  // "-sS" keeps the progress meter out of the output but still prints errors.
  EXPECT_EQ(Run(QStringLiteral("curl"), {QStringLiteral("-sS"), QStringLiteral("-o"), viaCurl,
                                         QStringLiteral("tftp://127.0.0.248:%1/BootRecovery.rpm").arg(server.TftpPort())}),
            0)
      << clientOutput.toStdString();
  EXPECT_TRUE(Read(viaCurl) == content);
  QDeadlineTimer deadline(5000);  // the client may end before its last acknowledgement arrives
  while (!deadline.hasExpired() && server.TransferCount() > 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(server.TransferCount(), 0);
  EXPECT_EQ(log.last(), QStringLiteral("Recovery file was uploaded"));
}

TEST_F(RecoveryTftp, AFileOfWholeBlocksEndsWithAnEmptyBlock) {
  // 2,048 bytes are exactly four blocks. A TFTP client takes a block shorter than 512 bytes as the
  // end, so a fifth block with no data has to follow or the client would go on waiting.
  content.resize(512 * 4);
  Write(folder + QStringLiteral("/whole.rcv"), content);
  ASSERT_TRUE(Start(folder));
  const QString out = dir.filePath(QStringLiteral("whole.out"));
  EXPECT_EQ(TftpGet(QStringLiteral("whole.rcv"), out), 0) << clientOutput.toStdString();
  EXPECT_TRUE(Read(out) == content);
}

// A file past 65,535 blocks of 512 bytes: the block number wraps to 0 and the client still gets
// every byte. The client runs beside an event loop that serves each acknowledgement as it comes.
TEST_F(RecoveryTftp, ALargeFileWrapsTheBlockNumber) {
  // 33,554,733 bytes: 65,536 full blocks and one of 301. The block number has 16 bits, so block
  // 65,536 travels as 0 and the last block, 65,537, as 1.
  content.resize(512 * 65536 + 301);
  QRandomGenerator(11).fillRange(reinterpret_cast<quint32*>(content.data()), content.size() / 4);
  Write(folder + QStringLiteral("/large.rpm"), content);
  ASSERT_TRUE(Start(folder));
  qint64 lastProgress = 0;
  // Keeps the latest count only; after the transfer it must equal the file's size, which a count
  // derived from the wrapped block number would miss.
  QObject::connect(&server, &TRecoveryTftpServer::Progress, [&](qint64 done, qint64) { lastProgress = done; });
  // Used in place of Run, which waits up to 5 ms in each turn. If a turn served a single
  // acknowledgement, 65,537 blocks would take about 328 seconds, far beyond Run's limit of 30.
  const auto fetch = [&](const QString& program, const QStringList& args) {
    QProcess p;
    p.setWorkingDirectory(dir.path());
    QEventLoop loop;
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    // A program that cannot be started reports an error but never "finished", so both signals end
    // the loop.
    QObject::connect(&p, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    // The loop is the timer's context object: once it is gone, a timer still pending does not
    // fire.
    QTimer::singleShot(240000, &loop, &QEventLoop::quit);
    p.start(program, args);
    loop.exec();
    if (p.state() != QProcess::NotRunning) {
      p.kill();
      p.waitForFinished();
      return -1;
    }
    clientOutput = QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
    // After a crash the exit code means nothing, so it is replaced by -1.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  };
  const QString viaTftp = dir.filePath(QStringLiteral("large.tftp"));
  EXPECT_EQ(fetch(QStringLiteral("tftp"), {QStringLiteral("-m"), QStringLiteral("octet"), kTftpAddress.toString(),
                                           QString::number(server.TftpPort()), QStringLiteral("-c"),
                                           QStringLiteral("get"), QStringLiteral("large.rpm"), viaTftp}),
            0)
      << clientOutput.toStdString();
  EXPECT_TRUE(Read(viaTftp) == content);
  QDeadlineTimer deadline(5000);  // the client may end before its last acknowledgement arrives
  while (!deadline.hasExpired() && server.TransferCount() > 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(lastProgress, content.size());
  // One completed transfer, with the full size: the wrap neither ended it early nor started a
  // second one.
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [&](const QString& l) {
              return l.endsWith(QStringLiteral(" - Transfer completed - %1 bytes transferred").arg(content.size()));
            }),
            1)
      << log.join(QLatin1Char('\n')).toStdString();
}

// Any file of the served folder is granted; a name that leaves it (also into a sibling folder
// whose name starts with the root's), or passes a symbolic link on its way, is denied with the
// resolved path.
TEST_F(RecoveryTftp, TheFolderIsServedAndNothingOutsideIt) {
  ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/sub")));
  Write(folder + QStringLiteral("/sub/deep.rpm"), "deep");
  ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("x")));
  Write(folder + QStringLiteral("x/f.rpm"), "sibling");
  // Three links: to a file outside, to a folder outside, and to a file inside the served folder.
  // The last is refused as well, because the rule looks at the link and not at where it leads.
  ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("secret.txt")), folder + QStringLiteral("/up.txt")));
  ASSERT_TRUE(QFile::link(dir.path(), folder + QStringLiteral("/linked")));
  ASSERT_TRUE(QFile::link(folder + QStringLiteral("/other.rpm"), folder + QStringLiteral("/alias.rpm")));
  ASSERT_TRUE(Start(folder));
  // `logged` is the path the server writes to its log: dots are resolved and backslashes taken as
  // separators, but a link keeps its own name. "up.txt" is logged as srv/up.txt, not as the file
  // it points to.
  struct Case {
    QString name, logged;
    QByteArray served;  // empty: denied
  } cases[] = {
      {QStringLiteral("other.rpm"), folder + QStringLiteral("/other.rpm"), "other"},
      {QStringLiteral("./other.rpm"), folder + QStringLiteral("/other.rpm"), "other"},
      {QStringLiteral("sub/deep.rpm"), folder + QStringLiteral("/sub/deep.rpm"), "deep"},
      {QStringLiteral("sub\\deep.rpm"), folder + QStringLiteral("/sub/deep.rpm"), "deep"},
      {QStringLiteral("../secret.txt"), dir.filePath(QStringLiteral("secret.txt")), {}},
      {QStringLiteral("..\\secret.txt"), dir.filePath(QStringLiteral("secret.txt")), {}},
      {QStringLiteral("/etc/passwd"), QStringLiteral("/etc/passwd"), {}},
      {QStringLiteral("../srvx/f.rpm"), folder + QStringLiteral("x/f.rpm"), {}},
      {QStringLiteral("up.txt"), folder + QStringLiteral("/up.txt"), {}},
      {QStringLiteral("linked/secret.txt"), folder + QStringLiteral("/linked/secret.txt"), {}},
      {QStringLiteral("alias.rpm"), folder + QStringLiteral("/alias.rpm"), {}},
      {QStringLiteral("sub"), folder + QStringLiteral("/sub"), {}},
      {QStringLiteral("bootrecovery.rpm"), folder + QStringLiteral("/bootrecovery.rpm"), {}},
  };
  // Gives each case an output file of its own, so one case cannot read what another fetched.
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    log.clear();
    const QString out = dir.filePath(QStringLiteral("out%1").arg(n++));
    const int rc = TftpGet(c.name, out);
    QDeadlineTimer deadline(5000);  // the transfer's last lines follow the client's end
    while (!c.served.isEmpty() && !deadline.hasExpired() && log.size() < 3) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Leaves time for surplus lines, so that the check for exactly one line on a refusal means
    // something.
    Serve(20);
    ASSERT_FALSE(log.isEmpty());
    const QString verdict = c.served.isEmpty() ? QStringLiteral("denied") : QStringLiteral("granted");
    EXPECT_TRUE(log[0].endsWith(QStringLiteral(" - Read access to %1 %2").arg(c.logged, verdict))) << log[0].toStdString();
    if (c.served.isEmpty()) {
      EXPECT_EQ(log.size(), 1);
      // A refused client may leave no local file or an empty one. Both are fine, so only the
      // contents that must not arrive are ruled out.
      EXPECT_NE(Read(out), QByteArray("secret"));
      EXPECT_NE(Read(out), QByteArray("sibling"));
      EXPECT_NE(Read(out), QByteArray("other"));
    } else {
      EXPECT_EQ(rc, 0) << clientOutput.toStdString();
      EXPECT_EQ(Read(out), c.served);
      // value() gives an empty string when the line is absent, so the check fails without reading
      // past the list.
      EXPECT_EQ(log.value(2), QStringLiteral("Recovery file was uploaded"));
    }
  }
  // netascii would alter the file: refused too.
  log.clear();
  TftpGet(QStringLiteral("BootRecovery.rpm"), dir.filePath(QStringLiteral("ascii")), QStringLiteral("netascii"));
  Serve(20);
  // One line only: the request was refused before any transfer began.
  ASSERT_EQ(log.size(), 1);
  EXPECT_TRUE(log[0].endsWith(QStringLiteral("denied")));
  EXPECT_EQ(server.TransferCount(), 0);
}

TEST_F(RecoveryTftp, WritesAreRefusedAndNothingIsStored) {
  ASSERT_TRUE(Start(folder));
  Write(dir.filePath(QStringLiteral("upload.bin")), "overwrite");
  // The target is an existing file of the served folder, so a write that got through would show as
  // changed content.
  Run(QStringLiteral("tftp"), {QStringLiteral("-m"), QStringLiteral("octet"), kTftpAddress.toString(),
                               QString::number(server.TftpPort()), QStringLiteral("-c"), QStringLiteral("put"),
                               dir.filePath(QStringLiteral("upload.bin")), QStringLiteral("BootRecovery.rpm")});
  Serve(20);
  EXPECT_TRUE(Read(folder + QStringLiteral("/BootRecovery.rpm")) == content);
  ASSERT_FALSE(log.isEmpty());
  EXPECT_TRUE(log[0].endsWith(QStringLiteral("Write access denied")));
}

TEST_F(RecoveryTftp, ASilentClientIsGivenUpAndStrangersAreTurnedAway) {
  // Retransmission after 30 ms and three retries make the server give up quickly.
  ASSERT_TRUE(Start(folder, 30, 3));
  QUdpSocket client;
  ASSERT_TRUE(client.bind(QHostAddress(QStringLiteral("127.0.0.249")), 0));
  // A read request is opcode 1, the name and the mode, each ended by a zero byte: 2 + 16 + 1 + 5 +
  // 1 = 25 bytes. The length is passed because a plain string would end at the first zero.
  client.writeDatagram(QByteArray("\0\1BootRecovery.rpm\0octet\0", 25), kTftpAddress, server.TftpPort());
  // The first block comes from the transfer's own port.
  QNetworkDatagram first;
  QDeadlineTimer deadline(5000);
  while (!deadline.hasExpired() && !first.isValid()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (client.hasPendingDatagrams()) first = client.receiveDatagram();
  }
  ASSERT_TRUE(first.isValid());
  // Opcode 3 is data, followed by block number 1.
  EXPECT_EQ(first.data().left(4), QByteArray("\0\3\0\1", 4));
  // TFTP identifies a transfer by its pair of ports, so the server answers from a new port and
  // keeps the well-known one for requests.
  EXPECT_NE(first.senderPort(), server.TftpPort());
  // Another socket acknowledging the transfer gets "unknown transfer ID".
  QUdpSocket stranger;
  ASSERT_TRUE(stranger.bind(QHostAddress(QStringLiteral("127.0.0.249")), 0));
  // Opcode 4 acknowledges block 1, but from a port that does not belong to the transfer.
  stranger.writeDatagram(QByteArray("\0\4\0\1", 4), kTftpAddress, quint16(first.senderPort()));
  QNetworkDatagram refused;
  deadline = QDeadlineTimer(5000);
  while (!deadline.hasExpired() && !refused.isValid()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (stranger.hasPendingDatagrams()) refused = stranger.receiveDatagram();
  }
  // Opcode 5 is an error, and its code 5 means "unknown transfer ID".
  EXPECT_EQ(refused.data().left(4), QByteArray("\0\5\0\5", 4));
  deadline = QDeadlineTimer(5000);
  while (!deadline.hasExpired() && server.TransferCount() > 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(server.TransferCount(), 0);
  ASSERT_EQ(log.size(), 2) << log.join(QLatin1Char('\n')).toStdString();
  // The count is still 0: the stranger's acknowledgement did not move the transfer on, and the
  // client sent none.
  EXPECT_TRUE(log[1].endsWith(QStringLiteral(" - Transfer aborted - 0 bytes transferred")));
  // Retransmissions of block 1 and then the error reach the silent client.
  Serve(20);
  int data = 0;
  QByteArray last;
  // All packets after the first have queued in the client's socket; the loop counts the copies of
  // block 1 and keeps the last packet seen.
  while (client.hasPendingDatagrams()) {
    last = client.receiveDatagram().data();
    if (last.startsWith(QByteArray("\0\3\0\1", 4))) ++data;
  }
  EXPECT_EQ(data, 3);  // three retransmissions after the first
  EXPECT_TRUE(last.startsWith(QByteArray("\0\5", 2)));
}

// Waits for the next datagram on a client socket while this thread serves.
QNetworkDatagram NextDatagram(QUdpSocket& socket, int ms = 5000) {
  QDeadlineTimer deadline(ms);
  while (!deadline.hasExpired()) {
    // Looks before it processes events, so a datagram already queued is returned at once.
    if (socket.hasPendingDatagrams()) return socket.receiveDatagram();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  // After the time limit the datagram is invalid and its data empty; callers have to check for
  // that before they index into it.
  return {};
}

// The error codes clients see: a name that is not there, a name refused, a busy server.
TEST_F(RecoveryTftp, ErrorCodesAsClientsKnowThem) {
  ASSERT_TRUE(Start(folder));
  // The third name lies outside the folder and does not exist, yet it gets code 2 as an existing
  // one does: the place is judged before the existence.
  struct Case {
    QString name;
    QString said;  // what tftp-hpa prints
  } cases[] = {
      {QStringLiteral("missing.rpm"), QStringLiteral("Error code 1: File not found")},
      {QStringLiteral("../secret.txt"), QStringLiteral("Error code 2: Access violation")},
      {QStringLiteral("../missing.rpm"), QStringLiteral("Error code 2: Access violation")},
  };
  for (const Case& c : cases) {
    // The exit code is not used; tftp's printed text carries the error code and its message.
    TftpGet(c.name, dir.filePath(QStringLiteral("out")));
    EXPECT_TRUE(clientOutput.contains(c.said)) << c.name.toStdString() << ": " << clientOutput.toStdString();
  }
  // With every slot taken a further client is told the server is busy, with code 0.
  server.Stop();
  TRecoveryTftpServer::TOptions o;
  o.Address = kTftpAddress;
  o.TftpPort = 0;
  o.BootpPort = 0;
  o.Root = folder;
  o.MaxTransfers = 1;
  ASSERT_TRUE(server.Start(o, &error));
  QUdpSocket holder;
  ASSERT_TRUE(holder.bind(QHostAddress(QStringLiteral("127.0.0.249")), 0));
  // The holder never acknowledges, so its transfer keeps the only slot.
  holder.writeDatagram(QByteArray("\0\1BootRecovery.rpm\0octet\0", 25), kTftpAddress, server.TftpPort());
  // The arrival of the first block proves that the slot is taken before the second client asks.
  ASSERT_TRUE(NextDatagram(holder).isValid());
  ASSERT_EQ(server.TransferCount(), 1);
  TftpGet(QStringLiteral("BootRecovery.rpm"), dir.filePath(QStringLiteral("busy")));
  EXPECT_TRUE(clientOutput.contains(QStringLiteral("Error code 0: Server busy"))) << clientOutput.toStdString();
}

// A client repeating its request (its first block was slow) gets one transfer, not one per copy,
// and the other slots stay free for other clients.
TEST_F(RecoveryTftp, ARepeatedRequestStartsNothingNew) {
  TRecoveryTftpServer::TOptions o;
  o.Address = kTftpAddress;
  o.TftpPort = 0;
  o.BootpPort = 0;
  o.Root = folder;
  // One slot for the repeating client and one for the client that comes later. If a copy of the
  // request took the second slot, the later fetch would be refused.
  o.MaxTransfers = 2;
  ASSERT_TRUE(server.Start(o, &error));
  QUdpSocket client;
  ASSERT_TRUE(client.bind(QHostAddress(QStringLiteral("127.0.0.249")), 0));
  const QByteArray rrq("\0\1BootRecovery.rpm\0octet\0", 25);
  // All six copies leave from one socket, so address and port are equal, and they are sent before
  // the server gets a chance to read.
  for (int i = 0; i < 6; ++i) client.writeDatagram(rrq, kTftpAddress, server.TftpPort());
  const QNetworkDatagram first = NextDatagram(client);
  ASSERT_TRUE(first.isValid());
  Serve(50);
  EXPECT_EQ(server.TransferCount(), 1);
  // Starts at 1 for the block already taken from the socket. The 50 ms served above must stay
  // below the server's default retransmission time, or a regular repeat of block 1 would be
  // counted as well.
  int data = 1;
  while (client.hasPendingDatagrams())
    if (client.receiveDatagram().data().startsWith(QByteArray("\0\3\0\1", 4))) ++data;
  EXPECT_EQ(data, 1);
  EXPECT_EQ(log.filter(QStringLiteral("granted")).size(), 1) << log.join(QLatin1Char('\n')).toStdString();
  // Another client still gets the file whole.
  const QString out = dir.filePath(QStringLiteral("second.rpm"));
  EXPECT_EQ(TftpGet(QStringLiteral("BootRecovery.rpm"), out), 0) << clientOutput.toStdString();
  EXPECT_TRUE(Read(out) == content);
  // The first client finishes its transfer; a late copy of its request afterwards starts nothing.
  quint16 block = 1;
  QByteArray packet = first.data();
  // Acknowledges each block and then reads the next. The acknowledgement goes out before the size
  // is tested, so the server also gets the one for the last block, number 132 with 77 bytes.
  for (;;) {
    QByteArray ack("\0\4", 2);
    // Block numbers travel with the high byte first.
    ack.append(char(block >> 8)).append(char(block & 0xff));
    client.writeDatagram(ack, first.senderAddress(), quint16(first.senderPort()));
    if (packet.size() - 4 < 512) break;
    packet = NextDatagram(client).data();
    // After a timeout the packet is empty. The size test keeps bytes 2 and 3 from being read then,
    // and the -1 can never equal the expected number.
    ASSERT_EQ(packet.size() > 4 ? (quint8(packet[2]) << 8 | quint8(packet[3])) : -1, block + 1);
    ++block;
  }
  QDeadlineTimer deadline(5000);
  while (!deadline.hasExpired() && server.TransferCount() > 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(server.TransferCount(), 0);
  // Same address and port as the finished transfer, so the server can only take it for a late
  // copy. A new transfer would show in the count or send a block.
  client.writeDatagram(rrq, kTftpAddress, server.TftpPort());
  Serve(50);
  EXPECT_EQ(server.TransferCount(), 0);
  EXPECT_FALSE(client.hasPendingDatagrams());
}

// Block size, timeout and transfer size options (RFC 2347-2349) are answered; curl fetches with a
// large block size, and a client that asks for none gets plain 512-byte blocks.
TEST_F(RecoveryTftp, OptionsAreAnswered) {
  ASSERT_TRUE(Start(folder));
  QUdpSocket client;
  ASSERT_TRUE(client.bind(QHostAddress(QStringLiteral("127.0.0.249")), 0));
  QByteArray rrq("\0\1BootRecovery.rpm\0octet\0", 25);
  // The string is split after the zeros that precede a digit, since "\0" followed by "1428" would
  // be read as a longer octal escape. The 41 bytes hold four options: one name in capitals, one
  // the server does not know, and a "tsize" of 0, by which a client asks for the size.
  rrq.append(QByteArray("BLKSIZE\0" "1428\0tsize\0" "0\0timeout\0" "3\0unknown\0x\0", 41));
  client.writeDatagram(rrq, kTftpAddress, server.TftpPort());
  const QNetworkDatagram oack = NextDatagram(client);
  ASSERT_TRUE(oack.isValid());
  QByteArray expected("\0\6", 2);
  // Opcode 6 lists the accepted options: names in lower case, in the server's own order, without
  // the unknown one, and with the real size, 67149, in place of the 0.
  expected.append(QByteArray("blksize\0" "1428\0timeout\0" "3\0tsize\0", 29));
  expected.append(QByteArray::number(content.size())).append('\0');
  EXPECT_EQ(oack.data(), expected);
  // Acknowledging block 0 accepts the options; data starts only after that.
  client.writeDatagram(QByteArray("\0\4\0\0", 4), oack.senderAddress(), quint16(oack.senderPort()));
  const QNetworkDatagram block1 = NextDatagram(client);
  // Four bytes of header in front of the agreed block size.
  EXPECT_EQ(block1.data().size(), 4 + 1428);
  EXPECT_EQ(block1.data().left(4), QByteArray("\0\3\0\1", 4));
  EXPECT_TRUE(block1.data().mid(4) == content.left(1428));
  // A block size out of range is left out of the answer: no options, plain blocks.
  QUdpSocket plain;
  ASSERT_TRUE(plain.bind(QHostAddress(QStringLiteral("127.0.0.249")), 0));
  // RFC 2348 allows block sizes from 8 bytes up, so 4 is refused. The request is 25 bytes plus 10
  // for the option.
  QByteArray tiny("\0\1BootRecovery.rpm\0octet\0blksize\0" "4\0", 35);
  plain.writeDatagram(tiny, kTftpAddress, server.TftpPort());
  const QNetworkDatagram first = NextDatagram(plain);
  // The first answer is already data, not an option reply, so this client has no block 0 to
  // acknowledge.
  EXPECT_EQ(first.data().left(4), QByteArray("\0\3\0\1", 4));
  EXPECT_EQ(first.data().size(), 4 + 512);

  // The same file in 48, 9 and 132 blocks; each size leaves a remainder, so each transfer ends
  // with a short block.
  for (const char* blksize : {"1428", "8192", "512"}) {
    const QString viaCurl = dir.filePath(QStringLiteral("curl%1.rpm").arg(QLatin1String(blksize)));
    EXPECT_EQ(Run(QStringLiteral("curl"), {QStringLiteral("-sS"), QStringLiteral("--tftp-blksize"), QLatin1String(blksize),
                                           QStringLiteral("-o"), viaCurl,
                                           QStringLiteral("tftp://127.0.0.248:%1/BootRecovery.rpm").arg(server.TftpPort())}),
              0)
        << blksize << ": " << clientOutput.toStdString();
    EXPECT_TRUE(Read(viaCurl) == content) << blksize;
  }
}

TEST_F(RecoveryTftp, OnlyAFolderIsServedAndBootpAnswersNothing) {
  EXPECT_FALSE(Start(folder + QStringLiteral("/BootRecovery.rpm")));  // a file is no folder
  EXPECT_EQ(error, QStringLiteral("Folder \"%1/BootRecovery.rpm\" cannot be served").arg(folder));
  EXPECT_FALSE(Start(dir.filePath(QStringLiteral("missing"))));
  EXPECT_FALSE(server.Active());
  // A linked folder is served as the folder it names.
  ASSERT_TRUE(QFile::link(folder, dir.filePath(QStringLiteral("srvlink"))));
  ASSERT_TRUE(Start(dir.filePath(QStringLiteral("srvlink"))));
  // Compared in canonical form, because the path of the temporary folder may itself contain a
  // link.
  EXPECT_EQ(server.Root(), QFileInfo(folder).canonicalFilePath());
  server.Stop();

  TRecoveryTftpServer::TOptions o;
  o.Address = kTftpAddress;
  o.TftpPort = 0;
  QUdpSocket probe;  // a free port for the BOOTP socket
  // The test must know the BOOTP port to send to it, so it lets the system pick a free one and
  // notes the number.
  ASSERT_TRUE(probe.bind(kTftpAddress, 0));
  o.BootpPort = probe.localPort();
  // Closed before the server starts; otherwise the server could not bind the port.
  probe.close();
  o.Root = folder;
  ASSERT_TRUE(server.Start(o, &error)) << error.toStdString();
  QUdpSocket client;
  ASSERT_TRUE(client.bind(QHostAddress(QStringLiteral("127.0.0.249")), 0));
  // 300 bytes is the size of a BOOTP message, and a first byte of 1 marks a request.
  client.writeDatagram(QByteArray(300, '\1'), kTftpAddress, o.BootpPort);
  Serve(200);
  EXPECT_FALSE(client.hasPendingDatagrams());
  EXPECT_TRUE(log.isEmpty());
  // A second server cannot take the same ports.
  TRecoveryTftpServer other;
  // The port is in use by the running server, so the second one must fail and name the address in
  // its error.
  o.TftpPort = server.TftpPort();
  EXPECT_FALSE(other.Start(o, &error));
  EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot listen on 127.0.0.248:")));
  server.Stop();
  EXPECT_FALSE(server.Active());
}

}  // namespace

// ---- the recovery window ----

namespace {

// Adds the window to the inherited folder and clients. The window has its own server, so the
// inherited `server` is never started here and `log` stays empty; the window's memo shows the
// lines instead.
class FirmwareLoaderWindow : public RecoveryTftp {
 protected:
  void SetUp() override {
    // First, because the served folder has to exist before it can become the current one.
    RecoveryTftp::SetUp();
    // The program's current folder is the one served.
    before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder));
    w = std::make_unique<TfrmFirmwareLoader>();
    // The ports are set between construction and Next, as Next is what starts the server. Zero
    // again means free ports.
    w->TftpPort = 0;
    w->BootpPort = 0;
    w->show();
    screenpicture::Settle(50);
  }
  // The current folder belongs to the whole process and lies in the temporary folder. It is
  // restored so that later tests do not start from a folder that has been deleted.
  void TearDown() override {
    w.reset();
    QDir::setCurrent(before);
  }
  QString before;
  QString Memo() const { return w->Memo1->toPlainText(); }
  std::unique_ptr<TfrmFirmwareLoader> w;
};

TEST_F(FirmwareLoaderWindow, NextServesTheNamedFileUntilBack) {
  EXPECT_EQ(w->CurrentPage(), 0);
  EXPECT_FALSE(w->btBack->isEnabled());
  EXPECT_EQ(w->edFileName->text(), QStringLiteral("BootRecovery.rpm"));
  const QString missing = dir.filePath(QStringLiteral("none.rpm"));
  w->edFileName->setText(missing);
  w->btNext->click();
  EXPECT_EQ(w->CurrentPage(), 0);
  // value() returns an empty string for an index outside the list, so an empty list fails the
  // check and does not crash.
  EXPECT_EQ(SuppressedMessages().value(SuppressedMessages().size() - 1),
            QStringLiteral("File \"%1\" does not exist!").arg(missing));
  // The missing file stops Next before the server is started.
  EXPECT_FALSE(w->Server().Active());

  w->edFileName->setText(folder + QStringLiteral("/BootRecovery.rpm"));
  w->btNext->click();
  ASSERT_EQ(w->CurrentPage(), 1);
  ASSERT_TRUE(w->Server().Active());
  EXPECT_EQ(Memo(), QStringLiteral("BOOTP server started!"));
  EXPECT_TRUE(w->btBack->isEnabled());
  // There is no third page, so only Back and Cancel remain.
  EXPECT_FALSE(w->btNext->isEnabled());
  EXPECT_TRUE(w->btCancel->isEnabled());

  const QString out = dir.filePath(QStringLiteral("window.rpm"));
  // TftpGet would use the port of the fixture's idle server, so the window's port is given here by
  // hand.
  EXPECT_EQ(Run(QStringLiteral("tftp"), {QStringLiteral("-m"), QStringLiteral("octet"), kTftpAddress.toString(),
                                         QString::number(w->Server().TftpPort()), QStringLiteral("-c"),
                                         QStringLiteral("get"), QStringLiteral("BootRecovery.rpm"), out}),
            0);
  EXPECT_TRUE(Read(out) == content);
  QDeadlineTimer deadline(5000);
  // The memo's last line can follow the client's exit, so it is waited for.
  while (!deadline.hasExpired() && !Memo().endsWith(QStringLiteral("Recovery file was uploaded")))
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_TRUE(Memo().endsWith(QStringLiteral("Recovery file was uploaded"))) << Memo().toStdString();
  EXPECT_TRUE(Memo().contains(QStringLiteral("granted")));
  EXPECT_EQ(w->ProgressBar->value(), 100);
  // Every file of the current folder is served, on any address of the workstation; nothing
  // outside it.
  for (const char* address : {"127.0.0.1", "127.0.0.249"}) {
    SCOPED_TRACE(address);
    const QString another = dir.filePath(QStringLiteral("another-%1.rpm").arg(QLatin1String(address)));
    EXPECT_EQ(Run(QStringLiteral("tftp"), {QStringLiteral("-m"), QStringLiteral("octet"), QLatin1String(address),
                                           QString::number(w->Server().TftpPort()), QStringLiteral("-c"),
                                           QStringLiteral("get"), QStringLiteral("other.rpm"), another}),
              0)
        << clientOutput.toStdString();
    EXPECT_EQ(Read(another), QByteArray("other"));
    QDeadlineTimer ended(5000);  // the client may end before its last acknowledgement arrives
    while (!ended.hasExpired() && w->Server().TransferCount() > 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  Run(QStringLiteral("tftp"), {QStringLiteral("-m"), QStringLiteral("octet"), kTftpAddress.toString(),
                               QString::number(w->Server().TftpPort()), QStringLiteral("-c"), QStringLiteral("get"),
                               QStringLiteral("../secret.txt"), dir.filePath(QStringLiteral("leak"))});
  Serve(20);
  // The memo names the resolved path beside the served folder, not the "../" form the client sent.
  EXPECT_TRUE(Memo().endsWith(QStringLiteral(" - Read access to %1 denied").arg(dir.filePath(QStringLiteral("secret.txt")))))
      << Memo().toStdString();
  EXPECT_NE(Read(dir.filePath(QStringLiteral("leak"))), QByteArray("secret"));

  w->btBack->click();  // answered Yes
  EXPECT_EQ(w->CurrentPage(), 0);
  // Back also stops the server; leaving the page must not leave the port open.
  EXPECT_FALSE(w->Server().Active());
  EXPECT_TRUE(w->btNext->isEnabled());
  w->btCancel->click();
  EXPECT_EQ(w->result(), int(QDialog::Rejected));
  EXPECT_FALSE(w->isVisible());
}

// The file named on the first page only has to exist: the system gets whatever it asks for from
// the program's current folder, here "BootRecovery.rpm" while another file was named.
TEST_F(FirmwareLoaderWindow, TheNamedFileOnlyHasToExist) {
  // This file exists but lies outside the current folder, which separates the two rules: the check
  // on Next accepts it, the server does not.
  w->edFileName->setText(dir.filePath(QStringLiteral("secret.txt")));
  QTest::mouseClick(w->btNext, Qt::LeftButton);
  ASSERT_EQ(w->CurrentPage(), 1);
  ASSERT_TRUE(w->Server().Active());
  const QString out = dir.filePath(QStringLiteral("asked.rpm"));
  EXPECT_EQ(Run(QStringLiteral("tftp"), {QStringLiteral("-m"), QStringLiteral("octet"), kTftpAddress.toString(),
                                         QString::number(w->Server().TftpPort()), QStringLiteral("-c"),
                                         QStringLiteral("get"), QStringLiteral("BootRecovery.rpm"), out}),
            0)
      << clientOutput.toStdString();
  EXPECT_TRUE(Read(out) == content);
  QDeadlineTimer deadline(5000);
  while (!deadline.hasExpired() && !Memo().endsWith(QStringLiteral("Recovery file was uploaded")))
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_TRUE(Memo().contains(QStringLiteral(" - Read access to %1/BootRecovery.rpm granted").arg(folder))) << Memo().toStdString();
  // The named file itself is not served from outside the folder.
  Run(QStringLiteral("tftp"), {QStringLiteral("-m"), QStringLiteral("octet"), kTftpAddress.toString(),
                               QString::number(w->Server().TftpPort()), QStringLiteral("-c"), QStringLiteral("get"),
                               dir.filePath(QStringLiteral("secret.txt")), dir.filePath(QStringLiteral("named"))});
  Serve(20);
  // Asked for by its full path, the named file is treated like any other path outside the folder.
  EXPECT_TRUE(Memo().endsWith(QStringLiteral("denied"))) << Memo().toStdString();
  EXPECT_NE(Read(dir.filePath(QStringLiteral("named"))), QByteArray("secret"));
}

TEST_F(FirmwareLoaderWindow, EscapeAndTheCloseBoxAskBeforeEndingRecovery) {
  w->edFileName->setText(folder + QStringLiteral("/BootRecovery.rpm"));
  w->btNext->click();
  ASSERT_TRUE(w->Server().Active());
  for (const bool escape : {true, false}) {
    SCOPED_TRACE(escape ? "Escape" : "close box");
    // The first turn has hidden the window and stopped its server; shown again, the window must
    // still ask.
    w->show();
    // Counts from here, so each turn has to produce exactly one question. Within the loop the name
    // hides the fixture's member that keeps the former folder.
    const qsizetype before = SuppressedMessages().size();
    if (escape) {
      // Sent straight to the window, so the test does not depend on which widget has the focus.
      QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(w.get(), &key);
    } else {
      w->close();
    }
    ASSERT_EQ(SuppressedMessages().size(), before + 1);
    EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("Do you want to cancel system recovery?"));
    EXPECT_FALSE(w->isVisible());  // answered Yes
    EXPECT_EQ(w->result(), int(QDialog::Rejected));
    EXPECT_FALSE(w->Server().Active());
  }
}

// Answered No, neither Escape nor the close box ends recovery: the window stays on its page and
// the file is still served.
TEST_F(FirmwareLoaderWindow, RecoveryRefusedToEndKeepsServing) {
  w->edFileName->setText(folder + QStringLiteral("/BootRecovery.rpm"));
  w->btNext->click();
  ASSERT_TRUE(w->Server().Active());
  utc_mode_reset();  // the boxes shown and answered as queued
  for (const bool escape : {true, false}) {
    SCOPED_TRACE(escape ? "Escape" : "close box");
    // One answer for each turn, queued before the event because the box is answered while it is
    // handled.
    qtvcl::DialogRunner::PushAnswer(QMessageBox::No);
    if (escape)
      QTest::keyClick(w.get(), Qt::Key_Escape);
    else
      w->close();
    // An empty queue proves that the question was really asked; without it a window that ignores
    // the key would pass the checks below.
    EXPECT_EQ(qtvcl::DialogRunner::PendingAnswers(), 0);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->CurrentPage(), 1);
    EXPECT_TRUE(w->Server().Active());
  }
  // The mode holds for the whole process, so it is set again for the tests that follow. No fatal
  // assertion may stand between the reset and this line, or an early return would skip it.
  CMN_Enforce_UTC_Mode(1);
  const QString out = dir.filePath(QStringLiteral("kept.rpm"));
  EXPECT_EQ(Run(QStringLiteral("tftp"), {QStringLiteral("-m"), QStringLiteral("octet"), kTftpAddress.toString(),
                                         QString::number(w->Server().TftpPort()), QStringLiteral("-c"),
                                         QStringLiteral("get"), QStringLiteral("BootRecovery.rpm"), out}),
            0);
  EXPECT_TRUE(Read(out) == content);
}

// Help asks for the loader's own topic and leaves the window open.
TEST_F(FirmwareLoaderWindow, HelpAsksForItsTopic) {
  // SetUp's window was made before the probe; the probe has to exist first, so the window is made
  // anew.
  w.reset();
  HelpProbe main;  // the help module, as the program's main window has it
  w = std::make_unique<TfrmFirmwareLoader>();
  w->show();
  QTest::mouseClick(w->btHelp, Qt::LeftButton);
  QDeadlineTimer deadline(10000);
  while (!deadline.hasExpired() && main.requested.isEmpty()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  ASSERT_EQ(main.requested.size(), 1);
  EXPECT_EQ(main.requested.last(), 1099);
  EXPECT_TRUE(w->isVisible());
  // The probe is local to this test, so the window is destroyed here and not in TearDown.
  w.reset();
}

TEST_F(FirmwareLoaderWindow, AnAddressInUseIsReportedAndBackStillWorks) {
  QUdpSocket holder;
  // Held on all addresses and without sharing, so the window's attempt to listen on the same port
  // must fail.
  ASSERT_TRUE(holder.bind(QHostAddress(QHostAddress::AnyIPv4), 0, QAbstractSocket::DontShareAddress));
  w->TftpPort = holder.localPort();
  w->edFileName->setText(folder + QStringLiteral("/BootRecovery.rpm"));
  w->btNext->click();
  // The page changes even though the server could not start; the message tells why, and Back is
  // the way to try again.
  EXPECT_EQ(w->CurrentPage(), 1);
  EXPECT_FALSE(w->Server().Active());
  EXPECT_TRUE(SuppressedMessages().value(SuppressedMessages().size() - 1).startsWith(QStringLiteral("Cannot listen on")));
  EXPECT_TRUE(w->btBack->isEnabled());
  EXPECT_TRUE(w->btCancel->isEnabled());
}

TEST(SystemRecoveryStart, TheSwitchInAnyCaseOpensTheWindow) {
  // Without the switch no window opens and the call returns true; with it the call returns false
  // once the window has closed.
  EXPECT_TRUE(SystemRecovery({QStringLiteral("-user"), QStringLiteral("admin")}));
  EXPECT_TRUE(StartupHooks().SystemRecovery);
  // SystemRecovery does not return while its modal window is open, so the closing has to be
  // scheduled before the call.
  QTimer::singleShot(200, [] {
    auto* w = qobject_cast<TfrmFirmwareLoader*>(QApplication::activeModalWidget());
    ASSERT_NE(w, nullptr);
    w->btCancelClick();
  });
  // The capitals are deliberate: the switch is compared without regard to case.
  EXPECT_FALSE(SystemRecovery({QStringLiteral("-SystemRecovery")}));
}

TEST_F(FirmwareLoaderWindow, Pictures) {
  w->resize(480, 340);
  // A fixed path for the picture, as the temporary folder's name changes with each run. Next is
  // not pressed with it.
  w->edFileName->setText(QStringLiteral("/srv/recovery/BootRecovery.rpm"));
  screenpicture::Settle(200);
  screenpicture::Compare(w->grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("firmware-loader-file"));
  // Next checks that the file exists, so the real path has to be back before the click.
  w->edFileName->setText(folder + QStringLiteral("/BootRecovery.rpm"));
  w->btNext->click();
  // Client address, port and folder vary, so fixed lines replace the memo's text. 67149 is the
  // size of the test file.
  w->Memo1->setPlainText(QStringLiteral("BOOTP server started!\n"
                                        "192.0.2.20:1024 - Read access to /srv/recovery/BootRecovery.rpm granted\n"
                                        "192.0.2.20:1024 - Transfer completed - 67149 bytes transferred\n"
                                        "Recovery file was uploaded"));
  w->ProgressBar->setValue(100);
  screenpicture::Settle(200);
  screenpicture::Compare(w->grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("firmware-loader-transfer"));
}

}  // namespace
