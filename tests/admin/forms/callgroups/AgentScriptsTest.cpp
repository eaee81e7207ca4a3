// The agent-script template windows offscreen, through their UI-test wrappers, without a system
// (the editor's download fails silently and it works on the workstation's file): list, editor,
// versions, validation, keys and the preview (shown without scripts or outside access), and
// their pictures (VELM_UPDATE_SCREENS=1 writes them anew).
#include <gtest/gtest.h>

#include "ScreenPicture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QFile>
#include <QFileDialog>
#include <QFont>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>
#include <memory>
#include <tuple>

#include "core/ServerRecords.h"
#include "ACDDef.h"
#include "ACDScriptKeys.h"
#include "AgentScripts.h"
#include "CallGroupsWrappers.h"
#include "KDBMirror_Acd.h"
#include "grid/StrictVelmControls.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridColumns.h"
#include "grid/VedavoGridMediator.h"
#include "qtvcl/DialogRunner.h"
#include "qtvcl/MessageBus.h"
#include "utc/VelmDialog.h"
#include "utc/UTCWrapper.h"

using namespace KDB_Acd;

namespace {

// The test environment (application, fixed style and font) is CallGroupsDialogsTest.cpp's.

struct Req {
  // Every test action goes through the wrapper found for the widget's class, so
  // RegisterCallGroupsWrappers must have run first, as SetUp does.
  explicit Req(QWidget* w) : wrapper(WrapperManager()->GetWrapper(w)) {}
  // The comma runs call first, which hands the request over; only then does UTCSet act on it. All
  // the helpers below follow this order. A named value travels in p2, while for table commands p2
  // is the column and p3 the value.
  bool set(const char* name, const QString& v) { return call(utc_set, name, v, {}), wrapper->UTCSet(); }
  QString get(const char* name) { return call(utc_get, name, {}, {}), wrapper->UTCGet(); }
  int command(const char* name) { return call(utc_command, name, {}, {}), wrapper->UTCCommand(); }
  bool tableSet(const char* col, const QString& v) { return call(utc_table_set, "", col, v), wrapper->UTCTableSet(); }
  QString tableGet(const char* col) { return call(utc_table_get, "", col, {}), wrapper->UTCTableGet(); }
  bool tableFind(const char* col, const QString& v) { return call(utc_table_find, "", col, v), wrapper->UTCTableFind(); }
  // Clears the whole request first, so nothing of the previous command is left in it. The request
  // is a member because the wrapper gets its address and the UTC call that uses it comes after
  // this method has returned.
  void call(int cmd, const char* name, const QString& p2, const QString& p3) {
    r = {};
    r.command = cmd;
    r.name = name;
    r.p2 = p2.toUtf8();
    r.p3 = p3.toUtf8();
    wrapper->SetParams(&r);
  }
  std::unique_ptr<TUTCGenericWrapper> wrapper;
  TUTCRequest r;
};

// Types each character as a key press of its own (QTest has keys for ASCII letters only).
void TypeChars(QWidget* w, const QString& text) {
  // The key code is 0 and only the event's text carries the character. sendEvent delivers at once,
  // so an edit applies its length limit after each character, as with a real typist.
  for (QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &release);
  }
}

// Low byte first and without a byte order mark: "<" becomes 3C 00. The template page is written in
// this form.
QByteArray utf16le(const QString& s) {
  QByteArray b;
  for (QChar c : s) b.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
  return b;
}

