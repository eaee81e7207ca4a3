/*
 * Builds and runs the window for the SIP and RTP settings: the constructor makes two scrolling tab
 * pages, and Load copies the settings module's values into the controls. Edits reach Changed,
 * which records whether anything differs and whether a restart is due, and UpdateButtons derives
 * the button states from that. Apply normalizes and checks the input, asks about a restart, stores
 * edited clones in one transaction and restarts the system only after a successful save. Signals
 * raised while Load fills the controls are muted by FLoading. A wrapper at the end lets UI tests
 * drive the same controls by name.
 */
#include "SIPandRTP.h"
#include "MinorClasses.h"

#include "SIPandRTPChecks.h"
#include "common/Tools.h"
#include "common/VelmAdminStr.h"
#include "common/VelmIni.h"
#include "core/DBMgrConnection.h"
#include "core/DllErrors.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/MessageDlg.h"
#include "core/SystemController.h"
#include "core/VelmExceptions.h"
#include "core/WindowRegistry.h"
#include "grid/SmallDialogs.h"
#include "kdb/modules/GlobalSettings.h"
#include "kdb/modules/NetworkConfig.h"
#include "qtvcl/MessageBus.h"
#include "qtvcl/StringList.h"
#include "utc/UTCWrapper.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QEnterEvent>
#include <QStyle>
#include <QPointer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

using namespace KDB_Settings;

namespace {

constexpr int kRightSIPandRTP = 11;  // artSIPandRTP

// Load and Values treat the combo index as an index into the same value list, so the box needs one
// item per value, in the list's order.
void SipFillSeconds(QComboBox* c, const QList<std::int32_t>& values) {
  QList<quint64> s;
  for (std::int32_t v : values) s << quint64(v);
  qtvcl::StringList l;
  GetArraySecondsValues(s, l);
  for (int i = 0; i < l.Count(); ++i) c->addItem(l.Strings(i));
}

// The validator limits the text to at most five digits but not its numeric range: an empty text
// and 99999 both pass here.
QLineEdit* SipPortEdit(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QLatin1String(name));
  e->setMaxLength(5);
  e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), e));
  return e;
}

// Returns the widget with its own type, so that creating, naming and assigning fit in one
// expression. The names matter: the test wrapper finds controls by them.
template <class T>
T* SipNamed(T* w, const char* name) {
  w->setObjectName(QLatin1String(name));
  return w;
}

// A tab page whose controls scroll inside it, so that every one stays reachable when the window
// is shorter than the page. The page itself stays the tab's widget; its controls lie on the body.
QWidget* SipScrolledBody(QWidget* page) {
  // The names of the scroll area and the body are built from the page's name, so the page must be
  // named before it comes here.
  auto* l = new QVBoxLayout(page);
  l->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(page);
  scroll->setObjectName(page->objectName() + QStringLiteral("Scroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  auto* body = new QWidget;
  body->setObjectName(page->objectName() + QStringLiteral("Body"));
  scroll->setWidget(body);
  // The page's own background shows through.
  scroll->viewport()->setAutoFillBackground(false);
  body->setAutoFillBackground(false);
  l->addWidget(scroll);
  return body;
}

// Zero stands for a port that is switched off, whatever the edit holds; Load reads it the same way
// and ticks a box only for a value above zero.
int SipPortOf(const QCheckBox* box, const QLineEdit* edit) {
  return box->isChecked() ? edit->text().toInt() : 0;
}

// A typed character that the edit holds already (outside the selection it replaces) is refused.
class TSipUniqueCharsFilter : public QObject {
public:
  // The edit is the parent, so the filter lives exactly as long as the edit and the caller need
  // not keep the pointer.
  explicit TSipUniqueCharsFilter(QLineEdit* edit) : QObject(edit), FEdit(edit) { edit->installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched != FEdit || e->type() != QEvent::KeyPress) return false;
    const QString typed = static_cast<QKeyEvent*>(e)->text();
    // Keys without text, such as the arrows, and control characters such as backspace go on to the
    // edit.
    if (typed.size() != 1 || typed[0].unicode() < 32) return false;  // control characters pass
    QString kept = FEdit->text();
    // Selected text is about to be replaced and must not count. With "0123" in the edit, typing 2
    // is refused, but it is accepted while the 2 itself is selected.
    if (FEdit->hasSelectedText()) kept.remove(FEdit->selectionStart(), FEdit->selectedText().size());
    // True swallows the key press, so the edit never sees the repeated character.
    return kept.contains(typed[0]);
  }

private:
  QLineEdit* FEdit;
};

}  // namespace

namespace {

// The information image of the secondary port: pointing at it opens a 250 by 40 hint window just
// below it; leaving it closes the window.
class TSipInfoImage : public QLabel {
public:
  explicit TSipInfoImage(QWidget* parent) : QLabel(parent) {}
  // The hint is a top-level window without a parent, so nobody else deletes it if the image goes
  // while the hint is open.
  ~TSipInfoImage() override { delete FHint; }

protected:
  void enterEvent(QEnterEvent* e) override {
    QLabel::enterEvent(e);
    delete FHint;
    FHint = new QLabel(QStringLiteral("Secondary SIP UDP port can be used to bypass SIP-aware routers for external devices"), nullptr,
                       Qt::ToolTip);
    FHint->setObjectName(QStringLiteral("HintWindow"));
    FHint->setWordWrap(true);
    FHint->setFixedSize(250, 40);
    FHint->move(mapToGlobal(QPoint(0, height())));
    FHint->show();
  }
  void leaveEvent(QEvent* e) override {
    QLabel::leaveEvent(e);
    delete FHint;
  }

private:
  // Becomes null when the label is deleted, so the deletes on entering, on leaving and in the
  // destructor can follow one another without freeing twice.
  QPointer<QLabel> FHint;
};

}  // namespace

