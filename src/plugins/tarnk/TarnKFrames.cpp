/*
 * Builds the tabbed settings page of a TarnK profile, ties its controls to the fields of the
 * profile proxy, and supplies the frame factories and the wrappers that let UI tests drive the
 * frames by command name. The constructor creates the controls and their handlers, StartupControls
 * fills the choice lists, InitControls loads the proxy into the controls, and EnDisableControls
 * derives what can be edited. From then on a change travels from the control through its handler
 * into the proxy field. The handlers store nothing while no proxy is attached, which lets controls
 * be built and filled beforehand. A test wrapper sets the same controls and so takes the same
 * path.
 */
#include "TarnKFrames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>
#include <stdexcept>

#include "DPFrameHelper.h"
#include "DPUtils.h"
#include "common/Tools.h"
#include "TarnKPlugin.h"
#include "grid/DisplayControls.h"
#include "grid/VelmIPAddress.h"
#include "grid/VelmSpin.h"
#include "plugins/sdk/DLLStr.h"
#include "utc/UTCWrapper.h"

using VelmGrid::TCustomVelmIPAddress;
using VelmGrid::TCustomVelmIPMask;
using VelmGrid::TVelmSpinEdit;

namespace tarnk_frames {

// The first text of a pair is the key kept in the profile, the second is what the administrator
// sees. Changing a key would leave profiles that hold the old one without a matching entry.
const char* const kCountries[][2] = {{"USA", "United States"}, {"UK", "United Kingdom"}, {"BELGIUM", "Belgium"},
                                     {"GERMANY", "Germany"},   {"FRANCE", "France"},        {"JAPAN", "Japan"}};
// The position gives the offset: StartupControls computes -720 + 60 * index minutes, so index 4 is
// -480, which is GMT-08:00, and index 12 is 0. The list therefore has to keep its order and its
// steps of one hour.
const char* const kZones[25] = {"GMT-12:00",
                                "GMT-11:00",
                                "GMT-10:00",
                                "GMT-09:00",
                                "GMT-08:00 Pacific Time",
                                "GMT-07:00 Mountain Time",
                                "GMT-06:00 Central Time",
                                "GMT-05:00 Eastern Time",
                                "GMT-04:00 Atlantic Time",
                                "GMT-03:00",
                                "GMT-02:00 Mid-Atlantic Time",
                                "GMT-01:00",
                                "GMT Greenwich Mean Time",
                                "GMT+01:00",
                                "GMT+02:00",
                                "GMT+03:00",
                                "GMT+04:00",
                                "GMT+05:00",
                                "GMT+06:00",
                                "GMT+07:00",
                                "GMT+08:00",
                                "GMT+09:00",
                                "GMT+10:00",
                                "GMT+11:00",
                                "GMT+12:00"};

// The parent owns the new control, as with the helpers that follow, so nothing here is deleted by
// hand. The range is set before any value arrives.
TVelmSpinEdit* Spin(QWidget* parent, const char* name, int lo, int hi) {
  auto* e = new TVelmSpinEdit(parent);
  e->setObjectName(QLatin1String(name));
  e->SetMinMax(lo, hi);
  return e;
}
// The length limit also cuts text set by code, not just typed text, so a longer value from the
// proxy is shown shortened.
QLineEdit* Edit(QWidget* parent, const char* name, int maxLength) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QLatin1String(name));
  e->setMaxLength(maxLength);
  return e;
}
QCheckBox* Check(QWidget* parent, const char* name, const QString& caption) {
  auto* c = new QCheckBox(caption, parent);
  c->setObjectName(QLatin1String(name));
  return c;
}
QComboBox* Choice(QWidget* parent, const char* name) {
  auto* c = new QComboBox(parent);
  c->setObjectName(QLatin1String(name));
  return c;
}
TCustomVelmIPAddress* Address(QWidget* parent, const char* name) {
  auto* a = new TCustomVelmIPAddress(parent);
  a->setObjectName(QLatin1String(name));
  return a;
}
// Adds a captioned divider and below it an indented form, and returns the empty form for the
// caller to fill. The form sits on its own widget, which keeps the label columns of different
// sections independent.
QFormLayout* Section(QVBoxLayout* l, QWidget* parent, const QString& caption) {
  auto* d = new VelmGrid::TVelmDivider(parent);
  d->SetCaption(caption);
  // The divider must be at least as high as its caption; the extra 6 pixels leave space around the
  // text.
  d->setMinimumHeight(d->CaptionLabel()->sizeHint().height() + 6);
  l->addWidget(d);
  auto* w = new QWidget(parent);
  auto* f = new QFormLayout(w);
  f->setContentsMargins(12, 0, 0, 0);
  l->addWidget(w);
  return f;
}
// Creates a page and appends it as a tab, so the order of calls sets the order of tabs. It returns
// the widget, needed as parent of the controls, together with the layout that arranges them.
std::pair<QWidget*, QVBoxLayout*> Page(QTabWidget* tabs, const char* name, const QString& caption) {
  auto* w = new QWidget(tabs);
  w->setObjectName(QLatin1String(name));
  auto* l = new QVBoxLayout(w);
  tabs->addTab(w, caption);
  return {w, l};
}
std::unique_ptr<TBasicFrameHelper> MakeHelper(TPluginFrame* f) { return std::make_unique<TFrameHelper>(f); }

}  // namespace tarnk_frames


// Rounds to a multiple of 10 milliseconds: 127 becomes 12.7, then 13, then 130. Halves go to the
// even neighbour, so 125 gives 120 and 135 gives 140. Both limits of the spin control, 100 and
// 655350, are multiples of 10, so rounding cannot leave its range.
int TTarnKProfileFrame::RoundInterdigit(int milliseconds) {
  return int(std::nearbyint(double(milliseconds) / 10.0)) * 10;  // the default rounding: halves to even
}

