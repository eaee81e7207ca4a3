// The MAC list check, pasted text normalisation and the ids of a numbered range; the device
// list's look-ups by id through adds, deletes, re-adds and clears, and deleting many at once.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "forms/devices/DevicesMediator.h"
#include "forms/devices/MultipleDevices.h"

namespace {

TEST(MacList, FirstBadLineIsNamed) {
  const QSet<QString> existing{QStringLiteral("024F1D000001")};
  struct Case {
    QStringList lines;
    bool ok;
    QString message;
  } cases[] = {
      {{"02-4F-1D-00-00-02", "", " 024f1d000003 "}, true, ""},
      {{"024F1D000002", "02:4F:1D:00:00:03"}, false, "Invalid MAC address: '02:4F:1D:00:00:03' at line 2"},
      {{"024F1D00000G"}, false, "Invalid MAC address: '024F1D00000G' at line 1"},
      {{"024F1D00002"}, false, "Invalid MAC address: '024F1D00002' at line 1"},
      {{"02-4F-1D-00-00-02", "024f1d000002"}, false, "Duplicated MAC address '024f1d000002'"},
      {{"024f1d000001"}, false, "MAC address '024f1d000001' already exists"},
      {{"", "  "}, false, "MAC list is empty"},
  };
  for (const Case& c : cases) {
    QStringList macs;
    QString message;
    EXPECT_EQ(ValidateMacList(c.lines, existing, macs, message), c.ok) << c.lines.join('|').toStdString();
    EXPECT_EQ(message, c.message) << c.lines.join('|').toStdString();
  }
  QStringList macs;
  QString message;
  ASSERT_TRUE(ValidateMacList({"02-4F-1D-00-00-02", " 024f1d000003 "}, existing, macs, message));
  EXPECT_EQ(macs, (QStringList{"024F1D000002", "024F1D000003"}));
}

TEST(MacList, PasteIsOneMacALine) {
  EXPECT_EQ(NormalizeMacPaste(QStringLiteral("024f1d000002 024F1D000003\n  02-4F-1D-00-00-04\n\n02:4F:1D:00:00:05")),
            (QStringList{"02-4F-1D-00-00-02", "02-4F-1D-00-00-03", "02-4F-1D-00-00-04", "02:4F:1D:00:00:05"}));
  EXPECT_EQ(NormalizeMacPaste(QStringLiteral("024F1D000002 tail")), (QStringList{"02-4F-1D-00-00-02", "tail"}));
}

TEST(Range, WidthAndIds) {
  struct {
    int start, count, width;
  } cases[] = {{1, 100, 2}, {1, 101, 3}, {1, 1, 1}, {1000, 1, 3}, {1000, 2, 4}, {0, 1, 1}};
  for (const auto& c : cases) EXPECT_EQ(RangeIdWidth(c.start, c.count), c.width) << c.start << "+" << c.count;
  EXPECT_EQ(RangeDeviceId(QStringLiteral("ph"), 7, 3), QStringLiteral("ph007"));
}

// ---- the device list's id look-ups

TResidentDevice* newDevice(TResidentDeviceList& list, qint32 id, TInternalObjectState state = iosInitial) {
  auto* dev = new TResidentDevice;
  dev->SetDeviceId(DB_ID{1, id});
  dev->SetUniqueId(QStringLiteral("d%1").arg(id));
  dev->ParentList = &list;
  dev->SetInternalObjectState(state);
  return dev;
}

// The first device in list order with the id, as a search of the list finds it.
int searchedIndex(const TResidentDeviceList& list, qint32 id) {
  for (int i = 0; i < list.Count(); ++i)
    if (list.Devices(i)->DeviceId().boxID == 1 && list.Devices(i)->DeviceId().dbID == id) return i;
  return -1;
}

// After every step each id finds what a search of the list finds (the first holder of the id,
// none once the last holder left).
TEST(DeviceListIds, LookupsFollowEveryChangeOfTheList) {
  TResidentDeviceListEx list;
  TResidentDevice* firstThree = nullptr;
  TResidentDevice* held = nullptr;
  struct Step {
    const char* what;
    std::function<void()> run;
  };
  const std::vector<Step> steps = {
      {"add 1..6", [&] { for (int id = 1; id <= 6; ++id) list.Add(newDevice(list, id)); }},
      {"delete 2", [&] { EXPECT_TRUE(list.DeleteStatedObjectById(DB_ID{1, 2})); }},
      {"delete 2 again", [&] { EXPECT_FALSE(list.DeleteStatedObjectById(DB_ID{1, 2})); }},
      {"re-add 2", [&] { list.Add(newDevice(list, 2)); }},
      {"a second 3", [&] {
         firstThree = list.DevicesById(DB_ID{1, 3});
         list.Add(newDevice(list, 3));
       }},
      {"the first 3 leaves", [&] { list.Delete(list.IndexOf(firstThree)); }},
      {"7 inserted first", [&] { list.Insert(0, newDevice(list, 7)); }},
      {"1 renumbered 8", [&] { list.DevicesById(DB_ID{1, 1})->SetDeviceId(DB_ID{1, 8}); }},
      {"4 takes the values of 9", [&] {
         TResidentDevice other;
         other.SetDeviceId(DB_ID{1, 9});
         *list.DevicesById(DB_ID{1, 4}) = other;
       }},
      {"5 replaced by 10", [&] { list.SetStatedObjectsById(DB_ID{1, 5}, newDevice(list, 10)); }},
      {"a new 11 dropped, a stored 6 marked", [&] {
         list.Add(newDevice(list, 11, iosNew));
         EXPECT_TRUE(list.MarkObjectDeletedOrDeleteIfNew(DB_ID{1, 11}));
         EXPECT_TRUE(list.MarkObjectDeletedOrDeleteIfNew(DB_ID{1, 6}));
         EXPECT_EQ(list.DevicesById(DB_ID{1, 6})->InternalObjectState(), iosDeleted);
       }},
      {"8 and 2 deleted together", [&] {
         EXPECT_EQ(list.DeleteObjects({list.DevicesById(DB_ID{1, 8}), list.DevicesById(DB_ID{1, 2}),
                                       list.DevicesById(DB_ID{1, 8})}),
                   2);
       }},
      {"another administrator deletes 3, 7 and 12", [&] {
         const DB_ID ids[] = {{1, 3}, {1, 7}, {1, 12}};
         TExternalChangeResult r;
         list.ExternalChangeDeletes(ids, 3, r);
       }},
      {"a device of the list renumbered after it left", [&] {
         held = list.DevicesById(DB_ID{1, 10});
         list.DeleteObjects({});  // nothing
         TResidentDevice* out = static_cast<TResidentDevice*>(list.Extract(list.IndexOf(held)));
         out->SetDeviceId(DB_ID{1, 4});  // not this list's any more
         delete out;
       }},
      {"clear", [&] { list.Clear(); }},
      {"re-add after clear", [&] { for (int id : {3, 1, 3}) list.Add(newDevice(list, id)); }},
  };
  for (const Step& step : steps) {
    step.run();
    for (qint32 id = 0; id <= 12; ++id) {
      const int at = searchedIndex(list, id);
      EXPECT_EQ(list.DevicesById(DB_ID{1, id}), at < 0 ? nullptr : list.Devices(at)) << step.what << ": id " << id;
      EXPECT_EQ(list.GetVelmStatedObjectIndexById(DB_ID{1, id}), at) << step.what << ": id " << id;
    }
    EXPECT_EQ(list.DevicesById(DB_ID{2, 1}), nullptr) << step.what;  // another box
  }
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.GetVelmStatedObjectIndexById(DB_ID{1, 3}), 0);
}

