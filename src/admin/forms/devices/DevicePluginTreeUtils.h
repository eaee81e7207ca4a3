// Pedigree trees: the device types of the loaded plug-in modules arranged by their pedigree
// paths, optionally with the device profiles under their types, orphans marked, sorted, and
// flattened into an indented combo box. Profiles come in as plain values, so this unit reads the
// plug-in boundary but not the server records.
#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class IDevicePluginModule;
class QComboBox;
class QIcon;
class QTreeWidget;
class QTreeWidgetItem;

enum TPedNodeState : std::uint8_t {
  pnsPedigree = 0,
  pnsDeviceType = 1,
  pnsProfile = 2,
  pnsProfileLocked = 3,
  pnsPedigreeTrash = 4,
  pnsDeviceTypeTrash = 5,
  pnsProfileTrash = 6,
  pnsPedigreeOrphan = 7,
  pnsDeviceTypeOrphan = 8,
  pnsNone = 255,
};
using TPedNodeStates = QSet<int>;

// A device profile as the trees need it; Object is the caller's (borrowed) profile.
struct TPedProfile {
  QString Name;
  QString DeviceType;
  bool IsDefault = false;
  bool Deleted = false;
  std::int64_t Id = 0;
  void* Object = nullptr;
};

// A loaded module as the trees need it (from the plug-in manager, or tests).
struct TPedModule {
  IDevicePluginModule* Module = nullptr;
  QString DeviceType;
  QString Pedigree;  // "/"-separated groups (and leaf), empty: the type alone
  std::int32_t Order = 0;
  bool HasProfiles = true;
};

// The modules of the plug-in manager, in registration order.
QList<TPedModule> LoadedPedModules();
// Whether the administrator may modify devices (a locked profile otherwise).
using TCanModify = std::function<bool()>;

// A module's place in the tree: its pedigree, or its device type when it has none (both empty
// is an internal error).
QString GetTreePathForModule(const TPedModule& module);

struct TTreeFindPathResult {
  QTreeWidgetItem* Node = nullptr;
  QTreeWidgetItem* FirstNodeCreated = nullptr;
  QTreeWidgetItem* LastFoundNode = nullptr;
};

// Node data kept in the item: state, sort order, link (module or profile object).
TPedNodeState GetDPNodeState(const QTreeWidgetItem* node);
void SetDPNodeState(QTreeWidgetItem* node, TPedNodeState state);
std::int32_t GetDPNodeSortOrder(const QTreeWidgetItem* node);
void SetDPNodeSortOrder(QTreeWidgetItem* node, std::int32_t order);
IDevicePluginModule* GetDPNodeModule(const QTreeWidgetItem* node);
const TPedProfile* GetDPNodeProfile(const QTreeWidgetItem* node);
QString TreeGetDeviceType(const QTreeWidgetItem* node);
// Glyph index of a state (selected: the second of the pair); -1 without a state.
int DPNodeGlyph(TPedNodeState state, bool selected);
// The image of a glyph index of the list above (null for -1), and a state's icon: its normal
// glyph, and its selected glyph in the selected mode; overlay 0 adds the error mark, 1 the
// warning mark in the glyph's lower left corner.
QIcon DPGlyphImage(int glyph);
QIcon DPNodeIcon(TPedNodeState state, int overlay = -1);

// Finds (and, when allowed, creates) the path of parts from the tree's roots.
TTreeFindPathResult TreeFindPath(QTreeWidget* tree, const QStringList& parts, bool allowCreate);
// The text split at the delimiter without empty parts (delimiter 0: the text whole).
TTreeFindPathResult TreeFindPath(QTreeWidget* tree, const QString& path, QChar delimiter, bool allowCreate);
QStringList TreeGetNodePath(const QTreeWidgetItem* node);

void TreeLoadDPPedigree(QTreeWidget* tree, const QList<TPedModule>& modules, bool includeNonProfiled);
QTreeWidgetItem* TreeAddDPProfile(QTreeWidget* tree, const QList<TPedModule>& modules, const TPedProfile& profile,
                                  QTreeWidgetItem* trash, const TCanModify& canModify);
void TreeLoadDPProfiles(QTreeWidget* tree, const QList<TPedModule>& modules, const QList<TPedProfile>& profiles,
                        QTreeWidgetItem* trash, const TCanModify& canModify);
// devicesTypes: the device types that have devices (null: no device list).
void TreeMarkOrphanedDPTypes(QTreeWidget* tree, const QList<TPedModule>& modules, const QList<TPedProfile>& profiles,
                             const QSet<QString>* deviceTypes);
enum TTreeCleanupDeviceTypesReason { tcdtrNoChildren = 0, tcdtrMarkedAsOrphan = 1 };
void TreeCleanupDeviceTypes(QTreeWidget* tree, TTreeCleanupDeviceTypesReason reason, bool keepOneNormal);
void TreeUpdateSortOrder(QTreeWidget* tree);
// Negative, zero or positive; comparing a profile with a group or type is an internal error.
int PedigreeTreeCompare(const QTreeWidgetItem* a, const QTreeWidgetItem* b);
void TreeSort(QTreeWidget* tree);
int TreeNodesCount(QTreeWidget* tree, const TPedNodeStates& states);
QTreeWidgetItem* TreeFindDeviceType(QTreeWidget* tree, const QString& type);
QTreeWidgetItem* TreeFindProfile(QTreeWidget* tree, std::int64_t id);

// The profiles dialog's tree; the profiles are borrowed while it lives.
void ConstructProfilesTree(QTreeWidget* tree, const QList<TPedModule>& modules, const QList<TPedProfile>& profiles,
                           bool deleteOrphaned, const TCanModify& canModify);
// The device types as an indented combo (3 spaces a level) with the nodes' glyphs; each item's
// data holds its state (Qt::UserRole), its device type (Qt::UserRole + 1) and, for device types,
// its module (Qt::UserRole + 2).
void ConstructPedigreeTree(QComboBox* combo, const QList<TPedModule>& modules, const QList<TPedProfile>* profiles,
                           bool includeNonProfiled, const QSet<QString>* deviceTypes, bool deleteOrphaned);
int ComboExAddSimpleItem(QComboBox* combo, const QString& caption, int index);
TPedNodeState GetDPExItemState(const QComboBox* combo, int index);
// The item's module for device-type items (states 1 and 8), else null.
IDevicePluginModule* GetDPExItemModule(const QComboBox* combo, int index);
QString ComboExGetDeviceType(const QComboBox* combo, int index);
int ComboExFindDeviceType(const QComboBox* combo, const QString& type);
// Selects and answers the first item at or after start whose state is accepted; -1 leaves the
// selection as it was.
int ComboExSelect1stItem(QComboBox* combo, int start, const TPedNodeStates& accepted);

// Frees the node data of every node and clears the tree; the same for one node and its children.
void TreeRelease(QTreeWidget* tree);
void TreeRemoveNode(QTreeWidgetItem* node);
