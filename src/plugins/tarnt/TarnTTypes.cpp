/*
 * Holds the tables that describe phone models, key types and configuration parameter names, and
 * the rules by which the settings records fill themselves in. Enum values serve as row indexes and
 * bit positions, so the order of a table and of its enum must agree. A change of servant or SIP
 * transport runs from the SIP settings down through the registration lines to their addresses,
 * which then work out host and port again. They take these from one cache of system values shared
 * by the whole process, which stays as it is until cleared. The conversions further down turn
 * configuration text into records and back with the help of the same tables.
 */
#include "TarnTTypes.h"

#include <QRegularExpression>

#include <algorithm>

#include "DPUtils.h"
#include "common/IPDomainUtils.h"

namespace {
constexpr TAastraLanguageSet L1 = 1u << alEnglish;
constexpr TAastraLanguageSet L3 = L1 | (1u << alFrench) | (1u << alSpanish);
constexpr TAastraLanguageSet L7 = 0x7F;

// The enum value of a key pattern is its bit position, so several patterns fit into one byte of
// the key type table.
constexpr std::uint8_t patternBit(TAastraKeyPatterns p) { return static_cast<std::uint8_t>(1u << p); }
constexpr std::uint8_t kB = patternBit(akpBottomKeys), kT = patternBit(akpTopKeys), kP = patternBit(akpProgrammableKeys),
                       kF = patternBit(akpFeatureKeys), kE = patternBit(akpExpansionModule);
// This is a mask of call states, not of key patterns like the constants above it; the two kinds
// stand in different columns of the key type table.
constexpr std::uint8_t kAll = kAllKeyStates;

// Both ends are included. The result rests on the order of the model enum, so a model inserted
// between two others also joins the ranges that span them.
bool inRange(TAastraModels m, TAastraModels a, TAastraModels b) { return m >= a && m <= b; }
}  // namespace

const char* const kAastraDirectoryAddress = "http://$$PROXYURL$$:8081/share/dm.velm_abook_0.txt";

// Rows are fetched with the model enum value as index, so a new model needs its row at exactly the
// position of its enum value. The last column is the language mask, one bit per language.
const TAastraModelInfo kAastraModels[kAastraModelCount] = {
    {am9112i, "9112i", "9112i", 1, 0, 0, 0, 2, 0, 0, L1},
    {am9133i, "9133i", "9133i", 9, 0, 0, 0, 7, 0, 0, L1},
    {am480i, "480i", "480i", 9, 0, 0, 20, 0, 0, 0, L1},
    {am480CT, "480 CT", "480 CT", 9, 0, 0, 20, 0, 0, 15, L1},
    {am30i, "30i", "6730i", 9, 0, 4, 0, 8, 0, 0, L7},
    {am31i, "31i", "6731i", 9, 0, 4, 0, 8, 0, 0, L7},
    {am51i, "51i", "6751i / 51i", 1, 0, 3, 0, 0, 0, 0, L1},
    {am53i, "53i", "6753i / 53i", 9, 3, 3, 0, 6, 0, 0, L7},
    {am55i, "55i", "6755i / 55i", 9, 3, 4, 20, 6, 0, 0, L7},
    {am57i, "57i", "6757i / 57i", 9, 3, 4, 20, 0, 10, 0, L7},
    {am57iCT, "57i CT", "6757i CT / 57i CT", 9, 3, 4, 20, 0, 10, 15, L3},
    {am39i, "39i", "6739i", 9, 3, 3, 55, 0, 0, 0, L3},
    {amTarnTAcacia, "TarnT Acacia", "TarnT Acacia", 1, 0, 3, 0, 0, 0, 0, L1},
    {amTarnTBaobab, "TarnT Baobab", "TarnT Baobab", 9, 0, 2, 0, 8, 0, 0, L7},
    {amTarnTCatalpa, "TarnT Catalpa", "TarnT Catalpa", 9, 3, 3, 0, 6, 0, 0, L7},
    {amTarnTCypress, "TarnT Cypress", "TarnT Cypress", 9, 0, 2, 0, 8, 0, 0, L7},
    {amTarnTEbony, "TarnT Ebony", "TarnT Ebony", 9, 3, 4, 20, 6, 0, 0, L7},
    {amTarnTFicus, "TarnT Ficus", "TarnT Ficus", 9, 3, 4, 20, 6, 0, 0, L7},
    {amTarnTJuniper, "TarnT Juniper", "TarnT Juniper", 9, 3, 4, 20, 0, 10, 0, L7},
    {amTarnTLaurel, "TarnT Laurel", "TarnT Laurel", 9, 3, 4, 20, 0, 10, 0, L7},
    {amTarnTMahogany, "TarnT Mahogany", "TarnT Mahogany", 9, 3, 4, 20, 0, 10, 15, L3},
    {amTarnTWalnut, "TarnT Walnut", "TarnT Sequoia", 9, 3, 3, 55, 0, 0, 0, L7},
};

