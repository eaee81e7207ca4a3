// The device plug-in boundary: the interfaces VelmAdmin and the plug-ins implement for each
// other, the value types that cross, and the two entry points of a plug-in library.
//
// Rules of the boundary:
// - Interfaces are abstract classes whose virtual operations stand in the fixed slot order
//   below (slots 0-2 are the root's query, add-reference and release); plug-ins built
//   separately depend on this order, so operations are only ever appended.
// - No object counts references: AddRef and Release answer -1; owners free their objects.
// - 8-bit texts are Windows-1252. A text returned across the boundary is a cell allocated by
//   the returning side (DLLStrSet); the receiver copies it and hands it back to the
//   returner's FreeStr. A text passed as an argument is borrowed.
// - Values that carried addresses in 32 bits (message parameters and outputs, profile
//   handles) are pointer-sized.
// - No exception crosses: every operation of either side catches what its work raises.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstring>

// QObject is used by pointer alone in this header, so a forward declaration is enough and the
// frame operations need no further Qt include here.
class QObject;

// ---- identifiers ----

struct TGUID {
  std::uint32_t d1;
  std::uint16_t d2, d3;
  std::uint8_t d4[8];
  // The byte comparison works because 4 + 2 + 2 + 8 bytes fill the 16-byte struct without padding.
  // A changed field that brought padding in would compare indeterminate bytes, and two equal
  // identifiers could then differ.
  friend bool operator==(const TGUID& a, const TGUID& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
};

inline constexpr std::int32_t DP_S_OK = 0;
// 0x80004002 does not fit a signed 32-bit number, so the cast wraps it to -2147467262. The code is
// therefore negative while DP_S_OK is 0, which lets a caller tell failure by sign.
inline constexpr std::int32_t DP_E_NOINTERFACE = static_cast<std::int32_t>(0x80004002u);

// ---- value types ----

using PAnsiString = char*;         // a cell holding one zero-terminated Windows-1252 text
using PUnicodeString = char16_t*;  // a cell holding one zero-terminated UTF-16 text

#pragma pack(push, 1)
// Length-prefixed 8-bit text of at most 31 characters.
struct TdpNameString {
  // The length rules, not a terminator: a text of 31 characters fills the array and leaves no room
  // for a closing zero. Code that reads text as a C string would run past the end in that case.
  std::uint8_t length = 0;
  char text[31] = {};
};

struct TdpMACAddress {
  std::uint8_t mac[6] = {};
};

// The server's 20-byte address record: version 0 none, 4, 6.
struct TdpIPAddressRec {
  // The version tells which union member holds the address: ip4 for 4, ip6 for 6. With 0 neither
  // is meaningful, so test it before reading the address.
  std::int32_t version = 0;
  union {
    std::uint32_t ip4;
    std::uint8_t ip6[16];
  };
  // The constructor initialises the 16-byte member because it covers the whole union. Starting
  // with ip4 would set 4 bytes and leave the other 12 indeterminate, which matters when the record
  // is copied or compared as raw bytes.
  TdpIPAddressRec() : ip6{} {}
};

// The server's fixed list of profile options: 9 entries and the number in use.
struct TSIPDeviceProfileOptionRec {
  // Neither the entries nor len has an initialiser, so a plain local record starts with
  // indeterminate content. Set len before handing the record on, keep it within 0 to 9, and read
  // only entries below it.
  struct Entry {
    std::int32_t tag;
    std::int32_t value;
  } list[9];
  std::int32_t len;
};
#pragma pack(pop)
// These sizes hold because of the packing above: 1 + 31 = 32, 4 + 16 = 20 and 9 * 8 + 4 = 76. A
// changed field stops the build here instead of silently shifting data between a host and a
// plug-in compiled apart.
static_assert(sizeof(TdpNameString) == 32);
static_assert(sizeof(TdpIPAddressRec) == 20);
static_assert(sizeof(TSIPDeviceProfileOptionRec) == 76);

// The fixed one-byte type and the written-out numbers are part of the boundary. Renumbering a
// value would change its meaning for a plug-in built earlier, so a new protocol needs a new
// number.
enum TdpProtocolType : std::uint8_t { ptNotSet = 0, ptAnalog = 1, ptSIP = 2, ptClientUI = 3, ptDebug = 4 };
enum TdpDeviceDisplayType : std::uint8_t { devdtNone = 0, devdtDigitsOnly = 1, devdtAlphanum = 2 };
// The numbers rise with the severity, from no conflict to error, so the worse of two results is
// the larger one. A level inserted between them would renumber those that follow.
enum TConflictLevel : std::uint8_t { clvNone = 0, clvWarning = 1, clvError = 2 };
enum TConflictKind : std::uint8_t { ckdLogical = 0, ckdUserInput = 1 };
enum TConfigFileOperation : std::uint8_t { cfoUpload = 0, cfoRemove = 1 };

// These are bit positions, not masks. Or-ing the names directly gives wrong sets: pffReadOnly |
// pffRange is 1 | 2 = 3, which is the position of pffDebug.
enum TPluginFrameFlag : std::uint8_t {
  pffCreating = 0,
  pffReadOnly = 1,
  pffRange = 2,
  pffDebug = 3,
  // The reserved names run on from 4 to 15, so the list covers all 16 bits of TPluginFrameFlags. A
  // position beyond 15 would be lost when PluginFrameFlag narrows its result.
  pffReserved4, pffReserved5, pffReserved6, pffReserved7, pffReserved8, pffReserved9,
  pffReservedA, pffReservedB, pffReservedC, pffReservedD, pffReservedE, pffReservedF
};
using TPluginFrameFlags = std::uint16_t;  // bit n = flag n
// Turns a position into its mask: pffRange is 2, so 1 << 2 gives 4. A frame that is being created
// and shows a range gets 1 | 4 = 5. The shift works in unsigned int, hence the cast back to 16
// bits.
constexpr TPluginFrameFlags PluginFrameFlag(TPluginFrameFlag f) { return TPluginFrameFlags(1u << f); }

// A configuration file the host writes (cfoUpload) or removes (cfoRemove) in the provisioning
// area; the file name uses "/" between folders.
struct TConfigFile {
  QString FileName;
  // An entry made without naming an operation is an upload, so code that wants a file removed has
  // to set cfoRemove itself.
  TConfigFileOperation Operation = cfoUpload;
  QString Content;
};
using TConfigFileArray = QList<TConfigFile>;
using TFileNamesArray = QStringList;

using TProfileHandle = std::uintptr_t;  // chosen by the module; 0 = none

// A list a servant answers (IP addresses, provisioning files, network nodes): owned by the
// host, copied by the plug-in, never freed by it. Each text has its attached number (an
// address's SIP port, a node's member id; 0 where the list has none).
struct TDPStringList {
  // The two lists run in parallel: Strings[i] belongs to Numbers[i]. Both are public, so code that
  // touches one directly must change the other in the same way, or later numbers attach to the
  // wrong text. Add and Clear keep them in step.
  QStringList Strings;
  QList<std::int64_t> Numbers;
  void Clear() {
    Strings.clear();
    Numbers.clear();
  }
  void Add(const QString& text, std::int64_t number = 0) {
    Strings.append(text);
    Numbers.append(number);
  }
};

// Name is a bare pointer and the struct has no destructor. Copying an entry, or the array holding
// it, copies the pointer and not the text, and removing an entry releases nothing. Whoever
// disposes the cell must do so once, however many copies exist.
struct TdpLocationStruct {
  std::int64_t ID = 0;
  PAnsiString Name = nullptr;
};
using TdpLocationStructArray = QList<TdpLocationStruct>;

// ---- option list and change list (compiled into both sides) ----

enum TSIPDevice_Profile_Option_Tag : std::int32_t {
  // The numbers travel in TSIPDeviceProfileOptionRec as plain 32-bit tags, so they have to stay
  // fixed. Zero marks an entry whose tag has not been chosen yet, as AddOption without arguments
  // creates it.
  POT_Invalid = 0,
  POT_DistinctiveRingtones_Internal = 1,
  POT_DistinctiveRingtones_External = 2,
  POT_DistinctiveRingtones_Group = 3,
  POT_DistinctiveRingtones_Trasferred = 4,
  POT_displayToFrom = 5,
  POT_SilenceSuppression = 6,
  POT_AutoAnswerIntercomCalls = 7,
  POT_AutoAnswerType = 8,
};

struct TDPOptionValue {
  TSIPDevice_Profile_Option_Tag Tag = POT_Invalid;
  std::int32_t Value = 0;
};

// A growable list of tag and value pairs, with conversions to and from the fixed record. Its
// operations hand out pointers into the list's own storage, so a pointer from Items or AddOption
// may dangle after the next append or delete. Duplicate tags are possible because AddOption does
// not look for an existing one.
class TDPOptionList {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  // The index must lie in 0 to Count() - 1, as nothing here tests it. The non-const access first
  // separates the list from copies that share its data, so a write through the pointer changes
  // this list alone.
  TDPOptionValue* Items(int index) { return &items_[index]; }
  const TDPOptionValue* Items(int index) const { return &items_[index]; }
  // Appends a blank entry, POT_Invalid with value 0, for the caller to fill through the returned
  // pointer. Do that before adding another entry.
  TDPOptionValue* AddOption() { return AddOption(POT_Invalid, 0); }
  TDPOptionValue* AddOption(TSIPDevice_Profile_Option_Tag tag, std::int32_t value) {
    items_.append({tag, value});
    return &items_.last();
  }
  void AddOption(const TDPOptionValue& v) { items_.append(v); }
  // The entries behind the deleted one move down by one index, so a loop that deletes while
  // walking should run from the last index to the first.
  void Delete(int index) { items_.removeAt(index); }
  void Clear() { items_.clear(); }
  TDPOptionValue* FindByTag(TSIPDevice_Profile_Option_Tag tag);
  TDPOptionValue* GetOrCreate(TSIPDevice_Profile_Option_Tag tag, std::int32_t def);
  // The assignment shares the data at first and splits it on the first write to either list.
  // Pointers taken earlier from this list do not refer to the new content.
  void Assign(const TDPOptionList& source) { items_ = source.items_; }
  bool Equals(const TDPOptionList& other) const;
  void FromStructure(const TSIPDeviceProfileOptionRec& rec);
  // The record has room for 9 entries, while the list itself sets no limit. Keep that difference
  // in mind when adding options that have to travel in a record.
  void ToStructure(TSIPDeviceProfileOptionRec& rec) const;

