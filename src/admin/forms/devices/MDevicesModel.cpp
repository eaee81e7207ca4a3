/*
 * Keeps working copies of the central device and profile lists for an administration form, so that
 * edits stay local until they are applied. Load clones the central lists, the editing methods mark
 * objects as new, modified or deleted, and Apply merges the marked copies back in one transaction
 * and clones again. Beside the full device list runs a list of visible devices, rebuilt by the
 * filter, from which the grid's mediator takes its rows by position. FChanged records that
 * something awaits Apply. Conflicts are held apart and are only as fresh as the last
 * CheckConflicts.
 */
#include "core/ServerRecords.h"
#include "core/VelmOptions.h"

#include "forms/devices/MDevicesModel.h"
#include "forms/devices/DevicesMediator.h"

#include "core/CentralLists.h"
#include "core/CentralServices.h"
#include "core/DPSystemFacts.h"
#include "core/DBMgrConnection.h"
#include "core/DeviceTypeFeatures.h"
#include "core/Limits.h"
#include "core/ResidentDevices.h"
#include "core/UserDevAssocs.h"
#include "core/VelmUsers.h"
#include "common/VelmIni.h"
#include "forms/devices/DeviceScreenNames.h"
#include "forms/devices/DeviceProfilesModel.h"
#include "forms/devices/DevicePluginTreeUtils.h"
#include "forms/devices/MDevicesSettings.h"
#include "forms/devices/MultipleDevices.h"
#include "common/AdminGlyphs.h"
#include "grid/SmallDialogs.h"
#include "grid/VedavoGrid.h"
#include "qtvcl/CodePage1252.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QStyle>

#include <algorithm>

#include <cstring>

namespace {

// Packs the box number into the upper 32 bits and the record number into the lower 32. The record
// number goes through an unsigned 32-bit type first, because a negative one would otherwise extend
// its sign over the box half: box 1 with record -1 gives 0x00000001FFFFFFFF.
std::int64_t key(const DB_ID& id) { return std::int64_t((std::uint64_t(id.boxID) << 32) | std::uint32_t(id.dbID)); }
// Exact inverse of key: the low half 0xFFFFFFFF comes back as record -1, the high half as the box
// number.
DB_ID unkey(std::int64_t k) { return DB_ID{quint32(std::uint64_t(k) >> 32), qint32(std::uint32_t(k))}; }

QString dotted(quint32 a) {
  return QStringLiteral("%1.%2.%3.%4").arg(a >> 24).arg((a >> 16) & 255).arg((a >> 8) & 255).arg(a & 255);
}

// The map is keyed by the packed form of the id, so look-ups go through key(). Without system
// facts it is empty and a location then shows as an empty string.
QHash<qint64, QString> mdevLocationNames() {
  QHash<qint64, QString> names;
  if (const std::shared_ptr<TDPSystemFacts> facts = DPSystemFacts())
    for (const TDPSystemFacts::TLocation& l : facts->Locations()) names.insert(l.ID, l.Name);
  return names;
}

// Looks for the keyword as a part of eight texts, ignoring case. The address and the location come
// last because they have to be derived. The locations map is passed in so that a loop over many
// devices reads the facts once. DeviceMatchesFilter searches the same eight texts on a finished
// row; change both together.
bool mdevMatches(const TResidentDevice& dev, const QString& keyword, const QHash<qint64, QString>& locations) {
  if (keyword.isEmpty()) return true;
  const auto has = [&](const QString& t) { return !t.isEmpty() && t.contains(keyword, Qt::CaseInsensitive); };
  if (has(dev.UniqueId()) || has(dev.DeviceType()) || has(dev.Greeting()) || has(dev.AssignedContact()) ||
      has(dev.MACAddress()))
    return true;
  const TDeviceProfile* p = dev.Profile();
  if (p && has(p->Name())) return true;
  return has(GetDeviceAddress(dev)) || has(locations.value(key(dev.LocationId())));
}

}  // namespace

// The type decides first, because analog and debug ports are addressed by number and need no
// profile. Other devices need a profile to tell static from dynamic; without one the address is
// empty.
QString GetDeviceAddress(const TResidentDevice& dev) {
  const QString type = dev.DeviceType();
  if (DP_IsAnalog(type)) return QStringLiteral("FXS Port #%1").arg(dev.AssignedPort());
  if (DP_IsDebug(type)) return QStringLiteral("Debug Port #%1").arg(dev.AssignedPort());
  const TDeviceProfile* p = dev.Profile();
  if (!p) return QString();
  if (p->GetsStaticIP()) return dev.AssignedIP() ? dotted(dev.AssignedIP()) : QString();
  return QStringLiteral("Dynamic IP");
}

// Builds the whole map of location names for one look-up. Loops over devices should fetch the map
// once, as Rows does.
QString GetDeviceLocation(const TResidentDevice& dev) { return mdevLocationNames().value(key(dev.LocationId())); }

// FList holds plain pointers to devices of the base list, so clearing it frees no device.
TResidentDeviceListEx::~TResidentDeviceListEx() { FList.clear(); }

// Rebuilds the visible list from the full one, in list order and without the devices marked
// deleted. The keyword is kept so that the same filter can be run again after the list's content
// changes. Positions in the visible list change here, and with them the meaning of the grid's row
// data.
void TResidentDeviceListEx::ApplyFilter(const QString& keyword) {
  FKeyword = keyword;
  FList.clear();
  const QHash<qint64, QString> locations = keyword.isEmpty() ? QHash<qint64, QString>() : mdevLocationNames();
  for (int i = 0; i < Count(); ++i) {
    TResidentDevice* dev = Devices(i);
    if (dev->InternalObjectState() != iosDeleted && mdevMatches(*dev, keyword, locations)) FList.push_back(dev);
  }
}

bool TResidentDeviceListEx::DeviceMatchsFilter(const TResidentDevice& dev, const QString& keyword) {
  return keyword.isEmpty() || mdevMatches(dev, keyword, mdevLocationNames());
}

// An added device becomes visible at the end whether or not it matches the keyword, until the
// filter next runs. The element must be a TResidentDevice, since the cast is unchecked.
int TResidentDeviceListEx::Add(TVelmStatedObject* element) {
  const int at = TResidentDeviceList::Add(element);
  FList.push_back(static_cast<TResidentDevice*>(element));
  return at;
}

void TResidentDeviceListEx::Clear() {
  FList.clear();
  TResidentDeviceList::Clear();
}

// Finds the device by its id, so it has to run while the device is still in the base list. The two
// methods below therefore call it before the base class acts; afterwards the visible list could
// hold a pointer to a destroyed device.
void TResidentDeviceListEx::RemoveVisible(const DB_ID& id) {
  TResidentDevice* dev = DevicesById(id);
  if (dev) FList.erase(std::remove(FList.begin(), FList.end(), dev), FList.end());
}

bool TResidentDeviceListEx::DeleteStatedObjectById(const DB_ID& id) {
  RemoveVisible(id);
  return TResidentDeviceList::DeleteStatedObjectById(id);
}

bool TResidentDeviceListEx::MarkObjectDeletedOrDeleteIfNew(const DB_ID& id) {
  RemoveVisible(id);
  return TResidentDeviceList::MarkObjectDeletedOrDeleteIfNew(id);
}