// The position in this table is the module number that ExpModuleFitsModel takes and that
// ExpModuleById and ExpModuleByName return.
const TAastraExpModuleInfo kAastraExpModules[2] = {{"536EM", "536M / M670i", 36}, {"560EM", "560M / M675i", 60}};

bool ExpModuleFitsModel(int module, TAastraModels m) {
  if (module == 0)
    return inRange(m, am53i, am57iCT) || m == amTarnTCatalpa || inRange(m, amTarnTEbony, amTarnTWalnut);
  // The second module fits fewer models than the first: am53i and amTarnTCatalpa take module 0 but
  // not module 1.
  if (module == 1) return inRange(m, am55i, am57iCT) || inRange(m, amTarnTEbony, amTarnTWalnut);
  return false;
}

// clang-format off
const TAastraKeyTypeInfo kAastraKeyTypes[kAastraKeyTypeCount] = {
    {"Not Specified", "", "", "", 0, 0, false, false, false},
    {"Custom", "", "", "", 0, kAll, true, true, true},
    {"None", "", "", "none", static_cast<std::uint8_t>(kB | kT | kP | kF | kE), 0, false, false, false},
    {"Empty", "", "", "empty", 0, 0, false, false, false},
    {"Line", "", "", "line", static_cast<std::uint8_t>(kB | kT | kP | kE), kAll, true, false, true},
    {"Line %d", "Line %d", "", "line%d", kF, kAll, false, false, false},
    {"Speeddial", "", "", "speeddial", static_cast<std::uint8_t>(kB | kT | kP | kE), kAll, true, true, true},
    {"Do Not Disturb", "", "", "dnd", static_cast<std::uint8_t>(kB | kT | kP), kAll, false, false, false},
    {"BLF", "", "", "blf", static_cast<std::uint8_t>(kB | kT | kP | kE), kAll, true, true, true},
    {"BLFXfer", "", "", "blfxfer", static_cast<std::uint8_t>(kB | kT | kP | kE), kAll, true, true, true},
    {"BLF/List", "", "", "list", 0, kAll, false, false, true},
    {"Auto Call Distribution", "", "", "acd", 0, ksIdle, true, false, true},
    {"Directed Call Pickup", "", "", "dcp", 0, kAll, true, true, true},
    {"Directory (XML)", "Directory", kAastraDirectoryAddress, "xml", static_cast<std::uint8_t>(kB | kT | kP), kAll, false, false, false},
    {"Flash", "", "", "flash", 0, 0, true, false, true},
    {"Sprecode", "", "", "sprecode", 0, ksConnected, true, true, false},
    {"Park (Manual)", "Park", "callpark", "park", static_cast<std::uint8_t>(kB | kT | kP | kF), ksConnected, true, false, true},
    {"Park (Auto)", "Park", "callpark", "speeddialxfer", static_cast<std::uint8_t>(kB | kT | kP | kE), ksConnected, true, false, true},
    {"Pickup", "Pickup", "pickup", "pickup", static_cast<std::uint8_t>(kB | kT | kP | kF), ksIdle | ksOutgoing, true, false, true},
    {"Last Call Return", "", "", "lcr", 0, kAll, false, false, true},
    {"Directory", "Directory", "", "directory", static_cast<std::uint8_t>(kB | kT | kP | kF), kAll, true, false, false},
    {"Callers List", "Callers", "", "callers", static_cast<std::uint8_t>(kB | kT | kP | kF), kAll, true, false, false},
    {"Intercom", "", "", "icom", 0, kAll, true, false, false},
    {"Services", "Services", "", "services", static_cast<std::uint8_t>(kB | kT | kP), kAll & ~ksBusy, true, false, false},
    {"Phone Lock", "", "", "none", 0, 0, false, false, false},
    {"Conference", "", "", "conf", static_cast<std::uint8_t>(kP | kF), 0, false, false, false},
    {"Transfer", "", "", "xfer", static_cast<std::uint8_t>(kP | kF), 0, false, false, false},
    {"Public", "", "", "public", kF, 0, false, false, false},
    {"Voice Mail", "Voicemail", "", "speeddial", static_cast<std::uint8_t>(kB | kT | kP), kAll, true, false, true},
    {"Paging", "Paging", "", "icom", static_cast<std::uint8_t>(kB | kT | kP), kAll, false, false, false},
    {"Paging/Intercom", "Paging", "", "icom", static_cast<std::uint8_t>(kB | kT | kP), kAll, true, false, false},
    {"Velm Conference", "Velm Conference", "Velm.Conference", "speeddial", static_cast<std::uint8_t>(kB | kT | kP), kAll, true, false, false},
    {"Save", "", "", "save", kP, kAll, false, false, false},
    {"Delete", "", "", "delete", kP, kAll, false, false, false},
    {"Park Slot (Monitored)", "", "", "blfxfer", static_cast<std::uint8_t>(kB | kT | kP | kE), kAll, true, true, true},
    {"Mailbox MWI", "", "", "blf", static_cast<std::uint8_t>(kB | kT | kP | kE), kAll, true, true, true},
    {"Login (Call Group)", "Login", "<group>.<user>", "blf", static_cast<std::uint8_t>(kB | kT | kP | kE), kAll, true, true, true},
};
// clang-format on

