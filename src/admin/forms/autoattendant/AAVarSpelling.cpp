#include "AAVarSpelling.h"

#include "AAProjectFile.h"

#include "uilib/vxml/VXML_Builder.h"

namespace {

// The whole text through the library's export; its block goes back through freeBuffer.
bool ConvertThroughLibrary(QByteArray& text, bool toEditor) {
  const auto* in = reinterpret_cast<const unsigned char*>(text.constData());
  const int len = static_cast<int>(text.size());
  int size = 0;
  unsigned char* out = toEditor ? correctXmlToNewVarValues(in, len, &size) : correctXmlToOldVarValues(in, len, &size);
  if (!out) return false;
  text = QByteArray(reinterpret_cast<const char*>(out), size > 0 ? size - 1 : 0);
  freeBuffer(out);
  return true;
}

}  // namespace

void AA_InstallVarSpellingConverter() { AA_SetVarSpellingConverter(ConvertThroughLibrary); }
