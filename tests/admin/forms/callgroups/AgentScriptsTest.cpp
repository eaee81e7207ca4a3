// The agent-script template windows offscreen, through their UI-test wrappers, without a system
// (the editor's download fails silently and it works on the workstation's file): list, editor,
// versions, validation, keys and the preview (shown without scripts or outside access), and
// their pictures (VELM_UPDATE_SCREENS=1 writes them anew).
#include <gtest/gtest.h>

#include "ScreenPicture.h"

#include <QApplication>
#include <QFile>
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

#include <memory>
#include <tuple>

#include "core/ServerRecords.h"
#include "ACDDef.h"
#include "ACDScriptKeys.h"
#include "AgentScripts.h"
#include "CallGroupsWrappers.h"
#include "KDBMirror_Acd.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridColumns.h"
#include "grid/VedavoGridMediator.h"
#include "qtvcl/DialogRunner.h"
#include "utc/UTCWrapper.h"

using namespace KDB_Acd;

namespace {

// The test environment (application, fixed style and font) is CallGroupsDialogsTest.cpp's.

struct Req {
  explicit Req(QWidget* w) : wrapper(WrapperManager()->GetWrapper(w)) {}
  bool set(const char* name, const QString& v) { return call(utc_set, name, v, {}), wrapper->UTCSet(); }
  QString get(const char* name) { return call(utc_get, name, {}, {}), wrapper->UTCGet(); }
  int command(const char* name) { return call(utc_command, name, {}, {}), wrapper->UTCCommand(); }
  bool tableSet(const char* col, const QString& v) { return call(utc_table_set, "", col, v), wrapper->UTCTableSet(); }
  QString tableGet(const char* col) { return call(utc_table_get, "", col, {}), wrapper->UTCTableGet(); }
  bool tableFind(const char* col, const QString& v) { return call(utc_table_find, "", col, v), wrapper->UTCTableFind(); }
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

QByteArray utf16le(const QString& s) {
  QByteArray b;
  for (QChar c : s) b.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
  return b;
}

class AgentScripts : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterCallGroupsWrappers();
    file = dir.filePath(QStringLiteral("page.new.html"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(utf16le(QStringLiteral("<h1>Caller <%=Name%></h1><script>alert(1)</script><img src=\"http://example.invalid/x.png\"><p><%=Account%></p>")));
    f.close();
    for (int id : {0, 1, 3}) add(id, QStringLiteral("T%1").arg(id));
    // The model's snapshot: as loaded from the system.
    std::unique_ptr<TACDConfig> same(TACDConfig::CreateCopy(*wc.ACDConfig(), nullptr));
    wc.InternalMergeACDConfigs(*same, {});
  }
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

TEST_F(AgentScripts, UniqueIds) {
  EXPECT_EQ(GetUniqueTemplateID(*wc.ACDConfig()->templates), 2);
  std::unique_ptr<TScriptTemplateList> none(TScriptTemplateList::CreateInstance(nullptr, 256));
  EXPECT_EQ(GetUniqueTemplateID(*none), 0);
}

TEST_F(AgentScripts, ListAddsEditsDeletesAndQueuesOnOk) {
  // A group uses template 3: it cannot go.
  std::unique_ptr<TACDGroup> g(TACDGroup::CreateInstance(nullptr));
  std::unique_ptr<TScriptTemplateLink> link(TScriptTemplateLink::CreateInstance(nullptr));
  link->script_id = 3;
  ASSERT_GE(g->template_ids->Add(link.release()), 0);
  ASSERT_GE(wc.ACDConfig()->groups->Add(g.release()), 0);

  TfrmAgentScripts list(nullptr, &wc, nullptr);
  Req w(&list);
  ASSERT_TRUE(w.wrapper);
  EXPECT_EQ(w.get("Count"), QStringLiteral("3"));
  ASSERT_TRUE(w.set("Template", QStringLiteral("T3")));
  EXPECT_EQ(w.command("Delete"), 0);
  EXPECT_EQ(w.get("Count"), QStringLiteral("3"));
  EXPECT_TRUE(SuppressedMessages().last().startsWith(QStringLiteral("Template can not be deleted as it is referenced")));

  ASSERT_TRUE(w.set("Template", QStringLiteral("T0")));
  EXPECT_EQ(w.command("Delete"), 0);
  EXPECT_EQ(list.lbTemplates->currentItem()->text(), QStringLiteral("T1"));

  qtvcl::DialogRunner::PushScript([](QDialog* d) {
    Req e(d);
    EXPECT_TRUE(e.set("Name", QStringLiteral("Fresh")));
    e.command("OK");
    return d->result();
  });
  list.btAdd->click();
  EXPECT_EQ(w.get("Count"), QStringLiteral("3"));
  EXPECT_EQ(list.EditedTemplates()->GetItem(2)->name, QStringLiteral("Fresh"));
  EXPECT_NE(list.EditedTemplates()->GetItem(2)->id, 0) << "not the id of the template deleted in this opening";
  EXPECT_EQ(wc.ACDConfig()->templates->Count(), 3) << "the model changes at OK";
  const int freshId = list.EditedTemplates()->GetItem(2)->id;

  EXPECT_EQ(w.command("OK"), 0);
  EXPECT_EQ(wc.ACDConfig()->templates->Count(), 3);
  EXPECT_TRUE(wc.ScriptFileUploader().IsTemplateNew(freshId));
  EXPECT_TRUE(wc.ScriptFileUploader().TemplatesForDelete().Contains(0));
}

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
    ASSERT_TRUE(w.tableFind("Key", QStringLiteral("Account")));
    ASSERT_TRUE(w.tableSet("Sample", QStringLiteral("4711")));
    ASSERT_TRUE(w.tableFind("Key", QStringLiteral("Name")));
    ASSERT_TRUE(w.tableSet("Sample", QStringLiteral("<b>Ann</b>")));

    // Validation table: each a message and nothing stored.
    struct Bad {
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
    for (const Bad& b : bad) {
      ASSERT_TRUE(w.set("Name", b.name));
      while (e.EditedTemplate()->result_codes->Count() > 0) e.EditedTemplate()->result_codes->Delete(0);
      for (int i = 0; i + 1 < b.codes.size(); i += 2) {
        EXPECT_EQ(w.command("AddCode"), 0);
        ASSERT_TRUE(w.tableSet("UserCode", b.codes[i]));
        if (!b.codes[i + 1].isEmpty()) ASSERT_TRUE(w.tableSet("CodeType", b.codes[i + 1]));
      }
      e.setResult(mrNone);
      EXPECT_EQ(w.command("OK"), 0);
      EXPECT_EQ(e.result(), mrNone) << b.message;
      EXPECT_EQ(SuppressedMessages().last(), QLatin1String(b.message));
      EXPECT_EQ(mine->name, QStringLiteral("T1"));
    }
    while (e.EditedTemplate()->result_codes->Count() > 0) e.EditedTemplate()->result_codes->Delete(0);
    EXPECT_EQ(w.command("AddCode"), 0);
    ASSERT_TRUE(w.tableSet("UserCode", QStringLiteral("OK1")));
    ASSERT_TRUE(w.tableSet("CodeType", QStringLiteral("no such group")));
    EXPECT_EQ(w.tableGet("CodeType"), QString()) << "a typo is no kind";
    ASSERT_TRUE(w.tableSet("CodeType", QStringLiteral("Success")));
    EXPECT_EQ(w.tableGet("CodeType"), QStringLiteral("Success"));

    // The preview: page_.html in the window's own folder, keys filled, shown without scripts.
    const QString preview = e.WritePreview();
    EXPECT_TRUE(preview.endsWith(QStringLiteral("/page_.html"))) << preview.toStdString();
    EXPECT_NE(preview.left(preview.lastIndexOf(QLatin1Char('/'))), QFileInfo(file).absolutePath());
    TfrmAgentScriptTest view(nullptr, preview);
    const QString shown = view.WebBrowser->toPlainText();
    EXPECT_TRUE(shown.contains(QStringLiteral("Caller Ann"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("4711")));
    EXPECT_FALSE(view.WebBrowser->loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("http://example.invalid/x.png"))).isValid());
    EXPECT_FALSE(view.WebBrowser->loadResource(QTextDocument::ImageResource, QUrl::fromLocalFile(file)).isValid());

    ASSERT_TRUE(w.set("Name", QStringLiteral("T1 ")));  // differs from "T1": no duplicate
    e.setResult(mrNone);
    w.command("OK");
    EXPECT_EQ(e.result(), mrOk);
  }
  EXPECT_EQ(mine->version, t->version + 1);
  EXPECT_EQ(mine->name, QStringLiteral("T1 "));
  ASSERT_EQ(mine->test_values->Count(), 2);
  EXPECT_EQ(mine->test_values->GetItem(1)->value, QStringLiteral("4711"));
  EXPECT_FALSE(wc.ScriptFileUploader().HasWork()) << "the file did not change";
  {
    // A second OK before Apply: the version stays.
    TfrmAgentScriptEdit e(nullptr, edited.get(), mine, &wc, false);
    EXPECT_EQ(e.KeysParser().AKeys().GetKey(QStringLiteral("Account")), QStringLiteral("4711"));
    e.SelectFile(file);
    e.btOK->click();
    EXPECT_EQ(e.result(), mrOk);
  }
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
    QApplication::setActiveWindow(&list);
    list.lbTemplates->setFocus();
    list.lbTemplates->setCurrentRow(0);
    QTest::keyClick(list.lbTemplates, Qt::Key_Delete);
    EXPECT_EQ(list.lbTemplates->count(), 2);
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
  t->open_window = false;
  TfrmAgentScriptEdit e(nullptr, wc.ACDConfig()->templates, t, &wc, false);
  e.resize(480, 420);
  e.show();
  QApplication::setActiveWindow(&e);
  EXPECT_FALSE(e.lblTitle->isEnabled());
  QTest::mouseClick(e.chkOpenWindow, Qt::LeftButton, {}, QPoint(6, e.chkOpenWindow->height() / 2));
  EXPECT_TRUE(e.lblTitle->isEnabled());
  EXPECT_TRUE(e.edTitle->isEnabled());
  e.edDesc->setFocus();
  QTest::keyClicks(e.edDesc, QString(300, QLatin1Char('d')));
  EXPECT_EQ(e.edDesc->toPlainText().size(), 255);

