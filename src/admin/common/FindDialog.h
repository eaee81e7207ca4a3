// The find dialog windows search their rows with: "Fi&nd what:", "Match &whole word only",
// "Match &case", the direction (down when first shown), "&Find Next" and "Cancel". It is modeless
// and stays open beside its window; "Find Next" asks the owner to search.
#pragma once

#include "AdminKitExport.h"
#include "utc/UTCWrapper.h"

#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class VELM_ADMINKIT_EXPORT TFindDialog : public TUTCDialog {
  Q_OBJECT
public:
  explicit TFindDialog(QWidget* owner);
  QString FindText() const;
  bool WholeWord() const;
  bool MatchCase() const;
  bool Down() const;
  // Shows the dialog in front with the focus on the text, all of it selected.
  void Execute();
  QLineEdit* edFind = nullptr;
  QCheckBox* chWholeWord = nullptr;
  QCheckBox* chMatchCase = nullptr;
  QRadioButton* rbUp = nullptr;
  QRadioButton* rbDown = nullptr;
  QPushButton* btFindNext = nullptr;
  QPushButton* btCancel = nullptr;
  // Run by "Find Next" while there is text to find.
  std::function<void()> OnFind;
};
