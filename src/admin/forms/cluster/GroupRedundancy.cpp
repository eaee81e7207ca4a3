/*
 * Builds the redundancy tab of the group window, edits this system's failover and switchback
 * settings, and sends manual switch commands. The settings live in the form's Group().Local:
 * UpdateRedundancyControls copies them into the controls, and the change handlers write each edit
 * back there and enable the form's apply buttons. FSilentMode is raised while code sets the
 * controls, so that those handlers ignore changes the user did not make. The three lists are
 * filled from server counts and the central lists, and each row carries the id that
 * OnRedundancySendCommand later sends. The row texts also matter, because the context menu decides
 * from them which commands are enabled.
 */
#include "core/ServerRecords.h"

#include "forms/cluster/GroupRedundancy.h"

#include "common/Tools.h"
#include "core/CentralLists.h"
#include "core/DeviceProfileSweeps.h"
#include "core/Globals.h"
#include "core/MessageDlg.h"
#include "core/SystemServices.h"
#include "core/VelmExceptions.h"
#include "core/VelmGroupsAll.h"
#include "core/VelmProfiles.h"
#include "forms/cluster/ClusterCommon.h"
#include "forms/cluster/GroupForm.h"
#include "grid/VelmIPAddress.h"

// While these defines are in force, the next two headers declare their types under the VelmGen_
// names, so they do not collide with the server records included first. After the undefs a plain
// DB_ID means the server records' type again. Both are used below: DB_ID when rows are filled,
// VelmGen_DB_ID when a command is sent.
#define DB_ID VelmGen_DB_ID
#define t_ip_address VelmGen_t_ip_address
#define t_ethernet_address VelmGen_t_ethernet_address
#define SC_IsConsolePort SC_IsConsolePort_OfTheLibrary
#include "IPC_LoginUser_server.h"
#include "uilib/control/ControlExports.h"
#undef SC_IsConsolePort
#undef DB_ID
#undef t_ip_address
#undef t_ethernet_address

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace KDB_VelmGroups;
using VelmCluster::Guarded;

namespace {

constexpr int kRightRedundancyConfigure = 39;
// Shown in place of a stored port of 0, and put back when the override is unchecked.
constexpr int kDefaultSipPort = 5060;
// The plug-in boundary's system parameter of the redundant node (its header clashes with the
// server records read here).
constexpr std::int32_t kVelmcpRedundantNode = 8;
// What lies under this role depends on the list: a plain int node id in lvVelm, a QPair of boxID
// and dbID in the other two. OnRedundancySendCommand reads it back with the same types, so the
// writing and the reading side must change together.
constexpr int kRedundancyDataRole = Qt::UserRole + 1;

// The minutes become the combo item's data and are what my_switchback_delay stores; the text is
// for display only.
struct SwitchbackDelay {
  const char* text;
  int minutes;
};
const SwitchbackDelay kSwitchbackDelays[] = {{"1 minute", 1},   {"3 minutes", 3}, {"5 minutes", 5},
                                             {"10 minutes", 10}, {"30 minutes", 30}, {"1 hour", 60}};

// Makes a flat list whose right click raises customContextMenuRequested. The list of systems is
// created without multi, because a system command names one node.
QTreeWidget* ReportList(QWidget* parent, const char* name, const QStringList& headers, bool multi) {
  auto* l = new QTreeWidget(parent);
  l->setObjectName(QLatin1String(name));
  l->setRootIsDecorated(false);
  l->setHeaderLabels(headers);
  l->setSelectionMode(multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
  l->setContextMenuPolicy(Qt::CustomContextMenu);
  return l;
}

// Rounds to the nearest minute, for a time format that shows seconds: 07:00:40 is 25240 seconds,
// or 420.67 minutes, and gives 421.
int TimeToMinutes(const QTime& t) { return int(qRound((t.hour() * 3600 + t.minute() * 60 + t.second()) / 60.0)); }
// The value is clamped to 0 to 1439, so a stored 1440 shows as 23:59 instead of wrapping round to
// 00:00.
QTime MinutesToTime(int minutes) { return QTime(0, 0).addSecs(qBound(0, minutes, 24 * 60 - 1) * 60); }

// Refills a list keeping the first selected caption selected.
struct KeepSelection {
  QTreeWidget* list;
  QString caption;
  // The constructor empties the list, so create this object only after the server call has
  // succeeded and before the first row is added. Of a multiple selection only the first caption is
  // kept.
  explicit KeepSelection(QTreeWidget* l) : list(l) {
    const auto sel = l->selectedItems();
    if (!sel.isEmpty()) caption = sel.first()->text(0);
    l->clear();
  }
  // Runs at the end of the enclosing scope, when the new rows are in place. If captions repeat,
  // the first match is selected; if the caption is gone, nothing is.
  ~KeepSelection() {
    if (caption.isEmpty()) return;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      if (list->topLevelItem(i)->text(0) == caption) {
        list->topLevelItem(i)->setSelected(true);
        list->setCurrentItem(list->topLevelItem(i));
        return;
      }
  }
};

}  // namespace

// The signals are connected last, so the initial values set while building cannot reach handlers
// that expect all the controls to exist.
TGroupRedundancyTab::TGroupRedundancyTab(TVelmGroupForm* form, QWidget* parent) : QWidget(parent), FForm(form) {
  setObjectName(QStringLiteral("tsRedundancy"));
  auto* v = new QVBoxLayout(this);

  auto* gbFailover = new QGroupBox(QStringLiteral("Default failover system"), this);
  auto* fg = new QGridLayout(gbFailover);
  cbFailover = new QComboBox(gbFailover);
  cbFailover->setObjectName(QStringLiteral("cbFailover"));
  chbOverride = new QCheckBox(QStringLiteral("Override"), gbFailover);
  chbOverride->setObjectName(QStringLiteral("chbOverride"));
  edFailoverIP = new VelmGrid::TCustomVelmIPAddress(gbFailover);
  edFailoverIP->setObjectName(QStringLiteral("edFailoverIP"));
  seFailoverPort = new QSpinBox(gbFailover);
  seFailoverPort->setObjectName(QStringLiteral("seFailoverPort"));
  // The range has to come before the value: a new spin box allows only 0 to 99 and would cut 5060
  // down to 99.
  seFailoverPort->setRange(0, 65535);
  seFailoverPort->setValue(kDefaultSipPort);
  cbFailoverDelay = new QComboBox(gbFailover);
  cbFailoverDelay->setObjectName(QStringLiteral("cbFailoverDelay"));
  imgFailoverDelayInfo = new QLabel(gbFailover);
  imgFailoverDelayInfo->setObjectName(QStringLiteral("imgFailoverDelayInfo"));
  imgFailoverDelayInfo->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(16, 16));
  // The label has no hover signal of its own, so eventFilter watches its enter, leave and hide
  // events.
  imgFailoverDelayInfo->installEventFilter(this);
  fg->addWidget(cbFailover, 0, 0);
  fg->addWidget(chbOverride, 0, 1);
  fg->addWidget(new QLabel(QStringLiteral("IP Address"), gbFailover), 1, 0);
  fg->addWidget(edFailoverIP, 1, 1);
  fg->addWidget(new QLabel(QStringLiteral("SIP Port"), gbFailover), 1, 2);
  fg->addWidget(seFailoverPort, 1, 3);
  fg->addWidget(new QLabel(QStringLiteral("Automatic failover delay"), gbFailover), 2, 0);
  fg->addWidget(cbFailoverDelay, 2, 1);
  fg->addWidget(imgFailoverDelayInfo, 2, 2);
  fg->setColumnStretch(4, 1);
  v->addWidget(gbFailover);

