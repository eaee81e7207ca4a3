#include "PSTN_Protocols.h"

#include "ConfigurationModules.h"
#include "KDBMirror_Cas.h"
#include "KDBMirror_Isdn.h"
#include "KDBMirror_MfR2.h"
#include "KDBMirror_SipProfiles.h"
#include "SipProfiles.h"
#include "kdb/KDBUtils.h"

#include <functional>

// ---- lists ---------------------------------------------------------------------------------

int TProtoProfList::IndexByName(const QString& name) const {
  for (std::size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].Name == name) return int(i);
  return -1;
}

int TProtoProfList::IndexByDisplay(const QString& display) const {
  for (std::size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].Display == display) return int(i);
  return -1;
}

QString TProtoProfList::Name2Display(const QString& name) const {
  const int i = IndexByName(name);
  return i < 0 ? QString() : FItems[std::size_t(i)].Display;
}

QString TProtoProfList::Display2Name(const QString& display) const {
  const int i = IndexByDisplay(display);
  return i < 0 ? QString() : FItems[std::size_t(i)].Name;
}

QString TProtoProfList::NextName(const QString& name) const {
  if (FItems.empty()) return QString();
  const int i = IndexByName(name);
  return FItems[i < 0 ? 0 : std::size_t(i + 1) % FItems.size()].Name;
}

const TProtoProfItem* TProtoProfList::ProfileByName(const QString& name) const {
  const int i = IndexByName(name);
  return i < 0 ? nullptr : &FItems[std::size_t(i)];
}

const TProtoProfItem* TProtoProfList::ProfileByDisplayName(const QString& display) const {
  const int i = IndexByDisplay(display);
  return i < 0 ? nullptr : &FItems[std::size_t(i)];
}

QStringList TProtoProfList::Displays() const {
  QStringList out;
  for (const TProtoProfItem& i : FItems) out << i.Display;
  return out;
}

QString TProtoProfList::aiItems() const { return Displays().join(QLatin1Char(',')); }

QStringList TProtoProfList::SideDisplays(unsigned side) const {
  QStringList out;
  for (const TProtoProfItem& i : FItems)
    if (i.Sides & side) out << i.Display;
  return out;
}

QString TProtoProfList::aiSideProtocols(unsigned side) const { return SideDisplays(side).join(QLatin1Char(',')); }

QString TProtoProfList::DefaultProfile(const QString& display) const {
  if (FItems.empty()) return QString();
  const int i = IndexByDisplay(display);
  return FItems[i < 0 ? 0 : std::size_t(i)].DefaultProfile;
}

// ---- the protocols -------------------------------------------------------------------------

namespace {

template <class Rec>
TProtoProfItem ProtocolItem(const Rec& r, TProtoProfSource source, unsigned sides) {
  return {r.Name, r.Display, source, sides, r.DefaultProfile};
}

template <class Rec>
TProtoProfItem ProfileItem(const Rec& r, TProtoProfSource source) {
  return {r.Name, r.Display, source, 0, QString()};
}

unsigned FsmSides(const QString& usr, const QString& net) {
  return (usr.isEmpty() ? 0u : kSideUser) | (net.isEmpty() ? 0u : kSideNetwork);
}

// The record list of a module list variable (the SIP profile variables name it in lower case).
template <class Var>
auto* ListOf(const Var* v) {
  return v->List;
}
auto* ListOf(const KDB_SipProfiles::TDefaultSIPProfiles* v) { return v->list; }
auto* ListOf(const KDB_SipProfiles::TUserSIPProfiles* v) { return v->list; }

// Every record of a module list variable (absent variable: none), in order.
template <class Var, class F>
void EachRecord(const Var* variable, F f) {
  auto* list = variable ? ListOf(variable) : nullptr;
  if (!list) return;
  for (int i = 0; i < list->Count(); ++i) f(*list->GetItem(i));
}

std::unique_ptr<TPSTNProtocols>& protocols() {
  static std::unique_ptr<TPSTNProtocols> p;
  return p;
}

}  // namespace

const TProtoProfList& TPSTNProtocols::CAS(int circuitType) const {
  if (circuitType == kCircuitT1) return FCASProtocols;
  if (circuitType == kCircuitE1) return MFR2;
  KDBAssertFailed("Unknown circuit type");
}

const TProtoProfList& TPSTNProtocols::PRI(int circuitType) const {
  KDBAssert(circuitType == kCircuitT1 || circuitType == kCircuitE1, "Unknown circuit type");
  return FPRI[circuitType];
}

const TProtoProfList& TPSTNProtocols::PCMProtocols(int circuitType, int voiceType) const {
  switch (voiceType) {
    case kVoiceIsdn: return PRI(circuitType);
    case kVoiceCas: return FCASProtocols;
    case kVoiceMFR2: return MFR2;
    default: KDBAssertFailed("Unknown voice type");
  }
}

