/*
 * Builds searchable lists of PSTN protocols and profiles over records copied from the
 * configuration modules. The list items are thin wrappers holding references, so each owner keeps
 * the copies alive and clears its lists before replacing them. TPSTNProtocols is one shared
 * object, loaded on first use and refilled in place. Each TProfileContainer instead joins the
 * default profiles with an editable copy of the user's, reaching its module through a TSource, and
 * can compare, reset or queue that copy.
 */
#include "PSTN_Protocols.h"

#include "ConfigurationModules.h"
#include "KDBMirror_Cas.h"
#include "KDBMirror_Isdn.h"
#include "KDBMirror_MfR2.h"
#include "KDBMirror_SipProfiles.h"
#include "SipProfiles.h"
#include "kdb/KDBUtils.h"

// ---- lists ---------------------------------------------------------------------------------

TProtoProfListBase::~TProtoProfListBase() = default;

// The display text is taken before the item is moved away. It is a snapshot: aiItems joins these
// stored lines, while the searches and Displays ask the item itself and so see a later SetDisplay.
void TProtoProfListBase::AddItem(std::unique_ptr<TProtoProfBase> item) {
  QString line = item->GetDisplay();
  FItems.emplace_back(std::move(line), std::move(item));
}

// The first match wins. Default records are added before user records, so a default hides a user
// record of the same name.
int TProtoProfListBase::IndexByName(const QString& name) const {
  for (std::size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].second->GetName() == name) return int(i);
  return -1;
}

int TProtoProfListBase::IndexByDisplay(const QString& display) const {
  for (std::size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].second->GetDisplay() == display) return int(i);
  return -1;
}

// An empty result can mean that the name is unknown; callers that must tell the difference test
// IndexByName first.
QString TProtoProfListBase::Name2Display(const QString& name) const {
  const int i = IndexByName(name);
  return i < 0 ? QString() : Objects(i).GetDisplay();
}

QString TProtoProfListBase::Display2Name(const QString& display) const {
  const int i = IndexByDisplay(display);
  return i < 0 ? QString() : Objects(i).GetName();
}

// Steps through the list in a circle: in a list of 3 the item at index 2 is followed by (2 + 1) %
// 3 = 0. An unknown name starts at the first item, which is why an empty list has to return
// beforehand.
QString TProtoProfListBase::NextName(const QString& name) const {
  if (FItems.empty()) return QString();
  const int i = IndexByName(name);
  return Objects(i < 0 ? 0 : (i + 1) % Count()).GetName();
}

QString TProtoProfListBase::aiItems() const {
  QStringList lines;
  for (const auto& item : FItems) lines << item.first;
  return lines.join(QLatin1Char(','));
}

QStringList TProtoProfListBase::Displays() const {
  QStringList out;
  for (const auto& item : FItems) out << item.second->GetDisplay();
  return out;
}

// The pointer refers to an item owned by the list and is valid only until the list is cleared.
TProfileBase* TProfileListBase::ProfileByName(const QString& name) const {
  const int i = IndexByName(name);
  return i < 0 ? nullptr : &GetProfile(i);
}

TProfileBase* TProfileListBase::ProfileByDisplayName(const QString& display) const {
  const int i = IndexByDisplay(display);
  return i < 0 ? nullptr : &GetProfile(i);
}

// side is a bit mask, and one common bit is enough: a protocol offering both sides appears in the
// user list as well as the network list.
QStringList TPSTNProtocolList::SideDisplays(unsigned side) const {
  QStringList out;
  for (int i = 0; i < Count(); ++i)
    if (Protocols(i).Sides() & side) out << Protocols(i).GetDisplay();
  return out;
}

QString TPSTNProtocolList::aiSideProtocols(unsigned side) const { return SideDisplays(side).join(QLatin1Char(',')); }

// An unknown display text gets the default profile of the first protocol; only an empty list gives
// an empty name by itself.
QString TPSTNProtocolList::DefaultProfile(const QString& display) const {
  if (Count() == 0) return QString();
  const int i = IndexByDisplay(display);
  return Protocols(i < 0 ? 0 : i).DefaultProfile();
}

// ---- wrappers ------------------------------------------------------------------------------

