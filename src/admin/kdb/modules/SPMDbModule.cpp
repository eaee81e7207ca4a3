/*
 * Translates table and structure ids into the module's variable numbers and reloads variables
 * singly, as a set, or by their changed flags. The refresh methods here all end in ReadVariable,
 * which keeps the per-table counts in FLoads. RefreshAll and RefreshChanged also clear the
 * FUpdated flag of what they have read.
 */
#include "SPMDbModule.h"

#include <cstring>
#include <mutex>

// The library's module clients name fields after Qt's keywords.
#pragma push_macro("slots")
#pragma push_macro("signals")
#pragma push_macro("emit")
#undef slots
#undef signals
#undef emit
#include "uilib/KDB_Clients.h"
#pragma pop_macro("emit")
#pragma pop_macro("signals")
#pragma pop_macro("slots")

namespace KDB_SPMDb {

namespace {

// Indexed by the ordinal of TSPMTableId, so the entries must stay in the order of that
// enumeration. Slot 0 belongs to spmtiNil. A forgotten last entry would still compile and become
// 0, which the refresh loops treat as a real variable number.
const int kSPMModuleTableVars[kSPMTableCount] = {
    -1,
    ::inst_SPMDb_TStatistics_changes_, ::inst_SPMDb_TFwService_changes_, ::inst_SPMDb_TFwRule_changes_,
    ::inst_SPMDb_TFwChain_changes_, ::inst_SPMDb_TFwIfaceConfig_changes_, ::inst_SPMDb_TFwIface_changes_,
    ::inst_SPMDb_TITTable_changes_, ::inst_SPMDb_TITUpdate_changes_, ::inst_SPMDb_TNode_changes_,
    ::inst_SPMDb_TNodeInfo_changes_, ::inst_SPMDb_TService_changes_, ::inst_SPMDb_TProtocol_changes_,
    ::inst_SPMDb_TIface_changes_, ::inst_SPMDb_TNetwork_changes_, ::inst_SPMDb_THostGroup_changes_,
    ::inst_SPMDb_THost_changes_, ::inst_SPMDb_TXBound_changes_, ::inst_SPMDb_TIntrusion_changes_,
};

// Indexed by the ordinal of TSPMStructureId in the same way, with -1 for the nil id.
const int kSPMModuleStructureVars[kSPMStructureCount] = {
    -1, var_SPMDbInfoEx, var_SPMConfig, var_IDSConfig, var_FwServicesFileInfo, var_IPTablesFileInfo,
    var_SPMTreeFileInfo, var_IDSFileInfo, var_SPMStatFileInfo,
};

// The search starts at 1 to pass over the nil slot. A variable that is no table, such as
// var_SPMConfig, comes back as spmtiNil.
TSPMTableId spm_module_table_of_var(int var) {
  for (int i = 1; i < kSPMTableCount; ++i)
    if (kSPMModuleTableVars[i] == var) return TSPMTableId(i);
  return TSPMTableId::spmtiNil;
}

}  // namespace

int SPMTableVar(TSPMTableId id) { return kSPMModuleTableVars[int(id)]; }
int SPMStructureVar(TSPMStructureId id) { return kSPMModuleStructureVars[int(id)]; }


void TSPMDbModuleEx::InitSingleton() {
  // The inherited setup runs first, so the assignment to FOptions below has the last word.
  TSPMDbModule::InitSingleton();
  // Queued policy variables are sent as they are, without comparing them with the mirror first.
  FOptions = {};
}

TKDBTable* TSPMDbModuleEx::Table(TSPMTableId id) const {
  const int var = SPMTableVar(id);
  // The cast is to a reference, so a holder whose current object is not a table raises
  // std::bad_cast; null is returned for the nil id alone.
  return var < 0 ? nullptr : &dynamic_cast<TKDBTable&>(*Holder(var)->Current());
}

void TSPMDbModuleEx::ReadVariable(int var) {
  const TSPMTableId t = spm_module_table_of_var(var);
  // Counted ahead of Reload, so a read that throws is counted too.
  if (t != TSPMTableId::spmtiNil) ++FLoads[std::size_t(t)];
  Reload(std::size_t(var));
}

// Every variable in its number's order: a failed read leaves it and the later ones as they were.
void TSPMDbModuleEx::RefreshSet(TSPMDbVarSet vars) {
  for (int v = 0; v < VarCount; ++v)
    if (vars.Contains(v)) ReadVariable(v);
}

void TSPMDbModuleEx::RefreshVariable(int var) {
  TSPMDbVarSet s;
  s.Include(var);
  RefreshSet(s);
}

void TSPMDbModuleEx::RefreshAll() {
  for (int v = 0; v < VarCount; ++v) {
    ReadVariable(v);
    // Cleared after the read, so if ReadVariable throws, the flag stays as it was.
    FUpdated[std::size_t(v)] = false;
  }
}

void TSPMDbModuleEx::RefreshChanged() {
  for (int v = 0; v < VarCount; ++v)
    if (FUpdated[std::size_t(v)]) {
      ReadVariable(v);
      FUpdated[std::size_t(v)] = false;
    }
}

TSPMDbModuleEx& SPMDbModule() { return TSingleton::Instance<TSPMDbModuleEx>(); }

void RegisterSPMDbModule() {
  static std::once_flag once;
  std::call_once(once, [] { TKDBModulesList::Get().RegisterModule<TSPMDbModuleEx>(); });
}

}  // namespace KDB_SPMDb
