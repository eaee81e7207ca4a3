// "VPN Configuration": gateway proposals, tunnel proposals, gateways and tunnels on four pages,
// edited through their dialogs, reordered, deleted and tunnels switched on and off; Apply checks
// the changes and sends them in a fixed order, then the system stores the configuration and
// restarts its VPN. Pre-shared keys are never shown in clear.
#pragma once

#include "core/MessageDlg.h"
#include "forms/network/VPNDefs.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class TfrmVPN;
namespace VelmGrid {
class TCustomVelmIPAddress;
class TDialogPanel;
class TCustomVelmIPMask;
class TVelmSpinEdit;
class TVelmStringGrid;
}  // namespace VelmGrid

// The base of the four edit dialogs: bound to the window and one object, written back on OK.
class TdlgVPNEdit : public TVelmDialog {
  Q_OBJECT
public:
  explicit TdlgVPNEdit(QWidget* parent = nullptr);
  void SetfrmVPN(TfrmVPN* w);
  void SetRec(void* rec);
  bool IsNew = false;
  bool IsModified = false;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;
  // Writes the object; false (with the reason shown) when a field cannot be taken.
  virtual bool WriteRec() = 0;

protected:
  virtual void InternalPrepare() {}
  virtual void InternalReadRec() = 0;
  void AddButtons(class QVBoxLayout* v);
  TfrmVPN* FfrmVPN = nullptr;
  void* FRec = nullptr;
};

class TdlgVPNGatewayProposalEdit : public TdlgVPNEdit {
  Q_OBJECT
public:
  explicit TdlgVPNGatewayProposalEdit(QWidget* parent = nullptr);
  QLineEdit* edName = nullptr;
  QComboBox* cbAuthMethod = nullptr;
  QComboBox* cbDHGroup = nullptr;
  QComboBox* cbEncryption = nullptr;
  QComboBox* cbHash = nullptr;
  QLineEdit* edLifetime = nullptr;
  bool WriteRec() override;

protected:
  void InternalPrepare() override;
  void InternalReadRec() override;
};

class TdlgVPNTunnelProposalEdit : public TdlgVPNEdit {
  Q_OBJECT
public:
  explicit TdlgVPNTunnelProposalEdit(QWidget* parent = nullptr);
  QLineEdit* edPh2ProName = nullptr;
  QComboBox* cbPh2ProPFS = nullptr;
  QComboBox* cbPh2ProEncryp = nullptr;
  QComboBox* cbPh2ProHash = nullptr;
  QLineEdit* edPh2ProLifetime = nullptr;
  bool WriteRec() override;

protected:
  void InternalPrepare() override;
  void InternalReadRec() override;
};

// The gateway and tunnel dialogs: up to four proposal references on a panel, as many rows shown
// as the number of proposals; the dialog shrinks and grows with it. All four lists are read and
// written whatever the number.
class TdlgVPNProposalRefsEdit : public TdlgVPNEdit {
  Q_OBJECT
public:
  explicit TdlgVPNProposalRefsEdit(QWidget* parent = nullptr);
  QWidget* Proposals_Panel() const { return FProposals_Panel; }
  VelmGrid::TVelmSpinEdit* NumberOfProposals_SpinEdit() const { return FNumberOfProposals_SpinEdit; }
  // The vertical distance between two proposal rows; 0 without a panel.
  int DlgRowHeightPerProposal() const { return GetDlgRowHeightPerProposal(); }

protected:
  virtual int GetDlgRowHeightPerProposal() const;
  // The panel with its four proposal lists, once the dialog's layout is complete.
  void SetProposals_Panel(QWidget* panel, QComboBox* const (&lists)[4]);
  void SetNumberOfProposals_SpinEdit(VelmGrid::TVelmSpinEdit* spin);
  // The window's spin edit that this dialog's number follows and sets.
  virtual VelmGrid::TVelmSpinEdit* WindowSpinEdit() const = 0;
  void InternalPrepare() override;
  void NumberOfProposals_SpinEditChange();

private:
  QWidget* FProposals_Panel = nullptr;
  VelmGrid::TVelmSpinEdit* FNumberOfProposals_SpinEdit = nullptr;
  QComboBox* FLists[4] = {};
  int FHeightWithAllProposals = 0;
};

