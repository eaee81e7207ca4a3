// Each pattern becomes an automaton of exactly N positions: per position a concentrator (where
// the nodes of the position lead), an optional any-node and the nodes stored there. A state is a
// node with its chain of siblings: the alternatives of a group that share the prefix read so
// far. Both automata are walked in lockstep over the pairs of states reached by a common prefix;
// a symbol one side takes and the other refuses marks a number of that side alone (every node
// leads on to a complete number).
#include "uilib/dialplan/DPOverlap.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace DPOverlap {

namespace {

// A symbol's place in this string is its bit number in every mask, so the string, bitOf and
// kSymbols must change together. '+' is bit 12 and lies outside kDialMask.
constexpr char kAlphabet[] = "0123456789#*+";
constexpr int kSymbols = 13;
constexpr unsigned kDialMask = 4095;    // digits, '#' and '*'
constexpr unsigned kDecimalMask = 1023;  // digits only

int bitOf(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c == '#') return 10;
  if (c == '*') return 11;
  if (c == '+') return 12;
  return -1;
}

unsigned maskOf(char c) {
  const int b = bitOf(c);
  return b < 0 ? 0u : 1u << b;
}

// The bits of the digits low..high.
unsigned digitSpan(char low, char high) {
  unsigned m = 0;
  for (char c = low; c <= high; ++c) m |= maskOf(c);
  return m;
}

}  // namespace

// ---- nodes -------------------------------------------------------------------------------------

void DPOverlapPatternTarget::dumpBase() const {
  std::printf("==> target n %p s %p sw %p\n", static_cast<const void*>(listNext),
              static_cast<const void*>(next), static_cast<const void*>(sibling));
}

void DPOverlapPatternConcentrator::dump() const {
  std::printf("======> Concentrator (%p) ", static_cast<const void*>(this));
  std::printf("===> _requested %s\n", requested ? "yes" : "no");
  dumpBase();
}

void DPOverlapPatternAny::dump() const {
  std::printf("======> Any (%p) ", static_cast<const void*>(this));
  dumpBase();
}

bool DPOverlapPatternDigit::accepts(char c) const { return c == symbol; }
unsigned DPOverlapPatternDigit::symbolMask() const { return maskOf(symbol); }
DPOverlapPatternTarget* DPOverlapPatternDigit::nextFor(char c) const { return c == symbol ? next : nullptr; }
void DPOverlapPatternDigit::dump() const {
  std::printf("======> Digit (%p) %c ", static_cast<const void*>(this), symbol);
  dumpBase();
}

// Sends the middle and both ends to one node, wiping separate end targets. So step calls this when
// it makes the range and redirects the ends to wings afterwards; group calls it again just for the
// last position, where no end has been redirected.
void DPOverlapPatternRange::setNext(DPOverlapPatternTarget* n) {
  next = n;
  upTarget = n;
  lowTarget = n;
}
bool DPOverlapPatternRange::accepts(char c) const { return c >= low && c <= high; }
unsigned DPOverlapPatternRange::symbolMask() const {
  unsigned m = digitSpan(low, high);
  if (low != high) {
    if (!lowTarget) m &= ~maskOf(low);
    if (!upTarget) m &= ~maskOf(high);
  }
  return m;
}
// The ends are tested first because later digits may still be limited behind them. In 1234 to 1267
// a third digit 3 needs a 4 or more next and a 6 needs a 7 or less, while 4 and 5 allow any digit.
DPOverlapPatternTarget* DPOverlapPatternRange::nextFor(char c) const {
  if (c == low) return lowTarget;
  if (c == high) return upTarget;
  return c > low && c < high ? next : nullptr;
}
void DPOverlapPatternRange::dump() const {
  std::printf("======> Range (%p) [%c>>%p::%c>>%p] ", static_cast<const void*>(this), low,
              static_cast<const void*>(lowTarget), high, static_cast<const void*>(upTarget));
  dumpBase();
}

