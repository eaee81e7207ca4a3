// The call-group model without a system: links of new groups to new services, group defaults,
// the number indexes, the template snapshot, the agent-script key parser and preview (UTF-16LE,
// checked with iconv), the upload queue over a recording file area, and the grid sort text.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>
#include <stdexcept>

#include "core/ServerRecords.h"
#include "ACDDef.h"
#include "ACDScriptKeys.h"
#include "common/StrIndex.h"
#include "core/SystemServices.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridColumns.h"
#include "../core/CoreTestEnvironment.h"

using namespace KDB_Acd;

namespace {

::testing::Environment* const acd_model_env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment);

// The group is handed over to the list by release(), so the caller gets a plain pointer that it
// must not delete and that is valid only as long as the list keeps the group.
TACDGroup* addGroup(TVelmACDConfig& wc, int serviceId, const QString& description = {}) {
  std::unique_ptr<TACDGroup> g(TACDGroup::CreateInstance(nullptr));
  // This id is the tie between a group and its service; the tests build services and references
  // with the same first part, 0.
  g->sys_service_id = ::DB_ID{0, serviceId};
  g->general->description = description;
  TACDGroup* raw = g.get();
  EXPECT_GE(wc.ACDConfig()->groups->Add(g.release()), 0);
  return raw;
}

// The name is derived from the id, so template 2 appears as "T2" in the upload error messages. As
// with groups, the list takes the object over.
TScriptTemplate* addTemplate(TVelmACDConfig& wc, int id, int version, const QString& path = {}) {
  std::unique_ptr<TScriptTemplate> t(TScriptTemplate::CreateInstance(nullptr));
  t->id = id;
  t->version = version;
  t->name = QStringLiteral("T%1").arg(id);
  t->path = path;
  TScriptTemplate* raw = t.get();
  EXPECT_GE(wc.ACDConfig()->templates->Add(t.release()), 0);
  return raw;
}

void addInbound(TACDGroup& g, const QString& number, const QString& extension) {
  std::unique_ptr<TInboundDID> d(TInboundDID::CreateInstance(nullptr));
  d->number = number;
  d->extension = extension;
  // ASSERT needs a void function and, when it fails, returns from this helper only.
  ASSERT_GE(g.inbound_DIDs->Add(d.release()), 0);
}

TVelmSystemService* addService(TVelmSystemServiceList& list, int id, SystemServiceType type, const QString& name,
                               const QString& extension = {}, const QString& did = {}, const QString& fax = {}) {
  auto* s = new TVelmSystemService;
  s->PlanID = DB_ID{0, id};
  s->ServiceType = type;
  s->PlanName = name;
  s->Extension = extension;
  s->SetDID(did);
  s->FaxDID = fax;
  list.Add(s);
  return s;
}

// Each pair is a service id and its kind. The kind matters because a reference of another kind
// does not keep a group alive.
std::vector<TACDServiceRef> refs(std::initializer_list<std::pair<int, int>> list) {
  std::vector<TACDServiceRef> out;
  for (auto [id, kind] : list) out.push_back(TACDServiceRef{0, id, kind});
  return out;
}

// ---- snapshot, links, defaults -------------------------------------------------------------------

TEST(AcdModel, MergeKeepsLocalTemplatesEmptiesQueuesAndSnapshotsTemplates) {
  TVelmACDConfig wc;
  addGroup(wc, 100, QStringLiteral("Sales"));
  addTemplate(wc, 1, 3);
  // An independent copy stands in for the other side, so clearing its templates later leaves the
  // local ones alone.
  std::unique_ptr<TACDConfig> server(TACDConfig::CreateCopy(*wc.ACDConfig(), nullptr));
  // The merge also notes the version of each local template. Here that is version 3 for id 1, so
  // asking about version 4 reports a change.
  wc.InternalMergeACDConfigs(*server, refs({{100, kServiceACD}}));
  EXPECT_FALSE(wc.IsTemplateVersionModified(1, 3));
  EXPECT_TRUE(wc.IsTemplateVersionModified(1, 4));
  EXPECT_TRUE(wc.IsTemplateVersionModified(2, 0)) << "a template not in the snapshot is modified";

  // Template 2 is added after the snapshot and both queues get work, so the second merge has
  // something to renew and something to empty.
  addTemplate(wc, 2, 1);
  wc.ScriptFileUploader().AddNewTemplate(2);
  wc.ScriptFileUploader().AddTemplateToDeleteQue(1);
  server->templates->Clear();  // the other side's templates are not taken
  wc.InternalMergeACDConfigs(*server, refs({{100, kServiceACD}}));
  // The other side has no templates by now, yet both local ones remain. The new snapshot knows
  // template 2 at version 1.
  EXPECT_EQ(wc.ACDConfig()->templates->Count(), 2);
  EXPECT_FALSE(wc.IsTemplateVersionModified(2, 1));
  EXPECT_FALSE(wc.ScriptFileUploader().HasWork());
  EXPECT_EQ(wc.ScriptFileUploader().NewTemplates().Count(), 0);
  EXPECT_NE(wc.GetAgentScriptTemplateById(2), nullptr);
  EXPECT_EQ(wc.GetAgentScriptTemplateById(7), nullptr);
}

