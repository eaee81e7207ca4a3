/*
 * Puts one plug-in question or one set of parameter changes to every central device profile. The
 * query walks the resident profiles directly and collects the names of those that answer yes. The
 * mass update lets the plug-ins edit clones of the profile and device lists, merges the clones
 * back within one database transaction, and then tells the windows once. Both work on the lists of
 * CentralLists() with a servant that has no device list.
 */
#include "core/DeviceProfileSweeps.h"

#include "core/CentralLists.h"
#include "core/DBMgrConnection.h"
#include "core/InternMessages.h"
#include "core/ResidentDevices.h"
#include "core/UserDevAssocs.h"
#include "grid/SmallDialogs.h"

#include <cstring>
#include <memory>

namespace {

// Runs before the lists are cloned, since the clones hold only what is resident. Each list is
// judged by itself, and one that already has entries is not fetched again.
void loadIfEmpty(TCentralLists& g) {
  if (g.ResidentDeviceProfiles->Count() == 0) g.ResidentDeviceProfiles->Velm_GetDeviceProfileList();
  if (g.ResidentDevices->Count() == 0) g.ResidentDevices->Velm_GetResidentDeviceList();
}

}  // namespace

bool DPMod_IsConfigParameterUsedByDeviceProfiles(std::int32_t parameter, const QString& value, std::uint32_t data,
                                                 QStringList& names) {
  names.clear();
  TCentralLists& g = CentralLists();
  if (!g.ResidentDeviceProfiles) return false;
  TDPServant servant{TDPServantLists{}};
  bool any = false;
  for (int i = 0; i < g.ResidentDeviceProfiles->Count(); ++i) {
    TDeviceProfile* p = g.ResidentDeviceProfiles->Profiles(i);
    if (DPMod_IsConfigParameterUsedByProfile(DPProfileSource(*p), p->DeviceType().toLatin1(), parameter, value, data,
                                             servant)) {
      names << p->Name();
      any = true;
    }
  }
  return any;
}

void DPMod_UpdateVelmConfigInAllDeviceProfiles(const std::vector<TDPConfigChange>& changes) {
  TCentralLists& g = CentralLists();
  if (!g.ResidentDeviceProfiles || !g.ResidentDevices) return;
  loadIfEmpty(g);
  TDeviceProfileList profiles;
  TResidentDeviceList devices;
  // The cloned devices look to the cloned profiles, not the resident ones. profiles is declared
  // first and so outlives devices.
  devices.Profiles = &profiles;
  g.ResidentDeviceProfiles->Clone(profiles);
  g.ResidentDevices->Clone(devices);

  int changed = 0;
  {
    TDPServant servant{TDPServantLists{}};
    for (int i = 0; i < profiles.Count(); ++i) {
      TDeviceProfile* p = profiles.Profiles(i);
      if (DPMod_UpdateVelmConfigInProfile(DPProfileSource(*p), p->DeviceType().toLatin1(), changes, servant)) {
        p->SetStateModifiedIfNotNew();
        ++changed;
      }
    }
  }
  // Leaves before the progress window and the transaction; the clones are simply dropped.
  if (changed == 0) return;

  VelmGrid::TdlgProgress progress;
  progress.StartProgress(changed, QStringLiteral("Saving Data into the Database ..."), false);
  // The destructor closes the progress window on the normal path and also when the catch block
  // below rethrows.
  struct Stop {
    VelmGrid::TdlgProgress& p;
    ~Stop() { p.StopProgress(); }
  } stop{progress};
  StartTransaction();
  try {
    // The profile merge also receives the device clones, so it comes before those clones are
    // merged themselves. The associations are submitted last, still within the transaction.
    g.ResidentDeviceProfiles->MergeWithClone(profiles, devices);
    g.ResidentDevices->MergeWithClone(devices, g.UserDevAssocs);
    if (g.UserDevAssocs) g.UserDevAssocs->Velm_SubmittChanges();
    CommitTransaction();
  } catch (...) {
    AbandonTransaction();
    throw;
  }
  TAdminUINotification none;
  // Both structures are locals passed as raw pointers, so a receiver may use them only while the
  // call runs.
  std::memset(static_cast<void*>(&none), 0, sizeof none);
  TExternalChangeDescr descr;
  descr.DBChanges = ChangeBit(echkDeviceProfile);
  NotifyAllFormsSend(VELM_EXT_CHANGE_NOTIFICATION, reinterpret_cast<qintptr>(&none), reinterpret_cast<qintptr>(&descr));
}
