// UI-test automation: the registry that maps a window class to its wrapper, the wrapper bases,
// window handles of the tests, the modal waiter and the pressing and value operations the
// wrappers share. Everything runs on the user-interface thread.
#pragma once

#include "AdminKitExport.h"

#include <QByteArray>
#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

class QAbstractButton;
class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QTabBar;
class QTabWidget;
class QTreeWidget;
class QWidget;
struct QMetaObject;
namespace VelmGrid {
class TDialogPanel;
class TVedavoGrid;
class TVelmStringGrid;
class TStringGrid;
class TCustomDrawGrid;
}

// Request kinds (slot n of a wrapper answers kind n).
enum TUTC2UICommand : int {
  utc_command = 0, utc_set = 1, utc_get = 2, utc_table_add = 3, utc_table_find = 4,
  utc_table_get = 5, utc_table_set = 6, utc_help = 7
};

// One request and its answer, owned by the dispatcher. `fire` signals the waiting requester;
// it runs once.
struct TUTCRequest {
  int command = utc_command;
  int wid = 0;
  QByteArray name, p2, p3;
  int int_result = 0;
  bool bool_result = false;
  QByteArray str_result;
  std::function<void(TUTCRequest&)> fire;
};

// Test handles of windows: 0 stands for the main window, -1 for no window; every other window
// gets a positive number the first time it is asked for, valid while it lives.
class VELM_ADMINKIT_EXPORT UTCHandles {
public:
  static int HandleOf(QWidget* window);
  static QWidget* WindowOf(int handle);  // null for a closed or unknown window
  static void SetMainForm(QWidget* mainForm);
  static QWidget* MainForm();
};

class TUTCGenericWrapper;
class TUTCFormWrapper;
using TUTCWrapperFactory = TUTCFormWrapper* (*)(QWidget* control);

class VELM_ADMINKIT_EXPORT IWrapperManager {
public:
  virtual ~IWrapperManager() = default;
  virtual void RegisterWrapper(const QMetaObject* formClass, TUTCWrapperFactory wrapper) = 0;
  virtual TUTCGenericWrapper* GetWrapper(qintptr handle) = 0;
  virtual TUTCGenericWrapper* GetWrapper(QWidget* control) = 0;
  // Removes the class's entry when it holds this factory (a plug-in that unloads takes its
  // wrappers with it and never another's); true when removed.
  virtual bool UnregisterWrapper(const QMetaObject* formClass, TUTCWrapperFactory wrapper) = 0;
};

// The single registry.
extern "C" VELM_ADMINKIT_EXPORT IWrapperManager* UTC_GetWrapperManager();
VELM_ADMINKIT_EXPORT IWrapperManager* WrapperManager();
VELM_ADMINKIT_EXPORT void RegisterFormWrapper(const QMetaObject* formClass, TUTCWrapperFactory wrapper);
VELM_ADMINKIT_EXPORT bool UnregisterFormWrapper(const QMetaObject* formClass, TUTCWrapperFactory wrapper);

struct TUTCResult {
  bool error = false;
  bool as_bool = false;
  int as_int = 0;
  QString as_string;
};

class VELM_ADMINKIT_EXPORT TUTCGenericWrapper {
public:
  TUTCGenericWrapper() = default;
  virtual ~TUTCGenericWrapper();
  TUTCGenericWrapper(const TUTCGenericWrapper&) = delete;
  TUTCGenericWrapper& operator=(const TUTCGenericWrapper&) = delete;

  virtual int UTCCommand();
  virtual bool UTCSet();
  virtual QString UTCGet();
  virtual bool UTCTableAdd();
  virtual bool UTCTableFind();
  virtual QString UTCTableGet();
  virtual bool UTCTableSet();

  void SetParams(TUTCRequest* request);
  void SetResult(int value);
  void FireEvent();
  bool Fired() const { return m_fired; }
  TUTCRequest* Request() const { return m_request; }
  QString CmdName() const;
  QString P2() const;
  QString P3() const;

  // Pressing operations: 0 (or a window handle) when done, -1 otherwise.
  static int FindWindowByClassName(const QString& className);
  static bool KosherWindow(QWidget* window);
  int SimpleAction(QAction* action);
  int WindowAction(QAction* action, const QString& className);
  int ModalAction(QAction* action, const QString& className);
  int SimpleButton(QAbstractButton* button);
  int WindowButton(QAbstractButton* button, const QString& className);
  int ModalButton(QAbstractButton* button, const QString& className);

