/*
 * Loads the call-handling rules of a user or a profile from the server, keeps them as editable
 * objects and writes the changes back. A loaded record has its rule text parsed into a condition
 * list, which is merged into a rule's own list; on saving, the text is built again from the
 * conditions. The flags FNew, FModified and FDeleted decide which server call a rule gets, and
 * SetCallRuleList puts them back when a change is refused, because the transaction around it is
 * then expected to be abandoned. Lists can also be stored later through a shared deferred queue,
 * or be handed back by TCallRulesSent as long as no commit has followed.
 */
#include "core/CallRuleList.h"
#include "core/CallRulesSent.h"

#include "core/DBMgrConnection.h"
#include "core/MessageDlg.h"
#include "core/VelmConnection.h"
#include "core/VelmExceptions.h"
#include "qtvcl/CodePage1252.h"
#include "core/AnsiText.h"

#include <algorithm>
#include <cstring>

namespace {

using ansi_text::ansi;
using ansi_text::fromAnsi;

// Stands for no user: the conditions of a new rule start with it, and those of a profile's rule
// keep it after loading.
const DB_ID kNullId = {0, -1};

// The texts of one record, alive while the record is sent.
struct RuleTexts {
  // The record holds raw pointers into these arrays, so they must outlive the server call. Each
  // save method therefore declares its RuleTexts before the record and keeps it until the call
  // returns.
  QByteArray name, text, address, script;
};

// Fills the fields an added and an updated record share; the rule's address follows its action.
template <class R>
void fillRecord(R& rec, TCallRule& r, RuleTexts& t) {
  // Clears the fields not set below. The callers still have to add the owner id and, for an
  // update, the rule id, after this call, since the clearing would wipe them.
  std::memset(static_cast<void*>(&rec), 0, sizeof rec);
  const TCallHandlingAction* action = r.CallConditions().GetAction();
  const qint32 type = action ? action->FActionType : chraNone;
  // FAddress is derived, so whatever it held is overwritten on each save. A voice-mail action with
  // FForwardGreeting 7 gives the address "7"; the other types give the forward destination, which
  // may be empty.
  if (action) r.FAddress = type == chraVoiceMail ? QString::number(action->FForwardGreeting) : action->FForwardDestination;
  t.name = ansi(r.FName);
  t.text = ansi(r.RuleText());
  t.address = ansi(r.FAddress);
  rec.OwnerType = r.FOwnerUser ? chrOwnerUser : chrOwnerProfile;
  rec.Number = short(r.FNumber);
  rec.Rule_Name = t.name.data();
  rec.Enabled = r.FEnabled;
  rec.Address = t.address.data();
  rec.Addressee = Rec(r.FAddressee);
  rec.Text_Rule = t.text.data();
  rec.SendDID_for_CHR_forw = r.FSendDIDForCHRForw;
  rec.Command = CallHandlingRuleCommand(type);
  // The script is not filled anywhere here, so an empty text is sent; data() of an empty
  // QByteArray still points to a terminated string and is not null.
  rec.Script = t.script.data();
}

// Whether the text starts with the version section of version 2.
bool ReadVersion(TRulesReader& reader, const QString& text) {
  if (text.trimmed().startsWith(QLatin1String("Version"))) return false;
  // Reading moves the reader past the version section, which is where
  // TCallRuleConditions::ReadFromStringStream expects to start. A syntax error here counts as a
  // wrong version, so that ReadRecord can ask the user instead of failing the whole load.
  try {
    reader.ReadSection(QStringLiteral("Version"));
    if (reader.ReadInteger() != 2) return false;
    reader.SkipEndOfSection();
    return true;
  } catch (const ERulesReaderException&) {
    return false;
  }
}

// The queue is built on first use and lives until the program ends; it owns its lists.
std::vector<std::unique_ptr<TVelmAdminCallRuleList>>& deferred() {
  static std::vector<std::unique_ptr<TVelmAdminCallRuleList>> lists;
  return lists;
}

}  // namespace

