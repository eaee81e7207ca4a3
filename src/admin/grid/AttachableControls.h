// Editor controls laid over one cell of a draw grid: the control loads the cell's text when it is
// attached, covers the cell, writes its text back as it changes and when it loses the focus, and
// hides when detached. The holder does the work; the combo box is built on it.
#pragma once

#include "DrawGrids.h"

#include <QComboBox>

#include "VelmSpin.h"

namespace VelmGrid {

class IAttachableControl {
 public:
  virtual ~IAttachableControl() = default;
  virtual QWidget* GetOwner() const = 0;
  virtual int GetCol() const = 0;
  virtual void SetCol(int v) = 0;
  virtual int GetRow() const = 0;
  virtual void SetRow(int v) = 0;
  virtual TCustomDrawGrid* GetGrid() const = 0;
  virtual void SetGrid(TCustomDrawGrid* grid) = 0;
  virtual void AttachTo(TCustomDrawGrid* grid, int col, int row) = 0;
  virtual void AttachTo(TCustomDrawGrid* grid) = 0;
  virtual void TextToCell() = 0;
  virtual void Detach(bool doTextToCell) = 0;
  virtual void Reattach() = 0;
  virtual bool Attached() const = 0;
};

// Offered by a control that shows a cell's text other than by plain text assignment.
class IAttachableControlSetText {
 public:
  virtual ~IAttachableControlSetText() = default;
  virtual void SetText(const QString& text) = 0;
};

using TAttachGetEditEvent = std::function<void(QObject* sender, int col, int row, QString& value)>;
using TAttachSetEditEvent = std::function<void(QObject* sender, int col, int row, const QString& value)>;

class VELM_ADMINKIT_EXPORT TAttachableInfoHolder : public QObject, public IAttachableControl {
  Q_OBJECT
 public:
  explicit TAttachableInfoHolder(QWidget* owner);

  QWidget* GetOwner() const override { return FOwner; }
  int GetCol() const override { return FCol; }
  void SetCol(int v) override { FCol = v; }
  int GetRow() const override { return FRow; }
  void SetRow(int v) override { FRow = v; }
  TCustomDrawGrid* GetGrid() const override { return FGrid; }
  void SetGrid(TCustomDrawGrid* grid) override { FGrid = grid; }
  void AttachTo(TCustomDrawGrid* grid, int col, int row) override;
  void AttachTo(TCustomDrawGrid* grid) override;
  void TextToCell() override;
  void Detach(bool doTextToCell) override;
  void Reattach() override;
  bool Attached() const override { return FGrid != nullptr; }
  void AllignToCell();

  TAttachGetEditEvent OnGetEditText;
  TAttachSetEditEvent OnSetEditText;

 private:
  QWidget* FOwner;
  int FCol = 0;
  int FRow = 0;
  TCustomDrawGrid* FGrid = nullptr;
  bool FBlockTextToCell = false;
  bool FDetaching = false;
};

class VELM_ADMINKIT_EXPORT TAttachableComboBox : public QComboBox, public IAttachableControlSetText {
  Q_OBJECT
 public:
  explicit TAttachableComboBox(QWidget* owner = nullptr);
  // A hidden combo placed on the grid's parent.
  static TAttachableComboBox* CreateAssotiatedWith(TCustomDrawGrid* grid);

  TAttachableInfoHolder* Attachable() const { return FAttachableInfoHolder; }
  bool TextToCellOnDetach() const { return FTextToCellOnDetach; }
  void SetTextToCellOnDetach(bool v) { FTextToCellOnDetach = v; }
  void SetText(const QString& text) override;

  // The attach interface, passed to the holder.
  void AttachTo(TCustomDrawGrid* grid, int col, int row) { FAttachableInfoHolder->AttachTo(grid, col, row); }
  void AttachTo(TCustomDrawGrid* grid) { FAttachableInfoHolder->AttachTo(grid); }
  void Detach(bool doTextToCell) { FAttachableInfoHolder->Detach(doTextToCell); }
  void Reattach() { FAttachableInfoHolder->Reattach(); }
  void TextToCell() { FAttachableInfoHolder->TextToCell(); }
  bool Attached() const { return FAttachableInfoHolder->Attached(); }
  int Col() const { return FAttachableInfoHolder->GetCol(); }
  int Row() const { return FAttachableInfoHolder->GetRow(); }

  void SetOnGetEditText(TAttachGetEditEvent e) { FAttachableInfoHolder->OnGetEditText = std::move(e); }
  void SetOnSetEditText(TAttachSetEditEvent e) { FAttachableInfoHolder->OnSetEditText = std::move(e); }

 protected:
  void focusOutEvent(QFocusEvent* e) override;

 private:
  TAttachableInfoHolder* FAttachableInfoHolder;
  bool FTextToCellOnDetach = true;
};

// A spin edit laid over a cell: attached, it shows the cell's text as its value; its text goes
// back to the cell as the value changes and when it loses the focus.
class VELM_ADMINKIT_EXPORT TAttachableSpinEdit : public TVelmSpinEdit, public IAttachableControlSetText {
  Q_OBJECT
  Q_PROPERTY(QString text READ Text WRITE SetText)
 public:
  explicit TAttachableSpinEdit(QWidget* owner = nullptr);
  static TAttachableSpinEdit* CreateAssotiatedWith(TCustomDrawGrid* grid);

  TAttachableInfoHolder* Attachable() const { return FAttachableInfoHolder; }
  // A text that is no number leaves the value.
  void SetText(const QString& text) override;

  void AttachTo(TCustomDrawGrid* grid, int col, int row) { FAttachableInfoHolder->AttachTo(grid, col, row); }
  void AttachTo(TCustomDrawGrid* grid) { FAttachableInfoHolder->AttachTo(grid); }
  void Detach(bool doTextToCell) { FAttachableInfoHolder->Detach(doTextToCell); }
  void Reattach() { FAttachableInfoHolder->Reattach(); }
  void TextToCell() { FAttachableInfoHolder->TextToCell(); }
  bool Attached() const { return FAttachableInfoHolder->Attached(); }
  int Col() const { return FAttachableInfoHolder->GetCol(); }
  int Row() const { return FAttachableInfoHolder->GetRow(); }
  void SetOnGetEditText(TAttachGetEditEvent e) { FAttachableInfoHolder->OnGetEditText = std::move(e); }
  void SetOnSetEditText(TAttachSetEditEvent e) { FAttachableInfoHolder->OnSetEditText = std::move(e); }

 private:
  TAttachableInfoHolder* FAttachableInfoHolder;
};

}  // namespace VelmGrid
