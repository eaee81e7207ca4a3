/*
 * Supplies the fixed choice tables behind the dialogs' lists and turns stored values into display
 * text and back. It also keeps a local working copy of the manager assignments: edits only mark
 * entries, and SubmitToVelm later sends the marked ones to the server. A separate pair list maps
 * old service ids to new ones by plan name, so old ids have to be loaded before new ones. The
 * remaining code validates custom-field text by type and runs the dialog that picks call results.
 */
#include "core/ServerRecords.h"

#include "ODTypes.h"

#include <QDate>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/CentralLists.h"
#include "core/SystemServices.h"
#include "core/VelmUsers.h"

namespace odtypes {
// N is deduced from the array, so a table's count follows its initializer. The result refers to
// the array instead of copying it, so the array has to live as long as the table; the ones below
// have static storage.
template <std::size_t N>
constexpr TODChoices Table(const TODChoice (&items)[N]) {
  return TODChoices{items, int(N)};
}
const TODChoice kCampaignTypes[] = {{"Multi Instance", kStOutbCampaign}, {"Single Instance", kStOutbSICampaign}};
// Values are minutes, e.g. 7 days = 7 * 1440 = 10080. -1 stands apart from 0, which means
// destroying at once.
const TODChoice kAutoDestroy[] = {{"Never", -1},
                                  {"Immediately after requests finished", 0},
                                  {"1 hour after requests finished", 60},
                                  {"1 day after requests finished", 1440},
                                  {"7 days after requests finished", 10080}};
// Every delay is stored as chosen: two and three days are their own values.
const TODChoice kRedialDelay[] = {{"Do not redial", 0},          {"Redial after 1 minute", 1},   {"Redial after 5 minute", 5},
                                  {"Redial after 15 minute", 15}, {"Redial after 30 minute", 30}, {"Redial after 1 hour", 60},
                                  {"Redial after 2 hours", 120},  {"Redial after 4 hours", 240},  {"Redial after 8 hours", 480},
                                  {"Redial after 1 day", 1440},   {"Redial after 2 days", 2880},  {"Redial after 3 days", 4320},
                                  {"Redial after 7 days", 10080}};
const TODChoice kRemoveOlderThan[] = {{"10 minutes", 10}, {"30 minutes", 30},   {"1 hour", 60},      {"4 hours", 240},     {"1 day", 1440},
                                      {"3 days", 4320},   {"7 days", 10080},    {"30 days", 43200},  {"1 year", 525600}};
const TODChoice kSwitch[] = {{"switch when finished with prev. number", 0}, {"switch immediately", 1}, {"do not switch", 2}};
const TODChoice kCallResults[] = {{"Answered", 0},      {"Busy", 1},          {"Unanswered", 2},          {"Wrong number", 3},
                                  {"No resource", 4},   {"Configuration", 5}, {"System interruption", 6}, {"Other", 7}};
const TODChoice kFieldTypes[] = {{"<Undefined>", 0}, {"String", 1}, {"Integer", 2}, {"Double", 3}, {"Date", 4}, {"Time", 5}};
// Each value is a separate bit. "Any" has its own bit (1) and is not the union of the others,
// which would be 30.
const TODChoice kConditions[] = {{"Any", 1}, {"Invalid", 2}, {"Waiting", 4}, {"Finished", 8}, {"Not called", 16}};
const TODChoice kCSV[] = {{"CSV", 0}};
const TODChoice kFTP[] = {{"FTP", 0}};
const TODChoice kAfterUpload[] = {{"Delete file", 0}, {"Rename to *.bak", 1}};
// Values here are seconds, unlike the minute-based tables above: "5 minutes" is 300.
const TODChoice kCheckEvery[] = {{"10 seconds", 10}, {"15 seconds", 15},  {"30 seconds", 30},  {"1 minute", 60},    {"5 minutes", 300},
                                 {"15 minutes", 900}, {"30 minutes", 1800}, {"1 hour", 3600},    {"2 hours", 7200},   {"4 hours", 14400},
                                 {"8 hours", 28800},  {"1 day", 86400},    {"2 days", 172800},  {"3 days", 259200},  {"7 days", 604800}};
}  // namespace odtypes

