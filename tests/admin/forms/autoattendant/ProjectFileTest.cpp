// The project file: golden output, read-back, the reader's checks of untrusted files.
#include "AAProjectFile.h"
#include "AAProjectFixture.h"
#include "AAVarSpelling.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// A file that can't be opened gives an empty array, so a missing golden file shows up as a failed
// comparison with the written text and not as a separate error.
QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// AA_GOLDEN_DIR has to be a macro holding a quoted string, since it is joined to the file name at
// compile time.
const QString kGolden = QStringLiteral(AA_GOLDEN_DIR "/Office.xml");

// A small valid project around one dialog body, for reader cases.
QByteArray project(const QByteArray& dialogs, const QByteArray& version = "1.1",
                   const QByteArray& properties = {}) {
  // The arguments are pasted in unescaped, so a case can pass markup, entity references or an
  // empty version straight to the reader. The `properties` text becomes child elements of
  // Properties and can't change its attributes.
  return "<Project Name=\"P\" Version=\"" + version +
         "\" DateCreated=\"1/2/2026\">"
         "<Properties TerminatorChar=\"#\" TimeOut1=\"5\" TimeOut2=\"5\">" +
         properties + "</Properties><Dialogs>" + dialogs + "</Dialogs></Project>";
}

// Both time-outs are valid numbers here, so a case that needs a bad one has to write its own
// Dialog element.
QByteArray dialog(const QByteArray& name, const QByteArray& body = {}) {
  return "<Dialog Name=\"" + name + "\" NoInputTimeOut=\"5\" InterdigitTimeOut=\"3\">" + body + "</Dialog>";
}

// The spelling conversion the program installs at start-up.
class SpellingEnvironment : public ::testing::Environment {
 public:
  // Runs once before the first test. Without it the expectations about stored names such as
  // __ANI__ would have no converter behind them. The global below registers the object during
  // static initialisation, and googletest then owns and deletes it.
  void SetUp() override { AA_InstallVarSpellingConverter(); }
};
::testing::Environment* const g_spelling = ::testing::AddGlobalTestEnvironment(new SpellingEnvironment);

}  // namespace

// Compares the whole stored text with a checked-in file. The output depends on the date and the
// default locale, so both are fixed here; otherwise the result would change with the day or the
// workstation.
TEST(ProjectFile, WritesTheGoldenDocument) {
  const QLocale saved;
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));  // the date's form
  TAAScript s;
  aatest::BuildOfficeProject(s);
  QByteArray text;
  QString error;
  ASSERT_TRUE(AA_StoredProjectXml(s, text, error, QDate(2026, 3, 7))) << error.toStdString();
  QLocale::setDefault(saved);
  // With this variable set, the golden file is overwritten before the comparison, which then
  // compares the text with itself. Such a run only updates the file, so the change in it has to be
  // read by a person.
  if (qEnvironmentVariableIsSet("AA_REGENERATE_GOLDEN")) {
    QFile f(kGolden);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  EXPECT_EQ(text.toStdString(), readFile(kGolden).toStdString());
}

// Takes the project through a real file: save, check with an outside parser, load, then write both
// scripts again and compare the texts. Comparing output avoids listing every field, but a field
// the writer leaves out is not covered by that comparison.
TEST(ProjectFile, SavedFilePassesXmllintAndReadsBackUnchanged) {
  QTemporaryDir dir;
  TAAScript s;
  aatest::BuildOfficeProject(s);
  const QString path = dir.filePath(QStringLiteral("Office.xml"));
  QString error;
  ASSERT_TRUE(AA_SaveProjectFile(path, s, error)) << error.toStdString();

  const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
  // A missing tool fails the test instead of skipping it, so the outside check can't drop out
  // unnoticed.
  ASSERT_FALSE(xmllint.isEmpty()) << "xmllint (libxml2-utils) is needed";
  QProcess p;
  p.start(xmllint, {QStringLiteral("--noout"), QStringLiteral("--nonet"), path});
  // Also false when the process could not be started, so the exit code below is read only after a
  // finished run.
  ASSERT_TRUE(p.waitForFinished(30000));
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

  TAAScript back;
  ASSERT_TRUE(AA_LoadProjectFile(path, back, error)) << error.toStdString();
  // The text of a speech prompt comes back from its description file, not from the project.
  ASSERT_EQ(back.Dialogs.GetDialog(0)->Prompt.Items.at(0).MsgType, msgText);
  // The loaded message has its type but not its speech text, so the record is attached by hand
  // before writing; the original script points to the same one.
  back.Dialogs.GetDialog(0)->Prompt.Items[0].TTSRecord = &aatest::OfficeGreetingText();
  // Both sides get the same date, because it is part of the text and would otherwise depend on the
  // day of the run.
  EXPECT_EQ(AA_WriteProjectXml(back, QDate(2026, 3, 7)).toStdString(),
            AA_WriteProjectXml(s, QDate(2026, 3, 7)).toStdString());
  EXPECT_EQ(back.Name, QStringLiteral("Office"));
  ASSERT_EQ(back.Dialogs.Count(), 3);
  EXPECT_TRUE(back.Properties.IsHangupAction);
  EXPECT_EQ(back.Properties.Vars.Items.at(0).Name, QStringLiteral("Counter"));
}

