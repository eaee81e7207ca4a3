/*
 * Shows a call rule as rows of text and lets the user edit it in place. The frame rebuilds its
 * rows from the condition list in UpdateDescription; the list widget paints them and, while
 * painting, stores each text spot's borders, which the mouse handlers then rely on to find what
 * lies under the pointer. Mouse and keyboard both move the frame's current row, and EditCurRow
 * acts on that row, so it must be set first. Accepted edits and statement commands reach the owner
 * through OnChange. Rows hold plain pointers into the condition list, which therefore has to
 * outlive them or be replaced through SetConditions.
 */
#include "forms/callrules/RuleDescription.h"

#include "core/CallRuleDef.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The first active, visible element whose class shares this element's parent class.
bool FirstOfGroup(const TBaseRuleElement* e) {
  // An element without a list counts as first, so no joining word is put before it.
  const TConditionList* l = e->FConditionList;
  if (!l) return true;
  const bool event = dynamic_cast<const TCallHandlingEvent*>(e) != nullptr;
  const bool condition = dynamic_cast<const TCallHandlingCondition*>(e) != nullptr;
  // The search stops at the first shown member of the group: with conditions A (inactive), B and
  // C, B gives true and C gives false. Elements that are neither event nor condition are grouped
  // by their logical operator.
  for (int i = 0; i < l->Count(); ++i) {
    const TBaseRuleElement* o = l->GetRule(i);
    if (!o->FActive || !o->FVisible) continue;
    const bool same = event ? dynamic_cast<const TCallHandlingEvent*>(o) != nullptr
                    : condition ? dynamic_cast<const TCallHandlingCondition*>(o) != nullptr
                                : o->GetLogicalOp() == e->GetLogicalOp();
    if (same) return o == e;
  }
  return true;
}

const QColor kValueColor(0, 0, 92);

}  // namespace

// ---- list --------------------------------------------------------------------------------------

TRuleDescriptionList::TRuleDescriptionList(TBaseRuleDescription* frame) : QWidget(frame), FFrame(frame) {
  setObjectName(QStringLiteral("lbDescription"));
  // Without tracking, move events would arrive only while a button is held, and the hand cursor
  // and current row would not follow the pointer.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Base);
  // Painting, hit testing, the menu position and the frame's minimum height all use this one
  // value, so rows and clicks stay in step.
  FRowHeight = QFontMetrics(font()).height() + 4;
}

// Room for at least four rows is asked for: with 20-pixel rows, an empty list gives 80 and ten
// rows give 200.
QSize TRuleDescriptionList::sizeHint() const { return QSize(300, FRowHeight * std::max<int>(4, int(FFrame->FRows.size()))); }