// Sorting the pointers allows a binary search for each visible device in place of a full scan. The
// visible list is cleaned before the base class takes the elements, so no dangling pointer is left
// in it.
int TResidentDeviceListEx::DeleteObjects(std::vector<TVelmStatedObject*> elements) {
  std::sort(elements.begin(), elements.end());
  FList.erase(std::remove_if(FList.begin(), FList.end(),
                             [&](TResidentDevice* dev) {
                               return std::binary_search(elements.begin(), elements.end(),
                                                         static_cast<TVelmStatedObject*>(dev));
                             }),
              FList.end());
  return TResidentDeviceList::DeleteObjects(std::move(elements));
}

// New devices were never stored and are removed outright; others stay in the list marked
// iosDeleted, so that the merge in Apply still sees them. For a new A and a stored B given as {A,
// B, A}, A is dropped once and B is marked.
void TResidentDeviceListEx::MarkDevicesDeletedOrDeleteIfNew(std::vector<TResidentDevice*> devices) {
  std::sort(devices.begin(), devices.end());
  // Duplicates must go, or the same new device would be handed to DeleteObjects twice.
  devices.erase(std::unique(devices.begin(), devices.end()), devices.end());
  FList.erase(std::remove_if(FList.begin(), FList.end(),
                             [&](TResidentDevice* dev) { return std::binary_search(devices.begin(), devices.end(), dev); }),
              FList.end());
  std::vector<TVelmStatedObject*> dropped;
  for (TResidentDevice* dev : devices) {
    if (dev->InternalObjectState() == iosNew) dropped.push_back(dev);
    else dev->SetInternalObjectState(iosDeleted);
  }
  DeleteObjects(std::move(dropped));
}

// A device marked deleted is no longer visible; when a record arrives for it, it is shown again
// before the base class takes the record over. The keyword is not consulted here.
TResidentDevice* TResidentDeviceListEx::SetupDevice(const DB_ID& id, const Managed_Device& record) {
  TResidentDevice* dev = DevicesById(id);
  if (dev && dev->InternalObjectState() == iosDeleted && std::find(FList.begin(), FList.end(), dev) == FList.end()) {
    // Back in list order among the visible devices.
    int before = 0;
    // Counts the visible devices that precede this one in the full list. With the list A, B, C, D,
    // of which A and D are visible, C gets before = 1 and the visible list becomes A, C, D.
    for (int i = 0; i < Count() && Devices(i) != dev; ++i)
      if (std::find(FList.begin(), FList.end(), Devices(i)) != FList.end()) ++before;
    FList.insert(FList.begin() + before, dev);
  }
  return TResidentDeviceList::SetupDevice(id, record);
}

// The visible list is emptied before the copy and rebuilt after it, so that it keeps no pointer to
// an earlier device. The keyword in force survives, which lets a reload or an Apply keep the
// user's filter.
void TResidentDeviceListEx::CloneFrom(const TResidentDeviceList& source) {
  FList.clear();
  source.Clone(*this);
  ApplyFilter(FKeyword);
}

// ---- the devices grid's mediator

namespace DevicesMediator {

TDevicesMediator::TDevicesMediator(QWidget* form, TResidentDeviceListEx& devices)
    : FForm(form), FResidentDevices(devices), FLocations(mdevLocationNames()) {}

// The names are a snapshot taken when the mediator is built, so that painting cells does not read
// the facts again. Changed locations show in the grid only after this call.
void TDevicesMediator::RefreshLocations() { FLocations = mdevLocationNames(); }

// The row data is a position in the visible list, not an id. A row left over from before a filter
// or deletion may lie past the end and then gives null, which the callers check; within range it
// names whatever device is now at that position.
TResidentDevice* TDevicesMediator::DeviceOf(VelmGrid::TRowData row) const {
  const int i = RowDataToInt(row, -1);
  return i >= 0 && i < FResidentDevices.VisibleCount() ? FResidentDevices.VisbleItem(i) : nullptr;
}

int TDevicesMediator::GetRootChildrenCount(VelmGrid::TVedavoGrid*) { return FResidentDevices.VisibleCount(); }

void TDevicesMediator::GetRootChild(VelmGrid::TVedavoGrid*, int childIndex, VelmGrid::TVedavoGridRowInfo& info) {
  info.Data = IntToRowData(childIndex, -1);
}

QVariant TDevicesMediator::GetCellValue(VelmGrid::TVedavoGrid*, int colTag, VelmGrid::TRowData row,
                                        VelmGrid::TGetCellValuePurpose purpose) {
  const TResidentDevice* dev = DeviceOf(row);
  if (!dev) return QString();
  const TDeviceProfile* p = dev->Profile();
  // The DHCP range is shown only for a device with an assigned address whose profile acts as DHCP
  // server. mdevRow applies the same condition.
  const bool dhcp = p && p->IsDHCPServer() && dev->AssignedIP();
  switch (colTag) {
    // The state column shows no text because CustomDrawDataCell paints a glyph there. For other
    // purposes the value is 2 minus the state number: an error (0) gives "2", a warning (1) gives
    // "1", and a state of 2 gives "0".
    case 0:
      return purpose == VelmGrid::TGetCellValuePurpose::gvForDisplay ? QString()
                                                                       : QString::number(2 - dev->StateNumber());
    case 1: return dev->UniqueId();
    case 2: return dev->DeviceType();
    case 3: return p ? p->Name() : QString();
    case 4: return dev->MACAddress();
    case 5: return GetDeviceAddress(*dev);
    case 6: return FLocations.value(key(dev->LocationId()));
    case 7: return dev->Greeting();
    case 8: return dhcp && dev->DHCPStart() ? dotted(dev->DHCPStart()) : QString();
    case 9: return dhcp && dev->DHCPEnd() ? dotted(dev->DHCPEnd()) : QString();
    default: return QString();
  }
}

// Errors (state 0) are written in bold red and warnings (state 1) in bold dark red. A row without
// a device counts as state 2 and keeps the grid's own font.
void TDevicesMediator::SetDataCellDrawAttributes(VelmGrid::TVedavoGrid*, int, VelmGrid::TRowData row,
                                                 VelmGrid::TVedavoGridCellDrawState, VelmGrid::TFont& font,
                                                 VelmGrid::TBrush&, VelmGrid::TCellDrawAttributes&) {
  const TResidentDevice* dev = DeviceOf(row);
  const int state = dev ? dev->StateNumber() : 2;
  if (state > 1) return;
  font.Color = state == 0 ? qRgb(0xFF, 0, 0) : qRgb(0x80, 0, 0);
  font.Font.setBold(true);
}

// Paints the glyph centred in the state column, and only for states 0 and 1. Other columns, a grid
// without a canvas and a missing image are left as they are.
void TDevicesMediator::CustomDrawDataCell(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row,
                                          VelmGrid::TVedavoGridCellDrawState, QRect& rect) {
  const TResidentDevice* dev = DeviceOf(row);
  QPainter* canvas = grid ? grid->Canvas() : nullptr;
  if (colTag != 0 || !canvas || !dev || dev->StateNumber() > 1) return;
  QImage glyph;
  GetCommonGlyph(dev->StateNumber() == 0 ? cgkError : cgkWarning, glyph);
  if (glyph.isNull()) return;
  canvas->drawImage(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, glyph.size(), rect).topLeft(), glyph);
}

}  // namespace DevicesMediator

