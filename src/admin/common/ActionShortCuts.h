// Takes the keyboard shortcuts away from a set of actions and gives them back later (used while
// a control edits text in place). An action's first shortcut is its main one, the rest are its
// secondary shortcuts.
#pragma once

#include "AdminKitExport.h"

#include <QKeySequence>
#include <QList>
#include <QPointer>

#include <memory>
#include <vector>

class QAction;

class VELM_ADMINKIT_EXPORT TActionShortCutData {
public:
  explicit TActionShortCutData(QAction* action);
  QAction* Action() const { return FAction; }
  void setAction(QAction* action);
  // Remembers the action's current shortcuts, then takes away what is switched off.
  void Update();
  const QKeySequence& ShortCut() const { return FShortCut; }
  const QList<QKeySequence>& SecondaryShortCuts() const { return FSecondaryShortCuts; }
  bool ShortcutEnabled() const { return FShortcutEnabled; }
  bool SecShortcutsEnabled() const { return FSecShortcutsEnabled; }
  void setShortcutEnabled(bool value);
  void setSecShortcutsEnabled(bool value);

private:
  void Apply();
  QPointer<QAction> FAction;
  QKeySequence FShortCut;
  QList<QKeySequence> FSecondaryShortCuts;
  bool FShortcutEnabled = true;
  bool FSecShortcutsEnabled = true;
};

class VELM_ADMINKIT_EXPORT TActionShortCuts {
public:
  TActionShortCuts() = default;
  // Gives every action its shortcuts back.
  ~TActionShortCuts();
  TActionShortCuts(const TActionShortCuts&) = delete;
  TActionShortCuts& operator=(const TActionShortCuts&) = delete;

  int Count() const { return int(FList.size()); }
  TActionShortCutData& Data(int index) const { return *FList.at(size_t(index)); }
  QAction* Actions(int index) const { return Data(index).Action(); }
  const QKeySequence& ShortCuts(int index) const { return Data(index).ShortCut(); }
  const QList<QKeySequence>& SecShortCuts(int index) const { return Data(index).SecondaryShortCuts(); }

  // -1 when the action is already present.
  int Add(QAction* action);
  void Add(const QList<QAction*>& actions);
  QAction* Delete(int index, bool restore);
  void Clear(bool restore);
  void Update();
  int IndexForAction(const QAction* action) const;
  QKeySequence ShortCutForAction(const QAction* action) const;
  const QList<QKeySequence>* SecShortCutsForAction(const QAction* action) const;

  bool ShortcutsEnabled() const { return FShortcutsEnabled; }
  bool SecShortcutsEnabled() const { return FSecShortcutsEnabled; }
  void setShortcutsEnabled(bool value);
  void setSecShortcutsEnabled(bool value);

private:
  std::vector<std::unique_ptr<TActionShortCutData>> FList;
  bool FShortcutsEnabled = true;
  bool FSecShortcutsEnabled = true;
};
