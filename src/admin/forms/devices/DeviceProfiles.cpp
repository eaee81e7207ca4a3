/*
 * Shows the profiles of an edited list as a tree beside the plug-in frame of the selected profile,
 * and writes every change into the model it was given. A selection change runs through
 * NodeChanged, which saves the old profile and then shows the new one or hides the frame area. The
 * frame answers through SetModified and SetConflict, and that stored state decides which buttons
 * work and whether the selection may move. FTreeOperation silences the tree's signals during
 * changes made by code, and FEditingProfileBackup is what Undo, Cancel and hiding return to. List
 * changes follow one order: save or drop the frame's edits, change the model, Rebuild,
 * CheckListConflicts, select again, UpdateControls.
 */
#include "forms/devices/DeviceProfiles.h"

#include <QAbstractItemDelegate>
#include <QEvent>
#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <limits>

#include "dphost/DevicePluginUtils.h"
#include "forms/devices/DeviceConflictLine.h"
#include "plugins/sdk/DLLStr.h"
#include "qtvcl/CodePage1252.h"
#include "core/CentralServices.h"
#include "core/Globals.h"
#include "core/MessageDlg.h"
#include "qtvcl/DialogRunner.h"

namespace {
// A profile name is stored as Windows-1252 text: a name with a character outside it is refused
// with an error box (true when the name can be stored).
bool ProfileNameStorable(const QString& name) {
  unsigned char byte = 0;
  for (qsizetype i = 0; i < name.size(); ++i) {
    if (qtvcl::CodePage1252::ByteOf(name.at(i), byte)) continue;
    // A character outside the basic plane takes two QChars. Both halves go into the message: with
    // such a character at index 3, mid(3, 2) prints it whole, where mid(3, 1) would print half a
    // pair.
    const bool pair = name.at(i).isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate();
    ShowErrorDlg(QStringLiteral("Invalid character \"%1\" in profile name").arg(name.mid(i, pair ? 2 : 1)));
    return false;
  }
  // An empty name passes, as the loop has nothing to test; the add dialog covers that case by
  // keeping its OK disabled.
  return true;
}
}  // namespace