// Builds the four pages first and connects the handlers last, because several handlers reach
// controls on other parts of a page and would otherwise meet pointers not yet set. The choice
// boxes stay empty here until StartupControls runs.
TTarnKProfileFrame::TTarnKProfileFrame(QWidget* owner, IPluginFrameContainer* container, IDevicePluginModule* module)
    : TTarnProfileFrame(owner, container, module) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  pcSettings = new QTabWidget(this);
  pcSettings->setObjectName(QStringLiteral("pcSettings"));
  layout->addWidget(pcSettings, 1);

  auto [general, gl] = tarnk_frames::Page(pcSettings, "tshGeneral", QStringLiteral("General"));
  // The page is kept as a member because the UI-test wrapper finds its tab through the widget and
  // not through a fixed index.
  tshGeneral = general;
  auto* top = new QFormLayout;
  // The limit of 31 is repeated in the change handler of this field further down; change both
  // together.
  edTarnKSWVersion = tarnk_frames::Edit(general, "edTarnKSWVersion", 31);
  top->addRow(QStringLiteral("Software Version"), edTarnKSWVersion);
  gl->addLayout(top);
  QFormLayout* regional = tarnk_frames::Section(gl, general, QStringLiteral("Regional Settings"));
  cbTarnKCountry = tarnk_frames::Choice(general, "cbTarnKCountry");
  cbTarnKTimeZone = tarnk_frames::Choice(general, "cbTarnKTimeZone");
  chbTarnKDaylightAdjust = tarnk_frames::Check(general, "chbTarnKDaylightAdjust", QStringLiteral("Adjust for Daylight Savings"));
  regional->addRow(QStringLiteral("Country"), cbTarnKCountry);
  regional->addRow(QStringLiteral("Time Zone"), cbTarnKTimeZone);
  regional->addRow(chbTarnKDaylightAdjust);
  QFormLayout* audio = tarnk_frames::Section(gl, general, QStringLiteral("Audio"));
  chbTarnKAllowG729 = tarnk_frames::Check(general, "chbTarnKAllowG729", QStringLiteral("Allow G.729"));
  chbTarnKG729SilentSuppr = tarnk_frames::Check(general, "chbTarnKG729SilentSuppr", QStringLiteral("G.729 Silence Suppression"));
  velmseTarnKRingTone = tarnk_frames::Spin(general, "velmseTarnKRingTone", 1, 8);
  audio->addRow(chbTarnKAllowG729);
  audio->addRow(chbTarnKG729SilentSuppr);
  audio->addRow(QStringLiteral("Ring Tone"), velmseTarnKRingTone);
  QFormLayout* paging = tarnk_frames::Section(gl, general, QStringLiteral("Paging"));
  chbTarnKEnablePaging = tarnk_frames::Check(general, "chbTarnKEnablePaging", QStringLiteral("Enable Paging Support"));
  paging->addRow(chbTarnKEnablePaging);
  QFormLayout* dialing = tarnk_frames::Section(gl, general, QStringLiteral("Dialing"));
  velmseInterdigitTimeout = tarnk_frames::Spin(general, "velmseInterdigitTimeout", 100, 655350);
  // Arrow steps of 10 keep the value on the multiples that RoundInterdigit produces. Typed values
  // can still fall between them and are rounded by the handlers.
  velmseInterdigitTimeout->SetIncrement(10);
  dialing->addRow(QStringLiteral("Interdigit Timeout (milliseconds)"), velmseInterdigitTimeout);
  QFormLayout* misc = tarnk_frames::Section(gl, general, QStringLiteral("Miscellaneous"));
  // The two feature frames are shared building blocks. This constructor only places them and
  // connects no handler to them.
  ftfSyslogReg = new TSyslogRegFeatureFrame(general);
  ftfLocOnPhone = new TLocOnPhoneFeatureFrame(general);
  misc->addRow(ftfSyslogReg);
  misc->addRow(ftfLocOnPhone);
  gl->addStretch(1);

  auto [sip, sl] = tarnk_frames::Page(pcSettings, "tshSIP", QStringLiteral("SIP Settings"));
  tshSIP = sip;
  QFormLayout* s = tarnk_frames::Section(sl, sip, QStringLiteral("SIP"));
  cbTarnKProxySource = tarnk_frames::Choice(sip, "cbTarnKProxySource");
  // The label is kept as a member since ShowEndPointSource receives it along with the field, so
  // caption and input can follow the chosen proxy source. The port label is kept for the same
  // reason.
  stTarnKProxyAddress = new QLabel(QStringLiteral("Proxy Address"), sip);
  edTarnKProxyAddress = tarnk_frames::Edit(sip, "edTarnKProxyAddress", 255);
  stTarnKProxyPort = new QLabel(QStringLiteral("Proxy Port"), sip);
  // The upper limit matches the 16-bit port field in the proxy, so storing the control's value
  // cannot overflow.
  velmseTarnKProxyPort = tarnk_frames::Spin(sip, "velmseTarnKProxyPort", 1025, 65535);
  cbTarnKTransportProtocol = tarnk_frames::Choice(sip, "cbTarnKTransportProtocol");
  velmseTarnKReceivePort = tarnk_frames::Spin(sip, "velmseTarnKReceivePort", 1025, 65535);
  chbTarnKRegWithBcpProxy = tarnk_frames::Check(sip, "chbTarnKRegWithBcpProxy", QStringLiteral("Register with Backup Proxy"));
  stTarnKBcpProxy = new QLabel(QStringLiteral("Backup Proxy"), sip);
  edTarnKBcpProxy = tarnk_frames::Edit(sip, "edTarnKBcpProxy", 255);
  stTarnKBcpProxyPort = new QLabel(QStringLiteral("Backup Proxy Port"), sip);
  velmseTarnKBcpProxyPort = tarnk_frames::Spin(sip, "velmseTarnKBcpProxyPort", 1025, 65535);
  velmseTarnKInviteRetrans = tarnk_frames::Spin(sip, "velmseTarnKInviteRetrans", 1, 10);
  velmseTarnKNonInviteRetrans = tarnk_frames::Spin(sip, "velmseTarnKNonInviteRetrans", 1, 11);
  s->addRow(QStringLiteral("Proxy Source"), cbTarnKProxySource);
  s->addRow(stTarnKProxyAddress, edTarnKProxyAddress);
  s->addRow(stTarnKProxyPort, velmseTarnKProxyPort);
  s->addRow(QStringLiteral("Transport Protocol"), cbTarnKTransportProtocol);
  s->addRow(QStringLiteral("Receive Port"), velmseTarnKReceivePort);
  s->addRow(chbTarnKRegWithBcpProxy);
  s->addRow(stTarnKBcpProxy, edTarnKBcpProxy);
  s->addRow(stTarnKBcpProxyPort, velmseTarnKBcpProxyPort);
  s->addRow(QStringLiteral("Invite Retransmissions"), velmseTarnKInviteRetrans);
  s->addRow(QStringLiteral("Non-invite Retransmissions"), velmseTarnKNonInviteRetrans);
  sl->addStretch(1);

  auto [ip, il] = tarnk_frames::Page(pcSettings, "tshIP", QStringLiteral("IP Communications"));
  tshIP = ip;
  chbTarnKEnableDHCP = tarnk_frames::Check(ip, "chbTarnKEnableDHCP", QStringLiteral("DHCP"));
  il->addWidget(chbTarnKEnableDHCP);
  // The addresses share one panel so that EnableNet can switch them with a single call. The DHCP
  // box stays outside it; inside, it would be disabled together with the panel and could not be
  // cleared again.
  pnlNetTarnKControls = new QWidget(ip);
  pnlNetTarnKControls->setObjectName(QStringLiteral("pnlNetTarnKControls"));
  auto* net = new QFormLayout(pnlNetTarnKControls);
  velmimTarnKSubnetMask = new TCustomVelmIPMask(pnlNetTarnKControls);
  velmimTarnKSubnetMask->setObjectName(QStringLiteral("velmimTarnKSubnetMask"));
  velmipTarnKGateway = tarnk_frames::Address(pnlNetTarnKControls, "velmipTarnKGateway");
  velmipTarnKDNS = tarnk_frames::Address(pnlNetTarnKControls, "velmipTarnKDNS");
  velmipTarnKNTP = tarnk_frames::Address(pnlNetTarnKControls, "velmipTarnKNTP");
  edTarnKDomain = tarnk_frames::Edit(pnlNetTarnKControls, "edTarnKDomain", 255);
  net->addRow(QStringLiteral("Subnet Mask"), velmimTarnKSubnetMask);
  net->addRow(QStringLiteral("Default Gateway"), velmipTarnKGateway);
  net->addRow(QStringLiteral("DNS"), velmipTarnKDNS);
  net->addRow(QStringLiteral("NTP Server"), velmipTarnKNTP);
  net->addRow(QStringLiteral("Domain"), edTarnKDomain);
  il->addWidget(pnlNetTarnKControls);
  // The TFTP choice has a panel of its own because it stays usable when DHCP supplies the other
  // addresses.
  pnlNetTarnKTFTP = new QWidget(ip);
  pnlNetTarnKTFTP->setObjectName(QStringLiteral("pnlNetTarnKTFTP"));
  auto* tftp = new QHBoxLayout(pnlNetTarnKTFTP);
  tftp->addWidget(new QLabel(QStringLiteral("TFTP Server"), pnlNetTarnKTFTP));
  // Both radio buttons have the same parent, which makes Qt treat them as an exclusive pair:
  // checking one clears the other.
  rbTarnKFromDHCP_TFTPServer = new QRadioButton(QStringLiteral("Obtain from DHCP"), pnlNetTarnKTFTP);
  rbTarnKFromDHCP_TFTPServer->setObjectName(QStringLiteral("rbTarnKFromDHCP_TFTPServer"));
  rbTarnKFixedTFTPServer = new QRadioButton(QStringLiteral("Fixed:"), pnlNetTarnKTFTP);
  rbTarnKFixedTFTPServer->setObjectName(QStringLiteral("rbTarnKFixedTFTPServer"));
  velmipTarnKTFTPServer = tarnk_frames::Address(pnlNetTarnKTFTP, "velmipTarnKTFTPServer");
  tftp->addWidget(rbTarnKFromDHCP_TFTPServer);
  tftp->addWidget(rbTarnKFixedTFTPServer);
  tftp->addWidget(velmipTarnKTFTPServer, 1);
  il->addWidget(pnlNetTarnKTFTP);
  QFormLayout* tos = tarnk_frames::Section(il, ip, QStringLiteral("ToS"));
  // A DSCP is a 6-bit number, hence 0 to 63.
  velmseTarnKCal_Sig_DSCP = tarnk_frames::Spin(ip, "velmseTarnKCal_Sig_DSCP", 0, 63);
  velmseTarnKRTP_DSCP = tarnk_frames::Spin(ip, "velmseTarnKRTP_DSCP", 0, 63);
  tos->addRow(QStringLiteral("Call Signalling"), velmseTarnKCal_Sig_DSCP);
  tos->addRow(QStringLiteral("RTP"), velmseTarnKRTP_DSCP);
  il->addStretch(1);

  auto [vlan, vl] = tarnk_frames::Page(pcSettings, "tshVLAN", QStringLiteral("VLAN"));
  tshVLAN = vlan;
  chbTarnKEnableVLAN = tarnk_frames::Check(vlan, "chbTarnKEnableVLAN", QStringLiteral("VLAN support"));
  vl->addWidget(chbTarnKEnableVLAN);
  pnlTarnKVLAN = new QWidget(vlan);
  pnlTarnKVLAN->setObjectName(QStringLiteral("pnlTarnKVLAN"));
  auto* v = new QFormLayout(pnlTarnKVLAN);
  // The VLAN id is a 12-bit number whose highest value, 4095, is reserved, so the range ends at
  // 4094. The priority is a 3-bit number, hence 0 to 7 below.
  velmseTarnKVLANTag = tarnk_frames::Spin(pnlTarnKVLAN, "velmseTarnKVLANTag", 0, 4094);
  velmseTarnKCallSigVLANTag = tarnk_frames::Spin(pnlTarnKVLAN, "velmseTarnKCallSigVLANTag", 0, 4094);
  velmseTarnKRTPVLANTag = tarnk_frames::Spin(pnlTarnKVLAN, "velmseTarnKRTPVLANTag", 0, 4094);
  velmseTarnKPriorityTag = tarnk_frames::Spin(pnlTarnKVLAN, "velmseTarnKPriorityTag", 0, 7);
  velmseTarnKCallSigPriorityTag = tarnk_frames::Spin(pnlTarnKVLAN, "velmseTarnKCallSigPriorityTag", 0, 7);
  velmseTarnKRTPPriorityTag = tarnk_frames::Spin(pnlTarnKVLAN, "velmseTarnKRTPPriorityTag", 0, 7);
  v->addRow(QStringLiteral("VLAN tag"), velmseTarnKVLANTag);
  v->addRow(QStringLiteral("Priority tag"), velmseTarnKPriorityTag);
  v->addRow(QStringLiteral("Call signalling VLAN tag"), velmseTarnKCallSigVLANTag);
  v->addRow(QStringLiteral("Call signalling priority tag"), velmseTarnKCallSigPriorityTag);
  v->addRow(QStringLiteral("RTP VLAN tag"), velmseTarnKRTPVLANTag);
  v->addRow(QStringLiteral("RTP Priority tag"), velmseTarnKRTPPriorityTag);
  vl->addWidget(pnlTarnKVLAN);
  vl->addStretch(1);

  // Change handlers.
  using P = TTarnKProfileProxy;
  // The texts the settings tree keeps as Windows-1252 bytes, named as the profile's check names them.
  auto ansi = [this](QLineEdit* e, QString& (*field)(P*), const char* setting, int limit) {
    // The field is passed as a function that finds it in a proxy, not as a reference. It is
    // evaluated on each change and so reaches the proxy attached at that moment, while a reference
    // taken now would have no proxy to point into.
    connect(e, &QLineEdit::textChanged, this, [this, e, field, setting, limit] {
      // textChanged also fires when code sets the text, so the proxy test is needed for fills that
      // happen before one is attached. The setting name passed along identifies the field to
      // StoreAnsiText.
      if (PluginObjectProxy()) StoreAnsiText(e, field(ProfileProxy()), e->text().left(limit), QString::fromLatin1(setting));
    });
  };
  ansi(edTarnKSWVersion, [](P* p) -> QString& { return p->SWVersion; }, "Software Version", 31);
  ansi(edTarnKProxyAddress, [](P* p) -> QString& { return p->Proxy.MainProxy.URI; }, "Proxy", 255);
  ansi(edTarnKBcpProxy, [](P* p) -> QString& { return p->Proxy.BackupProxy.URI; }, "Backup proxy", 255);
  ansi(edTarnKDomain, [](P* p) -> QString& { return p->IP_Settings.Domain; }, "Domain", 255);
  auto check = [this](QCheckBox* b, bool& (*field)(P*)) {
    // toggled fires on a real change of state, by mouse or by code, and stays quiet when the box
    // already has that state.
    connect(b, &QCheckBox::toggled, this, [this, b, field] {
      if (PluginObjectProxy()) Store(field(ProfileProxy()), b->isChecked());
    });
  };
  check(chbTarnKDaylightAdjust, [](P* p) -> bool& { return p->Adjust4DayLightSavings; });
  check(chbTarnKAllowG729, [](P* p) -> bool& { return p->Allow_G_729; });
  check(chbTarnKG729SilentSuppr, [](P* p) -> bool& { return p->G_729_Silence_Sup; });
  check(chbTarnKEnablePaging, [](P* p) -> bool& { return p->SupportsPage; });
  // The field type is left open because the targets are 8, 16 and 32 bits wide. The spin ranges
  // set above keep values within them: the ring tone ends at 8 for the 8-bit field, the ports at
  // 65535 for the 16-bit ones.
  auto spin = [this](TVelmSpinEdit* e, auto field) {
    // OnChange holds one callback, so assigning it replaces an earlier one. Further work on a
    // change has to go into this function.
    e->OnChange = [this, e, field](QObject*) {
      if (PluginObjectProxy()) Store(field(ProfileProxy()), e->GetValue());
    };
  };
  spin(velmseTarnKRingTone, [](P* p) -> std::uint8_t& { return p->RingTone; });
  spin(velmseTarnKProxyPort, [](P* p) -> std::uint16_t& { return p->Proxy.MainProxy.Port; });
  spin(velmseTarnKReceivePort, [](P* p) -> std::uint16_t& { return p->ReceivePort; });
  spin(velmseTarnKBcpProxyPort, [](P* p) -> std::uint16_t& { return p->Proxy.BackupProxy.Port; });
  spin(velmseTarnKInviteRetrans, [](P* p) -> std::int32_t& { return p->InviteRetrans; });
  spin(velmseTarnKNonInviteRetrans, [](P* p) -> std::int32_t& { return p->NonInviteRetrans; });
  spin(velmseTarnKCal_Sig_DSCP, [](P* p) -> std::int32_t& { return p->Call_Sig_DSCP; });
  spin(velmseTarnKRTP_DSCP, [](P* p) -> std::int32_t& { return p->RTP_DSCP; });
  spin(velmseTarnKVLANTag, [](P* p) -> std::int32_t& { return p->VLAN_Tag; });
  spin(velmseTarnKPriorityTag, [](P* p) -> std::int32_t& { return p->Priority_Tag; });
  spin(velmseTarnKCallSigVLANTag, [](P* p) -> std::int32_t& { return p->Call_Sign_VLAN_Tag; });
  spin(velmseTarnKCallSigPriorityTag, [](P* p) -> std::int32_t& { return p->Call_Sign_Priority_Tag; });
  spin(velmseTarnKRTPVLANTag, [](P* p) -> std::int32_t& { return p->RTP_VLAN_Tag; });
  spin(velmseTarnKRTPPriorityTag, [](P* p) -> std::int32_t& { return p->RTP_Priority_Tag; });
  // The proxy receives the rounded number while typing goes on: with 1234 in the control, 1230 is
  // stored and the text is left alone.
  velmseInterdigitTimeout->OnChange = [this](QObject*) {
    if (PluginObjectProxy()) Store(ProfileProxy()->InterdigitTimeout, RoundInterdigit(velmseInterdigitTimeout->GetValue()));
  };
  // The shown value is corrected when the input is finished, not on each key, since rewriting it
  // earlier would change digits under the cursor.
  connect(velmseInterdigitTimeout->Edit(), &QLineEdit::editingFinished, this, [this] {
    const int rounded = RoundInterdigit(velmseInterdigitTimeout->GetValue());
    // The comparison avoids setting a value that is already a multiple of 10.
    if (rounded != velmseInterdigitTimeout->GetValue()) velmseInterdigitTimeout->SetValue(rounded);
  });
  connect(cbTarnKCountry, &QComboBox::currentIndexChanged, this, [this](int i) {
    // Index -1 means no selection, which InitControls produces for a country missing from the
    // list. Ignoring it keeps the stored key instead of replacing it with an empty text.
    if (PluginObjectProxy() && i >= 0) Store(ProfileProxy()->Country, cbTarnKCountry->itemData(i).toString());
  });
  connect(cbTarnKTimeZone, &QComboBox::currentIndexChanged, this, [this](int i) {
    // The item data is the offset from GMT in minutes, not the list index, so the stored number
    // does not depend on the selection's position.
    if (PluginObjectProxy() && i >= 0) Store(ProfileProxy()->TimeZone, cbTarnKTimeZone->itemData(i).toInt());
  });
  connect(cbTarnKTransportProtocol, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (PluginObjectProxy() && i >= 0)
      Store(ProfileProxy()->TransportProtocol, TransportType(cbTarnKTransportProtocol->itemData(i).toInt()));
  });
  connect(cbTarnKProxySource, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (!PluginObjectProxy() || i < 0) return;
    // The address and port controls depend on the source, so they are arranged anew when Store
    // answers true. ShowEndPointSource gets the value just stored, which is why the order matters.
    if (Store(ProfileProxy()->Proxy.MainProxySource, ProxySourceEnum(cbTarnKProxySource->itemData(i).toInt())))
      ShowEndPointSource(ProfileProxy()->Proxy.MainProxySource, ProfileProxy()->Proxy.MainProxy,
                         QStringLiteral("Proxy Address"), stTarnKProxyPort, stTarnKProxyAddress, velmseTarnKProxyPort,
                         edTarnKProxyAddress);
  });
  connect(chbTarnKRegWithBcpProxy, &QCheckBox::toggled, this, [this](bool on) {
    // The enabled state follows the box even without a proxy, and storing waits for one. The casts
    // give the braced list a single element type, which the loop needs.
    for (QWidget* w : {static_cast<QWidget*>(stTarnKBcpProxy), static_cast<QWidget*>(edTarnKBcpProxy),
                       static_cast<QWidget*>(stTarnKBcpProxyPort), static_cast<QWidget*>(velmseTarnKBcpProxyPort)})
      w->setEnabled(on);
    if (PluginObjectProxy()) Store(ProfileProxy()->Proxy.UseBackupProxy, on);
  });
  connect(chbTarnKEnableDHCP, &QCheckBox::toggled, this, [this](bool on) {
    // The proxy test must stand first: EnableNet and the field access both dereference
    // ProfileProxy(), which is null when no proxy is attached.
    if (PluginObjectProxy() && Store(ProfileProxy()->DHCP, on)) EnableNet();
  });
  // One connection covers both buttons, because in an exclusive pair choosing the other one
  // toggles this one as well.
  connect(rbTarnKFromDHCP_TFTPServer, &QRadioButton::toggled, this, [this] { TftpClick(); });
  connect(chbTarnKEnableVLAN, &QCheckBox::toggled, this, [this](bool on) {
    pnlTarnKVLAN->setEnabled(on);
    if (PluginObjectProxy()) Store(ProfileProxy()->VLAN_Support, on);
  });
  // The gateway is kept as a 32-bit number and the other addresses as text, so the field type is
  // left open and the matching velmipAddrChange is chosen at compile time.
  auto address = [this](TCustomVelmIPAddress* a, auto field, const char* setting) {
    connect(a, &TCustomVelmIPAddress::Change, this, [this, a, field, setting] {
      // Unlike the handlers above, the address and mask handlers also stop while SilentMode() is
      // on, so nothing is passed to the helper during that time.
      if (SilentMode() || !PluginObjectProxy()) return;
      Helper()->velmipAddrChange(a, field(ProfileProxy()), QString::fromLatin1(setting), true);
    });
  };
  address(velmipTarnKGateway, [](P* p) -> std::uint32_t& { return p->IP_Settings.Gateway; }, "Default Gateway IP address");
  address(velmipTarnKDNS, [](P* p) -> QString& { return p->IP_Settings.DNS; }, "DNS IP address");
  address(velmipTarnKNTP, [](P* p) -> QString& { return p->IP_Settings.NTP; }, "NTP Server IP address");
  address(velmipTarnKTFTPServer, [](P* p) -> QString& { return p->IP_Settings.TFTPAddress; }, "TFTP Server IP address");
  connect(velmimTarnKSubnetMask, &TCustomVelmIPMask::Change, this, [this] {
    if (SilentMode() || !PluginObjectProxy()) return;
    Helper()->velmimMaskChange(velmimTarnKSubnetMask, ProfileProxy()->IP_Settings.SubnetMask,
                               QStringLiteral("LAN Subnet mask"), false);
  });
}

