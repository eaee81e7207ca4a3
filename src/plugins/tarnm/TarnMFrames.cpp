/*
 * Builds and runs the settings pages of the phone family: a tabbed frame for a profile and a
 * smaller one for a single device, plus one frame class per model. Constructors only create
 * widgets, StartupControls connects them, and InitControls fills them from the settings object
 * behind the current proxy. User edits travel back through the change handlers, which write the
 * settings and then call ValidateSetModified. SilentMode and FFilling mark fills made by the
 * program, so that they are not taken for edits. The tables at the end map a model number to its
 * frame classes.
 */
#include "TarnMFrames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "DPFrameHelper.h"
#include "DPUtils.h"
#include "ProvisioningSettingsFrame.h"
#include "RegistrationLinesFrame.h"
#include "TarnMKeyProvisioningFrame.h"
#include "TarnMConfigManager.h"
#include "TarnMDeviceCustomSettingsDlg.h"
#include "VelmnetworkRedundancyFrame.h"
#include "VoiceCodecsSettingsFrame.h"
#include "grid/DisplayControls.h"
#include "grid/VedavoGrid.h"
#include "grid/VelmIPAddress.h"
#include "grid/VelmSpin.h"
#include "plugins/sdk/DLLStr.h"
#include "qtvcl/CodePage1252.h"
#include "qtvcl/DialogRunner.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

using VelmGrid::TCustomVelmIPAddress;
using VelmGrid::TVelmSpinEdit;

namespace {

// The settings hold UTF-8 in std::string and the widgets hold QString; q and s convert between the
// two wherever a value crosses over.
QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& v) { return v.toStdString(); }

// Each item carries its own position as data, so a setting stored as 0, 1, 2 and so on can be
// shown with setIndex and read back with value. The order of the items is therefore part of the
// stored format: a new item belongs at the end.
QComboBox* choice(QWidget* parent, const char* name, const QStringList& items) {
  auto* c = new QComboBox(parent);
  c->setObjectName(QLatin1String(name));
  for (int i = 0; i < items.size(); ++i) c->addItem(items[i], i);
  return c;
}

TVelmSpinEdit* spin(QWidget* parent, const char* name, int lo, int hi) {
  auto* e = new TVelmSpinEdit(parent);
  e->setObjectName(QLatin1String(name));
  e->SetMinValue(lo);
  e->SetMaxValue(hi);
  return e;
}

// A captioned divider and the form box under it, appended to the page (or inserted at the index).
QWidget* section(QVBoxLayout* page, QWidget* parent, const QString& caption, int at = -1) {
  auto* divider = new VelmGrid::TVelmDivider(parent);
  divider->SetCaption(caption);
  divider->setMinimumHeight(divider->CaptionLabel()->sizeHint().height() + 6);
  // A negative index makes insertWidget append. With an index, the divider takes that place and
  // the box the next one: at = 2 puts the divider at 2 and its box at 3, and moves what stood
  // there further down.
  page->insertWidget(at, divider);
  auto* box = new QWidget(parent);
  new QFormLayout(box);
  page->insertWidget(at < 0 ? -1 : at + 1, box);
  return box;
}
// The cast is unchecked, so the box must be one made by section, whose layout is a QFormLayout.
void row(QWidget* box, const QString& label, QWidget* w) { static_cast<QFormLayout*>(box->layout())->addRow(label, w); }

// Selects by item data, not by position. A value that no item carries gives -1 from findData and
// leaves the combo box without a selection, which value then reports as 0. Callers that must keep
// an unlisted setting test currentIndex first.
void setIndex(QComboBox* c, int value) { c->setCurrentIndex(c->findData(value)); }
int value(QComboBox* c) { return c->currentIndex() < 0 ? 0 : c->currentData().toInt(); }

}  // namespace

QString TarnMConfigKindName(TTarnMConfigKind k) {
  return k == ckAuto ? QStringLiteral("System generated configuration data - Read only")
                           : QStringLiteral("Custom configuration data");
}

// Replaces secrets by asterisks, line by line. A value is hidden when its key looks like a
// password or when it stands in a section whose name does: "user_pwd = 1234" becomes "user_pwd =
// ********". Other lines are searched for a login inside an address.
QString MaskConfigPasswords(const QString& text) {
  static const QRegularExpression key(QStringLiteral("password|passwd|pwd|psw"), QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression login(QStringLiteral("(://[^:/@\\s]+:)[^@\\s]+@"));
  const QString mask = QStringLiteral("********");
  QStringList lines = text.split(QLatin1Char('\n'));
  // Holds from one section header to the next, so keys with harmless names are hidden too while
  // they belong to a password section.
  bool secretSection = false;
  for (QString& line : lines) {
    const QString t = line.trimmed();
    if (t.startsWith(QLatin1Char('['))) {  // a section: every value of a password section is secret
      secretSection = key.match(t).hasMatch();
      continue;
    }
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq >= 0 && (secretSection || key.match(line.left(eq)).hasMatch())) {
      int start = eq + 1;
      while (start < line.size() && line[start] == QLatin1Char(' ')) ++start;
      // The blanks after the equals sign are kept and the whole rest of the line is replaced, a
      // closing CR included. The callers turn CR LF into LF after this call, and the join below
      // ends the line with LF anyway. The mask has a fixed length, so it does not show how long
      // the value is.
      if (start < line.size()) line = line.left(start) + mask;
      continue;
    }
    line.replace(login, QStringLiteral("\\1") + mask + QStringLiteral("@"));
  }
  return lines.join(QLatin1Char('\n'));
}

namespace {
// The device frame's helper: the framework's edit checks, nothing more.
class TTarnMBaseFrameHelper : public TFrameHelper {
 public:
  using TFrameHelper::TFrameHelper;
};
// Both factories give a TFrameHelper or a class derived from it. The change handlers of the two
// frames cast Helper() to TFrameHelper without a check, so a replacement must keep that base.
std::unique_ptr<TBasicFrameHelper> make_helper(TPluginFrame* f) { return std::make_unique<TFrameHelper>(f); }
std::unique_ptr<TBasicFrameHelper> make_device_helper(TPluginFrame* f) {
  return std::make_unique<TTarnMBaseFrameHelper>(f);
}
}  // namespace

TFrameHelperClass TTarnMBaseProfileFrame::GetFrameHelperClass() const { return &make_helper; }
TFrameHelperClass TTarnMBaseDeviceFrame::GetFrameHelperClass() const { return &make_device_helper; }

// The upper bound is exclusive, so the result lies between 100000 and 999999: six digits with no
// leading zero. The numbers come from the random source of the operating system.
QString TarnMGeneratedPassword() {
  return QString::number(QRandomGenerator::system()->bounded(100000, 1000000));
}

// ---- profile frame ----

