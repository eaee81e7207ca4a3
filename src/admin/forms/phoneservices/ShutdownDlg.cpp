/*
 * Asks how the system should be shut down or restarted, and sends the requests once the dialog has
 * closed. CreateAndShow runs the dialog modally; the OK button collects the confirmations and
 * accepts, and only then does Execute read the widgets and call the system. The node list decides
 * what is possible: each change of row goes through NodeSelected, which enables the options and OK
 * only for the node with id -1. Library errors raised while sending are shown by Execute.
 */
#include "ShutdownDlg.h"

#include "common/AdminGlyphs.h"
#include "core/DllErrors.h"
#include "core/VelmExceptions.h"
#include "kdb/modules/GlobalVelmSlaves.h"
#include "qtvcl/DialogRunner.h"

#include "IPC_SystemTypes.h"
// The library header's function is declared under another name here, so that it cannot clash with
// a declaration of the same name from elsewhere. The macro is removed right after the include, so
// the headers that follow see the plain name.
#define SC_IsConsolePort SC_IsConsolePort_OfTheLibrary
#include "uilib/control/ControlExports.h"
#undef SC_IsConsolePort
#include "uilib/queries/QueryExports.h"
#include "uilib/system/SystemExports.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

namespace shutdown_dlg {

// The hint is a label of its own because a radio button does not wrap its caption. Button and
// label are children of the box, which deletes them.
QRadioButton* AddChoice(QGroupBox* box, QVBoxLayout* layout, const char* name, const char* caption,
                        const char* hint) {
  auto* rb = new QRadioButton(QString::fromUtf8(caption), box);
  rb->setObjectName(QLatin1String(name));
  layout->addWidget(rb);
  auto* l = new QLabel(QString::fromUtf8(hint), box);
  l->setWordWrap(true);
  l->setIndent(20);
  layout->addWidget(l);
  return rb;
}

// Hands the new box's layout back through `layout`. The constructor uses one variable for all
// three boxes, so a box must be filled before the next call redirects it.
QGroupBox* Section(QWidget* parent, const char* name, const char* caption, QVBoxLayout*& layout) {
  auto* box = new QGroupBox(QString::fromUtf8(caption), parent);
  box->setObjectName(QLatin1String(name));
  layout = new QVBoxLayout(box);
  return box;
}

}  // namespace shutdown_dlg