// Answers null while no proxy is attached, so callers test PluginObjectProxy() or the result
// first. A proxy of another class is a programming error and raises an exception instead of being
// treated as absent.
TTarnKProfileProxy* TTarnKProfileFrame::ProfileProxy() const {
  if (!PluginObjectProxy()) return nullptr;
  auto* p = dynamic_cast<TTarnKProfileProxy*>(PluginObjectProxy());
  if (!p) throw std::logic_error("Assertion failure");
  return p;
}

const TProfileProxyClass* TTarnKProfileFrame::GetProfileProxyClass() const { return TarnKProfileProxyClass(); }

// Handles the two messages about the active tab and passes the rest to the base class. Message 4
// reads the path of the active tab and message 5 selects a tab by such a path.
bool TTarnKProfileFrame::PerformMessage(std::uint32_t message, std::uintptr_t params, std::uintptr_t* output) {
  if (message == 4) {
    // The new cell travels as an integer in output and from then on is the receiver's to hand
    // back. Without an output no cell is made, since nobody could release it.
    if (output) *output = reinterpret_cast<std::uintptr_t>(DLLStrSet(GetActiveTabPath(pcSettings).toUtf8()));
    return true;
  }
  if (message == 5) {
    // Here params is the address of a wide text borrowed from the caller, while message 4 answers
    // with an 8-bit cell. Zero stands for an empty path.
    const QString path = params ? DLLStrGetWide(reinterpret_cast<const char16_t*>(params)) : QString();
    const bool ok = SetActiveTabPath(pcSettings, path);
    // Success is reported twice, in output and as the return value, so a caller that passes no
    // output still learns it.
    if (output) *output = ok ? 1 : 0;
    return ok;
  }
  return TTarnProfileFrame::PerformMessage(message, params, output);
}