class TdlgVPNGatewayEdit : public TdlgVPNProposalRefsEdit {
  Q_OBJECT
public:
  explicit TdlgVPNGatewayEdit(QWidget* parent = nullptr);
  QLineEdit* edPh1Name = nullptr;
  QComboBox* cbPh1LocAddrType = nullptr;
  QComboBox* cbPh1RemAddrType = nullptr;
  QComboBox* cbPh1Mode = nullptr;
  QLineEdit* edPh1Key = nullptr;
  QWidget* pnlProposals = nullptr;
  VelmGrid::TVelmSpinEdit* edNumberOfProposals = nullptr;
  QComboBox* cbPh1Proposal[4] = {};
  QLineEdit* edPh1LocAddress = nullptr;
  QLineEdit* edPh1RemAddress = nullptr;
  VelmGrid::TCustomVelmIPAddress* velmipPh1LocAddress = nullptr;
  VelmGrid::TCustomVelmIPAddress* velmipPh1RemAddress = nullptr;
  QLineEdit* edPh1DPDDelay = nullptr;
  bool WriteRec() override;
  // Shows the IPv4 field or the text field for the chosen type, carrying the address over.
  void AddrTypeChanged(bool local);

protected:
  VelmGrid::TVelmSpinEdit* WindowSpinEdit() const override;
  void InternalPrepare() override;
  void InternalReadRec() override;
};

class TdlgVPNTunnelEdit : public TdlgVPNProposalRefsEdit {
  Q_OBJECT
public:
  explicit TdlgVPNTunnelEdit(QWidget* parent = nullptr);
  QLineEdit* edPh2ParName = nullptr;
  QWidget* pnlProposals = nullptr;
  VelmGrid::TVelmSpinEdit* edNumberOfProposals2 = nullptr;
  QComboBox* cbPh2ParProposal[4] = {};
  QComboBox* cbPh2ParEncaps = nullptr;
  QComboBox* cbVPNPhase1 = nullptr;
  QCheckBox* chkbVPNEnabled = nullptr;
  VelmGrid::TCustomVelmIPMask* edPh2ParLocNetMask = nullptr;
  VelmGrid::TCustomVelmIPMask* edPh2ParRemNetMask = nullptr;
  VelmGrid::TCustomVelmIPAddress* edPh2ParLocAddr = nullptr;
  VelmGrid::TCustomVelmIPAddress* edPh2ParRemAddr = nullptr;
  bool WriteRec() override;

protected:
  VelmGrid::TVelmSpinEdit* WindowSpinEdit() const override;
  void InternalPrepare() override;
  void InternalReadRec() override;
};

class TfrmVPN : public QWidget {
  Q_OBJECT
public:
  explicit TfrmVPN(QWidget* parent = nullptr);
  ~TfrmVPN() override;

  QTabWidget* pgMain = nullptr;
  VelmGrid::TVelmStringGrid* sgPhase1 = nullptr;
  VelmGrid::TVelmStringGrid* sgPhase2 = nullptr;
  VelmGrid::TVelmStringGrid* sgPhase1Params = nullptr;
  VelmGrid::TVelmStringGrid* sgPhase2Params = nullptr;
  VelmGrid::TVelmSpinEdit* edNumberOfProposals = nullptr;
  VelmGrid::TVelmSpinEdit* edNumberOfProposals2 = nullptr;
  // Apply, Close or Cancel (by IsModified), Help.
  VelmGrid::TDialogPanel* DialogPanel = nullptr;
  QPushButton* btApply = nullptr;  // the panel's Apply
  QAction* aAdd = nullptr;
  QAction* aEdit = nullptr;
  QAction* aDelete = nullptr;
  QAction* aUp = nullptr;
  QAction* aDown = nullptr;
  // One Up and one Down per page, shown by the page's footer buttons; each acts on the active page
  // and is enabled while the current row of its own page's grid can move that way.
  QAction* aGatewayProposalsUp = nullptr;
  QAction* aGatewayProposalsDown = nullptr;
  QAction* aTunnelProposalsUp = nullptr;
  QAction* aTunnelProposalsDown = nullptr;
  QMenu* PhasePopup = nullptr;
  QAction* aGatewaysUp = nullptr;
  QAction* aGatewaysDown = nullptr;
  QAction* aTunnelsUp = nullptr;
  QAction* aTunnelsDown = nullptr;
  QPushButton* btnGatewayProposalsDown = nullptr;
  QPushButton* btnGatewayProposalsUp = nullptr;
  QPushButton* btnTunnelProposalsDown = nullptr;
  QPushButton* btnTunnelProposalsUp = nullptr;
  QPushButton* btnGatewaysDown = nullptr;
  QPushButton* btnGatewaysUp = nullptr;
  QPushButton* btnTunnlesDown = nullptr;
  QPushButton* btnTunnlesUp = nullptr;