  auto* gbSwitchback = new QGroupBox(QStringLiteral("Automatic switchback"), this);
  auto* sg = new QGridLayout(gbSwitchback);
  chbAutoSwitchback = new QCheckBox(QStringLiteral("Initiate automatic switchback following a restart"), gbSwitchback);
  chbAutoSwitchback->setObjectName(QStringLiteral("chbAutoSwitchback"));
  lbSwitchbackDelay = new QLabel(QStringLiteral("with a delay of"), gbSwitchback);
  cbSwitchBackDelay = new QComboBox(gbSwitchback);
  cbSwitchBackDelay->setObjectName(QStringLiteral("cbSwitchBackDelay"));
  for (const SwitchbackDelay& d : kSwitchbackDelays) cbSwitchBackDelay->addItem(QLatin1String(d.text), d.minutes);
  lbHomeReady = new QLabel(QStringLiteral("after home system is ready"), gbSwitchback);
  chbSuppressAutoSB = new QCheckBox(QStringLiteral("Suppress automatic switchback between"), gbSwitchback);
  chbSuppressAutoSB->setObjectName(QStringLiteral("chbSuppressAutoSB"));
  const QString timeFormat = GetTimeFormatForTimePicker();
  dtpSuppressSwitchback1 = new QTimeEdit(gbSwitchback);
  dtpSuppressSwitchback1->setObjectName(QStringLiteral("dtpSuppressSwitchback1"));
  dtpSuppressSwitchback2 = new QTimeEdit(gbSwitchback);
  dtpSuppressSwitchback2->setObjectName(QStringLiteral("dtpSuppressSwitchback2"));
  for (QTimeEdit* t : {dtpSuppressSwitchback1, dtpSuppressSwitchback2})
    if (!timeFormat.isEmpty()) t->setDisplayFormat(timeFormat);
  lbAnd = new QLabel(QStringLiteral("and"), gbSwitchback);
  lbLocalTime = new QLabel(QStringLiteral("(local Velm system time)"), gbSwitchback);
  sg->addWidget(chbAutoSwitchback, 0, 0, 1, 3);
  sg->addWidget(lbSwitchbackDelay, 1, 0);
  sg->addWidget(cbSwitchBackDelay, 1, 1);
  sg->addWidget(lbHomeReady, 1, 2);
  sg->addWidget(chbSuppressAutoSB, 2, 0);
  sg->addWidget(dtpSuppressSwitchback1, 2, 1);
  sg->addWidget(lbAnd, 2, 2);
  sg->addWidget(dtpSuppressSwitchback2, 2, 3);
  sg->addWidget(lbLocalTime, 2, 4);
  sg->setColumnStretch(5, 1);
  v->addWidget(gbSwitchback);

