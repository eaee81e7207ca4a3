// The area's small tool windows and their non-visual halves: the phone number ranges (with the
// library's own dial-pattern parser) and the Phone Numbers window offscreen against velmsim
// (127.0.0.233).
#include <gtest/gtest.h>

#include "ScopedEnv.h"
#include "ServedAfterLogout.h"
#include "core/ServerRecords.h"

#include "central/CentralTestSupport.h"
#include "common/VelmIni.h"
#include "common/Tools.h"
#include "core/VelmOptions.h"
#include "core/CentralLists.h"
#include "core/CoreTestEnvironment.h"
#include "core/SystemServices.h"
#include "core/VelmUsers.h"
#include "common/DrawTools.h"
#include "core/DBMgrConnection.h"
#include "uilib/sysmgmt/SYS_Exports.h"
#include "grid/StrictVelmControls.h"
#include "kdb/modules/CallRouting.h"
#include "kdb/modules/ConfigurationModules.h"
#include "kdb/modules/ACDDef.h"
#include "kdb/modules/GlobalSettings.h"
#include "qtvcl/DialogRunner.h"
#include "qtvcl/IniFile.h"
#include "qtvcl/MessageBus.h"
#include "sim/Sim_Fixture.h"
#include "sim/Sim_Login.h"
#include "sim/Sim_Queries.h"
#include "sim/Sim_Log_Server.h"
#include "sim/Sim_Model.h"
#include "sim/Sim_Control.h"
#include "IPC_SC.h"
#include "IPC_LogServer.h"
#include "core/ConnectionLost.h"
#include "IPC_LogServer_SIP.h"
#include "core/Globals.h"
#include "core/Holidays.h"
#include "core/InternMessages.h"
#include "core/ModelFeatures.h"
#include "core/Login.h"
#include "core/MainForm.h"
#include "core/WindowRegistry.h"
#include "core/VelmExceptions.h"
#include "core/VelmConnection.h"
#include "core/DeviceTypeFeatures.h"
#include "common/VelmVersionNote.h"
#include "forms/autoattendant/frmHolidaysListU.h"
#include "sim/Velmsim.h"

#include "AboutBox.h"
#include "forms/monitors/AboutMediator.h"
#include "grid/VedavoGrid.h"
#include "ChangeLogin.h"
#include "grid/HistoryCombos.h"
#include "ExceptionDumps.h"
#include "HolidaysForm.h"
#include "PhoneLists.h"
#include "PhoneLookup.h"
#include "PhoneServicesPlan.h"
#include "ConferenceStore.h"
#include "core/ConfServers.h"
#include "SIPMonitor.h"
#include "SyslogView.h"
#include "SyslogForm.h"
#include "forms/monitors/SyslogModel.h"
#include "forms/monitors/SyslogConfig.h"
#include "forms/monitors/SyslogConnection.h"
#include <QCheckBox>
#include "ToolServices.h"
#include "sim/Sim_Files.h"
#include "IPC_FileArea_Types.h"
#include "FirstOpen.h"
#include "OwnClose.h"
#include "core/HelpProbe.h"
#include "WaitFor.h"
#include "ScreenPicture.h"

#include <QAction>
#include <QThread>
#include <QPointer>
#include <optional>
#include <QCryptographicHash>
#include <cstdio>
#include <unistd.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <QTemporaryFile>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTreeWidget>
#include <QTableView>
#include <QDateEdit>
#include <QTimeEdit>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QLabel>
#include <QTableWidget>
#include <QFont>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QHeaderView>
#include <QTest>
#include <QToolButton>
#include <QClipboard>
#include <QFileDialog>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimeZone>

#include <QDir>
#include <QProcess>
#include <QFile>

#include <sys/stat.h>

#include <cstring>
#include <ostream>
#include <tuple>
#include <string>
#include <vector>

// The plug-in interface this program offers, which the plug-ins' version gate reads.
VELM_VERSION_NOTE("Device Plugin Interface\0" "8\0" "Min DP Interface\0" "7\0");

namespace {

// The core set-up without the UI-test mode: the windows' questions are answered by each test's
// script.
::testing::Environment* const tools_env =
    ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment(&screenpicture::UseFixedLook, false));

using qtvcl::DialogRunner;

QStringList rangesOf(const TPhoneList& list, bool used) {
  QStringList lines;
  list.GetRanges(lines, used);
  return lines;
}
QStringList rangesOf(const TRangeList& list, bool used) {
  QStringList lines;
  list.GetRanges(lines, used);
  return lines;
}
QStringList L(std::initializer_list<const char*> items) {
  QStringList out;
  for (const char* i : items) out.append(QString::fromUtf8(i));
  return out;
}

// ---- range lists -------------------------------------------------------------------------------

TEST(PhoneRanges, NumbersSplitAndMergeTheirStretches) {
  TRangeList r(100, 199, QStringLiteral("%3.3d"));
  r.AddPhone(150);
  EXPECT_EQ(rangesOf(r, false), L({"100 ... 149", "151 ... 199"}));
  EXPECT_EQ(rangesOf(r, true), L({"150"}));
  r.AddPhone(149);
  r.AddPhone(151);
  EXPECT_EQ(rangesOf(r, true), L({"149 ... 151"}));
  r.AddPhone(100);
  EXPECT_EQ(rangesOf(r, true), L({"100", "149 ... 151"}));
  EXPECT_EQ(rangesOf(r, false), L({"101 ... 148", "152 ... 199"}));
  r.AddPhone(199);
  r.AddPhone(198);
  EXPECT_EQ(rangesOf(r, true), L({"100", "149 ... 151", "198 ... 199"}));
  // A number twice changes nothing; the last free number of a stretch joins both neighbours.
  r.AddPhone(198);
  for (int v = 152; v <= 197; ++v) r.AddPhone(v);
  EXPECT_EQ(rangesOf(r, true), L({"100", "149 ... 199"}));
  for (int v = 101; v <= 148; ++v) r.AddPhone(v);
  EXPECT_EQ(rangesOf(r, true), L({"100 ... 199"}));
  EXPECT_TRUE(rangesOf(r, false).isEmpty());
  EXPECT_EQ(r.Ranges().size(), 1u);
  EXPECT_THROW(r.AddPhone(200), std::logic_error);
}

TEST(PhoneRanges, RangesMergeWithUsedNeighboursAndKeepFreeRemainders) {
  struct Case {
    std::vector<std::pair<int, int>> add;  // single numbers as {v, v}
    QStringList used, unused;
  };
  const Case cases[] = {
      {{{10, 19}}, L({"10 ... 19"}), L({"0 ... 9", "20 ... 99"})},
      {{{5, 5}, {6, 9}, {10, 10}}, L({"5 ... 10"}), L({"0 ... 4", "11 ... 99"})},
      {{{0, 99}}, L({"0 ... 99"}), {}},
      {{{20, 30}, {25, 40}, {41, 41}, {0, 0}}, L({"0", "20 ... 41"}), L({"1 ... 19", "42 ... 99"})},
      {{{90, 120}}, L({"90 ... 99"}), L({"0 ... 89"})},
      {{{50, 49}}, {}, L({"0 ... 99"})},
  };
  for (const Case& c : cases) {
    TRangeList r(0, 99, QStringLiteral("%d"));
    for (auto [a, b] : c.add) {
      if (a == b) r.AddPhone(a);
      else r.AddRange(a, b);
    }
    EXPECT_EQ(rangesOf(r, true), c.used);
    EXPECT_EQ(rangesOf(r, false), c.unused);
  }
}

// ---- phone lists through the parser ------------------------------------------------------------

TEST(PhoneLists, StatesOfThePattern) {
  TPhoneList list;
  list.Update(QStringLiteral("1XX"), 3);
  ASSERT_EQ(list.State(), plsOK);
  list.AddPhone(QStringLiteral("150"));
  list.AddPhone(QStringLiteral("250"));  // outside the pattern
  list.AddPhone(QStringLiteral("15"));
  EXPECT_EQ(rangesOf(list, true), L({"150"}));
  EXPECT_EQ(rangesOf(list, false), L({"100 ... 149", "151 ... 199"}));

  list.Update(QStringLiteral("1[X"), 3);
  EXPECT_EQ(list.State(), plsSyntaxError);
  list.AddPhone(QStringLiteral("150"));
  EXPECT_TRUE(rangesOf(list, true).isEmpty());
  EXPECT_TRUE(rangesOf(list, false).isEmpty());
  EXPECT_EQ(PatternLength(QStringLiteral("1[X")), -1);
  EXPECT_EQ(PatternLength(QStringLiteral("1XX")), 3);
}

TEST(PhoneLists, APatternOfTooManyRangesListsTheNumbersAsAdded) {
  // Four free digits between fixed ones: 10,000 simple ranges.
  const QString pattern = QStringLiteral("X1X1X1X1X");
  TPhoneList list;
  list.Update(pattern, 9);
  ASSERT_EQ(list.State(), plsTooManyRanges);
  for (const char* n : {"919191919", "010101010", "222222222", "313131313"}) list.AddPhone(QLatin1String(n));
  EXPECT_EQ(rangesOf(list, true), L({"919191919", "010101010", "313131313"}));
  EXPECT_EQ(rangesOf(list, false),
            L({"This pattern splits to more then 1000 independent phone ranges. Please choose a simpler pattern."}));
}

struct BlockCase {
  const char* pattern;
  const char* prefix;
  int digits, count;
  QStringList used;
};
void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.pattern << " " << c.prefix << "/" << c.digits << "/" << c.count; }

class PatternRanges : public ::testing::TestWithParam<BlockCase> {};

TEST_P(PatternRanges, AddThePaddedNumbers) {
  const BlockCase& c = GetParam();
  TPhoneList list;
  list.Update(QLatin1String(c.pattern), 0);
  ASSERT_EQ(list.State(), plsOK);
  list.AddParrernRange(QLatin1String(c.prefix), c.digits, c.count);
  EXPECT_EQ(rangesOf(list, true), c.used);
}

const BlockCase kBlockCases[] = {
    {"XXXX", "55", 2, 0, L({"5500 ... 5599"})},
    {"XXXXX", "55", 3, 12, L({"55000 ... 55011"})},
    {"XXX", "55", 0, 12, L({"550 ... 559"})},
    {"XXXX", "55", 0, 12, L({"5510 ... 5511"})},
    // Count 0: the whole block, clipped to what the pattern holds.
    {"5[0-4]XX", "5", 3, 0, L({"5000 ... 5499"})},
    {"5[0-4]XX", "57", 2, 0, {}},
    {"1XX", "70", 1, 0, {}},
    {"7XXX", "70", 2, 0, L({"7000 ... 7099"})},
    {"7XXX", "70", 3, 0, {}},
    {"XXX", "12", 1, 0, L({"120 ... 129"})},
    {"XXXXXXXXXXXX", "4420", 8, 0, L({"442000000000 ... 442099999999"})},
};
INSTANTIATE_TEST_SUITE_P(Table, PatternRanges, ::testing::ValuesIn(kBlockCases));

// A block added as one range marks exactly the numbers that adding them one by one marks.
TEST(PhoneLists, ABlockIsTheSameAsItsNumbers) {
  const char* patterns[] = {"XXXX", "5XXX", "1XX", "55[2-7]X", "[1-3]XX", "2[05]X", "XX", "6[0-2]X5"};
  const char* prefixes[] = {"5", "55", "1", "2", "62", "9", "551"};
  for (const char* p : patterns)
    for (const char* prefix : prefixes)
      for (int digits = 1; digits <= 3; ++digits) {
        SCOPED_TRACE(std::string(p) + " " + prefix + " " + std::to_string(digits));
        TPhoneList block, single;
        block.Update(QLatin1String(p), 0);
        single.Update(QLatin1String(p), 0);
        ASSERT_EQ(block.State(), plsOK);
        block.AddParrernRange(QLatin1String(prefix), digits, 0);
        int n = 1;
        for (int i = 0; i < digits; ++i) n *= 10;
        single.AddParrernRange(QLatin1String(prefix), digits, n);
        EXPECT_EQ(rangesOf(block, true), rangesOf(single, true));
        EXPECT_EQ(rangesOf(block, false), rangesOf(single, false));
      }
}

TEST(PhoneLists, ParkServerSlots) {
  TNumbersInUse inUse;
  AddParkServerBlocks(inUse, QStringLiteral("70"), 15, 2);
  TPhoneList three, four;
  three.Update(QStringLiteral("XXX"), 3);
  four.Update(QStringLiteral("XXXX"), 4);
  AddNumbersInUse(three, inUse);
  AddNumbersInUse(four, inUse);
  EXPECT_EQ(rangesOf(three, true), L({"700 ... 709"}));
  EXPECT_EQ(rangesOf(four, true), L({"7000 ... 7015"}));
  // Up to 9 only the one-digit slots; the kind of any length is not padded.
  TNumbersInUse small, free;
  AddParkServerBlocks(small, QStringLiteral("70"), 9, 2);
  EXPECT_EQ(small.blocks.size(), 1u);
  AddParkServerBlocks(free, QStringLiteral("8"), 12, 4);
  TPhoneList two;
  two.Update(QStringLiteral("8X"), 2);
  three.Update(QStringLiteral("8XX"), 3);
  AddNumbersInUse(two, free);
  AddNumbersInUse(three, free);
  EXPECT_EQ(rangesOf(two, true), L({"80 ... 89"}));
  EXPECT_EQ(rangesOf(three, true), L({"810 ... 812"}));
}

// ---- the program's own dump files --------------------------------------------------------------

using namespace exception_dumps;

TEST(ExceptionDumps, NamesAndThrottle) {
  const QDateTime t(QDate(2026, 12, 15), QTime(7, 5, 9));
  EXPECT_EQ(DumpFileName(QStringLiteral("/x"), t), QStringLiteral("/x/aui.20261215.070509.dump"));
  struct {
    const char* name;
    bool dump;
  } names[] = {{"aui.20261215.070509.dump", true},  {"aui.20261215.0705.dump", false},
               {"aui.20261215.070509.dmp", false},  {"VelmAdmin.1234.cr.core", false},
               {"xaui.20261215.070509.dump", false}, {"aui.2026121a.070509.dump", false}};
  for (const auto& n : names) EXPECT_EQ(IsDumpFileName(QLatin1String(n.name)), n.dump) << n.name;
  EXPECT_TRUE(DumpDue(QDateTime(), t));
  EXPECT_FALSE(DumpDue(t, t.addSecs(9 * 60 + 59)));
  EXPECT_TRUE(DumpDue(t, t.addSecs(10 * 60)));
}

TEST(ExceptionDumps, PruningKeepsTheNewestOfTheProgramsOwnDumps) {
  QTemporaryDir dir;
  auto touch = [&](const QString& name) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  };
  for (int i = 0; i < 25; ++i) touch(QStringLiteral("aui.20260101.0000%1.dump").arg(i, 2, 10, QLatin1Char('0')));
  for (const char* other : {"VelmAdmin.1234.cr.core", "notes.txt", "aui.old.dump", "hang.log"}) touch(QLatin1String(other));
  PruneDumps(dir.path());
  QStringList dumps, others;
  for (const QString& n : QDir(dir.path()).entryList(QDir::Files)) (IsDumpFileName(n) ? dumps : others).append(n);
  ASSERT_EQ(dumps.size(), 19);
  EXPECT_EQ(dumps.first(), QStringLiteral("aui.20260101.000006.dump"));
  EXPECT_EQ(dumps.last(), QStringLiteral("aui.20260101.000024.dump"));
  EXPECT_EQ(others.size(), 4);
}

TEST(ExceptionDumps, CallStackTextOfNestedErrors) {
  EXPECT_EQ(CallStackText({{QStringLiteral("Outer failed"), QStringLiteral("a\r\nb")},
                           {QStringLiteral("Inner (disk)"), QStringLiteral("c")}}),
            QStringLiteral("Outer failed.\r\n\r\na\r\nb\r\n\r\nInner (disk)\r\n\r\nc\r\n"));
  EXPECT_EQ(CallStackText({{QStringLiteral("Stop!"), QString()}}), QStringLiteral("Stop!"));
  EXPECT_EQ(CallStackText({{QStringLiteral("done."), QString()}, {QStringLiteral("x9"), QString()}}),
            QStringLiteral("done.\r\nx9."));
}

namespace {

// Addresses just before each throw below: the stack taken where the error is raised starts a
// few instructions further on.
std::uintptr_t g_innerSite = 0, g_outerSite = 0;

[[gnu::noinline]] std::uintptr_t CallerAddress() {
  return reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
}

[[gnu::noinline]] void ThrowInnerForDump() {
  g_innerSite = CallerAddress();
  throw EVelmError(QStringLiteral("Inner (disk)"));
}

[[gnu::noinline]] void ThrowOuterForDump() {
  try {
    ThrowInnerForDump();
  } catch (...) {
    g_outerSite = CallerAddress();
    std::throw_with_nested(EVelmError(QStringLiteral("Outer failed")));
  }
}

// Whether one of the first `lines` frames of a stack text lies shortly after `site`.
bool StackNear(const QString& stack, std::uintptr_t site, int lines) {
  const QStringList frames = stack.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  for (int i = 0; i < std::min<int>(lines, int(frames.size())); ++i) {
    bool ok = false;
    const std::uintptr_t a = frames[i].mid(1, 16).toULongLong(&ok, 16);
    if (ok && a > site && a - site < 512) return true;
  }
  return false;
}

}  // namespace

// The dump the general handler writes (the program's own service) lists the error and its inner
// error, each with its message and the stack where it was raised (not the handler's).
TEST(ExceptionDumps, InnerErrorsReachTheDump) {
  ASSERT_TRUE(MainFormServices().DumpAndNotify);
  const QString folder = DumpFolder();
  for (const QString& n : QDir(folder).entryList(QDir::Files)) QFile::remove(QDir(folder).filePath(n));
  ResetLastDumpTime();
  std::exception_ptr error;
  try {
    ThrowOuterForDump();
  } catch (...) {
    error = std::current_exception();
  }
  const std::vector<TErrorStack> stacks = ErrorStacks(error);
  ASSERT_EQ(stacks.size(), 2u);
  EXPECT_EQ(stacks[0].Message, QStringLiteral("Outer failed"));
  EXPECT_EQ(stacks[1].Message, QStringLiteral("Inner (disk)"));
  // The inner error's first frame is its throw; the outer's passes the library's nesting helpers.
  EXPECT_TRUE(StackNear(stacks[1].Stack, g_innerSite, 1)) << stacks[1].Stack.toStdString();
  EXPECT_TRUE(StackNear(stacks[0].Stack, g_outerSite, 4)) << stacks[0].Stack.toStdString();
  // As the general handler calls it: while the error is being handled.
  try {
    std::rethrow_exception(error);
  } catch (...) {
    MainFormServices().DumpAndNotify(QStringLiteral("Outer failed"));
  }
  const QStringList files = QDir(folder).entryList(QDir::Files);
  ASSERT_EQ(files.size(), 1);
  QFile f(QDir(folder).filePath(files.first()));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString text = QString::fromLocal8Bit(f.readAll());
  const qsizetype outer = text.indexOf(QStringLiteral("Outer failed.\r\n\r\n"));  // with the stack
  ASSERT_GE(outer, 0) << text.toStdString();
  const qsizetype inner = text.indexOf(QStringLiteral("\r\nInner (disk)\r\n\r\n"), outer);
  ASSERT_GT(inner, outer) << text.toStdString();
  EXPECT_TRUE(StackNear(text.mid(outer + 17, inner - outer - 17), g_outerSite, 4)) << text.toStdString();
  EXPECT_TRUE(StackNear(text.mid(inner + 18), g_innerSite, 1)) << text.toStdString();
}