// ---- rule --------------------------------------------------------------------------------------

TCallRule::TCallRule(const DB_ID& ownerId, bool ownerIsUser)
    : TRuleCustom(ownerId, ownerIsUser, std::make_unique<TCallRuleConditions>(kNullId)) {}

std::unique_ptr<TCallRule> TCallRule::CreateCopy(const TCallRule& rule) {
  auto r = std::make_unique<TCallRule>(rule.FOwnerID, rule.FOwnerUser);
  r->CopyFrom(rule);
  return r;
}

// The base copies the common part. The address fields follow only when the source really is a call
// rule; otherwise they keep their values.
void TCallRule::CopyFrom(const TRuleCustom& rule) {
  TRuleCustom::CopyFrom(rule);
  if (const auto* r = dynamic_cast<const TCallRule*>(&rule)) {
    FAddress = r->FAddress;
    FAddressee = r->FAddressee;
    FSendDIDForCHRForw = r->FSendDIDForCHRForw;
  }
}

QString TCallRule::RuleText() const {
  TRulesWriter w;
  CallConditions().WriteToStringStream(w);
  return w.Stream();
}

// A rule without an active location condition applies at every location, and -1 as the argument
// matches every rule. With an active condition for location 3, only 3 and -1 give true.
bool TCallRule::IsLocationRelevant(qint32 locationId) const {
  if (locationId == -1) return true;
  const auto* l = CallConditions().GetConditionByClassType<TLocationRule>();
  return !(l && l->FActive) || l->FLocationID == locationId;
}

bool TCallRule::IsLocationRuleActive() const {
  const auto* l = CallConditions().GetConditionByClassType<TLocationRule>();
  return l && l->FActive;
}

// Builds the forwarding rule offered when the server has none: for any call, to voice mail,
// switched off. FNew makes a later save add it. The number -10 lies below the limit of -9 by which
// LoadRules and ReadRecord recognize such rules.
std::unique_ptr<TCallRule> CreateUnconditionalRule(const DB_ID& userId) {
  auto r = std::make_unique<TCallRule>(userId, true);
  r->FName = QStringLiteral("Call Forwarding");
  r->SetNumber(-10);
  r->FEnabled = false;
  r->FNew = true;
  TCallRuleConditions& c = r->CallConditions();
  // The elements must exist before they can be looked up by class below.
  c.FillList();
  if (auto* any = c.GetConditionByClassType<TAnyCallEvent>()) {
    any->SetActive(true);
    any->FUndefined = false;
  }
  if (auto* action = c.GetAction()) {
    action->SetActive(true);
    action->FActionType = chraVoiceMail;
    action->FUndefined = false;
    // Has to follow the change of the action type, as the displayed text is made from the current
    // values.
    action->UpdateTextSpotValues();
  }
  return r;
}

// ---- list --------------------------------------------------------------------------------------

TCallRule* TCallRuleList::Add(std::unique_ptr<TCallRule> rule) {
  FRules.push_back(std::move(rule));
  return FRules.back().get();
}

// Replaces the content with the server's rules, unless FDoNotLoad protects rules that are already
// in place. Failures are shown to the user and not passed on, so the caller may be left with an
// empty or partly filled list.
void TCallRuleList::GetCallRuleList(bool ownerIsUser) {
  if (FDoNotLoad) return;
  Clear();
  CallHandlingRuleList l;
  // Cleared first because Release frees the structure on every way out, including when the server
  // call failed before filling it.
  std::memset(static_cast<void*>(&l), 0, sizeof l);
  struct Release {
    CallHandlingRuleList* l;
    ~Release() { CallHandlingRuleList_Free(l); }
  } release{&l};
  const QString failed = QStringLiteral("DB error occurred on GetUserCallHandlingRuleList");
  if (LoadRules(l, ownerIsUser)) {
    try {
      for (xrpc_uint32_t i = 0; i < l.List.len; ++i) ReadRecord(l.List.val[i]);
      UpdateRulesWithMetaDevicesCount();
    } catch (const std::exception& e) {
      ShowError(failed + QStringLiteral("\r\n") + QStringLiteral("Error:\"%1\"").arg(QString::fromUtf8(e.what())));
    }
  } else {
    ShowError(failed);
  }
  // LoadRules may have put the unconditional rule in front of the records, and records come in
  // server order. Sorting by number brings -10 to the top, and the stable sort keeps rules of
  // equal number in the order they arrived.
  std::stable_sort(FRules.begin(), FRules.end(),
                   [](const auto& a, const auto& b) { return a->FNumber < b->FNumber; });
}

