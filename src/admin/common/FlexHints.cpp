#include "FlexHints.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QScreen>

#include <algorithm>

// ---- Window

TFlexibleHintWindow::TFlexibleHintWindow(QWidget* parent, bool persistent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint), FPersistent(persistent) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
}

TFlexibleHintWindow* TFlexibleHintWindow::CreateNormal(QWidget* parent) {
  auto* w = new TFlexibleHintWindow(parent, false);
  w->SetupDefaults();
  return w;
}

TFlexibleHintWindow* TFlexibleHintWindow::CreatePersistent(QWidget* parent) {
  auto* w = new TFlexibleHintWindow(parent, true);
  w->SetupDefaults();
  return w;
}

TFlexibleHintWindow::~TFlexibleHintWindow() {
  FDestroying = true;
  if (FDisplaying) CancelHint();
}

void TFlexibleHintWindow::SetupDefaults() {
  Hint.clear();
  WordBreak = true;
  HAlign = THAlign::halLeft;
  VAlign = TVAlign::valTop;
  PreferredRect = QRect();
  Margins = QPoint(1, 0);
  BorderColor = QColor();
  HintHideMode = THintHideMode::hhmAuto;
  Resist = hrmLeave;
  ForceTopmost = true;
  Link = nullptr;
  setWindowFlag(Qt::WindowStaysOnTopHint, ForceTopmost);
}

void TFlexibleHintWindow::SetDisplaying(bool on) {
  if (!on) {
    CancelHint();
    return;
  }
  if (!FDisplaying) {
    FResistForCancel = true;
    HintMessageQueue()->HideAutoHints();
    FResistForCancel = false;
  }
  DrawHint();
}

QRect TFlexibleHintWindow::DoDrawText(QPainter* p, QRect r, bool measure, bool noMargins) {
  if (measure) r.setRight(r.right() - 2);
  if (!noMargins) r.adjust(Margins.x(), Margins.y(), -Margins.x(), -Margins.y());
  r.translate(0, -1);
  if (!measure && VAlign != TVAlign::valTop) {
    const int padding = r.height() - FVAlignPadding;
    if (padding > 0) r.translate(0, VAlign == TVAlign::valMiddle ? padding / 2 : padding);
  }
  int flags = HAlign == THAlign::halLeft ? Qt::AlignLeft : HAlign == THAlign::halCenter ? Qt::AlignHCenter : Qt::AlignRight;
  flags |= Qt::AlignTop;
  if (WordBreak) flags |= Qt::TextWordWrap;
  if (measure) {
    QRect out = fontMetrics().boundingRect(QRect(r.left(), r.top(), std::max(1, r.width()), 100000), flags, Hint);
    out.moveTopLeft(r.topLeft());
    FVAlignPadding = out.height();
    out.setBottom(out.bottom() - 1);
    return out;
  }
  if (p) p->drawText(r, flags, Hint);
  return r;
}

QRect TFlexibleHintWindow::CalcHintRect(int maxWidth, const QString& text) {
  Hint = text;
  QRect r(0, 0, maxWidth, 0);
  r.moveTopLeft(PreferredRect.topLeft());
  QRect m = DoDrawText(nullptr, r, true, true);
  m.adjust(0, 0, 2 * Margins.x(), 2 * Margins.y());
  m.translate(-1, 0);
  m.setBottom(m.bottom() - 1);
  m.setRight(m.right() + 3);
  return m;
}

void TFlexibleHintWindow::DrawHint() {
  QRect r;
  // A rectangle without width or without height is empty: the text's own extent fills it in, a
  // positive side of it still stands.
  if (PreferredRect.isEmpty()) {
    const QScreen* s = QGuiApplication::primaryScreen();
    r = CalcHintRect(s ? s->availableGeometry().width() : 1024, Hint);
    if (PreferredRect.width() > 0) {
      r.setLeft(PreferredRect.left());
      r.setRight(PreferredRect.right());
    }
    if (PreferredRect.height() > 0) {
      r.setTop(PreferredRect.top());
      r.setBottom(PreferredRect.bottom());
    }
  } else {
    r = PreferredRect;
  }
  const QRect t = DoDrawText(nullptr, QRect(0, 0, r.width(), r.height()), true, false);
  r.setRight(std::max(r.left() + Margins.x() + t.right() + 2, r.right()));
  r.setBottom(std::max(r.top() + Margins.y() + t.bottom() + 4, r.bottom()));
  r.translate(0, 1);
  ActivateHint(r, Hint);
}

