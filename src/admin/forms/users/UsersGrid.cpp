/*
 * Backs the users window with its data: a private set of list copies to edit, the rows shown for a
 * filter, the text of a cell, the sort order and the CSV text. CloneFromCentral fills the copies
 * and publishes pointers to them in FLists, which stay valid only until the next Clear or
 * CloneFromCentral. ApplyFilter then picks the shown users out of the copied list, searching texts
 * that BuildMatchTexts prepares on demand. UserCellValue and CompareUsersByColumn read profile
 * names from the same edited lists, so display and sort agree on pending edits. The CSV functions
 * work on plain strings and know nothing of users.
 */
#include "UsersGrid.h"

#include "common/ColumnOrder.h"
#include "core/CallRecProfiles.h"
#include "core/CentralLists.h"
#include "core/CustomProperties.h"
#include "core/PagingGroups.h"
#include "core/ResidentDevices.h"
#include "core/UserDevAssocs.h"
#include "core/VelmProfiles.h"

#include <QIODevice>

#include <algorithm>

// ---- the shown rows -------------------------------------------------------------------------------

// Every built-in column's value and every custom value, case-folded, apart by a character no
// filter holds: a keyword is found in the text when it is found in one of the values. The
// assigned devices come from one pass over the links and one over the devices (the same text as
// the user's own); the plain fields are read directly, the rest by their column names.
void TVelmUserListEx::BuildMatchTexts() {
  FMatchTexts.clear();
  FMatchTexts.reserve(Count());
  // Packs both halves of an id into one hash key, the box in the upper 32 bits. The quint32 cast
  // keeps a negative dbID from spreading its sign bits over the box half.
  auto key = [](const DB_ID& id) { return (quint64(id.boxID) << 32) | quint32(id.dbID); };
  struct TLinked {
    int Count = 0;
    DB_ID First{};
  };
  QHash<quint64, TLinked> linked;
  if (const TVelmUserDevAssList* links = Links())
    for (int i = 0; i < links->Count(); ++i) {
      const TVelmUserDevAssociation& a = (*links)[i];
      TLinked& l = linked[key(a.UserId)];
      // The post-increment is zero only for the user's first link, so First keeps the first device
      // in list order and later links only raise Count.
      if (l.Count++ == 0) l.First = a.DeviceID;
    }
  QHash<quint64, QString> deviceTypes;
  // The device pass is skipped when nobody has a link, since no type would be looked up.
  if (!linked.isEmpty())
    if (const TResidentDeviceList* list = Devices()) {
      deviceTypes.reserve(list->Count());
      for (int i = 0; i < list->Count(); ++i) {
        const TResidentDevice* d = list->Devices(i);
        deviceTypes.insert(key(d->GetObjectId()), d->DeviceType());
      }
    }
  // Columns whose value is a name looked up by one of the user's ids: each id is looked up once.
  struct TNamed {
    QString Column;
    quint64 (*Id)(const TVelmUser&);
    QHash<quint64, QString> Names;
  };
  TNamed named[] = {
      {QStringLiteral("User Profile"), [](const TVelmUser& u) { return (quint64(u.ProfileID.boxID) << 32) | quint32(u.ProfileID.dbID); }, {}},
      {QStringLiteral("Admin Profile"), [](const TVelmUser& u) { return (quint64(u.AdminProfileID.boxID) << 32) | quint32(u.AdminProfileID.dbID); }, {}},
      {QStringLiteral("Paging Profile"), [](const TVelmUser& u) { return (quint64(u.PagingProfileID.boxID) << 32) | quint32(u.PagingProfileID.dbID); }, {}},
      {QStringLiteral("Recording Profile"), [](const TVelmUser& u) { return (quint64(u.CallRecProfileID.boxID) << 32) | quint32(u.CallRecProfileID.dbID); }, {}},
      {QStringLiteral("Home Velm"), [](const TVelmUser& u) { return quint64(quint32(u.HomeSystem)); }, {}},
      {QStringLiteral("Current Velm"), [](const TVelmUser& u) { return quint64(quint32(u.CurrentSystem)); }, {}},
      {QStringLiteral("Default Role"), [](const TVelmUser& u) { return (quint64(u.DefaultRoleID.boxID) << 32) | quint32(u.DefaultRoleID.dbID); }, {}},
  };
  const QChar apart(QChar::Null);
  QString text;
  for (int k = 0; k < Count(); ++k) {
    const TVelmUser* u = VelmUsers(k);
    text.clear();
    for (const QString* field : {&u->FirstName, &u->LastName, &u->Extension(), &u->DID, &u->FaxDID, &u->CallerID,
                                 &u->MSExchangeID, &u->HomePhone, &u->CellPhone, &u->FaxNumber, &u->EMail, &u->EMail2,
                                 &u->Login, &u->Pseudonym, &u->UniqueID})
      text += *field + apart;
    for (TNamed& n : named) {
      const quint64 id = n.Id(*u);
      auto at = n.Names.constFind(id);
      // The first user with a given id pays for the lookup by name and later users with that id
      // reuse the result. An empty name is stored too, so it isn't looked up again.
      if (at == n.Names.cend()) at = n.Names.insert(id, u->GetMandatoryFieldByName(n.Column));
      text += *at + apart;
    }
    auto it = linked.constFind(key(u->UserId));
    // With three links the text is "Multiple: 3", so typing a device type doesn't find such a user
    // by it. With one link the device's own type is used.
    if (it != linked.cend() && it->Count > 1) {
      text += QStringLiteral("Multiple: %1").arg(it->Count);
    } else if (it != linked.cend()) {
      auto type = deviceTypes.constFind(key(it->First));
      text += type != deviceTypes.cend() ? *type : QStringLiteral("<unkown>");
    }
    // Added even when the user has no device, which keeps the neighbouring values apart.
    text += apart;
    for (int i = 0; i < u->CustomFieldCount(); ++i) text += u->CustomField(i) + apart;
    // Keyed by the user's address, so an entry is meaningful only while that user object is in the
    // list.
    FMatchTexts.insert(u, text.toCaseFolded());
  }
}

