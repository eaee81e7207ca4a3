// "Voice Service & Auto Attendant Monitor" (the voice-script service's trace records, with the
// trace level and filter) and the "Administrator console".
#pragma once

#include "BaseMonitoring.h"
#include "SipCaptureReader.h"

#include <QDateTime>
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

enum TIVS2TraceLevel { tlError = 0, tlWarning = 1, tlInfo = 2, tlDetails = 3 };
QString IVS2TraceLevelName(int level);
TColInfoArray IVS2Columns();
// Items of a filter text: commas and blanks separate, double quotes keep an item together.
QStringList IVS2FilterItems(const QString& text);

class TIVS2PacketFilter : public TMonitoringFilter {
public:
  int FTraceLevel = tlInfo;
  QStringList GCId, CallFrom, ActionType, CallTo, ScriptName, DialogName;
  // True for an empty list, or when value contains an item (ignoring case; empty items never).
  static bool Match(const QString& value, const QStringList& list);
};

class TIVS2Packet : public TGeneralPacket {
public:
  explicit TIVS2Packet(const TIVS2TraceRecord& r);
  std::int64_t FGCid = 0;
  QString FCallFrom, FActionDescription, FTraceContent, FActionType, FDialogName, FScriptName, FCallTo;
  QDateTime FTimeStamp;
  int FTraceLevel = 0;
  int FScriptType = 0;
  QString GlobalCallId() const;
  bool IsMatchFilter(const TMonitoringFilter* filter) const override;
  QString GetValue(const QString& column, bool full) const override;
};

class TIVS2Packets : public TGeneralPackets {
public:
  TIVS2Packets();
  int Velm_Receive() override;
  bool Velm_Start() override;
  bool Velm_Stop() override;
  TIVS2PacketFilter& IvsFilter() const { return static_cast<TIVS2PacketFilter&>(*Filter()); }
  int TakeBatch(const void* data, std::size_t size);
};

class TdlgIVS2MonitoringFilter : public QDialog {
  Q_OBJECT
public:
  explicit TdlgIVS2MonitoringFilter(QWidget* parent = nullptr);
  QLineEdit *edGCId, *edCallTo, *edCallFrom, *edScriptName, *edDialogName, *edActionType;
  void Fill(const TIVS2PacketFilter& f);
  void Assign(TIVS2PacketFilter& f) const;
};

class TfrmIVS2Monitoring : public TfrmBaseMonitoring {
  Q_OBJECT
public:
  explicit TfrmIVS2Monitoring(QWidget* parent = nullptr);
  ~TfrmIVS2Monitoring() override;
  QComboBox* cbTraceLevel = nullptr;
  TIVS2Packets& IvsPackets() { return static_cast<TIVS2Packets&>(Packets()); }
  void ShowFilterDialog() override;
  void ChooseTraceLevel(int level);
};

// Keeps its placement in the settings file.
class TfrmAdminConsole : public QWidget {
  Q_OBJECT
public:
  explicit TfrmAdminConsole(QWidget* parent = nullptr);
  ~TfrmAdminConsole() override;
  QLineEdit* edRequest = nullptr;
  QPlainTextEdit* mResponse = nullptr;
  QPushButton* btSend = nullptr;
  QPushButton* btClose = nullptr;
  void Send();

protected:
  void showEvent(QShowEvent* e) override;
};
