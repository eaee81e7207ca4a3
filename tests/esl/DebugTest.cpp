// Debug groups and the debug manager.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>
// GCC 12 reports a false maybe-uninitialized inside std::regex's std::function at -O1.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#include <string>
#include <thread>
#include <vector>

#include "esl/ESL_Assert.h"
#include "esl/ESL_Debug.h"
#include "esl/ESL_Debug_Device.h"
#include "esl/ESL_Format.h"
#include "esl/ESL_Ini.h"
#include "esl/ESL_Object_Manager.h"
#include "esl/ESL_Singleton.h"
#include "platform/Platform.h"

namespace {

// Records every line written between lock and unlock.
struct Capture_State {
  // Guards the fields below, which printing threads and the test body both touch.
  std::mutex mutex;
  std::vector<std::string> lines;
  std::string current;
  int created = 0;
  int closed = 0;
  int broken_upto = 0;     // devices with a serial up to this one report is_open false
  bool fail_open = false;  // new devices never open
};
Capture_State g_capture;

// Keeps output in memory. Each write appends to the shared current text and unlock stores that
// text as one entry, so an entry in lines stands for one lock/unlock pair, however many writes it
// took.
class Capture_Device : public ESL_Debug_Device {
 public:
  Capture_Device() {
    std::lock_guard<std::mutex> g(g_capture.mutex);
    // Serials start at 1, so a broken_upto of 0 breaks no device. Setting broken_upto to the
    // present value of created breaks the existing devices, while the next one gets a higher
    // serial and works.
    serial_ = ++g_capture.created;
    open_ = !g_capture.fail_open;
  }
  // Stays held until unlock, across all writes of a line. The capture mutex is taken only briefly
  // inside each call, so a test can still read the stored lines.
  void lock() override { device_lock_.lock(); }
  void unlock() override {
    std::lock_guard<std::mutex> g(g_capture.mutex);
    // The line is stored and current emptied before device_lock_ is released; otherwise the next
    // thread could append its text to this line.
    g_capture.lines.push_back(g_capture.current);
    g_capture.current.clear();
    device_lock_.unlock();
  }
  void write(const char* format, va_list args) override {
    char buf[1024];
    ESL_vsnprintf(buf, sizeof(buf), format, args);
    std::lock_guard<std::mutex> g(g_capture.mutex);
    g_capture.current += buf;
  }
  void set_enabled(bool e) override { enabled_ = e; }
  bool is_enabled() override { return enabled_; }
  void flush() override {}
  bool is_open() override {
    std::lock_guard<std::mutex> g(g_capture.mutex);
    return open_ && serial_ > g_capture.broken_upto;
  }
  bool close() override {
    std::lock_guard<std::mutex> g(g_capture.mutex);
    // Only counts the call. open_ stays as it was, so is_open does not depend on close.
    ++g_capture.closed;
    return true;
  }

 private:
  std::mutex device_lock_;
  std::atomic<bool> enabled_{true};
  bool open_;
  int serial_;
};

ESL_Debug_Device* factory(const char* name) {
  if (std::string(name) == "capture") return new Capture_Device;
  // Null for other names leaves the device to the manager; the file device test relies on this to
  // get a real file.
  return nullptr;
}

class Library_Environment : public ::testing::Environment {
 public:
  void SetUp() override {
    ESL_Debug_Manager::set_device_factory(&factory);
    ESL_Object_Manager::startup();
  }
  void TearDown() override { ESL_Object_Manager::shutdown(); }
};
// Registered during static initialization, before the tests run. GoogleTest owns the environment
// and deletes it, so the object manager is up once for the whole run here, not per test.
[[maybe_unused]] auto* const g_env = ::testing::AddGlobalTestEnvironment(new Library_Environment);

std::string temp_path(const std::string& tag) {
  return std::string(::testing::TempDir()) + "dbg_" + tag + "_" + std::to_string(::getpid());
}

std::string write_ini(const std::string& tag, const std::string& text) {
  const std::string path = temp_path(tag) + ".ini";
  std::FILE* f = std::fopen(path.c_str(), "w");
  EXPECT_NE(f, nullptr);
  std::fputs(text.c_str(), f);
  std::fclose(f);
  return path;
}

std::string read_file(const std::string& path) {
  std::string out;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  // A missing file reads as an empty string, so a failed open shows up as a mismatch in the
  // caller's comparison.
  if (!f) return out;
  char buf[512];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) out.append(buf, n);
  std::fclose(f);
  return out;
}

