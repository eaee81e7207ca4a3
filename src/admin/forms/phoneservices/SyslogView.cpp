#include "SyslogView.h"

#include "forms/monitors/SyslogModel.h"

#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

QString SyslogSeverityText(int severity) {
  static const char* const kNames[] = {"Emergency", "Alert",  "Critical",    "Error",
                                       "Warning",   "Notice", "Information", "Debug"};
  return severity >= 0 && severity <= 7 ? QLatin1String(kNames[severity]) : QStringLiteral("Unknown Severity");
}

QString CsvField(const QString& text, bool forceQuotes) {
  const bool quote = forceQuotes || text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')) ||
                     text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
  if (!quote) return text;
  QString out = text;
  out.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + out + QLatin1Char('"');
}

TSyslogViewModel::TSyslogViewModel(const TLogServerMessages* messages, const TViewFilter* filter, QObject* parent)
    : QAbstractTableModel(parent), FMessages(messages), FFilter(filter) {}

void TSyslogViewModel::SetShift(qint64 seconds) {
  FShift = seconds;
  if (!FRows.empty()) emit dataChanged(index(0, 1), index(rowCount() - 1, 2));
}

void TSyslogViewModel::SetColors(const unsigned (&foreground)[8], const unsigned (&background)[8]) {
  std::copy(std::begin(foreground), std::end(foreground), FForeground);
  std::copy(std::begin(background), std::end(background), FBackground);
  if (!FRows.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, 4));
}

void TSyslogViewModel::SetLocalTimeHeaders(bool velmTime) {
  FVelmTime = velmTime;
  emit headerDataChanged(Qt::Horizontal, 1, 2);
}

const TLogServMessage& TSyslogViewModel::Message(int event) const {
  return FMessages->At(FFilter->MessageIndexList.at(size_t(event)));
}

QDateTime TSyslogViewModel::Shown(const TLogServMessage& m) const { return m.FEventTime.addSecs(FShift); }

TSyslogRowTexts TSyslogViewModel::Texts(int event) const {
  const TLogServMessage& m = Message(event);
  const QDateTime t = Shown(m);
  return {t.date().toString(QStringLiteral("yyyy-MM-dd")), t.time().toString(QStringLiteral("HH:mm:ss")),
          SyslogSeverityText(m.FSeverity), m.FMessageText};
}

void TSyslogViewModel::ScrollInfo(int row, QString& text, QString& date) const {
  text.clear();
  date.clear();
  const int event = EventOfRow(row);
  if (event < 0) return;
  const TSyslogRowTexts t = Texts(event);
  date = t.Date + QLatin1Char(' ') + t.Time;
  switch (FKeys.empty() ? 1 : FKeys.front().Column) {
    case 0: text = QStringLiteral("# %1   Date :").arg(event + 1); break;
    case 3: text = t.Severity; break;
    case 4: text = t.Description; break;
    default: text = QStringLiteral("Date :"); break;
  }
}

TSyslogPanelPlace SyslogDescriptionPlace(int pitch, int rowTop, int firstRowTop, int gridBottom, int visibleRows,
                                         int extra, int textHeight) {
  TSyslogPanelPlace p;
  if (pitch <= 0) return p;
  p.Height = pitch * ((extra + textHeight) / pitch + 1) - 1;
  p.Top = rowTop;
  if (p.Top + p.Height > gridBottom) {
    p.Top = firstRowTop + pitch * visibleRows - p.Height;
    if (p.Top < firstRowTop) {
      p.Height = pitch * visibleRows - 1;
      p.Top = firstRowTop + 1;
    }
  }
  return p;
}

void TSyslogViewModel::Fill() {
  beginResetModel();
  const int n = int(FFilter->MessageIndexList.size());
  FRows.resize(size_t(n));
  for (int i = 0; i < n; ++i) FRows[size_t(i)] = i;
  Sort();
  endResetModel();
}

void TSyslogViewModel::Clear() {
  beginResetModel();
  FRows.clear();
  endResetModel();
}

bool TSyslogViewModel::NeedsResort() const {
  if (FKeys.empty()) return false;
  return FKeys.size() > 1 || FKeys.front().Descending || FKeys.front().Column == 3 || FKeys.front().Column == 4;
}

void TSyslogViewModel::AppendEvents(int count) {
  if (count <= 0) return;
  const int first = int(FRows.size());
  const int total = int(FFilter->MessageIndexList.size());
  const int last = std::min(total, first + count) - 1;
  if (last < first) return;
  beginInsertRows(QModelIndex(), first, last);
  for (int e = first; e <= last; ++e) FRows.push_back(e);
  endInsertRows();
  if (!NeedsResort()) return;
  // New events land where the keys put them: merged into the sorted rows.
  Reorder([this, first] {
    std::vector<int> added(FRows.begin() + first, FRows.end());
    std::sort(added.begin(), added.end(), [this](int a, int b) { return Less(a, b); });
    // Each new row is placed by a binary search among the old ones (far fewer comparisons than a
    // merge that walks every old row).
    const auto less = [this](int a, int b) { return Less(a, b); };
    std::vector<int> merged;
    merged.reserve(FRows.size());
    auto from = FRows.cbegin();
    const auto oldEnd = FRows.cbegin() + first;
    for (const int e : added) {
      const auto at = std::upper_bound(from, oldEnd, e, less);
      merged.insert(merged.end(), from, at);
      merged.push_back(e);
      from = at;
    }
    merged.insert(merged.end(), from, oldEnd);
    FRows.swap(merged);
  });
}

