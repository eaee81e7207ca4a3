// Overlap of two dial patterns over the numbers of a common length.
#pragma once

#include <memory>
#include <vector>

#include "uilib/dialplan/PatternImage.h"

namespace DPOverlap {

enum Result : int {
  kNoOverlap = 0,     // no common number
  kPartial = 1,       // common numbers, and each has numbers the other lacks
  kFirstInside = 2,   // every number of the first belongs to the second, which has more
  kSecondInside = 3,  // every number of the second belongs to the first, which has more
  kEqual = 4,
};

class DPOverlapCompiled;

// Compares the images' compiled forms (PatternImage::overlapForm), built once per image.
int check(const PatternImage& first, const PatternImage& second);
int check(const DPOverlapCompiled& first, const DPOverlapCompiled& second);
// The same answer from automata built afresh for the pair at their common length.
int checkRebuilding(const PatternImage& first, const PatternImage& second);
// Parses both texts; a text that fails is reported on standard output and gives kNoOverlap.
int checkTexts(const char* first, const char* second);

// ---- the automaton of one pattern over a fixed count of positions ------------------------------
// Symbols are bits of a 13-bit mask: '0'-'9' bits 0-9, '#' 10, '*' 11, '+' 12.

class DPOverlapPatternTarget {
 public:
  DPOverlapPatternTarget* listNext = nullptr;  // the next node stored at the same position
  DPOverlapPatternTarget* next = nullptr;      // the node reached after this one's symbol
  DPOverlapPatternTarget* sibling = nullptr;   // the next node of the same state

  virtual ~DPOverlapPatternTarget() = default;
  virtual void setNext(DPOverlapPatternTarget* n) { next = n; }
  virtual bool accepts(char c) const = 0;
  virtual void setSibling(DPOverlapPatternTarget* s) { sibling = s; }
  virtual unsigned symbolMask() const = 0;
  virtual bool isProxy() const { return false; }
  virtual DPOverlapPatternTarget* nextFor(char c) const = 0;
  // Debug print on standard output.
  virtual void dump() const = 0;
  virtual const char* kindName() const = 0;

 protected:
  void dumpBase() const;
};

// Where the nodes of a position lead; stands for its own next.
class DPOverlapPatternConcentrator : public DPOverlapPatternTarget {
 public:
  bool requested = false;
  bool accepts(char) const override { return true; }
  unsigned symbolMask() const override { return 1023; }
  bool isProxy() const override { return true; }
  DPOverlapPatternTarget* nextFor(char) const override { return next; }
  void dump() const override;
  const char* kindName() const override { return "proxy"; }
};

class DPOverlapPatternAny : public DPOverlapPatternTarget {
 public:
  explicit DPOverlapPatternAny(unsigned mask) : mask(mask) {}
  unsigned mask;
  bool accepts(char) const override { return true; }
  unsigned symbolMask() const override { return mask; }
  DPOverlapPatternTarget* nextFor(char) const override { return next; }
  void dump() const override;
  const char* kindName() const override { return "any"; }
};

class DPOverlapPatternDigit : public DPOverlapPatternTarget {
 public:
  explicit DPOverlapPatternDigit(char symbol) : symbol(symbol) {}
  char symbol;
  bool accepts(char c) const override;
  unsigned symbolMask() const override;
  DPOverlapPatternTarget* nextFor(char c) const override;
  void dump() const override;
  const char* kindName() const override { return "digit"; }
};

// low..high: the low symbol leads to the low wing's target, the high one to the up wing's,
// those strictly between to next.
class DPOverlapPatternRange : public DPOverlapPatternTarget {
 public:
  DPOverlapPatternRange(char low, char high) : low(low), high(high) {}
  char low, high;
  DPOverlapPatternTarget* upTarget = nullptr;
  DPOverlapPatternTarget* lowTarget = nullptr;
  void setNext(DPOverlapPatternTarget* n) override;
  bool accepts(char c) const override;
  unsigned symbolMask() const override;
  DPOverlapPatternTarget* nextFor(char c) const override;
  void dump() const override;
  const char* kindName() const override { return "range"; }
};

// Digits up to the bound: the bound continues the bound's chain, smaller ones lead to next.
class DPOverlapPatternUpWing : public DPOverlapPatternTarget {
 public:
  explicit DPOverlapPatternUpWing(char bound) : bound(bound) {}
  char bound;
  DPOverlapPatternTarget* continuation = nullptr;
  void setNext(DPOverlapPatternTarget* n) override;
  bool accepts(char c) const override;
  unsigned symbolMask() const override;
  DPOverlapPatternTarget* nextFor(char c) const override;
  void dump() const override;
  const char* kindName() const override { return "up wing"; }
};

// Digits from the bound: the bound continues the bound's chain, greater ones lead to next.
class DPOverlapPatternLowWing : public DPOverlapPatternTarget {
 public:
  explicit DPOverlapPatternLowWing(char bound) : bound(bound) {}
  char bound;
  DPOverlapPatternTarget* continuation = nullptr;
  void setNext(DPOverlapPatternTarget* n) override;
  bool accepts(char c) const override;
  unsigned symbolMask() const override;
  DPOverlapPatternTarget* nextFor(char c) const override;
  void dump() const override;
  const char* kindName() const override { return "low wing"; }
};

// A range position after the first: its two wings, reached from the previous position's.
class DPOverlapPatternLongRange : public DPOverlapPatternTarget {
 public:
  DPOverlapPatternLongRange(char low, char high);
  std::unique_ptr<DPOverlapPatternLowWing> lowWing;
  std::unique_ptr<DPOverlapPatternUpWing> upWing;
  void setNext(DPOverlapPatternTarget* n) override;
  bool accepts(char c) const override;
  void setSibling(DPOverlapPatternTarget* s) override;
  unsigned symbolMask() const override { return 0; }
  DPOverlapPatternTarget* nextFor(char) const override { return nullptr; }
  void dump() const override;
  const char* kindName() const override { return "long range"; }
};

struct DPOverlapPosition {
  DPOverlapPosition() = default;
  DPOverlapPosition(DPOverlapPosition&&) = default;
  ~DPOverlapPosition();
  DPOverlapPatternTarget* first = nullptr;  // the nodes stored here, through listNext
  DPOverlapPatternTarget* last = nullptr;
  DPOverlapPatternConcentrator concentrator;
  std::unique_ptr<DPOverlapPatternAny> any;
  std::vector<std::unique_ptr<DPOverlapPatternTarget>> owned;

