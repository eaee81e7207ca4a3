#include "DevicePluginTreeUtils.h"

#include <QApplication>
#include <QComboBox>
#include <QIcon>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QTreeWidget>

#include <algorithm>
#include <stdexcept>

#include "common/AdminGlyphs.h"
#include "dphost/PluginManager.h"
#include "plugins/sdk/DLLStr.h"
#include "plugins/sdk/DevicePluginSDK.h"
#include "qtvcl/CodePage1252.h"

namespace {

enum : int { kState = Qt::UserRole, kOrder = Qt::UserRole + 1, kModule = Qt::UserRole + 2, kProfile = Qt::UserRole + 3,
             kGlyph = Qt::UserRole + 4, kType = Qt::UserRole + 5 };

bool isProfile(int s) { return s == pnsProfile || s == pnsProfileLocked || s == pnsProfileTrash; }
bool isType(int s) { return s == pnsDeviceType || s == pnsDeviceTypeOrphan; }
bool isGroup(int s) { return s == pnsPedigree || s == pnsPedigreeTrash || s == pnsPedigreeOrphan; }

QTreeWidgetItem* newNode(QTreeWidget* tree, QTreeWidgetItem* parent, const QString& text) {
  auto* n = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
  n->setText(0, text);
  n->setData(0, kState, int(pnsNone));
  n->setData(0, kOrder, 0);
  return n;
}

void freeData(QTreeWidgetItem* n) {
  for (int i = 0; i < n->childCount(); ++i) freeData(n->child(i));
  delete reinterpret_cast<TPedProfile*>(n->data(0, kProfile).value<quintptr>());
  n->setData(0, kProfile, QVariant());
}

QList<QTreeWidgetItem*> roots(QTreeWidget* tree) {
  QList<QTreeWidgetItem*> r;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) r << tree->topLevelItem(i);
  return r;
}

// Children before parents.
void walkDepth(QTreeWidgetItem* n, const std::function<void(QTreeWidgetItem*)>& f) {
  for (int i = n->childCount() - 1; i >= 0; --i) walkDepth(n->child(i), f);
  f(n);
}
void walkTree(QTreeWidget* tree, const std::function<void(QTreeWidgetItem*)>& f) {
  for (QTreeWidgetItem* r : roots(tree)) walkDepth(r, f);
}
// Parents before children, in tree order.
void walkOrder(QTreeWidgetItem* n, const std::function<void(QTreeWidgetItem*)>& f) {
  f(n);
  for (int i = 0; i < n->childCount(); ++i) walkOrder(n->child(i), f);
}

const TPedModule* moduleOfType(const QList<TPedModule>& modules, const QString& type) {
  for (const TPedModule& m : modules)
    if (m.DeviceType == type) return &m;
  return nullptr;
}

// Classifies the nodes a path search created: groups above, the type at the leaf.
void classify(const TTreeFindPathResult& r, const TPedModule& m) {
  if (!r.FirstNodeCreated || !r.Node) return;
  for (QTreeWidgetItem* n = r.Node->parent(); n; n = n->parent()) {
    if (GetDPNodeState(n) == pnsNone) SetDPNodeState(n, pnsPedigree);
    if (n == r.FirstNodeCreated) break;
  }
  SetDPNodeState(r.Node, pnsDeviceType);
  SetDPNodeSortOrder(r.Node, m.Order);
  r.Node->setData(0, kModule, QVariant::fromValue(reinterpret_cast<quintptr>(m.Module)));
  r.Node->setData(0, kType, m.DeviceType);
}

}  // namespace

QString GetTreePathForModule(const TPedModule& m) {
  if (m.Pedigree.isEmpty() && m.DeviceType.isEmpty()) throw std::logic_error("Assertion failure");
  return m.Pedigree.isEmpty() ? m.DeviceType : m.Pedigree;
}