  auto* gbManual = new QGroupBox(QStringLiteral("Manual switchback and failover control by"), this);
  auto* mv = new QVBoxLayout(gbManual);
  pcSwitch = new QTabWidget(gbManual);
  pcSwitch->setObjectName(QStringLiteral("pcSwitch"));
  // The column order is relied on elsewhere: pmSwitchbackFailoverPopup compares columns 1 to 4 of
  // this list by index, and also reads columns 3 and 5 of the profiles and 1 and 2 of the call
  // groups. Moving a column means changing that method too.
  lvVelm = ReportList(pcSwitch, "lvVelm",
                      {QString(), QStringLiteral("Users configured as failover"), QStringLiteral("Users currently there"),
                       QStringLiteral("Call Groups configured as failover"), QStringLiteral("Call Groups failed over")},
                      false);
  lvUserProfiles = ReportList(pcSwitch, "lvUserProfiles",
                              {QStringLiteral("Profile name"), QStringLiteral("Failover Velm"), QStringLiteral("Current Velm is Home"),
                               QStringLiteral("Can failover"), QStringLiteral("Current Velm is Failover"),
                               QStringLiteral("Can be switched back")},
                              true);
  lvCallGroups = ReportList(pcSwitch, "lvCallGroups",
                            {QStringLiteral("Group name"), QStringLiteral("Failover Velm"), QStringLiteral("Current Velm")}, true);
  pcSwitch->addTab(lvVelm, QStringLiteral("&Velm System"));
  pcSwitch->addTab(lvUserProfiles, QStringLiteral("User &Profile"));
  pcSwitch->addTab(lvCallGroups, QStringLiteral("Call &Group"));
  mv->addWidget(pcSwitch, 1);
  stStatus = new QLabel(gbManual);
  stStatus->setObjectName(QStringLiteral("stStatus"));
  mv->addWidget(stStatus);
  v->addWidget(gbManual, 1);

  pmSwitchbackFailover = new QMenu(this);
  pmSwitchbackFailover->setObjectName(QStringLiteral("pmSwitchbackFailover"));
  // The tag is captured by value, so each action passes its own command to
  // OnRedundancySendCommand. The text stays empty here because the wording depends on the list and
  // is set just before the menu opens.
  auto item = [this](const char* name, int tag) {
    QAction* a = pmSwitchbackFailover->addAction(QString());
    a->setObjectName(QLatin1String(name));
    a->setData(tag);
    connect(a, &QAction::triggered, this, [this, tag] { OnRedundancySendCommand(tag); });
    return a;
  };
  miSBImmediately = item("miSBImmediately", SBImmediately);
  miSBGraceful = item("miSBGraceful", SBGraceful);
  pmSwitchbackFailover->addSeparator();
  miFOImmediately = item("miFOImmediately", FOImmediately);
  miFOGraceful = item("miFOGraceful", FOGraceful);
  pmSwitchbackFailover->addSeparator();
  miSelectAll = pmSwitchbackFailover->addAction(QStringLiteral("Select all"));
  miSelectAll->setObjectName(QStringLiteral("miSelectAll"));
  connect(miSelectAll, &QAction::triggered, this, [this] { ActiveList()->selectAll(); });
  pmSwitchbackFailover->addSeparator();
  miRefresh = pmSwitchbackFailover->addAction(QStringLiteral("Re&fresh"));
  miRefresh->setObjectName(QStringLiteral("miRefresh"));
  connect(miRefresh, &QAction::triggered, this, [this] {
    RefreshLists();
    // 16 lies beyond the tick of 15 at which the lists are refreshed, and they have just been
    // refreshed here.
    FForm->SetTick(16);
  });
  // One menu serves all three lists, so its texts and enabled states are worked out anew before
  // each popup. The position arrives in viewport coordinates, hence the mapping through the
  // viewport and not through the list, whose header would shift it.
  for (QTreeWidget* l : {lvVelm, lvUserProfiles, lvCallGroups})
    connect(l, &QWidget::customContextMenuRequested, this, [this, l](const QPoint& p) {
      if (l->contextMenuPolicy() != Qt::CustomContextMenu) return;
      pmSwitchbackFailoverPopup();
      pmSwitchbackFailover->popup(l->viewport()->mapToGlobal(p));
    });

  // The combo boxes' activated and the check boxes' clicked come only from the user, but
  // valueChanged and timeChanged also fire when code sets a value. That is why setters elsewhere
  // are wrapped in FSilentMode. Only the failover combo passes true, which makes the handler take
  // over the chosen member's address.
  connect(cbFailover, &QComboBox::activated, this, [this] { DefaultFailoverChanged(true); });
  connect(edFailoverIP, &VelmGrid::TCustomVelmIPAddress::Change, this, [this] { DefaultFailoverChanged(false); });
  connect(seFailoverPort, &QSpinBox::valueChanged, this, [this] { DefaultFailoverChanged(false); });
  connect(cbFailoverDelay, &QComboBox::activated, this, [this] { DefaultFailoverChanged(false); });
  connect(chbOverride, &QCheckBox::clicked, this, &TGroupRedundancyTab::OverrideClicked);
  connect(chbAutoSwitchback, &QCheckBox::clicked, this, [this] { AutoSwitchbackChanged(chbAutoSwitchback); });
  connect(chbSuppressAutoSB, &QCheckBox::clicked, this, [this] { AutoSwitchbackChanged(chbSuppressAutoSB); });
  connect(cbSwitchBackDelay, &QComboBox::activated, this, [this] { AutoSwitchbackChanged(cbSwitchBackDelay); });
  for (QTimeEdit* t : {dtpSuppressSwitchback1, dtpSuppressSwitchback2})
    connect(t, &QTimeEdit::timeChanged, this, [this, t] { AutoSwitchbackChanged(t); });
}

