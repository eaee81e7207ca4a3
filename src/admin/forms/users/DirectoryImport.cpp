/*
 * Turns a CSV directory into user records: one formula per user property is evaluated against a
 * row, and the results go into the edited user and profile lists. LoadSourceData reads the columns
 * and a small sample and maps matching names, while LoadMap and SaveMap keep the formulas in an
 * INI-style text file. CheckFormulas and CheckUniqueIds are dry runs that read the source but
 * leave the lists alone; ImportFromSource does the writing. These three open their own source
 * through MakeSource and share FInterpreter, which gets the headers first and then the current row
 * before a formula is evaluated.
 */
#include "core/ServerRecords.h"
#include "forms/users/DirectoryImport.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <map>
#include <utility>
#include <vector>

#include "core/CallRecProfiles.h"
#include "core/CentralServices.h"
#include "core/CustomProperties.h"
#include "core/PagingGroups.h"
#include "core/VelmProfiles.h"
#include "forms/users/ImportSources.h"
#include "qtvcl/CodePage1252.h"

namespace {

// Indexed by the TProfileType value, so the order has to follow the enum: ptUser 0 up to ptCallRec
// 3.
const char* const kDirProfileTypeNames[] = {"User Profile", "Admin Profile", "Paging Profile", "Recording Profile"};

// The column names a formula refers to ("<" up to ">", escapes not considered).
QStringList DirFormulaReferences(const QString& formula) {
  QStringList names;
  qsizetype at = 0;
  while ((at = formula.indexOf(QLatin1Char('<'), at)) >= 0) {
    // For "<First Name>.<Last Name>" the first pair is found at 0 and 11, giving the 10 characters
    // "First Name"; the scan goes on at 12. An opening bracket without a closing one ends it.
    const qsizetype close = formula.indexOf(QLatin1Char('>'), at + 1);
    if (close < 0) break;
    names << formula.mid(at + 1, close - at - 1);
    at = close + 1;
  }
  return names;
}

// Map files are text in the system's 8-bit code page. One holding a character the code page
// lacks (a source path, a formula's literal) is written in UTF-8 instead, so that nothing is
// lost; reading takes UTF-8 when the bytes are valid UTF-8, else the code page.
QByteArray MapFileBytes(const QString& text) {
  for (const QChar c : text) {
    unsigned char byte = 0;
    // One such character switches the whole file to UTF-8, so a file never mixes the two
    // encodings.
    if (!qtvcl::CodePage1252::ByteOf(c, byte)) return text.toUtf8();
  }
  return qtvcl::CodePage1252::FromUnicode(text);
}

QString MapFileText(const QByteArray& bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString text = utf8(bytes);
  if (utf8.hasError()) return qtvcl::CodePage1252::ToUnicode(bytes);
  // A byte order mark left in front of "[MapMain]" would keep that line from being recognised as a
  // section header.
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
  return text;
}

// The sections of a map file as the platform's INI reader sees them: names without regard to
// case, keys trimmed, values as written, the first of a repeated key counting.
struct TMapFile {
  std::vector<std::pair<QString, std::vector<std::pair<QString, QString>>>> Sections;
  // A missing section yields a shared empty list, so callers can loop over the result without a
  // check. The reference to a found section lives as long as the map.
  const std::vector<std::pair<QString, QString>>& Section(const QString& name) const {
    static const std::vector<std::pair<QString, QString>> none;
    for (const auto& s : Sections)
      if (s.first.compare(name, Qt::CaseInsensitive) == 0) return s.second;
    return none;
  }
  // Gives a null string when the section or key is missing; LoadMap relies on that failing the
  // number conversion of SourceType.
  QString Value(const QString& section, const QString& key) const {
    for (const auto& [k, v] : Section(section))
      if (k.compare(key, Qt::CaseInsensitive) == 0) return v;
    return QString();
  }
};

TMapFile ReadMapFile(const QString& text) {
  TMapFile map;
  // Points into map.Sections, whose growth may move the elements. That is harmless because the
  // pointer is set anew at every section header, the one place where the vector grows.
  std::vector<std::pair<QString, QString>>* current = nullptr;
  for (QString line : text.split(QLatin1Char('\n'))) {
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    const QString t = line.trimmed();
    if (t.startsWith(QLatin1Char('[')) && t.indexOf(QLatin1Char(']')) > 0) {
      const QString name = t.mid(1, t.indexOf(QLatin1Char(']')) - 1).trimmed();
      current = nullptr;
      // A section name that comes up again continues the earlier section, so its keys are still
      // checked for repeats against the first part.
      for (auto& s : map.Sections)
        if (s.first.compare(name, Qt::CaseInsensitive) == 0) current = &s.second;
      if (!current) current = &map.Sections.emplace_back(name, std::vector<std::pair<QString, QString>>{}).second;
      continue;
    }
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // Skips lines before the first section, comment lines and lines without an equals sign.
    if (!current || t.startsWith(QLatin1Char(';')) || eq < 0) continue;
    const QString key = line.left(eq).trimmed();
    if (key.isEmpty()) continue;
    bool known = false;
    for (const auto& kv : *current) known = known || kv.first.compare(key, Qt::CaseInsensitive) == 0;
    // The value is everything after the first equals sign, untrimmed, so a formula may itself hold
    // "=" or begin with a space.
    if (!known) current->emplace_back(key, line.mid(eq + 1));
  }
  return map;
}

}  // namespace