QList<TPedModule> LoadedPedModules() {
  QList<TPedModule> out;
  TDevicePluginManager& mgr = TDevicePluginManager::Instance();
  for (int i = 0; i < mgr.ModulesCount(); ++i) {
    IDevicePluginModule* m = mgr.Modules(i);
    TPedModule p;
    p.Module = m;
    p.DeviceType = qtvcl::CodePage1252::ToUnicode(DPNameText(m->getDeviceType()));
    const QString path = DLLStrGetFree(m->getPedigree(), m);
    // The module's pedigree ends with its type; the tree's path is the whole of it.
    p.Pedigree = path;
    p.Order = m->getPedigreeOrder();
    p.HasProfiles = m->getFeature(DPF_USES_PROFILES);
    out << p;
  }
  return out;
}

TPedNodeState GetDPNodeState(const QTreeWidgetItem* n) {
  bool ok = false;
  const int v = n ? n->data(0, kState).toInt(&ok) : 255;
  return ok && v >= 0 && v <= 8 ? TPedNodeState(v) : pnsNone;
}
void SetDPNodeState(QTreeWidgetItem* n, TPedNodeState s) {
  n->setData(0, kState, int(s));
  n->setData(0, kGlyph, DPNodeGlyph(s, false));
  n->setIcon(0, DPNodeIcon(s));
}
std::int32_t GetDPNodeSortOrder(const QTreeWidgetItem* n) { return n ? n->data(0, kOrder).toInt() : 0; }
void SetDPNodeSortOrder(QTreeWidgetItem* n, std::int32_t order) { n->setData(0, kOrder, order); }
IDevicePluginModule* GetDPNodeModule(const QTreeWidgetItem* n) {
  return n && isType(GetDPNodeState(n)) ? reinterpret_cast<IDevicePluginModule*>(n->data(0, kModule).value<quintptr>())
                                        : nullptr;
}
const TPedProfile* GetDPNodeProfile(const QTreeWidgetItem* n) {
  return n && isProfile(GetDPNodeState(n)) ? reinterpret_cast<const TPedProfile*>(n->data(0, kProfile).value<quintptr>())
                                           : nullptr;
}
QString TreeGetDeviceType(const QTreeWidgetItem* n) {
  return n && isType(GetDPNodeState(n)) ? n->data(0, kType).toString() : QString();
}

int DPNodeGlyph(TPedNodeState s, bool selected) {
  static const int normal[] = {0, 6, 12, 20, 4, 10, 16, 2, 8};
  if (s > 8) return -1;
  return normal[s] + (selected ? 1 : 0);
}

namespace {
constexpr int kGlyphSize = 16;

QPixmap standardPixmap(QStyle::StandardPixmap which) {
  return QApplication::style()->standardIcon(which).pixmap(kGlyphSize, kGlyphSize);
}

// Orphans and unsupported entries: the glyph greyed.
QPixmap greyed(const QPixmap& p) {
  QStyleOption option;
  option.palette = QApplication::palette();
  return QApplication::style()->generatedIconPixmap(QIcon::Disabled, p, &option);
}

// A locked profile: the profile's glyph with the lock in its lower right corner.
QPixmap locked(const QPixmap& p) {
  QImage lock;
  GetCommonGlyph(cgkLocked, lock);
  QPixmap out = p;
  QPainter painter(&out);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRect(kGlyphSize / 2, kGlyphSize / 2, kGlyphSize / 2, kGlyphSize / 2), lock);
  return out;
}

// The image list of the trees and combos, by glyph index: pairs of normal and selected images.
const QList<QPixmap>& glyphImages() {
  static const QList<QPixmap> images = [] {
    const QPixmap folder = standardPixmap(QStyle::SP_DirClosedIcon), open = standardPixmap(QStyle::SP_DirOpenIcon);
    const QPixmap trash = standardPixmap(QStyle::SP_TrashIcon);
    const QPixmap type = standardPixmap(QStyle::SP_ComputerIcon);
    const QPixmap profile = standardPixmap(QStyle::SP_FileIcon);
    // Index: normal, selected.
    const QPixmap byIndex[22] = {
        folder,         open,                  // group
        greyed(folder), greyed(open),          // orphan group
        trash,          trash,                 // "Unsupported Types"
        type,           type,                  // device type
        greyed(type),   greyed(type),          // orphan device type
        greyed(type),   greyed(type),          // device type without its module
        profile,        profile,               // profile
        profile,        profile,               // (unused)
        greyed(profile), greyed(profile),      // profile without its module
        profile,        profile,               // (unused)
        locked(profile), locked(profile),      // locked profile
    };
    return QList<QPixmap>(std::begin(byIndex), std::end(byIndex));
  }();
  return images;
}
}  // namespace

