// Call-attached-data templates and code lists against velmsim (127.0.154.1) through the library
// with the program's error callback: loading, an edit of both stored in one transaction, the
// system's refusals, and other administrators' changes.
#include <gtest/gtest.h>

#include "core/ServerRecords.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/CADTemplates.h"
#include "core/CentralLists.h"
#include "core/DBMgrConnection.h"
#include "core/StartupHooks.h"
#include "core/VelmExceptions.h"
#include "qtvcl/MessageBus.h"
#include "sim/Sim_Fixture.h"
#include "sim/Velmsim.h"
#include "../central/CentralTestSupport.h"
#include "../core/CoreTestEnvironment.h"

using namespace central_test;

namespace {

constexpr const char* kPassword = "Cad-Test-Pw1";

::testing::Environment* const core_env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment);

using Codes = std::vector<std::pair<std::string, std::string>>;

// Builds a row as the simulator stores it, with the list encoded by its XDR routine. The items
// point straight into the strings of codes, which is enough because encoding ends before the
// function returns. A row to be added keeps the id -1; an update passes the real one.
Sim_DataManager::Row codeListRow(std::string name, const Codes& codes, std::int32_t rowId = -1) {
  std::vector<TCustomCodeItem> items;
  for (const auto& [code, descr] : codes)
    items.push_back(TCustomCodeItem{const_cast<char*>(code.c_str()), const_cast<char*>(descr.c_str())});
  TCustomCodeList l;
  // Members that are not set below must be null or zero, because the encoder reads the whole
  // structure.
  std::memset(static_cast<void*>(&l), 0, sizeof l);
  l.id = RecDB_ID{0, rowId};
  l.name = name.data();
  l.items.len = xrpc_uint32_t(items.size());
  // An empty list is coded as count 0 with a null element pointer.
  l.items.val = items.empty() ? nullptr : items.data();
  Sim_DataManager::Row r;
  r.id = rowId;
  r.key1 = name;
  r.value = sim_xdr_encode(&xdr_TCustomCodeList, &l);
  return r;
}

// One field for templateRow. A field that refers to no code list has -1 in list.
struct FieldSpec {
  std::string name;
  TCADTemplateFieldType type;
  std::int32_t list;
  std::string def;
};

// Same method as codeListRow. Each field gets the length 100 and the flag word 8, which a loaded
// field shows as the session bar location.
Sim_DataManager::Row templateRow(std::string name, std::string title, const std::vector<FieldSpec>& specs,
                                 std::int32_t rowId = -1) {
  std::vector<TCustomCADTemplateField> fields;
  std::vector<std::string> texts;
  // The fields hold raw pointers into these strings. Growth of the vector would move the strings
  // and leave the pointers invalid, so room for two texts per field is taken first; two fields
  // need 4.
  texts.reserve(specs.size() * 2);
  for (const FieldSpec& s : specs) {
    texts.push_back(s.name);
    char* n = texts.back().data();
    texts.push_back(s.def);
    char* d = texts.back().data();
    fields.push_back(TCustomCADTemplateField{n, s.type, RecDB_ID{0, s.list}, 100, 8, d});
  }
  TCustomCADTemplate t;
  std::memset(static_cast<void*>(&t), 0, sizeof t);
  t.id = RecDB_ID{0, rowId};
  t.name = name.data();
  t.title = title.data();
  t.fields.len = xrpc_uint32_t(fields.size());
  t.fields.val = fields.empty() ? nullptr : fields.data();
  Sim_DataManager::Row r;
  r.id = rowId;
  r.key1 = name;
  r.value = sim_xdr_encode(&xdr_TCustomCADTemplate, &t);
  return r;
}

using Probe = BusProbe;

