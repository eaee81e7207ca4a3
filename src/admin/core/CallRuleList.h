// Call-handling rules of a user or a user profile: the rule (its elements read from the rule
// text), the ordered list that loads the rules from the system and stores the changes rule by rule,
// and the rule lists whose storing waits until after a commit.
#pragma once

#include "core/CallRuleDef.h"
#include "core/ServerRecords.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

class TCallRule : public TRuleCustom {
public:
  TCallRule(const DB_ID& ownerId, bool ownerIsUser);
  static std::unique_ptr<TCallRule> CreateCopy(const TCallRule& rule);
  void CopyFrom(const TRuleCustom& rule) override;

  QString FAddress;  // the action's address as last stored
  DB_ID FAddressee = {0, -1};
  bool FSendDIDForCHRForw = false;

  TCallRuleConditions& CallConditions() const { return static_cast<TCallRuleConditions&>(*FConditions); }
  // The rule text (version 2) of the rule's elements.
  QString RuleText() const;
  bool IsLocationRelevant(qint32 locationId) const;
  bool IsLocationRuleActive() const;
};

// A new user's rule "Call Forwarding" (numbered -10): any call goes to voice mail; disabled.
std::unique_ptr<TCallRule> CreateUnconditionalRule(const DB_ID& userId);

enum TPrivilegeType { ptPrivilege = 0, ptUnprivilege = 1 };
inline constexpr unsigned ptBoth = (1u << ptPrivilege) | (1u << ptUnprivilege);

class TCallRuleList {
public:
  TCallRuleList() = default;
  TCallRuleList(const TCallRuleList&) = delete;
  TCallRuleList& operator=(const TCallRuleList&) = delete;
  virtual ~TCallRuleList() = default;

  bool FDoNotLoad = false;  // the list holds the rules (or edits of them): do not reload
  DB_ID FUserID = {0, -1};  // the user id the rules' elements get (null for a profile's)
  bool FContainsRuleWithHomePhone = false;
  bool FContainsRuleWithCellPhone = false;

  int Count() const { return int(FRules.size()); }
  TCallRule& Rules(int index) const { return *FRules.at(size_t(index)); }
  TCallRule* GetCallRule(int index) const { return FRules.at(size_t(index)).get(); }
  TCallRule* Add(std::unique_ptr<TCallRule> rule);
  void Clear() { FRules.clear(); }
  void Exchange(int a, int b) { std::swap(FRules.at(size_t(a)), FRules.at(size_t(b))); }

  // Reads the owner's rules unless FDoNotLoad is set; a failed read is shown.
  void GetCallRuleList(bool ownerIsUser);
  // Sends the changes in order; the first refusal stops and is returned (0: all stored).
  qint32 SetCallRuleList();
  // SetCallRuleList inside a transaction of its own: all changes are kept or none.
  qint32 SetCallRuleListInTransaction();
  // Numbers each rule by its position (marking it modified), then stores.
  // The result is that of SetCallRuleList; on a refusal the caller abandons its transaction.
  qint32 ApplyCallRules();
  // Rules not marked deleted that are privileged and/or not (a set of TPrivilegeType bits).
  int GetUndeletedRuleCount(unsigned privilegeTypes) const;
  void UpdateRulesWithMetaDevicesCount();

  virtual void SetOwnerID(bool ownerIsUser, const DB_ID& id) = 0;
  virtual DB_ID GetOwnerID(bool ownerIsUser) const = 0;

protected:
  virtual bool LoadRules(CallHandlingRuleList& list, bool ownerIsUser) = 0;
  virtual qint32 SaveAddedCallRule(TCallRule& rule) = 0;
  virtual qint32 SaveDeletedCallRule(TCallRule& rule) = 0;
  virtual qint32 SaveModifiedCallRule(TCallRule& rule) = 0;
  virtual void ReadRecord(const CallHandlingRule& record);

  std::vector<std::unique_ptr<TCallRule>> FRules;
};

class TVelmAdminCallRuleList : public TCallRuleList {
public:
  TVelmAdminCallRuleList(const DB_ID& userId, bool allowUnconditionalRule, const DB_ID& profileId);
  static std::unique_ptr<TVelmAdminCallRuleList> CreateCopy(const TVelmAdminCallRuleList& other);
  // Empties the list and copies the owners, the unconditional-rule flag and every rule (not
  // FDoNotLoad).
  void CopyFrom(const TVelmAdminCallRuleList& other);
  // Every rule becomes new, so that storing adds them all (a profile's rules copied to another).
  void MarkAsNew();
  void SetOwnerID(bool ownerIsUser, const DB_ID& id) override;
  DB_ID GetOwnerID(bool ownerIsUser) const override { return ownerIsUser ? FOwnerUserID : FProfileID; }
  bool AllowUnconditionalRule() const { return FAllowUnconditionalRule; }

protected:
  bool LoadRules(CallHandlingRuleList& list, bool ownerIsUser) override;
  qint32 SaveAddedCallRule(TCallRule& rule) override;
  qint32 SaveDeletedCallRule(TCallRule& rule) override;
  qint32 SaveModifiedCallRule(TCallRule& rule) override;
  void ReadRecord(const CallHandlingRule& record) override;

private:
  DB_ID FOwnerUserID, FProfileID;
  bool FAllowUnconditionalRule;
};

// Rule lists handed over while new user profiles are stored; applied after the commit. A failed
// apply passes the failure on (a refused list as EVelmDllException) and keeps the lists that did
// not fail, unchanged, for the next apply.
void AddDeferredCallRules(const TVelmAdminCallRuleList* rules);
void ApplyDeferredCallRules();
int DeferredCallRulesCount();
