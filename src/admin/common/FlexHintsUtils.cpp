#include "FlexHintsUtils.h"

#include <QLabel>
#include <QListWidget>

namespace {
bool IsWordChar(QChar c) {
  const ushort u = c.unicode();
  return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_' ||
         (u >= 128 && u <= 159) || (u >= 161 && u <= 255);
}
}  // namespace

int SameStringUpTo(const QString& s1, const QString& s2) {
  int n = 0;
  while (n < s1.size() && n < s2.size() && s1[n] == s2[n]) ++n;
  return n;
}

QString BreakByWords(const QString& fullText, const QString& cutText, bool keepTailSpaces) {
  const int n = SameStringUpTo(fullText, cutText);
  if (n == 0 || n == fullText.size()) return cutText;
  // Positions count from 1 in the full text.
  auto at = [&](int pos) { return pos >= 1 && pos <= fullText.size() ? fullText[pos - 1] : QChar(); };
  int p = 0;
  if (IsWordChar(at(n)) && IsWordChar(at(n + 1))) {
    p = n - 1;
    while (p > 0 && IsWordChar(at(p))) --p;
    if (!keepTailSpaces) {
      while (p > 0 && !IsWordChar(at(p))) --p;
    } else {
      bool any = false;
      for (int i = 1; i <= p; ++i) any = any || IsWordChar(at(i));
      if (!any) p = 0;
    }
  } else if (!keepTailSpaces) {
    p = n;
    while (p > 0 && !IsWordChar(at(p))) --p;
  }
  if (p > 0) return cutText.left(p) + cutText.mid(n);
  return cutText;
}

QRect ControlBounds(QWidget* control) { return QRect(control->mapToGlobal(QPoint(0, 0)), control->size()); }

void SetupHintForControl(TFlexibleHintWindow* hint, QWidget* control, const QString& text, bool hideOnMouseLeave) {
  hint->Hint = text;
  hint->Margins = QPoint(2, 1);
  hint->PreferredRect = MarginRect(ControlBounds(control), 3, 2);
  hint->Background = control->palette().color(control->backgroundRole());
  hint->setFont(control->font());
  hint->BorderColor = QColor(Qt::black);
  hint->Resist = hideOnMouseLeave ? 0 : hrmLeave;
  hint->Link = control;
}

TFlexibleHintWindow* GetHintForControl(QWidget* control, const QString& text, bool hideOnMouseLeave, bool searchManual) {
  TFlexibleHintWindow* hint = GetHint(control, searchManual);
  if (!hint) hint = TStdHintWindow::CreateNormal(control);
  SetupHintForControl(hint, control, text, hideOnMouseLeave);
  return hint;
}

TFlexibleHintWindow* ShowHintForControl(QWidget* control, const QString& text, bool hideOnMouseLeave, bool searchManual) {
  TFlexibleHintWindow* hint = GetHintForControl(control, text, hideOnMouseLeave, searchManual);
  hint->SetDisplaying(true);
  return hint;
}

void ShowHintForListboxItem(QListWidget* list, const QPoint& mousePos, TFlexibleHintWindow*& hint) {
  if (!hint) {
    hint = TStdHintWindow::CreatePersistent(list);
    hint->setFont(list->font());
    hint->setProperty("tag", -1);
  }
  QListWidgetItem* item = list->itemAt(mousePos);
  if (item) {
    const int index = list->row(item);
    const QRect r = list->visualItemRect(item);
    const QPoint at = list->viewport()->mapToGlobal(r.topLeft()) + QPoint(2, 0);
    const int w = QFontMetrics(list->font()).horizontalAdvance(item->text());
    if (list->viewport()->width() < w + 2) {
      if (hint->Displaying() && hint->property("tag").toInt() == index && hint->Hint == item->text()) return;
      hint->setProperty("tag", index);
      hint->Hint = item->text();
      hint->PreferredRect = QRect(at, QSize(0, 0));
      hint->SetDisplaying(true);
      return;
    }
  }
  hint->setProperty("tag", -1);
  hint->SetDisplaying(false);
}

QString GetCuttedText(QLabel* label, const QString& text, bool wordBreak, int* widthLeft, bool keepTailSpaces) {
  const QFontMetrics fm(label->font());
  const QRect area = label->contentsRect();
  // Measured as the label draws it: a label with a buddy shows "&x" as the underlined x and "&&"
  // as one ampersand; any other label shows the ampersands as they stand.
  // Tabs are expanded to the tab stops.
  const int flags = (label->buddy() ? int(Qt::TextShowMnemonic) : 0) | int(Qt::TextExpandTabs);
  const auto advance = [&](const QString& s) { return fm.size(flags, s).width(); };
  // The longest head that fits with an ellipsis after it (a mark is not left before the ellipsis).
  const auto elided = [&](const QString& s, int width) {
    if (advance(s) <= width) return s;
    const QString ellipsis(QChar(0x2026));
    int lo = 0, hi = int(s.size());
    while (lo < hi) {
      const int mid = (lo + hi + 1) / 2;
      if (advance(s.left(mid) + ellipsis) <= width) lo = mid;
      else hi = mid - 1;
    }
    if (flags & Qt::TextShowMnemonic) {
      int marks = 0;
      while (marks < lo && s[lo - 1 - marks] == QLatin1Char('&')) ++marks;
      if (marks % 2) --lo;
    }
    return s.left(lo) + ellipsis;
  };
  QString result;
  int right = 0;
  if (wordBreak) {
    // Whole lines that fit, the last one ended with an ellipsis when text remains.
    const int lineH = fm.lineSpacing();
    const int lines = std::max(1, area.height() / std::max(1, lineH));
    QString rest = text;
    for (int i = 0; i < lines && !rest.isEmpty(); ++i) {
      int n = rest.size();
      while (n > 0 && advance(rest.left(n)) > area.width()) --n;
      if (n == 0) break;
      if (n < rest.size()) {
        // The line ends after the last blank that fits (a blank may hang over the edge); only a
        // word longer than the line is broken inside.
        int blank = rest.lastIndexOf(QLatin1Char(' '), n);
        if (blank > 0) {
          n = blank + 1;
          while (n < rest.size() && rest[n] == QLatin1Char(' ')) ++n;
        }
      }
      const bool last = i == lines - 1 && n < rest.size();
      QString line = last ? elided(rest, area.width()) : rest.left(n);
      QString shown = line;
      while (shown.endsWith(QLatin1Char(' '))) shown.chop(1);
      right = std::max(right, advance(shown));
      result += line;
      rest = rest.mid(n);
      if (last) break;
    }
  } else {
    result = elided(text, area.width());
    right = advance(result);
  }
  if (widthLeft) *widthLeft = area.width() - right;
  if (wordBreak) result = BreakByWords(text, result, keepTailSpaces);
  return result;
}
