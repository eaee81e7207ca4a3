#include "PluginObjectProxies.h"

#include <QTabWidget>
#include <QWidget>

#include "DPUtils.h"
#include "DevicePluginModule.h"
#include "plugins/sdk/CommonPlugins.h"
#include "plugins/sdk/DLLStr.h"
#include "qtvcl/CodePage1252.h"

namespace {
// Ends a validation at its first error; Validate swallows exactly this.
struct EProxyAbort {};
}  // namespace

// ---- TPluginObjectProxy ----

TPluginObjectProxy::TPluginObjectProxy(IDevicePluginServant* servant) : servant_(servant) {}
TPluginObjectProxy::~TPluginObjectProxy() = default;

void TPluginObjectProxy::operator delete(TPluginObjectProxy* p, std::destroying_delete_t) {
  // Unload runs while the whole object still lives, so a family's override is the one called.
  void* whole = dynamic_cast<void*>(p);
  try {
    p->Unload();
  } catch (...) {
    // A failing Unload must not leak the proxy; the destructor still runs.
  }
  p->FreeCustomObjects();
  p->~TPluginObjectProxy();
  ::operator delete(whole);
}

bool TPluginObjectProxy::CreateCustomObjects(const QString& text, bool weak) {
  customTree_ = TKDBDataTree::CreateNew(text);
  const bool ok = customTree_ != nullptr;
  if (!ok && weak) {
    customTree_ = TKDBDataTree::CreateNew(QString());
    if (!customTree_) throw std::logic_error("Assertion failure");  // the library makes an empty tree
  }
  customRoot_ = customTree_ ? customTree_->Root() : nullptr;
  return ok;
}

void TPluginObjectProxy::FreeCustomObjects() {
  customRoot_ = nullptr;
  customTree_.reset();
}

void TPluginObjectProxy::AfterConstruction() {
  // A proxy that keeps no settings tree in Custom (cleared in its constructor) gets an empty
  // tree: its text is not parsed as one (nor logged as an unreadable one).
  customLoaded_ = CreateCustomObjects(kdbTreeUsed_ ? qtvcl::CodePage1252::ToUnicode(getCustomValue()) : QString(), true);
  try {
    Load();
  } catch (const KDBDataTreeError&) {
    // A stored tree that loads but cannot be read as settings counts as one that does not load.
    customLoaded_ = false;
    CreateCustomObjects(QString(), true);
    Load();
  }
  FreeCustomObjects();
}

void TPluginObjectProxy::Initialize(TPluginFrameFlags flags, bool forced) {
  flags_ = flags;
  if (!forced && (flags & PluginFrameFlag(pffCreating))) FillDefaults();
  FillHardcode();
}

TDeviceConflictLevel TPluginObjectProxy::Validate() {
  conflict_.Clear();
  try {
    CheckErrors();
  } catch (const EProxyAbort&) {
  }
  return conflict_.Level;
}

bool TPluginObjectProxy::FlushChanges() {
  if (!customTree_) CreateCustomObjects(QString(), true);
  Save();
  bool stored = true;
  if (kdbTreeUsed_) {
    QString text;
    stored = customTree_->ToString(text);
    if (stored) {
      setCustomValue(qtvcl::CodePage1252::FromUnicode(text));
    } else {
      // Never an empty text in place of every stored setting.
      conflict_ = TDeviceConflict(dclError, sCantStoreCustomFields_Msg);
      __DP_DP(0, QStringLiteral("FlushChanges: %1").arg(sCantStoreCustomFields_Msg));
    }
  }
  FreeCustomObjects();
  return stored;
}

bool TPluginObjectProxy::CheckError(const TDeviceConflict& conflict) {
  if (ConflictLevelCompare(conflict.Level, conflict_.Level) > 0) {
    conflict_ = conflict;
    if (conflict_.Level == dclError) throw EProxyAbort{};
  }
  return conflict.Level == dclNone;
}

bool TPluginObjectProxy::CheckError(bool condition, const QString& message, TDeviceConflictLevel level) {
  if (condition) CheckError(TDeviceConflict(level, message));
  return !condition;
}

void TPluginObjectProxy::SetError(const QString& message, TDeviceConflictLevel level) {
  CheckError(TDeviceConflict(level, message));
}

