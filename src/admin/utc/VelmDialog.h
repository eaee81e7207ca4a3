// The base of the program's modal dialogs: centred on the main window when shown through
// MDISafeShowModal, a window of the message bus, and closed with Cancel when the program
// reconnects to the system (the data it shows may be gone).
#pragma once

#include "AdminKitExport.h"
#include "utc/UTCWrapper.h"

#include <QtGlobal>

// The internal message of a re-established connection (VELM_ADMIN_DISPATH_RECONNECT).
inline constexpr quint32 kVelmDialogReconnectMessage = 2251;

class VELM_ADMINKIT_EXPORT TVelmDialog : public TUTCDialog {
  Q_OBJECT
public:
  explicit TVelmDialog(QWidget* parent = nullptr);
  int MDISafeShowModal(QWidget* parent);

protected:
  bool event(QEvent* e) override;

private:
  bool m_shownOnce = false;
};
