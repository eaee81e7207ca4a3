// "Fax Cover Pages": the cover page templates (the administrator's own and the system's
// read-only ones), the custom images and the company logo in the system's file areas, and the
// company address the templates print. Templates open in preview windows; "&Apply" stores the
// logo and the address in one configuration transaction, then the pending file changes.
#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

#include "FileListFrame.h"
#include "VelmFileList.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TfrmFaxCoverPreview;
class TfrmFaxCoverPage;
struct TFaxCoverPreviewJob;

namespace KDB_Settings {
enum class TFaxCoverLogoType : std::uint8_t;
}

// The logo file on the system: the prefix and the local file's extension.
extern const char* const kVelmLogoPrefix;
QString GetVelmLogoFileName(const QString& localFileName);
bool IsVelmLogoFileName(const QString& name);

// The logo entry, kept apart from the image list.
class TFaxCoverLogoFileInfo : public TVelmFileInfo {
public:
  TFaxCoverLogoFileInfo(const QString& velmFileName, TFlatDirectoryWrapper* wrapper);
  KDB_Settings::TFaxCoverLogoType CurrentLogoType() const;
  QString GetLocalFileName() override;
  void SetNoLogo();
};

class TFaxCoverMediator : public TFilesListMediator {
public:
  TFaxCoverMediator(TVelmFilesList* list, VelmGrid::TVedavoGridMediatorDataState state, TfrmFaxCoverPage* owner);
  bool CanPerformCommand(VelmGrid::TVedavoGrid* grid, TVelmFileCommand command, TVelmFileInfo* entry) override;
  void DeleteFile(VelmGrid::TVedavoGrid* grid, TVelmFileInfo* entry) override;
  void ViewFile(VelmGrid::TVedavoGrid* grid, TVelmFileInfo* entry) override;
  void ModifyFile(VelmGrid::TVedavoGrid* grid, TVelmFileInfo* entry) override;

protected:
  TfrmFaxCoverPage* OwnerForm;
};

class TFaxCoverImagesMediator : public TFaxCoverMediator {
public:
  using TFaxCoverMediator::TFaxCoverMediator;
  bool CanPerformCommand(VelmGrid::TVedavoGrid* grid, TVelmFileCommand command, TVelmFileInfo* entry) override;
};

class TfrmFaxCoverPage : public QWidget {
  Q_OBJECT
public:
  explicit TfrmFaxCoverPage(QWidget* parent = nullptr);
  ~TfrmFaxCoverPage() override;

  QTabWidget* pcMain = nullptr;
  TframeFileList *TemplatesFrame = nullptr, *ImagesFrame = nullptr;
  QPlainTextEdit* CompanyAddressMemo = nullptr;
  QLabel* imgLogo = nullptr;
  QLabel *lblClear = nullptr, *lblOpen = nullptr, *lblSaveAs = nullptr;
  QPushButton *btnHelp = nullptr, *btnCloseCancel = nullptr, *btnApply = nullptr;

  bool HasEditRights() const;
  bool FaxDLLAvailable() const { return FFaxDLLAvailable; }
  bool LoadingData() const { return FLoadingData; }
  TVelmFilesList* HTMLFilesList() const { return FHTMLFilesList.get(); }
  TVelmFilesList* ImageFilesList() const { return FImageFilesList.get(); }
  TFaxCoverLogoFileInfo* LogoFileInfo() const { return FLogoFileInfo.get(); }
  TFlatDirectoryWrapper* TemplatesWrapper() const { return FRWTemplatesWrapper.get(); }
  // The picture shown: the logo, or the no-logo drawing.
  const QImage& LogoPicture() const { return FLogoPicture; }
  // Open preview windows.
  std::vector<TfrmFaxCoverPreview*> Previews() const;

  void LoadFormData();
  bool SaveFormData();
  void Apply();
  bool Changed() const;
  void EnDisableControls();
  // Opens the preview of a template (Preview: modifyTab false; Modify: true).
  void PreviewFile(TVelmFileInfo* entry, bool modifyTab);
  // The preview window of a template entry is told it goes away.
  void DeletingTemplate(TVelmFileInfo* entry);
  // The logo commands: "Open..." with the chosen file, "Clear", "Save as..." to the file.
  void SelectNewLogo(const QString& localFile);
  void ClearLogo();
  bool SaveLogo(const QString& destination);
  void CloseCancelClick();

protected:
  void closeEvent(QCloseEvent* e) override;
  bool event(QEvent* e) override;

private:
  void ShowLogo();
  void DrawNoLogo();
  void UpdateApplyAndClose();
  QString MemoText() const;
  TFaxCoverPreviewJob BuildJob(TVelmFileInfo* entry);
  void ClosePreviews();
  // File errors of the areas, collected during an operation and shown once after it.
  void ReportFileErrors();

  std::unique_ptr<TFlatDirectoryWrapper> FRWTemplatesWrapper, FROTemplatesWrapper, FImagesWrapper;
  std::unique_ptr<TVelmFilesList> FHTMLFilesList, FImageFilesList;
  std::unique_ptr<TFaxCoverLogoFileInfo> FLogoFileInfo;
  QString FLogoFileNameOnVelm;
  QStringList FFileErrors;
  bool FLoadingData = false;
  bool FFaxDLLAvailable = false;
  QImage FLogoPicture;
  std::vector<QPointer<TfrmFaxCoverPreview>> FPreviews;
};
