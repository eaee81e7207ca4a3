// File exports against velmsim's file areas: portioned transfers in both directions with
// progress and cancel, names that try to leave their area, text mode, directories and listings,
// auto-attendant projects, prompts and ACD scripts.
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "FilesSupport.h"
#include "IPC_File_Info.h"
#include "IPC_File_List_io.h"
#include "sim/Sim_Control.h"
#include "sim/Sim_Files.h"
#include "uilib/files/FileExports.h"

using namespace files_test;

namespace {

// Area numbers, passed to the exports beside a remote name. A number alone does not name a folder:
// the file manager and the streamer each have their own folder for it, so IO_WAV_ on one holds
// other files than IO_WAV_ on the other.
constexpr std::int32_t IO_AA_USER_ = 5, IO_AA_SYS_ = 6, IO_WAV_ = 8, IO_LOG_ = 10, IO_TFTP_ = 14, IO_UI_ = 18,
                       IO_ACD_SCRIPT_ = 33;
// Application part of a folder lookup. FM_ transfers land under FM and WAV_ transfers under ST,
// while FM_DeleteDir and the AA_ project calls act on both, so their tests look in both places.
constexpr int FM = Sim_Files::kFileManager, ST = Sim_Files::kStreamer;

// Records the percentages a transfer reports and can stop it at a chosen report. One object serves
// one transfer, since the report count decides when to cancel.
struct Progress {
  std::vector<int> reports;
  int cancel_at = -1;  // report number (from 1) answered false
  // Static so that it can be passed as a plain function pointer; the Progress object travels
  // through the untyped data argument, which must therefore never be null when this callback is
  // used.
  static bool cb(std::int32_t percent, void* data) {
    auto* p = static_cast<Progress*>(data);
    p->reports.push_back(percent);
    // The report is stored before the comparison, so counting starts at 1: with cancel_at = 1 the
    // first call makes the size 1 and returns false. The default -1 equals no size and lets the
    // transfer run to its end.
    return static_cast<int>(p->reports.size()) != p->cancel_at;
  }
};

// The name callback receives a name and no user pointer, so the results have to go into a global.
// It only grows; a test that passes collect directly must clear it first.
std::vector<std::string> g_names;
void collect(const char* name) { g_names.emplace_back(name); }
// Same arrangement for the extended listing. Names and sizes are stored as values, so the entries
// can be compared after the callback has returned.
std::vector<std::pair<std::string, std::int64_t>> g_descrs;
void collect_descr(IPC_File_List_io::TFileDescr* d) { g_descrs.emplace_back(d->Name, d->Size); }

// Fixture of the tests here. Its helpers reach into the simulator's folders on disk, so a result
// is checked independently of the exports under test.
class Files : public Connected {
 protected:
  Files() : Connected(0x7F008401u) {}  // 127.0.132.1
  std::string area(int app, int a) { return sim().files().area_folder(app, a); }
  std::string remote(int app, int a, const std::string& name) { return area(app, a) + "/" + name; }
  // Places a file in an area without using the library. write_file creates missing parent folders,
  // so a name such as "logs/b.log" needs no directory call first.
  void put(int app, int a, const std::string& name, const std::string& data) { write_file(remote(app, a, name), data); }
  // Runs a listing export and returns what its callback collected, in the order it was called.
  // Comparing with a vector therefore checks the order as well, and an empty result means the
  // callback was not called.
  std::vector<std::string> list_names(void (*fn)(const char*, std::int32_t, FM_NameCallback), const char* dir,
                                      std::int32_t a) {
    g_names.clear();
    fn(dir, a, &collect);
    return g_names;
  }
};

}  // namespace

// ---- portioned transfers ------------------------------------------------------------------------

