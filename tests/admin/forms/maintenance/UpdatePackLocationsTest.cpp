// The firmware update wizard's package locations page of a group of two system types, against
// velmsim systems on 127.0.69.1 (the master) and 127.0.69.2 (its member of another model): each
// package's file is typed into its cell's file-name edit or chosen through the edit's button.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include "GridInput.h"
#include "grid/VedavoGrid.h"
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "CoreLogin.h"
#include "UpdateSoftware.h"
#include "common/VelmIni.h"
#include "core/DllMessageReceiver.h"
#include "core/Login.h"
#include "core/SystemController.h"
#include "core/VelmGroupsAll.h"
#include "qtvcl/DialogRunner.h"
#include "sim/Sim_Fixture.h"
#include "sim/Sim_System_Store.h"
#include "sim/Velmsim.h"

#include <functional>
#include <memory>

namespace {

using namespace UpdateInstall;

constexpr const char* kLocPassword = "PackLocations-Pw1";
constexpr std::uint32_t kMaster = 0x7F004501u;  // 127.0.69.1
constexpr std::uint32_t kMember = 0x7F004502u;  // 127.0.69.2

class UpdatePackLocations : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallLibrarySystemControllerCalls();
    Velmsim_Options o;
    o.admin_password = kLocPassword;
    o.system_type = 1;
    o.address = kMember;
    member = std::make_unique<Sim_Fixture>(o);
    o.address = kMaster;
    master = std::make_unique<Sim_Fixture>(o);
    ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.69.2"), QStringLiteral("admin"), QLatin1String(kLocPassword)));
    {
      auto g = TVelmGroupsAll::Create();
      g->MakeNewSlave(QStringLiteral("HQ"), QStringLiteral("Grp-Pw"), QStringLiteral("Branch"), QStringLiteral("127.0.69.1"));
      g->Save();
    }
    disconnect_from_velm();
    ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.69.1"), QStringLiteral("admin"), QLatin1String(kLocPassword)));
    {
      auto g = TVelmGroupsAll::Create();
      g->MakeNewMaster(QStringLiteral("HQ"), QStringLiteral("Grp-Pw"), QStringLiteral("Head office"));
      g->Group->AddMember(2, 2, QStringLiteral("127.0.69.2"), QStringLiteral("Branch"));
      g->Save();
    }
    master->sim->system_store().set_number("group_member_type_2", 2);  // the member is another model
    ASSERT_TRUE(WaitFor([] { return GlobalVelmGroup().Group->Members()->Count() == 2; }));
    ResetGroupRoleCache();
    for (const char* section : {"UpdateVELM_HERON", "UpdateVELM_WREN"})
      SafeWriteStringSetting(QLatin1String(section), QStringLiteral("Path"), QString());
  }
  void TearDown() override {
    w.reset();
    TAdminDLLMessageReciever::Instance().SetIgnorantMode(false);
    disconnect_from_velm();
    master.reset();
    member.reset();
  }
  bool WaitFor(const std::function<bool()>& done, int ms = 30000) {
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
  }
  QString Page() const { return w->Notebook->currentWidget()->objectName(); }
  // The open cell editor of the locations grid, or nil.
  QLineEdit* Editor() const {
    auto* e = w->findChild<QLineEdit*>(QStringLiteral("fePath"));
    return e && e->isVisible() ? e : nullptr;
  }
  // A click on the location cell of the row, and a second one on the now current cell opens its
  // editor.
  void ClickLocation(int row) {
    VelmGrid::TVedavoGrid* g = w->pvgPackLocations;
    grid_input::Click(g, 1, g->GetRowData(row));
    if (!Editor()) grid_input::Click(g, 1, g->GetRowData(row));
  }

  QTemporaryDir dir;
  std::unique_ptr<Sim_Fixture> master;
  std::unique_ptr<Sim_Fixture> member;
  std::unique_ptr<TUpdateSoft> w;
};

TEST_F(UpdatePackLocations, EachPackageIsTypedOrChosenInItsFileNameEdit) {
  w = TUpdateSoft::CreateWizard(nullptr, uwmUpdate);
  w->show();
  ASSERT_EQ(Page(), QStringLiteral("wpGroupUpdate"));
  w->bNext->click();
  ASSERT_EQ(Page(), QStringLiteral("wpLocationType"));
  ASSERT_EQ(w->Packs().Count(), 2);
  w->bNext->click();  // "Local or Network Drive"
  ASSERT_EQ(Page(), QStringLiteral("wpPackLocations"));
  ASSERT_EQ(w->LocationMode(), lmLocal);

  // Typed: the cell's file-name edit, the text taken with Enter into the cell and the package.
  const QString typed = dir.filePath(QStringLiteral("typed.pack"));
  ClickLocation(0);
  QLineEdit* edit = Editor();
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->objectName(), QStringLiteral("fePath"));
  edit->selectAll();
  QTest::keyClicks(edit, typed);
  QTest::keyClick(edit, Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return Editor() == nullptr; }, 5000));
  EXPECT_EQ(w->pvgPackLocations->Cells(1, 0).toString(), typed);
  EXPECT_EQ(w->Packs().Items(0)->PackFileName, typed);

  // Chosen: the edit's button opens the package open dialog in the folder of the typed file.
  QFile chosenFile(dir.filePath(QStringLiteral("chosen.pack")));
  ASSERT_TRUE(chosenFile.open(QIODevice::WriteOnly));
  chosenFile.close();
  QStringList asked;
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {
    auto* fd = qobject_cast<QFileDialog*>(d);
    if (!fd) return int(QDialog::Rejected);
    asked << fd->objectName() << fd->windowTitle() << fd->nameFilters() << QDir(fd->directory()).absolutePath();
    EXPECT_EQ(fd->fileMode(), QFileDialog::ExistingFile);
    fd->selectFile(chosenFile.fileName());
    return int(QDialog::Accepted);
  });
  ClickLocation(1);
  edit = Editor();
  ASSERT_NE(edit, nullptr);
  QToolButton* browse = nullptr;
  for (QToolButton* b : edit->findChildren<QToolButton*>())
    if (b->defaultAction() && b->defaultAction()->objectName() == QLatin1String("fePathBrowse")) browse = b;
  ASSERT_NE(browse, nullptr);
  edit->setText(typed);  // the dialog starts in this file's folder
  QTest::mouseClick(browse, Qt::LeftButton);
  EXPECT_EQ(asked, (QStringList{QStringLiteral("odPack"), QStringLiteral("Open Velm Update Package"),
                                QStringLiteral("Velm Distribution Package (*.pack)"), QDir(dir.path()).absolutePath()}));
  if (QLineEdit* still = Editor()) QTest::keyClick(still, Qt::Key_Return);
  ASSERT_TRUE(WaitFor([&] { return Editor() == nullptr; }, 5000));
  EXPECT_EQ(w->pvgPackLocations->Cells(1, 1).toString(), QDir::toNativeSeparators(chosenFile.fileName()));
  EXPECT_EQ(w->Packs().Items(1)->PackFileName, QDir::toNativeSeparators(chosenFile.fileName()));
  EXPECT_EQ(w->pvgPackLocations->Cells(1, 0).toString(), typed);
}

}  // namespace
