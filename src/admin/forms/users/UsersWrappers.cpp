// UI-test wrappers of the users window and its dialogs, registered at start-up.
#include "core/ServerRecords.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "forms/users/UserDialogs.h"
#include "forms/users/UsersForm.h"
#include "grid/VedavoGrid.h"
#include "utc/UTCWrapper.h"

namespace {

// Users: commands press the actions and buttons; "QuickFilter" sets the filter; a table find
// selects the user row by a column's caption and text; "Total" reads the shown row count.
class TUTCUsersWrapper : public TUTCFormWrapper {
public:
  using TUTCFormWrapper::TUTCFormWrapper;
  TfrmUsers* Form() const { return qobject_cast<TfrmUsers*>(FForm.data()); }
  int UTCCommand() override {
    TfrmUsers* f = Form();
    if (!f) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("Delete")) return SimpleAction(f->aDeleteUser);
    if (c == QLatin1String("Reset")) return ModalAction(f->aResetUser, QStringLiteral("TUserResetForm"));
    if (c == QLatin1String("Apply")) return SimpleButton(f->btnApply);
    if (c == QLatin1String("Close")) return SimpleButton(f->btnClose);
    return TUTCFormWrapper::UTCCommand();
  }
  bool UTCSet() override {
    TfrmUsers* f = Form();
    if (!f) return false;
    if (CmdName() == QLatin1String("QuickFilter")) return SetText(f->edQuickFilter, P2());
    return false;
  }
  QString UTCGet() override {
    TfrmUsers* f = Form();
    if (!f) return QString();
    if (CmdName() == QLatin1String("Total")) return QString::number(f->EditedVelmUsers() ? f->EditedVelmUsers()->VisibleCount() : 0);
    if (CmdName() == QLatin1String("ApplyEnabled")) return f->btnApply->isEnabled() ? QStringLiteral("1") : QStringLiteral("0");
    return QString();
  }
  bool UTCTableFind() override {
    TfrmUsers* f = Form();
    if (!f || CmdName() != QLatin1String("Users")) return false;
    QStringList captions{QString()};
    captions << f->ExportCaptions();
    return DoPvTableFind(f->pvgUsers, captions);
  }
};

class TUTCUserResetWrapper : public TUTCFormWrapper {
public:
  using TUTCFormWrapper::TUTCFormWrapper;
  TUserResetForm* Form() const { return qobject_cast<TUserResetForm*>(FForm.data()); }
  int UTCCommand() override {
    TUserResetForm* f = Form();
    if (!f) return -1;
    if (CmdName() == QLatin1String("Reset")) return SimpleButton(f->btnReset);
    if (CmdName() == QLatin1String("Cancel")) return SimpleButton(f->btnCancel);
    return -1;
  }
  bool UTCSet() override {
    TUserResetForm* f = Form();
    return f && !UTCSetChildControl(f, CmdName(), P2());
  }
};

const bool kUsersWrappersRegistered = [] {
  RegisterFormWrapper(&TfrmUsers::staticMetaObject, [](QWidget* c) -> TUTCFormWrapper* { return new TUTCUsersWrapper(c); });
  RegisterFormWrapper(&TUserResetForm::staticMetaObject,
                      [](QWidget* c) -> TUTCFormWrapper* { return new TUTCUserResetWrapper(c); });
  return true;
}();

}  // namespace