  // The platform's text-to-integer conversion: raises std::invalid_argument for a text that is
  // not an integer.
  static int ToInteger(const QString& text);

  // Pressing operations on a form class: the first open window of the class (or a class
  // derived from it) when it is visible and enabled; the modal waiter armed before a grid's
  // cell button runs; a dialog panel's Apply and Close as its buttons would.
  static int FindWindow(const QMetaObject* formClass);
  int WindowAction(QAction* action, const QMetaObject* formClass);
  int ModalGridBtn(VelmGrid::TVelmStringGrid* grid, const QString& className);
  static int ApplyDialogPanel(VelmGrid::TDialogPanel* panel);
  static int CloseDialogPanel(VelmGrid::TDialogPanel* panel);

  // Value operations.
  static bool SetText(QWidget* control, const QString& text);
  static QString GetText(QWidget* control);
  static int DoCheckBox(QCheckBox* box, const QString& state);
  static int ChangeTab(QTabWidget* pages, int index);
  static int ChangeTab(QTabBar* tabs, int index);
  // 0 when checked afterwards; -1 when not, or disabled.
  static int SelectRadioButton(QRadioButton* button);
  // 0 when the item at index is selected afterwards (its activation fired); -1 otherwise.
  static int SelectComboItem(QComboBox* combo, int index);
  // Inverts an enabled box; false when disabled.
  static bool CheckBox(QCheckBox* box);
  // 0 when the enabled box holds the state afterwards; -1 otherwise.
  static int CheckBox(QCheckBox* box, bool state);
  // Selects the item p2 (found without regard to case) and fires its click; false when none.
  bool SelectListBox(QListWidget* list);
  // Sets the check box or edit named `name` among the container's direct children (nested
  // containers are searched first, their matches set but not reported); true when none matched.
  // A check-box value that is no Boolean text raises std::invalid_argument.
  static bool UTCSetChildControl(QWidget* container, const QString& name, const QString& value);
  // Walks the tree by the names of a delimited path (names also end at blanks unless quoted);
  // selects and expands the last node; false when a name is not found or the path is empty.
  static bool SelectNodeByPath(QTreeWidget* tree, QChar delimiter, QChar quote, const QString& path);
  // The names of a delimited text as the path walk reads them.
  static QStringList SplitDelimitedText(const QString& text, QChar delimiter, QChar quote);

  // Tree-grid operations: a column by its position in the column list (hidden ones count), a
  // row by data row; values go through the grid's mediator and compare as texts. A number that
  // a spin-edit editor cannot take raises std::invalid_argument.
  static int PvGridGetColIndex(VelmGrid::TVedavoGrid* grid, const QString& caption);
  static QString PvGridGetText(VelmGrid::TVedavoGrid* grid, int col, int row);
  static void PvGridSetText(VelmGrid::TVedavoGrid* grid, int col, int row, const QString& text);
  static void PvGridSafeSetText(VelmGrid::TVedavoGrid* grid, int col, int row, const QString& text);
  static void PvGridSetCustomText(VelmGrid::TVedavoGrid* grid, int col, int row, const QString& text);
  // Makes the first row whose cell shows the text current; its data row, -1 when none.
  static int PvGridFindRow(VelmGrid::TVedavoGrid* grid, int col, const QString& text);
  // p2 names the column (its position in the table), p3 the text.
  bool DoPvTableFind(VelmGrid::TVedavoGrid* grid, const QStringList& columnNames);
  bool DoPvTableSet(VelmGrid::TVedavoGrid* grid, const QStringList& columnNames);
  // p2 is a column's persistent tag, p3 the text; the last matching row stays selected.
  bool FindInVedavoGrid(VelmGrid::TVedavoGrid* grid);