bool KeyTypeAllowed(TAastraKeyTypes t, TAastraModels m) {
  // Together with the two paging checks below, this offers at most one of the two paging types per
  // model: none up to am480CT, aktPaging from am30i to am39i, aktPagingIntercom from amTarnTAcacia
  // on.
  if ((t == aktPaging || t == aktPagingIntercom) && m <= am480CT) return false;
  if ((t == aktDirectory || t == aktCallersList || t == aktServices) && (m == am39i || m == amTarnTWalnut)) return false;
  if (t == aktPaging && m >= amTarnTAcacia) return false;
  if (t == aktPagingIntercom && m <= am39i) return false;
  if ((t == aktParkSlotMonitored || t == aktMailboxMWI || t == aktLogin) && m <= am39i) return false;
  // This returns the answer directly, so for these two types a newly added model is refused until
  // it is named here.
  if (t == aktSave || t == aktDelete) return m == amTarnTBaobab || m == amTarnTCatalpa || m == amTarnTCypress;
  return true;
}

bool HasBacklightSetting(TAastraModels m) {
  switch (m) {
    case am30i: case am31i: case am51i: case am53i: case am39i: case amTarnTAcacia: case amTarnTBaobab:
    case amTarnTCatalpa: case amTarnTCypress: case amTarnTWalnut:
      return false;
    // A model not listed above counts as having the setting, so a new model without it must be
    // added to the cases.
    default:
      return true;
  }
}
bool SupportsDHSG(TAastraModels m) { return inRange(m, am53i, am39i) || inRange(m, amTarnTCatalpa, amTarnTWalnut); }
// Holds as long as the TarnT models form the end of the enum, with amTarnTAcacia as the first of
// them.
bool IsTarnTModel(TAastraModels m) { return m >= amTarnTAcacia; }
bool WritesContactMatching(TAastraModels m) { return m == am39i || m == amTarnTWalnut; }
// Shifts the language's bit down to bit 0. For am57iCT the mask is L3, so French gives true and a
// language outside English, French and Spanish gives false.
bool IsLanguageSupported(TAastraModels m, TAastraLanguages l) { return (kAastraModels[m].Languages >> l) & 1u; }

// The %d marks the place of the key number. An empty string means there is no parameter name for
// that attribute: programmable keys have none for a label, feature keys none for value and line,
// and bottom keys alone have one for states.
const TAastraKeysSaveInfo kAastraKeysSaveInfo[5] = {
    {akpBottomKeys, "softkey%d type", "softkey%d label", "softkey%d value", "softkey%d line", "softkey%d locked",
     "softkey%d states"},
    {akpTopKeys, "topsoftkey%d type", "topsoftkey%d label", "topsoftkey%d value", "topsoftkey%d line",
     "topsoftkey%d locked", ""},
    {akpProgrammableKeys, "prgkey%d type", "", "prgkey%d value", "prgkey%d line", "prgkey%d locked", ""},
    {akpFeatureKeys, "featurekey%d type", "featurekey%d label", "", "", "featurekey%d locked", ""},
    {akpExpansionModule, "expmodX key%d type", "expmodX key%d label", "expmodX key%d value", "expmodX key%d line",
     "expmodX key%d locked", ""},
};

// Entries are placed by codec enum value, while the order in the written text comes from the
// priority. The payload numbers 0, 8 and 18 are the static RTP types of these codecs, and
// TextToCodecs finds an entry by them.
TAastraCodecArray DefaultAastraCodecs() {
  TAastraCodecArray a;
  a[act711u] = {act711u, QStringLiteral("G711 U-law"), 0, 20, false, acpHigh};
  a[act711a] = {act711a, QStringLiteral("G711 A-law"), 8, 20, false, acpMedium};
  a[act729] = {act729, QStringLiteral("G729 A"), 18, 20, false, acpLow};
  return a;
}

