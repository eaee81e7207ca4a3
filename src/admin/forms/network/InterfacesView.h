// "Interfaces": every interface of the system with its type, speed, state, duplex and load, as
// the shared circuit-state poller last read them; opens "Interface Information" for a row.
#pragma once

#include <QWidget>

class QAction;
class QMenu;
class QPushButton;
class QTableWidget;
class TCircuitsStateManager;

// Opens (or brings forward) the "Interface Information" window of the interface; false when that
// window is not part of the program.
bool ShowIfaceInfo(const QString& ifname);

class TfrmInterfacesView : public QWidget {
  Q_OBJECT
public:
  explicit TfrmInterfacesView(QWidget* parent = nullptr);
  ~TfrmInterfacesView() override;

  QTableWidget* IfGrid = nullptr;
  QPushButton* btClose = nullptr;
  QPushButton* EHSHelpButton1 = nullptr;
  QAction* aCallIfInfoForm = nullptr;
  QMenu* IfGridPopup = nullptr;
  QAction* InterfaceInformation1 = nullptr;  // the pop-up's item, bound to aCallIfInfoForm

  // The text of one cell; row 0 is the header.
  QString GetIfGridColText(int col, int row) const;
  // Rows from the poller's last snapshot (header + one per interface, or one row of "-").
  void RefreshInterfaceGrid();
  void aCallIfInfoFormExecute();
  // The interface whose information was last asked for (tests).
  QString LastInfoRequest() const { return FLastInfoRequest; }

protected:
  bool event(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;

private:
  void AdjustLastColumn();
  int DataRowCount() const;

  TCircuitsStateManager* FCircuitStateMnngr = nullptr;
  QString FLastInfoRequest;
};