void TPSTNProtocols::LoadCAS() {
  using namespace KDB_Cas;
  TCasModule& m = CasModule();
  for (TProtoProfList* l : {&FXS, &FXO, &FCASProtocols, &FXSProfiles, &FXOProfiles}) l->Clear();
  EachRecord(m.FxsDefProtList(), [&](const TFxsProtocol& r) { FXS.AddItem(ProtocolItem(r, psDefault, kSideUser)); });
  EachRecord(m.FxsUsrProtList(), [&](const TFxsProtocol& r) { FXS.AddItem(ProtocolItem(r, psUser, kSideUser)); });
  EachRecord(m.FxoDefProtList(), [&](const TFxoProtocol& r) { FXO.AddItem(ProtocolItem(r, psDefault, kSideNetwork)); });
  EachRecord(m.FxoUsrProtList(), [&](const TFxoProtocol& r) { FXO.AddItem(ProtocolItem(r, psUser, kSideNetwork)); });
  EachRecord(m.CasDefProtList(), [&](const TCasProtocol& r) {
    FCASProtocols.AddItem(ProtocolItem(r, psDefault, FsmSides(r.UsrFsm, r.NetFsm)));
  });
  EachRecord(m.CasUsrProtList(), [&](const TCasProtocol& r) {
    FCASProtocols.AddItem(ProtocolItem(r, psUser, FsmSides(r.UsrFsm, r.NetFsm)));
  });
  EachRecord(m.FxsDefPrfList(), [&](const TFxsProfile& r) { FXSProfiles.AddItem(ProfileItem(r, psDefault)); });
  EachRecord(m.FxsUsrPrfList(), [&](const TFxsProfile& r) { FXSProfiles.AddItem(ProfileItem(r, psUser)); });
  EachRecord(m.FxoDefPrfList(), [&](const TFxoProfile& r) { FXOProfiles.AddItem(ProfileItem(r, psDefault)); });
  EachRecord(m.FxoUsrPrfList(), [&](const TFxoProfile& r) { FXOProfiles.AddItem(ProfileItem(r, psUser)); });
}

void TPSTNProtocols::LoadMFR2() {
  using namespace KDB_MfR2;
  TMfR2Module& m = MfR2Module();
  MFR2.Clear();
  EachRecord(m.MFR2DefProtList(), [&](const TR2Protocol& r) {
    MFR2.AddItem(ProtocolItem(r, psDefault, FsmSides(r.UsrFsm, r.NetFsm)));
  });
  EachRecord(m.MFR2UsrProtList(), [&](const TR2Protocol& r) {
    MFR2.AddItem(ProtocolItem(r, psUser, FsmSides(r.UsrFsm, r.NetFsm)));
  });
}

void TPSTNProtocols::LoadISDN() {
  using namespace KDB_Isdn;
  TIsdnModule& m = IsdnModule();
  const unsigned both = kSideUser | kSideNetwork;
  auto fill = [&](TProtoProfList& l, const auto* def, const auto* usr, TIsdnMedia media) {
    l.Clear();
    EachRecord(def, [&](const TIsdnProtocol& r) {
      if (r.Media == media) l.AddItem(ProtocolItem(r, psDefault, both));
    });
    EachRecord(usr, [&](const TIsdnProtocol& r) {
      if (r.Media == media) l.AddItem(ProtocolItem(r, psUser, both));
    });
  };
  fill(FPRI[kCircuitT1], m.PriDefProtList(), m.PriUsrProtList(), TIsdnMedia::IMEDIA_T1);
  fill(FPRI[kCircuitE1], m.PriDefProtList(), m.PriUsrProtList(), TIsdnMedia::IMEDIA_E1);
  fill(BRI, m.BriDefProtList(), m.BriUsrProtList(), TIsdnMedia::IMEDIA_BRI);
}

void TPSTNProtocols::LoadAll() {
  LoadCAS();
  LoadMFR2();
  LoadISDN();
}

TPSTNProtocols& PSTNProtocols() {
  if (!protocols()) {
    protocols() = std::make_unique<TPSTNProtocols>();
    protocols()->LoadAll();
  }
  return *protocols();
}

void ReloadPSTNProtocols() {
  if (protocols()) protocols()->LoadAll();
}

void FreePSTNProtocols() { protocols().reset(); }

QString DefaultSipProfileName() {
  const auto* def = KDB_SipProfiles::SipProfilesModule().def_profiles();
  if (def && def->list && def->list->Count() > 0) return def->list->GetItem(0)->Name;
  return QStringLiteral("Default");
}

// ---- profile containers --------------------------------------------------------------------

void TProfileContainer::Rebuild() {
  FList.Clear();
  AddDefaults(FList);
  AddUsers(FList);
}