// German uses a comma for decimals and writes the day first, so it separates the two rules:
// numbers ignore the locale, while the creation date follows it.
TEST(ProjectFile, KeepsUtf8AndWritesNumbersInTheCLocaleWhateverTheWorkstationLocale) {
  const QLocale saved;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  TAAScript s;
  s.Name = QStringLiteral("Büro");
  s.Properties.TimeOut1 = 2.5;
  TDialogRecord* d = s.AddDialog(QStringLiteral("Grüße_日本"));
  d->Comment = QStringLiteral("Ünïcödé — ok");
  const QByteArray text = AA_WriteProjectXml(s, QDate(2026, 12, 24));
  // Restored before the reads below, so the file is written under one locale and read under the
  // one the test started with.
  QLocale::setDefault(saved);

  EXPECT_TRUE(text.contains("TimeOut1=\"2.5\""));
  // The date in the workstation's short form.
  const QString german = QLocale(QLocale::German, QLocale::Germany).toString(QDate(2026, 12, 24), QLocale::ShortFormat);
  // Confirms that the expected string really is in German day-first order, without fixing whether
  // the year has two or four digits.
  EXPECT_TRUE(german.startsWith(QLatin1String("24.12.")));
  EXPECT_TRUE(text.contains(("DateCreated=\"" + german + "\"").toUtf8())) << text.left(120).toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Grüße_日本").toUtf8()));
  TAAScript back;
  QString error;
  ASSERT_TRUE(AA_ReadProjectXml(text, back, error)) << error.toStdString();
  EXPECT_EQ(back.Dialogs.GetDialog(0)->Name, QStringLiteral("Grüße_日本"));
  EXPECT_EQ(back.Dialogs.GetDialog(0)->Comment, QStringLiteral("Ünïcödé — ok"));
  EXPECT_DOUBLE_EQ(back.Properties.TimeOut1, 2.5);

  // A file written with a comma as the decimal separator reads the same.
  QByteArray comma = text;
  // Changes only the copy; `text` keeps its point. Both 2.5 and 2,5 must read as the same value.
  comma.replace("TimeOut1=\"2.5\"", "TimeOut1=\"2,5\"");
  ASSERT_TRUE(AA_ReadProjectXml(comma, back, error)) << error.toStdString();
  EXPECT_DOUBLE_EQ(back.Properties.TimeOut1, 2.5);
}

// The writer picks the version from the content: 1.0 while the variable list is empty, with an
// empty Variables element still written, and 1.1 once there is one variable.
TEST(ProjectFile, VersionFollowsTheVariables) {
  TAAScript s;
  s.AddDialog(QStringLiteral("Root_dialog"));
  QByteArray text = AA_WriteProjectXml(s);
  EXPECT_TRUE(text.contains("Version=\"1.0\""));
  EXPECT_TRUE(text.contains("<Variables/>"));
  s.Properties.Vars.Items.push_back({QStringLiteral("X"), VAR_INTEGER, QStringLiteral("1"), {}, {}});
  text = AA_WriteProjectXml(s);
  EXPECT_TRUE(text.contains("Version=\"1.1\""));
}

