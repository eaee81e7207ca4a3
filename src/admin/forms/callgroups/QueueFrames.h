// The frames that edit one call-handling action (a drop-down of the allowed actions, with the
// number to forward to or the voice-mail greeting) and one quit-queue option (a key and its
// action).
#pragma once

#include <QWidget>

#include <functional>
#include <initializer_list>

class QCheckBox;
class QComboBox;
class QLineEdit;
namespace KDB_Acd {
class TCommonCHAction;
class TQueQuitOption;
enum class TCommonActionType : std::uint8_t;
}  // namespace KDB_Acd

// The entry "Play voice mail greeting then disconnect" (no action value of its own).
inline constexpr int DISCONNECT_AFTER_GREETING = 7;
extern const char* const strActions[7];
inline constexpr const char* strDisconnectAfterGreeting = "Play voice mail greeting then disconnect";

class TframeQueueAction : public QWidget {
  Q_OBJECT
public:
  using TActionType = KDB_Acd::TCommonActionType;
  explicit TframeQueueAction(QWidget* owner = nullptr);

  // Appends the allowed actions in value order (and the greeting-then-disconnect entry after
  // forwarding to voice mail); the list is not cleared first.
  void SetAllowedActions(std::initializer_list<TActionType> actions);
  TActionType GetActionType() const;
  void SetActionType(TActionType value);
  bool GetDisconnectAfterGreeting() const;
  void SetDisconnectAfterGreeting(bool value);
  QString GetExtension() const;
  void SetExtension(const QString& value);
  int GetGreeting() const;
  void SetGreeting(int value);
  void ShowHideControls();
  void GetActionStruct(KDB_Acd::TCommonCHAction* action) const;
  void SetActionStruct(const KDB_Acd::TCommonCHAction& action);
  bool GetEnabled() const { return isEnabled(); }
  void SetEnabled(bool value);
  int UTC_SetAction(TActionType value);

  std::function<void(QWidget*)> OnChange;

  QComboBox* cbAction;
  QLineEdit* edExt;
  QComboBox* cbGreeting;

private:
  void DoChange();
};

class TframeQueueQuit : public QWidget {
  Q_OBJECT
public:
  explicit TframeQueueQuit(QWidget* owner = nullptr);

  void SetOption(const KDB_Acd::TQueQuitOption& option);
  // Without a selected key the stored key stays as it was.
  void GetOption(KDB_Acd::TQueQuitOption& option) const;
  void EnDisableControls();
  // 1 when no key has that text (then none is selected), else 0.
  int UTC_SetKey(const QString& key);
  void SetOnChange(std::function<void(QWidget*)> handler) { OnChange = std::move(handler); }

  std::function<void(QWidget*)> OnChange;

  QCheckBox* cbEnableOption;
  QComboBox* cbKey;
  TframeQueueAction* actionFrame;

private:
  void DoChange();
};
