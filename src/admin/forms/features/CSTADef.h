// The CSTA accounts of the system services on an editable copy of the settings' variable: add,
// rename, delete, the account's details, and storing the copy in one transaction.
#pragma once

#include <QString>

#include <memory>

namespace KDB_Settings {
class TCSTServerAccounts;
class TCSTAAccount;
}  // namespace KDB_Settings

inline constexpr int kMaxCSTAAccounts = 32;
inline constexpr int kCSTANameLen = 64;

class TCSTAAccountsEditor {
public:
  TCSTAAccountsEditor();
  ~TCSTAAccountsEditor();

  // A new copy of the stored accounts (the previous copy is dropped).
  void Load();
  bool Changed() const;
  int Count() const;
  KDB_Settings::TCSTAAccount* Account(int index) const;

  // The error of adding or renaming to this name ("" when it may be used); the name is cut to
  // its limit first.
  QString AddError() const;
  QString NameError(const QString& name) const;
  // Appends an account of that name (other fields empty); its index, or -1 when refused.
  int Add(const QString& name);
  bool Rename(int index, const QString& name);
  void Remove(int index);
  // The account's details as the window's controls hold them.
  void SetDetails(int index, const QString& password, const QString& profileName, bool unrestricted,
                  bool automaticRecording, bool onDemand, bool onDemand3rdParty);

  // Stores the copy in one transaction; false (the error shown) when the system refused it.
  bool Apply();

private:
  std::unique_ptr<KDB_Settings::TCSTServerAccounts> FCopy;
};