TEST_F(Files, RoundTripKeepsEveryByteAndReportsProgressPerPortion) {
  // Progress is the share sent so far, cut to a whole percent, after each portion of 131072 bytes.
  // For 300000 bytes: 131072 gives 43.69, so 43; 262144 gives 87.38, so 87; the short last portion
  // gives 100. 50 MiB makes exactly 400 portions, and an empty file makes none, hence no report.
  struct Case {
    std::size_t size;
    std::vector<int> progress;  // empty: not checked beyond its count
    std::size_t reports;
  } cases[] = {
      {0, {}, 0},
      {1, {100}, 1},
      {131072, {100}, 1},
      {300000, {43, 87, 100}, 3},
      {50u << 20, {}, 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const std::string name = "rt/" + std::to_string(c.size) + ".bin";
    const std::string src = local("src-" + std::to_string(c.size));
    // The size doubles as the seed, so every run sends the same bytes for a given case.
    write_file(src, random_bytes(c.size, static_cast<unsigned>(c.size)));
    // Repeated on each pass with the same name, so creating a directory that already exists has to
    // answer true.
    ASSERT_TRUE(FM_CreateDir_NoThrow("rt", IO_LOG_));
    Progress up;
    // The fourth argument, true, selects binary mode. With false, line ends would be converted and
    // the hashes of random data could differ.
    FM_Send(src.c_str(), name.c_str(), IO_LOG_, true, &Progress::cb, &up);
    EXPECT_TRUE(take_reports().empty());
    EXPECT_EQ(sha256_file(remote(FM, IO_LOG_, name)), sha256_file(src));
    EXPECT_EQ(up.reports.size(), c.reports);
    if (!c.progress.empty()) {
      EXPECT_EQ(up.reports, c.progress);
    }
    // Also covers the 50 MiB case, whose list of percentages is not compared: whatever the steps,
    // the last report must be 100.
    if (!up.reports.empty()) {
      EXPECT_EQ(up.reports.back(), 100);
    }

    const std::string back = local("back-" + std::to_string(c.size));
    Progress down;
    FM_Recv(name.c_str(), back.c_str(), IO_LOG_, true, &Progress::cb, &down);
    EXPECT_TRUE(take_reports().empty());
    EXPECT_EQ(sha256_file(back), sha256_file(src));
    // The download is only checked for having reports at all; an empty file must arrive as an
    // empty local file without one.
    EXPECT_EQ(down.reports.empty(), c.size == 0);
    // Both local files go after each pass so that the check behind the loop can demand an empty
    // folder.
    std::remove(src.c_str());
    std::remove(back.c_str());
  }
  // Uploads use names with kPartPrefix while under way. None may remain anywhere below the
  // system's root once the transfers are done.
  EXPECT_TRUE(names_with_prefix(sim().files().root(), Sim_Files::kPartPrefix).empty());
  EXPECT_TRUE(names_with_prefix(local_, "").empty());  // no temporary files left beside them
}

TEST_F(Files, StreamerTransfersGoToTheStreamersArea) {
  const std::string src = local("prompt.wav");
  write_file(src, random_bytes(200000, 3));
  WAV_Send(src.c_str(), "hello.wav", IO_WAV_, nullptr, nullptr);
  ASSERT_TRUE(take_reports().empty());
  EXPECT_EQ(sha256_file(remote(ST, IO_WAV_, "hello.wav")), sha256_file(src));
  // The same name and area number on the other application must stay unused; this is what tells a
  // streamer transfer from a file manager one.
  EXPECT_FALSE(exists(remote(FM, IO_WAV_, "hello.wav")));
  WAV_Recv("hello.wav", local("again.wav").c_str(), IO_WAV_, nullptr, nullptr);
  EXPECT_EQ(sha256_file(local("again.wav")), sha256_file(src));
  // The file manager has no such file.
  FM_Recv("hello.wav", local("fm.wav").c_str(), IO_WAV_, true, nullptr, nullptr);
  auto r = take_reports();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(bare(r[0].text), "unable to open file hello.wav on Velm");
  EXPECT_EQ(r[0].cls, dxGeneric);
  // A refused open is an ordinary report of class dxGeneric and does not cost the connection.
  EXPECT_TRUE(is_connected());
}

// The two directions differ on purpose of the check: a cancelled upload leaves neither the final
// name nor a partial file on the system, while a cancelled download keeps the bytes received so
// far. Neither counts as an error, so no report is expected.
TEST_F(Files, CancelledUploadIsDeletedAndCancelledDownloadKeepsWhatArrived) {
  const std::string src = local("big");
  write_file(src, random_bytes(400000, 5));
  Progress up;
  up.cancel_at = 1;
  FM_Send(src.c_str(), "cut.bin", IO_LOG_, true, &Progress::cb, &up);
  EXPECT_TRUE(take_reports().empty());
  // The one report is for the first portion: 131072 of 400000 bytes is 32.77 percent, cut to 32.
  // Nothing more may be reported after the callback has answered false.
  EXPECT_EQ(up.reports, std::vector<int>{32});
  EXPECT_FALSE(exists(remote(FM, IO_LOG_, "cut.bin")));
  EXPECT_TRUE(names_with_prefix(sim().files().root(), Sim_Files::kPartPrefix).empty());

  put(FM, IO_LOG_, "whole.bin", read_file(src));
  Progress down;
  down.cancel_at = 1;
  FM_Recv("whole.bin", local("part").c_str(), IO_LOG_, true, &Progress::cb, &down);
  EXPECT_TRUE(take_reports().empty());
  // Cancelling at the first report leaves exactly one block under the requested local name.
  EXPECT_EQ(read_file(local("part")), read_file(src).substr(0, Sim_Files::kBlock));
}

TEST_F(Files, NamesLeavingTheirAreaAreRefused) {
  // A folder beside the areas with a file that must be neither read nor changed through the links
  // made below.
  const std::string outside = sys_->folder + "/outside";
  write_file(outside + "/secret", "secret");
  ASSERT_TRUE(FM_CreateDir_NoThrow("inside", IO_TFTP_));
  // The links lie inside the area, so a name through them looks harmless as text. They can only be
  // refused by checking where the path really leads.
  ASSERT_EQ(::symlink(outside.c_str(), remote(FM, IO_TFTP_, "inside/dirlink").c_str()), 0);
  ASSERT_EQ(::symlink((outside + "/secret").c_str(), remote(FM, IO_TFTP_, "inside/filelink").c_str()), 0);
  const std::string src = local("payload");
  write_file(src, "payload");

  // Ways out of the area: climbing directly, climbing after a valid folder (one level down, two
  // up), an absolute path, an existing and a new file behind a directory link, a link as the last
  // part, and the parent folder itself.
  const char* names[] = {"../escape", "inside/../../escape", "/etc/passwd", "inside/dirlink/secret",
                         "inside/dirlink/new", "inside/filelink", ".."};
  for (const char* n : names) {
    SCOPED_TRACE(n);
    FM_Send(src.c_str(), n, IO_TFTP_, true, nullptr, nullptr);
    auto r = take_reports();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(bare(r[0].text), std::string("unable to open file ") + n + " on Velm");
    // The download must be refused with the same text as the upload, and without creating the
    // local file.
    FM_Recv(n, local("got").c_str(), IO_TFTP_, true, nullptr, nullptr);
    r = take_reports();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(bare(r[0].text), std::string("unable to open file ") + n + " on Velm");
    EXPECT_FALSE(exists(local("got")));
  }
  // After both directions have been tried with every name, the outside file still has its content
  // and no "new" has appeared through the directory link.
  EXPECT_EQ(read_file(outside + "/secret"), "secret");
  EXPECT_FALSE(exists(outside + "/new"));
  EXPECT_FALSE(exists(sys_->folder + "/escape"));
  // Deleting, renaming and listing through a link are refused as well.
  FM_Delete("inside/dirlink/secret", IO_TFTP_);
  // Only the source lies behind the link here; the target "inside/stolen" is a valid name, so the
  // refusal must come from checking the source.
  FM_Rename("inside/dirlink/secret", "inside/stolen", IO_TFTP_);
  auto r = take_reports();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(bare(r[0].text), "unable to delete file inside/dirlink/secret");
  EXPECT_EQ(bare(r[1].text), "unable to rename file inside/dirlink/secret to inside/stolen");
  // A refused listing shows as an empty one. It raises no report either: the next take_reports()
  // must find just the one from the unknown area.
  EXPECT_TRUE(list_names(&FM_GetFileList, "inside/dirlink", IO_TFTP_).empty());
  EXPECT_TRUE(exists(outside + "/secret"));
  // An unknown area is refused too.
  FM_Send(src.c_str(), "x", 999, true, nullptr, nullptr);
  EXPECT_EQ(take_reports().size(), 1u);
}

TEST_F(Files, LocalAndRemoteFailuresAreReportedOnce) {
  // A missing local file: nothing is sent, the connection stays.
  FM_Send(local("none").c_str(), "x.bin", IO_LOG_, true, nullptr, nullptr);
  auto r = take_reports();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(bare(r[0].text), "unable to open file " + local("none"));
  EXPECT_EQ(r[0].cls, dxGeneric);
  EXPECT_TRUE(is_connected());
  // The local file is opened before anything is created remotely, so a missing source leaves no
  // empty file behind.
  EXPECT_FALSE(exists(remote(FM, IO_LOG_, "x.bin")));

  // A refused download leaves an existing local file as it was.
  write_file(local("keep"), "old content");
  FM_Recv("missing.bin", local("keep").c_str(), IO_LOG_, true, nullptr, nullptr);
  r = take_reports();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(bare(r[0].text), "unable to open file missing.bin on Velm");
  // The local target may only be replaced once the remote file could be opened; otherwise a
  // mistyped remote name would destroy an existing file.
  EXPECT_EQ(read_file(local("keep")), "old content");

  // The quiet variants: false and the connection dropped, nothing reported.
  EXPECT_FALSE(FM_Send_NoThrow(local("none").c_str(), "x.bin", IO_LOG_, true, nullptr, nullptr));
  EXPECT_TRUE(take_reports().empty());
  // This is the main difference from the reporting variants: FM_Send kept the connection after the
  // same failure, FM_Send_NoThrow gives it up. The calls below rely on being disconnected now.
  EXPECT_FALSE(is_connected());
  // Without a connection they send nothing and answer true; the others report it.
  EXPECT_TRUE(FM_Send_NoThrow(local("keep").c_str(), "x.bin", IO_LOG_, true, nullptr, nullptr));
  EXPECT_TRUE(FM_Recv_NoThrow("x.bin", local("k2").c_str(), IO_LOG_, true, nullptr, nullptr));
  EXPECT_TRUE(FM_Delete_NoThrow("x.bin", IO_LOG_));
  EXPECT_TRUE(FM_CreateDir_NoThrow("d", IO_LOG_));
  EXPECT_TRUE(take_reports().empty());
  FM_Recv("x.bin", local("k2").c_str(), IO_LOG_, true, nullptr, nullptr);
  r = take_reports();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(bare(r[0].text), "No connection, reconnecting...");
  // A lost connection has its own report class, which lets the host tell it from a file failure.
  EXPECT_EQ(r[0].cls, dxConnection);
  // This notification stays silent without a connection, unlike FM_Recv just before it.
  WAV_MusicOnHoldChanged();
  EXPECT_TRUE(take_reports().empty());
}

// Each member of the system's file interface refusing, through the export that meets it: one
// report with the member's text, the connection kept, no file left under the final name where
// the transfer did not finish.
TEST_F(Files, RefusalsOfTheSystemsFileMembersAreReportedOnce) {
  const std::string data = random_bytes(300000, 9);
  write_file(local("src"), data);
  put(FM, IO_LOG_, "there.bin", data);
  enum Kind { Upload, Download, CancelledUpload };
  // Rounded up, as a short last portion counts too. With blocks of 131072 bytes, 300000 gives
  // 431071 / 131072, which is 3.
  const std::size_t blocks = (data.size() + Sim_Files::kBlock - 1) / Sim_Files::kBlock;
  struct Case {
    // Appended to "file_refuse:" to form the simulator switch that makes this member refuse.
    const char* member;
    std::int64_t let_through;  // calls of the member answered before it refuses
    Kind kind;
    const char* report;
    // Read for the two upload kinds only; in download rows the value has no effect.
    bool remote_after;     // the uploaded file exists on the system afterwards
    std::size_t progress;  // progress reports before the refusal
  } cases[] = {
      {"GetLength", 0, Download, "unable to get length for file there.bin", true, 0},
      {"Write", 0, Upload, "unable to upload file up.bin", false, 0},
      {"Write", 1, Upload, "unable to upload file up.bin", false, 1},
      {"Close", 0, Upload, "unable to close file up.bin on Velm", false, 3},
      {"Read", 0, Download, "Unable to download file there.bin", true, 0},
      {"Read", 1, Download, "Unable to download file there.bin", true, 1},
      {"Close", 0, Download, "unable to close file there.bin on Velm", true, blocks},
      {"Delete", 0, CancelledUpload, "unable to delete file up.bin", true, 1},
  };
  // In the rows with progress 1 the first block passes and the second is refused. A refused Close
  // comes after all 3 portions were reported, so a caller may have seen 100 percent and still get
  // a failure.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.member) + " after " + std::to_string(c.let_through));
    // The last row leaves up.bin in place, and others must not find one from elsewhere, so each
    // pass starts without it.
    std::filesystem::remove(remote(FM, IO_LOG_, "up.bin"));
    write_file(local("target"), "old content");
    sim().control().set_number(std::string("file_refuse:") + c.member, c.let_through);
    Progress p;
    // Cancelling is what makes the library call Delete. With that refused, the finished part of
    // up.bin stays on the system, which is why this row expects the file to exist.
    if (c.kind == CancelledUpload) p.cancel_at = 1;
    if (c.kind == Download)
      FM_Recv("there.bin", local("target").c_str(), IO_LOG_, true, &Progress::cb, &p);
    else
      FM_Send(local("src").c_str(), "up.bin", IO_LOG_, true, &Progress::cb, &p);
    // Taken back after each row; a switch left on would make the next row fail in the wrong
    // member.
    sim().control().erase(std::string("file_refuse:") + c.member);
    auto r = take_reports();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(bare(r[0].text), c.report);
    EXPECT_EQ(r[0].cls, dxGeneric);
    EXPECT_TRUE(is_connected());
    EXPECT_EQ(p.reports.size(), c.progress);
    if (c.kind == Download) {
      // Unlike a cancelled download, a failed one must not replace the target, even after a block
      // has arrived or when only the final Close was refused.
      EXPECT_EQ(read_file(local("target")), "old content");
      // Counts the names beginning with "target": the file itself and no temporary one beside it.
      EXPECT_EQ(names_with_prefix(local_, "target").size(), 1u);
    } else {
      EXPECT_EQ(exists(remote(FM, IO_LOG_, "up.bin")), c.remote_after);
    }
    EXPECT_TRUE(names_with_prefix(sim().files().root(), Sim_Files::kPartPrefix).empty());
  }
  // The switch is off again: both ways work on the same connection.
  FM_Send(local("src").c_str(), "up.bin", IO_LOG_, true, nullptr, nullptr);
  FM_Recv("up.bin", local("back").c_str(), IO_LOG_, true, nullptr, nullptr);
  EXPECT_TRUE(take_reports().empty());
  EXPECT_EQ(read_file(local("back")), data);

  // A local file whose size cannot be measured (a pipe): "fseek error", nothing sent.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // Four bytes fit into the pipe's buffer, so this write returns although nobody is reading yet.
  ASSERT_EQ(::write(fds[1], "data", 4), 4);
  // On Linux this path opens the pipe like a file, but a pipe cannot seek, so opening succeeds and
  // measuring the size fails.
  const std::string pipe_path = "/proc/self/fd/" + std::to_string(fds[0]);
  FM_Send(pipe_path.c_str(), "pipe.bin", IO_LOG_, true, nullptr, nullptr);
  ::close(fds[0]);
  ::close(fds[1]);
  auto r = take_reports();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(bare(r[0].text), "fseek error");
  EXPECT_EQ(r[0].cls, dxGeneric);
  EXPECT_FALSE(exists(remote(FM, IO_LOG_, "pipe.bin")));
  EXPECT_TRUE(is_connected());
}

