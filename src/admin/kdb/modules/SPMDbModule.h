// The security-policy module the program uses: besides the structures it holds the module's
// eighteen tables of rows, loads them with the structures and sends table editors' changes with
// the structures in one update.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "KDBMirror_SPMDb.h"

namespace KDB_SPMDb {

inline constexpr int kSPMTableCount = 19;      // spmtiNil .. spmtiIntrusion
inline constexpr int kSPMStructureCount = 9;   // spmsiNil .. spmsiSPMStatFileInfo

// The module variable of a table (its number in the module's instance order).
int SPMTableVar(TSPMTableId id);
// The module variable of a structure (-1 for none).
int SPMStructureVar(TSPMStructureId id);

// The module the program uses: besides the structures it holds the tables of rows, loads them
// with the structures and sends table editors' changes with the structures in one update.
class TSPMDbModuleEx : public TSPMDbModule {
public:
  static constexpr const char* KDBClassName = "TSPMDbModuleEx";
  // The module's table of an id (null for spmtiNil).
  TKDBTable* Table(TSPMTableId id) const;
  void RefreshAll() override;
  void RefreshChanged() override;
  void RefreshVariable(int var) override;
  void RefreshSet(TSPMDbVarSet vars);
  // Empties the tables and the structures, then reads everything (a login to another system).
  void ReloadAnew() override;
  // Sends edited structure copies and table editors as one update of the transaction; the
  // objects stay the caller's.
  void QueueForUpdate(const ::TransactionDescription& transaction, const std::vector<TKDBObject*>& objects);
  // Times each table was read from the system (tests, diagnostics).
  int TableLoads(TSPMTableId id) const { return FLoads[std::size_t(id)]; }

protected:
  TSPMDbModuleEx() = default;
  void InitSingleton() override;
  void DoneSingleton() override;

private:
  void LoadTable(TSPMTableId id);
  // A table through LoadTable, a structure through its holder.
  void ReadVariable(int var);
  std::array<std::unique_ptr<TKDBTable>, kSPMTableCount> FTables;
  std::array<int, kSPMTableCount> FLoads{};
};

// The module singleton (made, and fully loaded, on first use).
TSPMDbModuleEx& SPMDbModule();
void RegisterSPMDbModule();

}  // namespace KDB_SPMDb
