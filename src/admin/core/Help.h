// The help data module: the map from topic keys (window and control names) to help contexts, the
// "What's this?" pointer mode on the main window's menu entry and tool button, and the binding of
// every window's Help button to its window's context. A request posts VELM_CONTEXT_HELP to the
// main window, which opens the topic.
#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

class QAction;
class QMainWindow;
class QToolButton;
class QWidget;

// Topic key -> help context.
using THelpContextMap = QHash<QString, int>;

class TdmHelp : public QObject {
  Q_OBJECT
public:
  // Made by the main window; binds "What's this?" to its Help menu (Whatsit1) and tool bar
  // (tbWhatsThis) and watches the application for Help buttons and what's-this clicks.
  explicit TdmHelp(QMainWindow* main);
  ~TdmHelp() override;
  static TdmHelp* Instance();

  static const THelpContextMap& HelpContextMap();
  // A widget's context: its own "HelpContext" property, else its name's or class's entry in the
  // map, else its parent's (controls inherit their form's context); 0 when none has one.
  static int ContextOf(const QWidget* widget);
  // Posts the help request for the context to the main window.
  static void RequestHelp(int context);

  QAction* Whatsit1() const { return m_whatsit; }
  QToolButton* tbWhatsThis() const { return m_toolButton; }

signals:
  // The main window opens (or reports missing) the help of this context.
  void HelpRequested(int context);

protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  friend class TMainForm;
  void Requested(int context) { emit HelpRequested(context); }
  void BindHelpButton(QWidget* button);
  QPointer<QMainWindow> m_main;
  QAction* m_whatsit = nullptr;
  QToolButton* m_toolButton = nullptr;
};
