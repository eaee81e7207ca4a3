/*
 * Runs the administrator's window for fax cover templates, custom images, the logo and the company
 * address. Two file lists and one separate logo entry sit on three area wrappers, and mediators
 * pass the grids' view, modify and delete commands back to the window. LoadFormData fills
 * everything from the areas and the settings, Changed compares the controls with that state, and
 * SaveFormData writes it back before the next load. The wrappers' error callbacks append to one
 * shared list, which ReportFileErrors shows after an operation. FLoadingData holds back edit
 * handlers and grid commands while a load runs.
 */
#include "core/ServerRecords.h"

#include "FaxCoverPages.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "FaxCoverInterface.h"
#include "FaxCoverPreview.h"
#include "common/VelmAdminStr.h"
#include "common/VelmIni.h"
#include "core/DBMgrConnection.h"
#include "core/DllErrors.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/MessageDlg.h"
#include "core/VelmExceptions.h"
#include "grid/VedavoGrid.h"
#include "kdb/modules/GlobalSettings.h"
#include "qtvcl/DialogRunner.h"
#include "qtvcl/MdiFrame.h"
#include "qtvcl/MessageBus.h"

using KDB_Settings::TFaxCoverLogoType;

namespace faxcoverpages {
constexpr int kRightFaxCoverPages = 64;  // artFaxCoverPages
// The logo label is fixed at this size: ShowLogo scales a picture down or up to it, and DrawNoLogo
// computes its drawing from it.
const QSize kLogoSize(220, 120);
}  // namespace faxcoverpages

const char* const kVelmLogoPrefix = "Logo-1B295579-57DA-4493-A835-372C95CA3AD3";

// Only the extension of the local file survives: "photo.png" becomes the prefix plus ".png", and a
// file without extension gives the bare prefix. Replacing a .jpg logo by a .png one therefore
// yields a different stored name, so an upload alone would not overwrite the old file;
// SaveFormData deletes that one first.
QString GetVelmLogoFileName(const QString& localFileName) {
  const QString ext = QFileInfo(localFileName).suffix();
  return QLatin1String(kVelmLogoPrefix) + (ext.isEmpty() ? QString() : QLatin1Char('.') + ext);
}

// Compares the prefix alone, so a logo is recognised with whatever extension it was stored, and in
// upper or lower case.
bool IsVelmLogoFileName(const QString& name) {
  return name.startsWith(QLatin1String(kVelmLogoPrefix), Qt::CaseInsensitive);
}

// ---- Logo entry

TFaxCoverLogoFileInfo::TFaxCoverLogoFileInfo(const QString& velmFileName, TFlatDirectoryWrapper* wrapper)
    : TVelmFileInfo(wrapper, false) {
  // The status is fsExisting even when the name is empty. An empty name with fsExisting is how "no
  // logo, nothing to save" is represented, and Changed and SaveFormData rely on it.
  SetStatus(fsExisting);
  SetCurVelmFileName(velmFileName);
  SetNewVelmFileName(velmFileName);
}

// The type follows from the new name only, so SetNoLogo turns it to fclNone at once, before the
// stored file is deleted.
TFaxCoverLogoType TFaxCoverLogoFileInfo::CurrentLogoType() const {
  return NewVelmFileName().isEmpty() ? TFaxCoverLogoType::fclNone : TFaxCoverLogoType::fclLocalFile;
}

// Without a logo the base class is not asked at all; the empty result makes CopyForPreview return
// an empty path for the preview's logo.
QString TFaxCoverLogoFileInfo::GetLocalFileName() {
  return CurrentLogoType() == TFaxCoverLogoType::fclLocalFile ? TVelmFileInfo::GetLocalFileName() : QString();
}

void TFaxCoverLogoFileInfo::SetNoLogo() {
  std::lock_guard<std::recursive_mutex> g(FGuard);
  DeleteTempLocalCopy();
  SetNewVelmFileName(QString());
  SetTempLocalName(QString());  // a chosen local file is dropped too
  // With a stored file the entry becomes fsDeleted, which SaveFormData turns into a deletion.
  // Without one there is nothing to delete, so a logo that was chosen but never uploaded just
  // falls back to fsExisting with an empty name.
  SetStatus(CurVelmFileName().isEmpty() ? fsExisting : fsDeleted);
}

// ---- Mediators

TFaxCoverMediator::TFaxCoverMediator(TVelmFilesList* list, VelmGrid::TVedavoGridMediatorDataState state, TfrmFaxCoverPage* owner)
    : TFilesListMediator(list, state), OwnerForm(owner) {
  Q_ASSERT(owner);
}