TEST(AcdModel, RemovedServicesTakeTheirGroupsAndLinksWithThem) {
  TVelmACDConfig wc;
  TVelmSystemServiceList services;
  // Negative ids stand for services that have not been stored yet and so have no real id.
  TVelmSystemService* a = addService(services, -5, stACD, QStringLiteral("New A"));
  TVelmSystemService* b = addService(services, -6, stHuntGroup, QStringLiteral("New B"));
  // The link remembers which group belongs to the new service, since the id they share is going to
  // change.
  wc.LinksToNewServices().AddNewRecord(a, addGroup(wc, -5));
  wc.LinksToNewServices().AddNewRecord(b, addGroup(wc, -6));
  addGroup(wc, 7);
  ASSERT_NE(wc.LinksToNewServices().GetRecordByServiceNameAndType(QStringLiteral("New A"), stACD), nullptr);
  // The name is compared with regard to letter case, and the type has to match as well.
  EXPECT_EQ(wc.LinksToNewServices().GetRecordByServiceNameAndType(QStringLiteral("new a"), stACD), nullptr);
  EXPECT_EQ(wc.LinksToNewServices().GetRecordByServiceNameAndType(QStringLiteral("New A"), stHuntGroup), nullptr);

  // Both consecutive groups go; the remaining one changed kind to an auto attendant.
  wc.DeleteUnreferencedGroups(refs({{7, 5}}));
  // Groups -5 and -6 are neighbours in the list; a loop that moves on after a removal without
  // allowing for the shift would skip the second. Group 7 still has its service, but kind 5 is not
  // one that keeps a group.
  EXPECT_EQ(wc.ACDConfig()->groups->Count(), 0);
  EXPECT_EQ(wc.LinksToNewServices().Count(), 0) << "no link may point at a freed group";
}

TEST(AcdModel, NewServiceIdsReachTheirGroupsByKindAndName) {
  TVelmACDConfig wc;
  TVelmSystemServiceList edited, stored;
  TVelmSystemService* a = addService(edited, -5, stACD, QStringLiteral("Desk"));
  TVelmSystemService* b = addService(edited, -6, stOperator, QStringLiteral("Gone"));
  TACDGroup* ga = addGroup(wc, -5);
  TACDGroup* gb = addGroup(wc, -6);
  wc.LinksToNewServices().AddNewRecord(a, ga);
  wc.LinksToNewServices().AddNewRecord(b, gb);
  addService(stored, 41, stHuntGroup, QStringLiteral("Desk"));  // same name, other kind
  addService(stored, 42, stACD, QStringLiteral("Desk"));
  // Stored services are matched by kind and name together. Two are called "Desk", but only 42 is
  // also an stACD service, so the group gets 42 and not 41.
  wc.UpdateNewServiceDBIDs(&stored);
  EXPECT_EQ(ga->sys_service_id.dbID, 42);
  EXPECT_EQ(gb->sys_service_id.dbID, -6) << "not stored: keeps its fake id";
  // Links are dropped after the update even where no stored service was found, so a second call
  // would have nothing left to match.
  EXPECT_EQ(wc.LinksToNewServices().Count(), 0);
}