// Fills the choice lists and attaches to each item the value that the profile stores. The items
// are appended without clearing, so a second call would list them twice. The first item added to
// an empty box selects itself and fires the handler, which has no effect while no proxy is
// attached.
void TTarnKProfileFrame::StartupControls() {
  TTarnProfileFrame::StartupControls();
  for (const auto& c : tarnk_frames::kCountries) cbTarnKCountry->addItem(QLatin1String(c[1]), QLatin1String(c[0]));
  // For example i = 7 gives -720 + 420 = -300 minutes, the entry GMT-05:00 Eastern Time.
  for (int i = 0; i < 25; ++i) cbTarnKTimeZone->addItem(QLatin1String(tarnk_frames::kZones[i]), -720 + 60 * i);
  // The enum value goes into the item data, so the order shown here is free and need not follow
  // the enum.
  cbTarnKTransportProtocol->addItem(QStringLiteral("TCP"), int(TCP));
  cbTarnKTransportProtocol->addItem(QStringLiteral("UDP"), int(UDP));
  cbTarnKTransportProtocol->addItem(QStringLiteral("TLS"), int(TLS));
  const QStringList sources{"Velm Address", "Specified Address", "Domain"};
  // Here the position itself becomes the data, and the handler casts it to ProxySourceEnum. The
  // order of the texts must therefore match the enum values 0, 1 and 2.
  for (int i = 0; i < sources.size(); ++i) cbTarnKProxySource->addItem(sources[i], i);
  pcSettings->setCurrentIndex(0);
}

