/*
 * Keeps a Polycom profile's or device's settings in memory between the host's stored data and the
 * phone's files. Load fills the settings from the custom tree or the legacy text, CheckErrors
 * records what may not be stored, Save writes the tree, and UpdateConfigFiles adds the generated
 * files to the upload. The tree store and the two XML generators of a proxy work on the same
 * settings object, so a change made there reaches whichever of them runs next. A device also reads
 * its profile: the profile's version picks the format of the device's files, and the device's
 * master file lists the profile's file names. A device of the older format must therefore be
 * converted before its files are generated or its tree is saved.
 */
#include "PolycomProxies.h"

#include <cstdlib>
#include <cstring>

#include "DPStrings.h"
#include "DPUtils.h"
#include "KDBDataTree.h"
#include "PolycomConvert.h"
#include "plugins/sdk/DLLStr.h"
#include "qtvcl/CodePage1252.h"

namespace polycom_proxies {
// Declared ahead of its definition because PolycomTextRefusal, which stands outside the namespace,
// calls it first.
QString UnstorableCharacter(const QString& text);
}  // namespace polycom_proxies

// An empty result means the text can be kept, so callers test isEmpty() rather than a flag. The
// setting's name is put in last: a "%1" inside it is then not taken for a placeholder, and the
// "U+XXXX" put in first holds no percent sign. A secret's message leaves the character out because
// it would give away part of the password.
QString PolycomTextRefusal(const QString& text, const QString& setting, bool secret) {
  const QString bad = polycom_proxies::UnstorableCharacter(text);
  if (bad.isEmpty()) return QString();
  if (secret) return QStringLiteral("Invalid character in ") + setting;
  return QString(sInvalidCharacter_Fmt).replace(QLatin1String("%1"), bad).replace(QLatin1String("%2"), setting);
}

namespace polycom_proxies {

const char* const kVelmAddress = "Velm Address";
// Field of the device's custom tree that carries the name of an outdated master file from one
// session to the next, until an upload can remove it.
const char* const kStaleMasterField = "PreviousMasterFile";

QString MainIPText(IDevicePluginServant* s) {
  const std::uint32_t ip = DPS_GetMainIP(s, 0);
  return QStringLiteral("%1.%2.%3.%4").arg(ip >> 24).arg((ip >> 16) & 0xFF).arg((ip >> 8) & 0xFF).arg(ip & 0xFF);
}

bool IsIPv4(const QString& text) {
  const QStringList parts = text.split(QLatin1Char('.'));
  if (parts.size() != 4) return false;
  for (const QString& p : parts) {
    bool ok = false;
    const int v = p.toInt(&ok);
    if (!ok || p.isEmpty() || p.size() > 3 || v < 0 || v > 255) return false;
  }
  return true;
}

// The first character of `text` that the settings tree (8-bit code page) or the phone's files
// (no control characters but tab and line breaks) cannot carry, as "U+XXXX" so that a message
// in the code page still names it; empty when every character is kept.
QString UnstorableCharacter(const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    char32_t code = c.unicode();
    // A surrogate pair is joined so that the message names the real character: D83D DE00 is
    // reported as "U+1F600", not as half of it. The loop need not step over the second half,
    // because a joined code is above 0xFFFF and is refused at once.
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
      code = QChar::surrogateToUcs4(c, text[i + 1]);
    unsigned char byte = 0;
    const bool control = code < 0x20 && code != 0x09 && code != 0x0A && code != 0x0D;
    // The range test stands before ByteOf because `c` holds just the first half of a joined pair.
    // Short codes are padded to four digits, so a bell character reads "U+0007".
    if (control || code > 0xFFFF || !qtvcl::CodePage1252::ByteOf(c, byte))
      return QStringLiteral("U+%1").arg(quint32(code), 4, 16, QLatin1Char('0')).toUpper();
  }
  return QString();
}

// A setting's text; the refusal of a secret's text does not name the character.
struct TKeptText {
  QString setting;
  QString text;
  // Defaults to false, so the lists below spell it out for passwords alone.
  bool secret = false;
};

// Records the invalid-character error for the first text that is not kept; answers whether all are.
bool CheckTextsKept(TPluginObjectProxy* proxy, const QList<TKeptText>& texts) {
  for (const TKeptText& t : texts) {
    const QString refused = PolycomTextRefusal(t.text, t.setting, t.secret);
    if (refused.isEmpty()) continue;
    proxy->SetError(refused, dclError);
    return false;
  }
  return true;
}

