#include "FindDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

TFindDialog::TFindDialog(QWidget* owner) : TUTCDialog(owner) {
  setObjectName(QStringLiteral("fdFind"));
  setWindowTitle(QStringLiteral("Find"));
  setModal(false);
  edFind = new QLineEdit(this);
  edFind->setObjectName(QStringLiteral("edFind"));
  chWholeWord = new QCheckBox(QStringLiteral("Match &whole word only"), this);
  chWholeWord->setObjectName(QStringLiteral("chWholeWord"));
  chMatchCase = new QCheckBox(QStringLiteral("Match &case"), this);
  chMatchCase->setObjectName(QStringLiteral("chMatchCase"));
  auto* direction = new QGroupBox(QStringLiteral("Direction"), this);
  rbUp = new QRadioButton(QStringLiteral("&Up"), direction);
  rbUp->setObjectName(QStringLiteral("rbUp"));
  rbDown = new QRadioButton(QStringLiteral("&Down"), direction);
  rbDown->setObjectName(QStringLiteral("rbDown"));
  rbDown->setChecked(true);
  auto* dl = new QHBoxLayout(direction);
  dl->addWidget(rbUp);
  dl->addWidget(rbDown);
  btFindNext = new QPushButton(QStringLiteral("&Find Next"), this);
  btFindNext->setObjectName(QStringLiteral("btFindNext"));
  btFindNext->setDefault(true);
  btCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btCancel->setObjectName(QStringLiteral("btCancel"));
  auto* g = new QGridLayout(this);
  auto* label = new QLabel(QStringLiteral("Fi&nd what:"), this);
  label->setBuddy(edFind);
  g->addWidget(label, 0, 0);
  g->addWidget(edFind, 0, 1);
  g->addWidget(btFindNext, 0, 2);
  g->addWidget(chWholeWord, 1, 0, 1, 2);
  g->addWidget(btCancel, 1, 2);
  g->addWidget(chMatchCase, 2, 0);
  g->addWidget(direction, 2, 1);
  btFindNext->setEnabled(false);
  connect(edFind, &QLineEdit::textChanged, this, [this](const QString& t) { btFindNext->setEnabled(!t.isEmpty()); });
  connect(btFindNext, &QPushButton::clicked, this, [this] {
    if (OnFind && !FindText().isEmpty()) OnFind();
  });
  connect(btCancel, &QPushButton::clicked, this, &QDialog::close);
}

QString TFindDialog::FindText() const { return edFind->text(); }
bool TFindDialog::WholeWord() const { return chWholeWord->isChecked(); }
bool TFindDialog::MatchCase() const { return chMatchCase->isChecked(); }
bool TFindDialog::Down() const { return rbDown->isChecked(); }

void TFindDialog::Execute() {
  show();
  raise();
  activateWindow();
  edFind->setFocus();
  edFind->selectAll();
}