// Rebuilds the shown rows from scratch in list order, so a sort has to follow. An empty keyword
// matches all users, and kAllSystems switches off the home system test.
void TVelmUserListEx::ApplyFilter(const QString& keyword, qint32 homeSystem) {
  FVisibleList.clear();
  FVisibleList.reserve(size_t(Count()));
  const QString folded = keyword.toCaseFolded();
  // The texts are built only once a keyword is given. The entry count is the sole test for stale
  // texts here: a field edited in place leaves the count equal, so the old text is still searched
  // unless the texts were dropped first.
  if (!folded.isEmpty() && FMatchTexts.size() != Count()) BuildMatchTexts();
  for (int i = 0; i < Count(); ++i) {
    TVelmUser* u = VelmUsers(i);
    // Users marked deleted stay in the list but are not shown. They still have a match text, which
    // lets the size test above compare with Count().
    if (u->InternalObjectState() == iosDeleted) continue;
    if (homeSystem != kAllSystems && u->HomeSystem != homeSystem) continue;
    if (!folded.isEmpty() && !FMatchTexts.value(u).contains(folded)) continue;
    FVisibleList.push_back(u);
  }
}

bool TVelmUserListEx::IsVisible(const TVelmUser* user) const {
  return std::find(FVisibleList.begin(), FVisibleList.end(), user) != FVisibleList.end();
}

// Appends at the end whatever the current filter or sort says; null and users already shown are
// ignored.
void TVelmUserListEx::AddVisibleItem(TVelmUser* user) {
  if (user && !IsVisible(user)) FVisibleList.push_back(user);
}

// Takes away only the row; the user stays in the list.
void TVelmUserListEx::RemoveVisibleItem(TVelmUser* user) {
  FVisibleList.erase(std::remove(FVisibleList.begin(), FVisibleList.end(), user), FVisibleList.end());
}

