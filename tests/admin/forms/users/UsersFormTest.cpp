// The users window in-process against velmsim (127.0.0.208): what it lists, the quick filter and
// the sort, deleting users with unread messages, reset, Apply, the CSV export read back by
// Python's csv module, locating a user in another window, and pictures of the window and its
// dialogs (VELM_UPDATE_SCREENS=1 writes them anew).
#include <gtest/gtest.h>

#include "common/AdminGlyphs.h"
#include "grid/ErrorList.h"

#include "ScopedEnv.h"
#include "core/ServerRecords.h"

#include "FirstOpen.h"
#include "OwnClose.h"
#include "ScreenPicture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QMenu>
#include <QClipboard>
#include <QToolButton>
#include <QKeyEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QGroupBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>
#include <QMainWindow>
#include <QProgressBar>
#include <QStyleOptionViewItem>
#include "core/Help.h"
#include "core/VelmGroupsAll.h"
#include "kdb/VelmGroups.h"
#include "sim/Sim_System_Store.h"
#include "kdb/modules/GlobalSettings.h"
#include "qtvcl/MdiFrame.h"
#include <functional>

#include "core/ACDDef.h"
#include "core/CentralLists.h"
#include "core/CentralServices.h"
#include "core/SystemServices.h"
#include "sim/Sim_Config_Store.h"
#include <cstring>
#include "core/DllErrors.h"
#include "core/Globals.h"
#include "core/VelmExceptions.h"
#include "uilib/VelmUILibA.h"
#include <thread>
#include "core/InternMessages.h"
#include "core/MessageDlg.h"
#include <iostream>
#include "core/VelmUsers.h"
#include "core/WindowRegistry.h"
#include "forms/callrules/UserLookupForm.h"
#include "forms/users/DirectoryForm.h"
#include "forms/users/EditUser.h"
#include "forms/users/AdminRights.h"
#include "forms/users/ProfilesDialog.h"
#include "common/FlexHints.h"
#include "GridInput.h"
#include "forms/users/DeviceAutoAssignment.h"
#include "core/DeviceTypeFeatures.h"
#include "core/DPProgramFacts.h"
#include "common/VelmVersionNote.h"
#include "forms/devices/DeviceScreenNames.h"
#include "forms/devices/MDevices.h"
#include "forms/devices/MDevicesModel.h"
#include "core/ResidentDevices.h"
#include "core/CentralServices.h"
#include "forms/users/UserFrames.h"
#include "grid/SmallDialogs.h"
#include "common/VelmIni.h"
#include "core/VelmOptions.h"
#include "qtvcl/IniFile.h"
#include <QRadioButton>
#include "core/CallRecProfiles.h"
#include "core/PagingGroups.h"
#include <QAction>
#include <QSpinBox>
#include <QTabWidget>
#include <QScrollArea>
#include "core/ResidentDevices.h"
#include "grid/StrictVelmControls.h"
#include "core/UserDevAssocs.h"
#include "core/VelmProfiles.h"
#include "forms/users/EMPSService.h"
#include "forms/users/UserProfilePages.h"
#include "forms/users/UserDevAssign.h"
#include "forms/users/UserDevAssignForm.h"
#include "qtvcl/MdiFrame.h"
#include <QSplitter>
#include <QTabBar>
#include "grid/VelmSortedGrid.h"
#include <QButtonGroup>
#include <QListWidget>
#include <QElapsedTimer>
#include "forms/users/UserDialogs.h"
#include <QLabel>
#include <QLineEdit>
#include <QButtonGroup>
#include <QListWidget>
#include <QTableWidget>
#include <QDialog>
#include "forms/users/UsersForm.h"
#include "core/CallRuleList.h"
#include "forms/callrules/CallRulesForms.h"
#include "forms/callrules/NotifyForms.h"
#include "forms/callrules/CallRuleWrappers.h"
#include "../../callrules/CallRuleWindowsSupport.h"
#include <QTimer>
#include <QToolTip>
#include <QMimeData>
#include <QMouseEvent>
#include <QDropEvent>
#include "common/ColumnOrder.h"
#include "forms/users/UsersGrid.h"
#include "grid/FrameColumns.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridColumns.h"
#include "qtvcl/DialogRunner.h"
#include "qtvcl/MessageBus.h"
#include "sim/Sim_Fixture.h"
#include "sim/Sim_Login.h"
#include "sim/Sim_Queries.h"
#include "utc/UTCWrapper.h"
#include "../../../sim/SimTestSupport.h"
#include "../../central/CentralTestSupport.h"
#include "../../core/CoreTestEnvironment.h"
#include "../../core/CoreLogin.h"
#include "sim/Sim_Login_Upcalls.h"

using namespace central_test;

namespace {

constexpr const char* kPassword = "Users-Form-Pw-208";

::testing::Environment* const users_env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment([] {
  QApplication::setStyle(QStringLiteral("Fusion"));
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(12);
  f.setHintingPreference(QFont::PreferFullHinting);
  QApplication::setFont(f);
}));

class UsersForm : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallCentralLists();
    const struct {
      const char *ext, *login, *first;
    } seed[] = {{"100", "alpha", "Ann"}, {"9", "bravo", "=SUM(A1)"}, {"10", "charlie", "O\"Neil, Jr"}};
    for (const auto& s : seed) {
      Sim_DataManager::Row row = user_row(s.ext, s.login);
      ids.push_back(other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kUser, row));
    }
    ASSERT_TRUE(login_and_load(QStringLiteral("127.0.0.208"), QLatin1String(kPassword)));
    // First names with a formula and a quote, as another administrator typed them.
    for (int i = 0; i < 3; ++i) {
      TVelmUser* u = CentralLists().VelmUsers->GetVelmUserByUserId(id(ids[size_t(i)]));
      ASSERT_NE(u, nullptr);
      u->FirstName = QString::fromUtf8(seed[i].first);
      u->Velm_ChangeUser();
    }
    Globals().CurrLogUsrAdminProfile.Rights.fill(aatYes);
    qtvcl::DialogRunner::ClearScript();
  }
  void TearDown() override {
    FreeGlobalClasses();
    disconnect_from_velm();
  }
  Sim_DataManager& dm() { return system.sim->datamanager(); }
  std::unique_ptr<TVelmUserList> serverUsers() {
    auto l = std::make_unique<TVelmUserList>();
    l->Velm_GetUserList();
    return l;
  }
  void setUnread(int userDbId, int unread) {
    TOwnerID o{};
    o._Type = OT_USER;
    o.User._ID.boxID = 0;
    o.User._ID.dbID = userDbId;
    Sim_Queries::Mailbox m;
    m.unread = m.messages = unread;
    system.sim->queries().set_mailbox(Sim_Queries::owner_key(o), m);
  }
  // The shown rows' values of one column, in grid order.
  QStringList column(TfrmUsers& w, const QString& caption) {
    const int c = int(w.ExportCaptions().indexOf(caption));
    QStringList values;
    for (const QStringList& r : w.ExportRows()) values << r.value(c);
    return values;
  }
  void sortBy(TfrmUsers& w, const QString& caption, bool descending) {
    w.pvgUsers->ClearSorting();
    VelmGrid::TVedavoGridColumn* c = w.pvgUsers->Columns()->FindByPersistentTag(caption);
    ASSERT_NE(c, nullptr);
    c->SortOrder = 0;
    c->SortDescending = descending;
    w.pvgUsers->Sort();
  }
  void selectRows(TfrmUsers& w, const std::vector<int>& rows) {
    w.pvgUsers->ClearSelection();
    for (int r : rows) w.pvgUsers->SelectDataRow(r, true);
    w.pvgUsers->SetDataRow(rows.front());
  }

  Sim_Fixture system{sim_options(0, 208, kPassword)};
  std::vector<std::int32_t> ids;
};

TEST_F(UsersForm, ListsFiltersAndSortsTheUsers) {
  TfrmUsers w;
  w.Open();
  EXPECT_TRUE(TWindowRegistry::IsRegistered(QStringLiteral("TfrmUsers")));
  EXPECT_EQ(w.EditedVelmUsers()->VisibleCount(), 3);
  EXPECT_EQ(w.lblTotal->text(), QStringLiteral("Total: 3"));
  const QStringList captions = w.ExportCaptions();
  for (const char* c : {"First Name", "Last Name", "Extension", "User Name", "User Profile", "Default Role",
                        "Assigned Device(s)"})
    EXPECT_TRUE(captions.contains(QLatin1String(c))) << c;
  EXPECT_EQ(w.aCloseCancel->text(), QStringLiteral("&Close"));
  EXPECT_FALSE(w.btnApply->isEnabled());

  // Extensions sort shorter first.
  sortBy(w, QStringLiteral("Extension"), false);
  EXPECT_EQ(column(w, QStringLiteral("Extension")), QStringList({"9", "10", "100"}));
  sortBy(w, QStringLiteral("Extension"), true);
  EXPECT_EQ(column(w, QStringLiteral("Extension")), QStringList({"100", "10", "9"}));
  // Other columns as text, ignoring case.
  sortBy(w, QStringLiteral("User Name"), false);
  EXPECT_EQ(column(w, QStringLiteral("User Name")), QStringList({"alpha", "bravo", "charlie"}));

  // The sort dialog, only "Then by" chosen: that column becomes the first sort order. The
  // dialog opens preset from the grid.
  qtvcl::DialogRunner::PushScript([](QDialog* d) {
    auto* sortBy = d->findChild<QComboBox*>(QStringLiteral("cbColumn0"));
    EXPECT_EQ(sortBy->currentText(), QStringLiteral("User Name"));
    sortBy->setCurrentIndex(0);
    auto* thenBy = d->findChild<QComboBox*>(QStringLiteral("cbColumn1"));
    thenBy->setCurrentIndex(thenBy->findText(QStringLiteral("Extension")));
    d->findChild<QRadioButton*>(QStringLiteral("rbDescending1"))->setChecked(true);
    d->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    return d->result();
  });
  w.aSort->trigger();
  EXPECT_EQ(column(w, QStringLiteral("Extension")), QStringList({"100", "10", "9"}));
  EXPECT_EQ(w.pvgUsers->Columns()->FindBySortOrder(0)->HeaderCaption(), QStringLiteral("Extension"));
  sortBy(w, QStringLiteral("User Name"), false);

  // The quick filter matches any column's value, ignoring case; the sort stays.
  w.edQuickFilter->setText(QStringLiteral("RAV"));
  EXPECT_EQ(column(w, QStringLiteral("User Name")), QStringList({"bravo"}));
  EXPECT_EQ(w.lblTotal->text(), QStringLiteral("Total: 1"));
  w.edQuickFilter->setText(QStringLiteral("default"));  // the user profile's name
  EXPECT_EQ(w.EditedVelmUsers()->VisibleCount(), 3);
  EXPECT_EQ(w.edQuickFilter->maxLength(), 16);
  w.btnClearFilter->click();
  EXPECT_EQ(w.EditedVelmUsers()->VisibleCount(), 3);
  // Typing in the grid goes to the filter.
  QKeyEvent key(QEvent::KeyPress, Qt::Key_C, Qt::NoModifier, QStringLiteral("c"));
  QApplication::sendEvent(w.pvgUsers, &key);
  EXPECT_EQ(w.edQuickFilter->text(), QStringLiteral("c"));

  // The wrapper finds a row and reads the total.
  w.edQuickFilter->clear();
  std::unique_ptr<TUTCGenericWrapper> wrapper(WrapperManager()->GetWrapper(&w));
  ASSERT_NE(wrapper, nullptr);
  TUTCRequest find;
  find.name = "Users";
  find.p2 = "User Name";
  find.p3 = "charlie";
  wrapper->SetParams(&find);
  EXPECT_TRUE(wrapper->UTCTableFind());
  ASSERT_NE(w.CurrentUser(), nullptr);
  EXPECT_EQ(w.CurrentUser()->Login, QStringLiteral("charlie"));
}

// The program's message boxes answer themselves in UI-test mode (the test binaries run in it);
// the unread-messages question is put to the real dialog, whose buttons the script presses.
TEST_F(UsersForm, SavedColumnsKeepTheirWidthsAndSortPriorities) {
  // Last Name sorted descending before Extension sorted ascending, as the list was saved (the
  // separate sort sequence is absent, as in a settings file of an older version). The writing
  // window stays open: a closing window stores its own columns.
  TfrmUsers writer;
  {
    TUserColumnOrderList saved;
    const struct {
      const char* name;
      VelmGrid::TColumnSorting sort;
      int width;
    } cols[] = {{"First Name", VelmGrid::TColumnSorting::csNone, 80},
                {"Last Name", VelmGrid::TColumnSorting::csDsc, 90},
                {"Extension", VelmGrid::TColumnSorting::csAsc, 70}};
    for (const auto& c : cols) {
      const int i = saved.AddColumn(QLatin1String(c.name), true, NullDB_ID);
      saved.ColumnRecs(i)->SortOrder = c.sort;
      saved.ColumnRecs(i)->Width = c.width;
    }
    WriteOrderedGridState(writer.pvgUsers, saved);
    qtvcl::IniFile(FullIniFileName()).DeleteKey(QStringLiteral("TfrmUsers"), QStringLiteral("pvgUsers_ColumnSortSequence"));
  }
  TfrmUsers w;
  w.Open();
  auto* first = w.pvgUsers->Columns()->FindByPersistentTag(QStringLiteral("First Name"));
  auto* last = w.pvgUsers->Columns()->FindByPersistentTag(QStringLiteral("Last Name"));
  auto* ext = w.pvgUsers->Columns()->FindByPersistentTag(QStringLiteral("Extension"));
  ASSERT_TRUE(first && last && ext);
  EXPECT_EQ(first->SortOrder, -1);
  EXPECT_EQ(last->SortOrder, 0);
  EXPECT_TRUE(last->SortDescending);
  EXPECT_EQ(ext->SortOrder, 1);
  EXPECT_FALSE(ext->SortDescending);
  EXPECT_EQ(last->Width(), 90);
  EXPECT_EQ(ext->Width(), 70);
  EXPECT_EQ(column(w, QStringLiteral("Last Name")), QStringList({"User 9", "User 100", "User 10"}));
}

TEST_F(UsersForm, DirectoryImportKeepsItsLastMapAsAProgramOption) {
  TfrmUsers w;
  w.Open();
  QTemporaryDir tmp;
  const QString map = tmp.filePath(QStringLiteral("last.map"));
  {
    TfrmDirectory dir;
    dir.InitDirectoryDialog(w.Lists(), nullptr);
    ASSERT_TRUE(dir.SaveMap(map));
  }
  EXPECT_EQ(SafeReadStringSetting(QStringLiteral("Options"), QStringLiteral("LastImportMap")), map);
  TfrmDirectory again;
  again.InitDirectoryDialog(w.Lists(), nullptr);
  EXPECT_EQ(again.windowTitle(), QStringLiteral("Import Directory - ") + map);
  SetOption(&TVelmOptions::optLastImportMap, QString());
}

TEST_F(UsersForm, DeletingUsersWithUnreadMessagesAsksAndApplySendsIt) {
  setUnread(ids[0], 2);
  setUnread(ids[1], 1);
  setUnread(ids[2], 3);
  TfrmUsers w;
  w.Open();
  sortBy(w, QStringLiteral("User Name"), false);
  QStringList askedFor;
  w.AskUnreadMessages = [&askedFor](const TVelmUser& u) {
    askedFor << u.Login;
    TdlgMassDeleteConfirm dlg(nullptr);
    qtvcl::DialogRunner::ExecModal(&dlg);
    return dlg.ResultTag();
  };
  auto click = [](const char* button) {
    qtvcl::DialogRunner::PushScript([button](QDialog* d) {
      d->findChild<QPushButton*>(QLatin1String(button))->click();
      return d->result();
    });
  };
  // The walk goes from the last row: Skip for charlie, Delete for bravo, Skip All at alpha.
  click("btnSkip");
  click("btnDelete");
  click("btnSkipAll");
  selectRows(w, {0, 1, 2});
  ASSERT_EQ(w.SelectedUsers().size(), 3u);
  w.DeleteUsers();
  EXPECT_EQ(askedFor, QStringList({"charlie", "bravo", "alpha"}));
  EXPECT_TRUE(SuppressedMessages().join(QLatin1Char('\n')).contains(
      QStringLiteral("Are you sure you want to delete the 3 selected users?")));
  EXPECT_EQ(column(w, QStringLiteral("User Name")), QStringList({"alpha", "charlie"}));
  EXPECT_EQ(w.aCloseCancel->text(), QStringLiteral("&Cancel"));
  ASSERT_TRUE(w.btnApply->isEnabled());
  EXPECT_EQ(serverUsers()->Count(), 3);  // nothing sent before Apply
  ASSERT_TRUE(w.Apply());
  auto server = serverUsers();
  EXPECT_EQ(server->Count(), 2);
  EXPECT_EQ(server->GetVelmUserByLogin(QStringLiteral("bravo")), -1);
  EXPECT_FALSE(w.SomethingChanged());
  EXPECT_EQ(w.aCloseCancel->text(), QStringLiteral("&Close"));

  // Esc answers Skip.
  {
    TdlgMassDeleteConfirm d(nullptr);
    qtvcl::DialogRunner::PushScript([](QDialog* dlg) {
      QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(dlg, &esc);
      return dlg->result();
    });
    qtvcl::DialogRunner::ExecModal(&d);
    EXPECT_EQ(d.ResultTag(), vmuaSkip);
  }
  // Delete All answers the rest of the walk; closing the dialog otherwise skips and asks again.
  askedFor.clear();
  qtvcl::DialogRunner::PushScript([](QDialog* d) {
    d->reject();
    return d->result();
  });
  click("btnDeleteAll");
  selectRows(w, {0, 1});
  w.DeleteUsers();
  EXPECT_EQ(askedFor, QStringList({"charlie", "alpha"}));
  EXPECT_EQ(column(w, QStringLiteral("User Name")), QStringList({"charlie"}));
  // Cancel asks "Discard Changes?" and reloads.
  w.CloseCancel();
  EXPECT_EQ(w.EditedVelmUsers()->VisibleCount(), 2);
  EXPECT_EQ(serverUsers()->Count(), 2);

  // In UI-test mode the window deletes without the dialog; a user of another system is refused.
  w.AskUnreadMessages = nullptr;
  TfrmUsers plain;
  plain.Open();
  plain.EditedVelmUsers()->VelmUsers(0)->HomeSystem = 7;
  selectRows(plain, {0, 1});
  plain.DeleteUsers();
  EXPECT_EQ(plain.EditedVelmUsers()->VisibleCount(), 2);
  EXPECT_TRUE(SuppressedMessages().join(QLatin1Char('\n')).contains(
      QStringLiteral("The selected users reside on other Velm system(s) and can be deleted only from their home system(s).")));
  plain.EditedVelmUsers()->VelmUsers(0)->HomeSystem = 0;
  plain.DeleteUsers();
  EXPECT_EQ(plain.EditedVelmUsers()->VisibleCount(), 0);
}

// The progress boxes shown while it watches: caption and step count of each, and whether one is
// still open.
struct ProgressWatch : QObject {
  QStringList captions;
  QList<int> steps;
  ProgressWatch() { qApp->installEventFilter(this); }
  ~ProgressWatch() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* o, QEvent* e) override {
    if (auto* p = qobject_cast<VelmGrid::TdlgProgress*>(o); p && e->type() == QEvent::Show) {
      captions << p->lblProgressCaption()->text();
      steps << p->pbProgress()->maximum();
    }
    return false;
  }
  static bool AnyOpen() {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (qobject_cast<VelmGrid::TdlgProgress*>(top) && top->isVisible()) return true;
    return false;
  }
};

TEST_F(UsersForm, ResetClearsWhatIsChosenAndAsksBeforeApplyingOtherEdits) {
  {
    TVelmUser* u = CentralLists().VelmUsers->GetVelmUserByUserId(id(ids[0]));
    u->Password = QStringLiteral("1234");
    u->Velm_ChangeUser();
  }
  setUnread(ids[0], 4);
  TfrmUsers w;
  w.Open();
  sortBy(w, QStringLiteral("User Name"), false);
  selectRows(w, {0});
  ASSERT_EQ(w.CurrentUser()->Login, QStringLiteral("alpha"));
  ASSERT_TRUE(w.aResetUser->isEnabled());
  auto resetOnly = [](QStringList keep) {
    qtvcl::DialogRunner::PushScript([keep](QDialog* d) {
      for (QCheckBox* c : d->findChildren<QCheckBox*>()) c->setChecked(keep.contains(c->objectName()));
      d->findChild<QPushButton*>(QStringLiteral("btnReset"))->click();
      return d->result();
    });
  };
  auto alpha = [this] {
    auto l = serverUsers();
    return QString(l->VelmUsers(l->GetVelmUserByLogin(QStringLiteral("alpha")))->Password);
  };
  auto unread = [this] { return UserGetNumberOfUnreadMessages(id(ids[0])); };
  // The mailbox only: the password stays. The reset, then the Apply it ends with, show their
  // progress, the reset's counting the flags.
  resetOnly({"cbMailbox"});
  {
    ProgressWatch progress;
    w.aResetUser->trigger();
    EXPECT_EQ(progress.captions, QStringList(2, QStringLiteral("Saving Data into the Database ...")));
    EXPECT_EQ(progress.steps.value(0), 2);
    EXPECT_FALSE(ProgressWatch::AnyOpen());
  }
  EXPECT_EQ(unread(), 0);
  EXPECT_EQ(alpha(), QStringLiteral("1234"));
  EXPECT_FALSE(w.SomethingChanged());
  // Cancel resets nothing.
  const std::uint64_t resets = system.sim->model().calls(IPC_DBMgr::Admin::call_ResetUser);
  qtvcl::DialogRunner::PushAnswer(QDialog::Rejected);
  w.ResetUser();
  EXPECT_EQ(system.sim->model().calls(IPC_DBMgr::Admin::call_ResetUser), resets);
  // The password, with another edit pending: the question comes first, then both are sent.
  w.EditedVelmUsers()->GetVelmUserByUserId(id(ids[1]))->SetInternalObjectState(iosDeleted);
  selectRows(w, {0});
  resetOnly({"cbPassword"});
  w.ResetUser();
  EXPECT_TRUE(SuppressedMessages().join(QLatin1Char('\n')).contains(
      QStringLiteral("Resetting the user also applies your other pending changes")));
  EXPECT_TRUE(alpha().isEmpty());
  EXPECT_EQ(serverUsers()->Count(), 2);
  EXPECT_FALSE(w.SomethingChanged());

  // A refused reset (the mailbox is in use) is said as such; nothing is reset or applied.
  setUnread(ids[0], 2);
  w.EditedVelmUsers()->GetVelmUserByUserId(id(ids[2]))->FirstName = QStringLiteral("Pending");
  w.EditedVelmUsers()->GetVelmUserByUserId(id(ids[2]))->SetInternalObjectState(iosModified);
  selectRows(w, {0});
  ASSERT_TRUE(system.sim->configure("dm_fail", "-4"));
  resetOnly({"cbMailbox"});
  w.ResetUser();
  EXPECT_TRUE(SuppressedMessages().join(QLatin1Char('\n')).endsWith(QStringLiteral("The mail box is locked. Please try later")))
      << SuppressedMessages().join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(unread(), 2);
  EXPECT_TRUE(w.SomethingChanged());  // the other edit stays pending, not sent
  auto server = serverUsers();
  EXPECT_NE(server->VelmUsers(server->GetVelmUserByLogin(QStringLiteral("charlie")))->FirstName, QStringLiteral("Pending"));

  // Any other refusal is shown in the system's words.
  ASSERT_TRUE(system.sim->configure("dm_fail", "-8"));
  resetOnly({"cbMailbox"});
  w.ResetUser();
  EXPECT_TRUE(SuppressedMessages().join(QLatin1Char('\n')).endsWith(QStringLiteral("User is not found")))
      << SuppressedMessages().join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(unread(), 2);
}

// A refusal of the data manager reaches the program with its error code beside its text (the
// reset's locked mailbox is told by the code); other reports carry none.
TEST(UsersLibraryErrors, ARefusalCarriesTheDataManagersCode) {
  struct Case {
    std::int32_t cls;
    const char* text;
    bool detail;
    std::int32_t code, want;
  };
  const Case cases[] = {
      {dxLogical, "Unique ID is in use", true, UniqueIDInUse, UniqueIDInUse},
      // The system's own description of an error may read like another error's text.
      {dxLogical, "Unique ID is in use", true, ErrorNeedsDescription, ErrorNeedsDescription},
      {dxLogical, "Request to PSTN Manager failed", false, 0, 0},
      {dxGeneric, "Unique ID is in use", true, UniqueIDInUse, 0},
  };
  for (const Case& c : cases) {
    ADLL_ErrorDetail detail{c.code};
    try {
      ExceptionCallback(c.cls, c.text, c.detail ? &detail : nullptr);
      ADD_FAILURE() << c.text;
    } catch (const EVelmDllException& e) {
      EXPECT_EQ(e.Code(), c.want) << c.text;
      EXPECT_EQ(e.Message(), QString::fromLatin1(c.text));
    }
  }
  // A worker thread's error frame keeps the code for its Check().
  std::int32_t code = 0;
  QString text;
  std::thread([&] {
    TWorkerErrorFrame frame;
    ADLL_ErrorDetail detail{UniqueIDInUse};
    ExceptionCallback(dxLogical, "Unique ID is in use", &detail);
    try {
      frame.Check();
    } catch (const EVelmDllLogicalError& e) {
      code = e.Code();
      text = e.Message();
    }
  }).join();
  EXPECT_EQ(code, UniqueIDInUse);
  EXPECT_EQ(text, QStringLiteral("Unique ID is in use"));
}

TEST_F(UsersForm, ExportReadBackByPythonEqualsTheGrid) {
  TfrmUsers w;
  w.Open();
  sortBy(w, QStringLiteral("Extension"), false);
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("users.csv"));
  QString error;
  ASSERT_TRUE(w.ExportUsers(file, &error)) << error.toStdString();
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
  EXPECT_TRUE(bytes.contains("\r\n"));
  EXPECT_TRUE(bytes.contains("\"'=SUM(A1)\"")) << bytes.toStdString();  // not run as a formula

  QProcess py;
  py.start(QStringLiteral("python3"),
           {QStringLiteral("-c"),
            QStringLiteral("import csv, json, sys\n"
                           "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                           "    print(json.dumps(list(csv.reader(f))))\n"),
            file});
  ASSERT_TRUE(py.waitForFinished(30000));
  ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
  const QJsonArray lines = QJsonDocument::fromJson(py.readAllStandardOutput()).array();
  std::vector<QStringList> expected = w.ExportRows();
  expected.insert(expected.begin(), w.ExportCaptions());
  ASSERT_EQ(size_t(lines.size()), expected.size());
  for (size_t r = 0; r < expected.size(); ++r) {
    QStringList got;
    for (const QJsonValue& v : lines[qsizetype(r)].toArray()) {
      QString s = v.toString();
      // The apostrophe that keeps a formula-like value as text is the only difference.
      if (s.size() > 1 && s[0] == QLatin1Char('\'') && QStringLiteral("=+-@").contains(s[1])) s.remove(0, 1);
      got << s;
    }
    EXPECT_EQ(got, expected[r]) << "line " << r;
  }

  // A folder that cannot be written: the reason, and no file.
  EXPECT_FALSE(w.ExportUsers(QStringLiteral("/nonexistent/users.csv"), &error));
  EXPECT_FALSE(error.isEmpty());
}

// "&Export" keeps a sign before a plain number (a phone number, a caller ID) as the grid shows it,
// and keeps as text whatever a spreadsheet would run.
TEST_F(UsersForm, ExportGuardsFormulasButKeepsSignedNumbers) {
  TfrmUsers w;
  w.Open();
  TVelmUser* alpha = w.EditedVelmUsers()->GetVelmUserByUserId(id(ids[0]));
  ASSERT_NE(alpha, nullptr);
  alpha->CellPhone = QStringLiteral("cellmark");  // the column after "Home Phone"
  const struct {
    const char *value, *written;
  } cases[] = {
      {"+4930123", "+4930123"},
      {"-12", "-12"},
      {"+49 (30) 123-45", "\"+49 (30) 123-45\""},
      {"+49/30.123", "+49/30.123"},
      {"5-3", "5-3"},
      {"+SUM(A1)", "\"'+SUM(A1)\""},
      {"-1+2", "\"'-1+2\""},
      {"-2+3|cmd", "\"'-2+3|cmd\""},
      {"+", "\"'+\""},
      {"=1+1", "\"'=1+1\""},
      {"@SUM(A1)", "\"'@SUM(A1)\""},
      {"\tx", "\"'\tx\""},
      {"\r1", "\"'\r1\""},
  };
  QTemporaryDir dir;
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    alpha->HomePhone = QString::fromUtf8(c.value);
    const QString file = dir.filePath(QStringLiteral("users%1.csv").arg(n++));
    qtvcl::DialogRunner::PushScript([&file](QDialog* d) {
      auto* fd = qobject_cast<QFileDialog*>(d);
      EXPECT_NE(fd, nullptr);
      if (!fd) return int(QDialog::Rejected);
      EXPECT_EQ(fd->acceptMode(), QFileDialog::AcceptSave);
      EXPECT_EQ(fd->nameFilters(), QStringList{QStringLiteral("CSV files (*.csv)")});
      fd->selectFile(file);
      return int(QDialog::Accepted);
    });
    QTest::mouseClick(w.btnExport, Qt::LeftButton);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.contains("," + QByteArray(c.written) + ",cellmark,")) << bytes.toStdString();
  }
}

TEST_F(UsersForm, ShowAssignmentLocatesTheUserInTheAssignmentWindow) {
  TfrmUsers w;
  w.Open();
  sortBy(w, QStringLiteral("User Name"), false);
  selectRows(w, {1});
  ASSERT_TRUE(w.aGoAssignment->isEnabled());
  w.GoAssignment();
  // The area's assignment window opens on that user, tracking its devices.
  auto* assign = w.findChild<TfrmUserDevAssign*>();
  ASSERT_NE(assign, nullptr);
  EXPECT_EQ(assign->CurrentUserId().dbID, ids[1]);
  EXPECT_TRUE(assign->chbTrackDevices->isChecked());
  // And the users window itself answers a locate message.
  const DB_ID charlie = id(ids[2]);
  NotifyOneFormWithID(&w, 2319, 0, charlie);
  EXPECT_EQ(w.CurrentUser()->Login, QStringLiteral("charlie"));
  delete assign;
}

// Runs `fn` once a modal window of the class shows.
void WhenModalOfClass(const char* cls, std::function<void(QWidget*)> fn) {
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, cls, fn] {
    QWidget* w = QApplication::activeModalWidget();
    if (!w || !w->isVisible() || qstrcmp(w->metaObject()->className(), cls) != 0) return;
    timer->stop();
    timer->deleteLater();
    fn(w);
  });
  timer->start();
}

// The rule editors of the call-rules area open through the window registry: the user's call
// handling rules (when the profile allows personal rules), stored by Apply; its notification
// rules, read only without the edit right; a profile's rules from the profile pages.
TEST_F(UsersForm, RuleEditorsOpenThroughTheWindowRegistry) {
  ASSERT_TRUE(TWindowRegistry::IsRegistered(QStringLiteral("TCallRulesMotherForm")));
  TfrmUsers w;
  w.Open();
  sortBy(w, QStringLiteral("User Name"), false);
  selectRows(w, {0});
  TVelmUser* alpha = w.CurrentUser();
  ASSERT_NE(alpha, nullptr);
  TVelmUserProfile* profile = w.Lists().EditedUserProfiles->ById(alpha->ProfileID);
  ASSERT_NE(profile, nullptr);
  profile->PersonalCHRAllow = false;
  w.EnDisableControls();
  EXPECT_FALSE(w.aCallRules->isEnabled());
  profile->PersonalCHRAllow = true;
  w.EnDisableControls();
  ASSERT_TRUE(w.aCallRules->isEnabled());

  const DB_ID profileId = profile->ProfileId();
  const QString alphaId = alpha->UniqueID;
  QString title;
  WhenModalOfClass("TCallRulesMotherForm", [&](QWidget* host) {
    title = host->windowTitle();
    auto* rules = static_cast<TCallRulesMotherForm*>(host)->CallRulesForm();
    auto rule = CreateUnconditionalRule(rules->OwnerID);
    rule->FName = QStringLiteral("Through the registry");
    rule->SetNumber(rules->List()->Count());
    rule->FNew = true;
    rules->List()->Add(std::move(rule));
    rules->SetModified(true);
    host->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
  });
  w.aCallRules->trigger();
  EXPECT_EQ(title, QStringLiteral("Call Handling Rules (%1)").arg(alphaId));
  EXPECT_EQ(alpha->InternalObjectState(), iosModified);
  ASSERT_NE(alpha->CallRules(), nullptr);
  EXPECT_EQ(alpha->CallRules()->Rules(alpha->CallRules()->Count() - 1).FName, QStringLiteral("Through the registry"));
  ASSERT_TRUE(w.aApply->isEnabled());
  ASSERT_TRUE(w.Apply());
  QApplication::processEvents();  // the broadcasts of Apply rebuild the copies
  TVelmAdminCallRuleList stored(id(ids[0]), false, profileId);
  stored.GetCallRuleList(true);
  QStringList names;
  for (int i = 0; i < stored.Count(); ++i) names << stored.Rules(i).FName;
  EXPECT_TRUE(names.contains(QStringLiteral("Through the registry"))) << names.join(QLatin1Char(',')).toStdString();

  // Cancel changes nothing.
  selectRows(w, {0});
  w.Lists().EditedUserProfiles->ById(profileId)->PersonalCHRAllow = true;
  w.EnDisableControls();
  ASSERT_TRUE(w.aCallRules->isEnabled());
  WhenModalOfClass("TCallRulesMotherForm", [](QWidget* host) { static_cast<QDialog*>(host)->reject(); });
  w.aCallRules->trigger();
  EXPECT_EQ(w.CurrentUser()->InternalObjectState(), iosInitial);
  EXPECT_FALSE(w.aApply->isEnabled());
  // Without the right to edit users the rules are shown read only.
  Globals().CurrLogUsrAdminProfile.Rights[size_t(IPC_DBMgr::artCMUserAccounts)] = aatView;
  w.EnDisableControls();
  WhenModalOfClass("TCallRulesMotherForm", [&title](QWidget* host) {
    title = host->windowTitle();
    static_cast<QDialog*>(host)->reject();
  });
  w.aCallRules->trigger();
  EXPECT_EQ(title, QStringLiteral("Call Handling Rules (%1) (Read Only)").arg(alphaId));
  Globals().CurrLogUsrAdminProfile.Rights.fill(aatYes);
  w.EnDisableControls();

  // Notification rules of the current user; read only without the right to edit users.
  struct Seen {
    QString title;
    DB_ID owner{};
    bool ok = false;
  };
  auto notifications = [&w] {
    Seen seen;
    WhenModalOfClass("TfrmVMNotificationBase", [&seen](QWidget* host) {
      seen.title = host->windowTitle();
      seen.owner = static_cast<TfrmVMNotificationBase*>(host)->VMRulesForm()->AUserID;
      seen.ok = host->findChild<QPushButton*>(QStringLiteral("btOK"))->isEnabled();
      static_cast<QDialog*>(host)->reject();
    });
    w.aVMNotifications->trigger();
    return seen;
  };
  Seen seen = notifications();
  EXPECT_EQ(seen.title, QStringLiteral("Notification Rules (%1)").arg(alphaId));
  EXPECT_EQ(seen.owner.dbID, ids[0]);
  EXPECT_TRUE(seen.ok);
  Globals().CurrLogUsrAdminProfile.Rights[size_t(IPC_DBMgr::artCMUserAccounts)] = aatView;
  w.EnDisableControls();
  seen = notifications();
  EXPECT_EQ(seen.title, QStringLiteral("Notification Rules (%1) (Read Only)").arg(alphaId));
  EXPECT_FALSE(seen.ok);
  Globals().CurrLogUsrAdminProfile.Rights.fill(aatYes);

  // The profile pages' "Edit Rules..." opens the profile's own rules.
  TVelmUserProfile* copy = w.Lists().EditedUserProfiles->ById(profileId);
  ASSERT_NE(copy, nullptr);
  TUserProfilePages pages;
  WhenModalOfClass("TCallRulesMotherForm", [&](QWidget* host) {
    title = host->windowTitle();
    auto* rules = static_cast<TCallRulesMotherForm*>(host)->CallRulesForm();
    EXPECT_FALSE(rules->OwnerUser);
    rules->SetModified(true);
    host->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
  });
  ASSERT_TRUE(pages.EditRules(*copy, true));
  EXPECT_EQ(title, QStringLiteral("Call Handling Rules (%1)").arg(copy->ProfileName()));
  EXPECT_EQ(copy->InternalObjectState(), iosModified);
  ASSERT_NE(copy->CallRules(), nullptr);
  EXPECT_TRUE(copy->CallRules()->FDoNotLoad);
}