namespace {

// A side is available when its state machine is named: a filled user name with an empty network
// name gives kSideUser alone, and two empty names give 0, which keeps the protocol out of every
// side list.
unsigned FsmSides(const QString& usr, const QString& net) {
  return (usr.isEmpty() ? 0u : kSideUser) | (net.isEmpty() ? 0u : kSideNetwork);
}

}  // namespace

// FRecord is a reference, so the setters write straight into the wrapped record. That makes edits
// through a profile item land in the container's copy, and it requires the record to outlive the
// item.
#define VELM_PSTN_ITEM_NAMES(Class, Record)                                                        \
  Class::Class(Record& record, TProtoProfSource source) : WrapperBase(source), FRecord(record) {}   \
  QString Class::GetName() const { return FRecord.Name; }                                          \
  QString Class::GetDisplay() const { return FRecord.Display; }                                    \
  void Class::SetName(const QString& name) { FRecord.Name = name; }                                \
  void Class::SetDisplay(const QString& display) { FRecord.Display = display; }

// SidesExpr is expanded inside the member function, so it may read FRecord and is evaluated afresh
// on each call.
#define VELM_PSTN_PROTOCOL(Class, Record, SidesExpr)                           \
  VELM_PSTN_ITEM_NAMES(Class, Record)                                          \
  unsigned Class::Sides() const { return SidesExpr; }                          \
  QString Class::DefaultProfile() const { return FRecord.DefaultProfile; }

// FXS, FXO and ISDN protocols have fixed sides; CAS and R2 derive theirs from the state machines
// their record names.
VELM_PSTN_PROTOCOL(T_FXS_Protocol, KDB_Cas::TFxsProtocol, kSideUser)
VELM_PSTN_PROTOCOL(T_FXO_Protocol, KDB_Cas::TFxoProtocol, kSideNetwork)
VELM_PSTN_PROTOCOL(T_CAS_Protocol, KDB_Cas::TCasProtocol, FsmSides(FRecord.UsrFsm, FRecord.NetFsm))
VELM_PSTN_PROTOCOL(T_R2_Protocol, KDB_MfR2::TR2Protocol, FsmSides(FRecord.UsrFsm, FRecord.NetFsm))
VELM_PSTN_PROTOCOL(T_ISDN_Protocol, KDB_Isdn::TIsdnProtocol, kSideUser | kSideNetwork)
VELM_PSTN_ITEM_NAMES(T_FXS_Profile, KDB_Cas::TFxsProfile)
VELM_PSTN_ITEM_NAMES(T_FXO_Profile, KDB_Cas::TFxoProfile)
VELM_PSTN_ITEM_NAMES(T_CAS_Profile, KDB_Cas::TCasProfile)
VELM_PSTN_ITEM_NAMES(T_R2_Profile, KDB_MfR2::TR2Profile)
VELM_PSTN_ITEM_NAMES(T_ISDN_Profile, KDB_Isdn::TIsdnProfile)
VELM_PSTN_ITEM_NAMES(T_SIP_Profile, KDB_SipProfiles::TSIPProfile)

#undef VELM_PSTN_PROTOCOL
#undef VELM_PSTN_ITEM_NAMES

namespace {

// A null record list adds nothing, so a variable that a module lacks needs no special case. The
// cast is unchecked: Item and Record must match what the list really holds.
template <class Item, class Record>
void AddRecords(TProtoProfListBase& list, const TKDBObjectList* records, TProtoProfSource source) {
  for (int i = 0; records && i < records->Count(); ++i)
    list.AddItem(std::make_unique<Item>(*static_cast<Record*>(records->Items(i)), source));
}

}  // namespace

// Ties each list class to one item and record type, which keeps the unchecked cast in AddRecords
// paired correctly.
#define VELM_PSTN_ADD_LIST(List, Item, Record)                                    \
  void List::AddList(const TKDBObjectList* records, TProtoProfSource source) { \
    AddRecords<Item, Record>(*this, records, source);                           \
  }
