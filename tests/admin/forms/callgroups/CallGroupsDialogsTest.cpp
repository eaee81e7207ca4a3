// The code-list import dialog and the UTF-8 limited input query, driven through their UI-test
// wrappers offscreen, and their pictures at a fixed size and font (VELM_UPDATE_SCREENS=1 writes
// them anew).
#include <gtest/gtest.h>

#include <tuple>

#include "ScreenPicture.h"

#include <QApplication>
#include <QTextCursor>
#include <QContextMenuEvent>
#include <QTimer>
#include <QMessageBox>
#include <QMenu>
#include <QFileDialog>
#include <QComboBox>
#include <QFile>
#include <QFont>
#include <QKeyEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <memory>

#include "core/ServerRecords.h"
#include "CADCodeListImport_Dlg.h"
#include "CallGroupsWrappers.h"
#include "KDBMirror_Acd.h"
#include "WebChatAgentTemplates.h"
#include "QueueFrames.h"
#include "ACDDef.h"
#include <QCheckBox>
#include <QVBoxLayout>
#include "core/CADTemplates.h"
#include "grid/StrictVelmControls.h"
#include "qtvcl/DialogRunner.h"
#include "utc/UTCWrapper.h"
#include "CoreTestEnvironment.h"

namespace {

::testing::Environment* const cg_env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment([] {
  // Style, font, pixel size and hinting are fixed because the pictures and the pixel positions
  // checked below depend on them. A size in pixels does not change with the screen's resolution.
  QApplication::setStyle(QStringLiteral("Fusion"));
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(12);
  f.setHintingPreference(QFont::PreferFullHinting);
  QApplication::setFont(f);
}));

const QString kFixtures = QStringLiteral(VELM_CALLGROUPS_FIXTURES);

// Shows the widget and lets it settle before grabbing it, so that the picture is taken of the
// window as laid out; the name selects the stored picture it is compared with.
void picture(QWidget* w, const QString& name) {
  w->show();
  screenpicture::Settle(200);
  screenpicture::Compare(w->grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), name);
}

// Talks to a widget the way a UI-test client does: each method fills a request, hands it to the
// wrapper and calls the matching handler.
class Wrapped {
public:
  // The wrapper is looked up in the initialiser, which runs before the constructor's body, so the
  // tests register the wrappers before they create a Wrapped.
  explicit Wrapped(QWidget* w) : FWrapper(WrapperManager()->GetWrapper(w)) { RegisterCallGroupsWrappers(); }
  TUTCGenericWrapper* operator->() { return FWrapper.get(); }
  // Check this first: the other methods use the wrapper without testing it for null.
  bool ok() const { return FWrapper != nullptr; }
  // Returns false when the wrapper refuses the value, as for a start row out of range or a choice
  // the list does not have.
  bool set(const char* name, const QString& value) {
    // Cleared before each request so that no name or parameter of the previous one is left in it.
    req = {};
    req.command = utc_set;
    req.name = name;
    req.p2 = value.toUtf8();
    FWrapper->SetParams(&req);
    return FWrapper->UTCSet();
  }
  QString get(const char* name) {
    req = {};
    req.command = utc_get;
    req.name = name;
    FWrapper->SetParams(&req);
    return FWrapper->UTCGet();
  }
  // Reads a column of the current row, the one tableFind selected last. The column "Count" gives
  // the number of rows instead.
  QString tableGet(const char* column) {
    req = {};
    req.command = utc_table_get;
    req.p2 = column;
    FWrapper->SetParams(&req);
    return FWrapper->UTCTableGet();
  }
  // The column goes into p2 and the value to look for into p3; on success tableGet reads from the
  // row found.
  bool tableFind(const char* column, const QString& value) {
    req = {};
    req.command = utc_table_find;
    req.p2 = column;
    req.p3 = value.toUtf8();
    FWrapper->SetParams(&req);
    return FWrapper->UTCTableFind();
  }
  // Returns the wrapper's status, not the outcome of the action: a refused import also gives 0, so
  // tests check the dialog's result as well. A command that opens a modal dialog gives -1.
  int command(const char* name) {
    req = {};
    req.command = utc_command;
    req.name = name;
    FWrapper->SetParams(&req);
    return FWrapper->UTCCommand();
  }
  // A member and not a local variable, because the wrapper is given its address.
  TUTCRequest req;

private:
  std::unique_ptr<TUTCGenericWrapper> FWrapper;
};

// Types each character as a key press of its own (QTest has keys for ASCII letters only).
void TypeChars(QWidget* w, const QString& text) {
  for (QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &release);
  }
}

