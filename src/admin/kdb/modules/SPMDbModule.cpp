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

// The eighteen tables: name stem, in table-id order.
#define SPM_FOR_EACH_TABLE(X)                                                                    \
  X(Statistics) X(FwService) X(FwRule) X(FwChain) X(FwIfaceConfig) X(FwIface) X(ITTable) X(ITUpdate) \
  X(Node) X(NodeInfo) X(Service) X(Protocol) X(Iface) X(Network) X(HostGroup) X(Host) X(XBound) X(Intrusion)

namespace {

const int kSPMModuleTableVars[kSPMTableCount] = {
    -1,
    ::inst_SPMDb_TStatistics_changes_, ::inst_SPMDb_TFwService_changes_, ::inst_SPMDb_TFwRule_changes_,
    ::inst_SPMDb_TFwChain_changes_, ::inst_SPMDb_TFwIfaceConfig_changes_, ::inst_SPMDb_TFwIface_changes_,
    ::inst_SPMDb_TITTable_changes_, ::inst_SPMDb_TITUpdate_changes_, ::inst_SPMDb_TNode_changes_,
    ::inst_SPMDb_TNodeInfo_changes_, ::inst_SPMDb_TService_changes_, ::inst_SPMDb_TProtocol_changes_,
    ::inst_SPMDb_TIface_changes_, ::inst_SPMDb_TNetwork_changes_, ::inst_SPMDb_THostGroup_changes_,
    ::inst_SPMDb_THost_changes_, ::inst_SPMDb_TXBound_changes_, ::inst_SPMDb_TIntrusion_changes_,
};

const int kSPMModuleStructureVars[kSPMStructureCount] = {
    -1, var_SPMDbInfoEx, var_SPMConfig, var_IDSConfig, var_FwServicesFileInfo, var_IPTablesFileInfo,
    var_SPMTreeFileInfo, var_IDSFileInfo, var_SPMStatFileInfo,
};

TSPMTableId spm_module_table_of_var(int var) {
  for (int i = 1; i < kSPMTableCount; ++i)
    if (kSPMModuleTableVars[i] == var) return TSPMTableId(i);
  return TSPMTableId::spmtiNil;
}

}  // namespace

int SPMTableVar(TSPMTableId id) { return kSPMModuleTableVars[int(id)]; }
int SPMStructureVar(TSPMStructureId id) { return kSPMModuleStructureVars[int(id)]; }


void TSPMDbModuleEx::InitSingleton() {
  TSPMDbModule::InitSingleton();
  // Queued policy variables are sent as they are, without comparing them with the mirror first.
  FOptions = {};
#define SPM_MAKE_TABLE(N) FTables[std::size_t(TSPMTableId::spmti##N)] = std::make_unique<T##N>(nullptr);
  SPM_FOR_EACH_TABLE(SPM_MAKE_TABLE)
#undef SPM_MAKE_TABLE
}

void TSPMDbModuleEx::DoneSingleton() {
  for (auto& t : FTables) t.reset();
  TSPMDbModule::DoneSingleton();
}

TKDBTable* TSPMDbModuleEx::Table(TSPMTableId id) const { return FTables[std::size_t(id)].get(); }

void TSPMDbModuleEx::LoadTable(TSPMTableId id) {
  ++FLoads[std::size_t(id)];
  switch (id) {
#define SPM_LOAD_TABLE(N)                                                      \
  case TSPMTableId::spmti##N: {                                                \
    ::SPMDb_T##N##_changes_ wire;                                              \
    ::SPMDb_T##N##_changes__Construct(&wire);                                  \
    struct Release {                                                           \
      ::SPMDb_T##N##_changes_& w;                                              \
      ~Release() { ::SPMDb_T##N##_changes__Free(&w); }                         \
    } release{wire};                                                           \
    KDB_SPMDbGet_T##N(&wire);                                                  \
    static_cast<T##N*>(FTables[std::size_t(id)].get())->GetFromEnvelope(wire); \
    break;                                                                     \
  }
    SPM_FOR_EACH_TABLE(SPM_LOAD_TABLE)
#undef SPM_LOAD_TABLE
    default:
      break;
  }
}