TEST(ExceptionDumps, DumpLayoutModeAndThrottle) {
  const QString folder = DumpFolder();
  ASSERT_FALSE(folder.isEmpty());
  // "dumps" in the program's temporary folder.
  EXPECT_EQ(folder, GetVelmLocalAppTempFolder() + QStringLiteral("dumps"));
  EXPECT_TRUE(QFileInfo(folder).isDir());
  for (const QString& n : QDir(folder).entryList(QDir::Files)) QFile::remove(QDir(folder).filePath(n));
  RefreshSystemInfo(false);
  SystemInfo().Serial.clear();
  ResetLastDumpTime();
  DumpAndNotify(QStringLiteral("Access violation"));
  DumpAndNotify(QStringLiteral("A second error at once"));
  const QStringList files = QDir(folder).entryList(QDir::Files);
  ASSERT_EQ(files.size(), 1) << files.join(QLatin1Char(' ')).toStdString();
  const QString path = QDir(folder).filePath(files.first());
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray text = f.readAll();
  EXPECT_TRUE(text.endsWith("\r\n"));
  const QList<QByteArray> lines = text.split('\n');
  ASSERT_GT(lines.size(), 13);
  const QByteArray divider = QByteArray(70, '-') + '\r';
  EXPECT_EQ(lines[0], divider);
  EXPECT_EQ(lines[1], "Error: Access violation\r");
  EXPECT_TRUE(lines[2].startsWith("Time: "));
  EXPECT_EQ(lines[3], divider);
  EXPECT_TRUE(lines[4].startsWith("Velm version: "));
  EXPECT_EQ(lines[5], "Serial No: Unknown\r");
  EXPECT_EQ(lines[6], divider);
  EXPECT_TRUE(lines[7].startsWith("OS: "));
  EXPECT_TRUE(lines[8].startsWith("CPU: "));
  EXPECT_EQ(lines[9], divider);
  EXPECT_EQ(lines[10], "Access violation.\r");
  EXPECT_EQ(lines[11], "\r");
  EXPECT_TRUE(lines[12].contains(" + 0x")) << lines[12].toStdString();
  ResetLastDumpTime();
}

// ---- small services ----------------------------------------------------------------------------

TEST(ToolServicesTest, WithoutTheReportsLibraryEveryCallDoesNothing) {
  QTemporaryDir folder;
  SetProgramFolder(folder.path());
  TVelmCDRLibWrapper lib;
  EXPECT_FALSE(lib.LoadCDRLib());
  EXPECT_FALSE(lib.IsLoaded());
  EXPECT_TRUE(lib.LoadError().contains(QStringLiteral("is not installed"))) << lib.LoadError().toStdString();
  lib.SetConnectionString(QStringLiteral("DSN=cdr"));
  lib.CloseReportsWindow();
  lib.UnLoadCDRLib();
  // A file of that name that is no library is refused and said so.
  QFile bad(TVelmCDRLibWrapper::LibName());
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("not a library");
  bad.close();
  EXPECT_FALSE(lib.LoadCDRLib());
  EXPECT_TRUE(lib.LoadError().contains(QStringLiteral("cannot be loaded"))) << lib.LoadError().toStdString();
  SetProgramFolder(QString());
}

#ifdef VELM_CDRLIB_FILE
// The reports library beside the program takes the connection string as UTF-16 text, and its
// reports are closed before it is unloaded.
TEST(ToolServicesTest, TheReportsLibraryTakesTheConnectionStringAndIsClosedOnUnload) {
  const QString file = QStringLiteral(VELM_CDRLIB_FILE);
  SetProgramFolder(QFileInfo(file).absolutePath());
  EXPECT_EQ(QFileInfo(TVelmCDRLibWrapper::LibName()).canonicalFilePath(), QFileInfo(file).canonicalFilePath());
  TVelmCDRLibWrapper lib;
  ASSERT_TRUE(lib.LoadCDRLib()) << lib.LoadError().toStdString();
  EXPECT_TRUE(lib.IsLoaded());
  EXPECT_EQ(lib.LoadError(), QString());
  // A second reference keeps the library, and what it holds, beyond the wrapper's unload.
  void* keep = ::dlopen(VELM_CDRLIB_FILE, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(keep, nullptr);
  auto held = reinterpret_cast<const char16_t* (*)()>(::dlsym(keep, "ConnectionString"));
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held(), nullptr);
  const QString text = QStringLiteral("DRIVER=MariaDB;SERVER=127.0.0.1;DATABASE=cdr;UID=reports;PWD=P\u00e4ssw\u00f6rd\u2713");
  lib.SetConnectionString(text);
  ASSERT_NE(held(), nullptr);
  EXPECT_EQ(QString::fromUtf16(held()), text);
  lib.SetConnectionString(QStringLiteral("DSN=other"));
  EXPECT_EQ(QString::fromUtf16(held()), QStringLiteral("DSN=other"));
  lib.UnLoadCDRLib();
  EXPECT_FALSE(lib.IsLoaded());
  EXPECT_EQ(held(), nullptr);  // the reports were closed first
  lib.SetConnectionString(text);  // unloaded: nothing reaches the library
  EXPECT_EQ(held(), nullptr);
  ::dlclose(keep);
  SetProgramFolder(QString());
}
#endif

TEST(ToolServicesTest, DocumentsOpenOnlyWithAnInstalledApplication) {
  QTemporaryDir data, config;
  const QByteArray oldData = qgetenv("XDG_DATA_HOME"), oldDirs = qgetenv("XDG_DATA_DIRS"),
                   oldConfig = qgetenv("XDG_CONFIG_HOME"), oldConfigDirs = qgetenv("XDG_CONFIG_DIRS");
  qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
  qputenv("XDG_DATA_DIRS", data.filePath(QStringLiteral("none")).toLocal8Bit());
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  qputenv("XDG_CONFIG_DIRS", config.filePath(QStringLiteral("none")).toLocal8Bit());
  QDir(data.path()).mkpath(QStringLiteral("applications"));
  const QString doc = data.filePath(QStringLiteral("manual.pdf"));
  {
    QFile f(doc);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4\n");
  }
  EXPECT_THROW(IsAcrobatNeeded(data.filePath(QStringLiteral("missing.pdf"))), EPDFViewError);
  EXPECT_TRUE(IsAcrobatNeeded(doc));
  auto write = [](const QString& path, const char* text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  };
  // An association to a program that is not installed still needs a reader.
  write(data.filePath(QStringLiteral("applications/gone.desktop")),
        "[Desktop Entry]\nType=Application\nName=Gone\nExec=/nonexistent/reader %f\n");
  write(config.filePath(QStringLiteral("mimeapps.list")), "[Default Applications]\napplication/pdf=gone.desktop;\n");
  EXPECT_TRUE(IsAcrobatNeeded(doc));
  write(data.filePath(QStringLiteral("applications/reader.desktop")),
        "[Desktop Entry]\nType=Application\nName=Reader\nExec=true %f\n");
  write(config.filePath(QStringLiteral("mimeapps.list")),
        "[Default Applications]\napplication/pdf=gone.desktop;reader.desktop;\n");
  EXPECT_FALSE(IsAcrobatNeeded(doc));
  EXPECT_EQ(DocumentApplication(doc), QStringLiteral("reader.desktop"));
  qputenv("XDG_DATA_HOME", oldData);
  qputenv("XDG_DATA_DIRS", oldDirs);
  qputenv("XDG_CONFIG_HOME", oldConfig);
  qputenv("XDG_CONFIG_DIRS", oldConfigDirs);
}

// Receives the posted result of the reader check.
class ResultSink : public QObject {
 public:
  bool event(QEvent* e) override {
    if (e->type() != qtvcl::BusMessageEvent::EventType()) return QObject::event(e);
    const auto& m = static_cast<qtvcl::BusMessageEvent*>(e)->Message();
    msg = m.Msg;
    result = int(m.WParam);
    return true;
  }
  quint32 msg = 0;
  int result = -1;
};

constexpr const char* kReaderQuestion =
    "Confirm: There is no application associated with Portable Document Format files on your computer.\r\n"
    "Do you want to install Adobe Acrobat Reader?";

// A workstation without a PDF reader (its own desktop folders) and the administrator's manual.
struct NoReader {
  QTemporaryDir data;
  ScopedEnv home{"XDG_DATA_HOME", data.path().toStdString()};
  ScopedEnv dirs{"XDG_DATA_DIRS", data.filePath(QStringLiteral("none")).toStdString()};
  QString doc = data.filePath(QStringLiteral("manual.pdf"));
  NoReader() {
    QFile f(doc);
    f.open(QIODevice::WriteOnly);
    f.write("%PDF-1.4\n");
  }
};

// Declining the reader's installation posts dsr_Cancel and leaves the manual unopened; with a
// reader the check posts dsr_OK at once and asks nothing.
TEST(ToolServicesTest, DecliningTheReaderInstallationPostsCancel) {
  NoReader pc;
  DialogRunner::ClearScript();
  ResultSink sink;
  DialogRunner::PushAnswer(QMessageBox::No);
  CheckForAcrobat(pc.doc, &sink, VELM_ACROBAT_INSTALL_NOTIFY);
  QCoreApplication::sendPostedEvents(&sink);
  EXPECT_EQ(sink.msg, quint32(VELM_ACROBAT_INSTALL_NOTIFY));
  EXPECT_EQ(sink.result, int(dsr_Cancel));
  EXPECT_EQ(DialogRunner::Asked(), QStringList{QLatin1String(kReaderQuestion)});
  EXPECT_TRUE(sink.findChildren<QThread*>().isEmpty());  // nothing downloaded
  EXPECT_FALSE(ShowDocument(pc.doc));

  QDir(pc.data.path()).mkpath(QStringLiteral("applications"));
  QFile desktop(pc.data.filePath(QStringLiteral("applications/reader.desktop")));
  ASSERT_TRUE(desktop.open(QIODevice::WriteOnly));
  desktop.write("[Desktop Entry]\nType=Application\nName=Reader\nExec=true %f\nMimeType=application/pdf;\n");
  desktop.close();
  QFile cache(pc.data.filePath(QStringLiteral("applications/mimeinfo.cache")));
  ASSERT_TRUE(cache.open(QIODevice::WriteOnly));
  cache.write("[MIME Cache]\napplication/pdf=reader.desktop;\n");
  cache.close();
  DialogRunner::ClearScript();
  ResultSink ready;
  CheckForAcrobat(pc.doc, &ready, VELM_ACROBAT_INSTALL_NOTIFY);
  QCoreApplication::sendPostedEvents(&ready);
  EXPECT_EQ(ready.result, int(dsr_OK));
  EXPECT_TRUE(DialogRunner::Asked().isEmpty());
}

TEST(ToolServicesTest, DriverUpgradeQuestion) {
  DialogRunner::ClearScript();
  TdlgPSQLUpgradeConfirm dlg;
  dlg.SetCurrentVersion(QStringLiteral("3.51.12"));
  dlg.SetNewVersion(QStringLiteral("5.3.14"));
  dlg.DriverFileName = QStringLiteral("/opt/drivers/odbc-setup.run");
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("MySQL Upgrade Confirmation"));
  EXPECT_TRUE(dlg.btnYes->isDefault());
  dlg.btnIgnore->click();
  EXPECT_EQ(dlg.result(), int(mrIgnore));
  ASSERT_EQ(DialogRunner::Asked().size(), 1);
  EXPECT_TRUE(DialogRunner::Asked()[0].contains(
      QStringLiteral("You can always upgrade the driver by running odbc-setup.run from /opt/drivers")));
  dlg.btnNo->click();
  EXPECT_EQ(dlg.result(), int(mrNo));
}

// ---- syslog view -------------------------------------------------------------------------------

struct SyslogFixture {
  TLogServerMessages messages;
  TViewFilter filter;
  SyslogFixture(const std::vector<std::pair<int, QString>>& events, const QDateTime& start) {
    messages.Reset(1, 0);
    for (size_t i = 0; i < events.size(); ++i) {
      TLogServMessage m;
      m.FSeverity = events[i].first;
      m.FMessageText = events[i].second;
      m.FEventTime = start.addSecs(qint64(i) * 61);
      messages.AppendRetrieved(m);
    }
    filter.Ids = {1, std::uint32_t(events.size())};
    filter.StartTimeStamp = start.addDays(-1);
    filter.EndTimeStamp = start.addDays(30);
    filter.PrepareIndexList(messages);
  }
};

TEST(SyslogViewTest, SeverityTexts) {
  EXPECT_EQ(SyslogSeverityText(0), QStringLiteral("Emergency"));
  EXPECT_EQ(SyslogSeverityText(6), QStringLiteral("Information"));
  EXPECT_EQ(SyslogSeverityText(7), QStringLiteral("Debug"));
  EXPECT_EQ(SyslogSeverityText(9), QStringLiteral("Unknown Severity"));
  EXPECT_EQ(SyslogSeverityText(-1), QStringLiteral("Unknown Severity"));
}

// The grid shown on its own, its header clicked as a user clicks it.
struct ShownSyslogGrid {
  TSyslogView view;
  TSyslogGrid grid;
  ShownSyslogGrid(SyslogFixture& f) : view(&f.messages, &f.filter), grid(&view) {
    grid.resize(640, 300);
    grid.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&grid));
  }
  void ClickHeader(int column) {
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.TStringGrid::CellRect(column, 0).center());
  }
  std::vector<int> Events() const { return grid.AllEvents(); }
};

TEST(SyslogViewTest, RowsKeepTheirEventsThroughHeaderClicksAndIncomingEvents) {
  const QDateTime start(QDate(2026, 12, 1), QTime(8, 0, 0));
  SyslogFixture f({{3, QStringLiteral("b disk")}, {6, QStringLiteral("a link up")}, {0, QStringLiteral("c power")}}, start);
  ShownSyslogGrid s(f);
  TSyslogGrid& g = s.grid;
  s.ClickHeader(1);  // Date ascending
  g.Fill();
  ASSERT_EQ(g.RowCount(), 3);
  EXPECT_EQ(g.Cells(0, 0), QStringLiteral("1"));
  EXPECT_EQ(g.Cells(1, 0), QStringLiteral("2026-12-01"));
  EXPECT_EQ(g.Cells(2, 1), QStringLiteral("08:01:01"));
  EXPECT_EQ(g.Cells(3, 2), QStringLiteral("Emergency"));
  EXPECT_EQ(g.Cells(4, 1), QStringLiteral("a link up"));
  EXPECT_EQ(s.Events(), (std::vector<int>{0, 1, 2}));
  EXPECT_FALSE(TSyslogView::NeedsResort(g.SortKeys()));
  // Each row keeps its event (row data) and texts wherever a sort puts it.
  s.ClickHeader(3);
  EXPECT_TRUE(TSyslogView::NeedsResort(g.SortKeys()));
  EXPECT_EQ(s.Events(), (std::vector<int>{2, 0, 1}));
  EXPECT_EQ(g.Cells(0, 0), QStringLiteral("3"));
  EXPECT_EQ(g.Cells(3, 1), QStringLiteral("Error"));
  s.ClickHeader(3);  // again: reversed
  EXPECT_EQ(s.Events(), (std::vector<int>{1, 0, 2}));
  EXPECT_EQ(g.SortedColumns()[0]->SortOrder(), VelmGrid::TColumnSorting::csDsc);
  s.ClickHeader(4);  // the text without case
  EXPECT_EQ(s.Events(), (std::vector<int>{1, 0, 2}));
  s.ClickHeader(0);
  s.ClickHeader(0);
  EXPECT_EQ(s.Events(), (std::vector<int>{2, 1, 0}));
  EXPECT_EQ(g.RowOfEvent(0), 2);
  EXPECT_EQ(g.RowOfEvent(7), -1);
  EXPECT_EQ(g.RowOfEvent(-1), -1);
  EXPECT_EQ(g.EventOfRow(3), -1);
  // New events by severity: added where a sort puts them.
  s.ClickHeader(3);
  TLogServMessage n;
  n.FSeverity = 4;
  n.FMessageText = QStringLiteral("d fan");
  n.FEventTime = start.addSecs(600);
  f.messages.AppendRetrieved(n);
  const auto [added, at] = f.filter.FilterNewMessages(f.messages, 3, 1);
  ASSERT_EQ(added, 1);
  g.AppendEvents(at, added);
  ASSERT_EQ(g.RowCount(), 4);
  EXPECT_EQ(s.Events(), (std::vector<int>{2, 0, 3, 1}));  // Emergency, Error, Warning, Information
  EXPECT_EQ(g.Cells(4, 2), QStringLiteral("d fan"));
  // The system's clock: the captions, and the times moved by the shift.
  s.view.SetLocalTimeHeaders(true);
  s.view.SetShift(3600);
  g.RewriteRows();
  EXPECT_EQ(g.Columns()->Items(1)->Caption(), QStringLiteral("Velm Date"));
  EXPECT_EQ(g.Columns()->Items(2)->Caption(), QStringLiteral("Velm Time"));
  EXPECT_EQ(g.Columns()->Items(0)->Caption(), QString());
  EXPECT_EQ(g.Cells(2, 0), QStringLiteral("09:02:02"));
  // An empty filter empties the grid.
  f.filter.MessageIndexList.clear();
  g.Fill();
  EXPECT_EQ(g.RowCount(), 0);
  EXPECT_TRUE(g.AllEvents().empty());
  EXPECT_TRUE(g.SelectedEvents().empty());
}

// Events added under a sort stand where sorting all of them puts them.
TEST(SyslogViewTest, AddedEventsStandWhereAFullSortPutsThem) {
  const QDateTime start(QDate(2026, 12, 1), QTime(8, 0, 0));
  const auto event = [](int i) {
    return std::pair<int, QString>{(i * 5) % 9, QStringLiteral("Msg %1").arg((i * 7) % 13)};
  };
  struct Case {
    int column, clicks;
  };
  for (const Case c : {Case{3, 1}, Case{4, 2}, Case{1, 2}, Case{0, 2}, Case{4, 1}, Case{2, 1}}) {
    SCOPED_TRACE(testing::Message() << "column " << c.column << ", clicks " << c.clicks);
    std::vector<std::pair<int, QString>> events;
    for (int i = 0; i < 50; ++i) events.push_back(event(i));
    SyslogFixture f(events, start);
    ShownSyslogGrid s(f);
    for (int i = 0; i < c.clicks; ++i) s.ClickHeader(c.column);
    s.grid.Fill();
    // A few (each put in its place) and then many (all sorted again).
    for (const int count : {3, TSyslogGrid::kInsertLimit + 4}) {
      const int from = f.messages.Size();
      for (int i = from; i < from + count; ++i) {
        TLogServMessage n;
        std::tie(n.FSeverity, n.FMessageText) = event(i);
        n.FEventTime = start.addSecs(qint64(i) * 61);
        f.messages.AppendRetrieved(n);
      }
      const auto added = f.filter.FilterNewMessages(f.messages, from, count);
      ASSERT_EQ(added.first, count);
      s.grid.AppendEvents(added.second, added.first);
    }
    const int total = 50 + 3 + TSyslogGrid::kInsertLimit + 4;
    ShownSyslogGrid whole(f);
    for (int i = 0; i < c.clicks; ++i) whole.ClickHeader(c.column);
    whole.grid.Fill();
    ASSERT_EQ(s.grid.RowCount(), total);
    EXPECT_EQ(s.Events(), whole.Events());
    for (int r = 0; r < total; ++r) {
      EXPECT_EQ(s.grid.Cells(4, r), whole.grid.Cells(4, r)) << "row " << r;
      EXPECT_EQ(s.grid.Cells(0, r), QString::number(s.grid.EventOfRow(r) + 1)) << "row " << r;
    }
  }
}

