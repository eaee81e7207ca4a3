// "Code List Import": replaces the codes of one code list by the rows of a delimited text file,
// with a preview of the first rows under the chosen delimiter, qualifier and start row.
#pragma once

#include "CADCodeListFiles.h"
#include "core/MessageDlg.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTreeWidget;
class TCADCodeList;
namespace VelmGrid {
class TUtf8Edit;
}

class TfrmCADCodeListImport : public TVelmDialog {
  Q_OBJECT
public:
  TfrmCADCodeListImport(QWidget* owner, TCADCodeList* codes);

  TCADCodeList* Codes() const { return FCodes; }
  CADCodeListFiles::TImportSettings GetImportSettings() const;
  // Takes a chosen file name and refreshes the preview.
  void SetFileName(const QString& name);
  void Preview();
  // Replaces the list's codes; a refused file is reported and the list stays as it was.
  bool Import();
  bool BrowseFile();

  QLineEdit* edFileName;
  QComboBox* cbDelimiter;
  QSpinBox* velmseStartAt;
  QComboBox* cbTextQualifier;
  QTreeWidget* lvPreview;
  QPushButton* btnBrowse;
  QPushButton* btnApply;
  QPushButton* btnCancel;

public slots:
  void btnApplyClick();

private:
  TCADCodeList* FCodes;  // not owned
};

// A one-line input dialog whose edit takes at most `maxSize` bytes of UTF-8. OK: `value` takes
// the text and the result is true; otherwise `value` stays.
bool InputQueryUtf8(const QString& caption, const QString& prompt, int maxSize, QString& value);

// The dialog InputQueryUtf8 shows (made apart for tests and pictures).
class TdlgInputQueryUtf8 : public TVelmDialog {
  Q_OBJECT
public:
  TdlgInputQueryUtf8(QWidget* owner, const QString& caption, const QString& prompt, int maxSize, const QString& value);
  QString Value() const;
  VelmGrid::TUtf8Edit* edValue;
};
