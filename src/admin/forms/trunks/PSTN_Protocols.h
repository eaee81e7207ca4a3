// PSTN protocols and protocol profiles by internal and display name: the program-wide protocol
// lists of the Cas, Isdn and MfR2 modules, and the profile containers windows edit.
//
// Every item wraps one record and reads and writes its Name and Display. A list never wraps the
// records a module holds, which a reload replaces: it wraps the records of its own copy of the
// module's variables (a container's user profiles are its editable copy), taken when it is
// filled and kept until it is filled again.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

struct TransactionDescription;
class TKDBObject;
class TKDBObjectList;
namespace KDB_Cas {
class TFxsProtocol;
class TFxoProtocol;
class TCasProtocol;
class TFxsProfile;
class TFxoProfile;
class TCasProfile;
}  // namespace KDB_Cas
namespace KDB_MfR2 {
class TR2Protocol;
class TR2Profile;
}  // namespace KDB_MfR2
namespace KDB_Isdn {
class TIsdnProtocol;
class TIsdnProfile;
}  // namespace KDB_Isdn
namespace KDB_SipProfiles {
class TSIPProfile;
}

enum TProtoProfSource { psUser = 0, psDefault = 1 };
// Sides a protocol can run on: bit 0 the user side, bit 1 the network side.
enum TPSTNSides : unsigned { kSideUser = 1u, kSideNetwork = 2u };

// ---- items and lists -----------------------------------------------------------------------

// A named item with a display name, from the system's defaults or the administrator's own.
class TProtoProfBase {
public:
  explicit TProtoProfBase(TProtoProfSource source) : FSource(source) {}
  virtual ~TProtoProfBase() = default;
  TProtoProfBase(const TProtoProfBase&) = delete;
  TProtoProfBase& operator=(const TProtoProfBase&) = delete;
  virtual QString GetName() const = 0;
  virtual QString GetDisplay() const = 0;
  virtual void SetName(const QString& name) = 0;
  virtual void SetDisplay(const QString& display) = 0;
  TProtoProfSource Source() const { return FSource; }

private:
  TProtoProfSource FSource;
};

// Items in the order they were added, each line showing the item's display name of that moment;
// the list owns its items.
class TProtoProfListBase {
public:
  TProtoProfListBase() = default;
  virtual ~TProtoProfListBase();
  TProtoProfListBase(const TProtoProfListBase&) = delete;
  TProtoProfListBase& operator=(const TProtoProfListBase&) = delete;
  void Clear() { FItems.clear(); }
  void AddItem(std::unique_ptr<TProtoProfBase> item);
  int Count() const { return int(FItems.size()); }
  // The line's text and its item.
  const QString& Strings(int i) const { return FItems.at(std::size_t(i)).first; }
  TProtoProfBase& Objects(int i) const { return *FItems.at(std::size_t(i)).second; }
  // The first item of exactly that name or display name; -1 when none.
  int IndexByName(const QString& name) const;
  int IndexByDisplay(const QString& display) const;
  QString Name2Display(const QString& name) const;
  QString Display2Name(const QString& display) const;
  // The name after the one given, wrapping; the first when the name is not here; "" when empty.
  QString NextName(const QString& name) const;
  // Every line joined with ",".
  QString aiItems() const;
  // The items' display names, one each (a name may hold a comma).
  QStringList Displays() const;

private:
  std::vector<std::pair<QString, std::unique_ptr<TProtoProfBase>>> FItems;
};

class TProfileBase : public TProtoProfBase {
public:
  using TProtoProfBase::TProtoProfBase;
};

class TProfileListBase : public TProtoProfListBase {
public:
  TProfileBase& GetProfile(int i) const { return static_cast<TProfileBase&>(Objects(i)); }
  TProfileBase& Profiles(int i) const { return GetProfile(i); }
  // The first profile of that name or display name; null when none.
  TProfileBase* ProfileByName(const QString& name) const;
  TProfileBase* ProfileByDisplayName(const QString& display) const;
  // Clears `strings` and adds every profile's display name.
  void FillProfiles(QStringList& strings) const { strings = Displays(); }
};

class TPSTNProtocol : public TProtoProfBase {
public:
  using TProtoProfBase::TProtoProfBase;
  virtual unsigned Sides() const = 0;
  // The internal name of the protocol's default profile.
  virtual QString DefaultProfile() const = 0;
};

class TPSTNProtocolList : public TProtoProfListBase {
public:
  TPSTNProtocol& Protocols(int i) const { return static_cast<TPSTNProtocol&>(Objects(i)); }
  QString aiProtocols() const { return aiItems(); }
  // The display names of the protocols that run on that side, joined with "," or one each.
  QString aiSideProtocols(unsigned side) const;
  QStringList SideDisplays(unsigned side) const;
  // The default profile of the protocol with that display name, else of the first protocol.
  QString DefaultProfile(const QString& display) const;
};

class TPSTNProfile : public TProfileBase {
public:
  using TProfileBase::TProfileBase;
};