QString ProfileTypeName(TProfileType t) { return QString::fromLatin1(kDirProfileTypeNames[t]); }

TDirectoryImport::TDirectoryImport(const TEditedLists& lists, TConflictList* conflicts)
    : FLists(lists), FConflicts(conflicts) {
  FProperties = constMandatoryPropertiesImport;
  if (FLists.EditedCustomProps)
    for (int i = 0; i < FLists.EditedCustomProps->Count(); ++i) FProperties << FLists.EditedCustomProps->CustomPropNames(i);
  // Formulas, FieldFlags and FProperties run in parallel by index. The other methods index them
  // without a size check, so whoever replaces Formulas or FieldFlags must keep the length.
  for (int i = 0; i < FProperties.size(); ++i) Formulas << QString();
  FieldFlags.assign(size_t(FProperties.size()), true);
}

TDirectoryImport::~TDirectoryImport() = default;

// Returns a checked but not yet opened source, or null with the reason in error, which may itself
// be null. The caller owns the result.
std::unique_ptr<TImportSource> TDirectoryImport::MakeSource(QString* error) const {
  if (SourceType != 0) {
    if (error) *error = QStringLiteral("Import from this source is not available in current version");
    return nullptr;
  }
  auto s = std::make_unique<TCSVImportSource>(SourceFile);
  s->Limits.MaxFieldBytes = MaxFieldBytes;
  if (!s->CheckSource()) {
    if (error)
      *error = QStringLiteral("File \"%1\" does not exist or can not be opened for reading").arg(SourceFile) +
               QStringLiteral("\r\n") + s->LastErrorText();
    return nullptr;
  }
  return s;
}

bool TDirectoryImport::LoadSourceData(const QString& fileName, QString* error) {
  SourceFile = fileName;
  SourceColumns.clear();
  Sample.clear();
  if (SourceType != 0) {
    // Called for its error text alone: for a type other than 0 it returns null. Leaving here also
    // skips the formula clean-up below.
    MakeSource(error);
    return false;
  }
  bool ok = true;
  if (auto s = MakeSource(error)) {
    if (s->OpenSource()) {
      s->GetHeaders(SourceColumns);
      while (!s->EOS() && Sample.size() < 2) {
        QStringList row;
        s->GetNextRow(row);
        Sample.push_back(row);
      }
      s->CloseSource();
    } else {
      ok = false;
      if (error) *error = s->LastErrorText();
    }
  } else {
    ok = false;
  }
  // Runs after a failed load too. SourceColumns is empty then, so a formula with a column
  // reference is cleared, while one made of literal text stays.
  for (QString& f : Formulas) {
    for (const QString& ref : DirFormulaReferences(f)) {
      if (!SourceColumns.contains(ref, Qt::CaseInsensitive)) {
        f.clear();
        break;
      }
    }
  }
  for (qsizetype i = 0; i < FProperties.size(); ++i) {
    // A formula that is already set wins over the automatic mapping. For an empty one the first
    // column with the property's name is taken, ignoring case: a column "id" serves the property
    // "ID".
    if (!Formulas[i].isEmpty()) continue;
    for (const QString& c : SourceColumns)
      if (c.compare(FProperties[i], Qt::CaseInsensitive) == 0) {
        Formulas[i] = ToFieldNameNotation(c);
        break;
      }
  }
  return ok;
}

