/*
 * Builds the panels in which one action of a dialog is edited: transfers, voice mail, language
 * change, dial by name, variable assignment, web request and fax on demand. InitFrame fills a
 * panel's controls from the action's record, control signals then run through Notify to OnChange,
 * IsDataOK and IsModified judge the state, and SaveData writes the controls back. FReady is false
 * while a panel is filled, so filling sends no change notice. Grid rows and attached fields are
 * edited directly in the action passed to InitFrame, which therefore has to outlive the panel's
 * use of it.
 */
#include "core/ServerRecords.h"

#include "AAActionFrames.h"

#include "frmAAPropertiesU.h"
#include "AAGridMediators.h"

#include "grid/VedavoGrid.h"

#include "core/CentralServices.h"
#include "core/MessageDlg.h"
#include "kdb/modules/GlobalSettings.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QTabWidget>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <exception>

namespace aaframes {

// The object name is more than a label: TAAActionFrame::DialogsChanged looks up several of these
// combos by name, so renaming one silently stops its list from being refreshed.
QComboBox* MakeCombo(QWidget* parent, const char* name) {
  auto* c = new QComboBox(parent);
  c->setObjectName(QLatin1String(name));
  return c;
}

// Selects the item of that text (case ignored); none when absent.
void SelectText(QComboBox* c, const QString& text) {
  // findText gives -1 when nothing matches, which clears the choice. Empty text goes straight to
  // -1, so it can never pick an item whose own text is empty.
  c->setCurrentIndex(text.isEmpty() ? -1 : c->findText(text, Qt::MatchFixedString));
}

// No choice is reported as an empty string, the same form the action records use for an unset
// name, so the result can be stored and compared directly.
QString ChosenText(const QComboBox* c) { return c->currentIndex() >= 0 ? c->currentText() : QString(); }

// Declared ahead of its definition because RefillKeeping below already needs it.
QIcon ItemImage(const QString& name, const TAAScript* script, const TAAImageList* images);

// New items (with their pictures), the chosen text chosen again when it is still there.
void RefillKeeping(QComboBox* c, const QStringList& items, const TAAScript* script, const TAAImageList* images) {
  // The choice has to be read before clear() drops it. Signals are blocked because clearing, and
  // the first item added to an empty combo becoming current, would otherwise reach the change
  // handlers as if the user had chosen something.
  const QString kept = ChosenText(c);
  const QSignalBlocker block(c);
  c->clear();
  for (const QString& name : items) c->addItem(ItemImage(name, script, images), name);
  // Undoes the automatic selection of the first item. If "Sales" was chosen and still exists, it
  // is chosen again at its new position; if it is gone, the combo ends with no choice.
  SelectText(c, kept);
}

// The script's variables of the given types, in the project's order.
QStringList VariablesOf(const TAAScript& script, TAAVarTypeSet types) {
  // The type set is a bit mask with one bit per variable type, tested as 1 << VarType. A caller
  // wanting integers and strings passes (1u << VAR_INTEGER) | (1u << VAR_STRING).
  QStringList out;
  for (const TAAVariable& v : script.Properties.Vars.Items)
    if (types & (1u << unsigned(v.VarType))) out << v.Name;
  return out;
}

// The same sorted by name, case ignored (the assignment grid's lists).
QStringList SortedVariablesOf(const TAAScript& script, TAAVarTypeSet types) {
  QStringList out = VariablesOf(script, types);
  out.sort(Qt::CaseInsensitive);
  return out;
}

// The playlists of the music on hold, "Do not change" first; only that one when the settings
// cannot be read.
QStringList MusicOnHoldChoices() {
  QStringList items;
  try {
    KDB_Settings::GetMusicOnHoldPlaylists(items);
  } catch (const std::exception&) {
    // The call may have added some names before it failed, so a partial list is thrown away. The
    // result then holds the single "Do not change" entry and is never empty, which lets the
    // transfer panel rely on position 0 being there.
    items.clear();
  }
  if (items.isEmpty()) items << QLatin1String(KDB_Settings::kMoHNoChange);
  return items;
}

// One fixed entry of the voice mail greeting list: the number stored in GreetingNumber and the
// text shown for it.
struct GreetingChoice {
  int number;
  const char* name;
};
// The numbers are stored values, not positions: "Greeting 2" is number 2 at position 4. -1 is
// absent on purpose, since in the record it means that the greeting is named by VarGreeting
// instead.
constexpr GreetingChoice kGreetingChoices[] = {{-3, "No Greeting"}, {-2, "System Greeting"}, {0, "Active Greeting"},
                                               {1, "Greeting 1"},   {2, "Greeting 2"},      {3, "Greeting 3"},
                                               {4, "Greeting 4"}};
// Must equal the length of kGreetingChoices. Positions 0 to 6 of the greeting combo are these
// fixed choices and positions from 7 on are dialogs and variables, and filling, refreshing and
// saving all split the list at this number.
constexpr int kGreetingChoiceCount = 7;

// The position of a text is the value stored in BeforeAction, so the order is part of the data.
// The dial-by-name panel offers the same four choices as radio buttons in the same order.
const char* const kBeforeTransferring[] = {"Play the user's personal greeting", "Announce the user's name",
                                           "Announce the user's extension",
                                           "Do not play any greeting or announcement"};

QLabel* Required(QWidget* parent) { return new QLabel(QStringLiteral("*"), parent); }

// The picture of a chooser's item: a variable's (or predefined variable's) type, the root
// dialog's, or a dialog's.
QIcon ItemImage(const QString& name, const TAAScript* script, const TAAImageList* images) {
  // The script may be null, as it is for the failure choosers; the name is then looked up without
  // a variable list.
  return AA_NameImage(name, script ? &script->Properties.Vars : nullptr, images);
}

// The dialogs, the integer and string variables, then the predefined variables of those indexes.
QStringList TransferDestinations(const TAAScript& script, std::initializer_list<int> predefined) {
  // The predefined numbers index constPredefinedVars with no range check, so they must exist in
  // that table. DialogsChanged has to pass the same numbers as the panel's InitFrame, or a refresh
  // would change what is on offer.
  QStringList out = script.Dialogs.DialogsToStringList() + VariablesOf(script, (1u << VAR_INTEGER) | (1u << VAR_STRING));
  for (int i : predefined) out << QLatin1String(constPredefinedVars[i].Name);
  return out;
}

// A web request parameter's values: the dialogs, then all predefined variables, then all variables.
QStringList RequestValueChoices(const TAAScript& script) {
  QStringList out = script.Dialogs.DialogsToStringList();
  for (const TPredefinedVars& v : constPredefinedVars) out << QLatin1String(v.Name);
  return out + VariablesOf(script, kAllVarTypes);
}

// What the variable named `parameter` may be assigned from (names sorted within each group): for
// a number or integer the dialogs, then the number, integer and string variables; for a date or time the variables of its type
// and strings; otherwise the dialogs and all variables; each followed by the predefined variables
// of those types. Never the variable itself.
QStringList AssignValueChoices(const TAAScript& script, const QString& parameter) {
  // The variable is found ignoring case. When there is none of that name the type stays -1, so the
  // broadest choice applies: dialogs, variables of all types and all predefined variables.
  const TAAVariable* target = nullptr;
  for (const TAAVariable& v : script.Properties.Vars.Items)
    if (v.Name.compare(parameter, Qt::CaseInsensitive) == 0) target = &v;
  const int type = target ? int(target->VarType) : -1;
  TAAVarTypeSet types = kAllVarTypes;
  bool dialogs = true;
  if (type == VAR_NUMBER || type == VAR_INTEGER) {
    types = (1u << VAR_NUMBER) | (1u << VAR_INTEGER) | (1u << VAR_STRING);
  } else if (type == VAR_DATE || type == VAR_TIME) {
    // For a date variable the mask holds the date and string bits only, so a time variable is not
    // offered, nor the other way round. Dialogs are left out too.
    types = (1u << unsigned(type)) | (1u << VAR_STRING);
    dialogs = false;
  }
  QStringList out = dialogs ? script.Dialogs.DialogsToStringList() : QStringList();
  out += SortedVariablesOf(script, types);
  for (const TPredefinedVars& v : constPredefinedVars)
    if (types & (1u << unsigned(v.VarType))) out << QLatin1String(v.Name);
  // The search uses the stored spelling of the name, not the parameter's, because indexOf respects
  // case while the lookup above does not. With parameter "total" and a variable "Total", searching
  // for "total" would leave the variable on offer for itself.
  if (target) {
    const qsizetype self = out.indexOf(target->Name);
    if (self >= 0) out.removeAt(self);
  }
  return out;
}

// Adds the names, each with its picture (see ItemImage).
void AddItems(QComboBox* combo, const QStringList& names, const TAAScript* script, const TAAImageList* images) {
  for (const QString& name : names) combo->addItem(ItemImage(name, script, images), name);
}

// An "&Add" and a "&Delete" action on the grid's pop-up menu; "&Delete" is enabled by the frame
// while the grid has a current row.
std::pair<QAction*, QAction*> GridPopup(VelmGrid::TVedavoGrid* grid) {
  // With this policy Qt builds the pop-up menu from the grid's own actions, so adding them below
  // is enough. Both actions are children of the grid and go away with it.
  grid->setContextMenuPolicy(Qt::ActionsContextMenu);
  auto* add = new QAction(QStringLiteral("&Add"), grid);
  add->setObjectName(QStringLiteral("aAdd"));
  auto* del = new QAction(QStringLiteral("&Delete"), grid);
  del->setObjectName(QStringLiteral("aDelete"));
  del->setEnabled(false);
  grid->addActions({add, del});
  return {add, del};
}


// Printable characters other than digits are dropped as they are typed.
class DigitKeysOnly : public QObject {
public:
  using QObject::QObject;
  // Returning true swallows the key before the edit sees it. Keys without text, such as the
  // arrows, and control characters below 32, such as Backspace or Ctrl+V, pass through, so pasted
  // text is not filtered here.
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::KeyPress) {
      const QString t = static_cast<QKeyEvent*>(e)->text();
      if (!t.isEmpty() && t.at(0).unicode() >= 32 && !t.at(0).isDigit()) return true;
    }
    return QObject::eventFilter(o, e);
  }
};

// The digits of the text as a whole number's text ("0" when there are none or too many).
QString DigitsOnlyText(const QString& text) {
  // "12a" gives "12", "007" gives "7" because the number is printed again, and both "" and
  // "99999999999" give "0", the latter because it does not fit an int.
  QString digits;
  for (QChar c : text)
    if (c.isDigit()) digits += c;
  bool ok = false;
  const int n = digits.toInt(&ok);
  return ok ? QString::number(n) : QStringLiteral("0");
}

// Empty text, text that is no number and a number too large for an int all count as 0.
int NumberOrZero(const QString& text) {
  bool ok = false;
  const int n = text.toInt(&ok);
  return ok ? n : 0;
}


}  // namespace aaframes

// ---- dialog chooser --------------------------------------------------------------------------

TFrameGoto::TFrameGoto(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("FrameGoto"));
  lbDialogName = new QLabel(QStringLiteral("Select dialog"), this);
  lbDialogName->setObjectName(QStringLiteral("lbDialogName"));
  cmDialogName = aaframes::MakeCombo(this, "cmDialogName");
  lbRequired = aaframes::Required(this);
  lbRequired->setObjectName(QStringLiteral("lbRequired"));
  btGotoBrowse = new QPushButton(QStringLiteral("..."), this);
  btGotoBrowse->setObjectName(QStringLiteral("btGotoBrowse"));
  btGotoBrowse->setToolTip(QStringLiteral("Browse"));
  // Just wide enough for the three dots plus 16 pixels, so the combo, which has the stretch, takes
  // the rest of the row.
  btGotoBrowse->setFixedWidth(btGotoBrowse->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 16);
  lbDialogName->setBuddy(cmDialogName);
  auto* l = new QHBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(lbDialogName);
  l->addWidget(cmDialogName, 1);
  l->addWidget(lbRequired);
  l->addWidget(btGotoBrowse);
  connect(btGotoBrowse, &QPushButton::clicked, this, &TFrameGoto::btGotoBrowseClick);
}

