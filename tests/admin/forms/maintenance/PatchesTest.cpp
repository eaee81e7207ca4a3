// The patch manager against velmsim (127.0.0.248) with a patch package built by rpmbuild: upload and
// install, the refusal of a second install, the description, removal; picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QTest>
#include <QLabel>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "InstallWiz.h"
#include "core/FMThread.h"
#include "Patches.h"
#include "PopUpMenu.h"
#include "ScreenPicture.h"
#include "core/Login.h"
#include "core/MessageDlg.h"
#include "core/SystemController.h"
#include "grid/VedavoGrid.h"
#include "qtvcl/DialogRunner.h"
#include "sim/Sim_Fixture.h"
#include "sim/Velmsim.h"
#include "../../../sim/SimTestSupport.h"
#include "CoreLogin.h"

#include <cstdlib>
#include <memory>

namespace {

constexpr const char* kPatchPassword = "Patches-Test-Pw1";

class PatchManager : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallLibrarySystemControllerCalls();
    Velmsim_Options o;
    o.address = loopback(248u);
    o.admin_password = kPatchPassword;
    system = std::make_unique<Sim_Fixture>(o);
    ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.0.248"), QStringLiteral("admin"), QLatin1String(kPatchPassword)));
    const std::string d = dir.path().toStdString();
    QFile spec(dir.filePath(QStringLiteral("fix.spec")));
    ASSERT_TRUE(spec.open(QIODevice::WriteOnly));
    spec.write("Name: velm-fix\nVersion: 1.0\nRelease: 3\nSummary: Fix\nLicense: Proprietary\nBuildArch: noarch\n"
               "%description\nA fix.\n%files\n");
    spec.close();
    const std::string cmd = "rpmbuild -bb --quiet --define '_topdir " + d + "/rpm' --define '_dbpath " + d +
                            "/rpm' --define '_build_id_links none' " + spec.fileName().toStdString() + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    patch = dir.filePath(QStringLiteral("fix-7.patch"));
    ASSERT_TRUE(QFile::copy(dir.filePath(QStringLiteral("rpm/RPMS/noarch/velm-fix-1.0-3.noarch.rpm")), patch));
    w = std::make_unique<TfrmPatches>();
    w->resize(700, 380);
    w->show();
    screenpicture::Settle(30);
  }
  void TearDown() override {
    qtvcl::DialogRunner::ClearScript();
    w.reset();
    disconnect_from_velm();
    system.reset();
  }
  // The next "Open Patch" dialog chooses `file`.
  static void ChooseFile(const QString& file) {
    qtvcl::DialogRunner::PushScript([file](QDialog* d) {
      auto* fd = qobject_cast<QFileDialog*>(d);
      if (!fd || fd->objectName() != QStringLiteral("odRPM")) return int(QDialog::Rejected);
      EXPECT_EQ(fd->windowTitle(), QStringLiteral("Open Patch"));
      EXPECT_EQ(fd->nameFilters(), QStringList{QStringLiteral("Patch Files (*.patch)")});
      EXPECT_EQ(fd->fileMode(), QFileDialog::ExistingFile);
      fd->selectFile(file);
      return int(QDialog::Accepted);
    });
  }
  // A 40 MB upload through a sanitized build on a loaded machine may take a while.
  void WaitWhileUploading() {
    QDeadlineTimer deadline(120000);
    while (w->State() == pis_Uploading && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_NE(w->State(), pis_Uploading);
  }

  QTemporaryDir dir;
  QString patch;
  std::unique_ptr<Sim_Fixture> system;
  std::unique_ptr<TfrmPatches> w;
};

