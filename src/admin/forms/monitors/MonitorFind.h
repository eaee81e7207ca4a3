// The monitors' find dialog: a text, "Match whole word only", "Match case" and the direction;
// "Find Next" asks the owner to search from its current cell. It stays open beside its window.
#pragma once

#include <QDialog>

#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TMonitorFindDialog : public QDialog {
public:
  explicit TMonitorFindDialog(QWidget* owner);
  QLineEdit* edFindText;
  QCheckBox *cbWholeWord, *cbMatchCase;
  QRadioButton *rbUp, *rbDown;
  QPushButton *btFindNext, *btCancel;
  QString FindText() const;
  bool MatchCase() const;
  bool WholeWord() const;
  bool Down() const;
  // Called by "Find Next".
  std::function<void()> OnFind;
  // Shows the dialog (searching down when first shown) with the focus on the text.
  void Execute();
};