const char* const kDefaultCadenceRings[4] = {"800,400,800,4000", "400,200,400,200,800,4000",
                                             "300,200,1000,200,300,4000", "500,-1"};

TCadenceArray DefaultCadences() {
  TCadenceArray c;
  for (int i = 0; i < 4; ++i) {
    // The cadence numbers start at 2, so the four default entries are numbered 2 to 5.
    c[static_cast<std::size_t>(i)].CadenceNum = i + 2;
    TextToCadenceRings(c[static_cast<std::size_t>(i)].Rings, QString::fromLatin1(kDefaultCadenceRings[i]));
  }
  return c;
}

// Word i here, bit i of a key type's States mask and entry i of stateField must mean the same
// state, since the state conversions use one index for all three.
const char* const kAastraStateWords[5] = {"idle", "connected", "incoming", "outgoing", "busy"};
const char* const kAastraTransports[2] = {"UDP", "TCP"};
const char* const kAastraDownloadProtocols[4] = {"TFTP", "FTP", "HTTP", "HTTPS"};
const char* const kAastraKeyPatternTitles[5] = {"Bottom Keys", "Top Keys", "Programmable Keys", "Handset Keys",
                                                "Expansion Module Keys"};
const char* const kAastraAddressSourceNames[6] = {"Velm Address", "Specified Address", "Domain",
                                                  "DNS SRV", "Do not Register", "Redundancy"};

// ---- system values ----

namespace {
// The flags are kept apart from the values so that an empty string or a zero port also counts as
// an answer and isn't asked for again. The values aren't kept per servant: what the first one
// answered is returned for later ones too.
struct SystemCache {
  bool haveList = false;
  TDPStringList list;
  bool haveMain = false, haveUdp = false, haveTcp = false, haveDomain = false;
  QString main, domain;
  int udp = 0, tcp = 0;
};
SystemCache& systemCache() {
  static SystemCache c;
  return c;
}
}  // namespace

// Without a servant nothing is asked and nothing cached.
const TDPStringList& TTarnTSystemCache::IPList(IDevicePluginServant* s) {
  // The method returns a reference, so the empty result has to be an object that outlives the
  // call.
  static const TDPStringList none;
  if (!s) return none;
  SystemCache& c = systemCache();
  if (!c.haveList) {
    std::uintptr_t out = 0;
    c.list.Clear();
    // The answer comes back as a pointer stored in an integer. The list is assigned to the cache's
    // own object, so callers refer to that object and not to the one the servant pointed at.
    if (s->PerformMessage(DPM_ALL_IP_ADDRESSES, 0, &out) && out != 0)
      c.list = *reinterpret_cast<const TDPStringList*>(out);
    // Set even when the request failed, so the empty list stands until ClearIPList or Reset and
    // the servant isn't asked on each call.
    c.haveList = true;
  }
  return c.list;
}
// References returned earlier by IPList point at this same list and see it emptied.
void TTarnTSystemCache::ClearIPList() {
  systemCache().haveList = false;
  systemCache().list.Clear();
}
QString TTarnTSystemCache::MainIP(IDevicePluginServant* s) {
  SystemCache& c = systemCache();
  if (!s) return {};
  if (!c.haveMain) {
    c.main = NumIpAddrToString(DPS_GetMainIP(s, 0));
    c.haveMain = true;
  }
  return c.main;
}
int TTarnTSystemCache::UDPPort(IDevicePluginServant* s) {
  SystemCache& c = systemCache();
  // The empty braces give port 0 here.
  if (!s) return {};
  if (!c.haveUdp) {
    c.udp = DPS_GetUDPPort(s, 0);
    c.haveUdp = true;
  }
  return c.udp;
}
int TTarnTSystemCache::TCPPort(IDevicePluginServant* s) {
  SystemCache& c = systemCache();
  if (!s) return {};
  if (!c.haveTcp) {
    c.tcp = DPS_GetTCPPort(s, 0);
    c.haveTcp = true;
  }
  return c.tcp;
}
QString TTarnTSystemCache::Domain(IDevicePluginServant* s) {
  SystemCache& c = systemCache();
  if (!s) return {};
  if (!c.haveDomain) {
    c.domain = DPS_GetDomain(s, QString());
    c.haveDomain = true;
  }
  return c.domain;
}
// Replaces the values and the flags together, so the next call of each getter with a servant asks
// again.
void TTarnTSystemCache::Reset() { systemCache() = SystemCache(); }

