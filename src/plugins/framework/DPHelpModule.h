// What's-this help of a plug-in's frames: bound to the host's menu item or toolbar button,
// which then start the what's-this mode.
#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QAbstractButton>
#include <QAction>

class QWidget;

// Frame kind ("ProfileFrame", "DeviceFrame") -> help context.
using TDPHelpContextMap = QHash<QString, int>;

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
  // The what's-this component has no context of its own: a control takes its form's.
  static int WhatsThisHelpContext() { return 0; }

  // The plug-in's help contexts by frame kind.
  static const TDPHelpContextMap& HelpContextMap();
  // Gives a frame of that kind its context as its "HelpContext" property, which the host's help
  // reads for the frame and every control on it; a kind the map lacks gives none.
  static void SetFrameHelpContext(QWidget* frame, const QString& kind);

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
