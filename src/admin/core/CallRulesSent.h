// The call rules an owner (a user or a user profile) sent in a transaction not yet committed: when
// the transaction is abandoned they come back as the owner's pending edits.
#pragma once

#include <QString>

#include <memory>

class TVelmAdminCallRuleList;

class TCallRulesSent {
 public:
  TCallRulesSent();
  ~TCallRulesSent();
  // Stores `rules` (a refusal raises, naming `owner`), keeps a copy of them until the next commit
  // and drops them from the owner, which reads them again on its next use.
  void Apply(std::unique_ptr<TVelmAdminCallRuleList>& rules, const QString& owner);
  // The copy back into `rules` when no commit has followed the sending; false otherwise.
  bool Restore(std::unique_ptr<TVelmAdminCallRuleList>& rules);

 private:
  std::unique_ptr<TVelmAdminCallRuleList> FSent;
  quint64 FSentAt = 0;  // the commit count when they were sent
};