// The model is held by reference and must outlive the dialog, whose destructor still writes to it;
// the module list is held as a member of its own.
TdlgDeviceProfiles::TdlgDeviceProfiles(TDeviceProfilesModel& model, const QList<TPedModule>& modules, bool canModify,
                                       QWidget* parent)
    : TUTCDialog(parent), FModel(model), FModules(modules), FCanModify(canModify) {
  setObjectName(QStringLiteral("dlgDeviceProfiles"));
  // Answers the servant part of the container interface: FreeStr and PerformMessage hand their
  // calls on to it.
  FServant = std::make_unique<TDPServant>(FModel.ServantLists());
  auto* layout = new QVBoxLayout(this);
  auto* split = new QSplitter(this);
  layout->addWidget(split, 1);

  auto* left = new QWidget(split);
  auto* ll = new QVBoxLayout(left);
  ll->setContentsMargins(0, 0, 0, 0);
  tvProfiles = new QTreeWidget(left);
  tvProfiles->setObjectName(QStringLiteral("tvProfiles"));
  tvProfiles->setHeaderHidden(true);
  // With this policy Qt builds the context menu from the tree's own actions, so the visibility set
  // in UpdateControls is what shapes the menu.
  tvProfiles->setContextMenuPolicy(Qt::ActionsContextMenu);
  ll->addWidget(tvProfiles, 1);
  lblListConflict = new TframeConflictLine(left);
  lblListConflict->setObjectName(QStringLiteral("frameExtConflictLine"));
  lblListConflict->SetComposeConflictMessage(false);  // the dialog words the list's state
  ll->addWidget(lblListConflict);

  aProfNew = new QAction(QStringLiteral("&New"), this);
  aProfRename = new QAction(QStringLiteral("&Rename"), this);
  aProfDelete = new QAction(QStringLiteral("&Delete"), this);
  aProfCopy = new QAction(QStringLiteral("D&uplicate"), this);
  aNoAction = new QAction(QStringLiteral("(No actions available)"), this);
  aNoAction->setEnabled(false);
  aSeparator = new QAction(this);
  aSeparator->setSeparator(true);
  // The order of adding is the order in the menu: New, the separator, the actions on a profile,
  // then the placeholder line.
  for (QAction* a : {aProfNew, aSeparator, aProfRename, aProfDelete, aProfCopy, aNoAction}) tvProfiles->addAction(a);
  // The actions' keys work while the tree has the focus (not while a node's name is edited).
  aProfNew->setShortcut(QKeySequence(Qt::Key_Insert));
  aProfRename->setShortcut(QKeySequence(Qt::Key_F2));
  aProfDelete->setShortcut(QKeySequence(Qt::Key_Delete));
  for (QAction* a : {aProfNew, aProfRename, aProfDelete}) a->setShortcutContext(Qt::WidgetShortcut);
  FActionShortCuts.Add(QList<QAction*>{aProfNew, aProfRename, aProfDelete, aProfCopy});
  tvProfiles->installEventFilter(this);

  auto* right = new QWidget(split);
  auto* rl = new QVBoxLayout(right);
  rl->setContentsMargins(0, 0, 0, 0);
  pnProfileEditControls = new QWidget(right);
  auto* el = new QVBoxLayout(pnProfileEditControls);
  el->setContentsMargins(0, 0, 0, 0);
  pnProfileFrameContainer = new QWidget(pnProfileEditControls);
  pnProfileFrameContainer->setObjectName(QStringLiteral("pnProfileFrameContainer"));
  new QVBoxLayout(pnProfileFrameContainer);
  pnProfileFrameContainer->layout()->setContentsMargins(0, 0, 0, 0);
  el->addWidget(pnProfileFrameContainer, 1);
  lblProfileConflict = new TframeConflictLine(pnProfileEditControls);
  lblProfileConflict->setObjectName(QStringLiteral("frameConflictLine"));
  // Two blinks of the frame's conflict when a switch is refused, ending visible.
  tmErrorBlink = new QTimer(this);
  tmErrorBlink->setObjectName(QStringLiteral("tmErrorBlink"));
  tmErrorBlink->setInterval(250);
  connect(tmErrorBlink, &QTimer::timeout, this, [this] { ErrorBlinkStep(); });
  el->addWidget(lblProfileConflict);
  stErrorMessage = new QLabel(QStringLiteral(" You are unable to select another profile until   you fix errors in the Profile Details"),
                              pnProfileEditControls);
  stErrorMessage->setStyleSheet(QStringLiteral("color: red"));
  el->addWidget(stErrorMessage);
  auto* eb = new QHBoxLayout;
  eb->addStretch(1);
  btnProfileApply = new QPushButton(QStringLiteral("Apply"), pnProfileEditControls);
  btnProfileApply->setObjectName(QStringLiteral("btnProfileApply"));
  btnProfileUndo = new QPushButton(QStringLiteral("Undo"), pnProfileEditControls);
  eb->addWidget(btnProfileApply);
  eb->addWidget(btnProfileUndo);
  el->addLayout(eb);
  rl->addWidget(pnProfileEditControls, 1);
  stNoDeviceProfiles = new QLabel(right);
  stNoDeviceProfiles->setObjectName(QStringLiteral("stNoDeviceProfiles"));
  stNoDeviceProfiles->setAlignment(Qt::AlignCenter);
  stNoDeviceProfiles->setWordWrap(true);
  rl->addWidget(stNoDeviceProfiles, 1);
  split->setStretchFactor(1, 3);

  auto* bl = new QHBoxLayout;
  bl->addStretch(1);
  btnOK = new QPushButton(QStringLiteral("&OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  auto* btnHelp = new QPushButton(QStringLiteral("Help"), this);
  btnHelp->setObjectName(QStringLiteral("btnHelp"));
  bl->addWidget(btnOK);
  bl->addWidget(btnCancel);
  bl->addWidget(btnHelp);
  layout->addLayout(bl);

  // Fires for code as well as for the user, so any code that moves the current node without
  // wanting a profile switch must set FTreeOperation first.
  connect(tvProfiles, &QTreeWidget::currentItemChanged, this, &TdlgDeviceProfiles::NodeChanged);
  connect(aProfDelete, &QAction::triggered, this, [this] { DeleteProfile(); });
  connect(aProfCopy, &QAction::triggered, this, [this] { DuplicateProfile(); });
  connect(aProfNew, &QAction::triggered, this, [this] { AddProfile(); });
  connect(aProfRename, &QAction::triggered, this, [this] { StartRename(); });
  // The node's own editor commits the new name; closing it without a change commits nothing.
  connect(tvProfiles, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
    // itemChanged also reports new fonts, colours, icons and flags, which ColourNodes sets on each
    // pass. Only a change to the node under rename, made outside a tree operation, is a new name.
    if (FTreeOperation || !FRenaming || item != FRenaming) return;
    // Cleared before the flags change, because setFlags raises itemChanged again and
    // FTreeOperation is not set yet; the nested call then stops at the test above. The closeEditor
    // handler that follows a commit also finds nothing left to do.
    FRenaming = nullptr;
    FActionShortCuts.setShortcutsEnabled(tvProfiles->hasFocus());
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    FTreeOperation = true;
    RenameProfile(item->text(0));
    // Written back whatever RenameProfile did. A refused name leaves the model as it was, so the
    // node returns to its old text; an accepted one appears as the model holds it, without outer
    // blanks.
    if (TProfileHandle_ p = SelectedProfile()) item->setText(0, FModel.Name(p));  // the stored name
    FTreeOperation = false;
  });
  connect(tvProfiles->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] {
    // FRenaming is still set here only when no new text was committed, as after Escape or an
    // unchanged name. The node then loses its edit flag and the keys come back if the tree has the
    // focus.
    if (QTreeWidgetItem* item = FRenaming) {
      FRenaming = nullptr;
      FActionShortCuts.setShortcutsEnabled(tvProfiles->hasFocus());
      FTreeOperation = true;
      item->setFlags(item->flags() & ~Qt::ItemIsEditable);
      FTreeOperation = false;
    }
  });
  connect(btnProfileApply, &QPushButton::clicked, this, [this] {
    ValidateAndSave();
    UpdateControls();
  });
  connect(btnProfileUndo, &QPushButton::clicked, this, [this] {
    if (ShowQuestionDlg(QStringLiteral("Do you want to undo your changes for this profile?")) == mrYes) {
      TProfileHandle_ p = FEditingProfile;
      FEditingProfile = nullptr;  // shown again from what was last saved
      // The model must be put back before the frame is shown again, since ShowProfileDetails takes
      // both its new backup and the object given to the frame from the model.
      FModel.Restore(p, FEditingProfileBackup);
      ShowProfileDetails(p, false);
      UpdateControls();
    }
  });
  connect(btnOK, &QPushButton::clicked, this, [this] {
    // A save that fails leaves the dialog open with the frame's conflict still showing.
    if (btnOK->isEnabled() && ValidateAndSave()) accept();
  });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  resize(900, 600);
}