// Replaces the list but keeps the choice when its name is still there. Signals are blocked, so the
// owning panel hears nothing even if the choice is lost. A caller that wants to start without a
// choice, as the InitFrame methods do, clears the combo first.
void TFrameGoto::SetItems(const QStringList& names, const TAAScript* script) {
  const QString kept = GetDialogName();
  const QSignalBlocker block(cmDialogName);
  cmDialogName->clear();
  // Kept, not owned: SetImageList needs the script again later to tell variables from dialogs. It
  // may be null.
  FScript = script;
  for (const QString& name : names) cmDialogName->addItem(aaframes::ItemImage(name, script, FImages), name);
  aaframes::SelectText(cmDialogName, kept);
}

QString TFrameGoto::GetDialogName() const { return aaframes::ChosenText(cmDialogName); }

void TFrameGoto::SetDialogName(const QString& name) { aaframes::SelectText(cmDialogName, name); }

void TFrameGoto::SetLabelVisible(bool visible) { lbDialogName->setVisible(visible); }

void TFrameGoto::SetRequiredVisible(bool visible) { lbRequired->setVisible(visible); }

void TFrameGoto::SetImageList(const TAAImageList* images) {
  // Items may have been added before the pictures were known, so those already in the list get
  // theirs here; SetItems uses FImages for later ones.
  FImages = images;
  for (int i = 0; i < cmDialogName->count(); ++i)
    cmDialogName->setItemIcon(i, aaframes::ItemImage(cmDialogName->itemText(i), FScript, FImages));
}

// Browse is a callback set from outside. Without it, or when it returns an empty name, the present
// choice stays.
void TFrameGoto::btGotoBrowseClick() {
  const QString name = Browse ? Browse(*this) : QString();
  if (name.isEmpty()) return;
  // A name returned by Browse may not be in the list yet. It is added first, because otherwise the
  // findText below would give -1 and clear the choice.
  if (cmDialogName->findText(name) < 0) cmDialogName->addItem(AA_ListImage(FImages, 3), name);
  cmDialogName->setCurrentIndex(cmDialogName->findText(name));
}

// ---- failure-action chooser ------------------------------------------------------------------

TFrameTrAction::TFrameTrAction(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("FrameFailAction"));
  cmAction = aaframes::MakeCombo(this, "cmAction");
  // The positions 0, 1 and 2 are translated by SetActionType and GetActionType, so a new entry or
  // another order has to be matched in both.
  cmAction->addItems({QStringLiteral("Go to"), QStringLiteral("Disconnect"), QStringLiteral("Transfer to Attendant")});
  cmAction->setCurrentIndex(0);
  FrameGoto = new TFrameGoto(this);
  FrameGoto->FExcludeVars = true;  // a failure goes to a dialog
  FrameGoto->SetLabelVisible(false);
  FrameGoto->SetRequiredVisible(false);
  // A shortcut to the inner chooser's combo, not a second control.
  cmDialogName = FrameGoto->cmDialogName;
  auto* l = new QHBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(cmAction);
  l->addWidget(FrameGoto, 1);
  // The dialog chooser is shown only while "Go to" is selected. Changed is emitted for both
  // combos, so an owner has one signal to connect to for the whole chooser.
  connect(cmAction, &QComboBox::currentIndexChanged, this, [this](int i) {
    FrameGoto->setVisible(i == 0);
    Q_EMIT Changed();
  });
  connect(cmDialogName, &QComboBox::currentIndexChanged, this, &TFrameTrAction::Changed);
}

// No script is passed because the names are dialogs only and no variable has to be recognised for
// its picture.
void TFrameTrAction::SetDialogs(const QStringList& names) { FrameGoto->SetItems(names, nullptr); }

void TFrameTrAction::SetActionType(TActionType type) {
  // An action type that this chooser does not offer clears the combo, and GetActionType then
  // reports atUndefined.
  cmAction->setCurrentIndex(type == atGoto ? 0 : type == atDisconnect ? 1 : type == atTransferToOp ? 2 : -1);
  // Repeated here because the combo emits nothing when its index does not change, so the
  // visibility cannot be left to the signal handler alone.
  FrameGoto->setVisible(type == atGoto);
}

TActionType TFrameTrAction::GetActionType() const {
  switch (cmAction->currentIndex()) {
    case 0: return atGoto;
    case 1: return atDisconnect;
    case 2: return atTransferToOp;
    default: return atUndefined;
  }
}

void TFrameTrAction::SetDialogName(const QString& name) { aaframes::SelectText(cmDialogName, name); }

QString TFrameTrAction::GetDialogName() const { return aaframes::ChosenText(cmDialogName); }

// "Go to" needs a dialog, the other two choices need nothing more, and no choice at all is
// incomplete. The dial-by-name panel applies its own, looser rule.
bool TFrameTrAction::IsComplete() const {
  const TActionType t = GetActionType();
  return t == atDisconnect || t == atTransferToOp || (t == atGoto && !GetDialogName().isEmpty());
}

void TAAActionFrame::DialogsChanged(const TAAScript& script) {
  // The failure choosers and the frame's own lists of dialogs; a refill is no change of the user's.
  const QStringList dialogs = script.Dialogs.DialogsToStringList();
  // Saved and put back rather than set to true, because the refresh may reach a panel whose
  // InitFrame has not run yet, and that panel must stay silent afterwards.
  const bool wasReady = FReady;
  FReady = false;
  for (TFrameTrAction* f : findChildren<TFrameTrAction*>()) f->SetDialogs(dialogs);
  // These combos are found by object name in whichever panel has them; a panel without such a
  // combo is skipped.
  static const char* const kDialogCombos[] = {"cbSelectDialog", "cbOnFailure", "cbAfterDialog", "cbFailDialog"};
  for (const char* name : kDialogCombos)
    if (auto* c = findChild<QComboBox*>(QLatin1String(name))) aaframes::RefillKeeping(c, dialogs, &script, FImages);
  // The remaining lists differ by panel: plain dialogs for language and assignment, dialogs mixed
  // with variables for the two transfer panels. They have to hold the same names in the same order
  // as InitFrame builds.
  if (auto* language = qobject_cast<TFrameLanguage*>(this)) language->FrameGoto->SetItems(dialogs, &script);
  if (auto* assign = qobject_cast<TFrameAssignAction*>(this))
    for (TFrameGoto* g : {assign->FrameThenGoto, assign->FrameFailGoto}) g->SetItems(dialogs, &script);
  if (auto* transfer = qobject_cast<TFrameTransfer*>(this))
    transfer->FrameGoto->SetItems(aaframes::TransferDestinations(script, {0, 2, 9}), &script);
  if (auto* vm = qobject_cast<TFrameVMAction*>(this)) {
    vm->FrameGoto->SetItems(aaframes::TransferDestinations(script, {9}), &script);
    // The greeting list: the seven fixed choices stay, the dialogs and variables after them follow.
    const QString kept = aaframes::ChosenText(vm->cmGreeting);
    // Removing and adding items can move the current index, so signals stay blocked until the kept
    // choice is found again by its text. A dialog that was deleted or renamed leaves the greeting
    // without a choice.
    const QSignalBlocker block(vm->cmGreeting);
    while (vm->cmGreeting->count() > aaframes::kGreetingChoiceCount) vm->cmGreeting->removeItem(vm->cmGreeting->count() - 1);
    aaframes::AddItems(vm->cmGreeting, dialogs + aaframes::VariablesOf(script, 1u << VAR_INTEGER), &script, FImages);
    vm->cmGreeting->setCurrentIndex(vm->cmGreeting->findText(kept, Qt::MatchFixedString));
  }
  FReady = wasReady;
}

void TAAActionFrame::SetImages(const TAAImageList* images) {
  // Re-pictures the dialog choosers inside the panel. Panels with further pictured combos of their
  // own override this, call it first and then treat those combos.
  FImages = images;
  for (TFrameGoto* g : findChildren<TFrameGoto*>()) g->SetImageList(images);
}

// The one gate for change notices: nothing is sent while the panel is being filled, when its state
// equals the stored one, or when nobody listens. Because IsModified is asked, handlers may call
// this freely on any signal.
void TAAActionFrame::Notify() {
  if (FReady && IsModified() && OnChange) OnChange();
}

// ---- transfer --------------------------------------------------------------------------------

TFrameTransfer::TFrameTransfer(QWidget* parent) : TAAActionFrame(parent) {
  setObjectName(QStringLiteral("FrameTransfer"));
  auto* dest = new QGroupBox(QStringLiteral("Destination"), this);
  rbNumber = new QRadioButton(QStringLiteral("&Extension or Phone#"), dest);
  rbNumber->setObjectName(QStringLiteral("rbNumber"));
  rbNumber->setChecked(true);
  edNumber = new QLineEdit(dest);
  edNumber->setObjectName(QStringLiteral("edNumber"));
  rbDialog = new QRadioButton(QStringLiteral("&Variable or Dialog"), dest);
  rbDialog->setObjectName(QStringLiteral("rbDialog"));
  FrameGoto = new TFrameGoto(dest);
  FrameGoto->SetLabelVisible(false);
  // The chooser's combo is used directly below for enabling, for its signals and for saving.
  cmDestination = FrameGoto->cmDialogName;
  lbNumberRequired = aaframes::Required(dest);
  auto* dg = new QGridLayout(dest);
  dg->addWidget(rbNumber, 0, 0);
  dg->addWidget(edNumber, 0, 1);
  dg->addWidget(lbNumberRequired, 0, 2);
  dg->addWidget(rbDialog, 1, 0);
  dg->addWidget(FrameGoto, 1, 1, 1, 2);
  auto* fail = new QGroupBox(QStringLiteral("On failure"), this);
  FrameFailAction = new TFrameTrAction(fail);
  (new QVBoxLayout(fail))->addWidget(FrameFailAction);
  auto* fields = new QGroupBox(QStringLiteral("Call Attached Fields"), this);
  edFields = new QLineEdit(fields);
  edFields->setObjectName(QStringLiteral("edFields"));
  // Shows a formatted summary only; the fields themselves are changed through the dialog behind
  // btChange.
  edFields->setReadOnly(true);
  btChange = new QPushButton(QStringLiteral("Change..."), fields);
  btChange->setObjectName(QStringLiteral("btChange"));
  chkACDQueue = new QCheckBox(QStringLiteral("ACD Queue Priority"), fields);
  chkACDQueue->setObjectName(QStringLiteral("chkACDQueue"));
  cbACDPriority = aaframes::MakeCombo(fields, "cbACDPriority");
  lbACDPriorityRequired = aaframes::Required(fields);
  cbMusicOnHold = aaframes::MakeCombo(fields, "cbMusicOnHold");
  auto* fg = new QGridLayout(fields);
  fg->addWidget(edFields, 0, 0, 1, 2);
  fg->addWidget(btChange, 0, 2);
  fg->addWidget(chkACDQueue, 1, 0);
  fg->addWidget(cbACDPriority, 1, 1);
  fg->addWidget(lbACDPriorityRequired, 1, 2);
  auto* moh = new QLabel(QStringLiteral("&Music on Hold"), fields);
  moh->setBuddy(cbMusicOnHold);
  fg->addWidget(moh, 2, 0);
  fg->addWidget(cbMusicOnHold, 2, 1, 1, 2);
  auto* before = new QGroupBox(QStringLiteral("Before transferring"), this);
  cbBeforeTransferring = aaframes::MakeCombo(before, "cbBeforeTransferring");
  for (const char* t : aaframes::kBeforeTransferring) cbBeforeTransferring->addItem(QLatin1String(t));
  (new QVBoxLayout(before))->addWidget(cbBeforeTransferring);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  for (QWidget* w : std::initializer_list<QWidget*>{dest, fail, fields, before}) l->addWidget(w);
  l->addStretch();

  // Controls are updated before the notice goes out, so a listener sees the panel in its final
  // state.
  auto changed = [this] {
    UpdateControls();
    Notify();
  };
  // One radio button is enough: the two share a parent and exclude each other, so switching either
  // way toggles rbNumber exactly once.
  connect(rbNumber, &QRadioButton::toggled, this, changed);
  connect(edNumber, &QLineEdit::textChanged, this, changed);
  connect(FrameFailAction, &TFrameTrAction::Changed, this, changed);
  connect(chkACDQueue, &QCheckBox::toggled, this, changed);
  for (QComboBox* c : {cmDestination, cbACDPriority, cbMusicOnHold, cbBeforeTransferring})
    connect(c, &QComboBox::currentIndexChanged, this, changed);
  connect(btChange, &QPushButton::clicked, this, &TFrameTransfer::btChangeClick);
}

