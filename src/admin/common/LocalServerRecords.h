// Server records VelmAdmin's utilities need before the generated record types exist. Each has
// the generated type's layout (packed to 1 byte); the aliases below are the names code uses, so
// the generated types replace these by changing the aliases only.
#pragma once

#include <QtGlobal>

#include <cstdint>

#pragma pack(push, 1)
// Record id: owning system ("box") and the id in that system's database.
struct LocalDB_ID {
  quint32 boxID;
  qint32 dbID;
};

// IPv4 or IPv6 address: version 0 none, 4, 6; ip4 in host order, ip6 in network order.
struct Local_t_ip_address {
  qint32 version;
  union {
    quint32 ip4;
    quint8 ip6[16];
  };
};

struct Local_t_ethernet_address {
  quint8 mac[6];
};
#pragma pack(pop)

static_assert(sizeof(LocalDB_ID) == 8, "DB_ID is two 32-bit words");
static_assert(sizeof(Local_t_ip_address) == 20, "t_ip_address is 20 bytes");
static_assert(sizeof(Local_t_ethernet_address) == 6, "t_ethernet_address is 6 bytes");

using DB_ID = LocalDB_ID;
using t_ip_address = Local_t_ip_address;
using t_ethernet_address = Local_t_ethernet_address;
