/*
 * Lets a user list, order, switch, create and edit voice mail notification rules, and stores them.
 * The host window sets the owner and the read-only state before the rules are read; edits then
 * change the rules in memory and mark them modified until OK writes them back. The list runs the
 * rule editor on a new rule or on a copy of the conditions, and takes the result over when the
 * editor is accepted. Both show the rule as a sentence, and EditNotifyElement maps a clicked value
 * to its menu or dialog. Flags suppress the handlers while code itself fills a list, since Qt
 * signals such changes like user input.
 */
#include "forms/callrules/NotifyForms.h"

#include "common/IPDomainUtils.h"
#include "core/MessageDlg.h"
#include "core/WindowRegistry.h"
#include "forms/callrules/CallRuleDialogs.h"
#include "forms/callrules/NotifyDialogs.h"
#include "forms/callrules/RuleRowDelegate.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// Other windows open the notification rules through the window registry.
const bool kNotifyHostRegistered =
    (TWindowRegistry::Register(QStringLiteral("TfrmVMNotificationBase"),
                               [](QWidget* owner) -> QWidget* { return new TfrmVMNotificationBase(owner); }),
     true);

namespace {

// The trimmed entries between the commas, one trailing comma dropped; `keepEmpty` keeps the empty
// entries (an e-mail list refuses them), else they are left out.
QStringList SplitDestinations(QString text, bool keepEmpty) {
  // "1, 2,," loses one comma and splits into "1", "2" and an empty entry. With `keepEmpty` the
  // empty entry stays and can be refused later; without it, two entries are left.
  text = text.trimmed();
  // A lone comma is not removed: it yields two empty entries for an e-mail list and none for a
  // phone list.
  if (text.size() > 1 && text.endsWith(QLatin1Char(','))) text.chop(1);
  QStringList parts;
  if (text.isEmpty()) return parts;
  for (const QString& p : text.split(QLatin1Char(',')))
    if (keepEmpty || !p.trimmed().isEmpty()) parts << p.trimmed();
  return parts;
}

// A menu of the items (an empty text is left out, "-" is a separator); the chosen item's index or -1.
int Popup(QWidget* parent, const QStringList& items) {
  QMenu menu(parent);
  std::vector<QAction*> actions;
  for (const QString& s : items) {
    if (s == QLatin1String("-")) menu.addSeparator();
    // Each item gets a slot, null for separators and empty texts, so that a slot number equals the
    // item's index. For "a", "-", "b" a choice of "b" returns 2, and callers must count the
    // separator too.
    actions.push_back(s.isEmpty() || s == QLatin1String("-") ? nullptr : menu.addAction(s));
  }
  // exec() returns null when the menu is dismissed. The loop skips null slots, as a separator
  // would otherwise match and be reported as chosen.
  QAction* chosen = menu.exec(QCursor::pos());
  for (size_t i = 0; i < actions.size(); ++i)
    if (actions[i] && actions[i] == chosen) return int(i);
  return -1;
}

// The e-mail or phone dialog of a statement.
bool DestinationDialog(QWidget* parent, bool email, QString& value) {
  // `value` is the starting text and is overwritten only after OK, so a cancelled dialog leaves
  // the caller's string alone.
  if (email) {
    TfrmNotifyEMailDialog d(parent);
    d.SetEMail(value);
    if (d.exec() != QDialog::Accepted) return false;
    value = d.GetEMail();
    return true;
  }
  TfrmNotifyPhoneDialog d(parent);
  d.SetPhones(value);
  if (d.exec() != QDialog::Accepted) return false;
  value = d.GetPhones();
  return true;
}

}  // namespace

bool CheckNotifyEMails(QString& text, QString& error) {
  // Empty entries are kept here, so that a doubled comma between addresses reaches the address
  // check instead of vanishing. `text` is changed on success only, while `error` is set for the
  // caller to show.
  const QStringList parts = SplitDestinations(text, true);
  if (parts.isEmpty()) {
    error = QStringLiteral("The E-Mail address is empty");
    return false;
  }
  if (parts.size() > kMaxNotifyDestinations) {
    error = QStringLiteral("You have entered too many E-Mail addresses.\r\nYou can enter up to %1 comma separated addresses.")
                .arg(kMaxNotifyDestinations);
    return false;
  }
  // Stops at the first address that is refused.
  for (const QString& p : parts)
    if (!IsValidEMail(p, error, emMandatory)) return false;
  // Stores the list without blanks and without the trailing comma.
  text = parts.join(QLatin1Char(','));
  return true;
}

bool CheckNotifyPhones(QString& text, QString& error) {
  // Empty entries are dropped before counting, so doubled commas do not use up the limit. The
  // characters of a number are not looked at here; the phone dialog filters them while typing.
  const QStringList parts = SplitDestinations(text, false);
  if (parts.isEmpty()) {
    error = QStringLiteral("The phone number could not be empty");
    return false;
  }
  if (parts.size() > kMaxNotifyDestinations) {
    error = QStringLiteral("You have entered too many phone numbers.\r\nYou can enter up to %1 comma separated phone numbers.")
                .arg(kMaxNotifyDestinations);
    return false;
  }
  text = parts.join(QLatin1Char(','));
  return true;
}

