// The "Timeouts" window: parked calls, the FXS hold reminder, 3rd party and automatic call ring
// timeouts and the default no-answer timeouts of variable `timeouts` of the settings module. The
// values live in the controls until Apply; Apply writes only the values whose controls the
// administrator changed, so that a value shown rounded (minutes) is not stored rounded unless it
// was edited.
#pragma once

#include <QWidget>

#include <optional>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

class TfrmTimeouts : public QWidget {
  Q_OBJECT
public:
  // `systemType` is the model the window is laid out for; by default the connected system's.
  explicit TfrmTimeouts(QWidget* parent = nullptr, std::optional<int> systemType = std::nullopt);
  ~TfrmTimeouts() override;

  QGroupBox *velmdParks, *velmdHold, *velmdOther, *VelmDivider1;
  QLineEdit *edParkedCalls, *ed3rdPartyCallTimeout, *edAutomaticCallTimeout, *edRingTime, *edRingTimeDisabled;
  QCheckBox* cbHold;
  QWidget* pnHold;
  QSpinBox *velmsedAlert, *velmsedRepeat, *velmsedReturn;
  QPushButton *btnHelp, *btnApply, *btnCloseCancel;

  void Load();
  // Stores the changed values; false when nothing was stored.
  bool Apply();
  void CloseCancelClick();
  bool Changed() const { return FSettingsChanged; }
  bool CanEdit() const { return FCanEdit; }

  // Clamps an edit's text to [low, high]: read as an integer (the lower bound when it is none),
  // the bound it passes; an empty text stays empty.
  static QString ClampText(const QString& text, int low, int high);

protected:
  void showEvent(QShowEvent* e) override;
  // Closing with unsaved edits asks first.
  void closeEvent(QCloseEvent* e) override;

private:
  enum TField { tfParking, tfNoAnswer, tfNoAnswerNoVM, tfThirdParty, tfAutomatic, tfHoldEnabled, tfAlert, tfRepeat,
                tfReturn, tfCount };
  void SetChanged(bool value);
  void Edited(TField field);
  void ApplyRights();

  bool FSettingsChanged = false;
  bool FLoading = false;
  bool FCanEdit = true;
  bool FShrunk = false;
  int FDesignHeight = 0;
  bool FEdited[tfCount] = {};
};

void RegisterTimeouts();