// A refused rule store stops Apply: the refusal is shown, and every user's rule edits stay in
// the window (also those sent before the refusal, in the transaction that was abandoned) until
// the next Apply stores each of them once. Cases: the first user's rule refused; the second
// user's record refused after the first user's rule went out; the second user's rule refused.
TEST_F(UsersForm, ARefusedRuleStoreKeepsEveryRuleEditPending) {
  const struct {
    const char* fail;
    bool ruleRefused;
  } cases[] = {{"-5@1", true}, {"-8@2", false}, {"-5@3", true}};
  for (const auto& [fail, ruleRefused] : cases) {
    SCOPED_TRACE(fail);
    TfrmUsers w;
    w.Open();
    sortBy(w, QStringLiteral("User Name"), false);
    std::vector<std::pair<DB_ID, QString>> edits;
    for (int row : {0, 1}) {
      selectRows(w, {row});
      TVelmUser* u = w.CurrentUser();
      ASSERT_NE(u, nullptr);
      w.Lists().EditedUserProfiles->ById(u->ProfileID)->PersonalCHRAllow = true;
      w.EnDisableControls();
      ASSERT_TRUE(w.aCallRules->isEnabled());
      const QString name = QStringLiteral("Kept %1 %2").arg(row).arg(QLatin1String(fail));
      WhenModalOfClass("TCallRulesMotherForm", [&name](QWidget* host) {
        auto* rules = static_cast<TCallRulesMotherForm*>(host)->CallRulesForm();
        auto rule = CreateUnconditionalRule(rules->OwnerID);
        rule->FName = name;
        rule->SetNumber(rules->List()->Count());
        rule->FNew = true;
        rules->List()->Add(std::move(rule));
        rules->SetModified(true);
        host->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
      });
      w.aCallRules->trigger();
      ASSERT_EQ(u->InternalObjectState(), iosModified);
      edits.emplace_back(u->UserId, name);
    }
    auto storedNames = [&](const DB_ID& user) {
      TVelmAdminCallRuleList stored(user, false, DB_ID{0, -1});
      stored.GetCallRuleList(true);
      QStringList names;
      for (int i = 0; i < stored.Count(); ++i) names << stored.Rules(i).FName;
      return names;
    };
    ASSERT_TRUE(system.sim->configure("dm_fail", fail));
    ASSERT_TRUE(w.btnApply->isEnabled());
    w.btnApply->click();
    ASSERT_TRUE(system.sim->configure("dm_fail", "0"));
    const QString shown = SuppressedMessages().value(SuppressedMessages().size() - 1);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("The changes were not all saved"))) << shown.toStdString();
    EXPECT_EQ(shown.contains(QStringLiteral("The call handling rules of user ")), ruleRefused) << shown.toStdString();
    EXPECT_TRUE(w.SomethingChanged());
    for (const auto& [user, name] : edits) {
      TVelmUser* u = w.EditedVelmUsers()->GetVelmUserByUserId(user);
      ASSERT_NE(u, nullptr);
      EXPECT_EQ(u->InternalObjectState(), iosModified);
      ASSERT_NE(u->CallRules(), nullptr);
      QStringList held;
      for (int i = 0; i < u->CallRules()->Count(); ++i) held << u->CallRules()->Rules(i).FName;
      EXPECT_TRUE(held.contains(name)) << held.join(QLatin1Char(',')).toStdString();
      EXPECT_FALSE(storedNames(user).contains(name));
    }
    w.btnApply->click();
    QApplication::processEvents();
    EXPECT_FALSE(w.SomethingChanged());
    for (const auto& [user, name] : edits) EXPECT_EQ(storedNames(user).count(name), 1) << name.toStdString();
  }
}

TEST_F(UsersForm, AnotherAdministratorsCommitReloadsTheWindow) {
  TfrmUsers w;
  w.Open();
  other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kUser, user_row("301", "delta"));
  CentralLists().VelmUsers->Velm_GetUserList();
  qtvcl::MessageBus::Send(&w, VELM_USER_LIST_UPDATED, 1, 0);
  EXPECT_EQ(w.EditedVelmUsers()->VisibleCount(), 4);
}

// A reconnection reads the copies again and with them the network filter: the system that has
// joined a group meanwhile shows the filter and the "Home Velm" and "Current Velm" columns.
TEST_F(UsersForm, ReconnectionReloadsTheNetworkFilter) {
  TfrmUsers w;
  w.Open();
  w.VelmnetworkFilter->GroupSource = [] { return TVelmnetworkFilter::TGroupView(); };
  w.VelmnetworkFilter->Load(TVelmnetworkFilter::kAllSystems);
  w.resize(900, 360);
  w.show();
  auto columnShown = [&w](const QString& caption) {
    const VelmGrid::TVedavoGridColumn* c = w.pvgUsers->Columns()->FindByPersistentTag(caption);
    return c && c->Visible();
  };
  ASSERT_FALSE(w.VelmnetworkFilter->isVisibleTo(&w));
  ASSERT_FALSE(columnShown(QStringLiteral("Home Velm")));
  w.VelmnetworkFilter->GroupSource = [] {
    TVelmnetworkFilter::TGroupView v;
    v.Member = true;
    v.Members = {{0, QStringLiteral("Headquarters")}, {4, QStringLiteral("Branch")}};
    return v;
  };
  qtvcl::MessageBus::Send(&w, VELM_ADMIN_DISPATH_RECONNECT, 0, 0);
  EXPECT_TRUE(w.VelmnetworkFilter->isVisibleTo(&w));
  EXPECT_EQ(w.VelmnetworkFilter->cbSystemFilter->count(), 3);
  EXPECT_TRUE(columnShown(QStringLiteral("Home Velm")));
  EXPECT_TRUE(columnShown(QStringLiteral("Current Velm")));
}

TEST_F(UsersForm, AgentAssignmentsGiveTheDefaultRoles) {
  // Two call groups of the system, in the global service list; bravo is an agent of both.
  std::vector<int> services;
  for (const char* name : {"Support", "Billing"}) {
    SystemService rec;
    std::memset(static_cast<void*>(&rec), 0, sizeof rec);
    rec.Name = const_cast<char*>(name);
    rec.ServiceType = stHuntGroup;
    std::string ext = std::to_string(700 + services.size());
    rec.Extension = ext.data();
    rec.ServiceID = Rec(NullDB_ID);
    Sim_DataManager::Row row;
    row.key1 = name;
    row.key2 = ext;
    row.value = sim_xdr_encode(reinterpret_cast<xdrproc_t>(&xdr_SystemService), &rec);
    const int sid = other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kSystemService, row);
    ASSERT_GT(sid, 0);
    services.push_back(sid);
  }
  WaitUntil([&] { return CentralLists().SystemServices->GetServiceById(DB_ID{0, services[1]}) != nullptr; }, 3000);
  for (size_t k = 0; k < services.size(); ++k)
    if (!CentralLists().SystemServices->GetServiceById(DB_ID{0, services[k]})) {
      auto* s = new TVelmSystemService;
      s->PlanID = DB_ID{0, services[k]};
      s->PlanName = k == 0 ? QStringLiteral("Support") : QStringLiteral("Billing");
      CentralLists().SystemServices->Add(s);
    }
  for (int service : services) {
    AgentAssignment a;
    std::memset(static_cast<void*>(&a), 0, sizeof a);
    a.UserID = Rec(id(ids[1]));
    a.SystemServiceID = Rec(DB_ID{0, service});
    a.Enabled = true;
    a.MailBoxAccess = true;
    a.CanCall = true;
    Sim_DataManager::Row r;
    r.ref1 = ids[1];
    r.ref2 = service;
    r.value = sim_xdr_encode(reinterpret_cast<xdrproc_t>(&xdr_AgentAssignment), &a);
    ASSERT_GT(other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kAgent, r), 0);
  }
  TfrmUsers w;
  w.Open();
  const TAgentAssignmentList& agents = w.AgentAssignments();
  ASSERT_EQ(agents.Count(), 2);
  EXPECT_EQ(agents.GetAssignmentCountByUserID(id(ids[1])), 2);
  EXPECT_EQ(agents.GetAgentsCountForGroup(DB_ID{0, services[1]}), 1);
  EXPECT_EQ(agents.Assignments(0)->GetFormattedName(), agents.Assignments(0)->User->FullName());
  TAssignedRoles roles;
  agents.AssignRolesByUser(roles, id(ids[1]));
  EXPECT_EQ(roles.Names, QStringList({"User", "Billing", "Support"}));
  EXPECT_EQ(TAgentAssignmentList::GetAssignedRoleIndexByDB_ID(roles, DB_ID{0, services[0]}), 2);
  EXPECT_EQ(TAgentAssignmentList::GetAssignedRoleIndexByDB_ID(roles, NullDB_ID), 0);
  EXPECT_EQ(TAgentAssignmentList::GetAssignedRoleIndexByDB_ID(roles, DB_ID{0, 5}), -1);
  agents.AssignRolesByUser(roles, id(ids[0]));
  EXPECT_EQ(roles.Names, QStringList({"User"}));
  // A default role the user is no agent of falls back to the plain role on a service change.
  w.EditedVelmUsers()->GetVelmUserByUserId(id(ids[0]))->DefaultRoleID = DB_ID{0, services[0]};
  w.EditedVelmUsers()->GetVelmUserByUserId(id(ids[1]))->DefaultRoleID = DB_ID{0, services[0]};
  qtvcl::MessageBus::Send(&w, 2316, 0, 0);
  EXPECT_EQ(DB_IDCmp(w.EditedVelmUsers()->GetVelmUserByUserId(id(ids[0]))->DefaultRoleID, NullDB_ID), 0);
  EXPECT_EQ(w.EditedVelmUsers()->GetVelmUserByUserId(id(ids[1]))->DefaultRoleID.dbID, services[0]);
  TAgentAssignment a;
  EXPECT_EQ(a.GetFormattedName(), QStringLiteral("No user reference"));
  a.SetAccessStr(QStringLiteral("View all"));
  EXPECT_EQ(a.AccessStr(), QStringLiteral("View all"));
  a.SetAccessStr(QStringLiteral("nonsense"));
  EXPECT_EQ(a.AccessStr(), QStringLiteral("View all"));
}

TEST_F(UsersForm, ImportWindowAddsUsersThatApplySends) {
  TfrmUsers w;
  w.Open();
  ASSERT_TRUE(w.btnImport->isEnabled());
  const QString source = QStringLiteral(VELM_USERS_FIXTURES "/directory_comma_bom.csv");
  int ran = 0;
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {
    auto* dir = qobject_cast<TfrmDirectory*>(d);
    EXPECT_NE(dir, nullptr);
    if (!dir) return 0;
    dir->LoadSource(source);
    EXPECT_EQ(dir->sgSource->count(), 7);
    EXPECT_EQ(dir->sgDataSample->rowCount(), 2);
    const int idRow = int(dir->Import().Properties().indexOf(QStringLiteral("ID")));
    dir->sgMap->item(idRow, 1)->setText(QStringLiteral("id<Extension>"));  // IDs are ASCII
    const int login = int(dir->Import().Properties().indexOf(QStringLiteral("User Name")));
    dir->sgMap->item(login, 1)->setText(QStringLiteral("u<Extension>"));  // logins are ASCII
    dir->btnImport->click();
    ++ran;
    dir->btnClose->click();
    return d->result();
  });
  qtvcl::DialogRunner::PushScript([](QDialog* d) {  // the options: both operations, all fields
    d->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    return d->result();
  });
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {  // the result
    EXPECT_EQ(d->findChild<QLabel*>(QStringLiteral("lblImported"))->text(), QStringLiteral("4"));
    d->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    return d->result();
  });
  w.btnImport->click();
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(w.EditedVelmUsers()->VisibleCount(), 7);
  EXPECT_TRUE(w.SomethingChanged());
  QStringList errors;
  for (int i = 0; i < w.UserConflicts().Count(); ++i) {
    const TConflictContainer& c = const_cast<TConflictList&>(w.UserConflicts())[i];
    if (c.ConflictDetails.ConfType() == octError)
      errors << c.ConflictObject->GetConflictSubTypeName(c.ConflictDetails.SubType()) + QLatin1Char(' ') + c.ConflictDetails.Details();
  }
  ASSERT_TRUE(w.btnApply->isEnabled()) << errors.join(QLatin1Char('|')).toStdString();
  ASSERT_TRUE(w.Apply());
  auto server = serverUsers();
  EXPECT_EQ(server->Count(), 7);
  const int at = server->GetVelmUserIndexByUniqueId(QStringLiteral("id202"));
  ASSERT_GE(at, 0);
  EXPECT_EQ(server->VelmUsers(at)->LastName, QStringLiteral("Müller"));
}

TEST_F(UsersForm, ChangesOfOthersFoldInOrReloadWithANotice) {
  TfrmUsers w;
  w.Open();
  TVelmUser* mine = w.EditedVelmUsers()->GetVelmUserByUserId(id(ids[0]));
  mine->FirstName = QStringLiteral("Edited here");
  mine->SetInternalObjectState(iosModified);
  auto send = [&w](const TVelmUser& changed) {
    std::vector<QByteArray> keep;
    VelmUser rec;
    std::memset(static_cast<void*>(&rec), 0, sizeof rec);
    changed.InitVelmUserStructure(rec, keep);
    TAdminUINotification n;
    std::memset(static_cast<void*>(&n), 0, sizeof n);
    n.upd_Users.List.len = 1;
    n.upd_Users.List.val = &rec;
    qtvcl::MessageBus::Send(&w, VELM_EXT_CHANGE_NOTIFICATION, reinterpret_cast<qintptr>(&n), 0);
  };
  const int shown = int(SuppressedMessages().size());
  // Only the user's current system: folded in, no notice.
  {
    TVelmUser other;
    CentralLists().VelmUsers->GetVelmUserByUserId(id(ids[1]))->Clone(other);
    other.CurrentSystem = 3;
    send(other);
    EXPECT_EQ(int(SuppressedMessages().size()), shown);
    EXPECT_EQ(w.EditedVelmUsers()->GetVelmUserByUserId(id(ids[1]))->CurrentSystem, 3);
  }
  // The extension of the user edited here: the others' version wins, with the notice.
  TVelmUser theirs;
  CentralLists().VelmUsers->GetVelmUserByUserId(id(ids[0]))->Clone(theirs);
  theirs.SetExtension(QStringLiteral("555"));
  send(theirs);
  EXPECT_TRUE(SuppressedMessages().join(QLatin1Char('\n')).contains(
      QStringLiteral("Another administrator or Velm has been updated 1 user(s) you edited. Your changes are ignored")))
      << SuppressedMessages().join(QLatin1Char('\n')).toStdString();
  const TVelmUser* now = w.EditedVelmUsers()->GetVelmUserByUserId(id(ids[0]));
  ASSERT_NE(now, nullptr);
  EXPECT_EQ(now->Extension(), QStringLiteral("555"));
  EXPECT_EQ(column(w, QStringLiteral("Extension")).contains(QStringLiteral("555")), true);
}

// velmsim announces a regenerated unmanaged-device password as that kind of change; the window's
// copy takes the new password and keeps its own edits.
TEST_F(UsersForm, RegeneratedDevicePasswordsReachTheCopy) {
  TfrmUsers w;
  w.Open();
  TVelmUser* mine = w.EditedVelmUsers()->GetVelmUserByUserId(id(ids[2]));
  mine->FirstName = QStringLiteral("Edited here");
  mine->SetInternalObjectState(iosModified);
  Sim_DataManager::Row row;
  ASSERT_TRUE(dm().get("", Sim_DataManager::kUser, ids[2], &row));
  VelmUser u;
  std::memset(static_cast<void*>(&u), 0, sizeof u);
  sim_xdr_decode(reinterpret_cast<xdrproc_t>(&xdr_VelmUser), row.value, &u);
  char pwd[] = "Regen-4711";
  char* old = u.DevicePsw;
  u.DevicePsw = pwd;
  row.value = sim_xdr_encode(reinterpret_cast<xdrproc_t>(&xdr_VelmUser), &u);
  u.DevicePsw = old;
  VelmUser_Free(&u);
  ASSERT_GE(other_admin(dm(), Sim_DataManager::kUpdate, Sim_DataManager::kUser, row), 0);
  EXPECT_TRUE(WaitUntil([&] { return w.EditedVelmUsers()->GetVelmUserByUserId(id(ids[2]))->DevicePwd == QStringLiteral("Regen-4711"); }, 5000));
  EXPECT_EQ(w.EditedVelmUsers()->GetVelmUserByUserId(id(ids[2]))->FirstName, QStringLiteral("Edited here"));
  EXPECT_EQ(CentralLists().VelmUsers->GetVelmUserByUserId(id(ids[2]))->DevicePwd, QStringLiteral("Regen-4711"));
}

// A new custom property goes with the users' changes: when their check refuses the Apply, the
// system has not got the property either; once the conflict is mended both are stored.
TEST_F(UsersForm, ARefusedApplyStoresNoCustomPropertyEither) {
  TfrmUsers w;
  w.Open();
  qtvcl::DialogRunner::PushScript([](QDialog* d) {
    auto* dlg = qobject_cast<TdlgCustomProps*>(d);
    EXPECT_TRUE(dlg->AddProperty(QStringLiteral("Floor")));
    dlg->btnOK->click();
    return d->result();
  });
  w.btnColumns->click();
  TVelmUserListEx* users = w.EditedVelmUsers();
  auto* u = new TVelmUser(users);
  u->UserId = users->GetUniqFakeId();
  u->SetExtension(users->VelmUsers(0)->Extension());  // taken: the check refuses
  u->Login = u->UniqueID = QStringLiteral("floorwalker");
  u->FirstName = QStringLiteral("Floor");
  u->LastName = QStringLiteral("Walker");
  u->ProfileID = id(Sim_DataManager::kDefaultUserProfile);
  u->SetInternalObjectState(iosNew);
  users->InsertVelmUser(u);
  users->ReBuildIndexes();
  w.Refill(false);
  auto storedProperties = [&] {
    QStringList names;
    for (const auto& r : system.sim->datamanager().list("", Sim_DataManager::kCustomField))
      names << QString::fromStdString(r.key1);
    return names;
  };
  EXPECT_FALSE(w.Apply());
  EXPECT_FALSE(storedProperties().contains(QStringLiteral("Floor")));
  EXPECT_TRUE(w.SomethingChanged());
  u->SetExtension(QStringLiteral("4711"));
  users->ReBuildIndexes();
  ASSERT_TRUE(w.Apply());
  EXPECT_TRUE(storedProperties().contains(QStringLiteral("Floor")));
  EXPECT_NE(CentralLists().CustomPropNames->GetCustomPropByName(QStringLiteral("Floor")), nullptr);
}

// A failure in the second batch of additions: the first batch stays stored and leaves the
// pending edits; the rest stay pending and a second Apply sends only them.
TEST_F(UsersForm, AFailedApplySaysWhatWasStoredAndKeepsTheRest) {
  TfrmUsers w;
  w.Open();
  TVelmUserListEx* users = w.EditedVelmUsers();
  for (int i = 0; i < 40; ++i) {
    auto* u = new TVelmUser(users);
    u->UserId = users->GetUniqFakeId();
    u->SetExtension(QString::number(500 + i));
    u->Login = QStringLiteral("n%1").arg(i);
    u->UniqueID = QStringLiteral("n%1").arg(i);
    u->FirstName = QStringLiteral("New");
    u->LastName = QStringLiteral("User %1").arg(i);
    u->ProfileID = id(Sim_DataManager::kDefaultUserProfile);
    u->SetInternalObjectState(iosNew);
    users->InsertVelmUser(u);
  }
  users->ReBuildIndexes();
  w.Refill(false);
  ASSERT_TRUE(w.SomethingChanged());
  ASSERT_TRUE(system.sim->configure("dm_fail", "-5@34"));
  EXPECT_FALSE(w.Apply());
  ASSERT_TRUE(system.sim->configure("dm_fail", "0"));
  EXPECT_TRUE(SuppressedMessages().join(QLatin1Char('\n')).contains(
      QStringLiteral("Stored by the system before the failure: 32 added, 0 changed, 0 deleted. Kept in the User List, not stored: 8.")))
      << SuppressedMessages().join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(serverUsers()->Count(), 35);
  int pending = 0;
  for (int i = 0; i < users->Count(); ++i) pending += users->VelmUsers(i)->InternalObjectState() == iosNew ? 1 : 0;
  EXPECT_EQ(pending, 8);
  EXPECT_EQ(users->VisibleCount(), 43);
  ASSERT_TRUE(w.Apply());
  EXPECT_EQ(serverUsers()->Count(), 43);
  EXPECT_EQ(w.EditedVelmUsers()->VisibleCount(), 43);
}

class EmpsProbe : public QWidget {
 public:
  QList<std::pair<int, TEMPSDone>> done;
  bool event(QEvent* e) override {
    if (e->type() == qtvcl::BusMessageEvent::EventType()) {
      const qtvcl::BusMessage& m = static_cast<qtvcl::BusMessageEvent*>(e)->Message();
      if (m.Msg == VELM_EMPS_DONE) done.append({int(m.WParam), *reinterpret_cast<const TEMPSDone*>(m.LParam)});
      return true;
    }
    return QWidget::event(e);
  }
};

// The gateways of the messaging service (two of three services added), without blocking the caller;
// login and registration answers reach the windows on their thread.
TEST_F(UsersForm, MessagingGatewaysAndLoginAnswers) {
  system.sim->queries().add_emps_service("jabber", "Company Chat", "gateway");
  system.sim->queries().add_emps_service("store", "Message Store", "storage");
  system.sim->queries().add_emps_service("icq", "ICQ", "gateway");
  EmpsProbe probe;
  qtvcl::MessageBus::RegisterWindow(&probe);
  TEMPSService& emps = TEMPSService::Instance();  // the first use after a login waits for the list
  ASSERT_TRUE(emps.GatewaysArrived());
  // velmsim's own gateway first, then the two added; the storage service is not one.
  ASSERT_EQ(emps.CountGateways(), 3);
  EXPECT_EQ(emps.GatewayName(0), QStringLiteral("xmpp"));
  EXPECT_EQ(emps.GatewayName(1), QStringLiteral("jabber"));
  EXPECT_EQ(emps.GatewayTitle(1), QStringLiteral("Company Chat"));
  EXPECT_EQ(emps.GatewayTitle(2), QStringLiteral("ICQ"));
  emps.TryToLogin(QStringLiteral("ann"), QStringLiteral("pw"));
  ASSERT_TRUE(WaitUntil([&] { return probe.done.size() == 1; }));
  EXPECT_EQ(probe.done[0].first, 0);
  EXPECT_FALSE(probe.done[0].second.success);
  EXPECT_EQ(probe.done[0].second.condition, QStringLiteral("registration-required"));
  emps.TryToRegister(QStringLiteral("ann"), QStringLiteral("pw"));
  ASSERT_TRUE(WaitUntil([&] { return probe.done.size() == 2; }));
  EXPECT_EQ(probe.done[1].first, 1);
  EXPECT_TRUE(probe.done[1].second.success);
  emps.TryToLogin(QStringLiteral("ann"), QStringLiteral("pw"));
  ASSERT_TRUE(WaitUntil([&] { return probe.done.size() == 3; }));
  EXPECT_TRUE(probe.done[2].second.success);
  EXPECT_TRUE(emps.DescribeError(QStringLiteral("no-such-condition")).isEmpty());

  // After a new login the list is asked for again and follows the system, without repeats.
  system.sim->queries().add_emps_service("sip", "Other Chat", "gateway");
  FreeGlobalClasses();
  disconnect_from_velm();
  ASSERT_TRUE(login_and_load(QStringLiteral("127.0.0.208"), QLatin1String(kPassword)));
  TEMPSService& again = TEMPSService::Instance();
  ASSERT_TRUE(again.GatewaysArrived());
  ASSERT_EQ(again.CountGateways(), 4);
  EXPECT_EQ(again.GatewayTitle(3), QStringLiteral("Other Chat"));
  // The gateway answers only the program that asked.
  EXPECT_EQ(velmsim_answer_emps_login_done(*system.sim, "reverse:handle:999999", nullptr), 0u);
}

TEST_F(UsersForm, ColumnDialogShowsHidesAndAddsProperties) {
  TfrmUsers w;
  w.Open();
  ASSERT_TRUE(w.btnColumns->isEnabled());
  // Hiding every column is refused and the dialog stays; Cancel changes nothing.
  qtvcl::DialogRunner::PushScript([](QDialog* d) {
    auto* dlg = qobject_cast<TdlgCustomProps*>(d);
    for (int i = 0; i < dlg->lbColumns->count(); ++i) dlg->lbColumns->item(i)->setCheckState(Qt::Unchecked);
    dlg->btnOK->click();
    EXPECT_TRUE(dlg->isVisible());
    dlg->btnCancel->click();
    return d->result();
  });
  w.btnColumns->click();
  EXPECT_TRUE(SuppressedMessages().join(QLatin1Char('\n')).contains(
      QStringLiteral("You cannot hide all columns. At least one column must be visible in the User List.")));
  EXPECT_FALSE(w.SomethingChanged());
  sortBy(w, QStringLiteral("Extension"), false);

  qtvcl::DialogRunner::PushScript([](QDialog* d) {
    auto* dlg = qobject_cast<TdlgCustomProps*>(d);
    EXPECT_TRUE(dlg->AddProperty(QStringLiteral("Team")));
    EXPECT_FALSE(dlg->AddProperty(QStringLiteral("Team")));  // duplicate
    EXPECT_TRUE(dlg->AddProperty(QStringLiteral("Gone")));
    EXPECT_TRUE(dlg->DeleteCurrent());                      // added here: no trace
    for (int i = 0; i < dlg->lbColumns->count(); ++i)
      if (dlg->lbColumns->item(i)->text() == QLatin1String("Fax Number")) dlg->lbColumns->item(i)->setCheckState(Qt::Unchecked);
    dlg->btnOK->click();
    return d->result();
  });
  w.btnColumns->click();
  EXPECT_TRUE(SuppressedMessages().join(QLatin1Char('\n')).contains(QStringLiteral("Duplicate Property Name : \"Team\"")));
  VelmGrid::TVedavoGridColumn* team = w.pvgUsers->Columns()->FindByPersistentTag(QStringLiteral("Team"));
  ASSERT_NE(team, nullptr);
  EXPECT_TRUE(team->Visible());
  EXPECT_GT(team->Width(), 20);
  EXPECT_EQ(w.pvgUsers->Columns()->FindByPersistentTag(QStringLiteral("Gone")), nullptr);
  EXPECT_FALSE(w.pvgUsers->Columns()->FindByPersistentTag(QStringLiteral("Fax Number"))->Visible());
  EXPECT_EQ(column(w, QStringLiteral("Extension")), QStringList({"9", "10", "100"}));  // the sort stays
  EXPECT_TRUE(w.SomethingChanged());
  ASSERT_TRUE(w.Apply());
  ASSERT_NE(CentralLists().CustomPropNames->GetCustomPropByName(QStringLiteral("Team")), nullptr);
  EXPECT_FALSE(IsFakeDB_ID(CentralLists().CustomPropNames->GetCustomPropByName(QStringLiteral("Team"))->PropertyId));
  EXPECT_EQ(CentralLists().CustomPropNames->GetCustomPropByName(QStringLiteral("Gone")), nullptr);
  EXPECT_NE(w.pvgUsers->Columns()->FindByPersistentTag(QStringLiteral("Team")), nullptr);
  EXPECT_FALSE(w.SomethingChanged());
}


// ---- the user editor -----------------------------------------------------------------------------

// Runs `script` on the next modal dialog as the user editor.
void OnEditor(std::function<void(TdlgEditUser&)> script) {
  qtvcl::DialogRunner::PushScript([script](QDialog* d) {
    auto* dlg = qobject_cast<TdlgEditUser*>(d);
    EXPECT_NE(dlg, nullptr);
    if (dlg) script(*dlg);
    return d->result();
  });
}

void TypeInto(QWidget* w, const QString& text) {
  for (QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &press);
  }
}

// A failed Apply of an edited user is heard once, in its own words: a refusal gives one box with
// the data manager's text, a connection lost on the call gives none; neither is an "Unknown
// exception".
TEST_F(UsersForm, AFailedApplyOfAnEditedUserIsReportedOnceWithItsText) {
  const struct {
    const char* name;
    const char* key;
    std::string value;
    QString box;  // empty: no box at all
  } cases[] = {
      {"refused", "dm_fail", "-8", QStringLiteral("User is not found")},
      {"connection lost", "faults", "reset:" + std::to_string(IPC_DBMgr::Admin::call_UpdateUser), QString()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!Globals().VelmConnected) {
      FreeGlobalClasses();
      disconnect_from_velm();
      InstallCentralLists();
      ASSERT_TRUE(login_and_load(QStringLiteral("127.0.0.208"), QLatin1String(kPassword)));
    }
    TfrmUsers w;
    w.Open();
    sortBy(w, QStringLiteral("User Name"), false);
    selectRows(w, {0});
    OnEditor([](TdlgEditUser& d) {
      d.edFirstName->clear();
      TypeInto(d.edFirstName, QStringLiteral("Edited"));
      d.btnOk->click();
    });
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w.pvgUsers, &enter);
    ASSERT_TRUE(w.SomethingChanged());
    const qsizetype before = SuppressedMessages().size();
    ASSERT_TRUE(system.sim->configure(c.key, c.value));
    QTest::mouseClick(w.btnApply, Qt::LeftButton);
    ASSERT_TRUE(system.sim->configure("dm_fail", "0"));
    ASSERT_TRUE(system.sim->configure("faults", ""));
    const QStringList shown = SuppressedMessages().mid(before);
    EXPECT_FALSE(shown.join(QLatin1Char('\n')).contains(QStringLiteral("Unknown exception")))
        << shown.join(QLatin1Char('\n')).toStdString();
    if (c.box.isEmpty()) {
      EXPECT_FALSE(Globals().VelmConnected);  // the call's connection went down
      EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('\n')).toStdString();
    } else {
      ASSERT_EQ(shown.size(), 1) << shown.join(QLatin1Char('\n')).toStdString();
      EXPECT_TRUE(shown[0].contains(c.box)) << shown[0].toStdString();
    }
    EXPECT_TRUE(w.SomethingChanged());  // the edit stays pending
  }
}

// Insert on the list opens "New User", Enter edits the clicked user and Delete deletes it after
// asking; Delete typed in the quick filter edits the filter's text and deletes nobody.
TEST_F(UsersForm, InsertAndDeleteKeysActOnTheListNotOnTheFilterText) {
  TfrmUsers w;
  w.Open();
  sortBy(w, QStringLiteral("Extension"), false);
  w.resize(900, 360);
  w.show();
  w.activateWindow();
  screenpicture::Settle(50);
  const int asked = SuppressedMessages().size();

  w.edQuickFilter->setFocus();
  QTest::keyClicks(w.edQuickFilter, QStringLiteral("zz"));
  QTest::keyClick(w.edQuickFilter, Qt::Key_Home);
  QTest::keyClick(w.edQuickFilter, Qt::Key_Delete);
  EXPECT_EQ(w.edQuickFilter->text(), QStringLiteral("z"));
  QTest::keyClick(w.edQuickFilter, Qt::Key_Delete);
  EXPECT_EQ(w.edQuickFilter->text(), QString());
  EXPECT_EQ(SuppressedMessages().size(), asked) << SuppressedMessages().mid(asked).join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(w.EditedVelmUsers()->VisibleCount(), 3);

  VelmGrid::TVedavoGrid* g = w.pvgUsers;
  QString shownTitle;
  OnEditor([&shownTitle](TdlgEditUser& d) {
    shownTitle = d.windowTitle();
    d.btnCancel->click();
  });
  QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(1, g->HeaderRowCount() + 1).center());
  QTest::keyClick(g, Qt::Key_Insert);
  EXPECT_EQ(shownTitle, QStringLiteral("New User"));
  EXPECT_EQ(w.EditedVelmUsers()->VisibleCount(), 3);

  // The window is active again once the modal editor has gone.
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(1, g->HeaderRowCount() + 1).center());
  ASSERT_NE(w.CurrentUser(), nullptr);
  const QString clicked = w.CurrentUser()->UniqueID;
  QString editedId;
  OnEditor([&shownTitle, &editedId](TdlgEditUser& d) {
    shownTitle = d.windowTitle();
    editedId = d.edID->text();
    d.btnCancel->click();
  });
  QTest::keyClick(g, Qt::Key_Return);
  EXPECT_EQ(shownTitle, QStringLiteral("Edit User"));
  EXPECT_EQ(editedId, clicked);
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(1, g->HeaderRowCount() + 1).center());
  QTest::keyClick(g, Qt::Key_Delete);
  EXPECT_TRUE(SuppressedMessages().mid(asked).join(QLatin1Char('\n')).contains(
      QStringLiteral("Are you sure you want to delete the user \"%1\"?").arg(clicked)));
  EXPECT_EQ(w.EditedVelmUsers()->VisibleCount(), 2);
}

TEST_F(UsersForm, EditorFieldRulesWhileTyping) {
  TfrmUsers w;
  w.Open();
  sortBy(w, QStringLiteral("User Name"), false);
  selectRows(w, {0});
  OnEditor([](TdlgEditUser& d) {
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Edit User"));
    d.edPIN->clear();
    TypeInto(d.edPIN, QStringLiteral("1a23"));
    EXPECT_EQ(d.edPIN->text(), QStringLiteral("123"));  // the letter is refused
    d.edPIN->setText(QStringLiteral("1a23"));            // pasted: the letter becomes 0
    EXPECT_EQ(d.edPIN->text(), QStringLiteral("1023"));
    d.edLastName->setText(QStringLiteral("Lee/Smith"));
    EXPECT_EQ(d.edLastName->text(), QStringLiteral("Lee_Smith"));
    d.edFirstName->clear();
    TypeInto(d.edFirstName, QStringLiteral("A@n;n"));
    EXPECT_EQ(d.edFirstName->text(), QStringLiteral("Ann"));
    d.edCallerID->clear();
    TypeInto(d.edCallerID, QStringLiteral("+1-408x5"));
    EXPECT_EQ(d.edCallerID->text(), QStringLiteral("+14085"));
    d.edFaxNumber->clear();
    TypeInto(d.edFaxNumber, QStringLiteral("+49+30"));
    EXPECT_EQ(d.edFaxNumber->text(), QStringLiteral("+4930"));
    // The device password field follows the PIN; a password of its own is masked until shown.
    d.edPIN->setText(QString());
    d.edConfirmPIN->setText(QString());
    EXPECT_EQ(d.edDevPwd->text(), QStringLiteral("Same as PIN"));
    EXPECT_EQ(d.edDevPwd->echoMode(), QLineEdit::Normal);
    d.User()->DevicePwd = QStringLiteral("Dev-Secret-1");
    d.edPIN->setText(QStringLiteral("1"));
    EXPECT_EQ(d.edDevPwd->text(), QStringLiteral("Dev-Secret-1"));
    EXPECT_EQ(d.edDevPwd->echoMode(), QLineEdit::Password);
    d.chbShowDevPwd->setChecked(true);
    EXPECT_EQ(d.edDevPwd->echoMode(), QLineEdit::Normal);
    d.chbShowDevPwd->setChecked(false);
    EXPECT_EQ(d.edDevPwd->echoMode(), QLineEdit::Password);
    d.btnCancel->click();
  });
  // Enter in the grid edits the current user.
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(w.pvgUsers, &enter);
  EXPECT_EQ(qtvcl::DialogRunner::PendingAnswers(), 0);
  // Cancel restores the user exactly.
  EXPECT_EQ(w.CurrentUser()->LastName, QStringLiteral("User 100"));
  EXPECT_FALSE(w.SomethingChanged());
}

// A password whose retype differs blocks OK with its error box; a PIN whose retype differs does
// not, but "Chec&k" lists it as a conflict.
TEST_F(UsersForm, EditorPasswordRetypeBlocksOkAPinRetypeIsOnlyAConflict) {
  TfrmUsers w;
  w.Open();
  sortBy(w, QStringLiteral("User Name"), false);
  selectRows(w, {0});
  OnEditor([](TdlgEditUser& d) {
    d.edPassword->setText(QStringLiteral("5821"));
    d.edConfirmPassword->setText(QStringLiteral("5822"));
    d.btnOk->click();
    EXPECT_EQ(d.result(), 0);  // still open
    EXPECT_TRUE(SuppressedMessages().join(QLatin1Char('\n')).contains(
        QStringLiteral("Password is not equal to the Confirmed password")));
    d.edConfirmPassword->setText(QStringLiteral("5821"));
    d.edPIN->setText(QStringLiteral("4711"));
    d.edConfirmPIN->setText(QStringLiteral("4712"));
    d.edLastName->setText(QStringLiteral("Lee"));
    ASSERT_TRUE(d.edMSExchangeID->isEnabled());  // the default profile has unified messaging
    d.edMSExchangeID->setText(QStringLiteral("alpha"));
    d.btnCheck->click();
    QStringList shown;
    for (int i = 0; i < d.lbConflicts->count(); ++i) shown << d.lbConflicts->item(i)->text();
    EXPECT_TRUE(shown.contains(QStringLiteral("Invalid PIN : PIN is not equal to the Confirmed PIN")) ||
                shown.join(QLatin1Char('|')).contains(QStringLiteral(" : PIN is not equal to the Confirmed PIN")))
        << shown.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(d.gbConflicts->isVisibleTo(&d));
    // OK closes all the same, without a box.
    const qsizetype boxes = SuppressedMessages().size();
    QTest::mouseClick(d.btnOk, Qt::LeftButton);
    EXPECT_EQ(d.result(), int(QDialog::Accepted));
    EXPECT_EQ(SuppressedMessages().size(), boxes) << SuppressedMessages().join(QLatin1Char('|')).toStdString();
  });
  w.aEditUser->trigger();
  TVelmUser* u = w.EditedVelmUsers()->GetVelmUserByUserId(id(ids[0]));
  EXPECT_EQ(u->LastName, QStringLiteral("Lee"));
  EXPECT_EQ(u->Password, QStringLiteral("5821"));
  EXPECT_EQ(u->InternalObjectState(), iosModified);
  EXPECT_EQ(u->PIN, QStringLiteral("4711"));
  // A second edit shows the stored PIN in both edits: no conflict left.
  selectRows(w, {0});
  OnEditor([](TdlgEditUser& d) {
    EXPECT_EQ(d.edConfirmPIN->text(), QStringLiteral("4711"));
    d.btnCheck->click();
    QStringList shown;
    for (int i = 0; i < d.lbConflicts->count(); ++i) shown << d.lbConflicts->item(i)->text();
    EXPECT_TRUE(SuppressedMessages().join(QLatin1Char('\n')).endsWith(QStringLiteral("No conflicts remaining")))
        << shown.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(d.gbConflicts->isVisibleTo(&d));
    d.btnOk->click();
  });
  w.aEditUser->trigger();
  ASSERT_TRUE(w.btnApply->isEnabled());
  ASSERT_TRUE(w.Apply());
  auto server = serverUsers();
  const TVelmUser* stored = server->VelmUsers(server->GetVelmUserByLogin(QStringLiteral("alpha")));
  EXPECT_EQ(stored->LastName, QStringLiteral("Lee"));
  EXPECT_EQ(stored->PIN, QStringLiteral("4711"));
}

