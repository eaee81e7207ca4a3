// Reads an auto-attendant project XML into the builder's model.
#pragma once

#include <cstddef>
#include <string>

#include "uilib/vxml/VxmlModel.h"

namespace vxml {

// Project text handed over in memory: the text need not end with a zero byte and the block may
// be longer than the text (the text ends at the first zero byte or at `size`).
struct ProjectText {
  const char* data = nullptr;
  size_t size = 0;
};

// Loads from `path` when it is not empty, else from `text`: the path wins when both are given.
// Returns true when the document was parsed and walked; on failure the model stays empty and
// `error` says why.
bool load_project(const std::string& path, const ProjectText* text, vx_properties& props,
                  vx_dialog_list& dialogs, std::string* error = nullptr);

// The model's escaping of a code-page text: XML entities, and &#N; for bytes outside 32..127.
std::string xml_escape_text(const std::string& text);

// UTF-8 to the 8-bit code page (Windows-1252); characters it cannot hold become '?'.
std::string utf8_to_cp1252(const std::string& utf8);
std::string cp1252_to_utf8(const std::string& text);

// The encoding to parse a project text with: null (the text's own declaration, byte-order mark or
// UTF-8) unless the text declares none and is not UTF-8, which is the 8-bit code page's text.
const char* project_text_encoding(const char* data, size_t size);

}  // namespace vxml