void DPOverlapPatternUpWing::setNext(DPOverlapPatternTarget* n) {
  next = n;
  continuation = n;
}
bool DPOverlapPatternUpWing::accepts(char c) const { return c <= bound; }
unsigned DPOverlapPatternUpWing::symbolMask() const { return digitSpan('0', bound); }
// Reads the digit after a prefix that equals the upper limit so far. The bound stays tied to the
// limit and goes to continuation; a lower digit frees the rest. With bound '7', 7 takes
// continuation and 0 to 6 take next.
DPOverlapPatternTarget* DPOverlapPatternUpWing::nextFor(char c) const {
  if (c == bound) return continuation;
  return c >= '0' && c < bound ? next : nullptr;
}
void DPOverlapPatternUpWing::dump() const {
  std::printf("======> Up Wing (%p) '%c'>>%p ", static_cast<const void*>(this), bound,
              static_cast<const void*>(continuation));
  dumpBase();
}

void DPOverlapPatternLowWing::setNext(DPOverlapPatternTarget* n) {
  next = n;
  continuation = n;
}
bool DPOverlapPatternLowWing::accepts(char c) const { return c >= bound; }
unsigned DPOverlapPatternLowWing::symbolMask() const { return digitSpan(bound, '9'); }
// Mirrors the up wing for the lower limit: with bound '4', 4 is still tied and takes continuation,
// while 5 to 9 already exceed the limit and take next.
DPOverlapPatternTarget* DPOverlapPatternLowWing::nextFor(char c) const {
  if (c == bound) return continuation;
  return c > bound && c <= '9' ? next : nullptr;
}
void DPOverlapPatternLowWing::dump() const {
  std::printf("======> Low Wing (%p) '%c'>>%p ", static_cast<const void*>(this), bound,
              static_cast<const void*>(continuation));
  dumpBase();
}

DPOverlapPatternLongRange::DPOverlapPatternLongRange(char low, char high) : lowWing(std::make_unique<DPOverlapPatternLowWing>(low)), upWing(std::make_unique<DPOverlapPatternUpWing>(high)) {}
void DPOverlapPatternLongRange::setNext(DPOverlapPatternTarget* n) {
  next = n;
  lowWing->setNext(n);
  upWing->setNext(n);
}
bool DPOverlapPatternLongRange::accepts(char c) const { return upWing->accepts(c); }
// An alternative that follows in ascending order meets this one at its upper end, so it is chained
// to the up wing. With 123 to 145 and then 146 to 160, the state after 14 holds the up wing 0 to 5
// and the low wing 6 to 9.
void DPOverlapPatternLongRange::setSibling(DPOverlapPatternTarget* s) { upWing->setSibling(s); }
void DPOverlapPatternLongRange::dump() const {
  std::printf("======> Long Range (%p) ", static_cast<const void*>(this));
  std::printf("======> low: ");
  lowWing->dump();
  std::printf("======> up: ");
  upWing->dump();
  dumpBase();
}

// ---- building ----------------------------------------------------------------------------------

DPOverlapPosition::~DPOverlapPosition() = default;

// Appends in the order of storing, which step needs: until it stores its own node, last is the one
// the preceding alternative put at this position. The position owns the node; the links between
// nodes are plain pointers.
void DPOverlapPosition::store(std::unique_ptr<DPOverlapPatternTarget> node) {
  DPOverlapPatternTarget* raw = node.get();
  if (last) last->listNext = raw;
  else first = raw;
  last = raw;
  owned.push_back(std::move(node));
}

DPOverlapPatternAny* DPOverlapPosition::makeAny(unsigned mask) {
  any = std::make_unique<DPOverlapPatternAny>(mask);
  any->next = &concentrator;
  return any.get();
}

namespace {

// Builds an automaton of N positions part by part (the builder stands at `at`).
class Builder {
 public:
  Builder(DPOverlapAutomaton& a) : a_(a) {}

