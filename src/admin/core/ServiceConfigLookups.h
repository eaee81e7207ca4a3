// What the system-service checks read from the configuration modules (call groups, locations,
// dial plan, music-on-hold playlists), as plain values. Kept apart from the
// central lists' headers: the module mirrors and the program's record ids are not read by one
// translation unit.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace KDB_Acd {
class TACDConfig;
class TACDGroup;
}  // namespace KDB_Acd

// One inbound number of a call group.
struct TServiceInboundNumber {
  QString number;
  QString extension;
  QString mohPlaylist;
};

// What the checks need of a call group.
struct TServiceGroupView {
  std::uint32_t serviceBox = 0;
  std::int32_t serviceId = 0;
  QString mohPlaylist;
  std::vector<TServiceInboundNumber> inbound;
};

// The Acd module's current call-group configuration (the module loads on first use).
KDB_Acd::TACDConfig* CurrentACDConfig();
// The first group of `config` whose service id is (box, id), or none.
KDB_Acd::TACDGroup* ACDGroupOf(const KDB_Acd::TACDConfig* config, std::uint32_t box, std::int32_t id);
// The group as plain values (a null group gives an empty view).
TServiceGroupView ViewOfACDGroup(const KDB_Acd::TACDGroup* group);
// Every group of the call-group configuration read afresh from the system.
std::vector<TServiceGroupView> LoadACDGroupViews();

// The numbers users dial for emergency services, over every location.
std::vector<QString> EmergencyDialedNumbers();
// Whether the dial plan has an entry whose first route is a free-range park.
bool DialPlanHasFreeRangePark();
// Whether the first dial-plan entry (not a fax source) whose pattern matches the number routes
// internally.
bool NumberMeetsInternalDialPlan(const QString& strippedNumber);
// Whether a music-on-hold playlist of that name exists (an empty name counts as existing).
bool MusicOnHoldPlaylistExists(const QString& name);
