// The TarnR Maple gateway frames: the firewall filter and static route editors, the profile frame
// with its WAN, DHCP server, firewall, routing and VPN tabs, the device frame with WAN address,
// PPPoE login, VPN identity and DHCP range, and the frames of the newer gateway models.
#pragma once

#include <memory>

#include "TarnBaseFrames.h"
#include "grid/VedavoGridMediator.h"

class QAction;
class QMenu;
class TActionShortCuts;
// The mediators come first and point back to their frames, while each frame owns a mediator, so
// the frames can only be declared by name at this point.
class TframeTarnRMapleFirewallFilters;
class TframeTarnRMapleStaticRoutes;
namespace VelmGrid {
class TVedavoGrid;
class TStringGrid;
}  // namespace VelmGrid

// Stands between a filter list and the grid: the grid asks it for the number of rows, then for
// rows and for cells by column tag, and hands edits back through it. The list and the frame are
// bare pointers that it does not own.
class TFireFilterMediator : public VelmGrid::TVedavoGridMediator {
 public:
  // Stores the pointer and nothing more, so a frame can pass itself in while its own constructor
  // is still running.
  explicit TFireFilterMediator(TframeTarnRMapleFirewallFilters* frame) : FFrame(frame) {}
  // Only swaps the pointer. The grid is not told, so the caller has to make it read the rows
  // again.
  void SetList(TTarnRMapleFireFilterList* list) { FFilterList = list; }
  int GetRootChildrenCount(VelmGrid::TVedavoGrid* grid) override;
  // The result goes back through info, as it does through attrs and editType below: returning
  // early leaves whatever the grid had put there.
  void GetRootChild(VelmGrid::TVedavoGrid* grid, int childIndex, VelmGrid::TVedavoGridRowInfo& info) override;
  QVariant GetCellValue(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row,
                        VelmGrid::TGetCellValuePurpose purpose) override;
  void SetCellValue(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row, const QVariant& value) override;
  void SetDataCellDrawAttributes(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row,
                                 VelmGrid::TVedavoGridCellDrawState state, VelmGrid::TFont& font,
                                 VelmGrid::TBrush& brush, VelmGrid::TCellDrawAttributes& attrs) override;
  void SetCellEditType(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row,
                       VelmGrid::TEditType& editType) override;
  void GetCustomEditorCellValue(VelmGrid::TVedavoGrid* grid, QWidget* editor, int colTag, VelmGrid::TRowData row,
                                QWidget*& controlToSetFocus) override;
  void SetCustomEditorCellValue(VelmGrid::TVedavoGrid* grid, QWidget* editor, int colTag,
                                VelmGrid::TRowData row) override;
  // "Any", "6 - TCP" and the like; a blank for a number that is no protocol.
  static QString GetIPProtocolName(int protocol);

 private:
  // Null until SetList is called, so a grid that asks for rows earlier finds no list behind this
  // pointer.
  TTarnRMapleFireFilterList* FFilterList = nullptr;
  // The frame owns this mediator through FMediator, so the back pointer needs no ownership of its
  // own.
  TframeTarnRMapleFirewallFilters* FFrame;
};

// Editor for one filter list that belongs to someone else. The list is reached both through FList
// and through the mediator's own pointer, so the two have to change together, or the grid would
// show one list while the frame's actions worked on another.
class TframeTarnRMapleFirewallFilters : public QFrame {
  Q_OBJECT
 public:
  explicit TframeTarnRMapleFirewallFilters(QWidget* parent = nullptr);
  ~TframeTarnRMapleFirewallFilters() override;
  void SetFilterList(TTarnRMapleFireFilterList* list);
  // Hands out the borrowed pointer, which is null before a list has been set.
  TTarnRMapleFireFilterList* FilterList() const { return FList; }
  void SetTitle(const QString& title);
  void Changed();
  void actAddFilterExecute();
  void actDeleteFilterExecute();
  // Enables the popup actions for the list's state.
  void pmGridMenuPopup();

  // May be empty. Calling an empty std::function throws std::bad_function_call, so it has to be
  // tested before each call.
  std::function<void(QObject*)> OnFireFilterChange;
  // The widget and action pointers have no initial value, so nothing may read them before the
  // objects are created.
  QLabel* lbTitle;
  VelmGrid::TVedavoGrid* pvgFilterList;
  QComboBox* cbProtocol;
  QAction* actAddFilter;
  QAction* actDeleteFilter;
  QMenu* pmGridMenu;

