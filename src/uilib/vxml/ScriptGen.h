// Web-service scripts for web server requests, in four server languages, and their debug pages.
#pragma once

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "uilib/vxml/OutputStream.h"
#include "uilib/vxml/VxmlModel.h"

namespace vxml {

// Failure codes of the script generator.
enum ScriptGenFailure { SG_CANNOT_CREATE = 5, SG_UNKNOWN_TYPE = 15 };

class Script_Writer {
 public:
  explicit Script_Writer(int type) : type_(type) {}
  virtual ~Script_Writer() = default;
  Output_Stream& stream() { return os_; }
  int type() const { return type_; }

  static const char* const kDatePattern;
  static const char* const kTimePattern;
  static const char* const kNumberPattern;
  static const char* const kIntegerPattern;

  void comment_line(const char* format, ...) __attribute__((format(printf, 2, 3)));
  virtual void prologue() {}
  virtual void content_type() {}
  virtual void preamble() {}
  virtual void epilogue() {}
  virtual std::string var_ref(const std::string& name) = 0;
  virtual std::string concat_piece(const std::string& name, bool quoted) = 0;
  // `format` is a fixed text whose %s take `args` in order.
  virtual void output_line(const std::string& format, const std::vector<std::string>& args) = 0;
  virtual void declare_input(const std::string& name, bool post) = 0;
  virtual void declare_variable(const std::string& name, const std::string& value) = 0;
  virtual void check_output(const std::string& name, const char* function) = 0;
  virtual void define_convert2vxml() = 0;
  virtual void define_isvaliddate() = 0;
  virtual void define_isvalidtime() = 0;
  virtual void define_isvalidnumber() = 0;
  virtual void define_isvalidinteger() = 0;
  virtual void define_isvalidstring() = 0;

 protected:
  virtual const char* comment_prefix() const = 0;
  // A comment text made safe for the language (no way out of the comment).
  virtual std::string comment_text(const std::string& text) const { return text; }
  void line(const std::string& t) { os_.line(t); }
  // `open`, the two error assignments one level in, then `close`.
  void error_block(const std::string& open, const std::string& code, const std::string& details,
                   const char* close) {
    line(open);
    os_.indent();
    line(code);
    line(details);
    os_.unindent();
    line(close);
  }
  static std::string fill(const std::string& format, const std::vector<std::string>& args);

  Output_Stream os_;
  int type_;
};

std::unique_ptr<Script_Writer> make_script_writer(int type);

class ScriptGen {
 public:
  // valid() is false for an unknown script type (failure code SG_UNKNOWN_TYPE).
  ScriptGen(const vx_web_request_params& request, const std::vector<vx_variable>& variables, std::time_t now);
  bool valid() const { return writer_ != nullptr; }
  void generate();
  std::string script_text() const { return writer_->stream().crlf_text(); }
  std::string debug_page_text() const;

  // The debug page's path for a script path: the extension replaced by ".html".
  static std::string debug_page_path(const std::string& script_path);

 private:
  int lookup_variable(const std::string& name) const;
  void describe(int var);

  const vx_web_request_params& request_;
  const std::vector<vx_variable>& variables_;
  std::unique_ptr<Script_Writer> writer_;
  std::time_t now_;
};

// Fixes the clock of generated script headers (0: the real time); for tests.
void set_script_clock(std::time_t t);
std::time_t script_clock();

}  // namespace vxml
