/*
 * Runs the call-restriction tab and the dialog that edits its account-code list. The tab keeps two
 * copies of the settings: FAccounting, which the controls write to, and FLoadedFrom, the state at
 * load time that IsChanged compares with. Editing the list hands the dialog a third copy, which is
 * assigned back when the dialog is accepted. Inside the dialog the mediator gives the grid direct
 * access to the code objects, and each change sets FChanged and then runs ValidateData, which
 * decides whether OK is enabled.
 */
#include "forms/callrules/AccountCodesForm.h"

#include "grid/StrictVelmControls.h"
#include "common/AdminGlyphs.h"

#include "forms/callrules/AccountCodeCheck.h"
#include "kdb/modules/CallRouting.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

#include <initializer_list>
#include <stdexcept>
#include <string>

using namespace KDB_CallRouting;
using namespace VelmGrid;

namespace {
// Null at any step gives null, which GetRootChildrenCount turns into zero rows. The other callers
// use the result untested, so the dialog needs settings that have a code list.
TAccountingCodeList* codesOf(TAccounting* a) { return a && a->acc_codes ? a->acc_codes->codes : nullptr; }
// The constructor uses its loop index as the column tag, so these values must match the order of
// its captions and widths.
enum { kMark = 0, kName = 1, kCode = 2 };
}  // namespace

// ---- mediator ----------------------------------------------------------------------------------

int TAccCodesMediator::GetRootChildrenCount(TVedavoGrid*) {
  const TAccountingCodeList* l = codesOf(FAccounting);
  return l ? l->Count() : 0;
}

void TAccCodesMediator::GetRootChild(TVedavoGrid*, int i, TVedavoGridRowInfo& info) {
  // A row's data is the list's own object, not a copy. The cell callbacks cast it back and edit it
  // in place, so the row count must be refreshed after the list gains or loses an object.
  info.Data = codesOf(FAccounting)->GetItem(i);
}

void TAccCodesMediator::CustomDrawDataCell(TVedavoGrid* grid, int tag, TRowData row, VelmGrid::TVedavoGridCellDrawState,
                                           QRect& rect) {
  const auto* c = static_cast<const TAccountingCode*>(row);
  // The glyph marks every row of wrong length, while the error label names the first problem
  // alone. Blank names and duplicates get no glyph.
  if (tag == kMark && c->code.size() != FAccounting->acc_codes->code_len) DrawGridCellGlyph(grid, rect, cgkError);
}

QVariant TAccCodesMediator::GetCellValue(TVedavoGrid*, int tag, TRowData row, TGetCellValuePurpose purpose) {
  const auto* c = static_cast<const TAccountingCode*>(row);
  switch (tag) {
    case kMark:
      return purpose != TGetCellValuePurpose::gvForDisplay && c->code.size() != FAccounting->acc_codes->code_len ? QStringLiteral("!")
                                                                                                            : QString();
    case kName: return c->name;
    case kCode: return c->code;
    default: return QString();
  }
}

void TAccCodesMediator::SetCellValue(TVedavoGrid*, int tag, TRowData row, const QVariant& value) {
  auto* c = static_cast<TAccountingCode*>(row);
  if (tag == kName) c->name = value.toString();
  else if (tag == kCode) c->code = value.toString().left(FAccounting->acc_codes->code_len);
  else return;
  // FChanged has to be set before ValidateData, since SetHasErrors reads it when it enables OK.
  FForm->FChanged = true;
  FForm->ValidateData();
}

void TAccCodesMediator::SetCellEditType(TVedavoGrid*, int tag, TRowData, TEditType& t) {
  // The name column keeps the edit type the grid passed in; the code column asks for a custom
  // editor, which SetCellEditControl supplies.
  if (tag == kMark || !FForm->FEditAllowed) t = TEditType::etNone;
  else if (tag == kCode) t = TEditType::etCustomEdit;
}

void TAccCodesMediator::SetCellEditControl(TVedavoGrid*, int tag, TRowData, TEditType, QWidget*& editControl) {
  // One editor, owned by the grid's viewport, serves the code cells of all rows.
  if (tag == kCode) editControl = FForm->FCodeEditor;
}

