// The parameter frames of the action editor: transfer, transfer to voice mail, transfer to the
// attendant and change of language, with the failure-action chooser they share. Each frame loads
// the editor's working copy of an action, says when its data is complete and when it changed,
// and saves into the working copy.
#pragma once

#include "AAScriptModel.h"
#include "frmAAPropertiesU.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <stdexcept>

class QAction;
class QCheckBox;
class QComboBox;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QLabel;
class TWRequestMediator;
class TWResponseMediator;
class TSendToMediator;
class TAssignActionMediator;
namespace VelmGrid {
class TVedavoGrid;
}

// A dialog chooser: the list, the label "Select dialog", the required mark "*" and a browse
// button that picks a node of the script editor's tree in "Dialogs and Variables".
class TFrameGoto : public QWidget {
  Q_OBJECT
public:
  explicit TFrameGoto(QWidget* parent = nullptr);
  // Fills the list with the items (dialogs with their pictures, variables with their types').
  void SetItems(const QStringList& names, const TAAScript* script);
  QString GetDialogName() const;
  // Selects the item of that name (case ignored; none when absent).
  void SetDialogName(const QString& name);
  void SetLabelVisible(bool visible);
  void SetRequiredVisible(bool visible);
  // The pictures of the list's items (refilled with them).
  void SetImageList(const TAAImageList* images);
  // Opens the browse window; the chosen name is added to the list when missing and selected.
  void btGotoBrowseClick();
  // What the browse window hides: the "Variables" node, or the dialogs.
  bool FExcludeVars = false;
  bool FExcludeDlgs = false;
  // Runs "Dialogs and Variables" for this chooser (installed by the action editor); the chosen
  // node's text, empty when cancelled.
  std::function<QString(const TFrameGoto&)> Browse;

  QComboBox* cmDialogName = nullptr;
  QLabel* lbDialogName = nullptr;
  QLabel* lbRequired = nullptr;
  QPushButton* btGotoBrowse = nullptr;

private:
  const TAAImageList* FImages = nullptr;
  const TAAScript* FScript = nullptr;
};

// "Go to" (with a dialog), "Disconnect" or "Transfer to Attendant".
class TFrameTrAction : public QWidget {
  Q_OBJECT
public:
  explicit TFrameTrAction(QWidget* parent = nullptr);
  void SetDialogs(const QStringList& names);
  void SetActionType(TActionType type);
  TActionType GetActionType() const;
  void SetDialogName(const QString& name);
  QString GetDialogName() const;
  // Complete unless "Go to" lacks a dialog or nothing is chosen.
  bool IsComplete() const;

  QComboBox* cmAction = nullptr;
  TFrameGoto* FrameGoto = nullptr;
  QComboBox* cmDialogName = nullptr;  // the chooser's list

Q_SIGNALS:
  void Changed();
};

class TAAActionFrame : public QWidget {
  Q_OBJECT
public:
  using QWidget::QWidget;
  virtual void InitFrame(TDialogAction& action, const TAAScript& script) = 0;
  // False while the frame is hidden.
  virtual bool IsDataOK() const = 0;
  virtual bool IsModified() const = 0;
  // Writes into the action only while the frame is shown.
  virtual void SaveData(TDialogAction& action) const = 0;
  // A dialog was added or renamed: the lists of dialogs are refilled, keeping their choices.
  virtual void DialogsChanged(const TAAScript& script);
  // The pictures of the frame's lists, its dialog choosers' and its attached-fields window's.
  virtual void SetImages(const TAAImageList* images);
  std::function<void()> OnChange;

protected:
  void Notify();
  const TAAImageList* FImages = nullptr;
  bool FReady = false;
};

// "Transfer": a number or a dialog/variable, the failure action, attached fields, queue priority,
// music on hold and what is played before the transfer.
class TFrameTransfer : public TAAActionFrame {
  Q_OBJECT
public:
  explicit TFrameTransfer(QWidget* parent = nullptr);
  void InitFrame(TDialogAction& action, const TAAScript& script) override;
  bool IsDataOK() const override;
  bool IsModified() const override;
  void SaveData(TDialogAction& action) const override;
  void btChangeClick();

