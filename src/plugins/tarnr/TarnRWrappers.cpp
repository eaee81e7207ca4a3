// UI-test wrappers of the DP_TarnR frames: one per frame class, each model's wrapper answering
// first through its parent's tables. Registered when the plug-in loads and removed when it unloads.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>

#include <stdexcept>

#include "TarnBaseFrames.h"
#include "TarnRMapleFrames.h"
#include "grid/VedavoGrid.h"
#include "grid/AttachableControls.h"
#include "grid/SelectionDrawGrid.h"
#include "grid/VelmIPAddress.h"
#include "grid/VelmSpin.h"
#include "utc/UTCWrapper.h"

namespace tarnr_wrappers {

// Selects how Operate drives a control. kEdit, kList and kSpin share one path through
// TUTCGenericWrapper::SetText, and the other kinds have steps of their own. A new kind needs a
// case there, since one without a case leaves the switch and answers false.
enum Kind { kEdit, kAddress, kList, kSpin, kCheck, kRadio, kMask };

// One target of a set command. The kind must fit the widget's real class, because Operate relies
// on it for a static_cast that is not checked at run time. The struct only points at the widget
// and never deletes it.
struct Control {
  Kind kind;
  QWidget* widget;
};

// Operates one control as the administrator would; the answer of the control's operation.
bool Operate(const Control& c, const QString& value) {
  switch (c.kind) {
    case kEdit:
    case kList:
    case kSpin:  // a text that is no integer raises the conversion error
      return TUTCGenericWrapper::SetText(c.widget, value);
    case kAddress: {
      auto* ip = static_cast<VelmGrid::TCustomVelmIPAddress*>(c.widget);
      ip->SetText(value);
      // Emitted by hand so that whatever is connected to Change learns of the new address. The
      // text is then read back, and the answer is true only if the control returns exactly the
      // text it was given.
      emit ip->Change();
      return ip->Text() == value;
    }
    case kCheck:
      // DoCheckBox and SelectRadioButton return a code in which 0 is taken as success, so the
      // comparison turns it into the true or false that SetFrom passes on.
      return TUTCGenericWrapper::DoCheckBox(static_cast<QCheckBox*>(c.widget), value) == 0;
    case kRadio:
      // The value plays no part for a radio button: naming it is enough to select it.
      return TUTCGenericWrapper::SelectRadioButton(static_cast<QRadioButton*>(c.widget)) == 0;
    case kMask: {
      auto* mask = static_cast<VelmGrid::TCustomVelmIPMask*>(c.widget);
      const QStringList parts = value.split(QLatin1Char('.'));
      quint32 m = 0;
      for (int i = 0; i < 4; ++i) m = (m << 8) | (parts.value(i).toUInt() & 0xFF);
      mask->SetMask(m);
      emit mask->Change();
      return true;
    }
  }
  return false;
}

using Table = QHash<QString, Control>;

// False means either that the table lacks the name or that the control's operation failed; the
// caller cannot tell which. The model wrappers build on this: they take false from their parent as
// the signal to try their own table. The name is matched exactly, including case.
bool SetFrom(const Table& table, const QString& name, const QString& value) {
  auto it = table.constFind(name);
  return it != table.constEnd() && Operate(*it, value);
}

}  // namespace tarnr_wrappers

using tarnr_wrappers::Control;

// Turns named commands into operations on a TTarnBaseProfileFrame. CmdName() picks the target, and
// P2() and P3() carry the arguments. Wrappers of richer models call these methods first and go on
// to their own names only when the answer is -1 from UTCCommand or false from the others, so those
// two answers must keep meaning "not handled here".
class TUTCTarnBaseProfileWrapper : public TUTCFormWrapper {
 public:
  // The result of the cast is not kept, as Form() casts the held frame afresh at each call.
  explicit TUTCTarnBaseProfileWrapper(QWidget* control) : TUTCFormWrapper(TFrameOf{control}) {
    UTCCast<TTarnBaseProfileFrame>(control);
  }
  // qobject_cast yields null for an object that is no TTarnBaseProfileFrame. The methods below use
  // the result directly, so they need a live frame of that class.
  TTarnBaseProfileFrame* Form() const { return qobject_cast<TTarnBaseProfileFrame*>(FFrame.data()); }

  int UTCCommand() override {
    TTarnBaseProfileFrame* f = Form();
    // Names are tied to page widgets and not to positions. indexOf finds the present position at
    // each call, so the tabs can be reordered without changing a command.
    const QList<QPair<QString, QWidget*>> tabs{{"General", f->tsGeneral}, {"Regional", f->tsRegional},
                                               {"Audio", f->tsAudio},     {"IP", f->tsIP},
                                               {"SIP", f->tsSIP},         {"VLAN", f->tsVLAN}};
    for (const auto& t : tabs)
      if (t.first == CmdName()) return ChangeTab(f->pcTarnRand5, f->pcTarnRand5->indexOf(t.second));
    // The "no such command" answer, on which TUTCTarnRMapleProfileWrapper::UTCCommand relies
    // before it looks at its own tabs and actions.
    return -1;
  }

