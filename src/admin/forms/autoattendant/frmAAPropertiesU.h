// Project-wide editors of a script: the variable type helpers, the "Attached Fields" window, the
// variables grid the script editor shows for its "Variables" node, and "Script Properties".
#pragma once

#include "core/MessageDlg.h"

#include "AAScriptModel.h"

#include <QIcon>

class QPainter;
#include <QWidget>

#include <functional>
#include <memory>

class QAbstractItemView;
class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;
struct TAAProjectDef;
class TAAVarsMediator;
class TAttachedFieldsMediator;
namespace VelmGrid {
class TVedavoGrid;
}

// ---- variable and web script types -------------------------------------------------------------

// A set of variable types: bit t for type t (all five: 31).
using TAAVarTypeSet = unsigned;
inline constexpr TAAVarTypeSet kAllVarTypes = 31;

// The tree image of a variable type (2 for any other value).
int AA_GetVarImgIndexByType(int type);
// The pictures of the script editor's tree by image index: 0 the root dialog, 1 "Unused
// dialogs", 2 "Variables", 3 a dialog, 4-9 the variable types. Empty outside.
QIcon AA_TreeImage(int index);
// The script editor's tree pictures by image index (AA_TreeImage's unless replaced). The windows
// and frames the editor opens draw the pictures of their dialogs and variables from the list they
// are given (AA_TreeImage's without one).
class TAAImageList {
public:
  TAAImageList();
  QIcon Image(int index) const;
  void SetImage(int index, const QIcon& image);
  int Count() const { return int(FImages.size()); }

private:
  QList<QIcon> FImages;
};
// The picture of that index in the list, AA_TreeImage's without a list.
QIcon AA_ListImage(const TAAImageList* images, int index);
// The picture of a name: a variable's (or predefined variable's) type, the root dialog's or a
// dialog's.
QIcon AA_NameImage(const QString& name, const TAAVariableList* vars, const TAAImageList* images);
// Paints a 16-pixel rounded tile of `color` with a short white mark.
void AA_PaintMarkedTile(QPainter& p, const QColor& color, const QString& mark, int pixelSize);
namespace aaprops {
QPushButton* MakeButton(QWidget* parent, const char* name, const char* text);
// An action of `parent` (added to it) with that object name and caption.
QAction* MakeAction(QWidget* parent, const char* name, const char* text);
}  // namespace aaprops
// Stores and closes a cell editor still open in the grid (its editor keeps the focus when a tool
// button is clicked or a pop-up menu opens), as a click elsewhere would; before the rows are
// rebuilt or the data is saved.
void AA_EndGridEditing(QAbstractItemView* grid);
// Gives a tree node the picture and keeps its index (Qt::UserRole + 1).
void AA_SetTreeImage(QTreeWidgetItem* node, int index);
inline constexpr int kAATreeImageRole = Qt::UserRole + 1;
// "ASP", "PHP" and "Perl" with their codes as item data (the request frames cannot pick "Servlet").
void AA_FillScripTypeCombo(QComboBox& combo);
// The predefined variables; with `onlyNumeric` those of type VAR_INTEGER.
void AA_AddPredefinedVarsToCombo(QComboBox& combo, bool onlyNumeric);
// A predefined variable is added when `types` is empty or holds its type and `indexes` (bit i for
// index i) is empty or holds its index; the type code is the item's data.
void AA_AddPredefinedVarsToCombo(QComboBox& combo, TAAVarTypeSet types, unsigned indexes);

// ---- "Attached Fields" -------------------------------------------------------------------------

class TfrmAttachedFields : public TVelmDialog {
  Q_OBJECT
public:
  explicit TfrmAttachedFields(QWidget* parent = nullptr);
  ~TfrmAttachedFields() override;

  // Copied in; AttFields() holds the edited list.
  void SetAttFields(const TAttFieldList& fields);
  const TAttFieldList& AttFields() const { return FAttFields; }
  void SetVars(const TAAVariableList* vars) { FVars = vars; }
  void SetDialogs(const TDialogList* dialogs) { FDialogs = dialogs; }
  // The pictures of the value list's names.
  void SetImages(const TAAImageList* images) { FImages = images; }
  // The names the value of a variable field is chosen from.
  QStringList ValueChoices() const;

  void aAddExecute();
  void aDeleteExecute();
  // OK: refused with the message while a key or value is empty.
  void btOkClick();

  VelmGrid::TVedavoGrid* pvgAttachedFields = nullptr;
  // The value editors: the names of a variable field, the text of any other cell.
  QComboBox* cbGridValue = nullptr;
  QLineEdit* edGridValue = nullptr;
  QAction* aAdd = nullptr;
  QAction* aDelete = nullptr;
  QPushButton* btOk = nullptr;
  QPushButton* btCancel = nullptr;

protected:
  void showEvent(QShowEvent* e) override;

private:
  void Refresh();
  void UpdateActions();

  std::unique_ptr<TAttachedFieldsMediator> FGridMediator;
  TAttFieldList FAttFields;
  const TAAVariableList* FVars = nullptr;
  const TDialogList* FDialogs = nullptr;
  const TAAImageList* FImages = nullptr;
  bool FRefreshing = false;
};