// The order matters: controls are made and filled first, then connected, so that filling raises no
// change. Rights, placement and label following come next, then Load, and the window joins the
// message bus last, when it is ready to answer.
TfrmSIPandRTP::TfrmSIPandRTP(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmSIPandRTP"));
  auto* v = new QVBoxLayout(this);
  PageSettings = SipNamed(new QTabWidget(this), "PageSettings");
  v->addWidget(PageSettings, 1);

  // SIP
  tshSIP = SipNamed(new QWidget, "tshSIP");
  // The controls are created with the page as parent, but adding them to this layout moves them to
  // the scrolled body. Lookups by name still work, since findChild searches all levels below.
  auto* sf = new QFormLayout(SipScrolledBody(tshSIP));
  chbExtInDisplay = SipNamed(new QCheckBox(QStringLiteral("Send extension instead of name to indicate \"From\" address"), tshSIP), "chbExtInDisplay");
  sf->addRow(chbExtInDisplay);
  cbMinRegInterval = SipNamed(new QComboBox(tshSIP), "cbMinRegInterval");
  SipFillSeconds(cbMinRegInterval, kMinRegIntervals);
  sf->addRow(QStringLiteral("Minimum Allo&wed Registration Interval"), cbMinRegInterval);
  cbRegexpTimes = SipNamed(new QComboBox(tshSIP), "cbRegexpTimes");
  SipFillSeconds(cbRegexpTimes, kRegExpTimes);
  sf->addRow(QStringLiteral("Maximum All&owed Registration Interval"), cbRegexpTimes);
  chbSipSesExpTimer = SipNamed(new QCheckBox(QStringLiteral("SIP Session Expires Ti&mer "), tshSIP), "chbSipSesExpTimer");
  cbSipSesExpTimer = SipNamed(new QComboBox(tshSIP), "cbSipSesExpTimer");
  SipFillSeconds(cbSipSesExpTimer, kSIPExpTimes);
  lblSesState = SipNamed(new QLabel(tshSIP), "lblSesState");
  auto* ses = new QHBoxLayout;
  ses->addWidget(cbSipSesExpTimer, 1);
  ses->addWidget(lblSesState);
  // The check box serves as the row's label, so LabelsFollowTheirFields leaves it alone and it
  // stays usable while the combo box is disabled.
  sf->addRow(chbSipSesExpTimer, ses);
  cbMinSesExpTimer = SipNamed(new QComboBox(tshSIP), "cbMinSesExpTimer");
  SipFillSeconds(cbMinSesExpTimer, kMinSIPExpTimes);
  lblMinSesState = SipNamed(new QLabel(tshSIP), "lblMinSesState");
  auto* minSes = new QHBoxLayout;
  minSes->addWidget(cbMinSesExpTimer, 1);
  minSes->addWidget(lblMinSesState);
  auto* minSesLabel = new QLabel(QStringLiteral("Minimum Session &Expires Timer"), tshSIP);
  // A row whose field is a layout gets no buddy by itself, and without one the mnemonic in the
  // label would lead nowhere.
  minSesLabel->setBuddy(cbMinSesExpTimer);
  sf->addRow(minSesLabel, minSes);
  cbSipTimerT1 = SipNamed(new QComboBox(tshSIP), "cbSipTimerT1");
  for (int ms : kSipTimerT1Values) cbSipTimerT1->addItem(QStringLiteral("%1 ms").arg(ms));
  sf->addRow(QStringLiteral("SIP Timer T&1"), cbSipTimerT1);
  cbSipTimerT2 = SipNamed(new QComboBox(tshSIP), "cbSipTimerT2");
  // The list holds milliseconds and only the text is in seconds: an entry of 4000 would read "4
  // seconds", while Apply stores 4000.
  for (int ms : kSipTimerT2Values) cbSipTimerT2->addItem(QStringLiteral("%1 seconds").arg(ms / 1000));
  sf->addRow(QStringLiteral("SIP Timer T&2"), cbSipTimerT2);
  cbMaxRetTO = SipNamed(new QComboBox(tshSIP), "cbMaxRetTO");
  SipFillSeconds(cbMaxRetTO, kMaxRetryTimeouts);
  sf->addRow(QStringLiteral("Maximum &retry timeout"), cbMaxRetTO);
  // Kept hidden and out of the layout. Load fills it and the test wrapper reaches it as "IdleTCP",
  // but Apply does not read it, so the stored timeout passes through the clone unchanged.
  edIdleTCPConTimeout = SipNamed(new QLineEdit(tshSIP), "edIdleTCPConTimeout");
  edIdleTCPConTimeout->hide();
  edUDPPort = SipPortEdit(tshSIP, "edUDPPort");
  edUDPPort->setText(QStringLiteral("5060"));
  sf->addRow(QStringLiteral("&UDP Communication Port"), edUDPPort);
  chbUDPPort2 = SipNamed(new QCheckBox(QStringLiteral("Secondary UDP Communication port"), tshSIP), "chbUDPPort2");
  edUDPPort2 = SipPortEdit(tshSIP, "edUDPPort2");
  auto* port2 = new QHBoxLayout;
  port2->addWidget(edUDPPort2, 1);
  auto* port2Info = SipNamed(new TSipInfoImage(tshSIP), "imgUDPPort2Info");
  port2Info->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(16, 16));
  port2->addWidget(port2Info);
  sf->addRow(chbUDPPort2, port2);
  chbTCPPort = SipNamed(new QCheckBox(QStringLiteral("TCP Communication port"), tshSIP), "chbTCPPort");
  edTCPPort = SipPortEdit(tshSIP, "edTCPPort");
  sf->addRow(chbTCPPort, edTCPPort);
  chbTLSPort = SipNamed(new QCheckBox(QStringLiteral("TLS Communication port"), tshSIP), "chbTLSPort");
  edTLSPort = SipPortEdit(tshSIP, "edTLSPort");
  sf->addRow(chbTLSPort, edTLSPort);
  seBlockPeriod = SipNamed(new QSpinBox(tshSIP), "seBlockPeriod");
  // A spin box clamps what it is given, so Load shows a stored value of 200 as 180, and the next
  // Apply stores 180. The other spin boxes behave alike with their ranges.
  seBlockPeriod->setRange(2, 180);
  seBlockPeriod->setSuffix(QStringLiteral(" seconds"));
  sf->addRow(QStringLiteral("Upon detection block attack source for"), seBlockPeriod);
  cbSensitivity = SipNamed(new QComboBox(tshSIP), "cbSensitivity");
  cbSensitivity->addItems({QStringLiteral("Low"), QStringLiteral("Medium"), QStringLiteral("High")});
  sf->addRow(QStringLiteral("Detection sensitivity"), cbSensitivity);
  rbBlockIP = SipNamed(new QRadioButton(QStringLiteral("Block all traffic from the source IP address"), tshSIP), "rbBlockIP");
  rbBlockIP->setChecked(true);
  rbBlockIPPort = SipNamed(new QRadioButton(QStringLiteral("Block traffic from the source IP address:port pair"), tshSIP), "rbBlockIPPort");
  sf->addRow(rbBlockIP);
  sf->addRow(rbBlockIPPort);
  chbAllowRegByExt = SipNamed(new QCheckBox(QStringLiteral("Allow devices to register with User extension number"), tshSIP), "chbAllowRegByExt");
  lblRegByExtWarning = SipNamed(new QLabel(QStringLiteral("<a href=\"w\">Enabling this option may reduce system security</a>"), tshSIP),
                                "lblRegByExtWarning");
  // The box starts unticked and toggled fires only on a change, so the text and the icon must
  // start hidden to agree with it. The connections below do not look at FLoading, so Load also
  // brings the warning up to date.
  lblRegByExtWarning->hide();
  connect(lblRegByExtWarning, &QLabel::linkActivated, this, [] {
    ShowWarningDlg(QStringLiteral("You have enabled the option to allow devices/phones to register with a User's extension number. "
                                  "This may reduce the security of the system as it makes it easier to guess the credentials "
                                  "required to register a device.\r\n\r\nIt is recommended to disable this option, "
                                  "particularly if the system is accessible from untrusted networks."));
  });
  // The warning panel: an icon and the clickable text, shown while the box is ticked.
  auto* regIcon = SipNamed(new QLabel(tshSIP), "imgRegByExtWarning");
  regIcon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16));
  regIcon->hide();
  connect(chbAllowRegByExt, &QCheckBox::toggled, lblRegByExtWarning, &QLabel::setVisible);
  connect(chbAllowRegByExt, &QCheckBox::toggled, regIcon, &QLabel::setVisible);
  auto* reg = new QHBoxLayout;
  reg->addWidget(chbAllowRegByExt);
  reg->addWidget(regIcon);
  reg->addWidget(lblRegByExtWarning, 1);
  sf->addRow(reg);
  sePwdLength = SipNamed(new QSpinBox(tshSIP), "sePwdLength");
  sePwdLength->setRange(6, 63);
  sePwdLength->setToolTip(QStringLiteral("Newly generated passwords will have this length"));
  sf->addRow(QStringLiteral("Password length"), sePwdLength);
  edPwdCharSet = SipNamed(new QLineEdit(QStringLiteral("0123456789"), tshSIP), "edPwdCharSet");
  edPwdCharSet->setToolTip(QStringLiteral("Characters that may be used in newly generated passwords"));
  edPwdCharSet->setValidator(new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral("[#$%&0-9@A-Z^_a-z]*")), edPwdCharSet));
  new TSipUniqueCharsFilter(edPwdCharSet);
  sf->addRow(QStringLiteral("Character set"), edPwdCharSet);
  chkUnmanagedDev = SipNamed(new QCheckBox(QStringLiteral("Authenticate Unmanaged &Devices"), tshSIP), "chkUnmanagedDev");
  cbManagedDev = SipNamed(new QCheckBox(QStringLiteral("Authenticate Mana&ged Devices"), tshSIP), "cbManagedDev");
  sf->addRow(chkUnmanagedDev);
  sf->addRow(cbManagedDev);
  PageSettings->addTab(tshSIP, QStringLiteral("SIP"));

  // RTP
  tshIP = SipNamed(new QWidget, "tshIP");
  auto* rv = new QVBoxLayout(SipScrolledBody(tshIP));
  auto* ports = new QGroupBox(QStringLiteral("UDP ports for RTP"), tshIP);
  auto* pf = new QFormLayout(ports);
  edStartUDPPort4RTP = SipPortEdit(ports, "edStartUDPPort4RTP");
  edEndUDPPort4RTP = SipNamed(new QLineEdit(ports), "edEndUDPPort4RTP");
  // The ending port is derived from the starting one and is not stored; the user changes it
  // through the start.
  edEndUDPPort4RTP->setReadOnly(true);
  pf->addRow(QStringLiteral("S&tarting"), edStartUDPPort4RTP);
  pf->addRow(QStringLiteral("En&ding"), edEndUDPPort4RTP);
  rv->addWidget(ports);
  auto* rtcp = new QGroupBox(QStringLiteral("RTCP reports"), tshIP);
  // Each pair of radio buttons sits in its own group box, because buttons with the same parent
  // exclude one another.
  auto* rl = new QHBoxLayout(rtcp);
  rbAutoSend = SipNamed(new QRadioButton(QStringLiteral("Auto&matically Send"), rtcp), "rbAutoSend");
  rbAutoSend->setChecked(true);
  rbNotSend = SipNamed(new QRadioButton(QStringLiteral("Do &Not Send"), rtcp), "rbNotSend");
  rl->addWidget(rbAutoSend);
  rl->addWidget(rbNotSend);
  rv->addWidget(rtcp);
  auto* qos = new QFormLayout;
  chbQoS = SipNamed(new QCheckBox(QStringLiteral("Mark audio RTP pac&kets and SIP signaling with DSCP"), tshIP), "chbQoS");
  seDSCP = SipNamed(new QSpinBox(tshIP), "seDSCP");
  // DSCP is a six-bit field, hence 0 to 63.
  seDSCP->setRange(0, 63);
  qos->addRow(chbQoS, seDSCP);
  chbQoSVideo = SipNamed(new QCheckBox(QStringLiteral("Mark video RTP pac&kets and SIP signaling with DSCP"), tshIP), "chbQoSVideo");
  seDSCPVideo = SipNamed(new QSpinBox(tshIP), "seDSCPVideo");
  seDSCPVideo->setRange(0, 63);
  qos->addRow(chbQoSVideo, seDSCPVideo);
  rv->addLayout(qos);
  auto* dtmf = new QGroupBox(QStringLiteral("DTMF for RTP"), tshIP);
  auto* dl = new QHBoxLayout(dtmf);
  rbInband = SipNamed(new QRadioButton(QStringLiteral("In&band"), dtmf), "rbInband");
  // The user cannot pick this button, but Load still checks it when the stored method is not RFC
  // 2833, and Apply then writes that choice back.
  rbInband->setEnabled(false);
  rbRFC2833 = SipNamed(new QRadioButton(QStringLiteral("&RFC 2833"), dtmf), "rbRFC2833");
  sePayload = SipNamed(new QSpinBox(dtmf), "sePayload");
  // The range RTP leaves for dynamic payload types.
  sePayload->setRange(96, 127);
  dl->addWidget(rbInband);
  dl->addWidget(rbRFC2833);
  lblPayload = SipNamed(new QLabel(QStringLiteral("Payload"), dtmf), "lblPayload");
  lblPayload->setBuddy(sePayload);
  dl->addWidget(lblPayload);
  dl->addWidget(sePayload);
  dl->addStretch(1);
  rv->addWidget(dtmf);
  rv->addStretch(1);
  PageSettings->addTab(tshIP, QStringLiteral("RTP"));

  auto* bottom = new QHBoxLayout;
  btnApply = SipNamed(new QPushButton(QStringLiteral("&Apply"), this), "btnApply");
  btnCloseCancel = SipNamed(new QPushButton(QStringLiteral("&Close"), this), "btnCloseCancel");
  btnHelp = SipNamed(new QPushButton(QStringLiteral("Help"), this), "btnHelp");
  bottom->addStretch(1);
  bottom->addWidget(btnApply);
  bottom->addWidget(btnCloseCancel);
  bottom->addWidget(btnHelp);
  v->addLayout(bottom);

  // Changes without a restart.
  for (QCheckBox* c : {chbExtInDisplay, chkUnmanagedDev, cbManagedDev})
    connect(c, &QCheckBox::toggled, this, [this] { Changed(false); });
  connect(sePwdLength, &QSpinBox::valueChanged, this, [this] { Changed(false); });
  // textEdited reports only the user's own typing, unlike textChanged, which the port edits use so
  // that text set by code counts as well.
  connect(edPwdCharSet, &QLineEdit::textEdited, this, [this] { Changed(false); });
  // Changes that need a restart.
  for (QComboBox* c : {cbRegexpTimes, cbMinRegInterval, cbSipSesExpTimer, cbMinSesExpTimer, cbSipTimerT1, cbSipTimerT2,
                       cbMaxRetTO, cbSensitivity})
    connect(c, &QComboBox::currentIndexChanged, this, [this] { Changed(true); });
  for (QCheckBox* c : {chbAllowRegByExt, chbQoS, chbQoSVideo})
    connect(c, &QCheckBox::toggled, this, [this] { Changed(true); });
  // The init-capture copies the edit's pointer, as a structured binding cannot be captured by name
  // before C++20.
  for (auto [box, edit] : {std::pair{chbUDPPort2, edUDPPort2}, std::pair{chbTCPPort, edTCPPort}, std::pair{chbTLSPort, edTLSPort}})
    connect(box, &QCheckBox::toggled, this, [this, edit = edit](bool on) {
      // Unticking drops the port number. Ticking again leaves an empty edit, and UpdateButtons
      // keeps Apply disabled until a port is typed.
      if (!on) edit->clear();
      edit->setEnabled(on && FCanEdit);
      Changed(true);
    });
  for (QLineEdit* e : {edUDPPort, edUDPPort2, edTCPPort, edTLSPort})
    connect(e, &QLineEdit::textChanged, this, [this] { Changed(true); });
  connect(edUDPPort, &QLineEdit::editingFinished, this, &TfrmSIPandRTP::UDPPortExit);
  // The end follows each keystroke and is inclusive, hence the minus one: a count of 100 with a
  // start of 5000 would give 5099. While the text is no number, for example empty, the last end
  // stays.
  connect(edStartUDPPort4RTP, &QLineEdit::textChanged, this, [this](const QString& t) {
    bool ok = false;
    const int s = t.toInt(&ok);
    if (ok) edEndUDPPort4RTP->setText(QString::number(s + kRTPPortCount - 1));
    Changed(true);
  });
  connect(edStartUDPPort4RTP, &QLineEdit::editingFinished, this, &TfrmSIPandRTP::RTPStartExit);
  for (QSpinBox* s : {seBlockPeriod, seDSCP, seDSCPVideo, sePayload}) connect(s, &QSpinBox::valueChanged, this, [this] { Changed(true); });
  for (QRadioButton* r : {rbBlockIP, rbBlockIPPort, rbAutoSend, rbNotSend, rbRFC2833})
    connect(r, &QRadioButton::toggled, this, [this] { Changed(true); });
  // Has no Changed connection of its own, since SessionClick reports the change itself.
  connect(chbSipSesExpTimer, &QCheckBox::toggled, this, &TfrmSIPandRTP::SessionClick);
  connect(btnApply, &QPushButton::clicked, this, [this] { Apply(); });
  connect(btnCloseCancel, &QPushButton::clicked, this, &TfrmSIPandRTP::CloseCancelClick);

  FCanEdit = HasEditRight(kRightSIPandRTP);
  // Disabling the whole page overrides the controls' own flags, so SessionClick and UpdateButtons
  // can enable single controls without asking for the right.
  tshSIP->setEnabled(FCanEdit);
  tshIP->setEnabled(FCanEdit);
  setWindowTitle(GetFormCaption(QStringLiteral("SIP and RTP"), FCanEdit));
  // Closing destroys the window, so pointers to it must not be kept beyond that; the registered
  // factory makes a new one.
  setAttribute(Qt::WA_DeleteOnClose);
  // The pages scroll only up and down: each is as wide as its controls need beside a scroll bar.
  for (QScrollArea* scroll : findChildren<QScrollArea*>())
    scroll->setMinimumWidth(scroll->widget()->minimumSizeHint().width() +
                            scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll));
  resize(std::max(640, minimumSizeHint().width()), 560);
  // Comes after the resize, which would otherwise overwrite any size set here.
  ReadFormPlacement(this, false);
  // Needs all rows in place, and runs before Load so that the labels follow the enabling and
  // disabling done there.
  LabelsFollowTheirFields(this);
  Load();
  qtvcl::MessageBus::RegisterWindow(this);
}

