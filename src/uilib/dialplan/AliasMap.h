// Service alias vocabulary: alias words and word prefixes mapped to service types.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/VelmExport.h"

namespace VOCMAP {

// Maps characters to dense indexes.
class ALPHABET {
 public:
  virtual int index(char c) const = 0;  // negative when not in the alphabet
  virtual char symbol(int index) const = 0;
  virtual int size() const = 0;
  virtual ~ALPHABET() = default;
};

// An alphabet learned from a text (7-bit characters only).
class AB_LEARING : public ALPHABET {
 public:
  explicit AB_LEARING(const char* text, bool foldCase = false);
  int index(char c) const override;
  char symbol(int i) const override { return static_cast<char>(chars_[i]); }
  int size() const override { return count_; }

 protected:
  char fold(char c) const;

 private:
  bool foldCase_;
  int index_[128];
  int chars_[128] = {};
  int count_ = 0;
};

class AB_LEARING_LOW_CASE : public AB_LEARING {
 public:
  explicit AB_LEARING_LOW_CASE(const char* text) : AB_LEARING(text, true) {}
};

// Prefix tree of words over an alphabet, one value per word (0: none).
template <typename T>
class MAP {
 public:
  MAP(unsigned maxLength, std::unique_ptr<ALPHABET> alphabet)
      : maxLength_(maxLength), alphabet_(std::move(alphabet)) {
    root_ = newLine();
  }
  virtual ~MAP() = default;

  // 0 stored (previous value back in `value`), 1 kept existing, 2 too long, 3 character
  // outside the alphabet, 4 no value or empty word.
  int insert(const char* word, T& value, bool keepExisting) {
    if (!word || !*word || value == T{}) return 4;
    if (std::char_traits<char>::length(word) > maxLength_) return 2;
    Line* line = root_;
    Cell* cell = nullptr;
    for (const char* c = word; *c; ++c) {
      const int i = alphabet_->index(*c);
      if (i < 0) return 3;
      if (cell) {
        if (!cell->child) cell->child = newLine();
        line = cell->child;
      }
      cell = &line->cells[static_cast<std::size_t>(i)];
    }
    if (cell->value != T{} && keepExisting) return 1;
    std::swap(cell->value, value);
    return 0;
  }

  // Value of the longest word that starts `text` (0 when none); returns the position after it,
  // or with no word, the first character not in the alphabet.
  const char* findLongestPrefix(const char* text, T& value) const {
    value = T{};
    const char* end = nullptr;
    const Line* line = root_;
    for (const char* c = text; line; ++c) {
      const int i = alphabet_->index(*c);
      if (*c == '\0' || i < 0) break;
      const Cell& cell = line->cells[static_cast<std::size_t>(i)];
      if (cell.value != T{}) value = cell.value, end = c + 1;
      line = cell.child;
    }
    if (end) return end;
    const char* c = text;
    while (*c && alphabet_->index(*c) >= 0) ++c;
    return c;
  }

  // Appends "word -> value" per word (in forEach's order), then the count of lines, their
  // bytes as a line of 8-byte cells plus its header would take, and the count of words.
  void dump(std::string& out) const {
    unsigned long words = 0;
    char buf[160];
    forEach([&](const char* word, std::size_t, const T& value) {
      std::snprintf(buf, sizeof buf, "%s -> %d\n", word, static_cast<int>(value));
      out += buf;
      ++words;
      return false;
    });
    const unsigned long lines = lines_.size();
    std::snprintf(buf, sizeof buf, "Allocated %lu lines = %lu bytes, total nodes %lu\n", lines,
                  lines * (static_cast<unsigned long>(alphabet_->size()) * 8 + 8), words);
    out += buf;
  }

  // Depth first, a word before its continuations; stops when the callback answers true.
  template <typename F>
  void forEach(F&& callback) const {
    std::string word;
    visit(root_, word, callback);
  }

 private:
  struct Line;
  struct Cell {
    T value{};
    Line* child = nullptr;
  };
  struct Line {
    std::vector<Cell> cells;
  };

  Line* newLine() {
    lines_.push_back(std::make_unique<Line>());
    lines_.back()->cells.resize(static_cast<std::size_t>(alphabet_->size()));
    return lines_.back().get();
  }

  template <typename F>
  bool visit(const Line* line, std::string& word, F& callback) const {
    for (int i = 0; i < alphabet_->size(); ++i) {
      const Cell& cell = line->cells[static_cast<std::size_t>(i)];
      word.push_back(alphabet_->symbol(i));
      if (cell.value != T{} && callback(word.c_str(), word.size(), cell.value)) return true;
      if (cell.child && visit(cell.child, word, callback)) return true;
      word.pop_back();
    }
    return false;
  }

  unsigned maxLength_;
  std::unique_ptr<ALPHABET> alphabet_;
  Line* root_ = nullptr;
  std::vector<std::unique_ptr<Line>> lines_;
};

}  // namespace VOCMAP

