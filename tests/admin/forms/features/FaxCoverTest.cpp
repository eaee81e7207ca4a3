// Fax cover pages: the renderer (placeholders, warnings, logo and images), the producer's page at
// the fax resolution checked with ImageMagick's identify, the counted loading, the options kept
// in the settings file, the page setup's margin range, and the preview window with its code
// editor (the administrator's own file is overwritten only when they agree).
#include <gtest/gtest.h>

#include "core/ServerRecords.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QToolButton>
#include <QValidator>

#include "FaxCoverInterface.h"
#include "FaxCoverPreview.h"
#include "grid/StrictVelmControls.h"
#include "ScopedEnv.h"
#include "ScreenPicture.h"
#include "common/DebugOutput.h"
#include "common/VelmIni.h"
#include "core/MessageDlg.h"
#include "qtvcl/DialogRunner.h"
#include "qtvcl/IniFile.h"
#include "core/FileIO.h"
#include "sim/Sim_Fixture.h"
#include "../../central/CentralTestSupport.h"

namespace {

const char* const kTemplate =
    "<html><body>\n"
    "<h2>FAX</h2>[%Logo%]\n"
    "<p>To: [%RecipientName%] ([%RecipientCompany%]) fax [%RecipientFax%]</p>\n"
    "<p>From: [%SenderName%], [%SenderCompany%]</p>\n"
    "<p>[%Message%]</p>\n"
    "<p>[%Image:stamp.png%] [%Image:missing.png%]</p>\n"
    "<p>[%Nonsense%] and [%SenderPhone</p>\n"
    "</body></html>\n";

// Puts a template, a logo and a stamp into a temporary folder and fills a job that points at them.
// The folder and its files go when the fixture does, so a producer or preview using the job must
// have ended by then.
struct FaxFixture {
  FaxFixture() {
    templ = dir.filePath(QStringLiteral("cover.html"));
    QFile f(templ);
    f.open(QIODevice::WriteOnly);
    f.write(kTemplate);
    // Closed here so that the text is on disk before a renderer opens the file by its path.
    f.close();
    logo = dir.filePath(QStringLiteral("logo.png"));
    QImage img(60, 30, QImage::Format_RGB32);
    img.fill(Qt::black);
    img.save(logo);
    stamp = dir.filePath(QStringLiteral("stamp.png"));
    img.save(stamp);
    job.TemplateName = QStringLiteral("cover.html");
    job.TemplateLocalPath = templ;
    job.LogoLocalPath = logo;
    // Only the stamp gets a path. The template's other image, missing.png, stays without an entry,
    // which covers the case of a picture that cannot be supplied.
    job.Images[QStringLiteral("stamp.png")] = stamp;
    // The angle brackets here and the ampersand in the company name are characters that HTML would
    // take as markup if a value were inserted as it is.
    job.SenderName = QStringLiteral("Ann <Lee>");
    job.CompanyName = QStringLiteral("Velm & Co");
    job.RecipientName = QStringLiteral("Bob");
    job.RecipientCompany = QStringLiteral("Acme");
    job.RecipientFax = QStringLiteral("555-0100");
  }
  QTemporaryDir dir;
  QString templ, logo, stamp;
  TFaxCoverPreviewJob job;
};

// Asks ImageMagick for width, height and both resolutions, as a check that does not rely on the
// code under test. A missing program, a time over 30 seconds or an error exit gives a text with
// the reason in place of the numbers.
QString Identify(const QString& path) {
  QProcess p;
  p.start(QStringLiteral("identify"), {QStringLiteral("-units"), QStringLiteral("PixelsPerInch"), QStringLiteral("-format"),
                                       QStringLiteral("%w %h %x %y"), path});
  if (!p.waitForFinished(30000) || p.exitCode() != 0) return QStringLiteral("identify failed: ") + QString::fromUtf8(p.readAllStandardError());
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

TEST(FaxCover, TheRendererFillsPlaceholdersAndReportsWarnings) {
  FaxFixture f;
  TFaxCoverRenderer r;
  const TFcpReadTemplateResult read = r.ReadTemplate(f.templ);
  ASSERT_TRUE(read.success);
  EXPECT_TRUE(read.logoRequired);
  // The images are listed in the order of the template. The parameters' image paths are given in
  // the same order, so the two lists must stay in step.
  EXPECT_EQ(read.requiredImages, (QStringList{"stamp.png", "missing.png"}));
  const std::vector<TFcpWarning> w = r.GetWarningList();
  ASSERT_EQ(w.size(), 2u);
  EXPECT_EQ(TFaxCoverProducer::WarningText(w[0]), QStringLiteral("Error in line 7: An unknown placeholder Nonsense found."));
  EXPECT_EQ(TFaxCoverProducer::WarningText(w[1]), QStringLiteral("Error in line 7: No placeholder end mark \"%]\" found."));
  TFcpParameters p;
  p.senderName = QStringLiteral("Ann <Lee>");
  p.logo = f.logo;
  // The empty second entry belongs to missing.png. It has to be there to keep the positions
  // matched.
  p.images = {f.stamp, QString()};
  r.SetParameters(p);
  const QString html = r.FilledHtml();
  EXPECT_TRUE(html.contains(QLatin1String("Ann &lt;Lee&gt;")));  // values are text, never markup
  EXPECT_TRUE(html.contains(QLatin1String("logo.png")));
  // The same renderer object is used again for a file that does not exist: it reports failure
  // through the result.
  EXPECT_EQ(r.ReadTemplate(f.dir.filePath(QStringLiteral("none.html"))).success, false);
}

TEST(FaxCover, TheProducerComposesAPageAtTheFaxResolution) {
  FaxFixture f;
  const struct {
    TFcpPaper paper;
    TFcpResolution res;
    int w, h, dpiY;
  } cases[] = {{fcpp_LETTER, fcpr_Fine, 1734, 2156, 196}, {fcpp_A4, fcpr_Fine, 1687, 2292, 196}};
  for (const auto& c : cases) {
    TFaxCoverPreviewOptions o;
    o.Paper = c.paper;
    o.Resolution = c.res;
    TFaxCoverProducer p(f.job, o);
    p.start();
    // The results are set by the background run, so nothing is read from the producer before
    // wait() returns. The limit turns a hanging run into a failure.
    ASSERT_TRUE(p.wait(60000));
    ASSERT_TRUE(p.Success()) << p.ErrorMess().toStdString();
    EXPECT_EQ(p.PageWidth(), c.w);
    EXPECT_EQ(p.PageHeight(), c.h);
    EXPECT_EQ(p.Warnings().size(), 2);
    // The producer's temporary picture is already gone, so the page must be taken from
    // CoverImage().
    EXPECT_FALSE(QFile::exists(p.TmpFileName()));
    const QString out = f.dir.filePath(QStringLiteral("page.png"));
    ASSERT_TRUE(p.CoverImage().save(out));
    const QStringList id = Identify(out).split(QLatin1Char(' '));
    ASSERT_EQ(id.size(), 4) << id.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(id[0].toInt(), c.w);
    EXPECT_EQ(id[1].toInt(), c.h);
    // PNG keeps the resolution as whole pixels per metre, so 204 per inch comes back as about
    // 203.99. The tolerance allows for that rounding.
    EXPECT_NEAR(id[2].toDouble(), 204, 0.1);
    EXPECT_NEAR(id[3].toDouble(), c.dpiY, 0.1);
  }
  EXPECT_EQ(FaxCoverReferences(), 0);
}

TEST(FaxCover, LoadingIsCountedAndAMissingRendererIsAnError) {
  ASSERT_TRUE(LoadFaxCoverDll());
  ASSERT_TRUE(LoadFaxCoverDll());
  // Two loads and one unload leave one reference. The library counts as unloaded only when the
  // number of unloads has caught up.
  UnloadFaxCoverDll();
  EXPECT_EQ(FaxCoverReferences(), 1);
  UnloadFaxCoverDll();
  EXPECT_EQ(FaxCoverReferences(), 0);
  // An empty factory plays the missing renderer. It is global state, so the last line puts the
  // normal factory back for the tests that follow.
  SetFaxCoverFactory({});
  EXPECT_FALSE(FaxCoverDllPresent());
  EXPECT_EQ(CreateFaxCoverIf(), nullptr);
  FaxFixture f;
  TFaxCoverProducer p(f.job, TFaxCoverPreviewOptions());
  p.start();
  // The run ends by itself although there is nothing to render with: the producer reports an error
  // text and holds no reference afterwards.
  p.wait();
  EXPECT_FALSE(p.Success());
  EXPECT_FALSE(p.ErrorMess().isEmpty());
  EXPECT_EQ(FaxCoverReferences(), 0);
  SetFaxCoverFactory([] { return std::make_unique<TFaxCoverRenderer>(); });
}

TEST(FaxCover, TheRendererLibraryIsStartedOnceAndEndedAtItsLastRelease) {
  QStringList calls;
  // Starts from the real library and replaces three entry points by recording ones, so rendering
  // itself still works.
  TFaxCoverLibrary lib = OwnFaxCoverLibrary();
  lib.Init = [&] { calls << QStringLiteral("Init"); };
  lib.Fini = [&] { calls << QStringLiteral("Fini"); };
  // Whoever replaces this entry point takes over the destruction too, so it must delete the page
  // as well as record the call.
  lib.DeleteFaxCoverIf = [&](IFaxCoverPage* p) {
    calls << QStringLiteral("Delete");
    delete p;
  };
  SetFaxCoverLibrary(lib);
  ASSERT_TRUE(LoadFaxCoverDll());
  ASSERT_TRUE(LoadFaxCoverDll());
  UnloadFaxCoverDll();
  EXPECT_EQ(calls, QStringList{QStringLiteral("Init")});  // still loaded
  std::unique_ptr<IFaxCoverPage> page = CreateFaxCoverIf();
  ASSERT_NE(page, nullptr);
  // A page counts like a load: one reference is left from the loads above and one belongs to the
  // page. This keeps the library in memory while a page from it is in use.
  EXPECT_EQ(FaxCoverReferences(), 2);
  // Takes the pointer by reference and empties it, so the caller cannot use the page or free it
  // twice. The count falls back to 1, which is why "Fini" is not in the list yet.
  FreeFaxCoverIf(page);
  EXPECT_EQ(page, nullptr);
  EXPECT_EQ(calls, (QStringList{"Init", "Delete"}));
  UnloadFaxCoverDll();
  EXPECT_EQ(calls, (QStringList{"Init", "Delete", "Fini"}));
  EXPECT_EQ(FaxCoverReferences(), 0);

  // A rendering through the producer loads, makes, destroys and ends the library once.
  calls.clear();
  FaxFixture f;
  TFaxCoverProducer p(f.job, TFaxCoverPreviewOptions());
  p.start();
  p.wait();
  EXPECT_TRUE(p.Success()) << p.ErrorMess().toStdString();
  // Looked at only after wait(), because the recording functions add to this list while the
  // producer runs.
  EXPECT_EQ(calls, (QStringList{"Init", "Delete", "Fini"}));

  // At the module's end, references still held are traced and the library is ended once.
  calls.clear();
  QStringList trace;
  // Keeps only the module's own lines at level 0, so other debug output cannot disturb the exact
  // comparison below.
  SetDebugPrintSink([&](const QByteArray& group, int level, const QByteArray& text) {
    if (group == "FaxCover" && level == 0) trace << QString::fromLatin1(text);
  });
  ASSERT_TRUE(LoadFaxCoverDll());
  ASSERT_TRUE(LoadFaxCoverDll());
  ASSERT_TRUE(LoadFaxCoverDll());
  // With three references open, one line names the number, the library is ended a single time and
  // the count becomes 0. The second call finds 0 and must neither trace nor end it again.
  FinalizeFaxCoverInterface();
  FinalizeFaxCoverInterface();  // nothing left: silent
  // The sink writes to the local trace list, so it is removed before that list goes out of scope.
  SetDebugPrintSink(nullptr);
  EXPECT_EQ(trace, QStringList{QStringLiteral("There are 3 unclosed references to VelmFaxCover.dll!")});
  EXPECT_EQ(calls, (QStringList{"Init", "Fini"}));
  EXPECT_EQ(FaxCoverReferences(), 0);

  // A library without its end entry point counts as absent: nothing is started.
  calls.clear();
  // The changed copy takes effect only when it is set again on the next line, since lib is this
  // test's own object.
  lib.Fini = nullptr;
  SetFaxCoverLibrary(lib);
  EXPECT_FALSE(FaxCoverDllPresent());
  EXPECT_FALSE(LoadFaxCoverDll());
  EXPECT_EQ(CreateFaxCoverIf(), nullptr);
  EXPECT_EQ(FaxCoverReferences(), 0);
  EXPECT_TRUE(calls.isEmpty());
  // The library is shared by the tests of this program, so the real one is put back, and the check
  // after it confirms that it counts as present.
  SetFaxCoverLibrary(OwnFaxCoverLibrary());
  EXPECT_TRUE(FaxCoverDllPresent());
}

TEST(FaxCover, OptionsAndPageSetup) {
  QTemporaryDir dir;
  qtvcl::IniFile ini(dir.filePath(QStringLiteral("o.ini")));
  TFaxCoverPreviewOptions o;
  o.Paper = fcpp_A4;
  o.Resolution = fcpr_Normal;
  o.Margins.left = 0.25;
  o.SaveToIni(ini, QStringLiteral("S"));
  // Margins are stored as whole hundredths of an inch: the default top margin of 0.3 becomes 30.
  // The left one of 0.25 must survive the way there and back.
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("S"), QStringLiteral("TopMargin"), 0), 30);
  TFaxCoverPreviewOptions back;
  back.ReadFromIni(ini, QStringLiteral("S"));
  EXPECT_EQ(back.Paper, fcpp_A4);
  EXPECT_EQ(back.Resolution, fcpr_Normal);
  EXPECT_DOUBLE_EQ(back.Margins.left, 0.25);
  // A paper name that is not recognised gives Letter. Because back already held A4 from the first
  // read, this also shows that the old value is replaced and not kept.
  ini.WriteString(QStringLiteral("S"), QStringLiteral("PaperSize"), QStringLiteral("a4 (210 x 297 mm)"));
  back.ReadFromIni(ini, QStringLiteral("S"));
  EXPECT_EQ(back.Paper, fcpp_LETTER);