void TFrameTransfer::InitFrame(TDialogAction& action, const TAAScript& script) {
  // Must come first, since nearly every step below emits signals that end in Notify. FReady
  // becomes true again only after the snapshot is taken, so the filling is neither reported nor
  // counted as a change.
  FReady = false;
  FAction = &action;
  FScript = &script;
  const TDialogActionParam& p = action.ParamRec;
  const QStringList dialogs = script.Dialogs.DialogsToStringList();
  FrameFailAction->SetDialogs(dialogs);
  // Cleared before SetItems, which would otherwise carry over the choice made for the action shown
  // before.
  cmDestination->clear();
  FrameGoto->SetItems(aaframes::TransferDestinations(script, {0, 2, 9}), &script);
  cbACDPriority->clear();
  aaframes::AddItems(cbACDPriority, aaframes::VariablesOf(script, kAllVarTypes), &script, FImages);
  cbMusicOnHold->clear();
  cbMusicOnHold->addItems(aaframes::MusicOnHoldChoices());
  edNumber->setText(p.PhoneNumber);
  aaframes::SelectText(cmDestination, p.VarInput);
  (!p.PhoneNumber.isEmpty() || p.VarInput.isEmpty() ? rbNumber : rbDialog)->setChecked(true);
  // The type is set before the dialog name, though either order leaves the same state. A stored
  // name is loaded even when the action is not "Go to", so switching to "Go to" brings it back.
  FrameFailAction->SetActionType(p.TrFailAction);
  FrameFailAction->SetDialogName(p.TrGotoDialog);
  chkACDQueue->setChecked(p.IsACDQue);
  aaframes::SelectText(cbACDPriority, p.QueVar);
  // An empty name stands for "Do not change", the first entry; SaveData makes the reverse step. A
  // playlist that is no longer in the list finds -1 and leaves the combo without a choice.
  if (p.MusicOnHold.isEmpty())
    cbMusicOnHold->setCurrentIndex(0);
  else
    cbMusicOnHold->setCurrentIndex(cbMusicOnHold->findText(p.MusicOnHold));  // exact names
  cbBeforeTransferring->setCurrentIndex(p.BeforeAction);
  // The attached fields are not part of the snapshot and have this flag of their own.
  FFieldsChanged = false;
  FSnapshot = Snapshot();
  UpdateControls();
  FReady = true;
}

// The panel's state as a flat list of texts, used only for comparison with an earlier list from
// this same method. A control added to the panel has to be added here too, or changing it would
// not count as a modification.
QStringList TFrameTransfer::Snapshot() const {
  return {QString::number(cbBeforeTransferring->currentIndex()), rbNumber->isChecked() ? QStringLiteral("n") : QStringLiteral("d"),
          edNumber->text(), QString::number(cmDestination->currentIndex()), QString::number(FrameFailAction->GetActionType()),
          FrameFailAction->GetDialogName(), chkACDQueue->isChecked() ? QStringLiteral("q") : QString(),
          aaframes::ChosenText(cbACDPriority), aaframes::ChosenText(cbMusicOnHold)};
}

void TFrameTransfer::UpdateControls() {
  // There is no action before the first InitFrame, so the summary is then left as it is.
  if (FAction) edFields->setText(FAction->ParamRec.AttFields.GetFormattedString());
  cbACDPriority->setEnabled(chkACDQueue->isChecked());
  lbACDPriorityRequired->setVisible(chkACDQueue->isChecked());
  edNumber->setEnabled(rbNumber->isChecked());
  lbNumberRequired->setVisible(rbNumber->isChecked());
  cmDestination->setEnabled(rbDialog->isChecked());
  FrameGoto->btGotoBrowse->setEnabled(rbDialog->isChecked());
  FrameGoto->SetRequiredVisible(rbDialog->isChecked());
}

void TFrameTransfer::btChangeClick() {
  // The dialog needs the action for the fields and the script for the variables and dialogs on
  // offer; both come from InitFrame.
  if (!FAction || !FScript) return;
  TfrmAttachedFields dlg(this);
  dlg.SetVars(&FScript->Properties.Vars);
  dlg.SetDialogs(&FScript->Dialogs);
  dlg.SetImages(FImages);
  dlg.SetAttFields(FAction->ParamRec.AttFields);
  if (dlg.exec() != QDialog::Accepted) return;
  // Written to the action at once, not at SaveData, and only when the dialog was accepted. The
  // flag is needed because the snapshot does not see this change.
  FAction->ParamRec.AttFields = dlg.AttFields();
  FFieldsChanged = true;
  UpdateControls();
  Notify();
}

bool TFrameTransfer::IsDataOK() const {
  // isHidden() is true only when the panel itself is hidden, not when merely a parent is not
  // showing yet, so a panel on a closed form can still be judged. A hidden panel is one not in use
  // and is never complete.
  if (isHidden()) return false;
  // A number of blanks only counts as missing. Just the selected alternative is tested, so text
  // left over in the other one does not matter.
  const bool destination = rbNumber->isChecked() ? !edNumber->text().trimmed().isEmpty() : cmDestination->currentIndex() >= 0;
  // The priority variable is required only while the queue box is ticked.
  const bool queue = !chkACDQueue->isChecked() || cbACDPriority->currentIndex() >= 0;
  return destination && FrameFailAction->IsComplete() && queue;
}

bool TFrameTransfer::IsModified() const { return FFieldsChanged || Snapshot() != FSnapshot; }

void TFrameTransfer::SaveData(TDialogAction& a) const {
  // A hidden panel must not write: the record may belong to an action of another type that is
  // edited in a different panel.
  if (isHidden()) return;
  TDialogActionParam& p = a.ParamRec;
  p.BeforeAction = cbBeforeTransferring->currentIndex();
  p.TrFailAction = FrameFailAction->GetActionType();
  // For "Disconnect" or the attendant the previously stored dialog name is left in the record
  // rather than cleared.
  if (p.TrFailAction == atGoto) p.TrGotoDialog = FrameFailAction->GetDialogName();
  // One of the two fields is always emptied, because InitFrame decides from them which button to
  // check. A phone number left in place would win over the variable at the next load.
  if (rbNumber->isChecked()) {
    p.PhoneNumber = edNumber->text();
    p.VarInput.clear();
  } else {
    p.PhoneNumber.clear();
    p.VarInput = aaframes::ChosenText(cmDestination);
  }
  p.IsACDQue = chkACDQueue->isChecked();
  p.QueVar = aaframes::ChosenText(cbACDPriority);
  // Position 0 is "Do not change" and is stored as an empty name, as is no choice; any other entry
  // is stored under its own name.
  p.MusicOnHold = cbMusicOnHold->currentIndex() > 0 ? cbMusicOnHold->currentText() : QString();
}

// ---- transfer to the attendant ---------------------------------------------------------------

TFrameTransferToAtt::TFrameTransferToAtt(QWidget* parent) : TAAActionFrame(parent) {
  setObjectName(QStringLiteral("FrameTransferToAtt"));
  auto* fields = new QGroupBox(QStringLiteral("Call Attached Fields"), this);
  edFields = new QLineEdit(fields);
  edFields->setObjectName(QStringLiteral("edFields"));
  edFields->setReadOnly(true);
  btChange = new QPushButton(QStringLiteral("Change..."), fields);
  btChange->setObjectName(QStringLiteral("btChange"));
  auto* fl = new QHBoxLayout(fields);
  fl->addWidget(edFields, 1);
  fl->addWidget(btChange);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(fields);
  l->addStretch();
  // The attached fields are the only thing edited here, so a single button drives the panel.
  connect(btChange, &QPushButton::clicked, this, &TFrameTransferToAtt::btChangeClick);
}

// FReady need not be lowered first: the summary box has no signal connected, so filling it cannot
// reach Notify.
void TFrameTransferToAtt::InitFrame(TDialogAction& action, const TAAScript& script) {
  FAction = &action;
  FScript = &script;
  FFieldsChanged = false;
  edFields->setText(action.ParamRec.AttFields.GetFormattedString());
  FReady = true;
}

void TFrameTransferToAtt::btChangeClick() {
  if (!FAction || !FScript) return;
  TfrmAttachedFields dlg(this);
  dlg.SetVars(&FScript->Properties.Vars);
  dlg.SetDialogs(&FScript->Dialogs);
  dlg.SetImages(FImages);
  dlg.SetAttFields(FAction->ParamRec.AttFields);
  if (dlg.exec() != QDialog::Accepted) return;
  // The accepted fields go straight into the action. The flag is set before Notify, so that the
  // change is already recorded when the notice is weighed.
  FAction->ParamRec.AttFields = dlg.AttFields();
  FFieldsChanged = true;
  edFields->setText(FAction->ParamRec.AttFields.GetFormattedString());
  Notify();
}

// ---- transfer to voice mail ------------------------------------------------------------------

TFrameVMAction::TFrameVMAction(QWidget* parent) : TAAActionFrame(parent) {
  setObjectName(QStringLiteral("FrameTransferToVM"));
  auto* box = new QGroupBox(QStringLiteral(" Voice Mail box "), this);
  rbNumber = new QRadioButton(QStringLiteral("&Mail box Id"), box);
  rbNumber->setObjectName(QStringLiteral("rbNumber"));
  rbNumber->setChecked(true);
  edNumber = new QLineEdit(box);
  edNumber->setObjectName(QStringLiteral("edNumber"));
  // Restricts typing and pasting to digits and also allows an empty box. It does not apply to
  // setText, so a stored number is shown as it is.
  edNumber->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edNumber));
  rbDialog = new QRadioButton(QStringLiteral("&Variable or dialog"), box);
  rbDialog->setObjectName(QStringLiteral("rbDialog"));
  FrameGoto = new TFrameGoto(box);
  FrameGoto->SetLabelVisible(false);
  cmDestination = FrameGoto->cmDialogName;
  lbNumberRequired = aaframes::Required(box);
  auto* bg = new QGridLayout(box);
  bg->addWidget(rbNumber, 0, 0);
  bg->addWidget(edNumber, 0, 1);
  bg->addWidget(lbNumberRequired, 0, 2);
  bg->addWidget(rbDialog, 1, 0);
  bg->addWidget(FrameGoto, 1, 1, 1, 2);
  cmGreeting = aaframes::MakeCombo(this, "cmGreeting");
  chbDoNotRecord = new QCheckBox(QStringLiteral("Disconnect after greeting"), this);
  chbDoNotRecord->setObjectName(QStringLiteral("chbDoNotRecord"));
  auto* fail = new QGroupBox(QStringLiteral(" On failure "), this);
  FrameFailAction = new TFrameTrAction(fail);
  (new QVBoxLayout(fail))->addWidget(FrameFailAction);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(box);
  auto* gl = new QHBoxLayout;
  gl->addWidget(new QLabel(QStringLiteral("Greeting"), this));
  gl->addWidget(cmGreeting, 1);
  l->addLayout(gl);
  l->addWidget(chbDoNotRecord);
  l->addWidget(fail);
  l->addStretch();
  auto changed = [this] {
    UpdateControls();
    Notify();
  };
  connect(rbNumber, &QRadioButton::toggled, this, changed);
  connect(edNumber, &QLineEdit::textChanged, this, changed);
  connect(chbDoNotRecord, &QCheckBox::toggled, this, changed);
  connect(FrameFailAction, &TFrameTrAction::Changed, this, changed);
  for (QComboBox* c : {cmDestination, cmGreeting}) connect(c, &QComboBox::currentIndexChanged, this, changed);
}

