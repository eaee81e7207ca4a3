#include "DPClassLib.h"

#include <algorithm>

namespace {
const char* const kProtocolNames[kProvisioningProtocolCount] = {"DHCP (option 66)", "TFTP", "FTP", "HTTP", "HTTPS",
                                                                "DHCP HTTPS (option 176)"};
const char* const kCodecKeys[kVoiceCodecTypeCount][3] = {
    {"G722", "G722", "G722"},
    {"G711 U-law", "G711Mu", "G711_Mu"},
    {"G711 A-law", "G711A", "G711_A"},
    {"G729 AB", "G729AB", "G729_AB"},
    {"G729 A", "G729A", "G729_A"},
};

// Enabled before disabled; enabled by ascending priority; disabled ones equal.
bool before(const TVoiceCodec* a, const TVoiceCodec* b) {
  if (a->Disabled() || b->Disabled()) return !a->Disabled() && b->Disabled();
  return a->Priority < b->Priority;
}
}  // namespace

const char* ProvisioningProtocolName(TProvisioningProtocol p) {
  return kProtocolNames[p >= 0 && p < kProvisioningProtocolCount ? p : 0];
}

std::string ProvisioningProtocolPrefix(TProvisioningProtocol p) {
  switch (p) {
    case ppTFTP: return "tftp://";
    case ppFTP: return "ftp://";
    case ppHTTP: return "http://";
    case ppHTTPS: return "https://";
    default: return {};
  }
}

void TProvisioningSettings::Init() {
  Path.clear();
  Protocol = ppDHCP;
  CNValidation = true;  // HTTPS provisioning checks the certificate's name unless told otherwise
  Port = 0;
  User.clear();
  CustomServer.clear();
  UseVelmServer = true;
  Password.clear();
  VelmIP.clear();
}

const char* VoiceCodecKeys(TVoiceCodecType t, TVoiceCodecText which) {
  return kCodecKeys[t >= 0 && t < kVoiceCodecTypeCount ? t : 0][which];
}

void TVoiceCodec::Assign(const TVoiceCodec& c) {
  CodecType = c.CodecType;
  Priority = c.Priority;
  MinJit = c.MinJit;
  MaxJit = c.MaxJit;
  Payload = c.Payload;
  SetVisible(c.visible_);
}

void TVoiceCodec::SetDisabled(bool v) {
  if (v)
    Priority = 0;
  else
    Priority = parent_ ? parent_->GetHighestPriority() + 1 : 1;
}

void TVoiceCodec::SetVisible(bool v) {
  visible_ = v;
  if (!v) Priority = 0;
  if (!parent_) return;
  auto& vis = parent_->visible_;
  const auto at = std::find(vis.begin(), vis.end(), this);
  if (!v && at != vis.end()) vis.erase(at);
  if (v && at == vis.end()) vis.push_back(this);
}

void TVoiceCodecs::Assign(const TVoiceCodecs& o) {
  Clear();
  for (const auto& c : o.list_) {
    TVoiceCodec& n = Add(c->CodecType);
    n.Priority = c->Priority;
    n.MinJit = c->MinJit;
    n.MaxJit = c->MaxJit;
    n.Payload = c->Payload;
  }
  for (const TVoiceCodec* v : o.visible_) {
    const auto at = std::find_if(o.list_.begin(), o.list_.end(), [v](const auto& c) { return c.get() == v; });
    TVoiceCodec& n = *list_[static_cast<std::size_t>(at - o.list_.begin())];
    n.visible_ = true;
    visible_.push_back(&n);
  }
}

TVoiceCodec& TVoiceCodecs::Add(TVoiceCodecType type) {
  list_.push_back(std::make_unique<TVoiceCodec>(type, this));
  return *list_.back();
}

void TVoiceCodecs::Clear() {
  visible_.clear();
  list_.clear();
}

TVoiceCodec* TVoiceCodecs::ItemByType(TVoiceCodecType type) const {
  for (const auto& c : list_)
    if (c->CodecType == type) return c.get();
  return nullptr;
}

int TVoiceCodecs::VisibleIndexOf(const TVoiceCodec* c) const {
  const auto at = std::find(visible_.begin(), visible_.end(), c);
  return at == visible_.end() ? -1 : static_cast<int>(at - visible_.begin());
}

int TVoiceCodecs::GetHighestPriority() const {
  int top = 0;
  for (const TVoiceCodec* c : visible_) top = std::max(top, c->Priority);
  return top;
}

void TVoiceCodecs::SwapVisibleItems(int i, int j) {
  TVoiceCodec& a = VisibleItems(i);
  TVoiceCodec& b = VisibleItems(j);
  std::swap(a.MinJit, b.MinJit);
  std::swap(a.CodecType, b.CodecType);
  std::swap(a.Payload, b.Payload);
  std::swap(a.MaxJit, b.MaxJit);
  std::swap(a.Priority, b.Priority);
}

void TVoiceCodecs::SortByPriority() {
  std::stable_sort(list_.begin(), list_.end(), [](const auto& a, const auto& b) { return before(a.get(), b.get()); });
  std::stable_sort(visible_.begin(), visible_.end(), before);
}

void TVoiceCodecs::AdjustPriorities() {
  SortByPriority();
  int next = 1;
  for (TVoiceCodec* c : visible_)
    if (!c->Disabled()) c->Priority = next++;
}
