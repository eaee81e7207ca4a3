// Stored settings trees of any content read through a DP_TarnR or DP_TarnK proxy and written
// again: the proxy neither crashes nor raises, validation ends in a verdict, and what it writes
// once is written again unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "DPTestHost.h"
#include "TarnKProxies.h"
#include "TarnRModels.h"

namespace tarn_fuzz {

using ProfileMaker = std::function<std::unique_ptr<TTarnProfileProxy>(THostProfile&, THostServant&)>;
using DeviceMaker =
    std::function<std::unique_ptr<TTarnDeviceProxy>(THostDevice&, THostServant&, std::unique_ptr<TTarnProfileProxy>)>;

template <class P, class D>
std::pair<ProfileMaker, DeviceMaker> Model() {
  return {[](THostProfile& hp, THostServant& s) -> std::unique_ptr<TTarnProfileProxy> {
            auto p = MakeProxy<P>(&hp, &s);
            p->Initialize(0, true);
            return p;
          },
          [](THostDevice& hd, THostServant& s, std::unique_ptr<TTarnProfileProxy> p) -> std::unique_ptr<TTarnDeviceProxy> {
            auto d = MakeProxy<D>(&hd, &s, p.release(), true);
            d->Initialize(0, true);
            return d;
          }};
}

inline const std::vector<std::pair<ProfileMaker, DeviceMaker>>& Models() {
  static const std::vector<std::pair<ProfileMaker, DeviceMaker>> models = {
      Model<TTarnKAshProfileProxy, TTarnKAshDeviceProxy>(),
      Model<TTarnKElmProfileProxy, TTarnKElmDeviceProxy>(),
      Model<TTarnKPineProfileProxy, TTarnKPineDeviceProxy>(),
      Model<TTarnKFirProfileProxy, TTarnKFirDeviceProxy>(),
      Model<TTarnKYewProfileProxy, TTarnKYewDeviceProxy>(),
      Model<TTarnRBeechProfileProxy, TTarnRBeechDeviceProxy>(),
      Model<TTarnRMapleProfileProxy, TTarnRMapleDeviceProxy>(),
      Model<TWispWillowProfileProxy, TWispWillowDeviceProxy>(),
      Model<TTarnRCedarProfileProxy, TTarnRCedarDeviceProxy>(),
      Model<TTarnRHazelProfileProxy, TTarnRHazelDeviceProxy>(),
      Model<TTarnRLarchProfileProxy, TTarnRLarchDeviceProxy>(),
      Model<TTarnRRowanProfileProxy, TTarnRRowanDeviceProxy>(),
      Model<TTarnKProfileProxy, TTarnKDeviceProxy>(),
  };
  return models;
}

// The first byte chooses the model and whether the text is the profile's or the device's; the
// rest is the stored text. False when a second writing differs from the first.
inline bool RoundTrip(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return true;
  const auto& models = Models();
  const auto& [makeProfile, makeDevice] = models[(data[0] >> 1) % models.size()];
  const bool device = data[0] & 1;
  const QByteArray text(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
  if (text.contains('\0')) return true;  // a stored text ends at its first zero
  THostServant servant;
  if (!device) {
    THostProfile hp;
    hp.Custom = text;
    auto p = makeProfile(hp, servant);
    (void)p->Validate();
    p->FlushChanges();
    const QByteArray first = hp.Custom;
    auto q = makeProfile(hp, servant);
    (void)q->Validate();
    q->FlushChanges();
    return hp.Custom == first;
  }
  THostProfile hp;
  THostDevice hd;
  hd.Custom = text;
  auto d = makeDevice(hd, servant, makeProfile(hp, servant));
  (void)d->Validate();
  d->FlushChanges();
  const QByteArray first = hd.Custom;
  auto e = makeDevice(hd, servant, makeProfile(hp, servant));
  (void)e->Validate();
  e->FlushChanges();
  return hd.Custom == first;
}

}  // namespace tarn_fuzz
