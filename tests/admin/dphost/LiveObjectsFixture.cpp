/*
 * Builds one central profile and one device with fixed values, and wraps them as sources for the
 * plug-in objects while plain getters read the same two back.
 */
#include "LiveObjectsFixture.h"

#include "core/ResidentDevices.h"

struct TLiveFixture::Impl {
  SIPDevice_Profile rec{};
  std::unique_ptr<TDeviceProfile> profile;
  TResidentDevice device;
};

TLiveFixture::TLiveFixture() : d(std::make_unique<Impl>()) {
  // The lengths count the terminating zero: 5 + 1 and, for the device type, 11 + 1.
  std::memcpy(d->rec.Name, "Lobby", 6);
  std::memcpy(d->rec.Device_Type, "TarnM Alder", 12);
  d->profile = std::make_unique<TDeviceProfile>(d->rec);
  d->device.SetUniqueId(QStringLiteral("201"));
  d->device.SetMACAddress(QStringLiteral("12AB34"));
}
// Defined here because unique_ptr needs the complete Impl to delete it.
TLiveFixture::~TLiveFixture() = default;

std::shared_ptr<TDPProfileSource> TLiveFixture::ProfileSource() { return DPProfileSource(*d->profile); }
std::shared_ptr<TDPDeviceSource> TLiveFixture::DeviceSource() { return DPDeviceSource(d->device); }
QString TLiveFixture::ProfileName() const { return d->profile->Name(); }
bool TLiveFixture::ProfileIsDefault() const { return d->profile->IsDefault(); }
// Sets the mark in the record itself, which the plug-in interface cannot do.
void TLiveFixture::SetProfileDefault(bool on) { d->profile->EditRecord().Is_Default = on; }
QString TLiveFixture::DeviceUniqueId() const { return d->device.UniqueId(); }
QString TLiveFixture::DeviceMAC() const { return d->device.MACAddress(); }
QString TLiveFixture::DeviceCustom() const { return QString::fromLatin1(d->device.PluginValues().Custom); }
int TLiveFixture::DeviceState() const { return int(d->device.InternalObjectState()); }
void TLiveFixture::SetDeviceState(int s) { d->device.SetInternalObjectState(TInternalObjectState(s)); }
