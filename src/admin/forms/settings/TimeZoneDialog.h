// "Time Zones": a country, then one of its time zones.
#pragma once

#include "core/MessageDlg.h"

class QLabel;
class QListWidget;
class QPushButton;
class TVelmCountryList;
class TVelmTimeZone;
class TVelmTimeZoneList;

class TdlgTimeZones : public TVelmDialog {
  Q_OBJECT
public:
  explicit TdlgTimeZones(QWidget* parent = nullptr);
  QListWidget *lbCountry, *lbTimeZone;
  QLabel* lblComments;
  QPushButton *btnOk, *BitBtn2, *btHelp;

  // Keeps both lists without owning them; `zone` (else the list's default zone) is shown first.
  void InitDialog(TVelmCountryList* countries, TVelmTimeZoneList* zones, TVelmTimeZone* zone);
  // The zone of the selected item, or null.
  TVelmTimeZone* SelectedZone() const;
  void CountryClick();
  void ZoneEnter();

protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  void FillZones(const QString& countryCode);
  void UpdateControls();
  TVelmCountryList* FCountries = nullptr;
  TVelmTimeZoneList* FZones = nullptr;
  QString FLastCode;
};
