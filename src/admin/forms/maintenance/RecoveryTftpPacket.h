// The request packets of the recovery loader's TFTP server, read from any datagram.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// A request: its operation, and for a read or write request the file name, the mode and the
// options (names in lower case, the first of a repeated name kept). Valid when the packet holds
// an operation, a name and a mode and every field ends with its zero byte.
struct TTftpRequest {
  quint16 Op = 0;
  bool Valid = false;
  QString Name, Mode;
  QMap<QString, QString> Options;
};

TTftpRequest ParseTftpRequest(const QByteArray& packet);
