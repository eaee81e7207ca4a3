// A main window with the program's help module, recording the help contexts its windows ask for.
#pragma once

#include "core/Help.h"
#include "core/InternMessages.h"
#include "qtvcl/MessageBus.h"

#include <QEvent>
#include <QList>
#include <QMainWindow>

class HelpProbe : public QMainWindow {
 public:
  HelpProbe() : help(this) {}
  QList<qintptr> requested;  // the context of every help request, in order
  TdmHelp help;

 protected:
  bool event(QEvent* e) override {
    if (e->type() == qtvcl::BusMessageEvent::EventType()) {
      const qtvcl::BusMessage& m = static_cast<qtvcl::BusMessageEvent*>(e)->Message();
      if (m.Msg == VELM_CONTEXT_HELP) requested << m.LParam;
      return true;
    }
    return QMainWindow::event(e);
  }
};