bool TDirectoryImport::LoadMap(const QString& fileName, QString* error) {
  if (fileName.isEmpty() || !QFileInfo(fileName).isFile()) return false;
  QFile in(fileName);
  if (!in.open(QIODevice::ReadOnly)) return false;
  const TMapFile map = ReadMapFile(MapFileText(in.readAll()));
  // The source grids go first; the map's type and file replace the window's.
  SourceColumns.clear();
  Sample.clear();
  bool typeRead = false;
  const int type = map.Value(QStringLiteral("MapMain"), QStringLiteral("SourceType")).trimmed().toInt(&typeRead);
  // A missing or unreadable type counts as 0, the CSV source.
  SourceType = typeRead ? type : 0;
  // The result is not looked at: a map whose source file has gone still loads its formulas and
  // returns true, with the source's problem left in error.
  LoadSourceData(map.Value(QStringLiteral("MapMain"), QStringLiteral("Source")), error);
  // Applied after LoadSourceData, so the stored formulas replace the automatic mapping and are not
  // cleared for naming a missing column. Keys that match no property are ignored.
  for (const auto& [key, value] : map.Section(QStringLiteral("Map"))) {
    for (qsizetype i = 0; i < FProperties.size(); ++i)
      if (FProperties[i].compare(key, Qt::CaseInsensitive) == 0) Formulas[i] = value;
  }
  return true;
}

bool TDirectoryImport::SaveMap(const QString& fileName, QString* error) const {
  // One line per formula: a line break in one would be read back as another key.
  for (const QString& f : Formulas)
    if (f.contains(QLatin1Char('\r')) || f.contains(QLatin1Char('\n'))) {
      if (error) *error = QStringLiteral("A formula holds a line break: \"%1\"").arg(f);
      return false;
    }
  // Both values are filled in by a single arg call, so a "%1" inside the file path is kept as text
  // and not taken for a placeholder.
  QString text = QStringLiteral("[MapMain]\r\nVersion=1\r\nSourceType=%1\r\nSource=%2\r\n\r\n[Map]\r\n").arg(QString::number(SourceType), SourceFile);
  for (qsizetype i = 0; i < FProperties.size(); ++i) text += FProperties[i] + QLatin1Char('=') + Formulas[i] + QStringLiteral("\r\n");
  // QSaveFile writes to a temporary file and replaces the target at commit, so a failed write
  // leaves an earlier map as it was.
  QSaveFile out(fileName);
  if (!out.open(QIODevice::WriteOnly) || out.write(MapFileBytes(text)) < 0 || !out.commit()) {
    if (error) *error = out.errorString();
    return false;
  }
  return true;
}

// Tries every formula on the first data row alone. That finds formulas the interpreter rejects,
// but says nothing about values in later rows.
bool TDirectoryImport::CheckFormulas(QString* error) {
  auto s = MakeSource(error);
  if (!s) return false;
  if (!s->OpenSource()) {
    if (error) *error = s->LastErrorText();
    return false;
  }
  QStringList headers, row;
  if (!s->EOS()) s->GetHeaders(headers);
  FInterpreter.SetHeader(headers);
  // The end of the source is tested again once the header is consumed: a file with a header line
  // but no data ends here.
  if (s->EOS()) {
    if (error) *error = QStringLiteral("There is no user data in the source file. Please verify that the file contains user data.");
    return false;
  }
  s->GetNextRow(row);
  FInterpreter.SetSource(row);
  for (qsizetype i = 0; i < FProperties.size(); ++i) {
    try {
      FInterpreter.InterpretFormula(Formulas[i]);
    } catch (const EVelmMappingError& e) {
      if (error)
        *error = QStringLiteral("Syntax error in the source expression\r\nfor \"%1\" : %2").arg(FProperties[i], e.Message());
      return false;
    }
  }
  return true;
}