void TFrameVMAction::InitFrame(TDialogAction& action, const TAAScript& script) {
  FReady = false;
  const TDialogActionParam& p = action.ParamRec;
  const QStringList dialogs = script.Dialogs.DialogsToStringList();
  FrameFailAction->SetDialogs(dialogs);
  cmDestination->clear();
  FrameGoto->SetItems(aaframes::TransferDestinations(script, {9}), &script);
  // The fixed choices carry their numbers as item data, while the dialogs and integer variables
  // after them carry none. That difference matters when the stored number is looked up below.
  cmGreeting->clear();
  for (const auto& g : aaframes::kGreetingChoices) cmGreeting->addItem(QLatin1String(g.name), g.number);
  aaframes::AddItems(cmGreeting, dialogs + aaframes::VariablesOf(script, 1u << VAR_INTEGER), &script, FImages);
  // With both fields empty this panel starts on the variable or dialog, whereas the plain transfer
  // panel starts on the number.
  if (!p.PhoneNumber.isEmpty()) {
    rbNumber->setChecked(true);
    edNumber->setText(p.PhoneNumber);
  } else {
    rbDialog->setChecked(true);
    edNumber->clear();
    aaframes::SelectText(cmDestination, p.VarInput);
  }
  // -1 says that the greeting is given by name, so VarGreeting is looked up in the list; any other
  // number is one of the fixed choices.
  if (p.GreetingNumber == -1) {
    aaframes::SelectText(cmGreeting, p.VarGreeting);
  } else {
    int index = -1;
    // The search stops after the fixed choices, because the later items have no data and would
    // read as 0, the number of "Active Greeting". For GreetingNumber 2 the loop finds position 4;
    // an unknown number leaves -1.
    for (int i = 0; i < aaframes::kGreetingChoiceCount; ++i)
      if (cmGreeting->itemData(i).toInt() == p.GreetingNumber) index = i;
    cmGreeting->setCurrentIndex(index);
  }
  // A number or name that is not in the list falls back to position 2. As this happens before the
  // snapshot, the fallback itself does not count as a change by the user.
  if (cmGreeting->currentIndex() < 0) cmGreeting->setCurrentIndex(2);  // "Active Greeting"
  chbDoNotRecord->setChecked(p.NoRecording);
  FrameFailAction->SetActionType(p.TrFailAction);
  FrameFailAction->SetDialogName(p.TrGotoDialog);
  FSnapshot = Snapshot();
  UpdateControls();
  FReady = true;
}

QStringList TFrameVMAction::Snapshot() const {
  // The first entry is the text of whichever alternative is selected, so only the active field
  // counts. The "n" or "d" entry still catches a switch between two alternatives that happen to
  // show the same text.
  return {rbNumber->isChecked() ? edNumber->text() : aaframes::ChosenText(cmDestination), FrameFailAction->GetDialogName(),
          QString::number(FrameFailAction->GetActionType()), rbNumber->isChecked() ? QStringLiteral("n") : QStringLiteral("d"),
          QString::number(cmGreeting->currentIndex()), chbDoNotRecord->isChecked() ? QStringLiteral("r") : QString()};
}

void TFrameVMAction::UpdateControls() {
  edNumber->setEnabled(rbNumber->isChecked());
  lbNumberRequired->setVisible(rbNumber->isChecked());
  cmDestination->setEnabled(rbDialog->isChecked());
  FrameGoto->btGotoBrowse->setEnabled(rbDialog->isChecked());
  FrameGoto->SetRequiredVisible(rbDialog->isChecked());
}

bool TFrameVMAction::IsDataOK() const {
  if (isHidden()) return false;
  // Only "Go to" without a dialog blocks completion; a failure action that was never chosen is
  // accepted here, unlike in the plain transfer panel.
  if (FrameFailAction->GetActionType() == atGoto && FrameFailAction->GetDialogName().isEmpty()) return false;
  return rbNumber->isChecked() ? !edNumber->text().isEmpty() : cmDestination->currentIndex() >= 0;
}

bool TFrameVMAction::IsModified() const { return Snapshot() != FSnapshot; }

void TFrameVMAction::SaveData(TDialogAction& a) const {
  if (isHidden()) return;
  TDialogActionParam& p = a.ParamRec;
  // Sets the action's type too, so the caller need not have done so for this panel.
  a.Action = atTransferToVM;
  // The field not in use is emptied, since InitFrame takes any phone number as the sign that a
  // number is meant.
  if (rbNumber->isChecked()) {
    p.PhoneNumber = edNumber->text();
    p.VarInput.clear();
  } else {
    p.VarInput = aaframes::ChosenText(cmDestination);
    p.PhoneNumber.clear();
  }
  const int g = cmGreeting->currentIndex();
  // Fixed choices store their item data: position 1 stores -2. From position 7 on, or with no
  // choice, -1 is stored together with the item's text. VarGreeting keeps its old value for a
  // fixed choice, which does no harm as it is read only when the number is -1.
  if (g >= 0 && g < aaframes::kGreetingChoiceCount) {
    p.GreetingNumber = cmGreeting->itemData(g).toInt();
  } else {
    p.GreetingNumber = -1;
    p.VarGreeting = aaframes::ChosenText(cmGreeting);
  }
  p.NoRecording = chbDoNotRecord->isChecked();
  p.TrFailAction = FrameFailAction->GetActionType();
  p.TrGotoDialog = FrameFailAction->GetDialogName();
}

// ---- change of language ----------------------------------------------------------------------

TFrameLanguage::TFrameLanguage(QWidget* parent) : TAAActionFrame(parent) {
  setObjectName(QStringLiteral("FrameLanguage"));
  cbLanguage = aaframes::MakeCombo(this, "cbLanguage");
  FrameGoto = new TFrameGoto(this);
  // After a language change the call goes on to a dialog, so variables are excluded from the
  // chooser.
  FrameGoto->FExcludeVars = true;
  FrameGoto->SetLabelVisible(false);
  cmDialogName = FrameGoto->cmDialogName;
  auto* g = new QGridLayout(this);
  g->setContentsMargins(0, 0, 0, 0);
  g->addWidget(new QLabel(QStringLiteral("Change Language to:"), this), 0, 0);
  g->addWidget(cbLanguage, 0, 1);
  g->addWidget(aaframes::Required(this), 0, 2);
  g->addWidget(new QLabel(QStringLiteral("then Go to"), this), 1, 0);
  g->addWidget(FrameGoto, 1, 1, 1, 2);
  g->setRowStretch(2, 1);
  // No control here depends on another, so the handler only notifies and there is nothing to
  // enable or disable.
  for (QComboBox* c : {cbLanguage, cmDialogName}) connect(c, &QComboBox::currentIndexChanged, this, [this] { Notify(); });
}

void TFrameLanguage::InitFrame(TDialogAction& action, const TAAScript& script) {
  FReady = false;
  const TDialogActionParam& p = action.ParamRec;
  FillComboLanguages(*cbLanguage, false, false);
  // The default entry goes in front of the listed languages, so its index is 0, which the next
  // line relies on. It carries 1000 as its data, and that is what ChosenLanguage returns for it.
  cbLanguage->insertItem(0, QStringLiteral("Default system language"), 1000);
  // A negative language shows the default entry. Any other value is found by its data, and one
  // that is not listed leaves the combo empty, which IsDataOK then reports as incomplete.
  cbLanguage->setCurrentIndex(p.Language < 0 ? 0 : cbLanguage->findData(p.Language));
  cmDialogName->clear();
  FrameGoto->SetItems(script.Dialogs.DialogsToStringList(), &script);
  aaframes::SelectText(cmDialogName, p.DialogName);
  FLanguage = p.Language;
  FDialogName = p.DialogName;
  FReady = true;
}

// Gives -1 when nothing is chosen, so an empty combo stays distinct from the default entry.
int TFrameLanguage::ChosenLanguage() const {
  return cbLanguage->currentIndex() >= 0 ? cbLanguage->currentData().toInt() : -1;
}

bool TFrameLanguage::IsDataOK() const {
  return !isHidden() && cbLanguage->currentIndex() >= 0 && cmDialogName->currentIndex() >= 0;
}

bool TFrameLanguage::IsModified() const {
  return ChosenLanguage() != FLanguage || aaframes::ChosenText(cmDialogName) != FDialogName;
}

void TFrameLanguage::SaveData(TDialogAction& a) const {
  if (isHidden()) return;
  a.Action = atChangeLanguage;
  a.ParamRec.Language = ChosenLanguage();
  // The visible name is stored beside the number, so both must be taken from the same item.
  a.ParamRec.LanguageStr = cbLanguage->currentIndex() >= 0 ? cbLanguage->currentText() : QString();
  a.ParamRec.DialogName = aaframes::ChosenText(cmDialogName);
}

// ---- dial by name ----------------------------------------------------------------------------

TFrameDialByName::TFrameDialByName(QWidget* parent) : TAAActionFrame(parent) {
  setObjectName(QStringLiteral("FrameDialByName"));
  auto* lookup = new QGroupBox(QStringLiteral("Name lookup"), this);
  lookup->setObjectName(QStringLiteral("rgNameLookup"));
  auto* ll = new QVBoxLayout(lookup);
  // The index of a button is the value stored in SearchBy, so the order is part of the data.
  const char* const lookups[] = {"Search by &last name", "Search by &first name", "&Ask caller"};
  for (int i = 0; i < 3; ++i) {
    rbLookup[i] = new QRadioButton(QLatin1String(lookups[i]), lookup);
    ll->addWidget(rbLookup[i]);
  }
  auto* times = new QGroupBox(QStringLiteral("Number of times a caller can begin new search"), this);
  rbUnlimited = new QRadioButton(QStringLiteral("&Unlimited"), times);
  rbUnlimited->setObjectName(QStringLiteral("rbUnlimited"));
  rbExactly = new QRadioButton(QStringLiteral("&Exactly"), times);
  rbExactly->setObjectName(QStringLiteral("rbExactly"));
  edAttempts = new QLineEdit(times);
  edAttempts->setObjectName(QStringLiteral("edAttempts"));
  edAttempts->setMaxLength(2);
  // The panel watches this box for the loss of focus, see eventFilter below.
  edAttempts->installEventFilter(this);
  FrameNFAction = new TFrameTrAction(times);
  // Both failure choosers would otherwise carry the same default object name; the two names tell
  // them apart.
  FrameNFAction->setObjectName(QStringLiteral("FrameNFAction"));
  auto* tg = new QGridLayout(times);
  tg->addWidget(rbUnlimited, 0, 0);
  tg->addWidget(rbExactly, 1, 0);
  tg->addWidget(edAttempts, 1, 1);
  tg->addWidget(new QLabel(QStringLiteral("times and then"), times), 1, 2);
  tg->addWidget(FrameNFAction, 2, 0, 1, 3);
  auto* before = new QGroupBox(QStringLiteral("Before transferring"), this);
  before->setObjectName(QStringLiteral("rgBeforeTransferAction"));
  auto* bl = new QVBoxLayout(before);
  // In the order of kBeforeTransferring, because both panels store the position in BeforeAction.
  const char* const befores[] = {"&Play the user's personal greeting", "&Announce the user's name",
                                 "A&nnounce the user's extension", "&Do not play any greeting or announcement"};
  for (int i = 0; i < 4; ++i) {
    rbBefore[i] = new QRadioButton(QLatin1String(befores[i]), before);
    bl->addWidget(rbBefore[i]);
  }
  chSpeakNames = new QCheckBox(QStringLiteral("&Speak the names of people found by the search"), this);
  chSpeakNames->setObjectName(QStringLiteral("chSpeakNames"));
  auto* fail = new QGroupBox(QStringLiteral("On failure to transfer"), this);
  FrameTransferFail = new TFrameTrAction(fail);
  FrameTransferFail->setObjectName(QStringLiteral("FrameTransferFail"));
  (new QVBoxLayout(fail))->addWidget(FrameTransferFail);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  for (QWidget* w : std::initializer_list<QWidget*>{lookup, times, before, chSpeakNames, fail}) l->addWidget(w);
  l->addStretch();
  auto changed = [this] {
    UpdateButtons();
    Notify();
  };
  for (QRadioButton* r : rbLookup) connect(r, &QRadioButton::toggled, this, changed);
  for (QRadioButton* r : rbBefore) connect(r, &QRadioButton::toggled, this, changed);
  // The opposite button needs no connection: the pair excludes itself, so each switch toggles this
  // one.
  connect(rbUnlimited, &QRadioButton::toggled, this, changed);
  connect(edAttempts, &QLineEdit::textChanged, this, changed);
  connect(chSpeakNames, &QCheckBox::toggled, this, changed);
  connect(FrameNFAction, &TFrameTrAction::Changed, this, changed);
  connect(FrameTransferFail, &TFrameTrAction::Changed, this, changed);
}

int TFrameDialByName::GetAttempts() const {
  // -1 stands for unlimited. Text that is no number, such as an empty box, gives 3, the same value
  // that SetAttempts puts in the box for an unlimited search.
  if (rbUnlimited->isChecked()) return -1;
  bool ok = false;
  const int n = edAttempts->text().toInt(&ok);
  return ok ? n : 3;
}

