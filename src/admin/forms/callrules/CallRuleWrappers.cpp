#include "forms/callrules/CallRuleWrappers.h"

#include "forms/callrules/AccountCodesForm.h"
#include "forms/callrules/CallRuleDialogs.h"
#include "forms/callrules/CallRulesForms.h"

#include <QAction>
#include <QCheckBox>
#include <QListWidget>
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


// Checks or unchecks an item of a check list by index (a number) or text; false when none.
bool CheckListItem(QListWidget* list, const QString& p2, bool check) {
  if (!list) return false;
  bool isNumber = false;
  int index = p2.toInt(&isNumber);
  if (!isNumber) {
    index = -1;
    for (int i = 0; i < list->count(); ++i)
      if (list->item(i)->text() == p2) index = i;
  }
  if (index < 0 || index >= list->count()) return false;
  list->setFocus();
  list->item(index)->setCheckState(check ? Qt::Checked : Qt::Unchecked);
  list->viewport()->update();
  return true;
}

// "User Preferences": the rule list of a user.
class TUTCCallRulesMotherWrapper : public TUTCFormWrapper {
public:
  using TUTCFormWrapper::TUTCFormWrapper;
  TfrmCallRules* Rules() const {
    auto* host = qobject_cast<TCallRulesMotherForm*>(FForm.data());
    return host ? host->CallRulesForm() : nullptr;
  }
  int UTCCommand() override {
    const QString n = CmdName();
    TfrmCallRules* rules = Rules();
    if (n == QLatin1String("OK")) return SimpleButton(child<QPushButton>(FForm, "btnOk"));
    if (n == QLatin1String("Cancel")) return SimpleButton(child<QPushButton>(FForm, "btnCancel"));
    if (!rules) return TUTCFormWrapper::UTCCommand();
    if (n == QLatin1String("New")) return ModalAction(rules->aNew, QStringLiteral("TfrmCallRulesEditor"));
    if (n == QLatin1String("Modify")) return ModalAction(rules->aEdit, QStringLiteral("TfrmCallRulesEditor"));
    if (n == QLatin1String("Delete")) return SimpleAction(rules->aDelete);
    if (n == QLatin1String("CheckRule") || n == QLatin1String("UncheckRule")) {
      const int row = RowOfPosition(rules, P2().toInt());
      if (row < 0) return -1;
      rules->Rules()->setFocus();
      rules->Rules()->item(row)->setCheckState(n == QLatin1String("CheckRule") ? Qt::Checked : Qt::Unchecked);
      rules->Rules()->viewport()->update();
      return 0;
    }
    return TUTCFormWrapper::UTCCommand();
  }
  QString UTCGet() override {
    if (CmdName() == QLatin1String("CountRules") && Rules()) return QString::number(RuleRows(Rules()));
    return TUTCFormWrapper::UTCGet();
  }
  bool UTCTableFind() override {
    TfrmCallRules* rules = Rules();
    if (!rules) return false;
    rules->Rules()->setFocus();
    const int row = RowOfPosition(rules, P3().toInt());
    if (row < 0) return false;
    rules->Rules()->setCurrentRow(row);
    return true;
  }

private:
  static int RuleRows(TfrmCallRules* rules) {
    int n = 0;
    for (int r = 0; r < rules->Rules()->count(); ++r) n += rules->RuleOfRow(r) ? 1 : 0;
    return n;
  }
  // The row of the rule at a position counted from 1 (separators not counted); -1 when none.
  static int RowOfPosition(TfrmCallRules* rules, int position) {
    for (int r = 0; r < rules->Rules()->count(); ++r)
      if (rules->RuleOfRow(r) && --position == 0) return r;
    return -1;
  }
};