TEST(CallGroupsDialogs, CodeListImportThroughItsWrapper) {
  RegisterCallGroupsWrappers();
  TCADCodeList list;
  list.Add(QStringLiteral("OLD"), QStringLiteral("old code"));
  auto* dlg = new TfrmCADCodeListImport(nullptr, &list);
  // Owns the dialog; dlg stays as a plain pointer for reaching its controls.
  std::unique_ptr<TfrmCADCodeListImport> owner(dlg);
  EXPECT_EQ(dlg->cbDelimiter->currentText(), QStringLiteral("Comma"));
  EXPECT_EQ(dlg->cbTextQualifier->currentText(), QStringLiteral("\""));
  EXPECT_EQ(dlg->velmseStartAt->value(), 0);
  Wrapped w(dlg);
  ASSERT_TRUE(w.ok());

  // The delimiter is set before the file name, so the first preview already splits at semicolons.
  ASSERT_TRUE(w.set("Delimiter", QStringLiteral("Semicolon")));
  ASSERT_TRUE(w.set("FileName", kFixtures + QStringLiteral("/codes-gnumeric-semicolon.csv")));
  EXPECT_EQ(w.tableGet("Count"), QStringLiteral("6")) << "the header row is a code too";
  ASSERT_TRUE(w.set("StartAt", QStringLiteral("1")));
  EXPECT_EQ(w.tableGet("Count"), QStringLiteral("5"));
  // Also selects the row, which the next line reads.
  ASSERT_TRUE(w.tableFind("Code", QStringLiteral("D04")));
  EXPECT_EQ(w.tableGet("Description"), QStringLiteral("Grüße €"));
  // Both refused values leave the settings as they were: the searches below still find rows split
  // at semicolons.
  EXPECT_FALSE(w.set("StartAt", QStringLiteral("70000")));
  EXPECT_FALSE(w.set("Delimiter", QStringLiteral("Pipe")));

  // The qualifier "<none>" keeps the quotes as text.
  ASSERT_TRUE(w.set("TextQualifier", QStringLiteral("<none>")));
  ASSERT_TRUE(w.tableFind("Code", QStringLiteral("\"A01\"")));
  ASSERT_TRUE(w.set("TextQualifier", QStringLiteral("\"")));

  // A file that vanished after the preview: refused, the list keeps its codes, the dialog stays.
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("gone.csv"));
  // A copy in the temporary folder, because the test deletes the file.
  QFile::copy(kFixtures + QStringLiteral("/codes-gnumeric-comma.csv"), path);
  ASSERT_TRUE(w.set("Delimiter", QStringLiteral("Comma")));
  ASSERT_TRUE(w.set("FileName", path));
  // Five rows and not six, because the start row 1 set earlier still applies.
  EXPECT_EQ(w.tableGet("Count"), QStringLiteral("5"));
  QFile::remove(path);
  // Sets a known result, so that finding it unchanged below shows that the dialog was not closed.
  dlg->setResult(mrNone);
  EXPECT_EQ(w.command("Import"), 0);
  EXPECT_EQ(dlg->result(), mrNone);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Items(0)->Code(), QStringLiteral("OLD"));
  // Message boxes are not shown in the tests; their texts are collected, and the last one is the
  // refusal.
  EXPECT_TRUE(SuppressedMessages().last().contains(QStringLiteral("does not exist")));

  // The same dialog can be used again after a refusal.
  ASSERT_TRUE(w.set("FileName", kFixtures + QStringLiteral("/codes-gnumeric-comma.csv")));
  EXPECT_EQ(w.command("Import"), 0);
  EXPECT_EQ(dlg->result(), mrOk);
  // Five codes: the import replaced OLD instead of adding to it.
  ASSERT_EQ(list.Count(), 5);
  EXPECT_EQ(list.Items(1)->Description(), QStringLiteral("Comma, inside"));
}

// The preview follows what is chosen with the keyboard: blanks end a field unless it is quoted,
// the start row skips a header, "<none>" keeps quotes as text; "&Import" takes the same choices.
TEST(CallGroupsDialogs, CodeListImportFollowsTheChosenSettings) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("codes.csv"));
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The last line uses a semicolon so that changing the delimiter shows in the preview, and the
    // two descriptions of two words differ just in being quoted.
    f.write("Code,Description\nA01, First code\nB02,\"Second code\"\nC03;Third\n");
  }
  TCADCodeList list;
  list.Add(QStringLiteral("OLD"), QStringLiteral("old code"));
  TfrmCADCodeListImport dlg(nullptr, &list);
  dlg.show();
  dlg.SetFileName(path);  // what "&Browse..." hands over
  // Reads the rows from the tree on each call, so every use shows the preview as it is at that
  // moment.
  auto preview = [&] {
    QStringList rows;
    for (int i = 0; i < dlg.lvPreview->topLevelItemCount(); ++i)
      rows << dlg.lvPreview->topLevelItem(i)->text(0) + QLatin1Char('|') + dlg.lvPreview->topLevelItem(i)->text(1);
    return rows;
  };
  // With the comma as delimiter "C03;Third" is a single field and becomes the code, with an empty
  // description.
  EXPECT_EQ(preview(), (QStringList{QStringLiteral("Code|Description"), QStringLiteral("A01|First"),
                                    QStringLiteral("B02|Second code"), QStringLiteral("C03;Third|")}));

  dlg.velmseStartAt->setFocus();
  // One step up from the initial 0, so one line is skipped.
  QTest::keyClick(dlg.velmseStartAt, Qt::Key_Up);
  EXPECT_EQ(preview().value(0), QStringLiteral("A01|First")) << "row 1 on: the header is skipped";

  dlg.cbTextQualifier->setFocus();
  QTest::keyClick(dlg.cbTextQualifier, Qt::Key_End);
  ASSERT_EQ(dlg.cbTextQualifier->currentText(), QStringLiteral("<none>"));
  // Without a qualifier the quote is an ordinary character and the blank ends the field, which
  // leaves "Second with its opening quote.
  EXPECT_EQ(preview().value(1), QStringLiteral("B02|\"Second"));

  dlg.cbDelimiter->setFocus();
  QTest::keyClick(dlg.cbDelimiter, Qt::Key_Down);
  ASSERT_EQ(dlg.cbDelimiter->currentText(), QStringLiteral("Semicolon"));
  // Now the semicolon splits the line. It is the third row because the header is still skipped.
  EXPECT_EQ(preview().value(2), QStringLiteral("C03|Third"));

  QTest::mouseClick(dlg.btnApply, Qt::LeftButton);
  EXPECT_EQ(dlg.result(), mrOk);
  QStringList imported;
  for (int i = 0; i < list.Count(); ++i) imported << list.Items(i)->Code() + QLatin1Char('|') + list.Items(i)->Description();
  // The import has to use all three choices made above, the start row, no qualifier and the
  // semicolon, to give the same rows as the preview.
  EXPECT_EQ(imported, preview());
  // With the semicolon as delimiter the comma belongs to the code, and the blank after it ends the
  // field: "A01, First code" gives "A01," and "First".
  EXPECT_EQ(imported.value(0), QStringLiteral("A01,|First"));
}