TEST(SyslogViewTest, ExportsCsvThatPythonReadsBackAndPaddedText) {
  const QDateTime start(QDate(2026, 12, 1), QTime(8, 0, 0));
  const QString tricky = QStringLiteral("Quote \"q\", comma, caf\u00e9 \u2014 line\r\nnext");
  SyslogFixture f({{3, tricky}, {9, QStringLiteral("plain")}}, start);
  TSyslogView m(&f.messages, &f.filter);
  const std::vector<int> all{0, 1};
  QTemporaryDir dir;
  const QString csv = dir.filePath(QStringLiteral("LOG.CSV"));
  ASSERT_TRUE(m.Export(csv, all).isEmpty());
  QProcess py;
  py.start(QStringLiteral("python3"),
           {QStringLiteral("-c"),
            QStringLiteral("import csv,json,sys\nwith open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                           "  print(json.dumps(list(csv.reader(f))))"),
            csv});
  ASSERT_TRUE(py.waitForFinished(20000));
  ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
  const QString expected = QStringLiteral("[[\"2026-12-01\", \"08:00:00\", \"Error\", \"Quote \\\"q\\\", comma, caf\\u00e9 "
                                          "\\u2014 line\\r\\nnext\"], [\"2026-12-01\", \"08:01:01\", \"Unknown Severity\", "
                                          "\"plain\"]]");
  EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()).trimmed(), expected);
  // Any other name: padded text.
  const QString txt = dir.filePath(QStringLiteral("log.txt"));
  ASSERT_TRUE(m.Export(txt, all).isEmpty());
  QFile t(txt);
  ASSERT_TRUE(t.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(t.readAll());
  EXPECT_TRUE(text.contains(QStringLiteral("2026-12-01     08:01:01     Unknown Severity     plain\r\n"))) << text.toStdString();
  EXPECT_TRUE(text.startsWith(QStringLiteral("2026-12-01     08:00:00     Error                Quote")));
  // A folder that does not exist: the error, nothing else.
  EXPECT_FALSE(m.Export(dir.filePath(QStringLiteral("none/x.csv")), all).isEmpty());
}

TEST(SyslogViewTest, ScrollInformationFollowsTheFirstSortColumn) {
  const QDateTime start(QDate(2026, 12, 1), QTime(8, 0, 0));
  SyslogFixture f({{3, QStringLiteral("b disk")}, {6, QStringLiteral("a link up")}, {0, QStringLiteral("c power")}}, start);
  TSyslogView m(&f.messages, &f.filter);
  struct Case {
    int column, event;
    const char* text;
    const char* date;
  };
  const Case cases[] = {
      {1, 0, "Date :", "2026-12-01 08:00:00"},
      {2, 2, "Date :", "2026-12-01 08:02:02"},
      {0, 1, "# 2   Date :", "2026-12-01 08:01:01"},
      {3, 2, "Emergency", "2026-12-01 08:02:02"},
      {4, 1, "a link up", "2026-12-01 08:01:01"},
      {1, 3, "", ""},   // no such event
      {1, -1, "", ""},  // a row outside the grid
  };
  for (const Case& c : cases) {
    QString text = QStringLiteral("x"), date = QStringLiteral("x");
    m.ScrollInfo(c.event, c.column, text, date);
    EXPECT_EQ(text, QLatin1String(c.text)) << "column " << c.column << " event " << c.event;
    EXPECT_EQ(date, QLatin1String(c.date)) << "column " << c.column << " event " << c.event;
  }
}

TEST(SyslogViewTest, DescriptionPanelCoversWholeRowsInsideTheGrid) {
  // Rows of 18 pixels, the first visible one at 30, ten of them, the grid ending at 210; the
  // panel adds 6 pixels to its text.
  struct Case {
    int rowTop, textHeight, top, height;
    const char* what;
  };
  const Case cases[] = {
      {66, 10, 66, 17, "one short line: one row less its grid line"},
      {66, 26, 66, 35, "two lines: two rows"},
      {66, 30, 66, 53, "text and margins just past two rows: three"},
      {192, 26, 175, 35, "on the last row: moved up to end with the grid"},
      {30, 400, 30, 179, "taller than the grid: the visible rows from the first one's top"},
  };
  for (const Case& c : cases) {
    const TSyslogPanelPlace p = SyslogDescriptionPlace(18, c.rowTop, 30, 210, 10, 6, c.textHeight);
    EXPECT_EQ(p.Top, c.top) << c.what;
    EXPECT_EQ(p.Height, c.height) << c.what;
  }
}

// ---- the Phone Numbers window against velmsim --------------------------------------------------

constexpr const char* kToolsPassword = "Phone-Tools-Pw1";
class ToolWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    DialogRunner::ClearScript();
    for (const char* ext : {"100", "101", "102", "150", "199", "2000"})
      central_test::other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kUser,
                                central_test::user_row(ext, std::string("u") + ext));
    ASSERT_TRUE(central_test::login_and_load(QStringLiteral("127.0.0.233"), QLatin1String(kToolsPassword)));
    RegisterConfigurationModules();
    KDB_CallRouting::CallRoutingModule().RefreshAll();
    KDB_Settings::SettingsModule().RefreshAll();
    QCoreApplication::processEvents();
    SetOption(&TVelmOptions::optPhoneLookupExtPattern, QStringLiteral("1XX"));
  }
  void TearDown() override {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    DialogRunner::ClearScript();
    disconnect_from_velm();
    FreeGlobalClasses();
  }
  Sim_DataManager& dm() { return system.sim->datamanager(); }
  Sim_Fixture system{central_test::sim_options(0, 233, kToolsPassword)};
};

QStringList resultsOf(const TfrmPhoneLookup& w) {
  return w.memResults->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

TEST_F(ToolWindows, PhoneNumbersShowsFreeAndUsedExtensions) {
  TfrmPhoneLookup w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  EXPECT_EQ(w.Mode(), plmExtNotUsed);
  EXPECT_TRUE(w.rbExtNotUsed->isChecked());
  EXPECT_EQ(w.cbPattern->currentText(), QStringLiteral("1XX"));
  EXPECT_FALSE(w.PanelPhoneLength->isVisibleTo(&w));
  EXPECT_EQ(resultsOf(w), L({"103 ... 149", "151 ... 198"}));
  w.rbExtUsed->click();
  EXPECT_EQ(w.Mode(), plmExtUsed);
  EXPECT_FALSE(w.rbExtNotUsed->isChecked());
  EXPECT_EQ(resultsOf(w), L({"100 ... 102", "150", "199"}));
  // The pattern is kept in the options of the extension modes.
  w.cbPattern->setEditText(QStringLiteral("2XXX"));
  EXPECT_EQ(resultsOf(w), L({"2000"}));
  EXPECT_EQ(SafeReadStringSetting(QStringLiteral("Options"), QStringLiteral("optPhoneLookupExtPattern")),
            QStringLiteral("2XXX"));
  // An empty pattern clears the results; a pattern that does not parse shows nothing.
  w.cbPattern->setEditText(QString());
  EXPECT_TRUE(resultsOf(w).isEmpty());
  w.cbPattern->setEditText(QStringLiteral("1[X"));
  EXPECT_TRUE(resultsOf(w).isEmpty());
}

TEST_F(ToolWindows, PhoneNumbersTakesTheDefaultLengthOfTheSettingsFile) {
  // A settings file without the key gives 4 digits; before any settings file exists, 3.
  qtvcl::IniFile(FullIniFileName()).DeleteKey(QStringLiteral("Options"), QStringLiteral("optPhoneLookupExtLength"));
  LoadOptionsFromIniFile();
  {
    TfrmPhoneLookup w;
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_EQ(w.edLength->value(), 4);
  }
  ASSERT_TRUE(QFile::remove(FullIniFileName()));
  Options() = TVelmOptions();
  LoadOptionsFromIniFile();
  {
    TfrmPhoneLookup w;
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_EQ(w.edLength->value(), 3);
    // A typed length is kept under the option's name.
    w.cbPattern->setEditText(QStringLiteral("1@"));
    w.edLength->setFocus();
    w.edLength->selectAll();
    QTest::keyClicks(w.edLength, QStringLiteral("6"));
    EXPECT_EQ(SafeReadIntegerSetting(QStringLiteral("Options"), QStringLiteral("optPhoneLookupExtLength")), 6);
  }
}

TEST_F(ToolWindows, PhoneNumbersReadsThePatternAndLengthOfEarlierVersions) {
  // Stored by an earlier version, under the names without "opt".
  {
    qtvcl::IniFile ini(FullIniFileName());
    ini.DeleteKey(QStringLiteral("Options"), QStringLiteral("optPhoneLookupExtPattern"));
    ini.DeleteKey(QStringLiteral("Options"), QStringLiteral("optPhoneLookupExtLength"));
    ini.WriteString(QStringLiteral("Options"), QStringLiteral("PhoneLookupExtPattern"), QStringLiteral("15X"));
    ini.WriteInteger(QStringLiteral("Options"), QStringLiteral("PhoneLookupExtLength"), 5);
  }
  LoadOptionsFromIniFile();
  TfrmPhoneLookup w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  EXPECT_EQ(w.cbPattern->currentText(), QStringLiteral("15X"));
  EXPECT_EQ(w.edLength->value(), 5);
  EXPECT_EQ(resultsOf(w), L({"151 ... 159"}));
}

TEST_F(ToolWindows, PhoneNumbersReadsTheUsersOnlyAfterTheListChanged) {
  TfrmPhoneLookup w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  const int reads = w.UserListReads();
  EXPECT_EQ(reads, 1);
  w.cbPattern->setEditText(QStringLiteral("1X"));
  w.cbPattern->setEditText(QStringLiteral("1XX"));
  w.rbExtUsed->click();
  EXPECT_EQ(w.UserListReads(), reads);
  // Another administrator adds a user: the user-list message recomputes with a fresh list.
  central_test::other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kUser, central_test::user_row("120", "u120"));
  qtvcl::MessageBus::Send(&w, VELM_USER_LIST_UPDATED, 0, 0);
  EXPECT_EQ(w.UserListReads(), reads + 1);
  EXPECT_EQ(resultsOf(w), L({"100 ... 102", "120", "150", "199"}));
}

#undef slots  // the conference server's field of that name

// Every source of used numbers, as other administrators store them: the bind and park servers'
// blocks, a location's emergency number, the page server's extension and its block, and the first
// conference server's main number and slots (extensions and DIDs).
void storeServiceRecord(Sim_DataManager& dm, const char* name, SystemServiceType type, const char* ext) {
  SystemService rec;
  std::memset(static_cast<void*>(&rec), 0, sizeof rec);
  rec.Name = const_cast<char*>(name);
  rec.ServiceType = type;
  rec.Extension = const_cast<char*>(ext);
  rec.ServiceID = Rec(NullDB_ID);
  Sim_DataManager::Row row;
  row.key1 = name;
  row.key2 = ext;
  row.value = sim_xdr_encode(reinterpret_cast<xdrproc_t>(&xdr_SystemService), &rec);
  ASSERT_GT(central_test::other_admin(dm, Sim_DataManager::kAdd, Sim_DataManager::kSystemService, row), 0);
}

void storeEmergencyNumber(const QString& dialed) {
  using namespace KDB_CallRouting;
  auto& m = CallRoutingModule();
  std::unique_ptr<TLocations_Base> locs(m.__Clone_locations());
  auto* loc = TLocation_Base::CreateInstance(locs.get());
  loc->location_id = ++locs->max_location_id;
  loc->name = QStringLiteral("Site %1").arg(loc->location_id);
  loc->timezone = QStringLiteral("UTC");
  auto* phone = TEmergencyPhone_Base::CreateInstance(loc);
  phone->em_phone_id = ++locs->max_em_phone_id;
  phone->dialed_phone = dialed;
  loc->Base_emergency_phones->Add(phone);
  locs->Base_locations->Add(loc);
  TransactionDescription t = StartTransaction();
  m.QueueForUpdate(t, {locs.get()});
  CommitTransaction();
  m.RefreshAll();
}

void storePageServer(const QString& extension) {
  using namespace KDB_CallRouting;
  auto& m = CallRoutingModule();
  std::unique_ptr<TDialPlan> plan(m.Clone_special_dial_plan());
  phone_services::WriteServerEntry(*plan, TRouteType::rtPageServer, extension);
  TransactionDescription t = StartTransaction();
  m.QueueForUpdate(t, {plan.get()});
  CommitTransaction();
  m.RefreshAll();
}

TEST_F(ToolWindows, PhoneNumbersCountServersSlotsAndDIDs) {
  storeServiceRecord(dm(), "Bind.Server", stBindServer, "31");
  storeServiceRecord(dm(), "Park.Server", stParkServer, "32");
  central_test::other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kUser,
                            central_test::user_row("140", "u140", -1, Sim_DataManager::kDefaultUserProfile, "5551234"));
  storeEmergencyNumber(QStringLiteral("911"));
  storePageServer(QStringLiteral("18"));
  storeConferenceServer(QStringLiteral("40"), QStringLiteral("5551500"),
                        {{QStringLiteral("41"), QStringLiteral("5551501")}, {QStringLiteral("42"), QString()}}, true);
  // The conference module keeps what this system stored when the next test's system has nothing
  // stored: the servers go at the end.
  struct NoConferenceAfter {
    ~NoConferenceAfter() {
      auto& m = ConfServerSettingsModule();
      std::unique_ptr<KDB_ConfServerSettings::ConfServers> empty(m.Clone_conf_servers());
      empty->servers->Clear();
      try {
        TransactionDescription t = StartTransaction();
        m.QueueForUpdate(t, {empty.get()});
        CommitTransaction();
      } catch (...) {
        ADD_FAILURE() << "the conference servers stay";
      }
    }
  } noConferenceAfter;
  CentralLists().SystemServices->Velm_GetSystemServiceList();
  CentralLists().VelmUsers->Velm_GetUserList();
  TfrmPhoneLookup w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  w.rbExtUsed->click();
  const struct {
    const char* pattern;
    QStringList used;
  } cases[] = {
      {"31XXX", L({"31000 ... 31999"})},  // the bind server's thousand numbers as one range
      {"3X", L({"31 ... 32"})},
      {"9XX", L({"911"})},                // a location's emergency number
      {"18XX", L({"1800 ... 1899"})},     // the page server's hundred numbers
      {"1X", L({"18"})},                  // and its own extension
      {"4X", L({"40 ... 42"})},           // the conference server's main number and slots
  };
  for (const auto& c : cases) {
    w.cbPattern->setEditText(QLatin1String(c.pattern));
    EXPECT_EQ(resultsOf(w), c.used) << c.pattern << ": " << resultsOf(w).join(QLatin1Char('|')).toStdString();
  }
  // The park server's slots.
  w.cbPattern->setEditText(QStringLiteral("3XX"));
  EXPECT_TRUE(resultsOf(w).contains(QStringLiteral("320 ... 329"))) << resultsOf(w).join(QLatin1Char('|')).toStdString();
  // Free numbers leave every source out.
  w.rbExtNotUsed->click();
  w.cbPattern->setEditText(QStringLiteral("4X"));
  EXPECT_EQ(resultsOf(w), L({"43 ... 49"}));
  if (!KDB_CallRouting::GlobalOutside()->use_DID_for_voice) GTEST_SKIP() << "no DID use for voice";
  SetOption(&TVelmOptions::optPhoneLookupDIDPattern, QStringLiteral("5551XXX"));
  w.rbDIDUsed->click();
  EXPECT_EQ(resultsOf(w), L({"5551234", "5551500 ... 5551501"}));
  w.rbDIDNotUsed->click();
  EXPECT_EQ(resultsOf(w), L({"5551000 ... 5551233", "5551235 ... 5551499", "5551502 ... 5551999"}));
}

// The DID radio buttons follow the outside dial plan's use of DIDs for voice, both ways.
TEST_F(ToolWindows, PhoneNumbersOffersDIDModesOnlyWithVoiceDIDs) {
  auto& routing = KDB_CallRouting::CallRoutingModule();
  for (const bool did : {false, true}) {
    {
      std::unique_ptr<KDB_CallRouting::TOutsideDialPlan> outside(routing.Clone_outside());
      outside->use_DID_for_voice = did;
      TransactionDescription t = StartTransaction();
      routing.QueueForUpdate(t, {outside.get()});
      CommitTransaction();
    }
    routing.RefreshAll();
    ASSERT_EQ(KDB_CallRouting::GlobalOutside()->use_DID_for_voice, did);
    TfrmPhoneLookup w;
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_TRUE(w.rbExtUsed->isVisibleTo(&w)) << did;
    EXPECT_TRUE(w.rbExtNotUsed->isVisibleTo(&w)) << did;
    EXPECT_EQ(w.rbDIDUsed->isVisibleTo(&w), did);
    EXPECT_EQ(w.rbDIDNotUsed->isVisibleTo(&w), did);
    EXPECT_TRUE(w.rbExtNotUsed->isChecked()) << did;
  }
}

TEST_F(ToolWindows, PhoneNumbersPatternAndLength) {
  TfrmPhoneLookup w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  // The DID modes are offered exactly when the outside dial plan uses DIDs for voice.
  const bool did = KDB_CallRouting::GlobalOutside()->use_DID_for_voice;
  EXPECT_EQ(w.rbDIDUsed->isVisibleTo(&w), did);
  EXPECT_EQ(w.rbDIDNotUsed->isVisibleTo(&w), did);
  // "+" is no pattern character here.
  w.cbPattern->setEditText(QStringLiteral("+1XX"));
  EXPECT_EQ(w.cbPattern->currentText(), QStringLiteral("1XX"));
  // An at sign shows the length panel and raises the length to the pattern's own.
  w.edLength->setValue(1);
  w.cbPattern->setEditText(QStringLiteral("10@"));
  EXPECT_TRUE(w.PanelPhoneLength->isVisibleTo(&w));
  EXPECT_GE(w.edLength->value(), PatternLength(QStringLiteral("10@")));
  w.cbPattern->setEditText(QStringLiteral("10X"));
  EXPECT_FALSE(w.PanelPhoneLength->isVisibleTo(&w));
  // The DID modes keep their own pattern and length.
  SetOption(&TVelmOptions::optPhoneLookupDIDPattern, QStringLiteral("5551XXX"));
  ASSERT_TRUE(did);
  w.show();
  QTest::mouseClick(w.rbDIDNotUsed, Qt::LeftButton);
  EXPECT_EQ(w.Mode(), plmDIDNotUsed);
  EXPECT_EQ(w.cbPattern->currentText(), QStringLiteral("5551XXX"));
  EXPECT_EQ(w.edLength->value(), 7);
  EXPECT_EQ(w.cbPattern->count(), 0);
  EXPECT_EQ(resultsOf(w), L({"5551000 ... 5551999"}));
  QTest::mouseClick(w.rbExtNotUsed, Qt::LeftButton);
  EXPECT_EQ(w.Mode(), plmExtNotUsed);
  EXPECT_EQ(w.cbPattern->currentText(), QStringLiteral("10X"));
  EXPECT_EQ(w.cbPattern->count(), w.InsidePatterns().size());
}

// The pattern typed key by key, the way the user enters it.
void typePattern(TfrmPhoneLookup& w, const char* pattern) {
  QLineEdit* edit = w.cbPattern->lineEdit();
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, QLatin1String(pattern));
}

// A failing request while the numbers in use are collected ends the collection: what was
// collected before (the users) is shown, the numbers after it (the services) are not, the window
// stays open. The request lost the link, which the connection-loss handling reports: no box of
// the window's own.
TEST_F(ToolWindows, PhoneNumbersShowWhatWasCollectedBeforeALibraryError) {
  storeServiceRecord(dm(), "Sales.Group", stACD, "160");
  CentralLists().SystemServices->Velm_GetSystemServiceList();
  TfrmPhoneLookup w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  w.show();
  QTest::mouseClick(w.rbExtUsed, Qt::LeftButton);
  ASSERT_EQ(resultsOf(w), L({"100 ... 102", "150", "160", "199"}));
  SetIgnoreLostConnection(true);
  struct Restore {
    Sim_Fixture& system;
    ~Restore() {
      system.sim->model().clear_faults();
      SetIgnoreLostConnection(false);
    }
  } restore{system};
  // The service list is read again (it is empty) and that read fails.
  CentralLists().SystemServices->Clear();
  system.sim->model().add_fault({IPC_DBMgr::Admin::call_GetSystemServiceList, SF_ERROR_REPLY, 3});
  const std::uint64_t reads = system.sim->model().calls(IPC_DBMgr::Admin::call_GetSystemServiceList);
  DialogRunner::ClearScript();
  typePattern(w, "1XX");
  EXPECT_EQ(resultsOf(w), L({"100 ... 102", "150", "199"})) << resultsOf(w).join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(system.sim->model().calls(IPC_DBMgr::Admin::call_GetSystemServiceList), reads + 1);
  EXPECT_TRUE(DialogRunner::Asked().isEmpty()) << DialogRunner::Asked().join(QLatin1Char('|')).toStdString();
  EXPECT_FALSE(Globals().VelmConnected);
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(w.cbPattern->currentText(), QStringLiteral("1XX"));
}

