/*
 * Drives the debug output devices straight through lock, print, unlock and close, with no debug
 * group or manager in between, and reads back what reached the file, stream or captured debugger
 * output. The last tests check the path, time and reference-holder helpers. Where a capture is
 * used, it is created before the device, because a device announces itself there on construction.
 * The Esl_Test base starts the object manager around each test and fails a test that left an
 * unexpected assertion report.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "EslCoreTestSupport.h"
#include "esl/ESL_Debug_Device.h"
#include "esl/ESL_String.h"
#include "esl/ESL_Utils.h"

namespace {

class DebugDeviceTest : public Esl_Test {};

std::string read_all(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

std::string temp_path(const char* name) {
  // The process id keeps test processes that run at the same time from sharing a file.
  return std::string(::testing::TempDir()) + "/eslcore_" + std::to_string(::getpid()) + "_" + name;
}

}  // namespace

TEST_F(DebugDeviceTest, FileDeviceTruncatesAndWrites) {
  const std::string path = temp_path("device.log");
  {
    std::ofstream f(path);
    // Longer than the line written later, so a device that opened the file without truncating it
    // would leave a visible tail.
    f << "old content that must go\n";
  }
  velm::platform::Debug_Output_Capture out;
  {
    ESL_File_Debug_Device dev(path.c_str());
    EXPECT_TRUE(out.contains("ESL_File_Debug_Device created for '" + path + "'\n"));
    EXPECT_TRUE(dev.is_open());
    EXPECT_TRUE(dev.is_enabled());
    dev.lock();
    dev.print("%s %pa\n", "peer", 0x7F000001u);
    dev.unlock();
    EXPECT_EQ(read_all(path), "peer 127.0.0.1\n");  // unlock flushed the stream
    dev.set_enabled(false);
    EXPECT_FALSE(dev.is_enabled());
    dev.flush();
    EXPECT_TRUE(dev.close());
    EXPECT_FALSE(dev.is_open());
    EXPECT_FALSE(dev.is_enabled());
    EXPECT_TRUE(dev.close());  // nothing left to close
    dev.print("ignored\n");
  }
  EXPECT_EQ(read_all(path), "peer 127.0.0.1\n");
  std::remove(path.c_str());
}

TEST_F(DebugDeviceTest, FileDeviceThatCannotOpenIsNeitherOpenNorEnabled) {
  ESL_File_Debug_Device dev("/nonexistent-dir/x/y.log");
  EXPECT_FALSE(dev.is_open());
  EXPECT_FALSE(dev.is_enabled());
  dev.print("nothing %d\n", 1);
}

TEST_F(DebugDeviceTest, StandardStreamDeviceIsNotClosed) {
  velm::platform::Debug_Output_Capture out;
  FILE* f = std::tmpfile();
  {
    ESL_File_Debug_Device dev(f);
    EXPECT_TRUE(out.contains("ESL_File_Debug_Device created for standard device\n"));
    dev.print("x=%d", 3);
    EXPECT_TRUE(dev.close());
    EXPECT_TRUE(dev.is_open());  // not owned: kept
  }
  std::rewind(f);
  char buf[16] = {};
  // Reading at most 15 bytes leaves the zeroed last byte as terminator for the string comparison.
  EXPECT_EQ(std::fread(buf, 1, sizeof buf - 1, f), 3u);
  EXPECT_STREQ(buf, "x=3");
  std::fclose(f);
}

TEST_F(DebugDeviceTest, OsDeviceWritesToTheDebuggerOutput) {
  velm::platform::Debug_Output_Capture out;
  ESL_OS_Debug_Device dev;
  EXPECT_TRUE(out.contains("ESL_OS_Debug_Device created\n"));
  out.clear();
  EXPECT_TRUE(dev.is_enabled());
  EXPECT_TRUE(dev.is_open());
  dev.lock();
  dev.print("line %u\n", 7u);
  dev.unlock();
  EXPECT_EQ(out.text(), "line 7\n");
  out.clear();
  dev.print("%s", std::string(2000, 'z').c_str());
  // One print call delivers at most 1023 characters; the rest of the 2000 is dropped.
  EXPECT_EQ(out.text(), std::string(1023, 'z'));
  dev.set_enabled(false);
  EXPECT_FALSE(dev.is_enabled());
  EXPECT_TRUE(dev.close());
}

TEST_F(DebugDeviceTest, PathUtilities) {
  EXPECT_STREQ(ESL_get_dir_name("/opt/velm/bin/app").c_str(), "/opt/velm/bin/");
  EXPECT_STREQ(ESL_get_dir_name("app").c_str(), "");
  EXPECT_STREQ(ESL_get_dir_name("/app").c_str(), "/");
  const ESL_String exe = ESL_get_module_file_name();
  EXPECT_NE(std::string(exe.c_str()).find("esl_DebugDeviceTest"), std::string::npos);
  EXPECT_EQ(exe.c_str()[0], '/');
}

TEST_F(DebugDeviceTest, TimeValues) {
  const ESL_Time_Value a = ESL_Time_Value::now();
  EXPECT_GT(a.sec_, 1600000000);
  EXPECT_GE(a.nsec_, 0);
  EXPECT_LT(a.nsec_, 1000000000);
  const ESL_Time_Value b = a.after_ms(1500);
  // Holds with or without a carry into the seconds: from 0.6 s the result is 2 s later with 0.1 s,
  // giving 2000 - 500 = 1500.
  const long long diff = (b.sec_ - a.sec_) * 1000LL + (b.nsec_ - a.nsec_) / 1000000;
  EXPECT_EQ(diff, 1500);
  const ESL_Time_Value c = a.after_ms(-1);
  EXPECT_GE(c.nsec_, 0);
  EXPECT_EQ((a.sec_ - c.sec_) * 1000LL + (a.nsec_ - c.nsec_) / 1000000, 1);
}

TEST_F(DebugDeviceTest, RefHolders) {
  int object = 0;
  ESL_Ref_Holder* h = ESL_Ref_Holder::create(&object);
  EXPECT_EQ(h->object_, &object);
  EXPECT_EQ(h->ref_count_.load(), 1);
  ESL_Ref_Holder::destroy(h);
  // The null holder is shared, so its count is compared with an earlier reading, not with a fixed
  // number.
  const int before = ESL_Ref_Holder::null_holder()->ref_count_.load();
  ESL_Ref_Holder* n = ESL_Ref_Holder::create(nullptr);
  EXPECT_EQ(n, ESL_Ref_Holder::null_holder());
  EXPECT_EQ(n->ref_count_.load(), before + 1);
  ESL_Ref_Holder::destroy(n);  // never freed
  // Takes back by hand the reference that create added to the shared holder.
  n->ref_count_.fetch_sub(1);
}
