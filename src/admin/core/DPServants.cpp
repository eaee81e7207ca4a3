/*
 * Answers the numbered requests of device plug-ins from the installed system facts and keeps the
 * list of the system's IP addresses. A request enters PerformMessage, which writes its result to
 * output as a pointer-sized integer and returns true, or returns false where it has no answer. The
 * facts, the address source and the address collection live in function-local statics. A servant
 * takes the facts when it is constructed, so they must be installed before that; replacing the
 * address source drops the collection, which is rebuilt on its next use.
 */
#include "core/DPServants.h"

#include <QHostAddress>

#include "plugins/sdk/DLLStr.h"

namespace {

std::shared_ptr<TDPSystemFacts>& facts_slot() {
  static std::shared_ptr<TDPSystemFacts> facts;
  return facts;
}

std::shared_ptr<TVelmIPAddressCollection::TSource>& source_slot() {
  static std::shared_ptr<TVelmIPAddressCollection::TSource> source;
  return source;
}

std::unique_ptr<TVelmIPAddressCollection>& collection_slot() {
  static std::unique_ptr<TVelmIPAddressCollection> c;
  return c;
}

// Cut to 32 bits and then widened without sign, so -1 arrives as 4294967295 and the upper half of
// a 64-bit output is zero.
bool number(std::uintptr_t* output, std::int64_t v) {
  *output = static_cast<std::uintptr_t>(static_cast<std::uint32_t>(v));
  return true;
}

bool text(std::uintptr_t* output, const QString& v) {
  *output = reinterpret_cast<std::uintptr_t>(DLLStrSetW1252(v));
  return true;
}

// Without a value the answer is false and output stays as the caller left it.
template <class T>
bool opt_number(std::uintptr_t* output, const std::optional<T>& v) {
  return v ? number(output, *v) : false;
}

bool opt_text(std::uintptr_t* output, const std::optional<QString>& v) { return v ? text(output, *v) : false; }

}  // namespace

void SetDPSystemFacts(std::shared_ptr<TDPSystemFacts> facts) { facts_slot() = std::move(facts); }
std::shared_ptr<TDPSystemFacts> DPSystemFacts() { return facts_slot(); }

// The octets 10, 0, 0 and 1 give 10 * 16777216 + 1 = 167772161. The all-zero address also gives 0,
// so a caller can't tell it from text that is no IPv4 address.
std::uint32_t DPIPv4Number(const QString& dotted) {
  QHostAddress a;
  if (!a.setAddress(dotted) || a.protocol() != QAbstractSocket::IPv4Protocol) return 0;
  return a.toIPv4Address();
}

// ---- the IP address collection ----

TVelmIPAddressCollection& TVelmIPAddressCollection::GetInstance() {
  // The reference is valid until ReleaseInstance or SetDPAddressSource destroys the collection, so
  // it must not be kept across either.
  auto& c = collection_slot();
  if (!c) {
    c = std::make_unique<TVelmIPAddressCollection>();
    c->ForceRefresh();
  }
  return *c;
}

void TVelmIPAddressCollection::ReleaseInstance() { collection_slot().reset(); }

// A new source: the collection is filled from it on its next use.
void SetDPAddressSource(std::shared_ptr<TDPAddressSource> source) {
  source_slot() = std::move(source);
  collection_slot().reset();
}

// The first port wins: an address listed at 5060 and added again at 5070 stays at 5060.
void TVelmIPAddressCollection::Add(const QString& address, std::int32_t port) {
  for (const QString& s : FList.Strings)
    if (s.compare(address, Qt::CaseInsensitive) == 0) return;
  FList.Add(address, port);
}

// The order of the steps decides MainIP(), which is the first entry, and which port survives for
// an address found twice.
void TVelmIPAddressCollection::ForceRefresh() {
  FList.Clear();
  const std::shared_ptr<TSource> source = source_slot();
  if (!source) return;
  const std::int32_t sipPort = source->SipUdpPort();
  if (const std::optional<QString> cluster = source->ClusterMainAddress()) {
    Add(*cluster, sipPort);
  } else {
    Add(source->ExternalAddress(), sipPort);
    for (const QString& a : source->RoutedInterfaceAddresses()) Add(a, sipPort);
  }
  // Zero stands for an empty, non-IPv4 or all-zero address, and such a relay entry is left out.
  for (const auto& [address, port] : source->MediaRelayAddresses())
    if (DPIPv4Number(address) != 0) Add(address, port);
}

