/*
 * Builds the small dialogs in code and wraps the reboot and password ones in blocking functions
 * that show the dialog, read its result and return a bool. Errors and environment checks go
 * through the one shared TSmallDialogsHost, whose functions are each tested for being set before
 * they are called. The progress box works differently: it is modeless, and its user calls
 * StartProgress, then StepIt for each item, then StopProgress. Two flags in it record whether it
 * holds the override cursor and whether a close is allowed at the moment.
 */
#include "SmallDialogs.h"

#include "VelmIPAddress.h"
#include "common/VelmIni.h"
#include "qtvcl/DialogRunner.h"
#include "qtvcl/MessageBus.h"
#include "utc/UTCWrapper.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace VelmGrid {

// The host is created on the first call and lives until the program ends, so functions stored in
// it at start-up are the ones the dialogs find later.
TSmallDialogsHost& TSmallDialogsHost::Instance() {
  static TSmallDialogsHost host;
  return host;
}

namespace {

void HostShowError(QWidget* parent, const QString& message) {
  auto& host = TSmallDialogsHost::Instance();
  // The parent matters only for the fallback box; a host function receives just the text.
  if (host.ShowError)
    host.ShowError(message);
  else
    qtvcl::DialogRunner::MessageBox(parent, QMessageBox::Critical, QStringLiteral("Error"), message, QMessageBox::Ok);
}

QPushButton* Button(const QString& text, QWidget* parent, const char* name) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QLatin1String(name));
  // Qt makes push buttons in a dialog auto-default, so a focused one would take over Enter. With
  // that off, Enter goes to the button the dialog marks with setDefault.
  b->setAutoDefault(false);
  return b;
}

QHBoxLayout* ButtonRow(std::initializer_list<QPushButton*> buttons) {
  // The row has no parent yet; the addLayout call that receives it takes ownership. The stretch
  // comes first so that the buttons sit at the right edge.
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  for (QPushButton* b : buttons) row->addWidget(b);
  return row;
}

QLineEdit* PasswordEdit(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QLatin1String(name));
  e->setEchoMode(QLineEdit::Password);
  return e;
}

}  // namespace

// --- Input IP ---

TdlgInputIP::TdlgInputIP(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("IP address"));
  FPrompt = new QLabel(QStringLiteral("Input new IP address"), this);
  FPrompt->setObjectName(QStringLiteral("stPrompt"));
  FIP = new TVelmIPAddress(this);
  FIP->setObjectName(QStringLiteral("velmip"));
  FOk = Button(QStringLiteral("OK"), this, "OKBtn");
  FOk->setDefault(true);
  QPushButton* cancel = Button(QStringLiteral("Cancel"), this, "CancelBtn");
  connect(FOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(FPrompt);
  layout->addWidget(FIP, 0, Qt::AlignLeft);
  layout->addLayout(ButtonRow({FOk, cancel}));
  // The dialog follows the size its layout asks for and cannot be resized by hand, so a longer
  // prompt set later still fits.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

quint32 TdlgInputIP::IPAddress() const { return FIP->IPv4(); }
void TdlgInputIP::SetIPAddress(quint32 ip) { FIP->SetIPv4(ip); }
void TdlgInputIP::SetPromptText(const QString& text) { FPrompt->setText(text); }

void TdlgInputIP::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Centres on the primary screen at each show, wherever the parent is. With an available area of
  // 1920 x 1040 at the origin and a dialog of 200 x 100, the centres are (959, 519) and (99, 49),
  // so it moves to (860, 470).
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

// --- Progress ---

TdlgProgress::TdlgProgress(QWidget* parent) : TVelmDialog(parent) {
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  // The geometry is fixed by hand: the bar takes 12 + 296 + 12 = 320 across and ends at y = 52,
  // and the Cancel button starts at y = 62. StartProgress relies on these positions when it
  // shortens the box to 64.
  setFixedSize(320, 96);
  FCaption = new QLabel(QStringLiteral("Importing Users ..."), this);
  FCaption->setObjectName(QStringLiteral("lblProgressCaption"));
  QFont bold = FCaption->font();
  bold.setBold(true);
  FCaption->setFont(bold);
  FCaption->setGeometry(12, 8, 296, 18);
  FBar = new QProgressBar(this);
  FBar->setObjectName(QStringLiteral("pbProgress"));
  FBar->setGeometry(12, 32, 296, 20);
  FBar->setTextVisible(false);
  FCancel = Button(QStringLiteral("Cancel"), this, "BitBtn1");
  FCancel->setGeometry(122, 62, 76, 26);
  FCancel->installEventFilter(this);
  // The stop message goes out before the box closes. Nothing here interrupts the running loop; it
  // has to react to the message itself.
  connect(FCancel, &QPushButton::clicked, this, [this] {
    qtvcl::MessageBus::DeliverToAll(VELM_STOP_PROGRESS, 0, 0, true);
    StopProgress();
  });
}

TdlgProgress::~TdlgProgress() {
  // Override cursors form a stack in Qt, so a box destroyed without StopProgress would otherwise
  // leave the hourglass on for the whole program.
  if (FCursorSet) QApplication::restoreOverrideCursor();
}

void TdlgProgress::StartProgress(int count, const QString& caption, bool showCancel) {
  // The button is cut off by the lower height, not hidden, so keyPressEvent has to look at the
  // height to learn whether cancelling is offered.
  if (!showCancel) setFixedSize(width(), 64);
  FCaption->setText(caption);
  // The range comes before the value because the bar ignores a value outside its range. A count of
  // 0 gives the range 0 to 0, which Qt draws as a busy indicator.
  FBar->setRange(0, count);
  FBar->setValue(0);
  show();
  // A second start without a stop in between must not push another cursor, since StopProgress pops
  // only one.
  if (!FCursorSet) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FCursorSet = true;
  }
  // Paints at once, because a caller that goes straight into its loop may not return to the event
  // loop for a while.
  repaint();
}

