/*
 * Reads the descriptive fields and the file list of an RPM package through an RpmSource, which may
 * be memory or an open file. RPM_ReadPackage checks the lead, then builds one HeaderStructure for
 * the signature and one for the main header, passing along a position that each moves past its own
 * data. ProcessHeader turns the index entries into record fields. Malformed data is reported by
 * throwing ERPMFormatError through Refuse, while GetRPMInfo returns false just when the file
 * cannot be opened.
 */
#include "RpmReader.h"

#include <cstring>
#include <memory>

namespace {

constexpr size_t kLeadSize = 96;
constexpr size_t kHeaderSize = 16;
constexpr size_t kEntrySize = 16;
constexpr uint8_t kLeadMagic[4] = {0xED, 0xAB, 0xEE, 0xDB};
constexpr uint16_t kHeaderSignature = 5;
// Limits well above any real package; they keep a lying header from making us allocate or loop.
constexpr uint32_t kMaxEntries = 0x10000;
constexpr uint32_t kMaxDataSize = 256u << 20;

enum : uint32_t { kInt32 = 4, kString = 6, kStringArray = 8, kI18NString = 9 };

enum : uint32_t {
  kTagName = 1000, kTagVersion = 1001, kTagRelease = 1002, kTagSummary = 1004, kTagDescription = 1005,
  kTagBuildTime = 1006, kTagDistribution = 1010, kTagVendor = 1011, kTagLicense = 1014,
  kTagPackager = 1015, kTagGroup = 1016, kTagOs = 1021, kTagArch = 1022, kTagSourceRpm = 1044,
  kTagDirIndexes = 1116, kTagBaseNames = 1117, kTagDirNames = 1118,
};

uint32_t swap_value(uint32_t v) { return __builtin_bswap32(v); }
uint16_t swap_value(uint16_t v) { return __builtin_bswap16(v); }

// Copies the bytes first because p may be unaligned. The swap gives the right number on a
// little-endian machine: bytes 00 00 03 E8 become 1000.
uint32_t BigEndian32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return swap_value(v);
}
uint16_t BigEndian16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return swap_value(v);
}

[[noreturn]] void Refuse(const char* why) { throw ERPMFormatError(why); }

// One index record: offset counts from the start of the data store, and count is a number of
// values, not bytes.
struct Entry {
  uint32_t tag, etype, offset, count;
};

