// The registration lines of a TarnM profile: a grid of the lines (use, registrar source, expiry,
// voice mail, transport) and, for the selected line, a grid of its addresses (registrar, outbound
// proxy, backup registrar) with the UDP keep-alive controls. The model rules (enabling a line,
// a source that moves to the system) live beside the frame so they are tested without a screen.
#pragma once

#include "BasePluginSettingsFrame.h"
#include "TarnMSettings.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class IDevicePluginServant;
class TRegistrationNumbersMediator;
class TAddressMediator;
namespace VelmGrid {
class TVedavoGrid;
class TVelmSpinEdit;
}

enum TAddressType : int { atRegistrar = 0, atSipProxy = 1, atOutboundProxy = 2, atBackupRegistrar = 3, atBackupSipProxy = 4 };

inline constexpr const char* VELM_DEFAULT_VOICE_MAIL = "voice.mail";
inline constexpr int VELM_DEFAULT_REGISTRATION_EXPIRATION = 3600;
inline constexpr int VELM_DEFAULT_SIP_PORT = 5060;

QString AddressSourceName(TAddressSource s);
QString AddressSIPTransportName(TAddressSIPTransport t);
QString AddressTypeName(TAddressType t);
// The value of a display name; `def` when the name is none of them.
TAddressSource AddressSourceByName(const QString& name, TAddressSource def);
TAddressSIPTransport AddressSIPTransportByName(const QString& name);

// The system facts the lines need, asked from the host once.
struct TRegLineSystem {
  // The system's addresses with their SIP ports.
  std::vector<std::pair<QString, int>> Addresses;
  int UDPPort = 0, TCPPort = 0, TLSPort = 0;
  int RegistrationExpires = 0;  // 0: no answer
  int MinRegistrationInterval = 0;
  void Load(IDevicePluginServant* servant);
  QString GetDefaultVelmHost() const { return Addresses.empty() ? QStringLiteral("0.0.0.0") : Addresses.front().first; }
  int GetDefaultVelmPort() const { return Addresses.empty() ? VELM_DEFAULT_SIP_PORT : Addresses.front().second; }
  int GetSIPPortByVelmIP(const QString& address) const;
  int PortOfTransport(TAddressSIPTransport t) const { return t == astTCP ? TCPPort : t == astTLS ? TLSPort : UDPPort; }
  int GetDefaultRegistrationExpires() const { return RegistrationExpires ? RegistrationExpires : VELM_DEFAULT_REGISTRATION_EXPIRATION; }
  // The system's own answers, 0 without one.
  int GetDefaultVelmRegistrationExpiration() const { return RegistrationExpires; }
  int GetMinVelmRegistrationExpiration() const { return MinRegistrationInterval; }
};

// The model rules of one line.
void RegLineSetSource(TRegistrationLine& line, TAddressSource source);
void RegLineSetEnabled(TRegistrationLine& line, bool enabled);
// The address entries of a line in list order, and the entry of a type (null when the line has none).
std::vector<TAddressType> RegLineAddressTypes();
TAddress* RegLineAddress(TRegistrationLine& line, TAddressType type);
// The lines back to one used line on the system and unused lines up to the count.
void RegLinesReset(std::vector<TRegistrationLine>& lines, int count, const TRegLineSystem& system);

// Column tags of the two grids.
enum TRegLineColumn : int { rlcLine = 0, rlcEnable, rlcSource, rlcExpires, rlcVoiceMail, rlcTransport };
enum TRegAddressColumn : int { racTitle = 0, racSource, racAddress, racPort };

class TRegLinesFrame : public TBasePluginSettingsFrame {
  Q_OBJECT
 public:
  explicit TRegLinesFrame(QWidget* parent = nullptr);
  ~TRegLinesFrame() override;

  std::vector<TRegistrationLine>* Lines() const { return FLines; }
  // Rebuilds both grids over the lines; the system facts come from the servant (none without).
  void SetLines(std::vector<TRegistrationLine>* lines, IDevicePluginServant* servant);
  void SetSystem(const TRegLineSystem& system);
  const TRegLineSystem& System() const { return FSystem; }
  int MaxLineCount() const { return FMaxLineCount; }
  void SetMaxLineCount(int n);

  void UpdateControls() override;
  void EnDisableControls() override;
  void HideGridEditors();
  TRegistrationLine* CurrentRegLine() const;
  void SetCurrentRegLine(int index);
  void UpdateLineDetails();
  void UpdateLineNumbers();
  void AddLine();
  void DeleteLine();

  // Writes and edit checks of the two grids (what the grid's editors call).
  void SetLineCell(int row, TRegLineColumn col, const QString& text);
  QString LineCellText(int row, TRegLineColumn col) const;
  bool LineCellEditable(int row, TRegLineColumn col) const;
  // The limits the expiry editor takes for the row.
  std::pair<int, int> ExpiresLimits(int row) const;
  void SetAddressCell(int row, TRegAddressColumn col, const QString& text);
  QString AddressCellText(int row, TRegAddressColumn col) const;
  bool AddressCellEnabled(int row, TRegAddressColumn col) const;
  int AddressRowCount() const;

  QLabel* lblDetails;
  QLabel* lblLineCount;
  VelmGrid::TVedavoGrid* pvgRegNumbers;
  VelmGrid::TVedavoGrid* pvgAddresses;
  QComboBox* cbRegistarSource;
  QComboBox* cbSIPTransport;
  VelmGrid::TVelmSpinEdit* seRegistrationExpires;
  QLineEdit* edVoiceMailExt;
  QComboBox* cbAddressSource;
  QComboBox* cbIPs;
  QLineEdit* edAddress;
  VelmGrid::TVelmSpinEdit* spnPort;
  QCheckBox* chbUDPKeepAlive;
  VelmGrid::TVelmSpinEdit* edUDPKeepAliveTime;
  QLabel* lblSeconds;
  QAction* aAddNew;
  QAction* aDelete;

 private:
  friend class TRegistrationNumbersMediator;
  friend class TAddressMediator;
  void Changed();
  void CommitAddressEdit();
  void LineMovedToSystem(TRegistrationLine& line);
  TRegistrationLine* LineAt(int row) const;

  std::vector<TRegistrationLine>* FLines = nullptr;
  TRegLineSystem FSystem;
  int FMaxLineCount = 0;
  int FCurrent = -1;
  bool FFilling = false;
  std::unique_ptr<TRegistrationNumbersMediator> FLineMediator;
  std::unique_ptr<TAddressMediator> FAddressMediator;
};
