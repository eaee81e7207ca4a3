// The stores of a Polycom profile's and device's settings: the settings tree the system keeps
// and the XML files of the two phone software formats, all addressed through the key table.
#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include "PolycomKeys.h"
#include "PolycomSettings.h"
#include "PolycomXml.h"

class IDevicePluginServant;
class IDeviceProfile;
class TKDBDataValue;

// One produced file: the root element it holds, its text, and whether it is generated.
struct TPolycomFile {
  // The bare root element name, without an extension; the dialog lists a file as, for example,
  // "phone1.cfg - auto".
  QString Name;
  QString Body;
  // False marks text an administrator may edit; the dialog keeps a file with true read-only.
  bool Auto = true;
};

// Keeps the files in the order they were added. The dialog lists them in that order and uses the
// row number directly as the index here. Add can move the stored files in memory, so a pointer or
// reference taken from Items must not be kept across it.
class TPolycomFileCollection {
 public:
  void Add(const QString& name, const QString& body, bool isAuto) { files_.push_back({name, body, isAuto}); }
  int Count() const { return static_cast<int>(files_.size()); }
  // The index must lie between 0 and Count() - 1; it is not checked here.
  TPolycomFile& Items(int i) { return files_[static_cast<std::size_t>(i)]; }
  const TPolycomFile& Items(int i) const { return files_[static_cast<std::size_t>(i)]; }
  // Callers test the result for null before they use it.
  TPolycomFile* GetFirstCustom();

 private:
  std::vector<TPolycomFile> files_;
};

// Root element names of the files.
inline const QString kPolyRootSip = QStringLiteral("sip");
inline const QString kPolyRootPhone1 = QStringLiteral("phone1");
inline const QString kPolyRootConfig = QStringLiteral("polycomConfig");

// Host-servant answers this plug-in asks for.
std::int32_t DPS_GetUDPPort2(IDevicePluginServant* s, std::int32_t def);
std::int32_t DPS_GetRTPPayload(IDevicePluginServant* s, std::int32_t def);
std::int32_t DPS_GetProfileDeviceCount(IDevicePluginServant* s, IDeviceProfile* profile);

// The text a file of this root carries for a custom block: the block re-written when it is XML,
// the empty custom block when it is blank or does not parse.
QString PolycomCustomFileText(const QString& root, const QString& custom);

// Lets callers name a setting by its index in the key table while a subclass deals only in key
// texts. The store chosen at construction decides which key an index stands for, so the same load
// and save code can serve several formats. A subclass supplies writing, reading and deleting by
// key; the index based methods are shared.
class TPolycomConfigAbstract {
 public:
  explicit TPolycomConfigAbstract(TPolyKeyStore store) : store_(store) {}
  virtual ~TPolycomConfigAbstract() = default;

  // Virtual because the device classes look the same index up with a further argument.
  virtual QString GetKey(int index) const { return PolyKey(index, store_); }
  virtual void WriteValue(const QString& key, const QString& text) = 0;
  virtual QString ReadValue(const QString& key, const QString& def) = 0;
  virtual void DeleteValue(const QString& key) = 0;

  QString GetValueFmt(int index, const QStringList& args, const QString& def = QString());
  QString GetValue(int index, const QString& def = QString()) { return GetValueFmt(index, {}, def); }
  void SetValueFmt(int index, const QString& value, const QStringList& args);
  void SetValueFmt(int index, int value, const QStringList& args) { SetValueFmt(index, QString::number(value), args); }
  // Flags are stored as the texts "1" and "0", so SetValue(index, true) writes "1".
  void SetValueFmt(int index, bool value, const QStringList& args) { SetValueFmt(index, QString(value ? QStringLiteral("1") : QStringLiteral("0")), args); }
  void SetValue(int index, const QString& value) { SetValueFmt(index, value, {}); }
  // Needed for string literals: without this overload a literal would convert to bool rather than
  // to QString, and "abc" would be stored as "1". The text is read as Latin-1.
  void SetValue(int index, const char* value) { SetValueFmt(index, QString::fromLatin1(value), {}); }
  void SetValue(int index, int value) { SetValueFmt(index, value, {}); }
  void SetValue(int index, bool value) { SetValueFmt(index, value, {}); }
  void DeleteValueFmt(int index, const QStringList& args);
  void DeleteValue(int index) { DeleteValueFmt(index, {}); }
  TPolyKeyStore Store() const { return store_; }

 private:
  TPolyKeyStore store_;
};

// Carries values between the profile settings and a store, one group of settings per method. The
// steps in which the formats differ are virtual, namely codec priority, transport names and the
// extras, so a new format overrides those and inherits the rest.
class TPolycomProfileConfig : public TPolycomConfigAbstract {
 public:
  TPolycomProfileConfig(TPolyKeyStore store, TPolycomProfileSettings* settings, IDevicePluginServant* servant)
      : TPolycomConfigAbstract(store), settings_(settings), servant_(servant) {}

