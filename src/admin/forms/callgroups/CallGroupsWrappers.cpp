// The UI-test wrappers of the call-group area's dialogs.
#include "core/ServerRecords.h"
#include "CallGroupsWrappers.h"

#include "CADCodeListImport_Dlg.h"
#include "grid/StrictVelmControls.h"
#include "utc/UTCWrapper.h"

#include <QComboBox>
#include <QLineEdit>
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

}  // namespace

void RegisterCallGroupsWrappers() {
  RegisterFormWrapper(&TfrmCADCodeListImport::staticMetaObject, &TUTCCodeListImportWrapper::Create);
  RegisterFormWrapper(&TdlgInputQueryUtf8::staticMetaObject, &TUTCInputQueryUtf8Wrapper::Create);
}
