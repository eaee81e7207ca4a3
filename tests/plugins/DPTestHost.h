// A small stand-in for VelmAdmin's side of the plug-in boundary: profiles, devices and a
// servant with fixed answers, on the program's own host object base.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include "dphost/DPHostObject.h"
#include "plugins/sdk/DLLStr.h"
#include "plugins/sdk/DevicePluginSDK.h"

// The program's host object base, counting the text cells handed back to it.
template <class I>
class THostObject : public TDPHostObject<I> {
 public:
  // Both overloads are overridden together: declaring just one here would hide the other from
  // calls made through this class. The count goes up before the base takes the cell over.
  void FreeStr(PAnsiString* s) override {
    ++freed;
    TDPHostObject<I>::FreeStr(s);
  }
  void FreeStr(PUnicodeString* s) override {
    ++freed;
    TDPHostObject<I>::FreeStr(s);
  }
  // Counts narrow and wide cells together and is never reset here, so a check on a single step has
  // to compare the value before and after it.
  int freed = 0;
};

// Answers from two tables that a test fills beforehand. A message found in neither is refused, so
// a test sees the plug-in's fallback path simply by leaving the entry out.
class THostServant : public THostObject<IDevicePluginServant> {
 public:
  // Numeric answers by message; text answers by message.
  QMap<std::uint32_t, std::uintptr_t> numbers;
  // The map keeps its own bytes; an answer leaves as the pointer that DLLStrSet makes from a copy
  // of the entry, so one entry can answer repeated requests.
  QMap<std::uint32_t, QByteArray> texts;
  int asked = 0;
  // Numbers are looked up before texts: with numbers[5] = 1 and texts[5] = "x", message 5 yields
  // 1. The second argument is ignored, so an answer can't depend on it. For a message held in
  // either table, output must point to writable storage, as it is written without a check.
  bool PerformMessage(std::uint32_t message, std::uintptr_t, std::uintptr_t* output) override {
    // Counted before the lookup, so refused messages are included in the total.
    ++asked;
    if (numbers.contains(message)) {
      *output = numbers.value(message);
      // True tells the caller that output holds an answer; a stored 0 is therefore different from
      // no answer.
      return true;
    }
    if (texts.contains(message)) {
      *output = reinterpret_cast<std::uintptr_t>(DLLStrSet(texts.value(message)));
      return true;
    }
    // Output stays as the caller left it, so its content means nothing after false.
    return false;
  }

 protected:
  // Has to name the same interface as the template argument of the base, since nothing in the
  // class ties the two together.
  TGUID Iid() const override { return IID_IDevicePluginServant; }
};

// Keeps a profile as plain public fields. Tests set and read the fields directly, while plug-in
// code reaches the same values through the virtual getters and setters. The setters check nothing
// and have no side effects: storing a new name changes neither Version nor UpdateDevicesRequired.
class THostProfile : public THostObject<IDeviceProfile> {
 public:
  // 0 until a test gives an id; tests that look a profile up by id must set distinct values first.
  std::int64_t ProfileID = 0;
  TdpNameString DeviceType, Name;
  bool SyslogIfNotRegistered = false, HasAnalogLine = false, SupportsConferences = false, SendsSIPRegister = false;
  bool UnsolicitedMWI = false, SupportsEarlyMedia = false, SupportsAssertedIdentity = false, SupportsPage = false;
  bool SupportsIM = false, PrefixExtCalls = false, AllowLocationSpecOnPhone = false, GetsStaticIP = false;
  bool IsDHCPServer = false, SupportsSIPBasedUpdate = false, IsDefault = false, UpdateDevicesRequired = false;
  std::int32_t Codecs = 0, NumberOfLines = 0, FailoverNodeId = 0, FailoverSIPPort = 0;
  TdpDeviceDisplayType DisplayType = devdtNone;
  // Held as bytes in the host, so a test can compare exactly what a write-back stored, or put in
  // text that is no settings tree.
  QByteArray Custom;
  std::uint32_t Version = 0;
  QString FailoverSIPIP;
  // Crosses the boundary by Assign in both directions, so the host and the plug-in each work on a
  // list object of their own.
  TDPOptionList Options;

