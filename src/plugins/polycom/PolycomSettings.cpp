/*
 * Answers lookups from constant tables of phone models, languages and codecs, and implements the
 * codec, registration and custom-setting collections. Table lookups by number clamp it to the
 * table, so a stray value gives the nearest entry instead of reading past the end. A codec list
 * owns its codecs in one vector and keeps the shown ones, in order, as plain pointers in a second;
 * a codec with a parent list changes visibility through that list so the two agree. Priority 0
 * means disabled throughout. Registrations are owned by their list and carry their own numbers,
 * which are separate from their positions.
 */
#include "PolycomSettings.h"

#include <algorithm>
#include <stdexcept>

namespace polycom_settings {

enum Series { s300, s430, s500, s600, s4000, s5000, s6000, s7000 };

// Model, name, part number, 3.2.x, 3.3.0, series, lines, slots, codec preference suffix.
const TModelInfo kModels[kPolycomModelCount] = {
    {plk_IP300, "IP 300", "2345-11300-001", true, false, s300, 2, 0, ""},
    {plk_IP301, "IP 301", "2345-11300-001", true, false, s300, 2, 0, ".IP_300"},
    {plk_IP320, "IP 320", "2345-12200-002", true, true, s300, 2, 0, ""},
    {plk_IP321, "IP 321/331", "2345-13600-001", true, true, s300, 2, 0, ""},
    {plk_IP330, "IP 330", "2345-12200-001", true, true, s300, 2, 0, ""},
    {plk_IP331, "IP 331", "2345-12365-001", true, true, s300, 2, 0, ""},
    {plk_IP335, "IP 335", "2345-12375-001", true, true, s300, 2, 0, ""},
    {plk_IP430, "IP 430", "2345-11402-001", true, false, s430, 2, 0, ""},
    {plk_IP450, "IP 450", "2345-12450-001", true, true, s430, 3, 0, ""},
    {plk_IP500, "IP 500", "", true, false, s500, 3, 0, ""},
    {plk_IP501, "IP 501", "2345-11500-030", true, false, s500, 3, 0, ""},
    {plk_IP550, "IP 550", "2345-12500-001", true, true, s500, 4, 0, ".IP_650"},
    {plk_IP560, "IP 560", "2345-12560-001", true, true, s500, 4, 0, ".IP_650"},
    {plk_IP600, "IP 600", "2345-11600-001", true, false, s600, 6, 0, ""},
    {plk_IP601, "IP 601", "2345-11605-001", true, false, s600, 6, 3, ""},
    {plk_IP650, "IP 650", "2345-12600-001", true, true, s600, 6, 3, ".IP_650"},
    {plk_IP670, "IP 670", "2345-12670-001", true, true, s600, 6, 3, ".IP_650"},
    {plk_vvx500, "VVX 500", "3111-44500-001", false, true, s600, 12, 3, ".IP_650"},
    {plk_vvx1500, "VVX 1500", "2345-17960-001", false, true, s600, 6, 3, ".IP_650"},
    {plk_IP4000, "IP 4000", "2101-06642-001", true, false, s4000, 1, 0, ".IP_4000"},
    {plk_IP5000, "IP 5000", "3111-30900-001", false, true, s5000, 1, 0, ""},
    {plk_IP6000, "IP 6000", "3111-15600-001", true, true, s6000, 1, 0, ".IP_6000"},
    {plk_IP7000, "IP 7000", "3111-40000-001", true, true, s7000, 1, 0, ".IP_7000"},
};

// A language's number is its position here counted from 1, so English_United_States is 6. Moving
// or inserting a row changes which languages the fixed numbers in LanguageSupported mean.
const TPolyLanguage kLanguages[kPolyLanguageCount] = {
    {"Chinese_China", "Chinese"},
    {"Danish_Denmark", "Danish"},
    {"Dutch_Netherlands", "Dutch"},
    {"English_Canada", "English, Canada"},
    {"English_United_Kingdom", "English, UK"},
    {"English_United_States", "English, US"},
    {"French_France", "French"},
    {"German_Germany", "German"},
    {"Italian_Italy", "Italian"},
    {"Japanese_Japan", "Japanese"},
    {"Korean_Korea", "Korean"},
    {"Norwegian_Norway", "Norwegian"},
    {"Polish_Poland", "Polish, Poland"},
    {"Portuguese_Portugal", "Portuguese, Portugal"},
    {"Russian_Russia", "Russian"},
    {"Slovenian_Slovenia", "Slovenian, Slovenia"},
    {"Spanish_Spain", "Spanish, Spain"},
    {"Swedish_Sweden", "Swedish"},
};

// PolyCodecInfo picks the row by the codec type's numeric value, so the rows must keep the order
// of TVoiceCodecType.
const TPolyCodecInfo kCodecs[kPolyCodecCount] = {
    {"G722", "G722", "G722"},
    {"G711 U-law", "G711Mu", "G711_Mu"},
    {"G711 A-law", "G711A", "G711_A"},
    {"G729 AB", "G729AB", "G729_AB"},
    {"G729 A", "G729A", "G729_A"},
};

// The models for which CodecSupported allows G722; a model not listed here is refused it.
bool WideCodecModel(TPolycomType m) {
  switch (m) {
    case plk_IP335: case plk_IP450: case plk_IP550: case plk_IP560: case plk_IP650: case plk_IP670:
    case plk_IP5000: case plk_vvx500: case plk_vvx1500: case plk_IP6000: case plk_IP7000:
      return true;
    default:
      return false;
  }
}

}  // namespace polycom_settings

