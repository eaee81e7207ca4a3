#include "TarnRGatewayDialog.h"

#include <QLabel>
#include <QPushButton>

#include <memory>

#include "forms/devices/DevicePluginTreeUtils.h"
#include "forms/devices/DeviceProfiles.h"
#include "forms/devices/DeviceProfilesModel.h"
#include "utc/UTCWrapper.h"

namespace {

int run(QObject* frame, int kind, const char* name, const char* p2 = "", const char* p3 = "") {
  std::unique_ptr<TUTCGenericWrapper> w(WrapperManager()->GetWrapper(qobject_cast<QWidget*>(frame)));
  if (!w) return -2;
  TUTCRequest r;
  r.name = name;
  r.p2 = p2;
  r.p3 = p3;
  w->SetParams(&r);
  switch (kind) {
    case utc_command: return w->UTCCommand();
    case utc_set: return w->UTCSet();
    case utc_table_find: return w->UTCTableFind();
    default: return w->UTCTableSet();
  }
}

}  // namespace

QString MakeGatewayProfile(TDeviceProfileList& profiles, TResidentDeviceList& devices) {
  TDeviceProfilesModel model(profiles, &devices);
  TdlgDeviceProfiles dlg(model, LoadedPedModules(), true);
  dlg.show();
  dlg.InitDialog(QStringLiteral("TarnR Maple"));
  dlg.NewProfile(QStringLiteral("TarnR Maple"), QStringLiteral("Branch gateway"));
  QObject* frame = dlg.CurrentFrame();
  if (!frame) return QStringLiteral("no frame");
  const char* sets[][2] = {{"DHCP5", "true"},
                           {"EnableFirewall", "true"},
                           {"WANConnextTyp", "Static IP"},
                           {"WANSubMask", "255.255.255.0"},
                           {"WANDefGateway", "203.0.113.1"},
                           {"LANSubMask", "255.255.255.0"},
                           {"rbTFTP5", ""},
                           {"EditTFTP5", "192.168.10.1"},
                           {"ActAsDHCP", "true"},
                           {"PhoneIPSubMask", "255.255.255.0"},
                           {"EnableVPN", "true"},
                           {"RemoteLAN", "10.20.0.0"},
                           {"RemoteLANDevider", "16"},
                           {"RemoteIP", "198.51.100.7"},
                           {"KeyManagement", "Automatic (IKE)"}};
  for (const auto& s : sets)
    if (run(frame, utc_set, s[0], s[1]) != 1) return QStringLiteral("set ") + QLatin1String(s[0]);
  for (const char* a : {"AddLANtoWAN", "AddLANtoWAN", "AddRoute"})
    if (run(frame, utc_command, a) != 0) return QLatin1String(a);
  if (run(frame, utc_table_set, "LANtoWANGrid", "Filter Name", "web") != 1 ||
      run(frame, utc_table_set, "LANtoWANGrid", "Protocol", "6 - TCP") != 1 ||
      run(frame, utc_table_set, "RoutingGrid", "Route", "172.16.0.0") != 1 ||
      run(frame, utc_table_set, "RoutingGrid", "Gateway", "192.168.10.254") != 1)
    return QStringLiteral("table set");
  if (!dlg.btnProfileApply->isEnabled()) return QStringLiteral("apply: ") + dlg.lblProfileConflict->text();
  dlg.btnProfileApply->click();
  return QString();
}

QList<int> FindGatewayRows(TDeviceProfileList& profiles, TResidentDeviceList& devices, const QString& name) {
  TDeviceProfilesModel model(profiles, &devices);
  TdlgDeviceProfiles dlg(model, LoadedPedModules(), true);
  dlg.show();
  std::int64_t stored = -1;
  for (const TPedProfile& p : model.Profiles())
    if (p.Name == name) stored = p.Id;
  if (stored < 0) return {};
  dlg.InitDialog(stored);
  QObject* frame = dlg.CurrentFrame();
  if (!frame) return {};
  return {run(frame, utc_table_find, "LANtoWANGrid", "Filter Name", "web"),
          run(frame, utc_table_find, "LANtoWANGrid", "Protocol", "6 - TCP"),
          run(frame, utc_table_find, "RoutingGrid", "Gateway", "192.168.10.254")};
}