// Each test starts with the code list "Reasons" and the templates "Inbound" and "Outbound" in the
// simulator, and with the central lists loaded from it.
class CADSim : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallCentralLists();
    // The code list is added first, because the template's field needs its id. All rows are added
    // before the login, so the first load already finds them.
    reasons = other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kCodeList,
                          codeListRow("Reasons", {{"R1", "First"}, {"R2", "Second"}}));
    ASSERT_GT(reasons, 0);
    inbound = other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kCadTemplate,
                          templateRow("Inbound", "Caller", {{"Reason", CAD_FTYPE_CUSTOM_CODE_LIST, reasons, "R2"},
                                                            {"Account", CAD_FTYPE_STRING, -1, ""}}));
    outbound = other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kCadTemplate,
                           templateRow("Outbound", "Callee", {}));
    ASSERT_GT(outbound, 0);
    // The login comes last; a fatal failure in any step of SetUp skips the test body.
    ASSERT_TRUE(login_and_load(QStringLiteral("127.0.154.1"), QLatin1String(kPassword)));
  }
  void TearDown() override {
    FreeGlobalClasses();
    disconnect_from_velm();
  }
  Sim_DataManager& dm() { return system.sim->datamanager(); }
  TCADTemplates& central() { return *CentralLists().VelmCADTemplates; }
  // Reads the templates from the system into a new collection, so a test can compare what is
  // stored with what the central list holds.
  std::unique_ptr<TCADTemplates> serverTemplates() {
    auto t = std::make_unique<TCADTemplates>();
    t->Velm_GetTemplateFieldList();
    return t;
  }
  // Returns a separate copy on each call; marks and edits in one copy are not seen in the next.
  std::unique_ptr<TCADCodeLists> serverLists() {
    auto l = std::make_unique<TCADCodeLists>();
    l->Velm_GetCustomCodeLists();
    return l;
  }
  // Closes an open transaction without its changes.
  static void dropTransaction() {
    StartTransaction();
    SilentCommitTransaction();
  }

  // As a member, the simulator is running before SetUp and is destroyed only after TearDown has
  // closed the connection to it.
  Sim_Fixture system{sim_options(154, 1, kPassword)};
  std::int32_t reasons = -1, inbound = -1, outbound = -1;
};

// ---- loading -----------------------------------------------------------------------------------

TEST_F(CADSim, LoadsTemplatesWithTheirFieldsAndCodeListsWithTheirCodes) {
  ASSERT_EQ(central().Count(), 2);
  ASSERT_EQ(central().VisibleItemCount(), 2);
  const TCADTemplate* in = central().GetByDB_ID(id(inbound));
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(in->Name(), QStringLiteral("Inbound"));
  EXPECT_EQ(in->Title(), QStringLiteral("Caller"));
  EXPECT_EQ(in->InternalObjectState(), iosInitial);
  ASSERT_EQ(in->Count(), 2);
  EXPECT_EQ(in->Items(0)->FieldType(), CAD_FTYPE_CUSTOM_CODE_LIST);
  // The loaded field carries the id of its list; a link to a list object has to be made
  // separately.
  EXPECT_EQ(in->Items(0)->CustomCodeListID().dbID, reasons);
  EXPECT_EQ(in->Items(0)->DefaultValue(), QStringLiteral("R2"));
  // Comes from the flag word 8 that templateRow wrote.
  EXPECT_EQ(in->Items(0)->VelmIELocation(), mflSessionBar);
  EXPECT_EQ(in->Items(1)->Name(), QStringLiteral("Account"));

  auto lists = serverLists();
  ASSERT_EQ(lists->Count(), 1);
  const TCADCodeList* l = lists->GetCodeListByDB_ID(id(reasons));
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->InternalObjectState(), iosInitial);
  ASSERT_EQ(l->Count(), 2);
  EXPECT_EQ(l->Items(1)->Code(), QStringLiteral("R2"));
  EXPECT_EQ(l->Items(1)->Description(), QStringLiteral("Second"));
  EXPECT_FALSE(l->HasErrors());
}

// ---- storing an edit ---------------------------------------------------------------------------