QString PolycomVersionName(TPolycomSoftwareVersion v) {
  return v == psv33 ? QStringLiteral("3.3.0 and above") : QStringLiteral("3.2.x and below");
}

QString RegistrarSourceName(TPolyRegistrarSourceEnum s) {
  static const char* const names[] = {"Velm Address", "Specified Address", "Domain",
                                      "DNS SRV",      "Do not Register",   "Velmnetwork Redundancy"};
  // The enum value is the index, so the names must stay in enum order; clamping turns a value of 9
  // into the last name.
  return QString::fromLatin1(names[std::clamp<int>(s, 0, 5)]);
}

QString OutboundProxySourceName(TOutboundProxySourceEnum s) {
  static const char* const names[] = {"Velm Address", "Specified Address", "Domain", "DNS SRV"};
  return QString::fromLatin1(names[std::clamp<int>(s, 0, 3)]);
}

QString SIPTransportDisplay(TPolySIPTransportType t) {
  static const char* const names[] = {"UDP", "TCP", "TLS"};
  return QString::fromLatin1(names[std::clamp<int>(t, 0, 2)]);
}

// The spelling differs from SIPTransportDisplay for two of the three: UDP and TCP gain the suffix
// Only, while TLS stays the same.
QString SIPTransportPhoneValue(TPolySIPTransportType t) {
  static const char* const names[] = {"UDPOnly", "TCPOnly", "TLS"};
  return QString::fromLatin1(names[std::clamp<int>(t, 0, 2)]);
}

const TPolyCodecInfo& PolyCodecInfo(TVoiceCodecType t) { return polycom_settings::kCodecs[std::clamp<int>(t, 0, 4)]; }

// Prefixes the part number, so IP 650 gives 2345-12600-001.sip.ld; an empty part number leaves
// plain sip.ld. PartNum is dereferenced, so a table row must not hold null there.
QString TModelInfo::GetDefaultSipAppName() const {
  return *PartNum ? QStringLiteral("%1.sip.ld").arg(QLatin1String(PartNum)) : QStringLiteral("sip.ld");
}

// The row is found by the enum value, not by searching the Model field, so the order of kModels
// must follow TPolycomType.
const TModelInfo& PolycomModelInfo(TPolycomType m) {
  return polycom_settings::kModels[std::clamp<int>(m, 0, kPolycomModelCount - 1)];
}

// The whole name has to match, in any case: "ip 650" is found, but "IP 321" is not, because that
// row is named "IP 321/331". Without a match, def is taken as a model value and clamped into the
// table.
TPolycomType ModelFromName(const QString& text, int def) {
  for (const TModelInfo& i : polycom_settings::kModels)
    if (text.compare(QLatin1String(i.Name), Qt::CaseInsensitive) == 0) return i.Model;
  return static_cast<TPolycomType>(std::clamp(def, 0, kPolycomModelCount - 1));
}

