#include "FirmwareLoader.h"

#include "RecoveryTftp.h"
#include "core/Help.h"
#include "core/MainForm.h"
#include "common/VelmIni.h"
#include "core/Globals.h"
#include "core/StartupHooks.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

TfrmFirmwareLoader::TfrmFirmwareLoader(QWidget* parent) : TVelmDialog(parent) {
  setObjectName(QStringLiteral("frmFirmwareLoader"));
  setWindowTitle(QStringLiteral("VelmCondor System Recovery"));
  FServer = new TRecoveryTftpServer(this);

  auto* top = new QVBoxLayout(this);
  RecoveryPages = new QStackedWidget(this);
  top->addWidget(RecoveryPages, 1);

  auto* fileName = new QWidget;
  auto* g = new QGridLayout(fileName);
  auto* title = new QLabel(QStringLiteral("Step1: Select recovery file"));
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  g->addWidget(title, 0, 0, 1, 3);
  g->addWidget(new QLabel(QStringLiteral("Please, specify filename:")), 1, 0, 1, 3);
  edFileName = new QLineEdit(QStringLiteral("BootRecovery.rpm"));
  edFileName->setObjectName(QStringLiteral("edFileName"));
  g->addWidget(edFileName, 2, 0, 1, 2);
  btBrowse = new QPushButton(QStringLiteral("..."));
  btBrowse->setObjectName(QStringLiteral("btBrowse"));
  g->addWidget(btBrowse, 2, 2);
  g->setRowStretch(3, 1);
  g->setColumnStretch(1, 1);
  RecoveryPages->addWidget(fileName);

  auto* transfer = new QWidget;
  auto* v = new QVBoxLayout(transfer);
  auto* title2 = new QLabel(QStringLiteral("Step 2:  Recovery file upload and system restart"));
  title2->setFont(bold);
  v->addWidget(title2);
  lbReset = new QLabel(QStringLiteral("Please, push the reset button on the VelmCondor to restart!"));
  v->addWidget(lbReset);
  v->addWidget(new QLabel(QStringLiteral("Recovery progress:")));
  Memo1 = new QPlainTextEdit;
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setReadOnly(true);
  v->addWidget(Memo1, 1);
  ProgressBar = new QProgressBar;
  ProgressBar->setRange(0, 100);
  ProgressBar->setValue(0);
  v->addWidget(ProgressBar);
  RecoveryPages->addWidget(transfer);

  auto* buttons = new QHBoxLayout;
  btHelp = new QPushButton(QStringLiteral("&Help"));
  buttons->addWidget(btHelp);
  buttons->addStretch(1);
  btBack = new QPushButton(QStringLiteral("<  &Back"));
  btNext = new QPushButton(QStringLiteral("&Next  >"));
  btCancel = new QPushButton(QStringLiteral("&Cancel"));
  btBack->setObjectName(QStringLiteral("btBack"));
  btNext->setObjectName(QStringLiteral("btNext"));
  btCancel->setObjectName(QStringLiteral("btCancel"));
  for (QPushButton* b : {btBack, btNext, btCancel}) {
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  top->addLayout(buttons);

  connect(btNext, &QPushButton::clicked, this, &TfrmFirmwareLoader::btNextClick);
  connect(btBack, &QPushButton::clicked, this, &TfrmFirmwareLoader::btBackClick);
  connect(btCancel, &QPushButton::clicked, this, &TfrmFirmwareLoader::btCancelClick);
  connect(btBrowse, &QPushButton::clicked, this, &TfrmFirmwareLoader::btBrowseClick);
  // The help module answers Help once the main window exists; recovery runs before it, so the
  // window opens its topic itself.
  btHelp->setObjectName(QStringLiteral("btHelp"));
  connect(btHelp, &QPushButton::clicked, this, [this] {
    if (!TdmHelp::Instance()) TMainForm::ShowContextHelp(TdmHelp::ContextOf(this));
  });
  connect(FServer, &TRecoveryTftpServer::Logged, this, &TfrmFirmwareLoader::AddLog);
  connect(FServer, &TRecoveryTftpServer::Progress, this, [this](qint64 done, qint64 total) {
    ProgressBar->setValue(total > 0 ? int(done * 100 / total) : 100);
  });
  resize(480, 340);
  UpdateButtons();
}

TfrmFirmwareLoader::~TfrmFirmwareLoader() = default;

int TfrmFirmwareLoader::CurrentPage() const { return RecoveryPages->currentIndex(); }

void TfrmFirmwareLoader::showEvent(QShowEvent* e) {
  TVelmDialog::showEvent(e);
  RecoveryPages->setCurrentIndex(0);
  CallWizardProcedure();
  edFileName->setFocus();
}

void TfrmFirmwareLoader::closeEvent(QCloseEvent* e) {
  // The close box asks as Cancel does (reject); the servers stop only when recovery ends.
  TVelmDialog::closeEvent(e);
  if (e->isAccepted()) FServer->Stop();
}

void TfrmFirmwareLoader::AddLog(const QString& line) { Memo1->appendPlainText(line); }

void TfrmFirmwareLoader::UpdateButtons() { btBack->setEnabled(CurrentPage() == 1); }

void TfrmFirmwareLoader::btNextClick() {
  const QString file = edFileName->text();
  if (!QFileInfo(file).isFile()) {
    ShowErrorDlg(QStringLiteral("File \"%1\" does not exist!").arg(file));
    RecoveryPages->setCurrentIndex(0);
    return;
  }
  RecoveryPages->setCurrentIndex(1);
  CallWizardProcedure();
}

void TfrmFirmwareLoader::btBackClick() {
  if (CurrentPage() != 1) return;
  if (ShowQuestionDlg(QStringLiteral("Do you want to cancel file uploading?")) != mrYes) return;
  RecoveryPages->setCurrentIndex(0);
  CallWizardProcedure();
}

void TfrmFirmwareLoader::btCancelClick() { reject(); }

void TfrmFirmwareLoader::reject() {
  if (ShowQuestionDlg(QStringLiteral("Do you want to cancel system recovery?")) != mrYes) return;
  FServer->Stop();
  TVelmDialog::reject();
}

void TfrmFirmwareLoader::btBrowseClick() {
  const QString start = QFileInfo(edFileName->text()).absolutePath();
  const QString chosen = QFileDialog::getOpenFileName(this, QString(), start,
                                                      QStringLiteral("RPM file (*.rpm);;Recovery file (*.rcv)"));
  if (!chosen.isEmpty()) edFileName->setText(chosen);
}

void TfrmFirmwareLoader::CallWizardProcedure() {
  if (FServer->Active()) FServer->Stop();
  if (CurrentPage() == 0) btNext->setEnabled(true);
  if (CurrentPage() == 1) StartBootP();
  UpdateButtons();
}

void TfrmFirmwareLoader::StartBootP() {
  btBack->setEnabled(false);
  btNext->setEnabled(false);
  btCancel->setEnabled(false);
  TRecoveryTftpServer::TOptions o;
  o.Address = QHostAddress(QHostAddress::AnyIPv4);
  o.TftpPort = TftpPort;
  o.BootpPort = BootpPort;
  // The system asks for its files by name: they come from the program's current folder.
  o.Root = QDir::currentPath();
  QString error;
  Memo1->clear();
  ProgressBar->setValue(0);
  if (FServer->Start(o, &error))
    AddLog(QStringLiteral("BOOTP server started!"));
  else
    ShowErrorDlg(error);
  btBack->setEnabled(true);
  btCancel->setEnabled(true);
}

bool SystemRecovery(const QStringList& args) {
  if (!ParamFlag(args, QStringLiteral("-systemrecovery"))) return true;
  TfrmFirmwareLoader w;
  return w.exec() != QDialog::Rejected;
}
