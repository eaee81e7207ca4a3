/*
 * Lists, orders, enables and edits the call handling rules of a user or a profile.
 * TCallRulesMotherForm::Edit copies the owner's rules into a list for TfrmCallRules, which shows
 * them as rows and opens TfrmCallRulesEditor on separate conditions for a new or changed rule. On
 * OK the editor's conditions move into the rule, and the host's OK copies the whole list back to
 * the owner. Rows hold raw pointers to the rules, so the list has to outlive them. FFilling marks
 * changes made by code, so that list signals are not taken for user actions.
 */
#include "forms/callrules/CallRulesForms.h"

#include "common/VelmAdminStr.h"
#include "common/VelmGraphicRes.h"
#include "common/VelmIni.h"
#include "core/MessageDlg.h"
#include "core/VelmProfiles.h"
#include "core/VelmUsers.h"
#include "core/WindowRegistry.h"
#include "forms/callrules/RuleRowDelegate.h"
#include "kdb/VelmGroups.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

// Other windows open the rule editor through the window registry.
const bool kCallRulesHostRegistered =
    (TWindowRegistry::Register(QStringLiteral("TCallRulesMotherForm"),
                               [](QWidget* owner) -> QWidget* { return new TCallRulesMotherForm(owner); }),
     true);

namespace {
// Stands for "no id": a new rule carries it, as do the conditions of a new profile rule.
const DB_ID kNullId = {0, -1};
// An element index that also serves as a row of the event list, because showEvent adds the first
// three elements there in order.
constexpr int kAnyCallRow = TCallRuleConditions::AnyCallIndex;
}  // namespace

// ---- rule editor -------------------------------------------------------------------------------

TfrmCallRulesEditor::TfrmCallRulesEditor(QWidget* parent) : TUTCDialog(parent) {
  setObjectName(QStringLiteral("frmCallRulesEditor"));
  setWindowTitle(QStringLiteral("Call Rule Editor"));
  setMinimumSize(450, 520);
  // The banner pictures down the left side.
  auto* outer = new QHBoxLayout(this);
  auto* banner = new QVBoxLayout;
  banner->setSpacing(0);
  const std::pair<const char*, TVelmInterfaceGraphic> pictures[] = {
      {"imgTop", vlig_CallRulesEditorTop}, {"imgClient", vlig_CallRulesEditorClient}, {"imgBottom", vlig_CallRulesEditorBottom}};
  for (const auto& [name, kind] : pictures) {
    auto* image = new QLabel(this);
    image->setObjectName(QLatin1String(name));
    TVelmPNGImage picture;
    GetInterfaceGraphic(kind, picture);
    image->setPixmap(QPixmap::fromImage(picture));
    image->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    // The middle picture stretches with the window, having the one non-zero stretch factor, while
    // the top and bottom pictures keep their height.
    if (kind == vlig_CallRulesEditorClient) image->setScaledContents(true);
    banner->addWidget(image, kind == vlig_CallRulesEditorClient ? 1 : 0);
  }
  outer->addLayout(banner);
  auto* layout = new QVBoxLayout;
  outer->addLayout(layout, 1);
  auto* nameRow = new QHBoxLayout;
  auto* nameLabel = new QLabel(QStringLiteral("Rule"), this);
  FName = new QLineEdit(this);
  FName->setObjectName(QStringLiteral("edName"));
  // The name that New proposes is cut to fit this length, so the two have to change together.
  FName->setMaxLength(31);
  nameRow->addWidget(nameLabel);
  nameRow->addWidget(FName, 1);
  layout->addLayout(nameRow);
  layout->addWidget(new QLabel(QStringLiteral("Check events triggering the rule:"), this));
  FEvents = new QListWidget(this);
  FEvents->setObjectName(QStringLiteral("lbEvents"));
  FEvents->setMaximumHeight(64);
  layout->addWidget(FEvents);
  layout->addWidget(new QLabel(QStringLiteral("Check conditions you want to apply to this rule:"), this));
  FConditionsList = new QListWidget(this);
  FConditionsList->setObjectName(QStringLiteral("lbConditions"));
  FConditionsList->setMaximumHeight(130);
  layout->addWidget(FConditionsList);
  FDescription = new TFrameRuleDescription(this);
  FDescription->setObjectName(QStringLiteral("FrameDescription"));
  layout->addWidget(FDescription, 1);
  FSendDID = new QCheckBox(QStringLiteral("Display &user caller ID for external calls"), this);
  FSendDID->setObjectName(QStringLiteral("cbSendDIDForCHRForw"));
  layout->addWidget(FSendDID);
  auto* box = new QDialogButtonBox(this);
  FOk = box->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
  // The test wrappers look up btOk and btCancel by these object names.
  FOk->setObjectName(QStringLiteral("btOk"));
  FOk->setDefault(true);
  box->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("btCancel"));
  connect(box, &QDialogButtonBox::accepted, this, &TfrmCallRulesEditor::accept);
  connect(box, &QDialogButtonBox::rejected, this, &TfrmCallRulesEditor::reject);
  layout->addWidget(box);
  connect(FName, &QLineEdit::textChanged, this, &TfrmCallRulesEditor::UpdateOk);
  // Filling the list and changing item flags emit itemChanged too. Without the guard, half-filled
  // rows would be written into the rule elements.
  connect(FEvents, &QListWidget::itemChanged, this, [this] {
    if (!FFilling) EventsClickCheck();
  });
  connect(FConditionsList, &QListWidget::itemChanged, this, [this] {
    if (!FFilling) ConditionsClickCheck();
  });
  UpdateOk();
  adjustSize();  // the size a first show gives, unless the settings file holds another
  // Pairs with SaveFormPlacement in the destructor. It comes after adjustSize so that a stored
  // placement wins.
  ReadFormPlacement(this, false);
  (void)kCallRulesHostRegistered;
}