class TPSTNProfileList : public TProfileListBase {};

// ---- the wrappers of the modules' records --------------------------------------------------

#define VELM_PSTN_ITEM_WRAPPER(Class, Base, Record)                 \
  class Class : public Base {                                       \
  public:                                                           \
    using WrapperBase = Base;                                       \
    Class(Record& record, TProtoProfSource source);                 \
    QString GetName() const override;                               \
    QString GetDisplay() const override;                            \
    void SetName(const QString& name) override;                     \
    void SetDisplay(const QString& display) override;               \
    Record& GetRecord() const { return FRecord; }                   \
    VELM_PSTN_PROTOCOL_MEMBERS_##Base                               \
  private:                                                          \
    Record& FRecord;                                                \
  };
#define VELM_PSTN_PROTOCOL_MEMBERS_TPSTNProtocol \
  unsigned Sides() const override;               \
  QString DefaultProfile() const override;
#define VELM_PSTN_PROTOCOL_MEMBERS_TPSTNProfile
#define VELM_PSTN_PROTOCOL_MEMBERS_TProfileBase

VELM_PSTN_ITEM_WRAPPER(T_FXS_Protocol, TPSTNProtocol, KDB_Cas::TFxsProtocol)
VELM_PSTN_ITEM_WRAPPER(T_FXO_Protocol, TPSTNProtocol, KDB_Cas::TFxoProtocol)
VELM_PSTN_ITEM_WRAPPER(T_CAS_Protocol, TPSTNProtocol, KDB_Cas::TCasProtocol)
VELM_PSTN_ITEM_WRAPPER(T_R2_Protocol, TPSTNProtocol, KDB_MfR2::TR2Protocol)
VELM_PSTN_ITEM_WRAPPER(T_ISDN_Protocol, TPSTNProtocol, KDB_Isdn::TIsdnProtocol)
VELM_PSTN_ITEM_WRAPPER(T_FXS_Profile, TPSTNProfile, KDB_Cas::TFxsProfile)
VELM_PSTN_ITEM_WRAPPER(T_FXO_Profile, TPSTNProfile, KDB_Cas::TFxoProfile)
VELM_PSTN_ITEM_WRAPPER(T_CAS_Profile, TPSTNProfile, KDB_Cas::TCasProfile)
VELM_PSTN_ITEM_WRAPPER(T_R2_Profile, TPSTNProfile, KDB_MfR2::TR2Profile)
VELM_PSTN_ITEM_WRAPPER(T_ISDN_Profile, TPSTNProfile, KDB_Isdn::TIsdnProfile)
VELM_PSTN_ITEM_WRAPPER(T_SIP_Profile, TProfileBase, KDB_SipProfiles::TSIPProfile)

#undef VELM_PSTN_ITEM_WRAPPER
#undef VELM_PSTN_PROTOCOL_MEMBERS_TPSTNProtocol
#undef VELM_PSTN_PROTOCOL_MEMBERS_TPSTNProfile
#undef VELM_PSTN_PROTOCOL_MEMBERS_TProfileBase

// Typed lists: AddList wraps every record of a module record list, in order.
#define VELM_PSTN_TYPED_LIST(Class, Base) \
  class Class : public Base {             \
  public:                                 \
    void AddList(const TKDBObjectList* records, TProtoProfSource source); \
  };
VELM_PSTN_TYPED_LIST(T_FXS_ProtocolList, TPSTNProtocolList)
VELM_PSTN_TYPED_LIST(T_FXO_ProtocolList, TPSTNProtocolList)
VELM_PSTN_TYPED_LIST(T_CAS_ProtocolList, TPSTNProtocolList)
VELM_PSTN_TYPED_LIST(T_R2_ProtocolList, TPSTNProtocolList)
VELM_PSTN_TYPED_LIST(T_FXS_ProfileList, TPSTNProfileList)
VELM_PSTN_TYPED_LIST(T_FXO_ProfileList, TPSTNProfileList)
VELM_PSTN_TYPED_LIST(T_CAS_ProfileList, TPSTNProfileList)
VELM_PSTN_TYPED_LIST(T_R2_ProfileList, TPSTNProfileList)
VELM_PSTN_TYPED_LIST(T_ISDN_ProfileList, TPSTNProfileList)
VELM_PSTN_TYPED_LIST(T_SIP_ProfileList, TProfileListBase)
#undef VELM_PSTN_TYPED_LIST

// The ISDN protocols of one medium: AddList takes only the records of that medium.
enum TISDNMediaKind { kMediaT1 = 0, kMediaE1 = 1, kMediaBRI = 2 };
class T_ISDN_ProtocolList : public TPSTNProtocolList {
public:
  void AddList(const TKDBObjectList* records, TProtoProfSource source, int media);
};

// ---- the protocols -------------------------------------------------------------------------

enum TPCMCircuitKind { kCircuitT1 = 0, kCircuitE1 = 1 };
enum TPCMVoiceKind { kVoiceIsdn = 0, kVoiceCas = 1, kVoiceMFR2 = 2 };