// ---- servants ----

bool TBaseDPServant::PerformMessage(std::uint32_t, std::uintptr_t, std::uintptr_t*) { return false; }

TCommonDPServant::TCommonDPServant() : TCommonDPServant(DPSystemFacts()) {}
// FFacts is never null: without facts a plain TDPSystemFacts takes their place, whose answers are
// nullopt, empty, false or 0.
TCommonDPServant::TCommonDPServant(std::shared_ptr<TDPSystemFacts> facts)
    : FFacts(facts ? std::move(facts) : std::make_shared<TDPSystemFacts>()) {}

TCommonDPServant::~TCommonDPServant() {
  // Arrays a plug-in never handed back.
  for (TdpLocationStructArray* a : FLocationArrays) {
    for (TdpLocationStruct& l : *a) DLLStrFree(&l.Name);
    delete a;
  }
}

bool TCommonDPServant::Locations(std::uintptr_t* output) {
  auto* array = new TdpLocationStructArray;
  for (const TDPSystemFacts::TLocation& l : FFacts->Locations()) {
    TdpLocationStruct s;
    s.ID = l.ID;
    s.Name = DLLStrSetW1252(l.Name);
    array->append(s);
  }
  FLocationArrays.insert(array);
  *output = reinterpret_cast<std::uintptr_t>(array);
  return true;
}

bool TCommonDPServant::FreeLocations(std::uintptr_t params) {
  // Only an array this servant handed out, and only once.
  auto* array = reinterpret_cast<TdpLocationStructArray*>(params);
  // The lookup compares the pointer's value alone, so an unknown or already freed pointer is
  // turned down without being read.
  auto it = FLocationArrays.find(array);
  if (it == FLocationArrays.end()) return false;
  FLocationArrays.erase(it);
  for (TdpLocationStruct& l : *array) DLLStrFree(&l.Name);
  delete array;
  return true;
}

bool TCommonDPServant::Files(std::int32_t area, bool reload, std::uintptr_t* output) {
  std::unique_ptr<TDPStringList>& kept = area == IO_HTTPS_AREA ? FHTTPSFiles : FTFTPFiles;
  if (!kept || reload) {
    // Built aside first: if AreaFiles raises, the kept list stays as it was. On a reload the
    // assignment below destroys the previous list, and pointers handed out for it end there.
    auto list = std::make_unique<TDPStringList>();
    for (const QString& name : FFacts->AreaFiles(area)) list->Add(name);
    kept = std::move(list);
  }
  *output = reinterpret_cast<std::uintptr_t>(kept.get());
  return true;
}

// The list is built once and kept for the servant's life. With own member 1, default failover 2
// and the nodes 1, 2 named B and 3 named C, it reads Default (B) with 0, None with 1, B with 2 and
// C with 3. Without a group it holds just Default (None).
bool TCommonDPServant::Nodes(std::uintptr_t* output) {
  if (!FVelmnetworkNodes) {
    auto list = std::make_unique<TDPStringList>();
    const std::optional<TDPSystemFacts::TGroup> group = FFacts->Group();
    QString failover = QStringLiteral("None");
    if (group)
      for (const TDPSystemFacts::TNode& n : group->Nodes)
        if (n.MemberId == group->DefaultFailoverNodeId && n.MemberId != group->OwnMemberId) failover = n.Name;
    list->Add(QStringLiteral("%1 (%2)").arg(QStringLiteral("Default"), failover), 0);
    if (group) {
      for (const TDPSystemFacts::TNode& n : group->Nodes)
        if (n.MemberId == group->OwnMemberId) {
          list->Add(QStringLiteral("None"), n.MemberId);
          break;
        }
      for (const TDPSystemFacts::TNode& n : group->Nodes)
        if (n.MemberId != group->OwnMemberId) list->Add(n.Name, n.MemberId);
    }
    FVelmnetworkNodes = std::move(list);
  }
  *output = reinterpret_cast<std::uintptr_t>(FVelmnetworkNodes.get());
  return true;
}