  bool UTCSet() override {
    using namespace tarnr_wrappers;
    TTarnBaseProfileFrame* f = Form();
    // Built anew at each call because the pointers belong to this frame. The keys are the words
    // callers send, so spellings such as RegectMessage and RegistarPort are part of the interface
    // and must stay. Keys must also be unique within a table, since a later entry would replace an
    // earlier one.
    const Table table{
        {"SoftwareVers", {kEdit, f->edImageVersion}},
        {"Password", {kEdit, f->edPassword}},
        {"LCD", {kSpin, f->velmseLCDContrast}},
        {"Greeting", {kEdit, f->edGreeting}},
        {"EventTimer", {kSpin, f->velmseEventDispTime}},
        {"RegectMessage", {kList, f->cbIncomingIMAction}},
        {"Domain", {kEdit, f->edDomain}},
        {"SendSyslog", {kCheck, f->ftfSyslogReg->chbSyslogIfNotRegistered}},
        {"AllowLocation", {kCheck, f->ftfLocOnPhone->chbAllowLocationSpecOnPhone}},
        {"Country", {kList, f->cbTarnRBeechCountry}},
        {"TimeFormat", {kList, f->cbTimeFormat}},
        {"DateFormat", {kList, f->cbDateFormat}},
        {"Language", {kList, f->cbLanguage}},
        {"DataAndTime", {kList, f->cbDateAndTime}},
        {"NumberFormat", {kList, f->cbNumberFormat}},
        {"DistincRing", {kCheck, f->chbDistinctRinging}},
        {"AcceptURL", {kCheck, f->chbAcceptURL}},
        {"KeyClick", {kList, f->cbKeyClick}},
        {"HoldReminder", {kList, f->cbHoldReminder}},
        {"InternalRing", {kList, f->cbInternalRingTone}},
        {"CustomRing", {kEdit, f->edCustomIntRing}},
        {"ExternalRing", {kList, f->cbExternalRingTone}},
        {"CustomExtRing", {kEdit, f->edCustomExtRing}},
        {"InternalCall", {kList, f->cbInternalCallAnswer}},
        {"ExternalCall", {kList, f->cbExternalCallAnswer}},
        {"VelmIECall", {kList, f->cbVelmIECallAnswer}},
        {"CallDisconnect", {kList, f->cbCallDisconnect}},
        {"SoundURL", {kEdit, f->edSoundURL}},
        {"Codec", {kList, f->cbTarnRBeechCodec}},
        {"SecondCallTone", {kList, f->cbSecondCallTone}},
        {"CustomCallTone", {kEdit, f->edCustomSecondCall}},
        {"StartTone", {kList, f->cbStartupTone}},
        {"Encryption", {kList, f->cbEncryption}},
        {"TransferCallTone", {kList, f->cbTransfCallTone}},
        {"CustomTransferCallTone", {kEdit, f->edCustomTransfCall}},
        {"DHCP", {kCheck, f->chbEnableDHCP}},
        {"SubnetMask", {kMask, f->velmimSubnetMask}},
        {"DefGateway", {kAddress, f->velmipGateway}},
        {"EditPrDNS", {kAddress, f->velmipDNS}},
        {"EditSecDNS", {kAddress, f->velmipSecondaryDNS}},
        {"EditNTP", {kEdit, f->edNTP}},
        {"rbObtain", {kRadio, f->rbTarnRBeechFromDHCP_TFTPServer}},
        {"rbTFTP", {kRadio, f->rbTarnRBeechFixedTFTPServer}},
        {"EditTFTP", {kEdit, f->edTFTPServer}},
        {"STUNServer", {kAddress, f->velmipSTUN}},
        {"STUNPort", {kSpin, f->velmseSTUNPort}},
        {"DSCP", {kSpin, f->velmseDSCP}},
        {"RegistrExpire", {kList, f->cbRegExpires}},
        {"SubscriptExpire", {kList, f->cbSubExpires}},
        {"ProxySource", {kList, f->cbProxySource}},
        {"ProxyAddress", {kEdit, f->edProxy}},
        {"ProxyPort", {kSpin, f->velmseProxyPort}},
        {"rbRegisterBackup", {kCheck, f->chbRegWithBcpProxy}},
        {"BackupProxy", {kEdit, f->edBackupProxy}},
        {"BackupProxyPort", {kSpin, f->velmseBackupProxyPort}},
        {"BackupRegistrExpire", {kList, f->cbBcpRegExpires}},
        {"RegistarSource", {kList, f->cbRegistarSource}},
        {"RegistarAddress", {kEdit, f->edRegistar}},
        {"RegistarPort", {kSpin, f->velmseRegistarPort}},
        {"RTPPort", {kSpin, f->velmseRTPStartPort}},
        {"InviteRetransmiss", {kSpin, f->velmseInviteRetrans}},
        {"NonInviteRetransmiss", {kSpin, f->velmseNonInviteRetrans}},
        {"AcceptInvite", {kCheck, f->chbAcceptForeignInvites}},
        {"AllowPaging", {kCheck, f->chbPageInterrupts}},
        {"UseDNSSrv", {kCheck, f->chbUseDNSSrv}},
        {"VLANSupport", {kCheck, f->chbEnableVLANTarnR}},
        {"ClassOfService", {kSpin, f->velmseCoS}},
    };
    return SetFrom(table, CmdName(), P2());
  }