void TFrameDialByName::SetAttempts(int n) {
  if (n == -1) {
    // The box gets a usable number even though it is disabled, so a later switch to "Exactly"
    // starts from 3 and not from an empty field.
    edAttempts->setText(QStringLiteral("3"));
    rbUnlimited->setChecked(true);
  } else {
    edAttempts->setText(QString::number(n));
    rbExactly->setChecked(true);
  }
}

// Accepts whole numbers from 1 up; with the box limited to two characters that means at most 99.
// On failure it tells the user and puts the focus back in the box.
bool TFrameDialByName::CheckAttempts() {
  bool ok = false;
  const int n = edAttempts->text().toInt(&ok);
  if (ok && n > 0) return true;
  ShowErrorDlg(QStringLiteral("Incorrect number of times for search!\r\nPlease correct the field."));
  edAttempts->setFocus();
  return false;
}

bool TFrameDialByName::eventFilter(QObject* o, QEvent* e) {
  // The number is checked when the user leaves the box, but not while the panel is being filled or
  // when the search is unlimited. The result is ignored and the event goes on, since the edit
  // still has to handle its own loss of focus.
  if (o == edAttempts && e->type() == QEvent::FocusOut && FReady && rbExactly->isChecked()) CheckAttempts();
  return TAAActionFrame::eventFilter(o, e);
}

void TFrameDialByName::InitFrame(TDialogAction& action, const TAAScript& script) {
  FReady = false;
  const TDialogActionParam& p = action.ParamRec;
  const QStringList dialogs = script.Dialogs.DialogsToStringList();
  FrameNFAction->SetDialogs(dialogs);
  FrameTransferFail->SetDialogs(dialogs);
  // A value outside the group checks nothing here, so the buttons keep the state they had before.
  if (p.SearchBy >= 0 && p.SearchBy < 3) rbLookup[p.SearchBy]->setChecked(true);
  SetAttempts(p.Attempts);
  if (p.BeforeAction >= 0 && p.BeforeAction < 4) rbBefore[p.BeforeAction]->setChecked(true);
  chSpeakNames->setChecked(p.IsSpeakNames);
  FrameNFAction->SetActionType(p.DBNotFoundAction);
  FrameNFAction->SetDialogName(p.DBNotFoundDialog);
  FrameTransferFail->SetActionType(p.DBFailAction);
  FrameTransferFail->SetDialogName(p.DBFailGotoDialog);
  FSnapshot = Snapshot();
  FReady = true;
  UpdateButtons();
}

QStringList TFrameDialByName::Snapshot() const {
  // Turns a radio group into the position of its checked button, or "-1" when none is checked.
  auto checked = [](QRadioButton* const* group, int n) {
    for (int i = 0; i < n; ++i)
      if (group[i]->isChecked()) return QString::number(i);
    return QStringLiteral("-1");
  };
  return {checked(rbLookup, 3), rbUnlimited->isChecked() ? QStringLiteral("u") : QString(), edAttempts->text(),
          QString::number(FrameNFAction->GetActionType()), FrameNFAction->GetDialogName(), checked(rbBefore, 4),
          chSpeakNames->isChecked() ? QStringLiteral("s") : QString(), QString::number(FrameTransferFail->GetActionType()),
          FrameTransferFail->GetDialogName()};
}

void TFrameDialByName::UpdateButtons() {
  edAttempts->setEnabled(rbExactly->isChecked());
  // What happens after the last attempt has a meaning only when the number of attempts is limited.
  FrameNFAction->setEnabled(rbExactly->isChecked());
}

bool TFrameDialByName::IsDataOK() const {
  if (isHidden()) return false;
  // No choice at all counts as complete; "Go to" needs its dialog.
  auto complete = [](const TFrameTrAction* f) { return f->GetActionType() != atGoto || !f->GetDialogName().isEmpty(); };
  // The action after the last attempt is judged only with "Exactly" selected, matching the
  // controls that are enabled. The action for a failed transfer is judged in both cases.
  return (!rbExactly->isChecked() || complete(FrameNFAction)) && complete(FrameTransferFail);
}

bool TFrameDialByName::IsModified() const { return !isHidden() && Snapshot() != FSnapshot; }

void TFrameDialByName::SaveData(TDialogAction& a) const {
  if (isHidden()) return;
  TDialogActionParam& p = a.ParamRec;
  // With no button checked the stored value stays as it was; the same holds for BeforeAction
  // below.
  for (int i = 0; i < 3; ++i)
    if (rbLookup[i]->isChecked()) p.SearchBy = i;
  p.Attempts = GetAttempts();
  for (int i = 0; i < 4; ++i)
    if (rbBefore[i]->isChecked()) p.BeforeAction = i;
  p.IsSpeakNames = chSpeakNames->isChecked();
  p.DBNotFoundAction = FrameNFAction->GetActionType();
  p.DBNotFoundDialog = FrameNFAction->GetDialogName();
  p.DBFailAction = FrameTransferFail->GetActionType();
  p.DBFailGotoDialog = FrameTransferFail->GetDialogName();
}

// ---- assignment ------------------------------------------------------------------------------

TFrameAssignAction::TFrameAssignAction(QWidget* parent) : TAAActionFrame(parent) {
  setObjectName(QStringLiteral("FrameAssign"));
  pvgAssign = AA_MakeGrid(this, "pvgAssign",
                          {{0, "Assign to Variable", VelmGrid::TEditType::etCustom, 150},
                           {1, "Variable", VelmGrid::TEditType::etCheckBox, 60},
                           {2, "Variable Name or Value", VelmGrid::TEditType::etCustomEdit, 170}});
  pvgAssign->Columns()->FindByTag(1)->DataAttributes()->SetAlignment(VelmGrid::TAlignment::taCenter);
  cbAssignGridCombo = aaframes::MakeCombo(this, "cbAssignGridCombo");
  // The combo and the edit are handed to the mediator below for editing cells, so they start
  // hidden and have no place in the layout.
  cbAssignGridCombo->hide();
  edAssignValue = new QLineEdit(this);
  edAssignValue->setObjectName(QStringLiteral("edAssignValue"));
  edAssignValue->hide();
  AA_StoreComboChoiceInGrid(pvgAssign, cbAssignGridCombo);
  FMediator = std::make_unique<TAssignActionMediator>();
  FMediator->AComboControl = cbAssignGridCombo;
  FMediator->AEditControl = edAssignValue;
  // The callbacks read FVariables, FScript and FImages at the time of the call, so one mediator
  // made here serves each action that InitFrame loads later. Without a script there are no values
  // to offer.
  FMediator->ParameterChoices = [this] { return FVariables; };
  FMediator->ValueChoices = [this](const QString& parameter) {
    return FScript ? aaframes::AssignValueChoices(*FScript, parameter) : QStringList();
  };
  FMediator->Image = [this](const QString& name) { return aaframes::ItemImage(name, FScript, FImages); };
  // Cell edits change the action's own rows, which leaves no old version to compare with, so the
  // flag records them.
  FMediator->OnChange = [this] {
    FRowsChanged = true;
    Notify();
  };
  btAdd = new QPushButton(QStringLiteral("&Add"), this);
  btAdd->setObjectName(QStringLiteral("btAdd"));
  btDelete = new QPushButton(QStringLiteral("&Delete"), this);
  btDelete->setObjectName(QStringLiteral("btDelete"));
  // The pop-up actions and the buttons run the same methods, and their enabled states are kept
  // equal whenever the current cell changes.
  std::tie(aAdd, aDelete) = aaframes::GridPopup(pvgAssign);
  FrameThenGoto = new TFrameGoto(this);
  FrameThenGoto->setObjectName(QStringLiteral("FrameThenGoto"));
  FrameFailGoto = new TFrameGoto(this);
  FrameFailGoto->setObjectName(QStringLiteral("FrameFailGoto"));
  for (TFrameGoto* f : {FrameThenGoto, FrameFailGoto}) {
    f->FExcludeVars = true;
    f->SetLabelVisible(false);
  }
  cmThenGoto = FrameThenGoto->cmDialogName;
  cmFailGoto = FrameFailGoto->cmDialogName;
  auto* g = new QGridLayout(this);
  g->setContentsMargins(0, 0, 0, 0);
  g->addWidget(pvgAssign, 0, 0, 1, 3);
  auto* bl = new QHBoxLayout;
  bl->addWidget(btAdd);
  bl->addWidget(btDelete);
  bl->addStretch();
  g->addLayout(bl, 1, 0, 1, 3);
  g->addWidget(new QLabel(QStringLiteral("then Go to"), this), 2, 0);
  g->addWidget(FrameThenGoto, 2, 1, 1, 2);
  g->addWidget(new QLabel(QStringLiteral("On failure"), this), 3, 0);
  g->addWidget(FrameFailGoto, 3, 1, 1, 2);
  connect(btAdd, &QPushButton::clicked, this, &TFrameAssignAction::aAddExecute);
  connect(btDelete, &QPushButton::clicked, this, &TFrameAssignAction::aDeleteExecute);
  connect(aAdd, &QAction::triggered, this, &TFrameAssignAction::aAddExecute);
  connect(aDelete, &QAction::triggered, this, &TFrameAssignAction::aDeleteExecute);
  pvgAssign->OnCurrentCellChanged = [this](VelmGrid::TVedavoGrid*) {
    btDelete->setEnabled(AA_GridCurrentIndex(pvgAssign) >= 0);
    aDelete->setEnabled(btDelete->isEnabled());
  };
  for (QComboBox* c : {cmThenGoto, cmFailGoto}) connect(c, &QComboBox::currentIndexChanged, this, [this] { Notify(); });
  btDelete->setEnabled(false);
}

void TFrameAssignAction::InitFrame(TDialogAction& action, const TAAScript& script) {
  FReady = false;
  FAction = &action;
  FScript = &script;
  FVariables = aaframes::SortedVariablesOf(script, kAllVarTypes);
  const QStringList dialogs = script.Dialogs.DialogsToStringList();
  for (TFrameGoto* f : {FrameThenGoto, FrameFailGoto}) {
    // Cleared first, so that SetItems finds no earlier choice to keep from the action edited
    // before.
    f->cmDialogName->clear();
    f->SetItems(dialogs, &script);
  }
  aaframes::SelectText(cmThenGoto, action.ParamRec.DialogName);
  aaframes::SelectText(cmFailGoto, action.ParamRec.TrGotoDialog);
  FDialogName = action.ParamRec.DialogName;
  FRowsChanged = true;  // filling the go-to lists counts as a change of the rows
  // An open cell editor belongs to the rows shown so far, so it is closed before the mediator is
  // pointed at another list.
  AA_EndGridEditing(pvgAssign);
  // A pointer into the action: the grid edits these rows in place. The action has to stay at its
  // address for as long as the grid uses the mediator.
  FMediator->AAssigns = &action.ParamRec.AssignList;
  pvgAssign->SetMediator(FMediator.get());
  Refresh();
  FReady = true;
}

TFrameAssignAction::~TFrameAssignAction() {
  // The grid is a child widget and is destroyed after this panel's members, the mediator among
  // them. It is detached here so that it does not hold a pointer to a mediator that is gone.
  AA_EndGridEditing(pvgAssign);
  pvgAssign->SetMediator(nullptr);
}

void TFrameAssignAction::Refresh() {
  // Before the first InitFrame the grid has no mediator and nothing to show.
  if (pvgAssign->Mediator()) AA_GridRefresh(pvgAssign);
  btDelete->setEnabled(AA_GridCurrentIndex(pvgAssign) >= 0);
  aDelete->setEnabled(btDelete->isEnabled());
}

void TFrameAssignAction::aAddExecute() {
  if (!FAction) return;
  // The open editor is closed first, while the row it belongs to is still in its place and the
  // list has not been changed under it.
  AA_EndGridEditing(pvgAssign);
  FAction->ParamRec.AssignList.push_back({});
  FRowsChanged = true;
  // The grid has to learn of the new row before it can be sent there. With three rows before, the
  // list now has four and the target is row 3. The second refresh brings the delete controls in
  // line with the new position.
  Refresh();
  AA_GridGoTo(pvgAssign, 2, int(FAction->ParamRec.AssignList.size()) - 1);
  Refresh();
  Notify();
}