// Extra steps leave the bar full: with a count of 3, the fourth call sets min(3, 4) = 3.
void TdlgProgress::StepIt() { FBar->setValue(std::min(FBar->maximum(), FBar->value() + 1)); }

// Can be called again after a stop: the cursor flag is then false, so no cursor belonging to other
// code is popped.
void TdlgProgress::StopProgress() {
  if (FCursorSet) {
    QApplication::restoreOverrideCursor();
    FCursorSet = false;
  }
  // closeEvent accepts a close only while this flag is set. close() delivers that event before it
  // returns, so the flag can be lowered right after.
  FStopping = true;
  close();
  FStopping = false;
}

// The administrator cannot close the box while the work runs (system menu, Alt+F4).
void TdlgProgress::closeEvent(QCloseEvent* event) {
  if (FStopping)
    TVelmDialog::closeEvent(event);
  else
    event->ignore();
}

void TdlgProgress::keyPressEvent(QKeyEvent* event) {
  // Escape would close a dialog; the box only stops through its Cancel button.
  if (event->key() == Qt::Key_Escape) {
    // isVisible stays true for a button that merely lies outside the shortened box, hence the
    // height test as well. Clicking the button takes the same path as the mouse, stop message
    // included.
    if (FCancel->isVisible() && height() > 64) FCancel->click();
    // Escape is swallowed even when no cancelling is offered, so that QDialog does not reject the
    // box.
    return;
  }
  QDialog::keyPressEvent(event);
}

// The hourglass covers the box but for its Cancel button, which shows the ordinary pointer.
bool TdlgProgress::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FCancel && FCursorSet) {
    // Replaces the top entry of the cursor stack instead of pushing one, so the single restore in
    // StopProgress still balances whichever pointer is showing.
    if (event->type() == QEvent::Enter) QApplication::changeOverrideCursor(Qt::ArrowCursor);
    if (event->type() == QEvent::Leave) QApplication::changeOverrideCursor(Qt::WaitCursor);
  }
  return TVelmDialog::eventFilter(watched, event);
}

bool TdlgProgress::event(QEvent* event) {
  if (event->type() == qtvcl::BusMessageEvent::EventType()) {
    // The cast relies on the type test above. Handling the step as a message lets code advance the
    // bar without holding a pointer to this box.
    auto* msg = static_cast<qtvcl::BusMessageEvent*>(event);
    if (msg->Message().Msg == VELM_PROGRESS_STEP) {
      StepIt();
      return true;
    }
  }
  return TVelmDialog::event(event);
}

// --- Reboot confirmation ---

