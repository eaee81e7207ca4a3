/*
 * Answers module layout queries and analog line calibration requests for a simulated system. The
 * layout is one record in the system store with a computed default, and the module descriptions
 * are derived from it on every call. Calibration tasks are kept by the store, which hands out
 * their ids; the measured results are fixed figures plus a register setting worked out from the
 * id, so a test can predict them.
 */
#include "sim/Sim_Pstn.h"

#include <cstdio>
#include <cstring>

#include "sim/Sim_Model.h"
#include "sim/Sim_System_Store.h"
#include "xrpc/XRPC_Error.h"

namespace {

constexpr const char* kLayoutKey = "pstn_layout";

template <class T>
XRPC_Interface* make(XRPC_Server_Context*) {
  return new T;
}

class Pstn_Servant : public IPC_PSTN_resource::PSTN_resource_servant {
 public:
  void GetPstnSystem(t_pstn_system* r) override { sim_pstn_layout(sim_system_store(), r); }
  void PstnSystemQuery3(t_pstn_system* r) override { sim_pstn_layout(sim_system_store(), r); }
  void GetModulesInfo(t_module_info_list* r) override {
    // sim_pstn_layout clears the structure before filling it, so it needs no initial value.
    t_pstn_system layout;
    sim_pstn_layout(sim_system_store(), &layout);
    for (int j = 0; j < 16; ++j) {
      t_module_info& m = r->info[j];
      m.type = layout.modules[j];
      m.slot_id = j;
      // An empty slot still reports its type and slot number, but gets no texts.
      if (m.type == PSTN_NONE) continue;
      char serial[32];
      // Slot and type make the serial number: slot 1 with type 7 gives "SIM010007", so it stays
      // the same between calls while the layout does.
      std::snprintf(serial, sizeof serial, "SIM%02d%04d", j, int(m.type));
      const char* name = E2S_t_pstn_board(m.type);
      m.revision = XRPC_Strdup("1.0");
      m.board = XRPC_Strdup(name ? name : "");
      m.serial_number = XRPC_Strdup(serial);
      m.hw_revision = XRPC_Strdup("A");
      m.date = XRPC_Strdup("2026-01-01");
      m.assembly = XRPC_Strdup("velmsim");
    }
  }
  void release() override { delete this; }
};

// Echo and gain calibrations: a request finishes at once unless a test holds its progress.
class Calibration_Servant : public IPC_Phone::Calibration_servant {
 public:
  xrpc_int32_t RequestEchoRetAdj(IPC_Phone::TCalibrTask* task) override {
    // The first argument tells echo tasks, 1, from gain tasks, 2, and the second is the progress
    // value that means done for that kind.
    return sim_system_store().add_calibration(1, IPC_Phone::ERA_DONE, task_of(task));
  }
  xrpc_int32_t RequestGainsAdj(IPC_Phone::TCalibrTask* task) override {
    return sim_system_store().add_calibration(2, IPC_Phone::RXGA_DONE, task_of(task));
  }
  void StopCalibration(IPC_Phone::TCalibrList* list) override {
    Sim_System_Store& s = sim_system_store();
    for (std::uint32_t i = 0; i < list->clbr_rqsts.len; ++i) s.stop_calibration(list->clbr_rqsts.val[i]);
  }
  IPC_Phone::TCalibrProgr GetCalibrProgress(xrpc_int32_t id) override {
    std::optional<std::int32_t> p = sim_system_store().calibration_progress(id);
    // An id the store does not know is reported as an error state, not as a task still running.
    return static_cast<IPC_Phone::TCalibrProgr>(p ? *p : IPC_Phone::CLBR_ERR);
  }
  void GetEchoRetAdjRes(xrpc_int32_t id, IPC_Phone::TERAResult* r) override {
    if (!sim_system_store().calibration_progress(id)) return;  // unknown: nothing found
    one_setting(r->regs_set, id);
    r->EchoLevels[IPC_Phone::C_FREQ_350] = -31;
    r->EchoLevels[IPC_Phone::C_FREQ_1810] = -27;
    r->EchoLevels[IPC_Phone::C_FREQ_3100] = -24;
  }
  void GetGainsAdjRes(xrpc_int32_t id, IPC_Phone::TGAResult* r) override {
    if (!sim_system_store().calibration_progress(id)) return;
    one_setting(r->regs_set, id);
    for (int f = 0; f < 3; ++f) {
      // Gives -9, -8 and -7 before the adjustment and -1 after it.
      r->Rx.GLBefore[f] = -9 + f;
      r->Rx.GLAfter[f] = -1;
    }
    r->Rx.gain = 6;  // what the simulated line needs
  }
  void release() override { delete this; }

 private:
  static Sim_System_Store::Calibration_Task task_of(const IPC_Phone::TCalibrTask* task) {
    Sim_System_Store::Calibration_Task t;
    // A missing task is registered with the default values.
    if (!task) return t;
    t.port = task->pstn._Chan;
    t.group = task->pstn._InterfaceID;
    t.rx_gain = task->RxGain;
    t.tx_gain = task->TxGain;
    t.phone = task->phone_no ? task->phone_no : "";
    return t;
  }
  template <class A>
  static void one_setting(A& regs, std::int32_t id) {
    regs.len = 1;
    regs.val = static_cast<TRegSetting*>(XRPC_Alloc(sizeof(TRegSetting)));
    std::memset(static_cast<void*>(regs.val), 0, sizeof(TRegSetting));
    // The id picks one of registers 40 to 47 and its low seven bits are the value: id 200 gives
    // register 40 with value 72.
    regs.val[0].reg_no = 40 + id % 8;
    regs.val[0].val_len = 1;
    regs.val[0].data[0] = static_cast<char>(id & 0x7F);
  }
};

}  // namespace

void sim_pstn_layout(Sim_System_Store& store, t_pstn_system* out) {
  std::memset(static_cast<void*>(out), 0, sizeof *out);
  // A stored layout is returned as it was set, with its own system type. The default below is
  // worked out anew on each call and not stored, so it follows a change of the model's type.
  if (store.record(kLayoutKey, xdr_t_pstn_system, out)) return;
  out->system_type = static_cast<t_system_type>(store.model()->system_type.load());
  out->n_modules = 2;
  out->modules[0] = PSTN_PCM_HERON;
  out->modules[1] = PSTN_FXO_HERON;
}

void sim_pstn_set_layout(Sim_System_Store& store, const t_pstn_system& layout) {
  store.set_record(kLayoutKey, xdr_t_pstn_system, &layout);
}

IPC_PSTN_resource::PSTN_resource_Module_factories sim_pstn_factories() {
  // Starting from the default factories keeps the module's other interfaces as they are.
  auto f = IPC_PSTN_resource::PSTN_resource_Module_default_factories();
  f.PSTN_resource = make<Pstn_Servant>;
  return f;
}

IPC_Phone::Phone_Module_factories sim_calibration_factories() {
  auto f = IPC_Phone::Phone_Module_default_factories();
  f.Calibration = make<Calibration_Servant>;
  return f;
}
