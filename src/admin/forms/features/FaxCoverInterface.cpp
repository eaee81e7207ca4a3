/*
 * Renders a fax cover template to a bitmap and builds a preview page from it on a worker thread. A
 * reference-counted table of entry points, kept in one mutex-guarded state, hands out the
 * rendering objects. The producer takes a reference, gets such an object, has it read the
 * template, take the values and save the picture, then pastes that picture onto a full blank page.
 * The renderer must read the template before it saves, because filling in the images depends on
 * the list gathered while reading. The options and the page setup dialog supply paper and margins.
 */
#include "FaxCoverInterface.h"

#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>
#include <mutex>

#include "common/DebugOutput.h"
#include "grid/DisplayControls.h"
#include "grid/StrictVelmControls.h"
#include "qtvcl/DialogRunner.h"

#include <QCoreApplication>
#include "qtvcl/IniFile.h"

namespace faxcover {
// Indexed by TFcpPaper, so the order must follow the enum. The same texts fill the dialog's combo
// box and are the values stored in the settings; after a change of wording a stored name no longer
// matches and reads back as Letter.
const char* const kPaperNames[] = {"A4 (210 x 297 mm)", "Letter (8.5 x 11 in)", "Legal (8.5 x 14 in)"};
// Serves only to decide which names earn a warning. The text values come from the map in
// FilledHtml, so a name added here but not there is accepted without a warning and filled with
// nothing.
const char* const kPlaceholders[] = {"SenderName",    "SenderCompany",  "SenderAddress", "SenderPhone", "SenderFax",
                                     "RecipientName", "RecipientCompany", "RecipientPhone", "RecipientFax", "Subject",
                                     "Message",       "Date",           "Time",          "NumPages",    "Logo"};
// Between calls, references is above zero exactly while loaded is complete. The lock is recursive
// because CreateFaxCoverIf, FreeFaxCoverIf and the finalizer call the load and unload functions
// while holding it.
struct TLibState {
  std::recursive_mutex lock;
  int references = 0;
  // What the next load from zero will copy into loaded. Replacing it while references are held
  // leaves the running library in place until the last unload.
  TFaxCoverLibrary library = OwnFaxCoverLibrary();
  TFaxCoverLibrary loaded;  // the entry points of the loaded library; empty while none is
};
TLibState& Lib() {
  static TLibState s;
  return s;
}
// Escaping comes first; the other way round the inserted break tags would be escaped themselves
// and show up as text.
QString Escape(const QString& s) { return s.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>")); }
// An empty path gives no tag at all, so a missing logo or image simply vanishes from the page.
QString ImgTag(const QString& path) {
  return path.isEmpty() ? QString() : QStringLiteral("<img src=\"%1\">").arg(QUrl::fromLocalFile(path).toString().toHtmlEscaped());
}
}  // namespace faxcover

QString FcpPaperName(TFcpPaper p) { return QLatin1String(faxcover::kPaperNames[int(p)]); }
QString FcpResolutionName(TFcpResolution r) { return r == fcpr_Normal ? QStringLiteral("Normal") : QStringLiteral("Fine"); }

// ---- the renderer ------------------------------------------------------------------------------

TFcpReadTemplateResult TFaxCoverRenderer::ReadTemplate(const QString& path) {
  // On a failed open the result stays at success = false and the warnings and image list are
  // already empty, but FHtml still holds what an earlier read left there.
  TFcpReadTemplateResult r;
  FWarnings.clear();
  FRequiredImages.clear();
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return r;
  FHtml = QString::fromUtf8(f.readAll());
  r.success = true;
  const QStringList lines = FHtml.split(QLatin1Char('\n'));
  for (int i = 0; i < lines.size(); ++i) {
    const QString& line = lines[i];
    // The search resumes two characters after the last opening mark, not after its end mark, so an
    // opening mark inside an unfinished placeholder is seen too: "[%A [%Date%]" first warns about
    // the name "A [%Date", then finds Date.
    for (qsizetype at = line.indexOf(QLatin1String("[%")); at >= 0; at = line.indexOf(QLatin1String("[%"), at + 2)) {
      const qsizetype end = line.indexOf(QLatin1String("%]"), at + 2);
      if (end < 0) {
        // Lines are counted from 1 in warnings. With no end mark in the rest of this line, later
        // opening marks on it cannot have one either, so one warning per line is enough.
        FWarnings.push_back({wid_NoPlaceholderEnd, unsigned(i + 1), QString()});
        break;
      }
      const QString name = line.mid(at + 2, end - at - 2).trimmed();
      if (name == QLatin1String("Logo")) {
        r.logoRequired = true;
      } else if (name.startsWith(QLatin1String("Image:"))) {
        const QString image = name.mid(6).trimmed();
        // Each image is listed once, in order of first appearance: a.png, b.png, a.png gives
        // a.png, b.png. SetParameters must supply the paths in this same order, since FilledHtml
        // finds them by index.
        if (!FRequiredImages.contains(image)) FRequiredImages << image;
      } else if (std::find_if(std::begin(faxcover::kPlaceholders), std::end(faxcover::kPlaceholders),
                              [&](const char* p) { return name == QLatin1String(p); }) == std::end(faxcover::kPlaceholders)) {
        FWarnings.push_back({wid_UnknownPlaceholder, unsigned(i + 1), name});
      }
    }
  }
  r.requiredImages = FRequiredImages;
  return r;
}

// Copies the template piece by piece: the text between two matches goes out unchanged, and each
// match is replaced by its value. Inserted values are not scanned again, so a message that
// contains "[%Date%]" is printed literally. An opening mark without an end mark stays in the text.
QString TFaxCoverRenderer::FilledHtml() const {
  const TFcpParameters& p = FParams;
  const QMap<QString, QString> values{{QStringLiteral("SenderName"), p.senderName},
                                      {QStringLiteral("SenderCompany"), p.senderCompany},
                                      {QStringLiteral("SenderAddress"), p.senderAddress},
                                      {QStringLiteral("SenderPhone"), p.senderPhone},
                                      {QStringLiteral("SenderFax"), p.senderFax},
                                      {QStringLiteral("RecipientName"), p.recipientName},
                                      {QStringLiteral("RecipientCompany"), p.recipientCompany},
                                      {QStringLiteral("RecipientPhone"), p.recipientPhone},
                                      {QStringLiteral("RecipientFax"), p.recipientFax},
                                      {QStringLiteral("Subject"), p.subject},
                                      {QStringLiteral("Message"), p.message},
                                      {QStringLiteral("Date"), p.date},
                                      {QStringLiteral("Time"), p.time},
                                      {QStringLiteral("NumPages"), QString::number(p.numPages)}};
  static const QRegularExpression re(QStringLiteral("\\[%\\s*([^%\\]]*?)\\s*%\\]"));
  QString out;
  qsizetype last = 0;
  for (auto it = re.globalMatch(FHtml); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    out += FHtml.mid(last, m.capturedStart() - last);
    const QString name = m.captured(1);
    if (name == QLatin1String("Logo")) {
      out += faxcover::ImgTag(p.logo);
    } else if (name.startsWith(QLatin1String("Image:"))) {
      const int i = int(FRequiredImages.indexOf(name.mid(6).trimmed()));
      // QStringList::value gives an empty string past the end of the list, so a caller that
      // supplied too few paths loses the picture and nothing worse.
      out += faxcover::ImgTag(i >= 0 ? p.images.value(i) : QString());
    } else {
      // An unknown name is missing from the map and yields an empty string; the placeholder
      // disappears from the page and only the warning from ReadTemplate tells of it.
      out += faxcover::Escape(values.value(name));
    }
    last = m.capturedEnd();
  }
  return out + FHtml.mid(last);
}

// Sizes are in inches, so the metric A4 is converted (210 mm is about 8.27 in). A value outside
// the enum is treated as Letter.
TFcpSizeF TFaxCoverRenderer::GetPaperSize(TFcpPaper paper) {
  switch (paper) {
    case fcpp_A4: return {210.0 / 25.4, 297.0 / 25.4};
    case fcpp_LEGAL: return {8.5, 14.0};
    default: return {8.5, 11.0};
  }
}

// The dots are not square, so x and y must be scaled separately: at Fine one inch is 204 pixels
// across but 196 down, and Normal halves only the rows.
TFcpSizeF TFaxCoverRenderer::GetDPI(TFcpResolution resolution) {
  // The fax resolutions: 204 x 98 (normal) and 204 x 196 (fine) dots per inch.
  return resolution == fcpr_Normal ? TFcpSizeF{204, 98} : TFcpSizeF{204, 196};
}

// The bitmap covers only the area inside the margins, not the whole sheet; LoadFaxCover adds the
// margins back. Letter at Fine with margins of 0.3 in leaves 7.9 x 10.4 in, which makes 1612 x
// 2038 pixels.
bool TFaxCoverRenderer::Save(const TFcpSaveArg& arg) {
  const TFcpSizeF paper = GetPaperSize(arg.paper), dpi = GetDPI(arg.resolution);
  const double wIn = paper.x - arg.margins.left - arg.margins.right, hIn = paper.y - arg.margins.top - arg.margins.bottom;
  // The page setup dialog caps a margin at 4 in, which still leaves a strip on every paper, but
  // margins read from the settings are not limited and can use up the sheet.
  if (wIn <= 0 || hIn <= 0) return false;
  QImage image(int(std::lround(wIn * dpi.x)), int(std::lround(hIn * dpi.y)), QImage::Format_RGB32);
  image.fill(Qt::white);
  image.setDotsPerMeterX(int(std::lround(dpi.x / 0.0254)));
  image.setDotsPerMeterY(int(std::lround(dpi.y / 0.0254)));
  QTextDocument doc;
  doc.setHtml(FilledHtml());
  // Laid out at 96 logical dots per inch, drawn at the fax resolution.
  doc.setPageSize(QSizeF(wIn * 96, hIn * 96));
  {
    // The block ends the painter before the image is saved. Drawing is clipped to the first page's
    // rectangle, so a text too long for one page is cut off there.
    QPainter painter(&image);
    // Turns the 96 per inch layout into fax dots: at Fine the factors are 2.125 across and about
    // 2.04 down, at Normal the second is about 1.02.
    painter.scale(dpi.x / 96, dpi.y / 96);
    doc.drawContents(&painter, QRectF(0, 0, wIn * 96, hIn * 96));
  }
  return image.save(arg.path, "BMP");
}

void FCPTrace(int level, const QString& text) { __DP(QStringLiteral("FaxCover"), level, text); }
void FCPTrace(int level, const QString& format, const QVariantList& args) {
  __DP(QStringLiteral("FaxCover"), level, format, args);
}

// ---- loading -------------------------------------------------------------------------------------

TFaxCoverLibrary OwnFaxCoverLibrary() {
  TFaxCoverLibrary l;
  l.Init = [] {};
  l.Fini = [] {};
  l.CreateFaxCoverIf = []() -> IFaxCoverPage* { return new TFaxCoverRenderer; };
  l.DeleteFaxCoverIf = [](IFaxCoverPage* page) { delete page; };
  return l;
}

void SetFaxCoverLibrary(TFaxCoverLibrary library) {
  auto& s = faxcover::Lib();
  std::lock_guard<std::recursive_mutex> g(s.lock);
  s.library = std::move(library);
}

// Only the maker is replaced; release() hands the object over as a raw pointer, which the own
// library's delete function later destroys. A null factory leaves all four entry points empty, so
// the library is not complete and every load from zero fails.
void SetFaxCoverFactory(std::function<std::unique_ptr<IFaxCoverPage>()> factory) {
  TFaxCoverLibrary l;
  if (factory) {
    l = OwnFaxCoverLibrary();
    l.CreateFaxCoverIf = [factory]() -> IFaxCoverPage* { return factory().release(); };
  }
  SetFaxCoverLibrary(std::move(l));
}

// Asks about the installed library, not the loaded one: true means that a first load would
// succeed, not that one has happened.
bool FaxCoverDllPresent() {
  auto& s = faxcover::Lib();
  std::lock_guard<std::recursive_mutex> g(s.lock);
  return s.library.Complete();
}

bool LoadFaxCoverDll() {
  auto& s = faxcover::Lib();
  std::lock_guard<std::recursive_mutex> g(s.lock);
  // Further loads only count. Init runs just for the step from 0 to 1 reference, and Fini for the
  // step back to 0.
  if (s.loaded.Complete()) {
    ++s.references;
    return true;
  }
  // A library lacking an entry point is freed again at once; the count stays as it was.
  if (!s.library.Complete()) return false;
  s.loaded = s.library;
  ++s.references;
  s.loaded.Init();
  // The static initializer runs once per process, so the finalizer is registered a single time
  // however often the library is loaded and unloaded. Qt calls it when the application object is
  // destroyed.
  static const bool kFinalizerAdded = [] {
    qAddPostRoutine(FinalizeFaxCoverInterface);
    return true;
  }();
  (void)kFinalizerAdded;
  return true;
}

void UnloadFaxCoverDll() {
  auto& s = faxcover::Lib();
  std::lock_guard<std::recursive_mutex> g(s.lock);
  if (s.references > 0) --s.references;
  // The test for a loaded library keeps an unload without a matching load from running Fini a
  // second time.
  if (s.references == 0 && s.loaded.Complete()) {
    s.loaded.Fini();
    s.loaded = TFaxCoverLibrary();
  }
}

void FinalizeFaxCoverInterface() {
  auto& s = faxcover::Lib();
  std::lock_guard<std::recursive_mutex> g(s.lock);
  // After balanced loads and unloads there is nothing to end, so a second call does nothing.
  if (s.references <= 0) return;
  FCPTrace(0, QStringLiteral("There are %d unclosed references to %s!"), {s.references, QStringLiteral("VelmFaxCover.dll")});
  // Setting the count to 1 lets a single unload bring it to 0 whatever was held: with 3 open
  // references Fini still runs once. Pages still alive afterwards are deleted by FreeFaxCoverIf
  // without the library.
  s.references = 1;
  UnloadFaxCoverDll();
}

int FaxCoverReferences() {
  auto& s = faxcover::Lib();
  std::lock_guard<std::recursive_mutex> g(s.lock);
  return s.references;
}

// The reference taken here belongs to the returned page and must be given back through
// FreeFaxCoverIf; just letting the pointer go would delete the page but leave the count too high.
std::unique_ptr<IFaxCoverPage> CreateFaxCoverIf() {
  auto& s = faxcover::Lib();
  std::lock_guard<std::recursive_mutex> g(s.lock);
  if (!LoadFaxCoverDll()) return nullptr;
  std::unique_ptr<IFaxCoverPage> page(s.loaded.CreateFaxCoverIf());
  // No page means no later FreeFaxCoverIf, which ignores null, so the reference is returned at
  // once.
  if (!page) UnloadFaxCoverDll();
  return page;
}

void FreeFaxCoverIf(std::unique_ptr<IFaxCoverPage>& page) {
  if (!page) return;
  auto& s = faxcover::Lib();
  std::lock_guard<std::recursive_mutex> g(s.lock);
  // The library that made the object destroys it.
  if (s.loaded.Complete())
    s.loaded.DeleteFaxCoverIf(page.release());
  else
    page.reset();
  UnloadFaxCoverDll();
}

// ---- options -------------------------------------------------------------------------------------

TFcpSaveArg TFaxCoverPreviewOptions::ToFCPSaveArg() const {
  // The path stays empty here; whoever saves must set it first, as CreateFaxCover does.
  TFcpSaveArg a;
  a.resolution = fcpr_Fine;
  a.paper = Paper;
  a.margins = Margins;
  return a;
}

void TFaxCoverPreviewOptions::SaveToIni(qtvcl::IniFile& ini, const QString& section) const {
  ini.WriteString(section, QStringLiteral("PaperSize"), FcpPaperName(Paper));
  ini.WriteString(section, QStringLiteral("Resolution"), FcpResolutionName(Resolution));
  // Margins are stored as whole hundredths of an inch. Rounding matters: 0.29 * 100 comes out just
  // below 29 in floating point, and cutting it off would store 28.
  const auto hundredths = [](double v) { return int(std::lround(v * 100)); };
  ini.WriteInteger(section, QStringLiteral("TopMargin"), hundredths(Margins.top));
  ini.WriteInteger(section, QStringLiteral("BottomMargin"), hundredths(Margins.bottom));
  ini.WriteInteger(section, QStringLiteral("LeftMargin"), hundredths(Margins.left));
  ini.WriteInteger(section, QStringLiteral("RightMargin"), hundredths(Margins.right));
}

// A missing or unknown paper name gives Letter, any resolution other than "Normal" gives Fine, and
// a missing margin gives 30, that is 0.3 in.
void TFaxCoverPreviewOptions::ReadFromIni(const qtvcl::IniFile& ini, const QString& section) {
  const QString paper = ini.ReadString(section, QStringLiteral("PaperSize"), QString());
  Paper = fcpp_LETTER;
  for (int i = 0; i < 3; ++i)
    if (paper == QLatin1String(faxcover::kPaperNames[i])) Paper = TFcpPaper(i);
  Resolution = ini.ReadString(section, QStringLiteral("Resolution"), QString()) == QLatin1String("Normal") ? fcpr_Normal : fcpr_Fine;
  Margins.top = ini.ReadInteger(section, QStringLiteral("TopMargin"), 30) / 100.0;
  Margins.bottom = ini.ReadInteger(section, QStringLiteral("BottomMargin"), 30) / 100.0;
  Margins.left = ini.ReadInteger(section, QStringLiteral("LeftMargin"), 30) / 100.0;
  Margins.right = ini.ReadInteger(section, QStringLiteral("RightMargin"), 30) / 100.0;
}

// ---- the producer --------------------------------------------------------------------------------

TFaxCoverProducer::TFaxCoverProducer(const TFaxCoverPreviewJob& job, const TFaxCoverPreviewOptions& options, QObject* parent)
    : QThread(parent), FJob(job), FOptions(options) {}

QString TFaxCoverProducer::WarningText(const TFcpWarning& w) {
  const QStringList spec = w.specificators.split(QLatin1Char('\n'));
  QString text;
  if (w.id == wid_NoPlaceholderEnd)
    text = QStringLiteral("No placeholder end mark \"%]\" found");
  else if (w.id == wid_UnknownPlaceholder)
    text = QStringLiteral("An unknown placeholder %1 found").arg(spec.value(0));
  else
    text = QStringLiteral("Unrecognized warning");
  return QStringLiteral("Error in line %1: %2.").arg(w.line).arg(text);
}

// Runs on the worker thread and writes the result fields without a lock, so the accessors should
// be read after the thread has finished. Failures arrive as exceptions and end up in FErrorMess;
// an interrupted run ends with FSuccess false and no message.
void TFaxCoverProducer::run() {
  FSuccess = false;
  // This reference is separate from the one CreateFaxCoverIf takes. If no page could be made,
  // FreeFaxCoverIf does nothing and only this one has to be returned, so own must be checked on
  // its own.
  const bool own = LoadFaxCoverDll();
  std::unique_ptr<IFaxCoverPage> page = CreateFaxCoverIf();
  try {
    if (!page) throw std::runtime_error("The fax cover renderer is not available.");
    CreateFaxCover(*page);
    if (!isInterruptionRequested()) {
      LoadFaxCover(*page);
      FSuccess = true;
    }
  } catch (const std::exception& e) {
    FErrorMess = QString::fromUtf8(e.what());
  }
  // An interrupted or failed run leaves no rendered picture behind.
  FTempDir.reset();
  FreeFaxCoverIf(page);
  if (own) UnloadFaxCoverDll();
}

void TFaxCoverProducer::CreateFaxCover(IFaxCoverPage& page) {
  const TFcpReadTemplateResult read = page.ReadTemplate(FJob.TemplateLocalPath);
  const std::vector<TFcpWarning> warnings = page.GetWarningList();
  if (!read.success)
    throw std::runtime_error(QStringLiteral("Cannot open the template file \"%1\".").arg(FJob.TemplateLocalPath).toStdString());
  TFcpParameters p;
  p.senderName = FJob.SenderName;
  p.senderPhone = FJob.SenderPhone;
  p.senderFax = FJob.SenderFax;
  p.senderCompany = FJob.CompanyName;
  p.senderAddress = FJob.CompanyAddr;
  p.recipientName = FJob.RecipientName;
  p.recipientCompany = FJob.RecipientCompany;
  p.recipientPhone = FJob.RecipientPhone;
  p.recipientFax = FJob.RecipientFax;
  p.subject = QStringLiteral("Fax cover page preview");
  p.numPages = 1;
  const QLocale locale;
  p.date = locale.toString(QDate::currentDate(), QLocale::ShortFormat);
  p.time = locale.toString(QTime::currentTime(), QLocale::ShortFormat);
  // The six values are inserted in one pass, so a template name that contains something like "%2"
  // is not expanded. The line breaks become break tags when the message is filled in.
  p.message = QStringList{QStringLiteral("Dear %1,").arg(FJob.RecipientName), QString(),
                          QStringLiteral("This is how the cover page of your faxes will look when you use Fax Cover Template with the name "
                                         "\"%1\" on %2 paper with the left margin of %3 in, the right margin of %4 in, the top margin of "
                                         "%5 in, and the bottom margin of %6 in.")
                              .arg(FJob.TemplateName, FcpPaperName(FOptions.Paper), QString::number(FOptions.Margins.left),
                                   QString::number(FOptions.Margins.right), QString::number(FOptions.Margins.top),
                                   QString::number(FOptions.Margins.bottom)),
                          QString(), QStringLiteral("Yours faithfully,"), FJob.SenderName}
                  .join(QLatin1Char('\n'));
  if (read.logoRequired) p.logo = FJob.LogoLocalPath;
  // A name without a local copy still adds an empty path; skipping it would shift the later images
  // onto the wrong placeholders.
  for (const QString& name : read.requiredImages) p.images << FJob.Images.value(name);
  page.SetParameters(p);
  // A folder of this run's own: no other program can place or take the picture's name.
  FTempDir = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("velm-fcpreview-XXXXXX")));
  if (!FTempDir->isValid())
    throw std::runtime_error("Can not save preview picture to a temporary file. Your hard drive may be full.");
  FFileName = FTempDir->filePath(QStringLiteral("FCPreview.BMP"));
  // Leaves before the rendering, the costly step. The same request then makes run() skip
  // LoadFaxCover, which would find no file.
  if (isInterruptionRequested()) return;
  TFcpSaveArg arg = FOptions.ToFCPSaveArg();
  arg.path = FFileName;
  if (!page.Save(arg))
    throw std::runtime_error("Can not save preview picture to a temporary file. Your hard drive may be full.");
  // Warnings do not stop a preview; they are published only once the picture has been saved.
  for (const TFcpWarning& w : warnings) FWarnings << WarningText(w);
}