TTarnMBaseProfileFrame::TTarnMBaseProfileFrame(QWidget* owner, IPluginFrameContainer* container,
                                               IDevicePluginModule* module)
    : TPluginProfileFrame(owner, container, module) {
  // Creates the widgets and their ranges but reads no settings, since the proxy's values arrive
  // with InitControls. Some lists stay empty here because their entries depend on the model or the
  // system. Derived frames may add widgets to the finished pages in their own constructors.
  auto* layout = new QVBoxLayout(this);
  pcTabs = new QTabWidget(this);
  pcTabs->setObjectName(QStringLiteral("pcTabs"));
  layout->addWidget(pcTabs, 1);

  auto page = [this](const QString& title) {
    auto* w = new QWidget(pcTabs);
    auto* l = new QVBoxLayout(w);
    pcTabs->addTab(w, title);
    return std::make_pair(w, l);
  };

  auto [general, gl] = page(QStringLiteral("General"));
  QWidget* blf = section(gl, general, QStringLiteral("Busy Lamp Field"));
  auto* blfPeriod = new QWidget(blf);
  auto* blfLayout = new QHBoxLayout(blfPeriod);
  blfLayout->setContentsMargins(0, 0, 0, 0);
  velmseBLF = spin(blfPeriod, "velmseBLF", 120, 65535);
  blfLayout->addWidget(velmseBLF);
  blfLayout->addWidget(new QLabel(QStringLiteral("seconds"), blfPeriod));
  blfLayout->addStretch(1);
  row(blf, QStringLiteral("BLF Subscription Period"), blfPeriod);
  QWidget* admin = section(gl, general, QStringLiteral("Phone Administration"));
  edLocalUserPass = new QLineEdit(admin);
  edLocalUserPass->setObjectName(QStringLiteral("edLocalUserPass"));
  edLocalAdminPass = new QLineEdit(admin);
  edLocalAdminPass->setObjectName(QStringLiteral("edLocalAdminPass"));
  for (QLineEdit* e : {edLocalUserPass, edLocalAdminPass}) e->setEchoMode(QLineEdit::Password);
  row(admin, QStringLiteral("Local User Password"), edLocalUserPass);
  row(admin, QStringLiteral("Local Administrator Password"), edLocalAdminPass);
  QWidget* misc = section(gl, general, QStringLiteral("Miscellaneous"));
  cbMuteIntercom = choice(misc, "cbMuteIntercom", sNoYes);
  cbAutoIntercom = choice(misc, "cbAutoIntercom", sNoYes);
  cbMissedCallInd = choice(misc, "cbMissedCallInd", sDisEn);
  cbDisableDND = choice(misc, "cbDisableDND", sNoYes);
  cbSendSyslog = choice(misc, "cbSendSyslog", sNoYes);
  row(misc, QStringLiteral("Mute Intercom calls"), cbMuteIntercom);
  row(misc, QStringLiteral("Auto-answer Intercom calls"), cbAutoIntercom);
  row(misc, QStringLiteral("Missed call indicator"), cbMissedCallInd);
  row(misc, QStringLiteral("Disable DND key on the phone"), cbDisableDND);
  row(misc, QStringLiteral("Send Syslog event when device is not registered with the Velm"), cbSendSyslog);
  // Left empty because the choices differ between models; FillBacklight adds them. The combo box
  // has to stay in a form made by section, as its row is shown and hidden through that layout.
  cbBacklight = new QComboBox(misc);
  cbBacklight->setObjectName(QStringLiteral("cbBacklight"));
  row(misc, QStringLiteral("Backlight"), cbBacklight);
  QWidget* firmware = section(gl, general, QStringLiteral("Firmware"));
  cbROMProtocol = choice(firmware, "cbROMProtocol", {QStringLiteral("None"), QStringLiteral("TFTP"), QStringLiteral("HTTP"),
                                                     QStringLiteral("HTTPS")});
  row(firmware, QStringLiteral("Download protocol"), cbROMProtocol);
  auto* server = new QWidget(firmware);
  auto* serverLayout = new QHBoxLayout(server);
  serverLayout->setContentsMargins(0, 0, 0, 0);
  rbROMVelm = new QRadioButton(QStringLiteral("Velm"), server);
  rbROMVelm->setObjectName(QStringLiteral("rbROMVelm"));
  rbROMCustom = new QRadioButton(QStringLiteral("Custom"), server);
  rbROMCustom->setObjectName(QStringLiteral("rbROMCustom"));
  serverLayout->addWidget(rbROMVelm);
  serverLayout->addWidget(rbROMCustom);
  serverLayout->addStretch(1);
  row(firmware, QStringLiteral("Server"), server);
  cbROMVelmIP = new QComboBox(firmware);
  cbROMVelmIP->setObjectName(QStringLiteral("cbROMVelmIP"));
  row(firmware, QStringLiteral("address"), cbROMVelmIP);
  auto* file = new QWidget(firmware);
  auto* fileLayout = new QHBoxLayout(file);
  fileLayout->setContentsMargins(0, 0, 0, 0);
  cbROMFile = new QComboBox(file);
  cbROMFile->setObjectName(QStringLiteral("cbROMFile"));
  // Editable, so a file name can be entered that the system's list does not contain. What counts
  // is therefore the text, not the selected item.
  cbROMFile->setEditable(true);
  btnROMRefresh = new QPushButton(QStringLiteral("Refresh"), file);
  btnROMRefresh->setObjectName(QStringLiteral("btnROMRefresh"));
  fileLayout->addWidget(cbROMFile, 1);
  fileLayout->addWidget(btnROMRefresh);
  row(firmware, QStringLiteral("filename"), file);
  auto* custom = new QWidget(firmware);
  auto* customLayout = new QHBoxLayout(custom);
  customLayout->setContentsMargins(0, 0, 0, 0);
  lblROMPrefix = new QLabel(custom);
  lblROMPrefix->setObjectName(QStringLiteral("lblROMPrefix"));
  edROMCustomUrl = new QLineEdit(custom);
  edROMCustomUrl->setObjectName(QStringLiteral("edROMCustomUrl"));
  customLayout->addWidget(lblROMPrefix);
  customLayout->addWidget(edROMCustomUrl, 1);
  row(firmware, QStringLiteral("URL"), custom);
  gl->addStretch(1);

  auto [regional, rl] = page(QStringLiteral("Regional"));
  QWidget* reg = section(rl, regional, QStringLiteral("Regional"));
  QStringList languages, countries, timeFormats;
  for (int i = 0; i < kTarnMLanguageCount; ++i) languages << q(TarnMLanguageName(i));
  for (int i = 0; i < kTarnMCountryCount; ++i) countries << q(TarnMCountryName(i));
  for (int i = 0; i < 2; ++i) timeFormats << q(TarnMTimeFormatName(i));
  cbLanguage = choice(reg, "cbLanguage", languages);
  cbDialTone = choice(reg, "cbDialTone", countries);
  cbTimeFormat = choice(reg, "cbTimeFormat", timeFormats);
  cbTimeZone = new QComboBox(reg);
  cbTimeZone->setObjectName(QStringLiteral("cbTimeZone"));
  cbDateFormat = new QComboBox(reg);
  cbDateFormat->setObjectName(QStringLiteral("cbDateFormat"));
  row(reg, QStringLiteral("Language"), cbLanguage);
  row(reg, QStringLiteral("Dial Tone"), cbDialTone);
  row(reg, QStringLiteral("Time Format"), cbTimeFormat);
  row(reg, QStringLiteral("Time Zone"), cbTimeZone);
  row(reg, QStringLiteral("Date Format"), cbDateFormat);
  rl->addStretch(1);

  auto [sip, sl] = page(QStringLiteral("SIP"));
  RegLinesFrame = new TRegLinesFrame(sip);
  sl->addWidget(RegLinesFrame, 1);

  auto [ip, il] = page(QStringLiteral("IP && Provisioning"));
  QWidget* servers = section(il, ip, QStringLiteral("Servers"));
  edNTP = new QLineEdit(servers);
  edNTP->setObjectName(QStringLiteral("edNTP"));
  velmipPrDNS = new TCustomVelmIPAddress(servers);
  velmipPrDNS->setObjectName(QStringLiteral("velmipPrDNS"));
  velmipSecDNS = new TCustomVelmIPAddress(servers);
  velmipSecDNS->setObjectName(QStringLiteral("velmipSecDNS"));
  row(servers, QStringLiteral("NTP Server"), edNTP);
  row(servers, QStringLiteral("Primary DNS"), velmipPrDNS);
  row(servers, QStringLiteral("Secondary DNS"), velmipSecDNS);
  QWidget* lan = section(il, ip, QStringLiteral("LAN"));
  chbDHCP = new QCheckBox(QStringLiteral("DHCP"), lan);
  chbDHCP->setObjectName(QStringLiteral("chbDHCP"));
  velmipDefGateway = new TCustomVelmIPAddress(lan);
  velmipDefGateway->setObjectName(QStringLiteral("velmipDefGateway"));
  velmipSubnetMask = new TCustomVelmIPAddress(lan);
  velmipSubnetMask->setObjectName(QStringLiteral("velmipSubnetMask"));
  row(lan, QString(), chbDHCP);
  row(lan, QStringLiteral("Default Gateway"), velmipDefGateway);
  row(lan, QStringLiteral("Subnet mask"), velmipSubnetMask);
  ProvisioningFrame = new TProvisioningFrame(ip);
  il->addWidget(ProvisioningFrame);
  auto* preview = new QHBoxLayout;
  lblURLPreview = new QLabel(QStringLiteral("URL preview"), ip);
  lblURLPreview->setObjectName(QStringLiteral("lblURLPreview"));
  edURLPreview = new QLineEdit(ip);
  edURLPreview->setObjectName(QStringLiteral("edURLPreview"));
  edURLPreview->setReadOnly(true);
  lblURLPreview->setBuddy(edURLPreview);
  preview->addWidget(lblURLPreview);
  preview->addWidget(edURLPreview, 1);
  il->addLayout(preview);
  il->addStretch(1);

  auto [audio, al] = page(QStringLiteral("Audio && RTP"));
  QWidget* qos = section(al, audio, QStringLiteral("Quality of Service: ToS/Diffserv"));
  cbRTPDSCP = new QComboBox(qos);
  cbRTPDSCP->setObjectName(QStringLiteral("cbRTPDSCP"));
  cbSIPDSCP = new QComboBox(qos);
  cbSIPDSCP->setObjectName(QStringLiteral("cbSIPDSCP"));
  row(qos, QStringLiteral("RTP DSCP"), cbRTPDSCP);
  row(qos, QStringLiteral("SIP DSCP"), cbSIPDSCP);
  QWidget* dtmf = section(al, audio, QStringLiteral("DTMF for RTP"));
  // "Inband" first; each item carries whether DTMF goes inband.
  cbDTMF = new QComboBox(dtmf);
  cbDTMF->setObjectName(QStringLiteral("cbDTMF"));
  cbDTMF->addItem(QStringLiteral("Inband"), 1);
  cbDTMF->addItem(QStringLiteral("RFC 2833"), 0);
  row(dtmf, QString(), cbDTMF);
  QWidget* amisc = section(al, audio, QStringLiteral("Miscellaneous"));
  cbEarlyMedia = choice(amisc, "cbEarlyMedia", sDisEn);
  cbPagingInterrupt = choice(amisc, "cbPagingInterrupt", sNoYes);
  cbCallWaitingTone = choice(amisc, "cbCallWaitingTone", sDisEn);
  row(amisc, QStringLiteral("Early Media"), cbEarlyMedia);
  row(amisc, QStringLiteral("Allow paging to interrupt active calls"), cbPagingInterrupt);
  row(amisc, QStringLiteral("Call waiting tone"), cbCallWaitingTone);
  QWidget* rings = section(al, audio, QStringLiteral("Ring tones"));
  QStringList ringNames;
  for (int i = 0; i < kTarnMRingCount; ++i) ringNames << q(TarnMRingName(i));
  cbIntRing = choice(rings, "cbIntRing", ringNames);
  cbExtRing = choice(rings, "cbExtRing", ringNames);
  row(rings, QStringLiteral("Internal Calls"), cbIntRing);
  row(rings, QStringLiteral("External Calls"), cbExtRing);
  CodecsFrame = new TVoiceCodecsSettingsFrame(audio);
  al->addWidget(CodecsFrame, 1);

  auto [vlan, vl] = page(QStringLiteral("VLAN"));
  QWidget* lanPort = section(vl, vlan, QStringLiteral("LAN Port"));
  chbVLAN_LAN = new QCheckBox(QStringLiteral("Enable VLAN support"), lanPort);
  chbVLAN_LAN->setObjectName(QStringLiteral("chbVLAN_LAN"));
  velmseVLANId_LAN = spin(lanPort, "velmseVLANId_LAN", 1, 4096);
  cbCoS_LAN = new QComboBox(lanPort);
  row(lanPort, QString(), chbVLAN_LAN);
  row(lanPort, QStringLiteral("VLAN ID"), velmseVLANId_LAN);
  row(lanPort, QStringLiteral("Class of Service (CoS)"), cbCoS_LAN);
  QWidget* pcPort = section(vl, vlan, QStringLiteral("PC Port"));
  chbVLAN_PC = new QCheckBox(QStringLiteral("Enable VLAN support"), pcPort);
  chbVLAN_PC->setObjectName(QStringLiteral("chbVLAN_PC"));
  velmseVLANId_PC = spin(pcPort, "velmseVLANId_PC", 1, 4096);
  cbCoS_PC = new QComboBox(pcPort);
  row(pcPort, QString(), chbVLAN_PC);
  row(pcPort, QStringLiteral("VLAN ID"), velmseVLANId_PC);
  row(pcPort, QStringLiteral("Class of Service (CoS)"), cbCoS_PC);
  QWidget* lldp = section(vl, vlan, QStringLiteral("LLDP"));
  chbLLDP = new QCheckBox(QStringLiteral("Enable LLDP support"), lldp);
  chbLLDP->setObjectName(QStringLiteral("chbLLDP"));
  velmseLLDPInterval = spin(lldp, "velmseLLDPInterval", 1, 3600);
  row(lldp, QString(), chbLLDP);
  row(lldp, QStringLiteral("Packet Interval"), velmseLLDPInterval);
  vl->addStretch(1);

  auto [keys, kl] = page(QStringLiteral("Keys"));
  KeysFrame = new TTarnMKeyProvisioningFrm(keys);
  kl->addWidget(KeysFrame, 1);

  // This must remain the last tab. The tab handler in StartupControls and the loop in
  // EnDisableControls both recognise it as count() - 1, so a page added after it would be mistaken
  // for it.
  auto [adv, advl] = page(QStringLiteral("Advanced"));
  auto* top = new QHBoxLayout;
  cbConfigKind = new QComboBox(adv);
  cbConfigKind->setObjectName(QStringLiteral("cbConfigKind"));
  cbConfigKind->addItem(TarnMConfigKindName(ckAuto), int(ckAuto));
  cbConfigKind->addItem(TarnMConfigKindName(ckManual), int(ckManual));
  chbShowPasswords = new QCheckBox(QStringLiteral("Show passwords"), adv);
  chbShowPasswords->setObjectName(QStringLiteral("chbShowPasswords"));
  top->addWidget(cbConfigKind, 1);
  top->addWidget(chbShowPasswords);
  advl->addLayout(top);
  memoConfig = new QPlainTextEdit(adv);
  memoConfig->setObjectName(QStringLiteral("memoConfig"));
  advl->addWidget(memoConfig, 1);

  // A child of the frame itself, below the tabs, so it stays in view whichever tab is open. The
  // loop over the pages in EnDisableControls does not reach it, which is why it is handled there
  // by its own call.
  RedundancyFrame = new TfrmVelmnetworkRedundancy(this);
  layout->addWidget(RedundancyFrame);
}