const TODChoices sODCampaignTypes = odtypes::Table(odtypes::kCampaignTypes);
const TODChoices sODAutoDestroyPeriodNames = odtypes::Table(odtypes::kAutoDestroy);
const TODChoices sODRedialDelay = odtypes::Table(odtypes::kRedialDelay);
const TODChoices sODRemoveOlderThan = odtypes::Table(odtypes::kRemoveOlderThan);
const TODChoices sODSwitch = odtypes::Table(odtypes::kSwitch);
const TODChoices sODCallResults = odtypes::Table(odtypes::kCallResults);
const TODChoices sVariableFieldTypes = odtypes::Table(odtypes::kFieldTypes);
const TODChoices sExportConditionCategory = odtypes::Table(odtypes::kConditions);
const TODChoices sODOutputFormats = odtypes::Table(odtypes::kCSV);
const TODChoices sODOutputProtocols = odtypes::Table(odtypes::kFTP);
const TODChoices sODInputFormats = odtypes::Table(odtypes::kCSV);
const TODChoices sODInputProtocols = odtypes::Table(odtypes::kFTP);
const TODChoices sODAfterUploadActions = odtypes::Table(odtypes::kAfterUpload);
const TODChoices sODCheckEvery = odtypes::Table(odtypes::kCheckEvery);
const char* const sODDefaultScheme = "<Default>";
// The index lines up with the values of kAfterUpload: entry 1 belongs to "Rename to *.bak".
// Reordering one means reordering the other.
const char* const sODRenameAfterUploadExtensions[2] = {"", ".bak"};

// A value missing from the table gives a null QString, so an unknown stored value shows as blank
// text.
QString TODChoices::TextOf(int value) const {
  const int i = IndexOf(value);
  return i < 0 ? QString() : QString::fromUtf8(Items[i].Text);
}

// Returns the position in the table, not the value; the first match wins and -1 means not found.
int TODChoices::IndexOf(int value) const {
  for (int i = 0; i < Count; ++i)
    if (Items[i].Value == value) return i;
  return -1;
}

QStringList TODChoices::Texts() const {
  QStringList out;
  for (int i = 0; i < Count; ++i) out << QString::fromUtf8(Items[i].Text);
  return out;
}

// Matches the exact, case-sensitive display text. Any other text falls back to the multi-instance
// type, so callers cannot tell an unknown name from a real match.
int GetSystemServiceByTypeName(const QString& text) {
  for (int i = 0; i < sODCampaignTypes.Count; ++i)
    if (text == QLatin1String(sODCampaignTypes.Items[i].Text)) return sODCampaignTypes.Items[i].Value;
  return kStOutbCampaign;
}

QString GetTypeNameBySystemService(int type) { return sODCampaignTypes.TextOf(type); }

bool DB_IDEquals(const DB_ID& a, const DB_ID& b) { return a.boxID == b.boxID && a.dbID == b.dbID; }

DB_ID GenCallListId(int callListNumber) {
  RecDB_ID id{0, 0};
  DMC_GenCallListDB_ID(&id, std::uint32_t(callListNumber));
  return Id(id);
}

// The list number sits in the upper 16 of the low 32 bits of dbID: 0x00030001 gives 3. The cast to
// unsigned before the shift keeps a set top bit from being extended as a sign.
int CallListNumberOf(const DB_ID& id) { return int(std::uint32_t(id.dbID) >> 16); }

// ---- manager assignments --------------------------------------------------------------------

int TManagerActionChain::Find(const DB_ID& campaign, const DB_ID& user) const {
  // Entries marked matRemove are found too. Add and Delete depend on this to change an existing
  // entry instead of creating a second one for the same pair.
  for (int i = 0; i < Count(); ++i)
    if (DB_IDEquals(FItems[size_t(i)].CampaignId, campaign) && DB_IDEquals(FItems[size_t(i)].UserId, user)) return i;
  return -1;
}

// Replaces the whole chain, so pending adds and removals that were not submitted are lost.
void TManagerActionChain::LoadFromVelm() {
  OutbManagersList list{};
  // Frees the server's list on every way out of the function, including an exception while the
  // items are copied.
  struct Release {
    OutbManagersList* l;
    ~Release() { OutbManagersList_Free(l); }
  } release{&list};
  DMC_OutbManagers_List(&list);
  std::vector<TManagerAction> items;
  for (xrpc_uint32_t i = 0; i < list.elem.len; ++i) {
    const OutbManager m = list.elem.val[i];  // packed: copied, never bound
    items.push_back(TManagerAction{matNone, Id(m.ID), Id(m.CampaignID), Id(m.UserID)});
  }
  FItems = std::move(items);
}

