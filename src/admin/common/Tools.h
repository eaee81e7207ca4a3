// Small operations shared by VelmAdmin's windows: message delivery to every window, enabling
// control trees, lists from constant arrays, duration and version texts, an integer list and
// the temporary folder.
#pragma once

#include "AdminKitExport.h"
#include "qtvcl/StringList.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QSet>
#include <QString>
#include <QStringList>

#include <stdexcept>
#include <vector>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QWidget;
struct QMetaObject;

// Raised by file operations that the system refuses.
class VELM_ADMINKIT_EXPORT EInOutError : public std::runtime_error {
public:
  explicit EInOutError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
  QString Message() const { return m_message; }

private:
  QString m_message;
};

// Raised when a file cannot be created.
class VELM_ADMINKIT_EXPORT EFCreateError : public EInOutError {
public:
  using EInOutError::EInOutError;
};

// --- Window messages ---
VELM_ADMINKIT_EXPORT void DeliverMessageToAllApplicationWindows(quint32 msg, qintptr wParam, qintptr lParam, bool wait);
VELM_ADMINKIT_EXPORT QString FormatMessage(quint32 msg, qintptr wParam, qintptr lParam);

// --- Controls ---
// Colour-adjustable classes, by class name (a control inheriting one of them qualifies).
VELM_ADMINKIT_EXPORT void AddColorAdjustableControlClass(const QMetaObject* cls);
VELM_ADMINKIT_EXPORT void AddColorAdjustableControlClasses(const QList<const QMetaObject*>& classes);
VELM_ADMINKIT_EXPORT bool IsControlColorAdjustable(const QWidget* control);
VELM_ADMINKIT_EXPORT void EnableWinControl(QWidget* control, bool enable);
VELM_ADMINKIT_EXPORT void DisableWinControl(QWidget* control);
VELM_ADMINKIT_EXPORT void EnableWinControlExcl(QWidget* control, bool enable, const QList<const QMetaObject*>& excluded);
VELM_ADMINKIT_EXPORT void EnableControlsNonRecursive(const QList<QWidget*>& controls, bool enable);
VELM_ADMINKIT_EXPORT void ShowHideControlsFromArray(const QList<QWidget*>& controls, bool visible);
// Combo boxes, check boxes and radio buttons are disabled; widgets with a readOnly property
// (edits, memos, spin edits, address edits) become read-only.
VELM_ADMINKIT_EXPORT void SetReadOnly(QWidget* parent, bool readOnly = true);
VELM_ADMINKIT_EXPORT void SetHintText(QWidget* control, bool condition, const QString& text);
VELM_ADMINKIT_EXPORT void SyncControl(QLineEdit* edit, QString& text, bool store);
VELM_ADMINKIT_EXPORT void SyncControl(QSpinBox* spin, int& value, bool store);
VELM_ADMINKIT_EXPORT void SyncControl(QCheckBox* box, bool& flag, bool store);
// The memo holds at most `limit` characters, also while typing.
VELM_ADMINKIT_EXPORT void LimitMemoLength(QPlainTextEdit* memo, int limit);
VELM_ADMINKIT_EXPORT int GetPitchVBetweenControls(const QWidget* upper, const QWidget* lower);
// Embeds form in holder (no border, filling it) and shows it unless told not to.
VELM_ADMINKIT_EXPORT void AttachForm(QWidget* holder, QWidget* form, bool show = true);
// A new form of class F owned by ownerForm, embedded in holder.
template <class F>
F* CreateAttachedFormNoShow(QWidget* ownerForm, QWidget* holder) {
  F* form = new F(ownerForm);
  AttachForm(holder, form, false);
  return form;
}
template <class F>
F* CreateAttachedForm(QWidget* ownerForm, QWidget* holder) {
  F* form = CreateAttachedFormNoShow<F>(ownerForm, holder);
  form->show();
  return form;
}

// --- Lists from constant arrays (the list is cleared first; ids ride as the objects) ---
struct TNameValuePair {
  QString Name;
  qint32 Value;
};
VELM_ADMINKIT_EXPORT void GetArrayValues(const QStringList& values, qtvcl::StringList& list);
VELM_ADMINKIT_EXPORT void GetArrayValuesWitdIds(const QStringList& values, qtvcl::StringList& list);
VELM_ADMINKIT_EXPORT void GetArrayValuesWithIdsRevert(const QStringList& values, qtvcl::StringList& list);
VELM_ADMINKIT_EXPORT void GetFilteredArrayValuesWithIds(const QStringList& values, qtvcl::StringList& list,
                                                        const QList<int>& excluded);
VELM_ADMINKIT_EXPORT void GetNameValuePairs(const QList<TNameValuePair>& pairs, qtvcl::StringList& list);
VELM_ADMINKIT_EXPORT void GetArraySecondsValues(const QList<quint64>& seconds, qtvcl::StringList& list);
// The user's locale for numbers shown to them: its decimal separator, never a thousands separator.
VELM_ADMINKIT_EXPORT QLocale LocaleWithoutGroupSeparator();
VELM_ADMINKIT_EXPORT void GetArrayMSecValues(const QList<quint64>& msecs, qtvcl::StringList& list, bool inMilliseconds);

