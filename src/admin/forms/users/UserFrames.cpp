#include "core/ServerRecords.h"
#include "forms/users/UserFrames.h"

#include <stdexcept>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

#include "common/DrawTools.h"
#include "common/VelmIni.h"
#include "core/Globals.h"
#include "core/VelmGroupsAll.h"
#include "core/VelmProfiles.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridColumns.h"
#include "grid/VedavoGridMediator.h"
#include "kdb/modules/CallRouting.h"

// ---- the restricted routes' grid -----------------------------------------------------------------

class TRestrictionsMediator : public VelmGrid::TVedavoGridMediator {
public:
  explicit TRestrictionsMediator(TframeUsrProfileRestrictions& frame) : FFrame(frame) {}
  TUsrRestrictionList* RestrList = nullptr;

  static std::int32_t RouteOf(VelmGrid::TRowData row) { return std::int32_t(RowDataToInt(row, -1)); }
  static const std::vector<std::int32_t>* Ids() {
    const KDB_CallRouting::TDialPlan* plan = KDB_CallRouting::GlobalDialPlan();
    return plan ? &plan->RestrictedRouteIds() : nullptr;
  }
  // The list's entry for the route (first match), or none.
  TUsrRestriction* Entry(std::int32_t route) const { return RestrList ? RestrList->GetRestrictionByRouteId(route) : nullptr; }

  int GetRootChildrenCount(VelmGrid::TVedavoGrid*) override {
    const auto* ids = Ids();
    return ids ? int(ids->size()) : 0;
  }
  void GetRootChild(VelmGrid::TVedavoGrid*, int i, VelmGrid::TVedavoGridRowInfo& info) override {
    info.Data = IntToRowData(Ids()->at(size_t(i)), -1);
  }
  QVariant GetCellValue(VelmGrid::TVedavoGrid*, int tag, VelmGrid::TRowData row, VelmGrid::TGetCellValuePurpose) override {
    const std::int32_t id = RouteOf(row);
    const TUsrRestriction* r = Entry(id);
    if (tag == TframeUsrProfileRestrictions::colBlocked) return bool(r && r->restr.Is_blocked);
    if (tag == TframeUsrProfileRestrictions::colAccountCode) return bool(r && !r->restr.Is_blocked && r->restr.Code_Reqiured);
    KDB_CallRouting::TDialPlanEntry* entry = nullptr;
    KDB_CallRouting::TDialPlanRoute* route = nullptr;
    const KDB_CallRouting::TDialPlan* plan = KDB_CallRouting::GlobalDialPlan();
    // A route the plan no longer holds (the plan changed under the grid) shows as such.
    if (!plan || !plan->GetRouteById(id, entry, route) || !entry || !route || !route->route())
      return tag == TframeUsrProfileRestrictions::colDialPlan ? QVariant(QStringLiteral("<invalid route>")) : QVariant(QString());
    if (tag == TframeUsrProfileRestrictions::colDialPlan) return entry->name;
    if (tag == TframeUsrProfileRestrictions::colDestination) {
      const KDB_CallRouting::TRoute* source = entry->Source();
      return route->route()->AsString(false, source && source->IsExternal());
    }
    return QStringLiteral("<invalid route>");
  }
  void SetCellValue(VelmGrid::TVedavoGrid* grid, int tag, VelmGrid::TRowData row, const QVariant& value) override {
    // Only the two check columns are editable: a write to another is a programming error.
    if (tag != TframeUsrProfileRestrictions::colBlocked && tag != TframeUsrProfileRestrictions::colAccountCode)
      throw std::logic_error("Assertion failure (UsrProfileRestrictFrame)");
    if (!RestrList) return;
    const std::int32_t id = RouteOf(row);
    TUsrRestriction* r = Entry(id);
    if (!r) r = &RestrList->AddDefaultRestriction(id);
    if (tag == TframeUsrProfileRestrictions::colBlocked) r->restr.Is_blocked = value.toBool();
    else r->restr.Code_Reqiured = value.toBool();
    if (grid) grid->viewport()->update();
    FFrame.DataChanged();
  }
  bool Blocked(VelmGrid::TRowData row) const {
    const TUsrRestriction* r = Entry(RouteOf(row));
    return r && r->restr.Is_blocked;
  }
  void SetDataCellDrawAttributes(VelmGrid::TVedavoGrid* grid, int tag, VelmGrid::TRowData row, VelmGrid::TVedavoGridCellDrawState,
                                 VelmGrid::TFont& font, VelmGrid::TBrush& brush, VelmGrid::TCellDrawAttributes& attr) override {
    if (tag >= TframeUsrProfileRestrictions::colBlocked) attr.Alignment = VelmGrid::TAlignment::taCenter;
    if (tag != TframeUsrProfileRestrictions::colAccountCode || !RestrList || !Blocked(row)) return;
    const QColor base = grid ? grid->palette().color(QPalette::Base) : QColor(Qt::white);
    brush.Color = ShadeColor(base, 25).rgba();
    font.Color = ShadeColor(QColor::fromRgba(VelmGrid::clBtnFace), 60).rgba();
  }
  void SetCellEditType(VelmGrid::TVedavoGrid*, int tag, VelmGrid::TRowData row, VelmGrid::TEditType& editType) override {
    editType = VelmGrid::TEditType::etNone;
    if (!RestrList) return;
    if (tag == TframeUsrProfileRestrictions::colBlocked ||
        (tag == TframeUsrProfileRestrictions::colAccountCode && !Blocked(row)))
      editType = VelmGrid::TEditType::etCheckBox;
  }

private:
  TframeUsrProfileRestrictions& FFrame;
};

