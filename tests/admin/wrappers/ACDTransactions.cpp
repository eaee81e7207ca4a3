// The program's transaction calls and service list for the working-copy test, kept apart from
// the mirror's record types.
#include "core/DBMgrConnection.h"
#include "core/SystemServices.h"
#include "kdb/KDBUtils.h"
#include "ACDServiceRefs.h"

TransactionDescription AcdTestStartTransaction() { return StartTransaction(); }
void AcdTestCommitTransaction() { CommitTransaction(); }
void AcdTestInstallCommitRefresh() {
  SetCommitRefresh([] { TKDBModulesList::Get().RefreshChanged(); });
}

std::vector<KDB_Acd::TACDServiceRef> AcdTestServiceRefs() {
  TVelmSystemServiceList list;
  for (auto [id, type] : {std::pair{100, stACD}, std::pair{101, stAA}}) {
    auto* s = new TVelmSystemService;
    s->PlanID = DB_ID{0, id};
    s->ServiceType = type;
    list.Add(s);
  }
  return KDB_Acd::ACDServiceRefs(list);
}
