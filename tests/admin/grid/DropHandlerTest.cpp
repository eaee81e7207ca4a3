// Drops from other programs, the patched tree view's right click and the patched combo box.
#include "DropHandler.h"
#include "PatchedControls.h"
#include "common/AdminGlyphs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPointer>
#include <QTest>
#include <QUrl>

using namespace VelmGrid;

namespace {

// setUrls makes the data offer text/uri-list, the format the tests ask for. The path is only a
// name here; no test creates the file.
std::unique_ptr<QMimeData> files() {
  auto d = std::make_unique<QMimeData>();
  d->setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/update.rpm"))});
  return d;
}
// Offers plain text but no URLs. SetUp registers no text format, so this data takes the refusal
// path.
std::unique_ptr<QMimeData> text() {
  auto d = std::make_unique<QMimeData>();
  d->setText(QStringLiteral("hello"));
  return d;
}

// The outcome the drag source sees: accepted with an action, or refused.
struct Outcome {
  bool accepted;
  Qt::DropAction action;
};

// One handler watches one child widget, and the callbacks count what reaches them. The drag is
// simulated by sending Qt's events directly, so every outcome is known as soon as the helper
// returns.
class Drops : public ::testing::Test {
 protected:
  QWidget form;
  // Owned by form and destroyed with it. The handler has no such owner here and is released in
  // TearDown.
  QWidget* target = new QWidget(&form);
  TOLEDropHandler* handler = nullptr;
  int enters = 0, drops = 0, leaves = 0;
  // Kept only to compare addresses: the handler must pass on the very object the event carried.
  // The test that made the data owns it.
  const QMimeData* dropped = nullptr;