TdlgDeviceProfiles::~TdlgDeviceProfiles() {
  // Must come first: the frame was shown with this dialog as its container and with
  // FEditingObject, and both have to be alive while it lets go of the profile. After OK the
  // restore inside takes nothing back, because the backup was renewed by the save.
  HideProfileDetails();
  TreeRelease(tvProfiles);
  // The frames were made children of pnProfileFrameContainer, so they are given back here, before
  // the base class destructor deletes the remaining child widgets.
  for (QObject* f : FFramesCache) {
    QObject* frame = f;
    PluginFrame_Free(frame);
  }
}

std::int32_t TdlgDeviceProfiles::QueryInterface(const TGUID& iid, void** obj) {
  // All four ids lead to the same pointer. The cast to IPluginFrameContainer matters: with two
  // base classes that part of the object has its own address, and a plain this stored in a void
  // pointer would name the dialog part. No reference is counted, as AddRef and Release just return
  // -1, so the dialog's lifetime does not depend on the plug-in.
  if (iid == IID_IInterface || iid == IID_IBaseInterface || iid == IID_IDevicePluginServant ||
      iid == IID_IPluginFrameContainer) {
    *obj = static_cast<IPluginFrameContainer*>(this);
    return DP_S_OK;
  }
  *obj = nullptr;
  return DP_E_NOINTERFACE;
}
void TdlgDeviceProfiles::FreeStr(PAnsiString* s) { FServant->Intf()->FreeStr(s); }
void TdlgDeviceProfiles::FreeStr(PUnicodeString* s) { FServant->Intf()->FreeStr(s); }
bool TdlgDeviceProfiles::PerformMessage(std::uint32_t m, std::uintptr_t p, std::uintptr_t* out) {
  return FServant->Intf()->PerformMessage(m, p, out);
}

// Called by the frame when its edits begin or end; the refresh is what turns Apply, Undo and OK on
// or off.
void TdlgDeviceProfiles::SetModified(bool modified) {
  FProfileModified = modified;
  UpdateControls();
}

void TdlgDeviceProfiles::SetConflict(TConflictLevel level, TConflictKind kind, const char* message) {
  // Level and kind arrive from plug-in code, so they pass through the Safe functions before they
  // are kept and compared later.
  FProfileConflictLevel = SafeConflictLevel(level);
  FProfileConflictKind = SafeConflictKind(kind);
  // The message is Windows-1252 text; a null pointer counts as an empty message.
  FProfileConflictMessage = qtvcl::CodePage1252::ToUnicode(QByteArray(message ? message : ""));
  lblProfileConflict->UpdateConflict(FProfileConflictLevel, FProfileConflictKind, QString(), FProfileConflictMessage);
  stErrorMessage->setVisible(FProfileConflictLevel == clvError);
  // FEditingProfile is already set while a frame is being shown, so a conflict reported during the
  // showing is recorded for the new profile. With no profile being edited, only the line under the
  // frame changes.
  if (FEditingProfile) {
    FModel.SetInternalConflict(FEditingProfile, CL2OCT(FProfileConflictLevel), FProfileConflictMessage);
    tvProfiles->viewport()->update();
  }
  UpdateControls();
}

void TdlgDeviceProfiles::Rebuild(const QString& startType) {
  // Building the tree moves the current node; the guard keeps NodeChanged from opening profiles
  // meanwhile. Afterwards no details have been switched, so the caller has to select a node
  // itself, and node pointers taken before must not be used again.
  FTreeOperation = true;
  const QList<TPedProfile> profiles = FModel.Profiles();
  const bool cleanup = FModel.HasSupportedProfiles();
  // Device types without profiles leave the tree in clean-up mode; the type the dialog opens on
  // keeps its node through a stand-in profile that is taken out again.
  constexpr std::int64_t kStandInId = std::numeric_limits<std::int64_t>::min();
  QList<TPedProfile> built = profiles;
  const bool standIn = cleanup && !startType.isEmpty() && DP_HasProfile(startType) &&
                       std::none_of(profiles.begin(), profiles.end(), [&](const TPedProfile& p) {
                         return !p.Deleted && p.DeviceType == startType;
                       });
  if (standIn) {
    TPedProfile p;
    p.DeviceType = startType;
    p.Id = kStandInId;
    built.append(p);
  }
  ConstructProfilesTree(tvProfiles, FModules, built, cleanup, [this] { return FCanModify; });
  if (standIn) {
    if (QTreeWidgetItem* node = TreeFindProfile(tvProfiles, kStandInId)) TreeRemoveNode(node);
    TreeMarkOrphanedDPTypes(tvProfiles, FModules, profiles, nullptr);
  }
  tvProfiles->expandAll();
  FTreeOperation = false;
}

