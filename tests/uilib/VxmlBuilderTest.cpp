// VoiceXML builder: sample projects against their expected documents, the documents' structure,
// the web-service scripts under their own languages' tools, broken projects with their numbered
// errors, and the builder's text utilities, line table, reader and spelling correction.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <unistd.h>

#include <clocale>
#include <cstdarg>
#include <mutex>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "esl/ESL_Debug.h"
#include "esl/ESL_Debug_Device.h"
#include "esl/ESL_Object_Manager.h"
#include "uilib/vxml/OutputStream.h"
#include "uilib/vxml/ScriptGen.h"
#include "uilib/vxml/VXML_Builder.h"
#include "uilib/vxml/VxmlBuild.h"
#include "uilib/vxml/VxmlReader.h"

namespace fs = std::filesystem;
using namespace vxml;

namespace {

// The folder comes from a macro set by the build. Below it are projects with the inputs, expected
// with the documents, row lists and scripts, and servlet-stub with the sources the servlet is
// compiled against.
const fs::path kData = VXML_TEST_DATA;

// The library's log lines, captured: the base library runs for the whole binary as it does in
// the program.
std::mutex g_log_mutex;
std::string g_log;

// Appends the library's formatted lines to g_log. lock and unlock do nothing because write takes
// g_log_mutex itself.
class CaptureDevice : public ESL_Debug_Device {
 public:
  void lock() override {}
  void unlock() override {}
  void write(const char* format, va_list args) override {
    // A longer line is cut to 2047 characters, so tests should look for text near its start.
    char buf[2048];
    std::vsnprintf(buf, sizeof buf, format, args);
    std::lock_guard<std::mutex> g(g_log_mutex);
    g_log += buf;
  }
  void set_enabled(bool) override {}
  bool is_enabled() override { return true; }
  void flush() override {}
};

class EslEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // The factory is set before the library starts, so that the debug device made from then on is
    // the capturing one.
    ESL_Debug_Manager::set_device_factory([](const char*) -> ESL_Debug_Device* { return new CaptureDevice(); });
    ESL_Object_Manager::startup();
  }
  void TearDown() override { ESL_Object_Manager::shutdown(); }
};
::testing::Environment* const g_esl = ::testing::AddGlobalTestEnvironment(new EslEnvironment);

// Swapping hands out the lines and leaves the log empty in one step under the lock. A test calls
// it once beforehand to drop what others have logged.
std::string take_log() {
  std::lock_guard<std::mutex> g(g_log_mutex);
  std::string out;
  out.swap(g_log);
  return out;
}

// A missing file reads as an empty string. Comparing two files that are both missing would
// therefore pass, which is why the tests check for existence or for content where that matters.
std::string read_file(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

struct TempDir {
  fs::path path;
  TempDir() {
    // mkdtemp replaces the X characters in this string in place, so it has to be a named,
    // modifiable copy and not the temporary path text.
    std::string t = (fs::temp_directory_path() / "vxmltest.XXXXXX").string();
    path = mkdtemp(t.data());
  }
  ~TempDir() {
    std::error_code ec;
    // The error-code form does not throw, which a destructor must not do; a folder that can't be
    // removed is simply left.
    fs::remove_all(path, ec);
  }
};

// What one build gave back. Rows are flattened to one text each, so a test can compare a whole
// row, or pass has() just the part it cares about, for example "0|4|7|" with the message or the
// message alone.
struct Outcome {
  int result = 0;
  std::vector<std::string> rows;  // "severity|dialog|row|text"
  bool has(const std::string& text) const {
    for (const std::string& r : rows)
      if (r.find(text) != std::string::npos) return true;
    return false;
  }
};

// Builds from a block in memory, copies the rows out and returns them. Along the way it checks
// what holds for any build: Error_Code is 1 in each row, and the row pointer is null exactly when
// the count is 0.
Outcome compile_text(const std::string& text, const fs::path& out) {
  VXML_ProjectText block{text.data(), static_cast<uint32_t>(text.size())};
  TVXML_BUILD_ERR_ROW* rows = nullptr;
  // Starts at -1 so that a count left unwritten would fail the null check at the end instead of
  // passing for zero rows.
  int n = -1;
  Outcome o;
  o.result = CreateVXML(nullptr, &block, out.c_str(), &rows, &n);
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(rows[i].Error_Code, 1);
    o.rows.push_back(std::to_string(rows[i].Severity) + "|" + std::to_string(rows[i].DialogID) + "|" +
                     std::to_string(rows[i].Row) + "|" + rows[i].ErrorStr);
  }
  // The rows belong to the library and go back through its own function, after their texts have
  // been copied.
  if (n > 0) VXML_FreeErrors(rows);
  EXPECT_EQ(n == 0, rows == nullptr);
  return o;
}

// "command -v" is built into the shell and exits with 0 when the name can be run, so tests of
// foreign tools can skip instead of failing where a tool is not installed.
bool have_tool(const char* name) {
  std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// Throws the tool's output away and returns the status of system(), so 0 stands for success and
// any other value for failure.
int run(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()); }

// Owns a parsed document. doc stays null when the file is missing or not well formed, so a test
// asserts it before asking for values. The parser is told not to use the network.
struct Doc {
  xmlDoc* doc = nullptr;
  explicit Doc(const fs::path& p) { doc = xmlReadFile(p.c_str(), nullptr, XML_PARSE_NONET); }
  ~Doc() { xmlFreeDoc(doc); }
  // Returns the text of the matched nodes in document order; for an attribute that is its value.
  // An expression that gives a number has no node set and yields an empty list here, so counts are
  // evaluated separately.
  std::vector<std::string> values(const char* xpath) const {
    std::vector<std::string> out;
    xmlXPathContext* ctx = xmlXPathNewContext(doc);
    xmlXPathObject* r = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(xpath), ctx);
    if (r && r->nodesetval)
      for (int i = 0; i < r->nodesetval->nodeNr; ++i) {
        // The content is a fresh allocation of libxml2 and must be released with xmlFree once it
        // has been copied.
        xmlChar* c = xmlNodeGetContent(r->nodesetval->nodeTab[i]);
        out.emplace_back(c ? reinterpret_cast<const char*>(c) : "");
        xmlFree(c);
      }
    xmlXPathFreeObject(r);
    xmlXPathFreeContext(ctx);
    return out;
  }
};

// Fixes the time zone and the clock of the script generator, because the generated scripts carry a
// date and are compared byte for byte with stored files.
class ClockFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    set_script_clock(1420448823);  // Mon Jan 05 09:07:03 2015 UTC
  }
  // Sets the clock back to 0 so that the fixed moment does not reach tests outside this fixture.
  void TearDown() override { set_script_clock(0); }
};

}  // namespace

// ---- sample projects ----

class Samples : public ClockFixture, public ::testing::WithParamInterface<const char*> {};

// First compares the document and the rows with stored files, then checks the structure
// independently of them, so that an expected file renewed by mistake would still be caught if its
// jumps or ids did not fit.
TEST_P(Samples, CompileToTheExpectedWellFormedDocument) {
  const std::string name = GetParam();
  TempDir dir;
  fs::path out = dir.path / (name + ".vxml");
  Outcome o = compile_text(read_file(kData / "projects" / (name + ".xml")), out);
  ASSERT_EQ(o.result, 1);
  ASSERT_TRUE(fs::exists(out));
  std::string doc = read_file(out);
  // Joined with one line feed after each row, which is the layout of the stored ".errors" files.
  std::string rows;
  for (const std::string& r : o.rows) rows += r + "\n";
  // VXML_SAVE_ACTUAL=<folder> keeps what was built, to review against the expected files.
  if (const char* keep = std::getenv("VXML_SAVE_ACTUAL")) {
    // Copied before the comparisons, so the output is kept from a failing run too, which is when
    // it is wanted. The folder must exist already.
    fs::copy_file(out, fs::path(keep) / (name + ".vxml"), fs::copy_options::overwrite_existing);
    std::ofstream(fs::path(keep) / (name + ".errors"), std::ios::binary) << rows;
  }
  EXPECT_EQ(doc, read_file(kData / "expected" / (name + ".vxml"))) << "document of " << name;
  EXPECT_EQ(rows, read_file(kData / "expected" / (name + ".errors")));

  // CR LF line ends, no bare line feed.
  for (size_t i = 0; i < doc.size(); ++i) {
    // A line feed at the very start also counts as bare, and testing i first keeps the look at the
    // previous character inside the text.
    if (doc[i] == '\n') {
      ASSERT_TRUE(i > 0 && doc[i - 1] == '\r') << "bare LF at " << i;
    }
  }
  // rfind with position 0 can match at the start of the text alone, so this is a test for a
  // prefix.
  EXPECT_EQ(doc.rfind("<?xml version=\"1.0\"?>\r\n<vxml version=\"1.0\">\r\n", 0), 0u);

  Doc d(out);
  ASSERT_NE(d.doc, nullptr) << "not well-formed";
  std::vector<std::string> ids = d.values("/vxml/form/@id");
  ASSERT_FALSE(ids.empty());
  // The generated frame holds the project's dialogs between two forms of its own: the start form
  // comes first and the disconnect form last.
  EXPECT_EQ(ids.front(), "DLG__INIT_");
  EXPECT_EQ(ids.back(), "DLG__Disconnect_");
  std::set<std::string> idset(ids.begin(), ids.end());
  EXPECT_EQ(idset.size(), ids.size()) << "duplicate form ids";
  // Jumps stay inside the document: each target is "#" with a form id, and the id must be among
  // those collected above.
  for (const std::string& next : d.values("//goto/@next")) {
    ASSERT_EQ(next[0], '#');
    EXPECT_TRUE(idset.count(next.substr(1))) << "jump to a missing form " << next;
  }
  // Every menu field has a prompt and options; every object has a platform class id.
  for (const std::string& f : d.values("//field/@name")) {
    // count() gives a number and not a node set, so the query is run by hand and read from
    // floatval instead of through values().
    std::string q = "count(//field[@name='" + f + "']/prompt)";
    xmlXPathContext* ctx = xmlXPathNewContext(d.doc);
    xmlXPathObject* r = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(q.c_str()), ctx);
    EXPECT_GT(r->floatval, 0) << f;
    xmlXPathFreeObject(r);
    xmlXPathFreeContext(ctx);
  }
  for (const std::string& c : d.values("//object/@classid")) EXPECT_EQ(c.rfind("vedavo.", 0), 0u) << c;
  EXPECT_EQ(d.values("/vxml/property[@name='termchar']").size(), 1u);
  EXPECT_FALSE(d.values("/vxml/catch[@event='telephone.disconnect.hangup']").empty());
  // A second parser's opinion where the tool is installed; without it the test passes on the
  // checks above.
  if (have_tool("xmllint")) {
    EXPECT_EQ(run("xmllint --noout '" + out.string() + "'"), 0);
  }
}

// Each name needs three files: projects/<name>.xml, expected/<name>.vxml and
// expected/<name>.errors. Adding a sample means adding all of them.
INSTANTIATE_TEST_SUITE_P(VxmlBuilder, Samples,
                         ::testing::Values("menu", "operator", "dialbyname", "fax", "webrequest", "schedule",
                                           "languages", "actions", "prompts"));

TEST_F(ClockFixture, SampleFromFileAndFromBlockAgree) {
  TempDir dir;
  fs::path a = dir.path / "a.vxml", b = dir.path / "b.vxml";
  fs::path project = kData / "projects" / "menu.xml";
  TVXML_BUILD_ERR_ROW* rows = nullptr;
  int n = 0;
  // A build without errors or warnings sets the count to 0 and the row pointer to null, so there
  // is nothing to free.
  EXPECT_EQ(CreateVXML(project.c_str(), nullptr, a.c_str(), &rows, &n), 1);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(rows, nullptr);
  // The block is longer than the text: the text ends at its zero byte.
  std::string text = read_file(project) + std::string(1, '\0') + "garbage after the project";
  EXPECT_EQ(compile_text(text, b).result, 1);
  EXPECT_EQ(read_file(a), read_file(b));
}

// A project stored in the 8-bit code page (no declaration, a byte 233 in a prompt's address)
// compiles, from its file and from a block, to the document its UTF-8 form gives.
TEST_F(ClockFixture, AnEightBitProjectCompilesLikeItsUtf8Form) {
  TempDir dir;
  std::string utf8 = read_file(kData / "projects" / "menu.xml");
  const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  ASSERT_EQ(utf8.rfind(decl, 0), 0u);
  // The declaration has to go, because an encoding named in the text would decide how its bytes
  // are read and the 8-bit copy would no longer be a test of the guess.
  utf8.erase(0, decl.size());
  const size_t at = utf8.find("bye.wav");
  ASSERT_NE(at, std::string::npos);
  // Copied after the declaration was cut, so the position found above fits both texts.
  std::string ansi = utf8;
  // 233 is "é"; 144 is a byte the code page leaves unassigned, the control character U+0090.
  utf8.replace(at, 3, "by\xc3\xa9\xc2\x90");
  // Three characters, "bye", are replaced in both texts. The UTF-8 form spends two bytes on each
  // of the two special characters, this one a single byte on each, namely 233 and 144.
  ansi.replace(at, 3, "by\xe9\x90");
  const fs::path projectFile = dir.path / "ansi.xml";
  std::ofstream(projectFile, std::ios::binary) << ansi;

  const Outcome first = compile_text(utf8, dir.path / "utf8.vxml");
  ASSERT_EQ(first.result, 1) << testing::PrintToString(first.rows);
  const std::string expected = read_file(dir.path / "utf8.vxml");
  // The document itself is plain ASCII at this place: both characters appear as numeric
  // references, so the way the project was stored leaves no trace.
  EXPECT_NE(expected.find("by&#233;&#144;.wav"), std::string::npos) << expected;
  ASSERT_EQ(compile_text(ansi, dir.path / "block.vxml").result, 1);
  EXPECT_EQ(read_file(dir.path / "block.vxml"), expected);
  TVXML_BUILD_ERR_ROW* rows = nullptr;
  int n = 0;
  // The file path has its own way into the reader, so the result is checked apart from the
  // block's.
  EXPECT_EQ(CreateVXML(projectFile.c_str(), nullptr, (dir.path / "file.vxml").c_str(), &rows, &n), 1);
  if (n > 0) VXML_FreeErrors(rows);
  EXPECT_EQ(read_file(dir.path / "file.vxml"), expected);
}

TEST(VxmlReader, TheTextsOwnEncodingDecidesUnlessItIsEightBitWithoutDeclaration) {
  // eightBit is true where the reader has to be told an encoding. A text that is valid UTF-8,
  // starts with a byte-order mark or declares its encoding speaks for itself; a sequence cut off
  // in the middle makes the whole text invalid UTF-8.
  struct Case {
    const char* what;
    std::string text;
    bool eightBit;
  } cases[] = {
      {"plain ASCII", "<P/>", false},
      {"UTF-8", "<P a='\xc3\xa9'/>", false},
      {"8-bit", "<P a='\xe9'/>", true},
      {"UTF-8 cut inside a character", "<P a='\xc3", true},
      {"declared encoding", "<?xml version='1.0' encoding='ISO-8859-1'?><P a='\xe9'/>", false},
      {"declaration without encoding", "<?xml version='1.0'?><P a='\xe9'/>", true},
      {"UTF-16 byte-order mark", std::string("\xff\xfe<\0P\0/\0>\0", 10), false},
  };
  for (const Case& c : cases) {
    // A non-null result is the encoding to force on the parser; null leaves the choice to the
    // text. The UTF-16 case gives its length of 10 explicitly, since its zero bytes would end a
    // plain literal early.
    const char* enc = project_text_encoding(c.text.data(), c.text.size());
    EXPECT_EQ(enc != nullptr, c.eightBit) << c.what;
  }
}

// A decimal-comma locale with German day and month names, made for the test; empty when the
// system cannot make one.
std::string decimal_comma_locale(const fs::path& folder) {
  // Compiles the locale into the given folder and points LOCPATH there, where the C library looks
  // for it. The variable stays set, so the caller removes it, and the folder must last as long as
  // the locale is in use.
  if (!have_tool("localedef")) return {};
  if (run("localedef -i de_DE -f UTF-8 '" + (folder / "de_DE.UTF-8").string() + "'") != 0) return {};
  setenv("LOCPATH", folder.c_str(), 1);
  return "de_DE.UTF-8";
}