// ---- TAddress ----

int TAddress::GetPortByVelmIP(const QString& address) const {
  // The port of an address stands at the same position in Numbers as the address in Strings. An
  // address that isn't listed, or a missing servant, gives 0.
  const TDPStringList& l = TTarnTSystemCache::IPList(Container);
  for (int i = 0; i < l.Strings.size(); ++i)
    if (l.Strings[i] == address) return static_cast<int>(l.Numbers.value(i));
  return 0;
}

int TAddress::transportPort() const {
  if (SIPTransport == stUDP) return TTarnTSystemCache::UDPPort(Container);
  if (SIPTransport == stTCP) return TTarnTSystemCache::TCPPort(Container);
  // With any other transport setting the port depends on the host, so Host must be up to date
  // before this is called.
  return GetPortByVelmIP(Host);
}

void TAddress::fixPort() {
  // Ports from 1024 to 65535 are kept: 5060 stays, while 0 or 80 is replaced by the transport's
  // port. Without a servant the replacement is 0.
  if (Port < 1024 || Port > 65535) Port = transportPort();
}

// Setting the same source again is useful, not idle: SetContainer and SetSIPTransport call this
// with the current source to refresh host and port.
void TAddress::SetAddressSource(TAddressSourceEnum v) {
  AddressSource = v;
  switch (v) {
    case asExternalAddress: {
      // A host that is one of the system's addresses is kept, any other gives way to the main
      // address. This comes before the port because transportPort may look the port up by Host.
      // Without a servant the host ends up empty.
      if (!TTarnTSystemCache::IPList(Container).Strings.contains(Host)) Host = TTarnTSystemCache::MainIP(Container);
      Port = transportPort();
      break;
    }
    case asSpecifiedAddress:
      // The host typed by the user stays untouched; the port changes just when it is out of range.
      fixPort();
      break;
    case asDomain:
      if (Container) Host = TTarnTSystemCache::Domain(Container);
      fixPort();
      break;
    case asDNS:
      if (Container) {
        Host = TTarnTSystemCache::Domain(Container);
        // With DNS SRV the port comes from the DNS record, so none is kept here.
        Port = 0;
      }
      break;
    case asDontReg:
      Host.clear();
      Port = 0;
      break;
    // Host and port keep whatever values they had.
    case asRedundancy:
      break;
  }
}

void TAddress::SetHost(const QString& v) {
  Host = v;
  // For a system address the port follows the host through the address list. For the other sources
  // the port is left alone.
  if (AddressSource == asExternalAddress && Container) Port = GetPortByVelmIP(v);
}
void TAddress::SetContainer(IDevicePluginServant* v) {
  Container = v;
  // Host and port depend on the servant, so they are worked out again. Setting a null servant on a
  // system address therefore clears the host and sets the port to 0.
  SetAddressSource(AddressSource);
}
void TAddress::SetSIPTransport(TSIPTransport v) {
  SIPTransport = v;
  // A system address takes the port of the new transport, whereas a specified address with a port
  // such as 5060 keeps it, because fixPort replaces out-of-range ports only.
  SetAddressSource(AddressSource);
}

// ---- registration lines ----

TRegNumber::TRegNumber(int number, TAddressSourceEnum registrarSource) : Number(number) {
  SetRegistrarSource(registrarSource);
}

void TRegNumber::SetSIPTransport(TSIPTransport v) {
  SIPTransport = v;
  for (TAddress& a : Addresses) a.SetSIPTransport(v);
}

void TRegNumber::SetRegistrarSource(TAddressSourceEnum v) {
  RegistrarSource = v;
  Addresses[adrRegistrar].SetAddressSource(v);
  // Choosing the system address for the registrar takes the proxy and the outbound proxy along.
  // Other choices leave those two as they were, and the backup addresses aren't touched in either
  // case.
  if (v == asExternalAddress) {
    Addresses[adrProxy].SetAddressSource(asExternalAddress);
    Addresses[adrOutboundProxy].SetAddressSource(asExternalAddress);
  }
}