TEST(ProjectFile, ChecksTheVersionAndTheFormat) {
  struct Case {
    QByteArray text;
    QString error;  // empty: accepted
  };
  const QString unsupported = QStringLiteral("Unsupported file format. Can not load the project file.");
  // Read as a decimal number, 1.10 would equal 1.1, yet it must be refused, so a purely numeric
  // comparison is not enough. The last two cases show that a declaration or comment ahead of the
  // Project element makes the format unsupported, even when the project after it is valid.
  const Case cases[] = {
      {project(dialog("A"), "1.0"), {}},
      {project(dialog("A"), "1.1"), {}},
      {project(dialog("A"), "1.2"), QStringLiteral("Unsupported project file version ( 1.2 ). Current supported version = 1.1.")},
      {project(dialog("A"), "1.10"), QStringLiteral("Unsupported project file version ( 1.10 ). Current supported version = 1.1.")},
      {project(dialog("A"), ""), unsupported},
      {"<?xml version=\"1.0\"?>" + project(dialog("A")), unsupported},
      {"<!-- c -->" + project(dialog("A")), unsupported},
  };
  for (const Case& c : cases) {
    TAAScript s;
    QString error;
    EXPECT_EQ(AA_ReadProjectXml(c.text, s, error), c.error.isEmpty()) << c.text.constData();
    // Checked for accepted files as well: a successful read must leave the error text empty.
    EXPECT_EQ(error, c.error) << c.text.constData();
  }
}

// Each input in the list must fail with the same message prefix and leave no dialogs in the
// script, whether the XML itself is refused or a value in it can't be read.
TEST(ProjectFile, RejectsHostileAndBrokenFilesWithTheParserMessage) {
  // Entity b would expand to 8 times 10, only 80 characters, so the file must be refused even
  // though the expansion is small.
  const QByteArray billion =
      "<!DOCTYPE Project [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>" +
      project(dialog("&b;"));
  const QByteArray external = "<!DOCTYPE Project SYSTEM \"file:///etc/passwd\">" + project(dialog("A"));
  // The tags are balanced and the XML is well formed, with 100 elements nested inside Project, so
  // broken markup can't be the reason for the refusal.
  QByteArray deep = "<Project Version=\"1.1\">";
  for (int i = 0; i < 100; ++i) deep += "<a>";
  for (int i = 0; i < 100; ++i) deep += "</a>";
  deep += "</Project>";
  // The first five are refused as documents. The others are well-formed XML with a number that is
  // missing, empty or not numeric, which must stop the load instead of turning into zero or a
  // default.
  const QByteArray cases[] = {
      billion,
      external,
      deep,
      "<Project Version=\"1.1\"><Properties>",  // truncated
      "not xml at all",
      project(dialog("A", "<Actions><Action Input=\"1\" Type=\"Disconnect\"/></Actions>")),     // no Row
      project(dialog("A", "<Actions><Action Row=\"x\" Input=\"1\" Type=\"Disconnect\"/></Actions>")),
      project("<Dialog Name=\"A\" NoInputTimeOut=\"soon\" InterdigitTimeOut=\"3\"/>"),
      project(dialog("A", "<Actions><Action Row=\"1\" Type=\"DialByName\"><DialByName Attempts=\"\"/></Action></Actions>")),
      project(dialog("A", "<Actions><Action Row=\"1\" Type=\"TransferToVM\"><TransferToVM GreetingID=\"two\"/></Action></Actions>")),
  };
  for (const QByteArray& text : cases) {
    TAAScript s;
    QString error;
    EXPECT_FALSE(AA_ReadProjectXml(text, s, error)) << text.left(120).constData();
    EXPECT_TRUE(error.startsWith(QStringLiteral("Invalid XML file or parser error!\r\n"))) << error.toStdString();
    EXPECT_EQ(s.Dialogs.Count(), 0);
  }
  // Trailing spaces are legal after the root element, so only the size is wrong here: the text
  // exceeds the limit by the length of the small project.
  QByteArray huge = project(dialog("A"));
  huge.append(QByteArray(int(kMaxProjectFileBytes), ' '));
  TAAScript s;
  QString error;
  EXPECT_FALSE(AA_ReadProjectXml(huge, s, error));
}