// What a click on a notification value opens; -1 for the elements of other rule kinds.
int EditNotifyElement(TBaseRuleElement* e, int spot, bool& others, QWidget* parent) {
  // Returns 1 when the element was changed or confirmed, 2 when the click was handled but left
  // nothing to update. `spot` is the position of the clicked value in the statement's text; its
  // meaning depends on the transport, so spot 3 is the attachment choice for e-mail and the call
  // method for a phone call.
  if (auto* s = dynamic_cast<TNotifyStatement*>(e)) {
    const bool email = s->FTransport == vmnt_email;
    if (spot == 1) {
      // The dialog works on a copy, so that the statement changes only through its setter.
      QString v = email ? s->FEMail : s->FCallDestination;
      if (!DestinationDialog(parent, email, v)) return 2;
      email ? s->SetEmail(v) : s->SetCallDestination(v);
      // Clears the mark that makes ValidateData refuse an active, visible element without a value.
      s->FUndefined = false;
      return 1;
    }
    if (spot == 3) {
      // The menu index is itself the stored value, so the order of the names must not change.
      const int at = email ? Popup(parent, {AttachMessageName(0), AttachMessageName(1)})
                           : Popup(parent, {CallMethodName(0), CallMethodName(1)});
      if (at < 0) return 2;
      email ? s->SetAttachMessage(at) : s->SetCallMethod(at);
      return 1;
    }
    if (spot == 5) {
      // The presets come first, then the separator, then the custom entry. With five presets the
      // separator has index 5 and the custom entry 6, which is the last index of `items`. The
      // names and the minutes must therefore have the same length and order.
      QStringList items = PauseOptionNames();
      items << QStringLiteral("-") << QStringLiteral("Custom...");
      const int at = Popup(parent, items);
      // Two branches may set the pause and both can be cancelled. Comparing with the old value
      // covers all cases, including a choice of the value already set.
      const int before = s->FPause;
      if (at >= 0 && at < int(PauseOptionMinutes().size())) {
        s->SetPause(PauseOptionMinutes()[size_t(at)]);
      } else if (at == int(items.size()) - 1) {
        TdlgNotifyStatementPause d(parent);
        // The dialog starts at 1 minute, so a pause of 0 is offered as 1.
        d.SetValue(std::max(s->FPause, 1));
        if (d.exec() == QDialog::Accepted) s->SetPause(d.Value());
      }
      return s->FPause != before ? 1 : 2;
    }
    // The repeat count exists for phone calls only; choosing the present count again reports no
    // change.
    if (spot == 9 && !email) {
      const int at = Popup(parent, RepeatCountNames());
      if (at < 0 || at == s->FRepeatCounter) return 2;
      s->SetRepeatCounter(at);
      return 1;
    }
    return 2;
  }
  if (auto* add = dynamic_cast<TAddNotifyStatement*>(e)) {
    const int at = Popup(parent, {TransportName(vmnt_email), TransportName(vmnt_phonecall)});
    if (at < 0) return 2;
    // A successful add affects an element other than the clicked one, and the caller learns of
    // this through the flag. It is set once a transport was chosen, even if Execute then returns
    // false.
    others = true;
    // Transports count from 1 while the menu counts from 0, so the first entry, e-mail, is passed
    // as 1.
    return add->Execute(at + 1) ? 1 : 2;
  }
  if (auto* m = dynamic_cast<TNotifyMediaCondition*>(e)) {
    const int at = Popup(parent, {QStringLiteral("voice"), QStringLiteral("fax")});
    if (at < 0) return 2;
    // Media values count from 1 as well: voice is 1 and fax is 2.
    m->SetMedia(at + 1);
    m->FUndefined = false;
    m->UpdateTextSpotValues();
    return 1;
  }
  if (auto* pp = dynamic_cast<TVMPostProcessingAction*>(e)) {
    const int at = Popup(parent, {VMPostProcTypeStr(0), VMPostProcTypeStr(1), VMPostProcTypeStr(2)});
    if (at < 0) return 2;
    // Here the menu index is the stored value, without an offset.
    pp->SetPostProc(at);
    return 1;
  }
  // The common ending of the condition dialogs below: the condition counts as complete, its
  // displayed values are refreshed and the click is reported as a change.
  auto defined = [](TNotifyCondition* c) {
    c->FUndefined = false;
    c->UpdateTextSpotValues();
    return 1;
  };
  if (auto* c = dynamic_cast<TNotifyMsgClassCondition*>(e)) {
    TfrmNotifyMsgClassDialog d(parent);
    d.SetMessageClass(c->FMsgClass);
    if (d.exec() != QDialog::Accepted) return 2;
    // The dialog returns at most 7, so the narrowing loses nothing.
    c->FMsgClass = quint8(d.GetMessageClass());
    return defined(c);
  }
  if (auto* c = dynamic_cast<TNotifyMsgFromCondition*>(e)) {
    TfrmNotifyMsgFromDialog d(parent);
    d.SetMsgFrom(c->FMsgFrom);
    if (d.exec() != QDialog::Accepted) return 2;
    c->FMsgFrom = d.GetMsgFrom();
    return defined(c);
  }
  if (auto* c = dynamic_cast<TNotifyTimeOfDayCondition*>(e)) {
    TfrmNotifyTimeOfDayDialog d(parent);
    // The condition stores minutes and addSecs takes seconds: 510 becomes 30600 seconds, which is
    // 08:30. QTime wraps at midnight, so 1440 would show as 00:00.
    d.SetTimeFrom(QDateTime(QDate(2000, 1, 1), QTime(0, 0).addSecs(int(c->FTimeFrom) * 60)));
    d.SetTimeTo(QDateTime(QDate(2000, 1, 1), QTime(0, 0).addSecs(int(c->FTimeTo) * 60)));
    if (d.exec() != QDialog::Accepted) return 2;
    c->FTimeFrom = quint32(d.GetTimeFrom());
    c->FTimeTo = quint32(d.GetTimeTo());
    return defined(c);
  }
  if (auto* c = dynamic_cast<TNotifyMsgOlderThanCondition*>(e)) {
    TfrmVMNotificationOlderThanDialog d(parent);
    d.SetTime(c->FHowOld);
    if (d.exec() != QDialog::Accepted) return 2;
    c->FHowOld = d.GetTime();
    return defined(c);
  }
  if (auto* c = dynamic_cast<TNotifyMsgAggregationCondition*>(e)) {
    TfrmVMNotifyAggregationDialog d(parent);
    d.SetInterval(c->FInterval);
    // The start is stored in seconds, so unlike the time of day above it is not multiplied by 60.
    d.SetStartFrom(QDateTime(QDate(2000, 1, 1), QTime(0, 0).addSecs(c->FStartFrom)));
    if (d.exec() != QDialog::Accepted) return 2;
    c->FInterval = d.GetInterval();
    c->FStartFrom = d.GetStartFrom();
    return defined(c);
  }
  if (auto* d = dynamic_cast<TNotifyWeekDaysCondition*>(e)) {
    // The day dialog changes a local set; the condition receives it as a byte only after the
    // dialog was accepted.
    TWeekDaysSet days = d->FDays;
    if (!TfrmCallRuleDays::Execute(parent, days)) return 2;
    d->SetDaysAsByte(DaysOfWeekToByte(days));
    d->FUndefined = false;
    d->UpdateTextSpotValues();
    return 1;
  }
  return -1;
}