// Another administrator gives a service's call group an inbound DID: the service-change message
// reloads the call groups and the DID's extension is used. A new internal dial-plan entry reaches
// the pattern list with the dial-plan message; the combo offers it at the next switch to an
// extension mode.
TEST_F(ToolWindows, PhoneNumbersFollowTheServiceAndDialPlanMessages) {
  SystemService rec;
  std::memset(static_cast<void*>(&rec), 0, sizeof rec);
  rec.Name = const_cast<char*>("Support.Group");
  rec.ServiceType = stACD;
  rec.Extension = const_cast<char*>("160");
  rec.ServiceID = Rec(NullDB_ID);
  Sim_DataManager::Row row;
  row.key1 = "Support.Group";
  row.key2 = "160";
  row.value = sim_xdr_encode(reinterpret_cast<xdrproc_t>(&xdr_SystemService), &rec);
  const std::int32_t serviceId = central_test::other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kSystemService, row);
  ASSERT_GT(serviceId, 0);
  CentralLists().SystemServices->Velm_GetSystemServiceList();
  TfrmPhoneLookup w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  w.show();
  QTest::mouseClick(w.rbExtUsed, Qt::LeftButton);
  typePattern(w, "17X");
  ASSERT_TRUE(resultsOf(w).isEmpty()) << resultsOf(w).join(QLatin1Char('|')).toStdString();
  {
    auto& m = AcdModule();
    std::unique_ptr<KDB_Acd::TACDConfig> c(m.Clone_acd_groups());
    auto* group = KDB_Acd::TACDGroup::CreateInstance(c.get());
    group->sys_service_id = {0, serviceId};
    auto* d = KDB_Acd::TInboundDID::CreateInstance(group);
    d->number = QStringLiteral("5551175");
    d->extension = QStringLiteral("175");
    group->inbound_DIDs->Add(d);
    c->groups->Add(group);
    TransactionDescription t = StartTransaction();
    m.QueueForUpdate(t, {c.get()});
    CommitTransaction();
  }
  qtvcl::MessageBus::Send(&w, VELM_SYSTEM_SERVICE_CHANGE, 0, 0);
  EXPECT_EQ(resultsOf(w), L({"175"}));
  QTest::mouseClick(w.rbExtNotUsed, Qt::LeftButton);
  EXPECT_EQ(resultsOf(w), L({"170 ... 174", "176 ... 179"}));

  // The dial plan.
  ASSERT_LT(w.cbPattern->findText(QStringLiteral("6XX")), 0);
  {
    using namespace KDB_CallRouting;
    auto& m = CallRoutingModule();
    std::unique_ptr<TDialPlan> plan(m.Clone_dial_plan());
    TDialPlanEntry* e = plan->AddEntry();
    e->enabled = true;
    e->SetPattern(QStringLiteral("6XX"));
    TDialPlanRoute* r = e->AddRoute();
    r->route()->Set_type(TRouteType::rtInternal);
    r->transform = QStringLiteral("%");
    TransactionDescription t = StartTransaction();
    m.QueueForUpdate(t, {plan.get()});
    CommitTransaction();
    m.RefreshAll();
  }
  qtvcl::MessageBus::Send(&w, 2236, 0, 0);
  EXPECT_LT(w.cbPattern->findText(QStringLiteral("6XX")), 0);  // the items follow at the next switch
  ASSERT_TRUE(w.rbDIDNotUsed->isVisible());
  QTest::mouseClick(w.rbDIDNotUsed, Qt::LeftButton);
  EXPECT_EQ(w.cbPattern->count(), 0);
  QTest::mouseClick(w.rbExtUsed, Qt::LeftButton);
  EXPECT_TRUE(w.rbExtUsed->isChecked());
  EXPECT_GE(w.cbPattern->findText(QStringLiteral("6XX")), 0);
  EXPECT_EQ(w.cbPattern->count(), w.InsidePatterns().size());
}

// ---- Change Login ----------------------------------------------------------------------------------

bool askedContains(const QString& text) {
  for (const QString& a : DialogRunner::Asked())
    if (a.contains(text)) return true;
  return false;
}

// Opened as the menu opens it the first time, in the main window's frame: the list's columns,
// its buttons and the window's buttons whole.
TEST_F(ToolWindows, HolidaysOpensFirstShowingItsColumnsAndButtonsWhole) {
  QTemporaryDir config;
  ScopedEnv configHome("XDG_CONFIG_HOME", config.path().toStdString());
  screenpicture::UseFixedLook();
  firstopen::ExpectWholeAtFirstOpen(QStringLiteral("TfrmHolidays"), QStringLiteral(VELM_SCREENS_DIR),
                                    QStringLiteral("holidays-first-open"));
}

// "Help" clicked asks the main window for the window's topic.
TEST_F(ToolWindows, HolidaysHelpButtonAsksForTheWindowsTopic) {
  HelpProbe main;  // made before the window, as the program's main window is
  TfrmHolidays w;
  w.show();
  auto* help = w.findChild<QPushButton*>(QStringLiteral("btnHelp"));
  ASSERT_NE(help, nullptr);
  QTest::mouseClick(help, Qt::LeftButton);
  ASSERT_TRUE(wait_for([&] {
    QCoreApplication::processEvents();
    return !main.requested.isEmpty();
  }));
  EXPECT_EQ(main.requested, QList<qintptr>{TdmHelp::ContextOf(&w)});
  EXPECT_TRUE(w.isVisible());
}

// "&Close" clicked takes the window's frame along; opened again, the window stands where it was left.
TEST_F(ToolWindows, HolidaysCloseButtonTakesTheFrameAndThePlacementStays) {
  QTemporaryDir config;
  ScopedEnv configHome("XDG_CONFIG_HOME", config.path().toStdString());
  ownclose::ExpectClosedByItsButtonAndPlacedAgain(QStringLiteral("TfrmHolidays"), QStringLiteral("btnCloseCancel"));
}

TEST_F(ToolWindows, ChangeLoginRefusesTheLoggedInAdministratorBeforeAnyCall) {
  // Any login call would fail: none is made.
  ASSERT_TRUE(system.sim->configure("faults", "error:0x10010001=3"));
  TdlgChangeLogin dlg;
  EXPECT_EQ(dlg.cbUserName->currentText(), QStringLiteral("admin"));
  dlg.edPassword->setText(QStringLiteral("whatever"));
  dlg.btnOKClick();
  EXPECT_TRUE(askedContains(QStringLiteral("User admin is already logged in")));
  EXPECT_EQ(DialogRunner::Asked().size(), 1);
  EXPECT_NE(dlg.result(), QDialog::Accepted);
  ASSERT_TRUE(system.sim->configure("faults", ""));
}

TEST_F(ToolWindows, ChangeLoginErrorsKeepTheCurrentAdministrator) {
  ASSERT_TRUE(system.sim->login().add_admin("second", "Second-Pw1"));
  const QString before = Globals().CurrLogUsrAdminProfile.Name;
  struct Case {
    const char* user;
    const char* password;
    const char* fault;
    const char* message;
  } cases[] = {
      {"second", "wrong", "", "The user name or password you have entered is incorrect"},
      {"nobody", "Second-Pw1", "", "The user name or password you have entered is incorrect"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user);
    DialogRunner::ClearScript();
    ASSERT_TRUE(system.sim->configure("faults", c.fault));
    TdlgChangeLogin dlg;
    dlg.cbUserName->setEditText(QLatin1String(c.user));
    dlg.edPassword->setText(QLatin1String(c.password));
    dlg.btnOKClick();
    EXPECT_TRUE(askedContains(QLatin1String(c.message))) << DialogRunner::Asked().join(QLatin1Char('|')).toStdString();
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(Globals().CurrAdminLogin, QStringLiteral("admin"));
    EXPECT_EQ(VelmConnection()->LoginName(), QStringLiteral("admin"));
    EXPECT_EQ(Globals().CurrLogUsrAdminProfile.Name, before);
  }
}

TEST_F(ToolWindows, ChangeLoginToAnotherAdministratorLoadsItsProfile) {
  // A profile that may only look at holidays.
  std::string access(80, '1');
  access[IPC_DBMgr::artHolidays] = '2';
  ASSERT_TRUE(system.sim->login().set_profile(2, "Holiday Viewers", access));
  ASSERT_TRUE(system.sim->login().add_admin("second", "Second-Pw1", 2));
  TdlgChangeLogin dlg;
  dlg.cbUserName->setEditText(QStringLiteral("second"));
  dlg.edPassword->setText(QStringLiteral("Second-Pw1"));
  dlg.btnOKClick();
  ASSERT_EQ(dlg.result(), QDialog::Accepted) << DialogRunner::Asked().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(VelmConnection()->LoginName(), QStringLiteral("second"));
  EXPECT_EQ(Globals().CurrLogUsrAdminProfile.Name, QStringLiteral("Holiday Viewers"));
  EXPECT_FALSE(Globals().CurrLogUsrAdminProfile.CanModify(IPC_DBMgr::artHolidays));
  EXPECT_TRUE(Globals().CurrLogUsrAdminProfile.CanView(IPC_DBMgr::artHolidays));
  EXPECT_EQ(LoadLoginHistory(QStringLiteral("name")).value(0), QStringLiteral("second"));
  // The next dialog offers the name from its history.
  TdlgChangeLogin next;
  EXPECT_GE(next.cbUserName->findText(QStringLiteral("second")), 0);
  EXPECT_EQ(next.cbUserName->currentText(), QStringLiteral("second"));
}

TEST_F(ToolWindows, ChangeLoginFromTheMenuReappliesEveryWindowsRights) {
  Globals().CurrLogUsrAdminProfile.Rights.fill(aatYes);
  std::string access(80, '1');
  access[IPC_DBMgr::artHolidays] = '2';
  ASSERT_TRUE(system.sim->login().set_profile(2, "Holiday Viewers", access));
  ASSERT_TRUE(system.sim->login().add_admin("viewer", "Viewer-Pw1", 2));
  TfrmHolidays holidays;
  holidays.setAttribute(Qt::WA_DeleteOnClose, false);
  holidays.show();
  EXPECT_EQ(holidays.windowTitle(), QStringLiteral("Holidays"));
  DialogRunner::PushScript([](QDialog* d) {
    auto* dlg = qobject_cast<TdlgChangeLogin*>(d);
    if (!dlg) return int(QDialog::Rejected);
    dlg->cbUserName->setEditText(QStringLiteral("viewer"));
    dlg->edPassword->setText(QStringLiteral("Viewer-Pw1"));
    dlg->btnOKClick();
    return dlg->result();
  });
  EXPECT_TRUE(TdlgChangeLogin::CreateAndShow(nullptr)) << DialogRunner::Asked().join(QLatin1Char('|')).toStdString();
  QCoreApplication::processEvents();
  EXPECT_EQ(holidays.windowTitle(), QStringLiteral("Holidays (Read Only)"));
  EXPECT_FALSE(holidays.FrameHolidays->aAdd->isEnabled());
  holidays.hide();
}

// Change Login from the main window's menu: its commands follow the new administrator's rights.
TEST_F(ToolWindows, ChangeLoginToARestrictedAdministratorDisablesTheMainWindowsCommands) {
  std::string access(80, '1');
  access[IPC_DBMgr::artHolidays] = '0';
  ASSERT_TRUE(system.sim->login().set_profile(2, "No Holidays", access));
  ASSERT_TRUE(system.sim->login().add_admin("keeper", "Keeper-Pw1", 2));
  Globals().VelmConnected = true;
  TMainForm form;
  QAction* holidays = form.Action(QStringLiteral("aHolidays"));
  ASSERT_TRUE(holidays->isEnabled());
  DialogRunner::PushScript([](QDialog* d) {
    auto* dlg = qobject_cast<TdlgChangeLogin*>(d);
    if (!dlg) return int(QDialog::Rejected);
    dlg->cbUserName->setEditText(QStringLiteral("keeper"));
    dlg->edPassword->setText(QStringLiteral("Keeper-Pw1"));
    dlg->btnOKClick();
    return dlg->result();
  });
  form.Action(QStringLiteral("aChangeLogin"))->trigger();
  EXPECT_EQ(VelmConnection()->LoginName(), QStringLiteral("keeper"));
  QCoreApplication::processEvents();  // the re-login broadcast is posted
  EXPECT_FALSE(holidays->isEnabled());
  EXPECT_TRUE(form.Action(QStringLiteral("aChangeLogin"))->isEnabled());
}

// Change Login chosen in the main window and answered with the keyboard and "OK" clicked: every
// command the new administrator's profile denies is disabled with its tool button, the ones it
// may view stay, and Change Login itself stays.
TEST_F(ToolWindows, ChangeLoginTypedAndClickedDisablesWhatTheRestrictedAdministratorMayNotUse) {
  std::string access(80, '0');
  access[IPC_DBMgr::artCMUserAccounts] = '2';  // users: view only
  access[IPC_DBMgr::artSystemSpeedDial] = '1';
  ASSERT_TRUE(system.sim->login().set_profile(3, "Speed Dials", access));
  ASSERT_TRUE(system.sim->login().add_admin("backup", "Backup-Pw-233", 3));
  Globals().VelmConnected = true;
  TMainForm form;
  form.show();
  const struct {
    const char* action;
    bool enabled;
  } expected[] = {{"aUsers", true},     {"aSpeedDial", true},         {"aHolidays", false},  {"aTimeouts", false},
                  {"aDialPlan", false}, {"aSyslogConfigure", false}, {"aChangeLogin", true}};
  std::map<std::string, bool> before;
  for (const auto& e : expected) {
    before[e.action] = form.Action(QLatin1String(e.action))->isEnabled();
    if (!e.enabled) ASSERT_TRUE(before[e.action]) << e.action;
  }
  bool answered = false;
  DialogRunner::PushScript([&answered](QDialog* d) {
    auto* dlg = qobject_cast<TdlgChangeLogin*>(d);
    if (!dlg) return int(QDialog::Rejected);
    QLineEdit* name = dlg->cbUserName->lineEdit();
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("backup"));
    QTest::keyClicks(dlg->edPassword, QStringLiteral("Backup-Pw-233"));
    QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
    answered = true;
    return dlg->result();
  });
  form.Action(QStringLiteral("aChangeLogin"))->trigger();
  ASSERT_TRUE(answered);
  EXPECT_EQ(VelmConnection()->LoginName(), QStringLiteral("backup"));
  QCoreApplication::processEvents();  // the re-login broadcast is posted
  for (const auto& e : expected) {
    QAction* a = form.Action(QLatin1String(e.action));
    const bool enabled = e.enabled && before[e.action];  // what the profile allows keeps its state
    EXPECT_EQ(a->isEnabled(), enabled) << e.action;
    for (QToolButton* b : form.findChildren<QToolButton*>())
      if (b->defaultAction() == a) EXPECT_EQ(b->isEnabled(), enabled) << e.action << "'s tool button";
  }
}

// An administrator without the script and call-group rights whose own user account may edit
// scripts (a value in its "AA" property) gets Auto Attendant Scripts after Change Login; the call
// groups stay closed while its "CallGroup" property is empty.
TEST_F(ToolWindows, ChangeLoginOpensTheScriptsToAnAdministratorWhoseUserAccountMayEditThem) {
  for (const char* cls : {"TfrmProjectMgr", "TfrmACDConfig"})
    if (!TWindowRegistry::IsRegistered(QLatin1String(cls)))
      TWindowRegistry::Register(QLatin1String(cls), [](QWidget*) { return new QWidget; });
  std::string access(80, '1');
  access[IPC_DBMgr::artVXMLScripts] = '0';
  access[IPC_DBMgr::artACDFullRights] = '0';
  ASSERT_TRUE(system.sim->login().set_profile(2, "Scripts by account", access));
  ASSERT_TRUE(system.sim->login().add_admin("scripter", "Scripter-Pw1", 2));
  // The account's properties: "AA" holds a project, "CallGroup" nothing.
  std::vector<std::int32_t> fields;
  for (std::string name : {"AA", "CallGroup"}) {
    CustomUserField f;
    std::memset(static_cast<void*>(&f), 0, sizeof f);
    f._name = name.data();
    f._id = RecDB_ID{0, -1};
    Sim_DataManager::Row row;
    row.key1 = name;
    row.value = sim_xdr_encode(reinterpret_cast<xdrproc_t>(&xdr_CustomUserField), &f);
    fields.push_back(central_test::other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kCustomField, row));
    ASSERT_GT(fields.back(), 0);
  }
  {
    VelmUser u;
    VelmUser_Construct(&u);
    std::string ext = "310", login = "scripter", first = "Script", last = "Writer", project = "Main", none;
    u.Extension = ext.data();
    u.Login = login.data();
    u.Unique_ID = login.data();
    u.First_Name = first.data();
    u.Last_Name = last.data();
    u.User_Profile_ID = RecDB_ID{0, Sim_DataManager::kDefaultUserProfile};
    u.User_ID = RecDB_ID{0, -1};
    CustomUserFieldValue values[2] = {{project.data(), RecDB_ID{0, fields[0]}}, {none.data(), RecDB_ID{0, fields[1]}}};
    u._customFieldList.len = 2;
    u._customFieldList.val = values;
    Sim_DataManager::Row row;
    row.key1 = ext;
    row.key2 = login;
    row.ref1 = Sim_DataManager::kDefaultUserProfile;
    row.value = sim_xdr_encode(reinterpret_cast<xdrproc_t>(&xdr_VelmUser), &u);
    ASSERT_GT(central_test::other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kUser, row), 0);
  }
  // The program's user list as a start with the account in place reads it.
  TVelmUserList* users = CentralLists().VelmUsers;
  users->Velm_GetUserList();
  const int own = users->GetVelmUserByLogin(QStringLiteral("scripter"));
  ASSERT_GE(own, 0);
  ASSERT_TRUE(users->VelmUsers(own)->IsEnabledAA());
  ASSERT_FALSE(users->VelmUsers(own)->IsEnabledGroups());
  Globals().VelmConnected = true;
  TMainForm form;
  QAction* scripts = form.Action(QStringLiteral("aVXMLScripts"));
  QAction* groups = form.Action(QStringLiteral("aACDConfig"));
  ASSERT_TRUE(scripts->isEnabled());
  ASSERT_TRUE(groups->isEnabled());
  DialogRunner::PushScript([](QDialog* d) {
    auto* dlg = qobject_cast<TdlgChangeLogin*>(d);
    if (!dlg) return int(QDialog::Rejected);
    dlg->cbUserName->setEditText(QStringLiteral("scripter"));
    dlg->edPassword->setText(QStringLiteral("Scripter-Pw1"));
    dlg->btnOKClick();
    return dlg->result();
  });
  form.Action(QStringLiteral("aChangeLogin"))->trigger();
  ASSERT_EQ(VelmConnection()->LoginName(), QStringLiteral("scripter"));
  QCoreApplication::processEvents();  // the re-login broadcast is posted
  EXPECT_FALSE(HasViewRight(IPC_DBMgr::artVXMLScripts));
  EXPECT_TRUE(scripts->isEnabled());
  EXPECT_FALSE(groups->isEnabled());
}

// ---- Holidays ----------------------------------------------------------------------------------

// Answers the holiday dialog opened by Add with a name and a day.
void scriptHoliday(const QString& name, const QDate& day) {
  DialogRunner::PushScript([name, day](QDialog* d) {
    auto* r = qobject_cast<TfrmHolidayRecord*>(d);
    if (!r) return int(QDialog::Rejected);
    r->edName->setText(name);
    r->edDateFrom->setDate(day);
    r->btOkClick();
    return r->result();
  });
}