const char kCaptureDevice[] = "[Debug_Manager]\nlog_device=capture\nenabled=1\n";

class DebugTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::lock_guard<std::mutex> g(g_capture.mutex);
    g_capture.lines.clear();
    g_capture.current.clear();
    // Resetting created restarts the serials at 1, so counts such as "created is 2" refer to the
    // devices of the running test alone.
    g_capture.created = g_capture.closed = g_capture.broken_upto = 0;
    g_capture.fail_open = false;
  }
  void TearDown() override {
    // No file exists at this path. The reload comes before the removals, so a log file listed in
    // files_ is no longer the manager's device when it is deleted.
    ESL_Debug_Manager::instance().reload(temp_path("none").c_str());  // back to defaults
    for (const std::string& p : files_) std::remove(p.c_str());
  }
  // Reloads the manager from an INI text.
  void configure(const std::string& text) {
    // The file is named after the running test. A second call in the same test overwrites it and
    // lists the path twice, and the second removal then finds nothing.
    files_.push_back(write_ini(::testing::UnitTest::GetInstance()->current_test_info()->name(), text));
    ESL_Debug_Manager::instance().reload(files_.back().c_str());
  }
  std::vector<std::string> lines() {
    std::lock_guard<std::mutex> g(g_capture.mutex);
    // Returns a copy made under the lock, so callers can inspect it while threads go on printing.
    return g_capture.lines;
  }
  std::vector<std::string> files_;
};

ESL_Debug_Settings settings(bool enabled, int level, std::uint32_t flags) {
  ESL_Debug_Settings s;
  s.enabled = enabled;
  s.max_level = level;
  s.print_flags = flags;
  return s;
}

}  // namespace

ESL_DEFINE_DEBUG_GROUP(esltest);

TEST_F(DebugTest, WithoutConfigurationDefaultLinesGoToTheDebuggerOutput) {
  velm::platform::Debug_Output_Capture out;
  ESL_Debug_Manager::instance().reload(temp_path("absent").c_str());
  EXPECT_TRUE(out.contains("' is not found\n"));
  out.clear();

  auto* group = ESL_Singleton<__ESL_esltest_debug_group>::instance();
  // 0x23 is 0x20 + 0x02 + 0x01: group name, tick time and thread id, the three fields the pattern
  // below expects in front of the message.
  EXPECT_EQ(group->settings(), settings(true, 1, 0x23));
  group->print(0, "zero %d\n", 0);
  group->print(1, "one\n");
  group->print(2, "two\n");
  const std::string text = out.text();
  const std::regex line(R"(\{0x[0-9a-f]{3,}\} \[\d+\.\d{3}\] \[esltest\] (zero 0|one)\n)");
  std::smatch m;
  std::string rest = text;
  int count = 0;
  // Searches instead of matching the whole text, because the captured output may hold other
  // messages too.
  while (std::regex_search(rest, m, line)) {
    ++count;
    // The match points into rest, so it must not be used again after this assignment until the
    // next search fills it.
    rest = m.suffix();
  }
  EXPECT_EQ(count, 2) << text;
  // Level 2 is above the default maximum of 1.
  EXPECT_EQ(text.find("two"), std::string::npos);
}