  e.pcPages->setCurrentIndex(1);
  e.pvgResultCodes->setFocus();
  QTest::keyClick(e.pvgResultCodes, Qt::Key_Insert);
  QTest::keyClick(e.pvgResultCodes, Qt::Key_Insert);
  ASSERT_EQ(e.EditedTemplate()->result_codes->Count(), 2);
  // The type of the second code, from its list.
  QTest::keyClick(e.pvgResultCodes, Qt::Key_Right);
  QTest::keyClick(e.pvgResultCodes, Qt::Key_F2);
  ASSERT_TRUE(e.cbResultCodeType->isVisible());
  EXPECT_EQ(e.cbResultCodeType->currentIndex(), -1) << "no kind yet";
  QTest::keyClick(e.cbResultCodeType, Qt::Key_Down);  // the first kind
  QTest::keyClick(e.cbResultCodeType, Qt::Key_Down);  // the second
  QTest::keyClick(e.cbResultCodeType, Qt::Key_Return);
  const TScriptResultCode* second = e.EditedTemplate()->result_codes->GetItem(1);
  EXPECT_EQ(int(second->result_group), 2);
  // The first code has no type: OK points at its type cell.
  e.EditedTemplate()->result_codes->GetItem(0)->short_name = QStringLiteral("A");
  e.EditedTemplate()->result_codes->GetItem(1)->short_name = QStringLiteral("B");
  e.btOK->click();
  EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("Please, specify Code Type"));
  EXPECT_EQ(e.pvgResultCodes->DataRow(), 0);
  ASSERT_NE(e.pvgResultCodes->CurrentColumn(), nullptr);
  EXPECT_EQ(e.pvgResultCodes->CurrentColumn()->Tag(), 1);
  // Del removes the current code.
  e.pvgResultCodes->setFocus();
  QTest::keyClick(e.pvgResultCodes, Qt::Key_Delete);
  ASSERT_EQ(e.EditedTemplate()->result_codes->Count(), 1);
  EXPECT_EQ(e.EditedTemplate()->result_codes->GetItem(0)->short_name, QStringLiteral("B"));
}

