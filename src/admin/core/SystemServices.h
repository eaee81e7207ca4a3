// System services of the central lists: operator groups, voice mail, auto attendants, call
// groups, hunt groups, the bind, park and page servers and outbound campaigns. The service
// object and its server record, the owning list with its lookups, loading and storing the whole
// list, and folding another administrator's changes into an edited copy. The conflict checks of
// a service are in ServiceConflicts.cpp.
#pragma once

#include "core/ServerRecords.h"

#include "common/VelmStatedObject.h"
#include "core/CentralServices.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

class TIndexBase;
class TDIDIndex;
class TUniqueStringIndex;
namespace KDB_Acd {
class TACDConfig;
class TACDGroup;
}  // namespace KDB_Acd
struct TConfServersCopy;

class TVelmSystemServiceList;
// Lookups of a whole-list conflict check (ServiceConflicts.cpp).
struct TServiceCheckIndex;
struct TServiceCheckIndexDeleter {
  void operator()(TServiceCheckIndex* index) const;
};

// Window message of the system-service list (first parameter 0; second 1 after a load, 0 after
// a store).
enum : std::uint32_t { VELM_SYSTEM_SERVICE_CHANGE = 2316 };

// A set of service types, one bit per type.
class TSystemServiceTypeSet {
public:
  constexpr TSystemServiceTypeSet() = default;
  constexpr TSystemServiceTypeSet(std::initializer_list<SystemServiceType> types) {
    for (SystemServiceType t : types) FBits |= bit(t);
  }
  constexpr bool Has(SystemServiceType t) const { return (FBits & bit(t)) != 0; }
  constexpr bool Empty() const { return FBits == 0; }

private:
  static constexpr std::uint32_t bit(SystemServiceType t) {
    return unsigned(t) < 32 ? std::uint32_t(1) << unsigned(t) : 0;
  }
  std::uint32_t FBits = 0;
};

// The types that carry operator details.
inline constexpr TSystemServiceTypeSet kServiceTypesWithDetails{stOperator, stACD, stHuntGroup, stAdvancedACD};
// Outbound dialer campaigns.
inline constexpr TSystemServiceTypeSet kOutboundCampaignTypes{stOutbCampaign, stOutbSICampaign};

// ---- dial-plan-like objects --------------------------------------------------------------------

class TVelmCustomDialPlan : public TVelmStatedObject {
public:
  bool Enabled = true;
  DB_ID PlanID = {0, 0};
  DB_ID GetObjectId() const override { return PlanID; }
};

class TCustomDialPlanList : public TFakeIdGeneratorList {
public:
  virtual TVelmCustomDialPlan* GetDialPlanById(const DB_ID& id) const;
};

// ---- the service -------------------------------------------------------------------------------

struct TOperatorDetails {
  QString VMExtension;  // at most 8 characters
  QString VMDID;        // at most 31 characters
  CallDistribution OperCallDistrib = cdRingAll;
  qint16 RingTimeout = 0;
  qint16 VMTimeout = 0;
  bool ReturnsCallsFromVM = false;
  bool PromptForCallbackNo = false;
  qint16 AnalogFaxGroup = 0;
  bool DistributeToList = false;
  bool RemoveAfterDistrib = false;
  bool IsEqual(const TOperatorDetails& o) const;
};

struct TCADTemplatePair {
  DB_ID inbound = {0, 0};
  DB_ID outbound = {0, 0};
};

class TVelmSystemService : public TVelmCustomDialPlan {
public:
  TVelmSystemService();
  ~TVelmSystemService() override;

  SystemServiceType ServiceType = stOperator;
  QString Extension;  // at most 8 characters
  const QString& DID() const { return FDID; }
  void SetDID(const QString& value) { FDID = value.left(31); }
  TOperatorDetails& OpDetails() { return *FOpDetails; }
  const TOperatorDetails& OpDetails() const { return *FOpDetails; }
  bool IsDefault = false;
  QString PlanName;  // at most 31 characters
  QString FaxDID;    // at most 31 characters
  TVelmGroupVisibility Visibility = gvLocal;
  qint32 HomeSystem = 0;
  qint32 CurrentSystem = 0;
  TCADTemplatePair CADTemplates;
  TVelmSystemServiceList* Parent = nullptr;
  QString CallerId;  // at most 31 characters
  qint32 FailoverNodeId = 0;
  qint32 FailoverTimeout = 0;
  bool IsChat = false;
  bool Mirroring = true;       // not part of the server record
  bool isReadVMSett = false;   // not part of the server record

  bool IsAlien() const { return HomeSystem != 0; }
  bool HasDetails() const { return kServiceTypesWithDetails.Has(ServiceType); }
  KDB_Acd::TACDConfig* EditingACDConfig() const;
  const TConfServersCopy* EditingConfServer() const;
  // The call group of EditingACDConfig for this service, or none.
  KDB_Acd::TACDGroup* GetACDGroup() const;

  // Zeroes the record and fills it; every text is a buffer of its own that FreeStructure frees.
  void InitStructure(SystemService& record) const;
  static void FreeStructure(SystemService& record);
  void GetFromStructure(const SystemService& record);
  // Copies through the server record (see the .cpp).
  void Assign(const TVelmSystemService& source);
  bool IsEqual(const TVelmSystemService& other) const;

  // Conflict checks (ServiceConflicts.cpp).
  bool HasConflictWith(TVelmStatedObject* other, TConflictDetails& details) override;
  bool HasSelfConflict(TConflictDetails& details, const QVariant& param) override;
  int GetSymmetricConflictSubType(int subType) const override;
  QString GetConflictSubTypeName(int subType) const override;
  // Within a whole-list check, compares the service only with those its names or numbers can
  // clash with (the same results as comparing it with every one).
  bool CheckForConflicts(TVelmStatedObjectList& list, TConflictList& conflictList, const QVariant& param) override;

