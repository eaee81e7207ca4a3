// The area's windows, registered with the window registry by class name at start-up, with their
// UI-test wrappers.
#include "SpeedDialForm.h"

#include <QAction>
#include <QPushButton>
#include <QTableWidget>

#include "core/WindowRegistry.h"
#include "utc/UTCWrapper.h"

namespace featureswrappers {

class TUTCSpeedDialWrapper : public TUTCFormWrapper {
public:
  explicit TUTCSpeedDialWrapper(QWidget* control)
      : TUTCFormWrapper(control), FForm(qobject_cast<TfrmSpeedDial*>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCSpeedDialWrapper(control); }

  int UTCCommand() override {
    if (!FForm) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("Apply")) return SimpleButton(FForm->btnApply);
    if (c == QLatin1String("Cancel")) return SimpleButton(FForm->btnCancel);
    if (c == QLatin1String("Close")) return SimpleButton(FForm->btnClose);
    if (c == QLatin1String("Up")) return SimpleButton(FForm->btUp);
    if (c == QLatin1String("Down")) return SimpleButton(FForm->btDown);
    if (c == QLatin1String("Add")) return FForm->aAdd->isEnabled() ? (FForm->aAdd->trigger(), 0) : -1;
    if (c == QLatin1String("Delete")) return FForm->aDelete->isEnabled() ? (FForm->aDelete->trigger(), 0) : -1;
    return -1;
  }
  // Finds the row whose cell in the named column ("No", "Name", "Phone", "SIP Address") holds the text.
  bool UTCTableFind() override {
    if (!FForm) return false;
    QTableWidget* g = FForm->sgSpeedDial;
    int col = -1;
    for (int c = 0; c < g->columnCount(); ++c)
      if (g->horizontalHeaderItem(c)->text() == P2()) col = c;
    if (col < 0) return false;
    for (int r = 0; r < g->rowCount(); ++r)
      if (g->item(r, col) && g->item(r, col)->text() == P3()) {
        FForm->SelectRows({r});
        g->setCurrentCell(r, col);
        return true;
      }
    return false;
  }

private:
  TfrmSpeedDial* FForm;
};

const bool kFeaturesRegistered = [] {
  RegisterFormWrapper(&TfrmSpeedDial::staticMetaObject, &TUTCSpeedDialWrapper::Create);
  TWindowRegistry::Register(QStringLiteral("TfrmSpeedDial"), [](QWidget*) { return new TfrmSpeedDial; });
  return true;
}();

}  // namespace featureswrappers