  // P2() is the column header and P3() the row label. A successful find also leaves the in-place
  // editor attached to the cell, and UTCTableSet depends on that, so a find has to come before a
  // set.
  bool UTCTableFind() override {
    TTarnBaseProfileFrame* f = Form();
    const int col = f->VLANColumnByHeader(P2());
    const int row = f->VLANRowByLabel(P3());
    if (col < 0 || row < 0) return false;
    // A disabled grid is not given the keyboard focus, but its cell is still selected and its
    // editor attached.
    if (f->slgVLAN->isEnabled()) f->slgVLAN->setFocus();
    f->slgVLAN->FocusCell(col, row, true);
    f->AttachVLANEditor(col, row);
    return true;
  }

  // The VLAN grid's cell under the column header and row label as shown.
  QString UTCTableGet() override {
    TTarnBaseProfileFrame* f = Form();
    const int col = f->VLANColumnByHeader(P2());
    const int row = f->VLANRowByLabel(P3());
    // An unknown header or label gives an empty string, the same text as a found cell that is
    // empty.
    return col < 0 || row < 0 ? QString() : f->VLANCellText(col, row);
  }

  // Here P3() is the new value and no longer a row label. No row is passed at all: the value goes
  // into the editor that UTCTableFind placed, so the row is the one found last. Every path that
  // gets as far as changing the editor detaches it, so each further set needs a new find.
  bool UTCTableSet() override {
    TTarnBaseProfileFrame* f = Form();
    const int col = f->VLANColumnByHeader(P2());
    if (col < 0) return false;
    // Column 1 is edited with the spin control; any other column found goes through the circuit
    // list.
    if (col == 1) {
      bool ok = false;
      const int v = P3().toInt(&ok);
      // Text such as 12a stops here with an exception, before the editor is touched. As an
      // exception is not a false answer, a derived wrapper does not go on to its own grids.
      if (!ok) throw std::invalid_argument("'" + P3().toStdString() + "' is not a valid integer value");
      f->attseVLAN->SetValue(v);
      f->attseVLANChange();
      f->DetachVLANEditor();
      // Judges what the control holds after the editor is detached, not the text that was sent.
      // Both ends count as valid: -1 and 4095 give true. A false answer does not undo the value.
      return f->attseVLAN->GetValue() >= -1 && f->attseVLAN->GetValue() <= 4095;
    }
    const int i = f->attcbCircuit->findText(P3(), Qt::MatchExactly);
    // A text that is not in the list gives index -1, which clears the selection and makes the
    // answer false.
    f->attcbCircuit->setCurrentIndex(i);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so it
    // is emitted here for the handlers that wait for it.
    if (i >= 0) emit f->attcbCircuit->activated(i);
    f->DetachVLANEditor();
    return i >= 0;
  }
};

// The counterpart for device frames. It only sets values: tabs and grids are left to whatever
// TUTCFormWrapper does. Model wrappers extend it by trying this table before their own.
class TUTCTarnBaseDeviceWrapper : public TUTCFormWrapper {
 public:
  explicit TUTCTarnBaseDeviceWrapper(QWidget* control) : TUTCFormWrapper(TFrameOf{control}) {
    UTCCast<TTarnBaseDeviceFrame>(control);
  }
  TTarnBaseDeviceFrame* Form() const { return qobject_cast<TTarnBaseDeviceFrame*>(FFrame.data()); }

  bool UTCSet() override {
    using namespace tarnr_wrappers;
    TTarnBaseDeviceFrame* f = Form();
    const Table table{{"Profile", {kList, f->cbProfile}},       {"Location", {kList, f->cbLocation}},
                      {"DeviceID", {kEdit, f->edUniqueID}},     {"MAC", {kEdit, f->edMACAddress}},
                      {"IP", {kAddress, f->velmipIP}},          {"SIPPassword", {kEdit, f->edProxyPassword}},
                      {"GreetingMessage", {kEdit, f->edGreeting}}, {"UseMACAsID", {kCheck, f->cbIDLinkedToMAC}}};
    return SetFrom(table, CmdName(), P2());
  }
};

// Model wrappers that answer exactly as their base.
#define TARNR_PLAIN_WRAPPER(NAME, BASE) \
  class NAME : public BASE {            \
   public:                              \
    using BASE::BASE;                   \
  }

