#include "common/WizardHelper.h"

#include <gtest/gtest.h>

namespace {
TWizardHelper::PageSet Pages(std::initializer_list<int> pages) {
  TWizardHelper::PageSet set;
  for (int p : pages) set.set(size_t(p));
  return set;
}
}  // namespace

TEST(WizardHelper, BackSkipsNoHistoryPagesAndWalksThePathInReverse) {
  TWizardHelper w(Pages({3}), Pages({1}));
  std::vector<int> changed;
  w.OnPageChanged = [&](TWizardHelper* s) { changed.push_back(s->CurrentPage()); };
  EXPECT_FALSE(w.BackPossible());
  w.SetCurrentPage(1);
  w.SetCurrentPage(2);
  w.SetCurrentPage(5);
  EXPECT_EQ(w.BackStack(), (std::vector<int>{0, 2}));  // page 1 is left out
  EXPECT_EQ(w.GoBack(), 2);
  EXPECT_FALSE(w.NoHistory());
  EXPECT_EQ(w.GoBack(), 0);
  EXPECT_FALSE(w.BackPossible());  // going back pushed nothing
  EXPECT_EQ(changed, (std::vector<int>{1, 2, 5, 2, 0}));
}

TEST(WizardHelper, SamePageFiresNothingAndRefusalKeepsThePage) {
  TWizardHelper w({}, {});
  int changing = 0;
  bool allow = true;
  w.OnPageChanging = [&](TWizardHelper*, int, bool& a) {
    ++changing;
    a = allow;
  };
  w.SetCurrentPage(0);
  EXPECT_EQ(changing, 0);
  w.SetCurrentPage(4);
  allow = false;
  w.SetCurrentPage(6);
  EXPECT_EQ(w.CurrentPage(), 4);
  EXPECT_EQ(w.BackStack(), (std::vector<int>{0}));
  // A refused Back still takes the page off the history.
  EXPECT_EQ(w.GoBack(), 4);
  EXPECT_FALSE(w.BackPossible());
  EXPECT_FALSE(w.NoHistory());
}

TEST(WizardHelper, FinishPagesAndPagesOutsideTheSetRange) {
  TWizardHelper w(Pages({2}), Pages({0}));
  w.SetCurrentPage(2);
  EXPECT_FALSE(w.NextPossible());
  EXPECT_FALSE(w.BackPossible());  // page 0 is kept out of the history
  w.SetCurrentPage(300);
  EXPECT_TRUE(w.NextPossible());  // never a finish page
  w.SetCurrentPage(7);
  EXPECT_EQ(w.BackStack(), (std::vector<int>{2, 300}));  // always pushed
  EXPECT_EQ(w.GoBack(), 300);
  EXPECT_EQ(w.GoBack(), 2);
  EXPECT_FALSE(w.NextPossible());
  w.BackStackPush(9);
  w.ClearBackHistory();
  EXPECT_FALSE(w.BackPossible());
}
