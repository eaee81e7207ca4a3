// Call-handling rules of a user or a user profile as the central lists load and store them:
// one server record per rule, kept as read (the rule text is not interpreted here), with its
// number and edit marks; and the rule lists whose storing waits until after a commit.
#pragma once

#include "core/ServerRecords.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

struct TCallRule {
  bool OwnerIsUser = true;
  DB_ID OwnerId = {0, -1};
  DB_ID RuleId = {0, -1};
  qint16 Number = 0;
  QString Name;
  bool Enabled = false;
  QByteArray TextRule;
  qint32 Command = 0;
  QString Address;
  DB_ID Addressee = {0, -1};
  bool SendDIDForCHRForw = false;
  bool New = false;
  bool Modified = false;
  bool Deleted = false;
  void SetNumber(qint16 n) { Number = n; }
};

class TVelmAdminCallRuleList {
public:
  TVelmAdminCallRuleList(const DB_ID& userId, bool allowUnconditionalRule, const DB_ID& profileId);
  static std::unique_ptr<TVelmAdminCallRuleList> CreateCopy(const TVelmAdminCallRuleList& other);
  // Empties the list and copies the owners, the unconditional-rule flag and every rule (not
  // DoNotLoad).
  void CopyFrom(const TVelmAdminCallRuleList& other);

  int Count() const { return int(FRules.size()); }
  TCallRule& Rules(int i) { return FRules.at(size_t(i)); }
  const TCallRule& Rules(int i) const { return FRules.at(size_t(i)); }
  void Add(const TCallRule& rule) { FRules.push_back(rule); }

  // Reads the owner's rules unless DoNotLoad is set; a failed read is shown and keeps the list.
  void GetCallRuleList(bool ownerIsUser);
  // Sends the marked rules in order; the first refusal stops and is returned (0: all stored).
  qint32 SetCallRuleList();
  // Numbers each rule by its position (rules numbered below -9 keep theirs), then stores.
  void ApplyCallRules();
  void SetOwnerID(bool ownerIsUser, const DB_ID& id);
  DB_ID GetOwnerID(bool ownerIsUser) const { return ownerIsUser ? FUserID : FProfileID; }
  // Every rule becomes new, so that storing adds them all (a profile's rules copied to another).
  void MarkAsNew();
  // Recomputes the two phone flags from the enabled rules of a profile's list.
  void UpdateRulesWithMetaDevicesCount();

  bool DoNotLoad = false;
  bool ContainsRuleWithHomePhone = false;
  bool ContainsRuleWithCellPhone = false;
  bool AllowUnconditionalRule() const { return FAllowUnconditionalRule; }

  // Whether a rule's text tries the home phone, resp. the cell phone; installed by the rule
  // editor, which reads rule texts (none is read without it).
  static std::function<void(const QByteArray& text, bool& home, bool& cell)>& PhoneDestinationReader();

private:
  DB_ID FUserID, FProfileID;
  bool FAllowUnconditionalRule;
  std::vector<TCallRule> FRules;
};

// Rule lists handed over while new user profiles are stored; applied after the commit.
void AddDeferredCallRules(const TVelmAdminCallRuleList* rules);
void ApplyDeferredCallRules();
int DeferredCallRulesCount();
