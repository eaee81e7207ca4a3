// Draws a rule list's row: its number, the rule name in bold, the rule's sentence in brackets; a
// row without a rule is a separator line.
#pragma once

#include <QStyledItemDelegate>

class QAction;
class QBoxLayout;

// Item data the rows carry besides their text.
enum TRuleRowRole { rrNumber = Qt::UserRole + 1, rrName, rrSentence, rrLocation };

class TRuleRowDelegate : public QStyledItemDelegate {
  Q_OBJECT
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// A rule list's command: an action of `owner` and its button on `panel`, added to `layout`; the
// button runs the action and follows its enabling.
QAction* AddRuleListCommand(QWidget* owner, QWidget* panel, QBoxLayout* layout, const char* name, const char* text, const char* button);
// Lays the panel's command buttons out: equal widths (`GetButtonsWidths`), stacked at the
// panel's left 4 pixels apart, the panel at least as wide as they are.
void LayOutRuleListButtons(QWidget* panel, QBoxLayout* layout);