TEST(CallGroupsDialogs, InputQueryUtf8LimitsBytesAsTyped) {
  RegisterCallGroupsWrappers();
  // The limit of 32 is in bytes of UTF-8, not in characters. The text passed last is the initial
  // value, shown selected.
  TdlgInputQueryUtf8 dlg(nullptr, QStringLiteral("New Code List"), QStringLiteral("Name:"), 32, QStringLiteral("List"));
  EXPECT_EQ(dlg.edValue->selectedText(), QStringLiteral("List"));
  dlg.edValue->clear();
  dlg.show();
  for (int i = 0; i < 11; ++i) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("€"));
    QApplication::sendEvent(dlg.edValue, &press);
  }
  // Ten euro signs take 30 bytes. The eleventh would go over 32 and is refused whole, so two bytes
  // stay unused.
  EXPECT_EQ(dlg.Value(), QString(10, QChar(0x20AC))) << "eleven three-byte characters would be 33 bytes";

  // Shown centred on the screen with the value selected: typing replaces it, OK takes it.
  QString value = QStringLiteral("kept");
  QPoint centre, screenCentre;
  // The script runs on the next modal dialog in place of a user, so it has to be queued before the
  // call that opens it. Its return value answers the dialog just when the script did not close it.
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {
    // Measured inside the script, because the dialog exists only while InputQueryUtf8 is running.
    centre = d->frameGeometry().center();
    screenCentre = d->screen()->geometry().center();
    auto* edit = d->findChild<QLineEdit*>(QStringLiteral("edValue"));
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("Priorities"));
    QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
    // The opposite of what is expected: if the click on OK did nothing, the query would return
    // false and the test would fail.
    return int(mrCancel);
  });
  EXPECT_TRUE(InputQueryUtf8(QStringLiteral("New"), QStringLiteral("Name:"), 32, value));
  EXPECT_EQ(value, QStringLiteral("Priorities"));
  EXPECT_LE((centre - screenCentre).manhattanLength(), 20) << "the dialog's centre, not its corner, at the screen's centre";
  // Answers the next dialog without touching it. Cancelling leaves the caller's value as it was.
  qtvcl::DialogRunner::PushAnswer(mrCancel);
  EXPECT_FALSE(InputQueryUtf8(QStringLiteral("New"), QStringLiteral("Name:"), 32, value));
  EXPECT_EQ(value, QStringLiteral("Priorities"));
}

// The query's buttons: "OK" and "Cancel" 50 by 14 dialog units at 38 and 92 units across, 15
// pixels under the edit, the window 13 pixels below them; Enter takes the typed name, Escape
// keeps the old one.
TEST(CallGroupsDialogs, InputQueryUtf8ButtonsAndKeys) {
  TdlgInputQueryUtf8 q(nullptr, QStringLiteral("New Code List"), QStringLiteral("Please enter the name of the new code list:"),
                       32, QStringLiteral("Dispositions"));
  q.show();
  const QFontMetrics fm(q.font());
  // A horizontal dialog unit is a quarter of the font's average character width, taken here over
  // the 52 letters.
  const int aveX = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52;
  // Adding 2 before dividing by 4 rounds to the nearest pixel: with an average width of 7, 38
  // units are (266 + 2) / 4 = 67.
  auto dx = [aveX](int u) { return (u * aveX + 2) / 4; };
  auto* ok = q.findChild<QPushButton*>(QStringLiteral("btnOK"));
  auto* cancel = q.findChild<QPushButton*>(QStringLiteral("btnCancel"));
  ASSERT_TRUE(ok && cancel);
  EXPECT_EQ(ok->text(), QStringLiteral("OK"));
  EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
  // Positions are converted to the dialog's coordinates, so the check holds even if the buttons
  // sit inside another widget.
  const QRect okRect(ok->mapTo(&q, QPoint(0, 0)), ok->size());
  const QRect cancelRect(cancel->mapTo(&q, QPoint(0, 0)), cancel->size());
  EXPECT_EQ(okRect.x(), dx(38));
  EXPECT_EQ(cancelRect.x(), dx(92));
  EXPECT_EQ(okRect.width(), dx(50));
  EXPECT_EQ(okRect.size(), cancelRect.size());
  EXPECT_EQ(okRect.y(), cancelRect.y());
  // QRect::bottom() is the last pixel row inside the rectangle, so one is added to reach the first
  // row below it before the distance is counted. The window height below is worked out the same
  // way.
  EXPECT_EQ(okRect.y(), q.edValue->geometry().bottom() + 1 + 15);
  EXPECT_EQ(q.height(), okRect.bottom() + 1 + 13);
  // 38 + 50 + 4 + 50 + 38 units: the margin to the right of "Cancel" equals the one to the left of
  // "OK".
  EXPECT_EQ(q.width(), dx(180));

  QString value = QStringLiteral("kept");
  // Escape comes first because value is shared by both rounds: it must still be "kept" then, and
  // Enter replaces it afterwards.
  for (const auto& [key, accepted, expected] :
       {std::tuple{Qt::Key_Escape, false, QStringLiteral("kept")}, std::tuple{Qt::Key_Return, true, QStringLiteral("Outcomes")}}) {
    // A key that closes nothing leaves the dialog to the opposite answer.
    qtvcl::DialogRunner::PushScript([key = key, accepted = accepted](QDialog* d) {
      auto* edit = d->findChild<QLineEdit*>(QStringLiteral("edValue"));
      edit->setFocus();
      QTest::keyClicks(edit, QStringLiteral("Outcomes"));
      QTest::keyClick(edit, key);
      return int(accepted ? mrCancel : mrOk);
    });
    EXPECT_EQ(InputQueryUtf8(QStringLiteral("New"), QStringLiteral("Name:"), 32, value), accepted);
    EXPECT_EQ(value, expected);
  }
}

