// What's-this help of a plug-in's frames: bound to the host's menu item or toolbar button,
// which then start the what's-this mode.
#pragma once

#include <QObject>
#include <QPointer>

#include <QAbstractButton>
#include <QAction>

class TdmDPHelp : public QObject {
  Q_OBJECT
 public:
  TdmDPHelp();
  ~TdmDPHelp() override;

  // A menu item (QAction); anything else unbinds. Always false.
  bool SetWTMenuItem(QObject* object);
  // A toolbar button (QAbstractButton); anything else unbinds. Always false.
  bool SetWTToolbarBtn(QObject* object);
  void UpdateWhatsThisState();

  bool Active() const { return FActive; }
  QAction* MenuItem() const { return FMenuItem; }
  QAbstractButton* ToolbarButton() const { return FToolbarButton; }
  static QString PopupCaption() { return QStringLiteral("What's this?"); }

 private:
  void Deactivate();
  void Activate();

  QPointer<QAction> FMenuItem;
  QPointer<QAbstractButton> FToolbarButton;
  QMetaObject::Connection FMenuConnection, FButtonConnection;
  bool FActive = false;
};

// The plug-in's one help module: made on first use, freed with the plug-in object.
TdmDPHelp* dmDPHelp(bool create = true);
void FreeDPHelp();
