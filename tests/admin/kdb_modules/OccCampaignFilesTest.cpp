// A campaign's contact-file schemas stored in the system (velmsim) through the library, read back
// and used to read a real contact file and write its export.
#include "TempFolder.h"
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../../uilib/AdminLoginSupport.h"
#include "IPC_ChangeFlags.h"
#include "KDB_Occ.h"
#include "OccSchemaWire.h"
#include "sim/Sim_Fixture.h"
#include "sim/Velmsim.h"
#include "uilib/KDB_Clients.h"
#include "xrpc/XRPC_Free.h"

using namespace occfile;

namespace {

// The simulated system starts with this password and the test's connection logs in with it, so
// both sides take it from this one constant.
constexpr const char* kPassword = "Occ-Files-Pw1";
const std::filesystem::path kData = VELM_TEST_DATA;

::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new Uilib_Environment);

// This executable's system: 127.0.137.1.
struct System : Sim_Fixture {
  // options() can be called here, before the base class exists, because it is static and touches
  // no member of System.
  System() : Sim_Fixture(options()) {}
  static Velmsim_Options options() {
    Velmsim_Options o;
    // The first octet sits in the top byte: 137 << 8 is 0x8900, which gives 0x7F008901 in all.
    o.address = 0x7F000000u | (137u << 8) | 1u;
    o.admin_password = kPassword;
    return o;
  }
};

// Writes a value together with its flag. On the wire a field counts only when its NewState is
// sau_Changed; FieldsNotSentKeepTheirDefaults shows a value without that flag being ignored.
template <class W, class V>
void set(W& w, V v) {
  w.NewState = sau_Changed;
  w.val_ = v;
}
// Stores a copy, not the literal itself, because the campaign tree that holds it is later released
// by X_Occ_TCampaignVector_Free.
void set_text(XStringUnion& w, const char* text) {
  w.NewState = sau_Changed;
  w.val_ = XRPC_Strdup(text);
}
// Allocates n elements, flags the array and each element as sent, and returns the first element
// for the caller to fill. The old pointer in w is overwritten without being released, so w must
// not own an array when this is called.
template <class W>
auto* set_array(W& w, std::uint32_t n) {
  using E = std::remove_pointer_t<decltype(w.dynamic_array.val)>;
  w.NewState = sau_Changed;
  w.dynamic_array.len = n;
  w.dynamic_array.val = static_cast<E*>(XRPC_Alloc(sizeof(E) * n));
  // The allocated memory is cleared so that nested pointers are null and nested flags are zero
  // until the caller sets them.
  std::memset(static_cast<void*>(w.dynamic_array.val), 0, sizeof(E) * n);
  // The array's flag does not cover its elements: an element that is not flagged is skipped when
  // the schema is converted.
  for (std::uint32_t k = 0; k < n; ++k) w.dynamic_array.val[k].NewState = sau_Changed;
  return w.dynamic_array.val;
}
// Fills a column rule on all its levels: the rule wrapper needs its own flag besides those of its
// three fields, otherwise the whole rule counts as not sent.
void set_column(X_Occ_TImportColumnMatchRule& w, Occ_EColumnMatchType type, const char* id,
                bool mandatory) {
  w.NewState = sau_Changed;
  set(w.val_.coltype, type);
  set_text(w.val_.colid, id);
  set(w.val_.mandatory, mandatory);
}

