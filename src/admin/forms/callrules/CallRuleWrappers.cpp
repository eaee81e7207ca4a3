/*
 * Drives the call-rule dialogs by named commands, so that a UI test can press, fill and read them
 * much as a user does. A wrapper takes the command name from CmdName() and arguments from P2() and
 * P3(), then reaches the controls by object name or through the form's accessors. Where a command
 * is carried out here, UTCCommand answers 0 for done and -1 for refused, the set and find methods
 * answer with a bool, and UTCGet with text. Unknown names are refused or passed to
 * TUTCFormWrapper, depending on the wrapper. RegisterCallRuleWrappers ties the wrapper classes to
 * the form classes during static initialization.
 */
#include "forms/callrules/CallRuleWrappers.h"

#include "forms/callrules/AccountCodesForm.h"
#include "forms/callrules/CallRuleDialogs.h"
#include "forms/callrules/CallRulesForms.h"
#include "forms/callrules/NotifyForms.h"

#include <utility>
#include <QTime>
#include <stdexcept>

#include <QAction>
#include <QCheckBox>
#include <QListWidget>
#include "utc/UTCWrapper.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Searches the whole child tree of the form for a control with this object name that is a T. A
// null form, an unknown name or a control of another type gives null, so a control renamed in a
// dialog has to be renamed here too.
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
    return -1;  // the form commands are not offered
  }
  // The text goes into the edit field as given, with no range check at this point, and the answer
  // is that of SetText.
  bool UTCSet() override {
    if (CmdName() == QLatin1String("Timeout")) return SetText(child<QLineEdit>(FForm, "edValue"), P2());
    return false;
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
    // These commands differ just in the radio button they select, so a table pairs them. A name
    // that matches no pair leaves the loop and goes to the base class.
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
    // Refused here, before the base class could take it up, while other unknown names do go there.
    if (n == QLatin1String("Greeting")) return false;
    if (n == QLatin1String("Forward")) return SetText(child<QLineEdit>(FForm, "edDestination"), P2());
    // The greeting item of that text is chosen as a user chooses it; true when the combo reads
    // it back.
    if (n == QLatin1String("ForwardToVMGreeting")) return SetText(child<QComboBox>(FForm, "cbVMForward"), P2());
    return TUTCFormWrapper::UTCSet();
  }
};

// "Account Codes": the code grid and its buttons.
class TUTC_AccountCodesWrapper : public TUTCFormWrapper {
public:
  using TUTCFormWrapper::TUTCFormWrapper;
  int UTCCommand() override {
    const QString n = CmdName();
    // Null when the form is of another class. The buttons are found by name without it, but Add
    // and the table methods need the grid.
    auto* form = qobject_cast<TfrmAccountCodes*>(FForm.data());
    if (n == QLatin1String("OK")) return SimpleButton(child<QPushButton>(FForm, "btOK"));
    if (n == QLatin1String("Cancel")) return SimpleButton(child<QPushButton>(FForm, "btCancel"));
    if (n == QLatin1String("Delete")) return SimpleButton(child<QPushButton>(FForm, "btDelete"));
    if (n == QLatin1String("Modify")) return SimpleButton(child<QPushButton>(FForm, "btModify"));
    // The result of the button press is dropped: with the right form the answer is 0. The cell
    // selected afterwards is in column 1, which is Name in Columns(). With another form the
    // command falls through to -1.
    if (n == QLatin1String("Add") && form) {
      SimpleButton(child<QPushButton>(FForm, "btAdd"));
      // The last data row becomes current even when nothing was added.
      if (form->Grid()->DataRowCount() > 0) form->Grid()->SetSelectionAndCurrentCell(1, form->Grid()->DataRowCount() - 1);
      return 0;
    }
    return -1;  // the form commands are not offered
  }
  bool UTCTableFind() override {
    auto* form = qobject_cast<TfrmAccountCodes*>(FForm.data());
    return form && DoPvTableFind(form->Grid(), Columns());
  }
  // Writes P3 into the column named by P2 on the grid's current data row, so the wanted row has to
  // be current before the call.
  bool UTCTableSet() override {
    auto* form = qobject_cast<TfrmAccountCodes*>(FForm.data());
    if (!form) return false;
    const int col = int(Columns().indexOf(P2()));
    const int row = form->Grid()->DataRow();
    // An unknown column name gives -1 from indexOf. Both tests come before the open edit is
    // cancelled, so a refused call leaves the grid as it was.
    if (col < 0 || row < 0) return false;
    form->Grid()->CancelEdit();
    // The column becomes current without the grid's current-cell event (unlike the general set).
    auto changed = std::exchange(form->Grid()->OnCurrentCellChanged, nullptr);
    form->Grid()->SetSelectionAndCurrentCell(col, row);
    // The handler is back before the text is written, so the write itself runs with the grid's
    // usual event in place.
    form->Grid()->OnCurrentCellChanged = std::move(changed);
    // Written also when the cell already shows the text, as the user's edit is.
    PvGridSetText(form->Grid(), col, row, P3());
    return true;
  }

private:
  // The position in this list is used as the grid's column number: Warn is 0, Name 1 and Code 2.
  // The order therefore has to follow the grid.
  static QStringList Columns() { return {QStringLiteral("Warn"), QStringLiteral("Name"), QStringLiteral("Code")}; }
};