void TCallRuleList::ReadRecord(const CallHandlingRule& rec) {
  const bool ownerIsUser = rec.OwnerType == chrOwnerUser;
  auto rule = std::make_unique<TCallRule>(Id(rec.VelmU_User_ID), ownerIsUser);
  rule->FRuleID = Id(rec.Rule_ID);
  rule->FName = fromAnsi(rec.Rule_Name);
  rule->SetNumber(rec.Number);
  rule->FEnabled = rec.Enabled;
  rule->FAddressee = Id(rec.Addressee);
  rule->FAddress = fromAnsi(rec.Address);
  rule->FSendDIDForCHRForw = rec.SendDID_for_CHR_forw;

  const QString text = fromAnsi(rec.Text_Rule);
  TRulesReader reader(text);
  if (!ReadVersion(reader, text)) {
    // Yes deletes the rule on the server and leaves it out of the list. No goes on reading the
    // text regardless. Any other answer leaves the rule out but keeps it on the server. The
    // question about a corrupted text below works the same way.
    const int answer = ShowWarningQuestionDlg(
        QStringLiteral("Rule \"%1\" has incorrect version!\rWould you like to drop this rule?").arg(rule->FName));
    if (answer == mrYes) {
      SaveDeletedCallRule(*rule);
      return;
    }
    if (answer != mrNo) return;
  }
  // Set for each record, before the conditions are built, since both the temporary list and the
  // rule's own list take their user from it. For a profile's rule there is no user.
  FUserID = ownerIsUser ? rule->FOwnerID : kNullId;
  // Parsed into a separate list and merged afterwards, so the rule keeps its full set of elements
  // and takes over what the text contained.
  TCallRuleConditions read(FUserID);
  try {
    read.ReadFromStringStream(reader);
  } catch (const std::exception&) {
    const int answer = ShowWarningQuestionDlg(
        QStringLiteral("Rule \"%1\" can not be restored from DB (corrupted rule format)!\rWould you like to drop this rule?")
            .arg(rule->FName));
    if (answer == mrYes) {
      SaveDeletedCallRule(*rule);
      return;
    }
    if (answer != mrNo) return;
  }
  rule->CallConditions().FUserID = FUserID;
  rule->CallConditions().MergeLists(read);
  FRules.push_back(std::move(rule));
}