// Copies the proxy into the controls and needs one to be attached, as p is used without a test.
// Setting a control can fire its handler, which writes to the proxy, so each control has to be
// loaded from the same field that its handler stores. A crossed pair would overwrite one setting
// with another.
void TTarnKProfileFrame::InitControls() {
  TTarnProfileFrame::InitControls();
  TTarnKProfileProxy* p = ProfileProxy();
  edTarnKSWVersion->setText(p->SWVersion);
  // An unknown key gives index -1 and an empty selection. The handler ignores -1, so the profile
  // keeps its value until the administrator picks another.
  cbTarnKCountry->setCurrentIndex(cbTarnKCountry->findData(p->Country));
  cbTarnKTimeZone->setCurrentIndex(cbTarnKTimeZone->findData(p->TimeZone));
  chbTarnKDaylightAdjust->setChecked(p->Adjust4DayLightSavings);
  chbTarnKAllowG729->setChecked(p->Allow_G_729);
  chbTarnKG729SilentSuppr->setChecked(p->G_729_Silence_Sup);
  velmseTarnKRingTone->SetValue(p->RingTone);
  chbTarnKEnablePaging->setChecked(p->SupportsPage);
  velmseInterdigitTimeout->SetValue(p->InterdigitTimeout);
  cbTarnKProxySource->setCurrentIndex(cbTarnKProxySource->findData(int(p->Proxy.MainProxySource)));
  edTarnKProxyAddress->setText(p->Proxy.MainProxy.URI);
  velmseTarnKProxyPort->SetValue(p->Proxy.MainProxy.Port);
  // Called directly because the box fires no change when the index stays the same, for instance
  // when two profiles in a row use the same source but different addresses.
  ShowEndPointSource(p->Proxy.MainProxySource, p->Proxy.MainProxy, QStringLiteral("Proxy Address"), stTarnKProxyPort,
                     stTarnKProxyAddress, velmseTarnKProxyPort, edTarnKProxyAddress);
  cbTarnKTransportProtocol->setCurrentIndex(cbTarnKTransportProtocol->findData(int(p->TransportProtocol)));
  velmseTarnKReceivePort->SetValue(p->ReceivePort);
  chbTarnKRegWithBcpProxy->setChecked(p->Proxy.UseBackupProxy);
  edTarnKBcpProxy->setText(p->Proxy.BackupProxy.URI);
  velmseTarnKBcpProxyPort->SetValue(p->Proxy.BackupProxy.Port);
  velmseTarnKInviteRetrans->SetValue(p->InviteRetrans);
  velmseTarnKNonInviteRetrans->SetValue(p->NonInviteRetrans);
  chbTarnKEnableDHCP->setChecked(p->DHCP);
  velmimTarnKSubnetMask->SetMask(p->IP_Settings.SubnetMask);
  velmipTarnKGateway->SetIPv4(p->IP_Settings.Gateway);
  velmipTarnKDNS->SetText(p->IP_Settings.DNS);
  velmipTarnKNTP->SetText(p->IP_Settings.NTP);
  edTarnKDomain->setText(p->IP_Settings.Domain);
  velmipTarnKTFTPServer->SetText(p->IP_Settings.TFTPAddress);
  // Any source other than DHCP is shown as a fixed server, so there is no state in which neither
  // button applies.
  const bool fixed = p->IP_Settings.TFTPSource != tftpssDHCP;
  // Of the two calls, the one that passes true decides the pair, since checking a button clears
  // its partner.
  rbTarnKFixedTFTPServer->setChecked(fixed);
  rbTarnKFromDHCP_TFTPServer->setChecked(!fixed);
  velmseTarnKCal_Sig_DSCP->SetValue(p->Call_Sig_DSCP);
  velmseTarnKRTP_DSCP->SetValue(p->RTP_DSCP);
  chbTarnKEnableVLAN->setChecked(p->VLAN_Support);
  // Set directly as well, because toggled does not fire when the box already had this state, and
  // the panel would then keep whatever it had before.
  pnlTarnKVLAN->setEnabled(p->VLAN_Support);
  velmseTarnKVLANTag->SetValue(p->VLAN_Tag);
  velmseTarnKPriorityTag->SetValue(p->Priority_Tag);
  velmseTarnKCallSigVLANTag->SetValue(p->Call_Sign_VLAN_Tag);
  velmseTarnKCallSigPriorityTag->SetValue(p->Call_Sign_Priority_Tag);
  velmseTarnKRTPVLANTag->SetValue(p->RTP_VLAN_Tag);
  velmseTarnKRTPPriorityTag->SetValue(p->RTP_Priority_Tag);
}