TEST_F(UsersForm, NewUserIsAddedMadeCurrentAndApplied) {
  TfrmUsers w;
  w.Open();
  sortBy(w, QStringLiteral("Extension"), false);
  ASSERT_TRUE(w.aNewUser->isEnabled());
  // Cancel leaves no trace.
  OnEditor([](TdlgEditUser& d) {
    EXPECT_EQ(d.windowTitle(), QStringLiteral("New User"));
    EXPECT_FALSE(d.btRegenerate->isEnabled());
    EXPECT_EQ(d.cbProfile->currentText(), QStringLiteral("Default"));  // the copy's default profile
    d.edID->setText(QStringLiteral("gone"));
    d.btnCancel->click();
  });
  w.aNewUser->trigger();
  EXPECT_EQ(w.EditedVelmUsers()->Count(), 3);
  EXPECT_FALSE(w.SomethingChanged());
  OnEditor([](TdlgEditUser& d) {
    d.edID->setText(QStringLiteral("zoe"));
    d.edFirstName->setText(QStringLiteral("Zoë"));
    d.edLastName->setText(QStringLiteral("Adams"));
    d.edLogin->setText(QStringLiteral("zoe"));
    d.edExtension->setText(QStringLiteral("1"));  // sorts first
    for (QLineEdit* e : {d.edPassword, d.edConfirmPassword}) e->setText(QStringLiteral("7391"));
    for (QLineEdit* e : {d.edPIN, d.edConfirmPIN}) e->setText(QStringLiteral("7391"));
    d.btnOk->click();
  });
  w.aNewUser->trigger();
  ASSERT_EQ(w.EditedVelmUsers()->VisibleCount(), 4);
  ASSERT_NE(w.CurrentUser(), nullptr);
  EXPECT_EQ(w.CurrentUser()->Login, QStringLiteral("zoe"));
  EXPECT_EQ(w.pvgUsers->GetRowData(0), w.CurrentUser());
  EXPECT_EQ(w.CurrentUser()->InternalObjectState(), iosNew);
  ASSERT_TRUE(w.btnApply->isEnabled());
  // "&Apply" shows its progress while it sends, counting the new user and the paging and
  // recording profiles, and closes it.
  const int steps = 1 + w.Lists().EditedPagingProfiles->Count() + w.Lists().EditedCallRecProfiles->Count();
  {
    ProgressWatch progress;
    QTest::mouseClick(w.btnApply, Qt::LeftButton);
    EXPECT_EQ(progress.captions, QStringList{QStringLiteral("Saving Data into the Database ...")});
    EXPECT_EQ(progress.steps, QList<int>{steps});
    EXPECT_FALSE(ProgressWatch::AnyOpen());
  }
  EXPECT_FALSE(w.SomethingChanged());
  auto server = serverUsers();
  ASSERT_EQ(server->Count(), 4);
  const TVelmUser* zoe = server->VelmUsers(server->GetVelmUserByLogin(QStringLiteral("zoe")));
  EXPECT_EQ(zoe->FirstName, QStringLiteral("Zoë"));
  EXPECT_EQ(zoe->Extension(), QStringLiteral("1"));
}

// A new user whose extension another user has: the grid marks it, Apply is blocked with the strip,
// and Enter on its row opens the editor listing which conflict it is.
TEST_F(UsersForm, NewUserWithADuplicateExtensionShowsWhichConflictFromTheList) {
  TfrmUsers w;
  w.Open();
  sortBy(w, QStringLiteral("Extension"), false);
  OnEditor([](TdlgEditUser& d) {
    d.edID->setText(QStringLiteral("yan"));
    d.edLastName->setText(QStringLiteral("Yan"));
    d.edLogin->setText(QStringLiteral("yan"));
    d.edExtension->setText(QStringLiteral("100"));  // alpha's
    for (QLineEdit* e : {d.edPassword, d.edConfirmPassword, d.edPIN, d.edConfirmPIN}) e->setText(QStringLiteral("7391"));
    d.btnOk->click();
  });
  w.aNewUser->trigger();
  ASSERT_NE(w.CurrentUser(), nullptr);
  ASSERT_EQ(w.CurrentUser()->Login, QStringLiteral("yan"));
  EXPECT_TRUE(w.lblErrors->isVisibleTo(&w));
  EXPECT_FALSE(w.btnApply->isEnabled());
  QStringList listed;
  bool visible = false;
  OnEditor([&](TdlgEditUser& d) {
    for (int i = 0; i < d.lbConflicts->count(); ++i) listed << d.lbConflicts->item(i)->text();
    visible = d.gbConflicts->isVisibleTo(&d);
    d.btnCancel->click();
  });
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(w.pvgUsers, &enter);
  EXPECT_TRUE(visible);
  EXPECT_TRUE(listed.contains(QStringLiteral("Duplicate Extension"))) << listed.join(QLatin1Char('|')).toStdString();
}

TEST_F(UsersForm, MultipleEditChangesOnlyWhatWasChanged) {
  {
    // alpha and bravo share a caller ID; charlie has another.
    const char* cids[] = {"+1555", "+1555", "+1777"};
    for (int i = 0; i < 3; ++i) {
      TVelmUser* u = CentralLists().VelmUsers->GetVelmUserByUserId(id(ids[size_t(i)]));
      u->CallerID = QString::fromLatin1(cids[i]);
      u->Velm_ChangeUser();
    }
  }
  TfrmUsers w;
  w.Open();
  sortBy(w, QStringLiteral("User Name"), false);
  selectRows(w, {0, 1, 2});
  ASSERT_TRUE(w.aEditUsers->isEnabled());
  OnEditor([](TdlgEditUser& d) {
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Edit Users - Multiple"));
    EXPECT_TRUE(d.edCallerID->text().isEmpty());  // the users differ
    EXPECT_TRUE(d.edCallerID->isEnabled());
    EXPECT_FALSE(d.edFirstName->isEnabled());
    EXPECT_FALSE(d.edLogin->isEnabled());
    EXPECT_FALSE(d.btnCheck->isEnabled());
    EXPECT_FALSE(d.gbAdditional->isEnabled());
    EXPECT_TRUE(d.cbProfile->isEnabled());
    EXPECT_TRUE(d.cbPagingProfile->isEnabled());
    d.edCallerID->setText(QStringLiteral("+1999"));
    d.btnOk->click();
  });
  w.aEditUsers->trigger();
  for (int i = 0; i < 3; ++i) {
    const TVelmUser* u = w.EditedVelmUsers()->GetVelmUserByUserId(id(ids[size_t(i)]));
    EXPECT_EQ(u->CallerID, QStringLiteral("+1999"));
    EXPECT_EQ(u->ProfileID.dbID, Sim_DataManager::kDefaultUserProfile);  // the profile stays
    EXPECT_EQ(u->InternalObjectState(), iosModified);
  }
  // Users of different systems cannot be edited together.
  w.EditedVelmUsers()->GetVelmUserByUserId(id(ids[2]))->HomeSystem = 4;
  selectRows(w, {0, 2});
  w.EditUsers();
  EXPECT_TRUE(SuppressedMessages().join(QLatin1Char('\n')).endsWith(
      QStringLiteral("You can not perform multiple edit for users from different Velms")));
}

// Users of different profiles edited together: the profile list shows no choice, so changing the
// caller ID leaves each user's profile as it was (it used to offer, and give everyone, "Default").
TEST_F(UsersForm, MultipleEditKeepsEachUsersProfileWhenTheyDiffer) {
  UserProfile p;
  UserProfile_Construct(&p);
  std::string name = "Night";
  p.info.Profile_Name = name.data();
  p.info.VM_Enable = true;
  Sim_DataManager::Row row;
  row.key1 = name;
  row.value = sim_xdr_encode(&xdr_UserProfile, &p);
  p.info.Profile_Name = nullptr;
  UserProfile_Free(&p);
  const int night = other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kUserProfile, row);
  ASSERT_GT(night, 0);
  CentralLists().VelmUserProfiles->Velm_GetUserProfileList();
  {
    TVelmUser* u = CentralLists().VelmUsers->GetVelmUserByUserId(id(ids[2]));
    u->ProfileID = id(night);
    u->Velm_ChangeUser();
  }
  TfrmUsers w;
  w.Open();
  sortBy(w, QStringLiteral("User Name"), false);
  w.resize(900, 360);
  w.show();
  TVelmUserListEx* users = w.EditedVelmUsers();
  const int firstName = w.Columns().GetIndexByName(QStringLiteral("First Name"), TUserColRecType::ucrtManProp);
  ASSERT_GE(firstName, 0);
  VelmGrid::TRowData top = users->GetVelmUserByUserId(id(ids[0]));
  VelmGrid::TRowData bottom = users->GetVelmUserByUserId(id(ids[2]));
  grid_input::Click(w.pvgUsers, firstName, top);
  grid_input::Click(w.pvgUsers, firstName, bottom, Qt::ShiftModifier);
  bool differs = false;
  OnEditor([&](TdlgEditUser& d) {
    differs = d.cbProfile->currentIndex() < 0;
    EXPECT_TRUE(d.cbProfile->isEnabled());
    d.edCallerID->clear();
    TypeInto(d.edCallerID, QStringLiteral("+1999"));
    d.btnOk->click();
  });
  // A right click on the selection opens the menu (it shows at once); Enter on "Edit Users...".
  const QPoint at = grid_input::CellCenter(w.pvgUsers, firstName, bottom);
  QContextMenuEvent right(QContextMenuEvent::Mouse, at, w.pvgUsers->viewport()->mapToGlobal(at));
  QCoreApplication::sendEvent(w.pvgUsers->viewport(), &right);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  QAction* pick = nullptr;
  for (QAction* a : menu->actions())
    if (a->text() == QLatin1String("Edit Users...") && a->isVisible() && a->isEnabled()) pick = a;
  ASSERT_NE(pick, nullptr);
  menu->setActiveAction(pick);
  QTest::keyClick(menu, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_TRUE(differs);
  for (int i = 0; i < 3; ++i) {
    const TVelmUser* u = users->GetVelmUserByUserId(id(ids[size_t(i)]));
    EXPECT_EQ(u->CallerID, QStringLiteral("+1999")) << i;
    EXPECT_EQ(u->ProfileID.dbID, i == 2 ? night : Sim_DataManager::kDefaultUserProfile) << i;
  }
  ASSERT_TRUE(w.btnApply->isEnabled());
  QTest::mouseClick(w.btnApply, Qt::LeftButton);
  EXPECT_FALSE(w.SomethingChanged()) << SuppressedMessages().join(QLatin1Char('\n')).toStdString();
  // As the system holds them.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(CentralLists().VelmUsers->GetVelmUserByUserId(id(ids[size_t(i)]))->ProfileID.dbID,
              i == 2 ? night : Sim_DataManager::kDefaultUserProfile)
        << i;
}

TEST_F(UsersForm, ForeignUserChangesOnlyItsOpenFields) {
  TfrmUsers w;
  w.Open();
  sortBy(w, QStringLiteral("User Name"), false);
  TVelmUser* alien = w.EditedVelmUsers()->GetVelmUserByUserId(id(ids[1]));
  alien->HomeSystem = 5;
  selectRows(w, {1});
  OnEditor([](TdlgEditUser& d) {
    EXPECT_FALSE(d.edFirstName->isEnabled());
    EXPECT_FALSE(d.edExtension->isEnabled());
    EXPECT_FALSE(d.cbProfile->isEnabled());
    EXPECT_TRUE(d.edCallerID->isEnabled());
    EXPECT_TRUE(d.cbDefaultRole->isEnabled());
    EXPECT_TRUE(d.cbAdminProfile->isEnabled());  // with the right
    EXPECT_FALSE(d.gbAdditional->isEnabled());
    d.btnOk->click();
  });
  w.aEditUser->trigger();
  EXPECT_EQ(alien->InternalObjectState(), iosInitial);  // nothing of the five changed
  OnEditor([](TdlgEditUser& d) {
    d.edCallerID->setText(QStringLiteral("+4930"));
    d.btnOk->click();
  });
  w.aEditUser->trigger();
  EXPECT_EQ(alien->CallerID, QStringLiteral("+4930"));
  EXPECT_EQ(alien->InternalObjectState(), iosModified);
  // A read-only administrator views the user.
  Globals().CurrLogUsrAdminProfile.Rights.fill(aatView);
  w.EnDisableControls();
  EXPECT_EQ(w.aEditUser->text(), QStringLiteral("&View User"));
  EXPECT_FALSE(w.aNewUser->isEnabled());
  selectRows(w, {0});
  OnEditor([](TdlgEditUser& d) {
    EXPECT_FALSE(d.gbProperties->isEnabled() && d.edCallerID->isEnabled());
    EXPECT_FALSE(d.gbProfiles->isEnabled());
    EXPECT_FALSE(d.btnAssign->isEnabled());
    d.btnOk->click();
  });
  w.aEditUser->trigger();
  EXPECT_EQ(w.EditedVelmUsers()->GetVelmUserByUserId(id(ids[0]))->InternalObjectState(), iosInitial);
}

TEST_F(UsersForm, EditorVoiceMailQuestionCustomRowsAndDevices) {
  // A profile without voice mail, three custom properties, a device.
  UserProfile p;
  UserProfile_Construct(&p);
  std::string name = "No Mail";
  p.info.Profile_Name = name.data();
  p.info.VM_Enable = false;
  Sim_DataManager::Row row;
  row.key1 = name;
  row.value = sim_xdr_encode(&xdr_UserProfile, &p);
  p.info.Profile_Name = nullptr;
  UserProfile_Free(&p);
  ASSERT_GT(other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kUserProfile, row), 0);
  const int profile = other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kDeviceProfile, device_profile_row("Desk"));
  const int device = other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kDevice, device_row("phone-7", profile));
  ASSERT_GT(device, 0);
  for (const char* prop : {"Team", "Building", "A rather long custom property name"})
    CentralLists().CustomPropNames->AddProperty(QString::fromLatin1(prop), true);
  CentralLists().VelmUserProfiles->Velm_GetUserProfileList();
  CentralLists().ResidentDeviceProfiles->Clear();
  CentralLists().ResidentDevices->Velm_GetResidentDeviceList();
  CentralLists().VelmUsers->Velm_GetUserList();
  TfrmUsers w;
  w.Open();
  sortBy(w, QStringLiteral("User Name"), false);
  selectRows(w, {0});
  OnEditor([&](TdlgEditUser& d) {
    ASSERT_EQ(d.CustomEdits.size(), 3u);
    EXPECT_EQ(d.CustomEdits[0]->property("tag").toInt(), 33);
    auto* grid = static_cast<QGridLayout*>(d.gbProperties->layout());
    int roleRow = -1, r = 0, c = 0, rs = 0, cs = 0;
    grid->getItemPosition(grid->indexOf(d.cbDefaultRole), &roleRow, &c, &rs, &cs);
    grid->getItemPosition(grid->indexOf(d.CustomEdits[0]), &r, &c, &rs, &cs);
    EXPECT_GT(r, roleRow);
    d.CustomEdits[1]->setText(QStringLiteral("B4"));
    // Choosing the profile without voice mail asks; No goes back.
    int asked = 0;
    d.AskWarning = [&asked](const QString& q) {
      ++asked;
      EXPECT_TRUE(q.startsWith(QStringLiteral("You have modified the user profile setting")));
      return int(mrNo);
    };
    d.cbProfile->setCurrentIndex(d.cbProfile->findText(QStringLiteral("No Mail")));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(d.cbProfile->currentText(), QStringLiteral("Default"));
    // A device assigned in the association copy, listed, removed and assigned again.
    d.PickDevice = [&](DB_ID& dev, QString& uid, QString& prof, QString& type) {
      dev = id(device);
      uid = QStringLiteral("phone-7");
      prof = QStringLiteral("Desk");
      type = QStringLiteral("Generic SIP");
      return true;
    };
    EXPECT_EQ(d.lbDevices->count(), 0);
    d.btnAssign->click();
    ASSERT_EQ(d.lbDevices->count(), 1);
    EXPECT_EQ(d.lbDevices->item(0)->text(), QStringLiteral("phone-7 (Desk)"));
    EXPECT_TRUE(w.Lists().EditedUserDevAssoc->IsAssociationExists(id(ids[0]), id(device)));
    d.btnRemove->click();
    EXPECT_EQ(d.lbDevices->count(), 0);
    d.btnAssign->click();
    d.btnOk->click();
  });
  w.aEditUser->trigger();
  const TVelmUser* u = w.EditedVelmUsers()->GetVelmUserByUserId(id(ids[0]));
  EXPECT_EQ(u->CustomField(1), QStringLiteral("B4"));
  ASSERT_TRUE(w.Apply());
  EXPECT_TRUE(CentralLists().UserDevAssocs->IsAssociationExists(id(ids[0]), id(device)));
  // Cancel gives the association copy back.
  selectRows(w, {0});
  OnEditor([](TdlgEditUser& d) {
    ASSERT_EQ(d.lbDevices->count(), 1);
    EXPECT_EQ(d.lbDevices->item(0)->text(), QStringLiteral("phone-7 (Desk)"));
    d.btnRemove->click();
    d.btnCancel->click();
  });
  w.aEditUser->trigger();
  EXPECT_TRUE(w.Lists().EditedUserDevAssoc->IsAssociationExists(id(ids[0]), id(device)));
  EXPECT_FALSE(w.SomethingChanged());
}

TEST_F(UsersForm, EditorClosesWhenTheUserIsDeletedElsewhere) {
  TfrmUsers w;
  w.Open();
  sortBy(w, QStringLiteral("User Name"), false);
  selectRows(w, {2});
  bool closed = false;
  OnEditor([&](TdlgEditUser& d) {
    d.edFirstName->setText(QStringLiteral("Half typed"));
    Sim_DataManager::Row row;
    row.id = ids[2];
    ASSERT_GE(other_admin(dm(), Sim_DataManager::kDelete, Sim_DataManager::kUser, row), 0);
    closed = WaitUntil([&d] { return d.result() == QDialog::Rejected && !d.isVisible(); }, 5000);
  });
  w.aEditUser->trigger();
  EXPECT_TRUE(closed);
  EXPECT_TRUE(SuppressedMessages().join(QLatin1Char('\n')).contains(
      QStringLiteral("User you currently editing has been deleted by other Administrator.")));
  // The window reloads once the editor is gone.
  EXPECT_TRUE(WaitUntil([&w] { return w.EditedVelmUsers()->VisibleCount() == 2; }, 5000));
}




// The wrappers' names and answers for cases the program test does not reach.
TEST_F(UsersForm, WrappersOfTheWindowAndTheEditor) {
  TfrmUsers w;
  w.Open();
  sortBy(w, QStringLiteral("User Name"), false);
  std::unique_ptr<TUTCGenericWrapper> wrapper(WrapperManager()->GetWrapper(&w));
  ASSERT_NE(wrapper, nullptr);
  auto request = [&](TUTCGenericWrapper& wr, const char* name, const char* p2 = "", const char* p3 = "") {
    auto* r = new TUTCRequest;
    r->name = name;
    r->p2 = p2;
    r->p3 = p3;
    wr.SetParams(r);
    return std::unique_ptr<TUTCRequest>(r);
  };
  selectRows(w, {1});
  // "SelectRow" outside the rows or not a number changes nothing and answers 0.
  for (const char* p2 : {"-1", "x", "3"}) {
    auto r = request(*wrapper, "SelectRow", p2);
    EXPECT_EQ(wrapper->UTCCommand(), 0) << p2;
    EXPECT_EQ(w.CurrentUser()->Login, QStringLiteral("bravo")) << p2;
  }
  { auto r = request(*wrapper, "SelectRow", "2"); EXPECT_EQ(wrapper->UTCCommand(), 0); }
  EXPECT_EQ(w.CurrentUser()->Login, QStringLiteral("charlie"));
  // A set of a name outside the table with a row number makes that row current.
  { auto r = request(*wrapper, "Anything", "0"); EXPECT_TRUE(wrapper->UTCSet()); }
  EXPECT_EQ(w.CurrentUser()->Login, QStringLiteral("alpha"));
  { auto r = request(*wrapper, "Count"); EXPECT_FALSE(wrapper->UTCSet()); EXPECT_EQ(wrapper->UTCGet(), QStringLiteral("3")); }
  { auto r = request(*wrapper, "GetApplyStatus"); EXPECT_EQ(wrapper->UTCGet(), QStringLiteral("False")); }
  { auto r = request(*wrapper, "Nonsense"); EXPECT_EQ(wrapper->UTCGet(), QStringLiteral("Error!!!")); EXPECT_EQ(wrapper->UTCCommand(), -1); }
  { auto r = request(*wrapper, "Users", "User Name"); EXPECT_EQ(wrapper->UTCTableGet(), QStringLiteral("alpha")); }
  // The editor: a password the edit refuses is not confirmed.
  TdlgEditUser d;
  d.CustomizeDlg(w.CurrentUser(), w.Lists().EditedCustomProps, QIcon(), QIcon(), w.EditedVelmUsers(),
                 w.Lists().EditedUserDevAssoc, &w.AgentAssignments(), nullptr, w.Lists().EditedCallRecProfiles,
                 w.Lists().EditedPagingProfiles, w.Lists().EditedAdminProfiles, w.Lists().EditedUserProfiles);
  d.ShowUser();
  std::unique_ptr<TUTCGenericWrapper> ed(WrapperManager()->GetWrapper(&d));
  ASSERT_NE(ed, nullptr);
  d.edConfirmPassword->clear();
  const std::string tooLong(60, '7');
  { auto r = request(*ed, "Password", tooLong.c_str()); EXPECT_FALSE(ed->UTCSet()); }
  EXPECT_TRUE(d.edConfirmPassword->text().isEmpty());
  { auto r = request(*ed, "Password", "2468"); EXPECT_TRUE(ed->UTCSet()); }
  EXPECT_EQ(d.edConfirmPassword->text(), QStringLiteral("2468"));
  { auto r = request(*ed, "LDAPAuth", "1"); EXPECT_TRUE(ed->UTCSet()); EXPECT_EQ(ed->UTCGet(), QStringLiteral("1")); }
  { auto r = request(*ed, "FaxNumber"); EXPECT_TRUE(ed->UTCGet().isEmpty()); }  // set only
  { auto r = request(*ed, "GetLogStatus"); EXPECT_EQ(ed->UTCGet(), QStringLiteral("Unknown status")); }
  { auto r = request(*ed, "EMOldPassword", "x"); EXPECT_FALSE(ed->UTCSet()); }
  d.reject();
  // The reset dialog's boxes by name; the password and name dialogs' fields.
  TUserResetForm reset;
  std::unique_ptr<TUTCGenericWrapper> rw(WrapperManager()->GetWrapper(&reset));
  ASSERT_NE(rw, nullptr);
  { auto r = request(*rw, "UncheckAll"); EXPECT_EQ(rw->UTCCommand(), 0); }
  { auto r = request(*rw, "Check", "Mail"); EXPECT_EQ(rw->UTCCommand(), 0); }
  EXPECT_TRUE(reset.cbMailbox->isChecked());
  EXPECT_FALSE(reset.cbPassword->isChecked());
  { auto r = request(*rw, "Check", "VMandFaxes"); EXPECT_EQ(rw->UTCCommand(), 0); }
  { auto r = request(*rw, "Check", "Nothing"); EXPECT_EQ(rw->UTCCommand(), -1); }
  { auto r = request(*rw, "CheckAll"); EXPECT_EQ(rw->UTCCommand(), 0); }
  for (QCheckBox* b : {reset.cbMailbox, reset.cbPassword, reset.cbNotifRules, reset.cbCallHandRules, reset.cbConferences})
    EXPECT_TRUE(b->isChecked());
  VelmGrid::TdlgUserPassword pwd;
  std::unique_ptr<TUTCGenericWrapper> pw(WrapperManager()->GetWrapper(&pwd));
  ASSERT_NE(pw, nullptr);
  { auto r = request(*pw, "Newpassword", "Np-1"); EXPECT_TRUE(pw->UTCSet()); }
  EXPECT_EQ(pwd.meNewPassword()->text(), QStringLiteral("Np-1"));
  { auto r = request(*pw, "Other", "x"); EXPECT_FALSE(pw->UTCSet()); }
  VelmGrid::TdlgTextNameEdit name;
  std::unique_ptr<TUTCGenericWrapper> nw(WrapperManager()->GetWrapper(&name));
  ASSERT_NE(nw, nullptr);
  { auto r = request(*nw, "whatever", "Sales"); EXPECT_TRUE(nw->UTCSet()); }
  EXPECT_EQ(name.edTextName()->text(), QStringLiteral("Sales"));
}

// ---- the profiles dialog ---------------------------------------------------------------------------

// The profile name asked for a new profile opens centred on the main window, wherever that stands.
TEST_F(UsersForm, TheNameDialogOpensCentredOnTheMainWindow) {
  QMdiArea area;
  area.setGeometry(10, 20, 560, 400);
  area.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
  qtvcl::MdiFrame::SetFrame(&area);
  TfrmUsers w;
  w.Open();
  QRect shown;
  QString title;
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {
    auto* dlg = qobject_cast<TdlgAdminUserOperProfiles*>(d);
    EXPECT_NE(dlg, nullptr);
    if (dlg) {
      dlg->pcProfiles->setCurrentWidget(dlg->tshUsers);
      EXPECT_TRUE(dlg->aUserNew->isEnabled());
      dlg->aUserNew->trigger();
      dlg->BitBtn2->click();
    }
    return d->result();
  });
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {
    EXPECT_NE(qobject_cast<VelmGrid::TdlgTextNameEdit*>(d), nullptr);
    title = d->windowTitle();
    shown = d->geometry();
    return int(QDialog::Rejected);
  });
  w.btnProfiles->click();
  qtvcl::MdiFrame::SetFrame(nullptr);
  EXPECT_EQ(title, QStringLiteral("Profile Name"));
  ASSERT_TRUE(shown.isValid());
  EXPECT_LE((shown.center() - area.geometry().center()).manhattanLength(), 4)
      << shown.center().x() << "," << shown.center().y();
}

Sim_DataManager::Row pagingGroupRow(int num, const std::string& name) {
  PagingGroup g;
  std::memset(static_cast<void*>(&g), 0, sizeof g);
  g.GroupNum = short(num);
  g.GroupName = const_cast<char*>(name.c_str());
  g.Prompt = true;
  g.Enabled = true;
  g.GroupId = RecDB_ID{0, -1};
  Sim_DataManager::Row r;
  r.key1 = std::to_string(num);
  r.key2 = name;
  r.value = sim_xdr_encode(&xdr_PagingGroup, &g);
  return r;
}

// Types text into a widget key by key, as a user would.
void TypeKeys(QWidget* w, const QString& text) {
  for (QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &release);
  }
}

// Opens the profiles dialog from the window and runs `script` in it.
void OnProfiles(std::function<void(TdlgAdminUserOperProfiles&)> script) {
  qtvcl::DialogRunner::PushScript([script](QDialog* d) {
    auto* dlg = qobject_cast<TdlgAdminUserOperProfiles*>(d);
    EXPECT_NE(dlg, nullptr);
    if (dlg) script(*dlg);
    return d->result();
  });
}

QStringList Items(const QListWidget* l) {
  QStringList out;
  for (int i = 0; i < l->count(); ++i) out << l->item(i)->text();
  return out;
}

// The editor's "Test &Login" and "&Register": busy with both buttons off and the marquee running
// until the gateway answers; the answer shown as information or warning, with the condition's
// text, and kept for the UI test.
TEST_F(UsersForm, EditorTestsAndRegistersTheGatewayAccount) {
  KDB_Settings::SettingsModule().emps()->enabled = true;
  struct Off {
    ~Off() { KDB_Settings::SettingsModule().emps()->enabled = false; }
  } off;
  TVelmUserProfileList* profiles = CentralLists().VelmUserProfiles;
  for (int i = 0; i < profiles->Count(); ++i) profiles->UserProfiles(i)->ExternalMessaging = true;
  TEMPSService& emps = TEMPSService::Instance();
  ASSERT_TRUE(emps.GatewaysArrived());
  // Holds the gateway's answer back until the marquee has moved, noting what the dialog shows.
  struct HoldAnswer : QObject {
    TdlgEditUser* dlg = nullptr;
    bool armed = false;
    QString marquee;
    bool buttonsOff = false;
    bool eventFilter(QObject*, QEvent* e) override {
      if (!armed || e->type() != QEvent::MetaCall) return false;
      armed = false;
      WaitUntil([this] { return !dlg->lblMarquee->text().isEmpty(); }, 10000);
      marquee = dlg->lblMarquee->text();
      buttonsOff = !dlg->btnLogin->isEnabled() && !dlg->btnRegister->isEnabled();
      return false;
    }
  } hold;
  emps.installEventFilter(&hold);
  TfrmUsers w;
  w.Open();
  sortBy(w, QStringLiteral("User Name"), false);
  selectRows(w, {0});
  struct Case {
    QPushButton* TdlgEditUser::*button;
    const char *status, *condition;
    bool information;
  };
  const Case cases[] = {
      {&TdlgEditUser::btnLogin, "Login failed.", "registration-required", false},
      {&TdlgEditUser::btnRegister, "User registration successful.", "vedavo-success", true},
      {&TdlgEditUser::btnLogin, "Login successful.", "vedavo-success", true},
  };
  OnEditor([&](TdlgEditUser& d) {
    hold.dlg = &d;
    ASSERT_TRUE(d.velmdEMPS->isVisibleTo(&d));
    d.edJLogin->clear();
    d.edJPassword1->clear();
    EXPECT_FALSE(d.btnLogin->isEnabled());
    QTest::keyClicks(d.edJLogin, QStringLiteral("ann"));
    EXPECT_FALSE(d.btnLogin->isEnabled());  // the password too
    QTest::keyClicks(d.edJPassword1, QStringLiteral("pw"));
    for (const Case& c : cases) {
      SCOPED_TRACE(c.status);
      QPushButton* b = d.*c.button;
      ASSERT_TRUE(b->isEnabled());
      const qsizetype boxes = SuppressedMessages().size();
      hold.armed = true;
      QTest::mouseClick(b, Qt::LeftButton);
      EXPECT_FALSE(d.btnLogin->isEnabled());
      EXPECT_FALSE(d.btnRegister->isEnabled());
      ASSERT_TRUE(WaitUntil([&] { return SuppressedMessages().size() > boxes; }));
      EXPECT_TRUE(hold.buttonsOff);
      EXPECT_TRUE(hold.marquee.endsWith(QLatin1Char('.'))) << hold.marquee.toStdString();
      EXPECT_LE(hold.marquee.size(), 9);
      QString text = QString::fromLatin1(c.status);
      const QString why = emps.DescribeError(QLatin1String(c.condition));
      if (!why.isEmpty()) text += QStringLiteral("\rError: ") + why;
      EXPECT_TRUE(SuppressedMessages().last().endsWith(text)) << SuppressedMessages().last().toStdString();
      EXPECT_EQ(SuppressedMessageCaptions().last(), c.information ? QStringLiteral("Information") : QStringLiteral("Warning"));
      EXPECT_EQ(d.UTC_EMPSStatus, QString::fromLatin1(c.status));
      EXPECT_TRUE(d.lblMarquee->text().isEmpty());
      EXPECT_TRUE(d.btnLogin->isEnabled());
      EXPECT_TRUE(d.btnRegister->isEnabled());
    }
    EXPECT_FALSE(emps.DescribeError(QStringLiteral("registration-required")).isEmpty());
    d.btnCancel->click();
  });
  w.aEditUser->trigger();
  emps.removeEventFilter(&hold);
  EXPECT_FALSE(w.SomethingChanged());
}

// The main window's side of a help request: the context of each request posted to it.
class HelpAskedWindow : public QMainWindow {
 public:
  QList<int> asked;
  bool event(QEvent* e) override {
    if (e->type() == qtvcl::BusMessageEvent::EventType()) {
      const auto& m = static_cast<qtvcl::BusMessageEvent*>(e)->Message();
      if (m.Msg == VELM_CONTEXT_HELP) asked << int(m.LParam);
    }
    return QMainWindow::event(e);
  }
};

// "Help" of the user editor and of the profiles dialog asks for the users window's topic.
TEST_F(UsersForm, EditorAndProfilesDialogHelpAskForTheUsersTopic) {
  HelpAskedWindow main;
  TdmHelp help(&main);
  TfrmUsers w;
  w.Open();
  selectRows(w, {0});
  const int topic = TdmHelp::HelpContextMap().value(QStringLiteral("TfrmUsers"));
  ASSERT_GT(topic, 0);
  auto clickHelp = [&main](QDialog* d) {
    auto* b = d->findChild<QPushButton*>(QStringLiteral("btnHelp"));
    EXPECT_NE(b, nullptr);
    if (!b) return;
    EXPECT_TRUE(b->isEnabled());
    main.asked.clear();
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_TRUE(WaitUntil([&main] { return !main.asked.isEmpty(); }, 10000));
  };
  QList<int> asked;
  OnEditor([&](TdlgEditUser& d) {
    clickHelp(&d);
    asked << main.asked;
    d.btnCancel->click();
  });
  w.aEditUser->trigger();
  OnProfiles([&](TdlgAdminUserOperProfiles& d) {
    clickHelp(&d);
    asked << main.asked;
    d.BitBtn2->click();
  });
  w.btnProfiles->click();
  EXPECT_EQ(asked, (QList<int>{topic, topic}));
}

TEST_F(UsersForm, ProfilesDialogAdministratorsAndRecordingMergedAtOkAndApplied) {
  TfrmUsers w;
  w.Open();
  ASSERT_TRUE(w.btnProfiles->isEnabled());
  const int recBefore = w.Lists().EditedCallRecProfiles->Count();
  OnProfiles([](TdlgAdminUserOperProfiles& d) {
    QStringList names{QStringLiteral("Operators"), QStringLiteral("Operators"), QStringLiteral("Ops 2"), QStringLiteral("Taping")};
    d.GetEditName = [&names](const QString&, QString& name) {
      name = names.takeFirst();
      return true;
    };
    // Administrators: a new profile, a duplicate refused, a copy with the rights shown.
    EXPECT_TRUE(d.pcProfiles->isTabVisible(d.pcProfiles->indexOf(d.tshAdmin)));
    const QStringList before = Items(d.lbAdminProfileNames);
    d.aAdmNew->trigger();
    ASSERT_NE(d.CurrentAdminProfile(), nullptr);
    EXPECT_EQ(d.CurrentAdminProfile()->ProfileName(), QStringLiteral("Operators"));
    EXPECT_EQ(d.CurrentAdminProfile()->GetRight(IPC_DBMgr::artBackup), aatNo);
    d.CurrentAdminProfile()->SetRight(IPC_DBMgr::artBackup, aatYes);
    d.aAdmNew->trigger();
    EXPECT_TRUE(SuppressedMessages().join(QLatin1Char('\n')).endsWith(QStringLiteral("Duplicate Administrator Profile name : \"Operators\"")));
    d.aAdmCopy->trigger();
    EXPECT_EQ(d.CurrentAdminProfile()->ProfileName(), QStringLiteral("Ops 2"));
    EXPECT_EQ(d.CurrentAdminProfile()->GetRight(IPC_DBMgr::artBackup), aatYes);
    EXPECT_TRUE(d.aAdmDelete->isEnabled());
    d.aAdmDelete->trigger();  // the question answers Yes in UI-test mode
    EXPECT_EQ(Items(d.lbAdminProfileNames), before + QStringList({"Operators"}));
    // Recording: a new profile pending in the boxes, saved when another one is selected.
    d.pcProfiles->setCurrentWidget(d.tshCallRec);
    d.aCallRecNew->trigger();
    EXPECT_TRUE(d.ProfileAdded(TdlgAdminUserOperProfiles::pkCallRec));
    EXPECT_FALSE(d.cbCanAutoRecPause->isEnabled());
    d.chbAutoCallRec->click();
    EXPECT_TRUE(d.cbCanAutoRecPause->isEnabled());
    d.cbCanAutoRecPause->click();
    d.chbPlayGroup->click();
    d.BitBtn1->click();
  });
  w.btnProfiles->click();
  const TVelmAdminProfile* ops = w.Lists().EditedAdminProfiles->GetVelmAdminProfileByName(QStringLiteral("Operators"));
  ASSERT_NE(ops, nullptr);
  EXPECT_EQ(ops->InternalObjectState(), iosNew);
  EXPECT_EQ(w.Lists().EditedAdminProfiles->GetVelmAdminProfileByName(QStringLiteral("Ops 2")), nullptr);
  const TVelmCallRecProfile* taping = w.Lists().EditedCallRecProfiles->GetVelmCallRecProfileByName(QStringLiteral("Taping"));
  ASSERT_NE(taping, nullptr);
  EXPECT_EQ(w.Lists().EditedCallRecProfiles->Count(), recBefore + 1);
  EXPECT_TRUE(taping->Get(TVelmCallRecProfile::AutoCallRec));
  EXPECT_TRUE(taping->Get(TVelmCallRecProfile::PlayGroup));
  EXPECT_FALSE(taping->Get(TVelmCallRecProfile::PlayPersonal));
  EXPECT_EQ(taping->ControlProperties() & 3u, 1u);
  ASSERT_TRUE(w.SomethingChanged());
  ASSERT_TRUE(w.btnApply->isEnabled());
  ASSERT_TRUE(w.Apply());
  EXPECT_NE(CentralLists().VelmAdminProfiles->GetVelmAdminProfileByName(QStringLiteral("Operators")), nullptr);
  EXPECT_NE(CentralLists().VelmCallRecProfiles->GetVelmCallRecProfileByName(QStringLiteral("Taping")), nullptr);
}