QStringList PolycomModelNames() {
  QStringList out;
  for (const TModelInfo& i : polycom_settings::kModels) out << QString::fromLatin1(i.Name);
  return out;
}

bool LanguageSupported(TPolycomType model, int number) {
  // Numbers past the built-in table are accepted for every model, before the series is looked at.
  if (number > kPolyLanguageCount) return true;
  if (PolycomModelInfo(model).Series == polycom_settings::s300) {
    static const int allowed[] = {2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16};
    return std::find(std::begin(allowed), std::end(allowed), number) != std::end(allowed);
  }
  return true;
}

bool CodecSupported(TPolycomType model, TVoiceCodecType codec) {
  // G729 A is refused for every model although it has a row in the codec table.
  if (codec == vcG729A) return false;
  if (codec == vcG722) return polycom_settings::WideCodecModel(model);
  return true;
}

// Takes numbers from 1. The 0 that PolyLanguageNumber returns for an unknown id would be clamped
// to the first language here, so callers have to test for it beforehand.
const TPolyLanguage& PolyLanguage(int number) {
  return polycom_settings::kLanguages[std::clamp(number, 1, kPolyLanguageCount) - 1];
}

int PolyLanguageNumber(const QString& id) {
  for (int i = 0; i < kPolyLanguageCount; ++i)
    if (id == QLatin1String(polycom_settings::kLanguages[i].Id)) return i + 1;
  return 0;
}

// ---- codecs ----

void TPolycomVoiceCodec::SetDisabled(bool v) {
  // Enabling puts the codec behind the visible ones: with priorities 1, 2 and 3 in use it gets 4.
  // A codec without a list gets 1.
  if (v)
    Priority = 0;
  else
    Priority = ParentList ? ParentList->GetHighestPriority() + 1 : 1;
}

void TPolycomVoiceCodec::SetVisible(bool v) {
  // The parent list has to do the change because it also updates its visible vector. Either way
  // hiding resets the priority to 0, so a codec shown again stays disabled until it is given a
  // priority.
  if (ParentList) {
    if (v)
      ParentList->ShowCodec(this);
    else
      ParentList->HideCodec(this);
  } else {
    Visible = v;
    if (!v) Priority = 0;
  }
}

// Copies neither ParentList nor membership in the visible vector, so after copying into a codec of
// a list the caller must bring that vector into line, as AssignFrom does.
void TPolycomVoiceCodec::Assign(const TPolycomVoiceCodec& s) {
  CodecType = s.CodecType;
  Priority = s.Priority;
  Payload = s.Payload;
  MinJit = s.MinJit;
  MaxJit = s.MaxJit;
  Visible = s.Visible;
}

TPolycomVoiceCodec* TPolycomVoiceCodecs::Add(TVoiceCodecType type) {
  auto c = std::make_unique<TPolycomVoiceCodec>();
  c->CodecType = type;
  c->ParentList = this;
  // The vector holds pointers, so the returned address stays valid when it grows or is sorted,
  // until Clear. The new codec is not yet in the visible vector; ShowCodec puts it there.
  all_.push_back(std::move(c));
  return all_.back().get();
}

int TPolycomVoiceCodecs::VisibleIndexOf(const TPolycomVoiceCodec* c) const {
  auto it = std::find(visible_.begin(), visible_.end(), c);
  return it == visible_.end() ? -1 : static_cast<int>(it - visible_.begin());
}

void TPolycomVoiceCodecs::ShowCodec(TPolycomVoiceCodec* c) {
  c->Visible = true;
  // The test keeps a codec shown twice from being listed twice.
  if (VisibleIndexOf(c) < 0) visible_.push_back(c);
}

void TPolycomVoiceCodecs::HideCodec(TPolycomVoiceCodec* c) {
  c->Visible = false;
  c->Priority = 0;
  visible_.erase(std::remove(visible_.begin(), visible_.end(), c), visible_.end());
}

int TPolycomVoiceCodecs::GetHighestPriority() const {
  int h = 0;
  for (const TPolycomVoiceCodec* c : visible_) h = std::max(h, c->Priority);
  return h;
}

