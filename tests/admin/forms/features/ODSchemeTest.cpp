// The import and export schema dialogs. Import: loading a stored schema into the mapping rows, the alternative-number
// limit and renumbering, the match-type switch that clears the identifiers, the index check, the
// validation messages, the read-only form, and the rules written back without gaps. Export: the
// available columns, stored columns restored (vanished fields dropped), moves, renames, call-result
// filter and the schema written back.
#include <gtest/gtest.h>

#include <QTest>

#include "core/ServerRecords.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>

#include "KDBMirror_Occ.h"
#include "ODExportScheme.h"
#include "grid/VelmSpin.h"
#include "ODImportScheme.h"
#include "ODTypes.h"
#include "ScreenPicture.h"
#include "core/MessageDlg.h"
#include "qtvcl/DialogRunner.h"

using namespace KDB_Occ;

namespace {

// Sample data for the import tests, and the base of the export fixture. It holds a schema matched
// by column name with two phone numbers, one standard field and a rule for custom field 9, plus a
// list of two custom fields. Field 5 has no rule in the schema, so its row starts empty.
struct SchemaFixture {
  SchemaFixture() {
    schema.name = QStringLiteral("Leads");
    schema.coltype = EColumnMatchType::cmt_occ_name;
    schema.mincnrlen = 3;
    schema.maxcnrlen = 20;
    addCnr(0, "Phone");
    addCnr(1, "Mobile");
    auto* sf = new TStandardFieldImportMatchRule(&schema);
    sf->id = EStandardField::sf_occ_calltime;
    sf->rule->colid = QStringLiteral("When");
    schema.sf->Add(sf);
    // An empty default value makes a field's row mandatory in the import dialog. Region therefore
    // has to be filled in before the form validates, while Score, with default "0", may stay
    // empty.
    addField(5, "Region", "");
    addField(9, "Score", "0");
    auto* cf = new TCustomFieldImportMatchRule(&schema);
    cf->field_id = 9;
    cf->rule->colid = QStringLiteral("Points");
    schema.cf->Add(cf);
  }
  // num counts from zero while the dialog's labels count from one, so num 1 appears as "Phone
  // number 2".
  void addCnr(int num, const char* col) {
    auto* r = new TContactNumberImportMatchRule(&schema);
    r->num = num;
    r->rule->colid = QLatin1String(col);
    schema.cnr->Add(r);
  }
  void addField(int id, const char* name, const char* def) {
    auto* f = new TCustomField(&list);
    f->id = id;
    f->name = QLatin1String(name);
    f->_type = 1;
    f->def_value = QLatin1String(def);
    list.cf->Add(f);
  }
  // Both members are declared below the constructor but are initialised before its body runs, so
  // the body can already fill them.
  TImportConversion schema{nullptr};
  TCallList list{nullptr};
};

// Collects the first cell of each mapping row, group rows included, so a position in the result is
// also the row index that Item and SetRowValue take.
QStringList RowNames(const TdlgODImportScheme& d) {
  QStringList out;
  for (int r = 0; r < d.RowCount(); ++r) out << d.vleMapping->item(r, 0)->text();
  return out;
}

TEST(ImportSchema, LoadsEditsValidatesAndWritesBack) {
  // The fixture is declared before the dialog and so destroyed after it, which keeps the field
  // list passed by pointer valid for the dialog's whole life.
  SchemaFixture f;
  TdlgODImportScheme d;
  d.UpdateControls(f.schema, f.list.cf);
  d.SetUsedNames({QStringLiteral("Other")});
  EXPECT_FALSE(d.Modified());
  EXPECT_FALSE(d.btnOK->isEnabled());
  EXPECT_EQ(d.windowTitle(), QStringLiteral("Leads - Import Schema"));
  // Later row numbers rest on this layout: group rows at 0, 4 and 6, a row with an empty name at
  // 3, and the values between them. Each phone number added or removed above shifts the rows below
  // it by one.
  EXPECT_EQ(RowNames(d), (QStringList{"Phone Numbers", "Phone number 1", "Phone number 2", "", "Standard Properties", "Call at",
                                      "Custom Properties", "Region", "Score"}));
  EXPECT_EQ(d.Item(2).Value, QStringLiteral("Mobile"));
  // The rule is found by field_id, not by position: the schema's only custom rule names field 9,
  // so "Points" lands on Score in row 8 and not on Region in row 7.
  EXPECT_EQ(d.Item(8).Value, QStringLiteral("Points"));
  EXPECT_TRUE(d.Item(7).Mandatory);   // no default value
  EXPECT_FALSE(d.Item(8).Mandatory);
  EXPECT_EQ(d.vleMapping->currentRow(), 1);

  // Two more alternatives reach the limit; the link then does nothing.
  EXPECT_TRUE(d.ClickAddNumber());
  EXPECT_TRUE(d.ClickAddNumber());
  // The first number is not counted as an alternative. Numbers 2, 3 and 4 give the limit of three,
  // so four phone rows is the most the form takes.
  EXPECT_EQ(d.AltNumberCount(), 3);
  EXPECT_FALSE(d.ClickAddNumber());
  // Row 4 is now "Phone number 4", the last one added. The value is stored trimmed, and the next
  // line checks this.
  EXPECT_TRUE(d.SetRowValue(4, QStringLiteral("  Home ")));
  EXPECT_EQ(d.Item(4).Value, QStringLiteral("Home"));
  // Deleting the first alternative renumbers the others.
  EXPECT_TRUE(d.ClickDeleteAltNumber(2));
  EXPECT_EQ(d.vleMapping->item(3, 0)->text(), QStringLiteral("Phone number 3"));
  EXPECT_TRUE(d.Modified());
  d.resize(460, 480);
  d.show();
  screenpicture::Settle(100);
  // The picture shows the form as the steps above left it, at the fixed size set just before. A
  // visible change made earlier in this test also changes what is compared.
  screenpicture::Compare(d.grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("ImportSchema"));

  // Validation in order: the name, a used name in another case, then mandatory rows.
  const struct {
    const char* name;
    const char* error;
  } names[] = {{"  ", "Please, specify schema name"},
               {kNewSchemaName, "Please, specify schema name"},
               {"OTHER", "Schema Name \"OTHER\" already used"},
               {"Leads", "Region can not be empty"}};
  for (const auto& c : names) {
    d.edName->setText(QLatin1String(c.name));
    EXPECT_EQ(d.ValidationError(), QLatin1String(c.error)) << c.name;
  }
  // A failed validation reports the same text as ValidationError and leaves the dialog open.
  d.OKClick();
  EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("Region can not be empty"));
  EXPECT_TRUE(d.isVisible());
  EXPECT_FALSE(d.SetRowValue(7, QStringLiteral("Area")));  // the group row
  // With three phone rows, Region has moved from row 7 to row 8. Once it is filled the form is
  // valid although "Phone number 2" is empty, because only the first number is required and empty
  // alternatives are allowed.
  EXPECT_TRUE(d.SetRowValue(8, QStringLiteral("Area")));
  EXPECT_EQ(d.ValidationError(), QString());

