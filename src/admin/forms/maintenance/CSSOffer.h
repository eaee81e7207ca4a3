// The two dialogs in front of the connection to the customer support server: the offer of the
// connection (at start-up when the system asks for it, or from the Support menu) and the
// customer's contact data that the system may require first.
#pragma once

#include "core/MessageDlg.h"

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class TFrmCSSContactInfo;

class TCSSContactInfoForm : public TVelmDialog {
  Q_OBJECT
 public:
  explicit TCSSContactInfoForm(QWidget* parent = nullptr);
  TFrmCSSContactInfo* CSSContactInfoFrame = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnHelp = nullptr;
  QPushButton* btnSkip = nullptr;
  void btnOKClick();
  void btnSkipClick();
};

class TCSSOfferForm : public TVelmDialog {
  Q_OBJECT
 public:
  explicit TCSSOfferForm(QWidget* parent = nullptr);
  bool IsStartUp() const { return FIsStartUp; }
  void SetIsStartUp(bool value);
  QLabel* stInfo1 = nullptr;
  QCheckBox* cbDontShowAgain = nullptr;
  QLabel* stInfo3 = nullptr;
  QPushButton* btnEditInfo = nullptr;
  QPushButton* btnConnect = nullptr;
  QPushButton* btnRemind = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnHelp = nullptr;
  void btnConnectClick();
  void btnRemindClick();
  void btnCancelClick();
  void btnEditInfoClick();
  // The contact dialog as the offer runs it (tests replace it): its modal result.
  std::function<int(QWidget* owner, bool showSkip)> ContactInfo;

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  bool FIsStartUp = true;
  int FOrigClientHeight = 0;
};

// True when the administrator chose "&Connect Now..."; the caller then connects.
bool ShowCSSConnectOffer(QWidget* owner, bool isStartUp);
int ShowCSSContactInfo(QWidget* owner, bool showSkip);