 protected:
  // Qt calls this for objects on which the frame was installed as an event filter. Returning true
  // swallows the event, so anything not handled has to go on to the base class.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Destroyed before the QFrame base deletes its child widgets, so a grid that is a child of this
  // frame must not call the mediator during its own teardown.
  std::unique_ptr<TFireFilterMediator> FMediator;
  TTarnRMapleFireFilterList* FList = nullptr;
};

// Does the same job for static routes. Cell drawing and the choice of edit type are not overridden
// here, so both stay with the base mediator.
class TStaticRoutesMediator : public VelmGrid::TVedavoGridMediator {
 public:
  explicit TStaticRoutesMediator(TframeTarnRMapleStaticRoutes* frame) : FFrame(frame) {}
  void SetList(TTarnRMapleStaticRouteList* list) { FList = list; }
  int GetRootChildrenCount(VelmGrid::TVedavoGrid* grid) override;
  void GetRootChild(VelmGrid::TVedavoGrid* grid, int childIndex, VelmGrid::TVedavoGridRowInfo& info) override;
  QVariant GetCellValue(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row,
                        VelmGrid::TGetCellValuePurpose purpose) override;
  void SetCellValue(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row, const QVariant& value) override;
  void GetCustomEditorCellValue(VelmGrid::TVedavoGrid* grid, QWidget* editor, int colTag, VelmGrid::TRowData row,
                                QWidget*& controlToSetFocus) override;
  void SetCustomEditorCellValue(VelmGrid::TVedavoGrid* grid, QWidget* editor, int colTag,
                                VelmGrid::TRowData row) override;

 private:
  TTarnRMapleStaticRouteList* FList = nullptr;
  TframeTarnRMapleStaticRoutes* FFrame;
};

// Follows the filter editor: the frame owns the mediator but only borrows the route list, and the
// mediator has its own pointer to that list.
class TframeTarnRMapleStaticRoutes : public QFrame {
  Q_OBJECT
 public:
  explicit TframeTarnRMapleStaticRoutes(QWidget* parent = nullptr);
  ~TframeTarnRMapleStaticRoutes() override;
  void SetStatRoutList(TTarnRMapleStaticRouteList* list);
  TTarnRMapleStaticRouteList* StatRoutList() const { return FList; }
  void Changed();
  void actAddRouteExecute();
  void actDeleteRouteExecute();
  void pmGridMenuPopup();

  std::function<void(QObject*)> OnStaticRouteChange;
  VelmGrid::TVedavoGrid* pvgStaticRoutes;
  VelmGrid::TCustomVelmIPAddress* velmipIPEdit;
  VelmGrid::TVelmSpinEdit* SpinEdit1;
  QAction* actAddRoute;
  QAction* actDeleteRoute;
  QMenu* pmGridMenu;

 private:
  std::unique_ptr<TStaticRoutesMediator> FMediator;
  TTarnRMapleStaticRouteList* FList = nullptr;
};

class TTarnRMapleProfileFrame : public TTarnBaseProfileFrame {
  Q_OBJECT
 public:
  TTarnRMapleProfileFrame(QWidget* owner, IPluginFrameContainer* container, IDevicePluginModule* module);
  // The qualified call reaches the base accessor; an unqualified ProfileProxy() would find this
  // method again and recurse without end.
  TTarnRMapleProfileProxy* ProfileProxy() const {
    return TypedProfileProxy<TTarnRMapleProfileProxy>(TTarnBaseProfileFrame::ProfileProxy());
  }
  void sbGeneralClick() {}

