// The campaign settings pages: a campaign record shown in the controls and written back from them,
// durations outside the tables, call-result rules, custom fields (type change, delete with the
// schemas' rules), schema defaults and deletes, and the single-instance layout.
#include <gtest/gtest.h>

#include "core/ServerRecords.h"

#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QTimer>
#include <QTest>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>

#include "KDBMirror_Occ.h"
#include "ODCampaignPages.h"
#include "ODExportScheme.h"
#include "ODImportScheme.h"
#include "ODTypes.h"
#include "grid/VedavoGrid.h"
#include "grid/VelmSpin.h"
#include "GridInput.h"
#include "PopUpMenu.h"
#include "ScreenPicture.h"
#include "core/MessageDlg.h"
#include "qtvcl/DialogRunner.h"

using namespace KDB_Occ;

namespace {

// Ground state for the tests: a campaign and a call list held by value, the pages over them, and
// hooks that stand for the surrounding window by counting calls and handing out ids. A test
// changes the records first and then calls SetCampaign, because the pages read them at that point;
// afterwards it drives the controls and looks at the same records for what was written.
struct PagesFixture : ::testing::Test {
  PagesFixture() {
    // -1 is the value shown as "Never" in the auto-destroy box, and choosing that box's first
    // entry writes -1 back.
    campaign.autoDestroyAfterMins = -1;
    campaign.maxSimultCalls = 4;
    campaign.callProcessing->onAnswered->language = 1000;
    campaign.callProcessing->onNotAnswered->maxRedialCount = 2;
    campaign.autoRemoveOlderThan->olderThanMins = 10080;
    campaign.autoRemoveOnCount->whenCountReached = 1000;
    campaign.autoRemoveOnCount->removeDownToCount = 500;
    // Minutes from midnight: 1200 / 60 = 20:00 and 600 / 60 = 10:00, so the silent span runs over
    // midnight and its end is smaller than its beginning.
    campaign.silentTime->beginMinsFromMidnight = 1200;
    campaign.silentTime->endMinsFromMidnight = 600;
    // 900 s is 15 minutes, a value that has an entry of its own in the period box; the durations
    // test swaps it for 17, which has none.
    campaign.autoImport->pollingPeriodSec = 900;
    // A lone dot is the stored form of an empty extension. Writing back puts the dot before the
    // typed text, so "tmp" becomes ".tmp" and an untouched box gives "." again.
    campaign.autoImport->skipExt = QStringLiteral(".");
    // Only the no-answer rule exists at the start. The busy rule is left out on purpose for the
    // call-result test, which expects an empty choice first and a newly made rule later.
    rule(ECallResult::callres_noanswer, ECallResultAction::cresa_redial, 60, ECallResultAltAction::cresalt_immediately);
    // The 3 above the low 16 bits comes back in the key handed to ReleaseCustomFieldKey: deleting
    // field 2 releases 3 * 256 + 2 = 770.
    list.id.dbID = 3 << 16;
    TODCampaignPages::THooks h;
    // A field counts as new when its id is above storedUpTo. With the initial 0 each field with a
    // positive id is new; storedUpTo = 1 makes field 1 a stored one, whose type is fixed and whose
    // number is not released.
    h.IsCustomFieldNew = [this](int, int id) { return id > storedUpTo; };
    // Counts up before returning, so lastId = 2 gives 3 and then 4. A test that puts fields in by
    // hand and then adds more through the pages has to set lastId first, or an id is handed out
    // twice.
    h.NextCustomFieldId = [this](int) { return ++lastId; };
    h.ReleaseCustomFieldKey = [this](int key) { released.push_back(key); };
    // Modified and Validate are only counted. One user action may raise them more than once, so
    // the tests compare with a count taken before the action and do not expect an exact number.
    h.Modified = [this] { ++modified; };
    h.Validate = [this] { ++validated; };
    pages.SetHooks(h);
    // Two separate script lists. The list a chosen name belongs to decides the stored
    // scriptLocation: "Welcome" from the first gives 6, "survey" from the second gives 5.
    pages.SetScripts({QStringLiteral("Welcome")}, {QStringLiteral("survey")});
  }
  // Appends a call-result rule to the not-answered settings. The constructor is only given its
  // parent; the Add at the end is what puts the rule in the list that the pages search.
  void rule(ECallResult r, ECallResultAction a, int mins, ECallResultAltAction alt) {
    auto* x = new TOnCallResult(campaign.callProcessing->onNotAnswered);
    x->callResult = r;
    x->action = a;
    x->redialAfterMins = mins;
    x->altAction = alt;
    campaign.callProcessing->onNotAnswered->onCallResult->Add(x);
  }
  // Adds a custom field straight to the call list, past the pages and their id hook. The id is the
  // caller's choice and is independent of the row: the pages address fields by row, while schemas
  // refer to them by id.
  TCustomField* field(int id, const char* name, int type, const char* def) {
    auto* f = new TCustomField(&list);
    f->id = id;
    f->name = QLatin1String(name);
    f->_type = type;
    f->def_value = QLatin1String(def);
    list.cf->Add(f);
    return f;
  }
  // Adds an import schema with nothing but a name. It does not become the campaign's default by
  // this; tests that need a default set defaultImportSchemaName themselves.
  TImportConversion* import(const char* name) {
    auto* s = new TImportConversion(&campaign);
    s->name = QLatin1String(name);
    campaign.imports->Add(s);
    return s;
  }
  TExportConversion* exportSchema(const char* name) {
    auto* s = new TExportConversion(&campaign);
    s->name = QLatin1String(name);
    campaign._exports->Add(s);
    return s;
  }
  // The order of these members matters: they are destroyed from the bottom up, so the pages go
  // before the list and the campaign they point at.
  TCampaign campaign{nullptr};
  TCallList list{nullptr};
  TODCampaignPages pages;
  // Default initialisers run before the constructor body, so the hooks set there already find
  // zeroes.
  int storedUpTo = 0, lastId = 0, modified = 0, validated = 0;
  std::vector<int> released;
};

TEST_F(PagesFixture, ShowsTheRecordAndWritesEveryFieldBack) {
  campaign.description = QStringLiteral("Spring drive");
  campaign.numericID = QStringLiteral("7");
  campaign.dialPrefix = QStringLiteral("+9");
  // Spelled unlike the "survey" in the script list, to show that the name is matched without
  // regard to case.
  campaign.callProcessing->onAnswered->scriptName = QStringLiteral("SURVEY");
  pages.SetCampaign(&campaign, &list, false);
  EXPECT_EQ(pages.mDescription->toPlainText(), QStringLiteral("Spring drive"));
  EXPECT_EQ(pages.edDefaultInstanceId->text(), QStringLiteral("7"));
  EXPECT_EQ(pages.cbAutoDestroy->currentText(), QStringLiteral("Never"));
  EXPECT_EQ(pages.cbAnsweredScript->currentText(), QStringLiteral("survey"));
  EXPECT_EQ(pages.dtpSilentStart->time(), QTime(20, 0));
  EXPECT_EQ(pages.dtpSilentEnd->time(), QTime(10, 0));
  EXPECT_EQ(pages.cbAutoImportPeriod->currentText(), QStringLiteral("15 minutes"));
  EXPECT_EQ(modified, 0) << "filling the pages writes nothing back";

  // setText does not emit textEdited in Qt, since that signal is for user input, so the test emits
  // it by hand to run the write-back.
  pages.edPrefix->setText(QStringLiteral("+44"));
  emit pages.edPrefix->textEdited(pages.edPrefix->text());
  EXPECT_EQ(campaign.dialPrefix, QStringLiteral("+44"));
  // Only the prefix was edited, yet the script name has changed from "SURVEY" to the list's
  // spelling: one edit writes the other controls back as well. The checks that follow make sure
  // that values nobody touched survive this round trip.
  EXPECT_EQ(campaign.callProcessing->onAnswered->scriptName, QStringLiteral("survey"));
  EXPECT_EQ(campaign.callProcessing->onAnswered->scriptLocation, 5);
  EXPECT_EQ(campaign.silentTime->beginMinsFromMidnight, 1200);
  EXPECT_EQ(campaign.autoImport->skipExt, QStringLiteral("."));
  EXPECT_GT(modified, 0);

  pages.cbAnsweredScript->setCurrentIndex(pages.cbAnsweredScript->findText(QStringLiteral("Welcome")));
  // Taken after the index is set, because setCurrentIndex emits no activated signal; the rise in
  // the count must therefore come from the emit below.
  const int before = validated;
  emit pages.cbAnsweredScript->activated(pages.cbAnsweredScript->currentIndex());
  EXPECT_EQ(campaign.callProcessing->onAnswered->scriptLocation, 6);
  EXPECT_GT(validated, before) << "a changed script validates the window";

  pages.edAutoImportSkipExt->setText(QStringLiteral("tmp"));
  emit pages.edAutoImportSkipExt->textEdited(QStringLiteral("tmp"));
  EXPECT_EQ(campaign.autoImport->skipExt, QStringLiteral(".tmp"));
  // No emit is needed here: QTimeEdit signals a change made by setTime too. 21:30 is stored as 21
  // * 60 + 30 = 1290 minutes.
  pages.dtpSilentStart->setTime(QTime(21, 30));
  EXPECT_EQ(campaign.silentTime->beginMinsFromMidnight, 21 * 60 + 30);

  // The simultaneous calls: shown, typed, stepped, and never below 1.
  EXPECT_EQ(pages.velmseMaxCalls->GetValue(), 4);
  // The window has to be visible before the edit can take the keyboard focus.
  pages.show();
  QLineEdit* calls = pages.velmseMaxCalls->Edit();
  calls->setFocus();
  calls->selectAll();
  QTest::keyClicks(calls, QStringLiteral("12"));
  // The typed number reaches the record while typing, with no Return or loss of focus needed.
  EXPECT_EQ(campaign.maxSimultCalls, 12);
  QTest::keyClick(calls, Qt::Key_Up);
  EXPECT_EQ(campaign.maxSimultCalls, 13);
  calls->selectAll();
  QTest::keyClicks(calls, QStringLiteral("0"));
  // Return commits the typed 0, which is raised to the minimum of 1 in the edit's text and in the
  // record alike.
  QTest::keyClick(calls, Qt::Key_Return);
  EXPECT_EQ(calls->text(), QStringLiteral("1"));
  EXPECT_EQ(campaign.maxSimultCalls, 1);
}

// The two boxes treat an unknown value differently. Auto-destroy gets an extra entry for 30
// minutes, while the import period shows "15 minutes" for 17 seconds and leaves the record alone
// until some control is changed.
TEST_F(PagesFixture, DurationsOutsideTheTablesAreAddedAndKept) {
  campaign.autoDestroyAfterMins = 30;
  campaign.autoImport->pollingPeriodSec = 17;
  pages.SetCampaign(&campaign, &list, false);
  // Keeps the position of the added entry, to return to it after another choice. This works only
  // because the entry stays in the box once it is no longer selected.
  const int added = pages.cbAutoDestroy->currentIndex();
  // The item data carries the plain number of minutes; the text is built for display and is not
  // what gets written.
  EXPECT_EQ(pages.cbAutoDestroy->currentData().toInt(), 30);
  EXPECT_TRUE(pages.cbAutoDestroy->currentText().endsWith(QStringLiteral(" after requests finished")));
  EXPECT_EQ(pages.cbAutoImportPeriod->currentText(), QStringLiteral("15 minutes"));
  EXPECT_EQ(campaign.autoImport->pollingPeriodSec, 17) << "written only when a control changes";
  pages.cbAutoDestroy->setCurrentIndex(0);
  emit pages.cbAutoDestroy->activated(0);
  EXPECT_EQ(campaign.autoDestroyAfterMins, -1);
  pages.cbAutoDestroy->setCurrentIndex(added);
  emit pages.cbAutoDestroy->activated(added);
  EXPECT_EQ(campaign.autoDestroyAfterMins, 30);
}

TEST_F(PagesFixture, CallResultRulesFollowTheRedialChoice) {
  // Turns the fixture's redial rule into a finishing one. Its 60 minutes stay in the record, but
  // the box goes by the action and shows "Do not redial".
  campaign.callProcessing->onNotAnswered->onCallResult->GetItem(0)->action = ECallResultAction::cresa_finish;
  pages.SetCampaign(&campaign, &list, false);
  EXPECT_EQ(pages.cbNoAnswerRedial->currentText(), QStringLiteral("Do not redial"));
  EXPECT_EQ(pages.cbBusyRedial->currentIndex(), -1) << "no busy rule: nothing chosen";
  // Entries are looked up by their item data, the redial delay in minutes, so the test does not
  // depend on the wording or position of the one-hour entry.
  const int hour = pages.cbNoAnswerRedial->findData(60);
  ASSERT_GE(hour, 0);
  pages.cbNoAnswerRedial->setCurrentIndex(hour);
  // Activating one box writes the rules of both: the no-answer rule goes back to redial at 60
  // minutes, and a busy rule appears although its box has nothing chosen.
  emit pages.cbNoAnswerRedial->activated(hour);
  TOnCallResult* r = TODCampaignPages::GetOnCallResultByType(&campaign, int(ECallResult::callres_noanswer));
  EXPECT_EQ(r->redialAfterMins, 60);
  EXPECT_EQ(r->action, ECallResultAction::cresa_redial);
  // The missing busy rule is made with a new campaign's defaults.
  TOnCallResult* busy = TODCampaignPages::GetOnCallResultByType(&campaign, int(ECallResult::callres_busy));
  // Stops the test here if no rule was made, as the lines below read through the pointer.
  ASSERT_NE(busy, nullptr);
  EXPECT_EQ(busy->redialAfterMins, 15);
  EXPECT_EQ(busy->altAction, ECallResultAltAction::cresalt_afterprevnumber);
  pages.cbBusyRedial->setCurrentIndex(0);
  emit pages.cbBusyRedial->activated(0);
  // Read through the pointer fetched earlier, so this also shows that a second write changes the
  // existing busy rule in place and does not replace it.
  EXPECT_EQ(busy->action, ECallResultAction::cresa_finish);
}

// Uses the pages' methods directly, without the grid. Their arguments are rows, not ids: row 0 is
// the stored field 1 and row 1 is the new field 2.
TEST_F(PagesFixture, CustomFieldsTypeChangeAddAndDeleteWithTheSchemasRules) {
  storedUpTo = 1;
  lastId = 2;
  field(1, "Region", odvft::VFT_STRING, "north");
  field(2, "Age", odvft::VFT_STRING, "abc");
  TImportConversion* in = import("In");
  auto* r = new TCustomFieldImportMatchRule(in);
  // Ties the import schema to field 2, the one deleted below; the rule must go with the field.
  r->field_id = 2;
  in->cf->Add(r);
  TExportConversion* out = exportSchema("Out");
  // One export column for each field, so that the delete can be seen to remove the column of field
  // 2 and to keep the column of field 1.
  for (int id : {1, 2}) {
    auto* c = new TExportOutputColumn(out);
    c->_type = EExportColumnType::expctp_customfield;
    c->id = id;
    out->columns->Add(c);
  }
  pages.SetCampaign(&campaign, &list, false);
  EXPECT_FALSE(pages.SetCustomFieldType(0, odvft::VFT_INTEGER)) << "a stored field keeps its type";
  EXPECT_TRUE(pages.SetCustomFieldType(1, odvft::VFT_INTEGER));
  EXPECT_TRUE(list.cf->GetItem(1)->def_value.isEmpty()) << "abc is no integer";
  // The record is set back by hand to a string field with the default "42", so the same type
  // change now meets a text that is a valid integer and has to keep it.
  list.cf->GetItem(1)->def_value = QStringLiteral("42");
  list.cf->GetItem(1)->_type = odvft::VFT_STRING;
  EXPECT_TRUE(pages.SetCustomFieldType(1, odvft::VFT_INTEGER));
  EXPECT_EQ(list.cf->GetItem(1)->def_value, QStringLiteral("42"));

  ASSERT_TRUE(pages.AddCustomField());
  ASSERT_TRUE(pages.AddCustomField());
  EXPECT_EQ(list.cf->GetItem(2)->name, QStringLiteral("Custom Field"));
  // A second new field may not share its name with the first, so a number is added: "Custom
  // Field", then "Custom Field (1)". Their ids are 3 and 4, since lastId started at 2.
  EXPECT_EQ(list.cf->GetItem(3)->name, QStringLiteral("Custom Field (1)"));
  EXPECT_EQ(list.cf->GetItem(3)->id, 4);

  // Row 1 is the field with id 2. Deleting it also removes what the schemas hold for that id: the
  // import rule and the second export column.
  ASSERT_TRUE(pages.DeleteCustomField(1));
  EXPECT_EQ(in->cf->Count(), 0);
  ASSERT_EQ(out->columns->Count(), 1);
  EXPECT_EQ(out->columns->GetItem(0)->id, 1);
  EXPECT_EQ(released, std::vector<int>{3 * 256 + 2}) << "a new field's number is free again";
  // Row 0 is "Region" with id 1, which is not above storedUpTo. It can be deleted, but its number
  // is not released, so the list of released keys still has one entry.
  ASSERT_TRUE(pages.DeleteCustomField(0));
  EXPECT_EQ(released.size(), 1u) << "a stored field's number stays taken";
  while (list.cf->Count() < 12) pages.AddCustomField();
  // Twelve fields are the limit. The method refuses a thirteenth by itself, and the button is
  // disabled as well.
  EXPECT_FALSE(pages.AddCustomField());
  EXPECT_FALSE(pages.btnAddCustomField->isEnabled());
}

// The custom-field grid as the user reaches it: F2 on the Type cell of a new field opens the type
// choice (a stored field's does not), the chosen type clears a default it refuses, "Add custom
// field" opens the new field's name editor, typed names and defaults are stored trimmed, and the
// pop-up over the right button's row offers the two commands.
TEST_F(PagesFixture, CustomFieldsGridEditsTypesAndNames) {
  // Field 1 is stored and field 2 is new, which gives one row whose type is locked and one whose
  // type can be changed.
  storedUpTo = 1;
  lastId = 2;
  field(1, "Region", odvft::VFT_STRING, "");
  field(2, "Age", odvft::VFT_STRING, "abc");
  pages.SetCampaign(&campaign, &list, false);
  pages.SetEditable(true);
  pages.resize(760, 560);
  pages.show();
  pages.Tabs->setCurrentIndex(1);  // "Contact Records "
  // Keys and clicks are sent to real positions in the grid, so the window must be on screen and
  // the right tab in front first.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&pages));
  VelmGrid::TVedavoGrid* grid = pages.pvgCustomFields;
  ASSERT_EQ(grid->DataRowCount(), 2);
  // Cells takes the column first and then the row: column 0 is the name, 1 the type and 2 the
  // default value.
  EXPECT_EQ(grid->Cells(1, 1).toString(), QStringLiteral("String"));
  QComboBox* box = pages.cbCFType;

  const int before = modified;
  grid_input::Click(grid, 1, list.cf->GetItem(0));
  grid_input::Key(grid, Qt::Key_F2);
  EXPECT_FALSE(box->isVisible()) << "a stored field keeps its type";
  EXPECT_EQ(modified, before) << "an edit that may not start changes nothing";
  grid_input::Click(grid, 1, list.cf->GetItem(1));
  grid_input::Key(grid, Qt::Key_F2);
  ASSERT_TRUE(box->isVisible());
  // Opening the editor already counts as a modification, before a type is picked. The refused F2
  // on the stored field above must leave the count as it was.
  EXPECT_GT(modified, before);
  // Five types are offered; "<Undefined>" is not among them, so a user cannot give a field that
  // type.
  EXPECT_EQ(box->count(), 5);
  EXPECT_EQ(box->findText(QStringLiteral("<Undefined>")), -1);
  EXPECT_EQ(box->currentText(), QStringLiteral("String"));
  while (box->currentText() != QStringLiteral("Integer") && box->currentIndex() + 1 < box->count()) QTest::keyClick(box, Qt::Key_Down);
  ASSERT_EQ(box->currentText(), QStringLiteral("Integer"));
  const int checks = validated;
  QTest::keyClick(box, Qt::Key_Return);
  // Lets queued events run, so the editor has closed and the grid is up to date before the checks.
  QApplication::processEvents();
  EXPECT_FALSE(box->isVisible());
  EXPECT_EQ(list.cf->GetItem(1)->_type, odvft::VFT_INTEGER);
  EXPECT_EQ(grid->Cells(1, 1).toString(), QStringLiteral("Integer"));
  EXPECT_TRUE(list.cf->GetItem(1)->def_value.isEmpty()) << "abc is no integer";
  EXPECT_GT(validated, checks);

  // A default value typed into its cell, stored trimmed.
  grid_input::Click(grid, 2, list.cf->GetItem(1));
  grid_input::Key(grid, Qt::Key_F2);
  ASSERT_TRUE(pages.edCFDefVal->isVisible());
  pages.edCFDefVal->selectAll();
  // Row 1 is an integer field by now. The blanks around the number are typed on purpose and must
  // not reach the record.
  QTest::keyClicks(pages.edCFDefVal, QStringLiteral(" 42 "));
  QTest::keyClick(pages.edCFDefVal, Qt::Key_Return);
  EXPECT_EQ(list.cf->GetItem(1)->def_value, QStringLiteral("42"));

  QTest::mouseClick(pages.btnAddCustomField, Qt::LeftButton);
  ASSERT_EQ(list.cf->Count(), 3);
  ASSERT_EQ(grid->DataRowCount(), 3);
  // The new row becomes the current one and its name editor opens without F2, holding the
  // generated name, so the user can type over it at once.
  EXPECT_EQ(grid->CurrentRowData(), list.cf->GetItem(2));
  QLineEdit* name = pages.edCFName;
  ASSERT_TRUE(name->isVisible());
  EXPECT_EQ(name->text(), QStringLiteral("Custom Field"));
  name->selectAll();
  QTest::keyClicks(name, QStringLiteral("Segment "));
  QTest::keyClick(name, Qt::Key_Return);
  EXPECT_EQ(list.cf->GetItem(2)->name, QStringLiteral("Segment"));
  EXPECT_EQ(grid->Cells(0, 2).toString(), QStringLiteral("Segment"));

  // The right button on "Region" makes it current; "Delete" of the pop-up removes it.
  const QPoint at = grid_input::CellCenter(grid, 0, list.cf->GetItem(0));
  // Only a press and a release are sent, with no context-menu event. The row has to become current
  // from the button alone, since "Delete" works on the current row.
  QTest::mousePress(grid->viewport(), Qt::RightButton, {}, at);
  QTest::mouseRelease(grid->viewport(), Qt::RightButton, {}, at);
  ASSERT_EQ(grid->CurrentRowData(), list.cf->GetItem(0));
  EXPECT_EQ(PopUpAndPick(grid->viewport(), at, QStringLiteral("Delete")), (QStringList{"Add custom field", "Delete"}));
  ASSERT_EQ(list.cf->Count(), 2);
  EXPECT_EQ(list.cf->GetItem(0)->name, QStringLiteral("Age"));
  EXPECT_EQ(grid->DataRowCount(), 2);
  EXPECT_EQ(grid->Cells(0, 0).toString(), QStringLiteral("Age"));

  // Read only: no editor opens.
  pages.SetEditable(false);
  grid_input::Click(grid, 0, list.cf->GetItem(0));
  grid_input::Key(grid, Qt::Key_F2);
  EXPECT_FALSE(name->isVisible());
}

// What a schema grid shows in the column of `tag` on its data row `row`.
QVariant SchemaCell(VelmGrid::TVedavoGrid* grid, int tag, int row) {
  // Asks the grid's mediator for the display value, by the column's tag and the row's data object.
  // In the schema grids tag 0 is the "Default" box, giving a bool, and tag 1 is the name.
  return grid->Mediator()->GetCellValue(grid, tag, grid->GetRowData(row), VelmGrid::TGetCellValuePurpose::gvForDisplay);
}

TEST_F(PagesFixture, SchemaDefaultsAndDeletes) {
  import("A");
  import("B");
  exportSchema("X");
  exportSchema("Y");
  campaign.defaultImportSchemaName = QStringLiteral("A");
  campaign.defaultExportSchemaName = QStringLiteral("X");
  // Auto export uses Y while the default is X, so the checks can tell the two settings apart: X
  // may be deleted later, Y may not.
  campaign.autoExportProcFinish->exportSchema = QStringLiteral("Y");
  pages.resize(620, 1400);
  pages.SetCampaign(&campaign, &list, false);
  pages.show();
  pages.Tabs->setCurrentWidget(pages.pageContacts);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&pages));
  EXPECT_EQ(pages.cbAutoExpScheme->currentText(), QStringLiteral("Y"));
  ASSERT_EQ(pages.pvgImportSchemas->DataRowCount(), 2);
  EXPECT_EQ(SchemaCell(pages.pvgImportSchemas, 0, 0), QVariant(true));
  EXPECT_EQ(SchemaCell(pages.pvgImportSchemas, 0, 1), QVariant(false));
  EXPECT_EQ(SchemaCell(pages.pvgImportSchemas, 1, 1), QVariant(QStringLiteral("B")));
  // A click on a row's "Default" box makes it the default and marks the window modified; a second
  // click does not clear it.
  const int before = modified;
  grid_input::Click(pages.pvgImportSchemas, 0, campaign.imports->GetItem(1));
  EXPECT_EQ(campaign.defaultImportSchemaName, QStringLiteral("B"));
  EXPECT_GT(modified, before);
  EXPECT_EQ(SchemaCell(pages.pvgImportSchemas, 0, 0), QVariant(false));
  EXPECT_EQ(SchemaCell(pages.pvgImportSchemas, 0, 1), QVariant(true));
  // Leaves row B by clicking the other row's name and then clicks B's box again while B is already
  // the default. A box that simply toggled would clear it here.
  grid_input::Click(pages.pvgImportSchemas, 1, campaign.imports->GetItem(0));
  grid_input::Click(pages.pvgImportSchemas, 0, campaign.imports->GetItem(1));
  EXPECT_EQ(campaign.defaultImportSchemaName, QStringLiteral("B")) << "the default is not cleared by a second click";
  grid_input::Click(pages.pvgExportSchemas, 0, campaign._exports->GetItem(1));
  EXPECT_EQ(campaign.defaultExportSchemaName, QStringLiteral("Y"));
  // Puts the default back to X, so a click on Y that gets through in read-only mode would be
  // noticed.
  grid_input::Click(pages.pvgExportSchemas, 0, campaign._exports->GetItem(0));
  EXPECT_EQ(campaign.defaultExportSchemaName, QStringLiteral("X"));
  // Read only: the box does not change the default.
  pages.SetEditable(false);
  grid_input::Click(pages.pvgExportSchemas, 0, campaign._exports->GetItem(1));
  EXPECT_EQ(campaign.defaultExportSchemaName, QStringLiteral("X"));
  pages.SetEditable(true);
  // B is the default at this point, so the delete asks first and then has to find a new default; A
  // is the only schema left.
  ASSERT_TRUE(pages.DeleteImportSchema(1));
  EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("Are you sure you want to delete the import scheme \"B\"?"));
  EXPECT_EQ(campaign.defaultImportSchemaName, QStringLiteral("A")) << "the first remaining schema becomes the default";

  // Y is still named by the auto-export setting. The method returns false after a message and the
  // list keeps both schemas.
  EXPECT_FALSE(pages.DeleteExportSchema(1));
  EXPECT_EQ(SuppressedMessages().last(),
            QStringLiteral("You can not delete \"Y\" export scehme because it is being used in auto export"));
  EXPECT_EQ(campaign._exports->Count(), 2);
  // Renaming the auto-export schema carries the setting along.
  campaign._exports->GetItem(1)->name = QStringLiteral("Z");
  // The record already has its new name, so the old one is passed along: the setting that still
  // says "Y" can only be matched through it.
  pages.ExportSchemaStored(campaign._exports->GetItem(1), QStringLiteral("Y"), false);
  EXPECT_EQ(campaign.autoExportProcFinish->exportSchema, QStringLiteral("Z"));
  ASSERT_TRUE(pages.DeleteExportSchema(0));
  EXPECT_EQ(campaign.defaultExportSchemaName, QStringLiteral("Z"));
  // A new schema of a campaign without a default becomes the default.
  campaign.imports->Delete(0);
  // Both the list and the default name are empty now, which is the state in which a newly stored
  // schema is taken as the default.
  campaign.defaultImportSchemaName.clear();
  import("Fresh");
  pages.ImportSchemaStored(0, QString(), true);
  EXPECT_EQ(campaign.defaultImportSchemaName, QStringLiteral("Fresh"));
}