QIcon DPGlyphImage(int glyph) {
  if (glyph < 0 || glyph >= glyphImages().size()) return QIcon();
  return QIcon(glyphImages()[glyph]);
}

QIcon DPNodeIcon(TPedNodeState s, int overlay) {
  const int normal = DPNodeGlyph(s, false);
  if (normal < 0) return QIcon();
  QImage mark;
  if (overlay == 0 || overlay == 1) GetCommonGlyph(overlay == 0 ? cgkError : cgkWarning, mark);
  const auto overlaid = [&mark](QPixmap p) {
    if (mark.isNull()) return p;
    QPainter painter(&p);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(0, kGlyphSize / 2, kGlyphSize / 2, kGlyphSize / 2), mark);
    return p;
  };
  QIcon icon(overlaid(glyphImages()[normal]));
  icon.addPixmap(overlaid(glyphImages()[DPNodeGlyph(s, true)]), QIcon::Selected);
  return icon;
}

TTreeFindPathResult TreeFindPath(QTreeWidget* tree, const QStringList& parts, bool allowCreate) {
  TTreeFindPathResult r;
  if (parts.isEmpty()) return r;
  QTreeWidgetItem* node = nullptr;
  for (QTreeWidgetItem* root : roots(tree))
    if (root->text(0) == parts[0]) {
      node = root;
      break;
    }
  if (!node) {
    if (!allowCreate) return r;
    node = newNode(tree, nullptr, parts[0]);
    r.FirstNodeCreated = node;
  }
  r.LastFoundNode = node;
  for (int i = 1; i < parts.size(); ++i) {
    QTreeWidgetItem* next = nullptr;
    for (int c = 0; c < node->childCount(); ++c)
      if (node->child(c)->text(0) == parts[i]) {
        next = node->child(c);
        break;
      }
    if (!next) {
      if (!allowCreate) return r;
      next = newNode(tree, node, parts[i]);
      if (!r.FirstNodeCreated) r.FirstNodeCreated = next;
    }
    node = next;
    r.LastFoundNode = node;
  }
  r.Node = node;
  return r;
}

TTreeFindPathResult TreeFindPath(QTreeWidget* tree, const QString& path, QChar delimiter, bool allowCreate) {
  const QStringList parts = delimiter.isNull() ? QStringList{path} : path.split(delimiter, Qt::SkipEmptyParts);
  return TreeFindPath(tree, parts, allowCreate);
}

QStringList TreeGetNodePath(const QTreeWidgetItem* node) {
  QStringList parts;
  for (const QTreeWidgetItem* n = node; n; n = n->parent()) parts.prepend(n->text(0));
  return parts;
}

void TreeRelease(QTreeWidget* tree) {
  for (QTreeWidgetItem* r : roots(tree)) freeData(r);
  tree->clear();
}

void TreeRemoveNode(QTreeWidgetItem* node) {
  if (!node) return;
  freeData(node);
  delete node;
}

void TreeUpdateSortOrder(QTreeWidget* tree) {
  walkTree(tree, [](QTreeWidgetItem* n) {
    if (!isGroup(GetDPNodeState(n))) return;
    std::int32_t best = 0;
    for (int i = 0; i < n->childCount(); ++i) {
      const std::int32_t o = GetDPNodeSortOrder(n->child(i));
      if (o != 0 && (best == 0 || o < best)) best = o;
    }
    SetDPNodeSortOrder(n, best);
  });
}

