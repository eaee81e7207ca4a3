#include "WizardHelper.h"

#include <cassert>

void TWizardHelper::SetCurrentPage(int page) {
  if (page == FCurrentPage) return;
  if (OnPageChanging) {
    bool allow = true;
    OnPageChanging(this, page, allow);
    if (!allow) return;
  }
  if (!FNoHistory && !InSet(FNoHistoryPages, FCurrentPage)) BackStackPush(FCurrentPage);
  FCurrentPage = page;
  if (OnPageChanged) OnPageChanged(this);
}

bool TWizardHelper::NextPossible() const { return !InSet(FFinishPages, FCurrentPage); }

int TWizardHelper::BackStackPop() {
  assert(!FPagesStack.empty());
  const int page = FPagesStack.back();
  FPagesStack.pop_back();
  return page;
}

int TWizardHelper::GoBack() {
  struct Restore {
    bool& flag;
    bool saved;
    ~Restore() { flag = saved; }
  } restore{FNoHistory, FNoHistory};
  FNoHistory = true;
  SetCurrentPage(BackStackPop());
  return FCurrentPage;
}