// ---- the variables grid ------------------------------------------------------------------------

class TFrameVarsGrid : public QWidget {
  Q_OBJECT
public:
  explicit TFrameVarsGrid(QWidget* parent = nullptr);
  ~TFrameVarsGrid() override;

  void InitFrame(TAAScript* script);
  void DestroyFrame();
  // Refills the rows from the variables (sorted by name).
  void UpdateData();
  void UpdateControls();
  TAAVariable* GetCurVar() const;
  // Selects the variable's row without raising OnPosChange; no change when it is absent.
  void SetCurVar(const TAAVariable* var);
  // The "Variables" node of the editor's tree, when there is one.
  void SetTree(QTreeWidgetItem* varsNode) { FVarsTreeNode = varsNode; }

  void aAddExecute();
  void aDeleteExecute();
  void aRenameExecute();

  // May the variable of that name be deleted (the editor reports where it is used)?
  std::function<bool(const QString&)> ACheckReferenceFunc;
  std::function<void()> OnChange;
  std::function<void()> OnPosChange;
  // The editor's rename action.
  std::function<void()> OnRename;
  // Renames the variable (and its references) to the name typed in its cell; false when refused.
  std::function<bool(const QString& oldName, const QString& newName)> OnRenameTo;

  VelmGrid::TVedavoGrid* pvgVars = nullptr;
  // The type column's editor.
  QComboBox* cbVarType = nullptr;
  QAction* aAdd = nullptr;
  QAction* aDelete = nullptr;
  QAction* aRename = nullptr;
  TAAVarsMediator* AMediator() const { return FMediator.get(); }
  // The editor form that puts a refused name's cell back into editing.
  void SetMainForm(QWidget* form);

private:
  std::unique_ptr<TAAVarsMediator> FMediator;
  TAAScript* FScript = nullptr;
  QTreeWidgetItem* FVarsTreeNode = nullptr;
  bool FIsReady = false;
  bool FIsInternalChanges = false;
};

// ---- "Script Properties" -----------------------------------------------------------------------

class TfrmProperties : public TVelmDialog {
  Q_OBJECT
public:
  explicit TfrmProperties(QWidget* parent = nullptr);
  ~TfrmProperties() override;

  // The project whose properties are edited; fills the controls from a working copy.
  void SetProjectDef(TAAScript* script, TAAProjectDef* project = nullptr);
  bool IsModified() const { return FIsModified; }
  // The editor's tree pictures, handed on to "Attached Fields".
  void SetImages(const TAAImageList* images) { FTreeViewImages = images; }
  // The editor's tree, for the hang-up action editor's "Dialogs and Variables".
  void SetTreeView(const QTreeWidget* tree) { FTreeView = tree; }
  const TAAImageList* AImages() const { return FTreeViewImages; }
  // Something was applied to the project.
  bool IsProjectModified() const { return FIsProjectModified; }
  const TProjectProperties& EditedProperties() const { return *FEditedProperties; }

  // Checks the variable names and copies the working copy into the project; false (and nothing
  // applied) with the message shown.
  bool btApplyClick();
  void btCancelClick();
  void btChangeClick();
  void btChangeOnHangupActionClick();
  void btBrowseClick();

  QLineEdit* edTimeout1 = nullptr;
  QLineEdit* edTimeout2 = nullptr;
  QLineEdit* edInputTerm = nullptr;
  QCheckBox* chInterruptable = nullptr;
  QSpinBox* edRepeat = nullptr;
  QSpinBox* edWait = nullptr;
  QButtonGroup* rgBeforeTransferAction = nullptr;
  QCheckBox* cbOnHangupAction = nullptr;
  QLabel* stOnHangupAction = nullptr;
  QPushButton* btChangeOnHangupAction = nullptr;
  QLineEdit* edOpDigit = nullptr;
  QLineEdit* edOpExt = nullptr;
  QLineEdit* edFields = nullptr;
  QPushButton* btChange = nullptr;
  QSpinBox* edFetchTimeout = nullptr;
  QCheckBox* chkUsePost = nullptr;
  QComboBox* cbScriptType = nullptr;
  QLineEdit* edDefaultDir = nullptr;
  QPushButton* btBrowse = nullptr;
  QComboBox* cbLanguage = nullptr;
  QCheckBox* chbKeepLangOnTransfers = nullptr;
  QPushButton* btApply = nullptr;
  QPushButton* btCancel = nullptr;

  // Runs the hang-up action editor on the action; true on OK (tests replace it).
  std::function<bool(TDialogAction&)> EditHangupAction;
  // Picks a folder (tests replace it); empty when cancelled.
  std::function<QString(const QString&)> ChooseFolder;

protected:
  bool eventFilter(QObject* o, QEvent* e) override;

private:
  void FillControls();
  void ControlsToProperties();
  void SetModifiedState(bool m);
  void UpdateHangupControls();

  TAAScript* FScript = nullptr;
  TAAProjectDef* FProjectDef = nullptr;
  const TAAImageList* FTreeViewImages = nullptr;
  const QTreeWidget* FTreeView = nullptr;
  std::unique_ptr<TProjectProperties> FEditedProperties;
  bool FIsModified = false;
  bool FIsProjectModified = false;
  bool FInternalChange = false;
};
