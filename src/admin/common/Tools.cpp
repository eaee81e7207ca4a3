#include "Tools.h"
#include "grid/VedavoGrid.h"
#include "grid/VelmIPAddress.h"
#include "grid/VelmSpin.h"

#include "VelmIni.h"
#include "qtvcl/CodePage1252.h"
#include "qtvcl/MessageBus.h"
#include "qtvcl/TextRules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSaveFile>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTemporaryFile>
#include <QTimeZone>
#include <QWidget>

#include <algorithm>

using qtvcl::CodePage1252;
using qtvcl::TextRules;

void DeliverMessageToAllApplicationWindows(quint32 msg, qintptr wParam, qintptr lParam, bool wait) {
  qtvcl::MessageBus::DeliverToAll(msg, wParam, lParam, wait);
}

QString FormatMessage(quint32 msg, qintptr wParam, qintptr lParam) {
  return qtvcl::MessageBus::FormatMessage(msg, wParam, lParam);
}

// --- Controls ---

namespace {
QList<QByteArray>& colorClasses() {
  static QList<QByteArray> classes{"QLineEdit", "QPlainTextEdit", "QTextEdit", "QComboBox",
                                   "QAbstractItemView", "QCalendarWidget", "QDateTimeEdit", "QAbstractSpinBox"};
  return classes;
}

void adjustColor(QWidget* control, bool enabled) {
  if (!IsControlColorAdjustable(control)) return;
  QPalette p = control->palette();
  const QWidget* parent = control->parentWidget();
  const QColor c = enabled ? QPalette().color(QPalette::Base) : (parent ? parent->palette().color(QPalette::Window)
                                                                        : QPalette().color(QPalette::Window));
  p.setColor(QPalette::Base, c);
  control->setPalette(p);
}

bool exactClassIn(const QWidget* w, const QList<const QMetaObject*>& classes) {
  for (const QMetaObject* mo : classes)
    if (w->metaObject() == mo) return true;
  return false;
}

QList<QWidget*> directChildren(QWidget* w) { return w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly); }
}  // namespace

void AddColorAdjustableControlClass(const QMetaObject* cls) {
  if (!cls) return;
  const QByteArray name(cls->className());
  if (!colorClasses().contains(name)) colorClasses().append(name);
}

void AddColorAdjustableControlClasses(const QList<const QMetaObject*>& classes) {
  for (const QMetaObject* c : classes) AddColorAdjustableControlClass(c);
}

bool IsControlColorAdjustable(const QWidget* control) {
  if (!control) return false;
  for (const QByteArray& name : colorClasses())
    if (control->inherits(name.constData())) return true;
  return false;
}

void EnableWinControl(QWidget* control, bool enable) {
  if (!control) return;
  const QWidget* parent = control->parentWidget();
  const bool e = enable && (!parent || parent->isEnabled());
  control->setEnabled(e);
  adjustColor(control, e);
  for (QWidget* child : directChildren(control)) EnableWinControl(child, e);
}

void DisableWinControl(QWidget* control) { EnableWinControl(control, false); }

void EnableWinControlExcl(QWidget* control, bool enable, const QList<const QMetaObject*>& excluded) {
  if (!control) return;
  if (!exactClassIn(control, excluded)) control->setEnabled(enable);
  adjustColor(control, enable);
  for (QWidget* child : directChildren(control)) EnableWinControlExcl(child, enable, excluded);
}

void EnableControlsNonRecursive(const QList<QWidget*>& controls, bool enable) {
  for (QWidget* c : controls) {
    if (!c) continue;
    c->setEnabled(enable);
    adjustColor(c, enable);
  }
}

void ShowHideControlsFromArray(const QList<QWidget*>& controls, bool visible) {
  for (QWidget* c : controls)
    if (c) c->setVisible(visible);
}

