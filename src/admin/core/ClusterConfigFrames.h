// The frames that show and edit a cluster configuration: the node grid, the panel of one external
// QRB-7 switch, and their composite (a node grid with two switch panels) that the configuration
// dialog and the join wizard embed. The frames never own the model; edits flow upwards through
// OnChanged/OnChange with RebootRequired set.
#pragma once

#include "grid/VedavoGridMediator.h"

#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QLineEdit;
class QToolButton;
class TClusterConfig;
class TClusterEditConfig;
class TClusterNode;
struct TQRB;
class TframeClusterConfig;

namespace VelmGrid {
class TVedavoGrid;
class TCustomVelmIPAddress;
}  // namespace VelmGrid

// Column tags of the node grid.
enum TClusterColumn : int {
  ccNode = 0,
  ccRole = 1,
  ccVelmPorts = 2,
  ccNodeIP = 3,
  ccRtpIP = 4,
  ccCoPorts = 5,
  ccSerial = 6,
  ccState = 7,
  ccNum = 8,
  ccType = 9,
};

// One row per node of the model, read-only.
class TVelmClusterMediator : public VelmGrid::TVedavoGridMediator {
public:
  TVelmClusterMediator(TframeClusterConfig* frame, TClusterConfig* cluster) : FFrame(frame), FCluster(cluster) {}
  TClusterConfig* Cluster() const { return FCluster; }
  int GetRootChildrenCount(VelmGrid::TVedavoGrid* grid) override;
  void GetRootChild(VelmGrid::TVedavoGrid* grid, int childIndex, VelmGrid::TVedavoGridRowInfo& info) override;
  QVariant GetCellValue(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row,
                        VelmGrid::TGetCellValuePurpose purpose) override;
  void SetDataCellDrawAttributes(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row,
                                 VelmGrid::TVedavoGridCellDrawState state, VelmGrid::TFont& font, VelmGrid::TBrush& brush,
                                 VelmGrid::TCellDrawAttributes& attr) override;

protected:
  virtual bool IsEditing() const { return false; }
  // The row's node while it is in the model, else null.
  TClusterNode* Node(VelmGrid::TRowData row) const;
  TframeClusterConfig* FFrame;
  TClusterConfig* FCluster;
};

// The same with the two address columns edited in the frame's IP editor.
class TVelmClusterEditMediator : public TVelmClusterMediator {
public:
  using TVelmClusterMediator::TVelmClusterMediator;
  void SetCellValue(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row, const QVariant& value) override;
  void SetCellEditType(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row, VelmGrid::TEditType& editType) override;
  void SetCellEditControl(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row, VelmGrid::TEditType editType,
                          QWidget*& editControl) override;
  void GetCustomEditorCellValue(VelmGrid::TVedavoGrid* grid, QWidget* editor, int colTag, VelmGrid::TRowData row,
                                QWidget*& controlToSetFocus) override;
  void SetCustomEditorCellValue(VelmGrid::TVedavoGrid* grid, QWidget* editor, int colTag, VelmGrid::TRowData row) override;
  void DoOnDataChange();

protected:
  bool IsEditing() const override { return true; }

private:
  // Stores an address into a node's column; false when nothing changed.
  bool StoreAddress(TClusterNode* node, int colTag, std::uint32_t ip);
};

class TframeClusterConfig : public QWidget {
  Q_OBJECT
public:
  explicit TframeClusterConfig(QWidget* parent = nullptr);
  ~TframeClusterConfig() override;

  // Chosen by the owner before a model is given.
  bool IsEditMode() const { return FIsEditMode; }
  void SetIsEditMode(bool on) { FIsEditMode = on; }
  TClusterConfig* ClusterConfig() const;
  void SetClusterConfig(TClusterConfig* config);
  void SetCoSidePortsVisible(bool on) { SetColumnVisible(ccCoPorts, on); }
  void SetColumnVisible(int tag, bool on);
  void SetColumnCaption(int tag, const QString& caption);
  bool Modified() const { return FModified; }
  void SetModified(bool on);
  void UpdateNumberOfNodes();
  void EnDisableControls();
  // Adds a node of the role with automatic addresses and puts the cursor on its address.
  void AddNode(int role);
  // Ends in-cell editing, storing what was typed.
  void StopEditing();
  // Hides the tool bar and drops the actions' shortcuts (nodes then change only through the owner).
  void HideToolBar();

