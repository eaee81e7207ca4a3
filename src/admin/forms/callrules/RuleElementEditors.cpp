// What a click on a call-rule value opens: each element kind's dialog or menu.
#include "forms/callrules/RuleDescription.h"

#include "core/CallRuleDef.h"
#include "core/MessageDlg.h"
#include "forms/callrules/CallRuleDialogs.h"
#include "forms/callrules/CallRuleValueDialogs.h"
#include "forms/callrules/DestinationDialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

// A negative result means the element is not one of its kinds; EditRuleElement then goes on to its
// closing message. Other results are passed on unchanged.
int EditNotifyElement(TBaseRuleElement* e, int spot, bool& others, QWidget* parent);

namespace {

// Pairs each greeting's text with its id. The ids are the ones the restricted voice-mail menu in
// EditAction offers, so the two lists belong together.
std::vector<std::pair<QString, int>> Greetings() {
  std::vector<std::pair<QString, int>> g;
  for (int id : {-3, -2, 0, 1, 2, 3, 4}) g.emplace_back(GreetingName(id), id);
  return g;
}

// A menu at the mouse cursor; the index of the chosen item, -1 when none.
int PopupChoice(QWidget* parent, const QStringList& items) {
  QMenu menu(parent);
  std::vector<QAction*> actions;
  for (const QString& s : items) {
    if (s == QLatin1String("-")) {
      menu.addSeparator();
      // A separator takes up a slot too, so the returned index is the position in `items`:
      // choosing "b" from "a", "-", "b" gives 2.
      actions.push_back(nullptr);
    } else {
      actions.push_back(menu.addAction(s));
    }
  }
  QAction* chosen = menu.exec(QCursor::pos());
  // A dismissed menu returns null, which would equal a separator's null entry; the first test
  // keeps that from being taken for a choice.
  for (size_t i = 0; i < actions.size(); ++i)
    if (actions[i] && actions[i] == chosen) return int(i);
  return -1;
}

// Edits the main or the fallback action in one of two ways: a restricted list offers only the
// forward dialog or small menus, other lists the full action dialog. Cancelling gives 0 on the
// first path and 2 on the second; the frame treats both as no change.
int EditAction(TCallHandlingAction* a, int spot, bool& others, QWidget* parent) {
  TConditionList* list = a->FConditionList;
  const bool restricted = list && list->FRestrictions;
  const bool fallback = dynamic_cast<TFindMeIfUnsucc*>(a) != nullptr;
  if (restricted) {
    // Outside the editor a forward target comes from the forward dialog; the voice-mail greeting
    // and recording from menus.
    if (a->FActionType == chraForward) {
      TCallRuleForwardDlg d(parent);
      d.SetDestination(a->FForwardDestination);
      if (d.exec() != QDialog::Accepted) return 0;
      a->FForwardDestination = d.Destination();
      a->FUndefined = false;
      a->UpdateTextSpotValues();
      return 1;
    }
    if (a->FActionType != chraVoiceMail) return 0;
    if (spot == 1) {
      const int at = PopupChoice(parent, {GreetingName(-3), GreetingName(-2), GreetingName(0), QStringLiteral("-"),
                                          GreetingName(1), GreetingName(2), GreetingName(3), GreetingName(4)});
      // Runs parallel to the menu above, with a filler at index 3 for the separator. Index 5, for
      // example, is greeting 2. A change to the menu needs the same change here.
      const int ids[] = {-3, -2, 0, 0, 1, 2, 3, 4};
      if (at < 0 || at == 3) return 0;
      a->FForwardGreeting = ids[at];
    } else if (spot == 3) {
      const int at = PopupChoice(parent, {QStringLiteral("Disconnect after greeting"), QStringLiteral("Record message")});
      if (at < 0) return 0;
      // The first entry, disconnecting after the greeting, is the one that means no recording.
      a->FNoRecording = at == 0;
    } else {
      return 0;
    }
    a->FMenuClicked = true;
    a->FUndefined = false;
    a->UpdateTextSpotValues();
    return 1;
  }
  const bool unconditional = list && list->Unconditional();
  TfrmCallRuleAction d(fallback ? chamFindMeIfUnsucc : chamAction, parent);
  // A rule the list reports as unconditional gets neither find-me nor the no-recording choice.
  d.SetEnableFindMe(!unconditional);
  d.SetEnableNoRecording(!unconditional);
  d.SetGreetings(Greetings());
  // An action that has no type yet opens the dialog on forwarding.
  d.SetActionType(a->FActionType == chraNone ? chraForward : a->FActionType);
  d.SetForwardGreeting(a->FForwardGreeting);
  d.SetNoRecording(a->FNoRecording);
  d.SetDestination(a->FForwardDestination);
  if (d.exec() != QDialog::Accepted) return 2;
  // Set on each accepted dialog, whatever was altered, so that the frame rebuilds its rows: a
  // change to or from find-me affects more than this sentence.
  others = true;
  a->FForwardDestination = d.Destination();
  a->FActionType = d.ActionType();
  a->FVMGreeting = 0;
  a->FForwardGreeting = d.ForwardGreeting();
  a->FNoRecording = d.NoRecording();
  a->FUndefined = false;
  // Only the main action switches find-me on or off; editing the fallback must leave it as it is.
  if (!fallback) {
    if (a->FActionType == chraFindMe) a->ActivateFindMe();
    else a->DeactivateFindMe();
  }
  a->UpdateTextSpotValues();
  return 1;
}

// "Your Presence": the presences offered in call rules.
int EditPresence(TPresenceRule* p, QWidget* parent) {
  // The element is written only after the dialog is accepted. Clearing FUndefined then lets the
  // frame drop the row's warning, and the text spots are refreshed last, from the new value.
  TfrmCallRulePresence d(parent);
  d.SetPresences(p->FPresences);
  if (d.exec() != QDialog::Accepted) return 2;
  p->FPresences = d.Presences();
  p->FUndefined = false;
  p->UpdateTextSpotValues();
  return 1;
}

// "Location Rule": one of the system's locations.
int EditLocation(TLocationRule* l, QWidget* parent) {
  TfrmCallRuleLocation d(parent);
  const auto& provider = RuleLocationsProvider();
  // Without a provider the dialog still opens, with an empty list.
  d.SetLocations(provider ? provider() : std::vector<TRuleLocation>(), l->FLocationID);
  if (d.exec() != QDialog::Accepted) return 2;
  l->FLocationID = d.LocationID();
  l->FLocationName = d.LocationName();
  l->FUndefined = false;
  l->UpdateTextSpotValues();
  return 1;
}

// Spot 1 edits the contacts, 3 the timeout and 5 the confirmation. Any other spot, including the
// -1 of an edit not started by the mouse, changes nothing.
int EditTry(TTryDestination* t, int spot, QWidget* parent) {
  if (spot == 1) {
    // Without a list there is no user to take, so the id {0, -1} is passed instead.
    const DB_ID user = t->FConditionList ? t->FConditionList->FUserID : DB_ID{0, -1};
    TfrmCallRuleDestination d(parent, user, t->FFormattedContacts);
    if (d.exec() != QDialog::Accepted) return 2;
    t->SetContacts(d.FormattedContacts());
    t->FUndefined = false;
    t->UpdateTextSpotValues();
    return 1;
  }
  if (spot == 3) {
    const int at = PopupChoice(nullptr, {QStringLiteral("7 seconds"), QStringLiteral("10 secods"), QStringLiteral("20 seconds"),
                                         QStringLiteral("30 seconds"), QStringLiteral("-"), QStringLiteral("Custom...")});
    const quint16 before = t->FTimeout;
    const int values[] = {7, 10, 20, 30};
    // Indexes 0 to 3 match the presets, so 2 sets 20 seconds; 4 is the separator and 5 asks for a
    // custom value.
    if (at >= 0 && at < 4) {
      t->SetTimeout(quint16(values[at]));
    } else if (at == 5) {
      QString value = QString::number(t->FTimeout);
      if (!CallHandlingInputBox(QStringLiteral("No Answer Action"), QStringLiteral("Time out in seconds:"), 0, value, 120) ||
          value.isEmpty())
        return 2;
      bool ok = false;
      const int v = value.toInt(&ok);
      // Text that is not a number falls back to the default timeout, while empty text has already
      // ended the edit above.
      t->SetTimeout(quint16(ok ? v : DefaultTryTimeout()));
      t->FUndefined = false;
    } else {
      return 2;
    }
    // The choice becomes the default even when it equals the present value: picking 20 on a
    // 20-second entry stores the default but returns 2.
    SetDefaultTryTimeout(t->FTimeout);
    return t->FTimeout != before ? 1 : 2;
  }
  if (spot == 5) {
    const int at = PopupChoice(nullptr, {FindMeConfirmationStr(0), FindMeConfirmationStr(1)});
    if (at < 0) return 2;
    // As with the timeout, the default is stored before the check for an unchanged value.
    SetDefaultTryConfirmation(at);
    if (at == t->FConfirmation) return 2;
    t->SetConfirmation(at);
    return 1;
  }
  return 2;
}

}  // namespace

