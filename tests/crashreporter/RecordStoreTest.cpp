// The shared-memory record store, agent records, queue payloads, the named events and who may
// open the meeting points.
#include "CrashTestSupport.h"
#include "agent/AgentRecord.h"
#include "agent/CrashNames.h"
#include "agent/NamedEvent.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

using namespace crashrep;

namespace {
ByteBuffer bytes(const std::string& s) { return ByteBuffer(s.begin(), s.end()); }
ByteBuffer filled(int n, char c) { return ByteBuffer(std::size_t(n), static_cast<unsigned char>(c)); }

class StoreTest : public ::testing::Test {
protected:
  void SetUp() override {
    ::shm_unlink(sharedMemoryName("StoreTestBlock").c_str());
    ASSERT_TRUE(block.create(kBlockSize));
  }
  void TearDown() override {
    block.detach();
    ::shm_unlink(sharedMemoryName("StoreTestBlock").c_str());
  }
  std::vector<ByteBuffer> all() {
    std::vector<ByteBuffer> out;
    for (int i = 0; i < block.recordCount(); ++i) out.push_back(block.recordAt(i));
    return out;
  }
  bool tailIsZero() {
    BlockLock l(block);
    block.recordCountUnlocked();
    for (int i = block.endOffset(); i < block.size(); ++i)
      if (block.data()[i] != 0) return false;
    return true;
  }
  bool append(const ByteBuffer& b) {
    BlockLock l(block);
    return l && block.appendRecord(b);
  }
  SharedMemoryImpl block{"StoreTestBlock"};
};
}  // namespace

TEST_F(StoreTest, EmptyBlockHasNoRecords) {
  EXPECT_EQ(block.recordCount(), 0);
  EXPECT_TRUE(block.popFront().empty());
  BlockLock l(block);
  EXPECT_EQ(block.indexOfRecord(bytes("x")), -1);
}

TEST_F(StoreTest, RecordsOfEverySizeKeepTheirOrderThroughRemovals) {
  const std::vector<ByteBuffer> records = {bytes("first"), filled(256, 'a'), filled(512, 'b'), bytes("middle"),
                                           bytes("last")};
  for (const auto& r : records) ASSERT_TRUE(append(r));
  EXPECT_EQ(all(), records);
  // Layout: little-endian length, then the bytes.
  EXPECT_EQ(std::memcmp(block.data(), "\x05\x00\x00\x00" "first", 9), 0);

  EXPECT_TRUE(block.removeRecord(filled(256, 'a')));    // second
  EXPECT_TRUE(block.removeRecord(bytes("last")));       // last
  EXPECT_FALSE(block.removeRecord(bytes("missing")));
  EXPECT_EQ(all(), (std::vector<ByteBuffer>{bytes("first"), filled(512, 'b'), bytes("middle")}));
  EXPECT_TRUE(tailIsZero());
  EXPECT_EQ(block.popFront(), bytes("first"));
  EXPECT_EQ(all(), (std::vector<ByteBuffer>{filled(512, 'b'), bytes("middle")}));
  EXPECT_TRUE(tailIsZero());
}

TEST_F(StoreTest, ARecordNeedingExactlyTheRoomLeftFitsAndOneByteMoreIsRefused) {
  ASSERT_TRUE(append(filled(1000, 'x')));
  const int left = block.size() - (4 + 1000);
  std::vector<unsigned char> before(block.data(), block.data() + block.size());
  EXPECT_FALSE(append(filled(left - 4 + 1, 'y')));
  EXPECT_TRUE(std::equal(before.begin(), before.end(), block.data()));
  EXPECT_TRUE(append(filled(left - 4, 'y')));
  EXPECT_EQ(block.recordCount(), 2);
  EXPECT_EQ(block.recordAt(1).size(), std::size_t(left - 4));
  EXPECT_FALSE(append(bytes("z")));
}

TEST_F(StoreTest, ADamagedLengthEndsTheDataWithoutLeavingTheBlock) {
  ASSERT_TRUE(append(bytes("good")));
  const unsigned char bad[4] = {0xff, 0xff, 0x00, 0x00};  // longer than the block
  std::memcpy(block.data() + 8, bad, 4);
  EXPECT_EQ(block.recordCount(), 1);
  EXPECT_EQ(block.recordAt(1), ByteBuffer{});
}