void TdlgDeviceProfiles::InitDialog(const QString& selectedDevType, bool autoOpenAddDialog) {
  Rebuild(selectedDevType);
  FModel.CheckListConflicts();
  QTreeWidgetItem* node = TreeFindDeviceType(tvProfiles, selectedDevType);
  // Goes down to the first profile of the type. When the add dialog is to follow, the type's own
  // node stays selected; this method does not open that dialog itself.
  if (node && node->childCount() > 0 && !autoOpenAddDialog) node = node->child(0);
  if (!node) node = tvProfiles->topLevelItem(0);
  // In an empty tree the node is null and Select does nothing, which is why UpdateControls is
  // called separately below.
  Select(node);
  UpdateControls();
}

void TdlgDeviceProfiles::InitDialog(std::int64_t id) {
  Rebuild();
  FModel.CheckListConflicts();
  QTreeWidgetItem* node = TreeFindProfile(tvProfiles, id);
  Select(node ? node : tvProfiles->topLevelItem(0));
  UpdateControls();
}

TDeviceProfilesModel::TExternalResult TdlgDeviceProfiles::ProcessExternalChanges(const TAdminUINotification* notice) {
  // The result is not needed: if the edits can't be saved, HideProfileDetails returns the profile
  // to its backup and the outside change goes ahead.
  ValidateAndSave();
  HideProfileDetails();
  // Taken as texts before the rebuild, because the nodes themselves are replaced.
  const QStringList path = TreeGetNodePath(tvProfiles->currentItem());
  FTreeOperation = true;
  tvProfiles->setCurrentItem(nullptr);
  FTreeOperation = false;
  const TDeviceProfilesModel::TExternalResult result = FModel.ProcessExternalChanges(notice);
  Rebuild();
  const TTreeFindPathResult found = TreeFindPath(tvProfiles, path, false);
  // If the selected profile was deleted by the other administrator, the path ends early and the
  // last node found, such as its device type, is selected instead.
  QTreeWidgetItem* node = found.Node ? found.Node : found.LastFoundNode;
  Select(node ? node : tvProfiles->topLevelItem(0));
  UpdateControls();
  return result;
}

void TdlgDeviceProfiles::SelectProfile(std::int64_t id) { Select(TreeFindProfile(tvProfiles, id)); }

void TdlgDeviceProfiles::Select(QTreeWidgetItem* node) {
  if (!node) return;
  // Qt sends currentItemChanged only for a real change. When a rebuild has already left this node
  // current, NodeChanged must be called by hand or its profile would not be shown.
  if (tvProfiles->currentItem() == node)
    NodeChanged(node, node);
  else
    tvProfiles->setCurrentItem(node);
}

TProfileHandle_ TdlgDeviceProfiles::SelectedProfile() const {
  const TPedProfile* p = GetDPNodeProfile(tvProfiles->currentItem());
  return p ? p->Object : nullptr;
}

void TdlgDeviceProfiles::NodeChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous) {
  if (FTreeOperation || !current) return;
  // An input error in the frame keeps the selection where it is.
  if (previous && previous != current && FEditingProfile && FProfileConflictLevel == clvError &&
      FProfileConflictKind == ckdUserInput) {
    // Going back is itself a change of the current node; without the guard it would enter this
    // method again and treat the return as a new selection.
    FTreeOperation = true;
    tvProfiles->setCurrentItem(previous);
    FTreeOperation = false;
    FBlinkCount = 0;
    ErrorBlinkStep();
    return;
  }
  const TPedNodeState s = GetDPNodeState(current);
  QString text;
  TProfileHandle_ show = nullptr;
  switch (s) {
    case pnsDeviceType:
    case pnsDeviceTypeOrphan:
      text = QStringLiteral("Select nodes below to view, add or edit device profiles\r\nof %1 device type.")
                 .arg(TreeGetDeviceType(current));
      break;
    case pnsProfile:
    case pnsProfileLocked:
      show = GetDPNodeProfile(current)->Object;
      // Stays hidden behind the frame when showing works, and becomes visible only if the
      // profile's frame can't be shown.
      text = QStringLiteral("Error displaying %1.").arg(FModel.ExpandName(show));
      break;
    case pnsPedigreeTrash:
      text = tvProfiles->topLevelItemCount() == 1 && current->childCount() == 0
                 ? QStringLiteral("There are no device profiles remaining")
                 : QStringLiteral("Nodes below contains device profiles which have\r\nno device plugin module loaded to support them.");
      break;
    case pnsDeviceTypeTrash:
      text = QStringLiteral("Nodes below contains device profiles which have\r\nno device plugin module loaded to support them.");
      break;
    case pnsProfileTrash:
      text = QStringLiteral("This device profile has no device plugin module loaded to support it.\r\n You can't view settings of this profile, but you can rename or delete it.");
      break;
    case pnsNone: text = QStringLiteral("Oops... the state of selected node is unknown to me!"); break;
    default: text = QStringLiteral("Select nodes below to view, add or edit device profiles."); break;
  }
  stNoDeviceProfiles->setText(text);
  // The same profile selected again keeps its frame and its unsaved edits.
  if (show != FEditingProfile) {
    // The order of the tests counts. The old profile is saved first, because ShowProfileDetails
    // replaces its backup without restoring anything. A failed save, a node without a profile and
    // a frame that can't be shown all end in HideProfileDetails, which puts the edited profile
    // back to its last backup.
    if (!ValidateAndSave() || !show || !ShowProfileDetails(show, false)) HideProfileDetails();
  }
  UpdateControls();
}