// Without `always`, registration 1 keeps the plain name: "Line label" for number 1, "Line label
// (registration number 2)" for number 2. Device checks use that form, while profile checks pass
// true and number the first one as well.
QString OfRegistration(const QString& setting, int number, bool always) {
  return always || number != 1 ? QStringLiteral("%1 (registration number %2)").arg(setting).arg(number) : setting;
}

}  // namespace polycom_proxies


// ---- checks ----

TPolycomProfileSettings& TPolycomProfProxyHelper::Settings() const { return proxy_->Settings(); }

// Serves two callers. As a check it compares the present count and records an error; in insert
// mode it counts the number about to be added and throws, so the insertion can be stopped before
// the list changes. With a maximum of 6 and 6 numbers present, the check passes (6 >= 6) but an
// insertion throws (6 < 7).
void TPolycomProfProxyHelper::ValidateRNSCount(bool insertMode) {
  const TPolycomProfileSettings& s = Settings();
  const int max = s.MaxLineNumber();
  if (max >= s.RegistrationNumbers.Count() + (insertMode ? 1 : 0)) return;
  QString suffix;
  // The expansion modules are mentioned just for models that have slots, since there the limit can
  // depend on how many are fitted; zero fitted modules read as "no".
  if (s.ModelInfo().Slots > 0)
    suffix = QStringLiteral(" with %1 expension modules")
                 .arg(s.ExpansionSlots > 0 ? QString::number(s.ExpansionSlots) : QStringLiteral("no"));
  const QString message = QStringLiteral("\"%1\" phone%2 can not have more than %3 registration numbers")
                              .arg(QString::fromLatin1(s.ModelInfo().Name), suffix)
                              .arg(max);
  if (insertMode) throw EPolyException(message);
  proxy_->SetError(message, dclError);
}

void TPolycomProfProxyHelper::CheckRegNumbers() {
  ValidateRNSCount(false);
  const TRegistrationNumbers& r = Settings().RegistrationNumbers;
  const QString velm = QString::fromLatin1(polycom_proxies::kVelmAddress);
  if (r.Count() == 0) proxy_->SetError(QStringLiteral("Polycom profile must have at least 1 registration number"), dclError);
  const int ext = r.ExtAddrCount();
  // A profile with a single number may do without the Velm source; from two numbers on, exactly
  // one must have it. Zero is refused here and two or more just below.
  if (ext == 0 && r.Count() >= 2)
    proxy_->SetError(QStringLiteral("One registration number must have Registrar Source = \"%1\"").arg(velm), dclError);
  if (ext >= 2)
    proxy_->SetError(
        QStringLiteral("Polycom profile can not have more than 1 registration number with Registrar Source = \"%1\"").arg(velm),
        dclError);
  // Through abs, a result of -1 passes as well as 1; any other value is reported.
  if (std::abs(r.ExtAddrNumber()) != 1)
    proxy_->SetError(QStringLiteral("Registration details for Vedavo Velm must be configured under registration number 1"),
                     dclError);
  if (const int d = r.GetFirstDuplicateNumber(); d != -1)
    proxy_->SetError(QStringLiteral("Duplicate Registration Number: %1").arg(d), dclError);
  if (const int o = r.GetFirstOutOfSeqNumber(); o != -1)
    proxy_->SetError(QStringLiteral("Registration Number %1 is out of sequence").arg(o), dclError);
  const int max = Settings().MaxLineNumber();
  // This query counts as a hit when its result is above 0, unlike the two before it, which use -1
  // for "none found".
  if (const int b = r.GetOutOfBoundsNumber(max); b > 0)
    proxy_->SetError(QStringLiteral("Registration Number %1 cannot be greater than Total Number of Lines (%2)").arg(b).arg(max),
                     dclError);
}