void TreeLoadDPPedigree(QTreeWidget* tree, const QList<TPedModule>& modules, bool includeNonProfiled) {
  TreeRelease(tree);
  for (const TPedModule& m : modules) {
    if (m.DeviceType.isEmpty()) continue;
    if (!includeNonProfiled && !m.HasProfiles) continue;
    classify(TreeFindPath(tree, GetTreePathForModule(m), QLatin1Char('/'), true), m);
  }
  TreeUpdateSortOrder(tree);
}

QTreeWidgetItem* TreeAddDPProfile(QTreeWidget* tree, const QList<TPedModule>& modules, const TPedProfile& profile,
                                  QTreeWidgetItem* trash, const TCanModify& canModify) {
  if (profile.DeviceType.isEmpty()) return nullptr;
  const TPedModule* m = moduleOfType(modules, profile.DeviceType);
  QTreeWidgetItem* node = nullptr;
  if (m && m->HasProfiles) {
    const TTreeFindPathResult r = TreeFindPath(tree, GetTreePathForModule(*m), QLatin1Char('/'), true);
    classify(r, *m);
    node = newNode(tree, r.Node, profile.Name);
    SetDPNodeState(node, profile.IsDefault || (canModify && !canModify()) ? pnsProfileLocked : pnsProfile);
  } else if (trash) {
    QTreeWidgetItem* type = nullptr;
    for (int i = 0; i < trash->childCount(); ++i)
      if (trash->child(i)->text(0) == profile.DeviceType) type = trash->child(i);
    if (!type) {
      type = newNode(tree, trash, profile.DeviceType);
      SetDPNodeState(type, pnsDeviceTypeTrash);
    }
    node = newNode(tree, type, profile.Name);
    SetDPNodeState(node, pnsProfileTrash);
  } else {
    return nullptr;
  }
  node->setData(0, kProfile, QVariant::fromValue(reinterpret_cast<quintptr>(new TPedProfile(profile))));
  return node;
}

void TreeLoadDPProfiles(QTreeWidget* tree, const QList<TPedModule>& modules, const QList<TPedProfile>& profiles,
                        QTreeWidgetItem* trash, const TCanModify& canModify) {
  if (trash) SetDPNodeState(trash, pnsPedigreeTrash);
  for (const TPedProfile& p : profiles)
    if (!p.Deleted) TreeAddDPProfile(tree, modules, p, trash, canModify);
}

void TreeMarkOrphanedDPTypes(QTreeWidget* tree, const QList<TPedModule>& modules, const QList<TPedProfile>& profiles,
                             const QSet<QString>* deviceTypes) {
  walkTree(tree, [&](QTreeWidgetItem* n) {
    const TPedNodeState s = GetDPNodeState(n);
    if (isType(s)) {
      const QString type = TreeGetDeviceType(n).isEmpty() ? n->text(0) : TreeGetDeviceType(n);
      const TPedModule* m = moduleOfType(modules, type);
      const bool profiled = !m || m->HasProfiles;
      bool used;
      if (profiled)
        used = std::any_of(profiles.begin(), profiles.end(),
                           [&](const TPedProfile& p) { return !p.Deleted && p.DeviceType == type; });
      else
        used = !deviceTypes || deviceTypes->contains(type);
      SetDPNodeState(n, used ? pnsDeviceType : pnsDeviceTypeOrphan);
    } else if (s == pnsPedigree || s == pnsPedigreeOrphan) {
      bool allOrphans = true;
      for (int i = 0; i < n->childCount(); ++i) {
        const TPedNodeState c = GetDPNodeState(n->child(i));
        if (c != pnsPedigreeOrphan && c != pnsDeviceTypeOrphan) allOrphans = false;
      }
      SetDPNodeState(n, allOrphans ? pnsPedigreeOrphan : pnsPedigree);
    }
  });
}