TfrmSIPandRTP::~TfrmSIPandRTP() = default;

// Fills the controls from the settings module and discards any edits. It serves the first showing,
// Cancel, the restart question's callback and a reconnect, and ends with a window that counts as
// unchanged.
void TfrmSIPandRTP::Load() {
  FLoading = true;
  try {
    const TSIPSettings* s = SettingsModule().sip();
    const TRTPSettings* r = SettingsModule().rtp();
    // Either record may be null; its controls then keep what they show.
    if (s) {
      cbRegexpTimes->setCurrentIndex(SIPValueIndex(kRegExpTimes, s->RegExpTime));
      cbMinRegInterval->setCurrentIndex(SIPValueIndex(kMinRegIntervals, s->MinRegInterval));
      cbSipSesExpTimer->setCurrentIndex(SIPValueIndex(kSIPExpTimes, s->SessionExpTimer));
      cbMinSesExpTimer->setCurrentIndex(SIPValueIndex(kMinSIPExpTimes, s->MinSessionExpTimer));
      cbSipTimerT1->setCurrentIndex(SIPValueIndex(kSipTimerT1Values, s->Timer_T1));
      cbSipTimerT2->setCurrentIndex(SIPValueIndex(kSipTimerT2Values, s->Timer_T2));
      cbMaxRetTO->setCurrentIndex(SIPValueIndex(kMaxRetryTimeouts, s->MaxRetryTimeout));
      edUDPPort->setText(QString::number(s->UDP_Port));
      for (auto [box, edit, value] : {std::tuple{chbUDPPort2, edUDPPort2, s->UDP_Port2}, std::tuple{chbTCPPort, edTCPPort, s->TCP_Port},
                                      std::tuple{chbTLSPort, edTLSPort, s->TLS_Port}}) {
        box->setChecked(value > 0);
        edit->setText(value > 0 ? QString::number(value) : QString());
        // Set here as well as in the toggled handler, because that fires only on a change: a box
        // that is already unticked and stays so would leave its edit enabled.
        edit->setEnabled(value > 0 && FCanEdit);
      }
      edIdleTCPConTimeout->setText(QString::number(s->IdleTCPConTimeout));
      // The off state is stored as a special timer value, not as a flag of its own, so the box is
      // derived from it.
      chbSipSesExpTimer->setChecked(s->SessionExpTimer != kSessionTimerOff);
      chbExtInDisplay->setChecked(s->ExtensionInDisplay);
      seBlockPeriod->setValue(s->BlockPeriod);
      cbSensitivity->setCurrentIndex(int(s->AttackDetectionSens));
      (s->BlockType == TSIPBlockType::sbtIPandPort ? rbBlockIPPort : rbBlockIP)->setChecked(true);
      chbAllowRegByExt->setChecked(s->AllowRegByExtension);
      sePwdLength->setValue(s->GenPswLen);
      edPwdCharSet->setText(s->GenPswCharset);
      chkUnmanagedDev->setChecked(s->AuthUnmanagedDev);
      cbManagedDev->setChecked(s->AuthManagedDev);
    }
    if (r) {
      edStartUDPPort4RTP->setText(QString::number(r->first_port));
      edEndUDPPort4RTP->setText(QString::number(r->first_port + kRTPPortCount - 1));
      (r->autosend ? rbAutoSend : rbNotSend)->setChecked(true);
      chbQoS->setChecked(r->L3_QoS);
      seDSCP->setValue(r->DSCP);
      chbQoSVideo->setChecked(r->L3_QoS_Video);
      seDSCPVideo->setValue(r->DSCP_Video);
      (r->DTMF_4_RTP == DTMF_Types::dtmf_RFC_2833 ? rbRFC2833 : rbInband)->setChecked(true);
      sePayload->setValue(r->Payload_4_RTP);
    }
  } catch (const EVelmDllException& e) {
    // The user sees the error, and loading still finishes below, so the window does not stay stuck
    // with FLoading set.
    ShowDLLException(e);
  }
  // Called directly, as the box may not have changed and then sent no signal. It must run before
  // FLoading is cleared, or its Changed(true) would mark a freshly loaded window as edited.
  SessionClick();
  FLoading = false;
  FDataChanged = FRebootRequired = false;
  // Changed returned early during the load, so the buttons are still in their former state.
  UpdateButtons();
}