TEST_F(Files, TextModeTurnsLineEndsOnTheWorkstationSide) {
  write_file(local("crlf.txt"), "one\r\ntwo\r\nlone\rcr\r\n");
  FM_Send(local("crlf.txt").c_str(), "t.txt", IO_LOG_, false, nullptr, nullptr);
  ASSERT_TRUE(take_reports().empty());
  // Only a CR directly before LF is dropped. The CR inside "lone\rcr" has no LF after it and must
  // survive.
  EXPECT_EQ(read_file(remote(FM, IO_LOG_, "t.txt")), "one\ntwo\nlone\rcr\n");
  put(FM, IO_LOG_, "lf.txt", "a\nb\n");
  FM_Recv("lf.txt", local("lf.txt").c_str(), IO_LOG_, false, nullptr, nullptr);
  EXPECT_EQ(read_file(local("lf.txt")), "a\r\nb\r\n");
  // The same remote file fetched in binary mode comes back unchanged, which shows that the CR is
  // added while writing locally and the system keeps plain LF.
  FM_Recv("lf.txt", local("lf.bin").c_str(), IO_LOG_, true, nullptr, nullptr);
  EXPECT_EQ(read_file(local("lf.bin")), "a\nb\n");
  EXPECT_TRUE(take_reports().empty());
}