// ---- dialog ------------------------------------------------------------------------------------

TfrmAccountCodes::TfrmAccountCodes(TAccounting* accounting, bool editAllowed, QWidget* parent)
    : TUTCDialog(parent), FAccounting(accounting), FEditAllowed(editAllowed) {
  setObjectName(QStringLiteral("frmAccountCodes"));
  setWindowTitle(editAllowed ? QStringLiteral("Account Codes") : QStringLiteral("Account Codes (Read Only)"));
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  FGrid = new TVedavoGrid(this);
  FGrid->setObjectName(QStringLiteral("sgCodes"));
  const char* captions[] = {"", "Name", "Contract Code"};
  const int widths[] = {22, 180, 120};
  for (int i = 0; i < 3; ++i) {
    auto* c = new TVedavoGridColumn(this);
    c->SetGrid(FGrid);
    c->SetTag(i);
    c->SetHeaderCaption(QLatin1String(captions[i]));
    c->SetWidth(widths[i]);
  }
  FGrid->SetOptionOn(pvgEditing, editAllowed);
  // The code is typed as a phone number of the list's code length.
  FCodeEditor = new TPhoneEdit(FGrid->viewport());
  FCodeEditor->setObjectName(QStringLiteral("edContractCode"));
  // The length is set once, so code_len must not change while the dialog is open. A length of 0
  // still allows one character.
  FCodeEditor->setMaxLength(std::max(1, accounting->acc_codes->code_len));
  FCodeEditor->hide();
  // The mark column never becomes the current cell.
  FGrid->OnCanChangeCurrentCell = [](TVedavoGrid*, int tag, TRowData, bool& can) {
    if (tag == kMark) can = false;
  };
  FMediator = std::make_unique<TAccCodesMediator>(accounting, this);
  FGrid->SetMediator(FMediator.get());
  top->addWidget(FGrid, 1);
  auto* buttons = new QVBoxLayout;
  FAdd = new QPushButton(QStringLiteral("&Add"), this);
  FAdd->setObjectName(QStringLiteral("btAdd"));
  FModify = new QPushButton(QStringLiteral("&Modify"), this);
  FModify->setObjectName(QStringLiteral("btModify"));
  FModify->hide();
  FDelete = new QPushButton(QStringLiteral("&Delete"), this);
  FDelete->setObjectName(QStringLiteral("btDelete"));
  buttons->addWidget(FAdd);
  buttons->addWidget(FModify);
  buttons->addWidget(FDelete);
  buttons->addStretch();
  top->addLayout(buttons);
  layout->addLayout(top, 1);
  auto* bottom = new QHBoxLayout;
  FStop = new QLabel(this);
  FStop->setObjectName(QStringLiteral("imgStop"));
  FStop->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(16, 16));
  FError = new QLabel(this);
  FError->setObjectName(QStringLiteral("ErrorLabel"));
  FError->setStyleSheet(QStringLiteral("color: red"));
  FOk = new QPushButton(QStringLiteral("&OK"), this);
  FOk->setObjectName(QStringLiteral("btOK"));
  FOk->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("btCancel"));
  auto* help = new QPushButton(QStringLiteral("Help"), this);
  help->setObjectName(QStringLiteral("btnHelp"));
  auto* errorRow = new QHBoxLayout;
  errorRow->addWidget(FStop);
  errorRow->addWidget(FError, 1);
  layout->addLayout(errorRow);
  bottom->addStretch();
  bottom->addWidget(FOk);
  bottom->addWidget(cancel);
  bottom->addWidget(help);
  layout->addLayout(bottom);
  connect(FAdd, &QPushButton::clicked, this, &TfrmAccountCodes::Add);
  connect(FDelete, &QPushButton::clicked, this, &TfrmAccountCodes::DeleteCurrent);
  connect(FOk, &QPushButton::clicked, this, &TfrmAccountCodes::accept);
  connect(cancel, &QPushButton::clicked, this, &TfrmAccountCodes::reject);
  // Hooked up after the buttons exist, because UpdateButtons uses them and the selection below may
  // already trigger it.
  FGrid->OnCurrentCellChanged = [this](TVedavoGrid*) { UpdateButtons(); };
  FGrid->UpdateRowCount();
  if (FGrid->DataRowCount() > 0) FGrid->SetSelectionAndCurrentCell(kName, 0);
  ValidateData();
  FOk->setEnabled(false);  // until the first change
  UpdateButtons();
}