// ---- description -------------------------------------------------------------------------------

TNotifyRuleDescription::TNotifyRuleDescription(QWidget* parent) : TBaseRuleDescription(parent) {
  FDelWarn = new QPlainTextEdit(this);
  FDelWarn->setObjectName(QStringLiteral("mDelWarn"));
  FDelWarn->setReadOnly(true);
  FDelWarn->setPlainText(QStringLiteral(
      "Delete option is selected. Please be aware that successful delivery of email notification messages cannot be "
      "guaranteed if problems occur in the network after the email with the message is sent."));
  // The warning starts hidden and without height; PlaceDelWarn gives it room when it applies.
  FDelWarn->setFixedHeight(0);
  FDelWarn->hide();
  layout()->addWidget(FDelWarn);
}

// Asks whether the warning would show once this widget is visible, so the answer is also right
// before the window is opened, when isVisible() would still be false.
bool TNotifyRuleDescription::DelWarnShown() const { return FDelWarn->isVisibleTo(const_cast<TNotifyRuleDescription*>(this)); }

void TNotifyRuleDescription::PlaceDelWarn() {
  // Starts from false, so that a missing list, another kind of list, or an inactive or hidden
  // action all remove the warning.
  FWantDelWarn = false;
  if (auto* l = dynamic_cast<TNotifyConditionList*>(FConditions))
    if (auto* pp = l->GetPostProcessAction(); pp && pp->FActive && pp->FVisible) FWantDelWarn = pp->FPostProc == vmnppt_Delete;
  FDelWarn->setVisible(FWantDelWarn);
  FDelWarn->setFixedHeight(FWantDelWarn ? 41 : 0);
}

void TNotifyRuleDescription::UpdateDescription() {
  ClearRows();
  auto* list = dynamic_cast<TNotifyConditionList*>(FConditions);
  bool any = false;
  // An element counts when it is both active and visible. `any` can become true only with a list,
  // which is why the other branch uses `list` without a null check.
  if (list)
    for (int i = 0; i < list->Count(); ++i) any = any || (list->GetRule(i)->FActive && list->GetRule(i)->FVisible);
  if (!any) {
    AddHeader(QStringLiteral("No Description"));
  } else {
    AddHeader(QStringLiteral("Notify Me"));
    // The headings follow the order of the elements: one is placed before the first condition,
    // however many follow. Were conditions and statements mixed in the list, later statements
    // would appear under the condition heading.
    bool conditionSeen = false;
    for (int i = 0; i < list->Count(); ++i) {
      TBaseRuleElement* e = list->GetRule(i);
      // The link to the list is set before the row is built and also for elements that are then
      // skipped.
      e->FConditionList = list;
      if (!e->FActive || !e->FVisible) continue;
      if (dynamic_cast<TNotifyCondition*>(e) && !conditionSeen) {
        AddHeader(QStringLiteral("Apply this rule when"));
        conditionSeen = true;
      }
      if (dynamic_cast<TVMPostProcessingAction*>(e)) AddHeader(QStringLiteral("If still unread"));
      AddElement(e);
    }
  }
  PlaceDelWarn();
  // Reserves one row height for each heading and element, so that the sentence is not squeezed by
  // the layout.
  FList->setMinimumHeight(FList->RowHeight() * int(FRows.size()));
  FList->update();
}

// ---- rule editor -------------------------------------------------------------------------------

