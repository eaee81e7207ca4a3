/*
 * Shows and edits the ISDN BRI circuits and their voice groups in five grids, then checks and
 * saves them. Each grid takes its rows and cells from a mediator that works directly on the
 * adapter's objects, so an edit changes the configuration at once and is reported to CellStored,
 * which recalculates and repaints whatever depends on it. Loading takes a snapshot that later
 * tells whether the user has edited since. Saving runs the group checks first and then queues the
 * circuits and the user profiles together. Bus messages bring reloads and changes of rights, and a
 * small wrapper at the end lets UI tests press the window's buttons.
 */
#include "BRIInterfacesForm.h"

#include "AdapterPSTN.h"
#include "PSTNApply.h"
#include "PSTNNodeBridge.h"
#include "PSTN_Protocols.h"
#include "ProfilesDialog.h"
#include "KDBMirror_Isdn.h"
#include "common/VelmAdminStr.h"
#include "common/VelmIni.h"
#include "core/CentralLists.h"
#include "core/DBMgrConnection.h"
#include "core/DllErrors.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/MessageDlg.h"
#include "core/ModelFeatures.h"
#include "core/SystemController.h"
#include "core/VelmExceptions.h"
#include "core/WindowRegistry.h"
#include "core/velmsSelect.h"
#include "grid/SmallDialogs.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridColumns.h"
#include "kdb/modules/CallRouting.h"
#include "qtvcl/DialogRunner.h"
#include "qtvcl/MessageBus.h"
#include "utc/UTCWrapper.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

using KDB_Circuits::ChannelUsageEnum;
using KDB_Circuits::TBRIConfiguration;
using KDB_Circuits::TBRIVoiceGroup;
using KDB_Circuits::t_bri_st_circuit;
using KDB_Circuits::t_bri_voice_group_Base;
using VelmGrid::TEditType;
using VelmGrid::TGetCellValuePurpose;
using VelmGrid::TRowData;
using VelmGrid::TVedavoGrid;
using VelmGrid::TVedavoGridColumn;
using BRIF = TfrmBRIInterfaces;

namespace BRIWindowUi {

// The right number that EditAllowed passes to HasEditRight; the mediators, the page enabling and
// the group actions all depend on that one answer.
constexpr int kRightProvBRI = 35;  // artProvBRI
// The bus message number on which event() reloads the window, after dealing with edits that have
// not been applied.
constexpr std::uint32_t kBRIConfigurationChange = 2320;

// The position of a text is the number of its ChannelUsageEnum value: cells cast the enum to an
// index and edits cast the index back, so the order here must follow the enum.
const QStringList& ServiceTexts() {
  static const QStringList t = {QStringLiteral("Not Used"), QStringLiteral("Voice"), QStringLiteral("Data"), QStringLiteral("Inbound")};
  return t;
}
// What a user may choose: data service is shown when stored but not offered.
const QStringList& ServiceChoices() {
  static const QStringList t = {QStringLiteral("Not Used"), QStringLiteral("Voice"), QStringLiteral("Inbound")};
  return t;
}
// Indexed by TrunkFacilityEnum in both directions, so a text inserted in the middle would change
// the meaning of stored values.
const QStringList& BRIFacilityTexts() {
  static const QStringList t = {QStringLiteral("PSTN"), QStringLiteral("Tie Line")};
  return t;
}
// Indexed by PSTNDirectionEnum when shown and when stored, so the order is fixed by the enum.
const QStringList& BRIDirectionTexts() {
  static const QStringList t = {QStringLiteral("Inbound"), QStringLiteral("Outbound"), QStringLiteral("Bidirectional")};
  return t;
}
// The position is the PPPFlavorEnum value.
const QStringList& PPPTexts() {
  static const QStringList t = {QStringLiteral("Single Link"), QStringLiteral("Multi Link")};
  return t;
}
// The position is the PPPAuthenticationEnum value.
const QStringList& AuthTexts() {
  static const QStringList t = {QStringLiteral("None"), QStringLiteral("PAP"), QStringLiteral("CHAP")};
  return t;
}
// The position is the BRIl2releaseEnum value kept in rel_mode.
const QStringList& ReleaseTexts() {
  static const QStringList t = {QStringLiteral("Disabled"), QStringLiteral("L2"), QStringLiteral("L1")};
  return t;
}
// Whole seconds from 1 to 60; the circuit keeps milliseconds, so these choices stand for 1000 to
// 60000 in rel_timer.
const QStringList& TimeoutChoices() {
  static const QStringList t = [] {
    QStringList l;
    for (int i = 1; i <= 60; ++i) l << QString::number(i);
    return l;
  }();
  return t;
}
// Unlike the enum lists, this one is stored by its text and not by its position: "0" stands at
// index 1 but stores 0, and "Auto" is not a number and stores -1.
const QStringList& TEIChoices() {
  static const QStringList t = [] {
    QStringList l{QStringLiteral("Auto")};
    for (int i = 0; i <= 63; ++i) l << QString::number(i);
    return l;
  }();
  return t;
}

// Reads a channel count leniently: " 12 " gives 12, while an empty text, "abc" and "-3" all give
// 0, so a negative count is never stored.
int NumberOrZero(const QString& text) {
  bool ok = false;
  const int n = text.trimmed().toInt(&ok);
  return ok && n > 0 ? n : 0;
}

// Walks up from the object itself through its KDB parents to the first BRI configuration. It gives
// null for a null object or one that hangs under no such configuration, and callers must test for
// that.
TBRIConfiguration* BRIConfigOf(const TKDBObject* o) {
  for (TKDBObject* p = o ? o->KDBParent() : nullptr; p; p = p->KDBParent())
    if (auto* c = dynamic_cast<TBRIConfiguration*>(p)) return c;
  return nullptr;
}

// The service of a circuit is read from item 0 of its usage list, the same item that the Service
// column writes.
ChannelUsageEnum ServiceOf(const t_bri_st_circuit& c) { return c.usage->GetItem(0); }

}  // namespace BRIWindowUi

using namespace BRIWindowUi;

// ---- the mediators -----------------------------------------------------------------------------------

