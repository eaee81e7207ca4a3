// The place of a configuration module in the catalogue: the module's connector slot in the stub
// holder; the module count for a name the catalogue does not hold.
#pragma once

#include <cstddef>

#include "VelmConfigCatalogue.h"

namespace velm_config_index_detail {
constexpr bool same(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}
}  // namespace velm_config_index_detail

constexpr std::size_t velm_config_module_index(const char* name) {
  for (int i = 0; i < velm_config_module_count; ++i)
    if (velm_config_index_detail::same(velm_config_modules[i].name, name)) return std::size_t(i);
  return std::size_t(velm_config_module_count);
}
