// The outbound dialer's editable campaigns: a copy of the system services (the campaigns are the
// services of types 11 and 12), clones of the campaign records and call lists, and the manager
// change list; campaigns added, copied and deleted, call-list numbers and custom-field ids
// allocated, every campaign checked, and everything stored.
#pragma once

#include <QStringList>

#include <memory>
#include <vector>

#include "ODTypes.h"
#include "common/VelmStatedObject.h"

class TVelmSystemService;
class TVelmSystemServiceList;
namespace KDB_Occ {
class TCampaign;
class TCampaignVector;
class TCallList;
class TCallListVector;
class TOccModule;
}  // namespace KDB_Occ

inline constexpr int kMaxCampaigns = 32;
inline constexpr int kMaxSICampaigns = 8;
inline constexpr int kMaxCampaignManagers = 16;

KDB_Occ::TOccModule& OccModule();

class TODCampaignsEditor {
public:
  TODCampaignsEditor();
  ~TODCampaignsEditor();

  // Loads everything again; the global system-service list is re-read when asked or empty.
  void LoadData(bool reloadServices);
  TVelmSystemServiceList& Services() const { return *FServices; }
  KDB_Occ::TCampaignVector* Campaigns() const { return FCampaigns.get(); }
  KDB_Occ::TCallListVector* CallLists() const { return FCallLists.get(); }
  TManagerActionChain& Managers() { return FManagers; }
  TConflictList& Conflicts() { return FConflicts; }
  bool Modified() const { return FModified; }
  void SetModified() { FModified = true; }

  // The campaign services (types 11 and 12, not deleted), in list order.
  std::vector<TVelmSystemService*> CampaignServices() const;
  KDB_Occ::TCampaign* CampaignOf(const TVelmSystemService* service) const;
  KDB_Occ::TCallList* CallListOf(const KDB_Occ::TCampaign* campaign) const;
  bool CanAddCampaign() const;

  TVelmSystemService* AddCampaign();
  TVelmSystemService* CopyCampaign(TVelmSystemService* source);
  void DeleteCampaign(TVelmSystemService* service);

  int GetNextCallListId();
  int GetNextCustomFieldId(int callList);
  bool IsCallListNew(int callList) const;
  bool IsCustomFieldNew(int callList, int id) const;
  const std::vector<int>& UsedKeys() const { return FUsedCallListIds; }
  // A deleted custom field that was never stored gives its number back.
  void ReleaseKey(int key);

  // Recomputes the conflicts; true when none is an error. `scripts` are the names the script
  // choice offers.
  bool Validate(const QStringList& scripts);
  // Problem texts of a service, in list order.
  QStringList ProblemsOf(const TVelmSystemService* service) const;
  // The service's entries of the conflict list in list order: text and severity.
  struct TProblem {
    QString Text;
    TObjectConflictType Type;
  };
  std::vector<TProblem> ProblemEntriesOf(const TVelmSystemService* service) const;
  // Stores the services, the manager changes and the campaign data in one transaction; false
  // (the error shown, everything reloaded) on a refusal.
  bool Apply();
  // "scheme://user:password@host/...": a password in the user part.
  static bool URLHoldsPassword(const QString& url);

private:
  TVelmSystemService* NewCampaignService();
  KDB_Occ::TCampaign* NewCampaign(const DB_ID& serviceId);
  KDB_Occ::TCallList* NewCallList();
  void FillUsedCallListIds();
  void AddConflict(TVelmSystemService* s, int subType, const QString& detail = QString());

  std::unique_ptr<TVelmSystemServiceList> FServices;
  std::unique_ptr<KDB_Occ::TCampaignVector> FCampaigns;
  std::unique_ptr<KDB_Occ::TCallListVector> FCallLists;
  TManagerActionChain FManagers;
  TConflictList FConflicts;
  std::vector<int> FUsedCallListIds;
  bool FModified = false;
};