VELM_PSTN_ADD_LIST(T_FXS_ProtocolList, T_FXS_Protocol, KDB_Cas::TFxsProtocol)
VELM_PSTN_ADD_LIST(T_FXO_ProtocolList, T_FXO_Protocol, KDB_Cas::TFxoProtocol)
VELM_PSTN_ADD_LIST(T_CAS_ProtocolList, T_CAS_Protocol, KDB_Cas::TCasProtocol)
VELM_PSTN_ADD_LIST(T_R2_ProtocolList, T_R2_Protocol, KDB_MfR2::TR2Protocol)
VELM_PSTN_ADD_LIST(T_FXS_ProfileList, T_FXS_Profile, KDB_Cas::TFxsProfile)
VELM_PSTN_ADD_LIST(T_FXO_ProfileList, T_FXO_Profile, KDB_Cas::TFxoProfile)
VELM_PSTN_ADD_LIST(T_CAS_ProfileList, T_CAS_Profile, KDB_Cas::TCasProfile)
VELM_PSTN_ADD_LIST(T_R2_ProfileList, T_R2_Profile, KDB_MfR2::TR2Profile)
VELM_PSTN_ADD_LIST(T_ISDN_ProfileList, T_ISDN_Profile, KDB_Isdn::TIsdnProfile)
VELM_PSTN_ADD_LIST(T_SIP_ProfileList, T_SIP_Profile, KDB_SipProfiles::TSIPProfile)
#undef VELM_PSTN_ADD_LIST

void T_ISDN_ProtocolList::AddList(const TKDBObjectList* records, TProtoProfSource source, int media) {
  // One record list may mix media, so only the records of the requested medium are wrapped. The
  // others are passed over, which lets the caller use the same list again for another medium.
  for (int i = 0; records && i < records->Count(); ++i)
    if (auto* r = static_cast<KDB_Isdn::TIsdnProtocol*>(records->Items(i)); int(r->Media) == media)
      AddItem(std::make_unique<T_ISDN_Protocol>(*r, source));
}

// ---- the protocols -------------------------------------------------------------------------

namespace {

// The record list of a module list variable (the SIP profile variables name it in lower case).
template <class Var>
const TKDBObjectList* ListOf(const Var* v) {
  return v ? v->List : nullptr;
}
const TKDBObjectList* ListOf(const KDB_SipProfiles::TDefaultSIPProfiles* v) { return v ? v->list : nullptr; }
const TKDBObjectList* ListOf(const KDB_SipProfiles::TUserSIPProfiles* v) { return v ? v->list : nullptr; }

// A copy of a module variable (null for an absent one), kept in `copies`; its record list.
template <class Module, class Var>
const TKDBObjectList* Copy(Module& module, Var* (Module::*clone)() const, std::vector<std::unique_ptr<TKDBObject>>& copies) {
  // The unique_ptr owns the clone from the start. Moving it into the vector leaves the object
  // where it is on the heap, so the list pointer taken before the move stays good for as long as
  // the copy is kept.
  std::unique_ptr<Var> v((module.*clone)());
  const TKDBObjectList* list = ListOf(v.get());
  if (v) copies.push_back(std::move(v));
  return list;
}

// The holder sits in a function so that it exists whenever it is first asked for, even during
// another file's static initialisation.
std::unique_ptr<TPSTNProtocols>& protocols() {
  static std::unique_ptr<TPSTNProtocols> p;
  return p;
}

}  // namespace

TPSTNProtocols::TPSTNProtocols() = default;

TPSTNProtocols::~TPSTNProtocols() {
  // The lists go before the copies their items wrap.
  for (TProtoProfListBase* l : std::initializer_list<TProtoProfListBase*>{&FXS, &FXO, &MFR2, &BRI, &FXSProfiles, &FXOProfiles,
                                                                          &FCASProtocols, &FPRI[0], &FPRI[1]})
    l->Clear();
}

// Here the circuit type alone decides: T1 gives the CAS protocols and E1 the MFC-R2 ones.
const TPSTNProtocolList& TPSTNProtocols::CAS(int circuitType) const {
  if (circuitType == kCircuitT1) return FCASProtocols;
  if (circuitType == kCircuitE1) return MFR2;
  KDBAssertFailed("Unknown circuit type");
}

const TPSTNProtocolList& TPSTNProtocols::PRI(int circuitType) const {
  // The type is used directly as an array index, so it is checked first.
  KDBAssert(circuitType == kCircuitT1 || circuitType == kCircuitE1, "Unknown circuit type");
  return FPRI[circuitType];
}