TfrmCallRulesEditor::~TfrmCallRulesEditor() { SaveFormPlacement(this); }

// The list stays the caller's and has to live as long as the editor uses it. It is set before the
// dialog is shown, because showEvent fills the controls from it. Restrictions are off while
// editing, and New and Edit switch them on again after OK.
void TfrmCallRulesEditor::SetConditionList(TCallRuleConditions* list) {
  FConditionList = list;
  if (list) list->SetRestrictions(false);
}

// Locks the name, the events and the choice of conditions of a privileged rule. The description is
// left enabled, so values in it can still be reached.
void TfrmCallRulesEditor::SetPrivileged(bool privileged) {
  FName->setEnabled(!privileged);
  FEvents->setEnabled(!privileged);
  FConditionsList->setEnabled(!privileged);
}

void TfrmCallRulesEditor::showEvent(QShowEvent* e) {
  if (FConditionList) {
    // An empty list gets its standard elements first, since the rows below are made from elements
    // that already exist.
    if (FConditionList->Count() == 0) FConditionList->FillList();
    FFilling = true;
    FEvents->clear();
    FConditionsList->clear();
    // The first three elements are the events. Their titles are numbered from 1, so element 0
    // takes title 1.
    for (int i = 0; i < 3 && i < FConditionList->Count(); ++i) {
      auto* item = new QListWidgetItem(constEventTitleStr(i + 1), FEvents);
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      item->setCheckState(FConditionList->GetRule(i)->FActive ? Qt::Checked : Qt::Unchecked);
      item->setData(Qt::UserRole, i);
    }
    // Elements 3 to 9 are the conditions, with titles numbered from 0: element 5 takes title 2.
    for (int i = 3; i <= 9 && i < FConditionList->Count(); ++i) {
      TBaseRuleElement* c = FConditionList->GetRule(i);
      // Without locations the location condition is left out, unless the rule already uses it, so
      // that it can still be seen and unticked. Rows after a left-out one no longer match the
      // element index, which is why the index is stored in the item.
      if (dynamic_cast<TLocationRule*>(c) && !c->FActive && !FIsLocationsEnabled) continue;
      auto* item = new QListWidgetItem(constRuleTitleStr(i - 3), FConditionsList);
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      item->setCheckState(c->FActive ? Qt::Checked : Qt::Unchecked);
      item->setData(Qt::UserRole, i);
    }
    FFilling = false;
    FDescription->SetConditions(FConditionList);
    UpdateOk();
    // Applies the effect of a ticked any-call event to the freshly filled rows, which had their
    // signals suppressed.
    EventsClickCheck();
  }
  TUTCDialog::showEvent(e);
}

void TfrmCallRulesEditor::EventsClickCheck() {
  if (!FConditionList) return;
  // setFlags below emits itemChanged, which would call this method again from inside its own loop.
  FFilling = true;
  // A ticked any-call event makes the events above it pointless, so those rows are disabled and
  // their elements switched off.
  const bool anyCall = FEvents->count() > kAnyCallRow && FEvents->item(kAnyCallRow)->checkState() == Qt::Checked;
  for (int r = 0; r < FEvents->count(); ++r) {
    QListWidgetItem* item = FEvents->item(r);
    const bool enabled = !(anyCall && r < kAnyCallRow);
    item->setFlags(enabled ? (item->flags() | Qt::ItemIsEnabled) : (item->flags() & ~Qt::ItemIsEnabled));
    // A disabled row keeps its check mark while its element is inactive. Unticking any-call
    // therefore brings the earlier choice back.
    FConditionList->GetRule(item->data(Qt::UserRole).toInt())->SetActive(enabled && item->checkState() == Qt::Checked);
  }
  FFilling = false;
  FDescription->UpdateDescription();
}