TEST_F(CADSim, AnEditOfListsAndTemplatesIsStoredInOneTransaction) {
  // Created before the edit, so that it sees the broadcast of the merge.
  Probe probe;
  auto lists = serverLists();
  auto* outcomes = new TCADCodeList;
  // The placeholder id stands in until the list is stored and receives its real one.
  outcomes->SetListID(lists->GetUniqFakeId());
  outcomes->SetName(QStringLiteral("Outcomes"));
  outcomes->SetInternalObjectState(iosNew);
  outcomes->Add(QStringLiteral("Sold"), QStringLiteral("A sale"));
  lists->Add(outcomes);
  // Turns the stored list into iosModified. With "R1" and "R2" it then has 3 codes, the number
  // expected from the system later.
  lists->GetCodeListByDB_ID(id(reasons))->Add(QStringLiteral("R3"), QStringLiteral("Third"));

  TCADTemplates work;
  // The edit works on a copy, so the central list stays as loaded until the merge succeeds.
  central().Clone(work);
  // Clone leaves the links out, so they are made again to the lists being edited here.
  work.AssignCustomCodeListToTemplate(*lists);
  auto* survey = new TCADTemplate;
  survey->SetListID(work.GetUniqFakeId());
  survey->SetName(QStringLiteral("Survey"));
  survey->SetInternalObjectState(iosNew);
  TCADTemplateField* f = survey->Add();
  f->SetName(QStringLiteral("Outcome"));
  f->SetFieldType(CAD_FTYPE_CUSTOM_CODE_LIST);
  // Links to the object and not to its id, which is still a placeholder. The linked list's id wins
  // when the field is read, so the field follows once the list has its real id.
  f->SetCustomCodeList(outcomes);
  // Set after the type, because a change of type empties the default.
  f->SetDefaultValue(QStringLiteral("Sold"));
  work.Add(survey);
  work.GetByDB_ID(id(inbound))->SetTitle(QStringLiteral("Caller details"));
  // Marks the template so that the merge sends it; one in the state iosNew would keep that state.
  work.GetByDB_ID(id(inbound))->SetStateModifiedIfNotNew();
  // "Outbound" is stored, so it is only marked iosDeleted and stays in the copy until the merge.
  work.DeleteVisibleItem(work.VisibleIndexOf(work.GetByDB_ID(id(outbound))));

  StartTransaction();
  // The lists go before the templates: here "Outcomes" gets its real id, which the field of
  // "Survey" then passes on. In the reverse order the template would be sent with the placeholder.
  lists->Velm_SetCustomCodeLists();
  EXPECT_TRUE(central().MergeWithClone(work));
  CommitTransaction();

  ASSERT_FALSE(outcomes->IdIsFake());
  EXPECT_FALSE(lists->SomethingChanged());
  auto stored = serverTemplates();
  // "Outbound" left and "Survey" came, so the number is 2 again.
  ASSERT_EQ(stored->Count(), 2);
  EXPECT_EQ(stored->GetByDB_ID(id(outbound)), nullptr);
  EXPECT_EQ(stored->GetByDB_ID(id(inbound))->Title(), QStringLiteral("Caller details"));
  // The merge wrote the id given by the system back into the edited template, so survey can be
  // used for the lookup.
  const TCADTemplate* s = stored->GetByDB_ID(survey->ListID());
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->Count(), 1);
  EXPECT_TRUE(IsEqual(s->Items(0)->CustomCodeListID(), outcomes->ListID())) << "the new list's stored id";
  EXPECT_EQ(s->Items(0)->DefaultValue(), QStringLiteral("Sold"));
  EXPECT_EQ(serverLists()->GetCodeListByDB_ID(id(reasons))->Count(), 3);

  // The central list became a copy of the stored edit.
  ASSERT_EQ(central().Count(), 2);
  EXPECT_NE(central().GetByDB_ID(survey->ListID()), nullptr);
  EXPECT_EQ(central().GetByDB_ID(id(outbound)), nullptr);
  EXPECT_FALSE(central().SomethingChanged());
  // Pending events are handled first, so that a posted broadcast is counted.
  QCoreApplication::processEvents();
  EXPECT_EQ(probe.seen.count(VELM_CAD_TEMPLATES_CHANGE), 1);

  // Nothing changed: nothing sent, no broadcast.
  TCADTemplates same;
  // A fresh copy has no marks, so the merge has nothing to send but still returns true.
  central().Clone(same);
  EXPECT_TRUE(central().MergeWithClone(same));
  QCoreApplication::processEvents();
  EXPECT_EQ(probe.seen.count(VELM_CAD_TEMPLATES_CHANGE), 1);
}

// ---- refusals ----------------------------------------------------------------------------------