void TPluginObjectProxy::SetError(const QString& format, const QVariantList& args, TDeviceConflictLevel level) {
  // One pass, so a "%1" inside an argument stays as it is.
  QString message;
  for (qsizetype i = 0; i < format.size(); ++i) {
    qsizetype j = i + 1;
    int n = 0;
    while (format.at(i) == u'%' && j < format.size() && j - i <= 2 && format.at(j).isDigit())
      n = n * 10 + format.at(j++).digitValue();
    if (n >= 1 && n <= args.size()) {
      message += args.at(n - 1).toString();
      i = j - 1;
    } else {
      message += format.at(i);
    }
  }
  SetError(message, level);
}

// ---- TExtPluginObjectProxy ----

TExtPluginObjectProxy::TExtPluginObjectProxy(IDevicePluginServant* servant) : TPluginObjectProxy(servant) {}
TExtPluginObjectProxy::~TExtPluginObjectProxy() = default;

TProxyHelperClass TExtPluginObjectProxy::GetProxyHelperClass() const { return &MakeProxyHelper<TBasicProxyHelper>; }

TBasicProxyHelper* TExtPluginObjectProxy::Helper() const {
  // The class is virtual, so the helper is made after construction, on first use.
  if (!helper_) helper_ = GetProxyHelperClass()(const_cast<TExtPluginObjectProxy*>(this));
  return helper_.get();
}

namespace {
// A tab page hidden only because another page of its tab widget is in front.
bool behindAnotherPage(QWidget* page) {
  QWidget* stack = page->parentWidget();
  auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
  const int i = tabs ? tabs->indexOf(page) : -1;
  return i >= 0 && i != tabs->currentIndex() && tabs->isTabVisible(i);
}

// A control hidden or disabled no longer holds the user's input; one on a page behind another does.
bool usable(QObject* object) {
  if (!object || !object->isWidgetType()) return true;
  auto* w = static_cast<QWidget*>(object);
  if (!w->window() || w->window() == w || !w->window()->isVisible()) return false;
  for (QWidget* p = w; p && p != w->window(); p = p->parentWidget())
    if (!p->isEnabled() || (p->isHidden() && !behindAnotherPage(p))) return false;
  return true;
}
}  // namespace

void TExtPluginObjectProxy::CheckErrors() {
  TPluginObjectProxy::CheckErrors();
  if (external_.Count() == 0) return;
  if (!controlTrick_) {
    if (TDeviceConflict* c = external_.FirstConflictWithHighestLevel()) CheckError(*c);
    return;
  }
  TDeviceConflict* best = nullptr;
  for (int i = 0; i < external_.Count(); ++i) {
    TDeviceConflict* c = external_.Items(i);
    const bool candidate = (i == 0 || !best || ConflictLevelCompare(c->Level, best->Level) > 0) && usable(c->AObject);
    if (!candidate) continue;
    best = c;
    if (best->Level == dclError) break;
  }
  if (best) CheckError(*best);
}

// ---- helpers ----

void TProxyHelper::CheckString(const QString& text, const QString& allowed, const QString& setting) {
  for (QChar c : text)
    if (!allowed.contains(c)) {
      SetError(sInvalidCharacter_Fmt, {QString(c), setting}, dclError);
      return;
    }
}

void TProxyHelper::CheckCodePage(const QString& text, const QString& setting, bool secret) {
  const QString refused = Check1252(text, setting, secret);
  if (!refused.isEmpty()) SetError(refused, dclError);
}

void TProxyHelper::CheckStringLength(const QString& text, int minimum, int maximum, const QString& setting,
                                     bool emptyAllowed, TDeviceConflictLevel level) {
  const int len = static_cast<int>(text.size());
  if (text.isEmpty() && minimum > 0) {
    if (!emptyAllowed) SetError(EmptySetting(setting), level);
    return;
  }
  const bool wrong = (maximum > 0 && len > maximum) || (minimum > 0 && len < minimum);
  if (!wrong) return;
  if (minimum > 0 && maximum > 0)
    SetError(sStringLengthIsBad_Fmt, {setting, len, minimum, maximum}, level);
  else if (minimum > 0)
    SetError(sStringLengthIsTooSmall_Fmt, {setting, len, minimum}, level);
  else
    SetError(sStringLengthIsTooBig_Fmt, {setting, len, maximum}, level);
}

