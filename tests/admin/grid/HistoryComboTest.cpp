// History container rules and the typing script of the history combo box.
#include "HistoryCombos.h"
#include "qtvcl/IniFile.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace VelmGrid;

// Checks the history container by itself, then the combo box that offers its entries while the
// user types. The container keeps two lists of the same names: Items with the most recent first,
// and Sorted in alphabetical order without regard to case. Combo tests fill the history with
// AddToHistory, send real key and mouse events, and look at the popup of matches. They need an
// exposed window with the focus in the combo, which the fixture's SetUp arranges.
TEST(HistoryContainer, SpellingsAreOneEntryMovedToTheTop) {
  THistoryContainer c;
  c.Add("admin");
  c.Add("bob");
  c.Add("Admin");
  EXPECT_EQ(c.Items(), (QStringList{"Admin", "bob"}));
  EXPECT_EQ(c.Sorted(), (QStringList{"admin", "bob"}));  // the sorted list keeps its spelling
  EXPECT_EQ(c.Count(), 2);
}

TEST(HistoryContainer, TheEntryBeyondTheMaximumDropsTheOldest) {
  THistoryContainer c;
  // One more than the 500 entries kept: user0 went in first, so it has to leave both lists.
  for (int i = 0; i < 501; ++i) c.Add(QString("user%1").arg(i));
  EXPECT_EQ(c.Count(), 500);
  EXPECT_EQ(c.Items().first(), "user500");
  EXPECT_EQ(c.Items().last(), "user1");
  EXPECT_FALSE(c.Sorted().contains("user0"));
}

TEST(HistoryContainer, PrefixMatches) {
  THistoryContainer c;
  // Added out of order, so the sorted results below cannot come from the order of adding.
  for (const char* s : {"admin", "Adam", "bob", "adz", "a", "ady"}) c.Add(s);
  struct Case {
    const char* prefix;
    QStringList expected;
  } cases[] = {
      {"ad", {"Adam", "admin", "ady", "adz"}},
      {"AD", {"Adam", "admin", "ady", "adz"}},
      {"adm", {"admin"}},
      {"b", {"bob"}},
      {"c", {}},
      {"a", {"a", "Adam", "admin", "ady", "adz"}},
  };
  for (const auto& k : cases) {
    // The list starts with an entry of its own to show that GetMatched replaces the contents and
    // does not append to them.
    QStringList out{"junk"};
    c.GetMatched(out, k.prefix);
    EXPECT_EQ(out, k.expected) << k.prefix;
  }
}

TEST(HistoryContainer, SaveAndLoad) {
  QTemporaryDir dir;
  qtvcl::IniFile ini(dir.filePath("h.ini"));
  // A key left in the section from before: Save has to empty the section, or old entries would
  // come back with the next Load.
  ini.WriteString("Names", "stale", "1");
  THistoryContainer c;
  for (const char* s : {"one", "two", "three"}) c.Add(s);
  c.Save(ini, "Names");
  EXPECT_FALSE(ini.ValueExists("Names", "stale"));
  // The keys are positions in Items, so "0" holds the most recent entry.
  EXPECT_EQ(ini.ReadString("Names", "0", ""), "three");
  ini.WriteString("Names", "1", "");  // an empty value is skipped
  THistoryContainer d;
  d.Load(ini, "Names");
  // Load keeps the stored order. Calling Add for "three" and then "one" would turn it round, as
  // each Add puts its entry on top.
  EXPECT_EQ(d.Items(), (QStringList{"three", "one"}));
  EXPECT_EQ(d.Sorted(), (QStringList{"one", "three"}));
}

namespace {
// Script fixture with a combo and a second line edit, which gives the focus somewhere else to go.
// Both are children of form, so deleting form in TearDown deletes them too.
class ComboScript : public ::testing::Test {
 protected:
  void SetUp() override {
    form = new QWidget;
    form->resize(300, 200);
    combo = new THistoryCombo(form);
    combo->setGeometry(10, 10, 200, 24);
    other = new QLineEdit(form);
    other->setGeometry(10, 60, 200, 24);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    combo->setFocus();
  }
  void TearDown() override { delete form; }
  void Type(const QString& text) { QTest::keyClicks(combo->lineEdit(), text); }
  QStringList PopupItems() {
    QStringList out;
    if (!combo->PopupBox()) return out;
    for (int i = 0; i < combo->PopupBox()->ListBox()->count(); ++i) out << combo->PopupBox()->ListBox()->item(i)->text();
    return out;
  }
  QWidget* form = nullptr;
  THistoryCombo* combo = nullptr;
  QLineEdit* other = nullptr;
};
}  // namespace

TEST_F(ComboScript, TypingShowsAndHidesTheMatches) {
  for (const char* s : {"admin", "Adam", "bob"}) combo->AddToHistory(s);
  combo->AddToHistory("");  // ignored
  EXPECT_EQ(combo->count(), 3);
  EXPECT_EQ(combo->itemText(0), "bob");  // most recent first

  int changes = 0;
  QObject::connect(combo, &THistoryCombo::Change, [&] { ++changes; });
  Type("ad");
  // One Change for each typed character.
  EXPECT_EQ(changes, 2);
  ASSERT_TRUE(combo->IsPopup());
  EXPECT_TRUE(combo->IsDroppedDown());
  EXPECT_EQ(PopupItems(), (QStringList{"Adam", "admin"}));
  EXPECT_TRUE(combo->hasFocus());  // typing goes on in the combo
  EXPECT_EQ(combo->PopupBox()->geometry().topLeft(), combo->mapToGlobal(QPoint(0, combo->height())));
  EXPECT_EQ(combo->PopupBox()->width(), combo->width());
  // Two matches make two rows; the other 4 pixels are a fixed addition to the rows.
  EXPECT_EQ(combo->PopupBox()->height(), 2 * combo->PopupBox()->ListBox()->sizeHintForRow(0) + 4);

  // The text is now "adx", which no entry starts with; the Backspace below brings back "ad" and
  // its matches.
  Type("x");
  EXPECT_FALSE(combo->IsPopup());  // no match
  QTest::keyClick(combo->lineEdit(), Qt::Key_Backspace);
  EXPECT_TRUE(combo->IsPopup());
  combo->lineEdit()->selectAll();
  QTest::keyClick(combo->lineEdit(), Qt::Key_Delete);
  EXPECT_FALSE(combo->IsPopup());  // empty text
}