 private:
  QList<TDPOptionValue> items_;
};

enum TVelmConfigParameter : std::int32_t {
  velmcpUndefined = 0,
  velmcpVM = 1,
  velmcpParkServer = 2,
  velmcpPageServer = 3,
  velmcpIP = 4,
  velmcpPMapIP = 5,
  velmcpPMapSIPPort = 6,
  velmcpPMapNetworkId = 7,
  velmcpRedundantNode = 8,
};

// Old and new values are kept as texts whatever the parameter is, so ports and ids share one form
// with addresses. The braced append in TVelmConfigChangeList::Add relies on the order of these
// four members.
struct TVelmConfigChangedValue {
  TVelmConfigParameter Parameter = velmcpUndefined;
  QString OldValue;
  QString NewValue;
  std::uint32_t Data = 0;
};

class TVelmConfigChangeList {
 public:
  // Each call appends, even when the parameter is already listed, so several changes of one
  // parameter stay as separate entries in the order they were reported.
  void Add(TVelmConfigParameter p, const QString& oldValue, const QString& newValue, std::uint32_t data) {
    items_.append({p, oldValue, newValue, data});
  }
  int Count() const { return static_cast<int>(items_.size()); }
  // The pointer leads into the list's storage and may dangle after the next Add. The index must be
  // below Count().
  const TVelmConfigChangedValue* Items(int index) const { return &items_[index]; }
  const TVelmConfigChangedValue* GetItemByParameter(TVelmConfigParameter p) const;

