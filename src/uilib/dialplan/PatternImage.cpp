#include "uilib/dialplan/PatternImage.h"

#include "uilib/dialplan/DPOverlap.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

PatternException::PatternException(int code, int position, const char* message)
    : ESL_Exception("%s", message), code_(code), position_(position) {}

namespace {

bool isDialSymbol(char c) { return (c >= '0' && c <= '9') || c == '#' || c == '*'; }
bool isDecimal(char c) { return c >= '0' && c <= '9'; }

void put(char*& out, std::size_t& remaining, char c) {
  if (remaining == 0) return;
  *out++ = c;
  --remaining;
}

void putSymbols(char*& out, std::size_t& remaining, const char* s, unsigned n, bool skipPlus) {
  for (unsigned i = 0; i < n; ++i)
    if (!(skipPlus && s[i] == '+')) put(out, remaining, s[i]);
}

// Ordering of alternatives and bounds: fewer symbols first, then by signed character code.
int compareBounds(const char* a, unsigned aw, const char* b, unsigned bw) {
  if (aw != bw) return aw < bw ? -1 : 1;
  for (unsigned i = 0; i < aw; ++i) {
    auto ca = static_cast<signed char>(a[i]), cb = static_cast<signed char>(b[i]);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return 0;
}

enum class RunMode { plain, low, high };

class Parser {
 public:
  explicit Parser(const char* text) : text_(text) {}

  int pos = 0;

  char peek() const { return text_[pos]; }

  PatternPartDigit* literal(RunMode mode) {
    const int start = pos;
    bool allDecimal = true;
    for (char c = peek(); isDialSymbol(c) || c == '+'; c = peek()) {
      if (mode == RunMode::low && c == '+')
        throw PatternException(10, pos, "Symbol '+' can not be part of range");
      if (mode == RunMode::high && !isDecimal(c))
        throw PatternException(9, pos, "Symbol '*' or '#' can not be part of variable range");
      if (!isDecimal(c)) allDecimal = false;
      ++pos;
    }
    if (pos == start) throw PatternException(1, pos, "Digital Symbol expected");
    auto* part = new PatternPartDigit;
    part->first = start;
    part->length = pos - start;
    part->width = static_cast<unsigned>(pos - start);
    part->allDecimal = allDecimal;
    part->symbols = text_ + start;
    return part;
  }

  PatternPartVar* group() {
    std::vector<std::unique_ptr<PatternPartDigit>> alts;
    const int start = pos - 1;
    do {
      if (!alts.empty()) ++pos;  // the ','
      std::unique_ptr<PatternPartDigit> low(literal(RunMode::low));
      if (peek() == '-') {
        if (!low->allDecimal) throw PatternException(11, pos, "Range may be digits only");
        ++pos;
        std::unique_ptr<PatternPartDigit> high(literal(RunMode::high));
        if (compareBounds(low->symbols, low->width, high->symbols, high->width) >= 0)
          throw PatternException(3, pos, "Left digit is grater or equal right");
        auto dash = std::make_unique<PatternPartDash>();
        static_cast<PatternPartDescription&>(*dash) = *low;
        dash->width = low->width;
        dash->allDecimal = true;
        dash->symbols = low->symbols;
        dash->high = std::move(high);
        low = std::move(dash);
      }
      alts.push_back(std::move(low));
    } while (peek() == ',');
    if (alts.empty()) throw PatternException(4, pos, "Empty variable brackets");
    // Every alternative, and both bounds of a range, must have the group's width.
    const unsigned w = alts.front()->width;
    for (const auto& a : alts)
      if (a->width != w || a->upper().width != w)
        throw PatternException(5, a->first, "Alternatives of a group must be of equal length");
    normalise(alts);
    auto* var = new PatternPartVar;
    var->first = start;
    var->width = w;
    var->alternatives = std::move(alts);
    return var;
  }

 private:
  static void normalise(std::vector<std::unique_ptr<PatternPartDigit>>& alts) {
    std::stable_sort(alts.begin(), alts.end(), [](const auto& a, const auto& b) {
      return compareBounds(a->symbols, a->width, b->symbols, b->width) < 0;
    });
    // Each decimal alternative absorbs the following decimal ones that touch or overlap it.
    std::vector<std::unique_ptr<PatternPartDigit>> out;
    for (auto& alt : alts) {
      if (!out.empty() && out.back()->allDecimal && alt->allDecimal) {
        const PatternPartDigit& hi = out.back()->upper();
        std::string h(hi.symbols, hi.width);
        for (auto it = h.rbegin(); it != h.rend(); ++it) {  // decimal increment, nines wrap
          if (*it != '9') {
            ++*it;
            break;
          }
          *it = '0';
        }
        const unsigned w = hi.width;
        if (compareBounds(h.data(), w, alt->symbols, alt->width) >= 0) {
          const PatternPartDigit& ahi = alt->upper();
          if (compareBounds(h.data(), w, ahi.symbols, ahi.width) <= 0) takeUpper(out.back(), ahi);
          continue;
        }
      }
      out.push_back(std::move(alt));
    }
    alts = std::move(out);
  }

  // `alt` becomes the range from its low bound to `bound`.
  static void takeUpper(std::unique_ptr<PatternPartDigit>& alt, const PatternPartDigit& bound) {
    auto high = std::make_unique<PatternPartDigit>();
    static_cast<PatternPartDescription&>(*high) = bound;
    high->width = bound.width;
    high->symbols = bound.symbols;
    if (auto* dash = dynamic_cast<PatternPartDash*>(alt.get())) {
      dash->high = std::move(high);
      return;
    }
    auto dash = std::make_unique<PatternPartDash>();
    static_cast<PatternPartDescription&>(*dash) = *alt;
    dash->width = alt->width;
    dash->symbols = alt->symbols;
    dash->high = std::move(high);
    alt = std::move(dash);
  }

  const char* text_;
};

}  // namespace

// ---- parts

void PatternPartX::writeText(char*& out, std::size_t& remaining, bool) const {
  for (unsigned i = 0; i < width; ++i) put(out, remaining, 'X');
}
void PatternPartX::dump(int indent) const { 
  std::printf(">%*c PatternPartX %u\n", indent * 2, ' ', width);
}
bool PatternPartX::match(const char*& cursor, bool) const {
  for (unsigned i = 0; i < width; ++i, ++cursor)
    if (!isDialSymbol(*cursor)) return false;
  return true;
}
char* PatternPartX::writeSample(char* out) const {
  std::memset(out, '0', width);
  return out + width;
}
PatternPart* PatternPartX::clone(const char*) const { return new PatternPartX(*this); }

void PatternPartTail::writeText(char*& out, std::size_t& remaining, bool) const { put(out, remaining, '@'); }
void PatternPartTail::dump(int indent) const { std::printf(">%*c PatternPartTail\n", indent * 2, ' '); }
bool PatternPartTail::match(const char*& cursor, bool) const {
  cursor += std::strlen(cursor);
  return true;
}
char* PatternPartTail::writeSample(char* out) const {
  *out = '0';
  return out + 1;
}
PatternPart* PatternPartTail::clone(const char*) const { return new PatternPartTail(*this); }

void PatternPartDigit::copyInto(PatternPartDigit& to, const char* textBase) const {
  static_cast<PatternPartDescription&>(to) = *this;
  to.width = width;
  to.allDecimal = allDecimal;
  to.symbols = textBase + first;
}
void PatternPartDigit::writeText(char*& out, std::size_t& remaining, bool skipPlus) const {
  putSymbols(out, remaining, symbols, width, skipPlus);
}
void PatternPartDigit::dump(int indent) const {
  std::printf(">%*c PatternPartDigit %.*s\n", indent * 2, ' ', static_cast<int>(width), symbols);
}
bool PatternPartDigit::match(const char*& cursor, bool) const {
  for (unsigned i = 0; i < width; ++i, ++cursor)
    if (*cursor != symbols[i]) return false;  // also stops at the end of the number
  return true;
}
char* PatternPartDigit::writeSample(char* out) const {
  for (unsigned i = 0; i < width; ++i) *out++ = symbols[i] == '+' ? '+' : '0';
  return out;
}
PatternPart* PatternPartDigit::clone(const char* textBase) const {
  auto* copy = new PatternPartDigit;
  copyInto(*copy, textBase);
  return copy;
}

void PatternPartDash::writeText(char*& out, std::size_t& remaining, bool skipPlus) const {
  putSymbols(out, remaining, symbols, width, skipPlus);
  put(out, remaining, '-');
  putSymbols(out, remaining, high->symbols, high->width, skipPlus);
}
void PatternPartDash::dump(int indent) const {
  std::printf(">%*c PatternPartDash %u\n", indent * 2, ' ', width);
  PatternPartDigit::dump(indent + 1);
  high->dump(indent + 1);
}
bool PatternPartDash::match(const char*& cursor, bool) const {
  if (::strnlen(cursor, width) < width) return false;
  const bool inside = std::strncmp(cursor, symbols, width) >= 0 &&
                      std::strncmp(cursor, high->symbols, width) <= 0;
  cursor += width;
  return inside;
}
char* PatternPartDash::writeSample(char* out) const {
  std::memset(out, '0', width);
  return out + width;
}
PatternPart* PatternPartDash::clone(const char* textBase) const {
  auto* copy = new PatternPartDash;
  copyInto(*copy, textBase);
  copy->high.reset(static_cast<PatternPartDigit*>(high->clone(textBase)));
  return copy;
}

void PatternPartVar::writeText(char*& out, std::size_t& remaining, bool skipPlus) const {
  put(out, remaining, '[');
  for (std::size_t i = 0; i < alternatives.size(); ++i) {
    if (i) put(out, remaining, ',');
    alternatives[i]->writeText(out, remaining, skipPlus);
  }
  put(out, remaining, ']');
}
void PatternPartVar::dump(int indent) const {
  std::printf(">%*c PatternPartVar %u\n", indent * 2, ' ', width);
  for (const auto& a : alternatives) a->dump(indent + 1);
}
bool PatternPartVar::match(const char*& cursor, bool flag) const {
  for (const auto& a : alternatives) {
    const char* c = cursor;
    if (a->match(c, flag)) {
      cursor = c;
      return true;
    }
  }
  return false;
}
char* PatternPartVar::writeSample(char* out) const {
  std::memset(out, '0', width);
  return out + width;
}
PatternPart* PatternPartVar::clone(const char* textBase) const {
  auto* copy = new PatternPartVar;
  static_cast<PatternPartDescription&>(*copy) = *this;
  copy->width = width;
  for (const auto& a : alternatives)
    copy->alternatives.emplace_back(static_cast<PatternPartDigit*>(a->clone(textBase)));
  return copy;
}

// ---- image

PatternImage::PatternImage(const char* text) {
  try {
    reparse(text);
  } catch (...) {
    clear();  // no destructor runs for a failed construction
    throw;
  }
}

PatternImage::PatternImage(const PatternImage& other) { *this = other; }

PatternImage& PatternImage::operator=(const PatternImage& other) {
  if (this == &other) return *this;
  clear();
  parsed_ = other.parsed_;
  if (other.text_) {
    text_ = new char[std::strlen(other.text_) + 1];
    std::strcpy(text_, other.text_);
  }
  for (const PatternPart* p = other.first_; p; p = p->next) append(p->clone(text_));
  tailed_ = other.tailed_;
  width_ = other.width_;
  return *this;
}

PatternImage::~PatternImage() { clear(); }

void PatternImage::clear() {
  while (first_) {
    PatternPart* next = first_->next;
    delete first_;
    first_ = next;
  }
  last_ = nullptr;
  delete overlap_.exchange(nullptr);
  delete[] text_;
  text_ = nullptr;
  tailed_ = false;
  width_ = 0;
  parsed_ = false;
}

void PatternImage::append(PatternPart* part) {
  if (last_)
    last_->next = part;
  else
    first_ = part;
  last_ = part;
}

void PatternImage::reparse(const char* text) {
  clear();
  if (!text) return;
  parsed_ = true;
  if (!*text) throw PatternException(6, 0, "Nil string to pars");
  const std::size_t n = strnlen(text, kMaxText + 1);
  if (n > kMaxText) throw PatternException(12, static_cast<int>(kMaxText), "Pattern is too long");
  text_ = new char[n + 1];
  std::memcpy(text_, text, n + 1);
  parse();
}

void PatternImage::parse() {
  Parser p(text_);
  bool tailed = false;
  while (p.peek()) {
    const char c = p.peek();
    PatternPart* part = nullptr;
    if (c == '@') {
      ++p.pos;
      if (p.peek()) throw PatternException(2, p.pos, "String has continuation after '@'");
      part = new PatternPartTail;
      part->first = p.pos - 1;
      part->length = 1;
      tailed = true;
    } else if (c == 'X') {
      const int start = p.pos;
      while (p.peek() == 'X') ++p.pos;
      part = new PatternPartX;
      part->first = start;
      part->length = p.pos - start;
      part->width = static_cast<unsigned>(p.pos - start);
    } else if (c == '[') {
      ++p.pos;
      PatternPartVar* var = p.group();
      if (p.peek() != ']') {
        delete var;
        throw PatternException(7, p.pos, "Symbol ']' or ',' is expected");
      }
      ++p.pos;
      var->length = p.pos - var->first;
      part = var;
    } else if (isDialSymbol(c) || c == '+') {
      part = p.literal(RunMode::plain);
    } else {
      throw PatternException(8, p.pos, "Symbol 'X', '@', '#', '*', '+', '[' or digit is expected");
    }
    append(part);
    width_ += part->width;
    tailed_ = tailed;
  }
  tailed_ = tailed;
}

bool PatternImage::match(const char* number, bool flag) const {
  if (!number) return false;
  const char* cursor = number;
  for (const PatternPart* p = first_; p; p = p->next)
    if (!p->match(cursor, flag)) return false;
  return *cursor == '\0';
}

void PatternImage::writeSample(char* out) const {
  for (const PatternPart* p = first_; p; p = p->next) out = p->writeSample(out);
  *out = '\0';
}

void PatternImage::writeNormal(char* out, std::size_t capacity, bool skipPlus) const {
  if (capacity == 0) return;
  std::size_t remaining = capacity - 1;
  for (const PatternPart* p = first_; p; p = p->next) p->writeText(out, remaining, skipPlus);
  *out = '\0';
}

void PatternImage::writeText(char* out) const { writeNormal(out, 100, true); }

void PatternImage::print() const {
  char buf[kMaxText * 2 + 2];
  writeNormal(buf, sizeof buf, false);
  std::printf("%s\n", buf);
}

void PatternImage::dump() const {
  for (const PatternPart* p = first_; p; p = p->next) p->dump(1);
}
