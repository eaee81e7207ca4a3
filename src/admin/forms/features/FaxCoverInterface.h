// Fax cover pages: the renderer that turns a cover template (HTML with placeholders) and the
// fill-in values into a page image at the fax resolution, its reference-counted loading, the
// background producer of one preview, the preview options and the page setup dialog.
//
// Templates name their placeholders "[%Name%]": SenderName, SenderCompany, SenderAddress,
// SenderPhone, SenderFax, RecipientName, RecipientCompany, RecipientPhone, RecipientFax,
// Subject, Message, Date, Time, NumPages, Logo and "Image:<file name>".
#pragma once

#include <QTemporaryDir>

#include <QImage>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVariantList>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "core/MessageDlg.h"

class QComboBox;
class QLineEdit;
class QPushButton;
namespace VelmGrid {
class TStrictEdit;
}

namespace qtvcl {
class IniFile;
}

enum TFcpPaper { fcpp_A4 = 0, fcpp_LETTER = 1, fcpp_LEGAL = 2 };
enum TFcpResolution { fcpr_Normal = 0, fcpr_Fine = 1 };
enum TFcpWarningId { wid_NoPlaceholderEnd = 0, wid_UnknownPlaceholder = 1 };

QString FcpPaperName(TFcpPaper p);
QString FcpResolutionName(TFcpResolution r);

struct TFcpMargins {
  double top = 0.3, bottom = 0.3, left = 0.3, right = 0.3;  // inches
};
struct TFcpSizeF {
  double x = 0, y = 0;  // width and height in inches, or dots per inch
};
struct TFcpReadTemplateResult {
  bool success = false;
  bool logoRequired = false;
  QStringList requiredImages;
};
struct TFcpWarning {
  TFcpWarningId id = wid_NoPlaceholderEnd;
  unsigned line = 0;
  QString specificators;
};
struct TFcpParameters {
  QString senderName, senderCompany, senderAddress, senderPhone, senderFax;
  QString recipientName, recipientCompany, recipientPhone, recipientFax;
  QString subject, message, date, time;
  unsigned numPages = 1;
  QString logo;               // local path, "" for none
  QStringList images;         // local paths in the order of the required images, "" for none
};
struct TFcpSaveArg {
  TFcpResolution resolution = fcpr_Fine;
  TFcpPaper paper = fcpp_LETTER;
  TFcpMargins margins;
  QString path;  // the bitmap image to write
};

// One rendering: ReadTemplate, GetWarningList, SetParameters, Save, then GetDPI and GetPaperSize.
class IFaxCoverPage {
public:
  virtual ~IFaxCoverPage() = default;
  virtual TFcpReadTemplateResult ReadTemplate(const QString& path) = 0;
  virtual std::vector<TFcpWarning> GetWarningList() = 0;
  virtual void SetParameters(const TFcpParameters& p) = 0;
  virtual bool Save(const TFcpSaveArg& arg) = 0;
  virtual TFcpSizeF GetPaperSize(TFcpPaper paper) = 0;
  virtual TFcpSizeF GetDPI(TFcpResolution resolution) = 0;
};

// The program's own renderer.
class TFaxCoverRenderer : public IFaxCoverPage {
public:
  TFcpReadTemplateResult ReadTemplate(const QString& path) override;
  std::vector<TFcpWarning> GetWarningList() override { return FWarnings; }
  void SetParameters(const TFcpParameters& p) override { FParams = p; }
  bool Save(const TFcpSaveArg& arg) override;
  TFcpSizeF GetPaperSize(TFcpPaper paper) override;
  TFcpSizeF GetDPI(TFcpResolution resolution) override;
  // The template's HTML with the placeholders filled in (for the tests and the trace).
  QString FilledHtml() const;

private:
  QString FHtml;
  QStringList FRequiredImages;
  std::vector<TFcpWarning> FWarnings;
  TFcpParameters FParams;
};

// The renderer's and the preview's trace, in the debug group "FaxCover".
void FCPTrace(int level, const QString& text);
void FCPTrace(int level, const QString& format, const QVariantList& args);