void TFlexibleHintWindow::ActivateHint(QRect r, const QString& text) {
  bool allow = true;
  if (OnFlexHintCanActivate) OnFlexHintCanActivate(this, allow);
  if (!allow) return;
  Hint = text;
  r.setBottom(r.bottom() - 4);
  // Top-most as set when the window comes up.
  if (!isVisible() && windowFlags().testFlag(Qt::WindowStaysOnTopHint) != ForceTopmost)
    setWindowFlag(Qt::WindowStaysOnTopHint, ForceTopmost);
  setGeometry(r);
  show();
  update();
  if (!FDisplaying) HintMessageQueue()->RegisterHintHook(this);
  FDisplaying = true;
  if (OnFlexHintActivate) OnFlexHintActivate(this);
}

void TFlexibleHintWindow::CancelHint() {
  if (!FDestroying) {
    if (FResistForCancel) return;
    bool allow = true;
    if (OnFlexHintCanCancel) OnFlexHintCanCancel(this, allow);
    if (!allow) return;
  }
  HintMessageQueue()->UnregisterHintHook(this);
  hide();
  FDisplaying = false;
  if (OnFlexHintCancel) OnFlexHintCancel(this);
  if (!FPersistent && !FDestroying) deleteLater();
}

bool TFlexibleHintWindow::IsHintMsg(THintMsg msg) const { return IsHintMsg(msg, QCursor::pos()); }

bool TFlexibleHintWindow::IsHintMsg(THintMsg msg, const QPoint& cursorPos) const {
  bool result = msg == THintMsg::KeyDown || msg == THintMsg::KeyChar || msg == THintMsg::KeyUp ||
                msg == THintMsg::Activate || msg == THintMsg::ButtonDown || msg == THintMsg::ButtonDblClick ||
                msg == THintMsg::ButtonUp || msg == THintMsg::NcMouseMove;
  const bool inside = geometry().contains(cursorPos);
  if (!(Resist & hrmLeave) && !inside) result = true;
  if (msg == THintMsg::NcButtonDown || msg == THintMsg::NcButtonDblClick) result = true;
  switch (msg) {
    case THintMsg::NcMouseMove:
    case THintMsg::NcButtonUp:
    case THintMsg::ButtonUp:
    case THintMsg::KeyUp: return false;
    default: break;
  }
  if (msg == THintMsg::KeyChar && (Resist & hrmKeyPress) && (Resist & hrmKeyDown)) return false;
  if (msg == THintMsg::KeyDown && (Resist & hrmKeyDown)) return false;
  const bool down = msg == THintMsg::ButtonDown || msg == THintMsg::NcButtonDown;
  const bool dbl = msg == THintMsg::ButtonDblClick || msg == THintMsg::NcButtonDblClick;
  if (down && (((Resist & hrmClickIn) && inside) || ((Resist & hrmClickOut) && !inside))) return false;
  if (dbl && (((Resist & hrmDblClickIn) && inside) || ((Resist & hrmDblClickOut) && !inside))) return false;
  return result;
}

void TFlexibleHintWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Background);
  if (BorderColor.isValid()) {
    p.setPen(BorderColor);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  } else {
    // The frame of the platform's tool tips.
    QStyleOptionFrame frame;
    frame.initFrom(this);
    frame.palette.setColor(QPalette::ToolTipBase, Background);
    frame.palette.setColor(QPalette::Window, Background);
    style()->drawPrimitive(QStyle::PE_PanelTipLabel, &frame, &p, this);
  }
  p.setPen(TextColor);
  p.setFont(font());
  DoDrawText(&p, rect(), false, false);
}

TStdHintWindow::TStdHintWindow(QWidget* parent, bool persistent) : TFlexibleHintWindow(parent, persistent) {}

TStdHintWindow* TStdHintWindow::CreateNormal(QWidget* parent) {
  auto* w = new TStdHintWindow(parent, false);
  w->SetupDefaults();
  return w;
}

TStdHintWindow* TStdHintWindow::CreatePersistent(QWidget* parent) {
  auto* w = new TStdHintWindow(parent, true);
  w->SetupDefaults();
  return w;
}

void TStdHintWindow::SetupDefaults() {
  TFlexibleHintWindow::SetupDefaults();
  const QPalette pal = QApplication::palette();
  Background = pal.color(QPalette::ToolTipBase);
  TextColor = pal.color(QPalette::ToolTipText);
}

// ---- Queue

THintMessageQueue* HintMessageQueue() {
  static QPointer<THintMessageQueue> queue;
  if (!queue) {
    queue = new THintMessageQueue();
    // Freed with the application, together with the windows still registered.
    if (QCoreApplication::instance()) {
      queue->setParent(QCoreApplication::instance());
      // At program end the windows still shown go: those of no owner here, the others with
      // their owners.
      QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, queue, [] {
        if (queue) queue->FreeAllHints();
      });
      QObject::connect(QCoreApplication::instance(), &QObject::destroyed, queue, [] {
        if (queue) queue->HideAllHints();
      });
    }
  }
  return queue;
}

