// The administration log: datagram decoding, file naming, the start line, id gaps, rotation, and
// the per-user log folder.
#include "TempFolder.h"
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "uilib/Admin_Log.h"
#include "uilib/VelmUILibA.h"
#include "ScopedEnv.h"

namespace fs = std::filesystem;

namespace {

// 2024-03-05 14:07:09 UTC
constexpr std::uint32_t kTime = 1709647629;

// The header is six 32-bit words in network byte order, 24 bytes in all, followed by the text.
// With the text "a\n" and its NUL the datagram is 27 bytes long. Passing false for `terminate`
// leaves the NUL out, for the cases where the receiver has to find the end by the length.
std::string datagram(std::uint32_t id, std::int32_t app, std::uint32_t seconds,
                     std::uint32_t micros, std::int32_t level, const std::string& text,
                     bool terminate = true) {
  std::string d;
  // The signed values are cast so that app -1 travels as the word 0xFFFFFFFF. The sixth word is
  // zero in every datagram built here.
  for (std::uint32_t w : {id, std::uint32_t(app), seconds, micros, std::uint32_t(level), 0u}) {
    std::uint32_t be = htonl(w);
    d.append(reinterpret_cast<const char*>(&be), 4);
  }
  d += text;
  if (terminate) d += '\0';
  return d;
}

// A file that cannot be opened gives an empty string, just as an empty file does, so a test that
// expects "" needs names() to show that the file exists.
std::string read(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Directory iteration has no defined order, so the names are sorted to allow comparison with a
// fixed list.
std::vector<std::string> names(const std::string& dir) {
  std::vector<std::string> n;
  for (auto& e : fs::directory_iterator(dir)) n.push_back(e.path().filename().string());
  std::sort(n.begin(), n.end());
  return n;
}

// The library is started once before the first test and ended after the last. Registration happens
// during static initialisation, before the tests run, and googletest takes ownership of the
// object.
class Library_Environment : public ::testing::Environment {
 public:
  void SetUp() override { ADLL_Init(); }
  void TearDown() override { ADLL_Fini(); }
};
::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new Library_Environment);

// One hour later than the messages' own stamp, so a rotated file's name shows which clock it came
// from: 15-07-09 is the rotation clock, 14-07-09 would be the message.
std::time_t fixed_now() { return std::time_t(kTime + 3600); }  // 15:07:09

class AdminLog : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // mkdtemp writes the final name over the X characters, so it needs a writable buffer and not a
    // literal.
    std::string t_template = TempTemplate("uilib-adminlog-XXXXXX");
    char* t = t_template.data();
    dir_ = ::mkdtemp(t);
    // The log classes and the tests append file names directly to this path, so the slash has to
    // be part of it.
    dir_ += "/";
    Admin_Log_File::set_rotation_clock(&fixed_now);
  }
  // The rotation clock is set through a static member and would outlive this fixture, so it is
  // reset here. The error_code overload keeps a failed removal from throwing.
  void TearDown() override {
    Admin_Log_File::set_rotation_clock(nullptr);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // The text is laid into a larger buffer filled with 'x', as a reused receive buffer would hold
  // old bytes. Any read past the length given to dispatch() then shows up as 'x' in the log. The
  // length is capped at datagram_size, however long the input.
  bool send(Admin_Log_Dispatcher& d, const std::string& bytes) {
    std::vector<char> buffer(Admin_Log_Dispatcher::datagram_size + 1, 'x');
    std::memcpy(buffer.data(), bytes.data(), std::min(bytes.size(), buffer.size()));
    return d.dispatch(buffer.data(), std::min(bytes.size(), Admin_Log_Dispatcher::datagram_size));
  }
  std::string dir_;
};

}  // namespace

