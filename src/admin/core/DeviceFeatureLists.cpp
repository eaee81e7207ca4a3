// The device-type feature lists; kept apart from the server records, whose names the plug-in
// interface shares.
#include "core/CentralServices.h"

#include "common/DebugOutput.h"
#include "dphost/PluginManager.h"

// ---- device feature lists ----------------------------------------------------------------------

namespace {

// Built on first use, so the list checks can run before InitFeatureLists; they then find empty
// lists and answer false.
TDeviceFeatureLists& featureLists() {
  static TDeviceFeatureLists lists;
  return lists;
}

}  // namespace

const TDeviceFeatureLists& DeviceFeatureLists() { return featureLists(); }

void FillFeatureList(quint32 feature, QStringList& list) {
  TDevicePluginManager::Instance().RequestFeature(feature, list);
}

QStringList CreateFeatureList(quint32 feature) {
  QStringList l;
  FillFeatureList(feature, l);
  return l;
}

// Takes a snapshot from the plug-in manager, so changes there are seen only after another call.
// References to the lists taken earlier stay valid, as only the contents are replaced.
void InitFeatureLists() {
  TDeviceFeatureLists& f = featureLists();
  f.All = CreateFeatureList(dpfAll);
  f.WithProfile = CreateFeatureList(dpfWithProfile);
  f.Analog = CreateFeatureList(dpfAnalog);
  f.Debug = CreateFeatureList(dpfDebug);
  f.Updatable = CreateFeatureList(dpfUpdatable);
  f.TestModels = CreateFeatureList(dpfTestModels);
  f.Disabled = CreateFeatureList(dpfDisabled);
  f.WithMAC = CreateFeatureList(dpfWithMAC);
}

// Empties the lists in place; a reference from DeviceFeatureLists() stays usable and reads as
// empty.
void FreeFeatureLists() { featureLists() = TDeviceFeatureLists(); }

// The whole name must match, letter case aside: ABC finds abc but not abc1.
bool HasFeature(const QStringList& list, const QString& deviceType) {
  return list.contains(deviceType, Qt::CaseInsensitive);
}

bool DP_Available(const QString& t) { return HasFeature(featureLists().All, t); }
bool DP_HasProfile(const QString& t) { return HasFeature(featureLists().WithProfile, t); }
bool DP_HasMAC(const QString& t) { return HasFeature(featureLists().WithMAC, t); }
bool DP_IsAnalog(const QString& t) {
  __DP(QStringLiteral("devices"), 5, QStringLiteral("DP_IsAnalog(%s)"), {t});
  return HasFeature(featureLists().Analog, t);
}
bool DP_IsDebug(const QString& t) { return HasFeature(featureLists().Debug, t); }
bool DP_Disabled(const QString& t) { return HasFeature(featureLists().Disabled, t); }
// Compares exactly, letter case included, and needs no list, unlike the checks above.
bool DP_Unknown(const QString& t) { return t == QLatin1String("(Unknown)"); }
