// The call-group model against velmsim (127.0.215.1): the demonstration system's call-group
// services each have their group, and agent scripts reach the system's file area through the
// library; a failed upload is reported and not tried again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <fstream>
#include <memory>
#include <sstream>

#include "core/ServerRecords.h"
#include "ACDDef.h"
#include "core/CADTemplates.h"
#include "core/CentralLists.h"
#include "core/MessageDlg.h"
#include "core/VelmConnection.h"
#include "CADCodeListImport_Dlg.h"
#include "CADConfig.h"
#include "grid/StrictVelmControls.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridEditors.h"
#include "qtvcl/DialogRunner.h"
#include "core/SystemServices.h"
#include "sim/Sim_Demo.h"
#include "sim/Sim_Files.h"
#include "sim/Sim_Fixture.h"
#include "sim/Velmsim.h"
#include "../../../sim/SimTestSupport.h"
#include "CoreLogin.h"
#include "CoreTestEnvironment.h"

using namespace KDB_Acd;

namespace {

// The same value is given to the simulator as its admin password and to CoreLogin, so the login in
// SetUp depends on both using this constant.
constexpr const char* kPassword = "CallGroups-Test-Pw1";
// The file-manager area in which remote() looks. The script test only finds its uploads if the
// uploader writes to this same area.
constexpr int kAcdScriptArea = 33;

::testing::Environment* const cgs_env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment);

// Gives each test its own freshly seeded system and login, so changes one test stores are not seen
// by the next. The window tests further down run on the same fixture under an alias.
class CallGroupsSystem : public ::testing::Test {
protected:
  // The order matters: the system must be up and seeded before the login, and the central lists
  // are installed before it but loaded after it, once there is a connection to read through. A
  // failing ASSERT leaves SetUp early; gtest then skips the test body but still runs TearDown.
  void SetUp() override {
    Velmsim_Options o;
    o.address = loopback((215u << 8) | 1u);
    o.admin_password = kPassword;
    o.system_type = 1;
    system = std::make_unique<Sim_Fixture>(o);
    ASSERT_TRUE(sim_seed_demo(*system->sim).seeded);
    InstallCentralLists();
    ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.215.1"), QStringLiteral("admin"), QLatin1String(kPassword)));
    InitGlobalClasses();
    LoadCentralLists();
  }
  // Undoes SetUp backwards: the global classes go while the connection still exists, and the
  // connection is closed before the simulator behind it is destroyed.
  void TearDown() override {
    FreeGlobalClasses();
    disconnect_from_velm();
    system.reset();
  }
  // Reads the simulator's folder on disk directly, so an upload is checked without relying on the
  // library that made it. The result hangs on the state of f, not of s: a file that cannot be
  // opened gives "<missing>", while an empty one gives an empty string.
  std::string remote(const std::string& name) const {
    std::ifstream f(system->sim->files().area_folder(Sim_Files::kFileManager, kAcdScriptArea) + "/" + name,
                    std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return f ? s.str() : std::string("<missing>");
  }
  // Held by pointer so that SetUp can build it from its options and TearDown can choose the moment
  // it ends.
  std::unique_ptr<Sim_Fixture> system;
};

TEST_F(CallGroupsSystem, EveryDemoCallGroupServiceHasItsGroup) {
  TVelmACDConfig wc;
  ASSERT_TRUE(wc.Velm_LoadConfig());
  const TVelmSystemServiceList& services = *CentralLists().SystemServices;
  int callGroups = 0;
  for (int i = 0; i < services.Count(); ++i) {
    const TVelmSystemService* s = services[i];
    if (!IsACDServiceKind(s->ServiceType)) continue;
    ++callGroups;
    // A group is found by both halves of the service's plan ID, box and database.
    const TACDGroup* g = wc.GetACDGroupByServiceID(s->PlanID.boxID, s->PlanID.dbID);
    ASSERT_NE(g, nullptr) << s->PlanName.toStdString();
    EXPECT_EQ(g->general->description, s->PlanName);
    EXPECT_EQ(g->inbound_DIDs->Count(), 1);
  }
  // Guards the loop above, which would pass without checking anything if no service counted as a
  // call-group service.
  EXPECT_EQ(callGroups, 3);
  // Every service was found to have a group; equal counts add that no group is left over without
  // one.
  EXPECT_EQ(wc.ACDConfig()->groups->Count(), callGroups);
  // Nothing to drop: every group's service is a call-group service.
  wc.DeleteUnreferencedGroups(ACDServiceRefs(services));
  EXPECT_EQ(wc.ACDConfig()->groups->Count(), callGroups);
}

TEST_F(CallGroupsSystem, AgentScriptsReachTheSystemsFileArea) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("caller.html"));
  {
    // The inner block closes the file, so its bytes are on disk before the uploader reads it.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<p>first</p>");
  }
  TVelmACDConfig wc;
  ASSERT_TRUE(wc.Velm_LoadConfig());
  TScriptTemplate* t = wc.GetAgentScriptTemplateById(1);
  ASSERT_NE(t, nullptr);
  t->path = file;
  wc.ScriptFileUploader().AddTemplateToUploadQue(1);
  wc.ScriptFileUploader().ResetTempFlags();
  ASSERT_TRUE(wc.ScriptFileUploader().UploadFiles()) << wc.ScriptFileUploader().ErrorMessages().join(QLatin1Char('\n')).toStdString();
  // The remote directory is named after the template's id, 1, and the file keeps its local name.
  EXPECT_EQ(remote("1/caller.html"), "<p>first</p>");
  EXPECT_EQ(remote("1.upload/caller.html"), "<missing>") << "staged under a temporary name, then renamed";

  // A file that vanished: reported, not kept queued, the system's copy untouched.
  t->path = dir.filePath(QStringLiteral("gone.html"));
  wc.ScriptFileUploader().AddTemplateToUploadQue(1);
  // gone.html was never created, so there is nothing to read locally. The earlier upload must
  // survive this, which the remote() check below confirms.
  EXPECT_FALSE(wc.ScriptFileUploader().UploadFiles(SystemScriptFileArea(), false));
  EXPECT_EQ(wc.ScriptFileUploader().TemplatesForUpload().Count(), 0);
  EXPECT_EQ(remote("1/caller.html"), "<p>first</p>");

  // Deleted: the directory goes.
  wc.ScriptFileUploader().AddTemplateToDeleteQue(1);
  // The template's path still names the absent gone.html; deletion has to work without a local
  // file.
  ASSERT_TRUE(wc.ScriptFileUploader().UploadFiles(SystemScriptFileArea(), false));
  EXPECT_EQ(remote("1/caller.html"), "<missing>");
}