void TPolycomVoiceCodecs::AdjustPriorities() {
  // Renumbers the enabled codecs from 1 in their present visible order, whatever their old values:
  // priorities 5, 0, 2 become 1, 0, 2, and the sort then moves the disabled one last.
  int n = 0;
  for (TPolycomVoiceCodec* c : visible_)
    if (c->Priority > 0) c->Priority = ++n;
  SortByPriority();
}

void TPolycomVoiceCodecs::SortByPriority() {
  auto less = [](const TPolycomVoiceCodec* a, const TPolycomVoiceCodec* b) {
    // Enabled codecs come before disabled ones. Plain ascending order would put priority 0 first.
    // Two disabled codecs compare as equal, so the stable sort keeps their order.
    if ((a->Priority > 0) != (b->Priority > 0)) return a->Priority > 0;
    return a->Priority > 0 && a->Priority < b->Priority;
  };
  std::stable_sort(visible_.begin(), visible_.end(), less);
  std::stable_sort(all_.begin(), all_.end(),
                   [&](const std::unique_ptr<TPolycomVoiceCodec>& a, const std::unique_ptr<TPolycomVoiceCodec>& b) {
                     return less(a.get(), b.get());
                   });
}

void TPolycomVoiceCodecs::Clear() {
  // The visible vector points into the owning one, so both must be emptied together or it would
  // hold dangling pointers.
  visible_.clear();
  all_.clear();
}

void TPolycomVoiceCodecs::AssignFrom(const TPolycomVoiceCodecs& other) {
  // The list is emptied before the copying starts, so other must be a different list.
  Clear();
  for (const auto& c : other.all_) {
    TPolycomVoiceCodec* n = Add(c->CodecType);
    n->Assign(*c);
  }
  // The other list's pointers refer to its own codecs, so each visible one is matched to its copy
  // by type, in the other's visible order. This relies on a type occurring once per list.
  for (const TPolycomVoiceCodec* v : other.visible_)
    for (const auto& c : all_)
      if (c->CodecType == v->CodecType && c->Visible) visible_.push_back(c.get());
}

// ---- registrations ----

TRegNumber* TRegistrationNumbers::AddRegNumber() {
  // Looks for the lowest free number, so gaps are filled first: with 1, 2 and 4 in use the new
  // registration gets 3.
  int n = 1;
  for (;; ++n) {
    bool used = false;
    for (const auto& r : items_) used = used || r->Number == n;
    if (!used) break;
  }
  auto r = std::make_unique<TRegNumber>();
  r->Number = n;
  r->RegistrarSource = AlreadyhasExtAddr() ? plrsDontReg : plrsExternalAddress;
  r->OldRegistrarSource = r->RegistrarSource;
  r->Expires = 3600;
  r->VoiceMailMode = QStringLiteral("contact");
  items_.push_back(std::move(r));
  // The local pointer is empty after the move, so the address is taken from the vector.
  return items_.back().get();
}

void TRegistrationNumbers::DeleteRegNumber(TRegNumber* reg) {
  // Destroys the registration, leaving reg dangling; a pointer that is not in the list changes
  // nothing. The others keep their numbers.
  items_.erase(std::remove_if(items_.begin(), items_.end(), [&](const auto& p) { return p.get() == reg; }),
               items_.end());
}

int TRegistrationNumbers::IndexOf(const TRegNumber* r) const {
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (items_[i].get() == r) return static_cast<int>(i);
  return -1;
}

int TRegistrationNumbers::ExtAddrCount() const {
  int n = 0;
  for (const auto& r : items_) n += r->RegistrarSource == plrsExternalAddress ? 1 : 0;
  return n;
}

int TRegistrationNumbers::ExtAddrNumber() const {
  int n = -1;
  // The loop runs on after a match, so the last such registration decides;
  // GetVelmRegistrationIndex stops at the first.
  for (const auto& r : items_)
    if (r->RegistrarSource == plrsExternalAddress) n = r->Number;
  return n;
}

// Returns the registration's Number, not its position, and 1 when none uses an external address.
int TRegistrationNumbers::GetVelmRegistrationIndex() const {
  for (const auto& r : items_)
    if (r->RegistrarSource == plrsExternalAddress) return r->Number;
  return 1;
}

// Unlike the method above, this gives the position in the list, with -1 for none.
int TRegistrationNumbers::GetRedundancyNumberIndex() const {
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (items_[i]->RegistrarSource == plrsRedundancy) return static_cast<int>(i);
  return -1;
}