namespace ALIAS {
enum EVelmServiceType : int {
  TYPE_UNDEFINED = 0,
  TYPE_VOICEMAIL_SERVER = 1,
  TYPE_VOICEMAIL_BOX = 2,
  TYPE_MY_VOICEMAIL = 3,
  TYPE_PARK = 4,
  TYPE_PICKUP_SERVER = 5,
  TYPE_PICKUP_DIRECT = 6,
  TYPE_PAGE = 7,
  TYPE_INTERCOM = 8,
  TYPE_BIND = 9,
  TYPE_DEFAULT_AA = 10,
  TYPE_CONFERENCE = 11,
  TYPE_MIXER_PORT = 12,
  TYPE_OBJECT_BY_EXT = 13,
  TYPE_OBJECT_BY_DID = 14,
  TYPE_FXO_BY_NAME = 15,
  TYPE_TDM_BY_NAME = 16,
  TYPE_BRI_BY_NAME = 17,
  TYPE_ITSP_BY_NAME = 18,
  TYPE_VELMNODE_BY_NAME = 19,
  TYPE_USER_BY_LOGIN = 20,
  TYPE_SERVICE_BY_NAME = 21,
  TYPE_PHONE_BY_DEVICEID = 22,
  TYPE_VELMIE_VIDEO = 23,
  TYPE_PRERESOLVED = 24,
  TYPE_LOGIN = 25,
  TYPE_LOGOUT = 26,
  TYPE_DUMMY = 27,
  TYPE_HOMEPHONE = 28,
  TYPE_CELLPHONE = 29,
  TYPE_MOBILE = 30,
  TYPE_BOUNDPHONE = 31,
  TYPE_ASSIGNEDPHONE = 32,
  TYPE_DIRERE = 33,
  TYPE_VELMIE = 34,
  TYPE_OUTB_CAMPAIGN = 35,
  TYPE_QUEUE = 36,
  TYPE_CHAT = 37,
  TYPE_LISTEN = 38,
  TYPE_BARGEIN = 39,
  TYPE_WHISPER = 40,
  TYPE_FAX = 41,
  TYPE_LAST = TYPE_FAX
};

// Texts of the system's naming scheme (object and service names in URIs); no look-up of the
// alias map uses them.
inline constexpr const char* NAME_VELM = "velm";
inline constexpr const char* NAME_EXT = "ext";
inline constexpr const char* NAME_DID = "did";
inline constexpr const char* PREFIX_TDM = "tdm.";
inline constexpr const char* PREFIX_FXO = "fxo.";
inline constexpr const char* PREFIX_BRI = "bri.";
inline constexpr const char* PREFIX_ITSP = "itsp.";
inline constexpr const char* PREFIX_NODE = "node.";
inline constexpr const char* PREFIX_SRV = "srv.";
inline constexpr const char* SRV_PARK = "srv.park";
inline constexpr const char* SRV_BIND = "srv.bind";
inline constexpr const char* SRV_PAGE = "srv.page";
inline constexpr const char* SRV_CONF = "srv.conf";
inline constexpr const char* SRV_BARGEIN = "srv.bargein";
inline constexpr const char* SRV_WHISPER = "srv.whisper";
inline constexpr const char* SRV_LISTEN = "srv.listen";
inline constexpr const char* SRV_LOGIN = "srv.login";
inline constexpr const char* SRV_AA = "srv.aa";
inline constexpr const char* SRV_VM = "srv.vm";
inline constexpr const char* NAME_INTERCOM = "intercom";
inline constexpr const char* NAME_ANONYM = "anonym";
inline constexpr const char* NAME_FAX = "fax";
inline constexpr const char* NAME_GO = "go";
inline constexpr const char* PREFIX_GO = "go.";
inline constexpr const char* NAME_BLOCK = "block";
inline constexpr const char* NAME_INTERNAL = "internal";
inline constexpr const char* NAME_EXTERNAL = "external";
inline constexpr const char* NAME_THISVELM = "thisvelm";
inline constexpr const char* PREFIX_LOCATION = "location.";
// Display names of the system services.
inline constexpr const char* DISPLAY_VOICE_MAIL = "Voice.Mail";
inline constexpr const char* DISPLAY_PARK_SERVER = "Park.Server";
inline constexpr const char* DISPLAY_DPICKUP = "DPickup";
inline constexpr const char* DISPLAY_PAGE = "Page";
inline constexpr const char* DISPLAY_BIND_SERVER = "Bind.Server";
}  // namespace ALIAS

// Digits, lower-case letters, '_', '-' and '.'; look-ups fold case.
class CVelmURINameAplphabet : public VOCMAP::AB_LEARING_LOW_CASE {
 public:
  CVelmURINameAplphabet();
};

class TAliasMap : public VOCMAP::MAP<ALIAS::EVelmServiceType> {
 public:
  TAliasMap();
  static const TAliasMap& instance();
};

// Value of the longest alias that starts `text` and the position after it.
ALIAS::EVelmServiceType FindAlias(const char* text, const char** end);

VELM_EXTERN_C_API int TP_FindAlias(const char* text);
VELM_EXTERN_C_API const char* TP_GetAlias(int value);
