// What the PSTN interface windows share when they apply changes and hear of other administrators'.
#pragma once

#include <functional>
#include <memory>

class QString;
class TBaseWizardForm;
class TCommonPSTNAdapter;
class TKDBObject;
struct TransactionDescription;
namespace qtvcl {
struct BusMessage;
}

namespace PSTNApply {

// Queues the changes (`queue`) and commits them unless the form is a wizard page. A change that
// needs a restart (never in a wizard or on a simulator) is confirmed first under `what`: a refusal
// sends nothing and closes the transaction unsent, a discard reloads the form. Afterwards the systems still to restart are named.
void Save(TBaseWizardForm& form, TCommonPSTNAdapter& adapter, const QString& what, const TransactionDescription& transaction,
          const std::function<void(const TransactionDescription&)>& queue);

// Whether the bus message tells of another administrator's change to any of `kdbKinds`
// (bits of the configuration kinds).
bool IsExternalChange(const qtvcl::BusMessage& m, unsigned kdbKinds);

// Such a change reloads through `reload`; edits in progress are lost and the user is told so,
// naming `kind` ("FXO", "BRI", ...).
void ReloadAfterExternalChange(bool edited, const QString& kind, const std::function<void()>& reload);

// The stored configuration a window's adapter was last loaded from or committed as. When the window
// hears of another administrator's change the circuits module already holds it, so the window's
// own edits are told apart against this copy, not against the module.
class TLoadedPSTN {
public:
  // `cloneStoredLocal`: a new copy of the module's configuration of this system.
  explicit TLoadedPSTN(std::function<TKDBObject*()> cloneStoredLocal);
  ~TLoadedPSTN();
  // After a load or a commit, while the adapter equals what the module holds.
  void Take();
  bool Edited(const TCommonPSTNAdapter& adapter) const;

private:
  std::function<TKDBObject*()> FClone;
  std::unique_ptr<TKDBObject> FLocal;
  std::unique_ptr<TKDBObject> FSlaves;
};

}  // namespace PSTNApply
