/*
 * Loads the auto attendants with their schedules from the data manager's script records and stores
 * single schedules back. GetAAList builds the attendants from the system services and then calls
 * GetSchedules, which hands each script to AddRecord; that method finds the owner by service id,
 * so the attendants must be in the list before the scripts are read. Text crosses the library
 * interface as code page 1252 bytes. Saving and deleting work on one record and rely on its New
 * flag to tell whether the system already holds it.
 */
#include "Scheduler_Classes.h"

#include "core/AAProjects.h"
#include "core/CentralLists.h"
#include "core/DBMgrConnection.h"
#include "core/DllErrors.h"
#include "core/Holidays.h"
#include "core/MessageDlg.h"
#include "core/SystemServices.h"
#include "core/VelmExceptions.h"
#include "qtvcl/CodePage1252.h"

#include <cstring>

using namespace RulesReader;

namespace {

QByteArray ansi(const QString& s) { return qtvcl::CodePage1252::FromUnicode(s); }
QString fromAnsi(const char* s) { return s ? qtvcl::CodePage1252::ToUnicode(s, qsizetype(std::strlen(s))) : QString(); }

}  // namespace

TScheduleHolidays AA_CentralHolidays() {
  TScheduleHolidays h;
  // The central list is looked up at each call, not captured, so the answers follow a replaced
  // list and are false while there is none.
  h.Exists = [](const DB_ID& id) {
    THolidayList* list = CentralLists().VelmHolidays;
    return list && list->GetHolidayByID(id) != nullptr;
  };
  h.Covers = [](const DB_ID& id, const QDate& day) {
    THolidayList* list = CentralLists().VelmHolidays;
    if (!list) return false;
    if (IsNullId(id)) return list->IsDayHoliday(day);
    const THolidayRecord* r = list->GetHolidayByID(id);
    return r && r->IsDayWithinHoliday(day);
  };
  return h;
}

TAARecord* TAAScheduleList::Add(std::unique_ptr<TAARecord> r) {
  FItems.push_back(std::move(r));
  return FItems.back().get();
}

bool TAAScheduleList::GetAAList() {
  Clear();
  TVelmSystemServiceList* services = CentralLists().SystemServices;
  if (!services) return false;
  try {
    // Only an empty service list is fetched; a filled one is used as it stands.
    if (services->Count() == 0) services->Velm_GetSystemServiceList();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
    return false;
  }
  QStringList names;
  std::vector<TVelmSystemService*> objects;
  services->GetAANames(names, objects, true);
  for (size_t i = 0; i < objects.size(); ++i) {
    auto r = std::make_unique<TAARecord>();
    r->Name = names[qsizetype(i)];
    r->Extension = objects[i]->Extension;
    r->Enabled = objects[i]->Enabled;
    // AddRecord matches the ServiceId of a script against this id.
    r->ServiceID = objects[i]->PlanID;
    Add(std::move(r));
  }
  return GetSchedules();
}

bool TAAScheduleList::GetSchedules() {
  TAAProjectList projects;
  projects.Velm_GetProjectFileList();
  ScriptList list{};
  const bool read = GetScriptList(list) == 0;
  if (read) {
    // Errors are shown per script and the loop goes on, so one unreadable schedule does not hide
    // the others.
    for (xrpc_uint32_t i = 0; i < list.List.len; ++i) {
      QString error;
      AddRecord(projects, list.List.val[i], &error);
      if (!error.isEmpty()) ShowErrorDlg(error);
    }
    ScriptList_Free(&list);
  }
  for (auto& aa : FItems) aa->Schedule.SortByOrder();
  return read;
}