using namespace KDB_Acd;

// Adds a suggestion to the chat's list. The pointer is released into Add, which returns the
// position, or a negative number on failure. A failed ASSERT_GE leaves this helper, not the test
// that called it.
void addSuggestion(TWebchat& w, const QString& name, const QString& text) {
  std::unique_ptr<TWebchatAutoReplyTemplate> t(TWebchatAutoReplyTemplate::CreateInstance(nullptr));
  t->name = name;
  t->text = text;
  ASSERT_GE(w.general->auto_reply->Add(t.release()), 0);
}

// The names in list order, so that one comparison checks content and order.
QStringList names(const TWebchatAutoReplyTemplateList& l) {
  QStringList out;
  for (int i = 0; i < l.Count(); ++i) out << l.GetItem(i)->name;
  return out;
}

TEST(WebChatReplies, ListDialogEditsACopyUntilOk) {
  RegisterCallGroupsWrappers();
  std::unique_ptr<TWebchat> chat(TWebchat::CreateInstance(nullptr));
  addSuggestion(*chat, QStringLiteral("Hello"), QStringLiteral("Hello, how can I help?"));
  // One character more than a list entry shows: the entry has 64 of them followed by "...".
  addSuggestion(*chat, QStringLiteral("Bye"), QString(65, QLatin1Char('x')));
  TfrmWebChatAgentTemplates dlg(nullptr, chat.get());
  Wrapped w(&dlg);
  ASSERT_TRUE(w.ok());
  EXPECT_EQ(w.get("Count"), QStringLiteral("2"));
  // The program's help module binds a button named so to the dialog's topic.
  EXPECT_EQ(dlg.btnHelp->text(), QStringLiteral("Help"));
  EXPECT_EQ(w.get("Entry"), QStringLiteral("Hello [ Hello, how can I help? ]"));
  // Nothing has changed yet, so there is nothing to accept. The first entry is selected and cannot
  // move up; further down the last one cannot move down.
  EXPECT_FALSE(dlg.btnOk->isEnabled());
  EXPECT_FALSE(dlg.btUp->isEnabled());
  ASSERT_TRUE(w.set("Template", QStringLiteral("Bye")));
  EXPECT_EQ(w.get("Entry"), QStringLiteral("Bye [ ") + QString(64, QLatin1Char('x')) + QStringLiteral("... ]"));
  EXPECT_FALSE(dlg.btDown->isEnabled());

  // New, through the editor: "hello" differs from "Hello" only in case, so it is a new name.
  qtvcl::DialogRunner::PushScript([](QDialog* d) {
    Wrapped e(d);
    // The blanks around the name are removed when it is stored: the entry below starts with
    // "hello".
    EXPECT_TRUE(e.set("Name", QStringLiteral("  hello ")));
    EXPECT_EQ(e.command("CustomerID"), 0);
    // The placeholder is inserted with a blank on each side; these are gone from the entry once
    // the text has been stored.
    EXPECT_EQ(e.get("Text"), QStringLiteral(" %VELM_CALLER_ID% "));
    EXPECT_EQ(e.command("OK"), 0);
    // The editor has closed itself by now, so the script passes on the result it already has.
    return d->result();
  });
  EXPECT_EQ(w.command("New"), -1) << "a modal opening is answered by the wait, not at once";
  // The new suggestion is the selected one. It was added at the end, which is why "Up" below moves
  // it above "Bye".
  EXPECT_EQ(w.get("Entry"), QStringLiteral("hello [ %VELM_CALLER_ID% ]"));
  EXPECT_TRUE(dlg.btnOk->isEnabled());
  EXPECT_EQ(chat->general->auto_reply->Count(), 2) << "nothing handed back before OK";

  EXPECT_EQ(w.command("Up"), 0);
  // EditedTemplates() is the dialog's working copy; the chat's own list still has two entries
  // here.
  EXPECT_EQ(names(*dlg.EditedTemplates()), (QStringList{QStringLiteral("Hello"), QStringLiteral("hello"), QStringLiteral("Bye")}));
  EXPECT_EQ(w.get("Entry").left(5), QStringLiteral("hello")) << "the selection follows the moved suggestion";
  ASSERT_TRUE(w.set("Template", QStringLiteral("Hello")));
  EXPECT_EQ(w.command("Delete"), 0);
  // After a deletion the entry that moves into the freed place is selected.
  EXPECT_EQ(w.get("Entry").left(5), QStringLiteral("hello"));
  EXPECT_EQ(w.command("OK"), 0);
  EXPECT_EQ(dlg.result(), mrOk);
  // OK brings the order and the deletion to the chat's list as well.
  EXPECT_EQ(names(*chat->general->auto_reply), (QStringList{QStringLiteral("hello"), QStringLiteral("Bye")}));
}