  // A fresh object is filled, so the values checked below come from the dialog's controls and not
  // from the fixture's schema.
  TImportConversion out(nullptr);
  d.ReadFromControls(out);
  EXPECT_EQ(out.name, QStringLiteral("Leads"));
  EXPECT_EQ(out.mincnrlen, 3);
  EXPECT_EQ(out.maxcnrlen, 20);
  // The empty alternative is skipped; the numbers have no gap.
  ASSERT_EQ(out.cnr->Count(), 2);
  EXPECT_EQ(out.cnr->GetItem(0)->num, 0);
  EXPECT_EQ(out.cnr->GetItem(0)->rule->colid, QStringLiteral("Phone"));
  // Three phone rows become two rules. "Home" sat in the third row, but as the empty second row is
  // left out it gets num 1 and not 2.
  EXPECT_EQ(out.cnr->GetItem(1)->num, 1);
  EXPECT_EQ(out.cnr->GetItem(1)->rule->colid, QStringLiteral("Home"));
  EXPECT_TRUE(out.cnr->GetItem(1)->rule->mandatory);
  ASSERT_EQ(out.sf->Count(), 1);
  EXPECT_EQ(out.sf->GetItem(0)->rule->colid, QStringLiteral("When"));
  // Region had no rule when the schema was loaded. Its new value "Area" creates one, and the rules
  // come out in the order of the field list: 5, then 9.
  ASSERT_EQ(out.cf->Count(), 2);
  EXPECT_EQ(out.cf->GetItem(0)->field_id, 5);
  EXPECT_EQ(out.cf->GetItem(1)->field_id, 9);
}

