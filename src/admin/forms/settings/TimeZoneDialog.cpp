#include "TimeZoneDialog.h"

#include "MinorClasses.h"
#include "qtvcl/StringList.h"
#include "utc/UTCWrapper.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

TdlgTimeZones::TdlgTimeZones(QWidget* parent) : TVelmDialog(parent) {
  setObjectName(QStringLiteral("dlgTimeZones"));
  setWindowTitle(QStringLiteral("Time Zones"));
  auto* v = new QVBoxLayout(this);
  auto* split = new QSplitter(this);
  auto* left = new QWidget(split);
  auto* lv = new QVBoxLayout(left);
  lv->setContentsMargins(0, 0, 0, 0);
  auto* lc = new QLabel(QStringLiteral("Co&untry"), left);
  lbCountry = new QListWidget(left);
  lbCountry->setObjectName(QStringLiteral("lbCountry"));
  lc->setBuddy(lbCountry);
  lv->addWidget(lc);
  lv->addWidget(lbCountry, 1);
  auto* right = new QWidget(split);
  auto* rv = new QVBoxLayout(right);
  rv->setContentsMargins(0, 0, 0, 0);
  auto* lz = new QLabel(QStringLiteral("&Time Zone ID"), right);
  lbTimeZone = new QListWidget(right);
  lbTimeZone->setObjectName(QStringLiteral("lbTimeZone"));
  lz->setBuddy(lbTimeZone);
  rv->addWidget(lz);
  rv->addWidget(lbTimeZone, 1);
  v->addWidget(split, 1);
  lblComments = new QLabel(this);
  lblComments->setObjectName(QStringLiteral("lblComments"));
  v->addWidget(lblComments);
  auto* b = new QHBoxLayout;
  btnOk = new QPushButton(QStringLiteral("&OK"), this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnOk->setDefault(true);
  BitBtn2 = new QPushButton(QStringLiteral("&Cancel"), this);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  btHelp = new QPushButton(QStringLiteral("Help"), this);
  btHelp->setObjectName(QStringLiteral("btHelp"));
  b->addStretch(1);
  b->addWidget(btnOk);
  b->addWidget(BitBtn2);
  b->addWidget(btHelp);
  v->addLayout(b);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
  // A country chosen with the mouse or the keyboard lists its own zones.
  connect(lbCountry, &QListWidget::itemClicked, this, [this] { CountryClick(); });
  connect(lbCountry, &QListWidget::currentItemChanged, this, [this] { CountryClick(); });
  connect(lbTimeZone, &QListWidget::itemSelectionChanged, this, [this] { UpdateControls(); });
  lbTimeZone->installEventFilter(this);
  resize(520, 360);
  lbCountry->setFocus();
  UpdateControls();
}

void TdlgTimeZones::InitDialog(TVelmCountryList* countries, TVelmTimeZoneList* zones, TVelmTimeZone* zone) {
  FCountries = countries;
  FZones = zones;
  FLastCode.clear();
  if (!zone && zones) zone = zones->GetDefaultTimeZone();
  lbCountry->clear();
  lbTimeZone->clear();
  if (countries) {
    qtvcl::StringList names;
    countries->AssignContryNames(names);
    for (int i = 0; i < names.Count(); ++i) {
      auto* item = new QListWidgetItem(names.Strings(i), lbCountry);
      item->setData(Qt::UserRole, QVariant::fromValue<void*>(names.ObjectAs<TVelmCountry>(i)));
    }
  }
  // Without a zone to show nothing is selected.
  if (zone) {
    FillZones(zone->CountryCode());
    for (int i = 0; i < lbCountry->count(); ++i) {
      auto* c = static_cast<TVelmCountry*>(lbCountry->item(i)->data(Qt::UserRole).value<void*>());
      if (c->CountryCode() == zone->CountryCode()) lbCountry->setCurrentRow(i);
    }
    for (int i = 0; i < lbTimeZone->count(); ++i)
      if (lbTimeZone->item(i)->text() == zone->ZoneID()) lbTimeZone->setCurrentRow(i);
  }
  UpdateControls();
}

void TdlgTimeZones::CountryClick() {
  QListWidgetItem* item = lbCountry->currentItem();
  if (!item) return;
  FillZones(static_cast<TVelmCountry*>(item->data(Qt::UserRole).value<void*>())->CountryCode());
  UpdateControls();
}

void TdlgTimeZones::ZoneEnter() {
  if (lbTimeZone->count() > 0 && lbTimeZone->selectedItems().isEmpty()) {
    lbTimeZone->setCurrentRow(0);
    UpdateControls();
  }
}

void TdlgTimeZones::FillZones(const QString& countryCode) {
  if (countryCode == FLastCode) return;
  FLastCode = countryCode;
  lbTimeZone->clear();
  if (!FZones) return;
  qtvcl::StringList names;
  FZones->AssignTZNamesForCountry(names, countryCode);
  for (int i = 0; i < names.Count(); ++i) {
    auto* item = new QListWidgetItem(names.Strings(i), lbTimeZone);
    item->setData(Qt::UserRole, QVariant::fromValue<void*>(names.ObjectAs<TVelmTimeZone>(i)));
  }
  lbTimeZone->setCurrentRow(-1);
  lbTimeZone->clearSelection();
}

TVelmTimeZone* TdlgTimeZones::SelectedZone() const {
  const QList<QListWidgetItem*> s = lbTimeZone->selectedItems();
  return s.isEmpty() ? nullptr : static_cast<TVelmTimeZone*>(s.first()->data(Qt::UserRole).value<void*>());
}

void TdlgTimeZones::UpdateControls() {
  TVelmTimeZone* z = SelectedZone();
  btnOk->setEnabled(z != nullptr);
  // Without a buddy the label shows "&" as it stands.
  lblComments->setText(z ? z->Comments() : QString());
}

bool TdlgTimeZones::eventFilter(QObject* watched, QEvent* e) {
  if (watched == lbTimeZone && e->type() == QEvent::FocusIn) ZoneEnter();
  return TVelmDialog::eventFilter(watched, e);
}

// ---- the UI-test wrapper ---------------------------------------------------------------------------

namespace {

class TUTCLocationTimeZoneWrapper : public TUTCFormWrapper {
public:
  explicit TUTCLocationTimeZoneWrapper(QWidget* control)
      : TUTCFormWrapper(control), F(UTCCast<TdlgTimeZones>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCLocationTimeZoneWrapper(control); }
  int UTCCommand() override {
    if (!F) return -1;
    if (CmdName() == QLatin1String("Ok")) return SimpleButton(F->btnOk);
    if (CmdName() == QLatin1String("Close")) return SimpleButton(F->BitBtn2);
    return -1;  // the window's own names only
  }
  bool UTCSet() override {
    if (!F) return false;
    const bool country = CmdName() == QLatin1String("Country");
    if (!country && CmdName() != QLatin1String("TimeZone")) return false;
    QListWidget* list = country ? F->lbCountry : F->lbTimeZone;
    for (int i = 0; i < list->count(); ++i) {
      if (list->item(i)->text().compare(P2(), Qt::CaseInsensitive) != 0) continue;
      list->setCurrentRow(i);
      if (country) {
        F->CountryClick();
      } else {
        F->ZoneEnter();
      }
      return true;
    }
    return false;
  }

private:
  TdlgTimeZones* F;
};

}  // namespace

void RegisterTimeZoneDialog() { RegisterFormWrapper(&TdlgTimeZones::staticMetaObject, &TUTCLocationTimeZoneWrapper::Create); }