namespace {
TPluginFrameFlags ProfileFrameFlags(bool isNew) {
  return TPluginFrameFlags(GetPFF(isNew, pffCreating) | GetPFF(Globals().optDebugMode, pffDebug));
}
}  // namespace

bool TdlgDeviceProfiles::ShowProfileDetails(TProfileHandle_ p, bool isNew) {
  // The old profile is taken out of its frame before FEditingObject is replaced below, as the
  // frame was working on that object.
  if (FPluginFrame) PluginFrame_HideProfile(FPluginFrame);
  FEditingProfile = p;
  FEditingProfileBackup = FModel.Backup(p);
  FEditingObject = std::make_unique<TDPProfileObject>(FModel.Source(p));
  const QString type = FModel.DeviceType(p);
  // One frame is kept for each device type and used again for its other profiles; for a type not
  // shown before this is null and the call below supplies the frame.
  QObject* frame = FFramesCache.value(type);
  QObject* previous = FPluginFrame;
  FProfileModified = false;
  // Reset before the frame is shown, not after, so that a conflict it reports while loading the
  // profile is kept.
  FProfileConflictLevel = clvNone;
  FProfileConflictKind = ckdLogical;
  if (!PluginFrame_SmartShowProfile(type, this, FEditingObject->Intf(), frame, ProfileFrameFlags(isNew))) {
    ShowErrorDlg(QStringLiteral("Can't show \"Edit %1 Profile\" frame").arg(type));
    // A frame that was created but failed to show still goes into the cache, so the destructor
    // frees it.
    if (frame) FFramesCache.insert(type, frame);
    FEditingProfile = nullptr;
    return false;
  }
  FFramesCache.insert(type, frame);
  auto* w = qobject_cast<QWidget*>(frame);
  if (w && w->parentWidget() != pnProfileFrameContainer) {
    w->setParent(pnProfileFrameContainer);
    pnProfileFrameContainer->layout()->addWidget(w);
  }
  // Only a change of device type brings another frame. The new one opens on the tab that was
  // active in the old one, if that had a tab to name.
  if (previous && previous != frame) {
    const QString tab = DPF_GetActiveTab(previous);
    if (!tab.isEmpty()) DPF_SetActiveTab(frame, tab);
    if (auto* pw = qobject_cast<QWidget*>(previous)) pw->hide();
  }
  if (w) w->show();
  FPluginFrame = frame;
  pnProfileEditControls->show();
  stNoDeviceProfiles->hide();
  return true;
}

void TdlgDeviceProfiles::HideProfileDetails() {
  // FPluginFrame keeps pointing to the hidden frame in the cache, so the next ShowProfileDetails
  // can still read its active tab.
  if (FPluginFrame) PluginFrame_HideProfile(FPluginFrame);
  // The backup dates from the last showing, save or rename, so changes stored by then survive and
  // later ones do not.
  if (FEditingProfile) FModel.Restore(FEditingProfile, FEditingProfileBackup);  // unsaved frame edits are lost
  FEditingProfile = nullptr;
  FEditingProfileBackup.reset();
  FEditingObject.reset();
  pnProfileEditControls->hide();
  stNoDeviceProfiles->show();
  FProfileModified = false;
  FProfileConflictLevel = clvNone;
  FProfileConflictKind = ckdLogical;
}

bool TdlgDeviceProfiles::ValidateAndSave() {
  if (!FEditingProfile) return true;
  // Checked before the flush, so input the frame has marked as wrong is not written into the
  // profile.
  if (FProfileConflictLevel == clvError && FProfileConflictKind == ckdUserInput) return false;
  const bool changed = FProfileModified;
  if (changed) {
    IPluginFrame* f = PluginFrameIntf(FPluginFrame);
    // A refused flush returns before the backup is renewed, leaving the modified flag and the way
    // back through Undo in place.
    if (!f || !f->FlushChanges(true)) return false;
    // Renewed after the flush; otherwise the next HideProfileDetails would restore the older state
    // and wipe out what was just saved.
    FEditingProfileBackup = FModel.Backup(FEditingProfile);
    FModel.MarkModified(FEditingProfile);
    FProfileModified = false;
  }
  // Reached with an input conflict below the error level, or with one reported during the flush
  // itself.
  if (FProfileConflictKind == ckdUserInput) {
    // Input the frame refused is not in the profile: the frame shows what was stored.
    QObject* frame = FPluginFrame;
    FProfileConflictLevel = clvNone;
    FProfileConflictKind = ckdLogical;
    if (PluginFrame_SmartShowProfile(FModel.DeviceType(FEditingProfile), this, FEditingObject->Intf(), frame,
                                     ProfileFrameFlags(false)))
      FModel.BackupConflict(FEditingProfile, FEditingProfileBackup);
  }
  if (changed) FModel.CheckListConflicts();
  return true;
}