TEST_F(DebugTest, SectionReplacesAllThreeSettings) {
  // These groups exist before the configuration is loaded, so the reload has to reach groups that
  // are already registered.
  ESL_Debug_Group xrpc("t_only_level");
  ESL_Debug_Group empty("t_empty");
  ESL_Debug_Group full("t_full");
  configure(std::string(kCaptureDevice) +
            "[t_only_level]\nmax_level=3\n"
            "[t_empty]\n"
            "[t_full]\nenabled = 1 \nmax_level= 4\nprint_tid=1\nprint_tname=1\nprint_gname=1\n"
            "print_ms_time=1\nprint_time=1\nprint_level=1\n");
  // One key is enough to replace everything: with only max_level given, enabled becomes false and
  // the flags 0 instead of keeping their defaults. A section without keys changes nothing, as the
  // next check shows.
  EXPECT_EQ(xrpc.settings(), settings(false, 3, 0));
  EXPECT_EQ(empty.settings(), settings(true, 1, 0x23));
  // All six print keys are set: 0x01 + 0x02 + 0x08 + 0x10 + 0x20 + 0x40 = 0x7b. The spaces around
  // "=" and after the value do no harm.
  EXPECT_EQ(full.settings(), settings(true, 4, 0x7b));
  EXPECT_TRUE(full.enabled(4));
  EXPECT_FALSE(full.enabled(5));
  // Level 0 is within the maximum of 3, but a group that is switched off refuses every level.
  EXPECT_FALSE(xrpc.enabled(0));
}

TEST_F(DebugTest, PendingSettingsGoToGroupsCreatedLater) {
  configure(std::string(kCaptureDevice) + "[t_later]\nenabled=1\nmax_level=2\nprint_level=1\n");
  ESL_Debug_Settings s;
  // The section can be queried before any group of that name exists.
  ASSERT_TRUE(ESL_Debug_Manager::instance().get_group_config("t_later", s));
  EXPECT_EQ(s, settings(true, 2, 0x08));
  {
    ESL_Debug_Group first("t_later");
    ESL_Debug_Group second("t_later");
    EXPECT_EQ(first.settings(), settings(true, 2, 0x08));
    EXPECT_EQ(second.settings(), settings(true, 1, 0x23)) << "the entry was taken by the first";
    first.print(2, "msg\n");
    EXPECT_EQ(lines(), (std::vector<std::string>{"2 msg\n"}));
  }
  EXPECT_FALSE(ESL_Debug_Manager::instance().get_group_config("t_later", s))
      << "destroyed groups are forgotten";
}

TEST_F(DebugTest, SetAndGetGroupConfig) {
  configure(kCaptureDevice);
  auto& m = ESL_Debug_Manager::instance();
  ESL_Debug_Settings s;
  // The last argument decides about unknown names: false refuses them and stores nothing, true
  // keeps the settings for a group created later.
  EXPECT_FALSE(m.set_group_config("t_unknown", settings(true, 7, 0), false));
  EXPECT_FALSE(m.get_group_config("t_unknown", s));

  EXPECT_TRUE(m.set_group_config("t_created", settings(true, 7, 0), true));
  ESL_Debug_Group created("t_created");
  EXPECT_EQ(created.settings(), settings(true, 7, 0));

  ESL_Debug_Group live("t_live");
  EXPECT_TRUE(m.set_group_config("t_live", settings(false, 5, 0x20), false));
  EXPECT_EQ(live.settings(), settings(false, 5, 0x20)) << "a registered group changes at once";
  ASSERT_TRUE(m.get_group_config("t_live", s));
  EXPECT_EQ(s, settings(false, 5, 0x20));
  EXPECT_FALSE(m.get_group_config("T_LIVE", s)) << "names are case-sensitive";
}