// Both timers share one switch: the texts and the combo boxes of the session timer and of its
// minimum change together.
void TfrmSIPandRTP::SessionClick() {
  const bool on = chbSipSesExpTimer->isChecked();
  lblSesState->setText(on ? QStringLiteral("Enabled") : QStringLiteral("Disabled"));
  lblMinSesState->setText(on ? QStringLiteral("Enabled") : QStringLiteral("Disabled"));
  cbSipSesExpTimer->setEnabled(on);
  cbMinSesExpTimer->setEnabled(on);
  Changed(true);
}

// The restart mark accumulates: once a change has set it, later changes without a restart do not
// clear it. Only Load and a successful Apply do.
void TfrmSIPandRTP::Changed(bool reboot) {
  if (FLoading) return;
  FDataChanged = true;
  if (reboot) FRebootRequired = true;
  UpdateButtons();
}

// Recomputes all states from the controls and flags, so it can be called at any time. A ticked
// port with an empty edit blocks Apply: ticking TLS makes the window changed, but Apply stays
// disabled until the TLS port has text.
void TfrmSIPandRTP::UpdateButtons() {
  bool portsFilled = true;
  for (auto [box, edit] : {std::pair{chbUDPPort2, edUDPPort2}, std::pair{chbTCPPort, edTCPPort}, std::pair{chbTLSPort, edTLSPort}})
    if (box->isChecked() && edit->text().isEmpty()) portsFilled = false;
  btnApply->setEnabled(FDataChanged && FCanEdit && portsFilled);
  btnCloseCancel->setText(FDataChanged ? QStringLiteral("&Cancel") : QStringLiteral("&Close"));
  seDSCP->setEnabled(chbQoS->isChecked());
  seDSCPVideo->setEnabled(chbQoSVideo->isChecked());
  sePayload->setEnabled(rbRFC2833->isChecked());
  lblPayload->setEnabled(rbRFC2833->isChecked());
}

