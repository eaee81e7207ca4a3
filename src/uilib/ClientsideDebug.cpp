// Host debug groups, repeated-digit test and global call id texts.
#include "uilib/ClientsideDebug.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "IPC_TGCallID.h"
#include "esl/ESL_Debug.h"
#include "esl/ESL_Singleton.h"
#include "esl/ESL_Sync.h"
#include "uilib/TextUtils.h"
#include "uilib/VelmUILibA.h"

namespace {

struct Clientside_Group {
  ESL_String name;
  std::unique_ptr<ESL_Debug_Group> group;
};

class __Clientside_Debug_Group_List {
 public:
  virtual ~__Clientside_Debug_Group_List() = default;

  // Finds or creates the group; the caller holds the lock.
  ESL_Debug_Group* find(const char* name) {
    for (auto& g : groups_)
      if (g->name == name) return g->group.get();
    auto g = std::make_unique<Clientside_Group>();
    g->name = name;
    // The group keeps a pointer to its name: the entry's copy lives as long as the group.
    g->group = std::make_unique<ESL_Debug_Group>(g->name.c_str(), true, 1, 0x23);
    groups_.push_back(std::move(g));
    return groups_.back()->group.get();
  }

  ESL_Critical_Section lock;

 private:
  std::vector<std::unique_ptr<Clientside_Group>> groups_;
};

__Clientside_Debug_Group_List* group_list() {
  return ESL_Singleton<__Clientside_Debug_Group_List>::instance();
}

}  // namespace

bool has_repeating_digits(const char* text) {
  ESL_String digits = MapToDigits(text);
  for (std::size_t i = 0; i + 1 < digits.length(); ++i)
    if (digits[i] == digits[i + 1]) return true;
  return false;
}

void gcid_to_str(std::uint64_t id, char* buffer) {
  char b36[6];
  std::uint64_t v = id >> 38;
  for (int i = 4; i >= 0; --i) {
    if (v == 0) {
      b36[i] = 'X';
      continue;
    }
    unsigned d = unsigned(v % 36);
    b36[i] = char(d < 10 ? '0' + d : 'A' + d - 10);
    v /= 36;
  }
  b36[5] = 0;
  std::snprintf(buffer, 19, "%5s-%02X-%05X-%03X", b36, unsigned((id >> 30) & 0xFF),
                unsigned((id >> 12) & 0x3FFFF), unsigned(id & 0xFFF));
}

std::uint64_t gcid_from_str(const char* text) {
  if (!text || std::strlen(text) != 18 || text[5] != '-' || text[8] != '-' || text[14] != '-')
    return 0;
  std::uint64_t b36 = 0;
  for (int i = 0; i < 5; ++i) {
    char c = text[i];
    unsigned d = 0;
    if (c >= '0' && c <= '9') d = unsigned(c - '0');
    else if (c >= 'A' && c <= 'Z') d = unsigned(c - 'A' + 10);
    b36 = b36 * 36 + d;
  }
  char* end = nullptr;
  std::uint64_t a = std::uint64_t(std::strtol(text + 6, &end, 16));
  std::uint64_t b = std::uint64_t(std::strtol(end + 1, &end, 16));
  std::uint64_t c = std::uint64_t(std::strtol(end + 1, &end, 16));
  return (b36 << 38) | (a << 30) | (b << 12) | c;
}

VELM_EXTERN_C_API void* CMN_DeclareClientsideDebugGroup(const char* name) {
  try {
    __Clientside_Debug_Group_List* list = group_list();
    ESL_Guard guard(list->lock);
    return list->find(name ? name : "");
  } catch (...) {
    return nullptr;
  }
}

VELM_EXTERN_C_API void CMN_ClientsideDebugPrint(const char* name, int level, const char* text) {
  try {
    __Clientside_Debug_Group_List* list = group_list();
    ESL_Guard guard(list->lock);
    list->find(name ? name : "")->print(level, "%s\n", text ? text : "");
  } catch (...) {
  }
}

VELM_EXTERN_C_API bool STR_HasRepeatingDigits(const char* text) {
  try {
    return has_repeating_digits(text);
  } catch (...) {
    return false;
  }
}

VELM_EXTERN_C_API void SYS_GCIdToStr(const TGCallID* id, char* buffer) {
  if (!id || !buffer) return;
  gcid_to_str(std::uint64_t(id->id), buffer);
}

VELM_EXTERN_C_API void SYS_StrToGCId(TGCallID* id, const char* text) {
  if (!id) return;
  id->id = decltype(id->id)(gcid_from_str(text));
}