// "Call Rule Editor": one rule, reaching into its elements.
class TUTCRulesEditorWrapper : public TUTCFormWrapper {
public:
  using TUTCFormWrapper::TUTCFormWrapper;
  TfrmCallRulesEditor* Editor() const { return qobject_cast<TfrmCallRulesEditor*>(FForm.data()); }
  int UTCCommand() override {
    const QString n = CmdName();
    TfrmCallRulesEditor* e = Editor();
    if (!e) return TUTCFormWrapper::UTCCommand();
    if (n == QLatin1String("OK")) return SimpleButton(child<QPushButton>(FForm, "btOk"));
    if (n == QLatin1String("Cancel")) return SimpleButton(child<QPushButton>(FForm, "btCancel"));
    if (n == QLatin1String("Action") || n == QLatin1String("AnswerTimeout")) {
      const bool action = n == QLatin1String("Action");
      if (!SetModalWaiter(action ? QStringLiteral("TfrmCallRuleAction") : QStringLiteral("TfrmCallRuleInputbox"), this))
        return -1;
      e->Description()->EditAction(action ? 0 : 1);
      return -1;
    }
    if (n == QLatin1String("FindMeAddMoreContatcts")) {
      e->Description()->EditAction(2);
      return 0;
    }
    if (n == QLatin1String("CheckEvent") || n == QLatin1String("UncheckEvent"))
      return CheckListItem(e->Events(), P2(), n == QLatin1String("CheckEvent")) ? 0 : -1;
    if (n == QLatin1String("UncheckCondition")) return CheckListItem(e->ConditionsList(), P2(), false) ? 0 : -1;
    if (n == QLatin1String("CheckCondition")) {
      if (!CheckListItem(e->ConditionsList(), P2(), true)) return -1;
      QListWidget* l = e->ConditionsList();
      bool isNumber = false;
      int index = P2().toInt(&isNumber);
      if (!isNumber)
        for (int i = 0; i < l->count(); ++i)
          if (l->item(i)->text() == P2()) index = i;
      TBaseRuleElement* c = e->ConditionList()->GetRule(l->item(index)->data(Qt::UserRole).toInt());
      if (auto* p = dynamic_cast<TPresenceRule*>(c)) {
        p->SetPresencesAsString(P3());
        p->FUndefined = false;
      } else if (auto* f = dynamic_cast<TCallFromRule*>(c)) {
        f->FListFrom = P3().split(QLatin1Char(','), Qt::SkipEmptyParts);
        f->FUndefined = false;
      } else {
        return -1;
      }
      c->UpdateTextSpotValues();
      e->Description()->UpdateDescription();
      return 0;
    }
    if (n == QLatin1String("CheckDisplayCallerId") || n == QLatin1String("UncheckDisplayCallerId"))
      return CheckBox(e->SendDIDBox(), n == QLatin1String("CheckDisplayCallerId"));
    return TUTCFormWrapper::UTCCommand();
  }
  bool UTCSet() override {
    const QString n = CmdName();
    TfrmCallRulesEditor* e = Editor();
    if (!e) return TUTCFormWrapper::UTCSet();
    if (n == QLatin1String("RuleName")) return SetText(e->NameEdit(), P2());
    TTryDestination* t = e->ConditionList()->GetLastActiveConditionByType<TTryDestination>();
    bool done = true;
    if (n == QLatin1String("FindMeDestination")) {
      if (t) t->SetContacts(P2());
    } else if (n == QLatin1String("FindMeTimeout")) {
      if (t) t->SetTimeout(quint16(P2().toInt()));
    } else if (n == QLatin1String("FindMeConnection")) {
      if (t) t->SetConfirmation(P2().toInt());
    } else {
      done = false;
    }
    if (!done) return TUTCFormWrapper::UTCSet();
    if (t) {
      t->FUndefined = false;
      e->Description()->UpdateDescription();
    }
    return t != nullptr;
  }
  QString UTCGet() override {
    const QString n = CmdName();
    TfrmCallRulesEditor* e = Editor();
    if (!e) return TUTCFormWrapper::UTCGet();
    if (n == QLatin1String("RuleName")) return e->NameEdit()->text();
    TTryDestination* t = e->ConditionList()->GetLastActiveConditionByType<TTryDestination>();
    if (n == QLatin1String("FindMeDestination")) return t ? t->FFormattedContacts : QString();
    if (n == QLatin1String("FindMeTimeout")) return t ? QString::number(t->FTimeout) : QString();
    if (n == QLatin1String("FindMeConnection")) return t ? QString::number(t->FConfirmation) : QString();
    return TUTCFormWrapper::UTCGet();
  }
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
  RegisterFormWrapper(&TCallRulesMotherForm::staticMetaObject, &make<TUTCCallRulesMotherWrapper>);
  RegisterFormWrapper(&TfrmCallRulesEditor::staticMetaObject, &make<TUTCRulesEditorWrapper>);
}