// The documents and scripts are the same bytes whatever the locale of the program that builds
// them: fractional time-outs keep their decimal point, the script header its English date.
TEST_F(ClockFixture, OutputIsTheSameUnderADecimalCommaLocale) {
  TempDir locales;
  const std::string name = decimal_comma_locale(locales.path);
  const char* before = std::setlocale(LC_ALL, nullptr);
  // Copied at once, as the text setlocale returns may be overwritten by the next call.
  const std::string restore = before ? before : "C";
  if (name.empty() || !std::setlocale(LC_ALL, name.c_str())) {
    unsetenv("LOCPATH");
    GTEST_SKIP() << "no decimal-comma locale can be made here";
  }
  char probe[16];
  std::snprintf(probe, sizeof probe, "%g", 0.5);
  // Proves that the comma is really in force; without this the comparisons below could pass under
  // a locale that changes nothing.
  EXPECT_STREQ(probe, "0,5");
  TempDir dir;
  // These two samples are compared whole, and the second also writes the scripts whose date line
  // would show a translated day or month name.
  for (const char* project : {"menu", "webrequest"}) {
    const fs::path out = dir.path / (std::string(project) + ".vxml");
    EXPECT_EQ(compile_text(read_file(kData / "projects" / (std::string(project) + ".xml")), out).result, 1);
    EXPECT_EQ(read_file(out), read_file(kData / "expected" / (std::string(project) + ".vxml"))) << project;
  }
  for (const char* f : {"order.php", "lookup.pl", "VedavoServlet.java"})
    EXPECT_EQ(read_file(dir.path / f), read_file(kData / "expected" / "scripts" / f)) << f;
  // Half a second, written by the builder as it reads it.
  std::string menu = read_file(kData / "projects" / "menu.xml");
  const size_t at = menu.find("InterdigitTimeOut=\"2.5\"");
  ASSERT_NE(at, std::string::npos);
  // 23 is the length of InterdigitTimeOut="2.5" with its quotes. A reader that followed the locale
  // would stop at the point in "0.5" and see 0, and a writer that did would put "0,5s" into the
  // document.
  menu.replace(at, 23, "InterdigitTimeOut=\"0.5\"");
  EXPECT_EQ(compile_text(menu, dir.path / "half.vxml").result, 1);
  EXPECT_NE(read_file(dir.path / "half.vxml").find("interdigittimeout\" value=\"0.5s\""), std::string::npos);
  // The old locale comes back before LOCPATH is removed and before the folder with the locale
  // files is deleted at the end of the test.
  std::setlocale(LC_ALL, restore.c_str());
  unsetenv("LOCPATH");
}

// ---- web-service scripts ----

class Scripts : public ClockFixture {
 protected:
  // Builds the web request sample anew for each test, into a folder of its own, so a test may add
  // files or change scripts there. The clock is set first because the script headers carry the
  // date.
  void SetUp() override {
    ClockFixture::SetUp();
    Outcome o = compile_text(read_file(kData / "projects" / "webrequest.xml"), dir.path / "web.vxml");
    ASSERT_EQ(o.result, 1);
  }
  TempDir dir;
};

TEST_F(Scripts, WrittenBesideTheDocumentAsExpected) {
  for (const char* f : {"order.php", "order.html", "lookup.pl", "lookup.asp", "lookup.html", "VedavoServlet.java",
                        "VedavoServlet.html"}) {
    ASSERT_TRUE(fs::exists(dir.path / f)) << f;
    // Compared byte for byte, line ends and date line included.
    EXPECT_EQ(read_file(dir.path / f), read_file(kData / "expected" / "scripts" / f)) << f;
  }
  // Nothing but the document and the scripts: the SaveAs folder of the project is not used.
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(dir.path)) files += e.is_regular_file();
  // The document and the seven scripts and pages listed above make eight, so any further file, for
  // instance a temporary one, would be noticed.
  EXPECT_EQ(files, 8u);
}

TEST_F(Scripts, PassTheirLanguagesCheckers) {
  // Records whether at least one checker was found; the test is skipped only if there was none, so
  // one installed tool is enough to give a result.
  bool any = false;
  if (have_tool("php")) {
    any = true;
    EXPECT_EQ(run("php -l '" + (dir.path / "order.php").string() + "'"), 0);
  }
  // With -c Perl compiles the script without running its main part, which would expect a web
  // request.
  if (have_tool("perl")) {
    any = true;
    EXPECT_EQ(run("perl -c '" + (dir.path / "lookup.pl").string() + "'"), 0);
  }
  if (have_tool("javac")) {
    any = true;
    // The stub folder is the source path, so the compiler takes the servlet types that
    // VedavoServlet.java uses from there and no servlet library has to be installed.
    fs::path stub = kData / "servlet-stub";
    std::string cmd = "cd '" + dir.path.string() + "' && mkdir -p classes && javac -d classes -sourcepath '" +
                      stub.string() + "' VedavoServlet.java";
    EXPECT_EQ(run(cmd), 0);
    EXPECT_TRUE(fs::exists(dir.path / "classes" / "VedavoServlet.class"));
  }
  if (!any) GTEST_SKIP() << "php, perl and javac are not installed";
}

TEST_F(Scripts, PhpScriptAnswersWellFormedVoiceXmlWithEscapedValues) {
  if (!have_tool("php-cgi")) GTEST_SKIP() << "php-cgi is not installed";
  // The administrator's code goes between the braces.
  std::string script = read_file(dir.path / "order.php");
  size_t at = script.find("//=== {{{{{\r\n");
  ASSERT_NE(at, std::string::npos);
  // 13 is the length of the marker line with its CR LF, so the code lands on the first line after
  // it. It fills two of the output variables, one with a fixed value and one with an input that
  // holds awkward characters.
  script.insert(at + 13, "$total = \"12.5\"; $name = $lang;\r\n");
  std::ofstream(dir.path / "run.php", std::ios::binary) << script;
  std::string body = "acct=42&menu=1&when=9%3A05&lang=it%27s+%22en%22+%3C%2Fvar%3E+%26+%5C%09";
  std::ofstream(dir.path / "body.txt") << body;
  // Plays the web server for php-cgi: the request is described in environment variables and the
  // body comes on standard input. CONTENT_LENGTH must match the body, as the script reads that
  // many bytes, and REDIRECT_STATUS is there because php-cgi can be set to refuse a direct start
  // without it.
  std::string cmd = "cd '" + dir.path.string() + "' && REDIRECT_STATUS=1 REQUEST_METHOD=POST SCRIPT_FILENAME='" +
                    (dir.path / "run.php").string() +
                    "' CONTENT_TYPE=application/x-www-form-urlencoded CONTENT_LENGTH=" + std::to_string(body.size()) +
                    " php-cgi -d display_errors=1 < body.txt > answer.txt 2>/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::string answer = read_file(dir.path / "answer.txt");
  // The CGI answer begins with header lines; the document starts at its XML declaration, and only
  // that part can be parsed.
  size_t start = answer.find("<?xml");
  ASSERT_NE(start, std::string::npos) << answer;
  EXPECT_NE(answer.find("Content-type: text/xml"), std::string::npos);
  std::string xml = answer.substr(start);
  // Parsing comes before the text comparisons: the escaped values must leave the document well
  // formed whatever the input holds.
  xmlDoc* doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "answer.xml", nullptr, XML_PARSE_NONET);
  ASSERT_NE(doc, nullptr) << xml;
  xmlFreeDoc(doc);
  EXPECT_NE(xml.find("<var name=\"__ERR_CODE__\" expr = \"0\" />"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<var name=\"total\" expr = \"'12.5'\" />"), std::string::npos) << xml;
  // The value is escaped twice over, first for the script string and then for XML: the apostrophe
  // becomes a backslash with &apos;, the single backslash becomes two and the tab becomes \t.
  EXPECT_NE(xml.find("expr = \"'it\\&apos;s \\&quot;en\\&quot; &lt;/var&gt; &amp; \\\\\\t'\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("<return namelist=\"__ERR_CODE__ __ERR_DETAILS__ total name\" />"), std::string::npos);

  // A missing input parameter is reported in the answer with code 2.
  std::string short_body = "acct=42";
  std::ofstream(dir.path / "body.txt", std::ios::trunc) << short_body;
  cmd = "cd '" + dir.path.string() + "' && REDIRECT_STATUS=1 REQUEST_METHOD=POST SCRIPT_FILENAME='" +
        (dir.path / "run.php").string() + "' CONTENT_TYPE=application/x-www-form-urlencoded CONTENT_LENGTH=" +
        std::to_string(short_body.size()) + " php-cgi -d display_errors=1 < body.txt > answer.txt 2>/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  answer = read_file(dir.path / "answer.txt");
  EXPECT_NE(answer.find("<var name=\"__ERR_CODE__\" expr = \"2\" />"), std::string::npos) << answer;
}

TEST_F(Scripts, PerlScriptEscapesControlCharactersAndQuotes) {
  // Perl alone is not enough: the script uses the CGI module, which many installations lack, so
  // loading it is tried first.
  if (!have_tool("perl") || run("perl -MCGI -e 1") != 0) GTEST_SKIP() << "perl with CGI.pm is not installed";
  std::string script = read_file(dir.path / "lookup.pl");
  size_t at = script.find("#=== {{{{{\r\n");
  ASSERT_NE(at, std::string::npos);
  // 12 is the length of this marker line with its CR LF, one less than in the PHP script because
  // the Perl comment sign is one character.
  script.insert(at + 12, "$balance = $acct;\r\n");
  std::ofstream(dir.path / "run.pl", std::ios::binary) << script;
  // Decoded, acct is a, a line feed, b"c'< and a tab. The request is a GET, so the values travel
  // in QUERY_STRING and no body is needed.
  std::string cmd = "cd '" + dir.path.string() +
                    "' && REQUEST_METHOD=GET QUERY_STRING='acct=a%0Ab%22c%27%3C%09' perl run.pl > answer.txt 2>/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::string answer = read_file(dir.path / "answer.txt");
  size_t start = answer.find("<?xml");
  ASSERT_NE(start, std::string::npos) << answer;
  std::string xml = answer.substr(start);
  xmlDoc* doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "answer.xml", nullptr, XML_PARSE_NONET);
  ASSERT_NE(doc, nullptr) << xml;
  xmlFreeDoc(doc);
  // The line feed and the tab arrive as \n and \t, so the string stays on one line of the script.
  // The value is still sent when the answer carries an error code, here 3.
  EXPECT_NE(xml.find("<var name=\"balance\" expr = \"'a\\nb\\&quot;c\\&apos;&lt;\\t'\" />"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<var name=\"__ERR_CODE__\" expr = \"3\" />"), std::string::npos) << xml;
}

// ---- the generated functions, run by their languages ----

namespace {

// What a command prints on its standard output.
std::string output_of(const std::string& cmd) {
  // A command that can't be started gives an empty text. Callers add 2>&1, so error messages land
  // in the output and show up in the failed comparison.
  std::string out;
  if (FILE* f = popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    pclose(f);
  }
  return out;
}

// The text between `from` (included) and `to` (excluded, or the end).
std::string section(const std::string& text, const std::string& from, const std::string& to = "") {
  const size_t a = text.find(from);
  if (a == std::string::npos) return {};
  // Searched from the start of the section, so an earlier occurrence of the end text is of no
  // matter. If it is not found the section runs to the end; if the start is not found the result
  // is empty.
  const size_t b = to.empty() ? std::string::npos : text.find(to, a);
  return text.substr(a, b == std::string::npos ? std::string::npos : b - a);
}

// A text as an expression of PHP and Perl alike: its bytes by code, joined by points.
std::string chr_expression(const std::string& text) {
  if (text.empty()) return "\"\"";
  // "a&" becomes chr(97).chr(38). Spelled by code, a value needs no knowledge of the quoting and
  // interpolation rules of either language. The unsigned type keeps bytes from 128 up positive.
  std::string e;
  for (unsigned char c : text) e += (e.empty() ? "" : ".") + std::string("chr(") + std::to_string(c) + ")";
  return e;
}

// A text as a Java string literal (octal escapes: a Unicode escape would end the literal).
std::string java_string(const std::string& text) {
  std::string e = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\' || c < 0x20 || c >= 0x7f) {
      char o[8];
      // Three digits in all cases, so that a digit following the escape is not taken into it: a
      // tab followed by 9 is written \0119 and read as the tab and then 9. The largest byte, 255,
      // is \377.
      std::snprintf(o, sizeof o, "\\%03o", c);
      e += o;
    } else {
      e += static_cast<char>(c);
    }
  }
  return e + "\"";
}

// The check functions on the edge cases of their patterns and date rules, and the escaping; the
// answer is 1 or 0 for a check, the escaped text for convert2vxml.
struct ScriptCase {
  // One table for PHP, Perl and Java, so that the three generated versions of a function can't
  // drift apart unnoticed.
  const char* function;
  std::string value;
  std::string answer;
};
const std::vector<ScriptCase>& script_cases() {
  // Among the dates, 2000 is a leap year as it divides by 400 and 1900 is not, and the separators
  // may be mixed as in 12-25.2009. Times need two digits for the hour. The empty value passes as a
  // string but not as a date, time, number or integer. "chr9 stays" shows that ordinary letters
  // and digits are left alone.
  static const std::vector<ScriptCase> cases = {
      {"isvaliddate", "02/29/2000", "1"},  {"isvaliddate", "02/29/2004", "1"}, {"isvaliddate", "02/29/1900", "0"},
      {"isvaliddate", "02/30/2004", "0"},  {"isvaliddate", "04/31/2004", "0"}, {"isvaliddate", "13/01/2004", "0"},
      {"isvaliddate", "01/01/2100", "0"},  {"isvaliddate", "12-25.2009", "1"}, {"isvaliddate", "12/31/2009", "1"},
      {"isvaliddate", "", "0"},            {"isvalidtime", "23:59", "1"},      {"isvalidtime", "24:00", "0"},
      {"isvalidtime", "9:30", "0"},        {"isvalidtime", "00:00", "1"},      {"isvalidtime", "", "0"},
      {"isvalidnumber", ".5", "1"},        {"isvalidnumber", "-3.25", "1"},    {"isvalidnumber", "+7", "1"},
      {"isvalidnumber", "1.", "0"},        {"isvalidnumber", "1e5", "0"},      {"isvalidnumber", "", "0"},
      {"isvalidinteger", "-0", "1"},       {"isvalidinteger", "12", "1"},      {"isvalidinteger", "1.5", "0"},
      {"isvalidinteger", "", "0"},         {"isvalidstring", "", "1"},         {"isvalidstring", "any 'text'", "1"},
      {"convert2vxml", "a&b<\"c'>", "a&amp;b&lt;\\&quot;c\\&apos;&gt;"},
      {"convert2vxml", "x\\y\b\t\n\v\f\rz", "x\\\\y\\b\\t\\n\\v\\f\\rz"},
      {"convert2vxml", "chr9 stays", "chr9 stays"},
  };
  return cases;
}

std::string expected_answers() {
  std::string out;
  // One line for each case in table order; the generated test programs print theirs in the same
  // order, so the whole outputs can be compared.
  for (const ScriptCase& c : script_cases()) out += c.answer + "\n";
  return out;
}

}  // namespace

TEST_F(Scripts, PhpAndPerlFunctionsAnswerTheEdgeCases) {
  bool any = false;
  if (have_tool("php")) {
    any = true;
    // Takes the functions out of the script and leaves the rest behind, as the part before them
    // expects a web request and the part from ob_end_flush on belongs to the answer.
    std::string php = "<?php\n" + section(read_file(dir.path / "order.php"), "function convert2vxml", "ob_end_flush();");
    for (const ScriptCase& c : script_cases()) {
      const std::string call = std::string(c.function) + "(" + chr_expression(c.value) + ")";
      // A check is turned into "1" or "0" explicitly, because PHP prints false as nothing at all.
      // The escaping function is printed as it is.
      php += std::string("echo ") + (std::string(c.function) == "convert2vxml" ? call : "(" + call + " ? \"1\" : \"0\")") +
             " . \"\\n\";\n";
    }
    std::ofstream(dir.path / "cases.php", std::ios::binary) << php;
    EXPECT_EQ(output_of("php '" + (dir.path / "cases.php").string() + "' 2>&1"), expected_answers()) << "PHP";
  }
  if (have_tool("perl")) {
    any = true;
    // strict and warnings are switched on and the error output is part of what is compared, so a
    // mere warning from a generated function fails the test.
    std::string pl = "use strict;\nuse warnings;\n" + section(read_file(dir.path / "lookup.pl"), "sub convert2vxml");
    for (const ScriptCase& c : script_cases()) {
      const std::string call = std::string(c.function) + "(" + chr_expression(c.value) + ")";
      pl += std::string("print((") +
            (std::string(c.function) == "convert2vxml" ? call : "(" + call + " ? \"1\" : \"0\")") + ") . \"\\n\");\n";
    }
    std::ofstream(dir.path / "cases.pl", std::ios::binary) << pl;
    EXPECT_EQ(output_of("perl '" + (dir.path / "cases.pl").string() + "' 2>&1"), expected_answers()) << "Perl";
  }
  if (!any) GTEST_SKIP() << "php and perl are not installed";
}

