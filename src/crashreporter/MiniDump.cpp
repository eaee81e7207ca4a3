/*
 * Writes a process's core dump into one process-wide folder, under a name built from the kernel
 * version and the clock. setDumpFolder has to run first: while the folder is empty, pruning and
 * writing both return without touching the disk. A write prunes old dumps, creates the file and
 * hands its descriptor to writeCoreDump.
 */
#include "MiniDump.h"

#include "dump/CoreDump.h"
#include "qtvcl/Clock.h"

#include <fcntl.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include <climits>
#include <cstdio>

namespace crashrep {

namespace {
QString& folderState() {
  static QString folder;
  return folder;
}
}  // namespace

void setDumpFolder(const QString& folder) {
  QString f = folder;
  // An empty folder stays empty, since adding the slash would turn "not set" into the root folder;
  // "dumps" becomes "dumps/".
  if (!f.isEmpty() && !f.endsWith(QLatin1Char('/')) && !f.endsWith(QLatin1Char('\\'))) f += QLatin1Char('/');
  folderState() = f;
}

QString dumpFolder() { return folderState(); }

QString dumpFileName(const QString& namePrefix, const QString& suffix) {
  int major = 0, minor = 0, build = 0;
  utsname u{};
  // sscanf stops at the first mismatch, so "6.8.0-45-generic" gives 6, 8 and 0, and numbers it
  // does not reach stay 0.
  if (::uname(&u) == 0) std::sscanf(u.release, "%d.%d.%d", &major, &minor, &build);
  const QDateTime now = qtvcl::Clock::Current().Now();
  const QDate d = now.date();
  const QTime t = now.time();
  char name[512];
  std::snprintf(name, sizeof name, "%s_%d.%d.%d_%04u_%02u_%02u-%02u_%02u_%02u_%03u_%s.dmp",
                namePrefix.toUtf8().constData(), major, minor, build, unsigned(d.year()), unsigned(d.month()),
                unsigned(d.day()), unsigned(t.hour()), unsigned(t.minute()), unsigned(t.second()), unsigned(t.msec()),
                suffix.toUtf8().constData());
  return QString::fromUtf8(name);
}

void pruneDumpFolder() {
  const QString folder = dumpFolder();
  // QDir takes an empty path as the current directory, whose *.dmp files would then be deleted.
  if (folder.isEmpty()) return;
  QDir dir(folder);
  const QFileInfoList files =
      dir.entryInfoList({QStringLiteral("*.dmp")}, QDir::Files | QDir::NoSymLinks, QDir::Time);  // newest first
  // With 33 dumps, indices 30 to 32 are the oldest and are removed.
  for (int i = kDumpsKept; i < files.size(); ++i) QFile::remove(files[i].absoluteFilePath());
}

QString writeMiniDump(const QString& suffix, int pid, const QString& namePrefix) {
  // Without a folder no dump is written: the root folder is nobody's dump folder.
  if (dumpFolder().isEmpty()) return {};
  pruneDumpFolder();
  const QString path = dumpFolder() + dumpFileName(namePrefix, suffix);
  const QByteArray native = QFile::encodeName(path);
  if (native.size() >= PATH_MAX) return {};
  const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return {};
  const CoreDumpResult r = writeCoreDump(pid, fd);
  ::fsync(fd);
  ::close(fd);
  // A process that cannot be read leaves no empty dump behind.
  if (!r.ok && r.threads == 0) {
    QFile::remove(path);
    return {};
  }
  // A dump that failed after some threads were read is kept, and its path is returned.
  return path;
}

}  // namespace crashrep