TEST(ImportSchema, SwitchingToIndexAsksClearsAndChecksNumbers) {
  SchemaFixture f;
  TdlgODImportScheme d;
  d.UpdateControls(f.schema, f.list.cf);
  // Asked first (answered OK in UI-test mode): every identifier is cleared.
  d.show();
  // Without a position QTest clicks the centre of the widget, which can lie outside the circle and
  // label when the button is wider than its text. A point near the left edge hits the circle.
  QTest::mouseClick(d.rbIndex, Qt::LeftButton, {}, QPoint(6, d.rbIndex->height() / 2));  // on its circle
  EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("All import column identifiers will be reset. Do you wish to continue?"));
  EXPECT_EQ(SuppressedMessageCaptions().last(), QStringLiteral("Changing mapping type"));
  EXPECT_TRUE(d.rbIndex->isChecked());
  EXPECT_EQ(d.Item(1).Value, QString());
  EXPECT_EQ(d.ValidationError(), QStringLiteral("Phone number 1 can not be empty"));
  // 0 and 33 lie just outside the range, 1 and 32 on its ends. "99999999999" does not fit a 32-bit
  // int, and a leading zero is accepted. Empty text is accepted here because clearing a row is
  // allowed; a missing mandatory value is reported only by ValidationError.
  const struct {
    const char* text;
    bool ok;
  } values[] = {{"0", false}, {"33", false}, {"x", false}, {"-1", false}, {"99999999999", false},
                {"32", true}, {"1", true}, {"032", true}, {"", true}};
  for (const auto& v : values) {
    // Every refused value gives the same message, so the last text alone could be left over from
    // the previous round. The growing count proves that this value raised its own.
    const qsizetype before = SuppressedMessages().size();
    EXPECT_EQ(d.SetRowValue(1, QLatin1String(v.text)), v.ok) << v.text;
    if (v.ok) continue;
    ASSERT_GT(SuppressedMessages().size(), before) << v.text;
    EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("Invalid format. Expected integer value from 1 to 32."));
    EXPECT_EQ(SuppressedMessageCaptions().last(), QStringLiteral("Invalid Value"));
  }
  TImportConversion out(nullptr);
  d.ReadFromControls(out);
  EXPECT_EQ(out.coltype, EColumnMatchType::cmt_occ_number);
}

// The phone-number lengths are typed or stepped; each bounds the other and marks the dialog modified.
TEST(ImportSchema, PhoneLengthsBoundEachOther) {
  SchemaFixture f;
  TdlgODImportScheme d;
  d.UpdateControls(f.schema, f.list.cf);
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  EXPECT_EQ(d.velmsePhoneMin->GetValue(), 3);
  EXPECT_EQ(d.velmsePhoneMax->GetValue(), 20);
  EXPECT_FALSE(d.Modified());
  QLineEdit* maxEdit = d.velmsePhoneMax->Edit();
  maxEdit->setFocus();
  // Selecting the old text makes the typed digit replace "20" instead of being inserted into it.
  maxEdit->selectAll();
  QTest::keyClicks(maxEdit, QStringLiteral("7"));
  // No Return has been pressed yet: typing alone already marks the dialog modified and lowers the
  // limit of the minimum to 7.
  EXPECT_TRUE(d.Modified());
  EXPECT_EQ(d.velmsePhoneMin->MaxValue(), 7);
  QLineEdit* minEdit = d.velmsePhoneMin->Edit();
  minEdit->setFocus();
  minEdit->selectAll();
  // 9 is above the limit of 7 that the other edit has just set, so the text is brought back to 7.
  // That in turn raises the lower limit of the maximum from its earlier value to 7.
  QTest::keyClicks(minEdit, QStringLiteral("9"));
  QTest::keyClick(minEdit, Qt::Key_Return);
  EXPECT_EQ(minEdit->text(), QStringLiteral("7"));
  EXPECT_EQ(d.velmsePhoneMax->MinValue(), 7);
  QTest::keyClick(maxEdit, Qt::Key_Down);
  EXPECT_EQ(d.velmsePhoneMax->GetValue(), 7) << "the maximum stays at the minimum";
  // With both lengths at 7, Down had no room to move, but Up has. The maximum steps to 8, which
  // gives the pair 7 and 8 read back below.
  QTest::keyClick(maxEdit, Qt::Key_Up);
  TImportConversion out(nullptr);
  d.ReadFromControls(out);
  EXPECT_EQ(out.mincnrlen, 7);
  EXPECT_EQ(out.maxcnrlen, 8);
}

