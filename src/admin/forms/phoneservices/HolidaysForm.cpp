/*
 * Puts the holiday list frame into a window and decides when its edits are applied, dropped or
 * kept. The frame holds the modified state; the window asks for it anew each time and derives the
 * Apply button and the Close/Cancel caption from it. UpdateButtons has to run before
 * ApplyPermissions, which takes away what the administrator's rights don't cover.
 */
#include "HolidaysForm.h"

#include "common/VelmAdminStr.h"
#include "common/VelmIni.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/MessageDlg.h"
#include "forms/autoattendant/frmHolidaysListU.h"
#include "qtvcl/MessageBus.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TfrmHolidays::TfrmHolidays(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmHolidays"));
  FCaption = QStringLiteral("Holidays");
  setAttribute(Qt::WA_DeleteOnClose);
  auto* root = new QVBoxLayout(this);
  FrameHolidays = new TFrameHolidaysList(this);
  // Beside "&Apply" the frame's actions take other accelerators.
  FrameHolidays->aAdd->setText(QStringLiteral("A&dd"));
  FrameHolidays->aDelete->setText(QStringLiteral("D&elete"));
  root->addWidget(FrameHolidays, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btnApply = new QPushButton(QStringLiteral("&Apply"), this);
  btnApply->setObjectName(QStringLiteral("btnApply"));
  btnCloseCancel = new QPushButton(QStringLiteral("&Close"), this);
  btnCloseCancel->setObjectName(QStringLiteral("btnCloseCancel"));
  btnHelp = new QPushButton(QStringLiteral("Help"), this);
  btnHelp->setObjectName(QStringLiteral("btnHelp"));
  buttons->addWidget(btnApply);
  buttons->addWidget(btnCloseCancel);
  buttons->addWidget(btnHelp);
  root->addLayout(buttons);
  connect(btnApply, &QPushButton::clicked, this, &TfrmHolidays::ApplyClick);
  connect(btnCloseCancel, &QPushButton::clicked, this, &TfrmHolidays::CloseCancelClick);

  // The callback is set after this call, so changes reported during it don't reach the window; the
  // first button state is set by hand below.
  FrameHolidays->InitHolidaysFrame();
  FrameHolidays->OnHolidaysChanged = [this](TFrameHolidaysList*) {
    if (MayModify()) UpdateButtons();
    ApplyPermissions();
  };
  UpdateButtons();
  ApplyPermissions();
  resize(540, 380);
  ReadFormPlacement(this, false);
}

TfrmHolidays::~TfrmHolidays() {
  // The callback captures this window. The frame is a child and is deleted after this body, so it
  // must not be able to call back by then.
  FrameHolidays->OnHolidaysChanged = nullptr;
  FrameHolidays->FiniHolidaysFrame();
}

bool TfrmHolidays::MayModify() const { return Globals().CurrLogUsrAdminProfile.CanModify(IPC_DBMgr::artHolidays); }

void TfrmHolidays::UpdateButtons() {
  const bool modified = FrameHolidays->HolidaysModified();
  btnApply->setEnabled(modified);
  btnCloseCancel->setText(modified ? QStringLiteral("&Cancel") : QStringLiteral("&Close"));
}

void TfrmHolidays::ApplyPermissions() {
  const bool may = MayModify();
  // The "and" with the present state can switch an action off but not on. After a time without the
  // right aAdd would stay off, hence the extra line for it below.
  for (QAction* a : {FrameHolidays->aAdd, FrameHolidays->aEdit, FrameHolidays->aDelete})
    a->setEnabled(a->isEnabled() && may);
  if (may) FrameHolidays->aAdd->setEnabled(true);
  btnApply->setEnabled(btnApply->isEnabled() && may);
  setWindowTitle(GetFormCaption(FCaption, may));
}

void TfrmHolidays::ApplyClick() {
  if (FrameHolidays->HolidaysModified()) FrameHolidays->HolidaysApply();
  UpdateButtons();
  ApplyPermissions();
}

void TfrmHolidays::CloseCancelClick() {
  // With changes the button reads Cancel: it drops them and the window stays open, so closing
  // takes a second click.
  if (FrameHolidays->HolidaysModified() && MayModify()) {
    if (DiscardConfirmed()) {
      FrameHolidays->CancelHolidayChanges();
      UpdateButtons();
      ApplyPermissions();
    }
    return;
  }
  close();
}

void TfrmHolidays::closeEvent(QCloseEvent* e) {
  if (FrameHolidays->HolidaysModified() && MayModify() && !DiscardConfirmed()) {
    e->ignore();
    return;
  }
  SaveFormPlacement(this);
  QWidget::closeEvent(e);
}

bool TfrmHolidays::event(QEvent* e) {
  if (e->type() == qtvcl::BusMessageEvent::EventType()) {
    switch (static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg) {
      case VELM_ADMIN_RELOGIN:
        // The frame's own buttons go first: ApplyPermissions could not turn aEdit and aDelete on
        // again for a new administrator.
        FrameHolidays->UpdateButtons();
        UpdateButtons();
        ApplyPermissions();
        break;
      case VELM_ADMIN_DISPATH_RECONNECT:
        // Pending edits are dropped without a question here.
        if (FrameHolidays->HolidaysModified()) FrameHolidays->CancelHolidayChanges();
        UpdateButtons();
        ApplyPermissions();
        break;
      default: break;
    }
    return true;
  }
  return QWidget::event(e);
}
