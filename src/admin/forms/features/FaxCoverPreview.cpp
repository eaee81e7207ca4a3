/*
 * Shows one cover template as a rendered page and as editable HTML. StartPreviewProducer hands the
 * job to a worker thread, whose finished signal brings the result to ShowFaxPreview on the GUI
 * thread, and Rescale then fits the picture. FSomethingChanged marks unsaved edits: FlushHTMLCode
 * writes them to a file before they are rendered or uploaded. FJob.TemplateLocalPath is the file
 * in use, while FStoredPath keeps the version that Cancel returns to. FSilent is above zero while
 * the code itself changes controls, so the handlers do not take that for user input.
 */
#include "FaxCoverPreview.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "common/FormUtils.h"
#include "common/VelmIni.h"
#include "core/MessageDlg.h"
#include "grid/DisplayControls.h"
#include "qtvcl/DialogRunner.h"
#include "qtvcl/IniFile.h"

namespace faxcoverpreview {
// The order must match TScaleMode, because the combo box index is cast to the enum and back. The
// text is also what the ini file keeps, so after renaming an entry a saved choice is no longer
// found and 50% is used.
const char* const kScaleNames[] = {"25%", "33%", "50%", "100%", "200%", "Fit in Window", "Fit Width", "Real Size"};
const char* const kSection = "TfrmFaxCoverPreview";
}  // namespace faxcoverpreview

