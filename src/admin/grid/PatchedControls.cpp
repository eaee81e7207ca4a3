#include "PatchedControls.h"

#include "common/AdminGlyphs.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QListView>
#include <QMouseEvent>

namespace VelmGrid {

namespace {
// The context menu the tree raises itself for a right click; the one the window system makes
// for the same click is dropped so the menu opens once.
class TTreeContextMenuEvent : public QContextMenuEvent {
 public:
  TTreeContextMenuEvent(const QPoint& pos, const QPoint& globalPos) : QContextMenuEvent(Mouse, pos, globalPos) {}
};
}  // namespace

TPatchedTreeView::TPatchedTreeView(QWidget* parent) : QTreeWidget(parent) {}

void TPatchedTreeView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::RightButton) {
    QTreeWidget::mousePressEvent(event);
    return;
  }
  const QPoint pos = event->position().toPoint();
  const QPoint globalPos = viewport()->mapToGlobal(pos);
  QTreeWidgetItem* node = itemAt(pos);
  if (FRightClickSelect && node) {
    setCurrentItem(node);
  }
  if (node && currentItem() == node) {
    TTreeContextMenuEvent menu(pos, globalPos);
    QCoreApplication::sendEvent(viewport(), &menu);
  } else {
    QCoreApplication::postEvent(viewport(), new TTreeContextMenuEvent(pos, globalPos));
  }
  event->accept();
}

void TPatchedTreeView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    event->accept();
    return;
  }
  QTreeWidget::mouseReleaseEvent(event);
}

bool TPatchedTreeView::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ContextMenu) {
    auto* e = static_cast<QContextMenuEvent*>(event);
    if (e->reason() == QContextMenuEvent::Mouse && !dynamic_cast<TTreeContextMenuEvent*>(e)) {
      e->accept();
      return true;
    }
  }
  return QTreeWidget::viewportEvent(event);
}

TPatchedComboBoxEx::TPatchedComboBoxEx(QWidget* parent) : QComboBox(parent) {}

void TPatchedComboBoxEx::SetImages(TImageList* images) {
  FImages = images;
  if (images) setIconSize(QSize(images->Width(), images->Height()));
  if (auto* list = qobject_cast<QListView*>(view())) list->setUniformItemSizes(false);
  update();
}

int TPatchedComboBoxEx::ItemHeight() const {
  const int platform = qMax(fontMetrics().height(), view() ? view()->sizeHintForRow(0) : 0);
  return FImages && FImages->Height() > platform ? FImages->Height() : platform;
}

}  // namespace VelmGrid