// Looks at the visible codecs only, so a hidden codec's jitter values do not block the profile.
// Equal bounds are allowed: 40/40 passes, while a minimum of 40 with a maximum of 20 is an error.
void TPolycomProfProxyHelper::CheckAudio() {
  const TPolycomVoiceCodecs& c = Settings().VoiceCodes;
  for (int i = 0; i < c.VisibleCount(); ++i) {
    const TPolycomVoiceCodec* codec = c.VisibleItems(i);
    if (codec->MaxJit < codec->MinJit) {
      proxy_->SetError(QStringLiteral("Minimum Jitter Buffer (%1) is greater than Maximum Jitter Buffer (%2) for \"%3\" voice codec")
                           .arg(codec->MinJit)
                           .arg(codec->MaxJit)
                           .arg(QString::fromLatin1(PolyCodecInfo(codec->CodecType).Display)),
                       dclError);
    }
  }
}

// The DNS addresses are optional and are checked for form only when filled in. The SNTP and
// provisioning addresses are required only while their type is the fixed one; with another type an
// empty field is accepted.
void TPolycomProfProxyHelper::CheckIPAndProv() {
  const TPolycomProfileSettings& s = Settings();
  if (!s.PrimaryDNS.isEmpty() && !polycom_proxies::IsIPv4(s.PrimaryDNS))
    proxy_->SetError(QStringLiteral("Invalid primary DNS IP address"), dclError);
  if (!s.SecondaryDNS.isEmpty() && !polycom_proxies::IsIPv4(s.SecondaryDNS))
    proxy_->SetError(QStringLiteral("Invalid secondary DNS IP address"), dclError);
  if (s.SNTPType == sntpFixed && s.SNTPAddress.isEmpty())
    proxy_->SetError(QStringLiteral("Please specify a SNTP Server"), dclError);
  if (s.ProvServerAddressType == psaFixed && s.ProvServerAddress.isEmpty())
    proxy_->SetError(QStringLiteral("Please specify a Provisioning Server Address"), dclError);
}

void TPolycomProfProxyHelper::ValidateXMLConfig() {
  const TPolycomProfileSettings& s = Settings();
  // psv33 keeps its custom settings in one block, the older format in two, so only the blocks that
  // belong to the current version are parsed. A blank block is valid and is skipped.
  const QStringList roots = s.Version == psv33 ? QStringList{kPolyRootConfig} : QStringList{kPolyRootSip, kPolyRootPhone1};
  for (const QString& root : roots) {
    const QString block = s.CustomSetting(root);
    if (!block.trimmed().isEmpty() && !TPolycomXml::VerifyXml(block))
      proxy_->SetError(root + QStringLiteral(".cfg: ") + QStringLiteral("XML is invalid."), dclError);
  }
}

void TPolycomProfProxyHelper::CheckTexts() {
  using polycom_proxies::OfRegistration;
  const TPolycomProfileSettings& s = Settings();
  // The order of this list decides which text is reported, because CheckTextsKept stops at the
  // first one refused. Entries marked true are passwords. A new text setting has to be added here,
  // or a character it cannot store goes unreported by this check.
  QList<polycom_proxies::TKeptText> texts{
      {QStringLiteral("Local User Password"), s.LocalUserPassword, true},
      {QStringLiteral("Local Administrator Password"), s.LocalAdminPassword, true},
      {QStringLiteral("Polycom SIP app file name"), s.SipAppFileName},
      {QStringLiteral("SNTP Server"), s.SNTPAddress},
      {QStringLiteral("Provisioning Server Address"), s.ProvServerAddress},
      {QStringLiteral("User name"), s.ProvFTPUser},
      {QStringLiteral("Password"), s.ProvFTPPassword, true},
      {QStringLiteral("Failover SIP IP"), proxy_->FailoverSIPIP},
  };
  const TRegistrationNumbers& r = s.RegistrationNumbers;
  for (int i = 0; i < r.Count(); ++i) {
    const TRegNumber* n = r.Numbers(i);
    // The same field holds a domain or a registrar address depending on the source, and the
    // message has to use the matching name.
    const QString address = n->RegistrarSource == plrsDomain ? QStringLiteral("Domain") : QStringLiteral("Registrar Address");
    texts.append({OfRegistration(address, n->Number, true), n->Address});
    texts.append({OfRegistration(QStringLiteral("Server Hostname"), n->Number, true), n->Hostname});
    texts.append({OfRegistration(QStringLiteral("Voice Mail Extension"), n->Number, true), n->VoiceMailExt});
    texts.append({OfRegistration(QStringLiteral("Outbound Proxy Address"), n->Number, true), n->OutboundProxy.Address});
  }
  for (int i = 0; i < s.CustomSettingCount(); ++i)
    texts.append({s.GetCustomSettingName(i) + QStringLiteral(".cfg"), s.CustomSettingValue(i)});
  polycom_proxies::CheckTextsKept(proxy_, texts);
}

