// The layout and key requests on any window: where the main window's work area is, where a
// window lies and how much of it shows, the rectangles of its buttons, the widths its grids give
// their columns against the widths their captions need, and a key pressed on the window as the
// keyboard would press it. Answers are short texts of numbers (the answer record holds 255
// characters), one button or column per request.
#include "utc/UTCWrapper.h"

#include "grid/DrawGrids.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridCellAttributes.h"
#include "grid/VedavoGridColumns.h"
#include "qtvcl/MdiFrame.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QDir>
#include <QPixmap>
#include <QRegularExpression>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>

#include <algorithm>

// Declared by the toolkit for its keyboard tests: the shortcut map's look at a key before the
// focused control gets it.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text, bool autorep, ushort count);

QT_BEGIN_NAMESPACE
// The toolkit's own way of marking an event as coming from the window system.
class QSpontaneKeyEvent {
public:
  static void setSpontaneous(QEvent* ev) { ev->setSpontaneous(); }
};
QT_END_NAMESPACE

namespace {

QString RectText(const QRect& r) {
  return QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The rectangle a window's user sees as the window: a child form's sub-window, else the window.
QWidget* Placed(QWidget* form) {
  if (auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget())) return sub;
  return form->window();
}

QRect GlobalRect(const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

// The part of a widget that shows: its rectangle cut by every parent's and by the screen.
QRect ShownRect(const QWidget* w) {
  QRect r = GlobalRect(w);
  for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
    r &= GlobalRect(p);
    if (p->isWindow()) break;
  }
  if (const QScreen* s = w->screen()) r &= s->geometry();
  return r;
}

QWidget* WindowOfParam(const QString& p2, int& index) {
  const QStringList parts = p2.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  if (parts.isEmpty()) return nullptr;
  index = parts.size() > 1 ? TUTCGenericWrapper::ToInteger(parts[1]) : 0;
  return UTCHandles::WindowOf(TUTCGenericWrapper::ToInteger(parts[0]));
}

// Inside a grid or a list (a cell's button) or a tab bar's scroll arrows: not the window's own.
bool InsideControl(const QWidget* w, const QWidget* form) {
  for (const QWidget* p = w->parentWidget(); p && p != form; p = p->parentWidget())
    if (qobject_cast<const QAbstractItemView*>(p) || qobject_cast<const QTabBar*>(p) ||
        qobject_cast<const VelmGrid::TCustomGrid_ModifiedByVedavo*>(p))
      return true;
  return false;
}

// The window's own push and tool buttons that show now, in creation order.
QList<QAbstractButton*> ShownButtons(QWidget* form) {
  QList<QAbstractButton*> out;
  for (QAbstractButton* b : form->findChildren<QAbstractButton*>()) {
    if (!qobject_cast<QPushButton*>(b) && !qobject_cast<QToolButton*>(b)) continue;
    if (!b->isVisible() || InsideControl(b, form)) continue;
    out << b;
  }
  return out;
}

QString PlainText(QString t) { return t.remove(QLatin1Char('&')).simplified(); }

bool ScrollsSideways(QAbstractScrollArea* area);

// The button lies in a scrolled area that shows whole and whose bars can bring it into view.
bool ScrollsIntoView(const QAbstractButton* b, const QWidget* form) {
  for (QWidget* p = b->parentWidget(); p && p != form; p = p->parentWidget()) {
    auto* area = qobject_cast<QAbstractScrollArea*>(p);
    if (!area) continue;
    const QScrollBar* v = area->verticalScrollBar();
    const bool vertical = area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff && v && v->maximum() > 0;
    if ((ScrollsSideways(area) || vertical) && ShownRect(area) == GlobalRect(area)) return true;
  }
  return false;
}

// "x y w h sx sy sw sh blank scrolls text": the button's rectangle, its shown part, whether it
// shows neither text nor picture, whether a scroll bar brings it into view, and its text.
QString ButtonText(QAbstractButton* b, const QWidget* form) {
  const QString text = PlainText(b->text());
  const auto* tool = qobject_cast<QToolButton*>(b);
  const bool blank = text.isEmpty() && b->icon().isNull() && !(tool && tool->arrowType() != Qt::NoArrow);
  return (RectText(GlobalRect(b)) + QLatin1Char(' ') + RectText(ShownRect(b)) + QLatin1Char(' ') +
          QLatin1Char(blank ? '1' : '0') + QLatin1Char(' ') + QLatin1Char(ScrollsIntoView(b, form) ? '1' : '0') +
          QLatin1Char(' ') + text)
      .left(255);
}

// The width a caption takes on one line; a caption that may wrap needs its longest word.
int CaptionWidth(const QFontMetrics& fm, const QString& caption, bool wraps) {
  int w = 0;
  const QStringList lines = caption.split(QLatin1Char('\n'));
  for (const QString& line : lines) {
    if (!wraps) {
      w = std::max(w, fm.horizontalAdvance(line));
      continue;
    }
    for (const QString& word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) w = std::max(w, fm.horizontalAdvance(word));
  }
  return w;
}

// One column with a caption: its width, the width its caption needs, how much of it shows, and
// whether the grid can scroll it into view.
struct ColumnFact {
  QString grid, caption;
  int width = 0, needed = 0, shown = 0;
  bool scrolls = false;
};

// A grid scrolls sideways for its user when its bar has a range and the grid shows whole.
bool ScrollsSideways(QAbstractScrollArea* area) {
  const QScrollBar* bar = area->horizontalScrollBar();
  return area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff && bar && bar->maximum() > 0 &&
         ShownRect(area) == GlobalRect(area);
}

int ShownWidth(QWidget* viewport, const QRect& local) {
  const QRect global(viewport->mapToGlobal(local.topLeft()), local.size());
  return (global & ShownRect(viewport)).width();
}

void HeaderColumns(QWidget* form, QList<ColumnFact>& out) {
  for (QHeaderView* h : form->findChildren<QHeaderView*>()) {
    if (h->orientation() != Qt::Horizontal || !h->isVisible() || !h->model()) continue;
    auto* view = qobject_cast<QAbstractItemView*>(h->parentWidget());
    const int margin = h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
    const QFontMetrics fm(h->font());
    for (int v = 0; v < h->count(); ++v) {
      const int logical = h->logicalIndex(v);
      if (h->isSectionHidden(logical) || h->sectionSize(logical) <= 0) continue;
      ColumnFact c;
      c.grid = (view ? view : static_cast<QWidget*>(h))->objectName();
      c.caption = h->model()->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
      if (c.caption.trimmed().isEmpty()) continue;
      c.width = h->sectionSize(logical);
      c.needed = CaptionWidth(fm, c.caption, false) + 2 * margin;
      c.shown = ShownWidth(h->viewport(), QRect(h->sectionViewportPosition(logical), 0, c.width, h->height()));
      c.scrolls = view && ScrollsSideways(view);
      out << c;
    }
  }
}

void GridColumns(QWidget* form, QList<ColumnFact>& out) {
  for (auto* g : form->findChildren<VelmGrid::TCustomGrid_ModifiedByVedavo*>()) {
    if (!g->isVisible() || g->FixedRows() <= 0) continue;
    auto* vedavo = qobject_cast<VelmGrid::TVedavoGrid*>(g);
    auto* strings = qobject_cast<VelmGrid::TStringGrid*>(g);
    if (!vedavo && !strings) continue;
    for (int col = 0; col < g->ColCount(); ++col) {
      const int width = g->GetColWidths(col);
      if (width <= 0) continue;
      ColumnFact c;
      c.grid = g->objectName();
      c.width = width;
      if (vedavo) {
        VelmGrid::TVedavoGridColumn* column = vedavo->Columns()->GetVisibleColumn(col);
        if (!column) continue;
        c.caption = column->HeaderCaption();
        VelmGrid::TCellAttributes* a = column->HeaderAttributes();
        const QFontMetrics fm(a->ResolvedFont().Font);
        c.needed = CaptionWidth(fm, c.caption, a->WordWrap()) + a->TextMargins()->Left() + a->TextMargins()->Right();
      } else {
        c.caption = strings->Cells(col, 0);
        // The cell's text starts two pixels in.
        c.needed = CaptionWidth(QFontMetrics(g->font()), c.caption, false) + 4;
      }
      if (c.caption.trimmed().isEmpty()) continue;
      const QRect cell = g->CellRect(col, 0);
      c.shown = cell.isEmpty() ? 0 : ShownWidth(g->viewport(), cell);
      c.scrolls = ScrollsSideways(g);
      out << c;
    }
  }
}

// "width needed shown scrolls grid|caption".
QString ColumnText(const ColumnFact& c) {
  return QStringLiteral("%1 %2 %3 %4 %5|%6")
      .arg(c.width)
      .arg(c.needed)
      .arg(c.shown)
      .arg(c.scrolls ? 1 : 0)
      .arg(c.grid.isEmpty() ? QStringLiteral("grid") : c.grid, c.caption.simplified())
      .left(255);
}

// The key the window's user presses: the window comes forward, the key goes to its focused
// control (the window itself when none), through the shortcuts first, as from the keyboard.
bool PressKey(QWidget* form, int key) {
  QWidget* placed = Placed(form);
  if (auto* sub = qobject_cast<QMdiSubWindow*>(placed); sub && sub->mdiArea()) sub->mdiArea()->setActiveSubWindow(sub);
  QWidget* top = placed->window();
  top->raise();
  top->activateWindow();
  if (QApplication::activeWindow() != top) QApplication::setActiveWindow(top);
  QWidget* target = QApplication::focusWidget();
  if (!target || (target != form && !form->isAncestorOf(target))) {
    target = form->focusWidget() && form->isAncestorOf(form->focusWidget()) ? form->focusWidget() : form;
    target->setFocus(Qt::OtherFocusReason);
  }
  const QPointer<QWidget> guard(target);
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QSpontaneKeyEvent::setSpontaneous(&press);
  if (!qt_sendShortcutOverrideEvent(target, press.timestamp(), key, Qt::NoModifier, QString(), false, 1))
    QApplication::sendEvent(target, &press);
  if (guard) {
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QSpontaneKeyEvent::setSpontaneous(&release);
    QApplication::sendEvent(guard, &release);
  }
  return true;
}

int KeyByName(const QString& name) {
  if (name.compare(QLatin1String("Escape"), Qt::CaseInsensitive) == 0) return Qt::Key_Escape;
  if (name.compare(QLatin1String("F1"), Qt::CaseInsensitive) == 0) return Qt::Key_F1;
  if (name.compare(QLatin1String("Enter"), Qt::CaseInsensitive) == 0) return Qt::Key_Return;
  return 0;
}

}  // namespace

