#include "SpeedDialImport.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "ImportMapping.h"
#include "SpeedDialDef.h"
#include "common/VelmIni.h"
#include "forms/users/ImportSources.h"
#include "forms/users/VelmMapping.h"

namespace speeddialimport {
const char* const kSection = "SpeedDialImportMap";
const char* const kFields[] = {"Name", "Phone", "SIP Address"};
// Rows the thread reads at most: one more than fits, so that the dialog can tell.
constexpr int kMaxImportRows = kMaxSpeedDials + 1;
}  // namespace speeddialimport

// ---- the thread ------------------------------------------------------------------------------

TSpeedDialImportThread::TSpeedDialImportThread(TMappingEnv* env, TImportSource* source, TSpeedDialList* target, QObject* parent)
    : QThread(parent), FEnv(env), FSource(source), FSpeedDialList(target) {
  FSource->First();
  FEnv->Interpreter().SetHeader(FEnv->Source());
}

void TSpeedDialImportThread::run() {
  if (FSource->RowCount() == 0) {
    Q_EMIT Done();
    return;
  }
  FSource->GetCurrentRow(FBuf);
  bool terminated = false;
  try {
    while (!terminated && !isInterruptionRequested()) {
      if (FBuf.size() <= FEnv->Source().size()) {
        FEnv->Interpreter().SetSource(FBuf);
        auto r = std::make_unique<TSpeedDialRec>();
        const QStringList& m = FEnv->Mapping();
        r->Name = FEnv->Interpreter().InterpretFormula(m.value(0));
        r->Phone = FEnv->Interpreter().InterpretFormula(m.value(1));
        r->SIP_Address = FEnv->Interpreter().InterpretFormula(m.value(2));
        r->SetIsNew(true);
        FSpeedDialList->Add(std::move(r));
      }
      if (FSource->EOS())
        terminated = true;
      else
        FSource->GetNextRow(FBuf);
      Q_EMIT Progress(FSource->RowCount(), FSource->RowNo());
      if (FSource->RowNo() > speeddialimport::kMaxImportRows) terminated = true;
    }
  } catch (const EVelmError& e) {
    FError = e.Message();
  }
  Q_EMIT Done();
}

// ---- the dialog ------------------------------------------------------------------------------

TfrmSpeedDialImport::TfrmSpeedDialImport(const TSpeedDialList* current, TSpeedDialList* imported, QWidget* parent)
    : TVelmDialog(parent), FSpeedDialList(current), FImportedRecords(imported) {
  setObjectName(QStringLiteral("TfrmSpeedDialImport"));
  setWindowTitle(QStringLiteral("Speed Dial Import"));
  resize(560, 400);
  FMapEnv = std::make_unique<TMappingEnv>();
  FMappingInterpreter = std::make_unique<TMappingInterpreter>();

  edFileName = new QLineEdit(this);
  edFileName->setObjectName(QStringLiteral("edFileName"));
  btOpenFile = new QPushButton(QStringLiteral("&Browse..."), this);
  MappingFrame = new TMappingSetup(this);
  MappingFrame->SetMapCaption(QStringLiteral("Speed Dial Fields"));
  MappingFrame->SetSourceCaption(QStringLiteral("Source"));
  chbEraseAll = new QCheckBox(QStringLiteral("&Erase all Speed Dial records before Import"), this);
  pbImport = new QProgressBar(this);
  pbImport->hide();
  btOK = new QPushButton(QStringLiteral("&Import"), this);
  btCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnHelp = new QPushButton(QStringLiteral("Help"), this);
  btnHelp->setObjectName(QStringLiteral("btnHelp"));

  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(new QLabel(QStringLiteral("File"), this));
  fileRow->addWidget(edFileName, 1);
  fileRow->addWidget(btOpenFile);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(pbImport, 1);
  buttons->addStretch();
  buttons->addWidget(btOK);
  buttons->addWidget(btCancel);
  buttons->addWidget(btnHelp);
  auto* main = new QVBoxLayout(this);
  main->addLayout(fileRow);
  main->addWidget(MappingFrame, 1);
  main->addWidget(chbEraseAll);
  main->addLayout(buttons);

  connect(edFileName, &QLineEdit::textChanged, this, [this] { FileNameChanged(); });
  connect(btOpenFile, &QPushButton::clicked, this, [this] {
    const QString f = QFileDialog::getOpenFileName(this, QString(), edFileName->text(), QStringLiteral("CSV Files (*.csv)"));
    if (!f.isEmpty()) edFileName->setText(f);
  });
  connect(btOK, &QPushButton::clicked, this, [this] { OKClick(); });
  connect(btCancel, &QPushButton::clicked, this, [this] { reject(); });
  LoadMapFromINI();
  UpdateControls();
}

