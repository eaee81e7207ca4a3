// A context menu opened as a right click opens it, and one of its entries picked with the keys.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>

// Opens the context menu of `target` at `at` (target coordinates) and picks the entry `pick`
// (nothing when empty); returns the entries offered (hidden ones are not), each marked " (off)"
// when disabled.
inline QStringList PopUpAndPick(QWidget* target, const QPoint& at, const QString& pick) {
  QStringList offered;
  QTimer pop;  // local, so a pop-up that never opens leaves no late call behind
  pop.setSingleShot(true);
  QObject::connect(&pop, &QTimer::timeout, [&offered, pick] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    for (QAction* a : menu->actions()) {
      if (!a->isVisible()) continue;
      offered << a->text() + (a->isEnabled() ? "" : " (off)");
      if (a->text() == pick) menu->setActiveAction(a);
    }
    QTest::keyClick(menu, pick.isEmpty() ? Qt::Key_Escape : Qt::Key_Return);
  });
  pop.start(0);
  QContextMenuEvent right(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
  QCoreApplication::sendEvent(target, &right);
  return offered;
}