TEST_F(PagesFixture, SchemaDialogsAddAndRename) {
  field(1, "Region", odvft::VFT_STRING, "");
  pages.SetCampaign(&campaign, &list, false);
  // Queues a script for the next dialog: it types the name and closes with OK. It must be queued
  // before the call that opens the dialog, because that call returns only when the dialog has
  // closed.
  const auto named = [](const char* name, bool exportDialog) {
    qtvcl::DialogRunner::PushScript([name, exportDialog](QDialog* d) {
      // The cast gives both arms of the conditional the same type, QLineEdit*, whichever dialog is
      // expected.
      QLineEdit* edit = exportDialog ? static_cast<QLineEdit*>(qobject_cast<TdlgODExportScheme*>(d)->edName)
                                     : qobject_cast<TdlgODImportScheme*>(d)->edName;
      edit->setText(QLatin1String(name));
      return int(mrOk);
    });
  };
  // The first import schema of a campaign becomes its default; the auto-import choice offers it.
  named("Leads", false);
  // true makes a new schema, while false edits the one in the grid's current row.
  ASSERT_TRUE(pages.ShowImportSchemeDialog(true));
  ASSERT_EQ(campaign.imports->Count(), 1);
  EXPECT_EQ(campaign.imports->GetItem(0)->name, QStringLiteral("Leads"));
  EXPECT_EQ(campaign.imports->GetItem(0)->maxcnrlen, 32);
  EXPECT_EQ(campaign.defaultImportSchemaName, QStringLiteral("Leads"));
  EXPECT_GE(pages.cbAutoImportSchema->findText(QStringLiteral("Leads")), 0);
  // Cancel discards a new schema.
  qtvcl::DialogRunner::PushAnswer(int(mrCancel));
  EXPECT_FALSE(pages.ShowImportSchemeDialog(true));
  EXPECT_EQ(campaign.imports->Count(), 1);
  // A renamed export schema used by auto export carries the setting and the default along.
  named("Results", true);
  ASSERT_TRUE(pages.ShowExportSchemeDialog(true));
  EXPECT_EQ(campaign.defaultExportSchemaName, QStringLiteral("Results"));
  // Set on the record after the pages were filled, so the rename below has a setting to carry
  // along besides the default.
  campaign.autoExportProcFinish->exportSchema = QStringLiteral("Results");
  // The edit works on the current row, so the row is chosen explicitly before the dialog is
  // opened.
  pages.pvgExportSchemas->SetDataRow(0);
  named("Outcome", true);
  ASSERT_TRUE(pages.ShowExportSchemeDialog(false));
  EXPECT_EQ(campaign._exports->Count(), 1);
  EXPECT_EQ(campaign.autoExportProcFinish->exportSchema, QStringLiteral("Outcome"));
  EXPECT_EQ(campaign.defaultExportSchemaName, QStringLiteral("Outcome"));
  // The runner's queue is static and outlives the fixture; a script left over would answer a
  // dialog of a later test.
  qtvcl::DialogRunner::ClearScript();
}