TEST_F(DebugTest, NamesAndWriteConfig) {
  configure(std::string(kCaptureDevice) + "global_time=1\n[t_pending]\nenabled=1\nmax_level=2\n");
  // 0x48 is 0x40 + 0x08, which write_config must turn into print_time = 1 and print_level = 1.
  ESL_Debug_Group g("t_written", true, 3, 0x48);
  ESL_String_Vector names;
  ESL_Debug_Manager::instance().get_names(names);
  // Only a lower bound, since other groups in the program may be registered as well.
  ASSERT_GE(names.size(), 2u);
  // The name still waiting for its group comes first. The file check below depends on the same
  // order, with t_pending directly after the manager's section.
  EXPECT_STREQ(names.at(0).c_str(), "t_pending");
  EXPECT_NE(names.find("t_written"), -1);

  const std::string path = temp_path("written");
  std::FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  ESL_Debug_Manager::instance().write_config(f);
  std::fclose(f);
  const std::string text = read_file(path);
  std::remove(path.c_str());
  // With a start position of 0, rfind can match only at the beginning, so this tests the prefix of
  // the file without searching the rest.
  EXPECT_EQ(text.rfind("[Debug_Manager]\nenabled = 1\nlog_device = capture\nglobal_time = 1\n\n"
                       "[t_pending]\nenabled = 1\nmax_level = 2\nprint_tid = 0\nprint_tname = 0\n"
                       "print_gname = 0\nprint_ms_time = 0\nprint_time = 0\nprint_level = 0\n\n",
                       0),
            0u)
      << text;
  EXPECT_NE(text.find("[t_written]\nenabled = 1\nmax_level = 3\nprint_tid = 0\nprint_tname = 0\n"
                      "print_gname = 0\nprint_ms_time = 0\nprint_time = 1\nprint_level = 1\n\n"),
            std::string::npos)
      << text;
}

TEST_F(DebugTest, PrefixFields) {
  configure(kCaptureDevice);
  // Each row gives a flag set and the full line it must produce. 0x01 is the thread id, 0x02 the
  // tick time, 0x08 the level, 0x10 the thread name, 0x20 the group name and 0x40 the calendar
  // time. Name and id share one pair of braces; the thread has no name here, so 0x10 alone gives
  // "{}" and 0x11 starts with a comma.
  struct Case {
    std::uint32_t flags;
    const char* pattern;
  } cases[] = {
      {0x00, R"(x\n)"},
      {0x10, R"(\{\} x\n)"},
      {0x01, R"(\{0x[0-9a-f]{3,}\} x\n)"},
      {0x11, R"(\{, 0x[0-9a-f]{3,}\} x\n)"},
      {0x02, R"(\[\d+\.\d{3}\] x\n)"},
      {0x40, R"(\[(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \d\d \d\d:\d\d:\d\d\.000\] x\n)"},
      {0x42, R"(\[\d+\.\d{3}\] x\n)"},  // the tick time wins
      {0x08, R"(1 x\n)"},
      {0x20, R"(\[t_prefix\] x\n)"},
      {0x7b, R"(\{, 0x[0-9a-f]{3,}\} \[\d+\.\d{3}\] 1 \[t_prefix\] x\n)"},
  };
  ESL_Debug_Group g("t_prefix");
  for (const Case& c : cases) {
    // Changes the live group, so one group serves all rows and the next print already uses the new
    // flags.
    g.set_settings(settings(true, 1, c.flags));
    g.print(1, "x\n");
    const auto l = lines();
    ASSERT_FALSE(l.empty());
    // The whole line has to match, so an extra field fails the row as well as a missing one. Lines
    // pile up over the loop, hence the look at the last one only.
    EXPECT_TRUE(std::regex_match(l.back(), std::regex(c.pattern)))
        << std::hex << c.flags << ": '" << l.back() << "'";
  }
}

TEST_F(DebugTest, ThreadIdIsTheCallersKernelId) {
  configure(kCaptureDevice);
  ESL_Debug_Group g("t_tid", true, 1, 0x11);
  g.print(1, "x\n");
  char expected[64];
  // The id is padded to at least three hex digits: 0x2a is written as 0x02a. That is why the
  // patterns in this file ask for three or more.
  std::snprintf(expected, sizeof(expected), "{, 0x%03x} x\n", velm::platform::current_thread_id());
  ASSERT_EQ(lines().size(), 1u);
  EXPECT_EQ(lines()[0], expected);
}

