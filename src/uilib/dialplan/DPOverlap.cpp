// Each pattern becomes a layered automaton of exactly N positions: a chain of segments, each a
// set of alternatives of the segment's width. Both automata are walked in lockstep over the
// state sets reached by a common prefix; a symbol one side takes and the other refuses marks a
// number of that side alone (every state leads on to a complete number).
#include "uilib/dialplan/DPOverlap.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace DPOverlap {
namespace {

constexpr char kAlphabet[] = "0123456789#*+";
constexpr int kSymbols = 13;

struct Alternative {
  enum Kind { any, literal, range } kind;
  std::string low, high;  // literal: low only
};

struct Segment {
  unsigned width;
  std::vector<Alternative> alternatives;
};

std::vector<Segment> segmentsOf(const PatternImage& image, unsigned positions) {
  std::vector<Segment> out;
  unsigned made = 0;
  auto anyRun = [&](unsigned w) {
    out.push_back({w, {{Alternative::any, {}, {}}}});
    made += w;
  };
  auto digit = [](const PatternPartDigit& d) {
    std::string lo(d.symbols, d.width);
    if (const auto* dash = dynamic_cast<const PatternPartDash*>(&d))
      return Alternative{Alternative::range, lo, std::string(dash->high->symbols, dash->width)};
    return Alternative{Alternative::literal, lo, {}};
  };
  for (const PatternPart* p = image.firstPart(); p; p = p->next) {
    if (dynamic_cast<const PatternPartTail*>(p)) {
      anyRun(1);  // the tail stands for at least one further symbol here
    } else if (dynamic_cast<const PatternPartX*>(p)) {
      anyRun(p->width);
    } else if (const auto* d = dynamic_cast<const PatternPartDigit*>(p)) {
      out.push_back({d->width, {digit(*d)}});
      made += d->width;
    } else if (const auto* v = dynamic_cast<const PatternPartVar*>(p)) {
      Segment seg{v->width, {}};
      for (const auto& a : v->alternatives) seg.alternatives.push_back(digit(*a));
      out.push_back(std::move(seg));
      made += v->width;
    }
  }
  if (made < positions) anyRun(positions - made);
  return out;
}

// A state: segment, alternative, offset, and for a range whether the prefix still equals the
// low and the high bound.
struct State {
  std::uint32_t segment, alternative, offset;
  bool tightLow, tightHigh;
  bool operator<(const State& o) const {
    return std::tie(segment, alternative, offset, tightLow, tightHigh) <
           std::tie(o.segment, o.alternative, o.offset, o.tightLow, o.tightHigh);
  }
  bool operator==(const State& o) const {
    return !(*this < o) && !(o < *this);
  }
};
using StateSet = std::vector<State>;

class Automaton {
 public:
  explicit Automaton(std::vector<Segment> segments) : segments_(std::move(segments)) {}

  StateSet start() const {
    StateSet s;
    enter(0, s);
    return s;
  }

  StateSet step(const StateSet& from, char c) const {
    StateSet out;
    for (const State& s : from) {
      const Segment& seg = segments_[s.segment];
      const Alternative& a = seg.alternatives[s.alternative];
      State n = s;
      switch (a.kind) {
        case Alternative::any:
          if (c == '+') continue;
          break;
        case Alternative::literal:
          if (c != a.low[s.offset]) continue;
          break;
        case Alternative::range:
          if (c < '0' || c > '9') continue;
          if (s.tightLow && c < a.low[s.offset]) continue;
          if (s.tightHigh && c > a.high[s.offset]) continue;
          n.tightLow = s.tightLow && c == a.low[s.offset];
          n.tightHigh = s.tightHigh && c == a.high[s.offset];
          break;
      }
      if (++n.offset < seg.width)
        out.push_back(n);
      else
        enter(s.segment + 1, out);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
  }

 private:
  void enter(std::uint32_t segment, StateSet& out) const {
    if (segment >= segments_.size()) {
      out.push_back({segment, 0, 0, false, false});  // the end of the number
      return;
    }
    for (std::uint32_t i = 0; i < segments_[segment].alternatives.size(); ++i)
      out.push_back({segment, i, 0, true, true});
  }

  std::vector<Segment> segments_;
};

}  // namespace

int check(const PatternImage& first, const PatternImage& second) {
  if (!first.firstPart() || !second.firstPart()) return kNoOverlap;  // an empty image holds no number
  const unsigned l1 = first.width() + (first.isTailed() ? 1 : 0);
  const unsigned l2 = second.width() + (second.isTailed() ? 1 : 0);
  if ((l1 < l2 && !first.isTailed()) || (l2 < l1 && !second.isTailed())) return kNoOverlap;
  const unsigned n = std::max(l1, l2);
  const Automaton a1(segmentsOf(first, n)), a2(segmentsOf(second, n));

  int flags = 0;
  std::set<std::pair<StateSet, StateSet>> pairs{{a1.start(), a2.start()}};
  for (unsigned i = 0; i < n; ++i) {
    std::set<std::pair<StateSet, StateSet>> next;
    for (const auto& [s1, s2] : pairs) {
      for (int k = 0; k < kSymbols; ++k) {
        StateSet t1 = a1.step(s1, kAlphabet[k]), t2 = a2.step(s2, kAlphabet[k]);
        if (!t1.empty() && t2.empty()) flags |= 1;
        if (t1.empty() && !t2.empty()) flags |= 2;
        if (!t1.empty() && !t2.empty()) next.emplace(std::move(t1), std::move(t2));
      }
    }
    if (next.empty()) return kNoOverlap;
    pairs = std::move(next);
  }
  // A tailed pattern also covers longer numbers; of two tailed ones, the shorter covers more.
  if (first.isTailed() && (!second.isTailed() || l1 < l2)) flags |= 1;
  if (second.isTailed() && (!first.isTailed() || l2 < l1)) flags |= 2;
  static const int kByFlags[] = {kEqual, kSecondInside, kFirstInside, kPartial};
  return kByFlags[flags];
}

int checkTexts(const char* first, const char* second) {
  const char* failing = first;
  try {
    PatternImage i1(first);
    failing = second;
    PatternImage i2(second);
    return check(i1, i2);
  } catch (const ESL_Exception& e) {
    std::printf("ERROR: pattern1 \"%s\" is worng: %s\n", failing ? failing : "", e.what());
    return kNoOverlap;
  }
}

}  // namespace DPOverlap