// Only -1 means that no node was chosen. Zero is a valid choice, and it is the one for which
// VelmConfigUpdated follows changes of the redundant node.
void TPolycomProfProxyHelper::CheckFailover() {
  if (proxy_->FailoverNodeId == -1) proxy_->SetError(QStringLiteral("Please, specify Failover Velmnode"), dclError);
}

// ---- profile proxy ----

TPolycomProfileProxy::TPolycomProfileProxy(IDeviceProfile* profile, IDevicePluginServant* servant)
    : TProfileProxy(profile, servant),
      settings_(std::make_unique<TPolycomProfileSettings>()),
      xml20_(std::make_unique<TPolycomProfileConfigXml20>(settings_.get(), servant)),
      xml33_(std::make_unique<TPolycomProfileConfigXml33>(settings_.get(), servant)),
      kdb_(std::make_unique<TPolycomProfileConfigKdb>(settings_.get(), servant)),
      helper_(this) {
  SetKDBTreeUsed(true);
}

TPolycomProfileProxy::~TPolycomProfileProxy() = default;

TdpNameString TPolycomProfileProxy::DeviceTypeName() { return DPNameString("Polycom"); }

void TPolycomProfileProxy::Load() {
  TProfileProxy::Load();
  if (CustomLoaded() && CustomRoot()) {
    kdb_->LoadFromKdb(CustomRoot());
  } else {
    xml20_->LoadLegacy(QString::fromUtf8(getCustomValue()));
    SetCustomLoaded(true);
  }
  // These three values are what Save compares against, so they are taken after the settings have
  // been filled from either source.
  oldVersion_ = settings_->Version;
  oldSipAppName_ = settings_->SipAppFileName;
  loadedCounter_ = getVersion();
  SyncRedundancyConfig();
}

void TPolycomProfileProxy::Save() {
  // The flag is only ever raised here, so a request made earlier survives. The version and the
  // application file name matter because both go into each device's own master file, which would
  // otherwise keep pointing at the old files. A counter that was 0 at load also asks for the
  // update.
  UpdateDevicesRequired = UpdateDevicesRequired || settings_->Version != oldVersion_ ||
                          settings_->SipAppFileName != oldSipAppName_ || loadedCounter_ == 0;
  Options.GetOrCreate(POT_AutoAnswerIntercomCalls, 0)->Value = settings_->AutoAnswerIntercom ? 1 : 0;
  TProfileProxy::Save();
  kdb_->SaveToKdb(CustomRoot());
  SetVersion(1);
}

void TPolycomProfileProxy::FillHardcode() {
  TProfileProxy::FillHardcode();
  Codecs = 7;
  HasAnalogLine = false;
  SupportsConferences = false;
  SendsSIPRegister = true;
  UnsolicitedMWI = true;
  SupportsEarlyMedia = true;
  SupportsAssertedIdentity = true;
  DisplayType = devdtAlphanum;
  SupportsPage = false;
  SupportsIM = false;
  PrefixExtCalls = false;
  SupportsSIPBasedUpdate = true;
}

void TPolycomProfileProxy::FillDefaults() {
  TProfileProxy::FillDefaults();
  SyslogIfNotRegistered = false;
  AllowLocationSpecOnPhone = false;
  SyncRedundancyConfig();
}

// Repeated "no conflict" reports are dropped, but the first one after a real conflict goes
// through, so that the container can clear its display: none is ignored, an error is sent, none is
// sent, another none is ignored. The text buffer is local and lives only until this method
// returns.
void TPolycomProfileProxy::SetConflict(TConflictLevel level, TConflictKind kind, const QString& message) {
  if (!container_ || (oldConflictLevel_ == clvNone && level == clvNone)) return;
  oldConflictLevel_ = level;
  const QByteArray text = qtvcl::CodePage1252::FromUnicode(message);
  container_->SetConflict(level, kind, text.constData());
}