// The row goes first because FVisibleList holds bare pointers, and the user can't be looked up by
// id once deleted. The match texts are dropped as they are keyed by those same pointers.
void TVelmUserListEx::DeleteVelmUserByUserIdVisible(const DB_ID& id) {
  if (TVelmUser* u = GetVelmUserByUserId(id)) RemoveVisibleItem(u);
  InvalidateMatchTexts();
  DeleteVelmUserByUserId(id);
}

// ---- the editing copies ---------------------------------------------------------------------------

struct TUsersEditCopies::Owned {
  // Declared before users and therefore destroyed after them, since users is given a pointer to
  // it.
  TVelmCustomProperties customProps;
  TVelmUserListEx users;
  TVelmUserProfileList userProfiles;
  TVelmAdminProfiles adminProfiles;
  TVelmPagingProfileList pagingProfiles;
  TVelmCallRecProfileList callRecProfiles;
  TVelmUserDevAssList links;
};

// Defined here, where Owned is a complete type, because destroying FOwned needs its full
// definition.
TUsersEditCopies::TUsersEditCopies() = default;
TUsersEditCopies::~TUsersEditCopies() = default;

// Resets the published pointers before the lists they point to are freed. Users and profiles
// obtained from the copies are dangling afterwards. AnyCustomPropDeleted keeps its value, but
// UsersChanged still answers false as there are no copies.
void TUsersEditCopies::Clear() {
  FLists = TEditedLists();
  FOwned.reset();
}

// Throws away the previous copies with their pending edits and starts again from the central
// lists. A central list that is null leaves its copy empty, yet the pointer in FLists is still
// set.
void TUsersEditCopies::CloneFromCentral() {
  TCentralLists& g = CentralLists();
  FLists = TEditedLists();
  FOwned = std::make_unique<Owned>();
  AnyCustomPropDeleted = false;
  if (g.CustomPropNames) g.CustomPropNames->Clone(FOwned->customProps);
  // The users are tied to the copied properties, not the central ones, before their own data is
  // cloned in.
  FOwned->users.SetLinkedCustomProps(&FOwned->customProps);
  if (g.VelmUsers) g.VelmUsers->Clone(FOwned->users);
  if (g.VelmUserProfiles) g.VelmUserProfiles->CloneTo(FOwned->userProfiles);
  if (g.VelmAdminProfiles) g.VelmAdminProfiles->CloneTo(FOwned->adminProfiles);
  if (g.VelmPagingProfiles) g.VelmPagingProfiles->CloneTo(FOwned->pagingProfiles);
  if (g.VelmCallRecProfiles) g.VelmCallRecProfiles->CloneTo(FOwned->callRecProfiles);
  if (g.UserDevAssocs) g.UserDevAssocs->Clone(FOwned->links);
  // The copied users must look up profiles and links in the sibling copies; pointed at the central
  // lists they would miss pending edits.
  FOwned->users.UserProfiles = &FOwned->userProfiles;
  FOwned->users.CallRecordingProfiles = &FOwned->callRecProfiles;
  FOwned->users.DevAssocs = &FOwned->links;
  FLists.EditedVelmUsers = &FOwned->users;
  FLists.EditedCustomProps = &FOwned->customProps;
  FLists.EditedUserProfiles = &FOwned->userProfiles;
  FLists.EditedAdminProfiles = &FOwned->adminProfiles;
  FLists.EditedPagingProfiles = &FOwned->pagingProfiles;
  FLists.EditedCallRecProfiles = &FOwned->callRecProfiles;
  FLists.EditedUserDevAssoc = &FOwned->links;
}

// A deleted custom property has its own flag beside the list's Changed(). Profile edits are not
// counted here but by the two methods below. Without copies nothing counts as changed.
bool TUsersEditCopies::UsersChanged() const {
  return FOwned && (FOwned->users.Changed() || FOwned->customProps.Changed() || AnyCustomPropDeleted);
}
bool TUsersEditCopies::AdminProfilesChanged() const { return FOwned && FOwned->adminProfiles.Changed(); }
bool TUsersEditCopies::NonAdminProfilesChanged() const {
  return FOwned &&
         (FOwned->userProfiles.Changed() || FOwned->pagingProfiles.Changed() || FOwned->callRecProfiles.Changed());
}