TRegNumber* TRegistrationNumbers::AddRegNumber(int number) {
  if (number == -1) {
    number = 1;
    while (GetRegNumberByLine(number)) ++number;
  }
  // Worked out before the new line joins the list, so it looks at the existing lines only. Once
  // one of them registers by system address, domain or DNS, a further line starts as not
  // registering.
  const TAddressSourceEnum source = AlreadyhasExtAddr() ? asDontReg : asExternalAddress;
  auto line = std::make_unique<TRegNumber>(number, source);
  line->Expires = 3600;
  for (int a = 0; a < 5; ++a) {
    TAddress& addr = line->Addresses[static_cast<std::size_t>(a)];
    // Servant and transport are assigned directly, without the setters, so that host and port are
    // worked out once, by SetAddressSource below, with both values in place.
    addr.Container = Container;
    addr.SIPTransport = SIPTransport;
    const bool backup = a == adrBackupRegistrar || a == adrBackupProxy;
    addr.SetAddressSource(backup || number > 1 ? asDontReg : asExternalAddress);
  }
  line->SIPTransport = SIPTransport;
  items_.push_back(std::move(line));
  // The list owns the line. The pointer stays valid while the list grows, since the vector moves
  // the owning pointers and not the lines, and ends with DeleteRegNumber.
  return items_.back().get();
}

void TRegistrationNumbers::DeleteRegNumber(TRegNumber* line) {
  // The line is found by its address and destroyed here, so the caller's pointer must not be used
  // afterwards. A pointer that isn't in the list removes nothing.
  items_.erase(std::remove_if(items_.begin(), items_.end(), [&](const auto& p) { return p.get() == line; }),
               items_.end());
}

TRegNumber* TRegistrationNumbers::GetRegNumberByLine(int number) const {
  for (const auto& p : items_)
    if (p->Number == number) return p.get();
  return nullptr;
}

// The argument is a set with one bit per address source, at the position of its enum value.
int TRegistrationNumbers::CountByType(TAddressSourceEnumSet sources) const {
  return static_cast<int>(std::count_if(items_.begin(), items_.end(),
                                        [&](const auto& p) { return (sources >> p->RegistrarSource) & 1u; }));
}

bool TRegistrationNumbers::AlreadyhasExtAddr() const {
  return CountByType(AddressSources({asExternalAddress, asDomain, asDNS})) > 0;
}

bool TRegistrationNumbers::IsVelmAddrFirst() const {
  // The comparison relies on enum order: sources placed before asDontReg count as registering,
  // asDontReg and those after it do not.
  for (const auto& p : items_)
    if (p->Number == 1 && p->RegistrarSource < asDontReg) return true;
  return false;
}

int TRegistrationNumbers::GetOutOfBoundsNumber(int max) const {
  for (const auto& p : items_)
    if (p->Number > max) return p->Number;
  return 0;
}

int TRegistrationNumbers::GetFirstDuplicateNumber() const {
  int best = -1;
  for (std::size_t i = 0; i < items_.size(); ++i)
    for (std::size_t j = i + 1; j < items_.size(); ++j)
      if (items_[i]->Number == items_[j]->Number) best = std::max(best, items_[i]->Number);
  return best;
}

int TRegistrationNumbers::GetFirstLineWithVM() const {
  for (const auto& p : items_)
    if (!p->VoiceMailExt.isEmpty()) return p->Number;
  return -1;
}

bool TRegistrationNumbers::IsAnyNumberInRange(const std::array<bool, 256>& set) const {
  // The bounds test has to come first, as the number is used as an index into the 256 entries.
  for (const auto& p : items_)
    if (p->Number >= 0 && p->Number <= 255 && set[static_cast<std::size_t>(p->Number)]) return true;
  return false;
}

void TRegistrationNumbers::SetContainer(IDevicePluginServant* v) {
  Container = v;
  for (const auto& p : items_)
    for (TAddress& a : p->Addresses) a.SetContainer(v);
}

void TRegistrationNumbers::SetSIPTransport(TSIPTransport v) {
  // Kept in the list as well as passed on, because AddRegNumber gives it to lines created later.
  SIPTransport = v;
  for (const auto& p : items_) p->SetSIPTransport(v);
}

void TSIPSettings::SetContainer(IDevicePluginServant* v) {
  Container = v;
  RegistrationNumbers.SetContainer(v);
}

void TSIPSettings::SetSIPTransport(TSIPTransport v) {
  SIPTransport = v;
  RegistrationNumbers.SetSIPTransport(v);
}

// ---- conversions ----

QString CodecsToText(const TAastraCodecArray& codecs) {
  QStringList items;
  // Going through the priorities puts the preferred codec first, as TextToCodecs reads the
  // position back as priority. The default codecs give a text that starts with
  // "payload=0;ptime=20;silsupp=off,payload=8".
  for (int pr = acpHigh; pr <= acpLow; ++pr)
    for (const TAastraCodecRec& c : codecs)
      if (c.Priority == pr)
        items << QStringLiteral("payload=%1;ptime=%2;silsupp=%3")
                     .arg(c.Payload)
                     .arg(c.PTime)
                     .arg(c.SilenceSuppr ? QStringLiteral("on") : QStringLiteral("off"));
  return items.join(QLatin1Char(','));
}