namespace {
// What a control of the grid library allowed before the tool made it read-only; making it
// writable again gives back exactly that, so a grid that never edited does not start to.
const char* const kWritableBefore = "velmWritableBeforeReadOnly";

bool WritableAgain(QWidget* control, bool readOnly, bool writableNow) {
  if (readOnly) {
    if (!control->property(kWritableBefore).isValid()) control->setProperty(kWritableBefore, writableNow);
    return false;
  }
  const QVariant before = control->property(kWritableBefore);
  control->setProperty(kWritableBefore, QVariant());
  return before.isValid() ? before.toBool() : writableNow;
}

// Controls of the grid library that keep their own read-only state: true when `child` is one.
bool SetOwnReadOnly(QWidget* child, bool readOnly) {
  if (auto* grid = qobject_cast<VelmGrid::TVedavoGrid*>(child)) {
    grid->SetEditorMode(false);
    grid->SetOptionOn(VelmGrid::pvgEditing, WritableAgain(grid, readOnly, grid->OptionOn(VelmGrid::pvgEditing)));
  } else if (auto* spin = dynamic_cast<VelmGrid::TCustomVelmSpinEdit*>(child)) {
    spin->SetReadOnly(!WritableAgain(spin, readOnly, !spin->ReadOnly()));
  } else if (auto* mask = dynamic_cast<VelmGrid::TCustomVelmIPMask*>(child)) {
    mask->SetReadOnly(!WritableAgain(mask, readOnly, !mask->ReadOnly()));
  } else if (auto* address = dynamic_cast<VelmGrid::TCustomVelmIPAddress*>(child)) {
    address->SetReadOnly(!WritableAgain(address, readOnly, !address->ReadOnly()));
  } else {
    return false;
  }
  return true;
}
}  // namespace

void SetReadOnly(QWidget* parent, bool readOnly) {
  if (!parent) return;
  for (QWidget* child : directChildren(parent)) {
    if (SetOwnReadOnly(child, readOnly)) continue;
    SetReadOnly(child, readOnly);
    if (qobject_cast<QComboBox*>(child) || qobject_cast<QCheckBox*>(child) || qobject_cast<QRadioButton*>(child)) {
      child->setEnabled(!readOnly);
      continue;
    }
    const int index = child->metaObject()->indexOfProperty("readOnly");
    if (index >= 0 && child->metaObject()->property(index).isWritable()) child->setProperty("readOnly", readOnly);
  }
}

void SetHintText(QWidget* control, bool condition, const QString& text) {
  if (control) control->setToolTip(condition ? text : QString());
}

void SyncControl(QLineEdit* edit, QString& text, bool store) {
  if (store) edit->setText(text);
  else text = edit->text().trimmed();
}

void SyncControl(QSpinBox* spin, int& value, bool store) {
  if (store) spin->setValue(value);
  else value = spin->value();
}

void SyncControl(QCheckBox* box, bool& flag, bool store) {
  if (store) box->setChecked(flag);
  else flag = box->isChecked();
}

void LimitMemoLength(QPlainTextEdit* memo, int limit) {
  QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [memo, limit] {
    const QString text = memo->toPlainText();
    if (text.size() <= limit) return;
    const QSignalBlocker block(memo);
    memo->setPlainText(text.left(limit));
    memo->moveCursor(QTextCursor::End);
  });
}

int GetPitchVBetweenControls(const QWidget* upper, const QWidget* lower) {
  return lower->y() - upper->y() - upper->height();
}

void AttachForm(QWidget* holder, QWidget* form, bool show) {
  form->setParent(holder);
  form->setWindowFlags(Qt::Widget | Qt::FramelessWindowHint);
  form->setGeometry(0, 0, holder->width(), holder->height());
  if (show) form->show();
}

// --- Lists ---

void GetArrayValues(const QStringList& values, qtvcl::StringList& list) {
  list.Clear();
  for (const QString& v : values) list.Add(v);
}

void GetArrayValuesWitdIds(const QStringList& values, qtvcl::StringList& list) {
  list.Clear();
  for (int i = 0; i < values.size(); ++i) list.Add(values[i], i);
}

void GetArrayValuesWithIdsRevert(const QStringList& values, qtvcl::StringList& list) {
  list.Clear();
  for (int i = int(values.size()) - 1; i >= 0; --i) list.Add(values[i], i);
}

void GetFilteredArrayValuesWithIds(const QStringList& values, qtvcl::StringList& list, const QList<int>& excluded) {
  list.Clear();
  for (int i = 0; i < values.size(); ++i)
    if (!excluded.contains(i)) list.Add(values[i], i);
}

void GetNameValuePairs(const QList<TNameValuePair>& pairs, qtvcl::StringList& list) {
  list.Clear();
  for (const auto& p : pairs) list.Add(p.Name, p.Value);
}

