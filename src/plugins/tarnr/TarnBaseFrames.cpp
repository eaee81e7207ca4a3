/*
 * Builds the editor frames for profiles and devices of the TarnBase phones, shows the settings
 * held by their proxy objects and writes edits back to them. The profile frame's constructor
 * builds six tabs and connects the handlers; StartupControls then fills the lists, InitControls
 * loads a profile, and EnDisableControls applies what the settings and the model rule out. An edit
 * goes into the proxy as soon as a control changes, and silent mode marks the stretches where
 * code, not the user, moves a control. Model classes reshape the base frame by hiding parts,
 * adding to layouts left open for them and overriding virtual steps. The two functions at the end
 * pick the frame classes by the device type's name.
 */
#include "TarnBaseFrames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "DPFrameHelper.h"
#include "DPUtils.h"
#include "common/Tools.h"
#include "VelmnetworkRedundancyFrame.h"
#include "grid/AttachableControls.h"
#include "grid/DisplayControls.h"
#include "grid/SelectionDrawGrid.h"
#include "grid/VelmIPAddress.h"
#include "grid/VelmSpin.h"
#include "plugins/sdk/DLLStr.h"

using VelmGrid::TCustomVelmIPAddress;
using VelmGrid::TCustomVelmIPMask;
using VelmGrid::TVelmSpinEdit;

namespace tarnbase_frames {

// Each item carries its position as its data, and Select and Id work with that number and not with
// the row. The frames below pass no items and fill the boxes in FillLists, where an entry can be
// left out without shifting the ids of the others.
QComboBox* Choice(QWidget* parent, const char* name, const QStringList& items = {}) {
  auto* c = new QComboBox(parent);
  c->setObjectName(QLatin1String(name));
  for (int i = 0; i < items.size(); ++i) c->addItem(items[i], i);
  return c;
}
// The range is set before the first value, so the value meets the limits that will apply to it.
TVelmSpinEdit* Spin(QWidget* parent, const char* name, int lo, int hi, int init) {
  auto* e = new TVelmSpinEdit(parent);
  e->setObjectName(QLatin1String(name));
  e->SetMinMax(lo, hi);
  e->SetValue(init);
  return e;
}
QLineEdit* Edit(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QLatin1String(name));
  return e;
}
QCheckBox* Check(QWidget* parent, const char* name, const QString& caption) {
  auto* c = new QCheckBox(caption, parent);
  c->setObjectName(QLatin1String(name));
  return c;
}
TCustomVelmIPAddress* Address(QWidget* parent, const char* name) {
  auto* a = new TCustomVelmIPAddress(parent);
  a->setObjectName(QLatin1String(name));
  return a;
}
QLabel* Label(QWidget* parent, const char* name, const QString& caption) {
  auto* l = new QLabel(caption, parent);
  l->setObjectName(QLatin1String(name));
  return l;
}
// The minimum height follows the caption's own size hint plus 6 pixels, so a larger font still
// fits.
VelmGrid::TVelmDivider* Divider(QVBoxLayout* page, QWidget* parent, const QString& caption) {
  auto* d = new VelmGrid::TVelmDivider(parent);
  d->SetCaption(caption);
  d->setMinimumHeight(d->CaptionLabel()->sizeHint().height() + 6);
  page->addWidget(d);
  return d;
}
// The form gets a widget of its own, so that a whole group can be hidden or disabled at once. Only
// the layout is answered; callers that need the box take it from parentWidget(), as BuildAudio and
// BuildIP do. Adding a row moves its control into this box, whatever parent the control was
// created with.
QFormLayout* FormBox(QVBoxLayout* page, QWidget* parent, const char* name = nullptr) {
  auto* box = new QWidget(parent);
  if (name) box->setObjectName(QLatin1String(name));
  auto* f = new QFormLayout(box);
  f->setContentsMargins(12, 0, 0, 0);
  page->addWidget(box);
  return f;
}
// An id that no item carries leaves the box without a selection, because findData answers -1. Ids
// and rows can differ: cbHoldReminder has no item 1, so id 2 selects row 1.
void Select(QComboBox* c, int id) { c->setCurrentIndex(c->findData(id)); }
// Reverses Select: answers the id of the chosen item, or -1 for a box without a selection. For the
// expiry boxes the id is a number of seconds.
int Id(QComboBox* c) { return c->currentIndex() < 0 ? -1 : c->currentData().toInt(); }
// Rows of a form: label and control shown, hidden or enabled together.
void RowVisible(QWidget* control, bool visible) {
  // Climbs from the control until it meets a form that holds the control itself, and then switches
  // the whole row with its label. A control that is in no form directly, such as one of the two
  // halves of an expiry row, falls through to the last line and is switched alone.
  for (QWidget* p = control->parentWidget(); p; p = p->parentWidget())
    if (auto* f = qobject_cast<QFormLayout*>(p->layout())) {
      if (f->indexOf(control) >= 0) {
        f->setRowVisible(control, visible);
        return;
      }
    }
  control->setVisible(visible);
}
// Looks only at the form directly around the control. The label is greyed along with the field; a
// field without a label, or one outside a form, is simply switched by itself.
void RowEnabled(QWidget* control, bool enabled) {
  control->setEnabled(enabled);
  if (auto* f = control->parentWidget() ? qobject_cast<QFormLayout*>(control->parentWidget()->layout()) : nullptr)
    if (QWidget* l = f->labelForField(control)) l->setEnabled(enabled);
}

// In this list and the other plain choice lists here the position of an entry is the number kept
// in the profile. Inserting or moving an entry would change the meaning of saved profiles.
// "Custom" is 4 both here and in kSecondCall, and EnableCustomSounds tests for that 4.
const QStringList kRingTones{"Ring Pause", "Ring Ring", "Short Ring", "Bell Bell", "Custom"};
const QStringList kCallAnswer{"Ring Phone", "Auto Answer", "Auto Answer Hook"};
const QStringList kDisconnect{"Busy Tone", "Busy Tone Timeout", "Silent"};
const QStringList kSecondCall{"Short High Beep", "Long High Beep", "Short Low Beep", "Long Low Beep", "Custom", "Silent"};
const QStringList kKeyClick{"Off", "Click", "Beep", "Bleep"};
const QStringList kStartup{"Off", "ZRing", "Bleep Bleep", "White Noise"};
const QStringList kEncryption{"Normally On", "Normally Off", "Always On", "Never On"};
// The position is the id of a number format, and kNumberFormatCodes holds the stored text at the
// same position: id 2 is shown as ", decimal . 1000" and stored as ",.". Both lists must keep the
// same length and order.
const QStringList kNumberFormatNames{". decimal , 1000", ". decimal 1000", ", decimal . 1000", ", decimal sp 1000",
                                     ", decimal 1000"};
const QStringList kNumberFormatCodes{".,", ".", ",.", ", ", ","};
const QStringList kSources{"Velm Address", "Specified Address", "Domain"};
const QStringList kExpiryNames{"30 seconds", "1 minute",  "2 minutes", "5 minutes", "10 minutes", "20 minutes",
                               "30 minutes", "40 minutes", "50 minutes", "1 hour",    "2 hours",    "4 hours",
                               "8 hours",    "12 hours",   "1 day",      "1 week"};
// Runs in step with kExpiryNames: position 9 is 3600 here and "1 hour" there. The seconds, not the
// position, become the data of the combo items and are what the profile stores.
const QList<int> kExpirySeconds{30,   60,   120,   300,   600,   1200,  1800,  2400,
                                3000, 3600, 7200, 14400, 28800, 43200, 86400, 604800};
const QStringList kCodecs{"G.711 U-law", "G.711 A-law", "G.729A", "G.729A with VAD"};
// The first text of a row is what the profile stores, the second is what the user sees, and the
// row number is the item's id. Row 0, English, is also the choice shown for a stored language that
// is not in the table.
const char* const kLanguages[][2] = {
    {"en_US.iso88591", "English"},           {"fr_FR.iso88591", "French"},
    {"de_DE.iso88591", "German"},            {"el_GR.iso88597", "Greek"},
    {"it_IT.iso88591", "Italian"},           {"pl_PL.iso88592", "Polish"},
    {"pt_BR.iso88591", "Portuguese, Brazil"}, {"pt_PT.iso88591", "Portuguese, Portugal"},
    {"ru_RU.iso88595", "Russian"},           {"es_ES.iso88591", "Spanish"},
    {"sv_SE.iso88591", "Swedish"},           {"uk_UA.iso88595", "Ukrainian"}};
constexpr int kLanguageCount = int(sizeof kLanguages / sizeof kLanguages[0]);

// A time that is not in the list is named as one hour: 900 gives -1, is replaced by the position
// of 3600 and comes out as "1 hour".
QString ExpiryName(int seconds) {
  const int i = kExpirySeconds.indexOf(seconds);
  return kExpiryNames[i < 0 ? kExpirySeconds.indexOf(3600) : i];
}
// Uses the same fallback as ExpiryName. Without it an unlisted time would make findData answer -1,
// and the box would show nothing.
void SelectExpiry(QComboBox* c, int seconds) {
  c->setCurrentIndex(c->findData(kExpirySeconds.contains(seconds) ? seconds : 3600));
}

// The record is copied byte for byte, here and in FromDP, so the two types must keep the same size
// and field layout. A field added to one has to be added to the other at the same place.
TdpIPAddressRec ToDP(const TIPAddressRec& r) {
  TdpIPAddressRec d;
  std::memcpy(static_cast<void*>(&d), &r, sizeof d);
  return d;
}
TIPAddressRec FromDP(const TdpIPAddressRec& d) {
  TIPAddressRec r;
  std::memcpy(static_cast<void*>(&r), &d, sizeof d);
  return r;
}

}  // namespace tarnbase_frames


// The VLAN grid, telling the frame of mouse releases and keys.
class TTarnVLANGrid : public VelmGrid::TSelectionDrawGrid {
 public:
  using TSelectionDrawGrid::TSelectionDrawGrid;
  std::function<void()> OnMouseUp;
  std::function<void(int key, Qt::KeyboardModifiers)> OnKeyUp;
  std::function<void(QChar)> OnKeyPress;

  // The base grid handles the release first, so the selection is settled when the callback reads
  // it to decide which editor to open.
  void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) override {
    TSelectionDrawGrid::MouseUp(button, shift, x, y);
    if (OnMouseUp) OnMouseUp();
  }
  // The callback gets the character before the grid does, so the port marks are already written
  // when the base class handles the key.
  void KeyPress(QChar& key) override {
    if (OnKeyPress) OnKeyPress(key);
    TSelectionDrawGrid::KeyPress(key);
  }

 protected:
  // The key's release, not its press: the editor opened on the press would take the focus and
  // receive the release of the same key, which closes it.
  void keyReleaseEvent(QKeyEvent* e) override {
    TSelectionDrawGrid::keyReleaseEvent(e);
    // While a key is held down Qt also sends releases marked as auto-repeat. They are skipped, so
    // that holding Enter opens the editor once, at the real release.
    if (OnKeyUp && !e->isAutoRepeat()) OnKeyUp(e->key(), e->modifiers());
  }
};

// ---- feature frames ----

TSyslogEndpointFeatureFrame::TSyslogEndpointFeatureFrame(QWidget* parent) : TPluginFeatureFrame(parent) {
  setObjectName(QStringLiteral("ftfSyslogEndpoint"));
  auto* f = new QFormLayout(this);
  f->setContentsMargins(12, 0, 0, 0);
  stSyslog = tarnbase_frames::Label(this, "stSyslog", QStringLiteral("Syslog Server"));
  velmipSyslog = tarnbase_frames::Address(this, "velmipSyslog");
  stSyslogPort = tarnbase_frames::Label(this, "stSyslogPort", QStringLiteral("Syslog Port"));
  velmseSyslogPort = tarnbase_frames::Spin(this, "velmseSyslogPort", 1, 65535, 514);
  // Five characters are enough for the largest port, 65535.
  velmseSyslogPort->Edit()->setMaxLength(5);
  f->addRow(stSyslog, velmipSyslog);
  f->addRow(stSyslogPort, velmseSyslogPort);
  connect(velmipSyslog, &TCustomVelmIPAddress::Change, this, [this] {
    TTarnBaseProfileFrame* o = ProfileFrame();
    // Asks the owner's proxy and not this class's own ProfileProxy(), which throws when no profile
    // is there. A signal that comes before loading is dropped instead of raising an error. Silent
    // mode stops the handler too, so showing a value is not taken for an edit.
    if (!o || o->SilentMode() || !o->ProfileProxy()) return;
    o->Helper()->velmipAddrChange(velmipSyslog, ProfileProxy()->Syslog.URI, QStringLiteral("Syslog Server IP address"),
                                  true);
  });
  velmseSyslogPort->OnChange = [this](QObject*) {
    TTarnBaseProfileFrame* o = ProfileFrame();
    if (!o || o->SilentMode() || !o->ProfileProxy()) return;
    // The spin's range of 1 to 65535 fits the 16-bit field, so the cast loses nothing.
    const auto v = std::uint16_t(velmseSyslogPort->GetValue());
    if (ProfileProxy()->Syslog.Port == v) return;
    ProfileProxy()->Syslog.Port = v;
    o->ValidateSetModified();
  };
}

// Null means that no plugin frame is attached yet, which callers have to expect. A frame of
// another class is a programming error and throws.
TTarnBaseProfileFrame* TSyslogEndpointFeatureFrame::ProfileFrame() const {
  if (!PluginFrame()) return nullptr;
  auto* f = qobject_cast<TTarnBaseProfileFrame*>(PluginFrame());
  if (!f) throw std::logic_error("Assertion failure");
  return f;
}

// Unlike ProfileFrame(), this one does not answer null: it throws when the frame or its profile is
// missing. Code that may run without a profile has to test the owner's proxy first, as the change
// handlers do.
TTarnBaseProfileProxy* TSyslogEndpointFeatureFrame::ProfileProxy() const {
  TTarnBaseProfileProxy* p = ProfileFrame() ? ProfileFrame()->ProfileProxy() : nullptr;
  if (!p) throw std::logic_error("Assertion failure");
  return p;
}

void TSyslogEndpointFeatureFrame::InitControls() {
  velmipSyslog->SetText(ProfileProxy()->Syslog.URI);
  // An empty address is followed by the numeric address 0, after the text has been set, so this
  // second step decides what the control shows.
  if (ProfileProxy()->Syslog.URI.isEmpty()) velmipSyslog->SetIPv4(0);
  velmseSyslogPort->SetValue(ProfileProxy()->Syslog.Port);
}