  void tbAddNodeClick();
  void acAddMemberExecute();
  void acAddRedundantExecute();
  void acDeleteNodeExecute();

  VelmGrid::TVedavoGrid* pvgCluster = nullptr;
  VelmGrid::TCustomVelmIPAddress* ipedIPEditor = nullptr;
  QWidget* tbTools = nullptr;
  QToolButton* tbAddNode = nullptr;
  QToolButton* ToolButton2 = nullptr;
  QToolButton* btnCluster = nullptr;
  QToolButton* btnNode = nullptr;
  QAction* acAddMember = nullptr;
  QAction* acAddRedundant = nullptr;
  QAction* acDeleteNode = nullptr;

  std::function<void()> OnChanged;
  // After the grid's current cell moved (the owner's own enabling).
  std::function<void()> OnCurrentNodeChanged;

private:
  std::unique_ptr<TVelmClusterMediator> FMediator;
  bool FIsEditMode = false;
  bool FModified = false;
};

// The two-system edition's node grid: no RTP address column, no add or remove buttons, and its
// cluster button reads "Configuration".
class TframeClusterConfig2 : public TframeClusterConfig {
  Q_OBJECT
public:
  explicit TframeClusterConfig2(QWidget* parent = nullptr);
};

class TframeQRBConfiguration : public QWidget {
  Q_OBJECT
public:
  explicit TframeQRBConfiguration(QWidget* parent = nullptr);

  void SetQRBConfig(TQRB* qrb);
  bool Checked() const;
  void SetTitle(const QString& title);
  void FillControls();
  void EnDisableControls();

  QWidget* pnlQRBTitle = nullptr;
  QCheckBox* chbEnabled = nullptr;
  QWidget* pnlQRBProperties = nullptr;
  VelmGrid::TCustomVelmIPAddress* edIP = nullptr;
  QLineEdit* edMAC = nullptr;

  std::function<void(TframeQRBConfiguration*)> OnChange;
  std::function<void(TframeQRBConfiguration*)> OnCheck;

private:
  void chbEnabledClick();
  void edIPChange();
  void edMACChange();

  TQRB* FQRB = nullptr;
  int FSilentMode = 0;
};

class TframeClusterQRBConfiguration : public QWidget {
  Q_OBJECT
public:
  explicit TframeClusterQRBConfiguration(QWidget* parent = nullptr);

  void SetClusterConfig(TClusterEditConfig* config);
  TClusterEditConfig* ClusterConfig() const { return FCluster; }
  bool RebootRequired() const { return FRebootRequired; }
  void SetRebootRequired(bool on) { FRebootRequired = on; }
  bool CanShowQRB1() const;
  bool CanShowQRB2() const;
  int CheckedQRBCount() const;
  void EnDisableControls();
  void UpdateNumberOfNodes();
  void StopGridEditing();
  // The two-system edition's twin (TframeClusterQRBConfiguration2).
  bool Twin() const { return FTwin; }
  // Asks for the cluster main IP; true (and a reboot required) when one was entered.
  bool EditClusterMainIP();

  TframeClusterConfig* frameClusterNodes = nullptr;
  TframeQRBConfiguration* QRB1 = nullptr;
  TframeQRBConfiguration* QRB2 = nullptr;
  QWidget* pnlQRB = nullptr;

  std::function<void()> OnChange;

protected:
  // `twin`: the two-system edition's frame around a TframeClusterConfig2.
  TframeClusterQRBConfiguration(QWidget* parent, bool twin);

private:
  void FillControls();
  void OnNodesChanged();
  void OnQRBChanged();
  void OnQRBChecked(TframeQRBConfiguration* sender);

  TClusterEditConfig* FCluster = nullptr;
  int FSilentMode = 0;
  bool FRebootRequired = false;
  bool FTwin = false;
};

// The two-system edition's composite: its node grid is a TframeClusterConfig2 and its main IP
// dialog always reads "Main IP address" / "Main IP configuration".
class TframeClusterQRBConfiguration2 : public TframeClusterQRBConfiguration {
  Q_OBJECT
public:
  explicit TframeClusterQRBConfiguration2(QWidget* parent = nullptr) : TframeClusterQRBConfiguration(parent, true) {}
};

// "02-4F-1D-00-00-00" form of six bytes; the bytes of such a text (blanks read as "0").
QString MacToText(const QByteArray& mac);
QByteArray MacFromText(const QString& text);