// Nothing is allowed during a load, when entries are being replaced. Download needs no edit
// rights, viewing depends only on the fax DLL, and the base class decides the rest.
bool TFaxCoverMediator::CanPerformCommand(VelmGrid::TVedavoGrid* grid, TVelmFileCommand command, TVelmFileInfo* entry) {
  if (OwnerForm->LoadingData()) return false;
  if (command == fcDownload) return true;
  if (command == fcView) return OwnerForm->FaxDLLAvailable();
  return TFilesListMediator::CanPerformCommand(grid, command, entry);
}

// Previews are told first, while the entry can still give its name and area; the base class may
// change it afterwards.
void TFaxCoverMediator::DeleteFile(VelmGrid::TVedavoGrid* grid, TVelmFileInfo* entry) {
  OwnerForm->DeletingTemplate(entry);
  TFilesListMediator::DeleteFile(grid, entry);
}

void TFaxCoverMediator::ViewFile(VelmGrid::TVedavoGrid*, TVelmFileInfo* entry) { OwnerForm->PreviewFile(entry, false); }
void TFaxCoverMediator::ModifyFile(VelmGrid::TVedavoGrid*, TVelmFileInfo* entry) { OwnerForm->PreviewFile(entry, true); }

// Images have no preview, so viewing is refused before the shared rules are asked.
bool TFaxCoverImagesMediator::CanPerformCommand(VelmGrid::TVedavoGrid* grid, TVelmFileCommand command, TVelmFileInfo* entry) {
  return command != fcView && TFaxCoverMediator::CanPerformCommand(grid, command, entry);
}

// ---- Window

namespace faxcoverpages {
QLabel* MakeLink(const QString& text, QWidget* parent) {
  auto* l = new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(text), parent);
  l->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  return l;
}
QLabel* MakeDivider(const QString& text, QWidget* parent) {
  auto* l = new QLabel(QStringLiteral("<b>%1</b>").arg(text), parent);
  return l;
}
}  // namespace faxcoverpages