// Clicks a schema row's name, opens the grid's pop-up there with the right mouse button and picks
// `pick` (nothing when empty); returns the entries offered, each marked " (off)" when disabled.
static QStringList PopUpOnRow(VelmGrid::TVedavoGrid* grid, int row, const QString& pick) {
  const QPoint at = grid_input::CellCenter(grid, 1, grid->GetRowData(row));
  // The plain left click comes first so that the row is current when the menu opens, as its
  // commands act on the current row.
  grid_input::Click(grid, 1, grid->GetRowData(row));
  return PopUpAndPick(grid->viewport(), at, pick);
}

TEST_F(PagesFixture, SchemaGridPopUpsRunTheGridsCommands) {
  field(1, "Region", odvft::VFT_STRING, "");
  import("A");
  import("B");
  exportSchema("X");
  campaign.defaultImportSchemaName = QStringLiteral("A");
  pages.resize(620, 1400);
  pages.SetCampaign(&campaign, &list, false);
  pages.show();
  pages.Tabs->setCurrentWidget(pages.pageContacts);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&pages));

  // "Delete" from the import grid's pop-up asks and removes the row under the pointer.
  EXPECT_EQ(PopUpOnRow(pages.pvgImportSchemas, 1, QStringLiteral("Delete")),
            (QStringList{"Add Import Schema...", "Delete", "Properties..."}));
  EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("Are you sure you want to delete the import scheme \"B\"?"));
  ASSERT_EQ(campaign.imports->Count(), 1);
  EXPECT_EQ(campaign.imports->GetItem(0)->name, QStringLiteral("A"));

  // "Add Export Schema..." opens the schema dialog; OK appends the schema.
  qtvcl::DialogRunner::PushScript([](QDialog* d) {
    qobject_cast<TdlgODExportScheme*>(d)->edName->setText(QStringLiteral("Results"));
    return int(mrOk);
  });
  // The row only gives the pop-up a place to open. The new schema is appended, so it is found at
  // index 1, behind X.
  PopUpOnRow(pages.pvgExportSchemas, 0, QStringLiteral("Add Export Schema..."));
  ASSERT_EQ(campaign._exports->Count(), 2);
  EXPECT_EQ(campaign._exports->GetItem(1)->name, QStringLiteral("Results"));
  EXPECT_EQ(pages.pvgExportSchemas->DataRowCount(), 2);

  // "Properties..." opens the current row's schema: a rename through it reaches the grid.
  qtvcl::DialogRunner::PushScript([](QDialog* d) {
    auto* dlg = qobject_cast<TdlgODImportScheme*>(d);
    // Shows that the dialog was opened on the row under the pointer, before the script renames
    // that schema.
    EXPECT_EQ(dlg->edName->text(), QStringLiteral("A"));
    dlg->edName->setText(QStringLiteral("Leads"));
    return int(mrOk);
  });
  PopUpOnRow(pages.pvgImportSchemas, 0, QStringLiteral("Properties..."));
  EXPECT_EQ(campaign.imports->GetItem(0)->name, QStringLiteral("Leads"));
  EXPECT_EQ(campaign.defaultImportSchemaName, QStringLiteral("Leads"));
  EXPECT_EQ(SchemaCell(pages.pvgImportSchemas, 1, 0), QVariant(QStringLiteral("Leads")));
  qtvcl::DialogRunner::ClearScript();

  // A double-click on a row opens its schema too.
  QString opened;
  // The name is copied out while the dialog is open and checked afterwards. Were no dialog to
  // open, the string would stay empty and the check would fail.
  qtvcl::DialogRunner::PushScript([&opened](QDialog* d) {
    opened = qobject_cast<TdlgODExportScheme*>(d)->edName->text();
    return int(mrCancel);
  });
  QTest::mouseDClick(pages.pvgExportSchemas->viewport(), Qt::LeftButton, {},
                     grid_input::CellCenter(pages.pvgExportSchemas, 1, campaign._exports->GetItem(1)));
  EXPECT_EQ(opened, QStringLiteral("Results"));
  qtvcl::DialogRunner::ClearScript();

  // Read only: only "Properties..." is offered enabled.
  pages.SetEditable(false);
  // With nothing to pick, the menu is only read. "Properties..." stays enabled so that a schema
  // can still be looked at in a read-only window.
  EXPECT_EQ(PopUpOnRow(pages.pvgExportSchemas, 0, QString()),
            (QStringList{"Add Export Schema... (off)", "Delete (off)", "Properties..."}));
}