// Holds the working copies. The profiles are declared before the devices and so outlive them on
// destruction, which matters because the device list points to the profile list.
struct TMDevicesModel::Impl {
  TDeviceProfileList profiles;
  TResidentDeviceListEx devices;
  TConflictList deviceConflicts, profileConflicts;
  std::unique_ptr<TDeviceProfileList> dialogProfiles;
  std::unique_ptr<TDeviceProfilesModel> dialogModel;
  // Ties the devices to this copy's profiles instead of the central ones, so that unsaved profile
  // edits show in the device rows.
  Impl() { devices.Profiles = &profiles; }
  // The device with that id (the first one), else null; the list keeps an index by id.
  TResidentDevice* device(std::int64_t k) const {
    return static_cast<TResidentDevice*>(devices.GetStatedObjectsById(unkey(k)));
  }
};

TMDevicesModel::TMDevicesModel() : d(std::make_unique<Impl>()) {}
TMDevicesModel::~TMDevicesModel() = default;

TDeviceProfileList& TMDevicesModel::Profiles() { return d->profiles; }
TResidentDeviceList& TMDevicesModel::Devices() { return d->devices; }
TResidentDeviceListEx& TMDevicesModel::VisibleDevices() { return d->devices; }

// The mediator works on the model's own visible list, so the model has to outlive it.
std::unique_ptr<VelmGrid::TVedavoGridMediator> CreateDevicesMediator(QWidget* form, TMDevicesModel& model) {
  return std::make_unique<DevicesMediator::TDevicesMediator>(form, model.VisibleDevices());
}

// Discards unsaved edits and takes fresh copies. The central lists are fetched only when empty;
// clearGlobal empties them first to force a new read. The conflict lists are emptied too, so
// CheckConflicts has to run before the status says anything about the new data.
void TMDevicesModel::Load(bool clearGlobal) {
  TCentralLists& g = CentralLists();
  if (clearGlobal) {
    g.ResidentDevices->Clear();
    g.ResidentDeviceProfiles->Clear();
  }
  if (g.ResidentDeviceProfiles->Count() == 0) g.ResidentDeviceProfiles->Velm_GetDeviceProfileList();
  if (g.ResidentDevices->Count() == 0) g.ResidentDevices->Velm_GetResidentDeviceList();
  // Profiles are copied before devices because CloneFrom runs the filter, which reads the names
  // and address kind from the devices' profiles.
  g.ResidentDeviceProfiles->Clone(d->profiles);
  d->devices.CloneFrom(*g.ResidentDevices);
  d->deviceConflicts.Clear();
  d->profileConflicts.Clear();
  FChanged = false;
}

namespace {

// Flattens a device into plain values, so that a row stays usable after the device changes or goes
// away. ProfileId is 0 without a profile. State is the edit state, while Conflict is the state
// number, where 0 is an error and 1 a warning.
TMDeviceRow mdevRow(const TResidentDevice& dev, const QHash<qint64, QString>& locations) {
  TMDeviceRow r;
  r.Id = key(dev.DeviceId());
  r.Stored = !dev.IdIsFake();
  r.UniqueID = dev.UniqueId();
  r.DeviceType = dev.DeviceType();
  const TDeviceProfile* p = dev.Profile();
  r.ProfileId = p ? key(p->GetObjectId()) : 0;
  r.ProfileName = p ? p->Name() : QString();
  r.SupportsUpdate = p && p->SupportsSIPBasedUpdate();
  r.MAC = dev.MACAddress();
  r.Address = GetDeviceAddress(dev);
  r.Location = locations.value(key(dev.LocationId()));
  if (p && p->IsDHCPServer() && dev.AssignedIP()) {
    r.DHCPStart = dev.DHCPStart() ? dotted(dev.DHCPStart()) : QString();
    r.DHCPEnd = dev.DHCPEnd() ? dotted(dev.DHCPEnd()) : QString();
  }
  r.AssignedContact = dev.AssignedContact();
  r.Greeting = dev.Greeting();
  r.State = int(dev.InternalObjectState());
  r.Conflict = dev.StateNumber();
  return r;
}

}  // namespace

// Covers the full list whatever the filter hides; only devices marked deleted are left out.
// VisibleRows gives the filtered set.
std::vector<TMDeviceRow> TMDevicesModel::Rows() const {
  std::vector<TMDeviceRow> rows;
  rows.reserve(std::size_t(d->devices.Count()));
  const QHash<qint64, QString> locations = mdevLocationNames();
  for (int i = 0; i < d->devices.Count(); ++i) {
    const TResidentDevice* dev = d->devices.Devices(i);
    if (dev->InternalObjectState() != iosDeleted) rows.push_back(mdevRow(*dev, locations));
  }
  return rows;
}

void TMDevicesModel::ApplyFilter(const QString& keyword) { d->devices.ApplyFilter(keyword); }

std::vector<TMDeviceRow> TMDevicesModel::VisibleRows() const {
  std::vector<TMDeviceRow> rows;
  rows.reserve(std::size_t(d->devices.VisibleCount()));
  const QHash<qint64, QString> locations = mdevLocationNames();
  for (int i = 0; i < d->devices.VisibleCount(); ++i) rows.push_back(mdevRow(*d->devices.VisbleItem(i), locations));
  return rows;
}

bool TMDevicesModel::DeviceMatchesFilter(const TMDeviceRow& r, const QString& keyword) {
  if (keyword.isEmpty()) return true;
  for (const QString* t : {&r.UniqueID, &r.DeviceType, &r.Greeting, &r.AssignedContact, &r.MAC, &r.ProfileName, &r.Address,
                           &r.Location})
    if (!t->isEmpty() && t->contains(keyword, Qt::CaseInsensitive)) return true;
  return false;
}

int TMDevicesModel::ProfileCount() const { return d->profiles.Count(); }

// Makes sure that each given type has a live default profile in the working copy, then lets the
// type's own code bring that profile up to date. Returns whether this call changed something.
// FChanged is only ever raised here, so earlier unsaved edits are not forgotten.
bool TMDevicesModel::CheckDefaultProfiles(const QStringList& typesWithDefault) {
  bool changed = false;
  // The host services over the working copies, once for all types.
  TDPServant servant{ServantLists()};
  for (const QString& type : typesWithDefault) {
    TDeviceProfile* found = nullptr;
    for (int i = 0; i < d->profiles.Count() && !found; ++i) {
      TDeviceProfile* p = d->profiles.Profiles(i);
      if (p->DeviceType() == type && p->IsDefault() && p->InternalObjectState() != iosDeleted) found = p;
    }
    if (!found) {
      SIPDevice_Profile v;
      // Fields not set below start as zero bytes.
      std::memset(static_cast<void*>(&v), 0, sizeof v);
      v.DisplayType = decltype(v.DisplayType)(2);
      v.Is_Default = true;
      found = new TDeviceProfile(v);
      found->SetDeviceType(type);
      found->SetName(QStringLiteral("<Default - %1>").arg(type));
      // The fake id keeps the profile addressable until it is stored. It is set before Add so that
      // the list receives the profile with its id.
      found->SetProfileId(d->profiles.GetUniqFakeId());
      found->SetInternalObjectState(iosNew);
      d->profiles.Add(found);
      changed = true;
    }
    // Runs for a profile just created as well as for one found. A new profile keeps its new state,
    // since marking it modified would lose the fact that it is not stored yet.
    if (DPMod_UpdateDefaultProfile(DPProfileSource(*found), type.toLatin1(), servant)) {
      found->SetStateModifiedIfNotNew();
      changed = true;
    }
  }
  if (changed) FChanged = true;
  return changed;
}

