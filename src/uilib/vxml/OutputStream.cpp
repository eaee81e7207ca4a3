#include "uilib/vxml/OutputStream.h"

#include <cstdio>

namespace vxml {

void Output_Stream::unindent() {
  if (level_ == 0) {
    std::fputs("Output_Stream: unindent at level 0\n", stderr);
    return;
  }
  --level_;
}

void Output_Stream::vprint(const char* format, va_list args) {
  if (at_line_start_) {
    text_.append(2u * level_, ' ');
    at_line_start_ = false;
  }
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n <= 0) return;
  std::string buf(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(buf.data(), buf.size(), format, args);
  buf.resize(static_cast<size_t>(n));
  text_ += buf;
}

void Output_Stream::print(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  vprint(format, ap);
  va_end(ap);
}

void Output_Stream::println(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  vprint(format, ap);
  va_end(ap);
  newline();
}

void Output_Stream::line(const std::string& text) { println("%s", text.c_str()); }

std::string Output_Stream::crlf_text() const {
  std::string out;
  out.reserve(text_.size() + text_.size() / 16);
  for (char c : text_) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace vxml
