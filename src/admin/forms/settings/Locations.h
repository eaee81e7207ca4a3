// The "Locations" window: each location's name, time zone, caller id and park pattern, the IP
// ranges whose devices belong to it, and its emergency numbers with up to four routes each.
#pragma once

#include <QWidget>

#include <memory>

class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class TVelmCountryList;
class TVelmTimeZone;
class TVelmTimeZoneList;
class TLocationsMediator;
class TEmergRoutingMediator;
struct TIPRangeValue;
namespace VelmGrid {
class TDialogPanel;
class TErrorList;
class TVedavoGrid;
class TVelmStringGrid;
}
namespace KDB_CallRouting {
class TLocation;
class TLocations;
}  // namespace KDB_CallRouting

class TfrmLocations : public QWidget {
  Q_OBJECT
public:
  explicit TfrmLocations(QWidget* parent = nullptr);
  ~TfrmLocations() override;

  VelmGrid::TVedavoGrid *pvgLocations, *pvgEmergency;
  VelmGrid::TVelmStringGrid* sgIPRanges;
  QMenu* pmIPRanges;
  VelmGrid::TErrorList* lbErrors;
  VelmGrid::TDialogPanel* DialogPanel;
  // The panel's buttons.
  QPushButton *btnApply, *btnCloseCancel, *btnHelp;
  QAction *aNewLocation, *aDeleteLocation, *aNewIPRange, *aEditIPRange, *aDeleteIPRange, *aNewPhone, *aDeletePhone,
      *aNewRoute, *aDeleteRoute;

  // The time-zone picker for one location; on OK the location takes the zone and, when the caller
  // is this window, a restart is due at Apply.
  static bool EditTimeZoneForLocation(QWidget* caller, KDB_CallRouting::TLocation* location, TVelmTimeZone* current,
                                      TVelmTimeZoneList* zones, TVelmCountryList* countries);

  KDB_CallRouting::TLocations& Edited() const { return *EditedLocations; }
  bool HasEdited() const { return EditedLocations != nullptr; }
  KDB_CallRouting::TLocation* CurrentLocation() const;
  bool Modified() const;
  bool CanEdit() const { return FCanEdit; }
  bool NeedToReboot() const { return NeedToRebootFlag; }
  void SetNeedToReboot() { NeedToRebootFlag = true; }
  TVelmTimeZoneList& TimeZones() const { return *FTimeZones; }
  TVelmCountryList& Countries() const { return *FCountries; }

  void Load();
  void Reload(bool keepSelection);
  void CheckAllErrors();
  void UpdateActions();
  void RefreshRight();
  bool Apply();
  void CloseCancelClick();
  void NewLocation();
  void DeleteLocation();
  void NewIPRange();
  void EditIPRange();
  // The IP range dialog's duplicate check: the range shares an address with another range of the
  // current location (a new range: any of them; an edited one, the current row: all but itself).
  bool RangeHasDuplicates(const TIPRangeValue& range, bool isNew) const;
  void DeleteIPRange();
  void NewPhone();
  void DeletePhone();
  void NewRoute();
  void DeleteRoute();
  void EditTimeZone();

protected:
  void closeEvent(QCloseEvent* e) override;
  bool event(QEvent* e) override;

private:
  friend class TLocModalGuard;
  void EnsureDefault();
  // The reloads that messages asked for while one of the window's dialogs was open, run once it
  // closed: the objects the dialog's code holds stay until then.
  void RunPendingReloads();
  // The current location's ranges in their grid, the current row kept where it can be.
  void ShowIPRanges();
  // Stores the cell edits still open in the grids.
  void FinishCellEdits();
  // Edited since the last reload (the module may hold another administrator's store by now).
  bool EditedSinceLoad() const;
  std::unique_ptr<KDB_CallRouting::TLocations> EditedLocations;
  std::unique_ptr<KDB_CallRouting::TLocations> FLoadedLocations;  // as the last reload left them
  std::unique_ptr<TVelmTimeZoneList> FTimeZones;
  std::unique_ptr<TVelmCountryList> FCountries;
  std::unique_ptr<TLocationsMediator> FLocMediator;
  std::unique_ptr<TEmergRoutingMediator> FEmergMediator;
  bool NeedToRebootFlag = false;
  bool FCanEdit = true;
  int FModalDepth = 0;       // dialogs of the window open now
  unsigned FPendingReloads = 0;
};