// Copies the failover address to the registration at list position 0, whatever its number is. An
// empty address just clears the flag and leaves the old address and port in place. It is not
// triggered by assignment, so code that changes FailoverSIPIP or FailoverSIPPort has to call it
// for the registration to follow.
void TPolycomProfileProxy::SyncRedundancyConfig() {
  if (settings_->RegistrationNumbers.Count() == 0) return;
  TRegNumber* r = settings_->RegistrationNumbers.Numbers(0);
  r->Failover = !FailoverSIPIP.isEmpty();
  if (r->Failover) {
    r->FailoverAddress = FailoverSIPIP;
    r->FailoverPort = FailoverSIPPort;
  }
}

void TPolycomProfileProxy::CheckErrors() {
  // The hook runs before the first check, so that a value it stores in the settings is still
  // covered by the checks below.
  if (OnBeforeCheck) OnBeforeCheck(OnBeforeCheckContext);
  TProfileProxy::CheckErrors();
  helper_.CheckRegNumbers();
  helper_.CheckAudio();
  helper_.CheckIPAndProv();
  helper_.CheckTexts();
  helper_.ValidateXMLConfig();
  helper_.CheckFailover();
}

bool TPolycomProfileProxy::VelmConfigUpdated(IDevicePluginServant*, const TVelmConfigChangeList* changes) {
  bool changed = false;
  if (!changes) return false;
  if (const TVelmConfigChangedValue* ip = changes->GetItemByParameter(velmcpIP)) {
    TRegistrationNumbers& regs = settings_->RegistrationNumbers;
    for (int i = 0; i < regs.Count(); ++i) {
      TRegNumber* r = regs.Numbers(i);
      // An address is replaced when its source says it follows the Velm address, and also when it
      // was typed in and happens to equal the old one. The outbound proxy and the provisioning
      // server below follow the same rule.
      if (r->RegistrarSource == plrsExternalAddress || r->Address == ip->OldValue) {
        r->Address = ip->NewValue;
        changed = true;
      }
      if (r->OutboundProxy.Source == obpsExternalAddress || r->OutboundProxy.Address == ip->OldValue) {
        r->OutboundProxy.Address = ip->NewValue;
        changed = true;
      }
    }
    if (settings_->ProvServerAddressType == psaVelm || settings_->ProvServerAddress == ip->OldValue) {
      settings_->ProvServerAddress = ip->NewValue;
      changed = true;
    }
  }
  if (const TVelmConfigChangedValue* node = changes->GetItemByParameter(velmcpRedundantNode)) {
    QString address;
    std::int32_t port = 0;
    // SplitIPandPort has to come before the comparisons, because it fills `address` and `port`. A
    // value that cannot be split, or one equal to the stored pair, changes nothing and is not
    // reported as a change.
    if (FailoverNodeId == 0 && SplitIPandPort(node->NewValue, address, port) &&
        (address != FailoverSIPIP || port != FailoverSIPPort)) {
      FailoverSIPIP = address;
      FailoverSIPPort = port;
      SyncRedundancyConfig();
      changed = true;
    }
  }
  return changed;
}

TPolycomFileCollection TPolycomProfileProxy::GenerateConfigFiles() {
  switch (settings_->Version) {
    case psv20: return xml20_->CreateFiles();
    case psv33: return xml33_->CreateFiles();
  }
  throw std::logic_error("Assertion failure: Polycom software version");
}

void TPolycomProfileProxy::UpdateConfigFiles(TConfigFileArray& files) {
  TProfileProxy::UpdateConfigFiles(files);
  const TPolycomFileCollection c = GenerateConfigFiles();
  for (int i = 0; i < c.Count(); ++i)
    files.append({PolycomProfileFileName(ProfileID, c.Items(i).Name, c.Items(i).Auto), cfoUpload, c.Items(i).Body});
}

// The device puts these names into its master file in this order, so they have to match the names
// under which UpdateConfigFiles uploads the documents. For each root the name with Auto false
// comes before the one with Auto true, which makes four names per version.
QStringList TPolycomProfileProxy::ConfigFileNamesInOrder() const {
  // Every generation writes both documents of its format, in this order.
  const QStringList roots =
      settings_->Version == psv33 ? QStringList{kPolyRootConfig, kPolyRootSip} : QStringList{kPolyRootSip, kPolyRootPhone1};
  QStringList names;
  for (const QString& root : roots)
    names << PolycomProfileFileName(ProfileID, root, false) << PolycomProfileFileName(ProfileID, root, true);
  return names;
}

