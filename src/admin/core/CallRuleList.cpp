#include "core/CallRuleList.h"

#include "core/MessageDlg.h"
#include "core/VelmExceptions.h"
#include "qtvcl/CodePage1252.h"

#include <algorithm>
#include <cstring>

namespace {

QByteArray ansi(const QString& s) { return qtvcl::CodePage1252::FromUnicode(s); }
QString fromAnsi(const char* s) { return s ? qtvcl::CodePage1252::ToUnicode(s, qsizetype(std::strlen(s))) : QString(); }

// The texts of one record, alive while the record is sent.
struct RuleTexts {
  QByteArray name, text, address;
  explicit RuleTexts(const TCallRule& r) : name(ansi(r.Name)), text(r.TextRule), address(ansi(r.Address)) {}
};

template <class R>
void fillRecord(R& rec, const TCallRule& r, RuleTexts& t) {
  std::memset(static_cast<void*>(&rec), 0, sizeof rec);
  rec.OwnerType = r.OwnerIsUser ? chrOwnerUser : chrOwnerProfile;
  rec.Number = r.Number;
  rec.Rule_Name = t.name.data();
  rec.Enabled = r.Enabled;
  rec.Text_Rule = t.text.data();
  rec.Command = CallHandlingRuleCommand(r.Command);
  rec.Address = t.address.data();
  rec.Addressee = Rec(r.Addressee);
  rec.SendDID_for_CHR_forw = r.SendDIDForCHRForw;
}

std::vector<std::unique_ptr<TVelmAdminCallRuleList>>& deferred() {
  static std::vector<std::unique_ptr<TVelmAdminCallRuleList>> lists;
  return lists;
}

}  // namespace

TVelmAdminCallRuleList::TVelmAdminCallRuleList(const DB_ID& userId, bool allowUnconditionalRule,
                                               const DB_ID& profileId)
    : FUserID(userId), FProfileID(profileId), FAllowUnconditionalRule(allowUnconditionalRule) {}

std::unique_ptr<TVelmAdminCallRuleList> TVelmAdminCallRuleList::CreateCopy(const TVelmAdminCallRuleList& other) {
  auto l = std::make_unique<TVelmAdminCallRuleList>(other.FUserID, other.FAllowUnconditionalRule, other.FProfileID);
  l->CopyFrom(other);
  return l;
}

void TVelmAdminCallRuleList::CopyFrom(const TVelmAdminCallRuleList& other) {
  if (this == &other) return;
  FUserID = other.FUserID;
  FProfileID = other.FProfileID;
  FAllowUnconditionalRule = other.FAllowUnconditionalRule;
  FRules = other.FRules;
  ContainsRuleWithHomePhone = other.ContainsRuleWithHomePhone;
  ContainsRuleWithCellPhone = other.ContainsRuleWithCellPhone;
}

std::function<void(const QByteArray&, bool&, bool&)>& TVelmAdminCallRuleList::PhoneDestinationReader() {
  static std::function<void(const QByteArray&, bool&, bool&)> reader;
  return reader;
}

void TVelmAdminCallRuleList::GetCallRuleList(bool ownerIsUser) {
  if (DoNotLoad) return;
  FRules.clear();
  CallHandlingRuleList l;
  std::memset(static_cast<void*>(&l), 0, sizeof l);
  struct Release {
    CallHandlingRuleList* l;
    ~Release() { CallHandlingRuleList_Free(l); }
  } release{&l};
  try {
    RecDB_ID owner = Rec(GetOwnerID(ownerIsUser));
    if (ownerIsUser) DMC_AdminGetUserCallHandlingRuleList(&l, &owner);
    else DMC_AdminGetProfileCallHandlingRuleList(&l, &owner);
  } catch (const EVelmError&) {
    ShowError(QStringLiteral("DB error occurred on GetUserCallHandlingRuleList"));
    return;
  }
  for (xrpc_uint32_t i = 0; i < l.List.len; ++i) {
    const CallHandlingRule& r = l.List.val[i];
    // Privileged rules belong to lists that allow the unconditional rule.
    if (!FAllowUnconditionalRule && r.Number < -9) continue;
    TCallRule rule;
    rule.OwnerIsUser = r.OwnerType == chrOwnerUser;
    rule.OwnerId = Id(r.VelmU_User_ID);
    rule.RuleId = Id(r.Rule_ID);
    rule.Number = r.Number;
    rule.Name = fromAnsi(r.Rule_Name);
    rule.Enabled = r.Enabled;
    rule.TextRule = r.Text_Rule ? QByteArray(r.Text_Rule) : QByteArray();
    rule.Command = qint32(r.Command);
    rule.Address = fromAnsi(r.Address);
    rule.Addressee = Id(r.Addressee);
    rule.SendDIDForCHRForw = r.SendDID_for_CHR_forw;
    FRules.push_back(std::move(rule));
  }
  UpdateRulesWithMetaDevicesCount();
  std::stable_sort(FRules.begin(), FRules.end(), [](const TCallRule& a, const TCallRule& b) { return a.Number < b.Number; });
}