TEST_F(Files, WholeFileByNameComesFromTheUserInterfaceArea) {
  // FM_RecvFile takes no area number, so the file is placed where the call is expected to look by
  // itself.
  put(FM, IO_UI_, "velmmobile/bb/velmmobile.jad", "MIDlet-Version: 1.2\n");
  FM_RecvFile("velmmobile/bb/velmmobile.jad", local("jad").c_str());
  EXPECT_TRUE(take_reports().empty());
  EXPECT_EQ(read_file(local("jad")), "MIDlet-Version: 1.2\n");
  FM_RecvFile("../escape", local("none").c_str());
  auto r = take_reports();
  ASSERT_EQ(r.size(), 1u);
  // The wording differs from FM_Recv, which would say "unable to open file"; a refused name still
  // leaves no local file.
  EXPECT_EQ(bare(r[0].text), "Unable to download file ../escape");
  EXPECT_FALSE(exists(local("none")));
}

// ---- directories and listings -------------------------------------------------------------------

TEST_F(Files, DirectoriesAreCreatedListedRenamedCleanedAndDeleted) {
  // "logs" does not exist yet, so the call has to create the missing parent as well.
  FM_CreateDir("logs/2026", IO_LOG_);
  FM_CreateDir("logs/2025", IO_LOG_);
  put(FM, IO_LOG_, "logs/b.log", "bb");
  put(FM, IO_LOG_, "logs/a.log", "a");
  // 2026 was created before 2025 and b.log before a.log, so these results also require sorted
  // listings.
  EXPECT_EQ(list_names(&FM_GetDirList, "logs", IO_LOG_), (std::vector<std::string>{"2025", "2026"}));
  EXPECT_EQ(list_names(&FM_GetFileList, "logs", IO_LOG_), (std::vector<std::string>{"a.log", "b.log"}));
  EXPECT_TRUE(list_names(&FM_GetFileList, "logs/2026", IO_LOG_).empty());
  // A null directory means the top of the area, the same as an empty string.
  EXPECT_EQ(list_names(&FM_GetDirList, nullptr, IO_LOG_), list_names(&FM_GetDirList, "", IO_LOG_));
  // A missing folder lists as empty without a report; the count of two reports further down would
  // otherwise be higher.
  EXPECT_TRUE(list_names(&FM_GetFileList, "no/such", IO_LOG_).empty());

  FM_Rename("logs/a.log", "logs/2026/c.log", IO_LOG_);
  EXPECT_EQ(read_file(remote(FM, IO_LOG_, "logs/2026/c.log")), "a");
  // The first rename moved logs/a.log away, so the same source is now missing and the call must be
  // reported.
  FM_Rename("logs/a.log", "logs/d.log", IO_LOG_);
  FM_Delete("logs/zzz", IO_LOG_);
  auto r = take_reports();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(bare(r[0].text), "unable to rename file logs/a.log to logs/d.log");
  EXPECT_EQ(bare(r[1].text), "unable to delete file logs/zzz");

  FM_CleanDir("logs", IO_LOG_);  // files go, subdirectories stay
  EXPECT_TRUE(list_names(&FM_GetFileList, "logs", IO_LOG_).empty());
  EXPECT_EQ(list_names(&FM_GetDirList, "logs", IO_LOG_).size(), 2u);

  // Gives the streamer a "logs" folder too, so that deleting on both applications can be seen.
  put(ST, IO_LOG_, "logs/s.log", "s");
  FM_DeleteDir("logs", IO_LOG_);  // both applications
  EXPECT_FALSE(exists(remote(FM, IO_LOG_, "logs")));
  EXPECT_FALSE(exists(remote(ST, IO_LOG_, "logs")));
  FM_DeleteDir("logs", IO_LOG_);  // missing on both: not an error
  FM_CleanDir("logs", IO_LOG_);
  EXPECT_TRUE(take_reports().empty());

  // A refused folder creation (a file already holds the name).
  put(FM, IO_LOG_, "plain", "x");
  FM_CreateDir("plain/sub", IO_LOG_);
  r = take_reports();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(bare(r[0].text), "unable to create folder plain/sub");
}

