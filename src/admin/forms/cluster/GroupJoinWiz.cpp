/*
 * Runs the wizard that takes a system into a group, either as the master of a new one or as a
 * slave of an existing one. The page checks set NextPage and the Next button, and the Next handler
 * saves the group copy before it moves to the joining page. There a timer polls the group status
 * until the master reports a connection, which accepts the dialog. Giving up on that page leaves
 * the group and reloads the copy, so the pages, the timer and the stored group must stay in step.
 */
#include "forms/cluster/GroupJoinWiz.h"

#include "common/FormUtils.h"
#include "core/DllErrors.h"
#include "core/InternMessages.h"
#include "core/VelmExceptions.h"
#include "kdb/modules/CallRouting.h"
#include "kdb/modules/GlobalSettings.h"
#include "qtvcl/DialogRunner.h"

#include "uilib/system/SystemExports.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace KDB_VelmGroups;

namespace {

// The values double as indexes into Notebook, because PageChanged passes the page number to
// setCurrentIndex. The constructor must therefore add the page widgets in this order.
enum : int { pgFirst = 0, pgMaster = 1, pgSlave = 2, pgTryAndJoin = 3 };
// Milliseconds for one sweep of the progress bar, not a limit on the attempt: UpdateStatus takes
// the elapsed time modulo this value and goes on polling.
constexpr int kConnectWindow = 30000;

// Sets one bit per page number, so {3} gives a set with only bit 3 on.
TWizardHelper::PageSet Pages(std::initializer_list<int> pages) {
  TWizardHelper::PageSet s;
  for (int p : pages) s.set(std::size_t(p));
  return s;
}

QLineEdit* Edit(QWidget* parent, const char* name, int maxLength, bool masked = false, bool readOnly = false) {
  auto* e = NewNamedEdit(parent, name, maxLength, masked);
  e->setReadOnly(readOnly);
  return e;
}

// Gives an empty string when the settings hold no company address, which callers treat the same as
// a name not filled in.
QString CompanyNameOfSettings() {
  KDB_Settings::TCompanyAddress* c = KDB_Settings::SettingsModule().company_addr();
  return c ? c->CompanyName : QString();
}

}  // namespace