// Writing back an identical text sends no textChanged, so leaving the field does not mark the
// window as edited when CheckPort returns the text as it was.
void TfrmSIPandRTP::UDPPortExit() { edUDPPort->setText(CheckPort(edUDPPort->text(), QStringLiteral("5060"))); }

// If this alters the start, textChanged fires and the ending port is recalculated with it.
void TfrmSIPandRTP::RTPStartExit() {
  edStartUDPPort4RTP->setText(QString::number(NormalizeRTPStart(edStartUDPPort4RTP->text())));
}

// Collects the input that the checks need, unchecked. The session times come from their combo
// boxes even when the session box is off; Apply replaces them in that case.
TSIPRTPValues TfrmSIPandRTP::Values() const {
  TSIPRTPValues v;
  v.UDPPort = edUDPPort->text().toInt();
  v.UDPPort2 = SipPortOf(chbUDPPort2, edUDPPort2);
  v.TCPPort = SipPortOf(chbTCPPort, edTCPPort);
  v.TLSPort = SipPortOf(chbTLSPort, edTLSPort);
  v.RTPStart = edStartUDPPort4RTP->text().toInt();
  // value() returns 0 for an index outside the list, so a combo box without a selection (index -1)
  // gives 0 instead of an invalid access.
  v.RegExpTime = kRegExpTimes.value(cbRegexpTimes->currentIndex());
  v.MinRegInterval = kMinRegIntervals.value(cbMinRegInterval->currentIndex());
  v.SessionExp = kSIPExpTimes.value(cbSipSesExpTimer->currentIndex());
  v.MinSessionExp = kMinSIPExpTimes.value(cbMinSesExpTimer->currentIndex());
  v.Charset = edPwdCharSet->text();
  return v;
}

