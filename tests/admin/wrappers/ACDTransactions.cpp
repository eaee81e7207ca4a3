// The program's transaction calls for the working-copy test, kept apart from the mirror's
// record types.
#include "core/DBMgrConnection.h"
#include "kdb/KDBUtils.h"

TransactionDescription AcdTestStartTransaction() { return StartTransaction(); }
void AcdTestCommitTransaction() { CommitTransaction(); }
void AcdTestInstallCommitRefresh() {
  SetCommitRefresh([] { TKDBModulesList::Get().RefreshChanged(); });
}