// Keeps one entry per campaign and user. Adding back a pair marked for removal only clears the
// mark, since the server still has it; a pair already present is left alone. A new pair carries
// FAKE_ID until SubmitToVelm gets its real id.
void TManagerActionChain::Add(const DB_ID& campaign, const DB_ID& user) {
  const int i = Find(campaign, user);
  if (i >= 0) {
    if (FItems[size_t(i)].ActionType == matRemove) FItems[size_t(i)].ActionType = matNone;
    return;
  }
  FItems.push_back(TManagerAction{matAdd, FAKE_ID, campaign, user});
}

void TManagerActionChain::Delete(const DB_ID& campaign, const DB_ID& user) {
  const int i = Find(campaign, user);
  if (i < 0) return;
  // An unsent add can simply disappear. An entry the server knows has to stay, marked, because
  // SubmitToVelm needs its id to remove it there.
  if (FItems[size_t(i)].ActionType == matAdd)
    FItems.erase(FItems.begin() + i);
  else
    FItems[size_t(i)].ActionType = matRemove;
}

// Erases entries outright, whatever their mark, so unlike Delete nothing is sent to the server for
// them later. Walking backwards keeps the indexes still to be visited valid after an erase.
void TManagerActionChain::RemoveByCampaign(const DB_ID& campaign) {
  for (int i = Count() - 1; i >= 0; --i)
    if (DB_IDEquals(FItems[size_t(i)].CampaignId, campaign)) FItems.erase(FItems.begin() + i);
}

void TManagerActionChain::RemoveByUser(const DB_ID& user) {
  for (int i = Count() - 1; i >= 0; --i)
    if (DB_IDEquals(FItems[size_t(i)].UserId, user)) FItems.erase(FItems.begin() + i);
}

// Makes the current state the new baseline: entries marked for removal go, the rest become
// unchanged. It belongs after SubmitToVelm, as running it first would discard the pending work.
void TManagerActionChain::ResetActionType() {
  for (int i = Count() - 1; i >= 0; --i) {
    if (FItems[size_t(i)].ActionType == matRemove)
      FItems.erase(FItems.begin() + i);
    else
      FItems[size_t(i)].ActionType = matNone;
  }
}

// A pair marked matRemove counts as absent here, although Find still returns it.
bool TManagerActionChain::CheckManagerExists(const DB_ID& campaign, const DB_ID& user) const {
  for (const TManagerAction& a : FItems)
    if (DB_IDEquals(a.CampaignId, campaign) && DB_IDEquals(a.UserId, user) && a.ActionType != matRemove) return true;
  return false;
}

TManagerList TManagerActionChain::GetFilteredManagers(const DB_ID& campaign) const {
  TManagerList out;
  const TVelmUserList* users = CentralLists().VelmUsers;
  if (!users) return out;
  for (const TManagerAction& a : FItems) {
    if (!DB_IDEquals(a.CampaignId, campaign) || a.ActionType == matRemove) continue;
    // An assignment whose user is not in the central user list is left out of the result but stays
    // in the chain.
    if (const TVelmUser* u = users->GetVelmUserByUserId(a.UserId)) out.push_back(TManager{u->UserId, u->FullName(), u->Extension()});
  }
  return out;
}

// The complement of GetFilteredManagers: known users not currently assigned to the campaign. A
// user whose assignment is marked for removal therefore shows up here again at once.
TManagerList TManagerActionChain::GetFilteredUsers(const DB_ID& campaign) const {
  TManagerList out;
  const TVelmUserList* users = CentralLists().VelmUsers;
  if (!users) return out;
  for (int i = 0; i < users->Count(); ++i) {
    const TVelmUser* u = users->VelmUsers(i);
    if (!CheckManagerExists(campaign, u->UserId)) out.push_back(TManager{u->UserId, u->FullName(), u->Extension()});
  }
  return out;
}

// Drops the assignments of deleted users locally, without marking them, so no removal request
// follows for them.
void TManagerActionChain::HandlerUsersNotifications(const TAdminUINotification& n) {
  for (xrpc_uint32_t i = 0; i < n.del_Users.List.len; ++i) {
    const DB_ID id = Id(n.del_Users.List.val[i]);
    RemoveByUser(id);
  }
}