TEST_F(Files, StreamerListingsAndExtendedListing) {
  put(ST, IO_WAV_, "music/a.wav", std::string(10, 'a'));
  put(ST, IO_WAV_, "music/b.wav", std::string(2000, 'b'));
  // Only the directory listing may show "sub"; c.wav lies one level deeper and must not appear in
  // any listing of "music".
  put(ST, IO_WAV_, "music/sub/c.wav", "c");
  EXPECT_EQ(list_names(&WAV_GetFileList, "music", IO_WAV_), (std::vector<std::string>{"a.wav", "b.wav"}));
  EXPECT_EQ(list_names(&WAV_GetDirList, "music", IO_WAV_), (std::vector<std::string>{"sub"}));
  g_descrs.clear();
  WAV_GetFileListEx("music", IO_WAV_, &collect_descr);
  EXPECT_TRUE(take_reports().empty());
  EXPECT_EQ(g_descrs, (std::vector<std::pair<std::string, std::int64_t>>{{"a.wav", 10}, {"b.wav", 2000}}));
  g_descrs.clear();
  // Here a refused directory is reported, whereas the plain listings answer it with an empty
  // result.
  WAV_GetFileListEx("../x", IO_WAV_, &collect_descr);
  auto r = take_reports();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(bare(r[0].text), "Unable to retrieve file list. Error code: 1");
  EXPECT_TRUE(g_descrs.empty());

  WAV_Rename("music/a.wav", "music/z.wav", IO_WAV_);
  WAV_Delete("music/b.wav", IO_WAV_);
  EXPECT_TRUE(take_reports().empty());
  EXPECT_EQ(list_names(&WAV_GetFileList, "music", IO_WAV_), (std::vector<std::string>{"z.wav"}));
  // The file is already gone, so deleting it again is an error, unlike deleting a missing
  // directory.
  WAV_Delete("music/b.wav", IO_WAV_);
  r = take_reports();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(bare(r[0].text), "unable to delete file music/b.wav");
}