void TfrmCallRulesEditor::ConditionsClickCheck() {
  if (!FConditionList) return;
  // No item is changed here, so FFilling is not needed. A location condition left out of the list
  // keeps its state, as it has no row.
  for (int r = 0; r < FConditionsList->count(); ++r) {
    QListWidgetItem* item = FConditionsList->item(r);
    FConditionList->GetRule(item->data(Qt::UserRole).toInt())->SetActive(item->checkState() == Qt::Checked);
  }
  FDescription->UpdateDescription();
}

// A name of nothing but spaces counts as empty.
void TfrmCallRulesEditor::UpdateOk() { FOk->setEnabled(!FName->text().trimmed().isEmpty()); }

// Keeps the dialog open until the active elements have their values and the rule has an event.
// Without a condition list it does nothing, not even close.
void TfrmCallRulesEditor::accept() {
  if (!FConditionList) return;
  bool incomplete = false;
  for (int i = 0; i < FConditionList->Count(); ++i) {
    TBaseRuleElement* e = FConditionList->GetRule(i);
    if (e->FActive && e->FUndefined) {
      // Marks the element so that the description can show which value is missing. The loop goes
      // on after the first one, so that a single attempt marks them all.
      e->FHasWarning = true;
      incomplete = true;
    }
  }
  if (incomplete) {
    ShowErrorDlg(QStringLiteral("Incomplete rule specification! \rPlease, provide values for all marked parameters."));
    // Repaints the description so that the new marks appear.
    FDescription->List()->update();
    return;
  }
  if (FConditionList->GetConditionIndexByClassType<TCallHandlingEvent>(true) < 0) {
    ShowErrorDlg(QStringLiteral("The rule description has to have at least one event defined!\rPlease, complete rule description"));
    return;
  }
  TUTCDialog::accept();
}

// ---- rule list ---------------------------------------------------------------------------------