// Sends only marked entries and leaves the marks in place. Without a ResetActionType afterwards, a
// second call would send the same adds and removals again.
void TManagerActionChain::SubmitToVelm() {
  for (TManagerAction& a : FItems) {
    OutbManager m{};
    // A new assignment has no server id yet, so its ID stays zero from the initialization instead
    // of carrying FAKE_ID.
    if (!DB_IDEquals(a.Id, FAKE_ID)) m.ID = Rec(a.Id);
    m.UserID = Rec(a.UserId);
    m.CampaignID = Rec(a.CampaignId);
    m.Enabled = true;
    if (a.ActionType == matAdd) {
      RecDB_ID id{0, 0};
      DMC_OutbManagers_Add(&id, &m);
      // Storing the id the server assigned lets a later removal address this entry.
      a.Id = Id(id);
    } else if (a.ActionType == matRemove) {
      RecDB_ID id = m.ID;
      DMC_OutbManagers_Remove(&id);
    }
  }
}

// Moves entries from a provisional campaign id to another one. Call it before SubmitToVelm, which
// sends whatever CampaignId the entry holds at that time.
void TManagerActionChain::ReplaceCampaignId(const DB_ID& oldId, const DB_ID& newId) {
  for (TManagerAction& a : FItems)
    if (DB_IDEquals(a.CampaignId, oldId)) a.CampaignId = newId;
}

// ---- id translation ---------------------------------------------------------------------------

void TDBIDPairList::LoadOldIds(const TVelmSystemServiceList& services) {
  // Starts the list afresh; each new id stays {0, 0} until LoadNewIds finds a service with the
  // same plan name.
  FItems.clear();
  for (int i = 0; i < services.Count(); ++i)
    FItems.push_back(TDBIDPair{services.SystemServices(i)->PlanID, DB_ID{0, 0}, services.SystemServices(i)->PlanName});
}

// Plan names link the two id sets, so a service renamed between the two loads gets no new id.
// Names without an old entry are ignored.
void TDBIDPairList::LoadNewIds(const TVelmSystemServiceList& services) {
  for (int i = 0; i < services.Count(); ++i)
    if (TDBIDPair* p = ByName(services.SystemServices(i)->PlanName)) p->NewId = services.SystemServices(i)->PlanID;
}

// Searches from the end, so among duplicate names the last one loaded wins. The pointer goes into
// FItems and is valid only until the list changes.
TDBIDPair* TDBIDPairList::ByName(const QString& name) {
  for (int i = Count() - 1; i >= 0; --i)
    if (FItems[size_t(i)].Name == name) return &FItems[size_t(i)];
  return nullptr;
}

// Two different misses: an old id that is not listed gives FAKE_ID, while a listed one whose name
// was never matched gives {0, 0}.
DB_ID TDBIDPairList::GetNewId(const DB_ID& oldId) const {
  for (const TDBIDPair& p : FItems)
    if (DB_IDEquals(p.OldId, oldId)) return p.NewId;
  return FAKE_ID;
}

// ---- custom-field values ------------------------------------------------------------------------

namespace odtypes {
// Optional sign and decimal digits only, within 32 bits.
bool StrictInt(const QString& text, int* value) {
  if (text.isEmpty()) return false;
  int start = (text[0] == u'+' || text[0] == u'-') ? 1 : 0;
  if (start == text.size()) return false;
  // toInt alone would accept surrounding spaces, and isDigit also accepts digits of other scripts;
  // this scan refuses both.
  for (int i = start; i < text.size(); ++i)
    if (!text[i].isDigit() || text[i].unicode() > 127) return false;
  bool ok = false;
  // Catches overflow: "2147483648" passes the digit scan but fails here. The output is written
  // only on success.
  const int v = text.toInt(&ok, 10);
  if (ok && value) *value = v;
  return ok;
}
}  // namespace odtypes

bool IsInteger(const QString& text) { return odtypes::StrictInt(text, nullptr); }

// Checks characters only, with a point as the decimal sign whatever the locale. A sign is allowed
// only in front, and a second point or an exponent such as "1e5" is refused.
bool IsFloat(const QString& text) {
  if (text.isEmpty()) return false;
  bool point = false;
  for (int i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c >= u'0' && c <= u'9') continue;
    if (i == 0 && (c == u'+' || c == u'-')) continue;
    if (c == u'.' && !point) {
      point = true;
      continue;
    }
    return false;
  }
  return true;
}