TfrmNotifyRuleEditor::TfrmNotifyRuleEditor(QWidget* parent) : TUTCDialog(parent) {
  setObjectName(QStringLiteral("frmNotifyRuleEditor"));
  setWindowTitle(QStringLiteral("Notification Rule Editor"));
  setMinimumSize(450, 480);
  auto* layout = new QVBoxLayout(this);
  auto* ruleLabel = new QLabel(QStringLiteral("Rule"), this);
  QFont bold = ruleLabel->font();
  bold.setBold(true);
  ruleLabel->setFont(bold);
  FName = new QLineEdit(this);
  FName->setObjectName(QStringLiteral("edName"));
  auto* nameRow = new QHBoxLayout;
  nameRow->addWidget(ruleLabel);
  nameRow->addWidget(FName, 1);
  layout->addLayout(nameRow);
  layout->addWidget(new QLabel(QStringLiteral("<u>Notify me:</u>"), this));
  FEachTime = new QRadioButton(QStringLiteral("Each time I receive a new message"), this);
  FEachTime->setObjectName(QStringLiteral("rbEachTime"));
  FEachTime->setChecked(true);
  FAggregated = new QRadioButton(QStringLiteral("With an aggregated notification at a regular interval"), this);
  FAggregated->setObjectName(QStringLiteral("rbAggregatedNotification"));
  layout->addWidget(FEachTime);
  layout->addWidget(FAggregated);
  layout->addWidget(new QLabel(QStringLiteral("<u>Check conditions:</u>"), this));
  FConditionsList = new QListWidget(this);
  FConditionsList->setObjectName(QStringLiteral("lbConditions"));
  FConditionsList->setMaximumHeight(120);
  layout->addWidget(FConditionsList);
  FDescription = new TNotifyRuleDescription(this);
  FDescription->setObjectName(QStringLiteral("RuleDescFrame"));
  layout->addWidget(FDescription, 1);
  auto* box = new QDialogButtonBox(this);
  auto* ok = box->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("btOk"));
  ok->setDefault(true);
  box->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("btCancel"));
  // Bound to this class's accept(), which validates before it closes.
  connect(box, &QDialogButtonBox::accepted, this, &TfrmNotifyRuleEditor::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(box);
  // Only a change of the choice re-evaluates the rule: a click on the selected button keeps it.
  for (QRadioButton* r : {FEachTime, FAggregated})
    connect(r, &QRadioButton::clicked, this, [this] {
      if (!FInternalChanges && FConditions && FAggregated->isChecked() != FConditions->IsAggregated())
        UpdateAggregationCondition();
    });
  // The signal also comes when code changes flags or ticks, hence the guard against treating a
  // refill as a click.
  connect(FConditionsList, &QListWidget::itemChanged, this, [this] {
    if (!FFilling) ConditionsClickCheck();
  });
  // A value edited in the sentence may switch the media to fax, which affects the message class
  // row.
  FDescription->OnChange = [this] { CheckMediaCondition(); };
}

void TfrmNotifyRuleEditor::SetRule(TNotifyRule* rule) {
  // The editor does not own the rule, so the caller must keep it alive while the editor runs. A
  // null rule is accepted; SaveData then does nothing.
  FRule = rule;
  if (rule) FName->setText(rule->FName);
}

void TfrmNotifyRuleEditor::SetConditions(TNotifyConditionList* list) {
  FConditions = list;
  if (!list) return;
  // Restrictions are off while editing; the rule list turns them on again before it shows or takes
  // over the conditions. The list stays the caller's property.
  list->SetRestrictions(false);
  (list->IsAggregated() ? FAggregated : FEachTime)->setChecked(true);
}

void TfrmNotifyRuleEditor::showEvent(QShowEvent* e) {
  if (FConditions) {
    // An empty list means a rule that was just created. It must be filled before
    // UpdateAggregationCondition, which uses the aggregation and age conditions without a null
    // check.
    if (FConditions->Count() == 0) {
      FConditions->FillList();
      FConditions->GetPostProcessAction()->SetActive(true);
      FConditions->GetPostProcessAction()->UpdateTextSpotValues();
      FConditions->ShowHideAddNotification();
    }
    // The description needs the list first, because the next call ends by redrawing it.
    FDescription->SetConditions(FConditions);
    UpdateAggregationCondition();
  }
  // Cleared after the call above, which leaves a statement's values alone while the flag is set.
  // From here on, a switch to aggregated mode restores the defaults.
  FInternalChanges = false;
  TUTCDialog::showEvent(e);
}

void TfrmNotifyRuleEditor::UpdateAggregationCondition() {
  if (!FConditions) return;
  const bool aggregated = FAggregated->isChecked();
  FConditions->SetAggregated(aggregated);
  // The aggregation interval and the message age exclude each other: just one of the two is
  // visible. The `&&` can switch a condition off but never on, so a condition made visible again
  // stays unticked until the user ticks it.
  auto* aggr = FConditions->GetAggrCond();
  aggr->FVisible = aggregated;
  aggr->SetActive(aggr->FActive && aggregated);
  auto* older = FConditions->GetOlderCond();
  older->FVisible = !aggregated;
  older->SetActive(older->FActive && !aggregated);
  // True until the first active statement was handled. In aggregated mode that statement becomes
  // the e-mail with the short template and the other active ones are switched off: phone, e-mail,
  // phone ends as a single e-mail. In the other mode the first one gets its full template back.
  bool first = true;
  for (int i = 0; i < FConditions->Count(); ++i) {
    auto* s = dynamic_cast<TNotifyStatement*>(FConditions->GetRule(i));
    if (!s || !s->FActive) continue;
    if (aggregated) {
      if (first) {
        // Re-splitting the template would drop the values of a stored e-mail statement.
        if (s->FTransport != vmnt_email) s->SetTransport(vmnt_email);
        // Skipped while the editor is opening, so that the stored values of the statement survive.
        if (!FInternalChanges) s->RestoreDefaults();
        s->SetActive(true);
        s->SetShortTemplate(true);
      } else {
        s->SetActive(false);
      }
    } else if (first) {
      s->SetShortTemplate(false);
    }
    first = false;
  }
  if (aggregated && first) {
    // No statement was active, so a free one is set up as the aggregated e-mail. The order
    // matters: defaults are restored before the statement is activated and shortened.
    TNotifyStatement* s = GetFreeNotifyStatement(*FConditions);
    if (s) {
      s->SetTransport(vmnt_email);
      s->RestoreDefaults();
      s->SetActive(true);
      s->FVisible = true;
      s->SetShortTemplate(true);
    }
  }
  // The entry for adding a statement depends on the statements just changed, so it is updated
  // after them. The selection list comes before the sentence, because filling it may untick the
  // message class.
  FConditions->ShowHideAddNotification();
  FillSelectionList();
  FDescription->UpdateDescription();
}