bool TGroupRedundancyTab::eventFilter(QObject* watched, QEvent* e) {
  // The test on FHintWindow keeps a second enter event from creating another hint. The window
  // ignores input and focus, so showing it does not take the pointer or the keyboard from the tab.
  if (watched == imgFailoverDelayInfo && e->type() == QEvent::Enter && !FHintWindow) {
    FHintWindow = new QLabel(QStringLiteral("During the failover delay period calls begin to be handled by the failover system. "
                                            "If the home Velm does not come back prior to this period expiring, users and call "
                                            "groups will have to be switched back manually."),
                             this, Qt::ToolTip | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus);
    FHintWindow->setAttribute(Qt::WA_ShowWithoutActivating);
    FHintWindow->setObjectName(QStringLiteral("FHintWindow"));
    FHintWindow->setWordWrap(true);
    FHintWindow->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    FHintWindow->setFrameShape(QFrame::Box);
    FHintWindow->setAutoFillBackground(true);
    FHintWindow->setBackgroundRole(QPalette::ToolTipBase);
    FHintWindow->setForegroundRole(QPalette::ToolTipText);
    FHintWindow->setFixedSize(250, 80);
    FHintWindow->move(imgFailoverDelayInfo->mapToGlobal(QPoint(0, imgFailoverDelayInfo->height())));
    // Hide is handled as well as leave, so the hint does not stay on the screen when the label
    // disappears under the pointer, for example on a change of tab.
    FHintWindow->show();
  } else if (watched == imgFailoverDelayInfo && (e->type() == QEvent::Leave || e->type() == QEvent::Hide) && FHintWindow) {
    FHintWindow->hide();
    FHintWindow->deleteLater();
    FHintWindow = nullptr;
  }
  // The event is passed on in every case, so the label still handles it normally.
  return QWidget::eventFilter(watched, e);
}

bool TGroupRedundancyTab::CanModify() const { return HasEditRight(kRightRedundancyConfigure); }

// Tabs are matched by index, so this order must follow the addTab calls in the constructor. The
// default also covers index -1.
QTreeWidget* TGroupRedundancyTab::ActiveList() const {
  switch (pcSwitch->currentIndex()) {
    case 1: return lvUserProfiles;
    case 2: return lvCallGroups;
    default: return lvVelm;
  }
}

// Rebuilds the choices as "None" with id 0 plus the group's members except this system, which
// cannot be its own failover. A member chosen before is selected again by id; if "None" or nothing
// was chosen, or the member has left, the combo ends with no selection and the caller must set
// one.
void TGroupRedundancyTab::FillFailoverCombo() {
  const int remembered = cbFailover->currentIndex() > 0 ? cbFailover->currentData().toInt() : -1;
  cbFailover->clear();
  cbFailover->addItem(QStringLiteral("None"), 0);
  TVelmGroupsAll& g = FForm->Group();
  for (int i = 0; i < g.Group->Members()->Count(); ++i) {
    const TVelmGroupMember* m = g.Group->Members()->GetItem(i);
    if (m->member_id == g.MyID()) continue;
    cbFailover->addItem(m->name, m->member_id);
  }
  cbFailover->setCurrentIndex(remembered < 0 ? -1 : cbFailover->findData(remembered));
}

// Loads the edited group data into the controls. The enabled states are not touched here;
// EnDisableRedundancyControls derives them from the result.
void TGroupRedundancyTab::UpdateRedundancyControls() {
  ++FSilentMode;
  TVelmGroupsAll& g = FForm->Group();
  TVelmGroupLocalData* local = g.Local;
  FillFailoverCombo();
  // An id of 0 finds the "None" item at index 0, and an id that is not in the group falls back to
  // it too.
  const int found = cbFailover->findData(local->my_failover);
  cbFailover->setCurrentIndex(found < 0 ? 0 : found);
  const TVelmGroupMember* failover = local->my_failover ? g.Group->MemberByID(local->my_failover) : nullptr;
  // No override flag is stored: it is derived from the address. An empty address or one equal to
  // the chosen member's means no override, while a different address, or any address without a
  // known member, means override.
  chbOverride->setChecked(!local->my_failover_address.isEmpty() && (!failover || local->my_failover_address != failover->address));
  edFailoverIP->SetText(local->my_failover_address);
  seFailoverPort->setValue(local->my_failover_port == 0 ? kDefaultSipPort : local->my_failover_port);
  FillFailoverDelayCombo(cbFailoverDelay);
  SetFailoverDelayCombo(cbFailoverDelay, local->my_failover_switch_timeout);
  // A negative delay means that automatic switchback is off; AutoSwitchbackChanged stores -1 for
  // it.
  const bool autoSB = local->my_switchback_delay >= 0;
  chbAutoSwitchback->setChecked(autoSB);
  if (autoSB) {
    int i = cbSwitchBackDelay->findData(local->my_switchback_delay);
    // A stored delay outside the fixed choices, such as 7 minutes, gets an item of its own, so
    // that it is shown as it is and not replaced by another value. The item stays in the combo, so
    // the next load finds it by its data.
    if (i < 0) {
      cbSwitchBackDelay->addItem(MinutesToFormattedString(quint64(local->my_switchback_delay)), local->my_switchback_delay);
      i = cbSwitchBackDelay->count() - 1;
    }
    cbSwitchBackDelay->setCurrentIndex(i);
  } else {
    cbSwitchBackDelay->setCurrentIndex(0);
  }
  // The switched-off state is stored as after 1 and before 0, and 0 >= 1 is false. A window from
  // 07:00 to 19:00 is stored as 420 and 1140 and passes the test.
  const bool suppress = autoSB && local->my_suppress_switchback_before >= local->my_suppress_switchback_after;
  chbSuppressAutoSB->setChecked(suppress);
  if (suppress) {
    dtpSuppressSwitchback1->setTime(MinutesToTime(local->my_suppress_switchback_after));
    dtpSuppressSwitchback2->setTime(MinutesToTime(local->my_suppress_switchback_before));
  }
  --FSilentMode;
  // The lists come last, because FailoverSystemName falls back on the text of the failover combo,
  // which must already show the right system.
  RefreshLists();
}

