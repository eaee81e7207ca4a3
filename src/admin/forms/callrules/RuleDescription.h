// The rule description: a rule shown as sentences whose highlighted values open the elements'
// dialogs, and the statement menu beside each sentence.
#pragma once

#include "core/RuleFramework.h"

#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QMenu;

// Opens the dialog (or menu) of an element's value at a spot: 1 when a value changed, 2 when not;
// `othersAffected` is set when other elements changed too.
int EditRuleElement(TBaseRuleElement* element, int spot, bool& othersAffected, QWidget* parent);

class TBaseRuleDescription;

// The owner-drawn list of the description's rows.
class TRuleDescriptionList : public QWidget {
  Q_OBJECT
public:
  explicit TRuleDescriptionList(TBaseRuleDescription* frame);
  int RowHeight() const { return FRowHeight; }

protected:
  void paintEvent(QPaintEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void focusInEvent(QFocusEvent*) override;
  void leaveEvent(QEvent*) override;
  QSize sizeHint() const override;

private:
  // The next row from `from` in direction `step` whose element has a value (spot 1); -1 when none.
  int NextValueRow(int from, int step) const;
  TBaseRuleDescription* FFrame;
  int FRowHeight;
};

class TBaseRuleDescription : public QWidget {
  Q_OBJECT
public:
  explicit TBaseRuleDescription(QWidget* parent = nullptr);
  struct Row {
    QString Header;
    TBaseRuleElement* Element = nullptr;
  };
  void SetConditions(TConditionList* list);
  TConditionList* Conditions() const { return FConditions; }
  virtual void UpdateDescription() = 0;
  virtual void AfterEdit(TBaseRuleElement*) {}
  // Edits the value (or opens the statement menu) at x of the current row.
  void EditCurRow(int x);
  void SetTitle(const QString& text);
  QString Title() const;
  const std::vector<Row>& Rows() const { return FRows; }
  int CurRow() const { return FCurRow; }
  void SetCurRow(int row);
  // The rows as text (headers and sentences), for tests and the UI-test automation.
  QStringList RowTexts();
  TRuleDescriptionList* List() const { return FList; }
  std::function<void()> OnChange;
  // Runs the statement menu's choice (0 delete, 1 move up, 2 move down); the menu itself calls it.
  void RunStatementCommand(TBaseRuleElement* element, int command);

protected:
  void ClearRows();
  void AddHeader(const QString& text);
  void AddElement(TBaseRuleElement* e);
  TConditionList* FConditions = nullptr;
  std::vector<Row> FRows;
  int FCurRow = -1;
  int FActiveTextSpot = -1;
  QLabel* FTitle;
  TRuleDescriptionList* FList;
  friend class TRuleDescriptionList;
};

// The description of a call-handling rule.
class TFrameRuleDescription : public TBaseRuleDescription {
  Q_OBJECT
public:
  using TBaseRuleDescription::TBaseRuleDescription;
  void UpdateDescription() override;
  // Opens the editor of the last active row of a kind: 0 the action, 1 the no-answer trigger,
  // 2 the add-more-contacts entry.
  void EditAction(int kind);
};