// The renderer library's four entry points: Init after a successful load, Fini before it is
// freed, and the making and destroying of one rendering object. The program's own renderer
// provides them (OwnFaxCoverLibrary); a library lacking any of them counts as absent.
struct TFaxCoverLibrary {
  std::function<void()> Init, Fini;
  std::function<IFaxCoverPage*()> CreateFaxCoverIf;
  std::function<void(IFaxCoverPage*)> DeleteFaxCoverIf;
  bool Complete() const { return Init && Fini && CreateFaxCoverIf && DeleteFaxCoverIf; }
};
TFaxCoverLibrary OwnFaxCoverLibrary();
// Replaces the renderer library (the program installs its own at start).
void SetFaxCoverLibrary(TFaxCoverLibrary library);

// Loading of the renderer, counted: every successful load is matched by one unload.
bool FaxCoverDllPresent();
bool LoadFaxCoverDll();
void UnloadFaxCoverDll();
int FaxCoverReferences();
// The module's end (also run when the application ends): references still held are traced and
// the renderer is ended and released once.
void FinalizeFaxCoverInterface();
// A new rendering object (one reference taken), or null when no renderer can be loaded.
std::unique_ptr<IFaxCoverPage> CreateFaxCoverIf();
void FreeFaxCoverIf(std::unique_ptr<IFaxCoverPage>& page);
// Replaces the renderer by a library whose objects the factory makes (tests); a null factory
// means none is present.
void SetFaxCoverFactory(std::function<std::unique_ptr<IFaxCoverPage>()> factory);

struct TFaxCoverPreviewJob {
  QString TemplateName;       // the template's name on the system
  QString TemplateLocalPath;  // its local copy
  QString LogoLocalPath;      // "" without a logo
  QMap<QString, QString> Images;  // custom image name -> local path
  QString SenderName, SenderPhone, SenderFax, CompanyName, CompanyAddr;
  QString RecipientName, RecipientPhone, RecipientFax, RecipientCompany;
};

class TFaxCoverPreviewOptions {
public:
  TFcpPaper Paper = fcpp_LETTER;
  TFcpMargins Margins;
  TFcpResolution Resolution = fcpr_Fine;
  TFcpSaveArg ToFCPSaveArg() const;
  void SaveToIni(qtvcl::IniFile& ini, const QString& section) const;
  void ReadFromIni(const qtvcl::IniFile& ini, const QString& section);
};

class TFaxCoverProducer : public QThread {
  Q_OBJECT
public:
  TFaxCoverProducer(const TFaxCoverPreviewJob& job, const TFaxCoverPreviewOptions& options, QObject* parent = nullptr);

  bool Success() const { return FSuccess; }
  const QString& ErrorMess() const { return FErrorMess; }
  const QStringList& Warnings() const { return FWarnings; }
  const QImage& CoverImage() const { return FCoverImage; }
  int PageWidth() const { return FPageWidth; }
  int PageHeight() const { return FPageHeight; }
  TFcpSizeF DPI() const { return FDPI; }
  const QString& TmpFileName() const { return FFileName; }
  static QString WarningText(const TFcpWarning& w);

protected:
  void run() override;

private:
  void CreateFaxCover(IFaxCoverPage& page);
  void LoadFaxCover(IFaxCoverPage& page);

  TFaxCoverPreviewJob FJob;
  TFaxCoverPreviewOptions FOptions;
  bool FSuccess = false;
  QString FErrorMess, FFileName;
  // The rendered picture's private folder (0700), gone with the run.
  std::unique_ptr<QTemporaryDir> FTempDir;
  QStringList FWarnings;
  QImage FCoverImage;
  int FPageWidth = 0, FPageHeight = 0;
  TFcpSizeF FDPI;
};

class TFCPageSizeDlg : public TVelmDialog {
  Q_OBJECT
public:
  explicit TFCPageSizeDlg(QWidget* parent = nullptr);
  QComboBox* cbPapers = nullptr;
  VelmGrid::TStrictEdit *sedTop = nullptr, *sedBottom = nullptr, *sedLeft = nullptr, *sedRight = nullptr;
  QPushButton *btnOK = nullptr, *btnCancel = nullptr;
  TFcpPaper Paper = fcpp_LETTER;
  TFcpMargins Margins;
  void SetValues(TFcpPaper paper, const TFcpMargins& margins);
  // Reads the controls; false (the error shown) when a margin is out of range.
  bool ReadControls();
};

// True when the dialog closed with OK and the paper or a margin changed.
bool GetPageSetup(QWidget* owner, TFcpPaper& paper, TFcpMargins& margins);