TfrmCallRules::TfrmCallRules(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmCallRules"));
  setMinimumSize(400, 350);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  FLocationPad = new QWidget(this);
  auto* lp = new QHBoxLayout(FLocationPad);
  lp->setContentsMargins(0, 0, 0, 0);
  lp->addWidget(new QLabel(QStringLiteral("Show rules for location"), FLocationPad));
  FLocations = new QComboBox(FLocationPad);
  FLocations->setObjectName(QStringLiteral("cmLocations"));
  lp->addWidget(FLocations, 1);
  FLocationPad->hide();
  layout->addWidget(FLocationPad);
  auto* mid = new QHBoxLayout;
  FRules = new QListWidget(this);
  FRules->setObjectName(QStringLiteral("lbRules"));
  FRules->setItemDelegate(new TRuleRowDelegate(FRules));
  mid->addWidget(FRules, 1);
  FRight = new QWidget(this);
  FRight->setObjectName(QStringLiteral("pnRight"));
  auto* rl = new QVBoxLayout(FRight);
  rl->setContentsMargins(0, 0, 0, 0);
  rl->setSpacing(4);
  // Makes the action together with its button in the right-hand column, so that the button, the
  // key and the menu share one enabled state.
  auto makeAction = [this, rl](QAction*& a, const char* name, const char* text, const char* button) {
    a = AddRuleListCommand(this, FRight, rl, name, text, button);
  };
  makeAction(aNew, "aNew", "&New...", "btNew");
  makeAction(aEdit, "aEdit", "&Modify...", "btEdit");
  makeAction(aDelete, "aDelete", "&Delete", "btDelete");
  makeAction(aUp, "aUp", "&Up", "btUp");
  makeAction(aDown, "aDown", "D&own", "btDown");
  rl->addStretch();
  mid->addWidget(FRight);
  layout->addLayout(mid, 1);
  FDescription = new TFrameRuleDescription(this);
  FDescription->setObjectName(QStringLiteral("FrameDescription"));
  layout->addWidget(FDescription, 1);
  // The list's keys and pop-up menu: the same commands, a separator before Up and Down.
  aNew->setShortcut(QKeySequence(Qt::Key_Insert));
  // Both keys are listed because Qt tells the main Enter key from the one on the number pad.
  aEdit->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
  aDelete->setShortcut(QKeySequence(Qt::Key_Delete));
  auto* separator = new QAction(this);
  separator->setSeparator(true);
  for (QAction* a : {aNew, aEdit, aDelete, separator, aUp, aDown}) {
    // Limits the keys to the moment when the list itself has the focus, so that Delete or Return
    // pressed in another control does not touch a rule. The action has to be added to the list for
    // that to work.
    a->setShortcutContext(Qt::WidgetShortcut);
    FRules->addAction(a);
  }
  FRules->setContextMenuPolicy(Qt::ActionsContextMenu);
  connect(aNew, &QAction::triggered, this, &TfrmCallRules::New);
  connect(aEdit, &QAction::triggered, this, &TfrmCallRules::Edit);
  connect(aDelete, &QAction::triggered, this, &TfrmCallRules::Delete);
  connect(aUp, &QAction::triggered, this, [this] { Move(-1); });
  connect(aDown, &QAction::triggered, this, [this] { Move(1); });
  // A double click does not go through the disabled action, so read-only mode is tested here.
  connect(FRules, &QListWidget::itemDoubleClicked, this, [this] {
    if (!FReadOnly) Edit();
  });
  connect(FRules, &QListWidget::currentRowChanged, this, [this](int row) {
    if (FFilling) return;
    // A separator row cannot be selected.
    if (row >= 0 && !RuleOfRow(row)) {
      // A separator is added directly after a rule, so the row above it holds one. setCurrentRow
      // calls this handler again for that row, and that call updates the buttons.
      FRules->setCurrentRow(row > 0 ? row - 1 : 0);
      return;
    }
    UpdateButtons();
  });
  connect(FRules, &QListWidget::itemChanged, this, [this] {
    if (!FFilling) UpdateNumbersAndEnabled();
  });
  connect(FLocations, &QComboBox::currentIndexChanged, this, [this] {
    if (FFilling) return;
    // Works on the rows of the previous choice, so it has to run before FillRulesListBox replaces
    // them.
    UpdateNumbersAndEnabled();
    FillRulesListBox();
  });
  // A value edited in the description changes the current rule directly, without the editor. The
  // rows are filled again because their text contains the rule's sentence.
  FDescription->OnChange = [this] {
    if (TCallRule* r = RuleOfRow(FRules->currentRow())) r->FModified = true;
    SetModified(true);
    FillRulesListBox();
  };
}

TfrmCallRules::~TfrmCallRules() = default;

// Takes ownership and leaves the rows alone. Rows made from an earlier list point into it, so they
// have to be filled again before use.
void TfrmCallRules::SetList(std::unique_ptr<TVelmAdminCallRuleList> list) { FCallRules = std::move(list); }

// The flag is set before the signal, so a receiver that asks the form sees the new state. Clearing
// the flag sends no signal.
void TfrmCallRules::SetModified(bool m) {
  FModified = m;
  if (m) Q_EMIT OnCallRulesModified();
}

void TfrmCallRules::SetReadOnly(bool ro) {
  FReadOnly = ro;
  FRight->setVisible(!ro);
  FRules->setContextMenuPolicy(ro ? Qt::NoContextMenu : Qt::ActionsContextMenu);
  // Disabling the actions stops their keys as well as their buttons. UpdateButtons returns early
  // in read-only mode and so does not enable them again.
  for (QAction* a : {aNew, aEdit, aDelete, aUp, aDown}) a->setEnabled(!ro);
  FDescription->SetTitle(QStringLiteral("Rule description (%1):")
                             .arg(ro ? QStringLiteral("read only") : QStringLiteral("click on highlighted value to edit it")));
  FDescription->List()->setEnabled(!ro);
}

// Null stands for a separator as well as for a row outside the list, including -1 when no row is
// current. Callers use this as their one test for "a rule is here".
TCallRule* TfrmCallRules::RuleOfRow(int row) const {
  if (row < 0 || row >= FRules->count()) return nullptr;
  return static_cast<TCallRule*>(FRules->item(row)->data(Qt::UserRole).value<void*>());
}