 private:
  QList<TVelmConfigChangedValue> items_;
};

// ---- interfaces, in slot order ----

class IInterface {
 public:
  virtual std::int32_t QueryInterface(const TGUID& iid, void** obj) = 0;  // 0
  virtual std::int32_t AddRef() = 0;                                     // 1
  virtual std::int32_t Release() = 0;                                    // 2

 protected:
  // The destructor is protected and not virtual on purpose of the slot table: a virtual one would
  // take slots of its own and shift every operation behind it. It also makes deleting through an
  // interface pointer a compile error, so objects are freed by their owner through the concrete
  // type.
  ~IInterface() = default;
};

class IBaseInterface : public IInterface {
 public:
  // The caller passes the address of its pointer, which lets the disposing side clear it as
  // DLLStrFree does. The two overloads have separate slots, so the cell's character type decides
  // which one is called.
  virtual void FreeStr(PAnsiString* s) = 0;     // 3
  virtual void FreeStr(PUnicodeString* s) = 0;  // 4

 protected:
  ~IBaseInterface() = default;
};

class IPluginManager : public IBaseInterface {
 public:
  // The meaning of params and output depends on the message number and no type checks it. Either
  // may carry an address cast to an integer, so both sides must agree on each message.
  virtual bool PerformMessage(std::uint32_t message, std::uintptr_t params, std::uintptr_t* output) = 0;  // 5