TEST(ProjectFile, MissingFileGivesTheOpenMessage) {
  TAAScript s;
  QString error;
  EXPECT_FALSE(AA_LoadProjectFile(QStringLiteral("/nonexistent/none.xml"), s, error));
  // Only the fixed first line is compared; the text after the line break is left open.
  EXPECT_TRUE(error.startsWith(QStringLiteral("Could not open xml file!\r\n")));
}

// One file carries many reading rules at once, and the expectations below take its elements in
// order. Adding or moving an element shifts the indexes they use.
TEST(ProjectFile, ReaderRulesOfTheFormat) {
  const QByteArray body =
      dialog("Main",
             "<Actions>"
             "<Action Row=\"1\" Input=\"1\" Type=\"DialByName\"><DialByName Lookuptype=\"FirstName\" Attempts=\"-1\" Scenario=\"2\" EnableUserName=\"yes\" EnableUserExtension=\"Yes\"/></Action>"
             "<Action Row=\"2\" Input=\"2\" Type=\"Transfer\"><Transfer VarName=\"__ANI__\" OnFailAction=\"Disconnect\" OnFailDialog=\"Ignored\">"
             "<AttachedFields><FieldName FieldName=\"k1\" FieldValue=\"\"/><FieldName FieldName=\"k2\" FieldValue=\"__DNIS__ and __DNIS__\" IsVar=\"No\"/></AttachedFields>"
             "</Transfer></Action>"
             "<Action Row=\"259\" Input=\"3\" Type=\"TransferToVM\"><TransferToVM GreetingVar=\"G\"/></Action>"
             "<Action Row=\"2\" Input=\"9\" Type=\"Goto\"><Goto Dialog=\"Other\"/></Action>"
             "<Action Row=\"4\" Input=\"4\" Type=\"NoSuchType\"/>"
             "</Actions>"
             "<Prompts Interruptable=\"YES\">"
             "<Prompt Type=\"LocalFile\" Location=\"../../etc/passwd\" MaxAge=\"2\"/>"
             "<Prompt Type=\"LocalFile\" Location=\"C:\\Prompts\\hello.wav\" MaxAgeInMin=\"7\"/>"
             "<Prompt Type=\"Variable\" Location=\"__ANI__ (AS_DIGITS)\" Value=\"__ANI__\" Format=\"AS_DIGITS\"/>"
             "<Prompt Type=\"Strange\" Location=\"x\"/>"
             "</Prompts>") +
      dialog("MAIN") + dialog("Other");
  TAAScript s;
  QString error;
  ASSERT_TRUE(AA_ReadProjectXml(project(body), s, error)) << error.toStdString();
  // Dialog names are compared without regard to case, and the first one wins, so "Other" moves up
  // to index 1.
  ASSERT_EQ(s.Dialogs.Count(), 2);  // "MAIN" is skipped, "Other" read
  EXPECT_EQ(s.Dialogs.GetDialog(1)->Name, QStringLiteral("Other"));

  const TDialogRecord& d = *s.Dialogs.GetDialog(0);
  // Five elements give four actions, with rows 1, 2, 3 and 4.
  ASSERT_EQ(d.ActList.Count(), 4);  // row 2 twice is one action
  const TDialogAction& dbn = *d.ActList.GetItemByIndex(0);
  EXPECT_EQ(dbn.ParamRec.SearchBy, 1);
  EXPECT_EQ(dbn.ParamRec.Attempts, -1);
  EXPECT_FALSE(dbn.ParamRec.IsSpeakNames);
  EXPECT_EQ(dbn.ParamRec.BeforeAction, 2);  // the last flag set wins

  const TDialogAction& row2 = *d.ActList.GetItemByIndex(1);
  EXPECT_EQ(row2.Row, 2);
  EXPECT_EQ(row2.Action, atGoto);  // the last element of the row is read into the same action
  EXPECT_EQ(row2.Choice, QStringLiteral("9"));
  // Comes from the Transfer element, although the action is now a Goto: the second element with
  // row 2 replaces the type and the input but doesn't clear what the first one set. The stored
  // name __ANI__ has become the editor's name.
  EXPECT_EQ(row2.ParamRec.VarInput, QStringLiteral("__CALLER_ID__"));
  // The file names a dialog for failure, but the failure action is Disconnect, so the name is not
  // kept.
  EXPECT_TRUE(row2.ParamRec.TrGotoDialog.isEmpty());
  ASSERT_EQ(row2.ParamRec.AttFields.Count(), 1);  // the empty value is dropped
  // Both occurrences inside the one value are converted, not just the first.
  EXPECT_EQ(row2.ParamRec.AttFields.Items[0].Value, QStringLiteral("__CALLED_PARTY__ and __CALLED_PARTY__"));
  // 259 wraps to 259 - 256 = 3.
  EXPECT_EQ(d.ActList.GetItemByIndex(2)->Row, 3);  // rows are bytes
  // With only a greeting variable and no number in the file, -1 marks that the variable is to be
  // used; the writer test sets up the same pair.
  EXPECT_EQ(d.ActList.GetItemByIndex(2)->ParamRec.GreetingNumber, -1);
  // An unknown type does not fail the load: the action keeps its row and becomes undefined. The
  // unknown prompt type below is treated the same way.
  EXPECT_EQ(d.ActList.GetItemByIndex(3)->Action, atUndefined);

  ASSERT_EQ(d.Prompt.Count(), 4);
  EXPECT_TRUE(d.Prompt.Interruptable);
  EXPECT_EQ(d.Prompt.Items[0].Path, QStringLiteral("passwd"));  // a plain name in the project folder
  // The value is held in minutes: MaxAge counts hours, so 2 becomes 120, while MaxAgeInMin is
  // taken as it stands.
  EXPECT_EQ(d.Prompt.Items[0].MaxAge, 120);
  // A backslash counts as a folder separator on every platform, so Windows paths are cut to the
  // file name too.
  EXPECT_EQ(d.Prompt.Items[1].Path, QStringLiteral("hello.wav"));
  EXPECT_EQ(d.Prompt.Items[1].MaxAge, 7);
  EXPECT_EQ(d.Prompt.Items[2].VarValue, QStringLiteral("__CALLER_ID__"));
  EXPECT_EQ(d.Prompt.Items[3].MsgType, msgUndefined);
  EXPECT_FALSE(s.Properties.IsHangupAction);  // no HangupAction element
}

