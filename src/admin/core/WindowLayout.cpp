/*
 * Stores which child windows of an MDI area are open, and arranges those windows on command.
 * SaveLayout writes one key per window class; ReadLayout returns the keys, and ActionByFormName
 * finds the action belonging to such a name. Tiling and lining up minimized windows share a helper
 * that picks visible children by minimized state, and tiling leaves a strip free for the minimized
 * ones. FillWindowList rebuilds its own entries in a menu and leaves the other actions there
 * alone.
 */
#include "core/WindowLayout.h"

#include "common/VelmIni.h"
#include "qtvcl/IniFile.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMenu>
#include <QMdiSubWindow>
#include <QMetaObject>
#include <QPointer>
#include <QStyle>
#include <QWidget>

#include <algorithm>

QAction* ActionByFormName(const TActionFormPairList& pairs, const QString& formName) {
  // The comparison is case-sensitive, and a matching pair that holds no action also yields null.
  for (const TActionFormPair& p : pairs)
    if (p.FormName == formName) return p.Action;
  return nullptr;
}

QString LayoutClassName(const QWidget* form) {
  // The window's own class (not the name it was opened by: the network-security window opens
  // through the service-protection name and is no window of that class).
  return UnqualifiedClassName(QString::fromLatin1(form->metaObject()->className()));
}

QString UnqualifiedClassName(const QString& name) {
  // For "A::B::TForm" the last "::" is at 4, so the result starts at 6 and is "TForm". A name
  // without "::" gives -1 and comes back unchanged.
  const qsizetype scope = name.lastIndexOf(QLatin1String("::"));
  return scope < 0 ? name : name.mid(scope + 2);
}

void SaveLayout(QMdiArea* frame) {
  QStringList classes;
  // Without a frame the class list stays empty, and the section is still erased below.
  if (frame) {
    for (QMdiSubWindow* sub : frame->subWindowList(QMdiArea::CreationOrder)) {
      QWidget* form = sub->widget();
      if (!form) continue;
      const QString cls = LayoutClassName(form);
      // Two windows of one class give a single key, though SaveFormPlacement runs for both.
      if (!classes.contains(cls)) classes << cls;
      SetRestoreLayoutFlag(true);  // cleared by the save
      SaveFormPlacement(form);
    }
  }
  qtvcl::IniFile ini(FullIniFileName());
  // Erasing first drops the keys of windows that have been closed since the previous save.
  ini.EraseSection(QLatin1String(kLayoutSection));
  for (const QString& cls : classes) ini.WriteInteger(QLatin1String(kLayoutSection), cls, 1);
}

QStringList ReadLayout() { return qtvcl::IniFile(FullIniFileName()).ReadSection(QLatin1String(kLayoutSection)); }

namespace {
QList<QMdiSubWindow*> childrenWhere(QMdiArea* frame, bool minimized) {
  QList<QMdiSubWindow*> out;
  // A null frame gives an empty list, on which TileChildren and ArrangeMinimizedChildren return
  // before they touch the frame.
  if (!frame) return out;
  for (QMdiSubWindow* sub : frame->subWindowList(QMdiArea::CreationOrder))
    if (sub->isVisible() && sub->isMinimized() == minimized) out << sub;
  return out;
}
// Marks the actions that FillWindowList adds, so that its next run can tell them from the menu's
// own.
const char* const kWindowListProperty = "velmWindowList";
}  // namespace

void TileChildren(QMdiArea* frame, bool vertical) {
  const QList<QMdiSubWindow*> subs = childrenWhere(frame, false);
  if (subs.isEmpty()) return;
  // Minimized windows keep a row at the bottom.
  const int iconRow = childrenWhere(frame, true).isEmpty() ? 0 : subs.first()->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, subs.first()) + 8;
  const QRect area = frame->viewport()->rect().adjusted(0, 0, 0, -iconRow);
  const int n = int(subs.size());
  for (int i = 0; i < n; ++i) {
    QMdiSubWindow* sub = subs[i];
    if (sub->isMaximized()) sub->showNormal();
    // Each share runs from one rounded boundary to the next, so rounding leaves no gap: a width of
    // 1000 for three windows gives left edges 0, 333 and 666 and widths 333, 333 and 334.
    QRect r = vertical ? QRect(area.left() + area.width() * i / n, area.top(), area.width() * (i + 1) / n - area.width() * i / n, area.height())
                       : QRect(area.left(), area.top() + area.height() * i / n, area.width(), area.height() * (i + 1) / n - area.height() * i / n);
    // A window that cannot be as small as its share keeps its smallest size inside the area.
    r.setSize(r.size().expandedTo(sub->minimumSize()).boundedTo(area.size().expandedTo(sub->minimumSize())));
    // A window grown to its minimum size is pushed back inside and may overlap its neighbour: at
    // left 666 with width 400 in an area 1000 wide, its right edge moves from 1065 to 999 and its
    // left to 600. The max keeps the left edge at the area's when the window is wider than the
    // area.
    if (r.right() > area.right()) r.moveRight(std::max(area.left() + r.width() - 1, area.right()));
    if (r.bottom() > area.bottom()) r.moveBottom(std::max(area.top() + r.height() - 1, area.bottom()));
    r.moveTopLeft(QPoint(std::max(r.left(), area.left()), std::max(r.top(), area.top())));
    sub->setGeometry(r);
  }
}