TEST_F(PatchManager, InstallInfoAndDelete) {
  EXPECT_TRUE(w->DataReady());
  EXPECT_TRUE(w->PatchList().empty());
  EXPECT_TRUE(w->btnInstall->isEnabled());
  EXPECT_FALSE(w->btnDelete->isEnabled());
  EXPECT_FALSE(w->pnlStatus->isVisible());

  ChooseFile(patch);
  w->btnInstall->click();
  EXPECT_EQ(w->State(), pis_Uploading);
  EXPECT_FALSE(w->btnInstall->isEnabled());
  EXPECT_FALSE(w->btnInfo->isEnabled());
  EXPECT_TRUE(w->pbUploadProgress->isVisible());
  EXPECT_EQ(w->lblState->text(), QStringLiteral("Uploading"));
  WaitWhileUploading();
  EXPECT_EQ(w->State(), pis_Initial) << w->lblState->text().toStdString();
  ASSERT_EQ(w->PatchList().size(), 1u);
  EXPECT_EQ(w->PatchList()[0].Name, QStringLiteral("fix-7.patch"));
  EXPECT_EQ(w->PatchList()[0].Descr, QStringLiteral("velm-fix-1.0-3"));  // from the uploaded package
  EXPECT_NE(TfrmPatches::InstalledText(w->PatchList()[0].Stamp), QStringLiteral("Not applied"));
  // The last progress message is posted on to the windows, so it may follow the upload's end.
  EXPECT_TRUE(QTest::qWaitFor([&] { return w->pbUploadProgress->value() == 100; }, 5000)) << w->pbUploadProgress->value();

  // The same patch again: the system's refusal shows in red on the panel.
  ChooseFile(patch);
  w->btnInstall->click();
  EXPECT_EQ(w->State(), pis_Error);
  EXPECT_EQ(w->lblState->text(), QStringLiteral("Patch already installed"));
  EXPECT_TRUE(w->lblState->font().bold());
  EXPECT_TRUE(w->pnlStatus->isVisible());
  EXPECT_TRUE(w->btnInstall->isEnabled());

  w->pvgPatches->SetSelectionAndCurrentCell(0, 0);
  ASSERT_TRUE(w->btnInfo->isEnabled());
  QString shown;
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {
    if (auto* info = qobject_cast<TdlgPatchInfo*>(d)) shown = info->mInfo->toPlainText();
    return int(QDialog::Accepted);
  });
  // "I&nfo" of the grid's pop-up menu.
  QStringList offered;
  QTimer::singleShot(50, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QAction* info = nullptr;
    for (QAction* a : menu->actions()) {
      offered << a->text();
      if (a->text() == QLatin1String("I&nfo")) info = a;
    }
    ASSERT_NE(info, nullptr);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(info).center());
  });
  const QPoint at(20, 30);
  QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, at, w->pvgPatches->mapToGlobal(at));
  QApplication::sendEvent(w->pvgPatches, &menuKey);
  EXPECT_EQ(offered, (QStringList{QStringLiteral("&Install"), QStringLiteral("&Delete"), QStringLiteral("I&nfo")}));
  EXPECT_EQ(shown, QStringLiteral("velm-fix-1.0-3"));
  EXPECT_EQ(w->State(), pis_Initial);

  // Delete in the grid, answered Yes.
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
  w->pvgPatches->setFocus();
  QTest::keyClick(w->pvgPatches, Qt::Key_Delete);
  EXPECT_TRUE(w->PatchList().empty());
  EXPECT_FALSE(w->btnDelete->isEnabled());
  EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("Do you want to delete this patch?"));
}

// Opens the grid's pop-up over the first row with the right mouse button and picks `pick`
// (nothing when empty); returns the entries offered, each marked " (off)" when disabled.
QStringList PopUp(TfrmPatches& w, const QString& pick) {
  return PopUpAndPick(w.pvgPatches->viewport(), w.pvgPatches->CellRect(1, 1).center(), pick);
}

