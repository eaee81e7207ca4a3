#include "forms/devices/DeviceVelmSystems.h"

#include "kdb/modules/GlobalVelmSlaves.h"

std::function<QList<QPair<QString, int>>()>& DeviceVelmSystems() {
  static std::function<QList<QPair<QString, int>>()> systems = [] {
    QList<QPair<QString, int>> out;
    const KDB_VelmSlaves::TVelmMaster* master = KDB_VelmSlaves::GlobalVelmMaster();
    if (master) out = master->GetVelmSlavesName();
    if (out.isEmpty()) out.append({QStringLiteral("VelmHeron Master"), 0});
    out.first().second = -1;  // the system itself
    return out;
  };
  return systems;
}
