/*
 * Holds the steps PSTN windows share around applying and reloading. Save confirms a restart where
 * one is needed, queues the changes and commits them outside a wizard. The other functions
 * recognise an outside change and reload after it, and TLoadedPSTN keeps copies that show whether
 * the window has edits of its own.
 */
#include "PSTNApply.h"

#include "AdapterPSTN.h"
#include "core/DBMgrConnection.h"
#include "core/DllErrors.h"
#include "core/InternMessages.h"
#include "core/InitialWizardFrm.h"
#include "core/SystemController.h"
#include "core/VelmExceptions.h"
#include "grid/SmallDialogs.h"
#include "qtvcl/MessageBus.h"

#include <QStringList>

namespace PSTNApply {

void Save(TBaseWizardForm& form, TCommonPSTNAdapter& adapter, const QString& what, const TransactionDescription& transaction,
          const std::function<void(const TransactionDescription&)>& queue) {
  const bool restart = adapter.GetNeedRebootSystem() && !form.WizardMode() && !Is_Simulator();
  if (restart) {
    bool discarded = false;
    const QString target = adapter.NodeCount() > 0 ? QStringLiteral("system") : adapter.NameWithLocation(-1);
    if (!VelmGrid::IsRebootConfirmed(what, target, [&] { discarded = true; })) {
      // Nothing is sent: the transaction Apply started must not stay open to hold this
      // session's later changes.
      AbandonTransaction();
      if (discarded) form.InitLoad();
      return;
    }
  }
  try {
    queue(transaction);
    // An exception from queueing or committing ends up in the handler below, so no restart is
    // announced for changes that were not committed.
    if (!form.WizardMode()) CommitTransaction();
    if (restart) adapter.RebootingChangesSystems();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
}

bool IsExternalChange(const qtvcl::BusMessage& m, unsigned kdbKinds) {
  if (m.Msg != VELM_EXT_CHANGE_NOTIFICATION) return false;
  TExternalChangeDescr d;
  if (m.LParam)
    d = *reinterpret_cast<const TExternalChangeDescr*>(m.LParam);
  else if (m.WParam)
    d = GetExternalChangeTypeSet(reinterpret_cast<const TAdminUINotification*>(m.WParam));
  // One shared bit is enough.
  return (d.KDBChanges & kdbKinds) != 0;
}

void ReloadAfterExternalChange(bool edited, const QString& kind, const std::function<void()>& reload) {
  if (edited)
    ShowInfoDlg(QStringLiteral("%1 Configuration has been updated by other Administrator.\r\nThe changes you made will be lost.").arg(kind));
  reload();
}

TLoadedPSTN::TLoadedPSTN(std::function<TKDBObject*()> cloneStoredLocal) : FClone(std::move(cloneStoredLocal)) {}
TLoadedPSTN::~TLoadedPSTN() = default;

void TLoadedPSTN::Take() {
  // FClone returns a new object, which FLocal takes over while freeing the previous copy.
  FLocal.reset(FClone());
  FSlaves.reset(KDB_Circuits::CircuitsModule().Clone_slave_pstn());
}

bool TLoadedPSTN::Edited(const TCommonPSTNAdapter& adapter) const {
  // Before the first Take there are no copies to compare with, so the adapter's own comparison
  // decides. Afterwards a difference in either the local or the slave configuration counts as an
  // edit.
  if (!FLocal || !FSlaves) return !adapter.Equals();
  return !(adapter.KDBObjectByNodeId(-1)->Equals(*FLocal) && adapter.SlavePSTN()->Equals(*FSlaves));
}

}  // namespace PSTNApply
