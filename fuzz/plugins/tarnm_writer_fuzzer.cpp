// The TarnM phone file written from settings built out of the input (keys, module keys, line
// texts, custom texts): whatever the texts hold, the written profile and device parts parse
// again, every item comes back under its key, and the phone file is made or refused with a line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "TarnMCfgFile.h"
#include "TarnMConfigManager.h"

namespace {

class Input {
 public:
  Input(const std::uint8_t* d, std::size_t n) : d_(d), n_(n) {}
  std::uint8_t Byte() { return at_ < n_ ? d_[at_++] : 0; }
  std::string Text() {
    const std::size_t len = Byte() % 24;
    std::string s;
    for (std::size_t i = 0; i < len && at_ < n_; ++i) s += static_cast<char>(d_[at_++]);
    return s;
  }

 private:
  const std::uint8_t* d_;
  std::size_t n_;
  std::size_t at_ = 0;
};

void fill_key(Input& in, TTarnMKey& k) {
  k.SetKey(static_cast<TTarnMKeyType>(in.Byte() % (kTarnMKeyTypeCount + 1)));
  k.Line = static_cast<int>(in.Byte() % 9) - 1;
  k.Value = in.Text();
  k.KeyLabel = in.Text();
}

std::string reparse(const std::string& body, bool newFormat) {
  TTarnMCfgFile again;
  try {
    again.MergeBody(body, newFormat);
  } catch (const ETarnMConfig&) {
    std::abort();  // written text always parses
  }
  return again.GetBody(newFormat);
}

// The written text parses; read once (which joins keys written twice in the new format) it is
// stable. Only comment marks may lose items ("#" in the new format, ";;" in the old one).
void check_round_trip(const std::string& body, bool newFormat) {
  const std::string once = reparse(body, newFormat);
  if (reparse(once, newFormat) != once) std::abort();
  if (body.find(newFormat ? "#" : ";;") != std::string::npos) return;
  for (std::size_t from = 0; from < body.size();) {
    std::size_t end = body.find('\n', from);
    if (end == std::string::npos) end = body.size();
    const std::string line = body.substr(from, end - from);
    const std::size_t eq = line.find(" = ");
    // Every key written comes back.
    if (eq != std::string::npos && once.find(line.substr(0, eq + 3)) == std::string::npos) std::abort();
    from = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  const auto model = static_cast<TTarnMModel>(in.Byte() % kTarnMModelCount);
  auto servant = std::make_shared<TTarnMServant>();
  const std::string paging = in.Text(), configDir = in.Text();
  const int park = in.Byte();
  servant->PagingExtension = [paging] { return paging; };
  servant->ConfigDir = [configDir] { return configDir; };
  servant->ParkRange = [park] { return std::pair<int, int>(park, park + 9); };
  TTarnMProfileSettings p(model, in.Text(), {in.Text(), in.Text()}, {}, servant);
  p.Keys.PhoneKeys.SetPredefinedKeySet(static_cast<TPredefinedKeySetType>(in.Byte() % kPredefinedKeySetCount));
  for (int i = 0; i < p.Keys.PhoneKeys.Count(); ++i)
    if (in.Byte() & 1) fill_key(in, p.Keys.PhoneKeys.Keys(i));
  if (p.Keys.ExpansionModules.Count() > 0) {
    TExpansionModule& m = p.Keys.ExpansionModules.Modules(in.Byte() % p.Keys.ExpansionModules.Count());
    m.Enabled = true;
    m.SetModel(static_cast<TExpansionModuleType>(in.Byte() % kExpansionModuleTypeCount));
    fill_key(in, m.Keys.Keys(in.Byte() % m.KeyCount()));
  }
  p.Lines[0].VoiceMail = in.Text();
  p.StaticIP = in.Byte() & 1;
  p.PrimaryDNS = in.Text();
  p.Provisioning.Protocol = static_cast<TProvisioningProtocol>(in.Byte() % kProvisioningProtocolCount);
  p.Provisioning.UseVelmServer = in.Byte() & 1;
  p.Provisioning.CustomServer = in.Text();
  p.Provisioning.Path = in.Text();
  p.Provisioning.User = in.Text();
  p.Provisioning.Password = in.Text();
  p.ROMDownloadProtocol = static_cast<TROMDownloadProtocol>(in.Byte() % 4);
  p.ROMUseVelm = in.Byte() & 1;
  p.ROMVelmFileName = in.Text();
  p.ROMCustomUrl = in.Text();
  p.Custom = in.Text();

  TTarnMDeviceSettings d(p);
  d.Lines.SetCount(static_cast<int>(p.Lines.size()));
  for (TLine& l : d.Lines) {
    l.Enabled = in.Byte() & 1;
    l.LineLabel = in.Text();
    l.Password = in.Text();
    l.DeviceId = in.Text();
  }
  fill_key(in, d.Keys.PhoneKeys.Keys(0));
  d.Keys.PhoneKeys.Keys(0).Overriden = true;
  d.Keys.OverrideKeys(p.Keys);
  d.LanIP = in.Text();
  d.Custom = in.Text();

  const bool nf = p.NewFormat();
  check_round_trip(TTarnMProfileCfg(p).GenerateAutoConfig(true), nf);
  check_round_trip(TTarnMDeviceCfg(d).GenerateAutoConfig(), nf);
  try {
    (void)TarnMPhoneFile(p, d);
  } catch (const ETarnMConfig& e) {
    if (std::string(e.what()).rfind("Line: ", 0) != 0) std::abort();
  }
  return 0;
}