// One header structure held in memory: its index and its data store, both bounds-checked.
class HeaderStructure {
 public:
  // Reads the structure at pos; pos becomes the end of its data store.
  HeaderStructure(RpmSource& src, uint64_t& pos) {
    uint8_t head[kHeaderSize];
    if (!src.Read(pos, head, sizeof head)) Refuse("header structure truncated");
    const uint32_t count = BigEndian32(head + 8);
    const uint32_t dataSize = BigEndian32(head + 12);
    if (count > kMaxEntries) Refuse("header index too large");
    if (dataSize > kMaxDataSize) Refuse("header data store too large");
    // The sums are 64-bit, so the 32-bit sizes cannot wrap before the check against the file size,
    // which comes before any allocation. With pos 96, 2 entries and 40 data bytes, the store
    // starts at 144 and ends at 184.
    const uint64_t indexPos = pos + kHeaderSize;
    const uint64_t storePos = indexPos + uint64_t(count) * kEntrySize;
    const uint64_t end = storePos + dataSize;
    if (end > src.Size()) Refuse("header structure runs past the end of the file");
    std::vector<uint8_t> index(size_t(count) * kEntrySize);
    FStore.resize(dataSize);
    if (!src.Read(indexPos, index.data(), index.size()) || !src.Read(storePos, FStore.data(), FStore.size()))
      Refuse("header structure unreadable");
    FEntries.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* e = index.data() + size_t(i) * kEntrySize;
      const Entry entry{BigEndian32(e), BigEndian32(e + 4), BigEndian32(e + 8), BigEndian32(e + 12)};
      if (entry.offset > dataSize) Refuse("header entry offset outside the data store");
      // Even the shortest value takes a byte, so a larger count cannot be real. This also bounds
      // what Strings reserves.
      if (entry.count > dataSize) Refuse("header entry count larger than the data store");
      FEntries.push_back(entry);
    }
    pos = end;
  }

  const std::vector<Entry>& Entries() const { return FEntries; }

  // The zero-terminated text at offset; it must end inside the store.
  std::string String(uint32_t offset, uint32_t* next = nullptr) const {
    // Needs offset to be no larger than the store, or the length would wrap; the constructor
    // ensures that for entries. An offset equal to the store size leaves nothing to search and is
    // refused.
    const void* zero = std::memchr(FStore.data() + offset, 0, FStore.size() - offset);
    if (!zero) Refuse("header text not terminated inside the data store");
    const size_t len = static_cast<const uint8_t*>(zero) - (FStore.data() + offset);
    if (next) *next = uint32_t(offset + len + 1);
    return std::string(reinterpret_cast<const char*>(FStore.data() + offset), len);
  }
  std::vector<std::string> Strings(const Entry& e) const {
    std::vector<std::string> out;
    out.reserve(e.count);
    uint32_t at = e.offset;
    for (uint32_t i = 0; i < e.count; ++i) {
      // String moves at past the terminator, which may be the very end of the store. A count of 2
      // over a store holding one text is refused here on the second pass.
      if (at >= FStore.size()) Refuse("header text array runs past the data store");
      out.push_back(String(at, &at));
    }
    return out;
  }
  std::vector<uint32_t> Int32s(const Entry& e) const {
    // Widened before multiplying, so a large count cannot wrap round and pass the check.
    if (uint64_t(e.offset) + uint64_t(e.count) * 4 > FStore.size()) Refuse("header numbers run past the data store");
    std::vector<uint32_t> out(e.count);
    for (uint32_t i = 0; i < e.count; ++i) out[i] = BigEndian32(FStore.data() + e.offset + size_t(i) * 4);
    return out;
  }

 private:
  std::vector<Entry> FEntries;
  std::vector<uint8_t> FStore;
};

// Fills info from the entries it knows and skips other tags and unexpected value types. The three
// file arrays may come in any order, so they are collected first and joined after the loop.
// Without any of them info.files keeps its former content.
void ProcessHeader(const HeaderStructure& h, TRPM_InfoRec& info) {
  std::vector<uint32_t> dirIndexes;
  std::vector<std::string> baseNames, dirNames;
  bool haveFiles = false;
  for (const Entry& e : h.Entries()) {
    std::string* text = nullptr;
    uint32_t wanted = kString;
    switch (e.tag) {
      case kTagName: text = &info.name; break;
      case kTagVersion: text = &info.version; break;
      case kTagRelease: text = &info.release; break;
      case kTagSummary: text = &info.summary; wanted = kI18NString; break;
      case kTagDescription: text = &info.description; wanted = kI18NString; break;
      case kTagGroup: text = &info.group; wanted = kI18NString; break;
      case kTagDistribution: text = &info.distribution; break;
      case kTagVendor: text = &info.vendor; break;
      case kTagLicense: text = &info.license; break;
      case kTagPackager: text = &info.packager; break;
      case kTagOs: text = &info.os; break;
      case kTagArch: text = &info.arch; break;
      case kTagSourceRpm: text = &info.sourcerpm; break;
      case kTagBuildTime:
        // Passes a copy of the entry with count 1, so just the first number is decoded.
        if (e.etype == kInt32 && e.count >= 1) info.buildtime = h.Int32s(Entry{e.tag, e.etype, e.offset, 1})[0];
        continue;
      case kTagDirIndexes:
        if (e.etype == kInt32) dirIndexes = h.Int32s(e), haveFiles = true;
        continue;
      case kTagBaseNames:
        if (e.etype == kStringArray) baseNames = h.Strings(e), haveFiles = true;
        continue;
      case kTagDirNames:
        if (e.etype == kStringArray) dirNames = h.Strings(e), haveFiles = true;
        continue;
      default: continue;
    }
    if (e.etype != wanted) continue;
    *text = h.String(e.offset);
    if (e.tag == kTagDescription) *text = CRtoCRLF(*text);
  }
  if (!haveFiles) return;
  // The two arrays run in parallel, one folder index per name. Folder names "/usr/bin/" and
  // "/etc/", index 1 and name "app.conf" give "/etc/app.conf"; no separator is added, so the
  // folder name must bring its own slash.
  if (dirIndexes.size() != baseNames.size()) Refuse("file list: names and folder indexes differ in number");
  std::vector<std::string> files;
  files.reserve(baseNames.size());
  for (size_t i = 0; i < baseNames.size(); ++i) {
    if (dirIndexes[i] >= dirNames.size()) Refuse("file list: folder index out of range");
    files.push_back(dirNames[dirIndexes[i]] + baseNames[i]);
  }
  info.files = std::move(files);
}

}  // namespace

