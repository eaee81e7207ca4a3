/*
 * Runs a settings window either alone or as one page of a wizard whose pages are linked in the
 * order they are added. FWizard decides the mode: it selects the visible buttons, the title, and
 * whether Apply stores anything. In a wizard, Next checks each page and moves on, and on the last
 * page it calls Finish, which saves the changed pages in one transaction, closes them and
 * restarts. The pages share one rectangle, FPlace, handed on at each move. Leaving early goes
 * through ExitConfirmed when a page has changes, and CloseAllForms ends both the pages and the
 * waiting loop.
 */
#include "core/InitialWizardFrm.h"

#include "core/DBMgrConnection.h"
#include "core/MainForm.h"

#include "common/VelmIni.h"

#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kExitWizard = QStringLiteral("Are you sure you want to exit wizard and discard all changes?");

QPushButton* Button(QWidget* parent, const QString& text, const char* name) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QLatin1String(name));
  return b;
}

// Anything but Yes counts as a refusal, so dismissing the box keeps the wizard open.
bool ExitWizardConfirmed() { return VelmMessageDlg(kExitWizard, mtConfirmation, mbYes | mbNo, 0) == mrYes; }

}  // namespace

// ---- the page ----------------------------------------------------------------------------------

TBaseWizardForm::TBaseWizardForm(QWidget* owner) : TVelmDialog(owner) {
  pnlWizardButtons = new QWidget(this);
  pnlWizardButtons->setObjectName(QStringLiteral("pnlWizardButtons"));
  pnlWizardButtons->setMinimumHeight(36);
  bHelp = Button(pnlWizardButtons, QStringLiteral("Help"), "bHelp");
  bBack = Button(pnlWizardButtons, QStringLiteral("< &Back"), "bBack");
  bNext = Button(pnlWizardButtons, QStringLiteral("&Next >>"), "bNext");
  bApply = Button(pnlWizardButtons, QStringLiteral("&Apply"), "bApply");
  bApply->setDefault(true);
  bCloseCancel = Button(pnlWizardButtons, QStringLiteral("&Cancel"), "bCloseCancel");
  bWizardCloseCancel = Button(pnlWizardButtons, QStringLiteral("&Cancel"), "bWizardCloseCancel");
  connect(bNext, &QPushButton::clicked, this, &TBaseWizardForm::bNextClick);
  connect(bBack, &QPushButton::clicked, this, &TBaseWizardForm::bBackClick);
  connect(bApply, &QPushButton::clicked, this, &TBaseWizardForm::ApplyChanges);
  connect(bCloseCancel, &QPushButton::clicked, this, &TBaseWizardForm::bCloseCancelClick);
  connect(bWizardCloseCancel, &QPushButton::clicked, this, [this] { bWizardCloseCancelClick(); });
  pnlWizardButtons->installEventFilter(this);
  auto* v = new QVBoxLayout(this);
  v->addStretch(1);
  v->addWidget(pnlWizardButtons);
  // Runs last because it reaches AdjustControls, which shows, hides and places buttons that must
  // exist by then. Inside this constructor the call stays in TBaseWizardForm, even for a derived
  // page that overrides AdjustControls.
  SetWizard(nullptr);
}

void TBaseWizardForm::SetWizard(TInitialWizard* wizard) {
  FWizard = wizard;
  AdjustControls();
}

int TBaseWizardForm::FormIndex() const { return FWizard ? FWizard->IndexOf(this) : -1; }

// The neighbour links also drive the buttons: a page without a predecessor cannot go back, and one
// without a successor shows "Restart", matching the branch of bNextClick that finishes the wizard.
void TBaseWizardForm::SetPrevForm(TBaseWizardForm* form) {
  FPrevForm = form;
  bBack->setEnabled(form != nullptr);
}

void TBaseWizardForm::SetNextForm(TBaseWizardForm* form) {
  FNextForm = form;
  bNext->setText(form ? QStringLiteral("&Next   >>") : QStringLiteral("&Restart"));
}

void TBaseWizardForm::SetCaption(const QString& caption) {
  // The bare caption is kept apart from the window title because AdjustControls and AddForm feed
  // it back in here. Reading it back from the title would add the prefix and step number again.
  // The first of four pages reads "step 1 of 4", as FormIndex counts from 0.
  FOrigCaption = caption;
  if (!FWizard)
    setWindowTitle(caption);
  else
    setWindowTitle(QStringLiteral("%1 %2 (step %3 of %4)")
                       .arg(QStringLiteral("Wizard: "), caption)
                       .arg(FormIndex() + 1)
                       .arg(FWizard->GetCount()));
}