// Tries the element's class against each known kind in turn and runs that kind's editor. An
// element no branch takes ends at the message at the bottom.
int EditRuleElement(TBaseRuleElement* e, int spot, bool& others, QWidget* parent) {
  // Cleared first, as most branches never touch it and the frame reads it after a change.
  others = false;
  // These two open nothing but return 1, so the frame still runs OnChange and AfterEdit.
  if (dynamic_cast<TBusyEvent*>(e) || dynamic_cast<TAnyCallEvent*>(e)) return 1;
  if (dynamic_cast<THolidaysRule*>(e)) return 2;
  if (auto* n = dynamic_cast<TNoAnswerEvent*>(e)) {
    QString value = QString::number(n->FRingsLong);
    if (!CallHandlingInputBox(QStringLiteral("No Answer Action"), QStringLiteral("Time out in seconds:"), 0, value, 60, parent) ||
        value.isEmpty())
      return 2;
    bool ok = false;
    const int v = value.toInt(&ok);
    // Input that is not a number is stored as 0.
    n->FRingsLong = ok ? v : 0;
    n->FUndefined = false;
    n->UpdateTextSpotValues();
    return 1;
  }
  if (auto* d = dynamic_cast<TWeekDaysRule*>(e)) {
    // The dialog works on a copy, so a cancelled edit leaves the element's days untouched.
    TWeekDaysSet days = d->FDays;
    if (!TfrmCallRuleDays::Execute(parent, days)) return 2;
    d->FDays = days;
    d->FUndefined = false;
    d->UpdateTextSpotValues();
    return 1;
  }
  if (auto* a = dynamic_cast<TCallHandlingAction*>(e)) return EditAction(a, spot, others, parent);
  if (auto* p = dynamic_cast<TPresenceRule*>(e)) return EditPresence(p, parent);
  if (auto* l = dynamic_cast<TLocationRule*>(e)) return EditLocation(l, parent);
  if (dynamic_cast<TTryAddMoreContacts*>(e)) {
    TConditionList* list = e->FConditionList;
    // No statement is created here: a TTryDestination already in the list is reset to its defaults
    // and activated. If none is found, the user is told and nothing changes.
    const int at = list ? list->GetConditionIndexByClassType<TTryDestination>(false) : -1;
    if (at < 0) {
      VelmMessageDlg(QStringLiteral("No more \"Try\" statement is available."), mtWarning, mbOK, 0);
      return 2;
    }
    TBaseRuleElement* t = list->GetRule(at);
    t->RestoreDefaults();
    t->SetActive(true);
    // Another element became active, so the frame must rebuild to show its row.
    others = true;
    return 1;
  }
  if (auto* t = dynamic_cast<TTryDestination*>(e)) return EditTry(t, spot, parent);
  if (auto* from = dynamic_cast<TCallFromRule*>(e)) {
    TfrmCallRuleFrom d(parent);
    d.SetEntries(from->FListFrom);
    if (d.exec() != QDialog::Accepted) return 2;
    from->FListFrom = d.Entries();
    from->FUndefined = false;
    from->UpdateTextSpotValues();
    return 1;
  }
  if (auto* span = dynamic_cast<TDateSpanRule*>(e)) {
    // The dialog gets a pointer to this copy, and the element's list is replaced only on
    // acceptance. The copy is declared before the dialog so that it outlives it.
    TDateSpanList copy;
    copy.Copy(span->FDateSpanList);
    TfrmCallRuleDateSpan d(parent);
    d.SetList(&copy);
    if (d.exec() != QDialog::Accepted) return 2;
    span->FDateSpanList.Copy(copy);
    span->FUndefined = false;
    span->UpdateTextSpotValues();
    return 1;
  }
  if (auto* frames = dynamic_cast<TTimeFrameRule*>(e)) {
    // Uses a working copy in the same way as the date spans.
    TTimeFrameList copy;
    copy.Copy(frames->FTimeFrameList);
    TfrmCallRuleTimeFrame d(parent);
    d.SetList(&copy);
    if (d.exec() != QDialog::Accepted) return 2;
    frames->FTimeFrameList.Copy(copy);
    frames->FUndefined = false;
    frames->UpdateTextSpotValues();
    return 1;
  }
  if (auto* u = dynamic_cast<TCallHandlingFindMeProvideUpates*>(e)) {
    const int at = PopupChoice(parent, {FindMeProvideUpdatesStr(false), FindMeProvideUpdatesStr(true)});
    // Choosing the setting already in force counts as no change.
    if (at < 0 || (at == 1) == u->FProvideUpdates) return 2;
    u->FProvideUpdates = at == 1;
    u->UpdateTextSpotValues();
    return 1;
  }
  if (const int r = EditNotifyElement(e, spot, others, parent); r >= 0) return r;
  ShowInfoDlg(QStringLiteral("Sorry, not implemented yet!"));
  return 2;
}
