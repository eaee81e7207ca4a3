// "Speed Dial": the system's speed dials in a grid, edited, moved, checked and stored.
#pragma once

#include <QWidget>

#include <memory>
#include <vector>

#include "SpeedDialDef.h"

class QAction;
class QMenu;
class QPushButton;
namespace VelmGrid {
class TDialogPanel;
class TVelmStringGrid;
}

class TfrmSpeedDial : public QWidget {
  Q_OBJECT
public:
  explicit TfrmSpeedDial(QWidget* parent = nullptr);
  ~TfrmSpeedDial() override;

  VelmGrid::TVelmStringGrid* sgSpeedDial = nullptr;
  QMenu* pmSpeedDial = nullptr;
  QPushButton *btImport = nullptr, *btUp = nullptr, *btDown = nullptr;
  // Apply and Cancel-or-Close; btnApply is the panel's Apply button.
  VelmGrid::TDialogPanel* DialogPanel = nullptr;
  QPushButton* btnApply = nullptr;
  QAction *aAdd = nullptr, *aEdit = nullptr, *aDelete = nullptr, *aUp = nullptr, *aDown = nullptr;

  bool EditAllowed() const;
  bool IsModified() const { return FModified; }
  const TSpeedDialList& SpeedDialList() const { return FSpeedDialList; }
  // Apply: checks, then stores; false when a check or the store failed.
  bool Apply();
  // Cancel: reloads after the discard question.
  void Cancel();
  // Steps after the import dialog's OK: optionally erases all, then appends the imported records
  // up to the limit (warning when some are dropped).
  void ImportRecords(const TSpeedDialList& imported, bool eraseAll);
  // "&Import": the import dialog over the current list; its records are taken on OK.
  void ImportClick();
  void SelectRows(const std::vector<int>& rows);
  std::vector<int> SelectedRows() const;

protected:
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

private:
  void ReadVelmData();
  void UpdateGrid();
  void UpdateGridData();
  void UpdateControls();
  void EnDisableEditGrid();
  void SetModified(bool on);
  // The typed text of a cell goes to its record.
  void SetEditText(int col, int row, const QString& text);
  bool CellEditing() const;
  void AddExecute();
  void DeleteExecute();
  // Takes the text of an open cell editor into its record and closes the editor.
  void EndCellEditing();
  void MoveSelectedRows(int step);

  TSpeedDialList FSpeedDialList;
  TSpeedDialList FDeletedRecords;
  bool FModified = false;
  bool FFilling = false;
};