TNgTFTPFeatureFrame::TNgTFTPFeatureFrame(QWidget* parent) : TPluginFeatureFrame(parent) {
  setObjectName(QStringLiteral("ftfNgTFTP"));
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  velmdNGUpdatesAndConfig = tarnbase_frames::Divider(l, this, QStringLiteral("Updates and Configuration"));
  velmdNGUpdatesAndConfig->setObjectName(QStringLiteral("velmdNGUpdatesAndConfig"));
  QFormLayout* f = tarnbase_frames::FormBox(l, this);
  stProtocol = tarnbase_frames::Label(this, "stProtocol", QStringLiteral("Protocol"));
  auto* protocols = new QWidget(this);
  auto* pl = new QHBoxLayout(protocols);
  pl->setContentsMargins(0, 0, 0, 0);
  chbUseHTTP = tarnbase_frames::Check(protocols, "chbUseHTTP", QStringLiteral("HTTP"));
  chbUseTFTP = tarnbase_frames::Check(protocols, "chbUseTFTP", QStringLiteral("TFTP"));
  pl->addWidget(chbUseHTTP);
  pl->addWidget(chbUseTFTP);
  pl->addStretch(1);
  f->addRow(stProtocol, protocols);
  stAddress = tarnbase_frames::Label(this, "stAddress", QStringLiteral("Address"));
  auto* address = new QWidget(this);
  auto* al = new QHBoxLayout(address);
  al->setContentsMargins(0, 0, 0, 0);
  rbAddrVelmIP = new QRadioButton(QStringLiteral("Velm"), address);
  rbAddrVelmIP->setObjectName(QStringLiteral("rbAddrVelmIP"));
  rbAddrVelmIP->setChecked(true);
  rbAddrFixed = new QRadioButton(QStringLiteral("Fixed"), address);
  rbAddrFixed->setObjectName(QStringLiteral("rbAddrFixed"));
  edAddrFixed = tarnbase_frames::Edit(address, "edAddrFixed");
  // Matches the Velm button checked above: the address edit is open only while the source is
  // Fixed, and EnDisableControls keeps to that rule later.
  edAddrFixed->setEnabled(false);
  rbAddrDHCP = new QRadioButton(QStringLiteral("DHCP"), address);
  rbAddrDHCP->setObjectName(QStringLiteral("rbAddrDHCP"));
  for (QWidget* w : {static_cast<QWidget*>(rbAddrVelmIP), static_cast<QWidget*>(rbAddrFixed),
                     static_cast<QWidget*>(edAddrFixed), static_cast<QWidget*>(rbAddrDHCP)})
    al->addWidget(w);
  f->addRow(stAddress, address);
  // The two protocol flags live in the profile proxy and this frame holds only pointers to them. A
  // null pointer means that no profile is loaded, and the click is then ignored. An unchanged flag
  // ends here as well, so the profile is not marked modified for nothing.
  auto storeBool = [this](bool* field, QCheckBox* box) {
    TTarnBaseProfileFrame* o = ProfileFrame();
    if (!o || o->SilentMode() || !field || *field == box->isChecked()) return;
    *field = box->isChecked();
    o->ValidateSetModified();
  };
  // The member pointer is read when the signal fires and not when it is connected. That matters
  // because the owner sets the pointers later, for each profile it loads.
  connect(chbUseHTTP, &QCheckBox::toggled, this, [this, storeBool] { storeBool(ServerUseHTTP, chbUseHTTP); });
  connect(chbUseTFTP, &QCheckBox::toggled, this, [this, storeBool] { storeBool(ServerUseTFTP, chbUseTFTP); });
  for (QRadioButton* b : {rbAddrVelmIP, rbAddrFixed, rbAddrDHCP})
    connect(b, &QRadioButton::toggled, this, [this](bool on) {
      // One click makes two buttons toggle, one off and one on. Only the button that goes on is
      // acted upon, so a change of source is handled once.
      if (on) rbAddrClick();
    });
  connect(edAddrFixed, &QLineEdit::textChanged, this, [this] {
    TTarnBaseProfileFrame* o = ProfileFrame();
    if (!o || o->SilentMode() || !o->ProfileProxy()) return;
    // The stored text is held to 255 characters here as well, whatever limit the edit has at that
    // moment.
    const QString t = edAddrFixed->text().left(255);
    if (o->ProfileProxy()->DeviceIPSettings.TFTPAddress == t) return;
    o->ProfileProxy()->DeviceIPSettings.TFTPAddress = t;
    o->ValidateSetModified();
  });
}

TTarnBaseProfileFrame* TNgTFTPFeatureFrame::ProfileFrame() const {
  if (!PluginFrame()) return nullptr;
  auto* f = qobject_cast<TTarnBaseProfileFrame*>(PluginFrame());
  if (!f) throw std::logic_error("Assertion failure");
  return f;
}

void TNgTFTPFeatureFrame::StartupControls() { edAddrFixed->setMaxLength(255); }

void TNgTFTPFeatureFrame::InitControls() {
  // The owner must have set both flag pointers before this runs. TTarnRBeechNgBaseProfileFrame
  // does so in its InitControls and clears them in DoneControls.
  if (!ServerUseHTTP || !ServerUseTFTP) throw std::logic_error("Assertion failure");
  chbUseHTTP->setChecked(*ServerUseHTTP);
  chbUseTFTP->setChecked(*ServerUseTFTP);
  const TFTPServerSource source = ProfileFrame()->ProfileProxy()->DeviceIPSettings.TFTPSource;
  // Qt does not let the checked button of an exclusive group be unchecked by setChecked(false).
  // Exclusivity is lifted for the three calls, so that each button takes exactly the state the
  // source gives it, and is put back afterwards.
  for (QRadioButton* b : {rbAddrVelmIP, rbAddrFixed, rbAddrDHCP}) b->setAutoExclusive(false);
  rbAddrDHCP->setChecked(source == tftpssDHCP);
  rbAddrFixed->setChecked(source == tftpssFixed);
  rbAddrVelmIP->setChecked(source == tftpssVelmIP);
  for (QRadioButton* b : {rbAddrVelmIP, rbAddrFixed, rbAddrDHCP}) b->setAutoExclusive(true);
  edAddrFixed->setText(ProfileFrame()->ProfileProxy()->DeviceIPSettings.TFTPAddress);
}

void TNgTFTPFeatureFrame::EnDisableControls() {
  TTarnBaseProfileProxy* p = ProfileFrame() ? ProfileFrame()->ProfileProxy() : nullptr;
  if (!p) return;
  const bool dhcp = p->ConnType == ct_DHCP;
  rbAddrDHCP->setEnabled(dhcp);
  // The source cannot stay DHCP when the phone's own address is not obtained that way, so the
  // choice moves to Fixed. Checking that button runs rbAddrClick, which outside silent mode stores
  // the new source and calls this method again; the second pass finds the DHCP button unchecked
  // and ends.
  if (!dhcp && rbAddrDHCP->isChecked()) rbAddrFixed->setChecked(true);
  // Reads the stored source and comes last, so it sees the change that the line above may have
  // caused.
  edAddrFixed->setEnabled(p->DeviceIPSettings.TFTPSource == tftpssFixed);
}

void TNgTFTPFeatureFrame::rbAddrClick() {
  TTarnBaseProfileFrame* o = ProfileFrame();
  if (!o || o->SilentMode() || !o->ProfileProxy()) return;
  TFTPServerSource source;
  if (rbAddrDHCP->isChecked()) source = tftpssDHCP;
  else if (rbAddrFixed->isChecked()) source = tftpssFixed;
  else if (rbAddrVelmIP->isChecked()) source = tftpssVelmIP;
  else return;
  TIPSettings& s = o->ProfileProxy()->DeviceIPSettings;
  // Choosing the source that is already stored neither marks the profile modified nor rearranges
  // the controls.
  if (s.TFTPSource != source) {
    s.TFTPSource = source;
    o->ValidateSetModified();
    EnDisableControls();
  }
  // The focus moves on only if the Fixed button has it, that is, after the user's own action and
  // not when code checks the button. It has to follow EnDisableControls, because a disabled edit
  // cannot take the focus.
  if (rbAddrFixed->hasFocus() && edAddrFixed->isEnabled()) edAddrFixed->setFocus();
}

// ---- TarnBase profile frame ----

TTarnBaseProfileFrame::TTarnBaseProfileFrame(QWidget* owner, IPluginFrameContainer* container,
                                             IDevicePluginModule* module)
    : TTarnProfileFrame(owner, container, module) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  pcTarnRand5 = new QTabWidget(this);
  pcTarnRand5->setObjectName(QStringLiteral("pcTarnRand5"));
  layout->addWidget(pcTarnRand5, 1);
  BuildGeneral();
  BuildRegional();
  BuildAudio();
  BuildIP();
  BuildSIP();
  BuildVLAN();
  // Comes last because it attaches handlers to controls of all six pages, which exist only after
  // the Build methods have run.
  Connect();
}

TTarnBaseProfileFrame::~TTarnBaseProfileFrame() = default;

namespace tarnbase_frames {
// Answers both the page and its layout. The page is the parent for the controls and is kept by the
// frame for ShowTab, while the layout is needed only during building.
std::pair<QWidget*, QVBoxLayout*> Page(QTabWidget* tabs, const char* name, const QString& caption) {
  auto* w = new QWidget(tabs);
  w->setObjectName(QLatin1String(name));
  auto* l = new QVBoxLayout(w);
  tabs->addTab(w, caption);
  return {w, l};
}
}  // namespace tarnbase_frames

void TTarnBaseProfileFrame::BuildGeneral() {
  auto [page, l] = tarnbase_frames::Page(pcTarnRand5, "tsGeneral", QStringLiteral("General"));
  tsGeneral = page;
  // An empty layout kept open at the top of the page for model frames. TWispWillowProfileFrame
  // puts its soft button and Wi-Fi groups here, above the common groups.
  GeneralTop = new QVBoxLayout;
  GeneralTop->setContentsMargins(0, 0, 0, 0);
  l->addLayout(GeneralTop);
  tarnbase_frames::Divider(l, page, QStringLiteral("Miscellaneous"));
  ftfSyslogReg = new TSyslogRegFeatureFrame(page);
  ftfLocOnPhone = new TLocOnPhoneFeatureFrame(page);
  chbDisableDND = tarnbase_frames::Check(page, "chbDisableDND", QStringLiteral("Disable DND on the phone"));
  chbIntercom = tarnbase_frames::Check(page, "chbIntercom", QStringLiteral("Auto-answer Intercom calls"));
  QFormLayout* misc = tarnbase_frames::FormBox(l, page);
  for (QWidget* w : {static_cast<QWidget*>(ftfSyslogReg), static_cast<QWidget*>(ftfLocOnPhone),
                     static_cast<QWidget*>(chbDisableDND), static_cast<QWidget*>(chbIntercom)})
    misc->addRow(w);
  tarnbase_frames::Divider(l, page, QStringLiteral("Domain"));
  edDomain = tarnbase_frames::Edit(page, "edDomain");
  tarnbase_frames::FormBox(l, page)->addRow(QStringLiteral("Domain"), edDomain);
  // The reject choice has a panel of its own, so that ArrangeForModel can hide the label and the
  // box together on models without this setting.
  pnTarnRBeechRejectIM = new QWidget(page);
  pnTarnRBeechRejectIM->setObjectName(QStringLiteral("pnTarnRBeechRejectIM"));
  auto* im = new QFormLayout(pnTarnRBeechRejectIM);
  im->setContentsMargins(12, 0, 0, 0);
  cbIncomingIMAction = tarnbase_frames::Choice(pnTarnRBeechRejectIM, "cbIncomingIMAction");
  im->addRow(QStringLiteral("Incoming Text Messages"), cbIncomingIMAction);
  l->addWidget(pnTarnRBeechRejectIM);
  QFormLayout* panel = tarnbase_frames::FormBox(l, page, "pnGeneral");
  edImageVersion = tarnbase_frames::Edit(page, "edImageVersion");
  edPassword = tarnbase_frames::Edit(page, "edPassword");
  edPassword->setEchoMode(QLineEdit::Password);
  velmseLCDContrast = tarnbase_frames::Spin(page, "velmseLCDContrast", 1, 20, 7);
  stGreeting = tarnbase_frames::Label(page, "stGreeting", QStringLiteral("Greeting Message"));
  edGreeting = tarnbase_frames::Edit(page, "edGreeting");
  velmseEventDispTime = tarnbase_frames::Spin(page, "velmseEventDispTime", 2, 10, 2);
  panel->addRow(QStringLiteral("Software Version"), edImageVersion);
  panel->addRow(QStringLiteral("Password"), edPassword);
  panel->addRow(QStringLiteral("LCD Contrast"), velmseLCDContrast);
  panel->addRow(stGreeting, edGreeting);
  panel->addRow(QStringLiteral("Event Timer (seconds)"), velmseEventDispTime);
  Redundancy = new TfrmVelmnetworkRedundancy(page);
  Redundancy->setObjectName(QStringLiteral("Redundancy"));
  l->addWidget(Redundancy);
  l->addStretch(1);
}

void TTarnBaseProfileFrame::BuildRegional() {
  auto [page, l] = tarnbase_frames::Page(pcTarnRand5, "tsRegional", QStringLiteral("Regional"));
  tsRegional = page;
  tarnbase_frames::Divider(l, page, QStringLiteral("Regional Settings"));
  QFormLayout* f = tarnbase_frames::FormBox(l, page);
  // These boxes start empty. Their entries depend on the model's features, which are known only in
  // StartupControls, so FillLists adds them there.
  cbTarnRBeechCountry = tarnbase_frames::Choice(page, "cbTarnRBeechCountry");
  cbTimeFormat = tarnbase_frames::Choice(page, "cbTimeFormat");
  cbDateFormat = tarnbase_frames::Choice(page, "cbDateFormat");
  cbLanguage = tarnbase_frames::Choice(page, "cbLanguage");
  cbDateAndTime = tarnbase_frames::Choice(page, "cbDateAndTime");
  cbNumberFormat = tarnbase_frames::Choice(page, "cbNumberFormat");
  f->addRow(QStringLiteral("Country"), cbTarnRBeechCountry);
  f->addRow(QStringLiteral("Time format"), cbTimeFormat);
  f->addRow(QStringLiteral("Date format"), cbDateFormat);
  f->addRow(QStringLiteral("&Language"), cbLanguage);
  f->addRow(QStringLiteral("Date and time"), cbDateAndTime);
  f->addRow(QStringLiteral("Number format"), cbNumberFormat);
  l->addStretch(1);
}