  void build(const PatternImage& image) {
    for (const PatternPart* p = image.firstPart(); p; p = p->next) {
      if (dynamic_cast<const PatternPartTail*>(p)) {
        anyRun(1);  // the tail stands for at least one further symbol here
      } else if (dynamic_cast<const PatternPartX*>(p)) {
        anyRun(p->width);
      } else if (const auto* v = dynamic_cast<const PatternPartVar*>(p)) {
        group(*v);
      } else if (const auto* d = dynamic_cast<const PatternPartDigit*>(p)) {
        literal(*d);
      }
    }
    // Positions the parts leave unfilled take any dial symbol. With width 3, a tail and a length
    // of 6, the tail fills position 3 and this run positions 4 and 5.
    if (at_ < a_.length()) anyRun(a_.length() - at_);
  }

 private:
  DPOverlapPosition& pos(unsigned p) { return a_.position(p); }
  DPOverlapPatternConcentrator* before(unsigned p) { return p > 0 ? &pos(p - 1).concentrator : nullptr; }

  void anyRun(unsigned width) {
    for (unsigned i = 0; i < width && at_ < a_.length(); ++i, ++at_) {
      DPOverlapPatternAny* any = pos(at_).makeAny(kDialMask);
      if (DPOverlapPatternConcentrator* c = before(at_)) c->next = any;
    }
  }

  void literal(const PatternPartDigit& d) {
    for (unsigned i = 0; i < d.width && at_ < a_.length(); ++i, ++at_) {
      auto node = std::make_unique<DPOverlapPatternDigit>(d.symbols[i]);
      node->next = &pos(at_).concentrator;
      if (DPOverlapPatternConcentrator* c = before(at_)) c->next = node.get();
      pos(at_).store(std::move(node));
    }
  }

  // Chain state of one alternative while it is being built.
  struct Chain {
    int kind = 0;  // 0 none yet, 1 literal chain, 2 range, 3 long range
    DPOverlapPatternTarget* node = nullptr;
  };

  // One symbol of an alternative at position p; returns the shared flag for the next symbol.
  bool step(unsigned p, char lo, char hi, Chain& st, bool shared) {
    // Adds one node for the bounds lo and hi. They stay a chain of digits while equal, open into a
    // range at the first difference and go on as pairs of wings, even where the bounds agree
    // again. 1234 to 1267 gives the digits 1 and 2, the range 3 to 6, then a low wing 4 to 9
    // behind the 3 and an up wing 0 to 7 behind the 6.
    DPOverlapPosition& at = pos(p);
    DPOverlapPatternTarget* prev = at.last;
    // True while the preceding alternative also reads this one's low digits. With 12 and 13 both
    // read 1, so the nodes for 2 and 3 become siblings; with 12 and 23 they stay apart, and 13 is
    // not accepted by mistake. Just the preceding alternative is compared, so those with a common
    // prefix must be adjacent.
    const bool sharedNext = shared && prev && prev->accepts(lo);
    DPOverlapPatternTarget* link = nullptr;  // what a sibling link points at
    if (lo == hi && (st.kind == 0 || st.kind == 1)) {
      auto node = std::make_unique<DPOverlapPatternDigit>(lo);
      if (st.kind == 1) st.node->next = node.get();
      st = {1, node.get()};
      link = node.get();
      at.store(std::move(node));
    } else if (st.kind == 2 || st.kind == 3) {
      auto node = std::make_unique<DPOverlapPatternLongRange>(lo, hi);
      node->lowWing->next = &at.concentrator;
      node->upWing->next = &at.concentrator;
      at.concentrator.requested = true;
      if (st.kind == 2) {
        auto* r = static_cast<DPOverlapPatternRange*>(st.node);
        r->lowTarget = node->lowWing.get();
        r->upTarget = node->upWing.get();
      } else {
        auto* l = static_cast<DPOverlapPatternLongRange*>(st.node);
        l->lowWing->continuation = node->lowWing.get();
        l->upWing->continuation = node->upWing.get();
      }
      st = {3, node.get()};
      link = node->lowWing.get();
      at.store(std::move(node));
    } else {
      auto node = std::make_unique<DPOverlapPatternRange>(lo, hi);
      node->setNext(&at.concentrator);
      at.concentrator.requested = true;
      if (st.kind == 1) st.node->next = node.get();
      st = {2, node.get()};
      link = node.get();
      at.store(std::move(node));
    }
    if (shared && prev) prev->setSibling(link);
    return sharedNext;
  }