void TdlgDeviceProfiles::NewProfile(const QString& type, const QString& name) {
  if (!ValidateAndSave()) return;
  // The name is trimmed but not checked for characters here; the add dialog has done that before
  // calling.
  TProfileHandle_ p = FModel.Add(type, name.trimmed());
  HideProfileDetails();
  Rebuild();
  FModel.CheckListConflicts();
  const QList<TPedProfile> all = FModel.Profiles();
  // The model returns a handle while the tree is searched by id, so the new profile's id is looked
  // up in a fresh list.
  for (const TPedProfile& x : all)
    if (x.Object == p) {
      // Selected silently, because NodeChanged would show the profile as an existing one; the call
      // below shows it with isNew set.
      FTreeOperation = true;
      tvProfiles->setCurrentItem(TreeFindProfile(tvProfiles, x.Id));
      FTreeOperation = false;
    }
  if (!ShowProfileDetails(p, true)) HideProfileDetails();
  // Stores at once any values the frame filled in and reported as modified for the new profile.
  ValidateAndSave();
  UpdateControls();
}

bool TdlgDeviceProfiles::AddProfile() {
  if (!FCanModify) return false;
  // The type of the current node is offered as the first choice.
  TdlgAddDeviceProfile add(FModules, FModel.Profiles(), TreeGetDeviceType(tvProfiles->currentItem()), this);
  if (qtvcl::DialogRunner::ExecModal(&add) != QDialog::Accepted || add.DeviceType().isEmpty()) return false;
  NewProfile(add.DeviceType(), add.ProfileName());
  return true;
}

void TdlgDeviceProfiles::DuplicateProfile() {
  TProfileHandle_ src = SelectedProfile();
  // Saved before copying, so the copy includes what was just edited in the frame; if the save
  // fails no copy is made.
  if (!src || !ValidateAndSave()) return;
  // A copy of a default profile is named after its device type instead of the profile's own name.
  const QString base = FModel.IsDefault(src) ? FModel.DeviceType(src) : FModel.Name(src);
  QString name;
  const QList<TPedProfile> all = FModel.Profiles();
  // Tries one number after another until a name is free: with copies 1 and 2 present, n stops at
  // 3. Names of deleted profiles and of other device types don't count as used.
  for (int n = 1;; ++n) {
    name = ProfileCopyName(base, n);
    const bool used = std::any_of(all.begin(), all.end(), [&](const TPedProfile& p) {
      return !p.Deleted && p.DeviceType == FModel.DeviceType(src) && p.Name == name;
    });
    if (!used) break;
  }
  TProfileHandle_ p = FModel.Duplicate(src, name);
  HideProfileDetails();
  Rebuild();
  FModel.CheckListConflicts();
  for (const TPedProfile& x : FModel.Profiles())
    if (x.Object == p) Select(TreeFindProfile(tvProfiles, x.Id));
  UpdateControls();
}

void TdlgDeviceProfiles::DeleteProfile() {
  TProfileHandle_ p = SelectedProfile();
  if (!p) return;
  if (const int used = FModel.LinkedDevices(p); used > 0) {
    ShowErrorDlg(
        QStringLiteral("%1 can not be deleted because of devices assigned to it (%2 total).\r\nYou need to change the "
                       "profiles or delete all the devices which have this profile.\r\nThen you will be able to "
                       "delete the profile itself.")
            .arg(FModel.ExpandName(p))
            .arg(used));
    return;
  }
  if (ShowWarningQuestionDlg(QStringLiteral("Are you sure you want to delete the %1?").arg(FModel.ExpandName(p))) != mrYes)
    return;
  // The profile is let go before the model deletes it. Otherwise HideProfileDetails below would
  // still have it as FEditingProfile and restore a backup into a deleted profile.
  if (p == FEditingProfile) {
    if (FPluginFrame) PluginFrame_HideProfile(FPluginFrame);
    FEditingProfile = nullptr;
    FEditingObject.reset();
  }
  FModel.Delete(p);
  HideProfileDetails();
  Rebuild();
  FModel.CheckListConflicts();
  Select(tvProfiles->topLevelItem(0));
  UpdateControls();
}