TEST_F(DebugTest, LongPrefixIsCut) {
  configure(kCaptureDevice);
  static const std::string name(200, 'n');
  ESL_Debug_Group g(name.c_str(), true, 1, 0x20);
  g.print(1, "|tail\n");
  ASSERT_EQ(lines().size(), 1u);
  // The prefix ends after 98 characters, the bracket and 97 of the 200 letters. The closing
  // bracket and space are lost, but the message follows uncut.
  EXPECT_EQ(lines()[0], "[" + std::string(97, 'n') + "|tail\n");
}

TEST_F(DebugTest, AlwaysVariantsSkipTheCheck) {
  configure(kCaptureDevice);
  ESL_Debug_Group g("t_always", false, 0, 0);
  g.print(0, "dropped\n");
  g.dump(0, "ab", 2, "dropped\n");
  g.print_always(5, "kept\n");
  g.dump_always(5, "ab", 2, "dump\n");
  // Two entries only: the checked calls leave no line at all, not even an empty one, and a dump's
  // heading and rows form a single entry.
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         "kept\n", "dump\n   0000: 61 62 " + std::string(44, ' ') + "ab\n"}));
}

TEST_F(DebugTest, HexDumpLayout) {
  configure(kCaptureDevice);
  ESL_Debug_Group g("t_dump", true, 1, 0);
  g.dump(1, "AB\n", 3, "head %d\n", 3);
  unsigned char bytes[17];
  for (int i = 0; i < 17; ++i) bytes[i] = static_cast<unsigned char>(0x30 + i);
  // Outside printable ASCII, so the text column shows a dot. As the 17th byte it also forces a
  // second row, at offset 0010.
  bytes[16] = 0xff;
  g.dump(1, bytes, sizeof(bytes), "%s", "");
  const auto l = lines();
  ASSERT_EQ(l.size(), 2u);
  // Every byte takes three columns and the text column starts two further on. Three bytes leave 13
  // * 3 + 2 = 41 spaces, and the single byte in the second row of the next dump leaves 15 * 3 + 2
  // = 47.
  EXPECT_EQ(l[0], "head 3\n   0000: 41 42 0A " + std::string(41, ' ') + "AB.\n");
  EXPECT_EQ(l[1],
            "   0000: 30 31 32 33 34 35 36 37-38 39 3A 3B 3C 3D 3E 3F   0123456789:;<=>?\n"
            "   0010: FF " + std::string(47, ' ') + ".\n");
}

TEST_F(DebugTest, DisabledDeviceWritesNothing) {
  configure("[Debug_Manager]\nlog_device=capture\nenabled=0\n");
  ESL_Debug_Group g("t_off");
  // The group itself would let level 0 through with its default settings; the manager's enabled=0
  // is what stops the line.
  g.print(0, "x\n");
  EXPECT_TRUE(lines().empty());
}

TEST_F(DebugTest, FileDeviceAndUnopenableFile) {
  const std::string log = temp_path("log") + ".txt";
  files_.push_back(log);
  configure("[Debug_Manager]\nlog_device=" + log + "\nenabled=1\n");
  ESL_Debug_Group g("t_file", true, 1, 0x20);
  g.print(1, "to file\n");
  ESL_Debug_Manager::instance().reload(temp_path("none").c_str());  // closes the file
  EXPECT_EQ(read_file(log), "[t_file] to file\n");

  // The directory is never created, so the log file cannot be opened.
  configure("[Debug_Manager]\nlog_device=" + temp_path("nodir") + "/sub/x.log\nenabled=1\n");
  g.print(1, "nowhere\n");  // discarded without error
  EXPECT_TRUE(lines().empty());
}