// Expects the rule list and the owner fields to be set already. It fills the location filter, has
// a user's rules fetched and then builds the rows.
void TfrmCallRules::PrepareData() {
  FFilling = true;
  FLocations->clear();
  FLocations->addItem(QStringLiteral("All Locations"), -2);
  const auto& provider = RuleLocationsProvider();
  // The provider can be an empty function, in which case "All Locations" stays the sole entry.
  for (const TRuleLocation& l : provider ? provider() : std::vector<TRuleLocation>()) FLocations->addItem(l.Name, l.Id);
  // The filter is offered only on a system with a role in a network group.
  bool member = false;
  // If the group data cannot be read, the filter stays hidden and the rules are still shown.
  try {
    const auto* local = KDB_VelmGroups::TVelmGroupsModule::Instance().local();
    member = local && local->my_role != KDB_VelmGroups::TVelmGroupRole::VELMGRP_NOT_MEMBER;
  } catch (const std::exception&) {
  }
  // "All Locations" is one entry, so the filter appears from two real locations on.
  FLocationPad->setVisible(member && FLocations->count() > 2);
  FLocations->setCurrentIndex(0);
  FFilling = false;
  if (FCallRules && OwnerUser) FCallRules->GetCallRuleList(true);
  FillRulesListBox();
  if (FRules->count() > 0) FRules->setCurrentRow(0);
  UpdateButtons();
  // The cast holds because the constructor gave FRight a QVBoxLayout.
  LayOutRuleListButtons(FRight, static_cast<QBoxLayout*>(FRight->layout()));
}