TEST_F(StoreTest, AnotherAttachmentSeesRecordsAndPlacesItsCursorBehindThem) {
  ASSERT_TRUE(append(bytes("one")));
  ASSERT_TRUE(append(bytes("two")));
  SharedMemoryImpl other("StoreTestBlock");
  createOrAttach(other);
  ASSERT_TRUE(other.isAttached());
  EXPECT_EQ(other.endOffset(), 14);
  EXPECT_EQ(other.recordCount(), 2);
  {
    BlockLock l(other);
    ASSERT_TRUE(other.appendRecord(bytes("three")));
  }
  EXPECT_EQ(all().back(), bytes("three"));
}

// The block's name lives while a handle has it: the last one to detach removes it, so runs leave
// no blocks behind.
TEST_F(StoreTest, TheLastHandleToDetachRemovesTheName) {
  const std::string name = sharedMemoryName("StoreTestBlock");
  auto named = [&] {
    const int fd = ::shm_open(name.c_str(), O_RDONLY, 0);
    if (fd >= 0) ::close(fd);
    return fd >= 0;
  };
  SharedMemoryImpl other("StoreTestBlock");
  createOrAttach(other);
  ASSERT_TRUE(other.isAttached());
  block.detach();
  EXPECT_TRUE(named());  // the other handle still has it
  ASSERT_TRUE(block.attach());
  other.detach();
  EXPECT_TRUE(named());
  block.detach();
  EXPECT_FALSE(named());
}

TEST_F(StoreTest, TheLockIsExclusiveAcrossProcessesAndFreedWhenItsHolderDies) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    SharedMemoryImpl mine("StoreTestBlock");
    if (!mine.attach() || !mine.lock()) ::_exit(1);
    (void)!::write(ready[1], "x", 1);
    ::pause();  // dies holding the lock
    ::_exit(0);
  }
  char c;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  EXPECT_FALSE(SharedMemoryImpl::lockFd(block.nativeHandle(), 50));
  EXPECT_EQ(block.recordCount(), 0);  // neutral result when the lock cannot be taken
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_TRUE(block.lock());
  block.unlock();
  ::close(ready[0]);
  ::close(ready[1]);
}

