// Bandwidth management: the total and audio-reserved bandwidth of the system's IP connection and,
// per location and per SIP server or ITSP, LAN or WAN with its own bandwidths (the frame), and the
// "Bandwidth Management" window that hosts it with Apply and Close/Cancel.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
struct TransactionDescription;
class TBandwidthMediator;
class TBandwidthList;
namespace KDB_CallRouting {
class TIPPipeConfig;
}
namespace VelmGrid {
class TVedavoGrid;
}

// Reserved-for-audio and total of one connection, kept as the system stores them.
struct TBandwidthValues {
  int bandwidth = 0;
  int audio_bandwidth = 0;
  int video_bandwidth = 0;
  int Total() const { return bandwidth; }
  int Reserved() const { return bandwidth - video_bandwidth; }
  // A total of T keeps the reserved audio bandwidth.
  void SetTotal(int total);
  void SetReserved(int reserved);
};

inline constexpr int kMinBandwidth = 24;
inline constexpr int kMaxBandwidth = 1215752192;

class TFrameBandwidth : public QWidget {
  Q_OBJECT
public:
  explicit TFrameBandwidth(QWidget* parent = nullptr);
  ~TFrameBandwidth() override;

  QWidget* pnlTop;
  QSpinBox *seTotalBandwidth, *seReservedBandwidth;
  VelmGrid::TVedavoGrid* pvgBandwidth;
  QComboBox* cbConnection;  // the grid's editor of the connection column

  void Load();
  // Queues the pipe, and the locations and SIP servers where their roots are shown.
  void Save(const TransactionDescription& transaction);
  // The first refusal of the values: a reserved bandwidth above its total; empty when none.
  QString CheckValues() const;
  bool BandwidthChanged() const { return FChanged; }
  const std::vector<std::unique_ptr<TBandwidthList>>& Roots() const { return FRoots; }
  std::function<void(bool)> OnChange;
  void SetChanged(bool changed);

private:
  std::unique_ptr<KDB_CallRouting::TIPPipeConfig> FPipes;
  std::vector<std::unique_ptr<TBandwidthList>> FRoots;
  std::unique_ptr<TBandwidthMediator> FMediator;
  bool FFilling = false;
  bool FChanged = false;
  bool FCanModifySIP = false;
};

class TfrmBandwidthManagement : public QWidget {
  Q_OBJECT
public:
  explicit TfrmBandwidthManagement(QWidget* parent = nullptr);
  ~TfrmBandwidthManagement() override;

  TFrameBandwidth* frameBandwidth;
  QPushButton *btOK, *btCancel, *btHelp;

  bool Modified() const { return FModified; }
  // Checks, then one transaction; false when refused.
  bool Apply();
  void CancelClick();

protected:
  bool event(QEvent* e) override;

private:
  void SetModified(bool modified);
  bool FModified = false;
};