TdlgRebootConfirm::TdlgRebootConfirm(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Confirmation"));
  auto* icon = new QLabel(this);
  icon->setObjectName(QStringLiteral("imgWarning"));
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
  // The text is a placeholder; SetNames has to run before the dialog is shown, as
  // IsRebootConfirmed does.
  FWarning = new QLabel(QStringLiteral("Changing the %s requires a reboot of the %s."), this);
  FWarning->setObjectName(QStringLiteral("lblWarning"));
  auto* question = new QLabel(QStringLiteral("Do you want to reboot it now?"), this);
  question->setObjectName(QStringLiteral("Label2"));
  FReboot = Button(QStringLiteral("&Reboot"), this, "btnOk");
  FReboot->setDefault(true);
  FDiscard = Button(QStringLiteral("&Discard Changes"), this, "BitBtn2");
  FCancel = Button(QStringLiteral("Cancel"), this, "BitBtn1");
  QPushButton* help = Button(QStringLiteral("Help"), this, "btnHelp");
  // The result codes are message box values, not Accepted and Rejected. Escape or the window's
  // close button gives Rejected (0), which equals neither Yes nor No and so acts like Cancel.
  connect(FReboot, &QPushButton::clicked, this, [this] { done(QMessageBox::Yes); });
  connect(FDiscard, &QPushButton::clicked, this, [this] { done(QMessageBox::No); });
  connect(FCancel, &QPushButton::clicked, this, [this] { done(QMessageBox::Cancel); });
  auto* text = new QVBoxLayout;
  text->addWidget(FWarning);
  text->addWidget(question);
  auto* top = new QHBoxLayout;
  top->addWidget(icon, 0, Qt::AlignTop);
  top->addLayout(text, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(ButtonRow({FReboot, FDiscard, FCancel, help}));
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TdlgRebootConfirm::SetNames(const QString& actionName, const QString& systemName) {
  // Both names go into one arg call, which substitutes in a single pass. An action name that
  // itself contains "%2" is therefore left as it is.
  FWarning->setText(QStringLiteral("Changing the %1 requires a reboot of the %2.").arg(actionName, systemName));
}

void TdlgRebootConfirm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  CenterOnMainWindow(this);
}

bool IsRebootConfirmed(const QString& actionName, const QString& systemName, const TDiscardChangesProcedure& discardProc) {
  auto& host = TSmallDialogsHost::Instance();
  // In UTC mode outside the simulator the answer is yes without a dialog, and discardProc is not
  // called. An unset IsSimulator counts as "not a simulator", while an unset IsUTCMode always
  // leads to the dialog.
  if (host.IsUTCMode && host.IsUTCMode() && !(host.IsSimulator && host.IsSimulator())) return true;
  TdlgRebootConfirm dialog(QApplication::activeWindow());
  QString name = systemName;
  // The host's name fills in only when the caller passes none.
  if (name.isEmpty() && host.SystemName) name = host.SystemName();
  dialog.SetNames(actionName, name);
  const int result = qtvcl::DialogRunner::ExecModal(&dialog);
  // Both No and Cancel return false; only the call to discardProc tells a caller that the changes
  // are to be dropped.
  if (result == QMessageBox::No && discardProc) discardProc();
  return result == QMessageBox::Yes;
}

// --- Change password ---

TdlgUserPassword::TdlgUserPassword(QWidget* parent) : TVelmDialog(parent) {
  FOld = PasswordEdit(this, "meOldPassword");
  FNew = PasswordEdit(this, "meNewPassword");
  FConfirm = PasswordEdit(this, "meConfirmPassword");
  FOk = Button(QStringLiteral("&OK"), this, "btnOk");
  FOk->setDefault(true);
  QPushButton* cancel = Button(QStringLiteral("Cancel"), this, "BitBtn2");
  QPushButton* help = Button(QStringLiteral("Help"), this, "btnHelp");
  // OK goes to btnOkClick and not straight to accept, so a failed check can keep the dialog open
  // with the entries intact.
  connect(FOk, &QPushButton::clicked, this, &TdlgUserPassword::btnOkClick);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* grid = new QGridLayout;
  const std::pair<const char*, QLineEdit*> rows[] = {
      {"Current &password", FOld}, {"&New password", FNew}, {"Confirm new p&assword", FConfirm}};
  int r = 0;
  for (const auto& [caption, edit] : rows) {
    auto* label = new QLabel(QString::fromLatin1(caption), this);
    // The buddy makes the label's "&" shortcut move the focus to its edit.
    label->setBuddy(edit);
    grid->addWidget(label, r, 0);
    // The row number advances here, after the label has used it, so label and edit share a row.
    grid->addWidget(edit, r++, 1);
  }
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(ButtonRow({FOk, cancel, help}));
  layout->setSizeConstraint(QLayout::SetFixedSize);
  setTabOrder(FOld, FNew);
  setTabOrder(FNew, FConfirm);
}

void TdlgUserPassword::RestrictEdits(int maxLength) {
  for (QLineEdit* e : {FOld, FNew, FConfirm}) e->setMaxLength(maxLength);
}

void TdlgUserPassword::showEvent(QShowEvent* event) {
  TVelmDialog::showEvent(event);
  CenterOnMainWindow(this);
  FOld->setFocus();
}

void TdlgUserPassword::btnOkClick() {
  try {
    // Tested before the comparison, because two empty fields are equal and would pass it.
    if (FNew->text().isEmpty()) throw EPasswordError(QStringLiteral("Password is empty"));
    if (FNew->text() != FConfirm->text())
      throw EPasswordError(QStringLiteral("Password is not equal to the Confirmed password"));
    // Runs only after both local checks pass, and takes the new password first, the old one
    // second. It refuses by throwing EPasswordError; another exception type is not caught here.
    if (VerifyProc) VerifyProc(FNew->text(), FOld->text());
  } catch (const EPasswordError& e) {
    HostShowError(this, e.Message());
    return;
  }
  accept();
}

bool ShowChangePwdDlg(QWidget* caller, const QString& caption, int maxPassLength, const TVerifyPasswordProc& verifyProc,
                      QString& newPassword) {
  TdlgUserPassword dialog(caller);
  dialog.setWindowTitle(caption);
  dialog.RestrictEdits(maxPassLength);
  dialog.VerifyProc = verifyProc;
  const bool ok = qtvcl::DialogRunner::ExecModal(&dialog) == QDialog::Accepted;
  // The caller's string is written only after OK; on cancel it keeps its former value.
  if (ok) newPassword = dialog.meNewPassword()->text();
  return ok;
}

bool ShowChangePwdDlg(QWidget* caller, const QString& caption, int maxPassLength, const TVerifyPasswordProc& verifyProc) {
  QString ignored;
  return ShowChangePwdDlg(caller, caption, maxPassLength, verifyProc, ignored);
}

// --- Confirm password ---

TConfirmPasswordDlg::TConfirmPasswordDlg(QWidget* parent) : TVelmDialog(parent) {
  setWindowTitle(QStringLiteral("Confirm Password"));
  FPrompt = new QLabel(this);
  FPrompt->setObjectName(QStringLiteral("labelPrompt"));
  FPassword = PasswordEdit(this, "Password");
  FPassword->setMaxLength(31);
  QPushButton* ok = Button(QStringLiteral("OK"), this, "btnOk");
  ok->setDefault(true);
  QPushButton* cancel = Button(QStringLiteral("Cancel"), this, "btnCancel");
  QPushButton* help = Button(QStringLiteral("Help"), this, "btnHelp");
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(FPrompt);
  layout->addWidget(FPassword);
  layout->addLayout(ButtonRow({ok, cancel, help}));
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TConfirmPasswordDlg::showEvent(QShowEvent* event) {
  TVelmDialog::showEvent(event);
  CenterOnMainWindow(this);
  // Runs at each show, so typing can start in the password field straight away.
  FPassword->setFocus();
}

bool ConfirmPassword(const QString& prompt, const QString& correctPassword) {
  TConfirmPasswordDlg dialog;
  dialog.labelPrompt()->setText(prompt);
  // Cancelling returns false silently, whereas a wrong password also shows an error. The dialog
  // has closed by then, so each call gives one attempt.
  if (qtvcl::DialogRunner::ExecModal(&dialog) != QDialog::Accepted) return false;
  if (dialog.Password()->text() == correctPassword) return true;
  HostShowError(nullptr, QStringLiteral("Invalid password"));
  return false;
}

// --- Name edit ---

TdlgTextNameEdit::TdlgTextNameEdit(QWidget* parent) : TVelmDialog(parent) {
  setWindowTitle(QStringLiteral("Edit"));
  FName = new QLineEdit(this);
  FName->setObjectName(QStringLiteral("edTextName"));
  FOk = Button(QStringLiteral("OK"), this, "btnOk");
  FOk->setDefault(true);
  // Matches the empty field at the start, since textChanged has not fired yet. It also fires for
  // text set by the program, so a preset name enables OK.
  FOk->setEnabled(false);
  QPushButton* cancel = Button(QStringLiteral("Cancel"), this, "BitBtn2");
  QPushButton* help = Button(QStringLiteral("Help"), this, "btnHelp");
  connect(FOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Trimming serves only this test: "  " keeps OK disabled, while " ab " enables it and stays in
  // the field with its spaces.
  connect(FName, &QLineEdit::textChanged, this, [this](const QString& t) { FOk->setEnabled(!t.trimmed().isEmpty()); });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(FName);
  layout->addLayout(ButtonRow({FOk, cancel, help}));
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TdlgTextNameEdit::showEvent(QShowEvent* event) {
  TVelmDialog::showEvent(event);
  CenterOnMainWindow(this);
}

}  // namespace VelmGrid
