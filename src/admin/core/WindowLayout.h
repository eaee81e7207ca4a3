// Window layouts: the set of open child windows saved in the settings file's "Layout" section
// (one key per window class, placements in the class's layout section) and the pairs that map a
// saved window class back to the main window's action that opens it.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QAction;
class QMdiArea;
class QMenu;
class QWidget;

struct TActionFormPair {
  QAction* Action = nullptr;
  QString FormName;  // window class, at most 255 characters
};
using TActionFormPairList = QList<TActionFormPair>;

inline constexpr const char* kLayoutSection = "Layout";

// The action of the first pair whose class name equals the name exactly; null when none.
QAction* ActionByFormName(const TActionFormPairList& pairs, const QString& formName);
// The class name a layout stores for a window: its class name without the namespace that holds
// it, so that it matches the action pairs.
QString LayoutClassName(const QWidget* form);
// A class name without the namespaces before its last "::".
QString UnqualifiedClassName(const QString& name);
// Notes the class of every child window of the frame, in child order, saving each placement in
// the class's layout section; then rewrites the "Layout" section with the noted classes.
// Raises qtvcl::EIniFileException when the settings file refuses the write.
void SaveLayout(QMdiArea* frame);
// Key names of the "Layout" section in file order.
QStringList ReadLayout();

// Window menu commands on the frame's children. Tiling lays the windows that are not minimized
// side by side (vertical) or one above the other (horizontal) inside the frame's client area;
// minimized windows line up along the client area's bottom edge, left to right.
void TileChildren(QMdiArea* frame, bool vertical);
void ArrangeMinimizedChildren(QMdiArea* frame);
void MinimizeAllChildren(QMdiArea* frame);
// "R&estore All": every open window of the program but the main one that is not maximized
// returns to its normal state (children of the frame and minimized top-level windows).
void RestoreAllChildren(QMdiArea* frame, const QWidget* mainWindow);
// The list of open windows at the end of the Window menu: one checkable entry per child ("&1 "
// and its caption, the active one checked) below a separator; choosing one brings it forward.
void FillWindowList(QMenu* menu, QMdiArea* frame);