TfrmFaxCoverPreview::TfrmFaxCoverPreview(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TfrmFaxCoverPreview"));
  setAttribute(Qt::WA_DeleteOnClose);
  resize(640, 560);
  pcMain = new QTabWidget(this);
  tsPreview = new QWidget;
  tsCode = new QWidget;
  pcMain->addTab(tsPreview, QStringLiteral("Preview"));
  pcMain->addTab(tsCode, QStringLiteral("HTML Code"));

  FitInWindowButton = new QToolButton(tsPreview);
  FitInWindowButton->setText(QStringLiteral("Fit"));
  FitInWindowButton->setToolTip(QStringLiteral("Fit in Window"));
  FitWidthButton = new QToolButton(tsPreview);
  FitWidthButton->setText(QStringLiteral("Width"));
  FitWidthButton->setToolTip(QStringLiteral("Fit Width"));
  ActualPixelsButton = new QToolButton(tsPreview);
  ActualPixelsButton->setText(QStringLiteral("1:1"));
  ActualPixelsButton->setToolTip(QStringLiteral("Actual Pixels (100%)"));
  for (QToolButton* b : {FitInWindowButton, FitWidthButton, ActualPixelsButton}) b->setCheckable(true);
  btnPageSetup = new QPushButton(QStringLiteral("&Page Setup"), tsPreview);
  cbZoom = new QComboBox(tsPreview);
  for (const char* n : faxcoverpreview::kScaleNames) cbZoom->addItem(QLatin1String(n));
  cbZoom->setMaxVisibleItems(9);
  PreviewBox = new QScrollArea(tsPreview);
  PreviewImage = new QLabel;
  // The label stretches its pixmap, so zooming only resizes the label and the picture itself is
  // never resampled.
  PreviewImage->setScaledContents(true);
  PreviewBox->setWidget(PreviewImage);
  PreviewBox->setAlignment(Qt::AlignCenter);
  // The fitting modes follow the visible area: the window's size and the warnings shown or hidden.
  PreviewBox->viewport()->installEventFilter(this);
  lblError = new QLabel(tsPreview);
  lblError->setAlignment(Qt::AlignCenter);
  lblError->setWordWrap(true);
  WarningsSplitter = new QSplitter(Qt::Vertical, tsPreview);
  WarningsSplitter->setChildrenCollapsible(false);
  auto* page = new QWidget(WarningsSplitter);
  auto* pl = new QVBoxLayout(page);
  pl->setContentsMargins(0, 0, 0, 0);
  pl->addWidget(PreviewBox, 1);
  pl->addWidget(lblError, 1);
  WarningsPanel = new QWidget(WarningsSplitter);
  WarningsListBox = new QListWidget(WarningsPanel);
  auto* wl = new QVBoxLayout(WarningsPanel);
  wl->setContentsMargins(0, 0, 0, 0);
  auto* divider = new VelmGrid::TVelmDivider(WarningsPanel);
  divider->SetCaption(QStringLiteral("Warnings"));
  divider->setFixedHeight(divider->TopMargin() + divider->CaptionLabel()->height() + 2);
  wl->addWidget(divider);
  wl->addWidget(WarningsListBox);
  // Extra height goes to the page; the warnings keep theirs.
  WarningsSplitter->setStretchFactor(0, 1);
  WarningsSplitter->setStretchFactor(1, 0);
  WarningsSplitter->setSizes({440, 110});
  auto* bar = new QHBoxLayout;
  for (QToolButton* b : {FitInWindowButton, FitWidthButton, ActualPixelsButton}) bar->addWidget(b);
  bar->addWidget(btnPageSetup);
  bar->addStretch();
  bar->addWidget(new QLabel(QStringLiteral("Zoom:"), tsPreview));
  bar->addWidget(cbZoom);
  auto* pv = new QVBoxLayout(tsPreview);
  pv->addLayout(bar);
  pv->addWidget(WarningsSplitter, 1);

  mCode = new QPlainTextEdit(tsCode);
  mCode->setObjectName(QStringLiteral("mCode"));
  mCode->setLineWrapMode(QPlainTextEdit::NoWrap);
  lblCurrentLine = new QLabel(QStringLiteral("Current Position:  0"), tsCode);
  aOpen = new QAction(QStringLiteral("Open..."), this);
  aExport = new QAction(QStringLiteral("Export..."), this);
  aFind = new QAction(QStringLiteral("&Find..."), this);
  aFind->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
  // Ctrl+F belongs to the editor and does not act while the focus is on the Preview tab.
  aFind->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  mCode->addAction(aFind);
  auto* codeBar = new QHBoxLayout;
  for (QAction* a : {aOpen, aExport, aFind}) {
    auto* b = new QToolButton(tsCode);
    b->setDefaultAction(a);
    codeBar->addWidget(b);
  }
  codeBar->addStretch();
  auto* cv = new QVBoxLayout(tsCode);
  cv->addLayout(codeBar);
  cv->addWidget(mCode, 1);
  cv->addWidget(lblCurrentLine);

  btnHelp = new QPushButton(QStringLiteral("Help"), this);
  btnHelp->setObjectName(QStringLiteral("btnHelp"));
  btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnOK->setDefault(true);
  btnCloseCancel = new QPushButton(QStringLiteral("&Close"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnHelp);
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCloseCancel);
  auto* main = new QVBoxLayout(this);
  main->addWidget(pcMain, 1);
  main->addLayout(buttons);

  // A click toggles a checkable button by itself; SetScaleMode then sets all three to match the
  // mode, so clicking the active button leaves it pressed.
  connect(FitInWindowButton, &QToolButton::clicked, this, [this] { SetScaleMode(smFitInWindow); });
  connect(FitWidthButton, &QToolButton::clicked, this, [this] { SetScaleMode(smFitWidth); });
  connect(ActualPixelsButton, &QToolButton::clicked, this, [this] { SetScaleMode(sm100); });
  // The activated signal comes from user choices only, so the setCurrentIndex call in SetScaleMode
  // does not lead back here.
  connect(cbZoom, &QComboBox::activated, this, [this](int i) { SetScaleMode(TScaleMode(i)); });
  connect(btnPageSetup, &QPushButton::clicked, this, [this] { PageSetupClick(); });
  connect(mCode, &QPlainTextEdit::textChanged, this, [this] {
    // Text set by the code under FSilent, or while the editor is locked, is no edit. OpenHTMLFile
    // deliberately goes without FSilent, so a loaded file counts as one.
    if (FSilent == 0 && !mCode->isReadOnly()) {
      FSomethingChanged = true;
      EnDisableControls();
    }
    // Block numbers start at 0, the lines shown at 1.
    lblCurrentLine->setText(QStringLiteral("Current Line: %1").arg(mCode->textCursor().blockNumber() + 1));
  });
  connect(mCode, &QPlainTextEdit::cursorPositionChanged, this,
          [this] { lblCurrentLine->setText(QStringLiteral("Current Line: %1").arg(mCode->textCursor().blockNumber() + 1)); });
  connect(pcMain, &QTabWidget::currentChanged, this, [this](int i) {
    // Going back to the page after an edit renders the edited text. It has to be written out
    // first, since the producer receives the job with its file path and not the editor's content.
    if (FSilent == 0 && pcMain->widget(i) == tsPreview && FSomethingChanged) {
      FlushHTMLCode();
      StartPreviewProducer();
    }
  });
  connect(btnOK, &QPushButton::clicked, this, [this] { OKClick(); });
  connect(aOpen, &QAction::triggered, this, [this] {
    if (mCode->isReadOnly()) return;
    QFileDialog d(this, QString(), QString(), QStringLiteral("HTML Files (*.html *html)"));
    d.setFileMode(QFileDialog::ExistingFile);
    if (qtvcl::DialogRunner::ExecModal(&d) == QDialog::Accepted && !d.selectedFiles().isEmpty()) OpenHTMLFile(d.selectedFiles().first());
  });
  connect(aExport, &QAction::triggered, this, [this] {
    QFileDialog d(this, QString(), QString(), QStringLiteral("HTML File (*.html)"));
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setDefaultSuffix(QStringLiteral("html"));
    if (qtvcl::DialogRunner::ExecModal(&d) == QDialog::Accepted && !d.selectedFiles().isEmpty()) ExportHTMLFile(d.selectedFiles().first());
  });
  connect(aFind, &QAction::triggered, this, [this] {
    QDialog d(this);
    d.setObjectName(QStringLiteral("FaxCoverFind"));
    d.setWindowTitle(QStringLiteral("Find"));
    auto* edit = new QLineEdit(&d);
    edit->setObjectName(QStringLiteral("edFind"));
    auto* matchCase = new QCheckBox(QStringLiteral("Match case"), &d);
    matchCase->setObjectName(QStringLiteral("chbMatchCase"));
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    box->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Find Next"));
    connect(box, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    auto* l = new QVBoxLayout(&d);
    l->addWidget(edit);
    l->addWidget(matchCase);
    l->addWidget(box);
    if (qtvcl::DialogRunner::ExecModal(&d) == QDialog::Accepted && !edit->text().isEmpty())
      FindText(edit->text(), matchCase->isChecked(), true);
  });
  connect(btnCloseCancel, &QPushButton::clicked, this, [this] { CloseCancelClick(); });
  ReadFormPlacement(this, false);
}

TfrmFaxCoverPreview::~TfrmFaxCoverPreview() {
  // The producer is a child of this window, and destroying a QThread that still runs ends the
  // program; it is stopped before anything else.
  StopProducer();
  qtvcl::IniFile ini(FullIniFileName());
  ini.WriteString(QLatin1String(faxcoverpreview::kSection), QStringLiteral("Scale"), cbZoom->currentText());
  FOptions.SaveToIni(ini, QLatin1String(faxcoverpreview::kSection));
  SaveFormPlacement(this);
}

TScaleMode TfrmFaxCoverPreview::ScaleMode() const { return TScaleMode(cbZoom->currentIndex()); }

void TfrmFaxCoverPreview::SetScaleMode(TScaleMode mode) {
  cbZoom->setCurrentIndex(int(mode));
  FitInWindowButton->setChecked(mode == smFitInWindow);
  FitWidthButton->setChecked(mode == smFitWidth);
  ActualPixelsButton->setChecked(mode == sm100);
  // Without a visible picture only the mode is recorded; ShowFaxPreview calls Rescale once there
  // is one.
  if (FImageVisible && !FPicture.isNull()) Rescale();
}

void TfrmFaxCoverPreview::ShowAndRun(const TFaxCoverPreviewJob& job, bool modifyTab) {
  // Keeps the tab change below from being taken for a return to the page by the user.
  ++FSilent;
  pcMain->setCurrentWidget(modifyTab ? tsCode : tsPreview);
  --FSilent;
  FJob = job;
  // Remembers path and ownership as they are at the start. FlushHTMLCode may change both, and
  // CloseCancelClick sets them back from here.
  FStoredPath = job.TemplateLocalPath;
  FStoredIsOwn = LocalFileIsOwn;
  setWindowTitle(QStringLiteral("Preview for \"%1\"").arg(job.TemplateName));
  const qtvcl::IniFile ini(FullIniFileName());
  FOptions.ReadFromIni(ini, QLatin1String(faxcoverpreview::kSection));
  const int scale = cbZoom->findText(ini.ReadString(QLatin1String(faxcoverpreview::kSection), QStringLiteral("Scale"), QString()));
  // findText gives -1 for a missing or unknown entry; the page then opens at 50%.
  SetScaleMode(TScaleMode(scale < 0 ? sm50 : scale));
  ShowMDI(this);
  StartPreviewProducer();
  FSomethingChanged = false;
  EnDisableControls();
}

void TfrmFaxCoverPreview::DeletingTemplate(const QString& templateName, bool readOnly) {
  // Both name and area must match: a read-only template of the same name keeps its preview when
  // the administrator's own one is deleted.
  if (templateName == FJob.TemplateName && readOnly == ReadOnly) close();
}

// Asks the thread to stop and blocks until it has, so on return no thread uses the job's files any
// more. Does nothing when none is running.
void TfrmFaxCoverPreview::StopProducer() {
  if (!FRunningProducer) return;
  FRunningProducer->requestInterruption();
  FRunningProducer->wait();
  delete FRunningProducer;
  FRunningProducer = nullptr;
}

// Only one producer exists at a time; an older one is stopped and its result dropped. The editor
// is locked until ShowFaxPreview unlocks it.
void TfrmFaxCoverPreview::StartPreviewProducer() {
  StopProducer();
  ShowPreviewError(QStringLiteral("Calculating the cover image, please wait..."));
  ++FSilent;
  mCode->setReadOnly(true);
  // Edited text stays in the editor, because it is not read back from the file afterwards.
  if (!FSomethingChanged) mCode->setPlainText(QStringLiteral("Loading, please wait..."));
  --FSilent;
  auto* p = new TFaxCoverProducer(FJob, FOptions, this);
  FRunningProducer = p;
  // The queued connection runs the lambda on the GUI thread, which is needed as ShowFaxPreview
  // changes widgets.
  connect(p, &QThread::finished, this, [this, p] { ShowFaxPreview(p); }, Qt::QueuedConnection);
  p->start();
}

// Processes events so that the queued ShowFaxPreview can run and clear FRunningProducer. Returns
// true when no run is left, also if none was started, and false when the time is over.
bool TfrmFaxCoverPreview::WaitForPreview(int ms) {
  QElapsedTimer t;
  t.start();
  while (FRunningProducer && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return !FRunningProducer;
}

void TfrmFaxCoverPreview::ShowFaxPreview(TFaxCoverProducer* producer) {
  // A queued finished signal can still arrive after StopProducer has deleted its producer. The
  // pointer is therefore only compared here, and nothing may read from it before this check.
  if (producer != FRunningProducer) return;
  FCPTrace(2, QStringLiteral("[ShowFaxPreview] OK: %s; File: \"%s\"; %d warnings"),
           {producer->Success() ? QStringLiteral("Yes") : QStringLiteral("No"), QFileInfo(producer->TmpFileName()).fileName(),
            int(producer->Warnings().size())});
  if (producer->Success()) {
    FPicture = producer->CoverImage();
    FPictureDPI = producer->DPI();
    FCPTrace(2, QStringLiteral("[ShowFaxPreview] Size: %d x %d; DPI: %g x %g"),
             {FPicture.width(), FPicture.height(), FPictureDPI.x, FPictureDPI.y});
    WarningsListBox->clear();
    WarningsListBox->addItems(producer->Warnings());
    // The panel hidden takes its splitter handle with it.
    WarningsPanel->setVisible(!producer->Warnings().isEmpty());
    PreviewImage->setPixmap(QPixmap::fromImage(FPicture));
    SetImageVisible(true);
    Rescale();
  } else {
    ShowPreviewError(QStringLiteral("Cannot show fax cover preview due to the following error: \n\n%1").arg(producer->ErrorMess()));
  }
  // The code is shown whether or not the page could be rendered (without a renderer the window
  // is still the template's editor); the loading text is never left to be edited and stored.
  QFile f(FJob.TemplateLocalPath);
  // The file's text replaces the loading text without counting as an edit. If the file cannot be
  // opened, the editor stays locked.
  if (!FSomethingChanged && f.open(QIODevice::ReadOnly)) {
    ++FSilent;
    mCode->setPlainText(QString::fromUtf8(f.readAll()));
    --FSilent;
    mCode->setReadOnly(ReadOnly);
  } else if (FSomethingChanged) {
    // The editor already holds the edited text, so it is only unlocked.
    mCode->setReadOnly(ReadOnly);
  }
  // Cleared before the producer is released, so that StopProducer will not touch it again; this
  // also ends the loop in WaitForPreview.
  FRunningProducer = nullptr;
  producer->deleteLater();
  EnDisableControls();
}

void TfrmFaxCoverPreview::ShowPreviewError(const QString& text) {
  lblError->setText(text);
  SetImageVisible(false);
}

void TfrmFaxCoverPreview::SetImageVisible(bool visible) {
  FCPTrace(2, QStringLiteral("ImageVisble: %s, skipped: %s"),
           {visible ? QStringLiteral("Yes") : QStringLiteral("No"), visible == FImageVisible ? QStringLiteral("Yes") : QStringLiteral("No")});
  FImageVisible = visible;
  lblError->setVisible(!visible);
  PreviewBox->setVisible(visible);
  // Zoom and page setup work on a rendered page, so they are off while a message takes its place.
  for (QWidget* w : std::initializer_list<QWidget*>{btnPageSetup, cbZoom, FitInWindowButton, FitWidthButton, ActualPixelsButton})
    w->setEnabled(visible);
}

void TfrmFaxCoverPreview::Rescale() {
  FCPTrace(2, QStringLiteral("Rescale"));
  // Resolution and picture size are divisors below, so a missing picture or resolution ends here.
  if (FPicture.isNull() || FPictureDPI.x <= 0 || FPictureDPI.y <= 0) return;
  const double x = FPictureDPI.x, y = FPictureDPI.y;
  const int pw = FPicture.width(), ph = FPicture.height();
  int w = pw, h = ph;
  // Fax pixels need not be square, so the coarser axis is stretched by the ratio of the
  // resolutions, rounded to a whole number. At 204 x 98 DPI the ratio 2.08 becomes 2, and a
  // picture of 1728 x 1100 shown at 50% measures 864 x 1100. At 204 x 196 the ratio rounds to 1
  // and nothing is stretched.
  const auto pixels = [&](double s) {
    double wf = 1, hf = 1;
    if (x > y)
      hf = std::round(x / y);
    else
      wf = std::round(y / x);
    w = int(std::lround(s * wf * pw));
    h = int(std::lround(hf * s * ph));
  };
  const QSize client = PreviewBox->viewport()->size();
  switch (ScaleMode()) {
    case sm25: pixels(0.25); break;
    case sm33: pixels(1.0 / 3); break;
    case sm50: pixels(0.5); break;
    case sm100: pixels(1); break;
    case sm200: pixels(2); break;
    case smFitInWindow:
      // Fits the height, leaving 16 pixels above and below, and derives the width from the exact
      // resolutions. A visible height of 632 gives h = 600, and for 1728 x 1100 at 204 x 98 DPI a
      // width of 453. The lower limit of 1 covers a very small window.
      h = std::max(1, client.height() - 32);
      w = int(std::lround(double(h) / ph * pw * y / x));
      break;
    case smFitWidth:
      // The same calculation with the axes exchanged: the width is fitted and the height follows,
      // with scrolling if the page is longer than the window.
      w = std::max(1, client.width() - 32);
      h = int(std::lround(double(w) / pw * ph * x / y));
      break;
    case smRealSize:
      // Pixels divided by the fax DPI are inches, and times the screen's DPI they are screen
      // pixels. 1728 pixels at 204 DPI on a 96 DPI screen give 813.
      w = int(std::lround(pw * logicalDpiX() / x));
      h = int(std::lround(ph * logicalDpiY() / y));
      break;
  }
  ResizeAndAlign(w, h);
}

void TfrmFaxCoverPreview::ResizeAndAlign(int width, int height) {
  const QSize client = PreviewBox->viewport()->size();
  const int left = std::max((client.width() - width) / 2, 0);
  const int top = std::max((client.height() - height) / 2, 0);
  FCPTrace(2, QStringLiteral("ResizeAndAlign: x = %d, y = %d, w = %d, h = %d"), {left, top, width, height});
  // The scroll box centres the image at (left, top) while it is smaller than the visible area.
  PreviewImage->resize(width, height);
  // Each new scale starts at the page's top left corner.
  PreviewBox->horizontalScrollBar()->setValue(0);
  PreviewBox->verticalScrollBar()->setValue(0);
}

bool TfrmFaxCoverPreview::eventFilter(QObject* o, QEvent* e) {
  // Ignored while the message is shown, as ShowFaxPreview rescales when the picture returns. The
  // event is only observed and goes on to the viewport as usual.
  if (e->type() == QEvent::Resize && PreviewBox && o == PreviewBox->viewport() && FImageVisible) Rescale();
  return QWidget::eventFilter(o, e);
}

void TfrmFaxCoverPreview::EnDisableControls() {
  // "OK" means upload, so it needs both an edit and a template that may be changed.
  btnOK->setEnabled(FSomethingChanged && !ReadOnly);
  aOpen->setEnabled(!ReadOnly);
  btnCloseCancel->setText(FSomethingChanged ? QStringLiteral("&Cancel") : QStringLiteral("&Close"));
}

// Writes the editor's text to a file and makes that the job's template. The administrator's own
// file is written in place after a yes; otherwise the text goes to a separate "fcp-" file. Returns
// false when overwriting was declined or the file cannot be opened for writing.
bool TfrmFaxCoverPreview::FlushHTMLCode() {
  QString path = FJob.TemplateLocalPath;
  bool own = true;
  // The administrator's own file is overwritten only when they agree; else a temporary copy.
  if (LocalFileIsOwn && !path.isEmpty() &&
      VelmMessageDlg(QStringLiteral("The file \"%1\" will be overwritten with the edited template.\r\nContinue?").arg(path), mtConfirmation,
                     mbYes | mbNo, 0) != mrYes) {
    own = false;
    path.clear();
  }
  // The copy of the stored version is kept as it is: Cancel renders it again.
  if (!LocalFileIsOwn && path == FStoredPath) path.clear();
  if (path.isEmpty()) {
    // The edited copy lies beside the stored file, or in the system's temporary folder when there
    // is no stored path.
    const QDir folder = FStoredPath.isEmpty() ? QDir::temp() : QFileInfo(FStoredPath).absoluteDir();
    path = folder.filePath(QStringLiteral("fcp-%1").arg(FJob.TemplateName));
    LocalFileIsOwn = false;
  }
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    ShowErrorDlg(QStringLiteral("Cannot write the file \"%1\".").arg(path));
    return false;
  }
  // The file is closed when this function returns, so the text is written out before the callers
  // start a render or an upload.
  f.write(mCode->toPlainText().toUtf8());
  FJob.TemplateLocalPath = path;
  return own;
}

void TfrmFaxCoverPreview::PageSetupClick() {
  // The current job is enough here: the button is on the Preview tab, and switching to that tab
  // has already flushed any edits.
  if (GetPageSetup(this, FOptions.Paper, FOptions.Margins)) StartPreviewProducer();
}

void TfrmFaxCoverPreview::OKClick() {
  if (ReadOnly) return;
  if (FSomethingChanged) {
    FlushHTMLCode();
    // The upload uses the template's own name, so the "fcp-" name of an edited copy does not reach
    // the system.
    if (OnUpload) OnUpload(FJob.TemplateLocalPath, FJob.TemplateName);
    FSomethingChanged = false;
  }
  close();
}

// Without edits the window closes. With edits the button reads "Cancel": it goes back to the
// stored version and the window stays open.
void TfrmFaxCoverPreview::CloseCancelClick() {
  if (!FSomethingChanged) {
    close();
    return;
  }
  if (!DiscardConfirmed()) return;  // the edited code is dropped only when agreed
  // Back to the stored version; the edited copy the Preview tab wrote goes.
  StopProducer();
  if (FJob.TemplateLocalPath != FStoredPath) QFile::remove(FJob.TemplateLocalPath);
  FJob.TemplateLocalPath = FStoredPath;
  LocalFileIsOwn = FStoredIsOwn;
  // Must be reset before the new run: only then does StartPreviewProducer replace the edited text,
  // and ShowFaxPreview load the stored one.
  FSomethingChanged = false;
  StartPreviewProducer();
  EnDisableControls();
}

void TfrmFaxCoverPreview::closeEvent(QCloseEvent* e) {
  // The window is deleted a little later than it closes; stopping here ends the rendering at once.
  StopProducer();
  e->accept();
}

bool TfrmFaxCoverPreview::OpenHTMLFile(const QString& path) {
  // The editor is also locked while a page is rendered, and a text loaded then would be
  // overwritten by ShowFaxPreview.
  if (ReadOnly || mCode->isReadOnly()) return false;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    ShowErrorDlg(QStringLiteral("Cannot open \"%1\": %2").arg(path, f.errorString()));
    return false;
  }
  mCode->setPlainText(QString::fromUtf8(f.readAll()));
  return true;
}