// Returns true only when the settings were stored. A refused check, a declined restart or a failed
// transaction returns false, and none of these clears the change flags here.
bool TfrmSIPandRTP::Apply() {
  if (!FCanEdit || !btnApply->isEnabled()) return false;
  // Repeats the steps of leaving the two fields, since Apply can also be called while a field
  // still has the focus and editingFinished has not come. It must precede Values, which reads the
  // corrected texts.
  UDPPortExit();
  RTPStartExit();
  const KDB_Network::RTP_SBC_Config* sbc = KDB_Network::NetworkConfiguration().sbc();
  const TSIPRTPValues v = Values();
  // Without an SBC configuration its port range is passed as 0 to 0.
  const QString refused = CheckSIPandRTP(v, sbc ? sbc->rtp_start_port : 0, sbc ? sbc->rtp_stop_port : 0);
  if (!refused.isEmpty()) {
    ShowDLLException(EVelmDllException(refused));
    return false;
  }
  // Taken before saving, because a successful save clears FRebootRequired while the decision is
  // still needed at the end. A simulator is neither asked nor restarted.
  const bool restart = FRebootRequired && !Is_Simulator();
  if (restart && !VelmGrid::IsRebootConfirmed(QStringLiteral("SIP and RTP Settings"), RestartTargetName(), [this] { Load(); })) return false;
  bool saved = false;
  if (FDataChanged) {
    // The edits go into clones, so the module's current records stay untouched if the transaction
    // fails, and fields without a control here keep their stored values.
    std::unique_ptr<TSIPSettings> s(SettingsModule().Clone_sip());
    std::unique_ptr<TRTPSettings> r(SettingsModule().Clone_rtp());
    s->ExtensionInDisplay = chbExtInDisplay->isChecked();
    // Subscriptions have no controls of their own and take the registration intervals, both for
    // the minimum here and for the maximum on the next line.
    s->MinRegInterval = s->MinSubsInterval = v.MinRegInterval;
    s->RegExpTime = s->SubsExpTime = v.RegExpTime;
    const bool session = chbSipSesExpTimer->isChecked();
    // The reverse of Load: an unticked box stores the off value in both timers, whatever the
    // disabled combo boxes show.
    s->SessionExpTimer = session ? v.SessionExp : kSessionTimerOff;
    s->MinSessionExpTimer = session ? v.MinSessionExp : kSessionTimerOff;
    s->Timer_T1 = kSipTimerT1Values.value(cbSipTimerT1->currentIndex());
    s->Timer_T2 = kSipTimerT2Values.value(cbSipTimerT2->currentIndex());
    s->MaxRetryTimeout = kMaxRetryTimeouts.value(cbMaxRetTO->currentIndex());
    s->UDP_Port = v.UDPPort;
    s->UDP_Port2 = v.UDPPort2;
    s->TCP_Port = v.TCPPort;
    s->TLS_Port = v.TLSPort;
    s->BlockPeriod = seBlockPeriod->value();
    s->AttackDetectionSens = TSIPAttackDetectionSens(cbSensitivity->currentIndex());
    s->BlockType = rbBlockIPPort->isChecked() ? TSIPBlockType::sbtIPandPort : TSIPBlockType::sbtIP;
    s->AllowRegByExtension = chbAllowRegByExt->isChecked();
    s->GenPswLen = sePwdLength->value();
    s->GenPswCharset = v.Charset;
    // Read from the module's present record, not from the clone, so that the warning below appears
    // only when this Apply turns the option from off to on.
    const bool managedWasOff = SettingsModule().sip() && !SettingsModule().sip()->AuthManagedDev;
    s->AuthUnmanagedDev = chkUnmanagedDev->isChecked();
    s->AuthManagedDev = cbManagedDev->isChecked();
    r->first_port = v.RTPStart;
    r->autosend = rbAutoSend->isChecked();
    r->L3_QoS = chbQoS->isChecked();
    r->DSCP = seDSCP->value();
    r->L3_QoS_Video = chbQoSVideo->isChecked();
    r->DSCP_Video = seDSCPVideo->value();
    r->DTMF_4_RTP = rbRFC2833->isChecked() ? DTMF_Types::dtmf_RFC_2833 : DTMF_Types::dtmf_Inbound;
    r->Payload_4_RTP = sePayload->value();
    // Informs without asking: whatever the user does with the dialog, saving goes on.
    if (managedWasOff && s->AuthManagedDev)
      ShowWarningDlg(QStringLiteral("The password used for SIP authentication for managed devices is not stored in the device "
                                    "configuration files as this would not be secure.\r\nWhen this feature is enabled and devices "
                                    "reboot and download their configuration files they will not be able to register until "
                                    "someone manually enters the credentials into the managed devices."));
    try {
      TransactionDescription t = StartTransaction();
      // Both records go into one transaction, so SIP and RTP settings are committed together. The
      // pointers are only lent; the clones live until the end of this block, past the commit.
      SettingsModule().QueueForUpdate(t, {s.get(), r.get()});
      CommitTransaction();
      // Reached only if nothing threw. After an error the flags stay set, so the edits remain in
      // the window and Apply can be pressed again.
      FDataChanged = FRebootRequired = false;
      saved = true;
    } catch (const EVelmDllException& e) {
      ShowDLLException(e);
    }
  }
  UpdateButtons();
  // The system restarts only once the settings are stored.
  if (restart && saved) ImediateRestartIgnoreEverything(-1);
  return saved;
}