TdlgShutdown::TdlgShutdown(QWidget* owner) : TVelmDialog(owner) {
  using namespace shutdown_dlg;
  setObjectName(QStringLiteral("dlgShutdown"));
  setWindowTitle(QStringLiteral("Shutdown "));

  auto* root = new QVBoxLayout(this);
  auto* body = new QHBoxLayout;
  root->addLayout(body);

  auto* left = new QVBoxLayout;
  lblVelms = new QLabel(QStringLiteral(" Velm Configuration"), this);
  lblVelms->setObjectName(QStringLiteral("lblVelms"));
  lbVelms = new QListWidget(this);
  lbVelms->setObjectName(QStringLiteral("lbVelms"));
  lbVelms->setFixedWidth(170);
  left->addWidget(lblVelms);
  left->addWidget(lbVelms);
  body->addLayout(left);

  auto* right = new QVBoxLayout;
  QVBoxLayout* l = nullptr;
  gbShutdown = Section(this, "gbShutdown", "Shutdown:", l);
  rbImmediateShutdown = AddChoice(gbShutdown, l, "rbImmediateShutdown", "Immediate shutdow&n",
                                  "System will be shut down immediately. All active calls will be terminated.");
  rbGracefulStop = AddChoice(gbShutdown, l, "rbGracefulStop", "&Graceful sto&p",
                             "Once initiated, no new calls will be accepted. System will shut down after all "
                             "current calls are completed.");
  right->addWidget(gbShutdown);
  gbRestart = Section(this, "gbRestart", "Restart:", l);
  rbGracefulRestart = AddChoice(gbRestart, l, "rbGracefulRestart", "Graceful re&start",
                                "Once initiated, no new calls will be accepted. System will restart after all "
                                "current calls are completed.");
  rbImmediateRestart = AddChoice(gbRestart, l, "rbImmediateRestart", "Immediate &restart",
                                 "System will be restarted immediately. All active calls will be terminated.");
  right->addWidget(gbRestart);
  gbOptions = Section(this, "gbOptions", "Options", l);
  cbDiskMaintenance = new QCheckBox(QStringLiteral("Perform dis&k maintenance during startup"), gbOptions);
  cbDiskMaintenance->setObjectName(QStringLiteral("cbDiskMaintenance"));
  cbRepairDatabase = new QCheckBox(QStringLiteral("R&epair any database inconsistencies"), gbOptions);
  cbRepairDatabase->setObjectName(QStringLiteral("cbRepairDatabase"));
  l->addWidget(cbDiskMaintenance);
  l->addWidget(cbRepairDatabase);
  right->addWidget(gbOptions);
  body->addLayout(right, 1);
  // The preset choice when the dialog opens.
  rbGracefulRestart->setChecked(true);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btnOK = new QPushButton(QStringLiteral("&OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnHelp = new QPushButton(QStringLiteral("Help"), this);
  btnHelp->setObjectName(QStringLiteral("btnHelp"));
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnHelp);
  root->addLayout(buttons);

  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
  // Connected before LoadNodes runs, which is why LoadNodes blocks the list's signals while it
  // fills the list.
  connect(lbVelms, &QListWidget::currentRowChanged, this, [this] { NodeSelected(); });
  // Has to come last: it ends in NodeSelected, which uses the group boxes and the OK button.
  LoadNodes();
}

// Row 0 is the system itself under id -1, and the slaves follow in the master's order. Without a
// master the list holds just that row, named "Velm".
void TdlgShutdown::LoadNodes() {
  // Clearing the list and setting the row would otherwise run NodeSelected on a half-filled list.
  // The call at the end takes the place of the blocked signal.
  QSignalBlocker block(lbVelms);
  lbVelms->clear();
  KDB_VelmSlaves::TVelmMaster* master = KDB_VelmSlaves::GlobalVelmMaster();
  const int slaves = master ? master->slaves()->Count() : 0;
  // Brings the statuses up to date before IsAlive is asked below.
  if (master) master->UpdateStatuses();
  lbVelms->addItem(master ? master->SlaveNameById(-1) : QStringLiteral("Velm"));
  lbVelms->item(0)->setData(Qt::UserRole, -1);
  QImage lost;
  // The icon is fetched only when there are slaves that might need it.
  if (slaves > 0) GetCommonGlyph(cgkConnectionLost, lost);
  for (int i = 0; i < slaves; ++i) {
    const KDB_VelmSlaves::TVelmSlave* s = master->slaves()->GetItem(i);
    // Giving the list as parent appends the item and makes the list its owner.
    auto* item = new QListWidgetItem(s->name, lbVelms);
    // NodeSelected reads the id back from this role.
    item->setData(Qt::UserRole, s->slave_id);
    item->setData(Qt::UserRole + 1, s->IsAlive());
    if (!s->IsAlive()) item->setIcon(QIcon(QPixmap::fromImage(lost)));
  }
  // With no slaves there is nothing to choose, so the list is hidden. Its row 0 is still made
  // current below, because the node id and the name in the questions come from it.
  lblVelms->setVisible(slaves > 0);
  lbVelms->setVisible(slaves > 0);
  lbVelms->setCurrentRow(0);
  NodeSelected();
}

// Having no current row counts as the system itself, id -1.
void TdlgShutdown::NodeSelected() {
  const QListWidgetItem* item = lbVelms->currentItem();
  FVelmNodeId = item ? item->data(Qt::UserRole).toInt() : -1;
  const bool local = FVelmNodeId == -1;
  // The options of a node that is not alive are disabled; no request can name a branch node.
  gbOptions->setEnabled(local);
  gbShutdown->setEnabled(local);
  gbRestart->setEnabled(local);
  btnOK->setEnabled(local);
}

// Centred here rather than in the constructor, since the dialog's final size is known only when it
// is shown. The available geometry leaves out areas such as a task bar.
void TdlgShutdown::showEvent(QShowEvent* e) {
  TVelmDialog::showEvent(e);
  if (const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

TdlgShutdown::TShutdownChoice TdlgShutdown::Choice() const {
  if (rbImmediateShutdown->isChecked()) return scImmediateShutdown;
  if (rbGracefulStop->isChecked()) return scGracefulStop;
  if (rbImmediateRestart->isChecked()) return scImmediateRestart;
  return scGracefulRestart;
}

// The name is put into the confirmation questions; it is empty when no row is current.
QString TdlgShutdown::SelectedName() const {
  const QListWidgetItem* item = lbVelms->currentItem();
  return item ? item->text() : QString();
}

// Sends nothing itself. It gathers the answers and closes the dialog with accept only if the main
// question, and where asked the emergency one, was answered with Yes; otherwise the dialog stays
// open.
void TdlgShutdown::btnOKClick() {
  // Repeats the condition under which NodeSelected enables the button, so a direct call for
  // another node does nothing either.
  if (FVelmNodeId != -1) return;
  const QString name = SelectedName();
  const TShutdownChoice choice = Choice();
  bool accepted;
  if (choice == scImmediateShutdown || choice == scGracefulStop) {
    accepted = VelmMessageDlg(QStringLiteral("You have requested that the %1 shutdown.\r\nThe Administrator UI will "
                                             "lose its connection to the system.\r\n\r\nDo you want to shutdown now?")
                                  .arg(name),
                              mtWarning, mbYes | mbNo, 0) == mrYes;
  } else {
    // The text has no spaces around %2, so they are part of the inserted words: "Do you want to
    // perform the graceful restart now?" or "Do you want to restart now?".
    const QString how = choice == scGracefulRestart ? QStringLiteral(" perform the graceful ") : QStringLiteral(" ");
    accepted = VelmMessageDlg(QStringLiteral("You have requested that the %1 restart.\r\nWhile the %1 is restarting the "
                                             "Administrator UI\r\nwill be temporarily unable to connect to the "
                                             "system.\r\n\r\nDo you want to%2restart now?")
                                  .arg(name, how),
                              mtWarning, mbYes | mbNo, 0) == mrYes;
  }
  // Only the immediate kinds cut off active calls; the graceful ones wait for them to end. The
  // system is asked about emergency calls only after the first question was answered with Yes.
  const bool immediate = choice == scImmediateShutdown || choice == scImmediateRestart;
  if (accepted && immediate && CDR_AreThereEmergencySessions())
    accepted = VelmMessageDlg(QStringLiteral("There is an emergency call in progress. Are you sure you want to proceed ?"),
                              mtWarning, mbYes | mbNo, 0) == mrYes;
  // A separate question: No drops the repair alone and leaves the answer about the shutdown or
  // restart as it was.
  if (cbRepairDatabase->isChecked())
    FRepairConfirmed = VelmMessageDlg(QStringLiteral("Do you want to repair any RPM database inconsistencies?"),
                                      mtConfirmation, mbYes | mbNo, 0) == mrYes;
  if (accepted) accept();
}

// Call it after the dialog was accepted, while the object still exists, because it reads the check
// boxes and radio buttons. The order matters: repair and disk maintenance are requested first,
// since the shutdown or restart takes the connection away. The first call that throws skips all
// the later ones, so a failed repair request also means no shutdown.
bool TdlgShutdown::Execute() {
  try {
    if (cbRepairDatabase->isChecked() && FRepairConfirmed) {
      FM_RpmRepairDuplicates();
      ShowInfoDlg(QStringLiteral("Command \"Repair any RPM database inconsistencies\"\r\nsuccessfully sent to Velm."));
    }
    // Only switches the maintenance on; by the option's caption it is carried out during the next
    // startup.
    if (FVelmNodeId == -1 && cbDiskMaintenance->isChecked()) SCAPPM_DiskMaintenanceEnable();
    switch (Choice()) {
      case scImmediateShutdown: SCAPPM_SystemShutdown(ST_IMMEDIATE); break;
      case scGracefulStop: SCAPPM_SystemShutdown(ST_GRACEFUL); break;
      case scImmediateRestart: SCAPPM_SystemRestart(ST_IMMEDIATE); break;
      case scGracefulRestart: SCAPPM_SystemRestart(ST_GRACEFUL); break;
    }
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
    return false;
  }
  return true;
}

// True means that the user confirmed. If a request then fails, Execute has already shown the
// error. The dialog lives on the stack, so its widgets are still there for Execute after it has
// closed.
bool TdlgShutdown::CreateAndShow(QWidget* owner) {
  TdlgShutdown dlg(owner);
  if (qtvcl::DialogRunner::ExecModal(&dlg) != QDialog::Accepted) return false;
  dlg.Execute();
  return true;
}