  QRadioButton* rbNumber = nullptr;
  QLineEdit* edNumber = nullptr;
  QRadioButton* rbDialog = nullptr;
  TFrameGoto* FrameGoto = nullptr;
  QComboBox* cmDestination = nullptr;  // the chooser's list
  QLabel* lbNumberRequired = nullptr;
  TFrameTrAction* FrameFailAction = nullptr;
  QLineEdit* edFields = nullptr;
  QPushButton* btChange = nullptr;
  QCheckBox* chkACDQueue = nullptr;
  QComboBox* cbACDPriority = nullptr;
  QLabel* lbACDPriorityRequired = nullptr;  // "*" while chkACDQueue is checked
  QComboBox* cbMusicOnHold = nullptr;
  QComboBox* cbBeforeTransferring = nullptr;

private:
  void UpdateControls();
  QStringList Snapshot() const;
  TDialogAction* FAction = nullptr;
  const TAAScript* FScript = nullptr;
  QStringList FSnapshot;
  bool FFieldsChanged = false;
};

// "Transfer to Attendant": only the attached fields.
class TFrameTransferToAtt : public TAAActionFrame {
  Q_OBJECT
public:
  explicit TFrameTransferToAtt(QWidget* parent = nullptr);
  void InitFrame(TDialogAction& action, const TAAScript& script) override;
  bool IsDataOK() const override { return true; }
  bool IsModified() const override { return FFieldsChanged; }
  void SaveData(TDialogAction&) const override {}
  void btChangeClick();

  QLineEdit* edFields = nullptr;
  QPushButton* btChange = nullptr;

private:
  TDialogAction* FAction = nullptr;
  const TAAScript* FScript = nullptr;
  bool FFieldsChanged = false;
};

// "Transfer to Voice Mail": a mailbox number or a dialog/variable, the greeting, whether to
// disconnect after it, and the failure action.
class TFrameVMAction : public TAAActionFrame {
  Q_OBJECT
public:
  explicit TFrameVMAction(QWidget* parent = nullptr);
  void InitFrame(TDialogAction& action, const TAAScript& script) override;
  bool IsDataOK() const override;
  bool IsModified() const override;
  void SaveData(TDialogAction& action) const override;

  QRadioButton* rbNumber = nullptr;
  QLineEdit* edNumber = nullptr;
  QRadioButton* rbDialog = nullptr;
  TFrameGoto* FrameGoto = nullptr;
  QComboBox* cmDestination = nullptr;  // the chooser's list
  QLabel* lbNumberRequired = nullptr;
  QComboBox* cmGreeting = nullptr;
  QCheckBox* chbDoNotRecord = nullptr;
  TFrameTrAction* FrameFailAction = nullptr;

private:
  void UpdateControls();
  QStringList Snapshot() const;
  QStringList FSnapshot;
};

// "Change Language": the language, then the dialog to go to.
class TFrameLanguage : public TAAActionFrame {
  Q_OBJECT
public:
  explicit TFrameLanguage(QWidget* parent = nullptr);
  void InitFrame(TDialogAction& action, const TAAScript& script) override;
  bool IsDataOK() const override;
  bool IsModified() const override;
  void SaveData(TDialogAction& action) const override;

  QComboBox* cbLanguage = nullptr;
  TFrameGoto* FrameGoto = nullptr;
  QComboBox* cmDialogName = nullptr;  // the chooser's list

private:
  int ChosenLanguage() const;
  int FLanguage = 0;
  QString FDialogName;
};

// "Dial by Name": how names are looked up, how often a caller may search again and what follows,
// what is played before the transfer, and the failure action.
class TFrameDialByName : public TAAActionFrame {
  Q_OBJECT
public:
  explicit TFrameDialByName(QWidget* parent = nullptr);
  void InitFrame(TDialogAction& action, const TAAScript& script) override;
  bool IsDataOK() const override;
  bool IsModified() const override;
  void SaveData(TDialogAction& action) const override;
  // -1 with "&Unlimited", else the edit's number (3 when it is none).
  int GetAttempts() const;
  void SetAttempts(int n);
  // Leaving the attempts edit: a text that is no positive number is refused with the message.
  bool CheckAttempts();

