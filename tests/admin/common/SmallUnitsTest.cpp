/*
 * Checks the small helpers: packed dates and day texts, form captions, debug output, file names
 * and resources, MDI windows looked up by class or tag, and action shortcuts that can be switched
 * off and on. The tests mostly compare a call's result with a fixed value, but several also touch
 * state that outlives them: the default locale, the installed clock, the debug sink and the MDI
 * frame. Such state is put back before the test ends, since the clock, the sink's captures and the
 * frame are locals of the test. The window classes carry Q_OBJECT, so the moc output is included
 * at the end.
 */
#include "common/ActionShortCuts.h"
#include "common/DebugOutput.h"
#include "common/FileTools.h"
#include "common/FormUtils.h"
#include "common/VelmAdminStr.h"
#include "common/VelmDateTimeUtils.h"
#include "qtvcl/Clock.h"
#include "qtvcl/DialogRunner.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>

TEST(VelmDateTimeUtils, PackedValuesAndDayTexts) {
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  // The hour goes in the high byte and the minute in the low one: 13 * 256 + 5 = 3333.
  EXPECT_EQ(ToTime(QTime(13, 5)), 3333);
  EXPECT_EQ(ToMonthDay(QDate(2024, 12, 24)), 12 * 256 + 24);
  // A packed time holds no date, so the day in the result comes from the installed clock. Fixing
  // the clock at 1 June 2021 makes that day predictable.
  qtvcl::ManualClock clock(QDateTime(QDate(2021, 6, 1), QTime(8, 0)));
  qtvcl::Clock::Install(&clock);
  EXPECT_EQ(HourMinToDateTime(3333), QDateTime(QDate(2021, 6, 1), QTime(13, 5, 0)));
  qtvcl::Clock::Install(nullptr);
  // One bit stands for a day, from Sunday as bit 0 to Saturday as bit 6, so the two give 1 + 64 =
  // 65.
  EXPECT_EQ(DaysOfWeekToByte({Sunday, Saturday}), 65);
  // Neighbouring days collapse into a range, even when there are just two of them, and a gap
  // starts a new item after a comma. Monday to Wednesday plus Friday gives "Mon-Wed,Fri". The week
  // runs from Sunday to Saturday, so Saturday and Sunday do not join across its end.
  struct Case {
    TWeekDaysSet days;
    const char* text;
  } cases[] = {{{}, ""},
               {{Saturday}, "Sat"},
               {{Friday, Saturday}, "Fri-Sat"},
               {{Monday, Tuesday, Wednsday, Friday}, "Mon-Wed,Fri"},
               {{Monday, Tuesday}, "Mon-Tue"},
               {{Sunday, Monday, Tuesday, Wednsday, Thursday, Friday, Saturday}, "Sun-Sat"},
               {{Sunday, Tuesday, Thursday}, "Sun,Tue,Thu"}};
  for (const auto& c : cases) EXPECT_EQ(DaysToShortStr(c.days), QString::fromLatin1(c.text)) << c.text;
  EXPECT_EQ(DaysToStr({Monday}, false), QStringLiteral("Monday"));
  EXPECT_TRUE(IsSundayFirst());
  QLocale::setDefault(QLocale::c());
}

TEST(VelmAdminStr, Caption) {
  EXPECT_EQ(GetFormCaption(QStringLiteral("Users"), false), QStringLiteral("Users (Read Only)"));
  EXPECT_EQ(GetFormCaption(QStringLiteral("Users"), true), QStringLiteral("Users"));
}

TEST(DebugOutput, GroupsLevelsAndFormat) {
  QList<std::tuple<QByteArray, int, QByteArray>> lines;
  // The sink appends to a local list by reference, so it has to be removed before the list goes
  // out of scope.
  SetDebugPrintSink([&](const QByteArray& g, int l, const QByteArray& t) { lines.append({g, l, t}); });
  __DP(QStringLiteral("ignored"));
  // The arguments fill the placeholders in order. The text reaches the sink as 8-bit data, with
  // the accented letter as the single byte E9 and not as a UTF-8 pair.
  __DP(QStringLiteral("ConnectionLost"), 2, QStringLiteral("retry %d of %s"), {3, QStringLiteral("caf\u00E9")});
  SetDebugPrintSink(nullptr);
  __DP(QStringLiteral("Group"), 1, QStringLiteral("after"));
  // One line in the list settles two things: the call with a lone argument before it printed
  // nothing, and neither did the call made after the sink was removed.
  ASSERT_EQ(lines.size(), 1);
  EXPECT_EQ(std::get<0>(lines[0]), QByteArray("ConnectionLost"));
  EXPECT_EQ(std::get<1>(lines[0]), 2);
  EXPECT_EQ(std::get<2>(lines[0]), QByteArray("retry 3 of caf\xE9"));
}

