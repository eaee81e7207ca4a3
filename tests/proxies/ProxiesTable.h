// The generated interfaces of the catalogue as data: how to make a client stub, and for every
// member its call through the typed stub with the coders of its argument and result.
#pragma once

#include <cstddef>
#include <cstdint>

#include "xrpc/XRPC_Client.h"
#include "xrpc/XRPC_Def.h"
#include "xrpc/XRPC_Interface.h"
#include "xrpc/XRPC_XDR.h"

namespace proxies_test {

enum class Value_Kind { none, scalar, text, record };

struct Value_Type {
  Value_Kind kind;
  const XRPC_Type_Desc* desc;
  xdrproc_t proc;
  std::size_t size;
};

struct Member_Entry {
  const char* name;
  unsigned number;
  bool oneway;
  std::uint32_t call_id;
  Value_Type arg, result;
  // Calls the member on a stub made by the interface's `make`; `arg` and `result` point at
  // values of the member's types (a text is a char*).
  void (*call)(XRPC_Interface* stub, void* arg, void* result);
};

struct Interface_Entry {
  const char* name;
  std::uint32_t module, id, hash;
  int app;            // the application whose channel carries it, or -1
  std::uint16_t port;  // else the direct port
  XRPC_Interface* (*make)(XRPC_Client_Connection* connection);
  const Member_Entry* members;
  std::size_t count;
};

extern const Interface_Entry kInterfaces[];
extern const std::size_t kInterfaceCount;

}  // namespace proxies_test
