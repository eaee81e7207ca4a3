// The agent-script template windows: the list of the call-group configuration's templates, the
// editor of one template (general settings, result codes, keys with sample values) and the
// preview of a filled page.
#pragma once

#include "core/MessageDlg.h"

#include <QTextBrowser>

#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTemporaryDir;
class TVelmSystemServiceList;
namespace VelmGrid {
class TVedavoGrid;
class TUtf8Edit;
}
namespace KDB_Acd {
class TScriptTemplate;
class TScriptTemplateList;
class TScriptKeysParser;
class TVelmACDConfig;
}  // namespace KDB_Acd

// Result-code groups by value (1 to 20; entry 0 empty).
extern const char* const constResultTypeGroupNames[21];

// The smallest id from 0 upward that no template of the list carries.
int GetUniqueTemplateID(const KDB_Acd::TScriptTemplateList& list);

class TfrmAgentScripts : public TVelmDialog {
  Q_OBJECT
public:
  TfrmAgentScripts(QWidget* owner, KDB_Acd::TVelmACDConfig* config, const TVelmSystemServiceList* services);
  ~TfrmAgentScripts() override;

  KDB_Acd::TScriptTemplateList* EditedTemplates() const { return FEditedTemplates.get(); }
  void FillList();
  void UpdateButtons();
  // The name of the first service whose group uses the template; false when none does.
  bool CheckTemplateReferences(int id, QString& serviceName) const;

  QListWidget* lbTemplates;
  QAction* aAdd;
  QAction* aDelete;
  QPushButton* btAdd;
  QPushButton* btDelete;
  QPushButton* btEdit;
  QPushButton* btOK;
  QPushButton* btCancel;

public slots:
  void aAddExecute();
  void aEditExecute();
  void aDeleteExecute();
  void btOKClick();
  void btCancelClick();

  // Every way out but OK (Cancel, Escape, the close box, a reconnect) drops the editor's
  // temporary upload entries.
  void done(int result) override;

private:
  KDB_Acd::TScriptTemplateList* FTemplates;                 // the model's, not owned
  std::unique_ptr<KDB_Acd::TScriptTemplateList> FEditedTemplates;
  std::vector<const KDB_Acd::TScriptTemplate*> FNewTemplates;  // added in this opening
  KDB_Acd::TVelmACDConfig* FACDConfig;
  const TVelmSystemServiceList* FServices;
};

class TKeysMediator;
class TResultsMediator;

class TfrmAgentScriptEdit : public TVelmDialog {
  Q_OBJECT
public:
  TfrmAgentScriptEdit(QWidget* owner, KDB_Acd::TScriptTemplateList* templates, KDB_Acd::TScriptTemplate* tmpl,
                      KDB_Acd::TVelmACDConfig* config, bool isNew);
  ~TfrmAgentScriptEdit() override;

  enum TScriptUploadStatus { susUploaded = 0, susNotUploaded = 1 };
  TScriptUploadStatus ScriptUploadStatus() const { return FScriptUploadStatus; }
  void SetScriptUploadStatus(TScriptUploadStatus s);
  KDB_Acd::TScriptTemplate* EditedTemplate() const { return FEditedTemplate.get(); }
  KDB_Acd::TScriptKeysParser& KeysParser() { return *FKeysParser; }
  // The private folder of downloaded and preview files (removed with the window); empty when it
  // could not be made.
  QString ScriptDir() const;
  // Loads the file's keys and the template's samples for them.
  void ParseScript(const QString& file);
  void SelectFile(const QString& file);
  // Writes the preview; its path, or empty.
  QString WritePreview();
  bool ValidateData();
  void UpdateControls();
  void RecountGrids();

  VelmGrid::TUtf8Edit* edName;
  QPlainTextEdit* edDesc;
  VelmGrid::TUtf8Edit* edTitle;
  QLabel* lblTitle;
  VelmGrid::TUtf8Edit* edPath;
  QPushButton* btChangePath;
  QCheckBox* chkOpenWindow;
  QLineEdit* edVersion;
  QRadioButton* rbHTML;
  QRadioButton* rbXML;
  QLabel* ScriptStatusLabel;
  QLabel* imgExclamation;
  QTabWidget* pcPages;
  VelmGrid::TVedavoGrid* pvgResultCodes;
  QComboBox* cbResultCodeType;
  QAction* aAddCode;
  QAction* aDeleteCode;
  QPushButton* btAddCode;
  QPushButton* btDeleteCode;
  VelmGrid::TVedavoGrid* pvgKeys;
  QPushButton* btClear;
  QPushButton* btView;
  QPushButton* btOK;
  QPushButton* btCancel;

public slots:
  void aAddCodeExecute();
  void aDeleteCodeExecute();
  void btClearClick();
  void btViewClick();
  void btOKClick();

private:
  void DownloadScriptFromVelm();
  void ShowGridError(const QString& message, int row, int col);

  KDB_Acd::TScriptTemplateList* FTemplates;
  KDB_Acd::TScriptTemplate* FTemplate;
  KDB_Acd::TVelmACDConfig* FACDConfig;
  std::unique_ptr<KDB_Acd::TScriptKeysParser> FKeysParser;
  std::unique_ptr<KDB_Acd::TScriptTemplate> FEditedTemplate;
  std::unique_ptr<TKeysMediator> FKeysMediator;
  std::unique_ptr<TResultsMediator> FResultsMediator;
  std::unique_ptr<QTemporaryDir> FScriptDir;
  bool FIsFileNameModified = false;
  bool FIsNew;
  bool FIsInternalChanges = true;
  QString FScriptFilename;
  TScriptUploadStatus FScriptUploadStatus = susNotUploaded;
};

// Shows a page without running scripts and without fetching anything beyond the page itself.
class TScriptPreviewBrowser : public QTextBrowser {
  Q_OBJECT
public:
  explicit TScriptPreviewBrowser(QWidget* parent = nullptr);
  QVariant loadResource(int type, const QUrl& name) override;
};

class TfrmAgentScriptTest : public TVelmDialog {
  Q_OBJECT
public:
  TfrmAgentScriptTest(QWidget* owner, const QString& fileName);
  ~TfrmAgentScriptTest() override;
  TScriptPreviewBrowser* WebBrowser;
};