TEST(ImportSchema, ReadOnlyCannotBeEditedOrConfirmed) {
  SchemaFixture f;
  TdlgODImportScheme d;
  // Read-only is set before loading here, and the schema must still load and show its name in the
  // title. Refused edits return false and leave Modified unset.
  d.SetEditable(false);
  d.UpdateControls(f.schema, f.list.cf);
  EXPECT_EQ(d.windowTitle(), QStringLiteral("Leads - Import Schema - Read Only"));
  EXPECT_FALSE(d.edName->isEnabled());
  EXPECT_FALSE(d.SetRowValue(1, QStringLiteral("x")));
  EXPECT_FALSE(d.ClickAddNumber());
  EXPECT_FALSE(d.btnOK->isEnabled());
  EXPECT_FALSE(d.Modified());
}


// Reads the default header kept with each item, not the text shown. A renamed column is displayed
// with its own header first, so only the default header identifies it in the same way before and
// after a rename.
QStringList Texts(const QListWidget* l) {
  QStringList out;
  for (int i = 0; i < l->count(); ++i) out << TdlgODExportScheme::Info(l->item(i)).ColumnName;
  return out;
}

// Adds an export schema to the import sample. The base constructor has run by the time this body
// starts, so the filter on field 9 refers to an existing field, while the column for field 77
// matches none and must disappear on loading.
struct ExportFixture : SchemaFixture {
  ExportFixture() {
    exp.name = QStringLiteral(" Results ");
    exp.condition->category = 8;
    auto column = [this](EExportColumnType t, EExportColumnSubtype s, int id, const char* name) {
      auto* c = new TExportOutputColumn(&exp);
      c->_type = t;
      c->subtype = s;
      c->id = id;
      c->name = QLatin1String(name);
      exp.columns->Add(c);
    };
    column(EExportColumnType::expctp_callresult, EExportColumnSubtype::expcstp_name, 0, "Outcome");
    column(EExportColumnType::expctp_customfield, EExportColumnSubtype::expcstp_value, 77, "Gone");  // field removed since
    // For a phone number column the id is the zero-based number, so id 2 belongs to "Phone number
    // 3". Its name equals the default header, which makes it a column that is not renamed.
    column(EExportColumnType::expctp_contactnumber, EExportColumnSubtype::expcstp_value, 2, "Phone number 3");
    auto* cond = new TExportCustomFieldCond(exp.condition);
    cond->field_id = 9;
    cond->pattern = QStringLiteral("VIP");
    exp.condition->cf->Add(cond);
    exp.condition->lastresults->Add(1);
  }
  TExportConversion exp{nullptr};
};