// ---- columns and cells ------------------------------------------------------------------------------

const QStringList& UsersBuiltInColumns() { return constMandatoryProperties; }

namespace users_grid_detail {
// The built-in columns that show one of the user's own texts, by caption: sorting reads them in
// place instead of looking the caption up field by field.
using TUserTextField = const QString& (*)(const TVelmUser&);
// Returns null for a caption that isn't one of these texts, and callers then take the slower path.
// The lambdas spell out their reference return type because otherwise they would return a copy and
// not convert to TUserTextField.
TUserTextField UserTextField(const QString& caption) {
  static const QHash<QString, TUserTextField> fields = {
      {QStringLiteral("First Name"), [](const TVelmUser& u) -> const QString& { return u.FirstName; }},
      {QStringLiteral("Last Name"), [](const TVelmUser& u) -> const QString& { return u.LastName; }},
      {QStringLiteral("Extension"), [](const TVelmUser& u) -> const QString& { return u.Extension(); }},
      {QStringLiteral("Voice DID"), [](const TVelmUser& u) -> const QString& { return u.DID; }},
      {QStringLiteral("Fax DID"), [](const TVelmUser& u) -> const QString& { return u.FaxDID; }},
      {QStringLiteral("Caller ID"), [](const TVelmUser& u) -> const QString& { return u.CallerID; }},
      {QStringLiteral("ID for MS Exchange"), [](const TVelmUser& u) -> const QString& { return u.MSExchangeID; }},
      {QStringLiteral("Home Phone"), [](const TVelmUser& u) -> const QString& { return u.HomePhone; }},
      {QStringLiteral("Cell Phone"), [](const TVelmUser& u) -> const QString& { return u.CellPhone; }},
      {QStringLiteral("Fax Number"), [](const TVelmUser& u) -> const QString& { return u.FaxNumber; }},
      {QStringLiteral("E-mail"), [](const TVelmUser& u) -> const QString& { return u.EMail; }},
      {QStringLiteral("Alternate E-mail"), [](const TVelmUser& u) -> const QString& { return u.EMail2; }},
      {QStringLiteral("User Name"), [](const TVelmUser& u) -> const QString& { return u.Login; }},
      {QStringLiteral("Pseudonym"), [](const TVelmUser& u) -> const QString& { return u.Pseudonym; }},
      {QStringLiteral("ID"), [](const TVelmUser& u) -> const QString& { return u.UniqueID; }},
  };
  return fields.value(caption, nullptr);
}
}  // namespace users_grid_detail

// Custom properties are settled first and by id, so one that shares its name with a built-in
// column still shows its own value. Profile names come from the edited lists, and a missing list
// gives an empty cell. Other captions, such as "Home Velm", go to the user's own lookup.
QString UserCellValue(const TVelmUser& user, const TUserColRec& rec, const TEditedLists& lists) {
  if (rec.RecType == TUserColRecType::ucrtCustProp) return user.GetCustomFieldById(rec.PropertyID);
  const QString& n = rec.Name;
  if (const users_grid_detail::TUserTextField field = users_grid_detail::UserTextField(n)) return field(user);
  if (n == QLatin1String("User Profile"))
    return lists.EditedUserProfiles ? lists.EditedUserProfiles->GetProfileName(user.ProfileID) : QString();
  if (n == QLatin1String("Admin Profile"))
    return lists.EditedAdminProfiles ? lists.EditedAdminProfiles->GetProfileName(user.AdminProfileID) : QString();
  if (n == QLatin1String("Paging Profile"))
    return lists.EditedPagingProfiles ? lists.EditedPagingProfiles->GetProfileName(user.PagingProfileID) : QString();
  if (n == QLatin1String("Recording Profile"))
    return lists.EditedCallRecProfiles ? lists.EditedCallRecProfiles->GetProfileName(user.CallRecProfileID) : QString();
  return user.GetMandatoryFieldByName(n);
}

