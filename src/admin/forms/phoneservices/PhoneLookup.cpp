/*
 * Shows which extension or DID numbers matching a dial pattern are used or free. A mode button, an
 * edited pattern or a changed length ends in Recompute, which has FPhoneList split the pattern,
 * gathers the numbers in use with CollectExtensions or CollectDIDs, marks them in the list and
 * prints the used or unused stretches. Pattern and length are kept as options, one pair for
 * extensions and one for DIDs, so each kind of number comes back with its last search. FSwitching
 * mutes the edit signals while the code itself fills the controls. Bus messages refresh the data
 * while the window is open.
 */
#include "PhoneLookup.h"
#include "core/VelmOptions.h"

#include "common/VelmIni.h"
#include "core/CentralLists.h"
#include "core/ConfServers.h"
#include "core/DllErrors.h"
#include "core/InternMessages.h"
#include "core/ServiceConfigLookups.h"
#include "core/SystemServices.h"
#include "core/VelmExceptions.h"
#include "core/VelmUsers.h"
#include "core/WindowRegistry.h"
#include "grid/StrictVelmControls.h"
#include "kdb/modules/ACDDef.h"
#include "kdb/modules/CallRouting.h"
#include "kdb/modules/GlobalSettings.h"
#include "qtvcl/MessageBus.h"
#include "utc/UTCWrapper.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <stdexcept>

namespace phone_lookup {

// The dial plan changed (posted by the call-routing module).
constexpr quint32 VELM_DP_CHANGED = 2236;

}  // namespace phone_lookup