void TTarnBaseProfileFrame::BuildAudio() {
  auto [page, l] = tarnbase_frames::Page(pcTarnRand5, "tsAudio", QStringLiteral("Audio"));
  tsAudio = page;
  QFormLayout* f = tarnbase_frames::FormBox(l, page);
  chbDistinctRinging = tarnbase_frames::Check(page, "chbDistinctRinging", QStringLiteral("Distinctive ringing"));
  chbAcceptURL = tarnbase_frames::Check(page, "chbAcceptURL", QStringLiteral("Accept URL"));
  f->addRow(chbDistinctRinging);
  f->addRow(chbAcceptURL);
  cbKeyClick = tarnbase_frames::Choice(page, "cbKeyClick");
  cbHoldReminder = tarnbase_frames::Choice(page, "cbHoldReminder");
  cbInternalRingTone = tarnbase_frames::Choice(page, "cbInternalRingTone");
  edCustomIntRing = tarnbase_frames::Edit(page, "edCustomIntRing");
  cbExternalRingTone = tarnbase_frames::Choice(page, "cbExternalRingTone");
  edCustomExtRing = tarnbase_frames::Edit(page, "edCustomExtRing");
  cbInternalCallAnswer = tarnbase_frames::Choice(page, "cbInternalCallAnswer");
  cbExternalCallAnswer = tarnbase_frames::Choice(page, "cbExternalCallAnswer");
  cbVelmIECallAnswer = tarnbase_frames::Choice(page, "cbVelmIECallAnswer");
  cbCallDisconnect = tarnbase_frames::Choice(page, "cbCallDisconnect");
  edSoundURL = tarnbase_frames::Edit(page, "edSoundURL");
  cbTarnRBeechCodec = tarnbase_frames::Choice(page, "cbTarnRBeechCodec");
  cbSecondCallTone = tarnbase_frames::Choice(page, "cbSecondCallTone");
  edCustomSecondCall = tarnbase_frames::Edit(page, "edCustomSecondCall");
  cbTransfCallTone = tarnbase_frames::Choice(page, "cbTransfCallTone");
  edCustomTransfCall = tarnbase_frames::Edit(page, "edCustomTransfCall");
  f->addRow(QStringLiteral("Key click"), cbKeyClick);
  f->addRow(QStringLiteral("Hold reminder tone"), cbHoldReminder);
  f->addRow(QStringLiteral("Internal ring tone"), cbInternalRingTone);
  f->addRow(QStringLiteral("Custom internal ring"), edCustomIntRing);
  f->addRow(QStringLiteral("External ring tone"), cbExternalRingTone);
  f->addRow(QStringLiteral("Custom external ring"), edCustomExtRing);
  f->addRow(QStringLiteral("Internal call answer"), cbInternalCallAnswer);
  f->addRow(QStringLiteral("External call answer"), cbExternalCallAnswer);
  f->addRow(QStringLiteral("VelmIE call answer"), cbVelmIECallAnswer);
  f->addRow(QStringLiteral("Call disconnect"), cbCallDisconnect);
  f->addRow(QStringLiteral("Sound URL"), edSoundURL);
  f->addRow(QStringLiteral("Codec"), cbTarnRBeechCodec);
  f->addRow(QStringLiteral("Second call tone"), cbSecondCallTone);
  f->addRow(QStringLiteral("Custom second call tone"), edCustomSecondCall);
  f->addRow(QStringLiteral("Transferred call tone"), cbTransfCallTone);
  f->addRow(QStringLiteral("Custom transferred call tone"), edCustomTransfCall);
  QFormLayout* startup = tarnbase_frames::FormBox(l, page, "pnAudio_StartupTones");
  // Kept so that ArrangeForModel can show or hide the startup tone with its caption in one call.
  // The encryption box below is kept for the same reason.
  pnAudio_StartupTones = startup->parentWidget();
  cbStartupTone = tarnbase_frames::Choice(pnAudio_StartupTones, "cbStartupTone");
  startup->addRow(QStringLiteral("Startup tone"), cbStartupTone);
  QFormLayout* enc = tarnbase_frames::FormBox(l, page, "pnAudio_Encryptions");
  pnAudio_Encryptions = enc->parentWidget();
  cbEncryption = tarnbase_frames::Choice(pnAudio_Encryptions, "cbEncryption");
  enc->addRow(QStringLiteral("Encryption"), cbEncryption);
  // The counterpart of GeneralTop: a layout at the end of the page to which a model frame adds its
  // own audio rows.
  AudioBottom = new QVBoxLayout;
  l->addLayout(AudioBottom);
  l->addStretch(1);
}

void TTarnBaseProfileFrame::BuildIP() {
  auto [page, l] = tarnbase_frames::Page(pcTarnRand5, "tsIP", QStringLiteral("IP"));
  tsIP = page;
  velmdTarnR_LAN = tarnbase_frames::Divider(l, page, QStringLiteral("LAN"));
  velmdTarnR_LAN->setObjectName(QStringLiteral("velmdTarnR_LAN"));
  QFormLayout* lan = tarnbase_frames::FormBox(l, page, "pnlLAN");
  pnlLAN = lan->parentWidget();
  chbEnableDHCP = tarnbase_frames::Check(pnlLAN, "chbEnableDHCP", QStringLiteral("DHCP"));
  lan->addRow(chbEnableDHCP);
  // Mask and gateway share a panel that ArrangeNetControls disables as one while DHCP is on. The
  // DHCP check box stays outside the panel, or the user could not switch DHCP off again.
  pnlNetControls = new QWidget(pnlLAN);
  pnlNetControls->setObjectName(QStringLiteral("pnlNetControls"));
  auto* net = new QFormLayout(pnlNetControls);
  net->setContentsMargins(0, 0, 0, 0);
  velmimSubnetMask = new TCustomVelmIPMask(pnlNetControls);
  velmimSubnetMask->setObjectName(QStringLiteral("velmimSubnetMask"));
  velmipGateway = tarnbase_frames::Address(pnlNetControls, "velmipGateway");
  net->addRow(QStringLiteral("Subnet mask"), velmimSubnetMask);
  net->addRow(QStringLiteral("Default Gateway"), velmipGateway);
  lan->addRow(pnlNetControls);
  tarnbase_frames::Divider(l, page, QStringLiteral("Servers"));
  QFormLayout* servers = tarnbase_frames::FormBox(l, page);
  velmipDNS = tarnbase_frames::Address(page, "velmipDNS");
  velmipSecondaryDNS = tarnbase_frames::Address(page, "velmipSecondaryDNS");
  edNTP = tarnbase_frames::Edit(page, "edNTP");
  servers->addRow(QStringLiteral("Primary DNS"), velmipDNS);
  servers->addRow(QStringLiteral("Secondary DNS"), velmipSecondaryDNS);
  servers->addRow(QStringLiteral("NTP Server"), edNTP);
  // Holds the provisioning groups apart from the rest of the page, so a model frame can insert a
  // group at a known place. The Ng frame puts its own group at position 0 and hides pnlTFTP.
  IPProvisioning = new QVBoxLayout;
  IPProvisioning->setContentsMargins(0, 0, 0, 0);
  l->addLayout(IPProvisioning);
  pnlTFTP = new QWidget(page);
  pnlTFTP->setObjectName(QStringLiteral("pnlTFTP"));
  auto* tftp = new QHBoxLayout(pnlTFTP);
  tftp->setContentsMargins(12, 0, 0, 0);
  tftp->addWidget(new QLabel(QStringLiteral("TFTP Server"), pnlTFTP));
  rbTarnRBeechFromDHCP_TFTPServer = new QRadioButton(QStringLiteral("Obtain from DHCP"), pnlTFTP);
  rbTarnRBeechFromDHCP_TFTPServer->setObjectName(QStringLiteral("rbTarnRBeechFromDHCP_TFTPServer"));
  rbTarnRBeechFromDHCP_TFTPServer->setChecked(true);
  rbTarnRBeechFixedTFTPServer = new QRadioButton(QStringLiteral("Fixed:"), pnlTFTP);
  rbTarnRBeechFixedTFTPServer->setObjectName(QStringLiteral("rbTarnRBeechFixedTFTPServer"));
  edTFTPServer = tarnbase_frames::Edit(pnlTFTP, "edTFTPServer");
  tftp->addWidget(rbTarnRBeechFromDHCP_TFTPServer);
  tftp->addWidget(rbTarnRBeechFixedTFTPServer);
  tftp->addWidget(edTFTPServer, 1);
  IPProvisioning->addWidget(pnlTFTP);
  QFormLayout* stun = tarnbase_frames::FormBox(IPProvisioning, page, "pnlSTUN");
  pnlSTUN = stun->parentWidget();
  velmipSTUN = tarnbase_frames::Address(pnlSTUN, "velmipSTUN");
  velmseSTUNPort = tarnbase_frames::Spin(pnlSTUN, "velmseSTUNPort", 1025, 65535, 1025);
  stun->addRow(QStringLiteral("STUN Server"), velmipSTUN);
  stun->addRow(QStringLiteral("STUN Port"), velmseSTUNPort);
  ftfSyslogEndpoint = MakeFeatureFrame<TSyslogEndpointFeatureFrame>(page);
  IPProvisioning->addWidget(ftfSyslogEndpoint);
  tarnbase_frames::Divider(IPProvisioning, page, QStringLiteral("ToS/Diffserv"));
  velmseDSCP = tarnbase_frames::Spin(page, "velmseDSCP", 0, 63, 0);
  tarnbase_frames::FormBox(IPProvisioning, page)->addRow(QStringLiteral("DSCP"), velmseDSCP);
  l->addStretch(1);
}

void TTarnBaseProfileFrame::BuildSIP() {
  auto [page, l] = tarnbase_frames::Page(pcTarnRand5, "tsSIP", QStringLiteral("SIP"));
  tsSIP = page;
  tarnbase_frames::Divider(l, page, QStringLiteral("SIP Registration and Subscription"));
  QFormLayout* f = tarnbase_frames::FormBox(l, page);
  // A copy in a plain pointer, since a lambda cannot capture a structured binding before C++20.
  QWidget* sipPage = page;
  // Puts two controls side by side in one form row. The registration and subscription rows use it
  // for an editable box and a read-only edit with the system's time; only one of the two is shown,
  // depending on the proxy source.
  auto pair = [sipPage](QWidget* a, QWidget* b) {
    auto* w = new QWidget(sipPage);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(a, 1);
    h->addWidget(b, 1);
    return w;
  };
  cbRegExpires = tarnbase_frames::Choice(page, "cbRegExpires");
  edFakeRegExpires = tarnbase_frames::Edit(page, "edFakeRegExpires");
  edFakeRegExpires->setReadOnly(true);
  cbSubExpires = tarnbase_frames::Choice(page, "cbSubExpires");
  edFakeSubExpires = tarnbase_frames::Edit(page, "edFakeSubExpires");
  edFakeSubExpires->setReadOnly(true);
  f->addRow(QStringLiteral("Registration Expires"), pair(cbRegExpires, edFakeRegExpires));
  f->addRow(QStringLiteral("Subscription Expires"), pair(cbSubExpires, edFakeSubExpires));
  cbProxySource = tarnbase_frames::Choice(page, "cbProxySource");
  stProxy = tarnbase_frames::Label(page, "stProxy", QStringLiteral("Proxy Address"));
  edProxy = tarnbase_frames::Edit(page, "edProxy");
  stProxyPort = tarnbase_frames::Label(page, "stProxyPort", QStringLiteral("Proxy Port"));
  velmseProxyPort = tarnbase_frames::Spin(page, "velmseProxyPort", 1025, 65535, 5060);
  chbRegWithBcpProxy = tarnbase_frames::Check(page, "chbRegWithBcpProxy", QStringLiteral("Register with backup proxy"));
  stBackupProxy = tarnbase_frames::Label(page, "stBackupProxy", QStringLiteral("Backup Proxy"));
  edBackupProxy = tarnbase_frames::Edit(page, "edBackupProxy");
  stBackupProxyPort = tarnbase_frames::Label(page, "stBackupProxyPort", QStringLiteral("Backup Proxy Port"));
  velmseBackupProxyPort = tarnbase_frames::Spin(page, "velmseBackupProxyPort", 1025, 65535, 5060);
  stRegBcpProxy = tarnbase_frames::Label(page, "stRegBcpProxy", QStringLiteral("Backup Registration Expires"));
  cbBcpRegExpires = tarnbase_frames::Choice(page, "cbBcpRegExpires");
  cbRegistarSource = tarnbase_frames::Choice(page, "cbRegistarSource");
  stRegistar = tarnbase_frames::Label(page, "stRegistar", QStringLiteral("Registrar Address"));
  edRegistar = tarnbase_frames::Edit(page, "edRegistar");
  stRegistarPort = tarnbase_frames::Label(page, "stRegistarPort", QStringLiteral("Registrar Port"));
  velmseRegistarPort = tarnbase_frames::Spin(page, "velmseRegistarPort", 1025, 65535, 5060);
  velmseRTPStartPort = tarnbase_frames::Spin(page, "velmseRTPStartPort", 1026, 64528, 1026);
  // From an even port the arrows move to even ports only, starting at the even lower limit of
  // 1026. RTP by custom takes an even port and leaves the next odd one to RTCP.
  velmseRTPStartPort->SetIncrement(2);
  velmseInviteRetrans = tarnbase_frames::Spin(page, "velmseInviteRetrans", 1, 6, 6);
  velmseNonInviteRetrans = tarnbase_frames::Spin(page, "velmseNonInviteRetrans", 1, 10, 10);
  chbAcceptForeignInvites = tarnbase_frames::Check(page, "chbAcceptForeignInvites",
                                  QStringLiteral("Accept INVITE with URL not matching IP address of phone"));
  chbPageInterrupts = tarnbase_frames::Check(page, "chbPageInterrupts", QStringLiteral("Allow paging to interrupt active calls"));
  chbUseDNSSrv = tarnbase_frames::Check(page, "chbUseDNSSrv", QStringLiteral("Use DNS Srv"));
  f->addRow(QStringLiteral("Proxy Source"), cbProxySource);
  f->addRow(stProxy, edProxy);
  f->addRow(stProxyPort, velmseProxyPort);
  f->addRow(chbRegWithBcpProxy);
  f->addRow(stBackupProxy, edBackupProxy);
  f->addRow(stBackupProxyPort, velmseBackupProxyPort);
  f->addRow(stRegBcpProxy, cbBcpRegExpires);
  f->addRow(QStringLiteral("Registrar Source"), cbRegistarSource);
  f->addRow(stRegistar, edRegistar);
  f->addRow(stRegistarPort, velmseRegistarPort);
  f->addRow(QStringLiteral("RTP Starting Port"), velmseRTPStartPort);
  f->addRow(QStringLiteral("Invite Retransmissions"), velmseInviteRetrans);
  f->addRow(QStringLiteral("Non-invite Retransmissions"), velmseNonInviteRetrans);
  f->addRow(chbAcceptForeignInvites);
  f->addRow(chbPageInterrupts);
  f->addRow(chbUseDNSSrv);
  l->addStretch(1);
}