// ---- the "Call Attached Data" window against the system ------------------------------------------

using CallAttachedData = CallGroupsSystem;

// Sends one press and release per character, carrying the text itself with key code 0, so
// characters such as U+00E9 arrive whatever the keyboard layout. Going one at a time also puts any
// length limit to work on each keystroke, as it is for a user.
void TypeChars(QWidget* w, const QString& text) {
  for (QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &release);
  }
}

// Clicks the button a tool bar shows for the action instead of triggering the action, so a
// disabled button does nothing here either. If the action opens a modal dialog, the call returns
// only after that dialog closes. A failing ASSERT leaves just this helper; the calling test
// carries on.
void ClickBar(QWidget& w, QAction* a) {
  QWidget* button = nullptr;
  for (QToolBar* bar : w.findChildren<QToolBar*>())
    if (QWidget* b = bar->widgetForAction(a)) button = b;
  ASSERT_NE(button, nullptr) << a->text().toStdString();
  QTest::mouseClick(button, Qt::LeftButton);
  QCoreApplication::processEvents();
}

// The cell's editor, opened with a click and F2.
template <class T>
T* CellEditor(VelmGrid::TVedavoGrid* g, int dataRow, int tag) {
  // Outstanding events are handled first, so that the cell's rectangle is taken after pending
  // layout work.
  QCoreApplication::processEvents();
  g->setFocus(Qt::MouseFocusReason);
  QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(tag, g->DataRowToGridRow(dataRow)).center());
  QTest::keyClick(g, Qt::Key_F2);
  QCoreApplication::processEvents();
  auto* editor = dynamic_cast<VelmGrid::TVedavoGridInCellControlEditor*>(g->CurrentCellEditor());
  // Null when no editor is open or when its control is not a T; the callers assert on it.
  return editor && g->EditorMode() ? qobject_cast<T*>(editor->CurrentControl()) : nullptr;
}