VELM_ADMINKIT_EXPORT int IndexInStringArray(const QStringList& array, const QString& text);
VELM_ADMINKIT_EXPORT int IndexInStringArrayDef(const QStringList& array, const QString& text, int def);
VELM_ADMINKIT_EXPORT int IndexInIntegerArray(const QList<int>& array, int value);
VELM_ADMINKIT_EXPORT int IndexInIntegerArrayDef(const QList<int>& array, int value, int def);

// --- Texts ---
VELM_ADMINKIT_EXPORT int PostfixInc(int& counter);
VELM_ADMINKIT_EXPORT QString IntToStrWithLeadingZeros(qint64 number, int length);
// Replaces characters whose single byte in Windows-1252 is in the set, then trims leading blanks.
VELM_ADMINKIT_EXPORT QString ReplaceCharacters(const QString& text, const QSet<uchar>& set, QChar newChar);
VELM_ADMINKIT_EXPORT bool StrCompareByMask(const QString& text, const QString& mask, bool fileNameMode);
VELM_ADMINKIT_EXPORT void ConcatenateStr(QString& text, const QString& addition, QChar separator);
VELM_ADMINKIT_EXPORT QString ExtractVal(QString& text, QChar separator, bool skipEmpty, bool trim);
VELM_ADMINKIT_EXPORT QString ConvertToUtf8(const QString& text);
// 8-bit copy (Windows-1252) of at most text.size() bytes.
VELM_ADMINKIT_EXPORT QByteArray MStrDup(const QString& text);
VELM_ADMINKIT_EXPORT QString RawByteStringToWideString(const QByteArray& bytes);
VELM_ADMINKIT_EXPORT void UnixText2Strings(qtvcl::StringList& list, const QString& text);
VELM_ADMINKIT_EXPORT QString Strings2UnixText(const qtvcl::StringList& list);
VELM_ADMINKIT_EXPORT QString GetDateFormatWOYear(const QString& dateFormat);
VELM_ADMINKIT_EXPORT QString GetTimeFormatForTimePicker();
// Writes text (Windows-1252) as the whole file; raises EFCreateError when the file cannot be
// created, EInOutError when it cannot be written.
VELM_ADMINKIT_EXPORT void WriteAllText(const QString& text, const QString& path);
// Appends folder + name of every file matching the mask's file part; true when any matched.
VELM_ADMINKIT_EXPORT bool FindFiles(const QString& pathMask, qtvcl::StringList& list);

// --- Durations (times are milliseconds) ---
VELM_ADMINKIT_EXPORT QString DurationAsStr(const QDateTime& start, const QDateTime& now, QChar delimiter, bool alwaysShowHours);
VELM_ADMINKIT_EXPORT QString DurationToStr(qint64 durationMSecs, QChar delimiter);
VELM_ADMINKIT_EXPORT qint64 SecondsToTime(quint64 seconds);
VELM_ADMINKIT_EXPORT QString SecondsToStr(quint64 seconds, QChar delimiter);
VELM_ADMINKIT_EXPORT QString SecondsToStrHMS(quint64 seconds, QChar delimiter);
VELM_ADMINKIT_EXPORT QString SmartSecondsToStrHMS(quint64 seconds);
VELM_ADMINKIT_EXPORT void SplitSeconds(quint64 seconds, quint64& hours, quint64& minutes, quint64& secs);
VELM_ADMINKIT_EXPORT void SplitSecondsDaysWeeks(quint64 seconds, quint64& weeks, quint64& days, quint64& hours,
                                                quint64& minutes, quint64& secs);
VELM_ADMINKIT_EXPORT QString MinutesToFormattedString(quint64 minutes);
VELM_ADMINKIT_EXPORT QDateTime GMTToLocalTime(const QDateTime& gmt);

// --- Versions ---
VELM_ADMINKIT_EXPORT int CompareVersion(const QString& version1, const QString& version2);
VELM_ADMINKIT_EXPORT int GetNextVerPart(QString& version);

// --- Integer list ---
class VELM_ADMINKIT_EXPORT TIntegerList {
public:
  int Count() const { return int(FItems.size()); }
  int AddInteger(qint32 value);
  qint32 GetIntItem(int index) const;
  void SetIntItem(int index, qint32 value);
  qint32 IntItems(int index) const { return GetIntItem(index); }
  int IndexOfInteger(qint32 value) const;
  TIntegerList& Clone(TIntegerList& target) const;
  void SortList();
  void Clear() { FItems.clear(); }
  void Delete(int index);

private:
  std::vector<qint32> FItems;
};

// --- Temporary files ---
VELM_ADMINKIT_EXPORT QString GetVelmLocalAppTempFolder();
VELM_ADMINKIT_EXPORT QString GetLocalTempFileName(const QString& suggestedName);