// Creates an unsaved device under a fake id and returns its packed id. Uniqueness of the unique id
// is not tested here: CreateDeviceRange and CreateMultipleDevices do that before they call.
std::int64_t TMDevicesModel::AddDevice(std::int64_t profileId, const QString& uniqueId, const QString& mac) {
  auto* dev = new TResidentDevice;
  dev->SetDeviceId(d->devices.GetUniqFakeId());
  // At most 31 characters are kept, so a longer id is stored shortened.
  dev->SetUniqueId(uniqueId.left(31));
  // Brings the address to one spelling: "00-1a:2b" becomes "001A2B".
  dev->SetMACAddress(mac.toUpper().remove(QLatin1Char('-')).remove(QLatin1Char(':')));
  dev->SetProtocol(2);  // SIP
  dev->SetProfileId(unkey(profileId));
  // A new device starts at the system's default location.
  if (const auto facts = DPSystemFacts())
    if (const std::optional<std::int64_t> location = facts->DefaultLocationID()) dev->SetLocationId(unkey(*location));
  dev->ParentList = &d->devices;
  dev->SetInternalObjectState(iosNew);
  d->devices.Add(dev);
  // The ids, the address and the profile are set by now, so the indexes take up the final values.
  // Later writes that bypass the indexes need a ReBuildIndexes.
  dev->InsertIndexes();
  FChanged = true;
  return key(dev->DeviceId());
}

namespace {
// The device AddDevice has just appended (the list's last one), found without a search.
TResidentDevice* lastAdded(TResidentDeviceList& devices, std::int64_t id) {
  TResidentDevice* dev = devices.Count() > 0 ? devices.Devices(devices.Count() - 1) : nullptr;
  // The id is compared because the last device is not necessarily the one asked for; if it
  // differs, the search by id takes over.
  if (dev && key(dev->GetObjectId()) == id) return dev;
  return static_cast<TResidentDevice*>(devices.GetStatedObjectsById(unkey(id)));
}
// Six digits drawn uniformly from the system's cryptographic source.
QString generatedPassword() { return QString::number(QRandomGenerator::system()->bounded(100000, 1000000)); }
}  // namespace

// Addresses come in upper case, so a caller should compare in upper case too. Devices marked
// deleted do not count, which frees their addresses for new devices.
QSet<QString> TMDevicesModel::ExistingMacs() const {
  QSet<QString> macs;
  macs.reserve(d->devices.Count());
  for (int i = 0; i < d->devices.Count(); ++i) {
    auto* dev = static_cast<TResidentDevice*>(d->devices.StatedObjects(i));
    if (dev->InternalObjectState() != iosDeleted && !dev->MACAddress().isEmpty()) macs.insert(dev->MACAddress().toUpper());
  }
  return macs;
}

// Puts the device on the unit and gives it a free port there, or returns 0 when the id is unknown.
// The unit and a port of 0 are set before the search, so that the list is searched with the device
// on its new unit and without its old port.
int TMDevicesModel::PrepareNewAnalogDevice(std::int64_t id, int unitId) {
  auto* dev = static_cast<TResidentDevice*>(d->devices.GetStatedObjectsById(unkey(id)));
  if (!dev) return 0;
  dev->SetVelmWrenId(unitId);
  dev->SetAssignedPort(0);
  const int port = d->devices.GetFreeAnalogPort(1, unitId);
  dev->SetAssignedPort(port);
  return port;
}

// Makes count devices with consecutive ids and steps over ids already in use. Without padding,
// prefix "A", start 1 and count 3 with "A2" taken gives A1, A3 and A4: the taken id raises count
// to 4, so the loop runs one turn longer.
std::vector<std::int64_t> TMDevicesModel::CreateDeviceRange(std::int64_t profileId, const QString& prefix, int start,
                                                            int count, int unitId,
                                                            const std::function<bool()>& step,
                                                            const QString& deviceType) {
  std::vector<std::int64_t> made;
  if (count <= 0) return made;
  QSet<QString> used;
  used.reserve(d->devices.Count() + count);
  // Devices marked deleted are included, so their ids are not given out again before the deletion
  // is applied.
  for (int i = 0; i < d->devices.Count(); ++i)
    used.insert(static_cast<TResidentDevice*>(d->devices.StatedObjects(i))->UniqueId());
  // The width is worked out once from the requested count, before skipped ids raise it, so that
  // all ids of the range are formatted alike.
  const int width = RangeIdWidth(start, count);
  const TDeviceProfile* profile = d->profiles.ById(unkey(profileId));
  // Analog devices have no profile: their type comes from the template.
  const bool analog = IsAnalogType(!deviceType.isEmpty() ? deviceType : profile ? profile->DeviceType() : QString());
  const int ports = analog ? AnalogPortCount() : 0;
  int port = 1;
  for (int i = 0; i < count; ++i) {
    const QString id = RangeDeviceId(prefix, start + i, width);
    if (used.contains(id)) {
      ++count;  // the range moves on
      continue;
    }
    used.insert(id);
    made.push_back(AddDevice(profileId, id, QString()));
    if (analog) {
      auto* dev = lastAdded(d->devices, made.back());
      if (!profile) dev->SetProtocol(1);  // an analog port already while its port is chosen
      dev->SetVelmWrenId(unitId);
      // The search starts at the port found last, so lower ports are not tried again for later
      // devices. The result is capped at the number of ports: with 24 ports, a result of 25
      // becomes 24.
      port = std::min(d->devices.GetFreeAnalogPort(port, unitId), ports);
      dev->SetAssignedPort(port);
    }
    // The callback reports progress and can stop the run. The device just made stays in the
    // result, as do those before it.
    if (step && !step()) break;
  }
  return made;
}

QString TMDevicesModel::DeviceIdPrefix(const QString& deviceType) { return Options().DeviceIdPrefix(deviceType); }

// The leading :: reaches the free function; without it the method would call itself.
void TMDevicesModel::SetDeviceIdPrefix(const QString& deviceType, const QString& prefix) {
  ::SetDeviceIdPrefix(deviceType, prefix);
}