QStringList storedHolidayNames() {
  THolidayList list;
  list.GetHolidayList();
  QStringList names;
  for (int i = 0; i < list.Count(); ++i) names.append(list[i]->Name);
  return names;
}

TEST_F(ToolWindows, HolidaysAppliedAndReadBack) {
  Globals().CurrLogUsrAdminProfile.Rights.fill(aatYes);
  TfrmHolidays w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Holidays"));
  EXPECT_FALSE(w.btnApply->isEnabled());
  EXPECT_EQ(w.btnCloseCancel->text(), QStringLiteral("&Close"));
  // Beside "&Apply" the frame's actions read "A&dd" and "D&elete".
  EXPECT_EQ(w.FrameHolidays->aAdd->text(), QStringLiteral("A&dd"));
  EXPECT_EQ(w.FrameHolidays->aEdit->text(), QStringLiteral("&Modify"));
  EXPECT_EQ(w.FrameHolidays->aDelete->text(), QStringLiteral("D&elete"));
  scriptHoliday(QStringLiteral("Founders Day"), QDate(2027, 3, 14));
  w.FrameHolidays->aAdd->trigger();
  ASSERT_TRUE(w.FrameHolidays->HolidaysModified()) << DialogRunner::Asked().join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(w.btnApply->isEnabled());
  EXPECT_EQ(w.btnCloseCancel->text(), QStringLiteral("&Cancel"));
  w.btnApply->click();
  EXPECT_FALSE(w.btnApply->isEnabled());
  EXPECT_EQ(w.btnCloseCancel->text(), QStringLiteral("&Close"));
  // Read back as a second administrator would: from the system.
  EXPECT_TRUE(storedHolidayNames().contains(QStringLiteral("Founders Day")));

  // Cancel with changes asks; Yes drops them and the window stays.
  scriptHoliday(QStringLiteral("Harvest Day"), QDate(2027, 9, 20));
  w.FrameHolidays->aAdd->trigger();
  ASSERT_TRUE(w.FrameHolidays->HolidaysModified());
  DialogRunner::ClearScript();
  DialogRunner::PushAnswer(QMessageBox::Yes);
  w.btnCloseCancel->click();
  EXPECT_TRUE(askedContains(QStringLiteral("Discard Changes?")));
  EXPECT_FALSE(w.FrameHolidays->HolidaysModified());
  EXPECT_EQ(w.FrameHolidays->lvHolidays->topLevelItemCount(), 1);
  EXPECT_FALSE(storedHolidayNames().contains(QStringLiteral("Harvest Day")));
}

TEST_F(ToolWindows, HolidaysReadOnlyAdministrator) {
  Globals().CurrLogUsrAdminProfile.Rights.fill(aatYes);
  Globals().CurrLogUsrAdminProfile.Rights[IPC_DBMgr::artHolidays] = aatView;
  TfrmHolidays w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Holidays (Read Only)"));
  EXPECT_FALSE(w.FrameHolidays->aAdd->isEnabled());
  EXPECT_FALSE(w.FrameHolidays->aEdit->isEnabled());
  EXPECT_FALSE(w.FrameHolidays->aDelete->isEnabled());
  EXPECT_FALSE(w.btnApply->isEnabled());
  w.show();
  w.btnCloseCancel->click();
  EXPECT_TRUE(DialogRunner::Asked().isEmpty());
  EXPECT_FALSE(w.isVisible());
  // Rights come back on a re-login.
  Globals().CurrLogUsrAdminProfile.Rights[IPC_DBMgr::artHolidays] = aatYes;
  qtvcl::MessageBus::Send(&w, VELM_ADMIN_RELOGIN, 0, 0);
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Holidays"));
  EXPECT_TRUE(w.FrameHolidays->aAdd->isEnabled());
}

// ---- SIP Monitor -------------------------------------------------------------------------------

TEST(SIPMonitorText, Elapsed) {
  EXPECT_EQ(SIPMonitorElapsedText(86400 + 2 * 3600 + 3 * 60 + 4), QStringLiteral("1 day  2 h 3 m 4 s"));
  EXPECT_EQ(SIPMonitorElapsedText(59), QStringLiteral("0 day  0 h 0 m 59 s"));
  EXPECT_EQ(SIPMonitorElapsedText(3 * 86400), QStringLiteral("3 day  0 h 0 m 0 s"));
}

SIPStatisticsRecord sipStats(int failed, int base, std::uint32_t resetTime) {
  SIPStatisticsRecord s{};
  s.failedRegAtt = failed;
  for (int i = 0; i < 6; ++i) {
    s.responcesTNxx[i] = base + i;
    s.responcesRNxx[i] = 10 * base + i;
  }
  s.reset_time = resetTime;
  return s;
}

TEST_F(ToolWindows, SIPMonitorShowsRefreshesAndClearsTheCounters) {
  Globals().CurrLogUsrAdminProfile.Rights.fill(aatYes);
  const std::uint32_t cleared = std::uint32_t(QDateTime::currentSecsSinceEpoch() - 3 * 3600 - 7 * 60);
  system.sim->log_server().set_sip_statistics(sipStats(4, 1, cleared));
  TfrmSIPMonitor w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  EXPECT_EQ(w.windowTitle(), QStringLiteral("SIP Monitor"));
  EXPECT_EQ(w.lbFailedRegValue->text(), QStringLiteral("4"));
  EXPECT_EQ(w.dgStatistics->item(0, 3)->text(), QStringLiteral("3xx"));
  EXPECT_EQ(w.dgStatistics->item(1, 0)->text(), QStringLiteral("Responses Tx"));
  EXPECT_EQ(w.dgStatistics->item(1, 1)->text(), QStringLiteral("1"));
  EXPECT_EQ(w.dgStatistics->item(1, 6)->text(), QStringLiteral("6"));
  EXPECT_EQ(w.dgStatistics->item(2, 6)->text(), QStringLiteral("15"));
  // Less than a day: 0 day, then hours, minutes and seconds (the clocks agree here within seconds).
  EXPECT_TRUE(w.lbElapsed->text().startsWith(QStringLiteral("0 day  3 h 7 m "))) << w.lbElapsed->text().toStdString();
  // The periodic tick refreshes.
  system.sim->log_server().set_sip_statistics(sipStats(9, 2, cleared));
  qtvcl::MessageBus::Send(&w, VELM_MONITOR_TIMER, 0, 0);
  EXPECT_EQ(w.lbFailedRegValue->text(), QStringLiteral("9"));
  EXPECT_EQ(w.dgStatistics->item(1, 1)->text(), QStringLiteral("2"));
  // Clear asks; No keeps the counters, Yes clears them on the system.
  DialogRunner::PushAnswer(QMessageBox::No);
  w.btnClear->click();
  EXPECT_EQ(w.lbFailedRegValue->text(), QStringLiteral("9"));
  DialogRunner::PushAnswer(QMessageBox::Yes);
  w.btnClear->click();
  EXPECT_TRUE(askedContains(QStringLiteral("Do you want to clear counters?")));
  EXPECT_EQ(w.lbFailedRegValue->text(), QStringLiteral("0"));
  EXPECT_EQ(w.dgStatistics->item(2, 6)->text(), QStringLiteral("0"));
  EXPECT_LT(w.LastCleared().secsTo(QDateTime::currentDateTime()), 120);
}

TEST_F(ToolWindows, SIPMonitorWithoutTheRight) {
  Globals().CurrLogUsrAdminProfile.Rights.fill(aatYes);
  Globals().CurrLogUsrAdminProfile.Rights[IPC_DBMgr::artSIPStatus] = aatView;
  system.sim->log_server().set_sip_statistics(sipStats(4, 1, 1700000000u));
  TfrmSIPMonitor w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  EXPECT_EQ(w.windowTitle(), QStringLiteral("SIP Monitor (Read Only)"));
  EXPECT_FALSE(w.btnClear->isEnabled());
  system.sim->log_server().set_sip_statistics(sipStats(5, 1, 1700000000u));
  qtvcl::MessageBus::Send(&w, VELM_MONITOR_TIMER, 0, 0);
  EXPECT_EQ(w.lbFailedRegValue->text(), QStringLiteral("5"));
  Globals().CurrLogUsrAdminProfile.Rights[IPC_DBMgr::artSIPStatus] = aatYes;
  qtvcl::MessageBus::Send(&w, VELM_ADMIN_RELOGIN, 0, 0);
  EXPECT_TRUE(w.btnClear->isEnabled());
}

// A statistics request the system fails: the library reports the lost link (every remote-call
// failure drops the connection), which the window leaves to the connection-loss handling: no box
// of its own on this tick or the next, and the last values stay on screen. Logged in again, the
// next tick shows the system's counters.
TEST_F(ToolWindows, SIPMonitorKeepsItsValuesWhenTheStatisticsRequestFails) {
  Globals().CurrLogUsrAdminProfile.Rights.fill(aatYes);
  system.sim->log_server().set_sip_statistics(sipStats(4, 1, 1700000000u));
  TfrmSIPMonitor w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  ASSERT_EQ(w.lbFailedRegValue->text(), QStringLiteral("4"));
  const QString cleared = w.lbLastCleared->text();
  system.sim->log_server().set_sip_statistics(sipStats(9, 2, 1700000000u));
  SetIgnoreLostConnection(true);
  struct Restore {
    ~Restore() { SetIgnoreLostConnection(false); }
  } restore;
  system.sim->model().add_fault({IPC_LogServer::LogServer::call_GetSIPStatistics, SF_ERROR_REPLY, 3});
  const std::uint64_t served = system.sim->model().calls(IPC_LogServer::LogServer::call_GetSIPStatistics);
  DialogRunner::ClearScript();
  for (int tick = 0; tick < 2; ++tick) {
    qtvcl::MessageBus::Send(&w, VELM_MONITOR_TIMER, 0, 0);
    EXPECT_EQ(w.lbFailedRegValue->text(), QStringLiteral("4")) << tick;
    EXPECT_EQ(w.dgStatistics->item(1, 1)->text(), QStringLiteral("1")) << tick;
    EXPECT_EQ(w.lbLastCleared->text(), cleared) << tick;
  }
  // The request reached the system and failed there; only the first tick sent it.
  EXPECT_EQ(system.sim->model().calls(IPC_LogServer::LogServer::call_GetSIPStatistics), served + 1);
  EXPECT_TRUE(DialogRunner::Asked().isEmpty()) << DialogRunner::Asked().join(QLatin1Char('|')).toStdString();
  EXPECT_FALSE(Globals().VelmConnected);
  system.sim->model().clear_faults();
  disconnect_from_velm();
  ASSERT_TRUE(central_test::login_and_load(QStringLiteral("127.0.0.233"), QLatin1String(kToolsPassword)));
  qtvcl::MessageBus::Send(&w, VELM_MONITOR_TIMER, 0, 0);
  EXPECT_EQ(w.lbFailedRegValue->text(), QStringLiteral("9"));
  EXPECT_EQ(w.dgStatistics->item(1, 1)->text(), QStringLiteral("2"));
}

// Clear answered Yes after the statistics request lost the link: the reset cannot be sent (the
// library reports the missing connection), no box of the window's own comes, no refresh is
// tried and the last values stay. Logged in again, Clear resets the counters on the system.
TEST_F(ToolWindows, SIPMonitorClearAfterTheLinkIsLostKeepsTheValues) {
  Globals().CurrLogUsrAdminProfile.Rights.fill(aatYes);
  system.sim->log_server().set_sip_statistics(sipStats(4, 1, 1700000000u));
  TfrmSIPMonitor w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  w.show();
  ASSERT_EQ(w.lbFailedRegValue->text(), QStringLiteral("4"));
  SetIgnoreLostConnection(true);
  struct Restore {
    ~Restore() { SetIgnoreLostConnection(false); }
  } restore;
  system.sim->model().add_fault({IPC_LogServer::LogServer::call_GetSIPStatistics, SF_ERROR_REPLY, 3});
  qtvcl::MessageBus::Send(&w, VELM_MONITOR_TIMER, 0, 0);
  ASSERT_FALSE(Globals().VelmConnected);
  system.sim->model().clear_faults();
  const std::uint64_t reads = system.sim->model().calls(IPC_LogServer::LogServer::call_GetSIPStatistics);
  DialogRunner::ClearScript();
  DialogRunner::PushAnswer(QMessageBox::Yes);
  QTest::mouseClick(w.btnClear, Qt::LeftButton);
  const QStringList asked = DialogRunner::Asked();
  ASSERT_EQ(asked.size(), 1) << asked.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(asked[0].endsWith(QStringLiteral("Do you want to clear counters?")));
  EXPECT_EQ(system.sim->model().calls(IPC_LogServer::LogServer::call_ResetSIPStatistics), 0u);
  EXPECT_EQ(system.sim->model().calls(IPC_LogServer::LogServer::call_GetSIPStatistics), reads);
  EXPECT_EQ(w.lbFailedRegValue->text(), QStringLiteral("4"));
  EXPECT_EQ(w.dgStatistics->item(1, 1)->text(), QStringLiteral("1"));
  disconnect_from_velm();
  ASSERT_TRUE(central_test::login_and_load(QStringLiteral("127.0.0.233"), QLatin1String(kToolsPassword)));
  DialogRunner::PushAnswer(QMessageBox::Yes);
  QTest::mouseClick(w.btnClear, Qt::LeftButton);
  EXPECT_EQ(w.lbFailedRegValue->text(), QStringLiteral("0"));
  EXPECT_EQ(system.sim->model().calls(IPC_LogServer::LogServer::call_ResetSIPStatistics), 1u);
}

// A tick posted while connected and served after the logout asks nothing: the server-call library
// reports no call made without a connection, no box comes and the last values stay.
TEST_F(ToolWindows, SIPMonitorTickServedAfterTheLogoutAsksNothing) {
  Globals().CurrLogUsrAdminProfile.Rights.fill(aatYes);
  system.sim->log_server().set_sip_statistics(sipStats(4, 1, 1700000000u));
  TfrmSIPMonitor w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  ASSERT_EQ(w.lbFailedRegValue->text(), QStringLiteral("4"));
  const std::uint64_t served = system.sim->model().calls(IPC_LogServer::LogServer::call_GetSIPStatistics);
  qtvcl::MessageBus::Post(&w, VELM_MONITOR_TIMER, 0, 0);
  DialogRunner::ClearScript();
  const QByteArray written = LogOutAndServePosted();
  EXPECT_FALSE(written.contains("Assertion failed")) << written.toStdString();
  EXPECT_TRUE(DialogRunner::Asked().isEmpty()) << DialogRunner::Asked().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(system.sim->model().calls(IPC_LogServer::LogServer::call_GetSIPStatistics), served);
  EXPECT_EQ(w.lbFailedRegValue->text(), QStringLiteral("4"));
  // Logged in again, the next tick reads the system.
  ASSERT_TRUE(central_test::login_and_load(QStringLiteral("127.0.0.233"), QLatin1String(kToolsPassword)));
  system.sim->log_server().set_sip_statistics(sipStats(6, 1, 1700000000u));
  qtvcl::MessageBus::Send(&w, VELM_MONITOR_TIMER, 0, 0);
  EXPECT_EQ(w.lbFailedRegValue->text(), QStringLiteral("6"));
}

TEST_F(ToolWindows, MobileClientVersion) {
  const std::string area = system.sim->files().area_folder(Sim_Files::kFileManager, IO_UI);
  ASSERT_FALSE(area.empty());
  const QString jad = QString::fromStdString(area) + QStringLiteral("/velmmobile/bb/velmmobile.jad");
  EXPECT_EQ(GetVelmmobileVersion(), QStringLiteral("unknown"));
  // The package a system ships with.
  system.sim->files().seed_mobile_client();
  EXPECT_EQ(GetVelmmobileVersion(), QStringLiteral("3.1.4"));
  ASSERT_TRUE(QDir().mkpath(QFileInfo(jad).path()));
  auto write = [&](const char* text) {
    QFile f(jad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  };
  write("MIDlet-Name: Velmmobile\r\nMIDlet-Version:  4.2.17 \r\nMIDlet-Vendor: Vedavo\r\n");
  EXPECT_EQ(GetVelmmobileVersion(), QStringLiteral("4.2.17"));
  write("MIDlet-Name: Velmmobile\n");
  EXPECT_EQ(GetVelmmobileVersion(), QString());
  // Seeding again keeps what is there.
  system.sim->files().seed_mobile_client();
  EXPECT_EQ(GetVelmmobileVersion(), QString());
}

// Yes to the reader's installation downloads "AcroReader.exe" from the system's reader area into
// the temporary folder and starts it only when it is the installer this workstation trusts (its
// SHA-256 digest set in velmadmin.ini); the result is posted when the installer has ended, and the
// downloaded file never stays behind.
TEST_F(ToolWindows, TheReaderInstallerIsStartedOnlyWhenTrusted) {
  NoReader pc;
  const std::string area = system.sim->files().area_folder(Sim_Files::kFileManager, IO_UI_ACROREAD);
  ASSERT_FALSE(area.empty());
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(area)));
  const QString onSystem = QString::fromStdString(area) + QStringLiteral("/AcroReader.exe");
  const QString local = GetVelmLocalAppTempFolder() + QStringLiteral("AcroReader.exe");
  QTemporaryDir work;
  const QString marker = work.filePath(QStringLiteral("installed"));
  const QByteArray installer = "#!/bin/sh\necho ran > '" + QFile::encodeName(marker) + "'\nexit 3\n";
  const QByteArray killed = "#!/bin/sh\nkill -9 $$\n";
  const QByteArray windows = QByteArray("MZ\x90\0\3\0\0\0", 8) + QByteArray(200, '\0');
  auto sha = [](const QByteArray& b) { return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex()); };
  const struct {
    const char* what;
    std::optional<QByteArray> served;  // none: the system has no installer
    QString trusted;                   // the digest set on the workstation
    TDownloadAndStartResult result;
    bool ran;
  } cases[] = {
      {"no installer on the system", std::nullopt, sha(installer), dsr_DownloadError, false},
      {"no trusted digest set", installer, QString(), dsr_StartError, false},
      {"another installer", installer, sha(killed), dsr_StartError, false},
      {"the trusted installer", installer, sha(installer).toUpper(), dsr_OK, true},
      {"a trusted installer that is killed", killed, sha(killed), dsr_ProcessTerminated, false},
      {"a trusted file that cannot be started", windows, sha(windows), dsr_StartError, false},
  };
  for (const auto& c : cases) {
    QFile::remove(onSystem);
    QFile::remove(marker);
    if (c.served) {
      QFile f(onSystem);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << c.what;
      f.write(*c.served);
    }
    SafeWriteStringSetting(QLatin1String(kInstallerDigestSection), QLatin1String(kInstallerDigestKey), c.trusted);
    DialogRunner::ClearScript();
    DialogRunner::PushAnswer(QMessageBox::Yes);
    ResultSink sink;
    CheckForAcrobat(pc.doc, &sink, VELM_ACROBAT_INSTALL_NOTIFY);
    EXPECT_EQ(DialogRunner::Asked(), QStringList{QLatin1String(kReaderQuestion)}) << c.what;
    ASSERT_TRUE(wait_for([&] {
      QCoreApplication::sendPostedEvents(&sink);
      return sink.msg != 0;
    }, 60000)) << c.what;
    EXPECT_EQ(sink.msg, quint32(VELM_ACROBAT_INSTALL_NOTIFY)) << c.what;
    EXPECT_EQ(sink.result, int(c.result)) << c.what;
    EXPECT_EQ(QFile::exists(marker), c.ran) << c.what;
    EXPECT_FALSE(QFile::exists(local)) << c.what;
  }
  SafeWriteStringSetting(QLatin1String(kInstallerDigestSection), QLatin1String(kInstallerDigestKey), QString());
  QFile::remove(onSystem);
}

