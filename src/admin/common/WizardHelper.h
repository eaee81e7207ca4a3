// Page navigation of wizards: the current page, a back history along the path actually taken,
// pages left out of that history, and pages on which the wizard ends.
#pragma once

#include "AdminKitExport.h"

#include <bitset>
#include <functional>
#include <vector>

class VELM_ADMINKIT_EXPORT TWizardHelper {
 public:
  using PageSet = std::bitset<256>;
  using PageChangingEvent = std::function<void(TWizardHelper* sender, int newPage, bool& allow)>;
  using PageChangedEvent = std::function<void(TWizardHelper* sender)>;

  TWizardHelper(const PageSet& finishPages, const PageSet& noHistoryPages)
      : FFinishPages(finishPages), FNoHistoryPages(noHistoryPages) {}

  int CurrentPage() const { return FCurrentPage; }
  void SetCurrentPage(int page);
  bool BackPossible() const { return !FPagesStack.empty(); }
  // False only on a finish page.
  bool NextPossible() const;
  // Returns to the last page of the history; the page is taken off the history even when the
  // change is refused. Returns the current page afterwards.
  int GoBack();
  void ClearBackHistory() { FPagesStack.clear(); }
  void BackStackPush(int page) { FPagesStack.push_back(page); }
  // The history must not be empty.
  int BackStackPop();
  const std::vector<int>& BackStack() const { return FPagesStack; }

  const PageSet& NoHistoryPages() const { return FNoHistoryPages; }
  void SetNoHistoryPages(const PageSet& pages) { FNoHistoryPages = pages; }
  bool NoHistory() const { return FNoHistory; }

  PageChangingEvent OnPageChanging;
  PageChangedEvent OnPageChanged;

 private:
  static bool InSet(const PageSet& set, int page) { return page >= 0 && page < 256 && set.test(size_t(page)); }

  int FCurrentPage = 0;
  std::vector<int> FPagesStack;
  PageSet FFinishPages;
  PageSet FNoHistoryPages;
  bool FNoHistory = false;
};