TEST_F(Files, FileInfoListNamesTheSystemsProgramFiles) {
  IPC_File_Info::t_info_list l;
  // The list must be constructed before the call fills it and freed afterwards with its own Free.
  IPC_File_Info::t_info_list_Construct(&l);
  FM_GetFileInfoList(&l);
  EXPECT_TRUE(take_reports().empty());
  EXPECT_TRUE(l.ok);
  // A fatal check, because the next lines read the first element.
  ASSERT_EQ(+l.list.len, 1u);
  EXPECT_STREQ(l.list.val[0].appName, "velmsim");
  EXPECT_STREQ(l.list.val[0].version, sim().model().software_version().c_str());
  IPC_File_Info::t_info_list_Free(&l);
}

// ---- auto-attendant projects, prompts and scripts ------------------------------------------------

TEST_F(Files, ProjectDirectoriesLiveOnBothApplications) {
  AA_CreateVxmlDir("Main");
  EXPECT_TRUE(take_reports().empty());
  EXPECT_TRUE(exists(remote(FM, IO_AA_USER_, "Main")));
  EXPECT_TRUE(exists(remote(ST, IO_AA_USER_, "Main")));
  g_names.clear();
  AA_GetDirListUser("", &collect);
  // The project folder exists on both applications but is listed once. Files are treated
  // differently: equal names from the two sides both appear, as checked below.
  EXPECT_EQ(g_names, std::vector<std::string>{"Main"});

  // A prompt on the streamer and a script of the same name on the file manager: two entries.
  const std::string wav = local("p.wav");
  write_file(wav, random_bytes(1000, 9));
  AA_SendWav(wav.c_str(), "Main/greeting");
  write_file(local("greeting"), "<vxml/>\r\n");
  AA_SendVxml(local("greeting").c_str(), "Main/greeting");
  EXPECT_TRUE(take_reports().empty());
  // Scripts travel in text mode, so CR LF becomes LF on the system; the prompt is compared byte
  // for byte instead.
  EXPECT_EQ(read_file(remote(FM, IO_AA_USER_, "Main/greeting")), "<vxml/>\n");
  g_names.clear();
  AA_GetFileListUser("Main", &collect);
  EXPECT_EQ(g_names, (std::vector<std::string>{"greeting", "greeting"}));

  // The flag after the local name is not the binary switch of FM_Recv: true takes the file from
  // the user projects, false from the system projects.
  AA_RecvWav("Main/greeting", local("p2.wav").c_str(), true, nullptr, nullptr);
  EXPECT_EQ(read_file(local("p2.wav")), read_file(wav));
  AA_RecvVxml("Main/greeting", local("v2").c_str(), true, nullptr, nullptr);
  EXPECT_EQ(read_file(local("v2")), "<vxml/>\r\n");

  AA_CleanDir("Main");
  EXPECT_TRUE(names_with_prefix(remote(FM, IO_AA_USER_, "Main"), "greeting").empty());
  EXPECT_TRUE(names_with_prefix(remote(ST, IO_AA_USER_, "Main"), "greeting").empty());
  AA_DeleteVxmlDir("Main");
  EXPECT_FALSE(exists(remote(FM, IO_AA_USER_, "Main")));
  EXPECT_FALSE(exists(remote(ST, IO_AA_USER_, "Main")));
  // Nothing is left to delete on either application, yet the call must stay silent.
  AA_DeleteVxmlDir("Main");  // refused steps are not errors
  EXPECT_TRUE(take_reports().empty());

  AA_CreateVxmlDir("../up");
  auto r = take_reports();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(bare(r[0].text), "unable to create project ../up");
}