// Writes what the editor shows, including unsaved edits, and leaves the template and its changed
// mark alone.
bool TfrmFaxCoverPreview::ExportHTMLFile(const QString& path) {
  QFile f(path);
  const QByteArray text = mCode->toPlainText().toUtf8();
  // Writing is buffered, so a full disk may show up only in flush; the length and the flush are
  // both checked before success is reported.
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size() || !f.flush()) {
    ShowErrorDlg(QStringLiteral("Cannot save \"%1\": %2").arg(path, f.errorString()));
    return false;
  }
  return true;
}

bool TfrmFaxCoverPreview::FindText(const QString& text, bool matchCase, bool findNext) {
  const QString all = mCode->toPlainText();
  QTextCursor c = mCode->textCursor();
  // Continues behind the current selection, which after a hit is the hit itself. In "abcabc" the
  // first search for "bc" selects 1 to 3, and the next starts at 3 and finds 4. The search does
  // not start over at the top.
  const int from = findNext ? c.selectionEnd() : 0;
  const int at = all.indexOf(text, from, matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive);
  // indexOf finds an empty text at any position, so that case is treated as not found.
  if (at < 0 || text.isEmpty()) {
    VelmMessageDlg((findNext ? QStringLiteral("There are no further occurences of \"%1\"") : QStringLiteral("Could not find \"%1\""))
                       .arg(text),
                   mtWarning, mbOK, 0);
    return false;
  }
  c.setPosition(at);
  // Moves the cursor to the end while the anchor stays at the start, which selects the hit and
  // sets the starting point for the next search.
  c.setPosition(at + int(text.size()), QTextCursor::KeepAnchor);
  mCode->setTextCursor(c);
  return true;
}
