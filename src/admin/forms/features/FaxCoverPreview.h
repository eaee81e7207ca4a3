// The preview of one fax cover template: the page rendered in the background with zoom, the
// template's warnings, and an editor of its HTML code.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>

#include "FaxCoverInterface.h"

class QAction;
class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QSplitter;
class QTabWidget;
class QToolButton;

enum TScaleMode { sm25 = 0, sm33 = 1, sm50 = 2, sm100 = 3, sm200 = 4, smFitInWindow = 5, smFitWidth = 6, smRealSize = 7 };

class TfrmFaxCoverPreview : public QWidget {
  Q_OBJECT
public:
  explicit TfrmFaxCoverPreview(QWidget* parent = nullptr);
  ~TfrmFaxCoverPreview() override;

  QTabWidget* pcMain = nullptr;
  QWidget *tsPreview = nullptr, *tsCode = nullptr;
  QToolButton *FitInWindowButton = nullptr, *FitWidthButton = nullptr, *ActualPixelsButton = nullptr;
  QPushButton* btnPageSetup = nullptr;
  QComboBox* cbZoom = nullptr;
  QScrollArea* PreviewBox = nullptr;
  QLabel *PreviewImage = nullptr, *lblError = nullptr, *lblCurrentLine = nullptr;
  QWidget* WarningsPanel = nullptr;
  QSplitter* WarningsSplitter = nullptr;  // between the page and the warnings
  QListWidget* WarningsListBox = nullptr;
  QPlainTextEdit* mCode = nullptr;
  QPushButton *btnHelp = nullptr, *btnOK = nullptr, *btnCloseCancel = nullptr;
  QAction *aOpen = nullptr, *aExport = nullptr, *aFind = nullptr;

  // Set by the owner: whether the template is read-only, whether its local file is the
  // administrator's own (added from this computer, not yet stored), and the upload of an edited
  // template (its local file under its name).
  bool ReadOnly = false;
  bool LocalFileIsOwn = false;
  std::function<void(const QString& localPath, const QString& name)> OnUpload;

  TFaxCoverPreviewOptions& Options() { return FOptions; }
  const TFaxCoverPreviewJob& Job() const { return FJob; }
  const QImage& Picture() const { return FPicture; }
  bool ImageVisible() const { return FImageVisible; }
  bool Changed() const { return FSomethingChanged; }
  bool Rendering() const { return FRunningProducer != nullptr; }
  TScaleMode ScaleMode() const;
  void SetScaleMode(TScaleMode mode);

  void ShowAndRun(const TFaxCoverPreviewJob& job, bool modifyTab);
  // A template is going away: the window closes when it is this window's template.
  void DeletingTemplate(const QString& templateName, bool readOnly);
  void StartPreviewProducer();
  // Waits until the running rendering has been shown (tests, closing).
  bool WaitForPreview(int ms = 30000);
  void PageSetupClick();
  void OKClick();
  void CloseCancelClick();
  // Writes the edited HTML back to the template's local file; false when the administrator
  // declined to overwrite their own file (the text then goes to a temporary copy).
  bool FlushHTMLCode();
  // "Open...": the file's text replaces the code (an edit); refused on a read-only template.
  bool OpenHTMLFile(const QString& path);
  // "Export...": the code saved to the file; a write error is shown and answers false.
  bool ExportHTMLFile(const QString& path);
  // A search in the code: with findNext from the end of the selection to the end of the text,
  // else from the start; the match is selected, a miss is reported.
  bool FindText(const QString& text, bool matchCase, bool findNext);

protected:
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

private:
  void ShowFaxPreview(TFaxCoverProducer* producer);
  void ShowPreviewError(const QString& text);
  void SetImageVisible(bool visible);
  void Rescale();
  // The page image at (width, height), centred in the visible area, scrolled to its top left.
  void ResizeAndAlign(int width, int height);
  void EnDisableControls();
  void StopProducer();

  TFaxCoverPreviewJob FJob;
  // The template as the window received it: Cancel goes back to it.
  QString FStoredPath;
  bool FStoredIsOwn = false;
  TFaxCoverPreviewOptions FOptions;
  TFaxCoverProducer* FRunningProducer = nullptr;
  QImage FPicture;
  TFcpSizeF FPictureDPI;
  bool FImageVisible = true;
  bool FSomethingChanged = false;
  int FSilent = 0;
};
