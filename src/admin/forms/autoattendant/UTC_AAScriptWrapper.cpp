// UI-test wrappers of the project manager and the project-name dialog.
#include "core/ServerRecords.h"

#include "frmAAEditU.h"
#include "frmAASaveProject.h"
#include "frmProjectMgrU.h"

#include "utc/UTCWrapper.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QComboBox>
#include <QRadioButton>
#include <QTreeWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QThread>

#include <stdexcept>

namespace {

class TUTCAAScriptWrapper : public TUTCFormWrapper {
public:
  using TUTCFormWrapper::TUTCFormWrapper;
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCAAScriptWrapper(control); }

  int UTCCommand() override {
    auto* f = qobject_cast<TfrmProjectMgr*>(FForm.data());
    if (!f) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("Close")) {
      f->close();
      return 0;
    }
    if (c == QLatin1String("Delete")) return SimpleAction(f->aDelete);
    if (c == QLatin1String("Edit")) return WindowAction(f->aEdit, QStringLiteral("TfrmAAEdit"));
    if (c == QLatin1String("OpenProject")) {
      f->UTC_OpenProject(P2());
      QThread::msleep(100);
      return FindWindowByClassName(QStringLiteral("TfrmAAEdit"));
    }
    if (c == QLatin1String("NewProject")) return ModalAction(f->aNew, QStringLiteral("TfrmProjectName"));
    if (c == QLatin1String("GetScriptEditor")) return FindWindowByClassName(QStringLiteral("TfrmAAEdit"));
    if (c == QLatin1String("GetProgressDialog")) return FindWindowByClassName(QStringLiteral("TfrmFileUploader"));
    return -1;
  }
  bool UTCSet() override {
    auto* f = qobject_cast<TfrmProjectMgr*>(FForm.data());
    if (!f) return false;
    f->lbRemoteList->setFocus();
    for (int i = 0; i < f->lbRemoteList->count(); ++i)
      if (f->lbRemoteList->item(i)->text().compare(P2(), Qt::CaseInsensitive) == 0) {
        f->lbRemoteList->setCurrentRow(i);
        f->lbRemoteListClick();
        return true;
      }
    return false;
  }
  QString UTCGet() override {
    auto* f = qobject_cast<TfrmProjectMgr*>(FForm.data());
    return f ? QString::number(f->lbRemoteList->count()) : QString();
  }
  bool UTCTableFind() override { return false; }
  bool UTCTableSet() override {
    auto* f = qobject_cast<TfrmProjectMgr*>(FForm.data());
    if (!f) return false;
    bool ok = false;
    const int i = P2().toInt(&ok);
    if (!ok) throw std::invalid_argument("not a number");
    f->lbRemoteList->setCurrentRow(i);
    return true;
  }
};

class TUTCAAScriptNameWrapper : public TUTCFormWrapper {
public:
  using TUTCFormWrapper::TUTCFormWrapper;
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCAAScriptNameWrapper(control); }
  int UTCCommand() override {
    auto* f = qobject_cast<TfrmProjectName*>(FForm.data());
    if (!f) return -1;
    if (CmdName() == QLatin1String("OK")) return SimpleButton(f->btOk);
    return -1;
  }
  bool UTCSet() override {
    auto* f = qobject_cast<TfrmProjectName*>(FForm.data());
    return f && SetText(f->edProjectName, P2());
  }
};

class TUTCAASaveScriptAsWrapper : public TUTCFormWrapper {
public:
  using TUTCFormWrapper::TUTCFormWrapper;
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCAASaveScriptAsWrapper(control); }
  int UTCCommand() override {
    auto* f = qobject_cast<TfrmAASaveProject*>(FForm.data());
    if (!f || CmdName() != QLatin1String("Save")) return -1;
    f->btSave->setFocus();
    f->btSaveClick();
    return 0;
  }
  bool UTCSet() override {
    auto* f = qobject_cast<TfrmAASaveProject*>(FForm.data());
    if (!f) return false;
    if (CmdName() == QLatin1String("SaveOnVelm")) return SetText(f->edSaveAs, P2());
    if (CmdName() == QLatin1String("SaveLocally")) return SetText(f->edSaveLocal, P2());
    return false;
  }
};

class TUTCAAScpProgressWrapper : public TUTCFormWrapper {
public:
  using TUTCFormWrapper::TUTCFormWrapper;
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCAAScpProgressWrapper(control); }
  int UTCCommand() override {
    auto* f = qobject_cast<TfrmFileUploader*>(FForm.data());
    return f && CmdName() == QLatin1String("OK") ? SimpleButton(f->btCancel) : -1;
  }
};