TEST_F(AgentScripts, Pictures) {
  TfrmAgentScripts list(nullptr, &wc, nullptr);
  list.resize(380, 300);
  list.show();
  screenpicture::Settle(200);
  screenpicture::Compare(list.grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("agent-script-templates"));

  TScriptTemplate* t = wc.GetAgentScriptTemplateById(1);
  t->title = QStringLiteral("Caller details");
  t->open_window = true;
  t->path = QStringLiteral("/nonexistent/page.html");
  TfrmAgentScriptEdit e(nullptr, wc.ACDConfig()->templates, t, &wc, false);
  e.resize(480, 420);
  e.show();
  screenpicture::Settle(200);
  screenpicture::Compare(e.grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("agent-script-edit-general"));
  e.SelectFile(file);
  e.KeysParser().AKeys().SetKey(QStringLiteral("Name"), QStringLiteral("Ann Smith"));
  e.RecountGrids();
  e.pcPages->setCurrentIndex(2);
  screenpicture::Settle(200);
  screenpicture::Compare(e.grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("agent-script-edit-test"));

  for (const auto& [code, type, text] : {std::tuple{"SALE", "Success", "Order taken"}, std::tuple{"CB", "Scheduled", "Call back later"}}) {
    e.aAddCodeExecute();
    auto* c = e.EditedTemplate()->result_codes->GetItem(e.EditedTemplate()->result_codes->Count() - 1);
    c->short_name = QLatin1String(code);
    c->description = QLatin1String(text);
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