// Gives each test a configuration with the templates T0, T1 and T3, all on one page file in a
// temporary folder. The folder is declared before the configuration and so is removed after it.
class AgentScripts : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterCallGroupsWrappers();
    file = dir.filePath(QStringLiteral("page.new.html"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The page has two keys, Name and Account, to be filled with samples, and a script and an
    // outside image that the preview must neither run nor fetch.
    f.write(utf16le(QStringLiteral("<h1>Caller <%=Name%></h1><script>alert(1)</script><img src=\"http://example.invalid/x.png\"><p><%=Account%></p>")));
    f.close();
    // Id 2 is left out on purpose as a gap. Positions and ids therefore differ: item 1 is T1, but
    // item 2 is T3.
    for (int id : {0, 1, 3}) add(id, QStringLiteral("T%1").arg(id));
    // The model's snapshot: as loaded from the system.
    std::unique_ptr<TACDConfig> same(TACDConfig::CreateCopy(*wc.ACDConfig(), nullptr));
    wc.InternalMergeACDConfigs(*same, {});
  }
  // The list takes over the template through release, so the pointer returned is only borrowed.
  // Version 5 is the base from which the editor test counts.
  TScriptTemplate* add(int id, const QString& name) {
    std::unique_ptr<TScriptTemplate> t(TScriptTemplate::CreateInstance(nullptr));
    t->id = id;
    t->name = name;
    t->version = 5;
    t->path = file;
    TScriptTemplate* raw = t.get();
    EXPECT_GE(wc.ACDConfig()->templates->Add(t.release()), 0);
    return raw;
  }
  QTemporaryDir dir;
  QString file;
  TVelmACDConfig wc;
};

// With the ids 0, 1 and 3 taken, the gap 2 is given and not 4; an empty list starts at 0.
TEST_F(AgentScripts, UniqueIds) {
  EXPECT_EQ(GetUniqueTemplateID(*wc.ACDConfig()->templates), 2);
  std::unique_ptr<TScriptTemplateList> none(TScriptTemplateList::CreateInstance(nullptr, 256));
  EXPECT_EQ(GetUniqueTemplateID(*none), 0);
}

TEST_F(AgentScripts, ListAddsEditsDeletesAndQueuesOnOk) {
  // A group uses template 3: it cannot go.
  std::unique_ptr<TACDGroup> g(TACDGroup::CreateInstance(nullptr));
  // The link goes to the group and the group to the configuration, each by release. The list
  // window is created after that, with the reference already in place.
  std::unique_ptr<TScriptTemplateLink> link(TScriptTemplateLink::CreateInstance(nullptr));
  link->script_id = 3;
  ASSERT_GE(g->template_ids->Add(link.release()), 0);
  ASSERT_GE(wc.ACDConfig()->groups->Add(g.release()), 0);

  TfrmAgentScripts list(nullptr, &wc, nullptr);
  Req w(&list);
  ASSERT_TRUE(w.wrapper);
  EXPECT_EQ(w.get("Count"), QStringLiteral("3"));
  ASSERT_TRUE(w.set("Template", QStringLiteral("T3")));
  // The command returns 0 for a refused delete as well as for a done one, so the unchanged count
  // and the message are what show the refusal.
  EXPECT_EQ(w.command("Delete"), 0);
  EXPECT_EQ(w.get("Count"), QStringLiteral("3"));
  EXPECT_TRUE(SuppressedMessages().last().startsWith(QStringLiteral("Template can not be deleted as it is referenced")));

  ASSERT_TRUE(w.set("Template", QStringLiteral("T0")));
  EXPECT_EQ(w.command("Delete"), 0);
  // The selection moves on to the template that took the deleted one's place.
  EXPECT_EQ(list.lbTemplates->currentItem()->text(), QStringLiteral("T1"));

  // The click on Add runs the editor as a dialog and returns only when it is done, so the script
  // that works it must be pushed beforehand. Its return value is the dialog's result.
  qtvcl::DialogRunner::PushScript([](QDialog* d) {
    Req e(d);
    EXPECT_TRUE(e.set("Name", QStringLiteral("Fresh")));
    e.command("OK");
    return d->result();
  });
  list.btAdd->click();
  // Three less the deleted T0 plus the new one is three again; the new template stands last, after
  // T1 and T3.
  EXPECT_EQ(w.get("Count"), QStringLiteral("3"));
  EXPECT_EQ(list.EditedTemplates()->GetItem(2)->name, QStringLiteral("Fresh"));
  // Id 0 is free again in the edited list, but it is about to be queued for deletion. Giving it to
  // the new template would put one id into both the upload and the delete work.
  EXPECT_NE(list.EditedTemplates()->GetItem(2)->id, 0) << "not the id of the template deleted in this opening";
  EXPECT_EQ(wc.ACDConfig()->templates->Count(), 3) << "the model changes at OK";
  const int freshId = list.EditedTemplates()->GetItem(2)->id;

  EXPECT_EQ(w.command("OK"), 0);
  EXPECT_EQ(wc.ACDConfig()->templates->Count(), 3);
  // The count is three before and after OK, so it proves little; the uploader's queues show that
  // one template is new and that id 0 is to go.
  EXPECT_TRUE(wc.ScriptFileUploader().IsTemplateNew(freshId));
  EXPECT_TRUE(wc.ScriptFileUploader().TemplatesForDelete().Contains(0));
}

