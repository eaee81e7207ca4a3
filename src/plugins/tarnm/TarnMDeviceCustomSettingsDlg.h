// The device's advanced settings: its generated phone configuration (read only) and its own
// custom text, checked in the model's format before the dialog closes with OK.
#pragma once

#include <QString>

#include "utc/UTCWrapper.h"

class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QPushButton;

class TdlgTarnMDeviceCustomSettings : public TUTCDialog {
  Q_OBJECT
 public:
  explicit TdlgTarnMDeviceCustomSettings(QWidget* parent = nullptr);
  // The device's custom text, the model's format, its generated text (CR LF line ends) and
  // whether the administrator may change it.
  void Setup(const QString& custom, bool newFormat, const QString& autoConfig, bool readOnly);
  QString Custom() const { return FCustom; }
  // Checks the custom text; a valid one closes with OK, else the parser's message is shown.
  bool TryAccept();
  // Shows one of the two views.
  void SetView(int kind);

  QComboBox* cbView;
  QCheckBox* chbShowPasswords;
  QPlainTextEdit* memo;
  QPushButton* btnOK;
  QPushButton* btnCancel;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void UpdateView();
  QString FCustom;
  bool FNewFormat = false;
  QString FAutoConfig;
  bool FReadOnly = false;
  bool FFilling = false;
};