class TPSTNProtocols {
public:
  TPSTNProtocols();
  ~TPSTNProtocols();
  TPSTNProtocols(const TPSTNProtocols&) = delete;
  TPSTNProtocols& operator=(const TPSTNProtocols&) = delete;
  T_FXS_ProtocolList FXS;
  T_FXO_ProtocolList FXO;
  T_R2_ProtocolList MFR2;
  T_ISDN_ProtocolList BRI;
  T_FXS_ProfileList FXSProfiles;
  T_FXO_ProfileList FXOProfiles;
  // The CAS list for T1, the MFC-R2 list for E1.
  const TPSTNProtocolList& CAS(int circuitType) const;
  const TPSTNProtocolList& PRI(int circuitType) const;
  const TPSTNProtocolList& CASProtocols() const { return FCASProtocols; }
  // The protocols of a PCM circuit of that type and voice type.
  const TPSTNProtocolList& PCMProtocols(int circuitType, int voiceType) const;
  void LoadAll();
  void LoadCAS();
  void LoadMFR2();
  void LoadISDN();

private:
  T_CAS_ProtocolList FCASProtocols;
  T_ISDN_ProtocolList FPRI[2];
  // The copies of the modules' variables the lists wrap.
  std::vector<std::unique_ptr<TKDBObject>> FCasCopies, FMFR2Copies, FISDNCopies;
};

// The program's lists (filled on first use, filled again after each commit).
TPSTNProtocols& PSTNProtocols();
// Refills the lists when they exist (the modules reloaded).
void ReloadPSTNProtocols();
// Frees the lists (the connection to the system is given up).
void FreePSTNProtocols();
// The name of the first default SIP profile; "Default" when the system has none.
QString DefaultSipProfileName();

// ---- profile containers --------------------------------------------------------------------

// A kind of profiles: the module's default profiles, then an editable copy of its user profiles.
class TProfileContainer {
public:
  virtual ~TProfileContainer();
  TProfileContainer(const TProfileContainer&) = delete;
  TProfileContainer& operator=(const TProfileContainer&) = delete;
  const TProfileListBase& List() const { return *FList; }
  // The list again: the module's current defaults, then the user profiles as edited.
  void Rebuild();
  // The module's user profiles again (local edits dropped).
  void LoadDefaults();
  // Whether the module's user profiles equal the edited copy.
  bool Equals() const;
  // Queues the edited user profiles alone.
  void QueueForUpdate(const TransactionDescription& transaction);
  // The editable copy of the module's user profiles (its list of records).
  TKDBObject& UserProfiles() const { return *FUser; }

  // The module variables of one kind of profiles.
  class TSource;

protected:
  explicit TProfileContainer(std::unique_ptr<TSource> source);

private:
  std::unique_ptr<TSource> FSource;
  std::unique_ptr<TKDBObject> FUser, FDefaults;
  std::unique_ptr<TProfileListBase> FList;
};

class T_SIP_ProfileContainer : public TProfileContainer {
public:
  T_SIP_ProfileContainer();
};
class T_BRI_ProfileContainer : public TProfileContainer {
public:
  T_BRI_ProfileContainer();
};
class T_PRI_ProfileContainer : public TProfileContainer {
public:
  T_PRI_ProfileContainer();
};
class T_FXS_ProfileContainer : public TProfileContainer {
public:
  T_FXS_ProfileContainer();
};
class T_R2_ProfileContainer : public TProfileContainer {
public:
  T_R2_ProfileContainer();
};
class T_CAS_ProfileContainer : public TProfileContainer {
public:
  T_CAS_ProfileContainer();
};

std::unique_ptr<TProfileContainer> MakeCASProfileContainer();
std::unique_ptr<TProfileContainer> MakeR2ProfileContainer();
std::unique_ptr<TProfileContainer> MakePRIProfileContainer();
std::unique_ptr<TProfileContainer> MakeBRIProfileContainer();
std::unique_ptr<TProfileContainer> MakeFXSProfileContainer();
std::unique_ptr<TProfileContainer> MakeSIPProfileContainer();

// The PCM window's profiles: CAS, MFC-R2 and PRI.
class T_PSTN_ProfileContainer {
public:
  T_PSTN_ProfileContainer();
  ~T_PSTN_ProfileContainer();
  T_CAS_ProfileContainer& CASProfiles() const { return *FCAS; }
  T_R2_ProfileContainer& R2Profiles() const { return *FR2; }
  T_PRI_ProfileContainer& PRIProfiles() const { return *FPRI; }
  bool Equals() const;
  void LoadDefaults();
  void QueueForUpdate(const TransactionDescription& transaction);
  void Rebuild();

private:
  std::unique_ptr<T_CAS_ProfileContainer> FCAS;
  std::unique_ptr<T_R2_ProfileContainer> FR2;
  std::unique_ptr<T_PRI_ProfileContainer> FPRI;
};
