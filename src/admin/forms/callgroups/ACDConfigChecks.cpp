// The checks of the call-group window before Apply: one problem at a time, with the group's row
// selected and the offending cell or control focused.
#include "core/ServerRecords.h"

#include "ACDConfig.h"
#include "grid/VedavoGrid.h"

#include "ACDDef.h"
#include "QueueFrames.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>

#include "common/StrIndex.h"
#include "core/CADTemplates.h"
#include "core/CentralLists.h"
#include "core/CentralServices.h"
#include "core/MessageDlg.h"
#include "core/ServiceConflicts.h"
#include "core/SystemServices.h"
#include "core/VelmUsers.h"
#include "kdb/modules/CallRouting.h"
#include "core/VelmExceptions.h"
#include "common/VelmStatedObject.h"

using KDB_Acd::TACDGroup;
using KDB_Acd::TCommonActionType;
using KDB_Acd::TCommonCHAction;

namespace acdconfigchecks {

// Ends the running check by exception, so a caller needs no return after it. A template row picks
// the constructor that carries that row, and the control is then dropped; otherwise the control,
// which may be null, goes along. A col of -1 means that no grid cell is to be opened. ValidateData
// catches the exception and turns it into message, selection and focus.
[[noreturn]] void Fail(const QString& message, int row, int col, QWidget* control = nullptr, int templateRow = -1) {
  if (templateRow != -1) throw EACDConfigException(message, row, col, templateRow);
  throw EACDConfigException(message, row, col, control);
}

QString KindName(const TVelmSystemService* s) { return KDB_Acd::ACDServiceName(s->ServiceType); }

// A service deleted in the window gives up its numbers with this Apply.
bool IsDeletedHere(const TVelmSystemService* s) { return s && s->InternalObjectState() == iosDeleted; }

// Drops punctuation and blanks so that two spellings of a number compare equal: "(555) 010-0200"
// and "555 0100200" both give "5550100200". Text without a digit gives an empty string, which
// CheckDIDDups takes as no number.
QString DigitsOf(const QString& number) {
  QString d;
  for (QChar c : number)
    if (c.isDigit()) d += c;
  return d;
}

}  // namespace acdconfigchecks

using namespace acdconfigchecks;

// Runs CheckGroup on the rows from the top and stops at the first EACDConfigException. Other
// exception types pass through to Apply, which at that point has not yet set its store flags.
bool TfrmACDConfig::ValidateData() {
  // The indexes are collected anew on each run, because ValidateDIDs and ValidateExtensions look
  // numbers up in them and would otherwise judge by values from before the latest edits.
  FACDConfig->CollectDIDIndexes(FSysDIDIndex, FUserDIDIndex, FLocationDIDIndex, *FEditedServices);
  FACDConfig->CollectExtIndexes(FSysExtIndex, FUserExtIndex, *FEditedServices);
  try {
    for (int row = 0; row < RowCount(); ++row) {
      TVelmSystemService* s = RowService(row);
      CheckGroup(row, s, FACDConfig->GetACDGroupByServiceID(s->PlanID));
    }
  } catch (const EACDConfigException& e) {
    // The message box comes before any focus change, and the row is selected before the cell or
    // control is focused, since the detail pages belong to the selected group. FRow can differ
    // from the row being checked, because CheckConflictsWithAA reports the row in which it found
    // the clash.
    ShowErrorDlg(e.Message());
    SelectRow(e.FRow);
    if (e.FCol != -1 && RowService(e.FRow)) GroupGrid->GoToDataCell(e.FCol, RowService(e.FRow), true);
    if (e.FControl) FindAndFocusControl(e.FControl);
    // The upper bound is tested against the template grid as filled after SelectRow, so a row
    // number it does not hold leaves the selection alone.
    if (e.FTemplateRow >= 0 && e.FTemplateRow < pvgTemplates->DataRowCount())
      pvgTemplates->SetSelectionAndCurrentCell(0, e.FTemplateRow);
    return false;
  }
  // Reached once every row has passed. The service conflicts come first; if they refuse, the fax
  // groups are not looked at, which keeps it to one problem at a time.
  return CheckSystemServiceFields() && CheckAllFXOGroupsAssigned();
}