  QRadioButton* rbLookup[3] = {};
  QRadioButton* rbUnlimited = nullptr;
  QRadioButton* rbExactly = nullptr;
  QLineEdit* edAttempts = nullptr;
  TFrameTrAction* FrameNFAction = nullptr;
  QRadioButton* rbBefore[4] = {};
  QCheckBox* chSpeakNames = nullptr;
  TFrameTrAction* FrameTransferFail = nullptr;

protected:
  bool eventFilter(QObject* o, QEvent* e) override;

private:
  void UpdateButtons();
  QStringList Snapshot() const;
  QStringList FSnapshot;
};

// "Assign to Variable": rows of variable and value (a name or a text), then the dialog to go to,
// and the one on failure.
class TFrameAssignAction : public TAAActionFrame {
  Q_OBJECT
public:
  explicit TFrameAssignAction(QWidget* parent = nullptr);
  ~TFrameAssignAction() override;
  void InitFrame(TDialogAction& action, const TAAScript& script) override;
  bool IsDataOK() const override;
  bool IsModified() const override;
  void SaveData(TDialogAction& action) const override;
  void aAddExecute();
  void aDeleteExecute();

  VelmGrid::TVedavoGrid* pvgAssign = nullptr;
  // The grid's editors: the names of variables and dialogs, the text of a constant value.
  QComboBox* cbAssignGridCombo = nullptr;
  QLineEdit* edAssignValue = nullptr;
  QPushButton* btAdd = nullptr;
  QPushButton* btDelete = nullptr;
  QAction* aAdd = nullptr;
  QAction* aDelete = nullptr;
  TFrameGoto* FrameThenGoto = nullptr;
  TFrameGoto* FrameFailGoto = nullptr;
  QComboBox* cmThenGoto = nullptr;  // the choosers' lists
  QComboBox* cmFailGoto = nullptr;

private:
  void Refresh();
  std::unique_ptr<TAssignActionMediator> FMediator;
  TDialogAction* FAction = nullptr;
  const TAAScript* FScript = nullptr;
  QStringList FVariables;
  QString FDialogName;
  bool FRowsChanged = false;
  bool FRefreshing = false;
};

// The name a chosen script file is saved under: an existing file keeps its name; a new one gets
// the script type's extension (".asp", ".php", ".pl") unless it has it already.
QString AA_WebScriptFileName(const QString& chosen, int scriptType);

enum TWebRequestGridType { wrgRequest = 0, wrgResponse = 1 };

// A web request check that failed on one cell of the request or response grid.
class EWebRequestException : public std::runtime_error {
public:
  EWebRequestException(const QString& message, int row, int col, TWebRequestGridType grid)
      : std::runtime_error(message.toStdString()), FGrid(grid), FRow(row), FCol(col) {}
  TWebRequestGridType FGrid;
  int FRow;
  int FCol;
};

// "Web Server Request": the URL with its parameters, the answers stored in variables, where to go
// after it and on failure, and the script skeleton's type and file.
class TFrameWebRequest : public TAAActionFrame {
  Q_OBJECT
public:
  explicit TFrameWebRequest(QWidget* parent = nullptr);
  ~TFrameWebRequest() override;
  void InitFrame(TDialogAction& action, const TAAScript& script) override;
  bool IsDataOK() const override;
  bool IsModified() const override;
  void SaveData(TDialogAction& action) const override;
  // Duplicate parameters or response variables: the message, the cell made current, false.
  bool ValidateData();
  void SetIsHangupAction(bool hangup);
  // Where the script file's save dialog starts while no file is named: the project's folder for
  // scripts.
  void SetInitDir(const QString& dir) { FInitDir = dir; }
  // Also refills the request rows' value list, keeping their choices.
  void DialogsChanged(const TAAScript& script) override;
  // Also the pictures of the go-to lists and of the grids' name lists.
  void SetImages(const TAAImageList* images) override;
  // Detaches the grids' mediators and frees them.
  void DestroyFrame();
  void aAddExecute();
  void aDeleteExecute();
  void btBrowseClick();
  // Picks the file to save the script as (tests replace it); empty when cancelled.
  std::function<QString(const QString& filter)> ChooseFile;