TEST(ExportSchema, LoadsMovesRenamesAndWritesBack) {
  ExportFixture f;
  TdlgODExportScheme d;
  d.UpdateControls(f.exp, f.list.cf);
  d.SetUsedNames({QStringLiteral("daily")});
  // 4 record columns, 2 for number 1, 6 for the alternatives, 7 call-result columns, 4 for the two
  // fields: 23, less the two now in the output.
  EXPECT_EQ(d.lbAvailableColumns->count() + d.lbOutputColumns->count(), 23);
  EXPECT_EQ(Texts(d.lbOutputColumns), (QStringList{"Call result", "Phone number 3"}));
  EXPECT_EQ(d.lbOutputColumns->item(0)->text(), QStringLiteral("Outcome   (Call result)"));
  EXPECT_EQ(d.lbOutputColumns->item(1)->text(), QStringLiteral("Phone number 3"));
  EXPECT_EQ(d.cbDialProgress->currentText(), QStringLiteral("Finished"));
  EXPECT_EQ(d.cbCustomField->currentText(), QStringLiteral("Score"));
  EXPECT_EQ(d.edCustomFieldFilter->text(), QStringLiteral("VIP"));
  EXPECT_EQ(d.edLastCallResultFilter->text(), QStringLiteral("Busy"));
  EXPECT_FALSE(d.Modified());

  // Two available columns to the output, then the block moved up stays selected.
  d.lbAvailableColumns->item(0)->setSelected(true);  // Instance ID
  d.lbAvailableColumns->item(1)->setSelected(true);  // Record Velm ID
  d.AddColumns();
  EXPECT_EQ(Texts(d.lbOutputColumns), (QStringList{"Call result", "Phone number 3", "Instance ID", "Record Velm ID"}));
  d.lbOutputColumns->item(2)->setSelected(true);
  d.lbOutputColumns->item(3)->setSelected(true);
  // The block starts at rows 2 and 3, goes to 1 and 2, then to 0 and 1. The second call works only
  // because the first keeps the moved items selected. At the top no further move is possible, so
  // the action is disabled.
  d.MoveUp();
  d.MoveUp();
  EXPECT_EQ(Texts(d.lbOutputColumns), (QStringList{"Instance ID", "Record Velm ID", "Call result", "Phone number 3"}));
  EXPECT_TRUE(d.lbOutputColumns->item(0)->isSelected() && d.lbOutputColumns->item(1)->isSelected());
  EXPECT_FALSE(d.aMoveUp->isEnabled());
  // Renames: the default header or an empty text means the default.
  d.lbOutputColumns->clearSelection();
  // RenameCurrent works on the current row. Row 2 is "Call result", shown until now as "Outcome";
  // giving it the default header removes the suffix in brackets.
  d.lbOutputColumns->setCurrentRow(2);
  d.RenameCurrent(QStringLiteral("Call result"));
  EXPECT_EQ(d.lbOutputColumns->item(2)->text(), QStringLiteral("Call result"));
  d.lbOutputColumns->setCurrentRow(0);
  d.RenameCurrent(QStringLiteral("Campaign"));
  // All eight results mean any.
  d.SetCallResults({0, 1, 2, 3, 4, 5, 6, 7});
  EXPECT_EQ(d.edLastCallResultFilter->text(), QStringLiteral("Any"));
  // The results are listed in the order given, 2 before 1, and the schema read back below keeps
  // that order.
  d.SetCallResults({2, 1});
  EXPECT_EQ(d.edLastCallResultFilter->text(), QStringLiteral("Unanswered, Busy"));
  d.resize(560, 460);
  d.show();
  screenpicture::Settle(100);
  screenpicture::Compare(d.grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("ExportSchema"));

  d.edName->setText(QStringLiteral("DAILY"));
  EXPECT_EQ(d.ValidationError(), QStringLiteral("Schema Name \"DAILY\" already used"));
  // The name is compared with the used ones regardless of case, so "DAILY" clashed with "daily".
  // This one is unused, and its outer spaces are kept.
  d.edName->setText(QStringLiteral(" Results "));
  EXPECT_EQ(d.ValidationError(), QString());
  TExportConversion out(nullptr);
  d.ReadFromControls(out);
  EXPECT_EQ(out.name, QStringLiteral(" Results "));  // as typed
  EXPECT_EQ(out.condition->category, 8);
  ASSERT_EQ(out.condition->lastresults->Count(), 2);
  EXPECT_EQ(out.condition->lastresults->GetItem(0), 2);
  ASSERT_EQ(out.condition->cf->Count(), 1);
  EXPECT_EQ(out.condition->cf->GetItem(0)->field_id, 9);
  ASSERT_EQ(out.columns->Count(), 4);
  EXPECT_EQ(out.columns->GetItem(0)->name, QStringLiteral("Campaign"));
  // A column without a name of its own is written with its default header, not with an empty name.
  EXPECT_EQ(out.columns->GetItem(2)->name, QStringLiteral("Call result"));
  EXPECT_EQ(out.columns->GetItem(3)->id, 2);
  // No custom field filter: the pattern goes with the choice.
  d.cbCustomField->setCurrentIndex(0);
  EXPECT_TRUE(d.edCustomFieldFilter->text().isEmpty());
  EXPECT_FALSE(d.edCustomFieldFilter->isEnabled());
}

