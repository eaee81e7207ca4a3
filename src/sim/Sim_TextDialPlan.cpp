/*
 * Loads a text dial plan over HTTP or HTTPS with libcurl, and checks a plan's text line by line.
 * The two functions do not call each other: fetching judges only transfer and size, while the
 * check works on text from any source and gathers its findings into one string.
 */
#include "sim/Sim_TextDialPlan.h"

#include <curl/curl.h>

#include <cctype>
#include <sstream>

namespace {

struct Fetch {
  std::string* body;
  bool too_large = false;
};

// libcurl calls this for each block received. The size is tested before appending, so the body
// never exceeds the limit, and the flag records why the transfer was cut off.
std::size_t collect(char* p, std::size_t size, std::size_t n, void* data) {
  auto* f = static_cast<Fetch*>(data);
  if (f->body->size() + size * n > kSimMaxTextDialPlan) {
    f->too_large = true;
    return 0;  // ends the transfer
  }
  f->body->append(p, size * n);
  return size * n;
}

// Text of only blanks gives an empty string. For "  12 " the first kept position is 2 and the last
// 3, so two characters remain.
std::string trim(const std::string& s) {
  const std::size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

bool pattern_char(char c) {
  return std::isdigit(static_cast<unsigned char>(c)) || std::string("#*+X,-@[]").find(c) != std::string::npos;
}

}  // namespace

bool sim_fetch_text_dial_plan(const std::string& source, std::string* body, std::string* error) {
  body->clear();
  CURL* c = curl_easy_init();
  if (!c) {
    *error = "the transfer could not start";
    return false;
  }
  Fetch f{body};
  char message[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(c, CURLOPT_URL, source.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 3L);
  // Makes HTTP answers of 400 and above fail, so that an error page is not taken for a plan.
  curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 5L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, 10L);
  // Acts on the length a server announces; collect counts the bytes for answers that announce
  // none.
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(kSimMaxTextDialPlan));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &collect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &f);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, message);
  const CURLcode code = curl_easy_perform(c);
  curl_easy_cleanup(c);
  if (code == CURLE_OK) return true;
  // Either size limit may have ended the transfer, and both give the same message.
  if (f.too_large || code == CURLE_FILESIZE_EXCEEDED)
    *error = "the plan at " + source + " is larger than " + std::to_string(kSimMaxTextDialPlan) + " bytes";
  else
    *error = "could not load " + source + ": " + (message[0] ? message : curl_easy_strerror(code));
  // Drops what arrived before the failure, so a failed load never leaves part of a plan.
  body->clear();
  return false;
}

// An empty result means that no errors were found. The version may be null, and it is set even
// when later lines have errors.
std::string sim_check_text_dial_plan(const std::string& text, std::string* version) {
  std::ostringstream errors;
  std::istringstream in(text);
  std::string line;
  int n = 0;
  bool header = true;
  if (text.find('\0') != std::string::npos) return "the plan holds a NUL byte\n";
  while (std::getline(in, line)) {
    ++n;
    // getline splits at the line feed, so files with CRLF endings leave a carriage return here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string t = trim(line);
    if (t.empty() || t[0] == ';') continue;
    if (header && t.compare(0, 5, "Name:") == 0) continue;
    if (header && t.compare(0, 8, "Version:") == 0) {
      if (version) *version = trim(t.substr(8));
      continue;
    }
    // The first other line ends the header, even a malformed one; a later "Name:" or "Version:"
    // line is checked as a rule.
    header = false;
    const std::size_t eq = t.find('=');
    if (eq == std::string::npos) {
      errors << "line " << n << ": \"<pattern> = <target>\" expected\n";
      continue;
    }
    // Only the first "=" separates, so "9X = a=b" gives pattern "9X" and target "a=b".
    const std::string pattern = trim(t.substr(0, eq)), target = trim(t.substr(eq + 1));
    if (pattern.empty()) {
      errors << "line " << n << ": the pattern is empty\n";
    } else {
      for (char c : pattern)
        if (!pattern_char(c)) {
          errors << "line " << n << ": '" << c << "' cannot stand in a pattern\n";
          break;
        }
    }
    // The ends are already trimmed, so a remaining blank means a second word. This is tested even
    // after a pattern error, so one line can give two messages.
    if (target.empty() || target.find_first_of(" \t") != std::string::npos)
      errors << "line " << n << ": the target must be one word\n";
  }
  return errors.str();
}
