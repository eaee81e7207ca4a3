/*
 * Runs two modal dialogs, one offering the support connection and one editing the contact data,
 * and reports the user's decision to the library. The offer asks the library whether contact data
 * is required and, if so, opens the contact dialog through the replaceable ContactInfo function
 * before it accepts. Library errors are shown where they occur and turned into a false result, so
 * each button decides for itself whether to stay open. Accepting the offer does not connect; it
 * only makes ShowCSSConnectOffer return true.
 */
#include "CSSOffer.h"

#include "core/DllErrors.h"
#include "core/VelmExceptions.h"
#include "forms/settings/FrameCSSContactInfo.h"

#include "uilib/control/ControlExports.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

constexpr int kCssHelpContext = 300;
// Used for both postponements; the tooltip of the remind button promises the same week, so change
// them together.
constexpr std::uint32_t kCssPostponeDays = 7;

// A library call whose error is shown once; false when it failed.
template <class F>
bool cssCall(F&& f) {
  // Only the library's exception type is handled here; any other passes through to the caller. A
  // value the callable stores through a captured reference is meaningful only when the result is
  // true.
  try {
    f();
    return true;
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
    return false;
  }
}

}  // namespace

// ---- contact information ----

TCSSContactInfoForm::TCSSContactInfoForm(QWidget* parent) : TVelmDialog(parent) {
  setObjectName(QStringLiteral("CSSContactInfoForm"));
  setWindowTitle(QStringLiteral("Contact Information"));
  auto* v = new QVBoxLayout(this);
  CSSContactInfoFrame = new TFrmCSSContactInfo(this);
  CSSContactInfoFrame->setObjectName(QStringLiteral("CSSContactInfoFrame"));
  v->addWidget(CSSContactInfoFrame, 1);
  auto* b = new QHBoxLayout;
  btnSkip = new QPushButton(QStringLiteral("&Skip"), this);
  // Hidden by default; ShowCSSContactInfo decides whether skipping is offered.
  btnSkip->hide();
  b->addWidget(btnSkip);
  b->addStretch(1);
  btnOK = new QPushButton(QStringLiteral("&OK"), this);
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
  btnHelp = new QPushButton(QStringLiteral("Help"), this);
  for (QPushButton* x : {btnOK, btnCancel, btnHelp}) b->addWidget(x);
  v->addLayout(b);
  connect(btnOK, &QPushButton::clicked, this, &TCSSContactInfoForm::btnOKClick);
  connect(btnSkip, &QPushButton::clicked, this, &TCSSContactInfoForm::btnSkipClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  setProperty("HelpContext", kCssHelpContext);
  // A failed load is reported, but the dialog still opens.
  cssCall([this] { CSSContactInfoFrame->LoadData(); });
}

// Closes only after the input has passed the check and been saved. A thrown library error and a
// false return from SaveData both keep the dialog open with the user's entries.
void TCSSContactInfoForm::btnOKClick() {
  if (!CSSContactInfoFrame->CheckErrors()) return;
  bool saved = false;
  if (!cssCall([&] { saved = CSSContactInfoFrame->SaveData(); }) || !saved) return;
  btnOK->setEnabled(false);
  accept();
}

// Skipping accepts the dialog even if the postponement could not be stored. The offer therefore
// sees mrOk and goes on to connect, just as after OK.
void TCSSContactInfoForm::btnSkipClick() {
  cssCall([] { SCCS_InfoPostponed(kCssPostponeDays); });
  accept();
}

int ShowCSSContactInfo(QWidget* owner, bool showSkip) {
  TCSSContactInfoForm f(owner);
  f.btnSkip->setVisible(showSkip);
  return f.MDISafeShowModal(owner) == QDialog::Accepted ? mrOk : mrCancel;
}

// ---- the offer ----

TCSSOfferForm::TCSSOfferForm(QWidget* parent) : TVelmDialog(parent) {
  setObjectName(QStringLiteral("CSSOfferForm"));
  setWindowTitle(QStringLiteral("Customer Support Server"));
  auto* v = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  auto* icon = new QLabel(this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
  icon->setAlignment(Qt::AlignTop);
  top->addWidget(icon);
  // The carriage return between the sentences breaks the line.
  stInfo1 = new QLabel(QStringLiteral("You may connect your Velm system to the Customer Support Server.\rThis connection will "
                                      "be used solely to monitor and  resolve possible issues related to your system.")
                           .replace(QLatin1Char('\r'), QLatin1Char('\n')),
                       this);
  stInfo1->setObjectName(QStringLiteral("stInfo1"));
  stInfo1->setTextFormat(Qt::PlainText);
  stInfo1->setWordWrap(true);
  top->addWidget(stInfo1, 1);
  v->addLayout(top);
  cbDontShowAgain = new QCheckBox(QStringLiteral("Don't show this window again"), this);
  cbDontShowAgain->setObjectName(QStringLiteral("cbDontShowAgain"));
  v->addWidget(cbDontShowAgain);
  stInfo3 = new QLabel(QStringLiteral("You may choose to connect at a later time by selecting Support -> Customer Support Server"),
                       this);
  stInfo3->setObjectName(QStringLiteral("stInfo3"));
  stInfo3->setWordWrap(true);
  v->addWidget(stInfo3);
  auto* b = new QHBoxLayout;
  btnConnect = new QPushButton(QStringLiteral("&Connect Now..."), this);
  btnConnect->setObjectName(QStringLiteral("btnConnect"));
  btnConnect->setDefault(true);
  btnEditInfo = new QPushButton(QStringLiteral("Edit CS info..."), this);
  btnEditInfo->setObjectName(QStringLiteral("btnEditInfo"));
  btnRemind = new QPushButton(QStringLiteral("&Remind Me Later"), this);
  btnRemind->setObjectName(QStringLiteral("btnRemind"));
  btnRemind->setToolTip(QStringLiteral("Pop up this window in a week from this moment"));
  btnCancel = new QPushButton(QStringLiteral("C&ancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnHelp = new QPushButton(QStringLiteral("Help"), this);
  b->addWidget(btnConnect);
  b->addWidget(btnEditInfo);
  b->addWidget(btnRemind);
  b->addWidget(btnCancel);
  b->addWidget(btnHelp);
  v->addLayout(b);
  connect(btnConnect, &QPushButton::clicked, this, &TCSSOfferForm::btnConnectClick);
  connect(btnRemind, &QPushButton::clicked, this, &TCSSOfferForm::btnRemindClick);
  connect(btnCancel, &QPushButton::clicked, this, &TCSSOfferForm::btnCancelClick);
  connect(btnEditInfo, &QPushButton::clicked, this, &TCSSOfferForm::btnEditInfoClick);
  setProperty("HelpContext", kCssHelpContext);
  // The default opens the real contact dialog. It must stay callable, as the connect and edit
  // buttons invoke it without a check.
  ContactInfo = [](QWidget* owner, bool showSkip) { return ShowCSSContactInfo(owner, showSkip); };
  adjustSize();
  // Measured while the note is still part of the layout; SetIsStartUp derives both heights from it
  // and so has to come afterwards.
  FOrigClientHeight = height();
  SetIsStartUp(true);
}

// Switches between the start-up and menu layouts. The height is always computed from the recorded
// one, so repeated calls do not shrink the window further: with 200 recorded and a note of 30,
// menu mode gives 170 each time and start-up mode gives 200 again.
void TCSSOfferForm::SetIsStartUp(bool value) {
  FIsStartUp = value;
  cbDontShowAgain->setVisible(value);
  btnRemind->setVisible(value);
  stInfo3->setVisible(value);
  btnEditInfo->setVisible(!value);
  // Menu mode: shorter by the note's space.
  if (FOrigClientHeight > 0)
    resize(width(), value ? FOrigClientHeight : FOrigClientHeight - stInfo3->sizeHint().height());
}

// If the query fails the offer stays open, since it is unknown whether contact data is needed. The
// contact dialog appears only when the data is required, and cancelling it returns the user to the
// offer.
void TCSSOfferForm::btnConnectClick() {
  bool required = false;
  if (!cssCall([&] { required = SCCS_IsInfoRequired(); })) return;
  if (required && ContactInfo(this, true) != mrOk) return;  // the offer stays open
  accept();
}

// Closes whether or not the library stored the delay; a failure has been shown by then.
void TCSSOfferForm::btnRemindClick() {
  cssCall([] { SCCS_ConnectionPostponed(kCssPostponeDays); });
  reject();
}

// The lasting refusal is sent only at start-up and only with the box ticked. In menu mode the box
// is hidden, so Cancel just closes.
void TCSSOfferForm::btnCancelClick() {
  if (FIsStartUp && cbDontShowAgain->isChecked()) cssCall([] { SCCS_ConnectionRejected(); });
  reject();
}

// Opened without Skip, as nothing is waiting for the data; the result does not affect the offer.
void TCSSOfferForm::btnEditInfoClick() { ContactInfo(this, false); }

void TCSSOfferForm::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    // Escape closes without a refusal even when the box is ticked, unlike the Cancel button.
    QDialog::reject();  // nothing else: no rejection is sent
    return;
  }
  TVelmDialog::keyPressEvent(e);
}

// The mode is set before the window is shown. Cancel, Remind Me Later and Escape all give false.
bool ShowCSSConnectOffer(QWidget* owner, bool isStartUp) {
  TCSSOfferForm f(owner);
  f.SetIsStartUp(isStartUp);
  return f.MDISafeShowModal(owner) == QDialog::Accepted;
}

// The meta-objects of the two dialogs stay in this unit (see CMakeLists.txt).
#include "moc_CSSOffer.cpp"