// Ctrl+A selects the old text so that the first typed character replaces it, and Return commits.
// An empty text would type nothing and so leave the old value. The editor pointer should not be
// used after Return, as the grid may have closed it.
void TypeIntoCell(VelmGrid::TVedavoGrid* g, int dataRow, int tag, const QString& text) {
  auto* e = CellEditor<QLineEdit>(g, dataRow, tag);
  ASSERT_NE(e, nullptr) << tag;
  QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
  TypeChars(e, text);
  QTest::keyClick(e, Qt::Key_Return);
  QCoreApplication::processEvents();
}

void PickInCell(VelmGrid::TVedavoGrid* g, int dataRow, int tag, const QString& text) {
  auto* combo = CellEditor<QComboBox>(g, dataRow, tag);
  ASSERT_NE(combo, nullptr) << tag;
  const int at = combo->findText(text);
  ASSERT_GE(at, 0) << text.toStdString();
  // Home moves to entry 0 and each Down moves one further, so an entry at index 2 takes Home,
  // Down, Down. The choice thus passes through the editor's own key handling.
  QTest::keyClick(combo, Qt::Key_Home);
  for (int i = 0; i < at; ++i) QTest::keyClick(combo, Qt::Key_Down);
  QTest::keyClick(combo, Qt::Key_Return);
  QCoreApplication::processEvents();
}

// "Import..." on the tool bar: the file chosen in the open dialog, then "&Import".
void ImportFromTheToolBar(TfrmCADConfig& w, const QString& path) {
  // The answer is queued before the click because the file dialog is modal and would otherwise
  // wait for a user.
  qtvcl::DialogRunner::PushScript([path](QDialog* d) {
    if (auto* files = qobject_cast<QFileDialog*>(d)) files->selectFile(path);
    return int(QDialog::Accepted);
  });
  // The import window runs its own modal loop: "&Import" once it is up.
  bool imported = false;
  // ClickBar does not return while the import window is open, so the click on its button has to
  // come from a timer firing inside that window's loop.
  QTimer importWindow;
  importWindow.setInterval(20);
  QObject::connect(&importWindow, &QTimer::timeout, [&] {
    auto* dlg = qobject_cast<TfrmCADCodeListImport*>(QApplication::activeModalWidget());
    // Some other modal window, or none, is up: look again in 20 ms.
    if (!dlg) return;
    // Stopped before the click, so that no later timeout can press the button a second time.
    importWindow.stop();
    imported = true;
    QTest::mouseClick(dlg->btnApply, Qt::LeftButton);
  });
  importWindow.start();
  ClickBar(w, w.acImportList);
  EXPECT_TRUE(imported);
  EXPECT_EQ(qtvcl::DialogRunner::PendingAnswers(), 0);
}

// The file is closed on return, so the path can be read at once. It lasts only as long as dir,
// which the caller must keep alive.
QString WriteFile(const QTemporaryDir& dir, const char* name, const QByteArray& bytes) {
  const QString path = dir.filePath(QLatin1String(name));
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
  return path;
}