// Derives every enabled and visible state from the user's right and the current check boxes and
// combo. Disabling the tab also disables its children, whatever they are set to below.
void TGroupRedundancyTab::EnDisableRedundancyControls() {
  const bool can = CanModify();
  setEnabled(can);
  for (QTreeWidget* l : {lvVelm, lvUserProfiles, lvCallGroups})
    l->setContextMenuPolicy(can ? Qt::CustomContextMenu : Qt::NoContextMenu);
  const bool autoSB = chbAutoSwitchback->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(lbSwitchbackDelay), static_cast<QWidget*>(cbSwitchBackDelay),
                     static_cast<QWidget*>(lbHomeReady), static_cast<QWidget*>(chbSuppressAutoSB)})
    w->setEnabled(autoSB);
  // Index 0 is "None" and -1 is no selection, so only a real member allows an override or a
  // failover delay.
  const bool member = cbFailover->currentIndex() > 0;
  chbOverride->setEnabled(member);
  cbFailoverDelay->setEnabled(member);
  // The order counts: the address field reads the state just given to the override box, and the
  // port then follows the address field.
  edFailoverIP->setEnabled(chbOverride->isEnabled() && chbOverride->isChecked());
  seFailoverPort->setEnabled(edFailoverIP->isEnabled());
  const bool window = autoSB && chbSuppressAutoSB->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(dtpSuppressSwitchback1), static_cast<QWidget*>(lbAnd),
                     static_cast<QWidget*>(dtpSuppressSwitchback2), static_cast<QWidget*>(lbLocalTime)})
    w->setVisible(window);
  dtpSuppressSwitchback1->setEnabled(window);
  dtpSuppressSwitchback2->setEnabled(window);
}

// Writes the failover controls to the edited group data. With fromCombo the member's id is stored
// and its address is copied into the address field first, so the common part below stores the new
// address and not the previous member's.
void TGroupRedundancyTab::DefaultFailoverChanged(bool fromCombo) {
  if (SilentMode()) return;
  TVelmGroupsAll& g = FForm->Group();
  TVelmGroupLocalData* local = g.Local;
  if (fromCombo) {
    local->my_failover = cbFailover->currentIndex() < 0 ? 0 : cbFailover->currentData().toInt();
    const TVelmGroupMember* m = local->my_failover ? g.Group->MemberByID(local->my_failover) : nullptr;
    // Without the guard, setting the address could call this method again before the rest is
    // updated.
    ++FSilentMode;
    edFailoverIP->SetText(m ? m->address : QString());
    if (!m) chbOverride->setChecked(false);
    --FSilentMode;
  }
  // An address that reads as 0 is stored as an empty string, which is the form
  // UpdateRedundancyControls tests for "no address".
  const std::uint32_t ip = edFailoverIP->IPv4();
  local->my_failover_address = ip == 0 ? QString() : edFailoverIP->Text();
  local->my_failover_port = seFailoverPort->value();
  // With no delay selected there is no item data to read, so the stored timeout is kept.
  if (cbFailoverDelay->currentIndex() >= 0) local->my_failover_switch_timeout = cbFailoverDelay->currentData().toInt();
  EnDisableRedundancyControls();
  FForm->EnableApplyButtons();
}

void TGroupRedundancyTab::OverrideClicked() {
  if (SilentMode()) return;
  // Unchecking discards the user's address and port in favour of the member's address and the
  // default port. Checking changes no value; it only unlocks the two fields through the call
  // below.
  if (!chbOverride->isChecked()) {
    TVelmGroupsAll& g = FForm->Group();
    const TVelmGroupMember* m = g.Local->my_failover ? g.Group->MemberByID(g.Local->my_failover) : nullptr;
    ++FSilentMode;
    edFailoverIP->SetText(m ? m->address : QString());
    seFailoverPort->setValue(kDefaultSipPort);
    --FSilentMode;
  }
  DefaultFailoverChanged(false);
}