// The editor is given a copy of the list, and its OK writes into that copy. The model's own T1
// keeps version 5 and serves as the yardstick for the version checks.
TEST_F(AgentScripts, EditorVersionValidationAndKeys) {
  TScriptTemplate* t = wc.GetAgentScriptTemplateById(1);
  std::unique_ptr<TScriptTemplateList> edited(TScriptTemplateList::CreateInstance(nullptr, 256));
  edited->Assign(*wc.ACDConfig()->templates);
  TScriptTemplate* mine = edited->GetItem(1);
  {
    TfrmAgentScriptEdit e(nullptr, edited.get(), mine, &wc, false);
    Req w(&e);
    EXPECT_EQ(e.ScriptStatusLabel->text(), QStringLiteral("Script is not uploaded to Velm")) << "no system here";
    EXPECT_EQ(e.windowTitle(), QStringLiteral("Template : T1"));
    // tableFind makes the matching row current and tableSet then writes into it, so each find must
    // come directly before its set.
    ASSERT_TRUE(w.tableFind("Key", QStringLiteral("Account")));
    ASSERT_TRUE(w.tableSet("Sample", QStringLiteral("4711")));
    ASSERT_TRUE(w.tableFind("Key", QStringLiteral("Name")));
    // The markup is there to show how a sample enters the page: it is put in as HTML, so the
    // preview's plain text reads "Caller Ann" without the tags.
    ASSERT_TRUE(w.tableSet("Sample", QStringLiteral("<b>Ann</b>")));

    // Validation table: each a message and nothing stored.
    struct Bad {
      // A name of blanks only counts as missing. T3 belongs to another template in the list,
      // whereas T1 is the edited template's own name and so passes, letting the code checks below
      // have their turn.
      QString name;
      QStringList codes;  // user code, type pairs
      const char* message;
    } bad[] = {
        {QStringLiteral("   "), {}, "Please, specify Name"},
        {QStringLiteral("T3"), {}, "Duplicate template name. Please, specify unique Name."},
        {QStringLiteral("T1"), {QStringLiteral("A"), QStringLiteral("Busy"), QStringLiteral("A"), QStringLiteral("Fax")}, "Duplicate user code found."},
        {QStringLiteral("T1"), {QStringLiteral(""), QStringLiteral("Busy")}, "Please, specify User Code"},
        {QStringLiteral("T1"), {QStringLiteral("B"), QString()}, "Please, specify Code Type"},
    };
    // All cases run in the same open editor, so each sets its name and empties the result codes
    // left by the case before.
    for (const Bad& b : bad) {
      ASSERT_TRUE(w.set("Name", b.name));
      while (e.EditedTemplate()->result_codes->Count() > 0) e.EditedTemplate()->result_codes->Delete(0);
      for (int i = 0; i + 1 < b.codes.size(); i += 2) {
        EXPECT_EQ(w.command("AddCode"), 0);
        ASSERT_TRUE(w.tableSet("UserCode", b.codes[i]));
        // An empty type stands for a cell never touched, while an empty user code is written
        // explicitly.
        if (!b.codes[i + 1].isEmpty()) ASSERT_TRUE(w.tableSet("CodeType", b.codes[i + 1]));
      }
      // The result is reset by hand so that a value from earlier cannot be taken for this OK's
      // answer; mrNone afterwards means the window refused to close.
      e.setResult(mrNone);
      EXPECT_EQ(w.command("OK"), 0);
      EXPECT_EQ(e.result(), mrNone) << b.message;
      EXPECT_EQ(SuppressedMessages().last(), QLatin1String(b.message));
      EXPECT_EQ(mine->name, QStringLiteral("T1"));
    }
    while (e.EditedTemplate()->result_codes->Count() > 0) e.EditedTemplate()->result_codes->Delete(0);
    EXPECT_EQ(w.command("AddCode"), 0);
    ASSERT_TRUE(w.tableSet("UserCode", QStringLiteral("OK1")));
    // The command reports success for an unknown type too, so the cell must be read back to see
    // that no type was set.
    ASSERT_TRUE(w.tableSet("CodeType", QStringLiteral("no such group")));
    EXPECT_EQ(w.tableGet("CodeType"), QString()) << "a typo is no kind";
    ASSERT_TRUE(w.tableSet("CodeType", QStringLiteral("Success")));
    EXPECT_EQ(w.tableGet("CodeType"), QStringLiteral("Success"));

    // The preview: page_.html in the window's own folder, keys filled, shown without scripts.
    const QString preview = e.WritePreview();
    // Of page.new.html only the part before the first dot goes into the preview's name: page, then
    // _.html.
    EXPECT_TRUE(preview.endsWith(QStringLiteral("/page_.html"))) << preview.toStdString();
    // The preview must not be written beside the user's template file.
    EXPECT_NE(preview.left(preview.lastIndexOf(QLatin1Char('/'))), QFileInfo(file).absolutePath());
    TfrmAgentScriptTest view(nullptr, preview);
    const QString shown = view.WebBrowser->toPlainText();
    EXPECT_TRUE(shown.contains(QStringLiteral("Caller Ann"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("4711")));
    EXPECT_FALSE(view.WebBrowser->loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("http://example.invalid/x.png"))).isValid());
    // This file does exist on disk, so an invalid result means that the viewer refuses local
    // files, not that it failed to find one.
    EXPECT_FALSE(view.WebBrowser->loadResource(QTextDocument::ImageResource, QUrl::fromLocalFile(file)).isValid());

    ASSERT_TRUE(w.set("Name", QStringLiteral("T1 ")));  // differs from "T1": no duplicate
    e.setResult(mrNone);
    w.command("OK");
    EXPECT_EQ(e.result(), mrOk);
  }
  // The first OK takes the copy from 5 to 6, while the model's template still has 5.
  EXPECT_EQ(mine->version, t->version + 1);
  EXPECT_EQ(mine->name, QStringLiteral("T1 "));
  ASSERT_EQ(mine->test_values->Count(), 2);
  // Account was typed first but is stored second: the samples follow the order of the keys in the
  // page, where Name comes first.
  EXPECT_EQ(mine->test_values->GetItem(1)->value, QStringLiteral("4711"));
  EXPECT_FALSE(wc.ScriptFileUploader().HasWork()) << "the file did not change";
  {
    // A second OK before Apply: the version stays.
    TfrmAgentScriptEdit e(nullptr, edited.get(), mine, &wc, false);
    // A newly opened editor takes its samples back from the test values that the first OK stored.
    EXPECT_EQ(e.KeysParser().AKeys().GetKey(QStringLiteral("Account")), QStringLiteral("4711"));
    // It is the same path as before, yet choosing it again counts as a new file, since its content
    // may have changed.
    e.SelectFile(file);
    e.btOK->click();
    EXPECT_EQ(e.result(), mrOk);
  }
  // The copy is already one ahead of the model, 6 against 5, so another OK does not raise it to 7.
  EXPECT_EQ(mine->version, t->version + 1);
  EXPECT_TRUE(wc.ScriptFileUploader().TemplatesForUpload().Contains(1)) << "a new file is queued";
}