  void group(const PatternPartVar& v) {
    const unsigned s = at_;
    const unsigned w = std::min<unsigned>(v.width, a_.length() - s);
    for (const auto& alt : v.alternatives) {
      Chain st;
      bool shared = true;
      for (unsigned j = 0; j < w; ++j) {
        char lo, hi;
        alt->boundsAt(j, lo, hi);
        shared = step(s + j, lo, hi, st, shared);
      }
    }
    if (w == 0) return;
    // One link is enough: shared starts true for each alternative, so step has chained all nodes
    // of the first position as siblings.
    if (DPOverlapPatternConcentrator* c = before(s)) c->next = pos(s).first;
    // A requested concentrator is reached by digits strictly between the limits, after which the
    // rest of the group is free: in 1234 to 1267, 124 may be followed by any digit, but not by '#'
    // or '*'. The last position's concentrator is left for the next part to link.
    for (unsigned q = s + 1; q < s + w; ++q) {
      if (!pos(q - 1).concentrator.requested) continue;
      pos(q - 1).concentrator.next = pos(q).makeAny(kDecimalMask);
    }
    DPOverlapPosition& last = pos(s + w - 1);
    // The group's numbers end here, so ends, bounds and middles all lead to the concentrator; step
    // gave a digit node in this position no next.
    for (DPOverlapPatternTarget* n = last.first; n; n = n->listNext) n->setNext(&last.concentrator);
    at_ = s + w;
  }

  DPOverlapAutomaton& a_;
  unsigned at_ = 0;
};

}  // namespace

// The positions exist at full length before building starts, because nodes keep pointers to the
// concentrators inside them.
DPOverlapAutomaton::DPOverlapAutomaton(const PatternImage& image, unsigned length) : positions_(length) {
  Builder(*this).build(image);
}

DPOverlapPatternTarget* DPOverlapAutomaton::start() const {
  if (positions_.empty()) return nullptr;
  const DPOverlapPosition& p = positions_[0];
  return p.first ? p.first : p.any.get();
}

void DPOverlapAutomaton::dump() const {
  std::printf("====> len %u\n", length());
  for (unsigned i = 0; i < length(); ++i) {
    const DPOverlapPosition& p = positions_[i];
    std::printf("<<<<<<<<<<< %u >>>>>>>>>>>\n", i);
    std::printf("==========> concentrator %p\n", static_cast<const void*>(&p.concentrator));
    p.concentrator.dump();
    if (p.any) {
      std::printf("==========> any %p\n", static_cast<const void*>(p.any.get()));
      p.any->dump();
    }
    std::printf("==========> targets:\n");
    for (const DPOverlapPatternTarget* n = p.first; n; n = n->listNext) n->dump();
  }
}

// ---- the walk ----------------------------------------------------------------------------------

namespace {

DPOverlapPatternTarget* throughProxies(DPOverlapPatternTarget* t) {
  while (t && t->isProxy()) t = t->next;
  return t;
}

// The union of the masks of a state and, per symbol, the state it leads to.
struct Expansion {
  unsigned mask = 0;
  DPOverlapPatternTarget* to[kSymbols] = {};
};

// The first sibling that reads a symbol gives the target, since that target's own siblings cover
// the other alternatives with the same prefix. With 12 and 13, the first 1 leads to the 2, and the
// 3 hangs on it. A null state gives an empty mask.
Expansion expand(const DPOverlapPatternTarget* state) {
  Expansion e;
  for (const DPOverlapPatternTarget* n = state; n; n = n->sibling) e.mask |= n->symbolMask();
  for (int k = 0; k < kSymbols; ++k) {
    if (!(e.mask & (1u << k))) continue;
    for (const DPOverlapPatternTarget* n = state; n; n = n->sibling)
      if (n->symbolMask() & (1u << k)) {
        e.to[k] = throughProxies(n->nextFor(kAlphabet[k]));
        break;
      }
  }
  return e;
}

}  // namespace

