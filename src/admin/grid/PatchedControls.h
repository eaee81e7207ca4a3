// Tree view and combo box with two behaviours set right: a right click selects (when asked to)
// and opens the context menu for the node under the mouse; the combo box's items keep their
// data and its item height fits the pictures.
#pragma once

#include "AdminKitExport.h"

#include <QComboBox>
#include <QPointer>
#include <QTreeWidget>

class TImageList;

namespace VelmGrid {

class VELM_ADMINKIT_EXPORT TPatchedTreeView : public QTreeWidget {
  Q_OBJECT
 public:
  explicit TPatchedTreeView(QWidget* parent = nullptr);
  // A right click selects the node under the mouse.
  bool RightClickSelect() const { return FRightClickSelect; }
  void SetRightClickSelect(bool on) { FRightClickSelect = on; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  bool FRightClickSelect = false;
};

class VELM_ADMINKIT_EXPORT TPatchedComboBoxEx : public QComboBox {
  Q_OBJECT
 public:
  explicit TPatchedComboBoxEx(QWidget* parent = nullptr);
  TImageList* Images() const { return FImages; }
  void SetImages(TImageList* images);
  // The style's item height, or the pictures' height when they are taller.
  int ItemHeight() const;

 private:
  QPointer<TImageList> FImages;
};

}  // namespace VelmGrid