// Brings up the detail page that holds the control, then focuses the control. The search ends at
// the first page that contains it; a control outside all pages is left untouched.
void TfrmACDConfig::FindAndFocusControl(QWidget* control) {
  for (int i = 0; i < pcGroupDetails->count(); ++i) {
    QWidget* page = pcGroupDetails->widget(i);
    // isAncestorOf is false for the widget itself, so a control that is itself the page needs the
    // separate comparison.
    if (page != control && !page->isAncestorOf(control)) continue;
    // The outer page is switched before the inner ones. In the walk up from the control, a tab
    // page's parent is the tab widget's internal stack, and the stack's parent is the QTabWidget,
    // hence the two parentWidget steps; indexOf then confirms that the widget really is one of its
    // pages.
    pcGroupDetails->setCurrentIndex(i);
    // Pages of inner page controls (the web chat's) that hold the control come up too.
    for (QWidget* w = control; w && w != page; w = w->parentWidget())
      if (auto* inner = w->parentWidget() ? qobject_cast<QTabWidget*>(w->parentWidget()->parentWidget()) : nullptr;
          inner && inner->indexOf(w) >= 0)
        inner->setCurrentWidget(w);
    // A hidden widget can't take the focus, so parent and control are shown first. A disabled
    // control gets no focus, but its page still comes to the front.
    if (control->parentWidget()) control->parentWidget()->setVisible(true);
    control->setVisible(true);
    if (control->isEnabled()) control->setFocus();
    return;
  }
}

// The dot belongs to the prefix: "page.Lobby" is reserved, "Pager" is not. CheckGroup applies this
// to the stOperator and stACD kinds.
bool TfrmACDConfig::IsNameReserved(const QString& name) {
  return name.startsWith(QLatin1String("Voice.Mail."), Qt::CaseInsensitive) ||
         name.startsWith(QLatin1String("Page."), Qt::CaseInsensitive);
}

// Quit options of an ICC queue need an announcement during which the caller can press the key;
// messages 4 and 5 do not count.
bool TfrmACDConfig::IsAnnounceAndQuitEnabled(const TVelmSystemService* s, const TACDGroup* g) {
  // Other kinds of service, and a service without a group record, have nothing to check and pass.
  if (s->ServiceType != stAdvancedACD || !g) return true;
  const KDB_Acd::TQueConfiguration& q = *g->que;
  // Music on hold counts as an announcement here, and so does any one of the first three queue
  // messages. Example: with one quit option enabled and message 4 as the sole announcement, quit
  // is true and announcements is false, so the result is false and CheckGroup refuses. Without an
  // enabled quit option the result is true whatever the announcements are.
  bool announcements = q.is_custom_phrase || q.enable_leaving_phrase || q.enable_agent_name || q.enable_music_on_hold;
  for (int i = 0; i < 3; ++i) announcements = announcements || q.que_msgs->GetItem(i)->enable_msg;
  bool quit = false;
  for (int i = 0; i < 3; ++i) quit = quit || q.que_quit_opts->GetItem(i)->enabled;
  return !(quit && !announcements);
}

// Compares the three options pairwise: 0-1, 0-2, 1-2. A pair counts if both are enabled, so a
// disabled option may keep a digit that another one uses: inputs 1, 2, 1 clash when the first and
// third are on, and pass when the third is off.
bool TfrmACDConfig::CheckDuplicateDigitsInQuitQueue(const TACDGroup& g) {
  const KDB_Acd::TQueQuitOptionFixedArray& options = *g.que->que_quit_opts;
  for (int i = 0; i < 3; ++i)
    for (int j = i + 1; j < 3; ++j) {
      const KDB_Acd::TQueQuitOption& a = *options.GetItem(i);
      const KDB_Acd::TQueQuitOption& b = *options.GetItem(j);
      if (a.enabled && b.enabled && a.input == b.input) return true;
    }
  return false;
}