TEST(FileTools, TranslateTable) {
  // A forbidden character becomes a percent sign and its three-digit decimal code, so a slash (47)
  // turns into %047. A percent sign in the id is doubled, which keeps it apart from such a code.
  // Device names in either case, a leading dot and an empty id get an underscore in front.
  struct Case {
    const char* id;
    const char* name;
  } cases[] = {{"a/b", "a%047b"}, {"50%", "50%%"},  {"con", "_con"},     {".hidden", "_.hidden"},
               {"", "_"},         {"a\"b", "a%034b"}, {"COM1", "_COM1"}, {"x:y", "x%058y"}};
  for (const auto& c : cases) EXPECT_EQ(TranslateIdToValidFileName(QString::fromLatin1(c.id)), QString::fromLatin1(c.name)) << c.id;
  EXPECT_EQ(TranslateIdToValidFileName(QString(300, QLatin1Char('x'))).size(), 242);
  EXPECT_TRUE(IsFileNameProhibited(QStringLiteral("lpt9")));
  EXPECT_FALSE(IsFileNameProhibited(QStringLiteral("lpt10")));
  EXPECT_FALSE(IsValidFullFileName(QStringLiteral("/tmp/dir/")));
  EXPECT_FALSE(IsValidFullFileName(QStringLiteral("/tmp/a:b.txt")));
  EXPECT_TRUE(IsValidFullFileName(QStringLiteral("/tmp/dir/report.csv")));
  EXPECT_FALSE(IsValidPath(QStringLiteral("/tmp/a|b")));
  EXPECT_TRUE(GetTempPath().endsWith(QLatin1Char('/')));
  EXPECT_EQ(ToShortFileName(QStringLiteral("\"/tmp/a b\"")), QStringLiteral("/tmp/a b"));
  EXPECT_TRUE(GetResourceAsString(QStringLiteral("NoSuchText")).isEmpty());
  EXPECT_EQ(GetResourceAsString(QStringLiteral("Welcome")), QStringLiteral("Caf\u00E9 text"));
  // Starting at -1 shows that a failed lookup writes the size itself and does not leave the
  // caller's value.
  qint64 size = -1;
  EXPECT_EQ(GetResourceAsPointer(QStringLiteral("Missing"), QStringLiteral("TEXT"), size), nullptr);
  EXPECT_EQ(size, 0);
}

namespace {
class TfrmMonitorBase : public QWidget {
  Q_OBJECT
};
// The base class lets the lookups below ask for an ancestor and still get the derived window.
class TfrmChart : public TfrmMonitorBase {
  Q_OBJECT
};
}  // namespace

TEST(FormUtils, InvokeOncePerClassAndTag) {
  QMdiArea area;
  qtvcl::MdiFrame::SetFrame(&area);
  TfrmChart* a = InvokeMDI<TfrmChart>();
  EXPECT_EQ(area.subWindowList().size(), 1);
  EXPECT_EQ(InvokeMDI<TfrmChart>(), a);
  EXPECT_EQ(area.subWindowList().size(), 1);
  EXPECT_EQ(FindMDI<TfrmMonitorBase>(), a);
  EXPECT_EQ(InvokeExistingMDI<TfrmMonitorBase>(), a);
  auto* sub = qobject_cast<QMdiSubWindow*>(a->parentWidget());
  sub->showMinimized();
  // Asking again for a window that exists also brings it back from its minimized state.
  InvokeMDI<TfrmChart>();
  EXPECT_FALSE(sub->isMinimized());
  TfrmChart* t1 = InvokeMDIByTag<TfrmChart>(1);
  TfrmChart* t2 = InvokeMDIByTag<TfrmChart>(2);
  EXPECT_NE(t1, t2);
  EXPECT_EQ(InvokeMDIByTag<TfrmChart>(2), t2);
  // The untagged window and the ones tagged 1 and 2 count separately, which makes three.
  EXPECT_EQ(area.subWindowList().size(), 3);
  qtvcl::MdiFrame::SetFrame(nullptr);
}