// Turns one edited template device into a range. The template's unique id serves as the prefix and
// is remembered for its type, the template is removed, and its settings are copied to the devices
// made. An unknown template gives an empty result.
std::vector<std::int64_t> TMDevicesModel::CreateDeviceRangeFromTemplate(std::int64_t templateId, int start, int count,
                                                                        int unitId, const std::function<bool()>& step) {
  auto* tmpl = static_cast<TResidentDevice*>(d->devices.GetStatedObjectsById(unkey(templateId)));
  if (!tmpl) return {};
  // All that is needed from the template is copied here, because DeleteDevices destroys it if it
  // is new.
  const TDPDeviceValues values = tmpl->PluginValues();
  const QString prefix = tmpl->UniqueId();
  const std::int64_t profile = key(tmpl->ProfileId());
  const QString type = tmpl->DeviceType();
  SetDeviceIdPrefix(type, prefix);
  // The frame wrote the template's ids past the indexes.
  d->devices.ReBuildIndexes();
  // Has to follow the index rebuild, since it finds the template through its id, and to precede
  // the creation, so that a new template's own id and port are no longer in the list.
  DeleteDevices({templateId});
  std::vector<std::int64_t> made = CreateDeviceRange(profile, prefix, start, count, unitId, step, type);
  for (std::int64_t k : made) {
    auto* dev = d->device(k);
    TDPDeviceValues v = values;
    // These three values belong to the single device; taking them from the template would give all
    // devices the same id and port.
    const TDPDeviceValues own = dev->PluginValues();
    v.DeviceID = own.DeviceID;
    v.UniqueID = own.UniqueID;
    v.AssignedPort = own.AssignedPort;
    // The running number in place of every "?" of the assigned contact, when the profile uses it.
    if (dev->IsContactUsed()) {
      // The part after the prefix, read as a number, loses its leading zeros: with prefix "A", the
      // device "A007" turns the contact "Room ?" into "Room 7".
      const QString number = dev->UniqueId().mid(prefix.size());
      v.AssignedContact.replace('?', QByteArray::number(number.toInt()));
    }
    dev->ApplyPluginValues(v);
  }
  return made;
}

// Uses the given address both as unique id and as MAC. Entries already used as a unique id, or
// repeated in the list, are skipped, so the result can be shorter than the input. The comparison
// is by exact text.
std::vector<std::int64_t> TMDevicesModel::CreateMultipleDevices(std::int64_t profileId, const QStringList& macs,
                                                                bool autoFill, const std::function<bool()>& step) {
  std::vector<std::int64_t> made;
  QSet<QString> used;
  for (int i = 0; i < d->devices.Count(); ++i)
    used.insert(static_cast<TResidentDevice*>(d->devices.StatedObjects(i))->UniqueId());
  for (const QString& mac : macs) {
    if (used.contains(mac)) continue;
    used.insert(mac);
    const std::int64_t id = AddDevice(profileId, mac, mac);
    if (autoFill) {
      auto* dev = lastAdded(d->devices, id);
      TDPDeviceValues v = dev->PluginValues();
      // The upper bound is exclusive, so the number runs from 100000 to 999999 and has six digits
      // without padding.
      v.ProxyPassword = generatedPassword().toLatin1();
      dev->ApplyPluginValues(v);
    }
    made.push_back(id);
    if (step && !step()) break;
  }
  return made;
}

// Unknown ids are ignored and repeated ones count once. FChanged is set for any non-empty request,
// even if no device was found.
void TMDevicesModel::DeleteDevices(const std::vector<std::int64_t>& ids) {
  std::vector<TResidentDevice*> devices;
  devices.reserve(ids.size());
  for (std::int64_t k : ids)
    if (auto* dev = d->devices.DevicesById(unkey(k))) devices.push_back(dev);
  std::sort(devices.begin(), devices.end());
  devices.erase(std::unique(devices.begin(), devices.end()), devices.end());
  // Index entries go first, because the next call destroys new devices and an entry must not
  // outlast its device.
  for (TResidentDevice* dev : devices) dev->DeleteFromIndexLists();
  d->devices.MarkDevicesDeletedOrDeleteIfNew(std::move(devices));
  if (!ids.empty()) FChanged = true;
}

// Gives each device a screen name made from its user, its unique id and the rule, and returns how
// many devices changed. The association and user lists are fetched only if still empty. Deleted
// and unknown devices are skipped.
int TMDevicesModel::SetScreenNames(const std::vector<std::int64_t>& ids, int rule) {
  TCentralLists& g = CentralLists();
  if (g.UserDevAssocs && g.UserDevAssocs->Count() == 0) g.UserDevAssocs->Velm_GetUserDevAssList();
  if (g.VelmUsers && g.VelmUsers->Count() == 0) g.VelmUsers->Velm_GetUserList();
  const TDPServantLists lists = ServantLists();
  int changed = 0;
  for (std::int64_t k : ids) {
    auto* dev = d->device(k);
    if (!dev || dev->InternalObjectState() == iosDeleted) continue;
    // The applied associations, not the assignment window's edits.
    const TVelmUser* user = nullptr;
    if (g.UserDevAssocs && g.VelmUsers) {
      const std::vector<DB_ID> users = g.UserDevAssocs->GetUserIdsByDevID(dev->DeviceId());
      // If several users share the device, the first one gives the name. Without a user the
      // pointer stays null and is passed on that way.
      if (!users.empty()) user = g.VelmUsers->GetVelmUserByUserId(users.front());
    }
    const QString name = GetScreenNameByUser(user, dev->UniqueId(), rule);
    if (SetDeviceScreenName(*dev, d->profiles, name, &lists) > 0) ++changed;
  }
  if (changed > 0) FChanged = true;
  return changed;
}

// Marks devices and their profiles as modified although no value differs, so that the next Apply
// treats them as changes. New ones keep their new state.
void TMDevicesModel::MarkForRegeneration(const std::vector<std::int64_t>& ids) {
  for (std::int64_t k : ids) {
    auto* dev = d->device(k);
    if (!dev) continue;
    dev->SetStateModifiedIfNotNew();
    if (TDeviceProfile* p = dev->Profile()) p->SetStateModifiedIfNotNew();
    FChanged = true;
  }
}

// Brings changes stored by others into the working copies and reports what met with local edits.
// The Added, Updated and Deleted numbers come straight from the notification, while the results
// tell how many of them touched local work. Without a notification nothing is done and the result
// is empty.
TMDevicesExternalChange TMDevicesModel::ProcessExternalChanges(const TAdminUINotification* notice,
                                                               const TExternalChangeDescr* changes) {
  TMDevicesExternalChange c;
  if (!notice) return c;
  // A sweep of this program (the default profiles updated for many devices) sends an empty
  // notification whose description names the kinds.
  TExternalChangeDescr descr = GetExternalChangeTypeSet(notice);
  if (changes) descr.DBChanges |= changes->DBChanges;
  c.Devices = descr.Has(echkDevice);
  c.Profiles = descr.Has(echkDeviceProfile);
  c.DevicesAdded = int(notice->add_ResidentDevices.List.len);
  c.DevicesUpdated = int(notice->upd_ResidentDevices.List.len);
  c.DevicesDeleted = int(notice->del_ResidentDevices.List.len);
  c.ProfilesAdded = int(notice->add_SIPDevice_Profiles.List.len);
  c.ProfilesUpdated = int(notice->upd_SIPDevice_Profiles.List.len);
  c.ProfilesDeleted = int(notice->del_SIPDevice_Profiles.List.len);
  const auto take = [](const TExternalChangeResult& r, TMDevicesExternalChange::TResult& out) {
    out.Changed = r.Changed;
    out.Deleted = r.Deleted;
    out.DelChanged = r.DelChanged;
    out.CascadeDeleted = r.CascadeDeleted;
  };
  // Profiles are handled before devices, because the devices refer to them and can be deleted
  // along with a profile.
  if (c.Profiles) {
    TExternalChangeResult r;
    d->profiles.ProcessExternalChanges(&descr, r);
    take(r, c.ProfileResult);
    c.StillChanged = d->profiles.Changed();
  }
  // A change to profiles alone also runs the device list, which is how devices deleted in the wake
  // of a profile are found and counted.
  if (c.Devices || c.Profiles) {
    TExternalChangeResult r;
    d->devices.ProcessExternalChanges(&descr, r);
    take(r, c.DeviceResult);
    c.StillChanged = c.StillChanged || d->devices.Changed();
    // Devices may have come, gone or got new ids, so the indexes are rebuilt and the visible list
    // is filled again with the current keyword.
    d->devices.ReBuildIndexes();
    d->devices.ApplyFilter(d->devices.Keyword());
  }
  return c;
}