// Deleting many devices at once: stored ones are marked deleted, new ones leave the list, both
// leave the visible list; the rest keep their order; repeats count once.
TEST(DeviceListIds, ManyDevicesDeletedAtOnce) {
  TResidentDeviceListEx list;
  for (int id = 1; id <= 6; ++id) list.Add(newDevice(list, id, id % 2 ? iosInitial : iosNew));
  list.ApplyFilter(QString());
  ASSERT_EQ(list.VisibleCount(), 6);
  TResidentDevice* stored = list.DevicesById(DB_ID{1, 3});
  list.MarkDevicesDeletedOrDeleteIfNew({list.DevicesById(DB_ID{1, 2}), stored, list.DevicesById(DB_ID{1, 4}), stored});
  std::string order, visible;
  for (int i = 0; i < list.Count(); ++i) order += std::to_string(list.Devices(i)->DeviceId().dbID);
  for (int i = 0; i < list.VisibleCount(); ++i) visible += std::to_string(list.VisbleItem(i)->DeviceId().dbID);
  EXPECT_EQ(order, "1356");
  EXPECT_EQ(visible, "156");
  EXPECT_EQ(stored->InternalObjectState(), iosDeleted);
  EXPECT_EQ(list.DevicesById(DB_ID{1, 2}), nullptr);
  EXPECT_EQ(list.DevicesById(DB_ID{1, 3}), stored);
}

// Another administrator's deletions reach a window's working copy in one pass: the devices go
// from the list and the visible list, a repeated or unknown id changes nothing more, and the
// devices this window had modified are counted.
TEST(DeviceListIds, DevicesDeletedElsewhereLeaveTheWorkingCopy) {
  TResidentDeviceListEx list;
  for (int id = 1; id <= 4; ++id) list.Add(newDevice(list, id));
  list.DevicesById(DB_ID{1, 2})->SetInternalObjectState(iosModified);
  list.ApplyFilter(QString());
  std::vector<RecDB_ID> gone{Rec(DB_ID{1, 2}), Rec(DB_ID{1, 3}), Rec(DB_ID{1, 3}), Rec(DB_ID{1, 9})};
  TAdminUINotification n;
  std::memset(static_cast<void*>(&n), 0, sizeof n);
  n.del_ResidentDevices.List.len = xrpc_uint32_t(gone.size());
  n.del_ResidentDevices.List.val = gone.data();
  TExternalChangeDescr descr;
  descr.Notification = &n;
  TExternalChangeResult r;
  list.ProcessExternalChanges(&descr, r);
  EXPECT_EQ(r.Deleted, 1);
  std::string order, visible;
  for (int i = 0; i < list.Count(); ++i) order += std::to_string(list.Devices(i)->DeviceId().dbID);
  for (int i = 0; i < list.VisibleCount(); ++i) visible += std::to_string(list.VisbleItem(i)->DeviceId().dbID);
  EXPECT_EQ(order, "14");
  EXPECT_EQ(visible, "14");
  EXPECT_EQ(list.DevicesById(DB_ID{1, 3}), nullptr);
}

}  // namespace