// Expects MM/dd/yyyy with leading zeros. "02/28/2023" passes, "02/29/2023" fails because the day
// does not exist.
bool IsDate(const QString& text) {
  if (text.size() != 10 || text[2] != u'/' || text[5] != u'/') return false;
  const auto num = [](const QString& s) {
    bool ok = false;
    const int v = s.toInt(&ok);
    // An unreadable part becomes 0, which QDate rejects as year, month or day.
    return ok ? v : 0;
  };
  return QDate::isValid(num(text.mid(6, 4)), num(text.left(2)), num(text.mid(3, 2)));
}

bool IsTime(const QString& text) {
  if (text.size() < 3 || text.size() > 5) return false;
  // Keeps out signs, which StrictInt would accept: "+9:30" stops here.
  for (QChar c : text)
    if (!(c >= u'0' && c <= u'9') && c != u':') return false;
  const int colon = int(text.indexOf(QLatin1Char(':')));
  if (colon < 1) return false;
  int hours = 0, minutes = 0;
  // Splits at the first colon; a second one ends up in the minutes and fails there. "9:05" gives 9
  // and 5, while "12:60" falls to the range check below.
  if (!odtypes::StrictInt(text.left(colon), &hours) || !odtypes::StrictInt(text.mid(colon + 1), &minutes)) return false;
  return hours >= 0 && minutes >= 0 && minutes <= 59;
}

// Text fields accept anything, including empty text; the other types refuse empty text, and an
// unknown type refuses every value.
bool CheckCustomFieldDataType(const QString& text, int type) {
  switch (type) {
    case odvft::VFT_STRING: return true;
    case odvft::VFT_INTEGER: return IsInteger(text);
    case odvft::VFT_DOUBLE: return IsFloat(text);
    case odvft::VFT_DATE: return IsDate(text);
    case odvft::VFT_TIME: return IsTime(text);
    default: return false;
  }
}

// ---- call-result selection ------------------------------------------------------------------------

TdlgCallResult::TdlgCallResult(QWidget* parent) : TVelmDialog(parent) {
  setObjectName(QStringLiteral("TdlgCallResult"));
  setWindowTitle(QStringLiteral("Select Last Call Result(s)"));
  rbAny = new QRadioButton(QStringLiteral("Any call result"), this);
  rbSpecified = new QRadioButton(QStringLiteral("Specified call results"), this);
  rbAny->setChecked(true);
  clbCallResults = new QListWidget(this);
  clbCallResults->setObjectName(QStringLiteral("clbCallResults"));
  for (int i = 0; i < sODCallResults.Count; ++i) {
    auto* item = new QListWidgetItem(QString::fromUtf8(sODCallResults.Items[i].Text), clbCallResults);
    // The result code travels with the item, so Checked and SetChecked do not depend on row order.
    item->setData(Qt::UserRole, sODCallResults.Items[i].Value);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  btnOK = new QPushButton(QStringLiteral("&OK"), this);
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* main = new QVBoxLayout(this);
  main->addWidget(rbAny);
  main->addWidget(rbSpecified);
  main->addWidget(clbCallResults, 1);
  main->addLayout(buttons);
  // The two radio buttons share a parent and exclude each other, so watching one covers both
  // directions.
  connect(rbAny, &QRadioButton::toggled, this, [this] { UpdateList(); });
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // rbAny was checked before the signal was connected, so the list's initial disabled state has to
  // be set here.
  UpdateList();
}

void TdlgCallResult::UpdateList() { clbCallResults->setEnabled(rbSpecified->isChecked()); }

// Reads the ticks only. They survive a switch to "Any call result", so the caller has to look at
// the radio buttons as well.
std::vector<int> TdlgCallResult::Checked() const {
  std::vector<int> out;
  for (int i = 0; i < clbCallResults->count(); ++i)
    if (clbCallResults->item(i)->checkState() == Qt::Checked) out.push_back(clbCallResults->item(i)->data(Qt::UserRole).toInt());
  return out;
}

// Sets every row, so an empty vector clears all ticks. Codes without a row are ignored, and the
// radio buttons are not changed.
void TdlgCallResult::SetChecked(const std::vector<int>& results) {
  for (int i = 0; i < clbCallResults->count(); ++i) {
    const int v = clbCallResults->item(i)->data(Qt::UserRole).toInt();
    clbCallResults->item(i)->setCheckState(std::find(results.begin(), results.end(), v) != results.end() ? Qt::Checked : Qt::Unchecked);
  }
}
