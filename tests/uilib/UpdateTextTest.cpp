// The update descriptor texts, the INI lexer, the HTTP/1.0 download and the UI-test mode switch.
#include "TempFolder.h"
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "../sim/SimTestSupport.h"
#include "UpdateTestSupport.h"
#include "uilib/Http_Download.h"
#include "uilib/UTC_Mode.h"
#include "uilib/Update_Request.h"

namespace {

// The return code is optional so that a test can ask for the entries alone; the entries read
// before an error are returned as well.
std::vector<Ini_Entry> parse(const std::string& text, int* code = nullptr) {
  std::vector<Ini_Entry> e;
  int c = ParseIniText(text.data(), text.size(), e);
  if (code) *code = c;
  return e;
}

TEST(IniText, SectionsKeysAndValues) {
  int code = -1;
  // One text with the ordinary cases: "junk" before the first bracket and the ";" line give no
  // entry, and the carriage return after "1" is dropped.
  auto e = parse("junk[s1]\na=1\r\nb = x y\n;comment=z\nplain\n[s2]\nc=3\n", &code);
  EXPECT_EQ(code, 0);
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(e[0].section, "s1");
  EXPECT_EQ(e[0].key, "a");
  EXPECT_EQ(e[0].value, "1");
  // Blanks around "=" belong to the key and the value, so "b = x y" gives the key "b " and the
  // value " x y"; a caller that wants them gone must trim.
  EXPECT_EQ(e[1].key, "b ");
  EXPECT_EQ(e[1].value, " x y");
  EXPECT_EQ(e[2].key, "b ");  // a line without "=" is a value of the current key
  EXPECT_EQ(e[2].value, "plain");
  EXPECT_EQ(e[3].section, "s2");
  EXPECT_EQ(e[3].value, "3");
}

TEST(IniText, EdgeCases) {
  // The code and the number of entries are checked apart because an error does not empty the list:
  // "[s;]" gives code 24 and still yields k=v. A null last_value goes with cases that have no
  // entries.
  struct Case {
    const char* text;
    int code;
    std::size_t entries;
    const char* last_value;
  } cases[] = {
      {"[s]\nk=b=c\n", 0, 1, "bc"},         // "=" inside a value is dropped
      {"[s]\nk=v", 0, 0, nullptr},          // the last line lacks its line feed
      {"[s\nx]\nk=v\n", 24, 2, "v"},       // line feed between brackets; "x" is a value
      {"[s;]\nk=v\n", 24, 1, "v"},
      {"", 0, 0, nullptr},
      {"\r\n\r\n[s]\r\nk=v\r\n", 0, 1, "v"},
  };
  for (const Case& c : cases) {
    // Preset to a value no case expects, so a code that was not written would be noticed.
    int code = -1;
    auto e = parse(c.text, &code);
    EXPECT_EQ(code, c.code) << c.text;
    ASSERT_EQ(e.size(), c.entries) << c.text;
    if (c.last_value) {
      EXPECT_EQ(e.back().value, c.last_value) << c.text;
    }
  }
}

TEST(IniText, OverlongTokenEndsParsing) {
  // A value of 2000 characters is longer than the lexer's token may be. Parsing stops there with
  // code 0, and k2 on the next line is lost too, so code 0 alone does not prove that the whole
  // text was read.
  std::string text = "[s]\nk=" + std::string(2000, 'v') + "\nk2=w\n";
  int code = -1;
  auto e = parse(text, &code);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(e.empty());
}

// The lexer beside the INI table: range and text-ending entries, the row width the first row
// fixes, and the tables it refuses.
namespace {
// In an action a next state of -1 keeps the state and a class of -1 completes no token, so this
// one just goes on collecting characters.
constexpr IniLexer_Action kStay{-1, -1, false};
IniLexer_Entry Act(std::int8_t next, std::int8_t cls = -1, bool clear = false) {
  return {IniLexer_Entry::Action, 0, 0, nullptr, {next, cls, clear}};
}
IniLexer_Entry Stay() { return {IniLexer_Entry::Action, 0, 0, nullptr, kStay}; }

// Collects class and text of each token until NextToken returns something other than 0, which is
// also how the end of the text shows. Characters left without a completing entry are not listed.
std::vector<std::pair<int, std::string>> tokens(IniLexer& lexer, const std::string& text) {
  TextReader reader(text.data(), text.size());
  std::vector<std::pair<int, std::string>> out;
  char buffer[64];
  for (;;) {
    // The length is an input as well as a result, so it goes back to 0 for each token; a call that
    // starts with the buffer already counted as full is refused, as the last check on refused
    // tables shows.
    std::size_t n = 0;
    int cls = -1;
    if (lexer.NextToken(&reader, buffer, sizeof buffer, &n, &cls) != 0) break;
    out.emplace_back(cls, std::string(buffer, n));
  }
  return out;
}
}  // namespace

TEST(IniLexerTable, TheIniTableIsValidWithRowsOfFive) {
  IniLexer lexer(ini_lexer_table());
  EXPECT_EQ(lexer.status(), 0);
  EXPECT_EQ(lexer.row_width(), 5u);
}

TEST(IniLexerTable, RangeAndTextEndingEntries) {
  // State 0 only: a digit completes a class-1 token, "--" ending the buffer a class-2 one, a
  // blank is skipped.
  const IniLexer_Entry entries[] = {
      {IniLexer_Entry::Skip, ' ', ' ', nullptr, kStay},
      {IniLexer_Entry::Range, '0', '9', nullptr, kStay}, Act(-1, 1),
      {IniLexer_Entry::Suffix, 0, 0, "--", kStay}, Act(-1, 2),
  };
  const IniLexer_Table table{entries, sizeof entries / sizeof entries[0]};
  IniLexer lexer(&table);
  ASSERT_EQ(lexer.status(), 0);
  // The Skip entry is not counted as a column: what remains is the range with its action and the
  // suffix with its action.
  EXPECT_EQ(lexer.row_width(), 2u);
  // Traced through "a b7c9x--5": the blank is skipped, so 7 completes "ab"; 9 completes "c"; the
  // second dash completes "x-" and is itself left out; 5 completes an empty token, since nothing
  // was collected before it.
  const std::vector<std::pair<int, std::string>> want = {{1, "ab"}, {1, "c"}, {2, "x-"}, {1, ""}};
  EXPECT_EQ(tokens(lexer, "a b7c9x--5"), want);
  // The range is inclusive at both ends and takes nothing beside it.
  IniLexer again(&table);
  // "/" and ":" are the ASCII neighbours of "0" and "9". They are collected as text, while the two
  // digits complete tokens.
  EXPECT_EQ(tokens(again, "/0:9"), (std::vector<std::pair<int, std::string>>{{1, "/"}, {1, ":"}}));
}

TEST(IniLexerTable, RowsThatDifferFromTheFirstAreRefused) {
  // The first row closes with a Stay entry and the second does not, so their widths differ.
  const IniLexer_Entry short_row[] = {
      {IniLexer_Entry::Char, '[', '[', nullptr, kStay}, Act(1), Stay(),
      {IniLexer_Entry::Char, ']', ']', nullptr, kStay}, Act(0, 0),
  };
  // The other three refused tables: nothing but a skip entry, a table that opens with an action
  // instead of a condition, and a suffix entry with an empty text.
  const IniLexer_Entry no_row[] = {{IniLexer_Entry::Skip, '\r', '\r', nullptr, kStay}};
  const IniLexer_Entry action_first[] = {Act(1), {IniLexer_Entry::Char, '[', '[', nullptr, kStay}, Act(1)};
  const IniLexer_Entry empty_text[] = {{IniLexer_Entry::Suffix, 0, 0, "", kStay}, Act(0, 1)};
  const IniLexer_Table tables[] = {{short_row, 5}, {no_row, 1}, {action_first, 3}, {empty_text, 2}};
  for (const IniLexer_Table& t : tables) {
    IniLexer lexer(&t);
    EXPECT_EQ(lexer.status(), UPD_LEXER_TABLE);
    TextReader reader("[a]\n", 4);
    char buffer[8];
    std::size_t n = 0;
    // A refused table is reported twice: by status() after construction and by 22 from each
    // attempt to read, so a caller that ignores the status still gets no tokens.
    EXPECT_EQ(lexer.NextToken(&reader, buffer, sizeof buffer, &n, nullptr), 22);
  }
  IniLexer none(nullptr);
  TextReader reader("a", 1);
  char buffer[8];
  std::size_t n = 0;
  EXPECT_EQ(none.NextToken(&reader, buffer, sizeof buffer, &n, nullptr), 23);
  // The missing reader is noticed before the missing table: the same lexer answers 23 with a
  // reader and 3 without one.
  EXPECT_EQ(none.NextToken(nullptr, buffer, sizeof buffer, &n, nullptr), 3);
  // A count of 8 says that the 8-byte buffer is already full, so even the valid table can't start
  // a token.
  n = 8;
  EXPECT_EQ(IniLexer(ini_lexer_table()).NextToken(&reader, buffer, sizeof buffer, &n, nullptr), 3);
}

TEST(UpdateText, RequestText) {
  UpdateRequest r;
  r.app = "AdminUI";
  r.os = "win32";
  r.version = "1.2.3";
  std::string text;
  r.ToText(text);
  EXPECT_EQ(text, "[request]\napp=AdminUI\nos=win32\nversion=1.2.3\n");
  UpdateRequest back;
  // The version is filled in although the code is not 0, so 21 does not mean that nothing was
  // read.
  EXPECT_EQ(back.FromText(text), 21);  // the request handles no entry itself
  EXPECT_EQ(back.version, "1.2.3");
}

TEST(UpdateText, Response) {
  UpdateResponse r;
  EXPECT_EQ(r.FromText("[response]\napp=A\n[download]\nfirst=/a\nhost=http://h\nsecond=/b\n"
                       "[run]\nx=one\ny=two\n[other]\nz=1\n"),
            0);
  EXPECT_EQ(r.app, "A");
  ASSERT_EQ(r.downloads.size(), 2u);
  EXPECT_EQ(r.downloads[0].url, "/a");  // host given after the item
  EXPECT_EQ(r.downloads[0].name, "first");
  EXPECT_EQ(r.downloads[1].url, "http://h/b");
  EXPECT_EQ(r.run, "two");
  EXPECT_TRUE(r.run_flag);

  UpdateResponse err;
  // The error entry ends the reading with 26, so the download section behind it is not taken up.
  EXPECT_EQ(err.FromText("[response]\nerror=x\n[download]\na=b\n"), 26);
  EXPECT_TRUE(err.downloads.empty());
}

TEST(UpdateText, BareFileNames) {
  // Both kinds of slash separate folders, whatever the system. A name that is only ".." or that
  // ends in a slash gives an empty string, which a caller has to treat as no name.
  EXPECT_EQ(bare_file_name("setup.exe"), "setup.exe");
  EXPECT_EQ(bare_file_name("../../etc/passwd"), "passwd");
  EXPECT_EQ(bare_file_name("/abs/x.bin"), "x.bin");
  EXPECT_EQ(bare_file_name("a\\b\\c.exe"), "c.exe");
  EXPECT_EQ(bare_file_name(".."), "");
  EXPECT_EQ(bare_file_name("dir/"), "");
  EXPECT_EQ(bare_file_name(""), "");
}

// A scripted HTTP peer on 127.0.0.182: sends its pieces with pauses, then closes.
class Http_Peer {
 public:
  // The socket is bound and listening before the thread starts, so a client may connect as soon as
  // the constructor has returned. The port is fixed, hence a port of its own for each test and the
  // bound() check.
  Http_Peer(std::vector<std::string> pieces, std::uint16_t port) : pieces_(std::move(pieces)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(0x7F0000B6u);
    bound_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 4) == 0;
    // Started last, because run() reads the descriptor, the pieces and bound_ without a lock.
    thread_ = std::thread([this] { run(); });
  }
  // Joins before the descriptor is closed, as run() may still be polling it. If no client
  // connects, this waits out the five seconds of the poll.
  ~Http_Peer() {
    thread_.join();
    ::close(fd_);
  }
  bool bound() const { return bound_; }
  std::string request() {
    // Joining first makes request_ complete and leaves no other thread writing it. An empty thread
    // then takes the place of the old one, because the destructor joins again and joining a thread
    // that is not joinable throws.
    thread_.join();
    thread_ = std::thread([] {});
    return request_;
  }

