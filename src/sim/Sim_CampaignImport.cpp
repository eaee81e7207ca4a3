#include "sim/Sim_CampaignImport.h"

#include <curl/curl.h>
#include <fnmatch.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "KDB_Occ.h"
#include "sim/Sim_Config_Store.h"
#include "sim/Sim_Queries.h"
#include "sim/Velmsim.h"
#include "xrpc/XRPC_Free.h"

namespace sim_campaign_import {

constexpr std::size_t kMaxFile = 8u << 20;  // a contact file larger than this is refused
constexpr std::int32_t kStateActive = 1;

std::string text(const XStringUnion& s) { return s.val_ ? s.val_ : ""; }

struct Curl_Handle {
  CURL* c = curl_easy_init();
  curl_slist* quote = nullptr;
  ~Curl_Handle() {
    if (quote) curl_slist_free_all(quote);
    curl_easy_cleanup(c);
  }
};

std::size_t to_string_sink(char* p, std::size_t size, std::size_t n, void* data) {
  auto* out = static_cast<std::string*>(data);
  if (out->size() + size * n > kMaxFile) return 0;  // too large: the transfer fails
  out->append(p, size * n);
  return size * n;
}

struct Upload_Source {
  const std::string* data;
  std::size_t pos = 0;
};
std::size_t from_string_source(char* p, std::size_t size, std::size_t n, void* data) {
  auto* s = static_cast<Upload_Source*>(data);
  const std::size_t k = std::min(size * n, s->data->size() - s->pos);
  std::memcpy(p, s->data->data() + s->pos, k);
  s->pos += k;
  return k;
}

void common(Curl_Handle& h, const std::string& url) {
  curl_easy_setopt(h.c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h.c, CURLOPT_PROTOCOLS_STR, "ftp");
  curl_easy_setopt(h.c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h.c, CURLOPT_CONNECTTIMEOUT, 10L);
  curl_easy_setopt(h.c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h.c, CURLOPT_LOW_SPEED_TIME, 30L);
}

// The folder URL with a trailing "/"; false for anything but ftp:// or a URL naming a password.
bool folder_url(const std::string& url, std::string& out) {
  if (url.rfind("ftp://", 0) != 0) return false;
  const std::string rest = url.substr(6);
  const std::size_t slash = rest.find('/');
  const std::string authority = rest.substr(0, slash);
  const std::size_t at = authority.rfind('@');
  if (at != std::string::npos && authority.substr(0, at).find(':') != std::string::npos) return false;
  out = url + (url.back() == '/' ? "" : "/");
  return true;
}

// A name listed by the server that is used inside the folder: no folder parts.
bool plain_name(const std::string& n) {
  return !n.empty() && n != "." && n != ".." && n.find('/') == std::string::npos && n.find('\\') == std::string::npos &&
         n.find('\r') == std::string::npos && n.find('\n') == std::string::npos;
}

bool list_names(const std::string& folder, std::vector<std::string>& names) {
  Curl_Handle h;
  std::string body;
  common(h, folder);
  curl_easy_setopt(h.c, CURLOPT_DIRLISTONLY, 1L);
  curl_easy_setopt(h.c, CURLOPT_WRITEFUNCTION, &to_string_sink);
  curl_easy_setopt(h.c, CURLOPT_WRITEDATA, &body);
  if (curl_easy_perform(h.c) != CURLE_OK) return false;
  std::size_t i = 0;
  while (i < body.size()) {
    std::size_t j = body.find('\n', i);
    if (j == std::string::npos) j = body.size();
    std::string n = body.substr(i, j - i);
    if (!n.empty() && n.back() == '\r') n.pop_back();
    if (plain_name(n)) names.push_back(n);
    i = j + 1;
  }
  std::sort(names.begin(), names.end());
  return true;
}

bool fetch(const std::string& url, std::string& data) {
  Curl_Handle h;
  common(h, url);
  curl_easy_setopt(h.c, CURLOPT_WRITEFUNCTION, &to_string_sink);
  curl_easy_setopt(h.c, CURLOPT_WRITEDATA, &data);
  return curl_easy_perform(h.c) == CURLE_OK;
}

bool put(const std::string& url, const std::string& data) {
  Curl_Handle h;
  Upload_Source src{&data};
  common(h, url);
  curl_easy_setopt(h.c, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(h.c, CURLOPT_READFUNCTION, &from_string_source);
  curl_easy_setopt(h.c, CURLOPT_READDATA, &src);
  curl_easy_setopt(h.c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(data.size()));
  return curl_easy_perform(h.c) == CURLE_OK;
}

// Raw FTP commands run on the folder (nothing transferred).
bool commands(const std::string& folder, const std::vector<std::string>& cmds) {
  Curl_Handle h;
  common(h, folder);
  for (const std::string& c : cmds) h.quote = curl_slist_append(h.quote, c.c_str());
  curl_easy_setopt(h.c, CURLOPT_POSTQUOTE, h.quote);
  curl_easy_setopt(h.c, CURLOPT_NOBODY, 1L);
  return curl_easy_perform(h.c) == CURLE_OK;
}

// One CSV line split into fields: commas or semicolons, double quotes around a field with an
// inner quote doubled.
std::vector<std::string> split_csv(const std::string& line, char sep) {
  std::vector<std::string> out(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        out.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        out.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == sep) {
      out.emplace_back();
    } else {
      out.back() += c;
    }
  }
  for (std::string& f : out) {
    while (!f.empty() && (f.back() == ' ' || f.back() == '\t')) f.pop_back();
    while (!f.empty() && (f.front() == ' ' || f.front() == '\t')) f.erase(0, 1);
  }
  return out;
}

std::size_t digits(const std::string& n) {
  return static_cast<std::size_t>(std::count_if(n.begin(), n.end(), [](char c) { return c >= '0' && c <= '9'; }));
}

// Reads the file through the schema: the main numbers of the records taken.
bool read_contacts(const std::string& data, const Occ_TImportConversion& schema, std::vector<std::string>& numbers,
                   std::int32_t& refused, std::string& error) {
  // The main number's rule.
  const Occ_TImportColumnMatchRule* rule = nullptr;
  const auto& cnr = schema.cnr.dynamic_array;
  for (std::uint32_t i = 0; i < cnr.len; ++i)
    if (cnr.val[i].val_.num.val_ == 0) rule = &cnr.val[i].val_.rule.val_;
  if (!rule || !rule->colid.val_ || !*rule->colid.val_) {
    error = "the import schema names no column for the main number";
    return false;
  }
  Occ_EColumnMatchType type = rule->coltype.val_;
  if (type == xcmt_occ_undefined) type = schema.coltype.val_;
  // Records end at a line break outside double quotes (a quoted field may hold line breaks).
  std::vector<std::string> lines;
  std::string cur;
  bool quoted = false;
  for (char ch : data) {
    if (ch == '"') quoted = !quoted;
    if (ch == '\n' && !quoted) {
      if (!cur.empty() && cur.back() == '\r') cur.pop_back();
      if (!cur.empty()) lines.push_back(cur);
      cur.clear();
    } else {
      cur += ch;
    }
  }
  if (!cur.empty() && cur.back() == '\r') cur.pop_back();
  if (!cur.empty()) lines.push_back(cur);
  if (lines.empty()) {
    error = "the file holds no records";
    return false;
  }
  if (data.find('\0') != std::string::npos) {
    error = "the file is not text";
    return false;
  }
  const char sep = lines[0].find(';') != std::string::npos && lines[0].find(',') == std::string::npos ? ';' : ',';
  std::size_t column = 0, first = 0;
  if (type == xcmt_occ_name) {
    const std::vector<std::string> header = split_csv(lines[0], sep);
    const auto it = std::find(header.begin(), header.end(), std::string(rule->colid.val_));
    if (it == header.end()) {
      error = std::string("no column named \"") + rule->colid.val_ + "\"";
      return false;
    }
    column = static_cast<std::size_t>(it - header.begin());
    first = 1;
  } else {
    char* end = nullptr;
    const long n = std::strtol(rule->colid.val_, &end, 10);
    if (!end || *end || n < 1 || n > 1024) {
      error = std::string("invalid column number \"") + rule->colid.val_ + "\"";
      return false;
    }
    column = static_cast<std::size_t>(n - 1);
  }
  const std::size_t minLen = static_cast<std::size_t>(std::max(0, schema.mincnrlen.val_));
  const std::size_t maxLen = schema.maxcnrlen.val_ > 0 ? static_cast<std::size_t>(schema.maxcnrlen.val_) : SIZE_MAX;
  for (std::size_t k = first; k < lines.size(); ++k) {
    const std::vector<std::string> f = split_csv(lines[k], sep);
    const std::string number = column < f.size() ? f[column] : std::string();
    const std::size_t d = digits(number);
    if (number.empty() || d < std::max<std::size_t>(minLen, 1) || d > maxLen)
      ++refused;
    else
      numbers.push_back(number);
  }
  return true;
}

const Occ_TImportConversion* find_schema(const Occ_TCampaign& c) {
  std::string name = text(c.autoImport.val_.schema);
  if (name.empty()) name = text(c.defaultImportSchemaName);
  const auto& im = c.imports.dynamic_array;
  for (std::uint32_t i = 0; i < im.len; ++i)
    if (name.empty() || text(im.val[i].val_.name) == name) return &im.val[i].val_;
  return nullptr;
}

void import_campaign(Velmsim& sim, const Occ_TCampaign& c, std::vector<Sim_Campaign_Import_Result>& out) {
  const Occ_TAutoImport& ai = c.autoImport.val_;
  std::string folder;
  if (!folder_url(text(ai.url), folder)) return;
  std::vector<std::string> names;
  if (!list_names(folder, names)) return;
  const std::string pattern = text(ai.filePattern).empty() ? "*" : text(ai.filePattern);
  const std::string skip = text(ai.skipExt);
  const std::string receiptName = ai.receipt.val_ ? text(ai.receiptFile) : std::string();
  std::string receipt;
  for (const std::string& name : names) {
    if (fnmatch(pattern.c_str(), name.c_str(), 0) != 0) continue;
    if (skip.size() > 1 && name.size() >= skip.size() && name.compare(name.size() - skip.size(), skip.size(), skip) == 0) continue;
    if (name == receiptName) continue;
    Sim_Campaign_Import_Result r;
    r.file = name;
    std::string data;
    const Occ_TImportConversion* schema = find_schema(c);
    std::vector<std::string> numbers;
    if (!fetch(folder + name, data))
      r.error = "the file cannot be read";
    else if (!schema)
      r.error = "the campaign has no import schema";
    else if (read_contacts(data, *schema, numbers, r.refused, r.error)) {
      r.records = static_cast<std::int32_t>(numbers.size());
      const std::string own = text(c.numericID);
      r.instance = !own.empty() && sim.queries().campaign_state(own) < 0 ? own : sim.queries().next_campaign_id();
      sim.queries().add_campaign({r.instance, c.sys_service_id.val_.dbID, name, kStateActive, -1, false});
      sim.queries().add_campaign_records(r.instance, numbers);
    }
    // The file is taken away as configured, so it is not imported twice.
    if (r.error.empty()) {
      if (ai.actionAfterUpload.val_ == xaiaua_rename)
        commands(folder, {"RNFR " + name, "RNTO " + name + (text(ai.renameAfterUploadExt).empty() ? ".bak" : text(ai.renameAfterUploadExt))});
      else
        commands(folder, {"DELE " + name});
    }
    receipt += name + ": " +
               (r.error.empty() ? std::to_string(r.records) + " records imported, " + std::to_string(r.refused) + " refused"
                                : "not imported: " + r.error) +
               "\r\n";
    out.push_back(r);
  }
  if (!receiptName.empty() && plain_name(receiptName) && !receipt.empty()) put(folder + receiptName, receipt);
}

// One import at a time, whether the timer or a caller runs it.
std::mutex& import_lock() {
  static std::mutex m;
  return m;
}

// Imports the campaigns `due` accepts (its argument: the service id and the polling period).
std::vector<Sim_Campaign_Import_Result> poll(Velmsim& sim, const std::function<bool(std::int32_t, std::int32_t)>& due) {
  std::lock_guard<std::mutex> g(import_lock());
  std::vector<Sim_Campaign_Import_Result> out;
  X_Occ_TCampaignVector v;
  std::memset(static_cast<void*>(&v), 0, sizeof v);
  sim.config().read(Occ_config_module, inst_Occ_Campaigns, &v, xdr_X_Occ_TCampaignVector);
  const auto& list = v.val_.campaigns.dynamic_array;
  for (std::uint32_t i = 0; i < list.len; ++i) {
    const Occ_TCampaign& c = list.val[i].val_;
    if (c.autoImport.val_.enabled.val_ && (!due || due(c.sys_service_id.val_.dbID, c.autoImport.val_.pollingPeriodSec.val_)))
      import_campaign(sim, c, out);
  }
  XDR_Free(&v, xdr_X_Occ_TCampaignVector);
  return out;
}

}  // namespace sim_campaign_import

std::vector<Sim_Campaign_Import_Result> sim_poll_campaign_imports(Velmsim& sim) { return sim_campaign_import::poll(sim, {}); }

Sim_Campaign_Import_Timer::Sim_Campaign_Import_Timer(Velmsim& sim) : sim_(sim), thread_([this] { run(); }) {}

Sim_Campaign_Import_Timer::~Sim_Campaign_Import_Timer() {
  {
    std::lock_guard<std::mutex> g(m_);
    stop_ = true;
  }
  cv_.notify_all();
  thread_.join();
}

void Sim_Campaign_Import_Timer::run() {
  std::unique_lock<std::mutex> g(m_);
  while (!cv_.wait_for(g, std::chrono::seconds(1), [this] { return stop_; })) {
    g.unlock();
    const auto now = std::chrono::steady_clock::now();
    try {
      sim_campaign_import::poll(sim_, [&](std::int32_t id, std::int32_t periodSec) {
        const auto period = std::chrono::seconds(std::max(periodSec, 10));
        auto it = last_.find(id);
        if (it != last_.end() && now - it->second < period) return false;
        last_[id] = now;
        return true;
      });
    } catch (...) {
      // A state that cannot be read now is read at the next tick.
    }
    g.lock();
  }
}
