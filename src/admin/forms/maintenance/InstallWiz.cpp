#include "InstallWiz.h"

#include "AdminThreads.h"
#include "common/RpmReader.h"
#include "core/InternMessages.h"
#include "qtvcl/MessageBus.h"
#include "uilib/VelmUILibA.h"
#include "uilib/files/FileExports.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryFile>
#include <QVBoxLayout>

namespace {

TWizardHelper::PageSet iwPages(std::initializer_list<int> pages) {
  TWizardHelper::PageSet s;
  for (int p : pages) s.set(size_t(p));
  return s;
}

// Items of a comma text: separated by commas, blanks or control characters outside double quotes.
QStringList iwCommaText(const QString& text) {
  QStringList out;
  QString cur;
  bool quoted = false, any = false;
  for (QChar c : text) {
    if (c == QLatin1Char('"')) {
      quoted = !quoted;
      any = true;
      continue;
    }
    if (!quoted && (c == QLatin1Char(',') || c.unicode() <= 32)) {
      if (any || !cur.isEmpty()) out << cur;
      cur.clear();
      any = false;
      continue;
    }
    cur += c;
  }
  if (any || !cur.isEmpty()) out << cur;
  return out;
}

}  // namespace

// ---- decorators ----

std::unique_ptr<TFMThreadWithFileName> TInstallWizDecorator::CreateExtractRPMThread() {
  return std::make_unique<TExtractRPMThread>();
}

void TInstallLangDecorator::InitControls() {
  Form()->setWindowTitle(QStringLiteral("Install Language Pack"));
  Form()->stSpecifyLocation->setText(QStringLiteral("Specify the location of the new language pack:"));
  Form()->stCurrentVersion->clear();
  if (ExpectedVersion < 0) ExpectedVersion = ADLL_Get_TTS_LangPack_Version();
}

std::unique_ptr<TFMThreadWithFileName> TInstallLangDecorator::CreateExtractRPMThread() {
  return std::make_unique<TExtractLanguagePackageThread>();
}

int TInstallLangDecorator::GetLanguageVerFromField(const QString& group) {
  for (const QString& item : iwCommaText(group)) {
    const qsizetype eq = item.indexOf(QLatin1Char('='));
    if (eq < 0 || item.left(eq) != QStringLiteral("lp_version")) continue;
    bool ok = false;
    const int v = item.mid(eq + 1).toInt(&ok);
    return ok ? v : -1;
  }
  return -1;
}

void TInstallLangDecorator::CheckRPMVersion(const TRPM_InfoRec& info) {
  const int v = GetLanguageVerFromField(QString::fromStdString(info.group));
  if (v == -1) throw EInstallError(QStringLiteral("This rpm package is not a valid language pack."));
  if (v == 0 || v == ExpectedVersion) return;
  throw EInstallError(
      QStringLiteral("The language pack version \"%1\" is not incompatible with software which is currently installed on "
                     "the Velm.\r\nOnly language packs with version equal to \"%2\" can be installed.\r\n\r\nPlease "
                     "contact your Vedavo value added reseller to obtain the language packs that are compatible with "
                     "this software version.")
          .arg(v)
          .arg(ExpectedVersion));
}

void TInstallMobileDecorator::InitControls() {
  Form()->setWindowTitle(QStringLiteral("Install Velmmobile Software"));
  Form()->stSpecifyLocation->setText(QStringLiteral("Specify the location of the new Velmmobile Software:"));
  Form()->stCurrentVersion->setText(
      QStringLiteral("Current version of Velmmobile client application: %1").arg(GetVelmmobileVersion()));
}

std::unique_ptr<TFMThreadWithFileName> TInstallMobileDecorator::CreateExtractRPMThread() {
  auto t = std::make_unique<TExtractRPMThread>();
  t->RPMType = -1;  // a custom package
  return t;
}