// Evaluates the ID formula for the whole source. On an error SourceRows keeps its earlier value
// and duplicates stays empty, since both are filled after the loop.
bool TDirectoryImport::CheckUniqueIds(std::vector<std::pair<QString, int>>& duplicates, QString* error) {
  duplicates.clear();
  const qsizetype idRow = FProperties.indexOf(QStringLiteral("ID"));
  if (Formulas[idRow].trimmed().isEmpty()) {
    if (error) *error = QStringLiteral("Formula for ID should not be empty");
    return false;
  }
  auto s = MakeSource(error);
  if (!s) return false;
  if (!s->OpenSource()) {
    if (error) *error = s->LastErrorText();
    return false;
  }
  QStringList headers, row;
  s->GetHeaders(headers);
  FInterpreter.SetHeader(headers);
  std::map<QString, std::pair<QString, int>> counts;  // by the lower-cased ID
  // The map sorts by key; this list keeps the order of first appearance for the report.
  std::vector<QString> order;
  int rows = 0;
  try {
    while (!s->EOS()) {
      s->GetNextRow(row);
      while (row.size() < headers.size()) row << QString();
      ++rows;
      FInterpreter.SetSource(row);
      const QString id = FInterpreter.InterpretFormula(Formulas[idRow]);
      // For the IDs "A1", "B2" and "a1" the key "a1" reaches a count of 2 and keeps the first
      // spelling, so the result is the single pair ("A1", 2).
      auto& c = counts[id.toLower()];
      if (c.second++ == 0) {
        c.first = id;
        order.push_back(id.toLower());
      }
    }
  } catch (const EVelmMappingError& e) {
    if (error) *error = e.Message();
    return false;
  }
  for (const QString& key : order)
    if (counts[key].second > 1) duplicates.emplace_back(counts[key].first, counts[key].second);
  SourceRows = rows;
  return true;
}

void TDirectoryImport::AssignProfile(TVelmUser& user, TProfileType kind, const QString& value) {
  // Profile names hold 31 characters: a longer value names the profile made from it, so that a
  // later row with the same value finds that profile instead of making another of the same name.
  const QString name = value.left(31);
  // A blank value leaves an admin, paging or recording profile as it is. For the user profile it
  // goes on and picks the default one.
  if (kind != ptUser && name.trimmed().isEmpty()) return;
  TGeneralProfile* found = nullptr;
  switch (kind) {
    case ptUser:
      found = name.trimmed().isEmpty() ? FLists.EditedUserProfiles->GetDefaultProfile()
                                       : FLists.EditedUserProfiles->GetVelmUserProfileByName(name);
      break;
    case ptAdmin: found = FLists.EditedAdminProfiles->GetVelmAdminProfileByName(name); break;
    case ptPaging: found = FLists.EditedPagingProfiles->GetVelmPagingProfileByName(name); break;
    case ptCallRec: found = FLists.EditedCallRecProfiles->GetVelmCallRecProfileByName(name); break;
  }
  if (!found) {
    // The answer is held by reference per profile kind, so it lasts for the following rows. The
    // last choice is passed back as the preselected one, and DoNotAsk reuses it silently. Without
    // a handler Create stays false and no profile is made.
    TMissingProfileAnswer& a = FMissing[size_t(kind)];
    if (!a.DoNotAsk && AskMissingProfile) a = AskMissingProfile(kind, name, a.Create);
    if (a.Create) {
      TGeneralProfileList* list = nullptr;
      TGeneralProfile* p = nullptr;
      switch (kind) {
        case ptUser: {
          list = FLists.EditedUserProfiles;
          const TVelmUserProfile* def = FLists.EditedUserProfiles->GetDefaultProfile();
          // A new user profile starts with the default profile's settings; the other three kinds
          // start from a plain object.
          p = def ? def->Copy() : new TVelmUserProfile;
          break;
        }
        case ptAdmin: list = FLists.EditedAdminProfiles; p = new TVelmAdminProfile; break;
        case ptPaging: list = FLists.EditedPagingProfiles; p = new TVelmPagingProfile; break;
        case ptCallRec: list = FLists.EditedCallRecProfiles; p = new TVelmCallRecProfile; break;
      }
      p->SetProfileName(name);
      // Has to replace the id before the profile joins the list: a copy of the default profile
      // would otherwise share the default's id.
      p->SetProfileId(list->GetUniqFakeId());
      p->SetInternalObjectState(iosNew);
      list->Add(p);
      found = p;
    }
  }
  // A profile that was neither found nor created clears the admin, paging or recording id, whereas
  // the user profile falls back to the default one below.
  const DB_ID id = found ? found->ProfileId() : NullDB_ID;
  switch (kind) {
    case ptUser: {
      if (!found) {
        const TVelmUserProfile* def = FLists.EditedUserProfiles->GetDefaultProfile();
        user.ProfileID = def ? def->ProfileId() : NullDB_ID;
      } else {
        user.ProfileID = id;
      }
      break;
    }
    case ptAdmin: user.AdminProfileID = id; break;
    case ptPaging: user.PagingProfileID = id; break;
    case ptCallRec: user.CallRecProfileID = id; break;
  }
}

