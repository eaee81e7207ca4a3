/*
 * Brackets a callback between starting and committing a transaction, optionally with a progress
 * dialog around the whole.
 */
#include "core/OwnTransaction.h"

#include "core/DBMgrConnection.h"
#include "grid/SmallDialogs.h"

#include <QString>

void InOwnTransaction(const std::function<void()>& work) {
  StartTransaction();
  try {
    work();
    CommitTransaction();
  } catch (...) {
    AbandonTransaction();
    throw;
  }
}

void SaveInOwnTransaction(QWidget* owner, int steps, const std::function<void()>& work) {
  VelmGrid::TdlgProgress progress(owner);
  progress.StartProgress(steps, QStringLiteral("Saving Data into the Database ..."), false);
  // Destroyed before progress, so the dialog stops on a normal return and on an exception alike.
  struct Stop {
    VelmGrid::TdlgProgress& p;
    ~Stop() { p.StopProgress(); }
  } stop{progress};
  InOwnTransaction(work);
}