  TFCPageSizeDlg d;
  d.SetValues(fcpp_LETTER, TFcpMargins());
  d.resize(300, 220);
  d.show();
  screenpicture::Settle(100);
  screenpicture::Compare(d.grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("FaxPageSetup"));
  EXPECT_EQ(d.sedTop->text(), QStringLiteral("0.3"));
  // The upper limit belongs to the range: 4 passes and 4.01 is refused with the message.
  // ReadControls() reports the refusal by returning false.
  d.sedTop->setText(QStringLiteral("4"));
  EXPECT_TRUE(d.ReadControls());
  d.sedTop->setText(QStringLiteral("4.01"));
  EXPECT_FALSE(d.ReadControls());
  EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("Margins for fax pages should be between 0.00 and 4.00 in."));
  // Only digits and the point can be typed.
  d.sedTop->selectAll();
  // The minus and the letter are dropped one by one as they are typed, and the digit stays. A
  // whole input check at the end would have left "-1a" or nothing.
  QTest::keyClicks(d.sedTop, QStringLiteral("-1a"));
  EXPECT_EQ(d.sedTop->text(), QStringLiteral("1"));
  // OK without a change reports none.
  qtvcl::DialogRunner::PushScript([](QDialog* dlg) {
    static_cast<TFCPageSizeDlg*>(dlg)->btnOK->click();
    return dlg->result();
  });
  TFcpPaper paper = fcpp_LETTER;
  TFcpMargins margins;
  // False although OK was clicked: the result says whether the values changed, so a caller need
  // not render again for nothing.
  EXPECT_FALSE(GetPageSetup(nullptr, paper, margins));
}