TEST_F(Scripts, ServletFunctionsAnswerTheEdgeCases) {
  if (!have_tool("javac") || !have_tool("java")) GTEST_SKIP() << "javac is not installed";
  // The program is compiled in the same unnamed package as the servlet and calls the functions on
  // a fresh object, with no container around it.
  std::string run_java = "public class RunCases {\n  public static void main(String[] a) {\n    VedavoServlet s = new VedavoServlet();\n";
  for (const ScriptCase& c : script_cases()) {
    const std::string call = "s." + std::string(c.function) + "(" + java_string(c.value) + ")";
    run_java += "    System.out.print(" +
                (std::string(c.function) == "convert2vxml" ? call : "(" + call + " ? \"1\" : \"0\")") + " + \"\\n\");\n";
  }
  run_java += "  }\n}\n";
  std::ofstream(dir.path / "RunCases.java") << run_java;
  const fs::path stub = kData / "servlet-stub";
  ASSERT_EQ(run("cd '" + dir.path.string() + "' && mkdir -p classes && javac -d classes -sourcepath '" + stub.string() +
                "' VedavoServlet.java RunCases.java"),
            0);
  // An exception would print its trace into the compared text, so a failing function is seen with
  // its reason.
  EXPECT_EQ(output_of("cd '" + dir.path.string() + "' && java -cp classes RunCases 2>&1"), expected_answers());
}

// The document's own functions, taken from built documents, on the cases the generated dialogs
// rely on.
TEST_F(ClockFixture, DocumentFunctionsAnswerAsTheDialogsExpect) {
  if (!have_tool("node")) GTEST_SKIP() << "node is not installed";
  TempDir dir;
  // The JavaScript is put together from two built documents: the first loop collects the
  // functions, and the cases are added behind them as lines that print their results.
  std::string js;
  std::set<std::string> seen;
  for (const char* project : {"schedule", "languages"}) {
    const fs::path out = dir.path / (std::string(project) + ".vxml");
    ASSERT_EQ(compile_text(read_file(kData / "projects" / (std::string(project) + ".xml")), out).result, 1);
    const std::string doc = read_file(out);
    for (size_t at = doc.find("<![CDATA["); at != std::string::npos; at = doc.find("<![CDATA[", at + 1)) {
      const size_t end = doc.find("]]>", at);
      ASSERT_NE(end, std::string::npos);
      // 9 is the length of the opening CDATA mark, which is cut off together with the closing one.
      // The loop then starts one character further and finds the next section.
      const std::string body = doc.substr(at + 9, end - at - 9);
      // Only sections that begin with a JSG function are taken, and the set drops a function that
      // both documents hold in the same wording.
      if (body.rfind("function JSG", 0) == 0 && seen.insert(body).second) js += body + "\n";
    }
  }
  // These are the functions the cases call. Checking for them first names a missing one directly
  // instead of through an error of the interpreter.
  for (const char* f : {"JSGadjustTime", "JSGadjustDate", "JSGcutNulls", "JSGfindMatch", "JSG_StrToInt", "JSGgetTime",
                        "JSGgetDate", "JSGisAAAType", "JSGtoSpell"})
    EXPECT_NE(js.find(std::string("function ") + f + "("), std::string::npos) << f;
  // In JSGfindMatch the last argument picks the comparison: 0 compares text with "?" as a
  // wildcard, so '12' fits "1?"; 1 compares as numbers, so '012' fits "12"; 2 and 3 bring dates
  // and times to full form first. It answers 1 for a match, 0 for none and 3 for empty input.
  // JSGisAAAType gives the value, or NaN if it does not fit the type.
  const struct {
    const char* call;
    const char* answer;
  } cases[] = {
      {"JSGadjustTime('9:5')", "09:05"},
      {"JSGadjustTime('12:30')", "12:30"},
      {"JSGadjustTime('1230')", "1230"},
      {"JSGadjustDate('1/2/05')", "01/02/2005"},
      {"JSGadjustDate('12/31/99')", "12/31/1999"},
      {"JSGadjustDate('1/2/2005')", "01/02/2005"},
      {"JSGcutNulls('007')", "7"},
      {"JSGcutNulls('1?')", "1?"},
      {"JSGcutNulls('2.50')", "2.5"},
      {"JSGfindMatch('12', '1?;12;', 0)", "1"},
      {"JSGfindMatch('012', '12;', 1)", "1"},
      {"JSGfindMatch('3', '1;2;', 0)", "0"},
      {"JSGfindMatch('', '1;2;', 0)", "3"},
      {"JSGfindMatch('1/2/05', '01/02/2005;', 2)", "1"},
      {"JSGfindMatch('9:05', '09:05;', 3)", "1"},
      {"JSG_StrToInt('05')", "5"},
      {"JSGisAAAType('2/30/2014', 3)", "NaN"},
      {"JSGisAAAType('3/7/2014', 3)", "3/7/2014"},
      {"JSGisAAAType('24:00', 4)", "24:00"},
      {"JSGisAAAType('9:60', 4)", "NaN"},
      {"JSGisAAAType('', 2)", ""},
      {"JSGisAAAType('2.50', 1)", "2.5"},
      {"JSGisAAAType('12abc', 2)", "12"},
      {"JSGisAAAType('x', 5)", "x"},
      {"JSGisAAAType('x', 6)", "NaN"},
      {"JSGtoSpell('ab\"c')", "\"ab\"\"c\""},
      {"/^[0-9]{1,2}:[0-9]{2}$/.test(JSGgetTime())", "true"},
      {"/^[0-9]{2}\\/[0-9]{2}\\/[0-9]{4}$/.test(JSGgetDate())", "true"},
  };
  std::string expected;
  for (const auto& c : cases) {
    // String() turns NaN, true and numbers into the text the table holds, and each call prints one
    // line, so results and expectations line up.
    js += std::string("console.log(String(") + c.call + "));\n";
    expected += std::string(c.answer) + "\n";
  }
  std::ofstream(dir.path / "cases.js") << js;
  EXPECT_EQ(output_of("node '" + (dir.path / "cases.js").string() + "' 2>&1"), expected);
}

TEST(ScriptGenUnits, DebugPagePathAndOutputStream) {
  EXPECT_EQ(ScriptGen::debug_page_path("C:\\web\\lookup.php"), "C:\\web\\lookup.html");
  // The point in a folder name is not an extension: with no point after the last separator the new
  // ending is added. Both kinds of slash are separators.
  EXPECT_EQ(ScriptGen::debug_page_path("C:\\my.dir\\lookup"), "C:\\my.dir\\lookup.html");
  EXPECT_EQ(ScriptGen::debug_page_path("a/b.c/lookup"), "a/b.c/lookup.html");
  Output_Stream os;
  os.indent();
  os.indent();
  os.println("x");
  os.newline();
  // Raw text goes out without indentation, and the println after it still adds its own, so the two
  // give "//" followed by four blanks and "c". A line made by newline() stays empty.
  os.write_raw("//");
  os.println("c");
  os.unindent();
  os.unindent();
  ::testing::internal::CaptureStderr();
  // Taken below zero the level stays where it is, so the next line starts at the margin, and the
  // mistake is told on standard error.
  os.unindent();  // at level 0: reported, stays 0
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Output_Stream: unindent at level 0\n");
  os.println("y");
  EXPECT_EQ(os.crlf_text(), "    x\r\n\r\n//    c\r\ny\r\n");
}

TEST(ScriptGenUnits, UnknownResponseVariablesAndDuplicates) {
  vx_web_request_params p;
  p.script_type = SCRIPT_PERL;
  // The same input name twice with different values, and two responses that name a variable which
  // is not in the empty list.
  p.requests = {{"a", false, "1"}, {"a", false, "2"}};
  p.responses = {{"r", "missing"}, {"r", "missing"}};
  std::vector<vx_variable> vars;
  ScriptGen g(p, vars, 0);
  g.generate();
  std::string s = g.script_text();
  size_t first = s.find("my $a = ");
  EXPECT_NE(first, std::string::npos);
  EXPECT_EQ(s.find("my $a = ", first + 1), std::string::npos) << "duplicate input declared twice";
  // A response whose variable does not exist gets no output check.
  size_t checks = s.find("Output variables checking");
  // The word "isvalid" also occurs in the functions at the end of the script. The check therefore
  // asks that the first occurrence after the output section is the one after the start of those
  // functions, which means there is none in between.
  EXPECT_EQ(s.find("isvalid", checks), s.find("sub convert2vxml") == std::string::npos ? std::string::npos
                                                                                       : s.find("isvalid", s.find("sub convert2vxml")));
  // Both responses still appear in the list of returned names, unlike the inputs, where the
  // repeated name is declared once.
  EXPECT_NE(s.find("__ERR_CODE__ __ERR_DETAILS__ r r"), std::string::npos);
  p.script_type = 7;
  // An unknown script type does not throw; the generator is made and says through valid() that it
  // can't be used.
  EXPECT_FALSE(ScriptGen(p, vars, 0).valid());
}

// ---- broken projects ----

namespace {
std::string project(const std::string& props, const std::string& dialogs) {
  // The properties text is placed inside the opening tag and has to close that tag itself: ">" for
  // none, "OperatorExt='1'>" for an attribute, "><Variables>...</Variables>" for child elements.
  // Without the ">" the whole project would be malformed and fail for another reason than the one
  // under test.
  return "<Project><Properties " + props + "</Properties><Dialogs>" + dialogs + "</Dialogs></Project>";
}
// A complete menu with one option and both handlers, for cases whose fault lies in the properties
// or variables, so that the dialogs add no errors of their own.
const char* kMain =
    "<Dialog ID='1' Name='Main' InputSource='UserInput'><Actions>"
    "<Action Input='1' Type='Disconnect' Row='0'/><Action Input='noinput' Type='Disconnect' Row='1'/>"
    "<Action Input='nomatch' Type='Disconnect' Row='2'/></Actions></Dialog>";
// 5000 nested elements are far more than libxml2 accepts by default, so reading ends with an error
// and not with an exhausted stack.
std::string deep(int levels) {
  std::string s = "<Project><Dialogs>";
  for (int i = 0; i < levels; ++i) s += "<a>";
  for (int i = 0; i < levels; ++i) s += "</a>";
  return s + "</Dialogs></Project>";
}
// Entities that expand a thousand million times.
std::string laughs() {
  std::string s = "<?xml version='1.0'?><!DOCTYPE p [<!ENTITY a0 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa'>";
  // Each entity from a1 to a8 holds ten references to the one before, so a single &a8; stands for
  // ten to the eighth power copies of a0. The parser has to stop at its own limit instead of
  // expanding the name.
  for (int i = 1; i < 9; ++i) {
    s += "<!ENTITY a" + std::to_string(i) + " '";
    for (int k = 0; k < 10; ++k) s += "&a" + std::to_string(i - 1) + ";";
    s += "'>";
  }
  return s + "]><Project><Dialogs><D ID='1' Name='&a8;' InputSource='NoInput'/></Dialogs></Project>";
}
// Each dialog is complete by itself, so the number of dialogs is the one thing that decides: 999
// are accepted and 1000 are refused.
std::string many_dialogs(int n) {
  std::string d;
  for (int i = 0; i < n; ++i)
    d += "<D ID='" + std::to_string(i) + "' Name='d" + std::to_string(i) +
         "' InputSource='NoInput'><Actions><Action Type='Disconnect'/></Actions></D>";
  return project(">", d);
}
}  // namespace