// Signals are connected before the earlier data is loaded, so filling the edits and checking a
// radio button already runs the page checks. Their page guards keep a check for a hidden page from
// touching the Next button.
TGroupJoinWizard::TGroupJoinWizard(QWidget* owner)
    : TVelmDialog(owner), FWizardHelper(Pages({pgTryAndJoin}), TWizardHelper::PageSet()) {
  setObjectName(QStringLiteral("GroupJoinWizard"));
  setWindowTitle(QStringLiteral("Velmnetwork"));
  auto* v = new QVBoxLayout(this);
  Notebook = new QStackedWidget(this);
  Notebook->setObjectName(QStringLiteral("Notebook"));
  v->addWidget(Notebook, 1);

  auto* first = new QWidget(Notebook);
  auto* fv = new QVBoxLayout(first);
  auto* intro = new QLabel(QStringLiteral("Your Velm system does not belong to any Velm Group. You can either set up a new "
                                          "group and become a master or join an existing group as a slave."),
                           first);
  intro->setWordWrap(true);
  fv->addWidget(intro);
  rbMaster = new QRadioButton(QStringLiteral("&Create new Velmnetwork as a master"), first);
  rbMaster->setObjectName(QStringLiteral("rbMaster"));
  rbSlave = new QRadioButton(QStringLiteral("&Join an existing Velmnetwork"), first);
  rbSlave->setObjectName(QStringLiteral("rbSlave"));
  fv->addWidget(rbMaster);
  fv->addWidget(rbSlave);
  fv->addStretch(1);
  Notebook->addWidget(first);

  auto* master = new QWidget(Notebook);
  auto* mf = new QFormLayout(master);
  // The location and company edits are read-only here and on the slave page. They show what
  // LoadPreviousAttempt found, and an empty one keeps Next disabled.
  edMasterName = Edit(master, "edMasterName", 31, false, true);
  edMasterPwd = Edit(master, "edMasterPwd", 31, true);
  edMasterConfirm = Edit(master, "edMasterConfirm", 31, true);
  edMasterGroupName = Edit(master, "edMasterGroupName", 31, false, true);
  mf->addRow(QStringLiteral("Velm Location"), edMasterName);
  mf->addRow(QStringLiteral("Velmnetwork &Password:"), edMasterPwd);
  mf->addRow(QStringLiteral("&Confirm Password:"), edMasterConfirm);
  mf->addRow(QStringLiteral("Company Name"), edMasterGroupName);
  Notebook->addWidget(master);

  auto* slave = new QWidget(Notebook);
  auto* sf = new QFormLayout(slave);
  edSlaveGroupName = Edit(slave, "edSlaveGroupName", 31, false, true);
  edSlaveMasterURI = Edit(slave, "edSlaveMasterURI", 255);
  edSlaveName = Edit(slave, "edSlaveName", 31, false, true);
  edSlaveGroupPwd = Edit(slave, "edSlaveGroupPwd", 31, true);
  sf->addRow(QStringLiteral("Company Name"), edSlaveGroupName);
  sf->addRow(QStringLiteral("Master Node &Address"), edSlaveMasterURI);
  sf->addRow(QStringLiteral("Velm Location"), edSlaveName);
  sf->addRow(QStringLiteral("Velmnetwork &Password"), edSlaveGroupPwd);
  Notebook->addWidget(slave);

  auto* join = new QWidget(Notebook);
  auto* jv = new QVBoxLayout(join);
  lbConnecting = new QLabel(join);
  lbConnecting->setObjectName(QStringLiteral("lbConnecting"));
  lbConnecting->setWordWrap(true);
  pbConnecting = new QProgressBar(join);
  pbConnecting->setObjectName(QStringLiteral("pbConnecting"));
  pbConnecting->setTextVisible(false);
  jv->addWidget(lbConnecting);
  jv->addWidget(pbConnecting);
  jv->addStretch(1);
  Notebook->addWidget(join);

  auto* buttons = new QHBoxLayout;
  bBack = new QPushButton(QStringLiteral("<  &Back"), this);
  bBack->setObjectName(QStringLiteral("bBack"));
  bNext = new QPushButton(QStringLiteral("&Next  >"), this);
  bNext->setObjectName(QStringLiteral("bNext"));
  bNext->setDefault(true);
  bHelp = new QPushButton(QStringLiteral("Help"), this);
  bHelp->setObjectName(QStringLiteral("bHelp"));
  bCancel = new QPushButton(QStringLiteral("Cancel"), this);
  bCancel->setObjectName(QStringLiteral("bCancel"));
  buttons->addStretch(1);
  for (QPushButton* b : {bBack, bNext, bHelp, bCancel}) buttons->addWidget(b);
  v->addLayout(buttons);
  bBack->setEnabled(false);

  connect(bNext, &QPushButton::clicked, this, &TGroupJoinWizard::bNextClick);
  connect(bBack, &QPushButton::clicked, this, &TGroupJoinWizard::bBackClick);
  connect(bCancel, &QPushButton::clicked, this, &TGroupJoinWizard::bCancelClick);
  connect(rbMaster, &QRadioButton::toggled, this, &TGroupJoinWizard::CheckFirstPage);
  connect(rbSlave, &QRadioButton::toggled, this, &TGroupJoinWizard::CheckFirstPage);
  for (QLineEdit* e : {edMasterPwd, edMasterConfirm}) connect(e, &QLineEdit::textChanged, this, &TGroupJoinWizard::CheckMasterPage);
  for (QLineEdit* e : {edSlaveMasterURI, edSlaveGroupPwd})
    connect(e, &QLineEdit::textChanged, this, &TGroupJoinWizard::CheckSlavePage);
  JoinTimer.setInterval(500);
  connect(&JoinTimer, &QTimer::timeout, this, [this] {
    // Adds the nominal interval, so this counts ticks and not measured time; a delayed tick still
    // adds 500.
    ConnectingTime += JoinTimer.interval();
    UpdateStatus();
  });
  FWizardHelper.OnPageChanging = [this](TWizardHelper*, int page, bool& allow) { PageChanging(page, allow); };
  FWizardHelper.OnPageChanged = [this](TWizardHelper*) { PageChanged(); };

  // Must exist before LoadPreviousAttempt, which looks through its members.
  FGroup = TVelmGroupsAll::Create();
  LoadPreviousAttempt();
  Notebook->setCurrentIndex(pgFirst);
  CheckFirstPage();
  resize(480, 300);
}

TGroupJoinWizard::~TGroupJoinWizard() { JoinTimer.stop(); }

// Fills both pages from the system's own names, then uses the member of rank 1, if there is one,
// to preselect the role and the master address.
void TGroupJoinWizard::LoadPreviousAttempt() {
  qtvcl::StringList names;
  if (KDB_CallRouting::TLocations* l = KDB_CallRouting::GlobalLocations()) l->GetLocationNames(names);
  // The first location name stands for this system; without locations the name stays empty and
  // neither page can be completed.
  LocationName = names.Count() ? names.Strings(0) : QString();
  CompanyName = CompanyNameOfSettings();
  edMasterName->setText(LocationName);
  edSlaveName->setText(LocationName);
  edMasterGroupName->setText(CompanyName);
  edSlaveGroupName->setText(CompanyName);
  const TVelmGroupMember* first = nullptr;
  // The loop does not stop at a match, so if several members had rank 1 the last would be taken.
  for (int i = 0; i < FGroup->Group->Members()->Count(); ++i)
    if (FGroup->Group->Members()->GetItem(i)->rank == 1) first = FGroup->Group->Members()->GetItem(i);
  if (first) {
    edSlaveMasterURI->setText(first->address);
    (first->member_id == FGroup->MyID() ? rbMaster : rbSlave)->setChecked(true);
  } else {
    rbSlave->setChecked(true);
  }
}

