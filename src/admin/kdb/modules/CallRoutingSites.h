// Locations, emergency numbers, IP ranges, ITSPs, codec profiles, pipes and codec exceptions of
// the call-routing module: their input errors and exceptions, the IP-range overlap check, the
// display texts, and the central lists the location checks consult.
#pragma once

#include "CallRouting.h"

#include "common/ErrorProneObject.h"

#include <QString>

#include <functional>
#include <vector>

namespace KDB_CallRouting {

template <class E>
bool IsInputErrorOf(const TUserInputError* error) {
  return dynamic_cast<const E*>(error) != nullptr;
}

// ---- display texts ------------------------------------------------------------------------------

QString VideoQualityName(TVideoQuality quality);
QString ITSPTypeName(TITSPType type);
QString SIPTransportName(TSIPTransportType transport);
QString ConnectionTypeName(TConnectionType type);
QString CodecName(TCodecType codec);
// The codec's name ("Unknown codec" outside 1..4), with " (Secure)" when secure.
QString FormatCodec(TCodecType codec, bool secure);
// "SIP" or "ITSP".
QString NameSipType(T_ITSP_SIP_Type kind);
TITSPConfig::TErrorClass ErrorClassSipType(T_ITSP_SIP_Type kind);

// Whether an ITSP is used by the live configuration: the outside dial plan's default sink
// ("outside settings"), the dial plan ("dial plan route") or an emergency route ("location
// emergency route"); where names the first use found.
bool IsITSPInUse(int id, QString& where);

// ---- IP-range overlap ---------------------------------------------------------------------------

// Finds locations whose IP ranges overlap those of another location (touching ranges overlap;
// ranges of one location never conflict with each other). Locations with an invalid range take
// no part. Lives for one check.
class TIPRangeChecker {
public:
  explicit TIPRangeChecker(const TLocationList& locations);
  // Files "IP range overlaps with IP range of location %s" on every location with a conflict.
  void CheckIntersections();
  // Per location, the index of a location it overlaps, -1 for none.
  const std::vector<int>& Conflicts() const { return FConflicts; }

private:
  struct TBound {
    quint32 value;
    bool opening;
    int location;
  };
  std::vector<TBound> FBounds;
  std::vector<int> FLocationStates;
  std::vector<int> FConflicts;
  int FActiveLocations = 0;
  const TLocationList& FLocations;
};

// ---- the central lists the location checks consult ------------------------------------------------

// Users and system services live in the program's central lists, outside this library; the
// program installs their answers at start-up. Without them nothing is filed or found.
class TCallRoutingPeers {
public:
  virtual ~TCallRoutingPeers() = default;
  using TFile = std::function<void(const QString& number, const void* object, TLocations::TDIDOwnerKind kind,
                                   const QString& name)>;
  // Files the voice and fax DIDs of the system services and of the users not marked deleted.
  virtual void CollectDIDs(const TFile& file) const = 0;
  // A native user whose stripped extension equals the first 8 characters, ignoring case.
  virtual bool HasNativeUserWithExtension(const QString& extension) const = 0;
  // A system service not marked deleted with that extension (first 8 characters), ignoring case.
  virtual bool HasServiceWithExtension(const QString& extension) const = 0;
};
// Not owned; null removes them.
void SetCallRoutingPeers(const TCallRoutingPeers* peers);
const TCallRoutingPeers* CallRoutingPeers();

}  // namespace KDB_CallRouting