  void store(std::unique_ptr<DPOverlapPatternTarget> node);
  DPOverlapPatternAny* makeAny(unsigned mask);
};

class DPOverlapAutomaton {
 public:
  // The automaton of `length` positions for the image; positions the image does not fill
  // stand for any dial symbol.
  DPOverlapAutomaton(const PatternImage& image, unsigned length);
  DPOverlapAutomaton(const DPOverlapAutomaton&) = delete;
  DPOverlapAutomaton& operator=(const DPOverlapAutomaton&) = delete;

  unsigned length() const { return static_cast<unsigned>(positions_.size()); }
  DPOverlapPosition& position(unsigned p) { return positions_[p]; }
  // The first node stored at position 0, or its any-node; null without positions.
  DPOverlapPatternTarget* start() const;
  // Debug print of every position on standard output.
  void dump() const;

 private:
  std::vector<DPOverlapPosition> positions_;
};

// One pattern compiled for overlap checks: its automaton over its own length (the positions of a
// longer common length stand for any dial symbol) and, per position, the symbols any state
// there takes, so that pairs without a common symbol somewhere are answered without a walk.
class DPOverlapCompiled {
 public:
  explicit DPOverlapCompiled(const PatternImage& image);
  DPOverlapCompiled(const DPOverlapCompiled&) = delete;
  DPOverlapCompiled& operator=(const DPOverlapCompiled&) = delete;

  bool empty() const { return empty_; }
  bool tailed() const { return tailed_; }
  // Width, plus one when tailed.
  unsigned length() const { return length_; }
  // The symbols taken at position p (every dial symbol past the own length).
  unsigned maskAt(unsigned p) const { return p < masks_.size() ? masks_[p] : kAnyDialSymbol; }
  static constexpr unsigned kAnyDialSymbol = 4095;  // digits, '#' and '*'
  const DPOverlapAutomaton& automaton() const { return *automaton_; }

 private:
  bool empty_;
  bool tailed_;
  unsigned length_;
  std::unique_ptr<DPOverlapAutomaton> automaton_;
  std::vector<unsigned> masks_;
};

}  // namespace DPOverlap
