// The read-only TFTP server of the system-recovery loader: it serves the plain files of one folder
// (its subfolders included) in octet mode. A name that resolves outside the folder, passes a
// symbolic link or names no plain file is refused, as is every write. The block size, timeout and
// transfer size options are answered. Each transfer is bounded by retransmissions and an overall time limit; a
// request repeated by a peer being served (or just served) starts nothing. A BOOTP socket is held
// open beside it and answers nothing. All work runs on the owner's event loop.
#pragma once

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QObject>
#include <QString>

#include "RecoveryTftpPacket.h"

#include <map>
#include <memory>
#include <vector>

class QUdpSocket;

class TRecoveryTftpServer : public QObject {
  Q_OBJECT
 public:
  struct TOptions {
    // AnyIPv4: every address of the workstation, each transfer answering from the one asked.
    QHostAddress Address = QHostAddress(QHostAddress::LocalHost);
    quint16 TftpPort = 10069;   // 0: any free port (TftpPort() tells which)
    quint16 BootpPort = 10067;  // 0: no BOOTP socket
    QString Root;               // the folder served
    int RetransmitMs = 1000;
    int Retries = 5;
    int TransferLimitMs = 15 * 60 * 1000;
    int MaxTransfers = 4;
  };

  explicit TRecoveryTftpServer(QObject* parent = nullptr);
  ~TRecoveryTftpServer() override;

  // Binds both sockets; false with the reason when the root is no folder or a bind fails.
  bool Start(const TOptions& options, QString* error = nullptr);
  void Stop();
  bool Active() const;
  quint16 TftpPort() const;
  int TransferCount() const { return int(FTransfers.size()); }

  // The folder-relative resolution a request name is logged with.
  static QString ResolveName(const QString& folder, const QString& name);
  // True when a resolved name lies inside the (canonical) root, compared whole folder names.
  static bool IsInside(const QString& root, const QString& resolved);
  const QString& Root() const { return FRoot; }


 signals:
  void Logged(const QString& line);
  void Progress(qint64 bytes, qint64 total);
  void TransferEnded(bool completed);

 private:
  struct TTransfer;
  struct TServed {
    QHostAddress Peer;
    quint16 Port = 0;
    QDeadlineTimer Until;
  };
  bool Serving(const QHostAddress& peer, quint16 port) const;
  void ReadRequests();
  void DropBootp();
  // `local`: the address the request was sent to.
  void HandleRequest(const QByteArray& datagram, const QHostAddress& peer, quint16 port, const QHostAddress& local);
  void SendError(QUdpSocket* socket, const QHostAddress& peer, quint16 port, quint16 code, const QString& text);
  void TransferReadable(TTransfer* t);
  void SendBlock(TTransfer* t);
  void Retransmit(TTransfer* t);
  void Finish(TTransfer* t, bool completed);

  TOptions FOptions;
  QString FRoot;  // canonical, without a trailing separator (but "/")
  QUdpSocket* FTftp = nullptr;
  QUdpSocket* FBootp = nullptr;
  std::map<TTransfer*, std::unique_ptr<TTransfer>> FTransfers;
  std::vector<TServed> FServed;  // peers whose transfer ended lately
};
