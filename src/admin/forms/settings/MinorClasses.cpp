/*
 * Turns the system controller's lists of countries and time zones into C++ objects owned by two
 * list classes, and gives settings windows a few helpers. Both list reads take the same path: drop
 * the old entries, fetch a C reply structure, copy each record through FixedFieldText, and free
 * the reply on leaving. Names handed to string lists carry plain pointers to the entries, so they
 * depend on the list they came from. The label helper works on finished form layouts through an
 * event filter.
 */
#include "MinorClasses.h"

#include "qtvcl/CodePage1252.h"
#include "core/Globals.h"
#include "kdb/modules/GlobalVelmSlaves.h"
#include "qtvcl/StringList.h"

#include "IPC_SC_Time.h"
// The macro is in force just while this header is read, so an SC_IsConsolePort in it gets another
// name and cannot clash with one declared earlier.
#define SC_IsConsolePort SC_IsConsolePort_OfTheLibrary
#include "uilib/sysmgmt/SYS_Exports.h"
#undef SC_IsConsolePort

#include <QEvent>
#include <QFormLayout>
#include <QHash>
#include <QLabel>
#include <QPointer>

#include <algorithm>
#include <cstring>

// The search for the zero stops at the width, because a full field has no terminator: a two-byte
// code holding 'U' and 'S' gives "US" without reading a third byte.
QString FixedFieldText(const char* field, std::size_t width) {
  const void* zero = std::memchr(field, 0, width);
  const std::size_t n = zero ? std::size_t(static_cast<const char*>(zero) - field) : width;
  return qtvcl::CodePage1252::ToUnicode(field, qsizetype(n));
}

TVelmCountry::TVelmCountry(const IPC_SC::t_iso3166_country_code& r)
    : FCountryCode(FixedFieldText(reinterpret_cast<const char*>(r.code), sizeof r.code)),
      FCountryName(FixedFieldText(r.country, sizeof r.country)) {}

TVelmTimeZone::TVelmTimeZone(const IPC_SC::t_timezone_info& r)
    : FLongitude(r.longitude),
      FLatitude(r.latitude),
      FComments(FixedFieldText(r.comments, sizeof r.comments)),
      FCountryCode(FixedFieldText(reinterpret_cast<const char*>(r.country), sizeof r.country)),
      FZoneID(FixedFieldText(r.id, sizeof r.id)) {}

void TVelmCountryList::Velm_GetCountryList() {
  Clear();
  IPC_SC::t_iso3166_country_code_list reply;
  IPC_SC::t_iso3166_country_code_list_Construct(&reply);
  // Frees the reply on every way out, also when the fetch or the making of an entry throws.
  struct Release {
    IPC_SC::t_iso3166_country_code_list* r;
    ~Release() { IPC_SC::t_iso3166_country_code_list_Free(r); }
  } release{&reply};
  SYS_GetCountryList(&reply);
  for (std::uint32_t i = 0; i < reply.items.len; ++i) Add(std::make_unique<TVelmCountry>(reply.items.val[i]));
  SortByName();
}

void TVelmCountryList::SortByName() {
  std::stable_sort(FItems.begin(), FItems.end(), [](const auto& a, const auto& b) {
    return QString::localeAwareCompare(a->CountryName().toCaseFolded(), b->CountryName().toCaseFolded()) < 0;
  });
}

// The objects stay owned by this list: after Clear or a new read, the pointers in names dangle.
void TVelmCountryList::AssignContryNames(qtvcl::StringList& names) const {
  names.Clear();
  for (const auto& c : FItems) names.AddObject(c->CountryName(), c.get());
}

void TVelmTimeZoneList::Velm_GetTimeZones() {
  Clear();
  IPC_SC::t_timezone_list reply;
  IPC_SC::t_timezone_list_Construct(&reply);
  struct Release {
    IPC_SC::t_timezone_list* r;
    ~Release() { IPC_SC::t_timezone_list_Free(r); }
  } release{&reply};
  SYS_GetTimezoneList(&reply);
  for (std::uint32_t i = 0; i < reply.items.len; ++i) Add(std::make_unique<TVelmTimeZone>(reply.items.val[i]));
}

void TVelmTimeZoneList::AssignTZNamesForCountry(qtvcl::StringList& names, const QString& countryCode) const {
  names.Clear();
  for (const auto& z : FItems)
    if (z->CountryCode() == countryCode) names.AddObject(z->ZoneID(), z.get());
}

TVelmTimeZone* TVelmTimeZoneList::TimeZonesById(const QString& id) const {
  for (const auto& z : FItems)
    if (z->ZoneID() == id) return z.get();
  return nullptr;
}

TVelmTimeZone* TVelmTimeZoneList::GetDefaultTimeZone() const {
  return FItems.empty() ? nullptr : TimeZonesById(QStringLiteral("America/Los_Angeles"));
}

QString RestartTargetName() {
  const KDB_VelmSlaves::TVelmMaster* master = KDB_VelmSlaves::GlobalVelmMaster();
  if (master && master->Slaves() && master->Slaves()->Count() > 0) return QStringLiteral("system");
  return GetVelmSystemName();
}

namespace {

class TLabelFollower : public QObject {
public:
  using QObject::QObject;
  // The label takes the field's state at once, since the filter reports later changes only.
  void Follow(QWidget* field, QLabel* label) {
    FLabels.insert(field, label);
    field->installEventFilter(this);
    label->setEnabled(field->isEnabled());
  }

protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::EnabledChange)
      if (auto* w = qobject_cast<QWidget*>(o); w && FLabels.value(w)) FLabels.value(w)->setEnabled(w->isEnabled());
    // The event is only observed; returning true would keep it from the field.
    return false;
  }

private:
  QHash<QWidget*, QPointer<QLabel>> FLabels;
};

// The first widget of a field, looking into a nested layout.
QWidget* FieldWidget(QLayoutItem* item) {
  if (!item) return nullptr;
  if (item->widget()) return item->widget();
  if (QLayout* l = item->layout())
    for (int i = 0; i < l->count(); ++i)
      if (QWidget* w = FieldWidget(l->itemAt(i))) return w;
  return nullptr;
}

}  // namespace

// Covers the rows that exist at the time of the call, so the layouts must be complete. Rows
// labelled by a check box are skipped, as the cast to QLabel fails; otherwise a box that switches
// its own field off would be disabled with it and could not be ticked again.
void LabelsFollowTheirFields(QWidget* root) {
  auto* follower = new TLabelFollower(root);
  for (QFormLayout* form : root->findChildren<QFormLayout*>())
    for (int r = 0; r < form->rowCount(); ++r) {
      QLayoutItem* labelItem = form->itemAt(r, QFormLayout::LabelRole);
      auto* label = labelItem ? qobject_cast<QLabel*>(labelItem->widget()) : nullptr;
      QWidget* field = FieldWidget(form->itemAt(r, QFormLayout::FieldRole));
      if (label && field) follower->Follow(field, label);
    }
}
