/*
 * Decides whether typed extensions, service names and mailbox addresses lead anywhere, fills the
 * language combo boxes and keeps the DHCP range interval current. The checks meet in
 * CheckExtension, which tries users and services first, then reserved aliases, and the dial plan
 * last. Outside knowledge comes through function objects returned by reference, so it can be
 * replaced at run time; two of them start empty and are tested before they are called. The
 * language list and the DHCP record are zeroed before the system fills them and released by a
 * local guard.
 */
#include "core/ServerRecords.h"
#include "core/CentralServices.h"

#include "common/DebugOutput.h"
#include "core/CentralLists.h"
#include "core/CentralModuleLookups.h"
#include "core/ServiceConfigLookups.h"
#include "core/VelmUsers.h"
#include "uilib/dialplan/AliasMap.h"
#include "uilib/system/SystemExports.h"
#include "qtvcl/CodePage1252.h"
#include "uilib/queries/QueryExports.h"

#include <QComboBox>

#include <algorithm>
#include <climits>
#include <cstring>
#include <stdexcept>

// ---- emergency numbers and voice-mixer slots ---------------------------------------------------

std::function<bool(const QString&)>& EmergencyNumberLookup() {
  // A function-local static exists from the first call on, so an assignment through the returned
  // reference holds for later callers. The default fetches the numbers anew on each call.
  static std::function<bool(const QString&)> f = [](const QString& number) {
    const std::vector<QString> numbers = EmergencyDialedNumbers();
    return std::find(numbers.begin(), numbers.end(), number) != numbers.end();
  };
  return f;
}

bool AnyLocationHasEmergencyNumber(const QString& number) {
  // An emptied lookup answers false here; calling it would throw std::bad_function_call.
  return EmergencyNumberLookup() && EmergencyNumberLookup()(number);
}

std::function<int()>& ConferenceSlotCountLookup() {
  static std::function<int()> f;
  return f;
}

// ---- system services ---------------------------------------------------------------------------

std::function<const TSysServiceQueries*()>& GlobalSysServices() {
  static std::function<const TSysServiceQueries*()> f;
  return f;
}

std::function<bool(const QString&)>& DialPlanEntryLookup() {
  static std::function<bool(const QString&)> f = &DialPlanHasEntryFor;
  return f;
}

// ---- extension checks --------------------------------------------------------------------------

QString StripSymbols(const QString& text, const QString& allowed) {
  QString out;
  out.reserve(text.size());
  for (QChar c : text)
    if (allowed.contains(c)) out += c;
  return out;
}

int CompareExtension(const QString& a, const QString& b) {
  // Length decides before content, which puts digit strings in numeric order: "99" comes before
  // "100", where a plain text comparison would reverse them.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  const int c = QString::compare(a, b, Qt::CaseInsensitive);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool ExtractServiceExt(const QString& name, const QString& text, int& n) {
  // Set before any return, so a false result also leaves INT_MAX here. Only the text is lowered,
  // so `name` must be passed in lower case.
  n = INT_MAX;
  const QString l = text.toLower();
  if (!l.contains(name)) return false;
  // Must come before the search for the dot: the bare "voice.mixer" has a dot of its own, and
  // "mixer" would then fail as a number.
  if (l == name) return true;
  const qsizetype dot = l.lastIndexOf(QLatin1Char('.'));
  if (dot < 0) return false;
  bool ok = false;
  const int v = l.mid(dot + 1).toInt(&ok);
  if (!ok) return false;
  n = v;
  return true;
}

bool IsValidMixerSlot(const QString& text) {
  int n = 0;
  if (!ExtractServiceExt(QStringLiteral("voice.mixer"), text, n)) return false;
  // The bare name passes whatever the slot count. With a count of 4, "voice.mixer.4" passes and
  // "voice.mixer.5" fails; without an installed lookup the count is 0 and no numbered slot passes.
  if (n == INT_MAX) return true;
  const int slotCount = ConferenceSlotCountLookup() ? ConferenceSlotCountLookup()() : 0;
  return n >= 1 && n <= slotCount;
}

bool IsValidConferenceId(const QString& text) {
  int n = 0;
  return ExtractServiceExt(QStringLiteral("velm.conference"), text, n);
}

