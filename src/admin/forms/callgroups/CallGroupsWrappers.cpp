// The UI-test wrappers of the call-group area's dialogs.
#include "core/ServerRecords.h"
#include "CallGroupsWrappers.h"

#include "CADCodeListImport_Dlg.h"
#include "WebChatAgentTemplates.h"
#include "grid/StrictVelmControls.h"
#include "utc/UTCWrapper.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>

namespace {

// "FileName", "Delimiter" and "TextQualifier" (by title), "StartAt"; the preview as a table of
// "Code" and "Description".
class TUTCCodeListImportWrapper : public TUTCFormWrapper {
public:
  explicit TUTCCodeListImportWrapper(QWidget* control)
      : TUTCFormWrapper(control), FForm(qobject_cast<TfrmCADCodeListImport*>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCCodeListImportWrapper(control); }

  int UTCCommand() override {
    if (FForm && CmdName() == QLatin1String("Import")) {
      FForm->btnApplyClick();
      return 0;
    }
    return TUTCFormWrapper::UTCCommand();
  }
  bool UTCSet() override {
    if (!FForm) return false;
    const QString n = CmdName();
    if (n == QLatin1String("FileName")) {
      FForm->SetFileName(P2());
      return true;
    }
    if (n == QLatin1String("Delimiter")) return SelectComboItem(FForm->cbDelimiter, FForm->cbDelimiter->findText(P2())) == 0;
    if (n == QLatin1String("TextQualifier"))
      return SelectComboItem(FForm->cbTextQualifier, FForm->cbTextQualifier->findText(P2())) == 0;
    if (n == QLatin1String("StartAt")) {
      bool ok = false;
      const int v = P2().toInt(&ok);
      if (!ok || v < FForm->velmseStartAt->minimum() || v > FForm->velmseStartAt->maximum()) return false;
      FForm->velmseStartAt->setValue(v);
      return true;
    }
    return TUTCFormWrapper::UTCSet();
  }
  bool UTCTableFind() override {
    if (!FForm) return false;
    const int col = Column();
    if (col < 0) return false;
    for (int i = 0; i < FForm->lvPreview->topLevelItemCount(); ++i)
      if (FForm->lvPreview->topLevelItem(i)->text(col) == P3()) {
        FForm->lvPreview->setCurrentItem(FForm->lvPreview->topLevelItem(i));
        return true;
      }
    return false;
  }
  QString UTCTableGet() override {
    if (!FForm) return QString();
    const int col = Column();
    const QTreeWidgetItem* item = FForm->lvPreview->currentItem();
    if (P2() == QLatin1String("Count")) return QString::number(FForm->lvPreview->topLevelItemCount());
    return col < 0 || !item ? QString() : item->text(col);
  }

private:
  int Column() const {
    if (P2() == QLatin1String("Code")) return 0;
    if (P2() == QLatin1String("Description")) return 1;
    return -1;
  }
  TfrmCADCodeListImport* FForm;
};

// "Value" sets the text as typed (the edit's byte limit holds).
class TUTCInputQueryUtf8Wrapper : public TUTCFormWrapper {
public:
  explicit TUTCInputQueryUtf8Wrapper(QWidget* control)
      : TUTCFormWrapper(control), FForm(qobject_cast<TdlgInputQueryUtf8*>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCInputQueryUtf8Wrapper(control); }
  bool UTCSet() override {
    if (FForm && CmdName() == QLatin1String("Value")) return SetText(FForm->edValue, P2());
    return TUTCFormWrapper::UTCSet();
  }
  QString UTCGet() override {
    if (FForm && CmdName() == QLatin1String("Value")) return FForm->Value();
    return TUTCFormWrapper::UTCGet();
  }

private:
  TdlgInputQueryUtf8* FForm;
};

// Commands "New" and "Modify" (open the editor), "Delete", "Up", "Down", "OK"; "Template" selects
// the suggestion of that name; "Count" and "Entry" read the list.
class TUTCWebChatTemplatesWrapper : public TUTCFormWrapper {
public:
  explicit TUTCWebChatTemplatesWrapper(QWidget* control)
      : TUTCFormWrapper(control), FForm(qobject_cast<TfrmWebChatAgentTemplates*>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCWebChatTemplatesWrapper(control); }
  int UTCCommand() override {
    if (!FForm) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("New")) return ModalButton(FForm->btNew, QStringLiteral("TfrmWebChatAgentTemplateEdit"));
    if (c == QLatin1String("Modify")) return ModalButton(FForm->btEdit, QStringLiteral("TfrmWebChatAgentTemplateEdit"));
    if (c == QLatin1String("Delete")) return SimpleButton(FForm->btDelete);
    if (c == QLatin1String("Up")) return SimpleButton(FForm->btUp);
    if (c == QLatin1String("Down")) return SimpleButton(FForm->btDown);
    if (c == QLatin1String("OK")) return SimpleButton(FForm->btnOk);
    return TUTCFormWrapper::UTCCommand();
  }
  bool UTCSet() override {
    if (FForm && CmdName() == QLatin1String("Template")) {
      for (int i = 0; i < FForm->lbTemplates->count(); ++i)
        if (FForm->lbTemplates->item(i)->text().startsWith(P2() + QStringLiteral(" [ "))) {
          FForm->lbTemplates->setCurrentRow(i);
          return true;
        }
      return false;
    }
    return TUTCFormWrapper::UTCSet();
  }
  QString UTCGet() override {
    if (!FForm) return QString();
    if (CmdName() == QLatin1String("Count")) return QString::number(FForm->lbTemplates->count());
    if (CmdName() == QLatin1String("Entry"))
      return FForm->lbTemplates->currentItem() ? FForm->lbTemplates->currentItem()->text() : QString();
    return TUTCFormWrapper::UTCGet();
  }

private:
  TfrmWebChatAgentTemplates* FForm;
};