// "&Page Setup" of the preview: the margins take digits and the point only, typed or pasted, and
// OK gives the preview the new margins.
TEST(FaxCover, PageSetupMarginsTakeDigitsAndThePointOnly) {
  FaxFixture f;
  QTemporaryDir config;  // the preview keeps its page setup in the settings file
  // Keeps the page setup of this test out of the user's real settings and away from the other
  // tests. Declared after the folder, so the variable is restored before the folder is deleted.
  ScopedEnv configHome("XDG_CONFIG_HOME", config.path().toStdString());
  QTemporaryDir tmp;
  const QByteArray oldTmp = qgetenv("TMPDIR");
  qputenv("TMPDIR", tmp.path().toLocal8Bit());
  auto* w = new TfrmFaxCoverPreview;
  // Becomes null if the window is destroyed by itself, so the delete at the end cannot hit it a
  // second time.
  const QPointer<TfrmFaxCoverPreview> alive(w);
  w->resize(640, 560);
  w->ShowAndRun(f.job, false);
  ASSERT_TRUE(w->WaitForPreview());
  QStringList typed;
  // Queued before the click, because the click opens a modal dialog and does not return until it
  // is closed. The script runs inside it, and its texts are collected for checks afterwards.
  qtvcl::DialogRunner::PushScript([&typed](QDialog* dlg) {
    auto* d = static_cast<TFCPageSizeDlg*>(dlg);
    QApplication::setActiveWindow(d);
    d->sedTop->setFocus();
    d->sedTop->selectAll();
    // The filter drops single characters and not the whole input, so "-1a.5 in" leaves "1.5". The
    // pasted "x0.7 in" goes the same way and leaves "0.7".
    QTest::keyClicks(d->sedTop, QStringLiteral("-1a.5 in"));
    d->sedLeft->setFocus();
    d->sedLeft->selectAll();
    QApplication::clipboard()->setText(QStringLiteral("x0.7 in"));
    QTest::keyClick(d->sedLeft, Qt::Key_V, Qt::ControlModifier);
    typed << d->sedTop->text() << d->sedLeft->text();
    QTest::mouseClick(d->btnOK, Qt::LeftButton);
    return d->result();
  });
  QTest::mouseClick(w->btnPageSetup, Qt::LeftButton);
  EXPECT_EQ(typed, (QStringList{"1.5", "0.7"}));
  EXPECT_DOUBLE_EQ(w->Options().Margins.top, 1.5);
  EXPECT_DOUBLE_EQ(w->Options().Margins.left, 0.7);
  // Zero shows that the script was really used. A dialog that did not open would leave it queued
  // for a later test.
  EXPECT_EQ(qtvcl::DialogRunner::PendingAnswers(), 0);
  // The new margins start another rendering. It is waited for so that the window is not destroyed
  // in the middle of it.
  ASSERT_TRUE(w->WaitForPreview());
  delete alive.data();
  // Carries out deletions that were put off to the event loop while TMPDIR still names the test's
  // folder. The old value is put back only after that.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  qputenv("TMPDIR", oldTmp);
}

