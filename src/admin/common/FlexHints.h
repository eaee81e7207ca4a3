// Hint windows of our own instead of the automatic tool tips: shown at a chosen place until the
// user does something that closes them. While any is shown, a process-wide queue watches the
// application's events and closes the automatic ones when a closing event arrives. No timers.
#pragma once

#include "AdminKitExport.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

enum class THAlign : quint8 { halLeft, halCenter, halRight };
enum class TVAlign : quint8 { valTop, valMiddle, valBottom };
enum class THintHideMode : quint8 { hhmAuto, hhmManual };
enum THintResistMode : quint8 {
  hrmLeave = 1 << 0,
  hrmKeyPress = 1 << 1,
  hrmKeyDown = 1 << 2,
  hrmClickIn = 1 << 3,
  hrmClickOut = 1 << 4,
  hrmDblClickIn = 1 << 5,
  hrmDblClickOut = 1 << 6,
};
using THintResistModes = quint8;

// What an application event means to a hint.
enum class THintMsg : quint8 {
  KeyDown,        // a key went down (no character)
  KeyChar,        // a key went down and typed a character
  KeyUp,
  ButtonDown,     // client area
  ButtonDblClick,
  ButtonUp,
  NcButtonDown,   // frame or title bar
  NcButtonDblClick,
  NcButtonUp,
  MouseMove,
  NcMouseMove,
  Activate,       // activation, deactivation, commands
  Other,
};

class VELM_ADMINKIT_EXPORT TFlexibleHintWindow : public QWidget {
  Q_OBJECT
 public:
  static TFlexibleHintWindow* CreateNormal(QWidget* parent = nullptr);
  static TFlexibleHintWindow* CreatePersistent(QWidget* parent = nullptr);
  ~TFlexibleHintWindow() override;

  bool Displaying() const { return FDisplaying; }
  void SetDisplaying(bool on);
  bool Persistent() const { return FPersistent; }
  QString Hint;
  bool WordBreak = true;
  THAlign HAlign = THAlign::halLeft;
  TVAlign VAlign = TVAlign::valTop;
  QRect PreferredRect;  // screen rectangle; empty by default
  QPoint Margins{1, 0};
  QColor BorderColor;  // invalid: the platform's own frame
  THintHideMode HintHideMode = THintHideMode::hhmAuto;
  THintResistModes Resist = hrmLeave;
  bool ForceTopmost = true;
  const void* Link = nullptr;
  QColor Background{0xFF, 0xFF, 0xE1};
  QColor TextColor{Qt::black};

  std::function<void(TFlexibleHintWindow*, bool&)> OnFlexHintCanActivate;
  std::function<void(TFlexibleHintWindow*)> OnFlexHintActivate;
  std::function<void(TFlexibleHintWindow*, bool&)> OnFlexHintCanCancel;
  std::function<void(TFlexibleHintWindow*)> OnFlexHintCancel;

  virtual void ActivateHint(QRect r, const QString& text);
  virtual QRect CalcHintRect(int maxWidth, const QString& text);
  void CancelHint();
  virtual bool IsHintMsg(THintMsg msg, const QPoint& cursorPos) const;
  bool IsHintMsg(THintMsg msg) const;
  void DrawHint();

 protected:
  explicit TFlexibleHintWindow(QWidget* parent, bool persistent);
  virtual void SetupDefaults();
  QRect DoDrawText(QPainter* p, QRect r, bool measure, bool noMargins);
  void paintEvent(QPaintEvent* e) override;

 private:
  bool FDisplaying = false;
  bool FPersistent = false;
  bool FResistForCancel = false;
  bool FDestroying = false;
  int FVAlignPadding = 0;
};

// A hint window in the system's tool-tip colours.
class VELM_ADMINKIT_EXPORT TStdHintWindow : public TFlexibleHintWindow {
  Q_OBJECT
 public:
  static TStdHintWindow* CreateNormal(QWidget* parent = nullptr);
  static TStdHintWindow* CreatePersistent(QWidget* parent = nullptr);

 protected:
  TStdHintWindow(QWidget* parent, bool persistent);
  void SetupDefaults() override;
};

class VELM_ADMINKIT_EXPORT THintMessageQueue : public QObject {
  Q_OBJECT
 public:
  void RegisterHintHook(TFlexibleHintWindow* w);
  void UnregisterHintHook(TFlexibleHintWindow* w);
  void HideAutoHints();
  void HideAllHints();
  // Frees every window still registered that has no owner (at program end).
  void FreeAllHints();
  int SearchByLink(const void* link, bool manualToo) const;
  int Count() const { return static_cast<int>(FWndList.size()); }
  TFlexibleHintWindow* HintWnd(int i) const { return FWndList.at(static_cast<size_t>(i)); }
  bool HookInstalled() const { return FHooked; }
  // Feeds one event to the registered automatic windows (what the hook does).
  void Dispatch(THintMsg msg);
  static THintMsg Classify(const QEvent* e);

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  std::vector<TFlexibleHintWindow*> FWndList;
  bool FHooked = false;
};

VELM_ADMINKIT_EXPORT THintMessageQueue* HintMessageQueue();
VELM_ADMINKIT_EXPORT TFlexibleHintWindow* GetHint(const void* link, bool manualToo);
VELM_ADMINKIT_EXPORT bool HintPresents(const void* link, bool manualToo);
VELM_ADMINKIT_EXPORT void HideHint(const void* link, bool manualToo);
VELM_ADMINKIT_EXPORT QRect MarginRect(const QRect& r, int dx, int dy);
VELM_ADMINKIT_EXPORT void OffsetRectPt(QRect& r, const QPoint& p);