// The imported codes replace the old ones: a field's default follows the new code of its value
// (renaming it renames the default, removing it is refused), and no other code is taken for it.
TEST_F(CallAttachedData, AnImportLinksTheDefaultsToTheNewCodes) {
  TfrmCADConfig w;
  // Handed out in the order the test asks: the code list becomes "Reasons", then the template
  // "Survey". Once they run out the callback returns false, giving no name.
  QStringList names = {QStringLiteral("Reasons"), QStringLiteral("Survey")};
  w.OnInputName = [&names](const QString&, QString& value) {
    if (names.isEmpty()) return false;
    value = names.takeFirst();
    return true;
  };
  w.resize(1200, 600);
  w.show();
  QApplication::setActiveWindow(&w);
  w.pcCAD->setCurrentWidget(w.tsCodeList);
  ClickBar(w, w.acAddList);
  for (int i = 0; i < 3; ++i) ClickBar(w, w.acAddCode);
  // Rows 0, 1 and 2 get the codes A, B and C.
  for (int i = 0; i < 3; ++i) TypeIntoCell(w.pvgCodes, i, TfrmCADConfig::TAG_CODE_VALUE, QString(QChar('A' + i)));
  TCADCodeList* list = w.ShownCodeList();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->Count(), 3);

  w.pcCAD->setCurrentWidget(w.tsTemplates);
  ClickBar(w, w.acAddTemplate);
  ClickBar(w, w.acAddField);
  TCADTemplate* t = w.ShownTemplate();
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->Count(), 1);
  TypeIntoCell(w.pvgFields, 0, TfrmCADConfig::TAG_FIELDS_NAME, QStringLiteral("Reason"));
  PickInCell(w.pvgFields, 0, TfrmCADConfig::TAG_FIELDS_TYPE, QStringLiteral("List: Reasons"));
  PickInCell(w.pvgFields, 0, TfrmCADConfig::TAG_FIElDS_DEFAULT, QStringLiteral("B"));
  const TCADTemplateField* field = t->Items(0);
  ASSERT_EQ(field->DefaultValue(), QStringLiteral("B"));
  // The default is held as a link to the code object as well as by text, which is what lets
  // renames follow it.
  ASSERT_EQ(field->DefaultValueLink(), list->FindByCode(QStringLiteral("B")));

  QTemporaryDir dir;
  w.pcCAD->setCurrentWidget(w.tsCodeList);
  ImportFromTheToolBar(w, WriteFile(dir, "new.csv", "X,first\nB,second\nZ,third\n"));
  // Three codes, not six: the import replaced A, B and C.
  ASSERT_EQ(list->Count(), 3);
  EXPECT_EQ(list->Items(0)->Code(), QStringLiteral("X"));
  EXPECT_EQ(field->DefaultValueLink(), list->FindByCode(QStringLiteral("B"))) << "linked to the imported B";

  // Renaming the other codes leaves the default alone; renaming B renames it.
  TypeIntoCell(w.pvgCodes, 0, TfrmCADConfig::TAG_CODE_VALUE, QStringLiteral("X2"));
  // Rows follow the file's order, so X is row 0, B row 1 and Z row 2.
  TypeIntoCell(w.pvgCodes, 2, TfrmCADConfig::TAG_CODE_VALUE, QStringLiteral("Z2"));
  EXPECT_EQ(field->DefaultValue(), QStringLiteral("B"));
  TypeIntoCell(w.pvgCodes, 1, TfrmCADConfig::TAG_CODE_VALUE, QStringLiteral("B2"));
  EXPECT_EQ(field->DefaultValue(), QStringLiteral("B2"));
  // X2 may go; B2 may not.
  const int before = int(SuppressedMessages().size());
  QTest::mouseClick(w.pvgCodes->viewport(), Qt::LeftButton, {},
                    w.pvgCodes->CellRect(TfrmCADConfig::TAG_CODE_VALUE, w.pvgCodes->DataRowToGridRow(0)).center());
  ClickBar(w, w.acRemoveCode);
  ASSERT_EQ(list->Count(), 2);
  EXPECT_EQ(int(SuppressedMessages().size()), before) << "no refusal";
  // With X2 gone, B2 has moved up to row 0, so the same cell is clicked again.
  QTest::mouseClick(w.pvgCodes->viewport(), Qt::LeftButton, {},
                    w.pvgCodes->CellRect(TfrmCADConfig::TAG_CODE_VALUE, w.pvgCodes->DataRowToGridRow(0)).center());
  ClickBar(w, w.acRemoveCode);
  EXPECT_EQ(list->Count(), 2);
  EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("Code \"B2\" is used as Default Value in Template \"Survey\""));

  // An import without the default's value leaves it unlinked (its text kept).
  ImportFromTheToolBar(w, WriteFile(dir, "other.csv", "Q,only\n"));
  // Unlike removing a single code, an import is not refused for dropping a code in use.
  EXPECT_EQ(field->DefaultValueLink(), nullptr);
  EXPECT_EQ(field->DefaultValue(), QStringLiteral("B2"));
}

