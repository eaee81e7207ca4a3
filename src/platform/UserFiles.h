// Where the per-user files live. Every per-user path of the programs and libraries is built
// here, so no file of one and folder of another share a path:
//   settings  $XDG_CONFIG_HOME/Vedavo/<program>/   (else ~/.config)
//   state     $XDG_STATE_HOME/Vedavo/<program>/    (else ~/.local/state)
//   data      $XDG_DATA_HOME/Vedavo/<program>/     (else ~/.local/share)
//   cache     $XDG_CACHE_HOME/Vedavo/<program>/    (else ~/.cache)
// The runtime folder (sockets, shared-memory names) is private_runtime_dir() in Platform.h.
#pragma once

#include <string>

namespace velm::platform {

enum class UserBase { config, state, data, cache };

// The XDG base folder of that kind, or its fallback below $HOME; "" when neither is an absolute
// path.
std::string user_base(UserBase kind);

// <base>/Vedavo/<program> (no trailing '/'); "" without a base.
std::string user_folder(UserBase kind, const std::string& program);

// Makes that folder and its parents, the folder itself 0700; false when it cannot be made or is
// something else. For the settings folder, a values file that an older build kept at the
// folder's own path is first moved into the folder as kValuesFile, its values kept.
bool make_user_folder(UserBase kind, const std::string& program);

// The file of the per-user registry values inside a settings folder.
inline constexpr const char* kValuesFile = "registry.values";

}  // namespace velm::platform