void TBaseWizardForm::AdjustControls() {
  const bool wizard = WizardMode();
  bBack->setVisible(wizard);
  bNext->setVisible(wizard);
  bWizardCloseCancel->setVisible(wizard);
  bApply->setVisible(!wizard);
  bCloseCancel->setVisible(!wizard);
  LayoutButtons();
  SetCaption(FOrigCaption);
}

void TBaseWizardForm::LayoutButtons() {
  // Each button as wide as its caption needs; the bar is never narrower than its two groups of
  // buttons, so those on the right never cover those on the left.
  for (QPushButton* b : {bHelp, bBack, bNext, bApply, bCloseCancel, bWizardCloseCancel})
    b->resize(std::max(75, b->sizeHint().width()), b->sizeHint().height());
  // With every button 75 wide, a wizard page has left = 5+75+5+75 = 160 and right = 75+5+75+5 =
  // 160, so the bar is at least 330 wide. At that width Cancel starts at 170, 10 past the end of
  // Next. A stand-alone window needs only 160+10+80 = 250.
  const bool wizard = WizardMode();
  const int left = wizard ? 5 + bBack->width() + 5 + bNext->width() : 5 + bApply->width() + 5 + bCloseCancel->width();
  const int right = (wizard ? bWizardCloseCancel->width() + 5 : 0) + bHelp->width() + 5;
  pnlWizardButtons->setMinimumWidth(left + 10 + right);
  const int w = std::max(pnlWizardButtons->width(), pnlWizardButtons->minimumWidth());
  constexpr int y = 5;
  auto place = [](QPushButton* b, int x) { b->move(x, y); };
  place(bBack, 5);
  place(bNext, bBack->x() + bBack->width() + 5);
  place(bHelp, w - bHelp->width() - 5);
  place(bWizardCloseCancel, bHelp->x() - bWizardCloseCancel->width() - 5);
  // Apply and Close take the same spot as Back and Next. This works because AdjustControls never
  // shows both pairs together.
  place(bApply, 5);
  place(bCloseCancel, bApply->x() + bApply->width() + 5);
}

bool TBaseWizardForm::eventFilter(QObject* watched, QEvent* e) {
  // The right-hand group is placed from the bar's own width, so the bar's resizes must be followed
  // as well as the window's.
  if (watched == pnlWizardButtons && e->type() == QEvent::Resize) LayoutButtons();
  return TVelmDialog::eventFilter(watched, e);
}

// Nothing here watches the edit fields, so a page has to call this after an edit for Apply and the
// Close/Cancel caption to follow its state.
void TBaseWizardForm::EnDisableEditControls() {
  bApply->setEnabled(CanApply());
  RenameCloseCancel();
}

void TBaseWizardForm::RenameCloseCancel() {
  const QString text = IsSomethingChanged() ? QStringLiteral("&Cancel") : QStringLiteral("&Close");
  bCloseCancel->setText(text);
  bWizardCloseCancel->setText(text);
}

void TBaseWizardForm::ApplyChanges() {
  if (!CheckData(false)) return;
  // A page is stored by the wizard's finish: a transaction opened here would never be committed
  // and would hold this session's later changes.
  if (WizardMode()) return;
  const TransactionDescription t = StartTransaction();
  SaveData(t);
}

void TBaseWizardForm::bNextClick() {
  // Every page is checked on Next, changed or not: its questions are asked here, as Apply would.
  if (!CheckData(false)) return;
  // No next page means this is the last one and the button reads "Restart".
  if (!FNextForm) {
    if (FWizard) FWizard->Finish();
    return;
  }
  // The place must be recorded before show(), since the next page's showEvent reads it. Showing
  // before hiding keeps a wizard page on screen throughout.
  if (FWizard) FWizard->KeepPlace(this);
  FNextForm->show();
  hide();
}

// Going back does no CheckData, so a half-filled page can be left this way. It is still checked
// later, because the way forward leads through its Next again.
void TBaseWizardForm::bBackClick() {
  if (!FPrevForm) return;
  if (FWizard) FWizard->KeepPlace(this);
  FPrevForm->show();
  hide();
}

// One button, two roles: with nothing changed it closes the window, otherwise it reloads the
// stored values through InitLoad and leaves the window open.
void TBaseWizardForm::bCloseCancelClick() {
  if (!IsSomethingChanged()) {
    close();
    return;
  }
  if (DiscardConfirmed()) {
    InitLoad();
    EnDisableEditControls();
  }
}