// The cast is unchecked and relies on GetProfileProxyClass of the model frames naming a proxy
// class of this family.
TTarnMProfileProxy* TTarnMBaseProfileFrame::GetProfileProxy() const {
  return static_cast<TTarnMProfileProxy*>(ProfileProxy());
}
// Null while the frame has no proxy, so code that can run without a profile has to test the
// result.
TTarnMProfileSettings* TTarnMBaseProfileFrame::Settings() const {
  TTarnMProfileProxy* p = GetProfileProxy();
  return p ? p->Settings() : nullptr;
}

// A profile is locked by the frame's flag, by being the default profile, or by a container that
// allows no changes. Every write path checks this as well as the disabled controls.
bool TTarnMBaseProfileFrame::FrameReadOnly() const {
  TTarnMProfileProxy* p = GetProfileProxy();
  return HasFlag(pffReadOnly) || (p && p->IsDefault) || !DPS_CanModify(Container());
}

// Connects the widgets to their handlers and fills the lists that do not depend on the profile.
// The DSCP and CoS lists are filled before the connections exist, so filling them sets off no
// handler.
void TTarnMBaseProfileFrame::StartupControls() {
  FillDSCP(cbRTPDSCP);
  FillDSCP(cbSIPDSCP);
  FillCoS(cbCoS_LAN);
  FillCoS(cbCoS_PC);
  // Collects the combo boxes by search, so those that a derived frame added in its constructor are
  // connected to Changed as well. Left out are the ones inside frames with a callback of their
  // own, the view switch, which changes no setting, and the firmware boxes, which go through
  // FirmwareChanged.
  for (QComboBox* c : findChildren<QComboBox*>())
    if (c != cbConfigKind && c->parent() != ProvisioningFrame && !RedundancyFrame->isAncestorOf(c) &&
        !ProvisioningFrame->isAncestorOf(c) && !RegLinesFrame->isAncestorOf(c) && !KeysFrame->isAncestorOf(c) &&
        c != cbROMProtocol &&
        c != cbROMVelmIP && c != cbROMFile)
      connect(c, &QComboBox::currentIndexChanged, this, [this, c] { Changed(c); });
  for (QComboBox* c : {cbROMProtocol, cbROMVelmIP})
    connect(c, &QComboBox::currentIndexChanged, this, [this, c] { FirmwareChanged(c); });
  // The text signal is used because the box is editable: typing a name need not change the index.
  connect(cbROMFile, &QComboBox::currentTextChanged, this, [this] { FirmwareChanged(cbROMFile); });
  connect(edROMCustomUrl, &QLineEdit::textEdited, this, [this] { FirmwareChanged(edROMCustomUrl); });
  // Switching from one button to the other toggles both. Only the one going on is reported, so a
  // switch counts as one change.
  for (QRadioButton* b : {rbROMVelm, rbROMCustom})
    connect(b, &QRadioButton::toggled, this, [this, b](bool on) {
      if (on) FirmwareChanged(b);
    });
  connect(btnROMRefresh, &QPushButton::clicked, this, [this] {
    UpdateROMFiles(true);
    EnDisableControls();
  });
  // Time zones, sorted, the empty name of a location without a zone first; date formats as
  // today's date.
  cbTimeZone->clear();
  for (const std::string& z : TTarnMRegionalSettings::VelmTimeZones()) cbTimeZone->addItem(q(z));
  cbDateFormat->clear();
  for (int i = 0; i < kTarnMDateFormatCount; ++i) cbDateFormat->addItem(DateFormatSample(i, QDate::currentDate()), i);
  KeysFrame->OnChange = [this] { OnKeyTabChanged(); };
  // Nothing is copied here: the frame was given the address of the profile's lines in
  // InitControls, so the handler has only to report the change.
  RegLinesFrame->SetOnChange([this](TBasePluginSettingsFrame*) {
    if (!SilentMode() && !FrameReadOnly()) ValidateSetModified();
  });
  for (QCheckBox* b : {chbDHCP, chbVLAN_LAN, chbVLAN_PC, chbLLDP, CodecsFrame->cbSRTP})
    connect(b, &QCheckBox::toggled, this, [this, b] { Changed(b); });
  for (QLineEdit* e : {edLocalUserPass, edLocalAdminPass, edNTP})
    connect(e, &QLineEdit::textEdited, this, [this, e] { Changed(e); });
  for (TVelmSpinEdit* e : {velmseBLF, velmseVLANId_LAN, velmseVLANId_PC, velmseLLDPInterval})
    e->OnChange = [this, e](QObject*) { Changed(e); };
  for (TCustomVelmIPAddress* a : {velmipPrDNS, velmipSecDNS, velmipDefGateway, velmipSubnetMask})
    connect(a, &TCustomVelmIPAddress::Change, this, [this, a] { Changed(a); });
  // The order of the two calls is free, but both are needed: the text has to match the chosen
  // view, and the password box is usable only for the generated one.
  connect(cbConfigKind, &QComboBox::currentIndexChanged, this, [this] {
    UpdateAdvancedTab();
    EnDisableControls();
  });
  connect(chbShowPasswords, &QCheckBox::toggled, this, [this] { UpdateAdvancedTab(); });
  // Edits on the other tabs do not refresh the memo, so its text is built anew when the last tab
  // is entered.
  connect(pcTabs, &QTabWidget::currentChanged, this, [this] {
    if (pcTabs->currentIndex() != pcTabs->count() - 1) return;
    // The generated text shows what was typed into a cell on another tab.
    CloseGridEditors();
    UpdateAdvancedTab();
  });
  // The memo also emits this signal when UpdateAdvancedTab fills it. FFilling and the view test
  // keep the generated text from being stored as the profile's custom text.
  connect(memoConfig, &QPlainTextEdit::textChanged, this, [this] {
    if (SilentMode() || FFilling || value(cbConfigKind) != ckManual || FrameReadOnly()) return;
    Settings()->Custom = s(memoConfig->toPlainText());
    ValidateSetModified();
  });
  ProvisioningFrame->SetOnChange([this](TBasePluginSettingsFrame*) { UpdateURLPreview(); });
  RedundancyFrame->SetOnChange([this](TBasePluginSettingsFrame*) {
    GetProfileProxy()->SyncRedundancyConfig();
    ValidateSetModified();
  });
}

// Ends open cell edits in the three grids. It runs before the generated text is built for the last
// tab and, through the proxy's OnBeforeCheck, before a profile is checked.
void TTarnMBaseProfileFrame::CloseGridEditors() {
  // Closing an editor stores its text, and the check that follows finds no editor open.
  RegLinesFrame->HideGridEditors();
  KeysFrame->HideGridEditors();
  if (CodecsFrame->pvgCodecs->EditorMode()) CodecsFrame->pvgCodecs->SetEditorMode(false);
}

