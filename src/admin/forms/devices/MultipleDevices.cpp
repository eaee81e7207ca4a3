#include "forms/devices/MultipleDevices.h"

#include <algorithm>
#include <cmath>

namespace {
bool hex(QChar c) { return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c.toUpper() >= QLatin1Char('A') && c.toUpper() <= QLatin1Char('F')); }
}  // namespace

bool ValidateMacList(const QStringList& lines, const QSet<QString>& existing, QStringList& macs, QString& message) {
  macs.clear();
  QSet<QString> seen;
  for (int i = 0; i < lines.size(); ++i) {
    const QString& typed = lines[i];
    QString mac = typed;
    mac.remove(QLatin1Char('-'));
    mac = mac.trimmed().toUpper();
    if (mac.isEmpty()) continue;
    if (mac.size() != 12 || !std::all_of(mac.begin(), mac.end(), hex)) {
      message = QStringLiteral("Invalid MAC address: '%1' at line %2").arg(typed).arg(i + 1);
      return false;
    }
    if (seen.contains(mac)) {
      message = QStringLiteral("Duplicated MAC address '%1'").arg(typed);
      return false;
    }
    if (existing.contains(mac)) {
      message = QStringLiteral("MAC address '%1' already exists").arg(typed);
      return false;
    }
    seen.insert(mac);
    macs.append(mac);
  }
  if (macs.isEmpty()) {
    message = QStringLiteral("MAC list is empty");
    return false;
  }
  message.clear();
  return true;
}

QStringList NormalizeMacPaste(const QString& text) {
  QStringList out;
  for (QString line : text.split(QLatin1Char('\n'))) {
    line = line.trimmed();
    while (!line.isEmpty()) {
      QString digits;
      int i = 0;
      for (; i < line.size() && digits.size() < 12; ++i) {
        const QChar c = line[i];
        if (hex(c))
          digits += c.toUpper();
        else if (c == QLatin1Char('-') && !digits.isEmpty() && digits.size() % 2 == 0)
          continue;
        else
          break;
      }
      if (digits.size() == 12) {
        QStringList pairs;
        for (int p = 0; p < 12; p += 2) pairs << digits.mid(p, 2);
        out << pairs.join(QLatin1Char('-'));
        line = line.mid(i).trimmed();
      } else {
        out << line;  // not a complete MAC: kept for the check to report
        break;
      }
    }
  }
  return out;
}

int RangeIdWidth(int start, int count) {
  const double top = std::max(2, start + count - 1);
  return int(std::ceil(float(std::log10(top))));
}

QString RangeDeviceId(const QString& prefix, int number, int width) {
  return prefix + QStringLiteral("%1").arg(number, width, 10, QLatin1Char('0'));
}