namespace {
// "updated 2 devices (including 1 that you modified and 1 that you deleted)"; empty for 0.
QString mdevChangeItem(const char* verb, int count, const QString& name, int modified, int deleted) {
  if (count <= 0) return QString();
  QString item = QStringLiteral("%1 %2 %3").arg(QLatin1String(verb)).arg(count).arg(count == 1 ? name : name + QLatin1Char('s'));
  QStringList own;
  if (modified > 0) own << QStringLiteral("%1 that you modified").arg(modified);
  if (deleted > 0) own << QStringLiteral("%1 that you deleted").arg(deleted);
  if (!own.isEmpty()) item += QStringLiteral(" (including %1)").arg(own.join(QLatin1String(" and ")));
  return item;
}

QString mdevChangePart(const QString& name, int added, int updated, int deleted,
                       const TMDevicesExternalChange::TResult& r) {
  QStringList items;
  // Added objects carry no counts of own edits, since the user cannot have edited what was not
  // there before. For updates the counts are the user's modified and deleted objects, for
  // deletions the modified ones.
  for (const QString& item : {mdevChangeItem("added", added, name, 0, 0),
                              mdevChangeItem("updated", updated, name, r.Changed, r.DelChanged),
                              mdevChangeItem("deleted", deleted, name, r.Deleted, 0)})
    if (!item.isEmpty()) items << item;
  return items.join(QLatin1String(", "));
}
}  // namespace

// Builds one sentence such as "Another administrator of the Velm has updated 2 devices (including
// 1 that you modified), deleted 1 device profile." It is empty when there is nothing to list.
// Sentences on devices lost with their profile and on ignored local edits follow only where they
// apply.
QString TMDevicesModel::ComposeExternalChangesMessage(const TMDevicesExternalChange& c) {
  QStringList parts;
  if (c.Devices) {
    const QString part = mdevChangePart(QStringLiteral("device"), c.DevicesAdded, c.DevicesUpdated, c.DevicesDeleted,
                                        c.DeviceResult);
    if (!part.isEmpty()) parts << part;
  }
  if (c.Profiles) {
    const QString part = mdevChangePart(QStringLiteral("device profile"), c.ProfilesAdded, c.ProfilesUpdated,
                                        c.ProfilesDeleted, c.ProfileResult);
    if (!part.isEmpty()) parts << part;
  }
  if (parts.isEmpty()) return QString();
  QString message = QStringLiteral("Another administrator of the Velm has %1.").arg(parts.join(QLatin1String(", ")));
  const int cascade = c.DeviceResult.CascadeDeleted;
  if (cascade > 0) {
    const bool one = cascade == 1;
    message += QStringLiteral("\r\nAdditionally, because of profile%1 deletion, %2 device%3 you created %4 deleted too.")
                   .arg(one ? QString() : QStringLiteral("s"))
                   .arg(cascade)
                   .arg(one ? QString() : QStringLiteral("s"))
                   .arg(one ? QStringLiteral("is") : QStringLiteral("are"));
  }
  if (c.DeviceResult.NonEmpty() || c.ProfileResult.NonEmpty()) message += QStringLiteral("\r\nYour intersecting changes are ignored.");
  return message;
}

// Asks the devices for their own states. It does not look at FChanged, which also covers profile
// edits.
bool TMDevicesModel::DevicesChanged() const { return d->devices.Changed(); }

std::vector<std::int64_t> TMDevicesModel::DeviceIds() const {
  std::vector<std::int64_t> ids;
  ids.reserve(std::size_t(d->devices.Count()));
  for (int i = 0; i < d->devices.Count(); ++i)
    if (d->devices.Devices(i)->InternalObjectState() != iosDeleted) ids.push_back(key(d->devices.Devices(i)->DeviceId()));
  return ids;
}

// Drops the old findings and checks both lists anew. HasErrors and ConflictStatus only read what
// is stored here, so this must run after edits for them to be current.
void TMDevicesModel::CheckConflicts() {
  d->profileConflicts.Clear();
  d->profileConflicts.CheckListConflicts(d->profiles);
  d->deviceConflicts.Clear();
  d->deviceConflicts.CheckListConflicts(d->devices);
}

void TMDevicesModel::RebuildIndexes() { d->devices.ReBuildIndexes(); }

bool TMDevicesModel::HasErrors() const { return d->deviceConflicts.HasErrors() || d->profileConflicts.HasErrors(); }

// Level 2 stands for errors, 1 for warnings and 0 for neither. Errors are tested first, so a
// warning in the profiles together with an error in the devices gives level 2 and the text for
// devices. The level pointer may be null.
QString TMDevicesModel::ConflictStatus(int* level) const {
  const bool pe = d->profileConflicts.HasErrors(), de = d->deviceConflicts.HasErrors();
  const bool pw = d->profileConflicts.HasWarnings(), dw = d->deviceConflicts.HasWarnings();
  auto set = [&](int l, const char* t) {
    if (level) *level = l;
    return QString::fromLatin1(t);
  };
  if (pe && de) return set(2, "Apply and Update functions are blocked until you fix the errors in devices and profiles");
  if (pe) return set(2, "Apply and Update functions are blocked until you fix the errors in profiles");
  if (de) return set(2, "Apply and Update functions are blocked until you fix the errors in devices");
  if (pw && dw) return set(1, "There are warnings in both device and profile lists");
  if (pw) return set(1, "There are warnings in the profile list");
  if (dw) return set(1, "There are warnings in the device list");
  return set(0, "No errors");
}

// Writes the working copies to the central lists and the database. It returns false when the
// device limit refuses, with the reason in error, and also when there is nothing to save and force
// is not set, in which case error is untouched. A failure while saving is thrown on to the caller.
bool TMDevicesModel::Apply(bool force, int stagger, QString* error, const QString& caption) {
  int count = 0, changes = 0;
  for (int i = 0; i < d->devices.Count(); ++i) {
    // The limit counts the devices that will remain, so deleted ones are left out. The number of
    // changes only sets the length of the progress display.
    const TInternalObjectState s = d->devices.StatedObjects(i)->InternalObjectState();
    if (s != iosDeleted) ++count;
    if (s != iosInitial) ++changes;
  }
  for (int i = 0; i < d->profiles.Count(); ++i)
    if (d->profiles.StatedObjects(i)->InternalObjectState() != iosInitial) ++changes;
  QString message;
  if (!TLimitChecker::GetInstance().CheckManagedDevicesLimit(count, &message, ctApplySettings)) {
    if (error) *error = message;
    return false;
  }
  if (!FChanged && !force) return false;
  TCentralLists& g = CentralLists();
  VelmGrid::TdlgProgress progress;
  progress.StartProgress(changes, caption.isEmpty() ? QStringLiteral("Saving Data into the Database ...") : caption, false);
  // The destructor closes the progress display on all ways out, including the rethrown exception.
  struct Stop {
    VelmGrid::TdlgProgress& p;
    ~Stop() { p.StopProgress(); }
  } stop{progress};
  const TransactionDescription transaction = StartTransaction();
  try {
    // Profiles go first because devices refer to them, and the associations follow the devices.
    // All of it lies between StartTransaction and CommitTransaction, so a failure in any step
    // abandons the lot.
    g.ResidentDeviceProfiles->MergeWithClone(d->profiles, d->devices);
    g.ResidentDevices->MergeWithClone(d->devices, g.UserDevAssocs);
    if (g.UserDevAssocs) g.UserDevAssocs->Velm_SubmittChanges();
    // A negative stagger means that no staggered phone update is queued. Otherwise it is queued
    // inside the transaction and depends on its success.
    if (stagger >= 0) QueuePhoneUpdateStaggering(transaction, stagger);
    CommitTransaction();
  } catch (...) {
    // The transaction closes without the changes; the working copies keep the edits.
    AbandonTransaction();
    // A merge that got through may have dropped devices from the copy: the visible list again.
    d->devices.ApplyFilter(d->devices.Keyword());
    // FChanged is still true at this point, so the user can try Apply again with the same edits.
    throw;
  }
  // The working copies start again from what is now stored.
  g.ResidentDeviceProfiles->Clone(d->profiles);
  d->devices.CloneFrom(*g.ResidentDevices);
  FChanged = false;
  return true;
}