// Sends the pending changes without opening a transaction; the caller must provide one and abandon
// it when the result is not OK_DB.
qint32 TCallRuleList::SetCallRuleList() {
  // A rule whose values a rule text cannot hold is refused before anything is sent.
  for (const auto& r : FRules) {
    // A deleted rule sends no text, so its values cannot stand in the way.
    if (r->FDeleted) continue;
    if (const QString problem = r->CallConditions().TextProblem(); !problem.isEmpty()) {
      ShowErrorDlg(QStringLiteral("Rule \"%1\" can not be stored.\r%2").arg(r->FName, problem));
      return InvalidRequest;
    }
  }
  // The edit states as they were, restored when a later change is refused (the changes already
  // sent belong to the same transaction, which then keeps nothing).
  struct State {
    DB_ID id;
    bool isNew, modified, deleted;
  };
  // Entry i belongs to FRules[i]. This holds because the list is neither reordered nor shortened
  // before all changes have been sent.
  std::vector<State> before;
  before.reserve(FRules.size());
  for (const auto& r : FRules) before.push_back({r->FRuleID, r->FNew, r->FModified, r->FDeleted});
  for (auto& rp : FRules) {
    TCallRule& r = *rp;
    qint32 e = OK_DB;
    if (r.FDeleted) {
      // A rule that was added and deleted before any save is unknown to the server and just drops
      // out at the end.
      if (!r.FNew) e = SaveDeletedCallRule(r);
    } else if (r.FNew) {
      e = SaveAddedCallRule(r);
    } else if (r.FModified && r.FRuleID.dbID != -1) {
      e = SaveModifiedCallRule(r);
    }
    if (e != OK_DB) {
      // Also undoes rules that were stored before the refusal. If the first rule was new and
      // received an id, and the second is refused, the first gets its old id and FNew back, so the
      // next attempt adds it again.
      for (size_t i = 0; i < FRules.size(); ++i) {
        FRules[i]->FRuleID = before[i].id;
        FRules[i]->FNew = before[i].isNew;
        FRules[i]->FModified = before[i].modified;
        FRules[i]->FDeleted = before[i].deleted;
      }
      return e;
    }
  }
  // Deleted rules leave only after every change was accepted; until then they are needed for the
  // restoring above.
  std::erase_if(FRules, [](const auto& r) { return r->FDeleted; });
  UpdateRulesWithMetaDevicesCount();
  return OK_DB;
}

// For callers without a transaction of their own. It is abandoned on a refusal as well as on an
// exception, which is then passed on.
qint32 TCallRuleList::SetCallRuleListInTransaction() {
  try {
    StartTransaction();
  } catch (const EVelmDllException& e) {
    ShowErrorDlg(e.Message());
    return UnknownDBError;
  }
  qint32 e = OK_DB;
  try {
    e = SetCallRuleList();
  } catch (...) {
    AbandonTransaction();
    throw;
  }
  if (e != OK_DB) {
    AbandonTransaction();
    return e;
  }
  CommitTransaction();
  return OK_DB;
}

// Makes the numbers follow the positions before saving. Rules numbered -10, 3 and 7 become -10, 1
// and 2, and the two renumbered ones are marked so that they are sent.
qint32 TCallRuleList::ApplyCallRules() {
  for (int i = 0; i < Count(); ++i) {
    TCallRule& r = Rules(i);
    // A privileged rule (the unconditional one) keeps its number, or it would lose its privilege.
    if (!r.IsPrivileged() && r.FNumber != i) {
      r.SetNumber(i);
      r.FModified = true;
    }
  }
  return SetCallRuleList();
}

// privilegeTypes is a set of bits, one per privilege kind at the position of its enum value; both
// bits together count all undeleted rules.
int TCallRuleList::GetUndeletedRuleCount(unsigned privilegeTypes) const {
  int n = 0;
  for (const auto& r : FRules) {
    if (r->FDeleted) continue;
    const unsigned kind = 1u << (r->IsPrivileged() ? ptPrivilege : ptUnprivilege);
    if (privilegeTypes & kind) ++n;
  }
  return n;
}

// Looks only at enabled rules owned by a profile, and stops as soon as both kinds of phone were
// found. Must run again after the rules change, as the flags are not kept up to date otherwise.
void TCallRuleList::UpdateRulesWithMetaDevicesCount() {
  FContainsRuleWithHomePhone = FContainsRuleWithCellPhone = false;
  for (const auto& r : FRules) {
    if (FContainsRuleWithHomePhone && FContainsRuleWithCellPhone) break;
    if (r->FOwnerUser || !r->FEnabled) continue;
    FContainsRuleWithHomePhone = FContainsRuleWithHomePhone || ContainsHomePhoneDestination(r->CallConditions());
    FContainsRuleWithCellPhone = FContainsRuleWithCellPhone || ContainsCellPhoneDestination(r->CallConditions());
  }
}

// ---- the program's list ------------------------------------------------------------------------