int TRegistrationNumbers::GetOutOfBoundsNumber(int max) const {
  for (const auto& r : items_)
    if (r->Number > max) return r->Number;
  return 0;
}

namespace polycom_settings {
// Sorts a copy of the numbers, so the checks can compare neighbours without reordering the
// registrations.
std::vector<int> SortedNumbers(const std::vector<std::unique_ptr<TRegNumber>>& items) {
  std::vector<int> n;
  for (const auto& r : items) n.push_back(r->Number);
  std::sort(n.begin(), n.end());
  return n;
}
}  // namespace polycom_settings

int TRegistrationNumbers::GetFirstDuplicateNumber() const {
  if (items_.size() < 2) return -1;
  const std::vector<int> n = polycom_settings::SortedNumbers(items_);
  int found = -1;
  // Sorting brings equal numbers together. A later hit replaces an earlier one, so 1, 2, 2, 3, 3
  // gives 3.
  for (std::size_t i = 1; i < n.size(); ++i)
    if (n[i] == n[i - 1]) found = n[i];
  return found;
}

int TRegistrationNumbers::GetFirstOutOfSeqNumber() const {
  if (items_.size() == 1) return items_[0]->Number != 1 ? items_[0]->Number : -1;
  if (items_.size() < 2) return -1;
  const std::vector<int> n = polycom_settings::SortedNumbers(items_);
  int found = -1;
  // Each number must be one above its neighbour, so a repeat counts as a break as well as a gap:
  // 1, 2, 2 gives 2, and 1, 2, 4 gives 4.
  for (std::size_t i = 1; i < n.size(); ++i)
    if (n[i] != n[i - 1] + 1) found = n[i];
  return found;
}

std::uint32_t DscpFromText(const QString& text) {
  bool ok = false;
  const int n = text.trimmed().toInt(&ok);
  // Text that parses as a number is decided here: 0 to 63, the range of the six-bit field, is
  // kept, and 64 or -1 gives kPolyDscpUnset.
  if (ok) return n >= 0 && n <= 63 ? static_cast<std::uint32_t>(n) : kPolyDscpUnset;
  // The AF values follow 8 times the class plus 2 times the drop precedence, so AF31 is 24 + 2 =
  // 26. Names must match exactly, including case and without surrounding blanks.
  static const struct {
    const char* name;
    std::uint32_t value;
  } phb[] = {{"AF11", 10}, {"AF12", 12}, {"AF13", 14}, {"AF21", 18}, {"AF22", 20}, {"AF23", 22}, {"AF31", 26},
             {"AF32", 28}, {"AF33", 30}, {"AF41", 34}, {"AF42", 36}, {"AF43", 38}, {"EF", 46}};
  for (const auto& p : phb)
    if (text == QLatin1String(p.name)) return p.value;
  return kPolyDscpUnset;
}

// ---- profile settings ----

TPolycomProfileSettings::TPolycomProfileSettings() {
  // Gives the three format lists one default entry per built-in language, so they start with equal
  // lengths.
  for (int i = 0; i < kPolyLanguageCount; ++i) {
    DayAndMonthFormat << 1;
    DateFormat << QStringLiteral("D,Md");
    TimeFormat << 0;
  }
}

QString TPolycomProfileSettings::CustomSetting(const QString& name) const {
  const int i = customNames_.indexOf(name);
  // A name's value sits at the same index in the second list. A missing name gives a null string,
  // so use CustomSettingExists to tell it from a stored empty value.
  return i < 0 ? QString() : customValues_[i];
}

void TPolycomProfileSettings::SetCustomSetting(const QString& name, const QString& value) {
  const int i = customNames_.indexOf(name);
  if (i < 0) {
    customNames_ << name;
    customValues_ << value;
  } else {
    customValues_[i] = value;
  }
}

bool TPolycomProfileSettings::CustomSettingExists(const QString& name) const { return customNames_.contains(name); }

void TPolycomProfileSettings::DeleteCustomSetting(const QString& name) {
  const int i = customNames_.indexOf(name);
  if (i < 0) return;
  // Both lists must lose the same index, or every later name would be paired with the wrong value.
  customNames_.removeAt(i);
  customValues_.removeAt(i);
}
