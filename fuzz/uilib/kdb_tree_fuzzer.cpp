// Configuration texts into the settings tree: loading, writing, reading the text back and the
// lookups the plug-ins make must neither crash nor run away, whatever the bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "esl/ESL_Debug.h"
#include "esl/ESL_Singleton.h"
#include "uilib/kdbtree/KDB_DataTree.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    ESL_Singleton<__ESL_KDB_debug_group>::instance()->set_settings({false, 0, 0});
    return true;
  }();
  (void)quiet;
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.c_str();  // the exports take zero-terminated texts
  KDB_DataTree tree;
  if (text.empty() || !KDB_LoadFromString(&tree, text.c_str())) return 0;
  std::string written;
  tree.ToString(written);
  KDB_DataTree again;
  if (!written.empty()) KDB_LoadFromString(&again, written.c_str());
  try {
    KDB_DataValue* root = tree.GetRoot();
    for (std::size_t i = 0; i < root->SubItemCount(); ++i) {
      KDB_DataValue* item = root->SubItemAt(i);
      (void)item->GetInt();
      (void)item->PathOf();
      if (item->IsArray()) (void)item->FindSubItemByIndex(3, true);
    }
    (void)tree.GetByPath(text.substr(0, 32));
  } catch (const KDB_TreeError&) {
  }
  return 0;
}