TVelmAdminCallRuleList::TVelmAdminCallRuleList(const DB_ID& userId, bool allowUnconditionalRule,
                                               const DB_ID& profileId)
    : FOwnerUserID(userId), FProfileID(profileId), FAllowUnconditionalRule(allowUnconditionalRule) {}

std::unique_ptr<TVelmAdminCallRuleList> TVelmAdminCallRuleList::CreateCopy(const TVelmAdminCallRuleList& other) {
  auto l = std::make_unique<TVelmAdminCallRuleList>(other.FOwnerUserID, other.FAllowUnconditionalRule, other.FProfileID);
  l->CopyFrom(other);
  return l;
}

// Copies the rules one by one, so the lists share no rule objects. FDoNotLoad is not carried over.
// Copying onto itself must stop early, or Clear would empty the source.
void TVelmAdminCallRuleList::CopyFrom(const TVelmAdminCallRuleList& other) {
  if (this == &other) return;
  Clear();
  FOwnerUserID = other.FOwnerUserID;
  FProfileID = other.FProfileID;
  FAllowUnconditionalRule = other.FAllowUnconditionalRule;
  for (const auto& r : other.FRules) Add(TCallRule::CreateCopy(*r));
  FContainsRuleWithHomePhone = other.FContainsRuleWithHomePhone;
  FContainsRuleWithCellPhone = other.FContainsRuleWithCellPhone;
}

// Together with SetOwnerID this stores an existing list under another owner: the next save adds
// each undeleted rule instead of updating it.
void TVelmAdminCallRuleList::MarkAsNew() {
  for (auto& r : FRules) r->FNew = true;
}

// Decides where the rules are saved, because the save methods take the owner from the list and not
// from the rule's own FOwnerID.
void TVelmAdminCallRuleList::SetOwnerID(bool ownerIsUser, const DB_ID& id) {
  (ownerIsUser ? FOwnerUserID : FProfileID) = id;
}

