// A settings window that serves on its own ("&Apply", "&Close"/"&Cancel") or as a page of the
// initial setup wizard, which walks through several settings windows and stores all of them in
// one transaction at the end, followed by a restart of the system.
//
// A settings page provides InitLoad, CheckData, SaveData, IsSomethingChanged and GetReadOnly.
// Its SaveData commits the transaction itself on its own and leaves it open in wizard mode. Apply
// on a page only checks it: the wizard's finish stores every changed page.
#pragma once

#include "core/MessageDlg.h"

#include "IPC_Transaction.h"

#include <QEventLoop>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QPushButton;
class QWidget;
class TInitialWizard;

class TBaseWizardForm : public TVelmDialog {
  Q_OBJECT
public:
  explicit TBaseWizardForm(QWidget* owner = nullptr);

  // Joins or leaves a wizard (null: stand-alone); re-lays the buttons.
  void SetWizard(TInitialWizard* wizard);
  TInitialWizard* Wizard() const { return FWizard; }
  bool WizardMode() const { return FWizard != nullptr; }
  int FormIndex() const;
  TBaseWizardForm* PrevForm() const { return FPrevForm; }
  TBaseWizardForm* NextForm() const { return FNextForm; }
  void SetPrevForm(TBaseWizardForm* form);
  void SetNextForm(TBaseWizardForm* form);
  bool ForceClose() const { return FForceClose; }
  void SetForceClose(bool value) { FForceClose = value; }
  QString OriginalCaption() const { return FOrigCaption; }
  // Keeps the caption; a wizard page shows "Wizard:  <caption> (step i of n)".
  void SetCaption(const QString& caption);
  bool IsReadOnly() { return GetReadOnly(); }

  virtual bool GetReadOnly() { return true; }
  virtual bool CanApply() { return IsSomethingChanged() && !GetReadOnly(); }
  virtual void AdjustControls();
  virtual void EnDisableEditControls();
  virtual void RenameCloseCancel();
  virtual void InitLoad() {}
  virtual void ApplyChanges();
  virtual void AfterSave() { EnDisableEditControls(); }
  virtual bool CheckData(bool quiet) {
    (void)quiet;
    return true;
  }
  virtual void SaveData(const TransactionDescription& transaction) { (void)transaction; }
  virtual bool IsSomethingChanged() { return false; }

  QWidget* pnlWizardButtons = nullptr;
  QPushButton* bHelp = nullptr;
  QPushButton* bBack = nullptr;
  QPushButton* bNext = nullptr;
  QPushButton* bApply = nullptr;
  QPushButton* bCloseCancel = nullptr;
  QPushButton* bWizardCloseCancel = nullptr;

  void bNextClick();
  void bBackClick();
  void bCloseCancelClick();
  virtual void bWizardCloseCancelClick();

  // Escape closes through the close handler (and its questions), as the close box does.
  void reject() override;

  // Places the buttons on their bar and keeps the bar wide enough for them.
  void LayoutButtons();

protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  TBaseWizardForm* FPrevForm = nullptr;
  TBaseWizardForm* FNextForm = nullptr;
  TInitialWizard* FWizard = nullptr;
  bool FForceClose = false;
  QString FOrigCaption;
};

class TInitialWizard {
public:
  TInitialWizard();
  ~TInitialWizard();
  TInitialWizard(const TInitialWizard&) = delete;
  TInitialWizard& operator=(const TInitialWizard&) = delete;

  // Appends a page (the wizard owns it) and links it with the previous one.
  void AddForm(TBaseWizardForm* form);
  // Shows the first page and waits until the wizard closes.
  void Show();
  // Shows the first page without waiting (the caller's event loop runs the wizard).
  void Start();
  // Stores every changed page in one transaction, then closes the wizard and restarts the
  // system. A page whose SaveData fails leaves the whole transaction unsent; the error passes on
  // and the wizard stays open.
  void Finish();
  void CloseAllForms();
  bool IsSomethingChanged();
  int IndexOf(const TBaseWizardForm* form) const;
  template <class T>
  T* FindForm() const {
    for (const auto& f : FList)
      if (auto* t = dynamic_cast<T*>(f.get())) return t;
    return nullptr;
  }
  int GetCount() const { return int(FList.size()); }
  int Count() const { return GetCount(); }
  TBaseWizardForm* GetForm(int i) const { return FList[std::size_t(i)].get(); }
  TBaseWizardForm* Forms(int i) const { return GetForm(i); }
  bool Running() const { return FRunning; }

  // The pages share one size and place: the largest page's size, centred on the main window at
  // the start; the page left by Next or Back hands its place on to the page shown.
  void KeepPlace(const TBaseWizardForm* form);
  void Place(TBaseWizardForm* form) const;

  // The restart after finishing (the system's immediate restart, by default).
  std::function<void()> Restart;
  // "Are you sure you want to exit wizard and discard all changes?" (a message box by default).
  std::function<bool()> ExitConfirmed;

private:
  void PlacePages();

  std::vector<std::unique_ptr<TBaseWizardForm>> FList;
  QEventLoop FLoop;
  QRect FPlace;
  bool FRunning = false;
};

// "Velm Restart Request": the wizard's last page; "&Restart" finishes the wizard.
class TInitialWizardFinalForm : public TBaseWizardForm {
  Q_OBJECT
public:
  explicit TInitialWizardFinalForm(QWidget* owner = nullptr);
  bool CheckData(bool) override { return true; }
  // True when another page of the wizard changed something.
  bool IsSomethingChanged() override;
  void bWizardCloseCancelClick() override;
  QLabel* lblWarning = nullptr;

protected:
  void showEvent(QShowEvent* e) override;
};