void TPolycomProfileProxy::GetConfigFileNames(TFileNamesArray& names) {
  TProfileProxy::GetConfigFileNames(names);
  // Covers the roots of both versions, not just the current one, so files left from before a
  // change of version are named too.
  for (const QString& root : {kPolyRootSip, kPolyRootPhone1, kPolyRootConfig}) {
    names << PolycomProfileFileName(ProfileID, root, true) << PolycomProfileFileName(ProfileID, root, false);
  }
}

// ---- device proxy ----

TPolycomDeviceProxy::TPolycomDeviceProxy(IDevice* device, IDevicePluginServant* servant, TBasicProfileProxy* profileProxy,
                                         bool owns)
    : TBaseDeviceProxy(device, servant, profileProxy, owns), settings_(std::make_unique<TPolycomDeviceSettings>()) {
  SetKDBTreeUsed(true);
  MakeStores();
}

TPolycomDeviceProxy::~TPolycomDeviceProxy() = default;

// One folder shared by all device proxies; the returned reference lets a caller set it, and it has
// to be set before a conversion starts.
QString& TPolycomDeviceProxy::ConverterFolder() {
  static QString folder;
  return folder;
}

// No profile gives null, which callers have to handle; a profile of a foreign class is a
// programming error and throws.
TPolycomProfileProxy* TPolycomDeviceProxy::PolyProfile() const {
  TBasicProfileProxy* p = ProfileProxy();
  if (!p) return nullptr;
  auto* typed = dynamic_cast<TPolycomProfileProxy*>(p);
  if (!typed) throw std::logic_error("Assertion failure: profile proxy class");
  return typed;
}

TPolycomProfileSettings* TPolycomDeviceProxy::ProfileSettings() const {
  TPolycomProfileProxy* p = PolyProfile();
  return p ? &p->Settings() : nullptr;
}

// The stores hold a plain pointer to the profile's settings, so they are rebuilt whenever the
// profile proxy is replaced; otherwise they would go on using the former profile. The device's own
// settings object stays the same and keeps its values.
void TPolycomDeviceProxy::MakeStores() {
  TPolycomProfileSettings* ps = ProfileSettings();
  xml20_ = std::make_unique<TPolycomDeviceConfigXml20>(settings_.get(), Servant(), ps);
  xml33_ = std::make_unique<TPolycomDeviceConfigXml33>(settings_.get(), Servant(), ps);
  kdb_ = std::make_unique<TPolycomDeviceConfigKdb>(settings_.get(), Servant(), ps);
}

void TPolycomDeviceProxy::ProfileProxyReplaced(TBasicProfileProxy*) { MakeStores(); }

void TPolycomDeviceProxy::Load() {
  TBaseDeviceProxy::Load();
  loadedMac_ = MacAddress;
  if (CustomLoaded() && CustomRoot()) {
    kdb_->LoadFromKdb(CustomRoot());
    if (CustomRoot()->HasField(QString::fromLatin1(polycom_proxies::kStaleMasterField)))
      staleMaster_ = CustomRoot()->Fields(QString::fromLatin1(polycom_proxies::kStaleMasterField))->asString();
  } else {
    xml20_->LoadLegacy(QString::fromUtf8(getCustomValue()));
    SetCustomLoaded(true);
  }
  TPolycomProfileSettings* ps = ProfileSettings();
  if (!ps) return;
  // Moving up to psv33 is only noted here, since it may need the converter;
  // BringCustomToProfileVersion does the work when the device is saved or its files are generated.
  // A device without a profile has already returned and keeps its version.
  pendingConversion_ = settings_->Version == psv20 && ps->Version == psv33;
  broughtToProfile_ = pendingConversion_;
  // Moving down needs no converter: the custom block is not translated but replaced by the empty
  // psv20 block, so the change is made at once.
  if (settings_->Version == psv33 && ps->Version == psv20) {
    settings_->Custom = PolycomEmptyCustomBlock(kPolyRootPhone1);
    settings_->Version = psv20;
    broughtToProfile_ = true;
  }
}

