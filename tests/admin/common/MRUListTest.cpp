/*
 * Checks the most-recently-used list by itself and then through an ini file. Strings go in through
 * Use, which moves or inserts them at the top, and Items returns the whole list so that order and
 * content are compared together. The ini test writes one list, reads it into another, and then
 * alters the stored keys to see what a later load picks up.
 */
#include "common/MRUList.h"
#include "qtvcl/IniFile.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {
QStringList Items(const TMRUList& list) { return list.Strings(); }
}  // namespace

TEST(MRUList, UseOrdersMostRecentFirstAndIsCaseSensitive) {
  TMRUList list;
  list.Use("admin");
  list.Use("bob");
  list.Use("admin");
  EXPECT_EQ(Items(list), (QStringList{"admin", "bob"}));
  list.Use("admin");  // already on top
  EXPECT_EQ(Items(list), (QStringList{"admin", "bob"}));
  list.Use("Admin");  // another spelling is another item
  EXPECT_EQ(Items(list), (QStringList{"Admin", "admin", "bob"}));
  EXPECT_EQ(list.Last(), "Admin");
  // Lookup matches the exact spelling, unlike the removal that follows.
  EXPECT_EQ(list.IndexOf("ADMIN"), -1);
  list.Remove("BOB");  // removal ignores case
  EXPECT_EQ(Items(list), (QStringList{"Admin", "admin"}));
  list.Delete(0);
  EXPECT_EQ(Items(list), (QStringList{"admin"}));
  list.Clear();
  EXPECT_TRUE(list.Empty());
}

TEST(MRUList, CapacityDropsTheOldest) {
  TMRUList list(2);
  for (const char* s : {"a", "b", "c"}) list.Use(s);
  EXPECT_EQ(Items(list), (QStringList{"c", "b"}));
  // Reusing an item in a full list only reorders it, so "c" is not dropped.
  list.Use("b");
  EXPECT_EQ(Items(list), (QStringList{"b", "c"}));
}

TEST(MRUList, SettingsFileRoundTripKeepsOrderAndSkipsEmptyValues) {
  QTemporaryDir dir;
  qtvcl::IniFile ini(dir.filePath("velmadmin.ini"));
  TMRUList names;
  // The last name used is the newest, so "admin" lands in name0 and "carol" in name2.
  for (const char* s : {"carol", "bob", "admin"}) names.Use(s);
  SaveMRUToIni(names, ini, "Login History", "name");
  EXPECT_EQ(ini.ReadInteger("Login History", "nameCount", -1), 3);
  EXPECT_EQ(ini.ReadString("Login History", "name0", ""), "admin");
  EXPECT_EQ(ini.ReadString("Login History", "name2", ""), "carol");

  TMRUList loaded;
  // Loading must replace the old content, so "stale" may not survive it.
  loaded.Use("stale");
  LoadMRUFromIni(loaded, ini, "Login History", "name");
  EXPECT_EQ(Items(loaded), Items(names));

  // A shorter list leaves the extra keys of the longer one, and they are not read back.
  TMRUList shorter;
  shorter.Use("x");
  SaveMRUToIni(shorter, ini, "Login History", "name");
  EXPECT_EQ(ini.ReadString("Login History", "name2", ""), "carol");
  LoadMRUFromIni(loaded, ini, "Login History", "name");
  EXPECT_EQ(Items(loaded), (QStringList{"x"}));

  ini.WriteInteger("Login History", "urlCount", 3);
  ini.WriteString("Login History", "url0", "10.0.0.1");
  ini.WriteString("Login History", "url2", "10.0.0.3");  // url1 missing
  LoadMRUFromIni(loaded, ini, "Login History", "url");
  EXPECT_EQ(Items(loaded), (QStringList{"10.0.0.1", "10.0.0.3"}));
  // A section that does not exist empties the list instead of leaving the previous items.
  LoadMRUFromIni(loaded, ini, "Nothing", "url");
  EXPECT_TRUE(loaded.Empty());
}