TfrmSpeedDialImport::~TfrmSpeedDialImport() {
  StopThread();
  if (FImpSource) FImpSource->CloseSource();
}

bool TfrmSpeedDialImport::IsDeleteOldRecords() const { return chbEraseAll->isChecked(); }

void TfrmSpeedDialImport::LoadMapFromINI() {
  for (const char* f : speeddialimport::kFields) {
    FMapEnv->Destination() << QLatin1String(f);
    FMapEnv->Mapping() << SafeReadStringSetting(QLatin1String(speeddialimport::kSection), QLatin1String(f));
  }
}

void TfrmSpeedDialImport::SaveMapToINI() {
  for (int i = 0; i < FMapEnv->Destination().size(); ++i)
    SafeWriteStringSetting(QLatin1String(speeddialimport::kSection), FMapEnv->Destination()[i], FMapEnv->Mapping().value(i));
}

void TfrmSpeedDialImport::showEvent(QShowEvent* e) {
  TVelmDialog::showEvent(e);
  if (FShown) return;
  FShown = true;
  const QString last = SafeReadStringSetting(QLatin1String(speeddialimport::kSection), QStringLiteral("ImportFileName"));
  if (!last.isEmpty()) edFileName->setText(last);
  UpdateControls();
}

void TfrmSpeedDialImport::FileNameChanged() {
  UpdateControls();
  // The running import reads the source and the mapping: they stay as they are until it ends.
  if (FImportThread) return;
  QPalette p = edFileName->palette();
  const bool exists = QFileInfo(edFileName->text()).isFile();
  p.setColor(QPalette::Text, exists ? palette().color(QPalette::Text) : QColor(Qt::red));
  edFileName->setPalette(p);
  if (exists) InitImportFrame();
}

void TfrmSpeedDialImport::InitImportFrame() {
  if (FImpSource) FImpSource->CloseSource();
  FImpSource = std::make_unique<TCSVImportSource>(edFileName->text());
  FImpSource->ClearWarnings();
  if (!FImpSource->CheckSource() || !FImpSource->OpenSource()) {
    ShowErrorDlg(FImpSource->LastErrorText());
    FImpSource.reset();
    return;
  }
  FImpSource->GetHeaders(FMapEnv->Source());
  FMapEnv->ValidateMapping();
  MappingFrame->Init(FMapEnv.get());
}

void TfrmSpeedDialImport::UpdateControls() {
  const bool importing = FImportThread != nullptr;
  btOK->setEnabled(!edFileName->text().trimmed().isEmpty() && !importing);
  for (QWidget* w : {static_cast<QWidget*>(edFileName), static_cast<QWidget*>(btOpenFile),
                     static_cast<QWidget*>(MappingFrame), static_cast<QWidget*>(chbEraseAll)})
    w->setEnabled(!importing);
  pbImport->setVisible(importing);
}

