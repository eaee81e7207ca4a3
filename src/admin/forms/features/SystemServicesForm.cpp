#include "SystemServicesForm.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "common/VelmAdminStr.h"
#include "common/VelmIni.h"
#include "core/Globals.h"
#include "core/MessageDlg.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridColumns.h"
#include "kdb/modules/GlobalSettings.h"
#include "core/InternMessages.h"
#include "qtvcl/DialogRunner.h"
#include "qtvcl/MessageBus.h"

namespace systemservicesform {
constexpr int kRightSystemServices = 70;  // artSystemServices
constexpr int clmnLogin = 0;              // the "Account Name" column's tag
}  // namespace systemservicesform

// The accounts of the editable copy, a row each in list order; a row's data is its position.
class TCSTAMediator : public VelmGrid::TVedavoGridMediator {
public:
  explicit TCSTAMediator(const TCSTAAccountsEditor* editor) : FEditor(editor) {}
  int GetRootChildrenCount(VelmGrid::TVedavoGrid*) override { return FEditor->Count(); }
  void GetRootChild(VelmGrid::TVedavoGrid*, int i, VelmGrid::TVedavoGridRowInfo& info) override { info.Data = IntToRowData(i, -1); }
  QVariant GetCellValue(VelmGrid::TVedavoGrid*, int tag, VelmGrid::TRowData row, VelmGrid::TGetCellValuePurpose) override {
    if (tag != systemservicesform::clmnLogin) return QStringLiteral("Sorry, not implemented yet!");
    const KDB_Settings::TCSTAAccount* a = FEditor->Account(RowDataToInt(row, -1));
    return a ? a->name : QString();
  }

private:
  const TCSTAAccountsEditor* FEditor;
};