// Loads the whole profile into the controls. The handlers set off on the way have to find
// SilentMode on: Changed copies all its controls at once, so a call half way through would store
// the previous profile's values in the new one.
void TTarnMBaseProfileFrame::InitControls() {
  TPluginProfileFrame::InitControls();
  TTarnMProfileSettings* st = Settings();
  TTarnMProfileProxy* p = GetProfileProxy();
  // Text typed into a grid cell counts before the profile is checked and written back.
  p->OnBeforeCheck = [this] { CloseGridEditors(); };
  const bool ro = FrameReadOnly();
  velmseBLF->SetValue(st->BlfSubscriptionPeriod);
  edLocalUserPass->setText(q(st->UserPassword));
  edLocalAdminPass->setText(q(st->AdminPassword));
  setIndex(cbMuteIntercom, st->MuteIntercom);
  setIndex(cbAutoIntercom, st->AutoAnswerIntercom);
  setIndex(cbMissedCallInd, st->MissedCallIndicator);
  setIndex(cbDisableDND, st->DisableDND);
  setIndex(cbSendSyslog, p->SyslogIfNotRegistered);
  edNTP->setText(q(st->NTPServer));
  velmipPrDNS->SetText(q(st->PrimaryDNS));
  velmipSecDNS->SetText(q(st->SecondaryDNS));
  // The box shows the opposite of the stored flag: ticked means StaticIP is false. Changed inverts
  // it again on the way back.
  chbDHCP->setChecked(!st->StaticIP);
  velmipDefGateway->SetText(q(st->DefaultGateway));
  velmipSubnetMask->SetText(q(st->SubnetMask));
  QStringList addresses;
  DPS_GetAllIPAddresses(Container(), addresses);
  RegLinesFrame->SetReadOnly(ro);
  // The sub-frames receive addresses of members of the settings object and not just values. That
  // object must therefore outlive their use; DoneControls detaches the codec and key frames before
  // the profile goes.
  RegLinesFrame->SetLines(&st->Lines, Container());
  RegLinesFrame->SetMaxLineCount(st->ModelInfo().Lines);
  KeysFrame->SetReadOnly(ro);
  KeysFrame->SetAllowChangeExpModules(!ro);
  KeysFrame->SetProfileSettings(st);
  KeysFrame->SetKeys(&st->Keys);
  FillBacklight();
  // Reads the system's addresses from RegLinesFrame->System(), so the lines frame has to be set up
  // before this call.
  UpdateGeneralTab();
  UpdateRegionalTab();
  ProvisioningFrame->SetReadOnly(ro);
  ProvisioningFrame->SetSettings(&st->Provisioning, addresses);
  ProvisioningFrame->UpdateControls();
  UpdateAudioAndRTPTab();
  chbVLAN_LAN->setChecked(st->EnableVLAN_LAN);
  velmseVLANId_LAN->SetValue(st->VLANId_LAN);
  setIndex(cbCoS_LAN, st->VLANCoS_LAN);
  chbVLAN_PC->setChecked(st->EnableVLAN_PC);
  velmseVLANId_PC->SetValue(st->VLANId_PC);
  setIndex(cbCoS_PC, st->VLANCoS_PC);
  chbLLDP->setChecked(st->EnableLLDP);
  velmseLLDPInterval->SetValue(st->LLDPPacketInterval);
  const bool network = DPS_VelmnetworkExists(Container());
  RedundancyFrame->setVisible(network);
  RedundancyFrame->SetReadOnly(ro);
  // Without a network the redundancy frame is hidden and left unfilled; EnDisableControls skips it
  // then too.
  if (network) {
    RedundancyFrame->InitControls();
    RedundancyFrame->UpdateControls();
  }
  // These two come last because they show text derived from the settings, and the calls above may
  // still change those: UpdateGeneralTab can choose a firmware file and UpdateAudioAndRTPTab can
  // clear Srtp.
  UpdateURLPreview();
  UpdateAdvancedTab();
}

// Virtual, so that a model with extra controls on this page can fill them along with the common
// ones.
void TTarnMBaseProfileFrame::UpdateAudioAndRTPTab() {
  TTarnMProfileSettings* st = Settings();
  setIndex(cbRTPDSCP, st->RTPDSCP);
  setIndex(cbSIPDSCP, st->SIPDSCP);
  setIndex(cbDTMF, st->DTMFInband ? 1 : 0);
  setIndex(cbEarlyMedia, st->EarlyMedia);
  setIndex(cbPagingInterrupt, st->AllowPagingInterruption);
  setIndex(cbCallWaitingTone, st->CallWaitingTone);
  setIndex(cbIntRing, st->Regional.InternalRing);
  setIndex(cbExtRing, st->Regional.ExternalRing);
  CodecsFrame->SetReadOnly(FrameReadOnly());
  CodecsFrame->SetCodecs(&st->Codecs);
  const bool srtp = DPS_GetVelmPlatform(Container());
  // The setting itself is cleared, not just the check box, so the generated configuration agrees
  // with what the page shows.
  if (!srtp) st->Srtp = false;
  CodecsFrame->cbSRTP->setChecked(st->Srtp);
}

void TTarnMBaseProfileFrame::DoneControls() {
  // Takes back the address of the profile's codec list that InitControls handed over, so the frame
  // holds no pointer to it once the profile is gone.
  CodecsFrame->SetCodecs(nullptr);
  // The profile's settings go with its proxy: the key frame must not read them when the frame
  // shows the next profile.
  KeysFrame->Release();
}

// Works from coarse to fine: first all inputs of the pages follow the read-only state, then single
// controls are switched off by what they depend on. The order matters, since the loop would switch
// the later exceptions on again.
void TTarnMBaseProfileFrame::EnDisableControls() {
  TPluginProfileFrame::EnDisableControls();
  const bool ro = FrameReadOnly();
  // The last tab is left out because its view switch has to work in a read-only profile too. The
  // sub-frames are skipped as well; they get their own state further down or set it themselves.
  for (int i = 0; i < pcTabs->count() - 1; ++i)
    for (QWidget* w : pcTabs->widget(i)->findChildren<QWidget*>()) {
      if (ProvisioningFrame->isAncestorOf(w) || w == ProvisioningFrame || CodecsFrame->isAncestorOf(w) ||
          w == CodecsFrame || w == edURLPreview || RegLinesFrame->isAncestorOf(w) || KeysFrame->isAncestorOf(w))
        continue;
      // Only input widgets are touched. Disabling a plain container would disable all its children
      // with it, and they could not then be enabled one by one.
      if (qobject_cast<QComboBox*>(w) || qobject_cast<QCheckBox*>(w) || qobject_cast<QLineEdit*>(w) ||
          qobject_cast<TVelmSpinEdit*>(w) || qobject_cast<TCustomVelmIPAddress*>(w))
        w->setEnabled(!ro);
    }
  // Stays disabled whatever the rights are, so it has to follow the loop, which has just enabled
  // it. It still shows the stored value.
  cbMuteIntercom->setEnabled(false);
  btnROMRefresh->setEnabled(!ro);
  rbROMVelm->setEnabled(!ro);
  rbROMCustom->setEnabled(!ro);
  if (!ro) {
    // With the protocol at none, both server buttons and everything under them are off. Otherwise
    // the system server enables the address, the file box and Refresh, while a custom server
    // enables just the URL.
    const bool rom = value(cbROMProtocol) != dpNone;
    const bool velm = rom && rbROMVelm->isChecked();
    rbROMVelm->setEnabled(rom);
    rbROMCustom->setEnabled(rom);
    cbROMVelmIP->setEnabled(velm);
    cbROMFile->setEnabled(velm);
    btnROMRefresh->setEnabled(velm);
    edROMCustomUrl->setEnabled(rom && !velm);
    // Gateway and mask matter only without DHCP, and the VLAN and LLDP values only while their own
    // box is ticked.
    const bool staticIP = !chbDHCP->isChecked();
    velmipDefGateway->setEnabled(staticIP);
    velmipSubnetMask->setEnabled(staticIP);
    velmseVLANId_LAN->setEnabled(chbVLAN_LAN->isChecked());
    cbCoS_LAN->setEnabled(chbVLAN_LAN->isChecked());
    velmseVLANId_PC->setEnabled(chbVLAN_PC->isChecked());
    cbCoS_PC->setEnabled(chbVLAN_PC->isChecked());
    velmseLLDPInterval->setEnabled(chbLLDP->isChecked());
  }
  CodecsFrame->cbSRTP->setEnabled(!ro && DPS_GetVelmPlatform(Container()));
  ProvisioningFrame->EnDisableControls();
  CodecsFrame->EnDisableControls();
  // isVisibleTo tells whether the frame would show along with this one, so the answer is right
  // even before the window itself is on the screen.
  if (RedundancyFrame->isVisibleTo(this)) RedundancyFrame->EnDisableControls();
  cbConfigKind->setEnabled(true);  // the view can always be switched
  memoConfig->setReadOnly(ro || value(cbConfigKind) == ckAuto);
  // Masking applies to the generated text alone; custom text is shown as it was typed, so the box
  // has no effect there.
  chbShowPasswords->setEnabled(value(cbConfigKind) == ckAuto);
}

// Builds the address from the settings and not from the widgets, so it shows what is stored.
// Without settings the text is empty, and label and field are hidden.
void TTarnMBaseProfileFrame::UpdateURLPreview() {
  TTarnMProfileSettings* st = Settings();
  std::string text = st ? st->GetProvisioningUrl() : std::string();
  // The FTP password is written into the phone's file but not shown in the preview.
  if (st && st->Provisioning.Protocol == ppFTP && !st->Provisioning.User.empty() && !st->Provisioning.Password.empty()) {
    const TProvisioningSettings& p = st->Provisioning;
    // Searching for user, colon, password and "@" together avoids hitting the same letters
    // elsewhere in the address. For user "bob" and password "abc" the text "bob:abc@" is found,
    // and the replacement starts 3 + 1 characters later, at "abc".
    const std::size_t at = text.find(p.User + ":" + p.Password + "@");
    if (at != std::string::npos) text.replace(at + p.User.size() + 1, p.Password.size(), "********");
  }
  const QString url = q(text);
  edURLPreview->setText(url);
  edURLPreview->setVisible(!url.isEmpty());
  lblURLPreview->setVisible(!url.isEmpty());
}

// Fills the memo for the chosen view. Without settings it returns and leaves the memo alone, so a
// tab change is harmless while no profile is loaded.
void TTarnMBaseProfileFrame::UpdateAdvancedTab() {
  TTarnMProfileSettings* st = Settings();
  if (!st) return;
  FFilling = true;
  if (value(cbConfigKind) == ckAuto) {
    // The argument asks for the keys too, so the text shows the profile's complete part of the
    // phone file.
    QString text = q(GetProfileProxy()->GenerateAutoConfig(true));
    if (!chbShowPasswords->isChecked()) text = MaskConfigPasswords(text);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    memoConfig->setPlainText(text);
    memoConfig->setStyleSheet(QStringLiteral("QPlainTextEdit { background: rgb(245, 245, 245); }"));
  } else {
    memoConfig->setPlainText(q(st->Custom));
    memoConfig->setStyleSheet(QString());
  }
  FFilling = false;
  memoConfig->setReadOnly(FrameReadOnly() || value(cbConfigKind) == ckAuto);
}

void TTarnMBaseProfileFrame::OnKeyTabChanged() {
  if (SilentMode() || FrameReadOnly()) return;
  TTarnMProfileSettings* st = Settings();
  // Copied only for models that support the alert; for the others the stored value stays, as the
  // check box says nothing about it.
  if (st && st->ModelInfo().KeyAlertSupported) st->KeyAlert = KeysFrame->chbKeyAlert->isChecked();
  ValidateSetModified();
}

