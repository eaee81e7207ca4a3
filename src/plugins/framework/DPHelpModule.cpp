#include "DPHelpModule.h"

#include <QAbstractButton>
#include <QAction>
#include <QWhatsThis>
#include <QWidget>

#include <memory>

TdmDPHelp::TdmDPHelp() = default;
TdmDPHelp::~TdmDPHelp() { Deactivate(); }

void TdmDPHelp::Deactivate() {
  QObject::disconnect(FMenuConnection);
  QObject::disconnect(FButtonConnection);
  FActive = false;
}

void TdmDPHelp::Activate() {
  if (FMenuItem) FMenuConnection = connect(FMenuItem, &QAction::triggered, this, [] { QWhatsThis::enterWhatsThisMode(); });
  if (FToolbarButton)
    FButtonConnection = connect(FToolbarButton, &QAbstractButton::clicked, this, [] { QWhatsThis::enterWhatsThisMode(); });
  FActive = true;
}

void TdmDPHelp::UpdateWhatsThisState() {
  Deactivate();
  if (FMenuItem || FToolbarButton) Activate();
}

bool TdmDPHelp::SetWTMenuItem(QObject* object) {
  QAction* item = qobject_cast<QAction*>(object);
  if (item != FMenuItem) {
    FMenuItem = item;
    UpdateWhatsThisState();
  }
  return false;
}

bool TdmDPHelp::SetWTToolbarBtn(QObject* object) {
  QAbstractButton* button = qobject_cast<QAbstractButton*>(object);
  if (button != FToolbarButton) {
    FToolbarButton = button;
    UpdateWhatsThisState();
  }
  return false;
}

const TDPHelpContextMap& TdmDPHelp::HelpContextMap() {
  static const TDPHelpContextMap map = {
      {QStringLiteral("ProfileFrame"), 1401},
      {QStringLiteral("DeviceFrame"), 1402},
  };
  return map;
}

void TdmDPHelp::SetFrameHelpContext(QWidget* frame, const QString& kind) {
  if (!frame) return;
  if (const int context = HelpContextMap().value(kind); context > 0) frame->setProperty("HelpContext", context);
}

namespace {
std::unique_ptr<TdmDPHelp>& help_instance() {
  static std::unique_ptr<TdmDPHelp> instance;
  return instance;
}
}  // namespace

TdmDPHelp* dmDPHelp(bool create) {
  auto& p = help_instance();
  if (!p && create) p = std::make_unique<TdmDPHelp>();
  return p.get();
}

void FreeDPHelp() { help_instance().reset(); }
