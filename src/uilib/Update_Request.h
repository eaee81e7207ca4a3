// The update descriptor: an INI-style request and response exchanged with the update service,
// and the HTTP download of the items the response lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "velmnet/IP_Types.h"

class XRPC_Client_Connection;

// Codes of this module (beside the HTTP transfer codes).
enum : std::int32_t {
  UPD_EMPTY_TEXT = 2,
  UPD_LOCAL_FILE = 7,
  UPD_CONNECTION = 10,
  UPD_NOT_HANDLED = 21,
  UPD_LEXER_TABLE = 22,
  UPD_LEXER_NO_TABLE = 23,
  UPD_SYNTAX = 24,
  UPD_ERROR_LINE = 26,
};

// Reads characters from a memory text.
class TextReader {
 public:
  TextReader(const char* text, std::size_t length) : text_(text), length_(length) {}
  bool get(char& c);
  void unget() {
    if (position_ > 0) --position_;
  }
  void mark() { saved_ = position_; }
  void reset() { position_ = saved_; }

 private:
  const char* text_;
  std::size_t length_;
  std::size_t position_ = 0;
  std::size_t saved_ = 0;
};

// One action of a lexer row: the next state (-1: stay), the class of a completed token (-1:
// none), whether the buffer is emptied.
struct IniLexer_Action {
  std::int8_t next_state;
  std::int8_t token_class;
  bool clear;
};

// One entry of a lexer table. The table is a flat list: skip entries (characters only taken out
// of the buffer), then rows, each a match entry followed by one action entry per state. A match
// entry matches one character, a character range, or a buffer that ends with its text.
struct IniLexer_Entry {
  enum Kind : std::uint8_t { Skip, Char, Range, Suffix, Action };
  Kind kind;
  char first;        // Skip, Char: the character; Range: the lowest
  char last;         // Range: the highest
  const char* text;  // Suffix: the text the buffer ends with
  IniLexer_Action action;
};

struct IniLexer_Table {
  const IniLexer_Entry* entries;
  std::size_t count;
};

// Token classes of the INI table.
enum : int {
  INI_SECTION = 0,
  INI_KEY = 1,
  INI_VALUE = 2,
  INI_LINE = 3,
  INI_COMMENT = 4,
  INI_ERROR = 6,
};

class IniLexer {
 public:
  // The first match entry fixes the row width (it and the action entries up to the next match
  // entry); a table whose rows differ from it, or that has no row, is refused (status 22).
  explicit IniLexer(const IniLexer_Table* table);
  // 0, UPD_LEXER_TABLE or UPD_LEXER_NO_TABLE.
  int status() const { return status_; }
  // Entries per row (0 for a refused table).
  std::size_t row_width() const { return width_; }
  // Reads one token into buffer (length in/out). 0: a token of *token_class is complete;
  // 4: the buffer is full; 6: the input ended; 3: bad arguments; 23: no table; 22: the table
  // was refused.
  int NextToken(TextReader* reader, char* buffer, std::size_t capacity, std::size_t* length,
                int* token_class);

 private:
  const IniLexer_Entry* match(char c, const char* buffer, std::size_t n) const;

  const IniLexer_Table* table_;
  std::size_t skip_count_ = 0;
  std::size_t width_ = 0;
  int status_ = 0;
  int state_ = 0;
};

// The table of the INI syntax.
const IniLexer_Table* ini_lexer_table();

struct Ini_Entry {
  std::string section;
  std::string key;
  std::string value;
};

// 0, or 24 on a syntax error (parsing goes on behind it).
int ParseIniText(const char* text, std::size_t length, std::vector<Ini_Entry>& entries);

struct Download_Item {
  std::string url;
  std::string name;
};

class UpdateRequest {
 public:
  virtual ~UpdateRequest() = default;
  // Answers UPD_NOT_HANDLED.
  virtual int OnEntry(const std::string& section, const std::string& key, const std::string& value);

  void ToText(std::string& text) const;
  int FromText(const std::string& text);

  std::string app;
  std::string os;
  std::string version;
};

class UpdateResponse : public UpdateRequest {
 public:
  int OnEntry(const std::string& section, const std::string& key,
              const std::string& value) override;

  std::vector<Download_Item> downloads;
  std::string run;
  std::string host;
  bool run_flag = false;
};

// The last path element of a name sent by the system, or empty when nothing usable is left
// (an empty name, "." or ".."): downloads never leave their folder.
std::string bare_file_name(const std::string& name);

// 0, or 2 when app, os or version is empty; a failing remote call throws.
int RequestUpdateInfo(XRPC_Client_Connection* connection, const std::string& app,
                      const std::string& os, const std::string& version, std::string& response);

// Downloads the items into folder (ending with '/'): the last transfer's code, 0 without items,
// 7 when a local file cannot be created.
int DownloadList(const UpdateResponse& response, const std::string& folder);

// Asks the update service at address:7100+app_index for the descriptor, downloads its items into
// folder and gives the path of the item to run. 0 or a code (none of them is shown).
int ClientUpdateConnectionEx(std::string& result_path, const std::string& folder,
                             const std::string& app, const std::string& os,
                             const std::string& version, const t_ip_address& address,
                             int app_index);