 private:
  void run() {
    pollfd p{fd_, POLLIN, 0};
    if (!bound_ || ::poll(&p, 1, 5000) != 1) return;
    int c = ::accept(fd_, nullptr, nullptr);
    if (c < 0) return;
    char b[2048];
    // The request may arrive in parts, so reading goes on until the blank line that ends the
    // headers, or until the client closes or stays silent for five seconds.
    while (request_.find("\r\n\r\n") == std::string::npos) {
      pollfd q{c, POLLIN, 0};
      if (::poll(&q, 1, 5000) != 1) break;
      ssize_t n = ::recv(c, b, sizeof b, 0);
      if (n <= 0) break;
      request_.append(b, std::size_t(n));
    }
    // The pause after each piece makes it likely that the client gets the pieces in separate
    // reads, which is what the split-header tests need. MSG_NOSIGNAL keeps a client that has
    // already hung up from ending the test program with SIGPIPE.
    for (const std::string& piece : pieces_) {
      ::send(c, piece.data(), piece.size(), MSG_NOSIGNAL);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::close(c);
  }

  std::vector<std::string> pieces_;
  int fd_;
  bool bound_ = false;
  std::string request_;
  std::thread thread_;
};

// Keeps each call of the sink apart instead of joining the data, so a test can also see how the
// body was divided. With refuse set the data is still recorded before the refusal is returned.
class Memory_Get : public HttpGet {
 public:
  std::vector<std::string> writes;
  std::vector<std::string> headers;
  bool refuse = false;

