// A window of the main window's frame closed with its own button: a mouse click on the button
// takes the frame along, and the window opened again stands where and as large as it was left.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>

#include "FirstOpen.h"
#include "WaitFor.h"

namespace ownclose {

inline void ExpectClosedByItsButtonAndPlacedAgain(const QString& windowClass, const QString& button) {
  qtvcl::IniFile(FullIniFileName()).EraseSection(windowClass);
  firstopen::Frame frame;
  QMdiSubWindow* sub = frame.Open(windowClass);
  ASSERT_NE(sub, nullptr) << windowClass.toStdString();
  const QRect placed(37, 23, sub->width() - 30, sub->height() - 20);
  sub->setGeometry(placed);
  auto* b = sub->widget()->findChild<QAbstractButton*>(button);
  ASSERT_NE(b, nullptr) << windowClass.toStdString() << ": no button " << button.toStdString();
  QPointer<QMdiSubWindow> frameOfForm(sub);
  QTest::mouseClick(b, Qt::LeftButton);
  EXPECT_TRUE(wait_for([&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    return frameOfForm.isNull() || !frameOfForm->isVisible();
  })) << windowClass.toStdString() << ": its button leaves its frame on screen";
  EXPECT_TRUE(frame.area.subWindowList().isEmpty()) << windowClass.toStdString();
  QMdiSubWindow* again = frame.Open(windowClass);
  ASSERT_NE(again, nullptr) << windowClass.toStdString();
  EXPECT_EQ(again->geometry(), placed) << windowClass.toStdString() << ": placement not kept";
  // Later windows of the class open as the first time again.
  frame.area.closeAllSubWindows();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  qtvcl::IniFile(FullIniFileName()).EraseSection(windowClass);
}

}  // namespace ownclose
