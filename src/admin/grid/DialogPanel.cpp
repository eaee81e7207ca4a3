/*
 * Builds a button bar with Apply and Close at the left and Help at the right, and keeps it in step
 * with the dialog's state. The state setters end in UpdateState, which enables Apply and captions
 * the second button; the size and spacing setters and resizeEvent end in ArrangeComponents, which
 * places the parts by hand. CloseClicked tests the same FChanged flag as the caption, so the two
 * agree.
 */
#include "DialogPanel.h"

#include <QFrame>
#include <QPushButton>

namespace VelmGrid {

TDialogPanel::TDialogPanel(QWidget* parent) : QWidget(parent) {
  FLine = new QFrame(this);
  FLine->setObjectName(QStringLiteral("bvLine"));
  FLine->setFrameShape(QFrame::HLine);
  FLine->setFrameShadow(QFrame::Sunken);
  FApply = new QPushButton(tr("&Apply"), this);
  FApply->setObjectName(QStringLiteral("btApply"));
  FApply->setDefault(true);
  FClose = new QPushButton(this);
  FClose->setObjectName(QStringLiteral("btClose"));
  FClose->setProperty("cancel", true);  // the Cancel kind: Escape in the window presses it
  FHelpPanel = new QWidget(this);
  FHelpPanel->setObjectName(QStringLiteral("pnlHelp"));
  FHelp = new QPushButton(tr("&Help"), FHelpPanel);
  FHelp->setObjectName(QStringLiteral("btHelp"));
  for (QPushButton* b : {FApply, FClose, FHelp}) b->resize(75, 25);
  connect(FApply, &QPushButton::clicked, this, &TDialogPanel::ApplyClicked);
  connect(FClose, &QPushButton::clicked, this, &TDialogPanel::CloseClicked);
  connect(FHelp, &QPushButton::clicked, this, &TDialogPanel::HelpClicked);
  resize(400, 41);
  UpdateState();
  // Resizing a hidden widget sends no resize event yet, so the first layout is made here.
  ArrangeComponents();
}

void TDialogPanel::SetDataChanged(bool value) {
  if (value == FChanged) return;
  FChanged = value;
  UpdateState();
}

void TDialogPanel::SetHasConflicts(bool value) {
  if (value == FHasConflicts) return;
  FHasConflicts = value;
  UpdateState();
}

void TDialogPanel::SetHasEditRights(bool value) {
  if (value == FHasEditRights) return;
  FHasEditRights = value;
  UpdateState();
}

void TDialogPanel::UpdateState() {
  FApply->setEnabled(CanApply());
  FClose->setText(FChanged ? tr("&Cancel") : tr("&Close"));
}

void TDialogPanel::SetSpacing(int value) {
  FSpacing = value;
  ArrangeComponents();
}

int TDialogPanel::ButtonWidth() const { return FApply->width(); }
int TDialogPanel::ButtonHeight() const { return FApply->height(); }

void TDialogPanel::SetButtonWidth(int value) {
  for (QPushButton* b : {FApply, FClose, FHelp}) b->resize(value, b->height());
  ArrangeComponents();
}

void TDialogPanel::SetButtonHeight(int value) {
  for (QPushButton* b : {FApply, FClose, FHelp}) b->resize(b->width(), value);
  ArrangeComponents();
}

void TDialogPanel::SetSplitLine(bool on) {
  FSplitLine = on;
  ArrangeComponents();
}

QSize TDialogPanel::minimumSizeHint() const {
  // Apply and Close from the left, Help at the right edge.
  return QSize(4 * FSpacing + 3 * ButtonWidth(), (FSplitLine ? 2 : 0) + ButtonHeight() + 4);
}

// The initial 25-pixel buttons give 25 + 16 = 41, the height set in the constructor.
QSize TDialogPanel::sizeHint() const { return minimumSizeHint().expandedTo(QSize(0, ButtonHeight() + 16)); }

void TDialogPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  ArrangeComponents();
}

void TDialogPanel::ArrangeComponents() {
  // The split line takes the top two pixels; the help panel fills the right edge below it.
  FLine->setVisible(FSplitLine);
  FLine->setGeometry(0, 0, width(), 2);
  const int clientTop = FSplitLine ? 2 : 0;
  const int top = (height() - FApply->height()) / 2;
  FApply->move(FSpacing, top);
  FClose->move(2 * FSpacing + ButtonWidth(), top);
  const int helpWidth = FSpacing + ButtonWidth();
  FHelpPanel->setGeometry(width() - helpWidth, clientTop, helpWidth, height() - clientTop);
  // The position is relative to FHelpPanel: at height 41 with the line shown, top is (41 - 25) / 2
  // = 8, and 8 - 2 = 6 puts Help level with Apply. The panel is FSpacing wider than the button,
  // which leaves the gap at the right edge.
  FHelp->move(0, top - clientTop);
}

void TDialogPanel::ApplyClicked() {
  // With a handler set, the buttons are not refreshed here; that happens when a state setter
  // changes a value.
  if (FApplyClick) {
    FApplyClick(this);
    return;
  }
  UpdateState();
}

void TDialogPanel::CloseClicked() {
  // With changes pending and no OnCancel, the click does nothing; OnClose is not a fallback.
  if (FChanged) {
    if (OnCancel) OnCancel(this);
  } else if (OnClose) {
    OnClose(this);
  }
}

// click() ignores a disabled button, so this does nothing while Apply is disabled.
void TDialogPanel::Apply() { FApply->click(); }
void TDialogPanel::CancelClose() { FClose->click(); }

}  // namespace VelmGrid
