/*
 * Places dialogs and ends them on a reconnect: the constructor registers the window on the message
 * bus, and event() handles both the first show and the messages that arrive.
 */
#include "utc/VelmDialog.h"

#include "common/VelmIni.h"
#include "qtvcl/MdiFrame.h"
#include "qtvcl/MessageBus.h"

namespace {
constexpr int kCancelResult = 2;
}  // namespace

TVelmDialog::TVelmDialog(QWidget* parent) : TUTCDialog(parent) {
  if (parent) setFont(parent->font());
  qtvcl::MessageBus::RegisterWindow(this);
}

int TVelmDialog::MDISafeShowModal(QWidget* parent) {
  CenterOnMainWindow(this);
  return qtvcl::MdiFrame::SafeShowModal(parent, this);
}

bool TVelmDialog::event(QEvent* e) {
  // Centred on the main window when first shown, unless it was placed already.
  if (e->type() == QEvent::Show && !m_shownOnce) {
    m_shownOnce = true;
    if (!testAttribute(Qt::WA_Moved)) CenterOnMainWindow(this);
  }
  if (e->type() == qtvcl::BusMessageEvent::EventType()) {
    auto* m = static_cast<qtvcl::BusMessageEvent*>(e);
    if (m->Message().Msg == kVelmDialogReconnectMessage && isVisible()) done(kCancelResult);
    // Bus messages end here whatever their number; the base class gets the other events, the first
    // show included.
    return true;
  }
  return TUTCDialog::event(e);
}