TEST_F(PatchManager, TheGridsPopUpAndKeysRunTheCommands) {
  EXPECT_EQ(PopUp(*w, QString()), (QStringList{"&Install", "&Delete (off)", "I&nfo (off)"}));
  // Insert: the patch file is asked for and installed.
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
  ChooseFile(patch);
  w->pvgPatches->setFocus();
  QTest::keyClick(w->pvgPatches, Qt::Key_Insert);
  EXPECT_EQ(w->State(), pis_Uploading);
  for (QAction* a : {w->aInstall, w->aDelete, w->aInfo}) EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
  WaitWhileUploading();
  ASSERT_EQ(w->PatchList().size(), 1u);
  w->pvgPatches->SetSelectionAndCurrentCell(0, 0);
  // "I&nfo" from the pop-up shows the description.
  QString shown;
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {
    if (auto* info = qobject_cast<TdlgPatchInfo*>(d)) shown = info->mInfo->toPlainText();
    return int(QDialog::Accepted);
  });
  EXPECT_EQ(PopUp(*w, QStringLiteral("I&nfo")), (QStringList{"&Install", "&Delete", "I&nfo"}));
  EXPECT_EQ(shown, QStringLiteral("velm-fix-1.0-3"));
  // Delete: asked and removed.
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
  w->pvgPatches->setFocus();
  const int before = int(SuppressedMessages().size());
  QTest::keyClick(w->pvgPatches, Qt::Key_Delete);
  EXPECT_EQ(SuppressedMessages().mid(before), QStringList{QStringLiteral("Do you want to delete this patch?")});
  EXPECT_TRUE(w->PatchList().empty());
  // A cancelled file dialog installs nothing.
  qtvcl::DialogRunner::PushScript([](QDialog*) { return int(QDialog::Rejected); });
  PopUp(*w, QStringLiteral("&Install"));
  EXPECT_EQ(w->State(), pis_Initial);
  EXPECT_TRUE(w->PatchList().empty());
}

TEST_F(PatchManager, AnUploadThatFailsShowsItsError) {
  const QString broken = dir.filePath(QStringLiteral("broken.patch"));
  QFile f(broken);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("not a package");
  f.close();
  ChooseFile(broken);
  w->btnInstall->click();
  WaitWhileUploading();
  EXPECT_EQ(w->State(), pis_Error);
  EXPECT_FALSE(w->lblState->text().isEmpty());
  EXPECT_TRUE(w->PatchList().empty());
  EXPECT_EQ(TfrmPatches::InstalledText(0), QStringLiteral("Not applied"));
}

// A library failure while a patch is removed or its description read (here the call's error
// reply, which the library takes for a lost connection) leaves the window usable: no hourglass,
// Install enabled; the window opened again once the connection is back still lists the patch.
TEST_F(PatchManager, ALibraryFailureOfDeleteOrInfoLeavesTheCommandsUsable) {
  ChooseFile(patch);
  w->btnInstall->click();
  WaitWhileUploading();
  ASSERT_EQ(w->PatchList().size(), 1u);
  struct Case {
    const char* fault;
    QPushButton* TfrmPatches::*button;
  } cases[] = {{"error:0x00120002=3", &TfrmPatches::btnDelete}, {"error:0x00120005=3", &TfrmPatches::btnInfo}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    // The window as the administrator opens it, once the system answers again.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          w = std::make_unique<TfrmPatches>();
          w->show();
          return w->PatchList().size() == 1u;
        },
        30000));
    ASSERT_TRUE(system->sim->configure("faults", c.fault));
    w->pvgPatches->SetSelectionAndCurrentCell(0, 0);
    QPushButton* button = (*w).*c.button;
    ASSERT_TRUE(button->isEnabled());
    int infoDialogs = 0;
    qtvcl::DialogRunner::PushScript([&](QDialog*) {
      ++infoDialogs;
      return int(QDialog::Accepted);
    });
    button->click();
    qtvcl::DialogRunner::ClearScript();
    system->sim->model().clear_faults();
    EXPECT_EQ(w->State(), pis_Initial);
    EXPECT_NE(w->cursor().shape(), Qt::WaitCursor);
    EXPECT_TRUE(w->btnInstall->isEnabled());
    EXPECT_TRUE(w->aInstall->isEnabled());
    EXPECT_EQ(infoDialogs, 0);
  }
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        w = std::make_unique<TfrmPatches>();
        w->show();
        return w->DataReady();
      },
      30000));
  EXPECT_EQ(w->PatchList().size(), 1u);
}