// The import schema of the sample file contacts_named.csv, and an export schema that writes the
// same columns back under the same names.
void fill_schemas(Occ_TCampaign& c) {
  // Both lists of the campaign must be empty on entry, since set_array replaces their pointers.
  // The caller releases and clears them first.
  auto* imp = set_array(c.imports, 1);
  Occ_TImportConversion& i = imp[0].val_;
  set_text(i.name, "Named");
  set(i.coltype, xcmt_occ_name);
  // Number 0 is the main contact number, which a schema must have; number 1 is a further, optional
  // one.
  auto* cnr = set_array(i.cnr, 2);
  set(cnr[0].val_.num, 0);
  set_column(cnr[0].val_.rule, xcmt_occ_name, "Phone", true);
  set(cnr[1].val_.num, 1);
  set_column(cnr[1].val_.rule, xcmt_occ_name, "Mobile", false);
  auto* cf = set_array(i.cf, 2);
  set(cf[0].val_.field_id, 1);
  set_column(cf[0].val_.rule, xcmt_occ_name, "Name", true);
  set(cf[1].val_.field_id, 2);
  set_column(cf[1].val_.rule, xcmt_occ_name, "Note", false);
  auto* sf = set_array(i.sf, 2);
  set(sf[0].val_.id, xsf_occ_calltime);
  set_column(sf[0].val_.rule, xcmt_occ_name, "Call at", false);
  set(sf[1].val_.id, xsf_occ_priority);
  set_column(sf[1].val_.rule, xcmt_occ_name, "Prio", false);
  set(i.mincnrlen, 3);
  set(i.maxcnrlen, 20);

  auto* exp = set_array(c.exports, 1);
  Occ_TExportConversion& e = exp[0].val_;
  set_text(e.name, "Back");
  // The condition is a wrapper of its own, so it needs a flag besides those of the fields inside
  // it.
  e.condition.NewState = sau_Changed;
  set(e.condition.val_.category, int(xexpcc_occ_all));
  e.condition.val_.lastresults.NewState = sau_Changed;  // sent, and empty: any result
  // The pattern "*" matches every value, the empty one included, so this filter is stored and
  // applied but drops no record.
  auto* cond = set_array(e.condition.val_.cf, 1);
  set(cond[0].val_.field_id, 1);
  set_text(cond[0].val_.pattern, "*");
  // For a contact number column the id is the number's index, for a custom field column it is the
  // field id, and the record's own columns pass 0. The names repeat the column names of the import
  // schema, so the exported header satisfies it.
  const struct {
    const char* name;
    Occ_EExportColumnType type;
    Occ_EExportColumnSubtype sub;
    int id;
  } cols[] = {{"Phone", xexpctp_contactnumber, xexpcstp_value, 0},
              {"Mobile", xexpctp_contactnumber, xexpcstp_value, 1},
              {"Name", xexpctp_customfield, xexpcstp_value, 1},
              {"Call at", xexpctp_clr, xexpcstp_time, 0},
              {"Prio", xexpctp_clr, xexpcstp_priority, 0},
              {"Note", xexpctp_customfield, xexpcstp_value, 2}};
  // The count here and in the loop must equal the number of rows in cols.
  auto* out = set_array(e.columns, 6);
  for (int k = 0; k < 6; ++k) {
    set_text(out[k].val_.name, cols[k].name);
    set(out[k].val_.type, cols[k].type);
    set(out[k].val_.subtype, cols[k].sub);
    set(out[k].val_.id, cols[k].id);
  }
}

// The vector is cleared before the call so that no stray pointer or flag is in it. The caller owns
// the result and releases it with X_Occ_TCampaignVector_Free.
X_Occ_TCampaignVector read_campaigns() {
  X_Occ_TCampaignVector v;
  std::memset(static_cast<void*>(&v), 0, sizeof v);
  KDB_OccGet_Campaigns(&v);
  return v;
}

}  // namespace