class TCommonBRIMediator : public VelmGrid::TVedavoGridMediator {
public:
  // The mediator keeps a plain pointer to the form, which owns it, and asks the form for the
  // adapter, the profiles and the edit right at every call.
  explicit TCommonBRIMediator(TfrmBRIInterfaces* form) : FForm(form) {}
  int GetRootChildrenCount(TVedavoGrid*) override { return FForm->Adapter().circuit_count(); }
  // The row carries the bare object pointer, and the cell methods cast it back without a check. A
  // mediator whose rows are of another type must therefore override this method together with
  // every method that reads the row.
  void GetRootChild(TVedavoGrid*, int i, VelmGrid::TVedavoGridRowInfo& info) override { info.Data = FForm->Adapter().Circuit(i); }
  QVariant GetCellValue(TVedavoGrid*, int tag, TRowData row, TGetCellValuePurpose) override {
    const auto* c = static_cast<const t_bri_st_circuit*>(row);
    if (!c) return QString();
    if (tag == BRIF::colNo) return QString::number(c->interface_id);
    if (tag == BRIF::colVelmName) return FForm->Adapter().SystemNameByObj(c);
    return QString();
  }

protected:
  // The number and name columns are never editable, and a disabled circuit accepts nothing but its
  // Enabled box, which is the way to switch it on again. SetCellEditType and SetCellValue both ask
  // here, so an editor opens exactly where a value would be accepted.
  bool Editable(const t_bri_st_circuit* c, int tag) const {
    return c && FForm->EditAllowed() && tag > BRIF::colVelmName && (c->enabled || tag == BRIF::uEnabled);
  }
  // One hidden combo box per mediator, created at first use and refilled for each cell. The items
  // of the previous cell are lost, so the result serves only the editor being opened now.
  QComboBox* Combo(const QStringList& items) {
    if (!FCombo) {
      FCombo = new QComboBox(FForm);
      FCombo->hide();
    }
    FCombo->clear();
    FCombo->addItems(items);
    return FCombo;
  }
  TfrmBRIInterfaces* FForm;
  QComboBox* FCombo = nullptr;
};

class TBRIUsageMediator : public TCommonBRIMediator {
public:
  using TCommonBRIMediator::TCommonBRIMediator;
  QVariant GetCellValue(TVedavoGrid* g, int tag, TRowData row, TGetCellValuePurpose p) override {
    const auto* c = static_cast<const t_bri_st_circuit*>(row);
    // A missing row and the two leading columns are left to the base class, which returns an empty
    // text for null.
    if (!c || tag <= BRIF::colVelmName) return TCommonBRIMediator::GetCellValue(g, tag, row, p);
    // Answered before the test for a disabled circuit, because the Enabled box has to show on
    // disabled rows too while their other cells stay blank.
    if (tag == BRIF::uEnabled) return c->enabled;
    if (!c->enabled) return QString();
    switch (tag) {
      case BRIF::uProtocol: return PSTNProtocols().BRI.Name2Display(c->ProtocolName);
      case BRIF::uService: return ServiceTexts().value(int(ServiceOf(*c)));
      case BRIF::uSendSpid: return c->use_spid;
      case BRIF::uSpid1: return c->spid1;
      case BRIF::uSpid2: return c->spid2;
      default: return QString();
    }
  }
  void SetCellValue(TVedavoGrid* g, int tag, TRowData row, const QVariant& value) override {
    auto* c = static_cast<t_bri_st_circuit*>(row);
    if (!Editable(c, tag)) return;
    const QString text = value.toString();
    switch (tag) {
      // A grid value that is not a bool counts as a click on the box and inverts the stored flag;
      // the other check box columns do the same.
      case BRIF::uEnabled: c->enabled = value.typeId() == QMetaType::Bool ? value.toBool() : !c->enabled; break;
      case BRIF::uProtocol: {
        const QString name = PSTNProtocols().BRI.Display2Name(text);
        // A text that matches no protocol leaves the circuit as it was, and returning here also
        // skips CellStored, so nothing is marked as changed.
        if (name.isEmpty()) return;
        c->ProtocolName = name;
        break;
      }
      case BRIF::uService: {
        // The text is tested against the offered choices but stored by its position in the full
        // list. "Inbound" is item 2 of the choices and item 3 of ServiceTexts, and 3 is the number
        // that has to be stored; "Data" is refused because it is not among the choices.
        const int i = int(ServiceChoices().indexOf(text));
        if (i < 0) return;
        c->usage->SetItem(0, ChannelUsageEnum(ServiceTexts().indexOf(text)));
        break;
      }
      case BRIF::uSendSpid: c->use_spid = value.typeId() == QMetaType::Bool ? value.toBool() : !c->use_spid; break;
      // SPIDs are cut to 16 characters here, since the default editor is given no length limit in
      // this class.
      case BRIF::uSpid1: c->spid1 = text.left(16); break;
      case BRIF::uSpid2: c->spid2 = text.left(16); break;
      default: return;
    }
    // Reached only when a value has been stored. The grid goes along with the tag because
    // CellStored decides by both what has to be recalculated.
    FForm->CellStored(*c, g, tag);
  }
  void SetCellEditType(TVedavoGrid*, int tag, TRowData row, TEditType& t) override {
    const auto* c = static_cast<const t_bri_st_circuit*>(row);
    t = TEditType::etNone;
    if (!Editable(c, tag)) return;
    t = tag == BRIF::uEnabled || tag == BRIF::uSendSpid ? TEditType::etCheckBox
        : tag == BRIF::uProtocol || tag == BRIF::uService ? TEditType::etComboBox
                                                     : TEditType::etDefaultEdit;
  }
  void SetCellEditControl(TVedavoGrid*, int tag, TRowData, TEditType, QWidget*& editControl) override {
    if (tag == BRIF::uProtocol) editControl = Combo(PSTNProtocols().BRI.Displays());
    else if (tag == BRIF::uService) editControl = Combo(ServiceChoices());
  }
};

