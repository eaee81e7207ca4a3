// The users window's editing copies and what its grid shows of them: the shown rows with the
// quick filter and the home-system filter, the columns (built-in and custom properties), cell
// values, row comparison and the CSV export. No widgets here.
#pragma once

#include "core/VelmUsers.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TVelmCustomProperties;
class TVelmUserProfileList;
class TVelmAdminProfiles;
class TVelmPagingProfileList;
class TVelmCallRecProfileList;
class TVelmUserDevAssList;
class TUserColumnOrderList;
class TUserColRec;
class QIODevice;

// The user copy with the list of users shown as grid rows.
class TVelmUserListEx : public TVelmUserList {
public:
  // Home system "all systems".
  static constexpr qint32 kAllSystems = 0x7FFFFFFF;
  // Shows, in list order, every user not marked deleted of the home system (unless all) that
  // matches the keyword (unless empty).
  void ApplyFilter(const QString& keyword, qint32 homeSystem);
  void AddVisibleItem(TVelmUser* user);
  void RemoveVisibleItem(TVelmUser* user);
  void DeleteVelmUserByUserIdVisible(const DB_ID& id);
  int VisibleCount() const { return int(FVisibleList.size()); }
  TVelmUser* VisbleItem(int i) const { return FVisibleList.at(size_t(i)); }
  bool IsVisible(const TVelmUser* user) const;
  // The filter matches against each user's values kept from the first filter after a change;
  // whoever changes a user's values (or the list) calls this.
  void InvalidateMatchTexts() { FMatchTexts.clear(); }

private:
  void BuildMatchTexts();
  std::vector<TVelmUser*> FVisibleList;
  QHash<const TVelmUser*, QString> FMatchTexts;
};

struct TEditedLists {
  TVelmUserListEx* EditedVelmUsers = nullptr;
  TVelmCustomProperties* EditedCustomProps = nullptr;
  TVelmUserProfileList* EditedUserProfiles = nullptr;
  TVelmAdminProfiles* EditedAdminProfiles = nullptr;
  TVelmPagingProfileList* EditedPagingProfiles = nullptr;
  TVelmCallRecProfileList* EditedCallRecProfiles = nullptr;
  TVelmUserDevAssList* EditedUserDevAssoc = nullptr;
};

// The owner of the editing copies.
class TUsersEditCopies {
public:
  TUsersEditCopies();
  ~TUsersEditCopies();
  // Copies the central lists (which must be loaded).
  void CloneFromCentral();
  // Frees the copies.
  void Clear();
  const TEditedLists& Lists() const { return FLists; }
  bool UsersChanged() const;
  bool NonAdminProfilesChanged() const;
  bool AdminProfilesChanged() const;
  bool SomethingChanged() const { return UsersChanged() || NonAdminProfilesChanged() || AdminProfilesChanged(); }
  bool AnyCustomPropDeleted = false;

private:
  TEditedLists FLists;
  struct Owned;
  std::unique_ptr<Owned> FOwned;
};

// The 23 built-in column captions, in their order.
const QStringList& UsersBuiltInColumns();

// The grid cell of a user for a column record.
QString UserCellValue(const TVelmUser& user, const TUserColRec& rec, const TEditedLists& lists);
// Row comparison by the column record (null: the status column): the extension by length then
// text, the status by conflict state, anything else as text ignoring case.
int CompareUsersByColumn(const TVelmUser& a, const TVelmUser& b, const TUserColRec* rec, const TEditedLists& lists);

// One CSV value: quoted (inner quotes doubled) when it holds a blank, a control character, a
// comma or a quote; a value that a spreadsheet would read as a formula (first character =, +, -
// or @) gets a leading apostrophe, inside quotes.
QByteArray CsvExportValue(const QString& value);
// Header line and one line per row, CR LF, UTF-8 without a byte-order mark. False with the
// device's error text when writing fails.
bool WriteUsersCsv(QIODevice& out, const QStringList& captions, const std::vector<QStringList>& rows, QString* error);
