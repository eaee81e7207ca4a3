#include "uilib/dialplan/PatternPhoneList.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "uilib/dialplan/DialPlanHelper.h"

namespace {

struct Segment {
  unsigned first, last;
};

// Walk state: the symbols of each position so far and the varying segments.
struct Walk {
  std::string low, high;
  std::vector<Segment> segments;
  bool open = false;

  void addVarying(char lo, char hi) {
    if (!open) {
      segments.push_back({static_cast<unsigned>(low.size()), 0});
      open = true;
    }
    low += lo;
    high += hi;
    segments.back().last = static_cast<unsigned>(low.size()) - 1;
  }
};

class Enumerator {
 public:
  explicit Enumerator(SimpleRangeSink& sink) : sink_(sink) {}

  // False once the sink refused.
  bool walk(const PatternPart* part, Walk w) {
    for (; part; part = part->next) {
      if (const auto* var = dynamic_cast<const PatternPartVar*>(part)) {
        for (const auto& alt : var->alternatives) {
          Walk branch = w;
          addDigit(*alt, branch);
          if (!walk(part->next, std::move(branch))) return false;
        }
        return true;
      }
      if (dynamic_cast<const PatternPartTail*>(part)) {
        w.addVarying('0', '9');
      } else if (dynamic_cast<const PatternPartX*>(part)) {
        for (unsigned i = 0; i < part->width; ++i) w.addVarying('0', '9');
      } else if (const auto* d = dynamic_cast<const PatternPartDigit*>(part)) {
        addDigit(*d, w);
      }
    }
    return emit(w);
  }

 private:
  static void addDigit(const PatternPartDigit& d, Walk& w) {
    const auto* dash = dynamic_cast<const PatternPartDash*>(&d);
    if (!dash) {
      w.open = false;
      w.low.append(d.symbols, d.width);
      w.high.append(d.symbols, d.width);
      return;
    }
    const std::string lo(d.symbols, d.width), hi(dash->high->symbols, d.width);
    if (lo.find_first_not_of('0') == std::string::npos &&
        hi.find_first_not_of('9') == std::string::npos) {
      for (unsigned i = 0; i < d.width; ++i) w.addVarying('0', '9');
      return;
    }
    w.open = false;
    for (unsigned i = 0; i < d.width; ++i) w.addVarying(lo[i], hi[i]);
  }

  bool emit(const Walk& w) {
    std::string number = w.low;
    if (w.segments.empty()) return sink_.addSimpleRange(number.c_str(), "", "", 0, "");
    const Segment& s = w.segments.back();
    const unsigned width = s.last - s.first + 1;
    const std::string low = w.low.substr(s.first, width), high = w.high.substr(s.first, width);
    const std::string suffix = w.low.substr(s.last + 1);
    for (;;) {
      if (!sink_.addSimpleRange(number.substr(0, s.first).c_str(), low.c_str(), high.c_str(),
                                width, suffix.c_str()))
        return false;
      // Odometer over the earlier segments, the one just before the last first.
      std::size_t k = w.segments.size() - 1;
      for (;;) {
        if (k == 0) return true;
        const Segment& e = w.segments[--k];
        if (step(number, w, e)) break;
      }
    }
  }

  // Adds one to the segment's symbols; past the high bound they return to the low bound and
  // the answer is false.
  static bool step(std::string& number, const Walk& w, const Segment& e) {
    bool carry = true;
    for (unsigned i = e.last + 1; carry && i-- > e.first;) {
      carry = number[i] == '9';
      number[i] = carry ? '0' : static_cast<char>(number[i] + 1);
    }
    const std::size_t n = e.last - e.first + 1;
    if (carry || number.compare(e.first, n, w.high, e.first, n) > 0) {
      number.replace(e.first, n, w.low, e.first, n);
      return false;
    }
    return true;
  }

  SimpleRangeSink& sink_;
};

}  // namespace

bool enumerateRanges(const PatternImage& image, SimpleRangeSink& sink) {
  if (image.width() + (image.isTailed() ? 1 : 0) > kMaxRangePositions) return false;
  return Enumerator(sink).walk(image.firstPart(), Walk{});
}

PatternPhoneList::PatternPhoneList(const char* pattern, int maxRanges)
    : maxRanges_(maxRanges), image_(pattern) {
  proper_ = !image_.firstPart() || enumerateRanges(image_, *this);  // no text: no ranges
}

bool PatternPhoneList::addSimpleRange(const char* prefix, const char* low, const char* high,
                                      unsigned width, const char* suffix) {
  if (static_cast<long>(ranges_.size()) >= maxRanges_) return false;
  SimpleRange r;
  if (width == 0) {
    std::snprintf(r.format, sizeof r.format, "%s", prefix);
  } else {
    std::snprintf(r.prefix, sizeof r.prefix, "%s", prefix);
    if (width > 32) width = 32;
    std::memcpy(r.low, low, width);
    std::memcpy(r.high, high, width);
    r.prefixLength = static_cast<int>(std::strlen(r.prefix));
    r.end = r.prefixLength + static_cast<int>(width);
    std::snprintf(r.suffix, sizeof r.suffix, "%s", suffix);
    r.min = std::strtoll(r.low, nullptr, 10);  // saturates beyond 64 bits
    r.max = std::strtoll(r.high, nullptr, 10);
    r.tailed = r.suffix[0] >= '0' && r.suffix[0] <= '9';
    // At most 32 positions in all, so the format always fits.
    const int n = std::snprintf(r.format, sizeof r.format, "%s%%%u.%ud%s%s", r.prefix, width,
                                width, r.tailed ? "-" : "", r.suffix);
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof r.format) return false;
  }
  ranges_.push_back(r);
  return true;
}

bool PatternPhoneList::parseExtension(const char* number, int& index, std::int64_t& value) const {
  if (!number) return false;
  char n[32];
  stripSeparators(n, number, sizeof n);
  if (!image_.match(n)) return false;
  const std::size_t len = std::strlen(n);
  for (std::size_t i = 0; i < ranges_.size(); ++i) {
    const SimpleRange& r = ranges_[i];
    const auto w = static_cast<std::size_t>(r.end - r.prefixLength);
    if (static_cast<std::size_t>(r.end) > len || std::strncmp(n, r.prefix, r.prefixLength) != 0)
      continue;
    const char* mid = n + r.prefixLength;
    if (std::strncmp(r.low, mid, w) > 0 || std::strncmp(r.high, mid, w) < 0) continue;
    if (std::strcmp(n + r.end, r.suffix) != 0) continue;
    index = static_cast<int>(i);
    value = std::strtoll(std::string(mid, w).c_str(), nullptr, 10);
    return true;
  }
  return false;
}

bool PatternPhoneList::extensionInPlan(const char* number) const {
  if (!number) return false;
  char n[32];
  stripSeparators(n, number, sizeof n);
  return image_.match(n);
}