// A user profile's rule made through the profiles dialog's "Edit Rules..." (the rules window's
// New and the rule editor, by their UI-test commands) and refused when the window's Apply stores
// it: the refusal is shown, the profile stays modified with its rule and nothing is stored; the
// next Apply stores the rule once.
TEST_F(UsersForm, ARefusedProfileRuleStoreKeepsTheRuleForTheNextApply) {
  RegisterCallRuleWrappers();
  TfrmUsers w;
  w.Open();
  QString profileName;
  OnProfiles([&](TdlgAdminUserOperProfiles& d) {
    d.pcProfiles->setCurrentWidget(d.tshUsers);
    ASSERT_GT(d.lbUserProfileNames->count(), 0);
    d.lbUserProfileNames->setCurrentRow(0);
    profileName = d.lbUserProfileNames->item(0)->text();
    WhenModalOfClass("TCallRulesMotherForm", [](QWidget* host) {
      callrules_test::Remote h(host);
      ASSERT_TRUE(h.ok());
      WhenModalOfClass("TfrmCallRulesEditor", [](QWidget* ed) {
        callrules_test::Remote e(ed);
        EXPECT_TRUE(e.set("RuleName", QStringLiteral("Refused once")));
        EXPECT_EQ(e.command("CheckEvent", "1"), 0);
        WhenModalOfClass("TfrmCallRuleInputbox", [](QWidget* box) {
          callrules_test::Remote b(box);
          EXPECT_TRUE(b.set("Timeout", QStringLiteral("20")));
          EXPECT_EQ(b.command("OK"), 0);
        });
        e.command("AnswerTimeout");
        WhenModalOfClass("TfrmCallRuleAction", [](QWidget* act) {
          callrules_test::Remote a(act);
          EXPECT_EQ(a.command("ForwardToVM"), 0);
          EXPECT_EQ(a.command("OK"), 0);
        });
        e.command("Action");
        EXPECT_EQ(e.command("OK"), 0);
      });
      h.command("New");  // answers the editor's handle
      EXPECT_EQ(h.command("OK"), 0);
    });
    d.pcUserSettings->btnEditRules->click();
    TypeKeys(d.pcUserSettings->meDefaultPassword, QStringLiteral("5813"));  // as the profile checks at OK want it
    d.BitBtn1->click();
  });
  w.btnProfiles->click();
  TVelmUserProfile* p = w.Lists().EditedUserProfiles->GetVelmUserProfileByName(profileName);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->InternalObjectState(), iosModified);
  ASSERT_NE(p->CallRules(), nullptr);
  const DB_ID profileId = p->ProfileId();
  auto held = [&] {
    QStringList names;
    const TVelmUserProfile* q = w.Lists().EditedUserProfiles->GetVelmUserProfileByName(profileName);
    if (q && q->CallRules())
      for (int i = 0; i < q->CallRules()->Count(); ++i) names << q->CallRules()->Rules(i).FName;
    return names;
  };
  auto stored = [&] {
    TVelmAdminCallRuleList list(DB_ID{0, -1}, false, profileId);
    list.GetCallRuleList(false);
    QStringList names;
    for (int i = 0; i < list.Count(); ++i) names << list.Rules(i).FName;
    return names;
  };
  ASSERT_TRUE(held().contains(QStringLiteral("Refused once"))) << held().join(QLatin1Char(',')).toStdString();

  ASSERT_TRUE(system.sim->configure("dm_fail", "-5@1"));  // the profile's record goes, its rule is refused
  ASSERT_TRUE(w.btnApply->isEnabled());
  w.btnApply->click();
  ASSERT_TRUE(system.sim->configure("dm_fail", "0"));
  const QString shown = SuppressedMessages().value(SuppressedMessages().size() - 1);
  EXPECT_TRUE(shown.contains(QStringLiteral("The call handling rules of user profile "))) << shown.toStdString();
  EXPECT_TRUE(w.SomethingChanged());
  EXPECT_TRUE(w.btnApply->isEnabled());
  ASSERT_NE(w.Lists().EditedUserProfiles->GetVelmUserProfileByName(profileName), nullptr);
  EXPECT_EQ(w.Lists().EditedUserProfiles->GetVelmUserProfileByName(profileName)->InternalObjectState(), iosModified);
  EXPECT_TRUE(held().contains(QStringLiteral("Refused once"))) << held().join(QLatin1Char(',')).toStdString();
  EXPECT_FALSE(stored().contains(QStringLiteral("Refused once")));

  w.btnApply->click();
  QApplication::processEvents();
  EXPECT_FALSE(w.SomethingChanged());
  EXPECT_EQ(stored().count(QStringLiteral("Refused once")), 1) << stored().join(QLatin1Char(',')).toStdString();
}

// Another administrator's change arriving while a dialog of the window is open is folded in once
// the dialog is closed: the edits made here (users and the profiles dialog's) stay pending.
TEST_F(UsersForm, ChangesOfOthersDuringADialogKeepTheEditsMadeHere) {
  TfrmUsers w;
  w.Open();
  sortBy(w, QStringLiteral("User Name"), false);
  selectRows(w, {0});
  const DB_ID edited = w.CurrentUser()->UserId;
  OnEditor([](TdlgEditUser& d) {
    d.edFirstName->setText(QStringLiteral("Typed here"));
    d.btnOk->click();
  });
  w.aEditUser->trigger();
  ASSERT_EQ(w.EditedVelmUsers()->GetVelmUserByUserId(edited)->FirstName, QStringLiteral("Typed here"));
  auto othersAdd = [this](const char* ext, const char* login, int count) {
    ASSERT_GE(other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kUser, user_row(ext, login)), 0);
    EXPECT_TRUE(WaitUntil([count] { return CentralLists().VelmUsers->Count() == count; }, 5000));
  };
  // The editor of another user is open while a user is added elsewhere.
  selectRows(w, {1});
  OnEditor([&](TdlgEditUser& d) {
    othersAdd("301", "delta", 4);
    d.btnCancel->click();
  });
  w.aEditUser->trigger();
  EXPECT_EQ(w.EditedVelmUsers()->VisibleCount(), 4);
  ASSERT_NE(w.EditedVelmUsers()->GetVelmUserByUserId(edited), nullptr);
  EXPECT_EQ(w.EditedVelmUsers()->GetVelmUserByUserId(edited)->FirstName, QStringLiteral("Typed here"));
  EXPECT_EQ(w.EditedVelmUsers()->GetVelmUserByUserId(edited)->InternalObjectState(), iosModified);
  // The profiles dialog is open: its merged profile survives the change of others.
  OnProfiles([&](TdlgAdminUserOperProfiles& d) {
    d.GetEditName = [](const QString&, QString& name) {
      name = QStringLiteral("Operators");
      return true;
    };
    d.aAdmNew->trigger();
    othersAdd("302", "echo", 5);
    d.BitBtn1->click();
  });
  w.btnProfiles->click();
  EXPECT_EQ(w.EditedVelmUsers()->VisibleCount(), 5);
  const TVelmAdminProfile* ops = w.Lists().EditedAdminProfiles->GetVelmAdminProfileByName(QStringLiteral("Operators"));
  ASSERT_NE(ops, nullptr);
  EXPECT_EQ(ops->InternalObjectState(), iosNew);
  EXPECT_FALSE(SuppressedMessages().join(QLatin1Char('\n')).contains(QStringLiteral("All changes will be reverted")));
  ASSERT_TRUE(w.Apply());
  auto server = serverUsers();
  EXPECT_EQ(server->Count(), 5);
  ASSERT_NE(server->GetVelmUserByUserId(edited), nullptr);
  EXPECT_EQ(server->GetVelmUserByUserId(edited)->FirstName, QStringLiteral("Typed here"));
  EXPECT_NE(CentralLists().VelmAdminProfiles->GetVelmAdminProfileByName(QStringLiteral("Operators")), nullptr);
}

// The user lookup's book is the open users window's edited list: an unsaved name is offered;
// once the window is closed the lookup reads the central list again.
TEST_F(UsersForm, UserLookupShowsTheWindowsUnsavedEdits) {
  auto lookupTitles = [] {
    TfrmUserLookup d;
    d.show();
    QStringList titles;
    for (int i = 0; i < d.Users()->count(); ++i) titles << d.Users()->item(i)->text();
    return titles;
  };
  {
    TfrmUsers w;
    w.Open();
    sortBy(w, QStringLiteral("User Name"), false);
    selectRows(w, {0});
    OnEditor([](TdlgEditUser& d) {
      d.edFirstName->setText(QStringLiteral("Unsaved"));
      d.btnOk->click();
    });
    w.aEditUser->trigger();
    EXPECT_TRUE(lookupTitles().join(QLatin1Char('|')).contains(QStringLiteral("Unsaved")))
        << lookupTitles().join(QLatin1Char('|')).toStdString();
  }
  EXPECT_FALSE(lookupTitles().join(QLatin1Char('|')).contains(QStringLiteral("Unsaved")));
}

// The rights tree's check boxes toggle by a click, by F2 and by Enter, and what they show is stored.
TEST_F(UsersForm, ProfilesDialogRightsToggleByClickAndKeys) {
  TfrmUsers w;
  w.Open();
  OnProfiles([](TdlgAdminUserOperProfiles& d) {
    d.GetEditName = [](const QString&, QString& name) {
      name = QStringLiteral("Clickers");
      return true;
    };
    d.aAdmNew->trigger();
    TVelmAdminProfile* p = d.CurrentAdminProfile();
    ASSERT_NE(p, nullptr);
    const TTreeLeaf* locations = nullptr;
    for (const auto& n : d.Mediator()->Tree())
      for (const auto& l : n->Rights)
        if (n->Title == QLatin1String("Provision") && l->Title == QLatin1String("Locations")) locations = l.get();
    ASSERT_NE(locations, nullptr);
    auto* row = const_cast<TTreeLeaf*>(locations);
    ASSERT_EQ(p->GetRight(IPC_DBMgr::artLocations), aatNo);
    d.resize(800, 700);
    d.show();
    d.pcProfiles->setCurrentWidget(d.tshAdmin);
    // Rows 20 pixels high, one cell selected at a time.
    EXPECT_EQ(d.pvgAdminRights->DefaultRowHeight(), 20);
    EXPECT_EQ(d.pvgAdminRights->SelectionType(), VelmGrid::TSelectionType::stOneCell);
    grid_input::Click(d.pvgAdminRights, TAdminRightsMediator::colView, row);
    EXPECT_EQ(p->GetRight(IPC_DBMgr::artLocations), aatView);
    grid_input::Key(d.pvgAdminRights, Qt::Key_Right);
    grid_input::Key(d.pvgAdminRights, Qt::Key_F2);
    EXPECT_EQ(p->GetRight(IPC_DBMgr::artLocations), aatYes);
    grid_input::Key(d.pvgAdminRights, Qt::Key_Return);
    EXPECT_EQ(p->GetRight(IPC_DBMgr::artLocations), aatView);
    d.BitBtn1->click();
  });
  w.btnProfiles->click();
  const TVelmAdminProfile* stored = w.Lists().EditedAdminProfiles->GetVelmAdminProfileByName(QStringLiteral("Clickers"));
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->GetRight(IPC_DBMgr::artLocations), aatView);
}

// An administrator profile's rights toggled with the mouse in the profiles dialog: its page and
// profile chosen by clicks, the rights tree's boxes clicked, "OK" and the window's "Apply" clicked;
// the system stores the rights so toggled and leaves the others alone.
TEST_F(UsersForm, AdministratorRightsClickedInTheProfilesDialogAreStoredByApply) {
  std::string access(80, '0');
  access[IPC_DBMgr::artCMUserAccounts] = '2';
  access[IPC_DBMgr::artBackup] = '1';
  ASSERT_TRUE(system.sim->login().set_profile(7, "Helpdesk", access));
  CentralLists().VelmAdminProfiles->Velm_GetAdminProfileList();  // stored before this program read the list
  TfrmUsers w;
  w.Open();
  w.resize(900, 600);
  w.show();
  bool reached = false;
  OnProfiles([&reached](TdlgAdminUserOperProfiles& d) {
    d.resize(800, 700);
    d.show();
    QTabBar* tabs = d.pcProfiles->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(d.pcProfiles->indexOf(d.tshAdmin)).center());
    ASSERT_EQ(d.pcProfiles->currentWidget(), d.tshAdmin);
    const QList<QListWidgetItem*> found = d.lbAdminProfileNames->findItems(QStringLiteral("Helpdesk"), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    QListWidget* names = d.lbAdminProfileNames;
    QTest::mouseClick(names->viewport(), Qt::LeftButton, {}, names->visualItemRect(found.front()).center());
    ASSERT_NE(d.CurrentAdminProfile(), nullptr);
    ASSERT_EQ(d.CurrentAdminProfile()->ProfileName(), QStringLiteral("Helpdesk"));
    auto leaf = [&d](const char* group, const char* title) -> TTreeLeaf* {
      for (const auto& n : d.Mediator()->Tree())
        for (const auto& l : n->Rights)
          if (n->Title == QLatin1String(group) && l->Title == QLatin1String(title)) return l.get();
      return nullptr;
    };
    TTreeLeaf* locations = leaf("Provision", "Locations");
    TTreeLeaf* users = leaf("Configure", "Users");
    ASSERT_TRUE(locations && users);
    // Locations: none, then viewed and modified; users: from view only to modify.
    grid_input::Click(d.pvgAdminRights, TAdminRightsMediator::colModify, locations);
    grid_input::Click(d.pvgAdminRights, TAdminRightsMediator::colModify, users);
    EXPECT_EQ(d.CurrentAdminProfile()->GetRight(IPC_DBMgr::artLocations), aatYes);
    EXPECT_EQ(d.CurrentAdminProfile()->GetRight(IPC_DBMgr::artCMUserAccounts), aatYes);
    QTest::mouseClick(d.BitBtn1, Qt::LeftButton);
    reached = true;
  });
  QTest::mouseClick(w.btnProfiles, Qt::LeftButton);
  ASSERT_TRUE(reached);
  ASSERT_TRUE(w.btnApply->isEnabled());
  QTest::mouseClick(w.btnApply, Qt::LeftButton);
  std::string name;
  std::vector<std::int32_t> stored;
  ASSERT_TRUE(WaitUntil([&] {
    return system.sim->login().profile(7, &name, &stored) && stored.size() > size_t(IPC_DBMgr::artLocations) &&
           stored[size_t(IPC_DBMgr::artLocations)] == aatYes;
  }, 10000)) << SuppressedMessages().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(name, "Helpdesk");
  EXPECT_EQ(stored[size_t(IPC_DBMgr::artCMUserAccounts)], aatYes);
  EXPECT_EQ(stored[size_t(IPC_DBMgr::artBackup)], aatYes);
  EXPECT_EQ(stored[size_t(IPC_DBMgr::artHolidays)], aatNo);
  EXPECT_FALSE(w.btnApply->isEnabled());
}

TEST_F(UsersForm, ProfilesDialogPagingUsersAndCancel) {
  for (const auto& g : {std::pair<int, const char*>{1, "Hall"}, {2, "Yard & Gate"}})
    ASSERT_GT(other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kPagingGroup, pagingGroupRow(g.first, g.second)), 0);
  CentralLists().PagingGroups->Velm_GetPagingGroupList();
  TfrmUsers w;
  w.Open();
  // Looking only: nothing merged; Cancel without changes asks nothing.
  OnProfiles([](TdlgAdminUserOperProfiles& d) { d.BitBtn1->click(); });
  w.btnProfiles->click();
  EXPECT_FALSE(w.SomethingChanged());
  const int asked = int(SuppressedMessages().size());
  OnProfiles([](TdlgAdminUserOperProfiles& d) { d.BitBtn2->click(); });
  w.btnProfiles->click();
  EXPECT_EQ(int(SuppressedMessages().size()), asked);

  OnProfiles([](TdlgAdminUserOperProfiles& d) {
    QStringList names{QStringLiteral("Lobby"), QStringLiteral("Sales"), QStringLiteral("Default")};
    d.GetEditName = [&names](const QString&, QString& name) {
      name = names.takeFirst();
      return true;
    };
    // Paging rows: one per group, with the labels' ampersands doubled.
    const QList<QLabel*> labels = d.sbPGAssigns->widget()->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 2);
    EXPECT_EQ(labels[0]->text(), QStringLiteral("Hall"));
    EXPECT_EQ(labels[1]->text(), QStringLiteral("Yard && Gate"));
    d.pcProfiles->setCurrentWidget(d.tshPagingGroups);
    d.aPagingNew->trigger();
    EXPECT_EQ(d.seMaxAnnounceLen->value(), 60);
    auto* canPageHall = d.sbPGAssigns->widget()->findChild<QCheckBox*>(QStringLiteral("chbCanPage0"));
    auto* receiveYard = d.sbPGAssigns->widget()->findChild<QCheckBox*>(QStringLiteral("chbReceive1"));
    ASSERT_TRUE(canPageHall && receiveYard);
    EXPECT_TRUE(canPageHall->isChecked());  // can-page boxes start checked for a new profile
    // The wrapper finds a group's receive box by the group's name as shown.
    std::unique_ptr<TUTCGenericWrapper> pw(WrapperManager()->GetWrapper(&d));
    ASSERT_NE(pw, nullptr);
    auto paging = [&pw](const char* name, const char* p2) {
      auto r = std::make_unique<TUTCRequest>();
      r->name = name;
      r->p2 = p2;
      r->p3 = "";
      pw->SetParams(r.get());
      return r;
    };
    { auto r = paging("Yard & Gate", ""); EXPECT_EQ(pw->UTCGet(), QStringLiteral("False")); }
    { auto r = paging("Nowhere", ""); EXPECT_EQ(pw->UTCGet(), QStringLiteral("False")); }
    { auto r = paging("PagingGroups", "Nowhere"); EXPECT_FALSE(pw->UTCSet()); }
    { auto r = paging("PagingGroups", "Yard & Gate"); EXPECT_TRUE(pw->UTCSet()); }
    EXPECT_TRUE(receiveYard->isChecked());
    EXPECT_FALSE(d.sbPGAssigns->widget()->findChild<QCheckBox*>(QStringLiteral("chbReceive0"))->isChecked());  // Hall's
    { auto r = paging("Yard & Gate", ""); EXPECT_EQ(pw->UTCGet(), QStringLiteral("True")); }
    d.seMaxAnnounceLen->setValue(45);
    // Users: a new profile is saved at once; "Default" can be neither renamed nor deleted.
    d.aUserNew->trigger();
    EXPECT_FALSE(d.ProfileAdded(TdlgAdminUserOperProfiles::pkUser));
    ASSERT_NE(d.CurrentProfile(TdlgAdminUserOperProfiles::pkUser), nullptr);
    EXPECT_EQ(d.CurrentProfile(TdlgAdminUserOperProfiles::pkUser)->InternalObjectState(), iosNew);
    TypeKeys(d.pcUserSettings->meDefaultPassword, QStringLiteral("5813"));  // the minimum is 4
    d.lbUserProfileNames->setCurrentRow(Items(d.lbUserProfileNames).indexOf(QStringLiteral("Default")));
    EXPECT_FALSE(d.aUserDelete->isEnabled());
    EXPECT_FALSE(d.aUserRename->isEnabled());
    d.aUserCopy->trigger();  // "Default" again: refused
    EXPECT_TRUE(SuppressedMessages().join(QLatin1Char('\n')).endsWith(QStringLiteral("Duplicate User Profile name : \"Default\"")));
    d.BitBtn1->click();
  });
  w.btnProfiles->click();
  const TVelmPagingProfile* lobby = w.Lists().EditedPagingProfiles->GetVelmPagingProfileByName(QStringLiteral("Lobby"));
  ASSERT_NE(lobby, nullptr);
  EXPECT_EQ(lobby->MaxAnnounceLen, 45);
  EXPECT_TRUE(lobby->PageBusyPhones);
  EXPECT_FALSE(lobby->RequireValidation);
  ASSERT_EQ(lobby->PGGroupLinks.Count(), 3 - 1);  // Hall can page, Yard receives and can page
  ASSERT_NE(w.Lists().EditedUserProfiles->GetVelmUserProfileByName(QStringLiteral("Sales")), nullptr);
  // A profile in use is not deleted; Cancel after a change asks and keeps the lists.
  OnProfiles([](TdlgAdminUserOperProfiles& d) {
    d.lbUserProfileNames->setCurrentRow(Items(d.lbUserProfileNames).indexOf(QStringLiteral("Sales")));
    d.aUserDelete->trigger();
    EXPECT_EQ(Items(d.lbUserProfileNames).indexOf(QStringLiteral("Sales")), -1);
    d.BitBtn2->click();
  });
  w.btnProfiles->click();
  EXPECT_TRUE(SuppressedMessages().join(QLatin1Char('\n')).endsWith(QStringLiteral("Discard Changes?")));
  EXPECT_NE(w.Lists().EditedUserProfiles->GetVelmUserProfileByName(QStringLiteral("Sales")), nullptr);
  OnProfiles([](TdlgAdminUserOperProfiles& d) {
    d.lbUserProfileNames->setCurrentRow(Items(d.lbUserProfileNames).indexOf(QStringLiteral("Default")));
    EXPECT_TRUE(d.aUserNew->isEnabled());
    d.lbUserProfileNames->setCurrentRow(0);
    d.BitBtn1->click();
  });
  w.btnProfiles->click();
  // Default is in use by every user: its deletion is refused before any question.
  TdlgAdminUserOperProfiles d;
  d.InitDialog(w.EditedVelmUsers(), nullptr, w.Lists().EditedAdminProfiles, w.Lists().EditedUserProfiles,
               w.Lists().EditedPagingProfiles, w.Lists().EditedCallRecProfiles);
  d.lbUserProfileNames->setCurrentRow(Items(d.lbUserProfileNames).indexOf(QStringLiteral("Default")));
  d.aUserDelete->setEnabled(true);
  d.aUserDelete->trigger();
  EXPECT_TRUE(SuppressedMessages().join(QLatin1Char('\n')).endsWith(QStringLiteral("This profile can not be deleted while it is assigned to users")));
  EXPECT_NE(Items(d.lbUserProfileNames).indexOf(QStringLiteral("Default")), -1);
}

// The mouse over a profile name that the list cuts off shows the whole name in a hint; over a
// name that fits, or after leaving the list, no hint shows.
TEST_F(UsersForm, ProfilesDialogListsHintCutOffNames) {
  TfrmUsers w;
  w.Open();
  const QString longName = QStringLiteral("Customer Service Night Shift W");
  bool ran = false;
  OnProfiles([&](TdlgAdminUserOperProfiles& d) {
    ran = true;
    d.GetEditName = [&](const QString&, QString& name) {
      name = longName;
      return true;
    };
    d.pcProfiles->setCurrentWidget(d.tshUsers);
    d.aUserNew->trigger();
    QListWidget* list = d.lbUserProfileNames;
    const int longRow = Items(list).indexOf(longName), shortRow = Items(list).indexOf(QStringLiteral("Default"));
    ASSERT_GE(longRow, 0);
    ASSERT_GE(shortRow, 0);
    ASSERT_GT(list->fontMetrics().horizontalAdvance(longName) + 2, list->viewport()->width());
    QTest::mouseMove(list->viewport(), list->visualItemRect(list->item(longRow)).center());
    QCoreApplication::processEvents();
    auto* hint = list->findChild<TFlexibleHintWindow*>();
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->Displaying());
    EXPECT_EQ(hint->Hint, longName);
    QTest::mouseMove(list->viewport(), list->visualItemRect(list->item(shortRow)).center());
    QCoreApplication::processEvents();
    EXPECT_FALSE(hint->Displaying());
    QTest::mouseMove(list->viewport(), list->visualItemRect(list->item(longRow)).center());
    QCoreApplication::processEvents();
    EXPECT_TRUE(hint->Displaying());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(list->viewport(), &leave);
    EXPECT_FALSE(hint->Displaying());
    d.BitBtn1->click();
  });
  w.btnProfiles->click();
  EXPECT_TRUE(ran);
}

TEST_F(UsersForm, ProfilesDialogPagesFollowTheRights) {
  Globals().CurrLogUsrAdminProfile.Rights.fill(aatView);
  {
    TdlgAdminUserOperProfiles d;
    TfrmUsers w;
    w.Open();
    d.InitDialog(w.EditedVelmUsers(), nullptr, w.Lists().EditedAdminProfiles, w.Lists().EditedUserProfiles,
                 w.Lists().EditedPagingProfiles, w.Lists().EditedCallRecProfiles);
    for (QWidget* page : {d.tshUsers, d.tshAdmin, d.tshPagingGroups}) EXPECT_TRUE(d.pcProfiles->isTabVisible(d.pcProfiles->indexOf(page)));
    for (QAction* a : {d.aAdmNew, d.aAdmCopy, d.aUserNew, d.aUserCopy, d.aPagingNew, d.aCallRecNew}) EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_FALSE(d.Mediator()->RightsCanBeEdited());
  }
  Globals().CurrLogUsrAdminProfile.Rights[size_t(IPC_DBMgr::artCMNonAdminProfiles)] = aatNo;
  {
    TdlgAdminUserOperProfiles d;
    EXPECT_TRUE(d.pcProfiles->isTabVisible(d.pcProfiles->indexOf(d.tshAdmin)));
    for (QWidget* page : {d.tshUsers, d.tshPagingGroups, d.tshCallRec}) EXPECT_FALSE(d.pcProfiles->isTabVisible(d.pcProfiles->indexOf(page)));
  }
  Globals().CurrLogUsrAdminProfile.Rights.fill(aatYes);
}



// ---- user profile pages -----------------------------------------------------------------------------

// The column dialog's header: the check section checks or clears every item by turns, the name
// section sorts the records by name without case (ascending first, then descending); moving an
// item keeps each record's check.
TEST(ColumnDialog, HeaderChecksAndSortsAndMovesKeepTheChecks) {
  TUserColumnOrderList columns;
  for (const char* name : {"Last Name", "extension", "First Name"}) columns.AddColumn(QLatin1String(name), true, NullDB_ID);
  const int team = columns.AddColumn(QStringLiteral("Team"), false, NullDB_ID);
  columns.ColumnRecs(team)->RecType = TUserColRecType::ucrtCustProp;
  TdlgCustomProps d;
  d.InitPropDialog(columns, nullptr, false);
  ASSERT_NE(d.hdColumns, nullptr);
  EXPECT_EQ(d.hdColumns->count(), 2);
  auto checks = [&d] {
    QString r;
    for (int i = 0; i < d.lbColumns->count(); ++i) r += d.lbColumns->item(i)->checkState() == Qt::Checked ? u'x' : u'-';
    return r;
  };
  EXPECT_EQ(checks(), QStringLiteral("xxx-"));
  d.HeaderClick(TdlgCustomProps::hsCheck);  // not all checked: checks all
  EXPECT_EQ(checks(), QStringLiteral("xxxx"));
  d.HeaderClick(TdlgCustomProps::hsCheck);
  EXPECT_EQ(checks(), QStringLiteral("----"));
  d.HeaderClick(TdlgCustomProps::hsCheck);
  EXPECT_EQ(checks(), QStringLiteral("xxxx"));
  d.lbColumns->item(3)->setCheckState(Qt::Unchecked);  // Team
  d.lbColumns->setCurrentRow(3);
  d.HeaderClick(TdlgCustomProps::hsName);
  EXPECT_EQ(Items(d.lbColumns), (QStringList{"extension", "First Name", "Last Name", "Team"}));
  EXPECT_EQ(checks(), QStringLiteral("xxx-"));
  EXPECT_EQ(d.lbColumns->currentRow(), 3);  // the current record stays current
  d.HeaderClick(TdlgCustomProps::hsName);
  EXPECT_EQ(Items(d.lbColumns), (QStringList{"Team", "Last Name", "First Name", "extension"}));
  EXPECT_EQ(checks(), QStringLiteral("-xxx"));
  // Down and Up swap the records and each keeps its own check.
  d.lbColumns->setCurrentRow(0);
  d.MoveCurrent(1);
  EXPECT_EQ(Items(d.lbColumns), (QStringList{"Last Name", "Team", "First Name", "extension"}));
  EXPECT_EQ(checks(), QStringLiteral("x-xx"));
  d.MoveCurrent(-1);
  EXPECT_EQ(checks(), QStringLiteral("-xxx"));
  d.btnOK->click();
  EXPECT_FALSE(d.ColumnOrderList().ColumnRecs(0)->Visible());
  EXPECT_EQ(d.ColumnOrderList().ColumnRecs(0)->Name, QStringLiteral("Team"));
  EXPECT_TRUE(d.ColumnOrderList().ColumnRecs(3)->Visible());
}

TEST(UserProfilePagesUnits, ConferenceLengthsMapToTheirRows) {
  const struct {
    int minutes, id;
  } cases[] = {{0, 11}, {5, 0}, {10, 0}, {29, 1}, {90, 3}, {1440, 7}, {14400, 10}, {99999, 10}};
  for (const auto& c : cases) {
    EXPECT_EQ(MaxConfLenToId(c.minutes), c.id) << c.minutes;
    EXPECT_EQ(MaxConfLenRecs[c.id].Minutes, IdToMaxConfLen(c.id));
  }
}

TEST(UserProfilePagesUnits, FirstFailingProfileInListOrder) {
  TVelmUserProfileList l;
  auto add = [&l](const char* name, const char* pw, int minLen) {
    auto* p = new TVelmUserProfile;
    p->SetProfileName(QString::fromLatin1(name));
    p->SetProfileId(l.GetUniqFakeId());
    p->DefaultPassword = QString::fromLatin1(pw);
    p->MinimunLength = qint16(minLen);
    p->DirectPickupGroup = 1;
    l.Add(p);
    return p;
  };
  auto none = [](const QString&) { return true; };
  TVelmUserProfile* a = add("A", "", 0);
  EXPECT_EQ(UserProfilesFirstError(l, none), QString());  // an empty password passes with minimum 0
  a->MinimunLength = 4;
  EXPECT_EQ(UserProfilesFirstError(l, none),
            QStringLiteral("Default password in User Profile \"A\" is shorter than the specified minimum length 4"));
  a->DefaultPassword = QStringLiteral("1223");
  EXPECT_EQ(UserProfilesFirstError(l, none), QString());
  a->Pwd_NoRepeatedDigits = true;
  EXPECT_TRUE(UserProfilesFirstError(l, none).startsWith(QStringLiteral("Default password in User Profile \"A\" contains repeating digits.\r\n")));
  a->DefaultPassword = QStringLiteral("AD12");  // A and D are both 2 and 3 on the keypad: no neighbours equal
  a->Pwd_DigitsOnly = true;
  EXPECT_EQ(UserProfilesFirstError(l, none),
            QStringLiteral("Default password in User Profile \"A\" can contain only the digits 0 through 9"));
  a->DefaultPassword = QStringLiteral("1357");
  a->DirectPickupGroup = 101;
  EXPECT_EQ(UserProfilesFirstError(l, none),
            QStringLiteral("Direct pickup group index in User Profile \"A\" is higher than count of allocated groups. There are only 100 allocated groups."));
  a->DirectPickupGroup = -101;  // not a member: not checked
  a->MusicOnHold = QStringLiteral("jazz");
  auto onlyJazz = [](const QString& n) { return n == QLatin1String("Jazz"); };
  EXPECT_EQ(UserProfilesFirstError(l, onlyJazz), QStringLiteral("Music on Hold playlist not found in User Profile \"A\""));
  a->MusicOnHold = QStringLiteral("Jazz");
  EXPECT_EQ(UserProfilesFirstError(l, onlyJazz), QString());
  // Deleted and alien profiles are skipped; the first failing one in list order answers.
  TVelmUserProfile* b = add("B", "", 3);
  TVelmUserProfile* c = add("C", "", 5);
  b->SetInternalObjectState(iosDeleted);
  c->SetHomeSystem(4);
  EXPECT_EQ(UserProfilesFirstError(l, none), QString());
  c->SetHomeSystem(0);
  b->SetInternalObjectState(iosModified);
  EXPECT_TRUE(UserProfilesFirstError(l, none).contains(QStringLiteral("\"B\"")));
  EXPECT_THROW(TUserProfilePages::CheckUserProfilesForErrors(l), std::logic_error);
}

// The pages over the users window's profiles: what a profile shows, what is read back and the
// enabling rules.
TEST_F(UsersForm, UserProfilePagesShowAndReadBack) {
  TfrmUsers w;
  w.Open();
  TVelmUserProfile* def = w.Lists().EditedUserProfiles->GetDefaultProfile();
  ASSERT_NE(def, nullptr);
  def->DirectPickupGroup = -7;
  def->Language = 5000;  // a language the system does not have
  def->MaxConfLen = 90;
  def->maxMsgPeriod = 0;
  def->EnableVelmIEUsage = true;
  def->DisableIM = false;
  def->EnableVelmIEVideo = true;
  def->UseClientSettings = true;
  def->VelmIELayoutFile = QStringLiteral("desk.layout");
  def->VelmIELayoutFileVersion = 2;
  def->FailoverNodeUrl.clear();
  TdlgAdminUserOperProfiles d;
  d.pcUserSettings->ListClientFiles = [](int area) {
    return area == 46 ? QStringList{QStringLiteral("desk.layout"), QStringLiteral("wall.layout")} : QStringList{};
  };
  d.pcUserSettings->FillLists();
  d.InitDialog(w.EditedVelmUsers(), nullptr, w.Lists().EditedAdminProfiles, w.Lists().EditedUserProfiles,
               w.Lists().EditedPagingProfiles, w.Lists().EditedCallRecProfiles);
  d.SetCurrentIndex(TdlgAdminUserOperProfiles::pkUser, Items(d.lbUserProfileNames).indexOf(QStringLiteral("Default")));
  TUserProfilePages& pg = *d.pcUserSettings;
  // Pickup -7: group 7, not a member, the number disabled.
  EXPECT_EQ(pg.seDirectPickupGrp->value(), 7);
  EXPECT_FALSE(pg.chbDirectPickMember->isChecked());
  EXPECT_FALSE(pg.seDirectPickupGrp->isEnabled());
  EXPECT_EQ(pg.cbLanguage->currentIndex(), -1);
  EXPECT_EQ(pg.cbMaxConfLen->currentText(), QStringLiteral("1 hour"));
  EXPECT_EQ(pg.edIMDuringPeriod->text(), QStringLiteral("120"));
  EXPECT_EQ(pg.cbVelmIELayoutFile->currentText(), QStringLiteral("desk.layout"));
  // Configured on the client side: file lists, radio groups and call-group settings disabled.
  for (QWidget* c : {static_cast<QWidget*>(pg.cbVelmIELayoutFile), static_cast<QWidget*>(pg.rgBindingPolicyType),
                     static_cast<QWidget*>(pg.rgSessionControlType), static_cast<QWidget*>(pg.gbCallGroups),
                     static_cast<QWidget*>(pg.btnDeleteVelmIELayoutFile)})
    EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
  EXPECT_FALSE(d.ProfileEdited(TdlgAdminUserOperProfiles::pkUser));
  // Edits: membership, the same layout file again, no longer on the client side.
  pg.chbDirectPickMember->click();
  EXPECT_TRUE(d.ProfileEdited(TdlgAdminUserOperProfiles::pkUser));
  EXPECT_TRUE(pg.seDirectPickupGrp->isEnabled());
  pg.chbUseClientSettings->click();
  EXPECT_TRUE(pg.cbVelmIELayoutFile->isEnabled());
  pg.bgSession->button(1)->click();
  // Client usage off: four boxes cleared and the messaging page hidden; back on restores nothing.
  pg.chbEnableVelmIEUsage->click();
  EXPECT_FALSE(pg.chbEnableIM->isChecked());
  EXPECT_FALSE(pg.chbEnableVelmIEVideo->isChecked());
  EXPECT_FALSE(pg.isTabVisible(pg.indexOf(pg.tsExternalMessaging)));
  pg.chbEnableVelmIEUsage->click();
  EXPECT_FALSE(pg.chbEnableVelmIEVideo->isChecked());
  EXPECT_TRUE(pg.isTabVisible(pg.indexOf(pg.tsExternalMessaging)));
  // History period: written at once, 0 becomes 1 and 5000 becomes 1000.
  pg.edIMDuringPeriod->clear();
  TypeKeys(pg.edIMDuringPeriod, QStringLiteral("0"));
  EXPECT_EQ(pg.edIMDuringPeriod->text(), QStringLiteral("1"));
  pg.edIMDuringPeriod->selectAll();
  TypeKeys(pg.edIMDuringPeriod, QStringLiteral("5000"));
  EXPECT_EQ(pg.edIMDuringPeriod->text(), QStringLiteral("1000"));
  auto* shown = static_cast<TVelmUserProfile*>(d.CurrentProfile(TdlgAdminUserOperProfiles::pkUser));
  EXPECT_EQ(shown->maxMsgPeriod, 1000);
  // Letters and digits only in the default password.
  pg.meDefaultPassword->clear();
  TypeKeys(pg.meDefaultPassword, QStringLiteral("a1-b 2!"));
  EXPECT_EQ(pg.meDefaultPassword->text(), QStringLiteral("a1b2"));
  d.BitBtn1->click();
  const TVelmUserProfile* saved = w.Lists().EditedUserProfiles->GetDefaultProfile();
  EXPECT_EQ(saved->DirectPickupGroup, 7);
  EXPECT_EQ(saved->Language, -1);
  EXPECT_EQ(saved->MaxConfLen, 60);
  EXPECT_EQ(saved->VelmIELayoutFile, QStringLiteral("desk.layout"));
  EXPECT_EQ(saved->VelmIELayoutFileVersion, 2);  // the same file again: no new version
  EXPECT_FALSE(saved->UseClientSettings);
  EXPECT_EQ(int(saved->SessionControlInfo.Force), int(TCC_FSCT_FORCE));
  EXPECT_EQ(int(saved->SessionControlInfo.ControlType), int(sct_ByVelmIE));
  EXPECT_TRUE(saved->EnableVelmIEUsage);
  EXPECT_TRUE(saved->Advanced_VelmIE);
  EXPECT_TRUE(saved->DisableIM);
  EXPECT_EQ(saved->DefaultPassword, QStringLiteral("a1b2"));
  EXPECT_EQ(saved->maxMsgPeriod, 1000);
  EXPECT_EQ(saved->InternalObjectState(), iosModified);
}