TEST(FaxCover, ThePreviewShowsEditsAndUploadsTheTemplate) {
  FaxFixture f;
  // The rendered pictures go to a temporary folder of the test's own.
  QTemporaryDir tmp;
  const QByteArray oldTmp = qgetenv("TMPDIR");
  qputenv("TMPDIR", tmp.path().toLocal8Bit());
  QString uploaded;
  auto* w = new TfrmFaxCoverPreview;
  const QPointer<TfrmFaxCoverPreview> alive(w);
  w->resize(640, 560);
  // Marks the template as the administrator's own file. OK then writes the edits into that very
  // file, after asking, and uploads it from there. The Cancel test leaves this unset and works on
  // a copy.
  w->LocalFileIsOwn = true;
  w->OnUpload = [&](const QString& path, const QString& name) { uploaded = path + QLatin1Char('|') + name; };
  w->ShowAndRun(f.job, false);
  ASSERT_TRUE(w->WaitForPreview());
  EXPECT_TRUE(w->ImageVisible());
  EXPECT_EQ(w->Picture().size(), QSize(1734, 2156));
  EXPECT_EQ(w->WarningsListBox->count(), 2);
  EXPECT_TRUE(w->mCode->toPlainText().startsWith(QLatin1String("<html>")));
  EXPECT_FALSE(w->btnOK->isEnabled());
  w->SetScaleMode(sm50);
  // Half of 1734 x 2156.
  EXPECT_EQ(w->PreviewImage->size(), QSize(867, 1078));
  w->SetScaleMode(smFitInWindow);
  // Fitted once the layout has settled: on a busy machine the viewport may still be resized.
  for (int i = 0; i < 50; ++i) {
    const QSize before = w->PreviewImage->size();
    screenpicture::Settle(100);
    if (w->PreviewImage->size() == before && i > 0) break;
  }
  screenpicture::Compare(w->grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("FaxCoverPreview"));
  // The fitted page follows the visible area when the warnings close, though the window keeps its size.
  w->WarningsPanel->hide();
  screenpicture::Settle(100);
  // The fitted page leaves 32 pixels of the visible height free. Measuring against the viewport
  // shows that the page followed the panel, since the window itself was not resized.
  EXPECT_EQ(w->PreviewImage->height(), w->PreviewBox->viewport()->height() - 32);
  w->WarningsPanel->show();
  screenpicture::Settle(100);
  EXPECT_EQ(w->PreviewImage->height(), w->PreviewBox->viewport()->height() - 32);
  // Editing the code, then OK: the administrator agrees (UI-test mode answers Yes) to overwrite.
  w->mCode->setPlainText(QStringLiteral("<p>[%SenderName%]</p>"));
  EXPECT_TRUE(w->Changed());
  EXPECT_EQ(w->btnCloseCancel->text(), QStringLiteral("&Cancel"));
  w->OKClick();
  EXPECT_TRUE(SuppressedMessages().last().startsWith(QLatin1String("The file \"")));
  // The path is the template's own and not that of a copy, and the name is the one from the job.
  EXPECT_EQ(uploaded, f.templ + QStringLiteral("|cover.html"));
  QFile t(f.templ);
  ASSERT_TRUE(t.open(QIODevice::ReadOnly));
  EXPECT_EQ(t.readAll(), QByteArray("<p>[%SenderName%]</p>"));
  // However the producers ended (an edit restarts it), none leaves its picture behind.
  delete alive.data();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  qputenv("TMPDIR", oldTmp);
  EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files), QStringList());
}