// Two windows transfer at once: the language pack wizard, closed while the system extracts its
// package, stops its own work only (the extraction under way is the system's); the patch whose
// upload waits meanwhile is installed.
TEST_F(PatchManager, AnotherWindowsCancelLeavesThePatchUploadGoing) {
  const std::string d = dir.path().toStdString();
  const auto build = [&](const char* name, const char* body) {
    QFile spec(dir.filePath(QStringLiteral("%1.spec").arg(QLatin1String(name))));
    EXPECT_TRUE(spec.open(QIODevice::WriteOnly));
    spec.write(QStringLiteral("Name: %1\nVersion: 2.0\nRelease: 1\nSummary: Test\nLicense: Proprietary\nBuildArch: noarch\n")
                   .arg(QLatin1String(name))
                   .toUtf8());
    spec.write(body);
    spec.close();
    const std::string cmd = "rpmbuild -bb --quiet --define '_topdir " + d + "/rpm' --define '_dbpath " + d +
                            "/rpm' --define '_build_id_links none' --define '_binary_payload w0.ufdio' " +
                            spec.fileName().toStdString() + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return dir.filePath(QStringLiteral("rpm/RPMS/noarch/%1-2.0-1.noarch.rpm").arg(QLatin1String(name)));
  };
  const QString lang = build("velm-lang-nl", "Group: lp_version=0\n%description\nDutch.\n%files\n");
  // Three portions of an upload.
  const QString bigPatch = dir.filePath(QStringLiteral("big-8.patch"));
  ASSERT_TRUE(QFile::copy(build("velm-big", "%description\nBig.\n%install\nmkdir -p %{buildroot}/opt/velm\n"
                                            "head -c 40000000 /dev/zero > %{buildroot}/opt/velm/big\n%files\n/opt/velm/big\n"),
                          bigPatch));
  // The system takes its time over the extraction.
  ASSERT_TRUE(system->sim->configure("faults", "slow:0x03070006=3000"));
  auto wizard = TdlgInstallWiz::CreateWizard(nullptr, std::make_unique<TInstallLangDecorator>());
  wizard->show();
  wizard->edRPMFileName->setText(lang);
  wizard->btnNext->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return wizard->ProgressState == lwsExtracting; }, 30000)) << wizard->ProgressState;
  // The library serves one call at a time: the patch's upload starts and waits behind the
  // extraction. A transfer resets the last progress when it starts: that marks its start here.
  LastNotified = 7;
  ChooseFile(bigPatch);
  w->btnInstall->click();
  ASSERT_EQ(w->State(), pis_Uploading);
  ASSERT_TRUE(QTest::qWaitFor([&] { return LastNotified == -1; }, 30000));
  ASSERT_EQ(wizard->ProgressState, lwsExtracting);
  const int before = int(SuppressedMessages().size());
  QTest::keyClick(wizard.get(), Qt::Key_Escape);
  EXPECT_EQ(SuppressedMessages().mid(before), QStringList{QStringLiteral("Do you want to terminate package installation?")});
  EXPECT_FALSE(wizard->isVisible());
  WaitWhileUploading();
  EXPECT_EQ(w->State(), pis_Initial) << w->lblState->text().toStdString();
  ASSERT_EQ(w->PatchList().size(), 1u);
  EXPECT_EQ(w->PatchList()[0].Name, QStringLiteral("big-8.patch"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return wizard->ProgressState == lwsFinished; }, 30000));
  EXPECT_FALSE(wizard->lblDone->isVisibleTo(wizard.get()));  // a closed wizard reports nothing
  system->sim->model().clear_faults();
}

TEST_F(PatchManager, Picture) {
  ChooseFile(patch);
  w->btnInstall->click();
  WaitWhileUploading();
  ASSERT_EQ(w->PatchList().size(), 1u);
  // The time stamp varies: a fixed row for the picture.
  const_cast<TPatchRow&>(w->PatchList()[0]).Stamp = 0;
  w->pvgPatches->UpdateRowCount();
  w->btnRestart->setVisible(true);
  screenpicture::Settle(200);
  screenpicture::Compare(w->grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("patch-manager"));
}

}  // namespace
