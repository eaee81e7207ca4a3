// Integer spin edit: a numeric text part beside a pair of arrow buttons; Value is derived from the
// text on every read and clamped to MinValue..MaxValue.
#pragma once

#include "AdminKitExport.h"
#include "BorderStyle.h"

#include <QLineEdit>
#include <QWidget>

#include <functional>

class QToolButton;

namespace VelmGrid {

class TCustomVelmSpinEdit;

// Direction passed to OnChanging; updNone stands for a value set from code or a step beyond its
// limit.
enum class TUpDownDirection : quint8 { updNone, updUp, updDown };
enum class TUDBtnType : quint8 { btNext, btPrev };
enum class TUDAlignButton : quint8 { udLeft, udRight };
enum class TUDOrientation : quint8 { udHorizontal, udVertical };

struct TIntRange {
  int Min = 0;
  int Max = 0;
};

// Keeps a plain back pointer to the spin control that is also its Qt parent, and asks it for the
// limits when needed instead of holding a copy.
class VELM_ADMINKIT_EXPORT TNumericEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit TNumericEdit(TCustomVelmSpinEdit* owner);
  // Value of the text; corrected tells whether the text needed correcting.
  int CheckValue(bool& corrected) const;
  void Check();

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  TCustomVelmSpinEdit* FOwner;
};

// Holds the stepping logic as well as the two buttons; the arrow keys of the text part call the
// same Step, so both paths meet the same checks.
class VELM_ADMINKIT_EXPORT TSpinUpDown : public QWidget {
  Q_OBJECT
 public:
  explicit TSpinUpDown(TCustomVelmSpinEdit* owner);
  int Position() const { return FPosition; }
  void SetPosition(int v);
  void Step(int delta);
  QToolButton* UpButton() const { return FUp; }
  QToolButton* DownButton() const { return FDown; }
  TUDAlignButton UDAlign() const { return FUDAlign; }
  void SetUDAlign(TUDAlignButton a);
  TUDOrientation UDOrientation() const { return FUDOrientation; }
  void SetUDOrientation(TUDOrientation o);

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void PlaceButtons();
  TUDAlignButton FUDAlign = TUDAlignButton::udRight;
  TUDOrientation FUDOrientation = TUDOrientation::udVertical;
  TCustomVelmSpinEdit* FControl;
  // Last position written by SetPosition or Step. Typing does not update it, so the current value
  // has to be read with GetValue.
  int FPosition = 0;
  QToolButton* FUp;
  QToolButton* FDown;
};

class VELM_ADMINKIT_EXPORT TCustomVelmSpinEdit : public QWidget {
  Q_OBJECT
 public:
  // Upper bound that SetMaxValue applies to the maximum; a larger argument is lowered to it.
  static constexpr int kMaxLimit = 1215752192;
  explicit TCustomVelmSpinEdit(QWidget* parent = nullptr);

  int GetValue() const;
  void SetValue(int v);
  int MinValue() const { return FMinValue; }
  int MaxValue() const { return FMaxValue; }
  void SetMinValue(int v);
  void SetMaxValue(int v);
  // The lower limit is applied first, then the upper one, and either step may move the current
  // value.
  void SetMinMax(int mn, int mx) {
    SetMinValue(mn);
    SetMaxValue(mx);
  }
  void SetMinMax(const TIntRange& r) { SetMinMax(r.Min, r.Max); }
  int Increment() const { return FIncrement; }
  void SetIncrement(int v) { FIncrement = static_cast<qint16>(v); }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool v);
  bool EditorEnabled() const { return FEditorEnabled; }
  void SetEditorEnabled(bool v);
  bool Wrap() const { return FWrap; }
  void SetWrap(bool v) { FWrap = v; }
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle b);
  TUDAlignButton UDAlign() const { return FUpDown->UDAlign(); }
  void SetUDAlign(TUDAlignButton a);
  TUDOrientation UDOrientation() const { return FUpDown->UDOrientation(); }
  void SetUDOrientation(TUDOrientation o) { FUpDown->SetUDOrientation(o); }
  // Least height that shows the font's text inside its border.
  int MinimumEditHeight() const;
  QString Text() const;
  void SetText(const QString& t);
  TNumericEdit* Edit() const { return FEdit; }
  TSpinUpDown* UpDown() const { return FUpDown; }
  // Change check before a position change; may veto or replace the value.
  bool CanChange(int& newValue, int delta);

  // Raised by Step when the position changed, after the new text is written.
  std::function<void(QObject*, TUDBtnType)> OnClick;
  // Raised from the editor's textChanged, while typing too, so the text may still be out of range
  // at that moment.
  std::function<void(QObject*)> OnChange;
  // Gets the veto flag and the proposed value by reference. The limits are applied after the
  // handler, so a replacement out of range is corrected as well.
  std::function<void(QObject*, bool&, int&, TUpDownDirection)> OnChanging;

  // In a layout the edit keeps room for a number and its arrows.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  friend class TSpinUpDown;
  friend class TNumericEdit;
  void UpdateParts();
  TNumericEdit* FEdit;
  TSpinUpDown* FUpDown;
  int FMaxValue = 100;
  int FMinValue = 0;
  qint16 FIncrement = 1;
  bool FReadOnly = false;
  bool FWrap = false;
  // False makes the text read-only while the arrows keep stepping.
  bool FEditorEnabled = true;
  TBorderStyle FBorderStyle = TBorderStyle::bsSingle;
};

class VELM_ADMINKIT_EXPORT TVelmSpinEdit : public TCustomVelmSpinEdit {
  Q_OBJECT
 public:
  using TCustomVelmSpinEdit::TCustomVelmSpinEdit;
};

}  // namespace VelmGrid