void TFrameAssignAction::aDeleteExecute() {
  AA_EndGridEditing(pvgAssign);
  // Read after editing has ended, so the index belongs to the settled grid. It is also checked
  // against the list itself, as erasing past the end would be undefined.
  const int r = AA_GridCurrentIndex(pvgAssign);
  if (!FAction || r < 0 || r >= int(FAction->ParamRec.AssignList.size())) return;
  FAction->ParamRec.AssignList.erase(FAction->ParamRec.AssignList.begin() + r);
  FRowsChanged = true;
  Refresh();
  Notify();
}

bool TFrameAssignAction::IsDataOK() const {
  // At least one row is required, and each row needs both its variable and its value; a freshly
  // added empty row therefore makes the panel incomplete until it is filled.
  if (!FReady || isHidden() || !FAction || FAction->ParamRec.AssignList.empty()) return false;
  for (const TAAWebRequest& a : FAction->ParamRec.AssignList)
    if (a.Parameter.isEmpty() || a.Value.isEmpty()) return false;
  return cmThenGoto->currentIndex() >= 0 && cmFailGoto->currentIndex() >= 0;
}

bool TFrameAssignAction::IsModified() const { return FRowsChanged || aaframes::ChosenText(cmThenGoto) != FDialogName; }

void TFrameAssignAction::SaveData(TDialogAction& a) const {
  if (isHidden()) return;
  // Only the two dialog names are copied below. The rows are not, because the grid has been
  // editing them in the action given to InitFrame; ending the edit settles a cell still open.
  AA_EndGridEditing(pvgAssign);
  a.ParamRec.DialogName = aaframes::ChosenText(cmThenGoto);
  a.ParamRec.TrGotoDialog = aaframes::ChosenText(cmFailGoto);
}

// ---- web request -----------------------------------------------------------------------------

QString AA_WebScriptFileName(const QString& chosen, int scriptType) {
  // The name of an existing file is taken as it is, whatever its extension, so choosing an old
  // script never creates a second name for it.
  if (chosen.isEmpty() || QFileInfo::exists(chosen)) return chosen;
  // Indexed by script type, in the same order as the file filters in btBrowseClick. Other types
  // get no extension.
  static const char* const kExtensions[] = {".asp", ".php", ".pl"};
  if (scriptType < 0 || scriptType > 2) return chosen;
  const QString ext = QLatin1String(kExtensions[scriptType]);
  const QString suffix = QFileInfo(chosen).suffix();
  // Only the part after the last dot is compared. For type 1, "report.php" stays, "report" becomes
  // "report.php" and "report.txt" becomes "report.txt.php".
  if (!suffix.isEmpty() && QLatin1Char('.') + suffix == ext) return chosen;
  return chosen + ext;
}

TFrameWebRequest::TFrameWebRequest(QWidget* parent) : TAAActionFrame(parent) {
  setObjectName(QStringLiteral("FrameWebRequest"));
  pcWebRequest = new QTabWidget(this);
  pcWebRequest->setObjectName(QStringLiteral("pcWebRequest"));
  auto* request = new QWidget(pcWebRequest);
  edWebReqURL = new QLineEdit(request);
  edWebReqURL->setObjectName(QStringLiteral("edWebReqURL"));
  using VelmGrid::TEditType;
  pvgRequest = AA_MakeGrid(request, "pvgRequest",
                           {{colReqParameter, "Web Script Parameter", TEditType::etCustomEdit, 150},
                            {colReqVar, "Variable", TEditType::etCheckBox, 60},
                            {colReqValue, "Variable Name or Value", TEditType::etCustomEdit, 170}});
  pvgRequest->Columns()->FindByTag(colReqVar)->DataAttributes()->SetAlignment(VelmGrid::TAlignment::taCenter);
  edWebReqValue = new QLineEdit(request);
  edWebReqValue->setObjectName(QStringLiteral("edWebReqValue"));
  edWebReqValue->hide();
  cbRequestCombo = aaframes::MakeCombo(request, "cbRequestCombo");
  cbRequestCombo->hide();
  AA_StoreComboChoiceInGrid(pvgRequest, cbRequestCombo);
  edWebReqFetchTimeout = new QLineEdit(request);
  edWebReqFetchTimeout->setObjectName(QStringLiteral("edWebReqFetchTimeout"));
  // The filter object is a child of the edit, so it lives exactly as long as it is needed.
  edWebReqFetchTimeout->installEventFilter(new aaframes::DigitKeysOnly(edWebReqFetchTimeout));
  chkUsePost = new QCheckBox(QStringLiteral("Use Post Method"), request);
  chkUsePost->setObjectName(QStringLiteral("chkUsePost"));
  auto* addReq = new QPushButton(QStringLiteral("&Add"), request);
  addReq->setObjectName(QStringLiteral("btAddRequest"));
  auto* delReq = new QPushButton(QStringLiteral("&Delete"), request);
  delReq->setObjectName(QStringLiteral("btDeleteRequest"));
  btDeleteRequest = delReq;
  auto* rg = new QGridLayout(request);
  rg->addWidget(new QLabel(QStringLiteral("URL"), request), 0, 0);
  rg->addWidget(edWebReqURL, 0, 1, 1, 3);
  rg->addWidget(aaframes::Required(request), 0, 4);
  rg->addWidget(pvgRequest, 1, 0, 1, 5);
  rg->addWidget(addReq, 2, 0);
  rg->addWidget(delReq, 2, 1);
  rg->addWidget(new QLabel(QStringLiteral("Fetch Timeout"), request), 3, 0);
  rg->addWidget(edWebReqFetchTimeout, 3, 1);
  rg->addWidget(new QLabel(QStringLiteral("s"), request), 3, 2);
  rg->addWidget(chkUsePost, 3, 3);
  pcWebRequest->addTab(request, QStringLiteral("Request"));
  auto* response = new QWidget(pcWebRequest);
  pvgResponse = AA_MakeGrid(response, "pvgResponse",
                            {{colResVar, "Web Script Parameter", TEditType::etDefaultEdit, 170},
                             {colResValue, "Variable Name", TEditType::etCustom, 200}});
  cbRespCombo = aaframes::MakeCombo(response, "cbRespCombo");
  cbRespCombo->hide();
  AA_StoreComboChoiceInGrid(pvgResponse, cbRespCombo);
  auto* addResp = new QPushButton(QStringLiteral("&Add"), response);
  addResp->setObjectName(QStringLiteral("btAddResponse"));
  auto* delResp = new QPushButton(QStringLiteral("&Delete"), response);
  delResp->setObjectName(QStringLiteral("btDeleteResponse"));
  btDeleteResponse = delResp;
  auto* pg = new QGridLayout(response);
  pg->addWidget(pvgResponse, 0, 0, 1, 3);
  pg->addWidget(addResp, 1, 0);
  pg->addWidget(delResp, 1, 1);
  pcWebRequest->addTab(response, QStringLiteral("Response"));
  auto* script = new QWidget(pcWebRequest);
  cbScriptType = aaframes::MakeCombo(script, "cbScriptType");
  edFileName = new QLineEdit(script);
  edFileName->setObjectName(QStringLiteral("edFileName"));
  auto* browse = new QPushButton(QStringLiteral("..."), script);
  browse->setObjectName(QStringLiteral("btBrowse"));
  auto* sg = new QGridLayout(script);
  sg->addWidget(new QLabel(QStringLiteral("Script Type"), script), 0, 0);
  sg->addWidget(cbScriptType, 0, 1);
  sg->addWidget(new QLabel(QStringLiteral("Save generated Script as..."), script), 1, 0, 1, 2);
  sg->addWidget(edFileName, 2, 0);
  sg->addWidget(browse, 2, 1);
  sg->setRowStretch(3, 1);
  pcWebRequest->addTab(script, QStringLiteral("Script"));
  cbSelectDialog = aaframes::MakeCombo(this, "cbSelectDialog");
  cbOnFailure = aaframes::MakeCombo(this, "cbOnFailure");
  auto* after = new QLabel(QStringLiteral("After execution Go to "), this);
  auto* failure = new QLabel(QStringLiteral("On failure Go to"), this);
  // Kept as groups so that SetIsHangupAction can grey the labels and hide the stars together.
  FGotoLabels = {after, failure};
  auto* star1 = aaframes::Required(this);
  auto* star2 = aaframes::Required(this);
  FStars = {star1, star2};
  auto* l = new QGridLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(pcWebRequest, 0, 0, 1, 3);
  l->addWidget(after, 1, 0);
  l->addWidget(cbSelectDialog, 1, 1);
  l->addWidget(star1, 1, 2);
  l->addWidget(failure, 2, 0);
  l->addWidget(cbOnFailure, 2, 1);
  l->addWidget(star2, 2, 2);
  // The page is selected before the method runs, because aAddExecute and aDeleteExecute choose
  // their list by the current page: 1 means responses, anything else requests.
  connect(addReq, &QPushButton::clicked, this, [this] {
    pcWebRequest->setCurrentIndex(0);
    aAddExecute();
  });
  connect(delReq, &QPushButton::clicked, this, [this] {
    pcWebRequest->setCurrentIndex(0);
    aDeleteExecute();
  });
  connect(addResp, &QPushButton::clicked, this, [this] {
    pcWebRequest->setCurrentIndex(1);
    aAddExecute();
  });
  connect(delResp, &QPushButton::clicked, this, [this] {
    pcWebRequest->setCurrentIndex(1);
    aDeleteExecute();
  });
  // The grids' pop-up menus act on their own grid.
  for (int page : {0, 1}) {
    VelmGrid::TVedavoGrid* grid = page == 0 ? pvgRequest : pvgResponse;
    const auto [add, del] = aaframes::GridPopup(grid);
    // Page 0 adds the request grid's action and page 1 the response grid's, so the positions in
    // this list match the pages; UpdateControls depends on that.
    FGridDeletes << del;
    connect(add, &QAction::triggered, this, [this, page] {
      pcWebRequest->setCurrentIndex(page);
      aAddExecute();
    });
    connect(del, &QAction::triggered, this, [this, page] {
      pcWebRequest->setCurrentIndex(page);
      aDeleteExecute();
    });
    grid->OnCurrentCellChanged = [this](VelmGrid::TVedavoGrid*) { UpdateControls(); };
  }
  connect(browse, &QPushButton::clicked, this, &TFrameWebRequest::btBrowseClick);
  connect(edWebReqFetchTimeout, &QLineEdit::textChanged, this, [this](const QString& t) {
    // Cleans what the key filter lets through, such as pasted text: "12a" becomes "12" and an
    // emptied box becomes "0". setText emits this signal again, but the text is then already
    // clean, so it goes no deeper than one extra round.
    const QString digits = aaframes::DigitsOnlyText(t);
    if (digits != t) edWebReqFetchTimeout->setText(digits);
    UpdateControls();
  });
  for (QLineEdit* e : {edWebReqURL, edFileName}) connect(e, &QLineEdit::textChanged, this, [this] { UpdateControls(); });
  connect(chkUsePost, &QCheckBox::toggled, this, [this] { UpdateControls(); });
  for (QComboBox* c : {cbSelectDialog, cbOnFailure, cbScriptType})
    connect(c, &QComboBox::currentIndexChanged, this, [this] { UpdateControls(); });
  // Both grids edit the working copy's rows; every stored cell marks the rows changed.
  FRequestMediator = std::make_unique<TWRequestMediator>();
  FRequestMediator->AComboControl = cbRequestCombo;
  FRequestMediator->AEditControl = edWebReqValue;
  FResponseMediator = std::make_unique<TWResponseMediator>();
  FResponseMediator->AComboControl = cbRespCombo;
  for (TAAListMediator* m : {static_cast<TAAListMediator*>(FRequestMediator.get()), static_cast<TAAListMediator*>(FResponseMediator.get())})
    m->OnChange = [this] {
      // While lists are being refilled a stored cell is not an edit by the user and must not mark
      // the rows as changed.
      if (FRefreshing) return;
      FIsVarsChanged = true;
      UpdateControls();
    };
  // Held as a callback, so the file dialog can be replaced. An existing file may be picked without
  // a question about overwriting, and AA_WebScriptFileName keeps such a name unchanged.
  ChooseFile = [this](const QString& filter) {
    // The file named so far, else the project's folder for scripts.
    const QString start = edFileName->text().isEmpty() ? FInitDir : edFileName->text();
    return QFileDialog::getSaveFileName(this, QString(), start, filter, nullptr, QFileDialog::DontConfirmOverwrite);
  };
}

