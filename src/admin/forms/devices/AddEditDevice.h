// The "New Device" wizard: the device type and the way of adding (one device, a list of MAC
// addresses, a numbered range), then the plug-in's device frame, the MAC list frame or the
// range's profile, prefix and first number. It fills the caller's choices; the managed devices
// window creates the devices.
#pragma once

#include <QFrame>
#include <QPlainTextEdit>
#include <QSet>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "core/DPServants.h"
#include "core/DevicePluginCalls.h"
#include "core/MessageDlg.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class TframeConflictLine;
class TMDevicesModel;
struct TDeviceEditSession;
namespace VelmGrid {
class TVelmSpinEdit;
}

// The memo of MAC addresses: pasted text is rewritten one address a line before it lands.
class TMacMemo : public QPlainTextEdit {
  Q_OBJECT
public:
  using QPlainTextEdit::QPlainTextEdit;

protected:
  void insertFromMimeData(const QMimeData* source) override;
};

class TMultipleDevicesFrame : public QFrame {
  Q_OBJECT
public:
  explicit TMultipleDevicesFrame(QWidget* parent = nullptr);
  void SetProfiles(const std::vector<std::pair<std::int64_t, QString>>& profiles);
  std::int64_t Profile() const;
  void SetExistingMacs(const QSet<QString>& macs) { FExistingMacs = macs; }
  void SetConflictLine(TframeConflictLine* line) { FConflictLine = line; }
  void HideAutoFill(bool hide);
  bool AutoFillPassword() const;
  // Checks the list; the message of the first bad line, or "MAC list is empty".
  bool Validate(QString& message);
  // Checks and shows the result on the conflict line.
  bool Validate();
  const QStringList& MACAddresses() const { return FMacs; }

  QComboBox* cbProfiles;
  TMacMemo* mMacAddresses;
  QLabel* lblCurrentLine;
  QLabel* lblTotal;
  QCheckBox* chbUseMAC;
  QCheckBox* chbAutoFill;

protected:
  // Leaving the memo or the profile combo checks the list again.
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  TframeConflictLine* FConflictLine = nullptr;
  QStringList FMacs;
  QSet<QString> FExistingMacs;
};

enum TAddDeviceMode : int { admSingle = 0, admMultiple = 1, admRange = 2 };

class TdlgAddEditDevice : public TVelmDialog, public IPluginFrameContainer {
  Q_OBJECT
public:
  explicit TdlgAddEditDevice(TMDevicesModel& model, QWidget* parent = nullptr);
  ~TdlgAddEditDevice() override;

  void InitAddDialog(const QString& defaultDeviceType);
  // Another administrator changed the devices or profiles: the administrator is told, and the
  // dialog ends with Cancel.
  void ProcessExternalChanges();
  const QString& DeviceType() const { return FDeviceType; }
  bool HideOrphanedTypes() const { return FHideOrphanedTypes; }
  TAddDeviceMode Mode() const;
  int Stage() const { return FStageNum; }
  // Page changes (what Next and Back do).
  bool Next();
  void Back();
  // The device made for the frame (its id: the single device, or the range's template), the MAC
  // list and auto-fill, the range's profile (of the MAC list) and first number (from the frame).
  std::int64_t SingleDeviceId() const { return FSingleId; }
  QStringList MacAddresses() const;
  bool AutoFill() const;
  std::int64_t RangeProfile() const;
  int RangeStart() const { return FRangeStartNumber; }
  int RangeCount() const;
  // The system a new analog device hangs on: -1 for the first item (the system itself), else the
  // chosen branch system's id.
  int GetVelmSlave_id() const;
  // The plug-in's device frame shown on the last page (none before).
  QObject* CurrentFrame() const { return FPluginFrame; }

  QComboBox* cmbxDevType;
  QRadioButton* rbSingle;
  QRadioButton* rbMultiple;
  QRadioButton* rbRange;
  VelmGrid::TVelmSpinEdit* seRangeCount;
  QLabel* lblRangeDevices;
  QLabel* lblVelmNames;
  QComboBox* cbVelmNames;
  QLabel* lblNoProfiles;
  QPushButton* btnCreateProfile;
  QLabel* lblSelectType;
  QStackedWidget* pages;
  QWidget* pnFrameContainer;
  TMultipleDevicesFrame* MultipleFrame;
  TframeConflictLine* frameConflictLine;
  QPushButton* btnBack;
  QPushButton* btnNext;
  QPushButton* btnCancel;
  QPushButton* btnHelp;

  // IPluginFrameContainer
  std::int32_t QueryInterface(const TGUID& iid, void** obj) override;
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }
  void FreeStr(PAnsiString* s) override;
  void FreeStr(PUnicodeString* s) override;
  bool PerformMessage(std::uint32_t message, std::uintptr_t params, std::uintptr_t* output) override;
  void SetModified(bool) override {}
  void SetConflict(TConflictLevel level, TConflictKind kind, const char* message) override;

protected:
  void done(int result) override;
  // The conflict line's hint follows the window.
  void moveEvent(QMoveEvent* event) override;

private:
  void UpdatePage();
  bool ShowDeviceFrame();
  // An analog type fits on the system's free FXS ports (else the error box, and false).
  bool AreThereEnoughPorts();
  // The device ID prefix of the chosen type.
  QString DeviceIdPrefix() const;
  // The type tree; setting up keeps the hide option only when more than two types are used.
  void ConstructComboTree(bool setupHideOrphanedTypes);
  void TypeChosen(int index);
  bool ValidateAndClose();
  void DropSingleDevice();
  void CreateProfileNow();

  TMDevicesModel& FModel;
  QString FDeviceType;
  int FStageNum = 0;
  int FRangeStartNumber = 1;
  bool FHideOrphanedTypes = true;
  bool FBuildingTree = false;
  TConflictLevel FConflictLevel = clvNone;
  std::int64_t FSingleId = 0;
  std::unique_ptr<TDeviceEditSession> FSession;
  std::unique_ptr<TDPServant> FServant;
  QObject* FPluginFrame = nullptr;
};
