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

#include <functional>

class QAbstractButton;
class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QTabWidget;
class QWidget;
struct QMetaObject;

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
};

// The single registry.
extern "C" VELM_ADMINKIT_EXPORT IWrapperManager* UTC_GetWrapperManager();
VELM_ADMINKIT_EXPORT IWrapperManager* WrapperManager();
VELM_ADMINKIT_EXPORT void RegisterFormWrapper(const QMetaObject* formClass, TUTCWrapperFactory wrapper);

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

  // Value operations.
  static bool SetText(QWidget* control, const QString& text);
  static QString GetText(QWidget* control);
  static int DoCheckBox(QCheckBox* box, const QString& state);
  static int ChangeTab(QTabWidget* pages, int index);

private:
  bool m_fired = false;
  TUTCRequest* m_request = nullptr;
};

class VELM_ADMINKIT_EXPORT TUTCFormWrapper : public TUTCGenericWrapper {
public:
  explicit TUTCFormWrapper(QWidget* control);
  int UTCCommand() override;
  TUTCResult ProcessChildWrapper(QWidget* control);

protected:
  QPointer<QWidget> FForm;
};

// The modal waiter: armed before a control opens a modal dialog; the dialog's activation
// answers the request with the dialog's handle.
VELM_ADMINKIT_EXPORT bool SetModalWaiter(const QString& className, TUTCGenericWrapper* wrapper);
VELM_ADMINKIT_EXPORT void CheckForModalWaiter(QWidget* form);
// Drops a waiter armed by this wrapper (when its request ends without the dialog).
VELM_ADMINKIT_EXPORT void DropModalWaiter(TUTCGenericWrapper* wrapper);
VELM_ADMINKIT_EXPORT bool ModalWaiterPending();

// Whether the window is of the class or derives from it, by class name.
VELM_ADMINKIT_EXPORT bool WidgetIsOfClass(const QWidget* window, const QString& className);

// The base of every modal dialog a request can wait for.
class VELM_ADMINKIT_EXPORT TUTCDialog : public QDialog {
  Q_OBJECT
public:
  explicit TUTCDialog(QWidget* parent = nullptr);

protected:
  void showEvent(QShowEvent* event) override;
};