// Each check throws through Fail at its first finding, so their order decides which problem the
// user sees first. The columns passed are those of the group grid: 1 with the name, 2 with the
// extension, 3 with the DID. g may be null; the checks that read the group's configuration are
// then skipped, while those on the service itself still run.
void TfrmACDConfig::CheckGroup(int row, TVelmSystemService* s, TACDGroup* g) {
  if (s->PlanName.isEmpty()) Fail(QStringLiteral("Please, specify name for %1.").arg(KindName(s)), row, 1);
  if ((s->ServiceType == stOperator || s->ServiceType == stACD) && IsNameReserved(s->PlanName))
    Fail(QStringLiteral("Name \"%1\" is reserved.\r\nPlease, change name for %2.").arg(s->PlanName, KindName(s)), row, 1);
  if (s->Extension.isEmpty()) Fail(QStringLiteral("Please, specify extension."), row, 2);
  if (!IsAnnounceAndQuitEnabled(s, g))
    Fail(QStringLiteral("Quit queue options can not be used if no announcements were configured."), row, -1);
  if (g) {
    CheckDestFields(row, s, g);
    CheckWavFileFields(row, g);
  }
  CheckDIDDups(row, s);
  if (g) {
    CheckMiscFields(row, g);
    ValidateDIDs(row, s, g);
    ValidateTemplates(row, g);
    CheckConflictsWithAA();
    CheckNumberAssoc(row, s, g);
    ValidateExtensions(row, s, g);
  }
  CheckFaxGroups(row, s);
}

// Services of the window that take faxes of that analog fax group; a service deleted here is gone.
static int CountFaxGroupUsers(const TVelmSystemServiceList& services, int faxGroup, const TVelmSystemService* except) {
  // A service is left out when it is the excepted object or carries the same PlanID (both boxID
  // and dbID), so another copy of that service isn't counted as a second user. With a null except,
  // every service not deleted here counts. HasDetails has to be tested before OpDetails is read.
  int n = 0;
  for (int i = 0; i < services.Count(); ++i) {
    const TVelmSystemService* other = services.SystemServices(i);
    if (other == except || other->InternalObjectState() == iosDeleted || !other->HasDetails()) continue;
    if (except && other->PlanID.boxID == except->PlanID.boxID && other->PlanID.dbID == except->PlanID.dbID) continue;
    if (other->OpDetails().AnalogFaxGroup == faxGroup) ++n;
  }
  return n;
}

// A fax group of 0 means none is assigned, so there is nothing to compare. The service itself is
// left out of the count, which makes a single further user already a duplicate.
void TfrmACDConfig::CheckFaxGroups(int row, TVelmSystemService* s) {
  if (!s->HasDetails() || s->OpDetails().AnalogFaxGroup == 0 || !KDB_Acd::IsACDServiceKind(s->ServiceType)) return;
  const int fax = s->OpDetails().AnalogFaxGroup;
  if (FaxGroupNameByNumber(fax).isEmpty()) return;  // no such FXO voice group
  if (CountFaxGroupUsers(*FEditedServices, fax, s) > 0)
    Fail(QStringLiteral("Duplicate fax group assignment. Each group may have been assigned only once"), row, -1, cbFaxGroup);
}

// Looks at the assignment from the side of the fax groups, once per Apply. An unassigned group
// brings a warning and the loop goes on, so Apply isn't held up by it; a group with two or more
// users is an error and refuses. If the list of groups can't be read, the error is shown and Apply
// is refused too.
bool TfrmACDConfig::CheckAllFXOGroupsAssigned() {
  std::vector<std::pair<QString, int>> groups;
  try {
    groups = ActiveInboundFaxGroups();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
    return false;
  }
  for (const auto& [name, number] : groups) {
    const int n = CountFaxGroupUsers(*FEditedServices, number, nullptr);
    if (n == 0)
      ShowWarningDlg(QStringLiteral("All configured Analog Fax Groups must be assigned to an Operator, \r\nACD, Inbound Call "
                                    "Center, or Hunt Group. Found unassigned group \"%1\"")
                         .arg(name));
    else if (n > 1) {
      ShowErrorDlg(QStringLiteral("Each configured Analog Fax Group can be assigned to the only one Operator, ACD or Hunt Group."));
      return false;
    }
  }
  return true;
}

