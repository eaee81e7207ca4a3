// A table of values by key in an open state file: "<table> (key TEXT PRIMARY KEY, value BLOB)".
// Each call is one statement on the store's connection (opened serialised); a store holds its own
// lock around read-check-write sequences.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "sim/Sim_Sqlite.h"
#include "xrpc/XRPC_XDR.h"

class Sim_Values {
 public:
  // `label` starts the errors, e.g. "System store".
  Sim_Values(const Sim_Db& db, std::string table, std::string label);

  // Makes the table (once the database is open). Throws ESL_Exception.
  void create();

  std::optional<std::string> get(const std::string& key) const;
  void put(const std::string& key, const std::string& value);
  void erase(const std::string& key);
  // Every value by key.
  std::map<std::string, std::string> all() const;

  // A record in its XDR form; false (record untouched) when there is none.
  bool record(const std::string& key, xdrproc_t proc, void* out) const;
  void put_record(const std::string& key, xdrproc_t proc, const void* value);
  // A number as decimal text; `fallback` when missing, empty or not a number.
  std::int64_t number(const std::string& key, std::int64_t fallback) const;
  void put_number(const std::string& key, std::int64_t value) { put(key, std::to_string(value)); }

 private:
  [[noreturn]] void fail(const char* what) const;
  const Sim_Db& db_;
  std::string table_, label_;
};