// Texts longer than the system takes cannot be given: the title is held to 256 UTF-8 bytes while
// typed, imported codes are shortened (and said to be), and Apply stores it all with the
// connection kept; "Export..." writes the file chosen in its dialog.
TEST_F(CallAttachedData, LongTextsAreHeldToWhatTheSystemTakes) {
  QTemporaryDir dir;
  // U+00E9 takes two bytes in UTF-8, so limits in bytes and in characters differ by a factor of
  // two here.
  const QString longCode = QString(150, QChar(0x00E9));  // 300 bytes
  const QString title = QString(128, QChar(0x00E9));      // what 200 typed fit in 256 bytes
  {
    // The block ends this window before a second one reads the data back, so nothing can come from
    // its memory.
    TfrmCADConfig w;
    QStringList names = {QStringLiteral("Long"), QStringLiteral("Wide")};
    w.OnInputName = [&names](const QString&, QString& value) {
      if (names.isEmpty()) return false;
      value = names.takeFirst();
      return true;
    };
    w.resize(1200, 600);
    w.show();
    QApplication::setActiveWindow(&w);
    w.pcCAD->setCurrentWidget(w.tsTemplates);
    ClickBar(w, w.acAddTemplate);
    ASSERT_NE(w.ShownTemplate(), nullptr);
    w.edTitle->setFocus();
    QTest::keyClick(w.edTitle, Qt::Key_A, Qt::ControlModifier);
    // 200 characters would be 400 bytes; those after the 128th must be turned away.
    TypeChars(w.edTitle, QString(200, QChar(0x00E9)));
    EXPECT_EQ(w.edTitle->text(), title);
    EXPECT_EQ(w.ShownTemplate()->Title(), title);

    w.pcCAD->setCurrentWidget(w.tsCodeList);
    ClickBar(w, w.acAddList);
    ImportFromTheToolBar(w, WriteFile(dir, "long.csv", (longCode + QStringLiteral(",d\n")).toUtf8()));
    ASSERT_EQ(w.ShownCodeList()->Count(), 1);
    EXPECT_EQ(w.ShownCodeList()->Items(0)->Code(), longCode.left(128));
    // The count is 1 because only the code was too long; the description "d" fits.
    EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("1 value(s) longer than 256 bytes were shortened."));

    const QString out = dir.filePath(QStringLiteral("out.csv"));
    qtvcl::DialogRunner::PushScript([&out](QDialog* d) {
      auto* files = qobject_cast<QFileDialog*>(d);
      EXPECT_NE(files, nullptr);
      if (!files) return int(QDialog::Rejected);
      EXPECT_EQ(files->acceptMode(), QFileDialog::AcceptSave);
      files->selectFile(out);
      return int(QDialog::Accepted);
    });
    ClickBar(w, w.acExportList);
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The export starts with a UTF-8 byte order mark and ends its line with CR LF, though the
    // imported file had neither.
    EXPECT_EQ(f.readAll(), QByteArray("\xEF\xBB\xBF") + (longCode.left(128) + QStringLiteral(",d\r\n")).toUtf8());

    ASSERT_TRUE(w.btnApply->isEnabled());
    QTest::mouseClick(w.btnApply, Qt::LeftButton);
    EXPECT_FALSE(ConnectionBroken());
    // No pending change after Apply means all of it was stored; the messages are printed if not.
    EXPECT_FALSE(w.SomethingChanged()) << SuppressedMessages().join(QLatin1Char('\n')).toStdString();
  }
  // Read back from the system.
  TfrmCADConfig again;
  // Without this flag the loop would pass silently if the template had never been stored.
  bool found = false;
  for (int i = 0; i < again.Templates().Count(); ++i)
    if (again.Templates().Templates(i)->Name() == QStringLiteral("Long")) {
      found = true;
      EXPECT_EQ(again.Templates().Templates(i)->Title(), title);
    }
  EXPECT_TRUE(found);
  found = false;
  for (int i = 0; i < again.CodeLists().Count(); ++i)
    if (again.CodeLists().CodeLists(i)->Name() == QStringLiteral("Wide")) {
      found = true;
      ASSERT_EQ(again.CodeLists().CodeLists(i)->Count(), 1);
      EXPECT_EQ(again.CodeLists().CodeLists(i)->Items(0)->Code(), longCode.left(128));
    }
  EXPECT_TRUE(found);
}

}  // namespace