// Checks the destination of each forwarding action that is in force. An action whose switch is
// off, or that does something other than forward, is passed over, so a leftover destination in it
// doesn't block Apply.
void TfrmACDConfig::CheckDestFields(int row, TVelmSystemService* s, TACDGroup* g) {
  auto check = [&](bool used, const TCommonCHAction& a, const QString& caption, TframeQueueAction* frame) {
    if (!used || a.action != TCommonActionType::chaForwardTo) return;
    const QString dest = a.forward_dest.trimmed();
    QWidget* focus = frame ? static_cast<QWidget*>(frame->edExt) : nullptr;
    if (dest.isEmpty()) Fail(QStringLiteral("Empty forward destination for \"%1\".").arg(caption), row, -1, focus);
    if (a.forward_dest == s->Extension || a.forward_dest == s->PlanName)
      Fail(QStringLiteral("ACD group can not forward to itself."), row, -1, focus);
    // The window's edited service list is handed over instead of the central one, so the
    // destination is judged together with services added or changed here and not yet stored.
    QString error;
    if (!CheckExtension(a.forward_dest, CentralLists().VelmUsers, FEditedServices.get(), error)) Fail(error, row, -1, focus);
  };
  const KDB_Acd::TCallHandlingSettings& ch = *g->call_handling;
  const KDB_Acd::TQueConfiguration& q = *g->que;
  // Forwarding all calls stands in for the separate cases: with it on, forward_action is checked
  // and the busy, no answer, logged out and ring no answer actions are not; with it off it is the
  // other way round. The queue guards and quit options below hang on their own switches and are
  // checked either way.
  const bool all = ch.enable_forward;
  check(all, *ch.forward_action, QStringLiteral("Enable"), forwardAllCallsActionFrame);
  check(!all, *ch.busy_action, QStringLiteral("Not available call handling"), busyActionFrame);
  check(!all, *ch.noanswer_action, QStringLiteral("No answer call handling"), noAnswerActionFrame);
  check(!all, *ch.logged_action, QStringLiteral("All agents logged out"), agentsLoggedOutActionFrame);
  check(!all, *ch.RNA_action, QStringLiteral("Group ring no answer handling"), groupRNAActionFrame);
  check(q.enable_wait_guard, *q.que_average, QStringLiteral("Average time longer than"), avgTimeOverflowAction);
  check(q.enable_length_guard, *q.que_length, QStringLiteral("Queue length longer than"), queueLengthOverflowAction);
  for (int i = 0; i < 3; ++i) {
    const KDB_Acd::TQueQuitOption& o = *q.que_quit_opts->GetItem(i);
    check(o.enabled, *o.action, QStringLiteral(" Quit queue options "), quitQueOpt[i]->actionFrame);
  }
  // Comes after the destinations of the quit options, so an empty destination is reported before a
  // repeated digit.
  if (CheckDuplicateDigitsInQuitQueue(*g)) Fail(QStringLiteral("Duplicate digit defined in \"Quit queue options\""), row, -1);
  // An stAdvancedACD service has its own switch for the queue timeout. For the other kinds the
  // action is checked whenever calls aren't all forwarded, even if enable_howlong_guard is off.
  check(s->ServiceType == stAdvancedACD ? q.enable_howlong_guard : !all, *q.howlong_action,
        QStringLiteral("Caller has been in queue longer than"), queueTimeoutActionFrame);
  // The chat settings are read for chat services alone. They follow the same scheme as the calls:
  // forwarding all chats replaces the six separate cases, while the average and length guards keep
  // their own switches.
  if (!s->IsChat) return;
  const KDB_Acd::TWebchatHandling& h = *g->webchat->handling;
  const bool fw = h.forward_enable;
  check(fw, *h.forward_action, QStringLiteral("Enable"), forwardAllChatsActionFrame);
  check(!fw, *h.busy_action, QStringLiteral("Not available chat handling"), busyChatActionFrame);
  check(!fw, *h.logged_action, QStringLiteral("All agents logged out"), agentsChatLoggedOutActionFrame);
  check(!fw, *h.RNA_action, QStringLiteral("No answer chat handling"), noAnswerChatActionFrame);
  check(!fw, *h.group_RNA_action, QStringLiteral("Group ring no answer handling"), groupRNAChatActionFrame);
  check(!fw, *h.howlong_action, QStringLiteral("Queue timeout"), queueChatTimeoutActionFrame);
  check(h.average_enable, *h.average_action, QStringLiteral("Average time longer than"), avgTimeOverflowChatAction);
  check(h.length_enable, *h.length_action, QStringLiteral("Queue length longer than"), queueLengthOverflowChatAction);
}

