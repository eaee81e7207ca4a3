// A window opened as the program opens it the first time: its registered class invoked into the
// main window's frame with no stored placement. CutParts names what its first size cuts: a grid
// or list whose columns do not fit its width, a column caption its column cuts, a button or edit
// that reaches past the window.
#pragma once

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QStringList>
#include <QTabWidget>
#include <QWidget>

#include "ScreenPicture.h"
#include "common/VelmIni.h"
#include "core/WindowRegistry.h"
#include "qtvcl/IniFile.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridCellAttributes.h"
#include "grid/VedavoGridColumns.h"
#include "grid/VedavoModified_Grids.h"
#include "qtvcl/MdiFrame.h"

namespace firstopen {

// The main window's frame at the client size of the main window's first opening (1024 x 700 less
// its menu, tool and status bars).
class Frame {
 public:
  Frame() {
    area.resize(1024, 600);
    area.show();
    qtvcl::MdiFrame::SetFrame(&area);
  }
  ~Frame() {
    area.closeAllSubWindows();
    qtvcl::MdiFrame::SetFrame(nullptr);
  }
  // The window of that class, opened as its menu action opens it; nullptr when none opened.
  QMdiSubWindow* Open(const QString& windowClass) {
    QWidget* form = TWindowRegistry::Invoke(windowClass, nullptr);
    if (!form) return nullptr;
    screenpicture::Settle(300);
    return qobject_cast<QMdiSubWindow*>(form->parentWidget());
  }
  QMdiArea area;
};

inline QString nameOf(const QWidget* w) {
  if (!w->objectName().isEmpty()) return w->objectName();
  const QString cls = QString::fromLatin1(w->metaObject()->className());
  return w->parentWidget() ? cls + QStringLiteral(" in ") + nameOf(w->parentWidget()) : cls;
}

// The width every column of a grid of the program's grid base needs, its lines included.
inline int columnsWidth(const VelmGrid::TCustomGrid_ModifiedByVedavo* g) {
  int total = 0;
  for (int i = 0; i < g->ColCount(); ++i) total += g->GetColWidths(i) + g->GridLineWidth();
  return total - g->GridLineWidth();
}

// The captions of a grid's shown columns that their column cuts: one line wider than the column,
// or a word-wrapped caption with a word wider than the column or lines below the header row.
inline QStringList CutCaptions(VelmGrid::TVedavoGrid* g) {
  QStringList cut;
  for (int i = 0; i < g->Columns()->Count(); ++i) {
    VelmGrid::TVedavoGridColumn* c = g->Columns()->AllItems(i);
    if (!c->Visible() || c->HeaderCaption().isEmpty()) continue;
    VelmGrid::TCellAttributes* ha = c->HeaderAttributes();
    const int margins = ha->TextMargins()->Left() + ha->TextMargins()->Right();
    const QFontMetrics fm(ha->ResolvedFont().Font);
    bool whole = c->CalcHeaderCellWidth() <= c->Width();
    if (ha->WordWrap()) {
      whole = c->CalcHeaderCellHeight() <= g->HeaderRowHeight();
      for (const QString& word : c->HeaderCaption().split(QLatin1Char(' '), Qt::SkipEmptyParts))
        whole = whole && fm.horizontalAdvance(word) + margins <= c->Width();
    }
    if (!whole) cut << QStringLiteral("%1: caption \"%2\" cut by its column").arg(nameOf(g), c->HeaderCaption());
  }
  return cut;
}

// What the form's present size cuts, among the controls shown now. The grids named in `scrolling`
// may scroll sideways when the window is as wide as the frame lets it open.
inline QStringList CutParts(QWidget* form, const QStringList& scrolling = {}) {
  QStringList cut;
  const QRect inside = form->rect();
  bool frameWide = false;
  if (auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget()); sub && sub->mdiArea())
    frameWide = sub->width() >= sub->mdiArea()->viewport()->width() - 40;
  for (QWidget* w : form->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(form) || w->window() != form->window()) continue;
    if (auto* vg = qobject_cast<VelmGrid::TVedavoGrid*>(w)) cut << CutCaptions(vg);
    if (auto* g = qobject_cast<VelmGrid::TCustomGrid_ModifiedByVedavo*>(w)) {
      const int need = columnsWidth(g), have = g->viewport()->width();
      if (need > have && !(frameWide && scrolling.contains(g->objectName())))
        cut << QStringLiteral("%1: columns need %2 of %3 pixels").arg(nameOf(g)).arg(need).arg(have);
    } else if (auto* v = qobject_cast<QAbstractItemView*>(w)) {
      if (v->horizontalScrollBar()->maximum() > 0)
        cut << QStringLiteral("%1: columns scroll by %2 pixels").arg(nameOf(v)).arg(v->horizontalScrollBar()->maximum());
    }
    // The parts of a composite control (a spin box's edit and arrows) and a grid's in-cell
    // controls are measured by their control.
    bool part = w->parentWidget() && qobject_cast<QAbstractSpinBox*>(w->parentWidget());
    for (QWidget* p = w->parentWidget(); p && p != form && !part; p = p->parentWidget())
      part = qobject_cast<VelmGrid::TCustomGrid_ModifiedByVedavo*>(p) != nullptr;
    if (auto* b = qobject_cast<QPushButton*>(w); b && b->text() == QLatin1String("...")) part = true;  // a cell's button
    if (!part && (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w))) {
      const QRect r(w->mapTo(form, QPoint(0, 0)), w->size());
      if (!inside.contains(r)) cut << QStringLiteral("%1: cut by the window's edge").arg(nameOf(w));
      if (qobject_cast<QPushButton*>(w) && w->width() < w->minimumSizeHint().width())
        cut << QStringLiteral("%1: %2 of %3 pixels wide").arg(nameOf(w)).arg(w->width()).arg(w->minimumSizeHint().width());
    }
  }
  return cut;
}

