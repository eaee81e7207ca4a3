// Settings groups the phone families share: where the phone fetches its configuration
// (provisioning server) and which voice codecs it offers in which order. Plain data, no Qt.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum TProvisioningProtocol : int { ppDHCP = 0, ppTFTP = 1, ppFTP = 2, ppHTTP = 3, ppHTTPS = 4, ppDHCPHTTPS = 5 };
inline constexpr int kProvisioningProtocolCount = 6;
const char* ProvisioningProtocolName(TProvisioningProtocol p);
// "tftp://", "ftp://", "http://", "https://"; empty for the two DHCP kinds.
std::string ProvisioningProtocolPrefix(TProvisioningProtocol p);

class TProvisioningSettings {
 public:
  TProvisioningSettings() { Init(); }
  virtual ~TProvisioningSettings() = default;
  TProvisioningSettings(const TProvisioningSettings&) = default;
  TProvisioningSettings& operator=(const TProvisioningSettings&) = default;
  // DHCP, the certificate's name checked (when HTTPS is chosen), the system's own server; the
  // rest empty or 0.
  virtual void Init();

  bool IsDHCP() const { return Protocol == ppDHCP; }
  bool IsHTTPS() const { return Protocol == ppHTTPS; }
  bool IsDHCPHTTPS() const { return Protocol == ppDHCPHTTPS; }
  bool IsDHCPFamily() const { return IsDHCP() || IsDHCPHTTPS(); }

  std::string Path;
  TProvisioningProtocol Protocol = ppDHCP;
  bool CNValidation = false;
  std::uint16_t Port = 0;
  std::string User;
  std::string CustomServer;
  bool UseVelmServer = true;
  std::string Password;
  std::string VelmIP;
};

enum TVoiceCodecType : int { vcG722 = 0, vcG711Mu = 1, vcG711A = 2, vcG729AB = 3, vcG729A = 4 };
inline constexpr int kVoiceCodecTypeCount = 5;
enum TVoiceCodecText : int { kvtKey, kvtValue, kvtCfgValue };
// Display name, settings-tree key and configuration value of a codec type.
const char* VoiceCodecKeys(TVoiceCodecType t, TVoiceCodecText which);

inline constexpr int DefaultCodecPayload = 20;
inline constexpr int DefaultMinJit = 10;
inline constexpr int DefaultMaxJit = 300;

class TVoiceCodecs;

class TVoiceCodec {
 public:
  explicit TVoiceCodec(TVoiceCodecType type, TVoiceCodecs* parent = nullptr) : CodecType(type), parent_(parent) {}
  // Type, priority, jitter values, payload and visibility.
  void Assign(const TVoiceCodec& c);
  bool Disabled() const { return Priority == 0; }
  // Disabling sets priority 0; enabling gives the next priority after the highest visible one
  // (1 outside a list).
  void SetDisabled(bool v);
  bool Visible() const { return visible_; }
  void SetVisible(bool v);
  TVoiceCodecs* ParentList() const { return parent_; }

  int MinJit = DefaultMinJit;
  TVoiceCodecType CodecType;
  int Payload = DefaultCodecPayload;
  int MaxJit = DefaultMaxJit;
  int Priority = 0;  // 1 is the most preferred; 0: disabled

 private:
  friend class TVoiceCodecs;
  TVoiceCodecs* parent_;
  bool visible_ = false;
};

class TVoiceCodecs {
 public:
  TVoiceCodecs() = default;
  TVoiceCodecs(const TVoiceCodecs& o) { Assign(o); }
  TVoiceCodecs& operator=(const TVoiceCodecs& o) {
    if (this != &o) Assign(o);
    return *this;
  }
  void Assign(const TVoiceCodecs& o);

  // A new codec of the type, in the full list, not yet visible.
  TVoiceCodec& Add(TVoiceCodecType type);
  void Clear();
  int Count() const { return static_cast<int>(list_.size()); }
  TVoiceCodec& Items(int i) { return *list_.at(static_cast<std::size_t>(i)); }
  int VisibleCount() const { return static_cast<int>(visible_.size()); }
  TVoiceCodec& VisibleItems(int i) { return *visible_.at(static_cast<std::size_t>(i)); }
  const TVoiceCodec& VisibleItems(int i) const { return *visible_.at(static_cast<std::size_t>(i)); }
  TVoiceCodec* ItemByType(TVoiceCodecType type) const;
  int VisibleIndexOf(const TVoiceCodec* c) const;
  // The largest priority among the visible codecs; 0 when none.
  int GetHighestPriority() const;
  // Exchanges the whole contents of two visible codecs.
  void SwapVisibleItems(int i, int j);
  // Enabled codecs first by ascending priority, then the disabled ones (order kept).
  void SortByPriority();
  // Sorts, then numbers the enabled visible codecs 1, 2, 3 ... in list order.
  void AdjustPriorities();

 private:
  friend class TVoiceCodec;
  std::vector<std::unique_ptr<TVoiceCodec>> list_;
  std::vector<TVoiceCodec*> visible_;
};
