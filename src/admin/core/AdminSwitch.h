// What the main window needs of the group-member switch: the network-group component builds it
// (one button and menu entry per member system); until then there is none and the switch bar
// stays hidden.
#pragma once

#include <functional>
#include <memory>

class QMainWindow;
class QMenu;
class QToolBar;

class TAdminSwitch {
public:
  virtual ~TAdminSwitch() = default;
  // Rebuilds the member buttons and menu entries; active while the system has a group role.
  virtual void Update() = 0;
  // Hides the buttons beyond the bar's client width into a drop-down menu.
  virtual void UpdateWidth(int width) = 0;
  virtual bool Active() const = 0;
};

using TAdminSwitchFactory = std::function<std::unique_ptr<TAdminSwitch>(QMainWindow* mainForm, QMenu* switchMenu, QToolBar* bar)>;

// Installed by the network-group component; the main window creates its switch with it.
void SetAdminSwitchFactory(TAdminSwitchFactory factory);
std::unique_ptr<TAdminSwitch> CreateAdminSwitch(QMainWindow* mainForm, QMenu* switchMenu, QToolBar* bar);
