/*
 * Sends debug output to a per-user log file. InstallDebugLog moves an oversized log aside, gives
 * the file to the library and then opens it again for the program's own output, which WriteToLog
 * receives through the sink. Once the library has accepted the file, further calls just return its
 * name.
 */
#include "core/DebugLog.h"

#include "platform/Platform.h"
#include "platform/UserFiles.h"
#include "uilib/VelmUILibA.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace {

constexpr off_t kKeepBytes = 8 << 20;

// Kept open for the rest of the process: output may come while static data is torn down.
int g_fd = -1;

void WriteToLog(const char* text, void* context) {
  const int fd = int(reinterpret_cast<std::intptr_t>(context));
  std::size_t left = std::strlen(text);
  // A write may take only part of the text, so the loop goes on with the rest; an error drops the
  // remainder.
  while (left > 0) {
    const ssize_t n = ::write(fd, text, left);
    if (n <= 0) return;
    text += n;
    left -= std::size_t(n);
  }
}

}  // namespace

QString DebugLogFileName() {
  const std::string folder = velm::platform::user_folder(velm::platform::UserBase::state, "VelmAdmin");
  return folder.empty() ? QString() : QFile::decodeName(folder.c_str()) + QStringLiteral("/VelmAdmin.log");
}

QString InstallDebugLog() {
  static bool installed = false;
  if (installed) return DebugLogFileName();
  const QString name = DebugLogFileName();
  if (name.isEmpty() || !velm::platform::make_user_folder(velm::platform::UserBase::state, "VelmAdmin"))
    return QString();
  const QByteArray path = QFile::encodeName(name);
  struct stat st {};
  // Renamed before the file is opened below, because an open descriptor would follow the old file
  // to its new name. The limit is 8388608 bytes and is tested only here, not while the log grows.
  if (::stat(path.constData(), &st) == 0 && st.st_size > kKeepBytes)
    ::rename(path.constData(), (path + ".1").constData());
  // The library's output, and the program's own (its copy of the platform layer).
  if (!ADLL_SetDebugOutputFile(path.constData())) return QString();
  installed = true;
  const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd >= 0) {
    g_fd = fd;
    velm::platform::set_debug_output_sink(&WriteToLog, reinterpret_cast<void*>(std::intptr_t(fd)));
  }
  return name;
}