// Applies the states that depend on other settings, in an order that matters. On an editable page
// the read-only mark is lifted first and the dependent states come after it. On a read-only page
// the mark is set last, so that none of the calls in between leaves a control open for input.
void TTarnKProfileFrame::EnDisableControls() {
  TTarnProfileFrame::EnDisableControls();
  TTarnKProfileProxy* p = ProfileProxy();
  // No proxy means no settings to derive states from. EnableNet further down would dereference
  // null, so the method ends here.
  if (!p) return;
  const bool readOnly = IsReadOnly();
  if (!readOnly) SetReadOnly(pcSettings, false);
  EnableNet();
  const bool backup = p->Proxy.UseBackupProxy;
  // Repeats what the box's handler does, since that one runs on a change alone and the page-wide
  // call above may have altered these controls.
  for (QWidget* w : {static_cast<QWidget*>(stTarnKBcpProxy), static_cast<QWidget*>(edTarnKBcpProxy),
                     static_cast<QWidget*>(stTarnKBcpProxyPort), static_cast<QWidget*>(velmseTarnKBcpProxyPort)})
    w->setEnabled(backup);
  pnlTarnKVLAN->setEnabled(p->VLAN_Support);
  ShowEndPointSource(p->Proxy.MainProxySource, p->Proxy.MainProxy, QStringLiteral("Proxy Address"), stTarnKProxyPort,
                     stTarnKProxyAddress, velmseTarnKProxyPort, edTarnKProxyAddress);
  if (readOnly) SetReadOnly(pcSettings, true);
}

