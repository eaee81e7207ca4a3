// ITSPs and SIP servers, codec profiles, the bandwidth pipe, and the display texts of codecs and
// ITSP kinds.
#include "CallRoutingSites.h"

#include "SipProfiles.h"

#include "KitHeaders.h"

#include <algorithm>
#include <array>

namespace KDB_CallRouting {

namespace {

// Turns an enum value into its text by using the value as an index, so each table must list its
// names in the enum's numeric order, starting at 0.
template <std::size_t N, class E>
QString NameOf(const std::array<const char*, N>& names, E value) {
  // The cast to an unsigned type makes a negative value huge, so the single upper-bound test
  // covers both ends. A value past the table gives an empty string.
  const auto i = std::size_t(value);
  return i < N ? QString::fromLatin1(names[i]) : QString();
}

// The class of the error carries the kind of the entry, which lets MaxErrorLevel pick out one kind
// through the predicate from ErrorClassSipType. The two functions must stay in step.
TITSPConfigServersError* NewServersError(T_ITSP_SIP_Type kind, const QString& text) {
  if (kind == T_ITSP_SIP_Type::ist_ITSP) return new TITSPConfigITSPError(elError, text);
  return new TITSPConfigSIPError(elError, text);
}

// Same text ignoring case, or two texts that parse as the same IPv4 address.
bool SameServerAddress(const QString& a, const QString& b) {
  if (a.compare(b, Qt::CaseInsensitive) == 0) return true;
  const quint32 ia = StringToNumIpAddr(a.trimmed());
  // Both texts are trimmed before parsing, so a padded copy of an address still counts as the same
  // one. The results 0 and 0xFFFFFFFF are not accepted as a match, so two different texts that
  // both give one of them are not taken for twins.
  return ia != 0 && ia != 0xFFFFFFFFu && ia == StringToNumIpAddr(b.trimmed());
}

}  // namespace

// ---- display texts ------------------------------------------------------------------------------

QString VideoQualityName(TVideoQuality quality) {
  static const std::array<const char*, 4> names = {"None", "Low", "Medium", "High"};
  return NameOf(names, quality);
}

QString ITSPTypeName(TITSPType type) {
  static const std::array<const char*, 3> names = {"Internal", "External", "SIP Proxy"};
  return NameOf(names, type);
}

QString SIPTransportName(TSIPTransportType transport) {
  static const std::array<const char*, 3> names = {"UDP", "TCP", "TLS"};
  return NameOf(names, transport);
}

QString ConnectionTypeName(TConnectionType type) {
  static const std::array<const char*, 2> names = {"LAN", "WAN"};
  return NameOf(names, type);
}

QString CodecName(TCodecType codec) {
  // Slot 0 is a null placeholder that keeps the codecs at indexes 1 to 4. CodecName gives an empty
  // string for 0 as well as for values past the end, and FormatCodec relies on that to show
  // "Unknown codec".
  static const std::array<const char*, 5> names = {nullptr, "G.711 U-law", "G.711 A-law", "G.729A", "G.729AB"};
  const auto i = std::size_t(codec);
  return i >= 1 && i < names.size() ? QString::fromLatin1(names[i]) : QString();
}

QString FormatCodec(TCodecType codec, bool secure) {
  QString text = CodecName(codec);
  if (text.isEmpty()) text = QStringLiteral("Unknown codec");
  // The suffix is added to an unknown codec too, giving "Unknown codec (Secure)".
  if (secure) text += QStringLiteral(" (") + QStringLiteral("Secure") + QStringLiteral(")");
  return text;
}

QString NameSipType(T_ITSP_SIP_Type kind) {
  switch (kind) {
    case T_ITSP_SIP_Type::ist_SIP: return QStringLiteral("SIP");
    case T_ITSP_SIP_Type::ist_ITSP: return QStringLiteral("ITSP");
  }
  KDBAssertFailed("Unknown ITSP kind");
}

// Returns a predicate that recognises the errors NewServersError creates for this kind. It fits
// the errorClass parameter of MaxErrorLevel.
TITSPConfig::TErrorClass ErrorClassSipType(T_ITSP_SIP_Type kind) {
  switch (kind) {
    case T_ITSP_SIP_Type::ist_SIP: return &IsInputErrorOf<TITSPConfigSIPError>;
    case T_ITSP_SIP_Type::ist_ITSP: return &IsInputErrorOf<TITSPConfigITSPError>;
  }
  KDBAssertFailed("Unknown ITSP kind");
}

// Stops at the first user found, so where names one place even if several refer to the ITSP. The
// order is outside settings, dial plan, then locations. When the result is false, where is empty.
bool IsITSPInUse(int id, QString& where) {
  where.clear();
  if (GlobalOutside()->IsITSPInUse(id)) {
    where = QStringLiteral("outside settings");
    return true;
  }
  if (GlobalDialPlan()->IsITSPInUse(id)) {
    where = QStringLiteral("dial plan route");
    return true;
  }
  if (GlobalLocations()->IsITSPInUse(id)) {
    where = QStringLiteral("location emergency route");
    return true;
  }
  return false;
}

// ---- ITSPs ----------------------------------------------------------------------------------------

TSIPServer* TITSP::CreateServer() {
  // The unique_ptr keeps ownership until the list has accepted the server. A negative result from
  // Add destroys the new server and gives the caller nullptr, so the result must be tested.
  std::unique_ptr<TSIPServer> made(TSIPServer::CreateInstance(this));
  made->port = 5060;
  if (servers->Add(made.get()) < 0) return nullptr;
  return made.release();
}

TITSPList* TITSPConfig::ITSP() const { return static_cast<TITSPList*>(Base_providers); }

// Gives the first entry with this id, or nullptr. The entry stays in the provider list, so the
// caller must not delete it.
TITSP* TITSPConfig::ITSPById(int id) const {
  for (int i = 0; i < ITSP()->Count(); ++i)
    if (ITSP()->GetItem(i)->itsp_id == id) return ITSP()->GetItem(i);
  return nullptr;
}

// One more than the largest id in the list, starting from -1 so that an empty list gives 0. Ids 0
// and 4 give 5, as gaps are not filled. Only entries already in the list are counted, so a new
// entry has to be appended before the next id is asked for.
int TITSPConfig::GetUniqueID() const {
  int largest = -1;
  for (int i = 0; i < ITSP()->Count(); ++i) largest = std::max(largest, int(ITSP()->GetItem(i)->itsp_id));
  return largest + 1;
}

void TITSPConfig::GetNames(qtvcl::StringList& strings) const {
  strings.Clear();
  // The id travels with the name, so a choice can be traced back to its entry even when two
  // entries share a name.
  for (int i = 0; i < ITSP()->Count(); ++i) strings.Add(ITSP()->GetItem(i)->name, ITSP()->GetItem(i)->itsp_id);
}

QString TITSPConfig::ITSPName(int id) const {
  const TITSP* e = ITSPById(id);
  return e ? e->name : QStringLiteral("<invalid>");
}

namespace {
// Builds the one overflow error used by both DoOnOverflow and Append, so callers meet the same
// type and text whichever of them raises it.
EITSPListOverflow ITSPListOverflow(int limit) {
  return EITSPListOverflow(limit, QStringLiteral("You cannot have more than %1 SIP Servers and ITSPs.").arg(limit));
}
}  // namespace

void TITSPList::DoOnOverflow() { throw ITSPListOverflow(MaxSize()); }

// Takes ownership of the entry and hands it to the list. If the list refuses it, the exception
// leaves while the unique_ptr still holds the entry, which is then destroyed. Unlike CreateServer,
// a full list is reported by EITSPListOverflow and not by nullptr.
TITSP* TITSPConfig::Append(std::unique_ptr<TITSP> entry) {
  if (Base_providers->Add(entry.get()) < 0) throw ITSPListOverflow(Base_providers->MaxSize());
  return entry.release();
}

// Fills in the starting values and appends last, so an overflow leaves no half-built entry in the
// list. The generated name is "NewITSP" or "NewSIP", so creating two of a kind without renaming
// the first makes CheckErrors report duplicate names.
TITSP* TITSPConfig::CreateITSP(T_ITSP_SIP_Type kind) {
  std::unique_ptr<TITSP> e(static_cast<TITSP*>(TITSP_Base::CreateInstance(this)));
  e->itsp_id = GetUniqueID();
  e->name = QStringLiteral("New%1").arg(NameSipType(kind));
  e->active = true;
  e->itsp_type = kind == T_ITSP_SIP_Type::ist_ITSP ? TITSPType::TSIP_EXTERNAL : TITSPType::TSIP_INTERNAL;
  e->itsp_sip_type = kind;
  e->profile_name = KDB_SipProfiles::DefaultSIPProfileName();
  // -1 is the id that GetProfileNameByID shows as "Don't care". AddProfile starts its ids at 1, so
  // it does not hand out this value in a new configuration.
  e->codec_profile_id = -1;
  e->list_kind = TSIPServersListKind::slkServers;
  e->service_addr.clear();
  e->from_source->_type = TFromHeaderSourceType::FROM_HEADER_VELM;
  e->from_source->custom.clear();
  e->domain_in_to_source->_type = TDomainInToSourceType::DOMAIN_TO_USE_IP;
  e->domain_in_to_source->domain_name.clear();
  e->registration->enable = false;
  e->registration->user_name.clear();
  e->registration->timeout = 3600;
  e->registration->NATTraversal = NATT_value::NATT_auto;
  e->registration->NATTraversal_timeout = 30;
  e->connection_type = TConnectionType::ctWAN;
  e->bandwidth = 1024;
  e->audio_bandwidth = 1024;
  e->video_bandwidth = 0;
  e->video_quality = TVideoQuality::VQ_NO;
  return Append(std::move(e));
}

// Builds on an ordinary SIP entry, then overrides what differs for a proxy. The entry is already
// in the list when these fields change. Nothing here prevents a second proxy; CheckErrors reports
// that instead.
TITSP* TITSPConfig::CreateSIPProxy() {
  TITSP* e = CreateITSP(T_ITSP_SIP_Type::ist_SIP);
  e->itsp_type = TITSPType::TSIP_SIP_PROXY;
  e->name = QStringLiteral("New SIP Proxy");
  e->list_kind = TSIPServersListKind::slkServers;
  e->from_source->_type = TFromHeaderSourceType::FROM_HEADER_RECEIVED;
  return e;
}

// Copies field by field under a fresh id and a "CloneOf" name, so a setting added to TITSP must be
// added here too or clones will lack it. A null source gives nullptr, while a full list throws
// from Append. Cloning a SIP proxy yields a second proxy, which CheckErrors flags on both entries.
TITSP* TITSPConfig::CloneITSP(const TITSP* source) {
  if (!source) return nullptr;
  std::unique_ptr<TITSP> e(static_cast<TITSP*>(TITSP_Base::CreateInstance(this)));
  e->itsp_id = GetUniqueID();
  e->name = QStringLiteral("CloneOf%1").arg(source->name);
  e->active = source->active;
  e->itsp_type = source->itsp_type;
  e->itsp_sip_type = source->itsp_sip_type;
  e->profile_name = source->profile_name;
  e->codec_profile_id = source->codec_profile_id;
  e->list_kind = source->list_kind;
  e->service_addr = source->service_addr;
  // Nested objects are filled through Assign on the clone's own instances. Copying the pointers
  // instead would leave two entries sharing one object.
  e->from_name->Assign(*source->from_name);
  e->from_source->Assign(*source->from_source);
  e->domain_in_to_source->Assign(*source->domain_in_to_source);
  e->domain_in_request_uri = source->domain_in_request_uri;
  e->domain_in_request_uri_custom = source->domain_in_request_uri_custom;
  e->ignore_from_to_domain = source->ignore_from_to_domain;
  e->unsupported_media_type = source->unsupported_media_type;
  e->sip_trasnport = source->sip_trasnport;
  e->cid_opt_header->Assign(*source->cid_opt_header);
  e->registration->Assign(*source->registration);
  e->servers->Assign(*source->servers);
  e->connection_type = source->connection_type;
  e->bandwidth = source->bandwidth;
  e->audio_bandwidth = source->audio_bandwidth;
  e->video_bandwidth = source->video_bandwidth;
  e->video_quality = source->video_quality;
  return Append(std::move(e));
}

// Highest level among the errors that errorClass accepts. With no error list, or no matching
// error, the result is elNone.
TErrorLevel TITSPConfig::MaxErrorLevel(TErrorClass errorClass) const {
  TErrorLevel level = elNone;
  if (const TUserInputErrorList* list = ErrorList())
    list->Iterate([&](TUserInputError* e) {
      if (errorClass(e)) level = Max(level, e->Level());
      return true;
    });
  return level;
}

bool TITSPConfig::IsProfileUsed(const QString& sipProfileName) const {
  for (int i = 0; i < ITSP()->Count(); ++i)
    if (ITSP()->GetItem(i)->profile_name == sipProfileName) return true;
  return false;
}

// Rebuilds all errors from scratch, whichever child changed, because name, proxy and realm checks
// compare entries with one another and one edit can clear an error on another entry. Old errors go
// first; otherwise each run would add to those of the last.
void TITSPConfig::CheckErrors(TErrorProneObject* childChanged) {
  (void)childChanged;
  const int n = ITSP()->Count();
  for (int i = 0; i < n; ++i) ITSP()->GetItem(i)->ClearErrors();
  ClearErrors();
  for (int i = 0; i < n; ++i) {
    TITSP* e = ITSP()->GetItem(i);
    const T_ITSP_SIP_Type kind = e->itsp_sip_type;
    const QString kindText = NameSipType(kind);
    auto file = [&](const QString& text) { e->AddError(NewServersError(kind, text)); };

    const QString trimmed = e->name.trimmed();
    if (trimmed.isEmpty()) file(QStringLiteral("Empty %1 name").arg(kindText));
    for (int k = 0; k < n; ++k) {
      if (k == i) continue;
      const TITSP* other = ITSP()->GetItem(k);
      // The outer loop reaches both twins, so each gets its own error, one for every other entry
      // with that name: three equal names give two errors on each. The comparison is
      // case-sensitive and crosses kinds, so a SIP server and an ITSP may not share a name.
      if (other->name.trimmed() == trimmed) file(QStringLiteral("Duplicated %1 name").arg(kindText));
      if (e->itsp_type == TITSPType::TSIP_SIP_PROXY && other->itsp_type == TITSPType::TSIP_SIP_PROXY)
        file(QStringLiteral("Too many SIP Proxies"));
    }
    // Inactive entries still take part in the name and proxy checks above, but their addresses,
    // registration and custom domain are left unchecked, so an unfinished entry can be kept
    // switched off.
    if (!e->active) continue;
    QString err;
    // The list kind decides which address data counts: the server list, or the single
    // service_addr. The other one is not validated.
    if (e->list_kind == TSIPServersListKind::slkServers) {
      const int count = e->servers->Count();
      for (int s = 0; s < count; ++s) {
        const QString address = e->servers->GetItem(s)->address;
        if (!IsValidHostName(address, err, ipMandatory))
          file(QStringLiteral("%1 server address: %2").arg(kindText, err));
        // One line per server that has a twin, however many twins it has.
        for (int t = 0; t < count; ++t)
          if (t != s && SameServerAddress(address, e->servers->GetItem(t)->address)) {
            file(QStringLiteral("Duplicate server address: %1").arg(address));
            break;
          }
      }
      if (count == 0) file(QStringLiteral("You should add at least one %1 Server").arg(kindText));
    } else if (!IsValidHostName(e->service_addr, err, ipMandatory)) {
      file(QStringLiteral("DNS_SRV address: %1").arg(err));
    }
    if (e->registration->enable) {
      if (e->registration->user_name.contains(QLatin1Char(' ')))
        file(QStringLiteral("Spaces are not allowed in user name"));
      // A name made only of spaces gets both this error and the one above, while an empty name
      // gets just this one.
      if (e->registration->user_name.trimmed().isEmpty()) file(QStringLiteral("User name cannot be blank"));
    }
    if (e->from_source->_type == TFromHeaderSourceType::FROM_HEADER_CUSTOM &&
        !IsValidHostName(e->from_source->custom, err, ipMandatory))
      file(QStringLiteral("Custom domain: %1").arg(err));
  }

  const int realmCount = realms->Count();
  for (int i = 0; i < realmCount; ++i) realms->GetItem(i)->ClearErrors();
  // Visits each pair once and therefore marks both realms itself, with a separate error object for
  // each. The names are trimmed before they are compared.
  for (int i = 0; i < realmCount; ++i)
    for (int k = i + 1; k < realmCount; ++k)
      if (realms->GetItem(i)->name.trimmed() == realms->GetItem(k)->name.trimmed()) {
        const QString text = QStringLiteral("Duplicated Realm name.");
        realms->GetItem(i)->AddError(new TITSPConfigRealmError(elError, text));
        realms->GetItem(k)->AddError(new TITSPConfigRealmError(elError, text));
      }
}

// ---- codec profiles -------------------------------------------------------------------------------

TCodecProfile* TCodecProfilesConfig::AddProfile() {
  // Starting from 0 gives the first profile id 1. The result is nullptr if the list refuses the
  // profile, which is then destroyed.
  int largest = 0;
  for (int i = 0; i < codec_profiles->Count(); ++i)
    largest = std::max(largest, int(codec_profiles->GetItem(i)->codec_profile_id));
  std::unique_ptr<TCodecProfile> p(TCodecProfile::CreateInstance(this));
  p->codec_profile_id = largest + 1;
  if (codec_profiles->Add(p.get()) < 0) return nullptr;
  return p.release();
}

TCodecProfile* TCodecProfilesConfig::GetProfileByID(int id) const {
  for (int i = 0; i < codec_profiles->Count(); ++i)
    if (codec_profiles->GetItem(i)->codec_profile_id == id) return codec_profiles->GetItem(i);
  return nullptr;
}

// Equality follows the collation rules of the current locale, and the first match wins. The index
// is a position in codec_profiles; in the list from GetProfileNames the same profile sits one row
// lower, because "Don't care" takes row 0.
int TCodecProfilesConfig::GetProfileIndexByName(const QString& name) const {
  for (int i = 0; i < codec_profiles->Count(); ++i)
    if (QString::localeAwareCompare(codec_profiles->GetItem(i)->name, name) == 0) return i;
  return -1;
}

TCodecProfile* TCodecProfilesConfig::GetProfileByName(const QString& name) const {
  const int i = GetProfileIndexByName(name);
  return i < 0 ? nullptr : codec_profiles->GetItem(i);
}

QString TCodecProfilesConfig::GetProfileNameByID(int id) const {
  // Keeps the deliberate choice of no profile apart from an id that matches none, which gives an
  // empty string.
  if (id == -1) return QStringLiteral("Don't care");
  const TCodecProfile* p = GetProfileByID(id);
  return p ? p->name : QString();
}

void TCodecProfilesConfig::GetProfileNames(qtvcl::StringList& strings) const {
  strings.Clear();
  strings.Add(QStringLiteral("Don't care"));
  for (int i = 0; i < codec_profiles->Count(); ++i) strings.Add(codec_profiles->GetItem(i)->name);
}

// ---- the bandwidth pipe ---------------------------------------------------------------------------

TIPPipe* TIPPipeConfig::GetOrCreateDefaultPipe() {
  if (pipes->Count() > 0) return pipes->GetItem(0);
  std::unique_ptr<TIPPipe> p(TIPPipe::CreateInstance(this));
  p->pipe_id = 1;
  p->name = QStringLiteral("Default pipe");
  p->total_bandwidth = 4096;
  p->audio_bandwidth = 4096;
  p->video_bandwidth = 0;
  pipes->Add(p.get());
  max_id_used = 1;
  return p.release();
}

// Audio bandwidth is the leading value: it is raised to at least 24 and then copied over the
// total. A pipe with total 4096 and audio 1000 ends with total 1000.
void TIPPipeConfig::AdujstValueBandwidth() {
  TIPPipe* p = GetOrCreateDefaultPipe();
  p->audio_bandwidth = std::max(p->audio_bandwidth, 24);
  p->total_bandwidth = p->audio_bandwidth;
}

void TIPPipeConfig::DoOnLoad() {
  TIPPipeConfig_Base::DoOnLoad();
  AdujstValueBandwidth();
}

void TIPPipeConfig::Assign(const TKDBObject& other) {
  // The copy has to come first, or it would overwrite the adjusted values.
  TIPPipeConfig_Base::Assign(other);
  AdujstValueBandwidth();
}

int TIPPipeConfig::TotalBandwidth() { return GetOrCreateDefaultPipe()->total_bandwidth; }

int TIPPipeConfig::ReservedBandwidth() {
  const TIPPipe* p = GetOrCreateDefaultPipe();
  // The reserve is not stored; it is what video leaves of the total. SetBandwidth(2000, 500)
  // stores video as 1500, and this gives back 2000 - 1500 = 500.
  return p->total_bandwidth - p->video_bandwidth;
}

void TIPPipeConfig::SetBandwidth(int total, int reserved) {
  TIPPipe* p = GetOrCreateDefaultPipe();
  p->total_bandwidth = total;
  // Audio must equal the total here, because AdujstValueBandwidth derives the total from audio
  // after a load or an assignment and would otherwise replace the value set.
  p->audio_bandwidth = total;
  p->video_bandwidth = total - reserved;
  p->Tx_limit = total;
}

}  // namespace KDB_CallRouting