// Runs at most once per load. The flag is cleared before the work, so when both Save and
// GenerateDeviceFiles call this, the second call returns at once.
void TPolycomDeviceProxy::BringCustomToProfileVersion() {
  if (!pendingConversion_) return;
  pendingConversion_ = false;
  // The device may have been moved to another profile since the load.
  const TPolycomProfileSettings* ps = ProfileSettings();
  if (!ps || ps->Version != psv33) {
    broughtToProfile_ = false;
    return;
  }
  QString converted, report;
  bool ok = true;
  // Only a block holding settings needs the converter.
  if (!TPolycomXml::IsXmlEmpty(settings_->Custom))
    ok = ConvertCustomConfig({settings_->Custom}, converted, report, ConverterFolder());
  // A block that needed no conversion leaves `converted` empty and so becomes the empty block of
  // the new root.
  settings_->Custom = converted.trimmed().isEmpty() ? PolycomEmptyCustomBlock(kPolyRootConfig) : converted;
  settings_->Version = psv33;
  // A failed conversion is not stored: the old block stays for a later attempt.
  if (!ok) broughtToProfile_ = false;
}

void TPolycomDeviceProxy::Save() {
  // Has to precede SaveToKdb below, so that the tree receives the converted block together with
  // its new version.
  BringCustomToProfileVersion();
  if (TPolyDeviceLine* line = VelmLine()) {
    Greeting = line->LineLabel;
    // Only the copy in UniqueID is cut: a 40-character address gives its first 31 there, while the
    // line keeps the full text.
    UniqueID = DPNameString(qtvcl::CodePage1252::FromUnicode(line->RegAddress.left(31)));
  }
  if (TPolycomProfileProxy* p = PolyProfile(); p && p->ProfileVersion() == 0) Device()->setUpdateProfileRequired(true);
  // A changed MAC leaves the former master file behind: it is removed with the next upload.
  bool zero = true;
  for (std::uint8_t b : loadedMac_.mac) zero = zero && b == 0;
  // An all-zero loaded MAC means there was no earlier master file to remove. Loaded A and now B:
  // A's file name is remembered. Loaded A and still A: the name is cleared. Loaded zero and now B:
  // neither branch runs, and a name read at load is kept.
  if (!zero && std::memcmp(loadedMac_.mac, MacAddress.mac, 6) != 0)
    staleMaster_ = PolycomMasterFileName(loadedMac_.mac);
  else if (std::memcmp(loadedMac_.mac, MacAddress.mac, 6) == 0)
    staleMaster_.clear();
  TBaseDeviceProxy::Save();
  kdb_->SaveToKdb(CustomRoot());
  if (!staleMaster_.isEmpty())
    CustomRoot()->Fields(QString::fromLatin1(polycom_proxies::kStaleMasterField))->setAsString(staleMaster_);
}

void TPolycomDeviceProxy::CheckErrors() {
  TBaseDeviceProxy::CheckErrors();
  using polycom_proxies::OfRegistration;
  QList<polycom_proxies::TKeptText> texts;
  for (int i = 0; i < settings_->Lines.Count(); ++i) {
    const TPolyDeviceLine* l = settings_->Lines.Lines(i);
    const int n = i + 1;
    texts.append({OfRegistration(UniqueIDSettingName(), n, false), l->RegAddress});
    texts.append({OfRegistration(QStringLiteral("Line label"), n, false), l->LineLabel});
    texts.append({OfRegistration(QStringLiteral("SIP Auth. User Name"), n, false), l->AuthUserId});
    texts.append({OfRegistration(QStringLiteral("SIP Proxy Password"), n, false), l->AuthPassword, true});
  }
  const QString root = settings_->Version == psv33 ? kPolyRootConfig : kPolyRootPhone1;
  texts.append({root + QStringLiteral(".cfg"), settings_->Custom});
  // Stops at the first refused text, so the XML check below runs only on a block whose characters
  // can all be stored.
  if (!polycom_proxies::CheckTextsKept(this, texts)) return;
  // A block that does not parse would reach the phone as the empty block.
  const QString& custom = settings_->Custom;
  if (!custom.trimmed().isEmpty() && !TPolycomXml::VerifyXml(custom))
    SetError(root + QStringLiteral(".cfg: ") + QStringLiteral("XML is invalid."), dclError);
}

void TPolycomDeviceProxy::FillHardcode() {
  TBaseDeviceProxy::FillHardcode();
  Protocol = ptSIP;
}