// With DHCP the fixed network addresses are locked and the TFTP server may come from DHCP; without
// it the reverse holds. A proxy must be attached.
void TTarnKProfileFrame::EnableNet() {
  const bool dhcp = ProfileProxy()->DHCP;
  pnlNetTarnKControls->setEnabled(!dhcp);
  rbTarnKFromDHCP_TFTPServer->setEnabled(dhcp);
  // Without DHCP the button just disabled cannot stay selected. Checking the other one fires
  // toggled, so TftpClick stores the fixed source and opens the address field. Turning DHCP on
  // again makes the choice available but does not bring it back.
  if (!dhcp && rbTarnKFromDHCP_TFTPServer->isChecked()) rbTarnKFixedTFTPServer->setChecked(true);
}

// Runs on both directions of the toggle, so it reads the button's state anew instead of assuming
// which one was chosen.
void TTarnKProfileFrame::TftpClick() {
  const bool fromDHCP = rbTarnKFromDHCP_TFTPServer->isChecked();
  velmipTarnKTFTPServer->setEnabled(!fromDHCP);
  // The focus moves to the address when the administrator has just picked the fixed server and the
  // button holds the focus. When code changes the buttons while the focus is elsewhere, it stays
  // there.
  if (rbTarnKFixedTFTPServer->hasFocus() && !fromDHCP) velmipTarnKTFTPServer->setFocus();
  if (PluginObjectProxy()) Store(ProfileProxy()->IP_Settings.TFTPSource, fromDHCP ? tftpssDHCP : tftpssFixed);
}

// ---- device frame ----

TTarnKDeviceProxy* TTarnKDeviceFrame::DeviceProxy() const {
  if (!PluginObjectProxy()) return nullptr;
  // The same contract as ProfileProxy: null without a proxy, an exception for one of another
  // class.
  auto* p = dynamic_cast<TTarnKDeviceProxy*>(PluginObjectProxy());
  if (!p) throw std::logic_error("Assertion failure");
  return p;
}

const TDeviceProxyClass* TTarnKDeviceFrame::GetDeviceProxyClass() const { return TarnKDeviceProxyClass(); }

namespace tarnk_frames {
// Produces one plain function per frame class with a common signature, which is what a
// TPluginFrameClass can hold. The owner is null at this point because the host parents the frame
// after receiving it.
template <class F>
TPluginFrame* MakeFrame(IPluginFrameContainer* c, IDevicePluginModule* m) {
  return MakePluginFrame<F>(nullptr, c, m);
}
// These objects are constants of static storage, so the pointers returned by the two functions
// below stay valid as long as the library is loaded and are the same on each call.
constexpr TPluginFrameClass kProfileFrame{&MakeFrame<TTarnKProfileFrame>};
constexpr TPluginFrameClass kDeviceFrame{&MakeFrame<TTarnKDeviceFrame>};
}  // namespace tarnk_frames

const TPluginFrameClass* TarnKProfileFrameClass() { return &tarnk_frames::kProfileFrame; }
const TPluginFrameClass* TarnKDeviceFrameClass() { return &tarnk_frames::kDeviceFrame; }

// ---- UI-test wrappers ----

namespace tarnk_frames {

// Sets a control as the administrator would; the answer of the control's operation.
bool SetValue(QWidget* control, const QString& value) {
  // The most specific controls are tried first and whatever is left goes to the generic wrapper.
  // Without this branch a spin or address control would be treated as an ordinary one.
  if (auto* spin = qobject_cast<TVelmSpinEdit*>(control)) {
    bool ok = false;
    const int v = value.toInt(&ok);
    // A text that is not a whole number, such as 12a, is refused before the control is touched.
    if (!ok) return false;
    spin->SetValue(v);
    // Reading the value back tells whether the control took it: if a number outside the range is
    // adjusted or refused, the answer is false.
    return spin->GetValue() == v;
  }
  if (auto* ip = qobject_cast<TCustomVelmIPAddress*>(control)) {
    ip->SetText(value);
    // The profile frame stores an address in response to Change, so the signal is sent explicitly
    // after the text is set.
    emit ip->Change();
    // Compares the exact text, so the answer is false if the control shows the address in another
    // notation than the one given.
    return ip->Text() == value;
  }
  return TUTCGenericWrapper::SetText(control, value);
}

}  // namespace tarnk_frames

// Lets a UI test work on the profile frame by names: UTCCommand opens a tab, UTCSet gives a
// control a value. The names are the tests' vocabulary and differ from the control names, so
// renaming one breaks the scripts that use it.
class TUTCTarnKProfileWrapper : public TUTCFormWrapper {
 public:
  explicit TUTCTarnKProfileWrapper(QWidget* c) : TUTCFormWrapper(TFrameOf{c}) {}
  // The cast gives null when the frame is gone or is of another class. Both operations below use
  // the result directly and so rely on a live profile frame.
  TTarnKProfileFrame* Form() const { return qobject_cast<TTarnKProfileFrame*>(FFrame.data()); }

  int UTCCommand() override {
    TTarnKProfileFrame* f = Form();
    // The pages are looked up by widget and turned into an index at the time of the call, so the
    // tabs can be reordered without changing this list.
    const QList<QPair<QString, QWidget*>> tabs{
        {"General", f->tshGeneral}, {"SIP", f->tshSIP}, {"IP", f->tshIP}, {"VLAN", f->tshVLAN}};
    for (const auto& t : tabs)
      if (t.first == CmdName()) return ChangeTab(f->pcSettings, f->pcSettings->indexOf(t.second));
    // A name that matches no tab is answered with -1; the comparison is exact, including upper and
    // lower case.
    return -1;
  }