// Also runs on each toggle of either radio button; a switch fires it twice, and the last call sees
// the final state.
void TGroupJoinWizard::CheckFirstPage() {
  if (FWizardHelper.CurrentPage() != pgFirst) return;
  NextPage = rbMaster->isChecked() ? pgMaster : pgSlave;
  bNext->setEnabled(rbMaster->isChecked() || rbSlave->isChecked());
}

// Next needs a password that is not empty and equals its confirmation. NextPage changes only on
// success, which bNextClick relies on to tell whether the group may be created.
void TGroupJoinWizard::CheckMasterPage() {
  if (FWizardHelper.CurrentPage() != pgMaster) return;
  const bool ok = !edMasterGroupName->text().isEmpty() && !edMasterName->text().isEmpty() &&
                  !edMasterPwd->text().isEmpty() && edMasterConfirm->text() == edMasterPwd->text();
  bNext->setEnabled(ok);
  if (ok) NextPage = pgTryAndJoin;
}

void TGroupJoinWizard::CheckSlavePage() {
  if (FWizardHelper.CurrentPage() != pgSlave) return;
  // The address is trimmed before the test, so blanks alone do not count; BecomeSlave and the
  // status text trim it in the same way.
  const bool ok = !edSlaveGroupName->text().isEmpty() && !edSlaveMasterURI->text().trimmed().isEmpty() &&
                  !edSlaveName->text().isEmpty() && !edSlaveGroupPwd->text().isEmpty();
  bNext->setEnabled(ok);
  if (ok) NextPage = pgTryAndJoin;
}

void TGroupJoinWizard::bNextClick() {
  // Starting from the current page makes a failed check harmless: NextPage then still names this
  // page, and neither CreateMaster nor BecomeSlave runs.
  NextPage = FWizardHelper.CurrentPage();
  try {
    switch (FWizardHelper.CurrentPage()) {
      case pgFirst: CheckFirstPage(); break;
      case pgMaster:
        CheckMasterPage();
        // The group is saved before the page changes, so the joining page begins polling only
        // after a save that did not throw.
        if (NextPage == pgTryAndJoin) CreateMaster();
        break;
      case pgSlave:
        CheckSlavePage();
        if (NextPage == pgTryAndJoin) BecomeSlave();
        break;
      default: break;
    }
  } catch (const EVelmDllException& e) {
    // Nothing was stored: the wizard stays on its page.
    ShowDLLException(e);
    return;
  }
  if (FWizardHelper.NextPossible()) FWizardHelper.SetCurrentPage(NextPage);
}

void TGroupJoinWizard::bBackClick() {
  JoinTimer.stop();
  if (FWizardHelper.BackPossible()) FWizardHelper.GoBack();
}

void TGroupJoinWizard::bCancelClick() { reject(); }

// On the joining page cancelling withdraws the attempt but keeps the dialog open, with Back
// available if the helper allows it. On the other pages it closes the dialog. Qt's Escape key
// arrives here as well as the Cancel button.
void TGroupJoinWizard::reject() {
  if (FWizardHelper.CurrentPage() == pgTryAndJoin) {
    GiveUp();
    return;
  }
  TVelmDialog::reject();
}

// Uses the names read by LoadPreviousAttempt; only the password comes from the page.
void TGroupJoinWizard::CreateMaster() {
  FGroup->MakeNewMaster(CompanyName, edMasterPwd->text(), LocationName);
  FGroup->Save();
}

void TGroupJoinWizard::BecomeSlave() {
  FGroup->MakeNewSlave(CompanyName, edSlaveGroupPwd->text(), LocationName, edSlaveMasterURI->text().trimmed());
  FGroup->Save();
}

// CurrentPage is still the page being left here, while newPage is the target. The status text is
// prepared now so that it is in place when the joining page appears.
void TGroupJoinWizard::PageChanging(int newPage, bool& allow) {
  allow = true;
  const int page = FWizardHelper.CurrentPage();
  // Also set when going back from the master page, which does no harm: the label is on the joining
  // page, and the slave path overwrites it.
  if (page == pgMaster) lbConnecting->setText(QStringLiteral("Creating the group..."));
  if (page == pgSlave && newPage == pgTryAndJoin)
    lbConnecting->setText(QStringLiteral("Trying to connect to master Velm at %1 ...").arg(edSlaveMasterURI->text().trimmed()));
  // Leaving the joining page always withdraws the attempt, so the earlier pages start again from a
  // system that has been told to leave.
  if (page == pgTryAndJoin) GiveUp();
}