// Copies nearly all controls into the settings whichever one changed. The sender merely decides
// about the address check and the refresh of the enabled states. A control added here must also be
// filled in InitControls, or the first edit of any other field would overwrite its setting.
void TTarnMBaseProfileFrame::Changed(QObject* sender) {
  if (SilentMode() || FrameReadOnly()) return;
  TTarnMProfileSettings* st = Settings();
  TTarnMProfileProxy* p = GetProfileProxy();
  if (!st) return;
  st->BlfSubscriptionPeriod = velmseBLF->GetValue();
  st->UserPassword = s(edLocalUserPass->text());
  st->AdminPassword = s(edLocalAdminPass->text());
  st->MuteIntercom = value(cbMuteIntercom);
  st->AutoAnswerIntercom = value(cbAutoIntercom);
  st->MissedCallIndicator = value(cbMissedCallInd);
  st->DisableDND = value(cbDisableDND);
  p->SyslogIfNotRegistered = value(cbSendSyslog);
  // The auto-answer choice is kept twice, in the settings and as an option of the proxy. Both are
  // written together so that they cannot drift apart.
  p->Options.GetOrCreate(POT_AutoAnswerIntercomCalls, 0)->Value = st->AutoAnswerIntercom ? 1 : 0;
  st->NTPServer = s(edNTP->text());
  st->PrimaryDNS = s(velmipPrDNS->Text());
  st->SecondaryDNS = s(velmipSecDNS->Text());
  st->StaticIP = !chbDHCP->isChecked();
  st->DefaultGateway = s(velmipDefGateway->Text());
  st->SubnetMask = s(velmipSubnetMask->Text());
  st->RTPDSCP = value(cbRTPDSCP);
  st->SIPDSCP = value(cbSIPDSCP);
  st->DTMFInband = value(cbDTMF) == 1;
  st->EarlyMedia = value(cbEarlyMedia);
  st->AllowPagingInterruption = value(cbPagingInterrupt);
  st->CallWaitingTone = value(cbCallWaitingTone);
  // value gives 0 for an empty selection, and 0 is a real choice for some models. The test keeps
  // the stored time when nothing is selected or the model has no backlight setting.
  if (st->ModelInfo().BacklightSupported && cbBacklight->currentIndex() >= 0) st->Backlight = value(cbBacklight);
  st->Regional.Language = value(cbLanguage);
  st->Regional.DialTone = value(cbDialTone);
  st->Regional.TimeFormat = value(cbTimeFormat);
  // For models whose page hides the date format, the stored one is left untouched.
  if (cbDateFormat->isVisibleTo(this) || st->ModelInfo().DateFormatSupported || st->NewFormat())
    st->Regional.DateFormat = value(cbDateFormat);
  // The zone is stored by name. An index of -1 means that the stored name is not in the list, and
  // it is then kept rather than replaced by an empty text.
  if (cbTimeZone->currentIndex() >= 0) st->Regional.VelmTimeZone = s(cbTimeZone->currentText());
  st->Regional.InternalRing = value(cbIntRing);
  st->Regional.ExternalRing = value(cbExtRing);
  st->Srtp = CodecsFrame->cbSRTP->isChecked() && DPS_GetVelmPlatform(Container());
  st->EnableVLAN_LAN = chbVLAN_LAN->isChecked();
  st->VLANId_LAN = velmseVLANId_LAN->GetValue();
  st->VLANCoS_LAN = value(cbCoS_LAN);
  st->EnableVLAN_PC = chbVLAN_PC->isChecked();
  st->VLANId_PC = velmseVLANId_PC->GetValue();
  st->VLANCoS_PC = value(cbCoS_PC);
  st->EnableLLDP = chbLLDP->isChecked();
  st->LLDPPacketInterval = velmseLLDPInterval->GetValue();
  auto* helper = static_cast<TFrameHelper*>(Helper());
  // Checks just the DNS address being edited, so a change elsewhere on the page does not bring up
  // a message about it.
  for (TCustomVelmIPAddress* a : {velmipPrDNS, velmipSecDNS})
    if (sender == a) helper->ProcessIPCheck(a, a == velmipPrDNS ? QStringLiteral("Primary DNS") : QStringLiteral("Secondary DNS"), true);
  // Several check boxes govern other fields, such as DHCP for gateway and mask, so a toggle
  // recomputes the enabled states.
  if (qobject_cast<QCheckBox*>(sender)) EnDisableControls();
  ValidateSetModified();
}

// Shows a format by way of a real date. In Qt's patterns "mm" stands for minutes and "MM" for
// months, so the letters are raised first. The longer "mmm" has to go before "mm": the other way
// round, "mmm" would end up as "MMm". The C locale keeps month names in English on any system.
QString TTarnMBaseProfileFrame::DateFormatSample(int format, const QDate& date) {
  QString f = q(TarnMDateFormatName(format));
  f.replace(QStringLiteral("mmm"), QStringLiteral("MMM")).replace(QStringLiteral("mm"), QStringLiteral("MM"));
  return QLocale::c().toString(date, f);
}

// Rebuilds the list for the current model; the item data is the stored value, in seconds apart
// from "Always on". Signals are blocked because clearing and adding move the index, and Changed
// would then store a passing selection.
void TTarnMBaseProfileFrame::FillBacklight() {
  TTarnMProfileSettings* st = Settings();
  cbBacklight->blockSignals(true);
  cbBacklight->clear();
  const TTarnMModel m = st->Model;
  if (m == tmAlder || m == tmBirch || m == tmAspen) {
    const std::pair<const char*, int> items[] = {{"15 seconds", 15}, {"30 seconds", 30}, {"1 minute", 60}, {"2 minutes", 120}};
    for (const auto& [name, secs] : items) cbBacklight->addItem(QLatin1String(name), secs);
  } else {
    // "Always on" is written differently in the two file formats, 0 in the new one and 1 in the
    // old one, so its data follows the model.
    const std::pair<const char*, int> items[] = {{"Always on", st->NewFormat() ? 0 : 1}, {"1 minute", 60}, {"2 minutes", 120},
                                                 {"5 minutes", 300}, {"10 minutes", 600}, {"30 minutes", 1800}};
    for (const auto& [name, secs] : items) cbBacklight->addItem(QLatin1String(name), secs);
  }
  const int shown = cbBacklight->findData(st->Backlight);
  // A stored time that is not in the list is shown as a default instead; the setting changes only
  // with the next stored edit. The default must exist in the list just built: 30 is found in the
  // short list alone, so m <= tmAspen has to cover exactly the models named above.
  cbBacklight->setCurrentIndex(shown >= 0 ? shown : cbBacklight->findData(m <= tmAspen ? 30 : 60));
  cbBacklight->blockSignals(false);
  // Hides the whole row, so the caption goes together with the box.
  static_cast<QFormLayout*>(cbBacklight->parentWidget()->layout())->setRowVisible(cbBacklight, st->ModelInfo().BacklightSupported);
}

// Keeps a cached list of the model's firmware files and shows it in the file box. The system is
// asked again only when forced, on first use, or when the protocol moves to another file area.
void TTarnMBaseProfileFrame::UpdateROMFiles(bool force) {
  TTarnMProfileSettings* st = Settings();
  if (!st) return;
  const int area = st->ROMDownloadProtocol == dpHTTPS ? IO_HTTPS : std::int32_t(14);  // the TFTP area otherwise
  // Only HTTPS has an area of its own. Going from TFTP to HTTP reuses the list, and going on to
  // HTTPS fetches a new one.
  if (force || !FVelmFilesFetched || FVelmFilesProtocol != area) {
    FVelmFiles.clear();
    DPS_GetFiles(Container(), area, FVelmFiles);
    std::vector<std::string> names;
    for (const QString& f : FVelmFiles) names.push_back(s(f));
    // Ascending order, so the newest file ends up last. UpdateGeneralTab relies on this when it
    // takes last() for a new profile.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return ROMFileCompare(a, b) < 0; });
    FVelmFiles.clear();
    const QString prefix = QLatin1String(TarnMFirmwarePrefix(st->Model));
    for (const std::string& n : names) {
      const QString name = q(n);
      // Keeps the files that start with the model's prefix and end in ".rom", in upper or lower
      // case.
      if (name.startsWith(prefix, Qt::CaseInsensitive) && name.endsWith(QLatin1String(".rom"), Qt::CaseInsensitive))
        FVelmFiles << name;
    }
    // Set even if no file was found, so an empty result is remembered and not asked for again
    // until Refresh or a change of area.
    FVelmFilesFetched = true;
    FVelmFilesProtocol = area;
  }
  // The earlier state is saved and put back, so a caller that is itself in the middle of filling
  // does not lose its mark.
  const bool filling = FFilling;
  FFilling = true;
  // Clearing an editable box changes its text, and the handler would store that empty text as the
  // file name. Blocked signals prevent this.
  cbROMFile->blockSignals(true);
  cbROMFile->clear();
  cbROMFile->addItems(FVelmFiles);
  // Written after the items, since adding them can change the text. The stored name appears even
  // if the list does not have it.
  cbROMFile->setEditText(q(st->ROMVelmFileName));
  cbROMFile->blockSignals(false);
  // A stored name the system does not hold is shown in a warning colour.
  const bool missing = !st->ROMVelmFileName.empty() && !FVelmFiles.contains(q(st->ROMVelmFileName));
  cbROMFile->setStyleSheet(missing ? QStringLiteral("QComboBox { color: rgb(192, 0, 0); }") : QString());
  FFilling = filling;
}

// Fills the firmware section. The file list is fetched first because the choice for a new profile
// depends on it.
void TTarnMBaseProfileFrame::UpdateGeneralTab() {
  TTarnMProfileSettings* st = Settings();
  TTarnMProfileProxy* p = GetProfileProxy();
  UpdateROMFiles(false);
  // A new profile takes the newest firmware file of the system over TFTP.
  if (p->IsNew() && st->ROMDownloadProtocol == dpNone && !FVelmFiles.isEmpty() && !FrameReadOnly()) {
    st->ROMDownloadProtocol = dpTFTP;
    st->ROMUseVelm = true;
    st->ROMVelmFileName = s(FVelmFiles.last());
    // The area may differ now that a protocol is set, and the box has to show the name just
    // chosen.
    UpdateROMFiles(false);
  }
  const auto& addresses = RegLinesFrame->System().Addresses;
  if (st->ROMVelmIP.empty() && !addresses.empty()) st->ROMVelmIP = s(addresses.front().first);
  // Setting the radio buttons, the protocol and the URL can set off FirmwareChanged, which returns
  // while this is on. Without it, half of the old state could be written back.
  FFilling = true;
  setIndex(cbROMProtocol, st->ROMDownloadProtocol);
  rbROMVelm->setChecked(st->ROMUseVelm);
  rbROMCustom->setChecked(!st->ROMUseVelm);
  cbROMVelmIP->blockSignals(true);
  cbROMVelmIP->clear();
  for (const auto& a : addresses) cbROMVelmIP->addItem(a.first);
  // An address the system no longer has is added to the list, so the profile's choice is shown as
  // stored instead of being replaced.
  if (cbROMVelmIP->findText(q(st->ROMVelmIP)) < 0) cbROMVelmIP->addItem(q(st->ROMVelmIP));
  cbROMVelmIP->setCurrentIndex(cbROMVelmIP->findText(q(st->ROMVelmIP)));
  cbROMVelmIP->blockSignals(false);
  lblROMPrefix->setText(q(ROMDownloadProtocolName(st->ROMDownloadProtocol)).toLower() + QStringLiteral("://"));
  edROMCustomUrl->setText(q(st->ROMCustomUrl));
  FFilling = false;
}

