#include "uilib/queries/LiveLogConvert.h"

#include <endian.h>

#include <cstring>

namespace {

void swap16(std::uint8_t* p) {
  std::uint16_t v;
  std::memcpy(&v, p, 2);
  v = be16toh(v);
  std::memcpy(p, &v, 2);
}
void swap32(std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  v = be32toh(v);
  std::memcpy(p, &v, 4);
}
void swap64(std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  v = be64toh(v);
  std::memcpy(p, &v, 8);
}
std::uint16_t read_be16(const std::uint8_t* p) {
  std::uint16_t v;
  std::memcpy(&v, p, 2);
  return be16toh(v);
}
std::uint32_t read_be32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return be32toh(v);
}

struct Field {
  std::uint16_t offset;
  std::uint8_t width;  // 2, 4 or 8 bytes
};

// A packet type's fixed part, its converted fields (the type word at 0 is always converted)
// and where its payload length stands (width 0: no payload).
struct Layout {
  std::uint32_t fixed;
  Field length;
  Field fields[12];
};

const Layout* layout_of(std::uint32_t type) {
  static const Layout sip_gcid{16, {12, 4}, {{4, 8}, {12, 4}}};
  static const Layout sip_log{28, {26, 2}, {{4, 2}, {6, 2}, {8, 4}, {12, 4}, {16, 8}, {24, 2}, {26, 2}}};
  static const Layout isdn_log{16, {14, 2}, {{4, 2}, {6, 8}, {14, 2}}};
  static const Layout isdn_gcid{18, {0, 0}, {{4, 2}, {6, 2}, {8, 2}, {10, 8}}};
  static const Layout http_log{308, {306, 2},
                               {{4, 4}, {8, 4}, {12, 8}, {20, 4}, {24, 4}, {284, 8}, {292, 2}, {294, 2},
                                {296, 2}, {298, 4}, {302, 4}, {306, 2}}};
  switch (type) {
    case 1: return &sip_gcid;
    case 2: return &sip_log;
    case 3: return &isdn_log;
    case 4: return &isdn_gcid;
    case 5: return &http_log;
    default: return nullptr;
  }
}

void convert(std::uint8_t* p, const Field& f) {
  switch (f.width) {
    case 2: swap16(p + f.offset); break;
    case 4: swap32(p + f.offset); break;
    case 8: swap64(p + f.offset); break;
    default: break;
  }
}

}  // namespace

std::uint32_t sip2ui_convert_block(std::uint8_t* data, std::uint32_t length) {
  if (!data) return 0;
  std::uint32_t at = 0;
  while (length - at >= 4) {
    std::uint8_t* p = data + at;
    std::uint32_t left = length - at;
    const Layout* l = layout_of(read_be32(p));
    if (!l) return length;  // unknown type: the rest stays in network order
    if (l->fixed > left) return length;
    std::uint64_t total = l->fixed;
    if (l->length.width == 2) total += read_be16(p + l->length.offset);
    if (l->length.width == 4) total += read_be32(p + l->length.offset);
    swap32(p);
    for (const Field& f : l->fields)
      if (f.width) convert(p, f);
    if (total > left) return length;
    at += static_cast<std::uint32_t>(total);
  }
  return at;
}

std::uint32_t ivs2ui_convert_block(std::uint8_t* data, std::uint32_t length) {
  constexpr std::uint32_t kRecord = 980;
  if (!data) return 0;
  std::uint32_t at = 0;
  for (; length - at >= kRecord; at += kRecord) {
    std::uint8_t* p = data + at;
    swap64(p);        // callID
    swap16(p + 8);    // script_file_type
    swap64(p + 138);  // timestamp
    swap16(p + 466);  // trace_level
  }
  return at;
}