void TfrmNotifyRuleEditor::FillSelectionList() {
  // Creating rows and setting their ticks sends itemChanged; without the guard, half-filled rows
  // would be written back to the conditions.
  FFilling = true;
  FConditionsList->clear();
  for (int i = 0; i < FConditions->Count(); ++i) {
    auto* c = dynamic_cast<TNotifyCondition*>(FConditions->GetRule(i));
    if (!c || !c->FVisible) continue;
    auto* item = new QListWidgetItem(c->GetDescription(), FConditionsList);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(c->FActive ? Qt::Checked : Qt::Unchecked);
    // Hidden conditions get no row, so a row number is not an element index. With conditions at 4,
    // 5 and 6 and the middle one hidden, rows 0 and 1 hold 4 and 6.
    item->setData(Qt::UserRole, i);
  }
  FFilling = false;
  CheckMediaCondition();
}

void TfrmNotifyRuleEditor::ConditionsClickCheck() {
  // Copies the ticks of all rows, not just the clicked one, through the element index kept in each
  // row.
  for (int r = 0; r < FConditionsList->count(); ++r) {
    QListWidgetItem* item = FConditionsList->item(r);
    FConditions->GetRule(item->data(Qt::UserRole).toInt())->SetActive(item->checkState() == Qt::Checked);
  }
  // May untick the message class and call this method again. That ends after one more round, since
  // the row is then already unticked.
  CheckMediaCondition();
  FDescription->UpdateDescription();
}

void TfrmNotifyRuleEditor::CheckMediaCondition() {
  auto* media = FConditions ? FConditions->GetMediaCond() : nullptr;
  // An active fax condition excludes the message class: its row is disabled and unticked. Any
  // other state enables the row again but does not bring the tick back.
  const bool fax = media && media->FActive && media->FMedia == vmsmmt_FAX;
  for (int r = 0; r < FConditionsList->count(); ++r) {
    QListWidgetItem* item = FConditionsList->item(r);
    if (!dynamic_cast<TNotifyMsgClassCondition*>(FConditions->GetRule(item->data(Qt::UserRole).toInt()))) continue;
    // The earlier value is put back instead of false, so that an outer fill stays guarded.
    const bool wasFilling = FFilling;
    FFilling = true;
    item->setFlags(fax ? item->flags() & ~Qt::ItemIsEnabled : item->flags() | Qt::ItemIsEnabled);
    const bool untick = fax && item->checkState() == Qt::Checked;
    if (untick) item->setCheckState(Qt::Unchecked);
    FFilling = wasFilling;
    // The signal was suppressed while the tick was removed, so the conditions are updated by this
    // direct call, after the guard is restored.
    if (untick) ConditionsClickCheck();
  }
}

bool TfrmNotifyRuleEditor::ValidateData() {
  // Marks all incomplete elements before reporting, so that the user sees them together. Inactive
  // or hidden elements may stay undefined, as they are not part of the rule's sentence.
  bool marked = false;
  for (int i = 0; i < FConditions->Count(); ++i) {
    TBaseRuleElement* e = FConditions->GetRule(i);
    if (e->FActive && e->FVisible && e->FUndefined) {
      e->FHasWarning = true;
      marked = true;
    }
  }
  if (marked) {
    ShowErrorDlg(QStringLiteral("Incomplete Notification Rule specification\rPlease, provide values for all marked parameters."));
    // Redraws the sentence so that the new marks show.
    FDescription->UpdateDescription();
    return false;
  }
  // Conditions alone are not enough: a rule needs at least one notification statement.
  if (FConditions->GetNotifyStatementCount() == 0) {
    ShowErrorDlg(QStringLiteral("Please, specify the way you want to send notification!"));
    return false;
  }
  return true;
}

void TfrmNotifyRuleEditor::SaveData() {
  // Without a rule nothing is stored, not even the aggregation choice.
  if (!FRule) return;
  FRule->FName = FName->text();
  FConditions->SetAggregated(FAggregated->isChecked());
}

void TfrmNotifyRuleEditor::accept() {
  const bool valid = ValidateData();
  SaveData();
  if (valid) TUTCDialog::accept();
}

bool TfrmNotifyRuleEditor::UTC_AddNotifyStatement(int transport) {
  // Transports start at 1; a smaller number is a caller's mistake and throws instead of returning
  // false.
  if (transport < 1) throw std::logic_error("Transport is incorrect");
  TAddNotifyStatement* add = FConditions->GetAddStatement();
  // False when no add entry exists or it is inactive, in which case nothing changes.
  if (!add || !add->FActive) return false;
  const bool added = add->Execute(transport);
  FDescription->UpdateDescription();
  return added;
}

bool TfrmNotifyRuleEditor::UTC_DeleteNotifyStatement(int index) {
  TNotifyStatement* s = FConditions->GetNotifyStatementByIndex(index);
  // An index without a statement returns false and leaves the sentence untouched.
  if (!s) return false;
  s->DeleteItem();
  FDescription->UpdateDescription();
  return true;
}