TEST_F(PagesFixture, SingleInstanceLayoutAndReadOnly) {
  import("A");
  pages.resize(620, 900);
  pages.show();
  // The last argument selects the single-instance layout: auto import is shown, the instance id is
  // hidden, and auto-destroy is disabled and reads "Never".
  pages.SetCampaign(&campaign, &list, true);
  // isHidden tells whether the widget itself was hidden. isVisible would also be false just
  // because its tab is not in front, and would prove nothing here.
  EXPECT_TRUE(pages.edDefaultInstanceId->isHidden());
  EXPECT_FALSE(pages.grpAutoImport->isHidden());
  EXPECT_FALSE(pages.cbAutoDestroy->isEnabled());
  EXPECT_EQ(pages.cbAutoDestroy->currentText(), QStringLiteral("Never"));
  EXPECT_TRUE(pages.chbAutoImport->isEnabled());
  EXPECT_FALSE(pages.cbAutoImportSchema->isEnabled()) << "options follow the check box";
  EXPECT_FALSE(pages.chbAutoExport->isEnabled()) << "no export schema";
  // The same pages switch back to the normal layout, so whatever the single-instance call hid or
  // showed has to be undone.
  pages.SetCampaign(&campaign, &list, false);
  EXPECT_FALSE(pages.edDefaultInstanceId->isHidden());
  EXPECT_TRUE(pages.grpAutoImport->isHidden());
  pages.SetEditable(false);
  EXPECT_FALSE(pages.edPrefix->isEnabled());
  EXPECT_FALSE(pages.btnDeleteImportSchema->isEnabled());
  // The method itself refuses in read-only mode; it does not rely on its button being disabled.
  EXPECT_FALSE(pages.AddCustomField());
  // Without a campaign and a list the pages have nothing to show, and the general page is disabled
  // as a whole.
  pages.SetCampaign(nullptr, nullptr, false);
  EXPECT_FALSE(pages.pageGeneral->isEnabled());
}

