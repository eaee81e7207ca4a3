/*
 * Turns integer codes into display names by indexing fixed tables of Latin-1 strings. Each public
 * function pairs one table with the same bounds-checked lookup, so a code outside its table gives
 * a null QString instead of a read past the array.
 */
#include "core/SharedNames.h"

#include <iterator>

namespace {

// N is deduced from the array itself, so the bound follows a table when entries are added. With
// the four transport names, 3 gives "TLS", while 4 and -1 give the empty string.
template <std::size_t N>
QString NameAt(const char* const (&names)[N], int i) {
  return i >= 0 && i < int(N) ? QString::fromLatin1(names[i]) : QString();
}

// In these tables the position is the code: inserting or reordering entries renames every value
// behind the change.
const char* const kTransportNames[] = {"N/A", "TCP", "UDP", "TLS"};
const char* const kProtocolNames[] = {"Undefined", "TEL", "SIP", "VelmIE", "DEBUG"};
const char* const kSystemServiceNames[] = {"Operator",
                                           "Voice Mail",
                                           "Auto Attendant",
                                           "ACD",
                                           "Operator Voice Mail",
                                           "ACD Voice Mail",
                                           "Bind Server",
                                           "Park Server",
                                           "Paging Server",
                                           "Hunt Group",
                                           "ICC (Integrated Contact Center)",
                                           "Outbound Campaign",
                                           "Outbound Single Instance Campaign"};
const char* const kCallDistributionNames[] = {"Ring All", "Group Longest Idle", "Least Busy", "Global Longest Idle"};

}  // namespace

QString TransportTypeName(int transport) { return NameAt(kTransportNames, transport); }
QString ProtocolTypeName(int protocol) { return NameAt(kProtocolNames, protocol); }
QString SystemServiceName(int serviceType) { return NameAt(kSystemServiceNames, serviceType); }
QString CallDistributionName(int distribution) { return NameAt(kCallDistributionNames, distribution); }
