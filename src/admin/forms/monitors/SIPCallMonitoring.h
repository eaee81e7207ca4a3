// "Call and Protocol Monitoring": SIP, ISDN and HTTP signalling captured by the system, one row
// per packet, with the quick filter bar and the filter dialog.
#pragma once

#include "BaseMonitoring.h"
#include "SIPCallMonitoringTypes.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QTabWidget;

class TfrmSIPCallMonitoringFilter : public QDialog {
  Q_OBJECT
public:
  explicit TfrmSIPCallMonitoringFilter(QWidget* parent = nullptr);
  void UpdateControls(const TSIPPacketFilter& filter);
  void AssignFilter(TSIPPacketFilter& filter) const;
  void EnDisable();

  QCheckBox *cbShowSIP, *cbShowISDN, *cbShowHTTP;
  QTabWidget* pcFilter;
  QCheckBox *cbByGCID, *cbBySIPCID, *cbByDest, *cbBySource, *cbByIg, *cbByLocalCID;
  QLineEdit *edGCID, *edSIPCID, *edDestIP, *edDestPort, *edSourceIP, *edSourcePort, *edIg, *edLocalCID;
  QCheckBox *cbPRI, *cbBRI, *cbRR;
  QPushButton* btOK;
};

class TfrmSIPCallMonitoring : public TfrmBaseMonitoring {
  Q_OBJECT
public:
  explicit TfrmSIPCallMonitoring(QWidget* parent = nullptr);
  ~TfrmSIPCallMonitoring() override;

  QCheckBox *cbQuickSIP, *cbQuickBRI, *cbQuickPRI, *cbQuickRR, *cbQuickHTTP;

  TPackets& SipPackets() { return static_cast<TPackets&>(Packets()); }
  void ShowFilterDialog() override;
  void QuickFilterClick();
  void UpdateQuickFilterControls();
};