  // Parts of the checks, also used by the windows.
  bool ExtensionHasInvalidSymbols() const;
  bool HasConflictWithEmergencyNumber() const;
  bool CheckMoHPlaylist() const;
  bool CheckInbMoHPlaylist() const;
  bool MatchedConfServerExtension(const QString& extension) const;
  bool MatchedVoiceMixerExtension(const QString& extension) const;
  bool MatchedConfServerDID(const QString& did, int& tail) const;
  bool MatchedVoiceMixerDID(const QString& did, int& tail) const;
  bool MatchedInbExtAgainstOtherGroups() const;
  bool MatchedExtensionwithInbExtension(const QString& extension, QString& groupName) const;
  bool MatchedInbDIDwithDID(bool fax, int& tail, QString& groupName) const;
  bool MatchedInbDIDwithUserDID(bool fax, int& tail) const;
  bool MatchedInbDIDwithConferenceDID(int& tail) const;
  bool MatchedInbDIDwithVoiceMixerDID(int& tail) const;

private:
  QString FDID;
  TOperatorDetails* FOpDetails;  // owned
};

// ---- the list ----------------------------------------------------------------------------------

// Also answers the conference and extension checks' queries about services.
class TVelmSystemServiceList : public TCustomDialPlanList, public TSysServiceQueries {
public:
  TVelmSystemService* SystemServices(int i) const { return static_cast<TVelmSystemService*>(StatedObjects(i)); }
  TVelmSystemService* operator[](int i) const { return SystemServices(i); }
  int Add(TVelmStatedObject* object) override;

  TVelmSystemService* GetServiceById(const DB_ID& id) const;
  int GetServiceIdxById(const DB_ID& id) const;
  int GetServiceByPlanName(const QString& name) const;
  TVelmSystemService* GetTypedServiceByName(const QString& name, SystemServiceType type) const;
  TVelmSystemService* GetFirstServiceByType(SystemServiceType type) const;
  int GetTypedServiceIndexById(TSystemServiceTypeSet types, const DB_ID& id) const;
  // Names of the stored services of the type, each with its service; sorted when `sorted`.
  void GetNamesByType(SystemServiceType type, QStringList& names, std::vector<TVelmSystemService*>& objects,
                      bool sorted = true) const;
  void GetAANames(QStringList& names, std::vector<TVelmSystemService*>& objects, bool sorted = true) const;
  bool HasServiceWithExtension(const QString& extension) const override;
  bool HasServiceWithInbExtension(const QString& extension) const override;
  bool HasServiceNamed(const QString& name) const override { return GetServiceByPlanName(name) >= 0; }
  int GetUncommitedSSCountByType(SystemServiceType type) const;
  int GetCountByType(TSystemServiceTypeSet types, bool homeOnly) const;
  int GetACDOperHuntCountWithAnalogGroup(qint16 group) const;

  // The call-group configuration and conference settings edited in the same window (not owned).
  void SetEditingACDConfig(KDB_Acd::TACDConfig* config) { FEditingACDConfig = config; }
  // The configuration set, else the Acd module's current one.
  KDB_Acd::TACDConfig* GetEditingACDConfig() const;
  // The conference settings of the window's TVelmConfServers (its ConferenceServers), or none for
  // the stored ones.
  void SetEditingConfServer(const TConfServersCopy* settings) { FEditingConfServer = settings; }
  const TConfServersCopy* EditingConfServer() const { return FEditingConfServer; }

  // Empties the list and appends a copy of every service of source, in order, in any state.
  void Assign(const TVelmSystemServiceList& source);
  // Files the numbers (and names) of the services not marked deleted and their call groups'
  // inbound numbers, read afresh from the system; each index may be null.
  void CollectIndexes(TIndexBase* extensions, TDIDIndex* dids, TIndexBase* logins) const;
  void CollectIndexes(TUniqueStringIndex* extensions, TDIDIndex* dids) const override;
  // The numbers of a service of this list that CollectIndexes filed.
  std::optional<TServiceNumbers> Describe(const void* object) const override;

  void Velm_GetSystemServiceList();
  void Velm_SetSystemServiceList();
  // Folds another administrator's notification into this edited copy; the number of changes
  // that touch a type of `types`.
  int MergeWithExtUpdatedList(const TVelmSystemServiceList& newServices, const TAdminUINotification& n,
                              TSystemServiceTypeSet types);

  // A whole-list conflict check builds its lookups of the services (and, when first asked, of the
  // users) and drops them at its end (ServiceConflicts.cpp).
  void BeginConflictCheck() override;
  void EndConflictCheck() override;
  const TServiceCheckIndex* CheckIndex() const { return FCheckIndex.get(); }

private:
  std::unique_ptr<TServiceCheckIndex, TServiceCheckIndexDeleter> FCheckIndex;
  KDB_Acd::TACDConfig* FEditingACDConfig = nullptr;
  const TConfServersCopy* FEditingConfServer = nullptr;
};

// Saves an edited copy of the services. The copy is checked first (by itself, against the users,
// the conference server, the call groups, emergency numbers and the dial plan); when an error
// stands nothing is sent, `conflicts` holds what was found and the result is false. Otherwise
// the whole list is stored in one transaction, the global list is read again and the copy
// becomes a copy of it. A library error passes on after the open transaction is closed without
// its changes and the global list is read again.
bool CommitSystemServiceEdits(TVelmSystemServiceList& services, TConflictList& conflicts);
