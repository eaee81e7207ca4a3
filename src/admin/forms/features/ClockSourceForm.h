// "Clock Source": whether each BRI interface and PCM circuit may give the system its clock, and
// with which priority, on copies of the BRI and PCM configurations stored in one transaction.
#pragma once

#include <QWidget>

#include <memory>

class QSpinBox;

namespace KDB_Circuits {
class TBRIConfiguration;
class TPCMConfiguration;
class TClockCircuit;
}  // namespace KDB_Circuits

namespace VelmGrid {
class TDialogPanel;
class TErrorList;
class TVedavoGrid;
}  // namespace VelmGrid

enum TClockKind { ckBRI = 0, ckPCM = 1 };
using TClockKinds = unsigned;  // bits 1 << TClockKind
inline constexpr TClockKinds kAllClockKinds = (1u << ckBRI) | (1u << ckPCM);
inline constexpr int kMaxClockPriority = 1000;

class TClockMediator;

class TfrmClockSource : public QWidget {
  Q_OBJECT
public:
  explicit TfrmClockSource(QWidget* parent = nullptr);
  ~TfrmClockSource() override;

  VelmGrid::TVedavoGrid* pvgClock = nullptr;
  QSpinBox* velmsePriority = nullptr;
  VelmGrid::TErrorList* elConflicts = nullptr;
  VelmGrid::TDialogPanel* dpBottom = nullptr;  // Apply, Close or Cancel, Help

  KDB_Circuits::TBRIConfiguration* BRI() const { return bri.get(); }
  KDB_Circuits::TPCMConfiguration* PCM() const { return pcm.get(); }
  bool Changed() const { return FChanged; }
  bool HasConflicts() const { return FConflicts; }
  // The clock entry of a kind's circuit (null when there is none).
  KDB_Circuits::TClockCircuit* Clock(TClockKind kind, int index) const;

  void LoadData(TClockKinds kinds);
  void UpdateState();
  void Apply();
  void Cancel();
  // The administrator changed (relogin): editing ends and the rows are recounted.
  void Relogin();

protected:
  bool event(QEvent* e) override;

private:
  std::unique_ptr<KDB_Circuits::TPCMConfiguration> pcm;
  std::unique_ptr<KDB_Circuits::TBRIConfiguration> bri;
  std::unique_ptr<TClockMediator> FMediator;
  bool FChanged = false;
  bool FConflicts = false;
};
