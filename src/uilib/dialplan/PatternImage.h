// Dial patterns: the parsed form of a pattern text, its matcher and its normal form.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

#include "esl/ESL_String.h"

// A pattern that does not parse: the code and the text index at which the parser stood.
namespace DPOverlap {
class DPOverlapCompiled;
}

class PatternException : public ESL_Exception {
 public:
  PatternException(int code, int position, const char* message);
  int code() const { return code_; }
  int position() const { return position_; }

 private:
  int code_;
  int position_;
};

// Place of a part in the pattern text.
struct PatternPartDescription {
  int first = 0;
  int length = 0;
};

class PatternPart : public PatternPartDescription {
 public:
  PatternPart* next = nullptr;  // owned by the image's list
  unsigned width = 0;

  virtual ~PatternPart() = default;
  // Writes the normal form while `remaining` is above zero.
  virtual void writeText(char*& out, std::size_t& remaining, bool skipPlus) const = 0;
  virtual void dump(int indent) const = 0;
  // Matches at the cursor and advances it.
  virtual bool match(const char*& cursor, bool flag) const = 0;
  // Writes the sample symbols; returns the position after them.
  virtual char* writeSample(char* out) const = 0;
  // A copy whose symbols refer to `textBase`, the copy of the pattern text.
  virtual PatternPart* clone(const char* textBase) const = 0;
};

class PatternPartX : public PatternPart {
 public:
  void writeText(char*& out, std::size_t& remaining, bool skipPlus) const override;
  void dump(int indent) const override;
  bool match(const char*& cursor, bool flag) const override;
  char* writeSample(char* out) const override;
  PatternPart* clone(const char* textBase) const override;
};

class PatternPartTail : public PatternPart {
 public:
  void writeText(char*& out, std::size_t& remaining, bool skipPlus) const override;
  void dump(int indent) const override;
  bool match(const char*& cursor, bool flag) const override;
  char* writeSample(char* out) const override;
  PatternPart* clone(const char* textBase) const override;
};

// A literal run, or one literal alternative of a group.
class PatternPartDigit : public PatternPart {
 public:
  bool allDecimal = true;
  const char* symbols = nullptr;  // inside the image's text, `width` symbols

  void writeText(char*& out, std::size_t& remaining, bool skipPlus) const override;
  void dump(int indent) const override;
  bool match(const char*& cursor, bool flag) const override;
  char* writeSample(char* out) const override;
  PatternPart* clone(const char* textBase) const override;
  // The high bound: the literal itself, or a range's high bound.
  virtual const PatternPartDigit& upper() const { return *this; }
  int lastTextPos() const { return upper().first + static_cast<int>(upper().width) - 1; }
  // The index-th symbol of the low and of the high bound.
  void boundsAt(unsigned index, char& low, char& high) const {
    low = symbols[index];
    high = upper().symbols[index];
  }

 protected:
  void copyInto(PatternPartDigit& to, const char* textBase) const;
};

// A range alternative low-high of decimal digits.
class PatternPartDash : public PatternPartDigit {
 public:
  std::unique_ptr<PatternPartDigit> high;

  void writeText(char*& out, std::size_t& remaining, bool skipPlus) const override;
  void dump(int indent) const override;
  bool match(const char*& cursor, bool flag) const override;
  char* writeSample(char* out) const override;
  PatternPart* clone(const char* textBase) const override;
  const PatternPartDigit& upper() const override { return *high; }
};

// A group: exactly one of its sorted, merged alternatives.
class PatternPartVar : public PatternPart {
 public:
  std::vector<std::unique_ptr<PatternPartDigit>> alternatives;

  void writeText(char*& out, std::size_t& remaining, bool skipPlus) const override;
  void dump(int indent) const override;
  bool match(const char*& cursor, bool flag) const override;
  char* writeSample(char* out) const override;
  PatternPart* clone(const char* textBase) const override;
};

class PatternImage {
 public:
  // Longest pattern text accepted.
  static constexpr std::size_t kMaxText = 255;

  explicit PatternImage(const char* text = nullptr);  // throws PatternException
  PatternImage(const PatternImage& other);
  PatternImage& operator=(const PatternImage& other);
  ~PatternImage();

  // Drops the content and parses `text` (null: empty image). On a throw the image keeps the
  // new text and the parts appended before the error.
  void reparse(const char* text);

  unsigned width() const { return width_; }
  bool isTailed() const { return tailed_; }
  const PatternPart* firstPart() const { return first_; }
  const char* text() const { return text_; }

  bool match(const char* number, bool flag = false) const;
  // Sample number of the pattern's shape, terminated. Needs width() + 2 bytes.
  void writeSample(char* out) const;
  // Normal form without `+`, at most 99 characters and terminated (100 bytes).
  void writeText(char* out) const;
  // Normal form with `+` into `out` of `capacity` bytes.
  void writeNormal(char* out, std::size_t capacity, bool skipPlus) const;
  void print() const;
  void dump() const;
  // The image's overlap automaton, built on first use and kept until the image changes.
  const DPOverlap::DPOverlapCompiled& overlapForm() const;

 private:
  void clear();
  void append(PatternPart* part);
  void parse();

  bool parsed_ = false;
  char* text_ = nullptr;
  PatternPart* first_ = nullptr;
  PatternPart* last_ = nullptr;
  bool tailed_ = false;
  unsigned width_ = 0;
  mutable std::atomic<DPOverlap::DPOverlapCompiled*> overlap_{nullptr};
};
