// A frame over one server file list: a one-column grid of the files with the commands Add,
// Modify, Delete, Rename, Preview, Export and Duplicate. Every command only changes the list;
// the owner's SaveData applies what is pending. A mediator supplies the rows and decides which
// commands apply to which entry; owners derive from it. Also the small dialog asking for a file
// name.
#pragma once

#include <QWidget>

#include <functional>
#include <vector>

#include "VelmFileList.h"
#include "core/MessageDlg.h"
#include "grid/VedavoGridMediator.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolBar;

namespace VelmGrid {
class TVedavoGrid;
}

using TInputFileNameCallback = std::function<bool(QWidget* window, const QString& fileName)>;

class TdlgInputFileName : public TVelmDialog {
  Q_OBJECT
public:
  explicit TdlgInputFileName(QWidget* parent = nullptr);
  QLabel* lblPrompt = nullptr;
  QLineEdit* edFilename = nullptr;
  QPushButton *btnOK = nullptr, *btnCancel = nullptr;
  TInputFileNameCallback DoCheck;

  // Shows the dialog with `value`; afterwards `value` holds the trimmed text whatever was
  // pressed. True when closed with OK (which `check`, when given, must accept).
  static bool InputQuery(QString& value, const TInputFileNameCallback& check, QWidget* parent = nullptr);
  // The characters a file name may not hold: " * / : < > ? \ |.
  static bool IsForbiddenChar(QChar c);

protected:
  void showEvent(QShowEvent* e) override;

private:
  void OKClick();
  void TextChanged(const QString& text);
};

// "name" unchanged when its extension is one of `extensions` (ignoring case), else the first one
// appended.
QString AddExtensionIfNeeded(const QString& name, const QStringList& extensions);
QString AddHTMLExtension(const QString& name);
// True when the name has no character above code 127.
bool IsGoodFileName(const QString& fileName);

class TFilesListMediator : public VelmGrid::TVedavoGridMediator {
public:
  TFilesListMediator(TVelmFilesList* list, VelmGrid::TVedavoGridMediatorDataState state);
  TVelmFilesList* FilesList() const { return FFilesList; }

  int GetRootChildrenCount(VelmGrid::TVedavoGrid* grid) override;
  void GetRootChild(VelmGrid::TVedavoGrid* grid, int childIndex, VelmGrid::TVedavoGridRowInfo& info) override;
  QVariant GetCellValue(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row,
                        VelmGrid::TGetCellValuePurpose purpose) override;
  void SetDataCellDrawAttributes(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row,
                                 VelmGrid::TVedavoGridCellDrawState state, VelmGrid::TFont& font,
                                 VelmGrid::TBrush& brush, VelmGrid::TCellDrawAttributes& attr) override;
  void CustomDrawDataCell(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row,
                          VelmGrid::TVedavoGridCellDrawState state, QRect& rect) override;
  int CompareRows(VelmGrid::TVedavoGrid* grid, const VelmGrid::TSortingColumnsList& sorting, VelmGrid::TRowData row1,
                  VelmGrid::TRowData row2) override;

  virtual bool CanPerformCommand(VelmGrid::TVedavoGrid* grid, TVelmFileCommand command, TVelmFileInfo* entry);
  virtual TVelmFileInfo* AddFile(VelmGrid::TVedavoGrid* grid, const QString& localFileName);
  virtual void DeleteFile(VelmGrid::TVedavoGrid* grid, TVelmFileInfo* entry);
  virtual bool RenameFile(VelmGrid::TVedavoGrid* grid, TVelmFileInfo* entry);
  virtual void CopyFile(VelmGrid::TVedavoGrid* grid, TVelmFileInfo* entry);
  virtual void UpdateFile(VelmGrid::TVedavoGrid*, TVelmFileInfo*) {}
  virtual bool DownloadFile(VelmGrid::TVedavoGrid* grid, TVelmFileInfo* entry, const QString& destination,
                            int& replaceAnswer);
  virtual void ViewFile(VelmGrid::TVedavoGrid*, TVelmFileInfo*) {}
  virtual void ModifyFile(VelmGrid::TVedavoGrid*, TVelmFileInfo*) {}

  // The check of a new name for Rename and Duplicate: the name with ".html" added must not name
  // another entry (ignoring case); a clash is shown and refused.
  bool CheckNewFilename(QWidget* window, const QString& name);

private:
  TVelmFilesList* FFilesList;
};

class TframeFileList : public QWidget {
  Q_OBJECT
public:
  explicit TframeFileList(QWidget* parent = nullptr);
  ~TframeFileList() override;

  VelmGrid::TVedavoGrid* FilesGrid = nullptr;
  QToolBar* ToolBar = nullptr;
  QMenu* PopupMenu = nullptr;
  QAction *actAdd = nullptr, *actModify = nullptr, *actDelete = nullptr, *actRename = nullptr, *actView = nullptr,
          *actDownload = nullptr, *actCopy = nullptr, *actUpdate = nullptr;
  // Filters of the open and save dialogs, set by the owner.
  QString OpenFilter, SaveFilter;

  std::function<void()> OnListChanged;
  bool OwnsMediator() const { return FOwnsMediator; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool on);
  bool Modified() const { return FModified; }
  void SetModified(bool on) { FModified = on; }

  void SetMediator(TFilesListMediator* mediator, bool owns);
  TFilesListMediator* Mediator() const { return FMediator; }
  TVelmFilesList* FilesList() const;
  TVelmFileInfo* FindVelmFile(const QString& name) const;
  TVelmFileInfo* FindLocalFile(const QString& path) const;
  void ReloadData(bool forceReload);
  void SaveData();
  std::vector<TVelmFileInfo*> GetSelection() const;
  // Selects the entry's row (the others unselected).
  void SelectEntry(TVelmFileInfo* entry);
  bool CanAdd() const { return !FReadOnly; }
  bool CanPerformCommand(TVelmFileCommand command) const;
  void EnDisableControls();
  void FilesListChanged();

  // The commands. Add and Export ask for files with their dialogs, then go on with AddFiles and
  // ExportFiles.
  void actAddExecute();
  void AddFiles(const QStringList& paths, int replaceAnswer = mrNone);
  // False for a read-only namesake or when the administrator keeps the existing file.
  bool ConfirmFileReplace(TVelmFileInfo* entry, const QString& fileName, int& replaceAnswer);
  void actDeleteExecute();
  void actRenameExecute();
  void actCopyExecute();
  void actDownloadExecute();
  // One entry to a file, several into a folder (only entries stored unchanged); false when a
  // download failed.
  bool ExportFiles(const std::vector<TVelmFileInfo*>& entries, const QString& destination);
  void actModifyExecute();
  void actViewExecute();

protected:
  bool eventFilter(QObject* o, QEvent* e) override;

private:
  TFilesListMediator* FMediator = nullptr;
  bool FOwnsMediator = false;
  bool FReadOnly = false;
  bool FModified = false;
};
