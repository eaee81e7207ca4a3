#include "ExceptionDumps.h"

#include "common/FileVersionInfo.h"
#include "common/Tools.h"
#include "core/CrashRegistration.h"
#include "core/VelmExceptions.h"

#define SC_IsConsolePort SC_IsConsolePort_OfTheLibrary
#include "uilib/control/ControlExports.h"
#undef SC_IsConsolePort

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>

#include <dirent.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <typeinfo>

namespace exception_dumps {

namespace {

const QString kDivider(70, QLatin1Char('-'));
// The time of the last dump, one for the whole program (exceptions and signals): seconds since
// the epoch, 0 before the first.
std::atomic<long> g_lastDumpSecs{0};

}  // namespace

QString DumpFolder() {
  const QString folder = GetVelmLocalAppTempFolder() + QStringLiteral("dumps");
  if (!QFileInfo(folder).isDir()) {
    if (!QDir().mkpath(folder)) return QString();
    ::chmod(QFile::encodeName(folder).constData(), 0700);
  }
  return folder;
}

QString DumpFileName(const QString& folder, const QDateTime& localTime) {
  return folder + QStringLiteral("/aui.") + localTime.toString(QStringLiteral("yyyyMMdd.hhmmss")) +
         QStringLiteral(".dump");
}

bool IsDumpFileName(const QString& name) {
  static const QRegularExpression re{QLatin1String(kNamePattern)};
  return re.match(name).hasMatch();
}

bool DumpDue(const QDateTime& last, const QDateTime& now) {
  if (!last.isValid()) return true;
  return last.secsTo(now) / 60 >= kMinMinutesBetweenDumps;
}

void PruneDumps(const QString& folder) {
  QStringList files;
  const QDir dir(folder);
  for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
    if (IsDumpFileName(name)) files.append(dir.filePath(name));
  files.sort();
  while (files.size() >= kMaxDumps) QFile::remove(files.takeFirst());
}

QString CallStackText(const std::vector<TErrorStack>& errors) {
  QString text;
  for (const TErrorStack& e : errors) {
    if (!text.isEmpty()) text += QStringLiteral("\r\n");
    text += e.Message;
    if (e.Message.isEmpty() || e.Message.back().unicode() > u'.') text += QLatin1Char('.');
    if (!e.Stack.isEmpty()) {
      if (!text.isEmpty()) text += QStringLiteral("\r\n\r\n");
      text += e.Stack + QStringLiteral("\r\n");
    }
  }
  return text;
}

QStringList DumpLines(const QString& error, const QDateTime& time, const TDumpSystemInfo& info,
                      const QString& callStack) {
  QStringList lines;
  lines << kDivider << QStringLiteral("Error: ") + error
        << QStringLiteral("Time: ") + time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) << kDivider
        << QStringLiteral("Velm version: ") + info.Version
        << (info.Serial.isEmpty() ? QStringLiteral("Serial No: Unknown") : QStringLiteral("Serial No: ") + info.Serial)
        << kDivider << QStringLiteral("OS: ") + info.OS << QStringLiteral("CPU: ") + info.CPU << kDivider;
  QString stack = callStack;
  stack.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  if (stack.endsWith(QLatin1Char('\n'))) stack.chop(1);
  lines << stack.split(QLatin1Char('\n'));
  return lines;
}

namespace {

// One frame as text; uses only a caller's buffer (also from the signal handler).
int FormatFrame(char* out, std::size_t size, void* address) {
  Dl_info info{};
  const char* module = "?";
  const char* symbol = "?";
  std::uintptr_t moduleOffset = 0, symbolOffset = 0;
  if (::dladdr(address, &info) != 0) {
    if (info.dli_fname && info.dli_fname[0]) {
      module = info.dli_fname;
      if (const char* slash = std::strrchr(module, '/')) module = slash + 1;
    }
    moduleOffset = std::uintptr_t(address) - std::uintptr_t(info.dli_fbase);
    if (info.dli_sname) {
      symbol = info.dli_sname;
      symbolOffset = std::uintptr_t(address) - std::uintptr_t(info.dli_saddr);
    }
  }
  return std::snprintf(out, size, "[%016lx] %s + 0x%lx (%s + 0x%lx)", (unsigned long)std::uintptr_t(address), module,
                       (unsigned long)moduleOffset, symbol, (unsigned long)symbolOffset);
}

}  // namespace