void TSyslogViewModel::SetSortKeys(std::vector<TSyslogSortKey> keys) {
  Reorder([this, &keys] {
    FKeys = std::move(keys);
    Sort();
  });
}

void TSyslogViewModel::Reorder(const std::function<void()>& reorder) {
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  // Views' selections and current cells stay with their events.
  const QModelIndexList before = persistentIndexList();
  std::vector<int> events;
  events.reserve(size_t(before.size()));
  for (const QModelIndex& i : before) events.push_back(EventOfRow(i.row()));
  reorder();
  if (!before.isEmpty()) {
    std::vector<int> rowOf(FFilter->MessageIndexList.size(), -1);
    for (size_t r = 0; r < FRows.size(); ++r)
      if (FRows[r] >= 0 && size_t(FRows[r]) < rowOf.size()) rowOf[size_t(FRows[r])] = int(r);
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
      const int e = events[size_t(i)];
      const int row = e >= 0 && size_t(e) < rowOf.size() ? rowOf[size_t(e)] : -1;
      after.push_back(row >= 0 ? index(row, before[i].column()) : QModelIndex());
    }
    changePersistentIndexList(before, after);
  }
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

bool TSyslogViewModel::Less(int a, int b) const {
  const TLogServMessage& ma = Message(a);
  const TLogServMessage& mb = Message(b);
  for (const TSyslogSortKey& k : FKeys) {
    int c = 0;
    switch (k.Column) {
      case 0: c = a < b ? -1 : (a > b ? 1 : 0); break;
      case 1:
      case 2: c = ma.FEventTime < mb.FEventTime ? -1 : (mb.FEventTime < ma.FEventTime ? 1 : 0); break;
      case 3: c = ma.FSeverity - mb.FSeverity; break;
      case 4: c = ma.CompareMessage(mb); break;
      default: break;
    }
    if (c != 0) return k.Descending ? c > 0 : c < 0;
  }
  // Equal values fall back to the event time, then the number (a stable order).
  if (ma.FEventTime != mb.FEventTime) return ma.FEventTime < mb.FEventTime;
  return a < b;
}

void TSyslogViewModel::Sort() {
  std::stable_sort(FRows.begin(), FRows.end(), [this](int a, int b) { return Less(a, b); });
}

int TSyslogViewModel::RowOfEvent(int event) const {
  if (event < 0) return -1;
  const auto it = std::find(FRows.begin(), FRows.end(), event);
  return it == FRows.end() ? -1 : int(it - FRows.begin());
}

QString TSyslogViewModel::TextForm(const std::vector<int>& rows) const {
  std::vector<TSyslogRowTexts> texts;
  texts.reserve(rows.size());
  int w1 = 0, w2 = 0, w3 = 0;
  for (int r : rows) {
    texts.push_back(Texts(EventOfRow(r)));
    w1 = std::max(w1, int(texts.back().Date.size()));
    w2 = std::max(w2, int(texts.back().Time.size()));
    w3 = std::max(w3, int(texts.back().Severity.size()));
  }
  QStringList lines;
  for (const TSyslogRowTexts& t : texts)
    lines << t.Date.leftJustified(w1 + 5) + t.Time.leftJustified(w2 + 5) + t.Severity.leftJustified(w3 + 5) +
                 t.Description;
  return lines.join(QStringLiteral("\r\n"));
}

QByteArray TSyslogViewModel::CsvForm(const std::vector<int>& rows) const {
  QString out;
  for (int r : rows) {
    const TSyslogRowTexts t = Texts(EventOfRow(r));
    out += CsvField(t.Date) + QLatin1Char(',') + CsvField(t.Time) + QLatin1Char(',') + CsvField(t.Severity) +
           QLatin1Char(',') + CsvField(t.Description, true) + QStringLiteral("\r\n");
  }
  return out.toUtf8();
}

QString TSyslogViewModel::Export(const QString& path) const {
  std::vector<int> all(FRows.size());
  for (size_t i = 0; i < all.size(); ++i) all[i] = int(i);
  const bool csv = QFileInfo(path).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0;
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return f.errorString();
  f.write(csv ? CsvForm(all) : (TextForm(all) + QStringLiteral("\r\n")).toUtf8());
  if (!f.commit()) return f.errorString();
  return {};
}

int TSyslogViewModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(FRows.size()); }

int TSyslogViewModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 5; }

QVariant TSyslogViewModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= int(FRows.size())) return {};
  const int event = FRows[size_t(index.row())];
  if (role == Qt::DisplayRole) {
    if (index.column() == 0) return QString::number(event + 1);
    const TSyslogRowTexts t = Texts(event);
    switch (index.column()) {
      case 1: return t.Date;
      case 2: return t.Time;
      case 3: return t.Severity;
      case 4: return t.Description;
      default: return {};
    }
  }
  if (role == Qt::TextAlignmentRole && index.column() == 0) return int(Qt::AlignCenter);
  if (role == Qt::ForegroundRole || role == Qt::BackgroundRole) {
    const int severity = std::clamp(Message(event).FSeverity, 0, 7);
    return QColor::fromRgb(role == Qt::ForegroundRole ? FForeground[severity] : FBackground[severity]);
  }
  if (role == Qt::UserRole) return event;
  return {};
}

QVariant TSyslogViewModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case 1: return FVelmTime ? QStringLiteral("Velm Date") : QStringLiteral("Date");
    case 2: return FVelmTime ? QStringLiteral("Velm Time") : QStringLiteral("Time");
    case 3: return QStringLiteral("Severity");
    case 4: return QStringLiteral("Description");
    default: return QString();
  }
}
