// A pattern unfolded into simple ranges: fixed prefix, one decimal range, fixed suffix.
#pragma once

#include <cstdint>
#include <vector>

#include "uilib/dialplan/PatternImage.h"

struct SimpleRange {
  std::int64_t min = 0;
  std::int64_t max = 0;
  char format[64] = {};
  bool tailed = false;
  char prefix[33] = {};
  char low[33] = {};
  char high[33] = {};
  char suffix[33] = {};
  int prefixLength = 0;
  int end = 0;
};

// Receives the simple ranges of an image; answers whether to go on.
class SimpleRangeSink {
 public:
  virtual ~SimpleRangeSink() = default;
  virtual bool addSimpleRange(const char* prefix, const char* low, const char* high, unsigned width,
                              const char* suffix) = 0;
};

// Positions the enumeration can hold.
constexpr unsigned kMaxRangePositions = 32;

// Unfolds `image` into `sink`; false when the sink refused or the image has more positions
// than the enumeration holds.
bool enumerateRanges(const PatternImage& image, SimpleRangeSink& sink);

class PatternPhoneList : public SimpleRangeSink {
 public:
  // Throws PatternException when the text does not parse.
  PatternPhoneList(const char* pattern, int maxRanges);

  bool properlyConstructed() const { return proper_; }
  const std::vector<SimpleRange>& ranges() const { return ranges_; }
  const PatternImage& image() const { return image_; }
  // Index and value of the range that holds the number (separators removed).
  bool parseExtension(const char* number, int& index, std::int64_t& value) const;
  bool extensionInPlan(const char* number) const;

  bool addSimpleRange(const char* prefix, const char* low, const char* high, unsigned width,
                      const char* suffix) override;

 private:
  int maxRanges_;
  bool proper_ = false;
  PatternImage image_;
  std::vector<SimpleRange> ranges_;
};
