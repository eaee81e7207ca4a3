// The import schema dialog: loading a stored schema into the mapping rows, the alternative-number
// limit and renumbering, the match-type switch that clears the identifiers, the index check, the
// validation messages, the read-only form, and the rules written back without gaps.
#include <gtest/gtest.h>

#include "core/ServerRecords.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>

#include "KDBMirror_Occ.h"
#include "ODImportScheme.h"
#include "ScreenPicture.h"
#include "core/MessageDlg.h"
#include "qtvcl/DialogRunner.h"

using namespace KDB_Occ;

namespace {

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
    addField(5, "Region", "");
    addField(9, "Score", "0");
    auto* cf = new TCustomFieldImportMatchRule(&schema);
    cf->field_id = 9;
    cf->rule->colid = QStringLiteral("Points");
    schema.cf->Add(cf);
  }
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
    f->type = 1;
    f->def_value = QLatin1String(def);
    list.cf->Add(f);
  }
  TImportConversion schema{nullptr};
  TCallList list{nullptr};
};

QStringList RowNames(const TdlgODImportScheme& d) {
  QStringList out;
  for (int r = 0; r < d.RowCount(); ++r) out << d.vleMapping->item(r, 0)->text();
  return out;
}

TEST(ImportSchema, LoadsEditsValidatesAndWritesBack) {
  SchemaFixture f;
  TdlgODImportScheme d;
  d.UpdateControls(f.schema, f.list.cf);
  d.SetUsedNames({QStringLiteral("Other")});
  EXPECT_FALSE(d.Modified());
  EXPECT_FALSE(d.btnOK->isEnabled());
  EXPECT_EQ(d.windowTitle(), QStringLiteral("Leads - Import Schema"));
  EXPECT_EQ(RowNames(d), (QStringList{"Phone Numbers", "Phone number 1", "Phone number 2", "", "Standard Properties", "Call at",
                                      "Custom Properties", "Region", "Score"}));
  EXPECT_EQ(d.Item(2).Value, QStringLiteral("Mobile"));
  EXPECT_EQ(d.Item(8).Value, QStringLiteral("Points"));
  EXPECT_TRUE(d.Item(7).Mandatory);   // no default value
  EXPECT_FALSE(d.Item(8).Mandatory);
  EXPECT_EQ(d.vleMapping->currentRow(), 1);

  // Two more alternatives reach the limit; the link then does nothing.
  EXPECT_TRUE(d.ClickAddNumber());
  EXPECT_TRUE(d.ClickAddNumber());
  EXPECT_EQ(d.AltNumberCount(), 3);
  EXPECT_FALSE(d.ClickAddNumber());
  EXPECT_TRUE(d.SetRowValue(4, QStringLiteral("  Home ")));
  EXPECT_EQ(d.Item(4).Value, QStringLiteral("Home"));
  // Deleting the first alternative renumbers the others.
  EXPECT_TRUE(d.ClickDeleteAltNumber(2));
  EXPECT_EQ(d.vleMapping->item(3, 0)->text(), QStringLiteral("Phone number 3"));
  EXPECT_TRUE(d.Modified());
  d.resize(460, 480);
  d.show();
  screenpicture::Settle(100);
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
  d.OKClick();
  EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("Region can not be empty"));
  EXPECT_TRUE(d.isVisible());
  EXPECT_FALSE(d.SetRowValue(7, QStringLiteral("Area")));  // the group row
  EXPECT_TRUE(d.SetRowValue(8, QStringLiteral("Area")));
  EXPECT_EQ(d.ValidationError(), QString());

  TImportConversion out(nullptr);
  d.ReadFromControls(out);
  EXPECT_EQ(out.name, QStringLiteral("Leads"));
  EXPECT_EQ(out.mincnrlen, 3);
  EXPECT_EQ(out.maxcnrlen, 20);
  // The empty alternative is skipped; the numbers have no gap.
  ASSERT_EQ(out.cnr->Count(), 2);
  EXPECT_EQ(out.cnr->GetItem(0)->num, 0);
  EXPECT_EQ(out.cnr->GetItem(0)->rule->colid, QStringLiteral("Phone"));
  EXPECT_EQ(out.cnr->GetItem(1)->num, 1);
  EXPECT_EQ(out.cnr->GetItem(1)->rule->colid, QStringLiteral("Home"));
  EXPECT_TRUE(out.cnr->GetItem(1)->rule->mandatory);
  ASSERT_EQ(out.sf->Count(), 1);
  EXPECT_EQ(out.sf->GetItem(0)->rule->colid, QStringLiteral("When"));
  ASSERT_EQ(out.cf->Count(), 2);
  EXPECT_EQ(out.cf->GetItem(0)->field_id, 5);
  EXPECT_EQ(out.cf->GetItem(1)->field_id, 9);
}

TEST(ImportSchema, SwitchingToIndexAsksClearsAndChecksNumbers) {
  SchemaFixture f;
  TdlgODImportScheme d;
  d.UpdateControls(f.schema, f.list.cf);
  // Asked first (answered OK in UI-test mode): every identifier is cleared.
  d.rbIndex->setChecked(true);
  EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("All import column identifiers will be reset. Do you wish to continue?"));
  EXPECT_TRUE(d.rbIndex->isChecked());
  EXPECT_EQ(d.Item(1).Value, QString());
  EXPECT_EQ(d.ValidationError(), QStringLiteral("Phone number 1 can not be empty"));
  const struct {
    const char* text;
    bool ok;
  } values[] = {{"0", false}, {"33", false}, {"x", false}, {"32", true}, {"1", true}, {"", true}};
  for (const auto& v : values) EXPECT_EQ(d.SetRowValue(1, QLatin1String(v.text)), v.ok) << v.text;
  TImportConversion out(nullptr);
  d.ReadFromControls(out);
  EXPECT_EQ(out.coltype, EColumnMatchType::cmt_occ_number);
}

TEST(ImportSchema, ReadOnlyCannotBeEditedOrConfirmed) {
  SchemaFixture f;
  TdlgODImportScheme d;
  d.SetEditable(false);
  d.UpdateControls(f.schema, f.list.cf);
  EXPECT_EQ(d.windowTitle(), QStringLiteral("Leads - Import Schema - Read Only"));
  EXPECT_FALSE(d.edName->isEnabled());
  EXPECT_FALSE(d.SetRowValue(1, QStringLiteral("x")));
  EXPECT_FALSE(d.ClickAddNumber());
  EXPECT_FALSE(d.btnOK->isEnabled());
  EXPECT_FALSE(d.Modified());
}

}  // namespace