void TTarnMBaseProfileFrame::UpdateRegionalTab() {
  TTarnMProfileSettings* st = Settings();
  setIndex(cbLanguage, st->Regional.Language);
  setIndex(cbDialTone, st->Regional.DialTone);
  setIndex(cbTimeFormat, st->Regional.TimeFormat);
  setIndex(cbDateFormat, st->Regional.DateFormat);
  // A zone missing from the list leaves the box without a selection, and Changed then keeps the
  // stored name.
  cbTimeZone->setCurrentIndex(cbTimeZone->findText(q(st->Regional.VelmTimeZone)));
  // The row is hidden by the same model test that Changed uses to decide whether to store the
  // format; the two must stay in step.
  const bool dates = st->ModelInfo().DateFormatSupported || st->NewFormat();
  static_cast<QFormLayout*>(cbDateFormat->parentWidget()->layout())->setRowVisible(cbDateFormat, dates);
}

// Unlike Changed, it stores just the field that belongs to the sender. The file name and the
// address are therefore not rewritten when only the protocol changes.
void TTarnMBaseProfileFrame::FirmwareChanged(QObject* sender) {
  if (SilentMode() || FFilling || FrameReadOnly()) return;
  TTarnMProfileSettings* st = Settings();
  if (!st) return;
  if (sender == cbROMProtocol) {
    st->ROMDownloadProtocol = TROMDownloadProtocol(value(cbROMProtocol));
    lblROMPrefix->setText(q(ROMDownloadProtocolName(st->ROMDownloadProtocol)).toLower() + QStringLiteral("://"));
    // The new protocol may use another file area, so the list has to follow; the stored name stays
    // and is marked if that area lacks it.
    UpdateROMFiles(false);
  } else if (sender == cbROMFile) {
    st->ROMVelmFileName = s(cbROMFile->currentText());
  } else if (sender == edROMCustomUrl) {
    st->ROMCustomUrl = s(edROMCustomUrl->text());
  } else if (sender == rbROMVelm || sender == rbROMCustom) {
    // Both buttons lead here and the answer is read from one of them, as they exclude each other.
    st->ROMUseVelm = rbROMVelm->isChecked();
  } else if (sender == cbROMVelmIP) {
    st->ROMVelmIP = s(cbROMVelmIP->currentText());
  }
  EnDisableControls();
  ValidateSetModified();
}

// ---- device frame ----

TTarnMBaseDeviceFrame::TTarnMBaseDeviceFrame(QWidget* owner, IPluginFrameContainer* container,
                                             IDevicePluginModule* module)
    : TPluginDeviceFrame(owner, container, module) {
  // Creates the widgets only. The fields above the tab bar belong to the device, those below it to
  // the line selected in the bar, so one set of edits serves all lines.
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  cbProfile = new QComboBox(this);
  cbProfile->setObjectName(QStringLiteral("cbProfile"));
  cbLocation = new QComboBox(this);
  cbLocation->setObjectName(QStringLiteral("cbLocation"));
  velmipLAN = new TCustomVelmIPAddress(this);
  velmipLAN->setObjectName(QStringLiteral("velmipLAN"));
  edMAC = new QLineEdit(this);
  edMAC->setObjectName(QStringLiteral("edMAC"));
  // H demands a hexadecimal digit and "_" marks an open place. The dashes are part of the text the
  // edit returns, so MacChanged removes them.
  edMAC->setInputMask(QStringLiteral("HH-HH-HH-HH-HH-HH;_"));
  form->addRow(QStringLiteral("&Profile"), cbProfile);
  form->addRow(QStringLiteral("Default &Location"), cbLocation);
  form->addRow(QStringLiteral("LAN I&P"), velmipLAN);
  form->addRow(QStringLiteral("&MAC Address"), edMAC);
  layout->addLayout(form);
  tcLines = new QTabBar(this);
  tcLines->setObjectName(QStringLiteral("tcLines"));
  layout->addWidget(tcLines);
  auto* lineForm = new QFormLayout;
  edDeviceID = new QLineEdit(this);
  edDeviceID->setObjectName(QStringLiteral("edDeviceID"));
  // The same 31 characters at which DeviceIdChanged cuts the ID before it is stored.
  edDeviceID->setMaxLength(31);
  chbUseMAC = new QCheckBox(QStringLiteral("Use MAC"), this);
  chbUseMAC->setObjectName(QStringLiteral("chbUseMAC"));
  edScreenName = new QLineEdit(this);
  edScreenName->setObjectName(QStringLiteral("edScreenName"));
  edScreenName->setMaxLength(255);
  edUserName = new QLineEdit(this);
  edUserName->setObjectName(QStringLiteral("edUserName"));
  edUserName->setMaxLength(127);
  edPassword = new QLineEdit(this);
  edPassword->setObjectName(QStringLiteral("edPassword"));
  edPassword->setMaxLength(127);
  edPassword->setEchoMode(QLineEdit::Password);
  chbAutoFill = new QCheckBox(QStringLiteral("Auto-fill"), this);
  chbAutoFill->setObjectName(QStringLiteral("chbAutoFill"));
  auto* idRow = new QHBoxLayout;
  idRow->addWidget(edDeviceID, 1);
  idRow->addWidget(chbUseMAC);
  auto* pwRow = new QHBoxLayout;
  pwRow->addWidget(edPassword, 1);
  pwRow->addWidget(chbAutoFill);
  auto* idLabel = new QLabel(QStringLiteral("&Device ID"), this);
  idLabel->setBuddy(edDeviceID);
  lineForm->addRow(idLabel, idRow);
  lineForm->addRow(QStringLiteral("Screen &Name"), edScreenName);
  lineForm->addRow(QStringLiteral("SIP Auth. &User Name"), edUserName);
  auto* pwLabel = new QLabel(QStringLiteral("SIP Proxy Pass&word"), this);
  pwLabel->setBuddy(edPassword);
  lineForm->addRow(pwLabel, pwRow);
  layout->addLayout(lineForm);
  auto* buttons = new QHBoxLayout;
  btnKeyProvisioning = new QPushButton(QStringLiteral("&Key provisioning..."), this);
  btnKeyProvisioning->setObjectName(QStringLiteral("btnKeyProvisioning"));
  buttons->addWidget(btnKeyProvisioning);
  btnAdvanced = new QPushButton(QStringLiteral("&Advanced Options..."), this);
  btnAdvanced->setObjectName(QStringLiteral("btnAdvanced"));
  buttons->addWidget(btnAdvanced);
  buttons->addStretch(1);
  layout->addLayout(buttons);
  layout->addStretch(1);
}

// Opens the key dialog for the device. A read-only frame may still look at the keys, but nothing
// is taken over. The result is true only if the settings were written.
bool TTarnMBaseDeviceFrame::EditKeys() {
  TTarnMDeviceProxy* d = GetDeviceProxy();
  TTarnMDeviceSettings* st = d ? d->Settings() : nullptr;
  if (!st || !st->Profile) return false;
  TdlgTarnMDeviceKeys dlg(*st->Profile, this);
  dlg.SetReadOnly(FrameReadOnly());
  dlg.SetKeys(st->Keys);
  if (qtvcl::DialogRunner::ExecModal(&dlg) != QDialog::Accepted || FrameReadOnly()) return false;
  dlg.GetKeys(st->Keys);
  ValidateSetModified();
  return true;
}

// Works like EditKeys for the custom text. The profile is required because its model decides in
// which file format the dialog checks the text.
bool TTarnMBaseDeviceFrame::EditAdvanced() {
  TTarnMDeviceProxy* d = GetDeviceProxy();
  TTarnMDeviceSettings* st = d ? d->Settings() : nullptr;
  if (!st || !st->Profile) return false;
  TdlgTarnMDeviceCustomSettings dlg(this);
  const bool ro = FrameReadOnly();
  dlg.Setup(q(st->Custom), TarnMNewFormat(st->Profile->Model), q(d->GenerateAutoConfig()), ro);
  if (qtvcl::DialogRunner::ExecModal(&dlg) != QDialog::Accepted || ro) return false;
  st->Custom = s(dlg.Custom());
  ValidateSetModified();
  return true;
}

TTarnMDeviceProxy* TTarnMBaseDeviceFrame::GetDeviceProxy() const {
  return static_cast<TTarnMDeviceProxy*>(DeviceProxy());
}

bool TTarnMBaseDeviceFrame::FrameReadOnly() const { return HasFlag(pffReadOnly) || !DPS_CanModify(Container()); }

// An empty tab bar reports -1; that is treated as the first line, and Line still gives null if
// there is none.
int TTarnMBaseDeviceFrame::CurrentLine() const { return std::max(0, tcLines->currentIndex()); }

// Points into the settings' vector, so the result must not be kept across anything that adds or
// removes lines. Null for a missing proxy or an index out of range.
TLine* TTarnMBaseDeviceFrame::Line(int index) const {
  TTarnMDeviceProxy* d = GetDeviceProxy();
  TTarnMDeviceSettings* st = d ? d->Settings() : nullptr;
  return st && index >= 0 && index < int(st->Lines.size()) ? &st->Lines[std::size_t(index)] : nullptr;
}

