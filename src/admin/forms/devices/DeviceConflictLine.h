// The one-line conflict display of the device and user windows: a level glyph and a coloured
// message cut to the line's width, with a "more" button and a hint that shows the whole text.
#pragma once

#include <QFrame>
#include <QPointer>
#include <QString>

class QLabel;
class QToolButton;
class TFlexibleHintWindow;

class TframeConflictLine : public QFrame {
  Q_OBJECT
public:
  // Levels: 0 none, 1 warning, 2 error; kinds: 0 logical, 1 user input.
  explicit TframeConflictLine(QWidget* parent = nullptr);
  ~TframeConflictLine() override;

  void UpdateConflict(int level, int kind, const QString& description, const QString& message);
  void SetConflictLevel(int level);
  void SetConflictKind(int kind);
  void SetConflictMessage(const QString& message);
  void SetConflictDescription(const QString& description);
  void SetComposeConflictMessage(bool on);
  void SetWrapByWords(bool on);
  void SetWrapKeepTailSpaces(bool on);
  void SetPersistentHint(bool on);
  int ConflictLevel() const { return FConflictLevel; }
  bool PersistentHint() const { return FPersistentHint; }
  const QString& RealConflictMessage() const { return FRealConflictMessage; }
  bool TextIsCutted() const { return FTextIsCutted; }

  void RefreshHints();
  void ShowConflictHint(bool force);
  void HideConflictHint();
  bool ConflictHintVisible() const;
  // The text shown for a level: empty for none, else the kind's format with the level's name.
  static QString ConstructConflictMessage(int level, const QString& message, int kind);

  QFrame* shTop;
  QLabel* imgConflictLevel;
  QLabel* lbConflictDescription;
  QLabel* lbConflictMessage;
  QWidget* pnMoreContainer;
  QToolButton* btnMore;

protected:
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void EvalRealConflictMessage();
  void UpdateConflictLabel();
  bool DescriptionInUse() const;

  int FConflictLevel = 0;
  int FConflictKind = 0;
  QString FConflictMessage, FConflictDescription;
  bool FComposeConflictMessage = true;
  bool FWrapByWords = true;
  bool FWrapKeepTailSpaces = true;
  bool FPersistentHint = false;
  QString FRealConflictMessage;
  bool FTextIsCutted = false;
  bool FMouseOver = false;
  // The hint window may free itself (a key, the mouse leaving it): the pointer clears then.
  QPointer<TFlexibleHintWindow> FHint;
};