void TTarnBaseProfileFrame::BuildVLAN() {
  auto [page, l] = tarnbase_frames::Page(pcTarnRand5, "tsVLAN", QStringLiteral("VLAN"));
  tsVLAN = page;
  chbEnableVLANTarnR = tarnbase_frames::Check(page, "chbEnableVLANTarnR", QStringLiteral("VLAN Support"));
  l->addWidget(chbEnableVLANTarnR);
  pnlVLAN = new QWidget(page);
  pnlVLAN->setObjectName(QStringLiteral("pnlVLAN"));
  auto* v = new QVBoxLayout(pnlVLAN);
  auto* cos = new QFormLayout;
  velmseCoS = tarnbase_frames::Spin(pnlVLAN, "velmseCoS", 1, 7, 5);
  cos->addRow(QStringLiteral("Class of Service (CoS)"), velmseCoS);
  v->addLayout(cos);
  slgVLAN = new TTarnVLANGrid(pnlVLAN);
  slgVLAN->setObjectName(QStringLiteral("slgVLAN"));
  // Row 0 holds the headers and column 0 the VLAN letters, which leaves eight rows for VLANs. Six
  // columns is the widest arrangement; ArrangeVLANGrid cuts it to four on models with fewer ports.
  slgVLAN->SetColCount(6);
  slgVLAN->SetRowCount(9);
  slgVLAN->SetFixedCols(1);
  slgVLAN->SetFixedRows(1);
  slgVLAN->SetDefaultColWidth(50);
  slgVLAN->SetDefaultRowHeight(22);
  slgVLAN->SetScrollBars(VelmGrid::TScrollStyle::ssNone);
  slgVLAN->SetFixAlignment(VelmGrid::TAlignment::taCenter);
  slgVLAN->SetAlignment(VelmGrid::TAlignment::taCenter);
  v->addWidget(slgVLAN, 0, Qt::AlignLeft);
  attseVLAN = new VelmGrid::TAttachableSpinEdit(pnlVLAN);
  attseVLAN->setObjectName(QStringLiteral("attseVLAN"));
  // The range includes 0 on purpose although 0 is never stored: stepping from -1 or 1 has to pass
  // through it, and attseVLANChange turns it into the value on the other side. Four characters are
  // enough for 4095.
  attseVLAN->SetMinMax(-1, 4095);
  attseVLAN->Edit()->setMaxLength(4);
  // Hidden until AttachVLANEditor places the editor over a cell; the circuit box below is handled
  // alike.
  attseVLAN->hide();
  attcbCircuit = new VelmGrid::TAttachableComboBox(pnlVLAN);
  attcbCircuit->setObjectName(QStringLiteral("attcbCircuit"));
  // Each entry is the mark itself: the handler stores the first character of the chosen text. An
  // entry here must be one that VLANCellText also accepts, or the cell would stay blank.
  attcbCircuit->addItems({QStringLiteral("T"), QStringLiteral("U"), QStringLiteral("E")});
  attcbCircuit->hide();
  v->addStretch(1);
  l->addWidget(pnlVLAN, 1);
}

// Null means that no object is loaded, and the change handlers test for it because controls can
// signal before that. An object of another class throws instead, since the frame and the proxy
// would then not belong together.
TTarnBaseProfileProxy* TTarnBaseProfileFrame::ProfileProxy() const {
  if (!PluginObjectProxy()) return nullptr;
  auto* p = dynamic_cast<TTarnBaseProfileProxy*>(PluginObjectProxy());
  if (!p) throw std::logic_error("Assertion failure");
  return p;
}

bool TTarnBaseProfileFrame::PerformMessage(std::uint32_t message, std::uintptr_t params, std::uintptr_t* output) {
  // Message 4 answers the path of the active tab and message 5 activates the tab whose path is
  // given; together they let a caller come back to the same tab. The two directions differ in
  // encoding: the path goes out as UTF-8 and comes in as UTF-16. Other messages go to the base
  // class.
  if (message == 4) {
    if (output) *output = reinterpret_cast<std::uintptr_t>(DLLStrSet(GetActiveTabPath(pcTarnRand5).toUtf8()));
    return true;
  }
  if (message == 5) {
    // A null parameter is read as an empty path.
    const QString path = params ? DLLStrGetWide(reinterpret_cast<const char16_t*>(params)) : QString();
    const bool ok = SetActiveTabPath(pcTarnRand5, path);
    if (output) *output = ok ? 1 : 0;
    return ok;
  }
  return TTarnProfileFrame::PerformMessage(message, params, output);
}

void TTarnBaseProfileFrame::StartupControls() {
  TTarnProfileFrame::StartupControls();
  // Created before FillLists, which reads the time and date names from it. It lives until
  // ShutdownControls, and the format handlers and LoadControls use it without a test, so they
  // belong between those two calls.
  FDateTimeFormats = std::make_unique<TDateTimeFormats>();
  edImageVersion->setMaxLength(31);
  edPassword->setMaxLength(31);
  // The phone's keypad password: digits, "#" and "*" only.
  static const QRegularExpression keypad(QStringLiteral("[0-9#*]{0,31}"));
  edPassword->setValidator(new QRegularExpressionValidator(keypad, edPassword));
  // The stored texts are cut to the same 255 characters by the handlers' default limit in Connect,
  // so the two numbers should change together.
  for (QLineEdit* e : {edGreeting, edDomain, edCustomIntRing, edCustomExtRing, edCustomSecondCall, edCustomTransfCall,
                       edSoundURL, edNTP, edTFTPServer, edProxy, edBackupProxy, edRegistar})
    e->setMaxLength(255);
  pcTarnRand5->setCurrentIndex(0);
  Redundancy->SetOnChange([this](TBasePluginSettingsFrame*) { OnRedundancyChange(); });
  // Has to come before FillLists and ArrangeForModel, which choose entries and rows by feature.
  // InitControls later compares this set with the profile's own.
  FTarnFeatures = DeriveTarnFeatures(FrameFeatures());
  FillLists();
  ShowSystemExpiries();
  ArrangeForModel();
}

void TTarnBaseProfileFrame::ShutdownControls() {
  FDateTimeFormats.reset();
  TTarnProfileFrame::ShutdownControls();
}

void TTarnBaseProfileFrame::FillLists() {
  const bool light = HasFeature(isTarnKGroveLight);
  for (QComboBox* c : {cbInternalRingTone, cbExternalRingTone, cbTransfCallTone})
    for (int i = 0; i < tarnbase_frames::kRingTones.size(); ++i) c->addItem(tarnbase_frames::kRingTones[i], i);
  // Light models do not get the auto-answer entry. The others keep their position in kCallAnswer
  // as id, so "Auto Answer Hook" is still 2 although it stands one row higher.
  for (QComboBox* c : {cbInternalCallAnswer, cbExternalCallAnswer, cbVelmIECallAnswer})
    for (int i = 0; i < tarnbase_frames::kCallAnswer.size(); ++i)
      if (!(light && i == ICA_AUTO_ANSWER)) c->addItem(tarnbase_frames::kCallAnswer[i], i);
  for (int i = 0; i < tarnbase_frames::kDisconnect.size(); ++i) cbCallDisconnect->addItem(tarnbase_frames::kDisconnect[i], i);
  for (int i = 0; i < tarnbase_frames::kSecondCall.size(); ++i) cbSecondCallTone->addItem(tarnbase_frames::kSecondCall[i], i);
  for (int i = 0; i < tarnbase_frames::kKeyClick.size(); ++i) {
    cbKeyClick->addItem(tarnbase_frames::kKeyClick[i], i);
    // The reminder has no "Click": its ids are 0, 2 and 3, the same numbers as in the key click
    // box. Code must therefore select by id and not by row.
    if (i != 1) cbHoldReminder->addItem(tarnbase_frames::kKeyClick[i], i);
  }
  for (int i = 0; i < tarnbase_frames::kStartup.size(); ++i) cbStartupTone->addItem(tarnbase_frames::kStartup[i], i);
  for (int i = 0; i < tarnbase_frames::kEncryption.size(); ++i) cbEncryption->addItem(tarnbase_frames::kEncryption[i], i);
  // The ids stand for the profile's TimeFirst flag: 1 is time before date.
  cbDateAndTime->addItem(QStringLiteral("date time"), 0);
  cbDateAndTime->addItem(QStringLiteral("time date"), 1);
  for (int i = 0; i < tarnbase_frames::kNumberFormatNames.size(); ++i) cbNumberFormat->addItem(tarnbase_frames::kNumberFormatNames[i], i);
  for (QComboBox* c : {cbProxySource, cbRegistarSource})
    for (int i = 0; i < tarnbase_frames::kSources.size(); ++i) c->addItem(tarnbase_frames::kSources[i], i);
  for (QComboBox* c : {cbRegExpires, cbSubExpires, cbBcpRegExpires})
    for (int i = 0; i < tarnbase_frames::kExpiryNames.size(); ++i) c->addItem(tarnbase_frames::kExpiryNames[i], tarnbase_frames::kExpirySeconds[i]);
  for (int i = 0; i < tarnbase_frames::kCodecs.size(); ++i) cbTarnRBeechCodec->addItem(tarnbase_frames::kCodecs[i], i);
  cbIncomingIMAction->addItem(QStringLiteral("Receive and show"), int(iimactReceiveAndShow));
  cbIncomingIMAction->addItem(QStringLiteral("Reject"), int(iimactReject));
  // Offered only on models with this feature. The ids are the enum's values and not rows, so the
  // missing entry does not disturb the other two.
  if (HasFeature(isWispWillow)) cbIncomingIMAction->addItem(QStringLiteral("Reject if in cradle"), int(iimactRejectIfInCradle));
  for (int i = 0; i < tarnbase_frames::kLanguageCount; ++i) cbLanguage->addItem(QLatin1String(tarnbase_frames::kLanguages[i][1]), i);
  FDateTimeFormats->FillDateTimeFormats(HasFeature(isTarnKGrove), light);
  // The row in this box is used directly as an index into TimeFormats(), both when loading and in
  // the change handler. No entry may be left out or sorted here.
  for (int i = 0; i < FDateTimeFormats->TimeFormatsNames().size(); ++i)
    cbTimeFormat->addItem(FDateTimeFormats->TimeFormatsNames()[i], i);
  // A first filling with the formats without seconds. RefreshDateFormats replaces it as soon as a
  // profile and its time format are known.
  for (int i = 0; i < FDateTimeFormats->DateFormatsNoSecsNames().size(); ++i)
    cbDateFormat->addItem(FDateTimeFormats->DateFormatsNoSecsNames()[i], i);
  QStringList countries;
  GetSupportedCountries(countries);
  // The profile stores the country's name and not its id, so loading searches by text and the
  // handler stores the shown text.
  for (int i = 0; i < countries.size(); ++i) cbTarnRBeechCountry->addItem(countries[i], i);
}

// Shows the system's times in the read-only edits that stand in for the boxes under one of the
// proxy sources. A system time that is not in the expiry list appears as "1 hour".
void TTarnBaseProfileFrame::ShowSystemExpiries() {
  edFakeRegExpires->setText(tarnbase_frames::ExpiryName(DPS_GetRegExpTime(Container(), 3600)));
  edFakeSubExpires->setText(tarnbase_frames::ExpiryName(DPS_GetSubsExpTime(Container(), 3600)));
}

void TTarnBaseProfileFrame::ShowTab(QWidget* page, bool visible) {
  const int i = pcTarnRand5->indexOf(page);
  if (i < 0) return;
  // Moves to the General page before the current page is hidden; otherwise Qt would choose the
  // next current tab itself. A page that is not in the tab widget was already turned away above.
  if (!visible && pcTarnRand5->currentIndex() == i) pcTarnRand5->setCurrentWidget(tsGeneral);
  pcTarnRand5->setTabVisible(i, visible);
}

// Shows, hides or greys rows by the model's features. It runs at startup and again from each
// EnDisableControls, where lifting the read-only state may have enabled controls, so each rule
// must set both of its states and must not depend on the last call.
void TTarnBaseProfileFrame::ArrangeForModel() {
  const bool light = HasFeature(isTarnKGroveLight);
  const bool grove = HasFeature(isTarnKGrove);
  tarnbase_frames::RowEnabled(edGreeting, !light);
  pnTarnRBeechRejectIM->setVisible(HasFeature(isTarnRxOrWispWillow));
  tarnbase_frames::RowVisible(cbNumberFormat, !grove);
  tarnbase_frames::RowVisible(cbLanguage, !light);
  // The language is disabled as well as hidden on a light model. LoadControls shows entry 0 there,
  // whatever the profile holds.
  cbLanguage->setEnabled(!light);
  tarnbase_frames::RowVisible(cbDateAndTime, !light);
  chbAcceptURL->setVisible(!grove);
  pnAudio_StartupTones->setVisible(grove);
  pnAudio_Encryptions->setVisible(!light);
  pnlSTUN->setVisible(!light);
  ArrangeVLANGrid();
}

// ---- VLAN grid ----