  virtual void LoadSettings();
  virtual void SaveSettings();
  TPolycomProfileSettings* Settings() const { return settings_; }

 protected:
  void LoadRegional();
  void LoadRegistrationNumbers();
  void LoadPhoneSettings();
  void LoadAudio();
  void LoadCodecs();
  virtual void LoadCodecPriority(TPolycomVoiceCodec& codec);
  void LoadNetwork();
  // An empty hook for settings that one format has and the others lack; the 3.3.0 files override
  // it.
  virtual void SaveExtras() {}
  void SaveRegistrationNumbers();
  void SaveTransport(const TRegNumber& reg);
  void SaveCodecs();
  // The 3.2.x files, the 3.3.0 files and the settings tree each override this, whereas loading the
  // priority differs for the settings tree alone.
  virtual void SaveCodecPriority(const TPolycomVoiceCodec& codec);
  // Gives the spelling used in the phone's files; the settings tree overrides it to store the
  // display name instead.
  virtual QString TransportName(TPolySIPTransportType t) const { return SIPTransportPhoneValue(t); }
  int TransportFromName(const QString& name) const;
  int SystemSIPPort(TPolySIPTransportType t) const;
  QString SystemMainIP() const;
  void ResetCodecs();

  // Both pointers are borrowed: this class does not delete them, so the settings and the servant
  // must outlive it.
  TPolycomProfileSettings* settings_;
  IDevicePluginServant* servant_;
};

// The files of the 3.2.x format: one document per root element, made on first write.
class TPolycomProfileConfigXml20 : public TPolycomProfileConfig {
 public:
  // The store is a parameter so that the 3.3.0 class can reuse the document handling with its own
  // keys.
  TPolycomProfileConfigXml20(TPolycomProfileSettings* settings, IDevicePluginServant* servant,
                             TPolyKeyStore store = pks20)
      : TPolycomProfileConfig(store, settings, servant) {}

  void WriteValue(const QString& key, const QString& text) override;
  QString ReadValue(const QString& key, const QString& def) override;
  void DeleteValue(const QString& key) override;

  // Takes an old combined text apart into settings and custom blocks.
  void LoadLegacy(const QString& custom);
  // Writes the settings and lists a custom and an auto file per document, in creation order.
  TPolycomFileCollection CreateFiles();
  int DocumentCount() const { return static_cast<int>(docs_.size()); }

 protected:
  void SaveCodecPriority(const TPolycomVoiceCodec& codec) override;
  TPolycomXml* Document(const QString& root, bool create);

 private:
  // Pairs of root name and document. A vector keeps the creation order that CreateFiles lists, and
  // the unique_ptr keeps a document at the same address when the vector grows, so a pointer from
  // Document survives the making of another one.
  std::vector<std::pair<QString, std::unique_ptr<TPolycomXml>>> docs_;
};

// Shares reading, writing and file creation with the 3.2.x class and differs in the key store, the
// extras and the way codec priority is saved.
class TPolycomProfileConfigXml33 : public TPolycomProfileConfigXml20 {
 public:
  TPolycomProfileConfigXml33(TPolycomProfileSettings* settings, IDevicePluginServant* servant)
      : TPolycomProfileConfigXml20(settings, servant, pks33) {}

 protected:
  void SaveExtras() override;
  void SaveCodecPriority(const TPolycomVoiceCodec& codec) override;
};

// Uses a tree of system values as its store in place of XML. The tree is handed over for loading
// or saving as a root node, not at construction.
class TPolycomProfileConfigKdb : public TPolycomProfileConfig {
 public:
  TPolycomProfileConfigKdb(TPolycomProfileSettings* settings, IDevicePluginServant* servant)
      : TPolycomProfileConfig(pksKdb, settings, servant) {}

  void WriteValue(const QString& key, const QString& text) override;
  QString ReadValue(const QString& key, const QString& def) override;
  // Deleting a key leaves the tree as it is.
  void DeleteValue(const QString&) override {}
  void SaveSettings() override;

  void LoadFromKdb(TKDBDataValue* root);
  void SaveToKdb(TKDBDataValue* root);

 protected:
  void LoadCodecPriority(TPolycomVoiceCodec& codec) override;
  void SaveCodecPriority(const TPolycomVoiceCodec& codec) override;
  QString TransportName(TPolySIPTransportType t) const override { return SIPTransportDisplay(t); }

 private:
  TKDBDataValue* kdb_ = nullptr;
};

// ---- device ----

struct TPolyDeviceLine {
  QString LineLabel;
  // The address this line registers with. The device frame treats the line as linked to the phone
  // when this equals the MAC without dashes, such as "0004F2A1B2C3".
  QString RegAddress;
  // At least 1, the lowest value the frame's spin box accepts.
  int LineKeys = 1;
  // The frame keeps this equal to the address while the device ID is being edited, and shows the
  // device ID when it is empty.
  QString AuthUserId;
  QString AuthPassword;
};

