// Text writer with block indentation (two blanks a level) for the web-service scripts and their
// debug pages. It collects the text; its owner writes the file.
#pragma once

#include <cstdarg>
#include <string>

namespace vxml {

class Output_Stream {
 public:
  void indent() { ++level_; }
  // Unindenting at level 0 is a caller's mistake: reported on standard error; the level stays 0.
  void unindent();
  unsigned level() const { return level_; }
  void newline() {
    text_ += '\n';
    at_line_start_ = true;
  }
  void vprint(const char* format, va_list args);
  void print(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void println(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // A text written as it is (no format directives).
  void line(const std::string& text);
  void write_raw(const std::string& text) { text_ += text; }
  // The text with CR LF line ends.
  std::string crlf_text() const;
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  unsigned level_ = 0;
  bool at_line_start_ = true;
};

}  // namespace vxml
