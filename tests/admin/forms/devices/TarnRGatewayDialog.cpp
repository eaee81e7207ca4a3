/*
 * Drives the profiles dialog, the new-device wizard and the device editor by control name through
 * UI-test wrappers, much as a user would. Two small helpers send a request to a wrapper and hand
 * back its answer, and the functions below feed them rows of names and values for the plug-in
 * frame shown. Some open their own dialog over the caller's lists, so what they apply stays there,
 * while others act on a dialog handed to them. The VLAN profile must exist before the device
 * scripts run, as they pick it by name.
 */
#include "TarnRGatewayDialog.h"
#include "grid/VelmSpin.h"

#include <QLabel>
#include <QAbstractButton>
#include <QDialog>
#include <QPushButton>
#include <gtest/gtest.h>

#include <memory>

#include "forms/devices/DevicePluginTreeUtils.h"
#include "forms/devices/DeviceProfiles.h"
#include "forms/devices/DeviceProfilesModel.h"
#include "utc/UTCWrapper.h"

namespace {

// Returns the wrapper's answer: the callers expect 0 from a command and 1 from a set. Without a
// wrapper it returns -2, which matches neither. A kind without a case of its own is run as a table
// set.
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

// A missing wrapper gives a readable marker in place of a text, so a failure message shows the
// cause. For a table, p2 is the column and p3 the row.
QString get(QObject* target, const char* name, const char* p2 = "", const char* p3 = "", bool table = false) {
  std::unique_ptr<TUTCGenericWrapper> w(WrapperManager()->GetWrapper(qobject_cast<QWidget*>(target)));
  if (!w) return QStringLiteral("<no wrapper>");
  TUTCRequest r;
  r.name = name;
  r.p2 = p2;
  r.p3 = p3;
  w->SetParams(&r);
  return table ? w->UTCTableGet() : w->UTCGet();
}

// The plug-in frame a device dialog shows (alone in its frame container).
QWidget* deviceFrameOf(QDialog* d) {
  // The container is looked up at any depth, but only its direct children count, since the plug-in
  // frame has child widgets of its own. Null comes back when there is no container or it is empty.
  QWidget* container = d->findChild<QWidget*>(QStringLiteral("pnFrameContainer"));
  const QList<QWidget*> frames =
      container ? container->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly) : QList<QWidget*>();
  return frames.isEmpty() ? nullptr : frames.first();
}

}  // namespace

// Stops at the first request with an unexpected answer and returns its name, e.g. "set WANSubMask"
// for a refused value. Apply is clicked only when the dialog has enabled it; otherwise its
// conflict text is returned. The dialog and the model are local, and the applied profile remains
// in the caller's lists.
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
  if (!dlg.btnProfileApply->isEnabled()) return QStringLiteral("apply: ") + dlg.lblProfileConflict->RealConflictMessage();
  dlg.btnProfileApply->click();
  return QString();
}