// Owns the lines one by one through pointers, so a line keeps its address while others are added
// and a pointer to it stays good until that line is removed or the list is cleared.
class TPolyDeviceLines {
 public:
  TPolyDeviceLine* Add();
  // Stores a copy; later changes to the argument do not reach the list.
  void Add(const TPolyDeviceLine& line) { items_.push_back(std::make_unique<TPolyDeviceLine>(line)); }
  void Clear() { items_.clear(); }
  void Remove(const TPolyDeviceLine* line);
  // Counts from 0, so registration number 1 is Lines(0). The index must be below Count() and is
  // not checked.
  TPolyDeviceLine* Lines(int i) const { return items_[static_cast<std::size_t>(i)].get(); }
  int Count() const { return static_cast<int>(items_.size()); }
  // Removes lines from the end or appends lines taking line 1's user id.
  void SetCount(int n);

 private:
  std::vector<std::unique_ptr<TPolyDeviceLine>> items_;
};

// Cannot be copied, because the lines are held by unique_ptr; the config classes therefore take a
// pointer to it.
struct TPolycomDeviceSettings {
  TPolyDeviceLines Lines;
  // Raw text as last accepted or stored. It may fail to parse, and code that reads it has to allow
  // for that.
  QString Custom;
  TPolycomSoftwareVersion Version = psv20;
};

// The device side counterpart of the profile classes. It moves the registration lines between the
// settings and a store, and also holds the profile's settings. None of the three pointers is owned
// here.
class TPolycomDeviceConfig : public TPolycomConfigAbstract {
 public:
  TPolycomDeviceConfig(TPolyKeyStore store, TPolycomDeviceSettings* settings, IDevicePluginServant* servant,
                       TPolycomProfileSettings* profile)
      : TPolycomConfigAbstract(store), settings_(settings), servant_(servant), profile_(profile) {}
  // The final argument asks the key table for the device's variant of the key, so an index may
  // give another key here than in a profile class.
  QString GetKey(int index) const override { return PolyKey(index, Store(), true); }
  void SaveLines();
  void LoadLines();

 protected:
  TPolycomDeviceSettings* settings_;
  IDevicePluginServant* servant_;
  TPolycomProfileSettings* profile_;
};

class TPolycomDeviceConfigXml20 : public TPolycomDeviceConfig {
 public:
  TPolycomDeviceConfigXml20(TPolycomDeviceSettings* settings, IDevicePluginServant* servant,
                            TPolycomProfileSettings* profile, TPolyKeyStore store = pks20)
      : TPolycomDeviceConfig(store, settings, servant, profile) {}
  void WriteValue(const QString& key, const QString& text) override;
  QString ReadValue(const QString& key, const QString& def) override;
  void DeleteValue(const QString& key) override;

  void LoadLegacy(const QString& custom);
  // The device's custom file and its generated file.
  TPolycomFileCollection CreateFiles();
  // The 3.3.0 store gives "polycomConfig" and any other store gives "phone1".
  QString RootName() const { return Store() == pks33 ? kPolyRootConfig : kPolyRootPhone1; }

 private:
  // A device has a single document, unlike a profile with one per root; it is null until one is
  // made.
  std::unique_ptr<TPolycomXml> xml_;
};

class TPolycomDeviceConfigXml33 : public TPolycomDeviceConfigXml20 {
 public:
  TPolycomDeviceConfigXml33(TPolycomDeviceSettings* settings, IDevicePluginServant* servant,
                            TPolycomProfileSettings* profile)
      : TPolycomDeviceConfigXml20(settings, servant, profile, pks33) {}
};

// Keeps the device's values in the system's settings tree, with the root node supplied at load or
// save as for the profile.
class TPolycomDeviceConfigKdb : public TPolycomDeviceConfig {
 public:
  TPolycomDeviceConfigKdb(TPolycomDeviceSettings* settings, IDevicePluginServant* servant,
                          TPolycomProfileSettings* profile)
      : TPolycomDeviceConfig(pksKdb, settings, servant, profile) {}
  void WriteValue(const QString& key, const QString& text) override;
  QString ReadValue(const QString& key, const QString& def) override;
  void DeleteValue(const QString&) override {}
  void LoadFromKdb(TKDBDataValue* root);
  void SaveToKdb(TKDBDataValue* root);

 private:
  // Borrowed from the caller and null at the start, so a load or save has to supply the root
  // first.
  TKDBDataValue* kdb_ = nullptr;
};

// Profile and device file names.
QString PolycomProfileFileName(std::int64_t profileId, const QString& root, bool isAuto);
QString PolycomDeviceFileName(std::int64_t deviceId, const QString& root, bool isAuto);
// "0004f2a1b2c3.cfg" for the MAC 00-04-F2-A1-B2-C3.
QString PolycomMasterFileName(const unsigned char mac[6]);