TEST(FaxCover, ThePreviewTracesItsRenderingAndPlacesThePageScrolledToItsTopLeft) {
  FaxFixture f;
  QStringList trace;
  // Level 2 carries the preview's detailed lines. The last() checks below need the filter, since
  // any other line would count as the last one.
  SetDebugPrintSink([&](const QByteArray& group, int level, const QByteArray& text) {
    if (group == "FaxCover" && level == 2) trace << QString::fromLatin1(text);
  });
  {
    TfrmFaxCoverPreview w;
    w.resize(640, 560);
    w.ShowAndRun(f.job, false);
    ASSERT_TRUE(w.WaitForPreview());
    const QStringList shown = trace.filter(QStringLiteral("[ShowFaxPreview]"));
    ASSERT_EQ(shown.size(), 2) << trace.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(shown[0].startsWith(QLatin1String("[ShowFaxPreview] OK: Yes; File: \""))) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].endsWith(QLatin1String(".bmp\"; 2 warnings"), Qt::CaseInsensitive)) << shown[0].toStdString();
    EXPECT_FALSE(shown[0].contains(QLatin1Char('/')));  // the file's name, not its path
    EXPECT_EQ(shown[1], QStringLiteral("[ShowFaxPreview] Size: 1734 x 2156; DPI: 204 x 196"));
    EXPECT_TRUE(trace.contains(QStringLiteral("ImageVisble: Yes, skipped: No")));
    // The warnings sit under a splitter that the administrator can drag.
    EXPECT_TRUE(w.WarningsPanel->isVisible());
    // The splitter sets its handles at its next layout pass.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.WarningsSplitter->handle(1)->isVisible(); }, 10000));

    // Scrolled into the page at "Actual Pixels (100%)", then "200%" from the zoom list: the page
    // is shown from its top left again.
    QTest::mouseClick(w.ActualPixelsButton, Qt::LeftButton);
    EXPECT_EQ(w.ScaleMode(), sm100);
    EXPECT_EQ(w.PreviewImage->size(), QSize(1734, 2156));
    w.PreviewBox->horizontalScrollBar()->setValue(300);
    w.PreviewBox->verticalScrollBar()->setValue(500);
    // Makes sure that the page was really scrolled. Otherwise the zeros checked after zooming
    // would prove nothing.
    ASSERT_EQ(w.PreviewBox->verticalScrollBar()->value(), 500);
    w.cbZoom->setFocus();
    // The list stands at 100% after the button click, so one step down chooses 200% and the page
    // becomes 2 x 1734 by 2 x 2156 = 3468 x 4312.
    QTest::keyClick(w.cbZoom, Qt::Key_Down);
    EXPECT_EQ(w.ScaleMode(), sm200);
    EXPECT_EQ(w.PreviewImage->size(), QSize(3468, 4312));
    EXPECT_EQ(w.PreviewBox->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(w.PreviewBox->verticalScrollBar()->value(), 0);
    EXPECT_EQ(trace.last(), QStringLiteral("ResizeAndAlign: x = 0, y = 0, w = 3468, h = 4312"));
    // "25%" fits: centred in the visible area.
    w.SetScaleMode(sm25);
    const QSize client = w.PreviewBox->viewport()->size();
    // A quarter of 1734 x 2156 is 433.5 x 539, shown as 434 x 539. Half of the free space goes to
    // the left and top, and max() keeps the position at 0 where the visible area is smaller than
    // the page.
    EXPECT_EQ(trace.last(), QStringLiteral("ResizeAndAlign: x = %1, y = %2, w = 434, h = 539")
                                .arg(std::max((client.width() - 434) / 2, 0))
                                .arg(std::max((client.height() - 539) / 2, 0)));
  }
  {
    // A template without warnings: no panel, no splitter handle.
    QFile plain(f.templ);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly | QIODevice::Truncate));
    plain.write("<html><body><p>[%SenderName%]</p></body></html>");
    plain.close();
    trace.clear();
    TfrmFaxCoverPreview w;
    w.resize(640, 560);
    w.ShowAndRun(f.job, false);
    ASSERT_TRUE(w.WaitForPreview());
    EXPECT_TRUE(trace.filter(QStringLiteral("[ShowFaxPreview] OK: Yes;")).first().endsWith(QLatin1String("; 0 warnings")));
    EXPECT_FALSE(w.WarningsPanel->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w.WarningsSplitter->handle(1)->isVisible(); }, 10000));
  }
  {
    // A failed rendering says "No" and shows no size.
    SetFaxCoverFactory(nullptr);
    trace.clear();
    TfrmFaxCoverPreview w;
    w.ShowAndRun(f.job, false);
    // WaitForPreview() tells that the rendering has ended, not that it succeeded, so it is true
    // here as well.
    ASSERT_TRUE(w.WaitForPreview());
    EXPECT_EQ(trace.filter(QStringLiteral("[ShowFaxPreview]")),
              QStringList({QStringLiteral("[ShowFaxPreview] OK: No; File: \"\"; 0 warnings")}));
    EXPECT_TRUE(trace.contains(QStringLiteral("ImageVisble: No, skipped: No")));
    // Later tests render too and need the normal factory back.
    SetFaxCoverFactory([] { return std::make_unique<TFaxCoverRenderer>(); });
  }
  SetDebugPrintSink(nullptr);
}