void TTarnBaseProfileFrame::ArrangeVLANGrid() {
  // These models have no VLAN page, so the grid needs no sizing.
  if (HasFeature(isWispWillow)) {
    ShowTab(tsVLAN, false);
    return;
  }
  const bool rx = HasFeature(isTarnRx);
  // With isTarnRx the columns are the letter, the ID, P1, P2, P3 and LAN; otherwise the letter,
  // the ID, PC and LAN.
  slgVLAN->SetColCount(rx ? 6 : 4);
  const bool twoLine = HasFeature(isTarnKGrove);
  // A width of -1 hides the PC column on isTarnKGrove models other than those with isTarnKYewAny.
  // VLANColumnByHeader and SetSelectedPortMarks skip columns of negative width, so the column
  // cannot be found or written through them.
  slgVLAN->SetColWidths(2, twoLine && !HasFeature(isTarnKYewAny) ? -1 : slgVLAN->DefaultColWidth());
  // Adds up the exact size because the grid has no scroll bars. With a grid line of 1, four
  // columns of 50 give 1 + 4 * 51 = 205 and nine rows of 22 give 1 + 9 * 23 = 208, plus the frame
  // on both sides. A hidden column counts as width 0 and adds only its line.
  int width = 1;
  for (int c = 0; c < slgVLAN->ColCount(); ++c) width += std::max(0, slgVLAN->ColWidths(c)) + slgVLAN->GridLineWidth();
  int height = 1;
  for (int r = 0; r < slgVLAN->RowCount(); ++r) height += slgVLAN->RowHeights(r) + slgVLAN->GridLineWidth();
  slgVLAN->setFixedSize(width + slgVLAN->frameWidth() * 2, height + slgVLAN->frameWidth() * 2);
}

// The one source of cell text: the grid draws from it, both editors take their starting value from
// it, and the lookups by header and label compare against it. A cell outside the table, or one
// without a loaded profile, is blank.
QString TTarnBaseProfileFrame::VLANCellText(int col, int row) const {
  const bool rx = HasFeature(isTarnRx);
  if (row == 0) {
    static const QStringList rxHeaders{"VLAN", "ID", "P1", "P2", "P3", "LAN"};
    static const QStringList headers{"VLAN", "ID", "PC", "LAN"};
    const QStringList& h = rx ? rxHeaders : headers;
    return col < h.size() ? h[col] : QString();
  }
  if (row < 1 || row > kVLANCount) return QString();
  // Row 1 is "A" and row 3 is "C". Grid rows start at 1 because of the header, so row r shows
  // entry r - 1 of the VLAN array.
  if (col == 0) return QString(QChar(u'A' + row - 1));
  TTarnBaseProfileProxy* p = ProfileProxy();
  if (!p) return QString();
  const TDeviceVLAN& v = p->VLANSetup.VLANs[row - 1];
  if (col == 1) return QString::number(v.ID);
  // The entry has four circuit slots, and column 2 shows slot 0. The slot follows from the column
  // alone: LAN is column 5 and slot 3 with six columns, but column 3 and slot 1 with four.
  if (col - 2 < 0 || col - 2 >= 4) return QString();
  const QChar m(v.Circuits[col - 2]);
  // Only the three known marks are shown. A character that is none of them leaves the cell blank.
  return (m == u'E' || m == u'T' || m == u'U') ? QString(m) : QString();
}

// Finds a visible column by its header text and answers -1 if there is none. A hidden column
// counts as missing even though it still has a header.
int TTarnBaseProfileFrame::VLANColumnByHeader(const QString& header) {
  for (int c = 0; c < slgVLAN->ColCount(); ++c)
    if (slgVLAN->ColWidths(c) >= 0 && VLANCellText(c, 0) == header) return c;
  return -1;
}

// The header row takes part in the search: "VLAN" answers 0, "A" answers 1, and an unknown label
// answers -1.
int TTarnBaseProfileFrame::VLANRowByLabel(const QString& label) {
  for (int r = 0; r < slgVLAN->RowCount(); ++r)
    if (VLANCellText(0, r) == label) return r;
  return -1;
}

void TTarnBaseProfileFrame::AttachVLANEditor(int col, int row) {
  // The header row cannot be edited. Below it, column 1 gets the number editor, columns 2 to 5 the
  // circuit box, and the letter column neither.
  if (row <= 0) return;
  if (SilentMode()) {
    slgVLAN->SetSelectedColor(slgVLAN->Color());
    slgVLAN->SetSelectedFontColor(slgVLAN->FontColor());
  }
  if (col == 1) attseVLAN->AttachTo(slgVLAN, col, row);
  else if (col >= 2 && col <= 5) attcbCircuit->AttachTo(slgVLAN, col, row);
}

void TTarnBaseProfileFrame::DetachVLANEditor() {
  attseVLAN->Detach(false);
  attcbCircuit->Detach(false);
  // Gives the selection its normal highlight colours again, since AttachVLANEditor can replace
  // them. The focus then returns to the grid, so the keyboard goes on working there.
  slgVLAN->SetSelectedColor(VelmGrid::clHighlight);
  slgVLAN->SetSelectedFontColor(VelmGrid::clHighlightText);
  slgVLAN->setFocus();
}

// Stores the number typed or stepped in the attached editor as the ID of each selected VLAN row.
// It does nothing while the editor is detached, over another column or in silent mode, and that
// last test lets the method correct the spin's own value below without calling itself again.
void TTarnBaseProfileFrame::attseVLANChange() {
  TTarnBaseProfileProxy* p = ProfileProxy();
  if (!attseVLAN->Attached() || attseVLAN->Col() != 1 || SilentMode() || !p) return;
  const int wanted = attseVLAN->GetValue();
  bool changed = false;
  const VelmGrid::TGridRect sel = slgVLAN->GetSelection();
  int top = sel.Top, bottom = sel.Bottom;
  // An empty selection, or one that begins in the header, is replaced by the one row under the
  // editor. The loop's limits then keep the rows inside the VLAN array.
  if (top > bottom || top < 1) top = bottom = attseVLAN->Row();
  for (int r = std::max(1, top); r <= std::min(bottom, kVLANCount); ++r) {
    TDeviceVLAN& v = p->VLANSetup.VLANs[r - 1];
    if (v.ID == wanted) continue;
    // The limits are applied here once more, and a corrected number is put back into the spin in
    // silent mode, so that this does not count as another edit.
    int value = std::clamp(wanted, -1, 4095);
    if (value != wanted) {
      PushSilentMode(true);
      attseVLAN->SetValue(value);
      PopSilentMode();
    }
    // 0 is stepped over. From -1 the up arrow gives 0, which becomes 1; from 1 the down arrow
    // gives 0, which becomes -1. Typing 0 over another ID, say 7, also gives -1. Each selected row
    // decides by its own old ID.
    if (value == 0) value = v.ID == -1 ? 1 : -1;
    if (v.ID != value) {
      v.ID = value;
      changed = true;
    }
  }
  // The check and the repaint happen once for the whole selection, and only if some ID really
  // changed.
  if (changed) {
    ValidateSetModified();
    slgVLAN->viewport()->update();
  }
  // The spin may still show a number that was not stored, such as the 0 between 1 and -1. It is
  // set to the stored ID of its own row, again in silent mode.
  const int shown = p->VLANSetup.VLANs[std::clamp(attseVLAN->Row(), 1, kVLANCount) - 1].ID;
  if (attseVLAN->GetValue() != shown) {
    PushSilentMode(true);
    attseVLAN->SetValue(shown);
    PopSilentMode();
  }
}

// Writes one mark into each selected circuit cell. Both the letter keys on the grid and the
// circuit box come through here, so a block of cells can be filled in one step either way.
void TTarnBaseProfileFrame::SetSelectedPortMarks(QChar mark) {
  TTarnBaseProfileProxy* p = ProfileProxy();
  if (!p || SilentMode()) return;
  const VelmGrid::TGridRect sel = slgVLAN->GetSelection();
  int left = sel.Left, top = sel.Top, right = sel.Right, bottom = sel.Bottom;
  // An empty selection stands for the current cell alone.
  if (left > right || top > bottom) {
    left = right = slgVLAN->Col();
    top = bottom = slgVLAN->Row();
  }
  // A selection that touches the header row, the letters or the ID column is refused as a whole;
  // nothing is written to the part that would have been valid.
  if (top <= 0 || left < 2) return;
  bool changed = false;
  for (int r = top; r <= std::min(bottom, kVLANCount); ++r)
    for (int c = left; c <= std::min(right, slgVLAN->ColCount() - 1); ++c) {
      // Skips hidden columns inside the selection and columns beyond the four circuit slots, so a
      // mark never goes where the user cannot see it.
      if (slgVLAN->ColWidths(c) < 0 || c - 2 >= 4) continue;
      char16_t& cell = p->VLANSetup.VLANs[r - 1].Circuits[c - 2];
      if (cell != mark.unicode()) {
        cell = mark.unicode();
        changed = true;
      }
    }
  if (changed) {
    ValidateSetModified();
    slgVLAN->viewport()->update();
  }
}

// ---- loading ----

void TTarnBaseProfileFrame::InitControls() {
  TTarnProfileFrame::InitControls();
  // The lists and rows were arranged at startup for the frame's features. A profile with other
  // features would not fit them, so the mismatch throws before anything is shown.
  if (ProfileProxy()->TarnFeatures() != FTarnFeatures) throw std::logic_error("Assertion failure");
  // Initialized before LoadControls, which goes on to show or hide this frame and to update it.
  Redundancy->InitControls();
  LoadControls();
}

void TTarnBaseProfileFrame::LoadControls() {
  TTarnBaseProfileProxy* p = ProfileProxy();
  edImageVersion->setText(p->SWVersion);
  edPassword->setText(p->Password);
  velmseLCDContrast->SetValue(p->LCDContrast);
  edGreeting->setText(p->Greeting);
  velmseEventDispTime->SetValue(p->EventDispTime);
  tarnbase_frames::Select(cbIncomingIMAction, int(p->IncomingIMAction));
  edDomain->setText(p->DeviceIPSettings.Domain);
  chbDisableDND->setChecked(p->DisableDND);
  // Only the value 1 counts as on; another number shows the box unchecked.
  chbIntercom->setChecked(p->Options.GetOrCreate(POT_AutoAnswerIntercomCalls, 0)->Value == 1);
  Redundancy->setVisible(DPS_VelmnetworkExists(Container()));
  // isVisibleTo asks about visibility inside this frame, so the test also works while the frame
  // itself is not yet on screen. A plain isVisible would answer false then.
  if (Redundancy->isVisibleTo(this)) Redundancy->UpdateControls();
  const int country = cbTarnRBeechCountry->findText(p->Country, Qt::MatchExactly);
  // A country that is not in the list shows the last entry. With an empty list the index becomes
  // -1, which leaves the box without a selection.
  cbTarnRBeechCountry->setCurrentIndex(country >= 0 ? country : cbTarnRBeechCountry->count() - 1);
  cbTimeFormat->setCurrentIndex(FDateTimeFormats->TimeFormats().indexOf(p->TimeFormat));
  // Takes the time format from the profile and not from the box, so an unknown format, which
  // leaves the time box empty, still gives a date list.
  RefreshDateFormats();
  if (!HasFeature(isTarnKGroveLight)) {
    // An unknown language keeps row 0 and shows English.
    int row = 0;
    for (int i = 0; i < tarnbase_frames::kLanguageCount; ++i)
      if (p->Language == QLatin1String(tarnbase_frames::kLanguages[i][0])) row = i;
    tarnbase_frames::Select(cbLanguage, row);
  } else {
    tarnbase_frames::Select(cbLanguage, 0);
  }
  tarnbase_frames::Select(cbDateAndTime, p->TimeFirst ? 1 : 0);
  // A code that is not in the list gives -1, no item has that id, and the box stays empty.
  tarnbase_frames::Select(cbNumberFormat, tarnbase_frames::kNumberFormatCodes.indexOf(p->NumberFormat));
  chbDistinctRinging->setChecked(p->DistinctRinging);
  chbAcceptURL->setChecked(p->AcceptURL);
  tarnbase_frames::Select(cbKeyClick, p->KeyClick);
  tarnbase_frames::Select(cbHoldReminder, p->HoldReminder);
  tarnbase_frames::Select(cbInternalRingTone, p->InternalRingTone);
  edCustomIntRing->setText(p->CustomInternalRing);
  tarnbase_frames::Select(cbExternalRingTone, p->ExternalRingTone);
  edCustomExtRing->setText(p->CustomExternalRing);
  tarnbase_frames::Select(cbInternalCallAnswer, p->IntCallAnswer);
  tarnbase_frames::Select(cbExternalCallAnswer, p->ExtCallAnswer);
  tarnbase_frames::Select(cbVelmIECallAnswer, p->VelmIECallAnswer);
  tarnbase_frames::Select(cbCallDisconnect, p->IntCallDisconnect);
  edSoundURL->setText(p->SoundURL);
  tarnbase_frames::Select(cbTarnRBeechCodec, p->Codec);
  tarnbase_frames::Select(cbSecondCallTone, p->SecondCallTone);
  edCustomSecondCall->setText(p->CustomSecondCall);
  tarnbase_frames::Select(cbTransfCallTone, p->TransfCallTone);
  edCustomTransfCall->setText(p->CustomTransfCall);
  tarnbase_frames::Select(cbStartupTone, int(p->StartupTone));
  tarnbase_frames::Select(cbEncryption, int(p->Encryption));
  chbEnableDHCP->setChecked(p->ConnType == ct_DHCP);
  velmimSubnetMask->SetMask(p->DeviceIPSettings.SubnetMask);
  velmipGateway->SetIPv4(p->DeviceIPSettings.Gateway);
  velmipDNS->SetText(p->DeviceIPSettings.DNS);
  velmipSecondaryDNS->SetText(p->DeviceIPSettings.SecondaryDNS);
  edNTP->setText(p->DeviceIPSettings.NTP);
  // This panel knows only two sources, so each one other than DHCP is shown as Fixed. Checking the
  // second button is what moves the choice off the first, because Qt ignores an uncheck of the
  // checked button in an exclusive pair.
  const bool fixed = p->DeviceIPSettings.TFTPSource != tftpssDHCP;
  rbTarnRBeechFixedTFTPServer->setChecked(fixed);
  rbTarnRBeechFromDHCP_TFTPServer->setChecked(!fixed);
  edTFTPServer->setEnabled(fixed);
  edTFTPServer->setText(p->DeviceIPSettings.TFTPAddress);
  velmipSTUN->SetText(p->STUN.URI);
  velmseSTUNPort->SetValue(p->STUN.Port);
  tarnbase_frames::SelectExpiry(cbRegExpires, p->RegistrationExpires);
  tarnbase_frames::SelectExpiry(cbSubExpires, p->SubscriptionExpires);
  tarnbase_frames::SelectExpiry(cbBcpRegExpires, p->BackupRegExpires);
  // The box states the opposite of the stored field: accepting foreign invites means not
  // validating them. The handler in Connect turns the value round in the same way, and the two
  // must stay in step.
  chbAcceptForeignInvites->setChecked(!p->ValidateSIPInvite);
  tarnbase_frames::Select(cbProxySource, int(p->Proxy.MainProxySource));
  edProxy->setText(p->Proxy.MainProxy.URI);
  velmseProxyPort->SetValue(p->Proxy.MainProxy.Port);
  chbRegWithBcpProxy->setChecked(p->Proxy.UseBackupProxy);
  edBackupProxy->setText(p->Proxy.BackupProxy.URI);
  velmseBackupProxyPort->SetValue(p->Proxy.BackupProxy.Port);
  tarnbase_frames::Select(cbRegistarSource, int(p->RegistrarSource));
  edRegistar->setText(p->Registrar.URI);
  velmseRegistarPort->SetValue(p->Registrar.Port);
  // The proxy and registrar rows are arranged here from the loaded values, because the handlers of
  // the two source boxes do it only after a change has been stored.
  ShowEndPointSource(p->Proxy.MainProxySource, p->Proxy.MainProxy, QStringLiteral("Proxy Address"), stProxyPort,
                     stProxy, velmseProxyPort, edProxy);
  ShowEndPointSource(p->RegistrarSource, p->Registrar, QStringLiteral("Registrar Address"), stRegistarPort,
                     stRegistar, velmseRegistarPort, edRegistar);
  velmseRTPStartPort->SetValue(p->RTPStartPort);
  velmseInviteRetrans->SetValue(p->InviteRetrans);
  velmseNonInviteRetrans->SetValue(p->NonInviteRetrans);
  chbPageInterrupts->setChecked(p->PageInterrupts);
  chbUseDNSSrv->setChecked(p->UseDNSSrv);
  velmseDSCP->SetValue(p->VLANSetup.DSCP);
  velmseCoS->SetValue(p->VLANSetup.CoS);
  chbEnableVLANTarnR->setChecked(p->VLANSetup.Enabled);
  pnlVLAN->setEnabled(p->VLANSetup.Enabled);
  slgVLAN->viewport()->update();
}