namespace {

const TSysServiceQueries* servicesOr(const TSysServiceQueries* s) {
  // The result can still be null when no global list is installed, so callers test it.
  return s ? s : (GlobalSysServices() ? GlobalSysServices()() : nullptr);
}

bool userOrServiceHas(const QString& x, const TVelmUserList* users, const TSysServiceQueries* services) {
  return (users && users->HasAnyUserWithExtension(x)) || (services && services->HasServiceWithExtension(x));
}

}  // namespace

bool AnyServiceOrUserWithExtension(const QString& text, const TVelmUserList* users, const TSysServiceQueries* services) {
  if (!users) users = CentralLists().VelmUsers;
  services = servicesOr(services);
  if (users && users->GetVelmUserByLogin(text) >= 0) return true;
  return services && (services->HasServiceNamed(text) || services->HasServiceWithExtension(text) ||
                      services->HasServiceWithInbExtension(text));
}

bool CheckExtension(const QString& text, TVelmUserList* users, const TSysServiceQueries* services, QString& error) {
  error.clear();
  services = servicesOr(services);
  if (!users) {
    users = CentralLists().VelmUsers;
    // Only the global user list is loaded on demand; an empty list passed by the caller is used as
    // it is.
    if (users && users->Count() == 0) users->Velm_GetUserList();
  }
  const QString notMatched =
      QStringLiteral("Extension %1 does not match any dial plan or system service.").arg(text);
  if (AnyServiceOrUserWithExtension(text, users, services)) return true;
  QString x;
  const QByteArray latin = text.toLatin1();
  // Aliases end in one of three ways: accepted at once, decided for good by a check of their own
  // form, or reduced to a plain number in x for the common tests below.
  switch (TP_FindAlias(latin.constData())) {
    case ALIAS::TYPE_VOICEMAIL_SERVER:
    case ALIAS::TYPE_PARK:
    case ALIAS::TYPE_PICKUP_SERVER:
    case ALIAS::TYPE_PICKUP_DIRECT:
    case ALIAS::TYPE_PAGE:
    case ALIAS::TYPE_BIND:
    case ALIAS::TYPE_DEFAULT_AA:
    case ALIAS::TYPE_FAX:
      return true;
    case ALIAS::TYPE_VOICEMAIL_BOX: {
      const QString box = VoiceMailBoxNumber(text);
      if ((users && users->GetVelmUserByLogin(box) >= 0) || (services && services->HasServiceNamed(box)) ||
          AnyServiceOrUserWithExtension(box, users, services))
        return true;
      x = StripPhone(box);
      break;
    }
    case ALIAS::TYPE_CONFERENCE:
      if (IsValidConferenceId(text)) return true;
      error = notMatched;
      return false;
    case ALIAS::TYPE_MIXER_PORT:
      if (IsValidMixerSlot(text)) return true;
      error = notMatched;
      return false;
    default: x = StripSymbols(text, QStringLiteral("#*+0123456789")); break;
  }
  // Judged on the typed text, not on x. For "12a3" x is "123", which may still match a user or
  // service, but the letter keeps it from the dial plan.
  bool valid = true;
  for (QChar c : text)
    if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && !QStringLiteral(" #()*+,-.").contains(c)) valid = false;
  if (userOrServiceHas(x, users, services)) return true;
  if (valid && DialPlanEntryLookup() && DialPlanEntryLookup()(x)) return true;
  error = notMatched;
  return false;
}

QString VoiceMailBoxNumber(const QString& text) {
  QString s;
  const QString l = text.toLower();
  for (const QLatin1String prefix : {QLatin1String("voicemail"), QLatin1String("voice.mail")}) {
    if (!l.startsWith(prefix)) continue;
    s = text.mid(prefix.size());
    if (s.startsWith(QLatin1Char('.'))) s.remove(0, 1);
  }
  // A last part from -3 to 4 is dropped as a suffix, other numbers stay: "voicemail.608.12" gives
  // "608.12". "voicemail.3" has no dot left after the prefix and gives "3". Without a known prefix
  // s is empty here.
  const qsizetype dot = s.lastIndexOf(QLatin1Char('.'));
  if (dot >= 0) {
    bool ok = false;
    const int v = s.mid(dot + 1).toInt(&ok);
    if (ok && v >= -3 && v <= 4) s.truncate(dot);
  }
  return s;
}