bool UTCLayoutGet(const QString& name, const QString& p2, QString& answer) {
  if (name == QLatin1String("WorkArea")) {
    // The frame's client area on the screen; without a frame, the screen's work area.
    if (QMdiArea* frame = qtvcl::MdiFrame::Frame()) answer = RectText(ShownRect(frame->viewport()));
    else if (QScreen* s = QApplication::primaryScreen()) answer = RectText(s->availableGeometry());
    return true;
  }
  int index = 0;
  if (name == QLatin1String("WindowRect")) {
    // "x y w h sx sy sw sh child title nw nh": the window's rectangle, its shown part, whether it
    // is a child of the frame, the height of its title bar, and the size its form needs.
    QWidget* form = WindowOfParam(p2, index);
    answer.clear();
    if (!form) return true;
    QWidget* placed = Placed(form);
    const bool child = qobject_cast<QMdiSubWindow*>(placed) != nullptr;
    const QRect r = child ? GlobalRect(placed) : placed->frameGeometry();
    QRect shown = child ? ShownRect(placed) : r;
    if (!child)
      if (const QScreen* s = placed->screen()) shown &= s->availableGeometry();
    const int title = child ? placed->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, placed)
                            : placed->geometry().top() - r.top();
    // The size the window needs for its laid-out form (a form larger than its window is cut).
    const QSize need = form->minimumSizeHint().expandedTo(form->minimumSize()).expandedTo(form->size()) +
                       (r.size() - form->size());
    answer = RectText(r) + QLatin1Char(' ') + RectText(shown) +
             QStringLiteral(" %1 %2 %3 %4").arg(child ? 1 : 0).arg(title).arg(need.width()).arg(need.height());
    return true;
  }
  if (name == QLatin1String("WindowButton")) {
    QWidget* form = WindowOfParam(p2, index);
    const QList<QAbstractButton*> buttons = form ? ShownButtons(form) : QList<QAbstractButton*>();
    answer = index >= 0 && index < buttons.size() ? ButtonText(buttons[index], form) : QString();
    return true;
  }
  if (name == QLatin1String("WindowColumn")) {
    QWidget* form = WindowOfParam(p2, index);
    QList<ColumnFact> columns;
    if (form) {
      HeaderColumns(form, columns);
      GridColumns(form, columns);
    }
    answer = index >= 0 && index < columns.size() ? ColumnText(columns[index]) : QString();
    return true;
  }
  if (name == QLatin1String("Screenshot")) {
    // p2: the window's handle and a file name (letters, digits and '-'); the picture of what its
    // user sees (a child of the frame inside the main window) goes to VELM_UTC_SCREENS as a PNG.
    // "1" when written; nothing without that folder.
    const QStringList parts = p2.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString folder = qEnvironmentVariable("VELM_UTC_SCREENS");
    answer.clear();
    if (parts.size() != 2 || folder.isEmpty() ||
        !QRegularExpression(QStringLiteral("^[A-Za-z0-9-]{1,64}$")).match(parts[1]).hasMatch())
      return true;
    QWidget* form = UTCHandles::WindowOf(TUTCGenericWrapper::ToInteger(parts[0]));
    if (!form || !form->isVisible()) return true;
    const QPixmap picture = Placed(form)->window()->grab();
    if (picture.save(QDir(folder).filePath(parts[1] + QStringLiteral(".png")), "PNG")) answer = QStringLiteral("1");
    return true;
  }
  return false;
}

bool UTCLayoutCommand(const QString& name, const QString& p2, int& answer) {
  int index = 0;
  if (name == QLatin1String("PressKey")) {
    // p2: the window's handle and the key's name.
    const QStringList parts = p2.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QWidget* form = parts.size() == 2 ? UTCHandles::WindowOf(TUTCGenericWrapper::ToInteger(parts[0])) : nullptr;
    const int key = parts.size() == 2 ? KeyByName(parts[1]) : 0;
    answer = form && key && TUTCGenericWrapper::KosherWindow(form) && PressKey(form, key) ? 0 : -1;
    return true;
  }
  if (name == QLatin1String("PressWindowButton")) {
    // p2: the window's handle and the button's place among the ones WindowButton lists.
    QWidget* form = WindowOfParam(p2, index);
    const QList<QAbstractButton*> buttons = form ? ShownButtons(form) : QList<QAbstractButton*>();
    QAbstractButton* b = index >= 0 && index < buttons.size() ? buttons[index] : nullptr;
    answer = -1;
    if (b && b->isEnabled()) {
      b->setFocus();
      b->click();
      answer = 0;
    }
    return true;
  }
  return false;
}