TEST(FaxCover, CancelAfterThePreviewTabRendersTheStoredVersionAgain) {
  FaxFixture f;
  QTemporaryDir tmp;
  const QByteArray oldTmp = qgetenv("TMPDIR");
  qputenv("TMPDIR", tmp.path().toLocal8Bit());
  QString uploaded;
  {
    TfrmFaxCoverPreview w;  // a stored template's copy: not the administrator's own file
    w.resize(640, 560);
    // Reads the file during the callback, because the edited copy is a working file that may be
    // gone once the window has closed.
    w.OnUpload = [&](const QString& path, const QString&) {
      QFile u(path);
      uploaded = u.open(QIODevice::ReadOnly) ? QString::fromUtf8(u.readAll()) : QStringLiteral("<unreadable>");
    };
    w.ShowAndRun(f.job, false);
    ASSERT_TRUE(w.WaitForPreview());
    // The text as loaded is the reference both for the Cancel check and for the final upload.
    const QString stored = w.mCode->toPlainText();
    QTabBar* tabs = w.pcMain->tabBar();
    auto clickTab = [&](QWidget* page) {
      QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(w.pcMain->indexOf(page)).center());
    };
    // Two rounds of the same edit. The first is cancelled, the second is kept and leaves the loop
    // with the preview rendered and OK enabled.
    for (int round = 0; round < 2; ++round) {
      clickTab(w.tsCode);
      ASSERT_EQ(w.pcMain->currentWidget(), w.tsCode);
      w.mCode->moveCursor(QTextCursor::End);
      QTest::keyClicks(w.mCode, QStringLiteral("<p>edited</p>"));
      clickTab(w.tsPreview);  // renders the edits
      ASSERT_TRUE(w.WaitForPreview());
      EXPECT_TRUE(w.mCode->toPlainText().endsWith(QLatin1String("<p>edited</p>")));
      EXPECT_TRUE(w.btnOK->isEnabled());
      if (round == 1) break;
      // "&Cancel": the stored version again, OK disabled, the edited copy gone.
      ASSERT_EQ(w.btnCloseCancel->text(), QStringLiteral("&Cancel"));
      QTest::mouseClick(w.btnCloseCancel, Qt::LeftButton);
      ASSERT_TRUE(w.WaitForPreview());
      EXPECT_EQ(w.mCode->toPlainText(), stored);
      EXPECT_FALSE(w.btnOK->isEnabled());
      EXPECT_EQ(w.btnCloseCancel->text(), QStringLiteral("&Close"));
      // The edits were rendered from a working copy with this prefix in the template's folder, and
      // Cancel has to remove it.
      EXPECT_EQ(QDir(f.dir.path()).entryList(QDir::Files).filter(QStringLiteral("fcp-")), QStringList());
    }
    // Edited again after the Cancel: OK uploads the edits, once only.
    QTest::mouseClick(w.btnOK, Qt::LeftButton);
    // The edit appears a single time: the text from the first round was thrown away by Cancel and
    // did not carry over into the second.
    EXPECT_EQ(uploaded, stored + QStringLiteral("<p>edited</p>"));
  }
  QFile t(f.templ);
  ASSERT_TRUE(t.open(QIODevice::ReadOnly));
  EXPECT_EQ(t.readAll(), kTemplate);  // the stored version's copy was never written
  qputenv("TMPDIR", oldTmp);
}