void TFrameWebRequest::InitFrame(TDialogAction& action, const TAAScript& script) {
  FReady = false;
  FScript = &script;
  // A second gate beside FReady: FReady holds back the notices, while this one keeps the grid
  // callbacks from setting FIsVarsChanged during the refill.
  FRefreshing = true;
  FAction = &action;
  const TDialogActionParam& p = action.ParamRec;
  const QStringList dialogs = script.Dialogs.DialogsToStringList();
  for (QComboBox* c : {cbSelectDialog, cbOnFailure}) {
    c->clear();
    aaframes::AddItems(c, dialogs, &script, FImages);
  }
  FVariables = aaframes::VariablesOf(script, kAllVarTypes);
  FValueChoices = aaframes::RequestValueChoices(script);
  aaframes::RefillKeeping(cbRequestCombo, FValueChoices, &script, FImages);
  aaframes::RefillKeeping(cbRespCombo, FVariables, &script, FImages);
  // Editors still open on the previous action's rows are closed before the mediators are given the
  // new lists.
  AA_EndGridEditing(pvgRequest);
  AA_EndGridEditing(pvgResponse);
  // Both grids work directly on the action's rows, so the action must stay in place until the
  // mediators are detached or given other lists.
  FRequestMediator->ARequests = &action.ParamRec.WebRequests;
  FResponseMediator->AResponses = &action.ParamRec.WebResponses;
  pvgRequest->SetMediator(FRequestMediator.get());
  pvgResponse->SetMediator(FResponseMediator.get());
  AA_FillScripTypeCombo(*cbScriptType);
  edWebReqFetchTimeout->setText(QString::number(p.FetchTimeout));
  edWebReqURL->setText(p.ReqURL);
  chkUsePost->setChecked(p.IsPost);
  aaframes::SelectText(cbOnFailure, p.WebOnFailure);
  aaframes::SelectText(cbSelectDialog, p.SelectedDlg);
  // A stored type outside 0 to 2 is shown as the first entry.
  cbScriptType->setCurrentIndex(p.ScriptType >= 0 && p.ScriptType < 3 ? int(p.ScriptType) : 0);
  edFileName->setText(p.ScriptSavePath);
  // Cleared after everything is filled, so that loading does not count as an edit. The order at
  // the end matters: flags first, then the grids, then FReady, then the buttons.
  FIsVarsChanged = false;
  FRefreshing = false;
  Refresh();
  FReady = true;
  UpdateControls();
}

void TFrameWebRequest::DialogsChanged(const TAAScript& script) {
  // The base refreshes the two go-to combos, which it finds by name. The values offered in the
  // request grid also begin with the dialogs, so they are rebuilt here.
  TAAActionFrame::DialogsChanged(script);
  FValueChoices = aaframes::RequestValueChoices(script);
  // The former value is restored instead of false, so that a call made during another refill does
  // not lift that refill's guard.
  const bool was = std::exchange(FRefreshing, true);
  aaframes::RefillKeeping(cbRequestCombo, FValueChoices, &script, FImages);
  FRefreshing = was;
}

void TFrameWebRequest::SetImages(const TAAImageList* images) {
  TAAActionFrame::SetImages(images);
  for (QComboBox* c : {cbSelectDialog, cbOnFailure, cbRequestCombo, cbRespCombo})
    for (int i = 0; i < c->count(); ++i) c->setItemIcon(i, aaframes::ItemImage(c->itemText(i), FScript, FImages));
}

void TFrameWebRequest::DestroyFrame() {
  // The order matters: editing ends while the mediators still exist, the grids let go of them, and
  // only then are they freed. InitFrame uses both mediators without a test, so it must not be
  // called after this.
  AA_EndGridEditing(pvgRequest);
  AA_EndGridEditing(pvgResponse);
  pvgRequest->SetMediator(nullptr);
  pvgResponse->SetMediator(nullptr);
  FRequestMediator.reset();
  FResponseMediator.reset();
}

TFrameWebRequest::~TFrameWebRequest() {
  // DestroyFrame may have been called already; the reset pointer shows that and avoids doing it
  // twice.
  if (FRequestMediator) DestroyFrame();
}

void TFrameWebRequest::Refresh() {
  // Nothing to show before InitFrame or after DestroyFrame.
  if (!FAction || !FRequestMediator) return;
  AA_GridRefresh(pvgRequest);
  AA_GridRefresh(pvgResponse);
  UpdateControls();
}

void TFrameWebRequest::UpdateControls() {
  btDeleteRequest->setEnabled(AA_GridCurrentIndex(pvgRequest) >= 0);
  btDeleteResponse->setEnabled(AA_GridCurrentIndex(pvgResponse) >= 0);
  // A grid can report a changed cell before both pop-up menus are in the list, so the positions
  // are used only once both are there.
  if (FGridDeletes.size() == 2) {
    FGridDeletes[0]->setEnabled(btDeleteRequest->isEnabled());
    FGridDeletes[1]->setEnabled(btDeleteResponse->isEnabled());
  }
  if (!FReady) return;
  Notify();
}

void TFrameWebRequest::aAddExecute() {
  if (!FAction) return;
  // Both editors are closed, not just the one on the current page, before the lists change.
  AA_EndGridEditing(pvgRequest);
  AA_EndGridEditing(pvgResponse);
  const bool responses = pcWebRequest->currentIndex() == 1;
  if (responses)
    FAction->ParamRec.WebResponses.push_back({});
  else
    FAction->ParamRec.WebRequests.push_back({});
  FIsVarsChanged = true;
  // Refreshed first, so that the grid knows the new row when AA_GridGoTo is given the last index.
  Refresh();
  if (responses)
    AA_GridGoTo(pvgResponse, colResVar, int(FAction->ParamRec.WebResponses.size()) - 1);
  else
    AA_GridGoTo(pvgRequest, colReqParameter, int(FAction->ParamRec.WebRequests.size()) - 1);
  UpdateControls();
}

void TFrameWebRequest::aDeleteExecute() {
  if (!FAction) return;
  AA_EndGridEditing(pvgRequest);
  AA_EndGridEditing(pvgResponse);
  const bool responses = pcWebRequest->currentIndex() == 1;
  // The row comes from the grid of the current page. It is compared with that page's list below,
  // and with -1, no current row, nothing is deleted.
  const int r = AA_GridCurrentIndex(responses ? pvgResponse : pvgRequest);
  if (r < 0) return;
  if (responses && r < int(FAction->ParamRec.WebResponses.size()))
    FAction->ParamRec.WebResponses.erase(FAction->ParamRec.WebResponses.begin() + r);
  else if (!responses && r < int(FAction->ParamRec.WebRequests.size()))
    FAction->ParamRec.WebRequests.erase(FAction->ParamRec.WebRequests.begin() + r);
  FIsVarsChanged = true;
  Refresh();
  UpdateControls();
}

void TFrameWebRequest::btBrowseClick() {
  static const char* const kFilters[] = {"ASP (*.asp)", "PHP (*.php)", "Perl (*.pl)"};
  const int type = cbScriptType->currentIndex();
  // A type without its own extension gets the filter for any file, and AA_WebScriptFileName then
  // leaves the chosen name alone.
  const QString filter = type >= 0 && type < 3 ? QLatin1String(kFilters[type]) : QStringLiteral("Servlet (*.*)");
  const QString chosen = ChooseFile ? ChooseFile(filter) : QString();
  // An empty name means that nothing was chosen, so the file named before stays.
  if (chosen.isEmpty()) return;
  edFileName->setText(AA_WebScriptFileName(chosen, type));
}

bool TFrameWebRequest::ValidateData() {
  // A hidden or never filled panel has nothing to check and counts as valid.
  if (isHidden() || !FAction) return true;
  AA_EndGridEditing(pvgRequest);
  AA_EndGridEditing(pvgResponse);
  try {
    // Each row is compared with those above it, and the later one of a pair is reported: for "id",
    // "name", "id" that is row 2. Case matters, and two rows left empty are duplicates as well.
    // The exception carries the grid, row and column to the handler below.
    const auto& requests = FAction->ParamRec.WebRequests;
    for (int i = 0; i < int(requests.size()); ++i)
      for (int j = 0; j < i; ++j)
        if (requests[size_t(i)].Parameter == requests[size_t(j)].Parameter)
          throw EWebRequestException(QStringLiteral("Duplicate script parameter."), i, 0, wrgRequest);
    const auto& responses = FAction->ParamRec.WebResponses;
    for (int i = 0; i < int(responses.size()); ++i)
      for (int j = 0; j < i; ++j)
        if (responses[size_t(i)].Value == responses[size_t(j)].Value)
          throw EWebRequestException(QStringLiteral("Duplicate varibale name."), i, 1, wrgResponse);
  } catch (const EWebRequestException& e) {
    // The page is brought to the front before the cell is selected, so the user sees the faulty
    // row behind the message. Requests are checked first, and only the first duplicate found is
    // shown.
    pcWebRequest->setCurrentIndex(e.FGrid == wrgRequest ? 0 : 1);
    AA_GridGoTo(e.FGrid == wrgRequest ? pvgRequest : pvgResponse, e.FCol, e.FRow);
    ShowErrorDlg(QString::fromStdString(e.what()));
    return false;
  }
  return true;
}

// An action run at hang-up has no dialog to go on to and no use for a response, so the go-to
// controls are disabled and the response page is hidden. IsDataOK drops the two dialogs from its
// requirements to match.
void TFrameWebRequest::SetIsHangupAction(bool hangup) {
  FIsHangupAction = hangup;
  for (QWidget* w : FStars) w->setVisible(!hangup);
  for (QWidget* w : FGotoLabels) w->setEnabled(!hangup);
  cbSelectDialog->setEnabled(!hangup);
  cbOnFailure->setEnabled(!hangup);
  pcWebRequest->setTabVisible(1, !hangup);
}

bool TFrameWebRequest::IsDataOK() const {
  if (isHidden() || edWebReqURL->text().isEmpty() || cbScriptType->currentIndex() < 0) return false;
  return FIsHangupAction || (cbSelectDialog->currentIndex() >= 0 && cbOnFailure->currentIndex() >= 0);
}

bool TFrameWebRequest::IsModified() const {
  if (!FAction) return false;
  const TDialogActionParam& p = FAction->ParamRec;
  // The controls are compared with the action's record itself, not with a snapshot. The rows
  // cannot be compared that way because the grids change them in place, so FIsVarsChanged stands
  // for them until the next InitFrame.
  return FIsVarsChanged || aaframes::NumberOrZero(edWebReqFetchTimeout->text()) != p.FetchTimeout ||
         edWebReqURL->text() != p.ReqURL || chkUsePost->isChecked() != p.IsPost ||
         aaframes::ChosenText(cbOnFailure) != p.WebOnFailure || aaframes::ChosenText(cbSelectDialog) != p.SelectedDlg ||
         cbScriptType->currentIndex() != int(p.ScriptType) || edFileName->text() != p.ScriptSavePath;
}

void TFrameWebRequest::SaveData(TDialogAction& a) const {
  if (isHidden()) return;
  // Settles cells still being edited. The rows are not copied below, as they have been edited in
  // the action all along.
  AA_EndGridEditing(pvgRequest);
  AA_EndGridEditing(pvgResponse);
  TDialogActionParam& p = a.ParamRec;
  // Read with the same conversion as in IsModified, so a saved value compares equal afterwards.
  p.FetchTimeout = aaframes::NumberOrZero(edWebReqFetchTimeout->text());
  p.ReqURL = edWebReqURL->text();
  p.IsPost = chkUsePost->isChecked();
  p.WebOnFailure = aaframes::ChosenText(cbOnFailure);
  p.SelectedDlg = aaframes::ChosenText(cbSelectDialog);
  p.ScriptType = cbScriptType->currentIndex() >= 0 ? TWebScriptType(cbScriptType->currentData().toInt()) : stASP;
  p.ScriptSavePath = edFileName->text();
  a.Action = atWebServerRequest;
}

// ---- fax on demand ---------------------------------------------------------------------------