// The voice type decides first, and the circuit type matters only for ISDN. E1 with kVoiceCas
// therefore gives the CAS list, whereas CAS(kCircuitE1) gives MFR2.
const TPSTNProtocolList& TPSTNProtocols::PCMProtocols(int circuitType, int voiceType) const {
  switch (voiceType) {
    case kVoiceIsdn: return PRI(circuitType);
    case kVoiceCas: return FCASProtocols;
    case kVoiceMFR2: return MFR2;
    default: KDBAssertFailed("Unknown voice type");
  }
}

void TPSTNProtocols::LoadCAS() {
  using namespace KDB_Cas;
  // Lists are emptied before the copies are dropped, because their items refer to records inside
  // those copies. The other two loaders keep the same order.
  for (TProtoProfListBase* l : std::initializer_list<TProtoProfListBase*>{&FXS, &FXO, &FCASProtocols, &FXSProfiles, &FXOProfiles})
    l->Clear();
  FCasCopies.clear();
  TCasModule& m = CasModule();
  // Defaults go in before user records for each list. This fixes the display order, which record a
  // search finds first and which protocol DefaultProfile falls back to.
  FXS.AddList(Copy(m, &TCasModule::Clone_FxsDefProtList, FCasCopies), psDefault);
  FXS.AddList(Copy(m, &TCasModule::Clone_FxsUsrProtList, FCasCopies), psUser);
  FXO.AddList(Copy(m, &TCasModule::Clone_FxoDefProtList, FCasCopies), psDefault);
  FXO.AddList(Copy(m, &TCasModule::Clone_FxoUsrProtList, FCasCopies), psUser);
  FCASProtocols.AddList(Copy(m, &TCasModule::Clone_CasDefProtList, FCasCopies), psDefault);
  FCASProtocols.AddList(Copy(m, &TCasModule::Clone_CasUsrProtList, FCasCopies), psUser);
  FXSProfiles.AddList(Copy(m, &TCasModule::Clone_FxsDefPrfList, FCasCopies), psDefault);
  FXSProfiles.AddList(Copy(m, &TCasModule::Clone_FxsUsrPrfList, FCasCopies), psUser);
  FXOProfiles.AddList(Copy(m, &TCasModule::Clone_FxoDefPrfList, FCasCopies), psDefault);
  FXOProfiles.AddList(Copy(m, &TCasModule::Clone_FxoUsrPrfList, FCasCopies), psUser);
}

void TPSTNProtocols::LoadMFR2() {
  using namespace KDB_MfR2;
  MFR2.Clear();
  // Each module family has its own vector of copies, so reloading one leaves the items of the
  // others valid.
  FMFR2Copies.clear();
  TMfR2Module& m = MfR2Module();
  MFR2.AddList(Copy(m, &TMfR2Module::Clone_MFR2DefProtList, FMFR2Copies), psDefault);
  MFR2.AddList(Copy(m, &TMfR2Module::Clone_MFR2UsrProtList, FMFR2Copies), psUser);
}

void TPSTNProtocols::LoadISDN() {
  using namespace KDB_Isdn;
  for (TProtoProfListBase* l : std::initializer_list<TProtoProfListBase*>{&FPRI[0], &FPRI[1], &BRI}) l->Clear();
  FISDNCopies.clear();
  TIsdnModule& m = IsdnModule();
  // The PRI records are cloned once and wrapped twice: T1 and E1 differ only in the medium by
  // which AddList filters them.
  const TKDBObjectList* priDef = Copy(m, &TIsdnModule::Clone_PriDefProtList, FISDNCopies);
  const TKDBObjectList* priUsr = Copy(m, &TIsdnModule::Clone_PriUsrProtList, FISDNCopies);
  for (int type : {kCircuitT1, kCircuitE1}) {
    const int media = int(type == kCircuitT1 ? TIsdnMedia::IMEDIA_T1 : TIsdnMedia::IMEDIA_E1);
    FPRI[type].AddList(priDef, psDefault, media);
    FPRI[type].AddList(priUsr, psUser, media);
  }
  // BRI records come from variables of their own, yet they pass through the same medium filter.
  BRI.AddList(Copy(m, &TIsdnModule::Clone_BriDefProtList, FISDNCopies), psDefault, int(TIsdnMedia::IMEDIA_BRI));
  BRI.AddList(Copy(m, &TIsdnModule::Clone_BriUsrProtList, FISDNCopies), psUser, int(TIsdnMedia::IMEDIA_BRI));
}

