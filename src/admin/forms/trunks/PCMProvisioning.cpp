/*
 * Turns PCM circuits into rows of texts for the PCM table and back. The constant tables pair enum
 * values with texts: GetAsStrings goes through them by value, SetFromStrings by text. Both need
 * the circuit's parent configuration, because the circuit type is kept there and helps to pick the
 * protocol and profile lists. MakePCMTableImage ties the rows to an adapter through callbacks that
 * fetch rows, nodes and default profiles on demand, then loads the table. A check on used time
 * slots is registered with the circuits during static initialisation.
 */
#include "PCMProvisioning.h"

#include "AdapterPSTN.h"
#include "PSTN_Protocols.h"
#include "core/MessageDlg.h"
#include "core/ModelFeatures.h"

namespace PCMProvisioning {
namespace {

// In this and the following tables a text's position is the numeric value of its enum. Reordering
// or inserting entries changes what is shown and what is stored. The first entry also serves as
// the fallback when a text is not recognised.
const QStringList kTypes = {QStringLiteral("T1"), QStringLiteral("E1")};
const QStringList kFrames = {QStringLiteral("D4(SF)"), QStringLiteral("ESF"), QStringLiteral("2 Frame"),
                             QStringLiteral("16 Frame"), QStringLiteral("16 Frame CRC")};
const QStringList kLines = {QStringLiteral("AMI"), QStringLiteral("B8ZS"), QStringLiteral("HDB3")};
const QStringList kServices = {QStringLiteral("Voice (full)"),       QStringLiteral("Data (full)"),
                               QStringLiteral("Voice (fractional)"), QStringLiteral("Data (fractional)"),
                               QStringLiteral("Mixed"),              QStringLiteral("Data (unstructured)")};
const QStringList kVoiceTypes = {QStringLiteral("ISDN"), QStringLiteral("CAS"), QStringLiteral("MFCR2")};
const QStringList kSides = {QStringLiteral("User"), QStringLiteral("Network")};
const QStringList kBAlloc = {QStringLiteral("First available from top"), QStringLiteral("First available from bottom")};
const QStringList kDataProtocols = {QStringLiteral("Single Link PPP"), QStringLiteral("Single Link FR"),
                                    QStringLiteral("Multilink PPP"), QStringLiteral("Multilink Frame Relay")};
const QStringList kRates = {QStringLiteral("56"), QStringLiteral("64")};
// An unrecognised time-slot text falls back to "N", the first entry.
const QStringList kUsage = {QStringLiteral("N"), QStringLiteral("V"), QStringLiteral("D"), QStringLiteral("I")};
const QStringList kBool = {QStringLiteral("NO"), QStringLiteral("YES")};

template <class E>
QString TextOf(const QStringList& table, E value) {
  // A value outside the table gives an empty text instead of an out-of-range read: with kLines, 2
  // gives "HDB3" and 3 gives nothing.
  const int i = int(value);
  return i >= 0 && i < table.size() ? table.at(i) : QString();
}

// The value of a text; a text not in the table gives the first value.
template <class E>
E ValueOf(const QStringList& table, const QString& text) {
  // indexOf gives -1 for an unknown text and max raises that to 0: in kLines "HDB3" gives 2, while
  // a misspelt text gives 0, the same as "AMI".
  return E(std::max(0, int(table.indexOf(text))));
}

const TPCMConfiguration& ConfigOf(const TPCMCircuit& c) {
  auto* config = dynamic_cast<const TPCMConfiguration*>(c.KDBParent());
  KDBAssert(config != nullptr, "The circuit has no configuration");
  return *config;
}

// The profile list that fits a circuit: PRI profiles for ISDN, MFC-R2 profiles for MFC-R2 on E1.
const TProfileListBase* ProfilesFor(const T_PSTN_ProfileContainer* profiles, PCMVoiceType voice, PCMCircuitTypeEnum type) {
  // Null is a normal answer here. It also comes back for CAS circuits and for MFC-R2 on T1, and
  // callers then use the profile name as it stands.
  if (!profiles) return nullptr;
  if (voice == PCMVoiceType::PCM_TypeIsdn) return &profiles->PRIProfiles().List();
  if (voice == PCMVoiceType::PCM_TypeMFR2 && type == PCMCircuitTypeEnum::E1) return &profiles->R2Profiles().List();
  return nullptr;
}

// The casts rely on both enums having the same numbers as the kCircuit and kVoice constants that
// PCMProtocols tests.
const TPSTNProtocolList& ProtocolsFor(PCMCircuitTypeEnum type, PCMVoiceType voice) {
  return PSTNProtocols().PCMProtocols(int(type), int(voice));
}

}  // namespace

QString CircuitTypeText(PCMCircuitTypeEnum type) { return TextOf(kTypes, type); }

// The order of the insertions is the column order. 15 texts come first, then one for each of the
// 32 time slots, which makes 47, so a text added or dropped here shifts every later column.
TTableRow GetAsStrings(const TPCMCircuit& c, const QString& systemName, const T_PSTN_ProfileContainer* profiles) {
  const TPCMConfiguration& config = ConfigOf(c);
  TTableRow r;
  r << TextOf(kTypes, config.circuitType) << QStringLiteral("YES") << TextOf(kBool, c.isEnabled) << TextOf(kFrames, c.frameFormat)
    << TextOf(kLines, c.lineCode) << TextOf(kServices, c.serviceType) << systemName;
  // pcmNo counts from 1 and the library's index from 0, so circuit 3 is asked for as 2. For node
  // numbers from 2 up the voice type column reads "ISDN" whatever is stored; the protocol and
  // profile below still follow the stored voice type.
  const bool remote = PSTNLogToNode(kPSTN_PCM, c.pcmNo - 1) >= 2;
  r << (remote ? QStringLiteral("ISDN") : TextOf(kVoiceTypes, c.voiceType));
  r << GetPrtDisplay(c);
  r << TextOf(kSides, c.side) << TextOf(kBAlloc, c.bChannelAllocation) << QString::number(c.voiceGroupNo);
  QString profile = c.ProfileName;
  // Name2Display gives an empty text for an unknown name, so the index is tested first and a
  // profile missing from the list stays visible under its stored name.
  if (const TProfileListBase* l = ProfilesFor(profiles, c.voiceType, config.circuitType); l && l->IndexByName(profile) >= 0)
    profile = l->Name2Display(profile);
  r << profile << TextOf(kDataProtocols, c.dataProtocol) << TextOf(kRates, c.channelRate);
  for (int t = 0; t < 32; ++t) r << TextOf(kUsage, c.timeslots->usage->GetItem(t));
  return r;
}

bool SetFromStrings(TPCMCircuit& circuit, const TTableRow& row, const T_PSTN_ProfileContainer* profiles) {
  auto* config = dynamic_cast<TPCMConfiguration*>(circuit.KDBParent());
  KDBAssert(config != nullptr, "The circuit has no configuration");
  // Read into a copy; the circuit takes it only when the whole row was read.
  std::unique_ptr<TPCMCircuit> c(TPCMCircuit::CreateInstance(config));
  // Starting from the circuit's present fields keeps everything that the row does not carry. The
  // row's circuit type is not read at all, as it belongs to the configuration.
  c->Assign(circuit);
  try {
    // The highest column read is tci_DATA_MAP0 + 31, and at() does no recoverable range check, so
    // the length has to be tested before the first access.
    if (row.size() < tci_DATA_MAP0 + 32) throw ETableWizardError(QStringLiteral("short row"));
    c->isEnabled = row.at(tci_PCM_ENABLED) == QLatin1String("YES");
    c->frameFormat = ValueOf<PCMFrameFormatEnum>(kFrames, row.at(tci_PCM_FRAME));
    c->lineCode = ValueOf<PCMLineCodeEnum>(kLines, row.at(tci_PCM_LINE));
    c->serviceType = ValueOf<PCMServiceTypeEnum>(kServices, row.at(tci_PCM_SERVICE));
    // The voice type must be set before the protocol text is read: SetPrtDisplay searches the list
    // chosen by the copy's voice type and would otherwise look in the list of the old one.
    c->voiceType = ValueOf<PCMVoiceType>(kVoiceTypes, row.at(tci_VOICE_TYPE));
    c->UpdateVoiceSignalingType();
    SetPrtDisplay(*c, row.at(tci_VOICE_PROTOCOL));
    // The text is stored first and replaced by the internal name only when the fitting list knows
    // it as a display name. This mirrors GetAsStrings, so an unlisted profile survives a round
    // trip unchanged.
    c->ProfileName = row.at(tci_VOICE_PROFILE);
    if (const TProfileListBase* l = ProfilesFor(profiles, c->voiceType, config->circuitType);
        l && l->IndexByDisplay(c->ProfileName) >= 0)
      c->ProfileName = l->Display2Name(c->ProfileName);
    c->side = ValueOf<PSTNSideEnum>(kSides, row.at(tci_VOICE_SIDE));
    c->bChannelAllocation = ValueOf<PCMBChannelAllocationEnum>(kBAlloc, row.at(tci_VOICE_BCALLOC));
    c->dataProtocol = ValueOf<PCMDataProtocolEnum>(kDataProtocols, row.at(tci_DATA_DPROT));
    c->channelRate = ValueOf<PCMChannelRateEnum>(kRates, row.at(tci_DATA_CHRATE));
    // A group text that is not a number, an empty one included, becomes group 0 and does not
    // refuse the row.
    bool ok = false;
    c->voiceGroupNo = row.at(tci_VOICE_GROUP).toInt(&ok);
    if (!ok) c->voiceGroupNo = 0;
    for (int t = 0; t < 32; ++t) c->timeslots->usage->SetItem(t, ValueOf<ChannelUsageEnum>(kUsage, row.at(tci_DATA_MAP0 + t)));
  } catch (const std::exception&) {
    // The circuit keeps its fields, disabled: a row that cannot be read does not stay in service.
    if (circuit.isEnabled) {
      circuit.isEnabled = false;
      config->NeedReboot = true;
    }
    ShowError(QStringLiteral("Wrong data type in PCM table"));
    return false;
  }
  // The flag is put back after Assign, so only the comparison below can raise it. That comparison
  // sets it when the configuration now differs from the one the circuits module holds. A flag that
  // is already set stays set, even if the edit restores the stored values.
  const bool reboot = config->NeedReboot;
  circuit.Assign(*c);
  config->NeedReboot = reboot;
  if (!config->NeedReboot) config->NeedReboot = !config->Equals(*CircuitsModule().pcm_config(-1));
  return true;
}

const TPSTNProtocolList& ProtocolList(const TPCMCircuit& c) { return ProtocolsFor(ConfigOf(c).circuitType, c.voiceType); }

QString GetPrtDisplay(const TPCMCircuit& c) { return ProtocolList(c).Name2Display(c.ProtocolName); }

void SetPrtDisplay(TPCMCircuit& c, const QString& display) { c.ProtocolName = ProtocolList(c).Display2Name(display); }

// Absent or disabled circuits and other models pass without counting.
bool CheckSTETimeSlotsCountLimit(const TPCMCircuit& c) {
  if (!c.present || !c.isEnabled || !ThisModelSupportSTEbutNotPCM()) return true;
  int used = 0;
  // Every usage other than TS_NOT_USED counts, not just voice: 10 used slots pass, 11 do not.
  for (int t = 0; t < 32; ++t) used += c.timeslots->usage->GetItem(t) != ChannelUsageEnum::TS_NOT_USED ? 1 : 0;
  return used <= 10;
}

namespace {

// The circuit's validation (its errors were cleared): the time-slot warning.
const bool kCircuitCheckSet = [] {
  SetPCMCircuitCheck([](TPCMCircuit& c) {
    if (!CheckSTETimeSlotsCountLimit(c))
      c.AddError(new TPCMCircuitError(
          elWarning, QStringLiteral("This Velm supports a maximum of 10 channels to access the PSTN simultaneously. If you have more "
                                    "than 10 channels active at any one time you may experience echo or other problems")));
  });
  return true;
}();

}  // namespace

}  // namespace PCMProvisioning