void TfrmCallRules::FillRulesListBox() {
  if (!FCallRules) return;
  // The selection is remembered as a rule, not as a row, since rows shift when rules are added,
  // deleted or filtered.
  TCallRule* selected = RuleOfRow(FRules->currentRow());
  // -1 asks for rules of all locations. It comes from the index test, so the -2 stored with "All
  // Locations" is not used as a filter.
  const int filter = FLocations->currentIndex() > 0 ? FLocations->currentData().toInt() : -1;
  FFilling = true;
  FRules->clear();
  int ordinal = 0, selectRow = -1;
  for (int i = 0; i < FCallRules->Count(); ++i) {
    TCallRule& r = FCallRules->Rules(i);
    // HasLaterRule repeats these three tests, and the two have to stay alike.
    if (r.FDeleted || !r.IsLocationRelevant(filter) || r.FOwnerUser != OwnerUser) continue;
    auto* item = new QListWidgetItem(FRules);
    // The number is padded to two characters, so 1 to 9 line up with 10 and above. Separators get
    // no number: a rule below the first separator can be number 2 in row 2.
    item->setText(QStringLiteral("%1. %2 [%3]")
                      .arg(++ordinal, 2)
                      .arg(r.FName, r.CallConditions().GetFormattedRule().trimmed()));
    item->setData(Qt::UserRole, QVariant::fromValue<void*>(&r));
    item->setData(rrNumber, ordinal);
    item->setData(rrName, r.FName);
    item->setData(rrSentence, r.CallConditions().GetFormattedRule().simplified());
    item->setData(rrLocation, r.IsLocationRuleActive());
    // Read-only rows are disabled but keep their check boxes, which still show whether a rule is
    // enabled.
    item->setFlags(FReadOnly ? (item->flags() & ~Qt::ItemIsEnabled) | Qt::ItemIsUserCheckable
                             : item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(r.FEnabled ? Qt::Checked : Qt::Unchecked);
    if (&r == selected) selectRow = FRules->count() - 1;
    if (OwnerUser && r.IsPrivileged() && HasLaterRule(i, filter)) {
      auto* sep = new QListWidgetItem(QStringLiteral("----"), FRules);
      sep->setData(Qt::UserRole, QVariant::fromValue<void*>(nullptr));
      sep->setFlags(Qt::NoItemFlags);
    }
  }
  FFilling = false;
  // FFilling is off by now, so the row change is handled normally. If the remembered rule has no
  // row any more, the first row is taken, or none in an empty list.
  FRules->setCurrentRow(selectRow >= 0 ? selectRow : (FRules->count() > 0 ? 0 : -1));
  // Needed for the case where the current row did not change and no signal came, as in an empty
  // list.
  UpdateButtons();
}

// A rule that gets a row after position i of the rule list: a separator below a privileged rule
// with no row after it would stand alone at the bottom.
bool TfrmCallRules::HasLaterRule(int i, int filter) const {
  // Only rules that would get a row count: deleted ones, those of the other kind of owner and
  // those hidden by the filter are passed over.
  for (int j = i + 1; j < FCallRules->Count(); ++j) {
    const TCallRule& r = FCallRules->Rules(j);
    if (!r.FDeleted && r.FOwnerUser == OwnerUser && r.IsLocationRelevant(filter)) return true;
  }
  return false;
}

void TfrmCallRules::ShowSelected() {
  TCallRule* r = RuleOfRow(FRules->currentRow());
  if (r) {
    // Rules in the list are shown with restrictions on, in contrast to the editor, which works
    // with them off.
    r->CallConditions().SetRestrictions(true);
    FDescription->SetConditions(&r->CallConditions());
  } else {
    FDescription->SetConditions(nullptr);
  }
}

void TfrmCallRules::UpdateButtons() {
  // The description follows the selection in read-only mode too, so this comes before the early
  // return.
  ShowSelected();
  if (FReadOnly) return;
  const int row = FRules->currentRow();
  TCallRule* r = RuleOfRow(row);
  aEdit->setEnabled(r);
  aDelete->setEnabled(r && !r->IsPrivileged());
  // The row above has to be a rule. A rule directly below a separator therefore cannot move up
  // past a privileged one.
  aUp->setEnabled(r && row > 0 && RuleOfRow(row - 1));
  aDown->setEnabled(r && !r->IsPrivileged() && row + 1 < FRules->count());
  aNew->setEnabled(true);
}

// Brings FEnabled and FNumber in line with the rows and marks just the rules that differ, so
// unchanged rules stay unmodified.
void TfrmCallRules::UpdateNumbersAndEnabled() {
  for (int row = 0; row < FRules->count(); ++row) {
    TCallRule* r = RuleOfRow(row);
    if (!r) continue;
    const bool checked = FRules->item(row)->checkState() == Qt::Checked;
    if (r->FEnabled != checked) {
      r->FEnabled = checked;
      r->FModified = true;
      SetModified(true);
    }
    // Rules numbered -10 or lower keep their number. The others get their row, separators
    // included: below a rule in row 0 and a separator in row 1, the next rule gets number 2.
    if (r->FNumber >= -9 && r->FNumber != row) {
      r->SetNumber(row);
      r->FModified = true;
      SetModified(true);
    }
  }
}

void TfrmCallRules::New() {
  // The limit is checked against the unprivileged rules, selected by a one-bit mask, before the
  // editor opens.
  if (FCallRules->GetUndeletedRuleCount(1u << ptUnprivilege) >= kMaxCallRulesPerUser) {
    ShowErrorDlg(QStringLiteral("You exceeded maximum number (%1) of Call Handling Rules per user!")
                     .arg(FCallRules->GetUndeletedRuleCount(ptBoth)));
    return;
  }
  // Declared before the editor, which holds a plain pointer to it, and so destroyed after it.
  auto list = std::make_unique<TCallRuleConditions>(OwnerUser ? OwnerID : kNullId);
  int next = 1;
  for (int i = 0; i < FCallRules->Count(); ++i)
    if (FCallRules->Rules(i).FOwnerUser == OwnerUser && FCallRules->Rules(i).FNumber != -10) ++next;
  const QString number = QString::number(next);
  TfrmCallRulesEditor editor(this);
  editor.SetConditionList(list.get());
  // Keeps the proposal within the 31 characters of the name field: for number 7, up to 24
  // characters of the owner's name, 6 for " rule " and 1 digit.
  editor.NameEdit()->setText(QStringLiteral("%1 rule %2").arg(OwnerName.left(25 - number.size()), number));
  editor.SetLocationsEnabled(FLocationPad->isVisible());
  editor.SendDIDBox()->setEnabled(HasDIDorCallerID);
  if (editor.exec() != QDialog::Accepted) return;
  list->SetRestrictions(true);
  auto rule = std::make_unique<TCallRule>(OwnerID, OwnerUser);
  rule->FName = editor.NameEdit()->text();
  rule->FSendDIDForCHRForw = editor.SendDIDBox()->isChecked();
  rule->FRuleID = kNullId;
  rule->SetConditions(std::move(list));
  rule->FNew = true;
  rule->FEnabled = true;
  // The list takes over the rule, and the returned pointer serves to find its row.
  TCallRule* added = FCallRules->Add(std::move(rule));
  FillRulesListBox();
  // With a location filter set, the new rule may have no row, and the selection then stays where
  // FillRulesListBox put it.
  for (int row = 0; row < FRules->count(); ++row)
    if (RuleOfRow(row) == added) FRules->setCurrentRow(row);
  SetModified(true);
}

void TfrmCallRules::Edit() {
  TCallRule* r = RuleOfRow(FRules->currentRow());
  if (!r || FReadOnly) return;
  // The editor changes its elements while the user clicks, so it works on a copy. Cancel drops the
  // copy and leaves the rule untouched.
  auto copy = std::make_unique<TCallRuleConditions>(r->CallConditions().FUserID);
  copy->CopyList(r->CallConditions());
  TfrmCallRulesEditor editor(this);
  editor.SetConditionList(copy.get());
  editor.NameEdit()->setText(r->FName);
  editor.SetPrivileged(r->IsPrivileged());
  editor.SetLocationsEnabled(FLocationPad->isVisible());
  editor.SendDIDBox()->setEnabled(HasDIDorCallerID);
  editor.SendDIDBox()->setChecked(r->FSendDIDForCHRForw);
  // For a find-me rule the element that offers more contacts is switched on in the copy before the
  // editor shows it.
  if (TCallHandlingAction* a = copy->GetAction(); a && a->FActionType == chraFindMe)
    if (auto* more = copy->GetConditionByClassType<TTryAddMoreContacts>()) more->SetActive(true);
  if (editor.exec() != QDialog::Accepted) return;
  r->FName = editor.NameEdit()->text();
  r->FSendDIDForCHRForw = editor.SendDIDBox()->isChecked();
  r->FModified = true;
  copy->SetRestrictions(true);
  r->SetConditions(std::move(copy));
  SetModified(true);
  FillRulesListBox();
  // An enabled rule that acts on no answer is shown last until the rows are filled again.
  const int row = FRules->currentRow();
  if (r->FEnabled && RuleOfRow(row) == r && row < FRules->count() - 1 &&
      r->CallConditions().GetConditionIndexByClassType<TNoAnswerEvent>(true) >= 0) {
    FFilling = true;
    // Moves the row and not the rule, whose place in the rule list stays the same. takeItem hands
    // the item over and addItem gives it back to the list, while FFilling hides the signals in
    // between.
    FRules->addItem(FRules->takeItem(row));
    FFilling = false;
    FRules->setCurrentRow(FRules->count() - 1);
    UpdateButtons();
  }
}

void TfrmCallRules::Delete() {
  const int row = FRules->currentRow();
  TCallRule* r = RuleOfRow(row);
  if (!r || r->IsPrivileged()) return;
  // The rule is marked and stays in the list, so pointers to it remain valid. FillRulesListBox
  // gives it no row.
  r->FDeleted = true;
  SetModified(true);
  FillRulesListBox();
  // Selects the rule that moved into this row, or the last row if there is none. Deleting the last
  // of 3 rows leads to row 1 at most, and an empty list gives -1.
  FRules->setCurrentRow(std::min(row, FRules->count() - 1));
  if (!RuleOfRow(FRules->currentRow()) && FRules->count() > 0) FRules->setCurrentRow(0);
  UpdateButtons();
}

void TfrmCallRules::Move(int step) {
  const int row = FRules->currentRow();
  TCallRule* a = RuleOfRow(row);
  TCallRule* b = RuleOfRow(row + step);
  // Stops at the ends of the list and at a separator, where there is no rule to swap with.
  if (!a || !b) return;
  int ia = -1, ib = -1;
  // Rows skip deleted and hidden rules, so the positions in the rule list are looked up by
  // pointer.
  for (int i = 0; i < FCallRules->Count(); ++i) {
    if (&FCallRules->Rules(i) == a) ia = i;
    if (&FCallRules->Rules(i) == b) ib = i;
  }
  // Neighbours on screen can lie apart in the list: a swap of positions 0 and 3 also passes the
  // rules at 1 and 2. The user is told of this unless both rules have an active location rule, and
  // the swap is made either way.
  if (std::abs(ia - ib) != 1 && !(a->IsLocationRuleActive() && b->IsLocationRuleActive()))
    ShowWarningDlg(QStringLiteral("You just changed order of rules that are currently hidden with location filter.\rPlease "
                                  "check changes in \"All Locations\" mode!"));
  FCallRules->Exchange(ia, ib);
  a->FModified = b->FModified = true;
  SetModified(true);
  FillRulesListBox();
  for (int r = 0; r < FRules->count(); ++r)
    if (RuleOfRow(r) == a) FRules->setCurrentRow(r);
  // The numbers come from the rows, so they are set after the rows show the new order.
  UpdateNumbersAndEnabled();
}

// ---- host --------------------------------------------------------------------------------------

TCallRulesMotherForm::TCallRulesMotherForm(QWidget* parent) : TUTCDialog(parent) {
  setObjectName(QStringLiteral("CallRulesMotherForm"));
  setWindowTitle(QStringLiteral("User Preferences"));
  setMinimumSize(520, 480);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Call handling rules available"), this));
  FCallRules = new TfrmCallRules(this);
  layout->addWidget(FCallRules, 1);
  auto* box = new QDialogButtonBox(this);
  FOk = box->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
  FOk->setObjectName(QStringLiteral("btnOk"));
  // Stays off until the rule list reports a change, so an untouched list cannot be confirmed with
  // this button.
  FOk->setEnabled(false);
  box->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("btnCancel"));
  // The help module binds every button named btnHelp to its window's topic.
  box->addButton(QStringLiteral("Help"), QDialogButtonBox::HelpRole)->setObjectName(QStringLiteral("btnHelp"));
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(box);
  connect(FCallRules, &TfrmCallRules::OnCallRulesModified, this, [this] { FOk->setEnabled(FCallRules->IsChanged()); });
  adjustSize();  // the size a first show gives, unless the settings file holds another
  ReadFormPlacement(this, false);
}

