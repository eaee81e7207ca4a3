#include "RecoveryTftp.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr quint16 kRtOpRrq = 1, kRtOpWrq = 2, kRtOpData = 3, kRtOpAck = 4, kRtOpError = 5, kRtOpOack = 6;
constexpr int kRtBlock = 512;
constexpr int kRtMaxBlock = 65464;
constexpr int kRtMaxRequest = 512;

quint16 rtWord(const QByteArray& d, int at) {
  return quint16((quint8(d.at(at)) << 8) | quint8(d.at(at + 1)));
}

void rtPutWord(QByteArray& d, quint16 v) {
  d.append(char(v >> 8));
  d.append(char(v & 0xff));
}

QString rtPeer(const QHostAddress& a, quint16 port) {
  QHostAddress v4 = a;
  bool ok = false;
  const quint32 ip = a.toIPv4Address(&ok);
  if (ok) v4 = QHostAddress(ip);
  return QStringLiteral("%1:%2").arg(v4.toString()).arg(port);
}

}  // namespace

struct TRecoveryTftpServer::TTransfer {
  QUdpSocket* Socket = nullptr;
  QHostAddress Peer;
  quint16 PeerPort = 0;
  int Fd = -1;
  qint64 Size = 0;
  qint64 Sent = 0;  // bytes acknowledged
  quint16 Block = 0;
  int BlockSize = kRtBlock;
  int RetransmitMs = 1000;
  bool Oack = false;  // the last packet sent is the option acknowledgement (block 0)
  QByteArray Packet;  // the last DATA (or OACK) sent
  int Tries = 0;
  QTimer* Timer = nullptr;  // a child of the socket
  QElapsedTimer Clock;
  ~TTransfer() {
    if (Fd >= 0) ::close(Fd);
    if (Socket) {  // may be inside one of its own signals: deleted later
      Timer->stop();
      Timer->disconnect();
      Socket->disconnect();
      Socket->deleteLater();
    }
  }
};

TRecoveryTftpServer::TRecoveryTftpServer(QObject* parent) : QObject(parent) {}

TRecoveryTftpServer::~TRecoveryTftpServer() { Stop(); }

bool TRecoveryTftpServer::Active() const { return FTftp != nullptr; }

quint16 TRecoveryTftpServer::TftpPort() const { return FTftp ? FTftp->localPort() : 0; }

