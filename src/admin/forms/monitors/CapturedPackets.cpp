#include "CapturedPackets.h"

#include <QSaveFile>

#include <algorithm>

namespace {
const QString kCapCrLf = QStringLiteral("\r\n");
}

QString FirstLineOf(const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i)
    if (text[i] == QLatin1Char('\r') || text[i] == QLatin1Char('\n'))
      return text.left(i);
  return text;
}

QString CsvField(const QString& value, QChar separator) {
  if (!value.contains(separator) && !value.contains(QLatin1Char('"')) &&
      !value.contains(QLatin1Char('\n')) && !value.contains(QLatin1Char('\r')))
    return value;
  QString v = value;
  v.replace(kCapCrLf, QStringLiteral("\n"));
  v.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + v + QLatin1Char('"');
}

QString ClipboardField(const QString& value) {
  if (!value.contains(kCapCrLf))
    return value;
  QString v = value;
  v.replace(kCapCrLf, QStringLiteral("\n"));
  v.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + v + QLatin1Char('"');
}

bool PacketTextMatches(const QString& cell, const QString& search, bool matchCase, bool wholeWord) {
  QString text = cell;
  if (text.contains(QChar(u'\0')))
    text.remove(QChar(u'\0'));
  const Qt::CaseSensitivity cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
  if (wholeWord)
    return text.compare(search, cs) == 0;
  return text.contains(search, cs);
}

QString TGeneralPacket::GetAsCSV(const QStringList& columns, QChar separator) const {
  QStringList values;
  values.reserve(columns.size());
  for (const QString& c : columns)
    values << CsvField(GetValue(c, true), separator);
  return values.join(separator);
}

QString TGeneralPacket::GetAsPlainText(const QStringList& columns) const {
  QStringList values;
  QStringList multi;
  for (const QString& c : columns) {
    const QString v = GetValue(c, true);
    if (v.contains(kCapCrLf)) {
      values << QString();
      multi << v;
    } else {
      values << v;
    }
  }
  QString line = values.join(QLatin1Char('\t'));
  if (!multi.isEmpty())
    line += kCapCrLf + multi.join(kCapCrLf) + kCapCrLf;
  return line;
}

QString TGeneralPacket::GetFormatted(TPacketFileFormat format, const QStringList& columns,
                                     QChar separator) const {
  return format == TPacketFileFormat::pffCSV ? GetAsCSV(columns, separator) : GetAsPlainText(columns);
}

TGeneralPackets::TGeneralPackets(std::unique_ptr<TMonitoringFilter> filter) : FFilter(std::move(filter)) {}

TGeneralPackets::~TGeneralPackets() = default;

bool TGeneralPackets::AddPacket(std::unique_ptr<TGeneralPacket> packet) {
  if (!packet)
    return false;
  packet->FNumber = ++FLastPacketNumber;
  TGeneralPacket* p = packet.get();
  FPackets.push_back(std::move(packet));
  if (p->IsMatchFilter(FFilter.get()))
    FVisiblePackets.push_back(p);
  return true;
}

int TGeneralPackets::RemovePacket(TGeneralPacket* packet) {
  auto vis = std::find(FVisiblePackets.begin(), FVisiblePackets.end(), packet);
  if (vis != FVisiblePackets.end())
    FVisiblePackets.erase(vis);
  auto it = std::find_if(FPackets.begin(), FPackets.end(),
                         [packet](const std::unique_ptr<TGeneralPacket>& p) { return p.get() == packet; });
  if (it == FPackets.end())
    return -1;
  const int index = static_cast<int>(it - FPackets.begin());
  FPackets.erase(it);
  return index;
}

void TGeneralPackets::ClearAll() {
  FVisiblePackets.clear();
  FPackets.clear();
}

int TGeneralPackets::IndexOfVisiblePacket(const TGeneralPacket* packet) const {
  auto it = std::find(FVisiblePackets.begin(), FVisiblePackets.end(), packet);
  return it == FVisiblePackets.end() ? -1 : static_cast<int>(it - FVisiblePackets.begin());
}

void TGeneralPackets::ApplyFilter() {
  FVisiblePackets.clear();
  for (const auto& p : FPackets)
    if (p->IsMatchFilter(FFilter.get()))
      FVisiblePackets.push_back(p.get());
}

int TGeneralPackets::TrimToLimit(int maxRows) {
  const int excess = Count() - std::max(maxRows, 0);
  if (excess <= 0)
    return 0;
  // Both lists keep arrival order, so the dropped visible packets are a prefix numbered up to
  // the last dropped packet's number.
  const int cutoff = FPackets[static_cast<size_t>(excess - 1)]->Number();
  auto visEnd = std::find_if(FVisiblePackets.begin(), FVisiblePackets.end(),
                             [cutoff](const TGeneralPacket* p) { return p->Number() > cutoff; });
  FVisiblePackets.erase(FVisiblePackets.begin(), visEnd);
  FPackets.erase(FPackets.begin(), FPackets.begin() + excess);
  return excess;
}

TPacketRange DefaultSaveRange(const TGeneralPackets& packets, int selectedRows) {
  if (selectedRows >= 2)
    return TPacketRange::sprSelected;
  if (packets.VisibleCount() == packets.Count())
    return TPacketRange::sprAll;
  return TPacketRange::sprFiltered;
}

QStringList PacketSaveLines(const TGeneralPackets& packets, TPacketRange range,
                            TPacketFileFormat format, const QStringList& columns,
                            const std::vector<const TGeneralPacket*>& selected) {
  QStringList lines;
  const QChar sep = QLatin1Char(',');
  if (format == TPacketFileFormat::pffCSV) {
    QStringList header;
    for (const QString& c : columns)
      header << CsvField(c, sep);
    lines << header.join(sep);
  }
  switch (range) {
  case TPacketRange::sprAll:
    for (int i = 0; i < packets.Count(); ++i)
      lines << packets.Packets(i)->GetFormatted(format, columns, sep);
    break;
  case TPacketRange::sprSelected:
    for (const TGeneralPacket* p : selected)
      if (p)
        lines << p->GetFormatted(format, columns, sep);
    break;
  case TPacketRange::sprFiltered:
    for (int i = 0; i < packets.VisibleCount(); ++i)
      lines << packets.VisiblePackets(i)->GetFormatted(format, columns, sep);
    break;
  }
  return lines;
}

bool WritePacketLines(const QString& path, const QStringList& lines, QString* error) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    if (error)
      *error = file.errorString();
    return false;
  }
  for (const QString& line : lines) {
    const QByteArray bytes = (line + kCapCrLf).toUtf8();
    if (file.write(bytes) != bytes.size()) {
      if (error)
        *error = file.errorString();
      file.cancelWriting();
      return false;
    }
  }
  if (!file.commit()) {
    if (error)
      *error = file.errorString();
    return false;
  }
  return true;
}

int TGeneralPacket::CompareByColumn(const TGeneralPacket& other, const QString& column) const {
  return GetValue(column, true).compare(other.GetValue(column, true), Qt::CaseInsensitive);
}
