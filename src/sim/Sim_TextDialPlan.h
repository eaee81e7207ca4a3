// The text dial plans of the simulated system: fetching a plan from its source and checking its
// syntax.
#pragma once

#include <cstddef>
#include <string>

// The largest plan the system loads from a source.
inline constexpr std::size_t kSimMaxTextDialPlan = 1u << 20;

// Fetches an http or https source (no other scheme, at most kSimMaxTextDialPlan bytes, a time
// limit of ten seconds); false with the reason in `error`.
bool sim_fetch_text_dial_plan(const std::string& source, std::string* body, std::string* error);

// Checks a plan text: optional "Name:" and "Version:" header lines, then one entry per line,
// "<pattern> = <target>" (pattern of digits, '#', '*', '+', 'X', ',', '-', '@', '[', ']'; a target
// without blanks), blank lines and lines starting with ';' ignored. The errors, one line each
// ("line N: ..."), empty when the text is sound; the version from its header.
std::string sim_check_text_dial_plan(const std::string& text, std::string* version);