void GetArraySecondsValues(const QList<quint64>& seconds, qtvcl::StringList& list) {
  static const char* const units[] = {"weeks ", "days ", "hours ", "minutes ", "seconds "};
  list.Clear();
  for (quint64 s : seconds) {
    quint64 parts[5];
    SplitSecondsDaysWeeks(s, parts[0], parts[1], parts[2], parts[3], parts[4]);
    QString text;
    for (int u = 0; u < 5; ++u) {
      if (parts[u] == 0) continue;
      QString unit = QString::fromLatin1(units[u]);
      if (parts[u] == 1) unit.remove(unit.size() - 2, 1);  // drop the plural "s"
      text += QString::number(parts[u]) + QLatin1Char(' ') + unit;
    }
    list.Add(text);
  }
}

QLocale LocaleWithoutGroupSeparator() {
  QLocale locale;
  locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
  return locale;
}

void GetArrayMSecValues(const QList<quint64>& msecs, qtvcl::StringList& list, bool inMilliseconds) {
  list.Clear();
  const QLocale locale = LocaleWithoutGroupSeparator();
  for (quint64 ms : msecs) {
    if (inMilliseconds) list.Add(QString::number(ms) + QStringLiteral(" ms"));
    else list.Add(locale.toString(double(ms) / 1000.0, 'g', 15) + QStringLiteral(" seconds"));
  }
}

int IndexInStringArray(const QStringList& array, const QString& text) { return int(array.indexOf(text)); }

int IndexInStringArrayDef(const QStringList& array, const QString& text, int def) {
  const int i = IndexInStringArray(array, text);
  return i < 0 ? def : i;
}

int IndexInIntegerArray(const QList<int>& array, int value) { return int(array.indexOf(value)); }

int IndexInIntegerArrayDef(const QList<int>& array, int value, int def) {
  const int i = IndexInIntegerArray(array, value);
  return i < 0 ? def : i;
}

// --- Texts ---

int PostfixInc(int& counter) { return counter++; }

QString IntToStrWithLeadingZeros(qint64 number, int length) {
  QString digits = QString::number(number < 0 ? -number : number);
  const int width = number < 0 ? length - 1 : length;
  if (digits.size() < width) digits.prepend(QString(width - digits.size(), QLatin1Char('0')));
  return number < 0 ? QLatin1Char('-') + digits : digits;
}

QString ReplaceCharacters(const QString& text, const QSet<uchar>& set, QChar newChar) {
  QString out = text;
  for (qsizetype i = 0; i < out.size(); ++i) {
    unsigned char b;
    if (CodePage1252::ByteOf(out[i], b) && set.contains(b)) out[i] = newChar;
  }
  return TextRules::TrimLeft(out);
}

bool StrCompareByMask(const QString& text, const QString& mask, bool fileNameMode) {
  if ((text.isEmpty() && mask.isEmpty()) || mask == QLatin1String("*") ||
      (mask == QLatin1String("*.*") && text.contains(QLatin1Char('.'))))
    return true;
  if (!mask.contains(QLatin1Char('*')) && !mask.contains(QLatin1Char('?'))) {
    if (fileNameMode ? QString::compare(text, mask, Qt::CaseInsensitive) == 0 : text.contains(mask)) return true;
  }
  if (mask.isEmpty()) return false;
  QStringList tokens;
  for (qsizetype i = 0; i < mask.size();) {
    if (mask[i] == QLatin1Char('*') || mask[i] == QLatin1Char('?')) {
      tokens << QString(mask[i++]);
      continue;
    }
    qsizetype j = i;
    while (j < mask.size() && mask[j] != QLatin1Char('*') && mask[j] != QLatin1Char('?')) ++j;
    tokens << mask.mid(i, j - i);
    i = j;
  }
  qsizetype p = 0;
  bool star = false;
  for (const QString& t : tokens) {
    if (t == QLatin1String("?")) {
      if (p >= text.size()) return false;
      ++p;
    } else if (t == QLatin1String("*")) {
      star = true;
    } else if (star) {
      const qsizetype at = text.indexOf(t, p);
      if (at < 0) return false;
      p = at + t.size();
      star = false;
    } else {
      if (text.mid(p, t.size()) != t) return false;
      p += t.size();
    }
  }
  return star || p == text.size();
}

void ConcatenateStr(QString& text, const QString& addition, QChar separator) {
  if (addition.isEmpty()) return;
  if (text.isEmpty()) text = addition;
  else text += separator + addition;
}

