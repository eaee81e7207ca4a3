#include "forms/callrules/CallRuleWrappers.h"

#include "forms/callrules/AccountCodesForm.h"
#include "forms/callrules/CallRuleDialogs.h"
#include "utc/UTCWrapper.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

template <class T>
T* child(QWidget* form, const char* name) {
  return form ? form->findChild<T*>(QLatin1String(name)) : nullptr;
}

// "Enter value": OK and the value.
class TUTCRulesTimeoutWrapper : public TUTCFormWrapper {
public:
  using TUTCFormWrapper::TUTCFormWrapper;
  int UTCCommand() override {
    if (CmdName() == QLatin1String("OK")) return SimpleButton(child<QPushButton>(FForm, "btOk"));
    return TUTCFormWrapper::UTCCommand();
  }
  bool UTCSet() override {
    if (CmdName() == QLatin1String("Timeout")) return SetText(child<QLineEdit>(FForm, "edValue"), P2());
    return TUTCFormWrapper::UTCSet();
  }
};

// "Call Handling Action".
class TUTCRuleActionWrapper : public TUTCFormWrapper {
public:
  using TUTCFormWrapper::TUTCFormWrapper;
  int UTCCommand() override {
    const QString n = CmdName();
    if (n == QLatin1String("OK")) return SimpleButton(child<QPushButton>(FForm, "btOk"));
    if (n == QLatin1String("Cancel")) return SimpleButton(child<QPushButton>(FForm, "btCancel"));
    if (n == QLatin1String("PlayGreeting")) return -1;  // the dialog plays no greeting
    const struct {
      const char* command;
      const char* radio;
    } radios[] = {{"ForwardTo", "rbForwardTo"}, {"ForwardToVM", "rbForwardToVM"}, {"Reject", "rbReject"}, {"FindMe", "rbFindMe"}};
    for (const auto& r : radios)
      if (n == QLatin1String(r.command)) return SelectRadioButton(child<QRadioButton>(FForm, r.radio));
    return TUTCFormWrapper::UTCCommand();
  }
  bool UTCSet() override {
    const QString n = CmdName();
    if (n == QLatin1String("Greeting")) return false;
    if (n == QLatin1String("Forward")) return SetText(child<QLineEdit>(FForm, "edDestination"), P2());
    if (n == QLatin1String("ForwardToVMGreeting")) {
      auto* combo = child<QComboBox>(FForm, "cbVMForward");
      if (!combo) return false;
      const int at = combo->findText(P2());
      if (at >= 0) combo->setCurrentIndex(at);
      else if (combo->isEditable()) combo->setEditText(P2());
      Q_EMIT combo->activated(combo->currentIndex());
      return true;
    }
    return TUTCFormWrapper::UTCSet();
  }
};

// "Account Codes": the code grid and its buttons.
class TUTC_AccountCodesWrapper : public TUTCFormWrapper {
public:
  using TUTCFormWrapper::TUTCFormWrapper;
  int UTCCommand() override {
    const QString n = CmdName();
    auto* form = qobject_cast<TfrmAccountCodes*>(FForm.data());
    if (n == QLatin1String("OK")) return SimpleButton(child<QPushButton>(FForm, "btOK"));
    if (n == QLatin1String("Cancel")) return SimpleButton(child<QPushButton>(FForm, "btCancel"));
    if (n == QLatin1String("Delete")) return SimpleButton(child<QPushButton>(FForm, "btDelete"));
    if (n == QLatin1String("Modify")) return SimpleButton(child<QPushButton>(FForm, "btModify"));
    if (n == QLatin1String("Add") && form) {
      SimpleButton(child<QPushButton>(FForm, "btAdd"));
      // The last data row becomes current even when nothing was added.
      if (form->Grid()->DataRowCount() > 0) form->Grid()->SetSelectionAndCurrentCell(1, form->Grid()->DataRowCount() - 1);
      return 0;
    }
    return TUTCFormWrapper::UTCCommand();
  }
  bool UTCTableFind() override {
    auto* form = qobject_cast<TfrmAccountCodes*>(FForm.data());
    return form && DoPvTableFind(form->Grid(), Columns());
  }
  bool UTCTableSet() override {
    auto* form = qobject_cast<TfrmAccountCodes*>(FForm.data());
    if (!form) return false;
    const int col = int(Columns().indexOf(P2()));
    const int row = form->Grid()->DataRow();
    if (col < 0 || row < 0) return false;
    form->Grid()->CancelEdit();
    form->Grid()->SetSelectionAndCurrentCell(col, row);
    PvGridSafeSetText(form->Grid(), col, row, P3());
    return true;
  }

private:
  static QStringList Columns() { return {QStringLiteral("Warn"), QStringLiteral("Name"), QStringLiteral("Code")}; }
};

template <class W>
TUTCFormWrapper* make(QWidget* control) {
  return new W(control);
}

const bool kRegistered = [] {
  RegisterCallRuleWrappers();
  return true;
}();

}  // namespace

void RegisterCallRuleWrappers() {
  RegisterFormWrapper(&TfrmCallRuleInputbox::staticMetaObject, &make<TUTCRulesTimeoutWrapper>);
  RegisterFormWrapper(&TfrmCallRuleAction::staticMetaObject, &make<TUTCRuleActionWrapper>);
  RegisterFormWrapper(&TfrmAccountCodes::staticMetaObject, &make<TUTC_AccountCodesWrapper>);
}
