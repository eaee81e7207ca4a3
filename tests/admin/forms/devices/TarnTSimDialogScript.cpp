#include <gtest/gtest.h>

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include "forms/devices/DeviceProfiles.h"

int TarnTKeyedProfileScript(QDialog* d) {
  auto* dlg = static_cast<TdlgDeviceProfiles*>(d);
  dlg->NewProfile(QStringLiteral("TarnT Ebony"), QStringLiteral("Reception"));
  QObject* frame = dlg->CurrentFrame();
  EXPECT_NE(frame, nullptr);
  if (!frame) return QDialog::Rejected;
  frame->findChild<QComboBox*>(QStringLiteral("cbExpansionModules"))->setCurrentIndex(1);
  auto* tabs = frame->findChild<QTabWidget*>(QStringLiteral("pcMain"));
  tabs->setCurrentIndex(tabs->count() - 1);
  auto* memo = frame->findChild<QPlainTextEdit*>(QStringLiteral("mConfig"));
  memo->setPlainText(memo->toPlainText() +
                     QStringLiteral("\nvedavo slot1 : 560EM\nexpmod1 key2 type : blf\nexpmod1 key2 label : Sales\n"
                                    "expmod1 key2 value : 210\nsoftkey9 type : speeddial\nsoftkey9 value : 400\n"));
  tabs->setCurrentIndex(0);
  EXPECT_TRUE(dlg->btnOK->isEnabled()) << dlg->lblProfileConflict->text().toStdString();
  dlg->btnOK->click();
  return d->result();
}
