// Helpers shared by many windows: string grid widths (autofit, stretch, total width), character
// filters for edits and texts, date comparison with a tolerance, string splitting.
#pragma once

#include "AdminKitExport.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <vector>

class QLineEdit;
class QPlainTextEdit;
class QDateTimeEdit;

namespace VelmGrid {

class TCustomDrawGrid;
class TStringGrid;
class TVelmStringGrid;

// A set of 8-bit characters; a character above 255 is never a member.
class VELM_ADMINKIT_EXPORT TCharSet {
 public:
  TCharSet() = default;
  TCharSet(const char* chars);
  TCharSet(std::initializer_list<char> chars);
  static TCharSet Range(char from, char to);
  TCharSet& operator+=(const TCharSet& other);
  TCharSet operator+(const TCharSet& other) const {
    TCharSet r = *this;
    r += other;
    return r;
  }
  void Include(QChar ch);
  bool Contains(QChar ch) const;
  bool operator==(const TCharSet& other) const;
  bool IsEmpty() const;

 private:
  bool FBits[256] = {};
};
using TEditorFilter = TCharSet;
using TStringArray = std::vector<QString>;

// Grid widths.
VELM_ADMINKIT_EXPORT void AutofitGridColumns(TVelmStringGrid* grid);
VELM_ADMINKIT_EXPORT void AutofitColumn(TVelmStringGrid* grid, int colNum);
VELM_ADMINKIT_EXPORT void StretchGridColumns(TCustomDrawGrid* grid);
VELM_ADMINKIT_EXPORT void AjustColWith(TCustomDrawGrid* grid, int colNum, const QString& text);
VELM_ADMINKIT_EXPORT int GetGridWidth(TCustomDrawGrid* grid);
VELM_ADMINKIT_EXPORT int GetGridClientAreaWidth(TCustomDrawGrid* grid);
// Width a text needs in the grid's font (the fit margin included).
VELM_ADMINKIT_EXPORT int GridTextFitWidth(TCustomDrawGrid* grid, const QString& text);

// Text filters.
VELM_ADMINKIT_EXPORT bool CheckString(const QString& text, const TCharSet& filter, QString& errorSymb);
VELM_ADMINKIT_EXPORT QString FilterStr(const QString& text, const TCharSet& allowedChars, int maxLength);
VELM_ADMINKIT_EXPORT QString FilterStrToIntStr(const QString& text, int maxLength);
VELM_ADMINKIT_EXPORT QString FilterStrToIntStr(QLineEdit* edit);
// A memo that takes at most maxLength characters: what is typed or pasted beyond them is dropped
// at the caret, the text already there stays.
VELM_ADMINKIT_EXPORT void LimitPlainTextLength(QPlainTextEdit* edit, int maxLength);
VELM_ADMINKIT_EXPORT QString DelAmp(const QString& s);
VELM_ADMINKIT_EXPORT int SymbolCount(const QString& s, QChar ch);
VELM_ADMINKIT_EXPORT QString RemoveRestrictedSymbolsFromEditControl(QLineEdit* edit, const TCharSet& allowedChars);

// Dates as day numbers with the time of day as fraction (day 0 = 30 December 1899).
VELM_ADMINKIT_EXPORT int CompareDates(double d1, double d2);
VELM_ADMINKIT_EXPORT bool DateInRange(double d, double dateFrom, double dateTo);
VELM_ADMINKIT_EXPORT double ExtractDateTime(double datePart, double timePart);
VELM_ADMINKIT_EXPORT double ExtractDateTime(const QDateTimeEdit* datePicker, const QDateTimeEdit* timePicker);
VELM_ADMINKIT_EXPORT double DateTimeToDays(const QDateTime& dt);
VELM_ADMINKIT_EXPORT QDateTime DaysToDateTime(double days);

// Strings.
VELM_ADMINKIT_EXPORT int SplitString2(const QString& source, TStringArray& dest, QChar delim, bool trimLastEmpty);
VELM_ADMINKIT_EXPORT void StringsToStringArray(const QStringList& strings, TStringArray& dest);

}  // namespace VelmGrid