void TRuleDescriptionList::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Base));
  const QFontMetrics fm(font());
  const int unit = fm.horizontalAdvance(QStringLiteral("and "));
  for (size_t r = 0; r < FFrame->FRows.size(); ++r) {
    auto& row = FFrame->FRows[r];
    const QRect rowRect(2, int(r) * FRowHeight, width() - 2, FRowHeight);
    if (!row.Element) {
      QFont bold = font();
      bold.setBold(true);
      p.setFont(bold);
      p.setPen(palette().color(QPalette::Text));
      p.drawText(rowRect, Qt::AlignVCenter | Qt::AlignLeft, row.Header);
      continue;
    }
    TBaseRuleElement* e = row.Element;
    // The spots' texts are refreshed before they are measured, so the borders stored below match
    // what is drawn.
    e->UpdateTextSpotValues();
    int indent = 0;
    const QString word = LogicalOpText(e->GetLogicalOp());
    const bool first = FirstOfGroup(e);
    // The first sentence of a group leaves a gap as wide as its joining word, so its text lines up
    // with the later sentences, which start with that word.
    if (!word.isEmpty() && first) indent += fm.horizontalAdvance(word + QLatin1Char(' '));
    indent += e->FIdent * unit;
    for (size_t i = 0; i < e->TextSpots.size(); ++i) {
      TTextSpotInfo& s = e->TextSpots[i];
      if (!s.Visible) continue;
      QFont f = font();
      f.setBold(e->FFontStyle & rfsBold);
      f.setItalic(e->FFontStyle & rfsItalic);
      f.setStrikeOut(e->FFontStyle & rfsStrikeOut);
      f.setUnderline((e->FFontStyle & rfsUnderline) || s.Clickable);
      p.setFont(f);
      p.setPen(s.Clickable ? kValueColor : palette().color(QPalette::Text));
      QString text = s.Str;
      if (i == 0 && !word.isEmpty() && !first) text = word + QLatin1Char(' ') + text;
      const int x = rowRect.left() + indent;
      // Borders are kept in widget coordinates, the same as the mouse x passed to the hit test.
      // Text 40 pixels wide at indent 30 gets 32 on the left and 75 on the right, since the
      // 3-pixel gap after it is included.
      s.LeftBorder = x;
      p.drawText(QRect(x, rowRect.top(), width(), FRowHeight), Qt::AlignVCenter | Qt::AlignLeft, text);
      indent += QFontMetrics(f).horizontalAdvance(text) + 3;
      s.RightBorder = rowRect.left() + indent;
    }
    if (e->FHasWarning) {
      p.setPen(Qt::red);
      p.drawText(QRect(rowRect.left() + indent + 5, rowRect.top(), 12, FRowHeight), Qt::AlignVCenter, QStringLiteral("!"));
    }
    if (e->GetMenuVisible() && int(r) == FFrame->FCurRow) {
      p.setPen(palette().color(QPalette::Text));
      p.drawText(QRect(rowRect.left() + 2, rowRect.top(), 14, FRowHeight), Qt::AlignVCenter, QStringLiteral("\u25B8"));
    }
    if (hasFocus() && int(r) == FFrame->FCurRow) {
      p.setPen(QPen(palette().color(QPalette::Text), 1, Qt::DotLine));
      p.drawRect(rowRect.adjusted(0, 0, -1, -1));
    }
  }
}

void TRuleDescriptionList::mouseMoveEvent(QMouseEvent* ev) {
  const int row = int(ev->position().y()) / FRowHeight;
  const int x = int(ev->position().x());
  int spot = -1;
  bool hand = false;
  // Over a header or below the last row the current row stays as it was; only the spot and the
  // hand cursor are dropped.
  if (row >= 0 && row < int(FFrame->FRows.size()) && FFrame->FRows[size_t(row)].Element) {
    TBaseRuleElement* e = FFrame->FRows[size_t(row)].Element;
    FFrame->FCurRow = row;
    spot = e->GetClickableTextSpotIndexByPoint(x);
    hand = spot >= 0 || e->IsCursorUnderMenu(x);
  }
  FFrame->FActiveTextSpot = spot;
  setCursor(hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
  update();
}

void TRuleDescriptionList::mousePressEvent(QMouseEvent* ev) {
  // Handling the press as a move first sets the current row and cursor for this very point; the
  // hand cursor then tells that there is something to open.
  mouseMoveEvent(ev);
  if (cursor().shape() == Qt::PointingHandCursor) FFrame->EditCurRow(int(ev->position().x()));
}

void TRuleDescriptionList::leaveEvent(QEvent*) { setCursor(Qt::ArrowCursor); }

void TRuleDescriptionList::keyPressEvent(QKeyEvent* ev) {
  const int step = ev->key() == Qt::Key_Up ? -1 : ev->key() == Qt::Key_Down ? 1 : 0;
  if (!step) {
    QWidget::keyPressEvent(ev);
    return;
  }
  // When no further row has a value the result is -1 and the current row is kept, so the arrows
  // stop at the ends and do not wrap.
  if (const int r = NextValueRow(FFrame->FCurRow, step); r >= 0) FFrame->FCurRow = r;
  update();
}

int TRuleDescriptionList::NextValueRow(int from, int step) const {
  const int rows = int(FFrame->FRows.size());
  // Without a current row (after a rebuild) Down starts at the top, Up at the bottom; row 0 is
  // never chosen.
  const int start = from >= 0 ? from + step : step > 0 ? 1 : rows - 1;
  // Headers and elements without a value are stepped over. With header, A, header, B as rows 0 to
  // 3, Down from 1 gives 3, and Down from 3 gives -1.
  for (int r = start; r > 0 && r < rows; r += step) {
    TBaseRuleElement* e = FFrame->FRows[size_t(r)].Element;
    if (e && !e->MiddleStr().isEmpty()) return r;
  }
  return -1;
}

// Entering without a current row starts at the first row with a value (row 0 when none).
void TRuleDescriptionList::focusInEvent(QFocusEvent* ev) {
  QWidget::focusInEvent(ev);
  if (FFrame->FCurRow < 0 && !FFrame->FRows.empty()) FFrame->FCurRow = std::max(NextValueRow(0, 1), 0);
  update();
}

// ---- frame -------------------------------------------------------------------------------------

TBaseRuleDescription::TBaseRuleDescription(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  FTitle = new QLabel(QStringLiteral("Rule description (click on highlighted value to edit it):"), this);
  FTitle->setObjectName(QStringLiteral("LabelRuleDescription"));
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("lbDescriptionPanel"));
  scroll->setWidgetResizable(true);
  scroll->setFocusPolicy(Qt::NoFocus);  // Tab goes straight into the list
  FList = new TRuleDescriptionList(this);
  scroll->setWidget(FList);
  layout->addWidget(FTitle);
  layout->addWidget(scroll, 1);
}

