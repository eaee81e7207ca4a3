// The security-policy module the program uses: the generated module of the eight structures and
// eighteen tables of rows, sending what it is given and counting the tables' reads.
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

// The module the program uses: the generated module with its policy variables sent as they are
// (no comparison first), each table's reads counted, and the tables reached by their ids.
class TSPMDbModuleEx : public TSPMDbModule {
public:
  static constexpr const char* KDBClassName = "TSPMDbModuleEx";
  // The module's table of an id (null for spmtiNil).
  TKDBTable* Table(TSPMTableId id) const;
  void RefreshAll() override;
  void RefreshChanged() override;
  void RefreshVariable(int var) override;
  void RefreshSet(TSPMDbVarSet vars);
  // Times each table was read from the system (tests, diagnostics).
  int TableLoads(TSPMTableId id) const { return FLoads[std::size_t(id)]; }

protected:
  TSPMDbModuleEx() = default;
  void InitSingleton() override;

private:
  // Through the variable's holder; a table's read is counted.
  void ReadVariable(int var);
  std::array<int, kSPMTableCount> FLoads{};
};

// The module singleton (made, and fully loaded, on first use).
TSPMDbModuleEx& SPMDbModule();
void RegisterSPMDbModule();

}  // namespace KDB_SPMDb