// Checks or unchecks an item of a check list by index (a number) or text; false when none.
bool CheckListItem(QListWidget* list, const QString& p2, bool check) {
  if (!list) return false;
  bool isNumber = false;
  // A text that reads as a number is taken as an index counted from 0, even if an item bears that
  // number as its text. Other texts are compared exactly, and of several equal items the last one
  // wins, because the loop does not stop at a match.
  int index = p2.toInt(&isNumber);
  if (!isNumber) {
    index = -1;
    for (int i = 0; i < list->count(); ++i)
      if (list->item(i)->text() == p2) index = i;
  }
  // Catches a text that was not found, a negative number and an index past the end: a list of 3
  // items accepts 0 to 2.
  if (index < 0 || index >= list->count()) return false;
  list->setFocus();
  // A changed state makes the list emit itemChanged, and through that signal the rule editor
  // passes the state on to its rule elements. Setting it from code also works on a disabled item,
  // which a user could not tick.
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
    // OK and Cancel come before the null test because they need the form's buttons and not the
    // rule list.
    if (n == QLatin1String("OK")) return SimpleButton(child<QPushButton>(FForm, "btnOk"));
    if (n == QLatin1String("Cancel")) return SimpleButton(child<QPushButton>(FForm, "btnCancel"));
    if (!rules) return -1;
    // The class name is that of the dialog the action opens: New and Edit in TfrmCallRules both
    // create a TfrmCallRulesEditor.
    if (n == QLatin1String("New")) return ModalAction(rules->aNew, QStringLiteral("TfrmCallRulesEditor"));
    if (n == QLatin1String("Modify")) return ModalAction(rules->aEdit, QStringLiteral("TfrmCallRulesEditor"));
    if (n == QLatin1String("Delete")) return SimpleAction(rules->aDelete);
    if (n == QLatin1String("CheckRule") || n == QLatin1String("UncheckRule")) {
      // P2 is a position counted from 1 over rule rows, which can differ from the list row once a
      // separator stands above.
      const int row = RowOfPosition(rules, P2().toInt());
      if (row < 0) return -1;
      rules->Rules()->setFocus();
      // The new state reaches the rule through itemChanged, where UpdateNumbersAndEnabled copies
      // it into FEnabled.
      rules->Rules()->item(row)->setCheckState(n == QLatin1String("CheckRule") ? Qt::Checked : Qt::Unchecked);
      rules->Rules()->viewport()->update();
      return 0;
    }
    return -1;  // the form commands are not offered
  }
  QString UTCGet() override {
    // Separators are left out, so the count is also the highest position that CheckRule and
    // UTCTableFind accept.
    if (CmdName() == QLatin1String("CountRules") && Rules()) return QString::number(RuleRows(Rules()));
    return TUTCFormWrapper::UTCGet();
  }
  bool UTCTableFind() override {
    TfrmCallRules* rules = Rules();
    if (!rules) return false;
    rules->Rules()->setFocus();
    const int row = RowOfPosition(rules, P3().toInt());
    if (row < 0) return false;
    // The row change makes the form show this rule's description and update its buttons, as after
    // a click on the row.
    rules->Rules()->setCurrentRow(row);
    return true;
  }

