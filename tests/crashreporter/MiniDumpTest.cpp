// Dumps of running processes: gdb opens them and finds the threads' functions; names, rights
// and pruning of the dump folder.
#include "CrashTestSupport.h"
#include "MiniDump.h"
#include "qtvcl/Clock.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

using namespace crashrep;

namespace {
// A process of the test agent looping in spin_here().
class Spinner {
public:
  Spinner() {
    m_pid = ::fork();
    if (m_pid == 0) {
      ::execl(VELM_TEST_AGENT, VELM_TEST_AGENT, "spin", nullptr);
      ::_exit(127);
    }
    QThread::msleep(300);  // let it reach its loop
  }
  ~Spinner() {
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
  }
  int pid() const { return m_pid; }

private:
  int m_pid;
};
}  // namespace

TEST(MiniDump, GdbOpensTheDumpAndShowsWhereTheProcessWas) {
  Spinner spinner;
  const QString folder = crtest::makeFolder("dumps-gdb");
  setDumpFolder(folder);
  const QString path = writeMiniDump("hg", spinner.pid(), QString());
  ASSERT_FALSE(path.isEmpty());
  EXPECT_TRUE(path.endsWith("_hg.dmp"));
  struct stat st{};
  ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The process goes on after the dump.
  EXPECT_EQ(::kill(spinner.pid(), 0), 0);
  char state = 0;
  {
    QFile stat(QString("/proc/%1/stat").arg(spinner.pid()));
    ASSERT_TRUE(stat.open(QIODevice::ReadOnly));
    const QByteArray s = stat.readAll();
    state = s.at(s.lastIndexOf(')') + 2);
  }
  EXPECT_NE(state, 't');

  const QString bt = crtest::gdbBacktrace(VELM_TEST_AGENT, path);
  EXPECT_TRUE(bt.contains("spin_here")) << bt.toStdString();
  EXPECT_TRUE(bt.contains("main")) << bt.toStdString();
  EXPECT_FALSE(bt.contains("is not a core dump")) << bt.toStdString();
}

TEST(MiniDump, AProcessThatCannotBeReadLeavesNoFile) {
  const QString folder = crtest::makeFolder("dumps-none");
  setDumpFolder(folder);
  EXPECT_TRUE(writeMiniDump("hg", 0x7ffffff0, QString()).isEmpty());
  EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
}

TEST(MiniDump, FolderSeparatorAndNameFollowTheClock) {
  setDumpFolder("/x/y");
  EXPECT_EQ(dumpFolder(), "/x/y/");
  setDumpFolder("/x/y/");
  EXPECT_EQ(dumpFolder(), "/x/y/");
  setDumpFolder("C:\\logs\\");
  EXPECT_EQ(dumpFolder(), "C:\\logs\\");
  // No folder: no dump, never one in the root folder.
  setDumpFolder("");
  EXPECT_TRUE(writeMiniDump("hg", ::getpid(), QString()).isEmpty());

  qtvcl::ManualClock clock(QDateTime(QDate(2014, 2, 3), QTime(9, 5, 7, 42)));
  qtvcl::Clock::Install(&clock);
  const QString name = dumpFileName("", "hg");
  qtvcl::Clock::Install(nullptr);
  EXPECT_TRUE(QRegularExpression(R"(^_\d+\.\d+\.\d+_2014_02_03-09_05_07_042_hg\.dmp$)").match(name).hasMatch())
      << name.toStdString();
}

TEST(MiniDump, PruningKeepsTheNewestThirtyDumpsAndTheAgentsOtherFiles) {
  const QString folder = crtest::makeFolder("dumps-prune");
  const QDateTime base = QDateTime::currentDateTime().addDays(-1);
  for (int i = 0; i < 35; ++i) {
    QFile f(QString("%1/old%2.dmp").arg(folder).arg(i, 2, 10, QChar('0')));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.setFileTime(base.addSecs(i), QFileDevice::FileModificationTime);
  }
  QFile log(folder + "/agent.log");
  ASSERT_TRUE(log.open(QIODevice::WriteOnly));
  log.close();
  setDumpFolder(folder);
  pruneDumpFolder();
  const QStringList left = QDir(folder).entryList({"*.dmp"}, QDir::Files, QDir::Name);
  ASSERT_EQ(left.size(), kDumpsKept);
  EXPECT_EQ(left.first(), "old05.dmp");  // the five oldest went
  EXPECT_TRUE(QFile::exists(folder + "/agent.log"));
}