 protected:
  ~IPluginManager() = default;
};

class IPlugin : public IBaseInterface {
 public:
  virtual bool Initialize(IPluginManager* manager) = 0;                                                   // 5
  virtual void Finalize() = 0;                                                                            // 6
  // This operation has the signature of IPluginManager::PerformMessage but stands in slot 7
  // instead of 5. The two interfaces are not interchangeable, and a pointer cast between them
  // would call Initialize.
  virtual bool PerformMessage(std::uint32_t message, std::uintptr_t params, std::uintptr_t* output) = 0;  // 7
  virtual PAnsiString getDescription() = 0;                                                               // 8
  virtual bool getInitialized() = 0;                                                                      // 9
  virtual IPluginManager* getManager() = 0;                                                               // 10
  virtual PAnsiString getPluginID() = 0;                                                                  // 11
  virtual PAnsiString getPluginType() = 0;                                                                // 12

 protected:
  ~IPlugin() = default;
};

// Plug-in, module and frame interfaces name each other in their signatures, so these declarations
// have to come before the first of them.
class IDevicePluginModule;
class IDeviceProfile;
class IDevice;

class IDevicePlugin : public IPlugin {
 public:
  virtual std::int32_t getModulesCount() = 0;                  // 13
  virtual IDevicePluginModule* getModule(std::int32_t index) = 0;  // 14

 protected:
  ~IDevicePlugin() = default;
};

class IDevicePluginServant : public IBaseInterface {
 public:
  virtual bool PerformMessage(std::uint32_t message, std::uintptr_t params, std::uintptr_t* output) = 0;  // 5

 protected:
  ~IDevicePluginServant() = default;
};

// A frame container is also a servant: it keeps slot 5 and adds its own behind it. It can
// therefore be passed wherever an IDevicePluginServant is expected, without a query.
class IPluginFrameContainer : public IDevicePluginServant {
 public:
  virtual void SetModified(bool modified) = 0;                                              // 6
  // The message is borrowed for the duration of the call, so an implementation that shows it later
  // has to copy it.
  virtual void SetConflict(TConflictLevel level, TConflictKind kind, const char* message) = 0;  // 7