  // The proxy checks the settings behind these four tabs only while Enable_FW_NAT_VPN is on. With
  // it off, wrong values here are not reported.
  QWidget* tsRouting;
  QWidget* tsDHCP;
  QWidget* tsFirewall;
  QWidget* tsVPN;
  // General
  QCheckBox* chbEnableFW_NAT_VPN;
  QLineEdit* edEmergency1;
  QLineEdit* edEmergency2;
  QLineEdit* edEmergency3;
  QCheckBox* chbBlueTooth;
  QCheckBox* chbEnableAnalog;
  QComboBox* cbHookControl;
  QWidget* pnlGateway;
  QRadioButton* rbArbitraryExt;
  QRadioButton* rbFromLastAssign;
  QLineEdit* edGW_Ext;
  // Audio
  QComboBox* cbAnalogLineRingTone;
  QLineEdit* edCustAnalogRing;
  // IP
  VelmGrid::TVelmDivider* velmdWAN;
  QComboBox* cbConnType;
  QWidget* pnlWANMaskGW;
  // The proxy keeps this mask as a prefix length, WAN_NML, so a value has to be converted on the
  // way: 24 stands for 255.255.255.0.
  VelmGrid::TCustomVelmIPMask* velmimWAN_NML;
  VelmGrid::TCustomVelmIPAddress* velmipWANGateway;
  VelmGrid::TVelmDivider* velmdMapleLAN;
  QWidget* pnlMapleLAN;
  VelmGrid::TCustomVelmIPMask* velmimLANSubnetMask;
  VelmGrid::TVelmDivider* velmdSourceAddresses;
  QWidget* pnlSourceAddresses;
  QComboBox* cbSIPBinding;
  QComboBox* cbRTPBinding;
  // Routing
  TframeTarnRMapleStaticRoutes* frameStaticRoutes;
  // DHCP
  QCheckBox* chbDHCP_Enable;
  QWidget* pnlDHCP;
  QCheckBox* chbDHCP_IamGW;
  // Holds a subnet mask and not an address: the proxy validates DHCP_Scope as a mask and uses it
  // to compare the two ends of the range.
  VelmGrid::TCustomVelmIPMask* velmimDHCP_Scope;
  VelmGrid::TStringGrid* sgDHCPOptions;
  VelmGrid::TCustomVelmIPAddress* velmipDHCPPrimaryDNS;
  VelmGrid::TCustomVelmIPAddress* velmipDHCPSecondaryDNS;
  VelmGrid::TCustomVelmIPAddress* velmipDHCPTertiaryDNS;
  QLineEdit* edDHCPDefaultDomain;
  QLineEdit* edPrimaryNTP;
  QLineEdit* edSecondaryNTP;
  QLineEdit* edTetraryNTP;
  QLineEdit* edTFTPServerIP;
  // Days, hours and minutes are parts of one value, since the proxy has a single integer,
  // DHCP_Lease.
  VelmGrid::TVelmSpinEdit* velmseLeaseDays;
  VelmGrid::TVelmSpinEdit* velmseLeaseHours;
  VelmGrid::TVelmSpinEdit* velmseLeaseMin;
  // Firewall
  TframeTarnRMapleFirewallFilters* frameLANFilters;
  // A second instance of the same editor. The proxy validates the LAN and WAN lists separately and
  // names the list in its message.
  TframeTarnRMapleFirewallFilters* frameWANFilters;
  // VPN
  QCheckBox* chbVPN_Enable;
  QWidget* pnlVPN;
  VelmGrid::TCustomVelmIPAddress* velmipVPN_Remote_Net;
  VelmGrid::TVelmSpinEdit* velmseVPN_Remote_NML;
  VelmGrid::TCustomVelmIPAddress* velmipVPN_Remote_Gw;
  VelmGrid::TVelmSpinEdit* velmseVPN_DPD_Delay;
  QCheckBox* chbVPN_Keep_Alive_Enable;
  QWidget* pnlKeepAlive;
  VelmGrid::TVelmSpinEdit* velmseVPN_Keep_Alive_Time;
  VelmGrid::TCustomVelmIPAddress* velmipVPN_Keep_Alive_IP;
  QComboBox* cbKeyManagement;
  QWidget* pnlAutoKey;
  QComboBox* cbP1EncryptAlgo;
  QComboBox* cbP1HashAlgo;
  QComboBox* cbP1Mode;
  // The type chosen here decides how the device proxy checks the VPN identity: as an IP address, a
  // domain name or a user name with a domain.
  QComboBox* cbP1MyIDType;
  VelmGrid::TVelmSpinEdit* velmseP1KeyLifetime;
  QWidget* pnlManualKey;
  // The number of characters depends on how the key is written. A 16-byte key takes 18 characters
  // as quoted text and 34 as 0x with hexadecimal digits.
  QLineEdit* edEncryptionKey;
  QLineEdit* edAuthenticationKey;
  QLineEdit* edInboundSPI;
  QLineEdit* edOutboundSPI;
  QComboBox* cbVPN_Encryption;
  QComboBox* cbVPN_Authentication;
  QWidget* pnlPFS;
  QComboBox* cbVPN_PF_Secrecy;
  VelmGrid::TVelmSpinEdit* velmseVPN_Key_lifetime;

 protected:
  // Names the proxy type that goes with this frame. A subclass with a proxy of its own has to
  // override this to match its typed ProfileProxy().
  const TProfileProxyClass* GetProfileProxyClass() const override {
    return &kTarnProfileClass<TTarnRMapleProfileProxy>;
  }
  TTarnFeatureFlags FrameFeatures() const override { return TarnFlag(isTarnRx); }
  void StartupControls() override;
  void ShutdownControls() override;
  void EnDisableControls() override;
  void FillLists() override;
  void LoadControls() override;
  void ApplyGatewayVisibility(ConnectionType type);
  void ApplyKeyLimits();
  void LimitKeyInput(QLineEdit* edit, int limit);
  void ApplyAnalogRules();
  void ApplyDHCPRule();
  void ApplyVPNRule();
  void CopyAddressControls(bool toCopies);
  ConnectionType EffectiveConnType() const;

