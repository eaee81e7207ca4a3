// PSTN protocols and protocol profiles by internal and display name: the program-wide protocol
// lists of the Cas, Isdn and MfR2 modules, and the profile containers windows edit. The lists hold
// copies of what they show (never the module's records, which a reload replaces) and are rebuilt
// when the modules reload after a commit.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

struct TransactionDescription;
class TKDBObject;

enum TProtoProfSource { psUser = 0, psDefault = 1 };
// Sides a protocol can run on: bit 0 the user side, bit 1 the network side.
enum TPSTNSides : unsigned { kSideUser = 1u, kSideNetwork = 2u };

struct TProtoProfItem {
  QString Name, Display;
  TProtoProfSource Source = psDefault;
  unsigned Sides = 0;       // protocols
  QString DefaultProfile;   // protocols
};

// Items by internal and display name, in the order they were added.
class TProtoProfList {
public:
  void Clear() { FItems.clear(); }
  void AddItem(const TProtoProfItem& item) { FItems.push_back(item); }
  int Count() const { return int(FItems.size()); }
  const TProtoProfItem& Item(int i) const { return FItems.at(std::size_t(i)); }
  int IndexByName(const QString& name) const;
  int IndexByDisplay(const QString& display) const;
  QString Name2Display(const QString& name) const;
  QString Display2Name(const QString& display) const;
  // The name after the one given, wrapping; the first when the name is not here; "" when empty.
  QString NextName(const QString& name) const;
  // Every display name joined with ",".
  QString aiItems() const;
  QString aiProtocols() const { return aiItems(); }
  QString aiSideProtocols(unsigned side) const;
  // The display names of the protocols that run on that side, one item each (a name may hold a
  // comma).
  QStringList SideDisplays(unsigned side) const;
  // The default profile of the protocol with that display name, else of the first protocol.
  QString DefaultProfile(const QString& display) const;
  QStringList Displays() const;
  // Profile lists: the item at i; the first item of that name or display name (null when none);
  // every display name into `strings`, which is cleared first.
  const TProtoProfItem& GetProfile(int i) const { return Item(i); }
  const TProtoProfItem* ProfileByName(const QString& name) const;
  const TProtoProfItem* ProfileByDisplayName(const QString& display) const;
  void FillProfiles(QStringList& strings) const { strings = Displays(); }

private:
  std::vector<TProtoProfItem> FItems;
};

enum TPCMCircuitKind { kCircuitT1 = 0, kCircuitE1 = 1 };
enum TPCMVoiceKind { kVoiceIsdn = 0, kVoiceCas = 1, kVoiceMFR2 = 2 };

class TPSTNProtocols {
public:
  TProtoProfList FXS, FXO, MFR2, BRI, FXSProfiles, FXOProfiles;
  // The CAS list for T1, the MFC-R2 list for E1.
  const TProtoProfList& CAS(int circuitType) const;
  const TProtoProfList& PRI(int circuitType) const;
  const TProtoProfList& CASProtocols() const { return FCASProtocols; }
  // The protocols of a PCM circuit of that type and voice type.
  const TProtoProfList& PCMProtocols(int circuitType, int voiceType) const;
  void LoadAll();
  void LoadCAS();
  void LoadMFR2();
  void LoadISDN();

private:
  TProtoProfList FCASProtocols, FPRI[2];
};

// The program's lists (filled on first use, filled again after each commit).
TPSTNProtocols& PSTNProtocols();
// Refills the lists when they exist (the modules reloaded).
void ReloadPSTNProtocols();
// Frees the lists (the connection to the system is given up).
void FreePSTNProtocols();
// The name of the first default SIP profile; "Default" when the system has none.
QString DefaultSipProfileName();

// A kind of profiles: the module's default profiles, then an editable copy of its user profiles.
class TProfileContainer {
public:
  virtual ~TProfileContainer() = default;
  const TProtoProfList& List() const { return FList; }
  void Rebuild();
  // The module's user profiles again (local edits dropped).
  virtual void LoadDefaults() = 0;
  virtual bool Equals() const = 0;
  virtual void QueueForUpdate(const TransactionDescription& transaction) = 0;
  // The editable copy of the module's user profiles (its list of records).
  virtual TKDBObject& UserProfiles() const = 0;

protected:
  virtual void AddDefaults(TProtoProfList& list) const = 0;
  virtual void AddUsers(TProtoProfList& list) const = 0;
  TProtoProfList FList;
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
  TProfileContainer& CASProfiles() const { return *FCAS; }
  TProfileContainer& R2Profiles() const { return *FR2; }
  TProfileContainer& PRIProfiles() const { return *FPRI; }
  bool Equals() const;
  void LoadDefaults();
  void QueueForUpdate(const TransactionDescription& transaction);
  void Rebuild();

private:
  std::unique_ptr<TProfileContainer> FCAS, FR2, FPRI;
};