TFrameFaxOnDemand::TFrameFaxOnDemand(QWidget* parent) : TAAActionFrame(parent) {
  setObjectName(QStringLiteral("FrameFaxOnDemand"));
  rbURL = new QRadioButton(QStringLiteral("URL"), this);
  rbURL->setObjectName(QStringLiteral("rbURL"));
  rbURL->setChecked(true);
  edFaxURL = new QLineEdit(this);
  edFaxURL->setObjectName(QStringLiteral("edFaxURL"));
  rbVar = new QRadioButton(QStringLiteral("Variable"), this);
  rbVar->setObjectName(QStringLiteral("rbVar"));
  FrameGoto = new TFrameGoto(this);
  FrameGoto->FExcludeDlgs = true;  // the location is held in a variable
  FrameGoto->SetLabelVisible(false);
  cmVariable = FrameGoto->cmDialogName;
  lbURLRequired = aaframes::Required(this);
  edFaxFetchTimeout = new QLineEdit(this);
  edFaxFetchTimeout->setObjectName(QStringLiteral("edFaxFetchTimeout"));
  edFaxFetchTimeout->installEventFilter(new aaframes::DigitKeysOnly(edFaxFetchTimeout));
  pvgSendTo = AA_MakeGrid(this, "pvgSendTo",
                          {{0, "Variable", VelmGrid::TEditType::etCheckBox, 60},
                           {1, "Value", VelmGrid::TEditType::etDefaultEdit, 220}});
  pvgSendTo->Columns()->FindByTag(0)->DataAttributes()->SetAlignment(VelmGrid::TAlignment::taCenter);
  cbFaxGridCombo = aaframes::MakeCombo(this, "cbFaxGridCombo");
  cbFaxGridCombo->hide();
  AA_StoreComboChoiceInGrid(pvgSendTo, cbFaxGridCombo);
  const auto [add, del] = aaframes::GridPopup(pvgSendTo);
  FGridDelete = del;
  cbAfterDialog = aaframes::MakeCombo(this, "cbAfterDialog");
  cbFailDialog = aaframes::MakeCombo(this, "cbFailDialog");
  auto* after = new QLabel(QStringLiteral("After execution Go to "), this);
  auto* failure = new QLabel(QStringLiteral("On failure Go to"), this);
  auto* star1 = aaframes::Required(this);
  auto* star2 = aaframes::Required(this);
  // Labels, combos and stars in one list; SetIsHangupAction tells them apart by their type and
  // text.
  FGotoControls = {after, failure, cbAfterDialog, cbFailDialog, star1, star2};
  auto* g = new QGridLayout(this);
  g->setContentsMargins(0, 0, 0, 0);
  g->addWidget(new QLabel(QStringLiteral("Fax file location"), this), 0, 0, 1, 3);
  g->addWidget(rbURL, 1, 0);
  g->addWidget(edFaxURL, 1, 1);
  g->addWidget(lbURLRequired, 1, 2);
  g->addWidget(rbVar, 2, 0);
  g->addWidget(FrameGoto, 2, 1, 1, 2);
  g->addWidget(new QLabel(QStringLiteral("Fetch Timeout"), this), 3, 0);
  g->addWidget(edFaxFetchTimeout, 3, 1);
  g->addWidget(new QLabel(QStringLiteral("sec"), this), 3, 2);
  g->addWidget(new QLabel(QStringLiteral("Send to *"), this), 4, 0, 1, 3);
  g->addWidget(pvgSendTo, 5, 0, 1, 3);
  g->addWidget(after, 6, 0);
  g->addWidget(cbAfterDialog, 6, 1);
  g->addWidget(star1, 6, 2);
  g->addWidget(failure, 7, 0);
  g->addWidget(cbFailDialog, 7, 1);
  g->addWidget(star2, 7, 2);
  connect(add, &QAction::triggered, this, &TFrameFaxOnDemand::aAddExecute);
  connect(del, &QAction::triggered, this, &TFrameFaxOnDemand::aDeleteExecute);
  auto changed = [this] {
    UpdateControls();
    Notify();
  };
  connect(rbURL, &QRadioButton::toggled, this, changed);
  connect(edFaxURL, &QLineEdit::textChanged, this, changed);
  connect(edFaxFetchTimeout, &QLineEdit::textChanged, this, changed);
  for (QComboBox* c : {cmVariable, cbAfterDialog, cbFailDialog}) connect(c, &QComboBox::currentIndexChanged, this, changed);
  pvgSendTo->OnCurrentCellChanged = [this](VelmGrid::TVedavoGrid*) { UpdateControls(); };
  FSendToMediator = new TSendToMediator;
  FSendToMediator->ACombo = cbFaxGridCombo;
  // Changes made while the list is refilled are no edits of the user's, hence the early return.
  // The flag is set before Notify, which asks IsModified.
  FSendToMediator->OnChange = [this] {
    if (FRefreshing) return;
    FIsGridModified = true;
    Notify();
  };
}

void TFrameFaxOnDemand::InitFrame(TDialogAction& action, const TAAScript& script) {
  FReady = false;
  FScript = &script;
  FAction = &action;
  // A copy for IsModified, taken before anything can be edited. Unlike the transfer panels, which
  // compare the state of their controls, this one compares with the record as it was loaded.
  FOld = action.FaxOnDemand;
  const TFaxOnDemandRec& f = action.FaxOnDemand;
  const QStringList dialogs = script.Dialogs.DialogsToStringList();
  for (QComboBox* c : {cbAfterDialog, cbFailDialog}) {
    c->clear();
    aaframes::AddItems(c, dialogs, &script, FImages);
  }
  FVariables = aaframes::VariablesOf(script, kAllVarTypes);
  aaframes::RefillKeeping(cbFaxGridCombo, FVariables, &script, FImages);
  AA_EndGridEditing(pvgSendTo);
  // After DestroyFrame there is no mediator, and the grid is then left without one.
  if (FSendToMediator) {
    FSendToMediator->AAction = &action.FaxOnDemand.SendToList;
    pvgSendTo->SetMediator(FSendToMediator);
  }
  // Cleared so that the variable chosen for an earlier action is not carried over by SetItems.
  cmVariable->clear();
  FrameGoto->SetItems(FVariables, &script);
  (f.FaxLocationType == flURL ? rbURL : rbVar)->setChecked(true);
  edFaxURL->setText(f.URL);
  aaframes::SelectText(cmVariable, f.Variable);
  edFaxFetchTimeout->setText(QString::number(f.FetchTimeout));
  aaframes::SelectText(cbAfterDialog, f.AfterDialog);
  aaframes::SelectText(cbFailDialog, f.FailDialog);
  FIsGridModified = false;
  Refresh();
  UpdateControls();
  FReady = true;
}

void TFrameFaxOnDemand::Refresh() {
  if (!FAction || !pvgSendTo->Mediator()) return;
  AA_GridRefresh(pvgSendTo);
}

void TFrameFaxOnDemand::SetImages(const TAAImageList* images) {
  // The base treats the chooser's combo; the three combos here belong to the panel itself and are
  // pictured separately.
  TAAActionFrame::SetImages(images);
  for (QComboBox* c : {cbAfterDialog, cbFailDialog, cbFaxGridCombo})
    for (int i = 0; i < c->count(); ++i) c->setItemIcon(i, aaframes::ItemImage(c->itemText(i), FScript, FImages));
}

void TFrameFaxOnDemand::DestroyFrame() {
  AA_EndGridEditing(pvgSendTo);
  // The grid frees its mediator.
  pvgSendTo->SetMediator(nullptr);
  delete FSendToMediator;
  FSendToMediator = nullptr;
}

TFrameFaxOnDemand::~TFrameFaxOnDemand() {
  if (FSendToMediator) DestroyFrame();
}

void TFrameFaxOnDemand::UpdateControls() {
  edFaxURL->setEnabled(rbURL->isChecked());
  lbURLRequired->setVisible(rbURL->isChecked());
  cmVariable->setEnabled(rbVar->isChecked());
  FrameGoto->btGotoBrowse->setEnabled(rbVar->isChecked());
  FrameGoto->SetRequiredVisible(rbVar->isChecked());
  if (FGridDelete) FGridDelete->setEnabled(AA_GridCurrentIndex(pvgSendTo) >= 0);
}

void TFrameFaxOnDemand::aAddExecute() {
  if (!FAction) return;
  AA_EndGridEditing(pvgSendTo);
  FAction->FaxOnDemand.SendToList.push_back({});
  // The new row goes straight into the action, so the flag is what tells IsModified about it.
  FIsGridModified = true;
  Refresh();
  AA_GridGoTo(pvgSendTo, 1, int(FAction->FaxOnDemand.SendToList.size()) - 1);
  UpdateControls();
  Notify();
}

void TFrameFaxOnDemand::aDeleteExecute() {
  AA_EndGridEditing(pvgSendTo);
  // The row is read once editing has ended and is checked against the list before it is erased.
  const int r = AA_GridCurrentIndex(pvgSendTo);
  if (!FAction || r < 0 || r >= int(FAction->FaxOnDemand.SendToList.size())) return;
  FAction->FaxOnDemand.SendToList.erase(FAction->FaxOnDemand.SendToList.begin() + r);
  FIsGridModified = true;
  Refresh();
  UpdateControls();
  Notify();
}

bool TFrameFaxOnDemand::ValidateData() {
  if (isHidden() || !FAction) return true;
  AA_EndGridEditing(pvgSendTo);
  bool ok = true;
  const auto& rows = FAction->FaxOnDemand.SendToList;
  // The check does not stop at the first empty value: with rows 0 and 2 empty, the user gets two
  // messages and the grid ends on row 2.
  for (int r = 0; r < int(rows.size()); ++r)
    if (rows[size_t(r)].Value.isEmpty()) {
      AA_GridGoTo(pvgSendTo, 1, r);
      ShowErrorDlg(QStringLiteral("Please specify Value."));
      ok = false;
    }
  return ok;
}

void TFrameFaxOnDemand::SetIsHangupAction(bool hangup) {
  FIsHangupAction = hangup;
  for (QWidget* w : FGotoControls) {
    // The star labels are recognised by their text and are hidden, while the other labels and the
    // combos are only greyed. A star with a different text would be greyed as well.
    if (qobject_cast<QLabel*>(w) && static_cast<QLabel*>(w)->text() == QStringLiteral("*"))
      w->setVisible(!hangup);
    else
      w->setEnabled(!hangup);
  }
}

bool TFrameFaxOnDemand::IsDataOK() const {
  if (isHidden() || !FAction) return false;
  // Only the selected kind of location has to be filled in, and at least one receiver row must
  // exist. The contents of the rows are checked by ValidateData.
  const bool location = rbURL->isChecked() ? !edFaxURL->text().isEmpty() : cmVariable->currentIndex() >= 0;
  if (!location || FAction->FaxOnDemand.SendToList.empty()) return false;
  return FIsHangupAction || (cbAfterDialog->currentIndex() >= 0 && cbFailDialog->currentIndex() >= 0);
}

bool TFrameFaxOnDemand::IsModified() const {
  // The location text in use is compared with the one that was in use when the action was loaded;
  // the one not selected is ignored.
  const QString location = rbVar->isChecked() ? aaframes::ChosenText(cmVariable) : edFaxURL->text();
  const QString oldLocation = FOld.FaxLocationType == flVarOrDialog ? FOld.Variable : FOld.URL;
  return FIsGridModified || location != oldLocation || aaframes::NumberOrZero(edFaxFetchTimeout->text()) != FOld.FetchTimeout ||
         aaframes::ChosenText(cbAfterDialog) != FOld.AfterDialog || aaframes::ChosenText(cbFailDialog) != FOld.FailDialog;
}

void TFrameFaxOnDemand::SaveData(TDialogAction& a) const {
  if (isHidden()) return;
  AA_EndGridEditing(pvgSendTo);
  TFaxOnDemandRec& f = a.FaxOnDemand;
  // Both locations are stored whichever is selected, and FaxLocationType says which one counts, so
  // the other is still there when the user switches back.
  f.URL = edFaxURL->text();
  f.FaxLocationType = rbURL->isChecked() ? flURL : flVarOrDialog;
  f.Variable = aaframes::ChosenText(cmVariable);
  f.FetchTimeout = aaframes::NumberOrZero(edFaxFetchTimeout->text());
  f.AfterDialog = aaframes::ChosenText(cbAfterDialog);
  f.FailDialog = aaframes::ChosenText(cbFailDialog);
  // The rows live in the action given to InitFrame, so they are copied in case another one is
  // being saved to. Without such an action the target keeps its own rows.
  f.SendToList = FAction ? FAction->FaxOnDemand.SendToList : f.SendToList;
}