bool TDirectoryImport::ImportFromSource(TImportStatistics& stats, QString* error) {
  TVelmUserListEx* users = FLists.EditedVelmUsers;
  auto s = MakeSource(error);
  if (!s) return false;
  if (!s->OpenSource()) {
    if (error) *error = s->LastErrorText();
    return false;
  }
  // Answers given in an earlier run, including "do not ask", end with that run.
  FMissing = {};
  QStringList headers, row;
  s->GetHeaders(headers);
  FInterpreter.SetHeader(headers);
  const qsizetype idRow = FProperties.indexOf(QStringLiteral("ID"));
  bool ok = true;
  try {
    while (!s->EOS() && !(Cancelled && Cancelled())) {
      s->GetNextRow(row);
      FInterpreter.SetSource(row);
      if (Step) Step();
      // Cut to 31 characters before the lookup, the same length the user editor stores.
      const QString id = FInterpreter.InterpretFormula(Formulas[idRow]).left(31);
      const int at = users->GetVelmUserIndexByUniqueId(id);
      TVelmUser* user = at >= 0 ? users->VelmUsers(at) : nullptr;
      const bool deleted = user && user->InternalObjectState() == iosDeleted;
      // A user marked deleted in the edited list is treated as absent: ImportNew decides whether
      // the row brings it back, and UpdateExisting has no say.
      if ((!user && !ImportNew) || (user && !deleted && !UpdateExisting) || (deleted && !ImportNew)) continue;
      std::unique_ptr<TVelmUser> fresh;
      if (!user) {
        // Kept outside the list until all formulas of the row have succeeded. If one throws, the
        // unfinished user is destroyed here.
        fresh = std::make_unique<TVelmUser>(users);
        user = fresh.get();
      }
      bool touched = false;
      for (qsizetype r = 0; r < FProperties.size(); ++r) {
        const QString& prop = FProperties[r];
        // A new user takes every property, the ID included. For an existing one the ID was the
        // search key and stays, and FieldFlags chooses the rest.
        if (!fresh && (!FieldFlags[size_t(r)] || r == idRow)) continue;
        // For an alien user the two DIDs are the sole properties an import may change.
        if (user->IsAlien() && prop != QLatin1String("Voice DID") && prop != QLatin1String("Fax DID")) continue;
        touched = true;
        const QString value = FInterpreter.InterpretFormula(Formulas[r]);
        // Property names are matched exactly here, case included. The two DID branches keep the
        // last 16 characters of the stripped number, so one of 18 loses its first two.
        if (prop == QLatin1String("User Profile")) AssignProfile(*user, ptUser, value);
        else if (prop == QLatin1String("Admin Profile")) AssignProfile(*user, ptAdmin, value);
        else if (prop == QLatin1String("Paging Profile")) AssignProfile(*user, ptPaging, value);
        else if (prop == QLatin1String("Recording Profile")) AssignProfile(*user, ptCallRec, value);
        else if (prop == QLatin1String("Voice DID")) user->DID = StripPhone(value).right(16).left(31);
        else if (prop == QLatin1String("Fax DID")) user->FaxDID = StripPhone(value).right(16).left(31);
        else user->AssignPropertyByName(prop, value);
      }
      // With no property applied the row is neither announced nor counted as an update.
      if (!touched) continue;
      if (fresh) {
        user->SetInternalObjectState(iosNew);
        // The temporary id is set before the insertion and the notification, since the
        // notification passes it on.
        user->UserId = users->GetUniqFakeId();
        users->InsertVelmUser(fresh.release());
        users->NotifyChanges(uckNew, user->UserId);
        stats.SetStatistic(TImportStatistics::Impotrted, stats.GetStatistic(TImportStatistics::Impotrted) + 1);
      } else {
        // A user that is still iosNew keeps that state. An untouched or revived one becomes
        // iosModified, and a revived one is announced as new.
        if (user->InternalObjectState() == iosInitial || deleted) user->SetInternalObjectState(iosModified);
        users->NotifyChanges(deleted ? uckNew : uckModify, user->UserId);
        stats.SetStatistic(TImportStatistics::Updated, stats.GetStatistic(TImportStatistics::Updated) + 1);
      }
    }
  } catch (const EVelmError& e) {
    // The rows before stay imported.
    ok = false;
    if (error) *error = e.Message();
  } catch (const std::exception& e) {
    ok = false;
    if (error) *error = QString::fromUtf8(e.what());
  }
  s->CloseSource();
  // Done after a failure as well, because the rows before it stay in the list. The conflicts are
  // worked out afterwards, over the final state of all users.
  users->ReBuildIndexes();
  if (FConflicts) {
    FConflicts->Clear();
    FConflicts->CheckListConflicts(*users);
  }
  return ok;
}