TEST_F(DebugTest, ClosedDeviceIsRecreatedOncePerLine) {
  configure(kCaptureDevice);
  ESL_Debug_Group g("t_reopen", true, 1, 0);
  auto break_devices = [](bool new_ones_fail) {
    std::lock_guard<std::mutex> l(g_capture.mutex);
    g_capture.broken_upto = g_capture.created;  // existing devices lost their output
    g_capture.fail_open = new_ones_fail;
  };

  break_devices(false);
  // The manager finds device 1 closed, closes it and creates device 2, whose serial is above
  // broken_upto. The line that met the closed device is not lost.
  g.print(1, "a\n");
  {
    std::lock_guard<std::mutex> l(g_capture.mutex);
    EXPECT_EQ(g_capture.closed, 1);
    EXPECT_EQ(g_capture.created, 2);
  }
  EXPECT_EQ(lines(), (std::vector<std::string>{"a\n"})) << "written to the new device";

  break_devices(true);
  // Device 3 is created but does not open. The count of 3 shows that a single replacement is tried
  // for the line, which is then dropped.
  g.print(1, "b\n");
  {
    std::lock_guard<std::mutex> l(g_capture.mutex);
    EXPECT_EQ(g_capture.closed, 2);
    EXPECT_EQ(g_capture.created, 3);
    g_capture.fail_open = false;
  }
  // A new device could open again by now, yet the line is still dropped, because the failed
  // replacement left output switched off.
  g.print(1, "c\n");
  EXPECT_EQ(lines(), (std::vector<std::string>{"a\n"})) << "a device that cannot open is switched off";
}

TEST_F(DebugTest, LinesOfThreadsNeverMix) {
  configure(kCaptureDevice);
  ESL_Debug_Group g("t_threads", true, 1, 0x01);
  constexpr int kThreads = 4;
  constexpr int kLines = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value since the loop goes on changing it; g may be captured by reference
    // because all threads are joined before it goes out of scope.
    threads.emplace_back([&g, t] {
      for (int i = 0; i < kLines; ++i) g.print(1, "thread %d line %d end\n", t, i);
    });
  }
  ESL_Debug_Group other("t_threads_other");  // registration races with the printing
  for (auto& th : threads) th.join();
  const auto l = lines();
  // 4 * 200 = 800 entries: no line is lost, split or merged. The pattern then checks that each
  // entry is whole.
  ASSERT_EQ(l.size(), static_cast<std::size_t>(kThreads * kLines));
  const std::regex line(R"(\{0x[0-9a-f]{3,}\} thread \d line \d+ end\n)");
  for (const std::string& s : l) ASSERT_TRUE(std::regex_match(s, line)) << s;
}

TEST_F(DebugTest, DestroyedGroupLeavesNoGap) {
  configure(kCaptureDevice);
  // Allocated on the heap so that it can be destroyed before b, which was registered after it.
  auto* a = new ESL_Debug_Group("t_gap_a");
  ESL_Debug_Group b("t_gap_b");
  const std::size_t before = ESL_Debug_Manager::instance().group_count();
  delete a;
  EXPECT_EQ(ESL_Debug_Manager::instance().group_count(), before - 1);
  ESL_Debug_Settings s;
  EXPECT_TRUE(ESL_Debug_Manager::instance().get_group_config("t_gap_b", s));
  // Reading and changing t_gap_b after the removal shows that the later group is still found by
  // name and that the change reaches b itself.
  EXPECT_TRUE(ESL_Debug_Manager::instance().set_group_config("t_gap_b", settings(true, 9, 0), false));
  EXPECT_EQ(b.settings().max_level, 9);
}

TEST(DebugManager, BuiltinDeviceNames) {
  for (const char* n : {"os_debug", "stdout", "stderr"}) EXPECT_TRUE(ESL_Debug_Manager::is_builtin_device(n));
  // The comparison is exact: other case, a trailing space or an empty name do not count as built
  // in.
  for (const char* n : {"OS_DEBUG", "stdout ", "", "file.log"})
    EXPECT_FALSE(ESL_Debug_Manager::is_builtin_device(n)) << n;
}

TEST(DebugManager, ConfigurationFileIsExecutablePlusIni) {
  // The suffix is appended to the full path of the executable, so /opt/app gives /opt/app.ini.
  EXPECT_EQ(std::string(ESL_Debug_Manager::config_file_name().c_str()),
            velm::platform::executable_path() + ".ini");
}