TEST(WebChatReplies, TenSuggestionsAtMost) {
  std::unique_ptr<TWebchat> chat(TWebchat::CreateInstance(nullptr));
  // Fills the list to its limit, at which "New" is disabled.
  for (int i = 0; i < kMaxReplySuggestions; ++i) addSuggestion(*chat, QStringLiteral("S%1").arg(i), QStringLiteral("t"));
  TfrmWebChatAgentTemplates dlg(nullptr, chat.get());
  EXPECT_FALSE(dlg.btNew->isEnabled());
  dlg.btnCancel->click();
  // Deleting one from the working copy makes room, so "New" is available again, while the chat's
  // list keeps all of its suggestions.
  dlg.btDelete->click();
  EXPECT_TRUE(dlg.btNew->isEnabled());
  dlg.btnCancel->click();
  EXPECT_EQ(chat->general->auto_reply->Count(), kMaxReplySuggestions) << "Cancel keeps the group's list";
}

TEST(WebChatReplies, EditorRefusesDuplicatesAndUnchangedText) {
  std::unique_ptr<TWebchat> chat(TWebchat::CreateInstance(nullptr));
  addSuggestion(*chat, QStringLiteral("Hello"), QStringLiteral("a"));
  addSuggestion(*chat, QStringLiteral("Bye"), QStringLiteral("b"));
  TWebchatAutoReplyTemplateList& list = *chat->general->auto_reply;
  // The editor gets the suggestion to edit and the list whose names it must not repeat. The
  // suggestion is part of that list.
  TfrmWebChatAgentTemplateEdit e(nullptr, list.GetItem(1), &list);
  EXPECT_FALSE(e.btnOk->isEnabled()) << "no change yet";
  EXPECT_EQ(e.btnHelp->text(), QStringLiteral("Help"));
  // The name counts as a change, so OK is enabled; the duplicate is found when OK is clicked. The
  // trailing blank does not make the name different from "Hello".
  e.edName->setText(QStringLiteral("Hello "));
  EXPECT_TRUE(e.btnOk->isEnabled());
  // Set beforehand, so that an unchanged result shows that the refusal left the editor open.
  e.setResult(mrNone);
  e.btnOk->click();
  EXPECT_EQ(e.result(), mrNone);
  EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("Duplicate template name. Please, specify unique Name."));
  EXPECT_EQ(list.GetItem(1)->name, QStringLiteral("Bye")) << "a refused name leaves the suggestion";
  e.edText->setPlainText(QStringLiteral("   "));
  EXPECT_FALSE(e.btnOk->isEnabled()) << "blank text";
  // The limit also holds for text set by the program: of 1100 characters 1024 remain.
  e.edText->setPlainText(QString(1100, QLatin1Char('y')));
  EXPECT_EQ(e.edText->toPlainText().size(), 1024);
  e.edName->setText(QStringLiteral("Later"));
  e.btnOk->click();
  EXPECT_EQ(e.result(), mrOk);
  // OK writes the name and the text into the suggestion in the list, with no further step by the
  // caller.
  EXPECT_EQ(list.GetItem(1)->name, QStringLiteral("Later"));
  EXPECT_EQ(list.GetItem(1)->text.size(), 1024);
}

// The name and the text are held to what the system stores (128 and 1024 UTF-8 bytes) while
// typed; a UI-test text that does not fit is reported.
TEST(WebChatReplies, EditorHoldsNameAndTextToTheStoredBytes) {
  RegisterCallGroupsWrappers();
  std::unique_ptr<TWebchat> chat(TWebchat::CreateInstance(nullptr));
  addSuggestion(*chat, QStringLiteral("Hello"), QStringLiteral("a"));
  TWebchatAutoReplyTemplateList& list = *chat->general->auto_reply;
  TfrmWebChatAgentTemplateEdit e(nullptr, list.GetItem(0), &list);
  e.show();
  QApplication::setActiveWindow(&e);
  e.edName->setFocus();
  // Selects the old name, so that the first typed character replaces it and the whole limit is
  // available.
  QTest::keyClick(e.edName, Qt::Key_A, Qt::ControlModifier);
  // 100 characters of two bytes are 200 bytes; typing stops having an effect after 64 of them, at
  // 128 bytes.
  TypeChars(e.edName, QString(100, QChar(0x00FC)));
  EXPECT_EQ(e.edName->text().toUtf8().size(), 128);
  e.edText->setFocus();
  QTest::keyClick(e.edText, Qt::Key_A, Qt::ControlModifier);
  // 1200 bytes are typed and 1024 fit, which is 512 characters.
  TypeChars(e.edText, QString(600, QChar(0x00FC)));
  EXPECT_EQ(e.edText->toPlainText().toUtf8().size(), 1024);
  EXPECT_EQ(e.edText->toPlainText(), QString(512, QChar(0x00FC)));
  // A character typed into the full text is refused; the text after the caret stays.
  QTextCursor c = e.edText->textCursor();
  // The caret is put near the start, because an insertion there could push characters out at the
  // end; the full text has to stay as it is.
  c.setPosition(1);
  e.edText->setTextCursor(c);
  QTest::keyClicks(e.edText, QStringLiteral("x"));
  EXPECT_EQ(e.edText->toPlainText(), QString(512, QChar(0x00FC))) << "nothing fits";
  e.btnOk->click();
  EXPECT_EQ(e.result(), mrOk);
  EXPECT_EQ(list.GetItem(0)->name, QString(64, QChar(0x00FC)));
  EXPECT_EQ(list.GetItem(0)->text.toUtf8().size(), 1024);

  TfrmWebChatAgentTemplateEdit again(nullptr, list.GetItem(0), &list);
  Wrapped w(&again);
  ASSERT_TRUE(w.ok());
  // 513 characters are 1026 bytes. The wrapper reports the text as refused, whereas typing simply
  // stops at the limit.
  EXPECT_FALSE(w.set("Text", QString(513, QChar(0x00FC))));
  EXPECT_TRUE(w.set("Text", QString(512, QChar(0x00FC))));
}