// Each line makes a distinct class that inherits the constructor and all answers, so a model can
// later get its own names without disturbing its siblings. A base class must be complete before it
// is derived from, which is why further lines of this kind stand below the wrappers they extend.
TARNR_PLAIN_WRAPPER(TUTCTarnKGrove_ProfileWrapper, TUTCTarnBaseProfileWrapper);
TARNR_PLAIN_WRAPPER(TUTCTarnKGrove_DeviceWrapper, TUTCTarnBaseDeviceWrapper);
TARNR_PLAIN_WRAPPER(TUTCTarnKAshProfileWrapper, TUTCTarnKGrove_ProfileWrapper);
TARNR_PLAIN_WRAPPER(TUTCTarnKAshDeviceWrapper, TUTCTarnKGrove_DeviceWrapper);
TARNR_PLAIN_WRAPPER(TUTCTarnKElmProfileWrapper, TUTCTarnKGrove_ProfileWrapper);
TARNR_PLAIN_WRAPPER(TUTCTarnKElmDeviceWrapper, TUTCTarnKGrove_DeviceWrapper);
TARNR_PLAIN_WRAPPER(TUTCTarnKPineProfileWrapper, TUTCTarnKGrove_ProfileWrapper);
TARNR_PLAIN_WRAPPER(TUTCTarnKPineDeviceWrapper, TUTCTarnKGrove_DeviceWrapper);
TARNR_PLAIN_WRAPPER(TUTCTarnKFirProfileWrapper, TUTCTarnKGrove_ProfileWrapper);
TARNR_PLAIN_WRAPPER(TUTCTarnKFirDeviceWrapper, TUTCTarnKGrove_DeviceWrapper);
// Only the Yew's profile wrapper is plain; its device wrapper is written out below because it
// answers to extra names.
TARNR_PLAIN_WRAPPER(TUTCTarnKYewProfileWrapper, TUTCTarnKGrove_ProfileWrapper);
TARNR_PLAIN_WRAPPER(TUTCTarnRBeech_ProfileWrapper, TUTCTarnBaseProfileWrapper);
TARNR_PLAIN_WRAPPER(TUTCTarnRBeech_DeviceWrapper, TUTCTarnBaseDeviceWrapper);
TARNR_PLAIN_WRAPPER(TUTCWispWillowDeviceWrapper, TUTCTarnBaseDeviceWrapper);
// The Cedar and Hazel device wrappers hang below this one, so a name added here would reach both
// of them.
TARNR_PLAIN_WRAPPER(TUTCTarnRBeechNgBaseDeviceWrapper, TUTCTarnRBeech_DeviceWrapper);
TARNR_PLAIN_WRAPPER(TUTCTarnRCedarDeviceWrapper, TUTCTarnRBeechNgBaseDeviceWrapper);
TARNR_PLAIN_WRAPPER(TUTCTarnRHazelDeviceWrapper, TUTCTarnRBeechNgBaseDeviceWrapper);

// Accepts model-specific names for three controls that the parent already serves as Profile,
// SIPPassword and GreetingMessage; both sets of names work.
class TUTCTarnKYewDeviceWrapper : public TUTCTarnKGrove_DeviceWrapper {
 public:
  using TUTCTarnKGrove_DeviceWrapper::TUTCTarnKGrove_DeviceWrapper;
  bool UTCSet() override {
    // For ProfileTarnKYew the parent's table has no entry and answers false, so the table below is
    // searched and cbProfile is set. For Profile the parent does the work and the method ends
    // here.
    if (TUTCTarnKGrove_DeviceWrapper::UTCSet()) return true;
    using namespace tarnr_wrappers;
    TTarnBaseDeviceFrame* f = Form();
    const Table table{{"ProfileTarnKYew", {kList, f->cbProfile}},
                      {"SIPPasswordTarnKYew", {kEdit, f->edProxyPassword}},
                      {"GreetingMessageTarnKYew", {kEdit, f->edGreeting}}};
    return SetFrom(table, CmdName(), P2());
  }
};

// Adds the four settings that exist only on the Wisp Willow profile frame to those of the base.
class TUTCWispWillowProfileWrapper : public TUTCTarnBaseProfileWrapper {
 public:
  using TUTCTarnBaseProfileWrapper::TUTCTarnBaseProfileWrapper;
  bool UTCSet() override {
    if (TUTCTarnBaseProfileWrapper::UTCSet()) return true;
    using namespace tarnr_wrappers;
    // The base constructor and Form() know only the base frame, so the concrete class is asked for
    // here. On any other frame the extra names are simply not handled.
    auto* f = qobject_cast<TWispWillowProfileFrame*>(FFrame.data());
    if (!f) return false;
    const Table table{{"RightSoftFunction", {kList, f->cbWispWillow_RightSoftBtn}},
                      {"PowerSaveMode", {kCheck, f->chbWispWillow_PowerSaveMode}},
                      {"RingVibeMode", {kList, f->cbWispWillow_RingVibeMode}},
                      {"InstantMessageTone", {kList, f->cbWispWillow_InstantMsgTone}}};
    return SetFrom(table, CmdName(), P2());
  }
};

// The provisioning feature frame's rows; the syslog rows only where `withSyslog`.
bool NgProvisioningSet(TUTCGenericWrapper* w, TNgTFTPFeatureFrame* ng, TSyslogEndpointFeatureFrame* syslog,
                       bool withSyslog) {
  using namespace tarnr_wrappers;
  // A free function because the two wrappers that use it descend from different parents and their
  // frames share no type used here; each passes in its own feature frames. The three Address radio
  // buttons pick the source, and AddressEdit fills in the fixed address without selecting
  // AddressFixed.
  Table table{{"ProtocolHTTP", {kCheck, ng->chbUseHTTP}},   {"ProtocolTFTP", {kCheck, ng->chbUseTFTP}},
              {"AddressVelm", {kRadio, ng->rbAddrVelmIP}},  {"AddressFixed", {kRadio, ng->rbAddrFixed}},
              {"AddressEdit", {kEdit, ng->edAddrFixed}},    {"AddressDHCP", {kRadio, ng->rbAddrDHCP}}};
  // The syslog frame is touched only under this flag. The Maple branch passes false, since
  // SyslogServer and SyslogPort are already in the table of TUTCTarnRMapleProfileWrapper, which is
  // searched first.
  if (withSyslog) {
    table.insert(QStringLiteral("SyslogServer"), {kAddress, syslog->velmipSyslog});
    table.insert(QStringLiteral("SyslogPort"), {kSpin, syslog->velmseSyslogPort});
  }
  return SetFrom(table, w->CmdName(), w->P2());
}