// The Voice grid and the Management grid: one mediator over the circuits.
class TBRIVoiceManMediator : public TCommonBRIMediator {
public:
  using TCommonBRIMediator::TCommonBRIMediator;
  QVariant GetCellValue(TVedavoGrid* g, int tag, TRowData row, TGetCellValuePurpose p) override {
    const auto* c = static_cast<const t_bri_st_circuit*>(row);
    if (!c || tag <= BRIF::colVelmName) return TCommonBRIMediator::GetCellValue(g, tag, row, p);
    if (!c->enabled) return QString();
    switch (tag) {
      case BRIF::vGroup: {
        // The circuit holds only the group's number; the name is looked up in the configuration
        // above the circuit, and a number without a group shows as blank.
        const TBRIConfiguration* config = BRIConfigOf(c);
        const auto* group = config ? config->VoiceGroupsByNum(c->voiceGroupNo) : nullptr;
        return group ? group->name : QString();
      }
      case BRIF::vProfile: return FForm->Profiles().List().Name2Display(c->ProfileName);
      case BRIF::mTeardown: return c->switch_teardown;
      case BRIF::mRelMode: return ReleaseTexts().value(int(c->rel_mode));
      // Whole seconds are shown and the division drops the rest: 1500 ms appears as 1.
      case BRIF::mTimeout: return QString::number(c->rel_timer / 1000);
      // Any negative value means automatic assignment, while 0 is an ordinary TEI and shows as a
      // number.
      case BRIF::mTEI: return c->tei_value < 0 ? QStringLiteral("Auto") : QString::number(c->tei_value);
      default: return QString();
    }
  }
  void SetCellValue(TVedavoGrid* g, int tag, TRowData row, const QVariant& value) override {
    auto* c = static_cast<t_bri_st_circuit*>(row);
    if (!Editable(c, tag)) return;
    const QString text = value.toString();
    bool ok = false;
    switch (tag) {
      case BRIF::vGroup: {
        const TBRIConfiguration* config = BRIConfigOf(c);
        // The name is turned back into a number within the circuit's own configuration. With no
        // configuration or an unknown name the result is negative, and the circuit keeps its
        // group.
        const int n = config ? config->VoiceGroupNumByName(text) : -1;
        if (n < 0) return;
        c->voiceGroupNo = n;
        break;
      }
      case BRIF::vProfile: {
        const QString name = FForm->Profiles().List().Display2Name(text);
        if (name.isEmpty()) return;
        c->ProfileName = name;
        break;
      }
      case BRIF::mTeardown: c->switch_teardown = value.typeId() == QMetaType::Bool ? value.toBool() : !c->switch_teardown; break;
      case BRIF::mRelMode: {
        const int i = int(ReleaseTexts().indexOf(text));
        if (i < 0) return;
        c->rel_mode = KDB_Circuits::BRIl2releaseEnum(i);
        break;
      }
      case BRIF::mTimeout: {
        const int s = text.trimmed().toInt(&ok);
        // Seconds become milliseconds, so "5" stores 5000; a text that is not a number falls back
        // to one second.
        c->rel_timer = ok ? s * 1000 : 1000;
        break;
      }
      case BRIF::mTEI: {
        const int tei = text.trimmed().toInt(&ok);
        // "Auto" fails the conversion and so becomes -1, which GetCellValue shows as "Auto" again.
        c->tei_value = ok ? tei : -1;
        break;
      }
      default: return;
    }
    FForm->CellStored(*c, g, tag);
  }
  void SetCellEditType(TVedavoGrid*, int tag, TRowData row, TEditType& t) override {
    const auto* c = static_cast<const t_bri_st_circuit*>(row);
    // Everything editable in these two grids apart from the teardown box is picked from a list.
    t = !Editable(c, tag) ? TEditType::etNone : tag == BRIF::mTeardown ? TEditType::etCheckBox : TEditType::etComboBox;
  }
  void SetCellEditControl(TVedavoGrid*, int tag, TRowData row, TEditType, QWidget*& editControl) override {
    const auto* c = static_cast<const t_bri_st_circuit*>(row);
    switch (tag) {
      case BRIF::vGroup: {
        QStringList names;
        // Only the groups of the configuration that holds this circuit are offered, so a circuit
        // cannot be put into a group of another node.
        if (const TBRIConfiguration* config = BRIConfigOf(c))
          for (const auto& n : config->GetGroupNames()) names << n.first;
        editControl = Combo(names);
        break;
      }
      case BRIF::vProfile: editControl = Combo(FForm->Profiles().List().Displays()); break;
      case BRIF::mRelMode: editControl = Combo(ReleaseTexts()); break;
      case BRIF::mTimeout: editControl = Combo(TimeoutChoices()); break;
      case BRIF::mTEI: editControl = Combo(TEIChoices()); break;
      default: break;
    }
  }
};

// Rows here are voice groups and not circuits, so both row methods and every cell method are
// overridden. From the base class it uses the form pointer and the shared combo box; Editable
// expects a circuit and must not be called with these rows.
class TBRIVoiceGroupMediator : public TCommonBRIMediator {
public:
  using TCommonBRIMediator::TCommonBRIMediator;
  int GetRootChildrenCount(TVedavoGrid*) override { return FForm->Adapter().voice_group_count(); }
  void GetRootChild(TVedavoGrid*, int i, VelmGrid::TVedavoGridRowInfo& info) override { info.Data = FForm->Adapter().VoiceGroup(i); }
  QVariant GetCellValue(TVedavoGrid*, int tag, TRowData row, TGetCellValuePurpose) override {
    const auto* g = static_cast<const TBRIVoiceGroup*>(row);
    if (!g) return QString();
    switch (tag) {
      case BRIF::gGroup: return QString::number(g->group_no);
      case BRIF::gVelmName: return FForm->Adapter().SystemNameByObj(g);
      case BRIF::gName: return g->name;
      case BRIF::gFacility: return BRIFacilityTexts().value(int(g->facility));
      case BRIF::gDirection: return BRIDirectionTexts().value(int(g->direction));
      // Counted from the circuits at each paint and not stored in the group, so the column needs
      // only a repaint after a circuit changes its group or service.
      case BRIF::gTotal: return QString::number(FForm->GroupChannels(*g));
      case BRIF::gInbound: return QString::number(g->reservedIncomingChannels);
      case BRIF::gOutFax: return QString::number(g->outboundFaxChannels);
      case BRIF::gRecord: return g->record_calls;
      default: return QString();
    }
  }
  void SetCellValue(TVedavoGrid* grid, int tag, TRowData row, const QVariant& value) override {
    auto* g = static_cast<TBRIVoiceGroup*>(row);
    if (!g || !FForm->EditAllowed()) return;
    const QString text = value.toString();
    switch (tag) {
      // Names are limited to 31 characters. Blank and repeated names are accepted here and refused
      // later by CheckGroups.
      case BRIF::gName: g->name = text.left(31); break;
      case BRIF::gFacility:
      case BRIF::gDirection: {
        const QStringList& list = tag == BRIF::gFacility ? BRIFacilityTexts() : BRIDirectionTexts();
        const int i = int(list.indexOf(text));
        if (i < 0) return;
        if (tag == BRIF::gFacility) g->facility = KDB_Circuits::TrunkFacilityEnum(i);
        else {
          g->direction = KDB_Circuits::PSTNDirectionEnum(i);
          // The inbound channel count goes with the direction, as it can be typed only for
          // bidirectional groups, so it is recalculated as soon as the direction changes.
          g->RecalcInChannels();
        }
        break;
      }
      case BRIF::gInbound:
        // Repeats the condition of SetCellEditType, so that a value arriving without an editor
        // cannot change the count of a one-way group either.
        if (g->direction != KDB_Circuits::PSTNDirectionEnum::BIDIRECTIONAL) return;
        g->reservedIncomingChannels = NumberOrZero(text);
        break;
      case BRIF::gOutFax: g->outboundFaxChannels = NumberOrZero(text); break;
      case BRIF::gRecord: g->record_calls = value.typeId() == QMetaType::Bool ? value.toBool() : !g->record_calls; break;
      default: return;
    }
    FForm->CellStored(*g, grid, tag);
  }
  void SetDataCellDrawAttributes(TVedavoGrid*, int tag, TRowData row, VelmGrid::TVedavoGridCellDrawState, VelmGrid::TFont& font,
                                 VelmGrid::TBrush&, VelmGrid::TCellDrawAttributes&) override {
    const auto* g = static_cast<const TBRIVoiceGroup*>(row);
    // Marks both figures with the same test that makes CheckGroups refuse the configuration, so
    // the user sees the conflict before trying to save.
    if (g && (tag == BRIF::gInbound || tag == BRIF::gOutFax) && FForm->GroupOverbooked(*g)) font.Color = 0xFFFF0000;
  }
  void SetCellEditType(TVedavoGrid*, int tag, TRowData row, TEditType& t) override {
    const auto* g = static_cast<const TBRIVoiceGroup*>(row);
    t = TEditType::etNone;
    if (!g || !FForm->EditAllowed()) return;
    switch (tag) {
      case BRIF::gName: case BRIF::gOutFax: t = TEditType::etDefaultEdit; break;
      case BRIF::gInbound:
        // For inbound-only and outbound-only groups the cell stays read-only.
        if (g->direction == KDB_Circuits::PSTNDirectionEnum::BIDIRECTIONAL) t = TEditType::etDefaultEdit;
        break;
      case BRIF::gFacility: case BRIF::gDirection: t = TEditType::etComboBox; break;
      case BRIF::gRecord: t = TEditType::etCheckBox; break;
      default: break;
    }
  }
  void SetCellEditControl(TVedavoGrid*, int tag, TRowData, TEditType, QWidget*& editControl) override {
    if (tag == BRIF::gFacility) editControl = Combo(BRIFacilityTexts());
    else if (tag == BRIF::gDirection) editControl = Combo(BRIDirectionTexts());
  }
};

