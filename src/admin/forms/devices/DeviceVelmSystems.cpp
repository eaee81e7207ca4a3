#include "forms/devices/DeviceVelmSystems.h"

#include "kdb/modules/GlobalVelmSlaves.h"

#include <exception>

std::function<QList<QPair<QString, int>>()>& DeviceVelmSystems() {
  static std::function<QList<QPair<QString, int>>()> systems = [] {
    QList<QPair<QString, int>> out;
    // Without the configuration mirror of the systems (not loaded, or not built into this
    // program) only the system itself is offered.
    try {
      const KDB_VelmSlaves::TVelmMaster* master = KDB_VelmSlaves::GlobalVelmMaster();
      if (master) out = master->GetVelmSlavesName();
    } catch (const std::exception&) {
      out.clear();
    }
    if (out.isEmpty()) out.append({QStringLiteral("VelmHeron Master"), 0});
    out.first().second = -1;  // the system itself
    return out;
  };
  return systems;
}