TfrmPhoneLookup::TfrmPhoneLookup(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmPhoneLookup"));
  setWindowTitle(QStringLiteral("Phone Numbers"));
  setAttribute(Qt::WA_DeleteOnClose);
  auto* root = new QVBoxLayout(this);

  auto* show = new QGroupBox(QStringLiteral("Show"), this);
  show->setObjectName(QStringLiteral("VelmDivider1"));
  auto* sl = new QGridLayout(show);
  // The tag carries the button's TPhoneLookupMode value, which ShowRBClick casts back. The clicked
  // signal comes from the user and not from setChecked, so SetMode can set the check marks without
  // calling itself again.
  auto radio = [&](const char* name, const char* text, int tag) {
    auto* rb = new QRadioButton(QString::fromUtf8(text), show);
    rb->setObjectName(QLatin1String(name));
    rb->setProperty("tag", tag);
    connect(rb, &QRadioButton::clicked, this, [this, rb] { ShowRBClick(rb); });
    return rb;
  };
  rbExtUsed = radio("rbExtUsed", "Extension numbers &used", 1);
  rbExtNotUsed = radio("rbExtNotUsed", "E&xtension numbers not used", 0);
  rbDIDNotUsed = radio("rbDIDNotUsed", "&DID numbers not used", 2);
  rbDIDUsed = radio("rbDIDUsed", "DID numbers u&sed", 3);
  // Exclusivity is the window's own (one mode checked at a time).
  for (QRadioButton* rb : {rbExtUsed, rbExtNotUsed, rbDIDNotUsed, rbDIDUsed}) rb->setAutoExclusive(false);
  sl->addWidget(rbExtNotUsed, 0, 0);
  sl->addWidget(rbExtUsed, 0, 1);
  sl->addWidget(rbDIDNotUsed, 1, 0);
  sl->addWidget(rbDIDUsed, 1, 1);

  auto* patternRow = new QHBoxLayout;
  auto* label1 = new QLabel(QStringLiteral("&matching pattern"), show);
  label1->setObjectName(QStringLiteral("Label1"));
  cbPattern = new VelmGrid::TPatternComboBox(show);
  cbPattern->setObjectName(QStringLiteral("cbPattern"));
  cbPattern->setEditable(true);
  cbPattern->setInsertPolicy(QComboBox::NoInsert);
  label1->setBuddy(cbPattern);
  patternRow->addWidget(label1);
  patternRow->addWidget(cbPattern, 1);
  PanelPhoneLength = new QWidget(show);
  PanelPhoneLength->setObjectName(QStringLiteral("PanelPhoneLength"));
  auto* pl = new QHBoxLayout(PanelPhoneLength);
  pl->setContentsMargins(0, 0, 0, 0);
  auto* label2 = new QLabel(QStringLiteral("and"), PanelPhoneLength);
  label2->setObjectName(QStringLiteral("Label2"));
  edLength = new QSpinBox(PanelPhoneLength);
  edLength->setObjectName(QStringLiteral("edLength"));
  edLength->setRange(1, 8);
  edLength->setValue(2);
  auto* label3 = new QLabel(QStringLiteral("digits &long"), PanelPhoneLength);
  label3->setObjectName(QStringLiteral("Label3"));
  label3->setBuddy(edLength);
  pl->addWidget(label2);
  pl->addWidget(edLength);
  pl->addWidget(label3);
  patternRow->addWidget(PanelPhoneLength);
  sl->addLayout(patternRow, 2, 0, 1, 2);
  root->addWidget(show);

  auto* results = new QGroupBox(QStringLiteral("Search results"), this);
  results->setObjectName(QStringLiteral("VelmDivider2"));
  auto* rl = new QVBoxLayout(results);
  memResults = new QPlainTextEdit(results);
  memResults->setObjectName(QStringLiteral("memResults"));
  memResults->setReadOnly(true);
  memResults->setContextMenuPolicy(Qt::NoContextMenu);
  rl->addWidget(memResults);
  root->addWidget(results, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btnClose = new QPushButton(QStringLiteral("&Close"), this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  EHSHelpButton = new QPushButton(QStringLiteral("Help"), this);
  EHSHelpButton->setObjectName(QStringLiteral("EHSHelpButton"));
  buttons->addWidget(btnClose);
  buttons->addWidget(EHSHelpButton);
  root->addLayout(buttons);
  connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
  // Both handlers are connected before the first SetMode call, so filling the controls there would
  // start searches with half-set state if FSwitching did not hold them back.
  connect(cbPattern, &QComboBox::currentTextChanged, this, [this](const QString& text) {
    if (!FSwitching) SetPattern(text);
  });
  connect(edLength, &QSpinBox::valueChanged, this, [this](int v) {
    if (!FSwitching) SetPhoneLength(v);
  });

  // 1. The length panel starts hidden; "+" is no character of a pattern here.
  PanelPhoneLength->hide();
  cbPattern->SetEditorFilter(VelmGrid::TEditorFilter{'#', '*', ',', '-', '@', 'X', '[', ']'} +
                             VelmGrid::TEditorFilter::Range('0', '9'));
  // 2, 3.
  FACDConfig = std::make_unique<KDB_Acd::TVelmACDConfig>();
  // The ACD configuration and the phone list must exist before SetMode below, because its
  // Recompute uses both.
  FACDConfig->Velm_LoadConfig();
  FPhoneList = std::make_unique<TPhoneList>();
  FillInsidePatterns();
  // 4. Each button's tag is its mode.
  ShowRadioButtons = {rbExtNotUsed, rbExtUsed, rbDIDNotUsed, rbDIDUsed};
  // SetMode indexes ShowRadioButtons by mode while ShowRBClick reads the mode from the tag. Both
  // views have to agree, so a reordered button or a changed tag stops the window here instead of
  // showing the wrong list.
  for (int m = 0; m < 4; ++m)
    if (ShowRadioButtons[size_t(m)]->property("tag").toInt() != m)
      throw std::logic_error("TfrmPhoneLookup: radio button tags out of order");
  // 6 (before 5, so that the first mode is shown with its buttons settled).
  const KDB_CallRouting::TOutsideDialPlan* outside = KDB_CallRouting::GlobalOutside();
  // Without an outside dial plan that uses DIDs for voice, the two DID modes are not offered.
  FHasDID = outside && outside->use_DID_for_voice;
  rbDIDNotUsed->setVisible(FHasDID);
  rbDIDUsed->setVisible(FHasDID);
  // 5.
  SetMode(plmExtNotUsed);
  resize(460, 400);
  ReadFormPlacement(this, false);
}

// Defined here because the header only forward-declares TVelmACDConfig, and unique_ptr needs the
// complete type to delete it.
TfrmPhoneLookup::~TfrmPhoneLookup() = default;

void TfrmPhoneLookup::closeEvent(QCloseEvent* e) {
  // The placement is saved while the window still exists: WA_DeleteOnClose deletes it once the
  // close is accepted.
  SaveFormPlacement(this);
  QWidget::closeEvent(e);
}

// Rebuilds the list of internal patterns from the global dial plan; without a plan it stays empty.
// The combo box takes the list over in SetMode, when an extension mode is chosen.
void TfrmPhoneLookup::FillInsidePatterns() {
  FInsidePatterns.clear();
  const KDB_CallRouting::TDialPlan* plan = KDB_CallRouting::GlobalDialPlan();
  if (!plan) return;
  for (int i = 0; i < plan->Plans()->Count(); ++i) {
    const KDB_CallRouting::TDialPlanEntry* e = plan->Plans()->GetItem(i);
    if (e->IsInternal()) FInsidePatterns.append(e->Pattern());
  }
}

void TfrmPhoneLookup::ShowRBClick(QRadioButton* button) {
  SetMode(TPhoneLookupMode(button->property("tag").toInt()));
}

// Switches the window to one of the four modes: settles the flags, loads that kind's stored
// pattern and length into the controls with their signals muted, then starts the search through
// SetPattern. Mode 3 (plmDIDUsed), for example, gives FShowDID and FShowUsed both true, mode 0
// gives both false.
void TfrmPhoneLookup::SetMode(TPhoneLookupMode mode) {
  using namespace phone_lookup;
  FMode = mode;
  // Sets all four marks, since the buttons are not auto-exclusive. This also checks a button again
  // that the user cleared by clicking the mode already active.
  for (int m = 0; m < 4; ++m) ShowRadioButtons[size_t(m)]->setChecked(m == int(mode));
  FShowDID = mode == plmDIDNotUsed || mode == plmDIDUsed;
  FShowUsed = mode == plmExtUsed || mode == plmDIDUsed;
  FSwitching = true;
  QString text;
  int length = 0;
  cbPattern->clear();
  if (FShowDID) {
    // A plain edit field: no drop-down button.
    cbPattern->setStyleSheet(QStringLiteral("QComboBox::drop-down { width: 0px; border: none; } "
                                            "QComboBox::down-arrow { image: none; }"));
    edLength->setMaximum(16);
    text = Options().optPhoneLookupDIDPattern;
    length = Options().optPhoneLookupDIDLength;
  } else {
    cbPattern->setStyleSheet(QString());
    edLength->setMaximum(8);
    cbPattern->addItems(FInsidePatterns);
    text = Options().optPhoneLookupExtPattern;
    length = Options().optPhoneLookupExtLength;
  }
  cbPattern->setEditText(text);
  edLength->setValue(length);
  // Read back from the box, which clamps to its range: a stored 0 becomes 1, and a stored 20
  // becomes 16 for DIDs or 8 for extensions.
  FPhoneLength = edLength->value();
  FSwitching = false;
  // The stored text goes through the combo's character filter first.
  const QString clean = cbPattern->CleanString(text);
  FSwitching = true;
  if (clean != text) cbPattern->setEditText(clean);
  FSwitching = false;
  FPattern = QString(QChar(0xFFFF));  // so that the same text applies anew for this mode
  SetPattern(clean);
}

// Applies a new pattern: stores it as the option of the current kind, shows the length box for a
// pattern with "@", and searches again. An unchanged pattern returns at once, so SetMode first
// puts a character into FPattern that the combo's filter does not let through.
void TfrmPhoneLookup::SetPattern(const QString& pattern) {
  using namespace phone_lookup;
  if (pattern == FPattern) return;
  FPattern = pattern;
  FPatternLength = PatternLength(pattern);
  SetOption(FShowDID ? &TVelmOptions::optPhoneLookupDIDPattern : &TVelmOptions::optPhoneLookupExtPattern, pattern);
  const bool variable = pattern.contains(QLatin1Char('@'));
  PanelPhoneLength->setVisible(variable);
  if (variable) {
    // The length box is raised to the pattern's own length but not lowered. With a pattern length
    // of 5, a box at 2 goes to 5 and a box at 7 stays. A pattern that does not parse has length
    // -1, which clamps to the minimum of 1 and changes nothing.
    const int length = std::clamp(FPatternLength, edLength->minimum(), edLength->maximum());
    if (edLength->value() < length) {
      FSwitching = true;
      edLength->setValue(length);
      FSwitching = false;
      // The muted signal does not reach SetPhoneLength, so the field and the option are set here;
      // the search follows once, below.
      FPhoneLength = length;
      SetOption(FShowDID ? &TVelmOptions::optPhoneLookupDIDLength : &TVelmOptions::optPhoneLookupExtLength, length);
    }
  }
  Recompute();
}

void TfrmPhoneLookup::SetPhoneLength(int length) {
  FPhoneLength = length;
  SetOption(FShowDID ? &TVelmOptions::optPhoneLookupDIDLength : &TVelmOptions::optPhoneLookupExtLength, length);
  Recompute();
}

// Gathers the extensions in use from users, emergency numbers, system services, ACD groups, the
// page server and the first conference server. A DLL error is shown and gives false, but what was
// added to inUse before it stays there.
bool TfrmPhoneLookup::CollectExtensions(TNumbersInUse& inUse) {
  TVelmUserList* users = CentralLists().VelmUsers;
  TVelmSystemServiceList* services = CentralLists().SystemServices;
  try {
    // 1. The user list is read again only after it changed.
    if (users && FUsersChanged) {
      users->Velm_GetUserList();
      ++FUserListReads;
      // Cleared after the read has succeeded: if the read throws, the flag stays set and the next
      // search tries again.
      FUsersChanged = false;
    }
    if (users)
      for (int i = 0; i < users->Count(); ++i) inUse.numbers.append(users->VelmUsers(i)->Extension());
    // 2.
    for (const QString& n : EmergencyDialedNumbers()) inUse.numbers.append(n);
    // 3.
    if (services && services->Count() == 0) services->Velm_GetSystemServiceList();
    // Both stay 0 when there are no group pickup settings; AddParkServerBlocks then gets a hi of
    // 0.
    int hi = 0, parkRange = 0;
    if (const auto* pickup = KDB_Settings::SettingsModule().group_pickup()) {
      hi = pickup->range->hi;
      parkRange = int(pickup->call_park_range);
    }
    if (services) {
      // 4.
      for (int i = 0; i < services->Count(); ++i) {
        const TVelmSystemService* s = services->SystemServices(i);
        // A count of 0 takes every 3-digit tail: a bind server at extension 70 occupies 70000 to
        // 70999.
        if (s->ServiceType == stBindServer) inUse.blocks.push_back({s->Extension, 3, 0});
        else if (s->ServiceType == stParkServer) AddParkServerBlocks(inUse, s->Extension, hi, parkRange);
      }
      // 5.
      for (int i = 0; i < services->Count(); ++i) {
        const TVelmSystemService* s = services->SystemServices(i);
        inUse.numbers.append(s->Extension);
        if (const KDB_Acd::TACDGroup* g = FACDConfig->GetACDGroupByServiceID(s->PlanID))
          for (int d = 0; d < g->inbound_DIDs->Count(); ++d) inUse.numbers.append(g->inbound_DIDs->GetItem(d)->extension);
      }
    }
    // 6.
    if (const KDB_CallRouting::TDialPlan* special = KDB_CallRouting::CallRoutingModule().special_dial_plan())
      if (const auto* e = special->GetFirstPlanByRoute(KDB_CallRouting::TRouteType::rtPageServer)) {
        // The page server occupies its extension and every 2-digit tail behind it: for 80, that is
        // 80 itself and 8000 to 8099.
        const QString ext = KDB_CallRouting::ExtractPageServerExtension(e->Pattern().left(31));
        inUse.blocks.push_back({ext, 2, 0});
        inUse.numbers.append(ext);
      }
    // 7.
    const TConfServersCopy conf = TVelmConfServerSettings::GetConfServers();
    if (!conf.servers.empty()) {
      inUse.numbers.append(conf.servers.front().main_num.extension);
      for (const TSlotRecord& slot : conf.servers.front().Slots) inUse.numbers.append(slot.pair.extension);
    }
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
    return false;
  }
  return true;
}

// The DID counterpart of CollectExtensions: voice and fax DIDs of users and services, the ACD
// groups' inbound numbers, and the DIDs of the first conference server. Objects without a DID may
// add blank strings, which AddNumbersInUse skips.
void TfrmPhoneLookup::CollectDIDs(TNumbersInUse& inUse) {
  TVelmUserList* users = CentralLists().VelmUsers;
  TVelmSystemServiceList* services = CentralLists().SystemServices;
  try {
    if (users && users->Count() == 0) {
      users->Velm_GetUserList();
      ++FUserListReads;
      FUsersChanged = false;
    }
    if (users)
      for (int i = 0; i < users->Count(); ++i) {
        inUse.numbers.append(users->VelmUsers(i)->DID);
        inUse.numbers.append(users->VelmUsers(i)->FaxDID);
      }
    if (services)
      for (int i = 0; i < services->Count(); ++i) {
        const TVelmSystemService* s = services->SystemServices(i);
        inUse.numbers.append(s->DID());
        inUse.numbers.append(s->FaxDID);
        if (const KDB_Acd::TACDGroup* g = FACDConfig->GetACDGroupByServiceID(s->PlanID))
          for (int d = 0; d < g->inbound_DIDs->Count(); ++d) inUse.numbers.append(g->inbound_DIDs->GetItem(d)->number);
      }
    const TConfServersCopy conf = TVelmConfServerSettings::GetConfServers();
    if (!conf.servers.empty()) {
      inUse.numbers.append(conf.servers.front().main_num.DID);
      for (const TSlotRecord& slot : conf.servers.front().Slots) inUse.numbers.append(slot.pair.DID);
    }
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
}

// Runs the whole search anew. Update has to come first, because the numbers are marked in the
// ranges it builds from the pattern; GetRanges then reads the stretches of the wanted kind. An
// empty pattern clears the result without collecting anything.
void TfrmPhoneLookup::Recompute() {
  if (FPattern.isEmpty()) {
    memResults->clear();
    return;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  FPhoneList->Update(FPattern, FPhoneLength);
  TNumbersInUse inUse;
  if (FShowDID) CollectDIDs(inUse);
  else CollectExtensions(inUse);
  // What was collected before an error is shown all the same.
  AddNumbersInUse(*FPhoneList, inUse);
  QStringList lines;
  FPhoneList->GetRanges(lines, FShowUsed);
  memResults->setPlainText(lines.join(QLatin1Char('\n')));
  QApplication::restoreOverrideCursor();
}

// Handles the messages of the application's bus, which arrive as Qt events. They are reported as
// handled even when the window has no use for them, and every other event goes on to QWidget.
bool TfrmPhoneLookup::event(QEvent* e) {
  if (e->type() == qtvcl::BusMessageEvent::EventType()) {
    switch (static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg) {
      case VELM_USER_LIST_UPDATED:
        // Set before the search, so that CollectExtensions reads the user list again instead of
        // using the one it has.
        FUsersChanged = true;
        Recompute();
        break;
      case phone_lookup::VELM_DP_CHANGED: FillInsidePatterns(); break;
      case VELM_SYSTEM_SERVICE_CHANGE:
        // Reloaded before the search, since both collectors look up the services' ACD groups in
        // this configuration.
        FACDConfig->Velm_LoadConfig();
        Recompute();
        break;
      default: break;
    }
    return true;
  }
  return QWidget::event(e);
}

// The factory ignores the parent it is given, so the window is created as a top-level one;
// WA_DeleteOnClose frees it when it is closed.
void RegisterPhoneLookup() {
  TWindowRegistry::Register(QStringLiteral("TfrmPhoneLookup"), [](QWidget*) { return new TfrmPhoneLookup; });
  RegisterFormWrapper(&TfrmPhoneLookup::staticMetaObject,
                      [](QWidget* control) -> TUTCFormWrapper* { return new TUTCFormWrapper(control); });
}
