/*
 * Keeps the layout of the program's windows between runs in velmadmin.ini: placements, open tab
 * pages, and the widths, visibility and sorting of grid columns. Sections are normally named after
 * the class of the owning form or frame, and tab and grid keys after object names, so renaming
 * either loses what was stored. A placement read may be deferred by the MDI frame; applyPlacement
 * then sets the stored rectangle, or centres the window and has it fitted on its first show.
 * g_restoreLayout is shared state that redirects a placement to a second section. PrepareIniFile
 * must run before the first write.
 */
#include "VelmIni.h"

#include "Tools.h"
#include "DrawGrids.h"
#include "VedavoGrid.h"
#include "VedavoGridCellAttributes.h"
#include "VedavoGridColumns.h"
#include "VelmSortedGrid.h"
#include "qtvcl/IniFile.h"
#include "qtvcl/MdiFrame.h"
#include "qtvcl/ScreenMetrics.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QMainWindow>
#include <QScrollBar>
#include <QStyle>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QStandardPaths>
#include <QStringList>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeView>
#include <QHeaderView>
#include <QWidget>

#include <algorithm>
#include <functional>

namespace {
// Held in a function-local static, so it is constructed on first use and can be reached even while
// other files' globals are being initialised.
QString& programFolderOverride() {
  static QString folder;
  return folder;
}
// One-shot switch: while it is on, FormSection names a second section. SaveFormPlacementToSection
// turns it off, and so do the placement readers when a settings file exists, so it has to be set
// again for the next form.
bool g_restoreLayout = false;
// Tells a recorded empty version, which PrepareIniFileForNextRun treats as an old one, from no
// version recorded at all.
bool g_versionRecorded = false;
QString g_version;

QString withSlash(const QString& folder) { return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'); }

// Creates the folder with its missing parents. When it has no name or cannot be created the
// program folder stands in, so the result ends in a slash either way and file names can be
// appended directly.
QString ensureFolder(const QString& folder) {
  if (folder.isEmpty()) return GetProgramFolder();
  return QDir().mkpath(folder) ? withSlash(folder) : GetProgramFolder();
}

bool sameFile(const QString& a, const QString& b) {
  return QString::compare(QFileInfo(a).absoluteFilePath(), QFileInfo(b).absoluteFilePath(), Qt::CaseInsensitive) == 0;
}

// Moves from to to unless to exists; falls back to copy and delete.
void moveSettingsFile(const QString& from, const QString& to) {
  if (sameFile(from, to)) return;
  if (QFileInfo::exists(to) || !QFileInfo::exists(from)) return;
  if (QFile::rename(from, to)) return;
  // The source is removed only after the copy succeeded, so a failed move leaves the settings
  // where they were.
  if (QFile::copy(from, to)) QFile::remove(from);
}

// The window whose placement is kept: the sub-window around a form in the MDI frame.
QWidget* placedWindow(QWidget* form) {
  if (auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget())) return sub;
  return form;
}

// A frame: a panel designed by itself and placed on forms. Frame classes are named "TFrame...",
// "Tframe..." or "T...Frame".
bool isFrame(const QWidget* w) {
  QByteArray name(w->metaObject()->className());
  if (const int scope = name.lastIndexOf("::"); scope >= 0) name = name.mid(scope + 2);
  if (!name.startsWith('T')) return false;
  return name.startsWith("TFrame") || name.startsWith("Tframe") || name.endsWith("Frame");
}

// The component that owns a control: the nearest frame or form it lies on (a window, or the
// widget held by a sub-window).
QWidget* owningForm(QWidget* control) {
  // The search starts at the parent, so a frame passed in belongs to the form around it and not to
  // itself.
  for (QWidget* w = control->parentWidget(); w; w = w->parentWidget())
    if (w->isWindow() || qobject_cast<QMdiSubWindow*>(w->parentWidget()) || isFrame(w)) return w;
  return control->window();
}

QRect screenArea() {
  const QRect work = qtvcl::ScreenMetrics::WorkArea();
  return work.isValid() ? work : QRect(0, 0, 1024, 768);
}

// The area a window's rectangle is checked against, in the coordinates of that rectangle: the
// frame's client area for a child of the frame, the parent for an embedded widget, the screen's
// work area for a window of its own (an owned dialog may lie beyond its owner).
QRect referenceArea(QWidget* window) {
  if (auto* sub = qobject_cast<QMdiSubWindow*>(window); sub && sub->mdiArea()) return sub->mdiArea()->viewport()->rect();
  if (!window->isWindow() && window->parentWidget()) return window->parentWidget()->rect();
  return screenArea();
}

// The area a window is centred in: the main window (the frame, or the owner of a window of its
// own), else the screen's work area.
QRect centringArea(QWidget* window) {
  if (auto* sub = qobject_cast<QMdiSubWindow*>(window); sub && sub->mdiArea()) return sub->mdiArea()->viewport()->rect();
  if (!window->isWindow() && window->parentWidget()) return window->parentWidget()->rect();
  // The frame's window serves while it is visible; otherwise the window's owner is used. When the
  // main window itself is being placed, main equals window and the screen area applies.
  QWidget* main = qtvcl::MdiFrame::Frame() ? qtvcl::MdiFrame::Frame()->window() : nullptr;
  if (!main || !main->isVisible()) main = window->parentWidget() ? window->parentWidget()->window() : nullptr;
  if (main && main != window) return QRect(main->mapToGlobal(QPoint(0, 0)), main->size());
  return screenArea();
}

// The restored rectangle, which a minimized or maximized window keeps.
QRect normalRect(QWidget* w) {
  // A maximized window's geometry is the enlarged one. Saving that would lose the size the window
  // returns to, so the normal geometry is preferred and the current one is the fallback.
  if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
    const QRect r = qtvcl::MdiFrame::NormalGeometry(sub);
    return r.isValid() ? r : w->geometry();
  }
  if ((w->isMinimized() || w->isMaximized()) && w->normalGeometry().isValid()) return w->normalGeometry();
  return w->geometry();
}
}  // namespace