QString ExtractVal(QString& text, QChar separator, bool skipEmpty, bool trim) {
  for (;;) {
    const qsizetype at = text.indexOf(separator);
    QString value = at < 0 ? text : text.left(at);
    text = at < 0 ? QString() : text.mid(at + 1);
    if (trim) value = TextRules::Trim(value);
    if (!value.isEmpty() || !skipEmpty || text.isEmpty()) return value;
  }
}

QString ConvertToUtf8(const QString& text) { return CodePage1252::ToUnicode(text.toUtf8()); }

QByteArray MStrDup(const QString& text) { return CodePage1252::FromUnicode(text).left(text.size()); }

QString RawByteStringToWideString(const QByteArray& bytes) { return CodePage1252::ToUnicode(bytes); }

void UnixText2Strings(qtvcl::StringList& list, const QString& text) {
  QString t = text;
  t.replace(QLatin1String("\n"), QLatin1String("\r\n"));
  list.SetText(t);
}

QString Strings2UnixText(const qtvcl::StringList& list) {
  QString t = list.Text();
  t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  return t;
}

QString GetDateFormatWOYear(const QString& dateFormat) {
  auto isDM = [](QChar c) { return c == QLatin1Char('d') || c == QLatin1Char('D') || c == QLatin1Char('m') || c == QLatin1Char('M'); };
  qsizetype first = -1, last = -1;
  for (qsizetype i = 0; i < dateFormat.size(); ++i) {
    if (isDM(dateFormat[i])) {
      if (first < 0) first = i;
      last = i;
    }
  }
  if (first < 0) return QString();
  return dateFormat.mid(first, last - first + 1);
}

QString GetTimeFormatForTimePicker() {
  const QString f = QLocale().timeFormat(QLocale::ShortFormat).toUpper();
  // Twelve hours with the AM/PM marker ("AP"; "t" would be the time zone).
  return (f.contains(QLatin1String("AP")) || f.contains(QLatin1String("AM"))) ? QStringLiteral("hh:mm AP")
                                                                             : QStringLiteral("HH:mm");
}

void WriteAllText(const QString& text, const QString& path) {
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) throw EFCreateError(QStringLiteral("Cannot create file %1: %2").arg(path, f.errorString()));
  if (f.write(CodePage1252::FromUnicode(text)) < 0 || !f.commit())
    throw EInOutError(QStringLiteral("Cannot write %1: %2").arg(path, f.errorString()));
}