void TfrmNotifyRuleEditor::UTC_CheckCondition(TNotifyCondition* c) {
  for (int r = 0; r < FConditionsList->count(); ++r)
    if (FConditions->GetRule(FConditionsList->item(r)->data(Qt::UserRole).toInt()) == c) {
      // The tick is set under the guard, so that the ticks of the other rows are not copied to
      // their conditions here.
      FFilling = true;
      FConditionsList->item(r)->setCheckState(Qt::Checked);
      FFilling = false;
    }
  // Runs even when the condition has no visible row, and before the media check and the redraw,
  // which read the condition's state.
  c->MarkDefined();
  CheckMediaCondition();
  FDescription->UpdateDescription();
}

// ---- rule list ---------------------------------------------------------------------------------

TfrmNotifyRules::TfrmNotifyRules(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmNotifyRules"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* mid = new QHBoxLayout;
  FList = new QListWidget(this);
  FList->setObjectName(QStringLiteral("lbRules"));
  // The delegate is given to the list as its child, so Qt deletes it together with the list.
  FList->setItemDelegate(new TRuleRowDelegate(FList));
  mid->addWidget(FList, 1);
  FRight = new QWidget(this);
  FRight->setObjectName(QStringLiteral("pnRight"));
  auto* rl = new QVBoxLayout(FRight);
  rl->setContentsMargins(0, 0, 0, 0);
  auto make = [this, rl](QAction*& a, const char* name, const char* text, const char* button) {
    a = AddRuleListCommand(this, FRight, rl, name, text, button);
  };
  make(aNew, "aNew", "&New...", "btNew");
  make(aModify, "aModify", "&Modify...", "btEdit");
  make(aDelete, "aDelete", "&Delete", "btDelete");
  make(aUp, "aUp", "&Up", "btUp");
  make(aDown, "aDown", "&Down", "btDown");
  rl->addStretch();
  mid->addWidget(FRight);
  layout->addLayout(mid, 1);
  auto* divider = new QLabel(QStringLiteral("Available Notification Rules"), this);
  divider->setObjectName(QStringLiteral("lbAvailableRules"));
  divider->hide();
  layout->addWidget(divider);
  aSaveChanges = new QAction(QStringLiteral("Save Changes"), this);
  aSaveChanges->setObjectName(QStringLiteral("aSaveChanges"));
  connect(aSaveChanges, &QAction::triggered, this, [this] { ApplyChanges(); });
  // The list's pop-up menu offers the five list commands.
  FList->addActions({aNew, aModify, aDelete, aUp, aDown});
  // The menu uses the same actions as the buttons, so enabling or disabling them in UpdateButtons
  // covers both.
  FList->setContextMenuPolicy(Qt::ActionsContextMenu);
  FDescription = new TNotifyRuleDescription(this);
  FDescription->setObjectName(QStringLiteral("RuleDescFrame"));
  layout->addWidget(FDescription, 1);
  connect(aNew, &QAction::triggered, this, &TfrmNotifyRules::New);
  connect(aModify, &QAction::triggered, this, &TfrmNotifyRules::Modify);
  connect(aDelete, &QAction::triggered, this, &TfrmNotifyRules::Delete);
  connect(aUp, &QAction::triggered, this, [this] { Move(-1); });
  connect(aDown, &QAction::triggered, this, [this] { Move(1); });
  connect(FList, &QListWidget::itemDoubleClicked, this, [this] { Modify(); });
  // Clearing and refilling moves the current row; UpdateButtons must not act on a half-filled
  // list.
  connect(FList, &QListWidget::currentRowChanged, this, [this] {
    if (!FFilling) UpdateButtons();
  });
  connect(FList, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    if (FFilling) return;
    TNotifyRule* r = static_cast<TNotifyRule*>(item->data(Qt::UserRole).value<void*>());
    const bool checked = item->checkState() == Qt::Checked;
    // itemChanged also reports changes of text and data, so a rule is marked as modified only if
    // its tick really differs.
    if (r && r->FEnabled != checked) {
      r->FEnabled = checked;
      r->FModified = true;
      SetIsModified(true);
    }
  });
  // A value edited in place: the rule is changed and its row shows the new sentence.
  FDescription->OnChange = [this] {
    if (TNotifyRule* r = RuleOfRow(FList->currentRow())) {
      r->FModified = true;
      QListWidgetItem* item = FList->currentItem();
      // simplified() turns line breaks and runs of blanks into single blanks, which keeps the
      // sentence on one line.
      const QString sentence = r->GetNotifyConditions().GetFormattedRule().simplified();
      FFilling = true;
      item->setData(rrSentence, sentence);
      // The number is padded to two places. Name and sentence are inserted in one call, so a "%2"
      // typed into a rule name is not taken for a placeholder.
      item->setText(QStringLiteral("%1. %2 [%3]").arg(FList->currentRow() + 1, 2).arg(r->FName, sentence));
      FFilling = false;
    }
    SetIsModified(true);
    FList->viewport()->update();
  };
}

TNotifyRule* TfrmNotifyRules::RuleOfRow(int row) const {
  // Row -1, no selection, and a row past the end both give null. Move relies on this to stop at
  // either end of the list.
  if (row < 0 || row >= FList->count()) return nullptr;
  // The row holds a plain pointer to a rule owned by FRules, so rows must be refilled when that
  // collection is replaced.
  return static_cast<TNotifyRule*>(FList->item(row)->data(Qt::UserRole).value<void*>());
}

