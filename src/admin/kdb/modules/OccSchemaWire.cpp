/*
 * Copies a stored import or export conversion, field by field, into the plain schema structs,
 * testing the change flag of every wrapper on the way. A field that was not sent keeps the default
 * its target struct was made with, and nothing is reported or validated here.
 */
#include "OccSchemaWire.h"

namespace {

using namespace occfile;

template <class W>
bool Sent(const W& w) {
  return w.NewState == sau_Changed;
}

// Leaves out untouched when the field was not sent, so the caller must pass an initialised
// variable.
template <class W, class T>
void Take(const W& w, T& out) {
  if (Sent(w)) out = static_cast<T>(w.val_);
}

void TakeText(const XStringUnion& w, std::string& out) {
  // A std::string cannot be assigned from a null pointer, so a sent null text becomes the empty
  // string.
  if (Sent(w)) out = w.val_ ? w.val_ : "";
}

// Calls f with each sent element value of a sent array field.
template <class A, class F>
void EachSent(const A& array, F f) {
  if (!Sent(array)) return;
  // The array and its elements carry separate flags: of three elements with the second unsent, f
  // sees the first and third, in that order.
  for (unsigned k = 0; k < array.dynamic_array.len; ++k)
    if (Sent(array.dynamic_array.val[k])) f(array.dynamic_array.val[k].val_);
}

TOccImportColumn Column(const X_Occ_TImportColumnMatchRule& w) {
  TOccImportColumn c;
  // An unsent rule yields coltype 0, which stands for the schema's own column type, with an empty
  // colid and mandatory false.
  if (!Sent(w)) return c;
  Take(w.val_.coltype, c.coltype);
  TakeText(w.val_.colid, c.colid);
  Take(w.val_.mandatory, c.mandatory);
  return c;
}

}  // namespace

TOccImportSchema OccImportSchemaFromWire(const Occ_TImportConversion& wire) {
  TOccImportSchema s;
  TakeText(wire.name, s.name);
  Take(wire.coltype, s.coltype);
  EachSent(wire.cnr, [&](const Occ_TContactNumberImportMatchRule& r) {
    TOccImportSchema::Number n;
    Take(r.num, n.num);
    n.rule = Column(r.rule);
    s.cnr.push_back(n);
  });
  EachSent(wire.cf, [&](const Occ_TCustomFieldImportMatchRule& r) {
    TOccImportSchema::Custom c;
    Take(r.field_id, c.field_id);
    c.rule = Column(r.rule);
    s.cf.push_back(c);
  });
  EachSent(wire.sf, [&](const Occ_TStandardFieldImportMatchRule& r) {
    TOccImportSchema::Standard c;
    Take(r.id, c.id);
    c.rule = Column(r.rule);
    s.sf.push_back(c);
  });
  Take(wire.mincnrlen, s.mincnrlen);
  Take(wire.maxcnrlen, s.maxcnrlen);
  return s;
}

TOccExportSchema OccExportSchemaFromWire(const Occ_TExportConversion& wire) {
  TOccExportSchema s;
  TakeText(wire.name, s.name);
  // Without a sent condition the category stays 0 and both condition lists stay empty.
  if (Sent(wire.condition)) {
    const Occ_TExportCondition& c = wire.condition.val_;
    Take(c.category, s.category);
    EachSent(c.lastresults, [&](int code) { s.lastresults.push_back(code); });
    EachSent(c.cf, [&](const Occ_TExportCustomFieldCond& f) {
      TOccExportSchema::FieldCond cond;
      Take(f.field_id, cond.field_id);
      TakeText(f.pattern, cond.pattern);
      s.cf.push_back(cond);
    });
  }
  EachSent(wire.columns, [&](const Occ_TExportOutputColumn& w) {
    TOccExportColumn col;
    TakeText(w.name, col.name);
    Take(w.type, col.type);
    Take(w.subtype, col.subtype);
    Take(w.id, col.id);
    s.columns.push_back(col);
  });
  return s;
}
