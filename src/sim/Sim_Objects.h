// A table of named objects in the state file: encoded records by kind and name, read back in the
// order they were first stored. The stores of the router, system management and monitor keep
// their state in such tables.
#pragma once

#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "xrpc/XRPC_Free.h"
#include "sim/Sim_Sqlite.h"

struct sqlite3;

class Sim_Objects {
 public:
  // Opens the file (its own connection) and makes the table `table`. Throws ESL_Exception.
  Sim_Objects(const std::string& path, const char* table);
  ~Sim_Objects();
  Sim_Objects(const Sim_Objects&) = delete;
  Sim_Objects& operator=(const Sim_Objects&) = delete;

  // Held by the caller around a read-check-write sequence.
  std::mutex& lock() { return lock_; }

  bool get(const std::string& kind, const std::string& name, std::string* value);
  // Replaces the value of an existing name in place (its order stays).
  void put(const std::string& kind, const std::string& name, const std::string& value);
  bool erase(const std::string& kind, const std::string& name);
  void erase_kind(const std::string& kind);
  std::vector<std::pair<std::string, std::string>> list(const std::string& kind);
  // Every object, ordered by kind and name: a snapshot to compare states with.
  std::string dump();

  // Records: the XDR form of `value` with routine `proc`; decoding fills zeroed storage.
  bool get_record(const std::string& kind, const std::string& name, xdrproc_t proc, void* value);
  void put_record(const std::string& kind, const std::string& name, xdrproc_t proc, void* value);

  // Runs `f` in one transaction: everything it stored, or nothing when it throws.
  template <class F>
  void transaction(F&& f) {
    exec("BEGIN IMMEDIATE");
    try {
      f();
    } catch (...) {
      exec("ROLLBACK");
      throw;
    }
    exec("COMMIT");
  }

 private:
  void exec(const char* sql);
  std::mutex lock_;
  Sim_Db db_;
  std::string table_;
};

// A decoded record that frees what it owns at scope end.
template <class T>
struct Sim_Owned {
  explicit Sim_Owned(xdrproc_t p) : proc(p) { std::memset(static_cast<void*>(&v), 0, sizeof v); }
  ~Sim_Owned() { XDR_Free_Safe(&v, proc); }
  Sim_Owned(const Sim_Owned&) = delete;
  Sim_Owned& operator=(const Sim_Owned&) = delete;
  T v;
  xdrproc_t proc;
};

// Zeroed storage for n reply elements, owned by the reply; null for none (a reply array holds
// a block only with elements).
template <class T>
T* sim_alloc_array(std::size_t n) {
  if (n == 0) return nullptr;
  void* p = XRPC_Alloc(sizeof(T) * n);
  std::memset(p, 0, sizeof(T) * n);
  return static_cast<T*>(p);
}