// An application's file is made by its first message: file(10) is null before it. The start line
// takes that message's stamp. 123456 microseconds are 123 milliseconds, printed with four digits
// as 0123.
TEST_F(AdminLog, FirstMessageCreatesFileWithStartLine) {
  Admin_Log_Dispatcher d(dir_);
  EXPECT_EQ(d.file(10), nullptr);
  ASSERT_TRUE(send(d, datagram(1, 10, kTime, 123456, 2, "hello\n")));
  ASSERT_NE(d.file(10), nullptr);
  EXPECT_EQ(d.file(10)->path(), dir_ + "DataManager.zlog");
  EXPECT_EQ(read(dir_ + "DataManager.zlog"),
            "Mar 05 14:07:09:0123 - Admin UI started\n"
            "Mar 05 14:07:09:0123 - 2 - hello\n");
  struct stat st{};
  ASSERT_EQ(::stat((dir_ + "DataManager.zlog").c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions: read and write for the owner,
  // nothing for others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The first id sets the count, so starting at 5 is no gap. After 5 the id 7 brings the note, and
// counting goes on from 7, so 8 passes without one.
TEST_F(AdminLog, IdGapIsNotedAndMessageKept) {
  Admin_Log_Dispatcher d(dir_);
  ASSERT_TRUE(send(d, datagram(5, 0, kTime, 0, 1, "a\n")));
  ASSERT_TRUE(send(d, datagram(7, 0, kTime + 1, 0, 1, "b\n")));
  ASSERT_TRUE(send(d, datagram(8, 0, kTime + 2, 0, 1, "c\n")));
  EXPECT_EQ(read(dir_ + "SC.zlog"),
            "Mar 05 14:07:09:0000 - Admin UI started\n"
            "Mar 05 14:07:09:0000 - 1 - a\n"
            "Invalid id 7; 6 was expected\n"
            "Mar 05 14:07:10:0000 - 1 - b\n"
            "Mar 05 14:07:11:0000 - 1 - c\n");
  EXPECT_EQ(d.file(0)->last_id(), 8u);
}

// The third case is cut to 23 bytes, one less than the 24-byte header.
TEST_F(AdminLog, BadDatagramsAreDropped) {
  Admin_Log_Dispatcher d(dir_);
  struct Case {
    std::string bytes;
    const char* why;
  } cases[] = {
      {datagram(1, 72, kTime, 0, 1, "x\n"), "app 72"},
      {datagram(1, -1, kTime, 0, 1, "x\n"), "app -1"},
      {datagram(1, 0, kTime, 0, 1, "").substr(0, 23), "short"},
  };
  for (const Case& c : cases) EXPECT_FALSE(send(d, c.bytes)) << c.why;
  // A dropped datagram must not even create a file.
  EXPECT_TRUE(names(dir_).empty());
}

TEST_F(AdminLog, TextIsCutAtItsEnd) {
  Admin_Log_Dispatcher d(dir_);
  // No NUL and longer than the text area: cut at byte 1223.
  ASSERT_TRUE(send(d, datagram(1, 1, kTime, 0, 1, std::string(1400, 'L'), false)));
  // No NUL, short: the stale bytes after the datagram are not read.
  ASSERT_TRUE(send(d, datagram(2, 1, kTime, 0, 1, "short", false)));
  std::string text = read(dir_ + "TDM.zlog");
  // The cut at byte 1223 less the 24 header bytes leaves 1199 letters. The newline was cut off
  // with the rest, so the next message's "Mar" follows directly.
  EXPECT_NE(text.find(" - 1 - " + std::string(1223 - 24, 'L') + "Mar"), std::string::npos);
  // A run of 1200 letters would mean that one byte too many was kept.
  EXPECT_EQ(text.find(std::string(1223 - 23, 'L')), std::string::npos);
  // The log ends with the text itself; an 'x' after it would come from the filling in send().
  EXPECT_EQ(text.substr(text.size() - 6), " short");
}

TEST_F(AdminLog, RotationNamesKeepsAndStartsFreshFile) {
  const std::string path = dir_ + "SC.zlog";
  Admin_Log_File f(path, 100);
  f.write(1, kTime, 0, 1, (std::string(120, 'a') + "\n").c_str(), true);
  // Rotated right after the write that crossed the limit.
  EXPECT_EQ(names(dir_), (std::vector<std::string>{"SC.zlog", "SC_2024-03-05__15-07-09.zlog"}));
  // After a rotation the new file exists but is empty. The start line belongs to a write whose
  // last argument is true, so the next write adds just its own 32 bytes and stays under the limit.
  EXPECT_EQ(read(path), "");
  f.write(2, kTime, 0, 1, "next\n", false);
  EXPECT_EQ(read(path), "Mar 05 14:07:09:0000 - 1 - next\n");
  std::string old = read(dir_ + "SC_2024-03-05__15-07-09.zlog");
  EXPECT_EQ(old.rfind("Mar 05 14:07:09:0000 - Admin UI started\n", 0), 0u);

  // A second rotation within the same second keeps the first one.
  f.write(3, kTime, 0, 1, (std::string(120, 'b') + "\n").c_str(), false);
  // The fixed clock gives the same name again, so the second file gets the suffix _2 and does not
  // replace the first.
  EXPECT_EQ(names(dir_), (std::vector<std::string>{"SC.zlog", "SC_2024-03-05__15-07-09.zlog",
                                                   "SC_2024-03-05__15-07-09_2.zlog"}));
  EXPECT_EQ(read(dir_ + "SC_2024-03-05__15-07-09.zlog"), old);
}

// Every rotated file stays, whatever the number of rotations; other files are left alone.
TEST_F(AdminLog, RotatedFilesAreAllKept) {
  // This name shares the start "SC_" with the rotated files but has no date right after it. The
  // temporary stream closes at the end of the statement, so the content is on disk before the log
  // starts.
  std::ofstream(dir_ + "SC_Other_2024-01-01__00-00-00.zlog") << "x";
  std::ofstream(dir_ + "SC_2020-01-01__00-00-00.zlog") << "oldest";
  Admin_Log_File f(dir_ + "SC.zlog", 10);
  // Each line is longer than the limit of 10 bytes, so each of the 12 writes causes one rotation.
  for (std::uint32_t i = 1; i <= 12; ++i)
    f.write(i, kTime, 0, 1, (std::to_string(i) + std::string(20, '.') + "\n").c_str(), i == 1);
  std::vector<std::string> expected{"SC.zlog", "SC_2020-01-01__00-00-00.zlog", "SC_2024-03-05__15-07-09.zlog"};
  for (int n = 2; n <= 12; ++n) expected.push_back("SC_2024-03-05__15-07-09_" + std::to_string(n) + ".zlog");
  expected.push_back("SC_Other_2024-01-01__00-00-00.zlog");
  std::vector<std::string> found = names(dir_);
  // By name "_10" comes before "_2", so the list built in number order has to be sorted before the
  // comparison.
  std::sort(expected.begin(), expected.end());
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, expected);
  EXPECT_EQ(read(dir_ + "SC_2020-01-01__00-00-00.zlog"), "oldest");
  EXPECT_NE(read(dir_ + "SC_2024-03-05__15-07-09.zlog").find("1...."), std::string::npos);
  EXPECT_NE(read(dir_ + "SC_2024-03-05__15-07-09_12.zlog").find("12...."), std::string::npos);
}

// The failed message leaves nothing behind: the next one, id 2, opens the file with a start line
// and brings no note about a gap.
TEST_F(AdminLog, UnwritableFolderIsReportedAndNextMessageTriesAgain) {
  Admin_Log_Dispatcher d(dir_ + "missing/");
  EXPECT_FALSE(send(d, datagram(1, 0, kTime, 0, 1, "a\n")));
  fs::create_directory(dir_ + "missing");
  EXPECT_TRUE(send(d, datagram(2, 0, kTime, 0, 1, "b\n")));
  EXPECT_EQ(read(dir_ + "missing/SC.zlog"),
            "Mar 05 14:07:09:0000 - Admin UI started\n"
            "Mar 05 14:07:09:0000 - 1 - b\n");
}

// With an empty or null folder the address names it, highest byte first: 0x7F000002 gives
// 127.0.0.2. A relative folder goes below the user's state folder, an absolute one is used as it
// is, and the result ends in a slash.
TEST_F(AdminLog, FolderIsPerUser) {
  std::string state = dir_ + "state";
  std::optional<ScopedEnv> state_env;
  state_env.emplace("XDG_STATE_HOME", state);
  EXPECT_EQ(admin_log_folder("", 0x7F000002u), state + "/Vedavo/VelmAdmin/Logs/127.0.0.2/");
  EXPECT_EQ(admin_log_folder(nullptr, 0x0A000001u), state + "/Vedavo/VelmAdmin/Logs/10.0.0.1/");
  EXPECT_EQ(admin_log_folder("Logs/sys", 0), state + "/Vedavo/VelmAdmin/Logs/sys/");
  EXPECT_EQ(admin_log_folder((dir_ + "abs/x/").c_str(), 0), dir_ + "abs/x/");
  // The call creates the folder as well as naming it.
  EXPECT_TRUE(fs::is_directory(state + "/Vedavo/VelmAdmin/Logs/127.0.0.2"));
  struct stat st{};
  ASSERT_EQ(::stat((state + "/Vedavo/VelmAdmin/Logs/sys").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Ends the environment override before TearDown removes the folder it points to.
  state_env.reset();
}
