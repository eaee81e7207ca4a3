// What the library hands to the host's exception callback, kept for the test to look at.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

struct Host_Report {
  std::int32_t cls;
  std::string text;
  bool operator==(const Host_Report& o) const { return cls == o.cls && text == o.text; }
};

inline std::mutex& host_report_lock() {
  static std::mutex m;
  return m;
}
inline std::vector<Host_Report>& host_reports() {
  static std::vector<Host_Report> r;
  return r;
}
// The callback to give the library (ADLL_SetExceptionCallback).
inline void record_report(std::int32_t cls, const char* text, void*) {
  std::lock_guard<std::mutex> g(host_report_lock());
  host_reports().push_back({cls, text ? text : ""});
}
// The reports since the last take.
inline std::vector<Host_Report> take_reports() {
  std::lock_guard<std::mutex> g(host_report_lock());
  return std::exchange(host_reports(), {});
}
// A report made with its source position, "<text> [<file> :<line>]", without the tail.
inline std::string bare(const std::string& text) {
  std::size_t at = text.rfind(" [");
  return at == std::string::npos ? text : text.substr(0, at);
}