TEST(ActionShortCuts, OffAndOnRestoresShortcuts) {
  QAction del, copy, late;
  // The first shortcut is the main one and what follows is secondary; the two groups are switched
  // separately.
  del.setShortcuts({QKeySequence(Qt::Key_Delete), QKeySequence(Qt::Key_Backspace)});
  copy.setShortcut(QKeySequence(QStringLiteral("Ctrl+C")));
  late.setShortcut(QKeySequence(QStringLiteral("F2")));
  {
    TActionShortCuts s;
    EXPECT_EQ(s.Add(&del), 0);
    EXPECT_EQ(s.Add(&del), -1);
    s.Add(&copy);
    EXPECT_EQ(s.Count(), 2);
    s.setShortcutsEnabled(false);
    EXPECT_EQ(del.shortcuts(), QList<QKeySequence>{QKeySequence(Qt::Key_Backspace)});
    s.setSecShortcutsEnabled(false);
    EXPECT_TRUE(del.shortcuts().isEmpty());
    EXPECT_TRUE(copy.shortcut().isEmpty());
    s.setShortcutsEnabled(true);
    s.setSecShortcutsEnabled(true);
    EXPECT_EQ(del.shortcuts(), (QList<QKeySequence>{QKeySequence(Qt::Key_Delete), QKeySequence(Qt::Key_Backspace)}));

    s.setShortcutsEnabled(false);
    s.Add(&late);  // added while off: keeps its shortcut
    // The state is already off, so this call changes nothing and the late action stays as it is.
    // It takes a full turn on and off again before its shortcut is removed.
    s.setShortcutsEnabled(false);
    EXPECT_EQ(late.shortcut(), QKeySequence(QStringLiteral("F2")));
    s.setShortcutsEnabled(true);
    copy.setShortcut(QKeySequence(QStringLiteral("Ctrl+Insert")));
    s.Update();
    s.setShortcutsEnabled(false);
    EXPECT_TRUE(late.shortcut().isEmpty());
    // The action itself has no shortcut at this point; the answer comes from what the last update
    // remembered.
    EXPECT_EQ(s.ShortCutForAction(&copy), QKeySequence(QStringLiteral("Ctrl+Insert")));
    QAction* removed = s.Delete(s.IndexForAction(&late), false);
    EXPECT_EQ(removed, &late);
    EXPECT_TRUE(late.shortcut().isEmpty());  // deleted without restoring
  }  // destroyed while off: shortcuts come back
  EXPECT_EQ(copy.shortcut(), QKeySequence(QStringLiteral("Ctrl+Insert")));
  EXPECT_EQ(del.shortcut(), QKeySequence(Qt::Key_Delete));
}

// An update while some shortcuts are switched off keeps those as they were remembered.
TEST(ActionShortCuts, UpdateWhileSwitchedOffKeepsTheShortcutsThatAreOff) {
  const QList<QKeySequence> both{QKeySequence(Qt::Key_Delete), QKeySequence(Qt::Key_Backspace)};
  // With the main shortcuts off, the action carries just Backspace. An update that took this live
  // list as the whole truth would lose Delete, and switching on again could not bring it back.
  const struct {
    bool mainOn, secOn;
  } cases[] = {{false, true}, {true, false}, {false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("main ") + (c.mainOn ? "on" : "off") + ", secondary " + (c.secOn ? "on" : "off"));
    QAction del;
    del.setShortcuts(both);
    TActionShortCuts s;
    s.Add(&del);
    s.setShortcutsEnabled(c.mainOn);
    s.setSecShortcutsEnabled(c.secOn);
    s.Update();
    EXPECT_EQ(s.ShortCutForAction(&del), QKeySequence(Qt::Key_Delete));
    s.setShortcutsEnabled(true);
    s.setSecShortcutsEnabled(true);
    EXPECT_EQ(del.shortcuts(), both);
  }
}

#include "SmallUnitsTest.moc"