// The sub-window's picture as the frame shows it: its title bar, borders and form.
inline QImage Picture(QMdiSubWindow* sub) { return sub->grab().toImage(); }

// Opened from its menu action with no placement stored, the window shows every page's columns
// and buttons whole (the grids named in `scrolling` may scroll when the window opens as wide as
// the frame); its first page's picture is compared with the stored one.
inline void ExpectWholeAtFirstOpen(const QString& windowClass, const QString& screensDir, const QString& picture,
                                   const QStringList& scrolling = {}) {
  qtvcl::IniFile(FullIniFileName()).EraseSection(windowClass);
  Frame frame;
  QMdiSubWindow* sub = frame.Open(windowClass);
  ASSERT_NE(sub, nullptr) << windowClass.toStdString();
  QWidget* form = sub->widget();
  EXPECT_TRUE(frame.area.rect().contains(sub->geometry())) << windowClass.toStdString() << " opens beyond the frame";
  const QStringList cut = CutParts(form, scrolling);
  EXPECT_TRUE(cut.isEmpty()) << windowClass.toStdString() << ": " << cut.join(QStringLiteral("; ")).toStdString();
  screenpicture::Compare(Picture(sub), screensDir, picture);
  for (QTabWidget* tabs : form->findChildren<QTabWidget*>()) {
    if (!tabs->isVisibleTo(form)) continue;
    const int shown = tabs->currentIndex();
    for (int i = 0; i < tabs->count(); ++i) {
      if (!tabs->isTabEnabled(i) || !tabs->isTabVisible(i)) continue;
      tabs->setCurrentIndex(i);
      screenpicture::Settle(100);
      const QStringList pageCut = CutParts(form, scrolling);
      EXPECT_TRUE(pageCut.isEmpty()) << windowClass.toStdString() << ", page " << tabs->tabText(i).toStdString() << ": "
                                     << pageCut.join(QStringLiteral("; ")).toStdString();
    }
    tabs->setCurrentIndex(shown);
  }
}

}  // namespace firstopen
