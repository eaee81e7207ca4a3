// The protocol profiles dialog as a user drives it from a window's settings button.
#pragma once

#include <QDialog>
#include <QPushButton>
#include <QString>

#include <utility>

#include "ProfilesDialog.h"
#include "grid/VedavoGrid.h"
#include "qtvcl/DialogRunner.h"

namespace profilesettings {

struct Profile {
  QString name, display;
};

// Duplicates the first profile and accepts the dialog; answers the copy's internal and display names.
inline Profile DuplicateFirst(QPushButton* settings) {
  Profile out;
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {
    auto* p = qobject_cast<TdlgIDSNProfiles*>(d);
    if (!p) return int(QDialog::Rejected);
    p->pvgProtocols->SetDataRow(0);
    p->aProfDuplicate->trigger();
    TKDBObject* copy = p->RowProfile(p->RowCount() - 1);
    out.name = *TdlgIDSNProfiles::NameOf(copy);
    out.display = *TdlgIDSNProfiles::DisplayOf(copy);
    p->OkClick();
    return p->result();
  });
  settings->click();
  return out;
}

// Chooses "Delete" on the profile shown as `display`, then cancels; answers the row counts before
// and after.
inline std::pair<int, int> TryDelete(QPushButton* settings, const QString& display) {
  int before = -1, after = -1;
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {
    auto* p = qobject_cast<TdlgIDSNProfiles*>(d);
    if (!p) return int(QDialog::Rejected);
    for (int r = 0; r < p->RowCount(); ++r)
      if (*TdlgIDSNProfiles::DisplayOf(p->RowProfile(r)) == display) p->pvgProtocols->SetDataRow(r);
    before = p->RowCount();
    p->aProfDelete->trigger();
    after = p->RowCount();
    return int(QDialog::Rejected);
  });
  settings->click();
  return {before, after};
}

}  // namespace profilesettings