// ---- profile and device bases ----

TBasicProfileProxy::TBasicProfileProxy(IDeviceProfile* profile, IDevicePluginServant* servant)
    : TExtPluginObjectProxy(servant), profile_(profile) {
  if (!profile) throw std::logic_error("Assertion failure");
}

QByteArray TBasicProfileProxy::getCustomValue() { return DLLStrGetFree8(profile_->getCustom(), profile_); }
void TBasicProfileProxy::setCustomValue(const QByteArray& text) { profile_->setCustom(text.constData()); }
std::uint32_t TBasicProfileProxy::getVersion() { return profile_->getVersion(); }
void TBasicProfileProxy::SetVersion(std::uint32_t v) { profile_->setVersion(v); }

TBasicDeviceProxy::TBasicDeviceProxy(IDevice* device, IDevicePluginServant* servant)
    : TExtPluginObjectProxy(servant), device_(device) {
  if (!device) throw std::logic_error("Assertion failure");
}

QByteArray TBasicDeviceProxy::getCustomValue() { return DLLStrGetFree8(device_->getCustom(), device_); }
void TBasicDeviceProxy::setCustomValue(const QByteArray& text) { device_->setCustom(text.constData()); }

TProfiledBasicDeviceProxy::TProfiledBasicDeviceProxy(IDevice* device, IDevicePluginServant* servant,
                                                     TBasicProfileProxy* profileProxy, bool owns)
    : TBasicDeviceProxy(device, servant), profileProxy_(profileProxy), owns_(owns) {}

TProfiledBasicDeviceProxy::~TProfiledBasicDeviceProxy() {
  if (owns_) delete profileProxy_;
}

void TProfiledBasicDeviceProxy::setProfile(IDeviceProfile* profile) {
  std::unique_ptr<TBasicProfileProxy> proxy;
  if (profile) {
    const TProfileProxyClass* c = GetProfileProxyClass();
    if (!c || !c->Create) throw std::logic_error("Assertion failure");
    proxy = c->Create(profile, Servant());
    proxy->Initialize(0, true);  // fixed values only
  }
  ReplaceProfileProxy(std::move(proxy));
}

void TProfiledBasicDeviceProxy::ReplaceProfileProxy(std::unique_ptr<TBasicProfileProxy> proxy) {
  std::unique_ptr<TBasicProfileProxy> old(owns_ ? profileProxy_ : nullptr);
  TBasicProfileProxy* previous = profileProxy_;
  profileProxy_ = proxy.release();
  owns_ = true;
  ProfileProxyReplaced(previous);
}

// ---- TProfileProxy ----

void TProfileProxy::Load() {
  IDeviceProfile* p = Profile();
  ProfileID = p->getProfileID();
  DeviceType = p->getDeviceType();
  SyslogIfNotRegistered = p->getSyslogIfNotRegistered();
  Codecs = p->getCodecs();
  NumberOfLines = p->getNumberOfLines();
  HasAnalogLine = p->getHasAnalogLine();
  SupportsConferences = p->getSupportsConferences();
  SendsSIPRegister = p->getSendsSIPRegister();
  UnsolicitedMWI = p->getUnsolicitedMWI();
  SupportsEarlyMedia = p->getSupportsEarlyMedia();
  SupportsAssertedIdentity = p->getSupportsAssertedIdentity();
  DisplayType = p->getDisplayType();
  SupportsPage = p->getSupportsPage();
  SupportsIM = p->getSupportsIM();
  PrefixExtCalls = p->getPrefixExtCalls();
  AllowLocationSpecOnPhone = p->getAllowLocationSpecOnPhone();
  Name = p->getName();
  SupportsSIPBasedUpdate = p->getSupportsSIPBasedUpdate();
  IsDefault = p->getIsDefault();
  UpdateDevicesRequired = p->getUpdateDevicesRequired();
  FailoverNodeId = p->getFailoverNodeId();
  FailoverSIPIP = p->getFailoverSIPIP();
  FailoverSIPPort = p->getFailoverSIPPort();
  Options.Clear();
  p->GetOptions(&Options);
}

