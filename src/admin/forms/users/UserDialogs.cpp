#include "core/ServerRecords.h"
#include "UserDialogs.h"

#include "uilib/queries/QueryExports.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TUserResetForm::TUserResetForm(QWidget* parent) : TVelmDialog(parent) {
  setObjectName(QStringLiteral("UserResetForm"));
  setWindowTitle(QStringLiteral("Reset user"));
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox(QStringLiteral("Select options you want to reset"), this);
  auto* g = new QVBoxLayout(group);
  auto box = [&](const char* name, const char* caption) {
    auto* c = new QCheckBox(QString::fromLatin1(caption), group);
    c->setObjectName(QString::fromLatin1(name));
    c->setChecked(true);
    g->addWidget(c);
    return c;
  };
  cbCallRules = box("cbCallRules", "Call &handling rules");
  cbNotificationRules = box("cbNotificationRules", "&Notification rules");
  cbPassword = box("cbPassword", "&Password");
  cbMailbox = box("cbMailbox", "&Mailbox");
  cbConferences = box("cbConferences", "Con&ferences");
  layout->addWidget(group);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btnReset = new QPushButton(QStringLiteral("&Reset"), this);
  btnReset->setObjectName(QStringLiteral("btnReset"));
  btnReset->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  buttons->addWidget(btnReset);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);
  connect(btnReset, &QPushButton::clicked, this, [this] {
    ResetFlags = (cbPassword->isChecked() ? urfPassword : 0) | (cbMailbox->isChecked() ? urfMailbox : 0) |
                 (cbNotificationRules->isChecked() ? urfNotificationRules : 0) |
                 (cbCallRules->isChecked() ? urfCallRules : 0) | (cbConferences->isChecked() ? urfConferences : 0);
    accept();
  });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TdlgMassDeleteConfirm::TdlgMassDeleteConfirm(QWidget* parent) : TVelmDialog(parent) {
  setObjectName(QStringLiteral("dlgMassDeleteConfirm"));
  setWindowTitle(QStringLiteral("Dialog"));
  auto* layout = new QVBoxLayout(this);
  FMessage = new QLabel(this);
  FMessage->setObjectName(QStringLiteral("lblMessage"));
  FMessage->setWordWrap(true);
  layout->addWidget(FMessage);
  layout->addWidget(new QLabel(QStringLiteral("Are you sure you want to delete this user?"), this));
  layout->addWidget(new QLabel(QStringLiteral("If you delete the user these messages will be lost."), this));
  auto* buttons = new QHBoxLayout;
  auto button = [&](const char* name, const char* caption, int tag) {
    auto* b = new QPushButton(QString::fromLatin1(caption), this);
    b->setObjectName(QString::fromLatin1(name));
    buttons->addWidget(b);
    if (tag > 0)
      connect(b, &QPushButton::clicked, this, [this, tag] {
        FResultTag = tag;
        done(tag == 1 || tag == 2 ? QDialog::Accepted : QDialog::Rejected);
      });
    return b;
  };
  btnDelete = button("btnDelete", "Delete", 1);
  btnDelete->setDefault(true);
  btnDeleteAll = button("btnDeleteAll", "Delete All", 2);
  btnSkip = button("btnSkip", "Skip", 3);
  btnSkipAll = button("btnSkipAll", "Skip All", 4);
  btnHelp = button("btnHelp", "Help", 0);
  layout->addLayout(buttons);
}

void TdlgMassDeleteConfirm::SetMessageText(const QString& text) { FMessage->setText(text); }

int UserGetNumberOfUnreadMessagesOf(int boxId, int dbId) {
  TOwnerID owner{};
  owner._Type = OT_USER;
  owner.User._ID.boxID = xrpc_uint32_t(boxId);
  owner.User._ID.dbID = dbId;
  return VM_GetNumberOfUnreadMessages(&owner);
}