// FMediator is destroyed with the members, before the base class deletes the child grid. Detaching
// it here keeps the grid from holding a dangling pointer in between.
TfrmAccountCodes::~TfrmAccountCodes() { FGrid->SetMediator(nullptr); }

// isVisible() is false for a label whose dialog is not shown yet, so FHasErrors is asked as well;
// the text can then be read before the dialog opens.
QString TfrmAccountCodes::ErrorText() const { return FError->isVisible() || FHasErrors ? FError->text() : QString(); }

void TfrmAccountCodes::ValidateData() {
  const TAccountCodeProblem p = ValidateAccountCodes(*FAccounting->acc_codes);
  // Without a problem the message is empty, which also clears the text of the previous one.
  FError->setText(p.message);
  FErrorRow = p.row;
  SetHasErrors(!p.ok());
}

void TfrmAccountCodes::SetHasErrors(bool errors) {
  FHasErrors = errors;
  FStop->setVisible(errors);
  FError->setVisible(errors);
  // OK needs a valid list, the right to edit and at least one change, so it stays disabled in a
  // read-only dialog.
  FOk->setEnabled(!errors && FEditAllowed && FChanged);
  // An edit can change which codes have the wrong length, so the marks are repainted.
  FGrid->viewport()->update();
}

void TfrmAccountCodes::UpdateButtons() {
  const int n = codesOf(FAccounting)->Count();
  FAdd->setEnabled(FEditAllowed && n < kMaxAccountCodes);
  // Delete depends on the current row, which is why this runs on every change of the current cell
  // as well as after adding and deleting.
  FDelete->setEnabled(FEditAllowed && FGrid->CurrentRowData() != nullptr);
}

void TfrmAccountCodes::Add() {
  FGrid->SetEditorMode(false);
  TAccountingCodeList* l = codesOf(FAccounting);
  // The limits are tested again because Add is public and can be called without going through the
  // button.
  if (!FEditAllowed || l->Count() >= kMaxAccountCodes) return;
  auto* c = new TAccountingCode(FAccounting->acc_codes);
  // A negative id marks a code as new; NumberNewAccountCodes replaces it on accept.
  c->id = -1;
  // A negative result means the list did not take the object, so it is still owned here and has to
  // be deleted.
  if (l->Add(c) < 0) {
    delete c;
    return;
  }
  FChanged = true;
  FGrid->UpdateRowCount();
  FGrid->SetSelectionAndCurrentCell(kName, l->Count() - 1);
  ValidateData();
  UpdateButtons();
}

void TfrmAccountCodes::DeleteCurrent() {
  FGrid->SetEditorMode(false);
  TRowData row = FGrid->CurrentRowData();
  TAccountingCodeList* l = codesOf(FAccounting);
  const int at = row ? l->IndexOf(static_cast<TKDBObject*>(row)) : -1;
  if (!FEditAllowed || at < 0) return;
  // Read before the deletion, while the grid still shows the removed row.
  const int dataRow = FGrid->DataRow();
  l->Delete(at);
  FChanged = true;
  FGrid->UpdateRowCount();
  // The selection stays at the same position, or moves to the new last row: deleting row 2 of
  // three selects min(2, 1) = 1, deleting row 0 selects 0 again.
  if (l->Count() > 0) FGrid->SetSelectionAndCurrentCell(kName, std::min(dataRow, l->Count() - 1));
  ValidateData();
  UpdateButtons();
}

void TfrmAccountCodes::accept() {
  // The cell editor is closed before the check, so that no edit is open while the list is
  // validated and numbered.
  FGrid->SetEditorMode(false);
  ValidateData();
  if (FHasErrors) return;
  // Ids are given out after the last check and before the base class closes the dialog, so the
  // caller finds a numbered list when exec() returns.
  NumberNewAccountCodes(*FAccounting->acc_codes);
  TUTCDialog::accept();
}