// The silent-time "to" and the total-number labels enable with the check box they follow.
TEST_F(PagesFixture, LabelsFollowTheirCheckBoxes) {
  pages.resize(620, 900);
  pages.show();
  campaign.silentTime->enabled = false;
  campaign.autoRemoveOnCount->enabled = false;
  pages.SetCampaign(&campaign, &list, false);
  ASSERT_FALSE(pages.chbSilence->isChecked());
  EXPECT_FALSE(pages.lblSilentTo->isEnabled());
  EXPECT_FALSE(pages.lblGoDownTo->isEnabled());
  EXPECT_FALSE(pages.lblRecords->isEnabled());
  pages.chbSilence->setFocus();
  // The box is toggled with the space key as a user would do it. This emits clicked, which a call
  // to setChecked would not.
  QTest::keyClick(pages.chbSilence, Qt::Key_Space);
  ASSERT_TRUE(pages.chbSilence->isChecked());
  EXPECT_TRUE(pages.lblSilentTo->isEnabled());
  EXPECT_TRUE(pages.dtpSilentEnd->isEnabled());
  pages.chbRemoveTotalNumber->setFocus();
  QTest::keyClick(pages.chbRemoveTotalNumber, Qt::Key_Space);
  ASSERT_TRUE(pages.chbRemoveTotalNumber->isChecked());
  EXPECT_TRUE(pages.lblGoDownTo->isEnabled());
  EXPECT_TRUE(pages.lblRecords->isEnabled());
  // A read-only window keeps them off whatever the check boxes say.
  pages.SetEditable(false);
  EXPECT_FALSE(pages.lblSilentTo->isEnabled());
  EXPECT_FALSE(pages.lblGoDownTo->isEnabled());
  EXPECT_FALSE(pages.lblRecords->isEnabled());
}