QString StackText(const std::vector<void*>& frames, int skip) {
  QStringList lines;
  char line[1024];
  for (std::size_t i = std::size_t(std::max(0, skip)); i < frames.size(); ++i) {
    FormatFrame(line, sizeof line, frames[i]);
    lines << QString::fromLocal8Bit(line);
  }
  return lines.join(QStringLiteral("\r\n"));
}

QString CurrentStack(int skip) {
  void* frames[64];
  const int n = ::backtrace(frames, 64);
  return StackText(std::vector<void*>(frames, frames + n), skip + 1);  // frame 0 is this function
}

// ---- stacks where errors are raised -------------------------------------------------------------

namespace {

// The stacks of the most recent throws, by the address of the thrown object. Every throw of the
// program's code passes through the hook below (the link wraps __cxa_throw), so a slot found for
// an error's address belongs to its latest throw.
constexpr int kThrowFrames = 48;
struct TThrowStack {
  const void* Object = nullptr;
  int Count = 0;
  void* Frames[kThrowFrames] = {};
};
constexpr int kThrowSlots = 32;
std::mutex g_throwLock;
TThrowStack g_throws[kThrowSlots];
int g_nextThrow = 0;

// `frames` from the hook; the stack kept starts at `thrower`, the hook's return address (the
// unwinder's own frames before it, an interceptor's included, are left out).
void RecordThrow(const void* object, void* const* frames, int n, const void* thrower) {
  for (int i = 0; i < n; ++i)
    if (frames[i] == thrower) {
      frames += i;
      n -= i;
      break;
    }
  std::lock_guard<std::mutex> lock(g_throwLock);
  TThrowStack& slot = g_throws[g_nextThrow];
  g_nextThrow = (g_nextThrow + 1) % kThrowSlots;
  slot.Object = object;
  slot.Count = n;
  std::memcpy(slot.Frames, frames, sizeof(void*) * std::size_t(std::max(0, n)));
}

}  // namespace

bool ThrowFrames(const void* object, std::vector<void*>& frames) {
  std::lock_guard<std::mutex> lock(g_throwLock);
  for (int k = 1; k <= kThrowSlots; ++k) {
    const TThrowStack& slot = g_throws[(g_nextThrow - k + kThrowSlots) % kThrowSlots];
    if (slot.Object != object || !object) continue;
    frames.assign(slot.Frames, slot.Frames + slot.Count);
    return true;
  }
  return false;
}

QString RaisedStack(const void* object) {
  std::vector<void*> frames;
  if (!ThrowFrames(object, frames)) return {};
  return StackText(frames, 0);
}

std::vector<TErrorStack> ErrorStacks(std::exception_ptr error) {
  std::vector<TErrorStack> out;
  while (error) {
    std::exception_ptr inner;
    const auto innerOf = [&inner](const std::exception& e) {
      if (const auto* nested = dynamic_cast<const std::nested_exception*>(&e)) inner = nested->nested_ptr();
    };
    try {
      std::rethrow_exception(error);
    } catch (const EVelmError& e) {
      out.push_back({e.Message(), RaisedStack(&e)});
      innerOf(e);
    } catch (const std::exception& e) {
      out.push_back({QString::fromLocal8Bit(e.what()), RaisedStack(&e)});
      innerOf(e);
    } catch (...) {
      out.push_back({QStringLiteral("Unknown error"), QString()});
    }
    error = inner;
  }
  return out;
}

}  // namespace exception_dumps

// Every throw of the code linked with this unit comes here first (the link's --wrap=__cxa_throw):
// the stack is taken where the error is raised, then the run-time throws as usual.
extern "C" [[noreturn]] void __real___cxa_throw(void* object, std::type_info* type, void (*destroy)(void*));
extern "C" [[noreturn]] void __wrap___cxa_throw(void* object, std::type_info* type, void (*destroy)(void*)) {
  void* frames[exception_dumps::kThrowFrames];
  exception_dumps::RecordThrow(object, frames, ::backtrace(frames, exception_dumps::kThrowFrames),
                               __builtin_return_address(0));
  __real___cxa_throw(object, type, destroy);
}