// ---- frame -------------------------------------------------------------------------------------

namespace {
// Radio buttons with the same parent exclude each other, so each group needs its own group box as
// the parent.
QRadioButton* radio(QWidget* parent, const char* name, const char* text, QLayout* layout) {
  auto* r = new QRadioButton(QLatin1String(text), parent);
  r->setObjectName(QLatin1String(name));
  layout->addWidget(r);
  return r;
}
QSpinBox* lengthSpin(QWidget* parent, const char* name) {
  auto* s = new QSpinBox(parent);
  s->setObjectName(QLatin1String(name));
  s->setRange(2, 10);
  return s;
}
}  // namespace

TCallRestrictFrame::TCallRestrictFrame(QWidget* parent)
    : QWidget(parent), FAccounting(std::make_unique<TAccounting>(nullptr)) {
  setObjectName(QStringLiteral("CallRestrictFrame"));
  auto* layout = new QVBoxLayout(this);
  auto* restriction = new QGroupBox(QStringLiteral("Call Restriction"), this);
  auto* rl = new QHBoxLayout(restriction);
  FMultipleAss = new QGroupBox(QStringLiteral("Multiple Assignment"), restriction);
  FMultipleAss->setObjectName(QStringLiteral("velmdMultipleAss"));
  auto* ml = new QVBoxLayout(FMultipleAss);
  FMultMost = radio(FMultipleAss, "rbMultAssMostRestr", "&Most Restrictive", ml);
  FMultLeast = radio(FMultipleAss, "rbMultAssLeastResrt", "&Least Restrictive", ml);
  FBinding = new QGroupBox(QStringLiteral("Binding"), restriction);
  FBinding->setObjectName(QStringLiteral("velmdBinding"));
  auto* bl = new QVBoxLayout(FBinding);
  FBindMost = radio(FBinding, "rbBindMostRestr", "Most Restrictiv&e", bl);
  FBindLeast = radio(FBinding, "rbBindLeastRestr", "Le&ast Restrictive", bl);
  rl->addWidget(FMultipleAss);
  rl->addWidget(FBinding);
  layout->addWidget(restriction);

  FAccCodes = new QGroupBox(QStringLiteral("Account Codes"), this);
  FAccCodes->setObjectName(QStringLiteral("velmdAccCodes"));
  auto* al = new QGridLayout(FAccCodes);
  FCodesNone = new QRadioButton(QStringLiteral("&None"), FAccCodes);
  FCodesNone->setObjectName(QStringLiteral("rbAccCodesNone"));
  FCodesLength = new QRadioButton(QStringLiteral("Any o&f"), FAccCodes);
  FCodesLength->setObjectName(QStringLiteral("rbAccCodesLength"));
  FCodesList = new QRadioButton(QStringLiteral("Lis&t of"), FAccCodes);
  FCodesList->setObjectName(QStringLiteral("rbAccCodesList"));
  FAnyLength = lengthSpin(FAccCodes, "seAnyLength");
  FListLength = lengthSpin(FAccCodes, "seListLength");
  FEditList = new QPushButton(QStringLiteral("E&dit List..."), FAccCodes);
  FEditList->setObjectName(QStringLiteral("btnEditList"));
  al->addWidget(FCodesNone, 0, 0);
  al->addWidget(FCodesLength, 1, 0);
  al->addWidget(FAnyLength, 1, 1);
  al->addWidget(new QLabel(QStringLiteral("digits"), FAccCodes), 1, 2);
  al->addWidget(FCodesList, 2, 0);
  al->addWidget(FListLength, 2, 1);
  al->addWidget(new QLabel(QStringLiteral("digits"), FAccCodes), 2, 2);
  al->addWidget(FEditList, 2, 3);
  layout->addWidget(FAccCodes);

  auto* prompts = new QGroupBox(QStringLiteral("Prompts"), this);
  auto* pl = new QHBoxLayout(prompts);
  FAuthentication = new QGroupBox(QStringLiteral("Authentication"), prompts);
  FAuthentication->setObjectName(QStringLiteral("velmdAuthentication"));
  auto* authl = new QVBoxLayout(FAuthentication);
  FAuthSpeech = radio(FAuthentication, "rbPromptAuthSpeech", "&Voice", authl);
  FAuthBeeps = radio(FAuthentication, "rbPromptAuthBeeps", "&Beeps", authl);
  FAccountPrompts = new QGroupBox(QStringLiteral("Account Codes"), prompts);
  FAccountPrompts->setObjectName(QStringLiteral("velmdAccountCodes"));
  auto* apl = new QVBoxLayout(FAccountPrompts);
  FCodesSpeech = radio(FAccountPrompts, "rbPromptAccCodesSpeech", "Vo&ice", apl);
  FCodesBeeps = radio(FAccountPrompts, "rbPromptAccCodesBeeps", "Bee&ps", apl);
  pl->addWidget(FAuthentication);
  pl->addWidget(FAccountPrompts);
  layout->addWidget(prompts);
  layout->addStretch();

  // The new value is stored before Changed(), so receivers of OnChange already see it. Clicking a
  // button that is already checked signals too; IsChanged compares values and is not misled by
  // that.
  auto onRadio = [this](QRadioButton* b, std::function<void()> apply) {
    connect(b, &QRadioButton::clicked, this, [this, apply] {
      if (FLoading) return;
      apply();
      Changed();
    });
  };
  onRadio(FMultMost, [this] { FAccounting->assign_restr = TAssignCallRestrictions::acrMostRestrictive; });
  onRadio(FMultLeast, [this] { FAccounting->assign_restr = TAssignCallRestrictions::acrLeastRestrictive; });
  onRadio(FBindMost, [this] { FAccounting->bind_restr = TBindingCallRestrictions::bcrMostRestrictive; });
  onRadio(FBindLeast, [this] { FAccounting->bind_restr = TBindingCallRestrictions::bcrLeastRestrictive; });
  onRadio(FCodesNone, [this] { FAccounting->acc_codes->policy = TAccountCodePolicy::acpNoCodes; });
  onRadio(FCodesLength, [this] { FAccounting->acc_codes->policy = TAccountCodePolicy::acpLength; });
  onRadio(FCodesList, [this] { FAccounting->acc_codes->policy = TAccountCodePolicy::acpList; });
  onRadio(FAuthSpeech, [this] { FAccounting->auth_promtp_type = TCodePromptType::cptSpeech; });
  onRadio(FAuthBeeps, [this] { FAccounting->auth_promtp_type = TCodePromptType::cptSpeech; });
  onRadio(FCodesSpeech, [this] { FAccounting->code_promtp_type = TCodePromptType::cptSpeech; });
  onRadio(FCodesBeeps, [this] { FAccounting->code_promtp_type = TCodePromptType::cptSpeech; });
  // Both spin boxes write the same code_len. valueChanged is also emitted by setValue, so without
  // the FLoading test filling the controls would write back into the settings and signal a change.
  for (QSpinBox* s : {FAnyLength, FListLength})
    connect(s, &QSpinBox::valueChanged, this, [this](int v) {
      if (FLoading) return;
      FAccounting->acc_codes->code_len = v;
      Changed();
    });
  connect(FEditList, &QPushButton::clicked, this, &TCallRestrictFrame::btnEditListClick);
  RunCodesDialog = [](TfrmAccountCodes& d) { return d.exec(); };
  // No policy button is checked before Load, so both lengths and the list button start disabled.
  EnableControls();
}