void TreeCleanupDeviceTypes(QTreeWidget* tree, TTreeCleanupDeviceTypesReason reason, bool keepOneNormal) {
  int total = 0;
  for (QTreeWidgetItem* r : roots(tree)) walkOrder(r, [&](QTreeWidgetItem*) { ++total; });
  if (total <= 1) return;  // a tree of a single node is never emptied
  auto normal = [](TPedNodeState s) { return s <= pnsProfileLocked || s == pnsPedigreeOrphan || s == pnsDeviceTypeOrphan; };
  QList<QTreeWidgetItem*> rs = roots(tree);
  for (QTreeWidgetItem* r : rs) {
    std::function<bool(QTreeWidgetItem*)> clean = [&](QTreeWidgetItem* n) -> bool {
      for (int i = n->childCount() - 1; i >= 0; --i)
        if (clean(n->child(i))) TreeRemoveNode(n->child(i));
      const TPedNodeState s = GetDPNodeState(n);
      if (reason == tcdtrNoChildren) return !isProfile(s) && n->childCount() == 0;
      return s == pnsPedigreeOrphan || s == pnsDeviceTypeOrphan;
    };
    if (clean(r)) {
      int normalRoots = 0;
      for (QTreeWidgetItem* other : roots(tree))
        if (normal(GetDPNodeState(other))) ++normalRoots;
      if (keepOneNormal && normal(GetDPNodeState(r)) && normalRoots == 1) continue;
      TreeRemoveNode(r);
    }
  }
}

int PedigreeTreeCompare(const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
  const TPedNodeState sa = GetDPNodeState(a), sb = GetDPNodeState(b);
  if (sa == pnsPedigreeTrash && sb != pnsPedigreeTrash) return 1;
  if (sb == pnsPedigreeTrash && sa != pnsPedigreeTrash) return -1;
  if (isProfile(sa) != isProfile(sb))
    throw std::logic_error("Can't compare \"Profile\" node with \"Pedigree\" or \"DeviceType\" node");
  if (!isProfile(sa)) {
    const std::int32_t oa = GetDPNodeSortOrder(a), ob = GetDPNodeSortOrder(b);
    if (oa != ob) return oa < ob ? -1 : 1;
  }
  return a->text(0).compare(b->text(0), Qt::CaseInsensitive);
}

namespace {
void sortChildren(QTreeWidgetItem* parent, QTreeWidget* tree) {
  QList<QTreeWidgetItem*> items = parent ? parent->takeChildren() : QList<QTreeWidgetItem*>();
  if (!parent)
    while (tree->topLevelItemCount() > 0) items << tree->takeTopLevelItem(0);
  std::stable_sort(items.begin(), items.end(),
                   [](const QTreeWidgetItem* a, const QTreeWidgetItem* b) { return PedigreeTreeCompare(a, b) < 0; });
  if (parent)
    parent->addChildren(items);
  else
    tree->addTopLevelItems(items);
  for (QTreeWidgetItem* i : items) sortChildren(i, tree);
}
}  // namespace

void TreeSort(QTreeWidget* tree) { sortChildren(nullptr, tree); }

int TreeNodesCount(QTreeWidget* tree, const TPedNodeStates& states) {
  int n = 0;
  for (QTreeWidgetItem* r : roots(tree))
    walkOrder(r, [&](QTreeWidgetItem* i) {
      if (states.contains(GetDPNodeState(i))) ++n;
    });
  return n;
}

QTreeWidgetItem* TreeFindDeviceType(QTreeWidget* tree, const QString& type) {
  if (type.isEmpty()) return nullptr;
  QTreeWidgetItem* found = nullptr;
  for (QTreeWidgetItem* r : roots(tree))
    walkOrder(r, [&](QTreeWidgetItem* i) {
      if (!found && TreeGetDeviceType(i) == type) found = i;
    });
  return found;
}

QTreeWidgetItem* TreeFindProfile(QTreeWidget* tree, std::int64_t id) {
  QTreeWidgetItem* found = nullptr;
  for (QTreeWidgetItem* r : roots(tree))
    walkOrder(r, [&](QTreeWidgetItem* i) {
      const TPedProfile* p = GetDPNodeProfile(i);
      if (!found && p && p->Id == id) found = i;
    });
  return found;
}

