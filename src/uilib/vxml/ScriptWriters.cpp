// The four language writers of web-service scripts: ASP (VBScript), PHP, Perl CGI, Java servlet.
#include "uilib/vxml/ScriptGen.h"

namespace vxml {

namespace {

// The search goes on behind the inserted text. Without that step a replacement that contains the
// searched text, such as one backslash turned into two, would be found again and the loop would
// not end. `from` must not be empty, since an empty text is found at each position.
std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  size_t pos = 0;
  while ((pos = s.find(from, pos)) != std::string::npos) {
    s.replace(pos, from.size(), to);
    pos += to.size();
  }
  return s;
}

// Doubles the backslashes so that a pattern part such as \d stands as \\d in the Java source and
// reaches Pattern.compile as \d again. Double quotes are not escaped, so a pattern passed here
// must not contain one.
std::string java_literal(const char* pattern) { return "\"" + replace_all(pattern, "\\", "\\\\") + "\""; }

// VBScript has no backslash escapes and no variable prefix: a quote inside a literal is written
// twice, and names are used bare. That is why the texts here differ from those of the three other
// writers.
class Asp_Script_Writer : public Script_Writer {
 public:
  Asp_Script_Writer() : Script_Writer(SCRIPT_ASP) {}
  const char* comment_prefix() const override { return "'"; }
  void prologue() override {
    line("<%@ LANGUAGE = \"VBScript\" %>");
    // Opens the server code block that epilogue() closes with its own %> line. What is written
    // between the two must be VBScript statements.
    line("<%");
  }
  void content_type() override { line("Response.ContentType = \"text/xml\""); }
  void preamble() override { line("Response.Buffer = TRUE"); }
  void epilogue() override {
    line("Response.End");
    line("%>");
  }
  std::string var_ref(const std::string& n) override { return n; }
  // The piece ends the string literal it is put into, appends the converted value and opens the
  // literal again. For the name city with quotes it gives '" & convert2vxml(city) & "', so the
  // written page has the value between single quotes.
  std::string concat_piece(const std::string& n, bool quoted) override {
    return quoted ? "'\" & convert2vxml(" + n + ") & \"'" : "\" & convert2vxml(" + n + ") & \"";
  }
  void output_line(const std::string& f, const std::vector<std::string>& a) override {
    // The quotes of the format are doubled before the arguments are filled in. The order matters:
    // the quotes that come with a concat_piece() argument have to end the literal, and doubling
    // them too would turn the call of convert2vxml into plain text.
    line("Response.Write(\"" + fill(replace_all(f, "\"", "\"\""), a) + "\")");
  }
  // The post flag is not needed, because Request("name") looks through the query string as well as
  // the form fields. CStr makes a string of the result. No error block for a missing parameter is
  // written here, unlike in the PHP and Perl writers.
  void declare_input(const std::string& n, bool) override {
    line("DIM " + n);
    line(n + " = CStr(Request(\"" + n + "\"))");
  }
  // The value goes between the quotes as it is, so it must already be legal inside a VBScript
  // literal.
  void declare_variable(const std::string& n, const std::string& v) override {
    line("DIM " + n);
    line(n + "=\"" + v + "\"");
  }
  // Writes a block that sets error code 3 when the check function `fn` rejects the value. The
  // block assigns plainly, so where several checks fail one after another, the last one decides
  // the reported details. In the message the first `n` is joined as a variable, the second is the
  // name as text.
  void check_output(const std::string& n, const char* fn) override {
    error_block(std::string("If (Not ") + fn + "(" + n + ")) Then",
                "ERR_CODE__ = \"3\"",
                "ERR_DETAILS__ = \"Invalid value '\" & " + n + " & \"' for parameter '" + n + "'\"", "End If");
  }
  void define_convert2vxml() override {
    os_.newline();
    line("Function convert2vxml(theString)");
    os_.indent();
    // The ampersand goes first, since the later replacements insert entities that begin with one:
    // with < done before it, &lt; would end as &amp;lt;. This step reads the argument; the
    // following ones rework the function's own name, which is VBScript's return value.
    line("convert2vxml = Replace(theString, \"&\", \"&amp;\")");
    // Backslashes are doubled before any step that adds one of its own. Done later, the backslash
    // of \n or \&quot; would be doubled as well and would no longer act as an escape.
    line("convert2vxml = Replace(convert2vxml, \"\\\", \"\\\\\")");
    line("convert2vxml = Replace(convert2vxml, \"<\", \"&lt;\")");
    line("convert2vxml = Replace(convert2vxml, \">\", \"&gt;\")");
    // chr(34) is the double quote, written by its code to avoid a quote inside a VBScript literal.
    // It becomes \&quot;, which an XML parser turns into \" and a script expression then reads as
    // a plain quote.
    line("convert2vxml = Replace(convert2vxml, chr(34), \"\\&quot;\")");
    line("convert2vxml = Replace(convert2vxml, chr(8), \"\\b\")");
    line("convert2vxml = Replace(convert2vxml, chr(9), \"\\t\")");
    line("convert2vxml = Replace(convert2vxml, chr(10), \"\\n\")");
    line("convert2vxml = Replace(convert2vxml, chr(11), \"\\v\")");
    line("convert2vxml = Replace(convert2vxml, chr(12), \"\\f\")");
    line("convert2vxml = Replace(convert2vxml, chr(13), \"\\r\")");
    line("convert2vxml = Replace(convert2vxml, \"'\", \"\\&apos;\")");
    os_.unindent();
    line("End Function");
  }
  // Writes the head and the matching part of a check function but leaves the function open, with
  // the stream still one level in. The caller must add the End Function line and call unindent();
  // simple_regex() and define_isvaliddate() both do.
  void regex_function(const char* name, const char* pattern) {
    line(std::string("Function ") + name + "(TestString)");
    os_.indent();
    line("Set RegularExpressionObject = New RegExp");
    line("With RegularExpressionObject");
    os_.indent();
    line(std::string(".Pattern = \"") + pattern + "\"");
    line(".IgnoreCase = True");
    line(".Global = True");
    os_.unindent();
    line("End With");
    // The match result becomes the return value. define_isvaliddate() relies on this: it tests the
    // function's name afterwards and may still set it to False.
    line(std::string(name) + " = RegularExpressionObject.Test(TestString)");
  }
  // The pattern settles the form of the text, the lines after it the calendar. The parts are cut
  // out by position, counted from 1: 02/29/1900 gives mm 02, dd 29 and yyyy 1900. The pattern
  // therefore has to insist on two-digit months and days and a four-digit year.
  void define_isvaliddate() override {
    os_.newline();
    regex_function("isvaliddate", kDatePattern);
    line("If (isvaliddate) Then");
    os_.indent();
    line("mm = Mid(TestString, 1, 2)");
    line("dd = Mid(TestString, 4, 2)");
    line("yyyy = Mid(TestString, 7, 4)");
    line("If (dd = 31 And (mm = 4 Or mm = 6 Or mm = 9 Or mm = 11)) Then");
    os_.indent();
    line("isvaliddate = False");
    os_.unindent();
    line("ElseIf (dd >= 30 And mm = 2) Then");
    os_.indent();
    line("isvaliddate = False");
    os_.unindent();
    // Reached for February 29 after the longer days are ruled out. 1900 divides by 4 and by 100
    // but not by 400, so the date is refused; 2000 divides by 400 and passes; 2023 fails at the
    // first test.
    line("ElseIf (mm = 2 And dd = 29 And Not (yyyy Mod 4 = 0 And (yyyy Mod 100 <> 0 Or yyyy Mod 400 = 0))) Then");
    os_.indent();
    line("isvaliddate = False");
    os_.unindent();
    line("End If");
    os_.unindent();
    line("End If");
    line("Set RegularExpressionObject = nothing");
    os_.unindent();
    line("End Function");
    os_.newline();
  }
  // Completes what regex_function() left open, for checks that need nothing beyond the pattern.
  // The object is released after Test has run, and the unindent pairs with the indent made there.
  void simple_regex(const char* name, const char* pattern) {
    regex_function(name, pattern);
    line("Set RegularExpressionObject = nothing");
    os_.unindent();
    line("End Function");
    os_.newline();
  }
  void define_isvalidtime() override { simple_regex("isvalidtime", kTimePattern); }
  void define_isvalidnumber() override { simple_regex("isvalidnumber", kNumberPattern); }
  void define_isvalidinteger() override { simple_regex("isvalidinteger", kIntegerPattern); }
  // Strings have no form to check, so any text passes. The function gives check_output() a name to
  // call for them, just as for the other types.
  void define_isvalidstring() override {
    line("Function isvalidstring(TestString)");
    os_.indent();
    line("isvalidstring = True");
    os_.unindent();
    line("End Function");
  }
};

// Literals are written in double quotes, where PHP replaces $name by the variable's value. The
// error messages make use of this; fixed texts handed to output_line() are subject to it too.
class Php_Script_Writer : public Script_Writer {
 public:
  Php_Script_Writer() : Script_Writer(SCRIPT_PHP) {}
  const char* comment_prefix() const override { return "//"; }
  void prologue() override { line("<?php"); }
  void content_type() override { line("header(\"Content-type: text/xml\");"); }
  // Output is held back until ob_end_flush() in epilogue(), so a header can still be set after
  // text has been echoed. The two calls must stay a pair.
  void preamble() override { line("ob_start();"); }
  void epilogue() override {
    line("ob_end_flush();");
    line("?>");
  }
  std::string var_ref(const std::string& n) override { return "$" + n; }
  std::string concat_piece(const std::string& n, bool quoted) override {
    return quoted ? "'\". convert2vxml(" + var_ref(n) + ") . \"'" : "\". convert2vxml(" + var_ref(n) + ") . \"";
  }
  void output_line(const std::string& f, const std::vector<std::string>& a) override {
    // Quotes of the format are escaped first and the arguments filled in afterwards, because the
    // quotes inside a concat_piece() text must end and reopen the echo literal.
    line("echo \"" + fill(replace_all(f, "\"", "\\\""), a) + "\";");
  }
  void declare_input(const std::string& n, bool post) override {
    const char* src = post ? "$_POST" : "$_GET";
    // A missing parameter reads as empty (and is reported by the check below).
    line("$" + n + " = isset(" + src + "[\"" + n + "\"]) ? " + src + "[\"" + n + "\"] : \"\";");
    // A missing parameter sets error code 2. The variable itself exists with an empty text by
    // then, so later lines can read it without a notice about an undefined variable.
    error_block(std::string("if (!isset(") + src + "[\"" + n + "\"])) {",
                "$ERR_CODE__ = \"2\";",
                "$ERR_DETAILS__ = \"Input parameter '" + n + "' is undefined\";", "}");
  }
  void declare_variable(const std::string& n, const std::string& v) override { line("$" + n + "=\"" + v + "\";"); }
  void check_output(const std::string& n, const char* fn) override {
    // isset stands before the call, so the check function does not run on an undefined variable.
    // In the details PHP replaces $city by its value, while the second city, without the dollar
    // sign, stays as the parameter's name.
    error_block("if (!(isset($" + n + ") && " + fn + "($" + n + "))) {",
                "$ERR_CODE__ = \"3\";",
                "$ERR_DETAILS__ = \"Invalid value '$" + n + "' for parameter '" + n + "'\";", "}");
  }
  void define_convert2vxml() override {
    os_.newline();
    line("function convert2vxml($input) {");
    os_.indent();
    line("$spec_symb = array(");
    // Entry i here is replaced by entry i of kTo, so both lists must keep the same length and
    // order. str_replace works through array pairs one after another on the result so far; the
    // ampersand must therefore stay first and the backslash second, ahead of the entries that
    // insert these characters.
    static const char* const kFrom[] = {"\"&\",",    "\"\\\\\",", "\"<\",",     "\">\",",     "\"\\\"\",",
                                        "chr(8),",   "chr(9),",   "chr(10),",   "chr(11),",   "chr(12),",
                                        "chr(13),",  "\"'\");"};
    // Control characters become a backslash and a letter (single-quoted PHP strings keep them).
    static const char* const kTo[] = {"\"&amp;\",", "\"\\\\\\\\\",", "\"&lt;\",", "\"&gt;\",", "\"\\&quot;\",",
                                      "'\\b',",     "'\\t',",        "'\\n',",    "'\\v',",    "'\\f',",
                                      "'\\r',",     "\"\\&apos;\");"};
    // The last entry of each list carries the closing bracket and semicolon of its array. An entry
    // added at the end has to take them over, and the count of 12 in both loops has to follow.
    for (int i = 0; i < 12; ++i) line(std::string(static_cast<size_t>(i + 2), ' ') + kFrom[i]);
    line("$subst_str = array(");
    for (int i = 0; i < 12; ++i) line(std::string(static_cast<size_t>(i + 2), ' ') + kTo[i]);
    line("return str_replace($spec_symb, $subst_str, $input);");
    os_.unindent();
    line("}");
  }
  void define_isvaliddate() override {
    os_.newline();
    line("function isvaliddate($input) {");
    os_.indent();
    // Single quotes keep PHP from replacing a dollar sign in the pattern and leave a sequence such
    // as \d as it is.
    line(std::string("$DataPattern = '") + kDatePattern + "';");
    // PHP looks for the delimiters in the finished text. With @ the pattern may contain slashes,
    // but no bare @. The calendar tests below need three groups in the order month, day, year:
    // 04/31/2024 gives 4, 31 and 2024 and is refused by the first test.
    line("if (preg_match(\"@$DataPattern@\", $input, $matches)) {");
    os_.indent();
    line("if ($matches[2] == 31 && ($matches[1] == 4 || $matches[1] == 6 || $matches[1] == 9 || $matches[1] == 11)) {");
    os_.indent();
    line("return false; // 31st of a month with 30 days");
    os_.unindent();
    line("} else if ($matches[2] >= 30 && $matches[1] == 2) {");
    os_.indent();
    line("return false; // February 30th or 31st");
    os_.unindent();
    line("} else if ($matches[1] == 2 && $matches[2] == 29 && !($matches[3] % 4 == 0 && ($matches[3] % 100 != 0 || $matches[3] % 400 == 0))) {");
    os_.indent();
    line("return false; // February 29th outside a leap year");
    os_.unindent();
    line("} else {");
    os_.indent();
    line("return true; // Valid date");
    os_.unindent();
    line("}");
    os_.unindent();
    line("} else {");
    os_.indent();
    line("return false; // Not a date");
    os_.unindent();
    line("}");
    os_.unindent();
    line("}");
  }
  // `var` just names the PHP variable that holds the pattern. The delimiters here are slashes, so
  // a pattern passed to this method must not contain an unescaped slash, unlike the date pattern
  // above.
  void simple(const char* fn, const char* var, const char* pattern) {
    line(std::string("function ") + fn + "($input) {");
    os_.indent();
    line(std::string("$") + var + " = '" + pattern + "';");
    line(std::string("if (preg_match(\"/$") + var + "/\", $input)) {");
    os_.indent();
    line("return true;");
    os_.unindent();
    line("}");
    line("return false;");
    os_.unindent();
    line("}");
  }
  void define_isvalidtime() override { simple("isvalidtime", "TimePattern", kTimePattern); }
  void define_isvalidnumber() override { simple("isvalidnumber", "NumberPattern", kNumberPattern); }
  void define_isvalidinteger() override { simple("isvalidinteger", "IntegerPattern", kIntegerPattern); }
  void define_isvalidstring() override {
    line("function isvalidstring($input) {");
    os_.indent();
    line("return true;");
    os_.unindent();
    line("}");
  }
};

// Literals are written as qq|...|, which replaces variables like double quotes do but lets quotes
// stand unescaped. In exchange, a fixed text must not contain a vertical bar, which would end the
// literal.
class Perl_Script_Writer : public Script_Writer {
 public:
  Perl_Script_Writer() : Script_Writer(SCRIPT_PERL) {}
  const char* comment_prefix() const override { return "#"; }
  void prologue() override { line("#! /usr/bin/perl"); }
  // A CGI script prints its own header. The two escaped line ends reach Perl as \n\n, and the
  // blank line they make ends the header, so this has to be printed before any part of the
  // document.
  void content_type() override { output_line("Content-Type: text/xml\\n\\n", {}); }
  void preamble() override {
    line("use warnings;");
    // Under strict a variable must be declared, hence the `my` in declare_input() and
    // declare_variable(). ERR_CODE__ and ERR_DETAILS__ need such a declaration as well, ahead of
    // the first error block that assigns them.
    line("use strict;");
    line("use CGI qw(:all);");
    // Turns on the flushing of standard output after each print.
    line("$|++;");
    line("my $cgi = new CGI;");
  }
  std::string var_ref(const std::string& n) override { return "$" + n; }
  std::string concat_piece(const std::string& n, bool quoted) override {
    return quoted ? "'| . convert2vxml(" + var_ref(n) + ") . qq|'" : "| . convert2vxml(" + var_ref(n) + ") . qq|";
  }
  void output_line(const std::string& f, const std::vector<std::string>& a) override {
    line("print qq|" + fill(f, a) + "|;");
  }
  void declare_input(const std::string& n, bool) override {
    // param gives undef for a missing parameter, and the variable stays undefined after error code
    // 2 is set. check_output() therefore tests `defined` before it calls the check function.
    line("my $" + n + " = $cgi->param(\"" + n + "\");");
    error_block("if (!(defined $" + n + ")) {",
                "$ERR_CODE__ = \"2\";",
                "$ERR_DETAILS__ = \"Input parameter '" + n + "' is undefined\";", "}");
  }
  void declare_variable(const std::string& n, const std::string& v) override { line("my $" + n + "=\"" + v + "\";"); }
  void check_output(const std::string& n, const char* fn) override {
    error_block("if (!(defined $" + n + " && " + fn + "($" + n + "))) {",
                "$ERR_CODE__ = \"3\";",
                "$ERR_DETAILS__ = \"Invalid value '$" + n + "' for parameter '" + n + "'\";", "}");
  }
  void define_convert2vxml() override {
    os_.newline();
    line("sub convert2vxml {");
    os_.indent();
    // The substitutions below have no target and so work on $_, which also carries the result.
    // Their order follows the rule of the other writers: ampersand, then backslash, then whatever
    // inserts one of the two.
    line("$_ = shift;");
    line("s/&/&amp;/g;");
    line("s/\\\\/\\\\\\\\/g;");
    line("s/</&lt;/g;");
    line("s/>/&gt;/g;");
    line("s/\"/\\\\&quot;/g;");
    // Control characters by their codes.
    line("s/\\x08/\\\\b/g;");
    line("s/\\x09/\\\\t/g;");
    line("s/\\x0a/\\\\n/g;");
    line("s/\\x0b/\\\\v/g;");
    line("s/\\x0c/\\\\f/g;");
    line("s/\\x0d/\\\\r/g;");
    line("s/'/\\\\&apos;/g;");
    line("return $_;");
    os_.unindent();
    line("}");
  }
  void define_isvaliddate() override {
    os_.newline();
    line("sub isvaliddate {");
    os_.indent();
    line("my $input = shift;");
    line(std::string("my $DataPattern = '") + kDatePattern + "';");
    // A successful match sets $1, $2 and $3 to month, day and year, which the tests below read as
    // numbers. No other match may come between, since it would replace them.
    line("if ($input =~ m!$DataPattern!) {");
    os_.indent();
    line("# At this point, $3 holds the year, $1 the month and $2 the day of the date entered");
    line("if ($2 == 31 and ($1 == 4 or $1 == 6 or $1 == 9 or $1 == 11)) {");
    os_.indent();
    line("return 0; # 31st of a month with 30 days");
    os_.unindent();
    line("} elsif ($2 >= 30 and $1 == 2) {");
    os_.indent();
    line("return 0; # February 30th or 31st");
    os_.unindent();
    line("} elsif ($1 == 2 and $2 == 29 and not ($3 % 4 == 0 and ($3 % 100 != 0 or $3 % 400 == 0))) {");
    os_.indent();
    line("return 0; # February 29th outside a leap year");
    os_.unindent();
    line("} else {");
    os_.indent();
    line("return 1; # Valid date");
    os_.unindent();
    line("}");
    os_.unindent();
    line("} else {");
    os_.indent();
    line("return 0; # Not a date");
    os_.unindent();
    line("}");
    os_.unindent();
    line("}");
  }
  void simple(const char* fn, const char* var, const char* pattern) {
    line(std::string("sub ") + fn + " {");
    os_.indent();
    line("my $input = shift;");
    line(std::string("my $") + var + " = '" + pattern + "';");
    // The pattern comes in through a variable, after Perl has found the end of the expression, so
    // an exclamation mark inside the pattern would not end it.
    line(std::string("if ($input =~ m!$") + var + "!) {");
    os_.indent();
    line("return 1;");
    os_.unindent();
    line("}");
    line("return 0;");
    os_.unindent();
    line("}");
  }
  void define_isvalidtime() override { simple("isvalidtime", "TimePattern", kTimePattern); }
  void define_isvalidnumber() override { simple("isvalidnumber", "NumberPattern", kNumberPattern); }
  void define_isvalidinteger() override { simple("isvalidinteger", "IntegerPattern", kIntegerPattern); }
  void define_isvalidstring() override {
    line("sub isvalidstring {");
    os_.indent();
    line("my $input = shift;");
    line("return 1;");
    os_.unindent();
    line("}");
  }
};

// The generated braces are spread over three methods: preamble() opens the class and doGet,
// define_convert2vxml() closes doGet, epilogue() closes the class. The page output must come
// before define_convert2vxml() and the check functions after it, or the Java text does not nest.
class Servlet_Script_Writer : public Script_Writer {
 public:
  Servlet_Script_Writer() : Script_Writer(SCRIPT_SERVLET) {}
  const char* comment_prefix() const override { return "//"; }
  // Backslashes doubled: a Unicode escape could otherwise end the comment.
  std::string comment_text(const std::string& t) const override { return replace_all(t, "\\", "\\\\"); }
  void preamble() override {
    line("import java.io.*;");
    line("import javax.servlet.*;");
    line("import javax.servlet.http.*;");
    line("import java.util.regex.*;");
    line("public class VedavoServlet extends HttpServlet {");
    // This level stays open until epilogue() takes it back.
    os_.indent();
    line("public void doGet(HttpServletRequest request, HttpServletResponse response)");
    line("throws IOException, ServletException");
    line("{");
  }
  void content_type() override {
    // These are statements of doGet, so preamble() has to come first. They also declare `out`,
    // which the lines of output_line() print to. getWriter follows setContentType because the
    // writer takes over the character encoding known at that moment.
    line("response.setContentType(\"text/xml\");");
    line("PrintWriter out = response.getWriter();");
  }
  void epilogue() override {
    os_.unindent();
    line("}");
  }
  std::string var_ref(const std::string& n) override { return n; }
  std::string concat_piece(const std::string& n, bool quoted) override {
    return quoted ? "'\" + convert2vxml(" + n + ") + \"'" : "\" + convert2vxml(" + n + ") + \"";
  }
  void output_line(const std::string& f, const std::vector<std::string>& a) override {
    line("out.println(\"" + fill(replace_all(f, "\"", "\\\""), a) + "\");");
  }
  void declare_input(const std::string& n, bool) override {
    line("String " + n + ";");
    // getParameter returns null for a missing parameter. No error block is written for that case;
    // convert2vxml turns null into an empty text.
    line(n + " = request.getParameter(\"" + n + "\");");
  }
  void declare_variable(const std::string& n, const std::string& v) override {
    line("String " + n + ";");
    line(n + "=\"" + v + "\";");
  }
  void check_output(const std::string& n, const char* fn) override {
    error_block(std::string("if (! ") + fn + "(" + n + ")) {",
                "ERR_CODE__ = \"3\";",
                "ERR_DETAILS__ = \"Invalid value '\" + " + n + " + \"' for parameter '" + n + "'\";", "}");
  }
  void define_convert2vxml() override {
    line("}");  // the end of doGet
    os_.newline();
    line("String convert2vxml(String theString) {");
    os_.indent();
    line("if (theString == null) return \"\";");
    line("StringBuilder r = new StringBuilder();");
    // Each character is looked at once and its replacement goes to a separate buffer, so the order
    // of the cases has no effect here. The input a<b&c becomes a&lt;b&amp;c.
    line("for (char c : theString.toCharArray()) {");
    os_.indent();
    line("switch (c) {");
    line("case '&': r.append(\"&amp;\"); break;");
    line("case '\\\\': r.append(\"\\\\\\\\\"); break;");
    line("case '<': r.append(\"&lt;\"); break;");
    line("case '>': r.append(\"&gt;\"); break;");
    line("case '\"': r.append(\"\\\\&quot;\"); break;");
    line("case 8: r.append(\"\\\\b\"); break;");
    line("case 9: r.append(\"\\\\t\"); break;");
    line("case 10: r.append(\"\\\\n\"); break;");
    line("case 11: r.append(\"\\\\v\"); break;");
    line("case 12: r.append(\"\\\\f\"); break;");
    line("case 13: r.append(\"\\\\r\"); break;");
    line("case '\\'': r.append(\"\\\\&apos;\"); break;");
    line("default: r.append(c);");
    line("}");
    os_.unindent();
    line("}");
    line("return r.toString();");
    os_.unindent();
    line("}");
  }
  void define_isvaliddate() override {
    os_.newline();
    line("boolean isvaliddate(String TestString) {");
    os_.indent();
    line("boolean ret = false;");
    line("Pattern datePattern = Pattern.compile(" + java_literal(kDatePattern) + ");");
    line("Matcher dateMatcher;");
    line("dateMatcher = datePattern.matcher(TestString);");
    // find also accepts a match in the middle of a text. The substring positions below, counted
    // from 0 with the end left out, fit just when the pattern ties the date to the start of the
    // text: 02/29/2024 gives 2, 29 and 2024.
    line("if (dateMatcher.find()) {");
    os_.indent();
    line("ret = true;");
    line("int mm = Integer.parseInt(TestString.substring(0, 2));");
    line("int dd = Integer.parseInt(TestString.substring(3, 5));");
    line("int yyyy = Integer.parseInt(TestString.substring(6, 10));");
    line("if (dd == 31 && (mm == 4 || mm == 6 || mm == 9 || mm == 11))");
    os_.indent();
    line("ret = false;");
    os_.unindent();
    line("else if (dd >= 30 && mm == 2) ");
    os_.indent();
    line("ret = false;");
    os_.unindent();
    line("else if (mm == 2 && dd == 29 && !(yyyy % 4 == 0 && (yyyy % 100 != 0 || yyyy % 400 == 0)))");
    os_.indent();
    line("ret = false;");
    os_.unindent();
    os_.unindent();
    line("}");
    line("return ret;");
    os_.unindent();
    line("}");
    os_.newline();
  }
  // `pat` is the stem of two Java names: time gives timePattern and timeMatcher. The result is
  // that of find, so whether the whole text has to match depends on the anchors in the pattern.
  void simple(const char* fn, const char* pat, const char* pattern) {
    line(std::string("boolean ") + fn + "(String TestString) {");
    os_.indent();
    line(std::string("Pattern ") + pat + "Pattern = Pattern.compile(" + java_literal(pattern) + ");");
    line(std::string("Matcher ") + pat + "Matcher;");
    line(std::string(pat) + "Matcher = " + pat + "Pattern.matcher(TestString);");
    line(std::string("return ") + pat + "Matcher.find();");
    os_.unindent();
    line("}");
    os_.newline();
  }
  void define_isvalidtime() override { simple("isvalidtime", "time", kTimePattern); }
  void define_isvalidnumber() override { simple("isvalidnumber", "number", kNumberPattern); }
  void define_isvalidinteger() override { simple("isvalidinteger", "int", kIntegerPattern); }
  void define_isvalidstring() override {
    line("boolean isvalidstring(String TestString) {");
    os_.indent();
    line("return true;");
    os_.unindent();
    line("}");
  }
};

}  // namespace

// The caller owns the writer. An unknown type gives null, which ScriptGen::valid() reports; it
// must be asked before the writer is used.
std::unique_ptr<Script_Writer> make_script_writer(int type) {
  switch (type) {
    case SCRIPT_ASP: return std::make_unique<Asp_Script_Writer>();
    case SCRIPT_PHP: return std::make_unique<Php_Script_Writer>();
    case SCRIPT_PERL: return std::make_unique<Perl_Script_Writer>();
    case SCRIPT_SERVLET: return std::make_unique<Servlet_Script_Writer>();
    default: return nullptr;
  }
}

}  // namespace vxml