// The call-result text opens the call-result choice on a double-click or a typed character (which is
// dropped); the choice made there becomes the filter. Space and a read-only dialog open nothing.
TEST(ExportSchema, TheCallResultTextOpensTheChoice) {
  ExportFixture f;
  TdlgODExportScheme d;
  d.UpdateControls(f.exp, f.list.cf);
  d.show();
  int opened = 0;
  // Queues an answer for the next dialog, so it has to be called before the key or mouse event
  // that opens the choice. The results are captured by value because the script runs after this
  // call has returned; opened is captured by reference so that the test sees the count.
  const auto choose = [&opened](std::vector<int> results) {
    qtvcl::DialogRunner::PushScript([&opened, results](QDialog* dlg) {
      auto* c = qobject_cast<TdlgCallResult*>(dlg);
      EXPECT_NE(c, nullptr);
      if (!c) return int(mrCancel);
      ++opened;
      c->rbSpecified->setChecked(true);
      c->SetChecked(results);
      return int(mrOk);
    });
  };
  choose({2});
  QTest::keyClick(d.edLastCallResultFilter, Qt::Key_X);
  EXPECT_EQ(opened, 1);
  // The typed X leaves no trace: the text holds only the result chosen in the dialog, in place of
  // the stored "Busy".
  EXPECT_EQ(d.edLastCallResultFilter->text(), QStringLiteral("Unanswered"));
  EXPECT_TRUE(d.Modified());
  choose({1, 2});
  QTest::mouseDClick(d.edLastCallResultFilter, Qt::LeftButton);
  EXPECT_EQ(opened, 2);
  EXPECT_EQ(d.edLastCallResultFilter->text(), QStringLiteral("Busy, Unanswered"));
  qtvcl::DialogRunner::ClearScript();
  QTest::keyClick(d.edLastCallResultFilter, Qt::Key_Space);
  EXPECT_EQ(opened, 2);
  d.SetEditable(false);
  QTest::mouseDClick(d.edLastCallResultFilter, Qt::LeftButton);
  EXPECT_EQ(opened, 2);
}

// The column lists: a selected item sky blue, others in the window colour; a renamed column's
// default header follows its own header in grey.
TEST(ExportSchema, ColumnListsPaintSelectionAndRenamedHeaders) {
  ExportFixture f;
  TdlgODExportScheme d;
  d.UpdateControls(f.exp, f.list.cf);
  d.resize(560, 460);
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  QListWidget* out = d.lbOutputColumns;
  // Item views receive mouse events on their viewport, and visualItemRect uses viewport
  // coordinates. The same rectangles therefore serve for the click and for the pixels of the
  // grabbed viewport.
  QTest::mouseClick(out->viewport(), Qt::LeftButton, {}, out->visualItemRect(out->item(0)).center());
  ASSERT_TRUE(out->item(0)->isSelected());
  ASSERT_FALSE(out->item(1)->isSelected());
  const QImage img = out->viewport()->grab().toImage();
  const QRect first = out->visualItemRect(out->item(0)), second = out->visualItemRect(out->item(1));
  // Two pixels in from the right edge lies beyond the short texts, so the sample is the item's
  // background.
  EXPECT_EQ(img.pixelColor(first.right() - 2, first.center().y()), QColor(0xA6, 0xCA, 0xF0));
  EXPECT_EQ(img.pixelColor(second.right() - 2, second.center().y()), out->palette().color(QPalette::Base));
  // "Outcome" then, 10 pixels on, "(Call result)" in grey.
  const int from = first.left() + 2 + out->fontMetrics().horizontalAdvance(QStringLiteral("Outcome")) + 10;
  bool grey = false;
  for (int x = from; x < from + 60 && !grey; ++x)
    for (int y = first.top(); y <= first.bottom() && !grey; ++y) grey = img.pixelColor(x, y) == QColor(Qt::gray);
  EXPECT_TRUE(grey);
}

TEST(ExportSchema, EmptyOutputAndNoCustomFields) {
  TExportConversion exp(nullptr);
  exp.condition->category = 1;
  TdlgODExportScheme d;
  // Null stands for no custom fields: the field choice and its pattern are disabled. The empty
  // schema name is shown as kNewSchemaName, which validation refuses just like an empty one.
  d.UpdateControls(exp, nullptr);
  EXPECT_EQ(d.edName->text(), QLatin1String(kNewSchemaName));
  EXPECT_EQ(d.ValidationError(), QStringLiteral("Please, specify schema name"));
  d.edName->setText(QStringLiteral("x"));
  // The name is checked before the columns, so this error appears only once a name has been typed.
  EXPECT_EQ(d.ValidationError(), QStringLiteral("Please specify output columns"));
  EXPECT_FALSE(d.cbCustomField->isEnabled());
  EXPECT_FALSE(d.edCustomFieldFilter->isEnabled());
  // The 23 columns of the first export test less the 4 for its two custom fields.
  EXPECT_EQ(d.lbAvailableColumns->count(), 19);
  d.SetEditable(false);
  // The title follows the name typed in the edit, as the schema itself has none.
  EXPECT_EQ(d.windowTitle(), QStringLiteral("x - Export Schema - Read Only"));
  EXPECT_FALSE(d.btnOK->isEnabled());
}

}  // namespace
