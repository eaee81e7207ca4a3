// Conference servers: the main number and the voice-mixer slots of the system's conference
// server, read-only queries on the stored settings, and the editing object that checks every
// number against users, system services, emergency numbers and each other.
#pragma once

#include "common/StrIndex.h"
#include "core/CentralServices.h"
#include "common/VelmStatedObject.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TVelmUserList;

struct TDID_ExtensionPair {
  QString extension;
  QString DID;
};
struct TSlotRecord {
  qint32 port_id = 0;
  TDID_ExtensionPair pair;
};
using TSlotRecordList = std::vector<TSlotRecord>;
struct TConfServerConfig {
  TDID_ExtensionPair main_num;
  TSlotRecordList Slots;
};
struct TConfServersCopy {
  std::vector<TConfServerConfig> servers;
};

// The stored settings of the configuration module, as the configuration mirror installs them
// (none: no server, no slots).
struct TConfServerSettingsSource {
  std::function<TConfServersCopy()> Read;
  std::function<int()> SlotCount;
};
TConfServerSettingsSource& ConfServerSettingsSource();

// CompareDIDs of two numbers cut to 31 characters; false when either is empty. tail: positive
// when a is the longer.
bool ConfDIDsMatch(const QString& a, const QString& b, int& tail);

class TVelmConfServerSettings {
public:
  static TConfServersCopy GetConfServers();
  // The first server (an empty one when there is none).
  static TConfServerConfig ConfServer();
  static int GetSlotCount();
  static bool MainExtensionMatched(const QString& extension);
  static bool MainDIDMatched(const QString& DID, int& tail);
  static bool HasSlotWithExtension(const QString& extension);
  static bool HasSlotWithDID(const QString& DID, int& tail);
  // Files the slot numbers (object: the slot list) and then the main numbers (object: the
  // server) of the stored settings; a null index is skipped.
  static void CollectIndexes(TUniqueStringIndex* extensions, TDIDIndex* dids);
  // The objects filed by CollectIndexes.
  static const void* SlotListObject();
  static const void* ServerObject();
};

enum TConflictObjectKind { cokSlot, cokServer };

struct TConflictObject {
  const void* Obj;
  TConflictObjectKind Kind;
  TConflictDetails ConflictDetails;
};

class TVelmConfServers {
public:
  TVelmConfServers();
  ~TVelmConfServers();

  void LoadData();
  void RebuildIndex();

  QString Extension() const;
  void SetExtension(const QString& extension);
  QString DID() const;
  void SetDID(const QString& DID);
  TDID_ExtensionPair& GetMainExtDIDPair();
  TSlotRecordList& Slots();
  TConfServersCopy& ConferenceServers() { return FConfServers; }
  // The edited services of the same window, or null for the global ones.
  void SetEditingSystemService(const TSysServiceQueries* services) { FEditingSystemServices = services; }
  const TSysServiceQueries* SysServices() const;

  static bool HasSlotWithExtention(const TSlotRecordList& slotList, const QString& extension, const TSlotRecord* ignore);
  static bool HasSlotWithDID(const TSlotRecordList& slotList, const QString& DID, const TSlotRecord* ignore, int& tail);
  bool DIDMatched(const QString& DID, int& tail);
  static bool HasConflictWithEmergencyNumber(const QString& number);
  static void SetDIDTailnessConflictStr(TConflictDetails& d, int tail, const QString& longer, const QString& equal,
                                        const QString& shorter);

  TObjectConflictType CheckMainNumConflicts(TConflictDetails& d);
  TObjectConflictType CheckSlotConflicts(const TSlotRecord& slot, TConflictDetails& d);
  TObjectConflictType CheckSlotsConflicts();

  int GetConflictCount() const { return int(FConflictList.size()); }
  void GetConflictDetails(int index, TConflictDetails& d) const;
  int GetConflictObjectIndex(const void* object) const;
  bool HasConflictType(const TSlotRecord& slot, TObjectConflictType type) const;
  // Some recorded error concerns an object of that kind (any kind when none is given).
  bool HasAnyError(std::optional<TConflictObjectKind> kind = std::nullopt) const;

private:
  TConfServerConfig& server();
  void removeConflict(const void* object);
  void record(const void* object, TConflictObjectKind kind, const TConflictDetails& d);
  bool userHasExtension(const QString& extension, bool alien) const;
  const class TVelmUser* userOf(const void* object) const;
  bool serviceIndexConflicts(const QString& extension, TConflictDetails& d, const char* inboundText) const;

  TConfServersCopy FConfServers;
  std::vector<TConflictObject> FConflictList;
  TDIDIndex FDIDIndex;
  TUniqueStringIndex FExtIndex;
  const TSysServiceQueries* FEditingSystemServices = nullptr;
  std::vector<const void*> FUsers;  // the users filed in the indexes
};