// The caption of an option row of an auto section (the form row's label of the control).
QWidget* RowCaption(QWidget* field) {
  // Works only for a control placed directly in a form layout. With another layout the cast gives
  // null and so does the function, which the caller has to check.
  auto* form = qobject_cast<QFormLayout*>(field->parentWidget()->layout());
  return form ? form->labelForField(field) : nullptr;
}

// The auto export and auto import sections: each option row's caption enables with its control,
// following the section's check box as the user clicks it.
TEST_F(PagesFixture, AutoSectionCaptionsFollowTheirCheckBoxes) {
  import("In");
  exportSchema("Out");
  campaign.autoExportProcFinish->enabled = false;
  campaign.autoImport->enabled = false;
  pages.resize(620, 1400);
  pages.SetCampaign(&campaign, &list, true);  // single instance: the auto-import section shows
  pages.show();
  pages.Tabs->setCurrentWidget(pages.pageContacts);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&pages));
  // Pairs each section's check box with its option controls and the captions expected beside them,
  // so both sections run through the same steps.
  const struct {
    QCheckBox* check;
    std::vector<std::pair<QWidget*, const char*>> rows;
  } sections[] = {
      {pages.chbAutoExport,
       {{pages.cbAutoExpFormat, "Output format"}, {pages.cbAutoExpScheme, "Export schema"},
        {pages.cbAutoExpProtocol, "Protocol"}, {pages.edAutoExpURL, "URL to output directory"}}},
      {pages.chbAutoImport,
       {{pages.cbAutoImportFormat, "Input format"}, {pages.cbAutoImportSchema, "Import schema"},
        {pages.cbAutoImportProtocol, "Protocol"}, {pages.edAutoImportURL, "URL to input directory"},
        {pages.cbAutoImportPeriod, "Check every"}, {pages.edAutoImportFilePattern, "File pattern"},
        {pages.edAutoImportSkipExt, "Skip files with extension"}, {pages.cbAutoImportAfterUploadAction, "After uploading"}}},
  };
  // The ASSERT in here leaves only this lambda, and the test goes on after it; its purpose is to
  // keep the lines below it from reading a null label.
  const auto expectRows = [](const auto& section, bool on, const char* when) {
    for (const auto& [field, caption] : section.rows) {
      auto* label = qobject_cast<QLabel*>(RowCaption(field));
      ASSERT_NE(label, nullptr) << caption;
      EXPECT_EQ(label->text(), QLatin1String(caption));
      EXPECT_EQ(field->isEnabled(), on) << caption << " " << when;
      EXPECT_EQ(label->isEnabled(), on) << caption << " (caption) " << when;
    }
  };
  for (const auto& section : sections) {
    SCOPED_TRACE(section.check->text().toStdString());
    // The check box is enabled only because a schema exists for its section, which is why the test
    // adds one import and one export schema at the start.
    ASSERT_TRUE(section.check->isEnabled());
    ASSERT_FALSE(section.check->isChecked());
    expectRows(section, false, "unchecked");
    // Scrolls each enclosing scroll area until the box is in view, as the mouse click needs a
    // position that is really shown.
    for (QWidget* p = section.check->parentWidget(); p; p = p->parentWidget())
      if (auto* area = qobject_cast<QScrollArea*>(p)) area->ensureWidgetVisible(section.check);
    // Aims 6 pixels from the left, at the box itself. A check box can be stretched wider than its
    // text, and a click in the middle could then land where it does not react.
    QTest::mouseClick(section.check, Qt::LeftButton, {}, QPoint(6, section.check->height() / 2));
    ASSERT_TRUE(section.check->isChecked());
    expectRows(section, true, "checked");
    QTest::mouseClick(section.check, Qt::LeftButton, {}, QPoint(6, section.check->height() / 2));
    ASSERT_FALSE(section.check->isChecked());
    expectRows(section, false, "unchecked again");
  }
  // Read only: every caption off whatever the check boxes say.
  campaign.autoExportProcFinish->enabled = true;
  // Loads the record again with auto export switched on, so that its options would be enabled if
  // read-only mode did not override the check box.
  pages.SetCampaign(&campaign, &list, true);
  pages.SetEditable(false);
  expectRows(sections[0], false, "read only");
}