void TdlgDeviceProfiles::ColourNodes() {
  // A profile with an error is drawn red, one with a warning maroon; the selected node bold.
  const bool was = FTreeOperation;
  FTreeOperation = true;
  std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* n) {
    const TPedNodeState state = GetDPNodeState(n);
    if (const TPedProfile* p = GetDPNodeProfile(n); p && p->Object) {
      QString ignored;
      const int level = FModel.ProfileConflict(p->Object, &ignored);
      // The empty brush matters too, as it takes the colour off a node whose conflict has gone.
      n->setForeground(0, level == 0 ? QBrush(Qt::red) : level == 1 ? QBrush(QColor(0x80, 0, 0)) : QBrush());
      // The overlay: 0 for an error, 1 for a warning.
      n->setIcon(0, DPNodeIcon(state, level == 0 || level == 1 ? level : -1));
    }
    QFont f = n->font(0);
    // A node the tree could not classify stands out.
    const bool unknown = state == pnsNone;
    if (unknown) n->setForeground(0, QBrush(Qt::magenta));
    // Set both ways on each pass, so the node selected before loses its bold font.
    f.setBold(unknown || n == tvProfiles->currentItem());
    f.setItalic(unknown);
    f.setUnderline(unknown);
    n->setFont(0, f);
    for (int i = 0; i < n->childCount(); ++i) walk(n->child(i));
  };
  for (int i = 0; i < tvProfiles->topLevelItemCount(); ++i) walk(tvProfiles->topLevelItem(i));
  FTreeOperation = was;
}

void TdlgDeviceProfiles::ErrorBlinkStep() {
  // Odd steps show the message and its level image, even ones hide them.
  const bool shown = FBlinkCount % 2 == 1;
  lblProfileConflict->lbConflictMessage->setVisible(shown);
  lblProfileConflict->imgConflictLevel->setVisible(shown);
  ++FBlinkCount;
  if (FBlinkCount < 4)
    tmErrorBlink->start();
  else
    tmErrorBlink->stop();
}

void TdlgDeviceProfiles::StartRename() {
  QTreeWidgetItem* item = tvProfiles->currentItem();
  TProfileHandle_ p = SelectedProfile();
  const TPedNodeState s = GetDPNodeState(item);
  if (!item || !p || !FCanModify || FModel.IsDefault(p) ||
      (s != pnsProfile && s != pnsProfileLocked && s != pnsProfileTrash))
    return;
  FTreeOperation = true;
  // Nodes are editable only for the length of a rename; the guard around this line keeps the flag
  // change from being read as a new name.
  item->setFlags(item->flags() | Qt::ItemIsEditable);
  FTreeOperation = false;
  FRenaming = item;
  // Both sets of keys go off before the editor opens, so that Insert, Delete and the like act on
  // the text being typed and not on the profile.
  FActionShortCuts.setShortcutsEnabled(false);
  FActionShortCuts.setSecShortcutsEnabled(false);
  tvProfiles->editItem(item, 0);
}

bool TdlgDeviceProfiles::eventFilter(QObject* watched, QEvent* event) {
  // Opening the editor takes the focus from the tree. Without the FRenaming test that FocusOut
  // would switch the second set of keys back on in the middle of a rename.
  if (watched == tvProfiles && !FRenaming) {
    if (event->type() == QEvent::FocusIn) {
      FActionShortCuts.setShortcutsEnabled(true);
      FActionShortCuts.setSecShortcutsEnabled(false);
    } else if (event->type() == QEvent::FocusOut) {
      FActionShortCuts.setShortcutsEnabled(false);
      FActionShortCuts.setSecShortcutsEnabled(true);
    }
  }
  return TUTCDialog::eventFilter(watched, event);
}

void TdlgDeviceProfiles::RenameProfile(const QString& name) {
  TProfileHandle_ p = SelectedProfile();
  if (!p || FModel.IsDefault(p)) return;
  const QString trimmed = name.trimmed();
  if (trimmed == FModel.Name(p) || !ProfileNameStorable(trimmed)) return;
  FModel.SetName(p, trimmed);
  if (p == FEditingProfile) {
    DPF_NameChanged(FPluginFrame, FModel.Name(p));
    // The backup is taken again with the new name, or a later Undo or hiding of the details would
    // bring the old one back.
    FEditingProfileBackup = FModel.Backup(p);
  }
  tvProfiles->currentItem()->setText(0, FModel.Name(p));
  FModel.CheckListConflicts();
  UpdateControls();
}