// Extends the Beech profile names with the provisioning and syslog rows. The Cedar and Hazel
// wrappers inherit them from here.
class TUTCTarnRBeechNgBaseProfileWrapper : public TUTCTarnRBeech_ProfileWrapper {
 public:
  using TUTCTarnRBeech_ProfileWrapper::TUTCTarnRBeech_ProfileWrapper;
  bool UTCSet() override {
    if (TUTCTarnRBeech_ProfileWrapper::UTCSet()) return true;
    auto* f = qobject_cast<TTarnRBeechNgBaseProfileFrame*>(FFrame.data());
    return f && NgProvisioningSet(this, f->ftfNgTFTP, f->ftfSyslogEndpoint, true);
  }
};
// Serves the Cedar: kRows pairs this class with TTarnRCedarProfileFrame.
TARNR_PLAIN_WRAPPER(TUTCTarnRBProfileWrapper, TUTCTarnRBeechNgBaseProfileWrapper);
TARNR_PLAIN_WRAPPER(TUTCTarnRHazelProfileWrapper, TUTCTarnRBeechNgBaseProfileWrapper);

// The richest of the wrappers: on top of the base it reaches the routing, DHCP, firewall and VPN
// pages, triggers the add and delete actions of three grids and edits their cells. Its overrides
// ask the base first, so a name or header the base handles never gets to the code here.
class TUTCTarnRMapleProfileWrapper : public TUTCTarnBaseProfileWrapper {
 public:
  using TUTCTarnBaseProfileWrapper::TUTCTarnBaseProfileWrapper;
  // Separate from Form(), which still returns the base type. Null when the frame is no Maple
  // frame, and the methods here then answer "not handled".
  TTarnRMapleProfileFrame* Maple() const { return qobject_cast<TTarnRMapleProfileFrame*>(FFrame.data()); }

  int UTCCommand() override {
    // An answer other than -1 means the base knew the tab and its result stands.
    const int inherited = TUTCTarnBaseProfileWrapper::UTCCommand();
    if (inherited != -1) return inherited;
    TTarnRMapleProfileFrame* f = Maple();
    if (!f) return -1;
    const QString name = CmdName();
    // IP5 and SIP5 lead to tsIP and tsSIP, the page names the base uses for IP and SIP.
    const QList<QPair<QString, QWidget*>> tabs{{"IP5", f->tsIP},           {"SIP5", f->tsSIP},
                                               {"Routing", f->tsRouting}, {"DHCP", f->tsDHCP},
                                               {"Firewall", f->tsFirewall}, {"VPN", f->tsVPN}};
    for (const auto& t : tabs)
      if (t.first == name) return ChangeTab(f->pcTarnRand5, f->pcTarnRand5->indexOf(t.second));
    const QList<QPair<QString, QAction*>> actions{{"AddLANtoWAN", f->frameLANFilters->actAddFilter},
                                                  {"AddWANtoLAN", f->frameWANFilters->actAddFilter},
                                                  {"DeleteLANtoWAN", f->frameLANFilters->actDeleteFilter},
                                                  {"DeleteWANtoLAN", f->frameWANFilters->actDeleteFilter},
                                                  {"AddRoute", f->frameStaticRoutes->actAddRoute},
                                                  {"DeleteRoute", f->frameStaticRoutes->actDeleteRoute}};
    for (const auto& a : actions)
      if (a.first == name) {
        // The 0 reports that the action was triggered, not that a row was added or deleted.
        a.second->trigger();
        return 0;
      }
    return -1;
  }

