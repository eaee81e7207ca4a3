// "VPN Tunnels" (the system's active IPsec tunnels with their counters) and "VPN Log" (the VPN
// log text): read-only views of the router's VPN.
#pragma once

#include "forms/network/VPNDefs.h"

#include <QString>
#include <QWidget>

#include <cstdint>

class QAction;
class QPlainTextEdit;
class QPushButton;
namespace VelmGrid {
class TVelmStringGrid;
}

// "h:mm:ss" with the hours unpadded (3725 gives 1:02:05).
QString VPNSecondsToTime(std::uint32_t seconds);
// A Unix time as date-time text; "Unused" for 0.
QString VPNTimeText(std::uint32_t unixTime);

class TfrmVPNTunnels : public QWidget {
  Q_OBJECT
public:
  explicit TfrmVPNTunnels(QWidget* parent = nullptr);
  ~TfrmVPNTunnels() override;
  VelmGrid::TVelmStringGrid* sgTunnels = nullptr;
  QPushButton* btRefresh = nullptr;
  QPushButton* btResetCounters = nullptr;
  QPushButton* btCancel = nullptr;
  void RefreshData();
  void ResetCounters();
  QString CellText(int col, int row) const;
  const TActiveIPSecTunnelList& Tunnels() const { return FTunnels; }

private:
  TActiveIPSecTunnelList FTunnels;
};

class TfrmVPNLog : public QWidget {
  Q_OBJECT
public:
  explicit TfrmVPNLog(QWidget* parent = nullptr);
  ~TfrmVPNLog() override;
  QPlainTextEdit* mLog = nullptr;
  QPushButton* btRefresh = nullptr;
  QPushButton* btClear = nullptr;
  QPushButton* btCopy = nullptr;
  QPushButton* btCancel = nullptr;
  QAction* aCopy = nullptr;
  bool RefreshData();
  void ClearLog();
};
