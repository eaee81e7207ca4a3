// Pedigree trees of device types with their profiles, and the indented combo.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QIcon>
#include <QImage>
#include <QTreeWidget>
#include <QWidget>

#include "forms/devices/DevicePluginTreeUtils.h"

namespace {

// Fake modules: only their identity matters to the trees.
IDevicePluginModule* fake(int n) { return reinterpret_cast<IDevicePluginModule*>(std::uintptr_t(0x1000 + 16 * n)); }

// The icon's image in the mode against the glyph of that index.
bool showsGlyph(const QIcon& icon, int glyph, QIcon::Mode mode = QIcon::Normal) {
  // Both pictures are brought to ARGB32 before the comparison, because QImage equality also looks
  // at the format. The null check comes first so that an item without an icon can't match a glyph
  // that failed to load.
  const QImage shown = icon.pixmap(16, 16, mode).toImage().convertToFormat(QImage::Format_ARGB32);
  return !shown.isNull() && shown == DPGlyphImage(glyph).pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Writes the tree depth first, one string per node: two spaces per level, the text, then the
// state's number after " #". The expected lists thus depend on the numeric values of the states,
// and renumbering them changes these strings.
QStringList dump(QTreeWidget& tree) {
  QStringList out;
  // A named std::function, captured by reference, lets the lambda call itself.
  std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* n, int level) {
    out << QString(level * 2, QLatin1Char(' ')) + n->text(0) + QStringLiteral(" #") + QString::number(GetDPNodeState(n));
    for (int i = 0; i < n->childCount(); ++i) walk(n->child(i), level + 1);
  };
  for (int i = 0; i < tree.topLevelItemCount(); ++i) walk(tree.topLevelItem(i), 0);
  return out;
}

// Group A has no module of its own, so its order comes from its children: the smaller of 20 and
// 10. Solo with 5 therefore stands before A, and inside A the C with 10 passes B with 20, although
// B was loaded first. Solo's empty pedigree puts it at the top level.
TEST(PedigreeTrees, GroupsTakeTheSmallestOrderAndSortByIt) {
  QTreeWidget tree;
  const QList<TPedModule> modules = {{fake(1), "B", "A/B", 20, true}, {fake(2), "C", "A/C", 10, true},
                                     {fake(3), "Solo", "", 5, true}};
  TreeLoadDPPedigree(&tree, modules, true);
  TreeSort(&tree);
  EXPECT_EQ(dump(tree), (QStringList{"Solo #1", "A #0", "  C #1", "  B #1"}));
  EXPECT_EQ(GetDPNodeSortOrder(tree.topLevelItem(1)), 10);
  EXPECT_EQ(GetDPNodeModule(tree.topLevelItem(0)), fake(3));
  TreeRelease(&tree);
}

TEST(PedigreeTrees, FindPathDropsEmptyPartsAndCreatesOnlyWhenAllowed) {
  QTreeWidget tree;
  TTreeFindPathResult r = TreeFindPath(&tree, QStringLiteral("/V//F/"), QLatin1Char('/'), false);
  EXPECT_EQ(r.Node, nullptr);
  // Splitting "/V//F/" gives "", V, "", F, ""; the empty parts are skipped, which leaves F under
  // V.
  r = TreeFindPath(&tree, QStringLiteral("/V//F/"), QLatin1Char('/'), true);
  ASSERT_NE(r.Node, nullptr);
  EXPECT_EQ(TreeGetNodePath(r.Node), (QStringList{"V", "F"}));
  // The first node created is the topmost one, V, not the leaf. This also shows that the refused
  // search above left no V behind.
  EXPECT_EQ(r.FirstNodeCreated, tree.topLevelItem(0));
  // V matches and G doesn't, so the search reports no node but still hands back V as the deepest
  // match.
  r = TreeFindPath(&tree, QStringLiteral("V/G"), QLatin1Char('/'), false);
  EXPECT_EQ(r.Node, nullptr);
  EXPECT_EQ(r.LastFoundNode, tree.topLevelItem(0));
  // With a null separator the text is one name. F under V exists by now, so splitting would have
  // found it.
  r = TreeFindPath(&tree, QStringLiteral("V/F"), QChar(), false);  // kept whole
  EXPECT_EQ(r.Node, nullptr);
  TreeRelease(&tree);
}

TEST(PedigreeTrees, ProfilesUnderTheirTypesUnsupportedOnesInTheTrash) {
  QTreeWidget tree;
  const QList<TPedModule> modules = {{fake(1), "TarnM Alder", "TarnM/Desk/TarnM Alder", 1, true},
                                     {fake(2), "TarnM Birch", "TarnM/Desk/TarnM Birch", 2, true}};
  const QList<TPedProfile> profiles = {{"Lobby", "TarnM Alder", false, false, 1, nullptr},
                                       {"Default", "TarnM Alder", true, false, 2, nullptr},
                                       {"Old", "Gone Phone", false, false, 3, nullptr},
                                       {"Deleted", "TarnM Alder", false, true, 4, nullptr}};
  // Default is the locked profile and Deleted is flagged as deleted, so the latter appears
  // nowhere. Gone Phone has no module, which sends Old to the trash group under a node for its
  // type. Birch has a module but no profile and stays as an orphan, since the flag to remove
  // orphans is false.
  ConstructProfilesTree(&tree, modules, profiles, false, [] { return true; });
  EXPECT_EQ(dump(tree), (QStringList{"TarnM #0", "  Desk #0", "    TarnM Alder #1", "      Default #3",
                                     "      Lobby #2", "    TarnM Birch #8", "Unsupported Types #4",
                                     "  Gone Phone #5", "    Old #6"}));
  EXPECT_EQ(GetDPNodeProfile(TreeFindProfile(&tree, 3))->Name, QStringLiteral("Old"));
  EXPECT_EQ(TreeFindDeviceType(&tree, QString()), nullptr);
  // Lobby and Default are counted; Old is not, because profiles in the trash have a state of their
  // own (#6).
  EXPECT_EQ(TreeNodesCount(&tree, {pnsProfile, pnsProfileLocked}), 2);
  // Each node shows its state's glyph pair: group 0/1, type 6, locked profile 20, profile 12,
  // orphan type 8, the trash 4, its type 10 and profile 16.
  QTreeWidgetItem* group = tree.topLevelItem(0);
  EXPECT_TRUE(showsGlyph(group->icon(0), 0));
  EXPECT_TRUE(showsGlyph(group->icon(0), 1, QIcon::Selected));
  // Proves that glyphs 0 and 1 differ; with equal pictures the two checks above would say nothing
  // about the mode.
  EXPECT_FALSE(showsGlyph(group->icon(0), 1));
  QTreeWidgetItem* alder = TreeFindDeviceType(&tree, QStringLiteral("TarnM Alder"));
  EXPECT_TRUE(showsGlyph(alder->icon(0), 6));
  EXPECT_TRUE(showsGlyph(TreeFindProfile(&tree, 2)->icon(0), 20));
  EXPECT_TRUE(showsGlyph(TreeFindProfile(&tree, 1)->icon(0), 12));
  EXPECT_TRUE(showsGlyph(TreeFindDeviceType(&tree, QStringLiteral("TarnM Birch"))->icon(0), 8));
  EXPECT_TRUE(showsGlyph(tree.topLevelItem(1)->icon(0), 4));
  EXPECT_TRUE(showsGlyph(tree.topLevelItem(1)->child(0)->icon(0), 10));
  EXPECT_TRUE(showsGlyph(TreeFindProfile(&tree, 3)->icon(0), 16));
  EXPECT_FALSE(showsGlyph(TreeFindProfile(&tree, 1)->icon(0), 20));  // the glyphs differ

  // Without unsupported profiles the trash goes; orphans deleted on request.
  ConstructProfilesTree(&tree, modules, profiles.mid(0, 2), true, [] { return false; });
  // The same tree is filled again and holds nothing of the first load. Birch goes as an orphan,
  // and Lobby turns from #2 into #3, the locked state, because the callback now returns false.
  EXPECT_EQ(dump(tree), (QStringList{"TarnM #0", "  Desk #0", "    TarnM Alder #1", "      Default #3",
                                     "      Lobby #3"}));
  TreeRelease(&tree);
}

TEST(PedigreeTrees, ComboOfTypesWithOrphansRemoved) {
  QWidget window;
  QComboBox combo(&window);
  const QList<TPedModule> modules = {{fake(1), "X", "G1/X", 1, true}, {fake(2), "Y", "G2/Y", 2, true},
                                     {fake(3), "Analog", "Analog", 3, false}};
  const QList<TPedProfile> profiles = {{"p", "Y", false, false, 1, nullptr}};
  // An empty set is not the same as a null pointer: it says that no type has devices, so Analog is
  // dropped here, while the null passed further down keeps it.
  const QSet<QString> withDevices;
  ConstructPedigreeTree(&combo, modules, &profiles, true, &withDevices, true);
  // Only Y has a profile. X is removed as an orphan, and its group G1, left without children, goes
  // with it.
  ASSERT_EQ(combo.count(), 2);
  EXPECT_EQ(combo.itemText(0), QStringLiteral("G2"));
  EXPECT_EQ(combo.itemText(1), QStringLiteral("   Y"));
  // The type is found by its bare name although the item's text is indented by three spaces.
  EXPECT_EQ(ComboExFindDeviceType(&combo, QStringLiteral("Y")), 1);
  EXPECT_EQ(ComboExFindDeviceType(&combo, QString()), -1);
  // Items carry their node's glyph and, for device types, the module.
  EXPECT_TRUE(showsGlyph(combo.itemIcon(0), 0));
  EXPECT_TRUE(showsGlyph(combo.itemIcon(1), 6));
  EXPECT_EQ(GetDPExItemModule(&combo, 1), fake(2));
  EXPECT_EQ(GetDPExItemModule(&combo, 0), nullptr);
  combo.setCurrentIndex(0);
  // The search starts at item 0, passes the group because its state isn't asked for, and selects Y
  // at 1.
  EXPECT_EQ(ComboExSelect1stItem(&combo, 0, {pnsDeviceType}), 1);
  EXPECT_EQ(combo.currentIndex(), 1);
  combo.setCurrentIndex(0);
  // With no match the result is -1 and the current item stays as it was.
  EXPECT_EQ(ComboExSelect1stItem(&combo, 0, {pnsProfile}), -1);
  EXPECT_EQ(combo.currentIndex(), 0);
  // The plain item goes in at the front, so G2 moves to 1 and Y to 2; indexes taken before this no
  // longer hold.
  EXPECT_EQ(ComboExAddSimpleItem(&combo, QStringLiteral("(any)"), 0), 0);
  EXPECT_EQ(GetDPExItemState(&combo, 0), pnsNone);

  QComboBox orphanless(&window);
  ConstructPedigreeTree(&orphanless, modules, &profiles, true, nullptr, false);
  EXPECT_EQ(orphanless.count(), 5);  // G1, X (orphan), G2, Y, Analog (no device list: used)
  // G1 is kept here, but since its one type is an orphan, the group is marked as one too.
  EXPECT_EQ(GetDPExItemState(&orphanless, 0), pnsPedigreeOrphan);
}

TEST(PedigreeTrees, CleanupKeepsALoneNodeAndComparingProfilesWithTypesIsAnError) {
  QTreeWidget tree;
  TTreeFindPathResult r = TreeFindPath(&tree, QStringLiteral("Empty"), QLatin1Char('/'), true);
  SetDPNodeState(r.Node, pnsPedigree);
  TreeCleanupDeviceTypes(&tree, tcdtrNoChildren, false);
  EXPECT_EQ(tree.topLevelItemCount(), 1);
  // Hangs a child on r.Node, which is still valid because the cleanup kept it.
  QTreeWidgetItem* profile = new QTreeWidgetItem(r.Node);
  SetDPNodeState(profile, pnsProfile);
  // A profile and a pedigree node have no order between them, so the comparison throws instead of
  // returning a result.
  EXPECT_THROW(PedigreeTreeCompare(profile, r.Node), std::logic_error);
  // The selected glyph follows the normal one: 20 becomes 21 for a locked profile. A state without
  // a glyph gives -1.
  EXPECT_EQ(DPNodeGlyph(pnsProfileLocked, true), 21);
  EXPECT_EQ(DPNodeGlyph(pnsNone, false), -1);
  TreeRelease(&tree);
}

}  // namespace

// A module's path is its pedigree, its type when the pedigree is empty; a module with neither is
// an internal error.
TEST(PedigreeTrees, AModulesPathIsItsPedigreeElseItsType) {
  const struct {
    const char* type;
    const char* pedigree;
    const char* path;
  } cases[] = {{"TarnM Birch", "Vedavo Phones/TarnM", "Vedavo Phones/TarnM"}, {"Lone", "", "Lone"}, {"", "Group/Leaf", "Group/Leaf"}};
  // In the first row the pedigree ends in TarnM, not in the type's name, and the path still stays
  // as it is: the type replaces an empty pedigree but is not appended to a filled one.
  for (const auto& c : cases) {
    TPedModule m;
    m.DeviceType = QLatin1String(c.type);
    m.Pedigree = QLatin1String(c.pedigree);
    EXPECT_EQ(GetTreePathForModule(m), QLatin1String(c.path)) << c.type;
  }
  EXPECT_THROW(GetTreePathForModule(TPedModule{}), std::logic_error);
}