void TMDevicesModel::UpdateDevices(const std::vector<std::int64_t>& ids, std::uint32_t seconds) {
  std::vector<DB_ID> list;
  // Devices not stored yet have fake ids that the server does not know, so they are left out. If
  // none remain, no request is sent.
  for (std::int64_t k : ids)
    if (!IsFakeDB_ID(unkey(k))) list.push_back(unkey(k));
  if (!list.empty()) ForceUpdateDevices(list, seconds);
}

QList<TPedProfile> TMDevicesModel::PedProfiles() const {
  QList<TPedProfile> out;
  for (int i = 0; i < d->profiles.Count(); ++i) {
    TDeviceProfile* p = d->profiles.Profiles(i);
    if (p->InternalObjectState() == iosDeleted) continue;
    TPedProfile pp;
    pp.Name = p->Name();
    pp.DeviceType = p->DeviceType();
    pp.IsDefault = p->IsDefault();
    pp.Id = key(p->GetObjectId());
    out << pp;
  }
  return out;
}

// Collects the types of live devices whose profile is absent or marked deleted. Types that work
// without a profile can appear too, as the type itself is not tested.
QSet<QString> TMDevicesModel::DeviceTypesWithoutProfile() const {
  QSet<QString> out;
  for (int i = 0; i < d->devices.Count(); ++i) {
    auto* dev = static_cast<TResidentDevice*>(d->devices.StatedObjects(i));
    if (dev->InternalObjectState() == iosDeleted) continue;
    auto* p = d->profiles.GetStatedObjectsById(dev->ProfileId());
    if (!p || p->InternalObjectState() == iosDeleted) out.insert(dev->DeviceType());
  }
  return out;
}

QStringList TMDevicesModel::ProfileDeviceTypes() const {
  QStringList types;
  for (int i = 0; i < d->profiles.Count(); ++i) {
    TDeviceProfile* p = d->profiles.Profiles(i);
    if (p->InternalObjectState() != iosDeleted && !types.contains(p->DeviceType())) types << p->DeviceType();
  }
  return types;
}

// Sorted by name without regard to case. The sort is stable, so names that differ only in case
// stay in list order.
std::vector<std::pair<std::int64_t, QString>> TMDevicesModel::ProfilesOfType(const QString& type) const {
  std::vector<std::pair<std::int64_t, QString>> out;
  for (int i = 0; i < d->profiles.Count(); ++i) {
    TDeviceProfile* p = d->profiles.Profiles(i);
    if (p->InternalObjectState() != iosDeleted && p->DeviceType() == type) out.emplace_back(key(p->GetObjectId()), p->Name());
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const auto& a, const auto& b) { return a.second.compare(b.second, Qt::CaseInsensitive) < 0; });
  return out;
}

// Counts up from 1 until an id is free: with "P1" and "P3" taken, the prefix "P" gives "P2". Rows
// leaves out deleted devices, so their ids count as free here, unlike in CreateDeviceRange.
QString TMDevicesModel::FirstFreeDeviceId(const QString& prefix) const {
  QSet<QString> used;
  for (const TMDeviceRow& r : Rows()) used.insert(r.UniqueID);
  for (int n = 1;; ++n)
    if (!used.contains(prefix + QString::number(n))) return prefix + QString::number(n);
}

// Groups the given devices by profile. The groups follow the order of the profile list, and the
// ids within a group keep the order given. Devices whose profile is absent or deleted fall out.
std::vector<TMDevicesModel::TProfileDevices> TMDevicesModel::DevicesByProfile(const std::vector<std::int64_t>& ids) const {
  QHash<std::int64_t, std::vector<std::int64_t>> byProfile;
  for (std::int64_t k : ids) {
    auto* dev = d->device(k);
    if (dev && dev->InternalObjectState() != iosDeleted) byProfile[key(dev->ProfileId())].push_back(k);
  }
  std::vector<TProfileDevices> out;
  for (int i = 0; i < d->profiles.Count(); ++i) {
    TDeviceProfile* p = d->profiles.Profiles(i);
    if (p->InternalObjectState() == iosDeleted) continue;
    auto it = byProfile.find(key(p->GetObjectId()));
    if (it == byProfile.end() || it->empty()) continue;
    out.push_back({key(p->GetObjectId()), p->DeviceType(), *it});
  }
  return out;
}

TDeviceEditSession::~TDeviceEditSession() {
  // The device refers to its profile object, the list to all of them.
  Device.reset();
  ProfileList.reset();
  Profiles.clear();
}

// Prepares what a device's plug-in needs for editing: the device, the live profiles of its type
// and the list services. Returns null for an unknown or deleted device. The services point into
// this model, so the session must not outlive it.
std::unique_ptr<TDeviceEditSession> TMDevicesModel::EditSession(std::int64_t id) {
  auto* dev = d->device(id);
  if (!dev || dev->InternalObjectState() == iosDeleted) return nullptr;
  auto s = std::make_unique<TDeviceEditSession>();
  s->Id = id;
  s->DeviceType = dev->DeviceType();
  s->ProfileList = std::make_unique<TDPProfileListObject>();
  IDeviceProfile* own = nullptr;
  for (int i = 0; i < d->profiles.Count(); ++i) {
    TDeviceProfile* p = d->profiles.Profiles(i);
    if (p->InternalObjectState() == iosDeleted || p->DeviceType() != s->DeviceType) continue;
    // The objects are held by pointer, so the interfaces handed to ProfileList stay valid when the
    // vector grows.
    s->Profiles.push_back(std::make_unique<TDPProfileObject>(DPProfileSource(*p)));
    s->ProfileList->Add(s->Profiles.back()->Intf());
    const DB_ID a = p->GetObjectId(), b = dev->ProfileId();
    // Remembers the device's own profile. It stays null if that profile is deleted or of another
    // type, and the device object is then built without one.
    if (a.boxID == b.boxID && a.dbID == b.dbID) own = s->Profiles.back()->Intf();
  }
  s->Device = std::make_unique<TDPDeviceObject>(DPDeviceSource(*dev), own);
  s->Lists = ServantLists();
  return s;
}