bool FindFiles(const QString& pathMask, qtvcl::StringList& list) {
  const qsizetype slash = pathMask.lastIndexOf(QLatin1Char('/'));
  const QString folder = slash < 0 ? QString() : pathMask.left(slash + 1);
  const QString pattern = slash < 0 ? pathMask : pathMask.mid(slash + 1);
  const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
  const QStringList names = dir.entryList(QStringList{pattern}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  for (const QString& n : names) list.Add(folder + n);
  return !names.isEmpty();
}

// --- Durations ---

QString DurationAsStr(const QDateTime& start, const QDateTime& now, QChar delimiter, bool alwaysShowHours) {
  qint64 diff = start.msecsTo(now);
  if (diff < 0) diff = -diff;
  const qint64 days = diff / 86400000;
  const qint64 rest = (diff % 86400000) / 1000;
  QString out;
  if (days == 1) out = QStringLiteral("1 day ");
  else if (days > 1) out = QString::number(days) + QStringLiteral(" days ");
  const qint64 h = rest / 3600, m = (rest / 60) % 60, s = rest % 60;
  if (h != 0 || alwaysShowHours) out += TextRules::Format(QStringLiteral("%.2d%s"), {h, QString(delimiter)});
  out += TextRules::Format(QStringLiteral("%.2d%s%.2d"), {m, QString(delimiter), s});
  return out;
}

QString DurationToStr(qint64 durationMSecs, QChar delimiter) {
  const QDateTime zero = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
  return DurationAsStr(zero, zero.addMSecs(durationMSecs), delimiter, false);
}

qint64 SecondsToTime(quint64 seconds) { return qint64(seconds) * 1000; }

QString SecondsToStr(quint64 seconds, QChar delimiter) { return DurationToStr(SecondsToTime(seconds), delimiter); }

QString SecondsToStrHMS(quint64 seconds, QChar delimiter) {
  quint64 h, m, s;
  SplitSeconds(seconds, h, m, s);
  const QString d(delimiter);
  return TextRules::Format(QStringLiteral("%.2d%s%.2d%s%.2d"),
                           {QVariant::fromValue<qulonglong>(h), d, QVariant::fromValue<qulonglong>(m), d,
                            QVariant::fromValue<qulonglong>(s)});
}

QString SmartSecondsToStrHMS(quint64 seconds) {
  const QString f = QLocale().timeFormat(QLocale::ShortFormat);
  QChar sep = QLatin1Char(':');
  for (QChar c : f) {
    if (!c.isLetter() && !c.isSpace()) {
      sep = c;
      break;
    }
  }
  return SecondsToStrHMS(seconds, sep);
}

void SplitSeconds(quint64 seconds, quint64& hours, quint64& minutes, quint64& secs) {
  hours = seconds / 3600;
  minutes = (seconds / 60) % 60;
  secs = seconds % 60;
}

void SplitSecondsDaysWeeks(quint64 seconds, quint64& weeks, quint64& days, quint64& hours, quint64& minutes, quint64& secs) {
  weeks = seconds / 604800;
  days = (seconds / 86400) % 7;
  hours = (seconds / 3600) % 24;
  minutes = (seconds / 60) % 60;
  secs = seconds % 60;
}

QString MinutesToFormattedString(quint64 minutes) {
  const quint64 days = minutes / 1440, hours = (minutes % 1440) / 60, mins = minutes % 60;
  QString out;
  if (days > 0) out += QStringLiteral(" %1 day%2").arg(days).arg(days > 1 ? QStringLiteral("s") : QString());
  if (hours > 0 || (mins > 0 && days > 0))
    out += QStringLiteral(" %1 hour%2").arg(hours).arg(hours > 1 ? QStringLiteral("s") : QString());
  if (hours > 0 || mins > 0) out += QStringLiteral(" %1 minute%2").arg(mins).arg(mins > 1 ? QStringLiteral("s") : QString());
  return out;
}

QDateTime GMTToLocalTime(const QDateTime& gmt) {
  QDateTime utc = gmt;
  utc.setTimeSpec(Qt::UTC);
  return utc.toLocalTime();
}

// --- Versions ---

int GetNextVerPart(QString& version) {
  const qsizetype dot = version.indexOf(QLatin1Char('.'));
  const QString part = dot < 0 ? version : version.left(dot);
  version = dot < 0 ? QString() : version.mid(dot + 1);
  bool ok = false;
  const int v = part.toInt(&ok, 10);
  return ok ? v : 0;
}

int CompareVersion(const QString& version1, const QString& version2) {
  QString v1 = version1, v2 = version2;
  for (;;) {
    const bool done = v1.isEmpty() && v2.isEmpty();
    const int p1 = GetNextVerPart(v1), p2 = GetNextVerPart(v2);
    if (p1 != p2) return p1 < p2 ? -1 : 1;
    if (done || (v1.isEmpty() && v2.isEmpty())) return 0;
  }
}

// --- Integer list ---

int TIntegerList::AddInteger(qint32 value) {
  FItems.push_back(value);
  return Count() - 1;
}

qint32 TIntegerList::GetIntItem(int index) const {
  Q_ASSERT_X(index >= 0 && index < Count(), "TIntegerList", "index out of range");
  return FItems.at(size_t(index));
}

void TIntegerList::SetIntItem(int index, qint32 value) { FItems.at(size_t(index)) = value; }

int TIntegerList::IndexOfInteger(qint32 value) const {
  auto it = std::find(FItems.begin(), FItems.end(), value);
  return it == FItems.end() ? -1 : int(it - FItems.begin());
}

TIntegerList& TIntegerList::Clone(TIntegerList& target) const {
  if (&target != this) target.FItems = FItems;
  return target;
}

void TIntegerList::SortList() { std::sort(FItems.begin(), FItems.end()); }

void TIntegerList::Delete(int index) { FItems.erase(FItems.begin() + index); }

// --- Temporary files ---

QString GetVelmLocalAppTempFolder() {
  const QString folder = GetLocalAppDataFolder() + QStringLiteral("Vedavo/Velm Administrator/Temp/");
  if (QDir().mkpath(folder)) return folder;
  return GetProgramFolder();
}

QString GetLocalTempFileName(const QString& suggestedName) {
  const QString folder = GetVelmLocalAppTempFolder();
  const QString path = folder + suggestedName;
  if (!QFileInfo::exists(path)) return path;
  QTemporaryFile f(folder + suggestedName + QStringLiteral(".XXXXXX"));
  f.setAutoRemove(false);
  if (!f.open()) return path;
  return f.fileName();
}
