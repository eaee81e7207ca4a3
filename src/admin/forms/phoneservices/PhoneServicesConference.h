// The voice-mixer grid's mediator of the Phone Services window, which owns the window's edited
// conference-server copy.
#pragma once

#include "PhoneServicesForm.h"

#include "common/AdminGlyphs.h"
#include "core/ConfServers.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridMediator.h"
#include "kdb/modules/ConfigurationModules.h"

#include <QPainter>

#include <algorithm>
#include <memory>
#include <vector>

#pragma push_macro("slots")
#undef slots

namespace phs_conf {
enum TSlotColumn { scGlyph = 0, scEntry = 1, scExtension = 2, scDID = 3 };
}  // namespace phs_conf

// The voice-mixer grid's rows (one per slot the system offers) and the edited conference copy:
// the module's `conf_servers` clone that Apply stores, and the number-checking copy.
class TCofServMediator : public VelmGrid::TVedavoGridMediator {
public:
  explicit TCofServMediator(TfrmPhoneServices* form) : FForm(form), FServers(std::make_unique<TVelmConfServers>()) {}

  // Reads the module's settings afresh into both copies.
  void Load() {
    FEdit.reset(ConfServerSettingsModule().Clone_conf_servers());
    FServers->LoadData();
    const KDB_ConfServerSettings::ConfServerConstants* c = ConfServerSettingsModule().conf_constants();
    FSlotCount = c ? std::max(0, c->Orrin_Max_Conferences_On_Vintry) : 0;
    // The checking copy holds one slot per row; its slot records stay in place from here on.
    TSlotRecordList& slots = FServers->Slots();
    if (int(slots.size()) < FSlotCount) slots.resize(size_t(FSlotCount));
    FRows.resize(size_t(FSlotCount));
    for (int i = 0; i < FSlotCount; ++i) FRows[size_t(i)] = i + 1;
  }

  KDB_ConfServerSettings::ConfServers* Edit() const { return FEdit.get(); }
  TVelmConfServers& Servers() const { return *FServers; }
  // The first server record of the edited copy; with `make`, made when there is none.
  KDB_ConfServerSettings::TConfServerConfig* Current(bool make = true) const {
    if (!FEdit) return nullptr;
    if (!FEdit->servers) return nullptr;
    if (FEdit->servers->Count() == 0) {
      if (!make) return nullptr;
      FEdit->servers->Add(new KDB_ConfServerSettings::TConfServerConfig(FEdit.get()));
    }
    return FEdit->servers->GetItem(0);
  }
  bool Differs() const {
    const KDB_ConfServerSettings::ConfServers* stored = ConfServerSettingsModule().conf_servers();
    return FEdit && stored && !FEdit->Equals(*stored);
  }

  static int Index(VelmGrid::TRowData row) { return int(*static_cast<const int*>(row)) - 1; }
  const TSlotRecord* CheckedSlot(int i) const {
    const TSlotRecordList& slots = FServers->Slots();
    return i >= 0 && i < int(slots.size()) ? &slots[size_t(i)] : nullptr;
  }
  // The stored slot record of row i, made (with the ones before it) when the copy has fewer.
  KDB_ConfServerSettings::TSlotRecord* EditedSlot(int i, bool make) const {
    KDB_ConfServerSettings::TConfServerConfig* s = Current();
    if (!s) return nullptr;
    if (!s->slots) return nullptr;
    while (make && s->slots->Count() <= i) {
      auto* r = new KDB_ConfServerSettings::TSlotRecord(s);
      r->port_id = s->slots->Count();
      s->slots->Add(r);
    }
    return i < s->slots->Count() ? s->slots->GetItem(i) : nullptr;
  }

  int GetRootChildrenCount(VelmGrid::TVedavoGrid*) override { return int(FRows.size()); }
  void GetRootChild(VelmGrid::TVedavoGrid*, int i, VelmGrid::TVedavoGridRowInfo& info) override {
    info.Data = &FRows.at(size_t(i));
  }
  QVariant GetCellValue(VelmGrid::TVedavoGrid*, int tag, VelmGrid::TRowData row, VelmGrid::TGetCellValuePurpose) override {
    const int i = Index(row);
    const TSlotRecord* slot = CheckedSlot(i);
    switch (tag) {
      case phs_conf::scEntry: return QString::number(i + 1);
      case phs_conf::scExtension: return slot ? slot->pair.extension : QString();
      case phs_conf::scDID: return slot ? slot->pair.DID : QString();
      default: return QString();
    }
  }
  void SetCellValue(VelmGrid::TVedavoGrid* grid, int tag, VelmGrid::TRowData row, const QVariant& value) override {
    if (tag != phs_conf::scExtension && tag != phs_conf::scDID) return;
    // The DID editor takes digits only.
    if (tag == phs_conf::scDID &&
        !std::all_of(value.toString().cbegin(), value.toString().cend(), [](QChar c) { return c.isDigit(); }))
      return;
    const int i = Index(row);
    KDB_ConfServerSettings::TSlotRecord* edited = EditedSlot(i, true);
    if (!edited || i >= int(FServers->Slots().size())) return;
    if (!edited->pair) return;
    TDID_ExtensionPair& checked = FServers->Slots()[size_t(i)].pair;
    if (tag == phs_conf::scExtension) {
      edited->pair->extension = value.toString().left(8);
      checked.extension = edited->pair->extension;
    } else {
      edited->pair->DID = value.toString().left(16);
      checked.DID = edited->pair->DID;
    }
    FServers->CheckSlotsConflicts();
    grid->viewport()->update();
    if (grid->OnCurrentCellChanged) grid->OnCurrentCellChanged(grid);
    FForm->SetChanged(true);
  }
  void SetCellEditType(VelmGrid::TVedavoGrid*, int tag, VelmGrid::TRowData, VelmGrid::TEditType& t) override {
    if (!FForm->FCanEdit || tag == phs_conf::scGlyph || tag == phs_conf::scEntry) t = VelmGrid::TEditType::etNone;
  }
  void CustomDrawDataCell(VelmGrid::TVedavoGrid* grid, int tag, VelmGrid::TRowData row, VelmGrid::TVedavoGridCellDrawState,
                          QRect& rect) override {
    if (tag != phs_conf::scGlyph) return;
    const TSlotRecord* slot = CheckedSlot(Index(row));
    if (!slot) return;
    TCommonGlyphKind kind = cgkNoGlyph;
    if (FServers->HasConflictType(*slot, octError))
      kind = cgkError;
    else if (FServers->HasConflictType(*slot, octWarning))
      kind = cgkWarning;
    if (kind == cgkNoGlyph) return;
    if (QPainter* canvas = grid->Canvas()) DrawCommonGlyph(kind, *canvas, rect, Qt::AlignCenter);
  }

private:
  TfrmPhoneServices* FForm;
  std::unique_ptr<TVelmConfServers> FServers;
  std::unique_ptr<KDB_ConfServerSettings::ConfServers> FEdit;
  std::vector<int> FRows;  // row i holds i + 1
  int FSlotCount = 0;
};


#pragma pop_macro("slots")
