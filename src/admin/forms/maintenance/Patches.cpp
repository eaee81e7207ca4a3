#include "Patches.h"
#include "core/GlobalConversions.h"

#include "qtvcl/DialogRunner.h"

#include <QAction>

#include "AdminThreads.h"
#include "common/VelmIni.h"
#include "core/DllErrors.h"
#include "core/InternMessages.h"
#include "core/MainForm.h"
#include "core/SystemController.h"
#include "core/VelmExceptions.h"
#include "core/WindowRegistry.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridColumns.h"
#include "grid/VedavoGridMediator.h"
#include "qtvcl/MessageBus.h"
#include "uilib/system/SystemExports.h"

#include "IPC_SC_Security.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstring>

using namespace VelmGrid;

namespace {
enum { kPatchNumber = 0, kPatchName = 1, kPatchDescr = 2, kPatchInstalled = 3, kPatchStatus = 4 };
}

class TPatchesMediator : public TVedavoGridMediator {
 public:
  explicit TPatchesMediator(TfrmPatches* form) : FForm(form) {}
  int GetRootChildrenCount(TVedavoGrid*) override { return FForm->DataReady() ? int(FForm->PatchList().size()) : 0; }
  void GetRootChild(TVedavoGrid*, int i, TVedavoGridRowInfo& info) override {
    info.Data = const_cast<TPatchRow*>(&FForm->PatchList().at(size_t(i)));
  }
  QVariant GetCellValue(TVedavoGrid*, int tag, TRowData row, TGetCellValuePurpose) override {
    const auto* p = static_cast<const TPatchRow*>(row);
    switch (tag) {
      case kPatchNumber: return p->Id;
      case kPatchName: return p->Name;
      case kPatchDescr: return p->Descr;
      case kPatchInstalled: return TfrmPatches::InstalledText(p->Stamp);
      case kPatchStatus: return p->Status;
      default: return QString();
    }
  }
  int CompareRowsByColumn(TVedavoGrid* grid, int tag, bool caseSensitive, TRowData a, TRowData b) override {
    if (tag == kPatchInstalled) {
      const qint64 x = static_cast<const TPatchRow*>(a)->Stamp, y = static_cast<const TPatchRow*>(b)->Stamp;
      return x < y ? -1 : (x > y ? 1 : 0);
    }
    return TVedavoGridMediator::CompareRowsByColumn(grid, tag, caseSensitive, a, b);
  }

 private:
  TfrmPatches* FForm;
};

TfrmPatches::TfrmPatches(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmPatches"));
  setWindowTitle(QStringLiteral("Patch Manager"));
  FManager = std::make_unique<TPatchManager>();
  auto* top = new QVBoxLayout(this);
  auto* mid = new QHBoxLayout;
  pvgPatches = new TVedavoGrid(this);
  pvgPatches->setObjectName(QStringLiteral("pvgPatches"));
  pvgPatches->SetSelectionType(TSelectionType::stOneRow);
  const char* captions[] = {"Patch Number", "Patch Name", "Description", "Installed", "Status"};
  const int widths[] = {90, 110, 160, 120, 80};
  for (int i = 0; i < 5; ++i) {
    auto* c = new TVedavoGridColumn(this);
    c->SetGrid(pvgPatches);
    c->SetTag(i);
    c->SetHeaderCaption(QLatin1String(captions[i]));
    c->SetWidth(widths[i]);
    c->SetSortable(i == kPatchNumber || i == kPatchInstalled);
  }
  pvgPatches->SetOptionOn(pvgColumnsFillClientArea, true);
  FMediator = std::make_unique<TPatchesMediator>(this);
  pvgPatches->SetMediator(FMediator.get());
  pvgPatches->OnCurrentCellChanged = [this](TVedavoGrid*) { UpdateButtonStates(); };
  mid->addWidget(pvgPatches, 1);
  auto* side = new QVBoxLayout;
  btnInstall = new QPushButton(QStringLiteral("&Install"));
  btnInstall->setToolTip(QStringLiteral("Install new patch"));
  btnDelete = new QPushButton(QStringLiteral("&Delete"));
  btnDelete->setToolTip(QStringLiteral("Delete patch"));
  btnInfo = new QPushButton(QStringLiteral("I&nfo"));
  btnInfo->setToolTip(QStringLiteral("Get additional information"));
  for (QPushButton* b : {btnInstall, btnDelete, btnInfo}) side->addWidget(b);
  side->addStretch(1);
  mid->addLayout(side);
  top->addLayout(mid, 1);

  pnlStatus = new QWidget;
  auto* status = new QHBoxLayout(pnlStatus);
  status->setContentsMargins(0, 0, 0, 0);
  lblState = new QLabel;
  pbUploadProgress = new QProgressBar;
  pbUploadProgress->setRange(0, 100);
  status->addWidget(lblState, 1);
  status->addWidget(pbUploadProgress, 1);
  pnlStatus->setVisible(false);
  top->addWidget(pnlStatus);

  auto* bottom = new QHBoxLayout;
  btnRestart = new QPushButton(QStringLiteral("&Restart Velm..."));
  btnClose = new QPushButton(QStringLiteral("&Close"));
  auto* help = new QPushButton(QStringLiteral("Help"));
  bottom->addWidget(btnRestart);
  bottom->addStretch(1);
  bottom->addWidget(btnClose);
  bottom->addWidget(help);
  top->addLayout(bottom);

  // The three commands: buttons beside the grid, the grid's pop-up and their keys.
  const auto action = [this](QAction*& a, QPushButton* button, const QKeySequence& key, void (TfrmPatches::*run)()) {
    a = new QAction(button->text(), this);
    a->setToolTip(button->toolTip());
    a->setStatusTip(button->toolTip());
    if (!key.isEmpty()) {
      a->setShortcut(key);
      a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
      addAction(a);
    }
    pvgPatches->addAction(a);
    connect(a, &QAction::triggered, this, run);
    connect(button, &QPushButton::clicked, a, &QAction::trigger);
  };
  action(aInstall, btnInstall, QKeySequence(Qt::Key_Insert), &TfrmPatches::InstallPatch);
  action(aDelete, btnDelete, QKeySequence(Qt::Key_Delete), &TfrmPatches::DeletePatch);
  action(aInfo, btnInfo, QKeySequence(), &TfrmPatches::InfoPatch);
  pvgPatches->setContextMenuPolicy(Qt::ActionsContextMenu);
  connect(btnRestart, &QPushButton::clicked, this, &TfrmPatches::RestartVelm);
  connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
  qtvcl::MessageBus::RegisterWindow(this);
  resize(700, 380);
  ReadFormPlacement(this, false);
  SetPatchInstallState(pis_Initial);
}