// ---- language lists ----------------------------------------------------------------------------

namespace {

// The system's language list, read and released around `each`.
template <class F>
void forEachLanguage(F each) {
  IPC_TTS_Mgr::t_language_list l;
  std::memset(static_cast<void*>(&l), 0, sizeof l);
  // A destructor frees the list even when `each` throws, as the callback of FillComboUserLanguages
  // can.
  struct Release {
    IPC_TTS_Mgr::t_language_list* l;
    ~Release() { IPC_TTS_Mgr::t_language_list_Free(l); }
  } release{&l};
  TTS_GetLanguageList(&l);
  for (xrpc_uint32_t i = 0; i < l.items.len; ++i) {
    const IPC_TTS_Mgr::t_language_info& info = l.items.val[i];
    each(qtvcl::CodePage1252::ToUnicode(info.description, qsizetype(strnlen(info.description, sizeof info.description))),
         info.id);
  }
}

}  // namespace

void FillComboLanguages(QComboBox& combo, bool addSystemLanguage, bool addCallLanguage) {
  combo.clear();
  forEachLanguage([&combo](const QString& description, int id) { combo.addItem(description, id); });
  if (addSystemLanguage) combo.addItem(QStringLiteral("SYSTEM LANGUAGE"), 1000);
  if (addCallLanguage) combo.addItem(QStringLiteral("CALL LANGUAGE"), 999);
}

void FillComboUserLanguages(QComboBox& combo) {
  combo.clear();
  combo.addItem(QStringLiteral("SYSTEM LANGUAGE"), 0);
  forEachLanguage([&combo](const QString& description, int id) {
    // Ids move up by one because 0 is the system language, so id 0 is stored as 1. An id of -1
    // would land on that 0.
    if (id < 0) throw std::logic_error("Assertion failure");
    combo.addItem(description, id + 1);
  });
}

// ---- the system DHCP server's range ------------------------------------------------------------

void TVelmDHCPInterval::Load() {
  // The record is only a carrier: RetrieveDHCP passes the range to the interval held by
  // CentralLists(), and the guard then frees the record.
  t_dhcp_cfg cfg;
  std::memset(static_cast<void*>(&cfg), 0, sizeof cfg);
  struct Release {
    t_dhcp_cfg* c;
    ~Release() { t_dhcp_cfg_Free(c); }
  } release{&cfg};
  TDHCPManager::GetInstance().RetrieveDHCP(cfg);
}

bool TVelmDHCPInterval::HasIntersection(const TIP4Interval& interval, TIP4IntervalIndexEntry*& entry) {
  // When the server is not in use, `entry` is left untouched.
  return IsUsed && TIP4OneInterval::HasIntersection(interval, entry);
}

TDHCPManager& TDHCPManager::GetInstance() {
  static TDHCPManager instance;
  return instance;
}

void TDHCPManager::InitDHCPSubnetCfgByNulls(t_dhcp_options& o) {
  o.def_domain = nullptr;
  o.dns = nullptr;
  o.ntp = nullptr;
  o.tftp = nullptr;
}

void TDHCPManager::RetrieveDHCP(t_dhcp_cfg& result) {
  // Pointers that the system call leaves alone are then null when the caller frees the record.
  // Texts the record already owned would be lost, so it must come in without any.
  InitDHCPSubnetCfgByNulls(result.internal_subnet_cfg.opt);
  InitDHCPSubnetCfgByNulls(result.vlan1cfg.opt);
  IPS_get_dhcp_cfg(&result);
  UpdateVelmDHCPInterval(result);
}

void TDHCPManager::UpdateVelmDHCPInterval(const t_dhcp_cfg& c) {
  TVelmDHCPInterval* interval = CentralLists().VelmDHCPInterval;
  if (!interval) return;
  // The range is stored even for an unused server; IsUsed alone keeps it out of intersection
  // tests.
  interval->IsUsed = c.is_used;
  interval->Entry().FKey = TIP4Interval{c.vlan1cfg.range.first, c.vlan1cfg.range.last};
}