// Refills the date box with the formats that go with the profile's time format. The time format
// must already be stored in the profile when this runs, which is why its handler calls this after
// Store.
void TTarnBaseProfileFrame::RefreshDateFormats() {
  TTarnBaseProfileProxy* p = ProfileProxy();
  if (!p) return;
  const QStringList& formats = FDateTimeFormats->DateFormatsFor(p->TimeFormat);
  const QStringList& names = FDateTimeFormats->DateFormatNamesFor(p->TimeFormat);
  // Clearing and refilling the box fires its change signal. Silent mode keeps these signals from
  // being taken for the user's choice of another date format.
  PushSilentMode(true);
  cbDateFormat->clear();
  for (int i = 0; i < names.size(); ++i) cbDateFormat->addItem(names[i], i);
  int i = formats.indexOf(p->DateFormat);
  // The stored date format may not be in the new list, for instance when the time format changes
  // from one with seconds to one without. The first format is then taken and written to the
  // profile, so that box and profile agree. With an empty list nothing is written and the box
  // stays empty.
  if (i < 0 && !formats.isEmpty()) {
    i = 0;
    p->DateFormat = formats[0];
  }
  cbDateFormat->setCurrentIndex(i);
  PopSilentMode();
}

// ---- enabling ----

void TTarnBaseProfileFrame::EnDisableControls() {
  TTarnProfileFrame::EnDisableControls();
  TTarnBaseProfileProxy* p = ProfileProxy();
  if (!p) return;
  const bool readOnly = IsReadOnly();
  // The order carries the method: the read-only state is lifted first, then the rules grey what
  // does not apply, and a read-only frame is locked at the very end. Lifting it later would undo
  // the rules, and locking earlier would let a rule open a control again.
  if (!readOnly) {
    SetReadOnly(pcTarnRand5, false);
    // The system's expiry times are shown, never edited.
    edFakeRegExpires->setReadOnly(true);
    edFakeSubExpires->setReadOnly(true);
  }
  // Follows the call above because that one treats all pages alike and knows nothing of the
  // model's rules.
  ArrangeForModel();
  tarnbase_frames::RowEnabled(cbExternalRingTone, p->DistinctRinging);
  tarnbase_frames::RowEnabled(cbExternalCallAnswer, p->DistinctRinging);
  EnableCustomSounds();
  ArrangeNetControls();
  // Under this proxy source the system's expiry times apply, so the read-only edits take the place
  // of the boxes. The handler of the proxy source box repeats these four lines for a change made
  // by the user.
  const bool system = p->Proxy.MainProxySource == prsExternalAddress;
  cbRegExpires->setVisible(!system);
  cbSubExpires->setVisible(!system);
  edFakeRegExpires->setVisible(system);
  edFakeSubExpires->setVisible(system);
  EnableBackupProxy();
  Redundancy->EnDisableControls();
  pnlVLAN->setEnabled(p->VLANSetup.Enabled);
  if (readOnly) SetReadOnly(pcTarnRand5, true);
}

// A custom text can be edited only while its tone is set to 4, the position of "Custom" in the
// tone lists. The external ring needs distinctive ringing as well: with that off, its text stays
// greyed even if the tone is 4.
void TTarnBaseProfileFrame::EnableCustomSounds() {
  TTarnBaseProfileProxy* p = ProfileProxy();
  tarnbase_frames::RowEnabled(edCustomIntRing, p->InternalRingTone == 4);
  tarnbase_frames::RowEnabled(edCustomExtRing, p->DistinctRinging && p->ExternalRingTone == 4);
  tarnbase_frames::RowEnabled(edCustomSecondCall, p->SecondCallTone == 4);
  tarnbase_frames::RowEnabled(edCustomTransfCall, p->TransfCallTone == 4);
}

void TTarnBaseProfileFrame::ArrangeNetControls() {
  TTarnBaseProfileProxy* p = ProfileProxy();
  if (!p) return;
  const bool dhcp = p->ConnType == ct_DHCP;
  pnlNetControls->setEnabled(!dhcp);
  rbTarnRBeechFromDHCP_TFTPServer->setEnabled(dhcp);
  // Without DHCP the server cannot come from it, so the choice moves to Fixed. The button's
  // handler then opens the address edit and stores the new source.
  if (!dhcp && rbTarnRBeechFromDHCP_TFTPServer->isChecked()) rbTarnRBeechFixedTFTPServer->setChecked(true);
}

void TTarnBaseProfileFrame::EnableBackupProxy() {
  TTarnBaseProfileProxy* p = ProfileProxy();
  // -1 means that no redundancy node is chosen. With a node the backup proxy comes from the
  // failover settings, so the check box and its fields are closed to the user and only show what
  // was filled in.
  const bool noNode = p->GetUnderlyingRedundancyNodeId() == -1;
  const bool on = p->Proxy.UseBackupProxy && noNode;
  for (QWidget* w : {static_cast<QWidget*>(stBackupProxy), static_cast<QWidget*>(edBackupProxy),
                     static_cast<QWidget*>(stBackupProxyPort), static_cast<QWidget*>(velmseBackupProxyPort),
                     static_cast<QWidget*>(stRegBcpProxy), static_cast<QWidget*>(cbBcpRegExpires)})
    w->setEnabled(on);
  chbRegWithBcpProxy->setEnabled(noNode);
}

void TTarnBaseProfileFrame::OnRedundancyChange() {
  TTarnBaseProfileProxy* p = ProfileProxy();
  if (!p) return;
  // A chosen node with a known failover address fills in the backup proxy. Setting the controls is
  // enough, as their handlers store the values in the profile.
  if (p->GetUnderlyingRedundancyNodeId() != -1 && !p->FailoverSIPIP.isEmpty()) {
    chbRegWithBcpProxy->setChecked(true);
    edBackupProxy->setText(p->FailoverSIPIP);
    velmseBackupProxyPort->SetValue(p->FailoverSIPPort);
  } else {
    // Without a node or its address the backup proxy is switched off and its address cleared; the
    // port keeps its last value.
    chbRegWithBcpProxy->setChecked(false);
    edBackupProxy->clear();
  }
  // Called directly because the check box's handler does it only when the stored flag changes.
  // Going from no node to a node while the box is already checked would otherwise leave the fields
  // open.
  EnableBackupProxy();
  Redundancy->EnDisableControls();
  ValidateSetModified();  // the failover node is a setting of its own
}

// ---- change handlers ----