void TPSTNProtocols::LoadAll() {
  LoadCAS();
  LoadMFR2();
  LoadISDN();
}

// The object is created and loaded on first use. ReloadPSTNProtocols refills this same object, so
// a reference to it survives a reload, but pointers to its items do not. FreePSTNProtocols ends
// both.
TPSTNProtocols& PSTNProtocols() {
  if (!protocols()) {
    protocols() = std::make_unique<TPSTNProtocols>();
    protocols()->LoadAll();
  }
  return *protocols();
}

void ReloadPSTNProtocols() {
  // Without an object there is nothing to refresh; the next call of PSTNProtocols will load the
  // current data anyway.
  if (protocols()) protocols()->LoadAll();
}

void FreePSTNProtocols() { protocols().reset(); }

// The first default SIP profile counts as the default one; the fixed text is used when the module
// has no default variable or its list is empty.
QString DefaultSipProfileName() {
  const auto* def = KDB_SipProfiles::SipProfilesModule().def_profiles();
  if (def && def->list && def->list->Count() > 0) return def->list->GetItem(0)->Name;
  return QStringLiteral("Default");
}

// ---- profile containers --------------------------------------------------------------------

class TProfileContainer::TSource {
public:
  virtual ~TSource() = default;
  // Copies of the module's variables as they are now (null when the module has none).
  virtual std::unique_ptr<TKDBObject> CloneDefaults() const = 0;
  virtual std::unique_ptr<TKDBObject> CloneUsers() const = 0;
  // The module's own variable, not a copy: it may be null, does not belong to the caller and is
  // used for comparing and resetting.
  virtual const TKDBObject* StoredUsers() const = 0;
  // Receives a bare pointer; the container goes on owning the object.
  virtual void Queue(const TransactionDescription& transaction, TKDBObject* users) const = 0;
  virtual std::unique_ptr<TProfileListBase> MakeList() const = 0;
  // Wraps the records of a copy made above.
  virtual void AddList(TProfileListBase& list, const TKDBObject* variable, TProtoProfSource source) const = 0;
};

namespace {

// One implementation for all the profile kinds. The module accessor and the member functions for
// its variables are passed in as pointers, and the types fix which list and records go with them.
template <class Module, class List, class DefVar, class UsrVar>
class TModuleSource : public TProfileContainer::TSource {
public:
  using ModuleOf = Module& (*)();
  TModuleSource(ModuleOf module, DefVar* (Module::*cloneDef)() const, UsrVar* (Module::*usr)() const,
                UsrVar* (Module::*cloneUsr)() const)
      : FModule(module), FCloneDef(cloneDef), FUsr(usr), FCloneUsr(cloneUsr) {}
  // The module is fetched through its accessor on each call instead of being kept, so the source
  // holds no reference to it.
  std::unique_ptr<TKDBObject> CloneDefaults() const override { return std::unique_ptr<TKDBObject>((FModule().*FCloneDef)()); }
  std::unique_ptr<TKDBObject> CloneUsers() const override { return std::unique_ptr<TKDBObject>((FModule().*FCloneUsr)()); }
  const TKDBObject* StoredUsers() const override { return (FModule().*FUsr)(); }
  void Queue(const TransactionDescription& transaction, TKDBObject* users) const override {
    FModule().QueueForUpdate(transaction, {users});
  }
  std::unique_ptr<TProfileListBase> MakeList() const override { return std::make_unique<List>(); }
  void AddList(TProfileListBase& list, const TKDBObject* variable, TProtoProfSource source) const override {
    const TKDBObjectList* records = nullptr;
    // The source tells which of the two variable types the object has, so a caller must pass
    // psDefault with the defaults copy and psUser with the user copy; the casts are not checked.
    if (source == psDefault) records = ListOf(static_cast<const DefVar*>(variable));
    else records = ListOf(static_cast<const UsrVar*>(variable));
    // Valid only for a list that this source's own MakeList created.
    static_cast<List&>(list).AddList(records, source);
  }

private:
  ModuleOf FModule;
  DefVar* (Module::*FCloneDef)() const;
  UsrVar* (Module::*FUsr)() const;
  UsrVar* (Module::*FCloneUsr)() const;
};

}  // namespace

