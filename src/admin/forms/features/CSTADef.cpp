/*
 * Edits the CSTA accounts on a private copy of the stored settings. Load must come first: without
 * a copy the count is 0, and adding, renaming and applying are refused. The editing methods change
 * the copy alone, Changed compares it with the store, and Apply sends it there in one transaction.
 */
#include "CSTADef.h"

#include "core/DBMgrConnection.h"
#include "core/DllErrors.h"
#include "core/VelmExceptions.h"
#include "kdb/modules/GlobalSettings.h"


// Constructor and destructor stand here because the header only forward-declares the type that
// FCopy owns.
TCSTAAccountsEditor::TCSTAAccountsEditor() = default;
TCSTAAccountsEditor::~TCSTAAccountsEditor() = default;

void TCSTAAccountsEditor::Load() { FCopy.reset(KDB_Settings::SettingsModule().Clone_csta_accounts()); }

// Without a copy there is nothing to store, so the answer is false. A copy with no stored
// counterpart counts as changed.
bool TCSTAAccountsEditor::Changed() const {
  const KDB_Settings::TCSTServerAccounts* stored = KDB_Settings::SettingsModule().csta_accounts();
  if (!FCopy) return false;
  return !stored || !FCopy->Equals(*stored);
}

int TCSTAAccountsEditor::Count() const { return FCopy ? FCopy->account->Count() : 0; }

// Gives null for an index out of range, which the editing methods use as their check. The account
// belongs to the copy, so the pointer must not be kept across Load or Remove.
KDB_Settings::TCSTAAccount* TCSTAAccountsEditor::Account(int index) const {
  return index >= 0 && index < Count() ? FCopy->account->GetItem(index) : nullptr;
}

QString TCSTAAccountsEditor::AddError() const {
  if (Count() >= kMaxCSTAAccounts)
    return QStringLiteral("You have exceeded the maximum number of accounts. (%1)").arg(kMaxCSTAAccounts);
  return QString();
}

// The name is cut before comparing because it is stored cut: two names that differ only after
// character 64 would end up the same.
QString TCSTAAccountsEditor::NameError(const QString& name) const {
  const QString cut = name.left(kCSTANameLen);
  for (int i = 0; i < Count(); ++i)
    if (Account(i)->name == cut) return QStringLiteral("Account name already exitsts.\r\nPlease, try another one.");
  return QString();
}

int TCSTAAccountsEditor::Add(const QString& name) {
  if (!FCopy || name.isEmpty() || !AddError().isEmpty() || !NameError(name).isEmpty()) return -1;
  auto a = std::make_unique<KDB_Settings::TCSTAAccount>(FCopy.get());
  a->name = name.left(kCSTANameLen);
  const int index = FCopy->account->Add(a.get());
  // The list owns the account once it has accepted it. When Add returns a negative index, the
  // unique_ptr keeps it and deletes it on return.
  if (index >= 0) a.release();
  return index;
}

bool TCSTAAccountsEditor::Rename(int index, const QString& name) {
  KDB_Settings::TCSTAAccount* a = Account(index);
  if (!a || name.isEmpty() || !NameError(name).isEmpty()) return false;
  a->name = name.left(kCSTANameLen);
  return true;
}

void TCSTAAccountsEditor::Remove(int index) {
  if (Account(index)) FCopy->account->Delete(index);
}

// Texts are cut to 256 and 64 characters without a message; an index out of range changes nothing.
void TCSTAAccountsEditor::SetDetails(int index, const QString& password, const QString& profileName, bool unrestricted,
                                     bool automaticRecording, bool onDemand, bool onDemand3rdParty) {
  KDB_Settings::TCSTAAccount* a = Account(index);
  if (!a) return;
  a->password = password.left(256);
  a->call_restriction_profile_name = profileName.left(64);
  a->unrestricted_access = unrestricted;
  a->automatic_call_recording = automaticRecording;
  a->on_demand_recording = onDemand;
  a->on_demand_3rd_party = onDemand3rdParty;
}

bool TCSTAAccountsEditor::Apply() {
  if (!FCopy) return false;
  try {
    TransactionDescription t = StartTransaction();
    try {
      KDB_Settings::SettingsModule().QueueForUpdate(t, {FCopy.get()});
    } catch (const EVelmDllException&) {
      // Gives up the open transaction, then lets the outer catch show the error and return false.
      // The copy keeps its edits, so Apply can be tried again.
      AbandonTransaction();
      throw;
    }
    CommitTransaction();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
    return false;
  }
  return true;
}