namespace {
// The found flag tells a missing name from one with an empty value. The first match wins, parts
// without an equals sign are passed over, and the name must match in case.
QString pairValue(const QStringList& pairs, const QString& name, bool& found) {
  for (const QString& p : pairs) {
    const int eq = static_cast<int>(p.indexOf(QLatin1Char('=')));
    if (eq >= 0 && p.left(eq).trimmed() == name) {
      found = true;
      return p.mid(eq + 1).trimmed();
    }
  }
  found = false;
  return QString();
}
}  // namespace

void TextToCodecs(const QString& text, TAastraCodecArray& codecs) {
  const QStringList items = text.split(QLatin1Char(','));
  for (int i = 0; i < items.size(); ++i) {
    const QStringList pairs = items[i].split(QLatin1Char(';'));
    bool found = false, ok = false;
    const int payload = pairValue(pairs, QStringLiteral("payload"), found).toInt(&ok);
    // Both flags are needed because a failed conversion yields 0, which is also the payload number
    // of G711 U-law.
    if (!found || !ok) continue;
    for (TAastraCodecRec& c : codecs) {
      if (c.Payload != payload) continue;
      // The position in the text becomes the priority, and items from the third on share the
      // lowest one. Skipped or unknown items still count as positions. Codecs the text doesn't
      // mention keep the values the caller passed in.
      c.Priority = static_cast<TAastraCodecPriority>(std::clamp(i, 0, 2));
      const int ptime = pairValue(pairs, QStringLiteral("ptime"), found).toInt(&ok);
      // A missing or unreadable ptime falls back to 20, the value the default codecs use.
      c.PTime = found && ok ? ptime : 20;
      c.SilenceSuppr = pairValue(pairs, QStringLiteral("silsupp"), found) == QLatin1String("on");
    }
  }
}

void ParsePriorityMap(const QString& text, TPriorityMap& map) {
  // Every entry first gets its default, the top three bits of the six-bit DSCP value, so 46 maps
  // to 5. The text then overrides single entries.
  for (int d = 0; d < 64; ++d) map[static_cast<std::size_t>(d)] = d / 8;
  QString t = text;
  // Must run before the brackets are removed, or neighbouring entries would merge: "(46,5)(26,3)"
  // becomes "(46,5;26,3)" and then "46,5;26,3".
  t.replace(QStringLiteral(")("), QStringLiteral(";"));
  t.remove(QLatin1Char('('));
  t.remove(QLatin1Char(')'));
  for (const QString& item : t.split(QLatin1Char(';'))) {
    const int comma = static_cast<int>(item.indexOf(QLatin1Char(',')));
    if (comma < 0) continue;
    bool ok = false;
    const int d = item.left(comma).trimmed().toInt(&ok);
    if (!ok || d < 0 || d > 63) continue;
    const int c = item.mid(comma + 1).trimmed().toInt(&ok);
    // An unreadable second number puts the default back, even if an earlier pair had set this
    // entry.
    map[static_cast<std::size_t>(d)] = ok ? c : d / 8;
  }
}

QString PriorityMapEntry(int dscp, int cos) { return QStringLiteral("(%1,%2)").arg(dscp).arg(cos); }

void TextToCadenceRings(std::array<int, 8>& rings, const QString& text) {
  // Clearing first means a short list ends in zeros: "500,-1" gives 500, -1 and six zeros. Items
  // after the eighth are ignored, and text that isn't a number reads as 0.
  rings.fill(0);
  const QStringList items = text.split(QLatin1Char(','));
  for (int i = 0; i < items.size() && i < 8; ++i) rings[static_cast<std::size_t>(i)] = items[i].trimmed().toInt();
}

namespace {
// Returns a pointer into the key itself, so writing through it changes that key, and it is valid
// only as long as the key is.
bool* stateField(TAastraKey& k, int i) {
  bool* f[5] = {&k.stIdle, &k.stConnected, &k.stIncoming, &k.stOutgoing, &k.stBusy};
  return f[i];
}
}  // namespace