  bool UTCSet() override {
    // A plain name such as DHCP or EditNTP ends in the base. The names with a 5 at the end are
    // unknown there and so are looked up in the table below.
    if (TUTCTarnBaseProfileWrapper::UTCSet()) return true;
    using namespace tarnr_wrappers;
    TTarnRMapleProfileFrame* f = Maple();
    if (!f) return false;
    // Some controls have two names, for example SIPaddress and SourceIPforSIP for cbSIPBinding,
    // and RTPaddress and SourceIPforRTP for cbRTPBinding. When a control is replaced, both entries
    // have to change.
    const Table table{
        {"EnableFirewall", {kCheck, f->chbEnableFW_NAT_VPN}},
        {"Number1", {kEdit, f->edEmergency1}},
        {"Number2", {kEdit, f->edEmergency2}},
        {"Number3", {kEdit, f->edEmergency3}},
        {"EnableBluetooth", {kCheck, f->chbBlueTooth}},
        {"EnableAnalog", {kCheck, f->chbEnableAnalog}},
        {"HookControl", {kList, f->cbHookControl}},
        {"Arbitary", {kRadio, f->rbArbitraryExt}},
        {"ArbitaryExt", {kEdit, f->edGW_Ext}},
        {"LastAssign", {kRadio, f->rbFromLastAssign}},
        {"AnalogRingTone", {kList, f->cbAnalogLineRingTone}},
        {"CustomAnalogRing", {kEdit, f->edCustAnalogRing}},
        {"DHCP5", {kCheck, f->chbEnableDHCP}},
        {"DefGateway5", {kAddress, f->velmipGateway}},
        {"WANConnextTyp", {kList, f->cbConnType}},
        {"WANSubMask", {kMask, f->velmimWAN_NML}},
        {"WANDefGateway", {kAddress, f->velmipWANGateway}},
        {"LANSubMask", {kMask, f->velmimLANSubnetMask}},
        {"EditPrDNS5", {kAddress, f->velmipDNS}},
        {"EditSecDNS5", {kAddress, f->velmipSecondaryDNS}},
        {"EditNTP5", {kEdit, f->edNTP}},
        {"rbObtain5", {kRadio, f->rbTarnRBeechFromDHCP_TFTPServer}},
        {"rbTFTP5", {kRadio, f->rbTarnRBeechFixedTFTPServer}},
        {"EditTFTP5", {kEdit, f->edTFTPServer}},
        {"SIPaddress", {kList, f->cbSIPBinding}},
        {"RTPaddress", {kList, f->cbRTPBinding}},
        {"SyslogServer", {kAddress, f->ftfSyslogEndpoint->velmipSyslog}},
        {"SyslogPort", {kSpin, f->ftfSyslogEndpoint->velmseSyslogPort}},
        {"SourceIPforSIP", {kList, f->cbSIPBinding}},
        {"SourceIPforRTP", {kList, f->cbRTPBinding}},
        {"ActAsDHCP", {kCheck, f->chbDHCP_Enable}},
        {"UsePhoneLAN", {kCheck, f->chbDHCP_IamGW}},
        {"PhoneIPSubMask", {kMask, f->velmimDHCP_Scope}},
        {"DHCPPrimDNSServ", {kAddress, f->velmipDHCPPrimaryDNS}},
        {"DHCPSecDNSServ", {kAddress, f->velmipDHCPSecondaryDNS}},
        {"DHCPTertDNSServ", {kAddress, f->velmipDHCPTertiaryDNS}},
        {"DHCPDefDomain", {kEdit, f->edDHCPDefaultDomain}},
        {"DHCPPrimNTPServ", {kEdit, f->edPrimaryNTP}},
        {"DHCPSecNTPServ", {kEdit, f->edSecondaryNTP}},
        {"DHCPTertNTPServ", {kEdit, f->edTetraryNTP}},
        {"DHCPTFTPServ", {kEdit, f->edTFTPServerIP}},
        {"LeaseDays", {kSpin, f->velmseLeaseDays}},
        {"LeaseHours", {kSpin, f->velmseLeaseHours}},
        {"LeaseMinutes", {kSpin, f->velmseLeaseMin}},
        {"EnableVPN", {kCheck, f->chbVPN_Enable}},
        {"RemoteLAN", {kAddress, f->velmipVPN_Remote_Net}},
        {"RemoteLANDevider", {kSpin, f->velmseVPN_Remote_NML}},
        {"RemoteIP", {kAddress, f->velmipVPN_Remote_Gw}},
        {"DPDDelay", {kSpin, f->velmseVPN_DPD_Delay}},
        {"EnableKeepAlive", {kCheck, f->chbVPN_Keep_Alive_Enable}},
        {"KeepAliveTime", {kSpin, f->velmseVPN_Keep_Alive_Time}},
        {"KeepAliveIP", {kAddress, f->velmipVPN_Keep_Alive_IP}},
        {"KeyManagement", {kList, f->cbKeyManagement}},
        {"EncryptKey", {kEdit, f->edEncryptionKey}},
        {"AuthKey", {kEdit, f->edAuthenticationKey}},
        {"InboundSPI", {kEdit, f->edInboundSPI}},
        {"OutboundSPI", {kEdit, f->edOutboundSPI}},
        {"EncryptAlgorithm", {kList, f->cbP1EncryptAlgo}},
        {"HashAlgorithm", {kList, f->cbP1HashAlgo}},
        {"Mode", {kList, f->cbP1Mode}},
        {"IdentType", {kList, f->cbP1MyIDType}},
        {"KeyLftPhase1", {kSpin, f->velmseP1KeyLifetime}},
        {"Encryption", {kList, f->cbVPN_Encryption}},
        {"Authentication", {kList, f->cbVPN_Authentication}},
        {"PerfectForward", {kList, f->cbVPN_PF_Secrecy}},
        {"KeyLftPhase2", {kSpin, f->velmseVPN_Key_lifetime}},
    };
    return SetFrom(table, CmdName(), P2());
  }

  // Maps the command name to one of three grids, or to null for a name that is none of them. The
  // optional flag tells the routing grid from the two filter grids, whose cells are written
  // differently. Without a Maple frame the flag is left as it was, so callers set it beforehand.
  VelmGrid::TVedavoGrid* Grid(bool* routes = nullptr) const {
    TTarnRMapleProfileFrame* f = Maple();
    if (!f) return nullptr;
    const QString name = CmdName();
    if (routes) *routes = name == QLatin1String("RoutingGrid");
    if (name == QLatin1String("RoutingGrid")) return f->frameStaticRoutes->pvgStaticRoutes;
    if (name == QLatin1String("LANtoWANGrid")) return f->frameLANFilters->pvgFilterList;
    if (name == QLatin1String("WANtoLANGrid")) return f->frameWANFilters->pvgFilterList;
    return nullptr;
  }

  bool UTCTableFind() override {
    // The base searches the VLAN grid by P2() and P3() and does not look at CmdName(), so a header
    // and label pair of the VLAN grid is taken first, whatever grid was named.
    if (TUTCTarnBaseProfileWrapper::UTCTableFind()) return true;
    VelmGrid::TVedavoGrid* grid = Grid();
    if (!grid) return false;
    const int col = PvGridGetColIndex(grid, P2());
    if (col < 0) return false;
    // P3() is the text to look for in that column, unlike the VLAN grid, where it is a row label.
    return PvGridFindRow(grid, col, P3()) >= 0;
  }

