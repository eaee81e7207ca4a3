// The windows around saving and uploading a script: "Save Script As..." (on the system under a
// name, or as a local file), the dialog-name dialog, and the "Progress" window of compile,
// upload and local save.
#pragma once

#include "core/MessageDlg.h"

#include "AACompile.h"

#include <QWidget>

#include <functional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

enum TSPResult { spSaveAs = 0, spSaveLocal = 1 };

class TfrmAASaveProject : public TVelmDialog {
  Q_OBJECT
public:
  explicit TfrmAASaveProject(QWidget* parent = nullptr);

  // Set by the opener.
  bool FIsProjectInTempDir = false;
  bool bSaveAsAllowed = true;
  void SetShowErrors(bool show, const QString& text = QStringLiteral("Project can not be uploaded due to errors!"));
  void SetSaveAsFileName(const QString& name);
  QString GetSaveAsFileName() const;
  void SetLocalFileName(const QString& name);
  QString GetLocalFileName() const;
  // Whether another script editor has the project open (the editor supplies it).
  std::function<bool(const QString& name)> IsOpenedElsewhere;
  TSPResult SPResult = spSaveAs;

  QLabel* ErrorLabel = nullptr;
  QRadioButton* rbSaveAs = nullptr;
  QRadioButton* rbSaveLocal = nullptr;
  QLineEdit* edSaveAs = nullptr;
  QLineEdit* edSaveLocal = nullptr;
  QPushButton* btBrowse = nullptr;
  QPushButton* btSave = nullptr;
  QPushButton* btCancel = nullptr;

  void btSaveClick();
  void UpdateOk();

protected:
  void showEvent(QShowEvent* e) override;

private:
  QString FOldName;
  QString FCaption;
};

class TfrmDialogName : public TVelmDialog {
  Q_OBJECT
public:
  explicit TfrmDialogName(QWidget* parent = nullptr);
  QGroupBox* gbName = nullptr;
  QLineEdit* edDialogName = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
};

// The progress of compile, upload and local save; closing only hides it.
class TfrmFileUploader : public QWidget {
  Q_OBJECT
public:
  explicit TfrmFileUploader(QWidget* parent = nullptr);
  void InitForm();
  // Shows the window with both status images cleared; without VoiceXML controls for plain copies.
  void ShowProgress(bool vxmlControls = true);
  void VXMLGeneration();
  void VXMLSucceeded();
  void VXMLError();
  // Uploads the files as the project `remoteDir` (through a staging folder). Missing or unplayable
  // files are asked about first; failures become file errors of `errors`.
  bool Upload(const TFileList& files, const QString& remoteDir, TVXMLErrorList* errors);
  void Succeeded(bool local = false);
  void UploadError();
  void IncFileCount() { ++FFileCount; }
  bool IsTerminated() const { return FIsTerminated; }
  bool IsError() const { return FIsError; }

  QLabel* VXMLGenerationLabel = nullptr;
  QLabel* imgScriptGeneration = nullptr;
  QLabel* imgTransfer = nullptr;
  QLabel* stFileName = nullptr;
  QLabel* stDestination = nullptr;
  QLabel* lbTotal = nullptr;
  QPushButton* btCancel = nullptr;

private:
  void setImage(QLabel* l, int index);
  bool FIsTerminated = false;
  bool FIsSucceeded = false;
  bool FIsError = false;
  int FFileCount = 0;
};
