/*
 * Publishes one client pointer atomically, without owning it, and splits monitor names at their
 * last "|".
 */
#include "core/SysMonClient.h"

#include <atomic>

namespace {
std::atomic<TSysMonClient*> g_client{nullptr};
}

TSysMonClient* SysMonClient() { return g_client.load(); }
void SetSysMonClient(TSysMonClient* client) { g_client.store(client); }

QString ExtractSysMonName(const QString& name) { return name.mid(name.lastIndexOf(kSysMonNameDelim) + 1); }

// "A|B|C" splits into "A|B|" and "C"; without a delimiter the index is -1, so the path is empty.
QString ExtractSysMonPath(const QString& name) { return name.left(name.lastIndexOf(kSysMonNameDelim) + 1); }

QString ExcludeTrailingSysMonNameDelim(const QString& path) {
  return path.endsWith(kSysMonNameDelim) ? path.left(path.size() - 1) : path;
}

TSysmonViewStart& SysmonViewStart() {
  static TSysmonViewStart s;
  return s;
}
