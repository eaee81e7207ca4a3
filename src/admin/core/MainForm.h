// The main window: the multiple-document frame with menus, tool bar, status bar and the actions
// behind them, the display timer, the window messages it handles, and the gating of its actions
// by the administrator's rights and the system model.
#pragma once

#include <QHash>
#include <QMainWindow>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>

class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QToolBar;

class TMainForm : public QMainWindow {
  Q_OBJECT
public:
  explicit TMainForm(QWidget* parent = nullptr);
  ~TMainForm() override;

  QAction* Action(const QString& name) const { return m_actions.value(name); }
  QStringList ActionNames() const;
  // The verdict of rights and model for an action, before asking whether its window exists.
  bool AllowedByRights(const QString& name) const { return m_allowed.value(name, false); }
  QMenu* Menu(const QString& name) const { return m_menus.value(name); }
  QMdiArea* Frame() const { return m_mdi; }
  // The window class an action opens (empty for other actions).
  QString WindowClassOf(const QString& action) const { return m_windowOf.value(action); }

  void EnableActionsByModel();
  void EnableActions();
  void EnableGroupActions();
  bool CanViewGroup();
  bool HasRAID();

  // Number of display-timer ticks that did their work (tests).
  int WorkingTicks() const { return m_workingTicks; }
  QLabel* StatusPanel(int i) const { return m_status[i]; }

protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

private:
  void CreateActions();
  void CreateMenus();
  void OnDisplayTimer();
  void HandleMessage(std::uint32_t msg, qintptr wParam, qintptr lParam);
  void UpdateCaption();
  void SetAllowed(const QString& name, bool allowed);
  bool Implemented(const QString& name) const;

  QMdiArea* m_mdi = nullptr;
  QToolBar* m_toolBar = nullptr;
  QToolBar* m_toolBarSwitch = nullptr;
  QLabel* m_status[4] = {};
  QHash<QString, QAction*> m_actions;
  QHash<QString, QMenu*> m_menus;
  QHash<QString, QString> m_windowOf;
  QHash<QString, std::function<void()>> m_handlers;
  QHash<QString, bool> m_allowed;
  QTimer m_dispTimer;
  std::uint32_t m_lastPingTick = 0;
  int m_workingTicks = 0;
  bool m_disableMainMenuClicks = false;
};

TMainForm* MainForm();