void TSPMDbModuleEx::ReadVariable(int var) {
  const TSPMTableId t = spm_module_table_of_var(var);
  if (t != TSPMTableId::spmtiNil) LoadTable(t);
  else Reload(std::size_t(var));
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

// Another system: nothing of the previous one stays, not even when a read fails.
void TSPMDbModuleEx::ReloadAnew() {
  for (auto& t : FTables)
    if (t) t->Clear();
  TSPMDbModule::ReloadAnew();
}

void TSPMDbModuleEx::QueueForUpdate(const ::TransactionDescription& transaction, const std::vector<TKDBObject*>& objects) {
  std::array<::SPMDb_Update_Arg, VarCount> args;
  std::memset(static_cast<void*>(args.data()), 0, sizeof args);
  ::SPMDb_Update_ArgList list;
  std::memset(static_cast<void*>(&list), 0, sizeof list);
  list.list.val = args.data();
  list.transaction_ = transaction;
  // Table change lists are released here, structure envelopes by DisposeArglist.
  struct Dispose {
    ::SPMDb_Update_ArgList& l;
    ~Dispose() {
      for (std::uint32_t i = 0; i < l.list.len; ++i) {
        ::SPMDb_Update_Arg& a = l.list.val[i];
        switch (a.varID) {
#define SPM_FREE_TABLE(N) \
  case ::inst_SPMDb_T##N##_changes_: T##N##TableEditor::FreeEnvelope(a.SPMDb_T##N##_changes__val); break;
          SPM_FOR_EACH_TABLE(SPM_FREE_TABLE)
#undef SPM_FREE_TABLE
          default:
            break;
        }
      }
      DisposeArglist(l);
    }
  } dispose{list};
  // A variable is flagged as soon as it is in the list: after a refusal or a failed update
  // it is still read again.
  for (TKDBObject* obj : objects) {
    if (auto* editor = dynamic_cast<TKDBTableEditor*>(obj)) {
      TSPMTableId id = TSPMTableId::spmtiNil;
      for (int i = 1; i < kSPMTableCount; ++i)
        if (&editor->OwnerTable() == FTables[std::size_t(i)].get()) id = TSPMTableId(i);
      if (id == TSPMTableId::spmtiNil) throw EKDBNotAVariable(QStringLiteral("SPMDb"));
      const auto inst = ::SPMDb_Instances(kSPMModuleTableVars[int(id)]);
      CheckArglist(list, inst);
      ::SPMDb_Update_Arg& arg = args[list.list.len++];
      arg.varID = inst;
      switch (id) {
#define SPM_PUT_TABLE(N)                                                                          \
  case TSPMTableId::spmti##N:                                                                     \
    static_cast<T##N##TableEditor*>(editor)->PutToEnvelope(arg.SPMDb_T##N##_changes__val);        \
    break;
        SPM_FOR_EACH_TABLE(SPM_PUT_TABLE)
#undef SPM_PUT_TABLE
        default:
          break;
      }
      FUpdated[std::size_t(inst)] = true;
      continue;
    }
    const ::SPMDb_Instances id = GetVariableID(obj);
    CheckArglist(list, id);
    ::SPMDb_Update_Arg& arg = args[list.list.len++];
    arg.varID = id;
    Holder(int(id))->CopyToUpdate(arg, obj);
    FUpdated[std::size_t(id)] = true;
  }
  if (list.list.len > 0) KDB_SPMDbUpdate(&list);
}

TSPMDbModuleEx& SPMDbModule() { return TSingleton::Instance<TSPMDbModuleEx>(); }

void RegisterSPMDbModule() {
  static std::once_flag once;
  std::call_once(once, [] { TKDBModulesList::Get().RegisterModule<TSPMDbModuleEx>(); });
}

}  // namespace KDB_SPMDb