// "Delete" of a custom field from the grid's pop-up also drops the export schemas' filters on that
// field: the id goes to the next new field, which the old filter must not reach.
TEST_F(PagesFixture, DeletingACustomFieldDropsTheExportFiltersOnIt) {
  field(1, "Region", odvft::VFT_STRING, "");
  field(2, "Age", odvft::VFT_STRING, "");
  lastId = 2;
  // Makes an export schema whose condition holds one filter, on the given field id. The filter
  // refers to the field by that number alone, so it would fit a later field that gets the same id.
  const auto filtered = [this](const char* name, int id, const char* pattern) {
    TExportConversion* schema = exportSchema(name);
    auto* c = new TExportCustomFieldCond(schema->condition);
    c->field_id = id;
    c->pattern = QLatin1String(pattern);
    schema->condition->cf->Add(c);
    return schema;
  };
  TExportConversion* byAge = filtered("By age", 2, "4");
  // The control case: a filter on the field that stays, which must come through the delete with
  // its pattern intact.
  TExportConversion* byRegion = filtered("By region", 1, "north");
  pages.resize(760, 900);
  pages.SetCampaign(&campaign, &list, false);
  pages.show();
  pages.Tabs->setCurrentWidget(pages.pageContacts);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&pages));
  VelmGrid::TVedavoGrid* grid = pages.pvgCustomFields;
  const QPoint at = grid_input::CellCenter(grid, 0, list.cf->GetItem(1));
  // Makes "Age" the current row before the pop-up opens, since "Delete" acts on the current row.
  grid_input::Click(grid, 0, list.cf->GetItem(1));
  ASSERT_EQ(grid->CurrentRowData(), list.cf->GetItem(1));
  PopUpAndPick(grid->viewport(), at, QStringLiteral("Delete"));
  ASSERT_EQ(list.cf->Count(), 1);
  EXPECT_EQ(byAge->condition->cf->Count(), 0);
  ASSERT_EQ(byRegion->condition->cf->Count(), 1) << "the other field's filter stays";
  EXPECT_EQ(byRegion->condition->cf->GetItem(0)->pattern, QStringLiteral("north"));

  // The freed id given to the next new field: the schema's dialog shows no filter on it.
  lastId = 1;
  // The id hook counts up from 1, so the new field gets 2, the number "Age" had. The check on the
  // id below makes sure the reuse really happens.
  QTest::mouseClick(pages.btnAddCustomField, Qt::LeftButton);
  ASSERT_EQ(list.cf->Count(), 2);
  ASSERT_EQ(list.cf->GetItem(1)->id, 2);
  // Adding a field leaves its name editor open; Return closes it before the test goes on to the
  // schema grid.
  QTest::keyClick(pages.edCFName, Qt::Key_Return);
  QString shown;
  qtvcl::DialogRunner::PushScript([&shown](QDialog* d) {
    shown = qobject_cast<TdlgODExportScheme*>(d)->cbCustomField->currentText();
    return int(mrCancel);
  });
  QTest::mouseDClick(pages.pvgExportSchemas->viewport(), Qt::LeftButton, {},
                     grid_input::CellCenter(pages.pvgExportSchemas, 1, byAge));
  qtvcl::DialogRunner::ClearScript();
  // A filter left behind for id 2 would show the new field's name here in place of the entry for
  // no filter.
  EXPECT_EQ(shown, QStringLiteral("<do not filter>"));
}

TEST_F(PagesFixture, Pictures) {
  campaign.description = QStringLiteral("Spring drive");
  field(1, "Region", odvft::VFT_STRING, "north");
  import("Leads");
  exportSchema("Results");
  campaign.defaultImportSchemaName = QStringLiteral("Leads");
  // The size is fixed because the grabbed image is compared with a stored picture, and a different
  // size or different data would give a different image.
  pages.resize(620, 900);
  pages.show();
  pages.SetCampaign(&campaign, &list, false);
  screenpicture::Settle(100);
  screenpicture::Compare(pages.grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("CampaignGeneral"));
  // Index 1 is the contact records tab. It is brought to the front and given time to settle before
  // the second grab.
  pages.findChild<QTabWidget*>()->setCurrentIndex(1);
  screenpicture::Settle(100);
  screenpicture::Compare(pages.grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("CampaignContacts"));
}

}  // namespace
