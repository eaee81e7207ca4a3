/*
 * Draws the rows of a rule list and builds the buttons beside it. The delegate lets the style
 * paint the item without text, then writes number, location mark, bold name and bracketed sentence
 * one after another. AddRuleListCommand pairs an action with a button, and LayOutRuleListButtons
 * is to be called once the buttons exist, since it sizes those it finds.
 */
#include "forms/callrules/RuleRowDelegate.h"

#include "common/DrawTools.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QPainter>
#include <QPushButton>

void TRuleRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // Only a missing name marks a separator; an empty string is still valid data and is drawn as a
  // rule.
  if (!index.data(rrName).isValid()) {
    // A separator: a silver line through the middle, 2 pixels in from each edge.
    p->save();
    p->setPen(QColor(0xC0, 0xC0, 0xC0));
    const int y = option.rect.center().y();
    p->drawLine(option.rect.left() + 2, y, option.rect.right() - 2, y);
    p->restore();
    return;
  }
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  const QString plain = opt.text;
  // With the text cleared, the style paints just the background, selection and the like.
  opt.text.clear();
  QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &opt, p, opt.widget);
  const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget);
  p->save();
  p->setPen(opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
  int x = text.left();
  auto draw = [&](const QString& s, bool bold) {
    QFont f = opt.font;
    f.setBold(bold);
    p->setFont(f);
    p->drawText(QRect(x, text.top(), text.right() - x, text.height()), Qt::AlignVCenter | Qt::AlignLeft, s);
    // Each piece is measured in its own weight, so the next starts where it ends.
    x += QFontMetrics(f).horizontalAdvance(s);
  };
  // The number is padded to two places: 7 becomes " 7. " and 12 becomes "12. ".
  draw(QStringLiteral("%1. ").arg(index.data(rrNumber).toInt(), 2), false);
  if (index.data(rrLocation).toBool()) draw(QStringLiteral("\u2302 "), false);
  draw(index.data(rrName).toString(), true);
  draw(QStringLiteral(" [") + index.data(rrSentence).toString() + QLatin1Char(']'), false);
  Q_UNUSED(plain);
  p->restore();
}

QSize TRuleRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QSize s = QStyledItemDelegate::sizeHint(option, index);
  s.setHeight(18);
  return s;
}

QAction* AddRuleListCommand(QWidget* owner, QWidget* panel, QBoxLayout* layout, const char* name, const char* text, const char* button) {
  auto* a = new QAction(QLatin1String(text), owner);
  a->setObjectName(QLatin1String(name));
  auto* b = new QPushButton(QLatin1String(text), panel);
  b->setObjectName(QLatin1String(button));
  // The button only triggers the action and follows its enabled state, so callers need to handle
  // just the returned action.
  QObject::connect(b, &QPushButton::clicked, a, &QAction::trigger);
  QObject::connect(a, &QAction::changed, b, [a, b] { b->setEnabled(a->isEnabled()); });
  layout->addWidget(b);
  return a;
}

void LayOutRuleListButtons(QWidget* panel, QBoxLayout* layout) {
  TButtonArray buttons;
  for (QPushButton* b : panel->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly)) {
    // The height is set first because the common width depends on it.
    b->resize(b->width(), b->sizeHint().height());
    buttons.push_back(b);
  }
  if (buttons.empty()) return;
  // One width for all: the widest caption plus a button's height; the panel grows to hold it.
  const int width = GetButtonsWidths(buttons.front()->font(), buttons);
  for (QAbstractButton* b : buttons) {
    b->setFixedWidth(width);
    layout->setAlignment(b, Qt::AlignLeft);
  }
  layout->setSpacing(4);
  panel->setMinimumWidth(width + layout->contentsMargins().left() + layout->contentsMargins().right());
}