  // String-grid operations. A typed string grid's columns are addressed by their position among
  // the visible columns, its rows by data row.
  static int GetVelmColIndByName(VelmGrid::TVelmStringGrid* grid, const QString& name);
  // p2 names the column, p3 the text; the last matching row stays current.
  bool FindInVelmStringGrid(VelmGrid::TVelmStringGrid* grid);
  // The first row whose cell in the column is p3 becomes current.
  bool FindInVelmStringGridCol(VelmGrid::TVelmStringGrid* grid, int col);
  // Writes a cell the way the user's edit (or the cell combo's choice) does.
  static bool FillVelmStringGrid(VelmGrid::TVelmStringGrid* grid, int col, int row, const QString& text, bool combo);
  // p2 is the column number (std::invalid_argument when it is none), p3 the text.
  bool FindInStringGrid(VelmGrid::TStringGrid* grid);
  // Compares p3 with the texts the grid's edit-text handler gives for the data rows.
  bool FindInDrawGrid(VelmGrid::TCustomDrawGrid* grid, int col);
  static QString GetFromDrawGrid(VelmGrid::TCustomDrawGrid* grid, int col);

private:
  bool m_fired = false;
  TUTCRequest* m_request = nullptr;
};

class VELM_ADMINKIT_EXPORT TUTCFormWrapper : public TUTCGenericWrapper {
public:
  // `control` must be a form: a window of its own or a child window of the main frame. Anything
  // else raises EUTCInvalidCast.
  explicit TUTCFormWrapper(QWidget* control);
  int UTCCommand() override;
  TUTCResult ProcessChildWrapper(QWidget* control);

  static bool IsForm(const QWidget* control);

protected:
  // A frame's wrapper: the frame is kept in FFrame, FForm stays empty, so that the form commands
  // ("Close", "DefaultButton", "CancelButton") never act on a frame inside a window.
  struct TFrameOf {
    QWidget* frame;
  };
  explicit TUTCFormWrapper(TFrameOf frame);

  QPointer<QWidget> FForm;
  QPointer<QWidget> FFrame;
};

// A control handed to a wrapper that is not of the wrapper's kind.
class VELM_ADMINKIT_EXPORT EUTCInvalidCast : public std::runtime_error {
public:
  explicit EUTCInvalidCast(const QWidget* control, const char* expected);
};

// The control as the wrapper's own class; anything else raises EUTCInvalidCast.
template <class T>
T* UTCCast(QWidget* control) {
  T* typed = qobject_cast<T*>(control);
  if (!typed) throw EUTCInvalidCast(control, T::staticMetaObject.className());
  return typed;
}

// The layout and key requests on any window (its handle first in p2): "WorkArea", "WindowRect",
// "WindowButton" and "WindowColumn" (p2 "handle index") answer texts of numbers; the commands
// "PressKey" (p2 "handle Escape|F1|Enter") and "PressWindowButton" (p2 "handle index") answer 0
// when done, -1 otherwise; "Screenshot" (p2 "handle name") writes the window's picture into the
// folder VELM_UTC_SCREENS names. False when the name is none of them.
VELM_ADMINKIT_EXPORT bool UTCLayoutGet(const QString& name, const QString& p2, QString& answer);
VELM_ADMINKIT_EXPORT bool UTCLayoutCommand(const QString& name, const QString& p2, int& answer);

// The modal waiter: armed before a control opens a modal dialog; the dialog's activation
// answers the request with the dialog's handle.
VELM_ADMINKIT_EXPORT bool SetModalWaiter(const QString& className, TUTCGenericWrapper* wrapper);
VELM_ADMINKIT_EXPORT void CheckForModalWaiter(QWidget* form);
// Drops a waiter armed by this wrapper (when its request ends without the dialog).
VELM_ADMINKIT_EXPORT void DropModalWaiter(TUTCGenericWrapper* wrapper);
VELM_ADMINKIT_EXPORT bool ModalWaiterPending();

// Whether the window is of the class or derives from it, by class name without regard to case; a
// name without "::" also matches a class's own name inside its namespace ("TConfirmPasswordDlg" is
// "VelmGrid::TConfirmPasswordDlg").
VELM_ADMINKIT_EXPORT bool WidgetIsOfClass(const QWidget* window, const QString& className);

// The base of every modal dialog a request can wait for.
class VELM_ADMINKIT_EXPORT TUTCDialog : public QDialog {
  Q_OBJECT
public:
  explicit TUTCDialog(QWidget* parent = nullptr);

protected:
  void showEvent(QShowEvent* event) override;
};