// An enabled announcement needs a file name that isn't blank; whether the file exists is not
// tested. All five queue messages are covered, unlike in IsAnnounceAndQuitEnabled, which looks at
// the first three.
void TfrmACDConfig::CheckWavFileFields(int row, TACDGroup* g) {
  const KDB_Acd::TQueConfiguration& q = *g->que;
  auto check = [&](bool on, const QString& file, const QString& caption, QWidget* control) {
    if (on && file.trimmed().isEmpty()) Fail(QStringLiteral("Empty wav file name for \"%1\"").arg(caption), row, -1, control);
  };
  check(q.is_custom_phrase, q.enter_que_phrase, QStringLiteral("Custom phrase on entry"), edCustomPhrase1);
  check(q.enable_leaving_phrase, q.leaving_que_phrase, QStringLiteral("Custom phrase"), edCustomPhrase2);
  for (int i = 0; i < 5; ++i)
    check(q.que_msgs->GetItem(i)->enable_msg, q.que_msgs->GetItem(i)->message_, QStringLiteral("While in queue"), edQueMsg[i]);
}

void TfrmACDConfig::CheckMiscFields(int row, TACDGroup* g) {
  // The limit itself is allowed: 5 passes, 4 is refused.
  if (g->general->drop_assignment_time < 5)
    Fail(QStringLiteral("\"Drop agent assignment after\" field can not be less than %1 sec.").arg(5), row, -1, velmseDropAgent);
  const TVelmSystemService* s = RowService(row);
  if (!s || s->ServiceType != stAdvancedACD) return;
  // Every name of the CAD text (split at commas, blanks kept) is a field of a visible template.
  const QString cad = g->call_handling->calls_memory->CAD;
  // Splitting an empty string yields one empty name, which would then be reported as an unknown
  // field, so an empty text has to leave here.
  if (cad.isEmpty()) return;
  // Gathers the field names of all visible templates into one list, so the names in the text may
  // come from different templates. Without a template list it stays empty and any name is refused.
  // Case is ignored but blanks count: "Name,Phone" gives "Name" and "Phone", while "Name, Phone"
  // gives " Phone" with a leading blank, which doesn't match a field "Phone".
  QStringList fields;
  if (const TCADTemplates* templates = CentralLists().VelmCADTemplates)
    for (int t = 0; t < templates->VisibleItemCount(); ++t) {
      const auto* tmpl = static_cast<const TCADTemplate*>(templates->GetVisibleItem(t));
      for (int f = 0; f < tmpl->Count(); ++f) fields << tmpl->Items(f)->Name();
    }
  for (const QString& name : cad.split(QLatin1Char(',')))
    if (!fields.contains(name, Qt::CaseInsensitive))
      Fail(QStringLiteral("\"%1\" from CAD field is not in templates.").arg(name), row, -1, edCAD);
}