void TBaseWizardForm::bWizardCloseCancelClick() {
  setResult(0);
  // Cancel works in two steps. Changes on this page are dropped first and the wizard stays; only
  // from an unchanged page does the button leave the wizard, asking first if another page has
  // changes.
  if (IsSomethingChanged()) {
    if (DiscardConfirmed()) {
      InitLoad();
      EnDisableEditControls();
    }
    return;
  }
  if (!FWizard) return;
  if (!FWizard->IsSomethingChanged() || FWizard->ExitConfirmed()) FWizard->CloseAllForms();
}

void TBaseWizardForm::showEvent(QShowEvent* e) {
  TVelmDialog::showEvent(e);
  AdjustControls();
  // Every page of a wizard shows where the one before it was, at its size.
  if (FWizard) FWizard->Place(this);
}

void TBaseWizardForm::resizeEvent(QResizeEvent* e) {
  TVelmDialog::resizeEvent(e);
  LayoutButtons();
}

void TBaseWizardForm::reject() { close(); }

void TBaseWizardForm::closeEvent(QCloseEvent* e) {
  if (FWizard) {
    // CloseAllForms sets this flag on every page, so a close that follows neither asks again nor
    // runs CloseAllForms a second time.
    if (FForceClose) {
      e->accept();
      return;
    }
    if (FWizard->IsSomethingChanged() && !FWizard->ExitConfirmed()) {
      e->ignore();
      return;
    }
    e->accept();
    FWizard->CloseAllForms();
    return;
  }
  if (IsSomethingChanged() && !DiscardConfirmed()) {
    e->ignore();
    return;
  }
  e->accept();
  // A stand-alone window frees itself when closed.
  setAttribute(Qt::WA_DeleteOnClose);
}

// ---- the wizard --------------------------------------------------------------------------------

TInitialWizard::TInitialWizard() {
  Restart = [] { ImediateRestartIgnoreEverything(-1); };
  // Both hooks can be replaced by the owner. Restart may be left empty, as Finish tests it, but
  // ExitConfirmed is called without a test and must always hold a function.
  ExitConfirmed = &ExitWizardConfirmed;
}

TInitialWizard::~TInitialWizard() {
  // From here on a close event reaching a page is accepted at once, without a question and without
  // going back into the wizard.
  for (auto& f : FList) f->SetForceClose(true);
}

void TInitialWizard::AddForm(TBaseWizardForm* form) {
  // The page joins the list before SetWizard, whose caption needs its index; otherwise IndexOf
  // would give -1 and the title "step 0".
  FList.emplace_back(form);
  form->SetWizard(this);
  form->SetPrevForm(nullptr);
  form->SetNextForm(nullptr);
  if (FList.size() > 1) {
    TBaseWizardForm* prev = FList[FList.size() - 2].get();
    prev->SetNextForm(form);
    form->SetPrevForm(prev);
  }
  // Adding a page changes the total in every title: with a third page, "step 1 of 2" becomes "step
  // 1 of 3".
  for (auto& f : FList) f->SetCaption(f->OriginalCaption());
}

int TInitialWizard::IndexOf(const TBaseWizardForm* form) const {
  for (std::size_t i = 0; i < FList.size(); ++i)
    if (FList[i].get() == form) return int(i);
  return -1;
}

// The final page is skipped because its own IsSomethingChanged asks the wizard, and the two would
// call each other without end.
bool TInitialWizard::IsSomethingChanged() {
  for (auto& f : FList)
    if (!dynamic_cast<TInitialWizardFinalForm*>(f.get()) && f->IsSomethingChanged()) return true;
  return false;
}

void TInitialWizard::Start() {
  // With no pages FRunning stays false, and Show then does not enter a loop that no page could
  // end.
  if (FList.empty()) return;
  FRunning = true;
  for (auto& f : FList) f->setWindowModality(Qt::ApplicationModal);
  PlacePages();
  FList.front()->show();
}