// The sender tells which control the user changed, since only the two check boxes reset the times.
// Checking automatic switchback with "5 minutes" selected stores a delay of 5, after 420 and
// before 1140; unchecking it stores -1, 1 and 0.
void TGroupRedundancyTab::AutoSwitchbackChanged(QObject* sender) {
  if (SilentMode()) return;
  TVelmGroupLocalData* local = FForm->Group().Local;
  // Each setTime fires timeChanged. Unguarded, the first one would store a window made of the new
  // start and the old end.
  ++FSilentMode;
  // The suppression box follows the switchback box, and checking it starts at 07:00 to 19:00.
  if (sender == chbAutoSwitchback) chbSuppressAutoSB->setChecked(chbAutoSwitchback->isChecked());
  if ((sender == chbAutoSwitchback || sender == chbSuppressAutoSB) && chbSuppressAutoSB->isChecked()) {
    dtpSuppressSwitchback1->setTime(QTime(7, 0));
    dtpSuppressSwitchback2->setTime(QTime(19, 0));
  }
  --FSilentMode;
  local->my_switchback_delay = chbAutoSwitchback->isChecked() ? cbSwitchBackDelay->currentData().toInt() : -1;
  if (chbAutoSwitchback->isChecked() && chbSuppressAutoSB->isChecked()) {
    local->my_suppress_switchback_after = TimeToMinutes(dtpSuppressSwitchback1->time());
    local->my_suppress_switchback_before = TimeToMinutes(dtpSuppressSwitchback2->time());
  } else {
    // This pair marks "no suppression": before is less than after, which UpdateRedundancyControls
    // reads as unchecked.
    local->my_suppress_switchback_after = 1;
    local->my_suppress_switchback_before = 0;
  }
  EnDisableRedundancyControls();
  FForm->EnableApplyButtons();
}

// Passes a changed failover address or port on to the device profiles. It compares the edited data
// with the stored data, so it must run before the edits are stored; afterwards both would be equal
// and nothing would be sent. With no stored data the update goes out with OldValue left unset.
void TGroupRedundancyTab::CheckDeviceRedundnancyConfiguration() {
  TVelmGroupLocalData* edited = FForm->Group().Local;
  TVelmGroupLocalData* stored = VelmGroupsModule().local();
  if (stored && edited->my_failover_address == stored->my_failover_address && edited->my_failover_port == stored->my_failover_port)
    return;
  TDPConfigChange c;
  c.Parameter = kVelmcpRedundantNode;
  if (stored) c.OldValue = stored->my_failover_address + QLatin1Char(':') + QString::number(stored->my_failover_port);
  // The value is address, colon, port. With no address and port 5060 it becomes ":5060".
  c.NewValue = edited->my_failover_address + QLatin1Char(':') + QString::number(edited->my_failover_port);
  DPMod_UpdateVelmConfigInAllDeviceProfiles({c});
}

// ---- the lists ---------------------------------------------------------------------------------

QString TGroupRedundancyTab::FailoverSystemName(int nodeId) const {
  // Turns a failover node id into the name shown in the lists. The menu compares this text with
  // "None" and with the current system's name, so a change in wording here also changes which
  // commands are enabled.
  TVelmGroupsAll& g = FForm->Group();
  if (nodeId == g.MyID()) return QStringLiteral("None");
  if (const TVelmGroupMember* m = g.Group->MemberByID(nodeId)) return m->name;
  // 0 and unknown ids follow this system's default failover.
  return cbFailover->currentText();
}

// Each update guards its own server call, so a refusal in one does not keep the others from
// running.
void TGroupRedundancyTab::RefreshLists() {
  UpdateVelmStatistics();
  UpdateProfileStatistics();
  UpdateCallGroupsStatistics();
  UpdateRedundancyStatusBar();
}

void TGroupRedundancyTab::UpdateVelmStatistics() {
  IPC_LoginUser_server::TByVelmNodesCnt counts;
  // Zeroed first, so that the Free call at the end gets an empty list if the server call did not
  // fill the structure.
  std::memset(static_cast<void*>(&counts), 0, sizeof counts);
  Guarded([&] {
    URM_GetByVelmCnt(&counts);
    // A refused call leaves the list as it was.
    KeepSelection keep(lvVelm);
    for (std::uint32_t i = 0; i < counts.Nodes.len; ++i) {
      const TVelmNodeCntRec& n = counts.Nodes.val[i];
      auto* it = new QTreeWidgetItem(lvVelm);
      it->setText(0, GetSystemNameByID(n.ID, true));
      // The node id is stored as a plain int; OnRedundancySendCommand sends it as the NodeID.
      it->setData(0, kRedundancyDataRole, n.ID);
      it->setText(1, QString::number(n.Entities[FE_USER].FailoverConfig));
      it->setText(2, QString::number(n.Entities[FE_USER].FailoverCurrent));
      it->setText(3, QString::number(n.Entities[FE_SERVICE].FailoverConfig));
      it->setText(4, QString::number(n.Entities[FE_SERVICE].FailoverCurrent));
    }
  });
  IPC_LoginUser_server::TByVelmNodesCnt_Free(&counts);
}

