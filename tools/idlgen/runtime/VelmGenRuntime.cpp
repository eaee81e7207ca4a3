/*
 * Defines the constant descriptors of kind, size and printed name that the descriptor-driven copy
 * uses for scalars, texts and byte blocks. The header must stay included: its extern declarations
 * give these namespace-scope constants external linkage.
 */
#include "VelmGenRuntime.h"

namespace velm_gen {

const XRPC_Type_Desc xtd_char = {XRPC_KIND_CHAR, 1, "char", nullptr};
const XRPC_Type_Desc xtd_u_char = {XRPC_KIND_U_CHAR, 1, "u_char", nullptr};
const XRPC_Type_Desc xtd_short = {XRPC_KIND_SHORT, 2, "short", nullptr};
const XRPC_Type_Desc xtd_u_short = {XRPC_KIND_U_SHORT, 2, "u_short", nullptr};
const XRPC_Type_Desc xtd_int = {XRPC_KIND_INT, 4, "int", nullptr};
const XRPC_Type_Desc xtd_u_int = {XRPC_KIND_U_INT, 4, "u_int", nullptr};
// Long is four bytes of kind int even where the compiler's long is eight, matching x_long, which
// codes through x_int.
const XRPC_Type_Desc xtd_long = {XRPC_KIND_INT, 4, "long", nullptr};
const XRPC_Type_Desc xtd_u_long = {XRPC_KIND_U_INT, 4, "u_long", nullptr};
const XRPC_Type_Desc xtd_hyper = {XRPC_KIND_HYPER, 8, "hyper", nullptr};
const XRPC_Type_Desc xtd_u_hyper = {XRPC_KIND_U_HYPER, 8, "u_hyper", nullptr};
const XRPC_Type_Desc xtd_bool = {XRPC_KIND_BOOL, 1, "bool", nullptr};
const XRPC_Type_Desc xtd_float = {XRPC_KIND_FLOAT, 4, "float", nullptr};
const XRPC_Type_Desc xtd_double = {XRPC_KIND_DOUBLE, 8, "double", nullptr};
// The size is that of the pointer held in the record, not of the text, so it follows the build: 8
// with 64-bit pointers.
const XRPC_Type_Desc xtd_string = {XRPC_KIND_STRING, sizeof(char*), "string", nullptr};
const XRPC_Type_Desc xtd_bytes = {XRPC_KIND_BYTES, 1, "opaque", nullptr};
const XRPC_Type_Desc xtd_enum = {XRPC_KIND_ENUM, 4, "enum", nullptr};
const XRPC_Type_Desc xtd_void = {XRPC_KIND_NONE, 0, "void", nullptr};

}  // namespace velm_gen