// Holds the extensions of the group's inbound records against those of users and services. Blank
// ones are skipped, as a record may have a number instead; CheckNumberAssoc sees to it that one of
// the two is there.
void TfrmACDConfig::ValidateExtensions(int row, TVelmSystemService* s, TACDGroup* g) {
  for (int i = 0; i < g->inbound_DIDs->Count(); ++i) {
    const QString ext = g->inbound_DIDs->GetItem(i)->extension.trimmed();
    if (ext.isEmpty()) continue;
    // A user is a foreign owner in any case, so one entry is enough to refuse, and the first is
    // the one named.
    if (TStrIndexItem* users = FUserExtIndex.FindItem(ext); users && users->Count() > 0) {
      const auto* u = static_cast<const TVelmUser*>(users->GetObject(0));
      Fail(QStringLiteral("Duplicate extension found: Velm User \"%1\" already has extension %2").arg(u ? u->UniqueID : QString(), ext),
           row, -1, pvgInboundNumbers);
    }
    // All entries have to be walked, because the group's own service can be among them and must
    // not count as a duplicate of itself. An entry without an object still refuses, with "Unknown"
    // as the name.
    if (TStrIndexItem* services = FSysExtIndex.FindItem(ext))
      for (int k = 0; k < services->Count(); ++k) {
        const auto* other = static_cast<const TVelmSystemService*>(services->GetObject(k));
        if (other == s || IsDeletedHere(other)) continue;
        Fail(QStringLiteral("Duplicate extension found: System Service \"%1\" already has extension %2")
                 .arg(other ? other->PlanName : QStringLiteral("Unknown"), ext),
             row, -1, pvgInboundNumbers);
      }
  }
}

// Tests each inbound number within the group first, then against users, locations and services.
// Numbers are compared and looked up as trimmed text, not reduced to digits as in CheckDIDDups.
void TfrmACDConfig::ValidateDIDs(int row, TVelmSystemService* s, TACDGroup* g) {
  const KDB_Acd::TInboundDIDList& dids = *g->inbound_DIDs;
  for (int i = 0; i < dids.Count(); ++i) {
    const QString number = dids.GetItem(i)->number.trimmed();
    if (number.isEmpty()) continue;
    // Starting at i + 1 keeps a record from being compared with itself and visits each pair once.
    for (int j = i + 1; j < dids.Count(); ++j)
      if (dids.GetItem(j)->number.trimmed() == number)
        Fail(QStringLiteral("Duplicate DID in the group found"), row, -1, pvgInboundNumbers);
    if (TStrIndexItem* users = FUserDIDIndex.FindItem(number); users && users->Count() > 0) {
      const auto* u = static_cast<const TVelmUser*>(users->GetObject(0));
      Fail(QStringLiteral("Duplicate DID found: Velm User \"%1\" already has DID %2").arg(u ? u->UniqueID : QString(), number),
           row, -1, pvgInboundNumbers);
    }
    if (TStrIndexItem* locations = FLocationDIDIndex.FindItem(number); locations && locations->Count() > 0) {
      const auto* l = static_cast<const KDB_CallRouting::TLocation*>(locations->GetObject(0));
      Fail(QStringLiteral("Duplicate DID found: Location \"%1\" already has ANI %2").arg(l ? l->name : QString(), number), row,
           -1, pvgInboundNumbers);
    }
    // As with the extensions, the group's own service and services deleted in this window don't
    // count, so a number can move from a deleted group to another one in the same Apply.
    if (TStrIndexItem* services = FSysDIDIndex.FindItem(number))
      for (int k = 0; k < services->Count(); ++k) {
        const auto* other = static_cast<const TVelmSystemService*>(services->GetObject(k));
        if (other == s || IsDeletedHere(other)) continue;
        Fail(QStringLiteral("System Service \"%1\" and Inbound DID record \"%2\" have duplicate DID %3")
                 .arg(other ? other->PlanName : QStringLiteral("Unknown"), dids.GetItem(i)->description, number),
             row, -1, pvgInboundNumbers);
      }
  }
}

