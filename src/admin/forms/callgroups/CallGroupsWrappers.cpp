// The UI-test wrappers of the call-group area's dialogs.
#include "core/ServerRecords.h"
#include "CallGroupsWrappers.h"

#include "CADCodeListImport_Dlg.h"
#include "WebChatAgentTemplates.h"
#include "AgentScripts.h"
#include <QCheckBox>
#include <QTabWidget>
#include "grid/StrictVelmControls.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridMediator.h"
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

// Commands "Add" and "Edit" (open the editor), "Delete", "OK", "Cancel"; "Template" selects by
// name; "Count" reads the list.
class TUTCAgentScriptsWrapper : public TUTCFormWrapper {
public:
  explicit TUTCAgentScriptsWrapper(QWidget* control) : TUTCFormWrapper(control), FForm(qobject_cast<TfrmAgentScripts*>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCAgentScriptsWrapper(control); }
  int UTCCommand() override {
    if (!FForm) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("Add")) return ModalButton(FForm->btAdd, QStringLiteral("TfrmAgentScriptEdit"));
    if (c == QLatin1String("Edit")) return ModalButton(FForm->btEdit, QStringLiteral("TfrmAgentScriptEdit"));
    if (c == QLatin1String("Delete")) return SimpleButton(FForm->btDelete);
    if (c == QLatin1String("OK")) return SimpleButton(FForm->btOK);
    if (c == QLatin1String("Cancel")) return SimpleButton(FForm->btCancel);
    return TUTCFormWrapper::UTCCommand();
  }
  bool UTCSet() override {
    if (FForm && CmdName() == QLatin1String("Template")) {
      const auto found = FForm->lbTemplates->findItems(P2(), Qt::MatchExactly);
      if (found.isEmpty()) return false;
      FForm->lbTemplates->setCurrentItem(found.first());
      return true;
    }
    return TUTCFormWrapper::UTCSet();
  }
  QString UTCGet() override {
    if (FForm && CmdName() == QLatin1String("Count")) return QString::number(FForm->lbTemplates->count());
    return TUTCFormWrapper::UTCGet();
  }

private:
  TfrmAgentScripts* FForm;
};

// "Name", "Title" set the edits; "OpenWindow" the check box; "Page" selects a page by index;
// commands "AddCode", "DeleteCode", "Clear", "View", "OK", "Cancel"; the grids through the
// table calls ("UserCode", "CodeType", "Description" of the current result code; "Key",
// "Sample" of the current key).
class TUTCAgentScriptEditWrapper : public TUTCFormWrapper {
public:
  explicit TUTCAgentScriptEditWrapper(QWidget* control)
      : TUTCFormWrapper(control), FForm(qobject_cast<TfrmAgentScriptEdit*>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCAgentScriptEditWrapper(control); }
  int UTCCommand() override {
    if (!FForm) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("AddCode")) return SimpleButton(FForm->btAddCode);
    if (c == QLatin1String("DeleteCode")) return SimpleButton(FForm->btDeleteCode);
    if (c == QLatin1String("Clear")) return SimpleButton(FForm->btClear);
    if (c == QLatin1String("View")) return ModalButton(FForm->btView, QStringLiteral("TfrmAgentScriptTest"));
    if (c == QLatin1String("OK")) return SimpleButton(FForm->btOK);
    if (c == QLatin1String("Cancel")) return SimpleButton(FForm->btCancel);
    return TUTCFormWrapper::UTCCommand();
  }
  bool UTCSet() override {
    if (!FForm) return false;
    const QString n = CmdName();
    if (n == QLatin1String("Name")) return SetText(FForm->edName, P2());
    if (n == QLatin1String("Title")) return SetText(FForm->edTitle, P2());
    if (n == QLatin1String("OpenWindow")) return DoCheckBox(FForm->chkOpenWindow, P2()) == 0;
    if (n == QLatin1String("Page")) return ChangeTab(FForm->pcPages, P2().toInt()) == 0;
    return TUTCFormWrapper::UTCSet();
  }
  bool UTCTableSet() override {
    if (!FForm) return false;
    VelmGrid::TVedavoGrid* g = nullptr;
    const int col = Column(g);
    if (col < 0 || g->DataRow() < 0) return false;
    g->Mediator()->SetCellValue(g, col, g->GetRowData(g->DataRow()), P3());
    FForm->RecountGrids();
    return true;
  }
  QString UTCTableGet() override {
    if (!FForm) return QString();
    VelmGrid::TVedavoGrid* g = nullptr;
    const int col = Column(g);
    return col < 0 ? QString() : PvGridGetText(g, col, g->DataRow());
  }
  bool UTCTableFind() override {
    if (!FForm) return false;
    VelmGrid::TVedavoGrid* g = nullptr;
    const int col = Column(g);
    if (col < 0) return false;
    for (int r = 0; r < g->DataRowCount(); ++r)
      if (PvGridGetText(g, col, r) == P3()) {
        g->SetDataRow(r);
        return true;
      }
    return false;
  }

private:
  int Column(VelmGrid::TVedavoGrid*& grid) const {
    static const QStringList codes = {QStringLiteral("UserCode"), QStringLiteral("CodeType"), QStringLiteral("Description")};
    static const QStringList keys = {QStringLiteral("Key"), QStringLiteral("Sample")};
    if (const int c = int(codes.indexOf(P2())); c >= 0) {
      grid = FForm->pvgResultCodes;
      return c;
    }
    if (const int c = int(keys.indexOf(P2())); c >= 0) {
      grid = FForm->pvgKeys;
      return c;
    }
    return -1;
  }
  TfrmAgentScriptEdit* FForm;
};

}  // namespace

void RegisterCallGroupsWrappers() {
  RegisterFormWrapper(&TfrmAgentScripts::staticMetaObject, &TUTCAgentScriptsWrapper::Create);
  RegisterFormWrapper(&TfrmAgentScriptEdit::staticMetaObject, &TUTCAgentScriptEditWrapper::Create);
  RegisterFormWrapper(&TfrmWebChatAgentTemplates::staticMetaObject, &TUTCWebChatTemplatesWrapper::Create);
  RegisterFormWrapper(&TfrmWebChatAgentTemplateEdit::staticMetaObject, &TUTCWebChatTemplateEditWrapper::Create);
  RegisterFormWrapper(&TfrmCADCodeListImport::staticMetaObject, &TUTCCodeListImportWrapper::Create);
  RegisterFormWrapper(&TdlgInputQueryUtf8::staticMetaObject, &TUTCInputQueryUtf8Wrapper::Create);
}
