// The Apply / Close-or-Cancel / Help panel at the bottom of editing windows that apply changes
// without closing. The window reports whether its data changed, whether it has conflicts and
// whether the administrator may edit; the panel sets the buttons from those three facts.
#pragma once

#include "AdminKitExport.h"

#include <QWidget>

#include <functional>

class QFrame;
class QPushButton;

namespace VelmGrid {

class VELM_ADMINKIT_EXPORT TDialogPanel : public QWidget {
  Q_OBJECT
 public:
  using NotifyEvent = std::function<void(QObject* sender)>;

  explicit TDialogPanel(QWidget* parent = nullptr);

  bool CanApply() const { return FChanged && FHasEditRights && !FHasConflicts; }
  bool DataChanged() const { return FChanged; }
  void SetDataChanged(bool value);
  bool HasConflicts() const { return FHasConflicts; }
  void SetHasConflicts(bool value);
  bool HasEditRights() const { return FHasEditRights; }
  void SetHasEditRights(bool value);

  int Spacing() const { return FSpacing; }
  void SetSpacing(int value);
  int ButtonWidth() const;
  void SetButtonWidth(int value);
  int ButtonHeight() const;
  void SetButtonHeight(int value);
  bool SplitLine() const { return FSplitLine; }
  void SetSplitLine(bool on);

  // The Apply button's click handler. Unset, a click checks CanApply and refreshes the buttons.
  const NotifyEvent& OnApply() const { return FApplyClick; }
  void SetOnApply(NotifyEvent handler) { FApplyClick = std::move(handler); }
  // The second button calls OnCancel when the data changed, else OnClose.
  NotifyEvent OnCancel;
  NotifyEvent OnClose;

  // Clicks the buttons as the user would.
  void Apply();
  void CancelClose();

  QPushButton* btApply() const { return FApply; }
  QPushButton* btClose() const { return FClose; }
  QPushButton* btHelp() const { return FHelp; }
  QWidget* pnlHelp() const { return FHelpPanel; }
  QFrame* bvLine() const { return FLine; }

 // Room for its three buttons side by side below the split line: a layout never squashes them.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  void HelpClicked();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void UpdateState();
  void ArrangeComponents();
  void ApplyClicked();
  void CloseClicked();

  QPushButton* FApply;
  QPushButton* FClose;
  QPushButton* FHelp;
  QWidget* FHelpPanel;
  QFrame* FLine;
  bool FChanged = false;
  bool FHasConflicts = false;
  bool FHasEditRights = true;
  bool FSplitLine = true;
  int FSpacing = 8;
  NotifyEvent FApplyClick;
};

}  // namespace VelmGrid