QList<int> FindGatewayRows(TDeviceProfileList& profiles, TResidentDeviceList& devices, const QString& name) {
  TDeviceProfilesModel model(profiles, &devices);
  TdlgDeviceProfiles dlg(model, LoadedPedModules(), true);
  dlg.show();
  // -1 marks the name as not found; should two profiles share the name, the last one is opened.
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

// Uses EXPECT because gtest's ASSERT macros need a function returning void; a missing frame
// therefore returns by hand. d must really be the profiles dialog, as the cast is not checked at
// run time.
int TarnBaseVlanProfileScript(QDialog* d) {
  auto* dlg = static_cast<TdlgDeviceProfiles*>(d);
  dlg->NewProfile(QStringLiteral("TarnR Beech"), QStringLiteral("VLAN phones"));
  QObject* frame = dlg->CurrentFrame();
  EXPECT_NE(frame, nullptr);
  if (!frame) return QDialog::Rejected;
  EXPECT_EQ(run(frame, utc_command, "VLAN"), 0);
  EXPECT_EQ(run(frame, utc_set, "VLANSupport", "true"), 1);
  EXPECT_EQ(run(frame, utc_set, "ClassOfService", "3"), 1);
  const char* cells[][3] = {{"ID", "A", "100"}, {"P1", "A", "U"}, {"ID", "B", "200"}, {"P1", "B", "T"}, {"LAN", "B", "T"}};
  for (const auto& c : cells) {
    // The find picks the row for the set that follows, which names only a column and a value: for
    // row A the find gets ID and A, then the set gets ID and 100.
    EXPECT_EQ(run(frame, utc_table_find, "", c[0], c[1]), 1) << c[0] << c[1];
    EXPECT_EQ(run(frame, utc_table_set, "", c[0], c[2]), 1) << c[0] << c[1];
  }
  EXPECT_TRUE(dlg->btnOK->isEnabled()) << dlg->lblProfileConflict->RealConflictMessage().toStdString();
  dlg->btnOK->click();
  return d->result();
}

int TarnBaseVlanDeviceScript(QDialog* d) {
  EXPECT_EQ(run(d, utc_set, "DeviceType", "TarnR Beech"), 1);
  EXPECT_EQ(run(d, utc_set, "Mode", "single"), 1);
  EXPECT_EQ(run(d, utc_command, "Next"), 0);
  QWidget* frame = deviceFrameOf(d);
  EXPECT_NE(frame, nullptr);
  if (!frame) return QDialog::Rejected;
  EXPECT_STREQ(frame->metaObject()->className(), "TTarnRBeechDeviceFrame");
  const char* sets[][2] = {{"Profile", "VLAN phones"}, {"UseMACAsID", "true"}, {"MAC", "02-4F-1D-0B-19-01"},
                           {"GreetingMessage", "VLAN lobby"}};
  for (const auto& s : sets) EXPECT_EQ(run(frame, utc_set, s[0], s[1]), 1) << s[0];
  EXPECT_EQ(run(d, utc_command, "Finish"), 0) << get(d, "Conflict").toStdString();
  return d->result();
}

int TarnBaseRangeScript(QDialog* d, QString& caption) {
  EXPECT_EQ(run(d, utc_set, "DeviceType", "TarnR Beech"), 1);
  EXPECT_EQ(run(d, utc_set, "Mode", "range"), 1);
  auto* count = d->findChild<VelmGrid::TVelmSpinEdit*>(QStringLiteral("seRangeCount"));
  EXPECT_NE(count, nullptr);
  if (count) count->SetValue(3);
  EXPECT_EQ(run(d, utc_command, "Next"), 0);
  // Taken before the frame is checked, so the caller gets the caption even when no frame is found.
  caption = d->windowTitle();
  QWidget* frame = deviceFrameOf(d);
  EXPECT_NE(frame, nullptr);
  if (!frame) return QDialog::Rejected;
  EXPECT_EQ(run(frame, utc_set, "Profile", "VLAN phones"), 1);
  EXPECT_EQ(run(frame, utc_set, "DeviceID", "rb"), 1);
  auto* start = frame->findChild<VelmGrid::TVelmSpinEdit*>(QStringLiteral("velmseStartNumber"));
  EXPECT_NE(start, nullptr);
  if (start) start->SetValue(5);
  EXPECT_EQ(run(d, utc_command, "Finish"), 0) << get(d, "Conflict").toStdString();
  return d->result();
}

QStringList TarnBaseDeviceShown(QDialog* d) {
  QWidget* frame = deviceFrameOf(d);
  QStringList out;
  if (frame) {
    for (const char* name : {"cbProfile", "edGreeting"}) {
      QWidget* w = frame->findChild<QWidget*>(QLatin1String(name));
      // A missing control leaves a marker, so the profile stays first and the greeting second;
      // without a frame the list is empty.
      out << (w ? TUTCGenericWrapper::GetText(w) : QStringLiteral("<none>"));
    }
  }
  d->reject();
  return out;
}

// On success the list has seven entries: on or off, then ID, P1 and LAN of row A, then the same of
// row B. It is empty when the name is unknown or no frame is shown, and a missing check box reads
// as off.
QStringList TarnBaseVlanCells(TDeviceProfileList& profiles, TResidentDeviceList& devices, const QString& name) {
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
  auto* support = frame->findChild<QAbstractButton*>(QStringLiteral("chbEnableVLANTarnR"));
  QStringList out{support && support->isChecked() ? QStringLiteral("on") : QStringLiteral("off")};
  for (const char* row : {"A", "B"})
    for (const char* col : {"ID", "P1", "LAN"}) out << get(frame, "", col, row, true);
  return out;
}
