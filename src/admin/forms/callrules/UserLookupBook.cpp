/*
 * Fills and queries an in-memory address book whose entries are built from user records and system
 * services. FillUserLookupBook clears the book, adds the users and then the services with details;
 * UserLookupEntryMatches decides which entries a caller lists. The property functions work on one
 * fixed table that ties property names to display captions, and Prop turns a property name into an
 * entry's value. An entry copies its texts but keeps only the address of its source record, which
 * it does not own.
 */
#include "forms/callrules/UserLookupBook.h"

#include "core/CentralLists.h"
#include "core/SystemServices.h"
#include "core/VelmUsers.h"
#include "kdb/modules/GlobalSettings.h"

namespace {

struct StdProp {
  const char* name;
  const char* display;
};
// The position in this table is the index that GetStdPropName takes and GetStdPropIndex returns,
// so reordering the rows changes those numbers.
constexpr StdProp kStdProps[] = {
    {"First Name", "First"},     {"Middle Name", "Middle"},   {"Last Name", "Last"},       {"FullName", "Full Name"},
    {"Company Name", "Company"}, {"Business Phone", "Business"}, {"Mobile Phone", "Mobile"}, {"Home Phone", "Home"},
    {"SIP Address", "SIP"},      {"Fax Number", "Fax"},       {"Email 1", "E-mail"},       {"Email 2", "E-mail 2"},
    {"HomeSys", "Home Velm"},    {"User Presence", "User Presence"}};

// Returns an empty domain when the settings record is null or reading it throws, so the book can
// still be filled.
QString companyDomain() {
  try {
    if (auto* a = KDB_Settings::SettingsModule().company_addr()) return a->DomainName;
  } catch (const std::exception&) {
    // Without the settings mirror the SIP addresses have no domain.
  }
  return {};
}

}  // namespace

// Data stores the record's address without owning it; the lookup form compares these addresses to
// recognise the same user again.
TUserLookupEntity::TUserLookupEntity(TUserLookupEntityType type, const TVelmUser& user, const QString& domain)
    : Id(user.UserId),
      Extension(user.Extension().left(8)),
      SIPAddress(user.Login + QLatin1Char('@') + domain),
      CellPhone(user.CellPhone.left(31)),
      HomePhone(user.HomePhone.left(31)),
      Title(user.Title()),
      Data(&user),
      EntityType(type),
      IsAlien(user.IsAlien()) {}

TUserLookupEntity::TUserLookupEntity(TUserLookupEntityType type, const TVelmSystemService& service)
    : Id(service.PlanID),
      Extension(service.Extension.left(8)),
      Title(service.PlanName),
      Data(&service),
      EntityType(type),
      IsAlien(service.IsAlien()) {}

int TUserLookupEnitities::IndexOfObject(const TUserLookupEntity* e) const {
  for (size_t i = 0; i < FList.size(); ++i)
    if (FList[i].get() == e) return int(i);
  return -1;
}

int TUserLookupEnitities::FindByTitle(const QString& title) const {
  for (size_t i = 0; i < FList.size(); ++i)
    if (FList[i]->Title == title) return int(i);
  return -1;
}

// Takes ownership. The returned pointer stays valid while the list grows, because each entry has
// its own allocation and only the vector of pointers moves; Delete or Clear of the entry ends it.
TUserLookupEntity* TUserLookupEnitities::Add(std::unique_ptr<TUserLookupEntity> e) {
  FList.push_back(std::move(e));
  return FList.back().get();
}

void TUserLookupEnitities::AddUser(const TVelmUser& user, const QString& domain) {
  Add(std::make_unique<TUserLookupEntity>(uletUser, user, domain));
}

void TUserLookupEnitities::AddUsers(const TVelmUserList& users, const QString& domain) {
  for (int i = 0; i < users.Count(); ++i) AddUser(*users.VelmUsers(i), domain);
}

void TUserLookupEnitities::AddGroup(const TVelmSystemService& service) {
  Add(std::make_unique<TUserLookupEntity>(uletGroup, service));
}

void TUserLookupEnitities::AddGroups(const TVelmSystemServiceList& services) {
  for (int i = 0; i < services.Count(); ++i)
    if (services.SystemServices(i)->HasDetails()) AddGroup(*services.SystemServices(i));
}

// The other list must not be this one, since the own entries are cleared before the copying
// starts.
void TUserLookupEnitities::Assign(const TUserLookupEnitities& other) {
  Clear();
  for (const auto& e : other.FList) {
    auto copy = std::make_unique<TUserLookupEntity>(*e);
    // The effective contact is written into the copy: an entry with extension 205 and no chosen
    // contact becomes one whose FContact is 205.
    copy->FContact = e->GetContact();
    Add(std::move(copy));
  }
}

int GetStdPropCount() { return int(std::size(kStdProps)); }

QString GetStdPropName(int index) {
  return index >= 0 && index < GetStdPropCount() ? QLatin1String(kStdProps[index].name) : QString();
}

int GetStdPropIndex(const QString& name) {
  for (int i = 0; i < GetStdPropCount(); ++i)
    if (name.compare(QLatin1String(kStdProps[i].name), Qt::CaseInsensitive) == 0) return i;
  return -1;
}

QString GetStdPropDisplay(const QString& name) {
  const int i = GetStdPropIndex(name);
  return i < 0 ? QString() : QLatin1String(kStdProps[i].display);
}

// Captions are compared exactly here, whereas GetStdPropIndex ignores case in names. "Business"
// gives "Business Phone", which Prop answers with the extension; an unknown caption gives an empty
// name and so an empty value.
QString GetStdPropNameByDisplay(const QString& display) {
  for (const auto& p : kStdProps)
    if (display == QLatin1String(p.display)) return QLatin1String(p.name);
  return {};
}

QString Prop(const TUserLookupEntity& e, const QString& name) {
  auto is = [&](const char* n) { return name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0; };
  if (is("Business Phone")) return e.Extension;
  if (is("SIP Address")) return e.SIPAddress;
  if (is("Mobile Phone")) return e.CellPhone;
  if (is("Home Phone")) return e.HomePhone;
  return {};
}

bool UserLookupEntryMatches(const TUserLookupEntity& e, const QString& searchText, TUserLookupFormModesSet modes,
                            TForeignUsersPolicy foreign, TUserVMPolicy vm) {
  const QString search = searchText.trimmed();
  // The added leading blanks make the text match only at the start of a word: "smi" finds "John
  // Smith", "mith" does not. A blank search text matches every title.
  if (!search.isEmpty() &&
      !(QLatin1Char(' ') + e.Title).contains(QLatin1Char(' ') + search, Qt::CaseInsensitive))
    return false;
  if (foreign == fupForeignUsersNotAllowed && e.IsAlien) return false;
  if (vm != uvmAllUsers) return false;
  if (e.EntityType == uletGroup && !(modes & usShowCallGroups)) return false;
  return true;
}

// Either source may be null and is then left out, so the book can end up empty.
void FillUserLookupBook(TUserLookupEnitities& book) {
  book.Clear();
  const QString domain = companyDomain();
  if (const TVelmUserList* users = UserLookupUsers()) book.AddUsers(*users, domain);
  if (const TVelmSystemServiceList* services = CentralLists().SystemServices) book.AddGroups(*services);
}