 protected:
  bool WriteData(const char* b, std::size_t n) override {
    writes.emplace_back(b, n);
    return !refuse;
  }
  void OnHeaderLine(const char* b, std::size_t n) override { headers.emplace_back(b, n); }
};

TEST(HttpDownload, UrlErrors) {
  Memory_Get g;
  EXPECT_EQ(g.Get(nullptr, nullptr).code, HTTP_NO_URL);
  // The scheme is compared with regard to case: upper-case "HTTP" is taken for another protocol.
  // No status class is set, as no answer was ever read.
  Http_Result r = g.Get("HTTP://127.0.0.182/x", nullptr);
  EXPECT_EQ(r.code, HTTP_NOT_HTTP);
  EXPECT_EQ(r.status_class, HTTP_STATUS_NONE);
  EXPECT_EQ(g.Get("http://no-such-host.invalid/x", nullptr).code, HTTP_UNRESOLVED);
  EXPECT_EQ(g.Get("http://127.0.0.182:1/x", nullptr).code, HTTP_CONNECT_FAILED);
}

TEST(HttpDownload, StatusClasses) {
  struct {
    const char* line;
    std::int32_t cls;
  } cases[] = {{"HTTP/1.0 200 OK", 0},   {"HTTP/1.0 101 X", 100}, {"HTTP/1.0 302 F", 300},
               {"HTTP/1.0 404 N", 404},  {"HTTP/1.0 403 F", 400}, {"HTTP/1.0 500 E", 500},
               {"HTTP/1.0 20", 17},      {"garbage", 17},         {"HTTP/1.0 700 x", 17}};
  // The class is the hundred of the status, with two exceptions in the table: 200 gives 0, and 404
  // stays 404 while 403 becomes 400. A line too short or with an unknown hundred, such as 700,
  // gives 17.
  for (auto& c : cases) EXPECT_EQ(http_status_class(c.line, std::strlen(c.line)), c.cls) << c.line;
}

TEST(HttpDownload, RequestAndBodyInPieces) {
  Http_Peer peer({"HTTP/1.0 200 OK\r\nX-A: 1\r\n\r\nbody-", "rest", "-end"}, 18080);
  ASSERT_TRUE(peer.bound());
  Memory_Get g;
  Http_Result r = g.Get("http://127.0.0.182:18080/ui/admin_setup.exe?x=1", "AdminUI");
  EXPECT_EQ(r.code, HTTP_OK);
  EXPECT_EQ(r.status_class, 0);
  // Compared as a whole, so the query string must be kept, the port must stay out of the Host line
  // and no further header may appear.
  EXPECT_EQ(peer.request(),
            "GET /ui/admin_setup.exe?x=1 HTTP/1.0\r\nHost: 127.0.0.182\r\nUser-Agent: AdminUI\r\n\r\n");
  ASSERT_GE(g.writes.size(), 1u);
  EXPECT_EQ(g.writes[0], "body-");  // the body part of the first read reaches the sink first
  std::string all;
  for (auto& w : g.writes) all += w;
  EXPECT_EQ(all, "body-rest-end");
  // The status line counts as a header line and the blank line is not passed on, hence two. The
  // line feed is cut off, while the carriage return before it stays.
  ASSERT_EQ(g.headers.size(), 2u);
  EXPECT_EQ(g.headers[0], "HTTP/1.0 200 OK\r");
}

TEST(HttpDownload, PathlessUrlHeadersSplitAndEmptyBody) {
  // The pieces split the status line in one place and the blank line in another, so the end of the
  // headers has to be recognised across reads.
  Http_Peer peer({"HTTP/1.0 404 Not", " Found\r\nA: b\r", "\n\r\n"}, 18081);
  ASSERT_TRUE(peer.bound());
  Memory_Get g;
  Http_Result r = g.Get("http://127.0.0.182:18081", nullptr);
  // A 404 is a completed download as far as the code goes; a caller has to look at status_class to
  // tell it from success. A missing path is asked for as "/", and a null agent leaves out the
  // User-Agent line.
  EXPECT_EQ(r.code, HTTP_OK);
  EXPECT_EQ(r.status_class, 404);
  EXPECT_EQ(peer.request(), "GET / HTTP/1.0\r\nHost: 127.0.0.182\r\n\r\n");
  EXPECT_TRUE(g.writes.empty());
}

TEST(HttpDownload, ClosedBeforeHeadersEndAndRefusingSink) {
  {
    Http_Peer peer({"HTTP/1.0 200 OK\r\nPartial"}, 18082);
    ASSERT_TRUE(peer.bound());
    Memory_Get g;
    EXPECT_EQ(g.Get("http://127.0.0.182:18082/", nullptr).code, HTTP_RECV_FAILED);
  }
  {
    // A peer without pieces takes the request and closes. The code is the same as for headers that
    // break off, and no status class is set.
    Http_Peer peer({}, 18083);
    ASSERT_TRUE(peer.bound());
    Memory_Get g;
    Http_Result r = g.Get("http://127.0.0.182:18083/", nullptr);
    EXPECT_EQ(r.code, HTTP_RECV_FAILED);
    EXPECT_EQ(r.status_class, HTTP_STATUS_NONE);
  }
  {
    Http_Peer peer({"HTTP/1.0 200 OK\r\n\r\ndata"}, 18084);
    ASSERT_TRUE(peer.bound());
    Memory_Get g;
    g.refuse = true;
    EXPECT_EQ(g.Get("http://127.0.0.182:18084/", nullptr).code, HTTP_SINK_REFUSED);
  }
}

TEST(HttpDownload, OverlongHeaderLineIsSkipped) {
  std::string header = "X-Long: " + std::string(15000, 'x') + "\r\n";
  // The long line is cut after 9000 of its characters and the blank line comes in the last piece,
  // so skipping has to carry on over several reads and must still find where the body starts.
  Http_Peer peer({"HTTP/1.0 200 OK\r\n" + header.substr(0, 9000), header.substr(9000), "\r\nok"}, 18085);
  ASSERT_TRUE(peer.bound());
  Memory_Get g;
  EXPECT_EQ(g.Get("http://127.0.0.182:18085/", nullptr).code, HTTP_OK);
  std::string all;
  for (auto& w : g.writes) all += w;
  EXPECT_EQ(all, "ok");
}

TEST(HttpDownload, FileSink) {
  // mkdtemp writes the final name into the buffer it gets, so the template is a modifiable string,
  // and dir points into it for the rest of the test.
  std::string dir_template = TempTemplate("velm-http-XXXXXX");
  char* dir = dir_template.data();
  ASSERT_TRUE(::mkdtemp(dir));
  std::string path = std::string(dir) + "/f.bin";
  Http_Peer peer({"HTTP/1.0 200 OK\r\n\r\nabc", "def"}, 18086);
  ASSERT_TRUE(peer.bound());
  HttpFileGet g;
  // A failed open returns 7 and leaves the object usable: the next call opens another file with
  // it.
  EXPECT_EQ(g.OpenFile((std::string(dir) + "/missing/f.bin").c_str()), 7);
  ASSERT_EQ(g.OpenFile(path.c_str()), 0);
  EXPECT_EQ(g.Get("http://127.0.0.182:18086/f", nullptr).code, HTTP_OK);
  // Closed before the file is read back, since written data may still sit in a buffer until then.
  EXPECT_EQ(g.CloseFile(), 0);
  EXPECT_EQ(read_file(path), "abcdef");
  ::unlink(path.c_str());
  ::rmdir(dir);
}

TEST(UtcMode, ArgumentTable) {
  struct {
    std::vector<std::string> args;
    bool mode;
    std::int32_t instance;
  } cases[] = {
      {{"prog", "UTC=3"}, true, 3},       {{"prog", "utcx"}, true, 0},
      {{"prog", "test", "utc=1"}, true, 1}, {{"utc"}, false, 0},
      {{"prog", "ut"}, false, 0},         {{"prog", "Utc:42"}, true, 42},
      {{"prog", "utc"}, true, 0},         {{"prog"}, false, 0},
  };
  for (auto& c : cases) {
    // Preset to -5 to show that the instance is written in each case, also as 0 when the mode is
    // off.
    std::int32_t instance = -5;
    // The first argument is the program's own name and does not count, so a lone "utc" leaves the
    // mode off. In later arguments the prefix is matched without regard to case and the number
    // follows one separator: "Utc:42" gives 42 and "utcx" gives 0.
    EXPECT_EQ(utc_mode_from_args(c.args, &instance), c.mode) << c.args.back();
    EXPECT_EQ(instance, c.instance) << c.args.back();
  }
}

TEST(UtcMode, OffByDefaultAndEnforced) {
  // The mode is kept for the whole process, so it is reset at the start, between the two halves
  // and at the end; otherwise the enforced mode would reach later tests.
  utc_mode_reset();
  setenv("Velm_UTC", "127.0.0.1", 1);  // names the UI-test server only; never turns the mode on
  std::int32_t instance = -1;
  EXPECT_FALSE(CMN_Is_UTC_Mode(&instance));
  EXPECT_EQ(instance, 0);
  unsetenv("Velm_UTC");
  utc_mode_reset();
  EXPECT_EQ(CMN_Enforce_UTC_Mode(5), 5);
  EXPECT_TRUE(CMN_Is_UTC_Mode(&instance));
  EXPECT_EQ(instance, 5);
  EXPECT_TRUE(utc_mode_active());
  utc_mode_reset();
}

}  // namespace
