// The "Connection Error" window the login shows for a system that answers only through its
// emergency link: the system's application state, the technical-support tunnel's status, and
// the choice of emergency recovery (the window then closes with mrRetry).
#pragma once

#include "core/MessageDlg.h"

#include <QTimer>

class QLabel;
class QPushButton;

class TdlgSysNotReady : public TVelmDialog {
  Q_OBJECT
public:
  // `address`: the system's address as the user entered it.
  explicit TdlgSysNotReady(const QString& address, QWidget* parent = nullptr);

  // The application-state text (0 to 9); empty for another number.
  static QString StatusText(int state);
  // Reads the system's and the tunnel's status into the labels (every second while shown).
  void CheckStatus();
  // Opens the tunnel to the technical-support server through the emergency link.
  void StartTechnicalSupport();

  QLabel* ConnStatus() const { return lblConnStatus; }
  QLabel* CSStatus() const { return lblCSStatus; }
  QPushButton* EmergencyButton() const { return btnEmergRec; }
  QPushButton* SupportButton() const { return btnCustSupport; }

protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

private:
  QString m_address;
  QLabel* lblConnStatus = nullptr;
  QLabel* lblCSStatus = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnEmergRec = nullptr;
  QPushButton* btnHelp = nullptr;
  QPushButton* btnCustSupport = nullptr;
  QTimer tmDispTimer;
};

// Shows the window modally; its modal result.
int ShowSysNotReadyWindow(const QString& address);