bool RpmMemorySource::Read(uint64_t offset, void* out, size_t n) {
  // Compares by subtraction because offset + n could overflow and appear to fit.
  if (offset > FSize || n > FSize - offset) return false;
  if (n) std::memcpy(out, FData + offset, n);
  return true;
}

RpmFileSource::RpmFileSource(std::FILE* file) : FFile(file) {
  if (std::fseek(FFile, 0, SEEK_END) == 0) {
    const long size = std::ftell(FFile);
    if (size > 0) FSize = uint64_t(size);
  }
}

bool RpmFileSource::Read(uint64_t offset, void* out, size_t n) {
  if (offset > FSize || n > FSize - offset) return false;
  if (std::fseek(FFile, long(offset), SEEK_SET) != 0) return false;
  return std::fread(out, 1, n, FFile) == n;
}

// Turns each CR, LF, CR LF or LF CR into a single CR LF. The second character of a pair is
// skipped, so "a\r\nb" keeps one break while "a\n\nb" gets two.
std::string CRtoCRLF(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    if (c == '\r') {
      out += "\r\n";
      if (next == '\n') ++i;
    } else if (c == '\n') {
      out += "\r\n";
      if (next == '\r') ++i;
    } else {
      out += c;
    }
  }
  return out;
}

void RPM_ReadPackage(RpmSource& source, TRPM_InfoRec& info) {
  uint8_t lead[kLeadSize];
  if (!source.Read(0, lead, sizeof lead)) Refuse("package lead truncated");
  if (std::memcmp(lead, kLeadMagic, sizeof kLeadMagic) != 0) Refuse("not a package (lead magic)");
  if (BigEndian16(lead + 78) != kHeaderSignature) Refuse("unsupported signature type");

  uint64_t pos = kLeadSize;
  {
    // The signature has to be read to learn where the main header starts. Its fields go into a
    // scratch record that is dropped, since the same tag numbers can mean something else there,
    // but a malformed signature still refuses the package.
    TRPM_InfoRec scratch;
    const HeaderStructure signature(source, pos);
    ProcessHeader(signature, scratch);
    // The main header starts on a multiple of 8: a signature ending at 189 moves pos to 192, and
    // one ending at 184 leaves it there.
    pos = (pos + 7) & ~uint64_t(7);
  }
  const HeaderStructure header(source, pos);
  TRPM_InfoRec result = info;  // a refused header leaves the caller's record as it was
  ProcessHeader(header, result);
  info = std::move(result);
}

bool GetRPMInfo(const std::string& fileName, TRPM_InfoRec& info) {
  // Declared before the source, which borrows the handle, so the file outlives its reader and is
  // closed even when RPM_ReadPackage throws.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(fileName.c_str(), "rb"), &std::fclose);
  if (!file) return false;
  RpmFileSource source(file.get());
  RPM_ReadPackage(source, info);
  return true;
}