void TFaxCoverProducer::LoadFaxCover(IFaxCoverPage& page) {
  // The resolution goes through ToFCPSaveArg, as it did for saving, so that the page and the
  // pasted picture have the same dots per inch.
  FDPI = page.GetDPI(FOptions.ToFCPSaveArg().resolution);
  const TFcpSizeF paper = page.GetPaperSize(FOptions.Paper);
  FPageWidth = int(std::lround(paper.x * FDPI.x));
  FPageHeight = int(std::lround(paper.y * FDPI.y));
  // The margins in pixels are the offset of the picture on the sheet: 0.3 in at Fine is 61 across
  // and 59 down on a Letter page of 1734 x 2156.
  const int left = int(std::lround(FOptions.Margins.left * FDPI.x)), top = int(std::lround(FOptions.Margins.top * FDPI.y));
  QImage saved(FFileName);
  // The picture is in memory by now, and removing the file before the null check gets rid of an
  // unreadable one too.
  QFile::remove(FFileName);
  if (saved.isNull()) throw std::runtime_error("The rendered cover image cannot be read.");
  FCoverImage = QImage(FPageWidth, FPageHeight, QImage::Format_RGB32);
  FCoverImage.fill(Qt::white);
  FCoverImage.setDotsPerMeterX(int(std::lround(FDPI.x / 0.0254)));
  FCoverImage.setDotsPerMeterY(int(std::lround(FDPI.y / 0.0254)));
  QPainter painter(&FCoverImage);
  painter.drawImage(left, top, saved);
}

