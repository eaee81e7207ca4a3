// VelmUpdateUI.uui: the update user interface the system serves with its update. Its wizard asks
// the administrator to install the unpacked update (the system then installs it and restarts) or
// to give it up (the package is reverted), and reports either to the program's receiver.
#include "VelmUIUpd.h"
#include "VelmUpdateUIApi.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <string>

#define VELM_UPDATEUI_API extern "C" __attribute__((visibility("default")))

namespace {

std::string gHost;

bool RunWizard() {
  if (!QApplication::instance()) return false;
  QDialog d(QApplication::activeWindow());
  d.setObjectName(QStringLiteral("VelmUpdateUIWizard"));
  d.setWindowTitle(QStringLiteral("Velm Software Update"));
  auto* top = new QVBoxLayout(&d);
  auto* text = new QLabel(QStringLiteral("The software update for the Velm at %1 is unpacked and ready to be installed.\n"
                                         "The Velm installs it and restarts.")
                              .arg(QString::fromStdString(gHost)));
  text->setObjectName(QStringLiteral("lblReady"));
  text->setWordWrap(true);
  top->addWidget(text);
  auto* row = new QHBoxLayout;
  row->addStretch();
  auto* install = new QPushButton(QStringLiteral("&Install"));
  install->setObjectName(QStringLiteral("btnInstall"));
  install->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("&Cancel"));
  cancel->setObjectName(QStringLiteral("btnCancel"));
  row->addWidget(install);
  row->addWidget(cancel);
  top->addLayout(row);
  QObject::connect(install, &QPushButton::clicked, &d, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, &d, &QDialog::reject);
  // Reported as the wizard ends (Escape and the close box give the update up too).
  QObject::connect(&d, &QDialog::finished, [](int result) {
    if (result == QDialog::Accepted) {
      // The program confirms the installation to the update agent and expects the restart; then
      // it drops the connection and reconnects.
      UIUpd_Post(kUpdateUIImmediateReboot);
      UIUpd_Post(kUpdateUIUpgradeFinished);
    } else {
      UIUpd_Post(kUpdateUIRevertRequest);
    }
  });
  d.setModal(true);
  return d.exec() == QDialog::Accepted;
}

}  // namespace

VELM_UPDATEUI_API void SetMessageReceiverHandle(void* window) { UIUpd_SetReceiver(window); }

#ifndef VELM_UPDATEUI_WITHOUT_CONNECT
VELM_UPDATEUI_API std::int16_t ConnectToUpdateAgent(const unsigned char* host) {
  if (!host) return 0;
  gHost.assign(reinterpret_cast<const char*>(host + 1), host[0]);
  return UIUpd_AgentReady(gHost.c_str()) ? 1 : 0;
}
#endif

VELM_UPDATEUI_API std::int16_t RunUpdateWizard() {
  try {
    return RunWizard() ? 1 : 0;
  } catch (...) {
    return 0;
  }
}