TfrmPatches::~TfrmPatches() {
  if (FUpload) {
    FUpload->Cancel();  // this window's upload only
    FUpload.reset();    // waits for the thread
  }
  pvgPatches->SetMediator(nullptr);
}

QString TfrmPatches::InstalledText(qint64 stamp) {
  if (stamp == 0) return QStringLiteral("Not applied");
  const QDateTime local = UnixToLocalTime(stamp);
  return QLocale().toString(local, QLocale::ShortFormat);
}

void TfrmPatches::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (e->spontaneous()) return;
  RefreshPatchList();
  pvgPatches->setFocus();
  if (pvgPatches->DataRowCount() > 0) pvgPatches->SetSelectionAndCurrentCell(kPatchNumber, 0);
}

void TfrmPatches::closeEvent(QCloseEvent* e) {
  SaveFormPlacement(this);
  QWidget::closeEvent(e);
}

bool TfrmPatches::event(QEvent* e) {
  if (e->type() == qtvcl::BusMessageEvent::EventType()) {
    const auto& m = static_cast<qtvcl::BusMessageEvent*>(e)->Message();
    if (m.Msg == VELM_FILE_OP_PROGRESS_STEP) {
      pbUploadProgress->setValue(int(m.WParam));
    } else if (m.Msg == VELM_ADMIN_DISPATH_RECONNECT) {
      SetPatchInstallState(pis_Initial);
      RefreshPatchList();
    }
    return true;
  }
  return QWidget::event(e);
}