// With changes pending the button reads Cancel: it reloads the stored values after a confirmation
// and leaves the window open. Without changes it closes the window.
void TfrmSIPandRTP::CloseCancelClick() {
  if (!FDataChanged) {
    close();
    return;
  }
  if (DiscardConfirmed()) Load();
}

// Covers closing by other ways, such as the title bar. The close button gets here only without
// pending changes, so the user is not asked twice.
void TfrmSIPandRTP::closeEvent(QCloseEvent* e) {
  if (FDataChanged && !DiscardConfirmed()) {
    e->ignore();
    return;
  }
  QWidget::closeEvent(e);
}

// Every showing starts on the first tab.
void TfrmSIPandRTP::showEvent(QShowEvent* e) {
  PageSettings->setCurrentIndex(0);
  QWidget::showEvent(e);
}

// Bus messages arrive as Qt events of a type of their own and count as handled even when neither
// case applies; all other events must reach QWidget, or painting and input would stop.
bool TfrmSIPandRTP::event(QEvent* e) {
  if (e->type() != qtvcl::BusMessageEvent::EventType()) return QWidget::event(e);
  const std::uint32_t msg = static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg;
  // A reconnect replaces whatever the controls hold with the module's values, without asking.
  if (msg == VELM_ADMIN_DISPATH_RECONNECT) Load();
  if (msg == VELM_ADMIN_RELOGIN) {
    // Another user may have other rights, so what the constructor derived from the right is set
    // anew: the pages, the title and, through UpdateButtons, Apply. The values are not reloaded.
    FCanEdit = HasEditRight(kRightSIPandRTP);
    tshSIP->setEnabled(FCanEdit);
    tshIP->setEnabled(FCanEdit);
    setWindowTitle(GetFormCaption(QStringLiteral("SIP and RTP"), FCanEdit));
    UpdateButtons();
  }
  return true;
}

