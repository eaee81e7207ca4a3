// The "Externally managed" tab of the Dial Plan window: the system's text dial plans with New,
// View, Edit, Load from file, Force update, Delete and Refresh.
#pragma once

#include "utc/UTCWrapper.h"

#include <QWidget>

#include <functional>
#include <vector>

class QAction;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
namespace VelmGrid {
class TVelmStringGrid;
}

namespace KDB_CallRouting {
class TDialPlan;
}

// "Add/Edit External Dialplan".
class TdlgDialplanExternalAddEdit : public TUTCDialog {
  Q_OBJECT
public:
  explicit TdlgDialplanExternalAddEdit(QWidget* parent = nullptr);
  QLineEdit* Name() const { return FName; }
  QLineEdit* Url() const { return FUrl; }
  QComboBox* Update() const { return FUpdate; }

private:
  QLineEdit *FName, *FUrl;
  QComboBox* FUpdate;
};

// "View external dialplan": a read-only text.
class TdlgDialplanExternalView : public QWidget {
  Q_OBJECT
public:
  TdlgDialplanExternalView(const QString& name, const QString& text, QWidget* parent = nullptr);
  QPlainTextEdit* Text() const { return FText; }

private:
  QPlainTextEdit* FText;
};

class TframeDialPlanExternal : public QWidget {
  Q_OBJECT
public:
  explicit TframeDialPlanExternal(QWidget* parent = nullptr);
  void Load();
  VelmGrid::TVelmStringGrid* Grid() const { return FGrid; }
  // The routing frame's edited plan, consulted before a delete.
  const KDB_CallRouting::TDialPlan* EditedDialplan = nullptr;
  QAction *aNewExternal, *aViewExternal, *aEditExternal, *aLoadExternal, *aUpdateExternal, *aDeleteExternal, *aRefreshList;
  void UpdateActions();
  // The commands for a current row (-1: none).
  void UpdateActions(int row);
  // Where dialogs are answered: the add/edit dialog, and the file to load (empty: none chosen).
  std::function<int(TdlgDialplanExternalAddEdit&)> RunAddEdit;
  std::function<QString()> ChooseFile;
  TdlgDialplanExternalView* LastView() const { return FLastView; }

Q_SIGNALS:
  void OnChange();

private:
  void New();
  void Edit();
  void LoadFromFile();
  void ForceUpdate();
  void View();
  void Delete();
  QString SelectedName() const;
  QString SelectedSource() const;
  int SelectedPeriod() const;
  QString RowText(int row, int col) const;
  VelmGrid::TVelmStringGrid* FGrid;
  std::vector<int> FPeriods;  // each row's update period
  TdlgDialplanExternalView* FLastView = nullptr;
};
