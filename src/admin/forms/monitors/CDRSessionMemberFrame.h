// One party of a call in "Active Sessions": its name, for a user of the system the address of
// record, extension and device, and its start and elapsed time.
#pragma once

#include "CDRSessionMonitor.h"

#include <QFrame>

#include <functional>
#include <optional>

class QLabel;

class TframeCDRSessionMember : public QFrame {
  Q_OBJECT
public:
  // Tag 1 is the calling party, any other the called party.
  explicit TframeCDRSessionMember(int tag, QWidget* parent = nullptr);
  int Tag() const { return FTag; }
  // The party shown; none hides the frame.
  void SetSessionMember(const std::optional<TCDRSessionMember>& member);
  const std::optional<TCDRSessionMember>& SessionMember() const { return FMember; }
  // The clock of the elapsed time.
  std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };
  // The shown lines, one per line of the frame.
  QString Text() const;

  QLabel* lbHeader = nullptr;
  QWidget* pnUser = nullptr;
  QLabel* lbAddress = nullptr;
  QLabel* lbExtension = nullptr;
  QLabel* lbDevice = nullptr;
  QLabel* lbStartTime = nullptr;
  QLabel* lbElapsedTime = nullptr;

protected:
  bool event(QEvent* e) override;

private:
  int FTag;
  std::optional<TCDRSessionMember> FMember;
  void UpdateElapsed();
};