// Most edits use textEdited, which Qt emits for typing but not for setText. InitControls and
// UpdateLineControls can thus fill them without starting the handlers.
void TTarnMBaseDeviceFrame::StartupControls() {
  connect(edMAC, &QLineEdit::textEdited, this, [this] { MacChanged(); });
  connect(btnKeyProvisioning, &QPushButton::clicked, this, [this] { EditKeys(); });
  connect(btnAdvanced, &QPushButton::clicked, this, [this] { EditAdvanced(); });
  connect(edDeviceID, &QLineEdit::textEdited, this, [this] { DeviceIdChanged(); });
  connect(chbUseMAC, &QCheckBox::toggled, this, [this](bool on) {
    if (SilentMode()) return;
    if (on) {
      // setText emits no textEdited, so the handler is called by hand to store the new ID.
      edDeviceID->setText(GetDeviceProxy()->MacText());
      DeviceIdChanged();
    }
    // Runs for both directions: ticking locks the ID and unticking makes it editable again with
    // its text kept.
    EnDisableControls();
  });
  for (QLineEdit* e : {edScreenName, edUserName, edPassword})
    connect(e, &QLineEdit::textEdited, this, [this, e] { LineFieldChanged(e); });
  connect(chbAutoFill, &QCheckBox::toggled, this, [this](bool on) {
    if (SilentMode()) return;
    if (on) {
      // A password is drawn once, at the moment of ticking, and stored like a typed one. Unticking
      // keeps it and opens the field for editing.
      edPassword->setText(TarnMGeneratedPassword());
      LineFieldChanged(edPassword);
    }
    EnDisableControls();
  });
  connect(tcLines, &QTabBar::currentChanged, this, [this] { UpdateLineControls(); });
  connect(cbProfile, &QComboBox::currentIndexChanged, this, [this] { ProfileChanged(); });
  connect(cbLocation, &QComboBox::currentIndexChanged, this, [this] {
    if (SilentMode() || cbLocation->currentIndex() < 0) return;
    GetDeviceProxy()->NormalLocationID = GetLocationFromStringList(FLocations, cbLocation->currentIndex());
    ValidateSetModified();
  });
  connect(velmipLAN, &TCustomVelmIPAddress::Change, this, [this] {
    if (SilentMode()) return;
    TTarnMDeviceProxy* d = GetDeviceProxy();
    // The address is kept as text in the settings, while the helper works on AssignedIP of the
    // proxy; both are served from the same edit.
    d->Settings()->LanIP = s(velmipLAN->Text());
    static_cast<TFrameHelper*>(Helper())->velmipAddrChange(velmipLAN, d->AssignedIP, QStringLiteral("LAN IP"), true);
  });
}

// Loads the device into the controls. It is also used by ProfileChanged, so it has to cope with
// controls that are filled already: lists and tabs are emptied first.
void TTarnMBaseDeviceFrame::InitControls() {
  TPluginDeviceFrame::InitControls();
  TTarnMDeviceProxy* d = GetDeviceProxy();
  DPS_GetLocationsList(Container(), FLocations);
  cbLocation->clear();
  cbLocation->addItems(FLocations.Names);
  cbLocation->setCurrentIndex(FindLocationIndexInStringList(FLocations, d->NormalLocationID));
  TDPProfileStrings profiles;
  GetProfilesStringList(ProfilesList(), profiles, false);
  cbProfile->clear();
  // The profile's ID is the item data, so the selection does not depend on the order of the list.
  for (std::int32_t i = 0; i < profiles.Names.size(); ++i)
    cbProfile->addItem(profiles.Names[i], qlonglong(profiles.Profiles[i]->getProfileID()));
  cbProfile->setCurrentIndex(cbProfile->findData(qlonglong(d->ProfileID)));
  // Remembered so that MacChanged can tell which IDs were taken from the old address and have to
  // follow the new one.
  FPrevMacValue = d->MacText();
  edMAC->setText(FPrevMacValue);
  velmipLAN->SetText(q(d->Settings()->LanIP));
  // The first line registers with the device's proxy password.
  if (!d->Settings()->Lines.empty()) d->Settings()->Lines[0].Password = DPNameText(d->ProxyPassword).toStdString();
  // Removing and adding tabs moves the current index, and each move would refresh the line fields
  // while the bar is incomplete. They are refreshed once at the end instead.
  tcLines->blockSignals(true);
  while (tcLines->count() > 0) tcLines->removeTab(0);
  const auto& lines = d->Settings()->Lines;
  // The first line has a tab even if it is not enabled, so the bar is not left empty while the
  // device has a line.
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (i == 0 || lines[i].Enabled) tcLines->addTab(QStringLiteral("Line %1").arg(i + 1));
  tcLines->setCurrentIndex(0);
  tcLines->blockSignals(false);
  UpdateLineControls();
}

// Shows the selected line in the shared edits. Silent mode is needed above all for the MAC box,
// whose handler would otherwise write the ID again when the tick changes.
void TTarnMBaseDeviceFrame::UpdateLineControls() {
  PushSilentMode(true);
  const TLine* l = Line(CurrentLine());
  edDeviceID->setText(l ? q(l->DeviceId) : QString());
  edScreenName->setText(l ? q(l->LineLabel) : QString());
  edUserName->setText(l ? q(l->UserAuth) : QString());
  // The first line's password is the device's SIP password on the system, of at most 31
  // characters: the edit takes no more, so the phone and the system keep the same one.
  edPassword->setMaxLength(CurrentLine() == 0 ? 31 : 127);
  // Comes after the limit is set: with the limit of 31 left over from the first line, a longer
  // password of another line would be cut in the edit.
  edPassword->setText(l ? q(l->Password) : QString());
  // The tick is not stored anywhere; it is derived by comparing the ID with the MAC text. An empty
  // ID never counts as a match.
  chbUseMAC->setChecked(l && !l->DeviceId.empty() && q(l->DeviceId) == GetDeviceProxy()->MacText());
  PopSilentMode();
  EnDisableControls();
}

void TTarnMBaseDeviceFrame::EnDisableControls() {
  TPluginDeviceFrame::EnDisableControls();
  const bool ro = FrameReadOnly();
  TTarnMDeviceProxy* d = GetDeviceProxy();
  // The address can be edited only if the profile leaves it to the device; without a profile it
  // stays locked.
  const bool staticIP = d && d->Profile() && d->Profile()->getGetsStaticIP();
  for (QWidget* w : {static_cast<QWidget*>(cbProfile), static_cast<QWidget*>(cbLocation),
                     static_cast<QWidget*>(edMAC), static_cast<QWidget*>(edScreenName),
                     static_cast<QWidget*>(chbUseMAC), static_cast<QWidget*>(chbAutoFill)})
    w->setEnabled(!ro);
  velmipLAN->setEnabled(!ro && staticIP);
  // Read-only instead of disabled, so the ID can still be selected and copied.
  edDeviceID->setReadOnly(ro || chbUseMAC->isChecked());
  // On the first line the user name follows the device ID, see DeviceIdChanged, so it can be typed
  // only on the others.
  edUserName->setEnabled(!ro && CurrentLine() > 0);
  edPassword->setEnabled(!ro && !chbAutoFill->isChecked());
}

// Runs on each keystroke, so it has to accept an unfinished address. It stores the bytes and then
// moves along every ID that was equal to the previous MAC text.
void TTarnMBaseDeviceFrame::MacChanged() {
  if (SilentMode()) return;
  TTarnMDeviceProxy* d = GetDeviceProxy();
  const QString mac = edMAC->text().remove(QLatin1Char('-')).toUpper();
  // Missing digits are filled with zeros on the right and extra ones cut: "001A2B" becomes
  // "001A2B000000" and gives the bytes 00 1A 2B 00 00 00. There are thus 12 digits for the 6 bytes
  // copied below.
  const QByteArray bytes = QByteArray::fromHex(mac.leftJustified(12, QLatin1Char('0'), true).toLatin1());
  std::memcpy(d->MacAddress.mac, bytes.constData(), std::min<qsizetype>(6, bytes.size()));
  const std::string prev = s(FPrevMacValue);
  const std::string now = s(d->MacText());
  // Lines with an ID of their own are left alone. The test for an empty previous text keeps lines
  // without an ID from being given the MAC.
  for (TLine& l : d->Settings()->Lines)
    if (!prev.empty() && l.DeviceId == prev) l.DeviceId = now;
  // The device's unique ID and the first line's user name are the same value, so they change
  // together.
  if (!d->Settings()->Lines.empty() && DPNameText(d->UniqueID).toStdString() == prev) {
    d->UniqueID = DPNameString(QByteArray::fromStdString(now));
    d->Settings()->Lines[0].UserAuth = now;
  }
  // Updated after every edit, so the next keystroke compares with the text just stored. Left at
  // the old value, the IDs would stop following after the first digit.
  FPrevMacValue = d->MacText();
  UpdateLineControls();
  ValidateSetModified();
}

// Stores the ID of the selected line. For the first line it is the identity of the whole device as
// well, so UniqueID, the user name and the edit showing it are set along with it.
void TTarnMBaseDeviceFrame::DeviceIdChanged() {
  if (SilentMode()) return;
  TTarnMDeviceProxy* d = GetDeviceProxy();
  TLine* l = Line(CurrentLine());
  const std::string id = s(edDeviceID->text().left(31));
  if (l) l->DeviceId = id;
  if (CurrentLine() == 0) {
    d->UniqueID = DPNameString(QByteArray::fromStdString(id));
    if (l) l->UserAuth = id;
    PushSilentMode(true);
    edUserName->setText(q(id));
    PopSilentMode();
  }
  // Typing the MAC by hand sets the tick and any other ID clears it. In silent mode the box's
  // handler does nothing; otherwise it would call back into this method.
  PushSilentMode(true);
  chbUseMAC->setChecked(!id.empty() && q(id) == d->MacText());
  PopSilentMode();
  ValidateSetModified();
}

// Stores the one field that was edited in the selected line. Changes to the first line are passed
// on to the proxy as well, which holds that line's password and screen name for the device.
void TTarnMBaseDeviceFrame::LineFieldChanged(QObject* sender) {
  if (SilentMode()) return;
  TTarnMDeviceProxy* d = GetDeviceProxy();
  TLine* l = Line(CurrentLine());
  if (!l) return;
  if (sender == edScreenName) l->LineLabel = s(edScreenName->text());
  if (sender == edUserName) l->UserAuth = s(edUserName->text());
  if (sender == edPassword) l->Password = s(edPassword->text());
  if (CurrentLine() == 0) {
    // InitControls reads the first line's password back from here, so an edit that reached only
    // the line would be lost at the next load.
    d->ProxyPassword = DPNameString(edPassword->text().toLatin1().left(31));
    d->Greeting = edScreenName->text();
  }
  ValidateSetModified();
}

