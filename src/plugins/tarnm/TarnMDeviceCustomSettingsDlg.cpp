/*
 * Lets the user look at a device's generated configuration and edit its custom text in one shared
 * memo, with a combo box choosing which of the two is shown. Setup hands in both texts and the
 * rights, UpdateView redraws the memo from the kept strings, and typing in the custom view goes
 * straight into FCustom. OK runs TryAccept, which closes the dialog only after the custom text has
 * passed the parser; the caller then fetches it with Custom().
 */
#include "TarnMDeviceCustomSettingsDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "TarnMCfgFile.h"
#include "TarnMFrames.h"
#include "qtvcl/DialogRunner.h"

TdlgTarnMDeviceCustomSettings::TdlgTarnMDeviceCustomSettings(QWidget* parent) : TUTCDialog(parent) {
  setObjectName(QStringLiteral("dlgTarnMDeviceCustomSettings"));
  setWindowTitle(QStringLiteral("Device advanced settings"));
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  cbView = new QComboBox(this);
  cbView->setObjectName(QStringLiteral("cbView"));
  cbView->addItem(TarnMConfigKindName(ckAuto), int(ckAuto));
  cbView->addItem(TarnMConfigKindName(ckManual), int(ckManual));
  chbShowPasswords = new QCheckBox(QStringLiteral("Show passwords"), this);
  chbShowPasswords->setObjectName(QStringLiteral("chbShowPasswords"));
  top->addWidget(cbView, 1);
  top->addWidget(chbShowPasswords);
  layout->addLayout(top);
  memo = new QPlainTextEdit(this);
  memo->setObjectName(QStringLiteral("memo"));
  memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  layout->addWidget(memo, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btnOK = new QPushButton(QStringLiteral("&OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);
  resize(560, 420);

  connect(cbView, &QComboBox::currentIndexChanged, this, [this] { UpdateView(); });
  connect(chbShowPasswords, &QCheckBox::toggled, this, [this] { UpdateView(); });
  // Filling the memo in UpdateView emits textChanged too. FFilling and the view test keep such
  // text out of FCustom, which would otherwise be overwritten with the generated configuration.
  connect(memo, &QPlainTextEdit::textChanged, this, [this] {
    if (FFilling || FReadOnly || cbView->currentData().toInt() != ckManual) return;
    FCustom = memo->toPlainText();
  });
  connect(btnOK, &QPushButton::clicked, this, [this] { TryAccept(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TdlgTarnMDeviceCustomSettings::Setup(const QString& custom, bool newFormat, const QString& autoConfig,
                                          bool readOnly) {
  FCustom = custom;
  FNewFormat = newFormat;
  FAutoConfig = autoConfig;
  FReadOnly = readOnly;
  btnOK->setEnabled(!readOnly);
  UpdateView();
}

void TdlgTarnMDeviceCustomSettings::SetView(int kind) {
  const int i = cbView->findData(kind);
  if (i >= 0) cbView->setCurrentIndex(i);
  UpdateView();
}

// A showing starts with item 0, the generated view. UpdateView is called by hand because the combo
// box emits no signal when its index is 0 already.
void TdlgTarnMDeviceCustomSettings::showEvent(QShowEvent* event) {
  cbView->setCurrentIndex(0);
  UpdateView();
  TUTCDialog::showEvent(event);
}

void TdlgTarnMDeviceCustomSettings::UpdateView() {
  const bool generated = cbView->currentData().toInt() == ckAuto;
  FFilling = true;
  if (generated) {
    QString text = FAutoConfig;
    if (!chbShowPasswords->isChecked()) text = MaskConfigPasswords(text);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    memo->setPlainText(text);
    memo->setStyleSheet(QStringLiteral("QPlainTextEdit { background: rgb(245, 245, 245); }"));
  } else {
    memo->setPlainText(FCustom);
    memo->setStyleSheet(QString());
  }
  FFilling = false;
  memo->setReadOnly(FReadOnly || generated);
  chbShowPasswords->setEnabled(generated);
}

// Validates FCustom rather than the memo, so OK checks the custom text even while the generated
// view is showing. On failure the dialog stays open with the text kept.
bool TdlgTarnMDeviceCustomSettings::TryAccept() {
  if (FReadOnly) return false;
  std::string message;
  if (!TTarnMCfgFile::Validate(FCustom.toStdString(), FNewFormat, message)) {
    qtvcl::DialogRunner::MessageBox(this, QMessageBox::Critical, windowTitle(), QString::fromStdString(message),
                                    QMessageBox::Ok);
    return false;
  }
  accept();
  return true;
}