void TProfileProxy::Save() {
  IDeviceProfile* p = Profile();
  p->setProfileID(ProfileID);
  p->setDeviceType(&DeviceType);
  p->setSyslogIfNotRegistered(SyslogIfNotRegistered);
  p->setCodecs(Codecs);
  p->setNumberOfLines(NumberOfLines);
  p->setHasAnalogLine(HasAnalogLine);
  p->setSupportsConferences(SupportsConferences);
  p->setSendsSIPRegister(SendsSIPRegister);
  p->setUnsolicitedMWI(UnsolicitedMWI);
  p->setSupportsEarlyMedia(SupportsEarlyMedia);
  p->setSupportsAssertedIdentity(SupportsAssertedIdentity);
  p->setDisplayType(DisplayType);
  p->setSupportsPage(SupportsPage);
  p->setSupportsIM(SupportsIM);
  p->setPrefixExtCalls(PrefixExtCalls);
  p->setAllowLocationSpecOnPhone(AllowLocationSpecOnPhone);
  p->setName(&Name);
  p->setGetsStaticIP(getGetsStaticIP());
  p->setIsDHCPServer(getIsDHCPServer());
  p->setSupportsSIPBasedUpdate(SupportsSIPBasedUpdate);
  p->setIsDefault(IsDefault);
  p->setUpdateDevicesRequired(UpdateDevicesRequired);
  p->setFailoverNodeId(FailoverNodeId);
  p->setFailoverSIPIP(FailoverSIPIP);
  p->setFailoverSIPPort(FailoverSIPPort);
  p->AssignOptions(&Options);
}

void TProfileProxy::FillHardcode() {
  TBasicProfileProxy::FillHardcode();
  DeviceType = GetDeviceType();
}

void TProfileProxy::FillDefaults() {
  TBasicProfileProxy::FillDefaults();
  ResetRedundancy();
}

std::int32_t TProfileProxy::GetUnderlyingRedundancyNodeId() {
  if (!DPS_VelmnetworkExists(Servant())) return -1;
  std::int32_t node = FailoverNodeId != 0 ? FailoverNodeId : DPS_GetDefaultFailoverNodeId(Servant());
  return node == DPS_GetHomeNodeId(Servant()) ? -1 : node;
}

void TProfileProxy::ResetRedundancy() {
  FailoverNodeId = 0;
  FailoverSIPPort = 0;
  const std::int32_t node = GetUnderlyingRedundancyNodeId();
  FailoverSIPIP = node < 0 ? QString() : DPS_GetVelmnetworkNodeIP(Servant(), node);
}

// ---- TDeviceProxy ----

void TDeviceProxy::Load() {
  IDevice* d = Device();
  DeviceID = d->getDeviceID();
  ProfileID = d->getProfileID();
  UniqueID = d->getUniqueID();
  ProxyPassword = d->getProxyPassword();
  AssignedIP = d->getAssignedIP();
  AssignedPort = d->getAssignedPort();
  AssignedContact = DLLStrGetFree8(d->getAssignedContact(), d);
  MacAddress = d->getMacAddress();
  NormalLocationID = d->getNormalLocationID();
  DHCP_SRV_Start_IP = d->getDHCP_SRV_Start_IP();
  DHCP_SRV_End_IP = d->getDHCP_SRV_End_IP();
  Greeting = DLLStrGetFree(d->getGreeting(), d);
}

void TDeviceProxy::Save() {
  IDevice* d = Device();
  d->setDeviceID(DeviceID);
  d->setProtocol(Protocol);
  d->setProfileID(ProfileID);
  d->setUniqueID(&UniqueID);
  d->setProxyPassword(&ProxyPassword);
  d->setAssignedIP(&AssignedIP);
  d->setAssignedPort(AssignedPort);
  d->setAssignedContact(AssignedContact.constData());
  d->setMacAddress(&MacAddress);
  d->setNormalLocationID(NormalLocationID);
  d->setDHCP_SRV_Start_IP(&DHCP_SRV_Start_IP);
  d->setDHCP_SRV_End_IP(&DHCP_SRV_End_IP);
  d->setGreeting(reinterpret_cast<const char16_t*>(Greeting.utf16()));
}

void TDeviceProxy::FillHardcode() {
  TProfiledBasicDeviceProxy::FillHardcode();
  Protocol = ptNotSet;
}