bool TfrmSpeedDialImport::CheckFormulas(TImportSource* source) {
  QStringList header;
  if (!source->EOS()) source->GetHeaders(header);
  FMappingInterpreter->SetHeader(header);
  if (source->EOS()) {
    ShowError(QStringLiteral("There is no user data in the source file. Please verify that the file contains user data."));
    return false;
  }
  QStringList row;
  source->GetNextRow(row);
  FMappingInterpreter->SetSource(row);
  MappingFrame->SaveMapping();
  for (int i = 0; i < FMapEnv->Destination().size(); ++i) {
    try {
      FMappingInterpreter->InterpretFormula(FMapEnv->Mapping().value(i));
    } catch (const EVelmMappingError& e) {
      ShowError(QStringLiteral("Syntax error in the source expression\r\nfor \"%1\" : %2").arg(FMapEnv->Destination()[i], e.Message()));
      return false;
    }
  }
  return true;
}

void TfrmSpeedDialImport::OKClick() {
  if (FImportThread) return;
  const QString name = edFileName->text();
  if (!QFileInfo(name).isFile()) {
    ShowErrorDlg(QStringLiteral("File \"%1\" does not exist!").arg(name));
    return;
  }
  if (!FImpSource || FImpSource->FileName() != name) InitImportFrame();
  if (!FImpSource || !CheckFormulas(FImpSource.get())) return;
  if (chbEraseAll->isChecked() &&
      VelmMessageDlg(QStringLiteral("All records from Dial Speed table will be erased!\r\nAre you sure?"), mtConfirmation,
                     mbYes | mbNo, 0) != mrYes)
    return;
  MappingFrame->SaveMapping();
  RunImport();
  SafeWriteStringSetting(QLatin1String(speeddialimport::kSection), QStringLiteral("ImportFileName"), name);
  SaveMapToINI();
}

void TfrmSpeedDialImport::RunImport() {
  FImportedRecordsCount = 0;
  FImportThread = new TSpeedDialImportThread(FMapEnv.get(), FImpSource.get(), FImportedRecords, this);
  connect(FImportThread, &TSpeedDialImportThread::Progress, this, &TfrmSpeedDialImport::ImportProgress,
          Qt::BlockingQueuedConnection);
  connect(FImportThread, &TSpeedDialImportThread::Done, this, &TfrmSpeedDialImport::ImportDone, Qt::QueuedConnection);
  UpdateControls();
  FImportThread->start();
}

void TfrmSpeedDialImport::ImportProgress(int rowCount, int rowNo) {
  pbImport->setVisible(true);
  pbImport->setRange(1, std::max(1, rowCount));
  pbImport->setValue(std::min(rowNo, std::max(1, rowCount)));
  ++FImportedRecordsCount;
}

void TfrmSpeedDialImport::ImportDone() {
  if (!FImportThread) return;
  FImportThread->wait();
  const QString error = FImportThread->Error();
  delete FImportThread;
  FImportThread = nullptr;
  UpdateControls();
  if (!error.isEmpty())
    ShowErrorDlg(QStringLiteral("Import was stopped: %1").arg(error));
  else if (FImportedRecordsCount <= kMaxSpeedDials)
    ShowInfoDlg(QStringLiteral("Imported %1 records.").arg(FImportedRecordsCount));
  else
    ShowWarningDlg(QStringLiteral("Import was stopped on %1th record. Some records might be skipped.").arg(kMaxSpeedDials));
  accept();
}

void TfrmSpeedDialImport::StopThread() {
  if (!FImportThread) return;
  disconnect(FImportThread, &TSpeedDialImportThread::Done, this, nullptr);
  FImportThread->requestInterruption();
  // The thread may be waiting for its progress to be counted: let the queued calls run.
  while (!FImportThread->wait(10)) QCoreApplication::sendPostedEvents(this);
  delete FImportThread;
  FImportThread = nullptr;
}

void TfrmSpeedDialImport::reject() {
  // The thread uses the source, the mapping and the caller's list: it ends before the dialog.
  StopThread();
  UpdateControls();
  TVelmDialog::reject();
}
