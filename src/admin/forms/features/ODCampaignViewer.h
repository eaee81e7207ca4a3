// "Outbound Dialer Campaigns": the campaign instances the outbound campaign service holds, with
// their states, re-read every fifth tick; an instance can be paused, resumed, or stopped and
// destroyed.
#pragma once

#include <QWidget>

#include <memory>
#include <vector>

#include "common/VelmTypes.h"

class QAction;
class QPushButton;
struct oc_campaigninfo_response_item;

namespace VelmGrid {
class TVedavoGrid;
}

struct TCampaignInfo {
  QString Note;
  QString InitiatorName;
  int State = 0;
  bool Silent = false;
  bool MultiInstance = false;
  QString InstanceId;
  QString CampaignName;
  DB_ID InitiatorId{};
  DB_ID CampaignId{};

  QString StateAsString() const;
  void FillFromStructure(const oc_campaigninfo_response_item& item);
  // The command results (0: accepted).
  int Pause(const DB_ID& admin) const;
  int Resume(const DB_ID& admin) const;
  int StopAndDestroy(const DB_ID& admin) const;
};

QString OCCommandResultText(int code);

class TODCampaignViewerMediator;

class TfrmOutbCampaignViewer : public QWidget {
  Q_OBJECT
public:
  explicit TfrmOutbCampaignViewer(QWidget* parent = nullptr);
  ~TfrmOutbCampaignViewer() override;

  VelmGrid::TVedavoGrid* pvgCampaigns = nullptr;
  QAction *aPause = nullptr, *aResume = nullptr, *aDestroy = nullptr;
  QPushButton* btnClose = nullptr;

  const std::vector<TCampaignInfo>& List() const { return FList; }
  const DB_ID& AdminId() const { return FAdminId; }
  int Ticks() const { return FTicks; }
  void Refresh();
  void EnDisableControls();
  void SetCurrentAdminId();
  bool GetReadOnly() const;
  const TCampaignInfo* GetCurCampaign() const;
  void Tick();
  void PauseClick();
  void ResumeClick();
  void DestroyClick();

protected:
  bool event(QEvent* e) override;

private:
  void CheckRes(int code);

  std::vector<TCampaignInfo> FList;
  std::unique_ptr<TODCampaignViewerMediator> FMediator;
  DB_ID FAdminId{};
  int FTicks = 1;
};