void TAAScheduleList::AddRecord(const TAAProjectList& projects, const Script& script, QString* error) {
  TAARecord* aa = GetAAByServiceID(Id(script.info.ServiceId));
  // A script of a service that is not a listed attendant is dropped without a message.
  if (!aa) return;
  auto r = std::make_unique<TUIScheduleRecord>();
  const QString text = fromAnsi(script.info.GUISettings);
  try {
    if (text.contains(QLatin1String("Version"))) {
      TRulesReader reader(text);
      const TScheduleHolidays holidays = AA_CentralHolidays();
      // A syntax error ends here and the partly read record is still filed; a malformed value
      // reaches the outer catch, which skips the record.
      try {
        r->ReadFromStringStream_Ver2(reader, &holidays);
      } catch (const ERulesReaderException& e) {
        if (error) *error = QStringLiteral("Error: %1").arg(e.Message);
      }
    } else {
      r->ReadFromStringStream_Ver1(text);
    }
  } catch (const ERulesConvertError& e) {
    if (error) *error = QStringLiteral("Error occured while reading the Schedule record from stream!\r\n%1").arg(e.Message);
    return;
  }
  // Set after reading, so that the identity and order of the script record win over anything the
  // text held.
  r->New = false;
  r->Modified = false;
  r->ScriptID = Id(script.ScriptID);
  r->ServiceID = Id(script.info.ServiceId);
  r->Order = script.info.ScriptNo;
  const QString project = fromAnsi(script.info.Name);
  const int p = projects.IndexOfProject(project);
  r->AAName = p >= 0 ? project : QString();
  r->AAUser = p >= 0 ? projects.Projects(p)->User : true;
  aa->Schedule.Add(std::move(r));
}

TAARecord* TAAScheduleList::GetAAByServiceID(const DB_ID& id) const {
  for (const auto& aa : FItems)
    if (SameId(aa->ServiceID, id)) return aa.get();
  return nullptr;
}

bool TAAScheduleList::CheckReferencedSchedules(const QString& projectName, TAARecord** aa,
                                               TUIScheduleRecord** schedule) const {
  for (const auto& a : FItems)
    for (int i = 0; i < a->Schedule.Count(); ++i) {
      TUIScheduleRecord* r = a->Schedule.Records(i);
      // SetRecord can pad a schedule list with empty entries, hence the null test.
      if (r && r->AAName.compare(projectName, Qt::CaseInsensitive) == 0) {
        if (aa) *aa = a.get();
        if (schedule) *schedule = r;
        return false;
      }
    }
  return true;
}

void Velm_SaveSchedule(TUIScheduleRecord& r, TRulesWriter& writer) {
  r.WriteToStringStream(writer);
  // The script only points into these two buffers, so they must outlive the AddScript or SetScript
  // call.
  QByteArray name = ansi(r.AAName);
  QByteArray settings = ansi(writer.Stream());
  Script s{};
  s.ScriptID = Rec(r.New ? kNullScheduleId : r.ScriptID);
  s.info.ServiceId = Rec(r.ServiceID);
  s.info.ScriptNo = std::int16_t(r.Order);
  s.info.Name = name.data();
  std::memset(s.info.Condition, 0, sizeof s.info.Condition);
  s.info.GUISettings = settings.data();
  DB_ID desc = kNullScheduleId;
  if (TAAProjectList* projects = CentralLists().AA_Projects) {
    const int d = projects->IndexOfDescription(r.AAName);
    desc = d >= 0 ? projects->Descriptions(d)->Id : projects->AddNewDescAndSave(r.AAName, false);
  }
  s.info.Script_Desc_ID = Rec(desc);
  if (r.New) {
    // If AddScript raises, New and Modified stay set and a later save adds the record again.
    r.ScriptID = AddScript(s.info);
    r.New = false;
  } else if (SetScript(s) < 0) {
    throw EVelmDllException(QStringLiteral("The schedule \"%1\" could not be stored.").arg(r.Name));
  }
  r.Modified = false;
}

bool Velm_DeleteSchedule(const TUIScheduleRecord& r) {
  // A record that was never stored has nothing to delete and counts as deleted.
  if (r.New) return true;
  return DeleteScript(r.ScriptID) >= 0;
}