void THintMessageQueue::RegisterHintHook(TFlexibleHintWindow* w) {
  if (std::find(FWndList.begin(), FWndList.end(), w) != FWndList.end()) return;
  FWndList.push_back(w);
  if (!FHooked && QCoreApplication::instance()) {
    QCoreApplication::instance()->installEventFilter(this);
    FHooked = true;
  }
}

void THintMessageQueue::UnregisterHintHook(TFlexibleHintWindow* w) {
  FWndList.erase(std::remove(FWndList.begin(), FWndList.end(), w), FWndList.end());
  if (FWndList.empty() && FHooked) {
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
    FHooked = false;
  }
}

void THintMessageQueue::HideAutoHints() {
  std::vector<QPointer<TFlexibleHintWindow>> snap(FWndList.begin(), FWndList.end());
  for (auto& w : snap)
    if (w && w->HintHideMode == THintHideMode::hhmAuto) w->CancelHint();
}

void THintMessageQueue::HideAllHints() {
  std::vector<QPointer<TFlexibleHintWindow>> snap(FWndList.begin(), FWndList.end());
  for (auto& w : snap)
    if (w) w->CancelHint();
}

void THintMessageQueue::FreeAllHints() {
  std::vector<QPointer<TFlexibleHintWindow>> snap(FWndList.begin(), FWndList.end());
  for (auto& w : snap)
    if (w && !w->parent()) delete w.data();
}

int THintMessageQueue::SearchByLink(const void* link, bool manualToo) const {
  for (size_t i = 0; i < FWndList.size(); ++i) {
    const TFlexibleHintWindow* w = FWndList[i];
    if (w->Link == link && (manualToo || w->HintHideMode == THintHideMode::hhmAuto)) return static_cast<int>(i);
  }
  return -1;
}

void THintMessageQueue::Dispatch(THintMsg msg) {
  if (msg == THintMsg::Other) return;
  std::vector<QPointer<TFlexibleHintWindow>> snap(FWndList.begin(), FWndList.end());
  for (auto& w : snap)
    if (w && w->HintHideMode == THintHideMode::hhmAuto && w->IsHintMsg(msg)) w->CancelHint();
}

THintMsg THintMessageQueue::Classify(const QEvent* e) {
  switch (e->type()) {
    case QEvent::KeyPress: return static_cast<const QKeyEvent*>(e)->text().isEmpty() ? THintMsg::KeyDown : THintMsg::KeyChar;
    case QEvent::KeyRelease: return THintMsg::KeyUp;
    case QEvent::MouseButtonPress: return THintMsg::ButtonDown;
    case QEvent::MouseButtonDblClick: return THintMsg::ButtonDblClick;
    case QEvent::MouseButtonRelease: return THintMsg::ButtonUp;
    case QEvent::NonClientAreaMouseButtonPress: return THintMsg::NcButtonDown;
    case QEvent::NonClientAreaMouseButtonDblClick: return THintMsg::NcButtonDblClick;
    case QEvent::NonClientAreaMouseButtonRelease: return THintMsg::NcButtonUp;
    case QEvent::MouseMove: return THintMsg::MouseMove;
    case QEvent::NonClientAreaMouseMove: return THintMsg::NcMouseMove;
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::ApplicationDeactivate: return THintMsg::Activate;
    default: return THintMsg::Other;
  }
}

bool THintMessageQueue::eventFilter(QObject* watched, QEvent* e) {
  // Each input event reaches the filter once per receiving object; take it at widgets only.
  if (watched->isWidgetType() || e->type() == QEvent::ApplicationDeactivate) Dispatch(Classify(e));
  return false;
}

TFlexibleHintWindow* GetHint(const void* link, bool manualToo) {
  const int i = HintMessageQueue()->SearchByLink(link, manualToo);
  return i < 0 ? nullptr : HintMessageQueue()->HintWnd(i);
}

bool HintPresents(const void* link, bool manualToo) { return GetHint(link, manualToo) != nullptr; }

void HideHint(const void* link, bool manualToo) {
  if (TFlexibleHintWindow* w = GetHint(link, manualToo)) w->CancelHint();
}

QRect MarginRect(const QRect& r, int dx, int dy) { return r.adjusted(-dx, -dy, dx, dy); }

void OffsetRectPt(QRect& r, const QPoint& p) { r.translate(p); }