void TfrmPatches::RefreshPatchList() {
  FDataReady = false;
  FList.clear();
  IPC_SC::t_patchlist l;
  std::memset(static_cast<void*>(&l), 0, sizeof l);
  try {
    SCPATCH_Get_Patchlist(&l);
    for (std::uint32_t i = 0; i < l.list.len; ++i) {
      const auto& p = l.list.val[i];
      FList.push_back({p.id, QString::fromUtf8(p.name ? p.name : ""), QString::fromUtf8(p.descr ? p.descr : ""),
                       qint64(p.gmt_timestamp), QString::fromUtf8(p.status ? p.status : "")});
    }
    FDataReady = true;
    if (QObject* main = MainForm()) qtvcl::MessageBus::Post(main, VELM_CHECK_REBOOT_REQUIRED);
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
  IPC_SC::t_patchlist_Free(&l);
  pvgPatches->UpdateRowCount();
  UpdateButtonStates();
}

const TPatchRow* TfrmPatches::CurrentRow() const { return static_cast<const TPatchRow*>(pvgPatches->CurrentRowData()); }

void TfrmPatches::UpdateButtonStates() {
  const bool idle = FState == pis_Initial || FState == pis_Error || FState == pis_Warning;
  btnInstall->setEnabled(idle);
  btnDelete->setEnabled(idle && CurrentRow());
  btnInfo->setEnabled(idle && CurrentRow());
  aInstall->setEnabled(btnInstall->isEnabled());
  aDelete->setEnabled(btnDelete->isEnabled());
  aInfo->setEnabled(btnInfo->isEnabled());
  btnRestart->setVisible(VelmRebootRequired());
}

void TfrmPatches::SetPatchInstallState(TPatchInstallState s) {
  FState = s;
  UpdateButtonStates();
  if (s == pis_Uploading) lblState->setText(QStringLiteral("Uploading"));
  if (s == pis_Warning) lblState->setText(FManager->Warning());
  QFont f = lblState->font();
  f.setBold(s == pis_Error);
  lblState->setFont(f);
  QPalette p = lblState->palette();
  p.setColor(QPalette::WindowText, s == pis_Error ? QColor(255, 0, 0) : QColor(0, 0, 0));
  lblState->setPalette(p);
  pbUploadProgress->setVisible(s == pis_Uploading);
  pnlStatus->setVisible(s >= pis_Uploading && s <= pis_Warning);
  const bool busy = s == pis_Uploading || s == pis_Deleting || s == pis_GetInfo;
  if (busy)
    setCursor(Qt::WaitCursor);
  else
    unsetCursor();
}

void TfrmPatches::ShowPatchError(const std::exception& e) {
  if (const auto* dll = dynamic_cast<const EVelmDllException*>(&e)) {
    // The removal or the reading of the description is over: the commands are usable again.
    if (FState == pis_Deleting || FState == pis_GetInfo) SetPatchInstallState(pis_Initial);
    ShowDLLException(*dll);
    return;
  }
  if (const auto* v = dynamic_cast<const EVelmError*>(&e)) {
    lblState->setText(v->Message());
    SetPatchInstallState(pis_Error);
  }
}

void TfrmPatches::InstallPatch() {
  QFileDialog odRPM(this, QStringLiteral("Open Patch"), QString(), QStringLiteral("Patch Files (*.patch)"));
  odRPM.setObjectName(QStringLiteral("odRPM"));
  odRPM.setFileMode(QFileDialog::ExistingFile);
  if (qtvcl::DialogRunner::ExecModal(&odRPM) != QDialog::Accepted || odRPM.selectedFiles().isEmpty()) return;
  const QString file = odRPM.selectedFiles().first();
  if (file.isEmpty()) return;
  SetPatchInstallState(pis_Initial);
  FPatchFile = file;
  try {
    FManager->Precheck(QFileInfo(file).fileName());
  } catch (const EVelmError& e) {
    ShowPatchError(e);
    return;
  }
  SetPatchInstallState(pis_Uploading);
  pbUploadProgress->setValue(0);
  FUpload = std::make_unique<TSendRPMThread>();
  FUpload->RPMFileName = file;
  FUpload->OnTerminate = [this] { PatchUploadFinished(); };
  FUpload->start(QThread::LowPriority);
}

void TfrmPatches::PatchUploadFinished() {
  const bool ok = FUpload->OperationResult();
  const QString error = FUpload->OperationError();
  FUpload.release()->deleteLater();  // its own finished signal is being delivered
  if (!ok) {
    lblState->setText(error);
    SetPatchInstallState(pis_Error);
    return;
  }
  try {
    FManager->Install(QFileInfo(FPatchFile).fileName());
    SetPatchInstallState(FManager->Warning().isEmpty() ? pis_Initial : pis_Warning);
  } catch (const EVelmError& e) {
    ShowPatchError(e);
  }
  RefreshPatchList();
}

void TfrmPatches::DeletePatch() {
  const TPatchRow* row = CurrentRow();
  if (!row) return;
  if (ShowQuestionDlg(QStringLiteral("Do you want to delete this patch?")) != mrYes) return;
  const int id = row->Id;
  SetPatchInstallState(pis_Initial);
  SetPatchInstallState(pis_Deleting);
  try {
    FManager->Remove(id);
    SetPatchInstallState(FManager->Warning().isEmpty() ? pis_Initial : pis_Warning);
  } catch (const EVelmError& e) {
    ShowPatchError(e);
  }
  RefreshPatchList();
}

void TfrmPatches::InfoPatch() {
  const TPatchRow* row = CurrentRow();
  if (!row) return;
  SetPatchInstallState(pis_GetInfo);
  QString text;
  try {
    text = FManager->GetInfo(row->Id);
    SetPatchInstallState(pis_Initial);
  } catch (const EVelmError& e) {
    ShowPatchError(e);
    return;
  }
  if (text.isEmpty()) return;
  TdlgPatchInfo d(text, this);
  d.MDISafeShowModal(this);
}

void TfrmPatches::RestartVelm() {
  if (QWidget* w = TWindowRegistry::Create(QStringLiteral("TdlgShutdown"), this)) {
    if (auto* d = qobject_cast<QDialog*>(w)) d->exec();
    delete w;
  }
}

TdlgPatchInfo::TdlgPatchInfo(const QString& text, QWidget* parent) : TVelmDialog(parent) {
  setWindowTitle(QStringLiteral("Patch Info"));
  setMinimumSize(500, 350);
  auto* v = new QVBoxLayout(this);
  mInfo = new QPlainTextEdit(text);
  mInfo->setReadOnly(true);
  mInfo->setLineWrapMode(QPlainTextEdit::NoWrap);
  v->addWidget(mInfo, 1);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  auto* close = new QPushButton(QStringLiteral("&Close"));
  close->setObjectName(QStringLiteral("btnSend"));
  row->addWidget(close);
  v->addLayout(row);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
}
