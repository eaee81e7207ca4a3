// "Outbound Dialer Common Properties": the administrator's names of the eight call results.
#pragma once

#include <memory>

#include "core/MessageDlg.h"

class QLineEdit;
class QPushButton;
namespace KDB_Occ {
class TCallResultVector;
}

class TfrmOutboundDialerCommonProps : public TVelmDialog {
  Q_OBJECT
public:
  explicit TfrmOutboundDialerCommonProps(QWidget* parent = nullptr);
  ~TfrmOutboundDialerCommonProps() override;

  // By call result id 0-7.
  QLineEdit* edResults[8] = {};
  QPushButton *btnApply = nullptr, *btnCloseCancel = nullptr;

  bool Modified() const { return FModified; }
  void LoadData();
  bool SaveData();
  void CloseCancelClick();
  // Escape and the close box: unsaved names are dropped only after the discard question.
  void reject() override;

protected:
  bool event(QEvent* e) override;

private:
  void UpdateControls();
  std::unique_ptr<KDB_Occ::TCallResultVector> KDBCallResults;
  bool FModified = false;
  int FSilent = 0;
};