namespace exception_dumps {

TDumpSystemInfo& SystemInfo() {
  static TDumpSystemInfo info;
  return info;
}

namespace {

QString CpuName() {
  QFile f(QStringLiteral("/proc/cpuinfo"));
  if (f.open(QIODevice::ReadOnly))
    for (const QByteArray& line : f.readAll().split('\n'))
      if (line.startsWith("model name")) return QString::fromLatin1(line.mid(line.indexOf(':') + 1)).trimmed();
  return QSysInfo::currentCpuArchitecture();
}

}  // namespace

void RefreshSystemInfo(bool readSerial) {
  TDumpSystemInfo& info = SystemInfo();
  info.Version = GetProductVersion2();
  info.OS = QSysInfo::prettyProductName() + QStringLiteral(" (") + QSysInfo::kernelType() + QLatin1Char(' ') +
            QSysInfo::kernelVersion() + QLatin1Char(')');
  info.CPU = CpuName();
  if (!readSerial) return;
  IPC_SC::t_board_list list{};
  try {
    SC_GetHwdInfoList(&list);
    // The records are packed: the text pointer is read by value.
    const char* serial = nullptr;
    if (list.items.len > 0) serial = list.items.val[0].info.serial_number;
    info.Serial = serial ? QString::fromLocal8Bit(serial) : QString();
  } catch (const EVelmDllException&) {
    // The serial number stays as it was (unknown before any answer).
  }
  IPC_SC::t_board_list_Free(&list);
}

QString DumpDebugInfoToFile(const QString& error, const QString& callStack, const QDateTime& now) {
  const QString folder = DumpFolder();
  if (folder.isEmpty()) return {};
  PruneDumps(folder);
  const QString path = DumpFileName(folder, now);
  const QByteArray text =
      DumpLines(error, now, SystemInfo(), callStack).join(QStringLiteral("\r\n")).toLocal8Bit() + "\r\n";
  const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return {};
  ::fchmod(fd, 0600);
  bool ok = true;
  for (qsizetype done = 0; ok && done < text.size();) {
    const ssize_t w = ::write(fd, text.constData() + done, size_t(text.size() - done));
    if (w < 0 && errno == EINTR) continue;
    ok = w > 0;
    done += w > 0 ? w : 0;
  }
  ::close(fd);
  return ok ? path : QString();
}

void DumpAndNotify(const QString& message, std::exception_ptr error) {
  const QDateTime now = QDateTime::currentDateTime();
  const long last = g_lastDumpSecs.load();
  if (!DumpDue(last ? QDateTime::fromSecsSinceEpoch(last) : QDateTime(), now)) return;
  g_lastDumpSecs.store(long(now.toSecsSinceEpoch()));
  if (SystemInfo().Version.isEmpty()) RefreshSystemInfo(false);
  std::vector<TErrorStack> errors = ErrorStacks(error);
  if (errors.empty()) errors.push_back({message, QString()});
  if (errors.front().Stack.isEmpty()) errors.front().Stack = CurrentStack(1);
  DumpDebugInfoToFile(message, CallStackText(errors), now);
}

void ResetLastDumpTime() { g_lastDumpSecs.store(0); }

// ---- fatal signals ---------------------------------------------------------------------------------

namespace {

constexpr int kDumpSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr std::size_t kSignalCount = sizeof kDumpSignals / sizeof kDumpSignals[0];

// Everything the handler needs, prepared beforehand: it touches no heap.
struct TSignalDumpState {
  char folder[4096] = {};
  char header[4096] = {};  // the lines from "Velm version:" to the divider before the stack
  long utcOffset = 0;      // seconds east of UTC when installed
  struct sigaction previous[kSignalCount] = {};
  bool installed = false;
};
TSignalDumpState g_signalState;
volatile sig_atomic_t g_inSignalDump = 0;

void AppendText(char* buf, std::size_t size, std::size_t& len, const char* text) {
  while (*text && len + 1 < size) buf[len++] = *text++;
  buf[len] = 0;
}

void AppendNumber(char* buf, std::size_t size, std::size_t& len, long value, int width) {
  char digits[24];
  int n = 0;
  unsigned long v = value < 0 ? 0 : (unsigned long)value;
  do {
    digits[n++] = char('0' + v % 10);
    v /= 10;
  } while (v && n < 20);
  while (n < width) digits[n++] = '0';
  while (n > 0 && len + 1 < size) buf[len++] = digits[--n];
  buf[len] = 0;
}

// Civil date of a day count since 1970-01-01.
void CivilFromDays(long z, long& y, unsigned& m, unsigned& d) {
  z += 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = unsigned(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = long(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
}

void WriteAll(int fd, const char* text, std::size_t len) {
  while (len > 0) {
    const ssize_t w = ::write(fd, text, len);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    text += w;
    len -= std::size_t(w);
  }
}

bool IsDumpName(const char* n) {
  // aui.yyyyMMdd.hhmmss.dump
  if (std::strlen(n) != 24 || std::strncmp(n, "aui.", 4) != 0 || std::strcmp(n + 19, ".dump") != 0 || n[12] != '.')
    return false;
  for (int i = 4; i < 19; ++i)
    if (i != 12 && (n[i] < '0' || n[i] > '9')) return false;
  return true;
}

// The pruning of PruneDumps on raw directory entries.
void PruneDumpsInHandler(int dirfd) {
  static char names[256][25];
  int count = 0;
  alignas(8) char buf[8192];
  for (;;) {
    const long n = ::syscall(SYS_getdents64, dirfd, buf, sizeof buf);
    if (n <= 0) break;
    for (long off = 0; off < n;) {
      const auto* d = reinterpret_cast<const struct dirent64*>(buf + off);
      off += d->d_reclen;
      if (count < 256 && IsDumpName(d->d_name)) std::memcpy(names[count++], d->d_name, 25);
    }
  }
  // Insertion sort: oldest first.
  for (int i = 1; i < count; ++i)
    for (int j = i; j > 0 && std::strcmp(names[j - 1], names[j]) > 0; --j) {
      char t[25];
      std::memcpy(t, names[j], 25);
      std::memcpy(names[j], names[j - 1], 25);
      std::memcpy(names[j - 1], t, 25);
    }
  for (int i = 0; count - i >= kMaxDumps; ++i) ::unlinkat(dirfd, names[i], 0);
}

const char* SignalName(int sig) {
  switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
  }
}

void WriteSignalDump(int sig, siginfo_t* info) {
  TSignalDumpState& s = g_signalState;
  const long now = long(::time(nullptr));
  const long last = g_lastDumpSecs.load();
  if (last != 0 && (now - last) / 60 < kMinMinutesBetweenDumps) return;
  g_lastDumpSecs.store(now);
  const int dirfd = ::open(s.folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirfd < 0) return;
  PruneDumpsInHandler(dirfd);
  // Local time from the offset taken when installed.
  const long local = now + s.utcOffset;
  long days = local / 86400, secs = local % 86400;
  if (secs < 0) {
    secs += 86400;
    --days;
  }
  long y = 0;
  unsigned mo = 0, d = 0;
  CivilFromDays(days, y, mo, d);
  char name[32];
  std::size_t nl = 0;
  AppendText(name, sizeof name, nl, "aui.");
  AppendNumber(name, sizeof name, nl, y, 4);
  AppendNumber(name, sizeof name, nl, long(mo), 2);
  AppendNumber(name, sizeof name, nl, long(d), 2);
  AppendText(name, sizeof name, nl, ".");
  AppendNumber(name, sizeof name, nl, secs / 3600, 2);
  AppendNumber(name, sizeof name, nl, secs / 60 % 60, 2);
  AppendNumber(name, sizeof name, nl, secs % 60, 2);
  AppendText(name, sizeof name, nl, ".dump");
  const int fd = ::openat(dirfd, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ::close(dirfd);
  if (fd < 0) return;
  ::fchmod(fd, 0600);
  static char text[2048];
  std::size_t len = 0;
  const char* divider = "----------------------------------------------------------------------\r\n";
  AppendText(text, sizeof text, len, divider);
  AppendText(text, sizeof text, len, "Error: Fatal signal ");
  AppendNumber(text, sizeof text, len, sig, 1);
  AppendText(text, sizeof text, len, " (");
  AppendText(text, sizeof text, len, SignalName(sig));
  AppendText(text, sizeof text, len, ")");
  if (info && (sig == SIGSEGV || sig == SIGBUS) && info->si_code > 0) {
    char addr[40];
    std::snprintf(addr, sizeof addr, " at address %p", info->si_addr);
    AppendText(text, sizeof text, len, addr);
  } else if (info && info->si_code <= 0) {
    AppendText(text, sizeof text, len, " sent by process ");
    AppendNumber(text, sizeof text, len, long(info->si_pid), 1);
  }
  AppendText(text, sizeof text, len, "\r\nTime: ");
  AppendNumber(text, sizeof text, len, y, 4);
  AppendText(text, sizeof text, len, "-");
  AppendNumber(text, sizeof text, len, long(mo), 2);
  AppendText(text, sizeof text, len, "-");
  AppendNumber(text, sizeof text, len, long(d), 2);
  AppendText(text, sizeof text, len, " ");
  AppendNumber(text, sizeof text, len, secs / 3600, 2);
  AppendText(text, sizeof text, len, ":");
  AppendNumber(text, sizeof text, len, secs / 60 % 60, 2);
  AppendText(text, sizeof text, len, ":");
  AppendNumber(text, sizeof text, len, secs % 60, 2);
  AppendText(text, sizeof text, len, "\r\n");
  AppendText(text, sizeof text, len, divider);
  AppendText(text, sizeof text, len, s.header);
  AppendText(text, sizeof text, len, "Fatal signal ");
  AppendText(text, sizeof text, len, SignalName(sig));
  AppendText(text, sizeof text, len, ".\r\n\r\n");
  WriteAll(fd, text, len);
  void* frames[64];
  const int n = ::backtrace(frames, 64);
  char line[1024];
  for (int i = 1; i < n; ++i) {  // frame 0 is this function
    const int l = FormatFrame(line, sizeof line - 2, frames[i]);
    if (l <= 0) continue;
    std::size_t ll = std::min(std::size_t(l), sizeof line - 3);
    line[ll++] = '\r';
    line[ll++] = '\n';
    WriteAll(fd, line, ll);
  }
  ::close(fd);
}

std::size_t SignalIndex(int sig) {
  for (std::size_t i = 0; i < kSignalCount; ++i)
    if (kDumpSignals[i] == sig) return i;
  return kSignalCount;
}

void SignalDumpHandler(int sig, siginfo_t* info, void* context) {
  if (!g_inSignalDump) {
    g_inSignalDump = 1;
    WriteSignalDump(sig, info);
  }
  // Then the signal's previous course: the handler installed before, or the default action.
  const std::size_t i = SignalIndex(sig);
  const struct sigaction prev = i < kSignalCount ? g_signalState.previous[i] : (struct sigaction){};
  if ((prev.sa_flags & SA_SIGINFO) && prev.sa_sigaction) {
    ::sigaction(sig, &prev, nullptr);
    prev.sa_sigaction(sig, info, context);
    return;
  }
  if (prev.sa_handler != SIG_DFL && prev.sa_handler != SIG_IGN && prev.sa_handler) {
    ::sigaction(sig, &prev, nullptr);
    prev.sa_handler(sig);
    return;
  }
  struct sigaction dfl{};
  dfl.sa_handler = SIG_DFL;
  ::sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
  ::raise(sig);
}

}  // namespace

void InstallSignalDumps() {
  TSignalDumpState& s = g_signalState;
  const QByteArray folder = QFile::encodeName(DumpFolder());
  if (folder.isEmpty() || size_t(folder.size()) >= sizeof s.folder) return;
  std::memcpy(s.folder, folder.constData(), size_t(folder.size()) + 1);
  if (SystemInfo().Version.isEmpty()) RefreshSystemInfo(false);
  const TDumpSystemInfo& info = SystemInfo();
  const QString header = QStringLiteral("Velm version: ") + info.Version + QStringLiteral("\r\n") +
                         (info.Serial.isEmpty() ? QStringLiteral("Serial No: Unknown")
                                                : QStringLiteral("Serial No: ") + info.Serial) +
                         QStringLiteral("\r\n") + kDivider + QStringLiteral("\r\nOS: ") + info.OS +
                         QStringLiteral("\r\nCPU: ") + info.CPU + QStringLiteral("\r\n") + kDivider +
                         QStringLiteral("\r\n");
  const QByteArray h = header.toLocal8Bit().left(int(sizeof s.header) - 1);
  std::memcpy(s.header, h.constData(), size_t(h.size()) + 1);
  s.utcOffset = QDateTime::currentDateTime().offsetFromUtc();
  // The unwinder is loaded now, not first inside the handler.
  void* warm[4];
  ::backtrace(warm, 4);
  struct sigaction sa{};
  sa.sa_sigaction = SignalDumpHandler;
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
  ::sigemptyset(&sa.sa_mask);
  for (std::size_t i = 0; i < kSignalCount; ++i) {
    struct sigaction current{};
    ::sigaction(kDumpSignals[i], nullptr, &current);
    // Installed again: keep the handler that came before us.
    if ((current.sa_flags & SA_SIGINFO) && current.sa_sigaction == SignalDumpHandler) continue;
    ::sigaction(kDumpSignals[i], &sa, &s.previous[i]);
  }
  s.installed = true;
}

}  // namespace exception_dumps