 protected:
  ~IPluginFrameContainer() = default;
};

// Getters and setters stand in the same order, 27 of each, so the setter of slot n is slot n + 27:
// getProfileID is 5 and setProfileID 32, getName is 21 and setName 48. A new property cannot go in
// the middle; it has to follow slot 60.
class IDeviceProfile : public IBaseInterface {
 public:
  // getters 5-31
  virtual std::int64_t getProfileID() = 0;
  virtual TdpNameString getDeviceType() = 0;
  virtual bool getSyslogIfNotRegistered() = 0;
  virtual std::int32_t getCodecs() = 0;
  virtual std::int32_t getNumberOfLines() = 0;
  virtual bool getHasAnalogLine() = 0;
  virtual bool getSupportsConferences() = 0;
  virtual bool getSendsSIPRegister() = 0;
  virtual bool getUnsolicitedMWI() = 0;
  virtual bool getSupportsEarlyMedia() = 0;
  virtual bool getSupportsAssertedIdentity() = 0;
  virtual TdpDeviceDisplayType getDisplayType() = 0;
  virtual bool getSupportsPage() = 0;
  virtual bool getSupportsIM() = 0;
  virtual bool getPrefixExtCalls() = 0;
  virtual bool getAllowLocationSpecOnPhone() = 0;
  virtual TdpNameString getName() = 0;
  virtual bool getGetsStaticIP() = 0;
  virtual bool getIsDHCPServer() = 0;
  // This text has no length limit and comes as a cell, to be handed back to this profile's
  // FreeStr. getName and getDeviceType return their text inside the value and leave nothing to
  // free.
  virtual PAnsiString getCustom() = 0;
  virtual bool getSupportsSIPBasedUpdate() = 0;
  virtual bool getIsDefault() = 0;
  virtual std::uint32_t getVersion() = 0;
  virtual bool getUpdateDevicesRequired() = 0;
  virtual std::int32_t getFailoverNodeId() = 0;
  // A QString crosses by value here, unlike the cells used for other texts, so host and plug-in
  // must be built against binary-compatible Qt libraries.
  virtual QString getFailoverSIPIP() = 0;
  virtual std::int32_t getFailoverSIPPort() = 0;
  // setters 32-58
  virtual void setProfileID(std::int64_t v) = 0;
  virtual void setDeviceType(const TdpNameString* v) = 0;
  virtual void setSyslogIfNotRegistered(bool v) = 0;
  virtual void setCodecs(std::int32_t v) = 0;
  virtual void setNumberOfLines(std::int32_t v) = 0;
  virtual void setHasAnalogLine(bool v) = 0;
  virtual void setSupportsConferences(bool v) = 0;
  virtual void setSendsSIPRegister(bool v) = 0;
  virtual void setUnsolicitedMWI(bool v) = 0;
  virtual void setSupportsEarlyMedia(bool v) = 0;
  virtual void setSupportsAssertedIdentity(bool v) = 0;
  virtual void setDisplayType(TdpDeviceDisplayType v) = 0;
  virtual void setSupportsPage(bool v) = 0;
  virtual void setSupportsIM(bool v) = 0;
  virtual void setPrefixExtCalls(bool v) = 0;
  virtual void setAllowLocationSpecOnPhone(bool v) = 0;
  virtual void setName(const TdpNameString* v) = 0;
  virtual void setGetsStaticIP(bool v) = 0;
  virtual void setIsDHCPServer(bool v) = 0;
  virtual void setCustom(const char* v) = 0;
  virtual void setSupportsSIPBasedUpdate(bool v) = 0;
  virtual void setIsDefault(bool v) = 0;
  virtual void setVersion(std::uint32_t v) = 0;
  virtual void setUpdateDevicesRequired(bool v) = 0;
  virtual void setFailoverNodeId(std::int32_t v) = 0;
  virtual void setFailoverSIPIP(QString v) = 0;
  virtual void setFailoverSIPPort(std::int32_t v) = 0;
  // The caller owns the list in both option operations. TDPOptionList has inline members compiled
  // into either side, so its layout must be identical in host and plug-in.
  virtual void AssignOptions(const TDPOptionList* options) = 0;  // 59
  virtual void GetOptions(TDPOptionList* options) = 0;           // 60