TfrmFaxCoverPage::TfrmFaxCoverPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TfrmFaxCoverPage"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Fax Cover Pages"));
  resize(560, 520);
  // Looked up once here; the View command uses this stored answer for the window's whole life.
  FFaxDLLAvailable = FaxCoverDllPresent();
  ReadFormPlacement(this, true);

  pcMain = new QTabWidget(this);
  auto* tsTemplates = new QWidget;
  TemplatesFrame = new TframeFileList(tsTemplates);
  TemplatesFrame->setObjectName(QStringLiteral("TemplatesFrame"));
  TemplatesFrame->FilesGrid->Columns()->AllItems(0)->SetHeaderCaption(QStringLiteral("Templates"));
  TemplatesFrame->OpenFilter = QStringLiteral("HTML Files (*.htm *.html);;All files (*)");
  TemplatesFrame->SaveFilter = QStringLiteral("HTML File (*.html)");
  TemplatesFrame->actModify->setToolTip(QStringLiteral("Modify file"));
  (new QVBoxLayout(tsTemplates))->addWidget(TemplatesFrame);
  pcMain->addTab(tsTemplates, QStringLiteral("Templates"));

  auto* tsResources = new QWidget;
  CompanyAddressMemo = new QPlainTextEdit(tsResources);
  CompanyAddressMemo->setObjectName(QStringLiteral("CompanyAddressMemo"));
  CompanyAddressMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  CompanyAddressMemo->setMaximumHeight(80);
  imgLogo = new QLabel(tsResources);
  imgLogo->setObjectName(QStringLiteral("imgLogo"));
  imgLogo->setFixedSize(faxcoverpages::kLogoSize);
  imgLogo->setAlignment(Qt::AlignCenter);
  lblClear = faxcoverpages::MakeLink(QStringLiteral("Clear"), tsResources);
  lblOpen = faxcoverpages::MakeLink(QStringLiteral("Open..."), tsResources);
  lblSaveAs = faxcoverpages::MakeLink(QStringLiteral("Save as..."), tsResources);
  ImagesFrame = new TframeFileList(tsResources);
  ImagesFrame->setObjectName(QStringLiteral("ImagesFrame"));
  ImagesFrame->FilesGrid->Columns()->AllItems(0)->SetHeaderCaption(QStringLiteral("Images"));
  // Copy, view and modify make sense for templates only, so the image list hides these actions.
  for (QAction* a : {ImagesFrame->actCopy, ImagesFrame->actView, ImagesFrame->actModify}) a->setVisible(false);
  ImagesFrame->OpenFilter = QStringLiteral("Graphic files (*.png *.jpg *.jpeg);;JPEG files (*.jpg *.jpeg);;PNG files (*.png);;All files (*)");
  ImagesFrame->SaveFilter = QStringLiteral("All files (*)");
  auto* res = new QVBoxLayout(tsResources);
  res->addWidget(faxcoverpages::MakeDivider(QStringLiteral("Company Address"), tsResources));
  res->addWidget(CompanyAddressMemo);
  res->addWidget(faxcoverpages::MakeDivider(QStringLiteral("Logo Image"), tsResources));
  auto* logoRow = new QHBoxLayout;
  logoRow->addWidget(imgLogo);
  auto* links = new QVBoxLayout;
  for (QLabel* l : {lblClear, lblOpen, lblSaveAs}) links->addWidget(l);
  links->addStretch();
  logoRow->addLayout(links);
  logoRow->addStretch();
  res->addLayout(logoRow);
  res->addWidget(faxcoverpages::MakeDivider(QStringLiteral("Custom Images"), tsResources));
  res->addWidget(ImagesFrame, 1);
  pcMain->addTab(tsResources, QStringLiteral("Resources"));

  btnHelp = new QPushButton(QStringLiteral("Help"), this);
  btnCloseCancel = new QPushButton(QStringLiteral("&Close"), this);
  btnApply = new QPushButton(QStringLiteral("&Apply"), this);
  btnApply->setEnabled(false);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnHelp);
  buttons->addStretch();
  buttons->addWidget(btnCloseCancel);
  buttons->addWidget(btnApply);
  auto* main = new QVBoxLayout(this);
  main->addWidget(pcMain, 1);
  main->addLayout(buttons);

  connect(btnApply, &QPushButton::clicked, this, [this] { Apply(); });
  connect(btnCloseCancel, &QPushButton::clicked, this, [this] { CloseCancelClick(); });
  // LoadFormData sets the memo's text itself; without the check that would refresh the buttons
  // halfway through a load, against a partly loaded state.
  connect(CompanyAddressMemo, &QPlainTextEdit::textChanged, this, [this] {
    if (!FLoadingData) UpdateApplyAndClose();
  });
  connect(lblOpen, &QLabel::linkActivated, this, [this] {
    if (FLoadingData || !lblOpen->isEnabled()) return;
    QFileDialog d(this, QString(), QString(), QStringLiteral("JPEG files (*.jpg *.jpeg);;PNG files (*.png)"));
    d.setFileMode(QFileDialog::ExistingFile);
    if (qtvcl::DialogRunner::ExecModal(&d) == QDialog::Accepted && !d.selectedFiles().isEmpty()) SelectNewLogo(d.selectedFiles().first());
  });
  connect(lblClear, &QLabel::linkActivated, this, [this] { ClearLogo(); });
  connect(lblSaveAs, &QLabel::linkActivated, this, [this] {
    if (!lblSaveAs->isEnabled()) return;
    // Proposes "Logo" with the extension of the stored or chosen file, for example "Logo.png",
    // because the long internal name means nothing to the user.
    const QString proposed = QStringLiteral("Logo") +
                             (QFileInfo(FLogoFileInfo->NewVelmFileName()).suffix().isEmpty()
                                  ? QString()
                                  : QLatin1Char('.') + QFileInfo(FLogoFileInfo->NewVelmFileName()).suffix());
    QFileDialog d(this, QString(), proposed, QStringLiteral("All files (*)"));
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.selectFile(proposed);
    if (qtvcl::DialogRunner::ExecModal(&d) == QDialog::Accepted && !d.selectedFiles().isEmpty()) SaveLogo(d.selectedFiles().first());
  });

  // Every file error of the three areas reaches the administrator (shown after the operation).
  FRWTemplatesWrapper = std::make_unique<TStreamerDirectoryWrapper>(kAreaFaxCovTemplates);
  FROTemplatesWrapper = std::make_unique<TStreamerDirectoryWrapper>(kAreaFaxCovTemplatesRO);
  FImagesWrapper = std::make_unique<TStreamerDirectoryWrapper>(kAreaFaxCovImages);
  for (TFlatDirectoryWrapper* w : {FRWTemplatesWrapper.get(), FROTemplatesWrapper.get(), FImagesWrapper.get()})
    w->OnFileError = [this](const QString& m) { FFileErrors << m; };
  // An empty entry has to exist before the list callbacks below are set, since EnDisableControls
  // and Changed dereference it without a check.
  FLogoFileInfo = std::make_unique<TFaxCoverLogoFileInfo>(QString(), FImagesWrapper.get());

  FHTMLFilesList = std::make_unique<TVelmFilesList>();
  FHTMLFilesList->SetWrappers(FRWTemplatesWrapper.get(), {FROTemplatesWrapper.get()});
  TemplatesFrame->OnListChanged = [this] { EnDisableControls(); };
  TemplatesFrame->SetMediator(new TFaxCoverMediator(FHTMLFilesList.get(), VelmGrid::TVedavoGridMediatorDataState::pvdsInvalid, this), true);

  FImageFilesList = std::make_unique<TVelmFilesList>();
  // Keeps logo files out of the custom image list and remembers the first one met as the stored
  // logo. A second logo file is hidden from the list as well but does not replace the first. Set
  // before the wrappers so that every load passes through it.
  FImageFilesList->OnAcceptVelmFile = [this](TVelmFilesList*, const QString& name, bool& accept) {
    if (!IsVelmLogoFileName(name)) return;
    accept = false;
    if (FLogoFileNameOnVelm.isEmpty()) FLogoFileNameOnVelm = name;
  };
  FImageFilesList->SetWrappers(FImagesWrapper.get(), {});
  ImagesFrame->OnListChanged = [this] { EnDisableControls(); };
  ImagesFrame->SetMediator(new TFaxCoverImagesMediator(FImageFilesList.get(), VelmGrid::TVedavoGridMediatorDataState::pvdsInvalid, this), true);

  qtvcl::MessageBus::RegisterWindow(this);
  // Comes last: it needs both mediators, the wrappers and the logo entry.
  LoadFormData();
}