// FUser and FList are built through FSource, so the class must declare FSource ahead of them;
// members are initialised in declaration order, not in the order written here.
TProfileContainer::TProfileContainer(std::unique_ptr<TSource> source)
    : FSource(std::move(source)), FUser(FSource->CloneUsers()), FList(FSource->MakeList()) {
  Rebuild();
}

// The items wrap records in FDefaults and FUser, so they go before any member is destroyed.
TProfileContainer::~TProfileContainer() { FList->Clear(); }

// Takes fresh defaults from the module but wraps the user copy as it is, so unsaved edits to user
// profiles survive. The list is cleared first because its items still refer to the defaults being
// replaced.
void TProfileContainer::Rebuild() {
  FList->Clear();
  FDefaults = FSource->CloneDefaults();
  FSource->AddList(*FList, FDefaults.get(), psDefault);
  FSource->AddList(*FList, FUser.get(), psUser);
}

// Discards the edits by setting the user copy back to what the module stores, then rebuilds the
// list. An existing copy is assigned to, so FUser remains the same object. If the module stores no
// user variable, the copy is left as it is.
void TProfileContainer::LoadDefaults() {
  FList->Clear();  // its items wrap the records replaced here
  if (const TKDBObject* stored = FSource->StoredUsers()) {
    if (FUser) FUser->Assign(*stored);
    else FUser = FSource->CloneUsers();
  }
  Rebuild();
}

// A missing stored variable or a missing copy counts as different, even when both are missing.
bool TProfileContainer::Equals() const {
  const TKDBObject* stored = FSource->StoredUsers();
  return stored && FUser && FUser->Equals(*stored);
}

void TProfileContainer::QueueForUpdate(const TransactionDescription& transaction) {
  // Queues the whole user variable, not single profiles. Defaults are never queued.
  if (FUser) FSource->Queue(transaction, FUser.get());
}

// In this and the following constructors the pointers come in a fixed order: module accessor,
// clone of the defaults, stored user variable, clone of the user variable.
T_SIP_ProfileContainer::T_SIP_ProfileContainer()
    : TProfileContainer(std::make_unique<TModuleSource<KDB_SipProfiles::TSipProfilesModule, T_SIP_ProfileList,
                                                       KDB_SipProfiles::TDefaultSIPProfiles, KDB_SipProfiles::TUserSIPProfiles>>(
          &KDB_SipProfiles::SipProfilesModule, &KDB_SipProfiles::TSipProfilesModule::Clone_def_profiles,
          &KDB_SipProfiles::TSipProfilesModule::user_profiles, &KDB_SipProfiles::TSipProfilesModule::Clone_user_profiles)) {}

// BRI and PRI share the ISDN module and the list type; only the variables differ, so each can be
// edited and queued separately.
T_BRI_ProfileContainer::T_BRI_ProfileContainer()
    : TProfileContainer(std::make_unique<TModuleSource<KDB_Isdn::TIsdnModule, T_ISDN_ProfileList, KDB_Isdn::TBriDefPrfList,
                                                       KDB_Isdn::TBriUsrPrfList>>(
          &IsdnModule, &KDB_Isdn::TIsdnModule::Clone_BriDefPrfList, &KDB_Isdn::TIsdnModule::BriUsrPrfList,
          &KDB_Isdn::TIsdnModule::Clone_BriUsrPrfList)) {}

T_PRI_ProfileContainer::T_PRI_ProfileContainer()
    : TProfileContainer(std::make_unique<TModuleSource<KDB_Isdn::TIsdnModule, T_ISDN_ProfileList, KDB_Isdn::TPriDefPrfList,
                                                       KDB_Isdn::TPriUsrPrfList>>(
          &IsdnModule, &KDB_Isdn::TIsdnModule::Clone_PriDefPrfList, &KDB_Isdn::TIsdnModule::PriUsrPrfList,
          &KDB_Isdn::TIsdnModule::Clone_PriUsrPrfList)) {}