void TInstallMobileDecorator::CheckRPMVersion(const TRPM_InfoRec& info) {
  if (info.name != "velmmobile_bb") throw EInstallError(QStringLiteral("This rpm package is not a valid Velmmobile pack."));
}

QString TInstallMobileDecorator::GetVelmmobileVersion() {
  QTemporaryFile tmp;
  if (!tmp.open()) return QStringLiteral("unknown");
  tmp.close();
  try {
    FM_RecvFile("velmmobile/bb/velmmobile.jad", QFile::encodeName(tmp.fileName()).constData());
  } catch (...) {
    return QStringLiteral("unknown");
  }
  QFile f(tmp.fileName());
  if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("unknown");
  for (const QByteArray& line : f.readAll().split('\n')) {
    const qsizetype colon = line.indexOf(':');
    if (colon > 0 && line.left(colon).trimmed() == "MIDlet-Version") return QString::fromUtf8(line.mid(colon + 1)).trimmed();
  }
  return QString();  // a package without the version line has no version; only a failure is "unknown"
}

// ---- the wizard ----

std::unique_ptr<TdlgInstallWiz> TdlgInstallWiz::CreateWizard(QWidget* owner, std::unique_ptr<TInstallWizDecorator> decorator) {
  Q_ASSERT(decorator);
  std::unique_ptr<TdlgInstallWiz> d(new TdlgInstallWiz(owner));
  d->FDecorator = std::move(decorator);
  d->FDecorator->FForm = d.get();
  d->FDecorator->InitControls();
  return d;
}

TdlgInstallWiz::TdlgInstallWiz(QWidget* owner) : TVelmDialog(owner), FHelper(iwPages({wpUpload}), iwPages({})) {
  setObjectName(QStringLiteral("dlgInstallWiz"));
  auto* top = new QVBoxLayout(this);
  Pages = new QStackedWidget(this);
  top->addWidget(Pages, 1);

  auto* start = new QWidget;
  start->setObjectName(QStringLiteral("wpStartPage"));
  auto* sv = new QVBoxLayout(start);
  stSpecifyLocation = new QLabel;
  sv->addWidget(stSpecifyLocation);
  auto* row = new QHBoxLayout;
  edRPMFileName = new QLineEdit;
  edRPMFileName->setObjectName(QStringLiteral("edRPMFileName"));
  edRPMFileName->setMaxLength(255);
  btnBrowse = new QPushButton(QStringLiteral("Browse ..."));
  row->addWidget(edRPMFileName, 1);
  row->addWidget(btnBrowse);
  sv->addLayout(row);
  stCurrentVersion = new QLabel;
  sv->addWidget(stCurrentVersion);
  sv->addStretch(1);
  Pages->addWidget(start);

  auto* upload = new QWidget;
  upload->setObjectName(QStringLiteral("wpUpload"));
  auto* g = new QGridLayout(upload);
  lblUpdateSteps = new QLabel(QStringLiteral("Installation Progress - Uploading:"));
  g->addWidget(lblUpdateSteps, 0, 0, 1, 2);
  const auto field = [&](int r, const char* caption, QLabel*& value) {
    g->addWidget(new QLabel(QLatin1String(caption)), r, 0);
    value = new QLabel(QStringLiteral("No Information"));
    g->addWidget(value, r, 1);
  };
  field(1, "Filename", stRPMName);
  field(2, "Version", stVersion);
  field(3, "Description", stDescription);
  stDescription->setWordWrap(true);
  pbUploadProgress = new QProgressBar;
  pbUploadProgress->setRange(0, 100);
  g->addWidget(pbUploadProgress, 4, 0, 1, 2);
  lblDone = new QLabel;
  lblDone->setWordWrap(true);
  g->addWidget(lblDone, 5, 0, 1, 2);
  g->setRowStretch(6, 1);
  g->setColumnStretch(1, 1);
  Pages->addWidget(upload);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btnBack = new QPushButton(QStringLiteral("<  &Back"));
  btnNext = new QPushButton(QStringLiteral("&Next  >"));
  btnHelp = new QPushButton(QStringLiteral("Help"));
  btnClose = new QPushButton(QStringLiteral("&Close"));
  btnNext->setDefault(true);
  for (QPushButton* b : {btnBack, btnNext, btnHelp, btnClose}) buttons->addWidget(b);
  top->addLayout(buttons);
  resize(460, 280);

  FHelper.OnPageChanging = [this](TWizardHelper*, int newPage, bool& allow) {
    if (newPage == wpUpload) {
      allow = ShowFileInfo();
      if (allow) StartUpload();
    }
  };
  FHelper.OnPageChanged = [this](TWizardHelper*) { CheckState(); };
  connect(edRPMFileName, &QLineEdit::textChanged, this, &TdlgInstallWiz::SetFileName);
  connect(btnBrowse, &QPushButton::clicked, this, [this] {
    const QString f = QFileDialog::getOpenFileName(this, QStringLiteral("Open Language Pack"), FFileName,
                                                   QStringLiteral("Linux RPM Files (*.rpm)"));
    if (!f.isEmpty()) SetFileName(f);
  });
  connect(btnNext, &QPushButton::clicked, this, &TdlgInstallWiz::btnNextClick);
  connect(btnBack, &QPushButton::clicked, this, &TdlgInstallWiz::btnBackClick);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
  qtvcl::MessageBus::RegisterWindow(this);
  CheckState();
}