void TGroupJoinWizard::PageChanged() {
  const int page = FWizardHelper.CurrentPage();
  Notebook->setCurrentIndex(page);
  bBack->setEnabled(FWizardHelper.BackPossible());
  bNext->setText(page == pgTryAndJoin ? QStringLiteral("&Finish") : QStringLiteral("&Next   >>"));
  // Next still has the state of the previous page, so the check of the new page has to set it
  // again; the joining page starts the polling instead.
  switch (page) {
    case pgFirst: CheckFirstPage(); break;
    case pgMaster: CheckMasterPage(); break;
    case pgSlave: CheckSlavePage(); break;
    case pgTryAndJoin: TryConnection(); break;
    default: break;
  }
}

void TGroupJoinWizard::TryConnection() {
  // Stays disabled on this page, since the wizard finishes by itself when UpdateStatus sees the
  // connection.
  bNext->setEnabled(false);
  pbConnecting->setVisible(true);
  pbConnecting->setMaximum(kConnectWindow);
  ConnectingTime = 0;
  JoinTimer.start();
}

// Stops the timer first so that no tick polls a group being left. An exception from the DLL is
// shown and skips the remaining steps, in which case the copy keeps its old contents.
void TGroupJoinWizard::GiveUp() {
  JoinTimer.stop();
  try {
    VelmG_LeaveGroup();
    // The copy follows what the system holds now, so that a new attempt is sent whole.
    TVelmGroupsModule& m = VelmGroupsModule();
    m.RefreshSet({var_local, var_group});
    FGroup->Local->Assign(*m.local());
    FGroup->Group->Assign(*m.group());
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
}

// One poll per timer tick. It returns without a change of text while this system is not yet a
// member or the group has no master.
void TGroupJoinWizard::UpdateStatus() {
  // At 29500 the bar is almost full, and the next tick gives 30000 % 30000 = 0, so it starts over.
  pbConnecting->setValue(ConnectingTime % kConnectWindow);
  GroupTrace(3, QStringLiteral("TGroupJoinWizard: updating status..."));
  try {
    FGroup->Group->UpdateStatus();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
    return;
  }
  if (FGroup->MyRole() == int(TVelmGroupRole::VELMGRP_NOT_MEMBER)) return;
  const TVelmGroupMember* master = FGroup->Group->Master();
  if (!master) return;
  const QString failure = QStringLiteral(
      "The master Velm has been found at %1 but the connection has been refused due to an authentication failure.");
  // Only 0 ends the wizard. Codes 2 to 5 change the text and leave the timer running, so a later 0
  // still completes the join; other codes keep the last text.
  switch (master->conn_status) {
    case 0:
      JoinTimer.stop();
      accept();
      return;
    case 2: lbConnecting->setText(failure.arg(master->address)); break;
    case 3:
      lbConnecting->setText(failure.arg(master->address) +
                            QStringLiteral(" Reason: Location name does not match between Master and Slave."));
      break;
    case 4: lbConnecting->setText(failure.arg(master->address) + QStringLiteral(" Reason: Company names on nodes do not match.")); break;
    case 5: lbConnecting->setText(failure.arg(master->address) + QStringLiteral(" Reason: Password error.")); break;
    default: break;
  }
}

// Accepting and rejecting both end here in QDialog, so the other forms are told of a group change
// even after a cancel, once the dialog has been closed.
void TGroupJoinWizard::done(int result) {
  JoinTimer.stop();
  TVelmDialog::done(result);
  NotifyAllForms(VELM_GROUP_CHANGE, 1, 0);
}

// Returns the role this system holds after an accepted wizard, or 0 when the company name is
// missing or the dialog was not accepted.
int TryAndJoinAGroup(QWidget* owner) {
  // Checked up front because the wizard shows the company name read-only, so an empty one could
  // not be filled in there.
  if (CompanyNameOfSettings().isEmpty()) {
    ShowErrorDlg(QStringLiteral("Before configuring Velmnetwork you must specify your company name in \"System Settings\" window"));
    return 0;
  }
  TGroupJoinWizard wizard(owner);
  int result = 0;
  if (qtvcl::DialogRunner::ExecModal(&wizard) == QDialog::Accepted) result = wizard.Group().MyRole();
  GroupTrace(1, "TryAndJoinAGroup: %d", result);
  return result;
}