  void SetUp() override {
    target->setGeometry(0, 0, 100, 100);
    handler = new TOLEDropHandler(target);
    handler->AddAcceptedFormat(QString::fromLatin1(CF_HDROP_MIME));
    handler->OnDragEnter = [this](TOLEDropHandler*, const QMimeData*, int, const QPoint&, int&, bool&) { ++enters; };
    handler->OnDragDrop = [this](TOLEDropHandler*, const QMimeData* d, int, const QPoint&, int& effect, bool&) {
      ++drops;
      dropped = d;
      effect = Qt::MoveAction;  // the reported effect stays copy
    };
    handler->OnDragLeave = [this](TOLEDropHandler*) { ++leaves; };
  }
  void TearDown() override {
    // The release is deferred, so the next line delivers the pending deletion by hand, as no event
    // loop runs here. This happens while target still exists. A test that has already released the
    // handler arrives with null, which the call accepts.
    TOLEDropHandler::RevokeAllDropHandlersAndNil(handler);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // The three helpers offer both copy and move, so the action that comes back shows a choice
  // between them. The data must outlive the call, since the event only points to it.
  static Outcome enter(QWidget* w, const QMimeData* d) {
    QDragEnterEvent e(QPoint(10, 10), Qt::CopyAction | Qt::MoveAction, d, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
    return {e.isAccepted(), e.dropAction()};
  }
  static Outcome move(QWidget* w, const QMimeData* d) {
    QDragMoveEvent e(QPoint(20, 20), Qt::CopyAction | Qt::MoveAction, d, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
    return {e.isAccepted(), e.dropAction()};
  }
  // Uses the same point as move but a different one from enter, so a position check cannot pass on
  // a value left over from the enter event.
  static Outcome drop(QWidget* w, const QMimeData* d) {
    QDropEvent e(QPointF(20, 20), Qt::CopyAction | Qt::MoveAction, d, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
    return {e.isAccepted(), e.dropAction()};
  }
};

TEST_F(Drops, FilesAreCopiedTextIsRefused) {
  auto f = files();
  enter(target, f.get());
  EXPECT_TRUE(handler->Accepted());
  EXPECT_TRUE(handler->IsFormatProvided(QStringLiteral("text/uri-list")));
  EXPECT_EQ(enters, 1);
  // The enter event has to come first: move and drop follow the verdict the handler reached there.
  Outcome o = move(target, f.get());
  EXPECT_TRUE(o.accepted);
  EXPECT_EQ(o.action, Qt::CopyAction);
  o = drop(target, f.get());
  EXPECT_TRUE(o.accepted);
  // A source that is told "move" may remove its original, so the MoveAction set by the callback
  // must not show up here.
  EXPECT_EQ(o.action, Qt::CopyAction);
  EXPECT_EQ(drops, 1);
  EXPECT_EQ(dropped, f.get());

  auto t = text();
  // A second enter without a leave in between replaces the state of the previous drag, including
  // the formats it provided.
  enter(target, t.get());
  EXPECT_FALSE(handler->Accepted());
  EXPECT_FALSE(handler->IsFormatProvided(QStringLiteral("text/uri-list")));
  // Still 1: OnDragEnter is not called for data without an accepted format. The drop count below
  // stays at 1 for the same reason.
  EXPECT_EQ(enters, 1);
  EXPECT_FALSE(move(target, t.get()).accepted);
  EXPECT_FALSE(drop(target, t.get()).accepted);
  EXPECT_EQ(drops, 1);
}

TEST_F(Drops, EventsDecideAcceptanceAndEffect) {
  auto f = files();
  // The format alone would be accepted, so the refusal comes from the callback's bool. It replaces
  // the counting callback of SetUp and holds for the later move and drop as well.
  handler->OnDragEnter = [](TOLEDropHandler*, const QMimeData*, int, const QPoint&, int&, bool& accept) { accept = false; };
  enter(target, f.get());
  EXPECT_FALSE(handler->Accepted());
  EXPECT_FALSE(move(target, f.get()).accepted);
  EXPECT_FALSE(drop(target, f.get()).accepted);

  // With no callback set, the format decides alone, and the same files are accepted again.
  handler->OnDragEnter = nullptr;
  int overEffect = Qt::MoveAction;
  handler->OnDragOver = [&](TOLEDropHandler*, int keyState, const QPoint& pt, int& effect) {
    // The key state carries the mouse buttons too, and the point arrives in screen coordinates
    // although the event holds widget coordinates.
    EXPECT_TRUE(keyState & Qt::LeftButton);
    EXPECT_EQ(pt, target->mapToGlobal(QPoint(20, 20)));
    effect = overEffect;
  };
  enter(target, f.get());
  Outcome o = move(target, f.get());
  EXPECT_TRUE(o.accepted);
  EXPECT_EQ(o.action, Qt::MoveAction);
  // Zero is Qt::IgnoreAction. The effect is asked for on each move, so a drag that was accepted a
  // moment ago can be refused at the next position.
  overEffect = 0;
  EXPECT_FALSE(move(target, f.get()).accepted);

  QDragLeaveEvent leave;
  QCoreApplication::sendEvent(target, &leave);
  EXPECT_FALSE(handler->Accepted());
  // The two enter events above sent no leave of their own, so this count comes from the one event
  // just sent.
  EXPECT_EQ(leaves, 1);
}

TEST_F(Drops, AcceptedFormatsMergeMediumFlags) {
  // SetUp already added this format with the default medium, so the flags join the existing entry:
  // two entries afterwards, not three, and the first holds TYMED_HGLOBAL and TYMED_FILE together.
  handler->AddAcceptedFormat(QString::fromLatin1(CF_HDROP_MIME), TYMED_FILE);
  handler->AddAcceptedFormat(QStringLiteral("text/plain"), TYMED_ISTREAM, 4);
  ASSERT_EQ(handler->AcceptedFormats().size(), 2u);
  EXPECT_EQ(handler->AcceptedFormats()[0].Tymed, TYMED_HGLOBAL | TYMED_FILE);
  EXPECT_EQ(handler->FindAcceptedFormat(QStringLiteral("text/plain")), 1);
  EXPECT_EQ(handler->AcceptedFormats()[1].dwAspect, 4);
  // The search returns an index into AcceptedFormats, hence -1 rather than 0 for an unknown
  // format.
  EXPECT_EQ(handler->FindAcceptedFormat(QStringLiteral("image/png")), -1);
}

TEST_F(Drops, RegistrationSurvivesRecreationAndRevokeRestores) {
  // Gives the target a native window of its own, so that changing its parent affects a real window
  // registration.
  target->setAttribute(Qt::WA_NativeWindow);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  QWidget other;
  target->setParent(&other);  // a new native window
  // Goes back to form before other is destroyed, which would otherwise delete the target with it.
  // Changing the parent also hides a widget, so it is shown again.
  target->setParent(&form);
  target->show();
  auto f = files();
  enter(target, f.get());
  EXPECT_TRUE(move(target, f.get()).accepted);
  EXPECT_TRUE(drop(target, f.get()).accepted);
  EXPECT_EQ(drops, 1);

  QWidget second(&form);
  // A null control is a harmless no-op with its own result code, while revoking a control that was
  // never registered is an error and leaves its acceptDrops alone.
  EXPECT_EQ(handler->RegisterDropHandler(nullptr), DROP_S_FALSE);
  EXPECT_EQ(handler->RevokeDropHandler(nullptr), DROP_S_FALSE);
  EXPECT_EQ(handler->RevokeDropHandler(&second), DROP_E_NOTREGISTERED);
  EXPECT_FALSE(second.acceptDrops());
  EXPECT_EQ(handler->RegisterDropHandler(&second), DROP_S_OK);
  EXPECT_TRUE(second.acceptDrops());
  EXPECT_EQ(handler->TargetCount(), 2);
  EXPECT_EQ(handler->RevokeDropHandler(&second), DROP_S_OK);
  // Revoking puts back the value from before registration, which was false, as checked above.
  EXPECT_FALSE(second.acceptDrops());
  enter(&second, f.get());
  EXPECT_FALSE(move(&second, f.get()).accepted);

  handler->RevokeAllDropHandlers();
  EXPECT_EQ(handler->TargetCount(), 0);
  EXPECT_FALSE(target->acceptDrops());
  enter(target, f.get());
  EXPECT_EQ(drop(target, f.get()).accepted, false);
  // Still the one drop from before the revocation.
  EXPECT_EQ(drops, 1);
}

TEST_F(Drops, DestroyedControlAndHandlerRelease) {
  auto* doomed = new QWidget(&form);
  handler->RegisterDropHandler(doomed);
  EXPECT_EQ(handler->TargetCount(), 2);
  // The control is deleted without being revoked first; the handler must notice this by itself and
  // forget the pointer.
  delete doomed;
  EXPECT_EQ(handler->TargetCount(), 1);

  TOLEDropHandler* none = nullptr;
  TOLEDropHandler::RevokeAllDropHandlersAndNil(none);
  EXPECT_EQ(none, nullptr);
  QPointer<TOLEDropHandler> watch(handler);
  TOLEDropHandler::RevokeAllDropHandlersAndNil(handler);
  // The variable is cleared and the target restored at once, but the object itself lives until the
  // deferred deletion is delivered, which is why watch is tested last.
  EXPECT_EQ(handler, nullptr);
  EXPECT_FALSE(target->acceptDrops());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(watch.isNull());
}

class PatchedTree : public ::testing::Test {
 protected:
  TPatchedTreeView tree;
  QTreeWidgetItem* a = nullptr;
  QTreeWidgetItem* b = nullptr;
  std::vector<QTreeWidgetItem*> menuFor;  // the current node each time the menu opened

  void SetUp() override {
    tree.resize(200, 200);
    a = new QTreeWidgetItem(&tree, QStringList{QStringLiteral("alpha")});
    b = new QTreeWidgetItem(&tree, QStringList{QStringLiteral("beta")});
    // Starting on the first node lets the tests tell a right click that selects from one that
    // leaves the current node alone.
    tree.setCurrentItem(a);
    tree.setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(&tree, &QWidget::customContextMenuRequested, [this](const QPoint&) { menuFor.push_back(tree.currentItem()); });
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
  }
  // visualItemRect gives viewport coordinates, and the viewport is the widget that receives the
  // mouse in a scroll area.
  void rightClick(const QPoint& pos) { QTest::mouseClick(tree.viewport(), Qt::RightButton, {}, pos); }
  // Delivers posted menu requests. Several passes also give an unwanted second request the chance
  // to appear.
  void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
};

TEST_F(PatchedTree, RightClickSelectsAndOpensTheMenuAtOnce) {
  tree.SetRightClickSelect(true);
  rightClick(tree.visualItemRect(b).center());
  // Checked before any event is processed: the menu must have opened inside the click, with the
  // new node already current.
  ASSERT_EQ(menuFor.size(), 1u);
  EXPECT_EQ(menuFor[0], b);
  EXPECT_EQ(tree.currentItem(), b);
  settle();
  EXPECT_EQ(menuFor.size(), 1u);
}

TEST_F(PatchedTree, WithoutRightClickSelectTheMenuIsPosted) {
  rightClick(tree.visualItemRect(b).center());
  // Empty until the posted request is delivered, and the right click has not moved the current
  // node.
  EXPECT_TRUE(menuFor.empty());
  EXPECT_EQ(tree.currentItem(), a);
  settle();
  ASSERT_EQ(menuFor.size(), 1u);
  EXPECT_EQ(menuFor[0], a);

  rightClick(QPoint(100, 190));  // below the nodes
  settle();
  // A click on empty space asks for a menu too, raising the count from 1 to 2.
  EXPECT_EQ(menuFor.size(), 2u);

  // The window system's own menu request for the click is dropped; the keyboard's passes.
  QContextMenuEvent sys(QContextMenuEvent::Mouse, QPoint(5, 5), tree.viewport()->mapToGlobal(QPoint(5, 5)));
  QCoreApplication::sendEvent(tree.viewport(), &sys);
  EXPECT_EQ(menuFor.size(), 2u);
  QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(5, 5), tree.viewport()->mapToGlobal(QPoint(5, 5)));
  QCoreApplication::sendEvent(tree.viewport(), &key);
  EXPECT_EQ(menuFor.size(), 3u);
}

TEST(PatchedCombo, ItemDataSurvivesRecreationAndHeightFitsPictures) {
  QWidget form, other;
  auto* combo = new TPatchedComboBoxEx(&form);
  combo->setAttribute(Qt::WA_NativeWindow);
  combo->addItem(QStringLiteral("one"), 11);
  combo->addItem(QStringLiteral("two"), 22);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  // Moving to another parent and back makes the native window anew, and the data attached to the
  // items has to come through.
  combo->setParent(&other);
  combo->setParent(&form);
  combo->show();
  EXPECT_EQ(combo->itemData(0).toInt(), 11);
  EXPECT_EQ(combo->itemData(1).toInt(), 22);

  // The height without pictures serves as the lower bound. If it were 18, a picture 38 high would
  // raise it to 38, and one 4 high would bring it back to 18.
  const int platform = combo->ItemHeight();
  EXPECT_GT(platform, 0);
  TImageList tall(16, platform + 20);
  combo->SetImages(&tall);
  EXPECT_EQ(combo->ItemHeight(), platform + 20);
  TImageList small(16, 4);
  combo->SetImages(&small);
  EXPECT_EQ(combo->ItemHeight(), platform);
}

}  // namespace