// The frame does not take ownership of the list. Passing null clears the rows, and with them the
// pointers to the old elements.
void TBaseRuleDescription::SetConditions(TConditionList* list) {
  FConditions = list;
  UpdateDescription();
}

void TBaseRuleDescription::SetTitle(const QString& text) { FTitle->setText(text); }
QString TBaseRuleDescription::Title() const { return FTitle->text(); }

void TBaseRuleDescription::SetCurRow(int row) {
  FCurRow = row;
  FList->update();
}

void TBaseRuleDescription::ClearRows() {
  FRows.clear();
  // The old index would point at a different row, or past the end, once the rows are refilled.
  FCurRow = -1;
}

void TBaseRuleDescription::AddHeader(const QString& text) { FRows.push_back({text, nullptr}); }

void TBaseRuleDescription::AddElement(TBaseRuleElement* e) { FRows.push_back({QString(), e}); }

// Builds the sentences by the same joining-word rule as the painting, but from
// GetFormattedCondition and with runs of spaces collapsed.
QStringList TBaseRuleDescription::RowTexts() {
  QStringList out;
  for (const Row& r : FRows) {
    if (!r.Element) {
      out << r.Header;
      continue;
    }
    QString text = r.Element->GetFormattedCondition().simplified();
    const QString word = LogicalOpText(r.Element->GetLogicalOp());
    if (!word.isEmpty() && !FirstOfGroup(r.Element)) text = word + QLatin1Char(' ') + text;
    out << text;
  }
  return out;
}

void TBaseRuleDescription::EditCurRow(int x) {
  // Nothing happens without a current row or on a header. A negative x means the call did not come
  // from the mouse: the statement menu is skipped and the editor gets spot -1.
  if (FCurRow < 0 || FCurRow >= int(FRows.size()) || !FRows[size_t(FCurRow)].Element) return;
  TBaseRuleElement* e = FRows[size_t(FCurRow)].Element;
  if (x >= 0 && e->IsCursorUnderMenu(x)) {
    QMenu menu(this);
    QAction* del = menu.addAction(QStringLiteral("Delete Statement"));
    del->setEnabled(e->GetCanDelete());
    menu.addSeparator();
    QAction* up = menu.addAction(QStringLiteral("Move Statement Up"));
    up->setEnabled(e->GetCanMoveUp());
    QAction* down = menu.addAction(QStringLiteral("Move Statement Down"));
    down->setEnabled(e->GetCanMoveDown());
    const QPoint at = FList->mapToGlobal(QPoint(16, (FCurRow + 1) * FList->RowHeight()));
    QAction* chosen = menu.exec(at);
    // A dismissed menu gives command -1, which changes nothing but still rebuilds the rows.
    RunStatementCommand(e, chosen == del ? 0 : chosen == up ? 1 : chosen == down ? 2 : -1);
  } else {
    bool others = false;
    const int spot = x >= 0 ? e->GetClickableTextSpotIndexByPoint(x) : -1;
    const int result = EditRuleElement(e, spot, others, this);
    // Only result 1 counts as a change; 0 and 2 leave the rule and its owner alone. The warning
    // stays while the element is still undefined, and the rows are rebuilt only when other
    // elements changed as well.
    if (result == 1) {
      if (OnChange) OnChange();
      if (!e->FUndefined) e->FHasWarning = false;
      AfterEdit(e);
      if (others) UpdateDescription();
    }
  }
  FList->setCursor(Qt::ArrowCursor);
  FList->update();
}