TCallRulesMotherForm::~TCallRulesMotherForm() { SaveFormPlacement(this); }

void TCallRulesMotherForm::showEvent(QShowEvent* e) {
  // Loads on the first show, which comes from exec() in Edit, after the list and the owner fields
  // are set. Later shows of the same window keep the rows and changes.
  if (!FInitialized) {
    FInitialized = true;
    FCallRules->PrepareData();
  }
  TUTCDialog::showEvent(e);
}

bool TCallRulesMotherForm::Edit(void* ownerUser, void* ownerProfile, bool editable, bool ownerIsUser) {
  // The void pointers have to come from exactly these types. A pointer to a base class passed in
  // would not be adjusted by the cast.
  auto* user = static_cast<TVelmUser*>(ownerUser);
  auto* profile = static_cast<TVelmUserProfile*>(ownerProfile);
  // A profile is needed even when the owner is a user, since it supplies the forwarding setting
  // and the profile id for the list.
  if (!profile) return false;
  const DB_ID userId = user ? user->UserId : kNullId;
  auto list = std::make_unique<TVelmAdminCallRuleList>(userId, profile->AllowCallForwardingControll, profile->ProfileId());
  // Here and below, a request for a user's rules without a user falls back to the profile.
  const QString ownerName = ownerIsUser && user ? user->UniqueID : profile->ProfileName();
  setWindowTitle(GetFormCaption(QStringLiteral("Call Handling Rules (%1)").arg(ownerName), editable));
  TVelmAdminCallRuleList* existing = ownerIsUser && user ? user->CallRules() : profile->CallRules();
  if (existing) {
    // The dialog works on this copy, so Cancel leaves the owner's rules as they were.
    list->CopyFrom(*existing);
    list->FDoNotLoad = existing->FDoNotLoad;
  }
  TfrmCallRules* rules = CallRulesForm();
  rules->SetList(std::move(list));
  rules->OwnerID = ownerIsUser && user ? user->UserId : profile->ProfileId();
  rules->OwnerUser = ownerIsUser && user;
  rules->OwnerName = ownerIsUser && user ? user->FullName() : profile->ProfileName();
  rules->HasDIDorCallerID = ownerIsUser && user && (!user->DID.isEmpty() || !user->CallerID.isEmpty());
  // Comes after SetList and the owner fields but before exec(), as filling the rows reads the
  // read-only flag.
  rules->SetReadOnly(!editable);
  if (exec() != QDialog::Accepted) return false;
  TVelmStatedObject* object = ownerIsUser && user ? static_cast<TVelmStatedObject*>(user) : profile;
  // The edited list is the whole list: a missing one is made, not read again.
  TVelmAdminCallRuleList& target =
      ownerIsUser && user ? user->MakeCallRules(userId, profile->AllowCallForwardingControll, profile->ProfileId())
                          : profile->MakeCallRules(userId, profile->AllowCallForwardingControll);
  // Reached only after OK, so a cancelled dialog does not mark the owner as modified.
  object->SetStateModifiedIfNotNew();
  target.CopyFrom(*rules->List());
  target.FDoNotLoad = true;
  return true;
}

// The window lives for this one call and returns true when the user confirmed and the rules were
// written to the owner.
bool EditCallRules(QWidget* owner, TVelmUser* user, TVelmUserProfile* profile, bool editable, bool ownerIsUser) {
  TCallRulesMotherForm host(owner);
  return host.Edit(user, profile, editable, ownerIsUser);
}

void CopyCallRules(TVelmUserProfile* from, TVelmUserProfile* to) {
  // Does nothing if either profile is null.
  if (from && to) to->CopyCallRulesFrom(*from);
}
