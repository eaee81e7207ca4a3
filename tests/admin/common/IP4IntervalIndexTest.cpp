#include "common/IP4IntervalIndex.h"
#include "common/IPDomainUtils.h"

#include <gtest/gtest.h>

#include <random>

namespace {
quint32 ip(const char* s) { return StringToNumIpAddr(QString::fromLatin1(s)); }
TIP4Interval iv(const char* a, const char* b) { return TIP4Interval{ip(a), ip(b)}; }
int d1, d2, d3;
}  // namespace

TEST(IP4IntervalIndex, OwnEntryCountsOnlyWhenShared) {
  TIP4IntervalIndex idx;
  TIP4IntervalIndexEntry* e = nullptr;
  idx.AddObject(ip("10.0.0.5"), &d1);
  EXPECT_FALSE(idx.HasIntersection(iv("10.0.0.5", "10.0.0.5"), e));
  EXPECT_EQ(e, nullptr);
  idx.AddObject(ip("10.0.0.5"), &d2);
  ASSERT_TRUE(idx.HasIntersection(iv("10.0.0.5", "10.0.0.5"), e));
  EXPECT_EQ(e->FList.size(), 2u);
  EXPECT_TRUE(idx.IsDuplicated(iv("10.0.0.5", "10.0.0.5")));
}

TEST(IP4IntervalIndex, OverlapTable) {
  TIP4IntervalIndex idx;
  idx.AddObject(ip("10.0.0.9"), ip("10.0.0.20"), &d1);
  idx.AddObject(ip("200.0.0.1"), ip("200.0.0.9"), &d2);
  struct Case {
    const char* low;
    const char* high;
    bool hit;
  } cases[] = {
      {"10.0.0.1", "10.0.0.9", true},   {"10.0.0.1", "10.0.0.8", false}, {"10.0.0.20", "10.0.0.30", true},
      {"10.0.0.21", "10.0.0.30", false}, {"10.0.0.10", "10.0.0.11", true}, {"10.0.0.0", "10.0.1.0", true},
      {"200.0.0.9", "255.0.0.0", true},  {"128.0.0.0", "199.255.255.255", false}, {"0.0.0.0", "9.255.255.255", false},
  };
  for (const auto& c : cases) {
    TIP4IntervalIndexEntry* e = nullptr;
    EXPECT_EQ(idx.HasIntersection(iv(c.low, c.high), e), c.hit) << c.low << "-" << c.high;
  }
}

TEST(IP4IntervalIndex, DeleteAndErrors) {
  TIP4IntervalIndex idx;
  const TIP4Interval r = iv("10.0.0.1", "10.0.0.9");
  idx.AddObject(r, &d1);
  idx.AddObject(r, &d2);
  EXPECT_TRUE(idx.IsObjectIndexed(r, &d2));
  try {
    idx.DeleteObject(r, &d3);
    FAIL();
  } catch (const EIPRangeIndexNoObject& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("The object is not in associated with the range [10.0.0.1 - 10.0.0.9]"));
  }
  idx.DeleteObject(r, &d1);
  EXPECT_EQ(idx.GetCount(r), 1);
  idx.DeleteObject(r, &d2);
  EXPECT_EQ(idx.EntryCount(), 0);
  const TIP4Interval k = idx.GetKey(r);
  EXPECT_EQ(k.low_, 0u);
  EXPECT_EQ(k.high_, 0u);
  try {
    idx.DeleteObject(r, &d2);
    FAIL();
  } catch (const EIPRangeIndexNoKey& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("The index does not contain the range [10.0.0.1 - 10.0.0.9]"));
  }
  EXPECT_THROW(idx.GetList(r), EIPRangeIndexNoKey);
}

// Against a plain scan, over many random ranges and removals.
TEST(IP4IntervalIndex, MatchesBruteForce) {
  std::mt19937 rng(7);
  TIP4IntervalIndex idx;
  std::vector<std::pair<TIP4Interval, int*>> filed;
  static int objects[400];
  for (int i = 0; i < 400; ++i) {
    quint32 a = rng() % 5000, b = a + rng() % 40;
    if (i % 7 == 0) a = b = 0x80000000u + rng() % 50;  // high addresses, single ones
    filed.push_back({TIP4Interval{a, b}, &objects[i]});
    idx.AddObject(filed.back().first, filed.back().second);
  }
  for (int i = 0; i < 150; ++i) {
    const size_t k = rng() % filed.size();
    idx.DeleteObject(filed[k].first, filed[k].second);
    filed.erase(filed.begin() + long(k));
  }
  for (int q = 0; q < 2000; ++q) {
    quint32 a = q % 3 ? rng() % 5100 : 0x80000000u + rng() % 60, b = a + rng() % 30;
    const TIP4Interval k{a, b};
    bool expected = false;
    for (const auto& f : filed) {
      const bool same = f.first.low_ == a && f.first.high_ == b;
      if (same ? idx.GetCount(k) > 1 : IP4IntervalsOverlap(f.first, k)) expected = true;
    }
    TIP4IntervalIndexEntry* e = nullptr;
    ASSERT_EQ(idx.HasIntersection(k, e), expected) << a << "-" << b;
    if (e) {
      const bool same = e->FKey.low_ == a && e->FKey.high_ == b;
      EXPECT_TRUE(same ? e->FList.size() > 1 : IP4IntervalsOverlap(e->FKey, k));
    }
  }
}

namespace {
class CountingGroup : public TIP4IntervalIndex {
public:
  int loads = 0;
  void Load() override {
    ++loads;
    Clear();
    AddObject(StringToNumIpAddr(QStringLiteral("10.0.0.1")), StringToNumIpAddr(QStringLiteral("10.0.0.50")), &d1);
  }
};
}  // namespace

TEST(IP4Intervals, LoadsOnceAndReplacesGroups) {
  TIP4Intervals reg;
  CountingGroup devices;
  TIP4OneInterval dhcp(&d2);
  dhcp.Entry().FKey = iv("192.168.0.100", "192.168.0.200");
  reg.AddGroup(&devices);
  reg.AddGroup(&dhcp);
  TIP4IntervalIndexEntry* e = nullptr;
  EXPECT_TRUE(reg.HasIntersection(ip("10.0.0.7"), e));
  EXPECT_EQ(e->FList[0], &d1);
  EXPECT_TRUE(reg.HasIntersection(iv("192.168.0.200", "192.168.0.210"), e));
  EXPECT_EQ(e->FList[0], &d2);
  EXPECT_EQ(devices.loads, 1);
  TIP4OneInterval edited(&d3);
  edited.Entry().FKey = iv("192.168.1.100", "192.168.1.200");
  EXPECT_FALSE(reg.HasIntersection(ip("192.168.0.150"), e, &dhcp, &edited));
  EXPECT_TRUE(reg.HasIntersection(ip("192.168.1.150"), e, &dhcp, &edited));
  EXPECT_FALSE(reg.HasIntersection(ip("192.168.0.150"), e, &dhcp, nullptr));
  EXPECT_EQ(devices.loads, 1);
  EXPECT_EQ(IP4Interval2String(iv("10.0.0.1", "10.0.0.2")), QStringLiteral("[10.0.0.1 - 10.0.0.2]"));
}