TEST(BrokenProjects, EachGivesItsNumberedErrorAndNoOutputFile) {
  const std::string menu = read_file(kData / "projects" / "menu.xml");
  // A text that can't be read as XML leaves the builder without dialogs, so malformed, empty, too
  // deep and over-expanding projects all end with the same row about the number of dialogs.
  struct Case {
    const char* what;
    std::string text;
    // Texts that must be found within the reported rows; other rows may be there too. Where the
    // severity, dialog and row number matter they are written in front of the message.
    std::vector<std::string> rows;
  } cases[] = {
      {"malformed", "<Project><Dialogs><Dialog ID='1'></Project>",
       {"0|0|-1|Number of dialogs exceed an allowable limit. <Error Code: 100>",
        "0|0|-1|No VXML file was generated. <Error Code: 100>"}},
      {"truncated", menu.substr(0, menu.size() / 2), {"Number of dialogs exceed an allowable limit. <Error Code: 100>"}},
      {"empty", "", {"Number of dialogs exceed an allowable limit. <Error Code: 100>"}},
      {"not xml", std::string("\x01\x02\xff\xfe garbage"), {"Number of dialogs exceed an allowable limit. <Error Code: 100>"}},
      {"nested too deep", deep(5000), {"Number of dialogs exceed an allowable limit. <Error Code: 100>"}},
      {"entity expansion", "<!DOCTYPE p [<!ENTITY e SYSTEM 'file:///etc/passwd'>]><Project><Dialogs>&e;</Dialogs></Project>",
       {"Number of dialogs exceed an allowable limit. <Error Code: 100>"}},
      {"entities that expand without bound", laughs(), {"Number of dialogs exceed an allowable limit. <Error Code: 100>"}},
      {"1000 dialogs", many_dialogs(1000), {"Number of dialogs exceed an allowable limit. <Error Code: 100>"}},
      {"missing dialog",
       project(">", "<Dialog ID='4' Name='A' InputSource='NoInput'><Actions><Action Type='Goto' Row='7'>"
                    "<Goto Dialog='Nowhere'/></Action></Actions></Dialog>"),
       {"0|4|7|Reference to an unreachable dialog. <Error Code: 129>",
        "0|4|7|Reference to nonexisting dialog.. <Error Code: 125>", "0|4|7|while processing Goto. <Error Code: 111>"}},
      {"goto itself",
       project(">", "<Dialog ID='4' Name='A' InputSource='NoInput'><Actions><Action Type='Goto' Row='1'>"
                    "<Goto Dialog='A'/></Action></Actions></Dialog>"),
       {"Recursion occured: Must not refer to yourself. <Error Code: 125>"}},
      {"missing transfer variable",
       project("OperatorExt='1'>", "<Dialog ID='2' Name='A' InputSource='NoInput'><Actions><Action Type='Transfer' Row='3'>"
                                   "<Transfer VarName='nobody' OnFailAction='Disconnect'/></Action></Actions></Dialog>"),
       {"0|2|3|Unused dialog for transfer. <Error Code: 111>"}},
      {"missing prompt variable",
       project(">", "<Dialog ID='2' Name='A' InputSource='NoInput'><Prompts><Prompt Type='Variable' Value='nope'/>"
                    "</Prompts><Actions><Action Type='Disconnect'/></Actions></Dialog>"),
       {"Unused dialog in Prompt. <Error Code: 112>", "Unable to add prompts. <Error Code: 114> "}},
      {"missing assign variable",
       project(">", "<Dialog ID='2' Name='A' InputSource='NoInput'><Actions><Action Type='Assign' Row='5'><Assign Dialog='B'>"
                    "<Assigns><P Parameter='x' Value='1'/></Assigns></Assign></Action></Actions></Dialog>"
                    "<Dialog ID='3' Name='B' InputSource='NoInput'><Actions><Action Type='Disconnect'/></Actions></Dialog>"),
       {"0|2|5|add_AssignAction: Missing Variable. <Error Code: 142>"}},
      {"missing response variable",
       project(">", "<Dialog ID='2' Name='A' InputSource='NoInput'><Actions><Action Type='WebServerRequest' Row='1'>"
                    "<WebServerRequest URL='a.php' Dialog='A2'><Responses><R Var='v' Value='nope'/></Responses>"
                    "</WebServerRequest></Action></Actions></Dialog>"
                    "<Dialog ID='3' Name='A2' InputSource='NoInput'><Actions><Action Type='Disconnect'/></Actions></Dialog>"),
       {"0|2|1|Web Server Request: Wrong variable name. <Error Code: 139>"}},
      {"script name in reply", 
       project("><Variables><V Name='v' Type='VAR_STRING'/></Variables>",
               "<Dialog ID='2' Name='A' InputSource='NoInput'><Actions><Action Type='WebServerRequest' Row='1'>"
               "<WebServerRequest URL='a.php' Dialog='A2' SaveAs='a.php' ScriptType='PHP'><Responses>"
               "<R Var='x;system(1)' Value='v'/></Responses></WebServerRequest></Action></Actions></Dialog>"
               "<Dialog ID='3' Name='A2' InputSource='NoInput'><Actions><Action Type='Disconnect'/></Actions></Dialog>"),
       {"0|0|1| Wrong parameter name [x;system(1)]. Allowed - letters, digits, underscore. <Error Code: 136> "}},
      {"reserved dialog name", project(">", "<Dialog ID='1' Name='_transfer_' InputSource='NoInput'><Actions><Action Type='Disconnect'/></Actions></Dialog>"),
       {"0|1|-1|Reserved name is used. <Error Code: 100>"}},
      {"bad dialog name", project(">", "<Dialog ID='1' Name='a-b-c' InputSource='NoInput'><Actions><Action Type='Disconnect'/></Actions></Dialog>"),
       {"Wrong dialog name. Allowed - letters, digits, underscore, blank. <Error Code: 128> "}},
      {"duplicate input",
       project(">", "<Dialog ID='1' Name='M' InputSource='UserInput'><Actions><Action Input='1' Type='Disconnect' Row='0'/>"
                    "<Action Input=' 1' Type='Disconnect' Row='1'/></Actions></Dialog>"),
       {"0|1|1|Non unique User Input for dialog. <Error Code: 121>"}},
      {"bad variable name", project("><Variables><V Name='my-var' Type='VAR_STRING'/></Variables>", kMain),
       {" Wrong variable name [my-var]. Allowed - letters, digits, underscore. <Error Code: 136> "}},
      {"variable name too long", project("><Variables><V Name='" + std::string(503, 'v') + "' Type='VAR_STRING'/></Variables>", kMain),
       {"0|0|-1|Variable name too long. <Error Code: 135>"}},
      {"bad initial value", project("><Variables><V Name='x' Type='VAR_STRING' Value='NaN'/></Variables>", kMain),
       {"0|0|-1|Variable [x]: Wrong Initial value [NaN]. <Error Code: 135>"}},
      {"input from a dialog without user input",
       project(">", "<Dialog ID='1' Name='A' InputSource='NoInput'><Actions><Action Type='Disconnect'/></Actions></Dialog>"
                    "<Dialog ID='2' Name='B' InputSource='InputFromDialog' VarName='A'><Actions>"
                    "<Action Input='1' Type='Disconnect'/></Actions></Dialog>"),
       {"0|2|-1|Wrong type of input dialog. <Error Code: 127>", "0|2|-1|Validation of var input failed. <Error Code: 100>",
        "0|2|-1|Wrong type for dialog. <Error Code: 117>"}},
      {"no action", project(">", "<Dialog ID='1' Name='A' InputSource='NoInput'/>"),
       {"No actions for dialog specified. <Error Code: 118> "}},
      {"operator without extension", project("TransferToOperatorChar='0' OperatorExt='12a'>", kMain),
       {"0|0|-1|There is no attendant extension configured. <Error Code: 100>"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    fs::path out = dir.path / "out.vxml";
    Outcome o = compile_text(c.text, out);
    EXPECT_EQ(o.result, 0);
    for (const std::string& r : c.rows) EXPECT_TRUE(o.has(r)) << "missing row: " << r;
    // This closing row is expected of each failed build, whatever came before it.
    EXPECT_TRUE(o.has("0|0|-1|No VXML file was generated. <Error Code: 100>"));
    // Covers the document, the scripts and temporary files alike: the folder was empty before and
    // must be so afterwards.
    EXPECT_TRUE(fs::is_empty(dir.path)) << "a file was left in the output folder";
  }
}

// A failed build leaves the document of the last good build as it was, and nothing beside it.
TEST(BrokenProjects, AFailedBuildKeepsTheEarlierDocument) {
  TempDir dir;
  const fs::path out = dir.path / "out.vxml";
  ASSERT_EQ(compile_text(read_file(kData / "projects" / "menu.xml"), out).result, 1);
  const std::string good = read_file(out);
  // Makes sure the first build really left a document with the project's own dialog, so that the
  // comparison after the failed build means something.
  ASSERT_NE(good.find("<form id=\"DLG_Main\">"), std::string::npos);
  const Outcome o = compile_text(
      project(">", "<Dialog ID='1' Name='_transfer_' InputSource='NoInput'><Actions><Action Type='Disconnect'/></Actions></Dialog>"),
      out);
  EXPECT_EQ(o.result, 0);
  EXPECT_TRUE(o.has("0|0|-1|No VXML file was generated. <Error Code: 100>"));
  EXPECT_EQ(read_file(out), good);
  // One entry in the folder: the old document and no leftover of the attempt to replace it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);
}

// What the build prints on standard output while it runs: the progress lines and, for each row it
// reports, the row's console form.
std::string stdout_of(const std::function<void()>& run) {
  // Flushed before the switch, or text buffered earlier would end up in the file. The switch is
  // made on the file descriptor, so it catches output however it is written.
  std::fflush(stdout);
  TempDir dir;
  const fs::path file = dir.path / "stdout.txt";
  const int saved = ::dup(STDOUT_FILENO);
  FILE* f = std::fopen(file.c_str(), "w");
  ::dup2(::fileno(f), STDOUT_FILENO);
  run();
  // Flushed again before the descriptor is put back, as the text of the run may still be in the
  // buffer and would otherwise go to the old output and be missing from the file.
  std::fflush(stdout);
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  std::fclose(f);
  // The file is read into the result before the temporary folder goes, since the return value is
  // made before local objects are destroyed.
  return read_file(file);
}

// For tests that look at the printed lines; the outcome of the build is dropped.
std::string console_of(const std::string& text, const fs::path& out) {
  return stdout_of([&] { compile_text(text, out); });
}

TEST(BuildConsole, TextUtilitiesWarnOfWhatTheyCannotRead) {
  std::string value = "x";
  EXPECT_EQ(stdout_of([&] { EXPECT_FALSE(get_value_of("<form id \"a\">", "id", value)); }),
            "WARNING !! <get_value_of>  <form id \"a\"> sign = is missing ...\n");
  // The value is emptied on failure and does not keep what the caller had in it.
  EXPECT_EQ(value, "");
  EXPECT_EQ(stdout_of([&] { EXPECT_EQ(get_last_token("", '.'), ""); }), "WARNING !! <get_last_token> ZERO length ...\n");
  EXPECT_EQ(stdout_of([&] { EXPECT_EQ(get_last_token("a.b.php", '.'), "php"); }), "");
}

TEST(BuildConsole, ProgressAndErrorLinesReachStandardOutput) {
  // The console lines are checked apart from the rows because their wording differs: the console
  // names the dialog, as in "used for dialog: _transfer_.", where the row gives its number
  // instead.
  const struct {
    const char* what;
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"a good project", project("Comment='x'>", "<Dialog ID='7' Name='Main Menu' Comment='first one' InputSource='UserInput'>"
                                                 "<Actions><Action Input='1' Type='Disconnect' Row='0'/></Actions></Dialog>"),
       {"XML loaded!\n", "New file: ", "  - is created\n", "Dialog Main_Menu, id = 7, comment 'first one'\n"}},
      {"no dialogs", "<Project><Dialogs/></Project>",
       {"XML loaded!\n", "ERROR !! Number of dialogs exceed an allowable limit. <Error Code: 100>\n",
        " No VXML file was generated. <Error Code: 100>\n"}},
      {"reserved dialog name",
       project(">", "<Dialog ID='1' Name='_transfer_' InputSource='NoInput'><Actions><Action Type='Disconnect'/></Actions></Dialog>"),
       {"ERROR !! Reserved name is used for dialog: _transfer_. <Error Code: 100>\n"}},
      {"bad dialog name",
       project(">", "<Dialog ID='1' Name='a-b' InputSource='NoInput'><Actions><Action Type='Disconnect'/></Actions></Dialog>"),
       {"ERROR !!  Wrong dialog name. Allowed - letters, digits, underscore, blank. <Error Code: 128>\n"}},
      {"missing dialog",
       project(">", "<Dialog ID='4' Name='A' InputSource='NoInput'><Actions><Action Type='Goto' Row='7'>"
                    "<Goto Dialog='Nowhere'/></Action></Actions></Dialog>"),
       {"ERROR !! Reference to an unreachable dialog. <Error Code: 129>\n",
        "ERROR !! Reference to nonexisting dialog. <Error Code: 125>\n"}},
      {"operator without extension", project("TransferToOperatorChar='0' OperatorExt='12a'>", kMain),
       {"ERROR !!  There is no attendant extension configured. <Error Code: 100>\n"}},
      {"input from a dialog without user input",
       project(">", "<Dialog ID='1' Name='A' InputSource='NoInput'><Actions><Action Type='Disconnect'/></Actions></Dialog>"
                    "<Dialog ID='2' Name='B' InputSource='InputFromDialog' VarName='A'><Actions>"
                    "<Action Input='1' Type='Disconnect'/></Actions></Dialog>"),
       {"ERROR !! Wrong type of input dialog. <Error Code: 127>\n",
        "ERROR !! Validation of var input failed for dialog: B. <Error Code: 100>\n"}},
      {"bad variable name", project("><Variables><V Name='my-var' Type='VAR_STRING'/></Variables>", kMain),
       {" Wrong variable name [my-var]. Allowed - letters, digits, underscore. <Error Code: 136> "}},
      {"quoted initial value", project("><Variables><V Name='q' Type='VAR_STRING' Value='\"a\"'/></Variables>", kMain),
       {"WARNING !! No need to use \" or '. Each will be considered as valid symbol. <Error Code: 135>\n"}},
      {"assignment to no variable",
       project(">", "<Dialog ID='2' Name='A' InputSource='NoInput'><Actions><Action Type='Assign' Row='5'><Assign Dialog='B'>"
                    "<Assigns><P Parameter='x' Value='1'/></Assigns></Assign></Action></Actions></Dialog>"
                    "<Dialog ID='3' Name='B' InputSource='NoInput'><Actions><Action Type='Disconnect'/></Actions></Dialog>"),
       {"ERROR !!  add_AssignAction: Missing Variable. <Error Code: 142>\n"}},
      {"web request without parameters or variable",
       project(">", "<Dialog ID='2' Name='A' InputSource='NoInput'><Actions><Action Type='WebServerRequest' Row='1'>"
                    "<WebServerRequest URL='a.php' Dialog='A2'><Responses><R Var='v' Value='nope'/></Responses>"
                    "</WebServerRequest></Action></Actions></Dialog>"
                    "<Dialog ID='3' Name='A2' InputSource='NoInput'><Actions><Action Type='Disconnect'/></Actions></Dialog>"),
       {"WARNING !!  Web Server Request: No input parameters. <Error Code: 139>\n",
        "ERROR !!  Web Server Request: Wrong variable name. <Error Code: 139>\n",
        "ERROR !!  Web Server Request: On Failure Dialog is not specified. Using default behaviour. <Error Code: 140>\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string printed = console_of(c.text, dir.path / "out.vxml");
    for (const std::string& l : c.lines) EXPECT_NE(printed.find(l), std::string::npos) << "not printed: " << l << "\n" << printed;
  }
}

// A project that cannot be read says why on standard error, once, and the build then fails on its
// dialog count.
TEST(BuildConsole, AnUnreadableProjectIsNamedOnStandardError) {
  TempDir dir;
  const fs::path err = dir.path / "stderr.txt";
  // The counterpart of stdout_of for standard error. It also hands out the result of the build,
  // because these tests need both the printed text and the rows.
  const auto stderr_of = [&](const std::function<Outcome()>& build, Outcome& o) {
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    FILE* f = std::fopen(err.c_str(), "w");
    ::dup2(::fileno(f), STDERR_FILENO);
    o = build();
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    std::fclose(f);
    return read_file(err);
  };
  Outcome o;
  const std::string missing = (dir.path / "no such project.xml").string();
  std::string printed = stderr_of(
      [&] {
        Outcome r;
        TVXML_BUILD_ERR_ROW* rows = nullptr;
        int n = 0;
        r.result = CreateVXML(missing.c_str(), nullptr, (dir.path / "out.vxml").c_str(), &rows, &n);
        for (int i = 0; i < n; ++i) r.rows.push_back(rows[i].ErrorStr);
        if (n > 0) VXML_FreeErrors(rows);
        return r;
      },
      o);
  // Compared as a whole, which also shows that the message is printed once. The number is the
  // system's error code for a missing file, taken from ENOENT so that its value is not written
  // here.
  EXPECT_EQ(printed, "Couldn't open stream on URL, last error " + std::to_string(ENOENT) + "\n");
  EXPECT_EQ(o.result, 0);
  EXPECT_TRUE(o.has("Number of dialogs exceed an allowable limit. <Error Code: 100>"));

  printed = stderr_of([&] { return compile_text("<Project><Dialogs>", dir.path / "out.vxml"); }, o);
  // The number comes from the XML parser, so only the text in front of it is fixed. Counting the
  // line feeds shows that it is one message.
  EXPECT_EQ(printed.rfind("Couldn't load XML doc from stream, last error ", 0), 0u) << printed;
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1);
  EXPECT_TRUE(o.has("Number of dialogs exceed an allowable limit. <Error Code: 100>"));

  // The opposite case: a project that can be read prints nothing on standard error.
  printed = stderr_of([&] { return compile_text(project(">", kMain), dir.path / "out.vxml"); }, o);
  EXPECT_EQ(printed, "");
  EXPECT_EQ(o.result, 1);
}

// A variable prompt in a sound-file format plays the value of the name it gives as a file, whether
// or not the project declares it; in a spoken format the name must be a variable or a dialog.
TEST(Prompts, SoundFileFormatsNeedNoDeclaredVariable) {
  // In the first three formats the value is used as a file name when the document runs, so an
  // undeclared name is put into the expression as VAR_nope. AS_INTEGER has to know what it reads
  // out and refuses the name.
  const struct {
    const char* format;
    int result;
    const char* line;
  } cases[] = {
      {"AS_LOCAL_FILE", 1, " <audio expr = \"'*AA*' + VAR_nope\" />"},
      {"AS_SYSTEM_PROMPT", 1, " <audio expr = \"'*SYSAA*' + VAR_nope\" />"},
      {"AS_INTERNET_FILE", 1, " <audio expr = \"VAR_nope\" maxage=\"0\"/>"},
      {"AS_INTEGER", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    TempDir dir;
    Outcome o = compile_text(project(">", std::string("<Dialog ID='2' Name='A' InputSource='NoInput'><Prompts>"
                                                      "<Prompt Type='Variable' Format='") + c.format +
                                              "' Value='nope'/></Prompts><Actions><Action Type='Disconnect'/></Actions></Dialog>"),
                             dir.path / "out.vxml");
    EXPECT_EQ(o.result, c.result);
    if (c.result == 1)
      EXPECT_NE(read_file(dir.path / "out.vxml").find(c.line), std::string::npos);
    else
      EXPECT_TRUE(o.has("Unused dialog in Prompt. <Error Code: 112>"));
  }
}

// A web request whose script would replace the project's own files (the document or
// "<project>.xml" beside it) gets no script, with the script warning; an address longer than a
// document line may hold fails the build. The project file stays as it was.
TEST(BrokenProjects, WebRequestsThatWouldHarmTheProject) {
  // Builds a project that is valid except for the two names under test: the address the document
  // calls and the file name the script is to be saved under. The variable and the dialog it refers
  // to are both present.
  const auto request = [](const std::string& url, const std::string& save_as) {
    return project("><Variables><V Name='v' Type='VAR_STRING'/></Variables>",
                   "<Dialog ID='2' Name='A' InputSource='NoInput'><Actions><Action Type='WebServerRequest' Row='1'>"
                   "<WebServerRequest URL='" + url + "' Dialog='A2' SaveAs='" + save_as + "' ScriptType='PHP'>"
                   "<Requests><Param Parameter='p' IsVar='No' Value='1'/></Requests><Responses><Response Var='r' Value='v'/></Responses>"
                   "</WebServerRequest></Action></Actions></Dialog>"
                   "<Dialog ID='3' Name='A2' InputSource='NoInput'><Actions><Action Type='Disconnect'/></Actions></Dialog>");
  };
  // Severity 1 marks a warning: the document is still written and the result is 1, only the script
  // is left out.
  const std::string refused = "1|2|1|Unable to create script/html files. <Error Code: 139>";
  // Folders in SaveAs do not count, so "sub/out.xml" is treated as out.xml beside the document.
  // The long address has 9 + 990 + 4 = 1003 characters, more than the 996 that the escaping
  // function accepts.
  const struct {
    const char* what;
    std::string text;
    int result;
    std::string row;
  } cases[] = {
      {"script named as the document", request("out.vxml", "out.vxml"), 1, refused},
      {"script named as the project file", request("out.xml", "sub/out.xml"), 1, refused},
      {"a script beside them", request("a.php", "out.xml.php"), 1, ""},
      {"address too long", request("http://x/" + std::string(990, 'a') + ".php", ""), 0,
       "0|2|1|Wrong value from [vxml_substitute]. <Error Code: 139>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    // Both files are put there beforehand, so that overwriting them can be told from never having
    // touched them.
    std::ofstream(dir.path / "out.xml") << "project";
    std::ofstream(dir.path / "out.vxml") << "document";
    Outcome o = compile_text(c.text, dir.path / "out.vxml");
    EXPECT_EQ(o.result, c.result);
    if (!c.row.empty()) EXPECT_TRUE(o.has(c.row)) << "missing row: " << c.row;
    // The document is the builder's own (or, after a failed build, the old one), never a script.
    const std::string document = read_file(dir.path / "out.vxml");
    if (c.result == 1)
      EXPECT_EQ(document.rfind("<?xml version=\"1.0\"?>\r\n<vxml", 0), 0u);
    else
      EXPECT_EQ(document, "document");
    EXPECT_EQ(read_file(dir.path / "out.xml"), "project");
    // The script may exist in a single case, the one that expects success without a warning; in
    // the others the name must not appear.
    EXPECT_EQ(fs::exists(dir.path / "out.xml.php"), c.row.empty() && c.result == 1);
  }
}

// A script whose name is taken by a folder cannot be made: the document is still written, the
// warning row names the request and the path goes to standard error; nothing temporary stays.
TEST(BrokenProjects, AScriptThatCannotBeMadeIsAWarning) {
  TempDir dir;
  // The folder is not empty, so it can't give way to the script, and the test can see afterwards
  // that its content is still there.
  fs::create_directories(dir.path / "a.php" / "inside");
  const std::string text =
      project("><Variables><V Name='v' Type='VAR_STRING'/></Variables>",
              "<Dialog ID='2' Name='A' InputSource='NoInput'><Actions><Action Type='WebServerRequest' Row='1'>"
              "<WebServerRequest URL='a.php' Dialog='A2' SaveAs='a.php' ScriptType='PHP'>"
              "<Requests><Param Parameter='p' IsVar='No' Value='1'/></Requests><Responses><Response Var='r' Value='v'/></Responses>"
              "</WebServerRequest></Action></Actions></Dialog>"
              "<Dialog ID='3' Name='A2' InputSource='NoInput'><Actions><Action Type='Disconnect'/></Actions></Dialog>");
  ::testing::internal::CaptureStderr();
  Outcome o = compile_text(text, dir.path / "out.vxml");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Cannot create '" + (dir.path / "a.php").string() + "'\n");
  EXPECT_EQ(o.result, 1);
  EXPECT_TRUE(o.has("1|2|1|Unable to create script/html files. <Error Code: 139>"));
  EXPECT_TRUE(fs::is_directory(dir.path / "a.php" / "inside"));
  EXPECT_TRUE(fs::exists(dir.path / "out.vxml"));
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path)) names.insert(e.path().filename().string());
  // The exact set of names shows three things at once: the page beside the script was still made,
  // the document was written, and no temporary file was left.
  EXPECT_EQ(names, (std::set<std::string>{"a.php", "a.html", "out.vxml"}));
}

TEST(BrokenProjects, UnwritableOutputPath) {
  TempDir dir;
  // The folders "no" and "such" do not exist and are not created, so the output can't be opened
  // and the build ends with 102 followed by 100.
  Outcome o = compile_text(read_file(kData / "projects" / "menu.xml"), dir.path / "no" / "such" / "x.vxml");
  EXPECT_EQ(o.result, 0);
  EXPECT_TRUE(o.has("0|0|-1| Unable to open file. Exiting.  <Error Code: 102>"));
  EXPECT_TRUE(o.has("0|0|-1|Unable to create .vxml file  <Error Code: 100>"));
}

// The document cannot replace what stands under its name (a folder here): the final write
// reports it, and no temporary file stays behind.
TEST(BrokenProjects, TheFinalWriteFails) {
  TempDir dir;
  // This time the folder of the output can be written, so the build gets as far as putting the
  // finished document in place. The error is 103, which sets it apart from the output that can't
  // be opened at the start.
  fs::create_directories(dir.path / "x.vxml" / "inside");
  Outcome o = compile_text(read_file(kData / "projects" / "menu.xml"), dir.path / "x.vxml");
  EXPECT_EQ(o.result, 0);
  EXPECT_TRUE(o.has("| Unable to open file. EXIT <Error Code: 103>"));
  EXPECT_TRUE(o.has("0|0|-1|No VXML file was generated. <Error Code: 100>"));
  size_t entries = 0;
  for (const auto& e : fs::directory_iterator(dir.path)) entries += e.path().filename() != "x.vxml";
  EXPECT_EQ(entries, 0u);
}

TEST(BrokenProjects, NineHundredNinetyNineDialogsAreAccepted) {
  TempDir dir;
  // The largest number that is accepted; its neighbour 1000 is among the refused projects.
  Outcome o = compile_text(many_dialogs(999), dir.path / "x.vxml");
  EXPECT_EQ(o.result, 1);
  EXPECT_TRUE(fs::exists(dir.path / "x.vxml"));
}

// ---- text utilities and the line table ----

TEST(VxmlText, ChecksAndEscapes) {
  std::string s;
  ASSERT_TRUE(vxml_substitute("a<b & \"c\"", s));
  // A quote is escaped for two readers: the backslash is for the script string and the entity for
  // the XML around it. The other special characters need the entity alone.
  EXPECT_EQ(s, "a&lt;b &amp; \\&quot;c\\&quot;");
  ASSERT_TRUE(vxml_substitute("x &lt; y &#233; it&apos;s \\", s));  // model texts are not escaped twice
  // Entities already in the text are recognised and kept. An apostrophe entity still gets its
  // backslash, and a lone backslash is doubled.
  EXPECT_EQ(s, "x &lt; y &#233; it\\&apos;s \\\\");
  // The limit is on length: 997 characters are refused and 996 are taken. The variable tests
  // further down meet the same limit through a whole build.
  EXPECT_FALSE(vxml_substitute(std::string(997, 'a'), s));
  EXPECT_TRUE(vxml_substitute(std::string(996, 'a'), s));
  EXPECT_EQ(normalize_answer(" Y e S "), "yes");
  EXPECT_EQ(normalize_answer("No"), "no");
  EXPECT_EQ(normalize_answer("maybe"), "maybe");
  struct D {
    const char* t;
    bool wild;
    bool ok;
  } dates[] = {{"2/29/1900", false, false}, {"2/29/2000", false, true}, {"1?/1/2000", true, true},
               {"1?/1/2000", false, false}, {"2/30/2020", false, false}, {"12/31/", false, false}};
  // The flag allows "?" in place of a digit, so "1?/1/2000" is a date with it and none without it.
  // The calendar is checked as well, with 1900 as a common year.
  for (const D& d : dates) EXPECT_EQ(is_date_value(d.t, d.wild), d.ok) << d.t;
  EXPECT_TRUE(is_time_value("25:30", false));
  EXPECT_FALSE(is_time_value("12:60", false));
  EXPECT_FALSE(is_time_value(":30", false));
  EXPECT_FALSE(is_time_value("7:5", false));
  // An empty text counts as an integer and "?" as a digit, because these values are also used as
  // patterns. The number check is stricter about signs and points: "+" alone and "1.2.3" fail.
  EXPECT_TRUE(is_integer_value(""));
  EXPECT_TRUE(is_integer_value("12?"));
  EXPECT_FALSE(is_integer_value("12.5"));
  EXPECT_TRUE(is_number_value(".5"));
  EXPECT_FALSE(is_number_value("1.2.3"));
  EXPECT_FALSE(is_number_value("+"));
  EXPECT_TRUE(has_banned_characters("C:\\hello.wav"));
  EXPECT_STREQ(say_as_format_of("AS_SPELLING"), "SPELL");
  EXPECT_EQ(say_as_format_of("AS_TIME"), nullptr);
  // The last argument widens what may be combined: a date with a text is refused without it and
  // accepted with it. VAR_VOID fits nothing here even then.
  EXPECT_FALSE(check_type_compatibility(VAR_DATE, VAR_STRING, false));
  EXPECT_TRUE(check_type_compatibility(VAR_DATE, VAR_STRING, true));
  EXPECT_TRUE(check_type_compatibility(VAR_INTEGER, VAR_NUMBER, true));
  EXPECT_FALSE(check_type_compatibility(VAR_VOID, VAR_STRING, true));
  // Runs of blanks and blanks around "=" go, while those inside quotes stay, so the name "DLG_a b"
  // keeps its blank.
  EXPECT_EQ(clean_line_representation("\t\t<form  id = \"DLG_a b\">\n"), "<form id=\"DLG_a b\">");
  std::string v;
  EXPECT_TRUE(get_value_of("<form id=\"DLG_x\">", "id", v));
  EXPECT_EQ(v, "DLG_x");
  EXPECT_FALSE(get_value_of("<form id=\"DLG_x\">", "name", v));
  // The line feed given as &#10; is dropped, the backslash is doubled and the apostrophe entity
  // gets a backslash in front.
  EXPECT_EQ(js_quoted("a&apos;b\\c&#10;"), "a\\&apos;b\\\\c");
}

TEST(VxmlLineTable, FindInsertAndLimits) {
  Build b;
  b.load_skeleton();
  // The skeleton has five lines with the closing tag at index 3. add_form puts its two lines in
  // front of that tag and returns where they start, which gives the seven lines checked below.
  EXPECT_EQ(b.find_tag(T_VXML_END, nullptr, "", 0), 3);
  EXPECT_EQ(b.add_form("main"), 3);
  ASSERT_EQ(b.lines.size(), 7u);
  EXPECT_EQ(b.lines[3], "<form id=\"DLG_main\">\n");
  EXPECT_EQ(b.lines[4], "</form>  <!-- End of dialog - \"DLG_main\" -->\n");
  b.add_dialog_ui_variable("main");
  // The variable goes in front of the forms at index 3 and pushes the form down by one, so an
  // index kept from before such an insertion is no longer right.
  EXPECT_EQ(b.lines[3], "<var name=\"DLG_main_ui\" expr=\"''\"/>\n");
  EXPECT_TRUE(b.errors.empty());
  int n = static_cast<int>(b.lines.size());
  // Inserting at the size appends. The table then has n + 1 lines, so n + 2 lies beyond the end
  // and is refused with 106.
  EXPECT_TRUE(b.insert_line(n, "x\n"));
  EXPECT_FALSE(b.insert_line(n + 2, "x\n"));
  EXPECT_STREQ(b.errors.back().ErrorStr, "Wrong input <Error Code: 106>");
  // A search that starts behind the last line returns 0 and leaves an error row. The index alone
  // does not tell a failure from a hit in the first line.
  EXPECT_EQ(b.find_tag(T_FORM, nullptr, "", static_cast<int>(b.lines.size())), 0);
  EXPECT_STREQ(b.errors.back().ErrorStr, "Out of bounds. <Error Code: 108> ");
  // Filled up to one line below the constant, which is already full: the next insertion is refused
  // with 107 and the size stays as it was.
  b.lines.resize(MAX_VXML_LINES - 1, "\n");
  EXPECT_FALSE(b.insert_line(5, "x\n"));
  EXPECT_STREQ(b.errors.back().ErrorStr, "Exceeding MAX_VXML_LINES size. <Error Code: 107>");
  EXPECT_EQ(b.lines.size(), static_cast<size_t>(MAX_VXML_LINES - 1));
}

TEST(VxmlNames, IdentifiersOfNamesWithBlanks) {
  Build b;
  b.dialog_names = {{"sales desk", "", false, 0}, {"sales_desk", "", false, 0}};
  b.build_dialog_id_list();
  // A blank would normally turn into an underscore, but that id belongs to the other dialog, so a
  // digit takes the place of the blank and the two forms keep separate ids.
  EXPECT_EQ(b.dialog_names[0].id, "sales1desk");
  EXPECT_EQ(b.dialog_names[1].id, "sales_desk");
  // Names the builder gives to its own numbered forms are reserved, number included. An empty name
  // counts as reserved too, which is how a dialog without a name comes to be refused.
  EXPECT_TRUE(Build::check_reserved_dialog_name("FailedTransferPrompts7"));
  EXPECT_TRUE(Build::check_reserved_dialog_name(""));
  EXPECT_FALSE(Build::check_reserved_dialog_name("Main"));
}

// ---- reader ----

TEST(VxmlReader, NamesIgnoreCaseEscapingAndOmissions) {
  // One text with many departures from the usual form: element names in other case, any child name
  // accepted in lists, an orphan dialog, numbers with fractions and parameters an action does not
  // take.
  const std::string text =
      "<project><properties operatorext='20&amp;0' TerminatorChar='#'><AttachedFields>"
      "<F FieldName='a' FieldValue=''/><F FieldName='b' FieldValue='v' IsVar='YES'/></AttachedFields></properties>"
      "<DIALOGS><d ID='1' Name='x' Orphan='yes'/><d ID='7' Name='y&#10;z' InputSource='NoInput' VarName='v' "
      "WaitForInputMax='3.7' RepeatPromptMax='1e3'><Prompts Interruptable='Yes'><P Type='variable' Value='q'/>"
      "<P Type='Text' Location='t.wav'/></Prompts><Actions><A Type='goto' Input='1'><goto Dialog='x'/></A>"
      "<A Type='Disconnect'><Disconnect Dialog='ignored'/></A></Actions></d></DIALOGS></project>";
  ProjectText block{text.data(), text.size()};
  vx_properties props;
  vx_dialog_list dialogs;
  ASSERT_TRUE(load_project("", &block, props, dialogs));
  // The parser turns the entity into "&", and the reader escapes it again, so texts in the model
  // are already in their XML form. This is why the escaping function leaves entities alone.
  EXPECT_EQ(props.operator_ext, "20&amp;0");
  EXPECT_EQ(props.terminator_char, '#');
  // The field with the empty value is left out, so the second one in the text is the first in the
  // list.
  ASSERT_EQ(props.attached_fields.size(), 1u);
  EXPECT_TRUE(props.attached_fields[0].is_var);
  // The orphan dialog is dropped while reading, and the dialog with id 7 becomes the first.
  ASSERT_EQ(dialogs.size(), 1u);
  const vx_dialog& d = dialogs[0];
  EXPECT_EQ(d.id, 7);
  EXPECT_EQ(d.name, "y&#10;z");
  EXPECT_EQ(d.input_type, INPUT_NONE);
  // A variable name has no meaning for a dialog without input and is not taken over, although the
  // text gives one.
  EXPECT_EQ(d.var_name, "");
  // Numbers are read up to the first character that is no digit: "3.7" gives 3 and "1e3" gives 1.
  EXPECT_EQ(d.wait_for_input_max, 3);
  EXPECT_EQ(d.repeat_prompt_max, 1);
  EXPECT_TRUE(d.prompts.interruptable);
  ASSERT_EQ(d.prompts.items.size(), 2u);
  EXPECT_EQ(d.prompts.items[0].type, PROMPT_LOCAL_FILE);  // "variable" in lower case is no variable prompt
  EXPECT_EQ(d.prompts.items[0].value, "");
  EXPECT_EQ(d.prompts.items[1].type, PROMPT_LOCAL_FILE);
  ASSERT_EQ(d.actions.size(), 2u);
  EXPECT_EQ(d.actions[0].type, ACTION_GOTO);
  ASSERT_NE(d.actions[0].as<vx_goto_params>(), nullptr);
  EXPECT_EQ(d.actions[0].as<vx_goto_params>()->dialog, "x");
  // The Disconnect action takes no parameters, so its child element is ignored and the variant
  // stays empty.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(d.actions[1].params));
  // Characters above ASCII and control characters become numeric references here.
  EXPECT_EQ(xml_escape_text("\xe9<\t"), "&#233;&lt;&#9;");
  // The euro sign is byte 0x80 in the code page, and a character the code page does not have
  // becomes "?".
  EXPECT_EQ(utf8_to_cp1252("\xc3\xa9\xe2\x82\xac\xe4\xb8\x80"), "\xe9\x80?");
  // Unknown words do not fail but give a default: ASP for a script type, a URL for a fax and
  // VAR_VOID for a variable type, where the case of the letters counts.
  EXPECT_EQ(script_type_of("nonsense"), SCRIPT_ASP);
  EXPECT_EQ(fax_location_of("x"), FAX_URL);
  EXPECT_EQ(var_type_of("VAR_string"), VAR_VOID);
  EXPECT_TRUE(is_yes("YES"));
  EXPECT_FALSE(is_yes("1"));
}

// The path is read whenever it is given; the block only stands in for an empty path.
TEST(VxmlReader, ThePathWinsOverTheBlock) {
  const std::string path = (kData / "projects" / "menu.xml").string();
  // The block holds a dialog whose name is not in the file, so the names of the loaded dialogs
  // tell which of the two sources was read.
  const std::string other =
      "<Project><Dialogs><D ID='5' Name='OnlyInBlock' InputSource='NoInput'/></Dialogs></Project>";
  auto names = [](const vx_dialog_list& dialogs) {
    std::vector<std::string> out;
    for (const vx_dialog& d : dialogs) out.push_back(d.name);
    return out;
  };
  const std::vector<std::string> menu = {"Main", "Sales desk"};
  const ProjectText block{other.data(), other.size()};
  // The size is what counts, not the pointer: this block has a text but a size of 0, and the path
  // is still used.
  const ProjectText emptied{other.data(), 0};
  const struct {
    const char* what;
    std::string path;
    const ProjectText* text;
    bool loaded;
    std::vector<std::string> dialogs;
  } cases[] = {
      {"path and block", path, &block, true, menu},
      {"path and a block of size 0", path, &emptied, true, menu},
      {"path only", path, nullptr, true, menu},
      {"block with an empty path", "", &block, true, {"OnlyInBlock"}},
      {"missing file and a block", path + ".missing", &block, false, {}},
      {"neither", "", nullptr, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    vx_properties props;
    vx_dialog_list dialogs;
    std::string error;
    // A missing file fails even though a readable block was given: the block is no second choice
    // when the path can't be opened.
    EXPECT_EQ(load_project(c.path, c.text, props, dialogs, &error), c.loaded);
    EXPECT_EQ(names(dialogs), c.dialogs);
    if (!c.loaded) EXPECT_EQ(error, "Couldn't open stream on URL");
  }
}

// ---- variable spelling correction ----

namespace {
// Runs one of the two corrections, picked by to_new, and copies the result. It also checks the
// contract of the buffer: null comes with size 0, and otherwise the size counts a closing zero
// byte, which is left out of the returned string. The buffer goes back through freeBuffer.
std::string correct(const std::string& in, bool to_new, bool* ok = nullptr) {
  int size = -1;
  unsigned char* r = to_new ? correctXmlToNewVarValues(reinterpret_cast<const unsigned char*>(in.data()),
                                                      static_cast<int>(in.size()), &size)
                            : correctXmlToOldVarValues(reinterpret_cast<const unsigned char*>(in.data()),
                                                      static_cast<int>(in.size()), &size);
  if (ok) *ok = r != nullptr;
  if (!r) {
    EXPECT_EQ(size, 0);
    return {};
  }
  EXPECT_EQ(r[size - 1], 0);
  std::string out(reinterpret_cast<char*>(r), static_cast<size_t>(size - 1));
  freeBuffer(r);
  return out;
}
}  // namespace

TEST(VxmlCorrect, RewritesTheFiveAttributesOnly) {
  const std::string unchanged = "<P  a='__ANI__'>__DNIS__<Q Name='__ANI__'/></P>";
  // With nothing to rewrite the text comes back as it was, with its two blanks and single quotes,
  // which writing it out again from the parsed tree would have changed. Element text and the
  // attribute Name are not rewritten.
  EXPECT_EQ(correct(unchanged, true), unchanged);  // byte for byte
  const std::string in =
      "<P><Q Location='__ANI__ __DNIS__' Value='x__DNIS__y' Text='__ANI__' VarName='__ani__'>__ANI__</Q>"
      "<R FieldValue='__CALL_ID__' FormattedAction='__VELM_CALL_ID__'/></P>";
  std::string editor = correct(in, true);
  EXPECT_EQ(editor.rfind("<P>", 0), 0u) << editor;  // a text without a declaration gets none
  EXPECT_EQ(correct("<?xml version='1.0'?><P Value='__ANI__'/>", true).rfind("<?xml", 0), 0u);
  EXPECT_NE(editor.find("Location=\"__CALLER_ID__ __CALLED_PARTY__\""), std::string::npos) << editor;
  EXPECT_NE(editor.find("Value=\"x__CALLED_PARTY__y\""), std::string::npos);
  EXPECT_NE(editor.find("Text=\"__ANI__\""), std::string::npos);
  EXPECT_NE(editor.find("VarName=\"__ani__\""), std::string::npos);
  EXPECT_NE(editor.find(">__ANI__<"), std::string::npos);
  EXPECT_NE(editor.find("FieldValue=\"__VELM_CALL_ID__\""), std::string::npos);
  std::string file = correct(editor, false);
  // Going back does not restore the input in full: FormattedAction came in with the new spelling
  // and leaves with the old one, since the direction alone decides.
  EXPECT_NE(file.find("Location=\"__ANI__ __DNIS__\""), std::string::npos) << file;
  EXPECT_NE(file.find("FieldValue=\"__CALL_ID__\""), std::string::npos);
  EXPECT_NE(file.find("FormattedAction=\"__CALL_ID__\""), std::string::npos);
  bool ok = true;
  // Malformed and empty texts both give a null buffer, so the caller has to keep the original text
  // itself.
  correct("<P><Q></P>", true, &ok);
  EXPECT_FALSE(ok);
  correct("", true, &ok);
  EXPECT_FALSE(ok);
  // An 8-bit (code page) text stays in its code page.
  std::string cp = correct("<P Value='\xe9\x90__ANI__'/>", true);
  EXPECT_NE(cp.find("Value=\"\xe9\x90__CALLER_ID__\""), std::string::npos) << cp;
  EXPECT_EQ(cp.rfind("<P ", 0), 0u) << cp;
  // A declaration without an encoding stays as it was, before the code page's text.
  cp = correct("<?xml version='1.0'?><P Value='\xe9__ANI__'/>", true);
  EXPECT_EQ(cp.rfind("<?xml version='1.0'?><P Value=\"\xe9__CALLER_ID__\"", 0), 0u) << cp;
}

// The correction logs to the group "xml": a failure at level 0 with the defaults, the walk and
// the scope trace only once the group's section raises its level to 4.
TEST(VxmlCorrect, LogsToTheXmlGroup) {
  // Throws away what earlier tests have logged, so that the lines found below come from this
  // correction.
  take_log();
  bool ok = true;
  correct("<P><Q></P>", true, &ok);
  EXPECT_FALSE(ok);
  std::string log = take_log();
  EXPECT_NE(log.find("IXMLDOMDocument::loadXML failed, hr="), std::string::npos) << log;
  EXPECT_NE(log.find("[xml] "), std::string::npos) << log;  // the group's name in the prefix
  correct("<P Location='__ANI__'/>", true);
  log = take_log();
  // At the default level a successful correction leaves no trace of the nodes it went through.
  EXPECT_EQ(log.find("Node name"), std::string::npos) << log;

  ESL_Debug_Settings verbose;
  verbose.max_level = 4;
  ASSERT_TRUE(ESL_Debug_Manager::instance().set_group_config("xml", verbose, true));
  correct("<P Location='__ANI__'><Q Name='__DNIS__'/></P>", true);
  log = take_log();
  // Put back right after the log was taken, since the group's level holds for the whole process
  // and the other tests would go on logging in detail. The log is a copy, so the checks can follow
  // later.
  ESL_Debug_Settings defaults;
  defaults.max_level = 1;
  defaults.print_flags = 0x23;
  ESL_Debug_Manager::instance().set_group_config("xml", defaults, true);
  for (const char* line : {"correctXml: ==>", "correctNode: ==>", "Attribute: name: Location, value: __ANI__",
                           "new value: __CALLER_ID__", "Node corrected", "Node name: P", "Node name: Q", "rc: 1",
                           "rc: 0", "correctNode: <==", "correctXml: <=="})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  EXPECT_EQ(log.find("__DNIS__"), std::string::npos) << log;  // "Name" is not one of the five
  EXPECT_EQ(log.find("Child list corrected"), std::string::npos) << log;  // only the root changed
  // A second detailed run with the change one level down: the line about the child list is written
  // for P because Q below it was rewritten, while in the first run only the attributes of the root
  // were.
  verbose.max_level = 4;
  ESL_Debug_Manager::instance().set_group_config("xml", verbose, true);
  correct("<P><Q Value='__ANI__'/></P>", true);
  log = take_log();
  ESL_Debug_Manager::instance().set_group_config("xml", defaults, true);
  EXPECT_NE(log.find("Child list corrected"), std::string::npos) << log;  // Q changed below P
}

// ---- generators on small projects: the rows they raise and the lines they write ----

namespace {
// Starts with ">" to close the opening Properties tag that project() leaves open, so attributes
// can be put in front of it, as in "OperatorExt='1'" + vars(...).
std::string vars(const std::string& list) { return "><Variables>" + list + "</Variables>"; }
// The value stands in double quotes, so an apostrophe can be written as it is, while a double
// quote has to be given as &quot;.
std::string var(const char* name, const char* type, const char* value = "") {
  return std::string("<V Name='") + name + "' Type='" + type + "' Value=\"" + value + "\"/>";
}
// A dialog that ends the call, for use as the target of other dialogs. Being without user input,
// it also serves where a case needs a dialog whose input may not be used.
const char* kEnd = "<Dialog ID='9' Name='End' InputSource='NoInput'><Actions><Action Type='Disconnect'/></Actions></Dialog>";
const char* kQuoteWarning =
    "1|0|-1|VARIABLES: No need to use \" or '. Each will be considered as a valid symbol. <Error Code: 135>";
// Gives v0 to v(n-1), so 990 variables end with v989, the name the accepted case looks for.
std::string numbered_vars(int n) {
  std::string list;
  for (int k = 0; k < n; ++k) list += var(("v" + std::to_string(k)).c_str(), "VAR_STRING");
  return list;
}
// Puts one action into dialog 2, named A, and adds the End dialog behind it. Rows about the action
// therefore begin with the severity, then 2, then the Row number the action was given.
std::string one_action(const std::string& action, const std::string& prompts = "") {
  return "<Dialog ID='2' Name='A' InputSource='NoInput'>" + prompts + "<Actions>" + action + "</Actions></Dialog>" + kEnd;
}
}  // namespace

TEST(Generators, EdgeCasesGiveTheirRowsAndLines) {
  // A case names only what it cares about; the last members have defaults so that most rows can
  // leave them out. The texts are searched for and not compared whole, so further rows or lines do
  // not disturb.
  struct Case {
    const char* what;
    std::string text;
    int result;
    std::vector<std::string> rows;       // texts that must be among the rows
    std::vector<std::string> lines;      // texts that must be in the written document
    std::vector<std::string> notRows = {};  // texts that must not be among the rows
    std::vector<std::string> notLines = {};  // texts that must not be in the written document
    // For rows where the number of occurrences is the point: a name with two hyphens must be
    // reported twice. An empty text switches this check off.
    std::pair<std::string, int> counted = {};  // a text and the number of rows that hold it
  } cases[] = {
      {"reserved variable", project(vars(var("__LANGUAGE__", "VAR_STRING")), kEnd), 0,
       {"Reserved variable name. <Error Code: 135>"}, {}},
      {"duplicate variable", project(vars(var("a", "VAR_STRING") + var("a", "VAR_STRING")), kEnd), 0,
       {"Duplicate variable name. <Error Code: 135>"}, {}},
      {"variable name with a dash", project(vars(var("my-var", "VAR_STRING")), kEnd), 0,
       {" Wrong variable name [my-var]. Allowed - letters, digits, underscore. <Error Code: 136> "}, {}},
      {"variable name starting with a digit", project(vars(var("1st", "VAR_STRING")), kEnd), 1, {}, {"VAR_1st"}},
      {"string value in quotes", project(vars(var("x", "VAR_STRING", "'abc'")), kEnd), 1, {kQuoteWarning},
       {"<var name=\"VAR_x\" expr=\"'\\&apos;abc\\&apos;'\"/>"}},
      {"string value of one quote", project(vars(var("x", "VAR_STRING", "'")), kEnd), 1, {kQuoteWarning}, {}},
      {"string value in double quotes", project(vars(var("x", "VAR_STRING", "&quot;abc&quot;")), kEnd), 1,
       {kQuoteWarning}, {"<var name=\"VAR_x\" expr=\"'\\&quot;abc\\&quot;'\"/>"}},
      {"string value opening a quote only", project(vars(var("x", "VAR_STRING", "'abc")), kEnd), 1, {}, {}, {kQuoteWarning}},
      {"variable without a name", project(vars(var("", "VAR_STRING") + var("b", "VAR_STRING")), kEnd), 0,
       {"0|0|-1|NULL supplyed. <Error Code: 136>"}, {}},
      // The escape stops once it holds more than 995 characters and another one follows.
      {"string value of 997 characters", project(vars(var("x", "VAR_STRING", std::string(997, 'v').c_str())), kEnd), 0,
       {"0|0|-1|Wrong value from [vxml_substitute]. <Error Code: 135>"}, {}},
      {"string value of 996 characters", project(vars(var("x", "VAR_STRING", std::string(996, 'v').c_str())), kEnd), 1,
       {}, {"<var name=\"VAR_x\" expr=\"'" + std::string(996, 'v') + "'\"/>"}, {"Wrong value from [vxml_substitute]"}},
      {"990 variables", project(vars(numbered_vars(990)), kEnd), 1, {},
       {"<var name=\"VAR_v989\" expr=\"''\"/>"}, {"Too many variables"}},
      {"991 variables", project(vars(numbered_vars(991)), kEnd), 0, {"0|0|-1|Too many variables. <Error Code: 135>"}, {},
       {"Wrong value", "Wrong Initial value"}},
      {"hang-up web request without parameters",
       project("><HangupAction Type='WebServerRequest' Row='0'><WebServerRequest URL='http://h/x.pl' FetchTimeout='10'>"
               "</WebServerRequest></HangupAction>",
               kEnd),
       1, {"1|-1|-1|Properties: OnHangUp Web Server Request: No input parameters. <Error Code: 146>"},
       {"<subdialog name=\"WebRequest\" src=\"http://h/x.pl\" maxstale=\"0\" fetchtimeout=\"10s\" fetchaudio=\"FAKE_CALL\" "
        "cond=\"_VAR_HangUp!=0\">\r\n"}},
      // A dialog without a name is refused, and hides none of the dialogs after it.
      {"dialog without a name before the ones it names",
       project(">", "<Dialog ID='1' Name='' InputSource='NoInput'><Actions><Action Type='Disconnect'/></Actions></Dialog>"
                    "<Dialog ID='2' Name='Menu' InputSource='UserInput'><Actions><Action Input='1' Type='Disconnect' Row='0'/>"
                    "</Actions></Dialog>"
                    "<Dialog ID='3' Name='C' InputSource='InputFromDialog' VarName='Menu'><Prompts>"
                    "<P Type='Variable' Format='AS_INTEGER' Value='Menu'/></Prompts><Actions>"
                    "<Action Input='1' Type='Transfer' Row='1'><Transfer VarName='Menu' OnFailAction='Disconnect'/></Action>"
                    "</Actions></Dialog>"),
       0, {"0|1|-1|Reserved name is used. <Error Code: 100>"}, {},
       {"Reference to nonexisting dialog. <Error Code: 127>", "Validation of var input failed", "Unused dialog in Prompt",
        "Unused dialog for transfer", "Error Code: 112", "Error Code: 111"}},
      {"date of February 30", project(vars(var("d", "VAR_DATE", "2/30/2020")), kEnd), 0,
       {"Variable [d]: Wrong Initial value [2/30/2020]. <Error Code: 135>"}, {}},
      {"date of a leap day", project(vars(var("d", "VAR_DATE", "2/29/2020")), kEnd), 1, {}, {"VAR_d"}},
      {"time of one minute digit", project(vars(var("t", "VAR_TIME", "7:5")), kEnd), 0,
       {"Variable [t]: Wrong Initial value [7:5]. <Error Code: 135>"}, {}},
      {"time", project(vars(var("t", "VAR_TIME", "7:05")), kEnd), 1, {}, {"VAR_t"}},
      {"terminator key", project("TerminatorChar='#'>", kEnd), 1, {}, {"<property name=\"termchar\" value=\"#\"/>"}},
      {"no terminator key", project(">", kEnd), 1, {}, {"<property name=\"termchar\" value=\"\"/>"}},
      {"local file in a folder",
       project(">", one_action("<Action Type='Goto'><Goto Dialog='End'/></Action>",
                               "<Prompts><P Type='LocalFile' Location='sub\\dir\\hello.wav'/></Prompts>")),
       1, {}, {"<audio src=\"*AA*hello.wav\""}},
      {"local file with a drive",
       project(">", one_action("<Action Type='Goto'><Goto Dialog='End'/></Action>",
                               "<Prompts><P Type='LocalFile' Location='C:\\hello.wav'/></Prompts>")),
       0, {"Window special symbols are present in the file path/name. <Error Code: 112>"}, {}},
      {"internet file kept five minutes",
       project(">", one_action("<Action Type='Goto'><Goto Dialog='End'/></Action>",
                               "<Prompts><P Type='InetFile' Location='http://h/a.wav' MaxAgeInMin='5'/></Prompts>")),
       1, {}, {"maxage=\"300\""}},
      {"assign a fraction to an integer",
       project(vars(var("n", "VAR_INTEGER", "1")),
               one_action("<Action Type='Assign' Row='4'><Assign Dialog='End'><Assigns><P Parameter='n' Value='12.5'/>"
                          "</Assigns></Assign></Action>")),
       0, {"Wrong type or banned symbol"}, {}},
      {"assign a wildcard digit to an integer",
       project(vars(var("n", "VAR_INTEGER", "1")),
               one_action("<Action Type='Assign' Row='4'><Assign Dialog='End'><Assigns><P Parameter='n' Value='12?'/>"
                          "</Assigns></Assign></Action>")),
       1, {}, {}, {"Wrong type or banned symbol"}},
      {"assign a text with an apostrophe",
       project(vars(var("s", "VAR_STRING")),
               one_action("<Action Type='Assign' Row='4'><Assign Dialog='End'><Assigns><P Parameter='s' Value=\"it's\"/>"
                          "</Assigns></Assign></Action>")),
       1, {}, {"expr=\"'it\\&apos;s'\""}},
      {"fax without a failure dialog",
       project(">", one_action("<Action Type='FaxOnDemand' Row='2'><FaxOnDemand LocationType='URL' URL='http://h/f.tif' "
                               "FetchTimeout='10' AfterDialog='End'><SendToList><R Value='5550199'/></SendToList>"
                               "</FaxOnDemand></Action>")),
       0, {}, {}},
      {"web request without parameters, no time-out",
       project(vars(var("r", "VAR_STRING")),
               one_action("<Action Type='WebServerRequest' Row='3'><WebServerRequest URL='http://h/s.php' FetchTimeout='0' "
                          "Dialog='End' OnFailure='End'><Responses><R Var='r' Value='r'/></Responses></WebServerRequest></Action>")),
       1, {}, {"fetchtimeout=\"0s\" fetchaudio=\"FAKE_CALL\""}},
      {"option on the operator key",
       project("TransferToOperatorChar='0' OperatorExt='200'>",
               "<Dialog ID='1' Name='M' InputSource='UserInput'><Actions><Action Input='0' Type='Disconnect' Row='5'/>"
               "<Action Input='00' Type='Disconnect' Row='6'/></Actions></Dialog>"),
       1, {"1|1|5|User Input value overrides [Single-digit transfer] property. <Error Code: 119>"}, {},
       {"1|1|6|User Input value overrides"}},
      {"no-input count of 0",
       project(">", "<Dialog ID='1' Name='M' InputSource='UserInput'><Actions><Action Input='1' Type='Disconnect' Row='1'/>"
                    "<Action Input='noinput0' Type='Disconnect' Row='2'/></Actions></Dialog>"),
       0, {"0|1|2|NoInput count - should be number > 0 <Error Code: 119>"}, {}},
      {"no-input count of 2",
       project(">", "<Dialog ID='1' Name='M' InputSource='UserInput'><Actions><Action Input='1' Type='Disconnect' Row='1'/>"
                    "<Action Input='noinput2' Type='Disconnect' Row='2'/></Actions></Dialog>"),
       1, {}, {"<noinput count=\"2\">"}},
      {"inputs that differ by a blank",
       project(">", "<Dialog ID='1' Name='M' InputSource='UserInput'><Actions><Action Input=' 1' Type='Disconnect' Row='1'/>"
                    "<Action Input='1' Type='Disconnect' Row='2'/></Actions></Dialog>"),
       0, {"0|1|2|Non unique User Input for dialog. <Error Code: 121>"}, {}},
      {"pattern of letters on a number",
       project(vars(var("n", "VAR_NUMBER", "1")),
               "<Dialog ID='3' Name='C' InputSource='InputFromDialog' VarName='n'><Actions>"
               "<Action Input='abc' Type='Disconnect' Row='1'/></Actions></Dialog>" + std::string(kEnd)),
       0, {"0|3|1|Type of variable doesn't match. <Error Code: 117>"}, {}},
      {"var input from a dialog without input",
       project(">", "<Dialog ID='3' Name='C' InputSource='InputFromDialog' VarName='End'><Actions>"
                    "<Action Input='1' Type='Disconnect' Row='1'/></Actions></Dialog>" + std::string(kEnd)),
       0, {"Wrong type of input dialog. <Error Code: 127>", "Validation of var input failed. <Error Code: 100>"}, {}},
      {"var input from a variable",
       project(vars(var("n", "VAR_INTEGER", "1")),
               "<Dialog ID='3' Name='C' InputSource='InputFromDialog' VarName='n'><Actions>"
               "<Action Input='1' Type='Disconnect' Row='1'/></Actions></Dialog>" + std::string(kEnd)),
       1, {}, {}, {"Validation of var input failed"}},
      {"dialog name with two hyphens",
       project(">", "<Dialog ID='4' Name='a-b-c' InputSource='NoInput'><Actions><Action Type='Disconnect'/></Actions></Dialog>"),
       0, {}, {}, {}, {}, {"<Error Code: 128>", 2}},
      {"names that differ by a blank and an underscore",
       project(">", "<Dialog ID='1' Name='sales desk' InputSource='NoInput'><Actions><Action Type='Goto'>"
                    "<Goto Dialog='sales_desk'/></Action></Actions></Dialog>"
                    "<Dialog ID='2' Name='sales_desk' InputSource='NoInput'><Actions><Action Type='Goto'>"
                    "<Goto Dialog='sales desk'/></Action></Actions></Dialog>"),
       1, {}, {"<form id=\"DLG_sales1desk\">", "<form id=\"DLG_sales_desk\">", "<goto next=\"#DLG_sales1desk\" />"}},
      {"no transfer", project(">", kEnd), 1, {}, {}, {},
       {"<form id=\"DLG__transfer_\"", "<form id=\"DLG__transferFailure_\"", "<form id=\"DLG__pretransfer_\""}},
      // The form declares no _VAR_prompt_condition here: assigning it would be an error of the
      // running document, so the handlers only replay or wait.
      {"repeat and wait only in the handlers",
       project(">", "<Dialog ID='1' Name='M' InputSource='UserInput'><Actions><Action Input='1' Type='Disconnect' Row='1'/>"
                    "<Action Input='noinput' Type='Repeat' Row='2'/><Action Input='nomatch' Type='WaitForInput' Row='3'/>"
                    "</Actions></Dialog>"),
       1, {}, {"<assign name=\"_VAR_repeat_prompt\" expr=\"_VAR_repeat_prompt + 1\" />", "<reprompt />",
               "<assign name=\"_VAR_wait_input\" expr=\"_VAR_wait_input + 1\" />"},
       {}, {"_VAR_prompt_condition"}},
      {"repeat as a menu option and in a handler",
       project(">", "<Dialog ID='1' Name='M' InputSource='UserInput'><Actions><Action Input='1' Type='Repeat' Row='1'/>"
                    "<Action Input='noinput' Type='Repeat' Row='2'/><Action Input='nomatch' Type='Disconnect' Row='3'/>"
                    "</Actions></Dialog>"),
       1, {}, {"<var name=\"_VAR_prompt_condition\" expr=\"1\"/>",
               "<assign name=\"_VAR_prompt_condition\" expr=\"1\" />\r\n\t\t\t<reprompt />"}},
      {"call data key of blanks only", project(vars("<V Name='k' Type='VAR_STRING' CADKey='   '/>"), kEnd), 1, {}, {},
       {}, {"<object name=\"OBJ_k\""}},
      {"call data key with a blank", project(vars("<V Name='k' Type='VAR_STRING' CADKey='a b'/>"), kEnd), 1, {},
       {"<object name=\"OBJ_k\" classid=\"vedavo.attachData\">", "<param name=\"key\" expr=\"'a b'\" />",
        "<if cond=\"JSGisAAAType(OBJ_k.value, 5) != 'NaN'\">"}},
      {"call data key of 976 characters",
       project(vars("<V Name='k' Type='VAR_STRING' CADKey='" + std::string(976, 'k') + "'/>"), kEnd), 0,
       {"0|0|-1|Wrong value from [vxml_substitute]. <Error Code: 144>"}, {}},
      {"call data key of 975 characters",
       project(vars("<V Name='k' Type='VAR_STRING' CADKey='" + std::string(975, 'k') + "'/>"), kEnd), 1, {}, {}},
      {"dial by name with endless attempts",
       project(">", one_action("<Action Type='DialByName' Row='1'><DialByName Attempts='-1' Scenario='1' LookupType='LastName' "
                               "OnNotFoundAction='Disconnect' OnFailAction='Disconnect'/></Action>")),
       1, {}, {"expr=\"10000\""}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const fs::path out = dir.path / "p.vxml";
    const Outcome o = compile_text(c.text, out);
    EXPECT_EQ(o.result, c.result) << c.what << "\n" << testing::PrintToString(o.rows);
    for (const std::string& r : c.rows) EXPECT_TRUE(o.has(r)) << c.what << ": " << r << "\n" << testing::PrintToString(o.rows);
    for (const std::string& r : c.notRows) EXPECT_FALSE(o.has(r)) << c.what << ": " << r;
    // A failed build has no document, so the text is empty and an expected line would fail; lines
    // are therefore listed for successful builds only.
    const std::string doc = c.result ? read_file(out) : std::string();
    for (const std::string& l : c.lines) EXPECT_NE(doc.find(l), std::string::npos) << c.what << ": " << l;
    for (const std::string& l : c.notLines) EXPECT_EQ(doc.find(l), std::string::npos) << c.what << ": " << l;
    if (!c.counted.first.empty()) {
      int n = 0;
      // The comparison adds 1 for each row that holds the text, however often it occurs in that
      // row.
      for (const std::string& r : o.rows) n += r.find(c.counted.first) != std::string::npos;
      EXPECT_EQ(n, c.counted.second) << c.what << "\n" << testing::PrintToString(o.rows);
    }
  }
}

// The errors and warnings of the action and prompt generators, each on the smallest project that
// raises it: severity, dialog and row of the row as the editor lists them.
TEST(Generators, ActionAndPromptErrorsNameTheirDialogAndRow) {
  // A dialog with user input, so that its value may be assigned: the case that uses it must fail
  // over the types and not over the kind of dialog.
  const std::string kB = "<Dialog ID='3' Name='B' InputSource='UserInput'><Actions><Action Input='1' Type='Goto'>"
                         "<Goto Dialog='End'/></Action></Actions></Dialog>";
  // Complete except for the time-out. Used as it is, it gives the warning about the default
  // time-out; the other cases add FetchTimeout so that their own error stands out.
  const std::string fax_ok = "AfterDialog='End' FailDialog='End' LocationType='URL' URL='http://h/f.tif'";
  // The builders below give their action a fixed Row, 2 for a fax, 6 for a web request and 4 for
  // an assignment, and the expected rows repeat those numbers.
  auto fax = [](const std::string& attrs, const std::string& list) {
    return one_action("<Action Type='FaxOnDemand' Row='2'><FaxOnDemand " + attrs + "><SendToList>" + list +
                      "</SendToList></FaxOnDemand></Action>");
  };
  auto web = [](const std::string& attrs, const std::string& requests) {
    return one_action("<Action Type='WebServerRequest' Row='6'><WebServerRequest URL='http://h/s.php' " + attrs +
                      "><Requests>" + requests + "</Requests></WebServerRequest></Action>");
  };
  auto assign = [](const std::string& p) {
    return one_action("<Action Type='Assign' Row='4'><Assign Dialog='End'><Assigns>" + p + "</Assigns></Assign></Action>");
  };
  // Prompt errors carry the row number -1 instead of an action's, because prompts belong to the
  // dialog. The action is there to make the dialog complete.
  auto prompt = [](const std::string& p) {
    return one_action("<Action Type='Goto'><Goto Dialog='End'/></Action>", "<Prompts>" + p + "</Prompts>");
  };
  const std::string two_vars = vars(var("n", "VAR_INTEGER", "1") + var("s", "VAR_STRING"));
  // An empty row means that the result alone is checked, which is used for the neighbours of a
  // failing case, such as a file name of 500 characters beside one of 501.
  const struct {
    const char* what;
    std::string text;
    int result;
    std::string row;
  } cases[] = {
      {"language change without a next dialog",
       project(">", one_action("<Action Type='ChangeLanguage' Row='3'><ChangeLanguage Language='1' LanguageStr='en'/></Action>")),
       0, "0|2|3|Change Language Request: Select Dialog is not specified. <Error Code: 141>"},
      {"fax without a next dialog", project(">", fax("FailDialog='End' LocationType='URL' URL='u' FetchTimeout='5'", "<R Value='1'/>")),
       0, "0|2|2|Send Fax Request: Select Dialog is not specified. <Error Code: 143>"},
      {"fax without a failure dialog", project(">", fax("AfterDialog='End' LocationType='URL' URL='u' FetchTimeout='5'", "<R Value='1'/>")),
       0, "0|2|2|Send Fax Request: On Failure Dialog is not specified. <Error Code: 143>"},
      {"fax without a time-out", project(">", fax(fax_ok, "<R Value='1'/>")),
       1, "1|2|2|Send Fax Request: Using default fetch timeout. <Error Code: 143>"},
      {"fax to nobody", project(">", fax(fax_ok + " FetchTimeout='5'", "")),
       0, "0|2|2|Send Fax Request: Fax list is not specified. <Error Code: 143>"},
      {"fax to a dialog without input", project(">", fax(fax_ok + " FetchTimeout='5'", "<R IsVar='Yes' Value='End'/>")),
       0, "0|2|2|Only User Input dialogs allowed in Fax data. <Error Code: 143>"},
      {"fax to an unknown name", project(">", fax(fax_ok + " FetchTimeout='5'", "<R IsVar='Yes' Value='nope'/>")),
       0, "0|2|2|Fax Data: Wrong name as value. <Error Code: 143>"},
      {"assignment to a system variable", project(two_vars, assign("<P Parameter='__LANGUAGE__' Value='1'/>")),
       0, "0|2|4|add_AssignAction: Dialog or SystemVariable as an assignee. <Error Code: 142>"},
      {"assignment from an unknown name", project(two_vars, assign("<P Parameter='n' IsVar='Yes' Value='nope'/>")),
       0, "0|2|4|add_AssignAction: Unused dialog as an argument. <Error Code: 142>"},
      {"assignment of a dialog's input to a date",
       project(vars(var("d", "VAR_DATE", "1/2/2020")), assign("<P Parameter='d' IsVar='Yes' Value='B'/>") + kB),
       0, "0|2|4|add_AssignAction: Variable Types do not match. <Error Code: 142>"},
      {"assignment of a text variable to a date",
       project(vars(var("d", "VAR_DATE", "1/2/2020") + var("s", "VAR_STRING")), assign("<P Parameter='d' IsVar='Yes' Value='s'/>")),
       1, ""},
      {"web request without a next dialog", project(">", web("", "<P Parameter='p' Value='1'/>")),
       0, "0|2|6|Web Server Request: Select Dialog is not specified. <Error Code: 139>"},
      {"web request sending a dialog without input", project(">", web("Dialog='End'", "<P Parameter='p' IsVar='Yes' Value='End'/>")),
       0, "0|2|6|Web Server Request: Only User Input dialogs allowed. <Error Code: 139>"},
      {"web request sending an unknown name", project(">", web("Dialog='End'", "<P Parameter='p' IsVar='Yes' Value='nope'/>")),
       0, "0|2|6|Web Server Request: Wrong name as value. <Error Code: 139>"},
      {"web request with a parameter twice",
       project(">", web("Dialog='End'", "<P Parameter='p' Value='1'/><P Parameter='p' Value='2'/>")),
       0, "Duplicate parameter name. <Error Code: 137>"},
      // The digit and character rules name dialog 0; the VAR_ rule keeps the dialog.
      {"web request parameter starting with VAR_", project(">", web("Dialog='End'", "<P Parameter='VAR_x' Value='1'/>")),
       0, "0|2|6| Wrong parameter name [VAR_x]. Can't start with VAR_ . <Error Code: 136> "},
      {"web request parameter starting with a digit", project(">", web("Dialog='End'", "<P Parameter='2nd' Value='1'/>")),
       0, "0|0|6| Wrong parameter name [2nd]. Can't start with digits. <Error Code: 136> "},
      {"web request parameter with a dash", project(">", web("Dialog='End'", "<P Parameter='a-b' Value='1'/>")),
       0, "0|0|6| Wrong parameter name [a-b]. Allowed - letters, digits, underscore. <Error Code: 136> "},
      {"web request parameter without a name", project(">", web("Dialog='End'", "<P Parameter='' Value='1'/>")),
       0, "0|2|6|NULL supplyed. <Error Code: 136>"},
      // The rows after a name error still name the dialog they belong to.
      {"web request parameter starting with a digit, no next dialog", project(">", web("", "<P Parameter='1p' Value='1'/>")),
       0, "0|2|6|Web Server Request: Select Dialog is not specified. <Error Code: 139>"},
      {"web request saved in another language",
       project(">", web("Dialog='End' OnFailure='End' SaveAs='s.pl' ScriptType='PERL'", "<P Parameter='p' Value='1'/>")),
       1, "1|2|6|Request sript type doesn't match generated script. <Error Code: 139>"},
      {"transfer to nowhere",
       project("OperatorExt='1'>", one_action("<Action Type='Transfer' Row='4'><Transfer OnFailAction='Disconnect'/></Action>")),
       0, "0|2|4|No valid transfer destination specified. <Error Code: 111> "},
      {"transfer to a dialog without input",
       project("OperatorExt='1'>", one_action("<Action Type='Transfer' Row='4'><Transfer VarName='End' OnFailAction='Disconnect'/></Action>")),
       0, "Only User Input dialogs allowed in Transfer. <Error Code: 111>"},
      {"transfer failing to an unknown dialog",
       project("OperatorExt='1'>", one_action("<Action Type='Transfer' Row='4'><Transfer Phone='200' OnFailAction='Goto' "
                                              "OnFailDialog='nowhere'/></Action>")),
       0, "0|2|4|wrong Goto reference on OnFailed in Transfer. <Error Code: 111>"},
      {"dial by name without a not-found action",
       project(">", one_action("<Action Type='DialByName' Row='1'><DialByName Attempts='2' Scenario='1' LookupType='LastName' "
                               "OnFailAction='Disconnect'/></Action>")),
       0, "0|2|1|DialByName do not specified Not Found action. <Error Code: 111> "},
      {"dial by name without a scenario",
       project(">", one_action("<Action Type='DialByName' Row='1'><DialByName Attempts='2' LookupType='LastName' "
                               "OnNotFoundAction='Disconnect' OnFailAction='Disconnect'/></Action>")),
       1, "1|2|1|Scenario is not specified. Using default. <Error Code: 111>"},
      {"dial by name without attempts",
       project(">", one_action("<Action Type='DialByName' Row='1'><DialByName Scenario='1' LookupType='LastName' "
                               "OnNotFoundAction='Disconnect' OnFailAction='Disconnect'/></Action>")),
       1, "1|2|1|Number of attempts is not specified. Using default. <Error Code: 111> "},
      {"spoken prompt of an unknown variable", project(">", prompt("<P Type='Variable' Format='REAL_TIME_TTS' Value='nope'/>")),
       0, "0|2|-1|Not among valid variables. <Error Code: 112>"},
      {"spoken prompt of the time", project(">", prompt("<P Type='Variable' Format='REAL_TIME_TTS' Value='__TIME__'/>")),
       0, "__TIME__ is not for Real Time TTS. <Error Code: 112>"},
      {"spoken prompt of the date", project(">", prompt("<P Type='Variable' Format='REAL_TIME_TTS' Value='__DATE__'/>")),
       0, "__DATE__ is not for Real Time TTS. <Error Code: 112>"},
      {"variable prompt without a name", project(">", prompt("<P Type='Variable' Format='AS_INTEGER' Value=''/>")),
       0, "Name of Variable or Dialog for prompts Undefined. <Error Code: 112>"},
      {"prompt of a dialog without input", project(">", prompt("<P Type='Variable' Format='AS_INTEGER' Value='End'/>")),
       0, "Only User Input dialogs allowed in Prompt. <Error Code: 112>"},
      {"prompt file name of 501 characters", project(">", prompt("<P Type='LocalFile' Location='" + std::string(501, 'f') + "'/>")),
       0, "name too long. <Error Code: 112>"},
      {"prompt file name of 500 characters", project(">", prompt("<P Type='LocalFile' Location='" + std::string(500, 'f') + "'/>")),
       1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const Outcome o = compile_text(c.text, dir.path / "p.vxml");
    EXPECT_EQ(o.result, c.result) << testing::PrintToString(o.rows);
    if (!c.row.empty()) EXPECT_TRUE(o.has(c.row)) << c.row << "\n" << testing::PrintToString(o.rows);
  }
}

// The rows of the action generator, whole and in order, each on a small project: severity,
// dialog, row and text as the editor lists them.
TEST(Generators, ActionStatementRowsInOrder) {
  // Left open on purpose: each case adds its actions and closes the elements itself. The dialog
  // has number 5, which the expected rows repeat.
  const std::string menu_head = "<Dialog ID='5' Name='M' InputSource='UserInput' RepeatPromptMax='2'><Actions>";
  const std::string handlers = "<Action Input='noinput' Type='Disconnect' Row='8'/><Action Input='nomatch' Type='Disconnect' Row='9'/>";
  // Attempts, scenario and lookup type are given, so that no warning about defaults joins the rows
  // under test. The attributes passed in decide what happens on failure and when no name is found.
  auto dbn = [](const std::string& attrs) {
    return one_action("<Action Type='DialByName' Row='3'><DialByName Attempts='2' Scenario='1' LookupType='LastName' " +
                      attrs + "/></Action>");
  };
  // The last row of a failed build. The result is derived from it: a case that ends with this row
  // must return 0, any other 1, so the table needs no column for it.
  const std::string none = "0|0|-1|No VXML file was generated. <Error Code: 100>";
  const struct {
    const char* what;
    std::string props;
    std::string dialogs;
    std::vector<std::string> rows;
  } cases[] = {
      {"goto without a target", ">", one_action("<Action Type='Goto' Row='4'><Goto Dialog=''/></Action>"),
       {"0|2|4|while processing Goto. <Error Code: 111>", "0|2|4|NULL supplyed. <Error Code: 125>",
        "0|2|4|while processing Goto. <Error Code: 111>", none}},
      {"wait for input in a dialog without input", ">", one_action("<Action Type='WaitForInput' Row='4'/>"),
       {"0|2|4|Not valid input_type. <Error Code: 111>", none}},
      {"repeat in a dialog without input", ">", one_action("<Action Type='Repeat' Row='4'/>"),
       {"0|2|4|Not valid input_type. <Error Code: 111>", none}},
      {"repeat in a menu without prompts", ">",
       menu_head + "<Action Input='1' Type='Repeat' Row='1'/>" + handlers + "</Actions></Dialog>",
       {"1|5|1|A repeat prompt action has been selected but no prompt has been specified. <Error Code: 111>"}},
      {"unknown action type", ">", one_action("<Action Type='Juggle' Row='4'/>"),
       {"0|2|4|No valid actionType is specified. <Error Code: 111>", none}},
      {"operator without an operator extension", ">", one_action("<Action Type='TransferToOperator' Row='4'/>"),
       {"0|2|4|There is no attendant extension configured. <Error Code: 111> ", none}},
      {"transfer that repeats on failure", "OperatorExt='1'>",
       one_action("<Action Type='Transfer' Row='4'><Transfer Phone='200' OnFailAction='Repeat'/></Action>"),
       {"0|2|4|wrong reaction on failed. <Error Code: 111>", none}},
      {"transfer failing to the operator without an extension", ">",
       one_action("<Action Type='Transfer' Row='4'><Transfer Phone='200' OnFailAction='TransferToOperator'/></Action>"),
       {"0|2|4|Unable to use 'Transfer to Attendant' because there is no attendant extension configured. <Error Code: 111> ",
        none}},
      {"voice mail greeting from an unknown name", "OperatorExt='1'>",
       one_action("<Action Type='TransferToVM' Row='4'><TransferToVM Phone='200' GreetingVar='nope' "
                  "OnFailAction='Disconnect'/></Action>"),
       {"0|2|4|Unused dialog for transfer (vm greeting). <Error Code: 111>", none}},
      {"voice mail greeting from a dialog without input", "OperatorExt='1'>",
       one_action("<Action Type='TransferToVM' Row='4'><TransferToVM Phone='200' GreetingVar='End' "
                  "OnFailAction='Disconnect'/></Action>"),
       {"0|2|-1|Only User Input dialogs allowed in Transfer (vm greeting). <Error Code: 111>", none}},
      {"dial by name failing to an unknown dialog", ">",
       dbn("OnNotFoundAction='Disconnect' OnFailAction='Goto' OnFailDialog='nowhere'"),
       {"0|2|3|Reference to an unreachable dialog. <Error Code: 129>",
        "0|2|3|Reference to nonexisting dialog.. <Error Code: 125>",
        "0|2|3|wrong Goto reference on OnFailed in DialByName. <Error Code: 111>", none}},
      {"dial by name that repeats on failure", ">", dbn("OnNotFoundAction='Disconnect' OnFailAction='Repeat'"),
       {"0|2|3|wrong reaction on failed transfer in DialByName. <Error Code: 111>", none}},
      {"dial by name not found to an unknown dialog", ">",
       dbn("OnNotFoundAction='Goto' OnNotFoundDialog='nowhere' OnFailAction='Disconnect'"),
       {"0|2|3|Reference to an unreachable dialog. <Error Code: 129>",
        "0|2|3|Reference to nonexisting dialog.. <Error Code: 125>",
        "0|2|3|wrong Goto reference on NotFound in DialByName. <Error Code: 111>", none}},
      {"dial by name that repeats when not found", ">", dbn("OnNotFoundAction='Repeat' OnFailAction='Disconnect'"),
       {"0|2|3|wrong reaction OnNotFound action. <Error Code: 111>", none}},
      {"dial by name on a no-input event", ">",
       menu_head + "<Action Input='1' Type='Disconnect' Row='1'/><Action Input='noinput' Type='DialByName' Row='2'>"
                   "<DialByName Attempts='2' Scenario='1' LookupType='LastName' OnNotFoundAction='Disconnect' "
                   "OnFailAction='Disconnect'/></Action><Action Input='nomatch' Type='Disconnect' Row='9'/></Actions></Dialog>",
       {"1|5|2|DialByName is useless as action for faulty input. <Error Code: 111>"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const Outcome o = compile_text(project(c.props, c.dialogs), dir.path / "p.vxml");
    // The whole list is compared, so order and number of rows count too. A goto without a target,
    // for example, is reported before and again after the row about the empty name.
    EXPECT_EQ(o.rows, c.rows);
    // back() needs at least one row, which each case in this table has; the next test also holds
    // cases without rows and therefore asks for that first.
    EXPECT_EQ(o.result, c.rows.back() == none ? 0 : 1);
  }
}

// The rows of the menu, action-block, variable-check and attached-data generators, whole and in
// order.
TEST(Generators, DialogAndAttachedDataRowsInOrder) {
  const std::string none = "0|0|-1|No VXML file was generated. <Error Code: 100>";
  auto menu = [](const std::string& actions) {
    return "<Dialog ID='5' Name='M' InputSource='UserInput'><Actions>" + actions + "</Actions></Dialog>" + std::string(kEnd);
  };
  // Builds a dialog that checks the value of a variable or of another dialog, named by source,
  // instead of asking for input. Its number is 6.
  auto check = [](const std::string& source, const std::string& actions) {
    return "<Dialog ID='6' Name='C' InputSource='InputFromDialog' VarName='" + source + "'><Actions>" + actions +
           "</Actions></Dialog>" + std::string(kEnd);
  };
  // A transfer that is valid by itself, so the rows come from the attached fields or from the
  // queue attributes passed in.
  auto transfer = [](const std::string& attrs, const std::string& fields) {
    return one_action("<Action Type='Transfer' Row='4'><Transfer Phone='200' OnFailAction='Disconnect' " + attrs +
                      "><AttachedFields>" + fields + "</AttachedFields></Transfer></Action>");
  };
  // Given where a dialog should have both its handlers. Without a plain one the builder puts in
  // its default response and says so with a warning, as the case of handlers with counts shows.
  const std::string handlers = "<Action Input='noinput' Type='Disconnect' Row='8'/><Action Input='nomatch' Type='Disconnect' Row='9'/>";
  // The rest of an action whose beginning the case writes: its type, its target and its closing
  // tag. The case itself adds the input and the row number.
  const std::string go_end = "Type='Goto'><Goto Dialog='End'/></Action>";
  const struct {
    const char* what;
    std::string props;
    std::string dialogs;
    std::vector<std::string> rows;
  } cases[] = {
      {"menu input with a letter", ">", menu("<Action Input='1a' Row='1' " + go_end + handlers),
       {"0|5|1|Wrong user input specified. <Error Code: 118> ", none}},
      {"menu input yes", ">", menu("<Action Input='Y' Row='1' " + go_end + handlers),
       {"0|5|1|Wrong user input specified. <Error Code: 118> ", none}},
      {"menu of handlers only", ">", menu(handlers),
       {"0|5|-1|No options specified for dialog. <Error Code: 119> ", none}},
      {"menu no-match count of x", ">", menu("<Action Input='1' Row='1' " + go_end + handlers +
                                              "<Action Input='nomatchx' Type='Disconnect' Row='3'/>"),
       {"0|5|3|NoMatch count - should be number > 0 <Error Code: 119>", none}},
      {"check of a variable that does not exist", ">", check("nope", "<Action Input='1' Row='1' " + go_end),
       {"0|6|-1|Unknown variable source for dialog specified. <Error Code: 117>", none}},
      {"check handlers with counts", vars(var("n", "VAR_INTEGER", "1")),
       check("n", "<Action Input='1' Row='1' " + go_end + "<Action Input='noinput3' Type='Disconnect' Row='2'/>"
                  "<Action Input='nomatch2' Type='Disconnect' Row='3'/>"),
       {"1|6|2|NoInput with count - is useless. Skipping. <Error Code: 117>",
        "1|6|3|NoMatch with count - useless. Skipping ... <Error Code: 117>",
        "1|6|-1|Setting default NoInput responce. <Error Code: 117>",
        "1|6|-1|Setting default NoMatch responce. <Error Code: 117>"}},
      {"check of a text variable takes any pattern", vars(var("s", "VAR_STRING")),
       check("s", "<Action Input='a?c' Row='1' " + go_end + handlers), {}},
      {"attached data from a dialog without input", "OperatorExt='1'>",
       transfer("", "<F FieldName='k' FieldValue='End' IsVar='Yes'/>"),
       {"0|2|4|Dialog = [End]. Only User Input dialogs allowed in Attached Data. <Error Code: 139>", none}},
      {"attached data from an unknown name", "OperatorExt='1'>", transfer("", "<F FieldName='k' FieldValue='nope' IsVar='Yes'/>"),
       {"0|2|4|Attached Data: Wrong name [nope] as value. <Error Code: 139>", none}},
      {"queue priority in a text variable", "OperatorExt='1'" + vars(var("s", "VAR_STRING")),
       transfer("ACDQue='Yes' QueVar='s'", ""),
       {"0|2|4|create_attachdata: Priority = [s] must have an Integer type. <Error Code: 139>", none}},
      {"queue priority in no variable", "OperatorExt='1'>", transfer("ACDQue='Yes' QueVar='q'", ""),
       {"0|2|4|create_attachdata: Missing Variable [q]. <Error Code: 139>", none}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const Outcome o = compile_text(project(c.props, c.dialogs), dir.path / "p.vxml");
    EXPECT_EQ(o.rows, c.rows);
    // An empty list stands for a build without any message and so for success; it has to be tested
    // before back() is called.
    EXPECT_EQ(o.result, !c.rows.empty() && c.rows.back() == none ? 0 : 1);
  }
}

// Nothing of one build reaches the next in the same process: the running numbers of the generated
// forms start again at 1 and the variables of the earlier project are gone.
TEST_F(ClockFixture, ASecondBuildStartsAfresh) {
  TempDir dir;
  const std::string actions = read_file(kData / "projects" / "actions.xml");
  ASSERT_EQ(compile_text(actions, dir.path / "a.vxml").result, 1);
  // The same project is built twice into different files in one process. The clock is fixed by the
  // fixture, so any difference between them is something the first build left behind.
  ASSERT_EQ(compile_text(actions, dir.path / "b.vxml").result, 1);
  const std::string second = read_file(dir.path / "b.vxml");
  EXPECT_EQ(read_file(dir.path / "a.vxml"), second);
  EXPECT_NE(second.find("<form id=\"DLG_FailedTransferPrompts1\">"), std::string::npos);
  // Numbers running on from the first build would reach 3 here.
  EXPECT_EQ(second.find("FailedTransferPrompts3"), std::string::npos);

  // "total" was a variable of the prompts sample only.
  ASSERT_EQ(compile_text(read_file(kData / "projects" / "prompts.xml"), dir.path / "c.vxml").result, 1);
  const Outcome o = compile_text(
      project(">", one_action("<Action Type='Goto'><Goto Dialog='End'/></Action>",
                              "<Prompts><P Type='Variable' Format='AS_INTEGER' Value='total'/></Prompts>")),
      dir.path / "d.vxml");
  EXPECT_EQ(o.result, 0);
  EXPECT_TRUE(o.has("0|2|-1|Unused dialog in Prompt. <Error Code: 112>")) << testing::PrintToString(o.rows);
}