// The variables menu opens on the text with the mouse's right button; "Customer &ID" puts the
// placeholder in at the caret, with a space on each side.
TEST(WebChatReplies, VariablesMenuOfTheText) {
  std::unique_ptr<TWebchat> chat(TWebchat::CreateInstance(nullptr));
  addSuggestion(*chat, QStringLiteral("Hello"), QStringLiteral("a"));
  TWebchatAutoReplyTemplateList& list = *chat->general->auto_reply;
  // A new suggestion that is not in the list yet. It is declared before the editor, so it outlives
  // the editor that works on it.
  std::unique_ptr<TWebchatAutoReplyTemplate> fresh(TWebchatAutoReplyTemplate::CreateInstance(nullptr));
  TfrmWebChatAgentTemplateEdit e(nullptr, fresh.get(), &list);
  e.show();
  QApplication::setActiveWindow(&e);
  e.edText->setFocus();
  QTest::keyClicks(e.edText, QStringLiteral("Dear  thanks"));
  QTextCursor c = e.edText->textCursor();
  // Between the two blanks after "Dear". The inserted text brings a blank on each side, so there
  // are two before and two after the placeholder in the result.
  c.setPosition(5);
  e.edText->setTextCursor(c);
  EXPECT_FALSE(e.btnOk->isEnabled()) << "no name yet";
  auto* menu = e.findChild<QMenu*>(QStringLiteral("pmVariables"));
  ASSERT_NE(menu, nullptr);
  const QPoint at = e.edText->viewport()->rect().center();
  // The event carries the position in the viewport and the same point on the screen.
  QContextMenuEvent right(QContextMenuEvent::Mouse, at, e.edText->viewport()->mapToGlobal(at));
  QApplication::sendEvent(e.edText->viewport(), &right);
  // The send above returns while the menu is open, so the test can wait for it here and go on to
  // press keys in it.
  QTRY_VERIFY(menu->isVisible());
  QStringList captions;
  for (QAction* a : menu->actions()) captions << a->text();
  EXPECT_EQ(captions, (QStringList{QStringLiteral("Customer &name"), QStringLiteral("Customer &ID"), QStringLiteral("Destination call &group")}));
  // "I" is the underlined letter of "Customer &ID" and chooses the entry without a mouse.
  QTest::keyClick(menu, Qt::Key_I);
  QTRY_VERIFY(!menu->isVisible());
  EXPECT_EQ(e.edText->toPlainText(), QStringLiteral("Dear  %VELM_CALLER_ID%  thanks"));
  // The name was all that was missing: with a name and a text, OK is enabled.
  QTest::keyClicks(e.edName, QStringLiteral("Greeting"));
  EXPECT_TRUE(e.btnOk->isEnabled());
}