TEST(FaxCover, TheCodeTabOpensExportsAndFinds) {
  FaxFixture f;
  auto* w = new TfrmFaxCoverPreview;
  w->ShowAndRun(f.job, true);
  ASSERT_TRUE(w->WaitForPreview());
  // Find: "ab" after the first match selected finds the second; a miss is named.
  w->mCode->setPlainText(QStringLiteral("ab AB ab"));
  // The second argument asks for matching case, and the third goes on from the current selection
  // where false begins at the top. In "ab AB ab" the words start at 0, 3 and 6.
  EXPECT_TRUE(w->FindText(QStringLiteral("ab"), true, false));
  EXPECT_EQ(w->mCode->textCursor().selectionStart(), 0);
  EXPECT_TRUE(w->FindText(QStringLiteral("ab"), true, true));
  EXPECT_EQ(w->mCode->textCursor().selectionStart(), 6) << "match case skips AB";
  // Searching on does not wrap round to the top. It has its own message, different from the one
  // for a text that does not occur at all.
  EXPECT_FALSE(w->FindText(QStringLiteral("ab"), true, true));
  EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("There are no further occurences of \"ab\""));
  // The cursor stands at the last match, yet a search that does not go on starts at the top again.
  // Without matching case, "AB" finds the "ab" at 0.
  EXPECT_TRUE(w->FindText(QStringLiteral("AB"), false, false));
  EXPECT_EQ(w->mCode->textCursor().selectionStart(), 0);
  EXPECT_FALSE(w->FindText(QStringLiteral("zz"), false, false));
  EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("Could not find \"zz\""));
  // Export writes the code; a folder that does not exist is an error, not a success.
  QTemporaryDir dir;
  const QString out = dir.filePath(QStringLiteral("copy.html"));
  ASSERT_TRUE(w->ExportHTMLFile(out));
  QFile o(out);
  ASSERT_TRUE(o.open(QIODevice::ReadOnly));
  EXPECT_EQ(o.readAll(), QByteArray("ab AB ab"));
  EXPECT_FALSE(w->ExportHTMLFile(dir.filePath(QStringLiteral("none/copy.html"))));
  EXPECT_TRUE(SuppressedMessages().last().startsWith(QLatin1String("Cannot save")));
  // Open replaces the code and counts as an edit.
  QFile in(dir.filePath(QStringLiteral("in.html")));
  ASSERT_TRUE(in.open(QIODevice::WriteOnly));
  in.write("<p>opened</p>");
  in.close();
  ASSERT_TRUE(w->OpenHTMLFile(in.fileName()));
  EXPECT_EQ(w->mCode->toPlainText(), QStringLiteral("<p>opened</p>"));
  EXPECT_TRUE(w->Changed());
  delete w;
  // A read-only template: Open is refused, Export and Find still work.
  auto* r = new TfrmFaxCoverPreview;
  // Set before ShowAndRun(), which then shows the window with the Open action already disabled.
  r->ReadOnly = true;
  r->ShowAndRun(f.job, true);
  ASSERT_TRUE(r->WaitForPreview());
  EXPECT_FALSE(r->aOpen->isEnabled());
  // The call itself refuses too, so the rule does not hang on the disabled action alone.
  EXPECT_FALSE(r->OpenHTMLFile(in.fileName()));
  EXPECT_TRUE(r->FindText(QStringLiteral("html"), false, false));
  EXPECT_TRUE(r->ExportHTMLFile(out));
  delete r;
}

