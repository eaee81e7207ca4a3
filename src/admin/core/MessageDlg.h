// Every message box of the program goes through VelmMessageDlg (in UI-test mode nothing is shown
// and the first fitting button answers); TVelmDialog is the base of the program's modal dialogs.
#pragma once

#include "utc/UTCWrapper.h"
#include "utc/VelmDialog.h"

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

class QCloseEvent;

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation };
enum TModalResultValue : int {
  mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7,
  mrClose = 8, mrHelp = 9, mrAll = 12, mrNoToAll = 13, mrYesToAll = 14
};
enum TMsgDlgBtn : unsigned {
  mbYes = 1u << 0, mbNo = 1u << 1, mbOK = 1u << 2, mbCancel = 1u << 3, mbAbort = 1u << 4,
  mbRetry = 1u << 5, mbIgnore = 1u << 6, mbAll = 1u << 7, mbNoToAll = 1u << 8,
  mbYesToAll = 1u << 9, mbHelp = 1u << 10, mbClose = 1u << 11
};

// `title` replaces the title of the box's kind when given.
int VelmMessageDlg(const QString& message, TMsgDlgType type, unsigned buttons, int helpCtx,
                   const QString& title = QString());
// A box titled `caption` (the kind's title when empty), owned by `owner` (the active window when
// nil), for the boxes that carry their window's caption. `defaultBtn` (one of `buttons`) is the
// button Enter presses; 0 leaves it to the platform (the first affirmative one).
int VelmMessageDlg(QWidget* owner, const QString& caption, const QString& message, TMsgDlgType type, unsigned buttons,
                   int helpCtx, unsigned defaultBtn = 0);
int ShowInfoDlg(const QString& message, bool cancelBtn = false, int helpCtx = 0);
int ShowErrorDlg(const QString& message, int helpCtx = 0);
int ShowWarningDlg(const QString& message, int helpCtx = 0);
int ShowWarningQuestionDlg(const QString& message, int helpCtx = 0);
int ShowQuestionDlg(const QString& message, bool cancelBtn = false, int helpCtx = 0);
// The same boxes with a format text ("%s", "%d", ...) and its arguments, formatted first.
int ShowInfoDlgFmt(const QString& format, const QVariantList& args, bool cancelBtn = false, int helpCtx = 0);
int ShowErrorDlgFmt(const QString& format, const QVariantList& args, int helpCtx = 0);
int ShowWarningDlgFmt(const QString& format, const QVariantList& args, int helpCtx = 0);
int ShowWarningQuestionDlgFmt(const QString& format, const QVariantList& args, int helpCtx = 0);
int ShowQuestionDlgFmt(const QString& format, const QVariantList& args, bool cancelBtn = false, int helpCtx = 0);
// The error box, silent while the connection is marked broken.
void ShowError(const QString& message);
bool DiscardConfirmed();
// Cancel of a window with unsaved edits: after "Discard Changes?" the window reloads (a library
// error of the reload is shown). False when the administrator keeps the edits.
bool DiscardAndReload(const std::function<void()>& reload);
// Close/Cancel of an editing window: closes it when nothing changed, else DiscardAndReload.
void CloseOrDiscard(QWidget* window, bool changed, const std::function<void()>& reload);
// Closing a window: with unsaved edits "Discard Changes?" is asked, and No ignores the close.
// True when the close may go on.
bool CloseAllowed(QCloseEvent* e, bool changed);

// Texts of the boxes answered without showing (UI-test mode), newest last; for the log and tests.
QStringList SuppressedMessages();
// Their titles, in the same order.
QStringList SuppressedMessageCaptions();