// The frames are child widgets and are destroyed by QWidget's destructor, after this class's
// members are gone. Their mediators, which point at the lists, are therefore detached before the
// lists are reset. The wrappers go last, as lists and logo entry were given plain pointers to
// them.
TfrmFaxCoverPage::~TfrmFaxCoverPage() {
  ClosePreviews();
  SaveFormPlacement(this);
  TemplatesFrame->SetMediator(nullptr, false);
  ImagesFrame->SetMediator(nullptr, false);
  FHTMLFilesList.reset();
  FImageFilesList.reset();
  FLogoFileInfo.reset();
}

// Read afresh on each call, so a change of the logged-in user takes effect with the next
// EnDisableControls.
bool TfrmFaxCoverPage::HasEditRights() const { return Globals().CurrLogUsrAdminProfile.CanModify(faxcoverpages::kRightFaxCoverPages); }

// One form of line ending for comparing in Changed, for storing and for the preview job, so that
// line ends alone do not count as an edit.
QString TfrmFaxCoverPage::MemoText() const {
  return CompanyAddressMemo->toPlainText().replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

void TfrmFaxCoverPage::ReportFileErrors() {
  if (FFileErrors.isEmpty()) return;
  // The list is copied and cleared before the dialog opens; an error that arrives while it is
  // shown is then kept for the next report instead of being lost.
  const QStringList errors = FFileErrors;
  FFileErrors.clear();
  ShowErrorDlg(errors.join(QLatin1Char('\n')));
}

// Replaces the window's state with the stored one and drops pending edits. Both grids are marked
// invalid while their entries are exchanged and valid again afterwards, also when a DLL error cut
// the load short, so the window stays usable.
void TfrmFaxCoverPage::LoadFormData() {
  FLoadingData = true;
  auto* tm = TemplatesFrame->Mediator();
  auto* im = ImagesFrame->Mediator();
  tm->SetDataState(VelmGrid::TVedavoGridMediatorDataState::pvdsInvalid);
  im->SetDataState(VelmGrid::TVedavoGridMediatorDataState::pvdsInvalid);
  try {
    TemplatesFrame->ReloadData(true);
    // Must be cleared before the image list reloads, because the reload's accept callback fills it
    // only while it is empty. Otherwise the name from the previous load would stay.
    FLogoFileNameOnVelm.clear();
    ImagesFrame->ReloadData(true);
    QString address;
    if (const KDB_Settings::TFaxCoverSettings* s = KDB_Settings::SettingsModule().fax_cover()) {
      if (s->logo_type != TFaxCoverLogoType::fclLocalFile) FLogoFileNameOnVelm.clear();  // a stored file is ignored
      address = s->company_addr;
    }
    CompanyAddressMemo->setPlainText(address);
    // Built anew, so a chosen but unsaved logo or a pending deletion is forgotten.
    FLogoFileInfo = std::make_unique<TFaxCoverLogoFileInfo>(FLogoFileNameOnVelm, FImagesWrapper.get());
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
  tm->SetDataState(VelmGrid::TVedavoGridMediatorDataState::pvdsValid);
  im->SetDataState(VelmGrid::TVedavoGridMediatorDataState::pvdsValid);
  TemplatesFrame->FilesGrid->UpdateRowCount();
  ImagesFrame->FilesGrid->UpdateRowCount();
  TemplatesFrame->FilesGrid->Sort();
  ImagesFrame->FilesGrid->Sort();
  // Reset after reloading and sorting, so nothing done during the load leaves the frames marked as
  // modified.
  TemplatesFrame->SetModified(false);
  ImagesFrame->SetModified(false);
  // Ends before the controls are refreshed. ShowLogo may add a download error, which is why
  // ReportFileErrors stands at the very end.
  FLoadingData = false;
  ShowLogo();
  TemplatesFrame->EnDisableControls();
  ImagesFrame->EnDisableControls();
  EnDisableControls();
  ReportFileErrors();
}

void TfrmFaxCoverPage::DrawNoLogo() {
  const QSize size = imgLogo->size();
  QImage img(size, QImage::Format_RGB888);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::red, 2));
  const int h = size.height(), w = size.width();
  // With the label's 220 x 120 pixels the diameter is 120 / 2 - 6 = 54. The circle starts at x =
  // (220 - 54) / 2 = 83, y = 3 and ends at y = 57, just above the text, which begins at y = 60.
  const int d = h / 2 - 6;
  const QRectF circle((w - d) / 2.0, 3, d, d);
  p.drawEllipse(circle);
  const QPointF c = circle.center();
  const double r = d / 2.0;
  // In image coordinates y grows downwards, so 135 degrees is the lower left point of the circle
  // and -45 degrees the upper right one; the line between them is the stroke of the "no" sign.
  const double a1 = 135 * M_PI / 180, a2 = -45 * M_PI / 180;
  p.drawLine(QPointF(c.x() + r * std::cos(a1), c.y() + r * std::sin(a1)), QPointF(c.x() + r * std::cos(a2), c.y() + r * std::sin(a2)));
  const QString text = QStringLiteral(" <No logo uploaded>");
  const int tw = p.fontMetrics().horizontalAdvance(text);
  p.drawText(QRect((w - tw) / 2, h / 2, tw, p.fontMetrics().height()), Qt::AlignLeft | Qt::AlignTop, text);
  p.end();
  FLogoPicture = img;
  imgLogo->setPixmap(QPixmap::fromImage(img));
}