// "Name" and "Text" set the fields; commands "CustomerName", "CustomerID" and
// "DestinationCallGroup" insert their placeholders; "OK" and "Cancel".
class TUTCWebChatTemplateEditWrapper : public TUTCFormWrapper {
public:
  explicit TUTCWebChatTemplateEditWrapper(QWidget* control)
      : TUTCFormWrapper(control), FForm(qobject_cast<TfrmWebChatAgentTemplateEdit*>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCWebChatTemplateEditWrapper(control); }
  int UTCCommand() override {
    if (!FForm) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("CustomerName")) return FForm->InsertVariable(QStringLiteral("%VELM_CALLER_NAME%")), 0;
    if (c == QLatin1String("CustomerID")) return FForm->InsertVariable(QStringLiteral("%VELM_CALLER_ID%")), 0;
    if (c == QLatin1String("DestinationCallGroup")) return FForm->InsertVariable(QStringLiteral("%VELM_TO%")), 0;
    if (c == QLatin1String("OK")) return SimpleButton(FForm->btnOk);
    if (c == QLatin1String("Cancel")) return SimpleButton(FForm->btnCancel);
    return TUTCFormWrapper::UTCCommand();
  }
  bool UTCSet() override {
    if (!FForm) return false;
    if (CmdName() == QLatin1String("Name")) return SetText(FForm->edName, P2());
    if (CmdName() == QLatin1String("Text")) {
      FForm->edText->setPlainText(P2());
      return true;
    }
    return TUTCFormWrapper::UTCSet();
  }
  QString UTCGet() override {
    if (FForm && CmdName() == QLatin1String("Text")) return FForm->edText->toPlainText();
    return TUTCFormWrapper::UTCGet();
  }

private:
  TfrmWebChatAgentTemplateEdit* FForm;
};

}  // namespace

void RegisterCallGroupsWrappers() {
  RegisterFormWrapper(&TfrmWebChatAgentTemplates::staticMetaObject, &TUTCWebChatTemplatesWrapper::Create);
  RegisterFormWrapper(&TfrmWebChatAgentTemplateEdit::staticMetaObject, &TUTCWebChatTemplateEditWrapper::Create);
  RegisterFormWrapper(&TfrmCADCodeListImport::staticMetaObject, &TUTCCodeListImportWrapper::Create);
  RegisterFormWrapper(&TdlgInputQueryUtf8::staticMetaObject, &TUTCInputQueryUtf8Wrapper::Create);
}
