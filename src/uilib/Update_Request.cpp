#include "uilib/Update_Request.h"

#include <cstring>

#include "IPC_UpdateInfo.h"
#include "esl/ESL_Assert.h"
#include "esl/ESL_String.h"
#include "uilib/Http_Download.h"
#include "velmnet/Sockets.h"
#include "velmnet/XRPC_LX_TCP_Client_Connection.h"
#include "xrpc/XRPC_Free.h"

bool TextReader::get(char& c) {
  if (position_ >= length_) return false;
  c = text_[position_++];
  return true;
}

namespace {

constexpr IniLexer_Entry skip(char c) { return {IniLexer_Entry::Skip, c, c, nullptr, {-1, -1, false}}; }
constexpr IniLexer_Entry on(char c) { return {IniLexer_Entry::Char, c, c, nullptr, {-1, -1, false}}; }
constexpr IniLexer_Entry act(std::int8_t next, std::int8_t token_class = -1, bool clear = false) {
  return {IniLexer_Entry::Action, 0, 0, nullptr, {next, token_class, clear}};
}
constexpr IniLexer_Entry stay = act(-1);

// States: 0 line, 1 inside brackets, 2 value, 3 comment.
constexpr IniLexer_Entry ini_entries[] = {
    skip('\r'),
    on('['),  act(1, -1, true), stay, stay, stay,
    on(']'),  stay, act(0, INI_SECTION), stay, stay,
    on('='),  act(2, INI_KEY), stay, stay, stay,
    on(';'),  act(3, INI_LINE), act(3, INI_ERROR), act(3, INI_VALUE), stay,
    on('\n'), act(0, INI_LINE), act(0, INI_ERROR), act(0, INI_VALUE), act(0, INI_COMMENT),
};

constexpr IniLexer_Table ini_table{ini_entries, sizeof ini_entries / sizeof ini_entries[0]};

bool is_match(const IniLexer_Entry& e) {
  return e.kind == IniLexer_Entry::Char || e.kind == IniLexer_Entry::Range || e.kind == IniLexer_Entry::Suffix;
}

}  // namespace

const IniLexer_Table* ini_lexer_table() { return &ini_table; }

IniLexer::IniLexer(const IniLexer_Table* table) : table_(table) {
  if (!table_ || !table_->entries) {
    status_ = UPD_LEXER_NO_TABLE;
    return;
  }
  const IniLexer_Entry* e = table_->entries;
  const std::size_t count = table_->count;
  while (skip_count_ < count && e[skip_count_].kind == IniLexer_Entry::Skip) ++skip_count_;
  std::size_t width = 0;
  if (skip_count_ < count && is_match(e[skip_count_])) {
    width = 1;
    while (skip_count_ + width < count && e[skip_count_ + width].kind == IniLexer_Entry::Action) ++width;
  }
  bool ok = width >= 2 && (count - skip_count_) % width == 0;
  for (std::size_t i = skip_count_; ok && i < count; ++i) {
    const bool row_start = (i - skip_count_) % width == 0;
    ok = row_start ? is_match(e[i]) : e[i].kind == IniLexer_Entry::Action;
    if (ok && e[i].kind == IniLexer_Entry::Suffix) ok = e[i].text && *e[i].text;
  }
  if (!ok) {
    status_ = UPD_LEXER_TABLE;
    return;
  }
  width_ = width;
}

// The last row that matches the character just appended (the buffer holds it at its end).
const IniLexer_Entry* IniLexer::match(char c, const char* buffer, std::size_t n) const {
  const IniLexer_Entry* found = nullptr;
  for (std::size_t i = skip_count_; i < table_->count; i += width_) {
    const IniLexer_Entry& e = table_->entries[i];
    bool hit = false;
    switch (e.kind) {
      case IniLexer_Entry::Char: hit = c == e.first; break;
      case IniLexer_Entry::Range: {
        const auto u = static_cast<unsigned char>(c);
        hit = u >= static_cast<unsigned char>(e.first) && u <= static_cast<unsigned char>(e.last);
        break;
      }
      case IniLexer_Entry::Suffix: {
        const std::size_t len = std::strlen(e.text);
        hit = len <= n && std::memcmp(buffer + n - len, e.text, len) == 0;
        break;
      }
      default: break;
    }
    if (hit) found = &e;
  }
  return found;
}

int IniLexer::NextToken(TextReader* reader, char* buffer, std::size_t capacity, std::size_t* length,
                        int* token_class) {
  if (!reader || !buffer || capacity < 1 || !length || *length >= capacity) return 3;
  if (status_ != 0) return status_;
  std::size_t n = *length;
  int result = 6;
  char c;
  for (;;) {
    // A full buffer ends the token before anything more is read (room stays for the terminator).
    if (n + 1 >= capacity) {
      result = 4;
      break;
    }
    if (!reader->get(c)) break;
    buffer[n++] = c;
    bool skipped = false;
    for (std::size_t i = 0; i < skip_count_ && !skipped; ++i) skipped = table_->entries[i].first == c;
    if (skipped) {
      --n;  // taken out again at once
      continue;
    }
    if (const IniLexer_Entry* row = match(c, buffer, n)) {
      --n;  // the character is taken out of the buffer again
      const std::size_t states = width_ - 1;
      if (std::size_t(state_) < states) {
        const IniLexer_Action& a = row[1 + state_].action;
        if (a.clear) n = 0;
        if (a.next_state >= 0) state_ = a.next_state;
        if (a.token_class >= 0) {
          if (token_class) *token_class = a.token_class;
          result = 0;
          break;
        }
      }
      continue;
    }
  }
  buffer[n] = 0;
  *length = n;
  return result;
}

