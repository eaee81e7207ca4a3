// Backup and restore throughput over loopback: 64 MiB in eight files of the system's file areas
// backed up to the workstation in portions and restored from there (velmsim on 127.0.0.245),
// beside copying the same files with cp. Bytes per second are the files' bytes.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>
#include <random>

#include "BackupDefs.h"
#include "BackupThread.h"
#include "CoreLogin.h"
#include "core/Login.h"
#include "core/VelmConnection.h"
#include "esl/ESL_Object_Manager.h"
#include "sim/Sim_Files.h"
#include "sim/Sim_Fixture.h"
#include "sim/Velmsim.h"
#include "uilib/UTC_Mode.h"
#include "uilib/VelmUILibA.h"
#include "velmnet/SSL_Socket.h"
#include "velmnet/Sockets.h"
#include "velmnet/VelmN_Tunnel.h"
#include "AdminBenchMain.h"

namespace {

// Measures how fast a set of generated files is backed up from the simulated server, restored to
// it, and copied by plain cp. Each benchmark creates its own BenchSystem, which starts the server,
// writes the files straight into one of its area folders and logs in. BackupOnce runs one whole
// backup session and also supplies the folder that the restore benchmark reads from. Clearing away
// copies between iterations is kept out of the times.
constexpr const char* kPassword = "Maintenance-Bench-Pw1";
constexpr int kFiles = 8;
// 8,388,608 bytes; eight such files make 67,108,864.
constexpr qint64 kFileBytes = 8 << 20;
constexpr std::int32_t kLogArea = 10;

struct BenchSystem {
  BenchSystem() {
    Velmsim_Options o;
    o.address = 0x7F0000F5u;  // 127.0.0.245
    o.admin_password = kPassword;
    fixture = std::make_unique<Sim_Fixture>(o);
    area = QString::fromStdString(fixture->sim->files().area_folder(Sim_Files::kFileManager, kLogArea));
    QDir().mkpath(area);
    // The fixed seed repeats the same bytes in every benchmark. The generator runs on from file to
    // file, so the files differ from one another.
    std::mt19937_64 rnd(7);
    QByteArray data(kFileBytes, Qt::Uninitialized);
    for (int f = 0; f < kFiles; ++f) {
      // Fills the uninitialized buffer 8 bytes at a time. The size is a multiple of 8, so
      // 1,048,576 steps leave no byte unset.
      for (qint64 i = 0; i + 8 <= kFileBytes; i += 8) {
        const std::uint64_t v = rnd();
        std::memcpy(data.data() + i, &v, 8);
      }
      QFile out(area + QStringLiteral("/bench-%1.bin").arg(f));
      if (out.open(QIODevice::WriteOnly)) out.write(data);
    }
    ok = CoreLogin(QString::fromStdString(fixture->address()), QStringLiteral("admin"), QLatin1String(kPassword));
  }
  // The destructor body runs before the members are destroyed, so the connection is closed while
  // the fixture still exists.
  ~BenchSystem() { disconnect_from_velm(); }
  std::unique_ptr<Sim_Fixture> fixture;
  QString area;
  bool ok = false;
};

// One backup of the file areas into `dest`; the folder it made, empty on failure.
QString BackupOnce(BackupDefs::TBackupManager& m, const QString& dest) {
  QStringList files;
  int session = 0;
  // A nonzero result means that no session was opened, so there is none to end. On success the
  // call has filled in the file list and the session number.
  if (m.StartBackupToClient(QStringLiteral("files"), files, session) != 0) return QString();
  BackupThread::TBackupThread t(session, files, dest, QStringLiteral("127.0.0.245"));
  t.start();
  // Has to come before wait(), which blocks this thread until the backup thread has finished.
  t.FilesReady();
  t.wait();
  // The session is ended before the thread's result is looked at, so a failed transfer closes it
  // too.
  m.EndBackupToClient(session);
  return t.ReturnValue() == 0 ? t.BackupDir() : QString();
}

void BM_BackupToPc(benchmark::State& state) {
  BenchSystem sys;
  if (!sys.ok) {
    state.SkipWithError("login failed");
    return;
  }
  BackupDefs::TBackupManager m;
  QTemporaryDir dest;
  for (auto _ : state) {
    const QString folder = BackupOnce(m, dest.path());
    if (folder.isEmpty()) {
      state.SkipWithError("backup failed");
      break;
    }
    state.PauseTiming();
    // Removed while the clock is stopped, so that copies do not pile up in dest from one iteration
    // to the next.
    QDir(folder).removeRecursively();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * kFiles * kFileBytes);
}
BENCHMARK(BM_BackupToPc)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RestoreFromPc(benchmark::State& state) {
  BenchSystem sys;
  if (!sys.ok) {
    state.SkipWithError("login failed");
    return;
  }
  BackupDefs::TBackupManager m;
  QTemporaryDir dest;
  // One untimed backup provides the source for all the restores; without it there is nothing to
  // measure.
  const QString folder = BackupOnce(m, dest.path());
  if (folder.isEmpty()) {
    state.SkipWithError("backup failed");
    return;
  }
  for (auto _ : state) {
    QStringList files;
    int session = 0;
    if (m.StartRestoreFromClient(QStringLiteral("files"), files, session) != 0) {
      state.SkipWithError("restore refused");
      break;
    }
    BackupThread::TRestoreThread t(session, files, folder);
    t.start();
    t.wait();
    // EndRestoreFromClient stands first because || stops at the first true operand: the other way
    // round, a failed thread would leave the session open.
    if (m.EndRestoreFromClient(session) != 0 || t.ReturnValue() != 0) {
      state.SkipWithError("restore failed");
      break;
    }
  }
  // Three iterations come to 201,326,592 bytes.
  state.SetBytesProcessed(state.iterations() * kFiles * kFileBytes);
}
BENCHMARK(BM_RestoreFromPc)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CpSameFiles(benchmark::State& state) {
  BenchSystem sys;
  QTemporaryDir dest;
  for (auto _ : state) {
    const QString to = dest.filePath(QStringLiteral("copy"));
    // The target must not exist yet: cp -r would put the area inside an existing folder instead of
    // creating it under that name. The removal below sees to that for the next iteration.
    if (QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-r"), sys.area, to}) != 0) {
      state.SkipWithError("cp failed");
      break;
    }
    state.PauseTiming();
    QDir(to).removeRecursively();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * kFiles * kFileBytes);
}
BENCHMARK(BM_CpSameFiles)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// No cleanup is passed along, since each BenchSystem disconnects and stops its server when its
// benchmark returns.
int main(int argc, char** argv) { return RunAdminBenchmarks(argc, argv, "bench_admin_maintenance"); }