// Edits the PPP settings and phone numbers of the circuits. The PPP values live in the circuit's
// ppp object, while the two phone numbers belong to the circuit itself.
class TBRIDataMediator : public TCommonBRIMediator {
public:
  using TCommonBRIMediator::TCommonBRIMediator;
  QVariant GetCellValue(TVedavoGrid* g, int tag, TRowData row, TGetCellValuePurpose p) override {
    const auto* c = static_cast<const t_bri_st_circuit*>(row);
    if (!c || tag <= BRIF::colVelmName) return TCommonBRIMediator::GetCellValue(g, tag, row, p);
    if (!c->enabled) return QString();
    switch (tag) {
      case BRIF::dPPP: return PPPTexts().value(int(c->ppp->ppp_flavor));
      case BRIF::dAuth: return AuthTexts().value(int(c->ppp->authentication));
      case BRIF::dUser: return c->ppp->user_name;
      // The password is shown masked; only the editor sees the text.
      case BRIF::dPassword:
        return p == TGetCellValuePurpose::gvForEdit ? c->ppp->password : QString(c->ppp->password.size(), QLatin1Char('*'));
      case BRIF::dPhone1: return c->phone1;
      case BRIF::dPhone2: return c->phone2;
      default: return QString();
    }
  }
  void SetCellValue(TVedavoGrid* g, int tag, TRowData row, const QVariant& value) override {
    auto* c = static_cast<t_bri_st_circuit*>(row);
    if (!Editable(c, tag)) return;
    const QString text = value.toString();
    switch (tag) {
      case BRIF::dPPP:
      case BRIF::dAuth: {
        // Both columns share the lookup, each in its own list; an unknown text gives -1 and leaves
        // the setting untouched.
        const int i = int((tag == BRIF::dPPP ? PPPTexts() : AuthTexts()).indexOf(text));
        if (i < 0) return;
        if (tag == BRIF::dPPP) c->ppp->ppp_flavor = KDB_Circuits::PPPFlavorEnum(i);
        else c->ppp->authentication = KDB_Circuits::PPPAuthenticationEnum(i);
        break;
      }
      case BRIF::dUser: c->ppp->user_name = text.left(16); break;
      // The same limit of 16 as the password editor's maximum length; the two should change
      // together.
      case BRIF::dPassword: c->ppp->password = text.left(16); break;
      case BRIF::dPhone1: c->phone1 = text.left(32); break;
      case BRIF::dPhone2: c->phone2 = text.left(32); break;
      default: return;
    }
    FForm->CellStored(*c, g, tag);
  }
  void SetCellEditType(TVedavoGrid*, int tag, TRowData row, TEditType& t) override {
    const auto* c = static_cast<const t_bri_st_circuit*>(row);
    // The password has its own editor: typed masked.
    t = !Editable(c, tag)                             ? TEditType::etNone
        : tag == BRIF::dPPP || tag == BRIF::dAuth     ? TEditType::etComboBox
        : tag == BRIF::dPassword                      ? TEditType::etCustomEdit
                                                      : TEditType::etDefaultEdit;
  }
  void SetCellEditControl(TVedavoGrid* grid, int tag, TRowData, TEditType, QWidget*& editControl) override {
    if (tag == BRIF::dPPP) editControl = Combo(PPPTexts());
    else if (tag == BRIF::dAuth) editControl = Combo(AuthTexts());
    else if (tag == BRIF::dPassword) {
      // Created at the first password edit as a child of the grid's viewport and reused
      // afterwards, so this mediator can serve only one grid.
      if (!FPassword) {
        FPassword = new QLineEdit(grid->viewport());
        FPassword->setObjectName(QStringLiteral("edCellPassword"));
        FPassword->setEchoMode(QLineEdit::Password);
        FPassword->setMaxLength(16);
        FPassword->hide();
      }
      editControl = FPassword;
    }
  }

private:
  // Not owned here: the viewport deletes it as its Qt parent.
  QLineEdit* FPassword = nullptr;
};

// ---- the window -----------------------------------------------------------------------------------------

namespace {
// Builds a grid with its columns in list order. The first number of each pair becomes the column's
// tag, by which the mediators recognise the cell, so columns can be reordered without touching
// them.
TVedavoGrid* MakeBRIGrid(QWidget* page, const char* name, std::initializer_list<std::pair<int, const char*>> columns) {
  auto* g = new TVedavoGrid(page);
  g->setObjectName(QLatin1String(name));
  for (const auto& c : columns) {
    auto* col = new TVedavoGridColumn(g);
    col->SetGrid(g);
    col->SetTag(c.first);
    col->SetHeaderCaption(QLatin1String(c.second));
    // The column with tag 0 gets a narrow width, the others a common one.
    col->SetWidth(c.first == 0 ? 40 : 110);
  }
  // Editing is switched on for the whole grid; whether a given cell opens an editor is then up to
  // the mediator's SetCellEditType.
  g->SetOptionOn(VelmGrid::pvgEditing, true);
  return g;
}
}  // namespace