void TGroupRedundancyTab::UpdateProfileStatistics() {
  IPC_LoginUser_server::TProfileUserCnt counts;
  std::memset(static_cast<void*>(&counts), 0, sizeof counts);
  Guarded([&] {
    TVelmUserProfileList* profiles = CentralLists().VelmUserProfiles;
    // The central list is loaded on first use, because the counts hold only profile ids; names and
    // failover systems come from that list.
    if (profiles && profiles->Count() == 0) profiles->Velm_GetUserProfileList();
    URM_GetProfileLogCnt(&counts);
    KeepSelection keep(lvUserProfiles);
    for (std::uint32_t i = 0; i < counts.ProfileCnt.len; ++i) {
      const TProfileUserCntRec& r = counts.ProfileCnt.val[i];
      const DB_ID id = Id(r.ID);
      TVelmUserProfile* p = profiles ? profiles->ById(id) : nullptr;
      auto* it = new QTreeWidgetItem(lvUserProfiles);
      it->setText(0, p ? p->ProfileName() : QStringLiteral("Unknown"));
      it->setData(0, kRedundancyDataRole, QVariant::fromValue(QPair<quint32, qint32>(id.boxID, id.dbID)));
      // A profile the central list does not hold has no known failover system.
      it->setText(1, p ? FailoverSystemName(p->FailoverNodeId) : QStringLiteral("None"));
      // The menu tests columns 3 and 5 against the text "0", so these must stay plain numbers.
      it->setText(2, QString::number(r.Cnt[PUC_AT_HOME]));
      it->setText(3, QString::number(r.Cnt[PUC_CAN_FAILOVER]));
      it->setText(4, QString::number(r.Cnt[PUC_AT_FAILOVER]));
      it->setText(5, QString::number(r.Cnt[PUC_CAN_SWITCHBACK]));
    }
  });
  IPC_LoginUser_server::TProfileUserCnt_Free(&counts);
}

void TGroupRedundancyTab::UpdateCallGroupsStatistics() {
  Guarded([&] {
    TVelmSystemServiceList* services = CentralLists().SystemServices;
    if (services && services->Count() == 0) services->Velm_GetSystemServiceList();
    KeepSelection keep(lvCallGroups);
    // By now the list has been cleared, so without a service list it stays empty instead of
    // showing old rows.
    if (!services) return;
    constexpr TSystemServiceTypeSet kShown{stOperator, stACD, stHuntGroup, stAdvancedACD};
    for (int i = 0; i < services->Count(); ++i) {
      const TVelmSystemService* s = services->SystemServices(i);
      // Only this system's groups that the other systems see can fail over.
      if (!kShown.Has(s->ServiceType) || s->IsAlien() || s->Visibility != gvGlobal) continue;
      const DB_ID id = s->ObjectId();
      auto* it = new QTreeWidgetItem(lvCallGroups);
      it->setText(0, s->PlanName);
      it->setData(0, kRedundancyDataRole, QVariant::fromValue(QPair<quint32, qint32>(id.boxID, id.dbID)));
      it->setText(1, FailoverSystemName(s->FailoverNodeId));
      // The menu compares this name with the one in column 1 to tell whether the group is already
      // on its failover system, so both columns must spell a system's name alike.
      it->setText(2, GetSystemNameByID(s->CurrentSystem, true));
    }
  });
}

void TGroupRedundancyTab::UpdateRedundancyStatusBar() {
  IPC_LoginUser_server::TEntitiesCnt counts;
  std::memset(static_cast<void*>(&counts), 0, sizeof counts);
  // A refused call leaves the status as it was.
  if (!Guarded([&] { URM_GetForeignersCnt(&counts); })) return;
  const int users = counts.Entities[FE_USER], groups = counts.Entities[FE_SERVICE];
  QFont f = stStatus->font();
  // Bold draws attention to the line as soon as at least one foreign user or call group is on this
  // system.
  f.setBold(users != 0 || groups != 0);
  stStatus->setFont(f);
  stStatus->setText(users == 0 && groups == 0
                        ? QStringLiteral("No foreign users and call groups on this system")
                        : QStringLiteral("There are %1 foreign users and %2 foreign call groups on this system").arg(users).arg(groups));
}

// ---- the commands ------------------------------------------------------------------------------

void TGroupRedundancyTab::pmSwitchbackFailoverPopup() {
  // Prepares the shared menu for the visible list. Both flags start from the right and a non-empty
  // selection, and each row can only turn them off, so one unsuitable row disables the command for
  // the whole selection.
  QTreeWidget* l = ActiveList();
  const QList<QTreeWidgetItem*> sel = l->selectedItems();
  const bool can = CanModify() && !sel.isEmpty();
  bool sb = can, fo = can;
  for (QTreeWidgetItem* it : sel) {
    if (l == lvUserProfiles) {
      // For profiles a count of "0" means there is nothing to move. Three rows with "2", "0" and
      // "4" in column 5 leave switching back disabled.
      sb = sb && it->text(5) != QLatin1String("0");
      fo = fo && it->text(3) != QLatin1String("0");
    } else if (l == lvCallGroups) {
      // A group can be switched back when its current system is its failover system. It can be
      // failed over when it has a failover system and is not there yet.
      sb = sb && it->text(1) == it->text(2);
      fo = fo && it->text(1) != QLatin1String("None") && it->text(1) != it->text(2);
    } else {
      // For a system either users or call groups are enough. With 5 users configured, 2 of them
      // there and no call groups, both directions are enabled: 2 is not 0, and 5 differs from 2.
      sb = sb && (it->text(2) != QLatin1String("0") || it->text(4) != QLatin1String("0"));
      fo = fo && (it->text(1) != it->text(2) || it->text(3) != it->text(4));
    }
  }
  const bool systems = l == lvVelm;
  if (l == lvUserProfiles) {
    miSBImmediately->setText(QStringLiteral("Switch back immediately"));
    miSBGraceful->setText(QStringLiteral("Switch back gracefully"));
    miFOImmediately->setText(QStringLiteral("Enforce failover immediately"));
    miFOGraceful->setText(QStringLiteral("Enforce failover gracefully"));
  } else if (l == lvCallGroups) {
    miSBImmediately->setText(QStringLiteral("Switch back"));
    miSBGraceful->setText(QStringLiteral("Switch back with agents"));
    miFOImmediately->setText(QStringLiteral("Enforce failover"));
    miFOGraceful->setText(QStringLiteral("Enforce failover with agents"));
  } else {
    // The placeholder name appears only while nothing is selected, when both commands are disabled
    // anyway.
    const QString name = sel.isEmpty() ? QStringLiteral("<failover system>") : sel.first()->text(0);
    miSBGraceful->setText(QStringLiteral("Switch back gracefully from %1").arg(name));
    miFOGraceful->setText(QStringLiteral("Enforce graceful failover to %1").arg(name));
  }
  // Systems have only the graceful commands, and "Select all" makes no sense in a list with single
  // selection.
  miSBImmediately->setVisible(!systems);
  miFOImmediately->setVisible(!systems);
  miSelectAll->setVisible(!systems);
  miSBImmediately->setEnabled(sb);
  miSBGraceful->setEnabled(sb);
  miFOImmediately->setEnabled(fo);
  miFOGraceful->setEnabled(fo);
}