// The session control a profile was given stays with it while "Configure on client side" is
// checked: coming back to the profile shows it, and saving the profile again keeps it.
TEST_F(UsersForm, SessionControlTypeKeptWhileConfiguredOnTheClientSide) {
  TfrmUsers w;
  w.Open();
  auto clickBox = [](QAbstractButton* b) {
    ASSERT_TRUE(b->isVisible() && b->isEnabled()) << b->objectName().toStdString();
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
  };
  auto selectProfile = [](TdlgAdminUserOperProfiles& d, const QString& name) {
    QListWidgetItem* item = d.lbUserProfileNames->item(Items(d.lbUserProfileNames).indexOf(name));
    ASSERT_NE(item, nullptr) << name.toStdString();
    QTest::mouseClick(d.lbUserProfileNames->viewport(), Qt::LeftButton, {},
                      d.lbUserProfileNames->visualItemRect(item).center());
    ASSERT_EQ(d.lbUserProfileNames->currentItem(), item);
  };
  OnProfiles([&](TdlgAdminUserOperProfiles& d) {
    TUserProfilePages& pg = *d.pcUserSettings;
    selectProfile(d, QStringLiteral("Default"));
    pg.setCurrentWidget(pg.tsGeneral);
    pg.meDefaultPassword->clear();
    TypeKeys(pg.meDefaultPassword, QStringLiteral("5813"));
    pg.setCurrentWidget(pg.tsClientSettings);
    QApplication::processEvents();  // the page laid out
    if (pg.chbUseClientSettings->isChecked()) clickBox(pg.chbUseClientSettings);  // forced first
    clickBox(pg.bgSession->button(1));  // "VelmIE"
    clickBox(pg.chbUseClientSettings);
    EXPECT_FALSE(pg.bgSession->button(1)->isEnabled());
    // Another profile, then back: the Default profile was saved into the dialog's copy.
    d.GetEditName = [](const QString&, QString& name) {
      name = QStringLiteral("Night");
      return true;
    };
    d.aUserNew->trigger();
    pg.setCurrentWidget(pg.tsGeneral);
    TypeKeys(pg.meDefaultPassword, QStringLiteral("5813"));
    selectProfile(d, QStringLiteral("Default"));
    pg.setCurrentWidget(pg.tsClientSettings);
    QApplication::processEvents();
    EXPECT_TRUE(pg.chbUseClientSettings->isChecked());
    EXPECT_TRUE(pg.bgSession->button(1)->isChecked());
    clickBox(pg.chbUseClientSettings);  // forced again: the shown type is the one sent
    EXPECT_TRUE(pg.bgSession->button(1)->isEnabled());
    EXPECT_TRUE(pg.bgSession->button(1)->isChecked());
    d.BitBtn1->click();
  });
  w.btnProfiles->click();
  const TVelmUserProfile* def = w.Lists().EditedUserProfiles->GetDefaultProfile();
  EXPECT_FALSE(def->UseClientSettings);
  EXPECT_EQ(int(def->SessionControlInfo.Force), int(TCC_FSCT_FORCE));
  EXPECT_EQ(int(def->SessionControlInfo.ControlType), int(sct_ByVelmIE));
  ASSERT_TRUE(w.btnApply->isEnabled());
  QTest::mouseClick(w.btnApply, Qt::LeftButton);
  EXPECT_FALSE(w.SomethingChanged()) << SuppressedMessages().join(QLatin1Char('\n')).toStdString();
  // As the system holds it, read again after Apply.
  const TVelmUserProfile* stored = CentralLists().VelmUserProfiles->GetDefaultProfile();
  EXPECT_EQ(int(stored->SessionControlInfo.Force), int(TCC_FSCT_FORCE));
  EXPECT_EQ(int(stored->SessionControlInfo.ControlType), int(sct_ByVelmIE));
}

// "&Send DID as calling party number" is open only while the dial plan sends DIDs as caller id.
TEST_F(UsersForm, SendDIDAsCallerIdFollowsTheDialPlan) {
  const auto usesDIDs = UsersDialPlanUsesDIDs;
  for (const bool voice : {false, true}) {
    UsersDialPlanUsesDIDs = [voice](bool v) { return v && voice; };
    TfrmUsers w;
    w.Open();
    bool enabled = !voice;
    OnProfiles([&enabled](TdlgAdminUserOperProfiles& d) {
      d.pcProfiles->setCurrentWidget(d.tshUsers);
      enabled = d.pcUserSettings->chbSendDIDasCLI->isEnabled();
      d.BitBtn2->click();
    });
    w.btnProfiles->click();
    EXPECT_EQ(enabled, voice);
  }
  UsersDialPlanUsesDIDs = usesDIDs;
}

// "Allowed gateways" lists the system's gateways the first time the profiles dialog opens.
TEST_F(UsersForm, AllowedGatewaysListedAtTheFirstOpen) {
  system.sim->queries().add_emps_service("jabber", "Company Chat", "gateway");
  TfrmUsers w;
  w.Open();
  QStringList shown, warning;
  int glyph = -1;
  OnProfiles([&](TdlgAdminUserOperProfiles& d) {
    const QListWidget* l = d.pcUserSettings->clbAllowedGateways;
    for (int i = 0; i < l->count(); ++i) shown << l->item(i)->text();
    // The system's messaging gateway setting is off: one warning under the list.
    const VelmGrid::TErrorList* el = d.pcUserSettings->elExternalMessaging;
    if (!el->isHidden()) warning = el->Items().Texts();  // its page may not be the current one
    if (el->Items().Count() > 0) glyph = el->GetGlyphIndex(0);
    d.BitBtn2->click();
  });
  w.btnProfiles->click();
  EXPECT_EQ(shown, (QStringList{QStringLiteral("Jabber"), QStringLiteral("Company Chat")})) << shown.join(QLatin1Char(',')).toStdString();
  EXPECT_EQ(warning, QStringList{QStringLiteral("External messaging is not enabled on the Velm until you go to Configure | "
                                                "External Messaging Settings and select to enable this service")});
  EXPECT_EQ(glyph, int(cgkWarning));
}

// A new profile's values, OK refused until its password is long enough, the layout file deleted
// only at OK, and everything applied to velmsim.
TEST_F(UsersForm, UserProfilePagesNewProfileValidatedAtOkAndApplied) {
  TfrmUsers w;
  w.Open();
  std::vector<std::pair<int, QString>> deleted;
  OnProfiles([&deleted](TdlgAdminUserOperProfiles& d) {
    TUserProfilePages& pg = *d.pcUserSettings;
    pg.ListClientFiles = [](int area) { return area == 46 ? QStringList{QStringLiteral("desk.layout")} : QStringList{}; };
    pg.DeleteClientFile = [&deleted](int area, const QString& name) {
      deleted.emplace_back(area, name);
      return true;
    };
    pg.FillVelmIEFileComboBox(46, pg.cbVelmIELayoutFile);
    d.GetEditName = [](const QString&, QString& name) {
      name = QStringLiteral("Night");
      return true;
    };
    pg.setCurrentWidget(pg.tsConferencing);
    d.aUserNew->trigger();
    EXPECT_EQ(pg.currentWidget(), pg.tsConferencing);  // the active sub-page stays
    EXPECT_EQ(pg.seMinimunLength->value(), 4);
    EXPECT_EQ(pg.sePasswordExpires->value(), 0);
    EXPECT_TRUE(pg.chbEnableVoiceMail->isChecked());
    EXPECT_TRUE(pg.chbCanRegUnmanDev->isChecked());
    EXPECT_TRUE(pg.chbEnableIM->isChecked());
    EXPECT_FALSE(pg.chbDirectPickMember->isChecked());
    EXPECT_EQ(pg.seDirectPickupGrp->value(), 1);
    EXPECT_TRUE(pg.chbSoftphoneEnabled->isChecked());
    EXPECT_TRUE(pg.chbPersonalCHRAllow->isChecked());
    EXPECT_FALSE(pg.chbPersonalCHRFirst->isChecked());
    // Switching voice mail off on a new profile asks nothing.
    const int asked = int(SuppressedMessages().size());
    pg.chbEnableVoiceMail->click();
    EXPECT_EQ(int(SuppressedMessages().size()), asked);
    EXPECT_FALSE(pg.chbCanReturnCallsFromVM->isEnabled());
    // OK: the empty password is shorter than 4.
    d.BitBtn1->click();
    EXPECT_TRUE(d.isVisible() || d.result() != QDialog::Accepted);
    EXPECT_TRUE(SuppressedMessages().join(QLatin1Char('\n')).endsWith(
        QStringLiteral("Default password in User Profile \"Night\" is shorter than the specified minimum length 4")));
    TypeKeys(pg.meDefaultPassword, QStringLiteral("2468"));
    pg.chbCanUseConfSystem->click();
    pg.cbMaxConfLen->setCurrentIndex(4);
    emit pg.cbMaxConfLen->activated(4);
    // The layout file: confirmed, removed from the list, deleted at OK.
    pg.chbUseClientSettings->setChecked(false);
    pg.EnDisableClientSettingsControls();
    pg.cbVelmIELayoutFile->setCurrentIndex(1);
    pg.EnDisableClientSettingsControls();
    pg.btnDeleteVelmIELayoutFile->click();
    EXPECT_EQ(pg.cbVelmIELayoutFile->count(), 1);
    EXPECT_TRUE(deleted.empty());
    d.BitBtn1->click();
  });
  w.btnProfiles->click();
  ASSERT_EQ(deleted.size(), 1u);
  EXPECT_EQ(deleted[0], (std::pair<int, QString>{46, QStringLiteral("desk.layout")}));
  const TVelmUserProfile* night = w.Lists().EditedUserProfiles->GetVelmUserProfileByName(QStringLiteral("Night"));
  ASSERT_NE(night, nullptr);
  EXPECT_EQ(night->DefaultPassword, QStringLiteral("2468"));
  EXPECT_FALSE(night->VMEnable);
  EXPECT_TRUE(night->CanUseConfSystem);
  EXPECT_EQ(night->MaxConfLen, 120);
  EXPECT_EQ(night->DirectPickupGroup, -1);
  ASSERT_TRUE(w.Apply());
  const TVelmUserProfile* stored = CentralLists().VelmUserProfiles->GetVelmUserProfileByName(QStringLiteral("Night"));
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->DefaultPassword, QStringLiteral("2468"));
  EXPECT_EQ(stored->MaxConfLen, 120);
  EXPECT_FALSE(stored->VMEnable);
}

// Cancel drops a confirmed file deletion.
TEST_F(UsersForm, UserProfilePagesCancelKeepsTheClientFile) {
  TfrmUsers w;
  w.Open();
  int deletes = 0;
  TdlgAdminUserOperProfiles d;
  d.pcUserSettings->ListClientFiles = [](int) { return QStringList{QStringLiteral("s.cfg")}; };
  d.pcUserSettings->DeleteClientFile = [&deletes](int, const QString&) { return ++deletes > 0; };
  d.pcUserSettings->FillLists();
  d.InitDialog(w.EditedVelmUsers(), nullptr, w.Lists().EditedAdminProfiles, w.Lists().EditedUserProfiles,
               w.Lists().EditedPagingProfiles, w.Lists().EditedCallRecProfiles);
  TUserProfilePages& pg = *d.pcUserSettings;
  pg.chbUseClientSettings->setChecked(false);
  pg.cbVelmIESettingsFile->setCurrentIndex(1);
  pg.EnDisableClientSettingsControls();
  pg.btnDeleteVelmIESettingsFile->click();
  EXPECT_EQ(pg.PendingFileDeletes.size(), 1u);
  d.BitBtn2->click();  // "Discard Changes?" answers Yes in UI-test mode
  EXPECT_EQ(deletes, 0);
  EXPECT_TRUE(pg.PendingFileDeletes.empty());
}

// ---- device auto-assignment ------------------------------------------------------------------------

TEST_F(UsersForm, AutoAssignmentPairsUsersWithFreeDevicesInOrder) {
  const int desk = other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kDeviceProfile, device_profile_row("Desk"));
  const int wall = other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kDeviceProfile, device_profile_row("Wall"));
  std::vector<int> devices;
  for (const char* d : {"desk-1", "desk-2", "desk-3", "desk-4"})
    devices.push_back(other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kDevice, device_row(d, desk)));
  ASSERT_GT(other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kDevice, device_row("wall-1", wall)), 0);
  // desk-2 belongs to charlie already: not a candidate.
  ASSERT_GT(other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kAssignment, link_row(ids[2], devices[1])), 0);
  CentralLists().ResidentDeviceProfiles->Clear();
  CentralLists().ResidentDeviceProfiles->Velm_GetDeviceProfileList();
  CentralLists().ResidentDevices->Velm_GetResidentDeviceList();
  CentralLists().UserDevAssocs->Velm_GetUserDevAssList();
  TfrmUsers w;
  w.Open();
  sortBy(w, QStringLiteral("User Name"), false);
  selectRows(w, {0, 1});
  ASSERT_TRUE(w.aAutoAssign->isEnabled());
  auto chooseProfile = [](TDeviceAutoAssignmentFrorm& d, const QString& name) {
    for (int i = 0; i < d.cbDeviceProfile->count(); ++i)
      if (d.cbDeviceProfile->itemText(i).endsWith(QStringLiteral(" : ") + name)) d.cbDeviceProfile->setCurrentIndex(i);
  };
  qtvcl::DialogRunner::PushScript([&](QDialog* dlg) {
    auto* d = qobject_cast<TDeviceAutoAssignmentFrorm*>(dlg);
    EXPECT_NE(d, nullptr);
    if (!d) return 0;
    EXPECT_EQ(d->lblUsersCount->text(), QStringLiteral("2"));
    EXPECT_FALSE(d->btnAssign->isEnabled());  // no profile chosen
    // One free device of "Wall" for two users: refused.
    chooseProfile(*d, QStringLiteral("Wall"));
    EXPECT_EQ(d->DeviceCount(), 1);
    EXPECT_FALSE(d->btnAssign->isEnabled());
    EXPECT_TRUE(d->lblError->isVisibleTo(d));
    EXPECT_EQ(d->lblError->text(), QStringLiteral("Not enough free devices to assign"));
    EXPECT_FALSE(d->Assign());
    EXPECT_TRUE(SuppressedMessages().join(QLatin1Char('\n')).endsWith(QStringLiteral("Not enough devices to assign 1 users")));
    // "Desk": desk-1, desk-3 and desk-4 are free; the users take the first two, the last stays grey.
    chooseProfile(*d, QStringLiteral("Desk"));
    EXPECT_EQ(d->DeviceCount(), 3);
    EXPECT_EQ(d->pvgDevices->DataRowCount(), 3);
    EXPECT_TRUE(d->btnAssign->isEnabled());
    EXPECT_FALSE(d->lblError->isVisibleTo(d));
    d->btnAssign->click();
    return d->result();
  });
  w.AutoAssign();
  const TVelmUserDevAssList* links = CentralLists().UserDevAssocs;
  EXPECT_TRUE(links->IsAssociationExists(id(ids[0]), id(devices[0])));  // alpha - desk-1
  EXPECT_TRUE(links->IsAssociationExists(id(ids[1]), id(devices[2])));  // bravo - desk-3
  EXPECT_FALSE(links->IsDeviceAssociated(id(devices[3])));
  EXPECT_EQ(system.sim->datamanager().list("", Sim_DataManager::kAssignment).size(), 3u);
  // Users with devices already: the question comes first; Cancel leaves everything.
  const size_t before = system.sim->datamanager().list("", Sim_DataManager::kAssignment).size();
  w.CreateLoad();
  selectRows(w, {0});
  qtvcl::DialogRunner::PushAnswer(QDialog::Rejected);
  w.AutoAssign();
  EXPECT_TRUE(SuppressedMessages().join(QLatin1Char('\n')).contains(QStringLiteral("Some of the selected users already associated with devices.")));
  EXPECT_EQ(system.sim->datamanager().list("", Sim_DataManager::kAssignment).size(), before);
}

// ---- the call restrictions and network filter frames ------------------------------------------------

TEST(UserFrames, CallRestrictionsPolicyAndRouteEntries) {
  TframeUsrProfileRestrictions f;
  int changes = 0;
  f.OnDataChange = [&changes](QObject*) { ++changes; };
  // The policy set by code reports nothing; a click reports once.
  f.SetPolicy(1);
  EXPECT_EQ(f.Policy(), 1);
  EXPECT_TRUE(f.rbPhoneAndUser->isChecked());
  EXPECT_THROW(f.SetPolicy(7), std::logic_error);  // not a policy: a programming error, nothing changes
  EXPECT_EQ(f.Policy(), 1);
  EXPECT_EQ(changes, 0);
  f.rbUserOnly->click();
  EXPECT_EQ(f.Policy(), 2);
  EXPECT_EQ(changes, 1);
  // A profile being created shows a list of the frame's own.
  f.SetFakeRestrictions(std::make_unique<TUsrRestrictionList>());
  ASSERT_NE(f.Restrictions(), nullptr);
  VelmGrid::TVedavoGridMediator* m = f.pvgRestrictions->Mediator();
  const VelmGrid::TRowData route = VelmGrid::TVedavoGridMediator::IntToRowData(77, -1);
  auto cell = [&](int col) { return m->GetCellValue(f.pvgRestrictions, col, route, VelmGrid::TGetCellValuePurpose::gvForDisplay); };
  auto editType = [&](int col) {
    VelmGrid::TEditType t{};
    m->SetCellEditType(f.pvgRestrictions, col, route, t);
    return t;
  };
  // "Account code" on a route without an entry makes one that is not blocked.
  m->SetCellValue(f.pvgRestrictions, TframeUsrProfileRestrictions::colAccountCode, route, true);
  EXPECT_EQ(changes, 2);
  ASSERT_EQ(f.Restrictions()->Count(), 1);
  EXPECT_EQ(f.Restrictions()->Restriction(0).restr.DPRouteID, 77);
  EXPECT_FALSE(f.Restrictions()->Restriction(0).restr.Is_blocked);
  EXPECT_TRUE(f.Restrictions()->Restriction(0).restr.Code_Reqiured);
  // Only the two check columns take writes.
  EXPECT_THROW(m->SetCellValue(f.pvgRestrictions, TframeUsrProfileRestrictions::colDestination, route, true), std::logic_error);
  EXPECT_EQ(changes, 2);
  // Blocking hides the code and makes its cell read-only; unblocking shows it again.
  m->SetCellValue(f.pvgRestrictions, TframeUsrProfileRestrictions::colBlocked, route, true);
  EXPECT_EQ(cell(TframeUsrProfileRestrictions::colBlocked), QVariant(true));
  EXPECT_EQ(cell(TframeUsrProfileRestrictions::colAccountCode), QVariant(false));
  EXPECT_EQ(editType(TframeUsrProfileRestrictions::colAccountCode), VelmGrid::TEditType::etNone);
  EXPECT_TRUE(f.Restrictions()->Restriction(0).restr.Code_Reqiured);
  m->SetCellValue(f.pvgRestrictions, TframeUsrProfileRestrictions::colBlocked, route, false);
  EXPECT_EQ(cell(TframeUsrProfileRestrictions::colAccountCode), QVariant(true));
  EXPECT_EQ(editType(TframeUsrProfileRestrictions::colAccountCode), VelmGrid::TEditType::etCheckBox);
  // The new profile takes the entries; the frame then shows the profile's list.
  TUsrRestrictionList profile;
  profile.AddDefaultRestriction(5);
  f.ReplaceRestrictions(profile);
  EXPECT_EQ(f.Restrictions(), &profile);
  ASSERT_EQ(profile.Count(), 1);
  EXPECT_EQ(profile.Restriction(0).restr.DPRouteID, 77);
  f.FreeFakeRestristions();
  EXPECT_EQ(f.Restrictions(), nullptr);
  EXPECT_EQ(editType(TframeUsrProfileRestrictions::colBlocked), VelmGrid::TEditType::etNone);  // nothing shown
}

TEST(UserFrames, NetworkFilterChoicesAndTheRememberedSystem) {
  QWidget owner;
  auto* filter = new TVelmnetworkFilter(&owner);
  // Not in a network group: hidden, all systems.
  filter->GroupSource = [] { return TVelmnetworkFilter::TGroupView(); };
  filter->Load(0);
  EXPECT_FALSE(filter->GroupMember());
  EXPECT_FALSE(filter->isVisibleTo(&owner));
  EXPECT_EQ(filter->HomeSystem(), TVelmnetworkFilter::kAllSystems);
  // A member: "All Locations", then the members in the group's order, this system as 0.
  filter->GroupSource = [] {
    TVelmnetworkFilter::TGroupView v;
    v.Member = true;
    v.Members = {{4, QStringLiteral("Branch")}, {0, QStringLiteral("Headquarters")}, {9, QStringLiteral("Depot")}};
    return v;
  };
  const QString section = QString::fromLatin1(owner.metaObject()->className());
  struct Case {
    const char* what;
    int remembered, defaultSystem, home;
    const char* shown;
  } cases[] = {
      {"the remembered member", 9, 0, 9, "Depot"},
      {"a member that left: the default system", 12, 0, 0, "Headquarters"},
      {"neither: all systems", 12, 33, TVelmnetworkFilter::kAllSystems, "All Locations"},
  };
  for (const Case& c : cases) {
    auto* f = new TVelmnetworkFilter(&owner);
    f->GroupSource = filter->GroupSource;
    SafeWriteIntegerSetting(section, QStringLiteral("SystemFilterID"), c.remembered);
    f->Load(c.defaultSystem);
    EXPECT_TRUE(f->isVisibleTo(&owner)) << c.what;
    EXPECT_EQ(f->cbSystemFilter->currentText(), QLatin1String(c.shown)) << c.what;
    EXPECT_EQ(f->HomeSystem(), c.home) << c.what;
    EXPECT_EQ(f->cbSystemFilter->count(), 4) << c.what;
    delete f;
  }
  // The choice is remembered under the owner's section and reported when changed.
  int changed = 0;
  filter->Load(0);
  filter->OnChange = [&changed](QObject*) { ++changed; };
  filter->cbSystemFilter->setCurrentIndex(1);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(filter->HomeSystem(), 4);
  filter->Save();
  EXPECT_EQ(SafeReadIntegerSetting(section, QStringLiteral("SystemFilterID")), 4);
}

// ---- the administrator rights tree -----------------------------------------------------------------

class RightsTree : public ::testing::Test {
 protected:
  void SetUp() override {
    Globals().CurrLogUsrAdminProfile.Rights.fill(aatYes);
    for (const char* name : {"Operators", "Administrator"}) {
      auto* p = new TVelmAdminProfile;
      p->SetProfileName(QString::fromLatin1(name));
      p->SetProfileId(DB_ID{0, profiles.Count() + 1});
      profiles.Add(p);
    }
    TAdminRightsMediator::SetupGrid(&grid);
    m = std::make_unique<TAdminRightsMediator>(&grid, &profiles);
    m->AskWarning = [this](const QString& q) {
      questions << q;
      return answer;
    };
  }
  void TearDown() override { Globals().CurrLogUsrAdminProfile.Rights.fill(aatYes); }
  TVelmAdminProfile& ops() { return *profiles.AdminProfiles(0); }
  const TTreeLeaf* leaf(const char* section, const char* title) {
    for (const auto& n : m->Tree())
      if (n->Title == QLatin1String(section))
        for (const auto& l : n->Rights)
          if (l->Title == QLatin1String(title)) return l.get();
    ADD_FAILURE() << section << " / " << title;
    return nullptr;
  }
  const TTreeNode* section(const char* title) {
    for (const auto& n : m->Tree())
      if (n->Title == QLatin1String(title)) return n.get();
    return nullptr;
  }
  void click(const TRightsRow* row, int column, bool on) {
    m->SetCellValue(&grid, column, const_cast<TRightsRow*>(row), on);
  }
  QVariant cell(const TRightsRow* row, int column) {
    return m->GetCellValue(&grid, column, const_cast<TRightsRow*>(row), VelmGrid::TGetCellValuePurpose::gvForDisplay);
  }
  TVelmAdminProfiles profiles;
  VelmGrid::TVedavoGrid grid;
  std::unique_ptr<TAdminRightsMediator> m;
  QStringList questions;
  int answer = mrYes;
  static constexpr int V = TAdminRightsMediator::colView, M = TAdminRightsMediator::colModify;
};

TEST_F(RightsTree, TheTreeItsRowsAndANewProfile) {
  QStringList sections;
  int leaves = 0;
  for (const auto& n : m->Tree()) {
    sections << n->Title;
    leaves += int(n->Rights.size());
  }
  EXPECT_EQ(sections, QStringList({"Provision", "Configure", "Network", "Voice Mail and AA", "Operator, Hunt and ACD Groups",
                                   "Maintenance", "View", "Support"}));
  EXPECT_EQ(grid.DataRowCount(), int(sections.size()) + leaves);  // every section expanded
  EXPECT_EQ(m->AdminProfile(), &ops());
  // "System Services" twice, as two rights.
  EXPECT_NE(leaf("Configure", "System Services")->Right, leaf("View", "System Services")->Right);
  // A new profile: nothing checked; a column a right does not offer is empty.
  for (const auto& n : m->Tree()) {
    EXPECT_EQ(m->GetState(*n, false), gsAllUnchecked) << n->Title.toStdString();
    for (const auto& l : n->Rights) {
      if (l->CanView()) EXPECT_EQ(cell(l.get(), V), QVariant(false));
      else EXPECT_EQ(cell(l.get(), V), QVariant(QString()));
    }
  }
  EXPECT_EQ(cell(leaf("Maintenance", "Shutdown"), V), QVariant(QString()));
  EXPECT_EQ(cell(leaf("View", "Sessions"), M), QVariant(QString()));
  EXPECT_EQ(cell(section("View"), V), QVariant(QString()));  // sections are drawn, not given
}

TEST_F(RightsTree, ClickRulesOfOneRight) {
  const TTreeLeaf* users = leaf("Configure", "Users");
  const TTreeLeaf* admins = leaf("Configure", "Administrator Profiles");
  const TTreeLeaf* others = leaf("Configure", "Profiles (except Administrators)");
  // Modify includes view; taking view takes modify, without a question while no profile right is viewable.
  click(users, M, true);
  EXPECT_EQ(ops().GetRight(users->Right), aatYes);
  EXPECT_EQ(cell(users, V), QVariant(true));
  click(users, M, false);
  EXPECT_EQ(ops().GetRight(users->Right), aatView);
  click(users, M, true);
  click(users, V, false);
  EXPECT_EQ(ops().GetRight(users->Right), aatNo);
  EXPECT_TRUE(questions.isEmpty());
  EXPECT_EQ(ops().InternalObjectState(), iosModified);
  // A profile right grants viewing users.
  click(admins, V, true);
  EXPECT_EQ(ops().GetRight(users->Right), aatView);
  click(others, M, true);
  // Taking viewing users away asks; No keeps all three.
  answer = mrNo;
  click(users, V, false);
  ASSERT_EQ(questions.size(), 1);
  EXPECT_EQ(questions[0], QStringLiteral("Removing the permission to \"view users\" will make profiles inaccessible. Do you want to proceed?"));
  EXPECT_EQ(ops().GetRight(users->Right), aatView);
  EXPECT_EQ(ops().GetRight(admins->Right), aatView);
  EXPECT_EQ(ops().GetRight(others->Right), aatYes);
  answer = mrYes;
  click(users, V, false);
  for (const TTreeLeaf* l : {users, admins, others}) EXPECT_EQ(ops().GetRight(l->Right), aatNo) << l->Title.toStdString();
}

TEST_F(RightsTree, SectionClicksAndStates) {
  const TTreeNode* maintenance = section("Maintenance");
  click(maintenance, M, true);
  for (const auto& l : maintenance->Rights) EXPECT_EQ(ops().GetRight(l->Right), aatYes) << l->Title.toStdString();
  EXPECT_EQ(m->GetState(*maintenance, false), gsAllChecked);
  EXPECT_EQ(m->GetCellValue(&grid, M, const_cast<TTreeNode*>(maintenance), VelmGrid::TGetCellValuePurpose::gvForEdit), QVariant(true));
  click(maintenance, V, false);
  for (const auto& l : maintenance->Rights) EXPECT_EQ(ops().GetRight(l->Right), aatNo) << l->Title.toStdString();
  EXPECT_EQ(m->GetState(*maintenance, true), gsAllUnchecked);
  // Some offered leaves checked: both; the View section's Modify state counts only its two
  // rights that offer Modify.
  click(leaf("Maintenance", "Backup"), V, true);
  EXPECT_EQ(m->GetState(*maintenance, false), gsBoth);
  const TTreeNode* view = section("View");
  click(view, V, true);
  EXPECT_EQ(m->GetState(*view, false), gsAllChecked);
  EXPECT_EQ(m->GetState(*view, true), gsAllUnchecked);
  click(leaf("View", "Can Disconnect Sessions"), M, true);
  EXPECT_EQ(m->GetState(*view, true), gsBoth);
  click(leaf("View", "Outbound Dialer Campaigns"), M, true);
  EXPECT_EQ(m->GetState(*view, true), gsAllChecked);
  // A section click never asks, even when it takes viewing users away.
  click(leaf("Configure", "Administrator Profiles"), V, true);
  click(section("Configure"), V, false);
  EXPECT_TRUE(questions.isEmpty());
  EXPECT_EQ(ops().GetRight(IPC_DBMgr::artCMUserAccounts), aatNo);
}

TEST_F(RightsTree, ReadOnlyProfilesAndCopies) {
  VelmGrid::TEditType t{};
  const TTreeLeaf* backup = leaf("Maintenance", "Backup");
  m->SetCellEditType(&grid, V, const_cast<TTreeLeaf*>(backup), t);
  EXPECT_EQ(t, VelmGrid::TEditType::etCheckBox);
  m->SetCellEditType(&grid, V, const_cast<TTreeLeaf*>(leaf("Maintenance", "Shutdown")), t);
  EXPECT_EQ(t, VelmGrid::TEditType::etNone);  // not offered
  // The "Administrator" profile never changes through the grid.
  m->SetAdminProfile(profiles.AdminProfiles(1));
  EXPECT_TRUE(m->IsDefaultProfile());
  EXPECT_FALSE(m->RightsCanBeEdited());
  m->SetCellEditType(&grid, V, const_cast<TTreeLeaf*>(backup), t);
  EXPECT_EQ(t, VelmGrid::TEditType::etNone);
  // A list without the "Administrator" profile has no default one.
  TVelmAdminProfiles others;
  auto* lone = new TVelmAdminProfile;
  lone->SetProfileName(QStringLiteral("Lone"));
  others.Add(lone);
  VelmGrid::TVedavoGrid otherGrid;
  TAdminRightsMediator otherMediator(&otherGrid, &others);
  EXPECT_FALSE(otherMediator.IsDefaultProfile());
  EXPECT_TRUE(otherMediator.RightsCanBeEdited());
  // Nor any profile for an administrator who may not modify administrator profiles.
  m->SetAdminProfile(&ops());
  Globals().CurrLogUsrAdminProfile.Rights[size_t(IPC_DBMgr::artCMAdminAccounts)] = aatView;
  EXPECT_FALSE(m->RightsCanBeEdited());
  Globals().CurrLogUsrAdminProfile.Rights.fill(aatYes);
  // A copy takes exactly the rights the tree shows.
  TVelmAdminProfile src, dest;
  src.Rights.fill(aatYes);
  dest.Rights.fill(aatView);
  m->CopyProfile(src, dest);
  for (int right = 0; right < TVelmAdminProfile::kSections; ++right) {
    const bool hidden = right == IPC_DBMgr::art_Undef || right == IPC_DBMgr::artIPAddresses || right == 19 ||
                        right == 30 || right == IPC_DBMgr::artConferenceServer || right == IPC_DBMgr::artVelmWrenAssignment ||
                        right == IPC_DBMgr::art_TOTAL;
    EXPECT_EQ(dest.GetRight(right), hidden ? aatView : aatYes) << right;
  }
}

// ---- pictures ------------------------------------------------------------------------------------

void Compare(QWidget* w, const QString& name) {
  screenpicture::Settle(300);
  screenpicture::Compare(w->grab().toImage().convertToFormat(QImage::Format_RGB32), QStringLiteral(VELM_SCREENS_DIR),
                         name);
}

// Opened from the registry into the frame for the first time (no saved placement) the window
// shows all its columns whole; its own Close button takes its frame along.
TEST_F(UsersForm, OpensInTheFrameShowingItsColumnsAndItsCloseButtonTakesTheFrameAlong) {
  QTemporaryDir config;
  ScopedEnv configHome("XDG_CONFIG_HOME", config.path().toStdString());
  {
    QMdiArea area;
    area.resize(1200, 800);
    area.show();
    qtvcl::MdiFrame::SetFrame(&area);
    auto* w = qobject_cast<TfrmUsers*>(TWindowRegistry::Invoke(QStringLiteral("TfrmUsers"), nullptr));
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(area.subWindowList().size(), 1);
    QMdiSubWindow* sub = area.subWindowList().first();
    screenpicture::Settle(200);
    int columns = 0;
    for (int i = 0; i < w->pvgUsers->Columns()->Count(); ++i)
      if (w->pvgUsers->Columns()->AllItems(i)->Visible()) columns += w->pvgUsers->Columns()->AllItems(i)->Width();
    // As wide as its columns, within the frame.
    EXPECT_GE(sub->width(), std::min(columns, area.viewport()->width() - 80));
    EXPECT_TRUE(area.viewport()->rect().contains(sub->geometry()));
    sub->move(0, 0);
    Compare(sub, QStringLiteral("users_first_open"));
    QPointer<TfrmUsers> gone(w);
    QTest::mouseClick(w->btnClose, Qt::LeftButton);
    EXPECT_TRUE(area.subWindowList().isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
    qtvcl::MdiFrame::SetFrame(nullptr);
  }
}

// The import window and its dialogs offer Help (the missing-profile question only OK); the duplicate
// and missing-profile warnings carry the system's warning picture.
TEST_F(UsersForm, ImportWindowAndItsDialogsOfferHelpAndWarn) {
  TfrmUsers w;
  w.Open();
  TfrmDirectory dir;
  dir.InitDirectoryDialog(w.Lists(), nullptr);
  TdlgUsrImportOptions options({QStringLiteral("First Name")});
  TdlgDuplicates duplicates({{QStringLiteral("jdoe"), 2}});
  TdlgNonExistingProfile missing(ptPaging, QStringLiteral("Night"), false);
  TImportStatistics stats;
  TdlgImportStats result(stats);
  const struct {
    QWidget* dialog;
    bool help, warns;
  } cases[] = {{&dir, true, false}, {&options, true, false}, {&duplicates, true, true}, {&missing, false, true}, {&result, true, false}};
  for (const auto& c : cases) {
    const QString name = c.dialog->objectName();
    auto* help = c.dialog->findChild<QPushButton*>(QStringLiteral("btnHelp"));
    EXPECT_EQ(help != nullptr, c.help) << name.toStdString();
    if (help) {
      EXPECT_EQ(help->text(), QStringLiteral("Help")) << name.toStdString();
      EXPECT_TRUE(help->isEnabled()) << name.toStdString();
    }
    auto* icon = c.dialog->findChild<QLabel*>(QStringLiteral("imgWarning"));
    EXPECT_EQ(icon != nullptr && !icon->pixmap().isNull(), c.warns) << name.toStdString();
  }
}

// Opened as the menu opens it the first time, in the main window's frame: every caption whole,
// the buttons whole; the many columns scroll only when the window already takes the frame's width.
TEST_F(UsersForm, OpensFirstWithWholeCaptionsAndButtons) {
  QTemporaryDir config;
  ScopedEnv configHome("XDG_CONFIG_HOME", config.path().toStdString());
  screenpicture::UseFixedLook();
  firstopen::ExpectWholeAtFirstOpen(QStringLiteral("TfrmUsers"), QStringLiteral(VELM_SCREENS_DIR),
                                    QStringLiteral("users-first-open"), {QStringLiteral("pvgUsers")});
}

// "&Close" clicked takes the window's frame along; opened again, the window stands where it was left.
TEST_F(UsersForm, ItsCloseButtonTakesTheFrameAndThePlacementStays) {
  QTemporaryDir config;
  ScopedEnv configHome("XDG_CONFIG_HOME", config.path().toStdString());
  ownclose::ExpectClosedByItsButtonAndPlacedAgain(QStringLiteral("TfrmUsers"), QStringLiteral("btnClose"));
}

TEST_F(UsersForm, Pictures) {
  TfrmUsers w;
  w.Open();
  sortBy(w, QStringLiteral("Extension"), false);
  w.resize(900, 360);
  w.show();
  Compare(&w, QStringLiteral("users_window"));
  TUserResetForm reset;
  reset.resize(300, 230);
  reset.show();
  Compare(&reset, QStringLiteral("users_reset"));
  TdlgMassDeleteConfirm confirm;
  confirm.SetMessageText(QStringLiteral("User \"alpha\" has voice mail messages, instant messages, or faxes that have "
                                        "either not been reviewed or saved."));
  confirm.resize(460, 150);
  confirm.show();
  Compare(&confirm, QStringLiteral("users_delete_confirm"));
  TdlgSortColumns sort;
  sort.FillCombos({QString(), QStringLiteral("First Name"), QStringLiteral("Last Name"), QStringLiteral("Extension")});
  sort.InitSortPanel(0, 0, 3);
  sort.InitSortPanel(1, 1, 2);
  sort.resize(340, 280);
  sort.show();
  Compare(&sort, QStringLiteral("users_sort"));
  TdlgCustomProps columns;
  columns.InitPropDialog(w.Columns(), w.Lists().EditedCustomProps, false);
  columns.resize(360, 420);
  columns.show();
  Compare(&columns, QStringLiteral("users_columns"));
  // The property panel at its first width, not the one an earlier window left in the settings.
  SafeWriteIntegerSetting(QStringLiteral("TfrmDirectory"), QStringLiteral("pnlVelmUserProps_Width"), 0);
  TfrmDirectory dir;
  dir.InitDirectoryDialog(w.Lists(), nullptr);
  dir.LoadSource(QStringLiteral(VELM_USERS_FIXTURES "/directory_comma.csv"));
  dir.edFileSource->setText(QStringLiteral("directory_comma.csv"));  // the picture shows no local path
  dir.resize(720, 520);
  dir.show();
  Compare(&dir, QStringLiteral("users_import"));
  TdlgUsrImportOptions options({QStringLiteral("First Name"), QStringLiteral("Last Name"), QStringLiteral("Extension")});
  options.resize(420, 360);
  options.show();
  Compare(&options, QStringLiteral("users_import_options"));
  TdlgNonExistingProfile missing(ptUser, QStringLiteral("Sales"), false);
  missing.resize(520, 150);
  missing.show();
  Compare(&missing, QStringLiteral("users_missing_profile"));
  sortBy(w, QStringLiteral("User Name"), false);
  TdlgEditUser editor;
  editor.setWindowTitle(QStringLiteral("Edit User"));
  editor.CustomizeDlg(w.EditedVelmUsers()->GetVelmUserByUserId(id(ids[0])), w.Lists().EditedCustomProps, QIcon(), QIcon(),
                      w.EditedVelmUsers(), w.Lists().EditedUserDevAssoc, &w.AgentAssignments(), nullptr,
                      w.Lists().EditedCallRecProfiles, w.Lists().EditedPagingProfiles, w.Lists().EditedAdminProfiles,
                      w.Lists().EditedUserProfiles);
  editor.ShowUser();
  editor.setFixedSize(760, 560);
  editor.show();
  editor.btnOk->setFocus();
  Compare(&editor, QStringLiteral("users_edit_user"));
  TVelmAdminProfiles admins;
  auto* ops = new TVelmAdminProfile;
  ops->SetProfileName(QStringLiteral("Operators"));
  ops->SetProfileId(DB_ID{0, 3});
  ops->SetRight(IPC_DBMgr::artCMUserAccounts, aatYes);
  ops->SetRight(IPC_DBMgr::artCMDialPlan, aatView);
  admins.Add(ops);
  VelmGrid::TVedavoGrid rights;
  TAdminRightsMediator::SetupGrid(&rights);
  TAdminRightsMediator rightsMediator(&rights, &admins);
  rights.resize(330, 420);
  rights.show();
  Compare(&rights, QStringLiteral("users_admin_rights"));
  TdlgAdminUserOperProfiles profilesDlg;
  profilesDlg.InitDialog(w.EditedVelmUsers(), nullptr, w.Lists().EditedAdminProfiles, w.Lists().EditedUserProfiles,
                         w.Lists().EditedPagingProfiles, w.Lists().EditedCallRecProfiles);
  profilesDlg.setFixedSize(640, 480);
  profilesDlg.pcProfiles->setCurrentWidget(profilesDlg.tshAdmin);
  profilesDlg.show();
  profilesDlg.BitBtn1->setFocus();
  Compare(&profilesDlg, QStringLiteral("users_profiles_admin"));
  profilesDlg.pcProfiles->setCurrentWidget(profilesDlg.tshCallRec);
  Compare(&profilesDlg, QStringLiteral("users_profiles_recording"));
  // The user profile pages, larger: the general, client settings and misc sub-pages.
  profilesDlg.hide();
  profilesDlg.setFixedSize(960, 620);
  profilesDlg.pcProfiles->setCurrentWidget(profilesDlg.tshUsers);
  profilesDlg.SetCurrentIndex(TdlgAdminUserOperProfiles::pkUser, Items(profilesDlg.lbUserProfileNames).indexOf(QStringLiteral("Default")));
  profilesDlg.show();
  profilesDlg.BitBtn1->setFocus();
  TUserProfilePages& pages = *profilesDlg.pcUserSettings;
  for (const auto& [page, name] : {std::pair<QWidget*, const char*>{pages.tsGeneral, "users_profiles_user_general"},
                                   {pages.tsClientSettings, "users_profiles_user_client"},
                                   {pages.tsMisc, "users_profiles_user_misc"},
                                   {pages.tsConferencing, "users_profiles_user_conferencing"},
                                   {pages.tsCallRestriction, "users_profiles_user_restrictions"},
                                   {pages.tsExternalMessaging, "users_profiles_user_messaging"},
                                   {pages.tsVelmnetwork, "users_profiles_user_network"}}) {
    pages.setCurrentWidget(page);
    // The system's messaging gateways arrive after the dialog opens: the page as it is then.
    if (page == pages.tsExternalMessaging)
      ASSERT_TRUE(QTest::qWaitFor([&] { return pages.clbAllowedGateways->count() > 0; }, 20000));
    Compare(&profilesDlg, QString::fromLatin1(name));
  }
  profilesDlg.pcProfiles->setCurrentWidget(profilesDlg.tshPagingGroups);
  Compare(&profilesDlg, QStringLiteral("users_profiles_paging"));
  profilesDlg.hide();
  // The editor on a template of several users.
  TVelmUser multiple(nullptr);
  multiple.UserId = w.EditedVelmUsers()->GetUniqFakeId();
  multiple.SetInternalObjectState(iosNew);
  multiple.ProfileID = w.EditedVelmUsers()->VelmUsers(0)->ProfileID;
  TdlgEditUser several;
  several.setWindowTitle(QStringLiteral("Edit Users - Multiple"));
  several.SetMultipleEdit(true);
  several.CustomizeDlg(&multiple, w.Lists().EditedCustomProps, QIcon(), QIcon(), w.EditedVelmUsers(),
                       w.Lists().EditedUserDevAssoc, &w.AgentAssignments(), nullptr, w.Lists().EditedCallRecProfiles,
                       w.Lists().EditedPagingProfiles, w.Lists().EditedAdminProfiles, w.Lists().EditedUserProfiles);
  several.ShowUser();
  several.setFixedSize(760, 560);
  several.show();
  several.btnOk->setFocus();
  Compare(&several, QStringLiteral("users_edit_users_multiple"));
  several.hide();
  // The import's duplicate IDs and its result.
  TdlgDuplicates duplicates({{QStringLiteral("jdoe"), 3}, {QStringLiteral("asmith"), 7}});
  duplicates.resize(460, 300);
  duplicates.show();
  duplicates.btnCancel->setFocus();
  Compare(&duplicates, QStringLiteral("users_import_duplicates"));
  TImportStatistics stats;
  stats.SetStatistic(TImportStatistics::Impotrted, 12);
  stats.SetStatistic(TImportStatistics::Updated, 3);
  stats.SetStatistic(TImportStatistics::RecordCount, 15);
  TdlgImportStats result(stats);
  result.resize(320, 150);
  result.show();
  Compare(&result, QStringLiteral("users_import_result"));
  TDeviceAutoAssignmentFrorm autoAssign;
  autoAssign.SetUsers({w.EditedVelmUsers()->VelmUsers(0), w.EditedVelmUsers()->VelmUsers(1)});
  autoAssign.setFixedSize(460, 360);
  autoAssign.show();
  autoAssign.btnCancel->setFocus();
  Compare(&autoAssign, QStringLiteral("users_auto_assignment"));
}

}  // namespace