// The order matters: the pages and grids come first, then the mediators that are attached to them,
// then the load that fills the rows, and then the tree, which needs the loaded node count. The
// window registers for bus messages last, when event() can rely on all of it.
TfrmBRIInterfaces::TfrmBRIInterfaces(QWidget* owner)
    : TBaseWizardForm(owner),
      FAdapter(std::make_unique<TBRIAdapter>()),
      FProfiles(MakeBRIProfileContainer()),
      FLoaded([] { return KDB_Circuits::CircuitsModule().Clone_bri(); }) {
  setObjectName(QStringLiteral("frmBRIInterfaces"));
  setWindowFlag(Qt::Window);
  auto* content = new QWidget(this);
  auto* v = new QVBoxLayout(content);
  v->setContentsMargins(0, 0, 0, 0);
  splitter = new QSplitter(content);
  frameTVVelmSlaves = new TframeTVVelmSlaves(splitter);
  pcBRIPages = new QTabWidget(splitter);
  pcBRIPages->setObjectName(QStringLiteral("pcBRIPages"));
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({150, 700});
  v->addWidget(splitter, 1);
  // The base form's layout must be a vertical box, as the cast is not checked. Its first item is
  // replaced by this window's content; deleting a layout item does not delete a widget it may
  // hold.
  auto* page = static_cast<QVBoxLayout*>(layout());
  delete page->takeAt(0);
  page->insertWidget(0, content, 1);

  // The page starts without a parent, and addTab gives it one. Its layout is installed here
  // because the code below adds grids through layout().
  auto makePage = [this](const char* name, const char* title) {
    auto* w = new QWidget;
    w->setObjectName(QLatin1String(name));
    new QVBoxLayout(w);
    pcBRIPages->addTab(w, QLatin1String(title));
    return w;
  };
  tshUsage = makePage("tshUsage", "Usage");
  tshVoice = makePage("tshVoice", "Voice");
  tshData = makePage("tshData", "Data");
  tshManagement = makePage("tshManagement", "Management");
  pvgUsage = MakeBRIGrid(tshUsage, "pvgUsage",
                         {{colNo, "#"}, {colVelmName, "Velm name"}, {uEnabled, "Enabled"}, {uProtocol, " Protocol"},
                          {uService, " Service"}, {uSendSpid, " Send SPIDs"}, {uSpid1, " SPID 1"}, {uSpid2, " SPID 2"}});
  tshUsage->layout()->addWidget(pvgUsage);
  pvgVoice = MakeBRIGrid(tshVoice, "pvgVoice", {{colNo, "#"}, {colVelmName, " Velm name"}, {vGroup, " Group"}, {vProfile, " Profile"}});
  tshVoice->layout()->addWidget(pvgVoice);
  tshVoice->layout()->addWidget(new QLabel(QStringLiteral("   Groups"), tshVoice));
  pvgGroups = MakeBRIGrid(tshVoice, "pvgGroups",
                          {{gGroup, "Group"}, {gVelmName, "Velm name"}, {gName, " Name"}, {gFacility, " Facility"},
                           {gDirection, " Direction"}, {gTotal, "Total channels"}, {gInbound, "Inbound channels"},
                           {gOutFax, "Outbound fax channels"}, {gRecord, "Record Calls"}});
  tshVoice->layout()->addWidget(pvgGroups);
  pvgData = MakeBRIGrid(tshData, "pvgData",
                        {{colNo, "#"}, {colVelmName, " Velm name"}, {dPPP, " PPP"}, {dAuth, " Authentication"},
                         {dUser, " User Name"}, {dPassword, " Password"}, {dPhone1, " Phone 1"}, {dPhone2, " Phone 2"}});
  tshData->layout()->addWidget(pvgData);
  pvgManagement = MakeBRIGrid(tshManagement, "pvgManagement",
                              {{colNo, "#"}, {colVelmName, " Velm name"}, {mTeardown, " Allow switch to tear down L1 and L2"},
                               {mRelMode, "Tear down"}, {mTimeout, " Tear-down timeout, s"}, {mTEI, " TEI"}});
  tshManagement->layout()->addWidget(pvgManagement);

  btnBRISettings = new QPushButton(QStringLiteral("BRI Settings"), pnlWizardButtons);
  btnBRISettings->setObjectName(QStringLiteral("btnBRISettings"));
  btnBRISettings->move(200, 5);
  connect(btnBRISettings, &QPushButton::clicked, this, &TfrmBRIInterfaces::BRISettingsClick);
  aAddVG = new QAction(QStringLiteral("Add Voice Group"), this);
  aAddVG->setObjectName(QStringLiteral("aAddVG"));
  aDelVG = new QAction(QStringLiteral("Delete Voice Group"), this);
  aDelVG->setObjectName(QStringLiteral("aDelVG"));
  // With this policy Qt builds the context menu from the actions added to the grid, so no menu
  // handler is needed.
  pvgGroups->setContextMenuPolicy(Qt::ActionsContextMenu);
  pvgGroups->addActions({aAddVG, aDelVG});
  connect(aAddVG, &QAction::triggered, this, &TfrmBRIInterfaces::AddVoiceGroup);
  connect(aDelVG, &QAction::triggered, this, &TfrmBRIInterfaces::DeleteVoiceGroup);
  // Entering a grid ends the editing in the others, keeping what was typed.
  for (TVedavoGrid* g : {pvgUsage, pvgVoice, pvgGroups, pvgData, pvgManagement}) g->installEventFilter(this);

  FUsage = std::make_unique<TBRIUsageMediator>(this);
  FVoiceMan = std::make_unique<TBRIVoiceManMediator>(this);
  FGroups = std::make_unique<TBRIVoiceGroupMediator>(this);
  FData = std::make_unique<TBRIDataMediator>(this);
  FNodes = std::make_unique<TPSTNNodeBridge>(*FAdapter);
  pvgUsage->SetMediator(FUsage.get());
  pvgVoice->SetMediator(FVoiceMan.get());
  // The Voice and Management grids share one mediator, which works because the tags of both sets
  // are told apart in the same switch statements.
  pvgManagement->SetMediator(FVoiceMan.get());
  pvgGroups->SetMediator(FGroups.get());
  pvgData->SetMediator(FData.get());
  // Entering any grid closes the editors of all five.
  for (TVedavoGrid* g : {pvgUsage, pvgVoice, pvgGroups, pvgData, pvgManagement})
    g->OnStartEdit = [this, g](TVedavoGrid*, int, TRowData, bool&) {
      // The grid that is starting its edit is left out; the others drop whatever editor they still
      // have open.
      for (TVedavoGrid* other : {pvgUsage, pvgVoice, pvgGroups, pvgData, pvgManagement})
        if (other != g) other->CancelEdit();
    };

  QApplication::setOverrideCursor(Qt::WaitCursor);
  InitLoad();
  QApplication::restoreOverrideCursor();
  pcBRIPages->setCurrentWidget(tshUsage);
  SetCaption(QStringLiteral("BRI Interfaces"));
  resize(900, 480);
  // Read after the default size is set, so that resize does not override the placement.
  ReadFormPlacement(this, false);
  SetUpTree();
  EnDisableEditControls();
  qtvcl::MessageBus::RegisterWindow(this);
}

// The grids and the tree are child widgets, which Qt destroys only after this class's members are
// gone. They are detached from the mediators and the node bridge first, so that they never call a
// deleted object.
TfrmBRIInterfaces::~TfrmBRIInterfaces() {
  frameTVVelmSlaves->SetPSTNAdapter(nullptr);
  for (TVedavoGrid* g : {pvgUsage, pvgVoice, pvgGroups, pvgData, pvgManagement}) g->SetMediator(nullptr);
}

bool TfrmBRIInterfaces::EditAllowed() const { return HasEditRight(kRightProvBRI); }

void TfrmBRIInterfaces::SetUpTree() {
  const int type = FAdapter->SystemType();
  // The node tree appears only for these system types and only when nodes were loaded, which is
  // why InitLoad has to run before this method.
  const bool tree = (type == 1 || type == 3 || type == 6 || type == 7) && FAdapter->NodeCount() > 0;
  if (tree) {
    FNodes->Follow();
    frameTVVelmSlaves->SetPSTNAdapter(FNodes.get());
    // Open editors are closed before the filter changes, because the row being edited may no
    // longer be shown afterwards; the grids then count their rows again.
    frameTVVelmSlaves->OnPSTNFilter = [this](QWidget*, int) {
      CancelEditors();
      FNodes->Apply();
      RefreshGrids();
    };
    return;
  }
  // Without a tree the Velm name says nothing new, so those columns are hidden along with it.
  frameTVVelmSlaves->hide();
  for (TVedavoGrid* g : {pvgUsage, pvgVoice, pvgGroups, pvgData, pvgManagement})
    for (int i = 0; i < g->Columns()->Count(); ++i)
      if (TVedavoGridColumn* c = g->Columns()->AllItems(i); c->Tag() == colVelmName) c->SetVisible(false);
}

