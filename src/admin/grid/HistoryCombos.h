// Combo boxes that remember what was entered: the drop-down lists the recent entries and, while
// the user types, a resizable pop-up lists the remembered entries that begin with the text.
#pragma once

#include "AdminKitExport.h"

#include <QComboBox>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QListWidget;
class QListWidgetItem;
namespace qtvcl {
class IniFile;
}

namespace VelmGrid {

// Entries most recently added first, and the same entries sorted without regard to case.
class VELM_ADMINKIT_EXPORT THistoryContainer {
 public:
  // An entry already held under any spelling moves to the top with the new spelling; a new
  // entry beyond the maximum pushes out the oldest.
  void Add(const QString& entry);
  // The entries that begin with the prefix (case-insensitive), in sorted order.
  void GetMatched(QStringList& target, const QString& prefix) const;
  int Count() const { return int(FTimedList.size()); }
  const QStringList& Items() const { return FTimedList; }
  const QStringList& Sorted() const { return FSortedList; }
  int MaxHistoryItems() const { return FMaxHistoryItems; }
  void SetMaxHistoryItems(int value) { FMaxHistoryItems = value; }
  // "Count" and one key per entry ("0", "1", ...), most recent first; Save erases the section.
  void Save(qtvcl::IniFile& ini, const QString& section) const;
  void Load(const qtvcl::IniFile& ini, const QString& section);

 private:
  int SortedIndexOf(const QString& entry) const;
  int SortedInsertPos(const QString& entry) const;

  QStringList FTimedList;
  QStringList FSortedList;
  int FMaxHistoryItems = 500;
};

// The 16 x 16 grip in the pop-up's bottom-right corner; dragging it reports the mouse's travel.
class VELM_ADMINKIT_EXPORT TResizeCorner : public QWidget {
  Q_OBJECT
 public:
  explicit TResizeCorner(QWidget* parent = nullptr);

 signals:
  void OnMoveCorner(QObject* sender, int dx, int dy);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QPoint CapturePoint;
  bool FCaptured = false;
};

class THistoryCombo;

class VELM_ADMINKIT_EXPORT THistoryPopupBox : public QWidget {
  Q_OBJECT
 public:
  explicit THistoryPopupBox(QWidget* owner);
  QListWidget* ListBox() const { return FListBox; }
  TResizeCorner* Corner() const { return FCorner; }
  THistoryCombo* InputControl() const { return FInputControl; }
  void SetInputControl(THistoryCombo* combo) { FInputControl = combo; }
  // Shows the pop-up under its combo unless already shown; the combo keeps focus and selection.
  void Popup();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ListBoxClick(QListWidgetItem* item);
  void MoveCorner(QObject* sender, int dx, int dy);

  QListWidget* FListBox;
  TResizeCorner* FCorner;
  QPointer<THistoryCombo> FInputControl;
};

class VELM_ADMINKIT_EXPORT THistoryCombo : public QComboBox {
  Q_OBJECT
 public:
  explicit THistoryCombo(QWidget* parent = nullptr);
  ~THistoryCombo() override;

  // An empty entry is ignored.
  void AddToHistory(const QString& entry);
  void Save(qtvcl::IniFile& ini) const;
  void Load(const qtvcl::IniFile& ini);
  void HidePopup();
  bool IsPopup() const;
  bool IsDroppedDown() const;

  const THistoryContainer& Container() const { return FContainer; }
  int MaxHistoryItems() const { return FContainer.MaxHistoryItems(); }
  void SetMaxHistoryItems(int value) { FContainer.SetMaxHistoryItems(value); }
  int MaxComboItems() const { return FMaxComboItems; }
  void SetMaxComboItems(int value);
  QString Section() const { return FSection; }
  void SetSection(const QString& section) { FSection = section; }
  bool AutoComplete() const;
  void SetAutoComplete(bool on);
  // The pop-up, once created (by the first change with text).
  THistoryPopupBox* PopupBox() const { return FPopup; }

  void showPopup() override;

 signals:
  // After the pop-up handling of a user edit.
  void Change();

 protected:
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void TextEdited(const QString& text);
  void FillDropDown();

  THistoryContainer FContainer;
  QPointer<THistoryPopupBox> FPopup;
  QString FSection;
  int FMaxComboItems = 50;
  bool FSelecting = false;
  bool FDropDownOpen = false;
  friend class THistoryPopupBox;
};

}  // namespace VelmGrid