void ArrangeMinimizedChildren(QMdiArea* frame) {
  const QList<QMdiSubWindow*> icons = childrenWhere(frame, true);
  if (icons.isEmpty()) return;
  const QRect area = frame->viewport()->rect();
  int x = area.left();
  // One past the last pixel row, so subtracting a height gives the top of a window that ends
  // exactly at the bottom edge.
  int y = area.bottom() + 1;
  int rowHeight = 0;
  for (QMdiSubWindow* sub : icons) {
    const QSize s = sub->size();
    // Rows fill upwards: in an area 500 wide, windows 200 wide sit at 0 and 200, and the third
    // would end at 600, so it starts a new row above. The first test lets a window wider than the
    // area stay at the row start instead of leaving an empty row.
    if (x > area.left() && x + s.width() > area.right() + 1) {
      x = area.left();
      y -= rowHeight;
      rowHeight = 0;
    }
    rowHeight = std::max(rowHeight, s.height());
    sub->move(x, std::max(area.top(), y - s.height()));
    x += s.width();
  }
}

void MinimizeAllChildren(QMdiArea* frame) {
  if (!frame) return;
  for (QMdiSubWindow* sub : frame->subWindowList(QMdiArea::CreationOrder))
    if (sub->isVisible()) sub->showMinimized();
  // Runs last, because it places only windows that are already minimized.
  ArrangeMinimizedChildren(frame);
}

void RestoreAllChildren(QMdiArea* frame, const QWidget* mainWindow) {
  if (frame) {
    // The frame would maximize a window restored while another is maximized, and restore that
    // one: the maximized windows stay as they are and the active window stays in front.
    const QPointer<QMdiSubWindow> active = frame->activeSubWindow();
    const bool maximizeOnActivation = !frame->testOption(QMdiArea::DontMaximizeSubWindowOnActivation);
    frame->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, true);
    QList<QPointer<QMdiSubWindow>> maximized;
    for (QMdiSubWindow* sub : frame->subWindowList(QMdiArea::CreationOrder)) {
      if (!sub->isVisible()) continue;
      if (sub->isMaximized()) maximized << sub;
      else sub->showNormal();
    }
    // Collected first and handled after the loop, so that windows which lost the maximized state
    // while others were restored get it back. The QPointer turns null if a window is destroyed
    // meanwhile.
    for (const QPointer<QMdiSubWindow>& sub : maximized)
      if (sub && !sub->isMaximized()) sub->showMaximized();
    if (active && frame->activeSubWindow() != active) frame->setActiveSubWindow(active);
    // Puts the option back as it was found; the saved flag is its negation, hence the second one.
    frame->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, !maximizeOnActivation);
  }
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != mainWindow && w->isVisible() && w->isMinimized()) w->showNormal();
}

void FillWindowList(QMenu* menu, QMdiArea* frame) {
  // actions() returns a list by value, so removing entries does not disturb the loop. deleteLater
  // keeps an action alive until control returns to the event loop, even if its own signal is still
  // running.
  for (QAction* a : menu->actions())
    if (a->property(kWindowListProperty).toBool()) {
      menu->removeAction(a);
      a->deleteLater();
    }
  if (!frame) return;
  const QList<QMdiSubWindow*> subs = frame->subWindowList(QMdiArea::CreationOrder);
  QList<QMdiSubWindow*> shown;
  for (QMdiSubWindow* sub : subs)
    if (sub->isVisible() && sub->widget()) shown << sub;
  if (shown.isEmpty()) return;
  QAction* line = menu->addSeparator();
  line->setProperty(kWindowListProperty, true);
  for (int i = 0; i < shown.size(); ++i) {
    QMdiSubWindow* sub = shown[i];
    // Only 1 to 9 get a mnemonic; "&10" would claim the key 1 that the first window already uses.
    const QString number = i < 9 ? QStringLiteral("&%1 ").arg(i + 1) : QStringLiteral("%1 ").arg(i + 1);
    QAction* a = menu->addAction(number + sub->windowTitle());
    a->setProperty(kWindowListProperty, true);
    a->setCheckable(true);
    a->setChecked(frame->activeSubWindow() == sub);
    QPointer<QMdiSubWindow> target(sub);
    // The window may close while its entry is still in the menu, so the guarded pointer is tested
    // first. With frame as the context object, the connection ends when the frame is destroyed.
    QObject::connect(a, &QAction::triggered, frame, [frame, target] {
      if (!target) return;
      if (target->isMinimized()) target->showNormal();
      frame->setActiveSubWindow(target);
    });
  }
}