qint32 TVelmAdminCallRuleList::SetCallRuleList() {
  for (TCallRule& r : FRules) {
    const DB_ID owner = GetOwnerID(r.OwnerIsUser);
    if (r.Deleted) {
      if (r.New) continue;
      UserAndCallHandlingRule key{Rec(owner), Rec(r.RuleId)};
      const qint32 e = DMC_AdminDeleteCallHandlingRule(&key);
      if (e != OK_DB) return e;
      r.New = r.Modified = false;
    } else if (r.New) {
      RuleTexts t(r);
      CallHandlingRuleInfo info;
      fillRecord(info, r, t);
      info.VelmU_User_ID = Rec(owner);
      DB_Add_Result res;
      std::memset(static_cast<void*>(&res), 0, sizeof res);
      DMC_AdminAddCallHandlingRule(&res, &info);
      if (res.Type != 0) return res.Error;
      r.RuleId = Id(res.ID);
      r.New = r.Modified = false;
    } else if (r.Modified && r.RuleId.dbID != -1) {
      RuleTexts t(r);
      CallHandlingRule rec;
      fillRecord(rec, r, t);
      rec.VelmU_User_ID = Rec(owner);
      rec.Rule_ID = Rec(r.RuleId);
      const qint32 e = DMC_AdminSetCallHandlingRule(&rec);
      if (e != OK_DB) return e;
      r.Modified = false;
    }
  }
  std::erase_if(FRules, [](const TCallRule& r) { return r.Deleted; });
  UpdateRulesWithMetaDevicesCount();
  return OK_DB;
}

void TVelmAdminCallRuleList::ApplyCallRules() {
  for (int i = 0; i < Count(); ++i) {
    TCallRule& r = FRules[size_t(i)];
    if (r.Number >= -9 && r.Number != i) {
      r.SetNumber(qint16(i));
      r.Modified = true;
    }
  }
  SetCallRuleList();
}

void TVelmAdminCallRuleList::SetOwnerID(bool ownerIsUser, const DB_ID& id) {
  (ownerIsUser ? FUserID : FProfileID) = id;
  for (TCallRule& r : FRules)
    if (r.OwnerIsUser == ownerIsUser) r.OwnerId = id;
}

void TVelmAdminCallRuleList::MarkAsNew() {
  for (TCallRule& r : FRules) r.New = true;
}

void TVelmAdminCallRuleList::UpdateRulesWithMetaDevicesCount() {
  ContainsRuleWithHomePhone = ContainsRuleWithCellPhone = false;
  const auto& reader = PhoneDestinationReader();
  if (!reader) return;
  for (const TCallRule& r : FRules) {
    if (r.OwnerIsUser || !r.Enabled || r.Deleted) continue;
    bool home = false, cell = false;
    reader(r.TextRule, home, cell);
    ContainsRuleWithHomePhone = ContainsRuleWithHomePhone || home;
    ContainsRuleWithCellPhone = ContainsRuleWithCellPhone || cell;
    if (ContainsRuleWithHomePhone && ContainsRuleWithCellPhone) break;
  }
}

void AddDeferredCallRules(const TVelmAdminCallRuleList* rules) {
  if (rules) deferred().push_back(TVelmAdminCallRuleList::CreateCopy(*rules));
}

void ApplyDeferredCallRules() {
  auto lists = std::move(deferred());
  deferred().clear();
  for (auto& l : lists) l->ApplyCallRules();
}

int DeferredCallRulesCount() { return int(deferred().size()); }