 protected:
  ~IDeviceProfile() = default;
};

// The same pairing as in IDeviceProfile with a distance of 17: getGreeting is slot 17 and
// setGreeting slot 34, getProfile is 19 and setProfile 36.
class IDevice : public IBaseInterface {
 public:
  // getters 5-21
  virtual std::int64_t getDeviceID() = 0;
  virtual TdpProtocolType getProtocol() = 0;
  virtual std::int64_t getProfileID() = 0;
  virtual TdpNameString getUniqueID() = 0;
  virtual TdpNameString getProxyPassword() = 0;
  virtual TdpIPAddressRec getAssignedIP() = 0;
  virtual std::int32_t getAssignedPort() = 0;
  virtual PAnsiString getAssignedContact() = 0;
  virtual TdpMACAddress getMacAddress() = 0;
  virtual std::int64_t getNormalLocationID() = 0;
  virtual TdpIPAddressRec getDHCP_SRV_Start_IP() = 0;
  virtual TdpIPAddressRec getDHCP_SRV_End_IP() = 0;
  // A wide cell, which goes back through the PUnicodeString overload of FreeStr, while getCustom
  // next to it returns an 8-bit one.
  virtual PUnicodeString getGreeting() = 0;
  virtual PAnsiString getCustom() = 0;
  virtual IDeviceProfile* getProfile() = 0;
  virtual bool getUpdateProfileRequired() = 0;
  virtual bool getModified() = 0;
  // setters 22-38
  virtual void setDeviceID(std::int64_t v) = 0;
  virtual void setProtocol(TdpProtocolType v) = 0;
  virtual void setProfileID(std::int64_t v) = 0;
  virtual void setUniqueID(const TdpNameString* v) = 0;
  virtual void setProxyPassword(const TdpNameString* v) = 0;
  virtual void setAssignedIP(const TdpIPAddressRec* v) = 0;
  virtual void setAssignedPort(std::int32_t v) = 0;
  virtual void setAssignedContact(const char* v) = 0;
  virtual void setMacAddress(const TdpMACAddress* v) = 0;
  virtual void setNormalLocationID(std::int64_t v) = 0;
  virtual void setDHCP_SRV_Start_IP(const TdpIPAddressRec* v) = 0;
  virtual void setDHCP_SRV_End_IP(const TdpIPAddressRec* v) = 0;
  virtual void setGreeting(const char16_t* v) = 0;
  virtual void setCustom(const char* v) = 0;
  virtual void setProfile(IDeviceProfile* v) = 0;
  virtual void setUpdateProfileRequired(bool v) = 0;
  virtual void setModified(bool v) = 0;

 protected:
  ~IDevice() = default;
};

class IDeviceProfileList : public IBaseInterface {
 public:
  virtual std::int32_t getProfilesCount() = 0;                // 5
  virtual IDeviceProfile* getProfile(std::int32_t index) = 0;  // 6

 protected:
  ~IDeviceProfileList() = default;
};

class IPluginFrame : public IBaseInterface {
 public:
  virtual bool FlushChanges(bool validate) = 0;                                                           // 5
  virtual bool PerformMessage(std::uint32_t message, std::uintptr_t params, std::uintptr_t* output) = 0;  // 6
  virtual bool getDisplaying() = 0;                                                                       // 7
  virtual IDevicePluginModule* getModule() = 0;                                                           // 8

 protected:
  ~IPluginFrame() = default;
};

// IPluginProfileFrame and IPluginDeviceFrame both put their show and hide operations in slots 9
// and 10, but with different parameters. A cast to the wrong one would still call something, so
// obtain the interface through QueryInterface.
class IPluginProfileFrame : public IPluginFrame {
 public:
  virtual bool ShowProfile(IDeviceProfile* profile, TPluginFrameFlags flags) = 0;  // 9
  virtual void HideProfile() = 0;                                                  // 10

 protected:
  ~IPluginProfileFrame() = default;
};

class IPluginDeviceFrame : public IPluginFrame {
 public:
  virtual bool ShowDevice(IDevice* device, IDeviceProfileList* profiles, TPluginFrameFlags flags) = 0;  // 9
  virtual void HideDevice() = 0;                                                                        // 10