// Drops open edits. It is called before rows are reloaded, filtered or deleted; where typed text
// has to be kept, SetEditorMode(false) is used instead.
void TfrmBRIInterfaces::CancelEditors() {
  for (TVedavoGrid* g : {pvgUsage, pvgVoice, pvgGroups, pvgData, pvgManagement}) g->CancelEdit();
}

// Watches the five grids for focus. The event is passed on to the base class in any case, so the
// grid still receives it.
bool TfrmBRIInterfaces::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::FocusIn)
    for (TVedavoGrid* g : {pvgUsage, pvgVoice, pvgGroups, pvgData, pvgManagement})
      if (g != watched) g->SetEditorMode(false);
  return TBaseWizardForm::eventFilter(watched, e);
}

// Row counts are updated before the repaint, as the adapter may now show a different set of
// circuits and groups; the visible pages depend on that set too.
void TfrmBRIInterfaces::RefreshGrids() {
  for (TVedavoGrid* g : {pvgUsage, pvgVoice, pvgGroups, pvgData, pvgManagement}) {
    g->UpdateRowCount();
    g->viewport()->update();
  }
  ShowHidePages();
}

// Voice and Data show only while an enabled circuit has that service, and Management while either
// does. Usage is never hidden, since it is the place where a circuit is enabled.
void TfrmBRIInterfaces::ShowHidePages() {
  const bool voice = FAdapter->HasEnabledVoiceCircuits();
  const bool data = FAdapter->HasEnabledDataCircuits();
  pcBRIPages->setTabVisible(pcBRIPages->indexOf(tshVoice), voice);
  pcBRIPages->setTabVisible(pcBRIPages->indexOf(tshData), data);
  pcBRIPages->setTabVisible(pcBRIPages->indexOf(tshManagement), voice || data);
}