// Sets up the actions by hand, without the shared fixture, to reach cases it doesn't have: a Goto
// without a target, a greeting taken from a variable and an action left undefined.
TEST(ProjectFile, WriterRulesOfTheFormat) {
  TAAScript s;
  TDialogRecord* d = s.AddDialog(QStringLiteral("Root_dialog"));
  auto add = [&](int row, TActionType t) {
    TDialogAction* a = d->ActList.Add(std::make_unique<TDialogAction>(row, &s.Properties));
    a->Action = t;
    a->Choice = QString::number(row);
    return a;
  };
  add(1, atGoto);
  add(2, atDisconnect);
  TDialogAction* tr = add(3, atTransfer);
  tr->ParamRec.PhoneNumber = QStringLiteral("100");
  // The phone number is set as well. The expected Transfer text has Phone directly followed by
  // OnFailAction, with no variable name between them.
  tr->ParamRec.VarInput = QStringLiteral("__VELM_CALL_ID__");
  TDialogAction* vm = add(4, atTransferToVM);
  vm->ParamRec.GreetingNumber = -1;
  vm->ParamRec.VarGreeting = QStringLiteral("G");
  d->ActList.Add(std::make_unique<TDialogAction>(5));  // empty and undefined: not written
  TMsgItem m;
  m.MsgType = msgVar;
  m.VarValue = QStringLiteral("__CALLER_ID__");
  m.VarFormat = QStringLiteral("AS_DIGITS");
  d->Prompt.AddMsg(m);

  QByteArray stored;
  QString error;
  ASSERT_TRUE(AA_StoredProjectXml(s, stored, error)) << error.toStdString();
  const QString text = QString::fromUtf8(stored);
  // The plain writer keeps the editor's spelling; only the stored form is converted. Code that
  // writes files therefore needs the stored form.
  EXPECT_TRUE(QString::fromUtf8(AA_WriteProjectXml(s)).contains(QStringLiteral("Value=\"__CALLER_ID__\"")));
  EXPECT_TRUE(text.contains(QStringLiteral("<Goto Dialog=\"\"/>")));
  EXPECT_TRUE(text.contains(QStringLiteral("<Disconnect/>")));
  EXPECT_TRUE(text.contains(QStringLiteral("<Transfer EnableUserPrompt=\"No\" EnableUserName=\"No\" EnableUserExtension=\"No\" Phone=\"100\" OnFailAction=\"Disconnect\" ACDQue")));
  EXPECT_TRUE(text.contains(QStringLiteral("GreetingVar=\"G\"")));
  EXPECT_FALSE(text.contains(QStringLiteral("Row=\"5\"")));
  // Location is built from the variable and its format, so the conversion has to reach the name
  // inside that longer text as well as in Value.
  EXPECT_TRUE(text.contains(QStringLiteral("Location=\"__ANI__ (AS_DIGITS)\" Value=\"__ANI__\" Format=\"AS_DIGITS\"")));
  EXPECT_FALSE(text.contains(QStringLiteral("CALLER_ID")));
}

