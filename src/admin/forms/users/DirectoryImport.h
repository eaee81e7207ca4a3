// The directory import without its window: the property map (one formula per user property),
// map files, loading a source's columns, the checks before an import and the import run into
// the users window's editing copies (nothing is sent to the system).
#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "forms/users/UsersGrid.h"
#include "forms/users/VelmMapping.h"

class TImportSource;
class TConflictList;

enum TProfileType { ptUser = 0, ptAdmin = 1, ptPaging = 2, ptCallRec = 3 };
QString ProfileTypeName(TProfileType t);

class TImportStatistics;  // the program's import counters (imported, updated, rows)

// The answer of the missing-profile question.
struct TMissingProfileAnswer {
  bool Create = false;
  bool DoNotAsk = false;
};

class TDirectoryImport {
public:
  explicit TDirectoryImport(const TEditedLists& lists, TConflictList* conflicts = nullptr);
  ~TDirectoryImport();

  // The map rows: the 23 import properties, then the custom properties.
  const QStringList& Properties() const { return FProperties; }
  QStringList Formulas;  // one per property
  // The data type (0 CSV, 1 ODBC, 2 LDAP, 3 Exchange Server); only CSV has a source.
  int SourceType = 0;
  QString SourceFile;
  QStringList SourceColumns;
  std::vector<QStringList> Sample;  // up to two data rows

  // Loads a source's columns and sample; formulas naming missing columns are emptied, empty
  // formulas of properties that are column names are mapped to them. False with the error; a
  // data type other than CSV loads nothing and leaves the formulas.
  bool LoadSourceData(const QString& fileName, QString* error);
  bool LoadMap(const QString& fileName, QString* error);
  bool SaveMap(const QString& fileName, QString* error) const;

  // The checks before a run; false with the error. Duplicates: (id, count) of IDs used more
  // than once (ignoring case), which the caller shows before going on.
  bool CheckFormulas(QString* error);
  bool CheckUniqueIds(std::vector<std::pair<QString, int>>& duplicates, QString* error);
  int SourceRows = 0;  // data rows counted by CheckUniqueIds

  // The run. fieldFlags: per property, whether an existing user's value is updated (the ID's is
  // ignored). Stops before the next row when cancel() answers true. A row that fails stops the
  // run with its error; the rows before stay imported. False with the error then.
  bool ImportNew = true;
  bool UpdateExisting = true;
  std::vector<bool> FieldFlags;
  std::function<TMissingProfileAnswer(TProfileType, const QString& name, bool createSelected)> AskMissingProfile;
  std::function<bool()> Cancelled;
  std::function<void()> Step;
  bool ImportFromSource(TImportStatistics& stats, QString* error);

  // Limits of the reader for this import (tests lower them).
  int MaxFieldBytes = 64 << 10;

private:
  std::unique_ptr<TImportSource> MakeSource(QString* error) const;
  void AssignProfile(TVelmUser& user, TProfileType kind, const QString& value);

  TEditedLists FLists;
  TConflictList* FConflicts;
  QStringList FProperties;
  TMappingInterpreter FInterpreter;
  std::array<TMissingProfileAnswer, 4> FMissing{};
};