// A null rec stands for the status column, which sorts by state number. The result is negative,
// zero or positive, as with QString::compare.
int CompareUsersByColumn(const TVelmUser& a, const TVelmUser& b, const TUserColRec* rec, const TEditedLists& lists) {
  if (!rec) return a.StateNumber() - b.StateNumber();
  if (rec->RecType == TUserColRecType::ucrtManProp && rec->Name == QLatin1String("Extension")) {
    const QString& x = a.Extension();
    const QString& y = b.Extension();
    // Shorter extensions come first, which puts digits in numeric order: "99" sorts before "100",
    // where a plain text compare would reverse them. Leading zeros count towards the length, so
    // "0100" comes after "999".
    if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
    return x.compare(y, Qt::CaseInsensitive);
  }
  if (rec->RecType == TUserColRecType::ucrtManProp)
    if (const users_grid_detail::TUserTextField field = users_grid_detail::UserTextField(rec->Name))
      return field(a).compare(field(b), Qt::CaseInsensitive);
  // Profile and custom columns land here, and both cell texts are built anew for each comparison.
  return UserCellValue(a, *rec, lists).compare(UserCellValue(b, *rec, lists), Qt::CaseInsensitive);
}

// ---- export --------------------------------------------------------------------------------------

QByteArray CsvExportValue(const QString& value) {
  QString text = value;
  // A cell a spreadsheet would run as a formula is kept as text. A sign before a plain number (a
  // phone number, a caller ID) runs nothing and stays as the grid shows it.
  auto plainNumber = [](QStringView rest) {
    bool digit = false;
    for (QChar c : rest) {
      if (c.isDigit() && c.unicode() < 128) digit = true;
      else if (!QStringView(u" ()-/.").contains(c)) return false;
    }
    // At least one ASCII digit is required, so a lone "-" or "+" is not a number and gets the
    // apostrophe.
    return digit;
  };
  if (!text.isEmpty()) {
    const QChar first = text[0];
    const bool formula = first == QLatin1Char('=') || first == QLatin1Char('@') || first == QLatin1Char('\t') ||
                         first == QLatin1Char('\r') ||
                         ((first == QLatin1Char('+') || first == QLatin1Char('-')) && !plainNumber(QStringView(text).mid(1)));
    if (formula) text.prepend(QLatin1Char('\''));
  }
  // A field that was given an apostrophe is quoted in any case; others only if they hold a space,
  // control character, comma or double quote. Line breaks fall under the control characters, so a
  // multi-line value stays one field.
  bool quote = text != value;
  for (QChar c : text) {
    if (c.unicode() <= 32 || c.unicode() == 127 || c == QLatin1Char(',') || c == QLatin1Char('"')) {
      quote = true;
      break;
    }
  }
  QByteArray bytes = text.toUtf8();
  if (!quote) return bytes;
  // Doubling works on the UTF-8 bytes because the quote byte never occurs inside a multi-byte
  // character. The value 5" pipe becomes "5"" pipe".
  bytes.replace("\"", "\"\"");
  return '"' + bytes + '"';
}

// Writes the captions, then the rows, and stops at the first failure; lines already written stay
// in the device. It needs a device open for writing, and error is touched only on failure.
bool WriteUsersCsv(QIODevice& out, const QStringList& captions, const std::vector<QStringList>& rows, QString* error) {
  auto line = [&](const QStringList& values) {
    QByteArray b;
    for (qsizetype i = 0; i < values.size(); ++i) {
      if (i) b.append(',');
      b.append(CsvExportValue(values[i]));
    }
    b.append("\r\n");
    // A partial write counts as a failure too, not only an error result of -1.
    return out.write(b) == b.size();
  };
  bool ok = line(captions);
  for (const QStringList& r : rows) {
    if (!ok) break;
    ok = line(r);
  }
  if (!ok && error) *error = out.errorString();
  return ok;
}