TEST_F(Files, FailedProjectCreationOnTheFileManagerLeavesNoDirectory) {
  // A plain file with the project's name stops the file manager from creating the folder, while
  // the streamer has no such obstacle.
  put(FM, IO_AA_USER_, "Taken", "a file holds the name on the file manager");
  AA_CreateVxmlDir("Taken");
  auto r = take_reports();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(bare(r[0].text), "unable to create project Taken");
  // A project must exist on both applications or on neither, so no folder may remain on the
  // streamer.
  EXPECT_FALSE(exists(remote(ST, IO_AA_USER_, "Taken")));
}

TEST_F(Files, RenamedProjectTakesItsFilesAlongOnTheFileManager) {
  AA_CreateVxmlDir("Main");
  // A file follows the project's name if it is exactly "Main" or starts with "Main.".
  // "Mainline.xml" lacks the dot and "main.vxml" differs in case, so both keep their names. Each
  // file contains its old name, which lets the test recognise it later.
  for (const char* n : {"Main.vxml", "Main.xml", "Main", "Mainline.xml", "main.vxml", "Main.bak.xml"})
    put(FM, IO_AA_USER_, std::string("Main/") + n, n);
  put(ST, IO_AA_USER_, "Main/Main.wav", "prompt");
  AA_RenameVxmlDir("Main", "Day");
  EXPECT_TRUE(take_reports().empty());
  g_names.clear();
  AA_GetFileListSys("", &collect);  // the system's area stays empty
  EXPECT_TRUE(g_names.empty());
  EXPECT_EQ(list_names(&FM_GetFileList, "Day", IO_AA_USER_),
            (std::vector<std::string>{"Day", "Day.bak.xml", "Day.vxml", "Day.xml", "Mainline.xml", "main.vxml"}));
  // The content proves that Main.bak.xml was renamed: only the leading part changed, the rest of
  // the name stayed.
  EXPECT_EQ(read_file(remote(FM, IO_AA_USER_, "Day/Day.bak.xml")), "Main.bak.xml");
  // On the streamer the folder moves, but the prompt in it keeps the name Main.wav.
  EXPECT_EQ(list_names(&WAV_GetFileList, "Day", IO_AA_USER_), std::vector<std::string>{"Main.wav"});
  EXPECT_FALSE(exists(remote(FM, IO_AA_USER_, "Main")));
}

