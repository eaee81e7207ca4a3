// A broken invariant of a generated module unit (a variable holder given an object of another
// class, a fixed-array index or server length that does not fit) names the unit that found it.
#include "KDBMirror_Isdn.h"
#include "KDBMirror_MfR2.h"
#include "KDBMirror_Network.h"
#include "KDBMirror_Settings.h"
#include "KDBMirror_Webchat.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

std::string AssertionText(const std::function<void()>& act) {
  try {
    act();
  } catch (const EKDBAssertion& e) {
    return e.what();
  }
  return "(no assertion)";
}

TEST(KDBUnitAssertion, HolderGivenAnotherClassNamesItsUnit) {
  // An object of the wrong variable of the same module, and one of another module.
  KDB_Isdn::TIsdn_PriUsrPrfList isdnHolder;
  std::unique_ptr<KDB_Isdn::TPriUsrProtList> protocols(KDB_Isdn::TPriUsrProtList::CreateInstance(nullptr));
  KDB_MfR2::TMfR2_R2UsrPrfList r2Holder;
  KDB_Network::TNetwork_sbc sbcHolder;
  KDB_Webchat::TWebchat_Sys sysHolder;
  std::unique_ptr<KDB_Webchat::TSys> sys(KDB_Webchat::TSys::CreateInstance(nullptr));
  std::unique_ptr<KDB_Network::RTP_SBC_Config> sbc(KDB_Network::RTP_SBC_Config::CreateInstance(nullptr));

  const struct {
    const char* unit;
    std::function<void()> act;
  } cases[] = {
      {"KDB_Isdn", [&] { isdnHolder.Equals(protocols.get()); }},
      {"KDB_MfR2", [&] { r2Holder.Equals(protocols.get()); }},
      {"KDB_Network", [&] { sbcHolder.Equals(sys.get()); }},
      {"KDB_Webchat", [&] { sysHolder.Equals(sbc.get()); }},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AssertionText(c.act), std::string("Assertion failure (") + c.unit + ")") << c.unit;

  // The holder's own class passes.
  std::unique_ptr<KDB_Network::RTP_SBC_Config> same(KDB_Network::RTP_SBC_Config::CreateInstance(nullptr));
  EXPECT_TRUE(sbcHolder.Equals(same.get()));
}

TEST(KDBUnitAssertion, FixedArrayOutOfRangeNamesItsUnit) {
  std::unique_ptr<KDB_Settings::TArchiveSettings> archive(KDB_Settings::TArchiveSettings::CreateInstance(nullptr));
  KDB_Settings::TArchiveObjectFixedArray& objects = *archive->objects;
  ASSERT_EQ(objects.Count(), 7);
  X_Settings_TArchiveObject wire[8] = {};
  const std::string expected = "Assertion failure (KDB_Settings)";
  EXPECT_EQ(AssertionText([&] { objects.GetItem(7); }), expected);
  EXPECT_EQ(AssertionText([&] { objects.GetItem(-1); }), expected);
  EXPECT_EQ(AssertionText([&] { objects.SetItem(7, *objects.GetItem(0)); }), expected);
  EXPECT_EQ(AssertionText([&] { objects.CopyFromX(wire, 7); }), expected);  // eight from the server
  EXPECT_EQ(AssertionText([&] { objects.CopyToX(wire, 5); }), expected);    // room for six
  EXPECT_EQ(AssertionText([&] { objects.GetItem(6); }), "(no assertion)");
}

}  // namespace