TEST_F(CADSim, RefusalsRaiseTheSystemsReasonAndChangeNothing) {
  // Each case edits a fresh copy of the central list and names the message that the system's
  // refusal must carry.
  const struct {
    const char* what;
    const char* fault;  // injected into velmsim, or null
    std::function<void(TCADTemplates&)> edit;
    QString message;
  } cases[] = {
      {"a name in use", nullptr,
       [](TCADTemplates& w) {
         auto* t = new TCADTemplate;
         t->SetListID(w.GetUniqFakeId());
         t->SetName(QStringLiteral("Outbound"));
         t->SetInternalObjectState(iosNew);
         w.Add(t);
       },
       QStringLiteral("Unique ID is in use")},
      {"a template the system no longer has", nullptr,
       [](TCADTemplates& w) {
         auto* t = new TCADTemplate;
         // No template has this id, so the iosModified mark leads to an update the system has to
         // refuse.
         t->SetListID(id(999));
         t->SetName(QStringLiteral("Ghost"));
         t->SetInternalObjectState(iosModified);
         w.Add(t);
       },
       QStringLiteral("Call Attached Data template is not found")},
      {"an injected error after one change", "-5@1",
       [this](TCADTemplates& w) {
         // Two changes are queued, so the first can be accepted before the error comes. The checks
         // after the case then show that the new title was not kept.
         w.GetByDB_ID(id(inbound))->SetTitle(QStringLiteral("changed"));
         w.GetByDB_ID(id(inbound))->SetStateModifiedIfNotNew();
         w.DeleteVisibleItem(w.VisibleIndexOf(w.GetByDB_ID(id(outbound))));
       },
       QStringLiteral("Item not found")},
  };
  Probe probe;
  for (const auto& c : cases) {
    // A new copy for each case keeps the marks of one refused edit out of the next.
    TCADTemplates work;
    central().Clone(work);
    c.edit(work);
    if (c.fault) {
      ASSERT_TRUE(system.sim->configure("dm_fail", c.fault));
    }
    StartTransaction();
    try {
      central().MergeWithClone(work);
      // Reached only if the merge does not throw; the failure is recorded and the loop goes on.
      ADD_FAILURE() << c.what << ": no error";
    } catch (const EVelmDllLogicalError& e) {
      EXPECT_EQ(e.Message(), c.message) << c.what;
    }
    // Switched off before the transaction is dropped and the templates are read again, so that the
    // injected error cannot hit those calls. For cases without a fault this changes nothing.
    ASSERT_TRUE(system.sim->configure("dm_fail", "0"));
    dropTransaction();
    auto stored = serverTemplates();
    ASSERT_EQ(stored->Count(), 2) << c.what;
    EXPECT_EQ(stored->GetByDB_ID(id(inbound))->Title(), QStringLiteral("Caller")) << c.what;
    // The exception leaves the merge before the central list takes over the copy, so both
    // templates and the old title are still there.
    EXPECT_EQ(central().Count(), 2) << c.what;
    EXPECT_EQ(central().GetByDB_ID(id(inbound))->Title(), QStringLiteral("Caller")) << c.what;
  }
  // Gives a posted broadcast the chance to arrive; without this the count of 0 would prove little.
  QCoreApplication::processEvents();
  EXPECT_EQ(probe.seen.count(VELM_CAD_TEMPLATES_CHANGE), 0);

  // Code lists: a missing one cannot be deleted, a list needs a name.
  auto lists = serverLists();
  auto* ghost = new TCADCodeList;
  // The system has no list with this id, and the iosDeleted mark makes the store ask for its
  // deletion.
  ghost->SetListID(id(777));
  ghost->SetName(QStringLiteral("Ghost"));
  ghost->SetInternalObjectState(iosDeleted);
  lists->Add(ghost);
  StartTransaction();
  try {
    lists->Velm_SetCustomCodeLists();
    ADD_FAILURE() << "no error";
  } catch (const EVelmDllLogicalError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Custom Code list is not found"));
  }
  // Closes the refused transaction before the lists are read again below.
  dropTransaction();
  EXPECT_EQ(ghost->InternalObjectState(), iosDeleted) << "marks stay until stored";
  EXPECT_EQ(serverLists()->Count(), 1);
}

// ---- other administrators ----------------------------------------------------------------------