TEST(AcdModel, NewGroupDefaults) {
  std::unique_ptr<TACDGroup> g(TACDGroup::CreateInstance(nullptr));
  // The defaults are written into a group that already exists. The checks below pin each value, so
  // a changed default has to be changed here too.
  TVelmACDConfig::SetACDGroupDefaults(*g);
  EXPECT_EQ(g->general->drop_assignment_time, 30);
  EXPECT_TRUE(g->general->accept_personal_calls);
  EXPECT_TRUE(g->general->accept_acd_when_busy);
  EXPECT_TRUE(g->general->member_settings_use_client);
  EXPECT_EQ(g->general->acd_wrapup_tmo, 30);
  EXPECT_EQ(g->general->Language, 1000);
  EXPECT_EQ(g->call_handling->busy_action->action, TCommonActionType::chaPlaceCallInQue);
  EXPECT_FALSE(g->call_handling->enable_forward);
  EXPECT_EQ(g->call_handling->noanswer_action->action, TCommonActionType::chaForwardToNext);
  EXPECT_EQ(g->call_handling->logged_action->action, TCommonActionType::chaForwardToVM);
  EXPECT_EQ(g->call_handling->RNA_action->action, TCommonActionType::chaPlaceCallInQue);
  EXPECT_EQ(g->call_handling->ring_timeout, 15);
  EXPECT_EQ(g->que->ringback_secs, 4);
  EXPECT_EQ(g->que->howlong_action->action, TCommonActionType::chaForwardToVM);
  EXPECT_EQ(g->que->howlong, 30);
  EXPECT_EQ(g->que->average_time, 30);
  EXPECT_EQ(g->que->length, 10);
  EXPECT_EQ(ACDServiceName(kServiceAdvancedACD), QStringLiteral("ICC (Integrated Contact Center)"));
  // A null and an empty QString compare equal, so either is accepted for a kind without a name.
  EXPECT_EQ(ACDServiceName(5), QString());
}

TEST(AcdModel, NumberIndexesHoldServiceAndInboundNumbers) {
  TVelmACDConfig wc;
  TVelmSystemServiceList services;
  TVelmSystemService* sales = addService(services, 100, stACD, QStringLiteral("Sales"), QStringLiteral("300"),
                                         QStringLiteral("5550100"), QStringLiteral("5550101"));
  addService(services, 101, stOperator, QStringLiteral("Operator"), QStringLiteral("0"));
  TACDGroup* g = addGroup(wc, 100);
  addInbound(*g, QStringLiteral("5550100"), QStringLiteral("301"));
  addInbound(*g, QStringLiteral("5550199"), QString());
  // No service has the id 555, yet the inbound numbers of this group must still be indexed.
  TACDGroup* orphan = addGroup(wc, 555);
  // The extension repeats that of the Sales service on purpose, to make a clash between a service
  // and a foreign group.
  addInbound(*orphan, QStringLiteral("5550200"), QStringLiteral("300"));

  TDIDIndex sys, users, locations;
  sys.AddObject(QStringLiteral("stale"), nullptr);
  // The two null arguments leave out the other sources of numbers, so the users index stays empty.
  wc.CollectDIDIndexes(sys, users, locations, services, nullptr, nullptr);
  EXPECT_EQ(sys.GetCount(QStringLiteral("stale")), 0) << "indexes are cleared first";
  EXPECT_EQ(sys.GetCount(QStringLiteral("5550100")), 2) << "the service's DID and its own inbound DID";
  EXPECT_EQ(sys.GetCount(QStringLiteral("5550101")), 1);
  EXPECT_EQ(sys.GetCount(QStringLiteral("5550199")), 1);
  EXPECT_EQ(sys.GetCount(QStringLiteral("5550200")), 1);
  EXPECT_EQ(users.EntryCount(), 0);

  TUniqueStringIndex exts, userExts;
  wc.CollectExtIndexes(exts, userExts, services, nullptr);
  // A count above 1 is how a number in double use shows up: once as the extension of Sales, once
  // at the inbound entry of the other group.
  EXPECT_EQ(exts.GetCount(QStringLiteral("300")), 2) << "the service and another group's inbound extension";
  EXPECT_EQ(exts.GetCount(QStringLiteral("301")), 1);
  EXPECT_EQ(exts.GetCount(QStringLiteral("0")), 1);
  (void)sales;
}

// ---- key parser ---------------------------------------------------------------------------------

QByteArray utf16le(const QString& s) {
  QByteArray b;
  for (QChar c : s) {
    // The low byte goes first: the euro sign 0x20AC becomes AC 20.
    b.append(char(c.unicode() & 0xFF));
    b.append(char(c.unicode() >> 8));
  }
  return b;
}