private:
  static int RuleRows(TfrmCallRules* rules) {
    int n = 0;
    // A separator row carries a null rule pointer, which is how RuleOfRow tells it from a rule.
    for (int r = 0; r < rules->Rules()->count(); ++r) n += rules->RuleOfRow(r) ? 1 : 0;
    return n;
  }
  // The row of the rule at a position counted from 1 (separators not counted); -1 when none.
  static int RowOfPosition(TfrmCallRules* rules, int position) {
    // The && makes the position count down on rule rows alone. With the rows rule, separator,
    // rule, position 2 drops to 1 at row 0, skips row 1 and reaches 0 at row 2. Position 0, which
    // toInt also gives for a text that is no number, goes straight below zero and finds nothing.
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
    // With another kind of form the base class handles the whole command, OK and Cancel included.
    if (!e) return TUTCFormWrapper::UTCCommand();
    if (n == QLatin1String("OK")) return SimpleButton(child<QPushButton>(FForm, "btOk"));
    if (n == QLatin1String("Cancel")) return SimpleButton(child<QPushButton>(FForm, "btCancel"));
    if (n == QLatin1String("Action") || n == QLatin1String("AnswerTimeout")) {
      const bool action = n == QLatin1String("Action");
      // The waiter is set before EditAction, because a modal dialog holds up the code after the
      // call that opens it. If the waiter cannot be set, EditAction is not called.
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
      // Ticking comes first: it proves that the item exists, which makes the index found below
      // valid, and through itemChanged it activates the rule element.
      if (!CheckListItem(e->ConditionsList(), P2(), true)) return -1;
      QListWidget* l = e->ConditionsList();
      bool isNumber = false;
      int index = P2().toInt(&isNumber);
      // Finds the same row as CheckListItem did, again with the last of several equal texts.
      if (!isNumber)
        for (int i = 0; i < l->count(); ++i)
          if (l->item(i)->text() == P2()) index = i;
      // The item stores its element's index in the condition list. The row number would not do,
      // since the events come first in that list and the location row can be absent.
      TBaseRuleElement* c = e->ConditionList()->GetRule(l->item(index)->data(Qt::UserRole).toInt());
      // Presence and caller conditions take a value from P3. With another condition the answer is
      // -1, while the item stays ticked.
      if (auto* p = dynamic_cast<TPresenceRule*>(c)) {
        p->SetPresencesAsString(P3());
        // Marks the value as given. The editor's accept() refuses a rule with an active element
        // that still has FUndefined set.
        p->FUndefined = false;
      } else if (auto* f = dynamic_cast<TCallFromRule*>(c)) {
        // Empty parts are dropped, so "101,,102" gives the two entries 101 and 102. Spaces around
        // a part are kept.
        f->FListFrom = P3().split(QLatin1Char(','), Qt::SkipEmptyParts);
        f->FUndefined = false;
      } else {
        return -1;
      }
      // The element's own texts are renewed before the description is updated.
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
    // The find-me values belong to the last active TTryDestination. Without one, the three
    // commands below store nothing and return false.
    TTryDestination* t = e->ConditionList()->GetLastActiveConditionByType<TTryDestination>();
    bool done = true;
    if (n == QLatin1String("FindMeDestination")) {
      if (t) t->SetContacts(P2());
    } else if (n == QLatin1String("FindMeTimeout")) {
      // The cast keeps the low 16 bits, so 70000 becomes 4464. A text that is no number gives 0.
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
    // An empty text means that no destination is active, which a caller can tell from a timeout or
    // confirmation of 0.
    if (n == QLatin1String("FindMeDestination")) return t ? t->FFormattedContacts : QString();
    if (n == QLatin1String("FindMeTimeout")) return t ? QString::number(t->FTimeout) : QString();
    if (n == QLatin1String("FindMeConnection")) return t ? QString::number(t->FConfirmation) : QString();
    return TUTCFormWrapper::UTCGet();
  }
};

// "VM Notifications": a user's notification rules.
class TUTCVMNotificationBaseWrapper : public TUTCFormWrapper {
public:
  using TUTCFormWrapper::TUTCFormWrapper;
  TfrmNotifyRules* Rules() const {
    auto* host = qobject_cast<TfrmVMNotificationBase*>(FForm.data());
    return host ? host->VMRulesForm() : nullptr;
  }
  int UTCCommand() override {
    const QString n = CmdName();
    TfrmNotifyRules* rules = Rules();
    if (n == QLatin1String("OK")) return SimpleButton(child<QPushButton>(FForm, "btOK"));
    if (n == QLatin1String("Cancel")) return SimpleButton(child<QPushButton>(FForm, "btCancel"));
    if (!rules) return TUTCFormWrapper::UTCCommand();
    if (n == QLatin1String("New")) return ModalAction(rules->aNew, QStringLiteral("TfrmNotifyRuleEditor"));
    if (n == QLatin1String("Modify")) return ModalAction(rules->aModify, QStringLiteral("TfrmNotifyRuleEditor"));
    if (n == QLatin1String("Delete")) return SimpleAction(rules->aDelete);
    if (n == QLatin1String("CheckRule") || n == QLatin1String("UncheckRule")) {
      // The position counts from 1 and maps directly to a row. A text that is no number reads as
      // 0, becomes row -1 and is refused.
      const int row = P2().toInt() - 1;
      if (row < 0 || row >= rules->RulesList()->count()) return -1;
      rules->RulesList()->setFocus();
      rules->RulesList()->item(row)->setCheckState(n == QLatin1String("CheckRule") ? Qt::Checked : Qt::Unchecked);
      rules->RulesList()->viewport()->update();
      return 0;
    }
    return TUTCFormWrapper::UTCCommand();
  }
  QString UTCGet() override {
    if (CmdName() == QLatin1String("CountRules") && Rules()) return QString::number(Rules()->RulesList()->count());
    return TUTCFormWrapper::UTCGet();
  }
  bool UTCTableFind() override {
    TfrmNotifyRules* rules = Rules();
    if (!rules) return false;
    rules->RulesList()->setFocus();
    // P3 holds the position here, also counted from 1. The list has the focus by now, even if the
    // position turns out to be refused.
    const int row = P3().toInt() - 1;
    if (row < 0 || row >= rules->RulesList()->count()) return false;
    rules->RulesList()->setCurrentRow(row);
    return true;
  }
};

// "Notification Rule Editor": writes straight into the rule's elements.
class TUTCNotifyRulesEditorWrapper : public TUTCFormWrapper {
public:
  using TUTCFormWrapper::TUTCFormWrapper;
  TfrmNotifyRuleEditor* Editor() const { return qobject_cast<TfrmNotifyRuleEditor*>(FForm.data()); }
  int UTCCommand() override {
    const QString n = CmdName();
    TfrmNotifyRuleEditor* e = Editor();
    if (!e) return TUTCFormWrapper::UTCCommand();
    if (n == QLatin1String("OK")) return SimpleButton(child<QPushButton>(FForm, "btOk"));
    if (n == QLatin1String("Cancel")) return SimpleButton(child<QPushButton>(FForm, "btCancel"));
    if (n == QLatin1String("CheckCondition") || n == QLatin1String("UncheckCondition")) {
      QListWidget* l = e->ConditionsList();
      // Unlike the rule positions, this index counts from 0, and a text that is no number reads as
      // 0, the first condition.
      const int i = P2().toInt();
      if (i < 0 || i >= l->count()) return -1;
      l->setFocus();
      l->item(i)->setCheckState(n == QLatin1String("CheckCondition") ? Qt::Checked : Qt::Unchecked);
      l->viewport()->update();
      return 0;
    }
    if (n == QLatin1String("AddNotifyStatement")) return e->UTC_AddNotifyStatement(P2().toInt()) ? 0 : -1;
    if (n == QLatin1String("DeleteNotifyStatement")) return e->UTC_DeleteNotifyStatement(P2().toInt()) ? 0 : -1;
    // click() runs the button's handlers as a user's click does. A disabled button ignores it, and
    // the answer is 0 all the same.
    if (n == QLatin1String("Aggregate") || n == QLatin1String("EachTime")) {
      (n == QLatin1String("Aggregate") ? e->Aggregated() : e->EachTime())->click();
      return 0;
    }
    return TUTCFormWrapper::UTCCommand();
  }
  bool UTCSet() override {
    TfrmNotifyRuleEditor* e = Editor();
    if (!e) return TUTCFormWrapper::UTCSet();
    const QString n = CmdName();
    TNotifyConditionList* l = e->Conditions();
    const int v = P2().toInt();
    // Finds the last active notify statement, the target of the email and call commands, and
    // clears its FUndefined before the setter runs. Without an active statement it throws
    // std::logic_error, so one has to exist before these commands are used.
    auto statement = [&]() {
      TNotifyStatement* s = l->GetLastActiveConditionByType<TNotifyStatement>();
      if (!s) throw std::logic_error("Assertion failure");
      s->FUndefined = false;
      return s;
    };
    // A clock time in minutes since midnight; seconds, when given, are ignored.
    auto minutes = [](const QString& t) {
      // "8:30:45" and "8:30" both give 510. A text that fits neither pattern gives 0, the same as
      // midnight.
      QTime time = QTime::fromString(t.trimmed(), QStringLiteral("H:mm:ss"));
      if (!time.isValid()) time = QTime::fromString(t.trimmed(), QStringLiteral("H:mm"));
      return time.isValid() ? time.hour() * 60 + time.minute() : 0;
    };
    bool known = true;
    if (n == QLatin1String("RuleName")) SetText(e->NameEdit(), P2());
    else if (n == QLatin1String("EmailDestination")) statement()->SetEmail(P2());
    else if (n == QLatin1String("EmailAttach")) statement()->SetAttachMessage(v);
    else if (n == QLatin1String("EmailPause") || n == QLatin1String("CallPause")) statement()->SetPause(v);
    else if (n == QLatin1String("CallDestination")) statement()->SetCallDestination(P2());
    else if (n == QLatin1String("CallMethod")) statement()->SetCallMethod(v);
    else if (n == QLatin1String("CallRepeat")) statement()->SetRepeatCounter(v);
    else if (n == QLatin1String("MessageMedia")) {
      // The condition commands from here to Interval share one pattern: store the value in its
      // condition, then hand that condition to UTC_CheckCondition. The description is updated
      // once, after the chain.
      l->GetMediaCond()->SetMedia(v);
      e->UTC_CheckCondition(l->GetMediaCond());
    } else if (n == QLatin1String("MessageFrom")) {
      l->GetFromCond()->FMsgFrom = P2();
      e->UTC_CheckCondition(l->GetFromCond());
    } else if (n == QLatin1String("MessageOlder")) {
      l->GetOlderCond()->FHowOld = v;
      e->UTC_CheckCondition(l->GetOlderCond());
    } else if (n == QLatin1String("TimeOfDay")) {
      // "8:00,17:30" gives 480 and 1050. value() returns an empty text for a missing part, so
      // "8:00" alone gives 480 and 0.
      const QStringList parts = P2().split(QLatin1Char(','));
      l->GetTimeCond()->FTimeFrom = quint32(minutes(parts.value(0)));
      l->GetTimeCond()->FTimeTo = quint32(minutes(parts.value(1)));
      e->UTC_CheckCondition(l->GetTimeCond());
    } else if (n == QLatin1String("DaysOfWeek")) {
      // The mask keeps the low 8 bits, so 300 becomes 44.
      l->GetDaysCond()->SetDaysAsByte(quint8(v & 0xFF));
      e->UTC_CheckCondition(l->GetDaysCond());
    } else if (n == QLatin1String("Interval")) {
      const QStringList parts = P2().split(QLatin1Char(','));
      // The start is stored in seconds, rounded down to the minute by minutes(): "8:00,15" gives
      // 28800 and 15. The second part is taken as a plain number.
      l->GetAggrCond()->FStartFrom = minutes(parts.value(0)) * 60;
      l->GetAggrCond()->FInterval = parts.value(1).trimmed().toInt();
      e->UTC_CheckCondition(l->GetAggrCond());
    } else if (n == QLatin1String("PostProcessingAction")) {
      l->GetPostProcessAction()->SetPostProcInteger(v);
    } else if (n == QLatin1String("NotifyStatementCount") || n == QLatin1String("NotifyStatementTransport")) {
      // These two can be read through UTCGet but not set. Returning here also keeps them from the
      // base class.
      e->Description()->UpdateDescription();
      return false;
    } else {
      known = false;
    }
    if (!known) return TUTCFormWrapper::UTCSet();
    e->Description()->UpdateDescription();
    return true;
  }
  QString UTCGet() override {
    TfrmNotifyRuleEditor* e = Editor();
    if (!e) return TUTCFormWrapper::UTCGet();
    const QString n = CmdName();
    TNotifyConditionList* l = e->Conditions();
    // The same lookup as in UTCSet, including the exception, except that reading leaves FUndefined
    // alone.
    auto statement = [&]() {
      TNotifyStatement* s = l->GetLastActiveConditionByType<TNotifyStatement>();
      if (!s) throw std::logic_error("Assertion failure");
      return s;
    };
    if (n == QLatin1String("RuleName")) return e->NameEdit()->text();
    if (n == QLatin1String("EmailDestination")) return statement()->FEMail;
    if (n == QLatin1String("EmailAttach")) return QString::number(statement()->FAttachMessage);
    if (n == QLatin1String("EmailPause") || n == QLatin1String("CallPause")) return QString::number(statement()->FPause);
    if (n == QLatin1String("CallDestination")) return statement()->FCallDestination;
    if (n == QLatin1String("CallMethod")) return QString::number(statement()->FCallMethod);
    if (n == QLatin1String("CallRepeat")) return QString::number(statement()->FRepeatCounter);
    if (n == QLatin1String("MessageMedia")) return QString::number(l->GetMediaCond()->FMedia);
    if (n == QLatin1String("MessageFrom")) return l->GetFromCond()->FMsgFrom;
    if (n == QLatin1String("MessageOlder")) return QString::number(l->GetOlderCond()->FHowOld);
    // The times come back as minutes since midnight: what was set as "8:00,17:30" reads as
    // "480,1050". A test has to compare with the numbers, not with the text it set.
    if (n == QLatin1String("TimeOfDay"))
      return QStringLiteral("%1,%2").arg(l->GetTimeCond()->FTimeFrom).arg(l->GetTimeCond()->FTimeTo);
    if (n == QLatin1String("DaysOfWeek")) return QString::number(l->GetDaysCond()->GetDaysAsByte());
    // The start comes back in seconds, so "8:00,15" reads as "28800,15".
    if (n == QLatin1String("Interval"))
      return QStringLiteral("%1,%2").arg(l->GetAggrCond()->FStartFrom).arg(l->GetAggrCond()->FInterval);
    if (n == QLatin1String("PostProcessingAction")) return QString();
    if (n == QLatin1String("NotifyStatementCount")) return QString::number(l->GetNotifyStatementCount());
    if (n == QLatin1String("NotifyStatementTransport")) return QString::number(statement()->FTransport);
    return TUTCFormWrapper::UTCGet();
  }
};

// Gives the wrapper classes factories of one common function type, so that their addresses can be
// registered alike. The wrapper is made with new and not kept here.
template <class W>
TUTCFormWrapper* make(QWidget* control) {
  return new W(control);
}

// Runs while the program's static objects are initialized, so RegisterFormWrapper has to work that
// early.
const bool kRegistered = [] {
  RegisterCallRuleWrappers();
  return true;
}();

}  // namespace

// The meta object identifies the form class that a wrapper serves, and the wrapper casts the form
// back to that class where it needs its accessors. A dialog that gets a wrapper of its own needs a
// line here.
void RegisterCallRuleWrappers() {
  RegisterFormWrapper(&TfrmCallRuleInputbox::staticMetaObject, &make<TUTCRulesTimeoutWrapper>);
  RegisterFormWrapper(&TfrmCallRuleAction::staticMetaObject, &make<TUTCRuleActionWrapper>);
  RegisterFormWrapper(&TfrmAccountCodes::staticMetaObject, &make<TUTC_AccountCodesWrapper>);
  RegisterFormWrapper(&TCallRulesMotherForm::staticMetaObject, &make<TUTCCallRulesMotherWrapper>);
  RegisterFormWrapper(&TfrmCallRulesEditor::staticMetaObject, &make<TUTCRulesEditorWrapper>);
  RegisterFormWrapper(&TfrmVMNotificationBase::staticMetaObject, &make<TUTCVMNotificationBaseWrapper>);
  RegisterFormWrapper(&TfrmNotifyRuleEditor::staticMetaObject, &make<TUTCNotifyRulesEditorWrapper>);
}
