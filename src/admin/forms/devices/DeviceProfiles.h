// The device profiles dialog: the profiles of an edited list in their pedigree tree, the
// plug-in's profile frame for the selected one, and adding, duplicating, renaming and deleting
// profiles. It edits the list it is given and sends nothing to the system.
#pragma once

#include <QMap>
#include <QPointer>

#include <memory>

#include "common/ActionShortCuts.h"
#include "core/DPServants.h"
#include "forms/devices/DeviceConflictLine.h"
#include "forms/devices/DeviceProfilesModel.h"
#include "utc/UTCWrapper.h"

class QAction;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QTimer;

class QWidget;

class QComboBox;
class QLineEdit;

// "Add Device Profile": the device type (of the types that keep profiles) and the new name.
class TdlgAddDeviceProfile : public TUTCDialog {
  Q_OBJECT
public:
  TdlgAddDeviceProfile(const QList<TPedModule>& modules, const QList<TPedProfile>& profiles, const QString& deviceType,
                       QWidget* parent = nullptr);
  // At most 31 characters; the name trimmed.
  QString DeviceType() const;
  QString ProfileName() const;

  QComboBox* cmbxDevType;
  QLineEdit* edProfileName;
  QPushButton* btnOK;
  QPushButton* btnCancel;
};

class TdlgDeviceProfiles : public TUTCDialog, public IPluginFrameContainer {
  Q_OBJECT
public:
  TdlgDeviceProfiles(TDeviceProfilesModel& model, const QList<TPedModule>& modules, bool canModify,
                     QWidget* parent = nullptr);
  ~TdlgDeviceProfiles() override;

  // Builds the tree and selects the type's first profile (or the type), else the first node.
  // On the type's node (its first profile, unless the add dialog is to open at once).
  void InitDialog(const QString& selectedDevType, bool autoOpenAddDialog = false);
  void InitDialog(std::int64_t selectedProfileId);

  TProfileHandle_ EditingProfile() const { return FEditingProfile; }
  QObject* CurrentFrame() const { return FPluginFrame; }
  const TDeviceProfilesModel& Model() const { return FModel; }
  bool ProfileModified() const { return FProfileModified; }
  // Saves the frame's edits into the profile; false while an input error stands or the frame
  // refuses.
  bool ValidateAndSave();
  // Adds a profile (a new one of the type, or a copy) and selects it.
  void NewProfile(const QString& type, const QString& name);
  // "&New": the add dialog, then NewProfile with its choice; true after its OK.
  bool AddProfile();
  void DuplicateProfile();
  // Refused with the error box while devices use the profile; asks before deleting.
  void DeleteProfile();
  void RenameProfile(const QString& name);
  // "&Rename": the selected profile's node opens its editor (not for a default profile).
  void StartRename();
  // One step of the refused-switch blink of the frame's conflict line.
  void ErrorBlinkStep();
  void ColourNodes();
  void SelectProfile(std::int64_t id);
  // Another administrator's change: the profile being edited is saved when it can be, the list
  // takes the change, the tree is built again and the node along the path selected before (or the
  // deepest one found) is selected again.
  TDeviceProfilesModel::TExternalResult ProcessExternalChanges(const TAdminUINotification* notice);

  QTreeWidget* tvProfiles;
  QAction* aProfNew;
  QAction* aProfRename;
  QAction* aProfDelete;
  QAction* aProfCopy;
  QAction* aNoAction;
  QAction* aSeparator;
  TframeConflictLine* lblListConflict;  // frameExtConflictLine: the list's conflicts
  QWidget* pnProfileEditControls;
  QWidget* pnProfileFrameContainer;
  TframeConflictLine* lblProfileConflict;  // frameConflictLine: the frame's last conflict
  QTimer* tmErrorBlink;
  QLabel* stErrorMessage;
  QPushButton* btnProfileApply;
  QPushButton* btnProfileUndo;
  QLabel* stNoDeviceProfiles;
  QPushButton* btnOK;
  QPushButton* btnCancel;

  // IPluginFrameContainer
  std::int32_t QueryInterface(const TGUID& iid, void** obj) override;
  std::int32_t AddRef() override { return -1; }
  std::int32_t Release() override { return -1; }
  void FreeStr(PAnsiString* s) override;
  void FreeStr(PUnicodeString* s) override;
  bool PerformMessage(std::uint32_t message, std::uintptr_t params, std::uintptr_t* output) override;
  void SetModified(bool modified) override;
  void SetConflict(TConflictLevel level, TConflictKind kind, const char* message) override;

protected:
  // Closing otherwise than with OK while the frame or the list holds changes asks "Discard
  // Changes?" first; No keeps the dialog open.
  void done(int result) override;
  // The conflict lines' hints follow the window.
  void moveEvent(QMoveEvent* event) override;
  // The actions' keys follow the tree's focus.
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void Rebuild(const QString& startType = QString());
  void NodeChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
  bool ShowProfileDetails(TProfileHandle_ p, bool isNew);
  void HideProfileDetails();
  void UpdateControls();
  void Select(QTreeWidgetItem* node);
  TProfileHandle_ SelectedProfile() const;

  TDeviceProfilesModel& FModel;
  QList<TPedModule> FModules;
  bool FCanModify;
  TProfileHandle_ FEditingProfile = nullptr;
  std::shared_ptr<void> FEditingProfileBackup;
  std::unique_ptr<TDPProfileObject> FEditingObject;
  QObject* FPluginFrame = nullptr;
  QMap<QString, QObject*> FFramesCache;
  bool FProfileModified = false;
  TConflictLevel FProfileConflictLevel = clvNone;
  TConflictKind FProfileConflictKind = ckdLogical;
  QString FProfileConflictMessage;
  std::unique_ptr<TDPServant> FServant;
  bool FTreeOperation = false;
  QTreeWidgetItem* FRenaming = nullptr;  // the node whose editor is open
  // The tree's actions: their keys are off while a node's name is edited and while the tree
  // does not have the focus.
  TActionShortCuts FActionShortCuts;
  int FBlinkCount = 0;
};