QString KeyStatesToText(const TAastraKey& key) {
  // stateField needs a key it may modify, so a copy stands in for the constant argument.
  TAastraKey k = key;
  const std::uint8_t typeStates = kAastraKeyTypes[key.KeyType].States;
  QStringList words;
  // States that the key type doesn't have are left out. A pickup key allows idle and outgoing, so
  // with idle, connected and outgoing set it gives "idle outgoing".
  for (int i = 0; i < 5; ++i)
    if (*stateField(k, i) && ((typeStates >> i) & 1u)) words << QString::fromLatin1(kAastraStateWords[i]);
  return words.join(QLatin1Char(' '));
}

// The key's type must be set before this call, because it decides which states are read from the
// text. For a pickup key the text "idle" sets idle and clears outgoing, while connected, incoming
// and busy become true as states the type doesn't have. KeyStatesToText drops those again as long
// as the type stays the same.
void TextToKeyStates(const QString& text, TAastraKey& key) {
  const std::uint8_t typeStates = kAastraKeyTypes[key.KeyType].States;
  for (int i = 0; i < 5; ++i)
    *stateField(key, i) = !((typeStates >> i) & 1u) ||
                          text.contains(QLatin1String(kAastraStateWords[i]), Qt::CaseInsensitive);
}

TAastraKeyTypes KeyTypeByParam(const QString& text) {
  if (text.isEmpty()) return aktNotSpecified;
  // Several rows share a parameter word and the first one wins: "speeddial" gives the plain speed
  // dial and not voice mail, "blf" not the mailbox or login type. The order of the rows therefore
  // matters.
  for (int i = 0; i < kAastraKeyTypeCount; ++i)
    if (text == QLatin1String(kAastraKeyTypes[i].Param)) return static_cast<TAastraKeyTypes>(i);
  // Plain "line" has already matched its own row, so this catches numbered forms such as "line3".
  if (text.startsWith(QLatin1String("line"), Qt::CaseInsensitive)) return aktLineN;
  return aktCustom;
}

TAastraKeyTypes KeyTypeByTitle(const QString& text) {
  for (int i = 0; i < kAastraKeyTypeCount; ++i)
    if (text == QLatin1String(kAastraKeyTypes[i].Title)) return static_cast<TAastraKeyTypes>(i);
  if (text.startsWith(QLatin1String("line"), Qt::CaseInsensitive)) return aktLineN;
  // An unknown title means no key, whereas KeyTypeByParam turns an unknown word into a custom key.
  return aktNone;
}

int ExpModuleById(const QString& text) {
  for (int i = 0; i < 2; ++i)
    if (text == QLatin1String(kAastraExpModules[i].Id)) return i;
  // An unknown text gives the first module, so the result can't tell whether the text was
  // recognised.
  return 0;
}
int ExpModuleByName(const QString& text) {
  for (int i = 0; i < 2; ++i)
    if (text == QLatin1String(kAastraExpModules[i].Name)) return i;
  return 0;
}

TAastraKeyArray& GetKeyArray(TKeysSettings& keys, TAastraKeyPatterns pattern, int slot) {
  switch (pattern) {
    case akpBottomKeys: return keys.Softkeys;
    case akpTopKeys: return keys.TopKeys;
    case akpProgrammableKeys: return keys.PrgKeys;
    case akpFeatureKeys: return keys.FeatureKeys;
    case akpExpansionModule: break;
  }
  // The slot matters for expansion modules alone. A value outside 0 to 2 stops a debug build; with
  // assertions off it is moved to the nearest valid slot.
  Q_ASSERT(slot >= 0 && slot < 3);
  return keys.ExpKeys[static_cast<std::size_t>(std::clamp(slot, 0, 2))];
}

void ResetKeysSettings(TKeysSettings& keys) {
  auto reset = [](TAastraKeyArray& a) {
    // Gives each array its full fixed size with fresh keys, which discards the former contents.
    // The numbers count from 1, so the key at index 0 has Num 1.
    a.assign(kAastraKeyArraySize, TAastraKey());
    for (int i = 0; i < kAastraKeyArraySize; ++i) a[static_cast<std::size_t>(i)].Num = i + 1;
  };
  reset(keys.Softkeys);
  reset(keys.TopKeys);
  reset(keys.PrgKeys);
  reset(keys.FeatureKeys);
  for (auto& a : keys.ExpKeys) reset(a);
}

void SwapKeys(TAastraKey& a, TAastraKey& b) {
  std::swap(a, b);
  // The first swap exchanged the numbers too, so this puts them back: after swapping keys 3 and 7
  // the contents have changed places, but each position keeps its own number.
  std::swap(a.Num, b.Num);
}

QString DigitsOnly(const QString& text) {
  QString t = text;
  for (QChar& c : t)
    if (!c.isDigit()) c = QLatin1Char(' ');
  return t.trimmed();
}