// The keys and controls a user meets: Ins and Del on the list and on the result codes, the code
// type chosen from its list, a missing type pointed out in its own cell, the description kept to
// 255 characters while typing and the title's label following its check box.
TEST_F(AgentScripts, KeysListsAndLimitsOfTheWindows) {
  {
    TfrmAgentScripts list(nullptr, &wc, nullptr);
    list.show();
    // Qt gives the keyboard focus only within the active window, and offscreen nobody else
    // activates one.
    QApplication::setActiveWindow(&list);
    list.lbTemplates->setFocus();
    list.lbTemplates->setCurrentRow(0);
    QTest::keyClick(list.lbTemplates, Qt::Key_Delete);
    EXPECT_EQ(list.lbTemplates->count(), 2);
    // The counter proves that Ins really opened the editor; the list alone could not, as a
    // cancelled editor adds nothing and the count stays at 2.
    int opened = 0;
    qtvcl::DialogRunner::PushScript([&opened](QDialog*) {
      ++opened;
      return int(mrCancel);
    });
    QTest::keyClick(list.lbTemplates, Qt::Key_Insert);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(list.lbTemplates->count(), 2);
  }
  TScriptTemplate* t = wc.GetAgentScriptTemplateById(1);
  // Must be set before the editor is created, which takes the check box's state from it; the
  // title's label then starts disabled.
  t->open_window = false;
  TfrmAgentScriptEdit e(nullptr, wc.ACDConfig()->templates, t, &wc, false);
  e.resize(480, 420);
  e.show();
  QApplication::setActiveWindow(&e);
  EXPECT_FALSE(e.lblTitle->isEnabled());
  // The click is aimed at the box at the left edge, because the middle of a wide check box may lie
  // beyond its text and would not toggle it.
  QTest::mouseClick(e.chkOpenWindow, Qt::LeftButton, {}, QPoint(6, e.chkOpenWindow->height() / 2));
  EXPECT_TRUE(e.lblTitle->isEnabled());
  EXPECT_TRUE(e.edTitle->isEnabled());
  e.edDesc->setFocus();
  // One byte per letter, so characters and bytes give the same limit here: 255 of the 300 are
  // kept.
  QTest::keyClicks(e.edDesc, QString(300, QLatin1Char('d')));
  EXPECT_EQ(e.edDesc->toPlainText().size(), 255);

  // The result codes are on the second page, which must be showing before its grid can take focus
  // and keys.
  e.pcPages->setCurrentIndex(1);
  e.pvgResultCodes->setFocus();
  QTest::keyClick(e.pvgResultCodes, Qt::Key_Insert);
  QTest::keyClick(e.pvgResultCodes, Qt::Key_Insert);
  ASSERT_EQ(e.EditedTemplate()->result_codes->Count(), 2);
  // The type of the second code, from its list.
  QTest::keyClick(e.pvgResultCodes, Qt::Key_Right);
  QTest::keyClick(e.pvgResultCodes, Qt::Key_F2);
  ASSERT_TRUE(e.cbResultCodeType->isVisible());
  // With nothing chosen the index is -1, so the first Down leads to entry 0 and the next to entry
  // 1.
  EXPECT_EQ(e.cbResultCodeType->currentIndex(), -1) << "no kind yet";
  QTest::keyClick(e.cbResultCodeType, Qt::Key_Down);  // the first kind
  QTest::keyClick(e.cbResultCodeType, Qt::Key_Down);  // the second
  QTest::keyClick(e.cbResultCodeType, Qt::Key_Return);
  const TScriptResultCode* second = e.EditedTemplate()->result_codes->GetItem(1);
  // The list counts from 0 and the groups from 1: entry 1 is stored as group 2.
  EXPECT_EQ(int(second->result_group), 2);
  // The first code has no type: OK points at its type cell.
  e.EditedTemplate()->result_codes->GetItem(0)->short_name = QStringLiteral("A");
  // Both codes get different names so that neither the missing-code check nor the duplicate check
  // answers before the type check.
  e.EditedTemplate()->result_codes->GetItem(1)->short_name = QStringLiteral("B");
  e.btOK->click();
  EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("Please, specify Code Type"));
  // The second code was the current one, so row 0 shows that OK moved the grid to the faulty row;
  // tag 1 is the type column.
  EXPECT_EQ(e.pvgResultCodes->DataRow(), 0);
  ASSERT_NE(e.pvgResultCodes->CurrentColumn(), nullptr);
  EXPECT_EQ(e.pvgResultCodes->CurrentColumn()->Tag(), 1);
  // Del removes the current code.
  e.pvgResultCodes->setFocus();
  // Acts on the row that OK has just made current, the first one, so B is what remains.
  QTest::keyClick(e.pvgResultCodes, Qt::Key_Delete);
  ASSERT_EQ(e.EditedTemplate()->result_codes->Count(), 1);
  EXPECT_EQ(e.EditedTemplate()->result_codes->GetItem(0)->short_name, QStringLiteral("B"));
}

