/*
 * Builds and runs the Dial Plan window, with a page each for routing, outside calls, call
 * restrictions and the externally managed plan, and adds a wrapper that lets UI tests drive it.
 * ReloadAll fills the pages with FInitializing set, so change signals raised by loading don't
 * count as edits. Later edits reach SetChanged through FrameChanged or OutsideChanged, and
 * UpdateButtons turns that state into the Apply and Cancel/Close buttons. Save writes the frames
 * and a clone of the outside settings in one transaction, then reloads. Bus messages about changed
 * trunks, servers or logins refresh the affected parts through event(). Registration runs during
 * static initialisation.
 */
#include "DialPlanForm.h"
#include "common/AdminGlyphs.h"
#include "FXOCalibrationDialogs.h"
#include "AnalogFXSForm.h"
#include "AnalogFXOForm.h"
#include "SIPServersForm.h"
#include "PCMInterfacesForm.h"
#include "BRIInterfacesForm.h"
#include "CircuitStatus.h"

#include "AdapterPSTN.h"
#include "PSTNConfigContainer.h"
#include "ProfilesDialog.h"
#include "common/VelmAdminStr.h"
#include "common/VelmIni.h"
#include "core/CentralLists.h"
#include "core/DBMgrConnection.h"
#include "core/VelmProfiles.h"
#include "core/DllErrors.h"
#include "core/VelmExceptions.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/MessageDlg.h"
#include "core/WindowRegistry.h"
#include "forms/callrules/AccountCodesForm.h"
#include "forms/callrules/DialPlanFrame.h"
#include "forms/callrules/ExternalDialPlanFrame.h"
#include "forms/callrules/RouteList.h"
#include "grid/VedavoGrid.h"
#include "kdb/modules/CallRouting.h"
#include "qtvcl/MessageBus.h"
#include "utc/UTCWrapper.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace KDB_CallRouting;

namespace {

constexpr int kRightDialPlan = 3;  // artCMDialPlan
// Bus message numbers that event() compares with the incoming Msg. The two DID numbers are sent by
// Save and have no case in event(). A number changed here must change in the other senders and
// receivers too.
constexpr std::uint32_t kPcmConfigurationChange = 2257, kUseVoiceDidChange = 2258, kBriConfigurationChange = 2320,
                        kUseFaxDidChange = 2337, kFxoConfigurationChange = 2340, kSipServersChange = 2347,
                        kSpecialDpChanged = 2361;

// Route kinds offered as the target for calls with unrecognized DIDs. rtBloked is left out because
// the "Disconnect" radio button stands for it. The set is built once, on the first call.
const TRouteGroupsSet& OutsideSinkKinds() {
  static const TRouteGroupsSet s = {TRouteType::rtVoiceGroupPCM, TRouteType::rtSipServer,   TRouteType::rtVoiceGroupFXO,
                                    TRouteType::rtVoiceGroupBRI, TRouteType::rtDefaultAA,   TRouteType::rtSlaveGroup,
                                    TRouteType::rtByName};
  return s;
}

// The object name matters beyond styling: the UI-test wrapper finds some controls of the window
// and its frames with findChild, so renaming one can break a test command.
QPushButton* button(QWidget* parent, const char* name, const QString& text) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QLatin1String(name));
  return b;
}

}  // namespace