  std::int64_t getProfileID() override { return ProfileID; }
  TdpNameString getDeviceType() override { return DeviceType; }
  bool getSyslogIfNotRegistered() override { return SyslogIfNotRegistered; }
  std::int32_t getCodecs() override { return Codecs; }
  std::int32_t getNumberOfLines() override { return NumberOfLines; }
  bool getHasAnalogLine() override { return HasAnalogLine; }
  bool getSupportsConferences() override { return SupportsConferences; }
  bool getSendsSIPRegister() override { return SendsSIPRegister; }
  bool getUnsolicitedMWI() override { return UnsolicitedMWI; }
  bool getSupportsEarlyMedia() override { return SupportsEarlyMedia; }
  bool getSupportsAssertedIdentity() override { return SupportsAssertedIdentity; }
  TdpDeviceDisplayType getDisplayType() override { return DisplayType; }
  bool getSupportsPage() override { return SupportsPage; }
  bool getSupportsIM() override { return SupportsIM; }
  bool getPrefixExtCalls() override { return PrefixExtCalls; }
  bool getAllowLocationSpecOnPhone() override { return AllowLocationSpecOnPhone; }
  TdpNameString getName() override { return Name; }
  bool getGetsStaticIP() override { return GetsStaticIP; }
  bool getIsDHCPServer() override { return IsDHCPServer; }
  // The bytes go out as a string cell made by DLLStrSet and not as a pointer into Custom, so a
  // later setCustom doesn't pull the text away from a reader.
  PAnsiString getCustom() override { return DLLStrSet(Custom); }
  bool getSupportsSIPBasedUpdate() override { return SupportsSIPBasedUpdate; }
  bool getIsDefault() override { return IsDefault; }
  std::uint32_t getVersion() override { return Version; }
  bool getUpdateDevicesRequired() override { return UpdateDevicesRequired; }
  std::int32_t getFailoverNodeId() override { return FailoverNodeId; }
  // Passed as a QString by value, unlike Custom, which goes out as a cell and comes in as a
  // character pointer.
  QString getFailoverSIPIP() override { return FailoverSIPIP; }
  std::int32_t getFailoverSIPPort() override { return FailoverSIPPort; }
  void setProfileID(std::int64_t v) override { ProfileID = v; }
  // Names arrive by pointer and are copied at once. The pointer must not be null, in contrast to
  // the character pointer of setCustom.
  void setDeviceType(const TdpNameString* v) override { DeviceType = *v; }
  void setSyslogIfNotRegistered(bool v) override { SyslogIfNotRegistered = v; }
  void setCodecs(std::int32_t v) override { Codecs = v; }
  void setNumberOfLines(std::int32_t v) override { NumberOfLines = v; }
  void setHasAnalogLine(bool v) override { HasAnalogLine = v; }
  void setSupportsConferences(bool v) override { SupportsConferences = v; }
  void setSendsSIPRegister(bool v) override { SendsSIPRegister = v; }
  void setUnsolicitedMWI(bool v) override { UnsolicitedMWI = v; }
  void setSupportsEarlyMedia(bool v) override { SupportsEarlyMedia = v; }
  void setSupportsAssertedIdentity(bool v) override { SupportsAssertedIdentity = v; }
  void setDisplayType(TdpDeviceDisplayType v) override { DisplayType = v; }
  void setSupportsPage(bool v) override { SupportsPage = v; }
  void setSupportsIM(bool v) override { SupportsIM = v; }
  void setPrefixExtCalls(bool v) override { PrefixExtCalls = v; }
  void setAllowLocationSpecOnPhone(bool v) override { AllowLocationSpecOnPhone = v; }
  void setName(const TdpNameString* v) override { Name = *v; }
  void setGetsStaticIP(bool v) override { GetsStaticIP = v; }
  void setIsDHCPServer(bool v) override { IsDHCPServer = v; }
  // Null is taken as empty text. The bytes are copied up to the first zero, so the caller may
  // release its buffer after the call.
  void setCustom(const char* v) override { Custom = QByteArray(v ? v : ""); }
  void setSupportsSIPBasedUpdate(bool v) override { SupportsSIPBasedUpdate = v; }
  void setIsDefault(bool v) override { IsDefault = v; }
  void setVersion(std::uint32_t v) override { Version = v; }
  void setUpdateDevicesRequired(bool v) override { UpdateDevicesRequired = v; }
  void setFailoverNodeId(std::int32_t v) override { FailoverNodeId = v; }
  void setFailoverSIPIP(QString v) override { FailoverSIPIP = v; }
  void setFailoverSIPPort(std::int32_t v) override { FailoverSIPPort = v; }
  // Copies from the caller's list into the profile; GetOptions goes the other way and fills a list
  // that the caller owns.
  void AssignOptions(const TDPOptionList* o) override { Options.Assign(*o); }
  void GetOptions(TDPOptionList* o) override { o->Assign(Options); }

