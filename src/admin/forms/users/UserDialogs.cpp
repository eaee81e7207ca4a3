#include "core/ServerRecords.h"
#include "UserDialogs.h"

#include "uilib/queries/QueryExports.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridColumns.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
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

TdlgSortColumns::TdlgSortColumns(QWidget* parent) : TVelmDialog(parent) {
  setObjectName(QStringLiteral("dlgSortColumns"));
  setWindowTitle(QStringLiteral("Sort Order"));
  auto* layout = new QVBoxLayout(this);
  const char* const captions[3] = {"&Sort by", "&Then by", "Then &by"};
  const char* const asc[3] = {"&Ascending", "Asc&ending", "Ascend&ing"};
  const char* const desc[3] = {"&Descending", "Desce&nding", "Descendin&g"};
  for (int i = 0; i < 3; ++i) {
    auto* group = new QGroupBox(QString::fromLatin1(captions[i]), this);
    group->setObjectName(QStringLiteral("pnlSort%1").arg(i));
    auto* g = new QHBoxLayout(group);
    cbColumn[i] = new QComboBox(group);
    cbColumn[i]->setObjectName(QStringLiteral("cbColumn%1").arg(i));
    cbColumn[i]->setMinimumWidth(160);
    rbAscending[i] = new QRadioButton(QString::fromLatin1(asc[i]), group);
    rbAscending[i]->setObjectName(QStringLiteral("rbAscending%1").arg(i));
    rbAscending[i]->setChecked(true);
    rbDescending[i] = new QRadioButton(QString::fromLatin1(desc[i]), group);
    rbDescending[i]->setObjectName(QStringLiteral("rbDescending%1").arg(i));
    g->addWidget(cbColumn[i], 1);
    auto* dir = new QVBoxLayout;
    dir->addWidget(rbAscending[i]);
    dir->addWidget(rbDescending[i]);
    g->addLayout(dir);
    layout->addWidget(group);
  }
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TdlgSortColumns::FillCombos(const QStringList& choices) {
  for (QComboBox* c : cbColumn) {
    c->clear();
    c->addItems(choices);
    c->setCurrentIndex(-1);
  }
}

void TdlgSortColumns::InitSortPanel(int panel, int descending, int choice) {
  if (panel < 0 || panel > 2) return;
  cbColumn[panel]->setCurrentIndex(choice);
  (descending ? rbDescending[panel] : rbAscending[panel])->setChecked(true);
}

void TdlgSortColumns::GetSortedColumns(VelmGrid::TVedavoGrid* grid) {
  FSortOrder = 0;
  for (int i = 0; i < 3; ++i) {
    const int choice = cbColumn[i]->currentIndex();
    if (choice <= 0) continue;
    // Choice k is the k-th visible column after the status column.
    VelmGrid::TVedavoGridColumn* c = grid->Columns()->GetVisibleColumn(choice);
    if (!c) continue;
    c->SortOrder = FSortOrder++;
    c->SortDescending = !rbAscending[i]->isChecked();
  }
}

void TdlgMassDeleteConfirm::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
    btnSkip->click();
    return;
  }
  TVelmDialog::keyPressEvent(e);
}

void TdlgMassDeleteConfirm::SetMessageText(const QString& text) { FMessage->setText(text); }

int UserGetNumberOfUnreadMessagesOf(int boxId, int dbId) {
  TOwnerID owner{};
  owner._Type = OT_USER;
  owner.User._ID.boxID = xrpc_uint32_t(boxId);
  owner.User._ID.dbID = dbId;
  return VM_GetNumberOfUnreadMessages(&owner);
}