  TVPNPhase1ProposalList Phase1Proposals;
  TVPNPhase2ProposalList Phase2Proposals;
  TVPNPhase1ParamList Phase1Params;
  TVPNPhase2ParamList Phase2Params;
  TVPNPhase1ProposalList DeletedPh1Prop;
  TVPNPhase2ProposalList DeletedPh2Prop;
  TVPNPhase1ParamList DeletedPh1Params;
  TVPNPhase2ParamList DeletedPh2Params;
  int MaxPh1PropCount = 0;
  int MaxPh2PropCount = 0;

  // 1 gateway proposals, 2 tunnel proposals, 3 gateways, 4 tunnels.
  int GetActiveVPNTabIndex() const;
  VelmGrid::TVelmStringGrid* ActiveVPNGrid() const;
  bool HasEditRights() const;
  bool IsModified() const { return FModified; }
  void SetIsModified(bool v);
  bool ReadVelmData();
  void UpdateControls();
  void UpdateActionsCtrl();
  void aAddExecute();
  void aEditExecute();
  void aDeleteExecute();
  void aUpExecute();
  void aDownExecute();
  void ToggleEnabled(int row);
  bool ValidateData();
  bool Apply();
  void Cancel();
  QString CellText(int page, int col, int row) const;
  // In-place lists: the items a cell offers (none: no list), and taking a choice.
  QStringList InPlaceItems(int page, int col, int row) const;
  void InPlaceChoice(int page, int col, int row, const QString& text);

  // Lists of the dialogs.
  void FillProposalCombo(QComboBox* c) const;
  void FillProposal2Combo(QComboBox* c) const;
  void FillPhase1ParamsCombo(QComboBox* c) const;
  TVPNPhase1Proposal* FindP1Proposal(const QString& name) const;
  TVPNPhase2Proposal* FindP2Proposal(const QString& name) const;
  TVPNPhase1Param* GetPhase1Param(const QString& name) const;
  // "login@domain" of each user whose profile allows VPN, sorted without regard to case.
  void FillVelmUsersCombo(QStringList& items) const;
  static constexpr int kUserFQDNAddrType = 3;
  // The same per page, by page number less one.
  QAction* aPageUp[4] = {};
  QAction* aPageDown[4] = {};
  QPushButton* btnPageUp[4] = {};
  QPushButton* btnPageDown[4] = {};

  // Runs an edit dialog modally (tests script it); by default the dialog's own modal run.
  std::function<int(TdlgVPNEdit*)> RunEditDialog;

protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

private:
  void SetPermissions();
  TdlgVPNEdit* MakeDialog(int page);
  int RunDialog(TdlgVPNEdit* d);
  int ActiveCount() const;
  // A grid's in-place list is open (it has the focus).
  bool GridEditing() const;
  void MoveCurrent(int delta);
  bool FModified = false;
  // Counts the reads of the lists: a question's answer is for the lists it was asked about.
  quint64 FReadCount = 0;
  QString FOriginalCaption;
  QString FDefaultDomain;
};
