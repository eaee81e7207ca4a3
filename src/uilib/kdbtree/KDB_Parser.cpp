// Parsers of the configuration text (from a string, from files with #source includes) and the
// writer that turns a tree back into text.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "esl/ESL_Singleton.h"
#include "uilib/kdbtree/KDB_DataTree.h"

namespace {

ESL_Debug_Group* kdb_group() { return ESL_Singleton<__ESL_KDB_debug_group>::instance(); }

bool is_blank(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool is_atom_char(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == ':' || c == '_';
}
int hex_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

class KDB_TreeParser {
 public:
  explicit KDB_TreeParser(KDB_DataTree* tree) : tree_(tree) {}
  virtual ~KDB_TreeParser() = default;

  virtual bool GetAtom(std::string& out) = 0;
  virtual bool Expect(char symbol) = 0;
  virtual bool Include(const std::string& name) = 0;
  virtual std::string GetPosition() = 0;

  bool ParseList();

 protected:
  // "%s at %s" with the message and the position, at level 0.
  void Fail(const char* message) {
    kdb_group()->print(0, "%s at %s", message, GetPosition().c_str());
  }

 private:
  bool ParseItem();
  bool ParseValue();
  std::unique_ptr<KDB_DataValue> CreateItem();

  KDB_DataTree* tree_;
  int depth_ = 0;
};

bool KDB_TreeParser::ParseList() {
  for (;;) {
    if (!ParseItem()) return false;
    if (!Expect(',')) return true;
  }
}

std::unique_ptr<KDB_DataValue> KDB_TreeParser::CreateItem() {
  std::string name;
  if (!GetAtom(name)) return nullptr;
  bool optional = false;
  if (name == "opt") {
    optional = true;
    if (!GetAtom(name)) return nullptr;
  }
  bool array = false;
  std::uint32_t size = 0;
  if (Expect('[')) {
    std::string text;
    if (!GetAtom(text)) return nullptr;
    size = static_cast<std::uint32_t>(std::atol(text.c_str()));
    array = true;
    if (!Expect(']')) return nullptr;
  }
  return std::make_unique<KDB_DataValue>(std::move(name), array, size, optional);
}

bool KDB_TreeParser::ParseItem() {
  if (depth_ >= KDB_MAX_DEPTH) {
    kdb_group()->print(0, "Reached depth limit (%d) for %s\n", KDB_MAX_DEPTH, "sections");
    return false;
  }
  struct Depth {
    int& d;
    explicit Depth(int& v) : d(v) { ++d; }
    ~Depth() { --d; }
  } depth(depth_);

  std::unique_ptr<KDB_DataValue> item = CreateItem();
  if (!item) {
    Fail("Can not get value\n");
    return false;
  }
  if (!Expect('=')) {
    Fail("Did not find symbol =\n");
    return false;
  }
  const bool array = item->IsArray();
  tree_->AddChild(std::move(item));
  if (array) {
    if (!Expect('{')) {
      Fail("Did not find symbol {\n");
      return false;
    }
    if (!Expect('}')) {
      do {
        tree_->AddChild(std::make_unique<KDB_DataValue>(tree_->Current()));
        if (!ParseValue()) {
          Fail("Can not create process array value\n");
          return false;
        }
        tree_->Pop();
      } while (Expect(','));
      if (!Expect('}')) {
        Fail("Did not find symbol }\n");
        return false;
      }
    }
  } else if (!ParseValue()) {
    Fail("Can not process value\n");
    return false;
  }
  tree_->Pop();
  return true;
}

bool KDB_TreeParser::ParseValue() {
  if (Expect('{')) {
    if (!tree_->SetStruct()) {
      Fail("Can not set struct\n");
      return false;
    }
    do {
      if (!ParseItem()) return false;
    } while (Expect(','));
    if (!Expect('}')) {
      Fail("Did not find symbol } (2)\n");
      return false;
    }
    return true;
  }
  std::string text;
  if (!GetAtom(text)) {
    Fail("Can not get atom\n");
    return false;
  }
  if (!tree_->SetValue(text)) {
    Fail("Can not set value\n");
    return false;
  }
  return true;
}

// A line buffer that always ends with one zero character.
class KDB_StreamTreeParser : public KDB_TreeParser {
 public:
  using KDB_TreeParser::KDB_TreeParser;

  bool GetAtom(std::string& out) override;
  bool Expect(char symbol) override;

 protected:
  // Appends the next line and a zero; the number of characters taken, 0 at the end.
  virtual std::size_t ReadLine() = 0;

  bool NextLine() {
    buf_.clear();
    pos_ = 0;
    ReadLine();
    if (buf_.empty() || buf_.back() != '\0') buf_.push_back('\0');
    return !(buf_.size() == 1);
  }
  bool AtBufferEnd() const { return pos_ + 1 >= buf_.size(); }
  unsigned char Cur() const { return static_cast<unsigned char>(buf_[pos_]); }
  unsigned char Next() const {
    return pos_ + 1 < buf_.size() ? static_cast<unsigned char>(buf_[pos_ + 1]) : 0;
  }
  // Appends read text to the line; a line is bounded only as the whole text is, so every text
  // the writer makes within that bound reads back.
  bool AppendLine(const char* data, std::size_t n) {
    if (buf_.size() + n > KDB_MAX_TEXT + 1) {
      too_long_ = true;
      return false;
    }
    buf_.append(data, n);
    return true;
  }

  std::string buf_ = std::string(1, '\0');
  std::size_t pos_ = 0;
  int lines_ = 0;
  bool too_long_ = false;

 private:
  bool SkipBlanks();
  bool SkipBlockComment();
  std::string atom_;
  int skip_depth_ = 0;
};

bool KDB_StreamTreeParser::SkipBlockComment() {
  for (;;) {
    while (!AtBufferEnd()) {
      if (Cur() == '*' && Next() == '/') {
        pos_ += 2;
        return true;
      }
      ++pos_;
    }
    if (!NextLine()) {
      Fail("Can not read next string 3\n");
      return false;
    }
  }
}

bool KDB_StreamTreeParser::SkipBlanks() {
  if (skip_depth_ >= KDB_MAX_INCLUDES) {
    kdb_group()->print(0, "Reached depth limit (%d) for %s\n", KDB_MAX_INCLUDES, "#source");
    return false;
  }
  struct Depth {
    int& d;
    explicit Depth(int& v) : d(v) { ++d; }
    ~Depth() { --d; }
  } depth(skip_depth_);
  for (;;) {
    if (too_long_) {
      Fail("Line too long\n");
      return false;
    }
    if (AtBufferEnd()) {
      if (NextLine()) continue;
      if (too_long_) Fail("Line too long\n");
      return !too_long_;
    }
    const unsigned char c = Cur();
    if (is_blank(c)) {
      ++pos_;
    } else if (c == '/' && Next() == '/') {
      if (NextLine()) continue;
      if (too_long_) Fail("Line too long\n");
      return !too_long_;
    } else if (c == '/' && Next() == '*') {
      pos_ += 2;
      if (!SkipBlockComment()) {
        Fail("Can not pass cometary\n");
        return false;
      }
    } else if (c == '#') {
      ++pos_;
      if (buf_.compare(pos_, 6, "source") != 0) return true;
      pos_ += 6;
      std::string name;
      if (!GetAtom(name)) {
        Fail("Expected file name after #source\n");
        return false;
      }
      if (!Include(name)) {
        Fail("Cannot process #source\n");
        return false;
      }
    } else {
      return true;
    }
  }
}

bool KDB_StreamTreeParser::Expect(char symbol) {
  if (!SkipBlanks()) return false;
  if (!AtBufferEnd() && Cur() == static_cast<unsigned char>(symbol)) {
    ++pos_;
    return true;
  }
  return false;
}

bool KDB_StreamTreeParser::GetAtom(std::string& out) {
  if (!SkipBlanks()) {
    Fail("Can not pass space in GetAtom\n");
    return false;
  }
  if (AtBufferEnd()) {
    Fail("Unexpected end of data\n");
    return false;
  }
  if (Cur() == '"') {
    ++pos_;
    atom_.clear();
    for (;;) {
      while (!AtBufferEnd()) {
        unsigned char c = Cur();
        if (c == '\\') {
          ++pos_;
          if (AtBufferEnd()) {
            Fail("Unexpected end of data at \\ \n");
            return false;
          }
          const int h1 = hex_value(Cur()), h2 = hex_value(Next());
          if (h1 >= 0 && h2 >= 0) {
            ++pos_;
            const char byte = static_cast<char>(h1 * 16 + h2);
            if (byte != 0) atom_.push_back(byte);
          } else {
            atom_.push_back(static_cast<char>(Cur()));
          }
        } else if (c == '"') {
          ++pos_;
          out = atom_;
          return true;
        } else {
          atom_.push_back(static_cast<char>(c));
        }
        ++pos_;
      }
      // The line is used up: it continues only after a backslash right before the line end.
      const std::size_t len = buf_.size() - 1;
      const bool continued =
          (len >= 2 && buf_[len - 1] == '\n' && buf_[len - 2] == '\\') ||
          (len >= 3 && buf_[len - 1] == '\n' && buf_[len - 2] == '\r' && buf_[len - 3] == '\\');
      if (!continued || !NextLine()) {
        Fail(too_long_ ? "Line too long\n" : "Can not close double-quoters\n");
        return false;
      }
      if (atom_.size() > KDB_MAX_TEXT) {
        Fail("Line too long\n");
        return false;
      }
    }
  }
  atom_.clear();
  while (!AtBufferEnd() && is_atom_char(Cur())) atom_.push_back(static_cast<char>(buf_[pos_++]));
  if (atom_.empty()) {
    // Only where: the line may hold a password or a key.
    Fail("Unexpected end of atom\n");
    return false;
  }
  out = atom_;
  return true;
}

class KDB_StringTreeParser : public KDB_StreamTreeParser {
 public:
  KDB_StringTreeParser(KDB_DataTree* tree, const char* text)
      : KDB_StreamTreeParser(tree), text_(text), end_(text + std::strlen(text)) {}

  bool Include(const std::string&) override {
    kdb_group()->print(0, "KDB_StreamTreeParser doesn't support %s\n", "#source");
    return false;
  }

  std::string GetPosition() override {
    // The line number only: the text around it may hold a password or a key.
    return "line " + std::to_string(lines_);
  }

 protected:
  std::size_t ReadLine() override {
    if (!cur_) cur_ = text_;
    if (cur_ >= end_) return 0;
    const char* nl = static_cast<const char*>(std::memchr(cur_, '\n', static_cast<std::size_t>(end_ - cur_)));
    const char* stop = nl ? nl + 1 : end_;
    const std::size_t n = static_cast<std::size_t>(stop - cur_);
    if (!AppendLine(cur_, n)) return 0;
    if (nl) ++lines_;
    cur_ = stop;
    buf_.push_back('\0');
    return n;
  }

 private:
  const char* text_;
  const char* end_;
  const char* cur_ = nullptr;
};

struct KDB_FileSource {
  std::FILE* file = nullptr;
  std::string name;
  int line = 0;
  long pos = 0;
};

class KDB_FileTreeParser : public KDB_StreamTreeParser {
 public:
  using KDB_StreamTreeParser::KDB_StreamTreeParser;
  ~KDB_FileTreeParser() override {
    while (!files_.empty()) CloseCurrent();
  }

  void SetBaseFolder(const std::string& folder) { base_ = folder; }

  bool Include(const std::string& name) override {
    if (files_.size() > static_cast<std::size_t>(KDB_MAX_INCLUDES)) {
      kdb_group()->print(0, "Reached depth limit (%d) for %s\n", KDB_MAX_INCLUDES, "#source");
      return false;
    }
    if (!files_.empty()) {
      KDB_FileSource& top = files_.back();
      top.pos = std::ftell(top.file);
      top.line = lines_;
      if (top.pos < 0)
        kdb_group()->print(0, "Cannot get position in file %s: %s (%d)\n", top.name.c_str(),
                           std::strerror(errno), errno);
    }
    std::string folder;
    for (char c : base_)
      if (!is_blank(static_cast<unsigned char>(c))) folder.push_back(c);
    std::string path = name;
    if (!folder.empty()) path = folder + (folder.back() == '/' ? "" : "/") + name;
    files_.push_back({nullptr, path, 0, 0});
    kdb_group()->print(2, "Open file: %s\n", path.c_str());
    lines_ = 0;
    files_.back().file = std::fopen(path.c_str(), "r");
    if (!files_.back().file) {
      const int err = errno;
      kdb_group()->print(0, "Cannot open file %s: %s (%d)\n", path.c_str(), std::strerror(err), err);
      CloseCurrent();
      return false;
    }
    buf_.assign(1, '\0');
    pos_ = 0;
    return true;
  }

  bool CloseCurrent() {
    if (files_.empty()) {
      kdb_group()->print(0, "KDB_FileTreeParser: top-level file already closed!\n");
      return false;
    }
    if (files_.back().file) {
      kdb_group()->print(2, "Close file: %s\n", files_.back().name.c_str());
      std::fclose(files_.back().file);
    }
    files_.pop_back();
    if (files_.empty()) return false;
    KDB_FileSource& top = files_.back();
    buf_.assign(1, '\0');
    pos_ = 0;
    lines_ = top.line;
    if (top.pos < 0 || std::fseek(top.file, top.pos, SEEK_SET) != 0) {
      kdb_group()->print(0, "Cannot set position in file %s: %s (%d)\n", top.name.c_str(),
                         std::strerror(errno), errno);
      return false;
    }
    return true;
  }

  std::string GetPosition() override {
    if (files_.empty()) return "probably in the last closed file, line " + std::to_string(lines_);
    std::string out;
    for (std::size_t i = files_.size(); i-- > 0;) {
      const KDB_FileSource& f = files_[i];
      const bool inner = i + 1 == files_.size();
      const long at = inner ? std::ftell(f.file) : f.pos;
      char piece[256];
      std::snprintf(piece, sizeof piece, "file %s, line %d, at file pos %ld", f.name.c_str(),
                    inner ? lines_ : f.line, at);
      if (!out.empty()) out += "\n included from ";
      out += piece;
    }
    return out + "\n";
  }

 protected:
  std::size_t ReadLine() override {
    std::size_t taken = 0;
    while (!files_.empty()) {
      char chunk[64];
      if (!std::fgets(chunk, sizeof chunk, files_.back().file)) {
        if (taken > 0) break;
        const bool resumed = CloseCurrent();
        buf_.clear();  // the including file's line starts afresh
        if (!resumed) break;
        continue;
      }
      const std::size_t n = std::strlen(chunk);
      total_ += n;
      if (total_ > KDB_MAX_TEXT || !AppendLine(chunk, n)) {
        too_long_ = true;
        return 0;
      }
      taken += n;
      if (n > 0 && chunk[n - 1] == '\n') break;
    }
    buf_.push_back('\0');
    ++lines_;
    return buf_.size() - 1;
  }

 private:
  std::vector<KDB_FileSource> files_;
  std::string base_;
  std::size_t total_ = 0;
};

// ---- writer ----

// Whether the writer puts the value down as it stands, without quotes.
bool WrittenBare(const std::string& text) {
  if (text.empty()) return false;
  for (unsigned char c : text)
    if (!is_atom_char(c)) return false;
  return true;
}

void QuoteValue(const std::string& text, std::string& out) {
  if (WrittenBare(text)) {
    out += text;
    return;
  }
  static const char hex[] = "0123456789ABCDEF";
  out.push_back('"');
  for (unsigned char c : text) {
    if (c == '\\' || c == '"') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c < 0x20 || c >= 0x80) {
      out.push_back('\\');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  out.push_back('"');
}

void WriteValue(const KDB_DataValue& v, std::size_t n, std::string& out, bool dump);

}  // namespace

std::size_t KDB_WrittenValueLength(const std::string& text) {
  if (WrittenBare(text)) return text.size();
  std::size_t n = 2;  // the quotes
  for (unsigned char c : text) n += c == '\\' || c == '"' ? 2 : c < 0x20 || c >= 0x80 ? 3 : 1;
  return n;
}

namespace {

void WriteItem(const KDB_DataValue& v, std::size_t n, std::string& out, bool dump) {
  out.append(n, ' ');
  if (dump && v.IsOptional()) out += "opt ";
  if (!v.IsArrayItem()) {
    out += v.Name();
    if (v.IsArray()) out += "[" + std::to_string(v.ArraySize()) + "]";
    out += " = ";
  } else if (v.IsArray()) {
    out += "[" + std::to_string(v.ArraySize()) + "]";
  }
  WriteValue(v, n, out, dump);
}

void WriteValue(const KDB_DataValue& v, std::size_t n, std::string& out, bool dump) {
  if (!v.HasSubItems() && !v.IsArray()) {
    if (dump)
      out += v.Value();
    else
      QuoteValue(v.Value(), out);
    return;
  }
  const bool braces = n > 0 || dump;
  if (braces) out += "{\n";
  const std::size_t count = v.SubItemCount();
  for (std::size_t i = 0; i < count; ++i) {
    WriteItem(*v.SubItemAt(i), n + 2, out, dump);
    out += i + 1 < count ? ",\n" : "\n";
  }
  if (braces) {
    out.append(n, ' ');
    out += "}";
  }
}

}  // namespace

bool KDB_ParseDefault(KDB_DataTree* tree, const char* text) {
  KDB_StringTreeParser parser(tree, text);
  return parser.ParseList();
}

bool KDB_LoadFromString(KDB_DataTree* tree, const char* text) {
  kdb_group()->print(3, "Common load: Load from string\n");
  bool ok = false;
  if (std::strlen(text) > KDB_MAX_TEXT) {
    kdb_group()->print(0, "Common load: text of more than %zu bytes\n", KDB_MAX_TEXT);
  } else {
    // The size only: a profile's text holds its passwords and keys.
    kdb_group()->print(5, "Common load: Load from string of %zu bytes\n", std::strlen(text));
    try {
      KDB_StringTreeParser parser(tree, text);
      ok = parser.ParseList();
    } catch (const KDB_TreeError& e) {
      e.Report();
    }
  }
  if (!ok) kdb_group()->print(0, "Common load: Can not process string\n");
  return ok;
}

bool KDB_LoadFromFile(KDB_DataTree* tree, const char* folder, const char* file) {
  kdb_group()->print(3, "Common load: Load from file: %s/%s\n", folder, file);
  KDB_FileTreeParser parser(tree);
  parser.SetBaseFolder(folder);
  if (!parser.Include(file)) {
    kdb_group()->print(0, "Common load: Can not open file %s: %s\n", file, std::strerror(errno));
    return false;
  }
  bool ok = false;
  try {
    ok = parser.ParseList();
  } catch (const KDB_TreeError& e) {
    e.Report();
  }
  if (!ok) kdb_group()->print(0, "Common load: Can not process file: %s/%s\n", folder, file);
  return ok;
}

bool KDB_DataTree::ToString(std::string& out) const {
  out.clear();
  if (!root_ || (!root_->HasSubItems() && !root_->IsArray())) return true;
  WriteValue(*root_, 0, out, false);
  out += "\n";
  if (out.size() > KDB_MAX_TEXT) {
    // A text the loaders would refuse is not handed out.
    kdb_group()->print(0, "Common save: text of more than %zu bytes\n", KDB_MAX_TEXT);
    out.clear();
    return false;
  }
  return true;
}

void KDB_DataTree::Print() const {
  if (!root_) {
    std::printf("Tree is empty\n");
    return;
  }
  std::string out;
  WriteValue(*root_, 0, out, true);
  out += "\n";
  std::fputs(out.c_str(), stdout);
}