// ---- user-device assignment ---------------------------------------------------------------------------

std::vector<int> DbIds(const std::vector<DB_ID>& ids) {
  std::vector<int> out;
  for (const DB_ID& i : ids) out.push_back(i.dbID);
  return out;
}

TEST(UserDevAssignUnits, LimitsConfirmationAndTrackingOrder) {
  TUserDevAssignModel m;
  TVelmUserDevAssList central;
  m.Load(central);
  auto dev = [](int i) { return DB_ID{0, 1000 + i}; };
  auto usr = [](int i) { return DB_ID{0, i}; };
  int asked = 0;
  auto never = [&asked](int&) {
    ++asked;
    return false;
  };
  // Eight devices per user at most.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(m.Assign(usr(1), dev(i), 10, never), QString());
  EXPECT_EQ(m.Assign(usr(1), dev(8), 10, never), QStringLiteral("This user has too many associated devices."));
  // Four associations per listed user: with 3 users, 12 and no more.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(m.Assign(usr(2), dev(20 + i), 3, never), QString());
  EXPECT_EQ(m.Assign(usr(3), dev(30), 3, never), QStringLiteral("There are too many associations."));
  EXPECT_EQ(m.Edited().Count(), 12);
  EXPECT_EQ(asked, 0);
  EXPECT_TRUE(m.AssocsChanged());
  // A device with another user: Cancel changes nothing; the first choice moves it; the choice
  // is preselected next time.
  EXPECT_EQ(m.Assign(usr(3), dev(0), 10, never), QString());
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(m.Edited().IsAssociationExists(usr(3), dev(0)));
  std::vector<int> offered;
  auto pick = [&offered](int choice) {
    return [&offered, choice](int& c) {
      offered.push_back(c);
      c = choice;
      return true;
    };
  };
  m.Assign(usr(3), dev(0), 10, pick(0));
  EXPECT_EQ(DbIds(m.Edited().GetUserIdsByDevID(dev(0))), std::vector<int>{3});
  m.Assign(usr(4), dev(0), 10, pick(1));
  EXPECT_EQ(m.Edited().GetUserIdsByDevID(dev(0)).size(), 2u);
  m.Assign(usr(5), dev(0), 10, pick(1));
  EXPECT_EQ(offered, (std::vector<int>{0, 0, 1}));
  EXPECT_EQ(m.ConfirmChoice(), 1);
  // Filters and picture states.
  EXPECT_TRUE(m.UserPasses(usr(1), afAssigned));
  EXPECT_FALSE(m.UserPasses(usr(1), afFree));
  EXPECT_TRUE(m.DevicePasses(dev(99), afFree));
  EXPECT_EQ(m.UserState(usr(3), dev(0), true), 0);
  EXPECT_EQ(m.UserState(usr(3), dev(0), false), 1);
  EXPECT_EQ(m.UserState(usr(9), dev(0), true), 2);
  EXPECT_EQ(m.DeviceState(dev(1), usr(1), true), 0);
  EXPECT_EQ(m.DeviceState(dev(99), usr(1), true), 2);
  // Tracked rows: the k-th associated id moves to row k.
  std::vector<DB_ID> rows{usr(9), usr(5), usr(8), usr(4), usr(3)};
  TUserDevAssignModel::BringToTop(rows, m.Edited().GetUserIdsByDevID(dev(0)));
  EXPECT_EQ(DbIds(rows), (std::vector<int>{3, 4, 5, 8, 9}));
  // Free.
  EXPECT_TRUE(m.Free(usr(4), dev(0)));
  EXPECT_FALSE(m.Free(usr(4), dev(0)));
}

// Against velmsim: an assign and a free of one pair send nothing; the rest is stored; another
// window's applied assignment is merged into unapplied changes, a clash discards them.
TEST_F(UsersForm, AssignmentAppliedAndMergedWithOtherWindows) {
  const int desk = other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kDeviceProfile, device_profile_row("Desk"));
  std::vector<int> devices;
  for (const char* d : {"a-1", "a-2", "a-3"})
    devices.push_back(other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kDevice, device_row(d, desk)));
  CentralLists().ResidentDeviceProfiles->Velm_GetDeviceProfileList();
  CentralLists().ResidentDevices->Velm_GetResidentDeviceList();
  CentralLists().UserDevAssocs->Velm_GetUserDevAssList();
  TVelmUserDevAssList& central = *CentralLists().UserDevAssocs;
  auto links = [this] { return system.sim->datamanager().list("", Sim_DataManager::kAssignment).size(); };
  const size_t before = links();
  TUserDevAssignModel m;
  m.Load(central);
  auto none = [](int&) { return false; };
  ASSERT_EQ(m.Assign(id(ids[0]), id(devices[0]), 3, none), QString());
  ASSERT_TRUE(m.Free(id(ids[0]), id(devices[0])));
  ASSERT_TRUE(m.Apply(central, nullptr));
  EXPECT_EQ(links(), before);
  EXPECT_TRUE(central.SubmittedActions().empty());
  ASSERT_EQ(m.Assign(id(ids[0]), id(devices[0]), 3, none), QString());
  ASSERT_TRUE(m.Apply(central, nullptr));
  EXPECT_EQ(links(), before + 1);
  EXPECT_TRUE(central.IsAssociationExists(id(ids[0]), id(devices[0])));
  EXPECT_FALSE(m.AssocsChanged());

  // A second window with an unapplied change; the first applies a clean one and then a clash.
  TUserDevAssignModel other;
  other.Load(central);
  ASSERT_EQ(other.Assign(id(ids[1]), id(devices[1]), 3, none), QString());
  ASSERT_EQ(m.Assign(id(ids[2]), id(devices[2]), 3, none), QString());
  ASSERT_TRUE(m.Apply(central, nullptr));
  EXPECT_FALSE(other.MergeApplied(&m.Edited(), &m.Edited().SubmittedActions(), central));
  EXPECT_TRUE(other.Edited().IsAssociationExists(id(ids[2]), id(devices[2])));
  EXPECT_TRUE(other.Edited().IsAssociationExists(id(ids[1]), id(devices[1])));
  EXPECT_EQ(other.Edited().ChangesCount(), 1);
  ASSERT_EQ(m.Assign(id(ids[1]), id(devices[1]), 3, none), QString());
  ASSERT_TRUE(m.Apply(central, nullptr));
  EXPECT_TRUE(other.MergeApplied(&m.Edited(), &m.Edited().SubmittedActions(), central));
  EXPECT_TRUE(SuppressedMessages().join(QLatin1Char('\n')).endsWith(
      QStringLiteral("External changes detected. All unsaved changes in Device Assignment will be lost.")));
  EXPECT_EQ(other.Edited().ChangesCount(), 0);
  EXPECT_FALSE(other.AssocsChanged());
  EXPECT_EQ(other.Edited().Count(), central.Count());
  // A list's own broadcast is ignored; actions no longer known count as a clash.
  EXPECT_FALSE(m.MergeApplied(&m.Edited(), &m.Edited().SubmittedActions(), central));
  ASSERT_TRUE(other.Free(id(ids[1]), id(devices[1])));
  EXPECT_TRUE(other.MergeApplied(&m.Edited(), nullptr, central));
  EXPECT_EQ(other.Edited().ChangesCount(), 0);
}

TEST_F(UsersForm, AssignmentConfirmationDialog) {
  TdlgUserDevAssignConfirm d;
  EXPECT_EQ(d.windowTitle(), QStringLiteral("Assignment"));
  EXPECT_EQ(d.ChoiceIndex(), 0);
  d.InitDialog(1);
  EXPECT_TRUE(d.rbLeaveAss->isChecked());
  EXPECT_EQ(d.ChoiceIndex(), 1);
  d.InitDialog(0);
  EXPECT_TRUE(d.rbRemoveAss->isChecked());
  d.setFixedSize(580, 170);
  d.show();
  d.btOk->setFocus();
  Compare(&d, QStringLiteral("users_assign_confirm"));
}

namespace {
// The assignment window over the lists as the system holds them now, without tracking and with
// both sides unfiltered (the options another test may have left).
void OpenUntracked(TfrmUserDevAssign& w) {
  CentralLists().ResidentDeviceProfiles->Velm_GetDeviceProfileList();
  CentralLists().ResidentDevices->Velm_GetResidentDeviceList();
  CentralLists().UserDevAssocs->Velm_GetUserDevAssList();
  w.Open();
  w.SetTrackKind(aftNothing);
  w.tcUsers->setCurrentIndex(afAll);
  w.tcDevices->setCurrentIndex(afAll);
}
}  // namespace

// The window over velmsim: filters, assign with the confirmation, free, apply, locate and tracking.
TEST_F(UsersForm, AssignmentWindowAssignsFreesAndApplies) {
  const int desk = other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kDeviceProfile, device_profile_row("Desk"));
  std::vector<int> devices;
  for (const char* d : {"w-1", "w-2"})
    devices.push_back(other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kDevice, device_row(d, desk)));
  ASSERT_GT(other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kAssignment, link_row(ids[2], devices[1])), 0);
  auto links = [this] { return system.sim->datamanager().list("", Sim_DataManager::kAssignment).size(); };
  const size_t before = links();
  TfrmUserDevAssign w;
  OpenUntracked(w);
  EXPECT_EQ(w.sgUsers->RowCount(), 3);
  EXPECT_EQ(w.sgDevices->RowCount(), 2);
  // Filters: one assigned device, one free user among three.
  w.tcDevices->setCurrentIndex(afAssigned);
  EXPECT_EQ(w.sgDevices->RowCount(), 1);
  w.tcDevices->setCurrentIndex(afAll);
  w.tcUsers->setCurrentIndex(afFree);
  EXPECT_EQ(w.sgUsers->RowCount(), 2);
  w.tcUsers->setCurrentIndex(afAll);
  // Assign w-2 (charlie's) to alpha: the confirmation offers the last choice; Cancel changes nothing.
  std::vector<int> offered;
  int answer = -1;
  w.Confirm = [&](int& choice) {
    offered.push_back(choice);
    if (answer < 0) return false;
    choice = answer;
    return true;
  };
  w.LocateUser(id(ids[0]));
  EXPECT_TRUE(w.chbTrackDevices->isChecked());
  EXPECT_EQ(w.tcUsers->count(), 2);  // no "free" tab while tracking
  w.SetTrackKind(aftNothing);
  EXPECT_EQ(w.tcUsers->count(), 3);
  // Tracking users: the users of w-2 come first and the first is current.
  w.LocateDevice(id(devices[1]));
  EXPECT_TRUE(w.chbTrackUsers->isChecked());
  EXPECT_FALSE(w.chbTrackDevices->isChecked());
  EXPECT_EQ(w.CurrentUserId().dbID, ids[2]);
  w.SetTrackKind(aftNothing);
  w.SetCurrentUser(id(ids[0]));
  w.SetCurrentDevice(id(devices[1]));
  EXPECT_EQ(w.CurrentUserId().dbID, ids[0]);
  EXPECT_EQ(w.CurrentDeviceId().dbID, devices[1]);
  ASSERT_TRUE(w.btnAssign->isEnabled());
  w.btnAssign->click();
  EXPECT_EQ(offered, std::vector<int>{0});
  EXPECT_FALSE(w.Model().AssocsChanged());
  answer = 0;
  w.btnAssign->click();
  EXPECT_TRUE(w.Model().AssocsChanged());
  EXPECT_EQ(w.btnCloseCancel->text(), QStringLiteral("&Cancel"));
  EXPECT_EQ(DbIds(w.Model().Edited().GetUserIdsByDevID(id(devices[1]))), std::vector<int>{ids[0]});
  EXPECT_FALSE(w.btnAssign->isEnabled());
  EXPECT_TRUE(w.btnFree->isEnabled());
  ASSERT_TRUE(w.btnSave->isEnabled());
  w.btnSave->click();
  EXPECT_EQ(links(), before);  // one unassign and one assign
  EXPECT_TRUE(CentralLists().UserDevAssocs->IsAssociationExists(id(ids[0]), id(devices[1])));
  EXPECT_FALSE(CentralLists().UserDevAssocs->IsAssociationExists(id(ids[2]), id(devices[1])));
  EXPECT_EQ(w.btnCloseCancel->text(), QStringLiteral("&Close"));
  // Free and a locate message from another window.
  w.btnFree->click();
  EXPECT_FALSE(w.Model().Edited().IsAssociationExists(id(ids[0]), id(devices[1])));
  const DB_ID bravo = id(ids[1]);
  NotifyOneFormWithID(&w, 2319, 0, bravo);
  EXPECT_EQ(w.CurrentUserId().dbID, ids[1]);
  EXPECT_TRUE(w.chbTrackDevices->isChecked());
  w.resize(760, 360);
  w.Splitter->setSizes({317, 400});
  w.show();
  w.btnSave->setFocus();
  Compare(&w, QStringLiteral("users_assignment"));
  // A device deleted elsewhere loses its links here at once, the queued ones too; so does a
  // deleted user.
  w.SetTrackKind(aftNothing);
  w.SetCurrentUser(id(ids[1]));
  w.SetCurrentDevice(id(devices[0]));
  w.btnAssign->click();
  ASSERT_TRUE(w.Model().Edited().IsAssociationExists(id(ids[1]), id(devices[0])));
  const DB_ID gone = id(devices[0]);
  NotifyOneFormWithID(&w, VELM_RESIDENT_DEVICE_CHANGE, dckDelete, gone);
  EXPECT_FALSE(w.Model().Edited().IsDeviceAssociated(id(devices[0])));
  for (int i = 0; i < w.Model().Edited().Actions().Count(); ++i)
    EXPECT_NE(w.Model().Edited().Actions()[i].DeviceID.dbID, devices[0]);
  const DB_ID alpha = id(ids[0]);
  NotifyOneFormWithID(&w, VELM_USER_EXTERNAL_CHANGE, 1, alpha);
  EXPECT_FALSE(w.Model().Edited().IsUserAssociated(alpha));
  // The track kind and filters are options: a second window opens with them.
  {
    w.SetTrackKind(aftDevices);
    w.tcDevices->setCurrentIndex(afAssigned);
    TfrmUserDevAssign second;
    second.Open();
    EXPECT_TRUE(second.chbTrackDevices->isChecked());
    EXPECT_EQ(second.tcDevices->currentIndex(), int(afAssigned));
    EXPECT_EQ(second.tcUsers->count(), 2);
    w.tcDevices->setCurrentIndex(afAll);
    w.SetTrackKind(aftNothing);
  }
  // Cancel with changes asks and reloads.
  w.btnCloseCancel->click();
  EXPECT_TRUE(SuppressedMessages().join(QLatin1Char('\n')).endsWith(QStringLiteral("Discard Changes?")));
  EXPECT_FALSE(w.Model().AssocsChanged());
  EXPECT_TRUE(w.Model().Edited().IsAssociationExists(id(ids[0]), id(devices[1])));
}

// A device assigned in the users window's editor and applied reaches an open assignment window
// after the users window has read its lists again: its own unapplied assignment stays beside the
// applied one, or, when both assigned the same pair, it is told and takes the stored links.
TEST_F(UsersForm, AssignmentAppliedInTheUsersWindowReachesAnOpenAssignmentWindow) {
  const int desk = other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kDeviceProfile, device_profile_row("Desk"));
  std::vector<int> devices;
  for (const char* d : {"m-1", "m-2"})
    devices.push_back(other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kDevice, device_row(d, desk)));
  struct Case {
    const char* name;
    int assignUser, assignDevice;  // the assignment window's own, unapplied
    bool clash;
  } cases[] = {
      {"another pair is kept queued", 1, 1, false},
      {"the same pair clashes", 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CentralLists().UserDevAssocs->Velm_GetUserDevAssList();
    for (int d : devices)
      for (int u : {ids[0], ids[1]}) ASSERT_FALSE(CentralLists().UserDevAssocs->IsAssociationExists(id(u), id(d)));
    TfrmUserDevAssign assign;
    OpenUntracked(assign);
    assign.Confirm = [](int&) { return true; };
    assign.SetCurrentUser(id(ids[c.assignUser]));
    assign.SetCurrentDevice(id(devices[size_t(c.assignDevice)]));
    ASSERT_TRUE(assign.btnAssign->isEnabled());
    assign.btnAssign->click();
    ASSERT_EQ(assign.Model().Edited().ChangesCount(), 1);

    TfrmUsers w;
    w.Open();
    sortBy(w, QStringLiteral("User Name"), false);
    selectRows(w, {0});
    OnEditor([&](TdlgEditUser& d) {
      d.PickDevice = [&](DB_ID& dev, QString& uid, QString& prof, QString& type) {
        dev = id(devices[0]);
        uid = QStringLiteral("m-1");
        prof = QStringLiteral("Desk");
        type = QStringLiteral("Generic SIP");
        return true;
      };
      d.btnAssign->click();
      d.btnOk->click();
    });
    w.aEditUser->trigger();
    const qsizetype told = SuppressedMessages().size();
    ASSERT_TRUE(w.Apply());
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    const TVelmUserDevAssList& edited = assign.Model().Edited();
    EXPECT_TRUE(edited.IsAssociationExists(id(ids[0]), id(devices[0])));
    const QString warning =
        QStringLiteral("External changes detected. All unsaved changes in Device Assignment will be lost.");
    const QStringList since = SuppressedMessages().mid(told);
    EXPECT_EQ(since.contains(warning), c.clash);
    if (c.clash) {
      EXPECT_EQ(edited.ChangesCount(), 0);
    } else {
      EXPECT_EQ(edited.ChangesCount(), 1);
      EXPECT_TRUE(edited.IsAssociationExists(id(ids[1]), id(devices[1])));
    }
    // Back to no links for the next case.
    TVelmUserDevAssList undo;
    CentralLists().UserDevAssocs->Clone(undo);
    undo.DeleteAssociation(id(devices[0]));
    StartTransaction();
    undo.Velm_SubmittChanges();
    CommitTransaction();
  }
}

// The assignment window's wrappers: tracking boxes, counts of the edited copy, the buttons, the
// grids found by a column's name and the confirmation's radio buttons.
TEST_F(UsersForm, AssignmentWrappers) {
  const int desk = other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kDeviceProfile, device_profile_row("Desk"));
  const int dev = other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kDevice, device_row("x-1", desk));
  ASSERT_GT(other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kAssignment, link_row(ids[2], dev)), 0);
  CentralLists().ResidentDeviceProfiles->Velm_GetDeviceProfileList();
  CentralLists().ResidentDevices->Velm_GetResidentDeviceList();
  CentralLists().UserDevAssocs->Velm_GetUserDevAssList();
  TfrmUserDevAssign w;
  w.Open();
  w.SetTrackKind(aftNothing);
  std::unique_ptr<TUTCGenericWrapper> wrapper(WrapperManager()->GetWrapper(&w));
  ASSERT_NE(wrapper, nullptr);
  auto request = [&](TUTCGenericWrapper& wr, const char* name, const char* p2 = "", const char* p3 = "") {
    auto* r = new TUTCRequest;
    r->name = name;
    r->p2 = p2;
    r->p3 = p3;
    wr.SetParams(r);
    return std::unique_ptr<TUTCRequest>(r);
  };
  auto get = [&](const char* name) {
    auto r = request(*wrapper, name);
    return wrapper->UTCGet();
  };
  EXPECT_EQ(get("GetTrackDevices"), QStringLiteral("no"));
  { auto r = request(*wrapper, "TrackUsers"); EXPECT_TRUE(wrapper->UTCSet()); }
  EXPECT_EQ(get("GetTrackUsers"), QStringLiteral("yes"));
  EXPECT_EQ(get("Device"), QStringLiteral("yes"));
  EXPECT_EQ(get("GetUsersCount"), QStringLiteral("1"));
  EXPECT_EQ(w.CurrentUserId().dbID, ids[2]);  // the device's user on top
  EXPECT_EQ(get("GetDevCount"), QStringLiteral("1"));
  EXPECT_EQ(get("GetApplyStatus"), QStringLiteral("False"));
  EXPECT_EQ(get("TrackUsers"), QStringLiteral("Error!!!"));
  { auto r = request(*wrapper, "TrackUsers"); EXPECT_TRUE(wrapper->UTCSet()); }
  EXPECT_EQ(get("GetTrackUsers"), QStringLiteral("no"));
  // A disabled tracking box is not toggled and the set answers false.
  w.chbTrackDevices->setEnabled(false);
  { auto r = request(*wrapper, "TrackDevices"); EXPECT_FALSE(wrapper->UTCSet()); }
  EXPECT_EQ(get("GetTrackDevices"), QStringLiteral("no"));
  w.chbTrackDevices->setEnabled(true);
  { auto r = request(*wrapper, "Users", "First Name", "Ann"); EXPECT_TRUE(wrapper->UTCTableFind()); }
  EXPECT_EQ(w.CurrentUserId().dbID, ids[0]);
  { auto r = request(*wrapper, "Devices", "ID", "none"); EXPECT_FALSE(wrapper->UTCTableFind()); }
  { auto r = request(*wrapper, "Elsewhere", "ID", "x-1"); EXPECT_FALSE(wrapper->UTCTableFind()); }
  // The confirmation dialog's wrapper.
  TdlgUserDevAssignConfirm d;
  std::unique_ptr<TUTCGenericWrapper> confirm(WrapperManager()->GetWrapper(&d));
  ASSERT_NE(confirm, nullptr);
  { auto r = request(*confirm, "LeaveAssign"); EXPECT_EQ(confirm->UTCCommand(), 0); }
  EXPECT_EQ(d.ChoiceIndex(), 1);
  { auto r = request(*confirm, "RemoveAssign"); EXPECT_EQ(confirm->UTCCommand(), 0); }
  EXPECT_EQ(d.ChoiceIndex(), 0);
  { auto r = request(*confirm, "Nonsense"); EXPECT_EQ(confirm->UTCCommand(), -1); }
  // Assign through the wrapper: alpha takes x-1 too, charlie keeps it.
  w.Confirm = [](int& choice) {
    choice = 1;
    return true;
  };
  { auto r = request(*wrapper, "Assign"); EXPECT_EQ(wrapper->UTCCommand(), 0); }
  EXPECT_EQ(get("GetUsersCount"), QStringLiteral("2"));
  EXPECT_EQ(get("GetApplyStatus"), QStringLiteral("True"));
  { auto r = request(*wrapper, "Apply"); EXPECT_EQ(wrapper->UTCCommand(), 0); }
  EXPECT_EQ(get("GetApplyStatus"), QStringLiteral("False"));
  EXPECT_TRUE(CentralLists().UserDevAssocs->IsAssociationExists(id(ids[0]), id(dev)));
  // "C&olumns" (the action the wrapper's "Columns" runs) shows the chooser over both lists.
  QStringList offered;
  qtvcl::DialogRunner::PushScript([&offered](QDialog* d) {
    auto* chooser = qobject_cast<TfrmUsersDevicesCols*>(d);
    EXPECT_NE(chooser, nullptr);
    if (chooser) offered = Items(chooser->FrameDevices->lbColumns);
    return int(QDialog::Rejected);
  });
  ASSERT_TRUE(w.aColumns->isEnabled());
  w.aColumns->trigger();
  EXPECT_EQ(offered.size(), 4);
}

namespace {
QStringList GridCaptions(const VelmGrid::TVelmStringGrid* g) {
  QStringList out;
  for (int i = 1; i < g->Columns()->Count(); ++i) out << g->Columns()->Items(i)->Caption();
  return out;
}
std::vector<int> UserRows(const TfrmUserDevAssign& w) {
  std::vector<int> out;
  for (int r = 0; r < w.sgUsers->RowCount(); ++r) out.push_back(w.UserIdOfRow(r).dbID);
  return out;
}
void SendMouse(QWidget* to, QEvent::Type type, const QPoint& at, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QMouseEvent e(type, QPointF(at), to->mapToGlobal(QPointF(at)), button, buttons, modifiers);
  QApplication::sendEvent(to, &e);
}
}  // namespace

// The column lists: first-added columns, the column dialog (order, shown, the network columns
// kept out outside a group), sorting with tracked rows on top, what a second window reads back,
// the messages that hide columns and add custom properties.
TEST_F(UsersForm, AssignmentColumnsSortingAndStoredState) {
  const int desk = other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kDeviceProfile, device_profile_row("Desk"));
  const int dev = other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kDevice, device_row("c-1", desk));
  ASSERT_GT(other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kAssignment, link_row(ids[0], dev)), 0);
  CentralLists().ResidentDeviceProfiles->Velm_GetDeviceProfileList();
  CentralLists().ResidentDevices->Velm_GetResidentDeviceList();
  CentralLists().UserDevAssocs->Velm_GetUserDevAssList();
  auto window = std::make_unique<TfrmUserDevAssign>();
  TfrmUserDevAssign* w = window.get();
  w->Open();
  w->SetTrackKind(aftNothing);
  w->tcUsers->setCurrentIndex(afAll);
  w->tcDevices->setCurrentIndex(afAll);
  EXPECT_EQ(GridCaptions(w->sgUsers), (QStringList{QStringLiteral("First Name"), QStringLiteral("Last Name"),
                                                   QStringLiteral("Fax Number"), QStringLiteral("Recording Profile")}));
  EXPECT_EQ(GridCaptions(w->sgDevices), (QStringList{QStringLiteral("ID"), QStringLiteral("Profile")}));
  EXPECT_EQ(w->UsrColList().Count(), UsersBuiltInColumns().size());
  EXPECT_EQ(w->DevColList().Count(), 4);

  // The dialog: Extension shown first, Fax Number hidden, the device type shown; outside a group
  // the network columns are not offered and keep their places.
  const int homeAt = w->UsrColList().IndexByName(QStringLiteral("Home Velm"));
  int offered = -1;
  w->EditColumns = [&](TColList& users, TColList& devices) {
    offered = users.Count();
    const int ext = users.IndexByName(QStringLiteral("Extension"));
    TColRec* extension = users.GetCol(ext);
    extension->SetVisible(true);
    for (int i = ext; i > 0; --i) {
      TColRec* before = users.GetCol(i - 1);
      users.SetCol(i - 1, extension);
      users.SetCol(i, before);
    }
    users.GetCol(users.IndexByName(QStringLiteral("Fax Number")))->SetVisible(false);
    devices.GetCol(devices.IndexById(DB_ID{0, 3}))->SetVisible(true);
    return true;
  };
  w->ColumnsDialog();
  EXPECT_EQ(offered, w->UsrColList().Count() - 2);
  EXPECT_EQ(w->UsrColList().IndexByName(QStringLiteral("Home Velm")), homeAt);
  EXPECT_EQ(GridCaptions(w->sgUsers), (QStringList{QStringLiteral("Extension"), QStringLiteral("First Name"),
                                                   QStringLiteral("Last Name"), QStringLiteral("Recording Profile")}));
  EXPECT_EQ(GridCaptions(w->sgDevices),
            (QStringList{QStringLiteral("ID"), QStringLiteral("Profile"), QStringLiteral("Type")}));
  EXPECT_EQ(w->sgUsers->RowCount(), 3);
  // Cancel changes nothing.
  w->EditColumns = [](TColList&, TColList&) { return false; };
  w->ColumnsDialog();
  EXPECT_EQ(GridCaptions(w->sgUsers).first(), QStringLiteral("Extension"));

  // Sorting by extension, descending text; a refill keeps it; tracking puts the device's user
  // first whatever the order.
  w->SetCurrentUser(id(ids[2]));
  w->sgUsers->Columns()->Items(1)->SetSortOrder(VelmGrid::TColumnSorting::csDsc);
  EXPECT_EQ(UserRows(*w), (std::vector<int>{ids[1], ids[0], ids[2]}));  // 9, 100, 10
  EXPECT_EQ(w->CurrentUserId().dbID, ids[2]);  // the sort keeps the current user
  w->edUserFilter->setText(QStringLiteral("a"));
  w->edUserFilter->clear();
  EXPECT_EQ(UserRows(*w), (std::vector<int>{ids[1], ids[0], ids[2]}));
  w->SetCurrentDevice(id(dev));
  w->SetTrackKind(aftUsers);
  EXPECT_EQ(UserRows(*w).front(), ids[0]);
  EXPECT_EQ(w->CurrentUserId().dbID, ids[0]);
  // A header sort while tracking keeps the tracked user on top, in either direction.
  for (auto order : {VelmGrid::TColumnSorting::csAsc, VelmGrid::TColumnSorting::csDsc}) {
    w->sgUsers->Columns()->Items(1)->SetSortOrder(order);
    EXPECT_EQ(UserRows(*w).front(), ids[0]);
  }
  w->SetTrackKind(aftNothing);

  // A network column made visible stays out of the grid outside a group.
  w->UsrColList().ColByName(QStringLiteral("Home Velm"))->SetVisible(true);
  qtvcl::MessageBus::Send(w, VELM_GROUP_CHANGE, 0, 0);
  EXPECT_FALSE(GridCaptions(w->sgUsers).contains(QStringLiteral("Home Velm")));
  // A DID the dial plan stops using loses its column; one still used keeps it.
  const auto usesDIDs = UsersDialPlanUsesDIDs;
  w->UsrColList().ColByName(QStringLiteral("Voice DID"))->SetVisible(true);
  w->UsrColList().ColByName(QStringLiteral("Fax DID"))->SetVisible(true);
  w->RefreshAllGridsAndData();
  UsersDialPlanUsesDIDs = [](bool voice) { return !voice; };
  qtvcl::MessageBus::Send(w, 2258, 0, 0);
  qtvcl::MessageBus::Send(w, 2337, 0, 0);
  UsersDialPlanUsesDIDs = usesDIDs;
  EXPECT_FALSE(GridCaptions(w->sgUsers).contains(QStringLiteral("Voice DID")));
  EXPECT_TRUE(GridCaptions(w->sgUsers).contains(QStringLiteral("Fax DID")));
  EXPECT_FALSE(w->UsrColList().ColByName(QStringLiteral("Voice DID"))->Visible());
  // A new custom property joins the list, hidden.
  const int propsBefore = w->UsrColList().Count();
  CentralLists().CustomPropNames->Add(DB_ID{0, 7777}, QStringLiteral("Building"));
  qtvcl::MessageBus::Send(w, 2354, 0, 0);
  ASSERT_EQ(w->UsrColList().Count(), propsBefore + 1);
  EXPECT_FALSE(w->UsrColList().ColByName(QStringLiteral("Building"))->Visible());

  // A second window reads the lists, the sort and the placement back.
  w->resize(720, 380);
  window.reset();
  TfrmUserDevAssign second;
  second.Open();
  second.SetTrackKind(aftNothing);
  EXPECT_EQ(GridCaptions(second.sgUsers).first(), QStringLiteral("Extension"));
  EXPECT_FALSE(GridCaptions(second.sgUsers).contains(QStringLiteral("Fax Number")));
  EXPECT_TRUE(GridCaptions(second.sgDevices).contains(QStringLiteral("Type")));
  EXPECT_EQ(second.sgUsers->Columns()->Items(1)->SortOrder(), VelmGrid::TColumnSorting::csDsc);
  EXPECT_EQ(UserRows(second), (std::vector<int>{ids[1], ids[0], ids[2]}));
  EXPECT_EQ(second.size(), QSize(720, 380));
}

// The column chooser: the list entered last owns Up and Down; OK stores both lists.
// The picture column sorts by state (linked before free, whatever the texts), and while tracking
// the rows of the tracked object are drawn bold; both through clicks on the shown window.
TEST_F(UsersForm, AssignmentPictureSortAndBoldTrackedRows) {
  const int desk = other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kDeviceProfile, device_profile_row("Desk"));
  const int dev = other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kDevice, device_row("p-1", desk));
  for (int u : {ids[0], ids[1]})
    ASSERT_GT(other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kAssignment, link_row(u, dev)), 0);
  TfrmUserDevAssign w;
  OpenUntracked(w);
  w.resize(900, 500);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  auto clickPictureHeader = [&] {
    QTest::mouseClick(w.sgUsers->viewport(), Qt::LeftButton, {}, w.sgUsers->TStringGrid::CellRect(0, 0).center());
  };
  auto rowOf = [&](int user) {
    for (int r = 0; r < w.sgUsers->RowCount(); ++r)
      if (w.UserIdOfRow(r).dbID == user) return r;
    return -1;
  };
  // Ascending: the two linked users, then the free one; descending: the free one first.
  clickPictureHeader();
  ASSERT_EQ(w.sgUsers->Columns()->Items(0)->SortOrder(), VelmGrid::TColumnSorting::csAsc);
  EXPECT_EQ(rowOf(ids[2]), 2);
  clickPictureHeader();
  EXPECT_EQ(rowOf(ids[2]), 0);

  // Bold: the second user of the tracked device (not the current row) against the same row
  // untracked; bold text darkens more pixels.
  auto darkPixels = [&](int user) {
    const int row = rowOf(user);
    EXPECT_NE(row, w.sgUsers->Row());
    const QImage cell = w.sgUsers->viewport()->grab(w.sgUsers->CellRect(1, row)).toImage();
    int dark = 0;
    for (int y = 0; y < cell.height(); ++y)
      for (int x = 0; x < cell.width(); ++x) dark += qGray(cell.pixel(x, y)) < 128;
    return dark;
  };
  w.SetCurrentUser(id(ids[2]));
  const int plain = darkPixels(ids[1]);
  w.SetCurrentDevice(id(dev));
  w.SetTrackKind(aftUsers);
  ASSERT_EQ(w.CurrentUserId().dbID, ids[0]);
  EXPECT_GT(darkPixels(ids[1]), plain);
  w.SetTrackKind(aftNothing);

  // A refused Apply is shown and the window reloads: the link freed here is back.
  w.SetCurrentUser(id(ids[1]));
  w.SetCurrentDevice(id(dev));
  ASSERT_TRUE(w.btnFree->isEnabled());
  QTest::mouseClick(w.btnFree, Qt::LeftButton);
  ASSERT_TRUE(w.Model().AssocsChanged());
  const qsizetype shown = SuppressedMessages().size();
  ASSERT_TRUE(system.sim->configure("dm_fail", "-5"));
  QTest::mouseClick(w.btnSave, Qt::LeftButton);
  EXPECT_GT(SuppressedMessages().size(), shown);
  EXPECT_FALSE(w.Model().AssocsChanged());
  EXPECT_TRUE(w.Model().Edited().IsAssociationExists(id(ids[1]), id(dev)));
  EXPECT_EQ(system.sim->datamanager().list("", Sim_DataManager::kAssignment).size(), 2u);
}