TEST_F(ComboScript, OneMatchEqualToTheTextHidesAndADifferentOneShows) {
  combo->AddToHistory("admin");
  Type("admin");
  // A popup offering just the text already typed would be of no use. This comparison minds case
  // although the matching does not, which is why "ADMIN" below still shows "admin".
  EXPECT_FALSE(combo->IsPopup());
  combo->lineEdit()->clear();
  Type("ADMIN");  // the match differs in case: shown
  EXPECT_TRUE(combo->IsPopup());
}

TEST_F(ComboScript, ClickingAnEntryTakesItAndLeavingTheComboHides) {
  for (const char* s : {"admin", "Adam"}) combo->AddToHistory(s);
  Type("a");
  ASSERT_TRUE(combo->IsPopup());
  QListWidget* list = combo->PopupBox()->ListBox();
  // An item view takes its mouse events on the viewport, and visualItemRect is in viewport
  // coordinates. The matches are sorted, so item 1 is "admin", after "Adam".
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
  EXPECT_EQ(combo->currentText(), "admin");
  EXPECT_FALSE(combo->IsPopup());
  EXPECT_FALSE(combo->lineEdit()->hasSelectedText());

  Type("a");
  // setText leaves the caret at the end, so Backspace empties the field and the next letter starts
  // a new search.
  combo->lineEdit()->setText("a");
  QTest::keyClick(combo->lineEdit(), Qt::Key_Backspace);
  Type("A");
  ASSERT_TRUE(combo->IsPopup());
  other->setFocus();
  EXPECT_FALSE(combo->IsPopup());
}

TEST_F(ComboScript, DropDownShowsTheFirstItemsAndHidesThePopup) {
  combo->SetMaxComboItems(2);
  for (const char* s : {"one", "two", "three"}) combo->AddToHistory(s);
  // The limit of 2 cuts the combo's own list to the most recent entries, "three" and "two".
  EXPECT_EQ(combo->count(), 2);
  EXPECT_EQ(combo->itemText(0), "three");
  Type("t");
  ASSERT_TRUE(combo->IsPopup());
  // The combo's own list and the popup of matches are not shown together: opening the first closes
  // the second.
  combo->showPopup();
  EXPECT_FALSE(combo->IsPopup());
  combo->hidePopup();
}

TEST_F(ComboScript, ResizeCornerGrowsThePopup) {
  for (const char* s : {"admin", "Adam"}) combo->AddToHistory(s);
  Type("a");
  ASSERT_TRUE(combo->IsPopup());
  THistoryPopupBox* box = combo->PopupBox();
  TResizeCorner* corner = box->Corner();
  EXPECT_EQ(corner->size(), QSize(16, 16));
  EXPECT_EQ(corner->pos(), QPoint(box->width() - 16, box->height() - 16));
  // The mask is a triangle: the top right and bottom left corners of the 16 pixel square belong to
  // it, a point near the top left does not.
  EXPECT_TRUE(corner->mask().contains(QPoint(15, 0)));
  EXPECT_TRUE(corner->mask().contains(QPoint(0, 15)));
  EXPECT_FALSE(corner->mask().contains(QPoint(2, 2)));
  const QSize before = box->size();
  int reported = 0;
  QObject::connect(corner, &TResizeCorner::OnMoveCorner, [&](QObject*, int, int) { ++reported; });
  QTest::mousePress(corner, Qt::LeftButton, {}, QPoint(10, 10));
  // Built by hand so that the move carries the left button as held. From (10, 10) to (30, 25) the
  // drag covers 20 by 15 pixels, by which the box must grow.
  QMouseEvent move(QEvent::MouseMove, QPointF(30, 25), corner->mapToGlobal(QPointF(30, 25)), Qt::NoButton,
                   Qt::LeftButton, {});
  QApplication::sendEvent(corner, &move);
  QTest::mouseRelease(corner, Qt::LeftButton, {}, QPoint(30, 25));
  // Only the move is reported; press and release add nothing.
  EXPECT_EQ(reported, 1);
  EXPECT_EQ(box->size(), before + QSize(20, 15));
  EXPECT_EQ(corner->pos(), QPoint(box->width() - 16, box->height() - 16));
}

TEST_F(ComboScript, SaveAndLoadUseTheSection) {
  QTemporaryDir dir;
  qtvcl::IniFile ini(dir.filePath("h.ini"));
  combo->SetSection("Login History");
  for (const char* s : {"one", "two"}) combo->AddToHistory(s);
  combo->Save(ini);
  // Stands on the stack with form as parent: it is destroyed at the end of the test and leaves the
  // parent's child list, before TearDown deletes form.
  THistoryCombo second(form);
  second.SetSection("Login History");
  second.Load(ini);
  EXPECT_EQ(second.count(), 2);
  EXPECT_EQ(second.itemText(0), "two");
  EXPECT_FALSE(second.AutoComplete());
}