QString TRecoveryTftpServer::ResolveName(const QString& folder, const QString& name) {
  if (QDir::isAbsolutePath(name)) return QDir::cleanPath(name);
  return QDir::cleanPath(folder + QLatin1Char('/') + QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')));
}

bool TRecoveryTftpServer::IsInside(const QString& root, const QString& resolved) {
  const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
  return resolved.size() > prefix.size() && resolved.startsWith(prefix);
}

bool TRecoveryTftpServer::Start(const TOptions& options, QString* error) {
  Stop();
  const auto fail = [&](const QString& m) {
    if (error) *error = m;
    Stop();
    return false;
  };
  const QString root = QFileInfo(options.Root).canonicalFilePath();
  if (root.isEmpty() || !QFileInfo(root).isDir())
    return fail(QStringLiteral("Folder \"%1\" cannot be served").arg(options.Root));
  FOptions = options;
  FRoot = root;
  FTftp = new QUdpSocket(this);
  if (!FTftp->bind(options.Address, options.TftpPort))
    return fail(QStringLiteral("Cannot listen on %1: %2").arg(rtPeer(options.Address, options.TftpPort), FTftp->errorString()));
  connect(FTftp, &QUdpSocket::readyRead, this, &TRecoveryTftpServer::ReadRequests);
  if (options.BootpPort != 0) {
    FBootp = new QUdpSocket(this);
    if (!FBootp->bind(options.Address, options.BootpPort))
      return fail(QStringLiteral("Cannot listen on %1: %2").arg(rtPeer(options.Address, options.BootpPort), FBootp->errorString()));
    connect(FBootp, &QUdpSocket::readyRead, this, &TRecoveryTftpServer::DropBootp);
  }
  return true;
}

void TRecoveryTftpServer::Stop() {
  FTransfers.clear();
  FServed.clear();
  delete FTftp;
  FTftp = nullptr;
  delete FBootp;
  FBootp = nullptr;
}

void TRecoveryTftpServer::DropBootp() {
  while (FBootp && FBootp->hasPendingDatagrams()) FBootp->receiveDatagram(0);
}

void TRecoveryTftpServer::ReadRequests() {
  while (FTftp && FTftp->hasPendingDatagrams()) {
    const QNetworkDatagram d = FTftp->receiveDatagram(kRtMaxRequest + 4);
    if (!d.isValid() || d.senderPort() <= 0) continue;
    HandleRequest(d.data(), d.senderAddress(), quint16(d.senderPort()), d.destinationAddress());
  }
}

void TRecoveryTftpServer::SendError(QUdpSocket* socket, const QHostAddress& peer, quint16 port, quint16 code,
                                    const QString& text) {
  QByteArray p;
  rtPutWord(p, kRtOpError);
  rtPutWord(p, code);
  p.append(text.toLatin1());
  p.append('\0');
  socket->writeDatagram(p, peer, port);
}

bool TRecoveryTftpServer::Serving(const QHostAddress& peer, quint16 port) const {
  for (const auto& [raw, t] : FTransfers)
    if (t->PeerPort == port && t->Peer.isEqual(peer, QHostAddress::ConvertV4MappedToIPv4)) return true;
  for (const TServed& s : FServed)
    if (s.Port == port && s.Peer.isEqual(peer, QHostAddress::ConvertV4MappedToIPv4) && !s.Until.hasExpired())
      return true;
  return false;
}

void TRecoveryTftpServer::HandleRequest(const QByteArray& d, const QHostAddress& peer, quint16 port,
                                        const QHostAddress& local) {
  if (d.size() < 4) return;
  const TTftpRequest request = ParseTftpRequest(d);
  if (request.Op == kRtOpWrq) {
    SendError(FTftp, peer, port, 2, QStringLiteral("Access violation"));
    emit Logged(QStringLiteral("%1 - Write access denied").arg(rtPeer(peer, port)));
    return;
  }
  if (request.Op != kRtOpRrq || !request.Valid) {
    SendError(FTftp, peer, port, 4, QStringLiteral("Illegal TFTP operation"));
    return;
  }
  // A client repeats its request until the first block arrives: the copy is not a new transfer.
  if (Serving(peer, port)) return;
  const QString resolved = ResolveName(FRoot, request.Name);
  const QString who = rtPeer(peer, port);
  const auto deny = [&](quint16 code, const QString& text) {
    SendError(FTftp, peer, port, code, text);
    emit Logged(QStringLiteral("%1 - Read access to %2 denied").arg(who, resolved));
  };
  // Served: a plain file inside the root reached without a symbolic link (its canonical path is
  // the resolved one, the root being canonical itself).
  if (!IsInside(FRoot, resolved)) return deny(2, QStringLiteral("Access violation"));
  const QFileInfo fi(resolved);
  if (!fi.exists() && !fi.isSymLink()) return deny(1, QStringLiteral("File not found"));
  if (fi.isSymLink() || fi.canonicalFilePath() != resolved || !fi.isFile()) return deny(2, QStringLiteral("Access violation"));
  if (request.Mode.compare(QStringLiteral("octet"), Qt::CaseInsensitive) != 0)
    return deny(0, QStringLiteral("Only octet mode is served"));
  if (int(FTransfers.size()) >= FOptions.MaxTransfers) return deny(0, QStringLiteral("Server busy"));

  auto t = std::make_unique<TTransfer>();
  t->Fd = ::open(QFile::encodeName(resolved).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  struct stat st {};
  if (t->Fd < 0 || ::fstat(t->Fd, &st) != 0 || !S_ISREG(st.st_mode)) return deny(1, QStringLiteral("File not found"));
  // A folder on the way swapped for a link since the check: what was opened is not the file named.
  if (QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(t->Fd)) != resolved)
    return deny(2, QStringLiteral("Access violation"));
  t->Size = qint64(st.st_size);
  t->Peer = peer;
  t->PeerPort = port;
  t->RetransmitMs = FOptions.RetransmitMs;
  t->Socket = new QUdpSocket(this);
  t->Timer = new QTimer(t->Socket);
  // Served on every address, the transfer answers from the one the client asked.
  const bool any = FOptions.Address == QHostAddress(QHostAddress::AnyIPv4) || FOptions.Address == QHostAddress(QHostAddress::Any);
  QHostAddress from = any && !local.isNull() ? local : FOptions.Address;
  bool v4 = false;
  if (const quint32 ip = from.toIPv4Address(&v4); v4) from = QHostAddress(ip);
  if (!t->Socket->bind(from, 0)) return deny(0, QStringLiteral("No transfer port"));
  // Options the server takes up are acknowledged; unknown ones and out-of-range values are left out.
  QByteArray oack;
  const auto accept = [&](const char* option, const QString& value) {
    oack.append(option);
    oack.append('\0');
    oack.append(value.toLatin1());
    oack.append('\0');
  };
  bool ok = false;
  if (const int v = request.Options.value(QStringLiteral("blksize")).toInt(&ok); ok && v >= 8) {
    t->BlockSize = std::min(v, kRtMaxBlock);
    accept("blksize", QString::number(t->BlockSize));
  }
  if (const int v = request.Options.value(QStringLiteral("timeout")).toInt(&ok); ok && v >= 1 && v <= 255) {
    t->RetransmitMs = v * 1000;
    accept("timeout", QString::number(v));
  }
  if (request.Options.value(QStringLiteral("tsize")) == QStringLiteral("0"))
    accept("tsize", QString::number(t->Size));
  emit Logged(QStringLiteral("%1 - Read access to %2 granted").arg(who, resolved));
  TTransfer* raw = t.get();
  connect(t->Socket, &QUdpSocket::readyRead, this, [this, raw] { TransferReadable(raw); });
  t->Timer->setSingleShot(true);
  connect(t->Timer, &QTimer::timeout, this, [this, raw] { Retransmit(raw); });
  t->Clock.start();
  FTransfers.emplace(raw, std::move(t));
  if (!oack.isEmpty()) {
    QByteArray p;
    rtPutWord(p, kRtOpOack);
    p.append(oack);
    raw->Oack = true;
    raw->Packet = p;
    raw->Tries = 0;
    raw->Socket->writeDatagram(p, raw->Peer, raw->PeerPort);
    raw->Timer->start(raw->RetransmitMs);
    return;
  }
  raw->Block = 1;
  SendBlock(raw);
}

void TRecoveryTftpServer::SendBlock(TTransfer* t) {
  QByteArray p;
  rtPutWord(p, kRtOpData);
  rtPutWord(p, t->Block);
  p.resize(4 + t->BlockSize);
  const ssize_t n = ::pread(t->Fd, p.data() + 4, size_t(t->BlockSize), off_t(t->Sent));
  if (n < 0) {
    SendError(t->Socket, t->Peer, t->PeerPort, 0, QStringLiteral("Read error"));
    Finish(t, false);
    return;
  }
  p.resize(4 + int(n));
  t->Packet = p;
  t->Tries = 0;
  t->Socket->writeDatagram(p, t->Peer, t->PeerPort);
  t->Timer->start(t->RetransmitMs);
}

void TRecoveryTftpServer::Retransmit(TTransfer* t) {
  if (++t->Tries > FOptions.Retries || t->Clock.elapsed() > FOptions.TransferLimitMs) {
    SendError(t->Socket, t->Peer, t->PeerPort, 0, QStringLiteral("Timed out"));
    Finish(t, false);
    return;
  }
  t->Socket->writeDatagram(t->Packet, t->Peer, t->PeerPort);
  t->Timer->start(t->RetransmitMs);
}

void TRecoveryTftpServer::TransferReadable(TTransfer* t) {
  while (t->Socket->hasPendingDatagrams()) {
    const QNetworkDatagram d = t->Socket->receiveDatagram(kRtMaxRequest);
    if (!d.isValid()) continue;
    const bool samePeer = d.senderPort() == t->PeerPort &&
                          d.senderAddress().isEqual(t->Peer, QHostAddress::ConvertV4MappedToIPv4);
    if (!samePeer) {
      if (d.senderPort() > 0)
        SendError(t->Socket, d.senderAddress(), quint16(d.senderPort()), 5, QStringLiteral("Unknown transfer ID"));
      continue;
    }
    const QByteArray p = d.data();
    if (p.size() < 4) continue;
    const quint16 op = rtWord(p, 0);
    if (op == kRtOpError) {
      Finish(t, false);
      return;
    }
    if (op != kRtOpAck || rtWord(p, 2) != t->Block) continue;  // a late duplicate: no resend
    if (t->Oack) {  // the options are agreed: the data follows
      t->Oack = false;
      t->Block = 1;
      SendBlock(t);
      continue;
    }
    t->Sent += t->Packet.size() - 4;
    emit Progress(t->Sent, t->Size);
    if (t->Packet.size() - 4 < t->BlockSize) {
      Finish(t, true);
      return;
    }
    if (t->Clock.elapsed() > FOptions.TransferLimitMs) {
      SendError(t->Socket, t->Peer, t->PeerPort, 0, QStringLiteral("Timed out"));
      Finish(t, false);
      return;
    }
    t->Block = quint16(t->Block + 1);  // wraps to 0 past 65535, as clients expect
    SendBlock(t);
  }
}

void TRecoveryTftpServer::Finish(TTransfer* t, bool completed) {
  auto it = FTransfers.find(t);
  if (it == FTransfers.end()) return;
  std::unique_ptr<TTransfer> owned = std::move(it->second);
  FTransfers.erase(it);
  // Late copies of this peer's request are not served again for as long as it may repeat it.
  std::erase_if(FServed, [](const TServed& s) { return s.Until.hasExpired(); });
  FServed.push_back({owned->Peer, owned->PeerPort,
                     QDeadlineTimer(qint64(owned->RetransmitMs) * (FOptions.Retries + 1))});
  emit Logged(QStringLiteral("%1 - Transfer %2 - %3 bytes transferred")
                  .arg(rtPeer(owned->Peer, owned->PeerPort), completed ? QStringLiteral("completed") : QStringLiteral("aborted"))
                  .arg(owned->Sent));
  if (completed) emit Logged(QStringLiteral("Recovery file was uploaded"));
  emit TransferEnded(completed);
}
