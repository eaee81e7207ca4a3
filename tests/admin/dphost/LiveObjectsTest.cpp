// The plug-in interface objects over the central profiles and devices: reads see the object's
// current values, writes reach it at once.
#include <gtest/gtest.h>

#include "LiveObjectsFixture.h"
#include "plugins/sdk/DLLStr.h"
#include "plugins/sdk/DevicePluginSDK.h"

namespace {

// Checks the plug-in interface objects from both ends: writes made through the interface are read
// back from the fixture, and values set in the fixture are read through the interface. The fixture
// must be created first, because the interface objects are built on its sources, and a device
// object or list also takes the interface of a profile object. Setters take effect at once, but
// long texts are cut, the default mark is ignored, and a device records its change in its state
// number.
TEST(LiveObjects, ProfileWritesThroughExceptTheDefaultMark) {
  TLiveFixture f;
  TDPProfileObject object(f.ProfileSource());
  IDeviceProfile* p = object.Intf();
  EXPECT_EQ(DPNameText(p->getName()), QByteArray("Lobby"));
  const TdpNameString name = DPNameString(QByteArray(40, 'n'));
  p->setName(&name);
  // The 40 characters written are cut to 31.
  EXPECT_EQ(f.ProfileName(), QString(31, QLatin1Char('n')));
  p->setIsDefault(true);
  EXPECT_FALSE(f.ProfileIsDefault());
  EXPECT_FALSE(p->getIsDefault());
  f.SetProfileDefault(true);
  EXPECT_TRUE(p->getIsDefault());
  p->setCustom("a = 1");
  PAnsiString custom = p->getCustom();
  EXPECT_EQ(DLLStrGetFree(custom, p), QStringLiteral("a = 1"));
  TDPOptionList options;
  options.AddOption(POT_displayToFrom, 1);
  options.AddOption(POT_AutoAnswerType, 2);
  p->AssignOptions(&options);
  TDPOptionList back;
  p->GetOptions(&back);
  ASSERT_EQ(back.Count(), 2);
  EXPECT_EQ(back.Items(1)->Tag, POT_AutoAnswerType);
  EXPECT_EQ(back.Items(1)->Value, 2);
  p->setFailoverSIPIP(QString(60, QLatin1Char('1')));
  // The 60 characters written are cut to 47.
  EXPECT_EQ(p->getFailoverSIPIP().size(), 47);
  p->setUpdateDevicesRequired(true);
  EXPECT_TRUE(p->getUpdateDevicesRequired());
}

TEST(LiveObjects, DeviceWritesThroughAndIsMarkedModifiedUnlessNew) {
  TLiveFixture f;
  TDPProfileObject profile(f.ProfileSource());
  TDPDeviceObject object(f.DeviceSource(), profile.Intf());
  IDevice* d = object.Intf();
  EXPECT_EQ(d->getProfile(), profile.Intf());
  const TdpMACAddress mac = d->getMacAddress();
  // The stored 12AB34 fills the first three bytes and the rest read as zero.
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(mac.mac), 6), QByteArray::fromHex("12AB34000000"));
  const TdpNameString id = DPNameString("202");
  d->setUniqueID(&id);
  EXPECT_EQ(f.DeviceUniqueId(), QStringLiteral("202"));
  TdpMACAddress m{{0x02, 0x4f, 0x1d, 0x0a, 0xbc, 0xde}};
  d->setMacAddress(&m);
  EXPECT_EQ(f.DeviceMAC(), QStringLiteral("024F1D0ABCDE"));
  d->setCustom("Line = 1");
  EXPECT_EQ(f.DeviceCustom(), QStringLiteral("Line = 1"));

  // A new device (1) stays new, while an initial one (0) becomes modified (3). Passing false to
  // setModified does not clear the mark.
  struct {
    int before;
    int after;
    bool modified;
  } states[] = {{0, 3, true}, {1, 1, true}, {3, 3, true}};
  for (const auto& s : states) {
    f.SetDeviceState(s.before);
    d->setModified(false);
    EXPECT_EQ(f.DeviceState(), s.after) << s.before;
    EXPECT_EQ(d->getModified(), s.modified) << s.before;
  }
  // Of the states tried, only 0 reads as unmodified.
  f.SetDeviceState(0);
  EXPECT_FALSE(d->getModified());
}

TEST(LiveObjects, ProfileListAnswersItsProfiles) {
  TLiveFixture f;
  TDPProfileObject profile(f.ProfileSource());
  TDPProfileListObject list;
  list.Add(profile.Intf());
  EXPECT_EQ(list.Intf()->getProfilesCount(), 1);
  EXPECT_EQ(list.Intf()->getProfile(0), profile.Intf());
  // An index one past the end answers null.
  EXPECT_EQ(list.Intf()->getProfile(1), nullptr);
  list.Clear();
  EXPECT_EQ(list.Intf()->getProfilesCount(), 0);
}

}  // namespace