int ParseIniText(const char* text, std::size_t length, std::vector<Ini_Entry>& entries) {
  TextReader reader(text, length);
  IniLexer lexer(ini_lexer_table());
  std::string section, key;
  bool error = false;
  char buffer[1024];
  for (;;) {
    std::size_t n = 0;
    int token_class = -1;
    if (lexer.NextToken(&reader, buffer, sizeof buffer, &n, &token_class) != 0) break;
    std::string token(buffer, n);
    switch (token_class) {
      case INI_SECTION: section = token; break;
      case INI_KEY: key = token; break;
      case INI_VALUE: entries.push_back({section, key, token}); break;
      case INI_LINE:
        if (!token.empty()) entries.push_back({section, key, token});
        break;
      case INI_ERROR: error = true; break;
      default: break;
    }
  }
  return error ? UPD_SYNTAX : 0;
}

int UpdateRequest::OnEntry(const std::string&, const std::string&, const std::string&) {
  return UPD_NOT_HANDLED;
}

void UpdateRequest::ToText(std::string& text) const {
  text = "[request]\n";
  text += "app=" + app + "\n";
  text += "os=" + os + "\n";
  text += "version=" + version + "\n";
}

int UpdateRequest::FromText(const std::string& text) {
  std::vector<Ini_Entry> entries;
  int code = ParseIniText(text.data(), text.size(), entries);
  if (code != 0) return code;
  for (const Ini_Entry& e : entries) {
    code = OnEntry(e.section, e.key, e.value);
    if (code == 0) continue;
    if (code == UPD_NOT_HANDLED) {
      if (e.section == "request") {
        if (e.key == "app") app = e.value;
        else if (e.key == "os") os = e.value;
        else if (e.key == "version") version = e.value;
      }
      continue;
    }
    return code;
  }
  return code;
}

int UpdateResponse::OnEntry(const std::string& section, const std::string& key,
                            const std::string& value) {
  if (section == "response") {
    if (key == "app") app = value;
    else if (key == "os") os = value;
    else if (key == "version") version = value;
    else if (key == "error") return UPD_ERROR_LINE;
  } else if (section == "download") {
    if (key == "host") host = value;
    else downloads.push_back({host + value, key});
  } else if (section == "run") {
    run = value;
    run_flag = true;
  }
  return 0;
}

std::string bare_file_name(const std::string& name) {
  std::size_t cut = name.find_last_of("/\\");
  std::string bare = cut == std::string::npos ? name : name.substr(cut + 1);
  if (bare.empty() || bare == "." || bare == "..") return std::string();
  return bare;
}

int RequestUpdateInfo(XRPC_Client_Connection* connection, const std::string& app,
                      const std::string& os, const std::string& version, std::string& response) {
  if (app.empty() || os.empty() || version.empty()) return UPD_EMPTY_TEXT;
  UpdateRequest request;
  request.app = app;
  request.os = os;
  request.version = version;
  std::string text;
  request.ToText(text);
  IPC_UpdateInfo::IUpdateInfo_client_stub stub(connection);
  IPC_UpdateInfo::t_update_info arg{};
  arg.text = const_cast<char*>(text.c_str());
  XRPC_Holder<IPC_UpdateInfo::t_update_info, IPC_UpdateInfo::xdr_t_update_info> result;
  stub.QueryUpdateInfo(&arg, result.get());
  response = result->text ? result->text : "";
  return 0;
}

int DownloadList(const UpdateResponse& response, const std::string& folder) {
  int code = 0;
  for (const Download_Item& item : response.downloads) {
    std::string name = bare_file_name(item.name);
    if (name.empty()) {
      ESL_debug_print("DownloadList: refused file name '%s'\n", item.name.c_str());
      return UPD_LOCAL_FILE;
    }
    HttpFileGet get;
    if (get.OpenFile((folder + name).c_str()) != 0) return UPD_LOCAL_FILE;
    Http_Result r = get.Get(item.url.c_str(), response.app.c_str());
    code = r.code;
    if (get.CloseFile() != 0 && code == 0) code = HTTP_SINK_REFUSED;
  }
  return code;
}

int ClientUpdateConnectionEx(std::string& result_path, const std::string& folder,
                             const std::string& app, const std::string& os,
                             const std::string& version, const t_ip_address& address,
                             int app_index) {
  Socket_Timeout_Scope timeout(600);
  std::string text;
  int code;
  try {
    XRPC_LX_TCP_Client_Connection connection(
        t_ip_endpoint(address, std::uint16_t(7100 + app_index)), 0, 0, WS_INFINITE);
    code = RequestUpdateInfo(&connection, app, os, version, text);
  } catch (const ESL_Exception&) {
    ESL_debug_print("Unable to create ClientUpdateConnectionEx\n");
    code = UPD_CONNECTION;
  }
  if (code != 0) return code;
  UpdateResponse response;
  code = response.FromText(text);
  if (code != 0) return code;
  code = DownloadList(response, folder);
  if (code != 0) return code;
  std::string run = bare_file_name(response.run);
  if (!response.run.empty() && run.empty()) {
    ESL_debug_print("ClientUpdateConnectionEx: refused run name '%s'\n", response.run.c_str());
    return UPD_LOCAL_FILE;
  }
  result_path = folder + run;
  return 0;
}
