// The "Dial Plan" window: the call-rules frames (routing, call restriction, externally managed
// plans) on their own pages and the "Outside" page of its own (DIDs, where calls with
// unrecognized DIDs go, the ISDN prefix), all saved in one transaction.
#pragma once

#include <QWidget>

#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class TCallRestrictFrame;
class TRouteList;
class TframeDialPlan;
class TframeDialPlanExternal;

class TfrmDialPlan : public QWidget {
  Q_OBJECT
public:
  explicit TfrmDialPlan(QWidget* parent = nullptr);
  ~TfrmDialPlan() override;

  QTabWidget* pcPages;
  QWidget *tshRouting, *tshOutside, *tshCallRestrict, *tshExternal;
  TframeDialPlan* frameDialPlan;
  TCallRestrictFrame* frameCallRestrict;
  TframeDialPlanExternal* frameDialPlanExternal;
  QCheckBox *chbUseDIDForInCalls, *chbUseDIDForInFaxes;
  QRadioButton *rbDefSinkBlocked, *rbDefSinkSend;
  QComboBox* cbVoiceGr;
  QWidget* pnlISDNPrefix;
  QCheckBox *chbCPN_Mode, *chbCPN_Mode_If_Not;
  QSpinBox* seCPN_Prefix;
  QLabel *lblTotal, *lblTotalCount;
  QPushButton *btnUp, *btnDown, *btnTop, *btnBottom, *btnSave, *btnCloseCancel, *btnHelp;
  QAction *aSave, *aDelete;

  bool PlanChanged() const { return FPlanChanged; }
  bool EditAllowed() const { return FEditAllowed; }
  // Apply: every page in one transaction.
  void Save();
  void ReloadAll();
  void CloseCancelClick();
  void DefSinkClick();

protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

private:
  void LoadOutside();
  void FillDefaultSinks();
  void SelectDefaultSink();
  void EnableISDNPrefix();
  void ApplyRights();
  void SetChanged(bool changed);
  void OutsideChanged();
  void FrameChanged();
  void UpdateButtons();
  void PageChanged();
  std::unique_ptr<TRouteList> FRouteList;
  bool FPlanChanged = false;
  bool FOutsideChanged = false;
  bool FInitializing = false;
  bool FEditAllowed = true;
};

// Registers the window and its UI-test wrapper (once).
void RegisterTrunksForms();