namespace {

using StatePair = std::pair<DPOverlapPatternTarget*, DPOverlapPatternTarget*>;

// Where the pairs of two walks meet: how each side's answer follows from the flags.
int answerOf(int flags, bool tailed1, unsigned l1, bool tailed2, unsigned l2) {
  // A tailed pattern also covers longer numbers; of two tailed ones, the shorter covers more.
  if (tailed1 && (!tailed2 || l1 < l2)) flags |= 1;
  if (tailed2 && (!tailed1 || l2 < l1)) flags |= 2;
  static const int kByFlags[] = {kEqual, kSecondInside, kFirstInside, kPartial};
  // Bit 0 means the first pattern has a number the second lacks, bit 1 the reverse; flags of 1
  // therefore put the second inside the first.
  return kByFlags[flags];
}

// Every dial symbol, each leading to the next such position.
Expansion anyExpansion() {
  Expansion e;
  e.mask = kDialMask;
  return e;
}

}  // namespace

int checkRebuilding(const PatternImage& first, const PatternImage& second) {
  if (!first.firstPart() || !second.firstPart()) return kNoOverlap;  // an empty image holds no number
  const unsigned l1 = first.width() + (first.isTailed() ? 1 : 0);
  const unsigned l2 = second.width() + (second.isTailed() ? 1 : 0);
  // An untailed pattern has no number longer than itself: lengths 3 and 4 cannot meet unless the
  // shorter one has a tail, which Builder then stretches to 4.
  if ((l1 < l2 && !first.isTailed()) || (l2 < l1 && !second.isTailed())) return kNoOverlap;
  const unsigned n = std::max(l1, l2);
  const DPOverlapAutomaton a1(first, n), a2(second, n);

  int flags = 0;
  std::set<StatePair> pairs{{a1.start(), a2.start()}};
  for (unsigned i = 0; i < n; ++i) {
    std::set<StatePair> next;
    for (const auto& [s1, s2] : pairs) {
      const Expansion e1 = expand(s1), e2 = expand(s2);
      // The bits are set before it is known whether the patterns meet at all; they count just when
      // the walk reaches the last position with a common prefix left.
      if (e1.mask & ~e2.mask) flags |= 1;
      if (e2.mask & ~e1.mask) flags |= 2;
      const unsigned common = e1.mask & e2.mask;
      for (int k = 0; k < kSymbols; ++k)
        if (common & (1u << k)) next.emplace(e1.to[k], e2.to[k]);
    }
    if (next.empty()) return kNoOverlap;
    pairs = std::move(next);
  }
  return answerOf(flags, first.isTailed(), l1, second.isTailed(), l2);
}

// ---- compiled patterns -------------------------------------------------------------------------

DPOverlapCompiled::DPOverlapCompiled(const PatternImage& image)
    : empty_(!image.firstPart()),
      tailed_(image.isTailed()),
      length_(image.width() + (image.isTailed() ? 1 : 0)) {
  auto automaton = std::make_unique<DPOverlapAutomaton>(image, length_);
  masks_.resize(length_);
  // Each mask unites the nodes of a position whatever prefix leads there, so it can rule an
  // overlap out but not prove one: 12 and 34 give {1,3} and {2,4}, which would also admit 14.
  // Wings are added through their long range, as they are not in the list themselves.
  for (unsigned p = 0; p < length_; ++p) {
    const DPOverlapPosition& at = automaton->position(p);
    unsigned m = at.any ? at.any->symbolMask() : 0;
    for (const DPOverlapPatternTarget* t = at.first; t; t = t->listNext) {
      m |= t->symbolMask();
      if (const auto* r = dynamic_cast<const DPOverlapPatternLongRange*>(t))
        m |= r->lowWing->symbolMask() | r->upWing->symbolMask();
    }
    masks_[p] = m;
  }
  automaton_ = std::move(automaton);
}