 protected:
  ~IPluginDeviceFrame() = default;
};

class IDevicePluginModule : public IBaseInterface {
 public:
  virtual QObject* CreateDeviceFrame(IPluginFrameContainer* container) = 0;   // 5
  virtual QObject* CreateProfileFrame(IPluginFrameContainer* container) = 0;  // 6
  virtual void FreeFrame(QObject** frame) = 0;                                // 7
  virtual TConflictLevel ValidateProfile(IDeviceProfile* profile, IDevicePluginServant* servant,
                                         PAnsiString* message) = 0;  // 8
  virtual bool UpdateVelmConfigInProfile(IDeviceProfile* profile, IDevicePluginServant* servant,
                                         const TVelmConfigChangeList* changes) = 0;  // 9
  virtual bool IsConfigParameterInUse(IDeviceProfile* profile, IDevicePluginServant* servant,
                                      TVelmConfigParameter parameter, const char* value,
                                      std::uint32_t data) = 0;  // 10
  virtual bool UpdateDefaultProfile(IDeviceProfile* profile, IDevicePluginServant* servant) = 0;  // 11
  virtual bool SetScreenName(IDevice* device, IDeviceProfile* profile, IDevicePluginServant* servant,
                             const char16_t* name) = 0;  // 12
  virtual TConflictLevel ValidateDevice(IDevice* device, IDeviceProfile* profile,
                                        IDevicePluginServant* servant, PAnsiString* message) = 0;  // 13
  // Takes a handle from ValidateDevice_PrepareProfile instead of the profile, so work on the
  // profile can be done once for many devices: prepare, validate each device with the handle, then
  // free the handle.
  virtual TConflictLevel ValidateDevice(IDevice* device, TProfileHandle profile,
                                        IDevicePluginServant* servant, PAnsiString* message) = 0;  // 14
  virtual TProfileHandle ValidateDevice_PrepareProfile(IDeviceProfile* profile,
                                                       IDevicePluginServant* servant) = 0;  // 15
  // Ends the sequence begun by ValidateDevice_PrepareProfile. The handle is chosen by the module,
  // so it has a meaning only to the module that returned it and must not be used afterwards.
  virtual void ValidateDevice_FreePreparedProfile(TProfileHandle handle) = 0;              // 16
  virtual void UpdateProfileConfigFiles(IDeviceProfile* profile, IDevicePluginServant* servant,
                                        TConfigFileArray* files) = 0;  // 17
  virtual void UpdateDeviceConfigFiles(IDevice* device, IDeviceProfile* profile,
                                       IDevicePluginServant* servant, TConfigFileArray* files) = 0;  // 18
  virtual void GetProfileConfigFileNames(IDeviceProfile* profile, IDevicePluginServant* servant,
                                         TFileNamesArray* names) = 0;  // 19
  virtual void GetDeviceConfigFileNames(IDevice* device, IDeviceProfile* profile,
                                        IDevicePluginServant* servant, TFileNamesArray* names) = 0;  // 20
  virtual TdpNameString getDeviceType() = 0;               // 21
  virtual bool getFeature(std::uint32_t index) = 0;        // 22
  virtual PAnsiString getPedigree() = 0;                   // 23
  virtual std::int32_t getPedigreeOrder() = 0;             // 24
  virtual IDevicePlugin* getPlugin() = 0;                  // 25