void TTarnBaseProfileFrame::Connect() {
  // Connects an edit to one text field of the profile. The getter answers a reference to the
  // field, and the proxy is asked for at each signal and not captured, so the same connection
  // serves whichever profile is loaded. The spin, combo and check helpers below work alike.
  auto text = [this](QLineEdit* e, auto getter, int limit = 255) {
    connect(e, &QLineEdit::textChanged, this, [this, e, getter, limit] {
      if (TTarnBaseProfileProxy* p = ProfileProxy()) Store(getter(p), e->text().left(limit));
    });
  };
  // The texts the settings tree keeps as Windows-1252 bytes, named as the profile's check names them.
  auto ansi = [this](QLineEdit* e, auto getter, const char* setting, int limit = 255) {
    connect(e, &QLineEdit::textChanged, this, [this, e, getter, setting, limit] {
      if (TTarnBaseProfileProxy* p = ProfileProxy())
        StoreAnsiText(e, getter(p), e->text().left(limit), QString::fromLatin1(setting));
    });
  };
  auto spin = [this](TVelmSpinEdit* s, auto getter, std::function<void()> also = {}) {
    s->OnChange = [this, s, getter, also](QObject*) {
      if (TTarnBaseProfileProxy* p = ProfileProxy()) {
        auto& field = getter(p);
        // The follow-up step runs only when Store reports success, so dependent controls are not
        // rearranged for a change that was not taken.
        if (Store(field, s->GetValue()) && also) also();
      }
    };
  };
  auto combo = [this](QComboBox* c, auto getter, std::function<void()> also = {}) {
    connect(c, &QComboBox::currentIndexChanged, this, [this, c, getter, also] {
      TTarnBaseProfileProxy* p = ProfileProxy();
      // Clearing a box fires the signal with index -1. That is not a choice and must not reach the
      // profile.
      if (!p || c->currentIndex() < 0) return;
      // The field's own type is taken from the getter, so one helper can serve plain numbers and
      // enums: the item's id is converted to whatever the field holds. For the expiry boxes that
      // id is the seconds, for example 3600.
      auto& field = getter(p);
      using F = std::remove_reference_t<decltype(field)>;
      if (Store(field, F(tarnbase_frames::Id(c))) && also) also();
    });
  };
  auto check = [this](QCheckBox* b, auto getter, std::function<void()> also = {}) {
    connect(b, &QCheckBox::toggled, this, [this, b, getter, also] {
      if (TTarnBaseProfileProxy* p = ProfileProxy()) {
        if (Store(getter(p), b->isChecked()) && also) also();
      }
    });
  };
  using P = TTarnBaseProfileProxy*;
  ansi(edImageVersion, [](P p) -> QString& { return p->SWVersion; }, "Software Version", 31);
  text(edPassword, [](P p) -> QString& { return p->Password; }, 31);
  spin(velmseLCDContrast, [](P p) -> std::int32_t& { return p->LCDContrast; });
  ansi(edGreeting, [](P p) -> QString& { return p->Greeting; }, "Greeting");
  spin(velmseEventDispTime, [](P p) -> std::int32_t& { return p->EventDispTime; });
  combo(cbIncomingIMAction, [](P p) -> TIncomingIMAction& { return p->IncomingIMAction; });
  ansi(edDomain, [](P p) -> QString& { return p->DeviceIPSettings.Domain; }, "Domain");
  check(chbDisableDND, [](P p) -> bool& { return p->DisableDND; });
  // This setting is an entry in the option list and not a plain field, so it has a handler of its
  // own that tests silent mode and marks the change itself.
  connect(chbIntercom, &QCheckBox::toggled, this, [this](bool on) {
    if (SilentMode() || !ProfileProxy()) return;
    ProfileProxy()->Options.GetOrCreate(POT_AutoAnswerIntercomCalls, 0)->Value = on ? 1 : 0;
    ValidateSetModified();
  });
  connect(cbTarnRBeechCountry, &QComboBox::currentIndexChanged, this, [this] {
    if (ProfileProxy() && cbTarnRBeechCountry->currentIndex() >= 0)
      Store(ProfileProxy()->Country, cbTarnRBeechCountry->currentText());
  });
  connect(cbTimeFormat, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (!ProfileProxy() || i < 0) return;
    // The date list is rebuilt only after the new time format is in the profile, because
    // RefreshDateFormats reads it from there.
    if (Store(ProfileProxy()->TimeFormat, FDateTimeFormats->TimeFormats().value(i))) RefreshDateFormats();
  });
  connect(cbDateFormat, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (!ProfileProxy() || i < 0) return;
    // The row is looked up in the list that belongs to the stored time format, the same one
    // RefreshDateFormats filled the box from. A row outside it gives an empty text.
    Store(ProfileProxy()->DateFormat, FDateTimeFormats->DateFormatsFor(ProfileProxy()->TimeFormat).value(i));
  });
  connect(cbLanguage, &QComboBox::currentIndexChanged, this, [this] {
    const int row = tarnbase_frames::Id(cbLanguage);
    if (ProfileProxy() && row >= 0 && row < tarnbase_frames::kLanguageCount)
      Store(ProfileProxy()->Language, QString::fromLatin1(tarnbase_frames::kLanguages[row][0]));
  });
  connect(cbDateAndTime, &QComboBox::currentIndexChanged, this, [this] {
    if (ProfileProxy() && cbDateAndTime->currentIndex() >= 0) Store(ProfileProxy()->TimeFirst, tarnbase_frames::Id(cbDateAndTime) == 1);
  });
  connect(cbNumberFormat, &QComboBox::currentIndexChanged, this, [this] {
    const int i = tarnbase_frames::Id(cbNumberFormat);
    // The item's id is the position of the stored code: choosing ", decimal sp 1000", id 3, stores
    // a comma and a blank.
    if (ProfileProxy() && i >= 0) Store(ProfileProxy()->NumberFormat, tarnbase_frames::kNumberFormatCodes[i]);
  });
  // Uses the proxy without a test because the helpers call it only after they have found the proxy
  // and stored a value in it.
  const auto sounds = [this] {
    tarnbase_frames::RowEnabled(cbExternalRingTone, ProfileProxy()->DistinctRinging);
    tarnbase_frames::RowEnabled(cbExternalCallAnswer, ProfileProxy()->DistinctRinging);
    EnableCustomSounds();
  };
  check(chbDistinctRinging, [](P p) -> bool& { return p->DistinctRinging; }, sounds);
  check(chbAcceptURL, [](P p) -> bool& { return p->AcceptURL; });
  combo(cbKeyClick, [](P p) -> std::int32_t& { return p->KeyClick; });
  combo(cbHoldReminder, [](P p) -> std::int32_t& { return p->HoldReminder; });
  combo(cbInternalRingTone, [](P p) -> std::int32_t& { return p->InternalRingTone; }, sounds);
  combo(cbExternalRingTone, [](P p) -> std::int32_t& { return p->ExternalRingTone; }, sounds);
  combo(cbInternalCallAnswer, [](P p) -> std::int32_t& { return p->IntCallAnswer; });
  combo(cbExternalCallAnswer, [](P p) -> std::int32_t& { return p->ExtCallAnswer; });
  combo(cbVelmIECallAnswer, [](P p) -> std::int32_t& { return p->VelmIECallAnswer; });
  combo(cbCallDisconnect, [](P p) -> std::int32_t& { return p->IntCallDisconnect; });
  combo(cbSecondCallTone, [](P p) -> std::int32_t& { return p->SecondCallTone; }, sounds);
  combo(cbTransfCallTone, [](P p) -> std::int32_t& { return p->TransfCallTone; }, sounds);
  ansi(edCustomIntRing, [](P p) -> QString& { return p->CustomInternalRing; }, "Custom internal ring");
  ansi(edCustomExtRing, [](P p) -> QString& { return p->CustomExternalRing; }, "Custom external ring");
  ansi(edCustomSecondCall, [](P p) -> QString& { return p->CustomSecondCall; }, "Custom second call tone");
  ansi(edCustomTransfCall, [](P p) -> QString& { return p->CustomTransfCall; }, "Custom transferred call tone");
  ansi(edSoundURL, [](P p) -> QString& { return p->SoundURL; }, "Sound URL");
  combo(cbTarnRBeechCodec, [](P p) -> std::int32_t& { return p->Codec; });
  combo(cbStartupTone, [](P p) -> MP_STARTUP_TONE& { return p->StartupTone; });
  combo(cbEncryption, [](P p) -> MP_ENCRYPTION_MODE& { return p->Encryption; });
  connect(chbEnableDHCP, &QCheckBox::toggled, this, [this](bool on) {
    // Under DHCP the mask and gateway are not used: what was typed there blocks nothing.
    if (on && !SilentMode())
      for (QObject* c : {static_cast<QObject*>(velmimSubnetMask), static_cast<QObject*>(velmipGateway)})
        ProcessInputError(false, c, QString(), dclError);
    if (ProfileProxy() && Store(ProfileProxy()->ConnType, on ? ct_DHCP : ct_StaticIP)) ArrangeNetControls();
  });
  const auto mask = [this] {
    if (SilentMode() || !ProfileProxy()) return;
    Helper()->velmimMaskChange(velmimSubnetMask, ProfileProxy()->DeviceIPSettings.SubnetMask,
                               QStringLiteral("LAN Subnet mask"), false);
  };
  connect(velmimSubnetMask, &TCustomVelmIPMask::Change, this, mask);
  // The address handlers test silent mode themselves, since they pass the field to the helper
  // object instead of going through Store.
  connect(velmipGateway, &TCustomVelmIPAddress::Change, this, [this] {
    if (SilentMode() || !ProfileProxy()) return;
    Helper()->velmipAddrChange(velmipGateway, ProfileProxy()->DeviceIPSettings.Gateway,
                               QStringLiteral("Default Gateway IP address"), true);
  });
  connect(velmipDNS, &TCustomVelmIPAddress::Change, this, [this] {
    if (SilentMode() || !ProfileProxy()) return;
    Helper()->velmipAddrChange(velmipDNS, ProfileProxy()->DeviceIPSettings.DNS, QStringLiteral("Primary DNS IP address"),
                               true);
  });
  connect(velmipSecondaryDNS, &TCustomVelmIPAddress::Change, this, [this] {
    if (SilentMode() || !ProfileProxy()) return;
    Helper()->velmipAddrChange(velmipSecondaryDNS, ProfileProxy()->DeviceIPSettings.SecondaryDNS,
                               QStringLiteral("Secondary DNS IP address"), true);
  });
  ansi(edNTP, [](P p) -> QString& { return p->DeviceIPSettings.NTP; }, "NTP Server address");
  const auto tftp = [this] {
    const bool fixed = rbTarnRBeechFixedTFTPServer->isChecked();
    edTFTPServer->setEnabled(fixed);
    if (ProfileProxy()) Store(ProfileProxy()->DeviceIPSettings.TFTPSource, fixed ? tftpssFixed : tftpssDHCP);
    if (fixed && rbTarnRBeechFixedTFTPServer->hasFocus()) edTFTPServer->setFocus();
  };
  // One connection covers both buttons: the two exclude each other, so the Fixed button toggles
  // whichever of them is chosen. The handler moves the focus to the address only when the Fixed
  // button has it, and after the edit has been enabled.
  connect(rbTarnRBeechFixedTFTPServer, &QRadioButton::toggled, this, tftp);
  ansi(edTFTPServer, [](P p) -> QString& { return p->DeviceIPSettings.TFTPAddress; }, "Fixed TFTP Server address");
  connect(velmipSTUN, &TCustomVelmIPAddress::Change, this, [this] {
    if (SilentMode() || !ProfileProxy()) return;
    Helper()->velmipAddrChange(velmipSTUN, ProfileProxy()->STUN.URI, QStringLiteral("STUN Server IP address"), true);
  });
  spin(velmseSTUNPort, [](P p) -> std::uint16_t& { return p->STUN.Port; });
  spin(velmseDSCP, [](P p) -> std::int32_t& { return p->VLANSetup.DSCP; });
  combo(cbRegExpires, [](P p) -> std::int32_t& { return p->RegistrationExpires; });
  combo(cbSubExpires, [](P p) -> std::int32_t& { return p->SubscriptionExpires; });
  combo(cbBcpRegExpires, [](P p) -> std::int32_t& { return p->BackupRegExpires; });
  combo(cbProxySource, [](P p) -> ProxySourceEnum& { return p->Proxy.MainProxySource; }, [this] {
    TTarnBaseProfileProxy* p = ProfileProxy();
    ShowEndPointSource(p->Proxy.MainProxySource, p->Proxy.MainProxy, QStringLiteral("Proxy Address"), stProxyPort,
                       stProxy, velmseProxyPort, edProxy);
    const bool system = p->Proxy.MainProxySource == prsExternalAddress;
    cbRegExpires->setVisible(!system);
    cbSubExpires->setVisible(!system);
    edFakeRegExpires->setVisible(system);
    edFakeSubExpires->setVisible(system);
  });
  ansi(edProxy, [](P p) -> QString& { return p->Proxy.MainProxy.URI; }, "Proxy");
  spin(velmseProxyPort, [](P p) -> std::uint16_t& { return p->Proxy.MainProxy.Port; });
  check(chbRegWithBcpProxy, [](P p) -> bool& { return p->Proxy.UseBackupProxy; }, [this] { EnableBackupProxy(); });
  ansi(edBackupProxy, [](P p) -> QString& { return p->Proxy.BackupProxy.URI; }, "Backup proxy");
  spin(velmseBackupProxyPort, [](P p) -> std::uint16_t& { return p->Proxy.BackupProxy.Port; });
  combo(cbRegistarSource, [](P p) -> ProxySourceEnum& { return p->RegistrarSource; }, [this] {
    TTarnBaseProfileProxy* p = ProfileProxy();
    ShowEndPointSource(p->RegistrarSource, p->Registrar, QStringLiteral("Registrar Address"), stRegistarPort,
                       stRegistar, velmseRegistarPort, edRegistar);
  });
  ansi(edRegistar, [](P p) -> QString& { return p->Registrar.URI; }, "Registrar");
  spin(velmseRegistarPort, [](P p) -> std::uint16_t& { return p->Registrar.Port; });
  spin(velmseRTPStartPort, [](P p) -> std::uint16_t& { return p->RTPStartPort; });
  spin(velmseInviteRetrans, [](P p) -> std::int32_t& { return p->InviteRetrans; });
  spin(velmseNonInviteRetrans, [](P p) -> std::int32_t& { return p->NonInviteRetrans; });
  connect(chbAcceptForeignInvites, &QCheckBox::toggled, this, [this](bool on) {
    if (ProfileProxy()) Store(ProfileProxy()->ValidateSIPInvite, !on);
  });
  check(chbPageInterrupts, [](P p) -> bool& { return p->PageInterrupts; });
  check(chbUseDNSSrv, [](P p) -> bool& { return p->UseDNSSrv; });
  connect(chbEnableVLANTarnR, &QCheckBox::toggled, this, [this](bool on) {
    // The panel follows the box even when no profile is loaded, so that the two agree on screen at
    // once.
    pnlVLAN->setEnabled(on);
    if (ProfileProxy()) Store(ProfileProxy()->VLANSetup.Enabled, on);
  });
  spin(velmseCoS, [](P p) -> std::int32_t& { return p->VLANSetup.CoS; });

  // The VLAN grid and its editors.
  slgVLAN->GetCellDrawText = [this](QObject*, int col, int row, QString& t) { t = VLANCellText(col, row); };
  slgVLAN->OnGetEditText = [this](QObject*, int col, int row, QString& t) { t = VLANCellText(col, row); };
  auto openEditor = [this] {
    const VelmGrid::TGridRect sel = slgVLAN->GetSelection();
    // A selection that runs from the ID column into the circuit columns mixes numbers and marks.
    // No single editor fits it, so none opens.
    if (sel.Left == 1 && sel.Right > 1) return;
    AttachVLANEditor(slgVLAN->Col(), slgVLAN->Row());
  };
  auto* grid = static_cast<TTarnVLANGrid*>(slgVLAN);
  grid->OnMouseUp = openEditor;
  grid->OnKeyUp = [openEditor](int key, Qt::KeyboardModifiers m) {
    // Shift with Enter is left alone here and in the editors' filter, so it neither opens nor
    // closes an editor.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !(m & Qt::ShiftModifier)) openEditor();
  };
  grid->OnKeyPress = [this](QChar c) {
    const QChar u = c.toUpper();
    // The letters work in either case, but only from column 2 on; in the ID column they do
    // nothing.
    if ((u == u'E' || u == u'T' || u == u'U') && slgVLAN->Col() >= 2) SetSelectedPortMarks(u);
  };
  attseVLAN->SetOnGetEditText([this](QObject*, int col, int row, QString& v) { v = VLANCellText(col, row); });
  // Left empty on purpose: the number is stored while it changes, through attseVLANChange, and
  // needs no second write from the editor's text. The circuit box has the same empty hook, as its
  // choice is stored by the activated handler.
  attseVLAN->SetOnSetEditText([](QObject*, int, int, const QString&) {});
  attseVLAN->OnChange = [this](QObject*) { attseVLANChange(); };
  attcbCircuit->SetOnGetEditText([this](QObject*, int col, int row, QString& v) { v = VLANCellText(col, row); });
  attcbCircuit->SetOnSetEditText([](QObject*, int, int, const QString&) {});
  attcbCircuit->SetTextToCellOnDetach(false);
  // The activated signal comes only from the user and not from code that sets the box to the
  // cell's present mark, so opening the editor writes nothing. It also fires when the shown mark
  // is chosen again, which lets the user spread that mark over a whole selection.
  connect(attcbCircuit, &QComboBox::activated, this, [this] {
    if (attcbCircuit->Attached() && attcbCircuit->Col() >= 2 && attcbCircuit->currentIndex() >= 0)
      SetSelectedPortMarks(attcbCircuit->currentText().at(0));
  });
  auto enterCloses = [this](QWidget* w) {
    // Closes on the release of an Enter the editor itself was pressed with. The press is taken
    // here: both editors leave Enter to their parents, and the window's default button would
    // take it.
    struct F : QObject {
      TTarnBaseProfileFrame* frame;
      bool pressed = false;
      F(QObject* parent, TTarnBaseProfileFrame* f) : QObject(parent), frame(f) {}
      bool eventFilter(QObject* watched, QEvent* e) override {
        // Forgets a pending press when the editor is hidden. Otherwise the next release of Enter,
        // after the editor has been opened again, could close it at once.
        if (e->type() == QEvent::Hide) pressed = false;
        if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease) return false;
        auto* k = static_cast<QKeyEvent*>(e);
        const bool enter =
            (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && !(k->modifiers() & Qt::ShiftModifier);
        if (e->type() == QEvent::KeyPress) {
          // Another key clears the flag, so only an Enter that was the last key pressed in the
          // editor can close it.
          pressed = enter;
          if (!enter) return false;
          // The spin's own Enter handling: a typed value out of range is corrected.
          if (auto* number = qobject_cast<VelmGrid::TNumericEdit*>(watched)) number->Check();
          return true;
        }
        if (!enter) return false;
        // A release whose press was not seen here began elsewhere. It is swallowed like the others
        // but closes nothing; a release made by auto-repeat does not close the editor either.
        if (pressed && !k->isAutoRepeat()) {
          pressed = false;
          frame->DetachVLANEditor();
        }
        return true;
      }
    };
    // The filter is a child of the widget it watches and is destroyed with it.
    w->installEventFilter(new F(w, this));
  };
  // The keys of the number editor arrive at its inner line edit, so the filter goes there; the
  // circuit box receives them itself.
  enterCloses(attseVLAN->Edit());
  enterCloses(attcbCircuit);
}

// ---- TarnBase device frame ----