// ---- the call restrictions frame -----------------------------------------------------------------

TframeUsrProfileRestrictions::TframeUsrProfileRestrictions(QWidget* parent)
    : QFrame(parent), FMediator(std::make_unique<TRestrictionsMediator>(*this)) {
  setObjectName(QStringLiteral("frameUsrProfRest"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  auto* inner = new QVBoxLayout(Panel1);
  velmdPolicy = new QGroupBox(QStringLiteral("Policy"), Panel1);
  velmdPolicy->setObjectName(QStringLiteral("velmdPolicy"));
  auto* policy = new QHBoxLayout(velmdPolicy);
  auto radio = [&](const char* name, const char* caption) {
    auto* r = new QRadioButton(QString::fromLatin1(caption), velmdPolicy);
    r->setObjectName(QString::fromLatin1(name));
    policy->addWidget(r);
    connect(r, &QRadioButton::clicked, this, [this] {
      if (!FLoading) DataChanged();
    });
    return r;
  };
  rbPhoneOnly = radio("rbPhoneOnly", "Phon&e");
  rbPhoneAndUser = radio("rbPhoneAndUser", "Phone a&nd user");
  rbUserOnly = radio("rbUserOnly", "U&ser");
  policy->addStretch(1);
  velmdRestRoutes = new QGroupBox(QStringLiteral("Restricted Routes"), Panel1);
  velmdRestRoutes->setObjectName(QStringLiteral("velmdRestRoutes"));
  auto* routes = new QVBoxLayout(velmdRestRoutes);
  pvgRestrictions = new VelmGrid::TVedavoGrid(velmdRestRoutes);
  pvgRestrictions->setObjectName(QStringLiteral("pvgRestrictions"));
  const struct {
    const char* caption;
    int tag, width;
  } columns[] = {{"Dial plan", colDialPlan, 118}, {"Destination", colDestination, 118}, {"Blocked", colBlocked, 48},
                 {"Account code", colAccountCode, 48}};
  pvgRestrictions->SetColumnsCount(0);
  for (const auto& c : columns) {
    VelmGrid::TVedavoGridColumn* col = pvgRestrictions->AddColumn();
    col->SetTag(c.tag);
    col->SetHeaderCaption(QString::fromLatin1(c.caption));
    col->PersistentTag = QString::fromLatin1(c.caption);
    col->SetWidth(c.width);
    col->SetSortable(false);
    col->SetResizeable(c.tag == colDestination);
  }
  pvgRestrictions->SetOptionOn(VelmGrid::pvgEditing, true);
  pvgRestrictions->SetMediator(FMediator.get());
  pvgRestrictions->SetDefaultRowHeight(20);
  pvgRestrictions->SetHeaderRowHeight(30);
  routes->addWidget(pvgRestrictions);
  inner->addWidget(velmdPolicy);
  inner->addWidget(velmdRestRoutes, 1);
  outer->addWidget(Panel1);
}

TframeUsrProfileRestrictions::~TframeUsrProfileRestrictions() { pvgRestrictions->SetMediator(nullptr); }

void TframeUsrProfileRestrictions::DataChanged() {
  if (OnDataChange) OnDataChange(this);
}

void TframeUsrProfileRestrictions::SetRestrictions(TUsrRestrictionList* list) {
  // The account-code column only while the system asks for account codes.
  bool codes = false;
  if (const KDB_CallRouting::TAccounting* acc = KDB_CallRouting::GlobalAccounting(); acc && acc->acc_codes)
    codes = int(acc->acc_codes->policy) != 0;
  if (VelmGrid::TVedavoGridColumn* c = pvgRestrictions->Columns()->FindByTag(colAccountCode)) c->SetVisible(codes);
  if (FOwned && list != FOwned.get()) FOwned.reset();
  FMediator->RestrList = list;
  pvgRestrictions->UpdateRowCount();
  pvgRestrictions->viewport()->update();
}

void TframeUsrProfileRestrictions::SetFakeRestrictions(std::unique_ptr<TUsrRestrictionList> list) {
  TUsrRestrictionList* shown = list.get();
  FOwned = std::move(list);
  SetRestrictions(shown);
}

TUsrRestrictionList* TframeUsrProfileRestrictions::Restrictions() const { return FMediator->RestrList; }

void TframeUsrProfileRestrictions::ReplaceRestrictions(TUsrRestrictionList& target) {
  target.Clear();
  if (TUsrRestrictionList* shown = FMediator->RestrList)
    for (int i = 0; i < shown->Count(); ++i) {
      TUsrRestriction& r = target.AddDefaultRestriction(shown->Restriction(i).restr.DPRouteID);
      r.restr = shown->Restriction(i).restr;
    }
  FOwned.reset();
  SetRestrictions(&target);
}

void TframeUsrProfileRestrictions::FreeFakeRestristions() {
  FMediator->RestrList = nullptr;
  FOwned.reset();
  SetRestrictions(nullptr);
}

int TframeUsrProfileRestrictions::Policy() const {
  if (rbPhoneAndUser->isChecked()) return 1;
  if (rbUserOnly->isChecked()) return 2;
  return 0;
}

void TframeUsrProfileRestrictions::SetPolicy(int policy) {
  QRadioButton* b = policy == 0 ? rbPhoneOnly : policy == 1 ? rbPhoneAndUser : policy == 2 ? rbUserOnly : nullptr;
  if (!b) throw std::logic_error("Assertion failure (UsrProfileRestrictFrame)");
  FLoading = true;
  b->setChecked(true);
  FLoading = false;
}

// ---- the network filter --------------------------------------------------------------------------

TVelmnetworkFilter::TVelmnetworkFilter(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("VelmnetworkFilter"));
  auto* l = new QHBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  cbSystemFilter = new QComboBox(this);
  cbSystemFilter->setObjectName(QStringLiteral("cbSystemFilter"));
  cbSystemFilter->setFixedWidth(145);
  l->addWidget(cbSystemFilter);
  connect(cbSystemFilter, &QComboBox::currentIndexChanged, this, [this] {
    if (OnChange) OnChange(this);
  });
  GroupSource = [] {
    TGroupView v;
    try {
      v.Member = GetGroupRole() != 0;
      if (!v.Member) return v;
      TVelmGroupsAll& g = GlobalVelmGroup();
      const int me = g.MyID();
      KDB_VelmGroups::TVelmGroupMemberList* members = g.Group ? g.Group->Members() : nullptr;
      for (int i = 0; members && i < members->Count(); ++i) {
        const KDB_VelmGroups::TVelmGroupMember* m = members->GetItem(i);
        if (m->member_id == me) {
          const KDB_CallRouting::TLocations* locations = KDB_CallRouting::GlobalLocations();
          v.Members.emplace_back(0, locations ? locations->DefaultLocationName() : QStringLiteral("Invalid location"));
        } else {
          v.Members.emplace_back(m->member_id, m->name);
        }
      }
    } catch (...) {
      // Without the group's answer the filter shows all systems and stays hidden.
      v = TGroupView();
    }
    return v;
  };
}

QString TVelmnetworkFilter::Section() const {
  const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
  return QString::fromLatin1(owner ? owner->metaObject()->className() : metaObject()->className());
}

void TVelmnetworkFilter::Load(int defaultSystem) {
  const TGroupView group = GroupSource ? GroupSource() : TGroupView();
  FGroupMember = group.Member;
  const int keep = cbSystemFilter->currentIndex() < 0 ? SafeReadIntegerSetting(Section(), QStringLiteral("SystemFilterID"))
                                                      : cbSystemFilter->currentData().toInt();
  const QSignalBlocker block(cbSystemFilter);
  cbSystemFilter->clear();
  cbSystemFilter->addItem(QStringLiteral("All Locations"), kAllSystems);
  for (const auto& m : group.Members) cbSystemFilter->addItem(m.second, m.first);
  int at = cbSystemFilter->findData(keep);
  if (at < 0) at = cbSystemFilter->findData(defaultSystem);
  cbSystemFilter->setCurrentIndex(at < 0 ? 0 : at);
  setVisible(FGroupMember);
}

void TVelmnetworkFilter::Save() {
  if (cbSystemFilter->currentIndex() >= 0)
    SafeWriteIntegerSetting(Section(), QStringLiteral("SystemFilterID"), cbSystemFilter->currentData().toInt());
}

int TVelmnetworkFilter::HomeSystem() const {
  if (!FGroupMember || cbSystemFilter->currentIndex() <= 0) return kAllSystems;
  return cbSystemFilter->currentData().toInt();
}

std::function<bool(bool voice)> UsersDialPlanUsesDIDs = [](bool voice) {
  if (voice) return IsSendDIDasCLIVisible();
  try {
    const KDB_CallRouting::TOutsideDialPlan* outside = KDB_CallRouting::GlobalOutside();
    return outside && outside->use_DID_for_fax;
  } catch (...) {
    return false;
  }
};

bool UserColumnShown(const QString& name, bool recordVisible, bool groupMember) {
  if (!recordVisible) return false;
  if (name == QLatin1String("Voice DID")) return UsersDialPlanUsesDIDs(true);
  if (name == QLatin1String("Fax DID")) return UsersDialPlanUsesDIDs(false);
  if (name == QLatin1String("Home Velm") || name == QLatin1String("Current Velm")) return groupMember;
  return true;
}