void TfrmNotifyRules::SetIsModified(bool m) {
  FIsModified = m;
  // The signal is sent on each change, not just the first; resetting the flag is silent.
  if (m) Q_EMIT OnNotificationRulesModified();
}

void TfrmNotifyRules::Velm_ReadData() {
  FRules.FUserID = AUserID;
  FRules.FRuleOwner = ARuleOwner;
  // The owner must be set before the rules are read, and they are sorted before filling because
  // the rows follow the order in FRules.
  FRules.Velm_GetRules();
  FRules.SortByNumber();
  FillRuleListbox();
  if (FList->count() > 0) FList->setCurrentRow(0);
  UpdateButtons();
}

qint32 TfrmNotifyRules::ApplyChanges() {
  // Brings numbers and ticks into the rules before they are written. The modified flag is cleared
  // on success only, so a refused store can be repeated.
  UpdateNumbersAndEnabled();
  const qint32 e = FRules.Velm_SetRules();
  if (e == OK_DB) FIsModified = false;
  return e;
}

void TfrmNotifyRules::FillRuleListbox() {
  // Remembers the selection by rule and not by row, as the rows may shift.
  TNotifyRule* selected = RuleOfRow(FList->currentRow());
  FFilling = true;
  FList->clear();
  int select = -1;
  for (int i = 0; i < FRules.Count(); ++i) {
    TNotifyRule& r = FRules.Rules(i);
    // A deleted rule stays in FRules but gets no row. Rows and indices may therefore differ, and
    // the displayed numbers count rows: with the second of three rules deleted, the third shows as
    // 2.
    if (r.FDeleted) continue;
    auto* item = new QListWidgetItem(
        QStringLiteral("%1. %2 [%3]").arg(FList->count() + 1, 2).arg(r.FName, r.GetNotifyConditions().GetFormattedRule().simplified()),
        FList);
    item->setData(Qt::UserRole, QVariant::fromValue<void*>(&r));
    item->setData(rrNumber, FList->count());
    item->setData(rrName, r.FName);
    item->setData(rrSentence, r.GetNotifyConditions().GetFormattedRule().simplified());
    // In read-only mode the tick stays visible but the row is disabled, so it cannot be switched.
    item->setFlags(ReadOnly ? (item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEnabled : item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(r.FEnabled ? Qt::Checked : Qt::Unchecked);
    if (&r == selected) select = FList->count() - 1;
  }
  FFilling = false;
  // Comes after the guard is lifted, so that a changed row updates the buttons and the
  // description. If the former rule has no row any more, the first row is taken, or -1 for an
  // empty list.
  FList->setCurrentRow(select >= 0 ? select : (FList->count() > 0 ? 0 : -1));
}

void TfrmNotifyRules::UpdateButtons() {
  FRight->setVisible(!ReadOnly);
  const int row = FList->currentRow();
  TNotifyRule* r = RuleOfRow(row);
  aNew->setEnabled(!ReadOnly);
  aModify->setEnabled(!ReadOnly && r);
  aDelete->setEnabled(!ReadOnly && r);
  // Uses row numbers, not indices in FRules, so deleted rules do not count: the first row cannot
  // go up and the last cannot go down.
  aUp->setEnabled(!ReadOnly && r && row > 0);
  aDown->setEnabled(!ReadOnly && r && row + 1 < FList->count());
  if (!r) {
    FDescription->SetConditions(nullptr);
  } else {
    // The editor works with restrictions off, so they are turned on before the rule is shown here.
    r->GetNotifyConditions().SetRestrictions(true);
    FDescription->SetConditions(&r->GetNotifyConditions());
  }
  FDescription->List()->setEnabled(!ReadOnly);
  if (ReadOnly) FDescription->SetTitle(QStringLiteral("Rule description (read only):"));
}

void TfrmNotifyRules::UpdateNumbersAndEnabled() {
  // Takes over ticks that differ from the rules and marks just those rules as modified.
  for (int row = 0; row < FList->count(); ++row) {
    TNotifyRule* r = RuleOfRow(row);
    const bool checked = FList->item(row)->checkState() == Qt::Checked;
    if (r && r->FEnabled != checked) {
      r->FEnabled = checked;
      r->FModified = true;
      SetIsModified(true);
    }
  }
  // A rule's number is its position in FRules, deleted rules included. Numbers 0, 2, 5 become 0,
  // 1, 2, and just the last two rules are marked as modified.
  for (int i = 0; i < FRules.Count(); ++i)
    if (FRules.Rules(i).FNumber != i) {
      FRules.Rules(i).SetNumber(i);
      FRules.Rules(i).FModified = true;
      SetIsModified(true);
    }
}

void TfrmNotifyRules::New() {
  if (ReadOnly) return;
  const bool noneSelected = FList->currentRow() < 0;
  // The rule belongs to this method until it is added, so a cancelled editor discards it without
  // touching FRules.
  auto rule = std::make_unique<TNotifyRule>(AUserID, true);
  // Counts deleted rules too: with three rules in FRules the name is "New rule4".
  rule->FName = QStringLiteral("New rule%1").arg(FRules.Count() + 1);
  TfrmNotifyRuleEditor editor(this);
  editor.SetRule(rule.get());
  editor.SetConditions(&rule->GetNotifyConditions());
  if (editor.exec() != QDialog::Accepted) return;
  rule->FRuleID = DB_ID{0, -1};
  rule->FNew = true;
  rule->FEnabled = true;
  rule->GetNotifyConditions().SetRestrictions(true);
  // Ownership passes to FRules and `rule` is empty afterwards, so the returned pointer is what
  // identifies the new row.
  TNotifyRule* added = FRules.Add(std::move(rule));
  SetIsModified(true);
  FillRuleListbox();
  // An existing selection is kept by the refill; the new rule is selected only if nothing was
  // selected before.
  if (noneSelected)
    for (int row = 0; row < FList->count(); ++row)
      if (RuleOfRow(row) == added) FList->setCurrentRow(row);
  FList->setFocus();
  UpdateButtons();
}

void TfrmNotifyRules::Modify() {
  TNotifyRule* r = RuleOfRow(FList->currentRow());
  if (ReadOnly || !r) return;
  // The editor changes a copy of the conditions, so that cancelling discards those edits. The rule
  // itself is passed along for its name.
  auto copy = std::make_unique<TNotifyConditionList>(r->GetNotifyConditions().FUserID);
  copy->CopyList(r->GetNotifyConditions());
  TfrmNotifyRuleEditor editor(this);
  editor.SetRule(r);
  editor.SetConditions(copy.get());
  if (editor.exec() != QDialog::Accepted) return;
  r->FModified = true;
  SetIsModified(true);
  copy->SetRestrictions(true);
  // Replaces the rule's list and empties `copy`, hence the restrictions are set before it. The
  // refill and UpdateButtons then show the new list in place of the old one.
  r->SetConditions(std::move(copy));
  FillRuleListbox();
  FList->setFocus();
  UpdateButtons();
}

void TfrmNotifyRules::Delete() {
  const int row = FList->currentRow();
  TNotifyRule* r = RuleOfRow(row);
  if (ReadOnly || !r) return;
  // Sets a mark only; the rule stays in FRules so that the next store can take the deletion into
  // account.
  r->FDeleted = true;
  SetIsModified(true);
  FillRuleListbox();
  // Keeps the position or falls back to the last row: deleting row 2 of three selects row 1, and
  // deleting the only row selects -1.
  FList->setCurrentRow(std::min(row, FList->count() - 1));
  FList->setFocus();
  UpdateButtons();
}

void TfrmNotifyRules::Move(int step) {
  const int row = FList->currentRow();
  TNotifyRule* a = RuleOfRow(row);
  TNotifyRule* b = RuleOfRow(row + step);
  if (!a || !b) return;
  // The neighbour is found by row and then translated to an index. With a deleted rule between two
  // visible ones, the exchange is between positions 0 and 2. New numbers are given when the
  // changes are applied.
  FRules.Exchange(FRules.GetIndexByPointer(a), FRules.GetIndexByPointer(b));
  a->FModified = b->FModified = true;
  SetIsModified(true);
  FillRuleListbox();
  FList->setCurrentRow(row + step);
}

// ---- host --------------------------------------------------------------------------------------

TfrmVMNotificationBase::TfrmVMNotificationBase(QWidget* parent) : TUTCDialog(parent) {
  setObjectName(QStringLiteral("frmVMNotificationBase"));
  setWindowTitle(QStringLiteral("VM Notifications"));
  setMinimumSize(520, 440);
  auto* layout = new QVBoxLayout(this);
  FVMRules = new TfrmNotifyRules(this);
  layout->addWidget(FVMRules, 1);
  auto* box = new QDialogButtonBox(this);
  FOk = box->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  FOk->setObjectName(QStringLiteral("btOK"));
  FOk->setDefault(true);
  box->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("btCancel"));
  // The help module binds every button named btnHelp to its window's topic.
  box->addButton(QStringLiteral("Help"), QDialogButtonBox::HelpRole)->setObjectName(QStringLiteral("btnHelp"));
  connect(box, &QDialogButtonBox::accepted, this, &TfrmVMNotificationBase::btOKClick);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(box);
  (void)kNotifyHostRegistered;
}

TfrmVMNotificationBase::TfrmVMNotificationBase(QWidget* parent, const DB_ID& ownerId, qint32 ownerType, bool editable)
    : TfrmVMNotificationBase(parent) {
  SetOwner(ownerId, ownerType, editable);
}

void TfrmVMNotificationBase::SetOwner(const DB_ID& ownerId, qint32 ownerType, bool editable) {
  // The read-only state and the owner must be in place before the read, which fills the rows and
  // sets the buttons from them.
  FVMRules->ReadOnly = !editable;
  FVMRules->AUserID = ownerId;
  FVMRules->ARuleOwner = ownerType;
  FOk->setEnabled(editable);
  FVMRules->Velm_ReadData();
}

void TfrmVMNotificationBase::Edit(int ownerBoxId, int ownerDbId, int ownerType, const QString& caption, bool editable) {
  // Starts from a zeroed id and casts each part to the type of its field, so callers can pass
  // plain integers.
  DB_ID id{};
  id.boxID = static_cast<decltype(id.boxID)>(ownerBoxId);
  id.dbID = static_cast<decltype(id.dbID)>(ownerDbId);
  SetOwner(id, ownerType, editable);
  setWindowTitle(caption);
  // Blocks until the window is closed; an accepted window has already stored its changes.
  exec();
}

void TfrmVMNotificationBase::btOKClick() {
  // A refused store keeps the window and the edits, so that OK can be pressed again.
  if (FVMRules->IsChanged() && FVMRules->ApplyChanges() != OK_DB) return;
  accept();
}

void EditVMNotifications(QWidget* owner, const DB_ID& ownerId, qint32 ownerType, const QString& caption, bool editable) {
  // The window lives for this call only. Nothing is returned, because pressing OK stores the rules
  // from inside the window.
  TfrmVMNotificationBase d(owner, ownerId, ownerType, editable);
  d.setWindowTitle(caption);
  d.exec();
}