 protected:
  ~IDevicePluginModule() = default;
};

// ---- interface identifiers ----

inline constexpr TGUID IID_IInterface = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
// The identifiers of this family are equal except for the last byte, which runs from 0x01 to 0x0D.
// A new interface needs an unused last byte, since QueryInterface can tell them apart by nothing
// else.
inline constexpr TGUID IID_IBaseInterface = {0x5A0E1C01, 0x3B21, 0x4D7E, {0x9A, 0x10, 0x61, 0x2F, 0x0B, 0x8E, 0x51, 0x01}};
inline constexpr TGUID IID_IPluginManager = {0x5A0E1C01, 0x3B21, 0x4D7E, {0x9A, 0x10, 0x61, 0x2F, 0x0B, 0x8E, 0x51, 0x02}};
inline constexpr TGUID IID_IPlugin = {0x5A0E1C01, 0x3B21, 0x4D7E, {0x9A, 0x10, 0x61, 0x2F, 0x0B, 0x8E, 0x51, 0x03}};
inline constexpr TGUID IID_IDevicePlugin = {0x5A0E1C01, 0x3B21, 0x4D7E, {0x9A, 0x10, 0x61, 0x2F, 0x0B, 0x8E, 0x51, 0x04}};
inline constexpr TGUID IID_IDevicePluginModule = {0x5A0E1C01, 0x3B21, 0x4D7E, {0x9A, 0x10, 0x61, 0x2F, 0x0B, 0x8E, 0x51, 0x05}};
inline constexpr TGUID IID_IDevice = {0x5A0E1C01, 0x3B21, 0x4D7E, {0x9A, 0x10, 0x61, 0x2F, 0x0B, 0x8E, 0x51, 0x06}};
inline constexpr TGUID IID_IDeviceProfile = {0x5A0E1C01, 0x3B21, 0x4D7E, {0x9A, 0x10, 0x61, 0x2F, 0x0B, 0x8E, 0x51, 0x07}};
inline constexpr TGUID IID_IDeviceProfileList = {0x5A0E1C01, 0x3B21, 0x4D7E, {0x9A, 0x10, 0x61, 0x2F, 0x0B, 0x8E, 0x51, 0x08}};
inline constexpr TGUID IID_IPluginFrame = {0x5A0E1C01, 0x3B21, 0x4D7E, {0x9A, 0x10, 0x61, 0x2F, 0x0B, 0x8E, 0x51, 0x09}};
inline constexpr TGUID IID_IPluginProfileFrame = {0x5A0E1C01, 0x3B21, 0x4D7E, {0x9A, 0x10, 0x61, 0x2F, 0x0B, 0x8E, 0x51, 0x0A}};
inline constexpr TGUID IID_IPluginDeviceFrame = {0x5A0E1C01, 0x3B21, 0x4D7E, {0x9A, 0x10, 0x61, 0x2F, 0x0B, 0x8E, 0x51, 0x0B}};
inline constexpr TGUID IID_IDevicePluginServant = {0x5A0E1C01, 0x3B21, 0x4D7E, {0x9A, 0x10, 0x61, 0x2F, 0x0B, 0x8E, 0x51, 0x0C}};
inline constexpr TGUID IID_IPluginFrameContainer = {0x5A0E1C01, 0x3B21, 0x4D7E, {0x9A, 0x10, 0x61, 0x2F, 0x0B, 0x8E, 0x51, 0x0D}};

// ---- entry points of a plug-in library (the only symbols it exports) ----

extern "C" {
// The plug-in object; the same object on every call. Null when the plug-in cannot be made.
using TCreatePluginProc = IInterface* (*)();
// Releases one reference taken by CreatePlugin; false for any other object.
using TDestroyPluginProc = bool (*)(IInterface* plugin);
}
// These names are looked up as plain text, so they must match the exported functions letter for
// letter. DP_ENTRY_POINT gives those C linkage, which avoids C++ name mangling, and keeps them
// visible in a library built with hidden symbols.
inline constexpr const char* DP_CREATE_PLUGIN = "CreatePlugin";
inline constexpr const char* DP_DESTROY_PLUGIN = "DestroyPlugin";
#define DP_ENTRY_POINT extern "C" __attribute__((visibility("default")))

// Version items a plug-in file carries in its version note.
inline constexpr const char* DP_ITEM_INTERNAL_VERSION = "Internal Version";
inline constexpr const char* DP_ITEM_INTERFACE = "Device Plugin Interface";
inline constexpr const char* DP_ITEM_MIN_INTERFACE = "Min DP Interface";
inline constexpr const char* DP_ITEM_MIN_SOFTWARE = "Min Software Version";

// A frame object made by CreateDeviceFrame / CreateProfileFrame carries its IPluginFrame (as a
// quintptr) in this dynamic property; the host asks that interface for the device or profile
// frame interface with QueryInterface. The host parents the frame and hands it back to the
// module's FreeFrame, never deleting it itself.
inline constexpr const char* DP_FRAME_PROPERTY = "velmPluginFrame";

// Messages of IPlugin::PerformMessage.
inline constexpr std::uint32_t DP_MSG_WT_MENU_ITEM = 4096;
inline constexpr std::uint32_t DP_MSG_WT_TOOLBAR_BUTTON = 4097;

// Module features (IDevicePluginModule::getFeature).
inline constexpr std::uint32_t DPF_DEVICE_TYPE = 1;
// The features are consecutive numbers and not bits: 3 is DPF_ANALOG, not a union of 1 and 2. Ask
// getFeature about one feature per call.
inline constexpr std::uint32_t DPF_USES_PROFILES = 2;
inline constexpr std::uint32_t DPF_ANALOG = 3;
inline constexpr std::uint32_t DPF_DEBUG = 4;
inline constexpr std::uint32_t DPF_UPDATABLE = 5;
inline constexpr std::uint32_t DPF_TEST_MODEL = 6;
inline constexpr std::uint32_t DPF_DEFAULT_PROFILE = 7;
inline constexpr std::uint32_t DPF_HAS_MAC = 8;
inline constexpr std::uint32_t DPF_EVERY_MODULE = 0xBFFFFFFFu;
// This value and the one above exceed the signed 32-bit range, so they need the unsigned suffix
// and the unsigned index of getFeature.
inline constexpr std::uint32_t DPF_DISABLED_MODULES = 0xC0000000u;