// The callbacks keep a reference to the adapter and the bare profiles pointer, so both must
// outlive the returned image.
std::unique_ptr<TPCMTableImage> MakePCMTableImage(TPCMAdapter& adapter, const T_PSTN_ProfileContainer* profiles) {
  const TPSTNProtocols& p = PSTNProtocols();
  TPCMRuleTexts texts;
  texts.SupportSTEbutNotPCM = ThisModelSupportSTEbutNotPCM();
  texts.CasT1 = p.CASProtocols().Displays();
  texts.CasT1User = p.CASProtocols().SideDisplays(kSideUser);
  texts.CasT1Network = p.CASProtocols().SideDisplays(kSideNetwork);
  texts.MfcR2 = p.MFR2.Displays();
  texts.PriE1 = p.PRI(kCircuitE1).Displays();
  texts.PriT1 = p.PRI(kCircuitT1).Displays();
  const int count = adapter.circuit_count();
  // With a filter on, the type name comes from the filtered node's configuration, otherwise from
  // that of node id -1.
  const QString typeName = PCMProvisioning::CircuitTypeText(adapter.pcm_config(adapter.Filtered() ? adapter.FilterId() : -1)->circuitType);
  auto image = std::make_unique<TPCMTableImage>(
      texts,
      [&adapter, profiles](int i) -> std::optional<TTableRow> {
        // The adapter is asked for its count on each call, since it may hold fewer circuits than
        // when the image was made.
        if (i >= adapter.circuit_count()) return std::nullopt;
        KDB_Circuits::TPCMCircuit* c = adapter.pcms(i);
        // A held circuit shows its own row even while the system reports its board absent: its
        // stored settings stay visible and editable (the hardware flag is never written back).
        if (!c) return std::nullopt;
        return PCMProvisioning::GetAsStrings(*c, c->isEnabled ? adapter.SystemNameByObj(c) : QString(), profiles);
      },
      count, typeName);
  image->CircuitNodeOf = [&adapter](int i) -> std::optional<int> {
    if (i >= adapter.circuit_count()) return std::nullopt;
    return TCommonPSTNAdapter::NodeIdByObj(adapter.pcms(i));
  };
  // The default profile of a row's protocol, shown by its display name where the fitting list has it.
  TPCMTableImage* self = image.get();
  // The image owns this function, so it holds a plain pointer to the image; the object stays in
  // place when the unique_ptr is returned.
  image->DefaultProfileOf = [self, profiles](const TTableRow& row) -> std::optional<QString> {
    const int type = std::max(0, int(PCMProvisioning::kTypes.indexOf(row.at(tci_PCM_TYPE))));
    const int voice = std::max(0, int(PCMProvisioning::kVoiceTypes.indexOf(row.at(tci_VOICE_TYPE))));
    QString name = PSTNProtocols().PCMProtocols(type, voice).DefaultProfile(row.at(tci_VOICE_PROTOCOL));
    // The same choice as in ProfilesFor, except that E1 is taken from the table's current radio
    // button and not from a configuration.
    const TProfileListBase* list = !profiles                  ? nullptr
                                 : voice == kVoiceIsdn      ? &profiles->PRIProfiles().List()
                                 : voice == kVoiceMFR2 && self->rbE1_Checked ? &profiles->R2Profiles().List()
                                                                             : nullptr;
    if (const TProfileBase* profile = list ? list->ProfileByName(name) : nullptr) name = profile->GetDisplay();
    return name;
  };
  // Row r shows circuit r - 1, so row 0 has no circuit and 4 circuits need 5 rows. Load comes
  // last, once the callbacks, the row count and the retentive flag are in place.
  image->SetRowCount(count + 1);
  image->Wizard().Retentive = true;
  image->Load();
  return image;
}