TEST(OccCampaignFiles, SchemasStoredInTheSystemDriveImportAndExport) {
  System sys;
  // Declared after the system, so the connection is destroyed before the system it talks to.
  Admin_Connection c(sys.address(), kPassword);
  ASSERT_TRUE(c.ok());

  // Add the two schemas to the seeded campaign and store the campaigns.
  X_Occ_TCampaignVector v = read_campaigns();
  // The unary plus hands the macro a plain value instead of a reference to the field.
  ASSERT_EQ(+v.NewState, sau_Changed);
  ASSERT_GE(+v.val_.campaigns.dynamic_array.len, 1u);
  // A reference into v, so filling the campaign through it changes the vector that is sent below.
  Occ_TCampaign& fresh = v.val_.campaigns.dynamic_array.val[0].val_;
  // The seeded campaign carries empty schema lists; replace them.
  XDR_Free_Safe(&fresh.imports, xdr_X_Occ_TCampaign_imports);
  XDR_Free_Safe(&fresh.exports, xdr_X_Occ_TCampaign_exports);
  // The lists were just released; clearing them removes the stale pointers and flags before
  // fill_schemas writes new ones.
  std::memset(static_cast<void*>(&fresh.imports), 0, sizeof fresh.imports);
  std::memset(static_cast<void*>(&fresh.exports), 0, sizeof fresh.exports);
  fill_schemas(fresh);
  Occ_Update_Arg a;
  std::memset(static_cast<void*>(&a), 0, sizeof a);
  a.varID = inst_Occ_Campaigns;
  // A shallow copy: the argument shares all nested memory with v. Only v is released, and only
  // after the update; releasing the argument as well would free the same memory twice.
  std::memcpy(static_cast<void*>(&a.Campaigns_val), &v, sizeof v);
  Occ_Update_ArgList l;
  Occ_Update_ArgList_Construct(&l);
  l.list.len = 1;
  // The list points at a local variable, so it must not be released as if it owned its element.
  l.list.val = &a;
  EXPECT_EQ(KDB_OccUpdate(&l), 0);
  X_Occ_TCampaignVector_Free(&v);

  // Read them back from the system and use them on real files.
  X_Occ_TCampaignVector back = read_campaigns();
  const Occ_TCampaign& stored = back.val_.campaigns.dynamic_array.val[0].val_;
  ASSERT_EQ(+stored.imports.dynamic_array.len, 1u);
  ASSERT_EQ(+stored.exports.dynamic_array.len, 1u);
  const TOccImportSchema imp = OccImportSchemaFromWire(stored.imports.dynamic_array.val[0].val_);
  const TOccExportSchema exp = OccExportSchemaFromWire(stored.exports.dynamic_array.val[0].val_);
  // The converted schemas hold their own data and are used after this point, while the reference
  // stored must not be.
  X_Occ_TCampaignVector_Free(&back);

  EXPECT_EQ(imp.name, "Named");
  ASSERT_EQ(imp.cnr.size(), 2u);
  EXPECT_EQ(imp.cnr[1].rule.colid, "Mobile");
  EXPECT_TRUE(imp.cnr[0].rule.mandatory);
  EXPECT_EQ(imp.maxcnrlen, 20);
  EXPECT_EQ(exp.columns.size(), 6u);
  EXPECT_EQ(exp.category, expcc_occ_all);

  const auto first = OccReadContactFile(imp, kData / "contacts_named.csv");
  ASSERT_TRUE(first.ok) << first.line << ": " << first.reason;
  ASSERT_EQ(first.contacts.size(), 3u);

  TOccExportSource src;
  for (const auto& k : first.contacts) {
    TOccExportRecord r;
    for (const auto& n : k.numbers) r.numbers.push_back({n});
    r.custom = k.custom;
    // An absent call time becomes 0, which the export writes as an empty cell, so it is absent
    // again after reading back.
    r.time = k.calltime.value_or(0);
    r.priority = k.priority.value_or(0);
    src.records.push_back(r);
  }
  // mkdtemp replaces the trailing X characters in place, so the template has to be a writable
  // string.
  std::string tmpl_template = TempTemplate("occcampaignXXXXXX");
  char* tmpl = tmpl_template.data();
  const std::filesystem::path dir = ::mkdtemp(tmpl);
  const auto path = dir / "export.csv";
  const auto w = OccWriteExportFile(exp, src, path);
  ASSERT_TRUE(w.ok) << w.error;
  EXPECT_EQ(w.written, 3u);
  const auto second = OccReadContactFile(imp, path);
  ASSERT_TRUE(second.ok) << second.line << ": " << second.reason;
  ASSERT_EQ(second.contacts.size(), 3u);
  // Priority is left out of the comparison: an absent one is exported as 0 and comes back as 0,
  // not as absent.
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(second.contacts[k].numbers, first.contacts[k].numbers);
    EXPECT_EQ(second.contacts[k].custom, first.contacts[k].custom);
    EXPECT_EQ(second.contacts[k].calltime, first.contacts[k].calltime);
  }
  std::filesystem::remove_all(dir);
}

TEST(OccCampaignFiles, FieldsNotSentKeepTheirDefaults) {
  Occ_TImportConversion wire;
  std::memset(static_cast<void*>(&wire), 0, sizeof wire);
  wire.name.NewState = sau_Same;
  // A literal is acceptable here because this structure is never released, and the flag keeps its
  // text out of the result.
  wire.name.val_ = const_cast<char*>("ignored");
  set(wire.maxcnrlen, 12);
  // An array whose own flag is not set counts as absent, as does an element not flagged.
  X_Occ_TCustomFieldImportMatchRule elems[2];
  std::memset(static_cast<void*>(elems), 0, sizeof elems);
  elems[0].NewState = sau_Changed;
  set(elems[0].val_.field_id, 4);
  elems[1].NewState = sau_Same;
  // The array is sent with a length of 2, but only the first element is flagged, so the converted
  // schema ends up with one custom field.
  wire.cf.NewState = sau_Changed;
  wire.cf.dynamic_array.len = 2;
  wire.cf.dynamic_array.val = elems;
  wire.cnr.NewState = sau_Same;
  wire.cnr.dynamic_array.len = 1;
  wire.cnr.dynamic_array.val = nullptr;  // never read when the array is not sent
  const TOccImportSchema s = OccImportSchemaFromWire(wire);
  EXPECT_EQ(s.name, "");
  EXPECT_EQ(s.maxcnrlen, 12);
  EXPECT_EQ(s.coltype, 0);
  ASSERT_EQ(s.cf.size(), 1u);
  EXPECT_EQ(s.cf[0].field_id, 4);
  EXPECT_EQ(s.cf[0].rule.colid, "");  // its rule was not sent
  EXPECT_TRUE(s.cnr.empty());
}