TdlgInstallWiz::~TdlgInstallWiz() {
  if (FUpload) FUpload->Cancel();
  if (FExtract) FExtract->Cancel();
  FUpload.reset();  // wait for the threads
  FExtract.reset();
}

void TdlgInstallWiz::SetFileName(const QString& name) {
  FFileName = name;
  CheckState();
}

void TdlgInstallWiz::CheckState() {
  Pages->setCurrentIndex(FHelper.CurrentPage());
  if (CurrentPage() == wpStartPage) {
    if (edRPMFileName->text() != FFileName) edRPMFileName->setText(FFileName);
    btnNext->setEnabled(!FFileName.isEmpty() && QFileInfo(FFileName).isFile());
    btnBack->setEnabled(false);
  } else {
    const bool finished = ProgressState == lwsFinished;
    btnNext->setEnabled(finished);
    btnBack->setEnabled(finished && FHelper.BackPossible());
    lblDone->setVisible(finished);
    pbUploadProgress->setVisible(ProgressState == lwsUploading);
    lblUpdateSteps->setVisible(ProgressState == lwsUploading || ProgressState == lwsExtracting);
  }
  btnNext->setText(FHelper.NextPossible() ? QStringLiteral("&Next   >>") : QStringLiteral("&Finish"));
}

void TdlgInstallWiz::btnNextClick() {
  if (CurrentPage() == wpUpload) {
    accept();
    return;
  }
  FHelper.SetCurrentPage(wpUpload);
}

void TdlgInstallWiz::btnBackClick() {
  ProgressState = lwsInitial;
  FHelper.GoBack();
  CheckState();
}

bool TdlgInstallWiz::ShowFileInfo() {
  try {
    TRPM_InfoRec info;
    bool read = false;
    try {
      read = GetRPMInfo(FFileName.toStdString(), info);
    } catch (const std::exception&) {
      throw EInstallError(QStringLiteral("Invalid package format"));
    }
    if (!read) return false;
    FDecorator->CheckRPMVersion(info);
    stRPMName->setText(QFileInfo(FFileName).fileName());
    stVersion->setText(QString::fromStdString(info.version));
    stDescription->setText(QString::fromStdString(info.description));
    return true;
  } catch (const EInstallError& e) {
    ShowErrorDlg(e.Message());
  } catch (const std::exception& e) {
    ShowErrorDlg(QString::fromLocal8Bit(e.what()));
  }
  return false;
}