// Sends the chosen command for the selected rows. The right is checked here again, independently
// of the menu's state. Rows without an id under the data role are left out, since they could not
// be addressed.
void TGroupRedundancyTab::OnRedundancySendCommand(int tag) {
  if (!CanModify()) return;
  QTreeWidget* l = ActiveList();
  std::vector<QTreeWidgetItem*> rows;
  for (QTreeWidgetItem* it : l->selectedItems())
    if (it->data(0, kRedundancyDataRole).isValid()) rows.push_back(it);
  if (rows.empty()) {
    const char* what = l == lvVelm ? "Velm systems" : l == lvUserProfiles ? "user profiles" : "call groups";
    ShowWarningDlg(QStringLiteral("Please select one or more %1.").arg(QLatin1String(what)));
    return;
  }
  // The four tags combine two choices: the direction, home or failover, and the timing, now or
  // gracefully.
  const bool home = tag == SBImmediately || tag == SBGraceful;
  const ESwitchBoxCmd cmd = home ? SBC_RELOGIN_TO_HOME : SBC_RELOGIN_TO_FAILOVER;
  const bool now = tag == SBImmediately || tag == FOImmediately;
  const bool sent = Guarded([&] {
    if (l == lvVelm) {
      TSwitchBoxCmdAll c;
      // Clears the whole structure, so that fields not set below go out as zero and not as stack
      // contents.
      std::memset(static_cast<void*>(&c), 0, sizeof c);
      // Only the first row is used, which matches the single selection of this list.
      c.NodeID = rows.front()->data(0, kRedundancyDataRole).toInt();
      c.Cmd = cmd;
      c.Cond = now ? SBC_COND_NOW : SBC_COND_GRACEFULLY_RECURSIVE;
      URM_SwitchBoxByNode(&c);
      return;
    }
    // The command points straight into this vector and copies nothing, so the vector must be
    // complete before the loop and outlive the calls.
    std::vector<VelmGen_DB_ID> ids;
    for (QTreeWidgetItem* it : rows) {
      const auto p = it->data(0, kRedundancyDataRole).value<QPair<quint32, qint32>>();
      ids.push_back(VelmGen_DB_ID{p.first, p.second});
    }
    TSwitchBoxCmd c;
    std::memset(static_cast<void*>(&c), 0, sizeof c);
    c._Cmd = cmd;
    // The parameters sit in a different member for each direction. This is a reference into c, so
    // the changes made in the loop below are part of the command that is sent.
    TSBC_Param_ID_Cond& param = home ? c.GoHome : c.GoFailover;
    // For call groups the recursive condition is the one the menu offers as "with agents";
    // profiles use the plain graceful one.
    param.Cond = now ? SBC_COND_NOW : (l == lvUserProfiles ? SBC_COND_GRACEFULLY : SBC_COND_GRACEFULLY_RECURSIVE);
    // A command carries at most 64 ids: a longer selection goes in several.
    constexpr std::size_t kMaxIds = 64;
    // With 150 ids the loop sends three commands, starting at 0, 64 and 128 and carrying 64, 64
    // and 22 ids.
    for (std::size_t from = 0; from < ids.size(); from += kMaxIds) {
      param.ID.len = std::uint32_t(std::min(kMaxIds, ids.size() - from));
      param.ID.val = ids.data() + from;
      if (l == lvUserProfiles)
        URM_SwitchBoxByProfile(&c);
      else
        URM_SwitchBoxByService(&c);
    }
  });
  // After a refused command neither the tick nor the success message applies. Otherwise the tick
  // is set below 15, which leaves the systems some time to act before the lists are read again.
  if (!sent) return;
  // The lists are refreshed when the window's tick reaches 15.
  FForm->SetTick(10);
  ShowInfoDlg(QStringLiteral("Command send to Velm successfully."));
}
