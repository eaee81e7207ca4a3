// What the desk-phone plug-ins add around them: the host messages for the DTMF payload type, the
// voice-mail extension, the devices of a profile and the second SIP port; resource names without
// regard to case; wrappers taken out of the UI-test registry by the plug-in that registered them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include "DPUtils.h"
#include "TarnTestSupport.h"
#include "common/FileTools.h"
#include "utc/UTCWrapper.h"

namespace {

// A servant recording the parameter of each message.
class TRecordingServant : public THostServant {
 public:
  std::uintptr_t lastParams = 0;
  std::uint32_t lastMessage = 0;
  bool PerformMessage(std::uint32_t message, std::uintptr_t params, std::uintptr_t* output) override {
    lastMessage = message;
    lastParams = params;
    return THostServant::PerformMessage(message, params, output);
  }
};

TEST(HostMessages, AnsweredValues) {
  TRecordingServant s;
  s.numbers[10] = 101;
  s.numbers[25] = 5080;
  s.numbers[18] = 42;
  s.texts[11] = "7000";
  EXPECT_EQ(DPS_GetDTMFPayloadType(&s, 96), 101);
  EXPECT_EQ(s.lastMessage, 10u);
  EXPECT_EQ(DPS_GetSecondUDPPort(&s, 0), 5080);
  EXPECT_EQ(s.lastMessage, 25u);
  const int freed = s.freed;
  EXPECT_EQ(DPS_GetVMExtension(&s, QStringLiteral("none")), QStringLiteral("7000"));
  EXPECT_EQ(s.lastMessage, 11u);
  EXPECT_EQ(s.freed, freed + 1);  // the host's text goes back to it
  THostProfile profile;
  EXPECT_EQ(DPS_GetProfileDevicesCount(&s, &profile, -1), 42);
  EXPECT_EQ(s.lastMessage, 18u);
  EXPECT_EQ(s.lastParams, reinterpret_cast<std::uintptr_t>(static_cast<IDeviceProfile*>(&profile)));
}

TEST(HostMessages, DefaultsWhenUnansweredOrNoServant) {
  THostServant silent;
  EXPECT_EQ(DPS_GetDTMFPayloadType(&silent, 96), 96);
  EXPECT_EQ(DPS_GetSecondUDPPort(&silent, 5062), 5062);
  EXPECT_EQ(DPS_GetVMExtension(&silent, QStringLiteral("none")), QStringLiteral("none"));
  EXPECT_EQ(DPS_GetProfileDevicesCount(&silent, nullptr, -1), -1);
  EXPECT_EQ(DPS_GetFirstRTPPort(nullptr, 33000), 33000);
  EXPECT_EQ(DPS_GetVMExtension(nullptr, QString()), QString());
  EXPECT_EQ(InvalidSetting(QStringLiteral("LAN IP address"), QString()), QStringLiteral("Invalid LAN IP address"));
}

TEST(Resources, NamesCompareWithoutRegardToCase) {
  EXPECT_EQ(GetResourceAsString(QStringLiteral("LobbyGreeting.txt")), QStringLiteral("Welcome to the lobby\n"));
  EXPECT_EQ(GetResourceAsString(QStringLiteral("lobbygreeting.TXT")), QStringLiteral("Welcome to the lobby\n"));
  EXPECT_EQ(GetResourceAsString(QStringLiteral("LobbyGreeting")), QString());
}

class TProbeWrapper : public TUTCFormWrapper {
 public:
  using TUTCFormWrapper::TUTCFormWrapper;
  int tag = 0;
};
TUTCFormWrapper* MakeA(QWidget* w) {
  auto* p = new TProbeWrapper(w);
  p->tag = 1;
  return p;
}
TUTCFormWrapper* MakeB(QWidget* w) {
  auto* p = new TProbeWrapper(w);
  p->tag = 2;
  return p;
}

int WrapperTag(QWidget& w) {
  std::unique_ptr<TUTCGenericWrapper> g(WrapperManager()->GetWrapper(&w));
  auto* p = dynamic_cast<TProbeWrapper*>(g.get());
  return p ? p->tag : 0;
}

TEST(WrapperRegistry, UnregisterTakesOnlyTheCallersEntry) {
  static int argc = 1;
  static char name[] = "PluginAdditionsTest";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  QWidget w;
  const QMetaObject* cls = w.metaObject();
  RegisterFormWrapper(cls, &MakeA);
  RegisterFormWrapper(cls, &MakeB);  // the first registration stays
  EXPECT_EQ(WrapperTag(w), 1);
  EXPECT_FALSE(UnregisterFormWrapper(cls, &MakeB));
  EXPECT_EQ(WrapperTag(w), 1);
  EXPECT_TRUE(UnregisterFormWrapper(cls, &MakeA));
  EXPECT_EQ(WrapperTag(w), 0);
  EXPECT_FALSE(UnregisterFormWrapper(cls, &MakeA));
  // The class can be registered again, by another plug-in.
  RegisterFormWrapper(cls, &MakeB);
  EXPECT_EQ(WrapperTag(w), 2);
  EXPECT_TRUE(UnregisterFormWrapper(cls, &MakeB));
}

}  // namespace