// Moves the device to another profile. Its own keys are replaced by those of the new profile, so
// earlier key changes on the device do not survive.
void TTarnMBaseDeviceFrame::ProfileChanged() {
  if (SilentMode() || cbProfile->currentIndex() < 0) return;
  TTarnMDeviceProxy* d = GetDeviceProxy();
  d->ProfileID = cbProfile->currentData().toLongLong();
  // Has to run before Profile() is used below, so that the new ID is the one in effect.
  UpdateCurrentProfile();
  if (d->Profile()) {
    // The dynamic cast gives null for a profile proxy of another kind; the device's keys then stay
    // as they are.
    auto* profile = dynamic_cast<TTarnMProfileProxy*>(d->Profile());
    if (profile && profile->Settings()) d->Settings()->Keys = profile->Settings()->Keys;
  }
  // InitControls empties and refills the profile box, which would start this method again without
  // silent mode.
  PushSilentMode(true);
  InitControls();
  PopSilentMode();
  ValidateSetModified();
}

// ---- the models' frame classes ----

namespace {

// The frame of a model without controls of its own. The model differs only in the proxy class it
// names, so one template serves them all.
template <TTarnMModel M>
class TTarnMModelProfileFrame final : public TTarnMBaseProfileFrame {
 public:
  using TTarnMBaseProfileFrame::TTarnMBaseProfileFrame;

 protected:
  const TProfileProxyClass* GetProfileProxyClass() const override { return TarnMProfileProxyClass(M); }
};

// A device frame names two classes, that of the device and that of the profiles it can belong to;
// both are taken from the same model number.
template <TTarnMModel M>
class TTarnMModelDeviceFrame final : public TTarnMBaseDeviceFrame {
 public:
  using TTarnMBaseDeviceFrame::TTarnMBaseDeviceFrame;

 protected:
  const TDeviceProxyClass* GetDeviceProxyClass() const override { return TarnMDeviceProxyClass(M); }
  const TProfileProxyClass* GetDeviceProfileProxyClass() const override { return TarnMProfileProxyClass(M); }
};

// The TarnR Spruce takes video calls: a video DSCP beside the others and the video call mode.
class TTarnRSpruceProfileFrame final : public TTarnMBaseProfileFrame {
 public:
  TTarnRSpruceProfileFrame(QWidget* owner, IPluginFrameContainer* container, IDevicePluginModule* module)
      : TTarnMBaseProfileFrame(owner, container, module) {
    // The box is reached through a control known to lie in it, and its parent is the page whose
    // layout takes the new section.
    QWidget* qos = cbRTPDSCP->parentWidget();
    cbVideoDSCP = new QComboBox(qos);
    cbVideoDSCP->setObjectName(QStringLiteral("cbVideoDSCP"));
    row(qos, QStringLiteral("Video DSCP"), cbVideoDSCP);
    auto* page = qobject_cast<QVBoxLayout*>(qos->parentWidget()->layout());
    // The box sits at position 1 under its divider at 0, so the new section starts at 2 and comes
    // before the DTMF one.
    QWidget* video = section(page, qos->parentWidget(), QStringLiteral("Video"), page->indexOf(qos) + 1);
    cbVideoCalls = choice(video, "cbVideoCalls", sDisAutoOpt);
    row(video, QStringLiteral("Video Calls"), cbVideoCalls);
    // Connected before the family's handler (StartupControls), so the values are stored first.
    for (QComboBox* c : {cbVideoDSCP, cbVideoCalls})
      connect(c, &QComboBox::currentIndexChanged, this, [this] { VideoChanged(); });
  }

  QComboBox* cbVideoDSCP;
  QComboBox* cbVideoCalls;

 protected:
  const TProfileProxyClass* GetProfileProxyClass() const override { return TarnMProfileProxyClass(trSpruce); }
  void StartupControls() override {
    TTarnMBaseProfileFrame::StartupControls();
    FillDSCP(cbVideoDSCP);
  }
  // The video boxes are set from the settings before the common part runs. Their handler does not
  // write during a silent fill.
  void UpdateAudioAndRTPTab() override {
    if (TTarnMProfileSettings* st = Settings()) {
      setIndex(cbVideoDSCP, st->VideoDSCP);
      setIndex(cbVideoCalls, st->VideoCalls);
    }
    TTarnMBaseProfileFrame::UpdateAudioAndRTPTab();
  }

 private:
  // Only stores the two values. Reporting the change is left to Changed, which the search in
  // StartupControls also connects to these boxes.
  void VideoChanged() {
    TTarnMProfileSettings* st = SilentMode() || FrameReadOnly() ? nullptr : Settings();
    if (!st) return;
    st->VideoDSCP = value(cbVideoDSCP);
    st->VideoCalls = value(cbVideoCalls);
  }
};

using TTarnMBirchProfileFrame = TTarnMModelProfileFrame<tmBirch>;
using TTarnMAspenProfileFrame = TTarnMModelProfileFrame<tmAspen>;
using TTarnMCherryProfileFrame = TTarnMModelProfileFrame<tmCherry>;
using TTarnMDogwoodProfileFrame = TTarnMModelProfileFrame<tmDogwood>;
using TTarnRLindenProfileFrame = TTarnMModelProfileFrame<trLinden>;
using TTarnROliveProfileFrame = TTarnMModelProfileFrame<trOlive>;
using TTarnRPoplarProfileFrame = TTarnMModelProfileFrame<trPoplar>;
using TTarnMBirchDeviceFrame = TTarnMModelDeviceFrame<tmBirch>;
using TTarnMAspenDeviceFrame = TTarnMModelDeviceFrame<tmAspen>;
using TTarnMCherryDeviceFrame = TTarnMModelDeviceFrame<tmCherry>;
using TTarnMDogwoodDeviceFrame = TTarnMModelDeviceFrame<tmDogwood>;
using TTarnRLindenDeviceFrame = TTarnMModelDeviceFrame<trLinden>;
using TTarnROliveDeviceFrame = TTarnMModelDeviceFrame<trOlive>;
using TTarnRPoplarDeviceFrame = TTarnMModelDeviceFrame<trPoplar>;
using TTarnRSpruceDeviceFrame = TTarnMModelDeviceFrame<trSpruce>;

// Picks the frame class of a model at compile time: models with a class of their own come first
// and the rest use the template. The lambda captures nothing, so it can serve as a plain factory
// function.
template <TTarnMModel M>
constexpr TPluginFrameClass kProfileFrame{[](IPluginFrameContainer* c, IDevicePluginModule* m) -> TPluginFrame* {
  if constexpr (M == trSpruce)
    return MakePluginFrame<TTarnRSpruceProfileFrame>(nullptr, c, m);
  else if constexpr (M == tmAlder)
    return MakePluginFrame<TTarnMAlderProfileFrame>(nullptr, c, m);
  else if constexpr (M == trMagnolia)
    return MakePluginFrame<TTarnRMagnoliaProfileFrame>(nullptr, c, m);
  else
    return MakePluginFrame<TTarnMModelProfileFrame<M>>(nullptr, c, m);
}};
// The device side has fewer special cases: the Spruce has its own profile frame but uses the
// common device frame.
template <TTarnMModel M>
constexpr TPluginFrameClass kDeviceFrame{[](IPluginFrameContainer* c, IDevicePluginModule* m) -> TPluginFrame* {
  if constexpr (M == tmAlder)
    return MakePluginFrame<TTarnMAlderDeviceFrame>(nullptr, c, m);
  else if constexpr (M == trMagnolia)
    return MakePluginFrame<TTarnRMagnoliaDeviceFrame>(nullptr, c, m);
  else
    return MakePluginFrame<TTarnMModelDeviceFrame<M>>(nullptr, c, m);
}};

// Expands the indices 0, 1, 2 and so on into one entry per model, so position and model number are
// the same. A new model gets its entry through the model count, without a line here.
template <std::size_t... I>
constexpr std::array<const TPluginFrameClass*, sizeof...(I)> profileFrames(std::index_sequence<I...>) {
  return {&kProfileFrame<TTarnMModel(I)>...};
}
template <std::size_t... I>
constexpr std::array<const TPluginFrameClass*, sizeof...(I)> deviceFrames(std::index_sequence<I...>) {
  return {&kDeviceFrame<TTarnMModel(I)>...};
}

}  // namespace

// The table is built at compile time and points to objects that live as long as the program. A
// number at or above the model count gives null, so the caller has to test the result.
const TPluginFrameClass* TarnMProfileFrameClass(TTarnMModel model) {
  static constexpr auto classes = profileFrames(std::make_index_sequence<kTarnMModelCount>{});
  return model < kTarnMModelCount ? classes[model] : nullptr;
}

// The same lookup for device frames, with the same null result for an unknown model.
const TPluginFrameClass* TarnMDeviceFrameClass(TTarnMModel model) {
  static constexpr auto classes = deviceFrames(std::make_index_sequence<kTarnMModelCount>{});
  return model < kTarnMModelCount ? classes[model] : nullptr;
}

// The Alder frames are classes with a name outside this file's local namespace and therefore not
// made from the template; they name their proxy classes here in the same way.
const TProfileProxyClass* TTarnMAlderProfileFrame::GetProfileProxyClass() const { return TarnMProfileProxyClass(tmAlder); }
const TDeviceProxyClass* TTarnMAlderDeviceFrame::GetDeviceProxyClass() const { return TarnMDeviceProxyClass(tmAlder); }
const TProfileProxyClass* TTarnMAlderDeviceFrame::GetDeviceProfileProxyClass() const {
  return TarnMProfileProxyClass(tmAlder);
}

const TProfileProxyClass* TTarnRMagnoliaProfileFrame::GetProfileProxyClass() const {
  return TarnMProfileProxyClass(trMagnolia);
}
// The two overrides of the Magnolia profile frame pass straight on to the family's versions, so
// its page behaves like the common one.
void TTarnRMagnoliaProfileFrame::StartupControls() { TTarnMBaseProfileFrame::StartupControls(); }
void TTarnRMagnoliaProfileFrame::UpdateAudioAndRTPTab() { TTarnMBaseProfileFrame::UpdateAudioAndRTPTab(); }
const TDeviceProxyClass* TTarnRMagnoliaDeviceFrame::GetDeviceProxyClass() const {
  return TarnMDeviceProxyClass(trMagnolia);
}
const TProfileProxyClass* TTarnRMagnoliaDeviceFrame::GetDeviceProfileProxyClass() const {
  return TarnMProfileProxyClass(trMagnolia);
}
