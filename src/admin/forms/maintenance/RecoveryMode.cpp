#include "RecoveryMode.h"

#include "core/DllErrors.h"
#include "core/FileIO.h"
#include "core/Globals.h"
#include "core/Help.h"
#include "core/MainForm.h"
#include "core/VelmExceptions.h"
#include "uilib/control/ControlExports.h"
#include "uilib/updater/Update_Exports.h"

#include "IPC_CompactFlash.h"
#include "IPC_RPM_Extract_Manager.h"
#include "IPC_Update.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>
#include <cstring>

// Of core/SystemController.h, whose SC_IsConsolePort clashes with the control exports'.
bool IsRecoveryModeAvailableEx(bool& isConsole);

namespace {

QWidget* rmPage(QStackedWidget* stack, const QStringList& texts, std::initializer_list<QRadioButton*> choices) {
  auto* page = new QWidget;
  auto* v = new QVBoxLayout(page);
  for (const QString& t : texts) v->addWidget(new QLabel(t));
  for (QRadioButton* r : choices) v->addWidget(r);
  v->addStretch(1);
  stack->addWidget(page);
  return page;
}

QRadioButton* rmChoice(const QString& text, const char* name, bool checked = false) {
  auto* r = new QRadioButton(text);
  r->setObjectName(QLatin1String(name));
  r->setChecked(checked);
  return r;
}

}  // namespace

