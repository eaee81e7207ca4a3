// "Interface Information": one interface of the router in view mode, re-read once a second:
// its parameters, traffic counters, IP addresses and PPP settings; counters can be cleared and
// the interface reset.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;
class TCircuitsStateManager;
namespace SWR {
struct IfInfo;
struct PPPInfo;
struct IfIpInfo;
struct CoSSettingsForRTP;
}  // namespace SWR

// The rows of the parameters page, in order.
enum TIfaceFields {
  ifldName, ifldType, ifldPhyType, ifldMAC, ifldLineProtocol, ifldDesc, ifldState, ifldMTU, ifldPowState,
  ifldSpeed, ifldDuplexMode, ifldTxLoad, ifldRxLoad, ifldBridging, ifldCoSEnable, ifldCoSPriority
};

class TdlgInterfaceInfo : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString IfaceName READ IfaceName WRITE SetIfaceName)
public:
  explicit TdlgInterfaceInfo(QWidget* parent = nullptr);
  ~TdlgInterfaceInfo() override;

  QTabWidget* pcPages = nullptr;
  QWidget* tshParameters = nullptr;
  QWidget* tshCounters = nullptr;
  QWidget* tshRouting = nullptr;
  QWidget* tshPPP = nullptr;
  QTableWidget* sgMain = nullptr;
  QTableWidget* sgCounters = nullptr;
  QTableWidget* sgRouting = nullptr;
  QTableWidget* sgPPPParams = nullptr;
  QTableWidget* sgVJParams = nullptr;
  QGroupBox* rgEthIfAddrMode = nullptr;
  QRadioButton* rbAddrMode[3] = {};
  QCheckBox* cbAutoNegotiation = nullptr;
  QCheckBox* cbDefaultRouter = nullptr;
  QPushButton* btnCloseApply = nullptr;
  QPushButton* btnConfigCancel = nullptr;
  QPushButton* btnClear = nullptr;
  QPushButton* btnReset = nullptr;
  QPushButton* btnHelp = nullptr;

  QString IfaceName() const { return FIfaceName; }
  void SetIfaceName(const QString& name);
  bool HasEditRights() const;
  // The rows shown on the parameters page, in order.
  QList<TIfaceFields> ParameterRows() const;
  bool GetAndShowIfInfo();
  void btnResetClick();
  void btnClearClick();
  void CheckButtonStates();

protected:
  bool event(QEvent* e) override;

private:
  bool GetIfInfo();
  void ShowIfInfo();
  QString FieldValue(TIfaceFields f) const;
  bool CanShowPPPInfo() const;
  bool NeedShowPPPInfo() const;
  void ClearSomething(void (*call)(const char*), const QString& question, const QString& after);

  QString FIfaceName;
  QString FDisplayName;
  bool bInProgress = false;
  std::unique_ptr<SWR::IfInfo> IfaceInfo;
  std::unique_ptr<SWR::PPPInfo> PPPInfo_;
  std::unique_ptr<SWR::IfIpInfo> IpInfo;
  std::unique_ptr<SWR::CoSSettingsForRTP> CoSSet;
  TCircuitsStateManager* FCircuitStateMnngr = nullptr;
};
