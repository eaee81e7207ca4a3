// The schedule window, the schedule record dialog and the holiday list frame and dialog,
// offscreen against velmsim (127.0.0.180), driven through their UI-test wrappers; and their
// pictures.
#include "core/ServerRecords.h"

#include "AAWindows.h"
#include "Scheduler_Classes.h"
#include "AACompile.h"
#include "AAFrameCalendarView.h"
#include "AAFrameTableView.h"
#include "frmAAEditU.h"
#include "TTSpeechEdit.h"
#include "common/SoundPlayer.h"
#include "core/StartupHooks.h"
#include "frmAAPropertiesU.h"
#include "AAActionFrames.h"
#include "AAGridMediators.h"
#include "grid/VedavoGrid.h"
#include "AAWav.h"
#include "frmAASaveProject.h"
#include "AAProjectFile.h"
#include "AAProjectManager.h"
#include "frmEditMessageU.h"
#include "frmHolidaysListU.h"
#include "frmMsgListU.h"
#include "frmProjectMgrU.h"
#include "frmScheduler.h"

#include "CoreTestEnvironment.h"
#include "SpeechService.h"
#include "AAProjectFixture.h"
#include "../../../sim/SimTestSupport.h"

#include "core/CentralLists.h"
#include "core/ConnectionLost.h"
#include "core/DBMgrConnection.h"
#include "core/AAProjects.h"
#include "core/FileIO.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "uilib/files/FileExports.h"
#include "core/Holidays.h"
#include "core/MessageDlg.h"
#include "core/SystemServices.h"
#include "kdb/modules/GlobalSettings.h"
#include "core/WindowRegistry.h"
#include "qtvcl/DialogRunner.h"
#include "qtvcl/MdiFrame.h"
#include "qtvcl/MessageBus.h"
#include "common/VelmIni.h"
#include "core/VelmOptions.h"
#include "qtvcl/IniFile.h"
#include "sim/Sim_Demo.h"
#include "sim/Sim_Files.h"
#include "sim/Velmsim.h"
#include "IPC_File_Transfer_io_Interfaces.h"
#include "sim/Sim_Model.h"
#include "uilib/UTC_Mode.h"
#include "utc/UTCWrapper.h"

#include <gtest/gtest.h>

#include "GridInput.h"
#include "ScreenPicture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QTabBar>
#include <QDateEdit>
#include <stdexcept>
#include <QDir>
#include <QPointer>
#include <QProcess>
#include <QFile>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMessageBox>
#include <QMdiSubWindow>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QKeyEvent>
#include <QTabWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QMenu>
#include <QStandardPaths>
#include <QAbstractButton>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <cstring>

namespace {

constexpr const char* kPassword = "AA-Window-Pw1";

::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment([] {
  QApplication::setStyle(QStringLiteral("Fusion"));
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(12);
  f.setHintingPreference(QFont::PreferFullHinting);
  QApplication::setFont(f);
  RegisterAutoAttendantWrappers();
  qtvcl::DialogRunner::SetHeadless(false);  // dialogs run, driven through their wrappers
}));

void settle(int ms) { screenpicture::Settle(ms); }

// Compares with the stored picture (a channel may differ by 24, at most 0.5% of the pixels
// more); VELM_UPDATE_SCREENS=1 writes them anew.
void compare(QWidget* w, const QString& name) {
  settle(200);
  const QImage shot = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
  screenpicture::Compare(shot, QStringLiteral(AA_SCREENS_DIR), name);
}

// ---- the editor's grids, reached as a user reaches them ----------------------------------------

namespace cells {
using VelmGrid::TVedavoGrid;

VelmGrid::TRowData row(int index) { return TAAListMediator::RowOf(index); }

// What the cell of that column tag and list position shows.
QString text(TVedavoGrid* g, int tag, int index) {
  return g->MediatorGetCellValue(tag, row(index), VelmGrid::TGetCellValuePurpose::gvForDisplay).toString();
}

// A click on the cell, then F2 unless the click opened it: the cell's editor, which has the focus.
QWidget* open(TVedavoGrid* g, int tag, int index) {
  grid_input::Click(g, tag, row(index));
  if (!g->EditorMode()) grid_input::Key(g, Qt::Key_F2);
  return g->EditorMode() ? QApplication::focusWidget() : nullptr;
}

// Replaces the cell's text with the one typed (Backspace for none), then Enter unless told not to.
void type(TVedavoGrid* g, int tag, int index, const QString& typed, bool enter = true) {
  QWidget* e = open(g, tag, index);
  ASSERT_NE(e, nullptr) << "no editor in cell " << tag << "/" << index;
  QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
  if (typed.isEmpty()) QTest::keyClick(e, Qt::Key_Backspace);
  else QTest::keyClicks(e, typed);
  if (enter) QTest::keyClick(e, Qt::Key_Return);
  QApplication::processEvents();
}

// Chooses the item of that text in the cell's list: F4 opens the list, a click takes the item,
// Enter leaves the cell.
void pick(TVedavoGrid* g, int tag, int index, const QString& item) {
  auto* combo = qobject_cast<QComboBox*>(open(g, tag, index));
  ASSERT_NE(combo, nullptr) << "no list in cell " << tag << "/" << index;
  const int target = combo->findText(item);
  ASSERT_GE(target, 0) << item.toStdString() << " not offered";
  QTest::keyClick(combo, Qt::Key_F4);
  QAbstractItemView* list = combo->view();
  ASSERT_TRUE(QTest::qWaitFor([list] { return list->isVisible(); }, 10000));
  const QModelIndex at = list->model()->index(target, combo->modelColumn(), combo->rootModelIndex());
  list->scrollTo(at);
  QApplication::processEvents();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(at).center());
  ASSERT_TRUE(QTest::qWaitFor([list] { return !list->isVisible(); }, 10000));
  EXPECT_EQ(combo->currentText(), item);
  QTest::keyClick(combo, Qt::Key_Return);
  QApplication::processEvents();
}

// The names offered by the cell's list (the list opened and closed again).
QStringList offered(TVedavoGrid* g, int tag, int index) {
  auto* combo = qobject_cast<QComboBox*>(open(g, tag, index));
  QStringList out;
  if (!combo) return out;
  for (int i = 0; i < combo->count(); ++i) out << combo->itemText(i);
  QTest::keyClick(combo, Qt::Key_Escape);
  return out;
}

// Ticks or clears a check-box cell with a click (coming from another cell of the row, since a
// click toggles the box it moves to).
void check(TVedavoGrid* g, int tag, int index, int otherTag) {
  grid_input::Click(g, otherTag, row(index));
  if (g->EditorMode()) grid_input::Key(g, Qt::Key_Escape);
  grid_input::Click(g, tag, row(index));
}

// The list position of the grid's current row (-1 without one) and its column's tag.
int currentIndex(TVedavoGrid* g) { return AA_GridCurrentIndex(g); }
int currentTag(TVedavoGrid* g) { return g->CurrentColumn() ? g->CurrentColumn()->Tag() : -1; }
}  // namespace cells

// The script editor's actions grid.
namespace actions {
// What the grid shows in that column, row by row.
QStringList column(TfrmAAEdit& ed, int tag) {
  QStringList out;
  for (int i = 0; i < ed.ActionsGrid->DataRowCount(); ++i) out << cells::text(ed.ActionsGrid, tag, i);
  return out;
}
int current(TfrmAAEdit& ed) { return ed.ActionsGrid->DataRowCount() > 0 ? ed.ActionsGrid->DataRow() : -1; }
// A click on the row's action cell (a click on the input cell of the current row edits it); a
// row out of view is reached as the user would, with a click on the top row and the Down key.
void click(TfrmAAEdit& ed, int row, int tag = colAction) {
  VelmGrid::TVedavoGrid* g = ed.ActionsGrid;
  const auto shown = [g, tag](int r) {
    const VelmGrid::TVedavoGridColumn* c = g->Columns()->FindByTag(tag);
    const QRect cell = g->CellRect(c->VisibleIndex(), g->DataRowToGridRow(r));
    return !cell.isEmpty() && g->viewport()->rect().contains(cell);
  };
  if (shown(row)) {
    grid_input::Click(g, tag, cells::row(row));
    return;
  }
  const int top = g->TopDataRow();
  grid_input::Click(g, tag, cells::row(top));
  for (int r = top; r < row; ++r) grid_input::Key(g, Qt::Key_Down);
}
}  // namespace actions

// Right-clicks the grid on the row at that list position (below the rows when -1), first making
// it current with a click, and picks `entry` from its pop-up menu; returns the entries seen with
// whether each was enabled.
QList<std::pair<QString, bool>> gridPopup(VelmGrid::TVedavoGrid* grid, int row, int tag, const QString& entry);

// One wrapper request on a window; `onModal` runs on the dialog a modal command opens.
struct Utc {
  static int command(QWidget* w, const char* name, const char* p2 = "", std::function<void(QWidget*)> onModal = {}) {
    std::unique_ptr<TUTCGenericWrapper> wr(WrapperManager()->GetWrapper(w));
    if (!wr) return -2;
    TUTCRequest r;
    r.command = utc_command;
    r.name = name;
    r.p2 = p2;
    int handle = -1;
    r.fire = [&](TUTCRequest& q) {
      handle = q.int_result;
      QWidget* dlg = UTCHandles::WindowOf(handle);
      QTimer::singleShot(0, dlg, [dlg, onModal] {
        if (onModal) onModal(dlg);
        if (auto* d = qobject_cast<QDialog*>(dlg); d && d->isVisible()) d->reject();
      });
    };
    wr->SetParams(&r);
    const int result = wr->UTCCommand();
    return handle >= 0 ? handle : result;
  }
  static bool set(QWidget* w, const char* name, const QString& p2) {
    std::unique_ptr<TUTCGenericWrapper> wr(WrapperManager()->GetWrapper(w));
    TUTCRequest r;
    r.command = utc_set;
    r.name = name;
    r.p2 = p2.toUtf8();
    wr->SetParams(&r);
    return wr->UTCSet();
  }
  static QString get(QWidget* w) {
    std::unique_ptr<TUTCGenericWrapper> wr(WrapperManager()->GetWrapper(w));
    TUTCRequest r;
    r.command = utc_get;
    wr->SetParams(&r);
    return wr->UTCGet();
  }
  static bool find(QWidget* w, const char* name, const QString& p2) {
    std::unique_ptr<TUTCGenericWrapper> wr(WrapperManager()->GetWrapper(w));
    TUTCRequest r;
    r.command = utc_table_find;
    r.name = name;
    r.p2 = p2.toUtf8();
    wr->SetParams(&r);
    return wr->UTCTableFind();
  }
  // A grid's row by a column's text (p2 the column, p3 the text).
  static bool findRow(QWidget* w, const char* column, const QString& text) {
    std::unique_ptr<TUTCGenericWrapper> wr(WrapperManager()->GetWrapper(w));
    TUTCRequest r;
    r.command = utc_table_find;
    r.p2 = column;
    r.p3 = text.toUtf8();
    wr->SetParams(&r);
    return wr->UTCTableFind();
  }
  // Sets the current row's cell of a column (p2 the column, p3 the text).
  static bool setCell(QWidget* w, const char* column, const QString& text) {
    std::unique_ptr<TUTCGenericWrapper> wr(WrapperManager()->GetWrapper(w));
    TUTCRequest r;
    r.command = utc_table_set;
    r.p2 = column;
    r.p3 = text.toUtf8();
    wr->SetParams(&r);
    return wr->UTCTableSet();
  }
};

QString lastMessage() {
  const QStringList m = SuppressedMessages();
  return m.isEmpty() ? QString() : m.last();
}

// A Settings record of the connected system changed and stored.
template <class T, class Change>
void storeSettings(T* (KDB_Settings::TSettingsModule::*clone)() const, Change&& change) {
  std::unique_ptr<T> copy((KDB_Settings::SettingsModule().*clone)());
  change(*copy);
  TransactionDescription tx = StartTransaction();
  KDB_Settings::SettingsModule().QueueForUpdate(tx, {copy.get()});
  CommitTransaction();
  KDB_Settings::SettingsModule().RefreshAll();  // what the program's change dispatch does
}


// Fills the schedule dialog through its wrapper.
void fillSchedule(QWidget* dlg, const QString& name, const QString& script, const char* from, const char* to,
                  std::initializer_list<const char*> daysOff = {"Sunday", "Saturday"}) {
  ASSERT_TRUE(Utc::set(dlg, "Name", name));
  if (script.isEmpty())
    static_cast<TfrmScheduleRecord*>(dlg)->cbWorkflow->setCurrentIndex(-1);
  else
    Utc::set(dlg, "Script", script);
  for (const char* d : daysOff) EXPECT_EQ(Utc::command(dlg, d, "False"), 0);
  if (from) {
    auto* record = static_cast<TfrmScheduleRecord*>(dlg);
    if (record->checkAllDay->isChecked()) record->checkAllDay->click();
    EXPECT_FALSE(record->checkAllDay->isChecked());
    record->TimeFrom->setTime(QTime::fromString(QLatin1String(from), QStringLiteral("H:mm")));
    record->TimeTo->setTime(QTime::fromString(QLatin1String(to), QStringLiteral("H:mm")));
  }
  EXPECT_EQ(Utc::command(dlg, "OK"), 0);
}

class ScheduleWindow : public ::testing::Test {
protected:
  void SetUp() override {
    Velmsim_Options o;
    o.address = loopback(180u);
    o.admin_password = kPassword;
    o.seed_auto_attendant = true;
    o.state_file = (dir.path() + QStringLiteral("/sim/state.sqlite")).toStdString();
    QDir().mkpath(dir.path() + QStringLiteral("/sim"));
    sim = std::make_unique<Velmsim>(o);
    sim->start();
    if (demo) {
      const Sim_Demo_Result seeded = sim_seed_demo(*sim);
      ASSERT_TRUE(seeded.seeded) << seeded.error;
    }
    ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.0.180"), QLatin1String(kPassword)));
    LoadAdminProfile();
    InitGlobalClasses();
    if (demo) return;  // the demonstration brings its own auto attendants
    // One auto attendant.
    TVelmSystemServiceList& services = *CentralLists().SystemServices;
    services.Velm_GetSystemServiceList();
    auto* aa = new TVelmSystemService;
    aa->PlanID = services.GetUniqFakeId();
    aa->ServiceType = stAA;
    aa->PlanName = QStringLiteral("Reception");
    aa->Extension = QStringLiteral("7001");
    aa->Enabled = true;
    aa->SetInternalObjectState(iosNew);
    services.Add(aa);
    StartTransaction();
    services.Velm_SetSystemServiceList();
    CommitTransaction();
    services.Clear();
  }
  void TearDown() override {
    FreeGlobalClasses();
    disconnect_from_velm();
    sim.reset();
  }
  std::vector<QString> storedTexts() {
    std::vector<QString> out;
    ScriptList list{};
    if (GetScriptList(list) != 0) return out;
    for (xrpc_uint32_t i = 0; i < list.List.len; ++i) {
      const char* text = nullptr;  // a field of a packed record
      std::memcpy(&text, &list.List.val[i].info.GUISettings, sizeof text);
      out.push_back(QString::fromLatin1(text));
    }
    ScriptList_Free(&list);
    std::sort(out.begin(), out.end());
    return out;
  }

  QTemporaryDir dir;
  std::unique_ptr<Velmsim> sim;
  bool demo = false;  // velmsim holds the demonstration system
};

class DemoSystem : public ScheduleWindow {
protected:
  DemoSystem() { demo = true; }
};

}  // namespace

TEST_F(ScheduleWindow, SchedulesAreAddedWarnedAppliedAndDeleted) {
  TfrmAAScheduler w;
  w.resize(720, 520);
  w.show();
  settle(50);
  ASSERT_EQ(w.AAListView->topLevelItemCount(), 1);
  ASSERT_TRUE(Utc::find(&w, "AA", QStringLiteral("Reception")));
  ASSERT_TRUE(w.IsUploadAllowed());
  ASSERT_NE(w.ScheduleList(), nullptr);
  ASSERT_TRUE(w.aNew->isEnabled());
  EXPECT_EQ(w.ScheduleHeaderLabel->text(), QStringLiteral("Schedule (Reception)"));

  EXPECT_GT(Utc::command(&w, "Add", "", [](QWidget* d) { fillSchedule(d, QStringLiteral("Office"), QStringLiteral("Main"), "8:00", "17:30"); }), 0);
  ASSERT_EQ(w.ScheduleGrid->topLevelItemCount(), 1);
  EXPECT_EQ(w.ScheduleGrid->topLevelItem(0)->text(2), QStringLiteral("08:00 - 17:30"));
  EXPECT_EQ(w.ScheduleGrid->topLevelItem(0)->text(3), QStringLiteral("Main"));
  EXPECT_TRUE(w.IsModified());

  // The same schedule again lies under the first: it gets the warning.
  Utc::command(&w, "Add", "", [](QWidget* d) { fillSchedule(d, QStringLiteral("Twin"), QStringLiteral("Main"), "9:00", "10:00"); });
  ASSERT_EQ(w.ScheduleList()->Count(), 2);
  EXPECT_TRUE(w.ScheduleList()->Records(1)->FHasWarnings);
  EXPECT_FALSE(w.ScheduleGrid->topLevelItem(1)->icon(0).isNull());
  // Equal times are all day; the twin moved up takes the first place.
  Utc::find(&w, "ScheduleName", QStringLiteral("Twin"));
  w.aMoveUp->trigger();
  EXPECT_EQ(w.ScheduleList()->Records(0)->Name, QStringLiteral("Twin"));
  EXPECT_FALSE(w.ScheduleList()->Records(0)->FHasWarnings);

  compare(&w, QStringLiteral("aa-schedule-window"));
  ASSERT_EQ(Utc::command(&w, "Apply"), 0);
  EXPECT_FALSE(w.IsModified());
  EXPECT_EQ(storedTexts(), (std::vector<QString>{
                               QStringLiteral("(Version 2 )(Name \"Office\" )(DaysOfWeek 62 )(TimeFrame 8:0 17:30 )"),
                               QStringLiteral("(Version 2 )(Name \"Twin\" )(DaysOfWeek 62 )(TimeFrame 9:0 10:0 )")}));

  // Read back by a fresh window, in the stored order.
  {
    TfrmAAScheduler again;
    again.show();
    settle(20);
    ASSERT_EQ(again.ScheduleList()->Count(), 2);
    EXPECT_EQ(again.ScheduleList()->Records(0)->Name, QStringLiteral("Twin"));
    EXPECT_EQ(again.ScheduleList()->Records(1)->TimeTo, QTime(17, 30));
  }

  // Delete and apply.
  Utc::find(&w, "ScheduleName", QStringLiteral("Twin"));
  EXPECT_EQ(Utc::command(&w, "Delete"), 0);
  ASSERT_EQ(Utc::command(&w, "Apply"), 0);
  EXPECT_EQ(storedTexts().size(), 1u);
}

// "Check" sets the selected script's mark from p2: exactly "True" checks it, any other text (also
// "true") clears it; without a selected script it answers -1. The record dialog answers only its
// own commands and fields: the day boxes (Sunday the first), the name and the script.
TEST_F(ScheduleWindow, TheTestWrappersCheckTheScriptAndAnswerOnlyTheirOwnNames) {
  TfrmAAScheduler w;
  w.resize(720, 520);
  w.show();
  settle(50);
  ASSERT_TRUE(Utc::find(&w, "AA", QStringLiteral("Reception")));
  QTreeWidgetItem* script = w.AAListView->currentItem();
  ASSERT_NE(script, nullptr);
  for (const auto& [text, on] : {std::pair{"True", true}, std::pair{"True", true}, std::pair{"true", false},
                                 std::pair{"True", true}, std::pair{"", false}, std::pair{"False", false}}) {
    EXPECT_EQ(Utc::command(&w, "Check", text), 0) << text;
    EXPECT_EQ(script->checkState(0) == Qt::Checked, on) << text;
  }
  w.AAListView->clearSelection();
  EXPECT_EQ(Utc::command(&w, "Check", "True"), -1);
  EXPECT_NE(script->checkState(0), Qt::Checked);

  bool shown = false;
  Utc::command(&w, "Add", "", [&](QWidget* d) {
    shown = true;
    auto* record = static_cast<TfrmScheduleRecord*>(d);
    for (const char* name : {"Delete", "Edit", "DaysOfWeek", "DateRange", "OnDate", "Holidays", "AllDay", "sunday"})
      EXPECT_EQ(Utc::command(d, name, "True"), -1) << name;
    EXPECT_TRUE(record->rbType[0]->isChecked());  // the kind of date is left
    for (const char* name : {"From", "To", "Sunday"}) EXPECT_FALSE(Utc::set(d, name, QStringLiteral("9:00"))) << name;
    ASSERT_EQ(record->FrameWeek1->Boxes[0]->objectName(), QStringLiteral("CheckBox1"));
    EXPECT_EQ(Utc::command(d, "Sunday", "False"), 0);
    EXPECT_FALSE(record->FrameWeek1->Boxes[0]->isChecked());
    EXPECT_EQ(Utc::command(d, "Saturday", "true"), 0);
    EXPECT_TRUE(record->FrameWeek1->Boxes[6]->isChecked());
    EXPECT_TRUE(Utc::set(d, "Name", QStringLiteral("Late")));
    EXPECT_EQ(Utc::command(d, "Close"), 0);
  });
  EXPECT_TRUE(shown);
  EXPECT_EQ(w.ScheduleGrid->topLevelItemCount(), 0);
}

TEST_F(ScheduleWindow, TheDialogRefusesWhatCannotBeStored) {
  TfrmAAScheduler w;
  w.show();
  settle(20);
  struct Case {
    const char* name;
    const char* script;
    const char* from;
    const char* to;
    std::initializer_list<const char*> daysOff;
    const char* message;
  };
  const Case cases[] = {
      {"A", "", nullptr, nullptr, {}, "Please, define a script for the schedule record."},
      {"B", "Main", "18:00", "6:00", {}, "\"Time From\" can not be greater than \"Time To\".\r\nIf you want to set up an event for next day, you should create another schedule."},
      {"C", "Main", nullptr, nullptr, {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"}, "Please, check at least one day of week."},
      {"Say \"hi\"", "Main", nullptr, nullptr, {}, "A schedule name can not contain the double quote character (\")."},
  };
  for (const Case& c : cases) {
    bool stillOpen = false;
    Utc::command(&w, "Add", "", [&](QWidget* d) {
      fillSchedule(d, QString::fromUtf8(c.name), QLatin1String(c.script), c.from, c.to, c.daysOff);
      stillOpen = d->isVisible();
    });
    EXPECT_TRUE(stillOpen) << c.name;
    EXPECT_EQ(lastMessage(), QString::fromUtf8(c.message)) << c.name;
  }
  EXPECT_EQ(w.ScheduleList()->Count(), 0);
  // 18:00 to midnight is fine.
  Utc::command(&w, "Add", "", [](QWidget* d) { fillSchedule(d, QStringLiteral("Evening"), QStringLiteral("Main"), "18:00", "0:00"); });
  EXPECT_EQ(w.ScheduleList()->Count(), 1);
}

// "Active all day long" locks both time pickers and their labels; clearing it frees them again.
TEST_F(ScheduleWindow, AllDayLocksTheTimesAndTheirLabels) {
  TfrmAAScheduler w;
  w.show();
  settle(20);
  Utc::command(&w, "Add", "", [](QWidget* d) {
    auto* dlg = static_cast<TfrmScheduleRecord*>(d);
    auto timesEnabled = [dlg] {
      QStringList on;
      for (QWidget* t : std::initializer_list<QWidget*>{dlg->lbTimeFrom, dlg->TimeFrom, dlg->lbTimeTo, dlg->TimeTo})
        if (t->isEnabled()) on << t->objectName();
      return on;
    };
    ASSERT_TRUE(dlg->checkAllDay->isChecked());
    EXPECT_EQ(timesEnabled(), QStringList());
    QTest::mouseClick(dlg->checkAllDay, Qt::LeftButton);
    EXPECT_EQ(timesEnabled(), (QStringList{QStringLiteral("lbTimeFrom"), QStringLiteral("TimeFrom"),
                                           QStringLiteral("lbTimeTo"), QStringLiteral("TimeTo")}));
    QTest::mouseClick(dlg->checkAllDay, Qt::LeftButton);
    EXPECT_EQ(timesEnabled(), QStringList());
    dlg->reject();
  });
  EXPECT_EQ(w.ScheduleList()->Count(), 0);
}

// The time boxes take typed digits at once, whether entered by a click on the hours or by Tab:
// the hours, then the minutes.
TEST_F(ScheduleWindow, TheTimeBoxesTakeTypedDigitsAtOnce) {
  TfrmAAScheduler w;
  w.show();
  settle(20);
  Utc::command(&w, "Add", "", [](QWidget* d) {
    auto* dlg = static_cast<TfrmScheduleRecord*>(d);
    dlg->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg));
    QTest::mouseClick(dlg->checkAllDay, Qt::LeftButton);
    ASSERT_TRUE(dlg->TimeFrom->isEnabled());
    // By a click on the hours of "From".
    auto* line = dlg->TimeFrom->findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    QTest::mouseClick(line, Qt::LeftButton, {}, QPoint(4, line->height() / 2));
    ASSERT_TRUE(dlg->TimeFrom->hasFocus());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("0930"));
    EXPECT_EQ(dlg->TimeFrom->time().hour() % 12, 9) << dlg->TimeFrom->text().toStdString();
    EXPECT_EQ(dlg->TimeFrom->time().minute(), 30) << dlg->TimeFrom->text().toStdString();
    // By Tab into "To", after a click that left the cursor inside the minutes of "From".
    QTest::mouseClick(line, Qt::LeftButton, {}, QPoint(line->width() / 2, line->height() / 2));
    while (QApplication::focusWidget() && !dlg->TimeTo->isAncestorOf(QApplication::focusWidget()) &&
           QApplication::focusWidget() != dlg->TimeTo) {
      QWidget* was = QApplication::focusWidget();
      QTest::keyClick(was, Qt::Key_Tab);
      if (QApplication::focusWidget() == was) break;
    }
    ASSERT_TRUE(dlg->TimeTo->hasFocus());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("1145"));
    EXPECT_EQ(dlg->TimeTo->time().hour() % 12, 11) << dlg->TimeTo->text().toStdString();
    EXPECT_EQ(dlg->TimeTo->time().minute(), 45) << dlg->TimeTo->text().toStdString();
    dlg->reject();
  });
}

// A deletion the system refuses is reported and the rest of the changes is stored all the same;
// the next Apply does not meet the refusal again.
TEST_F(ScheduleWindow, ARefusedDeletionIsReportedAndTheRestIsStored) {
  {
    TfrmAAScheduler w;
    w.show();
    settle(20);
    Utc::command(&w, "Add", "", [](QWidget* d) { fillSchedule(d, QStringLiteral("Office"), QStringLiteral("Main"), nullptr, nullptr); });
    ASSERT_EQ(Utc::command(&w, "Apply"), 0);
  }
  TfrmAAScheduler w;
  w.show();
  settle(20);
  ASSERT_EQ(w.ScheduleList()->Count(), 1);
  const DB_ID id = w.ScheduleList()->Records(0)->ScriptID;
  ASSERT_EQ(DeleteScript(id), 0);  // gone behind the window's back: its deletion now fails
  Utc::find(&w, "ScheduleName", QStringLiteral("Office"));
  EXPECT_EQ(Utc::command(&w, "Delete"), 0);
  Utc::command(&w, "Add", "", [](QWidget* d) { fillSchedule(d, QStringLiteral("Night"), QStringLiteral("Main"), nullptr, nullptr); });
  const int before = SuppressedMessages().size();
  EXPECT_EQ(Utc::command(&w, "Apply"), 0);
  // The system refuses to delete a schedule it does not hold; the new schedule is stored.
  ASSERT_EQ(SuppressedMessages().size(), before + 1);
  EXPECT_EQ(lastMessage(), QStringLiteral("DB error occured while deleting the script."));
  EXPECT_FALSE(w.IsModified());
  {
    TfrmAAScheduler again;
    again.show();
    settle(20);
    ASSERT_EQ(again.ScheduleList()->Count(), 1);
    EXPECT_EQ(again.ScheduleList()->Records(0)->Name, QStringLiteral("Night"));
  }
  // A later change is applied without meeting the refusal again.
  Utc::command(&w, "Add", "", [](QWidget* d) { fillSchedule(d, QStringLiteral("Lunch"), QStringLiteral("Main"), nullptr, nullptr); });
  EXPECT_EQ(Utc::command(&w, "Apply"), 0);
  EXPECT_EQ(SuppressedMessages().size(), before + 1);
  EXPECT_FALSE(w.IsModified());
}

TEST_F(ScheduleWindow, HolidaysAreEditedAppliedAndChosenBySchedules) {
  TFrameHolidaysList frame;
  frame.resize(420, 260);
  frame.InitHolidaysFrame();
  frame.show();
  EXPECT_EQ(frame.lvHolidays->topLevelItemCount(), 0);
  bool changed = false;
  frame.OnHolidaysChanged = [&](TFrameHolidaysList*) { changed = true; };

  // An annual range over New Year through the holiday dialog's wrapper.
  int shown = 0;
  QTimer::singleShot(0, &frame, [&] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<TfrmHolidayRecord*>(top); d && d->isVisible()) {
        ++shown;
        EXPECT_TRUE(Utc::set(d, "HolidayName", QStringLiteral("Xmas")));
        EXPECT_EQ(Utc::command(d, "DateRange"), 0);
        EXPECT_EQ(Utc::command(d, "AnnualHoliday", "True"), 0);
        d->edDateFrom->setDate(QDate(2000, 12, 24));
        d->edDateTo->setDate(QDate(2000, 1, 2));
        EXPECT_EQ(Utc::command(d, "OverYear", "True"), 0);
        compare(d, QStringLiteral("aa-holiday-dialog"));
        EXPECT_EQ(Utc::command(d, "OK"), 0);
      }
  });
  frame.aAddExecute();
  EXPECT_EQ(shown, 1);
  ASSERT_EQ(frame.lvHolidays->topLevelItemCount(), 1);
  EXPECT_TRUE(changed);
  EXPECT_TRUE(frame.HolidaysModified());
  compare(&frame, QStringLiteral("aa-holidays-frame"));
  ASSERT_TRUE(frame.HolidaysApply());
  EXPECT_FALSE(frame.HolidaysModified());

  THolidayList back;
  back.GetHolidayList();
  ASSERT_EQ(back.Count(), 1);
  EXPECT_EQ(back[0]->Name, QStringLiteral("Xmas"));
  EXPECT_TRUE(back[0]->IsRecurrent);
  EXPECT_TRUE(back[0]->IsDayWithinHoliday(QDate(2027, 1, 1)));
  ASSERT_EQ(CentralLists().VelmHolidays->Count(), 1);  // the central list follows

  // A list the system cannot take keeps the frame modified.
  frame.WorkingList()->HolidayRecords(0)->DateFrom = QDate();
  frame.SetModified(true);
  EXPECT_FALSE(frame.HolidaysApply());
  EXPECT_TRUE(frame.HolidaysModified());

  // A schedule on that holiday.
  TfrmAAScheduler w;
  w.show();
  settle(20);
  Utc::command(&w, "Add", "", [](QWidget* d) {
    auto* dlg = static_cast<TfrmScheduleRecord*>(d);
    dlg->rbType[3]->click();  // "Holidays"
    EXPECT_TRUE(dlg->rbType[3]->isChecked());
    dlg->FrameHoliday1->rbOnSelectedHoliday->click();
    dlg->FrameHoliday1->cbHoliday->setCurrentIndex(0);
    dlg->FrameHoliday1->UpdateButtons();
    Utc::set(d, "Name", QStringLiteral("Closed"));
    Utc::set(d, "Script", QStringLiteral("Main"));
    dlg->resize(520, 380);
    compare(d, QStringLiteral("aa-schedule-record-dialog"));
    EXPECT_EQ(Utc::command(d, "OK"), 0);
  });
  ASSERT_EQ(w.ScheduleList()->Count(), 1);
  EXPECT_EQ(w.ScheduleList()->Records(0)->DateType, dtHolidays);
  EXPECT_FALSE(IsNullId(w.ScheduleList()->Records(0)->HolidayID));
  EXPECT_EQ(w.ScheduleGrid->topLevelItem(0)->text(1), back[0]->GetFormattedText());
}

// The holiday dialog's wrapper: the length choice is the group's item whatever the group's state;
// the dates are read in the computer's format, anything else is the conversion error and changes
// nothing; the boxes are set, not flipped.
TEST_F(ScheduleWindow, TheHolidayDialogWrapperSelectsTheLengthReadsLocalDatesAndSetsItsBoxes) {
  THolidayRecord r;
  r.Name = QStringLiteral("Harvest");
  r.DateFrom = QDate(2027, 3, 14);
  TfrmHolidayRecord d;
  d.AIsNewRecord = true;
  d.SetHolidayRecord(&r);
  d.show();
  ASSERT_TRUE(d.rbOneDay->isChecked());
  auto* group = d.findChild<QWidget*>(QStringLiteral("HowLongGroup"));
  ASSERT_NE(group, nullptr);
  group->setEnabled(false);
  EXPECT_EQ(Utc::command(&d, "DateRange"), 0);
  EXPECT_TRUE(d.rbRange->isChecked());
  EXPECT_FALSE(d.edDateTo->isHidden()) << "the group's click handler ran";
  EXPECT_EQ(Utc::command(&d, "OneDayEvent"), 0);
  EXPECT_TRUE(d.rbOneDay->isChecked());
  EXPECT_TRUE(d.edDateTo->isHidden());
  group->setEnabled(true);

  const QLocale local;
  struct DateCase {
    const char* field;
    QString text;
    QDate expected;  // invalid: the conversion error
  } dates[] = {
      {"On", local.toString(QDate(2027, 11, 5), QLocale::ShortFormat), QDate(2027, 11, 5)},
      {"LastDay", local.toString(QDate(2027, 11, 9), QLocale::ShortFormat), QDate(2027, 11, 9)},
      {"On", local.toString(QDateTime(QDate(2027, 12, 1), QTime(10, 30)), QLocale::ShortFormat), QDate(2027, 12, 1)},
      {"On", QStringLiteral("the first of May"), QDate()},
      {"LastDay", QString(), QDate()},
      {"LastDay", QStringLiteral("31/31/2027"), QDate()},
  };
  for (const DateCase& c : dates) {
    QDateEdit* picker = QLatin1String(c.field) == QLatin1String("On") ? d.edDateFrom : d.edDateTo;
    const QDate before = picker->date();
    if (c.expected.isValid()) {
      EXPECT_TRUE(Utc::set(&d, c.field, c.text)) << c.field << " " << c.text.toStdString();
      EXPECT_EQ(picker->date(), c.expected) << c.text.toStdString();
    } else {
      EXPECT_THROW(Utc::set(&d, c.field, c.text), std::invalid_argument) << c.text.toStdString();
      EXPECT_EQ(picker->date(), before);
    }
  }

  // "True" twice stays checked; "False" never checks; a disabled box answers -1.
  struct BoxCase {
    const char* command;
    const char* state;
    bool enabled;
    int answer;
    bool checked;
  } boxes[] = {
      {"AnnualHoliday", "True", true, 0, true},  {"AnnualHoliday", "true", true, 0, true},
      {"AnnualHoliday", "False", true, 0, false}, {"AnnualHoliday", "False", true, 0, false},
      {"AnnualHoliday", "True", false, -1, false}, {"OverYear", "TRUE", true, 0, true},
      {"OverYear", "TRUE", true, 0, true},        {"OverYear", "", true, 0, false},
  };
  for (const BoxCase& c : boxes) {
    QCheckBox* box = QLatin1String(c.command) == QLatin1String("OverYear") ? d.cbOverYear : d.cbRecurrent;
    box->setEnabled(c.enabled);
    EXPECT_EQ(Utc::command(&d, c.command, c.state), c.answer) << c.command << " " << c.state;
    EXPECT_EQ(box->isChecked(), c.checked) << c.command << " " << c.state;
    box->setEnabled(true);
  }
  for (const char* other : {"Close", "DefaultButton", "CancelButton", "ok"}) EXPECT_EQ(Utc::command(&d, other), -1) << other;
  EXPECT_TRUE(d.isVisible());
}

TEST_F(ScheduleWindow, ProjectManagerCreatesOpensRenamesAndDeletesProjects) {
  std::vector<QString> opened;
  AA_SetEditorOpener([&](const QString& file, bool) {
    opened.push_back(file);
    return true;
  });
  // New starts the project in an editor; here the editor's first save is played by the test.
  AA_SetNewProjectOpener([&](const QString& name, const QString& folder) {
    TAAScript s;
    s.Name = name;
    s.AddDialog(QStringLiteral("Root_dialog"));
    s.Dialogs.RebuildTree();
    QString error;
    opened.push_back(folder + name + QStringLiteral(".xml"));
    return AA_SaveProjectFile(opened.back(), s, error);
  });
  TfrmProjectMgr w;
  w.resize(480, 420);
  w.show();
  settle(20);
  ASSERT_TRUE(w.UploadAllowed());
  EXPECT_EQ(Utc::get(&w), QStringLiteral("1"));  // the preinstalled project
  // Only the auto-attendant view is offered; copying a project is not.
  ASSERT_TRUE(w.findChild<QPushButton*>(QStringLiteral("btVM")));
  EXPECT_TRUE(w.findChild<QPushButton*>(QStringLiteral("btVM"))->isHidden());
  ASSERT_TRUE(w.findChild<QAction*>(QStringLiteral("aCopyEdit")));
  EXPECT_FALSE(w.findChild<QAction*>(QStringLiteral("aCopyEdit"))->isVisible());
  EXPECT_FALSE(w.findChild<QAction*>(QStringLiteral("aCopyEdit"))->isEnabled());
  EXPECT_TRUE(Utc::set(&w, "", QStringLiteral("main")));
  EXPECT_FALSE(w.aDelete->isEnabled());  // a system project stays
  EXPECT_FALSE(Utc::set(&w, "", QStringLiteral("Nothing")));
  // The list's index set by number; a text that is no number raises the conversion error.
  {
    std::unique_ptr<TUTCGenericWrapper> wr(WrapperManager()->GetWrapper(&w));
    TUTCRequest r;
    r.command = utc_table_set;
    r.p2 = "0";
    wr->SetParams(&r);
    w.lbRemoteList->setCurrentRow(-1);
    EXPECT_TRUE(wr->UTCTableSet());
    EXPECT_EQ(w.lbRemoteList->currentRow(), 0);
    r.p2 = "first";
    EXPECT_THROW(wr->UTCTableSet(), std::invalid_argument);
  }
  // A project file that does not open leaves no editor to answer with.
  EXPECT_EQ(Utc::command(&w, "OpenProject", (dir.path() + QStringLiteral("/missing/none.xml")).toUtf8().constData()), -1);
  EXPECT_EQ(Utc::command(&w, "GetScriptEditor"), -1);

  // New: the name dialog refuses a listed name in any case, then takes a new one.
  Utc::command(&w, "NewProject", "", [](QWidget* d) {
    EXPECT_TRUE(Utc::set(d, "", QStringLiteral("MAIN")));
    EXPECT_EQ(Utc::command(d, "OK"), -1);
    EXPECT_TRUE(Utc::set(d, "", QStringLiteral("Office")));
    compare(d, QStringLiteral("aa-project-name-dialog"));
    EXPECT_EQ(Utc::command(d, "OK"), 0);
  });
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], GetLocalProjectDir() + QStringLiteral("Office/Office.xml"));
  TAAScript s;
  QString error;
  ASSERT_TRUE(AA_LoadProjectFile(opened[0], s, error)) << error.toStdString();

  // The project goes to the system compiled (as the script editor does it) and shows up.
  const QString work = GetLocalProjectDir() + QStringLiteral("Office/");
  TVXMLErrorList errors;
  s.Dialogs.GetDialog(0)->ActList.Add(std::make_unique<TDialogAction>(1, &s.Properties))->Action = atDisconnect;
  s.Dialogs.GetDialog(0)->ActList.GetItemByIndex(0)->Choice = QStringLiteral("1");
  ASSERT_TRUE(AA_SaveProjectFile(opened[0], s, error));
  ASSERT_TRUE(AA_CompileProject(s, work + QStringLiteral("Office.vxml"), errors))
      << errors.FormatErrors(s).join(QLatin1Char('\n')).toStdString();
  ASSERT_TRUE(AA_UploadProject(QStringLiteral("Office"), AA_ProjectFiles(s, work, true), {}, error)) << error.toStdString();
  w.RefreshLists();
  EXPECT_EQ(Utc::get(&w), QStringLiteral("2"));

  // Edit downloads it again and opens the working copy.
  AA_CleanUpWorkDir(QStringLiteral("Office"));
  ASSERT_TRUE(Utc::set(&w, "", QStringLiteral("Office")));
  w.EditClick();
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_TRUE(QFile::exists(opened[1]));
  EXPECT_TRUE(QFile::exists(work + QStringLiteral("Office.vxml")));
  compare(&w, QStringLiteral("aa-project-manager"));

  // Rename, then delete.
  QTimer::singleShot(0, &w, [] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<TfrmProjectName*>(top); d && d->isVisible()) {
        Utc::set(d, "", QStringLiteral("Front"));
        Utc::command(d, "OK");
      }
  });
  w.btRenameClick();
  EXPECT_TRUE(Utc::set(&w, "", QStringLiteral("Front")));
  EXPECT_FALSE(Utc::set(&w, "", QStringLiteral("Office")));
  ASSERT_EQ(Utc::command(&w, "Delete"), 0);
  EXPECT_EQ(Utc::get(&w), QStringLiteral("1"));
  AA_SetEditorOpener({});
  AA_InstallScriptEditor();
}

TEST_F(ScheduleWindow, PromptFrameAndPromptDialog) {
  TAAScript script;
  script.AddDialog(QStringLiteral("Root_dialog"));
  script.Properties.Vars.Items.push_back({QStringLiteral("Counter"), VAR_INTEGER, {}, {}, {}});
  TMsgList files;
  for (const char* f : {"menu.wav", "busy.wav"}) {
    TMsgItem m;
    m.MsgType = msgLocalFile;
    m.Path = QLatin1String(f);
    files.AddMsg(m);
  }
  TAAProjectDef project{&script, &files, dir.path() + QLatin1Char('/'), 0, {}, {}};
  TMsgList prompts;
  TFramePromptEd frame;
  frame.resize(420, 240);
  frame.SetProjectDef(&project);
  frame.SetPromptList(&prompts);
  frame.show();
  settle(20);
  EXPECT_FALSE(frame.btDelete->isEnabled());

  // A project file, through the dialog's wrapper.
  auto addVia = [&](std::function<void(TfrmEditMessage*)> fill) {
    QTimer::singleShot(0, &frame, [fill] {
      for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<TfrmEditMessage*>(top); d && d->isVisible()) {
          fill(d);
          if (d->isVisible()) d->reject();
        }
    });
    return frame.UpdatePromptItem(true);
  };
  EXPECT_TRUE(addVia([](TfrmEditMessage* d) {
    EXPECT_TRUE(Utc::set(d, "Type", QStringLiteral("local file")));
    EXPECT_TRUE(Utc::set(d, "File", QStringLiteral("busy.wav")));
    d->edComment->setPlainText(QStringLiteral("when busy"));
    EXPECT_EQ(Utc::command(d, "OK"), 0);
  }));
  ASSERT_EQ(prompts.Count(), 1);
  EXPECT_EQ(prompts.Items[0].MsgType, msgLocalFile);
  EXPECT_EQ(prompts.Items[0].Path, QStringLiteral("busy.wav"));
  EXPECT_EQ(frame.ctrPromptList->item(0)->text(), QStringLiteral("busy.wav (when busy)"));

  // A system prompt of the system's language (velmsim's stock prompts).
  EXPECT_TRUE(addVia([](TfrmEditMessage* d) {
    Utc::set(d, "Type", QStringLiteral("System Prompt"));
    EXPECT_EQ(d->cbMessage->count(), 2);
    Utc::set(d, "File", QStringLiteral("goodbye.wav"));
    EXPECT_EQ(Utc::command(d, "OK"), 0);
  }));
  // A variable's value; an internet file with its age.
  EXPECT_TRUE(addVia([](TfrmEditMessage* d) {
    QTest::mouseClick(d->rbVar, Qt::LeftButton);
    ASSERT_TRUE(d->rbVar->isChecked());
    d->cbVar->setCurrentIndex(d->cbVar->findText(QStringLiteral("Counter")));
    EXPECT_EQ(d->cbFormat->currentText(), QStringLiteral("AS_INTEGER"));
    EXPECT_EQ(Utc::command(d, "OK"), 0);
  }));
  EXPECT_TRUE(addVia([](TfrmEditMessage* d) {
    Utc::set(d, "Type", QStringLiteral("Internet File"));
    d->edURL->setText(QStringLiteral("http://example.invalid/news.wav"));
    d->SetMaxAge(90);
    EXPECT_EQ(d->edFileMaxAgeH->value(), 1);
    EXPECT_EQ(d->edFileMaxAgeM->value(), 30);
    compare(d, QStringLiteral("aa-prompt-dialog"));
    EXPECT_EQ(Utc::command(d, "OK"), 0);
  }));
  ASSERT_EQ(prompts.Count(), 4);
  EXPECT_EQ(prompts.Items[1].MsgType, msgSystem);
  EXPECT_EQ(prompts.Items[1].Path, QStringLiteral("goodbye.wav"));
  EXPECT_EQ(prompts.Items[2].MsgType, msgVar);
  EXPECT_EQ(prompts.Items[2].VarValue, QStringLiteral("Counter"));
  EXPECT_EQ(prompts.Items[2].VarFormat, QStringLiteral("AS_INTEGER"));
  EXPECT_EQ(prompts.Items[3].Path, QStringLiteral("http://example.invalid/news.wav"));
  EXPECT_EQ(prompts.Items[3].MaxAge, 90);
  EXPECT_EQ(frame.ctrPromptList->currentRow(), 3);
  EXPECT_FALSE(frame.btPlay->isEnabled());  // an internet file is not played here
  compare(&frame, QStringLiteral("aa-prompt-frame"));

  // Reordering and deleting, by the frame's buttons.
  QTest::mouseClick(frame.btUp, Qt::LeftButton);
  EXPECT_EQ(prompts.Items[2].MsgType, msgInetFile);
  QTest::mouseClick(frame.ctrPromptList->viewport(), Qt::LeftButton, {},
                    frame.ctrPromptList->visualItemRect(frame.ctrPromptList->item(3)).center());
  ASSERT_EQ(frame.ctrPromptList->currentRow(), 3);
  QTest::mouseClick(frame.btDelete, Qt::LeftButton);
  EXPECT_EQ(frame.ctrPromptList->currentRow(), 2);
  while (prompts.Count() > 0 && frame.btDelete->isEnabled()) QTest::mouseClick(frame.btDelete, Qt::LeftButton);
  EXPECT_EQ(prompts.Count(), 0);
  EXPECT_FALSE(frame.btDelete->isEnabled());
  EXPECT_FALSE(frame.btUp->isEnabled());
}

TEST_F(ScheduleWindow, PromptDialogRules) {
  TAAScript script;
  script.AddDialog(QStringLiteral("Root_dialog"));
  script.Properties.Vars.Items.push_back({QStringLiteral("Name"), VAR_STRING, {}, {}, {}});
  TMsgList files;
  TAAProjectDef project{&script, &files, dir.path() + QLatin1Char('/'), 0, {}, {}};
  // The real-time speech servers of the system's settings fill the language box.
  storeSettings<KDB_Settings::TMiscellany>(&KDB_Settings::TSettingsModule::Clone_misc, [](KDB_Settings::TMiscellany& m) {
    auto* t = new KDB_Settings::TTSServer(m.tts_realtime);
    t->voice = QStringLiteral("anna");
    t->language = QStringLiteral("en-us");
    t->url = QStringLiteral("tts.example");
    if (m.tts_realtime->servers->Add(t) < 0) delete t;
  });
  {
    const KDB_Settings::TMiscellany* misc = KDB_Settings::SettingsModule().misc();
    ASSERT_TRUE(misc && misc->tts_realtime && misc->tts_realtime->servers);
    ASSERT_EQ(misc->tts_realtime->servers->Count(), 1);
  }
  TfrmEditMessage d;
  d.SetAAProject(&project);
  ASSERT_EQ(d.cbLanguage->count(), 1);
  EXPECT_EQ(d.cbLanguage->itemText(0), QStringLiteral("anna en-us"));
  d.SetMsgType(msgLocalFile);
  EXPECT_FALSE(d.OkBtn->isEnabled());  // no file chosen
  d.OkBtnClick();
  EXPECT_EQ(lastMessage(), QStringLiteral("Prompt can not be empty."));

  // Real-time speech needs a language; the item then carries voice and language.
  d.show();
  QTest::mouseClick(d.rbVar, Qt::LeftButton);
  ASSERT_TRUE(d.rbVar->isChecked());
  d.cbVar->setCurrentIndex(d.cbVar->findText(QStringLiteral("Name")));
  d.cbFormat->setCurrentIndex(d.cbFormat->findText(QStringLiteral("REAL_TIME_TTS")));
  EXPECT_FALSE(d.OkBtn->isEnabled());
  d.cbLanguage->setCurrentIndex(0);
  EXPECT_TRUE(d.OkBtn->isEnabled());
  EXPECT_EQ(d.GetSpeaker(), QStringLiteral("anna"));
  EXPECT_EQ(d.GetTTSLanguage(), QStringLiteral("en-us"));
  // A dialog name is spelled.
  d.cbVar->setCurrentIndex(d.cbVar->findText(QStringLiteral("Root_dialog")));
  EXPECT_EQ(d.cbFormat->count(), 1);
  EXPECT_EQ(d.cbFormat->currentText(), QStringLiteral("AS_SPELLING"));

  // 24 hours leave no minutes.
  d.SetMaxAge(24 * 60);
  EXPECT_EQ(d.edFileMaxAgeM->maximum(), 0);
  d.edFileMaxAgeH->setValue(23);
  EXPECT_EQ(d.edFileMaxAgeM->maximum(), 59);

  // Call-group mode: no internet file, no variables.
  TfrmEditMessage acd;
  acd.SetAAProject(nullptr, dir.path() + QLatin1Char('/'));
  acd.SetMsgType(msgLocalFile);
  EXPECT_EQ(acd.cbType->findText(QStringLiteral("Internet File")), -1);
  EXPECT_FALSE(acd.rbVar->isEnabled());
}

TEST_F(ScheduleWindow, CalendarSelectsAndDragsSchedules) {
  TfrmAAScheduler w;
  w.resize(720, 620);
  w.show();
  settle(20);
  Utc::command(&w, "Add", "", [](QWidget* d) { fillSchedule(d, QStringLiteral("Office"), QStringLiteral("Main"), "8:00", "17:30"); });
  Utc::command(&w, "Add", "", [](QWidget* d) { fillSchedule(d, QStringLiteral("Lunch"), QStringLiteral("Main"), "12:00", "13:00"); });
  ASSERT_EQ(Utc::command(&w, "Apply"), 0);
  w.Pages->setCurrentIndex(1);
  TFrameCalendarView* cal = w.FrameCalendar;
  cal->SetStartWeekDay(QDate(2026, 3, 1));
  settle(20);
  const QPoint origin(44, 22);
  auto at = [&](double column, QTime t) {
    return origin + QPoint(int(column * cal->CellWidth()), int((t.hour() + t.minute() / 60.0) * cal->CellHeight()));
  };
  auto mouse = [&](QEvent::Type type, QPoint p) {
    QMouseEvent e(type, QPointF(p), cal->mapToGlobal(QPointF(p)), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(cal, &e);
  };
  // A click on Tuesday 10:00 selects the office hours, in the table too.
  mouse(QEvent::MouseButtonPress, at(2.5, QTime(10, 0)));
  mouse(QEvent::MouseButtonRelease, at(2.5, QTime(10, 0)));
  ASSERT_NE(cal->FocusedSchedule(), nullptr);
  EXPECT_EQ(cal->FocusedSchedule()->Name, QStringLiteral("Office"));
  EXPECT_EQ(w.SelectedSchedule(), 0);
  compare(&w, QStringLiteral("aa-schedule-calendar"));

  // Its top border dragged up to 07:00 moves the start and marks the window modified.
  const int top = cal->FocusedSchedule()->FRects.front().top();
  mouse(QEvent::MouseButtonPress, origin + QPoint(int(2.5 * cal->CellWidth()), top));
  mouse(QEvent::MouseMove, at(2.5, QTime(7, 5)));
  mouse(QEvent::MouseButtonRelease, at(2.5, QTime(7, 5)));
  EXPECT_EQ(w.ScheduleList()->Records(0)->TimeFrom, QTime(7, 0));
  EXPECT_TRUE(w.IsModified());
  EXPECT_EQ(w.ScheduleGrid->topLevelItem(0)->text(2), QStringLiteral("07:00 - 17:30"));
  // Lunch lies within the office hours: it carries the warning.
  EXPECT_TRUE(w.ScheduleList()->Records(1)->FHasWarnings);

  // Another administrator's change arriving in the middle of a drag drops the changes; the drag
  // that ends afterwards leaves the window unmodified.
  ASSERT_EQ(Utc::command(&w, "Apply"), 0);
  mouse(QEvent::MouseButtonPress, at(2.5, QTime(10, 0)));
  mouse(QEvent::MouseButtonRelease, at(2.5, QTime(10, 0)));
  ASSERT_NE(cal->FocusedSchedule(), nullptr);
  const int start = cal->FocusedSchedule()->FRects.front().top();
  mouse(QEvent::MouseButtonPress, origin + QPoint(int(2.5 * cal->CellWidth()), start));
  mouse(QEvent::MouseMove, at(2.5, QTime(6, 5)));
  EXPECT_TRUE(cal->IsModified());
  qtvcl::MessageBus::Send(&w, VELM_SYSTEM_SERVICE_CHANGE);
  EXPECT_FALSE(w.IsModified());
  mouse(QEvent::MouseButtonRelease, at(2.5, QTime(6, 5)));
  EXPECT_FALSE(w.IsModified());
  EXPECT_FALSE(w.btApply->isEnabled());
}

namespace {
// A click on the row of "Message Files" whose text starts with `name`.
void clickFileRow(TfrmMsgList& w, const QString& name) {
  for (int i = 0; i < w.lbLocalMsgList->count(); ++i)
    if (w.lbLocalMsgList->item(i)->text().startsWith(name)) {
      QTest::mouseClick(w.lbLocalMsgList->viewport(), Qt::LeftButton, {},
                        w.lbLocalMsgList->visualItemRect(w.lbLocalMsgList->item(i)).center());
      return;
    }
  ADD_FAILURE() << "no row " << name.toStdString();
}

// "&Rename" of "Message Files": each name dialog shown takes the next of `typed` and OK, and
// Cancel once they are used up; the number of name dialogs shown.
int renameByDialog(TfrmMsgList& w, const QStringList& typed) {
  int shown = 0;
  QTimer poll;
  poll.setInterval(5);
  QObject::connect(&poll, &QTimer::timeout, &w, [&] {
    auto* d = qobject_cast<TfrmDialogName*>(QApplication::activeModalWidget());
    if (!d || d->property("seen").toBool()) return;
    d->setProperty("seen", true);
    QAbstractButton* b = d->CancelBtn;
    if (shown < typed.size()) {
      d->edDialogName->selectAll();
      QTest::keyClicks(d->edDialogName, typed[shown]);
      b = d->OKBtn;
    }
    ++shown;
    QTimer::singleShot(0, b, [b] { QTest::mouseClick(b, Qt::LeftButton); });
  });
  poll.start();
  QTest::mouseClick(w.btRename, Qt::LeftButton);
  return shown;
}
}  // namespace

TEST_F(ScheduleWindow, MessageFilesAreChosenRenamedAndDeleted) {
  const QString folder = dir.path() + QStringLiteral("/prompts/");
  QDir().mkpath(folder);
  TMsgList files;
  for (const char* f : {"menu.wav", "busy.wav"}) {
    QFile file(folder + QLatin1String(f));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("RIFF");
    TMsgItem m;
    m.MsgType = msgLocalFile;
    m.Path = QLatin1String(f);
    files.AddMsg(m);
  }
  TAAScript script;
  script.AddDialog(QStringLiteral("Root_dialog"));
  TAAProjectDef project{&script, &files, folder, 0, {}, {}};

  // "Select..." of the prompt dialog opens the file window; its choice comes back.
  TfrmEditMessage d;
  d.SetAAProject(&project);
  d.SetMsgType(msgLocalFile);
  d.show();
  settle(20);
  const int handle = Utc::command(&d, "Select", "", [](QWidget* w) {
    EXPECT_TRUE(Utc::set(w, "", QStringLiteral("busy.wav")));
    compare(w, QStringLiteral("aa-message-files"));
    EXPECT_EQ(Utc::command(w, "Select"), 0);
  });
  EXPECT_GT(handle, 0);
  EXPECT_EQ(d.cbMessage->currentText(), QStringLiteral("busy.wav"));

  // Renaming keeps names unique and follows the prompts; deleting removes the file.
  std::vector<std::pair<QString, QString>> renamed;
  TfrmMsgList w;
  w.LocalMsgs = &files;
  w.RelativePath = folder;
  w.ReferenceCount = [](const QString& f) { return f == QLatin1String("menu.wav") ? 2 : 0; };
  w.RenameReferences = [&](const QString& o, const QString& n) { renamed.emplace_back(o, n); };
  w.resize(420, 260);
  w.show();
  w.SetSelectedFileName(QStringLiteral("busy.wav"));
  settle(20);
  // The wrapper selects a listed file by its name in any case; an unlisted one clears the selection.
  EXPECT_TRUE(Utc::set(&w, "", QStringLiteral("MENU.wav")));
  ASSERT_EQ(w.lbLocalMsgList->selectedItems().size(), 1);
  EXPECT_EQ(w.lbLocalMsgList->selectedItems().front()->text(), QStringLiteral("menu.wav"));
  EXPECT_TRUE(Utc::set(&w, "", QStringLiteral("nothing.wav")));
  EXPECT_TRUE(w.lbLocalMsgList->selectedItems().isEmpty());
  clickFileRow(w, QStringLiteral("busy.wav"));
  // A name another file has (in other letters) asks again; the second name is taken.
  const int before = int(SuppressedMessages().size());
  EXPECT_EQ(renameByDialog(w, {QStringLiteral("MENU"), QStringLiteral("engaged")}), 2);
  EXPECT_EQ(SuppressedMessages().mid(before), QStringList{QStringLiteral("This name is already in use! Try another one.")});
  EXPECT_TRUE(QFile::exists(folder + QStringLiteral("engaged.wav")));
  EXPECT_FALSE(QFile::exists(folder + QStringLiteral("busy.wav")));
  ASSERT_EQ(renamed.size(), 1u);
  EXPECT_EQ(renamed[0].second, QStringLiteral("engaged.wav"));
  EXPECT_TRUE(w.lbLocalMsgList->currentItem()->text().startsWith(QLatin1String("engaged.wav")));
  QTest::mouseClick(w.btDelete, Qt::LeftButton);  // questions are answered Yes in test mode
  EXPECT_FALSE(QFile::exists(folder + QStringLiteral("engaged.wav")));
  ASSERT_EQ(files.Count(), 1);
  EXPECT_EQ(files.Items[0].Path, QStringLiteral("menu.wav"));
  // A file prompts use: the referenced-file window decides; leaving the prompts deletes the file.
  QString warning;
  w.RunReferencedMsg = [&](TfrmReferencedMsg& ask) {
    warning = ask.lbWarning->text();
    return TfrmReferencedMsg::rmLeavePrompts;
  };
  renamed.clear();
  clickFileRow(w, QStringLiteral("menu.wav"));
  QTest::mouseClick(w.btDelete, Qt::LeftButton);
  EXPECT_EQ(warning, QStringLiteral("File \"menu.wav\" has 2 reference(s) in prompt(s)"));
  EXPECT_FALSE(QFile::exists(folder + QStringLiteral("menu.wav")));
  EXPECT_TRUE(renamed.empty());
}

TEST_F(ScheduleWindow, SaveScriptAsAndProgress) {
  // A user project "Sales" on the system beside the preinstalled "Main".
  TAAScript sales;
  sales.Name = QStringLiteral("Sales");
  sales.AddDialog(QStringLiteral("Root_dialog"));
  const QString work = AA_ProjectWorkDir(QStringLiteral("Sales"));
  QString error;
  ASSERT_TRUE(AA_SaveProjectFile(work + QStringLiteral("Sales.xml"), sales, error));

  TfrmFileUploader progress;
  progress.resize(420, 200);
  progress.InitForm();
  progress.show();
  TVXMLErrorList errors;
  TFileList files = AA_ProjectFiles(sales, work, false);
  files.AddFile(work + QStringLiteral("lost.wav"), {}, ftWavFile, QStringLiteral("Root_dialog"), 1, 0);
  ASSERT_TRUE(progress.Upload(files, QStringLiteral("Sales"), &errors));  // asked, answered Yes
  EXPECT_TRUE(lastMessage().startsWith(QStringLiteral("Some files were not found or WAV files have incorrect format.")));
  EXPECT_TRUE(errors.IsFileError());
  progress.Succeeded();
  EXPECT_EQ(progress.lbTotal->text(), QStringLiteral("Uploaded 1 file(s)"));
  compare(&progress, QStringLiteral("aa-progress-window"));
  EXPECT_EQ(Utc::command(&progress, "OK"), 0);
  EXPECT_FALSE(progress.isVisible());  // a finished upload's button hides the window

  // A prompt file gone while the files travel: Abort, Retry or Ignore is asked (here: Abort); the
  // file error names the file, its dialog and row; the project on the system stays as it was.
  {
    QDir().mkpath(dir.filePath(QStringLiteral("elsewhere")));
    const QString vanishing = dir.filePath(QStringLiteral("elsewhere/vanish.wav"));
    QFile wav(vanishing);
    ASSERT_TRUE(wav.open(QIODevice::WriteOnly));
    QByteArray w("RIFF\x2C\x03\0\0WAVEfmt \x10\0\0\0\x07\0\x01\0\x40\x1F\0\0\x40\x1F\0\0\x01\0\x08\0data\x08\x03\0\0", 44);
    w.append(QByteArray(0x308, char(0x7F)));
    wav.write(w);
    wav.close();
    const QStringList stored = VelmGetFileListUser(QStringLiteral("Sales"));
    TFileList withPrompt = AA_ProjectFiles(sales, work, false);
    withPrompt.AddFile(vanishing, {}, ftWavFile, QStringLiteral("Root_dialog"), 1, 0);
    QTimer remover;
    remover.setInterval(0);
    QObject::connect(&remover, &QTimer::timeout, &progress, [&] {
      if (progress.stFileName->text().trimmed() == QLatin1String("vanish.wav")) QFile::remove(vanishing);
    });
    remover.start();
    progress.InitForm();
    progress.show();
    TVXMLErrorList lost;
    const int before = int(SuppressedMessages().size());
    EXPECT_FALSE(progress.Upload(withPrompt, QStringLiteral("Sales"), &lost));
    remover.stop();
    const QStringList asked = SuppressedMessages().mid(before);
    ASSERT_EQ(asked.size(), 1) << asked.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(asked[0].startsWith(QStringLiteral("Could not copy file \"%1\"\r\nError: \"").arg(vanishing))) << asked[0].toStdString();
    ASSERT_EQ(lost.Count(), 1);
    EXPECT_EQ(lost.Errors[0].Severity, 3);
    EXPECT_EQ(lost.Errors[0].Error_Code, 911);
    EXPECT_EQ(lost.Errors[0].DialogName, QStringLiteral("Root_dialog"));
    EXPECT_EQ(lost.Errors[0].Row, 1);
    EXPECT_EQ(lost.Errors[0].ErrorStr, QStringLiteral("Could not copy file \"vanish.wav\""));
    EXPECT_EQ(VelmGetFileListUser(QStringLiteral("Sales")), stored);
  }

  struct Case {
    const char* onVelm;
    const char* local;
    bool inTempDir;
    const char* message;  // empty: accepted
    TSPResult result;
  };
  const Case cases[] = {
      {"Bad name", "", false, "This name contains illegal characters.\r\nOnly alphabetical and numeric characters are allowed.", spSaveAs},
      {"Office", "", true, "You are trying to save the project under the old name.\r\nPlease, choose another name.", spSaveAs},
      {"main", "", false, "\"main\" is system project.\r\nProhibited to overwrite system projects!", spSaveAs},
      {"Sales", "", false, "", spSaveAs},  // asked whether to overwrite: Yes
      {"Fresh", "", false, "", spSaveAs},
      {"", "office.xml", false, "Please, specify full path where you want to save the project!", spSaveLocal},
      {"", "/tmp/office.xml", false, "", spSaveLocal},
  };
  for (const Case& c : cases) {
    TfrmAASaveProject dlg;
    dlg.SetSaveAsFileName(QStringLiteral("Office"));
    dlg.FIsProjectInTempDir = c.inTempDir;
    dlg.show();
    if (*c.onVelm) EXPECT_TRUE(Utc::set(&dlg, "SaveOnVelm", QString::fromUtf8(c.onVelm)));
    if (*c.local) {
      EXPECT_TRUE(Utc::set(&dlg, "SaveLocally", QString::fromUtf8(c.local)));
      dlg.rbSaveLocal->setChecked(true);
    }
    const int before = SuppressedMessages().size();
    EXPECT_EQ(Utc::command(&dlg, "Save"), 0);
    if (*c.message) {
      EXPECT_EQ(lastMessage(), QString::fromUtf8(c.message)) << c.onVelm << c.local;
      EXPECT_NE(dlg.result(), QDialog::Accepted);
    } else {
      EXPECT_EQ(dlg.result(), QDialog::Accepted) << c.onVelm << c.local << lastMessage().toStdString();
      EXPECT_EQ(dlg.SPResult, c.result);
      if (QLatin1String(c.onVelm) == QLatin1String("Sales"))
        EXPECT_EQ(lastMessage(), QStringLiteral("Project \"Sales\" already exists\r\nDo you want to overwrite existing project?"));
      else
        EXPECT_EQ(SuppressedMessages().size(), before);
    }
  }
  TfrmAASaveProject shot;
  shot.SetSaveAsFileName(QStringLiteral("Office"));
  shot.SetShowErrors(true);
  shot.resize(420, 170);
  shot.show();
  compare(&shot, QStringLiteral("aa-save-script-as"));
}

namespace {

// What the tests' scripts do after adding actions (a new one has no input and no type yet): each
// action without an input gets the first key no other action of the dialog uses, and a disconnect
// when it has no type.
void keyNewActions(TfrmAAEdit& ed) {
  TDialogRecord* d = ed.CurrentDialog();
  if (!d) return;
  for (auto& a : d->ActList.Items) {
    if (!a->Choice.isEmpty()) continue;
    for (const char* c : constInputComboEntriesStr) {
      bool used = false;
      for (const auto& o : d->ActList.Items) used = used || o->Choice == QLatin1String(c);
      if (!used) {
        a->Choice = QLatin1String(c);
        break;
      }
    }
    if (a->Action == atUndefined) a->Action = atDisconnect;
  }
  ed.ActionsGrid->viewport()->update();
}

void addKeyedAction(TfrmAAEdit& ed) {
  ed.aAddActionExecute();
  keyNewActions(ed);
}

}  // namespace

TEST_F(ScheduleWindow, AProjectIsBuiltCompiledUploadedRenamedAndDeletedThroughTheWindows) {
  AA_InstallScriptEditor();
  TfrmProjectMgr mgr;
  mgr.show();
  settle(20);
  Utc::command(&mgr, "NewProject", "", [](QWidget* d) {
    Utc::set(d, "", QStringLiteral("Office"));
    Utc::command(d, "OK");
  });
  const int editorHandle = Utc::command(&mgr, "GetScriptEditor");
  ASSERT_GT(editorHandle, 0);
  auto* ed = qobject_cast<TfrmAAEdit*>(UTCHandles::WindowOf(editorHandle));
  ASSERT_NE(ed, nullptr);
  ed->resize(820, 560);

  // Three dialogs: the menu, sales and info.
  ASSERT_TRUE(ed->AddDialog(QStringLiteral("Sales")));
  ASSERT_TRUE(ed->AddDialog(QStringLiteral("Info")));
  EXPECT_FALSE(ed->AddDialog(QStringLiteral("sales")));  // one name space, case ignored
  EXPECT_FALSE(ed->AddDialog(QStringLiteral("_operator_")));
  auto editAction = [&](const char* type, const char* field, const QString& value) {
    EXPECT_EQ(Utc::command(ed, "Insert"), 0);
    keyNewActions(*ed);
    Utc::command(ed, "Edit", "", [&](QWidget* d) {
      EXPECT_TRUE(Utc::set(d, "ActionList", QLatin1String(type)));
      if (!field) {
        auto* a = qobject_cast<TfrmActionEd*>(d);  // the go-to dialog is picked in its combo
        a->cbDialog->setCurrentIndex(a->cbDialog->findText(value));
      } else {
        EXPECT_TRUE(Utc::set(d, field, value));
      }
      EXPECT_EQ(Utc::command(d, "OK"), 0) << type;
    });
  };
  Utc::command(ed, "SelectBox", "Root_dialog");
  editAction("Go to", nullptr, QStringLiteral("Sales"));
  editAction("Transfer", "Extension", QStringLiteral("200"));
  Utc::command(ed, "SelectBox", "Root_dialog\\Sales");  // the path in the tree
  ASSERT_EQ(ed->CurrentDialog()->Name, QStringLiteral("Sales"));
  editAction("Go to", nullptr, QStringLiteral("Info"));
  Utc::command(ed, "SelectBox", "Root_dialog\\Sales\\Info");
  ASSERT_EQ(ed->CurrentDialog()->Name, QStringLiteral("Info"));
  EXPECT_EQ(Utc::command(ed, "NoInput"), 0);
  // Without input the dialog has one action, run at the end of the prompt: it disconnects.
  ASSERT_EQ(ed->CurrentDialog()->ActList.Count(), 1);
  EXPECT_EQ(ed->CurrentDialog()->ActList.GetItemByIndex(0)->Choice, QLatin1String(kOnEndOfPrompt));
  Utc::command(ed, "Edit", "", [&](QWidget* d) {
    EXPECT_TRUE(Utc::set(d, "ActionList", QStringLiteral("Disconnect")));
    EXPECT_EQ(Utc::command(d, "OK"), 0);
  });
  EXPECT_EQ(ed->CurrentDialog()->ActList.GetItemByIndex(0)->Action, atDisconnect);
  EXPECT_FALSE(ed->Script().Dialogs.GetDialogByName(QStringLiteral("Info"))->IsOrphan);
  // A go-to opens the node of the dialog it was made in.
  EXPECT_TRUE(ed->Script().Dialogs.GetDialog(0)->Expanded);
  EXPECT_TRUE(ed->Script().Dialogs.GetDialogByName(QStringLiteral("Sales"))->Expanded);

  // A text-to-speech prompt on the menu (the file as the speech dialog leaves it).
  const QString dirPath = ed->ProjectDir();
  {
    QFile wav(dirPath + QStringLiteral("welcome.wav"));
    ASSERT_TRUE(wav.open(QIODevice::WriteOnly));
    QByteArray w("RIFF\x2C\x03\0\0WAVEfmt \x10\0\0\0\x07\0\x01\0\x40\x1F\0\0\x40\x1F\0\0\x01\0\x08\0data\x08\x03\0\0", 44);
    w.append(QByteArray(0x308, char(0x7F)));
    wav.write(w);
  }
  ASSERT_TRUE(TTTS_Manager::WriteTTSDescFile(dirPath + QStringLiteral("welcome.desc"), QStringLiteral("Welcome!"), QStringLiteral("en-us")));
  TMsgItem tts;
  tts.MsgType = msgText;
  tts.Path = QStringLiteral("welcome.wav");
  ed->Script().Dialogs.GetDialog(0)->Prompt.AddMsg(tts);
  Utc::command(ed, "SelectBox", "Root_dialog");
  compare(ed, QStringLiteral("aa-script-editor"));

  // Compile and save: the document is built and goes up with the project and its prompts.
  EXPECT_EQ(Utc::command(ed, "SaveUploadScript"), 0);
  EXPECT_FALSE(ed->IsModified()) << ed->CompErrors().FormatErrors(ed->Script()).join(QLatin1Char('\n')).toStdString();
  // The manager's list follows the editor's save.
  EXPECT_EQ(mgr.lbRemoteList->findItems(QStringLiteral("Office"), Qt::MatchExactly).size(), 1);
  QStringList remote = VelmGetFileListUser(QStringLiteral("Office"));
  remote.sort();
  EXPECT_EQ(remote, (QStringList{QStringLiteral("Office.vxml"), QStringLiteral("Office.xml"), QStringLiteral("welcome.desc"),
                                 QStringLiteral("welcome.wav")}));
  const QString fetched = dir.filePath(QStringLiteral("fetched.vxml"));
  AA_RecvVxml("Office/Office.vxml", QFile::encodeName(fetched).constData(), true, nullptr, nullptr);
  QProcess lint;
  lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--nonet"), fetched});
  ASSERT_TRUE(lint.waitForFinished(30000));
  EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();

  // Renamed and deleted in the project manager.
  ed->close();
  mgr.RefreshLists();
  ASSERT_TRUE(Utc::set(&mgr, "", QStringLiteral("Office")));
  QTimer::singleShot(0, &mgr, [] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<TfrmProjectName*>(top); d && d->isVisible()) {
        Utc::set(d, "", QStringLiteral("Front"));
        Utc::command(d, "OK");
      }
  });
  mgr.btRenameClick();
  ASSERT_TRUE(Utc::set(&mgr, "", QStringLiteral("Front")));
  EXPECT_EQ(Utc::command(&mgr, "Delete"), 0);
  EXPECT_FALSE(Utc::set(&mgr, "", QStringLiteral("Front")));
  AA_SetEditorOpener({});
}

TEST_F(ScheduleWindow, VariablesAreAddedNamedAndDeletedOnlyWhenUnused) {
  struct Case {
    std::vector<const char*> existing;
    std::vector<const char*> added;
  };
  const Case cases[] = {
      {{}, {"New_Variable", "New_Variable_2", "New_Variable_3"}},
      {{"new_variable"}, {"New_Variable_2", "New_Variable_3", "New_Variable_4"}},
  };
  for (const Case& c : cases) {
    TAAScript script;
    script.AddDialog(QStringLiteral("Root_dialog"));
    for (const char* n : c.existing) script.Properties.Vars.Items.push_back({QLatin1String(n), VAR_STRING, {}, {}, {}});
    TFrameVarsGrid frame;
    int changes = 0;
    frame.OnChange = [&] { ++changes; };
    frame.InitFrame(&script);
    EXPECT_TRUE(frame.aAdd->isEnabled());
    for (const char* expected : c.added) {
      frame.aAddExecute();
      ASSERT_NE(frame.GetCurVar(), nullptr);
      EXPECT_EQ(frame.GetCurVar()->Name, QLatin1String(expected));
      EXPECT_EQ(frame.GetCurVar()->VarType, VAR_INTEGER);
    }
    EXPECT_EQ(changes, int(c.added.size()));
    EXPECT_EQ(frame.pvgVars->DataRowCount(), int(c.existing.size() + c.added.size()));
  }

  // In the editor: the "Variables" node shows the frame; a variable in use is not deleted.
  TfrmAAEdit ed;
  ed.resize(820, 560);
  ed.StartNewProject(QStringLiteral("Vars"), dir.path() + QStringLiteral("/vars/"));
  ed.show();
  settle(20);
  const QList<QTreeWidgetItem*> node = ed.TreeView->findItems(QStringLiteral("Variables"), Qt::MatchExactly);
  ASSERT_EQ(node.size(), 1);
  ed.TreeView->setCurrentItem(node.first());
  EXPECT_TRUE(ed.FrameVars->isVisible());
  EXPECT_EQ(ed.CurrentDialog(), nullptr);
  ed.FrameVars->aAddExecute();
  ed.FrameVars->aAddExecute();
  ASSERT_EQ(ed.Script().Properties.Vars.Count(), 2);
  EXPECT_EQ(node.first()->childCount(), 2);
  EXPECT_TRUE(ed.IsModified());
  TDialogRecord* root = ed.Script().Dialogs.GetDialog(0);
  root->InputType = itVarInput;
  root->VarInput = QStringLiteral("New_Variable");
  ed.FrameVars->SetCurVar(ed.Script().Properties.Vars.GetVarByName(QStringLiteral("New_Variable")));
  ed.FrameVars->aDeleteExecute();
  EXPECT_EQ(lastMessage(), QStringLiteral("New_Variable is used in the dialog Root_dialog.\r\nCan not delete referenced dialog or variable."));
  EXPECT_EQ(ed.Script().Properties.Vars.Count(), 2);
  ed.FrameVars->SetCurVar(ed.Script().Properties.Vars.GetVarByName(QStringLiteral("New_Variable_2")));
  compare(&ed, QStringLiteral("aa-script-variables"));
  ed.FrameVars->aDeleteExecute();
  EXPECT_EQ(ed.Script().Properties.Vars.Count(), 1);
  EXPECT_EQ(node.first()->childCount(), 1);
  ed.TreeView->setCurrentItem(ed.TreeView->topLevelItem(0));
  EXPECT_FALSE(ed.FrameVars->isVisible());
  EXPECT_EQ(ed.CurrentDialog(), root);
  // The dialog's prompt frame broadcasts its changes; the editor that owns it takes note.
  TMsgItem prompt;
  prompt.MsgType = msgLocalFile;
  prompt.Path = QStringLiteral("hello.wav");
  root->Prompt.AddMsg(prompt);
  ed.SelectDialog(QStringLiteral("Root_dialog"));
  ed.SetModified(false);
  ed.FramePrompts->ctrPromptList->setCurrentRow(0);
  ed.FramePrompts->Delete();
  settle(20);
  EXPECT_TRUE(ed.IsModified());
  EXPECT_EQ(root->Prompt.Count(), 0);
  ed.SetModified(false);
}

TEST_F(ScheduleWindow, ScriptPropertiesApplyOnlyConsistentChanges) {
  TAAScript script;
  script.AddDialog(QStringLiteral("Root_dialog"));
  script.Properties.OpDigit = QLatin1Char('0');
  script.Properties.IsHangupAction = true;
  script.Properties.HangupAction->Action = atDisconnect;
  TfrmProperties dlg;
  dlg.resize(640, 520);
  dlg.SetProjectDef(&script);
  dlg.show();
  settle(20);
  EXPECT_FALSE(dlg.btApply->isEnabled());
  EXPECT_EQ(dlg.btCancel->text(), QStringLiteral("&Close"));
  EXPECT_EQ(dlg.cbScriptType->count(), 4);  // the request frames' combo has three
  QComboBox three;
  AA_FillScripTypeCombo(three);
  EXPECT_EQ(three.count(), 3);
  EXPECT_EQ(three.findText(QStringLiteral("Servlet")), -1);
  EXPECT_EQ(dlg.cbLanguage->itemText(dlg.cbLanguage->count() - 1), QStringLiteral("CALL LANGUAGE"));
  EXPECT_EQ(dlg.cbLanguage->currentText(), QStringLiteral("SYSTEM LANGUAGE"));
  compare(&dlg, QStringLiteral("aa-script-properties"));

  // Clearing the single digit and unticking the hang-up action, applied.
  dlg.edOpDigit->clear();
  EXPECT_TRUE(dlg.btApply->isEnabled());
  EXPECT_EQ(dlg.btCancel->text(), QStringLiteral("&Cancel"));
  dlg.cbOnHangupAction->setChecked(false);
  EXPECT_FALSE(dlg.btChangeOnHangupAction->isEnabled());
  dlg.edTimeout1->setText(QStringLiteral("7"));
  EXPECT_TRUE(dlg.btApplyClick());
  EXPECT_TRUE(dlg.IsProjectModified());
  EXPECT_FALSE(dlg.IsModified());
  EXPECT_TRUE(script.Properties.OpDigit.isNull());
  EXPECT_FALSE(script.Properties.IsHangupAction);
  EXPECT_EQ(script.Properties.HangupAction->Action, atUndefined);
  EXPECT_EQ(script.Properties.TimeOut1, 7.0);

  // A variable named like a dialog: nothing applied.
  TfrmProperties again;
  again.SetProjectDef(&script);
  script.Properties.Vars.Items.push_back({QStringLiteral("root_DIALOG"), VAR_STRING, {}, {}, {}});
  again.SetProjectDef(&script);
  again.edTimeout1->setText(QStringLiteral("9"));
  EXPECT_FALSE(again.btApplyClick());
  EXPECT_EQ(lastMessage(), QStringLiteral("Variable name \"root_DIALOG\" conflicts with a dialog or another variable"));
  EXPECT_EQ(script.Properties.TimeOut1, 7.0);
  EXPECT_FALSE(again.IsProjectModified());
  // Discarding restores the project's values.
  again.btCancelClick();
  EXPECT_EQ(lastMessage(), QStringLiteral("Discard Changes?"));
  EXPECT_EQ(again.edTimeout1->text(), QStringLiteral("7"));
  EXPECT_FALSE(again.IsModified());

  // The hang-up action editor runs on a fresh action; Cancel keeps the dialog unmodified.
  script.Properties.Vars.Items.clear();
  TfrmProperties hang;
  hang.SetProjectDef(&script);
  hang.cbOnHangupAction->setChecked(true);
  hang.EditHangupAction = [](TDialogAction& a) {
    a.Action = atDisconnect;
    return true;
  };
  hang.btChangeOnHangupActionClick();
  EXPECT_EQ(hang.stOnHangupAction->text(), hang.EditedProperties().HangupAction->FormattedAction());
  EXPECT_EQ(hang.EditedProperties().HangupAction->Action, atDisconnect);
  EXPECT_TRUE(hang.btApplyClick());
  EXPECT_TRUE(script.Properties.IsHangupAction);
  EXPECT_EQ(script.Properties.HangupAction->Action, atDisconnect);
}

namespace {
// "Attached Fields" over the script's variables and dialogs with the field dept = sales, shown.
void showAttachedFields(TfrmAttachedFields& dlg, const TAAScript& script) {
  dlg.resize(420, 260);
  dlg.SetVars(&script.Properties.Vars);
  dlg.SetDialogs(&script.Dialogs);
  TAttFieldList fields;
  fields.Items.push_back({QStringLiteral("dept"), false, QStringLiteral("sales")});
  dlg.SetAttFields(fields);
  dlg.show();
  settle(20);
}
}  // namespace

TEST_F(ScheduleWindow, AttachedFieldsNeedKeyAndValue) {
  TAAScript script;
  script.AddDialog(QStringLiteral("Root_dialog"));
  script.AddDialog(QStringLiteral("Sales"));
  script.Properties.Vars.Items.push_back({QStringLiteral("Account"), VAR_STRING, {}, {}, {}});
  TfrmAttachedFields dlg;
  showAttachedFields(dlg, script);
  EXPECT_TRUE(dlg.aDelete->isEnabled());
  // The value choices: predefined variables, dialogs, then the project's variables.
  const QStringList choices = dlg.ValueChoices();
  EXPECT_EQ(choices.first(), QStringLiteral("__CALLED_PARTY__"));
  EXPECT_TRUE(choices.contains(QStringLiteral("Sales")));
  EXPECT_EQ(choices.last(), QStringLiteral("Account"));

  // A key without a value keeps the window open with the message.
  VelmGrid::TVedavoGrid* grid = dlg.pvgAttachedFields;
  EXPECT_EQ(gridPopup(grid, -1, 0, QStringLiteral("&Add")),
            (QList<std::pair<QString, bool>>{{QStringLiteral("&Add"), true}, {QStringLiteral("&Delete"), true}}));
  ASSERT_EQ(grid->DataRowCount(), 2);
  cells::type(grid, 0, 1, QStringLiteral("acct"));
  QTest::mouseClick(dlg.btOk, Qt::LeftButton);
  EXPECT_TRUE(dlg.isVisible());
  EXPECT_EQ(lastMessage(), QStringLiteral("Key and Value fields can not be empty."));
  // A constant value is typed; marked as a variable, the value is chosen among the names.
  cells::type(grid, 2, 1, QStringLiteral("typed"));
  EXPECT_EQ(dlg.AttFields().Items.at(1).Value, QStringLiteral("typed"));
  cells::check(grid, 1, 1, 0);
  EXPECT_TRUE(dlg.AttFields().Items.at(1).IsVar);
  EXPECT_EQ(cells::offered(grid, 2, 1), dlg.ValueChoices());
  cells::pick(grid, 2, 1, QStringLiteral("Account"));
  EXPECT_EQ(cells::text(grid, 2, 1), QStringLiteral("Account"));
  grid_input::Click(grid, 0, cells::row(0));
  compare(&dlg, QStringLiteral("aa-attached-fields"));
  QTest::mouseClick(dlg.btOk, Qt::LeftButton);
  EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
  ASSERT_EQ(dlg.AttFields().Count(), 2);
  EXPECT_TRUE(dlg.AttFields().Items[1].IsVar);
  EXPECT_EQ(dlg.AttFields().GetFormattedString(), QStringLiteral("dept(sales),acct(Account)"));
  // Deleting the last field disables "&Delete".
  dlg.show();
  gridPopup(grid, 1, 0, QStringLiteral("&Delete"));
  gridPopup(grid, 0, 0, QStringLiteral("&Delete"));
  EXPECT_EQ(dlg.AttFields().Count(), 0);
  EXPECT_FALSE(dlg.aDelete->isEnabled());
}

TEST_F(ScheduleWindow, ProjectsAnsweringDialerCampaignsAreNotDeleted) {
  // The campaigns as the system holds them: the seeded survey answers with no script.
  std::vector<TAACampaignScript> read;
  QString error;
  ASSERT_TRUE(AA_ReadCampaignScripts(read, error)) << error.toStdString();
  ASSERT_EQ(read.size(), 1u);
  EXPECT_TRUE(read[0].ScriptName.isEmpty());

  const std::vector<TAACampaignScript> campaigns = {
      {QStringLiteral("office"), QStringLiteral("Sales calls")},
      {QStringLiteral("Office"), QString()},
      {QStringLiteral("Office"), QStringLiteral("Later")},
  };
  struct Case {
    const char* project;
    const char* message;
  };
  const Case cases[] = {
      {"Office", "Can not delete or rename remote project!\r\nWorkflow \"Office\" is being used by Oubound Dialer "
                 "Campaign \"Unknown\""},
      {"office", "Can not delete or rename remote project!\r\nWorkflow \"office\" is being used by Oubound Dialer "
                 "Campaign \"Sales calls\""},
      {"Front", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AA_CheckCampaignReferences(QLatin1String(c.project), campaigns), QLatin1String(c.message)) << c.project;
}

TEST(WebScriptFile, NamesTakeTheScriptTypesExtension) {
  QTemporaryDir d;
  const QString existing = d.filePath(QStringLiteral("old.txt"));
  QFile(existing).open(QIODevice::WriteOnly);
  struct Case {
    QString chosen;
    int type;
    QString expected;
  };
  const Case cases[] = {
      {d.filePath(QStringLiteral("script")), 1, d.filePath(QStringLiteral("script.php"))},
      {d.filePath(QStringLiteral("script.txt")), 0, d.filePath(QStringLiteral("script.txt.asp"))},
      {d.filePath(QStringLiteral("script.pl")), 2, d.filePath(QStringLiteral("script.pl"))},
      {existing, 0, existing},
      {d.filePath(QStringLiteral("script")), -1, d.filePath(QStringLiteral("script"))},
  };
  for (const Case& c : cases) EXPECT_EQ(AA_WebScriptFileName(c.chosen, c.type), c.expected) << c.chosen.toStdString();
}

// The action editor's wrapper finds a web request row by a column's text and sets a cell of it.
TEST_F(ScheduleWindow, TheActionEditorWrapperFindsAndSetsWebRequestRows) {
  TAAScript script;
  script.AddDialog(QStringLiteral("Root_dialog"));
  script.AddDialog(QStringLiteral("Sales"));
  TDialogAction a(1);
  a.Action = atWebServerRequest;
  a.ParamRec.WebRequests = {{QStringLiteral("id"), false, QStringLiteral("7")}, {QStringLiteral("next"), true, QStringLiteral("Root_dialog")}};
  TfrmActionEd dlg(script, nullptr);
  dlg.SetFormMode(eamUserInput);
  dlg.SetAction(a);
  dlg.show();
  VelmGrid::TVedavoGrid* grid = dlg.FrameWebRequest->pvgRequest;
  struct Step {
    const char* column;
    const char* found;
    bool ok;
    int row;
  };
  const Step finds[] = {{"Web Script Parameter", "next", true, 1}, {"Variable Name or Value", "7", true, 0},
                        {"Web Script Parameter", "missing", false, 0}, {"No such column", "id", false, 0}};
  for (const Step& f : finds) {
    SCOPED_TRACE(std::string(f.column) + " " + f.found);
    EXPECT_EQ(Utc::findRow(&dlg, f.column, QLatin1String(f.found)), f.ok);
    EXPECT_EQ(cells::currentIndex(grid), f.row);
  }
  ASSERT_TRUE(Utc::findRow(&dlg, "Web Script Parameter", QStringLiteral("next")));
  EXPECT_TRUE(Utc::setCell(&dlg, "Variable Name or Value", QStringLiteral("Sales")));
  EXPECT_TRUE(Utc::setCell(&dlg, "Web Script Parameter", QStringLiteral("then")));
  EXPECT_FALSE(Utc::setCell(&dlg, "No such column", QStringLiteral("x")));
  TDialogAction out(1);
  dlg.Apply(out);
  ASSERT_EQ(out.ParamRec.WebRequests.size(), 2u);
  EXPECT_EQ(out.ParamRec.WebRequests[1].Parameter, QStringLiteral("then"));
  EXPECT_EQ(out.ParamRec.WebRequests[1].Value, QStringLiteral("Sales"));
  EXPECT_EQ(out.ParamRec.WebRequests[0].Value, QStringLiteral("7"));
}

namespace {

// Acts on the windows that come up, one step per window in order: a step runs when a visible
// window of its class is up and the step agrees (false: not yet); clicks go through the event
// loop so that a step never waits inside a dialog it opened.
class WindowSteps {
public:
  struct Step {
    const char* className;
    std::function<bool(QWidget*)> act;
  };
  explicit WindowSteps(std::vector<Step> steps) : FSteps(std::move(steps)) {
    FTimer.setInterval(20);
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
      if (done()) return;
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && qstrcmp(w->metaObject()->className(), FSteps[FNext].className) == 0 &&
            FSteps[FNext].act(w)) {
          ++FNext;
          return;
        }
    });
    FTimer.start();
  }
  bool done() const { return FNext >= FSteps.size(); }
  size_t reached() const { return FNext; }

private:
  std::vector<Step> FSteps;
  size_t FNext = 0;
  QTimer FTimer;
};

void clickLater(QAbstractButton* b) {
  QTimer::singleShot(0, b, [b] { QTest::mouseClick(b, Qt::LeftButton); });
}

}  // namespace

// "AddPrompt" and "AllowInput" work on the prompt sheet shown; read-only prompts open nothing.
TEST_F(ScheduleWindow, TheActionEditorWrapperAddsPromptsOnTheShownSheet) {
  TAAScript script;
  script.AddDialog(QStringLiteral("Root_dialog"));
  TMsgList files;
  TMsgItem menu;
  menu.MsgType = msgLocalFile;
  menu.Path = QStringLiteral("menu.wav");
  files.AddMsg(menu);
  TAAProjectDef project{&script, &files, dir.path() + QLatin1Char('/'), 0, {}, {}};
  struct Case {
    const char* sheet;
    TMsgList TDialogAction::*list;
  };
  const Case cases[] = {{"Greeting", &TDialogAction::Prompt},
                        {"OnTransfer", &TDialogAction::PromptTr},
                        {"OnWrongInput", &TDialogAction::PromptWrong},
                        {"OnFailureTransfer", &TDialogAction::PromptTrFail}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sheet);
    TDialogAction a(1);
    a.Action = atDialByName;
    TfrmActionEd dlg(script, &project);
    dlg.SetFormMode(eamUserInput);
    dlg.SetAction(a);
    dlg.show();
    ASSERT_EQ(Utc::command(&dlg, c.sheet), 0);
    bool filled = false;
    const int handle = Utc::command(&dlg, "AddPrompt", "", [&](QWidget* w) {
      auto* d = qobject_cast<TfrmEditMessage*>(w);
      ASSERT_NE(d, nullptr);
      Utc::set(d, "Type", QStringLiteral("local file"));
      Utc::set(d, "File", QStringLiteral("menu.wav"));
      filled = Utc::command(d, "OK") == 0;
    });
    EXPECT_GT(handle, 0);
    EXPECT_TRUE(filled);
    EXPECT_EQ(Utc::command(&dlg, "AllowInput", "true"), 0);
    TDialogAction out(1);
    dlg.Apply(out);
    for (const Case& other : cases) {
      const TMsgList& l = out.*(other.list);
      EXPECT_EQ(l.Count(), &other == &c ? 1 : 0) << other.sheet;
      EXPECT_EQ(l.Interruptable, &other == &c) << other.sheet;
    }
    EXPECT_EQ((out.*(c.list)).Items[0].Path, QStringLiteral("menu.wav"));
  }
  // The hang-up action's prompts are read-only: no prompt dialog, no waiting left behind.
  TDialogAction hang(0);
  TfrmActionEd dlg(script, &project);
  dlg.SetFormMode(eamHangupAction);
  dlg.SetAction(hang);
  dlg.show();
  EXPECT_EQ(Utc::command(&dlg, "AddPrompt"), -1);
  EXPECT_FALSE(ModalWaiterPending());
}

// A file deleted in "Message Files" of the prompt dialog counts as a change of the action's
// prompts: an unchanged Disconnect action may then be stored.
TEST_F(ScheduleWindow, AFileDeletedFromThePromptDialogMarksTheOpenActionEditor) {
  TAAScript script;
  script.AddDialog(QStringLiteral("Root_dialog"));
  TMsgList files;
  TMsgItem menu;
  menu.MsgType = msgLocalFile;
  menu.Path = QStringLiteral("menu.wav");
  files.AddMsg(menu);
  TAAProjectDef project{&script, &files, dir.path() + QLatin1Char('/'), 0, {}, {}};
  {
    QFile f(dir.filePath(QStringLiteral("menu.wav")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("RIFF");
  }
  TDialogAction a(1);
  a.Action = atDisconnect;
  TfrmActionEd dlg(script, &project);
  dlg.SetAction(a);
  dlg.show();
  settle(20);
  ASSERT_FALSE(dlg.btOk->isEnabled());
  bool deleted = false;
  Utc::command(&dlg, "AddPrompt", "", [&](QWidget* w) {
    auto* d = qobject_cast<TfrmEditMessage*>(w);
    ASSERT_NE(d, nullptr);
    WindowSteps steps({{"TfrmMsgList", [&](QWidget* f) {
                          auto* files = static_cast<TfrmMsgList*>(f);
                          if (!files->lbLocalMsgList->currentItem()) return false;
                          QTest::mouseClick(files->btDelete, Qt::LeftButton);  // the question is answered Yes
                          deleted = files->lbLocalMsgList->count() == 0;
                          clickLater(files->btClose);
                          return true;
                        }}});
    QTest::mouseClick(d->btOpenFile, Qt::LeftButton);
    EXPECT_TRUE(steps.done());
    Utc::command(d, "Cancel");
  });
  EXPECT_TRUE(deleted);
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("menu.wav"))));
  EXPECT_TRUE(QTest::qWaitFor([&] { return dlg.btOk->isEnabled(); }, 5000));
}

TEST_F(ScheduleWindow, ActionEditorFramesDecideWhenOKIsPossible) {
  TAAScript script;
  script.AddDialog(QStringLiteral("Root_dialog"));
  script.AddDialog(QStringLiteral("Sales"));
  script.Properties.Vars.Items.push_back({QStringLiteral("Target"), VAR_STRING, {}, {}, {}});
  auto open = [&](TEditActionFormMode mode, const TDialogAction& a) {
    auto dlg = std::make_unique<TfrmActionEd>(script, nullptr);
    dlg->SetFormMode(mode);
    dlg->SetAction(a);
    dlg->show();
    return dlg;
  };
  auto choose = [](TfrmActionEd& dlg, const char* name) {
    for (int i = 0; i < dlg.lbActions->count(); ++i)
      if (dlg.lbActions->item(i)->text() == QLatin1String(name)) dlg.lbActions->setCurrentRow(i);
  };

  {  // A new action starts on "Go to"; OK once a dialog is chosen.
    TDialogAction a(1);
    auto dlg = open(eamUserInput, a);
    EXPECT_EQ(dlg->GetCurActionType(), atGoto);
    EXPECT_FALSE(dlg->btOk->isEnabled());
    dlg->cbDialog->setCurrentIndex(dlg->cbDialog->findText(QStringLiteral("Sales")));
    EXPECT_TRUE(dlg->btOk->isEnabled());
    EXPECT_FALSE(dlg->FrameMultiPrompt->isVisible());
    // A new transfer needs a number that is not blank.
    choose(*dlg, "Transfer");
    // Its prompts on two tabs: the greeting, and the second one "On failure".
    QTabWidget* pages = dlg->FrameMultiPrompt->PagePrompts;
    EXPECT_TRUE(dlg->FrameMultiPrompt->isVisible());
    EXPECT_EQ(pages->tabText(1), QStringLiteral("On failure"));
    EXPECT_FALSE(pages->isTabVisible(2));
    EXPECT_FALSE(pages->isTabVisible(3));
    EXPECT_TRUE(dlg->FrameTransfer->rbNumber->isChecked());
    EXPECT_FALSE(dlg->btOk->isEnabled());
    dlg->edNumber->setText(QStringLiteral("   "));
    EXPECT_FALSE(dlg->btOk->isEnabled());
    dlg->edNumber->setText(QStringLiteral("200"));
    EXPECT_TRUE(dlg->btOk->isEnabled());
    // A queue priority needs its variable.
    dlg->FrameTransfer->chkACDQueue->setChecked(true);
    EXPECT_FALSE(dlg->btOk->isEnabled());
    dlg->FrameTransfer->cbACDPriority->setCurrentIndex(0);
    EXPECT_TRUE(dlg->btOk->isEnabled());
    compare(dlg.get(), QStringLiteral("aa-action-editor-transfer"));
    TDialogAction out(1);
    dlg->Apply(out);
    EXPECT_EQ(out.Action, atTransfer);
    EXPECT_EQ(out.ParamRec.PhoneNumber, QStringLiteral("200"));
    EXPECT_TRUE(out.ParamRec.IsACDQue);
    EXPECT_EQ(out.ParamRec.QueVar, QStringLiteral("Target"));
    EXPECT_EQ(out.ParamRec.TrFailAction, atDisconnect);
  }
  {  // An unchanged Disconnect cannot be confirmed; going away and back leaves it so.
    TDialogAction a(1);
    a.Action = atDisconnect;
    auto dlg = open(eamNormal, a);
    EXPECT_FALSE(dlg->btOk->isEnabled());
    choose(*dlg, "Go to");
    choose(*dlg, "Disconnect");
    EXPECT_FALSE(dlg->btOk->isEnabled());
    // Without caller input, "Repeat Prompt" and "Wait for Input" cannot be chosen.
    for (int i = 0; i < dlg->lbActions->count(); ++i) {
      const auto t = TActionType(dlg->lbActions->item(i)->data(Qt::UserRole).toInt());
      EXPECT_EQ(bool(dlg->lbActions->item(i)->flags() & Qt::ItemIsEnabled), t != atRepeat && t != atWaitInput);
    }
    // A change of the prompts, broadcast by the prompt frame, counts as a change.
    dlg->FramePrompts->chInterPrompt->click();
    EXPECT_FALSE(dlg->btOk->isEnabled());  // posted: handled by the event loop
    settle(20);
    EXPECT_TRUE(dlg->btOk->isEnabled());
    // Cancelling after a change asks first.
    choose(*dlg, "Go to");
    dlg->btCancelClick();
    EXPECT_EQ(lastMessage(), QStringLiteral("Changes in the action were not saved. Are you sure you want cancel changes?"));
  }
  {  // The Cancel button, Escape and the window's close button all ask after a change (the answer
     // closes the window); unchanged, they close without asking.
    const std::vector<std::pair<const char*, std::function<void(TfrmActionEd&)>>> ways = {
        {"Cancel button", [](TfrmActionEd& d) { QTest::mouseClick(d.btCancel, Qt::LeftButton); }},
        {"Escape", [](TfrmActionEd& d) { QTest::keyClick(d.lbActions, Qt::Key_Escape); }},
        {"close button", [](TfrmActionEd& d) { d.close(); }},
    };
    for (const auto& [way, press] : ways) {
      for (bool changed : {false, true}) {
        SCOPED_TRACE(std::string(way) + (changed ? ", changed" : ", unchanged"));
        TDialogAction a(1);
        a.Action = atDisconnect;
        auto dlg = open(eamNormal, a);
        if (changed) choose(*dlg, "Go to");
        const int before = SuppressedMessages().size();
        press(*dlg);
        EXPECT_EQ(SuppressedMessages().size(), before + (changed ? 1 : 0));
        if (changed)
          EXPECT_EQ(lastMessage(), QStringLiteral("Changes in the action were not saved. Are you sure you want cancel changes?"));
        EXPECT_FALSE(dlg->isVisible());
        EXPECT_EQ(dlg->result(), int(QDialog::Rejected));
      }
    }
  }
  {  // A transfer to a variable opens on it.
    TDialogAction a(1);
    a.Action = atTransfer;
    a.ParamRec.VarInput = QStringLiteral("Target");
    auto dlg = open(eamUserInput, a);
    EXPECT_TRUE(dlg->FrameTransfer->rbDialog->isChecked());
    EXPECT_EQ(dlg->FrameTransfer->cmDestination->currentText(), QStringLiteral("Target"));
    EXPECT_FALSE(dlg->btOk->isEnabled());
  }
  {  // A new voice-mail transfer: variable or dialog, the active greeting; a dialog as greeting.
    TDialogAction a(1);
    auto dlg = open(eamUserInput, a);
    choose(*dlg, "Leave Voice Mail");
    TFrameVMAction* vm = dlg->FrameTransferToVM;
    EXPECT_TRUE(vm->rbDialog->isChecked());
    EXPECT_EQ(vm->cmGreeting->currentText(), QStringLiteral("Active Greeting"));
    EXPECT_FALSE(dlg->btOk->isEnabled());
    vm->cmDestination->setCurrentIndex(vm->cmDestination->findText(QStringLiteral("Sales")));
    vm->cmGreeting->setCurrentIndex(vm->cmGreeting->findText(QStringLiteral("Sales")));
    EXPECT_TRUE(dlg->btOk->isEnabled());
    TDialogAction out(1);
    dlg->Apply(out);
    EXPECT_EQ(out.Action, atTransferToVM);
    EXPECT_EQ(out.ParamRec.GreetingNumber, -1);
    EXPECT_EQ(out.ParamRec.VarGreeting, QStringLiteral("Sales"));
    EXPECT_EQ(out.ParamRec.VarInput, QStringLiteral("Sales"));
  }
  {  // Dial by name: unchanged it cannot be confirmed; attempts must be a positive number.
    TDialogAction a(1);
    a.Action = atDialByName;
    a.ParamRec.Attempts = 2;
    a.ParamRec.DBNotFoundAction = atDisconnect;
    auto dlg = open(eamUserInput, a);
    TFrameDialByName* dbn = dlg->FrameDialByName;
    EXPECT_TRUE(dbn->isVisible());
    QTabWidget* pages = dlg->FrameMultiPrompt->PagePrompts;
    EXPECT_EQ(pages->tabText(1), QStringLiteral("On transfer"));
    EXPECT_EQ(pages->tabText(2), QStringLiteral("On not found"));
    EXPECT_TRUE(pages->isTabVisible(2));
    EXPECT_TRUE(pages->isTabVisible(3));
    EXPECT_TRUE(dbn->rbExactly->isChecked());
    EXPECT_FALSE(dlg->btOk->isEnabled());
    dbn->edAttempts->setText(QStringLiteral("0"));
    EXPECT_FALSE(dbn->CheckAttempts());
    EXPECT_EQ(lastMessage(), QStringLiteral("Incorrect number of times for search!\r\nPlease correct the field."));
    dbn->edAttempts->setText(QStringLiteral("4"));
    EXPECT_TRUE(dlg->btOk->isEnabled());
    // Not found, go to: a dialog is needed.
    dbn->FrameNFAction->SetActionType(atGoto);
    Q_EMIT dbn->FrameNFAction->Changed();
    EXPECT_FALSE(dlg->btOk->isEnabled());
    dbn->FrameNFAction->SetDialogName(QStringLiteral("Sales"));
    EXPECT_TRUE(dlg->btOk->isEnabled());
    dbn->rbUnlimited->setChecked(true);
    TDialogAction out(1);
    dlg->Apply(out);
    EXPECT_EQ(out.Action, atDialByName);
    EXPECT_EQ(out.ParamRec.Attempts, -1);
    EXPECT_EQ(out.ParamRec.DBNotFoundAction, atGoto);
    EXPECT_EQ(out.ParamRec.DBNotFoundDialog, QStringLiteral("Sales"));
  }
  {  // In a Korean-language project "Dial by Name" cannot be chosen.
    script.Properties.CurrentLanguage = 201;
    TDialogAction a(1);
    auto dlg = open(eamUserInput, a);
    EXPECT_FALSE(dlg->IsActionAllowed(atDialByName));
    script.Properties.CurrentLanguage = 0;
  }
  {  // Assignments: every row needs its variable and value, both go-to dialogs are needed.
    TDialogAction a(1);
    auto dlg = open(eamUserInput, a);
    choose(*dlg, "Assign to Variable");
    TFrameAssignAction* as = dlg->FrameAssign;
    EXPECT_FALSE(dlg->btOk->isEnabled());
    gridPopup(as->pvgAssign, -1, 2, QStringLiteral("&Add"));
    cells::pick(as->pvgAssign, 0, 0, QStringLiteral("Target"));
    as->cmThenGoto->setCurrentIndex(as->cmThenGoto->findText(QStringLiteral("Sales")));
    as->cmFailGoto->setCurrentIndex(as->cmFailGoto->findText(QStringLiteral("Root_dialog")));
    EXPECT_FALSE(dlg->btOk->isEnabled());  // no value yet
    cells::type(as->pvgAssign, 2, 0, QStringLiteral("42"));
    EXPECT_TRUE(dlg->btOk->isEnabled());
    TDialogAction out(1);
    dlg->Apply(out);
    EXPECT_EQ(out.Action, atAssign);
    ASSERT_EQ(out.ParamRec.AssignList.size(), 1u);
    EXPECT_EQ(out.ParamRec.AssignList[0].Parameter, QStringLiteral("Target"));
    EXPECT_EQ(out.ParamRec.AssignList[0].Value, QStringLiteral("42"));
    EXPECT_EQ(out.ParamRec.DialogName, QStringLiteral("Sales"));
    EXPECT_EQ(out.ParamRec.TrGotoDialog, QStringLiteral("Root_dialog"));
  }
  {  // The hang-up action: web request or fax only, on the web request when new, prompts read-only.
    TDialogAction a(0);
    auto dlg = open(eamHangupAction, a);
    ASSERT_EQ(dlg->lbActions->count(), 2);
    EXPECT_EQ(dlg->GetCurActionType(), atWebServerRequest);
    EXPECT_FALSE(dlg->FrameMultiPrompt->FramePromptEd[0]->btAdd->isEnabled());
    TFrameWebRequest* web = dlg->FrameWebRequest;
    EXPECT_FALSE(web->pcWebRequest->isTabVisible(1));  // no responses
    EXPECT_FALSE(dlg->btOk->isEnabled());
    web->edWebReqURL->setText(QStringLiteral("http://127.0.185.9/lookup"));
    EXPECT_TRUE(dlg->btOk->isEnabled());  // no dialogs to go to in this mode
    // The time-out keeps digits only; cleared it reads "0".
    web->edWebReqFetchTimeout->setText(QStringLiteral("12ab"));
    EXPECT_EQ(web->edWebReqFetchTimeout->text(), QStringLiteral("12"));
    web->edWebReqFetchTimeout->clear();
    EXPECT_EQ(web->edWebReqFetchTimeout->text(), QStringLiteral("0"));
    // Parameters compared exactly: "id" and "ID" pass, a second "id" does not.
    for (const char* name : {"id", "ID", "id"}) {
      gridPopup(web->pvgRequest, -1, colReqParameter, QStringLiteral("&Add"));
      cells::type(web->pvgRequest, colReqParameter, web->pvgRequest->DataRowCount() - 1, QLatin1String(name));
    }
    EXPECT_FALSE(web->ValidateData());
    EXPECT_EQ(lastMessage(), QStringLiteral("Duplicate script parameter."));
    EXPECT_EQ(cells::currentIndex(web->pvgRequest), 2);
    EXPECT_EQ(cells::currentTag(web->pvgRequest), int(colReqParameter));
    gridPopup(web->pvgRequest, 2, colReqParameter, QStringLiteral("&Delete"));
    EXPECT_TRUE(web->ValidateData());
    TDialogAction out(0);
    dlg->Apply(out);
    EXPECT_EQ(out.Action, atWebServerRequest);
    EXPECT_EQ(out.ParamRec.ReqURL, QStringLiteral("http://127.0.185.9/lookup"));
    EXPECT_EQ(out.ParamRec.WebRequests.size(), 2u);
    // The fax in this mode needs a location and one number.
    choose(*dlg, "Fax on Demand");
    TFrameFaxOnDemand* fax = dlg->FrameFaxOnDemand;
    fax->edFaxURL->setText(QStringLiteral("http://127.0.185.9/fax.tif"));
    EXPECT_FALSE(dlg->btOk->isEnabled());
    gridPopup(fax->pvgSendTo, -1, 1, QStringLiteral("&Add"));
    EXPECT_TRUE(dlg->btOk->isEnabled());
    EXPECT_FALSE(fax->ValidateData());
    EXPECT_EQ(lastMessage(), QStringLiteral("Please specify Value."));
    EXPECT_EQ(cells::currentTag(fax->pvgSendTo), 1);
    cells::type(fax->pvgSendTo, 1, 0, QStringLiteral("5550100"));
    EXPECT_TRUE(fax->ValidateData());
    // A number held in a variable is chosen among the variables.
    cells::check(fax->pvgSendTo, 0, 0, 1);
    cells::pick(fax->pvgSendTo, 1, 0, QStringLiteral("Target"));
    TDialogAction faxOut(0);
    dlg->Apply(faxOut);
    ASSERT_EQ(faxOut.FaxOnDemand.SendToList.size(), 1u);
    EXPECT_TRUE(faxOut.FaxOnDemand.SendToList[0].IsVar);
    EXPECT_EQ(faxOut.FaxOnDemand.SendToList[0].Value, QStringLiteral("Target"));
  }
  {  // Responses storing into one variable twice are refused; a stored servlet type reads as ASP.
    TDialogAction a(1);
    a.Action = atWebServerRequest;
    a.ParamRec.ScriptType = stServlet;
    // Each row: the name the script returns, then the variable receiving it.
    a.ParamRec.WebResponses = {{QStringLiteral("name"), QStringLiteral("Target")}, {QStringLiteral("other"), QStringLiteral("Target")}};
    script.Properties.Vars.Items.push_back({QStringLiteral("Other"), VAR_STRING, {}, {}, {}});
    auto dlg = open(eamUserInput, a);
    TFrameWebRequest* web = dlg->FrameWebRequest;
    EXPECT_EQ(web->cbScriptType->currentText(), QStringLiteral("ASP"));
    EXPECT_EQ(cells::text(web->pvgResponse, colResVar, 0), QStringLiteral("name"));
    EXPECT_EQ(cells::text(web->pvgResponse, colResValue, 0), QStringLiteral("Target"));
    EXPECT_FALSE(web->ValidateData());
    EXPECT_EQ(lastMessage(), QStringLiteral("Duplicate varibale name."));
    EXPECT_EQ(web->pcWebRequest->currentIndex(), 1);
    EXPECT_EQ(cells::currentIndex(web->pvgResponse), 1);
    EXPECT_EQ(cells::currentTag(web->pvgResponse), int(colResValue));
    // The same returned name read into two variables passes.
    cells::pick(web->pvgResponse, colResValue, 1, QStringLiteral("Other"));
    cells::type(web->pvgResponse, colResVar, 1, QStringLiteral("name"));
    EXPECT_TRUE(web->ValidateData());
    TDialogAction out(1);
    dlg->Apply(out);
    ASSERT_EQ(out.ParamRec.WebResponses.size(), 2u);
    EXPECT_EQ(out.ParamRec.WebResponses[1].Variable, QStringLiteral("name"));
    EXPECT_EQ(out.ParamRec.WebResponses[1].Value, QStringLiteral("Other"));
    dlg.reset();
    script.Properties.Vars.Items.pop_back();
  }
  {  // A fax whose after dialog is gone opens without one and is not complete.
    TDialogAction a(1);
    a.Action = atFaxOnDemand;
    a.FaxOnDemand.URL = QStringLiteral("http://127.0.185.9/fax.tif");
    a.FaxOnDemand.SendToList = {{false, QStringLiteral("5550100")}};
    a.FaxOnDemand.AfterDialog = QStringLiteral("Gone");
    a.FaxOnDemand.FailDialog = QStringLiteral("Sales");
    auto dlg = open(eamUserInput, a);
    EXPECT_EQ(dlg->FrameFaxOnDemand->cbAfterDialog->currentIndex(), -1);
    EXPECT_FALSE(dlg->FrameFaxOnDemand->IsDataOK());
    // Choosing the variable location counts as a change when it differs.
    dlg->FrameFaxOnDemand->rbVar->setChecked(true);
    dlg->FrameFaxOnDemand->cmVariable->setCurrentIndex(0);
    EXPECT_TRUE(dlg->FrameFaxOnDemand->IsModified());
  }
  {  // A language of -1 opens on the default and saves 1000.
    TDialogAction a(1);
    a.Action = atChangeLanguage;
    a.ParamRec.Language = -1;
    a.ParamRec.DialogName = QStringLiteral("Sales");
    auto dlg = open(eamUserInput, a);
    EXPECT_EQ(dlg->FrameLanguage->cbLanguage->currentText(), QStringLiteral("Default system language"));
    TDialogAction out(1);
    dlg->Apply(out);
    EXPECT_EQ(out.Action, atChangeLanguage);
    EXPECT_EQ(out.ParamRec.Language, 1000);
    EXPECT_EQ(out.ParamRec.DialogName, QStringLiteral("Sales"));
  }
}

TEST_F(ScheduleWindow, CallGroupPromptsAreUploadedRenamedAndDeletedWhenTheCallGroupWindowAllows) {
  struct SplitCase {
    const char* stored;
    const char* name;
    TMsgType type;
  };
  const SplitCase splits[] = {{"*SYSAA*welcome.wav", "welcome.wav", msgSystem},
                              {"*ACD*queue.wav", "queue.wav", msgLocalFile},
                              {"*ACD*", "", msgLocalFile},
                              {"*sysaa*x.wav", "*sysaa*x.wav", msgLocalFile},
                              {"plain.wav", "plain.wav", msgLocalFile}};
  for (const SplitCase& c : splits) {
    QString name;
    TMsgType type = msgUndefined;
    AA_SplitACDFileName(QLatin1String(c.stored), name, type);
    EXPECT_EQ(name, QLatin1String(c.name)) << c.stored;
    EXPECT_EQ(type, c.type) << c.stored;
  }

  auto remote = [] {
    TMsgList l;
    QString e;
    EXPECT_TRUE(AA_GetACDWavList(l, e)) << e.toStdString();
    QStringList names;
    for (const TMsgItem& m : l.Items) names << m.Path;
    return names;
  };
  // The system ships call-queue prompts of its own; they stay as they are.
  const QStringList seeded = remote();
  auto with = [&](const char* name) {
    QStringList l = seeded;
    l << QLatin1String(name);
    l.sort(Qt::CaseInsensitive);
    return l;
  };
  // A prompt file the system plays, uploaded into the call-group area.
  const QString source = dir.filePath(QStringLiteral("queue.wav"));
  {
    QFile wav(source);
    ASSERT_TRUE(wav.open(QIODevice::WriteOnly));
    QByteArray w("RIFF\x2C\x03\0\0WAVEfmt \x10\0\0\0\x07\0\x01\0\x40\x1F\0\0\x40\x1F\0\0\x01\0\x08\0data\x08\x03\0\0", 44);
    w.append(QByteArray(0x308, char(0x7F)));
    wav.write(w);
  }
  QString error;
  ASSERT_TRUE(AA_AddNewACDFile(source, error)) << error.toStdString();
  const QString notWav = dir.filePath(QStringLiteral("notes.wav"));
  {
    QFile f(notWav);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a sound");
  }
  EXPECT_FALSE(AA_AddNewACDFile(notWav, error));
  EXPECT_TRUE(error.startsWith(QStringLiteral("Wav file is in unsupported format ("))) << error.toStdString();
  EXPECT_EQ(remote(), with("queue.wav"));

  TMsgList files;
  ASSERT_TRUE(AA_GetACDWavList(files, error));
  const QString local = dir.path() + QStringLiteral("/acd/");
  TfrmMsgList w;
  w.ProjectMode = false;
  w.LocalMsgs = &files;
  w.RelativePath = local;
  w.show();
  settle(20);
  clickFileRow(w, QStringLiteral("queue.wav"));
  // Without a call-group window owning the file window, deletion is refused.
  QTest::mouseClick(w.btDelete, Qt::LeftButton);
  EXPECT_EQ(remote(), with("queue.wav"));
  // The call-group window refuses a rename, then allows it (the old file is fetched first).
  int asked = -1;
  QString proposed;
  bool allow = false;
  w.ACDRenameRequest = [&](int index) {
    asked = index;
    proposed = files.Items[size_t(index)].NewPath;
    return allow;
  };
  EXPECT_EQ(renameByDialog(w, {QStringLiteral("hold")}), 1);
  const int queueIndex = files.GetItemIndexByPath(QStringLiteral("queue.wav"));
  EXPECT_EQ(asked, queueIndex);
  EXPECT_EQ(proposed, QStringLiteral("hold.wav"));
  EXPECT_EQ(remote(), with("queue.wav"));
  allow = true;
  clickFileRow(w, QStringLiteral("queue.wav"));
  EXPECT_EQ(renameByDialog(w, {QStringLiteral("hold")}), 1);
  EXPECT_EQ(remote(), with("hold.wav"));
  EXPECT_TRUE(QFileInfo::exists(local + QStringLiteral("hold.wav")));
  // The list is read again from the system: the file is listed under its new name.
  EXPECT_GE(files.GetItemIndexByPath(QStringLiteral("hold.wav")), 0);
  EXPECT_LT(files.GetItemIndexByPath(QStringLiteral("queue.wav")), 0);
  // "&Replace" with a file of that name from elsewhere puts it on the system too.
  {
    QDir().mkpath(dir.filePath(QStringLiteral("other")));
    const QString longer = dir.filePath(QStringLiteral("other/hold.wav"));
    QFile wav(longer);
    ASSERT_TRUE(wav.open(QIODevice::WriteOnly));
    QByteArray w8("RIFF\x2C\x05\0\0WAVEfmt \x10\0\0\0\x07\0\x01\0\x40\x1F\0\0\x40\x1F\0\0\x01\0\x08\0data\x08\x05\0\0", 44);
    w8.append(QByteArray(0x508, char(0x7F)));
    wav.write(w8);
    wav.close();
    clickFileRow(w, QStringLiteral("hold.wav"));
    ASSERT_EQ(w.btModify->text(), QStringLiteral("&Replace"));
    QTimer pick;
    pick.setInterval(10);
    QObject::connect(&pick, &QTimer::timeout, &w, [&pick, longer] {
      if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
        pick.stop();
        d->selectFile(longer);
        static_cast<QDialog*>(d)->accept();
      }
    });
    pick.start();
    QTest::mouseClick(w.btModify, Qt::LeftButton);
    pick.stop();
    EXPECT_EQ(remote(), with("hold.wav"));
    const QString fetched = dir.filePath(QStringLiteral("fetched/hold.wav"));
    ASSERT_TRUE(DownloadACDMsg(QStringLiteral("hold.wav"), fetched, error)) << error.toStdString();
    EXPECT_EQ(QFileInfo(fetched).size(), QFileInfo(longer).size());
    EXPECT_EQ(QFileInfo(local + QStringLiteral("hold.wav")).size(), QFileInfo(longer).size());
  }
  // Deletion once the call-group window allows it.
  w.ACDDeleteRequest = [](int) { return true; };
  clickFileRow(w, QStringLiteral("hold.wav"));
  QTest::mouseClick(w.btDelete, Qt::LeftButton);
  EXPECT_EQ(remote(), seeded);
  EXPECT_EQ(files.Count(), int(seeded.size()));
}

TEST_F(ScheduleWindow, DialogsAndVariablesPickAndAddDialogs) {
  TfrmAAEdit ed;
  ed.StartNewProject(QStringLiteral("Browse"), dir.path() + QStringLiteral("/browse/"));
  ASSERT_TRUE(ed.AddDialog(QStringLiteral("Sales")));  // unreachable: under "Unused dialogs"
  ed.Script().Properties.Vars.Items.push_back({QStringLiteral("Account"), VAR_STRING, {}, {}, {}});
  ed.SelectDialog(QStringLiteral("Root_dialog"));
  ed.show();
  settle(20);
  auto treeTexts = [](const QTreeWidget* t) {
    QStringList out;
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(t)); *it; ++it) out << (*it)->text(0);
    return out;
  };
  {  // For a fax location: variables, but neither the unused dialogs nor the root; no adding.
    TfrmDlgSelect d;
    d.FExcludeDlgs = true;
    d.SetTreeView(ed.TreeView);
    d.show();
    EXPECT_EQ(treeTexts(d.TreeView), (QStringList{QStringLiteral("Variables")}));
    EXPECT_FALSE(d.btAddDialog->isEnabled());
  }
  // The go-to browse window of the action editor: no variables; a dialog added on the way is
  // chosen and every open editor's list takes it.
  TDialogAction a(1);
  TfrmActionEd act(ed.Script(), nullptr);
  act.SetTreeView(ed.TreeView, [&] { return ed.AddDialog(QStringLiteral("Added")) ? QStringLiteral("Added") : QString(); });
  act.SetAction(a);
  act.show();
  TfrmActionEd other(ed.Script(), nullptr);
  other.SetAction(a);
  other.show();
  act.RunDlgSelect = [&](TfrmDlgSelect& d) {
    d.show();
    EXPECT_EQ(treeTexts(d.TreeView), (QStringList{QStringLiteral("Root_dialog"), QStringLiteral("Unused dialogs"), QStringLiteral("Sales")}));
    const QList<QTreeWidgetItem*> unused = d.TreeView->findItems(QStringLiteral("Unused dialogs"), Qt::MatchExactly);
    d.SetInitialDialog(QStringLiteral("Root_dialog"));
    d.TreeView->setCurrentItem(unused.first());
    EXPECT_EQ(d.GetCurDialogName(), QStringLiteral("Root_dialog"));  // not selectable
    d.btAddDialogClick();
    EXPECT_TRUE(d.IsDialogAdded());
    EXPECT_EQ(d.GetCurDialogName(), QStringLiteral("Added"));
    compare(&d, QStringLiteral("aa-dialogs-and-variables"));
    d.btOkClick();
    return d.result() == QDialog::Accepted;
  };
  act.btGotoBrowseClick();
  EXPECT_EQ(act.cbDialog->currentText(), QStringLiteral("Added"));
  EXPECT_TRUE(act.btOk->isEnabled());
  settle(20);
  EXPECT_GE(other.cbDialog->findText(QStringLiteral("Added")), 0);
  // The other editor's frames take it too, keeping their choices.
  EXPECT_GE(other.FrameTransfer->cmDestination->findText(QStringLiteral("Added")), 0);
  EXPECT_GE(other.FrameTransferToVM->cmGreeting->findText(QStringLiteral("Added")), 7);
  EXPECT_GE(other.FrameLanguage->cmDialogName->findText(QStringLiteral("Added")), 0);
  EXPECT_GE(other.FrameTransfer->FrameFailAction->cmDialogName->findText(QStringLiteral("Added")), 0);
  ed.SetModified(false);
}

TEST_F(ScheduleWindow, DialogPanelEditsInputSourceTimeoutsAndCounts) {
  TfrmAAEdit ed;
  ed.resize(820, 560);
  ed.StartNewProject(QStringLiteral("Panel"), dir.path() + QStringLiteral("/panel/"));
  ed.Script().Properties.Vars.Items.push_back({QStringLiteral("Account"), VAR_STRING, {}, {}, {}});
  ed.SelectDialog(QStringLiteral("Root_dialog"));
  ed.show();
  settle(20);
  TDialogRecord* d = ed.CurrentDialog();
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(ed.pnTimeouts->isVisible());
  EXPECT_FALSE(ed.cbVarInput->isVisible());
  ed.SetModified(false);
  // Timeouts keep whole numbers; counts and the CDR box are stored; the comment does not mark.
  ed.edTimeOut1->setText(QStringLiteral("7"));
  EXPECT_EQ(d->TimeOut1, 7.0);
  EXPECT_TRUE(ed.IsModified());
  ed.SetModified(false);
  ed.edComment->setText(QStringLiteral("Front desk"));
  EXPECT_EQ(d->Comment, QStringLiteral("Front desk"));
  EXPECT_FALSE(ed.IsModified());
  ed.edRepeat->setValue(3);
  ed.edWait->setValue(2);
  ed.cbRecordCDR->setChecked(true);
  EXPECT_EQ(d->RepeatPromptMax, 3);
  EXPECT_EQ(d->WaitForInputMax, 2);
  EXPECT_TRUE(d->RecordUserInput);
  compare(&ed, QStringLiteral("aa-script-dialog-panel"));
  // Variable input: the combo of dialogs and variables, no timeouts.
  ed.rbVarInput->setChecked(true);
  EXPECT_EQ(d->InputType, itVarInput);
  EXPECT_FALSE(ed.pnTimeouts->isVisible());
  EXPECT_TRUE(ed.cbVarInput->isVisible());
  ed.cbVarInput->setCurrentIndex(ed.cbVarInput->findText(QStringLiteral("Account")));
  EXPECT_EQ(d->VarInput, QStringLiteral("Account"));
  // No input: one action at the end of the prompt; back to user input drops it.
  ed.rbEmptyInput->setChecked(true);
  ASSERT_EQ(d->ActList.Count(), 1);
  EXPECT_EQ(d->ActList.GetItemByIndex(0)->Choice, QLatin1String(kOnEndOfPrompt));
  ed.rbUserInput->setChecked(true);
  EXPECT_EQ(d->ActList.Count(), 0);
  EXPECT_EQ(d->InputType, itUserInput);
  ed.SetModified(false);
}

TEST_F(ScheduleWindow, DialogsAndVariablesAreRenamedWithTheirReferences) {
  TfrmAAEdit ed;
  ed.StartNewProject(QStringLiteral("Rename"), dir.path() + QStringLiteral("/rename/"));
  ed.Script().Properties.Vars.Items.push_back({QStringLiteral("Account"), VAR_STRING, {}, {}, {}});
  ASSERT_TRUE(ed.AddDialog(QStringLiteral("Sales")));  // rebuilds the tree with the variable
  TDialogRecord* root = ed.Script().Dialogs.GetDialog(0);
  TDialogAction* go = root->ActList.Add(std::make_unique<TDialogAction>(1));
  go->Choice = QStringLiteral("1");
  go->Action = atGoto;
  go->ParamRec.DialogName = QStringLiteral("Sales");
  TDialogRecord* sales = ed.Script().Dialogs.GetDialogByName(QStringLiteral("Sales"));
  sales->InputType = itVarInput;
  sales->VarInput = QStringLiteral("Account");
  ed.show();
  ed.SelectDialog(QStringLiteral("Sales"));
  settle(20);
  // A taken name keeps the old one.
  EXPECT_FALSE(ed.RenameNode(QStringLiteral("account")));
  EXPECT_EQ(lastMessage(), QStringLiteral("Dialog \"account\" conflicts with another dialog or variable"));
  EXPECT_TRUE(ed.RenameNode(QStringLiteral("Orders")));
  EXPECT_EQ(sales->Name, QStringLiteral("Orders"));
  EXPECT_EQ(go->ParamRec.DialogName, QStringLiteral("Orders"));
  EXPECT_TRUE(ed.IsModified());
  // A variable through its node: the dialog that reads it follows.
  const QList<QTreeWidgetItem*> var = ed.TreeView->findItems(QStringLiteral("Account"), Qt::MatchExactly | Qt::MatchRecursive);
  ASSERT_EQ(var.size(), 1);
  ed.TreeView->setCurrentItem(var.first());
  EXPECT_FALSE(ed.RenameNode(QStringLiteral("ROOT_dialog")));
  EXPECT_EQ(lastMessage(), QStringLiteral("Variable name \"ROOT_dialog\" conflicts with a dialog or another variable"));
  EXPECT_TRUE(ed.RenameNode(QStringLiteral("Customer")));
  EXPECT_EQ(ed.Script().Properties.Vars.Items[0].Name, QStringLiteral("Customer"));
  EXPECT_EQ(sales->VarInput, QStringLiteral("Customer"));
  EXPECT_EQ(var.first()->text(0), QStringLiteral("Customer"));
  ed.SetModified(false);
}

namespace {

// Clicks the node's row in the tree as a mouse would.
void clickNode(QTreeWidget* tree, QTreeWidgetItem* item) {
  const QPoint at = tree->visualItemRect(item).center();
  for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent e(t, at, tree->viewport()->mapToGlobal(at), Qt::LeftButton,
                  t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &e);
  }
}

void pressKey(QWidget* w, Qt::Key key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
}

QTreeWidgetItem* node(QTreeWidget* tree, const char* text) {
  const QList<QTreeWidgetItem*> found = tree->findItems(QLatin1String(text), Qt::MatchExactly | Qt::MatchRecursive);
  return found.isEmpty() ? nullptr : found.first();
}

QStringList comboTexts(const QComboBox* c) {
  QStringList out;
  for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
  return out;
}

// Plays until stopped.
class TLoopingPlayer : public IAASoundPlayer {
public:
  bool Play(const QString&, std::function<void()>, QString&) override { return Playing = true; }
  void Stop() override {
    Playing = false;
    ++Stops;
  }
  bool IsPlaying() const override { return Playing; }
  bool Playing = false;
  int Stops = 0;
};

}  // namespace

TEST_F(ScheduleWindow, TreeKeepsItsTopNodesSkipsUnusedDialogsAndGoesBack) {
  TfrmAAEdit ed;
  ed.resize(820, 560);
  ed.StartNewProject(QStringLiteral("Tree"), dir.path() + QStringLiteral("/tree/"));
  auto topTexts = [&] {
    QStringList out;
    for (int i = 0; i < ed.TreeView->topLevelItemCount(); ++i) out << ed.TreeView->topLevelItem(i)->text(0);
    return out;
  };
  // A new project already has its three top nodes.
  EXPECT_EQ(topTexts(), (QStringList{QStringLiteral("Root_dialog"), QStringLiteral("Unused dialogs"), QStringLiteral("Variables")}));
  ed.Script().Properties.Vars.Items.push_back({QStringLiteral("account"), VAR_STRING, {}, {}, {}});
  ASSERT_TRUE(ed.AddDialog(QStringLiteral("Sales")));
  ASSERT_TRUE(ed.AddDialog(QStringLiteral("main")));
  TDialogAction* go = ed.Script().Dialogs.GetDialog(0)->ActList.Add(std::make_unique<TDialogAction>(1));
  go->Choice = QStringLiteral("1");
  go->Action = atGoto;
  go->ParamRec.DialogName = QStringLiteral("Sales");
  ed.Script().Dialogs.GetDialog(0)->Expanded = true;
  ASSERT_TRUE(ed.AddDialog(QStringLiteral("Info")));  // rebuilds with the go-to
  ed.show();
  settle(20);
  EXPECT_EQ(topTexts(), (QStringList{QStringLiteral("Root_dialog"), QStringLiteral("Unused dialogs"), QStringLiteral("Variables")}));
  ASSERT_NE(node(ed.TreeView, "Sales"), nullptr);
  EXPECT_EQ(node(ed.TreeView, "Sales")->parent(), ed.TreeView->topLevelItem(0));
  EXPECT_EQ(node(ed.TreeView, "Info")->parent()->text(0), QStringLiteral("Unused dialogs"));
  // Nodes open as their dialogs were left; closing one is kept over a rebuild.
  EXPECT_TRUE(ed.TreeView->topLevelItem(0)->isExpanded());
  ed.TreeView->topLevelItem(0)->setExpanded(false);
  EXPECT_FALSE(ed.Script().Dialogs.GetDialog(0)->Expanded);
  ASSERT_TRUE(ed.AddDialog(QStringLiteral("Spare")));
  EXPECT_FALSE(ed.TreeView->topLevelItem(0)->isExpanded());
  ed.TreeView->topLevelItem(0)->setExpanded(true);
  EXPECT_TRUE(ed.Script().Dialogs.GetDialog(0)->Expanded);
  ed.SelectDialog(QStringLiteral("Info"));
  // The node combo: every dialog and variable, case ignored in the order; choosing selects.
  EXPECT_EQ(comboTexts(ed.cbNodeList), (QStringList{QStringLiteral("account"), QStringLiteral("Info"), QStringLiteral("main"),
                                                   QStringLiteral("Root_dialog"), QStringLiteral("Sales"), QStringLiteral("Spare")}));
  EXPECT_EQ(ed.cbNodeList->currentText(), QStringLiteral("Info"));
  ed.cbNodeList->setCurrentIndex(ed.cbNodeList->findText(QStringLiteral("Sales")));
  emit ed.cbNodeList->activated(ed.cbNodeList->currentIndex());
  EXPECT_EQ(ed.CurrentDialog()->Name, QStringLiteral("Sales"));

  // "Unused dialogs" by mouse: the selection stays.
  clickNode(ed.TreeView, ed.TreeView->topLevelItem(1));
  EXPECT_EQ(ed.TreeView->currentItem()->text(0), QStringLiteral("Sales"));
  // By keyboard it is skipped in the direction of travel.
  ed.TreeView->setFocus();
  pressKey(ed.TreeView, Qt::Key_Down);
  EXPECT_EQ(ed.TreeView->currentItem()->text(0), QStringLiteral("Info"));
  pressKey(ed.TreeView, Qt::Key_Up);
  EXPECT_EQ(ed.TreeView->currentItem()->text(0), QStringLiteral("Sales"));
  // A click on a dialog selects it.
  clickNode(ed.TreeView, node(ed.TreeView, "main"));
  EXPECT_EQ(ed.CurrentDialog()->Name, QStringLiteral("main"));
  EXPECT_EQ(ed.cbNodeList->currentText(), QStringLiteral("main"));

  // Back: to the dialog edited before, once.
  EXPECT_EQ(ed.LastDialogName(), QStringLiteral("Sales"));
  EXPECT_TRUE(ed.aBack->isEnabled());
  ed.aBack->trigger();
  EXPECT_EQ(ed.CurrentDialog()->Name, QStringLiteral("Sales"));
  EXPECT_TRUE(ed.LastDialogName().isEmpty());
  EXPECT_FALSE(ed.aBack->isEnabled());
  // Renaming the dialog last visited keeps Back pointing at it (the variables do not count as
  // visited dialogs).
  Utc::command(&ed, "SelectBox", "Root_dialog");
  EXPECT_EQ(ed.LastDialogName(), QStringLiteral("Sales"));
  Utc::command(&ed, "SelectBox", "Root_dialog\\Sales");
  Utc::command(&ed, "SelectBox", "Variables");
  Utc::command(&ed, "SelectBox", "Root_dialog\\Sales");
  EXPECT_EQ(ed.LastDialogName(), QStringLiteral("Sales"));
  ASSERT_TRUE(ed.RenameNode(QStringLiteral("Orders")));
  EXPECT_EQ(ed.LastDialogName(), QStringLiteral("Orders"));
  Utc::command(&ed, "SelectBox", "Root_dialog");
  EXPECT_EQ(ed.LastDialogName(), QStringLiteral("Orders"));
  EXPECT_GE(ed.cbNodeList->findText(QStringLiteral("Orders")), 0);
  EXPECT_LT(ed.cbNodeList->findText(QStringLiteral("Sales")), 0);
  ed.aBack->trigger();
  EXPECT_EQ(ed.CurrentDialog()->Name, QStringLiteral("Orders"));
  // The tree's actions follow the selection.
  ed.SelectDialog(QStringLiteral("Root_dialog"));
  EXPECT_FALSE(ed.aRename->isEnabled());
  EXPECT_TRUE(ed.aDuplicate->isEnabled());
  ed.TreeView->setCurrentItem(node(ed.TreeView, "Variables"));
  EXPECT_FALSE(ed.aDuplicate->isEnabled());
  EXPECT_FALSE(ed.aRename->isEnabled());
  EXPECT_EQ(ed.aNewDialog->toolTip(), QStringLiteral("Create New Variable"));
  ed.TreeView->setCurrentItem(node(ed.TreeView, "account"));
  EXPECT_TRUE(ed.aRename->isEnabled());
  EXPECT_EQ(ed.aRename->toolTip(), QStringLiteral("Rename Variable"));
  ed.SelectDialog(QStringLiteral("Orders"));
  EXPECT_EQ(ed.windowTitle(), QStringLiteral("Script Editor: Tree - AA - [Orders]"));
  compare(&ed, QStringLiteral("aa-script-editor-tree"));
  ed.SetModified(false);
}

TEST_F(ScheduleWindow, DuplicateCopiesTheDialogButNotItsCommentOrCDRBox) {
  TfrmAAEdit ed;
  ed.StartNewProject(QStringLiteral("Dup"), dir.path() + QStringLiteral("/dup/"));
  ASSERT_TRUE(ed.AddDialog(QStringLiteral("Sales")));
  ed.SelectDialog(QStringLiteral("Root_dialog"));
  TDialogRecord* root = ed.Script().Dialogs.GetDialog(0);
  root->Comment = QStringLiteral("Front desk");
  root->RecordUserInput = true;
  root->TimeOut1 = 3;
  root->TimeOut2 = 9;
  root->RepeatPromptMax = 2;
  root->WaitForInputMax = 4;
  root->InputType = itVarInput;
  root->VarInput = QStringLiteral("Sales");
  TMsgItem m;
  m.MsgType = msgLocalFile;
  m.Path = QStringLiteral("hello.wav");
  root->Prompt.AddMsg(m);
  root->Prompt.Interruptable = true;
  TDialogAction* go = root->ActList.Add(std::make_unique<TDialogAction>(1));
  go->Choice = QStringLiteral("1");
  go->Action = atGoto;
  go->ParamRec.DialogName = QStringLiteral("Sales");
  ed.SelectDialog(QStringLiteral("Root_dialog"));
  ed.SetModified(false);
  // A taken name makes no copy.
  EXPECT_FALSE(ed.DuplicateDialog(QStringLiteral("sales")));
  EXPECT_EQ(ed.Script().Dialogs.Count(), 2);
  ASSERT_TRUE(ed.DuplicateDialog(QStringLiteral("Copy")));
  TDialogRecord* copy = ed.Script().Dialogs.GetDialogByName(QStringLiteral("Copy"));
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(ed.IsModified());
  EXPECT_EQ(ed.CurrentDialog(), copy);
  EXPECT_EQ(node(ed.TreeView, "Copy")->parent()->text(0), QStringLiteral("Unused dialogs"));
  EXPECT_EQ(copy->TimeOut1, 3.0);
  EXPECT_EQ(copy->TimeOut2, 9.0);
  EXPECT_EQ(copy->RepeatPromptMax, 2);
  EXPECT_EQ(copy->WaitForInputMax, 4);
  EXPECT_EQ(copy->InputType, itVarInput);
  EXPECT_EQ(copy->VarInput, QStringLiteral("Sales"));
  ASSERT_EQ(copy->Prompt.Count(), 1);
  EXPECT_EQ(copy->Prompt.GetMsg(0)->Path, QStringLiteral("hello.wav"));
  EXPECT_TRUE(copy->Prompt.Interruptable);
  ASSERT_EQ(copy->ActList.Count(), 1);
  EXPECT_NE(copy->ActList.GetItemByIndex(0), go);  // a copy, not the same action
  EXPECT_EQ(copy->ActList.GetItemByIndex(0)->ParamRec.DialogName, QStringLiteral("Sales"));
  EXPECT_TRUE(copy->Comment.isEmpty());
  EXPECT_FALSE(copy->RecordUserInput);
  // The copy's actions are its own.
  copy->ActList.GetItemByIndex(0)->ParamRec.DialogName = QStringLiteral("Root_dialog");
  EXPECT_EQ(go->ParamRec.DialogName, QStringLiteral("Sales"));
  ed.SetModified(false);
}

namespace {
void chooseActionType(TfrmActionEd* act, const QString& type);
}  // namespace

// The images the script editor hands on are the ones the action editor's choosers and frames,
// and "Attached Fields", draw their dialogs and variables with.
TEST_F(ScheduleWindow, ActionEditorAndAttachedFieldsDrawWithTheImagesGiven) {
  TfrmAAEdit ed;
  ed.StartNewProject(QStringLiteral("Pictures"), dir.path() + QStringLiteral("/pictures/"));
  ASSERT_TRUE(ed.AddDialog(QStringLiteral("Sales")));
  ed.Script().Properties.Vars.Items.push_back({QStringLiteral("Account"), VAR_STRING, {}, {}, {}});
  TAAImageList images;
  const auto tile = [](Qt::GlobalColor c) {
    QPixmap pm(16, 16);
    pm.fill(c);
    return QIcon(pm);
  };
  images.SetImage(3, tile(Qt::red));  // a dialog
  images.SetImage(AA_GetVarImgIndexByType(VAR_STRING), tile(Qt::green));
  const qint64 dialogKey = images.Image(3).cacheKey();
  const qint64 stringKey = images.Image(AA_GetVarImgIndexByType(VAR_STRING)).cacheKey();
  ASSERT_NE(dialogKey, AA_TreeImage(3).cacheKey());
  const auto iconOf = [](const QComboBox* c, const QString& text) {
    const int i = c->findText(text);
    return i < 0 ? qint64(-1) : c->itemIcon(i).cacheKey();
  };

  TDialogAction a(1);
  TfrmActionEd act(ed.Script(), nullptr);
  act.SetAction(a);
  act.SetImageList(&images);
  act.show();
  settle(20);
  EXPECT_EQ(iconOf(act.FrameActionGoto->cmDialogName, QStringLiteral("Sales")), dialogKey);
  struct Case {
    const char* type;
    std::function<QComboBox*(TfrmActionEd&)> combo;
    const char* item;
    qint64 key;
  };
  const Case cases[] = {
      {"Fax on Demand", [](TfrmActionEd& e) { return e.FrameFaxOnDemand->cmVariable; }, "Account", stringKey},
      {"Transfer", [](TfrmActionEd& e) { return e.FrameTransfer->cmDestination; }, "Account", stringKey},
      {"Transfer", [](TfrmActionEd& e) { return e.FrameTransfer->FrameFailAction->cmDialogName; }, "Sales", dialogKey},
      {"Assign to Variable", [](TfrmActionEd& e) { return e.FrameAssign->cmThenGoto; }, "Sales", dialogKey},
      {"Fax on Demand", [](TfrmActionEd& e) { return e.FrameFaxOnDemand->cbAfterDialog; }, "Sales", dialogKey},
      {"Fax on Demand", [](TfrmActionEd& e) { return e.FrameFaxOnDemand->cbFailDialog; }, "Sales", dialogKey},
      {"Web Server Request", [](TfrmActionEd& e) { return e.FrameWebRequest->cbSelectDialog; }, "Sales", dialogKey},
      {"Web Server Request", [](TfrmActionEd& e) { return e.FrameWebRequest->cbOnFailure; }, "Sales", dialogKey},
      {"Web Server Request", [](TfrmActionEd& e) { return e.FrameWebRequest->cbRespCombo; }, "Account", stringKey},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.item);
    chooseActionType(&act, QLatin1String(c.type));
    EXPECT_EQ(iconOf(c.combo(act), QLatin1String(c.item)), c.key);
  }

  // "Attached Fields" of the transfer frame: a variable field's value list.
  chooseActionType(&act, QStringLiteral("Transfer"));
  QTimer fill;
  fill.setInterval(10);
  qint64 accountKey = -1;
  QObject::connect(&fill, &QTimer::timeout, &act, [&] {
    auto* d = qobject_cast<TfrmAttachedFields*>(QApplication::activeModalWidget());
    if (!d) return;
    fill.stop();
    gridPopup(d->pvgAttachedFields, -1, 0, QStringLiteral("&Add"));
    cells::check(d->pvgAttachedFields, 1, 0, 0);
    if (auto* combo = qobject_cast<QComboBox*>(cells::open(d->pvgAttachedFields, 2, 0)))
      accountKey = iconOf(combo, QStringLiteral("Account"));
    d->reject();
  });
  fill.start();
  QTest::mouseClick(act.FrameTransfer->btChange, Qt::LeftButton);
  fill.stop();
  EXPECT_EQ(accountKey, stringKey);
}

TEST_F(ScheduleWindow, ActionGridInsertsAddsMovesAndEnablesItsButtons) {
  TfrmAAEdit ed;
  ed.resize(820, 560);
  ed.StartNewProject(QStringLiteral("Grid"), dir.path() + QStringLiteral("/grid/"));
  ed.show();
  Utc::command(&ed, "SelectBox", "Root_dialog");
  settle(20);
  TDialogRecord* d = ed.CurrentDialog();
  ASSERT_NE(d, nullptr);
  // Empty: insert and add, nothing to move, delete or edit.
  EXPECT_TRUE(ed.aInsertAction->isEnabled());
  EXPECT_TRUE(ed.aAddAction->isEnabled());
  for (QAction* a : {ed.aDeleteAction, ed.aEditAction, ed.aMoveUp, ed.aMoveDown}) EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
  for (int i = 0; i < 4; ++i) {
    ed.aAddAction->trigger();
    keyNewActions(ed);
  }
  auto inputs = [&] { return actions::column(ed, colInput); };
  auto rows = [&] {
    std::vector<int> out;
    for (const auto& a : d->ActList.Items) out.push_back(a->Row);
    std::sort(out.begin(), out.end());
    return out;
  };
  const QStringList four = inputs();
  ASSERT_EQ(four.size(), 4);
  EXPECT_EQ(actions::current(ed), 3);  // Add selects the last row
  EXPECT_FALSE(ed.aMoveDown->isEnabled());
  EXPECT_TRUE(ed.aMoveUp->isEnabled());
  // Insert with row 2 of 4 selected: the new action is row 2, the others follow.
  ASSERT_TRUE(Utc::findRow(&ed, "Input", four[1]));
  EXPECT_EQ(Utc::command(&ed, "Insert"), 0);
  keyNewActions(ed);
  const QStringList five = inputs();
  ASSERT_EQ(five.size(), 5);
  EXPECT_EQ(five[0], four[0]);
  EXPECT_EQ(five.mid(2), four.mid(1));
  EXPECT_EQ(rows(), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(actions::current(ed), 1);
  EXPECT_EQ(d->ActList.GetItem(2)->Choice, five[1]);
  // Move: the first row cannot go up, the last cannot go down; a move swaps with the neighbour.
  ASSERT_TRUE(Utc::findRow(&ed, "Input", five[0]));
  EXPECT_FALSE(ed.aMoveUp->isEnabled());
  EXPECT_TRUE(ed.aMoveDown->isEnabled());
  ed.SetModified(false);
  ed.aMoveDown->trigger();
  EXPECT_EQ(inputs(), (QStringList{five[1], five[0], five[2], five[3], five[4]}));
  EXPECT_EQ(cells::text(ed.ActionsGrid, colInput, actions::current(ed)), five[0]);
  EXPECT_TRUE(ed.IsModified());
  ed.aMoveUp->trigger();
  EXPECT_EQ(inputs(), five);
  EXPECT_EQ(rows(), (std::vector<int>{1, 2, 3, 4, 5}));
  // Insert on the first row puts the action first.
  actions::click(ed, 0);
  ed.aInsertAction->trigger();
  keyNewActions(ed);
  EXPECT_EQ(inputs().mid(1), five);
  EXPECT_EQ(actions::current(ed), 0);
  // Deleting through the wrapper renumbers.
  EXPECT_EQ(Utc::command(&ed, "Delete"), 0);
  EXPECT_EQ(inputs(), five);
  EXPECT_EQ(rows(), (std::vector<int>{1, 2, 3, 4, 5}));
  // With two actions or more a dialog cannot switch to no input.
  EXPECT_FALSE(ed.rbEmptyInput->isEnabled());
  EXPECT_EQ(Utc::command(&ed, "NoInput"), -1);
  EXPECT_EQ(d->InputType, itUserInput);
  // A dialog without input: nothing to insert, add or delete.
  TDialogRecord* empty = nullptr;
  ASSERT_TRUE(ed.AddDialog(QStringLiteral("Quiet")));
  empty = ed.CurrentDialog();
  ASSERT_EQ(empty->Name, QStringLiteral("Quiet"));
  EXPECT_EQ(Utc::command(&ed, "NoInput"), 0);
  EXPECT_FALSE(ed.aInsertAction->isEnabled());
  EXPECT_FALSE(ed.aAddAction->isEnabled());
  EXPECT_FALSE(ed.aDeleteAction->isEnabled());
  EXPECT_TRUE(ed.aEditAction->isEnabled());
  EXPECT_EQ(Utc::command(&ed, "Insert"), -1);
  EXPECT_EQ(empty->ActList.Count(), 1);
  EXPECT_EQ(ed.ActionsGrid->DataRowCount(), 1);

  // A single-digit transfer shows as a last row of dialogs with caller input only; it stays
  // where it is and cannot be edited or deleted.
  ed.Script().Properties.OpDigit = QLatin1Char('0');
  ed.SelectDialog(QStringLiteral("Quiet"));
  EXPECT_EQ(ed.ActionsGrid->DataRowCount(), 1);
  Utc::command(&ed, "SelectBox", "Root_dialog");
  ASSERT_EQ(ed.ActionsGrid->DataRowCount(), 6);
  EXPECT_EQ(cells::text(ed.ActionsGrid, colInput, 5), QStringLiteral("0"));
  EXPECT_EQ(cells::text(ed.ActionsGrid, colAction, 5), QStringLiteral("Transfer to Attendant at Any Time"));
  actions::click(ed, 5);
  ASSERT_EQ(actions::current(ed), 5);
  EXPECT_FALSE(ed.aDeleteAction->isEnabled());
  EXPECT_FALSE(ed.aMoveUp->isEnabled());
  EXPECT_FALSE(ed.aMoveDown->isEnabled());
  EXPECT_TRUE(ed.aEditAction->isEnabled());
  ed.aEditAction->trigger();
  EXPECT_EQ(lastMessage(), QStringLiteral("This action can not be edited or deleted.\r\nTo change it, use the Script Properties menu."));
  ed.aDeleteActionExecute();
  EXPECT_EQ(lastMessage(), QStringLiteral("This action can't be deleted.\r\nTo change it, use the Script Properties menu."));
  EXPECT_EQ(d->ActList.Count(), 5);
  // The row above it cannot move down onto it; adding goes before it.
  actions::click(ed, 4);
  ASSERT_EQ(actions::current(ed), 4);
  EXPECT_FALSE(ed.aMoveDown->isEnabled());
  EXPECT_TRUE(ed.aMoveUp->isEnabled());
  ed.aAddAction->trigger();
  keyNewActions(ed);
  ASSERT_EQ(ed.ActionsGrid->DataRowCount(), 7);
  EXPECT_EQ(cells::text(ed.ActionsGrid, colAction, 6), QStringLiteral("Transfer to Attendant at Any Time"));
  EXPECT_EQ(actions::current(ed), 5);
  EXPECT_EQ(d->ActList.Count(), 6);
  // Not in a dialog that reads a variable.
  EXPECT_EQ(Utc::command(&ed, "UserInput"), 0);
  ed.rbVarInput->setChecked(true);
  EXPECT_EQ(ed.ActionsGrid->DataRowCount(), 6);
  ed.SetModified(false);
}

TEST_F(ScheduleWindow, ActionEditorAsksAboutUnknownExtensionsKeepsItsTabAndStopsThePlayer) {
  TfrmAAEdit ed;
  ed.StartNewProject(QStringLiteral("Ext"), dir.path() + QStringLiteral("/ext/"));
  ed.show();
  Utc::command(&ed, "SelectBox", "Root_dialog");
  settle(20);
  auto player = std::make_unique<TLoopingPlayer>();
  TLoopingPlayer* playing = player.get();
  AA_SetSoundPlayer(std::move(player));
  // A number of the system (the attendant's extension) passes without a question; another
  // one asks, and the answer Yes (the test mode's answer) lets it through with the reason shown.
  struct Case {
    const char* number;
    bool asked;
  };
  for (const Case c : {Case{"7001", false}, Case{"55501", true}}) {
    EXPECT_EQ(Utc::command(&ed, "Insert"), 0);
    keyNewActions(ed);
    const int before = int(SuppressedMessages().size());
    playing->Playing = true;
    Utc::command(&ed, "Edit", "", [&](QWidget* dlg) {
      EXPECT_FALSE(playing->Playing) << "the prompt stops when the editor opens";
      EXPECT_TRUE(Utc::set(dlg, "ActionList", QStringLiteral("Transfer")));
      EXPECT_EQ(Utc::command(dlg, "ExtentionOfPhone"), 0);
      EXPECT_TRUE(Utc::set(dlg, "Extension", QLatin1String(c.number)));
      EXPECT_EQ(Utc::command(dlg, "OnTransfer"), 0);  // the second tab, "On failure" here
      playing->Playing = true;
      EXPECT_EQ(Utc::command(dlg, "OK"), 0);
      EXPECT_FALSE(dlg->isVisible());
      EXPECT_FALSE(playing->Playing) << "closing stops the prompt";
    });
    const QStringList shown = SuppressedMessages().mid(before);
    const bool asked = std::any_of(shown.begin(), shown.end(), [](const QString& m) {
      return m.endsWith(QStringLiteral("Do you want to proceed anyway?")) && m.contains(QStringLiteral("55501"));
    });
    EXPECT_EQ(asked, c.asked) << c.number;
    EXPECT_EQ(ed.CurrentDialog()->ActList.GetItem(1)->ParamRec.PhoneNumber, QLatin1String(c.number));
  }
  // The tab is kept under the prompt frame's class, the frame it lies on.
  EXPECT_EQ(SafeReadIntegerSetting(QStringLiteral("TFrameMultiPrompt"), QStringLiteral("PagePrompts_ActivePage")), 1);
  EXPECT_EQ(SafeReadIntegerSetting(QStringLiteral("TfrmActionEd"), QStringLiteral("PagePrompts_ActivePage")), -1);
  // The next editor opens on the tab used last.
  EXPECT_EQ(Utc::command(&ed, "Insert"), 0);
  keyNewActions(ed);
  Utc::command(&ed, "Edit", "", [&](QWidget* dlg) {
    EXPECT_TRUE(Utc::set(dlg, "ActionList", QStringLiteral("Transfer")));
    auto* f = qobject_cast<TfrmActionEd*>(dlg);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->FrameMultiPrompt->PagePrompts->currentIndex(), 0);  // choosing a type starts on the greeting
  });
  {
    TDialogAction tr(1);
    tr.Action = atTransfer;
    tr.ParamRec.PhoneNumber = QStringLiteral("7001");
    TfrmActionEd act(ed.Script(), nullptr);
    act.SetFormMode(eamUserInput);
    act.SetAction(tr);
    act.show();
    settle(20);
    EXPECT_EQ(act.FrameMultiPrompt->PagePrompts->currentIndex(), 1);
    // A mailbox that is no extension asks too.
    const int before = int(SuppressedMessages().size());
    EXPECT_TRUE(Utc::set(&act, "ActionList", QStringLiteral("Leave Voice Mail")));
    act.FrameTransferToVM->rbNumber->setChecked(true);
    act.FrameTransferToVM->edNumber->setText(QStringLiteral("66602"));
    EXPECT_TRUE(act.CheckPhoneExtensions());
    ASSERT_GT(SuppressedMessages().size(), before);
    EXPECT_TRUE(SuppressedMessages().last().endsWith(QStringLiteral("Do you want to proceed anyway?")));
  }
  AA_SetSoundPlayer(std::make_unique<TSilentPlayer>());
  ed.SetModified(false);
}

TEST_F(ScheduleWindow, DialByNameIsNotEditedInAKoreanProject) {
  TfrmAAEdit ed;
  ed.StartNewProject(QStringLiteral("Korean"), dir.path() + QStringLiteral("/korean/"));
  ed.show();
  Utc::command(&ed, "SelectBox", "Root_dialog");
  ed.aAddAction->trigger();
  keyNewActions(ed);
  ed.CurrentDialog()->ActList.GetItem(1)->Action = atDialByName;
  ed.Script().Properties.CurrentLanguage = 201;
  ASSERT_TRUE(ed.aEditAction->isEnabled());
  ed.aEditAction->trigger();  // refused before the editor opens
  settle(20);
  for (QWidget* top : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<TfrmActionEd*>(top), nullptr);
  EXPECT_EQ(lastMessage(), QStringLiteral("Dial By Name is not allowed for the current project language."));
  ed.SetModified(false);
}

TEST_F(ScheduleWindow, DialogsAreAddedAndDeletedOnlyWhenTheirNamesAndReferencesAllow) {
  TfrmAAEdit ed;
  ed.StartNewProject(QStringLiteral("Names"), dir.path() + QStringLiteral("/names/"));
  ed.show();
  settle(20);
  // Names: letters, digits, "_" and blanks; reserved names and taken names refused.
  struct Case {
    const char* name;
    bool added;
    QString message;
  };
  const Case cases[] = {
      {"Front Desk", true, {}},
      {"MAIN", true, {}},
      {"Sales-1", false, QLatin1String(kIllegalNameMessage)},
      {"_operator_", false, QStringLiteral("Name \"_operator_\" is reserved for system dialogs.\r\nPlease, use another name.")},
      {"Main", false, QStringLiteral("Dialog with this name already exists\r\nWould you like to choose another name?")},
      {"   ", false, {}},
  };
  for (const Case& c : cases) {
    const int dialogs = ed.Script().Dialogs.Count();
    const int before = int(SuppressedMessages().size());
    EXPECT_EQ(ed.AddDialog(QLatin1String(c.name)), c.added) << c.name;
    EXPECT_EQ(ed.Script().Dialogs.Count(), dialogs + (c.added ? 1 : 0)) << c.name;
    EXPECT_EQ(SuppressedMessages().mid(before), c.message.isEmpty() ? QStringList() : QStringList{c.message}) << c.name;
  }
  TDialogRecord* root = ed.Script().Dialogs.GetDialog(0);
  // The root stays.
  ed.SelectDialog(QStringLiteral("Root_dialog"));
  ed.aDeleteDialog->trigger();
  EXPECT_EQ(lastMessage(), QStringLiteral("Every workflow MUST contain a ROOT dialog.\r\nThe ROOT dialog cannot be deleted!"));
  // A dialog named in the attached fields stays.
  ed.Script().Properties.AttachedFields.Items.push_back({QStringLiteral("desk"), true, QStringLiteral("Front Desk")});
  ed.SelectDialog(QStringLiteral("Front Desk"));
  ed.aDeleteDialog->trigger();
  EXPECT_EQ(lastMessage(), QStringLiteral("Front Desk is used in the default attendant project properties .\r\n"
                                          "Can not delete referenced dialog or variable."));
  ASSERT_NE(ed.Script().Dialogs.GetDialogByName(QStringLiteral("Front Desk")), nullptr);
  // A dialog an action goes to stays; the referring dialog and action are shown.
  for (int i = 0; i < 2; ++i) root->ActList.Add(std::make_unique<TDialogAction>(i + 1))->Action = atDisconnect;
  TDialogAction* go = root->ActList.GetItem(2);
  go->Action = atGoto;
  go->ParamRec.DialogName = QStringLiteral("MAIN");
  ed.SelectDialog(QStringLiteral("MAIN"));
  ed.aDeleteDialog->trigger();
  EXPECT_EQ(lastMessage(), QStringLiteral("MAIN is used in the action of dialog  Root_dialog.\r\n"
                                          "Can not delete referenced dialog or variable."));
  EXPECT_EQ(ed.CurrentDialog(), root);
  EXPECT_EQ(actions::current(ed), 1);
  // An unused dialog goes after the question (the test mode answers Yes); what it led to becomes
  // unused. Its own go-to holds it until that go-to is gone.
  ASSERT_TRUE(ed.AddDialog(QStringLiteral("Leaf")));
  TDialogRecord* leaf = ed.Script().Dialogs.GetDialogByName(QStringLiteral("Leaf"));
  leaf->ActList.Add(std::make_unique<TDialogAction>(1))->Action = atGoto;
  leaf->ActList.GetItem(1)->ParamRec.DialogName = QStringLiteral("Child");
  leaf->ActList.Add(std::make_unique<TDialogAction>(2))->Action = atGoto;
  leaf->ActList.GetItem(2)->ParamRec.DialogName = QStringLiteral("Leaf");
  ASSERT_TRUE(ed.AddDialog(QStringLiteral("Child")));  // the tree is rebuilt with the go-tos
  ed.SelectDialog(QStringLiteral("Root_dialog"));
  ed.SelectDialog(QStringLiteral("Leaf"));
  ASSERT_EQ(node(ed.TreeView, "Child")->parent()->text(0), QStringLiteral("Leaf"));
  ed.SetModified(false);
  ed.aDeleteDialog->trigger();
  EXPECT_EQ(lastMessage(), QStringLiteral("Leaf is used in the action of dialog  Leaf.\r\n"
                                          "Can not delete referenced dialog or variable."));
  ASSERT_NE(ed.Script().Dialogs.GetDialogByName(QStringLiteral("Leaf")), nullptr);
  leaf->ActList.GetItem(2)->ParamRec.DialogName.clear();
  ed.SelectDialog(QStringLiteral("Leaf"));
  ed.aDeleteDialog->trigger();
  EXPECT_EQ(lastMessage(), QStringLiteral("Are you sure you want to delete the Leaf?"));
  EXPECT_EQ(ed.Script().Dialogs.GetDialogByName(QStringLiteral("Leaf")), nullptr);
  EXPECT_EQ(node(ed.TreeView, "Leaf"), nullptr);
  EXPECT_EQ(node(ed.TreeView, "Child")->parent()->text(0), QStringLiteral("Unused dialogs"));
  EXPECT_LT(ed.cbNodeList->findText(QStringLiteral("Leaf")), 0);
  EXPECT_TRUE(ed.IsModified());
  ed.SetModified(false);
}

TEST_F(ScheduleWindow, ClosingAModifiedProjectOffersToSaveIt) {
  const QString question = QStringLiteral("Current project was modified.\r\nDo you want to save the project?");
  // A project that compiles goes up whole and the window closes (the test mode answers Yes).
  // One the builder refuses (a dialog without actions) still sends its sources up, with the
  // warning, since no schedule runs it: the system holds a script that cannot run yet.
  struct Case {
    const char* name;
    bool compiles;
  };
  for (const Case c : {Case{"Closing", true}, Case{"Refused", false}}) {
    auto* ed = new TfrmAAEdit;
    ed->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<TfrmAAEdit> alive(ed);
    const QString work = AA_ProjectWorkDir(QLatin1String(c.name));
    ASSERT_FALSE(work.isEmpty());
    ed->StartNewProject(QLatin1String(c.name), work);
    ed->show();
    settle(20);
    ASSERT_TRUE(ed->IsModified());
    if (c.compiles) {
      Utc::command(ed, "SelectBox", "Root_dialog");
      addKeyedAction(*ed);
    }
    const int before = int(SuppressedMessages().size());
    ed->close();
    settle(20);
    const QStringList shown = SuppressedMessages().mid(before);
    EXPECT_TRUE(shown.contains(question)) << c.name;
    EXPECT_EQ(shown.contains(QStringLiteral("Errors occurred during compilation.\r\nThe project was uploaded to the Velm, but can not be used until the errors are corrected!")),
              !c.compiles)
        << c.name;
    EXPECT_TRUE(alive.isNull()) << c.name;
    const QStringList remote = VelmGetFileListUser(QLatin1String(c.name));
    EXPECT_TRUE(remote.contains(QLatin1String(c.name) + QStringLiteral(".xml"))) << c.name;
    EXPECT_EQ(remote.contains(QLatin1String(c.name) + QStringLiteral(".vxml")), c.compiles) << c.name;
    EXPECT_FALSE(QFileInfo::exists(work)) << "the working folder goes with the window";
    if (alive) {
      alive->SetModified(false);
      delete alive.data();
    }
  }
}

namespace {

// A transfer action of the root dialog, with the music-on-hold playlist it names.
TDialogAction* addTransfer(TfrmAAEdit& ed, int row, const QString& number, const QString& moh = {}) {
  TDialogRecord* root = ed.Script().Dialogs.GetDialog(0);
  TDialogAction* a = root->ActList.Add(std::make_unique<TDialogAction>(row));
  a->Choice = QString::number(row);
  a->Action = atTransfer;
  a->ParamRec.PhoneNumber = number;
  a->ParamRec.MusicOnHold = moh;
  return a;
}

QByteArray fetchUserFile(const QString& dirPath, const QString& remote) {
  const QString local = dirPath + QStringLiteral("/fetched-") + QFileInfo(remote).fileName();
  QFile::remove(local);
  AA_RecvVxml(remote.toUtf8().constData(), QFile::encodeName(local).constData(), true, nullptr, nullptr);
  QFile f(local);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST_F(ScheduleWindow, CompileVoiceXMLUploadsTheLastSavedProjectWithItsWarnings) {
  TfrmAAEdit ed;
  ed.resize(820, 560);
  const QString work = AA_ProjectWorkDir(QStringLiteral("Compiled"));
  ASSERT_FALSE(work.isEmpty());
  ed.StartNewProject(QStringLiteral("Compiled"), work);
  ed.show();
  settle(20);
  EXPECT_TRUE(ed.aCompileVXML->isEnabled());
  EXPECT_FALSE(ed.aViewErrors->isEnabled());
  EXPECT_TRUE(ed.pnErrors->isHidden());
  // A transfer to a number that is no extension, holding on a playlist the system lacks.
  addTransfer(ed, 1, QStringLiteral("55501"), QStringLiteral("NoSuchList"));
  ed.SelectDialog(QStringLiteral("Root_dialog"));
  ASSERT_TRUE(ed.ProjectSave());
  EXPECT_FALSE(ed.IsModified());
  const QStringList lines = [&] {
    QStringList out;
    for (int i = 0; i < ed.lbErrors->count(); ++i) out << ed.lbErrors->item(i)->text();
    return out;
  }();
  // The pre-checks come first, then what the builder reports (hints here).
  ASSERT_GE(lines.size(), 2) << lines.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(lines[0], QStringLiteral("Warning  dialog \"Root_dialog\" Row 1 : Music on Hold playlist not found"));
  EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Warning  dialog \"Root_dialog\" Row 1 : "))) << lines[1].toStdString();
  EXPECT_EQ(ed.CompErrors().LowestSeverity(), 1);
  EXPECT_FALSE(ed.pnErrors->isHidden());
  EXPECT_TRUE(ed.aViewErrors->isEnabled());
  EXPECT_EQ(ed.minimumHeight(), 518 + ed.pnErrors->height());
  EXPECT_GE(ed.height(), ed.minimumHeight());  // the window grew with the panel
  compare(&ed, QStringLiteral("aa-script-editor-errors"));
  // The view action and the panel's button hide it; the view action shows it again.
  ed.aViewErrors->trigger();
  EXPECT_TRUE(ed.pnErrors->isHidden());
  EXPECT_EQ(ed.minimumHeight(), 518);
  ed.aViewErrors->trigger();
  EXPECT_FALSE(ed.pnErrors->isHidden());
  ed.btHideErrors->click();
  EXPECT_TRUE(ed.pnErrors->isHidden());

  // A line leads to its dialog and action row.
  ASSERT_TRUE(ed.AddDialog(QStringLiteral("Later")));
  ed.SelectDialog(QStringLiteral("Later"));
  ed.lbErrorsClick(0);
  ASSERT_NE(ed.CurrentDialog(), nullptr);
  EXPECT_EQ(ed.CurrentDialog()->Name, QStringLiteral("Root_dialog"));
  EXPECT_EQ(actions::current(ed), 0);

  // "Compile VoiceXML" compiles the edits without saving them: the system keeps the project file
  // as last written and gets the new document.
  TDialogRecord* later = ed.Script().Dialogs.GetDialogByName(QStringLiteral("Later"));
  later->ActList.Add(std::make_unique<TDialogAction>(1))->Action = atDisconnect;
  later->ActList.GetItemByIndex(0)->Choice = QStringLiteral("1");
  addTransfer(ed, 2, QStringLiteral("98765"))->Action = atGoto;
  ed.Script().Dialogs.GetDialog(0)->ActList.GetItemByIndex(1)->ParamRec.DialogName = QStringLiteral("Later");
  ed.Script().Dialogs.RebuildTree();  // "Later" is reachable now
  ed.SetModified(true);
  const int before = int(SuppressedMessages().size());
  ed.aCompileVXML->trigger();
  EXPECT_FALSE(SuppressedMessages().mid(before).contains(QStringLiteral("Project can not be uploaded due to errors!")))
      << ed.CompErrors().FormatErrors(ed.Script()).join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(ed.IsModified());
  EXPECT_FALSE(ed.pnErrors->isHidden());
  EXPECT_FALSE(fetchUserFile(dir.path(), QStringLiteral("Compiled/Compiled.xml")).contains("Later"));
  EXPECT_TRUE(fetchUserFile(dir.path(), QStringLiteral("Compiled/Compiled.vxml")).contains("Later"));
  EXPECT_FALSE(QFile::exists(work + QStringLiteral("Compiled.vxml")));  // the local document goes
  // The progress window stays up with the result.
  ASSERT_NE(ed.Uploader(), nullptr);
  EXPECT_TRUE(ed.Uploader()->isVisible());
  EXPECT_TRUE(ed.Uploader()->lbTotal->text().startsWith(QStringLiteral("Uploaded "))) << ed.Uploader()->lbTotal->text().toStdString();
  EXPECT_EQ(ed.Uploader()->btCancel->text(), QStringLiteral("&Ok"));
  // A local save shows it without the compile line and counts the saved files.
  QTemporaryDir elsewhere;
  ASSERT_TRUE(ed.SaveLocalAs(elsewhere.path() + QStringLiteral("/copy.xml")));
  EXPECT_TRUE(ed.Uploader()->isVisible());
  EXPECT_FALSE(ed.Uploader()->VXMLGenerationLabel->isVisible());
  EXPECT_TRUE(ed.Uploader()->lbTotal->text().startsWith(QStringLiteral("Saved "))) << ed.Uploader()->lbTotal->text().toStdString();
  EXPECT_TRUE(QFile::exists(elsewhere.path() + QStringLiteral("/copy.xml")));

  // A project the builder refuses (a dialog without actions) is reported and not uploaded.
  TfrmAAEdit broken;
  const QString brokenDir = AA_ProjectWorkDir(QStringLiteral("Broken"));
  broken.StartNewProject(QStringLiteral("Broken"), brokenDir);
  const int b2 = int(SuppressedMessages().size());
  broken.aCompileVXML->trigger();
  EXPECT_TRUE(SuppressedMessages().mid(b2).contains(QStringLiteral("Project can not be uploaded due to errors!")));
  EXPECT_TRUE(broken.CompErrors().LowestSeverity() == 0);
  EXPECT_TRUE(broken.aViewErrors->isEnabled());
  EXPECT_FALSE(VelmGetFileListUser(QStringLiteral("Broken")).contains(QStringLiteral("Broken.vxml")));
  broken.SetModified(false);
  ed.SetModified(false);
}

TEST_F(ScheduleWindow, SystemProjectsAreNeitherCompiledNorSaved) {
  TfrmAAEdit ed;
  ed.StartNewProject(QStringLiteral("Main"), dir.path() + QStringLiteral("/main/"));
  EXPECT_TRUE(ed.IsSystemProject());
  EXPECT_TRUE(ed.IsUploadAllowed());
  EXPECT_TRUE(ed.Script().Properties.IsSystemProject);
  EXPECT_FALSE(ed.aCompileVXML->isEnabled());
  EXPECT_FALSE(ed.actFileSave->isEnabled());
  // Without the script right nothing is compiled; a relogin brings the right back.
  const TLoggedAdminProfile saved = Globals().CurrLogUsrAdminProfile;
  TfrmAAEdit own;
  own.StartNewProject(QStringLiteral("Mine"), dir.path() + QStringLiteral("/mine/"));
  EXPECT_TRUE(own.aCompileVXML->isEnabled());
  Globals().CurrLogUsrAdminProfile = TLoggedAdminProfile{};
  qtvcl::MessageBus::Send(&own, VELM_ADMIN_RELOGIN);
  EXPECT_FALSE(own.IsUploadAllowed());
  EXPECT_FALSE(own.aCompileVXML->isEnabled());
  EXPECT_FALSE(own.actFileSave->isEnabled());
  Globals().CurrLogUsrAdminProfile = saved;
  qtvcl::MessageBus::Send(&own, VELM_ADMIN_RELOGIN);
  EXPECT_TRUE(own.aCompileVXML->isEnabled());
  EXPECT_TRUE(own.actFileSave->isEnabled());
  ed.SetModified(false);
  own.SetModified(false);
}

TEST_F(ScheduleWindow, OpeningAProjectChecksItsFileAndPlaylists) {
  TfrmAAEdit ed;
  const QString folder = dir.path() + QStringLiteral("/open/");
  QDir().mkpath(folder);
  struct Case {
    QString file;
    QString message;
  };
  QFile(folder + QStringLiteral("notes.txt")).open(QIODevice::WriteOnly);
  const Case refused[] = {
      {folder + QStringLiteral("gone.xml"),
       QStringLiteral("File \"%1\" does not exist!\r\nCan't open the project.").arg(folder + QStringLiteral("gone.xml"))},
      {folder + QStringLiteral("notes.txt"), QStringLiteral("Sorry, other than xml files are not supported.")},
  };
  for (const Case& c : refused) {
    EXPECT_FALSE(ed.LoadProjectFrom(c.file, false)) << c.file.toStdString();
    EXPECT_EQ(lastMessage(), c.message);
  }
  // A playlist the system lacks is named with its dialogs once the project is open.
  TAAScript s;
  s.Name = QStringLiteral("Hold");
  TDialogRecord* root = s.AddDialog(QStringLiteral("Root_dialog"));
  TDialogRecord* queue = s.AddDialog(QStringLiteral("Queue"));
  for (TDialogRecord* d : {root, queue, root}) {
    TDialogAction* a = d->ActList.Add(std::make_unique<TDialogAction>(d->ActList.Count() + 1));
    a->Action = atTransfer;
    a->ParamRec.PhoneNumber = QStringLiteral("200");
    a->ParamRec.MusicOnHold = QStringLiteral("NoSuchList");
  }
  QString error;
  ASSERT_TRUE(AA_SaveProjectFile(folder + QStringLiteral("Hold.XML"), s, error)) << error.toStdString();
  EXPECT_TRUE(ed.LoadProjectFrom(folder + QStringLiteral("Hold.XML"), false));
  EXPECT_EQ(lastMessage(), QStringLiteral("Music on Hold playlist not found for the following dialogs: \"Root_dialog\", \"Queue\""));
  EXPECT_EQ(ed.CompErrors().Count(), 3);
  EXPECT_FALSE(ed.IsModified());
}

// A project file holds the call variables in the stored spelling: the editor shows them in its
// own and writes them back stored, through the VoiceXML library's conversion.
TEST_F(ScheduleWindow, TheCallVariablesAreStoredInTheFileSpelling) {
  const QString folder = dir.path() + QStringLiteral("/spell/");
  QDir().mkpath(folder);
  QFile f(folder + QStringLiteral("Spell.xml"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("<Project Name=\"Spell\" Version=\"1.0\"><Properties TerminatorChar=\"#\" TimeOut1=\"5\" TimeOut2=\"5\"/><Dialogs>"
          "<Dialog Name=\"Root_dialog\" InputSource=\"NoInput\" NoInputTimeOut=\"5\" InterdigitTimeOut=\"3\" "
          "Comment=\"__ANI__\"><Actions>"
          "<Action Row=\"1\" Input=\"\" Type=\"TransferToVM\" FormattedAction=\"Leave Voice Mail. Destination from [__DNIS__]\">"
          "<TransferToVM VarName=\"__DNIS__\" OnFailAction=\"Disconnect\"/></Action></Actions>"
          "<Prompts><Prompt Type=\"Variable\" Location=\"__CALL_ID__ (AS_DIGITS)\" Value=\"__CALL_ID__\" Format=\"AS_DIGITS\"/>"
          "</Prompts></Dialog></Dialogs></Project>");
  f.close();
  TfrmAAEdit ed;
  ASSERT_TRUE(ed.LoadProjectFrom(folder + QStringLiteral("Spell.xml"), false)) << lastMessage().toStdString();
  const TDialogRecord& root = *ed.Script().Dialogs.GetDialog(0);
  EXPECT_EQ(root.Prompt.Items.at(0).VarValue, QStringLiteral("__VELM_CALL_ID__"));
  EXPECT_EQ(root.ActList.GetItemByIndex(0)->ParamRec.VarInput, QStringLiteral("__CALLED_PARTY__"));
  EXPECT_EQ(root.Comment, QStringLiteral("__ANI__"));  // not one of the converted attributes

  QTemporaryDir elsewhere;
  ASSERT_TRUE(ed.SaveLocalAs(elsewhere.path() + QStringLiteral("/copy.xml")));
  QFile copy(elsewhere.path() + QStringLiteral("/copy.xml"));
  ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
  const QByteArray text = copy.readAll();
  EXPECT_TRUE(text.contains("Value=\"__CALL_ID__\"")) << text.toStdString();
  EXPECT_TRUE(text.contains("VarName=\"__DNIS__\""));
  EXPECT_FALSE(text.contains("__VELM_CALL_ID__"));
  EXPECT_FALSE(text.contains("__CALLED_PARTY__"));
  EXPECT_FALSE(text.startsWith("<?xml"));

  // A conversion that refuses the text is named once, offers no retry and writes nothing.
  const TAAVarSpellingConverter installed = AA_GetVarSpellingConverter();
  ASSERT_NE(installed, nullptr);  // the program's start-up installed it
  AA_SetVarSpellingConverter([](QByteArray&, bool) { return false; });
  const int before = int(SuppressedMessages().size());
  EXPECT_FALSE(ed.SaveLocalAs(elsewhere.path() + QStringLiteral("/refused.xml")));
  AA_SetVarSpellingConverter(installed);
  EXPECT_EQ(SuppressedMessages().mid(before), QStringList{QStringLiteral("XML correct error occured.")});
  EXPECT_FALSE(QFile::exists(elsewhere.path() + QStringLiteral("/refused.xml")));
  ed.SetModified(false);
}

TEST_F(ScheduleWindow, PromptFilesAreCountedRenamedAndRemovedInEveryPromptList) {
  TfrmAAEdit ed;
  const QString folder = dir.path() + QStringLiteral("/refs/");
  QDir().mkpath(folder);
  ed.StartNewProject(QStringLiteral("Refs"), folder);
  ed.SetModified(false);
  auto item = [](TMsgType type, const char* path) {
    TMsgItem m;
    m.MsgType = type;
    m.Path = QLatin1String(path);
    return m;
  };
  TDialogRecord* root = ed.Script().Dialogs.GetDialog(0);
  root->Prompt.AddMsg(item(msgLocalFile, "menu.wav"));
  root->Prompt.AddMsg(item(msgSystem, "menu.wav"));
  TDialogAction* a = addTransfer(ed, 1, QStringLiteral("200"));
  a->PromptTr.AddMsg(item(msgLocalFile, "MENU.WAV"));
  a->PromptTrFail.AddMsg(item(msgLocalFile, "busy.wav"));
  TMsgItem menu = item(msgLocalFile, "menu.wav");
  EXPECT_EQ(ed.CalculateMsgReferences(menu), 3);  // the system prompt of that name as well

  // Renaming reaches every list but leaves system prompts alone.
  EXPECT_EQ(ed.RenameMsgWav(QStringLiteral("start.wav"), menu), 2);
  EXPECT_EQ(lastMessage(), QStringLiteral("2 prompt(s) were updated"));
  EXPECT_EQ(menu.Path, QStringLiteral("start.wav"));
  EXPECT_TRUE(ed.IsModified());
  EXPECT_EQ(root->Prompt.Items[0].Path, QStringLiteral("start.wav"));
  EXPECT_EQ(root->Prompt.Items[1].Path, QStringLiteral("menu.wav"));
  EXPECT_EQ(a->PromptTr.Items[0].Path, QStringLiteral("start.wav"));
  // Nothing updated keeps an earlier change unsaved.
  TMsgItem unused = item(msgLocalFile, "unused.wav");
  EXPECT_EQ(ed.RenameMsgWav(QStringLiteral("other.wav"), unused), 0);
  EXPECT_TRUE(ed.IsModified());
  // An empty name removes the prompts.
  EXPECT_EQ(ed.RenameMsgWav(QString(), menu), 2);
  EXPECT_EQ(root->Prompt.Count(), 1);
  EXPECT_EQ(a->PromptTr.Count(), 0);
  EXPECT_EQ(a->PromptTrFail.Count(), 1);

  // "Message Files" renames a file of the folder and the prompts that use it; a rescan request
  // of this editor lists a file copied in meanwhile.
  for (const char* f : {"busy.wav", "late.wav"}) {
    QFile file(folder + QLatin1String(f));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("RIFF");
    if (qstrcmp(f, "busy.wav") == 0) {
      file.close();
      qtvcl::MessageBus::Send(&ed, VELM_AA_PROMPTS_REFRESH, 0);  // another editor's: ignored
      qtvcl::MessageBus::Send(&ed, VELM_AA_PROMPTS_REFRESH, AA_EditorTag(&ed));
    }
  }
  QStringList listed;
  ed.RunMsgFiles = [&](TfrmMsgList& w) {
    w.show();
    for (int i = 0; i < w.lbLocalMsgList->count(); ++i) listed << w.lbLocalMsgList->item(i)->text();
    clickFileRow(w, QStringLiteral("busy.wav"));
    EXPECT_EQ(renameByDialog(w, {QStringLiteral("engaged")}), 1);
  };
  ed.aMsgFilesExecute();
  EXPECT_EQ(listed.size(), 1) << listed.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(QFile::exists(folder + QStringLiteral("engaged.wav")));
  EXPECT_EQ(a->PromptTrFail.Items[0].Path, QStringLiteral("engaged.wav"));

  // Deleting a file that prompts use asks what becomes of them.
  struct DeleteCase {
    const char* file;
    TfrmReferencedMsg::TResult choice;
    bool fileGone;
    bool promptKept;
  };
  const DeleteCase deletions[] = {{"keep.wav", TfrmReferencedMsg::rmNo, false, true},
                                  {"drop.wav", TfrmReferencedMsg::rmDeletePrompts, true, false},
                                  {"leave.wav", TfrmReferencedMsg::rmLeavePrompts, true, true}};
  for (const DeleteCase& c : deletions) {
    {
      QFile file(folder + QLatin1String(c.file));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write("RIFF");
    }
    root->Prompt.AddMsg(item(msgLocalFile, c.file));
    qtvcl::MessageBus::Send(&ed, VELM_AA_PROMPTS_REFRESH, AA_EditorTag(&ed));
    QString warning;
    ed.RunMsgFiles = [&](TfrmMsgList& w) {
      w.show();
      w.RunReferencedMsg = [&](TfrmReferencedMsg& ask) {
        warning = ask.lbWarning->text();
        if (c.choice == TfrmReferencedMsg::rmNo) {
          ask.resize(420, 110);
          ask.show();
          compare(&ask, QStringLiteral("aa-referenced-file"));
          ask.hide();
        }
        return c.choice;
      };
      clickFileRow(w, QLatin1String(c.file));
      QTest::mouseClick(w.btDelete, Qt::LeftButton);
    };
    ed.aMsgFilesExecute();
    EXPECT_EQ(warning, QStringLiteral("File \"%1\" has 1 reference(s) in prompt(s)").arg(QLatin1String(c.file)));
    EXPECT_EQ(!QFile::exists(folder + QLatin1String(c.file)), c.fileGone) << c.file;
    EXPECT_EQ(root->Prompt.GetItemIndexByPath(QLatin1String(c.file)) >= 0, c.promptKept) << c.file;
  }
  ed.SetModified(false);
}

TEST_F(ScheduleWindow, TheEditorKeepsItsPlacement) {
  qtvcl::IniFile(FullIniFileName()).EraseSection(QStringLiteral("TfrmAAEdit"));
  {
    TfrmAAEdit a;
    a.setGeometry(40, 50, 900, 640);
  }
  TfrmAAEdit b;
  EXPECT_EQ(b.geometry(), QRect(40, 50, 900, 640));
  qtvcl::IniFile(FullIniFileName()).EraseSection(QStringLiteral("TfrmAAEdit"));
}

TEST_F(ScheduleWindow, TreeNodesAndTheNodeComboShowTheirPictures) {
  TfrmAAEdit ed;
  ed.resize(820, 560);
  ed.StartNewProject(QStringLiteral("Pictures"), dir.path() + QStringLiteral("/pictures/"));
  struct VarCase {
    const char* name;
    TAAVarType type;
    int image;
  };
  const VarCase vars[] = {{"amount", VAR_NUMBER, 4}, {"count", VAR_INTEGER, 5}, {"day", VAR_DATE, 8},
                          {"hour", VAR_TIME, 9},     {"label", VAR_STRING, 7}};
  for (const VarCase& v : vars) ed.Script().Properties.Vars.Items.push_back({QLatin1String(v.name), v.type, {}, {}, {}});
  ASSERT_TRUE(ed.AddDialog(QStringLiteral("Sales")));  // rebuilds the tree
  auto imageOf = [&](const QString& text) {
    const QList<QTreeWidgetItem*> found = ed.TreeView->findItems(text, Qt::MatchFixedString | Qt::MatchRecursive);
    if (found.isEmpty()) return -100;
    EXPECT_FALSE(found.first()->icon(0).isNull()) << text.toStdString();
    return found.first()->data(0, kAATreeImageRole).toInt();
  };
  EXPECT_EQ(imageOf(QStringLiteral("Root_dialog")), 0);
  EXPECT_EQ(imageOf(QStringLiteral("Unused dialogs")), 1);
  EXPECT_EQ(imageOf(QStringLiteral("Variables")), 2);
  EXPECT_EQ(imageOf(QStringLiteral("Sales")), 3);
  for (const VarCase& v : vars) EXPECT_EQ(imageOf(QLatin1String(v.name)), v.image) << v.name;
  // The node combo lists dialogs and variables with the same pictures.
  const int i = ed.cbNodeList->findText(QStringLiteral("hour"));
  ASSERT_GE(i, 0);
  EXPECT_EQ(ed.cbNodeList->itemIcon(i).pixmap(16).toImage(), AA_TreeImage(9).pixmap(16).toImage());
  EXPECT_TRUE(AA_TreeImage(10).isNull());
  // The input source's combo: dialogs and variables sorted together, then the call's variables.
  ed.SelectDialog(QStringLiteral("Root_dialog"));
  QStringList inputs;
  for (int k = 0; k < ed.cbVarInput->count(); ++k) inputs << ed.cbVarInput->itemText(k);
  EXPECT_EQ(inputs.mid(0, 8), (QStringList{QStringLiteral("amount"), QStringLiteral("count"), QStringLiteral("day"),
                                           QStringLiteral("hour"), QStringLiteral("label"), QStringLiteral("Root_dialog"),
                                           QStringLiteral("Sales"), QStringLiteral("__CALLED_PARTY__")}));
  EXPECT_EQ(inputs.size(), 17);
  const int caller = ed.cbVarInput->findText(QStringLiteral("__CALLER_ID__"));
  EXPECT_EQ(ed.cbVarInput->itemIcon(caller).pixmap(16).toImage(), AA_TreeImage(5).pixmap(16).toImage());
  // A variable added through the frame starts as an integer.
  ed.SelectDialog(QStringLiteral("Variables"));
  ed.FrameVars->aAddExecute();
  EXPECT_EQ(imageOf(QStringLiteral("New_Variable")), 5);
  ed.SetModified(false);
}

TEST_F(ScheduleWindow, TheInputCellIsEditedInPlaceFromThePopup) {
  TfrmAAEdit ed;
  ed.resize(820, 560);
  ed.StartNewProject(QStringLiteral("Inputs"), dir.path() + QStringLiteral("/inputs/"));
  ed.Script().Properties.OpDigit = QLatin1Char('0');  // the attendant row below the actions
  ed.show();
  ed.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&ed));
  ed.SelectDialog(QStringLiteral("Root_dialog"));
  addKeyedAction(ed);
  addKeyedAction(ed);
  // A typed choice that is none of the list's.
  ed.Script().Dialogs.GetDialog(0)->ActList.GetItem(2)->Choice = QStringLiteral("99");
  ed.SelectDialog(QStringLiteral("Root_dialog"));
  ed.SetModified(false);
  VelmGrid::TVedavoGrid* grid = ed.ActionsGrid;
  ASSERT_EQ(grid->DataRowCount(), 3);
  EXPECT_EQ(cells::text(grid, colInput, 1), QStringLiteral("99"));
  // "Edit action" of the pop-up on an input cell: the cell's list, open in the cell.
  const auto editInput = [&](int row) -> QComboBox* {
    const auto seen = gridPopup(grid, row, colInput, QStringLiteral("Edit action"));
    EXPECT_EQ(seen.size(), 3);
    if (seen.size() == 3) {
      EXPECT_EQ(seen[0].first, QStringLiteral("Insert action"));
      EXPECT_EQ(seen[1].first, QStringLiteral("Edit action"));
      EXPECT_EQ(seen[2].first, QStringLiteral("Delete"));
    }
    settle(10);
    return grid->EditorMode() && ed.cbInput->isVisible() ? ed.cbInput : nullptr;
  };
  // User input: the 18 choices, and a typed one that is none of them is kept as the first item.
  QComboBox* combo = editInput(1);
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->count(), 19);
  EXPECT_EQ(combo->itemText(0), QStringLiteral("99"));
  EXPECT_EQ(combo->itemText(1), QStringLiteral("1"));
  EXPECT_EQ(combo->itemText(18), QStringLiteral("No Match2"));
  EXPECT_EQ(combo->currentText(), QStringLiteral("99"));
  QTest::keyClick(combo->lineEdit(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(combo->lineEdit(), QStringLiteral("No Match"));
  QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
  settle(10);
  EXPECT_EQ(ed.Script().Dialogs.GetDialog(0)->ActList.GetItem(2)->Choice, QStringLiteral("No Match"));
  EXPECT_EQ(cells::text(grid, colInput, 1), QStringLiteral("No Match"));
  EXPECT_TRUE(ed.IsModified());
  EXPECT_FALSE(grid->EditorMode());
  EXPECT_FALSE(ed.cbInput->isVisible());
  // Escape leaves the input as it was.
  ed.SetModified(false);
  combo = editInput(0);
  ASSERT_NE(combo, nullptr);
  const QString before = ed.Script().Dialogs.GetDialog(0)->ActList.GetItem(1)->Choice;
  QTest::keyClicks(combo->lineEdit(), QStringLiteral("7"));
  QTest::keyClick(combo->lineEdit(), Qt::Key_Escape);
  settle(10);
  EXPECT_EQ(ed.Script().Dialogs.GetDialog(0)->ActList.GetItem(1)->Choice, before);
  EXPECT_FALSE(ed.IsModified());
  // The attendant row takes no editing.
  EXPECT_EQ(editInput(2), nullptr);

  // Variable input offers its 14 choices.
  QTest::mouseClick(ed.rbVarInput, Qt::LeftButton);
  settle(10);
  ASSERT_EQ(grid->DataRowCount(), 2);  // no attendant row
  combo = editInput(0);
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->count(), 14);
  EXPECT_EQ(combo->itemText(13), QStringLiteral("No Match"));
  QTest::keyClick(combo->lineEdit(), Qt::Key_Escape);
  settle(10);

  // Without input the single row runs at the end of the prompt and is not edited.
  ASSERT_TRUE(ed.AddDialog(QStringLiteral("Quiet")));
  ed.SelectDialog(QStringLiteral("Quiet"));
  ASSERT_TRUE(ed.rbEmptyInput->isEnabled());
  QTest::mouseClick(ed.rbEmptyInput, Qt::LeftButton);
  settle(10);
  ASSERT_EQ(grid->DataRowCount(), 1);
  EXPECT_EQ(cells::text(grid, colInput, 0), QStringLiteral("On end of prompt"));
  EXPECT_EQ(grid->Columns()->FindByTag(colInput)->HeaderCaption(), QStringLiteral("No input"));
  EXPECT_EQ(editInput(0), nullptr);
  ed.SetModified(false);
}

TEST_F(ScheduleWindow, SavingLocallyTakesThePromptFilesAndChecksTheVariables) {
  TfrmAAEdit ed;
  const QString work = AA_ProjectWorkDir(QStringLiteral("Local"));
  ed.StartNewProject(QStringLiteral("Local"), work);
  for (const char* f : {"menu.wav", "menu.desc", "Local.vxml", "notes.txt", "Local.xml"}) {
    QFile file(work + QLatin1String(f));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
  }
  // Elsewhere: only prompts, descriptions and documents go along.
  const QString target = dir.path() + QStringLiteral("/elsewhere/sub/Copy.xml");
  ASSERT_TRUE(ed.SaveProjectTo(target));
  QStringList copied = QDir(dir.path() + QStringLiteral("/elsewhere/sub")).entryList(QDir::Files);
  copied.sort();
  EXPECT_EQ(copied, (QStringList{QStringLiteral("Copy.xml"), QStringLiteral("Local.vxml"), QStringLiteral("menu.desc"),
                                 QStringLiteral("menu.wav")}));
  EXPECT_FALSE(ed.SaveProjectTo(dir.path() + QStringLiteral("/elsewhere/Copy.txt")));
  EXPECT_EQ(lastMessage(), QStringLiteral("Sorry, other than xml files are not supported."));

  // Variables that cannot be saved stop the save with the reason.
  struct Case {
    std::vector<const char*> vars;
    const char* message;
  };
  const Case cases[] = {
      {{"total", "TOTAL"}, "Variable conflicts with a dialog or another variable.\r\nPlease fix the error and try to save project again"},
      {{"root_DIALOG"}, "Variable conflicts with a dialog or another variable.\r\nPlease fix the error and try to save project again"},
      {{"total", " "}, "Found empty variable name.\r\nPlease fix error and try to save project again"},
  };
  for (const Case& c : cases) {
    ed.Script().Properties.Vars.Items.clear();
    for (const char* v : c.vars) ed.Script().Properties.Vars.Items.push_back({QLatin1String(v), VAR_STRING, {}, {}, {}});
    QFile::remove(dir.path() + QStringLiteral("/bad.xml"));
    EXPECT_FALSE(ed.SaveProjectTo(dir.path() + QStringLiteral("/bad.xml")));
    EXPECT_EQ(lastMessage(), QLatin1String(c.message));
    EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/bad.xml")));
  }
  ed.SetModified(false);
}

TEST_F(ScheduleWindow, SaveAsOnTheSystemCutsTheNameAndMovesTheWorkingFolder) {
  auto* ed = new TfrmAAEdit;
  const QString work = AA_ProjectWorkDir(QStringLiteral("Short"));
  ed->StartNewProject(QStringLiteral("Short"), work);
  TDialogAction* bye = ed->Script().Dialogs.GetDialog(0)->ActList.Add(std::make_unique<TDialogAction>(1));
  bye->Action = atDisconnect;
  bye->Choice = QStringLiteral("1");
  {
    QFile wav(work + QStringLiteral("hello.wav"));
    ASSERT_TRUE(wav.open(QIODevice::WriteOnly));
    wav.write("RIFF");
  }
  const QString longName = QStringLiteral("A_very_long_project_name_of_forty_chars");
  QTimer::singleShot(0, ed, [&] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<TfrmAASaveProject*>(top); d && d->isVisible()) {
        d->SetSaveAsFileName(longName);
        d->SPResult = spSaveAs;
        d->accept();
      }
  });
  ed->ProjectSaveAs();
  const QString cut = longName.left(32);
  EXPECT_EQ(ed->Script().Name, cut);
  EXPECT_TRUE(ed->ProjectDir().endsWith(cut + QLatin1Char('/'))) << ed->ProjectDir().toStdString();
  EXPECT_TRUE(QFileInfo::exists(ed->ProjectDir() + QStringLiteral("hello.wav")));
  EXPECT_FALSE(QFileInfo::exists(work)) << "the old working folder goes";
  EXPECT_TRUE(VelmGetFileListUser(cut).contains(cut + QStringLiteral(".xml")))
      << ed->CompErrors().FormatErrors(ed->Script()).join(QLatin1Char('|')).toStdString() << SuppressedMessages().join(QLatin1Char('|')).toStdString();
  ed->SetModified(false);
  const QString moved = ed->ProjectDir();
  ed->close();
  delete ed;
}

TEST_F(ScheduleWindow, ARefusedCompileOfAScheduledScriptIsSavedUnderAnotherName) {
  TfrmAAEdit ed;
  const QString work = AA_ProjectWorkDir(QStringLiteral("Shop"));
  ed.StartNewProject(QStringLiteral("Shop"), work);
  TDialogAction* bye = ed.Script().Dialogs.GetDialog(0)->ActList.Add(std::make_unique<TDialogAction>(1));
  bye->Action = atDisconnect;
  bye->Choice = QStringLiteral("1");
  ASSERT_TRUE(ed.ProjectSave());
  // A schedule of the auto attendant runs it.
  {
    CentralLists().AA_Projects->Clear();
    TfrmAAScheduler w;
    w.show();
    settle(50);
    ASSERT_TRUE(Utc::find(&w, "AA", QStringLiteral("Reception")));
    Utc::command(&w, "Add", "", [](QWidget* d) { fillSchedule(d, QStringLiteral("Daytime"), QStringLiteral("Shop"), "8:00", "17:30"); });
    ASSERT_EQ(Utc::command(&w, "Apply"), 0);
  }
  // Now the builder refuses it: "Save Script As..." opens with the error; the scheduled name is
  // refused with the schedule's auto attendant, another one takes the sources.
  bye->Choice.clear();
  ed.SetModified(true);
  QStringList labels;
  int round = 0;
  QTimer driver;
  driver.setInterval(20);
  QObject::connect(&driver, &QTimer::timeout, [&] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<TfrmAASaveProject*>(top); d && d->isVisible()) {
        labels << (d->ErrorLabel->isVisible() ? d->ErrorLabel->text() : QString());
        d->SetSaveAsFileName(round++ == 0 ? QStringLiteral("Shop") : QStringLiteral("ShopDraft"));
        d->SPResult = spSaveAs;
        d->accept();
      }
  });
  driver.start();
  const int before = int(SuppressedMessages().size());
  EXPECT_FALSE(ed.ProjectSave());
  driver.stop();
  EXPECT_EQ(labels, (QStringList{QStringLiteral("Project can not be uploaded due to errors!"),
                                 QStringLiteral("Project can not be uploaded due to errors!")}));
  EXPECT_TRUE(SuppressedMessages().mid(before).contains(
      QStringLiteral("You can not overwrite a script which is currently used in the schedule \"Reception\".\r\nPlease, choose another script name.")))
      << SuppressedMessages().mid(before).join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(ed.Script().Name, QStringLiteral("ShopDraft"));
  EXPECT_FALSE(ed.IsModified());
  const QStringList draft = VelmGetFileListUser(QStringLiteral("ShopDraft"));
  EXPECT_TRUE(draft.contains(QStringLiteral("ShopDraft.xml")));
  EXPECT_FALSE(draft.contains(QStringLiteral("ShopDraft.vxml")));
  EXPECT_TRUE(VelmGetFileListUser(QStringLiteral("Shop")).contains(QStringLiteral("Shop.vxml")));  // the scheduled one stays
  ed.SetModified(false);
}

// "Save Script As..." offers the project's file in the folder a project was last saved to locally
// (at first a folder of the project's name in the documents folder) and remembers the folder the
// user chose; the project manager's "&Local Files" starts there too.
TEST_F(ScheduleWindow, SaveAsOffersTheFolderLastSavedToAndRemembersTheChosenOne) {
  SetOption(&TVelmOptions::optAA_LastDirectory, QString());
  QTemporaryDir dir;
  auto* ed = new TfrmAAEdit;
  ed->StartNewProject(QStringLiteral("Ledger"), AA_ProjectWorkDir(QStringLiteral("Ledger")));
  ed->show();
  settle(50);
  auto* bar = ed->findChild<QToolBar*>();
  ASSERT_TRUE(bar);
  QStringList offered;
  int round = 0;
  const QString chosen = dir.path() + QStringLiteral("/books/Ledger.xml");
  QTimer driver;
  driver.setInterval(20);
  QObject::connect(&driver, &QTimer::timeout, [&] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<TfrmAASaveProject*>(top); d && d->isVisible()) {
        offered << d->edSaveLocal->text();
        if (round++ == 0) {
          QTest::mouseClick(d->rbSaveLocal, Qt::LeftButton, {}, QPoint(4, d->rbSaveLocal->height() / 2));
          d->edSaveLocal->selectAll();
          QTest::keyClicks(d->edSaveLocal, chosen);
          QTest::mouseClick(d->btSave, Qt::LeftButton);
        } else {
          QTest::mouseClick(d->btCancel, Qt::LeftButton);
        }
      }
  });
  driver.start();
  QTest::mouseClick(bar->widgetForAction(ed->actFileSaveAs), Qt::LeftButton);
  QTest::mouseClick(bar->widgetForAction(ed->actFileSaveAs), Qt::LeftButton);
  driver.stop();
  ASSERT_EQ(offered.size(), 2);
  EXPECT_EQ(offered[0], GetAADefaultDir() + QStringLiteral("Ledger/Ledger.xml"));
  EXPECT_TRUE(GetAADefaultDir().endsWith(QLatin1Char('/')));
  EXPECT_TRUE(QFileInfo::exists(chosen));
  EXPECT_EQ(AA_LastDirectory(), dir.path() + QStringLiteral("/books/"));
  EXPECT_EQ(offered[1], chosen) << "the folder chosen the first time";
  // The toolbar's "&Open Script" has no command.
  QAction* open = nullptr;
  for (QAction* a : bar->actions())
    if (a->text() == QLatin1String("&Open Script")) open = a;
  ASSERT_TRUE(open);
  EXPECT_EQ(bar->actions().indexOf(open), 0);
  EXPECT_FALSE(open->isEnabled());
  ed->SetModified(false);
  ed->close();
  delete ed;
  SetOption(&TVelmOptions::optAA_LastDirectory, QString());
}

TEST_F(ScheduleWindow, TheScriptEditorOfTheMainWindowReopensTheRememberedProject) {
  {
    TfrmAAEdit ed;
    ed.StartNewProject(QStringLiteral("Kept"), AA_ProjectWorkDir(QStringLiteral("Kept")));
    ASSERT_TRUE(ed.AddDialog(QStringLiteral("Hours")));
    TDialogAction* bye = ed.Script().Dialogs.GetDialog(0)->ActList.Add(std::make_unique<TDialogAction>(1));
    bye->Action = atGoto;
    bye->Choice = QStringLiteral("1");
    bye->ParamRec.DialogName = QStringLiteral("Hours");
    TDialogAction* end = ed.Script().Dialogs.GetDialogByName(QStringLiteral("Hours"))->ActList.Add(std::make_unique<TDialogAction>(1));
    end->Action = atDisconnect;
    end->Choice = QStringLiteral("1");
    ed.Script().Dialogs.RebuildTree();
    ASSERT_TRUE(ed.ProjectSave()) << ed.CompErrors().FormatErrors(ed.Script()).join(QLatin1Char('|')).toStdString();
    ed.SaveProjectNameToIni();
    ed.close();
  }
  EXPECT_EQ(SafeReadStringSetting(QStringLiteral("TfrmAAEdit"), QStringLiteral("AAProjectName")), QStringLiteral("Kept"));
  const auto descriptionsOfKept = [] {
    TAAProjectList onSystem;
    onSystem.Velm_GetDescriptions();
    int n = 0;
    for (int i = 0; i < onSystem.DescriptionCount(); ++i) n += onSystem.Descriptions(i)->Path == QLatin1String("Kept");
    return n;
  };
  EXPECT_EQ(descriptionsOfKept(), 1);
  {
    SafeWriteStringSetting(QStringLiteral("TfrmAAEdit"), QStringLiteral("AAProjectName"), QStringLiteral("Kept"));
    // As in a program that has not shown the project list yet.
    CentralLists().AA_Projects->Clear();
    TfrmAAEdit ed;
    EXPECT_TRUE(ed.OpenLastProject());
    EXPECT_EQ(ed.Script().Name, QStringLiteral("Kept"));
    EXPECT_EQ(ed.Script().Dialogs.Count(), 2);
    EXPECT_FALSE(ed.IsModified());
    // Saving again keeps the project's one description, without a message.
    const int before = SuppressedMessages().size();
    ASSERT_TRUE(ed.ProjectSave());
    EXPECT_EQ(descriptionsOfKept(), 1);
    EXPECT_EQ(SuppressedMessages().mid(before), QStringList()) << SuppressedMessages().mid(before).join(QLatin1Char('|')).toStdString();
    ed.close();
  }
  // "Script Editor" opens the editor the program installed only for a project the system still
  // has, found by its exact name; a project removed, a name differing in case, or none
  // remembered opens nothing (no empty "Noname" editor).
  AA_InstallScriptEditor();
  for (const char* remembered : {"Gone", "kept", "KEPT", ""}) {
    SCOPED_TRACE(remembered);
    SafeWriteStringSetting(QStringLiteral("TfrmAAEdit"), QStringLiteral("AAProjectName"), QLatin1String(remembered));
    EXPECT_EQ(TWindowRegistry::Invoke(QStringLiteral("TfrmAAEdit"), nullptr), nullptr);
    for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_FALSE(w->inherits("TfrmAAEdit") && w->isVisible());
  }
  // The reopen takes the project manager's list: without the view right for scripts (and no
  // user record listing "Kept") the remembered project is not offered, so nothing opens.
  SafeWriteStringSetting(QStringLiteral("TfrmAAEdit"), QStringLiteral("AAProjectName"), QStringLiteral("Kept"));
  {
    const TLoggedAdminProfile saved = Globals().CurrLogUsrAdminProfile;
    Globals().CurrLogUsrAdminProfile = TLoggedAdminProfile{};
    EXPECT_EQ(TWindowRegistry::Invoke(QStringLiteral("TfrmAAEdit"), nullptr), nullptr);
    Globals().CurrLogUsrAdminProfile = saved;
  }
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_FALSE(w->inherits("TfrmAAEdit") && w->isVisible());
  // With the right it opens.
  QWidget* reopened = TWindowRegistry::Invoke(QStringLiteral("TfrmAAEdit"), nullptr);
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(static_cast<TfrmAAEdit*>(reopened)->Script().Name, QStringLiteral("Kept"));
  reopened->close();
  SafeWriteStringSetting(QStringLiteral("TfrmAAEdit"), QStringLiteral("AAProjectName"), QString());
}

TEST_F(ScheduleWindow, TheInputVariableIsPickedInDialogsAndVariables) {
  TfrmAAEdit ed;
  ed.StartNewProject(QStringLiteral("Browse2"), dir.path() + QStringLiteral("/browse2/"));
  ed.Script().Properties.Vars.Items.push_back({QStringLiteral("account"), VAR_STRING, {}, {}, {}});
  ASSERT_TRUE(ed.AddDialog(QStringLiteral("Sales")));
  ed.SelectDialog(QStringLiteral("Root_dialog"));
  ed.rbVarInput->setChecked(true);
  ed.SetModified(false);
  QString pick = QStringLiteral("account");
  QStringList offered;
  ed.RunDlgSelect = [&](TfrmDlgSelect& d) {
    offered.clear();
    for (QTreeWidgetItemIterator it(d.TreeView); *it; ++it) offered << (*it)->text(0);
    const QList<QTreeWidgetItem*> found = d.TreeView->findItems(pick, Qt::MatchExactly | Qt::MatchRecursive);
    if (!found.isEmpty()) d.TreeView->setCurrentItem(found.first());
    return true;
  };
  ed.btVarBrowse->click();
  EXPECT_TRUE(offered.contains(QStringLiteral("account")));  // variables are offered too
  EXPECT_EQ(ed.CurrentDialog()->VarInput, QStringLiteral("account"));
  EXPECT_EQ(ed.cbVarInput->currentText(), QStringLiteral("account"));
  EXPECT_TRUE(ed.IsModified());
  // The same choice again changes nothing.
  ed.SetModified(false);
  ed.btVarBrowse->click();
  EXPECT_FALSE(ed.IsModified());
  pick = QStringLiteral("Sales");
  ed.btVarBrowse->click();
  EXPECT_EQ(ed.CurrentDialog()->VarInput, QStringLiteral("Sales"));
  EXPECT_TRUE(ed.IsModified());
  ed.SetModified(false);
}

TEST(PromptPlayer, TheProgramsStartInstallsTheSharedPlayerAndTestsKeepTheSilentOne) {
  EXPECT_NE(dynamic_cast<TSilentPlayer*>(&AA_SoundPlayer()), nullptr);
  struct Recorder : ISoundPlayer {
    explicit Recorder(QStringList* played) : Played(played) {}
    bool Play(const QString& file, std::function<void()>, QString&) override {
      *Played << file;
      return true;
    }
    void Stop() override {}
    bool IsPlaying() const override { return false; }
    QStringList* Played;
  };
  QStringList played;
  SetSoundPlayerFactory([&played] { return std::make_unique<Recorder>(&played); });
  for (const auto& install : StartupHooks().ProgramStart) install();
  QString error;
  EXPECT_TRUE(AA_SoundPlayer().Play(QStringLiteral("/prompts/welcome.wav"), {}, error));
  EXPECT_EQ(played, QStringList{QStringLiteral("/prompts/welcome.wav")});
  SetSoundPlayerFactory({});
  AA_SetSoundPlayer(std::make_unique<TSilentPlayer>());
}

// ---- schedules stored before, the scheduler's close ---------------------------------------------

TEST_F(ScheduleWindow, StoredSchedulesAreReordered) {
  {
    TfrmAAScheduler w;
    w.show();
    settle(20);
    ASSERT_TRUE(Utc::find(&w, "AA", QStringLiteral("Reception")));
    Utc::command(&w, "Add", "", [](QWidget* d) { fillSchedule(d, QStringLiteral("Office"), QStringLiteral("Main"), "8:00", "17:30"); });
    Utc::command(&w, "Add", "", [](QWidget* d) { fillSchedule(d, QStringLiteral("Lunch"), QStringLiteral("Main"), "12:00", "13:00"); });
    ASSERT_EQ(Utc::command(&w, "Apply"), 0);
    ASSERT_FALSE(w.IsModified());
  }
  // Both are stored now; the second moves above the first.
  TfrmAAScheduler w;
  w.show();
  settle(20);
  ASSERT_TRUE(Utc::find(&w, "AA", QStringLiteral("Reception")));
  ASSERT_EQ(w.ScheduleList()->Count(), 2);
  ASSERT_TRUE(Utc::find(&w, "ScheduleName", QStringLiteral("Lunch")));
  w.aMoveUp->trigger();
  const int before = int(SuppressedMessages().size());
  ASSERT_EQ(Utc::command(&w, "Apply"), 0);
  EXPECT_TRUE(SuppressedMessages().mid(before).isEmpty()) << SuppressedMessages().mid(before).join(QLatin1Char('\n')).toStdString();
  EXPECT_FALSE(w.IsModified());
  TfrmAAScheduler again;
  again.show();
  settle(20);
  ASSERT_TRUE(Utc::find(&again, "AA", QStringLiteral("Reception")));
  ASSERT_EQ(again.ScheduleList()->Count(), 2);
  EXPECT_EQ(again.ScheduleList()->Records(0)->Name, QStringLiteral("Lunch"));
  EXPECT_EQ(again.ScheduleList()->Records(1)->Name, QStringLiteral("Office"));
}

TEST_F(ScheduleWindow, ClosingTheSchedulerWithChangesAsksAndKeepsItsPage) {
  {
    auto* w = new TfrmAAScheduler;
    w->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<TfrmAAScheduler> alive(w);
    w->show();
    settle(20);
    ASSERT_TRUE(Utc::find(w, "AA", QStringLiteral("Reception")));
    Utc::command(w, "Add", "", [](QWidget* d) { fillSchedule(d, QStringLiteral("Office"), QStringLiteral("Main"), "8:00", "17:30"); });
    ASSERT_TRUE(w->IsModified());
    w->Pages->setCurrentIndex(1);
    const int before = int(SuppressedMessages().size());
    w->close();  // the test mode answers Yes: the changes go
    settle(20);
    EXPECT_EQ(SuppressedMessages().mid(before), QStringList{QStringLiteral("Discard Changes?")});
    EXPECT_TRUE(alive.isNull());
  }
  EXPECT_TRUE(storedTexts().empty());
  // The next window opens on the page the last one showed.
  TfrmAAScheduler again;
  again.show();
  settle(20);
  EXPECT_EQ(again.Pages->currentIndex(), 1);
  again.Pages->setCurrentIndex(0);
  again.close();
}

// ---- the script editor's saves --------------------------------------------------------------------

namespace {

// Writes a prompt in the system's format.
void writePrompt(const QString& path, int samples = 800) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(aatest::UlawPrompt(samples));
}

QStringList sortedRemote(const QString& project) {
  QStringList l = VelmGetFileListUser(project);
  l.sort();
  return l;
}

}  // namespace

TEST_F(ScheduleWindow, SavingSendsEveryPromptFileOfTheFolderAndDropsWhatTheProjectNoLongerHas) {
  TfrmAAEdit ed;
  const QString work = AA_ProjectWorkDir(QStringLiteral("Keeper"));
  ASSERT_FALSE(work.isEmpty());
  ed.StartNewProject(QStringLiteral("Keeper"), work);
  ed.show();
  settle(20);
  Utc::command(&ed, "SelectBox", "Root_dialog");
  addKeyedAction(ed);
  // One prompt file the project uses, one it does not use, and a speech prompt it does not use.
  for (const char* f : {"used.wav", "spare.wav", "spoken.wav"}) writePrompt(work + QLatin1String(f));
  ASSERT_TRUE(TTTS_Manager::WriteTTSDescFile(work + QStringLiteral("spoken.desc"), QStringLiteral("Hi"), QStringLiteral("en-us")));
  TMsgItem used;
  used.MsgType = msgLocalFile;
  used.Path = QStringLiteral("used.wav");
  ed.Script().Dialogs.GetDialog(0)->Prompt.AddMsg(used);
  ed.actFileSave->trigger();
  ASSERT_FALSE(ed.IsModified()) << ed.CompErrors().FormatErrors(ed.Script()).join(QLatin1Char('\n')).toStdString();
  const QStringList all{QStringLiteral("Keeper.vxml"), QStringLiteral("Keeper.xml"), QStringLiteral("spare.wav"),
                        QStringLiteral("spoken.desc"), QStringLiteral("spoken.wav"), QStringLiteral("used.wav")};
  EXPECT_EQ(sortedRemote(QStringLiteral("Keeper")), all);

  // A file only the system holds, and one removed from the folder, are gone after the next save.
  writePrompt(dir.filePath(QStringLiteral("elsewhere.wav")));
  AA_SendWav(QFile::encodeName(dir.filePath(QStringLiteral("elsewhere.wav"))).constData(), "Keeper/elsewhere.wav");
  ASSERT_TRUE(sortedRemote(QStringLiteral("Keeper")).contains(QStringLiteral("elsewhere.wav")));
  ASSERT_TRUE(QFile::remove(work + QStringLiteral("spare.wav")));
  ed.SetModified(true);
  ed.actFileSave->trigger();
  ASSERT_FALSE(ed.IsModified());
  QStringList without = all;
  without.removeAll(QStringLiteral("spare.wav"));
  EXPECT_EQ(sortedRemote(QStringLiteral("Keeper")), without);
}

TEST_F(ScheduleWindow, CompileVoiceXMLUploadsTheProjectFileThatWasOpened) {
  QTemporaryDir local;
  TAAScript s;
  s.Name = QStringLiteral("Office");
  TDialogRecord* root = s.AddDialog(QStringLiteral("Root_dialog"));
  TDialogAction* a = root->ActList.Add(std::make_unique<TDialogAction>(1));
  a->Choice = QStringLiteral("1");
  a->Action = atDisconnect;
  s.Dialogs.RebuildTree();
  const QString file = local.filePath(QStringLiteral("Office.v2.xml"));
  QString error;
  ASSERT_TRUE(AA_SaveProjectFile(file, s, error)) << error.toStdString();
  TfrmAAEdit ed;
  ASSERT_TRUE(ed.LoadProjectFrom(file, false));
  EXPECT_EQ(ed.CurProjFileName(), QFileInfo(file).absoluteFilePath());
  const int before = int(SuppressedMessages().size());
  ed.aCompileVXML->trigger();
  EXPECT_FALSE(SuppressedMessages().mid(before).contains(QStringLiteral("Project can not be uploaded due to errors!")))
      << ed.CompErrors().FormatErrors(ed.Script()).join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(sortedRemote(QStringLiteral("Office")), (QStringList{QStringLiteral("Office.v2.xml"), QStringLiteral("Office.vxml")}));
  const QByteArray fetched = fetchUserFile(dir.path(), QStringLiteral("Office/Office.v2.xml"));
  EXPECT_TRUE(fetched.startsWith("<Project Name=\"Office\"")) << fetched.left(200).toStdString();
}

TEST_F(ScheduleWindow, ASaveDoesNotStartWhileOneRuns) {
  TfrmAAEdit ed;
  const QString work = AA_ProjectWorkDir(QStringLiteral("Once"));
  ed.StartNewProject(QStringLiteral("Once"), work);
  ed.show();
  settle(20);
  Utc::command(&ed, "SelectBox", "Root_dialog");
  addKeyedAction(ed);
  int saves = 0;
  ed.OnFileSaveNotify = [&] { ++saves; };
  // The transfers let pending events run: a second press of each command comes in meanwhile.
  bool offDuringSave = true;
  QTimer::singleShot(0, &ed, [&] {
    for (QAction* a : {ed.actFileSave, ed.actFileSaveAs, ed.aProperties, ed.aCompileVXML}) {
      offDuringSave = offDuringSave && !a->isEnabled();
      a->trigger();
    }
  });
  ed.actFileSave->trigger();
  EXPECT_TRUE(offDuringSave);
  EXPECT_EQ(saves, 1);
  EXPECT_FALSE(ed.IsModified());
  EXPECT_TRUE(ed.actFileSave->isEnabled());
  EXPECT_TRUE(ed.aProperties->isEnabled());
}

TEST_F(ScheduleWindow, FractionalTimeoutsAreShownAndKeptAsStored) {
  QTemporaryDir local;
  TAAScript s;
  s.Name = QStringLiteral("Slow");
  s.Properties.TimeOut1 = 1.5;
  s.Properties.TimeOut2 = 7.25;
  TDialogRecord* root = s.AddDialog(QStringLiteral("Root_dialog"));
  root->TimeOut1 = 2.5;
  root->TimeOut2 = 4;
  s.Dialogs.RebuildTree();
  const QString file = local.filePath(QStringLiteral("Slow.xml"));
  QString error;
  ASSERT_TRUE(AA_SaveProjectFile(file, s, error));
  TfrmAAEdit ed;
  ASSERT_TRUE(ed.LoadProjectFrom(file, false));
  ed.show();
  Utc::command(&ed, "SelectBox", "Root_dialog");
  EXPECT_EQ(ed.edTimeOut1->text(), QStringLiteral("2.5"));
  EXPECT_EQ(ed.edTimeOut2->text(), QStringLiteral("4"));
  // The properties change elsewhere; the project's timeouts stay.
  QTimer::singleShot(0, &ed, [] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* p = qobject_cast<TfrmProperties*>(top); p && p->isVisible()) {
        EXPECT_EQ(p->edTimeout1->text(), QStringLiteral("1.5"));
        EXPECT_EQ(p->edTimeout2->text(), QStringLiteral("7.25"));
        QTest::mouseClick(p->chInterruptable, Qt::LeftButton);
        p->edTimeout1->setFocus();
        p->chInterruptable->setFocus();  // leaving the timeout keeps it
        QTest::mouseClick(p->btApply, Qt::LeftButton);
        p->reject();
      }
  });
  ed.aProperties->trigger();
  EXPECT_EQ(ed.Script().Properties.TimeOut1, 1.5);
  EXPECT_EQ(ed.Script().Properties.TimeOut2, 7.25);
  ASSERT_TRUE(ed.SaveProjectTo(file));
  TAAScript back;
  ASSERT_TRUE(AA_LoadProjectFile(file, back, error));
  EXPECT_EQ(back.Dialogs.GetDialog(0)->TimeOut1, 2.5);
  EXPECT_EQ(back.Properties.TimeOut2, 7.25);
  ed.SetModified(false);
}

TEST_F(ScheduleWindow, AProjectOpenAlreadyComesToTheFrontAndKeepsItsFolder) {
  // A project on the system.
  {
    TAAScript s;
    s.Name = QStringLiteral("Twice");
    s.AddDialog(QStringLiteral("Root_dialog"));
    s.Dialogs.RebuildTree();
    const QString work = AA_ProjectWorkDir(QStringLiteral("Twice"));
    QString error;
    ASSERT_TRUE(AA_SaveProjectFile(work + QStringLiteral("Twice.xml"), s, error));
    ASSERT_TRUE(AA_UploadProject(QStringLiteral("Twice"), AA_ProjectFiles(s, work, false), {}, error)) << error.toStdString();
    AA_CleanUpWorkDir(QStringLiteral("Twice"));
  }
  AA_InstallScriptEditor();
  TfrmProjectMgr mgr;
  mgr.show();
  settle(20);
  auto editors = [] {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) n += qobject_cast<TfrmAAEdit*>(w) && w->isVisible();
    return n;
  };
  const int before = editors();
  ASSERT_TRUE(Utc::set(&mgr, "", QStringLiteral("Twice")));
  mgr.aEdit->trigger();
  ASSERT_EQ(editors(), before + 1);
  TfrmAAEdit* ed = FindOpenedProject(QStringLiteral("twice"));
  ASSERT_NE(ed, nullptr);
  writePrompt(ed->ProjectDir() + QStringLiteral("recorded.wav"));
  ed->SetModified(true);
  mgr.aEdit->trigger();
  EXPECT_EQ(editors(), before + 1);
  EXPECT_EQ(FindOpenedProject(QStringLiteral("Twice")), ed);
  EXPECT_TRUE(QFile::exists(ed->ProjectDir() + QStringLiteral("recorded.wav")));
  // Another editor cannot save under the name of the open project.
  TfrmAAEdit other;
  other.StartNewProject(QStringLiteral("Other"), AA_ProjectWorkDir(QStringLiteral("Other")));
  QTimer::singleShot(0, &other, [] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<TfrmAASaveProject*>(top); d && d->isVisible()) {
        Utc::set(d, "SaveOnVelm", QStringLiteral("Twice"));
        Utc::command(d, "Save");
        EXPECT_EQ(lastMessage(), QStringLiteral("Project \"Twice\" is already opened in another window!\r\nPlease, close that window and try to save again."));
        EXPECT_TRUE(d->isVisible());
        d->reject();
      }
  });
  other.actFileSaveAs->trigger();
  EXPECT_EQ(other.Script().Name, QStringLiteral("Other"));
  other.SetModified(false);
  ed->SetModified(false);
  ed->close();
  AA_SetEditorOpener({});
}

// ---- the system's language and system prompts --------------------------------------------------------

TEST_F(ScheduleWindow, ProjectsTakeTheSystemLanguage) {
  storeSettings<KDB_Settings::TLocalSettings>(&KDB_Settings::TSettingsModule::Clone_local_settings,
                                              [](KDB_Settings::TLocalSettings& l) { l.Language = 201; });
  {
    TfrmAAEdit ed;
    ed.StartNewProject(QStringLiteral("Seoul"), AA_ProjectWorkDir(QStringLiteral("Seoul")));
    EXPECT_EQ(ed.Script().Properties.CurrentLanguage, 201);
    TfrmActionEd action(ed.Script(), nullptr);
    EXPECT_FALSE(action.IsActionAllowed(atDialByName));
    ed.SetModified(false);
  }
  // System prompts are offered, fetched and played in the project's language.
  storeSettings<KDB_Settings::TLocalSettings>(&KDB_Settings::TSettingsModule::Clone_local_settings,
                                              [](KDB_Settings::TLocalSettings& l) { l.Language = 480; });
  TfrmAAEdit ed;
  const QString work = AA_ProjectWorkDir(QStringLiteral("Lang"));
  ed.StartNewProject(QStringLiteral("Lang"), work);
  ed.show();
  settle(20);
  Utc::command(&ed, "SelectBox", "Root_dialog");
  const QStringList offered = WAV_VelmGetFileListByLanguage(480);
  ASSERT_FALSE(offered.isEmpty());
  QTimer::singleShot(0, &ed, [&] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<TfrmEditMessage*>(top); d && d->isVisible()) {
        Utc::set(d, "Type", QStringLiteral("System Prompt"));
        QStringList listed;
        for (int i = 0; i < d->cbMessage->count(); ++i) listed << d->cbMessage->itemText(i);
        EXPECT_EQ(listed, offered);
        Utc::set(d, "File", offered[0]);
        QTest::mouseClick(d->OkBtn, Qt::LeftButton);
      }
  });
  QTest::mouseClick(ed.FramePrompts->btAdd, Qt::LeftButton);
  ASSERT_EQ(ed.Script().Dialogs.GetDialog(0)->Prompt.Count(), 1);
  const int before = int(SuppressedMessages().size());
  QTest::mouseClick(ed.FramePrompts->btPlay, Qt::LeftButton);
  EXPECT_TRUE(SuppressedMessages().mid(before).isEmpty()) << SuppressedMessages().mid(before).join(QLatin1Char('\n')).toStdString();
  const QString fetched = work + QStringLiteral("System/") + offered[0];
  EXPECT_TRUE(QFile::exists(fetched));
  const QString reference = dir.filePath(QStringLiteral("reference.wav"));
  WAV_VelmRecvByLanguage(offered[0], reference, 480, nullptr, nullptr);
  QFile a(fetched), b(reference);
  ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
  EXPECT_EQ(a.readAll(), b.readAll());
  // Playing shows Stop until the end of the sound; the end shows Play again.
  EXPECT_TRUE(ed.FramePrompts->btStop->isVisible());
  EXPECT_FALSE(ed.FramePrompts->btPlay->isVisible());
  settle(20);
  EXPECT_TRUE(ed.FramePrompts->btPlay->isVisible());
  EXPECT_FALSE(ed.FramePrompts->btStop->isVisible());
  ed.SetModified(false);
}

// ---- speech prompts through the program's own set-up ---------------------------------------------

TEST_F(ScheduleWindow, ASpeechPromptIsMadeAndTheProjectSavedWithEveryPromptFile) {
  if (QStandardPaths::findExecutable(QStringLiteral("espeak-ng")).isEmpty()) GTEST_SKIP() << "espeak-ng is not installed";
  aatest::SpeechService service(QStringLiteral("127.0.0.183"));
  ASSERT_GT(service.port, 0) << "the speech service did not start";
  // The program's own proxy of the system's settings: SOCKS 5 with an account.
  storeSettings<KDB_Settings::TProxyConfig>(&KDB_Settings::TSettingsModule::Clone_proxy, [&](KDB_Settings::TProxyConfig& p) {
    p.ui_proxy->enabled = true;
    p.ui_proxy->protocol = KDB_Settings::TProxyProtocol(2);
    p.ui_proxy->address = service.address();
    p.ui_proxy->port = service.proxyPort;
    p.ui_proxy->auth_enabled = true;
    p.ui_proxy->user_name = QStringLiteral("pxuser");
    p.ui_proxy->password = QStringLiteral("pxpass");
  });
  TTS_Manager().SetSettings(TTTSSettings{});  // the service is not set up yet

  // The project on the system with a prompt file it does not use.
  TfrmAAEdit ed;
  ed.resize(820, 560);
  const QString work = AA_ProjectWorkDir(QStringLiteral("Spoken"));
  ed.StartNewProject(QStringLiteral("Spoken"), work);
  ed.show();
  settle(20);
  Utc::command(&ed, "SelectBox", "Root_dialog");
  addKeyedAction(ed);
  writePrompt(work + QStringLiteral("older.wav"));
  ed.actFileSave->trigger();
  ASSERT_FALSE(ed.IsModified()) << ed.CompErrors().FormatErrors(ed.Script()).join(QLatin1Char('\n')).toStdString();

  // "Add" in the prompt frame, "Text To Speech", "New...": the service is set up, the speakers
  // come, the text is converted and confirmed.
  WindowSteps steps({
      {"TfrmEditMessage",
       [](QWidget* w) {
         auto* d = static_cast<TfrmEditMessage*>(w);
         d->cbType->setCurrentIndex(d->cbType->findText(QStringLiteral("Text To Speech")));
         clickLater(d->btNewFile);
         return true;
       }},
      {"TfrmTTSService",
       [&](QWidget* w) {
         auto* s = static_cast<TfrmTTSService*>(w);
         QTest::keyClicks(s->edMasterServer, service.host());
         QTest::keyClicks(s->edAccount, QStringLiteral("4711"));
         QTest::keyClicks(s->edPassword, QStringLiteral("s3cret"));
         clickLater(s->btOK);
         return true;
       }},
      {"TfrmTTSpeechEdit",
       [](QWidget* w) {
         auto* t = static_cast<TfrmTTSpeechEdit*>(w);
         if (t->cbSpeaker->count() == 0) return false;
         QTest::keyClicks(t->edText, QStringLiteral("Welcome to the office"));
         t->edWavFileName->selectAll();
         QTest::keyClicks(t->edWavFileName, QStringLiteral("hello"));
         QTest::mouseClick(t->btTextToSpeech, Qt::LeftButton);
         EXPECT_TRUE(t->btOK->isEnabled()) << t->stProgress->text().toStdString();
         clickLater(t->btOK);
         return true;
       }},
      {"TfrmEditMessage",
       [](QWidget* w) {
         auto* d = static_cast<TfrmEditMessage*>(w);
         if (d->cbMessage->currentText() != QLatin1String("hello.wav")) return false;
         EXPECT_EQ(d->edText->toPlainText(), QStringLiteral("Welcome to the office"));
         clickLater(d->OkBtn);
         return true;
       }},
  });
  QTest::mouseClick(ed.FramePrompts->btAdd, Qt::LeftButton);
  EXPECT_TRUE(steps.done()) << "stopped at step " << steps.reached() << ": " << lastMessage().toStdString();
  const TMsgList& prompts = ed.Script().Dialogs.GetDialog(0)->Prompt;
  ASSERT_EQ(prompts.Count(), 1);
  EXPECT_EQ(prompts.Items[0].MsgType, msgText);
  EXPECT_EQ(prompts.Items[0].Path, QStringLiteral("hello.wav"));
  settle(20);  // the frame's change message
  EXPECT_TRUE(ed.IsModified());
  EXPECT_TRUE(service.control(QStringLiteral("/proxied")).contains("socks5:pxuser"));

  // Saved: the speech prompt and its description join what the system held.
  ed.actFileSave->trigger();
  ASSERT_FALSE(ed.IsModified()) << ed.CompErrors().FormatErrors(ed.Script()).join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(sortedRemote(QStringLiteral("Spoken")),
            (QStringList{QStringLiteral("Spoken.vxml"), QStringLiteral("Spoken.xml"), QStringLiteral("hello.desc"),
                         QStringLiteral("hello.wav"), QStringLiteral("older.wav")}));

  // "Message Files", "&Edit" on the speech file: its row, the prompt's text and the saved project
  // carry the new text.
  const auto rowOf = [](TfrmMsgList* files, const QString& start) {
    for (int i = 0; i < files->lbLocalMsgList->count(); ++i)
      if (files->lbLocalMsgList->item(i)->text().startsWith(start)) return i;
    return -1;
  };
  WindowSteps editing({
      {"TfrmMsgList",
       [&](QWidget* w) {
         auto* files = static_cast<TfrmMsgList*>(w);
         const int row = rowOf(files, QStringLiteral("hello.wav"));
         if (row < 0) return false;
         EXPECT_EQ(files->lbLocalMsgList->item(row)->text(), QStringLiteral("hello.wav (Welcome to the office)"));
         QTest::mouseClick(files->lbLocalMsgList->viewport(), Qt::LeftButton, {},
                           files->lbLocalMsgList->visualItemRect(files->lbLocalMsgList->item(row)).center());
         EXPECT_EQ(files->btModify->text(), QStringLiteral("&Edit"));
         clickLater(files->btModify);
         return true;
       }},
      {"TfrmTTSpeechEdit",
       [](QWidget* w) {
         auto* t = static_cast<TfrmTTSpeechEdit*>(w);
         if (t->cbSpeaker->count() == 0) return false;
         EXPECT_EQ(t->edText->toPlainText(), QStringLiteral("Welcome to the office"));
         t->edText->selectAll();
         QTest::keyClicks(t->edText, QStringLiteral("Welcome to the shop"));
         QTest::mouseClick(t->btTextToSpeech, Qt::LeftButton);  // an overwrite question is answered Yes
         EXPECT_TRUE(t->btOK->isEnabled()) << t->stProgress->text().toStdString();
         clickLater(t->btOK);
         return true;
       }},
      {"TfrmMsgList",
       [&](QWidget* w) {
         auto* files = static_cast<TfrmMsgList*>(w);
         const int row = rowOf(files, QStringLiteral("hello.wav"));
         if (QApplication::activeModalWidget() != files || row < 0 ||
             files->lbLocalMsgList->item(row)->text() != QLatin1String("hello.wav (Welcome to the shop)"))
           return false;
         clickLater(files->btClose);
         return true;
       }},
  });
  ed.aMsgFiles->trigger();
  EXPECT_TRUE(editing.done()) << "stopped at step " << editing.reached() << ": " << lastMessage().toStdString();
  ASSERT_NE(prompts.Items[0].TTSRecord, nullptr);
  EXPECT_EQ(prompts.Items[0].TTSRecord->Text, QStringLiteral("Welcome to the shop"));
  ed.SetModified(true);
  ed.actFileSave->trigger();
  ASSERT_FALSE(ed.IsModified()) << ed.CompErrors().FormatErrors(ed.Script()).join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(fetchUserFile(dir.path(), QStringLiteral("Spoken/Spoken.xml")).contains("Text=\"Welcome to the shop\""));

  // In call-group mode the speech prompt goes to the call-group prompt area, and Play fetches
  // the file from there.
  QTemporaryDir acdFolder;
  TMsgList acdFiles;
  TfrmEditMessage acd;
  acd.SetAAProject(nullptr, acdFolder.path() + QLatin1Char('/'));
  acd.SetMsgList(&acdFiles);
  acd.SetMsgType(msgText);
  acd.show();
  WindowSteps acdSteps({{"TfrmTTSpeechEdit", [](QWidget* w) {
                           auto* t = static_cast<TfrmTTSpeechEdit*>(w);
                           if (t->cbSpeaker->count() == 0) return false;
                           EXPECT_TRUE(t->IsACDProject());
                           QTest::keyClicks(t->edText, QStringLiteral("Please hold"));
                           t->edWavFileName->selectAll();
                           QTest::keyClicks(t->edWavFileName, QStringLiteral("hold"));
                           QTest::mouseClick(t->btTextToSpeech, Qt::LeftButton);
                           clickLater(t->btOK);
                           return true;
                         }}});
  QTest::mouseClick(acd.btNewFile, Qt::LeftButton);
  EXPECT_TRUE(acdSteps.done());

  const QStringList area = WAV_VelmGetFileList(QString(), FIO_AREA_ACD_USER);
  EXPECT_TRUE(area.contains(QStringLiteral("hold.wav"))) << area.join(QLatin1Char(' ')).toStdString();
  EXPECT_TRUE(area.contains(QStringLiteral("hold.desc"))) << area.join(QLatin1Char(' ')).toStdString();
  EXPECT_EQ(acdFiles.GetItemIndexByPath(QStringLiteral("hold.wav")) >= 0, true);
  EXPECT_EQ(acd.cbMessage->currentText(), QStringLiteral("hold.wav"));
  QFile::remove(acdFolder.filePath(QStringLiteral("hold.wav")));
  const int before = int(SuppressedMessages().size());
  QTest::mouseClick(acd.btPlay, Qt::LeftButton);
  EXPECT_TRUE(SuppressedMessages().mid(before).isEmpty()) << SuppressedMessages().mid(before).join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(QFile::exists(acdFolder.filePath(QStringLiteral("hold.wav"))));
  EXPECT_TRUE(acd.btStop->isVisible());
  settle(20);
  EXPECT_TRUE(acd.btPlay->isVisible());

  // "New &TTS" of the call-group "Message Files" window sends its speech prompt up there too.
  WindowSteps filesSteps({
      {"TfrmMsgList",
       [](QWidget* w) {
         clickLater(static_cast<TfrmMsgList*>(w)->btAddTTS);
         return true;
       }},
      {"TfrmTTSpeechEdit",
       [](QWidget* w) {
         auto* t = static_cast<TfrmTTSpeechEdit*>(w);
         if (t->cbSpeaker->count() == 0) return false;
         EXPECT_TRUE(t->IsACDProject());
         QTest::keyClicks(t->edText, QStringLiteral("Your call is important"));
         t->edWavFileName->selectAll();
         QTest::keyClicks(t->edWavFileName, QStringLiteral("queue"));
         QTest::mouseClick(t->btTextToSpeech, Qt::LeftButton);
         clickLater(t->btOK);
         return true;
       }},
      {"TfrmMsgList",
       [](QWidget* w) {
         auto* f = static_cast<TfrmMsgList*>(w);
         if (!f->lbLocalMsgList->currentItem() || !f->lbLocalMsgList->currentItem()->text().startsWith(QLatin1String("queue.wav")))
           return false;
         EXPECT_EQ(f->btModify->text(), QStringLiteral("&Edit"));
         clickLater(f->btClose);
         return true;
       }},
  });
  QTest::mouseClick(acd.btOpenFile, Qt::LeftButton);
  EXPECT_TRUE(filesSteps.done()) << "stopped at step " << filesSteps.reached() << ": " << lastMessage().toStdString();
  const QStringList withQueue = WAV_VelmGetFileList(QString(), FIO_AREA_ACD_USER);
  EXPECT_TRUE(withQueue.contains(QStringLiteral("queue.wav"))) << withQueue.join(QLatin1Char(' ')).toStdString();
  EXPECT_TRUE(withQueue.contains(QStringLiteral("queue.desc"))) << withQueue.join(QLatin1Char(' ')).toStdString();
  acd.reject();
}

// A double-click on an empty prompt frame opens the prompt dialog for a new local-file prompt.
TEST_F(ScheduleWindow, ADoubleClickOnAnEmptyPromptFrameAddsAPrompt) {
  TAAScript script;
  script.AddDialog(QStringLiteral("Root_dialog"));
  TMsgList files;
  TMsgItem busy;
  busy.MsgType = msgLocalFile;
  busy.Path = QStringLiteral("busy.wav");
  files.AddMsg(busy);
  TAAProjectDef project{&script, &files, dir.path() + QLatin1Char('/'), 0, {}, {}};
  TMsgList prompts;
  TFramePromptEd frame;
  frame.resize(420, 240);
  frame.SetProjectDef(&project);
  frame.SetPromptList(&prompts);
  frame.show();
  settle(20);
  TMsgType offered = msgUndefined;
  QTimer::singleShot(0, &frame, [&] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<TfrmEditMessage*>(top); d && d->isVisible()) {
        offered = d->GetMsgType();
        Utc::set(d, "File", QStringLiteral("busy.wav"));
        QTest::mouseClick(d->OkBtn, Qt::LeftButton);
      }
  });
  QTest::mouseDClick(frame.ctrPromptList->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
  EXPECT_EQ(offered, msgLocalFile);
  ASSERT_EQ(prompts.Count(), 1);
  EXPECT_EQ(prompts.Items[0].Path, QStringLiteral("busy.wav"));
}

namespace {
// Gives `w` the keyboard focus in its active window, as a user's click would (shortcuts need both).
void focusIn(QWidget* w) {
  w->window()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w->window()));
  w->setFocus();
  QApplication::processEvents();
}

// Runs `f` on the modal window of type T as soon as one is shown.
template <class T>
void onModal(QObject* context, std::function<void(T*)> f) {
  auto* t = new QTimer(context);
  t->setInterval(10);
  QObject::connect(t, &QTimer::timeout, context, [t, f] {
    if (auto* d = qobject_cast<T*>(QApplication::activeModalWidget())) {
      t->stop();
      t->deleteLater();
      f(d);
    }
  });
  t->start();
}

// Right-clicks a row of a prompt frame and picks `entry` from its pop-up menu (nothing when
// empty); returns the menu's entries with whether each was enabled.
QList<std::pair<QString, bool>> promptPopup(TFramePromptEd* frame, int row, const QString& entry) {
  QList<std::pair<QString, bool>> seen;
  QTimer::singleShot(0, frame, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    for (QAction* a : menu->actions()) seen.append({a->text(), a->isEnabled()});
    for (QAction* a : menu->actions())
      if (a->text() == entry) {
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
        return;
      }
    menu->close();
  });
  QWidget* view = frame->ctrPromptList->viewport();
  const QPoint at = row >= 0 ? frame->ctrPromptList->visualItemRect(frame->ctrPromptList->item(row)).center()
                             : QPoint(10, view->height() - 5);
  if (row >= 0) QTest::mouseClick(view, Qt::LeftButton, {}, at);
  QContextMenuEvent ev(QContextMenuEvent::Mouse, at, view->mapToGlobal(at));
  QApplication::sendEvent(view, &ev);
  return seen;
}
}  // namespace

TEST_F(ScheduleWindow, ThePromptFramesPopUpMenuRunsItsActionsAndTheCaptionFollowsTheWindow) {
  TfrmAAEdit ed;
  ed.resize(820, 560);
  ed.StartNewProject(QStringLiteral("Popup"), dir.path() + QStringLiteral("/popup/"));
  TDialogRecord* root = ed.Script().Dialogs.GetDialog(0);
  for (const auto& [type, path] : {std::pair{msgLocalFile, "hello.wav"}, {msgSystem, "goodbye.wav"}}) {
    TMsgItem m;
    m.MsgType = type;
    m.Path = QLatin1String(path);
    root->Prompt.AddMsg(m);
  }
  ed.show();
  ed.SelectDialog(QStringLiteral("Root_dialog"));
  ed.SetModified(false);
  settle(20);
  TFramePromptEd* frame = ed.FramePrompts;
  ASSERT_EQ(frame->ctrPromptList->count(), 2);
  // Each row shows its kind's picture.
  EXPECT_EQ(frame->ctrPromptList->item(0)->icon().cacheKey(), AA_MsgTypeImage(0).cacheKey());
  EXPECT_EQ(frame->ctrPromptList->item(1)->icon().cacheKey(), AA_MsgTypeImage(2).cacheKey());

  // The second row: every entry but "Move Do&wn"; "Move &Up" moves it first.
  const QList<std::pair<QString, bool>> entries = promptPopup(frame, 1, QStringLiteral("Move &Up"));
  const QList<std::pair<QString, bool>> expected = {{"&Add", true},      {"&Edit", true},       {"&Delete", true},
                                                    {"Move &Up", true},  {"Move Do&wn", false}, {"&Play", true}};
  EXPECT_EQ(entries, expected);
  settle(20);
  EXPECT_EQ(root->Prompt.Items[0].Path, QStringLiteral("goodbye.wav"));
  EXPECT_EQ(frame->ctrPromptList->currentRow(), 0);
  EXPECT_TRUE(ed.IsModified());
  promptPopup(frame, 1, QStringLiteral("&Delete"));
  settle(20);
  ASSERT_EQ(root->Prompt.Count(), 1);
  EXPECT_EQ(root->Prompt.Items[0].Path, QStringLiteral("goodbye.wav"));

  // "&Edit" opens the dialog; in the script editor it and the divider read "Prompt".
  QString title;
  onModal<TfrmEditMessage>(frame, [&](TfrmEditMessage* d) {
    title = d->windowTitle();
    QTest::mouseClick(d->btCancel, Qt::LeftButton);
  });
  promptPopup(frame, 0, QStringLiteral("&Edit"));
  EXPECT_EQ(title, QStringLiteral("Prompt"));
  EXPECT_EQ(frame->gbPrompts->title(), QStringLiteral("Prompt"));
  ed.SetModified(false);

  // Elsewhere (an action editor, a call-group window) both read "Message"; a read-only frame
  // offers only what plays.
  TMsgList prompts;
  prompts.AddMsg(root->Prompt.Items[0]);
  TAAScript script;
  script.AddDialog(QStringLiteral("Root_dialog"));
  TMsgList files;
  TAAProjectDef project{&script, &files, dir.path() + QLatin1Char('/'), 0, {}, {}};
  TFramePromptEd other;
  other.SetProjectDef(&project);
  other.SetPromptList(&prompts);
  other.resize(420, 240);
  other.show();
  settle(20);
  title.clear();
  onModal<TfrmEditMessage>(&other, [&](TfrmEditMessage* d) {
    title = d->windowTitle();
    QTest::mouseClick(d->btCancel, Qt::LeftButton);
  });
  QTest::mouseDClick(other.ctrPromptList->viewport(), Qt::LeftButton, {},
                     other.ctrPromptList->visualItemRect(other.ctrPromptList->item(0)).center());
  EXPECT_EQ(title, QStringLiteral("Message"));
  EXPECT_EQ(other.gbPrompts->title(), QStringLiteral("Message"));
  other.SetReadOnly(true);
  const QList<std::pair<QString, bool>> readOnly = promptPopup(&other, 0, QString());
  const QList<std::pair<QString, bool>> onlyPlay = {{"&Add", false},     {"&Edit", false},      {"&Delete", false},
                                                    {"Move &Up", false}, {"Move Do&wn", false}, {"&Play", true}};
  EXPECT_EQ(readOnly, onlyPlay);
}

TEST_F(ScheduleWindow, ProjectManagerKeysLastProjectDownloadQuestionsAndLocalFiles) {
  // "Office" on the system with a file the system lists but cannot send.
  TAAScript s;
  s.Name = QStringLiteral("Office");
  s.AddDialog(QStringLiteral("Root_dialog"));
  s.Dialogs.RebuildTree();
  QString error;
  const QString source = dir.path() + QStringLiteral("/Office.xml");
  ASSERT_TRUE(AA_SaveProjectFile(source, s, error)) << error.toStdString();
  QFile f(source);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray xml = f.readAll();
  ASSERT_TRUE(sim->files().create_dir(Sim_Files::kFileManager, 5, "Office"));
  ASSERT_TRUE(sim->files().write_file(Sim_Files::kFileManager, 5, "Office/Office.xml", xml.constData(), size_t(xml.size())));
  const std::string area = sim->files().area_folder(Sim_Files::kFileManager, 5);
  QFile broken(QString::fromStdString(area) + QStringLiteral("/Office/lost\\gone.wav"));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("RIFF");
  broken.close();

  std::vector<QString> opened;
  AA_SetEditorOpener([&](const QString& file, bool) {
    opened.push_back(file);
    return true;
  });
  SetOption(&TVelmOptions::optAA_LastFileName, QStringLiteral("OFFICE"));
  {
    TfrmProjectMgr w;
    w.resize(480, 420);
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    settle(20);
    // The project last chosen is selected again, without regard to case.
    ASSERT_NE(w.SelectedProject(), nullptr);
    EXPECT_EQ(w.SelectedProject()->Name, QStringLiteral("Office"));

    // Enter opens it; the file that fails is reported, the question answered Yes goes on.
    const int before = SuppressedMessages().size();
    focusIn(w.lbRemoteList);
    QTest::keyClick(w.lbRemoteList, Qt::Key_Return);
    const QStringList shown = SuppressedMessages().mid(before);
    ASSERT_EQ(shown.size(), 2) << shown.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Could not download file \"Office/gone.wav\""))) << shown[0].toStdString();
    EXPECT_EQ(shown[1], QStringLiteral("Error occured while copying files.\r\nDo you want to continue download?"));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(QFile::exists(opened[0]));

    // "&Local Files" opens a file of the disk from the folder last used.
    SetOption(&TVelmOptions::optAA_LastDirectory, dir.path());
    QString folder;
    onModal<QFileDialog>(&w, [&](QFileDialog* d) {
      folder = d->directory().absolutePath();
      d->selectFile(source);
      static_cast<QDialog*>(d)->accept();
    });
    QTest::mouseClick(w.btLocalFiles, Qt::LeftButton);
    EXPECT_EQ(folder, QDir(dir.path()).absolutePath());
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(QFileInfo(opened[1]).absoluteFilePath(), QFileInfo(source).absoluteFilePath());

    // Delete asks about the selected project (answered Yes) and removes it; closing keeps the choice.
    SetOption(&TVelmOptions::optAA_LastFileName, QString());
    ASSERT_TRUE(Utc::set(&w, "", QStringLiteral("Office")));
    w.close();
    EXPECT_EQ(SafeReadStringSetting(QStringLiteral("Options"), QStringLiteral("AA_LastFileName")), QStringLiteral("Office"));
    w.show();
    settle(20);
    // Its description goes too; the system refusing that is reported, the project still goes.
    TAAProjectList& projects = *CentralLists().AA_Projects;
    projects.Velm_GetDescriptions();
    StartTransaction();
    ASSERT_GE(projects.AddNewDescAndSave(QStringLiteral("Office"), false).dbID, 0);
    CommitTransaction();
    ASSERT_TRUE(sim->configure("dm_fail", "-5"));
    const int asked = SuppressedMessages().size();
    focusIn(w.lbRemoteList);
    QTest::keyClick(w.lbRemoteList, Qt::Key_Delete);
    const QStringList deleting = SuppressedMessages().mid(asked);
    ASSERT_EQ(deleting.size(), 2) << deleting.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(deleting[0], QStringLiteral("Are you sure you want to delete the project \"Office\"?"));
    EXPECT_EQ(deleting[1], QStringLiteral("Item not found"));
    EXPECT_FALSE(Utc::set(&w, "", QStringLiteral("Office")));
    projects.Velm_GetDescriptions();
    EXPECT_GE(projects.IndexOfDescription(QStringLiteral("Office")), 0) << "the refused commit kept it";
  }

  // A project without files counts as opened after the warning.
  ASSERT_TRUE(sim->files().create_dir(Sim_Files::kFileManager, 5, "Empty"));
  TfrmProjectMgr w;
  w.show();
  settle(20);
  TAAProjectRecord empty;
  empty.Name = QStringLiteral("Empty");
  EXPECT_TRUE(w.DownloadProject(empty, QStringLiteral("Empty")));
  EXPECT_EQ(lastMessage(), QStringLiteral("There're no files to copy in the source project!"));
  AA_SetEditorOpener({});
}

// The main window's reopen of the last project, ended by the user after a failed file: the
// "Copying Files" window stays with "&Close" and its result after the reopen's project manager is
// gone, and frees itself when closed. A project open already, its editor minimised in the main
// window, comes back restored from the project manager.
TEST_F(ScheduleWindow, TheReopensCopyingWindowOutlivesItsManagerAndAMinimisedEditorComesBack) {
  QMainWindow main;
  auto* area = new QMdiArea(&main);
  main.setCentralWidget(area);
  main.setGeometry(140, 90, 900, 640);
  main.show();
  qtvcl::MdiFrame::SetFrame(area);
  struct Unframe {
    ~Unframe() {
      qtvcl::MdiFrame::SetFrame(nullptr);
      AA_SetEditorOpener({});
    }
  } unframe;
  // "Late" on the system: its source, then a file the system lists but cannot send.
  TAAScript s;
  s.Name = QStringLiteral("Late");
  s.AddDialog(QStringLiteral("Root_dialog"));
  s.Dialogs.RebuildTree();
  QString error;
  const QString source = dir.path() + QStringLiteral("/Late.xml");
  ASSERT_TRUE(AA_SaveProjectFile(source, s, error)) << error.toStdString();
  QFile f(source);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray xml = f.readAll();
  ASSERT_TRUE(sim->files().create_dir(Sim_Files::kFileManager, 5, "Late"));
  ASSERT_TRUE(sim->files().write_file(Sim_Files::kFileManager, 5, "Late/Late.xml", xml.constData(), size_t(xml.size())));
  const QString broken = QString::fromStdString(sim->files().area_folder(Sim_Files::kFileManager, 5)) +
                         QStringLiteral("/Late/zz\\gone.wav");
  {
    QFile b(broken);
    ASSERT_TRUE(b.open(QIODevice::WriteOnly));
    b.write("RIFF");
  }
  AA_InstallScriptEditor();
  SafeWriteStringSetting(QStringLiteral("TfrmAAEdit"), QStringLiteral("AAProjectName"), QStringLiteral("Late"));

  // The source comes slowly, so the copying window is up when the next file fails; the error is
  // acknowledged and "Do you want to continue download?" answered No.
  sim->model().add_fault({IPC_File_Transfer_io::IFileAutoAttendant::call_ReadFile, SF_SLOW, 2100});
  utc_mode_reset();  // the boxes are shown and answered by the script
  struct Restore {
    ~Restore() { CMN_Enforce_UTC_Mode(1); }
  } restore;
  QStringList asked;
  qtvcl::DialogRunner::ClearScript();
  qtvcl::DialogRunner::PushScript([&](QDialog* box) {
    asked << static_cast<QMessageBox*>(box)->text();
    return int(QMessageBox::Ok);
  });
  qtvcl::DialogRunner::PushScript([&](QDialog* box) {
    asked << static_cast<QMessageBox*>(box)->text();
    return int(QMessageBox::No);
  });
  EXPECT_EQ(TWindowRegistry::Invoke(QStringLiteral("TfrmAAEdit"), nullptr), nullptr);
  sim->model().clear_faults();
  CMN_Enforce_UTC_Mode(1);
  ASSERT_EQ(asked.size(), 2) << asked.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(asked[0].startsWith(QStringLiteral("Could not download file \"Late/gone.wav\""))) << asked[0].toStdString();
  EXPECT_EQ(asked[1], QStringLiteral("Error occured while copying files.\r\nDo you want to continue download?"));
  // The manager of the reopen is gone, and with it whatever it left to be deleted.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QPointer<TfrmPrjMgrProgress> progress;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* p = qobject_cast<TfrmPrjMgrProgress*>(w); p && p->isVisible()) progress = p;
  ASSERT_TRUE(progress) << "the copying window went with the manager";
  EXPECT_EQ(progress->windowTitle(), QStringLiteral("Copying Files"));
  EXPECT_EQ(progress->btCancel->text(), QStringLiteral("&Close"));
  EXPECT_TRUE(progress->lbResult->isVisible());
  EXPECT_EQ(progress->lbResult->text(), QStringLiteral("Error occured while copying files."));
  QTest::mouseClick(progress->btCancel, Qt::LeftButton);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(progress) << "closed, it frees itself";

  // Without the broken file the project opens from the project manager into the main window.
  ASSERT_TRUE(QFile::remove(broken));
  TfrmProjectMgr w;
  w.resize(480, 420);
  w.show();
  settle(20);
  ASSERT_TRUE(Utc::set(&w, "", QStringLiteral("Late")));
  focusIn(w.lbRemoteList);
  QTest::keyClick(w.lbRemoteList, Qt::Key_Return);
  TfrmAAEdit* ed = FindOpenedProject(QStringLiteral("Late"));
  ASSERT_NE(ed, nullptr);
  auto* sub = qobject_cast<QMdiSubWindow*>(ed->parentWidget());
  ASSERT_NE(sub, nullptr);
  sub->showMinimized();
  QTRY_VERIFY(sub->isMinimized());
  // Opened again, the same editor comes back restored and active.
  focusIn(w.lbRemoteList);
  QTest::keyClick(w.lbRemoteList, Qt::Key_Return);
  EXPECT_EQ(FindOpenedProject(QStringLiteral("Late")), ed);
  EXPECT_FALSE(sub->isMinimized());
  EXPECT_TRUE(ed->isVisible());
  EXPECT_EQ(area->activeSubWindow(), sub);
  int editors = 0;
  for (QMdiSubWindow* other : area->subWindowList()) editors += other->widget() && other->widget()->inherits("TfrmAAEdit");
  EXPECT_EQ(editors, 1);
  ed->SetModified(false);
  sub->close();
  SafeWriteStringSetting(QStringLiteral("TfrmAAEdit"), QStringLiteral("AAProjectName"), QString());
}

TEST_F(ScheduleWindow, MessageFilesAreReplacedAndRenamedThroughTheirDialogsAndPopUpMenu) {
  const QString folder = dir.path() + QStringLiteral("/files/");
  QDir().mkpath(folder);
  TMsgList files;
  for (const char* f : {"menu.wav", "busy.wav"}) {
    writePrompt(folder + QLatin1String(f));
    TMsgItem m;
    m.MsgType = msgLocalFile;
    m.Path = QLatin1String(f);
    files.AddMsg(m);
  }
  const QString outside = dir.path() + QStringLiteral("/outside/");
  QDir().mkpath(outside);
  writePrompt(outside + QStringLiteral("welcome.wav"));
  std::vector<std::pair<QString, QString>> renamed;
  TfrmMsgList w;
  w.LocalMsgs = &files;
  w.RelativePath = folder;
  w.ReferenceCount = [](const QString& f) { return f == QLatin1String("menu.wav") ? 1 : 0; };
  w.RenameReferences = [&](const QString& o, const QString& n) { renamed.emplace_back(o, n); };
  w.resize(420, 300);
  w.SetSelectedFileName(QStringLiteral("busy.wav"));
  w.show();
  settle(20);
  EXPECT_TRUE(w.lbTip->isVisible());
  EXPECT_EQ(w.lbTip->text(), QStringLiteral("-  file is used in the project"));
  EXPECT_EQ(w.lbLocalMsgList->currentItem()->text(), QStringLiteral("busy.wav"));  // no mark in the text
  // The file prompts use carries the usage mark left of its type picture; the other has room for it.
  const auto markAt = [&](int row) {
    const QImage shot = w.lbLocalMsgList->item(row)->icon().pixmap(QSize(34, 16)).toImage();
    return qAlpha(shot.pixel(8, 8)) > 0;
  };
  EXPECT_TRUE(markAt(0));   // menu.wav
  EXPECT_FALSE(markAt(1));  // busy.wav
  compare(&w, QStringLiteral("aa-message-files-used"));

  // Picks a file in the file dialog the next command opens.
  const auto choose = [&](const QString& file) {
    onModal<QFileDialog>(&w, [file](QFileDialog* d) {
      d->selectFile(file);
      static_cast<QDialog*>(d)->accept();
    });
  };
  // "&Replace" from the pop-up menu: a file of the folder itself is refused after the question.
  const auto popup = [&](const QString& entry) {
    QTimer::singleShot(0, &w, [entry] {
      if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
        for (QAction* a : menu->actions())
          if (a->text() == entry) QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
    });
    QWidget* view = w.lbLocalMsgList->viewport();
    const QPoint at = w.lbLocalMsgList->visualItemRect(w.lbLocalMsgList->currentItem()).center();
    QContextMenuEvent ev(QContextMenuEvent::Mouse, at, view->mapToGlobal(at));
    QApplication::sendEvent(view, &ev);
  };
  choose(folder + QStringLiteral("busy.wav"));
  popup(QStringLiteral("&Replace"));
  const QStringList shown = SuppressedMessages();
  ASSERT_GE(shown.size(), 2);
  EXPECT_EQ(shown[shown.size() - 2], QStringLiteral("Are you sure you want to overwrite file \"busy.wav\"?"));
  EXPECT_EQ(shown.last(), QStringLiteral("Can not overwrite itself!"));
  EXPECT_TRUE(QFile::exists(folder + QStringLiteral("busy.wav")));

  // Another name replaces the file and every prompt that used it.
  choose(outside + QStringLiteral("welcome.wav"));
  QTest::mouseClick(w.btModify, Qt::LeftButton);
  EXPECT_EQ(lastMessage(), QStringLiteral("This change will replace all messages \"busy.wav\"\r\nwith \"%1\"\r\n"
                                          "Are you sure you want to make these changes?")
                               .arg(outside + QStringLiteral("welcome.wav")));
  EXPECT_TRUE(QFile::exists(folder + QStringLiteral("welcome.wav")));
  EXPECT_FALSE(QFile::exists(folder + QStringLiteral("busy.wav")));
  ASSERT_EQ(renamed.size(), 1u);
  EXPECT_EQ(renamed[0], std::make_pair(QStringLiteral("busy.wav"), QStringLiteral("welcome.wav")));
  EXPECT_EQ(w.lbLocalMsgList->currentItem()->text(), QStringLiteral("welcome.wav"));

  // "&Rename" opens the name dialog; a taken name asks again.
  QStringList titles;
  QStringList offered;
  int round = 0;
  std::function<void(TfrmDialogName*)> answer = [&](TfrmDialogName* d) {
    titles << d->windowTitle() + QLatin1Char('/') + d->gbName->title();
    offered << d->edDialogName->text();
    d->edDialogName->selectAll();
    QTest::keyClicks(d->edDialogName, round++ == 0 ? QStringLiteral("MENU") : QStringLiteral("hello"));
    QTest::mouseClick(d->OKBtn, Qt::LeftButton);
    if (round == 1) onModal<TfrmDialogName>(&w, answer);
  };
  onModal<TfrmDialogName>(&w, answer);
  popup(QStringLiteral("&Rename"));
  EXPECT_EQ(titles, QStringList({QStringLiteral("Rename Message File/New File Name"), QStringLiteral("Rename Message File/New File Name")}));
  EXPECT_EQ(offered, QStringList({QStringLiteral("welcome.wav"), QStringLiteral("welcome.wav")}));
  EXPECT_TRUE(QFile::exists(folder + QStringLiteral("hello.wav")));
  EXPECT_EQ(w.lbLocalMsgList->currentItem()->text(), QStringLiteral("hello.wav"));
  // "&Play" turns into "&Stop" while the file plays; Stop brings it back.
  QTest::mouseClick(w.btPlay, Qt::LeftButton);
  EXPECT_TRUE(w.btStop->isVisible());
  EXPECT_FALSE(w.btPlay->isVisible());
  QTest::mouseClick(w.btStop, Qt::LeftButton);
  EXPECT_TRUE(w.btPlay->isVisible());
  EXPECT_FALSE(w.btStop->isVisible());
  // A file gone from the folder cannot be renamed.
  QFile::remove(folder + QStringLiteral("hello.wav"));
  EXPECT_EQ(renameByDialog(w, {QStringLiteral("again")}), 1);
  EXPECT_EQ(lastMessage(), QStringLiteral("Could not rename file \"hello.wav\"\r\n"
                                          "Make sure source file exists and you have permissions to rename this file."));
}

TEST_F(ScheduleWindow, HolidaysSortByNameInAnyCaseAndAnswerEnterAndDelete) {
  {
    THolidayList list;
    const struct {
      const char* name;
      QDate from;
    } holidays[] = {{"beta", QDate(2000, 5, 1)}, {"Alpha", QDate(2030, 3, 1)}, {"gamma", QDate(2031, 1, 1)}};
    for (const auto& h : holidays) {
      auto* r = new THolidayRecord;
      r->Name = QLatin1String(h.name);
      r->DateFrom = h.from;
      r->Enabled = true;
      list.AddHolidayRecord(r);
    }
    list.SetHolidayList();
  }
  TFrameHolidaysList frame;
  frame.resize(420, 260);
  frame.InitHolidaysFrame();
  frame.show();
  frame.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
  const auto names = [&] {
    QStringList out;
    for (int i = 0; i < frame.lvHolidays->topLevelItemCount(); ++i) out << frame.lvHolidays->topLevelItem(i)->text(0);
    return out;
  };
  EXPECT_EQ(names(), QStringList({QStringLiteral("beta"), QStringLiteral("Alpha"), QStringLiteral("gamma")}));  // by date
  QHeaderView* header = frame.lvHolidays->header();
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(0) + 10, header->height() / 2));
  EXPECT_EQ(names(), QStringList({QStringLiteral("Alpha"), QStringLiteral("beta"), QStringLiteral("gamma")}));

  // Enter edits the current row: a one-off holiday of 2000 keeps its year.
  focusIn(frame.lvHolidays);
  frame.lvHolidays->setCurrentItem(frame.lvHolidays->topLevelItem(1));
  QDate offered;
  onModal<TfrmHolidayRecord>(&frame, [&](TfrmHolidayRecord* d) {
    offered = d->edDateFrom->date();
    QTest::mouseClick(d->btCancel, Qt::LeftButton);
  });
  QTest::keyClick(frame.lvHolidays, Qt::Key_Return);
  EXPECT_EQ(offered, QDate(2000, 5, 1));

  // Delete removes the selected row without a question.
  focusIn(frame.lvHolidays);
  frame.lvHolidays->setCurrentItem(frame.lvHolidays->topLevelItem(0));
  QTest::keyClick(frame.lvHolidays, Qt::Key_Delete);
  EXPECT_EQ(names(), QStringList({QStringLiteral("beta"), QStringLiteral("gamma")}));
  EXPECT_TRUE(frame.HolidaysModified());
}

namespace {
// The schedule window shown and active with the schedules "Office" (weekdays 8:00-17:30) and,
// unless `count` is 1, "Evening" (18:00-19:00) added.
void showWithSchedules(TfrmAAScheduler& w, int count) {
  w.resize(720, 620);
  w.show();
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  settle(20);
  Utc::command(&w, "Add", "", [](QWidget* d) { fillSchedule(d, QStringLiteral("Office"), QStringLiteral("Main"), "8:00", "17:30"); });
  if (count > 1)
    Utc::command(&w, "Add", "", [](QWidget* d) { fillSchedule(d, QStringLiteral("Evening"), QStringLiteral("Main"), "18:00", "19:00"); });
}
}  // namespace

TEST_F(ScheduleWindow, TheSchedulersPopUpMenuSelectsUnselectsAndTheKeysEditAndDelete) {
  TfrmAAScheduler w;
  showWithSchedules(w, 2);
  ASSERT_EQ(w.ScheduleList()->Count(), 2);
  w.ScheduleList()->Records(1)->Name.clear();  // a schedule stored without a name
  auto* up = w.findChild<QToolButton*>(QStringLiteral("btUp"));
  ASSERT_NE(up, nullptr);
  EXPECT_TRUE(up->isVisible());

  // The calendar page: no Up/Down; a right press selects the schedule under it and opens the menu
  // whose "&Select" lists both schedules of the week, an unnamed one by its position.
  w.Pages->setCurrentIndex(1);
  TFrameCalendarView* cal = w.FrameCalendar;
  cal->SetStartWeekDay(QDate(2026, 3, 1));
  settle(20);
  EXPECT_FALSE(up->isVisible());
  const QPoint at = QPoint(44, 22) + QPoint(int(2.5 * cal->CellWidth()), 10 * cal->CellHeight());
  QStringList entries;
  QStringList selectable;
  QTimer::singleShot(0, &w, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    for (QAction* a : menu->actions())
      if (a->isVisible()) entries << a->text();
    for (QAction* a : w.FocusScheduleMenu->actions()) selectable << a->text();
    for (QAction* a : menu->actions())
      if (a->text() == QLatin1String("&Unselect")) QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
  });
  QTest::mouseClick(cal, Qt::RightButton, {}, at);
  EXPECT_EQ(entries, QStringList({QStringLiteral("&New..."), QStringLiteral("&Edit..."), QStringLiteral("&Delete"),
                                  QStringLiteral("&Unselect"), QStringLiteral("&Select")}));
  EXPECT_EQ(selectable, QStringList({QStringLiteral("Office"), QStringLiteral("Schedule #2")}));
  EXPECT_EQ(cal->FocusedSchedule(), nullptr);  // "&Unselect" cleared it
  EXPECT_FALSE(w.aEdit->isEnabled());
  w.FocusScheduleMenu->actions().at(1)->trigger();
  EXPECT_EQ(cal->FocusedSchedule(), w.ScheduleList()->Records(1));

  // The table page: Enter edits the current schedule, Delete deletes it (asked, answered Yes).
  w.Pages->setCurrentIndex(0);
  settle(20);
  focusIn(w.ScheduleGrid);
  w.ScheduleGrid->setCurrentItem(w.ScheduleGrid->topLevelItem(0));
  QString edited;
  onModal<TfrmScheduleRecord>(&w, [&](TfrmScheduleRecord* d) {
    edited = d->edName->text();
    QTest::mouseClick(d->btCancel, Qt::LeftButton);
  });
  QTest::keyClick(w.ScheduleGrid, Qt::Key_Return);
  EXPECT_EQ(edited, QStringLiteral("Office"));
  focusIn(w.ScheduleGrid);
  QTest::keyClick(w.ScheduleGrid, Qt::Key_Delete);
  EXPECT_EQ(lastMessage(), QStringLiteral("Are you sure you want to delete the schedule \"Office\"?"));
  EXPECT_EQ(w.ScheduleList()->Count(), 1);
}

// The table page's list: a right press on a row selects it and opens the pop-up there, whose
// "&Edit..." edits that row; a left press on another row moves the buttons with it.
TEST_F(ScheduleWindow, TheTablesRightPressSelectsTheRowAndItsPopUpEditsIt) {
  TfrmAAScheduler w;
  showWithSchedules(w, 2);
  ASSERT_EQ(w.FrameTable->AItemCount(), 2);
  w.Pages->setCurrentIndex(0);
  settle(20);
  QTreeWidget* grid = w.ScheduleGrid;
  const QPoint first = grid->visualItemRect(grid->topLevelItem(0)).center();
  const QPoint second = grid->visualItemRect(grid->topLevelItem(1)).center();

  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, first);
  EXPECT_EQ(w.FrameTable->ACurPos(), 0);
  EXPECT_FALSE(w.aMoveUp->isEnabled());
  EXPECT_TRUE(w.aMoveDown->isEnabled());

  QStringList entries;
  QString edited;
  onModal<TfrmScheduleRecord>(&w, [&](TfrmScheduleRecord* d) {
    edited = d->edName->text();
    QTest::mouseClick(d->btCancel, Qt::LeftButton);
  });
  QTimer::singleShot(0, &w, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    for (QAction* a : menu->actions())
      if (a->isVisible()) entries << a->text();
    for (QAction* a : menu->actions())
      if (a->text() == QLatin1String("&Edit...")) QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
  });
  QTest::mousePress(grid->viewport(), Qt::RightButton, {}, second);
  EXPECT_EQ(entries, QStringList({QStringLiteral("&New..."), QStringLiteral("&Edit..."), QStringLiteral("&Delete")}));
  EXPECT_EQ(edited, QStringLiteral("Evening"));
  EXPECT_EQ(w.FrameTable->ACurPos(), 1);
  EXPECT_TRUE(w.aMoveUp->isEnabled());
  EXPECT_FALSE(w.aMoveDown->isEnabled());

  // The keyboard's menu key opens the same pop-up at the current row; the mouse's own
  // context-menu event after a right press opens nothing more.
  int menus = 0;
  QTimer::singleShot(0, &w, [&] {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      ++menus;
      menu->close();
    }
  });
  QContextMenuEvent key(QContextMenuEvent::Keyboard, second);
  QApplication::sendEvent(grid->viewport(), &key);
  EXPECT_EQ(menus, 1);
  QContextMenuEvent mouse(QContextMenuEvent::Mouse, second);
  QApplication::sendEvent(grid->viewport(), &mouse);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

// Deleting the schedule the calendar has focused leaves the calendar without a focus (it drew
// the freed schedule before).
TEST_F(ScheduleWindow, DeletingTheCalendarsFocusedScheduleClearsTheCalendarsFocus) {
  TfrmAAScheduler w;
  showWithSchedules(w, 1);
  ASSERT_EQ(w.ScheduleList()->Count(), 1);
  w.Pages->setCurrentIndex(1);
  TFrameCalendarView* cal = w.FrameCalendar;
  cal->SetStartWeekDay(QDate(2026, 3, 1));
  settle(20);
  QTest::mouseClick(cal, Qt::LeftButton, {}, QPoint(44, 22) + QPoint(int(2.5 * cal->CellWidth()), 10 * cal->CellHeight()));
  ASSERT_EQ(cal->FocusedSchedule(), w.ScheduleList()->Records(0));
  focusIn(cal);
  QTest::keyClick(cal, Qt::Key_Delete);
  EXPECT_EQ(lastMessage(), QStringLiteral("Are you sure you want to delete the schedule \"Office\"?"));
  EXPECT_EQ(w.ScheduleList()->Count(), 0);
  EXPECT_EQ(cal->FocusedSchedule(), nullptr);
  cal->repaint();
}

// The last auto attendant deleted elsewhere: the window reloads without it and its calendar
// holds no list of the freed auto attendants (it painted the freed list before).
TEST_F(ScheduleWindow, TheLastAutoAttendantDeletedElsewhereLeavesTheCalendarEmptyAndDisabled) {
  TfrmAAScheduler w;
  w.resize(720, 620);
  w.show();
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  settle(20);
  w.Pages->setCurrentIndex(1);
  settle(20);
  ASSERT_NE(w.FrameCalendar->Schedules(), nullptr);
  ASSERT_TRUE(w.FrameCalendar->isEnabled());

  TVelmSystemServiceList& services = *CentralLists().SystemServices;
  services.Velm_GetSystemServiceList();
  for (int i = 0; i < services.Count(); ++i)
    if (TVelmSystemService* s = services.SystemServices(i); s && s->ServiceType == stAA) s->SetInternalObjectState(iosDeleted);
  StartTransaction();
  services.Velm_SetSystemServiceList();
  CommitTransaction();
  services.Clear();
  qtvcl::MessageBus::Post(&w, VELM_SYSTEM_SERVICE_CHANGE);
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.AAListView->topLevelItemCount() == 0; }, 5000));
  EXPECT_EQ(w.ScheduleList(), nullptr);
  EXPECT_EQ(w.FrameCalendar->Schedules(), nullptr);
  EXPECT_FALSE(w.FrameCalendar->isEnabled());
  w.FrameCalendar->repaint();
}

// A click on the auto-attendant list's empty space keeps the auto attendant selected whose
// schedules are shown.
TEST_F(ScheduleWindow, AClickBesideTheAutoAttendantsKeepsTheShownOneSelected) {
  TfrmAAScheduler w;
  showWithSchedules(w, 1);
  QTreeWidget* list = w.AAListView;
  ASSERT_EQ(list->topLevelItemCount(), 1);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(0)).center());
  ASSERT_TRUE(list->topLevelItem(0)->isSelected());
  const QPoint below(10, list->viewport()->height() - 4);
  ASSERT_EQ(list->itemAt(below), nullptr);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, below);
  EXPECT_TRUE(list->topLevelItem(0)->isSelected());
  EXPECT_EQ(list->currentItem(), list->topLevelItem(0));
  EXPECT_EQ(w.ScheduleHeaderLabel->text(), QStringLiteral("Schedule (Reception)"));
  EXPECT_EQ(w.FrameTable->AItemCount(), 1);
}

TEST(CalendarLabels, HoursFollowTheLocalesClockAndDayHeadersLeaveOutTheYear) {
  const QLocale us(QLocale::English, QLocale::UnitedStates);
  const QLocale de(QLocale::German, QLocale::Germany);
  const struct {
    const QLocale* locale;
    int hour;
    const char* label;
    const char* suffix;
  } hours[] = {{&us, 0, "12", "am"}, {&us, 12, "12", "pm"}, {&us, 14, "2", "00"}, {&us, 24, "12", "am"},
               {&de, 0, "0", "00"},  {&de, 14, "14", "00"}, {&de, 24, "0", "00"}};
  for (const auto& c : hours)
    EXPECT_EQ(TFrameCalendarView::HourLabel(c.hour, *c.locale), std::make_pair(QString::fromLatin1(c.label), QString::fromLatin1(c.suffix)))
        << c.locale->name().toStdString() << " " << c.hour;
  const QDate day(2026, 3, 3);
  EXPECT_EQ(TFrameCalendarView::DayHeader(day, us), us.dayName(2, QLocale::ShortFormat) + QStringLiteral(",3/3"));
  EXPECT_EQ(TFrameCalendarView::DayHeader(day, de), de.dayName(2, QLocale::ShortFormat) + QStringLiteral(",03.03"));
}

TEST_F(ScheduleWindow, TheTreesDuplicateAsksAgainForARefusedName) {
  TfrmAAEdit ed;
  ed.resize(820, 560);
  ed.StartNewProject(QStringLiteral("Dup"), dir.path() + QStringLiteral("/dup/"));
  ed.show();
  settle(20);
  EXPECT_EQ(ed.aNewDialog->text(), QStringLiteral("&New"));
  EXPECT_EQ(ed.aDeleteDialog->text(), QStringLiteral("&Delete"));
  QTreeWidgetItem* root = ed.TreeView->topLevelItem(0);
  ASSERT_NE(root, nullptr);
  QWidget* view = ed.TreeView->viewport();
  const QPoint at = ed.TreeView->visualItemRect(root).center();
  QContextMenuEvent ev(QContextMenuEvent::Mouse, at, view->mapToGlobal(at));
  QApplication::sendEvent(view, &ev);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  QStringList entries;
  for (QAction* a : menu->actions()) entries << a->text();
  EXPECT_EQ(entries, QStringList({QStringLiteral("&New"), QStringLiteral("&Delete"), QStringLiteral("&Rename"), QStringLiteral("D&uplicate")}));
  QStringList typed;
  std::function<void(TfrmDialogName*)> answer = [&](TfrmDialogName* d) {
    typed << (typed.isEmpty() ? QStringLiteral("Root_dialog") : QStringLiteral("Copy"));
    QTest::keyClicks(d->edDialogName, typed.last());
    QTest::mouseClick(d->OKBtn, Qt::LeftButton);
    if (typed.size() == 1) onModal<TfrmDialogName>(&ed, answer);
  };
  onModal<TfrmDialogName>(&ed, answer);
  QAction* duplicate = menu->actions().last();
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(duplicate).center());
  settle(20);
  EXPECT_EQ(typed.size(), 2);
  EXPECT_EQ(lastMessage(), QStringLiteral("Dialog with this name already exists\r\nWould you like to choose another name?"));
  EXPECT_NE(ed.Script().Dialogs.GetDialogByName(QStringLiteral("Copy")), nullptr);
  ed.SetModified(false);
}

TEST_F(ScheduleWindow, AVariableIsRenamedInItsCellWithItsReferences) {
  TfrmAAEdit ed;
  ed.resize(820, 560);
  ed.StartNewProject(QStringLiteral("Cells"), dir.path() + QStringLiteral("/cells/"));
  ed.show();
  ed.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&ed));
  const QList<QTreeWidgetItem*> node = ed.TreeView->findItems(QStringLiteral("Variables"), Qt::MatchExactly);
  ASSERT_EQ(node.size(), 1);
  ed.TreeView->setCurrentItem(node.first());
  ed.FrameVars->aAddExecute();
  TDialogRecord* root = ed.Script().Dialogs.GetDialog(0);
  root->InputType = itVarInput;
  root->VarInput = QStringLiteral("New_Variable");
  settle(20);
  VelmGrid::TVedavoGrid* grid = ed.FrameVars->pvgVars;
  // Types a name into the first cell (a click and F2 unless a refusal put it back into editing,
  // the text, Enter).
  const auto editing = [&] { return grid->EditorMode() && QApplication::focusWidget() != grid; };
  const auto typeName = [&](const QString& text) {
    QWidget* editor = editing() ? QApplication::focusWidget() : cells::open(grid, colVarName, 0);
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(editor, grid);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    if (!text.isEmpty()) QTest::keyClicks(editor, text);
    else QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClick(editor, Qt::Key_Return);
    settle(20);
  };
  // The refusal comes once the editor has handed its text over: waited for, not slept on.
  const auto refused = [&](const QString& message) {
    if (!QTest::qWaitFor([&] { return lastMessage() == message; }, 10000)) return lastMessage();
    // The editor puts the cell back into editing after the refusal.
    EXPECT_TRUE(QTest::qWaitFor(editing, 10000));
    return message;
  };
  typeName(QString());
  EXPECT_EQ(refused(QStringLiteral("Variable name cannot be empty.")), QStringLiteral("Variable name cannot be empty."));
  EXPECT_EQ(cells::text(grid, colVarName, 0), QStringLiteral("New_Variable"));
  typeName(QStringLiteral("Root_dialog"));
  const QString conflict = QStringLiteral("Variable name \"Root_dialog\" conflicts with a dialog or another variable");
  EXPECT_EQ(refused(conflict), conflict);
  EXPECT_EQ(cells::text(grid, colVarName, 0), QStringLiteral("New_Variable"));
  typeName(QStringLiteral("Caller"));
  QTest::qWaitFor([&] { return ed.Script().Properties.Vars.Items.at(0).Name == QLatin1String("Caller"); }, 10000);
  EXPECT_EQ(ed.Script().Properties.Vars.Items.at(0).Name, QStringLiteral("Caller"));
  EXPECT_EQ(root->VarInput, QStringLiteral("Caller"));
  EXPECT_EQ(node.first()->child(0)->text(0), QStringLiteral("Caller"));
  ed.SetModified(false);
}

// A value still being typed into a variable's cell (no Enter) when the toolbar's "&Compile and
// Save Script" is clicked (a tool button takes no focus) is saved with the project; closing the
// window with one asks about saving.
TEST_F(ScheduleWindow, ACellStillBeingTypedIsSavedByTheToolbarAndAskedAboutOnClose) {
  auto* ed = new TfrmAAEdit;
  ed->resize(820, 560);
  ed->StartNewProject(QStringLiteral("Typed"), AA_ProjectWorkDir(QStringLiteral("Typed")));
  TDialogAction* bye = ed->Script().Dialogs.GetDialog(0)->ActList.Add(std::make_unique<TDialogAction>(1));
  bye->Action = atDisconnect;
  bye->Choice = QStringLiteral("1");
  ed->show();
  ed->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(ed));
  const QList<QTreeWidgetItem*> node = ed->TreeView->findItems(QStringLiteral("Variables"), Qt::MatchExactly);
  ASSERT_EQ(node.size(), 1);
  ed->TreeView->setCurrentItem(node.first());
  auto* bar = ed->findChild<QToolBar*>();
  ASSERT_TRUE(bar);
  QTest::mouseClick(bar->widgetForAction(ed->aNewDialog), Qt::LeftButton);  // a variable here
  ASSERT_EQ(ed->Script().Properties.Vars.Items.size(), 1u);
  settle(20);
  VelmGrid::TVedavoGrid* grid = ed->FrameVars->pvgVars;
  struct Case {
    int column;
    const char* typed;
    QString TAAVariable::*field;
  };
  const Case cases[] = {{2, "42", &TAAVariable::Value}, {0, "Total", &TAAVariable::Name}};
  for (const Case& c : cases) {
    ed->activateWindow();  // the progress window of the last save had it
    ASSERT_TRUE(QTest::qWaitForWindowActive(ed));
    QWidget* editor = cells::open(grid, c.column, 0);
    ASSERT_TRUE(editor && editor != grid);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, QLatin1String(c.typed));
    QTest::mouseClick(bar->widgetForAction(ed->actFileSave), Qt::LeftButton);
    EXPECT_EQ(ed->Script().Properties.Vars.Items.at(0).*c.field, QLatin1String(c.typed));
    EXPECT_FALSE(ed->IsModified()) << c.typed;
    TAAScript saved;
    QString error;
    ASSERT_TRUE(AA_LoadProjectFile(ed->ProjectDir() + QStringLiteral("Typed.xml"), saved, error)) << error.toStdString();
    ASSERT_EQ(saved.Properties.Vars.Items.size(), 1u);
    EXPECT_EQ(saved.Properties.Vars.Items.at(0).*c.field, QLatin1String(c.typed));
  }
  // Closing with a value still being typed asks about saving (answered Yes: it is saved).
  ed->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(ed));
  cells::type(grid, colVarComment, 0, QStringLiteral("caller's account"), false);
  const int before = SuppressedMessages().size();
  EXPECT_TRUE(ed->close());
  EXPECT_EQ(SuppressedMessages().mid(before).value(0), QStringLiteral("Current project was modified.\r\nDo you want to save the project?"));
  delete ed;
  QString error;
  // What the system holds now has the comment.
  TAAProjectRecord record;
  record.Name = QStringLiteral("Typed");
  const QString fetched = AA_ProjectWorkDir(QStringLiteral("Typed"));
  ASSERT_TRUE(AA_DownloadProject(record, QStringLiteral("Typed"), 0, {}, error)) << error.toStdString();
  TAAScript onSystem;
  ASSERT_TRUE(AA_LoadProjectFile(fetched + QStringLiteral("Typed.xml"), onSystem, error)) << error.toStdString();
  ASSERT_EQ(onSystem.Properties.Vars.Items.size(), 1u);
  EXPECT_EQ(onSystem.Properties.Vars.Items.at(0).Comment, QStringLiteral("caller's account"));
  AA_CleanUpWorkDir(QStringLiteral("Typed"));
}

namespace {
// Clicks the row of the action editor's list that shows `type`.
void chooseActionType(TfrmActionEd* act, const QString& type) {
  QListWidget* list = act->lbActions;
  for (int i = 0; i < list->count(); ++i)
    if (list->item(i)->text() == type) {
      list->scrollToItem(list->item(i));
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(i)).center());
      return;
    }
  ADD_FAILURE() << "no action type " << type.toStdString();
}

// Clicks the chooser's browse button; in "Dialogs and Variables" notes the top nodes, clicks the
// node `pick` and OK (Cancel when it is not offered). Returns the top nodes offered.
QStringList browseAndPick(TFrameGoto* chooser, const QString& pick) {
  QStringList tops;
  auto* t = new QTimer(chooser);
  t->setInterval(10);
  QObject::connect(t, &QTimer::timeout, chooser, [&tops, &pick, t] {
    auto* d = qobject_cast<TfrmDlgSelect*>(QApplication::activeModalWidget());
    if (!d) return;
    t->stop();
    for (int i = 0; i < d->TreeView->topLevelItemCount(); ++i) tops << d->TreeView->topLevelItem(i)->text(0);
    const QList<QTreeWidgetItem*> found = d->TreeView->findItems(pick, Qt::MatchExactly | Qt::MatchRecursive);
    if (found.isEmpty()) {
      QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("btCancel")), Qt::LeftButton);
      return;
    }
    if (found.first()->parent()) found.first()->parent()->setExpanded(true);
    d->TreeView->scrollToItem(found.first());
    QTest::mouseClick(d->TreeView->viewport(), Qt::LeftButton, {}, d->TreeView->visualItemRect(found.first()).center());
    QTest::mouseClick(d->btOk, Qt::LeftButton);
  });
  t->start();
  QTest::mouseClick(chooser->btGotoBrowse, Qt::LeftButton);
  delete t;
  return tops;
}

QList<std::pair<QString, bool>> gridPopup(VelmGrid::TVedavoGrid* grid, int row, int tag, const QString& entry) {
  QList<std::pair<QString, bool>> seen;
  QTimer::singleShot(0, grid, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    for (QAction* a : menu->actions()) seen.append({a->text(), a->isEnabled()});
    for (QAction* a : menu->actions())
      if (a->text() == entry && a->isEnabled()) {
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
        return;
      }
    menu->close();
  });
  QWidget* view = grid->viewport();
  const QPoint at = row >= 0 ? grid_input::CellCenter(grid, tag, cells::row(row)) : QPoint(10, view->height() - 5);
  if (row >= 0) QTest::mouseClick(view, Qt::LeftButton, {}, at);
  QContextMenuEvent ev(QContextMenuEvent::Mouse, at, view->mapToGlobal(at));
  QApplication::sendEvent(view, &ev);
  settle(10);
  return seen;
}

// An editor on a new project with a dialog "Sales" (unused) and the integer variable
// "New_Variable", its root dialog shown with one new action row.
struct ChooserProject {
  explicit ChooserProject(const QString& folder) {
    ed.resize(820, 560);
    ed.StartNewProject(QStringLiteral("Choosers"), folder);
    ed.AddDialog(QStringLiteral("Sales"));
    const QList<QTreeWidgetItem*> vars = ed.TreeView->findItems(QStringLiteral("Variables"), Qt::MatchExactly);
    ed.TreeView->setCurrentItem(vars.first());
    ed.FrameVars->aAddExecute();
    ed.show();
    Utc::command(&ed, "SelectBox", "Root_dialog");
    settle(20);
    EXPECT_EQ(Utc::command(&ed, "Insert"), 0);
    keyNewActions(ed);
  }
  ~ChooserProject() { ed.SetModified(false); }
  // Opens the action editor on the new row through the editor's "Edit" and runs `f` on it.
  void edit(const std::function<void(TfrmActionEd*)>& f) {
    Utc::command(&ed, "Edit", "", [&](QWidget* dlg) {
      auto* act = qobject_cast<TfrmActionEd*>(dlg);
      ASSERT_NE(act, nullptr);
      f(act);
    });
  }
  TfrmAAEdit ed;
};
}  // namespace

TEST_F(ScheduleWindow, EveryDialogChooserOfTheActionEditorBrowsesTheScriptTree) {
  ChooserProject p(dir.path() + QStringLiteral("/choosers/"));
  const QStringList dialogsOnly{QStringLiteral("Root_dialog"), QStringLiteral("Unused dialogs")};
  const QStringList withVars = dialogsOnly + QStringList{QStringLiteral("Variables")};
  // The destination by dialog or variable is chosen first; a failure chooser is set to "Go to".
  const auto radio = [](const char* name) {
    return [name](TfrmActionEd&, TFrameGoto* g) {
      auto* r = g->parentWidget()->findChild<QRadioButton*>(QLatin1String(name));
      ASSERT_NE(r, nullptr);
      QTest::mouseClick(r, Qt::LeftButton);
    };
  };
  const auto failGoto = [](TfrmActionEd&, TFrameGoto* g) {
    auto* fail = qobject_cast<TFrameTrAction*>(g->parentWidget());
    ASSERT_NE(fail, nullptr);
    fail->cmAction->setCurrentIndex(fail->cmAction->findText(QStringLiteral("Go to")));
  };
  const auto none = [](TfrmActionEd&, TFrameGoto*) {};
  struct Case {
    const char* type;
    std::function<void(TfrmActionEd&, TFrameGoto*)> prepare;
    std::function<TFrameGoto*(TfrmActionEd&)> chooser;
    const char* pick;
    QStringList tops;
  };
  const Case cases[] = {
      {"Go to", none, [](TfrmActionEd& a) { return a.FrameActionGoto; }, "Sales", dialogsOnly},
      {"Transfer", radio("rbDialog"), [](TfrmActionEd& a) { return a.FrameTransfer->FrameGoto; }, "New_Variable", withVars},
      {"Transfer", failGoto, [](TfrmActionEd& a) { return a.FrameTransfer->FrameFailAction->FrameGoto; }, "Sales", dialogsOnly},
      {"Leave Voice Mail", radio("rbDialog"), [](TfrmActionEd& a) { return a.FrameTransferToVM->FrameGoto; }, "New_Variable", withVars},
      {"Leave Voice Mail", failGoto, [](TfrmActionEd& a) { return a.FrameTransferToVM->FrameFailAction->FrameGoto; }, "Sales", dialogsOnly},
      {"Dial by Name", failGoto, [](TfrmActionEd& a) { return a.FrameDialByName->FrameTransferFail->FrameGoto; }, "Sales", dialogsOnly},
      {"Change Language", none, [](TfrmActionEd& a) { return a.FrameLanguage->FrameGoto; }, "Sales", dialogsOnly},
      {"Assign to Variable", none, [](TfrmActionEd& a) { return a.FrameAssign->FrameThenGoto; }, "Sales", dialogsOnly},
      {"Assign to Variable", none, [](TfrmActionEd& a) { return a.FrameAssign->FrameFailGoto; }, "Root_dialog", dialogsOnly},
      // The fax location is held in a variable: the browse window offers no dialogs.
      {"Fax on Demand", radio("rbVar"), [](TfrmActionEd& a) { return a.FrameFaxOnDemand->FrameGoto; }, "New_Variable",
       QStringList{QStringLiteral("Variables")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    p.edit([&](TfrmActionEd* act) {
      chooseActionType(act, QLatin1String(c.type));
      TFrameGoto* chooser = c.chooser(*act);
      c.prepare(*act, chooser);
      ASSERT_TRUE(chooser->btGotoBrowse->isVisible());
      ASSERT_TRUE(chooser->btGotoBrowse->isEnabled());
      EXPECT_EQ(browseAndPick(chooser, QLatin1String(c.pick)), c.tops);
      EXPECT_EQ(chooser->GetDialogName(), QLatin1String(c.pick));
      EXPECT_EQ(chooser->cmDialogName->currentText(), QLatin1String(c.pick));
    });
  }
  // A dialog added in the browse window of one chooser is offered by every other one, and the
  // choice made goes into the action.
  p.edit([&](TfrmActionEd* act) {
    // A web request row whose value is a variable or dialog, for later.
    chooseActionType(act, QStringLiteral("Web Server Request"));
    VelmGrid::TVedavoGrid* request = act->FrameWebRequest->pvgRequest;
    gridPopup(request, -1, colReqParameter, QStringLiteral("&Add"));
    ASSERT_EQ(request->DataRowCount(), 1);
    cells::check(request, colReqVar, 0, colReqParameter);
    cells::pick(request, colReqValue, 0, QStringLiteral("Sales"));
    chooseActionType(act, QStringLiteral("Transfer"));
    QTest::mouseClick(act->FrameTransfer->rbDialog, Qt::LeftButton);
    auto* t = new QTimer(act);
    t->setInterval(10);
    QObject::connect(t, &QTimer::timeout, act, [t] {
      auto* d = qobject_cast<TfrmDlgSelect*>(QApplication::activeModalWidget());
      if (!d) return;
      t->stop();
      // "&Add Dialog" asks the script editor for a name.
      onModal<TfrmDialogName>(d, [](TfrmDialogName* name) {
        name->edDialogName->clear();
        QTest::keyClicks(name->edDialogName, QStringLiteral("Billing"));
        QTest::mouseClick(name->OKBtn, Qt::LeftButton);
      });
      QTest::mouseClick(d->btAddDialog, Qt::LeftButton);
      settle(20);
      EXPECT_EQ(d->GetCurDialogName(), QStringLiteral("Billing"));
      QTest::mouseClick(d->btOk, Qt::LeftButton);
    });
    t->start();
    QTest::mouseClick(act->FrameTransfer->FrameGoto->btGotoBrowse, Qt::LeftButton);
    delete t;
    settle(20);
    EXPECT_EQ(act->FrameTransfer->FrameGoto->GetDialogName(), QStringLiteral("Billing"));
    for (TFrameGoto* other : {act->FrameActionGoto, act->FrameLanguage->FrameGoto, act->FrameAssign->FrameThenGoto,
                              act->FrameTransferToVM->FrameGoto, act->FrameTransfer->FrameFailAction->FrameGoto})
      EXPECT_GE(other->cmDialogName->findText(QStringLiteral("Billing")), 0) << other->parentWidget()->objectName().toStdString();
    EXPECT_TRUE(cells::offered(request, colReqValue, 0).contains(QStringLiteral("Billing")));
    EXPECT_EQ(cells::text(request, colReqValue, 0), QStringLiteral("Sales"));
    chooseActionType(act, QStringLiteral("Transfer"));
    ASSERT_TRUE(act->btOk->isEnabled());
    QTest::mouseClick(act->btOk, Qt::LeftButton);
  });
  const TDialogAction* saved = p.ed.CurrentDialog()->ActList.GetItem(1);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->Action, atTransfer);
  EXPECT_EQ(saved->ParamRec.VarInput, QStringLiteral("Billing"));
  EXPECT_TRUE(saved->ParamRec.PhoneNumber.isEmpty());
}

TEST_F(ScheduleWindow, RequiredMarksFollowTheCheckedChoiceAndTheActionType) {
  ChooserProject p(dir.path() + QStringLiteral("/marks/"));
  // "*" stands beside the checked one of the two destinations only; the other one's browse
  // button is disabled.
  struct Radio {
    const char* type;
    std::function<QRadioButton*(TfrmActionEd&)> first;  // checked on opening
    std::function<QRadioButton*(TfrmActionEd&)> second;
    std::function<QWidget*(TfrmActionEd&)> firstMark;
    std::function<TFrameGoto*(TfrmActionEd&)> chooser;
  };
  const Radio radios[] = {
      {"Transfer", [](TfrmActionEd& a) { return a.FrameTransfer->rbNumber; }, [](TfrmActionEd& a) { return a.FrameTransfer->rbDialog; },
       [](TfrmActionEd& a) -> QWidget* { return a.FrameTransfer->lbNumberRequired; }, [](TfrmActionEd& a) { return a.FrameTransfer->FrameGoto; }},
      {"Leave Voice Mail", [](TfrmActionEd& a) { return a.FrameTransferToVM->rbNumber; },
       [](TfrmActionEd& a) { return a.FrameTransferToVM->rbDialog; },
       [](TfrmActionEd& a) -> QWidget* { return a.FrameTransferToVM->lbNumberRequired; },
       [](TfrmActionEd& a) { return a.FrameTransferToVM->FrameGoto; }},
      {"Fax on Demand", [](TfrmActionEd& a) { return a.FrameFaxOnDemand->rbURL; }, [](TfrmActionEd& a) { return a.FrameFaxOnDemand->rbVar; },
       [](TfrmActionEd& a) -> QWidget* { return a.FrameFaxOnDemand->lbURLRequired; },
       [](TfrmActionEd& a) { return a.FrameFaxOnDemand->FrameGoto; }},
  };
  for (const Radio& r : radios) {
    SCOPED_TRACE(r.type);
    p.edit([&](TfrmActionEd* act) {
      chooseActionType(act, QLatin1String(r.type));
      if (!r.first(*act)->isChecked()) QTest::mouseClick(r.first(*act), Qt::LeftButton);
      ASSERT_TRUE(r.first(*act)->isChecked());
      EXPECT_TRUE(r.firstMark(*act)->isVisible());
      EXPECT_FALSE(r.chooser(*act)->lbRequired->isVisible());
      EXPECT_FALSE(r.chooser(*act)->btGotoBrowse->isEnabled());
      QTest::mouseClick(r.second(*act), Qt::LeftButton);
      ASSERT_TRUE(r.second(*act)->isChecked());
      EXPECT_FALSE(r.firstMark(*act)->isVisible());
      EXPECT_TRUE(r.chooser(*act)->lbRequired->isVisible());
      EXPECT_TRUE(r.chooser(*act)->btGotoBrowse->isEnabled());
    });
  }
  // The transfer's queue priority is required while "ACD Queue Priority" is checked.
  p.edit([&](TfrmActionEd* act) {
    chooseActionType(act, QStringLiteral("Transfer"));
    TFrameTransfer* t = act->FrameTransfer;
    ASSERT_FALSE(t->chkACDQueue->isChecked());
    EXPECT_FALSE(t->lbACDPriorityRequired->isVisible());
    QTest::mouseClick(t->chkACDQueue, Qt::LeftButton);
    ASSERT_TRUE(t->chkACDQueue->isChecked());
    EXPECT_TRUE(t->lbACDPriorityRequired->isVisible());
    EXPECT_EQ(t->lbACDPriorityRequired->text(), QStringLiteral("*"));
    QTest::mouseClick(t->chkACDQueue, Qt::LeftButton);
    EXPECT_FALSE(t->lbACDPriorityRequired->isVisible());
  });
  // The "* - required fields" legend is hidden for the types that need no field.
  p.edit([&](TfrmActionEd* act) {
    struct Legend {
      const char* type;
      bool shown;
    };
    for (const Legend l : {Legend{"Transfer to Attendant", false}, {"Go to", true}, {"Disconnect", false}, {"Transfer", true},
                           {"Repeat Prompt", false}, {"Web Server Request", true}, {"Wait for Input", false},
                           {"Assign to Variable", true}}) {
      chooseActionType(act, QLatin1String(l.type));
      EXPECT_EQ(act->lbRequiredFields->isVisible(), l.shown) << l.type;
    }
  });
}

TEST_F(ScheduleWindow, ActionGridsPopUpAddAndDeleteWithDeleteOnlyOnARow) {
  ChooserProject p(dir.path() + QStringLiteral("/grids/"));
  struct Grid {
    const char* type;
    int page;  // of the web request's pages, -1 for none
    std::function<VelmGrid::TVedavoGrid*(TfrmActionEd&)> grid;
    int column;  // the tag of a column of typed cells
  };
  const Grid grids[] = {
      {"Web Server Request", 0, [](TfrmActionEd& a) { return a.FrameWebRequest->pvgRequest; }, 0},
      {"Web Server Request", 1, [](TfrmActionEd& a) { return a.FrameWebRequest->pvgResponse; }, 0},
      {"Assign to Variable", -1, [](TfrmActionEd& a) { return a.FrameAssign->pvgAssign; }, 2},
      {"Fax on Demand", -1, [](TfrmActionEd& a) { return a.FrameFaxOnDemand->pvgSendTo; }, 1},
  };
  using Entries = QList<std::pair<QString, bool>>;
  for (const Grid& g : grids) {
    SCOPED_TRACE(std::string(g.type) + " page " + std::to_string(g.page));
    p.edit([&](TfrmActionEd* act) {
      chooseActionType(act, QLatin1String(g.type));
      if (g.page >= 0) {
        QTabBar* tabs = act->FrameWebRequest->pcWebRequest->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(g.page).center());
        ASSERT_EQ(act->FrameWebRequest->pcWebRequest->currentIndex(), g.page);
      }
      VelmGrid::TVedavoGrid* grid = g.grid(*act);
      ASSERT_EQ(grid->DataRowCount(), 0);
      // No row: "&Delete" is offered disabled; "&Add" adds one.
      EXPECT_EQ(gridPopup(grid, -1, g.column, QStringLiteral("&Add")),
                (Entries{{QStringLiteral("&Add"), true}, {QStringLiteral("&Delete"), false}}));
      ASSERT_EQ(grid->DataRowCount(), 1);
      // A text still being typed into a cell (no Enter) stays through the pop-up's "&Add".
      act->activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(act));
      cells::type(grid, g.column, 0, QStringLiteral("kept"), false);
      gridPopup(grid, -1, g.column, QStringLiteral("&Add"));
      ASSERT_EQ(grid->DataRowCount(), 2);
      EXPECT_EQ(cells::text(grid, g.column, 0), QStringLiteral("kept"));
      if (g.page >= 0) {
        QPushButton* del = g.page == 0 ? act->FrameWebRequest->btDeleteRequest : act->FrameWebRequest->btDeleteResponse;
        EXPECT_EQ(del->isEnabled(), cells::currentIndex(grid) >= 0);
      }
      // On a row "&Delete" removes that row.
      EXPECT_EQ(gridPopup(grid, 1, g.column, QStringLiteral("&Delete")),
                (Entries{{QStringLiteral("&Add"), true}, {QStringLiteral("&Delete"), true}}));
      EXPECT_EQ(grid->DataRowCount(), 1);
      if (g.page >= 0) EXPECT_EQ(act->FrameWebRequest->pcWebRequest->currentIndex(), g.page);
    });
  }
}

// A text still being typed into a cell (no Enter) stays when the grid's pop-up adds a row: the
// script editor's variables and "Attached Fields".
TEST_F(ScheduleWindow, TypedCellsStayThroughThePopUpsOfTheVariablesAndAttachedFields) {
  const auto typeThenAdd = [](QWidget* window, VelmGrid::TVedavoGrid* grid, int column) {
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    cells::type(grid, column, 0, QStringLiteral("kept"), false);
    gridPopup(grid, -1, column, QStringLiteral("&Add"));
    ASSERT_EQ(grid->DataRowCount(), 2);
    EXPECT_EQ(cells::text(grid, column, 0), QStringLiteral("kept"));
  };
  {
    TfrmAAEdit ed;
    ed.resize(820, 560);
    ed.StartNewProject(QStringLiteral("Popups"), dir.path() + QStringLiteral("/popups/"));
    ed.show();
    ed.SelectDialog(QStringLiteral("Variables"));
    ed.FrameVars->aAddExecute();
    settle(20);
    typeThenAdd(&ed, ed.FrameVars->pvgVars, 4);
    EXPECT_EQ(ed.Script().Properties.Vars.Items.at(0).Comment, QStringLiteral("kept"));
    ed.SetModified(false);
  }
  TAAScript script;
  script.AddDialog(QStringLiteral("Root_dialog"));
  TfrmAttachedFields dlg;
  showAttachedFields(dlg, script);
  typeThenAdd(&dlg, dlg.pvgAttachedFields, 0);
  EXPECT_EQ(dlg.AttFields().Items.at(0).Key, QStringLiteral("kept"));
}

TEST_F(ScheduleWindow, AnAssignedVariableChoosesAmongValuesOfItsTypeButNeverItself) {
  ChooserProject p(dir.path() + QStringLiteral("/assign/"));
  auto& vars = p.ed.Script().Properties.Vars.Items;
  vars.push_back({QStringLiteral("Count"), VAR_INTEGER, {}, {}, {}});
  vars.push_back({QStringLiteral("Price"), VAR_NUMBER, {}, {}, {}});
  vars.push_back({QStringLiteral("Day"), VAR_DATE, {}, {}, {}});
  vars.push_back({QStringLiteral("Hour"), VAR_TIME, {}, {}, {}});
  vars.push_back({QStringLiteral("Note"), VAR_STRING, {}, {}, {}});
  struct Case {
    const char* variable;
    QStringList offered;
    QStringList notOffered;
  };
  const Case cases[] = {
      {"Count", {"Sales", "Price", "Note", "__CALLER_ID__", "__LANGUAGE__"}, {"Count", "Day", "Hour", "__DATE__", "__TIME__"}},
      {"Day", {"Note", "__DATE__", "__LANGUAGE__"}, {"Day", "Sales", "Root_dialog", "Count", "Hour", "__TIME__"}},
      {"Hour", {"Note", "__TIME__"}, {"Hour", "Day", "Sales", "__DATE__", "__CALLER_ID__"}},
      {"Note", {"Sales", "Count", "Day", "Hour", "__DATE__"}, {"Note"}},
  };
  p.edit([&](TfrmActionEd* act) {
    chooseActionType(act, QStringLiteral("Assign to Variable"));
    VelmGrid::TVedavoGrid* grid = act->FrameAssign->pvgAssign;
    gridPopup(grid, -1, 2, QStringLiteral("&Add"));
    ASSERT_EQ(grid->DataRowCount(), 1);
    // The value is a variable: the box in the value cell.
    cells::check(grid, 1, 0, 2);
    EXPECT_EQ(cells::text(grid, 1, 0), QStringLiteral("true"));
    for (const Case& c : cases) {
      SCOPED_TRACE(c.variable);
      cells::pick(grid, 0, 0, QLatin1String(c.variable));
      const QStringList items = cells::offered(grid, 2, 0);
      for (const QString& o : c.offered) EXPECT_TRUE(items.contains(o)) << o.toStdString();
      for (const QString& n : c.notOffered) EXPECT_FALSE(items.contains(n)) << n.toStdString();
    }
    // Each group sorted by name: the variables offered for assigning, and what a string takes.
    EXPECT_EQ(cells::offered(grid, 0, 0), (QStringList{QStringLiteral("Count"), QStringLiteral("Day"), QStringLiteral("Hour"),
                                                       QStringLiteral("New_Variable"), QStringLiteral("Note"),
                                                       QStringLiteral("Price")}));
    cells::pick(grid, 0, 0, QStringLiteral("Note"));
    QStringList forNote{QStringLiteral("Root_dialog"), QStringLiteral("Sales"),        QStringLiteral("Count"),
                        QStringLiteral("Day"),         QStringLiteral("Hour"),         QStringLiteral("New_Variable"),
                        QStringLiteral("Price")};
    for (const TPredefinedVars& v : constPredefinedVars) forNote << QLatin1String(v.Name);
    EXPECT_EQ(cells::offered(grid, 2, 0), forNote);
    // A value chosen stays while the variable keeps taking it.
    cells::pick(grid, 0, 0, QStringLiteral("Count"));
    cells::pick(grid, 2, 0, QStringLiteral("Price"));
    cells::pick(grid, 0, 0, QStringLiteral("Note"));
    EXPECT_EQ(cells::text(grid, 2, 0), QStringLiteral("Price"));
    // One it does not take is dropped.
    cells::pick(grid, 0, 0, QStringLiteral("Day"));
    EXPECT_EQ(cells::text(grid, 2, 0), QString());
  });
}

TEST_F(ScheduleWindow, ThePropertiesFieldsActionEditorAndSchedulerOfferHelp) {
  TAAScript script;
  script.AddDialog(QStringLiteral("Root_dialog"));
  TfrmProperties props;
  props.SetProjectDef(&script);
  TfrmAttachedFields fields;
  TfrmActionEd action(script, nullptr);
  TfrmAAScheduler scheduler;
  for (QWidget* w : std::initializer_list<QWidget*>{&props, &fields, &action, &scheduler}) {
    w->show();
    QPushButton* help = nullptr;
    for (QPushButton* b : w->findChildren<QPushButton*>())
      if (b->text() == QStringLiteral("Help")) help = b;
    ASSERT_NE(help, nullptr) << w->metaObject()->className();
    EXPECT_TRUE(help->isVisible()) << w->metaObject()->className();
    EXPECT_TRUE(help->isEnabled()) << w->metaObject()->className();
    w->hide();
  }
}

TEST_F(ScheduleWindow, ARefusedVariableNameOpensItsCellAgain) {
  TfrmAAEdit ed;
  ed.resize(820, 560);
  ed.StartNewProject(QStringLiteral("Again"), dir.path() + QStringLiteral("/again/"));
  ed.show();
  ed.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&ed));
  const QList<QTreeWidgetItem*> node = ed.TreeView->findItems(QStringLiteral("Variables"), Qt::MatchExactly);
  ed.TreeView->setCurrentItem(node.first());
  ed.FrameVars->aAddExecute();
  ed.FrameVars->aAddExecute();  // "New_Variable_2", the second row
  settle(20);
  VelmGrid::TVedavoGrid* grid = ed.FrameVars->pvgVars;
  for (const QString& typed : {QString(), QStringLiteral("root_DIALOG"), QStringLiteral("new_variable")}) {
    SCOPED_TRACE(typed.toStdString());
    cells::type(grid, colVarName, 1, typed);
    // The old name stays, and its cell is being edited again (once the refusal has been shown).
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          auto* e = qobject_cast<QLineEdit*>(QApplication::focusWidget());
          return grid->EditorMode() && e && e == grid->InplaceEditor() && e->text() == QLatin1String("New_Variable_2") &&
                 cells::text(grid, colVarName, 1) == QLatin1String("New_Variable_2");
        },
        10000));
    EXPECT_EQ(cells::text(grid, colVarName, 1), QStringLiteral("New_Variable_2"));
    EXPECT_EQ(cells::currentIndex(grid), 1);
    EXPECT_EQ(cells::currentTag(grid), int(colVarName));
    auto* reopened = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened, grid->InplaceEditor());
    EXPECT_EQ(reopened->text(), QStringLiteral("New_Variable_2"));
    QTest::keyClick(reopened, Qt::Key_Escape);
  }
  ed.SetModified(false);
}

TEST_F(ScheduleWindow, DialogTimeoutsTypedShowAsWholeNumbersAndEmptyAsZero) {
  TfrmAAEdit ed;
  ed.resize(820, 560);
  ed.StartNewProject(QStringLiteral("Timeouts"), dir.path() + QStringLiteral("/timeouts/"));
  ed.show();
  Utc::command(&ed, "SelectBox", "Root_dialog");
  settle(20);
  TDialogRecord* d = ed.CurrentDialog();
  ASSERT_NE(d, nullptr);
  struct Step {
    std::function<void(QLineEdit*)> keys;
    const char* shown;
    double stored;
  };
  const Step steps[] = {
      {[](QLineEdit* e) { QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier); QTest::keyClick(e, Qt::Key_Backspace); }, "0", 0},
      {[](QLineEdit* e) { QTest::keyClick(e, Qt::Key_7); }, "7", 7},  // not "07"
      {[](QLineEdit* e) { QTest::keyClicks(e, QStringLiteral("5")); }, "75", 75},
      {[](QLineEdit* e) { QTest::keyClick(e, Qt::Key_Home); QTest::keyClick(e, Qt::Key_0); }, "75", 75},  // no leading zero
      {[](QLineEdit* e) { QTest::keyClicks(e, QStringLiteral("x.")); }, "75", 75},  // only digits are taken
  };
  for (QLineEdit* edit : {ed.edTimeOut1, ed.edTimeOut2}) {
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_End);
    for (const Step& s : steps) {
      s.keys(edit);
      EXPECT_EQ(edit->text(), QLatin1String(s.shown)) << edit->objectName().toStdString();
      EXPECT_EQ(edit == ed.edTimeOut1 ? d->TimeOut1 : d->TimeOut2, s.stored) << edit->objectName().toStdString();
    }
  }
  ed.SetModified(false);
}

TEST_F(ScheduleWindow, ChoosersAndTypeListsShowTheTreesPictures) {
  ChooserProject p(dir.path() + QStringLiteral("/pictures/"));
  const auto same = [](const QIcon& a, const QIcon& b) {
    return !a.isNull() && a.pixmap(16, 16).toImage() == b.pixmap(16, 16).toImage();
  };
  // The variables grid's type list: each type with its tree picture.
  const QList<QTreeWidgetItem*> vars = p.ed.TreeView->findItems(QStringLiteral("Variables"), Qt::MatchExactly);
  p.ed.TreeView->setCurrentItem(vars.first()->child(0));
  settle(20);
  auto* type = qobject_cast<QComboBox*>(cells::open(p.ed.FrameVars->pvgVars, colVarType, 0));
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type, p.ed.FrameVars->cbVarType);
  ASSERT_EQ(type->count(), kVarTypeCount);
  for (int t = 0; t < kVarTypeCount; ++t)
    EXPECT_TRUE(same(type->itemIcon(t), AA_TreeImage(AA_GetVarImgIndexByType(t)))) << t;
  QTest::keyClick(type, Qt::Key_Escape);
  // A type chosen in the cell is the variable's, and its tree node takes the type's picture.
  cells::pick(p.ed.FrameVars->pvgVars, colVarType, 0, QStringLiteral("VAR_STRING"));
  EXPECT_EQ(p.ed.Script().Properties.Vars.Items.at(0).VarType, VAR_STRING);
  EXPECT_EQ(cells::text(p.ed.FrameVars->pvgVars, colVarType, 0), QStringLiteral("VAR_STRING"));
  EXPECT_EQ(vars.first()->child(0)->data(0, kAATreeImageRole).toInt(), AA_GetVarImgIndexByType(VAR_STRING));
  EXPECT_TRUE(p.ed.IsModified());
  cells::pick(p.ed.FrameVars->pvgVars, colVarType, 0, QStringLiteral("VAR_INTEGER"));
  EXPECT_EQ(p.ed.Script().Properties.Vars.Items.at(0).VarType, VAR_INTEGER);
  Utc::command(&p.ed, "SelectBox", "Root_dialog");
  settle(20);
  // A destination chooser: the root dialog's picture, a dialog's, a variable's by its type.
  p.edit([&](TfrmActionEd* act) {
    chooseActionType(act, QStringLiteral("Transfer"));
    QComboBox* c = act->FrameTransfer->FrameGoto->cmDialogName;
    struct Item {
      const char* name;
      int image;
    };
    for (const Item i : {Item{"Root_dialog", 0}, {"Sales", 3}, {"New_Variable", AA_GetVarImgIndexByType(VAR_INTEGER)},
                         {"__TRANSFEROR__", AA_GetVarImgIndexByType(VAR_STRING)}}) {
      const int at = c->findText(QLatin1String(i.name));
      ASSERT_GE(at, 0) << i.name;
      EXPECT_TRUE(same(c->itemIcon(at), AA_TreeImage(i.image))) << i.name;
    }
  });
  // The prompt dialog's box of variables and dialogs likewise.
  TMsgList files;
  TAAProjectDef project{&p.ed.Script(), &files, dir.path() + QLatin1Char('/'), 0, {}, {}};
  TfrmEditMessage prompt;
  prompt.SetAAProject(&project);
  struct Item {
    const char* name;
    int image;
  };
  for (const Item i : {Item{"Root_dialog", 0}, {"Sales", 3}, {"New_Variable", AA_GetVarImgIndexByType(VAR_INTEGER)},
                       {"__DATE__", AA_GetVarImgIndexByType(VAR_DATE)}}) {
    const int at = prompt.cbVar->findText(QLatin1String(i.name));
    ASSERT_GE(at, 0) << i.name;
    EXPECT_TRUE(same(prompt.cbVar->itemIcon(at), AA_TreeImage(i.image))) << i.name;
  }
}

TEST_F(ScheduleWindow, TheWebScriptIsSavedFromTheProjectsScriptFolder) {
  ChooserProject p(dir.path() + QStringLiteral("/web/"));
  const QString scripts = dir.filePath(QStringLiteral("scripts"));
  ASSERT_TRUE(QDir().mkpath(scripts));
  p.ed.Script().Properties.DefaultDir = scripts;
  struct Case {
    const char* type;
    const char* typed;
    const char* saved;
  };
  for (const Case c : {Case{"PHP", "script", "script.php"}, {"ASP", "script.txt", "script.txt.asp"}}) {
    SCOPED_TRACE(c.saved);
    p.edit([&](TfrmActionEd* act) {
      chooseActionType(act, QStringLiteral("Web Server Request"));
      TFrameWebRequest* web = act->FrameWebRequest;
      QTabBar* tabs = web->pcWebRequest->tabBar();
      QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
      web->cbScriptType->setCurrentIndex(web->cbScriptType->findText(QLatin1String(c.type)));
      QString startedIn;
      QTimer pick;
      pick.setInterval(10);
      QObject::connect(&pick, &QTimer::timeout, web, [&] {
        if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
          pick.stop();
          startedIn = d->directory().absolutePath();
          d->selectFile(QDir(scripts).filePath(QLatin1String(c.typed)));
          static_cast<QDialog*>(d)->accept();
        }
      });
      pick.start();
      QTest::mouseClick(web->findChild<QPushButton*>(QStringLiteral("btBrowse")), Qt::LeftButton);
      pick.stop();
      EXPECT_EQ(startedIn, QDir(scripts).absolutePath());
      EXPECT_EQ(web->edFileName->text(), QDir(scripts).filePath(QLatin1String(c.saved)));
    });
  }
}

// Double-clicks the cell of the actions grid.
void doubleClickAction(TfrmAAEdit& ed, int row, int tag) {
  actions::click(ed, row, colAction);  // in view and current
  const QPoint at = grid_input::CellCenter(ed.ActionsGrid, tag, cells::row(row));
  ASSERT_GE(at.x(), 0);
  QTest::mouseDClick(ed.ActionsGrid->viewport(), Qt::LeftButton, {}, at);
  settle(20);
}

// A double click on an action opens the action editor on that row (captioned with its input);
// its OK shows the new action in the row. The attendant row is refused, a row run at the end of
// the prompt opens from its input cell too.
TEST_F(ScheduleWindow, ADoubleClickOnAnActionEditsThatRow) {
  TfrmAAEdit ed;
  ed.resize(820, 560);
  ed.StartNewProject(QStringLiteral("Clicks"), dir.path() + QStringLiteral("/clicks/"));
  ed.Script().Properties.OpDigit = QLatin1Char('0');
  ed.show();
  ed.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&ed));
  ed.SelectDialog(QStringLiteral("Root_dialog"));
  auto* add = ed.findChild<QToolButton*>(QStringLiteral("btAdd"));
  ASSERT_NE(add, nullptr);
  QTest::mouseClick(add, Qt::LeftButton);
  QTest::mouseClick(add, Qt::LeftButton);
  keyNewActions(ed);
  VelmGrid::TVedavoGrid* grid = ed.ActionsGrid;
  ASSERT_EQ(grid->DataRowCount(), 3);
  ed.SetModified(false);
  const QStringList inputs = actions::column(ed, colInput);
  const QString second = actions::column(ed, colAction).at(1);

  QString title;
  onModal<TfrmActionEd>(&ed, [&](TfrmActionEd* act) {
    title = act->windowTitle();
    chooseActionType(act, QStringLiteral("Repeat Prompt"));
    QTest::mouseClick(act->btOk, Qt::LeftButton);
  });
  doubleClickAction(ed, 1, colAction);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !title.isEmpty(); }, 10000));
  EXPECT_EQ(title, QStringLiteral("Action Editor (%1)").arg(inputs[1]));
  QTest::qWaitFor([&] { return cells::text(grid, colAction, 1) == QLatin1String("Repeat Prompt"); }, 10000);
  EXPECT_EQ(cells::text(grid, colAction, 1), QStringLiteral("Repeat Prompt"));
  EXPECT_EQ(ed.Script().Dialogs.GetDialog(0)->ActList.GetItem(2)->Action, atRepeat);
  EXPECT_EQ(actions::column(ed, colInput), inputs);  // the inputs stay
  EXPECT_NE(second, QStringLiteral("Repeat Prompt"));
  EXPECT_TRUE(ed.IsModified());

  // Cancel keeps the action.
  ed.SetModified(false);
  bool shown = false;
  onModal<TfrmActionEd>(&ed, [&](TfrmActionEd* act) {
    shown = true;
    chooseActionType(act, QStringLiteral("Wait for Input"));
    QTest::mouseClick(act->btCancel, Qt::LeftButton);
  });
  doubleClickAction(ed, 0, colAction);
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown; }, 10000));
  settle(20);
  EXPECT_EQ(cells::text(grid, colAction, 0), QStringLiteral("Disconnect"));
  EXPECT_FALSE(ed.IsModified());

  // The attendant row: refused, no editor.
  shown = false;
  auto* guard = new QTimer(&ed);
  guard->setInterval(10);
  QObject::connect(guard, &QTimer::timeout, &ed, [&] {
    if (auto* d = qobject_cast<TfrmActionEd*>(QApplication::activeModalWidget())) {
      shown = true;
      d->reject();
    }
  });
  guard->start();
  const qsizetype told = SuppressedMessages().size();
  doubleClickAction(ed, 2, colAction);
  EXPECT_EQ(SuppressedMessages().size(), told + 1);
  EXPECT_EQ(lastMessage(), QStringLiteral("This action can not be edited or deleted.\r\nTo change it, use the Script Properties menu."));
  doubleClickAction(ed, 2, colInput);
  EXPECT_EQ(SuppressedMessages().size(), told + 2);
  EXPECT_EQ(lastMessage(), QStringLiteral("This action can not be edited or deleted.\r\nTo change it, use the Script Properties menu."));
  EXPECT_FALSE(shown);
  guard->stop();

  // No input: the input cell of the single row opens the editor too.
  ASSERT_TRUE(ed.AddDialog(QStringLiteral("Quiet")));
  ed.SelectDialog(QStringLiteral("Quiet"));
  QTest::mouseClick(ed.rbEmptyInput, Qt::LeftButton);
  settle(10);
  ASSERT_EQ(grid->DataRowCount(), 1);
  title.clear();
  onModal<TfrmActionEd>(&ed, [&](TfrmActionEd* act) {
    title = act->windowTitle();
    act->reject();
  });
  doubleClickAction(ed, 0, colInput);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !title.isEmpty(); }, 10000));
  EXPECT_EQ(title, QStringLiteral("Action Editor (On end of prompt)"));
  ed.SetModified(false);
}

// The editor's wrapper: "SelectColumn" moves the current cell, a table set through the input
// column's editor stores the input (the action column takes nothing), a table find selects the
// row by either column.
TEST_F(ScheduleWindow, TheEditorWrapperSetsAndFindsActionCells) {
  TfrmAAEdit ed;
  ed.resize(820, 560);
  ed.StartNewProject(QStringLiteral("Wrapped"), dir.path() + QStringLiteral("/wrapped/"));
  ed.show();
  Utc::command(&ed, "SelectBox", "Root_dialog");
  settle(20);
  ASSERT_EQ(Utc::command(&ed, "Insert"), 0);
  keyNewActions(ed);
  ASSERT_EQ(Utc::command(&ed, "Insert"), 0);
  keyNewActions(ed);
  VelmGrid::TVedavoGrid* grid = ed.ActionsGrid;
  ASSERT_EQ(grid->DataRowCount(), 2);
  EXPECT_FALSE(Utc::set(&ed, "SelectColumn", QStringLiteral("Choice")));
  EXPECT_TRUE(Utc::set(&ed, "SelectColumn", QStringLiteral("Action")));
  ASSERT_NE(grid->CurrentColumn(), nullptr);
  EXPECT_EQ(grid->CurrentColumn()->Tag(), int(colAction));
  EXPECT_TRUE(Utc::set(&ed, "SelectColumn", QStringLiteral("Input")));
  EXPECT_EQ(grid->CurrentColumn()->Tag(), int(colInput));

  ed.SetModified(false);
  const int row = actions::current(ed);
  ASSERT_GE(row, 0);
  struct Case {
    const char* column;
    const char* text;
    bool ok;
    const char* input;  // what the row's input shows afterwards
  };
  const Case cases[] = {{"Input", "No Match1", true, "No Match1"},
                        {"0", "42", true, "42"},
                        {"Input", "", false, "42"},
                        {"Keys", "5", false, "42"},
                        {"Action", "Disconnect", true, "42"},
                        {"1", "Disconnect", true, "42"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.column) + " " + c.text);
    EXPECT_EQ(Utc::setCell(&ed, c.column, QLatin1String(c.text)), c.ok);
    EXPECT_EQ(cells::text(grid, colInput, row), QLatin1String(c.input));
  }
  EXPECT_EQ(ed.Script().Dialogs.GetDialog(0)->ActList.GetItemByIndex(row)->Choice, QStringLiteral("42"));
  EXPECT_TRUE(ed.IsModified());
  EXPECT_FALSE(grid->EditorMode());

  const QString other = cells::text(grid, colInput, 1 - row);
  EXPECT_TRUE(Utc::findRow(&ed, "Input", other));
  EXPECT_EQ(actions::current(ed), 1 - row);
  EXPECT_TRUE(Utc::findRow(&ed, "Action", cells::text(grid, colAction, row)));
  EXPECT_FALSE(Utc::findRow(&ed, "Input", QStringLiteral("nowhere")));
  EXPECT_FALSE(Utc::findRow(&ed, "Choice", other));
  ed.SetModified(false);
}

// An input still being typed (no Enter) when another dialog is clicked in the tree stays with
// the dialog it was typed in; the other dialog's actions are untouched.
TEST_F(ScheduleWindow, AnInputStillBeingTypedStaysWithItsDialog) {
  TfrmAAEdit ed;
  ed.resize(820, 560);
  ed.StartNewProject(QStringLiteral("Typing"), dir.path() + QStringLiteral("/typing/"));
  ASSERT_TRUE(ed.AddDialog(QStringLiteral("Other")));
  ed.show();
  ed.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&ed));
  ed.SelectDialog(QStringLiteral("Other"));
  addKeyedAction(ed);
  TDialogRecord* other = ed.Script().Dialogs.GetDialogByName(QStringLiteral("Other"));
  const QString otherChoice = other->ActList.GetItemByIndex(0)->Choice;
  ed.TreeView->expandAll();  // "Unused dialogs" shows "Other"
  clickNode(ed.TreeView, node(ed.TreeView, "Root_dialog"));
  ASSERT_EQ(ed.CurrentDialog()->Name, QStringLiteral("Root_dialog"));
  addKeyedAction(ed);
  ed.SetModified(false);
  QWidget* editor = cells::open(ed.ActionsGrid, colInput, 0);
  ASSERT_NE(editor, nullptr);
  QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(editor, QStringLiteral("No Input2"));
  clickNode(ed.TreeView, node(ed.TreeView, "Other"));
  settle(10);
  ASSERT_EQ(ed.CurrentDialog(), other);
  EXPECT_EQ(ed.Script().Dialogs.GetDialog(0)->ActList.GetItemByIndex(0)->Choice, QStringLiteral("No Input2"));
  EXPECT_EQ(other->ActList.GetItemByIndex(0)->Choice, otherChoice);
  EXPECT_EQ(cells::text(ed.ActionsGrid, colInput, 0), otherChoice);
  EXPECT_TRUE(ed.IsModified());
  ed.SetModified(false);
}

// ---- prompt frame, prompt dialog and prompt file window: edits that change the files ----------

// The prompt being edited loses its file in "Message Files" ("Yes, delete prompts" takes the
// prompt with it): OK then adds the edited prompt, and the other prompts stay as they were.
TEST_F(ScheduleWindow, EditingAPromptWhoseFileGoesWithItsPromptsKeepsTheOtherPrompts) {
  const QString work = AA_ProjectWorkDir(QStringLiteral("Stale"));
  ASSERT_FALSE(work.isEmpty());
  for (const char* f : {"busy.wav", "menu.wav"}) writePrompt(work + QLatin1String(f));
  TfrmAAEdit ed;
  ed.resize(820, 560);
  ed.StartNewProject(QStringLiteral("Stale"), work);
  TDialogRecord* root = ed.Script().Dialogs.GetDialog(0);
  for (const auto& [path, comment] : {std::pair{"busy.wav", "first"}, {"menu.wav", "second"}}) {
    TMsgItem m;
    m.MsgType = msgLocalFile;
    m.Path = QLatin1String(path);
    m.Comment = QLatin1String(comment);
    root->Prompt.AddMsg(m);
  }
  ed.show();
  ed.SelectDialog(QStringLiteral("Root_dialog"));
  settle(20);
  TFramePromptEd* frame = ed.FramePrompts;
  ASSERT_EQ(frame->ctrPromptList->count(), 2);
  WindowSteps steps({
      {"TfrmEditMessage",
       [](QWidget* w) {
         auto* d = static_cast<TfrmEditMessage*>(w);
         EXPECT_EQ(d->cbMessage->currentText(), QStringLiteral("busy.wav"));
         clickLater(d->btOpenFile);
         return true;
       }},
      {"TfrmMsgList",
       [](QWidget* w) {
         auto* files = static_cast<TfrmMsgList*>(w);
         if (!files->lbLocalMsgList->currentItem()) return false;
         EXPECT_TRUE(files->lbLocalMsgList->currentItem()->text().startsWith(QLatin1String("busy.wav")));
         clickLater(files->btDelete);  // the question is answered Yes
         return true;
       }},
      {"TfrmReferencedMsg",
       [](QWidget* w) {
         clickLater(static_cast<TfrmReferencedMsg*>(w)->btDeletePrompts);
         return true;
       }},
      {"TfrmMsgList",
       [](QWidget* w) {
         auto* files = static_cast<TfrmMsgList*>(w);
         if (files->lbLocalMsgList->count() != 1) return false;
         clickLater(files->btClose);
         return true;
       }},
      {"TfrmEditMessage",
       [](QWidget* w) {
         auto* d = static_cast<TfrmEditMessage*>(w);
         if (QApplication::activeModalWidget() != d || d->cbMessage->findText(QStringLiteral("busy.wav")) >= 0) return false;
         EXPECT_TRUE(Utc::set(d, "File", QStringLiteral("menu.wav")));
         clickLater(d->OkBtn);
         return true;
       }},
  });
  const QPoint at = frame->ctrPromptList->visualItemRect(frame->ctrPromptList->item(0)).center();
  QTest::mouseDClick(frame->ctrPromptList->viewport(), Qt::LeftButton, {}, at);
  EXPECT_TRUE(steps.done()) << "stopped at step " << steps.reached() << ": " << lastMessage().toStdString();
  EXPECT_FALSE(QFile::exists(work + QStringLiteral("busy.wav")));
  ASSERT_EQ(root->Prompt.Count(), 2);
  EXPECT_EQ(root->Prompt.Items[0].Path, QStringLiteral("menu.wav"));
  EXPECT_EQ(root->Prompt.Items[0].Comment, QStringLiteral("second"));
  EXPECT_EQ(root->Prompt.Items[1].Path, QStringLiteral("menu.wav"));
  EXPECT_EQ(root->Prompt.Items[1].Comment, QStringLiteral("first"));
  EXPECT_EQ(frame->ctrPromptList->count(), 2);
  EXPECT_EQ(frame->ctrPromptList->currentRow(), 1);
  ed.SetModified(false);
}

// Renaming or replacing the edited prompt's own file inside its "Prompt" dialog keeps one prompt
// at its row: the prompt renamed by the file window is the one OK fills, not a second one.
TEST_F(ScheduleWindow, RenamingOrReplacingTheEditedPromptsFileKeepsOnePromptAtItsRow) {
  struct Case {
    const char* name;
    bool rename;  // else "&Replace" with a file of another name
  };
  for (const Case c : {Case{"rename", true}, Case{"replace", false}}) {
    SCOPED_TRACE(c.name);
    const QString project = QStringLiteral("Own") + QLatin1String(c.name);
    const QString work = AA_ProjectWorkDir(project);
    ASSERT_FALSE(work.isEmpty());
    for (const char* f : {"busy.wav", "menu.wav"}) writePrompt(work + QLatin1String(f));
    const QString outside = dir.filePath(QStringLiteral("closed.wav"));
    writePrompt(outside, 1200);
    TfrmAAEdit ed;
    ed.resize(820, 560);
    ed.StartNewProject(project, work);
    TDialogRecord* root = ed.Script().Dialogs.GetDialog(0);
    for (const auto& [path, comment] : {std::pair{"busy.wav", "first"}, {"menu.wav", "second"}}) {
      TMsgItem m;
      m.MsgType = msgLocalFile;
      m.Path = QLatin1String(path);
      m.Comment = QLatin1String(comment);
      root->Prompt.AddMsg(m);
    }
    ed.show();
    ed.SelectDialog(QStringLiteral("Root_dialog"));
    settle(20);
    TFramePromptEd* frame = ed.FramePrompts;
    ASSERT_EQ(frame->ctrPromptList->count(), 2);
    std::vector<WindowSteps::Step> steps = {
        {"TfrmEditMessage",
         [](QWidget* w) {
           clickLater(static_cast<TfrmEditMessage*>(w)->btOpenFile);
           return true;
         }},
        {"TfrmMsgList", [&](QWidget* w) {
           auto* files = static_cast<TfrmMsgList*>(w);
           if (!files->lbLocalMsgList->currentItem()) return false;
           EXPECT_TRUE(files->lbLocalMsgList->currentItem()->text().startsWith(QLatin1String("busy.wav")));
           if (!c.rename)
             onModal<QFileDialog>(files, [outside](QFileDialog* d) {
               d->selectFile(outside);
               static_cast<QDialog*>(d)->accept();
             });
           clickLater(c.rename ? files->btRename : files->btModify);  // questions are answered Yes
           return true;
         }}};
    if (c.rename)
      steps.push_back({"TfrmDialogName", [](QWidget* w) {
                         auto* d = static_cast<TfrmDialogName*>(w);
                         d->edDialogName->selectAll();
                         QTest::keyClicks(d->edDialogName, QStringLiteral("closed"));
                         clickLater(d->OKBtn);
                         return true;
                       }});
    steps.push_back({"TfrmMsgList", [](QWidget* w) {
                       auto* files = static_cast<TfrmMsgList*>(w);
                       QListWidgetItem* cur = files->lbLocalMsgList->currentItem();
                       if (QApplication::activeModalWidget() != files || !cur ||
                           !cur->text().startsWith(QLatin1String("closed.wav")))
                         return false;
                       clickLater(files->btSelect);
                       return true;
                     }});
    steps.push_back({"TfrmEditMessage", [](QWidget* w) {
                       auto* d = static_cast<TfrmEditMessage*>(w);
                       if (QApplication::activeModalWidget() != d || d->cbMessage->currentText() != QLatin1String("closed.wav"))
                         return false;
                       clickLater(d->OkBtn);
                       return true;
                     }});
    WindowSteps run(std::move(steps));
    const QPoint at = frame->ctrPromptList->visualItemRect(frame->ctrPromptList->item(0)).center();
    QTest::mouseDClick(frame->ctrPromptList->viewport(), Qt::LeftButton, {}, at);
    EXPECT_TRUE(run.done()) << "stopped at step " << run.reached() << ": " << lastMessage().toStdString();
    EXPECT_TRUE(QFile::exists(work + QStringLiteral("closed.wav")));
    EXPECT_FALSE(QFile::exists(work + QStringLiteral("busy.wav")));
    ASSERT_EQ(root->Prompt.Count(), 2);
    EXPECT_EQ(root->Prompt.Items[0].Path, QStringLiteral("closed.wav"));
    EXPECT_EQ(root->Prompt.Items[0].Comment, QStringLiteral("first"));
    EXPECT_EQ(root->Prompt.Items[1].Path, QStringLiteral("menu.wav"));
    EXPECT_EQ(root->Prompt.Items[1].Comment, QStringLiteral("second"));
    EXPECT_EQ(frame->ctrPromptList->count(), 2);
    EXPECT_EQ(frame->ctrPromptList->currentRow(), 0);
    ed.SetModified(false);
    ed.close();
  }
}

// A file added from the prompt dialog of an open action editor makes the script editor read its
// files again: the action's speech prompts stay bound to their texts through it and after OK.
TEST_F(ScheduleWindow, AnActionEditorsSpeechPromptsKeepTheirTextsWhenTheFilesAreReadAgain) {
  const QString work = AA_ProjectWorkDir(QStringLiteral("Said"));
  ASSERT_FALSE(work.isEmpty());
  writePrompt(work + QStringLiteral("spoken.wav"));
  ASSERT_TRUE(TTTS_Manager::WriteTTSDescFile(work + QStringLiteral("spoken.desc"), QStringLiteral("Hello there"),
                                             QStringLiteral("en-us")));
  const QString extra = dir.filePath(QStringLiteral("extra.wav"));
  writePrompt(extra);
  TfrmAAEdit ed;
  ed.resize(820, 560);
  ed.show();
  ed.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&ed));
  ed.StartNewProject(QStringLiteral("Said"), work);
  ed.SelectDialog(QStringLiteral("Root_dialog"));
  addKeyedAction(ed);
  TDialogAction* action = ed.Script().Dialogs.GetDialog(0)->ActList.GetItemByIndex(0);
  TMsgItem spoken;
  spoken.MsgType = msgText;
  spoken.Path = QStringLiteral("spoken.wav");
  action->Prompt.AddMsg(spoken);
  // The speech prompt is bound as when the project was opened.
  NotifyAllForms(VELM_AA_PROMPTS_REFRESH, AA_EditorTag(&ed), 0);
  settle(20);
  ASSERT_NE(action->Prompt.Items[0].TTSRecord, nullptr);
  ed.SetModified(false);

  bool stored = false;
  onModal<TfrmActionEd>(&ed, [&](TfrmActionEd* act) {
    WindowSteps steps({{"TfrmEditMessage", [](QWidget* w) {
                          auto* d = static_cast<TfrmEditMessage*>(w);
                          clickLater(d->btNewFile);
                          return true;
                        }},
                       {"QFileDialog", [&](QWidget* w) {
                          auto* f = static_cast<QFileDialog*>(w);
                          f->selectFile(extra);
                          QTimer::singleShot(0, f, [f] { static_cast<QDialog*>(f)->accept(); });
                          return true;
                        }},
                       {"TfrmEditMessage", [](QWidget* w) {
                          auto* d = static_cast<TfrmEditMessage*>(w);
                          if (d->cbMessage->currentText() != QLatin1String("extra.wav")) return false;
                          clickLater(d->OkBtn);
                          return true;
                        }}});
    QTest::mouseClick(act->FramePrompts->btAdd, Qt::LeftButton);
    EXPECT_TRUE(steps.done()) << "stopped at step " << steps.reached() << ": " << lastMessage().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return act->btOk->isEnabled(); }, 5000));
    stored = true;
    QTest::mouseClick(act->btOk, Qt::LeftButton);
  });
  doubleClickAction(ed, 0, colAction);
  ASSERT_TRUE(QTest::qWaitFor([&] { return stored; }, 10000));
  settle(20);
  ASSERT_EQ(action->Prompt.Count(), 2);
  EXPECT_EQ(action->Prompt.Items[1].Path, QStringLiteral("extra.wav"));
  ASSERT_NE(action->Prompt.Items[0].TTSRecord, nullptr);
  EXPECT_EQ(action->Prompt.Items[0].TTSRecord->Text, QStringLiteral("Hello there"));
  ed.SetModified(false);
}

namespace {
// A player that refuses every file.
class TRefusingPlayer : public IAASoundPlayer {
public:
  bool Play(const QString&, std::function<void()>, QString& error) override {
    error = QStringLiteral("no sound device");
    return false;
  }
  void Stop() override {}
  bool IsPlaying() const override { return false; }
};
}  // namespace

// Play in a frame: a missing file and a refusing player are reported; a frame whose sound another
// frame replaced shows Play again, and its Stop is not offered for the other frame's sound.
TEST_F(ScheduleWindow, APromptFramesPlayReportsItsErrorsAndFollowsTheSharedPlayer) {
  TAAScript script;
  script.AddDialog(QStringLiteral("Root_dialog"));
  TMsgList files;
  const QString folder = dir.path() + QLatin1Char('/');
  writePrompt(folder + QStringLiteral("menu.wav"));
  TAAProjectDef project{&script, &files, folder, 0, {}, {}};
  TMsgList first, second;
  for (TMsgList* l : {&first, &second}) {
    TMsgItem m;
    m.MsgType = msgLocalFile;
    m.Path = QStringLiteral("menu.wav");
    l->AddMsg(m);
  }
  TMsgItem gone;
  gone.MsgType = msgLocalFile;
  gone.Path = QStringLiteral("gone.wav");
  first.AddMsg(gone);
  TMsgItem lacking;  // a system prompt the system does not have
  lacking.MsgType = msgSystem;
  lacking.Path = QStringLiteral("nosuch.wav");
  first.AddMsg(lacking);
  TFramePromptEd a, b;
  for (TFramePromptEd* f : {&a, &b}) {
    f->SetProjectDef(&project);
    f->resize(420, 240);
    f->show();
  }
  a.SetPromptList(&first);
  b.SetPromptList(&second);
  settle(20);

  auto* looping = new TLoopingPlayer;
  AA_SetSoundPlayer(std::unique_ptr<IAASoundPlayer>(looping));
  QTest::mouseClick(a.btPlay, Qt::LeftButton);
  EXPECT_TRUE(a.btStop->isVisible());
  QTest::mouseClick(b.btPlay, Qt::LeftButton);
  EXPECT_TRUE(b.btStop->isVisible());
  EXPECT_TRUE(a.btPlay->isVisible()) << "the first frame's sound was replaced";
  EXPECT_FALSE(a.btStop->isVisible());
  const int stops = looping->Stops;
  QTest::mouseClick(b.btStop, Qt::LeftButton);
  EXPECT_EQ(looping->Stops, stops + 1);
  EXPECT_TRUE(b.btPlay->isVisible());
  // The prompt dialog's Play takes the shared player as well: the frame shows Play again.
  TMsgItem listed;
  listed.MsgType = msgLocalFile;
  listed.Path = QStringLiteral("menu.wav");
  files.AddMsg(listed);
  QTest::mouseClick(a.btPlay, Qt::LeftButton);
  EXPECT_TRUE(a.btStop->isVisible());
  {
    TfrmEditMessage d;
    d.SetAAProject(&project);
    d.SetMsgType(msgLocalFile);
    d.show();
    settle(20);
    ASSERT_TRUE(Utc::set(&d, "File", QStringLiteral("menu.wav")));
    ASSERT_TRUE(d.btPlay->isEnabled());
    QTest::mouseClick(d.btPlay, Qt::LeftButton);
    EXPECT_TRUE(d.btStop->isVisible());
    EXPECT_TRUE(a.btPlay->isVisible()) << "the dialog's sound replaced the frame's";
    EXPECT_FALSE(a.btStop->isVisible());
    d.reject();
  }
  files.Items.clear();

  // A missing file; a player that refuses the file.
  const QPoint row = a.ctrPromptList->visualItemRect(a.ctrPromptList->item(1)).center();
  QTest::mouseClick(a.ctrPromptList->viewport(), Qt::LeftButton, {}, row);
  ASSERT_EQ(a.ctrPromptList->currentRow(), 1);
  QTest::mouseClick(a.btPlay, Qt::LeftButton);
  EXPECT_EQ(lastMessage(), QStringLiteral("File \"%1\" does not exist!").arg(QFileInfo(folder + QStringLiteral("gone.wav")).absoluteFilePath()));
  AA_SetSoundPlayer(std::make_unique<TRefusingPlayer>());
  QTest::mouseClick(b.btPlay, Qt::LeftButton);
  EXPECT_EQ(lastMessage(), QStringLiteral("Can't play file \"%1\"\r\nError message: \"no sound device\"")
                               .arg(QFileInfo(folder + QStringLiteral("menu.wav")).absoluteFilePath()));
  EXPECT_TRUE(b.btPlay->isVisible());
  // A system prompt that cannot be fetched: the download's message once, the cursor restored.
  const QPoint third = a.ctrPromptList->visualItemRect(a.ctrPromptList->item(2)).center();
  QTest::mouseClick(a.ctrPromptList->viewport(), Qt::LeftButton, {}, third);
  ASSERT_EQ(a.ctrPromptList->currentRow(), 2);
  const int shown = int(SuppressedMessages().size());
  QTest::mouseClick(a.btPlay, Qt::LeftButton);
  ASSERT_EQ(SuppressedMessages().size(), shown + 1);
  EXPECT_TRUE(lastMessage().startsWith(QStringLiteral("Could not download Wav file\r\n"))) << lastMessage().toStdString();
  EXPECT_EQ(lastMessage().count(QStringLiteral("Could not download Wav file")), 1) << lastMessage().toStdString();
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(a.btPlay->isVisible());
  AA_SetSoundPlayer(std::make_unique<TSilentPlayer>());
}

// The labels follow their controls, the comments go in call-group mode, the languages are
// sorted and each entry keeps its own voice; a call-group prompt the system does not have is
// reported as a failed download.
TEST_F(ScheduleWindow, ThePromptDialogsLabelsLanguagesAndCallGroupPlay) {
  TAAScript script;
  script.AddDialog(QStringLiteral("Root_dialog"));
  script.Properties.Vars.Items.push_back({QStringLiteral("Name"), VAR_STRING, {}, {}, {}});
  TMsgList files;
  TAAProjectDef project{&script, &files, dir.path() + QLatin1Char('/'), 0, {}, {}};
  storeSettings<KDB_Settings::TMiscellany>(&KDB_Settings::TSettingsModule::Clone_misc, [](KDB_Settings::TMiscellany& m) {
    for (const auto& [voice, language] : {std::pair{"zoe", "en-gb"}, {"anna", "de-de"}}) {
      auto* t = new KDB_Settings::TTSServer(m.tts_realtime);
      t->voice = QLatin1String(voice);
      t->language = QLatin1String(language);
      t->url = QStringLiteral("tts.example");
      if (m.tts_realtime->servers->Add(t) < 0) delete t;
    }
  });
  TfrmEditMessage d;
  d.SetAAProject(&project);
  d.SetMsgType(msgLocalFile);
  d.show();
  settle(20);
  EXPECT_EQ(d.btStop->text(), QStringLiteral("Stop"));
  ASSERT_EQ(d.cbLanguage->count(), 2);
  EXPECT_EQ(d.cbLanguage->itemText(0), QStringLiteral("anna de-de"));
  EXPECT_EQ(d.cbLanguage->itemText(1), QStringLiteral("zoe en-gb"));
  EXPECT_TRUE(d.lbType->isEnabled());
  EXPECT_FALSE(d.lbFormat->isEnabled());
  EXPECT_FALSE(d.lbLanguage->isEnabled());
  EXPECT_FALSE(d.lbMaxAge->isEnabled());

  QTest::mouseClick(d.rbVar, Qt::LeftButton);
  ASSERT_TRUE(d.rbVar->isChecked());
  EXPECT_FALSE(d.lbType->isEnabled());
  EXPECT_TRUE(d.lbFormat->isEnabled());
  d.cbVar->setCurrentIndex(d.cbVar->findText(QStringLiteral("Name")));
  d.cbFormat->setCurrentIndex(d.cbFormat->findText(QStringLiteral("REAL_TIME_TTS")));
  EXPECT_TRUE(d.lbLanguage->isEnabled());
  d.cbLanguage->setFocus();
  QTest::keyClick(d.cbLanguage, Qt::Key_End);  // the last entry: "zoe en-gb"
  EXPECT_EQ(d.GetSpeaker(), QStringLiteral("zoe"));
  EXPECT_EQ(d.GetTTSLanguage(), QStringLiteral("en-gb"));
  QTest::keyClick(d.cbLanguage, Qt::Key_Home);
  EXPECT_EQ(d.GetSpeaker(), QStringLiteral("anna"));
  EXPECT_EQ(d.GetTTSLanguage(), QStringLiteral("de-de"));
  d.cbFormat->setCurrentIndex(d.cbFormat->findText(QStringLiteral("AS_INTERNET_FILE")));
  EXPECT_TRUE(d.lbMaxAge->isEnabled());
  d.reject();

  // Call-group mode: no comments; Play fetches the file first.
  QTemporaryDir acdFolder;
  TMsgList acdFiles;
  TMsgItem absent;
  absent.MsgType = msgLocalFile;
  absent.Path = QStringLiteral("absent.wav");
  acdFiles.AddMsg(absent);
  TfrmEditMessage acd;
  acd.SetAAProject(nullptr, acdFolder.path() + QLatin1Char('/'));
  acd.SetMsgList(&acdFiles);
  acd.SetMsgType(msgLocalFile);
  acd.show();
  settle(20);
  EXPECT_FALSE(acd.lbComments->isVisible());
  EXPECT_FALSE(acd.edComment->isVisible());
  ASSERT_TRUE(Utc::set(&acd, "File", QStringLiteral("absent.wav")));
  QTest::mouseClick(acd.btPlay, Qt::LeftButton);
  EXPECT_TRUE(lastMessage().startsWith(QStringLiteral("Could not download Wav file\r\n"))) << lastMessage().toStdString();
  EXPECT_TRUE(acd.btPlay->isVisible());

  // The call-group "Message Files" window reports it the same way.
  TfrmMsgList w;
  w.ProjectMode = false;
  w.LocalMsgs = &acdFiles;
  w.RelativePath = acdFolder.path() + QLatin1Char('/');
  w.show();
  settle(20);
  ASSERT_NE(w.lbLocalMsgList->currentItem(), nullptr);
  QTest::mouseClick(w.btPlay, Qt::LeftButton);
  EXPECT_TRUE(lastMessage().startsWith(QStringLiteral("Could not download Wav file\r\n"))) << lastMessage().toStdString();
  acd.reject();
}

// A rename that fails for a reason other than a taken name ends at once; a taken name asks again.
TEST_F(ScheduleWindow, AFailedRenameOfAMessageFileEndsWithoutAskingAgain) {
  const QString folder = dir.path() + QStringLiteral("/prompts/");
  QDir().mkpath(folder);
  writePrompt(folder + QStringLiteral("menu.wav"));
  TMsgList files;
  for (const char* f : {"menu.wav", "lost.wav"}) {
    TMsgItem m;
    m.MsgType = msgLocalFile;
    m.Path = QLatin1String(f);
    files.AddMsg(m);
  }
  TfrmMsgList w;
  w.LocalMsgs = &files;
  w.RelativePath = folder;
  w.SetSelectedFileName(QStringLiteral("lost.wav"));
  w.show();
  settle(20);
  ASSERT_TRUE(w.lbLocalMsgList->currentItem()->text().startsWith(QLatin1String("lost.wav")));
  struct Case {
    const char* typed;
    int dialogs;  // name dialogs shown
    const char* message;
  };
  const Case cases[] = {
      {"menu", 2, "This name is already in use! Try another one."},
      {"found", 1,
       "Could not rename file \"lost.wav\"\r\nMake sure source file exists and you have permissions to rename this file."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    int shown = 0;
    auto* t = new QTimer(&w);
    t->setInterval(10);
    QObject::connect(t, &QTimer::timeout, &w, [&] {
      auto* d = qobject_cast<TfrmDialogName*>(QApplication::activeModalWidget());
      if (!d || d->property("seen").toBool()) return;
      d->setProperty("seen", true);
      ++shown;
      if (shown == 1) {
        d->edDialogName->selectAll();
        QTest::keyClicks(d->edDialogName, QLatin1String(c.typed));
        clickLater(d->OKBtn);
      } else {
        clickLater(d->CancelBtn);
      }
    });
    t->start();
    const int before = int(SuppressedMessages().size());
    QTest::mouseClick(w.btRename, Qt::LeftButton);
    delete t;
    EXPECT_EQ(shown, c.dialogs);
    EXPECT_TRUE(SuppressedMessages().mid(before).contains(QLatin1String(c.message)))
        << SuppressedMessages().mid(before).join(QLatin1Char('|')).toStdString();
  }
  EXPECT_EQ(files.Items[1].Path, QStringLiteral("lost.wav"));
}

// "Message Files" asks and warns in its own words: a replacement by a name another file has, by
// another name (the old file cannot be deleted), by the same name; a deletion in project mode and
// in call-group mode (no call-group window owns this one, so the file stays).
TEST_F(ScheduleWindow, TheFileWindowsQuestionsAndWarningsReadAsWritten) {
  const QString folder = dir.path() + QStringLiteral("/files/");
  const QString outside = dir.path() + QStringLiteral("/outside/");
  QDir().mkpath(folder);
  QDir().mkpath(outside);
  for (const char* f : {"menu.wav", "busy.wav"}) writePrompt(folder + QLatin1String(f));
  QDir().mkpath(folder + QStringLiteral("old.wav/kept"));  // an "old file" that cannot be deleted
  for (const char* f : {"menu.wav", "fresh.wav", "busy.wav"}) writePrompt(outside + QLatin1String(f), 1600);
  TMsgList files;
  for (const char* f : {"menu.wav", "old.wav", "busy.wav"}) {
    TMsgItem m;
    m.MsgType = msgLocalFile;
    m.Path = QLatin1String(f);
    files.AddMsg(m);
  }
  TfrmMsgList w;
  w.LocalMsgs = &files;
  w.RelativePath = folder;
  w.show();
  settle(20);
  const auto select = [&](const char* name) {
    for (int i = 0; i < w.lbLocalMsgList->count(); ++i)
      if (w.lbLocalMsgList->item(i)->text().startsWith(QLatin1String(name))) {
        QTest::mouseClick(w.lbLocalMsgList->viewport(), Qt::LeftButton, {},
                          w.lbLocalMsgList->visualItemRect(w.lbLocalMsgList->item(i)).center());
        return;
      }
    ADD_FAILURE() << "no row " << name;
  };
  struct Case {
    const char* selected;
    const char* chosen;
    QStringList shown;
  };
  const Case cases[] = {
      {"old.wav", "menu.wav", {QStringLiteral("Sorry. This file is already in the list.\r\nDuplicate file names are prohibited")}},
      {"old.wav", "fresh.wav",
       {QStringLiteral("This change will replace all messages \"old.wav\"\r\nwith \"%1fresh.wav\"\r\nAre you sure you want to make these changes?").arg(outside),
        QStringLiteral("Could not delete file \"%1old.wav\"\r\nMake sure you have permissions to delete it and it's not read-only").arg(folder)}},
      {"busy.wav", "busy.wav", {QStringLiteral("Are you sure you want to overwrite file \"busy.wav\"?")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    select(c.selected);
    ASSERT_EQ(w.btModify->text(), QStringLiteral("&Replace"));
    onModal<QFileDialog>(&w, [&](QFileDialog* d) {
      d->selectFile(outside + QLatin1String(c.chosen));
      static_cast<QDialog*>(d)->accept();
    });
    const int before = int(SuppressedMessages().size());
    QTest::mouseClick(w.btModify, Qt::LeftButton);  // questions are answered Yes
    EXPECT_EQ(SuppressedMessages().mid(before), c.shown);
  }
  EXPECT_EQ(files.Items[1].Path, QStringLiteral("fresh.wav"));
  EXPECT_TRUE(QFile::exists(folder + QStringLiteral("fresh.wav")));

  select("menu.wav");
  int before = int(SuppressedMessages().size());
  QTest::mouseClick(w.btDelete, Qt::LeftButton);
  EXPECT_EQ(SuppressedMessages().mid(before),
            QStringList{QStringLiteral("You're about to delete physically the file \"menu.wav\" from the project directory!\r\nAre you sure?")});
  EXPECT_FALSE(QFile::exists(folder + QStringLiteral("menu.wav")));
  w.close();

  TMsgList acdFiles;
  TMsgItem queued;
  queued.MsgType = msgLocalFile;
  queued.Path = QStringLiteral("thank_you.wav");
  acdFiles.AddMsg(queued);
  TfrmMsgList acd;
  acd.ProjectMode = false;
  acd.LocalMsgs = &acdFiles;
  acd.RelativePath = folder;
  acd.show();
  settle(20);
  ASSERT_NE(acd.lbLocalMsgList->currentItem(), nullptr);
  before = int(SuppressedMessages().size());
  QTest::mouseClick(acd.btDelete, Qt::LeftButton);
  EXPECT_EQ(SuppressedMessages().mid(before), QStringList{QStringLiteral("You are about to delete physically the file \"thank_you.wav\"\r\nAre you sure?")});
  EXPECT_EQ(acdFiles.Count(), 1) << "refused without a call-group window";
}

// "&Replace" whose copy into the folder fails names both files.
TEST_F(ScheduleWindow, AFailedCopyIntoThePromptFolderNamesTheTargetFile) {
  const QString folder = dir.path() + QStringLiteral("/prompts/");
  QDir().mkpath(folder);
  writePrompt(folder + QStringLiteral("menu.wav"));
  // A folder where the copy must go: the file cannot be written there.
  QDir().mkpath(folder + QStringLiteral("new.wav/kept"));
  const QString source = dir.filePath(QStringLiteral("new.wav"));
  writePrompt(source);
  TMsgList files;
  TMsgItem m;
  m.MsgType = msgLocalFile;
  m.Path = QStringLiteral("menu.wav");
  files.AddMsg(m);
  TfrmMsgList w;
  w.LocalMsgs = &files;
  w.RelativePath = folder;
  w.show();
  settle(20);
  onModal<QFileDialog>(&w, [&](QFileDialog* d) {
    d->selectFile(source);
    static_cast<QDialog*>(d)->accept();
  });
  QTest::mouseClick(w.btModify, Qt::LeftButton);  // "&Replace"; the question is answered Yes
  EXPECT_EQ(lastMessage(), QStringLiteral("Could not copy file \"%1\"\r\n to \"%2\"").arg(source, folder + QStringLiteral("new.wav")));
  EXPECT_EQ(files.Items[0].Path, QStringLiteral("menu.wav"));
  EXPECT_TRUE(QFile::exists(folder + QStringLiteral("menu.wav")));
}

// "New &Wav" refuses a prompt whose header lies about its size, with the check's reason: a cut µ-law
// file (the system would play past its end) and a format chunk that claims more than the file.
TEST_F(ScheduleWindow, NewWavRefusesAPromptWhoseHeaderClaimsMoreThanTheFile) {
  const QString folder = dir.path() + QStringLiteral("/prompts/");
  QDir().mkpath(folder);
  QByteArray cut = aatest::UlawPrompt(800);
  cut.chop(400);
  QByteArray badFormat = aatest::UlawPrompt(800);
  badFormat.replace(16, 4, QByteArray("\xF0\xFF\xFF\x7F", 4));
  struct Case {
    const char* name;
    QByteArray file;
    const char* reason;
  };
  const Case cases[] = {{"cut.wav", cut, "wav-file data chunk runs past the end of the file"},
                        {"format.wav", badFormat, "chunk size 2147483632 too long"}};
  TMsgList files;
  TfrmMsgList w;
  w.LocalMsgs = &files;
  w.RelativePath = folder;
  w.show();
  settle(20);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString source = dir.filePath(QLatin1String(c.name));
    {
      QFile f(source);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(c.file);
    }
    onModal<QFileDialog>(&w, [&](QFileDialog* d) {
      d->selectFile(source);
      static_cast<QDialog*>(d)->accept();
    });
    const int before = int(SuppressedMessages().size());
    QTest::mouseClick(w.btAdd, Qt::LeftButton);
    EXPECT_EQ(SuppressedMessages().mid(before),
              QStringList{QStringLiteral("Wav file is in unsupported format (%1)\r\nSupported format: Mono,8kHz,8bit")
                              .arg(QLatin1String(c.reason))});
    EXPECT_FALSE(QFile::exists(folder + QLatin1String(c.name)));
  }
  EXPECT_EQ(files.Count(), 0);
}

// The project manager: the pop-up's "&New Project" starts an unsaved project in a script editor;
// a working folder that cannot be made is reported; a project is not deleted while the schedules
// cannot be read.
TEST_F(ScheduleWindow, ProjectManagerStartsNewProjectsAndReportsWhatStopsAnOpenOrADeletion) {
  AA_InstallScriptEditor();
  TfrmProjectMgr w;
  w.resize(480, 420);
  w.show();
  settle(20);
  ASSERT_TRUE(w.UploadAllowed());

  // "&New Project" from the list's pop-up.
  QStringList entries;
  onModal<TfrmProjectName>(&w, [](TfrmProjectName* d) {
    d->edProjectName->selectAll();
    QTest::keyClicks(d->edProjectName, QStringLiteral("Fresh"));
    clickLater(d->btOk);
  });
  QTimer::singleShot(0, &w, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    for (QAction* a : menu->actions()) entries << a->text();
    for (QAction* a : menu->actions())
      if (a->text() == QLatin1String("&New Project")) {
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
        return;
      }
    menu->close();
  });
  QWidget* view = w.lbRemoteList->viewport();
  QContextMenuEvent ev(QContextMenuEvent::Mouse, QPoint(10, 10), view->mapToGlobal(QPoint(10, 10)));
  QApplication::sendEvent(view, &ev);
  EXPECT_EQ(entries.value(0), QStringLiteral("&New Project"));
  TfrmAAEdit* fresh = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (fresh = FindOpenedProject(QStringLiteral("Fresh"))) != nullptr; }, 5000));
  EXPECT_TRUE(fresh->isVisible());
  EXPECT_TRUE(fresh->IsModified()) << "a new project is not saved yet";
  fresh->SetModified(false);
  fresh->close();

  // "Office" on the system, but its working folder cannot be made.
  ASSERT_TRUE(sim->files().create_dir(Sim_Files::kFileManager, 5, "Office"));
  ASSERT_TRUE(sim->files().write_file(Sim_Files::kFileManager, 5, "Office/Office.xml", "<Project/>", 10));
  QDir(GetLocalProjectDir() + QStringLiteral("Office")).removeRecursively();
  QFile blocker(GetLocalProjectDir() + QStringLiteral("Office"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  w.RefreshLists();
  ASSERT_TRUE(Utc::set(&w, "", QStringLiteral("Office")));
  const int before = int(SuppressedMessages().size());
  const QPoint row = w.lbRemoteList->visualItemRect(w.lbRemoteList->currentItem()).center();
  QTest::mouseClick(w.lbRemoteList->viewport(), Qt::LeftButton, {}, row);
  QTest::mouseDClick(w.lbRemoteList->viewport(), Qt::LeftButton, {}, row);
  const QStringList shown = SuppressedMessages().mid(before);
  EXPECT_EQ(shown, QStringList{QStringLiteral("Could not create directory \"%1\".").arg(GetLocalProjectDir() + QStringLiteral("Office"))});
  QFile::remove(GetLocalProjectDir() + QStringLiteral("Office"));

  // The schedules cannot be read: Delete keeps the project.
  ASSERT_TRUE(sim->configure("faults", "error:0x010b0031=3"));  // GetScriptList
  ASSERT_TRUE(Utc::set(&w, "", QStringLiteral("Office")));
  const int asked = int(SuppressedMessages().size());
  focusIn(w.lbRemoteList);
  QTest::keyClick(w.lbRemoteList, Qt::Key_Delete);
  ASSERT_TRUE(sim->configure("faults", ""));
  const QStringList deleting = SuppressedMessages().mid(asked);
  ASSERT_EQ(deleting.size(), 2) << deleting.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(deleting[1], QStringLiteral("Could not read the schedules of the auto attendants.\r\nThe project was left as it is."));
  const QString area = QString::fromStdString(sim->files().area_folder(Sim_Files::kFileManager, 5));
  EXPECT_TRUE(QFile::exists(area + QStringLiteral("/Office/Office.xml"))) << "the project stays on the system";
}

// The demonstration system's projects: listed in the normal colour, each opened by a double-click
// into an editor holding its dialog and greeting. A new project made there has a dialog without
// actions, which the builder refuses with its own reason; the progress window opens centred on
// the main window.
TEST_F(DemoSystem, TheDemonstrationsProjectsOpenAndANewOneCompiles) {
  QMainWindow main;
  auto* area = new QMdiArea(&main);
  main.setCentralWidget(area);
  main.setGeometry(140, 90, 900, 640);
  main.show();
  qtvcl::MdiFrame::SetFrame(area);
  struct Unframe {
    ~Unframe() { qtvcl::MdiFrame::SetFrame(nullptr); }
  } unframe;
  TfrmProjectMgr w;
  w.show();
  settle(20);
  const QColor grey = w.palette().color(QPalette::Disabled, QPalette::Text);
  for (const char* name : {"MainMenu", "AfterHours", "HolidayGreeting"}) {
    SCOPED_TRACE(name);
    const QList<QListWidgetItem*> rows = w.lbRemoteList->findItems(QLatin1String(name), Qt::MatchExactly);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_NE(rows[0]->foreground().color(), grey) << "a project with its source is not greyed";
    const int before = int(SuppressedMessages().size());
    const QPoint at = w.lbRemoteList->visualItemRect(rows[0]).center();
    QTest::mouseClick(w.lbRemoteList->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(w.lbRemoteList->viewport(), Qt::LeftButton, {}, at);
    TfrmAAEdit* ed = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (ed = FindOpenedProject(QLatin1String(name))) != nullptr; }, 5000))
        << SuppressedMessages().mid(before).join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(SuppressedMessages().mid(before), QStringList());
    EXPECT_TRUE(ed->isVisible());
    ASSERT_EQ(ed->Script().Dialogs.Count(), 1);
    const TDialogRecord* root = ed->Script().Dialogs.GetDialog(0);
    ASSERT_EQ(root->Prompt.Count(), 1);
    EXPECT_EQ(root->Prompt.Items[0].Path, QStringLiteral("greeting.wav"));
    EXPECT_TRUE(QFile::exists(GetLocalProjectDir() + QLatin1String(name) + QStringLiteral("/greeting.wav")));
    EXPECT_FALSE(ed->IsModified());
    ed->close();
  }

  // "&New" from the toolbar, then "&Compile VoiceXML" on the untouched project.
  onModal<TfrmProjectName>(&w, [](TfrmProjectName* d) {
    d->edProjectName->selectAll();
    QTest::keyClicks(d->edProjectName, QStringLiteral("Fresh"));
    clickLater(d->btOk);
  });
  focusIn(w.lbRemoteList);
  const int before = int(SuppressedMessages().size());
  QTest::keyClick(w.lbRemoteList, Qt::Key_Insert);
  TfrmAAEdit* fresh = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (fresh = FindOpenedProject(QStringLiteral("Fresh"))) != nullptr; }, 5000));
  fresh->aCompileVXML->trigger();
  EXPECT_EQ(SuppressedMessages().mid(before), (QStringList{QStringLiteral("Error occurred during VoiceXML file generation."),
                                                           QStringLiteral("Project can not be uploaded due to errors!")}));
  QStringList panel;
  for (int i = 0; i < fresh->lbErrors->count(); ++i) panel << fresh->lbErrors->item(i)->text();
  EXPECT_TRUE(panel.contains(QStringLiteral("Error    dialog \"Root_dialog\" : No actions for dialog specified. <Error Code: 119>")))
      << panel.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(fresh->lbErrors->isVisible());
  TfrmFileUploader* progress = fresh->Uploader();
  ASSERT_NE(progress, nullptr);
  EXPECT_TRUE(progress->isVisible());
  const QPoint off = progress->frameGeometry().center() - main.frameGeometry().center();
  EXPECT_LE(off.manhattanLength(), 4) << "at " << progress->x() << "," << progress->y();
  fresh->SetModified(false);
  fresh->close();
}

// The project manager's refusals, each reached as the user reaches it: a project without its
// project file, one whose file is named otherwise, an administrator without the rights for scripts,
// a deletion and a rename the system refuses.
TEST_F(ScheduleWindow, TheProjectManagersRefusalsReadAsWritten) {
  Sim_Files& files = sim->files();
  ASSERT_TRUE(files.create_dir(Sim_Files::kFileManager, 5, "Bare"));
  const QByteArray wav = aatest::UlawPrompt(800);
  ASSERT_TRUE(files.write_file(Sim_Files::kFileManager, 5, "Bare/menu.wav", wav.constData(), size_t(wav.size())));
  ASSERT_TRUE(files.create_dir(Sim_Files::kFileManager, 5, "Odd"));
  ASSERT_TRUE(files.write_file(Sim_Files::kFileManager, 5, "Odd/Other.xml", "<Project/>", 10));
  for (const char* name : {"Gone", "Lost"}) {
    ASSERT_TRUE(files.create_dir(Sim_Files::kFileManager, 5, name));
    const std::string xml = std::string(name) + "/" + name + ".xml";
    ASSERT_TRUE(files.write_file(Sim_Files::kFileManager, 5, xml, "<Project/>", 10));
  }
  TfrmProjectMgr w;
  w.resize(480, 420);
  w.show();
  settle(20);
  const auto open = [&](const char* name) {
    ASSERT_TRUE(Utc::set(&w, "", QLatin1String(name)));
    const QPoint row = w.lbRemoteList->visualItemRect(w.lbRemoteList->currentItem()).center();
    QTest::mouseClick(w.lbRemoteList->viewport(), Qt::LeftButton, {}, row);
    QTest::mouseDClick(w.lbRemoteList->viewport(), Qt::LeftButton, {}, row);
  };
  const QColor grey = w.palette().color(QPalette::Disabled, QPalette::Text);
  ASSERT_EQ(w.lbRemoteList->findItems(QStringLiteral("Bare"), Qt::MatchExactly).size(), 1);
  EXPECT_EQ(w.lbRemoteList->findItems(QStringLiteral("Bare"), Qt::MatchExactly)[0]->foreground().color(), grey);
  int before = int(SuppressedMessages().size());
  open("Bare");
  EXPECT_EQ(SuppressedMessages().mid(before),
            QStringList{QStringLiteral("Project does not have source XML file. It can not be loaded.")});
  before = int(SuppressedMessages().size());
  open("Odd");
  EXPECT_EQ(SuppressedMessages().mid(before), QStringList{QStringLiteral("Could not find source project file.")});
  EXPECT_EQ(FindOpenedProject(QStringLiteral("Odd")), nullptr);

  // Without the rights for scripts: the caption says so and nothing is listed.
  {
    const TLoggedAdminProfile saved = Globals().CurrLogUsrAdminProfile;
    Globals().CurrLogUsrAdminProfile = TLoggedAdminProfile{};
    TfrmProjectMgr none;
    none.show();
    settle(20);
    Globals().CurrLogUsrAdminProfile = saved;
    EXPECT_EQ(none.windowTitle(), QStringLiteral("Auto Attendant & IVR Scripts (No Permissions to Upload Projects)"));
    ASSERT_EQ(none.lbRemoteList->count(), 1);
    EXPECT_EQ(none.lbRemoteList->item(0)->text(), QStringLiteral("(No projects available)"));
    EXPECT_EQ(none.lbRemoteList->item(0)->icon().pixmap(16, 16).toImage(),
              none.style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(16, 16).toImage())
        << "the row carries the first status picture";
    EXPECT_FALSE(none.lbRemoteList->isEnabled());
    EXPECT_FALSE(none.aEdit->isEnabled());
    EXPECT_FALSE(none.aNew->isEnabled());
  }

  // The system refuses the deletion, then the rename (the library drops the connection on a
  // refusal: the session is opened again between them, as its restore would).
  SetIgnoreLostConnection(true);
  struct Restore {
    ~Restore() { SetIgnoreLostConnection(false); }
  } restore;
  ASSERT_TRUE(Utc::set(&w, "", QStringLiteral("Lost")));
  ASSERT_TRUE(sim->configure("faults", "error:0x01010003=3"));  // CleanDir
  focusIn(w.lbRemoteList);
  before = int(SuppressedMessages().size());
  QTest::keyClick(w.lbRemoteList, Qt::Key_Delete);  // the question is answered Yes
  ASSERT_TRUE(sim->configure("faults", ""));
  QStringList shown = SuppressedMessages().mid(before);
  ASSERT_GE(shown.size(), 2) << shown.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(shown[0], QStringLiteral("Are you sure you want to delete the project \"Lost\"?"));
  EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const QString& m) {
    return m.startsWith(QStringLiteral("Could not remove remote project \"Lost\"!\r\nError: \""));
  })) << shown.join(QLatin1Char('|')).toStdString();
  disconnect_from_velm();
  ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.0.180"), QLatin1String(kPassword)));
  LoadAdminProfile();
  const QString area = QString::fromStdString(files.area_folder(Sim_Files::kFileManager, 5));
  EXPECT_TRUE(QFile::exists(area + QStringLiteral("/Lost/Lost.xml")));

  ASSERT_TRUE(Utc::set(&w, "", QStringLiteral("Gone")));
  onModal<TfrmProjectName>(&w, [](TfrmProjectName* d) {
    EXPECT_TRUE(d->windowFlags() & Qt::WindowStaysOnTopHint);
    d->edProjectName->selectAll();
    QTest::keyClicks(d->edProjectName, QStringLiteral("Branch"));
    clickLater(d->btOk);
  });
  ASSERT_TRUE(sim->configure("faults", "error:0x01010006=3"));  // Rename
  focusIn(w.lbRemoteList);
  before = int(SuppressedMessages().size());
  QTest::keyClick(w.lbRemoteList, Qt::Key_R, Qt::ControlModifier);
  ASSERT_TRUE(sim->configure("faults", ""));
  shown = SuppressedMessages().mid(before);
  EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const QString& m) {
    return m.startsWith(QStringLiteral("Could not rename project \"Gone\"\r\nError: \""));
  })) << shown.join(QLatin1Char('|')).toStdString();
  w.close();
}

// "&Compile VoiceXML" as the user meets its failures: a prompt file of the folder in another
// format is reported with its reason and the upload goes on after the question; a project the
// builder refuses; a folder list the system does not give.
TEST_F(ScheduleWindow, CompileAndUploadReportABadFileAFailedBuildAndAFailedList) {
  const QString work = AA_ProjectWorkDir(QStringLiteral("Checks"));
  ASSERT_FALSE(work.isEmpty());
  TfrmAAEdit ed;
  ed.StartNewProject(QStringLiteral("Checks"), work);
  TDialogAction* bye = ed.Script().Dialogs.GetDialog(0)->ActList.Add(std::make_unique<TDialogAction>(1));
  bye->Action = atDisconnect;
  bye->Choice = QStringLiteral("1");
  ed.show();
  settle(20);
  {
    QFile junk(work + QStringLiteral("junk.wav"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("this is no sound");
  }
  int before = int(SuppressedMessages().size());
  ed.aCompileVXML->trigger();
  QStringList shown = SuppressedMessages().mid(before);
  EXPECT_TRUE(shown.contains(QStringLiteral("Some files were not found or WAV files have incorrect format.\r\nDo you want to continue file uploading?\r\n\r\nIf you cancel uploading, you might lose project wav files on the server!")))
      << shown.join(QLatin1Char('|')).toStdString();
  const QStringList errors = ed.CompErrors().FormatErrors(ed.Script());
  EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [](const QString& e) {
    return e.contains(QStringLiteral("File has incorrect format (")) && e.contains(QStringLiteral("junk.wav"));
  })) << errors.join(QLatin1Char('|')).toStdString();
  ASSERT_NE(ed.Uploader(), nullptr);
  EXPECT_EQ(ed.Uploader()->btCancel->text(), QStringLiteral("&Ok"));
  EXPECT_EQ(ed.Uploader()->focusWidget(), ed.Uploader()->btCancel) << "the ended upload's button takes the focus";
  QFile::remove(work + QStringLiteral("junk.wav"));

  bye->Choice.clear();  // the builder refuses a disconnect on no key
  before = int(SuppressedMessages().size());
  ed.aCompileVXML->trigger();
  shown = SuppressedMessages().mid(before);
  EXPECT_TRUE(shown.contains(QStringLiteral("Error occurred during VoiceXML file generation."))) << shown.join(QLatin1Char('|')).toStdString();
  bye->Choice = QStringLiteral("1");

  // The library drops the connection on the reply error; its restore dialog is not this test's.
  SetIgnoreLostConnection(true);
  struct Restore {
    ~Restore() { SetIgnoreLostConnection(false); }
  } restore;
  ASSERT_TRUE(sim->configure("faults", "error:0x16010001=3"));  // GetDirList
  before = int(SuppressedMessages().size());
  ed.aCompileVXML->trigger();
  ASSERT_TRUE(sim->configure("faults", ""));
  shown = SuppressedMessages().mid(before);
  EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const QString& m) {
    return m.startsWith(QStringLiteral("Could not retrieve directory list\r\nError: \""));
  })) << shown.join(QLatin1Char('|')).toStdString();
  ed.SetModified(false);
  ed.close();
}

// "&Compile VoiceXML" on a web request whose parameter name starts with a digit and that has no
// next dialog: both errors are listed, and the second still names the dialog of the request.
TEST_F(ScheduleWindow, CompileListsAWebRequestsErrorsUnderItsDialog) {
  const QString work = AA_ProjectWorkDir(QStringLiteral("WebNames"));
  ASSERT_FALSE(work.isEmpty());
  TfrmAAEdit ed;
  ed.StartNewProject(QStringLiteral("WebNames"), work);
  TDialogAction* go = ed.Script().Dialogs.GetDialog(0)->ActList.Add(std::make_unique<TDialogAction>(1));
  go->Action = atGoto;
  go->Choice = QStringLiteral("1");
  go->ParamRec.DialogName = QStringLiteral("Lookup");
  TDialogRecord* web = ed.Script().AddDialog(QStringLiteral("Lookup"));
  web->InputType = itNoInput;
  TDialogAction* req = web->ActList.Add(std::make_unique<TDialogAction>(4));
  req->Action = atWebServerRequest;
  req->ParamRec.ReqURL = QStringLiteral("http://127.0.0.1/lookup.php");
  req->ParamRec.FetchTimeout = 5;
  req->ParamRec.WebRequests = {{QStringLiteral("2nd"), false, QStringLiteral("7")}};
  ed.Script().Dialogs.RebuildTree();
  ed.show();
  settle(20);
  const int before = int(SuppressedMessages().size());
  ed.aCompileVXML->trigger();
  const QStringList shown = SuppressedMessages().mid(before);
  EXPECT_TRUE(shown.contains(QStringLiteral("Error occurred during VoiceXML file generation."))) << shown.join(QLatin1Char('|')).toStdString();
  const QStringList errors = ed.CompErrors().FormatErrors(ed.Script());
  const QString all = errors.join(QLatin1Char('|'));
  EXPECT_TRUE(all.contains(QStringLiteral(" Wrong parameter name [2nd]. Can't start with digits. <Error Code: 136> "))) << all.toStdString();
  EXPECT_TRUE(errors.contains(QStringLiteral(
      "Error    dialog \"Lookup\" Row 4 : Web Server Request: Select Dialog is not specified. <Error Code: 139>")))
      << all.toStdString();
  EXPECT_FALSE(QFile::exists(work + QStringLiteral("WebNames.vxml")));
  ed.SetModified(false);
  ed.close();
}

// The save dialog: entering either edit checks its choice.
TEST_F(ScheduleWindow, EnteringAnEditOfTheSaveDialogChecksItsChoice) {
  TfrmAASaveProject d;
  d.show();
  d.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
  QTest::mouseClick(d.edSaveLocal, Qt::LeftButton);
  EXPECT_TRUE(d.rbSaveLocal->isChecked());
  QTest::mouseClick(d.edSaveAs, Qt::LeftButton);
  EXPECT_TRUE(d.rbSaveAs->isChecked());
  d.reject();
}

// A prompt file missing at save time is a file error of the dialog that uses it.
TEST_F(ScheduleWindow, AMissingPromptFileIsReportedWithItsDialog) {
  TfrmAAEdit ed;
  const QString work = AA_ProjectWorkDir(QStringLiteral("Missing"));
  ASSERT_FALSE(work.isEmpty());
  ed.StartNewProject(QStringLiteral("Missing"), work);
  ed.show();
  settle(20);
  Utc::command(&ed, "SelectBox", "Root_dialog");
  addKeyedAction(ed);
  TMsgItem lost;
  lost.MsgType = msgLocalFile;
  lost.Path = QStringLiteral("lost.wav");
  ed.Script().Dialogs.GetDialog(0)->Prompt.AddMsg(lost);
  ed.actFileSave->trigger();  // the question about going on is answered Yes
  bool found = false;
  for (const TErrorRecord& e : ed.CompErrors().Errors)
    if (e.Error_Code == 911 && e.ErrorStr.contains(QLatin1String("lost.wav"))) {
      found = true;
      EXPECT_EQ(e.DialogName, QStringLiteral("Root_dialog"));
    }
  EXPECT_TRUE(found) << ed.CompErrors().FormatErrors(ed.Script()).join(QLatin1Char('\n')).toStdString();
  ed.SetModified(false);
}

// A refused Apply keeps every change pending: the next Apply stores the schedules and carries out
// the deletion, and nothing of the failed one is left in a transaction.
TEST_F(ScheduleWindow, ARefusedApplyKeepsTheChangesForTheNextApply) {
  TfrmAAScheduler w;
  w.show();
  settle(20);
  w.Pages->setCurrentIndex(0);  // the page last left may be the calendar
  Utc::command(&w, "Add", "", [](QWidget* d) { fillSchedule(d, QStringLiteral("Office"), QStringLiteral("Main"), nullptr, nullptr); });
  ASSERT_EQ(Utc::command(&w, "Apply"), 0);
  ASSERT_EQ(storedTexts().size(), 1u);
  Utc::find(&w, "ScheduleName", QStringLiteral("Office"));
  ASSERT_EQ(Utc::command(&w, "Delete"), 0);
  Utc::command(&w, "Add", "", [](QWidget* d) { fillSchedule(d, QStringLiteral("Night"), QStringLiteral("Main"), nullptr, nullptr); });
  Utc::command(&w, "Add", "", [](QWidget* d) { fillSchedule(d, QStringLiteral("Lunch"), QStringLiteral("Main"), nullptr, nullptr); });
  // The deletion and the first new schedule pass; the second is refused.
  ASSERT_TRUE(sim->configure("dm_fail", "-5@2"));
  const int before = SuppressedMessages().size();
  Utc::command(&w, "Apply");
  EXPECT_EQ(SuppressedMessages().size(), before + 1);
  EXPECT_TRUE(w.IsModified());
  EXPECT_TRUE(w.btApply->isEnabled());
  ASSERT_EQ(storedTexts().size(), 1u) << "nothing of the refused Apply is stored";

  EXPECT_EQ(Utc::command(&w, "Apply"), 0) << lastMessage().toStdString();
  EXPECT_EQ(SuppressedMessages().size(), before + 1);
  EXPECT_FALSE(w.IsModified());
  TfrmAAScheduler again;
  again.show();
  settle(20);
  ASSERT_EQ(again.ScheduleList()->Count(), 2);
  EXPECT_EQ(again.ScheduleList()->Records(0)->Name, QStringLiteral("Night"));
  EXPECT_EQ(again.ScheduleList()->Records(1)->Name, QStringLiteral("Lunch"));
}

// The commit went through but the read of the services after it fails: what was stored stays
// stored, so the next Apply neither stores the schedules again nor repeats the deletion. (velmsim
// answers that read only with a lost connection; the session is opened again here without the
// window's reconnect reload, as after a library error that keeps the connection.)
TEST_F(ScheduleWindow, AnApplyWhoseReadAfterTheCommitFailsStoresNothingTwice) {
  TfrmAAScheduler w;
  w.show();
  settle(20);
  w.Pages->setCurrentIndex(0);
  Utc::command(&w, "Add", "", [](QWidget* d) { fillSchedule(d, QStringLiteral("Office"), QStringLiteral("Main"), nullptr, nullptr); });
  ASSERT_EQ(Utc::command(&w, "Apply"), 0);
  ASSERT_EQ(storedTexts().size(), 1u);
  Utc::find(&w, "ScheduleName", QStringLiteral("Office"));
  ASSERT_EQ(Utc::command(&w, "Delete"), 0);
  Utc::command(&w, "Add", "", [](QWidget* d) { fillSchedule(d, QStringLiteral("Night"), QStringLiteral("Main"), nullptr, nullptr); });
  Utc::command(&w, "Add", "", [](QWidget* d) { fillSchedule(d, QStringLiteral("Lunch"), QStringLiteral("Main"), nullptr, nullptr); });
  ASSERT_TRUE(sim->configure("faults", "error:0x010b0032=3"));  // GetSystemServiceList
  // The library drops the connection on the reply error; its restore dialog is not this test's.
  SetIgnoreLostConnection(true);
  struct Restore {
    ~Restore() { SetIgnoreLostConnection(false); }
  } restore;
  Utc::command(&w, "Apply");
  ASSERT_TRUE(sim->configure("faults", ""));
  disconnect_from_velm();
  ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.0.180"), QLatin1String(kPassword)));
  LoadAdminProfile();
  EXPECT_EQ(storedTexts().size(), 2u) << "the commit went through";
  EXPECT_FALSE(w.IsModified());
  const int before = SuppressedMessages().size();
  Utc::command(&w, "Apply");
  EXPECT_EQ(SuppressedMessages().mid(before), QStringList());
  EXPECT_EQ(storedTexts().size(), 2u) << "nothing stored twice";
  TfrmAAScheduler again;
  again.show();
  settle(20);
  ASSERT_EQ(again.ScheduleList()->Count(), 2);
  EXPECT_EQ(again.ScheduleList()->Records(0)->Name, QStringLiteral("Night"));
  EXPECT_EQ(again.ScheduleList()->Records(1)->Name, QStringLiteral("Lunch"));
}

// A schedule keeps the description of a project whose folder is gone: the system refuses to
// delete it, which is shown, and the open window does not reload over and over.
TEST_F(ScheduleWindow, ADescriptionTheSystemKeepsDoesNotReloadTheWindowAgainAndAgain) {
  {
    TfrmAAScheduler w;
    w.show();
    settle(20);
    Utc::command(&w, "Add", "", [](QWidget* d) { fillSchedule(d, QStringLiteral("Office"), QStringLiteral("Main"), nullptr, nullptr); });
    ASSERT_EQ(Utc::command(&w, "Apply"), 0);
  }
  ASSERT_TRUE(QDir(QString::fromStdString(sim->files().area_folder(Sim_Files::kFileManager, 6)) + QStringLiteral("/Main")).removeRecursively());
  const int before = SuppressedMessages().size();
  TfrmAAScheduler w;
  w.show();
  settle(100);
  const int shown = SuppressedMessages().size() - before;
  EXPECT_GE(shown, 1);
  EXPECT_LE(shown, 2) << SuppressedMessages().mid(before).join(QLatin1Char('|')).toStdString();
  settle(300);
  EXPECT_EQ(SuppressedMessages().size() - before, shown) << "the window settles";
  ASSERT_NE(w.ScheduleList(), nullptr);
  EXPECT_EQ(w.ScheduleList()->Count(), 1);
}

// The side buttons read as written, and the schedule dialog of an overlapped schedule shows the
// warning picture with its text.
TEST_F(ScheduleWindow, TheButtonsReadAsWrittenAndTheWarningHasItsPicture) {
  TfrmAAScheduler w;
  w.show();
  settle(20);
  w.Pages->setCurrentIndex(0);  // the page last left may be the calendar
  const std::pair<const char*, const char*> texts[] = {
      {"btCreate", "&New..."}, {"btDelete", "&Delete"}, {"btModify", "&Edit..."}, {"btUp", "&Up"}, {"btDown", "D&own"}};
  for (const auto& [name, text] : texts) {
    auto* b = w.findChild<QToolButton*>(QLatin1String(name));
    ASSERT_NE(b, nullptr) << name;
    EXPECT_EQ(b->text(), QLatin1String(text)) << name;
  }
  Utc::command(&w, "Add", "", [](QWidget* d) {
    auto* dlg = static_cast<TfrmScheduleRecord*>(d);
    EXPECT_FALSE(dlg->findChild<QLabel*>(QStringLiteral("imgWarning"))->isVisible());
    fillSchedule(d, QStringLiteral("Office"), QStringLiteral("Main"), "8:00", "17:30");
  });
  Utc::command(&w, "Add", "", [](QWidget* d) { fillSchedule(d, QStringLiteral("Twin"), QStringLiteral("Main"), "9:00", "10:00"); });
  // The toggled action keeps the button's own text.
  Utc::find(&w, "ScheduleName", QStringLiteral("Office"));
  EXPECT_EQ(w.findChild<QToolButton*>(QStringLiteral("btDown"))->text(), QStringLiteral("D&own"));
  ASSERT_TRUE(Utc::find(&w, "ScheduleName", QStringLiteral("Twin")));
  ASSERT_TRUE(w.aEdit->isEnabled());
  int shown = 0;
  Utc::command(&w, "Edit", "", [&](QWidget* d) {
    ++shown;
    auto* picture = d->findChild<QLabel*>(QStringLiteral("imgWarning"));
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->isVisible());
    EXPECT_FALSE(picture->pixmap().isNull());
    EXPECT_TRUE(d->findChild<QLabel*>(QStringLiteral("lbWarning"))->isVisible());
    Utc::command(d, "Close");
  });
  EXPECT_EQ(shown, 1);
}

// The hang-up action editor, opened from "&Script Properties", browses the editor's tree: the
// fax location's "Variable" browse button offers the variables.
TEST_F(ScheduleWindow, HangupActionEditorBrowsesTheEditorsTree) {
  TfrmAAEdit ed;
  ed.StartNewProject(QStringLiteral("Hangup"), dir.path() + QStringLiteral("/hangup/"));
  ed.show();
  settle(20);
  QStringList offered;
  bool browsed = false;
  onModal<TfrmProperties>(&ed, [&](TfrmProperties* p) {
    QTest::mouseClick(p->cbOnHangupAction, Qt::LeftButton);
    onModal<TfrmActionEd>(p, [&](TfrmActionEd* a) {
      for (int i = 0; i < a->lbActions->count(); ++i)
        if (a->lbActions->item(i)->text() == QLatin1String("Fax on Demand")) a->lbActions->setCurrentRow(i);
      TFrameFaxOnDemand* fax = a->FrameFaxOnDemand;
      QTest::mouseClick(fax->rbVar, Qt::LeftButton);
      ASSERT_TRUE(fax->FrameGoto->btGotoBrowse->isEnabled());
      onModal<TfrmDlgSelect>(a, [&](TfrmDlgSelect* d) {
        browsed = true;
        for (QTreeWidgetItemIterator it(d->TreeView); *it; ++it) offered << (*it)->text(0);
        d->done(QDialog::Rejected);
      });
      QTest::mouseClick(fax->FrameGoto->btGotoBrowse, Qt::LeftButton);
      a->done(QDialog::Rejected);
    });
    QTest::mouseClick(p->btChangeOnHangupAction, Qt::LeftButton);
    p->done(QDialog::Rejected);
  });
  ed.aProperties->trigger();
  EXPECT_TRUE(browsed);
  EXPECT_TRUE(offered.contains(QStringLiteral("Variables"))) << offered.join(QLatin1Char(',')).toStdString();
  EXPECT_FALSE(offered.contains(QStringLiteral("Root_dialog")));
  ed.SetModified(false);
}

// The calendar after a double click takes the next press; a press on empty space and another
// week update the window's actions and the "&Select" submenu.
TEST_F(ScheduleWindow, TheCalendarsPressesAndWeeksKeepTheActionsTrue) {
  TfrmAAScheduler w;
  w.resize(720, 620);
  w.show();
  settle(20);
  Utc::command(&w, "Add", "", [](QWidget* d) { fillSchedule(d, QStringLiteral("Office"), QStringLiteral("Main"), "8:00", "17:30"); });
  Utc::command(&w, "Add", "", [](QWidget* d) {
    auto* dlg = static_cast<TfrmScheduleRecord*>(d);
    dlg->rbType[2]->click();  // on a date
    EXPECT_TRUE(dlg->rbType[2]->isChecked());
    dlg->FrameDateRange1->DateFrom->setDate(QDate(2000, 3, 4));
    fillSchedule(d, QStringLiteral("Fair"), QStringLiteral("Main"), nullptr, nullptr, {});
  });
  ASSERT_EQ(w.ScheduleList()->Count(), 2);
  w.Pages->setCurrentIndex(1);
  TFrameCalendarView* cal = w.FrameCalendar;
  cal->SetStartWeekDay(QDate(2026, 3, 1));
  settle(20);
  const QPoint origin(44, 22);
  auto at = [&](double column, QTime t) {
    return origin + QPoint(int(column * cal->CellWidth()), int((t.hour() + t.minute() / 60.0) * cal->CellHeight()));
  };
  auto mouse = [&](QEvent::Type type, QPoint p, Qt::MouseButton b = Qt::LeftButton) {
    QMouseEvent e(type, QPointF(p), cal->mapToGlobal(QPointF(p)), b, type == QEvent::MouseButtonRelease ? Qt::NoButton : b,
                  Qt::NoModifier);
    QApplication::sendEvent(cal, &e);
  };
  auto selectItems = [&] {
    QStringList out;
    for (QAction* a : w.FocusScheduleMenu->actions()) out << a->text();
    return out;
  };
  EXPECT_EQ(selectItems(), (QStringList{QStringLiteral("Office"), QStringLiteral("Fair")}));

  // A double click on the office hours edits them (the dialog is cancelled) ...
  int edited = 0;
  QTimer::singleShot(0, &w, [&] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<TfrmScheduleRecord*>(top); d && d->isVisible()) {
        ++edited;
        d->reject();
      }
  });
  const QPoint office = at(1.5, QTime(10, 0));
  mouse(QEvent::MouseButtonPress, office);
  mouse(QEvent::MouseButtonRelease, office);
  mouse(QEvent::MouseButtonDblClick, office);
  mouse(QEvent::MouseButtonRelease, office);
  EXPECT_EQ(edited, 1);
  ASSERT_NE(cal->FocusedSchedule(), nullptr);
  EXPECT_TRUE(w.aEdit->isEnabled());
  EXPECT_TRUE(w.aDelete->isEnabled());

  // ... and the next press, on Sunday night, clears the selection and what acts on it.
  mouse(QEvent::MouseButtonPress, at(0.5, QTime(3, 0)));
  mouse(QEvent::MouseButtonRelease, at(0.5, QTime(3, 0)));
  EXPECT_EQ(cal->FocusedSchedule(), nullptr);
  EXPECT_FALSE(w.aEdit->isEnabled());
  EXPECT_FALSE(w.aDelete->isEnabled());
  EXPECT_FALSE(w.aUnselectAll->isEnabled());

  // The next week has no fair: its submenu lists the office hours only.
  QTest::mouseClick(w.btNextWeek, Qt::LeftButton);
  EXPECT_EQ(cal->StartWeekDay(), QDate(2026, 3, 8));
  EXPECT_EQ(selectItems(), (QStringList{QStringLiteral("Office")}));
}

// Renaming a call-group file the system no longer has says the download failed.
TEST_F(ScheduleWindow, RenamingACallGroupFileTheSystemLacksReportsTheFailedDownload) {
  QTemporaryDir acdFolder;
  TMsgList files;
  TMsgItem absent;
  absent.MsgType = msgLocalFile;
  absent.Path = QStringLiteral("absent.wav");
  files.AddMsg(absent);
  TfrmMsgList w;
  w.ProjectMode = false;
  w.LocalMsgs = &files;
  w.RelativePath = acdFolder.path() + QLatin1Char('/');
  w.show();
  settle(20);
  ASSERT_NE(w.lbLocalMsgList->currentItem(), nullptr);
  int shown = 0;
  auto* t = new QTimer(&w);
  t->setInterval(10);
  QObject::connect(t, &QTimer::timeout, &w, [&] {
    auto* d = qobject_cast<TfrmDialogName*>(QApplication::activeModalWidget());
    if (!d || d->property("seen").toBool()) return;
    d->setProperty("seen", true);
    ++shown;
    d->edDialogName->selectAll();
    QTest::keyClicks(d->edDialogName, QLatin1String("present"));
    clickLater(d->OKBtn);
  });
  t->start();
  const int before = int(SuppressedMessages().size());
  QTest::mouseClick(w.btRename, Qt::LeftButton);
  delete t;
  EXPECT_EQ(shown, 1);
  const QStringList messages = SuppressedMessages().mid(before);
  ASSERT_FALSE(messages.isEmpty());
  EXPECT_TRUE(messages.first().startsWith(QStringLiteral("Could not download Wav file\r\n"))) << messages.join(QLatin1Char('|')).toStdString();
  EXPECT_FALSE(messages.first().startsWith(QStringLiteral("Could not download Wav file\r\nCould not download")));
  EXPECT_EQ(files.Items[0].Path, QStringLiteral("absent.wav"));
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// A new action has the project's defaults (no input, no action type) and is not saved untouched;
// the tree is sorted at every level, also after a variable is added from the toolbar; a dialog
// that goes to itself is referenced and stays.
TEST_F(ScheduleWindow, NewActionsAreEmptyTheTreeIsSortedAndASelfReferenceKeepsTheDialog) {
  TfrmAAEdit ed;
  ed.resize(820, 560);
  ed.StartNewProject(QStringLiteral("Sorted"), dir.path() + QStringLiteral("/sorted/"));
  ed.show();
  Utc::command(&ed, "SelectBox", "Root_dialog");
  settle(20);
  TDialogRecord* root = ed.CurrentDialog();
  ASSERT_NE(root, nullptr);
  auto* add = ed.findChild<QAbstractButton*>(QStringLiteral("btAdd"));
  ASSERT_NE(add, nullptr);
  QTest::mouseClick(add, Qt::LeftButton);
  ASSERT_EQ(root->ActList.Count(), 1);
  const TDialogAction* fresh = root->ActList.Items.front().get();
  EXPECT_EQ(fresh->Action, atUndefined);
  EXPECT_TRUE(fresh->Choice.isEmpty());
  EXPECT_EQ(actions::column(ed, colAction), QStringList{QString()});
  EXPECT_EQ(actions::column(ed, colInput), QStringList{QString()});
  EXPECT_FALSE(AA_WriteProjectXml(ed.Script()).contains("<Action ")) << "an untouched new row is not saved";
  root->ActList.Items.clear();

  // Root goes to B; B goes to Zed, then to Alpha; Loop goes to itself.
  auto go = [](TDialogRecord* from, int row, const char* to) {
    TDialogAction* a = from->ActList.Add(std::make_unique<TDialogAction>(row));
    a->Choice = QString::number(row);
    a->Action = atGoto;
    a->ParamRec.DialogName = QLatin1String(to);
  };
  for (const char* n : {"B", "Zed", "Alpha", "Loop"}) ASSERT_TRUE(ed.AddDialog(QLatin1String(n)));
  go(root, 1, "B");
  go(ed.Script().Dialogs.GetDialogByName(QStringLiteral("B")), 1, "Zed");
  go(ed.Script().Dialogs.GetDialogByName(QStringLiteral("B")), 2, "Alpha");
  go(ed.Script().Dialogs.GetDialogByName(QStringLiteral("Loop")), 1, "Loop");
  ed.Script().Properties.Vars.Items.push_back({QStringLiteral("Zeta"), VAR_STRING, {}, {}, {}});
  ASSERT_TRUE(ed.AddDialog(QStringLiteral("Spare")));  // rebuilds the tree
  auto children = [](QTreeWidgetItem* item) {
    QStringList out;
    for (int i = 0; item && i < item->childCount(); ++i) out << item->child(i)->text(0);
    return out;
  };
  QTreeWidgetItem* b = node(ed.TreeView, "B");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->parent(), ed.TreeView->topLevelItem(0));
  EXPECT_EQ(children(b), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Zed")}));

  QTreeWidgetItem* vars = ed.TreeView->topLevelItem(2);
  ed.TreeView->setCurrentItem(vars);
  auto* bar = ed.findChild<QToolBar*>();
  ASSERT_TRUE(bar);
  QTest::mouseClick(bar->widgetForAction(ed.aNewDialog), Qt::LeftButton);
  EXPECT_EQ(children(vars), (QStringList{QStringLiteral("New_Variable"), QStringLiteral("Zeta")}));

  ed.SelectDialog(QStringLiteral("Loop"));
  ASSERT_EQ(ed.CurrentDialog()->Name, QStringLiteral("Loop"));
  const int before = SuppressedMessages().size();
  ed.aDeleteDialog->trigger();
  ASSERT_EQ(SuppressedMessages().size(), before + 1);
  EXPECT_EQ(lastMessage(), QStringLiteral("Loop is used in the action of dialog  Loop.\r\nCan not delete referenced dialog or variable."));
  EXPECT_NE(ed.Script().Dialogs.GetDialogByName(QStringLiteral("Loop")), nullptr);
  ed.SetModified(false);
}

// A refused variable is selected in the tree; "Save Script As..." onto the system saves a cell
// still being typed.
TEST_F(ScheduleWindow, ARefusedVariableIsSelectedAndSaveAsTakesTheCellBeingTyped) {
  auto* ed = new TfrmAAEdit;
  ed->resize(820, 560);
  ed->StartNewProject(QStringLiteral("Typed2"), AA_ProjectWorkDir(QStringLiteral("Typed2")));
  TDialogAction* bye = ed->Script().Dialogs.GetDialog(0)->ActList.Add(std::make_unique<TDialogAction>(1));
  bye->Action = atDisconnect;
  bye->Choice = QStringLiteral("1");
  ed->Script().Properties.Vars.Items.push_back({QStringLiteral("total"), VAR_STRING, {}, {}, {}});
  ed->Script().Properties.Vars.Items.push_back({QStringLiteral("Root_dialog"), VAR_STRING, {}, {}, {}});
  ASSERT_TRUE(ed->AddDialog(QStringLiteral("Spare")));  // the variables' nodes
  ed->show();
  ed->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(ed));
  EXPECT_FALSE(ed->SaveProjectTo(dir.path() + QStringLiteral("/refused.xml")));
  ASSERT_NE(ed->TreeView->currentItem(), nullptr);
  EXPECT_EQ(ed->TreeView->currentItem()->text(0), QStringLiteral("Root_dialog"));
  EXPECT_EQ(ed->TreeView->currentItem()->parent(), ed->TreeView->topLevelItem(2)) << "the variable's node, not the dialog's";
  ed->Script().Properties.Vars.Items.pop_back();
  ASSERT_TRUE(ed->AddDialog(QStringLiteral("Spare2")));

  ed->TreeView->setCurrentItem(node(ed->TreeView, "total"));
  settle(20);
  ed->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(ed));
  cells::type(ed->FrameVars->pvgVars, colVarComment, 0, QStringLiteral("sum so far"), false);
  QTimer::singleShot(0, ed, [&] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<TfrmAASaveProject*>(top); d && d->isVisible()) {
        d->SetSaveAsFileName(QStringLiteral("Typed2"));
        d->SPResult = spSaveAs;
        d->accept();
      }
  });
  auto* bar = ed->findChild<QToolBar*>();
  ASSERT_TRUE(bar);
  QTest::mouseClick(bar->widgetForAction(ed->actFileSaveAs), Qt::LeftButton);
  EXPECT_EQ(ed->Script().Properties.Vars.Items.at(0).Comment, QStringLiteral("sum so far"));
  ed->SetModified(false);
  ed->close();
  delete ed;
  TAAProjectRecord record;
  record.Name = QStringLiteral("Typed2");
  QString error;
  const QString fetched = AA_ProjectWorkDir(QStringLiteral("Typed2"));
  ASSERT_TRUE(AA_DownloadProject(record, QStringLiteral("Typed2"), 0, {}, error)) << error.toStdString();
  TAAScript onSystem;
  ASSERT_TRUE(AA_LoadProjectFile(fetched + QStringLiteral("Typed2.xml"), onSystem, error)) << error.toStdString();
  ASSERT_EQ(onSystem.Properties.Vars.Items.size(), 1u);
  EXPECT_EQ(onSystem.Properties.Vars.Items.at(0).Comment, QStringLiteral("sum so far"));
  AA_CleanUpWorkDir(QStringLiteral("Typed2"));
}
