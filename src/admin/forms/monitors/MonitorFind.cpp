/*
 * Builds a find window that does no searching itself. Its owner sets OnFind, calls Execute to show
 * the window, and on each "Find Next" reads the text and options through the getters. Closing only
 * hides the window, so text and options are still there at the next Execute.
 */
#include "MonitorFind.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TMonitorFindDialog::TMonitorFindDialog(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("fdFind"));
  setWindowTitle(QStringLiteral("Find"));
  // Non-modal, so the owner's window stays usable between searches.
  setModal(false);
  edFindText = new QLineEdit(this);
  edFindText->setObjectName(QStringLiteral("edFindText"));
  auto* label = new QLabel(QStringLiteral("Fi&nd what:"), this);
  label->setBuddy(edFindText);
  cbWholeWord = new QCheckBox(QStringLiteral("Match &whole word only"), this);
  cbWholeWord->setObjectName(QStringLiteral("cbWholeWord"));
  cbMatchCase = new QCheckBox(QStringLiteral("Match &case"), this);
  cbMatchCase->setObjectName(QStringLiteral("cbMatchCase"));
  auto* direction = new QGroupBox(QStringLiteral("Direction"), this);
  rbUp = new QRadioButton(QStringLiteral("&Up"), direction);
  rbUp->setObjectName(QStringLiteral("rbUp"));
  rbDown = new QRadioButton(QStringLiteral("&Down"), direction);
  rbDown->setObjectName(QStringLiteral("rbDown"));
  // Both radio buttons share the group box as parent, which makes them exclude each other; Down
  // therefore needs to look at rbDown alone.
  rbDown->setChecked(true);
  auto* dl = new QHBoxLayout(direction);
  dl->addWidget(rbUp);
  dl->addWidget(rbDown);
  btFindNext = new QPushButton(QStringLiteral("&Find Next"), this);
  btFindNext->setObjectName(QStringLiteral("btFindNext"));
  // Enter in the text field triggers "Find Next".
  btFindNext->setDefault(true);
  btCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btCancel->setObjectName(QStringLiteral("btCancel"));
  auto* top = new QHBoxLayout;
  top->addWidget(label);
  top->addWidget(edFindText, 1);
  auto* options = new QHBoxLayout;
  auto* checks = new QVBoxLayout;
  checks->addWidget(cbWholeWord);
  checks->addWidget(cbMatchCase);
  options->addLayout(checks);
  options->addWidget(direction);
  auto* left = new QVBoxLayout;
  left->addLayout(top);
  left->addLayout(options);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(btFindNext);
  buttons->addWidget(btCancel);
  buttons->addStretch(1);
  auto* root = new QHBoxLayout(this);
  root->addLayout(left, 1);
  root->addLayout(buttons);
  // Set by hand because textChanged does not fire for the initially empty text.
  btFindNext->setEnabled(false);
  connect(edFindText, &QLineEdit::textChanged, this,
          [this](const QString& t) { btFindNext->setEnabled(!t.isEmpty()); });
  connect(btFindNext, &QPushButton::clicked, this, [this] {
    // Calling an empty std::function would throw, so an unset OnFind is skipped.
    if (OnFind && !FindText().isEmpty()) OnFind();
  });
  connect(btCancel, &QPushButton::clicked, this, &QDialog::close);
}

QString TMonitorFindDialog::FindText() const { return edFindText->text(); }
bool TMonitorFindDialog::MatchCase() const { return cbMatchCase->isChecked(); }
bool TMonitorFindDialog::WholeWord() const { return cbWholeWord->isChecked(); }
bool TMonitorFindDialog::Down() const { return rbDown->isChecked(); }

// Also serves when the window is already open: raise and activateWindow bring it forward, and
// selecting the old text lets typing replace it.
void TMonitorFindDialog::Execute() {
  show();
  raise();
  activateWindow();
  edFindText->setFocus();
  edFindText->selectAll();
}
