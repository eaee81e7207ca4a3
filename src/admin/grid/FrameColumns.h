// The shared editor of a column order list: a check list of the columns (checked = shown) under a
// two-section header, with Up and Down to change the order.
#pragma once

#include "AdminKitExport.h"

#include <QWidget>

class QAction;
class QHeaderView;
class QListWidget;
class TColList;

class VELM_ADMINKIT_EXPORT TFrameColumns : public QWidget {
  Q_OBJECT
 public:
  explicit TFrameColumns(QWidget* parent = nullptr);
  void SetColList(TColList* list);
  TColList* ColList() const { return FColList; }
  void SaveFrame();
  bool IsAnyColumnVisible() const;
  void UpdateButtons();
  // A click on header section 0 flips all checks; on another section sorts the items by name.
  void HeaderClicked(int section);

  QListWidget* lbColumns;
  QHeaderView* Header;
  QAction* aMoveUp;
  QAction* aMoveDown;

 private:
  void MoveSelected(int delta);
  TColList* FColList = nullptr;
  bool FCheckAll = true;
};