 protected:
  TGUID Iid() const override { return IID_IDeviceProfile; }
};

// The device counterpart of the profile above, with the same plain storage. Profile and ProfileID
// are independent here: setting one leaves the other alone, so a test that needs them to agree has
// to set both.
class THostDevice : public THostObject<IDevice> {
 public:
  std::int64_t DeviceID = 0, ProfileID = 0, NormalLocationID = 0;
  // A device starts without a protocol until a test or a write-back sets one.
  TdpProtocolType Protocol = ptNotSet;
  TdpNameString UniqueID, ProxyPassword;
  TdpIPAddressRec AssignedIP, DHCPStart, DHCPEnd;
  std::int32_t AssignedPort = 0;
  QByteArray AssignedContact, Custom;
  TdpMACAddress Mac;
  QString Greeting;
  // Borrowed: the pointer is stored without taking a reference and is not freed here, so the
  // profile has to outlive its use through the device.
  IDeviceProfile* Profile = nullptr;
  // Changed by their own setters alone; writing another property does not mark the device as
  // modified.
  bool UpdateProfileRequired = false, Modified = false;

  std::int64_t getDeviceID() override { return DeviceID; }
  TdpProtocolType getProtocol() override { return Protocol; }
  std::int64_t getProfileID() override { return ProfileID; }
  TdpNameString getUniqueID() override { return UniqueID; }
  TdpNameString getProxyPassword() override { return ProxyPassword; }
  TdpIPAddressRec getAssignedIP() override { return AssignedIP; }
  std::int32_t getAssignedPort() override { return AssignedPort; }
  PAnsiString getAssignedContact() override { return DLLStrSet(AssignedContact); }
  TdpMACAddress getMacAddress() override { return Mac; }
  std::int64_t getNormalLocationID() override { return NormalLocationID; }
  TdpIPAddressRec getDHCP_SRV_Start_IP() override { return DHCPStart; }
  TdpIPAddressRec getDHCP_SRV_End_IP() override { return DHCPEnd; }
  // The greeting is the one text here that crosses as wide characters, so it uses the wide pair of
  // helpers while Custom and AssignedContact use the narrow one.
  PUnicodeString getGreeting() override { return DLLStrSetWide(Greeting); }
  PAnsiString getCustom() override { return DLLStrSet(Custom); }
  IDeviceProfile* getProfile() override { return Profile; }
  bool getUpdateProfileRequired() override { return UpdateProfileRequired; }
  bool getModified() override { return Modified; }
  void setDeviceID(std::int64_t v) override { DeviceID = v; }
  void setProtocol(TdpProtocolType v) override { Protocol = v; }
  void setProfileID(std::int64_t v) override { ProfileID = v; }
  void setUniqueID(const TdpNameString* v) override { UniqueID = *v; }
  void setProxyPassword(const TdpNameString* v) override { ProxyPassword = *v; }
  void setAssignedIP(const TdpIPAddressRec* v) override { AssignedIP = *v; }
  void setAssignedPort(std::int32_t v) override { AssignedPort = v; }
  // Null clears the contact, as with Custom; any other text is copied.
  void setAssignedContact(const char* v) override { AssignedContact = QByteArray(v ? v : ""); }
  void setMacAddress(const TdpMACAddress* v) override { Mac = *v; }
  void setNormalLocationID(std::int64_t v) override { NormalLocationID = v; }
  void setDHCP_SRV_Start_IP(const TdpIPAddressRec* v) override { DHCPStart = *v; }
  void setDHCP_SRV_End_IP(const TdpIPAddressRec* v) override { DHCPEnd = *v; }
  void setGreeting(const char16_t* v) override { Greeting = DLLStrGetWide(v); }
  void setCustom(const char* v) override { Custom = QByteArray(v ? v : ""); }
  void setProfile(IDeviceProfile* v) override { Profile = v; }
  void setUpdateProfileRequired(bool v) override { UpdateProfileRequired = v; }
  void setModified(bool v) override { Modified = v; }

 protected:
  TGUID Iid() const override { return IID_IDevice; }
};