// A stop (the window that waits for the result goes away) ends the wait for the installer: the
// thread ends, no result reaches the window, and the downloaded file is gone.
TEST_F(ToolWindows, TheReaderInstallerThreadStopsWithItsWindow) {
  const std::string area = system.sim->files().area_folder(Sim_Files::kFileManager, IO_UI_ACROREAD);
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(area)));
  const QString onSystem = QString::fromStdString(area) + QStringLiteral("/AcroReader.exe");
  QTemporaryDir work;
  const QString started = work.filePath(QStringLiteral("started"));
  const QByteArray fifo = QFile::encodeName(work.filePath(QStringLiteral("go-on")));
  ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
  // The installer runs until the test lets it end.
  const QByteArray slow = "#!/bin/sh\ntouch '" + QFile::encodeName(started) + "'\nread x < '" + fifo + "'\n";
  {
    QFile f(onSystem);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(slow);
  }
  SafeWriteStringSetting(QLatin1String(kInstallerDigestSection), QLatin1String(kInstallerDigestKey),
                         QString::fromLatin1(QCryptographicHash::hash(slow, QCryptographicHash::Sha256).toHex()));
  const QString local = GetVelmLocalAppTempFolder() + QStringLiteral("AcroReader.exe");
  QPointer<QThread> thread;
  {
    ResultSink sink;
    auto* t = new TDownloadAndInstallAcrobatThread(&sink, VELM_ACROBAT_INSTALL_NOTIFY);
    thread = t;
    t->start();
    ASSERT_TRUE(wait_for([&] { return QFile::exists(started); }, 60000));
    EXPECT_TRUE(t->isRunning());
  }  // the window goes, and its thread with it
  EXPECT_TRUE(thread.isNull());
  EXPECT_FALSE(QFile::exists(local));
  // The installer itself went on; it ends now.
  const int end = ::open(fifo.constData(), O_WRONLY | O_CLOEXEC);
  EXPECT_GE(end, 0);
  if (end >= 0) ::close(end);
  SafeWriteStringSetting(QLatin1String(kInstallerDigestSection), QLatin1String(kInstallerDigestKey), QString());
  QFile::remove(onSystem);
}

// ---- About -------------------------------------------------------------------------------------

QStringList tabTexts(const QTabWidget* t) {
  QStringList out;
  for (int i = 0; i < t->count(); ++i) out << t->tabText(i);
  return out;
}

TEST_F(ToolWindows, AboutShowsVersionSerialAndDetailsOnRequest) {
  TfrmAboutBox w;
  EXPECT_EQ(w.windowTitle(), QStringLiteral("About"));
  EXPECT_TRUE(w.lbVersion->text().startsWith(QStringLiteral("Version ")));
  EXPECT_TRUE(w.lbSerial->text().startsWith(QStringLiteral("Serial Number ")));
  EXPECT_GT(w.lbSerial->text().size(), QStringLiteral("Serial Number ").size()) << "the system controller board";
  EXPECT_FALSE(w.DetailsShown());
  EXPECT_EQ(w.btnDetails->text(), QStringLiteral("More Details"));
  QStringList tabs{QStringLiteral("&Hardware"), QStringLiteral("&Software")};
  if (ThisModelSupportsLanguagePacks()) tabs << QStringLiteral("&Language");
  tabs << QStringLiteral("Legal Notices");
  EXPECT_EQ(tabTexts(w.pcDetails), tabs);
  w.btnDetails->click();
  EXPECT_TRUE(w.DetailsShown());
  EXPECT_EQ(w.btnDetails->text(), QStringLiteral("Less Details"));
  // The program's own files first, then the system's components.
  ASSERT_GE(w.sgSoftware->rowCount(), 4);
  EXPECT_EQ(w.sgSoftware->item(1, 0)->text(), QStringLiteral("libVelmUILibA.so"));
  EXPECT_EQ(w.sgSoftware->item(2, 0)->text(), QStringLiteral("libVelmCDRLib.so"));
  bool system = false;
  for (int r = 0; r < w.sgSoftware->rowCount(); ++r)
    if (w.sgSoftware->item(r, 0)->text() == QLatin1String("velmsim")) {
      system = true;
      EXPECT_EQ(w.sgSoftware->item(r, 4)->text(), QStringLiteral("velmsim"));
    }
  EXPECT_TRUE(system);
  // Boards by their names with their properties, as the hardware views name them, every row
  // shown (expanded); the grid shows what the mediator's cells say.
  VelmGrid::TVedavoGrid* hw = w.tvHardware;
  const auto cell = [hw](int row, int tag) {
    return hw->MediatorGetCellValue(tag, hw->GetRowData(row), VelmGrid::TGetCellValuePurpose::gvForDisplay).toString();
  };
  ASSERT_GT(hw->DataRowCount(), 4);
  const QString main = cell(0, TAboutHardwareMediator::tagName);
  EXPECT_TRUE(main.startsWith(QStringLiteral("Main Board (")) || main == QLatin1String("System Controller"))
      << main.toStdString();
  EXPECT_EQ(cell(0, TAboutHardwareMediator::tagValue), QString());
  QStringList properties;
  for (int r = 1; r <= 4; ++r) properties << cell(r, TAboutHardwareMediator::tagName);
  EXPECT_EQ(properties, (QStringList{"Manufactured", "Revision", "Boot Code", "Serial #"}));
  EXPECT_FALSE(cell(4, TAboutHardwareMediator::tagValue).isEmpty()) << "the board's serial number";
  // Property names line up: the board's and a disk's or module's properties start equally far in.
  int groups = 0;
  for (int r = 0; r < hw->DataRowCount(); ++r) {
    EXPECT_FALSE(cell(r, TAboutHardwareMediator::tagName).startsWith(QStringLiteral("BT_")));
    const TNodeData* n = TAboutHardwareMediator::NodeOf(hw->GetRowData(r));
    ASSERT_TRUE(n);
    if (n->NodeType == TNodeData::ntProperty)
      EXPECT_EQ(hw->GetRow(r)->TotalIndent(), 5 * hw->TreeSettings()->DefaultIndent()) << n->Name.toStdString();
    else
      ++groups;
  }
  EXPECT_GE(groups, 1);
  // A group row is ruled through the middle of its value cell in the grid's colour darkened.
  w.pcDetails->setCurrentWidget(w.tsHardware);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  const QRect valueCell = hw->CellRect(1, hw->DataRowToGridRow(0));
  const QImage shot = hw->viewport()->grab(valueCell).toImage();
  const QColor rule = ShadeColor(QColor::fromRgb(hw->Color()), 15);
  const QColor background = QColor::fromRgb(hw->Color());
  ASSERT_NE(rule, background);
  int ruled = 0;
  for (int x = 0; x < shot.width(); ++x)
    for (int y = shot.height() / 2 - 1; y <= shot.height() / 2 + 1; ++y) ruled += shot.pixelColor(x, y) == rule;
  EXPECT_GT(ruled, valueCell.width() / 2);
  // A property row has no rule.
  const QImage property = hw->viewport()->grab(hw->CellRect(1, hw->DataRowToGridRow(1))).toImage();
  int ruledProperty = 0;
  for (int x = 0; x < property.width(); ++x) ruledProperty += property.pixelColor(x, property.height() / 2) == rule;
  EXPECT_EQ(ruledProperty, 0);
  w.hide();
  // The build host column shows with Ctrl+I only.
  EXPECT_TRUE(w.sgSoftware->isColumnHidden(4));
  w.ToggleBuildHost();
  EXPECT_FALSE(w.sgSoftware->isColumnHidden(4));
  w.btnDetails->click();
  EXPECT_EQ(w.btnDetails->text(), QStringLiteral("More Details"));
  // A reconnection loads again with the details hidden.
  w.btnDetails->click();
  qtvcl::MessageBus::Send(&w, VELM_ADMIN_DISPATH_RECONNECT, 0, 0);
  EXPECT_FALSE(w.DetailsShown());
}

// ---- Syslog window -----------------------------------------------------------------------------

bool waitFor(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// The event grid as a user reaches it: a click on a row's cell or on a column's header cell, a
// drag of a column's right edge in the header, a drag of the scroll thumb.
namespace syslog_input {

void ClickRow(TSyslogGrid* g, int row, Qt::KeyboardModifiers mods = {}) {
  QTest::mouseClick(g->viewport(), Qt::LeftButton, mods, g->CellRect(1, row).center());
}

void ClickHeader(TSyslogGrid* g, int column) {
  QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->TStringGrid::CellRect(column, 0).center());
}

// Drags the right edge of the column in the header by dx pixels.
void DragColumnEdge(TSyslogGrid* g, int column, int dx) {
  const QRect header = g->TStringGrid::CellRect(column, 0);
  const QPoint edge(header.right() + 1, header.center().y());
  QTest::mousePress(g->viewport(), Qt::LeftButton, {}, edge);
  QTest::mouseMove(g->viewport(), edge + QPoint(dx / 2, 0));
  QTest::mouseMove(g->viewport(), edge + QPoint(dx, 0));
  QTest::mouseRelease(g->viewport(), Qt::LeftButton, {}, edge + QPoint(dx, 0));
}

QStyleOptionSlider BarOption(QScrollBar* bar) {
  QStyleOptionSlider opt;
  opt.initFrom(bar);
  opt.subControls = QStyle::SC_All;
  opt.orientation = bar->orientation();
  opt.minimum = bar->minimum();
  opt.maximum = bar->maximum();
  opt.sliderPosition = bar->sliderPosition();
  opt.sliderValue = bar->value();
  opt.singleStep = bar->singleStep();
  opt.pageStep = bar->pageStep();
  opt.upsideDown = bar->invertedAppearance();
  if (bar->orientation() == Qt::Horizontal) opt.state |= QStyle::State_Horizontal;
  return opt;
}

// A held scroll thumb: pressed at its centre, moved to bar positions, released.
struct ThumbDrag {
  QScrollBar* bar;
  QPoint at, last;
  int startPosition = 0;
  explicit ThumbDrag(QScrollBar* b) : bar(b) {
    const QStyleOptionSlider opt = BarOption(bar);
    at = bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, bar).center();
    startPosition = bar->sliderPosition();
    last = at;
    QTest::mousePress(bar, Qt::LeftButton, {}, at);
  }
  void MoveTo(int position) {
    const QStyleOptionSlider opt = BarOption(bar);
    const QRect groove = bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarGroove, bar);
    const QRect thumb = bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, bar);
    const int span = groove.height() - thumb.height();
    const int range = std::max(1, bar->maximum() - bar->minimum());
    const int y = at.y() + int(std::lround(double(position - startPosition) * span / range));
    last = QPoint(at.x(), y);
    QTest::mouseMove(bar, last);
  }
  void Release() { QTest::mouseRelease(bar, Qt::LeftButton, {}, last); }
};

// The row under the thumb as the grid estimates it from the bar's position.
int RowUnderThumb(TSyslogGrid* g) {
  return VelmGrid::GridPixelsPerInch::MulDiv(g->verticalScrollBar()->sliderPosition(), g->RowCount() - 2, 127);
}

}  // namespace syslog_input

// The shown window with its 300 rows: dragging the scroll thumb shows the event under it beside
// the thumb; the Description column takes what the other columns leave; the loading panel.
void syslogScrollAndLoadingPanels(TfrmSyslog& w) {
  using namespace syslog_input;
  TSyslogGrid* g = w.sgSyslog;
  const auto othersWidth = [g] {
    int others = 0;
    for (int c = 0; c < 4; ++c) others += g->Columns()->Items(c)->Width() + g->GridLineWidth();
    return others;
  };
  EXPECT_EQ(g->Columns()->Items(4)->Width(), g->viewport()->width() - othersWidth() - g->GridLineWidth());
  QScrollBar* bar = g->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  const auto dateOf = [&](int row) {
    const TSyslogRowTexts t = w.View().Texts(g->EventOfRow(row));
    return t.Date + QLatin1Char(' ') + t.Time;
  };
  const QPoint gridRight = g->viewport()->mapTo(&w, QPoint(g->viewport()->width(), 0));
  const int topBefore = g->TopRow();
  {
    ThumbDrag drag(bar);
    drag.MoveTo(0);
    EXPECT_TRUE(w.Scrolling());
    EXPECT_TRUE(w.pnlScrollInfo->isVisible());
    EXPECT_FALSE(w.pnlDescription->isVisible());
    EXPECT_EQ(w.lbScrollText->text(), QStringLiteral("Date :"));
    EXPECT_EQ(w.lbScrollDate->text(), dateOf(RowUnderThumb(g)));
    EXPECT_EQ(w.pnlScrollInfo->geometry().right() + 1, gridRight.x());
    EXPECT_GE(w.pnlScrollInfo->y(), gridRight.y());
    // The date stands right of the text, three margins apart; the right edge stays put.
    EXPECT_EQ(w.lbScrollDate->x(), 3 * w.lbScrollText->x() + w.lbScrollText->width());
    drag.MoveTo(bar->maximum());
    EXPECT_EQ(bar->sliderPosition(), bar->maximum());
    EXPECT_EQ(w.lbScrollDate->text(), dateOf(RowUnderThumb(g)));
    EXPECT_EQ(w.pnlScrollInfo->geometry().right() + 1, gridRight.x());
    EXPECT_LE(w.pnlScrollInfo->geometry().bottom(), g->viewport()->mapTo(&w, QPoint(0, g->viewport()->height())).y());
    drag.MoveTo(0);
    EXPECT_EQ(bar->sliderPosition(), 0);
    drag.Release();
  }
  EXPECT_FALSE(w.Scrolling());
  EXPECT_FALSE(w.pnlScrollInfo->isVisible());
  // The release scrolls the grid to where the thumb was left.
  EXPECT_EQ(g->TopRow(), 0);
  EXPECT_NE(topBefore, 0);
  {
    // Severities above 7 are drawn in the colours of 7: rows 9 and 7 (the 300 events' severities
    // run 0 to 7, every tenth is 9).
    ASSERT_EQ(g->Cells(3, 9), QStringLiteral("Unknown Severity"));
    ASSERT_EQ(g->Cells(3, 7), QStringLiteral("Debug"));
    const QImage shown = g->viewport()->grab().toImage();
    const QRect nine = g->CellRect(1, 9), seven = g->CellRect(1, 7);
    EXPECT_EQ(shown.pixel(nine.left() + 1, nine.top() + 1), shown.pixel(seven.left() + 1, seven.top() + 1));
    EXPECT_EQ(shown.pixel(nine.left() + 1, nine.top() + 1), w.View().Background(7).rgb());
  }
  // Sorted by the number column the panel names the row's number.
  ClickHeader(g, 0);
  ASSERT_EQ(g->SortKeys().front().Column, 0);
  {
    ThumbDrag drag(bar);
    drag.MoveTo(bar->maximum() / 2);
    EXPECT_EQ(w.lbScrollText->text(), QStringLiteral("# %1   Date :").arg(g->EventOfRow(RowUnderThumb(g)) + 1));
    drag.Release();
  }
  ClickHeader(g, 1);  // back to Date ascending
  ASSERT_EQ(g->SortKeys().front().Column, 1);
  ASSERT_FALSE(g->SortKeys().front().Descending);
  g->setFocus();
  QTest::keyClick(g, Qt::Key_End, Qt::ControlModifier);
  ASSERT_EQ(g->Row(), g->RowCount() - 1);
  // A wider Severity column leaves the description nothing: it is hidden, and comes back with room.
  DragColumnEdge(g, 3, g->viewport()->width() - 2 - g->TStringGrid::CellRect(3, 0).right());
  EXPECT_GT(g->Columns()->Items(3)->Width(), 113);
  EXPECT_EQ(g->Columns()->Items(4)->Width(), -1);
  DragColumnEdge(g, 3, 113 - g->Columns()->Items(3)->Width());
  EXPECT_EQ(g->Columns()->Items(3)->Width(), 113);
  EXPECT_EQ(g->Columns()->Items(4)->Width(), g->viewport()->width() - othersWidth() - g->GridLineWidth());
  // Loading: the panel stands over the hidden grid, centred, 100 pixels in from either side.
  w.OnStartInitLoad();
  EXPECT_FALSE(g->isVisible());
  EXPECT_TRUE(w.pnlLoading->isVisible());
  EXPECT_EQ(w.pnlLoading->x(), 100);
  EXPECT_EQ(w.pnlLoading->width(), w.width() - 200);
  EXPECT_LE(std::abs(w.pnlLoading->y() * 2 + w.pnlLoading->height() - w.height()), 1);
  w.resize(w.width() + 40, w.height() + 20);
  EXPECT_EQ(w.pnlLoading->width(), w.width() - 200);
  EXPECT_LE(std::abs(w.pnlLoading->y() * 2 + w.pnlLoading->height() - w.height()), 1);
  // Filled at the window's size of the moment: the last row current and in view.
  w.resize(640, 420);
  w.OnFinishInitLoad();
  EXPECT_FALSE(w.pnlLoading->isVisible());
  EXPECT_TRUE(g->isVisible());
  EXPECT_EQ(g->RowCount(), 300);
  EXPECT_EQ(g->Row(), 299);
  screenpicture::Settle(50);
  EXPECT_FALSE(g->CellRect(0, 299).isEmpty());
  EXPECT_EQ(g->CellRect(0, 299).height(), g->DefaultRowHeight());  // whole, not cut by the grid's end
}

// The day's eight rows: shaded selection, darker cell edges and the description panel of the
// current row when its column cuts the text.
void syslogCellsAndDescriptionPanel(TfrmSyslog& w) {
  using namespace syslog_input;
  TSyslogGrid* g = w.sgSyslog;
  const TSyslogView& v = w.View();
  const int pitch = g->DefaultRowHeight() + g->GridLineWidth();
  int longRow = -1;
  for (int r = 0; r < g->RowCount(); ++r)
    if (g->Cells(4, r).startsWith(QLatin1String("Power supply 2"))) longRow = r;
  ASSERT_GE(longRow, 0);
  // The last row is selected (alone, though the copy shortcuts before left Ctrl as the last
  // modifier) and its description fits: no panel.
  EXPECT_EQ(g->Selection().Top, g->Selection().Bottom);
  ASSERT_EQ(g->Row(), g->RowCount() - 1);
  EXPECT_FALSE(w.pnlDescription->isVisible());
  const QImage cells = g->viewport()->grab().toImage();
  const auto background = [&](int row) { return v.Background(g->EventOfRow(row)); };
  const auto pixel = [&](const QImage& image, int x, int y) { return QColor(image.pixel(x, y)); };
  for (int row : {0, g->RowCount() - 1}) {
    const bool selected = row == g->RowCount() - 1;
    const QColor cell = selected ? ShadeColor(background(row), 30) : background(row);
    const QRect r = g->CellRect(1, row);
    EXPECT_EQ(pixel(cells, r.left() + 1, r.top() + 1), cell) << "row " << row;
    EXPECT_EQ(pixel(cells, r.right(), r.top() + 1), ShadeColor(cell, 15)) << "right edge of row " << row;
    EXPECT_EQ(pixel(cells, r.left() + 1, r.bottom()), ShadeColor(cell, 15)) << "bottom edge of row " << row;
  }
  // The long description clicked: the panel over its column from the row's top down, whole rows
  // high, in the row's colours.
  ClickRow(g, longRow);
  ASSERT_EQ(g->Row(), longRow);
  ASSERT_TRUE(w.pnlDescription->isVisible());
  EXPECT_EQ(w.pnlDescription->Text(), v.Texts(g->EventOfRow(longRow)).Description);
  const QPoint origin = g->viewport()->mapTo(&w, QPoint(0, 0));
  const QRect cell = g->CellRect(4, longRow);
  EXPECT_EQ(w.pnlDescription->x(), origin.x() + cell.left());
  EXPECT_EQ(w.pnlDescription->width(), g->Columns()->Items(4)->Width());
  EXPECT_EQ(w.pnlDescription->y(), origin.y() + cell.top());
  EXPECT_EQ((w.pnlDescription->height() + 1) % pitch, 0);
  EXPECT_GE(w.pnlDescription->height(), 2 * pitch - 1);
  EXPECT_EQ(w.pnlDescription->palette().color(QPalette::Window), ShadeColor(background(longRow), 30));
  EXPECT_EQ(w.pnlDescription->palette().color(QPalette::WindowText), v.Foreground(g->EventOfRow(longRow)));
  // A click hides it; another row with a short text shows none; back on the long row it returns.
  QTest::mouseClick(w.pnlDescription, Qt::LeftButton);
  EXPECT_FALSE(w.pnlDescription->isVisible());
  ClickRow(g, 0);
  EXPECT_FALSE(w.pnlDescription->isVisible());
  g->setFocus();
  for (int r = 0; r < longRow; ++r) QTest::keyClick(g, Qt::Key_Down);
  ASSERT_EQ(g->Row(), longRow);
  EXPECT_TRUE(w.pnlDescription->isVisible());
}