class TUTCAAScriptEditWrapper : public TUTCFormWrapper {
public:
  using TUTCFormWrapper::TUTCFormWrapper;
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCAAScriptEditWrapper(control); }
  int UTCCommand() override {
    auto* f = qobject_cast<TfrmAAEdit*>(FForm.data());
    if (!f) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("Save")) return ModalAction(f->actFileSaveAs, QStringLiteral("TfrmAASaveProject"));
    if (c == QLatin1String("Close")) {
      f->close();
      return 0;
    }
    if (c == QLatin1String("Insert")) return SimpleAction(f->aInsertAction);
    if (c == QLatin1String("Delete")) return SimpleAction(f->aDeleteAction);
    if (c == QLatin1String("Edit")) return ModalAction(f->aEditAction, QStringLiteral("TfrmActionEd"));
    if (c == QLatin1String("NoInput")) return SelectRadioButton(f->rbEmptyInput);
    if (c == QLatin1String("UserInput")) return SelectRadioButton(f->rbUserInput);
    if (c == QLatin1String("SaveUploadScript")) return SimpleAction(f->actFileSave);
    if (c == QLatin1String("SelectBox")) {
      SelectNodeByPath(f->TreeView, QLatin1Char('\\'), QLatin1Char('"'), P2());
      return 0;
    }
    return -1;
  }
  // The action grid: p2 the column ("Input" or "Action"), p3 the text.
  bool UTCTableFind() override {
    auto* f = qobject_cast<TfrmAAEdit*>(FForm.data());
    if (!f) return false;
    const int col = P2() == QLatin1String("Action") ? 1 : P2() == QLatin1String("Input") ? 0 : -1;
    if (col < 0) return false;
    for (int i = 0; i < f->ActionsGrid->topLevelItemCount(); ++i)
      if (f->ActionsGrid->topLevelItem(i)->text(col) == P3()) {
        f->ActionsGrid->setCurrentItem(f->ActionsGrid->topLevelItem(i));
        return true;
      }
    return false;
  }
};

class TUTCAAEditActionWrapper : public TUTCFormWrapper {
public:
  using TUTCFormWrapper::TUTCFormWrapper;
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCAAEditActionWrapper(control); }
  int UTCCommand() override {
    auto* f = qobject_cast<TfrmActionEd*>(FForm.data());
    if (!f) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("OK")) return SimpleButton(f->btOk);
    if (c == QLatin1String("Close")) return SimpleButton(f->btCancel);
    if (c == QLatin1String("ExtentionOfPhone")) return SelectRadioButton(f->FrameTransfer->rbNumber);
    static const char* const kTabs[] = {"Greeting", "OnTransfer", "OnWrongInput", "OnFailureTransfer"};
    for (int i = 0; i < 4; ++i)
      if (c == QLatin1String(kTabs[i])) return ChangeTab(f->FrameMultiPrompt->PagePrompts, i);
    return -1;
  }
  bool UTCSet() override {
    auto* f = qobject_cast<TfrmActionEd*>(FForm.data());
    if (!f) return false;
    if (CmdName() == QLatin1String("ActionList")) {
      f->lbActions->setFocus();
      for (int i = 0; i < f->lbActions->count(); ++i)
        if (f->lbActions->item(i)->text().compare(P2(), Qt::CaseInsensitive) == 0) {
          f->lbActions->setCurrentRow(i);
          f->DoUpdateActionList();
          return true;
        }
      return false;
    }
    if (CmdName() == QLatin1String("Extension")) return SetText(f->edNumber, P2());
    if (CmdName() == QLatin1String("GoTo")) return SetText(f->cbDialog, P2());
    return false;
  }
};

}  // namespace

void RegisterAutoAttendantScriptWrappers() {
  RegisterFormWrapper(&TfrmAAEdit::staticMetaObject, &TUTCAAScriptEditWrapper::Create);
  RegisterFormWrapper(&TfrmActionEd::staticMetaObject, &TUTCAAEditActionWrapper::Create);
  RegisterFormWrapper(&TfrmFileUploader::staticMetaObject, &TUTCAAScpProgressWrapper::Create);
  RegisterFormWrapper(&TfrmAASaveProject::staticMetaObject, &TUTCAASaveScriptAsWrapper::Create);
  RegisterFormWrapper(&TfrmProjectMgr::staticMetaObject, &TUTCAAScriptWrapper::Create);
  RegisterFormWrapper(&TfrmProjectName::staticMetaObject, &TUTCAAScriptNameWrapper::Create);
}