TEST_F(CADSim, AnotherAdministratorsTemplateChangesReloadTheCentralList) {
  const std::int32_t added = other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kCadTemplate,
                                         templateRow("Chat", "Visitor", {{"Topic", CAD_FTYPE_TEXT, -1, ""}}));
  ASSERT_GT(added, 0);
  // The change arrives as a notification, so the test waits until the central list shows it
  // instead of reading at once.
  ASSERT_TRUE(WaitUntil([&] { return central().GetByDB_ID(id(added)) != nullptr; }));
  EXPECT_EQ(central().GetByDB_ID(id(added))->Items(0)->FieldType(), CAD_FTYPE_TEXT);

  // The row carries the real id and no fields, so after the reload the title is new and the field
  // count is 0.
  other_admin(dm(), Sim_DataManager::kUpdate, Sim_DataManager::kCadTemplate,
              templateRow("Inbound", "Renamed", {}, inbound));
  ASSERT_TRUE(WaitUntil([&] {
    // Looked up again on every poll and checked for null, since a reload need not keep the same
    // object.
    const TCADTemplate* t = central().GetByDB_ID(id(inbound));
    return t && t->Title() == QStringLiteral("Renamed");
  }));
  EXPECT_EQ(central().GetByDB_ID(id(inbound))->Count(), 0);

  // For a deletion only the id of the row is filled in.
  Sim_DataManager::Row gone;
  gone.id = outbound;
  other_admin(dm(), Sim_DataManager::kDelete, Sim_DataManager::kCadTemplate, gone);
  EXPECT_TRUE(WaitUntil([&] { return central().GetByDB_ID(id(outbound)) == nullptr; }));
}

TEST_F(CADSim, AnotherAdministratorsCodeListChangesPatchAnOpenCopy) {
  auto lists = serverLists();
  TExternalChangeResult result;
  // The earlier handler is kept and called first, so the program's own handling of changes goes on
  // beside this test's.
  auto previous = StartupHooks().DispatchGlobalClassChanges;
  StartupHooks().DispatchGlobalClassChanges = [&](const TAdminUINotification* n) {
    if (previous) previous(n);
    const TExternalChangeDescr d = GetExternalChangeTypeSet(n);
    // Passes on only notifications that concern code lists; the open copy is patched and result
    // collects the counts.
    if (d.Has(echkCustomCodeList)) lists->ProcessExternalChanges(&d, result);
  };
  // Puts the earlier handler back on every way out, also when an ASSERT returns early. The handler
  // refers to lists and result, which are declared before this guard and so are still alive when
  // it runs.
  struct Restore {
    std::function<void(const TAdminUINotification*)> f;
    ~Restore() { StartupHooks().DispatchGlobalClassChanges = f; }
  } restore{previous};

  // A list edited here and changed there: the count of lost edits grows, the system's version wins.
  TCADCodeList* mine = lists->GetCodeListByDB_ID(id(reasons));
  // Two stored codes and this one make 3, while the system's new version has 4, so the count tells
  // which version is in place.
  mine->Add(QStringLiteral("Local"), QString());
  ASSERT_EQ(mine->InternalObjectState(), iosModified);
  other_admin(dm(), Sim_DataManager::kUpdate, Sim_DataManager::kCodeList,
              codeListRow("Reasons", {{"X1", ""}, {"X2", ""}, {"X3", ""}, {"X4", ""}}, reasons));
  // The notification has not been handled yet, so the local edit is still there; only the wait
  // that follows lets it through.
  ASSERT_EQ(mine->Count(), 3);
  ASSERT_TRUE(WaitUntil([&] { return mine->Count() == 4; }));
  EXPECT_EQ(result.Changed, 1);
  EXPECT_EQ(mine->Items(0)->Code(), QStringLiteral("X1"));
  EXPECT_EQ(mine->InternalObjectState(), iosInitial);
  EXPECT_EQ(lists->GetCodeListByDB_ID(id(reasons)), mine) << "read again into the same object";

  const std::int32_t added =
      other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kCodeList, codeListRow("Moods", {{"M", ""}}));
  ASSERT_TRUE(WaitUntil([&] { return lists->GetCodeListByDB_ID(id(added)) != nullptr; }));
  // "Moods" joins "Reasons" in the view without the whole collection being read again by the test.
  EXPECT_EQ(lists->VisibleItemCount(), 2);

  Sim_DataManager::Row gone;
  gone.id = reasons;
  other_admin(dm(), Sim_DataManager::kDelete, Sim_DataManager::kCodeList, gone);
  // From here on mine must not be used, as its list is no longer in the collection.
  ASSERT_TRUE(WaitUntil([&] { return lists->GetCodeListByDB_ID(id(reasons)) == nullptr; }));
  // Only "Moods" is left in the view.
  EXPECT_EQ(lists->VisibleItemCount(), 1);
}

}  // namespace
