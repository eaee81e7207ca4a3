// Stored configuration texts of TarnT profiles and devices: read by the proxies, checked, written
// three times; a text the library takes must be written as valid text, the third writing must
// equal the second (the first may still normalise, as an empty cadence reading as the default),
// and a refused text must stay as it was stored.
#include <cstdio>
#include <cstdlib>

#include "AastraConfigLib.h"
#include "DPTestHost.h"
#include "TarnTPlugin.h"

namespace {
THostServant& servant() {
  static THostServant s = [] {
    THostServant x;
    x.numbers[4] = 0x0A010101u;
    x.numbers[5] = 5060;
    x.texts[11] = "500";
    return x;
  }();
  return s;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool device = data[0] & 1;
  const QByteArray text(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
  THostProfile hp;
  hp.Custom = device ? QByteArray("sip line2 registrar vedavo source : 0\r\n") : text;
  auto profile = MakeProxy<TTarnTEbonyProfileProxy>(&hp, &servant());
  profile->Validate();
  if (device) {
    THostDevice hd;
    hd.UniqueID = DPNameString("dev1");
    hd.Custom = text;
    auto d = MakeProxy<TTarnTBaseDeviceProxy>(&hd, &servant(), profile.get(), false);
    const bool valid = d->BodyValid();
    d->Validate();
    d->FlushChanges();
    if (!valid) {
      if (hd.Custom != text) std::abort();
      return 0;
    }
    const QByteArray first = hd.Custom;
    auto again = MakeProxy<TTarnTBaseDeviceProxy>(&hd, &servant(), profile.get(), false);
    if (!again->BodyValid()) std::abort();
    again->FlushChanges();
    if (hd.Custom != first) std::abort();
    return 0;
  }
  const bool valid = profile->BodyValid();
  profile->FlushChanges();
  if (!valid) {
    if (hp.Custom != text) std::abort();
    return 0;
  }
  auto second = MakeProxy<TTarnTEbonyProfileProxy>(&hp, &servant());
  if (!second->BodyValid()) std::abort();
  second->FlushChanges();
  const QByteArray first = hp.Custom;
  auto again = MakeProxy<TTarnTEbonyProfileProxy>(&hp, &servant());
  if (!again->BodyValid()) std::abort();
  again->Validate();
  again->FlushChanges();
  if (hp.Custom != first) {
    if (std::getenv("TARNT_FUZZ_SHOW")) {
      const QList<QByteArray> a = first.split('\n'), b = hp.Custom.split('\n');
      for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i)
        if (a.value(i) != b.value(i)) std::fprintf(stderr, "%lld\n< %s\n> %s\n", static_cast<long long>(i), a.value(i).constData(), b.value(i).constData());
    }
    std::abort();
  }
  return 0;
}
