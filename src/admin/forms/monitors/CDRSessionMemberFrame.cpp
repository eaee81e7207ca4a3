#include "CDRSessionMemberFrame.h"

#include "core/InternMessages.h"
#include "qtvcl/MessageBus.h"

#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

TframeCDRSessionMember::TframeCDRSessionMember(int tag, QWidget* parent) : QFrame(parent), FTag(tag) {
  setObjectName(tag == 1 ? QStringLiteral("frameCalling") : QStringLiteral("frameCalled"));
  auto label = [this](QWidget* owner, const char* name) {
    auto* l = new QLabel(owner);
    l->setObjectName(QLatin1String(name));
    l->setTextFormat(Qt::PlainText);
    return l;
  };
  lbHeader = label(this, "lbHeader");
  pnUser = new QWidget(this);
  pnUser->setObjectName(QStringLiteral("pnUser"));
  lbAddress = label(pnUser, "lbAddress");
  lbExtension = label(pnUser, "lbExtension");
  lbDevice = label(pnUser, "lbDevice");
  auto* user = new QVBoxLayout(pnUser);
  user->setContentsMargins(0, 0, 0, 0);
  user->setSpacing(0);
  for (QLabel* l : {lbAddress, lbExtension, lbDevice}) user->addWidget(l);
  lbStartTime = label(this, "lbStartTime");
  lbElapsedTime = label(this, "lbElapsedTime");
  auto* main = new QVBoxLayout(this);
  main->setContentsMargins(0, 0, 0, 0);
  main->setSpacing(0);
  main->addWidget(lbHeader);
  main->addWidget(pnUser);
  main->addWidget(lbStartTime);
  main->addWidget(lbElapsedTime);
  main->addStretch(1);
  setVisible(false);
}

void TframeCDRSessionMember::SetSessionMember(const std::optional<TCDRSessionMember>& member) {
  FMember = member;
  if (!FMember) {
    setVisible(false);
    return;
  }
  const TCDRSessionMember& m = *FMember;
  lbHeader->setText(QStringLiteral("    %1: %2").arg(FTag == 1 ? QStringLiteral("Calling Party") : QStringLiteral("Called Party"),
                                                     m.VisibleName()));
  pnUser->setVisible(m.IsUser);
  lbAddress->setText(QStringLiteral("Address of Record: %1").arg(m.PartyNum));
  lbExtension->setText(QStringLiteral("Extension: %1").arg(m.Extension));
  lbDevice->setText(QStringLiteral("Call Made Using Device ID: %1").arg(m.DeviceName));
  lbStartTime->setText(QStringLiteral("Start Time: %1").arg(QLocale().toString(m.StartTime, QLocale::ShortFormat)));
  UpdateElapsed();
  setVisible(true);
}

void TframeCDRSessionMember::UpdateElapsed() {
  if (FMember) lbElapsedTime->setText(QStringLiteral("Elapsed Time: %1").arg(SessionElapsedText(FMember->StartTime, Now())));
}

QString TframeCDRSessionMember::Text() const {
  QStringList lines{lbHeader->text()};
  if (!pnUser->isHidden()) lines << lbAddress->text() << lbExtension->text() << lbDevice->text();
  lines << lbStartTime->text() << lbElapsedTime->text();
  return lines.join(QLatin1Char('\n'));
}

bool TframeCDRSessionMember::event(QEvent* e) {
  if (e->type() == qtvcl::BusMessageEvent::EventType() &&
      static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg == VELM_MONITOR_TIMER) {
    UpdateElapsed();
    return true;
  }
  return QFrame::event(e);
}