// Only the list's OK keeps the upload the editor queued for a new file: Cancel, Escape, the
// close box and a reconnect to the system all drop it.
TEST_F(AgentScripts, OnlyOkKeepsTheEditorsUploads) {
  // Each entry leaves the list in its own way. OK stands last, being the only one that leaves an
  // upload behind.
  const std::pair<const char*, std::function<void(TfrmAgentScripts&)>> ways[] = {
      {"Cancel", [](TfrmAgentScripts& l) { QTest::mouseClick(l.btCancel, Qt::LeftButton); }},
      {"Escape", [](TfrmAgentScripts& l) { QTest::keyClick(l.lbTemplates, Qt::Key_Escape); }},
      {"close box", [](TfrmAgentScripts& l) { l.close(); }},
      {"reconnect", [](TfrmAgentScripts& l) { qtvcl::MessageBus::Send(&l, kVelmDialogReconnectMessage); }},
      {"OK", [](TfrmAgentScripts& l) { QTest::mouseClick(l.btOK, Qt::LeftButton); }},
  };
  for (const auto& [way, leave] : ways) {
    // Each round starts with an empty queue, so the counts below belong to this round alone.
    wc.ScriptFileUploader().ClearQue();
    TfrmAgentScripts list(nullptr, &wc, nullptr);
    list.show();
    QApplication::setActiveWindow(&list);
    list.lbTemplates->setFocus();
    list.lbTemplates->setCurrentRow(1);
    ASSERT_EQ(list.lbTemplates->currentItem()->text(), QStringLiteral("T1"));
    const QString chosen = file;
    // Two dialogs are nested: this script works the editor, and the one pushed inside it answers
    // the file dialog that the editor's button opens. Each is pushed before the click that needs
    // it.
    qtvcl::DialogRunner::PushScript([chosen](QDialog* d) {
      auto* e = qobject_cast<TfrmAgentScriptEdit*>(d);
      EXPECT_NE(e, nullptr);
      // A dialog of another kind is cancelled, so the test fails on its expectation and does not
      // go on with a null pointer.
      if (!e) return int(mrCancel);
      // "Select File..." and the file chosen in its dialog.
      qtvcl::DialogRunner::PushScript([chosen](QDialog* files) {
        if (auto* f = qobject_cast<QFileDialog*>(files)) f->selectFile(chosen);
        return int(QDialog::Accepted);
      });
      QTest::mouseClick(e->btChangePath, Qt::LeftButton);
      QTest::mouseClick(e->btOK, Qt::LeftButton);
      return e->result();
    });
    QTest::mouseClick(list.btEdit, Qt::LeftButton);
    ASSERT_EQ(wc.ScriptFileUploader().TemplatesForUpload().Count(), 1) << way;
    // The editor's OK queues the upload only provisionally; it is the way the list is left that
    // decides whether it stays.
    EXPECT_TRUE(wc.ScriptFileUploader().TemplatesForUpload().Record(0).IsTemporary) << way;
    leave(list);
    EXPECT_FALSE(list.isVisible()) << way;
    // way is a plain character pointer, so it is made a string to compare the text and not the
    // address.
    const bool ok = std::string(way) == "OK";
    EXPECT_EQ(list.result() == int(mrOk), ok) << way;
    EXPECT_EQ(wc.ScriptFileUploader().TemplatesForUpload().Count(), ok ? 1 : 0) << way;
  }
}

