// SQLite pieces velmsim's stores share: opening a state file, running plain statements, finalising
// prepared ones, and finding the store of the simulated system a call belongs to.
#pragma once

#include <map>
#include <mutex>
#include <vector>
#include <string>

struct sqlite3;
struct sqlite3_stmt;
class Sim_Model;

// An open database, closed (once its statements are finalised) when its owner goes.
class Sim_Db {
 public:
  Sim_Db() = default;
  Sim_Db(const Sim_Db&) = delete;
  Sim_Db& operator=(const Sim_Db&) = delete;
  ~Sim_Db() { reset(); }
  void reset(sqlite3* db = nullptr);
  operator sqlite3*() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

// Opens (creating) the file in serialised mode with a 5 s busy timeout, commits not waiting for
// the disk. Throws
// "Cannot open <what> '<path>': <reason>".
sqlite3* sim_sqlite_open(const std::string& path, const char* what);
// Runs statements without results. Throws "<What>: <reason>".
void sim_sqlite_exec(sqlite3* db, const char* sql, const char* what);

// A prepared statement, finalised at scope end.
struct Sim_Stmt {
  sqlite3_stmt* s = nullptr;
  Sim_Stmt() = default;
  Sim_Stmt(const Sim_Stmt&) = delete;
  Sim_Stmt& operator=(const Sim_Stmt&) = delete;
  ~Sim_Stmt();
};

// The one store of type T of each simulated system.
template <class T>
class Sim_Model_Registry {
 public:
  void add(Sim_Model* model, T* store) {
    std::lock_guard<std::mutex> g(lock_);
    stores_[model] = store;
  }
  // Only the registered store itself is removed (a newer one may have taken its place).
  void remove(Sim_Model* model, T* store) {
    std::lock_guard<std::mutex> g(lock_);
    auto it = stores_.find(model);
    if (it != stores_.end() && it->second == store) stores_.erase(it);
  }
  T* find(Sim_Model* model) {
    std::lock_guard<std::mutex> g(lock_);
    auto it = stores_.find(model);
    return it == stores_.end() ? nullptr : it->second;
  }
  // The first store (other than `except`) that satisfies `pred`, or null.
  template <class P>
  T* find_store_if(const T* except, P pred) {
    std::vector<T*> all;
    {
      std::lock_guard<std::mutex> g(lock_);
      for (auto& [model, store] : stores_)
        if (store != except) all.push_back(store);
    }
    for (T* store : all)
      if (pred(*store)) return store;
    return nullptr;
  }
  // The first store whose model satisfies `pred`, or null.
  template <class P>
  T* find_if(P pred) {
    std::lock_guard<std::mutex> g(lock_);
    for (auto& [model, store] : stores_)
      if (pred(*model)) return store;
    return nullptr;
  }

 private:
  std::mutex lock_;
  std::map<Sim_Model*, T*> stores_;
};