void TfrmFaxCoverPage::ShowLogo() {
  // Only a stored logo has to be fetched. A newly chosen one is already a local file, and an entry
  // without name has nothing to download.
  if (FLogoFileInfo->Status() == fsExisting && !FLogoFileInfo->NewVelmFileName().isEmpty()) FLogoFileInfo->DownloadFileToTemp();
  const QString local = FLogoFileInfo->CurrentLogoType() == TFaxCoverLogoType::fclLocalFile ? FLogoFileInfo->LocalFileNameNoFetch() : QString();
  QImage img;
  // The picture's format follows the lower-cased extension.
  if (!local.isEmpty() && QFileInfo::exists(local) && img.load(local, QFileInfo(local).suffix().toLower().toLatin1().constData())) {
    // The full-size picture is kept for LogoPicture; only the label gets the scaled one.
    FLogoPicture = img;
    imgLogo->setPixmap(QPixmap::fromImage(img.scaled(imgLogo->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    return;
  }
  DrawNoLogo();
}

// Compares the memo with the current settings rather than with a remembered text, so typing a
// change and undoing it counts as unchanged. With no settings record the address is compared with
// an empty string.
bool TfrmFaxCoverPage::Changed() const {
  if (TemplatesFrame->Modified() || ImagesFrame->Modified()) return true;
  const KDB_Settings::TFaxCoverSettings* s = KDB_Settings::SettingsModule().fax_cover();
  if (MemoText() != (s ? s->company_addr : QString())) return true;
  const TVelmFileStatus st = FLogoFileInfo->Status();
  return st == fsNew || st == fsDeleted || st == fsReplaced;
}

void TfrmFaxCoverPage::UpdateApplyAndClose() {
  const bool changed = Changed();
  // Enabled only for changes the user may store. PreviewFile reads this button's state to find out
  // whether something must be applied first, so both conditions matter there too.
  btnApply->setEnabled(changed && HasEditRights());
  btnCloseCancel->setText(changed ? QStringLiteral("&Cancel") : QStringLiteral("&Close"));
}

void TfrmFaxCoverPage::EnDisableControls() {
  const bool rights = HasEditRights();
  setWindowTitle(GetFormCaption(QStringLiteral("Fax Cover Pages"), rights));
  UpdateApplyAndClose();
  // A logo marked for deletion no longer counts, which disables "Clear" and "Save as..." right
  // after clearing.
  const bool hasLogo = FLogoFileInfo->Status() != fsDeleted && FLogoFileInfo->CurrentLogoType() == TFaxCoverLogoType::fclLocalFile;
  lblOpen->setEnabled(rights);
  lblClear->setEnabled(rights && hasLogo);
  lblSaveAs->setEnabled(rights && hasLogo);
  CompanyAddressMemo->setEnabled(rights);
  TemplatesFrame->SetReadOnly(!rights);
  ImagesFrame->SetReadOnly(!rights);
  TemplatesFrame->EnDisableControls();
  ImagesFrame->EnDisableControls();
}

void TfrmFaxCoverPage::SelectNewLogo(const QString& localFile) {
  if (FLoadingData || !HasEditRights()) return;
  FLogoFileInfo->Replace(localFile);
  // Set after Replace so that the entry is stored under the fixed logo name and not under the name
  // of the chosen file.
  FLogoFileInfo->SetNewVelmFileName(GetVelmLogoFileName(localFile));
  // Makes Changed report true through the image frame as well; the mark stays until the next load,
  // even if the new logo is cleared again.
  ImagesFrame->SetModified(true);
  if (ImagesFrame->FilesGrid->DataRowCount() > 0) ImagesFrame->FilesGrid->SetSelectionAndCurrentCell(0, 0);
  EnDisableControls();
  ShowLogo();
}

void TfrmFaxCoverPage::ClearLogo() {
  if (FLoadingData || !lblClear->isEnabled()) return;
  // Nothing is deleted on the system yet; the entry only changes its state, and SaveFormData
  // carries it out.
  FLogoFileInfo->SetNoLogo();
  DrawNoLogo();
  EnDisableControls();
}

bool TfrmFaxCoverPage::SaveLogo(const QString& destination) {
  if (FLogoFileInfo->CurrentLogoType() != TFaxCoverLogoType::fclLocalFile) return false;
  int answer = mrYesToAll;  // the save dialog asked about overwriting
  const bool ok = FLogoFileInfo->Download(destination, answer);
  ReportFileErrors();
  return ok;
}

// Works in a fixed order: old logo file, new logo file, settings transaction, then the pending
// changes of both lists. A failure in the deletion or the transaction returns false before the
// lists are saved. The settings come after the upload because they may name only a logo that was
// really stored.
bool TfrmFaxCoverPage::SaveFormData() {
  TFaxCoverLogoFileInfo* logo = FLogoFileInfo.get();
  const TVelmFileStatus st = logo->Status();
  if (!logo->CurVelmFileName().isEmpty() && (st == fsDeleted || st == fsReplaced)) {
    // A failed deletion stops the save only if the file is still there; a file that had already
    // gone is as good as deleted.
    if (!logo->DeleteFromVelm() && FImagesWrapper->DoesFileExist(logo->CurVelmFileName())) return false;  // the stored logo stays
  }
  if (!logo->NewVelmFileName().isEmpty() && (st == fsNew || st == fsReplaced)) {
    // Upload errors reach the window only through the wrapper's callback, so a grown error list is
    // the sign that this upload failed.
    const int before = FFileErrors.size();
    logo->UploadToVelm();
    // The image list reloads after an upload of its area, which would drop its pending changes:
    // it reloads after its own save below.
    auto reload = std::move(FImagesWrapper->OnUploadEnd);
    FImagesWrapper->OnUploadEnd = nullptr;
    FImagesWrapper->StartUpload();
    FImagesWrapper->OnUploadEnd = std::move(reload);
    if (FFileErrors.size() != before) logo->SetNoLogo();  // not stored: the settings name no logo
  }
  try {
    TransactionDescription t = StartTransaction();
    try {
      // Edits go to a clone, so the settings in use do not change if the transaction is abandoned.
      std::unique_ptr<KDB_Settings::TFaxCoverSettings> fc(KDB_Settings::SettingsModule().Clone_fax_cover());
      // A logo given by URL (which this window never writes) stays as it is unless a file was chosen.
      const bool keepURL = fc && fc->logo_type == TFaxCoverLogoType::fclURL && logo->Status() == fsExisting &&
                           logo->NewVelmFileName().isEmpty();
      if (fc) {
        if (!keepURL) {
          // For a local logo, logo_url holds the name of the stored file. It is rewritten only for
          // a new or replaced logo; an unchanged one keeps its entry. Example: replacing a .jpg by
          // a .png sets the type to fclLocalFile and the field to the prefix plus ".png".
          fc->logo_type = logo->CurrentLogoType();
          if (fc->logo_type == TFaxCoverLogoType::fclNone)
            fc->logo_url.clear();
          else if (logo->Status() == fsNew || logo->Status() == fsReplaced)
            fc->logo_url = logo->NewVelmFileName();
        }
        fc->company_addr = MemoText();
        KDB_Settings::SettingsModule().QueueForUpdate(t, {fc.get()});
      }
    } catch (const EVelmDllException&) {
      AbandonTransaction();
      throw;
    }
    CommitTransaction();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
    return false;
  }
  TemplatesFrame->SaveData();
  ImagesFrame->SaveData();
  return true;
}

void TfrmFaxCoverPage::Apply() {
  if (!HasEditRights()) return;
  // The result is not needed: the load that follows shows what is stored after success and failure
  // alike, and reports the file errors collected while saving.
  SaveFormData();
  LoadFormData();
}

void TfrmFaxCoverPage::CloseCancelClick() {
  if (!Changed()) {
    close();
    return;
  }
  // With pending changes the button acts as Cancel: it restores the stored state and leaves the
  // window open. A second click then finds no changes and closes.
  if (DiscardConfirmed()) LoadFormData();
}

void TfrmFaxCoverPage::closeEvent(QCloseEvent* e) {
  if (Changed() && !DiscardConfirmed()) {
    e->ignore();
    return;
  }
  // Previews live in the main window's frame and are not children of this window, so they would
  // stay open without this.
  ClosePreviews();
  e->accept();
}

bool TfrmFaxCoverPage::event(QEvent* e) {
  if (e->type() != qtvcl::BusMessageEvent::EventType()) return QWidget::event(e);
  // Another user may have other rights, so the controls are set again; entered data is kept. All
  // bus messages count as handled here, whether or not they are used.
  if (static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg == VELM_ADMIN_RELOGIN) EnDisableControls();
  return true;
}

std::vector<TfrmFaxCoverPreview*> TfrmFaxCoverPage::Previews() const {
  std::vector<TfrmFaxCoverPreview*> out;
  for (const QPointer<TfrmFaxCoverPreview>& p : FPreviews)
    if (p && p->isVisible()) out.push_back(p);  // a closed one waits for its deletion
  return out;
}

void TfrmFaxCoverPage::ClosePreviews() {
  for (QPointer<TfrmFaxCoverPreview>& p : FPreviews)
    if (p) p->close();
  FPreviews.clear();
}

void TfrmFaxCoverPage::DeletingTemplate(TVelmFileInfo* entry) {
  if (!entry) return;
  // The read-only flag goes with the name, since the two template areas can each hold a file of
  // the same name. Closing a preview does not touch this vector, so the loop may go on.
  for (QPointer<TfrmFaxCoverPreview>& p : FPreviews)
    if (p) p->DeletingTemplate(entry->NewVelmFileName(), entry->ReadOnly());
}

namespace faxcoverpages {
// A copy of `source` in the preview's own folder (the list's entries and their temporary copies
// go away whenever the list reloads); empty when it cannot be made.
QString CopyForPreview(const QString& source, const QString& folder, const QString& name) {
  // The name becomes part of a path in the folder, and image names come from the template's own
  // text, so a name that is not a plain file name gives no copy.
  if (source.isEmpty() || !TFlatDirectoryWrapper::IsPlainFileName(name)) return QString();
  const QString dest = QDir(folder).filePath(name);
  // QFile::copy refuses to overwrite, so an earlier copy of the same name has to go first.
  QFile::remove(dest);
  return QFile::copy(source, dest) ? dest : QString();
}
}  // namespace faxcoverpages

void TfrmFaxCoverPage::PreviewFile(TVelmFileInfo* entry, bool modifyTab) {
  if (!entry) return;
  // The preview should show stored data, so pending changes are applied first or the command ends.
  if (btnApply->isEnabled()) {
    if (VelmMessageDlg(this, QStringLiteral("Warning"),
                       QStringLiteral("You should apply the changes you made before proceeding.\nDo you want to apply them now?"),
                       mtInformation, mbOK | mbCancel, 0) != mrOk)
      return;
    // Taken before Apply, which reloads the list and may destroy the entry; afterwards the pointer
    // is found again by name.
    const QString name = entry->NewVelmFileName();
    Apply();
    entry = FHTMLFilesList->FindVelmFile(name, true);
    if (!entry || btnApply->isEnabled()) return;  // gone, or the save failed
  }
  // Entries of the image area end here; only files of the two template areas can be previewed.
  if (entry->Wrapper() != FRWTemplatesWrapper.get() && entry->Wrapper() != FROTemplatesWrapper.get()) return;

  // The preview works on copies of its own in a folder it owns.
  auto* preview = new TfrmFaxCoverPreview;
  auto* folder = new QTemporaryDir;
  // QTemporaryDir removes its folder when deleted. The destroyed signal comes after the preview's
  // own destructor has stopped its render thread, so no thread is still reading the copies.
  connect(preview, &QObject::destroyed, [folder] { delete folder; });
  TFaxCoverPreviewJob job;
  job.TemplateName = entry->NewVelmFileName();
  const QString local = entry->LocalFileName();
  const bool own = !entry->LocalIsTemp() && !local.isEmpty();  // the administrator's own file
  job.TemplateLocalPath = own ? local : faxcoverpages::CopyForPreview(local, folder->path(), job.TemplateName);
  job.LogoLocalPath = faxcoverpages::CopyForPreview(FLogoFileInfo->GetLocalFileName(), folder->path(),
                                                    QStringLiteral("logo.") + QFileInfo(FLogoFileInfo->NewVelmFileName()).suffix());
  if (!job.TemplateLocalPath.isEmpty()) {
    TFaxCoverRenderer r;
    for (const QString& image : r.ReadTemplate(job.TemplateLocalPath).requiredImages)
      if (TVelmFileInfo* i = FImageFilesList->FindVelmFile(image, true)) {
        // The job is keyed by the name used in the template, while the copy gets a prefix: an
        // image called "logo.png" becomes "image-logo.png" and cannot overwrite the logo's copy.
        // Images that are not in the list are left out of the job.
        const QString copy = faxcoverpages::CopyForPreview(i->LocalFileName(), folder->path(), QStringLiteral("image-") + image);
        if (!copy.isEmpty()) job.Images[image] = copy;
      }
  }
  const KDB_Settings::TCompanyAddress* a = KDB_Settings::SettingsModule().company_addr();
  const QString phone = a ? a->MainPhoneNum : QString(), company = a ? a->CompanyName : QString();
  // Sender and recipient are sample values; the stored company data serves for both sides.
  job.SenderName = QStringLiteral("Velm Administrator");
  job.SenderPhone = job.SenderFax = phone;
  job.CompanyName = company;
  job.CompanyAddr = MemoText();
  job.RecipientName = QStringLiteral("Velm User");
  job.RecipientPhone = job.RecipientFax = phone;
  job.RecipientCompany = company;
  ReportFileErrors();

  // These fields and OnUpload must be set before ShowAndRun, which copies LocalFileIsOwn as the
  // state that Cancel returns to.
  preview->ReadOnly = entry->ReadOnly();
  preview->LocalFileIsOwn = own;
  QPointer<TfrmFaxCoverPage> self(this);
  preview->OnUpload = [self](const QString& path, const QString& name) {
    // The pointer turns null when the window is destroyed, so a preview that is still alive then
    // uploads nothing.
    if (!self) return;
    self->FRWTemplatesWrapper->AddFileToUploadQueue(path, name);
    self->FRWTemplatesWrapper->StartUpload();  // the template list reloads after it
    self->ReportFileErrors();
  };
  // Drops the entries of previews already deleted, so the list does not grow with each preview
  // opened.
  FPreviews.erase(std::remove_if(FPreviews.begin(), FPreviews.end(), [](const QPointer<TfrmFaxCoverPreview>& p) { return p.isNull(); }),
                  FPreviews.end());
  FPreviews.push_back(preview);
  qtvcl::MdiFrame::AddChild(preview, false);  // a new child of the main window's frame each time
  preview->ShowAndRun(job, modifyTab);
}
