// The main window's administrator password command.
#include "core/DBMgrConnection.h"
#include "core/MainForm.h"
#include "core/VelmExceptions.h"
#include "grid/SmallDialogs.h"

// Compares code units with the ASCII ranges instead of asking Qt whether they are letters, so an
// accented letter such as é is rejected although it is a letter. An empty password passes.
void CheckAdministratorPasswordCharacters(const QString& password) {
  for (const QChar ch : password) {
    const char16_t u = ch.unicode();
    const bool ok = (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
    if (!ok) throw VelmGrid::EPasswordError(QStringLiteral("Password can contain only letters and digits"));
  }
}

void ChangeAdministratorPassword(QWidget* owner) {
  VelmGrid::ShowChangePwdDlg(owner, QStringLiteral("Change Administrator Password"), 31,
                             [](const QString& newPassword, const QString& oldPassword) {
                               // Checked outside the try block, so its EPasswordError reaches the
                               // dialog unchanged.
                               CheckAdministratorPasswordCharacters(newPassword);
                               try {
                                 // The dialog hands over the new password first, while this call
                                 // takes the old one first.
                                 ChangeNetAdminPassword(oldPassword, newPassword);
                               } catch (const EVelmDllException& e) {
                                 // The system's reason, shown by the dialog, which stays open.
                                 throw VelmGrid::EPasswordError(e.Message());
                               }
                             });
}
