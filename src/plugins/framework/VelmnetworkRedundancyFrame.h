// The failover settings of a profile in a network group of systems: the node the phones fail
// over to, and the SIP address and port they use there (overridable).
#pragma once

#include "BasePluginSettingsFrame.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class TProfileProxy;
namespace VelmGrid {
class TVelmSpinEdit;
}

class TfrmVelmnetworkRedundancy : public TBasePluginSettingsFrame {
  Q_OBJECT
 public:
  explicit TfrmVelmnetworkRedundancy(QWidget* parent = nullptr);

  void InitControls() override;
  void UpdateControls() override;
  void EnDisableControls() override;
  // The enclosing profile frame's proxy; an assertion failure outside a profile frame.
  TProfileProxy* ProfileProxy() const;

  QLabel* lblFailoverNode;
  QComboBox* cbFailoverNode;
  QLabel* lblFailoverSIPIP;
  QLineEdit* edFailoverSIPIP;
  QCheckBox* chbOverride;
  QLabel* lblFailoverSIPPort;
  VelmGrid::TVelmSpinEdit* velmseFailoverSIPPort;

 private:
  QString UnderlyingNodeIP() const;
  void NodeChanged(QObject* sender);
  void OverrideChanged();
};