static_assert(DPOverlapCompiled::kAnyDialSymbol == kDialMask);

int check(const DPOverlapCompiled& first, const DPOverlapCompiled& second) {
  if (first.empty() || second.empty()) return kNoOverlap;
  const unsigned l1 = first.length(), l2 = second.length();
  if ((l1 < l2 && !first.tailed()) || (l2 < l1 && !second.tailed())) return kNoOverlap;
  const unsigned n = std::max(l1, l2);
  // No symbol in common at some position: no common number.
  for (unsigned i = 0; i < n; ++i)
    if (!(first.maskAt(i) & second.maskAt(i))) return kNoOverlap;

  // Past its own length a pattern's state is the any-position of the longer common length.
  static const Expansion kAny = anyExpansion();
  int flags = 0;
  std::vector<StatePair> pairs{{first.automaton().start(), second.automaton().start()}};
  std::vector<StatePair> next;
  for (unsigned i = 0; i < n; ++i) {
    next.clear();
    for (const auto& [s1, s2] : pairs) {
      // Beyond l1 the first automaton has no position, and a null state would expand to an empty
      // mask and end the walk as no overlap. The length test has left just tailed patterns to get
      // here.
      const Expansion e1 = i < l1 ? expand(s1) : kAny;
      const Expansion e2 = i < l2 ? expand(s2) : kAny;
      if (e1.mask & ~e2.mask) flags |= 1;
      if (e2.mask & ~e1.mask) flags |= 2;
      const unsigned common = e1.mask & e2.mask;
      for (int k = 0; k < kSymbols; ++k)
        if (common & (1u << k)) next.emplace_back(e1.to[k], e2.to[k]);
    }
    if (next.empty()) return kNoOverlap;
    // Symbols that lead to the same pair are merged, or two free positions would give 12 equal
    // pairs after the first and 144 after the second. unique removes neighbours only, hence the
    // sort.
    std::sort(next.begin(), next.end());
    next.erase(std::unique(next.begin(), next.end()), next.end());
    pairs.swap(next);
  }
  return answerOf(flags, first.tailed(), l1, second.tailed(), l2);
}

int check(const PatternImage& first, const PatternImage& second) {
  return check(first.overlapForm(), second.overlapForm());
}

}  // namespace DPOverlap

// Built on first use and kept, so repeated checks of one image pay once. The acquire load pairs
// with the release in the exchange: a thread that sees the pointer also sees the finished object.
const DPOverlap::DPOverlapCompiled& PatternImage::overlapForm() const {
  DPOverlap::DPOverlapCompiled* built = overlap_.load(std::memory_order_acquire);
  if (built) return *built;
  auto fresh = std::make_unique<DPOverlap::DPOverlapCompiled>(*this);
  // Of two threads building at once, the first stored form stays.
  if (overlap_.compare_exchange_strong(built, fresh.get(), std::memory_order_acq_rel)) return *fresh.release();
  // The failed exchange loaded the winner's pointer into built; fresh deletes the losing copy on
  // return.
  return *built;
}

namespace DPOverlap {

int checkTexts(const char* first, const char* second) {
  const char* failing = first;
  try {
    PatternImage i1(first);
    failing = second;
    PatternImage i2(second);
    return check(i1, i2);
  } catch (const ESL_Exception& e) {
    std::printf("ERROR: pattern1 \"%s\" is worng: %s\n", failing ? failing : "", e.what());
    // A pattern that cannot be parsed gives the same answer as two patterns with no common number;
    // the printed line alone tells them apart.
    return kNoOverlap;
  }
}

}  // namespace DPOverlap