// The order in the body counts: pages and buttons are created first, then the signals are
// connected, then the data is loaded, then the rights are applied. Loading already touches
// controls on several pages and in the bottom row, so every control must exist by then.
TfrmDialPlan::TfrmDialPlan(QWidget* parent) : QWidget(parent), FRouteList(std::make_unique<TRouteList>()) {
  setObjectName(QStringLiteral("frmDialPlan"));
  auto* v = new QVBoxLayout(this);
  pcPages = new QTabWidget(this);
  pcPages->setObjectName(QStringLiteral("pcPages"));
  v->addWidget(pcPages, 1);

  tshRouting = new QWidget;
  tshRouting->setObjectName(QStringLiteral("tshRouting"));
  auto* rl = new QVBoxLayout(tshRouting);
  rl->setContentsMargins(0, 0, 0, 0);
  frameDialPlan = new TframeDialPlan(tshRouting);
  frameDialPlan->setObjectName(QStringLiteral("frameDialPlan"));
  rl->addWidget(frameDialPlan);
  pcPages->addTab(tshRouting, QStringLiteral("&Routing"));

  tshOutside = new QWidget;
  tshOutside->setObjectName(QStringLiteral("tshOutside"));
  auto* ol = new QVBoxLayout(tshOutside);
  chbUseDIDForInCalls = new QCheckBox(QStringLiteral("Use &Voice DID for incoming calls"), tshOutside);
  chbUseDIDForInCalls->setObjectName(QStringLiteral("chbUseDIDForInCalls"));
  chbUseDIDForInFaxes = new QCheckBox(QStringLiteral("Use &Fax DID for incoming faxes"), tshOutside);
  chbUseDIDForInFaxes->setObjectName(QStringLiteral("chbUseDIDForInFaxes"));
  ol->addWidget(chbUseDIDForInCalls);
  ol->addWidget(chbUseDIDForInFaxes);
  rbDefSinkBlocked = new QRadioButton(QStringLiteral("&Disconnect calls with unrecognized DIDs"), tshOutside);
  rbDefSinkBlocked->setObjectName(QStringLiteral("rbDefSinkBlocked"));
  rbDefSinkSend = new QRadioButton(QStringLiteral("S&end calls with unrecognized DID numbers to"), tshOutside);
  rbDefSinkSend->setObjectName(QStringLiteral("rbDefSinkSend"));
  cbVoiceGr = new QComboBox(tshOutside);
  cbVoiceGr->setObjectName(QStringLiteral("cbVoiceGr"));
  cbVoiceGr->setMinimumWidth(260);
  ol->addWidget(rbDefSinkBlocked);
  auto* send = new QHBoxLayout;
  send->addWidget(rbDefSinkSend);
  send->addWidget(cbVoiceGr, 1);
  ol->addLayout(send);
  pnlISDNPrefix = new QGroupBox(tshOutside);
  pnlISDNPrefix->setObjectName(QStringLiteral("pnlISDNPrefix"));
  auto* pv = new QVBoxLayout(pnlISDNPrefix);
  auto* prefixRow = new QHBoxLayout;
  chbCPN_Mode = new QCheckBox(QStringLiteral("&Prefix ISDN received numbers with"), pnlISDNPrefix);
  chbCPN_Mode->setObjectName(QStringLiteral("chbCPN_Mode"));
  seCPN_Prefix = new QSpinBox(pnlISDNPrefix);
  seCPN_Prefix->setObjectName(QStringLiteral("seCPN_Prefix"));
  // The prefix is a single digit. The range also limits what LoadOutside can show: a stored 12
  // would appear as 9.
  seCPN_Prefix->setRange(0, 9);
  prefixRow->addWidget(chbCPN_Mode);
  prefixRow->addWidget(seCPN_Prefix);
  prefixRow->addStretch(1);
  pv->addLayout(prefixRow);
  chbCPN_Mode_If_Not = new QCheckBox(QStringLiteral("Do not apply when the first digit &matches the prefix"), pnlISDNPrefix);
  chbCPN_Mode_If_Not->setObjectName(QStringLiteral("chbCPN_Mode_If_Not"));
  pv->addWidget(chbCPN_Mode_If_Not);
  ol->addWidget(pnlISDNPrefix);
  ol->addStretch(1);
  pcPages->addTab(tshOutside, QStringLiteral("&Outside"));

  tshCallRestrict = new QWidget;
  tshCallRestrict->setObjectName(QStringLiteral("tshCallRestrict"));
  auto* cl = new QVBoxLayout(tshCallRestrict);
  cl->setContentsMargins(0, 0, 0, 0);
  frameCallRestrict = new TCallRestrictFrame(tshCallRestrict);
  frameCallRestrict->setObjectName(QStringLiteral("frameCallRestrict"));
  cl->addWidget(frameCallRestrict);
  pcPages->addTab(tshCallRestrict, QStringLiteral("Call Re&striction"));

  tshExternal = new QWidget;
  tshExternal->setObjectName(QStringLiteral("tshExternal"));
  auto* el = new QVBoxLayout(tshExternal);
  el->setContentsMargins(0, 0, 0, 0);
  frameDialPlanExternal = new TframeDialPlanExternal(tshExternal);
  frameDialPlanExternal->setObjectName(QStringLiteral("frameDialPlanExternal"));
  el->addWidget(frameDialPlanExternal);
  pcPages->addTab(tshExternal, QStringLiteral("Externally managed"));

  auto* bottom = new QHBoxLayout;
  lblTotal = new QLabel(QStringLiteral("Total:"), this);
  lblTotal->setObjectName(QStringLiteral("lblTotal"));
  lblTotalCount = new QLabel(this);
  lblTotalCount->setObjectName(QStringLiteral("lblTotalCount"));
  btnUp = button(this, "btnUp", QStringLiteral("&Up"));
  btnDown = button(this, "btnDown", QStringLiteral("&Down"));
  btnTop = button(this, "btnTop", QStringLiteral("&Top"));
  btnBottom = button(this, "btnBottom", QStringLiteral("&Bottom"));
  btnSave = button(this, "btnSave", QStringLiteral("&Apply"));
  btnCloseCancel = button(this, "btnCloseCancel", QStringLiteral("&Close"));
  btnHelp = button(this, "btnHelp", QStringLiteral("Help"));
  // The casts give the braced list one element type; a range-for can't deduce a list from QLabel*
  // and QPushButton* mixed.
  for (QWidget* w : {static_cast<QWidget*>(lblTotal), static_cast<QWidget*>(lblTotalCount), static_cast<QWidget*>(btnUp),
                     static_cast<QWidget*>(btnDown), static_cast<QWidget*>(btnTop), static_cast<QWidget*>(btnBottom)})
    bottom->addWidget(w);
  bottom->addStretch(1);
  bottom->addWidget(btnSave);
  bottom->addWidget(btnCloseCancel);
  bottom->addWidget(btnHelp);
  v->addLayout(bottom);

  aSave = new QAction(QStringLiteral("&Apply"), this);
  aSave->setObjectName(QStringLiteral("aSave"));
  aDelete = new QAction(QStringLiteral("&Delete"), this);
  aDelete->setObjectName(QStringLiteral("aDelete"));
  aDelete->setEnabled(false);
  connect(aSave, &QAction::triggered, this, &TfrmDialPlan::Save);
  // The button triggers the action instead of calling Save, so a click, a test's "Apply" and any
  // other use of aSave take one path, and a disabled action does nothing.
  connect(btnSave, &QPushButton::clicked, aSave, &QAction::trigger);
  connect(btnCloseCancel, &QPushButton::clicked, this, &TfrmDialPlan::CloseCancelClick);
  connect(btnUp, &QPushButton::clicked, frameDialPlan, &TframeDialPlan::Up);
  connect(btnDown, &QPushButton::clicked, frameDialPlan, &TframeDialPlan::Down);
  connect(btnTop, &QPushButton::clicked, frameDialPlan, &TframeDialPlan::Top);
  connect(btnBottom, &QPushButton::clicked, frameDialPlan, &TframeDialPlan::Bottom);
  connect(pcPages, &QTabWidget::currentChanged, this, &TfrmDialPlan::PageChanged);

  // Frame events.
  connect(frameDialPlan, &TframeDialPlan::OnChange, this, &TfrmDialPlan::FrameChanged);
  connect(frameCallRestrict, &TCallRestrictFrame::OnChange, this, &TfrmDialPlan::FrameChanged);
  // The external frame is handed the plan edited by frameDialPlan, so its changes are reported to
  // that frame and not to FrameChanged. They count as unsaved once
  // frameDialPlan->DialPlanChanged() reports them.
  connect(frameDialPlanExternal, &TframeDialPlanExternal::OnChange, frameDialPlan, &TframeDialPlan::ExternalDialPlanChange);
  // Outside page edits.
  for (QCheckBox* c : {chbUseDIDForInCalls, chbUseDIDForInFaxes, chbCPN_Mode_If_Not})
    connect(c, &QCheckBox::toggled, this, &TfrmDialPlan::OutsideChanged);
  // The spin box and the second check box depend on this one, so they are updated first. That also
  // happens during loading, when OutsideChanged returns without effect.
  connect(chbCPN_Mode, &QCheckBox::toggled, this, [this] {
    EnableISDNPrefix();
    OutsideChanged();
  });
  connect(seCPN_Prefix, &QSpinBox::valueChanged, this, &TfrmDialPlan::OutsideChanged);
  connect(cbVoiceGr, &QComboBox::currentIndexChanged, this, &TfrmDialPlan::OutsideChanged);
  // Connected to clicked and not toggled: setChecked doesn't emit clicked, so SelectDefaultSink
  // can set the radio buttons without DefSinkClick moving the combo box to its first entry.
  connect(rbDefSinkBlocked, &QRadioButton::clicked, this, &TfrmDialPlan::DefSinkClick);
  connect(rbDefSinkSend, &QRadioButton::clicked, this, &TfrmDialPlan::DefSinkClick);

  setWindowTitle(QStringLiteral("Dial Plan"));
  // Runs before ApplyRights, which works out again the enabled states that depend on both the
  // loaded values and the edit right. The relogin case in event() keeps the same order.
  ReloadAll();
  frameDialPlanExternal->EditedDialplan = frameDialPlan->EditedDialPlan();
  // Closing the window deletes it, so the destructor is where the placement is stored and the bus
  // registration ends.
  setAttribute(Qt::WA_DeleteOnClose);
  resize(780, 480);
  ReadFormPlacement(this, false);
  ApplyRights();
  pcPages->setCurrentIndex(0);  // always opens on the first page
  // Called directly because setCurrentIndex emits no currentChanged when page 0 is already
  // current, as it is after the first addTab.
  PageChanged();
  // Registered last, so a bus message finds a window whose frames and controls are built and
  // loaded.
  qtvcl::MessageBus::RegisterWindow(this);
}