// The call variables' spellings through the library's conversion: stored on writing, the
// editor's on reading, wherever they stand inside the five attributes' values.
TEST(ProjectFile, VariableNameSpellings) {
  // Each pair must hold in both directions. The third has several names in one value.
  // __CALLED_PARTY_ORIG__ begins like __CALLED_PARTY__ but must stay as it is, so matching on the
  // beginning of a name would break it.
  const struct {
    const char* editor;
    const char* stored;
  } cases[] = {
      {"__CALLER_ID__", "__ANI__"},
      {"Transfer. Destination from [__CALLED_PARTY__]", "Transfer. Destination from [__DNIS__]"},
      {"__VELM_CALL_ID__ __CALLER_ID__ __VELM_CALL_ID__", "__CALL_ID__ __ANI__ __CALL_ID__"},
      {"__CALLED_PARTY_ORIG__", "__CALLED_PARTY_ORIG__"},
      {"__TIME__", "__TIME__"},
  };
  for (const auto& c : cases) {
    TAAScript s;
    TDialogRecord* d = s.AddDialog(QStringLiteral("Root_dialog"));
    d->Comment = QString::fromUtf8(c.editor);  // not one of the five: never converted
    TMsgItem m;
    m.MsgType = msgVar;
    m.VarValue = QString::fromUtf8(c.editor);
    d->Prompt.AddMsg(m);
    QByteArray stored;
    QString error;
    ASSERT_TRUE(AA_StoredProjectXml(s, stored, error)) << error.toStdString();
    // The expected attribute is put together without escaping, which works because no case
    // contains a character that XML has to escape.
    EXPECT_TRUE(stored.contains("Value=\"" + QByteArray(c.stored) + "\"")) << c.editor << "\n" << stored.toStdString();
    EXPECT_TRUE(stored.contains("Comment=\"" + QByteArray(c.editor) + "\"")) << c.editor;
    EXPECT_FALSE(stored.startsWith("<?xml")) << c.editor;  // project files have no declaration
    TAAScript back;
    ASSERT_TRUE(AA_ReadProjectXml(stored, back, error)) << error.toStdString();
    // Reading the stored text must give back exactly the editor's spelling, so the two conversions
    // have to undo each other.
    EXPECT_EQ(back.Dialogs.GetDialog(0)->Prompt.Items.at(0).VarValue, QString::fromUtf8(c.editor));
  }
}

// The name loses its folder and everything from the first dot, not the last, and is then cut to 32
// characters: the second name has 37 before its dot and loses the last five.
TEST(ProjectFile, ProjectNameOfAFile) {
  EXPECT_EQ(AA_ProjectNameFromFile(QStringLiteral("/tmp/x/Main.backup.xml")), QStringLiteral("Main"));
  EXPECT_EQ(AA_ProjectNameFromFile(QStringLiteral("A123456789012345678901234567890123456.xml")),
            QStringLiteral("A1234567890123456789012345678901"));
}