TTarnBaseDeviceFrame::TTarnBaseDeviceFrame(QWidget* owner, IPluginFrameContainer* container,
                                           IDevicePluginModule* module)
    : TTarnDeviceFrame(owner, container, module) {
  QWidget* box = edUniqueID->parentWidget();
  stLocation = tarnbase_frames::Label(box, "stLocation", QStringLiteral("Default &Location"));
  cbLocation = tarnbase_frames::Choice(box, "cbLocation");
  stLocation->setBuddy(cbLocation);
  // Row 1 is the second row of the base frame's form. The greeting is inserted below at one less
  // than the row count, which places it just before the last row whatever rows the base has.
  FormLayout()->insertRow(1, stLocation, cbLocation);
  stGreeting = tarnbase_frames::Label(box, "stGreeting", QStringLiteral("&Greeting Message"));
  edGreeting = tarnbase_frames::Edit(box, "edGreeting");
  stGreeting->setBuddy(edGreeting);
  FormLayout()->insertRow(FormLayout()->rowCount() - 1, stGreeting, edGreeting);
  connect(cbLocation, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (SilentMode() || i < 0 || !DeviceProxy()) return;
    // The box's row is an index into FLocations, and the list gives the location's id. The id is
    // what the device stores, so the order of the list may change between sessions.
    const std::int64_t id = GetLocationFromStringList(FLocations, i);
    if (DeviceProxy()->NormalLocationID == id) return;
    DeviceProxy()->NormalLocationID = id;
    ValidateSetModified();
  });
  connect(edGreeting, &QLineEdit::textChanged, this, [this] {
    // The edit holds at most 255 bytes of UTF-8: what does not fit is not taken.
    QString t = edGreeting->text();
    // The limit counts bytes and not characters: 130 letters of two bytes each make 260 bytes, and
    // three are cut to leave 127 letters and 254 bytes. The shortened text is put back with
    // signals blocked, because this handler is still running and goes on to store the same text
    // itself.
    if (t.toUtf8().size() > 255) {
      while (t.toUtf8().size() > 255) t.chop(1);
      const QSignalBlocker quiet(edGreeting);
      edGreeting->setText(t);
    }
    if (SilentMode() || !DeviceProxy()) return;
    if (DeviceProxy()->Greeting == t) return;
    DeviceProxy()->Greeting = t;
    ValidateSetModified();
  });
}

TTarnBaseDeviceProxy* TTarnBaseDeviceFrame::DeviceProxy() const {
  if (!PluginObjectProxy()) return nullptr;
  auto* p = dynamic_cast<TTarnBaseDeviceProxy*>(PluginObjectProxy());
  if (!p) throw std::logic_error("Assertion failure");
  return p;
}

void TTarnBaseDeviceFrame::StartupControls() {
  TTarnDeviceFrame::StartupControls();
  // Filled once for each start of the frame and released in ShutdownControls. The names go into
  // the box in the list's own order, which keeps row and list index the same.
  DPS_GetLocationsList(Container(), FLocations);
  cbLocation->addItems(FLocations.Names);
  // Limited by UTF-8 bytes in the change handler; characters bound the typing.
  edGreeting->setMaxLength(255);
}

void TTarnBaseDeviceFrame::ShutdownControls() {
  // Undoes StartupControls in reverse: the list goes first, then the base class shuts down. The
  // location handler and InitControls read the list, so neither may run after this.
  DPS_FreeLocationsList(Container(), FLocations);
  TTarnDeviceFrame::ShutdownControls();
}

void TTarnBaseDeviceFrame::InitControls() {
  TTarnDeviceFrame::InitControls();
  TTarnBaseDeviceProxy* d = DeviceProxy();
  cbLocation->setCurrentIndex(FindLocationIndexInStringList(FLocations, d->NormalLocationID));
  edGreeting->setText(d->Greeting);
  TTarnBaseProfileProxy* profile = d->ProfileProxy();
  // A device without a profile is treated as a full model and keeps its greeting.
  const bool light = profile && profile->HasFeature(isTarnKGroveLight);
  FormLayout()->setRowVisible(edGreeting, !light);
  // Goes with the row hidden above: -30 when the greeting is gone and 0 when it is there, so
  // showing a device of another model later undoes the shift.
  SetBottomControlsOffset(light ? -30 : 0);
  // Comes last, after all values have been set and the rows arranged.
  if (!DPS_CanModify(Container())) SetReadOnly(this, true);
}

// ---- model frames ----

void TTarnRBeechProfileFrame::StartupControls() {
  TTarnBaseProfileFrame::StartupControls();
  // The plain model does without the syslog address. The Ng frames derive from this class and show
  // the group again.
  ftfSyslogEndpoint->hide();
}

TTarnRBeechNgBaseProfileFrame::TTarnRBeechNgBaseProfileFrame(QWidget* owner, IPluginFrameContainer* container,
                                                             IDevicePluginModule* module)
    : TTarnRBeechProfileFrame(owner, container, module) {
  ftfNgTFTP = MakeFeatureFrame<TNgTFTPFeatureFrame>(tsIP);
  // Takes the place of the plain TFTP panel, at the top of the provisioning groups. The feature
  // frame writes to the same source and address fields of the profile and adds the HTTP and TFTP
  // flags.
  IPProvisioning->insertWidget(0, ftfNgTFTP);
  pnlTFTP->hide();
}

void TTarnRBeechNgBaseProfileFrame::StartupControls() {
  TTarnRBeechProfileFrame::StartupControls();
  // Has to follow the base call, which hides this group.
  ftfSyslogEndpoint->show();
}

void TTarnRBeechNgBaseProfileFrame::InitControls() {
  TTarnRBeechProfileFrame::InitControls();
  // Points the feature frame at the flags of the profile just loaded. Its own InitControls throws
  // while either pointer is null, so it must not run before these two lines.
  ftfNgTFTP->ServerUseHTTP = &ProfileProxy()->ServerUseHTTP;
  ftfNgTFTP->ServerUseTFTP = &ProfileProxy()->ServerUseTFTP;
}

void TTarnRBeechNgBaseProfileFrame::DoneControls() {
  // The pointers lead into the profile, so they are dropped before the base class finishes with
  // it. From then on the feature frame ignores clicks on the two boxes.
  ftfNgTFTP->ServerUseHTTP = nullptr;
  ftfNgTFTP->ServerUseTFTP = nullptr;
  TTarnRBeechProfileFrame::DoneControls();
}

// The base calls this virtual step both from EnDisableControls and when the DHCP box changes, so
// the feature frame's DHCP button follows the box at once.
void TTarnRBeechNgBaseProfileFrame::ArrangeNetControls() {
  TTarnRBeechProfileFrame::ArrangeNetControls();
  ftfNgTFTP->EnDisableControls();
}

TWispWillowProfileFrame::TWispWillowProfileFrame(QWidget* owner, IPluginFrameContainer* container,
                                                 IDevicePluginModule* module)
    : TTarnBaseProfileFrame(owner, container, module) {
  // The base constructor has already made GeneralTop and AudioBottom, so this model's groups can
  // be added to them without touching the common pages.
  tarnbase_frames::Divider(GeneralTop, tsGeneral, QStringLiteral("Soft Button"));
  cbWispWillow_RightSoftBtn = tarnbase_frames::Choice(tsGeneral, "cbWispWillow_RightSoftBtn");
  tarnbase_frames::FormBox(GeneralTop, tsGeneral)->addRow(QStringLiteral("Right Soft Button function"), cbWispWillow_RightSoftBtn);
  tarnbase_frames::Divider(GeneralTop, tsGeneral, QStringLiteral("Wi-Fi Settings"));
  chbWispWillow_PowerSaveMode = tarnbase_frames::Check(tsGeneral, "chbWispWillow_PowerSaveMode", QStringLiteral("Power Save Mode"));
  tarnbase_frames::FormBox(GeneralTop, tsGeneral)->addRow(chbWispWillow_PowerSaveMode);
  QFormLayout* audio = tarnbase_frames::FormBox(AudioBottom, tsAudio);
  cbWispWillow_RingVibeMode = tarnbase_frames::Choice(tsAudio, "cbWispWillow_RingVibeMode");
  cbWispWillow_InstantMsgTone = tarnbase_frames::Choice(tsAudio, "cbWispWillow_InstantMsgTone");
  audio->addRow(QStringLiteral("Ring Vibe Mode"), cbWispWillow_RingVibeMode);
  audio->addRow(QStringLiteral("Instant Message Tone"), cbWispWillow_InstantMsgTone);
  // The handlers of this model follow the base frame's pattern: nothing is stored without a
  // profile or a selection, and the id, not the row, is the value that is kept.
  connect(cbWispWillow_RightSoftBtn, &QComboBox::currentIndexChanged, this, [this] {
    if (ProfileProxy() && cbWispWillow_RightSoftBtn->currentIndex() >= 0)
      Store(ProfileProxy()->Idle_RSB, MP_RIGHT_SOFT_BUTTON(tarnbase_frames::Id(cbWispWillow_RightSoftBtn)));
  });
  connect(cbWispWillow_RingVibeMode, &QComboBox::currentIndexChanged, this, [this] {
    if (ProfileProxy() && cbWispWillow_RingVibeMode->currentIndex() >= 0)
      Store(ProfileProxy()->Ring_Vibe_Mode, tarnbase_frames::Id(cbWispWillow_RingVibeMode));
  });
  connect(cbWispWillow_InstantMsgTone, &QComboBox::currentIndexChanged, this, [this] {
    if (ProfileProxy() && cbWispWillow_InstantMsgTone->currentIndex() >= 0)
      Store(ProfileProxy()->Instant_Msg_Tone, tarnbase_frames::Id(cbWispWillow_InstantMsgTone));
  });
  connect(chbWispWillow_PowerSaveMode, &QCheckBox::toggled, this, [this](bool on) {
    if (ProfileProxy()) Store(ProfileProxy()->Power_Save_Mode, on);
  });
}

void TWispWillowProfileFrame::FillLists() {
  // The base class calls this virtual method in StartupControls, so the model's own boxes are
  // filled together with the common ones.
  TTarnBaseProfileFrame::FillLists();
  const QStringList rsb{"Presence", "Phone Book", "Page"};
  const QStringList vibe{"Off", "Vibe", "Vibe Then Ring"};
  const QStringList tone{"Off", "Click", "Beep", "Vibe"};
  // The id is cast to MP_RIGHT_SOFT_BUTTON when it is stored, so the texts must stay in that
  // enum's order. The other two lists store the position itself.
  for (int i = 0; i < rsb.size(); ++i) cbWispWillow_RightSoftBtn->addItem(rsb[i], i);
  for (int i = 0; i < vibe.size(); ++i) cbWispWillow_RingVibeMode->addItem(vibe[i], i);
  for (int i = 0; i < tone.size(); ++i) cbWispWillow_InstantMsgTone->addItem(tone[i], i);
}

void TWispWillowProfileFrame::LoadControls() {
  // Runs as part of the base's InitControls, after the check that the profile's features match the
  // frame's.
  TTarnBaseProfileFrame::LoadControls();
  TWispWillowProfileProxy* p = ProfileProxy();
  tarnbase_frames::Select(cbWispWillow_RightSoftBtn, int(p->Idle_RSB));
  tarnbase_frames::Select(cbWispWillow_RingVibeMode, p->Ring_Vibe_Mode);
  tarnbase_frames::Select(cbWispWillow_InstantMsgTone, p->Instant_Msg_Tone);
  chbWispWillow_PowerSaveMode->setChecked(p->Power_Save_Mode);
}

// ---- frame classes of the modules ----

namespace tarnbase_frames {
// Gives each frame class a plain function with one common signature. The frame is made with a null
// owner.
template <class F>
TPluginFrame* MakeFrame(IPluginFrameContainer* c, IDevicePluginModule* m) {
  return MakePluginFrame<F>(nullptr, c, m);
}
// One constant for each frame class, alive as long as the library. The tables and lookups can
// therefore hand out its address without anyone having to free it.
template <class F>
inline constexpr TPluginFrameClass kFrameClass{&MakeFrame<F>};

struct ModelFrames {
  const char* type;
  const TPluginFrameClass* profile;
  const TPluginFrameClass* device;
};
// Pairs each device type's name with its two frame classes. The name is compared byte for byte, so
// it must be spelled exactly as the module reports it, blank included. A type without a row here
// is left to the Maple lookup functions.
const ModelFrames kModelFrames[] = {
    {"TarnK Ash", &kFrameClass<TTarnKAshProfileFrame>, &kFrameClass<TTarnKAshDeviceFrame>},
    {"TarnK Elm", &kFrameClass<TTarnKElmProfileFrame>, &kFrameClass<TTarnKElmDeviceFrame>},
    {"TarnK Pine", &kFrameClass<TTarnKPineProfileFrame>, &kFrameClass<TTarnKPineDeviceFrame>},
    {"TarnK Fir", &kFrameClass<TTarnKFirProfileFrame>, &kFrameClass<TTarnKFirDeviceFrame>},
    {"TarnK Yew", &kFrameClass<TTarnKYewProfileFrame>, &kFrameClass<TTarnKYewDeviceFrame>},
    {"TarnR Beech", &kFrameClass<TTarnRBeechProfileFrame>, &kFrameClass<TTarnRBeechDeviceFrame>},
    {"Wisp Willow", &kFrameClass<TWispWillowProfileFrame>, &kFrameClass<TWispWillowDeviceFrame>},
    {"TarnR Cedar", &kFrameClass<TTarnRCedarProfileFrame>, &kFrameClass<TTarnRCedarDeviceFrame>},
    {"TarnR Hazel", &kFrameClass<TTarnRHazelProfileFrame>, &kFrameClass<TTarnRHazelDeviceFrame>},
};
}  // namespace tarnbase_frames

// The first row with the same name decides. For an unknown name the answer, whatever it is, comes
// from the Maple lookup.
const TPluginFrameClass* TarnRProfileFrameClass(const QByteArray& deviceType) {
  for (const tarnbase_frames::ModelFrames& m : tarnbase_frames::kModelFrames)
    if (deviceType == m.type) return m.profile;
  return TarnRMapleProfileFrameClass(deviceType);
}

// Searches the same rows as the profile lookup, so a type found there is found here as well.
const TPluginFrameClass* TarnRDeviceFrameClass(const QByteArray& deviceType) {
  for (const tarnbase_frames::ModelFrames& m : tarnbase_frames::kModelFrames)
    if (deviceType == m.type) return m.device;
  return TarnRMapleDeviceFrameClass(deviceType);
}