// "&Browse..." takes a typed name without its extension: "codes" with the CSV filter is
// codes.csv when that file exists, otherwise codes.
TEST(CallGroupsDialogs, BrowseTakesATypedNameWithTheFiltersExtension) {
  QTemporaryDir dir;
  {
    QFile f(dir.filePath(QStringLiteral("codes.csv")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("A1,first\n");
  }
  TCADCodeList list;
  // There is a codes.csv but no other.csv, so the first name gets the extension and the second
  // stays as typed although no such file exists.
  for (const auto& [typed, chosen] : {std::pair{"codes", "codes.csv"}, std::pair{"other", "other"}}) {
    TfrmCADCodeListImport dlg(nullptr, &list);
    const QString name = QLatin1String(typed);
    // The name is copied into the script, while the folder is taken by reference because it
    // outlives the call.
    qtvcl::DialogRunner::PushScript([&dir, name](QDialog* d) {
      auto* files = qobject_cast<QFileDialog*>(d);
      EXPECT_NE(files, nullptr);
      // The script must return an answer, so a failed check is followed by a return instead of
      // using ASSERT_NE.
      if (!files) return int(QDialog::Rejected);
      EXPECT_EQ(files->objectName(), QStringLiteral("odBrowse"));
      EXPECT_EQ(files->nameFilters().last(), QStringLiteral("All files (*)"));
      // A typed name is looked up in the dialog's current folder, so this has to come before the
      // typing.
      files->setDirectory(dir.path());
      // The object name Qt gives the file name field in its own file dialog.
      auto* edit = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      EXPECT_NE(edit, nullptr);
      if (!edit) return int(QDialog::Rejected);
      edit->setFocus();
      QTest::keyClicks(edit, name);
      // A refusal of the dialog itself (a box of its own) would be closed, leaving it open.
      QTimer::singleShot(0, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->reject();
      });
      QTest::keyClick(edit, Qt::Key_Return);
      // Stands just if Enter left the dialog open; BrowseFile() returning true therefore shows
      // that the name was accepted.
      return int(QDialog::Rejected);
    });
    ASSERT_TRUE(dlg.BrowseFile()) << typed;
    EXPECT_EQ(dlg.edFileName->text(), dir.filePath(QLatin1String(chosen)));
  }
}

// ---- queue action and quit-option frames ---------------------------------------------------------

using AT = TCommonActionType;

// The texts of a combo box in the order shown.
QStringList entries(const QComboBox* c) {
  QStringList out;
  for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
  return out;
}

TEST(QueueFrames, ActionEntriesGreetingsAndRoundTrip) {
  TframeQueueAction f;
  // Forwarding to voice mail gives two entries, with and without disconnecting after the greeting,
  // so three actions make four entries. Their order is the frame's own: "Forward To" comes first
  // although it is passed second.
  f.SetAllowedActions({AT::chaForwardToVM, AT::chaForwardTo, AT::chaPlaceCallInQue});
  EXPECT_EQ(entries(f.cbAction), (QStringList{QStringLiteral("Forward To"), QStringLiteral("Forward to group voice mail"),
                                              QStringLiteral("Play voice mail greeting then disconnect"),
                                              QStringLiteral("Place call in queue")}));
  EXPECT_EQ(entries(f.cbGreeting).size(), TGreetingController::GreetingNamesCount());
  EXPECT_EQ(TGreetingController::GetGreetingNameById(-1), QStringLiteral("Active Greeting"));
  EXPECT_EQ(TGreetingController::GetGreetingNameById(-3), QStringLiteral("No Greeting"));

  std::unique_ptr<TCommonCHAction> a(TCommonCHAction::CreateInstance(nullptr));
  a->action = AT::chaForwardToVM;
  a->vm_greeting = 2;
  a->disconnect_after_greeting = true;
  a->forward_dest = QStringLiteral("kept");
  f.SetActionStruct(*a);
  // The action and the disconnect flag together select the entry; the flag alone tells the two
  // voice mail entries apart.
  EXPECT_EQ(f.cbAction->currentText(), QStringLiteral("Play voice mail greeting then disconnect"));
  EXPECT_EQ(f.cbGreeting->currentText(), QStringLiteral("Greeting 2"));
  // The frame is not shown in this test, so isVisible() would be false for both controls;
  // isVisibleTo() tells which one would appear with the frame.
  EXPECT_TRUE(f.cbGreeting->isVisibleTo(&f));
  EXPECT_FALSE(f.edExt->isVisibleTo(&f));
  std::unique_ptr<TCommonCHAction> back(TCommonCHAction::CreateInstance(nullptr));
  // A marker value: the extension field is hidden for this action, so reading the frame back must
  // not overwrite it.
  back->forward_dest = QStringLiteral("untouched");
  f.GetActionStruct(back.get());
  EXPECT_EQ(back->action, AT::chaForwardToVM);
  EXPECT_EQ(back->vm_greeting, 2);
  EXPECT_TRUE(back->disconnect_after_greeting);
  EXPECT_EQ(back->forward_dest, QStringLiteral("untouched")) << "hidden controls leave their fields";
  // Changes between the two voice mail entries without choosing another action.
  f.SetDisconnectAfterGreeting(false);
  EXPECT_EQ(f.cbAction->currentText(), QStringLiteral("Forward to group voice mail"));
  // A null target is allowed and ignored.
  f.GetActionStruct(nullptr);
}

TEST(QueueFrames, AnActionTheFrameDoesNotOfferSelectsNothing) {
  TframeQueueAction f;
  f.SetAllowedActions({AT::chaForwardTo, AT::chaForwardToVM});
  // Set first to show below that an action the frame does not offer leaves the extension field as
  // it was.
  f.SetExtension(QStringLiteral("200"));
  std::unique_ptr<TCommonCHAction> a(TCommonCHAction::CreateInstance(nullptr));
  a->action = AT::chaForwardToNext;
  a->forward_dest = QStringLiteral("300");
  f.SetActionStruct(*a);
  EXPECT_EQ(f.cbAction->currentIndex(), -1);
  EXPECT_TRUE(f.edExt->isVisibleTo(&f));
  std::unique_ptr<TCommonCHAction> back(TCommonCHAction::CreateInstance(nullptr));
  f.GetActionStruct(back.get());
  // With nothing selected the frame reads back as chaForwardTo with the extension 200, not as the
  // chaForwardToNext and 300 it was given.
  EXPECT_EQ(back->action, AT::chaForwardTo);
  EXPECT_EQ(back->forward_dest, QStringLiteral("200"));

  int changes = 0;
  f.OnChange = [&](QWidget*) { ++changes; };
  // Returns 0 on success and reports the change once through OnChange.
  EXPECT_EQ(f.UTC_SetAction(AT::chaForwardToVM), 0);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(f.GetGreeting(), 0) << "no greeting selected";
  f.SetGreeting(4);
  EXPECT_EQ(f.GetGreeting(), 4);
  // Selects no entry, which GetGreeting() reads as 0, as shown above before a greeting was set.
  f.SetGreeting(-1);
  EXPECT_EQ(f.cbGreeting->currentIndex(), -1);
  f.SetEnabled(false);
  EXPECT_FALSE(f.cbAction->isEnabled());
}

TEST(QueueFrames, QuitOptionKeys) {
  TframeQueueQuit q;
  EXPECT_EQ(entries(q.cbKey).first(), QStringLiteral("#"));
  EXPECT_EQ(q.cbKey->currentIndex(), -1);
  std::unique_ptr<TQueQuitOption> o(TQueQuitOption::CreateInstance(nullptr));
  o->enabled = true;
  // A key the list does not offer, used to check what the frame shows for it.
  o->input = '*';
  o->action->action = AT::chaForwardTo;
  o->action->forward_dest = QStringLiteral("100");
  q.SetOption(*o);
  EXPECT_EQ(q.cbKey->currentText(), QStringLiteral("#")) << "a key that is no choice shows #";
  EXPECT_TRUE(q.cbKey->isEnabled());
  EXPECT_EQ(q.actionFrame->GetExtension(), QStringLiteral("100"));
  int changes = 0;
  q.SetOnChange([&](QWidget*) { ++changes; });
  EXPECT_EQ(q.UTC_SetKey(QStringLiteral("7")), 0);
  // Setting an unknown key this way differs from loading it with SetOption: it is reported with 1
  // and clears the selection instead of falling back to "#". OnChange is still called, which makes
  // the second of the two changes.
  EXPECT_EQ(q.UTC_SetKey(QStringLiteral("*")), 1);
  EXPECT_EQ(q.cbKey->currentIndex(), -1);
  EXPECT_EQ(changes, 2);
  std::unique_ptr<TQueQuitOption> back(TQueQuitOption::CreateInstance(nullptr));
  // A key that differs from the others used here, so that it can be seen whether GetOption writes
  // one. With no key selected it writes the enabled flag and leaves the key.
  back->input = '5';
  q.GetOption(*back);
  EXPECT_EQ(back->input, '5') << "no key selected: the stored key stays";
  EXPECT_TRUE(back->enabled);
  q.UTC_SetKey(QStringLiteral("0"));
  q.GetOption(*back);
  EXPECT_EQ(back->input, '0');
  // The option was loaded as enabled, so this click switches it off, and the key and the action
  // are disabled with it.
  q.cbEnableOption->click();
  EXPECT_FALSE(q.cbKey->isEnabled());
  EXPECT_FALSE(q.actionFrame->cbAction->isEnabled());
}

TEST(CallGroupsDialogs, Pictures) {
  TCADCodeList list;
  TfrmCADCodeListImport dlg(nullptr, &list);
  // The windows without a size of their own are given one, since a picture of another size would
  // not match.
  dlg.resize(440, 380);
  dlg.velmseStartAt->setValue(1);
  dlg.SetFileName(kFixtures + QStringLiteral("/codes-gnumeric-comma.csv"));
  // Set after the file has been loaded, so that the picture shows a fixed path and not the folder
  // the fixtures happen to be in.
  dlg.edFileName->setText(QStringLiteral("/home/admin/codes.csv"));
  picture(&dlg, QStringLiteral("code-list-import"));

  TdlgInputQueryUtf8 q(nullptr, QStringLiteral("New Code List"), QStringLiteral("Please enter the name of the new code list:"),
                       32, QStringLiteral("Dispositions"));
  picture(&q, QStringLiteral("input-query-utf8"));

  std::unique_ptr<TWebchat> chat(TWebchat::CreateInstance(nullptr));
  addSuggestion(*chat, QStringLiteral("Greeting"), QStringLiteral("Hello %VELM_CALLER_NAME%, thank you for contacting us."));
  addSuggestion(*chat, QStringLiteral("Transfer"), QStringLiteral("I am passing you to a colleague in %VELM_TO%."));
  addSuggestion(*chat, QStringLiteral("Closing"), QStringLiteral("Is there anything else I can do for you today?"));
  TfrmWebChatAgentTemplates replies(nullptr, chat.get());
  replies.resize(460, 300);
  picture(&replies, QStringLiteral("web-chat-reply-suggestions"));
  TfrmWebChatAgentTemplateEdit edit(nullptr, chat->general->auto_reply->GetItem(0), chat->general->auto_reply);
  edit.resize(420, 280);
  picture(&edit, QStringLiteral("web-chat-edit-reply-template"));

  // Declared on the stack and parent of the layout and both frames, which it deletes with itself.
  QWidget frames;
  frames.resize(480, 90);
  auto* layout = new QVBoxLayout(&frames);
  auto* action = new TframeQueueAction(&frames);
  // All four actions are allowed here, one more than in the tests above.
  action->SetAllowedActions({AT::chaForwardTo, AT::chaForwardToVM, AT::chaPlaceCallInQue, AT::chaForwardToNext});
  action->SetActionType(AT::chaForwardToVM);
  action->SetGreeting(1);
  auto* quit = new TframeQueueQuit(&frames);
  std::unique_ptr<TQueQuitOption> o(TQueQuitOption::CreateInstance(nullptr));
  o->enabled = true;
  o->input = '0';
  o->action->forward_dest = QStringLiteral("200");
  quit->SetOption(*o);
  layout->addWidget(action);
  layout->addWidget(quit);
  picture(&frames, QStringLiteral("queue-action-and-quit-frames"));
}

}  // namespace