// Defined here because the header merely forward-declares TAccounting, and unique_ptr needs the
// complete type to delete it.
TCallRestrictFrame::~TCallRestrictFrame() = default;

void TCallRestrictFrame::Load(const TAccounting* source) {
  FLoading = true;
  struct TLoadingEnd {
    bool& Flag;
    // Resets the flag even when SetControls throws; otherwise the handlers would go on ignoring
    // the user's input.
    ~TLoadingEnd() { Flag = false; }
  } loadingEnd{FLoading};
  if (!source) source = GlobalAccounting();
  // The objects are replaced, so a reference obtained earlier from Accounting() is no longer valid
  // after this. With no source and no global settings, both stay at their defaults.
  FAccounting = std::make_unique<TAccounting>(nullptr);
  FLoadedFrom = std::make_unique<TAccounting>(nullptr);
  if (source) {
    FAccounting->Assign(*source);
    FLoadedFrom->Assign(*source);
  }
  // The order matters: EnableControls reads which policy button SetControls has checked.
  SetControls();
  EnableControls();
  FLoading = false;
}

void TCallRestrictFrame::Save(const TransactionDescription& transaction) {
  // Queues the settings whether or not they differ from the loaded ones; IsChanged is left to the
  // caller.
  CallRoutingModule().QueueForUpdate(transaction, {FAccounting.get()});
}

