// Visibility of VelmAdminKit's classes and functions.
#pragma once

#if defined(VELM_ADMINKIT_BUILD)
#define VELM_ADMINKIT_EXPORT __attribute__((visibility("default")))
#else
#define VELM_ADMINKIT_EXPORT
#endif
