// UI-test wrapper of the prompt dialog.
#include "frmEditMessageU.h"
#include "frmMsgListU.h"

#include "utc/UTCWrapper.h"

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>

namespace {

// Drives the prompt dialog. "Type" has to be set before "File" when both change, since
// UpdateControls runs after the type is set and adapts the dialog to it.
class TUTCEditUWrapper : public TUTCFormWrapper {
public:
  using TUTCFormWrapper::TUTCFormWrapper;
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCEditUWrapper(control); }

  int UTCCommand() override {
    auto* f = qobject_cast<TfrmEditMessage*>(FForm.data());
    if (!f) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("OK")) return SimpleButton(f->OkBtn);
    if (c == QLatin1String("Select")) return ModalButton(f->btOpenFile, QStringLiteral("TfrmMsgList"));
    return -1;
  }
  bool UTCSet() override {
    auto* f = qobject_cast<TfrmEditMessage*>(FForm.data());
    if (!f) return false;
    const QString n = CmdName();
    if (n == QLatin1String("Type")) {
      // MatchFixedString compares the whole text without regard to case, so "file" finds "File".
      // An unlisted text goes to setCurrentText, which changes only an editable box. The controls
      // are updated in both cases.
      const int i = f->cbType->findText(P2(), Qt::MatchFixedString);
      if (i >= 0)
        f->cbType->setCurrentIndex(i);
      else
        f->cbType->setCurrentText(P2());
      f->UpdateControls();
      return true;
    }
    if (n == QLatin1String("File")) {
      SetText(f->cbMessage, P2());
      // Setting the text in code is not a click, so the handler that reacts to a chosen message is
      // called afterwards.
      f->cbMessageClick();
      return true;
    }
    return false;
  }
};

// Drives the message file list: UTCSet picks a file by name, and "Select" or "Cancel" then closes
// the choice.
class TUTCMsgListUWrapper : public TUTCFormWrapper {
public:
  using TUTCFormWrapper::TUTCFormWrapper;
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCMsgListUWrapper(control); }
  int UTCCommand() override {
    auto* f = qobject_cast<TfrmMsgList*>(FForm.data());
    if (!f) return -1;
    if (CmdName() == QLatin1String("Select")) {
      f->btSelect->setFocus();
      return SimpleButton(f->btSelect);
    }
    if (CmdName() == QLatin1String("Cancel")) return SimpleButton(f->btClose);
    return -1;
  }
  bool UTCSet() override {
    auto* f = qobject_cast<TfrmMsgList*>(FForm.data());
    if (!f) return false;
    // The file of that name becomes the one selected item; none is selected when it is not listed.
    QListWidget* list = f->lbLocalMsgList;
    // The old choice is dropped before the search, so a name that is not listed cannot leave an
    // earlier file selected. The result true says only that the window was there, not that the
    // file was found.
    list->clearSelection();
    list->setCurrentRow(-1);
    for (int i = 0; i < list->count(); ++i)
      if (list->item(i)->text().compare(P2(), Qt::CaseInsensitive) == 0) {
        list->setCurrentRow(i, QItemSelectionModel::ClearAndSelect);
        break;
      }
    list->viewport()->update();
    return true;
  }
};

}  // namespace

// Registers the prompt dialog and the file list it opens; called from
// RegisterAutoAttendantWrappers.
void RegisterEditMessageWrapper() {
  RegisterFormWrapper(&TfrmEditMessage::staticMetaObject, &TUTCEditUWrapper::Create);
  RegisterFormWrapper(&TfrmMsgList::staticMetaObject, &TUTCMsgListUWrapper::Create);
}