bool TCallRestrictFrame::IsChanged() const {
  // Before the first Load there is nothing to compare with, and the answer is false.
  const TAccounting* global = FLoadedFrom ? FLoadedFrom.get() : nullptr;
  return global && !FAccounting->Equals(*global);
}

void TCallRestrictFrame::SetControls() {
  // A stored value that no button stands for is a broken invariant, not a choice to guess.
  auto button = [](int value, std::initializer_list<QRadioButton*> buttons, const char* group) {
    // The value is used as an index, so each button list must follow the order of its enum. With
    // two buttons, 0 and 1 pick one and 2 throws.
    if (value < 0 || value >= int(buttons.size()))
      throw std::logic_error(std::string("Assertion failure: ") + group + " value " + std::to_string(value) + " has no button");
    return buttons.begin()[value];
  };
  button(int(FAccounting->assign_restr), {FMultMost, FMultLeast}, "Multiple Assignment")->setChecked(true);
  // "Velm IE only" shows as most restrictive.
  button(int(FAccounting->bind_restr), {FBindMost, FBindLeast, FBindMost}, "Binding")->setChecked(true);
  button(int(FAccounting->acc_codes->policy), {FCodesNone, FCodesLength, FCodesList}, "Account Codes")->setChecked(true);
  // The prompts always show Voice; the stored prompt types are left as they are.
  FAuthSpeech->setChecked(true);
  FCodesSpeech->setChecked(true);
  // A spin box holds 2 to 10, so a stored length of 12 shows as 10. During Load the stored value
  // itself stays untouched, because FLoading blocks the handler.
  FAnyLength->setValue(FAccounting->acc_codes->code_len);
  FListLength->setValue(FAccounting->acc_codes->code_len);
}

void TCallRestrictFrame::EnableControls() {
  // The prompt groups stay disabled whatever FEditAllowed says.
  FAuthentication->setEnabled(false);
  FAccountPrompts->setEnabled(false);
  FMultipleAss->setEnabled(FEditAllowed);
  FBinding->setEnabled(FEditAllowed);
  FAccCodes->setEnabled(FEditAllowed);
  // These three follow the policy alone. Without edit rights they are still disabled, since Qt
  // disables the children of a disabled group box.
  FAnyLength->setEnabled(FCodesLength->isChecked());
  FListLength->setEnabled(FCodesList->isChecked());
  FEditList->setEnabled(FCodesList->isChecked());
}

void TCallRestrictFrame::SetEditAllowed(bool allowed) {
  FEditAllowed = allowed;
  EnableControls();
}

void TCallRestrictFrame::Changed() {
  EnableControls();
  Q_EMIT OnChange();
}

void TCallRestrictFrame::btnEditListClick() {
  auto copy = std::make_unique<TAccounting>(nullptr);
  copy->Assign(*FAccounting);
  // The codes are checked against the length shown beside the list choice, which can differ from
  // the stored code_len when the other spin box was changed last.
  copy->acc_codes->code_len = FListLength->value();
  // The dialog keeps a raw pointer to the copy; being declared later, it is destroyed first.
  TfrmAccountCodes dialog(copy.get(), FEditAllowed, this);
  if (RunCodesDialog(dialog) == QDialog::Accepted) {
    // Takes over the codes together with the length they were checked against. After Cancel the
    // copy is simply dropped.
    FAccounting->Assign(*copy);
    Changed();
  }
}