// What the system stores of a template is counted in UTF-8 bytes: the name, title and
// description edits and the result-code and sample cells hold their texts to that while typed,
// and the UI-test commands are refused a text that does not fit.
TEST_F(AgentScripts, TextsAreHeldToTheBytesTheSystemStores) {
  TScriptTemplate* t = wc.GetAgentScriptTemplateById(1);
  // Without it the title edit would be disabled and take no typing. It is set before Assign so
  // that the copy gets it too.
  t->open_window = true;
  std::unique_ptr<TScriptTemplateList> edited(TScriptTemplateList::CreateInstance(nullptr, 256));
  edited->Assign(*wc.ACDConfig()->templates);
  TScriptTemplate* mine = edited->GetItem(1);
  TfrmAgentScriptEdit e(nullptr, edited.get(), mine, &wc, false);
  e.resize(480, 420);
  e.show();
  QApplication::setActiveWindow(&e);
  // The letter takes two bytes in UTF-8, so a limit counted in characters and one counted in bytes
  // give different results.
  const QString u200(200, QChar(0x00FC));  // 400 bytes
  for (QLineEdit* edit : {static_cast<QLineEdit*>(e.edName), static_cast<QLineEdit*>(e.edTitle)}) {
    edit->setFocus();
    // Selects the old text, so that the first typed letter replaces it.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    TypeChars(edit, u200);
    // 127 letters are 254 bytes; one more would make 256, over the limit of 255. No letter is cut
    // in half to fill the last byte.
    EXPECT_EQ(edit->text(), QString(127, QChar(0x00FC))) << edit->objectName().toStdString();
  }
  e.edDesc->setFocus();
  TypeChars(e.edDesc, u200);
  EXPECT_LE(e.edDesc->toPlainText().toUtf8().size(), 255);
  EXPECT_EQ(e.edDesc->toPlainText(), QString(127, QChar(0x00FC)));

  // The result code's user code (64 bytes) and description (256 bytes), typed into their cells.
  e.pcPages->setCurrentIndex(1);
  e.pvgResultCodes->setFocus();
  QTest::keyClick(e.pvgResultCodes, Qt::Key_Insert);
  ASSERT_EQ(e.EditedTemplate()->result_codes->Count(), 1);
  const struct {
    int tag;
    const char* editor;
    int chars;
  } cells[] = {{0, "edUserCode", 32}, {2, "edCodeDescription", 128}};
  for (const auto& cell : cells) {
    // The column is addressed by its tag. F2 then opens the cell's editor, which is a child of the
    // grid and is found by its object name.
    e.pvgResultCodes->GoToDataCell(cell.tag, e.pvgResultCodes->GetRowData(0), false);
    e.pvgResultCodes->setFocus();
    QTest::keyClick(e.pvgResultCodes, Qt::Key_F2);
    auto* editor = e.pvgResultCodes->findChild<QLineEdit*>(QLatin1String(cell.editor));
    ASSERT_NE(editor, nullptr) << cell.editor;
    ASSERT_TRUE(editor->isVisible()) << cell.editor;
    TypeChars(editor, u200);
    // Return stores the text in the result code; the pending events are then handled before the
    // next cell is opened.
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
  }
  const TScriptResultCode* code = e.EditedTemplate()->result_codes->GetItem(0);
  EXPECT_EQ(code->short_name, QString(32, QChar(0x00FC)));
  EXPECT_EQ(code->description, QString(128, QChar(0x00FC)));

  // The UI-test commands: a text that does not fit is refused and changes nothing.
  Req w(&e);
  // 33 letters are 66 bytes, two over the limit. Typing cuts a text short, but a command refuses
  // it whole, so the old value stays.
  EXPECT_FALSE(w.tableSet("UserCode", QString(33, QChar(0x00FC))));
  EXPECT_EQ(code->short_name, QString(32, QChar(0x00FC)));
  // A user code and a type make the row valid; otherwise OK at the end would be refused.
  EXPECT_TRUE(w.tableSet("UserCode", QStringLiteral("U1")));
  EXPECT_TRUE(w.tableSet("CodeType", QStringLiteral("Busy")));
  ASSERT_TRUE(w.tableFind("Key", QStringLiteral("Name")));
  // 129 letters are 258 bytes and are refused; 128 make exactly 256 and fit.
  EXPECT_FALSE(w.tableSet("Sample", QString(129, QChar(0x00FC))));
  EXPECT_TRUE(w.tableSet("Sample", QString(128, QChar(0x00FC))));
  EXPECT_FALSE(w.set("Name", u200));

  // A file whose path is longer than the system stores is refused, the path kept.
  const QString before = e.edPath->text();
  e.SelectFile(QLatin1Char('/') + QString(300, QLatin1Char('p')) + QStringLiteral(".html"));
  EXPECT_EQ(e.edPath->text(), before);
  EXPECT_TRUE(SuppressedMessages().last().contains(QStringLiteral("is too long"))) << SuppressedMessages().last().toStdString();

  e.pcPages->setCurrentIndex(0);
  ASSERT_TRUE(w.set("Name", QString(127, QChar(0x00FC))));
  e.btOK->click();
  EXPECT_EQ(e.result(), mrOk);
  // What was typed into the title and description earlier reaches the template only now, together
  // with the name.
  EXPECT_EQ(mine->name, QString(127, QChar(0x00FC)));
  EXPECT_EQ(mine->title, QString(127, QChar(0x00FC)));
  EXPECT_EQ(mine->desc, QString(127, QChar(0x00FC)));
}