void TInitialWizard::PlacePages() {
  // The size of the largest page, within the screen, centred on the main window.
  QSize size(0, 0);
  for (auto& f : FList) {
    TBaseWizardForm* w = f.get();
    // Polishing and button layout come first because the style and the bar's minimum width both
    // affect the sizes read below.
    w->ensurePolished();
    w->LayoutButtons();
    // WA_Resized marks a page that was given an explicit size; for others the current size is only
    // a default, so the hint is used. Width and height grow separately: pages of 500x400 and
    // 600x300 give 600x400.
    const QSize own = w->testAttribute(Qt::WA_Resized) ? w->size() : w->sizeHint();
    size = size.expandedTo(own).expandedTo(w->minimumSizeHint()).expandedTo(w->minimumSize());
  }
  TBaseWizardForm* first = FList.front().get();
  if (QScreen* screen = first->screen() ? first->screen() : QGuiApplication::primaryScreen())
    size = size.boundedTo(screen->availableGeometry().size());
  first->resize(size);
  CenterOnMainWindow(first);
  FPlace = first->geometry();
}

void TInitialWizard::KeepPlace(const TBaseWizardForm* form) {
  if (form->isVisible()) FPlace = form->geometry();
}

void TInitialWizard::Place(TBaseWizardForm* form) const {
  if (FPlace.isValid() && form->geometry() != FPlace) form->setGeometry(FPlace);
}

void TInitialWizard::Show() {
  Start();
  if (FRunning) FLoop.exec();
}

void TInitialWizard::Finish() {
  const TransactionDescription t = StartTransaction();
  try {
    for (auto& f : FList)
      if (f->IsSomethingChanged()) f->SaveData(t);
  } catch (...) {
    // Nothing of the wizard is stored when one page cannot be.
    AbandonTransaction();
    throw;
  }
  CommitTransaction();
  // AfterSave waits for the commit, so pages refresh their state only once the whole set is
  // stored.
  for (auto& f : FList) f->AfterSave();
  CloseAllForms();
  // Runs before Show returns: the exit requested by CloseAllForms takes effect only when control
  // is back in the loop.
  if (Restart) Restart();
}

void TInitialWizard::CloseAllForms() {
  for (auto& f : FList) f->SetForceClose(true);
  // The main window appears before the pages vanish, so the user is not left without a window.
  if (TMainForm* m = MainForm()) m->show();
  for (auto& f : FList) f->hide();
  FRunning = false;
  // The loop runs only when the wizard was opened with Show; after Start there is none to leave.
  if (FLoop.isRunning()) FLoop.exit(mrAbort);
}

// ---- the final page ----------------------------------------------------------------------------

TInitialWizardFinalForm::TInitialWizardFinalForm(QWidget* owner) : TBaseWizardForm(owner) {
  setObjectName(QStringLiteral("InitialWizardFinalForm"));
  auto* body = new QWidget(this);
  auto* h = new QHBoxLayout(body);
  auto* image = new QLabel(body);
  image->setObjectName(QStringLiteral("imgInfo"));
  image->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
  h->addWidget(image, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  lblWarning = new QLabel(body);
  lblWarning->setObjectName(QStringLiteral("lblWarning"));
  texts->addWidget(lblWarning);
  auto* panel = new QLabel(QStringLiteral("Please ensure that 'Emergency Routing' settings are correctly configured via "
                                          "'Provisioning | Locations' screen following restart."),
                           body);
  panel->setObjectName(QStringLiteral("pnlWarning"));
  panel->setWordWrap(true);
  texts->addWidget(panel);
  h->addLayout(texts, 1);
  // The cast relies on the base constructor having installed a QVBoxLayout. Index 0 puts the body
  // above the stretch, which keeps the button bar at the bottom.
  static_cast<QVBoxLayout*>(layout())->insertWidget(0, body);
  SetCaption(QStringLiteral("Velm Restart Request"));
}

bool TInitialWizardFinalForm::IsSomethingChanged() { return Wizard() && Wizard()->IsSomethingChanged(); }

void TInitialWizardFinalForm::showEvent(QShowEvent* e) {
  TBaseWizardForm::showEvent(e);
  // Worked out at each showing, since the user can go back, change or reset a page and return.
  const bool changed = IsSomethingChanged();
  bNext->setEnabled(changed);
  lblWarning->setText(changed ? QStringLiteral("Restart Velm system to apply all changes") : QStringLiteral("Nothing was changed"));
}

// The base handler would take the other pages' changes for this page's own, call an InitLoad that
// does nothing here and never leave the wizard. This one goes straight to the wizard's question.
void TInitialWizardFinalForm::bWizardCloseCancelClick() {
  if (!Wizard()) return;
  if (!Wizard()->IsSomethingChanged() || Wizard()->ExitConfirmed()) Wizard()->CloseAllForms();
}