TEST_F(Files, SystemProjectsAndStockPromptsByLanguage) {
  put(FM, IO_AA_SYS_, "Demo/Demo.vxml", "a\nb\n");
  AA_RecvVxml("Demo/Demo.vxml", local("demo").c_str(), false, nullptr, nullptr);
  EXPECT_EQ(read_file(local("demo")), "a\r\nb\r\n");
  g_names.clear();
  AA_GetDirListSys("", &collect);
  EXPECT_EQ(g_names, std::vector<std::string>{"Demo"});
  AA_RecvVxml("Demo/none.vxml", local("demo").c_str(), false, nullptr, nullptr);
  auto r = take_reports();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(bare(r[0].text), "Unable to download file Demo/none.vxml");
  EXPECT_EQ(read_file(local("demo")), "a\r\nb\r\n");  // untouched

  // Language 451 is expected to read from lang/fr-ca. General prompts and those of a system
  // project lie in different folders below it, and each has its own pair of calls.
  put(ST, IO_WAV_, "lang/fr-ca/System/AutoAttendant/welcome.wav", "bonjour");
  put(ST, IO_WAV_, "lang/fr-ca/AutoAttendantSystem/Demo/menu.wav", "menu");
  g_names.clear();
  WAV_GetFileListByLanguage(451, &collect);
  EXPECT_EQ(g_names, std::vector<std::string>{"welcome.wav"});
  WAV_RecvByLanguage("welcome.wav", local("w.wav").c_str(), 451, nullptr, nullptr);
  EXPECT_EQ(read_file(local("w.wav")), "bonjour");
  g_names.clear();
  WAV_GetFileListByLanguageExample("Demo", 451, &collect);
  EXPECT_EQ(g_names, std::vector<std::string>{"menu.wav"});
  // The listing took the project as a separate argument, while this call expects it in front of
  // the file name.
  WAV_RecvByLanguageExample("Demo/menu.wav", local("m.wav").c_str(), 451, nullptr, nullptr);
  EXPECT_EQ(read_file(local("m.wav")), "menu");
  EXPECT_TRUE(take_reports().empty());
}

TEST_F(Files, AcdScriptTemplates) {
  ACD_CreateScriptDir("agents");
  write_file(local("script.html"), "<p>hi</p>\r\n");
  ACD_SendScriptFile(local("script.html").c_str(), "agents/script.html");
  EXPECT_TRUE(take_reports().empty());
  EXPECT_EQ(read_file(remote(FM, IO_ACD_SCRIPT_, "agents/script.html")), "<p>hi</p>\n");
  // Cleaning removes the files, deleting removes the folder; a second delete of the missing folder
  // is no error.
  ACD_CleanupScriptDir("agents");
  EXPECT_FALSE(exists(remote(FM, IO_ACD_SCRIPT_, "agents/script.html")));
  ACD_DeleteScriptDir("agents");
  EXPECT_FALSE(exists(remote(FM, IO_ACD_SCRIPT_, "agents")));
  ACD_DeleteScriptDir("agents");
  EXPECT_TRUE(take_reports().empty());
  // An absolute name is refused. Its report stays queued and is read together with the one for the
  // missing local file, so their order is checked too.
  ACD_CreateScriptDir("/abs");
  ACD_SendScriptFile(local("none").c_str(), "agents/x");
  auto r = take_reports();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(bare(r[0].text), "unable to create directory /abs");
  EXPECT_EQ(bare(r[1].text), "unable to open file " + local("none"));
  // Nothing is compared here; the call with two null pointers only has to return.
  AA_GetRelativePath(nullptr, nullptr);
}
