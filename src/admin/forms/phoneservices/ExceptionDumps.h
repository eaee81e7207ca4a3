// The program's own dump files: a text dump of an error that reached the general handler (or of a
// fatal signal), with the program, the system, the computer and the call stack from the
// platform's unwinder. Written into "dumps" in the program's temporary folder, 0600, at most one
// every ten minutes; only the 20 newest of the program's own dump files are kept.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <exception>
#include <vector>

namespace exception_dumps {

constexpr int kMaxDumps = 20;
constexpr int kMinMinutesBetweenDumps = 10;
// The dump files' names: "aui." + local time "yyyyMMdd.hhmmss" + ".dump".
constexpr const char* kNamePattern = "^aui\\.\\d{8}\\.\\d{6}\\.dump$";

struct TDumpSystemInfo {
  QString Version;  // the program's product version
  QString Serial;   // the first board's serial number; empty: unknown
  QString OS;
  QString CPU;
};

// "dumps" in the program's temporary folder (GetVelmLocalAppTempFolder); made (0700) when missing.
QString DumpFolder();
QString DumpFileName(const QString& folder, const QDateTime& localTime);
bool IsDumpFileName(const QString& name);
// Whether at least 10 whole minutes lie between the last dump and now (a null last: always).
bool DumpDue(const QDateTime& last, const QDateTime& now);
// Deletes the oldest of the program's dump files of the folder while 20 or more are there;
// other files are never touched. A file that cannot be deleted counts as gone.
void PruneDumps(const QString& folder);
// One error and its stack as the dump lists it: the message, a full stop unless it ends in a
// character up to "."; then, with a stack, a blank line, the stack and a line break. Errors after
// the first start on a new line.
struct TErrorStack {
  QString Message;
  QString Stack;
};
QString CallStackText(const std::vector<TErrorStack>& errors);
// The dump's lines (without line ends).
QStringList DumpLines(const QString& error, const QDateTime& time, const TDumpSystemInfo& info,
                      const QString& callStack);
// The current thread's stack from the platform's unwinder, innermost first, `skip` innermost
// frames left out: one line per frame with module, offset in the module, procedure and offset in
// it, and the address.
QString CurrentStack(int skip);
// Frames as CurrentStack writes them, the `skip` innermost left out.
QString StackText(const std::vector<void*>& frames, int skip);
// The error and each inner error in turn (std::nested_exception), each with the stack where it
// was raised (empty when none was taken: an error made without a throw, or thrown by code not
// linked with this unit).
std::vector<TErrorStack> ErrorStacks(std::exception_ptr error);
// The frames taken where the object at this address was last thrown; false when none.
bool ThrowFrames(const void* object, std::vector<void*>& frames);
// Those frames as CurrentStack writes them, from the throwing function on; empty when none.
QString RaisedStack(const void* object);

// The cached description of the program, system and computer used by every dump.
TDumpSystemInfo& SystemInfo();
// Fills what the computer and the program say; the serial number is read from the system when
// `readSerial` (a library error leaves it unknown).
void RefreshSystemInfo(bool readSerial);

// Prunes, writes the dump (CR LF lines, 8-bit text) and returns its path; empty when it could not
// be written.
QString DumpDebugInfoToFile(const QString& error, const QString& callStack, const QDateTime& now);
// Writes a dump when due (the time of the last dump is set first): the error and each inner error
// with their messages and the stacks where they were raised; the caller's stack stands in for an
// outermost error without one. The error is `error`, else the one being handled
// (std::current_exception), else there is only the message.
void DumpAndNotify(const QString& message, std::exception_ptr error);
inline void DumpAndNotify(const QString& message) { DumpAndNotify(message, std::current_exception()); }
// Test hook: forget the time of the last dump.
void ResetLastDumpTime();

// Fatal signals (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT) write a dump with the same layout and
// then take their previous course. Installing again puts this handler in front of any installed
// since (the earlier one is still called after the dump).
void InstallSignalDumps();

}  // namespace exception_dumps