 private:
  void BuildMaple();
  void ConnectMaple();
};

// Holds the values that differ from device to device. Which of them the proxy checks depends on
// the profile: its connection type, its gateway and VPN switches and its DHCP settings.
class TTarnRMapleDeviceFrame : public TTarnBaseDeviceFrame {
  Q_OBJECT
 public:
  TTarnRMapleDeviceFrame(QWidget* owner, IPluginFrameContainer* container, IDevicePluginModule* module);
  TTarnRMapleDeviceProxy* DeviceProxy() const;

  QLabel* stWAN_IP;
  VelmGrid::TCustomVelmIPAddress* velmipWAN_IP;
  QWidget* pnlRight;
  VelmGrid::TVelmDivider* velmdPPPoE;
  QWidget* pnlPPPoE;
  QLineEdit* edPPPoE_Login;
  QLineEdit* edPPPoE_Password;
  VelmGrid::TVelmDivider* velmdVPNPhase1;
  QWidget* pnlVPNPhase1;
  QLabel* stVPN_MyID;
  QLineEdit* edVPN_MyID;
  QLineEdit* edVPN_MyID_Disabled;
  QLineEdit* edVPN_PSK;
  VelmGrid::TVelmDivider* velmdDHCP;
  QWidget* pnlDHCPRange;
  VelmGrid::TCustomVelmIPAddress* velmipDHCP_StartIP;
  // Has to be above the start address and inside the same DHCP subnet; equal addresses are
  // rejected too.
  VelmGrid::TCustomVelmIPAddress* velmipDHCP_EndIP;
  QLabel* stDHCP_GW;
  // Checked only when the profile's DHCP_IamGW is off.
  VelmGrid::TCustomVelmIPAddress* velmipDHCP_GW;

 protected:
  const TDeviceProxyClass* GetDeviceProxyClass() const override { return &kTarnDeviceClass<TTarnRMapleDeviceProxy>; }
  void StartupControls() override;
  void InitControls() override;
  void EnDisableControls() override;
  void MoveBottomControls(int distance) override;
  void velmipIPChange() override;
};

class TTarnRMapleNgBaseProfileFrame : public TTarnRMapleProfileFrame {
  Q_OBJECT
 public:
  TTarnRMapleNgBaseProfileFrame(QWidget* owner, IPluginFrameContainer* container, IDevicePluginModule* module);
  // Skips the parent frame's accessor and casts the base result straight to the newer proxy type,
  // hiding the parent's version for callers that hold this type.
  TTarnRMapleNgBaseProfileProxy* ProfileProxy() const {
    return TypedProfileProxy<TTarnRMapleNgBaseProfileProxy>(TTarnBaseProfileFrame::ProfileProxy());
  }
  TNgTFTPFeatureFrame* ftfNgTFTP;

 protected:
  void InitControls() override;
  void DoneControls() override;
  void ArrangeNetControls() override;
};
// The macro's first argument repeats the direct base class and the second names the proxy type;
// both have to follow any change of the inheritance.
class TTarnRMapleNgBaseDeviceFrame : public TTarnRMapleDeviceFrame {
  Q_OBJECT
  TARNR_DEVICE_FRAME_BODY(TTarnRMapleDeviceFrame, TTarnRMapleNgBaseDeviceProxy)
};
class TTarnRLarchProfileFrame : public TTarnRMapleNgBaseProfileFrame {
  Q_OBJECT
  TARNR_PROFILE_FRAME_BODY(TTarnRMapleNgBaseProfileFrame, TTarnRLarchProfileProxy)
};
class TTarnRLarchDeviceFrame : public TTarnRMapleNgBaseDeviceFrame {
  Q_OBJECT
  TARNR_DEVICE_FRAME_BODY(TTarnRMapleNgBaseDeviceFrame, TTarnRLarchDeviceProxy)
};
// Differs from the Larch frame only in its proxy type, so behaviour common to both models belongs
// in the shared base.
class TTarnRRowanProfileFrame : public TTarnRMapleNgBaseProfileFrame {
  Q_OBJECT
  TARNR_PROFILE_FRAME_BODY(TTarnRMapleNgBaseProfileFrame, TTarnRRowanProfileProxy)
};
class TTarnRRowanDeviceFrame : public TTarnRMapleNgBaseDeviceFrame {
  Q_OBJECT
  TARNR_DEVICE_FRAME_BODY(TTarnRMapleNgBaseDeviceFrame, TTarnRRowanDeviceProxy)
};