// The group's own DID against the members' DIDs.
void TfrmACDConfig::CheckDIDDups(int row, TVelmSystemService* s) {
  const QString own = DigitsOf(s->DID());
  if (own.isEmpty()) return;
  // The list isn't narrowed to this row's service, so an enabled assignment in any group counts.
  // Disabled entries and those without a user are passed over. A user without a DID can't match,
  // since own isn't empty here.
  for (int i = 0; i < FAgentAssignments.Count(); ++i) {
    const TAgentAssignment* a = FAgentAssignments.Assignments(i);
    if (!a->Enabled || !a->User) continue;
    if (DigitsOf(a->User->DID) == own)
      Fail(QStringLiteral("Duplicate DID found: Velm User \"%1\" already has DID %2").arg(a->User->UniqueID, s->DID()), row, 3);
  }
}

// Every preloaded template is chosen, and once.
void TfrmACDConfig::ValidateTemplates(int row, TACDGroup* g) {
  // A script_id of -1 is a row in which no template has been chosen. For a duplicate the later row
  // is the one selected: with ids 7, 9, 7 the first row meets its twin at j = 2, and the third row
  // is highlighted.
  const auto& links = *g->template_ids;
  for (int i = 0; i < links.Count(); ++i) {
    const int id = links.GetItem(i)->script_id;
    if (id == -1) Fail(QStringLiteral("Please, specify template."), row, -1, nullptr, i);
    for (int j = i + 1; j < links.Count(); ++j)
      if (links.GetItem(j)->script_id == id) Fail(QStringLiteral("Duplicate templates were found."), row, -1, nullptr, j);
  }
}

// The call groups against the services of other kinds (voice mail, auto attendant, ...).
void TfrmACDConfig::CheckConflictsWithAA() {
  // Reads the central list, not the window's copy, and skips the call-group kinds there. The
  // result doesn't depend on the row CheckGroup is at: the first call already covers all rows, so
  // a clash in the last row is reported while the first is being checked, and with its own row
  // number r.
  const TVelmSystemServiceList* global = CentralLists().SystemServices;
  if (!global) return;
  for (int i = 0; i < global->Count(); ++i) {
    const TVelmSystemService* other = global->SystemServices(i);
    if (KDB_Acd::IsACDServiceKind(other->ServiceType)) continue;
    // Both DIDs go through StripPhone before they are compared. The emptiness tests on DID and
    // extension keep two services that have none from being taken for duplicates.
    const QString otherDID = StripPhone(other->DID());
    for (int r = 0; r < RowCount(); ++r) {
      const TVelmSystemService* s = RowService(r);
      if (!s->Extension.isEmpty() && s->Extension.compare(other->Extension, Qt::CaseInsensitive) == 0)
        Fail(QStringLiteral("%1 has duplicate Extension with service \"%2\"").arg(KindName(s), other->PlanName), r, 2);
      if (!otherDID.isEmpty() && otherDID.compare(StripPhone(s->DID()), Qt::CaseInsensitive) == 0)
        Fail(QStringLiteral("%1 has the same DID as %2 service").arg(KindName(s), other->PlanName), r, 3);
      if (s->PlanName.compare(other->PlanName, Qt::CaseInsensitive) == 0)
        Fail(QStringLiteral("%1 has the same Name as another system service").arg(KindName(s)), r, 1);
    }
  }
}

