// "About": the program's version and the system's serial number; on request the versions of every
// software component, the hardware and the installed language packs.
#pragma once

#include "core/MessageDlg.h"

#include <memory>

class QLabel;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QWidget;
class TAboutHardwareMediator;
namespace VelmGrid {
class TVedavoGrid;
}

class TfrmAboutBox : public TVelmDialog {
  Q_OBJECT
public:
  explicit TfrmAboutBox(QWidget* parent = nullptr);
  ~TfrmAboutBox() override;

  QLabel* imgLogo = nullptr;
  QLabel* lbVersion = nullptr;
  QLabel* lbSerial = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnDetails = nullptr;
  QWidget* pnlDetails = nullptr;
  QTabWidget* pcDetails = nullptr;
  QWidget* tsHardware = nullptr;
  QWidget* tsSoftware = nullptr;
  QWidget* tsLanguage = nullptr;
  QWidget* tsNotices = nullptr;
  VelmGrid::TVedavoGrid* tvHardware = nullptr;  // rows from FHardware
  QTableWidget* sgSoftware = nullptr;
  QTableWidget* sgLanguage = nullptr;

  bool DetailsShown() const { return FDetailsShown; }
  void ToggleDetails();
  void ToggleBuildHost();
  // Hides the details and reads version and serial number again.
  void LoadInfo();

protected:
  bool event(QEvent* e) override;

private:
  void ShowDetails(bool show);
  bool FillDetails();
  void AddSoftwareRow(const QString& name, const QString& version, const QString& build, const QString& date,
                      const QString& host);

  bool FDetailsShown = false;
  bool FFullInfo = false;
  bool FSoftwareRetrieved = false;
  int FLocalRows = 0;
  std::unique_ptr<TAboutHardwareMediator> FHardware;
};