void TdlgInstallWiz::StartUpload() {
  FCancelled = false;
  ProgressState = lwsUploading;
  lblUpdateSteps->setText(QStringLiteral("Installation Progress - Uploading:"));
  pbUploadProgress->setValue(0);
  FUpload = std::make_unique<TSendRPMThread>();
  FUpload->RPMFileName = FFileName;
  FUpload->OnTerminate = [this] { RPMUploadFinished(); };
  WatchCancelledEnd(FUpload.get());
  FUpload->start(QThread::LowPriority);
}

void TdlgInstallWiz::RPMUploadFinished() {
  ProgressState = lwsFinished;
  const bool ok = FUpload->OperationResult();
  const QString error = FUpload->OperationError();
  FUpload.release()->deleteLater();
  if (FCancelled) return;
  if (!ok) {
    ShowFMOperationFailure(error);
    return;
  }
  lblUpdateSteps->setText(QStringLiteral("Installation Progress - Extracting, please wait ..."));
  ProgressState = lwsExtracting;
  CheckState();
  FExtract = FDecorator->CreateExtractRPMThread();
  FExtract->RPMFileName = QFileInfo(FFileName).fileName();
  FExtract->OnTerminate = [this] { RPMExtractFinish(); };
  WatchCancelledEnd(FExtract.get());
  FExtract->start(QThread::LowPriority);
}

void TdlgInstallWiz::WatchCancelledEnd(TFMThreadWithFileName* thread) {
  connect(thread, &QThread::finished, this, [this, thread] {
    // Already let go by its OnTerminate, or ended with a report still to come.
    if ((thread != FUpload.get() && thread != FExtract.get()) || !thread->EndedCancelled()) return;
    const QString error = thread->OperationError();
    (thread == FUpload.get() ? FUpload.release() : FExtract.release())->deleteLater();
    ProgressState = lwsFinished;
    // Stopped without the wizard's own cancel (the thread was asked to stop): the wizard says so.
    if (!FCancelled) ShowFMOperationFailure(error.isEmpty() ? QStringLiteral("Process has been terminated") : error);
  });
}

void TdlgInstallWiz::RPMExtractFinish() {
  ProgressState = lwsFinished;
  CheckState();
  const bool ok = FExtract->OperationResult();
  const QString error = FExtract->OperationError();
  FExtract.release()->deleteLater();
  if (FCancelled) return;
  if (!ok) {
    ShowFMOperationFailure(error);
    return;
  }
  lblDone->setText(QStringLiteral("Installation completed successfully"));
  lblDone->setPalette(palette());
  FDecorator->InstallationComplted();
}

void TdlgInstallWiz::ShowFMOperationFailure(const QString& error) {
  ProgressState = lwsFinished;
  lblDone->setText(QStringLiteral("Error: %1").arg(error));
  QPalette p = lblDone->palette();
  p.setColor(QPalette::WindowText, QColor(255, 0, 0));
  lblDone->setPalette(p);
  CheckState();
}

bool TdlgInstallWiz::ConfirmClose() {
  if (ProgressState != lwsUploading && ProgressState != lwsExtracting) return true;
  if (ShowQuestionDlg(QStringLiteral("Do you want to terminate package installation?")) != mrYes) return false;
  FCancelled = true;
  if (FUpload) FUpload->Cancel();
  if (FExtract) FExtract->Cancel();
  return true;
}

// Closing by any way goes through here (the close box calls reject too).
void TdlgInstallWiz::reject() {
  if (ConfirmClose()) TVelmDialog::reject();
}

bool TdlgInstallWiz::event(QEvent* e) {
  if (e->type() == qtvcl::BusMessageEvent::EventType() &&
      static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg == VELM_FILE_OP_PROGRESS_STEP) {
    pbUploadProgress->setValue(int(static_cast<qtvcl::BusMessageEvent*>(e)->Message().WParam));
    return true;
  }
  return TVelmDialog::event(e);
}