  // Writes P3() into the column headed P2() of the named grid, in the row that is current there.
  // After the base has declined, the steps are: find grid and column, move to the cell, announce
  // the move, then write in the way the column needs.
  bool UTCTableSet() override {
    // The base again goes by the header alone, so a column of these grids should not carry a
    // header the VLAN grid also shows.
    if (TUTCTarnBaseProfileWrapper::UTCTableSet()) return true;
    bool routes = false;
    VelmGrid::TVedavoGrid* grid = Grid(&routes);
    if (!grid) return false;
    const int col = PvGridGetColIndex(grid, P2());
    if (col < 0) return false;
    if (grid->CanFocus()) grid->setFocus();
    // The row is not among the arguments, because P3() is taken by the value; the grid's current
    // data row is used, and it is read before the move below.
    const int row = grid->DataRow();
    grid->GoToDataCellAt(col, row, false);
    // The handler is called directly so that the frame reacts to the new cell before its value is
    // written. It is tested first because it may be unset.
    if (grid->OnCurrentCellChanged) grid->OnCurrentCellChanged(grid);
    const QString header = P2();
    // Only the filter grids treat Protocol specially; the same header in the routing grid would be
    // written by the last branch.
    if (!routes && header == QLatin1String("Protocol")) {
      // The grid must be a direct child of its filter frame, because the protocol list is reached
      // through the parent.
      auto* f = qobject_cast<TframeTarnRMapleFirewallFilters*>(grid->parentWidget());
      QComboBox* protocol = f->cbProtocol;
      protocol->setCurrentIndex(protocol->findText(P3(), Qt::MatchExactly));
      // A protocol that is not listed gives findText -1, which leaves no current entry, and the
      // text is then typed into the list's edit field. The cell gets the same text in either case.
      if (protocol->currentIndex() < 0) protocol->setEditText(P3());
      PvGridSetCustomText(grid, col, row, P3());
    } else if (routes && (header == QLatin1String("Route") || header == QLatin1String("Gateway"))) {
      // Route and Gateway are written as custom text, like Protocol above.
      PvGridSetCustomText(grid, col, row, P3());
    } else {
      PvGridSetText(grid, col, row, P3());
    }
    return true;
  }
};

// Adds the WAN address and the DHCP range to the base's device names, and gives three shared
// controls a second, model-specific name.
class TUTCTarnRMapleDeviceWrapper : public TUTCTarnBaseDeviceWrapper {
 public:
  using TUTCTarnBaseDeviceWrapper::TUTCTarnBaseDeviceWrapper;
  bool UTCSet() override {
    if (TUTCTarnBaseDeviceWrapper::UTCSet()) return true;
    using namespace tarnr_wrappers;
    auto* f = qobject_cast<TTarnRMapleDeviceFrame*>(FFrame.data());
    if (!f) return false;
    // DefGateway means the DHCP gateway on this frame; on the profile wrappers the same word sets
    // velmipGateway.
    const Table table{{"ProfileTarnRMaple", {kList, f->cbProfile}},
                      {"SIPPasswordTarnRMaple", {kEdit, f->edProxyPassword}},
                      {"GreetingMessageTarnRMaple", {kEdit, f->edGreeting}},
                      {"WANIP", {kAddress, f->velmipWAN_IP}},
                      {"DHCPStartIP", {kAddress, f->velmipDHCP_StartIP}},
                      {"DHCPEndIP", {kAddress, f->velmipDHCP_EndIP}},
                      {"DefGateway", {kAddress, f->velmipDHCP_GW}}};
    return SetFrom(table, CmdName(), P2());
  }
};

// Adds the provisioning rows to the Maple names. A lookup passes through three tables in turn:
// base, Maple, provisioning.
class TUTCTarnRMapleNgBaseProfileWrapper : public TUTCTarnRMapleProfileWrapper {
 public:
  using TUTCTarnRMapleProfileWrapper::TUTCTarnRMapleProfileWrapper;
  bool UTCSet() override {
    if (TUTCTarnRMapleProfileWrapper::UTCSet()) return true;
    auto* f = qobject_cast<TTarnRMapleNgBaseProfileFrame*>(FFrame.data());
    return f && NgProvisioningSet(this, f->ftfNgTFTP, f->ftfSyslogEndpoint, false);
  }
};
// Keeps the device side parallel to the profile side, with a common parent for the Larch and Rowan
// wrappers.
TARNR_PLAIN_WRAPPER(TUTCTarnRMapleNgBaseDeviceWrapper, TUTCTarnRMapleDeviceWrapper);
TARNR_PLAIN_WRAPPER(TUTCTarnRLarchProfileWrapper, TUTCTarnRMapleNgBaseProfileWrapper);
TARNR_PLAIN_WRAPPER(TUTCTarnRLarchDeviceWrapper, TUTCTarnRMapleNgBaseDeviceWrapper);
TARNR_PLAIN_WRAPPER(TUTCTarnRRowanProfileWrapper, TUTCTarnRMapleNgBaseProfileWrapper);
TARNR_PLAIN_WRAPPER(TUTCTarnRRowanDeviceWrapper, TUTCTarnRMapleNgBaseDeviceWrapper);

