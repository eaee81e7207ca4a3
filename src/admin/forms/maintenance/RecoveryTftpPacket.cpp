#include "RecoveryTftpPacket.h"

#include <QList>

TTftpRequest ParseTftpRequest(const QByteArray& d) {
  TTftpRequest r;
  if (d.size() < 2) return r;
  r.Op = quint16((quint8(d.at(0)) << 8) | quint8(d.at(1)));
  // File name, mode and option pairs, each ended by a zero byte.
  QList<QByteArray> fields;
  qsizetype at = 2;
  while (at < d.size()) {
    const qsizetype end = d.indexOf('\0', at);
    if (end < 0) return r;  // an unterminated field
    fields.append(d.mid(at, end - at));
    at = end + 1;
  }
  if (fields.size() < 2) return r;
  r.Name = QString::fromLatin1(fields[0]);
  r.Mode = QString::fromLatin1(fields[1]);
  for (qsizetype i = 2; i + 1 < fields.size(); i += 2) {
    const QString name = QString::fromLatin1(fields[i]).toLower();
    if (!r.Options.contains(name)) r.Options.insert(name, QString::fromLatin1(fields[i + 1]));
  }
  r.Valid = true;
  return r;
}