void TBaseRuleDescription::RunStatementCommand(TBaseRuleElement* e, int command) {
  bool changed = false;
  // The permissions are checked again here because this method can be called directly, without the
  // menu that disables the entries.
  if (command == 0 && e->GetCanDelete()) changed = e->DeleteItem();
  else if (command == 1 && e->GetCanMoveUp()) changed = e->MoveUp();
  else if (command == 2 && e->GetCanMoveDown()) changed = e->MoveDown();
  // The rebuild comes before OnChange, so the owner already sees the new rows, with no current
  // row.
  UpdateDescription();
  if (changed && OnChange) OnChange();
}

void TFrameRuleDescription::UpdateDescription() {
  ClearRows();
  auto* list = dynamic_cast<TCallRuleConditions*>(FConditions);
  if (!FConditions) AddHeader(QStringLiteral("No description available"));
  if (list) {
    if (TCallHandlingAction* a = list->GetAction()) {
      a->FConditionList = list;
      a->UpdateTextSpotValues();
      // For a find-me action the add-more entry is switched on or off by the list's restrictions.
      // This has to precede the loop, which leaves out inactive elements.
      if (a->FActionType == chraFindMe)
        if (auto* more = list->GetConditionByClassType<TTryAddMoreContacts>()) more->SetActive(!list->FRestrictions);
    }
    // The flags give each section one header. Trigger, condition, action, try, fallback action
    // yields "Apply this rule", "And when", "Action" and "If unsuccessfull"; without a trigger the
    // condition's header is "When". Conditions below an action get no header.
    bool actionSeen = false, belowAction = false, triggers = false, conditions = false;
    for (int i = 0; i < list->Count(); ++i) {
      TBaseRuleElement* e = list->GetRule(i);
      e->FConditionList = list;
      if (!e->FActive) continue;
      if (dynamic_cast<TCallHandlingAction*>(e)) {
        AddHeader(actionSeen ? QStringLiteral("If unsuccessfull") : QStringLiteral("Action"));
        actionSeen = belowAction = true;
      } else if (dynamic_cast<TCallHandlingEvent*>(e)) {
        if (!triggers) AddHeader(QStringLiteral("Apply this rule"));
        triggers = true;
      } else if (!belowAction) {
        if (!conditions) AddHeader(triggers ? QStringLiteral("And when") : QStringLiteral("When"));
        conditions = true;
      }
      AddElement(e);
    }
  }
  // The scroll area resizes the list to its viewport, so this minimum is what makes a long rule
  // scroll: 12 rows of 20 pixels need 240.
  FList->setMinimumHeight(FList->RowHeight() * int(FRows.size()));
  FList->updateGeometry();
  FList->update();
}

void TFrameRuleDescription::EditAction(int kind) {
  // Searching from the bottom finds the last match, so for kind 0 an active fallback action below
  // the main one is the one opened.
  for (int r = int(FRows.size()) - 1; r >= 0; --r) {
    TBaseRuleElement* e = FRows[size_t(r)].Element;
    if (!e || !e->FActive) continue;
    const bool match = kind == 0   ? dynamic_cast<TCallHandlingAction*>(e) != nullptr
                       : kind == 1 ? dynamic_cast<TNoAnswerEvent*>(e) != nullptr
                                   : dynamic_cast<TTryAddMoreContacts*>(e) != nullptr;
    if (!match) continue;
    FCurRow = r;
    EditCurRow(-1);
    return;
  }
}