// Used for the first load and for every reload. A library error is shown to the user and the
// method then carries on with what the adapter holds.
void TfrmBRIInterfaces::InitLoad() {
  try {
    FAdapter->LoadConfigs();
    FProfiles->LoadDefaults();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
  // Taken right after loading, so that EditedSinceLoad measures only what the user changes from
  // here on.
  FLoaded.Take();
  // No circuit on any node: the window closes, asking nothing.
  if (FAdapter->AllNodesCircuitCount() == 0) {
    FClosingForWantOfCircuits = true;
    // Queued, because this can run inside the constructor: the close takes place once control is
    // back in the event loop and the window is complete.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    return;
  }
  CancelEditors();
  RefreshGrids();
  EnDisableEditControls();
}

// Two questions are kept apart: this one asks the adapter and the profiles whether they differ,
// the next compares the adapter with the snapshot taken at load. Both count changed profiles.
bool TfrmBRIInterfaces::IsSomethingChanged() { return !(FAdapter->Equals() && FProfiles->Equals()); }
bool TfrmBRIInterfaces::EditedSinceLoad() const { return FLoaded.Edited(*FAdapter) || !FProfiles->Equals(); }

// Called after every change and after a new login, since the rights can differ then. Without the
// edit right the caption is adjusted and the contents of all four pages are disabled.
void TfrmBRIInterfaces::EnDisableEditControls() {
  TBaseWizardForm::EnDisableEditControls();
  SetCaption(GetFormCaption(QStringLiteral("BRI Interfaces"), EditAllowed()));
  for (QWidget* w : {tshUsage, tshVoice, tshData, tshManagement}) w->setEnabled(EditAllowed());
}

int TfrmBRIInterfaces::GroupChannels(const t_bri_voice_group_Base& group) const {
  return FAdapter->GetChannelCountForVoiceGroup(group);
}

// Using up all channels exactly is allowed: with 8 channels, 5 inbound and 3 fax pass, while 5 and
// 4 do not. A group without channels is overbooked as soon as it reserves one.
bool TfrmBRIInterfaces::GroupOverbooked(const t_bri_voice_group_Base& group) const {
  return GroupChannels(group) < group.outboundFaxChannels + group.reservedIncomingChannels;
}

// Every stored cell ends here. The configuration above the edited object is marked as needing a
// reboot, and the inbound channels are recalculated before the repaint when a change can alter how
// many channels a group has.
void TfrmBRIInterfaces::CellStored(TKDBObject& edited, TVedavoGrid* grid, int tag) {
  if (TBRIConfiguration* config = BRIConfigOf(&edited)) config->NeedReboot = true;
  // Enabling a circuit or changing its service can also add or remove the Voice and Data pages,
  // which moving a circuit to another group cannot.
  if (grid == pvgUsage && (tag == uEnabled || tag == uService)) {
    FAdapter->RecalcInChannels();
    pvgGroups->viewport()->update();
    ShowHidePages();
  }
  if (grid == pvgVoice && tag == vGroup) {
    FAdapter->RecalcInChannels();
    pvgGroups->viewport()->update();
  }
  if (grid == pvgGroups) pvgVoice->viewport()->update();
  // The grids show the same objects, so all are repainted. In Qt, update() only schedules
  // painting, and repeated calls are merged.
  for (TVedavoGrid* g : {pvgUsage, pvgVoice, pvgGroups, pvgData, pvgManagement}) g->viewport()->update();
  EnDisableEditControls();
}

// The new group goes into the configuration of the node the user picks; cancelling the choice, or
// a node without a BRI configuration, ends the action silently.
void TfrmBRIInterfaces::AddVoiceGroup() {
  CancelEditors();
  if (!EditAllowed()) return;
  int node = -1;
  if (!SelectVelmSlaveNode(this, node)) return;
  TBRIConfiguration* config = FAdapter->bri_config(node);
  if (!config) return;
  // The limit applies to each configuration separately, not to all nodes together.
  if (config->GetVoiceGroupCount() >= kMaxGroups) {
    ShowErrorDlg(QStringLiteral("You cannot create more than %1 voice groups").arg(kMaxGroups));
    return;
  }
  TBRIVoiceGroup* g = config->AddGroup();
  config->NeedReboot = true;
  // The new row has to be counted before the grid can move to its name cell.
  pvgGroups->UpdateRowCount();
  if (g) pvgGroups->GoToDataCell(gName, g, false);
  EnDisableEditControls();
}

// A group is deleted only when nothing refers to it: circuits, the dial plan, emergency plans and
// outside plans are asked in that order, and the first one that uses it names the reason.
void TfrmBRIInterfaces::DeleteVoiceGroup() {
  using namespace KDB_CallRouting;
  CancelEditors();
  if (!EditAllowed() || pvgGroups->DataRowCount() == 0) return;
  auto* g = static_cast<TBRIVoiceGroup*>(pvgGroups->GetRowData(pvgGroups->DataRow()));
  if (!g) return;
  // The dial plan and the locations are asked for the number together with the node, because each
  // node has its own groups.
  const int node = TCommonPSTNAdapter::NodeIdByObj(g);
  const TBRIConfiguration* config = BRIConfigOf(g);
  if (config && config->GetCircuitCountForVoiceGroup(*g) > 0) {
    ShowErrorDlg(QStringLiteral("Voice group can not be deleted because it contains circuits"));
    return;
  }
  // Use as a source counts as well as use as a destination. A missing dial plan is skipped and
  // does not block the deletion.
  if (const TDialPlan* plan = GlobalDialPlan();
      plan && plan->IsVoiceGroupInUse(TRouteType::rtVoiceGroupBRI, g->group_no, EndpointSet({etSource, etDestination}), node)) {
    ShowErrorDlg(QStringLiteral("Voice group can not be deleted because it is used in Dial Plan"));
    return;
  }
  if (const TLocations* l = GlobalLocations(); l && l->IsVoiceGroupInUse(TRouteType::rtVoiceGroupBRI, g->group_no, node)) {
    ShowErrorDlg(QStringLiteral("Voice group can not be deleted because it is used in Emergency plans"));
    return;
  }
  if (const TOutsideDialPlan* o = GlobalOutside(); o && o->IsVoiceGroupInUse(TRouteType::rtVoiceGroupBRI, g->group_no)) {
    ShowErrorDlg(QStringLiteral("Voice group can not be deleted because it is used in outside plans"));
    return;
  }
  FAdapter->DeleteVoiceGroup(g);
  // Follows the deletion directly, so that the grid stops showing a row for the removed group; g
  // must not be used any more.
  RefreshGrids();
  EnDisableEditControls();
}

void TfrmBRIInterfaces::BRISettingsClick() {
  TProfListHolder holder;
  holder.BRI_Prof = dynamic_cast<KDB_Isdn::TBriUsrPrfList*>(&FProfiles->UserProfiles());
  // Lets the dialog delete only profiles that no circuit of the adapter uses. An entry without a
  // name cannot be referred to by name and may be deleted.
  holder.can_del = [this](const TKDBObject& profile) {
    const QString* name = TdlgIDSNProfiles::NameOf(const_cast<TKDBObject*>(&profile));
    return !name || !FAdapter->IsProfileUsed(*name);
  };
  std::unique_ptr<TdlgIDSNProfiles> d(CreateProfilesDialog(this, pm_BRI, holder, EditAllowed()));
  if (qtvcl::DialogRunner::ExecModal(d.get()) != QDialog::Accepted || !d->AreISDNProfilesChanged()) return;
  // The dialog still owns the changed list, so it is copied while the dialog exists. Rebuild comes
  // before the repaint, since the Voice grid reads its profile names from the list.
  FProfiles->UserProfiles().Assign(*d->ChangedProfListHolder().BRI_Prof);
  FProfiles->Rebuild();
  CancelEditors();
  EnDisableEditControls();
  pvgVoice->viewport()->update();
}

// The group checks over the groups the adapter shows; the first failure is raised with its place.
void TfrmBRIInterfaces::CheckGroups() {
  using namespace KDB_CallRouting;
  // With no enabled voice circuit the Voice page is hidden and its groups are not checked at all.
  if (!FAdapter->HasEnabledVoiceCircuits()) return;
  const TDialPlan* plan = GlobalDialPlan();
  const TLocations* locations = GlobalLocations();
  // Always throws, so the checks below need no return after it. Without a group the exception
  // carries no grid, and CheckData then only switches to the Voice page.
  auto fail = [this](const QString& text, TBRIVoiceGroup* at = nullptr, int column = -1) {
    throw EBRIConfigError(text, tshVoice, at ? pvgGroups : nullptr, at, column);
  };
  for (int i = 0; i < FAdapter->voice_group_count(); ++i) {
    TBRIVoiceGroup* g = FAdapter->VoiceGroup(i);
    // The trimmed name is written back into the group, so " Sales" and "Sales" count as the same
    // name in the comparison below.
    g->name = g->name.trimmed();
    const int node = TCommonPSTNAdapter::NodeIdByObj(g);
    if (g->name.isEmpty()) fail(QStringLiteral("Name of the group #%1 is blank.").arg(i + 1), g, gName);
    // Compares with the earlier groups only, which finds each pair once and relies on their names
    // being trimmed already. The comparison is case-sensitive, and the user is taken to the
    // earlier of the two.
    for (int k = 0; k < i; ++k)
      if (TBRIVoiceGroup* earlier = FAdapter->VoiceGroup(k); earlier->name == g->name)
        fail(QStringLiteral("The same group name \"%1\" is used for groups #%2 and #%3.").arg(g->name).arg(g->group_no).arg(earlier->group_no),
             earlier, gName);
    const int channels = GroupChannels(*g);
    // A group without channels is allowed as long as nothing routes calls through it.
    if (channels == 0 && plan &&
        plan->IsVoiceGroupInUse(TRouteType::rtVoiceGroupBRI, g->group_no, EndpointSet({etSource, etDestination}), node))
      fail(QStringLiteral("Group \"%1\" is used in the dial plan and cannot be left without circuits.").arg(g->name));
    if (channels == 0 && locations && locations->IsVoiceGroupInUse(TRouteType::rtVoiceGroupBRI, g->group_no, node))
      fail(QStringLiteral("Group \"%1\" is used for emergency routing and cannot be left without circuits.").arg(g->name));
    if (GroupOverbooked(*g))
      fail(QStringLiteral("Number of inbound channels and outbound fax channels in group %1 is larger than the total number of "
                          "channels in the group.")
               .arg(g->name),
           g, gInbound);
  }
}

// Returns whether saving may go on. Rule violations stop it in any case; the two questions about
// unusual but permitted settings are asked only when quiet is false.
bool TfrmBRIInterfaces::CheckData(bool quiet) {
  using namespace KDB_CallRouting;
  // What is being typed in any grid is part of what is checked and stored.
  for (TVedavoGrid* g : {pvgUsage, pvgVoice, pvgGroups, pvgData, pvgManagement}) g->SetEditorMode(false);
  // Every node's groups are checked: the node filter is off meanwhile.
  const bool filtered = FAdapter->Filtered();
  FAdapter->SetFiltered(false);
  try {
    CheckGroups();
  } catch (const EBRIConfigError& e) {
    // The user's filter is restored before the message and the jump, so the row is looked up in
    // the view that is on screen.
    FAdapter->SetFiltered(filtered);
    ShowErrorDlg(e.Message());
    pcBRIPages->setCurrentWidget(e.Sheet);
    if (e.Grid && e.Row) {
      e.Grid->setFocus();
      e.Grid->GoToDataCell(e.Col, e.Row, false);
    }
    return false;
  } catch (...) {
    // Any other exception passes through, but not before the filter is back.
    FAdapter->SetFiltered(filtered);
    throw;
  }
  FAdapter->SetFiltered(filtered);
  if (quiet) return true;
  if (ThisModelSupportsFax())
    for (int i = 0; i < FAdapter->voice_group_count(); ++i) {
      const TBRIVoiceGroup* g = FAdapter->VoiceGroup(i);
      // Looks for a group that has channels and may call out but leaves none for outgoing fax. The
      // first one found is enough: the question is asked once for all of them.
      if (g->direction != KDB_Circuits::PSTNDirectionEnum::INBOUND && GroupChannels(*g) > 0 && g->TermOutFaxChannels() <= 0) {
        if (ShowQuestionDlg(QStringLiteral("Some of Voice Groups do not allow outbound fax.\r\nDo you want to continue and save "
                                           "the configuration?")) != mrYes)
          return false;
        break;
      }
    }
  QStringList names;
  if (const TDialPlan* plan = GlobalDialPlan())
    for (int i = 0; i < FAdapter->voice_group_count(); ++i) {
      const TBRIVoiceGroup* g = FAdapter->VoiceGroup(i);
      // An inbound group may well be a source in the dial plan, so only its use as a destination
      // is collected here.
      if (g->direction == KDB_Circuits::PSTNDirectionEnum::INBOUND &&
          plan->IsVoiceGroupInUse(TRouteType::rtVoiceGroupBRI, g->group_no, EndpointSet({etDestination}), TCommonPSTNAdapter::NodeIdByObj(g)))
        names << QStringLiteral("\"%1\"").arg(g->name);
    }
  if (names.isEmpty()) return true;
  // Joins the quoted names as a sentence would: one stays alone, three become "A", "B" and "C".
  const QString list = names.size() == 1 ? names.first()
                                         : QStringList(names.mid(0, names.size() - 1)).join(QStringLiteral(", ")) +
                                               QStringLiteral(" and ") + names.last();
  // Both texts go into a single arg call, which replaces the two markers in one pass, so a group
  // name that contains "%2" stays as it is.
  return ShowQuestionDlg((names.size() == 1 ? QStringLiteral("Group %1 is %2") : QStringLiteral("Groups %1 are %2"))
                             .arg(list, QStringLiteral("used in the dial plan as destination, but configured as inbound.\r\n"
                                                       "Do you want to continue and save the configuration?"))) == mrYes;
}

// Checks again without questions and gives up if a rule is broken. The adapter and the profiles
// are queued under the same transaction description, so circuits and the profiles they name are
// saved together.
void TfrmBRIInterfaces::SaveData(const TransactionDescription& transaction) {
  if (!CheckData(true)) return;
  PSTNApply::Save(*this, *FAdapter, windowTitle(), transaction, [&](const TransactionDescription& t) {
    FAdapter->QueueForUpdate(t);
    FProfiles->QueueForUpdate(t);
  });
  // The snapshot moves forward only when nothing differs any more. If the save did not go through,
  // the edits still count as made since the load.
  if (!IsSomethingChanged()) FLoaded.Take();  // stored
  EnDisableEditControls();
}

void TfrmBRIInterfaces::closeEvent(QCloseEvent* e) {
  // A window closing itself for want of circuits asks nothing.
  if (FClosingForWantOfCircuits && !WizardMode()) {
    e->accept();
    // Qt looks at this attribute after the close event has been handled, so setting it here still
    // gets the window deleted.
    setAttribute(Qt::WA_DeleteOnClose);
    return;
  }
  TBaseWizardForm::closeEvent(e);
}

// Bus messages arrive as a Qt event type of their own; everything else goes to the base class.
// Every bus message is reported as handled, including those this window ignores.
bool TfrmBRIInterfaces::event(QEvent* e) {
  if (e->type() != qtvcl::BusMessageEvent::EventType()) return TBaseWizardForm::event(e);
  const qtvcl::BusMessage& m = static_cast<qtvcl::BusMessageEvent*>(e)->Message();
  switch (m.Msg) {
    // After a reconnect everything is loaded again without looking at unapplied edits.
    case VELM_ADMIN_DISPATH_RECONNECT: InitLoad(); break;
    case kBRIConfigurationChange:  // also ahead of the outside-change notice: unapplied edits are named
      // The edited state is worked out before the reload is offered, because InitLoad takes a new
      // snapshot and would clear it.
      PSTNApply::ReloadAfterExternalChange(EditedSinceLoad(), QStringLiteral("BRI"), [this] { InitLoad(); });
      break;
    case VELM_ADMIN_RELOGIN: EnDisableEditControls(); break;
    case VELM_EXT_CHANGE_NOTIFICATION:
      if (PSTNApply::IsExternalChange(m, (1u << 3)))  // the BRI kind
        PSTNApply::ReloadAfterExternalChange(EditedSinceLoad(), QStringLiteral("BRI"), [this] { InitLoad(); });
      break;
    default: break;
  }
  return true;
}

// ---- the UI-test wrapper -----------------------------------------------------------------------------------

namespace {

// Translates the command names of UI tests into clicks, actions and page changes of this window.
class TUTCBRIWrapper : public TUTCFormWrapper {
public:
  explicit TUTCBRIWrapper(QWidget* control) : TUTCFormWrapper(control), F(UTCCast<TfrmBRIInterfaces>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCBRIWrapper(control); }
  int UTCCommand() override {
    // The cast yields null when the control is not this window, and every command then answers -1.
    if (!F) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("Apply")) return SimpleButton(F->bApply);
    if (c == QLatin1String("Close")) return SimpleButton(F->bCloseCancel);
    if (c == QLatin1String("Add")) return SimpleAction(F->aAddVG);
    if (c == QLatin1String("Delete")) return SimpleAction(F->aDelVG);
    // The two lists run in parallel: the position of a command in names selects its page, so they
    // must be kept in the same order.
    const QList<QWidget*> pages = {F->tshUsage, F->tshVoice, F->tshData, F->tshManagement};
    const QStringList names = {QStringLiteral("Usage"), QStringLiteral("Voice"), QStringLiteral("Data"), QStringLiteral("Management")};
    if (const int p = int(names.indexOf(c)); p >= 0) return ChangeTab(F->pcBRIPages, F->pcBRIPages->indexOf(pages.at(p)));
    return -1;  // the window's own names only
  }
  // The table names select no grid: a find finds nothing and a set changes nothing.
  bool UTCTableFind() override { return false; }
  bool UTCTableSet() override { return true; }

private:
  TfrmBRIInterfaces* F;
};

}  // namespace

// Registers the window once, however often it is called. The plain window is created without an
// owner, whereas the modal one passes its owner on; the test wrapper is tied to the class through
// its meta-object.
void RegisterBRIInterfacesForm() {
  static bool done = false;
  if (done) return;
  done = true;
  TWindowRegistry::Register(QStringLiteral("TfrmBRIInterfaces"), [](QWidget*) { return new TfrmBRIInterfaces; });
  TWindowRegistry::Register(QStringLiteral("TfrmBRIInterfacesModal"), [](QWidget* owner) { return new TfrmBRIInterfacesModal(owner); });
  RegisterFormWrapper(&TfrmBRIInterfaces::staticMetaObject, &TUTCBRIWrapper::Create);
}
