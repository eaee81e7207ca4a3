// The system model's hardware limits: counts checked against them before a window stores, the
// overflow messages, and the warning window that lists the stored configuration's overflows.
//
// Use: TLimitChecker::GetInstance().CheckLocationLimit(count, msg, ctApplySettings) before a
// window stores; a false answer comes with the message to show.
#pragma once

#include <QScrollBar>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

enum TCheckType { ctApplySettings = 0, ctStartup = 1 };
enum TLimitResult { lrOk = 0, lrHardware = 1 };

class TLimitChecker {
public:
  static TLimitChecker& GetInstance();

  // Each: true when `currentValue` is within the limit; else `msg` holds the overflow message.
  bool CheckSIPServerLimits(int currentValue, QString* msg, TCheckType checkType);
  bool CheckAgentsPerGroupLimit(int currentValue, QString* msg, TCheckType checkType);
  bool CheckMaxAgentsAssigment(int currentValue, QString* msg, TCheckType checkType);
  bool CheckLocationLimit(int currentValue, QString* msg, TCheckType checkType);
  bool CheckManagedDevicesLimit(int currentValue, QString* msg, TCheckType checkType);
  bool CheckMusicOnHoldFileSizeLimit(int currentValue, QString* msg, TCheckType checkType);
  bool CheckMusicOnHoldTotalSizeLimit(int currentValue, QString* msg, TCheckType checkType);
  bool CheckACDMaxInboundDIDLimit(int currentValue, QString* msg, TCheckType checkType);

  bool BasicHardwareCheck(const QString& limitName, const QString& counted, int currentValue, QString* msg,
                          TCheckType checkType);
  // Above the limit (not -1): `value` becomes the excess and the answer lrHardware.
  TLimitResult CheckHardwareCeil(const QString& limitName, int& value);
  static QString CreateLimitOverflowMessage(TLimitResult result, const QString& counted, int excess, TCheckType checkType);

  // -1 when the system has no such limit. The first three ask on every call; the last two ask
  // while their answer is 0 and then keep it.
  int GetMusicOnHoldMaxFileSize();
  int GetMusicStorageSize();
  int GetVmEscMaxCallLimit();
  int GetParkMaxLinesTotal();
  int GetSipMaxSessions();

  // Runs the stored-configuration checks; overflows open the limits window with their messages.
  void CheckLimits();
  // The checks CheckLimits runs (each an empty text when all is well).
  std::vector<std::function<QString()>> FCheckers;

  // Where limits are read (the system, by default; tests count the calls).
  std::function<int(const QString& name, int defaultValue)> ReadLimit;

private:
  TLimitChecker();
  int FParkMaxLinesTotal = 0;
  int FSipMaxSessions = 0;
};

// A text cut at every carriage return; the character after it (the line feed) is skipped.
QStringList String2Strings(const QString& text);

class TLimitsGrid;

// Lays the messages out in the window's grid: each message's lines, then an empty row.
class TMessagesMediator {
public:
  TMessagesMediator(TLimitsGrid* grid, QScrollBar* scrollBar);
  void AddMessage(const QString& message);
  void ClearMessages();
  void UpdateRowCount();
  void AdjustHorzScroll();
  // The message and line of a row; false for a separator row or beyond the messages.
  bool LineOfRow(int row, int& message, int& line) const;
  int MaxWidth() const { return FMaxWidth; }
  const std::vector<QStringList>& Messages() const { return FMessages; }
  // Left and Right go to the scroll bar; true when the key was taken.
  bool Key(int key);

private:
  TLimitsGrid* FGrid;
  QScrollBar* FScrollBar;
  std::vector<QStringList> FMessages;
  int FMaxWidth = 0;
};

// The draw grid of the limits window: two columns, the error glyph and the line.
class TLimitsGrid : public QWidget {
  Q_OBJECT
public:
  explicit TLimitsGrid(QWidget* parent = nullptr);
  int RowCount = 0;
  int DefaultRowHeight = 0;
  int ColWidths[2] = {0, 0};
  int GridLineWidth = 1;
  TMessagesMediator* Mediator = nullptr;
  QScrollBar* ScrollBar = nullptr;
  int ClientWidth() const { return width(); }

protected:
  void paintEvent(QPaintEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
};

class TfrmLimits : public QWidget {
  Q_OBJECT
public:
  explicit TfrmLimits(QWidget* parent = nullptr);
  ~TfrmLimits() override;
  void AddMessage(const QString& message) { FMediator->AddMessage(message); }
  void ClearMessages() { FMediator->ClearMessages(); }
  TMessagesMediator* Mediator() const { return FMediator; }

  TLimitsGrid* pvgList = nullptr;
  QScrollBar* sbHorz = nullptr;

protected:
  void resizeEvent(QResizeEvent* e) override;

private:
  TMessagesMediator* FMediator = nullptr;
};