bool TMDevicesModel::IsAnalogType(const QString& type) const { return DeviceTypeIsAnalog()(type); }
int TMDevicesModel::AnalogPortCount() const { return d->devices.GetAnalogPortCount(-1); }
int TMDevicesModel::AnalogDeviceCount(int unitId) const { return d->devices.GetAnalogDeviceCount(unitId); }

// The functions capture a pointer to the device list and read it when called, so they see later
// edits. They may be used only while this model exists.
TDPServantLists TMDevicesModel::ServantLists() {
  TDPServantLists lists;
  TResidentDeviceList* devices = &d->devices;
  // The first number from 1 that no device uses after the prefix (8-bit text in the system's
  // code page, as the device ids are stored).
  lists.FirstFreeNumber = [devices](const QByteArray& prefix) {
    const QString p = qtvcl::CodePage1252::ToUnicode(prefix);
    // Ids of devices marked deleted are left out and can be offered again.
    QSet<QString> used;
    for (int i = 0; i < devices->Count(); ++i) {
      auto* x = static_cast<TResidentDevice*>(devices->StatedObjects(i));
      if (x->InternalObjectState() != iosDeleted) used.insert(x->UniqueId());
    }
    int n = 1;
    while (used.contains(p + QString::number(n))) ++n;
    return n;
  };
  lists.DeviceCountForProfile = [devices](const DB_ID& pid) {
    int n = 0;
    for (int i = 0; i < devices->Count(); ++i) {
      auto* x = static_cast<TResidentDevice*>(devices->StatedObjects(i));
      if (x->InternalObjectState() != iosDeleted && x->ProfileId().boxID == pid.boxID && x->ProfileId().dbID == pid.dbID) ++n;
    }
    return n;
  };
  return lists;
}

std::vector<std::int64_t> TMDevicesModel::SimpleDeviceIds() const {
  std::vector<std::int64_t> ids;
  for (int i = 0; i < d->devices.Count(); ++i) {
    const TResidentDevice* dev = d->devices.Devices(i);
    if (dev->InternalObjectState() != iosDeleted && !DP_HasProfile(dev->DeviceType())) ids.push_back(key(dev->DeviceId()));
  }
  return ids;
}

// Calls fn for each live profile and returns how many there were. The interface belongs to an
// object that ends with the loop turn, so fn must not keep it. The conflict is the profile's own,
// so what fn writes there remains.
int TMDevicesModel::ForEachProfile(
    const std::function<void(const QString& type, IDeviceProfile* profile, TConflictDetails& conflict)>& fn) {
  int n = 0;
  for (int i = 0; i < d->profiles.Count(); ++i) {
    TDeviceProfile* p = d->profiles.Profiles(i);
    if (p->InternalObjectState() == iosDeleted) continue;
    TDPProfileObject object(DPProfileSource(*p));
    fn(p->DeviceType(), object.Intf(), p->InternalConflict);
    ++n;
  }
  return n;
}

// Only the first conflict is told, as "kind: details", and an empty half drops out together with
// the colon. No conflict or no device gives an empty text.
QString TMDevicesModel::DeviceConflictText(std::int64_t id) const {
  const auto* dev = d->device(id);
  if (!dev || dev->ConflictList.Count() == 0) return QString();
  const TConflictDetails& c = dev->ConflictList.ConflictContainers(0).ConflictDetails;
  QStringList parts;
  for (const QString& part : {dev->GetConflictSubTypeName(c.SubType()), c.Details()})
    if (!part.isEmpty()) parts << part;
  return parts.join(QLatin1String(": "));
}

// The pointer leads into the device itself and is good only until that device is removed. It is
// null for an unknown id.
TConflictDetails* TMDevicesModel::DeviceConflictSlot(std::int64_t id) {
  auto* dev = d->device(id);
  return dev ? &dev->InternalConflict : nullptr;
}

std::pair<int, QString> TMDevicesModel::DeviceInternalConflict(std::int64_t id) const {
  auto* dev = d->device(id);
  if (!dev) return {int(octNone), QString()};
  return {int(dev->InternalConflict.ConfType()), dev->InternalConflict.Details()};
}

// To be called after a plug-in's frame has written to the device. It marks the device as modified,
// and its profile too if the plug-in asked for that, then rebuilds the indexes. Without the
// rebuild, searches would still go by the old ids and addresses.
void TMDevicesModel::DeviceEdited(std::int64_t id) {
  if (auto* dev = static_cast<TResidentDevice*>(d->devices.GetStatedObjectsById(unkey(id)))) {
    dev->SetStateModifiedIfNotNew();
    // The plug-in asked for the profile to be sent again with the device.
    if (dev->UpdateProfileRequired)
      if (TDeviceProfile* p = dev->Profile()) p->SetStateModifiedIfNotNew();
  }
  // The plug-in's frame wrote the device's ids and addresses past the list's indexes.
  d->devices.ReBuildIndexes();
  FChanged = true;
}

// The dialog works on a second copy, so leaving out TakeProfilesFromDialog discards its edits. The
// returned model refers to that copy and must not be used after the next call here or after
// TakeProfilesFromDialog, since both destroy it.
std::unique_ptr<TDeviceProfilesModel> TMDevicesModel::ProfilesForDialog() {
  d->dialogProfiles = std::make_unique<TDeviceProfileList>();
  d->profiles.Clone(*d->dialogProfiles);
  return std::make_unique<TDeviceProfilesModel>(*d->dialogProfiles, &d->devices);
}

// Takes the dialog's profiles into the working copy and returns the live devices whose profile the
// dialog modified, for a new check. Without an open dialog copy it changes nothing and returns an
// empty list.
std::vector<std::int64_t> TMDevicesModel::TakeProfilesFromDialog() {
  std::vector<std::int64_t> recheck;
  if (!d->dialogProfiles) return recheck;
  // The profiles the dialog changed: their devices get their plug-ins' verdicts again.
  QSet<std::int64_t> changed;
  // Read before the merge, while the states still tell what the dialog did. Only modified profiles
  // count, not new or deleted ones.
  for (int i = 0; i < d->dialogProfiles->Count(); ++i)
    if (d->dialogProfiles->Profiles(i)->InternalObjectState() == iosModified)
      changed.insert(key(d->dialogProfiles->Profiles(i)->GetObjectId()));
  d->profiles.MergeWithGhost(*d->dialogProfiles);
  for (int i = 0; i < d->profiles.Count(); ++i) {
    TDeviceProfile* p = d->profiles.Profiles(i);
    // A profile can ask for its devices to be saved with it. The flag is cleared once the devices
    // are marked, so that a later dialog does not mark them again.
    if (p->UpdateDevicesRequired()) {
      d->devices.SetModifiedByProfile(p->GetObjectId());
      p->SetUpdateDevicesRequired(false);
    }
  }
  d->dialogProfiles.reset();
  FChanged = true;
  for (int i = 0; i < d->devices.Count(); ++i) {
    const TResidentDevice* dev = d->devices.Devices(i);
    if (dev->InternalObjectState() != iosDeleted && changed.contains(key(dev->ProfileId())))
      recheck.push_back(key(dev->DeviceId()));
  }
  return recheck;
}