TdlgRecoveryMode::TdlgRecoveryMode(QWidget* parent) : TVelmDialog(parent) {
  setObjectName(QStringLiteral("dlgRecoveryMode"));
  setWindowTitle(QStringLiteral("Velm Emergency Recovery Mode"));
  auto* top = new QVBoxLayout(this);
  pcRecMode = new QStackedWidget(this);
  top->addWidget(pcRecMode, 1);

  rbEnterEmergencyMode = rmChoice(QStringLiteral("Yes"), "rbEnterEmergencyMode");
  rbExit = rmChoice(QStringLiteral("No"), "rbExit", true);
  rmPage(pcRecMode, {QStringLiteral("Unable to establish communication with system"),
                     QStringLiteral("Do you want to enter Velm Emergency Recovery Mode?")},
         {rbEnterEmergencyMode, rbExit});
  rbReinstallCurrentFW = rmChoice(QStringLiteral("Reinstall current firmware"), "rbReinstallCurrentFW", true);
  rbInstallNewFW = rmChoice(QStringLiteral("Install new firmware"), "rbInstallNewFW");
  rbNetworkReset = rmChoice(QStringLiteral("Reset network configuration"), "rbNetworkReset");
  rmPage(pcRecMode, {QStringLiteral("Velm Emergency Recovery Mode:")}, {rbReinstallCurrentFW, rbInstallNewFW, rbNetworkReset});
  rbYes = rmChoice(QStringLiteral("Yes"), "rbYes");
  rbNo = rmChoice(QStringLiteral("No"), "rbNo", true);
  rmPage(pcRecMode, {QStringLiteral("The Velm  must restart to update the configuration.    "),
                     QStringLiteral("Do you wish to proceed ?     ")},
         {rbYes, rbNo});
  rbVelmLark_StartupCont = rmChoice(QStringLiteral("Continue startup"), "rbVelmLark_StartupCont", true);
  rbVelmLark_Emergency = rmChoice(QStringLiteral("Enter Emergency Recovery Mode"), "rbVelmLark_Emergency");
  rmPage(pcRecMode, {QStringLiteral("Previous system start failed."), QStringLiteral("What do you want to do next?")},
         {rbVelmLark_StartupCont, rbVelmLark_Emergency});

  auto* progress = new QWidget;
  auto* pv = new QVBoxLayout(progress);
  pv->addWidget(new QLabel(QStringLiteral("Reinstall Steps:")));
  const QPixmap check = style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(16, 16);
  const auto step = [&](QLabel*& label, QLabel*& image, const QString& text) {
    auto* row = new QHBoxLayout;
    image = new QLabel;
    image->setPixmap(check);
    image->setFixedSize(16, 16);
    QSizePolicy keep = image->sizePolicy();
    keep.setRetainSizeWhenHidden(true);  // the step texts stay in line
    image->setSizePolicy(keep);
    image->setVisible(false);
    label = new QLabel(text);
    row->addWidget(image);
    row->addWidget(label, 1);
    pv->addLayout(row);
  };
  step(lblPreparing, imgPreparing, QStringLiteral("Preparing"));
  step(lblExtracting, imgExtracting, QStringLiteral("Extracting"));
  lblElapsedTime = new QLabel;
  pv->addWidget(lblElapsedTime);
  lblProgressCaption = new QLabel;
  lblProgressCaption->setObjectName(QStringLiteral("lblProgressCaption"));
  lblProgressCaption->hide();
  pv->addWidget(lblProgressCaption);
  pbReinstall = new QProgressBar;
  pbReinstall->setRange(0, 100);
  pv->addWidget(pbReinstall);
  lblDone = new QLabel;
  lblDone->setWordWrap(true);
  pv->addWidget(lblDone);
  pv->addStretch(1);
  pcRecMode->addWidget(progress);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btnPrev = new QPushButton(QStringLiteral("< Back"));
  btnNext = new QPushButton(QStringLiteral("Next >"));
  btnCancel = new QPushButton(QStringLiteral("Cancel"));
  btnHelp = new QPushButton(QStringLiteral("Help"));
  for (QPushButton* b : {btnPrev, btnNext, btnCancel, btnHelp}) {
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  top->addLayout(buttons);
  resize(420, 260);

  connect(btnNext, &QPushButton::clicked, this, &TdlgRecoveryMode::btnNextClick);
  connect(btnPrev, &QPushButton::clicked, this, &TdlgRecoveryMode::btnPrevClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // The help module answers Help buttons once the main window exists; before it (recovery is
  // offered at login) the dialog opens its topic itself.
  connect(btnHelp, &QPushButton::clicked, this, [this] {
    if (!TdmHelp::Instance()) TMainForm::ShowContextHelp(TdmHelp::ContextOf(this));
  });
  for (QRadioButton* r : findChildren<QRadioButton*>())
    connect(r, &QRadioButton::toggled, this, &TdlgRecoveryMode::DoEnableDisableButtons);
  tmReinstall.setSingleShot(false);
  connect(&tmReinstall, &QTimer::timeout, this, &TdlgRecoveryMode::tmReinstallTimer);

  pcRecMode->setCurrentIndex(pgWhatToDo);
  int lark = -1;
  try {
    lark = GetVelmLarkSystemStatus();
  } catch (...) {
  }
  if (lark == 6) {  // the previous start of the system failed
    EnDisableContinueStartup();
    pcRecMode->setCurrentIndex(pgPrevStartFailed);
    IsVelmLarkPrevStFailed = true;
  }
  DoEnableDisableButtons();
  bReinstall = false;
}

TdlgRecoveryMode::~TdlgRecoveryMode() = default;

int TdlgRecoveryMode::Page() const { return pcRecMode->currentIndex(); }

void TdlgRecoveryMode::ShowPage(int page) {
  pcRecMode->setCurrentIndex(page);
  DoEnableDisableButtons();
}

void TdlgRecoveryMode::EnDisableContinueStartup() {
  bool console = false;
  const bool available = IsRecoveryModeAvailableEx(console);
  rbVelmLark_StartupCont->setEnabled(available);
  rbVelmLark_Emergency->setEnabled(available && console);
  if (!available) ShowErrorDlg(QStringLiteral("Emergency Recovery connection has been broken"));
}

void TdlgRecoveryMode::DoEnableDisableButtons() {
  btnNext->setText(QStringLiteral("&Next   >>"));
  FNextCloses = false;
  bool back = true, next = false, cancel = true;
  switch (Page()) {
    case pgWhatToDo:
      back = false;
      next = rbEnterEmergencyMode->isChecked();
      break;
    case pgFactoryDefault:
      next = rbReinstallCurrentFW->isChecked() || rbInstallNewFW->isChecked() || rbNetworkReset->isChecked();
      break;
    case pgRestart:
      next = rbYes->isChecked();
      if (!rbReinstallCurrentFW->isChecked()) {
        btnNext->setText(QStringLiteral("&Finish"));
        FNextCloses = true;
      }
      break;
    case pgPrevStartFailed:
      back = false;
      next = true;
      break;
    case pgProgress:
      back = next = cancel = false;
      break;
    default:
      break;
  }
  btnPrev->setEnabled(back);
  btnNext->setEnabled(next);
  btnCancel->setEnabled(cancel);
}

void TdlgRecoveryMode::btnNextClick() {
  switch (Page()) {
    case pgWhatToDo:
      ShowPage(pgFactoryDefault);
      break;
    case pgFactoryDefault:
      if (rbInstallNewFW->isChecked()) {
        bReinstall = true;
        accept();
        return;
      }
      ShowPage(pgRestart);
      break;
    case pgRestart:
      if (!rbYes->isChecked()) return;
      if (rbReinstallCurrentFW->isChecked()) {
        pbReinstall->setVisible(true);
        imgPreparing->setVisible(false);
        imgExtracting->setVisible(false);
        lblDone->clear();
        SetProgressCaption(QStringLiteral("reinstall progress"));
        ShowPage(pgProgress);
        ReinstallCurrentFW();
      } else if (rbNetworkReset->isChecked()) {
        ResetFactoryDefault();
        accept();
      }
      break;
    case pgPrevStartFailed:
      if (rbVelmLark_StartupCont->isChecked())
        VelmLarkSendStartupCommand();
      else
        ShowPage(pgFactoryDefault);
      break;
    case pgProgress:
      accept();
      break;
    default:
      break;
  }
}

void TdlgRecoveryMode::btnPrevClick() {
  if (Page() == pgFactoryDefault)
    ShowPage(IsVelmLarkPrevStFailed ? pgPrevStartFailed : pgWhatToDo);
  else if (Page() == pgRestart)
    ShowPage(pgFactoryDefault);
}

// Escape is the Cancel button: while a reinstall runs Cancel is off, and the dialog stays open
// (closing it then would leave the installation session unfinished).
void TdlgRecoveryMode::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier && !btnCancel->isEnabled()) {
    e->accept();
    return;
  }
  TVelmDialog::keyPressEvent(e);
}