// Each inbound record needs a description, and an extension or a number as well unless the service
// is alien. Description and extension must then be unique over the groups of all rows, without
// regard to case.
void TfrmACDConfig::CheckNumberAssoc(int row, TVelmSystemService* s, TACDGroup* g) {
  const KDB_Acd::TInboundDIDList& dids = *g->inbound_DIDs;
  for (int i = 0; i < dids.Count(); ++i) {
    const KDB_Acd::TInboundDID* d = dids.GetItem(i);
    if (d->extension.trimmed().isEmpty() && d->number.trimmed().isEmpty() && !s->IsAlien())
      Fail(QStringLiteral("Inbound DID or Extension must be specified."), row, -1, pvgInboundNumbers);
    if (d->description.trimmed().isEmpty())
      Fail(QStringLiteral("Inbound DID description must be specified."), row, -1, pvgInboundNumbers);
    // The walk includes this row's own group, so duplicates within the group are found too, and a
    // description equal to the group's own name is refused. A service without a group record still
    // has its name compared.
    for (int r = 0; r < RowCount(); ++r) {
      const TVelmSystemService* rs = RowService(r);
      if (rs->PlanName.compare(d->description, Qt::CaseInsensitive) == 0)
        Fail(QStringLiteral("One of System Services has same name with Inbound DID \"%1\".").arg(d->description), row, -1,
             pvgInboundNumbers);
      const TACDGroup* rg = FACDConfig->GetACDGroupByServiceID(rs->PlanID);
      if (!rg) continue;
      for (int k = 0; k < rg->inbound_DIDs->Count(); ++k) {
        const KDB_Acd::TInboundDID* e = rg->inbound_DIDs->GetItem(k);
        // Leaves out the record itself by address; without this each record would be a duplicate
        // of its own.
        if (e == d) continue;
        if (e->description.compare(d->description, Qt::CaseInsensitive) == 0)
          Fail(QStringLiteral("Duplicate Inbound DID description \"%1\".").arg(d->description), row, -1, pvgInboundNumbers);
        if (!e->extension.trimmed().isEmpty() && e->extension.compare(d->extension, Qt::CaseInsensitive) == 0)
          Fail(QStringLiteral("Duplicate Inbound DID extension \"%1\".").arg(d->extension), row, -1, pvgInboundNumbers);
      }
    }
  }
}

// Conflicts between the services found by the edit-state model, reported after the group checks.
bool TfrmACDConfig::CheckSystemServiceFields() {
  // A true result from ReopenConflictList counts as passed, and the conflict list isn't looked at.
  if (ReopenConflictList()) return true;
  for (int i = 0; i < SSConflictList->Count(); ++i) {
    const TConflictContainer& c = SSConflictList->ConflictContainers(i);
    // The conflict object need not be a service: the cast gives null for anything else, and such
    // an entry is skipped, as are services that aren't of a call-group kind.
    auto* s = dynamic_cast<TVelmSystemService*>(c.ConflictObject);
    if (!s || !KDB_Acd::IsACDServiceKind(s->ServiceType)) continue;
    const int sub = c.ConflictDetails.SubType();
    const TObjectConflictType level = c.ConflictDetails.ConfType();
    // These two subtypes stop Apply at error level; at any lower level they are passed over.
    if ((sub == 69 || sub == 76) && level != octError) continue;
    // The service may have no row in the grid. The message is then still shown, but no row is
    // selected and no cell opened.
    const int row = RowOfService(s);
    if (row >= 0) SelectRow(row);
    // tag is the grid column to open, numbered as in the Fail calls: subtype 10 gives 3, the DID
    // column, and 71 gives 1, the name. With -1 no cell is opened, and a subtype not listed keeps
    // 0, the first column.
    int tag = 0;
    if ((sub >= 0 && sub <= 2) || (sub >= 9 && sub <= 11) || (sub >= 66 && sub <= 68)) tag = 3;
    else if ((sub >= 3 && sub <= 8) || (sub >= 81 && sub <= 83)) tag = -1;
    else if (sub == 69 || sub == 70 || sub == 72 || sub == 76 || sub == 84) tag = 2;
    else if (sub == 71 || sub == 73 || sub == 74 || sub == 80) tag = 1;
    // For these two the general page is brought up instead of a grid cell, before the message, so
    // that it is already in view behind the box.
    if (sub == 81 || sub == 82) pcGroupDetails->setCurrentWidget(pgGeneral);
    ShowErrorDlg(ServiceConflictMessage(*s, c.ConflictDetails));
    // The cell's editor opens once the box is gone, so that it keeps the focus.
    if (sub != 81 && sub != 82 && row >= 0 && tag >= 0) GroupGrid->GoToDataCell(tag, RowService(row), true);
    return false;
  }
  return false;
}