TEST_F(ToolWindows, SyslogShowsTheIntervalFollowsNewEventsAndExports) {
  const std::uint32_t now = std::uint32_t(QDateTime::currentSecsSinceEpoch());
  std::vector<Sim_Log_Server::Event> ev;
  for (int i = 0; i < 300; ++i) ev.push_back({7, i % 10 == 9 ? 9 : i % 8, now - 3600 + std::uint32_t(i), "event " + std::to_string(i)});
  ev.push_back({7, 3, now - 30 * 86400, "a month ago"});  // outside the last 5 days
  // A fixed day for the picture.
  const std::uint32_t day = std::uint32_t(QDateTime(QDate(2026, 11, 2), QTime(10, 0, 0)).toSecsSinceEpoch());
  const char* texts[] = {"System started", "SIP trunk registered", "Disk usage above 80%", "Fan speed low",
                         "Power supply 2 failure: input voltage lost on the redundant unit, the system runs on supply 1 alone until it is replaced",
                         "User 100 logged in", "Backup finished", "Unknown module event"};
  const int severities[] = {5, 6, 4, 4, 0, 6, 6, 9};
  for (int i = 0; i < 8; ++i) ev.push_back({7, severities[i], day + std::uint32_t(i * 37), texts[i]});
  // Another fixed day with more rows than fit, for the picture of the scroll information.
  const std::uint32_t busyDay = std::uint32_t(QDateTime(QDate(2026, 11, 5), QTime(9, 0, 0)).toSecsSinceEpoch());
  for (int i = 0; i < 60; ++i)
    ev.push_back({7, 4 + i % 3, busyDay + std::uint32_t(i * 60), "Trunk " + std::to_string(i % 4) + " state check"});
  system.sim->log_server().add_events(ev);
  TLogServerConnection& c = LogServerConnection();
  c.CurrentInterval().FIntervalType = tstLastDays;
  c.CurrentInterval().FLastDays = 5;
  // A login to this system marks the connection as the program's login does (an earlier test's
  // main window may have connected it to its own system).
  c.MarkNeedsConnection();
  ASSERT_TRUE(c.ConnectToLogServer());
  ASSERT_TRUE(waitFor([&] { return !c.ActiveLoad(); }, 20000));
  TfrmSyslog w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  TSyslogGrid* g = w.sgSyslog;
  ASSERT_TRUE(waitFor([&] { return !c.ActiveLoad() && g->RowCount() > 0; }, 20000));
  EXPECT_EQ(g->RowCount(), 300);
  EXPECT_TRUE(w.lbInterval->text().startsWith(QStringLiteral("From ")));
  EXPECT_TRUE(w.lbInterval->text().endsWith(QStringLiteral(" to present")));
  EXPECT_TRUE(w.btnCopy->isEnabled());
  EXPECT_EQ(g->Cells(3, 9), QStringLiteral("Unknown Severity"));
  // Severities above 7 take the colours of 7.
  EXPECT_EQ(w.View().Foreground(g->EventOfRow(9)), w.View().Foreground(g->EventOfRow(7)));
  EXPECT_EQ(w.View().Background(g->EventOfRow(9)), w.View().Background(g->EventOfRow(7)));
  // The newest row is selected: new events move the selection along.
  w.resize(640, 420);
  w.show();
  screenpicture::Settle(100);
  EXPECT_EQ(g->Row(), 299);
  w.activateWindow();
  QApplication::setActiveWindow(&w);
  syslogScrollAndLoadingPanels(w);
  EXPECT_EQ(g->Row(), 299);
  std::vector<TLogServMessage> pushed(3);
  for (int i = 0; i < 3; ++i) {
    pushed[size_t(i)].FSeverity = 4;
    pushed[size_t(i)].FMessageText = QStringLiteral("pushed %1").arg(i);
    pushed[size_t(i)].FEventTime = QDateTime::currentDateTime().addSecs(-1);
  }
  c.AppendPushedMessages(pushed);
  EXPECT_EQ(g->RowCount(), 303);
  EXPECT_EQ(w.NewEventCount(), 3);
  EXPECT_EQ(g->Row(), 302);
  EXPECT_EQ(g->EventOfRow(302), 302);
  EXPECT_EQ(g->Selection().Top, g->Selection().Bottom);
  EXPECT_EQ(w.lbNewEvents->text(), QStringLiteral("3"));
  // An older row clicked stays selected, as far from the top row as it was.
  QTest::keyClick(g, Qt::Key_Home, Qt::ControlModifier);
  QTest::keyClick(g, Qt::Key_PageDown);
  ASSERT_GT(g->TopRow(), 0);
  syslog_input::ClickRow(g, g->TopRow() + 5);
  const int clicked = g->EventOfRow(g->Row());
  const int distance = g->Row() - g->TopRow();
  c.AppendPushedMessages({pushed[0]});
  EXPECT_EQ(g->EventOfRow(g->Row()), clicked);
  EXPECT_EQ(g->Row() - g->TopRow(), distance);
  // Sorted by severity the new event goes among its equals, the clicked one stays current.
  syslog_input::ClickHeader(g, 3);
  EXPECT_EQ(g->EventOfRow(g->Row()), clicked);
  c.AppendPushedMessages({pushed[1]});
  EXPECT_EQ(g->EventOfRow(g->Row()), clicked);
  for (int r = 1; r < g->RowCount(); ++r)
    ASSERT_LE(w.View().Message(g->EventOfRow(r - 1)).FSeverity, w.View().Message(g->EventOfRow(r)).FSeverity) << r;
  syslog_input::ClickHeader(g, 1);
  EXPECT_EQ(g->EventOfRow(g->Row()), clicked);
  // Events outside the interval leave the count alone.
  TLogServMessage old = pushed[0];
  old.FEventTime = QDateTime::currentDateTime().addDays(-40);
  c.AppendPushedMessages({old});
  EXPECT_EQ(w.NewEventCount(), 5);
  EXPECT_EQ(g->RowCount(), 305);
  QTemporaryDir dir;
  ASSERT_TRUE(w.ExportTo(dir.filePath(QStringLiteral("LOG.CSV"))));
  QFile f(dir.filePath(QStringLiteral("LOG.CSV")));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.readLine().endsWith("\"event 0\"\r\n"));
  // Through the save dialog: a name without a suffix is written as padded text to "<name>.txt".
  QStringList filters;
  DialogRunner::PushScript([&](QDialog* d) {
    auto* save = qobject_cast<QFileDialog*>(d);
    if (!save) return int(QDialog::Rejected);
    filters = save->nameFilters();
    save->selectFile(dir.filePath(QStringLiteral("plain")));
    return int(QDialog::Accepted);
  });
  EXPECT_TRUE(w.ExportClick());
  EXPECT_EQ(filters, QStringList({QStringLiteral("CSV files (*.csv)"), QStringLiteral("Text files (*.txt)")}));
  QFile plain(dir.filePath(QStringLiteral("plain.txt")));
  ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
  const QString firstLine = QString::fromUtf8(plain.readLine());
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d {5}\\d\\d:\\d\\d:\\d\\d {5}\\S.* {5}event 0\r\n$"))
                  .match(firstLine)
                  .hasMatch())
      << firstLine.toStdString();
  DialogRunner::PushAnswer(QDialog::Rejected);
  EXPECT_FALSE(w.ExportClick());
  DialogRunner::ClearScript();
  w.btnClearLED->click();
  EXPECT_TRUE(DialogRunner::Asked().isEmpty());
  // Colours and the time setting come again with the settings' messages.
  qtvcl::MessageBus::Send(&w, 2254, 0, 0);
  EXPECT_EQ(g->RowCount(), 305);
  qtvcl::MessageBus::Send(&w, 2352, 0, 0);
  EXPECT_EQ(g->Columns()->Items(1)->Caption(),
            KDB_Settings::SettingsModule().syslog()->local_time ? QStringLiteral("Velm Date") : QStringLiteral("Date"));
  // The system's time shown: "Velm Date" and "Velm Time", the times moved by the measured
  // difference of the clocks (velmsim's two hours ahead).
  const auto setLocalTime = [](bool on) {
    auto& settings = KDB_Settings::SettingsModule();
    std::unique_ptr<KDB_Settings::TSyslogSettings> copy(settings.Clone_syslog());
    copy->local_time = on;
    TransactionDescription t = StartTransaction();
    settings.QueueForUpdate(t, {copy.get()});
    CommitTransaction();
    settings.RefreshAll();
  };
  const QString timeBefore = g->Cells(2, 0);
  IPC_SC::t_set_system_time ahead{};
  ahead.node_id = -1;
  ahead.offset.seconds = 7200;
  ASSERT_EQ(SYS_Set_system_time(&ahead), IPC_SC::TS_OK);
  IPC_SC::t_get_system_time_req timeReq{};
  timeReq.node_id = -1;
  IPC_SC::t_get_system_time_resp timeResp{};
  SYS_Get_system_time(&timeResp, &timeReq);
  setLocalTime(true);
  ASSERT_TRUE(KDB_Settings::SettingsModule().syslog()->local_time);
  qtvcl::MessageBus::Send(&w, 2352, 0, 0);
  EXPECT_EQ(g->Columns()->Items(1)->Caption(), QStringLiteral("Velm Date"));
  EXPECT_EQ(g->Columns()->Items(2)->Caption(), QStringLiteral("Velm Time"));
  const qint64 expectedShift = 7200 + timeResp.local_offset - QDateTime::currentDateTime().offsetFromUtc();
  EXPECT_LE(std::abs(w.Shift() - expectedShift), 2) << w.Shift();
  EXPECT_EQ(g->Cells(2, 0),
            QTime::fromString(timeBefore, QStringLiteral("HH:mm:ss")).addSecs(int(w.Shift())).toString(QStringLiteral("HH:mm:ss")));
  setLocalTime(false);
  qtvcl::MessageBus::Send(&w, 2352, 0, 0);
  EXPECT_EQ(g->Columns()->Items(2)->Caption(), QStringLiteral("Time"));
  EXPECT_EQ(g->Cells(2, 0), timeBefore);
  ahead.offset.seconds = -7200;
  ASSERT_EQ(SYS_Set_system_time(&ahead), IPC_SC::TS_OK);

  // Copy: the selected rows as padded text, by the button and by Ctrl+C and Ctrl+Ins. A click on
  // row 1 and a Shift+click on row 3 select the three rows between.
  const auto copied = [&] { return QApplication::clipboard()->text().split(QStringLiteral("\r\n")); };
  QTest::keyClick(g, Qt::Key_Home, Qt::ControlModifier);
  syslog_input::ClickRow(g, 1);
  syslog_input::ClickRow(g, 3, Qt::ShiftModifier);
  EXPECT_EQ(g->Selection().Top, 1);
  EXPECT_EQ(g->Selection().Bottom, 3);
  QApplication::clipboard()->clear();
  QTest::mouseClick(w.btnCopy, Qt::LeftButton);
  ASSERT_EQ(copied().size(), 3);
  EXPECT_TRUE(copied()[0].endsWith(QStringLiteral("     event 1")));
  EXPECT_TRUE(copied()[1].endsWith(QStringLiteral("     event 2")));
  EXPECT_TRUE(copied()[2].endsWith(QStringLiteral("     event 3")));
  // The keys: a click on row 2 and Shift+Down twice select rows 2 to 4.
  w.activateWindow();
  QApplication::setActiveWindow(&w);
  syslog_input::ClickRow(g, 2);
  QTest::keyClick(g, Qt::Key_Down, Qt::ShiftModifier);
  QTest::keyClick(g, Qt::Key_Down, Qt::ShiftModifier);
  for (const QKeyCombination key : {QKeyCombination(Qt::ControlModifier, Qt::Key_C),
                                    QKeyCombination(Qt::ControlModifier, Qt::Key_Insert)}) {
    QApplication::clipboard()->clear();
    QTest::keyClick(g, key.key(), key.keyboardModifiers());
    ASSERT_EQ(copied().size(), 3) << QApplication::clipboard()->text().toStdString();
    EXPECT_TRUE(copied()[0].endsWith(QStringLiteral("     event 2")));
    EXPECT_TRUE(copied()[2].endsWith(QStringLiteral("     event 4")));
  }
  // An export that cannot be written says why and keeps the window.
  DialogRunner::ClearScript();
  EXPECT_FALSE(w.ExportTo(dir.filePath(QStringLiteral("none/x.csv"))));
  EXPECT_EQ(DialogRunner::Asked().size(), 1);

  // Another interval through the filter dialog: a time frame on one day, kept for the next opening.
  DialogRunner::PushScript([](QDialog* d) {
    auto* f = qobject_cast<TdlgSyslogFilter*>(d);
    if (!f) return int(QDialog::Rejected);
    f->rbTimeFrame->setChecked(true);
    f->dtFromDate->setDate(QDate(2026, 11, 2));
    f->dtFromTime->setTime(QTime(0, 0, 0));
    f->dtToDate->setDate(QDate(2026, 11, 3));
    f->dtToTime->setTime(QTime(0, 0, 0));
    if (!f->btnOK->isEnabled()) return int(QDialog::Rejected);
    f->btnOK->click();
    return f->result();
  });
  w.btnChangeFilter->click();
  ASSERT_TRUE(waitFor([&] { return !c.ActiveLoad() && g->RowCount() == 8; }, 20000)) << g->RowCount();
  EXPECT_EQ(c.CurrentInterval().FIntervalType, tstTimeStamps);
  EXPECT_EQ(w.lbInterval->text(), QStringLiteral("From 2026-11-02 00:00:00 to 2026-11-03 00:00:00"));
  EXPECT_EQ(SafeReadIntegerSetting(QStringLiteral("TfrmSyslog"), QStringLiteral("Filter_MarkType")), 1);
  EXPECT_EQ(SafeReadIntegerSetting(QStringLiteral("TfrmSyslog"), QStringLiteral("Filter_StartInterval")),
            int(QDateTime(QDate(2026, 11, 2), QTime(0, 0, 0), Qt::UTC).toSecsSinceEpoch()));
  EXPECT_EQ(SafeReadIntegerSetting(QStringLiteral("TfrmSyslog"), QStringLiteral("Filter_EndInterval")),
            int(QDateTime(QDate(2026, 11, 3), QTime(0, 0, 0), Qt::UTC).toSecsSinceEpoch()));
  // Read back by the connection as the next run does.
  c.CurrentInterval().FIntervalType = tstLastDays;
  c.LoadTimeMarks();
  EXPECT_EQ(c.CurrentInterval().FIntervalType, tstTimeStamps);
  EXPECT_EQ(c.CurrentInterval().FStartDate, QDateTime(QDate(2026, 11, 2), QTime(0, 0, 0)));
  EXPECT_EQ(c.CurrentInterval().FEndDate, QDateTime(QDate(2026, 11, 3), QTime(0, 0, 0)));
  EXPECT_EQ(DialogRunner::PendingAnswers(), 0);
  w.hide();
  w.close();

  // The day's picture.
  TfrmSyslog oneDay;
  oneDay.setAttribute(Qt::WA_DeleteOnClose, false);
  EXPECT_EQ(oneDay.sgSyslog->RowCount(), 8);
  EXPECT_EQ(oneDay.lbInterval->text(), QStringLiteral("From 2026-11-02 00:00:00 to 2026-11-03 00:00:00"));
  oneDay.setFixedSize(640, 300);
  oneDay.show();
  screenpicture::Settle(300);
  syslogCellsAndDescriptionPanel(oneDay);
  screenpicture::Compare(oneDay.grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("syslog"));
  oneDay.close();

  // The busy day, its thumb dragged half-way: the scroll information beside it.
  c.CurrentInterval().FStartDate = QDateTime(QDate(2026, 11, 5), QTime(0, 0, 0));
  c.CurrentInterval().FEndDate = QDateTime(QDate(2026, 11, 6), QTime(0, 0, 0));
  c.RequestIntervalEx();
  ASSERT_TRUE(waitFor([&] { return !c.ActiveLoad(); }, 20000));
  TfrmSyslog busy;
  busy.setAttribute(Qt::WA_DeleteOnClose, false);
  ASSERT_EQ(busy.sgSyslog->RowCount(), 60);
  busy.setFixedSize(640, 300);
  busy.show();
  screenpicture::Settle(300);
  syslog_input::ThumbDrag drag(busy.sgSyslog->verticalScrollBar());
  drag.MoveTo(busy.sgSyslog->verticalScrollBar()->maximum() / 2);
  screenpicture::Settle(100);
  EXPECT_TRUE(busy.pnlScrollInfo->isVisible());
  EXPECT_TRUE(busy.lbScrollDate->text().startsWith(QStringLiteral("2026-11-05 09:")));
  screenpicture::Compare(busy.grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("syslog-scrolling"));
  drag.Release();
  EXPECT_FALSE(busy.pnlScrollInfo->isVisible());
  busy.close();

  // A day without events: an empty grid, nothing to copy or export.
  c.CurrentInterval().FStartDate = QDateTime(QDate(2026, 10, 1), QTime(0, 0, 0));
  c.CurrentInterval().FEndDate = QDateTime(QDate(2026, 10, 2), QTime(0, 0, 0));
  c.RequestIntervalEx();
  ASSERT_TRUE(waitFor([&] { return !c.ActiveLoad(); }, 20000));
  TfrmSyslog none;
  none.setAttribute(Qt::WA_DeleteOnClose, false);
  EXPECT_EQ(none.sgSyslog->RowCount(), 0);
  EXPECT_FALSE(none.btnCopy->isEnabled());
  EXPECT_FALSE(none.aCopy->isEnabled());
  EXPECT_FALSE(none.btnExport->isEnabled());
  EXPECT_FALSE(none.pnlDescription->isVisible());
  none.close();
  c.CurrentInterval().FIntervalType = tstLastDays;
}

// "Skip events with severity less than" of the syslog configuration, applied there, hides the
// less severe events of the open syslog window and of those pushed afterwards.
TEST_F(ToolWindows, SyslogSkipsEventsBelowTheChosenSeverity) {
  const std::uint32_t now = std::uint32_t(QDateTime::currentSecsSinceEpoch());
  std::vector<Sim_Log_Server::Event> ev;
  for (int severity = 0; severity < 8; ++severity)
    ev.push_back({7, severity, now - 600 + std::uint32_t(severity), "severity " + std::to_string(severity)});
  system.sim->log_server().add_events(ev);
  TLogServerConnection& c = LogServerConnection();
  c.CurrentInterval().FIntervalType = tstLastDays;
  c.CurrentInterval().FLastDays = 5;
  c.MarkNeedsConnection();
  ASSERT_TRUE(c.ConnectToLogServer());
  ASSERT_TRUE(waitFor([&] { return !c.ActiveLoad(); }, 20000));
  TfrmSyslog w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  w.show();
  ASSERT_TRUE(waitFor([&] { return w.sgSyslog->RowCount() == 8; }, 20000)) << w.sgSyslog->RowCount();

  TfrmSyslogConfig config;
  config.setAttribute(Qt::WA_DeleteOnClose, false);
  config.show();
  QTest::mouseClick(config.cbSkipLMS, Qt::LeftButton, {}, QPoint(5, config.cbSkipLMS->height() / 2));
  ASSERT_TRUE(config.cbSkipLMS->isChecked());
  ASSERT_TRUE(config.cbSyslogEventDisplayMinLevels->isEnabled());
  config.cbSyslogEventDisplayMinLevels->setFocus();
  const int error = config.cbSyslogEventDisplayMinLevels->findText(QStringLiteral("Error"));
  ASSERT_GE(error, 0);
  while (config.cbSyslogEventDisplayMinLevels->currentIndex() != error) {
    const int before = config.cbSyslogEventDisplayMinLevels->currentIndex();
    QTest::keyClick(config.cbSyslogEventDisplayMinLevels, before < error ? Qt::Key_Down : Qt::Key_Up);
    ASSERT_NE(config.cbSyslogEventDisplayMinLevels->currentIndex(), before);
  }
  QTest::mouseClick(config.btnApply, Qt::LeftButton);
  // The settings' change reaches the window, which filters again: Emergency to Error remain.
  ASSERT_TRUE(waitFor([&] { return w.sgSyslog->RowCount() == 4; }, 20000)) << w.sgSyslog->RowCount();
  for (int row = 0; row < 4; ++row)
    EXPECT_EQ(w.sgSyslog->Cells(4, row),
              QStringLiteral("severity %1").arg(row));
  std::vector<TLogServMessage> pushed(2);
  pushed[0].FSeverity = 6;
  pushed[1].FSeverity = 2;
  for (auto& m : pushed) {
    m.FMessageText = QStringLiteral("pushed %1").arg(m.FSeverity);
    m.FEventTime = QDateTime::currentDateTime().addSecs(-1);
  }
  c.AppendPushedMessages(pushed);
  EXPECT_EQ(w.sgSyslog->RowCount(), 5);
  EXPECT_EQ(w.sgSyslog->Cells(4, 4), QStringLiteral("pushed 2"));
  config.close();
  w.close();
}