T_FXS_ProfileContainer::T_FXS_ProfileContainer()
    : TProfileContainer(std::make_unique<TModuleSource<KDB_Cas::TCasModule, T_FXS_ProfileList, KDB_Cas::TFxsDefPrfList,
                                                       KDB_Cas::TFxsUsrPrfList>>(
          &CasModule, &KDB_Cas::TCasModule::Clone_FxsDefPrfList, &KDB_Cas::TCasModule::FxsUsrPrfList,
          &KDB_Cas::TCasModule::Clone_FxsUsrPrfList)) {}

T_R2_ProfileContainer::T_R2_ProfileContainer()
    : TProfileContainer(std::make_unique<TModuleSource<KDB_MfR2::TMfR2Module, T_R2_ProfileList, KDB_MfR2::TR2DefPrfList,
                                                       KDB_MfR2::TR2UsrPrfList>>(
          &MfR2Module, &KDB_MfR2::TMfR2Module::Clone_R2DefPrfList, &KDB_MfR2::TMfR2Module::R2UsrPrfList,
          &KDB_MfR2::TMfR2Module::Clone_R2UsrPrfList)) {}

T_CAS_ProfileContainer::T_CAS_ProfileContainer()
    : TProfileContainer(std::make_unique<TModuleSource<KDB_Cas::TCasModule, T_CAS_ProfileList, KDB_Cas::TCasDefPrfList,
                                                       KDB_Cas::TCasUsrPrfList>>(
          &CasModule, &KDB_Cas::TCasModule::Clone_CasDefPrfList, &KDB_Cas::TCasModule::CasUsrPrfList,
          &KDB_Cas::TCasModule::Clone_CasUsrPrfList)) {}

// These factories return the base type, so a caller can hold a profile container without naming
// its concrete class.
std::unique_ptr<TProfileContainer> MakeCASProfileContainer() { return std::make_unique<T_CAS_ProfileContainer>(); }
std::unique_ptr<TProfileContainer> MakeR2ProfileContainer() { return std::make_unique<T_R2_ProfileContainer>(); }
std::unique_ptr<TProfileContainer> MakePRIProfileContainer() { return std::make_unique<T_PRI_ProfileContainer>(); }
std::unique_ptr<TProfileContainer> MakeBRIProfileContainer() { return std::make_unique<T_BRI_ProfileContainer>(); }
std::unique_ptr<TProfileContainer> MakeFXSProfileContainer() { return std::make_unique<T_FXS_ProfileContainer>(); }
std::unique_ptr<TProfileContainer> MakeSIPProfileContainer() { return std::make_unique<T_SIP_ProfileContainer>(); }

// Groups the three profile kinds used on PCM circuits. Each part keeps its own copies and is
// compared, reset and queued independently.
T_PSTN_ProfileContainer::T_PSTN_ProfileContainer()
    : FCAS(std::make_unique<T_CAS_ProfileContainer>()),
      FR2(std::make_unique<T_R2_ProfileContainer>()),
      FPRI(std::make_unique<T_PRI_ProfileContainer>()) {}

T_PSTN_ProfileContainer::~T_PSTN_ProfileContainer() = default;

bool T_PSTN_ProfileContainer::Equals() const { return FCAS->Equals() && FR2->Equals() && FPRI->Equals(); }

void T_PSTN_ProfileContainer::LoadDefaults() {
  // Only parts with edits are reset. An unchanged part keeps its list, and pointers to its items
  // stay valid, but its defaults are not refreshed either; Rebuild does that.
  for (TProfileContainer* c : std::initializer_list<TProfileContainer*>{FCAS.get(), FR2.get(), FPRI.get()})
    if (!c->Equals()) c->LoadDefaults();
}

void T_PSTN_ProfileContainer::QueueForUpdate(const TransactionDescription& transaction) {
  // Unchanged parts stay out of the transaction: after an edit to an R2 profile alone, just the R2
  // user variable is queued.
  for (TProfileContainer* c : std::initializer_list<TProfileContainer*>{FCAS.get(), FR2.get(), FPRI.get()})
    if (!c->Equals()) c->QueueForUpdate(transaction);
}

void T_PSTN_ProfileContainer::Rebuild() {
  // Runs for every part, edited or not, because the defaults may have changed in the module while
  // the user copy did not. Item pointers taken earlier are invalid afterwards.
  for (TProfileContainer* c : std::initializer_list<TProfileContainer*>{FCAS.get(), FR2.get(), FPRI.get()}) c->Rebuild();
}