void ConstructProfilesTree(QTreeWidget* tree, const QList<TPedModule>& modules, const QList<TPedProfile>& profiles,
                           bool deleteOrphaned, const TCanModify& canModify) {
  TreeLoadDPPedigree(tree, modules, false);
  QTreeWidgetItem* trash = newNode(tree, nullptr, QStringLiteral("Unsupported Types"));
  TreeLoadDPProfiles(tree, modules, profiles, trash, canModify);
  if (deleteOrphaned) {
    TreeCleanupDeviceTypes(tree, tcdtrNoChildren, false);
  } else {
    if (trash->childCount() == 0) TreeRemoveNode(trash);
    TreeMarkOrphanedDPTypes(tree, modules, profiles, nullptr);
  }
  TreeSort(tree);
}

void ConstructPedigreeTree(QComboBox* combo, const QList<TPedModule>& modules, const QList<TPedProfile>* profiles,
                           bool includeNonProfiled, const QSet<QString>* deviceTypes, bool deleteOrphaned) {
  if (!combo->parentWidget()) throw std::logic_error("Assertion failure");
  QTreeWidget tree(combo->parentWidget());
  tree.hide();
  TreeLoadDPPedigree(&tree, modules, includeNonProfiled);
  if (profiles) TreeMarkOrphanedDPTypes(&tree, modules, *profiles, deviceTypes);
  if (deleteOrphaned) TreeCleanupDeviceTypes(&tree, tcdtrMarkedAsOrphan, false);
  TreeSort(&tree);
  combo->clear();
  for (QTreeWidgetItem* r : roots(&tree))
    walkOrder(r, [&](QTreeWidgetItem* n) {
      int level = 0;
      for (QTreeWidgetItem* p = n->parent(); p; p = p->parent()) ++level;
      combo->addItem(QString(level * 3, QLatin1Char(' ')) + n->text(0));
      const int i = combo->count() - 1;
      combo->setItemData(i, int(GetDPNodeState(n)), Qt::UserRole);
      combo->setItemData(i, TreeGetDeviceType(n), Qt::UserRole + 1);
      combo->setItemData(i, QVariant::fromValue(reinterpret_cast<quintptr>(GetDPNodeModule(n))), Qt::UserRole + 2);
      combo->setItemIcon(i, DPNodeIcon(GetDPNodeState(n)));
    });
  TreeRelease(&tree);
}

int ComboExAddSimpleItem(QComboBox* combo, const QString& caption, int index) {
  if (index < 0 || index >= combo->count()) {
    combo->addItem(caption);
    index = combo->count() - 1;
  } else {
    combo->insertItem(index, caption);
  }
  combo->setItemData(index, int(pnsNone), Qt::UserRole);
  return index;
}

TPedNodeState GetDPExItemState(const QComboBox* combo, int index) {
  bool ok = false;
  const int v = combo->itemData(index, Qt::UserRole).toInt(&ok);
  return ok && v >= 0 && v <= 8 ? TPedNodeState(v) : pnsNone;
}

IDevicePluginModule* GetDPExItemModule(const QComboBox* combo, int index) {
  return isType(GetDPExItemState(combo, index))
             ? reinterpret_cast<IDevicePluginModule*>(combo->itemData(index, Qt::UserRole + 2).value<quintptr>())
             : nullptr;
}

QString ComboExGetDeviceType(const QComboBox* combo, int index) {
  return isType(GetDPExItemState(combo, index)) ? combo->itemData(index, Qt::UserRole + 1).toString() : QString();
}

int ComboExFindDeviceType(const QComboBox* combo, const QString& type) {
  if (type.isEmpty()) return -1;
  for (int i = 0; i < combo->count(); ++i)
    if (ComboExGetDeviceType(combo, i) == type) return i;
  return -1;
}

int ComboExSelect1stItem(QComboBox* combo, int start, const TPedNodeStates& accepted) {
  for (int i = std::max(0, start); i < combo->count(); ++i)
    if (accepted.contains(GetDPExItemState(combo, i))) {
      combo->setCurrentIndex(i);
      return i;
    }
  return -1;
}