void TdlgRecoveryMode::ReinstallCurrentFW() {
  try {
    const QByteArray address = Globals().optVelmBoxIPAddress.toLocal8Bit();
    RPM_Start(address.constData());
    RPM_AsyncReinstall();
    FReinstStartTime = QDateTime::currentDateTime();
    FLastState = IPC_RPM_Extract_Manager::RPM_STATE_IDLE;
    tmReinstall.start(100);
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
}

void TdlgRecoveryMode::ResetFactoryDefault() {
  try {
    const QByteArray address = Globals().optVelmBoxIPAddress.toLocal8Bit();
    CFG_ResetInit(address.constData());
    CFG_Reset(IPC_Update::RESET_NETWORK);
    CFG_ResetDone();
    CFG_Reboot(address.constData());
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
}

void TdlgRecoveryMode::SetProgressCaption(const QString& text) {
  lblProgressCaption->setText(text);
  lblProgressCaption->setVisible(!text.isEmpty());
}

void TdlgRecoveryMode::SetStepFont(QLabel* label, bool bold) {
  QFont f = label->font();
  f.setBold(bold);
  label->setFont(f);
}

void TdlgRecoveryMode::tmReinstallTimer() {
  if (tmReinstall.interval() != 1000) tmReinstall.setInterval(1000);
  const qint64 secs = FReinstStartTime.secsTo(QDateTime::currentDateTime());
  lblElapsedTime->setText(QStringLiteral("Elapsed time: %1:%2")
                              .arg(secs / 60 % 60, 2, 10, QLatin1Char('0'))
                              .arg(secs % 60, 2, 10, QLatin1Char('0')));
  IPC_RPM_Extract_Manager::t_rpm_async_status st;
  std::memset(static_cast<void*>(&st), 0, sizeof st);
  try {
    RPM_GetAsyncStatus(&st);
  } catch (...) {
    IPC_RPM_Extract_Manager::t_rpm_async_status_Free(&st);
    ReinstallDone(false, QStringLiteral(
                             "Connection to Velm is broken while reinstalling firmware. Reinstalling firmware is going "
                             "on on Velm. Velm will be automatically rebooted when reinstalling firmware will be done. "
                             "Press \"Finish\" to exit Recovery Mode."));
    return;
  }
  const int state = int(st.state);
  if (state != FLastState) {
    if (FLastState == IPC_RPM_Extract_Manager::RPM_STATE_PREPARE) {
      SetStepFont(lblPreparing, false);
      imgPreparing->setVisible(true);
    } else if (FLastState == IPC_RPM_Extract_Manager::RPM_STATE_EXTRACT) {
      SetStepFont(lblExtracting, false);
      imgExtracting->setVisible(true);
    }
    if (state == IPC_RPM_Extract_Manager::RPM_STATE_PREPARE) SetStepFont(lblPreparing, true);
    if (state == IPC_RPM_Extract_Manager::RPM_STATE_EXTRACT) SetStepFont(lblExtracting, true);
    FLastState = state;
  }
  pbReinstall->setValue(int(std::lround(st.progress)));
  if (state == IPC_RPM_Extract_Manager::RPM_STATE_EXTRACT) {
    const QString name = QString::fromLocal8Bit(st.item.name ? st.item.name : "");
    lblExtracting->setText(QStringLiteral("Extracting %1").arg(name.section(QLatin1Char('/'), -1)));
  }
  const bool done = state == IPC_RPM_Extract_Manager::RPM_STATE_DONE;
  const int err = st.errcode;
  const QString errText = QString::fromLocal8Bit(st.errtext ? st.errtext : "");
  IPC_RPM_Extract_Manager::t_rpm_async_status_Free(&st);
  if (!done) return;
  if (err == 0)
    ReinstallDone(true, QStringLiteral("Firmware Reinstall successfully finished. Velm will be automatically  rebooted "
                                       "in 10 seconds. Press \"Finish\" to exit Recovery Mode."));
  else
    ReinstallDone(false, QStringLiteral("Error occured while reinstalling firmware: %1\r\nPress \"Finish\" to exit "
                                        "Recovery Mode.")
                             .arg(errText));
}

void TdlgRecoveryMode::ReinstallDone(bool ok, const QString& text) {
  tmReinstall.stop();
  pbReinstall->setVisible(false);
  btnNext->setText(QStringLiteral("&Finish"));
  btnNext->setEnabled(true);
  lblDone->setText(text);
  QPalette p = lblDone->palette();
  p.setColor(QPalette::WindowText, ok ? palette().color(QPalette::ButtonText) : QColor(255, 0, 0));
  lblDone->setPalette(p);
  try {
    RPM_Finish();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
}

void TdlgRecoveryMode::VelmLarkSendStartupCommand() {
  IPC_CompactFlash::t_CF_run_status res;
  std::memset(static_cast<void*>(&res), 0, sizeof res);
  IPC_CompactFlash::t_CF_RunCmd cmd{IPC_CompactFlash::CF_START_SYSTEM, nullptr};
  const QString failed = QStringLiteral("Startup command failed %1\r\n\r\nAdmin UI will be closed now.");
  try {
    UPDLark_CF_RunCmd(&res, &cmd);
    if (res.ret != 0)
      ShowErrorDlg(failed.arg(GetVelmLarkRunCmdStatusStr(int(res.ret)) + QLatin1Char(' ') +
                              QString::fromLocal8Bit(res.str ? res.str : "")));
    else
      ShowInfoDlg(QStringLiteral("Startup command sent. System will restart now\r\n\r\nAdmin UI will be closed now."));
  } catch (...) {
    ShowErrorDlg(failed.arg(QString()));
  }
  IPC_CompactFlash::t_CF_run_status_Free(&res);
  reject();
}