// Leaves the message bus first, while all child controls still exist; Qt deletes them after this
// body has run.
TfrmDialPlan::~TfrmDialPlan() {
  qtvcl::MessageBus::UnregisterWindow(this);
  SaveActivePageTab(pcPages);
  SaveFormPlacement(this);
}

// Loads all pages from the stored configuration and resets the change state. One try block covers
// all loads: the first EVelmDllException skips the remaining ones and is shown, and the flags
// below are still reset.
void TfrmDialPlan::ReloadAll() {
  FInitializing = true;
  try {
    frameDialPlan->Load();
    frameCallRestrict->Load();
    frameDialPlanExternal->Load();
    frameDialPlanExternal->EditedDialplan = frameDialPlan->EditedDialPlan();
    LoadOutside();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
  // Must be cleared before the FrameChanged call below, which returns at once while it is set and
  // would leave the error icon and the pattern count stale.
  FInitializing = false;
  FOutsideChanged = false;
  SetChanged(false);
  FrameChanged();
}

// Refills the combo box in the order of FRouteList->Texts(). Save passes the combo index straight
// to FRouteList->Route(), so the items must not be sorted or filtered here. clear() drops the
// selection, so each caller runs SelectDefaultSink next.
void TfrmDialPlan::FillDefaultSinks() {
  FRouteList->FillRouteList(OutsideSinkKinds(), true);
  // Keeps clear() and addItems() from reaching OutsideChanged through currentIndexChanged. The
  // former state is restored afterwards, not just switched off, so a caller that had already
  // blocked the signals keeps its block.
  const bool block = cbVoiceGr->blockSignals(true);
  cbVoiceGr->clear();
  cbVoiceGr->addItems(FRouteList->Texts());
  cbVoiceGr->blockSignals(block);
}

// Shows the stored default sink. Without outside settings or a sink, or with type rtBloked,
// "Disconnect" is checked and the combo box gets index -1. Otherwise "Send" is checked and the
// entry is looked up by its text, so GetRouteAsText has to give the same wording as the list.
void TfrmDialPlan::SelectDefaultSink() {
  const bool block = cbVoiceGr->blockSignals(true);
  const TOutsideDialPlan* outside = GlobalOutside();
  const TRoute* sink = outside ? outside->def_routing()->default_sink() : nullptr;
  const bool blocked = !sink || sink->Get_type() == TRouteType::rtBloked;
  rbDefSinkBlocked->setChecked(blocked);
  rbDefSinkSend->setChecked(!blocked);
  cbVoiceGr->setCurrentIndex(blocked ? -1 : cbVoiceGr->findText(TRouteList::GetRouteAsText(*sink, false, true)));
  cbVoiceGr->setEnabled(rbDefSinkSend->isChecked() && FEditAllowed);
  cbVoiceGr->blockSignals(block);
}

void TfrmDialPlan::LoadOutside() {
  // ReloadAll calls this with FInitializing already set. Restoring the earlier value, not false,
  // keeps its guard up until ReloadAll itself ends it.
  const bool wasInit = FInitializing;
  FInitializing = true;
  FillDefaultSinks();
  SelectDefaultSink();
  if (const TOutsideDialPlan* outside = GlobalOutside()) {
    const TISDN_CPN_Prefixing* p = outside->isdn_prefixing;
    bool ok = false;
    const int digit = p->prefix.toInt(&ok);
    // A prefix that isn't a number, an empty one included, shows as 0; "7" shows as 7.
    seCPN_Prefix->setValue(ok ? digit : 0);
    // One stored rule feeds two check boxes: iprNone clears both, iprIfNotAlreadyThere checks
    // both, and iprAlways checks just the first. Save does the reverse.
    chbCPN_Mode->setChecked(p->rule != TISDN_PrefixRule::iprNone);
    chbCPN_Mode_If_Not->setChecked(p->rule == TISDN_PrefixRule::iprIfNotAlreadyThere);
    chbUseDIDForInCalls->setChecked(outside->use_DID_for_voice);
    chbUseDIDForInFaxes->setChecked(outside->use_DID_for_fax);
  }
  EnableISDNPrefix();
  FInitializing = wasInit;
}

// The prefix group is usable when PCM has active ISDN circuits or BRI has enabled voice circuits,
// and the user may edit. If the configuration can't be read, it counts as having none and no
// message appears.
void TfrmDialPlan::EnableISDNPrefix() {
  bool active = false;
  try {
    TPSTNConfigContainer& c = PSTNConfigModule();
    const KDB_Circuits::TPCMConfiguration* pcm = c.provi_PCM().pcm_config(-1);
    // The BRI configuration is read only when PCM has no active ISDN circuits and at least one BRI
    // interface exists; the short-circuit order keeps the call away from systems without BRI.
    active = pcm->HasActiveISDNCircuits() ||
             (PSTNInterfaceCountByType(kPSTN_BRI) > 0 &&
              c.provi_BRI().bri_config(-1)->HasEnabledVoiceCircuits());
  } catch (const EVelmDllException&) {
    active = false;
  }
  // Disabling the group box disables its children too, whatever the two lines below set; their own
  // state takes effect once the group is enabled.
  pnlISDNPrefix->setEnabled(active && FEditAllowed);
  seCPN_Prefix->setEnabled(chbCPN_Mode->isChecked() && FEditAllowed);
  chbCPN_Mode_If_Not->setEnabled(chbCPN_Mode->isChecked() && FEditAllowed);
}

// Reads the edit right again and passes it on to the caption, the frames, the outside page and the
// buttons. UpdateButtons comes last because Apply depends on FEditAllowed.
void TfrmDialPlan::ApplyRights() {
  FEditAllowed = HasEditRight(kRightDialPlan);
  setWindowTitle(GetFormCaption(QStringLiteral("Dial Plan"), FEditAllowed));
  frameDialPlan->SetEditAllowed(FEditAllowed);
  frameCallRestrict->SetEditAllowed(FEditAllowed);
  if (FEditAllowed) frameCallRestrict->EnableControls();
  for (QWidget* w : {static_cast<QWidget*>(chbUseDIDForInCalls), static_cast<QWidget*>(chbUseDIDForInFaxes),
                     static_cast<QWidget*>(rbDefSinkBlocked), static_cast<QWidget*>(rbDefSinkSend)})
    w->setEnabled(FEditAllowed);
  cbVoiceGr->setEnabled(FEditAllowed && rbDefSinkSend->isChecked());
  EnableISDNPrefix();
  UpdateButtons();
}

void TfrmDialPlan::DefSinkClick() {
  cbVoiceGr->setEnabled(rbDefSinkSend->isChecked() && FEditAllowed);
  // A blocked sink leaves the combo box at index -1, so a click picks the first entry and "Send"
  // starts with a valid target. An empty list stays at -1. With "Disconnect" checked, Save ignores
  // the entry.
  if (cbVoiceGr->count() > 0) cbVoiceGr->setCurrentIndex(0);
  OutsideChanged();
}

// The outside page has no frame that can be asked for changes, so FOutsideChanged remembers them
// until the next ReloadAll. Setting a value back by hand doesn't clear it.
void TfrmDialPlan::OutsideChanged() {
  if (FInitializing) return;
  FOutsideChanged = true;
  SetChanged(true);
}

// Works the overall state out again from its three sources, so it can also fall back to unchanged
// when the frames report no more changes and the outside page has none.
void TfrmDialPlan::FrameChanged() {
  if (FInitializing) return;
  SetChanged(FOutsideChanged || frameDialPlan->DialPlanChanged() || frameCallRestrict->IsChanged());
  const bool errors = frameDialPlan->PlanHasErrors();
  // Index 0 is the Routing page, the first one added. An error hides a warning, and no finding
  // clears the icon.
  pcPages->setTabIcon(0, CommonGlyphIcon(errors ? cgkError : frameDialPlan->PlanHasWarnings() ? cgkWarning : cgkNoGlyph));
  lblTotalCount->setText(QString::number(frameDialPlan->PlanCount()));
}

// FPlanChanged covers the whole window, not just the routing plan: edits on the outside and
// restriction pages set it as well.
void TfrmDialPlan::SetChanged(bool changed) {
  FPlanChanged = changed;
  UpdateButtons();
}

void TfrmDialPlan::UpdateButtons() {
  // An error in the plan blocks Apply for every page. With a faulty pattern and a changed DID
  // check box, Apply stays disabled while the other button reads "Cancel".
  const bool enable = FPlanChanged && FEditAllowed && !frameDialPlan->PlanHasErrors();
  aSave->setEnabled(enable);
  btnSave->setEnabled(enable);
  btnCloseCancel->setText(FPlanChanged ? QStringLiteral("&Cancel") : QStringLiteral("&Close"));
  // The move buttons follow the routing frame's own EditAllowed(), not FEditAllowed. Top shares
  // the condition of Up, and Bottom that of Down.
  const bool edit = frameDialPlan->EditAllowed();
  btnUp->setEnabled(edit && (frameDialPlan->PatternUpOK() || frameDialPlan->RouteUpOK()));
  btnTop->setEnabled(btnUp->isEnabled());
  btnDown->setEnabled(edit && (frameDialPlan->PatternDownOK() || frameDialPlan->RouteDownOK()));
  btnBottom->setEnabled(btnDown->isEnabled());
}

// The count and the move buttons sit below the tabs, outside any page, but concern just the
// routing grid, so they are hidden on the other pages.
void TfrmDialPlan::PageChanged() {
  const bool routing = pcPages->currentWidget() == tshRouting;
  for (QWidget* w : {static_cast<QWidget*>(lblTotal), static_cast<QWidget*>(lblTotalCount), static_cast<QWidget*>(btnUp),
                     static_cast<QWidget*>(btnDown), static_cast<QWidget*>(btnTop), static_cast<QWidget*>(btnBottom)})
    w->setVisible(routing);
}

// Stores all pages in one transaction. On success everything is reloaded, which also resets the
// change state; on an EVelmDllException the window keeps its edits.
void TfrmDialPlan::Save() {
  // Comes before the enabled check, so that a change made by finishing an open edit, or an error
  // it brings, is already reflected in aSave.
  frameDialPlan->ApplyEdit();
  if (!aSave->isEnabled()) return;
  VelmGrid::TVedavoGrid* grid = frameDialPlan->Grid();
  // Stops the grid from repainting during the save. It is switched on again below the catch, on
  // the path shared by success and failure.
  grid->setUpdatesEnabled(false);
  // Changes go into a clone, so a failed save leaves the loaded outside settings as they were. The
  // differences found against it also decide which DID notifications are sent.
  std::unique_ptr<TOutsideDialPlan> outside(CallRoutingModule().Clone_outside());
  // Taken before the frame saves, since its own flag may no longer tell afterwards; the failure
  // path uses this copy to mark the plan as changed again.
  const bool planChanged = frameDialPlan->DialPlanChanged();
  bool saved = false, opened = false, committing = false, voiceDidChanged = false, faxDidChanged = false;
  try {
    const TransactionDescription tx = StartTransaction();
    opened = true;
    if (frameDialPlan->DialPlanChanged()) {
      frameDialPlan->Save(tx);
      // Restrictions of user profiles that name a route the plan no longer has go.
      if (TVelmUserProfileList* profiles = CentralLists().VelmUserProfiles) {
        const TDialPlan* plan = frameDialPlan->EditedDialPlan();
        // The predicate tells whether the edited plan still has a route with this id; entry and
        // route are just output arguments that the lookup requires.
        profiles->CleanUpRestrictions([plan](qint32 id) {
          TDialPlanEntry* entry = nullptr;
          TDialPlanRoute* route = nullptr;
          return plan && plan->GetRouteById(id, entry, route);
        });
      }
    }
    frameCallRestrict->Save(tx);
    if (chbUseDIDForInCalls->isChecked() != outside->use_DID_for_voice) {
      outside->use_DID_for_voice = chbUseDIDForInCalls->isChecked();
      voiceDidChanged = true;
    }
    if (chbUseDIDForInFaxes->isChecked() != outside->use_DID_for_fax) {
      outside->use_DID_for_fax = chbUseDIDForInFaxes->isChecked();
      faxDidChanged = true;
    }
    TRoute* sink = outside->def_routing()->default_sink();
    // chosen stays null for "Disconnect" and also for "Send" with no entry selected; both end in
    // the branch that stores rtBloked.
    const TRoute* chosen = rbDefSinkBlocked->isChecked() || cbVoiceGr->currentIndex() < 0
                               ? nullptr
                               : FRouteList->Route(cbVoiceGr->currentIndex());
    if (chosen) {
      sink->Assign(*chosen);
    } else {
      // A temporary route carries the type into Assign and is freed at the end of the block; the
      // default sink object itself stays in place in both branches.
      std::unique_ptr<TRoute> blocked(KDBCast<TRoute>(TRoute_Base::CreateInstance(nullptr)));
      blocked->Set_type(TRouteType::rtBloked);
      sink->Assign(*blocked);
    }
    TISDN_CPN_Prefixing* p = outside->isdn_prefixing;
    // The second check box counts only with the first one on: off gives iprNone, both on gives
    // iprIfNotAlreadyThere, the first alone gives iprAlways.
    p->rule = !chbCPN_Mode->isChecked()      ? TISDN_PrefixRule::iprNone
              : chbCPN_Mode_If_Not->isChecked() ? TISDN_PrefixRule::iprIfNotAlreadyThere
                                                : TISDN_PrefixRule::iprAlways;
    // Stored even with iprNone, so the digit is still there when prefixing is switched on again.
    p->prefix = QString::number(seCPN_Prefix->value());
    // Queued whether or not the outside page was edited. The transaction gets a raw pointer, so
    // the clone must live until the commit or the abandon is done; it is released after the try
    // block.
    CallRoutingModule().QueueForUpdate(tx, {outside.get()});
    // Set just before the commit: a failure up to here abandons the transaction, while a failure
    // of the commit itself doesn't. In the same way, opened keeps a failed StartTransaction from
    // being followed by an abandon.
    committing = true;
    CommitTransaction();
    saved = true;
    // Posted: the other windows hear of the stored flags after this save.
    if (voiceDidChanged) NotifyAllForms(kUseVoiceDidChange, 0, 0);
    if (faxDidChanged) NotifyAllForms(kUseFaxDidChange, 0, 0);
  } catch (const EVelmDllException& e) {
    // A transaction left open by a failed queueing would carry this session's later changes.
    if (opened && !committing) AbandonTransaction();
    ShowDLLException(e);
  }
  outside.reset();
  grid->setUpdatesEnabled(true);
  if (saved) {
    ReloadAll();
    return;
  }
  // A refused save keeps every edit for another Apply.
  if (planChanged) frameDialPlan->SetDialPlanChanged(true);
  SetChanged(true);
}

// Without changes the button closes the window. With changes it works as Cancel: after
// confirmation the stored values are loaded again and the window stays open, its button reading
// "Close" once more.
void TfrmDialPlan::CloseCancelClick() {
  if (!FPlanChanged) {
    close();
    return;
  }
  if (DiscardConfirmed()) {
    frameDialPlan->ApplyEdit();
    ReloadAll();
  }
}

// Covers the other ways to close, such as the title bar. Ignoring the event keeps the window open
// and, with it, prevents the deletion set by WA_DeleteOnClose.
void TfrmDialPlan::closeEvent(QCloseEvent* e) {
  if (FPlanChanged && !DiscardConfirmed()) {
    e->ignore();
    return;
  }
  QWidget::closeEvent(e);
}

// Handles bus messages and leaves all other events to QWidget. A bus message counts as handled
// even when no case matches. EVelmDllException is caught here because Qt doesn't support
// exceptions leaving an event handler.
bool TfrmDialPlan::event(QEvent* e) {
  if (e->type() != qtvcl::BusMessageEvent::EventType()) return QWidget::event(e);
  const std::uint32_t msg = static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg;
  try {
    switch (msg) {
      case VELM_ADMIN_DISPATH_RECONNECT: ReloadAll(); break;
      // A new login can have other rights, so they are read again after the reload.
      case VELM_ADMIN_RELOGIN:
        ReloadAll();
        ApplyRights();
        break;
      // PCM circuits influence three things: the sink list, the additional classes of the routing
      // frame and whether the ISDN prefix group is usable.
      case kPcmConfigurationChange:
        FInitializing = true;
        FillDefaultSinks();
        SelectDefaultSink();
        FInitializing = false;
        frameDialPlan->ReloadAdditionalClasses();
        EnableISDNPrefix();
        break;
      case kBriConfigurationChange:
        frameDialPlan->ReloadAdditionalClasses();
        EnableISDNPrefix();
        break;
      // These changes affect the sink list and the additional classes but not the ISDN prefix
      // group, which depends on PCM and BRI alone.
      case kFxoConfigurationChange:
      case kSipServersChange:
      case VELM_GROUP_CHANGE:
        FInitializing = true;
        FillDefaultSinks();
        SelectDefaultSink();
        FInitializing = false;
        frameDialPlan->ReloadAdditionalClasses();
        break;
      case kSpecialDpChanged: frameDialPlan->CheckErrors(); break;
      default: break;
    }
  } catch (const EVelmDllException& ex) {
    ShowDLLException(ex);
  }
  return true;
}

// ---- the UI-test wrapper -------------------------------------------------------------------

namespace {

// The position of a name is the grid column handed to the PvGrid helpers, so "Pattern" means
// column 4. The order must follow the columns of the routing grid.
const QStringList kRoutingColumns = {QStringLiteral("Warning"),     QStringLiteral("RowIndex"),
                                     QStringLiteral("Name"),        QStringLiteral("Source"),
                                     QStringLiteral("Pattern"),     QStringLiteral("Destination"),
                                     QStringLiteral("Transformation"), QStringLiteral("Restricted")};

// Translates the text commands of UI tests into actions on the window. F is null when the control
// isn't a TfrmDialPlan, so each override tests it first and reports failure or an empty result.
class TUTCDialPlanWrapper : public TUTCFormWrapper {
public:
  explicit TUTCDialPlanWrapper(QWidget* control) : TUTCFormWrapper(control), F(UTCCast<TfrmDialPlan>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCDialPlanWrapper(control); }

  int UTCCommand() override {
    if (!F) return -1;
    const QString c = CmdName();
    const bool routing = F->pcPages->currentWidget() == F->tshRouting;
    VelmGrid::TVedavoGrid* grid = F->frameDialPlan->Grid();
    if (c == QLatin1String("Apply")) return SimpleAction(F->aSave);
    if (c == QLatin1String("Cancel")) return SimpleButton(F->btnCloseCancel);
    // Unlike "Cancel", this goes through closeEvent, so unsaved changes bring up the discard
    // question and may keep the window open.
    if (c == QLatin1String("Close")) {
      F->close();
      return 0;
    }
    if (c == QLatin1String("Add") || c == QLatin1String("AddRoute")) {
      if (!routing) return -1;
      if (c == QLatin1String("Add")) F->frameDialPlan->NewPattern();
      else F->frameDialPlan->NewRoute();
      if (grid->DataRowCount() > 0) grid->SetDataRow(grid->DataRowCount() - 1);
      return 0;
    }
    if (c == QLatin1String("Delete")) {
      if (!routing) return SimpleAction(F->aDelete);
      F->frameDialPlan->Delete();
      return 0;
    }
    // Pages are found by widget, so these commands keep working if the tabs are reordered.
    if (c == QLatin1String("Routing")) return ChangeTab(F->pcPages, F->pcPages->indexOf(F->tshRouting));
    if (c == QLatin1String("Outside")) return ChangeTab(F->pcPages, F->pcPages->indexOf(F->tshOutside));
    if (c == QLatin1String("CallRestricted")) return ChangeTab(F->pcPages, F->pcPages->indexOf(F->tshCallRestrict));
    if (c == QLatin1String("EditList"))
      return ModalButton(F->frameCallRestrict->findChild<QPushButton*>(QStringLiteral("btnEditList")),
                         QStringLiteral("TfrmAccountCodes"));
    if (c == QLatin1String("MoveUp") || c == QLatin1String("MoveDown")) {
      if (!routing) return -1;
      if (c == QLatin1String("MoveUp")) F->frameDialPlan->Up();
      else F->frameDialPlan->Down();
      return 0;
    }
    return -1;  // "AddAAGrid", "AddPGGrid", "ServicesPage", "MoveTo" and unknown names
  }

  QString UTCGet() override {
    if (!F) return QStringLiteral("Error!!!");
    const QString n = CmdName();
    VelmGrid::TVedavoGrid* grid = F->frameDialPlan->Grid();
    if (n == QLatin1String("Count")) return QString::number(grid->DataRowCount());
    if (n == QLatin1String("GetApplyStatus")) return F->btnSave->isEnabled() ? QStringLiteral("True") : QStringLiteral("False");
    if (n == QLatin1String("GetRowSelected")) return QString::number(grid->DataRow());
    if (n == QLatin1String("GetErrorMessage")) return F->frameDialPlan->UTC_GetErrorMessage();
    return QStringLiteral("Error!!!");
  }

  bool UTCSet() override {
    if (!F) return false;
    // On the Routing page the command name is ignored and P2 is taken as a data row: "4" selects
    // row 4, while "abc" throws. On the other pages the name picks the control, whichever of them
    // is showing.
    if (F->pcPages->currentWidget() == F->tshRouting) {
      bool ok = false;
      const int row = P2().toInt(&ok);
      if (!ok) throw std::invalid_argument("'" + P2().toStdString() + "' is not a valid integer value");
      F->frameDialPlan->Grid()->setFocus();
      F->frameDialPlan->Grid()->SetDataRow(row);
      return true;
    }
    const QString n = CmdName();
    TCallRestrictFrame* r = F->frameCallRestrict;
    // The window reacts to clicked, as in DefSinkClick, so the signal is emitted here explicitly
    // after the button is selected.
    auto radioClick = [&](QWidget* owner, const char* name) {
      auto* rb = owner->findChild<QRadioButton*>(QLatin1String(name));
      if (rb) {
        SelectRadioButton(rb);
        Q_EMIT rb->clicked(rb->isChecked());
      }
      return true;
    };
    if (n == QLatin1String("UseDID")) return CheckBox(F->chbUseDIDForInCalls);
    if (n == QLatin1String("BtnApplyEnable")) return F->btnSave->isEnabled();
    // Pairs a test field with the object name of a radio button in the call restriction frame. The
    // names are used for findChild and must match those objects letter by letter.
    static const std::pair<const char*, const char*> radios[] = {
        {"MultyMostRestr", "rbMultAssMostRestr"}, {"MultyLeastRestr", "rbMultAssLeastResrt"},
        {"BindMostRestr", "rbBindMostRestr"},     {"BindLeastRestr", "rbBindLeastRestr"},
        {"None", "rbAccCodesNone"},               {"AnyOf", "rbAccCodesLength"},
        {"ListOf", "rbAccCodesList"},             {"BeepsAuth", "rbPromptAuthBeeps"},
        {"VoiceAuth", "rbPromptAuthSpeech"},      {"BeepsCodes", "rbPromptAccCodesBeeps"},
        {"VoiceCodes", "rbPromptAccCodesSpeech"}};
    for (const auto& [field, control] : radios)
      if (n == QLatin1String(field)) return radioClick(r, control);
    if (n == QLatin1String("AnyOfDig")) return SetText(r->findChild<QSpinBox*>(QStringLiteral("seAnyLength")), P2());
    if (n == QLatin1String("ListOfDig")) return SetText(r->findChild<QSpinBox*>(QStringLiteral("seListLength")), P2());
    if (n == QLatin1String("VoiceDID")) return CheckRule(F->chbUseDIDForInCalls);
    if (n == QLatin1String("FaxDID")) return CheckRule(F->chbUseDIDForInFaxes);
    if (n == QLatin1String("PISDN")) return CheckBox(F->chbCPN_Mode);
    if (n == QLatin1String("DoNotApply")) return CheckBox(F->chbCPN_Mode_If_Not);
    if (n == QLatin1String("NumberWith")) return SetText(F->seCPN_Prefix, P2());
    if (n == QLatin1String("DisconnectCalls")) return radioClick(F, "rbDefSinkBlocked");
    if (n == QLatin1String("SendCalls")) return radioClick(F, "rbDefSinkSend");
    if (n == QLatin1String("SendCallsDID")) return SetText(F->cbVoiceGr, P2());
    return false;  // the extension fields, "MoveTo" and unknown names
  }

  bool UTCTableFind() override {
    if (!F) return false;
    VelmGrid::TVedavoGrid* grid = F->frameDialPlan->Grid();
    // Here P3 is the row to go to. If it isn't a number, the code goes on to the column lookup,
    // which doesn't know "ColRowNum" and returns false.
    if (P2() == QLatin1String("ColRowNum")) {
      bool ok = false;
      const int row = P3().toInt(&ok);
      if (ok) {
        grid->SetDataRow(row);
        return true;
      }
    }
    const int col = kRoutingColumns.indexOf(P2());
    if (col < 0) return false;
    return PvGridFindRow(grid, col, P3()) >= 0;
  }

  QString UTCTableGet() override {
    if (!F) return {};
    VelmGrid::TVedavoGrid* grid = F->frameDialPlan->Grid();
    const int col = int(kRoutingColumns.indexOf(P2()));
    // An unknown column and an empty grid both give an empty string, the same answer as for an
    // empty cell.
    if (col < 0 || grid->DataRowCount() == 0) return {};
    return PvGridGetText(grid, col, grid->DataRow());
  }

  bool UTCTableSet() override { return F && DoPvTableSet(F->frameDialPlan->Grid(), kRoutingColumns); }

private:
  // Empty: toggle; "True"/"False" (any case): that state; anything else changes nothing.
  bool CheckRule(QCheckBox* box) {
    const QString p = P2();
    if (p.isEmpty()) return CheckBox(box);
    // The comma operator drops the result of CheckBox and returns true, so a recognised word
    // counts as success even when the box already had that state.
    if (p.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return CheckBox(box, true), true;
    if (p.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return CheckBox(box, false), true;
    return false;
  }
  TfrmDialPlan* F;
};

}  // namespace

// Can be called repeatedly: the static initialiser below calls it, and other code may do so as
// well, but the flag lets the registrations run once.
void RegisterTrunksForms() {
  static bool done = false;
  if (done) return;
  done = true;
  // The factory ignores the widget it is given, so the window is created without a parent.
  TWindowRegistry::Register(QStringLiteral("TfrmDialPlan"), [](QWidget*) { return new TfrmDialPlan; });
  RegisterFormWrapper(&TfrmDialPlan::staticMetaObject, &TUTCDialPlanWrapper::Create);
  RegisterProfileWrappers();
  RegisterFXOCalibrationWrappers();
  RegisterAnalogFXSForm();
  RegisterAnalogFXOForm();
  RegisterSIPServersForm();
  RegisterPCMInterfacesForm();
  RegisterBRIInterfacesForm();
  RegisterCircuitStatusForms();
}

namespace {
// The constant exists for its initialiser, which makes the forms known during static
// initialisation without an explicit call.
const bool kTrunksRegistered = [] {
  RegisterTrunksForms();
  return true;
}();
}  // namespace