TEST_F(AgentScripts, Pictures) {
  TfrmAgentScripts list(nullptr, &wc, nullptr);
  // Fixed sizes are set for every window here, since the pictures are compared with stored ones.
  list.resize(380, 300);
  list.show();
  screenpicture::Settle(200);
  screenpicture::Compare(list.grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("agent-script-templates"));

  TScriptTemplate* t = wc.GetAgentScriptTemplateById(1);
  t->title = QStringLiteral("Caller details");
  t->open_window = true;
  // The general page shows the path, and the temporary folder's name changes from run to run, so a
  // fixed one is pictured.
  t->path = QStringLiteral("/nonexistent/page.html");
  TfrmAgentScriptEdit e(nullptr, wc.ACDConfig()->templates, t, &wc, false);
  e.resize(480, 420);
  e.show();
  screenpicture::Settle(200);
  screenpicture::Compare(e.grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("agent-script-edit-general"));
  e.SelectFile(file);
  // The sample is set behind the grid's back, so RecountGrids is needed before the picture shows
  // it.
  e.KeysParser().AKeys().SetKey(QStringLiteral("Name"), QStringLiteral("Ann Smith"));
  e.RecountGrids();
  e.pcPages->setCurrentIndex(2);
  screenpicture::Settle(200);
  screenpicture::Compare(e.grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("agent-script-edit-test"));

  for (const auto& [code, type, text] : {std::tuple{"SALE", "Success", "Order taken"}, std::tuple{"CB", "Scheduled", "Call back later"}}) {
    e.aAddCodeExecute();
    // A new code is appended, so it is the last item.
    auto* c = e.EditedTemplate()->result_codes->GetItem(e.EditedTemplate()->result_codes->Count() - 1);
    c->short_name = QLatin1String(code);
    c->description = QLatin1String(text);
    // The type goes in through the grid's mediator, which turns its text into the stored group;
    // code and description are plain texts and are written directly.
    e.pvgResultCodes->Mediator()->SetCellValue(e.pvgResultCodes, 1, c, QLatin1String(type));
  }
  e.RecountGrids();
  e.pcPages->setCurrentIndex(1);
  screenpicture::Settle(200);
  screenpicture::Compare(e.grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("agent-script-edit-result-codes"));

  TfrmAgentScriptTest view(nullptr, e.WritePreview());
  view.resize(520, 400);
  view.show();
  screenpicture::Settle(200);
  screenpicture::Compare(view.grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("agent-script-preview"));
}

}  // namespace