// Opened from the registry as the menu opens it, with the log server's registration failing (the
// request loses the link, reported by the connection-loss handling): the window closes itself and
// is freed. Reachable again after a new login, it opens and stays.
TEST_F(ToolWindows, SyslogClosesWhenRegisteringWithTheLogServerFailsOnOpening) {
  TLogServerConnection& c = LogServerConnection();
  c.MarkNeedsConnection();
  SetIgnoreLostConnection(true);
  struct Restore {
    Sim_Fixture& system;
    ~Restore() {
      system.sim->model().clear_faults();
      SetIgnoreLostConnection(false);
    }
  } restore{system};
  system.sim->model().add_fault({IPC_LogServer::LogServer::call_RegisterAdminUI, SF_ERROR_REPLY, 3});
  DialogRunner::ClearScript();
  QPointer<QWidget> w = TWindowRegistry::Create(QStringLiteral("TfrmSyslog"), nullptr);
  ASSERT_TRUE(w);
  EXPECT_EQ(system.sim->model().calls(IPC_LogServer::LogServer::call_RegisterAdminUI), 1u);
  EXPECT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 10000));
  EXPECT_TRUE(c.NeedsConnection());
  EXPECT_TRUE(DialogRunner::Asked().isEmpty()) << DialogRunner::Asked().join(QLatin1Char('|')).toStdString();
  system.sim->model().clear_faults();
  disconnect_from_velm();
  ASSERT_TRUE(central_test::login_and_load(QStringLiteral("127.0.0.233"), QLatin1String(kToolsPassword)));
  c.MarkNeedsConnection();
  QPointer<QWidget> again = TWindowRegistry::Create(QStringLiteral("TfrmSyslog"), nullptr);
  ASSERT_TRUE(again);
  ASSERT_TRUE(waitFor([&] { return !c.ActiveLoad(); }, 20000));
  QTest::qWait(0);
  EXPECT_FALSE(again.isNull());
  EXPECT_FALSE(c.NeedsConnection());
  delete again.data();
}

// The window's other entry points: a location change measures the shift again and rewrites the
// rows; a reconnection sets the new-event count to 0; a click on the interval text edits the
// filter; "Clear LED" reaches the system; a failing system-time request falls back to the stored
// time difference. The failing requests lose the link, which the connection-loss handling
// reports: no box of the window's own, and the window stays.
TEST_F(ToolWindows, SyslogMessagesIntervalClickClearLEDAndTheTimeFallback) {
  const std::uint32_t now = std::uint32_t(QDateTime::currentSecsSinceEpoch());
  system.sim->log_server().add_events({{7, 4, now - 600, "before"}, {7, 5, now - 300, "after"}});
  const double storedDifference = VelmTimeDifference();
  auto& settings = KDB_Settings::SettingsModule();
  {
    std::unique_ptr<KDB_Settings::TSyslogSettings> copy(settings.Clone_syslog());
    copy->local_time = true;
    TransactionDescription t = StartTransaction();
    settings.QueueForUpdate(t, {copy.get()});
    CommitTransaction();
    settings.RefreshAll();
  }
  ASSERT_TRUE(settings.syslog()->local_time);
  TLogServerConnection& c = LogServerConnection();
  c.CurrentInterval().FIntervalType = tstLastDays;
  c.CurrentInterval().FLastDays = 5;
  c.MarkNeedsConnection();
  ASSERT_TRUE(c.ConnectToLogServer());
  ASSERT_TRUE(waitFor([&] { return !c.ActiveLoad(); }, 20000));
  TfrmSyslog w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  w.resize(640, 420);
  w.show();
  TSyslogGrid* g = w.sgSyslog;
  ASSERT_TRUE(waitFor([&] { return g->RowCount() == 2; }, 20000)) << g->RowCount();
  const qint64 shift = w.Shift();
  const QString timeBefore = g->Cells(2, 0);

  // The system's clock two hours ahead, noticed with a location change.
  IPC_SC::t_set_system_time ahead{};
  ahead.node_id = -1;
  ahead.offset.seconds = 7200;
  ASSERT_EQ(SYS_Set_system_time(&ahead), IPC_SC::TS_OK);
  qtvcl::MessageBus::Send(&w, VELM_LOCATIONS_CHANGED, 0, 0);
  EXPECT_LE(std::abs(w.Shift() - shift - 7200), 2) << w.Shift();
  EXPECT_EQ(g->Cells(2, 0), QTime::fromString(timeBefore, QStringLiteral("HH:mm:ss"))
                                .addSecs(int(w.Shift() - shift))
                                .toString(QStringLiteral("HH:mm:ss")));

  // New events counted, then a reconnection: the count starts again.
  TLogServMessage pushed;
  pushed.FSeverity = 4;
  pushed.FMessageText = QStringLiteral("pushed");
  pushed.FEventTime = QDateTime::currentDateTime().addSecs(-1);
  c.AppendPushedMessages({pushed, pushed});
  ASSERT_EQ(w.NewEventCount(), 2);
  ASSERT_EQ(w.lbNewEvents->text(), QStringLiteral("2"));
  qtvcl::MessageBus::Send(&w, VELM_ADMIN_DISPATH_RECONNECT, 0, 0);
  EXPECT_EQ(w.NewEventCount(), 0);
  EXPECT_EQ(w.lbNewEvents->text(), QStringLiteral("0"));

  // A click on the interval text opens the filter dialog with the current interval.
  int shownDays = -1;
  DialogRunner::ClearScript();
  DialogRunner::PushScript([&](QDialog* d) {
    auto* f = qobject_cast<TdlgSyslogFilter*>(d);
    if (!f) return int(QDialog::Rejected);
    shownDays = f->edDays->text().toInt();
    return int(QDialog::Rejected);
  });
  QTest::mouseClick(w.lbInterval, Qt::LeftButton);
  EXPECT_EQ(shownDays, 5);
  EXPECT_EQ(DialogRunner::PendingAnswers(), 0);

  // "Clear LED" reaches the system, without a question.
  DialogRunner::ClearScript();
  const std::int64_t cleared = system.sim->control().count("led_clear");
  QTest::mouseClick(w.btnClearLED, Qt::LeftButton);
  EXPECT_EQ(system.sim->control().count("led_clear"), cleared + 1);
  EXPECT_TRUE(DialogRunner::Asked().isEmpty()) << DialogRunner::Asked().join(QLatin1Char('|')).toStdString();

  SetIgnoreLostConnection(true);
  struct Restore {
    Sim_Fixture& system;
    ~Restore() {
      system.sim->model().clear_faults();
      SetIgnoreLostConnection(false);
    }
  } restore{system};
  // The system-time request fails: the stored difference stands in for the measured one.
  system.sim->model().add_fault({IPC_SC::System_Management::call_Get_system_time, SF_ERROR_REPLY, 3});
  qtvcl::MessageBus::Send(&w, 2352, 0, 0);
  EXPECT_EQ(w.Shift(), qint64(std::llround(storedDifference * 86400.0)));
  EXPECT_EQ(g->Columns()->Items(1)->Caption(), QStringLiteral("Velm Date"));
  EXPECT_FALSE(Globals().VelmConnected);
  EXPECT_TRUE(DialogRunner::Asked().isEmpty()) << DialogRunner::Asked().join(QLatin1Char('|')).toStdString();
  // "Clear LED" without the link: nothing reaches the system, the window stays.
  QTest::mouseClick(w.btnClearLED, Qt::LeftButton);
  EXPECT_EQ(system.sim->control().count("led_clear"), cleared + 1);
  EXPECT_TRUE(DialogRunner::Asked().isEmpty()) << DialogRunner::Asked().join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(w.isVisible());
  w.close();
}

TEST(SyslogFilterDialog, RulesOfTheTimeFrame) {
  TdlgSyslogFilter dlg;
  TSyslogInterval i;
  i.FIntervalType = tstLastDays;
  i.FLastDays = 5;
  i.FStartDate = QDateTime::currentDateTime().addDays(-2);
  i.FEndDate = QDateTime::currentDateTime().addDays(-1);
  dlg.SetFilter(i);
  EXPECT_FALSE(dlg.btnOK->isEnabled());  // nothing changed
  dlg.rbTimeFrame->setChecked(true);
  EXPECT_TRUE(dlg.Hint().isEmpty());
  EXPECT_TRUE(dlg.btnOK->isEnabled());
  // An end in the future: only the To pickers are marked.
  dlg.dtToDate->setDate(QDate::currentDate().addDays(2));
  EXPECT_EQ(dlg.Hint(), QStringLiteral("\"To\" date is in the future"));
  EXPECT_FALSE(dlg.btnOK->isEnabled());
  EXPECT_FALSE(dlg.dtToDate->styleSheet().isEmpty());
  EXPECT_TRUE(dlg.dtFromDate->styleSheet().isEmpty());
  // From after To: all four.
  dlg.dtToDate->setDate(QDate::currentDate().addDays(-3));
  EXPECT_EQ(dlg.Hint(), QStringLiteral("\"To\" date is earlier than \"From\" date"));
  EXPECT_FALSE(dlg.dtFromDate->styleSheet().isEmpty());
  // A days text that is no number reads as 5.
  dlg.rbLastDays->setChecked(true);
  dlg.edDays->setText(QStringLiteral("abc"));
  TSyslogInterval out;
  dlg.GetFilter(out);
  EXPECT_EQ(out.FIntervalType, tstLastDays);
  EXPECT_EQ(out.FLastDays, 5);
}

#ifdef VELMADMIN
// The device plug-ins beside the program, loaded as the program loads them: "More Details" lists
// each with its version, build date and build host (the host column shown by Ctrl+I).
TEST_F(ToolWindows, AboutListsTheLoadedPluginsWithTheirBuildDateAndHost) {
  LoadDevicePlugins(QFileInfo(QStringLiteral(VELMADMIN)).absolutePath() + QStringLiteral("/DevicePlugins"));
  struct Unload {
    ~Unload() { UnloadDevicePlugins(); }
  } unload;
  QStringList names;
  for (const QString& f : LoadedDevicePluginFiles()) names << QFileInfo(f).fileName();
  ASSERT_FALSE(names.isEmpty());
  {
    TfrmAboutBox w;
    w.show();
    QTest::mouseClick(w.btnDetails, Qt::LeftButton);
    ASSERT_TRUE(w.DetailsShown());
    const QRegularExpression date(QStringLiteral("^\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2}$"));
    QStringList listed;
    for (int r = 0; r < w.sgSoftware->rowCount(); ++r) {
      const QString name = w.sgSoftware->item(r, 0)->text();
      if (!names.contains(name)) continue;
      listed << name;
      SCOPED_TRACE(name.toStdString());
      EXPECT_FALSE(w.sgSoftware->item(r, 1)->text().isEmpty());
      EXPECT_TRUE(date.match(w.sgSoftware->item(r, 3)->text()).hasMatch()) << w.sgSoftware->item(r, 3)->text().toStdString();
      EXPECT_FALSE(w.sgSoftware->item(r, 4)->text().isEmpty());
    }
    EXPECT_EQ(listed, names);
    // The host column shows on Ctrl+I.
    EXPECT_TRUE(w.sgSoftware->isColumnHidden(4));
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(&w, Qt::Key_I, Qt::ControlModifier);
    EXPECT_FALSE(w.sgSoftware->isColumnHidden(4));
  }
}
#endif

TEST_F(ToolWindows, AboutLanguagePacksAndTheVirtualModel) {
  system.sim->queries().add_tts_language(666, "xx-XX", "Internal voice");
  system.sim->queries().add_tts_language(7, "fr-FR", "French", 4);  // built for another version
  {
    TfrmAboutBox w;
    w.btnDetails->click();
    if (ThisModelSupportsLanguagePacks()) {
      ASSERT_GT(w.sgLanguage->rowCount(), 0);
      bool french = false;
      for (int r = 0; r < w.sgLanguage->rowCount(); ++r) {
        EXPECT_NE(w.sgLanguage->item(r, 0)->text(), QStringLiteral("Internal voice"));
        french = french || w.sgLanguage->item(r, 0)->text() == QLatin1String("French");
        // A pack built for another version than the library's is red.
        const bool other = w.sgLanguage->item(r, 0)->data(Qt::UserRole).toInt() != ADLL_Get_TTS_LangPack_Version();
        EXPECT_EQ(w.sgLanguage->item(r, 0)->foreground().color() == QColor(Qt::red), other);
        // Only the French pack is of another version; the system's numbers read as numbers.
        EXPECT_EQ(other, w.sgLanguage->item(r, 0)->text() == QLatin1String("French"));
      }
      EXPECT_TRUE(french);
    }
  }
  // The virtual model has no hardware of its own: no Hardware tab.
  disconnect_from_velm();
  FreeGlobalClasses();
  ASSERT_TRUE(system.sim->configure("system_type", "8"));
  ASSERT_TRUE(central_test::login_and_load(QStringLiteral("127.0.0.233"), QLatin1String(kToolsPassword)));
  ASSERT_EQ(GetSystemType(), 8);
  TfrmAboutBox v;
  EXPECT_FALSE(tabTexts(v.pcDetails).contains(QStringLiteral("&Hardware")));
  EXPECT_EQ(tabTexts(v.pcDetails).value(0), QStringLiteral("&Software"));
}

TEST_F(ToolWindows, Pictures) {
  TfrmPhoneLookup w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  w.setFixedSize(460, 360);
  w.show();
  screenpicture::Settle(300);
  screenpicture::Compare(w.grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("phone-numbers"));
  w.hide();
  {
    Globals().CurrLogUsrAdminProfile.Rights.fill(aatYes);
    TfrmHolidays h;
    h.setAttribute(Qt::WA_DeleteOnClose, false);
    scriptHoliday(QStringLiteral("Founders Day"), QDate(2027, 3, 14));
    h.FrameHolidays->aAdd->trigger();
    h.setFixedSize(460, 320);
    h.show();
    screenpicture::Settle(300);
    screenpicture::Compare(h.grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("holidays"));
    h.hide();
    DialogRunner::PushAnswer(QMessageBox::Yes);
  }
  {
    system.sim->log_server().set_sip_statistics(sipStats(4, 1, 1700000000u));
    TfrmSIPMonitor m;
    m.setAttribute(Qt::WA_DeleteOnClose, false);
    m.lbLastCleared->setText(QStringLiteral("11/14/23 10:13 PM"));  // a fixed text for the picture
    m.lbElapsed->setText(SIPMonitorElapsedText(86400 + 7384));
    m.show();
    screenpicture::Settle(300);
    screenpicture::Compare(m.grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("sip-monitor"));
    m.hide();
  }
  {
    TfrmAboutBox a;
    a.lbVersion->setText(QStringLiteral("Version 2.5.31"));  // fixed texts for the picture
    a.btnDetails->click();
    for (int r = 0; r < a.sgSoftware->rowCount(); ++r)
      for (int c = 1; c < 5; ++c) a.sgSoftware->item(r, c)->setText(QStringLiteral("-"));
    a.pcDetails->setCurrentWidget(a.tsSoftware);
    a.setFixedSize(760, 360);
    a.show();
    screenpicture::Settle(300);
    screenpicture::Compare(a.grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("about"));
    a.hide();
  }
  {
    TdlgPSQLUpgradeConfirm u;
    u.SetCurrentVersion(QStringLiteral("3.51.12"));
    u.SetNewVersion(QStringLiteral("5.3.14"));
    u.setFixedSize(520, 150);
    u.show();
    screenpicture::Settle(300);
    screenpicture::Compare(u.grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("driver-upgrade"));
    u.hide();
  }
  {
    TdlgSyslogFilter f;
    TSyslogInterval i;
    i.FStartDate = QDateTime(QDate(2026, 12, 1), QTime(8, 0, 0));
    i.FEndDate = QDateTime(QDate(2026, 12, 2), QTime(17, 30, 0));
    f.SetFilter(i);
    f.setFixedSize(420, 210);
    f.show();
    screenpicture::Settle(300);
    screenpicture::Compare(f.grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("syslog-filter"));
    f.hide();
  }
  {
    TdlgChangeLogin d;
    d.setFixedSize(360, 130);
    d.show();
    screenpicture::Settle(300);
    screenpicture::Compare(d.grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("change-login"));
    d.hide();
  }
}

// ---- last: a lost link leaves the program's connection-lost handling behind -----------------

class ToolWindowsLinkLost : public ToolWindows {};

// One test: the connection-lost handling a broken link starts would outlive it into the next.
TEST_F(ToolWindowsLinkLost, LoginAndChangeLoginWithTheSystemUnreachable) {
  ASSERT_TRUE(system.sim->login().add_admin("second", "Second-Pw1"));
  ASSERT_TRUE(system.sim->configure("faults", "reset:0x10010001"));
  // The program's login whose link breaks during the call: no communication, not a wrong name or
  // password.
  {
    QString error;
    bool again = true;
    TProblemCause cause = pc_LogonId;
    EXPECT_FALSE(login_user(QStringLiteral("second"), QStringLiteral("Second-Pw1"), error, again, cause));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Unable to establish communication with the Velm system.")))
        << error.toStdString();
    EXPECT_EQ(cause, pc_URL);
    EXPECT_FALSE(again);
  }
  // The Change Login dialog likewise, twice; the administrator logged in before stays.
  const QString before = Globals().CurrAdminLogin;
  TdlgChangeLogin dlg;
  dlg.cbUserName->setEditText(QStringLiteral("second"));
  dlg.edPassword->setText(QStringLiteral("Second-Pw1"));
  dlg.btnOKClick();
  EXPECT_TRUE(askedContains(QStringLiteral("Unable to establish communication with the Velm system.")))
      << DialogRunner::Asked().join(QLatin1Char('|')).toStdString();
  EXPECT_NE(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(Globals().CurrAdminLogin, before);
  EXPECT_TRUE(Globals().CurrLogUsrAdminProfile.Valid);
  ASSERT_TRUE(system.sim->configure("faults", ""));
  // Once more with the link gone: still no communication, not a wrong name or password.
  DialogRunner::ClearScript();
  dlg.btnOKClick();
  EXPECT_TRUE(askedContains(QStringLiteral("Unable to establish communication with the Velm system.")))
      << DialogRunner::Asked().join(QLatin1Char('|')).toStdString();
  EXPECT_FALSE(askedContains(QStringLiteral("The user name or password you have entered is incorrect")));
  EXPECT_NE(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(Globals().CurrAdminLogin, before);
}

}  // namespace