// Answers true only when the label was really changed; a device without that line, or with the
// same label already, gives false.
bool TPolycomDeviceProxy::SetScreenName(IDevicePluginServant*, const QString& name) {
  TPolyDeviceLine* line = VelmLine();
  if (!line || line->LineLabel == name) return false;
  // A name the line label cannot carry leaves the stored label; the module reports the refusal.
  const QString refused = PolycomTextRefusal(name, QStringLiteral("Line label"));
  if (!refused.isEmpty()) throw EPolyException(refused);
  line->LineLabel = name;
  return true;
}

QString TPolycomDeviceProxy::MasterFileName() const { return PolycomMasterFileName(MacAddress.mac); }

TPolycomFileCollection TPolycomDeviceProxy::GenerateDeviceFiles() {
  // Comes first because the profile's version picks the generator below, and the psv33 one needs a
  // custom block already in its format.
  BringCustomToProfileVersion();
  TPolycomProfileSettings* ps = ProfileSettings();
  if (!ps) throw std::logic_error("Assertion failure: device without profile");
  switch (ps->Version) {
    case psv20: return xml20_->CreateFiles();
    case psv33: return xml33_->CreateFiles();
  }
  throw std::logic_error("Assertion failure: Polycom software version");
}

void TPolycomDeviceProxy::UpdateConfigFiles(TConfigFileArray& files) {
  TBaseDeviceProxy::UpdateConfigFiles(files);
  TPolycomProfileProxy* profile = PolyProfile();
  if (!profile) return;
  // Generated before the list of names is built, because the conversion inside can change the
  // version and with it the file names.
  const TPolycomFileCollection own = GenerateDeviceFiles();

  QStringList list;
  for (int i = 0; i < own.Count(); ++i) list << PolycomDeviceFileName(DeviceID, own.Items(i).Name, own.Items(i).Auto);
  list << profile->ConfigFileNamesInOrder();
  // The order of the list matters: the device's files stand before the profile's, and psv20 ends
  // with the two plain .cfg names. A Polycom phone takes a parameter from the first listed file
  // that sets it, so the more specific file wins.
  if (profile->Settings().Version == psv20) list << kPolyRootSip + QStringLiteral(".cfg") << kPolyRootPhone1 + QStringLiteral(".cfg");

  TPolycomXml master;
  if (!profile->Settings().SipAppFileName.isEmpty())
    master.SetValue(QStringLiteral("/APPLICATION/APP_FILE_PATH"), profile->Settings().SipAppFileName);
  master.SetValue(QStringLiteral("/APPLICATION/CONFIG_FILES"), list.join(QStringLiteral(", ")));
  master.SetValue(QStringLiteral("/APPLICATION/MISC_FILES"), QString());

  const QString masterName = MasterFileName();
  // The comparison matters when the MAC has been set back to its former value: the outdated name
  // then equals the current one, and removing it would hit the very file uploaded next.
  if (!staleMaster_.isEmpty() && staleMaster_ != masterName) files.append({staleMaster_, cfoRemove, QString()});
  files.append({masterName, cfoUpload, master.Body()});
  for (int i = 0; i < own.Count(); ++i)
    files.append({PolycomDeviceFileName(DeviceID, own.Items(i).Name, own.Items(i).Auto), cfoUpload, own.Items(i).Body});
  // A device brought to its profile's version goes back to the host with its new text, which
  // the host stores: the conversion happens once.
  if (broughtToProfile_) {
    // The flag is reset after the flush, so an exception from FlushChanges leaves it set and the
    // next upload tries again.
    FlushChanges();
    broughtToProfile_ = false;
  }
}

void TPolycomDeviceProxy::GetConfigFileNames(TFileNamesArray& names) {
  TBaseDeviceProxy::GetConfigFileNames(names);
  names << MasterFileName();
  QStringList roots;
  // With a profile, only the root of its version is named; without one the format cannot be known,
  // so both roots are listed.
  if (TPolycomProfileSettings* ps = ProfileSettings())
    roots << (ps->Version == psv33 ? kPolyRootConfig : kPolyRootPhone1);
  else
    roots << kPolyRootPhone1 << kPolyRootConfig;
  for (const QString& root : roots)
    names << PolycomDeviceFileName(DeviceID, root, true) << PolycomDeviceFileName(DeviceID, root, false);
}