namespace tarnr_wrappers {

// Gives each wrapper class a function with one common signature, which a table can store where a
// constructor's address cannot be taken. The wrapper is created with new and passes to the caller.
template <class W>
TUTCFormWrapper* Make(QWidget* c) {
  return new W(c);
}

// Pairs a frame class, named by its static meta-object, with the function that wraps it. A new
// frame needs a row in kRows, and the wrapper must suit that frame class, because nothing in the
// types ties the two together.
struct Row {
  const QMetaObject* frame;
  TUTCWrapperFactory wrapper;
};

// In the order of registration.
const Row kRows[] = {
    {&TTarnBaseProfileFrame::staticMetaObject, &Make<TUTCTarnBaseProfileWrapper>},
    {&TTarnBaseDeviceFrame::staticMetaObject, &Make<TUTCTarnBaseDeviceWrapper>},
    {&TTarnKGroveProfileFrame::staticMetaObject, &Make<TUTCTarnKGrove_ProfileWrapper>},
    {&TTarnKGroveDeviceFrame::staticMetaObject, &Make<TUTCTarnKGrove_DeviceWrapper>},
    {&TTarnKAshProfileFrame::staticMetaObject, &Make<TUTCTarnKAshProfileWrapper>},
    {&TTarnKAshDeviceFrame::staticMetaObject, &Make<TUTCTarnKAshDeviceWrapper>},
    {&TTarnKElmProfileFrame::staticMetaObject, &Make<TUTCTarnKElmProfileWrapper>},
    {&TTarnKElmDeviceFrame::staticMetaObject, &Make<TUTCTarnKElmDeviceWrapper>},
    {&TTarnKPineProfileFrame::staticMetaObject, &Make<TUTCTarnKPineProfileWrapper>},
    {&TTarnKPineDeviceFrame::staticMetaObject, &Make<TUTCTarnKPineDeviceWrapper>},
    {&TTarnKFirProfileFrame::staticMetaObject, &Make<TUTCTarnKFirProfileWrapper>},
    {&TTarnKFirDeviceFrame::staticMetaObject, &Make<TUTCTarnKFirDeviceWrapper>},
    {&TTarnKYewProfileFrame::staticMetaObject, &Make<TUTCTarnKYewProfileWrapper>},
    {&TTarnKYewDeviceFrame::staticMetaObject, &Make<TUTCTarnKYewDeviceWrapper>},
    {&TTarnRBeechProfileFrame::staticMetaObject, &Make<TUTCTarnRBeech_ProfileWrapper>},
    {&TTarnRBeechDeviceFrame::staticMetaObject, &Make<TUTCTarnRBeech_DeviceWrapper>},
    {&TTarnRMapleProfileFrame::staticMetaObject, &Make<TUTCTarnRMapleProfileWrapper>},
    {&TTarnRMapleDeviceFrame::staticMetaObject, &Make<TUTCTarnRMapleDeviceWrapper>},
    {&TWispWillowProfileFrame::staticMetaObject, &Make<TUTCWispWillowProfileWrapper>},
    {&TWispWillowDeviceFrame::staticMetaObject, &Make<TUTCWispWillowDeviceWrapper>},
    {&TTarnRBeechNgBaseProfileFrame::staticMetaObject, &Make<TUTCTarnRBeechNgBaseProfileWrapper>},
    {&TTarnRBeechNgBaseDeviceFrame::staticMetaObject, &Make<TUTCTarnRBeechNgBaseDeviceWrapper>},
    {&TTarnRCedarProfileFrame::staticMetaObject, &Make<TUTCTarnRBProfileWrapper>},
    {&TTarnRCedarDeviceFrame::staticMetaObject, &Make<TUTCTarnRCedarDeviceWrapper>},
    {&TTarnRHazelProfileFrame::staticMetaObject, &Make<TUTCTarnRHazelProfileWrapper>},
    {&TTarnRHazelDeviceFrame::staticMetaObject, &Make<TUTCTarnRHazelDeviceWrapper>},
    {&TTarnRMapleNgBaseProfileFrame::staticMetaObject, &Make<TUTCTarnRMapleNgBaseProfileWrapper>},
    {&TTarnRMapleNgBaseDeviceFrame::staticMetaObject, &Make<TUTCTarnRMapleNgBaseDeviceWrapper>},
    {&TTarnRLarchProfileFrame::staticMetaObject, &Make<TUTCTarnRLarchProfileWrapper>},
    {&TTarnRLarchDeviceFrame::staticMetaObject, &Make<TUTCTarnRLarchDeviceWrapper>},
    {&TTarnRRowanProfileFrame::staticMetaObject, &Make<TUTCTarnRRowanProfileWrapper>},
    {&TTarnRRowanDeviceFrame::staticMetaObject, &Make<TUTCTarnRRowanDeviceWrapper>},
};

}  // namespace tarnr_wrappers

// Walks the table from top to bottom, so each base frame class is registered before the model
// classes that build on it.
void RegisterTarnRWrappers() {
  for (const auto& r : tarnr_wrappers::kRows) RegisterFormWrapper(r.frame, r.wrapper);
}

// Withdraws exactly the pairs that were registered, because both loops read the same table. The
// factories are code inside the plug-in, so an entry kept after unloading would point at code that
// is gone.
void UnregisterTarnRWrappers() {
  for (const auto& r : tarnr_wrappers::kRows) UnregisterFormWrapper(r.frame, r.wrapper);
}
