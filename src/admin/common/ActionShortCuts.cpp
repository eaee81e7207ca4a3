/*
 * Lets the main shortcut of an action and its remaining ones be switched off and on separately
 * without losing them. Each data object remembers both parts and writes the enabled ones back to
 * the action through Apply, while the list keeps one such object per action and passes its
 * switches on to them. After an action's shortcuts change elsewhere, Update has to run so that the
 * remembered values follow.
 */
#include "ActionShortCuts.h"

#include <QAction>

TActionShortCutData::TActionShortCutData(QAction* action) { setAction(action); }

void TActionShortCutData::setAction(QAction* action) {
  Q_ASSERT_X(action, "TActionShortCutData", "an action is required");
  if (!action || action == FAction) return;
  FAction = action;
  Update();
}

void TActionShortCutData::Update() {
  if (!FAction) return;
  // Only the shortcuts switched on are the action's now; those switched off stay as remembered.
  // While the main shortcut is off, every shortcut the action has is a secondary one.
  const QList<QKeySequence> all = FAction->shortcuts();
  // With both parts on, Ctrl+A, F2, F3 splits into Ctrl+A as main and F2, F3 as secondary. With
  // the main part off, all three count as secondary and the remembered main shortcut is kept.
  QList<QKeySequence> rest = all;
  if (FShortcutEnabled) {
    FShortCut = all.isEmpty() ? QKeySequence() : all.first();
    rest = all.mid(1);
  }
  if (FSecShortcutsEnabled) FSecondaryShortCuts = rest;
  // The action may just have gained shortcuts of a part that is off. With the secondary part off,
  // Ctrl+A, F2 is cut back to Ctrl+A here.
  if (!FShortcutEnabled || !FSecShortcutsEnabled) Apply();
}

void TActionShortCutData::Apply() {
  if (!FAction) return;
  QList<QKeySequence> list;
  // The main shortcut has to go first, because Update takes the first entry of the action's list
  // as the main one.
  if (FShortcutEnabled && !FShortCut.isEmpty()) list << FShortCut;
  if (FSecShortcutsEnabled) list << FSecondaryShortCuts;
  FAction->setShortcuts(list);
}

void TActionShortCutData::setShortcutEnabled(bool value) {
  if (value == FShortcutEnabled) return;
  FShortcutEnabled = value;
  Apply();
}

void TActionShortCutData::setSecShortcutsEnabled(bool value) {
  if (value == FSecShortcutsEnabled) return;
  FSecShortcutsEnabled = value;
  Apply();
}

TActionShortCuts::~TActionShortCuts() { Clear(true); }

// Returns the index of the new entry, or -1 for a null action or one already listed.
int TActionShortCuts::Add(QAction* action) {
  Q_ASSERT_X(action, "TActionShortCuts", "an action is required");
  if (!action || IndexForAction(action) >= 0) return -1;
  FList.push_back(std::make_unique<TActionShortCutData>(action));
  return Count() - 1;
}

void TActionShortCuts::Add(const QList<QAction*>& actions) {
  for (QAction* a : actions)
    if (a) Add(a);
}

QAction* TActionShortCuts::Delete(int index, bool restore) {
  TActionShortCutData& d = Data(index);
  // Restoring has to come before the erase, which destroys the remembered shortcuts. Without it
  // the action keeps its current list, and parts switched off stay missing.
  if (restore) {
    d.setShortcutEnabled(true);
    d.setSecShortcutsEnabled(true);
  }
  QAction* a = d.Action();
  FList.erase(FList.begin() + index);
  return a;
}

void TActionShortCuts::Clear(bool restore) {
  if (restore) {
    for (auto& d : FList) {
      d->setShortcutEnabled(true);
      d->setSecShortcutsEnabled(true);
    }
  }
  FList.clear();
}

void TActionShortCuts::Update() {
  for (auto& d : FList) d->Update();
}

int TActionShortCuts::IndexForAction(const QAction* action) const {
  if (!action) return -1;
  for (size_t i = 0; i < FList.size(); ++i)
    if (FList[i]->Action() == action) return int(i);
  return -1;
}

QKeySequence TActionShortCuts::ShortCutForAction(const QAction* action) const {
  const int i = IndexForAction(action);
  return i < 0 ? QKeySequence() : FList[size_t(i)]->ShortCut();
}

// The pointer leads into the entry itself, so it must not be used after Delete or Clear removes
// that entry. An action not listed gives null.
const QList<QKeySequence>* TActionShortCuts::SecShortCutsForAction(const QAction* action) const {
  const int i = IndexForAction(action);
  return i < 0 ? nullptr : &FList[size_t(i)]->SecondaryShortCuts();
}

void TActionShortCuts::setShortcutsEnabled(bool value) {
  if (value == FShortcutsEnabled) return;
  FShortcutsEnabled = value;
  for (auto& d : FList) d->setShortcutEnabled(value);
}

void TActionShortCuts::setSecShortcutsEnabled(bool value) {
  if (value == FSecShortcutsEnabled) return;
  FSecShortcutsEnabled = value;
  for (auto& d : FList) d->setSecShortcutsEnabled(value);
}
