// In-cell editors of the windows' grids: the window makes the editor of a cell, the delegate
// loads it with the cell's text and writes its value back. A drop-down list takes the chosen entry
// at once; a spin edit writes its number as text. An editor left for another control of its window
// stores its value as Enter would; focus gone to another window or a pop-up leaves it open.
#pragma once

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include <functional>
#include <utility>

// A drop-down list in a cell: an entry picked from its open list is taken at once; keys move
// through the entries and Enter takes the one shown.
class TCellListEditor : public QComboBox {
public:
  using QComboBox::QComboBox;
  std::function<void()> OnChosen;
  void hidePopup() override {
    const bool open = view() && view()->isVisible();
    QComboBox::hidePopup();
    // Taken once: closing the editor must not take it again.
    if (open && OnChosen) std::exchange(OnChosen, nullptr)();
  }
};

class TCellEditorDelegate : public QStyledItemDelegate {
public:
  // The factory answers the editor of the cell, or none for the default editor.
  using TFactory = std::function<QWidget*(QWidget* parent, const QModelIndex& index)>;
  TCellEditorDelegate(QObject* parent, TFactory factory) : QStyledItemDelegate(parent), FFactory(std::move(factory)) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QWidget* editor = FFactory(parent, index);
    if (!editor) return QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* list = dynamic_cast<TCellListEditor*>(editor))
      list->OnChosen = [this, list] {
        auto* self = const_cast<TCellEditorDelegate*>(this);
        Q_EMIT self->commitData(list);
        Q_EMIT self->closeEditor(list);
      };
    return editor;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    if (auto* combo = qobject_cast<QComboBox*>(editor))
      combo->setCurrentIndex(combo->findText(index.data().toString()));
    else if (auto* spin = qobject_cast<QSpinBox*>(editor))
      spin->setValue(index.data().toString().toInt());
    else
      QStyledItemDelegate::setEditorData(editor, index);
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
      if (combo->currentIndex() >= 0 && combo->currentText() != index.data().toString())
        model->setData(index, combo->currentText());
    } else if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
      spin->interpretText();
      model->setData(index, QString::number(spin->value()));
    } else {
      QStyledItemDelegate::setModelData(editor, model, index);
    }
  }

protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::FocusOut) {
      auto* editor = qobject_cast<QWidget*>(object);
      const QWidget* now = QApplication::focusWidget();
      if (editor && (!now || now->window() != editor->window())) return false;
    }
    return QStyledItemDelegate::eventFilter(object, event);
  }

private:
  TFactory FFactory;
};

// A named editor; a line edit may be limited in length.
template <class T>
T* NamedCellEditor(QWidget* parent, const char* name) {
  auto* e = new T(parent);
  e->setObjectName(QLatin1String(name));
  return e;
}

// Takes over what an open in-cell editor of the grid holds, and closes it.
inline void CommitGridEditor(QTableWidget* grid) {
  const QModelIndex at = grid->currentIndex();
  QWidget* editor = at.isValid() ? grid->indexWidget(at) : nullptr;
  if (!editor) return;
  QAbstractItemDelegate* delegate = grid->itemDelegateForIndex(at);
  Q_EMIT delegate->commitData(editor);
  Q_EMIT delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
}