// Turns any exception into false, for which GetCallRuleList shows the message.
bool TVelmAdminCallRuleList::LoadRules(CallHandlingRuleList& list, bool ownerIsUser) {
  try {
    RecDB_ID owner = Rec(GetOwnerID(ownerIsUser));
    if (ownerIsUser) {
      DMC_AdminGetUserCallHandlingRuleList(&list, &owner);
      bool privileged = false;
      // Numbers below -9 mark the unconditional rule. It is created locally only if the server
      // sent none, so that the list does not hold two.
      for (xrpc_uint32_t i = 0; i < list.List.len; ++i) privileged = privileged || list.List.val[i].Number < -9;
      if (FAllowUnconditionalRule && !privileged) Add(CreateUnconditionalRule(FOwnerUserID));
    } else {
      DMC_AdminGetProfileCallHandlingRuleList(&list, &owner);
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Without permission for the unconditional rule its record is skipped silently; a record numbered
// -10 is dropped, one numbered -9 is read.
void TVelmAdminCallRuleList::ReadRecord(const CallHandlingRule& record) {
  if (FAllowUnconditionalRule || record.Number >= -9) TCallRuleList::ReadRecord(record);
}

qint32 TVelmAdminCallRuleList::SaveAddedCallRule(TCallRule& rule) {
  RuleTexts t;
  CallHandlingRuleInfo info;
  fillRecord(info, rule, t);
  info.VelmU_User_ID = Rec(GetOwnerID(rule.FOwnerUser));
  DB_Add_Result res;
  std::memset(static_cast<void*>(&res), 0, sizeof res);
  DMC_AdminAddCallHandlingRule(&res, &info);
  // A nonzero type means the result carries an error code, otherwise the new rule's id. The id is
  // kept so that later changes update this rule.
  if (res.Type != 0) return res.Error;
  rule.FRuleID = Id(res.ID);
  rule.FNew = rule.FModified = false;
  return OK_DB;
}

qint32 TVelmAdminCallRuleList::SaveModifiedCallRule(TCallRule& rule) {
  RuleTexts t;
  CallHandlingRule rec;
  fillRecord(rec, rule, t);
  rec.Rule_ID = Rec(rule.FRuleID);
  rec.VelmU_User_ID = Rec(GetOwnerID(rule.FOwnerUser));
  const qint32 e = DMC_AdminSetCallHandlingRule(&rec);
  if (e == OK_DB) rule.FModified = false;
  return e;
}

qint32 TVelmAdminCallRuleList::SaveDeletedCallRule(TCallRule& rule) {
  UserAndCallHandlingRule key{Rec(GetOwnerID(rule.FOwnerUser)), Rec(rule.FRuleID)};
  const qint32 e = DMC_AdminDeleteCallHandlingRule(&key);
  // FDeleted stays set, as SetCallRuleList uses it to remove the rule from the list.
  if (e == OK_DB) rule.FNew = rule.FModified = false;
  return e;
}

// ---- deferred lists ----------------------------------------------------------------------------

void AddDeferredCallRules(const TVelmAdminCallRuleList* rules) {
  // Queues a copy, so the caller may go on changing or free its own list. Null is ignored.
  if (rules) deferred().push_back(TVelmAdminCallRuleList::CreateCopy(*rules));
}

// Must run inside the caller's transaction, which the caller abandons when this throws.
void ApplyDeferredCallRules() {
  auto& lists = deferred();
  if (lists.empty()) return;
  // The lists leave once all are stored. A failure abandons the caller's transaction: the lists
  // are kept as they were before this run, for the next one, except the one the system refused
  // (it would refuse it again); a lost connection refused nothing.
  std::vector<std::unique_ptr<TVelmAdminCallRuleList>> before;
  // Copies are needed because ApplyCallRules changes numbers, ids and edit flags even in lists
  // whose storing is undone later.
  before.reserve(lists.size());
  for (const auto& l : lists) before.push_back(TVelmAdminCallRuleList::CreateCopy(*l));
  // Declared outside the try block so that the handler knows which list failed. With three lists
  // and the second refused, the first and third remain queued in their earlier state.
  size_t i = 0;
  try {
    for (; i < lists.size(); ++i)
      if (const qint32 e = lists[i]->ApplyCallRules(); e != OK_DB)
        throw EVelmDllException(QStringLiteral("The call handling rules of a new user profile could not be stored."), e);
  } catch (...) {
    if (!ConnectionBroken()) before.erase(before.begin() + std::ptrdiff_t(i));
    lists = std::move(before);
    throw;
  }
  lists.clear();
}

int DeferredCallRulesCount() { return int(deferred().size()); }

// ---- TCallRulesSent ----

TCallRulesSent::TCallRulesSent() = default;
TCallRulesSent::~TCallRulesSent() = default;

// Stores the rules within the caller's open transaction and takes them over on success. If storing
// fails, the caller keeps its list and there is nothing to restore.
void TCallRulesSent::Apply(std::unique_ptr<TVelmAdminCallRuleList>& rules, const QString& owner) {
  FSent.reset();
  if (!rules) return;
  // Copied before applying, while the edit flags still say what has to be sent.
  auto sent = TVelmAdminCallRuleList::CreateCopy(*rules);
  if (const qint32 e = rules->ApplyCallRules(); e != OK_DB)
    throw EVelmDllException(QStringLiteral("The call handling rules of %1 could not be stored.").arg(owner), e);
  FSent = std::move(sent);
  // Remembers the commit count at this moment; an unchanged count later means that these changes
  // have not been committed.
  FSentAt = CommittedTransactionCount();
  rules.reset();
}

// Gives the rules back for another attempt if nothing was committed since Apply. The copy is used
// up either way, so a second call returns false.
bool TCallRulesSent::Restore(std::unique_ptr<TVelmAdminCallRuleList>& rules) {
  if (!FSent) return false;
  auto sent = std::move(FSent);
  if (CommittedTransactionCount() != FSentAt) return false;
  rules = std::move(sent);
  // Keeps GetCallRuleList from replacing the restored edits with the server's rules.
  rules->FDoNotLoad = true;
  return true;
}
