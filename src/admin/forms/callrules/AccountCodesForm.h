// The call-restriction tab of the Dial Plan window and its account-code list dialog.
#pragma once

#include "core/ServerRecords.h"
#include "grid/VedavoGrid.h"
#include "utc/UTCWrapper.h"

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QGroupBox;
struct TransactionDescription;

namespace KDB_CallRouting {
class TAccounting;
class TAccountingCodes;
}

class TfrmAccountCodes;

class TAccCodesMediator : public VelmGrid::TVedavoGridMediator {
public:
  TAccCodesMediator(KDB_CallRouting::TAccounting* accounting, TfrmAccountCodes* form) : FAccounting(accounting), FForm(form) {}
  int GetRootChildrenCount(VelmGrid::TVedavoGrid* grid) override;
  void GetRootChild(VelmGrid::TVedavoGrid* grid, int childIndex, VelmGrid::TVedavoGridRowInfo& info) override;
  QVariant GetCellValue(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row,
                        VelmGrid::TGetCellValuePurpose purpose) override;
  void SetCellValue(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row, const QVariant& value) override;
  void SetCellEditType(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row, VelmGrid::TEditType& t) override;
  void SetCellEditControl(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row, VelmGrid::TEditType t,
                          QWidget*& editControl) override;
  void CustomDrawDataCell(VelmGrid::TVedavoGrid* grid, int colTag, VelmGrid::TRowData row, VelmGrid::TVedavoGridCellDrawState state,
                          QRect& rect) override;

private:
  KDB_CallRouting::TAccounting* FAccounting;
  TfrmAccountCodes* FForm;
};

// "Account Codes": the list of named codes, checked as it is edited; OK numbers new codes.
class TfrmAccountCodes : public TUTCDialog {
  Q_OBJECT
public:
  // Edits `accounting` (the caller's copy); `editAllowed`: the administrator may change the plan.
  TfrmAccountCodes(KDB_CallRouting::TAccounting* accounting, bool editAllowed, QWidget* parent = nullptr);
  ~TfrmAccountCodes() override;
  VelmGrid::TVedavoGrid* Grid() const { return FGrid; }
  QString ErrorText() const;
  bool HasErrors() const { return FHasErrors; }
  void Add();
  void DeleteCurrent();
  // Re-evaluates the errors (after every cell edit, add and delete).
  void ValidateData();
  void accept() override;

private:
  void SetHasErrors(bool errors);
  void UpdateButtons();
  KDB_CallRouting::TAccounting* FAccounting;
  bool FEditAllowed;
  bool FHasErrors = false;
  bool FChanged = false;
  VelmGrid::TVedavoGrid* FGrid;
  std::unique_ptr<TAccCodesMediator> FMediator;
  QLabel *FStop, *FError;
  QPushButton *FAdd, *FDelete, *FModify, *FOk;
  QLineEdit* FCodeEditor;
  int FErrorRow = -1;
  friend class TAccCodesMediator;
};

// The "Call Restriction" tab: restriction policies, the account-code policy and its list.
class TCallRestrictFrame : public QWidget {
  Q_OBJECT
public:
  explicit TCallRestrictFrame(QWidget* parent = nullptr);
  ~TCallRestrictFrame() override;
  // Copies the settings (the global ones when none are given) and shows them.
  void Load(const KDB_CallRouting::TAccounting* source = nullptr);
  // Queues the edited settings into the window's transaction.
  void Save(const TransactionDescription& transaction);
  bool IsChanged() const;
  bool HasErrors() const { return false; }
  void EnableControls();
  // Disables the policy groups (an administrator who may not change the dial plan).
  void SetEditAllowed(bool allowed);
  void btnEditListClick();
  KDB_CallRouting::TAccounting& Accounting() const { return *FAccounting; }
  // The dialog that "Edit List" opens; tests answer it.
  std::function<int(TfrmAccountCodes&)> RunCodesDialog;

Q_SIGNALS:
  void OnChange();

private:
  void SetControls();
  void Changed();
  std::unique_ptr<KDB_CallRouting::TAccounting> FAccounting;
  std::unique_ptr<KDB_CallRouting::TAccounting> FLoadedFrom;
  bool FLoading = false;
  bool FEditAllowed = true;
  QGroupBox *FMultipleAss, *FBinding, *FAccCodes, *FAuthentication, *FAccountPrompts;
  QRadioButton *FMultMost, *FMultLeast, *FBindMost, *FBindLeast, *FCodesNone, *FCodesLength, *FCodesList;
  QRadioButton *FAuthSpeech, *FAuthBeeps, *FCodesSpeech, *FCodesBeeps;
  QSpinBox *FAnyLength, *FListLength;
  QPushButton* FEditList;
};