TEST(SharedMemoryRights, BlocksAreTheUsersOnly) {
  SharedMemoryImpl queue(kDataMemoryKey);
  createOrAttach(queue);
  ASSERT_TRUE(queue.isAttached());
  struct stat st{};
  ASSERT_EQ(::fstat(queue.nativeHandle(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_uid, ::geteuid());
  EXPECT_NE(queue.nativeName().find("." + std::to_string(::getuid()) + "."), std::string::npos);

  if (::geteuid() != 0) GTEST_SKIP() << "no second user to try with";
  // Another user's process can neither open the block nor plant one under its name.
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(10);
    const int fd = ::shm_open(queue.nativeName().c_str(), O_RDONLY, 0);
    ::_exit(fd < 0 && errno == EACCES ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(SharedMemoryRights, ABlockOpenToOthersIsNotAttached) {
  const std::string name = sharedMemoryName("LooseBlock");
  ::shm_unlink(name.c_str());
  const int fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::fchmod(fd, 0666), 0);
  ASSERT_EQ(::ftruncate(fd, kBlockSize), 0);
  ::close(fd);
  SharedMemoryImpl block("LooseBlock");
  velm::platform::Debug_Output_Capture capture;
  createOrAttach(block);
  EXPECT_FALSE(block.isAttached());
  EXPECT_TRUE(capture.contains("unable to create/attach data memory"));
  EXPECT_EQ(block.recordCount(), 0);
  ::shm_unlink(name.c_str());
}

// ---- agent records ----

TEST(AgentRecords, TextFormRoundTripsAndHasTheFixedLineOrder) {
  AgentRecord r;
  r.name = "VelmAdmin";
  r.appId = "VELMADMIN";
  r.supportEmail = "s@v.example";
  r.restartPid = 77;
  r.restartPath = "/opt/velm/VelmAdmin";
  r.files = {"/logs", "/more/a.txt"};
  r.zipPrefix = "admin";
  r.zipFolder = "/tmp/z";
  r.pid = 1234;
  r.crashPrompt = "crash?";
  r.hangPrompt = "hang?";
  const ByteBuffer b = serializeAgentRecord(r);
  EXPECT_EQ(std::string(b.begin(), b.end()),
            "VelmAdmin\nVELMADMIN\n1234\ns@v.example\n77\n/opt/velm/VelmAdmin\ncrash?\nhang?\n/logs\n/more/a.txt\n\n/tmp/z\nadmin\n");
  EXPECT_EQ(parseAgentRecord(b), r);

  r.files.clear();
  const ByteBuffer e = serializeAgentRecord(r);
  EXPECT_NE(std::string(e.begin(), e.end()).find("hang?\n\n/tmp/z\n"), std::string::npos);
  EXPECT_EQ(parseAgentRecord(e), r);
}

TEST(AgentRecords, ParsingToleratesCrLfMissingLinesAndBadNumbers) {
  const AgentRecord r = parseAgentRecord(bytes("App\r\nKESTO\r\n12x\r\nmail\r\n"));
  EXPECT_EQ(r.name, "App");
  EXPECT_EQ(r.appId, "KESTO");
  EXPECT_EQ(r.pid, 0);
  EXPECT_EQ(r.supportEmail, "mail");
  EXPECT_TRUE(r.files.empty());
  EXPECT_EQ(r.zipPrefix, "");
}

TEST(AgentRecords, PayloadsAndApplicationIds) {
  EXPECT_EQ(makePidPayload(4711), bytes("4711\n"));
  EXPECT_EQ(parsePidPayload(bytes("4711\n")), 4711);
  EXPECT_EQ(parsePidPayload(bytes("abc\n")), 0);
  EXPECT_EQ(parsePidPayload({}), 0);
  const char* names[] = {"VelmIE", "TOMBRA", "KESTO", "MIRRA", "DUNO", "SALTO", "VELMADMIN", "BRIVA", "VORSK"};
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(appIdToText(i), names[i]);
    EXPECT_EQ(appIdFromText(names[i]), i);
  }
  EXPECT_EQ(appIdToText(9), "");
  EXPECT_EQ(appIdFromText("velmadmin"), 0);
}

TEST(AgentRecords, UserRequestRecordFillsPrompts) {
  const AgentRecord r = makeUserRequestRecord("App", 42, 9, "m", "", {"/a"}, "p", "/z", "", "");
  EXPECT_EQ(r.appId, "");
  EXPECT_EQ(r.crashPrompt, "App  experienced a problem. Do you wish to send logs to Vedavo?");
  EXPECT_EQ(r.hangPrompt, r.crashPrompt);
  EXPECT_EQ(r.restartPid, 0);
  const AgentRecord q = makeUserRequestRecord("App", 6, 9, "m", "", {}, "p", "/z", "c", "");
  EXPECT_EQ(q.appId, "VELMADMIN");
  EXPECT_EQ(q.hangPrompt, "c");
}

TEST_F(StoreTest, FindAgentByPidTakesTheFirstOfSeveral) {
  AgentRecord a;
  a.name = "first";
  a.pid = 5;
  AgentRecord b = a;
  b.name = "second";
  AgentRecord c = a;
  c.name = "other";
  c.pid = 6;
  for (const auto& r : {c, a, b}) ASSERT_TRUE(append(serializeAgentRecord(r)));
  EXPECT_EQ(findAgentByPid(block, 5).name, "first");
  EXPECT_EQ(findAgentByPid(block, 6).name, "other");
  EXPECT_EQ(findAgentByPid(block, 0).name, "");
}

// ---- named events ----

TEST(NamedEvents, SetsCollapseIntoOneWakeUpAndNeedAHolder) {
  NamedEvent e;
  ASSERT_TRUE(e.create("TestEvent"));
  struct stat st{};
  ASSERT_EQ(::stat(eventPath("TestEvent").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_FALSE(e.take());
  NamedEvent other;
  ASSERT_TRUE(other.open("TestEvent"));
  EXPECT_TRUE(other.set());
  EXPECT_TRUE(NamedEvent::setPath(eventPath("TestEvent").c_str()));
  EXPECT_TRUE(e.wait(1000));
  EXPECT_FALSE(e.wait(0));
  NamedEvent missing;
  EXPECT_FALSE(missing.open("NoSuchEvent"));
  EXPECT_FALSE(missing.set());
}