TEST_F(UsersForm, AssignmentColumnChooser) {
  TColList users(true), devices(true);
  for (const char* n : {"First Name", "Last Name", "Extension"}) users.AddColumn(QString::fromLatin1(n), true, DB_ID{0, -1});
  for (int id = 1; id <= 4; ++id) devices.AddColumn(TResidentDevice::GetDisplayPropertyNameById(id), id < 3, DB_ID{0, id});
  bool pictured = false;
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {
    auto* dlg = qobject_cast<TfrmUsersDevicesCols*>(d);
    EXPECT_NE(dlg, nullptr);
    if (!dlg) return int(QDialog::Rejected);
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Columns"));
    EXPECT_EQ(dlg->ActiveFrame(), dlg->FrameUsers);
    EXPECT_EQ(dlg->FrameUsers->lbColumns->currentRow(), 0);
    EXPECT_FALSE(dlg->btnUp->isEnabled());
    dlg->FrameUsers->lbColumns->setCurrentRow(2);
    EXPECT_TRUE(dlg->btnUp->isEnabled());
    dlg->btnUp->click();  // Extension before Last Name
    // Entering the devices list clears the users' selection and remembers it.
    dlg->EnterList(dlg->FrameDevices);
    EXPECT_EQ(dlg->FrameUsers->lbColumns->currentRow(), -1);
    EXPECT_EQ(dlg->FrameDevices->lbColumns->currentRow(), 0);
    dlg->btnDown->click();  // Profile before ID
    dlg->FrameDevices->lbColumns->item(3)->setCheckState(Qt::Checked);
    dlg->EnterList(dlg->FrameUsers);
    EXPECT_EQ(dlg->FrameUsers->lbColumns->currentRow(), 1);
    dlg->setFixedSize(460, 300);
    dlg->show();
    Compare(dlg, QStringLiteral("users_assign_columns"));
    pictured = true;
    dlg->btOk->click();
    return dlg->result();
  });
  TfrmUsersDevicesCols dlg;
  ASSERT_TRUE(dlg.Execute(users, devices));
  EXPECT_TRUE(pictured);
  EXPECT_EQ(users.GetCol(1)->Name, QStringLiteral("Extension"));
  EXPECT_EQ(devices.GetCol(0)->PropertyID.dbID, 2);
  EXPECT_TRUE(devices.GetCol(3)->Visible());
  // Cancel keeps the lists.
  qtvcl::DialogRunner::PushScript([](QDialog* d) {
    auto* dlg = static_cast<TfrmUsersDevicesCols*>(d);
    dlg->FrameUsers->lbColumns->item(0)->setCheckState(Qt::Unchecked);
    dlg->btCancel->click();
    return d->result();
  });
  TfrmUsersDevicesCols again;
  EXPECT_FALSE(again.Execute(users, devices));
  EXPECT_TRUE(users.GetCol(0)->Visible());
  // Through its UI-test wrapper: a device column found and checked, a user column unchecked, OK.
  auto request = [](TUTCGenericWrapper& wr, const char* name, const char* p3) {
    auto* r = new TUTCRequest;
    r->name = name;
    r->p3 = p3;
    wr.SetParams(r);
    return std::unique_ptr<TUTCRequest>(r);
  };
  const int typeAt = devices.IndexById(DB_ID{0, 3});
  devices.GetCol(typeAt)->SetVisible(false);
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {
    std::unique_ptr<TUTCGenericWrapper> wr(WrapperManager()->GetWrapper(d));
    EXPECT_NE(wr, nullptr);
    if (!wr) return int(QDialog::Rejected);
    { auto r = request(*wr, "Devices", "Type"); EXPECT_TRUE(wr->UTCTableFind()); }
    { auto r = request(*wr, "Devices", "Check"); EXPECT_TRUE(wr->UTCTableSet()); }
    { auto r = request(*wr, "Users", "No such column"); EXPECT_FALSE(wr->UTCTableFind()); }
    { auto r = request(*wr, "Users", "Check"); EXPECT_FALSE(wr->UTCTableSet()); }  // nothing selected
    { auto r = request(*wr, "Users", "Extension"); EXPECT_TRUE(wr->UTCTableFind()); }
    { auto r = request(*wr, "Users", "Uncheck"); EXPECT_TRUE(wr->UTCTableSet()); }
    { auto r = request(*wr, "Nonsense", ""); EXPECT_EQ(wr->UTCCommand(), -1); }
    { auto r = request(*wr, "OK", ""); EXPECT_EQ(wr->UTCCommand(), 0); }
    return d->result();
  });
  TfrmUsersDevicesCols third;
  EXPECT_TRUE(third.Execute(users, devices));
  EXPECT_TRUE(devices.GetCol(devices.IndexById(DB_ID{0, 3}))->Visible());
  EXPECT_FALSE(users.ColByName(QStringLiteral("Extension"))->Visible());
}

// A device row dragged onto a user row assigns it; a user that has it takes no drop. The jumps
// to the users window and the device windows.
TEST_F(UsersForm, AssignmentDragAndDropAndJumps) {
  const int desk = other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kDeviceProfile, device_profile_row("Desk"));
  const int dev = other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kDevice, device_row("d-1", desk));
  TfrmUserDevAssign w;
  OpenUntracked(w);
  w.resize(760, 360);
  w.show();
  screenpicture::Settle(50);
  ASSERT_EQ(w.sgDevices->RowCount(), 1);
  std::vector<DB_ID> dragged;
  w.StartDrag = [&](const DB_ID& d) { dragged.push_back(d); };
  QWidget* devices = w.sgDevices->viewport();
  const QPoint at = w.sgDevices->CellRect(1, 0).center();
  // A move under five pixels, a move with Shift and a right-button press start nothing.
  SendMouse(devices, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
  SendMouse(devices, QEvent::MouseMove, at + QPoint(3, 0), Qt::NoButton, Qt::LeftButton);
  SendMouse(devices, QEvent::MouseMove, at + QPoint(8, 0), Qt::NoButton, Qt::LeftButton, Qt::ShiftModifier);
  EXPECT_TRUE(dragged.empty());
  SendMouse(devices, QEvent::MouseMove, at + QPoint(0, 6), Qt::NoButton, Qt::LeftButton);
  ASSERT_EQ(dragged.size(), 1u);
  EXPECT_EQ(dragged[0].dbID, dev);
  SendMouse(devices, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
  SendMouse(devices, QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
  SendMouse(devices, QEvent::MouseMove, at + QPoint(10, 0), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(dragged.size(), 1u);

  // The drop onto a user row.
  QMimeData data;
  data.setData(QStringLiteral("application/x-velm-device-id"), DB_IDToStr(id(dev)).toLatin1());
  QWidget* users = w.sgUsers->viewport();
  int row = -1;
  for (int r = 0; r < w.sgUsers->RowCount(); ++r)
    if (w.UserIdOfRow(r).dbID == ids[1]) row = r;
  ASSERT_GE(row, 0);
  const QPoint onUser = w.sgUsers->CellRect(1, row).center();
  EXPECT_EQ(w.sgUsers->MouseCoord(onUser.x(), onUser.y()).Y, row);
  EXPECT_TRUE(w.CanDropOnUserRow(row, id(dev)));
  EXPECT_EQ(StrToDB_ID(DB_IDToStr(id(dev))).dbID, dev);
  // The drag enters the users grid (which makes it the target), moves over a user row, drops.
  QDragEnterEvent enter(onUser, Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(users, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDragMoveEvent move(onUser, Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(users, &move);
  EXPECT_TRUE(move.isAccepted());
  QDropEvent drop(QPointF(onUser), Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(users, &drop);
  EXPECT_TRUE(w.Model().Edited().IsAssociationExists(id(ids[1]), id(dev)));
  EXPECT_TRUE(w.Model().AssocsChanged());
  // That user has the device now: no second drop there.
  row = -1;
  for (int r = 0; r < w.sgUsers->RowCount(); ++r)
    if (w.UserIdOfRow(r).dbID == ids[1]) row = r;
  QDragMoveEvent again(w.sgUsers->CellRect(1, row).center(), Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(users, &again);
  EXPECT_FALSE(again.isAccepted());
  // Tracking devices, a click on a user row brings that user's devices to the top.
  w.SetTrackKind(aftDevices);
  w.SetCurrentUser(id(ids[2]));
  row = -1;
  for (int r = 0; r < w.sgUsers->RowCount(); ++r)
    if (w.UserIdOfRow(r).dbID == ids[1]) row = r;
  ASSERT_GE(row, 0);
  const QPoint click = w.sgUsers->CellRect(1, row).center();
  SendMouse(users, QEvent::MouseButtonPress, click, Qt::LeftButton, Qt::LeftButton);
  SendMouse(users, QEvent::MouseButtonRelease, click, Qt::LeftButton, Qt::NoButton);
  QApplication::processEvents();
  EXPECT_EQ(w.CurrentUserId().dbID, ids[1]);
  EXPECT_EQ(w.DeviceIdOfRow(0).dbID, dev);
  w.SetTrackKind(aftNothing);
  // Without the assign right nothing drags.
  Globals().CurrLogUsrAdminProfile.Rights[size_t(IPC_DBMgr::artDevUserAssign)] = aatView;
  SendMouse(devices, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
  SendMouse(devices, QEvent::MouseMove, at + QPoint(0, 9), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(dragged.size(), 1u);
  Globals().CurrLogUsrAdminProfile.Rights.fill(aatYes);

  // "Show Users" opens the users window on the current user.
  w.SetCurrentUser(id(ids[2]));
  w.RefreshActions();
  ASSERT_TRUE(w.aShowUsers->isEnabled());
  w.aShowUsers->trigger();
  auto* usersWindow = w.findChild<TfrmUsers*>();
  ASSERT_NE(usersWindow, nullptr);
  EXPECT_EQ(usersWindow->CurrentUser()->UserId.dbID, ids[2]);
  delete usersWindow;
  EXPECT_EQ(w.aShowDeviceStatus->isEnabled(), TWindowRegistry::IsRegistered(QStringLiteral("TfrmDeviceStatus")));
  EXPECT_EQ(w.aShowManagedDevices->isEnabled(), TWindowRegistry::IsRegistered(QStringLiteral("TfrmMDevices")));
}

// The users window follows the dial plan's use of DIDs and the group membership with its
// columns; an assignment applied elsewhere reaches its association copy.
TEST_F(UsersForm, DIDColumnsFollowTheDialPlanAndAssignmentsArriveFromElsewhere) {
  const auto usesDIDs = UsersDialPlanUsesDIDs;
  bool voice = false, fax = true;
  UsersDialPlanUsesDIDs = [&](bool v) { return v ? voice : fax; };
  TfrmUsers w;
  w.Open();
  auto shown = [&w](const char* caption) {
    return w.pvgUsers->Columns()->FindByPersistentTag(QString::fromLatin1(caption))->Visible();
  };
  EXPECT_FALSE(shown("Voice DID"));
  EXPECT_TRUE(shown("Fax DID"));
  EXPECT_FALSE(shown("Home Velm"));  // not in a group
  voice = true;
  fax = false;
  qtvcl::MessageBus::Send(&w, 2258, 0, 0);
  qtvcl::MessageBus::Send(&w, 2337, 0, 0);
  EXPECT_TRUE(shown("Voice DID"));
  EXPECT_FALSE(shown("Fax DID"));
  auto recordShown = [&w](const char* caption) {
    const int at = w.Columns().GetIndexByName(QString::fromLatin1(caption), TUserColRecType::ucrtManProp);
    return at >= 0 && w.Columns().ColumnRecs(at)->Visible();
  };
  EXPECT_FALSE(recordShown("Fax DID"));  // the record follows the dial plan too
  fax = true;
  qtvcl::MessageBus::Send(&w, 2337, 0, 0);
  EXPECT_TRUE(shown("Fax DID"));
  EXPECT_TRUE(recordShown("Fax DID"));
  fax = false;
  qtvcl::MessageBus::Send(&w, 2337, 0, 0);
  qtvcl::MessageBus::Send(&w, VELM_GROUP_CHANGE, 0, 0);
  EXPECT_FALSE(shown("Home Velm"));
  EXPECT_FALSE(recordShown("Current Velm"));
  EXPECT_EQ(w.EditedVelmUsers()->VisibleCount(), 3);
  // The column dialog does not offer the fax DID the plan does not use.
  TdlgCustomProps props;
  props.InitPropDialog(w.Columns(), w.Lists().EditedCustomProps, false);
  EXPECT_TRUE(Items(props.lbColumns).contains(QStringLiteral("Voice DID")));
  EXPECT_FALSE(Items(props.lbColumns).contains(QStringLiteral("Fax DID")));
  UsersDialPlanUsesDIDs = usesDIDs;

  // An assignment applied in another window: the copy without queued actions takes the central list.
  const int desk = other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kDeviceProfile, device_profile_row("Desk"));
  const int dev = other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kDevice, device_row("u-1", desk));
  CentralLists().ResidentDevices->Velm_GetResidentDeviceList();
  TVelmUserDevAssList applied;
  CentralLists().UserDevAssocs->Clone(applied);
  applied.AddAssociation(id(ids[0]), id(dev), true);
  StartTransaction();
  applied.Velm_SubmittChanges();
  CommitTransaction();
  applied.Clone(*CentralLists().UserDevAssocs);
  qtvcl::MessageBus::Send(&w, VELM_USER_DEV_ASSOC_CHANGE, reinterpret_cast<qintptr>(&applied), 0);
  EXPECT_TRUE(w.Lists().EditedUserDevAssoc->IsAssociationExists(id(ids[0]), id(dev)));
  // Its own list is ignored.
  qtvcl::MessageBus::Send(&w, VELM_USER_DEV_ASSOC_CHANGE, reinterpret_cast<qintptr>(w.Lists().EditedUserDevAssoc), 0);
  EXPECT_TRUE(w.Lists().EditedUserDevAssoc->IsAssociationExists(id(ids[0]), id(dev)));
  // A changed device profile checks the users of its devices again: a user whose conflict was
  // cleared by hand has it back.
  TVelmUser* alpha = w.EditedVelmUsers()->GetVelmUserByUserId(id(ids[0]));
  alpha->Pseudonym.clear();
  alpha->LastName.clear();  // an empty last name is an error of the user
  qtvcl::MessageBus::Send(&w, 2375, 0, 0);  // conference servers changed: everything is checked
  ASSERT_FALSE(alpha->ConflictList.Count() == 0);
  const int conflicts = alpha->ConflictList.Count();
  const_cast<TConflictList&>(w.UserConflicts()).ClearObjectConflicts(alpha);
  ASSERT_EQ(alpha->ConflictList.Count(), 0);
  const std::vector<DB_ID> changed{id(desk)};
  qtvcl::MessageBus::Send(&w, VELM_DEVICE_PROFILE_CHANGE, 0, reinterpret_cast<qintptr>(&changed));
  EXPECT_EQ(alpha->ConflictList.Count(), conflicts);
}

// Opening reads the recording and paging profiles the login did not read.
TEST_F(UsersForm, OpeningReadsTheProfileListsNotYetRead) {
  CallRecProfile p;
  std::memset(static_cast<void*>(&p), 0, sizeof p);
  const std::string name = "Taped";
  p.Profile_Name = const_cast<char*>(name.c_str());
  p.Profile_ID = RecDB_ID{0, -1};
  Sim_DataManager::Row row;
  row.id = -1;
  row.key1 = name;
  row.value = sim_xdr_encode(&xdr_CallRecProfile, &p);
  ASSERT_GT(other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kCallRecProfile, row), 0);
  CentralLists().VelmCallRecProfiles->Clear();
  TfrmUsers w;
  w.Open();
  EXPECT_NE(w.Lists().EditedCallRecProfiles->GetVelmCallRecProfileByName(QStringLiteral("Taped")), nullptr);
}

// The rules of a profile that was new until Apply are stored under the id the profile got.
TEST_F(UsersForm, NewProfileRulesAreStoredAfterItsId) {
  TfrmUsers w;
  w.Open();
  TVelmUserProfileList* profiles = w.Lists().EditedUserProfiles;
  ASSERT_NE(profiles->GetDefaultProfile(), nullptr);
  auto* ruled = new TVelmUserProfile;
  profiles->GetDefaultProfile()->AssignTo(*ruled);
  ruled->Restrictions.Clear();
  ruled->VMSettings.reset();
  ruled->SetProfileName(QStringLiteral("Ruled"));
  ruled->SetHomeSystem(0);
  ruled->SetProfileId(profiles->GetUniqFakeId());
  ruled->SetInternalObjectState(iosNew);
  profiles->Add(ruled);
  WhenModalOfClass("TCallRulesMotherForm", [](QWidget* host) {
    auto* rules = static_cast<TCallRulesMotherForm*>(host)->CallRulesForm();
    auto rule = CreateUnconditionalRule(rules->OwnerID);
    rule->FName = QStringLiteral("Profile rule");
    rule->FOwnerUser = false;
    rule->SetNumber(rules->List()->Count());
    rule->FNew = true;
    rules->List()->Add(std::move(rule));
    rules->SetModified(true);
    host->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
  });
  ASSERT_TRUE(EditCallRulesThroughRegistry(nullptr, nullptr, ruled, true, false));
  w.EnDisableControls();
  ASSERT_TRUE(w.Apply());
  QApplication::processEvents();
  const TVelmUserProfile* stored = CentralLists().VelmUserProfiles->GetVelmUserProfileByName(QStringLiteral("Ruled"));
  ASSERT_NE(stored, nullptr);
  EXPECT_FALSE(stored->ProfileId().dbID < 0);
  TVelmAdminCallRuleList read(DB_ID{0, -1}, false, stored->ProfileId());
  read.GetCallRuleList(false);
  QStringList names;
  for (int i = 0; i < read.Count(); ++i) names << read.Rules(i).FName;
  EXPECT_TRUE(names.contains(QStringLiteral("Profile rule"))) << names.join(QLatin1Char(',')).toStdString();
  EXPECT_EQ(DeferredCallRulesCount(), 0);
}

// A profile copied in the profiles dialog keeps its source's rules; Apply stores them under the
// copy's own id and leaves the source's rules where they were.
TEST_F(UsersForm, ProfileCopiedInTheProfilesDialogKeepsItsCallRules) {
  const TVelmUserProfile* source = CentralLists().VelmUserProfiles->GetDefaultProfile();
  ASSERT_NE(source, nullptr);
  const DB_ID sourceId = source->ProfileId();
  const QStringList ruleNames{QStringLiteral("Busy to voice mail"), QStringLiteral("After hours")};
  {
    TVelmAdminCallRuleList seed(DB_ID{0, -1}, false, sourceId);
    for (const QString& name : ruleNames) {
      auto rule = CreateUnconditionalRule(DB_ID{0, -1});
      rule->FName = name;
      rule->FOwnerUser = false;
      rule->SetNumber(seed.Count());
      rule->FNew = true;
      seed.Add(std::move(rule));
    }
    ASSERT_EQ(seed.ApplyCallRules(), OK_DB);
  }
  auto storedNames = [](const DB_ID& profileId) {
    TVelmAdminCallRuleList read(DB_ID{0, -1}, false, profileId);
    read.GetCallRuleList(false);
    QStringList names;
    for (int i = 0; i < read.Count(); ++i) names << read.Rules(i).FName;
    return names;
  };
  ASSERT_EQ(storedNames(sourceId), ruleNames);

  TfrmUsers w;
  w.Open();
  OnProfiles([&](TdlgAdminUserOperProfiles& d) {
    d.GetEditName = [](const QString&, QString& name) {
      name = QStringLiteral("Copied");
      return true;
    };
    d.lbUserProfileNames->setCurrentRow(Items(d.lbUserProfileNames).indexOf(source->ProfileName()));
    d.aUserCopy->trigger();
    EXPECT_EQ(d.lbUserProfileNames->currentItem()->text(), QStringLiteral("Copied"));
    TypeKeys(d.pcUserSettings->meDefaultPassword, QStringLiteral("5813"));  // the source has none
    d.BitBtn1->click();
  });
  w.btnProfiles->click();
  ASSERT_TRUE(w.Apply()) << SuppressedMessages().join(QLatin1Char('\n')).toStdString();
  QApplication::processEvents();
  const TVelmUserProfile* copied = CentralLists().VelmUserProfiles->GetVelmUserProfileByName(QStringLiteral("Copied"));
  ASSERT_NE(copied, nullptr);
  ASSERT_GE(copied->ProfileId().dbID, 0);
  EXPECT_EQ(storedNames(copied->ProfileId()), ruleNames);
  EXPECT_EQ(storedNames(sourceId), ruleNames);
  EXPECT_EQ(DeferredCallRulesCount(), 0);
}

// A copied user profile starts without route restrictions, and the restrictions frame then edits
// the copy's own list, not the source's.
TEST_F(UsersForm, ACopiedProfileHasRestrictionsOfItsOwn) {
  TfrmUsers w;
  w.Open();
  OnProfiles([&](TdlgAdminUserOperProfiles& d) {
    TframeUsrProfileRestrictions* frame = d.pcUserSettings->frameRestrictions;
    d.GetEditName = [](const QString&, QString& name) {
      name = QStringLiteral("Copied");
      return true;
    };
    d.lbUserProfileNames->setCurrentRow(Items(d.lbUserProfileNames).indexOf(QStringLiteral("Default")));
    const TUsrRestrictionList* sourceList = frame->Restrictions();
    ASSERT_NE(sourceList, nullptr);
    const int sourceCount = sourceList->Count();
    d.aUserCopy->trigger();
    ASSERT_EQ(d.lbUserProfileNames->currentItem()->text(), QStringLiteral("Copied"));
    ASSERT_NE(frame->Restrictions(), nullptr);
    EXPECT_NE(frame->Restrictions(), sourceList);
    EXPECT_EQ(frame->Restrictions()->Count(), 0);
    // Route 77 blocked for the copy.
    const VelmGrid::TRowData route = VelmGrid::TVedavoGridMediator::IntToRowData(77, -1);
    frame->pvgRestrictions->Mediator()->SetCellValue(frame->pvgRestrictions, TframeUsrProfileRestrictions::colBlocked,
                                                     route, true);
    EXPECT_EQ(sourceList->Count(), sourceCount);
    TypeKeys(d.pcUserSettings->meDefaultPassword, QStringLiteral("5813"));  // the checks at OK want one
    d.BitBtn1->click();
  });
  w.btnProfiles->click();
  const TVelmUserProfile* copied = w.Lists().EditedUserProfiles->GetVelmUserProfileByName(QStringLiteral("Copied"));
  ASSERT_NE(copied, nullptr);
  ASSERT_EQ(copied->Restrictions.Count(), 1);
  EXPECT_EQ(copied->Restrictions.Restriction(0).restr.DPRouteID, 77);
  EXPECT_TRUE(copied->Restrictions.Restriction(0).restr.Is_blocked);
  const TVelmUserProfile* source = w.Lists().EditedUserProfiles->GetDefaultProfile();
  for (int i = 0; i < source->Restrictions.Count(); ++i) EXPECT_NE(source->Restrictions.Restriction(i).restr.DPRouteID, 77);
}

// The users window opens where and as large as it was left.
TEST_F(UsersForm, WindowKeepsItsPlacement) {
  {
    TfrmUsers w;
    w.Open();
    w.resize(830, 410);
  }
  TfrmUsers again;
  again.Open();
  EXPECT_EQ(again.size(), QSize(830, 410));
}

// The quick filter finds users by the texts of columns that are not their own fields: the
// assigned devices (a type, or how many), the default role, the user profile's name.
TEST_F(UsersForm, QuickFilterMatchesLookedUpColumns) {
  const int desk = other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kDeviceProfile, device_profile_row("Desk"));
  std::vector<int> devices;
  for (const char* d : {"q-1", "q-2", "q-3"})
    devices.push_back(other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kDevice, device_row(d, desk)));
  for (const auto& [user, device] : {std::pair{ids[0], devices[0]}, {ids[0], devices[1]}, {ids[1], devices[2]}})
    ASSERT_GT(other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kAssignment, link_row(user, device)), 0);
  CentralLists().ResidentDeviceProfiles->Velm_GetDeviceProfileList();
  CentralLists().ResidentDevices->Velm_GetResidentDeviceList();
  CentralLists().UserDevAssocs->Velm_GetUserDevAssList();
  TfrmUsers w;
  w.Open();
  auto shown = [&w](const QString& filter) {
    w.edQuickFilter->setText(filter);
    std::vector<int> out;
    for (int i = 0; i < w.EditedVelmUsers()->VisibleCount(); ++i) out.push_back(w.EditedVelmUsers()->VisbleItem(i)->UserId.dbID);
    std::sort(out.begin(), out.end());
    return out;
  };
  const QString type = CentralLists().ResidentDevices->DevicesById(id(devices[2]))->DeviceType();
  ASSERT_FALSE(type.isEmpty());
  const QString profile = w.EditedVelmUsers()->VelmUsers(0)->GetMandatoryFieldByName(QStringLiteral("User Profile"));
  std::vector<int> all(ids.begin(), ids.end());
  std::sort(all.begin(), all.end());
  const struct {
    QString filter;
    std::vector<int> users;
  } cases[] = {
      {QStringLiteral("MULTIPLE: 2"), {ids[0]}},
      {type.toUpper(), {ids[1]}},
      {QStringLiteral("uSeR"), all},  // the default role of everyone, and the logins
      {profile.left(4).toLower(), all},
      {QStringLiteral("no such text"), {}},
  };
  for (const auto& c : cases) EXPECT_EQ(shown(c.filter), c.users) << c.filter.toStdString();
}

// The column lists merged with what exists: records of no property go, missing ones come in
// catalogue order (shown or not as when first added), custom records take the current names.
TEST_F(UsersForm, AssignmentColumnListsMergeWithTheProperties) {
  CentralLists().CustomPropNames->Add(DB_ID{0, 8801}, QStringLiteral("Floor"));
  TfrmUserDevAssign w;
  w.Open();
  TColList& users = w.UsrColList();
  TColList& devices = w.DevColList();
  const int floorAt = users.IndexById(DB_ID{0, 8801});
  ASSERT_GE(floorAt, 0);
  EXPECT_FALSE(users.GetCol(floorAt)->Visible());  // custom columns come hidden
  const int userCount = users.Count(), deviceCount = devices.Count();
  // Stale records: a name that is no column, a property that is gone, a device column 7, a
  // built-in column and a device column missing, a custom record under an old name.
  users.AddColumn(QStringLiteral("Bogus"), true, DB_ID{0, -1});
  users.AddColumn(QStringLiteral("Gone"), true, DB_ID{0, 9999});
  users.Delete(users.IndexByName(QStringLiteral("Pseudonym")));
  users.GetCol(users.IndexById(DB_ID{0, 8801}))->Name = QStringLiteral("Old name");
  devices.AddColumn(QStringLiteral("Seven"), true, DB_ID{0, 7});
  devices.Delete(devices.IndexById(DB_ID{0, 3}));
  w.MergeUserColListWithWholeData();
  w.MergeDevColListWithWholeData();
  EXPECT_EQ(users.Count(), userCount);
  EXPECT_EQ(devices.Count(), deviceCount);
  EXPECT_LT(users.IndexByName(QStringLiteral("Bogus")), 0);
  EXPECT_LT(users.IndexById(DB_ID{0, 9999}), 0);
  EXPECT_FALSE(users.ColByName(QStringLiteral("Pseudonym"))->Visible());
  EXPECT_EQ(users.GetCol(users.IndexById(DB_ID{0, 8801}))->Name, QStringLiteral("Floor"));
  EXPECT_LT(devices.IndexById(DB_ID{0, 7}), 0);
  EXPECT_EQ(devices.GetCol(devices.Count() - 1)->PropertyID.dbID, 3);  // appended at the end
  // The grids still stand for the records merged away until they are rebuilt; a refill and the
  // rebuild read only the records there are.
  w.edUserFilter->setText(QStringLiteral("a"));
  w.RefreshAllGridsAndData();
  QStringList expected;  // outside a group the network columns stay out of the grid
  for (int i = 0; i < users.Count(); ++i)
    if (users.GetCol(i)->Visible() && users.GetCol(i)->Name != QLatin1String("Home Velm") &&
        users.GetCol(i)->Name != QLatin1String("Current Velm"))
      expected << users.GetCol(i)->Name;
  EXPECT_EQ(GridCaptions(w.sgUsers), expected);
}

namespace {

// A user profile's voice-mail settings as velmsim keeps them.
Sim_DataManager::Row profileVmSettingsRow(const char* name, int profile, int messages, bool mirroring) {
  VmSettings v;
  std::memset(static_cast<void*>(&v), 0, sizeof v);
  v.boxSettingsId = RecDB_ID{0, -1};
  v.Name = const_cast<char*>(name);
  v.nUsers = 1;
  v.isUserProfile = true;
  v.userProfileID = RecDB_ID{0, profile};
  v.messageCountLimit = messages;
  v.singleMessageTimeLimitSec = 180;
  v.totalDurationLimitSec = 3600;
  v.Mirroring = mirroring;
  Sim_DataManager::Row r;
  r.ref1 = profile;
  r.key1 = "profile:" + std::to_string(profile);
  r.value = sim_xdr_encode(reinterpret_cast<xdrproc_t>(&xdr_VmSettings), &v);
  return r;
}

VmSettings storedVmSettings(Sim_DataManager& dm, int entry) {
  Sim_DataManager::Row row;
  EXPECT_TRUE(dm.get("", Sim_DataManager::kVmSettings, entry, &row));
  VmSettings v;
  std::memset(static_cast<void*>(&v), 0, sizeof v);
  sim_xdr_decode(reinterpret_cast<xdrproc_t>(&xdr_VmSettings), row.value, &v);
  return v;
}

}  // namespace

// "Mirror voice mails and faxes to Failover system": a click writes the shown profile's flag, OK
// carries it back, Apply stores it with the limits the system holds by then; Cancel keeps
// nothing; a profile without voice-mail settings cannot take it.
TEST_F(UsersForm, ProfileMirrorFlagReachesTheSystemThroughOkAndApply) {
  const int entry = other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kVmSettings,
                                profileVmSettingsRow("Default", Sim_DataManager::kDefaultUserProfile, 100, false));
  ASSERT_GT(entry, 0);
  CentralLists().VelmUserProfiles->Velm_GetUserProfileList();
  TfrmUsers w;
  w.Open();
  auto clickMirror = [](TdlgAdminUserOperProfiles& d, bool expectEnabled) {
    d.lbUserProfileNames->setCurrentRow(Items(d.lbUserProfileNames).indexOf(QStringLiteral("Default")));
    TUserProfilePages& pg = *d.pcUserSettings;
    pg.setCurrentWidget(pg.tsVelmnetwork);
    QApplication::processEvents();  // the page laid out
    ASSERT_TRUE(pg.cbMirror->isVisible());
    EXPECT_EQ(pg.cbMirror->isEnabled(), expectEnabled);
    EXPECT_FALSE(pg.cbMirror->isChecked());
    QTest::mouseClick(pg.cbMirror, Qt::LeftButton, {}, QPoint(6, pg.cbMirror->height() / 2));  // on its box
  };
  // Cancel (Discard Changes? Yes): the window's copy keeps its flag.
  OnProfiles([&](TdlgAdminUserOperProfiles& d) {
    // The names the UI-test automation finds the user pages by.
    for (const char* name : {"pcUserProfiles", "tshUserGeneral", "tshUserRestriction", "tsEMPS", "tsNetwork",
                             "pcAudioConferencing", "frameUsrProfRest"})
      EXPECT_NE(d.findChild<QWidget*>(QLatin1String(name)), nullptr) << name;
    clickMirror(d, true);
    EXPECT_TRUE(d.pcUserSettings->cbMirror->isChecked());
    d.BitBtn2->click();
  });
  w.btnProfiles->click();
  const TVelmUserProfile* def = w.Lists().EditedUserProfiles->GetDefaultProfile();
  ASSERT_TRUE(def->VMSettings);
  EXPECT_FALSE(def->VMSettings->Mirroring);
  EXPECT_FALSE(w.SomethingChanged());
  // A new profile has no voice-mail settings: the box stays cleared and closed.
  OnProfiles([&](TdlgAdminUserOperProfiles& d) {
    d.GetEditName = [](const QString&, QString& name) {
      name = QStringLiteral("Night");
      return true;
    };
    d.aUserNew->trigger();
    d.pcUserSettings->setCurrentWidget(d.pcUserSettings->tsVelmnetwork);
    EXPECT_FALSE(d.pcUserSettings->cbMirror->isEnabled());
    EXPECT_FALSE(d.pcUserSettings->cbMirror->isChecked());
    d.BitBtn2->click();
  });
  w.btnProfiles->click();
  // OK carries the flag back; meanwhile another administrator changes the limits.
  OnProfiles([&](TdlgAdminUserOperProfiles& d) {
    clickMirror(d, true);
    // The profile's checks at OK want a default password of the minimum length.
    d.pcUserSettings->setCurrentWidget(d.pcUserSettings->tsGeneral);
    TypeKeys(d.pcUserSettings->meDefaultPassword, QStringLiteral("5813"));
    d.BitBtn1->click();
  });
  w.btnProfiles->click();
  def = w.Lists().EditedUserProfiles->GetDefaultProfile();
  ASSERT_TRUE(def->VMSettings);
  EXPECT_TRUE(def->VMSettings->Mirroring);
  EXPECT_EQ(def->InternalObjectState(), iosModified);
  EXPECT_FALSE(CentralLists().VelmUserProfiles->GetDefaultProfile()->VMSettings->Mirroring);  // until Apply
  Sim_DataManager::Row row = profileVmSettingsRow("Default", Sim_DataManager::kDefaultUserProfile, 150, false);
  row.id = entry;
  ASSERT_GE(other_admin(dm(), Sim_DataManager::kUpdate, Sim_DataManager::kVmSettings, row), 0);
  ASSERT_TRUE(w.btnApply->isEnabled());
  QTest::mouseClick(w.btnApply, Qt::LeftButton);
  EXPECT_FALSE(w.SomethingChanged()) << SuppressedMessages().join(QLatin1Char('\n')).toStdString();
  VmSettings stored = storedVmSettings(dm(), entry);
  EXPECT_TRUE(stored.Mirroring);
  EXPECT_EQ(stored.messageCountLimit, 150);  // the system's limits, not those read before
  VmSettings_Free(&stored);
  // Read again after Apply: the window shows what the system holds.
  OnProfiles([&](TdlgAdminUserOperProfiles& d) {
    d.lbUserProfileNames->setCurrentRow(Items(d.lbUserProfileNames).indexOf(QStringLiteral("Default")));
    EXPECT_TRUE(d.pcUserSettings->cbMirror->isChecked());
    EXPECT_EQ(d.pcUserSettings->cbMirror->isEnabled(), true);
    d.BitBtn2->click();
  });
  w.btnProfiles->click();
}

#ifdef DP_TARNM_FILE
// The plug-in interface this test binary hosts, as the program's own note names it.
VELM_VERSION_NOTE("Device Plugin Interface\0" "8\0" "Min DP Interface\0" "7\0");

// Assign with a screen-name rule: the paired devices take their users' names through their
// plug-in and reach velmsim.
TEST_F(UsersForm, AutoAssignmentSetsTheScreenNamesThroughThePlugin) {
  // The plug-ins and their facts, as the program's start-up loads and installs them.
  static const bool loaded = [] {
    static QTemporaryDir folder;
    QFile::copy(QStringLiteral(DP_TARNM_FILE), folder.filePath(QStringLiteral("DP_TarnM.plg")));
    LoadDevicePlugins(folder.path());
    InitFeatureLists();
    InstallDPProgramFacts();
    return true;
  }();
  ASSERT_TRUE(loaded);
  Sim_DataManager::Row profileRow = device_profile_row("Birch desk");
  {
    SIPDevice_Profile p;
    std::memset(static_cast<void*>(&p), 0, sizeof p);
    std::strncpy(p.Name, "Birch desk", sizeof p.Name - 1);
    std::strncpy(p.Device_Type, "TarnM Birch", sizeof p.Device_Type - 1);
    profileRow.value = sim_xdr_encode(&xdr_SIPDevice_Profile, &p);
  }
  const int birch = other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kDeviceProfile, profileRow);
  ASSERT_GT(birch, 0);
  std::vector<int> devices;
  for (const char* d : {"birch-1", "birch-2"}) {
    devices.push_back(other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kDevice, device_row(d, birch)));
    ASSERT_GT(devices.back(), 0);
  }
  CentralLists().ResidentDeviceProfiles->Clear();
  CentralLists().ResidentDeviceProfiles->Velm_GetDeviceProfileList();
  CentralLists().ResidentDevices->Velm_GetResidentDeviceList();
  CentralLists().UserDevAssocs->Velm_GetUserDevAssList();
  // An open Managed Devices window is told of the new screen names.
  TfrmMDevices managed;
  managed.setAttribute(Qt::WA_DeleteOnClose, false);
  managed.Open();
  managed.show();
  ASSERT_NE(managed.Model().Devices().DevicesById(id(devices[0])), nullptr);
  EXPECT_EQ(managed.Model().Devices().DevicesById(id(devices[0]))->Greeting(), QString());
  TfrmUsers w;
  w.Open();
  sortBy(w, QStringLiteral("User Name"), false);
  selectRows(w, {0});  // alpha, extension 100
  QStringList rules;
  qtvcl::DialogRunner::PushScript([&](QDialog* dlg) {
    auto* d = qobject_cast<TDeviceAutoAssignmentFrorm*>(dlg);
    EXPECT_NE(d, nullptr);
    if (!d) return 0;
    for (int i = 0; i < d->cbScreenName->count(); ++i) rules << d->cbScreenName->itemText(i);
    d->cbDeviceProfile->setCurrentIndex(d->cbDeviceProfile->findText(QStringLiteral("TarnM Birch : Birch desk")));
    d->cbScreenName->setCurrentIndex(d->cbScreenName->findText(QStringLiteral("User Extension")));
    QTest::mouseClick(d->btnAssign, Qt::LeftButton);
    return d->result();
  });
  w.AutoAssign();
  EXPECT_EQ(rules, (QStringList{QStringLiteral(" "), QStringLiteral("Device Id"), QStringLiteral("User Extension"),
                                QStringLiteral("User Full Name"), QStringLiteral("User Last Name + Ext."),
                                QStringLiteral("User Full Name + Ext.")}));
  auto greeting = [this](int device) {
    Sim_DataManager::Row row;
    EXPECT_TRUE(dm().get("", Sim_DataManager::kDevice, device, &row));
    Managed_Device m;
    std::memset(static_cast<void*>(&m), 0, sizeof m);
    sim_xdr_decode(reinterpret_cast<xdrproc_t>(&xdr_Managed_Device), row.value, &m);
    const QString g = QString::fromUtf8(m.Greeting ? m.Greeting : "");
    Managed_Device_Free(&m);
    return g;
  };
  EXPECT_TRUE(CentralLists().UserDevAssocs->IsAssociationExists(id(ids[0]), id(devices[0])));
  EXPECT_EQ(greeting(devices[0]), QStringLiteral("Ext. 100"));
  EXPECT_EQ(greeting(devices[1]), QString());  // not paired
  QCoreApplication::processEvents();
  ASSERT_NE(managed.Model().Devices().DevicesById(id(devices[0])), nullptr);
  EXPECT_EQ(managed.Model().Devices().DevicesById(id(devices[0]))->Greeting(), QStringLiteral("Ext. 100"));
  EXPECT_EQ(managed.Model().Devices().DevicesById(id(devices[1]))->Greeting(), QString());
}
#endif

// The import window: a source column dragged onto a formula cell, Ctrl+Insert copies "<name>",
// the property panel keeps its width, and Cancel in the progress stops the run between rows.
TEST_F(UsersForm, ImportWindowDragCopyWidthAndCancel) {
  QTemporaryDir dir;
  const QString source = dir.filePath(QStringLiteral("many.csv"));
  {
    QFile f(source);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Extension,Last\r\n");
    for (int i = 0; i < 3000; ++i) f.write(QByteArray::number(4000 + i) + ",Name" + QByteArray::number(i) + "\r\n");
  }
  TfrmUsers w;
  w.Open();
  int width = 0;
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {
    auto* imp = qobject_cast<TfrmDirectory*>(d);
    EXPECT_NE(imp, nullptr);
    if (!imp) return 0;
    imp->LoadSource(source);
    const QStringList& props = imp->Import().Properties();
    const int idRow = int(props.indexOf(QStringLiteral("ID")));
    const int last = int(props.indexOf(QStringLiteral("Last Name")));
    const int login = int(props.indexOf(QStringLiteral("User Name")));
    // "Last" dragged from the source fields onto the "Last Name" formula.
    imp->sgMap->item(last, 1)->setText(QString());
    QListWidgetItem* field = imp->sgSource->findItems(QStringLiteral("Last"), Qt::MatchExactly).value(0);
    EXPECT_NE(field, nullptr);
    if (!field) return 0;
    const QPoint from = imp->sgSource->visualItemRect(field).center();
    QTest::mousePress(imp->sgSource->viewport(), Qt::LeftButton, {}, from);
    QTest::mouseRelease(imp->sgSource->viewport(), Qt::LeftButton, {}, from);
    imp->sgMap->scrollToItem(imp->sgMap->item(last, 1));
    const QPoint to = imp->sgMap->visualItemRect(imp->sgMap->item(last, 1)).center();
    std::unique_ptr<QMimeData> mime(imp->sgSource->model()->mimeData({imp->sgSource->indexFromItem(field)}));
    QDragEnterEvent enter(to, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(imp->sgMap->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(to), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(imp->sgMap->viewport(), &drop);
    EXPECT_EQ(imp->sgMap->item(last, 1)->text(), QStringLiteral("<Last>"));
    // Ctrl+Insert on the current source field.
    imp->sgSource->setCurrentItem(field);
    imp->sgSource->setFocus();
    QApplication::clipboard()->clear();
    QTest::keyClick(imp->sgSource, Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("<Last>"));
    imp->sgMap->item(idRow, 1)->setText(QStringLiteral("id<Extension>"));
    imp->sgMap->item(login, 1)->setText(QStringLiteral("u<Extension>"));
    // Cancel as soon as the progress shows.
    auto* timer = new QTimer;
    timer->setInterval(1);
    QObject::connect(timer, &QTimer::timeout, [timer] {
      for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<VelmGrid::TdlgProgress*>(top); p && p->isVisible()) {
          EXPECT_EQ(p->lblProgressCaption()->text(), QStringLiteral("Importing/Updating Users ..."));
          timer->stop();
          timer->deleteLater();
          p->CancelButton()->click();
          return;
        }
    });
    timer->start();
    imp->btnImport->click();
    width = imp->pnlVelmUserProps->width();
    imp->btnClose->click();
    return d->result();
  });
  qtvcl::DialogRunner::PushScript([](QDialog* d) {  // the options
    d->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    return d->result();
  });
  QString imported;
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {  // the result
    imported = d->findChild<QLabel*>(QStringLiteral("lblImported"))->text();
    d->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    return d->result();
  });
  w.btnImport->click();
  ASSERT_FALSE(imported.isEmpty());
  EXPECT_LT(imported.toInt(), 3000);  // stopped between rows
  EXPECT_EQ(w.EditedVelmUsers()->VisibleCount(), 3 + imported.toInt());
  EXPECT_GT(width, 0);
  EXPECT_EQ(SafeReadIntegerSetting(QStringLiteral("TfrmDirectory"), QStringLiteral("pnlVelmUserProps_Width")), width);
}