// The system's standard template, from velmsim's read-only template area (127.0.0.243).
class FaxTemplates : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(central_test::login_and_load(QStringLiteral("127.0.0.243"), QLatin1String(kPw))); }
  void TearDown() override {
    FreeGlobalClasses();
    disconnect_from_velm();
  }
  static constexpr const char* kPw = "Fax-Templates-Pw-243";
  // Built before SetUp() logs in and destroyed after TearDown() has disconnected, so the simulator
  // outlives the connection.
  Sim_Fixture system{central_test::sim_options(0, 243, kPw)};
};

TEST_F(FaxTemplates, TheStandardTemplateIsListedDownloadedAndRendered) {
  TFMFileList list;
  StreamerGetFileListEx(list, 34);  // the read-only templates
  ASSERT_NE(list.Find(QStringLiteral("standard.html")), nullptr);
  QTemporaryDir dir;
  const QString local = dir.filePath(QStringLiteral("standard.html"));
  // Received from the same area that was listed above, since the name alone does not say where the
  // template lies.
  StreamerReceiveFile(QStringLiteral("standard.html"), local, 34, nullptr, nullptr);
  // Supplies the logo and the sender and recipient values. Only the template is replaced by the
  // downloaded one.
  FaxFixture f;
  f.job.TemplateName = QStringLiteral("standard.html");
  f.job.TemplateLocalPath = local;
  TFaxCoverPreviewOptions o;
  o.Paper = fcpp_LEGAL;
  o.Resolution = fcpr_Normal;  // the page is always rendered fine
  TFaxCoverProducer p(f.job, o);
  p.start();
  ASSERT_TRUE(p.wait(60000));
  ASSERT_TRUE(p.Success()) << p.ErrorMess().toStdString();
  EXPECT_TRUE(p.Warnings().isEmpty());
  EXPECT_EQ(p.PageWidth(), 1734);
  // Legal paper is 14 inches high, and 14 x 196 = 2744. The 196 lines per inch are those of the
  // fine resolution, although the options asked for normal.
  EXPECT_EQ(p.PageHeight(), 2744);
}

}  // namespace