namespace {

// Profiles of one module variable pair: the defaults as stored, the user profiles as edited.
template <class Module, class Rec, class DefVar, class UsrVar>
class TModuleProfiles : public TProfileContainer {
public:
  using ModuleOf = Module& (*)();
  TModuleProfiles(ModuleOf module, DefVar* (Module::*def)() const, UsrVar* (Module::*usr)() const,
                  UsrVar* (Module::*clone)() const)
      : FModule(module), FDef(def), FUsr(usr), FClone(clone), FUser((FModule().*FClone)()) {
    Rebuild();
  }
  void LoadDefaults() override {
    if (const UsrVar* stored = (FModule().*FUsr)()) FUser->Assign(*stored);
    Rebuild();
  }
  bool Equals() const override {
    const UsrVar* stored = (FModule().*FUsr)();
    return stored && FUser->Equals(*stored);
  }
  void QueueForUpdate(const TransactionDescription& transaction) override {
    FModule().QueueForUpdate(transaction, {FUser.get()});
  }
  TKDBObject& UserProfiles() const override { return *FUser; }

protected:
  void AddDefaults(TProtoProfList& list) const override {
    EachRecord((FModule().*FDef)(), [&](const Rec& r) { list.AddItem(ProfileItem(r, psDefault)); });
  }
  void AddUsers(TProtoProfList& list) const override {
    EachRecord(FUser.get(), [&](const Rec& r) { list.AddItem(ProfileItem(r, psUser)); });
  }

private:
  ModuleOf FModule;
  DefVar* (Module::*FDef)() const;
  UsrVar* (Module::*FUsr)() const;
  UsrVar* (Module::*FClone)() const;
  std::unique_ptr<UsrVar> FUser;
};

}  // namespace

std::unique_ptr<TProfileContainer> MakeCASProfileContainer() {
  using namespace KDB_Cas;
  return std::make_unique<TModuleProfiles<TCasModule, TCasProfile, TCasDefPrfList, TCasUsrPrfList>>(
      &CasModule, &TCasModule::CasDefPrfList, &TCasModule::CasUsrPrfList, &TCasModule::Clone_CasUsrPrfList);
}

std::unique_ptr<TProfileContainer> MakeR2ProfileContainer() {
  using namespace KDB_MfR2;
  return std::make_unique<TModuleProfiles<TMfR2Module, TR2Profile, TR2DefPrfList, TR2UsrPrfList>>(
      &MfR2Module, &TMfR2Module::R2DefPrfList, &TMfR2Module::R2UsrPrfList, &TMfR2Module::Clone_R2UsrPrfList);
}

std::unique_ptr<TProfileContainer> MakePRIProfileContainer() {
  using namespace KDB_Isdn;
  return std::make_unique<TModuleProfiles<TIsdnModule, TIsdnProfile, TPriDefPrfList, TPriUsrPrfList>>(
      &IsdnModule, &TIsdnModule::PriDefPrfList, &TIsdnModule::PriUsrPrfList, &TIsdnModule::Clone_PriUsrPrfList);
}

std::unique_ptr<TProfileContainer> MakeBRIProfileContainer() {
  using namespace KDB_Isdn;
  return std::make_unique<TModuleProfiles<TIsdnModule, TIsdnProfile, TBriDefPrfList, TBriUsrPrfList>>(
      &IsdnModule, &TIsdnModule::BriDefPrfList, &TIsdnModule::BriUsrPrfList, &TIsdnModule::Clone_BriUsrPrfList);
}

std::unique_ptr<TProfileContainer> MakeFXSProfileContainer() {
  using namespace KDB_Cas;
  return std::make_unique<TModuleProfiles<TCasModule, TFxsProfile, TFxsDefPrfList, TFxsUsrPrfList>>(
      &CasModule, &TCasModule::FxsDefPrfList, &TCasModule::FxsUsrPrfList, &TCasModule::Clone_FxsUsrPrfList);
}

std::unique_ptr<TProfileContainer> MakeSIPProfileContainer() {
  using namespace KDB_SipProfiles;
  return std::make_unique<TModuleProfiles<TSipProfilesModule, TSIPProfile, TDefaultSIPProfiles, TUserSIPProfiles>>(
      &SipProfilesModule, &TSipProfilesModule::def_profiles, &TSipProfilesModule::user_profiles,
      &TSipProfilesModule::Clone_user_profiles);
}

T_PSTN_ProfileContainer::T_PSTN_ProfileContainer()
    : FCAS(MakeCASProfileContainer()), FR2(MakeR2ProfileContainer()), FPRI(MakePRIProfileContainer()) {}

bool T_PSTN_ProfileContainer::Equals() const { return FCAS->Equals() && FR2->Equals() && FPRI->Equals(); }

void T_PSTN_ProfileContainer::LoadDefaults() {
  for (TProfileContainer* c : {FCAS.get(), FR2.get(), FPRI.get()})
    if (!c->Equals()) c->LoadDefaults();
}

void T_PSTN_ProfileContainer::QueueForUpdate(const TransactionDescription& transaction) {
  for (TProfileContainer* c : {FCAS.get(), FR2.get(), FPRI.get()})
    if (!c->Equals()) c->QueueForUpdate(transaction);
}

void T_PSTN_ProfileContainer::Rebuild() {
  for (TProfileContainer* c : {FCAS.get(), FR2.get(), FPRI.get()}) c->Rebuild();
}