// ---- the UI-test wrapper ---------------------------------------------------------------------------

namespace {

// Translates the test commands' names into actions on the window's own controls, so tests pass
// through the same signals and checks as a user. F is null if the control is not this window, and
// each of the three entry points tests that first.
class TUTCSIPandRTPWrapper : public TUTCFormWrapper {
public:
  explicit TUTCSIPandRTPWrapper(QWidget* control) : TUTCFormWrapper(control), F(UTCCast<TfrmSIPandRTP>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCSIPandRTPWrapper(control); }

  int UTCCommand() override {
    if (!F) return -1;
    const QString c = CmdName();
    // The tab is looked up by its page, so the command still works if the tabs change order.
    if (c == QLatin1String("SIPSettings")) return ChangeTab(F->PageSettings, F->PageSettings->indexOf(F->tshSIP));
    if (c == QLatin1String("RTPSettings")) return ChangeTab(F->PageSettings, F->PageSettings->indexOf(F->tshIP));
    if (c == QLatin1String("SIPTimers")) return -1;
    if (c == QLatin1String("SIPSession")) return DoCheckBox(F->chbSipSesExpTimer, P2());
    if (c == QLatin1String("AuthUnmanageDev")) return DoCheckBox(F->chkUnmanagedDev, P2());
    if (c == QLatin1String("AuthManageDev")) return DoCheckBox(F->cbManagedDev, P2());
    if (c == QLatin1String("Apply")) return SimpleButton(F->btnApply);
    if (c == QLatin1String("Close")) return SimpleButton(F->btnCloseCancel);
    return -1;  // the window's own names only
  }
  // Maps a test's field name to an object name and searches below the window; renaming a control
  // breaks its entry here. An unknown name gives null. F must not be null.
  QWidget* Field() const {
    static const std::pair<const char*, const char*> fields[] = {
        {"MaxRegInterval", "cbRegexpTimes"}, {"MinRegInterval", "cbMinRegInterval"},  {"UDP", "edUDPPort"},
        {"IdleTCP", "edIdleTCPConTimeout"},  {"SIPT1", "cbSipTimerT1"},              {"SIPT2", "cbSipTimerT2"},
        {"SIPExpiresTimer", "cbSipSesExpTimer"}, {"MinExpTimer", "cbMinSesExpTimer"}, {"MaxRetryTimeout", "cbMaxRetTO"},
        {"UDPstarting", "edStartUDPPort4RTP"}, {"UDPending", "edEndUDPPort4RTP"},      {"PwdLength", "sePwdLength"},
        {"PwdCharSet", "edPwdCharSet"}};
    const QString n = CmdName();
    for (const auto& [field, control] : fields)
      if (n == QLatin1String(field)) return F->findChild<QWidget*>(QLatin1String(control));
    return nullptr;
  }
  bool UTCSet() override {
    if (!F) return false;
    QWidget* w = Field();
    if (!w) return false;
    const bool ok = SetText(w, P2());
    // Setting text from code sends no editingFinished, so the corrections made on leaving these
    // two fields are run by hand.
    if (w == F->edUDPPort) F->UDPPortExit();
    if (w == F->edStartUDPPort4RTP) F->RTPStartExit();
    return ok;
  }
  QString UTCGet() override {
    if (!F) return QStringLiteral("Error!!!");
    const QString n = CmdName();
    // The subscription intervals have no control of their own, so these names give an empty text
    // and not the error text.
    if (n == QLatin1String("MaxSubscrInterval") || n == QLatin1String("MinSubscrInterval")) return QString();
    if (n == QLatin1String("TCP")) return F->cbRegexpTimes->itemText(3);
    QWidget* w = Field();
    return w ? GetText(w) : QStringLiteral("Error!!!");
  }

private:
  TfrmSIPandRTP* F;
};

}  // namespace

// Must run before the window is asked for by name. The factory ignores the parent it is given, so
// the window is top-level and frees itself on closing.
void RegisterSIPandRTP() {
  TWindowRegistry::Register(QStringLiteral("TfrmSIPandRTP"), [](QWidget*) { return new TfrmSIPandRTP; });
  RegisterFormWrapper(&TfrmSIPandRTP::staticMetaObject, &TUTCSIPandRTPWrapper::Create);
}
