// The schedule window's table page: one read-only row per schedule of the selected auto
// attendant, each row holding its record; a press reports the position, a right press also opens
// the pop-up at the cursor, Enter runs the edit action.
#pragma once

#include <QTreeWidget>
#include <QWidget>

#include <functional>

class QAction;
class QMenu;
class TUIScheduleRecord;

class TFrameTableView : public QWidget {
  Q_OBJECT
public:
  explicit TFrameTableView(QWidget* parent = nullptr);

  // Appends a row whose data is the record (texts in the column order).
  QTreeWidgetItem* AddRow(TUIScheduleRecord* record, const QStringList& texts);
  void Clear();
  TUIScheduleRecord* Record(int row) const;

  int ACurPos() const;  // the selected row, -1 when none
  void SetCurPos(int i);
  void SetSelectedRec(TUIScheduleRecord* r);
  int AItemCount() const;

  QAction* AEditAction = nullptr;
  QMenu* APopupMenu = nullptr;
  std::function<void()> OnChangePos;

  QTreeWidget* ScheduleGrid = nullptr;

private:
  void ChangePos();
};