// ---- page setup --------------------------------------------------------------------------------

TFCPageSizeDlg::TFCPageSizeDlg(QWidget* parent) : TVelmDialog(parent) {
  setObjectName(QStringLiteral("TFCPageSizeDlg"));
  setWindowTitle(QStringLiteral("Fax Page Setup"));
  cbPapers = new QComboBox(this);
  for (const char* n : faxcover::kPaperNames) cbPapers->addItem(QLatin1String(n));
  const auto section = [this](const char* name, const QString& caption, QLayout* content) {
    auto* d = new VelmGrid::TVelmDivider(this);
    d->setObjectName(QLatin1String(name));
    d->SetCaption(caption);
    content->setContentsMargins(12, 22, 6, 2);
    d->setLayout(content);
    return d;
  };
  auto* paper = new QVBoxLayout;
  paper->addWidget(cbPapers);
  auto* form = new QFormLayout;
  // Addresses of the four members, so that one loop can create them. The order must match the
  // labels below, or a field would stand beside the wrong name.
  VelmGrid::TStrictEdit** edits[] = {&sedTop, &sedBottom, &sedLeft, &sedRight};
  const char* const labels[] = {"Top", "Bottom", "Left", "Right"};
  // Digits and a point still allow entries such as "1.2.3" or a lone point, so ReadControls has to
  // parse the text as well.
  const VelmGrid::TEditorFilter inches = VelmGrid::TCharSet::Range('0', '9') + VelmGrid::TCharSet{'.'};
  for (int i = 0; i < 4; ++i) {
    *edits[i] = new VelmGrid::TStrictEdit(this);
    (*edits[i])->SetEditorFilter(inches);
    (*edits[i])->setText(QStringLiteral("0.3"));
    form->addRow(QLatin1String(labels[i]), *edits[i]);
  }
  btnOK = new QPushButton(QStringLiteral("&OK"), this);
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  auto* help = new QPushButton(QStringLiteral("Help"), this);
  help->setObjectName(QStringLiteral("btnHelp"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  buttons->addWidget(help);
  auto* main = new QVBoxLayout(this);
  main->addWidget(section("dvPaperSize", QStringLiteral("Paper Size"), paper));
  main->addWidget(section("dvMargins", QStringLiteral("Margins"), form));
  main->addLayout(buttons);
  // With a bad margin the dialog stays open after the error, and the entries can be corrected.
  connect(btnOK, &QPushButton::clicked, this, [this] {
    if (ReadControls()) accept();
  });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFCPageSizeDlg::SetValues(TFcpPaper paper, const TFcpMargins& margins) {
  Paper = paper;
  Margins = margins;
  cbPapers->setCurrentIndex(int(paper));
  // Two decimals with trailing zeros cut off: 0.30 becomes "0.3", 1.00 becomes "1" and 0.00
  // becomes "0". There is always a point before the zeros, so those of the whole part are never
  // touched.
  const auto text = [](double v) { return QString::number(v, 'f', 2).remove(QRegularExpression(QStringLiteral("\\.?0+$"))); };
  sedTop->setText(text(margins.top));
  sedBottom->setText(text(margins.bottom));
  sedLeft->setText(text(margins.left));
  sedRight->setText(text(margins.right));
}

bool TFCPageSizeDlg::ReadControls() {
  // The values are collected in a local first; if any field fails, Paper and Margins keep what
  // they had.
  TFcpMargins m;
  double* values[] = {&m.top, &m.bottom, &m.left, &m.right};
  QLineEdit* edits[] = {sedTop, sedBottom, sedLeft, sedRight};
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    const double v = edits[i]->text().toDouble(&ok);
    if (!ok) {
      ShowErrorDlg(QStringLiteral("'%1' is not a valid floating point value").arg(edits[i]->text()));
      return false;
    }
    // Both limits are allowed. Two margins of 4 in leave about 0.27 in of the width of A4, the
    // narrowest paper, so the renderer still gets an area to draw on.
    if (v < 0 || v > 4) {
      ShowErrorDlg(QStringLiteral("Margins for fax pages should be between %1 and %2 in.").arg(0.0, 0, 'f', 2).arg(4.0, 0, 'f', 2));
      return false;
    }
    *values[i] = v;
  }
  Paper = TFcpPaper(cbPapers->currentIndex());
  Margins = m;
  return true;
}

bool GetPageSetup(QWidget* owner, TFcpPaper& paper, TFcpMargins& margins) {
  TFCPageSizeDlg d(owner);
  d.SetValues(paper, margins);
  if (qtvcl::DialogRunner::ExecModal(&d) != QDialog::Accepted) return false;
  // Exact comparison works for margins in whole hundredths, since 30 / 100.0 and the parsed text
  // "0.3" give the same double. A finer value such as 0.333 is shown as 0.33 and so counts as
  // changed after a plain OK.
  const bool changed = d.Paper != paper || d.Margins.top != margins.top || d.Margins.bottom != margins.bottom ||
                       d.Margins.left != margins.left || d.Margins.right != margins.right;
  paper = d.Paper;
  margins = d.Margins;
  return changed;
}
