// Switching between the administration programs of the group's members: one toggle entry per
// member on the switch tool bar and menu. Each running program publishes itself on a local socket
// in the user's private runtime folder, named after program version, group and member; choosing
// a member brings its program to the front, or starts one logged in through the per-user
// credential hand-over (never a password on a command line).
#pragma once

#include "core/AdminSwitch.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QAction;
class QActionGroup;
class QLocalServer;
class QMenu;
class QToolBar;
class QToolButton;

// The socket name of a member's program: "VelmAdmin v<version> g<group> l<member>", made safe for
// a file name.
QString AdminInstanceName(const QString& version, const QString& group, const QString& member);
// Asks the program published under `name` to come to the front; false when none answers.
bool ActivateAdminInstance(const QString& name);

class TGroupAdminSwitch : public QObject, public TAdminSwitch {
  Q_OBJECT
public:
  TGroupAdminSwitch(QMainWindow* mainForm, QMenu* menu, QToolBar* bar);
  ~TGroupAdminSwitch() override;

  void Update() override;
  void UpdateWidth(int width) override;
  bool Active() const override { return FActive; }

  int OurIndex() const { return FOurIndex; }
  const QList<QToolButton*>& Buttons() const { return FButtons; }
  const QList<QAction*>& Actions() const { return FActions; }
  // The button that carries the overflow menu, -1 for none.
  int OldLastVisible() const { return FOldLastVisible; }
  // The published name of this program, empty when none.
  QString PublishedName() const { return FPublished; }
  // Chooses the member at `index`.
  void OnActionExecute(int index);

  // Starting a program for a member (address, user, password; error code out): the program's
  // own start with the credential hand-over, by default.
  std::function<bool(const QString&, const QString&, const QString&, int&)> StartInstance;
  // The button width scale (pixels per inch / 96).
  int AdjustDPI(int value) const;

private:
  void CreateAdminID();
  void Clear();

  QPointer<QMainWindow> FMainForm;
  QPointer<QToolBar> FParent;
  QPointer<QMenu> FMenuItem;
  QList<QToolButton*> FButtons;
  // The bar's actions of the buttons: a widget on a tool bar is shown and hidden through them;
  // each owns its button.
  QList<QPointer<QAction>> FButtonActions;
  QList<QAction*> FActions;
  QActionGroup* FGroupActions = nullptr;
  int FOldLastVisible = -1;
  int FOurIndex = -1;
  bool FActive = false;
  QLocalServer* FServer = nullptr;
  QString FPublished;
};

// Installs the switch as the one the main window creates.
void InstallGroupAdminSwitch();