  QComboBox* cbSelectDialog = nullptr;
  QComboBox* cbOnFailure = nullptr;
  QTabWidget* pcWebRequest = nullptr;
  QLineEdit* edWebReqURL = nullptr;
  VelmGrid::TVedavoGrid* pvgRequest = nullptr;
  // The request grid's editors: the text of a parameter or value, the name of a variable value.
  QLineEdit* edWebReqValue = nullptr;
  QComboBox* cbRequestCombo = nullptr;
  QLineEdit* edWebReqFetchTimeout = nullptr;
  QCheckBox* chkUsePost = nullptr;
  VelmGrid::TVedavoGrid* pvgResponse = nullptr;
  QComboBox* cbRespCombo = nullptr;
  QComboBox* cbScriptType = nullptr;
  QLineEdit* edFileName = nullptr;
  QPushButton* btDeleteRequest = nullptr;
  QPushButton* btDeleteResponse = nullptr;

private:
  void Refresh();
  void UpdateControls();
  TDialogAction* FAction = nullptr;
  const TAAScript* FScript = nullptr;
  std::unique_ptr<TWRequestMediator> FRequestMediator;
  std::unique_ptr<TWResponseMediator> FResponseMediator;
  QList<QAction*> FGridDeletes;  // the grids' pop-up "&Delete"
  QString FInitDir;  // where the save dialog starts: the project's folder for scripts
  QStringList FValueChoices;
  QStringList FVariables;
  QList<QWidget*> FStars;
  QList<QWidget*> FGotoLabels;
  bool FIsVarsChanged = false;
  bool FIsHangupAction = false;
  bool FRefreshing = false;
};

// "Fax on Demand": where the fax document comes from, the numbers it goes to, where to go after.
class TFrameFaxOnDemand : public TAAActionFrame {
  Q_OBJECT
public:
  explicit TFrameFaxOnDemand(QWidget* parent = nullptr);
  ~TFrameFaxOnDemand() override;
  void InitFrame(TDialogAction& action, const TAAScript& script) override;
  bool IsDataOK() const override;
  bool IsModified() const override;
  void SaveData(TDialogAction& action) const override;
  // Each send-to row without a value: the cell made current and "Please specify Value.".
  bool ValidateData();
  void SetIsHangupAction(bool hangup);
  // Also the pictures of the go-to lists and of the grid's variable list.
  void SetImages(const TAAImageList* images) override;
  // The grid lets its mediator go, which is freed.
  void DestroyFrame();
  void aAddExecute();
  void aDeleteExecute();

  QRadioButton* rbURL = nullptr;
  QLineEdit* edFaxURL = nullptr;
  QRadioButton* rbVar = nullptr;
  TFrameGoto* FrameGoto = nullptr;
  QComboBox* cmVariable = nullptr;  // the chooser's list
  QLabel* lbURLRequired = nullptr;
  QLineEdit* edFaxFetchTimeout = nullptr;
  VelmGrid::TVedavoGrid* pvgSendTo = nullptr;
  QComboBox* cbFaxGridCombo = nullptr;
  QComboBox* cbAfterDialog = nullptr;
  QComboBox* cbFailDialog = nullptr;

private:
  void Refresh();
  void UpdateControls();
  TDialogAction* FAction = nullptr;
  TFaxOnDemandRec FOld;
  TSendToMediator* FSendToMediator = nullptr;
  QAction* FGridDelete = nullptr;
  const TAAScript* FScript = nullptr;
  QStringList FVariables;
  QList<QWidget*> FGotoControls;
  bool FIsGridModified = false;
  bool FIsHangupAction = false;
  bool FRefreshing = false;
};