bool TCommonDPServant::PerformMessage(std::uint32_t message, std::uintptr_t params, std::uintptr_t* output) {
  if (!output) return false;
  TDPSystemFacts& f = *FFacts;
  auto sip = [&] { return f.Sip(); };
  switch (message) {
    case 2: return Locations(output);
    case 3: return FreeLocations(params);
    case 4: return number(output, DPIPv4Number(TVelmIPAddressCollection::GetInstance().MainIP()));
    case 5: { auto s = sip(); return s ? number(output, s->UDP_Port) : false; }
    case 6: return opt_text(output, f.DomainName());
    case 7: { auto s = sip(); return s ? number(output, s->RegExpTime) : false; }
    case 8: { auto s = sip(); return s ? number(output, s->SubsExpTime) : false; }
    case 9: return opt_number(output, f.FirstRTPPort());
    case 10: return opt_number(output, f.RTPPayload());
    case 11: return opt_text(output, f.VoiceMailExtension());
    case 12: return opt_text(output, f.PageServerExtension());
    // Hands out the shared collection's own list, not a copy; it is valid until the collection is
    // released or its source replaced.
    case 13:
      *output = reinterpret_cast<std::uintptr_t>(&TVelmIPAddressCollection::GetInstance().AllIPs());
      return true;
    case 14: { auto s = sip(); return s ? number(output, s->MinRegInterval) : false; }
    case 15: return opt_text(output, f.DefaultLocationTimeZone());
    case 16: {
      // Both limits travel in one number, the upper one in the high 16 bits: range 3 (1 to 99)
      // gives 99 * 65536 + 1 = 6488065. A range of free length gives 0 and still counts as
      // answered.
      const std::optional<std::int32_t> range = f.CallParkRange();
      if (!range) return false;
      std::uint32_t low = 0, high = 0;
      switch (*range) {
        case 0: low = 0; high = 9; break;
        case 1: low = 1; high = 9; break;
        case 2: low = 0; high = 99; break;
        case 3: low = 1; high = 99; break;
        default: break;  // a range of free length
      }
      return number(output, std::int64_t((high << 16) | low));
    }
    case 17: return number(output, f.CanModifyDevices() ? 1 : 0);
    case 19: return Files(IO_TFTP_AREA, params == 1, output);
    case 20: return Nodes(output);
    case 21: {
      const std::optional<TDPSystemFacts::TGroup> g = f.Group();
      QString address;
      if (g)
        for (const TDPSystemFacts::TNode& n : g->Nodes)
          if (n.MemberId == static_cast<std::int32_t>(params)) address = n.Address;
      return text(output, address);
    }
    case 22: {
      const std::optional<TDPSystemFacts::TGroup> g = f.Group();
      return g ? number(output, g->DefaultFailoverNodeId) : false;
    }
    case 23: {
      const std::optional<TDPSystemFacts::TGroup> g = f.Group();
      return g ? number(output, g->OwnMemberId) : false;
    }
    // No group counts as role 0 here, so the answer is 0 with true, where requests 22 and 23
    // answer false.
    case 24: {
      const std::optional<TDPSystemFacts::TGroup> g = f.Group();
      return number(output, g && g->Role != 0 ? 1 : 0);
    }
    case 25: { auto s = sip(); return s ? number(output, s->UDP_Port2) : false; }
    case 32: { auto s = sip(); return s ? number(output, s->TCP_Port) : false; }
    case 33: { auto s = sip(); return s ? number(output, s->TLS_Port) : false; }
    case 34: {
      const std::optional<bool> isDefault = f.PhoneCertificateIsDefault();
      return isDefault ? number(output, *isDefault ? 0 : 1) : false;
    }
    case 35: return Files(IO_HTTPS_AREA, params == 1, output);
    case 36: { auto s = sip(); return s ? text(output, s->ConfigSubdir) : false; }
    case 37: return opt_number(output, f.CallParkRange());
    case 38: {
      const std::int32_t t = f.SystemType();
      return number(output, t == 8 || t == 9 ? 1 : 0);
    }
    default: return TBaseDPServant::PerformMessage(message, params, output);
  }
}