QString fromUtf16le(const QByteArray& b) {
  QString s;
  // The casts to quint8 matter where char is signed: a byte such as 0xAC would otherwise be
  // extended with ones and spoil the high half. A single byte left at the end is ignored.
  for (int i = 0; i + 1 < b.size(); i += 2) s.append(QChar(char16_t(quint8(b[i]) | (quint8(b[i + 1]) << 8))));
  return s;
}

TEST(AcdScriptKeys, KeysAndPreviewTable) {
  // The two names lie on either side of the length limit: 32 characters still make a key, 33 do
  // not.
  const QString name32(32, QLatin1Char('k'));
  const QString name33(33, QLatin1Char('k'));
  struct Case {
    QString text;
    QStringList keys;
    QList<std::pair<QString, QString>> samples;
    QString preview;
  };
  const Case cases[] = {
      {QStringLiteral("<p><%=Name%></p>"), {QStringLiteral("Name")}, {{QStringLiteral("Name"), QStringLiteral("Ann")}},
       QStringLiteral("<p>Ann</p>")},
      {QStringLiteral("<%= Name %>."), {QStringLiteral(" Name ")}, {{QStringLiteral(" Name "), QStringLiteral("x")}},
       QStringLiteral("x.")},
      {QStringLiteral("a<%=") + name32 + QStringLiteral("%>b"), {name32}, {}, QStringLiteral("ab")},
      {QStringLiteral("a<%=") + name33 + QStringLiteral("%>b"), {}, {}, QStringLiteral("a") + name33 + QStringLiteral("%>b")},
      {QStringLiteral("<%=A%>-<%=A%>"), {QStringLiteral("A"), QStringLiteral("A")}, {{QStringLiteral("A"), QStringLiteral("1")}},
       QStringLiteral("1-1")},
      {QStringLiteral("no keys at all"), {}, {}, QStringLiteral("no keys at all")},
      {QStringLiteral("<%=K%> tail <%=open"), {QStringLiteral("K")}, {{QStringLiteral("K"), QStringLiteral("v")}},
       QStringLiteral("v tail open")},
      {QStringLiteral("<%=%>x"), {}, {}, QStringLiteral("x")},
  };
  // A key is everything between the opening and closing marks, blanks included. When no key comes
  // about, because the name is too long or the closing mark is missing, only the opening mark
  // disappears and the rest stays as text. An empty name yields neither a key nor output.
  for (const Case& c : cases) {
    TScriptKeysParser p;
    p.LoadBytes(utf16le(c.text));
    QStringList keys;
    // The list has one entry for each place in the text, so a key used twice appears twice.
    p.AKeys().GetKeyList(keys);
    EXPECT_EQ(keys, c.keys) << c.text.toStdString();
    // One call by name serves all places of that key: "<%=A%>-<%=A%>" with "1" gives "1-1".
    for (const auto& [k, v] : c.samples) p.AKeys().SetKey(k, v);
    // Keys without a sample value are replaced by nothing, as the 32-character name shows.
    EXPECT_EQ(fromUtf16le(p.PreviewBytes()), c.preview) << c.text.toStdString();
  }
}

TEST(AcdScriptKeys, SecondRecordOfARepeatedKeyIsNotUsedAndSamplesRoundTripThroughTheTemplate) {
  TScriptKeysParser p;
  p.LoadBytes(utf16le(QStringLiteral("<%=A%>/<%=A%>/<%=B%>")));
  ASSERT_EQ(p.AKeys().Count(), 3);
  // Writes to the second record of A directly, past the lookup by name. SetKey then fills the
  // first record, and the preview takes its value for both places.
  p.AKeys().KeyRecs(1).Value = QStringLiteral("second");
  p.AKeys().SetKey(QStringLiteral("A"), QStringLiteral("first"));
  EXPECT_EQ(fromUtf16le(p.PreviewBytes()), QStringLiteral("first/first/"));

  std::unique_ptr<TScriptTemplate> t(TScriptTemplate::CreateInstance(nullptr));
  // Every record is saved, repeated ones included, so the value "second" is kept although the
  // preview never used it.
  p.SaveKeysToKDB(*t);
  ASSERT_EQ(t->test_values->Count(), 3);
  EXPECT_EQ(t->test_values->GetItem(1)->value, QStringLiteral("second"));

  // Adds a test value for a key that the next text does not contain; loading must ignore it rather
  // than create a key.
  std::unique_ptr<TScriptTestValue> gone(TScriptTestValue::CreateInstance(nullptr));
  gone->key = QStringLiteral("Gone");
  gone->value = QStringLiteral("x");
  ASSERT_GE(t->test_values->Add(gone.release()), 0);
  TScriptKeysParser q;
  q.LoadBytes(utf16le(QStringLiteral("<%=B%><%=A%>")));
  // The saved values are applied in order: A first gets "first" and then "second", which therefore
  // remains.
  q.LoadKeysFromKDB(*t);
  EXPECT_EQ(q.AKeys().GetKey(QStringLiteral("A")), QStringLiteral("second")) << "the last test value of A wins";
  EXPECT_FALSE(q.AKeys().KeyExists(QStringLiteral("Gone")));
  EXPECT_EQ(q.AKeys().Count(), 2);
}