void TdlgDeviceProfiles::UpdateControls() {
  TProfileHandle_ selected = SelectedProfile();
  const TPedNodeState s = GetDPNodeState(tvProfiles->currentItem());
  const bool trash = s == pnsPedigreeTrash || s == pnsDeviceTypeTrash || s == pnsProfileTrash;
  // A profile without a loaded module can still be renamed or deleted, while New and Duplicate
  // stay visible but disabled there.
  const bool editable = (selected || s == pnsProfileTrash) && FCanModify;
  const bool notDefault = selected && !FModel.IsDefault(selected);
  aProfDelete->setVisible(editable && notDefault);
  aProfRename->setVisible(editable && notDefault);
  aProfCopy->setVisible(editable);
  aProfCopy->setEnabled(!trash);
  aProfNew->setVisible(FCanModify);
  aProfNew->setEnabled(!trash);
  const bool others = aProfDelete->isVisible() || aProfRename->isVisible() || aProfCopy->isVisible();
  aSeparator->setVisible(others);
  // The placeholder appears only when the menu would otherwise be empty. In a read-only dialog
  // editable is false and New is hidden, so it is the one line left.
  aNoAction->setVisible(!others && !aProfNew->isVisible());
  const bool changed = FProfileModified || FModel.Changed();
  // OK needs something to store and no errors, in the list or in the frame; warnings do not hold
  // it back.
  btnOK->setEnabled(changed && !FModel.ListHasErrors() && FProfileConflictLevel != clvError && FCanModify);
  btnProfileApply->setEnabled(FEditingProfile && FProfileModified && FProfileConflictLevel != clvError && FCanModify);
  // Unlike Apply, Undo stays enabled during an error, as it is the way out of input the frame
  // refuses.
  btnProfileUndo->setEnabled(FEditingProfile && FProfileModified && FCanModify);
  QString title = FEditingProfile
                      ? QStringLiteral("Device Profiles - %1 - %2").arg(FModel.DeviceType(FEditingProfile), FModel.Name(FEditingProfile))
                      : QStringLiteral("Device Profiles");
  if (!FCanModify) title += QStringLiteral(" [Read only]");
  setWindowTitle(title);
  ColourNodes();
  QString text;
  // The selected profile's own conflict takes precedence; the state of the whole list is shown
  // only when that profile has none or no profile is selected.
  const int own = selected ? FModel.ProfileConflict(selected, &text) : 2;  // 0 error, 1 warning, 2 none
  if (own != 2) {
    lblListConflict->UpdateConflict(own == 0 ? clvError : clvWarning, ckdLogical, QString(), text);
  } else {
    const int level = FModel.ListHasErrors() ? clvError : FModel.ListHasWarnings() ? clvWarning : clvNone;
    lblListConflict->UpdateConflict(level, ckdLogical, QString(),
                                    level == clvError     ? QStringLiteral("There are errors in the profile list")
                                    : level == clvWarning ? QStringLiteral("There are warnings in the profile list")
                                                          : QStringLiteral("No errors remain in the profile list"));
  }
  stErrorMessage->setVisible(FEditingProfile && FProfileConflictLevel == clvError);
}

void TdlgDeviceProfiles::moveEvent(QMoveEvent* event) {
  TUTCDialog::moveEvent(event);
  lblProfileConflict->RefreshHints();
  lblListConflict->RefreshHints();
}

void TdlgDeviceProfiles::done(int result) {
  if (result != QDialog::Accepted) {
    // Unsaved frame edits and the list's own changes go only when the administrator agrees.
    if ((FProfileModified || FModel.Changed()) && !DiscardConfirmed()) return;
    // Takes the frame's unsaved edits back out of the profile. On OK this is skipped, since the
    // button's handler has already saved them.
    HideProfileDetails();
  }
  TUTCDialog::done(result);
}


// ---- adding a profile

TdlgAddDeviceProfile::TdlgAddDeviceProfile(const QList<TPedModule>& modules, const QList<TPedProfile>& profiles,
                                           const QString& deviceType, QWidget* parent)
    : TUTCDialog(parent) {
  setObjectName(QStringLiteral("dlgAddDeviceProfile"));
  setWindowTitle(QStringLiteral("Add Device Profile"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  cmbxDevType = new QComboBox(this);
  cmbxDevType->setObjectName(QStringLiteral("cmbxDevType"));
  ConstructPedigreeTree(cmbxDevType, modules, &profiles, false, nullptr, false);
  // A negative index means the type is not in the box, as when the dialog was opened from a node
  // without one; the first device type is then chosen.
  const int current = ComboExFindDeviceType(cmbxDevType, deviceType);
  if (current >= 0) cmbxDevType->setCurrentIndex(current);
  else ComboExSelect1stItem(cmbxDevType, 0, {pnsDeviceType});
  edProfileName = new QLineEdit(QStringLiteral("<New Profile>"), this);
  edProfileName->setObjectName(QStringLiteral("edProfileName"));
  edProfileName->setMaxLength(31);
  form->addRow(QStringLiteral("Phone Type"), cmbxDevType);
  form->addRow(QStringLiteral("Profile Name"), edProfileName);
  layout->addLayout(form);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  auto* help = new QPushButton(QStringLiteral("Help"), this);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  buttons->addWidget(help);
  layout->addLayout(buttons);
  // A type must be chosen and the name must hold more than blanks; the name follows the type.
  const auto enable = [this] {
    const bool typed = !DeviceType().isEmpty();
    edProfileName->setEnabled(typed);
    btnOK->setEnabled(typed && !ProfileName().isEmpty());
  };
  connect(cmbxDevType, qOverload<int>(&QComboBox::currentIndexChanged), this, enable);
  connect(edProfileName, &QLineEdit::textChanged, this, enable);
  // Called once by hand because the box and the name were filled before the signals were
  // connected.
  enable();
  connect(btnOK, &QPushButton::clicked, this, [this] {
    // The characters are checked only on OK, so the error box does not interrupt typing; after a
    // refusal the dialog stays open with the name.
    if (btnOK->isEnabled() && ProfileNameStorable(ProfileName())) accept();
  });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString TdlgAddDeviceProfile::DeviceType() const { return ComboExGetDeviceType(cmbxDevType, cmbxDevType->currentIndex()).left(31); }
// The edit already limits the text to 31 characters, so the cut repeats that limit for the value
// handed out; trimming comes first, so a name of blanks counts as empty.
QString TdlgAddDeviceProfile::ProfileName() const { return edProfileName->text().trimmed().left(31); }