// The import window's file dialogs: Enter in "File Name" opens the source dialog as "&Browse ..."
// does, and "Save &Map" proposes the map loaded last.
TEST_F(UsersForm, ImportWindowFileDialogs) {
  QTemporaryDir dir;
  const QString source = QStringLiteral(VELM_USERS_FIXTURES "/directory_comma.csv");
  const QString map = dir.filePath(QStringLiteral("first.map"));
  {
    QFile f(map);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[MapMain]\r\nVersion=1\r\nSourceType=0\r\nSource=" + source.toUtf8() + "\r\n\r\n[Map]\r\nPIN=1234\r\n");
  }
  SetOption(&TVelmOptions::optLastImportMap, QString());
  TfrmUsers w;
  w.Open();
  QStringList dialogs;
  QString proposed;
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {
    auto* imp = qobject_cast<TfrmDirectory*>(d);
    EXPECT_NE(imp, nullptr);
    if (!imp) return 0;
    imp->edFileSource->setFocus();
    QTest::keyClick(imp->edFileSource, Qt::Key_Return);
    EXPECT_EQ(imp->edFileSource->text(), source);
    EXPECT_GT(imp->sgSource->count(), 0);
    QTest::mouseClick(imp->btnLoadMap, Qt::LeftButton);
    EXPECT_EQ(imp->windowTitle(), QStringLiteral("Import Directory - ") + map);
    QTest::mouseClick(imp->btnSaveMap, Qt::LeftButton);
    // The property names take half the map's width.
    EXPECT_NEAR(imp->sgMap->columnWidth(0), imp->sgMap->viewport()->width() / 2, 1);
    imp->btnClose->click();
    return d->result();
  });
  auto fileDialog = [&](const QString& choose, QString* selected) {
    qtvcl::DialogRunner::PushScript([&dialogs, choose, selected](QDialog* d) {
      auto* fd = qobject_cast<QFileDialog*>(d);
      EXPECT_NE(fd, nullptr);
      if (!fd) return int(QDialog::Rejected);
      dialogs << fd->windowTitle() + QLatin1Char('|') + fd->nameFilters().join(QLatin1Char(';'));
      if (selected) *selected = fd->selectedFiles().value(0);
      fd->selectFile(choose);
      return int(QDialog::Accepted);
    });
  };
  fileDialog(source, nullptr);                             // Enter in "File Name"
  fileDialog(map, nullptr);                                // "&Load Map"
  fileDialog(dir.filePath(QStringLiteral("second")), &proposed);  // "Save &Map"
  w.btnImport->click();
  ASSERT_EQ(dialogs.size(), 3);
  dialogs[0] = dialogs[0].section(QLatin1Char('|'), 1);  // the source dialog has the platform's title
  EXPECT_EQ(dialogs, (QStringList{QStringLiteral("CSV files (*.csv);Text files (*.txt);All files (*)"),
                                  QStringLiteral("Open Import Map|Map Files (*.map);All Files (*)"),
                                  QStringLiteral("Save Import Map|Map Files (*.map);All Files (*)")}));
  EXPECT_EQ(proposed, map);
  QFile saved(dir.filePath(QStringLiteral("second.map")));
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_TRUE(saved.readAll().contains("\r\nPIN=1234\r\n"));
}

// On a system in a network group the column dialog lists "Home Velm" and "Current Velm" and its
// checks show and hide them; outside a group they are not listed and keep their settings.
TEST_F(UsersForm, ColumnDialogOffersTheNetworkColumnsOnAGroupMember) {
  // The program's start-up registers the group module's classes; this binary links no start-up,
  // and without them the filter cannot read the group and takes the system for no member.
  KDB_VelmGroups::RegisterVelmGroupsClasses();
  Sim_System_Store& store = system.sim->system_store();
  store.set_number("group_role", 1);
  ResetGroupRoleCache();
  // The system leaves the group again whatever happens, so that no later test meets it.
  struct Role {
    Sim_System_Store& store;
    ~Role() {
      store.set_number("group_role", 0);
      ResetGroupRoleCache();
    }
  } role{store};
  TfrmUsers w;
  w.Open();
  ASSERT_TRUE(w.VelmnetworkFilter->GroupMember());
  auto shown = [&w](const char* caption) {
    const VelmGrid::TVedavoGridColumn* c = w.pvgUsers->Columns()->FindByPersistentTag(QString::fromLatin1(caption));
    return c && c->Visible();
  };
  auto recordShown = [&w](const char* caption) {
    const int at = w.Columns().GetIndexByName(QString::fromLatin1(caption), TUserColRecType::ucrtManProp);
    return at >= 0 && w.Columns().ColumnRecs(at)->Visible();
  };
  // The stored column state may hold both hidden (a window that saw the system leave a group hid
  // their records); the system joining its group shows them again.
  qtvcl::MessageBus::Send(&w, VELM_GROUP_CHANGE, 0, 0);
  ASSERT_TRUE(w.VelmnetworkFilter->GroupMember());
  ASSERT_TRUE(shown("Home Velm"));
  ASSERT_TRUE(shown("Current Velm"));
  ASSERT_TRUE(recordShown("Home Velm"));
  // Opens the dialog, notes its items and the check of "Home Velm", toggles that one with Space
  // when asked, and presses OK.
  QStringList listed;
  Qt::CheckState before = Qt::PartiallyChecked;
  auto columns = [&](bool toggle) {
    listed.clear();
    qtvcl::DialogRunner::PushScript([&, toggle](QDialog* d) {
      auto* dlg = qobject_cast<TdlgCustomProps*>(d);
      EXPECT_NE(dlg, nullptr);
      if (!dlg) return int(QDialog::Rejected);
      listed = Items(dlg->lbColumns);
      const QList<QListWidgetItem*> home = dlg->lbColumns->findItems(QStringLiteral("Home Velm"), Qt::MatchExactly);
      if (toggle && !home.isEmpty()) {
        before = home[0]->checkState();
        dlg->lbColumns->scrollToItem(home[0]);
        QTest::mouseClick(dlg->lbColumns->viewport(), Qt::LeftButton, {}, dlg->lbColumns->visualItemRect(home[0]).center());
        EXPECT_EQ(dlg->lbColumns->currentItem(), home[0]);
        QTest::keyClick(dlg->lbColumns, Qt::Key_Space);
        EXPECT_NE(home[0]->checkState(), before);
      }
      QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
      return d->result();
    });
    QTest::mouseClick(w.btnColumns, Qt::LeftButton);
  };
  columns(true);
  EXPECT_TRUE(listed.contains(QStringLiteral("Home Velm"))) << listed.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(listed.contains(QStringLiteral("Current Velm")));
  EXPECT_EQ(before, Qt::Checked);
  EXPECT_FALSE(shown("Home Velm"));
  EXPECT_FALSE(recordShown("Home Velm"));
  EXPECT_TRUE(shown("Current Velm"));
  columns(true);
  EXPECT_EQ(before, Qt::Unchecked);
  EXPECT_TRUE(shown("Home Velm"));
  EXPECT_TRUE(recordShown("Home Velm"));

  // The system leaves its group (the window hides both): neither is listed, and OK keeps their
  // records as they were.
  store.set_number("group_role", 0);
  ResetGroupRoleCache();
  qtvcl::MessageBus::Send(&w, VELM_GROUP_CHANGE, 0, 0);
  ASSERT_FALSE(w.VelmnetworkFilter->GroupMember());
  EXPECT_FALSE(shown("Home Velm"));
  const bool home = recordShown("Home Velm"), current = recordShown("Current Velm");
  columns(false);
  EXPECT_FALSE(listed.isEmpty());
  EXPECT_FALSE(listed.contains(QStringLiteral("Home Velm")));
  EXPECT_FALSE(listed.contains(QStringLiteral("Current Velm")));
  EXPECT_EQ(recordShown("Home Velm"), home);
  EXPECT_EQ(recordShown("Current Velm"), current);
  EXPECT_FALSE(shown("Current Velm"));
}

// The column dialog's pop-up menu after a right click, "&New" through the name dialog (31
// characters while typing), and a rename to a blank name that keeps the old one without an error.
TEST_F(UsersForm, ColumnDialogMenuNewNameAndBlankRename) {
  TfrmUsers w;
  w.Open();
  QStringList menu;
  QString typed;
  int before = 0;
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {
    auto* dlg = qobject_cast<TdlgCustomProps*>(d);
    EXPECT_NE(dlg, nullptr);
    if (!dlg) return 0;
    for (QAction* a : dlg->lbColumns->actions()) menu << a->text();
    EXPECT_EQ(dlg->lbColumns->contextMenuPolicy(), Qt::ActionsContextMenu);
    // "&New" from the menu: the name dialog takes at most 31 characters.
    qtvcl::DialogRunner::PushScript([&](QDialog* ask) {
      auto* name = ask->findChild<QLineEdit*>();
      EXPECT_NE(name, nullptr);
      if (!name) return 0;
      QTest::keyClicks(name, QString(40, QLatin1Char('p')));
      typed = name->text();
      return int(QDialog::Accepted);
    });
    dlg->lbColumns->actions().at(0)->trigger();
    const int added = dlg->lbColumns->count() - 1;
    EXPECT_EQ(dlg->lbColumns->item(added)->text(), QString(31, QLatin1Char('p')));
    // A right click selects the item under the pointer: the first (built-in) one.
    const QPoint at = dlg->lbColumns->visualItemRect(dlg->lbColumns->item(0)).center();
    QTest::mousePress(dlg->lbColumns->viewport(), Qt::RightButton, {}, at);
    QTest::mouseRelease(dlg->lbColumns->viewport(), Qt::RightButton, {}, at);
    EXPECT_EQ(dlg->lbColumns->currentRow(), 0);
    EXPECT_FALSE(dlg->lbColumns->actions().at(2)->isEnabled());  // a built-in column is not deleted
    // Rename of the new column to blanks: no error, the name stays.
    dlg->lbColumns->setCurrentRow(added);
    before = int(SuppressedMessages().size());
    EXPECT_FALSE(dlg->RenameCurrent(QStringLiteral("   ")));
    EXPECT_EQ(dlg->lbColumns->item(added)->text(), QString(31, QLatin1Char('p')));
    dlg->btnCancel->click();
    return d->result();
  });
  w.btnColumns->click();
  EXPECT_EQ(menu, (QStringList{QStringLiteral("&New"), QStringLiteral("&Rename"), QStringLiteral("&Delete"),
                               QStringLiteral("&Up"), QStringLiteral("&Down")}));
  EXPECT_EQ(typed, QString(31, QLatin1Char('p')));
  EXPECT_EQ(int(SuppressedMessages().size()), before);
}

// A language pack installed while the profiles dialog is open: the list is filled again, the shown
// language stays selected and the edited state is what it was.
TEST_F(UsersForm, ProfilesDialogLanguageInstalledKeepsTheChoice) {
  TfrmUsers w;
  w.Open();
  OnProfiles([&](TdlgAdminUserOperProfiles& d) {
    TUserProfilePages& pg = *d.pcUserSettings;
    ASSERT_GT(pg.cbLanguage->count(), 0);
    pg.cbLanguage->setCurrentIndex(pg.cbLanguage->count() - 1);
    const QVariant chosen = pg.cbLanguage->currentData();
    const bool edited = d.ProfileEdited(TdlgAdminUserOperProfiles::pkUser);
    qtvcl::MessageBus::Send(&d, 2335);  // VELM_LANGUAGE_INSTALLED
    EXPECT_EQ(pg.cbLanguage->currentData(), chosen);
    EXPECT_EQ(d.ProfileEdited(TdlgAdminUserOperProfiles::pkUser), edited);
    d.BitBtn2->click();
  });
  w.btnProfiles->click();
}

// The sort the administrator chose by clicking a column's header survives Apply and Cancel, in
// its direction: the rows come back in the order they were shown in.
TEST_F(UsersForm, ApplyAndCancelKeepTheSortChosenByTheHeader) {
  TfrmUsers w;
  w.Open();
  w.resize(1000, 400);
  w.show();
  // The columns are made again by Apply and Cancel: looked up each time.
  const auto extension = [&] { return w.pvgUsers->Columns()->FindByPersistentTag(QStringLiteral("Extension")); };
  ASSERT_NE(extension(), nullptr);
  ASSERT_TRUE(extension()->Visible());
  const auto clickHeader = [&] {
    VelmGrid::TVedavoGridColumn* ext = extension();
    w.activateWindow();
    QApplication::setActiveWindow(&w);
    w.pvgUsers->setFocus(Qt::MouseFocusReason);
    QTest::mouseClick(w.pvgUsers->viewport(), Qt::LeftButton, {}, w.pvgUsers->CellRect(ext->VisibleIndex(), 0).center());
    QApplication::processEvents();
  };
  const auto editFirstRow = [&](const QString& first) {
    w.pvgUsers->SetDataRow(0);
    OnEditor([first](TdlgEditUser& d) {
      d.edFirstName->setText(first);
      d.btnOk->click();
    });
    QTest::keyClick(w.pvgUsers, Qt::Key_Return);
    ASSERT_TRUE(w.SomethingChanged());
  };
  const QStringList ascending{"9", "10", "100"}, descending{"100", "10", "9"};
  // A click sorts by the column (or turns its direction when it sorted already): descending
  // after one or two clicks.
  clickHeader();
  if (column(w, QStringLiteral("Extension")) != descending) clickHeader();
  ASSERT_EQ(column(w, QStringLiteral("Extension")), descending);

  editFirstRow(QStringLiteral("Bea"));
  ASSERT_TRUE(w.btnApply->isEnabled());
  QTest::mouseClick(w.btnApply, Qt::LeftButton);
  ASSERT_FALSE(w.SomethingChanged());
  // The central list's notice of the stored users reaches the window after Apply and reloads
  // it: a header click made meanwhile stays.
  clickHeader();
  ASSERT_EQ(column(w, QStringLiteral("Extension")), ascending);
  qtvcl::MessageBus::Send(&w, VELM_USER_LIST_UPDATED, 1, 0);
  EXPECT_EQ(column(w, QStringLiteral("Extension")), ascending);
  clickHeader();
  ASSERT_EQ(column(w, QStringLiteral("Extension")), descending);
  EXPECT_EQ(column(w, QStringLiteral("Extension")), descending);
  EXPECT_EQ(extension()->SortOrder, 0);
  EXPECT_TRUE(extension()->SortDescending);

  editFirstRow(QStringLiteral("Cleo"));
  ASSERT_EQ(w.btnClose->text(), QStringLiteral("&Cancel"));
  QTest::mouseClick(w.btnClose, Qt::LeftButton);  // "Discard Changes?" answers Yes in the test mode
  ASSERT_FALSE(w.SomethingChanged());
  EXPECT_EQ(column(w, QStringLiteral("Extension")), descending);

  // Ascending again, kept the same way.
  clickHeader();
  ASSERT_EQ(column(w, QStringLiteral("Extension")), ascending);
  editFirstRow(QStringLiteral("Dora"));
  QTest::mouseClick(w.btnApply, Qt::LeftButton);
  EXPECT_EQ(column(w, QStringLiteral("Extension")), ascending);
}

// The status picture of a row in error tells why when the pointer rests on it: the reasons the
// editor lists ("Duplicate Extension"); another row shows only its own.
TEST_F(UsersForm, TheStatusPictureOfARowInErrorTellsWhy) {
  TfrmUsers w;
  w.Open();
  w.resize(1000, 400);
  w.show();
  sortBy(w, QStringLiteral("Extension"), false);
  OnEditor([](TdlgEditUser& d) {
    d.edID->setText(QStringLiteral("yan"));
    d.edLastName->setText(QStringLiteral("Yan"));
    d.edLogin->setText(QStringLiteral("yan"));
    d.edExtension->setText(QStringLiteral("100"));  // alpha's
    for (QLineEdit* e : {d.edPassword, d.edConfirmPassword, d.edPIN, d.edConfirmPIN}) e->setText(QStringLiteral("7391"));
    d.btnOk->click();
  });
  w.aNewUser->trigger();
  TVelmUser* yan = w.CurrentUser();
  ASSERT_NE(yan, nullptr);
  ASSERT_EQ(yan->Login, QStringLiteral("yan"));
  const auto hintAt = [&](const TVelmUser* u) {
    QToolTip::hideText();
    const int row = w.pvgUsers->FindDataRow(const_cast<TVelmUser*>(u));
    EXPECT_GE(row, 0);
    const QPoint at = w.pvgUsers->CellRect(0, w.pvgUsers->DataRowToGridRow(row)).center();
    QHelpEvent help(QEvent::ToolTip, at, w.pvgUsers->viewport()->mapToGlobal(at));
    QApplication::sendEvent(w.pvgUsers->viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
  };
  EXPECT_TRUE(hintAt(yan).split(QLatin1Char('\n')).contains(QStringLiteral("Duplicate Extension"))) << hintAt(yan).toStdString();
  TVelmUser* bravo = w.EditedVelmUsers()->VelmUsers(w.EditedVelmUsers()->GetVelmUserByLogin(QStringLiteral("bravo")));
  ASSERT_NE(bravo, nullptr);
  const QString other = hintAt(bravo);
  EXPECT_FALSE(other.contains(QStringLiteral("Duplicate Extension")));
  EXPECT_EQ(other, UserConflictReasons(*bravo).join(QLatin1Char('\n')));
  QToolTip::hideText();
}

// A map naming another data type: the window shows that type, drops the file it had, and
// "&Import Data" is refused with the type's message; no options dialog follows, nothing imported.
TEST_F(UsersForm, ImportWindowRefusesAMapOfAnotherDataType) {
  QTemporaryDir dir;
  const QString map = dir.filePath(QStringLiteral("odbc.map"));
  {
    QFile f(map);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[MapMain]\r\nVersion=1\r\nSourceType=1\r\nSource=dsn=people\r\n\r\n[Map]\r\nID=id<Extension>\r\n");
  }
  SetOption(&TVelmOptions::optLastImportMap, QString());
  TfrmUsers w;
  w.Open();
  const int users = w.EditedVelmUsers()->VisibleCount();
  const QString refused = QStringLiteral("Import from this source is not available in current version");
  QString type, file;
  int fields = -1;
  qsizetype errorsBefore = 0;
  QStringList errors;
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {
    auto* imp = qobject_cast<TfrmDirectory*>(d);
    EXPECT_NE(imp, nullptr);
    if (!imp) return 0;
    imp->LoadSource(QStringLiteral(VELM_USERS_FIXTURES "/directory_comma.csv"));
    EXPECT_EQ(imp->sgSource->count(), 7);
    errorsBefore = SuppressedMessages().size();
    QTest::mouseClick(imp->btnLoadMap, Qt::LeftButton);
    type = imp->cbSourceType->currentText();
    file = imp->edFileSource->text();
    fields = imp->sgSource->count();
    QTest::mouseClick(imp->btnImport, Qt::LeftButton);
    errors = SuppressedMessages().mid(errorsBefore);
    imp->btnClose->click();
    return d->result();
  });
  qtvcl::DialogRunner::PushScript([&map](QDialog* d) {
    auto* fd = qobject_cast<QFileDialog*>(d);
    EXPECT_NE(fd, nullptr);
    if (!fd) return int(QDialog::Rejected);
    fd->selectFile(map);
    return int(QDialog::Accepted);
  });
  int later = 0;
  qtvcl::DialogRunner::PushScript([&later](QDialog* d) {  // an options dialog would be a fault
    ++later;
    return d->result();
  });
  w.btnImport->click();
  qtvcl::DialogRunner::ClearScript();
  EXPECT_EQ(type, QStringLiteral("ODBC"));
  EXPECT_EQ(file, QStringLiteral("dsn=people"));
  EXPECT_EQ(fields, 0);
  EXPECT_EQ(errors, (QStringList{refused, refused})) << errors.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(later, 0);
  EXPECT_EQ(w.EditedVelmUsers()->VisibleCount(), users);
}

// Three rows naming a user profile that does not exist: the question stands alone (the progress
// hidden, the normal cursor); "Create", with "Do not ask any more" ticked, makes one profile that
// all three users get, and the question is asked once.
TEST_F(UsersForm, ImportWindowAsksOnceForAMissingProfileAndCreatesIt) {
  QTemporaryDir dir;
  const QString source = dir.filePath(QStringLiteral("night.csv"));
  {
    QFile f(source);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("ID,Last Name,Extension,User Profile\r\nn1,One,7001,Night\r\nn2,Two,7002,Night\r\nn3,Three,7003,Night\r\n");
  }
  SetOption(&TVelmOptions::optLastImportMap, QString());
  TfrmUsers w;
  w.Open();
  ASSERT_EQ(w.Lists().EditedUserProfiles->GetVelmUserProfileByName(QStringLiteral("Night")), nullptr);
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {
    auto* imp = qobject_cast<TfrmDirectory*>(d);
    EXPECT_NE(imp, nullptr);
    if (!imp) return 0;
    imp->LoadSource(source);
    const int login = int(imp->Import().Properties().indexOf(QStringLiteral("User Name")));
    imp->sgMap->item(login, 1)->setText(QStringLiteral("u<Extension>"));
    QTest::mouseClick(imp->btnImport, Qt::LeftButton);
    imp->btnClose->click();
    return d->result();
  });
  qtvcl::DialogRunner::PushScript([](QDialog* d) {  // the options
    d->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    return d->result();
  });
  int asked = 0;
  bool cursorNormal = false, progressHidden = false;
  QString line;
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {  // "Profile Confirmation"
    ++asked;
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Profile Confirmation"));
    cursorNormal = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::ArrowCursor;
    progressHidden = true;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (qobject_cast<VelmGrid::TdlgProgress*>(top) && top->isVisible()) progressHidden = false;
    for (QLabel* l : d->findChildren<QLabel*>())
      if (l->text().contains(QLatin1String("does not exist"))) line = l->text();
    QTest::mouseClick(d->findChild<QRadioButton*>(QStringLiteral("rbCreate")), Qt::LeftButton, {}, QPoint(6, 8));
    QTest::mouseClick(d->findChild<QCheckBox*>(QStringLiteral("cbDoNotAsk")), Qt::LeftButton, {}, QPoint(6, 8));
    for (QPushButton* b : d->findChildren<QPushButton*>())
      if (b->text() == QLatin1String("OK")) QTest::mouseClick(b, Qt::LeftButton);
    return d->result();
  });
  QString imported;
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {  // the result
    imported = d->findChild<QLabel*>(QStringLiteral("lblImported"))->text();
    d->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    return d->result();
  });
  w.btnImport->click();
  qtvcl::DialogRunner::ClearScript();
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(cursorNormal);
  EXPECT_TRUE(progressHidden);
  EXPECT_EQ(line, QStringLiteral("User Profile \"Night\" does not exist. What do you want to do?"));
  EXPECT_EQ(imported, QStringLiteral("3"));
  const TVelmUserProfile* night = w.Lists().EditedUserProfiles->GetVelmUserProfileByName(QStringLiteral("Night"));
  ASSERT_NE(night, nullptr);
  for (const char* id : {"n1", "n2", "n3"}) {
    const int at = w.EditedVelmUsers()->GetVelmUserIndexByUniqueId(QLatin1String(id));
    ASSERT_GE(at, 0) << id;
    const DB_ID p = w.EditedVelmUsers()->VelmUsers(at)->ProfileID;
    EXPECT_TRUE(p.boxID == night->ProfileId().boxID && p.dbID == night->ProfileId().dbID) << id;
  }
}

// The checks of the options and duplicate dialogs: "Import &New Users Only" disables the fields;
// OK with no field ticked warns and keeps the options open; "Cancel" in the duplicate warning ends
// the import with nothing imported. The sample's columns are as wide as their texts and the source
// list is headed "Fields".
TEST_F(UsersForm, ImportWindowOptionsAndDuplicatesEndOrHoldTheImport) {
  QTemporaryDir dir;
  const QString source = dir.filePath(QStringLiteral("twice.csv"));
  {
    QFile f(source);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("ID,Last Name,Extension\r\nsame,A rather long last name for a column,7101\r\nSAME,B,7102\r\nother,C,7103\r\n");
  }
  SetOption(&TVelmOptions::optLastImportMap, QString());
  TfrmUsers w;
  w.Open();
  const int users = w.EditedVelmUsers()->VisibleCount();
  bool wideEnough = false;
  QString header, duplicateLine;
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {
    auto* imp = qobject_cast<TfrmDirectory*>(d);
    EXPECT_NE(imp, nullptr);
    if (!imp) return 0;
    imp->LoadSource(source);
    header = imp->lblSourceHeader->isVisible() ? imp->lblSourceHeader->text() : QString();
    const QFontMetrics fm(imp->sgDataSample->font());
    wideEnough = imp->sgDataSample->columnWidth(1) >= fm.horizontalAdvance(QStringLiteral("A rather long last name for a column"));
    const int login = int(imp->Import().Properties().indexOf(QStringLiteral("User Name")));
    imp->sgMap->item(login, 1)->setText(QStringLiteral("u<Extension>"));
    QTest::mouseClick(imp->btnImport, Qt::LeftButton);  // the duplicates: Ignore; the options: Cancel
    QTest::mouseClick(imp->btnImport, Qt::LeftButton);  // the duplicates: Cancel
    imp->btnClose->click();
    return d->result();
  });
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {  // the duplicates, first run
    duplicateLine = d->findChild<QLabel*>(QStringLiteral("lblText"))->text();
    QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("btnIgnore")), Qt::LeftButton);
    return d->result();
  });
  bool disabled = false, enabledAgain = false, stayedOpen = false;
  QStringList warned;
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {  // the options
    auto* fieldsBox = d->findChild<QListWidget*>(QStringLiteral("lbFields"))->parentWidget();
    QTest::mouseClick(d->findChild<QRadioButton*>(QStringLiteral("rbOperation1")), Qt::LeftButton, {}, QPoint(6, 8));
    disabled = !fieldsBox->isEnabled();
    QTest::mouseClick(d->findChild<QRadioButton*>(QStringLiteral("rbOperation2")), Qt::LeftButton, {}, QPoint(6, 8));
    enabledAgain = fieldsBox->isEnabled();
    QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("btnUncheckAll")), Qt::LeftButton);
    const qsizetype before = SuppressedMessages().size();
    QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
    warned = SuppressedMessages().mid(before);
    stayedOpen = d->isVisible();
    QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("btnCancel")), Qt::LeftButton);
    return d->result();
  });
  qtvcl::DialogRunner::PushScript([](QDialog* d) {  // the duplicates, second run
    QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("btnCancel")), Qt::LeftButton);
    return d->result();
  });
  int later = 0;
  qtvcl::DialogRunner::PushScript([&later](QDialog* d) {  // nothing more may be shown
    ++later;
    return d->result();
  });
  w.btnImport->click();
  qtvcl::DialogRunner::ClearScript();
  EXPECT_EQ(header, QStringLiteral("Fields"));
  EXPECT_TRUE(wideEnough);
  EXPECT_EQ(duplicateLine, QStringLiteral("There are 2 duplicate ID in the input data"));
  EXPECT_TRUE(disabled);
  EXPECT_TRUE(enabledAgain);
  EXPECT_EQ(warned, QStringList{QStringLiteral("There are no fields selected for Update")});
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(later, 0);
  EXPECT_EQ(w.EditedVelmUsers()->VisibleCount(), users);
}

// While the users grid tracks a device, that device's users come first and the other users keep
// the order of the sort column, after the refill that tracking starts and after header clicks.
TEST_F(UsersForm, AssignmentTrackedUsersFirstTheOthersStaySorted) {
  const int fourth = other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kUser, user_row("301", "delta"));
  ASSERT_GT(fourth, 0);
  CentralLists().VelmUsers->Velm_GetUserList();
  const std::pair<int, const char*> names[] = {{ids[0], "Young"}, {ids[1], "Adams"}, {ids[2], "Clark"}, {fourth, "Baker"}};
  for (const auto& [user, last] : names) {
    TVelmUser* u = CentralLists().VelmUsers->GetVelmUserByUserId(id(user));
    ASSERT_NE(u, nullptr);
    u->LastName = QString::fromLatin1(last);
    u->Velm_ChangeUser();
  }
  const int desk = other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kDeviceProfile, device_profile_row("Desk"));
  const int dev = other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kDevice, device_row("t-1", desk));
  ASSERT_GT(other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kAssignment, link_row(ids[0], dev)), 0);
  TfrmUserDevAssign w;
  OpenUntracked(w);
  w.resize(900, 500);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  int lastNameCol = -1;
  for (int c = 0; c < w.sgUsers->VisibleColumns().Count(); ++c)
    if (w.sgUsers->VisibleColumns().Items(c)->Name() == QLatin1String("Last Name")) lastNameCol = c;
  ASSERT_GT(lastNameCol, 0);
  const auto lastNames = [&] {
    QStringList out;
    for (int r = 0; r < w.sgUsers->RowCount(); ++r) out << w.sgUsers->Cells(lastNameCol, r);
    return out;
  };
  const auto clickHeader = [&] {
    grid_input::ClickHeader(w.sgUsers, lastNameCol);
    ASSERT_EQ(w.sgUsers->SortedColumns().Count(), 1);
  };
  clickHeader();
  ASSERT_EQ(w.sgUsers->VisibleColumns().Items(lastNameCol)->SortOrder(), VelmGrid::TColumnSorting::csAsc);
  ASSERT_EQ(lastNames(), (QStringList{"Adams", "Baker", "Clark", "Young"}));

  // The device picked, then "Trac&k Users" clicked: the refill puts Young first.
  grid_input::Click(w.sgDevices, 1, 0);
  ASSERT_EQ(w.CurrentDeviceId().dbID, dev);
  QTest::mouseClick(w.chbTrackUsers, Qt::LeftButton, {}, QPoint(6, w.chbTrackUsers->height() / 2));
  ASSERT_TRUE(w.chbTrackUsers->isChecked());
  EXPECT_EQ(lastNames(), (QStringList{"Young", "Adams", "Baker", "Clark"}));
  // Header clicks: descending, then ascending again.
  clickHeader();
  EXPECT_EQ(lastNames(), (QStringList{"Young", "Clark", "Baker", "Adams"}));
  clickHeader();
  EXPECT_EQ(lastNames(), (QStringList{"Young", "Adams", "Baker", "Clark"}));
  // Baker takes the device too: both tracked users first, in the order they were linked.
  w.Confirm = [](int& choice) {
    choice = 1;  // leave the other assignments
    return true;
  };
  grid_input::Click(w.sgUsers, lastNameCol, 2);
  ASSERT_EQ(w.CurrentUserId().dbID, fourth);
  ASSERT_TRUE(w.btnAssign->isEnabled());
  QTest::mouseClick(w.btnAssign, Qt::LeftButton);
  EXPECT_EQ(lastNames(), (QStringList{"Young", "Baker", "Adams", "Clark"}));
  clickHeader();
  EXPECT_EQ(lastNames().mid(2), (QStringList{"Clark", "Adams"}));
}

// Picture cells are drawn on the grid's background colour, the current row's too, where the
// other cells of that row show the selection.
TEST_F(UsersForm, AssignmentPictureCellsKeepTheGridBackground) {
  TfrmUserDevAssign w;
  OpenUntracked(w);
  w.resize(900, 500);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  ASSERT_GE(w.sgUsers->RowCount(), 2);
  grid_input::Click(w.sgUsers, 1, 1);
  ASSERT_EQ(w.sgUsers->Row(), 1);
  const auto corner = [&](int col, int row) {
    const QImage cell = w.sgUsers->viewport()->grab(w.sgUsers->CellRect(col, row)).toImage();
    return cell.pixelColor(cell.width() / 2, 2);
  };
  const QColor background = QColor::fromRgb(w.sgUsers->Color());
  EXPECT_EQ(corner(0, 1), background);
  EXPECT_EQ(corner(0, 0), background);
  EXPECT_NE(corner(1, 1), background);  // the current row's text cell shows the selection
}