bool iconv(const QString& from, const QString& to, const QString& in, const QString& out) {
  QProcess p;
  p.setStandardOutputFile(out);
  p.start(QStringLiteral("iconv"), {QStringLiteral("-f"), from, QStringLiteral("-t"), to, in});
  // A program that cannot be started makes waitForFinished return false, so a missing iconv ends
  // up as an ordinary failure of this helper.
  return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

TEST(AcdScriptKeys, FilesInUtf16LeAsIconvWritesAndReadsThem) {
  QTemporaryDir dir;
  const QString utf8 = dir.filePath(QStringLiteral("t8.html"));
  const QString tmpl = dir.filePath(QStringLiteral("t.html"));
  const QString preview = dir.filePath(QStringLiteral("p.html"));
  const QString back = dir.filePath(QStringLiteral("p8.html"));
  {
    // The enclosing block closes the file, which puts its contents on disk before iconv reads
    // them.
    QFile f(utf8);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The euro sign has two nonzero bytes in UTF-16, so lost or swapped bytes would show in the
    // result.
    f.write(QStringLiteral("<h1>Grüße <%=Kunde%></h1><p>€ <%=Betrag%></p>\n").toUtf8());
  }
  if (!iconv(QStringLiteral("UTF-8"), QStringLiteral("UTF-16LE"), utf8, tmpl)) GTEST_SKIP() << "iconv failed";
  TScriptKeysParser p;
  ASSERT_TRUE(p.LoadScript(tmpl));
  QStringList keys;
  p.AKeys().GetKeyList(keys);
  EXPECT_EQ(keys, (QStringList{QStringLiteral("Kunde"), QStringLiteral("Betrag")}));
  p.AKeys().SetKey(QStringLiteral("Kunde"), QStringLiteral("Zoë"));
  p.AKeys().SetKey(QStringLiteral("Betrag"), QStringLiteral("12,50"));
  ASSERT_TRUE(p.SaveScriptWithSetVars(preview));
  // This call must succeed, unlike the first one, where a failure only skips the test: iconv has
  // proved to work by now, so an error here points to the bytes of the preview.
  ASSERT_TRUE(iconv(QStringLiteral("UTF-16LE"), QStringLiteral("UTF-8"), preview, back));
  QFile f(back);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // Compared as a whole, so an added byte order mark or a lost final newline would be noticed.
  EXPECT_EQ(QString::fromUtf8(f.readAll()), QStringLiteral("<h1>Grüße Zoë</h1><p>€ 12,50</p>\n"));

  TScriptKeysParser missing;
  EXPECT_FALSE(missing.LoadScript(dir.filePath(QStringLiteral("none.html"))));
  EXPECT_EQ(missing.AKeys().Count(), 0);
  EXPECT_FALSE(missing.SaveScriptWithSetVars(preview)) << "nothing loaded: nothing written";
}

// ---- upload queue -------------------------------------------------------------------------------

class RecordingArea : public TScriptFileArea {
public:
  QStringList calls;
  QStringList failing;  // operations ("send 2/a.html") that raise
  void CreateDir(const QString& d) override { call(QStringLiteral("mkdir ") + d); }
  void DeleteDir(const QString& d) override { call(QStringLiteral("rmdir ") + d); }
  void CleanupDir(const QString& d) override { call(QStringLiteral("clean ") + d); }
  // Only the remote name is recorded; the local path lies in a temporary directory and differs
  // from run to run.
  void SendFile(const QString&, const QString& remote) override { call(QStringLiteral("send ") + remote); }
  void Rename(const QString& from, const QString& to) override { call(QStringLiteral("rename ") + from + QStringLiteral(" ") + to); }

private:
  void call(const QString& what) {
    // Recorded before the exception, so refused operations appear in the list as well. The whole
    // text is compared, which lets a test refuse a single step for a single template.
    calls << what;
    if (failing.contains(what)) throw std::runtime_error("refused");
  }
};

class AcdUpload : public ::testing::Test {
protected:
  void SetUp() override {
    // The uploader reports files that do not exist, so the templates need a real one to point at.
    file = dir.filePath(QStringLiteral("a.html"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
  }
  QTemporaryDir dir;
  QString file;
  TVelmACDConfig wc;
  RecordingArea area;
};

TEST_F(AcdUpload, QueueRulesDecideWhatReachesTheSystem) {
  addTemplate(wc, 1, 1, file);
  addTemplate(wc, 2, 1, file);
  addTemplate(wc, 3, 1, file);
  TScriptFileUploader& up = wc.ScriptFileUploader();
  // Adding and deleting a new template cancel each other out, so no call for directory 3 may
  // appear below.
  up.AddNewTemplate(3);
  up.AddTemplateToDeleteQue(3);  // created and deleted before Apply
  up.AddTemplateToDeleteQue(1);
  up.AddTemplateToUploadQue(1);  // queued for deletion: no upload
  up.AddTemplateToUploadQue(2);
  up.AddTemplateToUploadQue(2);  // twice: uploaded twice
  // An entry stays temporary until ResetTempFlags confirms it; until then DeleteTempRecords can
  // take it back.
  EXPECT_TRUE(up.TemplatesForUpload().Record(0).IsTemporary);
  up.ResetTempFlags();
  EXPECT_FALSE(up.TemplatesForUpload().Record(0).IsTemporary);
  EXPECT_TRUE(up.UploadFiles(area, false));
  // The file first goes to a side directory. The old contents are removed only after the transfer
  // has succeeded, and the rename then puts the new file in their place.
  const QStringList upload2 = {QStringLiteral("mkdir 2.upload"), QStringLiteral("mkdir 2"), QStringLiteral("clean 2.upload"),
                               QStringLiteral("send 2.upload/a.html"), QStringLiteral("clean 2"),
                               QStringLiteral("rename 2.upload/a.html 2/a.html"), QStringLiteral("rmdir 2.upload")};
  // Deletions are carried out before uploads.
  EXPECT_EQ(area.calls, QStringList({QStringLiteral("clean 1"), QStringLiteral("rmdir 1")}) + upload2 + upload2);
  EXPECT_FALSE(up.HasWork());
}

TEST_F(AcdUpload, CancelDropsTheEditorsEntries) {
  TScriptFileUploader& up = wc.ScriptFileUploader();
  up.AddNewTemplate(4);
  up.AddTemplateToUploadQue(5);
  // Template 4 came in through AddNewTemplate, which also queues it for upload and whose entry is
  // not temporary. Only 5 is dropped.
  up.DeleteTempRecords();
  ASSERT_EQ(up.TemplatesForUpload().Count(), 1);
  EXPECT_EQ(up.TemplatesForUpload()[0], 4);
  EXPECT_TRUE(up.IsTemplateNew(4));
  EXPECT_FALSE(up.IsTemplateNew(5));
}

TEST_F(AcdUpload, FailuresAreCollectedAndShownOnceAndNotRetried) {
  // This path names a file that does not exist yet; it is created further down.
  addTemplate(wc, 1, 1, dir.filePath(QStringLiteral("vanished.html")));
  addTemplate(wc, 2, 1, file);
  addTemplate(wc, 3, 1, file);
  TScriptFileUploader& up = wc.ScriptFileUploader();
  up.AddTemplateToDeleteQue(9);
  up.AddNewTemplate(1);
  up.AddNewTemplate(2);
  up.AddNewTemplate(3);
  // One refusal for each kind of step: removing a directory, sending a file and creating a
  // directory.
  area.failing = {QStringLiteral("rmdir 9"), QStringLiteral("send 2.upload/a.html"), QStringLiteral("mkdir 3")};
  // With true as second argument the collected errors are also shown, as one message that the test
  // finds in SuppressedMessages.
  EXPECT_FALSE(up.UploadFiles(area, true));
  // Errors appear in working order, deletions first and then uploads as queued. Template 3 is
  // absent because its refused mkdir does not count as a failure.
  EXPECT_EQ(up.ErrorMessages(),
            (QStringList{QStringLiteral("Could not delete script directory with Id = 9"),
                         QStringLiteral("File \"%1\" does not exist!").arg(dir.filePath(QStringLiteral("vanished.html"))),
                         QStringLiteral("Could not upload script directory with Id = 2 and title = \"T2\"")}));
  EXPECT_FALSE(area.calls.contains(QStringLiteral("clean 1"))) << "the missing file leaves its directory alone";
  EXPECT_TRUE(area.calls.contains(QStringLiteral("rename 3.upload/a.html 3/a.html"))) << "a failed mkdir is ignored";
  EXPECT_FALSE(area.calls.contains(QStringLiteral("clean 2"))) << "a failed transfer leaves the stored script";
  EXPECT_TRUE(SuppressedMessages().last().startsWith(QStringLiteral("Error(s) occured while uploading Agent Script files.")));
  // The queues are emptied whatever the outcome: the next run tries nothing of this one.
  EXPECT_FALSE(up.HasWork());
  EXPECT_EQ(up.NewTemplates().Count(), 0);
  area.failing.clear();
  area.calls.clear();
  // With the refusals lifted and the file now in place, only the emptied queue can explain why the
  // next run makes no calls.
  QFile(file).copy(dir.filePath(QStringLiteral("vanished.html")));
  EXPECT_TRUE(up.UploadFiles(area, false));
  EXPECT_TRUE(area.calls.isEmpty()) << area.calls.join(QLatin1Char(' ')).toStdString();
  // Queued again, it goes up.
  up.AddTemplateToUploadQue(1);
  EXPECT_TRUE(up.UploadFiles(area, false));
  // The remote file name is the last part of the template's path.
  EXPECT_TRUE(area.calls.contains(QStringLiteral("rename 1.upload/vanished.html 1/vanished.html")));
}

// ---- grid sort text -----------------------------------------------------------------------------

TEST(AcdGridSorting, TextRoundTripsTagsPositionsAndDirections) {
  QWidget form;
  auto* grid = new VelmGrid::TVedavoGrid(&form);
  const char* tags[] = {"Name", "Ext", "", "Kind"};
  for (int i = 0; i < 4; ++i) {
    auto* c = new VelmGrid::TVedavoGridColumn(&form);
    c->SetGrid(grid);
    c->SetTag(i);
    c->PersistentTag = QLatin1String(tags[i]);
  }
  auto* cols = grid->Columns();
  // SortOrder is the rank of a column within the sort, counted from 0; here Kind comes first, the
  // column without a tag second and Name third.
  cols->AllItems(3)->SortOrder = 0;
  cols->AllItems(3)->SortDescending = false;
  cols->AllItems(2)->SortOrder = 1;  // no tag: not stored
  cols->AllItems(0)->SortOrder = 2;
  cols->AllItems(0)->SortDescending = true;
  // Columns are listed by rank, with 1 for ascending and 0 for descending. The untagged column is
  // left out, as nothing could identify it when the text is read back.
  EXPECT_EQ(ACD_GetGridSorting(*grid), QStringLiteral("Kind=1,Name=0"));

  // The rank comes from the place in the text: Missing is 0, Ext is 1 and Name is 2, even though
  // no column is called Missing.
  ACD_RestoreGridSorting(*grid, QStringLiteral("Missing=1,Ext=1,Name=x"));
  // Columns that the text does not name lose their earlier rank; -1 means not sorted.
  EXPECT_EQ(cols->AllItems(3)->SortOrder, -1);
  EXPECT_EQ(cols->AllItems(2)->SortOrder, -1);
  EXPECT_EQ(cols->AllItems(1)->SortOrder, 1) << "the missing tag still counts its position";
  EXPECT_FALSE(cols->AllItems(1)->SortDescending);
  EXPECT_EQ(cols->AllItems(0)->SortOrder, 2);
  EXPECT_TRUE(cols->AllItems(0)->SortDescending) << "not a number: descending";
}

}  // namespace