QString GetProgramFolder() {
  if (!programFolderOverride().isEmpty()) return withSlash(programFolderOverride());
  return withSlash(QCoreApplication::applicationDirPath());
}

void SetProgramFolder(const QString& folder) { programFolderOverride() = folder; }

QString GetRoamingAppDataFolder() {
  return ensureFolder(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

QString GetLocalAppDataFolder() {
  const QString local = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
  if (local.isEmpty()) return GetRoamingAppDataFolder();
  return ensureFolder(local);
}

QString GetVelmRoamingAppDataFolder() {
  return ensureFolder(GetRoamingAppDataFolder() + QStringLiteral("Vedavo/Velm Administrator/VelmHeron"));
}

QString FullIniFileName() { return GetVelmRoamingAppDataFolder() + QStringLiteral("velmadmin.ini"); }

QString OldFullIniFileName() { return GetProgramFolder() + QStringLiteral("velmadmin.ini"); }

// A file already in the user's folder wins and the old one stays untouched, so this has to run
// before anything writes a setting.
void PrepareIniFile() { moveSettingsFile(OldFullIniFileName(), FullIniFileName()); }

void OnVersionUpdate(const QString& version) {
  g_versionRecorded = true;
  g_version = version;
}

void PrepareIniFileForNextRun() {
  if (!g_versionRecorded) return;
  const QString v = g_version.trimmed();
  // An empty version, or one that compares below 2.5.29600, sends the file back beside the
  // program, where PrepareIniFile picks it up again. A setting written afterwards would create a
  // new file in the user's folder, and that one would then block the pick-up, so this belongs
  // after the last write.
  if (v.isEmpty() || CompareVersion(v, QStringLiteral("2.5.29600")) < 0) moveSettingsFile(FullIniFileName(), OldFullIniFileName());
  g_versionRecorded = false;
  g_version.clear();
}

QString SafeReadStringSetting(const QString& section, const QString& key) {
  return qtvcl::IniFile(FullIniFileName()).ReadString(section, key, QString());
}

int SafeReadIntegerSetting(const QString& section, const QString& key) {
  return qtvcl::IniFile(FullIniFileName()).ReadInteger(section, key, -1);
}

void SafeWriteStringSetting(const QString& section, const QString& key, const QString& value) {
  qtvcl::IniFile(FullIniFileName()).WriteString(section, key, value);
}

void SafeWriteIntegerSetting(const QString& section, const QString& key, int value) {
  qtvcl::IniFile(FullIniFileName()).WriteInteger(section, key, value);
}

void SetRestoreLayoutFlag(bool on) { g_restoreLayout = on; }

bool RestoreLayoutFlag() { return g_restoreLayout; }

// With the restore flag on, the section of a class TForm1 is TForm1_, which keeps a second
// placement apart from the usual one.
QString FormSection(const QWidget* form) {
  const QString name = QString::fromLatin1(form->metaObject()->className());
  return g_restoreLayout ? name + QLatin1Char('_') : name;
}

QString OwnerSection(QWidget* control) { return QString::fromLatin1(owningForm(control)->metaObject()->className()); }

void SaveFormPlacement(QWidget* form) { SaveFormPlacementToSection(form, FormSection(form)); }

void KeepFormPlacement(QWidget* form) noexcept {
  try {
    SaveFormPlacement(form);
  } catch (const std::exception&) {
    // A settings file that cannot be written keeps the placement of this session only.
  }
}

void SaveFormPlacementToSection(QWidget* form, const QString& section) {
  // The destructor turns the flag off even when a write throws, so a failed save does not redirect
  // the next form's placement.
  struct ClearFlag {
    ~ClearFlag() { g_restoreLayout = false; }
  } clearFlag;
  QWidget* w = placedWindow(form);
  const QRect r = normalRect(w);
  // 0 is normal, 1 minimized and 2 maximized, the codes applyPlacement reads back. Minimized is
  // tested first, so a window in both states is saved as 1.
  const int state = w->isMinimized() ? 1 : w->isMaximized() ? 2 : 0;
  qtvcl::IniFile ini(FullIniFileName());
  ini.WriteInteger(section, QStringLiteral("Left"), r.left());
  ini.WriteInteger(section, QStringLiteral("Top"), r.top());
  ini.WriteInteger(section, QStringLiteral("Width"), r.width());
  ini.WriteInteger(section, QStringLiteral("Height"), r.height());
  ini.WriteInteger(section, QStringLiteral("WindowState"), state);
}

void ReadFormPlacement(QWidget* form, bool positionOnly) { ReadFormPlacementFromSection(form, FormSection(form), positionOnly); }

void CenterOnMainWindow(QWidget* form) {
  QWidget* w = placedWindow(form);
  // A window not shown yet takes its laid-out size first, so its centre is where it will be.
  if (!w->isVisible() && !w->testAttribute(Qt::WA_Resized)) w->adjustSize();
  const QRect area = centringArea(w);
  QRect r = w->geometry();
  // In an area 1000 wide starting at 0, a window 1200 wide would get a left edge of -100 here; the
  // clamp that follows brings it back to 0.
  r.moveCenter(area.center());
  // A window larger than the area keeps its title bar and left edge inside it.
  r.moveTopLeft(QPoint(std::max(r.left(), area.left()), std::max(r.top(), area.top())));
  w->move(r.topLeft());
}

namespace {
// The width a one-line caption takes, or its longest word when it may wrap.
int captionWidth(const QFontMetrics& fm, const QString& caption, bool wraps) {
  int width = 0;
  for (const QString& line : caption.split(QLatin1Char('\n'))) {
    if (!wraps) width = std::max(width, fm.horizontalAdvance(line));
    else
      for (const QString& word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        width = std::max(width, fm.horizontalAdvance(word));
  }
  return width;
}

// How much wider than its client area a grid's columns are, once each is as wide as its caption.
int widenColumns(VelmGrid::TVedavoGrid* g) {
  int total = 0;
  for (int col = 0; col < g->ColCount(); ++col) {
    VelmGrid::TVedavoGridColumn* c = g->Columns()->GetVisibleColumn(col);
    if (!c) continue;
    VelmGrid::TCellAttributes* a = c->HeaderAttributes();
    if (g->HeaderRowCount() > 0 && !c->HeaderCaption().trimmed().isEmpty()) {
      const int need = captionWidth(QFontMetrics(a->ResolvedFont().Font), c->HeaderCaption(), a->WordWrap()) +
                       a->TextMargins()->Left() + a->TextMargins()->Right();
      // A limit of 0 or less means none. A column whose limit is below the needed width keeps its
      // width instead of growing part of the way.
      const int max = c->WidthConstraints()->MaxWidth();
      if (g->GetColWidths(col) < need && (max <= 0 || max >= need)) g->SetColWidths(col, need);
    }
    total += std::max(0, g->GetColWidths(col)) + g->GridLineWidth();
  }
  return total - g->viewport()->width();
}

int widenColumns(VelmGrid::TStringGrid* g) {
  int total = 0;
  for (int col = 0; col < g->ColCount(); ++col) {
    if (g->FixedRows() > 0) {
      const QString caption = g->Cells(col, 0);
      // The cell's text starts two pixels in.
      const int need = captionWidth(QFontMetrics(g->font()), caption, false) + 4;
      // A column of width 0 or less takes no room and is left that way, so its caption does not
      // bring it into view.
      if (!caption.trimmed().isEmpty() && g->GetColWidths(col) > 0 && g->GetColWidths(col) < need) g->SetColWidths(col, need);
    }
    total += std::max(0, g->GetColWidths(col)) + g->GridLineWidth();
  }
  return total - g->viewport()->width();
}

int widenColumns(QHeaderView* h) {
  const int margin = h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
  const QFontMetrics fm(h->font());
  for (int logical = 0; logical < h->count() && h->model(); ++logical) {
    // Sections in other resize modes, such as Stretch or Fixed, get their size from the header or
    // from code and not from the user, and are left alone.
    if (h->isSectionHidden(logical) || h->sectionResizeMode(logical) != QHeaderView::Interactive) continue;
    const QString caption = h->model()->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
    const int need = captionWidth(fm, caption, false) + 2 * margin;
    if (!caption.trimmed().isEmpty() && h->sectionSize(logical) < need) h->resizeSection(logical, need);
  }
  return h->length() - h->viewport()->width();
}

// A window that opens at its default size: every column of its grids as wide as its caption, the
// window wide enough to show them (as far as the area allows), and no larger than the area it opens
// in. Runs once the window's layout has placed its grids, when it is first shown.
void fitDefaultSize(QWidget* form, bool resize = true) {
  QWidget* w = placedWindow(form);
  // The worst single grid counts, not the sum: shortages of 40 and 120 pixels widen the window by
  // 120. Grids not visible at this moment, such as those on a closed tab page, are left out.
  int overflow = 0;
  for (auto* g : form->findChildren<VelmGrid::TVedavoGrid*>())
    if (g->isVisible()) overflow = std::max(overflow, widenColumns(g));
  for (auto* g : form->findChildren<VelmGrid::TStringGrid*>())
    if (g->isVisible()) overflow = std::max(overflow, widenColumns(g));
  for (auto* h : form->findChildren<QHeaderView*>())
    if (h->isVisible() && h->orientation() == Qt::Horizontal) overflow = std::max(overflow, widenColumns(h));
  // A window given another size before it showed keeps that size; its grids scroll. The main
  // window keeps its own default size: it is the area the others fit in.
  if (!resize || qobject_cast<QMainWindow*>(w)) return;
  const QRect area = referenceArea(w);
  QSize size = w->size();
  size.setWidth(size.width() + overflow);
  size = size.boundedTo(area.size());
  if (size != w->size()) w->resize(size);
  // Inside the area, title bar first.
  QRect r = w->geometry();
  // Right and bottom edges are pulled in first and the top left corner is clamped last, so the
  // corner wins if the two conflict.
  if (r.right() > area.right()) r.moveRight(area.right());
  if (r.bottom() > area.bottom()) r.moveBottom(area.bottom());
  r.moveTopLeft(QPoint(std::max(r.left(), area.left()), std::max(r.top(), area.top())));
  if (r.topLeft() != w->pos()) w->move(r.topLeft());
}

// Fits the window to its default size when it is first shown.
// A window given another size before it shows keeps that.
class TDefaultSizeFit : public QObject {
public:
  // The size is taken now, after placeAtDefault has centred the form, to be compared when it
  // shows. The form is the parent and so frees this object if it is never shown.
  explicit TDefaultSizeFit(QWidget* form) : QObject(form), m_placed(placedWindow(form)->size()) {
    form->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == parent() && e->type() == QEvent::Show) {
      auto* form = static_cast<QWidget*>(watched);
      form->removeEventFilter(this);
      // Equal sizes mean nobody resized the window in between, so it may be resized; otherwise the
      // columns are still widened but the window keeps its size.
      fitDefaultSize(form, placedWindow(form)->size() == m_placed);
      // Deletion waits for the event loop, as this object is still inside its own event handler.
      deleteLater();
    }
    return false;
  }

private:
  QSize m_placed;
};

// The window opens at its default size: placed in the middle, fitted once shown.
void placeAtDefault(QWidget* form) {
  CenterOnMainWindow(form);
  if (form->isVisible()) fitDefaultSize(form);
  else {
    // A fit still waiting from an earlier call is enough. The class has no Q_OBJECT, so
    // dynamic_cast finds it where qobject_cast could not.
    for (QObject* o : form->children())
      if (dynamic_cast<TDefaultSizeFit*>(o)) return;
    new TDefaultSizeFit(form);
  }
}
}  // namespace

namespace {
void applyPlacement(QWidget* form, const QString& section, bool positionOnly);

// Every child window of the frame keeps its placement through these functions.
const bool kFramePlacement = (qtvcl::MdiFrame::SetPlacementHooks([](QWidget* form) { ReadFormPlacement(form, false); },
                                                                 [](QWidget* form) { KeepFormPlacement(form); }),
                              true);
}

void ReadFormPlacementFromSection(QWidget* form, const QString& section, bool positionOnly) {
  // A form made for the frame is placed once it is wrapped in its sub-window.
  QPointer<QWidget> guard(form);
  // A true result means the frame has taken over the call for later. The section name is captured
  // by value, so it stays the one chosen now, and the guard skips a form deleted in the meantime.
  if (qtvcl::MdiFrame::DeferPlacement(form, [guard, section, positionOnly] {
        if (guard) applyPlacement(guard, section, positionOnly);
      })) {
    // The deferred call comes later, so the flag is turned off here to keep it from reaching the
    // next form. Without a settings file it stays on, as in applyPlacement.
    if (QFileInfo::exists(FullIniFileName())) g_restoreLayout = false;
    return;
  }
  applyPlacement(form, section, positionOnly);
}

namespace {
void applyPlacement(QWidget* form, const QString& section, bool positionOnly) {
  const QString file = FullIniFileName();
  if (!QFileInfo::exists(file)) {
    placeAtDefault(form);
    return;
  }
  QWidget* w = placedWindow(form);
  qtvcl::IniFile ini(file);
  const QRect current = w->geometry();
  // Missing entries default to the current geometry, so a form without a section normally passes
  // the range test below; its missing WindowState then leads to the default placement.
  const int left = ini.ReadInteger(section, QStringLiteral("Left"), current.left());
  const int top = ini.ReadInteger(section, QStringLiteral("Top"), current.top());
  int width = current.width(), height = current.height();
  if (!positionOnly) {
    width = ini.ReadInteger(section, QStringLiteral("Width"), width);
    height = ini.ReadInteger(section, QStringLiteral("Height"), height);
  }
  const QRect area = referenceArea(w);
  const int m = qtvcl::ScreenMetrics::MinimizedWindowHeight();
  const int x = left - area.left(), y = top - area.top();
  // At least m pixels of the window must lie inside the area in both directions. With an area 1920
  // wide, m of 30 and a window 400 wide, x may run from -370 to 1890; a position left over from a
  // larger screen is refused.
  const bool accepted = width >= qtvcl::ScreenMetrics::MinWindowWidth() &&
                        height >= qtvcl::ScreenMetrics::MinWindowHeight() && x + width >= m &&
                        x <= area.width() - m && y + height >= m && y <= area.height() - m;
  if (accepted) {
    // The geometry goes in before the state, so that a window opened minimized or maximized has
    // this rectangle to return to.
    w->setGeometry(left, top, width, height);
    const int state = ini.ReadInteger(section, QStringLiteral("WindowState"), -1);
    switch (state) {
      case 0:
        // Leaving the minimized or maximized state brings back the window's former rectangle, so
        // the stored one is set again.
        if (w->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)) {
          w->showNormal();
          w->setGeometry(left, top, width, height);
        }
        break;
      case 1:
        w->setWindowState(Qt::WindowMinimized);
        break;
      case 2:
        w->setWindowState(Qt::WindowMaximized);
        break;
      default:
        placeAtDefault(form);
        break;
    }
  } else {
    placeAtDefault(form);
  }
  g_restoreLayout = false;
}
}  // namespace

namespace {
// Depends on the control's object name: Pages gives Pages_ActivePage. Two controls of one name
// under owners of the same class share the entry.
QString pageKey(QWidget* control) { return control->objectName() + QStringLiteral("_ActivePage"); }
QString pageSection(QWidget* control) { return QString::fromLatin1(owningForm(control)->metaObject()->className()); }
}  // namespace

void SaveActivePageTab(QTabWidget* pages) { SafeWriteIntegerSetting(pageSection(pages), pageKey(pages), pages->currentIndex()); }

// Nothing stored reads as -1 and so opens the first page.
void ReadActivePageTab(QTabWidget* pages) {
  const int index = std::max(0, SafeReadIntegerSetting(pageSection(pages), pageKey(pages)));
  if (index < pages->count() && pages->isTabVisible(index) && pages->isTabEnabled(index)) pages->setCurrentIndex(index);
}

void SaveActivePageTab(QTabBar* tabs) { SafeWriteIntegerSetting(pageSection(tabs), pageKey(tabs), tabs->currentIndex()); }

void ReadActivePageTab(QTabBar* tabs) {
  const int index = std::max(0, SafeReadIntegerSetting(pageSection(tabs), pageKey(tabs)));
  if (index < tabs->count()) tabs->setCurrentIndex(index);
}

// ---- Tree-grid state

namespace {
using VelmGrid::TVedavoGrid;
using VelmGrid::TVedavoGridColumn;

QString gridSection(TVedavoGrid* grid) { return QString::fromLatin1(owningForm(grid)->metaObject()->className()); }
// Includes the owner's object name, so two frames of one class keep separate entries, such as
// LeftFrame.Grid_ColumnWidths and RightFrame.Grid_ColumnWidths. Sort entries use gridKey and are
// shared by them.
QString ownedGridKey(TVedavoGrid* grid, const QString& suffix) {
  return owningForm(grid)->objectName() + QLatin1Char('.') + grid->objectName() + suffix;
}
QString gridKey(TVedavoGrid* grid, const QString& suffix) { return grid->objectName() + suffix; }

// An item's place in the list is the column's index in AllItems, and the readers rely on the same
// index. Inserting a column in the middle therefore shifts stored values to the wrong neighbours.
QString joinColumns(TVedavoGrid* grid, const std::function<QString(TVedavoGridColumn*)>& item) {
  QStringList items;
  for (int i = 0; i < grid->Columns()->Count(); ++i) items << item(grid->Columns()->AllItems(i));
  return items.join(QLatin1Char(','));
}

QStringList readList(const QString& section, const QString& key) {
  const QString text = SafeReadStringSetting(section, key);
  // Splitting an empty text would give one empty item; callers expect an empty list when nothing
  // is stored.
  return text.isEmpty() ? QStringList() : text.split(QLatin1Char(','));
}

bool toInt(const QString& item, int& value) {
  bool ok = false;
  value = item.trimmed().toInt(&ok);
  return ok;
}

// Number (non-zero is true) or the words true and false in any case.
bool toBool(const QString& item, bool& value) {
  const QString t = item.trimmed();
  bool ok = false;
  const double d = t.toDouble(&ok);
  if (ok) {
    value = d != 0;
    return true;
  }
  // The comma stores the parsed value and then returns true for success, also when the word is
  // false.
  if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return value = true, true;
  if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return value = false, true;
  return false;
}

void writeSortPositions(TVedavoGrid* grid, const QString& suffix) {
  SafeWriteStringSetting(gridSection(grid), gridKey(grid, suffix),
                         joinColumns(grid, [](TVedavoGridColumn* c) { return QString::number(c->SortOrder); }));
}
}  // namespace

void SaveGridColumnWidths(TVedavoGrid* grid) {
  SafeWriteStringSetting(gridSection(grid), ownedGridKey(grid, QStringLiteral("_ColumnWidths")),
                         joinColumns(grid, [](TVedavoGridColumn* c) { return QString::number(c->Width()); }));
}

void ReadGridColumnWidths(TVedavoGrid* grid) {
  const QStringList items = readList(gridSection(grid), ownedGridKey(grid, QStringLiteral("_ColumnWidths")));
  const int n = qMin(int(items.size()), grid->Columns()->Count());
  for (int i = 0; i < n; ++i) {
    int w = 0;
    // Stops at the first bad item: from 120,x,80 the first column gets 120 and the others keep
    // what they have.
    if (!toInt(items[i], w)) break;
    grid->Columns()->AllItems(i)->SetWidth(w);
  }
}

void SaveGridColumnVisibility(TVedavoGrid* grid) {
  SafeWriteStringSetting(gridSection(grid), ownedGridKey(grid, QStringLiteral("_ColumnVisibility")),
                         joinColumns(grid, [](TVedavoGridColumn* c) { return c->Visible() ? QStringLiteral("-1") : QStringLiteral("0"); }));
}

void ReadGridColumnVisibility(TVedavoGrid* grid) {
  const QStringList items = readList(gridSection(grid), ownedGridKey(grid, QStringLiteral("_ColumnVisibility")));
  const int n = qMin(int(items.size()), grid->Columns()->Count());
  for (int i = 0; i < n; ++i) {
    bool visible = true;
    // A damaged item shows the column, and the loop goes on with the next one, unlike the width
    // reader.
    if (!toBool(items[i], visible)) visible = true;
    grid->Columns()->AllItems(i)->SetVisible(visible);
  }
}

void SaveGridSortSeq(TVedavoGrid* grid) { writeSortPositions(grid, QStringLiteral("_ColumnSortSequence")); }

// Sets the sort positions without sorting; ReadGridState is the one that calls Sort.
void ReadGridSortSeq(TVedavoGrid* grid) {
  const QStringList items = readList(gridSection(grid), gridKey(grid, QStringLiteral("_ColumnSortSequence")));
  const int n = qMin(int(items.size()), grid->Columns()->Count());
  for (int i = 0; i < n; ++i) {
    int order = 0;
    if (!toInt(items[i], order)) break;
    grid->Columns()->AllItems(i)->SortOrder = order;
  }
}

void SaveGridState(TVedavoGrid* grid) {
  writeSortPositions(grid, QStringLiteral("_ColumnSort"));
  SafeWriteStringSetting(gridSection(grid), gridKey(grid, QStringLiteral("_ColumnSortParams")),
                         joinColumns(grid, [](TVedavoGridColumn* c) {
                           // Two flags in one number: tens for case sensitive, units for
                           // descending, so 11 is both and 10 is case sensitive ascending.
                           return QString::number((c->SortCaseSensitive ? 10 : 0) + (c->SortDescending ? 1 : 0));
                         }));
  SaveGridColumnWidths(grid);
}

void ReadGridState(TVedavoGrid* grid) {
  ReadGridColumnWidths(grid);
  const QString section = gridSection(grid);
  const QStringList sort = readList(section, gridKey(grid, QStringLiteral("_ColumnSort")));
  const QStringList params = readList(section, gridKey(grid, QStringLiteral("_ColumnSortParams")));
  if (sort.isEmpty() && params.isEmpty()) return;
  for (int i = 0; i < grid->Columns()->Count(); ++i) {
    TVedavoGridColumn* c = grid->Columns()->AllItems(i);
    if (i < sort.size()) {
      int order = -1;
      c->SortOrder = toInt(sort[i], order) ? order : -1;
    }
    if (i < params.size()) {
      int p = 0;
      if (!toInt(params[i], p)) p = 0;
      c->SortCaseSensitive = p / 10 != 0;
      c->SortDescending = p % 10 != 0;
    }
  }
  // Sorted once, after positions and directions have been restored for the columns.
  grid->Sort();
}

namespace {
QString treeWidthsKey(QTreeView* view) {
  return owningForm(view)->objectName() + QLatin1Char('.') + view->objectName() + QStringLiteral("_ColumnWidths");
}
}  // namespace

void SaveTreeColumnWidths(QTreeView* view) {
  QStringList items;
  for (int c = 0; c < view->header()->count(); ++c) items << QString::number(view->columnWidth(c));
  SafeWriteStringSetting(OwnerSection(view), treeWidthsKey(view), items.join(QLatin1Char(',')));
}

void ReadTreeColumnWidths(QTreeView* view) {
  const QStringList items = readList(OwnerSection(view), treeWidthsKey(view));
  const int n = qMin(int(items.size()), view->header()->count());
  for (int c = 0; c < n; ++c) {
    int w = 0;
    // A hidden column is saved as width 0; values outside 1 to 4000 are skipped here, so it keeps
    // its own width. A bad item costs just its own column.
    if (toInt(items[c], w) && w > 0 && w <= 4000) view->setColumnWidth(c, w);
  }
}

// ---- Typed string grid state

namespace {
using VelmGrid::TKGridColumn;
using VelmGrid::TVelmStringGrid;

QString velmSection(TVelmStringGrid* grid) { return QString::fromLatin1(owningForm(grid)->metaObject()->className()); }
QString velmKey(TVelmStringGrid* grid, const QString& suffix) { return grid->objectName() + suffix; }

QString joinVelmColumns(TVelmStringGrid* grid, const std::function<QString(TKGridColumn*)>& item) {
  QStringList items;
  for (int i = 0; i < grid->Columns()->Count(); ++i) items << item(grid->Columns()->Items(i));
  return items.join(QLatin1Char(','));
}
}  // namespace

void SaveGridColumnWidths(TVelmStringGrid* grid) {
  SafeWriteStringSetting(velmSection(grid), velmKey(grid, QStringLiteral("_ColumnWidths")),
                         joinVelmColumns(grid, [](TKGridColumn* c) { return QString::number(c->Width()); }));
}

void ReadGridColumnWidths(TVelmStringGrid* grid) {
  const QStringList items = readList(velmSection(grid), velmKey(grid, QStringLiteral("_ColumnWidths")));
  TKGridColumn* fake = grid->FakeColumn();
  for (int i = 0; i < grid->Columns()->Count(); ++i) {
    TKGridColumn* c = grid->Columns()->Items(i);
    // Skipped but still counted by i, which matches its place in the stored list.
    if (c == fake) continue;
    int w = 0;
    if (i >= items.size() || !toInt(items[i], w)) break;
    c->SetWidth(w);
  }
}

void SaveVelmGridSortSeq(TVelmStringGrid* grid) {
  // Stores column indexes in order of sorting, where the tree grid stores a position per column:
  // sorting by column 3 and then 0 gives 3,0.
  QStringList items;
  for (int i = 0; i < grid->SortedColumns().Count(); ++i)
    items << QString::number(grid->Columns()->IndexOf(grid->SortedColumns()[i]));
  SafeWriteStringSetting(velmSection(grid), velmKey(grid, QStringLiteral("_ColumnSortSequence")), items.join(QLatin1Char(',')));
}

void ReadVelmGridSortSeq(TVelmStringGrid* grid) {
  const QStringList items = readList(velmSection(grid), velmKey(grid, QStringLiteral("_ColumnSortSequence")));
  if (items.isEmpty()) return;
  VelmGrid::TKGridColumnList& list = grid->SortedColumnsRef();
  list.Clear();
  for (const QString& item : items) {
    int index = 0;
    if (!toInt(item, index) || index < 0) break;
    // An index past the last column, left from a wider grid, is passed over; an unreadable or
    // negative item ends the list.
    if (index >= grid->Columns()->Count()) continue;
    list.Append(grid->Columns()->Items(index));
  }
}

void SaveVelmGridState(TVelmStringGrid* grid) {
  SafeWriteStringSetting(velmSection(grid), velmKey(grid, QStringLiteral("_ColumnSort")),
                         joinVelmColumns(grid, [](TKGridColumn* c) { return QString::number(static_cast<int>(c->SortOrder())); }));
  SaveGridColumnWidths(grid);
  SaveVelmGridSortSeq(grid);
}

void ReadVelmGridState(TVelmStringGrid* grid) {
  ReadGridColumnWidths(grid);
  const QStringList sort = readList(velmSection(grid), velmKey(grid, QStringLiteral("_ColumnSort")));
  if (sort.isEmpty()) return;
  const bool autoSort = grid->AutoSort();
  // Automatic sorting is off while orders and sequence are half restored; the former setting comes
  // back at the end.
  grid->SetAutoSort(false);
  TKGridColumn* fake = grid->FakeColumn();
  for (int i = 0; i < grid->Columns()->Count(); ++i) {
    TKGridColumn* c = grid->Columns()->Items(i);
    if (c == fake) continue;
    int order = 0;
    if (i >= sort.size() || !toInt(sort[i], order)) break;
    if (order < 0 || order > 2) break;
    c->SetSortOrder(static_cast<VelmGrid::TColumnSorting>(order));
  }
  // Read last, so the stored sequence replaces whatever list the calls to SetSortOrder have left.
  ReadVelmGridSortSeq(grid);
  grid->SetAutoSort(autoSort);
}