TfrmSystemServices::TfrmSystemServices(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TfrmSystemServices"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("System Services"));
  resize(560, 340);
  auto* tabs = new QTabWidget(this);
  auto* page = new QWidget;
  tabs->addTab(page, QStringLiteral("CSTA"));

  pvgLogins = new VelmGrid::TVedavoGrid(page);
  pvgLogins->setObjectName(QStringLiteral("pvgLogins"));
  pvgLogins->SetSelectionType(VelmGrid::TSelectionType::stOneRow);
  {
    auto* c = new VelmGrid::TVedavoGridColumn(this);
    c->SetGrid(pvgLogins);
    c->SetTag(systemservicesform::clmnLogin);
    c->SetHeaderCaption(QStringLiteral("Account Name"));
  }
  pvgLogins->SetOptionOn(VelmGrid::pvgColumnsFillClientArea, true);
  // The right button makes the row under it current before the pop-up of the grid's actions.
  pvgLogins->setContextMenuPolicy(Qt::ActionsContextMenu);

  aAdd = new QAction(QStringLiteral("&Add new account"), this);
  aAdd->setObjectName(QStringLiteral("aAdd"));
  aAdd->setShortcut(QKeySequence(Qt::Key_Insert));
  aRename = new QAction(QStringLiteral("&Rename"), this);
  aRename->setObjectName(QStringLiteral("aRename"));
  aRename->setShortcut(QKeySequence(Qt::Key_F2));
  aRemove = new QAction(QStringLiteral("&Delete"), this);
  aRemove->setObjectName(QStringLiteral("aRemove"));
  aRemove->setShortcut(QKeySequence(Qt::Key_Delete));
  for (QAction* a : {aAdd, aRename, aRemove}) {
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    pvgLogins->addAction(a);
  }

  pnlLoginInfo = new QGroupBox(page);
  pnlLoginInfo->setObjectName(QStringLiteral("pnlLoginInfo"));
  edPassword = new QLineEdit(pnlLoginInfo);
  edPassword->setEchoMode(QLineEdit::Password);
  edPassword->setMaxLength(256);
  edProfileName = new QLineEdit(pnlLoginInfo);
  edProfileName->setMaxLength(64);
  cbUnrestricted = new QCheckBox(QStringLiteral("Unrestricted access"), pnlLoginInfo);
  cbAutoRecording = new QCheckBox(QStringLiteral("Automatic call recording"), pnlLoginInfo);
  cbOnDemand = new QCheckBox(QStringLiteral("Call recording on demand"), pnlLoginInfo);
  cbOnDemand3rd = new QCheckBox(QStringLiteral("3rd party call recording on demand"), pnlLoginInfo);
  edPassword->setObjectName(QStringLiteral("edPassword"));
  edProfileName->setObjectName(QStringLiteral("edProfileName"));
  cbUnrestricted->setObjectName(QStringLiteral("cbUnrestricted"));
  cbAutoRecording->setObjectName(QStringLiteral("cbAutoRecording"));
  cbOnDemand->setObjectName(QStringLiteral("cbOnDemand"));
  cbOnDemand3rd->setObjectName(QStringLiteral("cbOnDemand3rd"));
  auto* form = new QFormLayout(pnlLoginInfo);
  form->addRow(QStringLiteral("Password:"), edPassword);
  lblProfileName = new QLabel(QStringLiteral("Call Restriction Profile Name"), pnlLoginInfo);
  lblProfileName->setBuddy(edProfileName);
  form->addRow(lblProfileName, edProfileName);
  for (QCheckBox* c : {cbUnrestricted, cbAutoRecording, cbOnDemand, cbOnDemand3rd}) form->addRow(c);
  auto* pageLayout = new QHBoxLayout(page);
  pageLayout->addWidget(pvgLogins, 1);
  pageLayout->addWidget(pnlLoginInfo, 2);

  btnApply = new QPushButton(QStringLiteral("&Apply"), this);
  btnCancel = new QPushButton(QStringLiteral("&Close"), this);
  btnCancel->setProperty("cancel", true);  // Escape presses it
  btnApply->setObjectName(QStringLiteral("btnApply"));
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnApply);
  buttons->addWidget(btnCancel);
  auto* main = new QVBoxLayout(this);
  main->addWidget(tabs, 1);
  main->addLayout(buttons);

  connect(aAdd, &QAction::triggered, this, [this] { AddExecute(); });
  connect(aRename, &QAction::triggered, this, [this] { RenameExecute(); });
  connect(aRemove, &QAction::triggered, this, [this] { RemoveExecute(); });
  pvgLogins->OnDblClickDataCell = [this](VelmGrid::TVedavoGrid*, int, VelmGrid::TRowData, int, int) { RenameExecute(); };
  pvgLogins->OnCurrentCellChanged = [this](VelmGrid::TVedavoGrid*) { UpdateAccountInfoPanel(); };
  connect(edPassword, &QLineEdit::textEdited, this, [this] { SomethingChanging(); });
  for (QCheckBox* c : {cbAutoRecording, cbOnDemand, cbOnDemand3rd})
    connect(c, &QCheckBox::clicked, this, [this] { SomethingChanging(); });
  connect(btnApply, &QPushButton::clicked, this, [this] { Apply(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { CancelClick(); });

  ReadFormPlacement(this, false);
  InitLoad();
}

TfrmSystemServices::~TfrmSystemServices() {
  SaveFormPlacement(this);
  pvgLogins->SetMediator(nullptr);  // the mediator goes before the grid
}

bool TfrmSystemServices::HasPermissions() const {
  return Globals().CurrLogUsrAdminProfile.CanModify(systemservicesform::kRightSystemServices);
}

int TfrmSystemServices::CurrentIndex() const {
  const int r = pvgLogins->DataRow();
  return r >= 0 && r < FEditor.Count() ? r : -1;
}

void TfrmSystemServices::InitLoad() {
  FEditor.Load();
  FillGrid(0);
}

void TfrmSystemServices::FillGrid(int current) {
  ++FSilent;
  if (!FMediator) {
    FMediator = std::make_unique<TCSTAMediator>(&FEditor);
    pvgLogins->SetMediator(FMediator.get());
  }
  pvgLogins->UpdateRowCount();
  pvgLogins->InvalidateGrid();  // renamed accounts keep their rows
  if (FEditor.Count() > 0) pvgLogins->SetSelectionAndCurrentCell(0, std::min(std::max(current, 0), FEditor.Count() - 1));
  --FSilent;
  UpdateAccountInfoPanel();
  EnDisableControls();
}

void TfrmSystemServices::UpdateAccountInfoPanel() {
  const int i = CurrentIndex();
  const bool on = i >= 0 && HasPermissions();
  pnlLoginInfo->setEnabled(on);
  edProfileName->setEnabled(false);
  lblProfileName->setEnabled(false);
  cbUnrestricted->setEnabled(false);
  ++FSilent;
  const KDB_Settings::TCSTAAccount* a = FEditor.Account(i);
  edPassword->setText(a ? a->password : QString());
  edProfileName->setText(a ? a->call_restriction_profile_name : QString());
  cbUnrestricted->setChecked(true);  // the accounts edited here have unrestricted access
  cbAutoRecording->setChecked(a && a->automatic_call_recording);
  cbOnDemand->setChecked(a && a->on_demand_recording);
  cbOnDemand3rd->setChecked(a && a->on_demand_3rd_party);
  --FSilent;
  EnDisableControls();
}

void TfrmSystemServices::EnDisableControls() {
  const bool allowed = HasPermissions();
  const bool selected = CurrentIndex() >= 0;
  const bool changed = FEditor.Changed();
  aAdd->setEnabled(allowed);
  aRename->setEnabled(selected && allowed);
  aRemove->setEnabled(selected && allowed);
  btnApply->setEnabled(changed && allowed);
  btnCancel->setText(changed ? QStringLiteral("&Cancel") : QStringLiteral("&Close"));
}

void TfrmSystemServices::SomethingChanging() {
  if (FSilent > 0) return;
  FEditor.SetDetails(CurrentIndex(), edPassword->text(), edProfileName->text(), cbUnrestricted->isChecked(),
                     cbAutoRecording->isChecked(), cbOnDemand->isChecked(), cbOnDemand3rd->isChecked());
  EnDisableControls();
}

QString TfrmSystemServices::RequestAccountName(const QString& proposed) {
  QString value = proposed;
  for (;;) {
    QDialog d(this);
    d.setObjectName(QStringLiteral("dlgAccountName"));
    d.setWindowTitle(QStringLiteral("CSTA Settings"));
    auto* edit = new QLineEdit(value, &d);
    edit->setObjectName(QStringLiteral("edAccountName"));
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    auto* l = new QVBoxLayout(&d);
    l->addWidget(new QLabel(QStringLiteral("Account Name"), &d));
    l->addWidget(edit);
    l->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    if (qtvcl::DialogRunner::ExecModal(&d) != QDialog::Accepted) return QString();
    value = edit->text().left(kCSTANameLen);
    const QString error = FEditor.NameError(value);
    if (error.isEmpty()) return value;
    VelmMessageDlg(this, windowTitle(), error, mtWarning, mbOK, 0);
  }
}

void TfrmSystemServices::AddExecute() {
  if (!HasPermissions()) return;
  if (const QString e = FEditor.AddError(); !e.isEmpty()) {
    VelmMessageDlg(this, windowTitle(), e, mtWarning, mbOK, 0);
    return;
  }
  const QString name = RequestAccountName(QString());
  if (name.isEmpty()) return;
  const int i = FEditor.Add(name);
  if (i >= 0) FillGrid(i);
}

void TfrmSystemServices::RenameExecute() {
  const int i = CurrentIndex();
  if (i < 0 || !HasPermissions()) return;
  const QString name = RequestAccountName(FEditor.Account(i)->name);
  if (!name.isEmpty() && FEditor.Rename(i, name)) FillGrid(i);
}

void TfrmSystemServices::RemoveExecute() {
  const int i = CurrentIndex();
  if (i < 0 || !HasPermissions()) return;
  FEditor.Remove(i);
  FillGrid(i);
}

bool TfrmSystemServices::Apply() {
  if (!HasPermissions() || !FEditor.Changed()) return false;
  const bool ok = FEditor.Apply();
  if (ok) FillGrid(CurrentIndex());
  EnDisableControls();
  return ok;
}

void TfrmSystemServices::CancelClick() {
  if (!FEditor.Changed()) {
    close();
    return;
  }
  if (VelmMessageDlg(this, windowTitle(), QStringLiteral("The changes you made will be lost.\r\nContinue?"), mtConfirmation,
                     mbOK | mbCancel, 0) == mrOk)
    InitLoad();
}

bool TfrmSystemServices::event(QEvent* e) {
  if (e->type() == qtvcl::BusMessageEvent::EventType() &&
      static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg == VELM_ADMIN_RELOGIN) {
    EnDisableControls();  // the new login's rights
    return true;
  }
  return QWidget::event(e);
}

void TfrmSystemServices::closeEvent(QCloseEvent* e) {
  if (FEditor.Changed() && !DiscardConfirmed()) {
    e->ignore();
    return;
  }
  e->accept();
}