  bool UTCSet() override {
    TTarnKProfileFrame* f = Form();
    const QString name = CmdName(), value = P2();
    // The mask control takes a number instead of a text, so it is handled apart from the controls
    // in the tables below.
    if (name == QLatin1String("SubnetMask")) {
      const QStringList parts = value.split(QLatin1Char('.'));
      quint32 m = 0;
      for (int i = 0; i < 4; ++i) m = (m << 8) | (parts.value(i).toUInt() & 0xFF);
      f->velmimTarnKSubnetMask->SetMask(m);
      // Sent by hand so that the frame's handler passes the new mask to the proxy.
      emit f->velmimTarnKSubnetMask->Change();
      return true;
    }
    const QHash<QString, QCheckBox*> checks{{"AdjustSavings", f->chbTarnKDaylightAdjust},
                                            {"AllowG729", f->chbTarnKAllowG729},
                                            {"G729Silence", f->chbTarnKG729SilentSuppr},
                                            {"EnablePaging", f->chbTarnKEnablePaging},
                                            {"SendSyslog", f->ftfSyslogReg->chbSyslogIfNotRegistered},
                                            {"AllowLocation", f->ftfLocOnPhone->chbAllowLocationSpecOnPhone},
                                            {"rbRegisterBackup", f->chbTarnKRegWithBcpProxy},
                                            {"DHCP", f->chbTarnKEnableDHCP},
                                            {"VLANSupport", f->chbTarnKEnableVLAN}};
    // A name that is not in the table yields null and falls through to the next group, so a name
    // must appear in one group only. The first match would hide a later one.
    if (QCheckBox* box = checks.value(name)) return DoCheckBox(box, value) == 0;
    // Selecting either radio button toggles the pair and so runs TftpClick, which stores the
    // source and adjusts the address field.
    if (name == QLatin1String("rbObtain")) return SelectRadioButton(f->rbTarnKFromDHCP_TFTPServer) == 0;
    if (name == QLatin1String("rbTFTP")) return SelectRadioButton(f->rbTarnKFixedTFTPServer) == 0;
    // The controls have different classes and are kept here as plain widgets;
    // tarnk_frames::SetValue finds out the real class. A new control of a class it handles needs
    // just one more entry.
    const QHash<QString, QWidget*> texts{{"SoftwareVers", f->edTarnKSWVersion},
                                         {"Country", f->cbTarnKCountry},
                                         {"TimeZone", f->cbTarnKTimeZone},
                                         {"RingTone", f->velmseTarnKRingTone},
                                         {"Dialing", f->velmseInterdigitTimeout},
                                         {"ProxySource", f->cbTarnKProxySource},
                                         {"ProxyAddress", f->edTarnKProxyAddress},
                                         {"ProxyPort", f->velmseTarnKProxyPort},
                                         {"TransportProtocol", f->cbTarnKTransportProtocol},
                                         {"ReceivePort", f->velmseTarnKReceivePort},
                                         {"BackupProxy", f->edTarnKBcpProxy},
                                         {"BackupProxyPort", f->velmseTarnKBcpProxyPort},
                                         {"InviteRetransmiss", f->velmseTarnKInviteRetrans},
                                         {"NonInviteRetransmiss", f->velmseTarnKNonInviteRetrans},
                                         {"DefGateway", f->velmipTarnKGateway},
                                         {"DNS", f->velmipTarnKDNS},
                                         {"Domain", f->edTarnKDomain},
                                         {"NTPServer", f->velmipTarnKNTP},
                                         {"EditTFTP", f->velmipTarnKTFTPServer},
                                         {"CallSignalling", f->velmseTarnKCal_Sig_DSCP},
                                         {"RTP", f->velmseTarnKRTP_DSCP},
                                         {"VLANtag", f->velmseTarnKVLANTag},
                                         {"PriorityTag", f->velmseTarnKPriorityTag},
                                         {"CallVLANtag", f->velmseTarnKCallSigVLANTag},
                                         {"CallPriorityTag", f->velmseTarnKCallSigPriorityTag},
                                         {"RTPVLANtag", f->velmseTarnKRTPVLANTag},
                                         {"RTPPriorityTag", f->velmseTarnKRTPPriorityTag}};
    QWidget* control = texts.value(name);
    // An unknown name gives a null control and the answer false, with nothing changed.
    return control && tarnk_frames::SetValue(control, value);
  }
};

// The counterpart for the device frame. It has no tabs and so adds no command of its own, just the
// setting of values.
class TUTCTarnKDeviceWrapper : public TUTCFormWrapper {
 public:
  explicit TUTCTarnKDeviceWrapper(QWidget* c) : TUTCFormWrapper(TFrameOf{c}) {}
  bool UTCSet() override {
    auto* f = qobject_cast<TTarnKDeviceFrame*>(FFrame.data());
    const QString name = CmdName();
    // Any answer but -1 counts as done here, while the profile wrapper accepts 0 alone for its
    // check boxes.
    if (name == QLatin1String("UseMACAsID")) return DoCheckBox(f->cbIDLinkedToMAC, P2()) != -1;
    const QHash<QString, QWidget*> texts{{"DeviceID", f->edUniqueID},
                                         {"MAC", f->edMACAddress},
                                         {"IP", f->velmipIP},
                                         {"Password", f->edProxyPassword},
                                         {"Profile2", f->cbProfile}};
    QWidget* control = texts.value(name);
    return control && tarnk_frames::SetValue(control, P2());
  }
};

namespace tarnk_frames {
// The registry takes plain function pointers, so each wrapper class needs a small function that
// constructs it.
TUTCFormWrapper* MakeProfileWrapper(QWidget* c) { return new TUTCTarnKProfileWrapper(c); }
TUTCFormWrapper* MakeDeviceWrapper(QWidget* c) { return new TUTCTarnKDeviceWrapper(c); }
}  // namespace tarnk_frames

// Ties each frame class, identified by its Qt meta-object, to the function that makes its wrapper.
// A frame class added later needs an entry here and the same one in UnregisterTarnKWrappers.
void RegisterTarnKWrappers() {
  RegisterFormWrapper(&TTarnKProfileFrame::staticMetaObject, &tarnk_frames::MakeProfileWrapper);
  RegisterFormWrapper(&TTarnKDeviceFrame::staticMetaObject, &tarnk_frames::MakeDeviceWrapper);
}

// Removes the same pairs that RegisterTarnKWrappers added and has to run before the library is
// unloaded. The registered functions and meta-objects lie inside the library, so an entry left
// behind would point to memory that is gone.
void UnregisterTarnKWrappers() {
  UnregisterFormWrapper(&TTarnKProfileFrame::staticMetaObject, &tarnk_frames::MakeProfileWrapper);
  UnregisterFormWrapper(&TTarnKDeviceFrame::staticMetaObject, &tarnk_frames::MakeDeviceWrapper);
}
