/*
 * Plays the user's part in modal dialogs: the dialog runner hands a script the open dialog, and
 * the script works its widgets and returns the dialog's result. The edit and read scripts come in
 * pairs, because pressing btnAdvanced opens a second dialog that takes the next queued script
 * while the first is still inside click(). The read pair hands its text back through a global
 * string, which the test clears before the run and checks after it.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include "forms/devices/DeviceProfiles.h"
#include "utc/UTCWrapper.h"

#include <memory>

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
  // Appending keeps the profile's default lines. The leading newline separates the first added
  // line from a last line that may not end in one.
  memo->setPlainText(memo->toPlainText() +
                     QStringLiteral("\nvedavo slot1 : 560EM\nexpmod1 key2 type : blf\nexpmod1 key2 label : Sales\n"
                                    "expmod1 key2 value : 210\nsoftkey9 type : speeddial\nsoftkey9 value : 400\n"));
  tabs->setCurrentIndex(0);
  EXPECT_TRUE(dlg->btnOK->isEnabled()) << dlg->lblProfileConflict->RealConflictMessage().toStdString();
  dlg->btnOK->click();
  return d->result();
}

namespace {
// The plug-in frame a device dialog shows (alone in its frame container).
QWidget* tarntDeviceFrameOf(QDialog* d) {
  QWidget* container = d->findChild<QWidget*>(QStringLiteral("pnFrameContainer"));
  const QList<QWidget*> frames =
      container ? container->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly) : QList<QWidget*>();
  // Null when the container is absent or empty. The search takes direct children, so widgets
  // nested inside the frame cannot be returned in its place.
  return frames.isEmpty() ? nullptr : frames.first();
}
}  // namespace

int TarnTEditAsTextScript(QDialog* d) {
  QWidget* frame = tarntDeviceFrameOf(d);
  EXPECT_NE(frame, nullptr);
  if (!frame) return QDialog::Rejected;
  EXPECT_STREQ(frame->metaObject()->className(), "TTarnTEbonyDeviceFrame");
  // "Edit as Text" opens its own dialog (the next script).
  frame->findChild<QPushButton*>(QStringLiteral("btnAdvanced"))->click();
  // The nested text dialog has closed by now, since click() returns after it. OK is sent through
  // the dialog's wrapper, where a result of 0 counts as success.
  std::unique_ptr<TUTCGenericWrapper> editor(WrapperManager()->GetWrapper(d));
  EXPECT_NE(editor, nullptr);
  if (!editor) return QDialog::Rejected;
  TUTCRequest ok;
  ok.name = "OK";
  editor->SetParams(&ok);
  EXPECT_EQ(editor->UTCCommand(), 0);
  return d->result();
}

int TarnTTextFormScript(QDialog* d) {
  auto* text = d->findChild<QPlainTextEdit*>(QStringLiteral("mText"));
  EXPECT_NE(text, nullptr);
  if (!text) return QDialog::Rejected;
  // The user name is the device id the test inserted, which shows that the text belongs to that
  // device.
  EXPECT_TRUE(text->toPlainText().contains(QStringLiteral("sip line1 user name : 024F1D0B1901"))) << text->toPlainText().toStdString();
  text->setPlainText(text->toPlainText() + QStringLiteral("\nsip line1 screen name : Hall\n"));
  d->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
  return d->result();
}

QString TarnTReadTextScriptResult;

int TarnTReadTextScript(QDialog* d) {
  QWidget* frame = tarntDeviceFrameOf(d);
  if (frame) frame->findChild<QPushButton*>(QStringLiteral("btnAdvanced"))->click();
  d->reject();
  return QDialog::Rejected;
}

int TarnTReadTextFormScript(QDialog* d) {
  auto* text = d->findChild<QPlainTextEdit*>(QStringLiteral("mText"));
  // Without the text field the result stays empty, so the test's check on it fails.
  TarnTReadTextScriptResult = text ? text->toPlainText() : QString();
  d->reject();
  return QDialog::Rejected;
}
