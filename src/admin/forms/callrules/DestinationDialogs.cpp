#include "core/ServerRecords.h"

#include "forms/callrules/DestinationDialogs.h"

#include "core/CentralLists.h"
#include "core/MessageDlg.h"
#include "core/ResidentDevices.h"
#include "forms/callrules/CallRuleDialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace KDB_CallRouting {
void SetRuleMetaDevicesDetailedNames(std::vector<TMetaDevice>& list, std::int32_t boxId, std::int32_t dbId);
}

namespace {
QDialogButtonBox* DestButtons(QDialog* d, QPushButton** ok, const char* cancel = "&Cancel") {
  auto* box = new QDialogButtonBox(d);
  *ok = box->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
  (*ok)->setObjectName(QStringLiteral("btnOK"));
  (*ok)->setDefault(true);
  box->addButton(QLatin1String(cancel), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("btnCancel"));
  QObject::connect(box, &QDialogButtonBox::accepted, d, &QDialog::accept);
  QObject::connect(box, &QDialogButtonBox::rejected, d, &QDialog::reject);
  return box;
}
}  // namespace

// ---- phone id ----------------------------------------------------------------------------------

TfrmCallRuleDevice::TfrmCallRuleDevice(QWidget* parent) : TUTCDialog(parent) {
  setObjectName(QStringLiteral("frmCallRuleDevice"));
  setWindowTitle(QStringLiteral("Destination"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("&Phone ID:"), this));
  FCombo = new QComboBox(this);
  FCombo->setObjectName(QStringLiteral("cbPhoneID"));
  FCombo->setEditable(true);
  FCombo->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[!'()*\\-.0-9A-Za-z_~]*")), FCombo));
  QStringList ids;
  if (const TResidentDeviceList* devices = CentralLists().ResidentDevices)
    for (int i = 0; i < devices->Count(); ++i) ids << devices->Devices(i)->UniqueId();
  ids.sort();
  FCombo->addItems(ids);
  FCombo->setCurrentIndex(-1);
  layout->addWidget(FCombo);
  layout->addWidget(DestButtons(this, &FOk));
  connect(FCombo, &QComboBox::editTextChanged, this, &TfrmCallRuleDevice::UpdateOk);
  UpdateOk();
}

void TfrmCallRuleDevice::SetPhoneID(const QString& id) {
  if (FCombo->findText(id) < 0) FCombo->addItem(id);
  FCombo->setCurrentText(id);
  UpdateOk();
}

QString TfrmCallRuleDevice::PhoneID() const { return FCombo->currentText().trimmed(); }

void TfrmCallRuleDevice::UpdateOk() { FOk->setEnabled(!PhoneID().isEmpty() && IsPhoneIdText(PhoneID())); }

// ---- forward -----------------------------------------------------------------------------------

TCallRuleForwardDlg::TCallRuleForwardDlg(QWidget* parent) : TUTCDialog(parent) {
  setObjectName(QStringLiteral("CallRuleForwardDlg"));
  setWindowTitle(QStringLiteral("Forward To..."));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("&Forward To"), this));
  auto* row = new QHBoxLayout;
  FEdit = new QLineEdit(this);
  FEdit->setObjectName(QStringLiteral("edDestination"));
  FEdit->setMaxLength(256);
  auto* book = new QPushButton(QStringLiteral("..."), this);
  book->setObjectName(QStringLiteral("btAddressBook"));
  row->addWidget(FEdit, 1);
  row->addWidget(book);
  layout->addLayout(row);
  layout->addWidget(DestButtons(this, &FOk, "C&ancel"));
  connect(FEdit, &QLineEdit::textChanged, this, [this] { FOk->setEnabled(!FEdit->text().isEmpty()); });
  connect(book, &QPushButton::clicked, this, [this] {
    QString contact = FEdit->text();
    if (CallSelectContact(this, contact)) FEdit->setText(contact);
  });
  FOk->setEnabled(false);
  FEdit->setFocus();
}

void TCallRuleForwardDlg::SetDestination(const QString& d) { FEdit->setText(d); }
QString TCallRuleForwardDlg::Destination() const { return FEdit->text(); }

// ---- try destinations --------------------------------------------------------------------------

TfrmCallRuleDestination::TfrmCallRuleDestination(QWidget* parent, const DB_ID& userId, const QString& formattedContacts)
    : TUTCDialog(parent), FList(4, [&] {
        std::vector<KDB_CallRouting::TMetaDevice> m;
        KDB_CallRouting::GetMetaDevices(m);
        KDB_CallRouting::SetRuleMetaDevicesDetailedNames(m, userId.boxID, userId.dbID);
        return m;
      }()) {
  setObjectName(QStringLiteral("frmCallRuleDestination"));
  setWindowTitle(QStringLiteral("Try Destination"));
  KDB_CallRouting::GetMetaDevices(FMetaDevices);
  KDB_CallRouting::SetRuleMetaDevicesDetailedNames(FMetaDevices, userId.boxID, userId.dbID);
  auto* layout = new QVBoxLayout(this);
  for (int i = 0; i < 4; ++i) {
    auto* line = new QWidget(this);
    line->setObjectName(QStringLiteral("TCallRuleSelectDestination%1").arg(i));
    auto* l = new QHBoxLayout(line);
    l->setContentsMargins(0, 0, 0, 0);
    FStatus[size_t(i)] = new QLabel(line);
    FStatus[size_t(i)]->setObjectName(QStringLiteral("imgStatus%1").arg(i));
    FShown[size_t(i)] = new QLabel(line);
    auto* choose = new QPushButton(QStringLiteral("Select"), line);
    auto* del = new QPushButton(QStringLiteral("x"), line);
    del->setObjectName(QStringLiteral("sbDelete"));
    del->setFixedWidth(24);
    l->addWidget(FStatus[size_t(i)]);
    l->addWidget(FShown[size_t(i)], 1);
    l->addWidget(choose);
    l->addWidget(del);
    connect(del, &QPushButton::clicked, this, [this, i] { ClearLine(i); });
    connect(choose, &QPushButton::clicked, this, [this, i, choose] {
      QMenu menu(this);
      QAction* number = menu.addAction(QStringLiteral("Phone #"));
      QAction* phoneId = menu.addAction(QStringLiteral("Phone ID"));
      QMenu* meta = menu.addMenu(QStringLiteral("Predefined phone"));
      for (size_t m = 0; m < FMetaDevices.size(); ++m) meta->addAction(FMetaDevices[m].DetailedName)->setData(int(m));
      QAction* all = menu.addAction(QStringLiteral("All my phones"));
      all->setEnabled(FList.Line(i).AllMyPhonesEnabled);
      QAction* chosen = menu.exec(choose->mapToGlobal(QPoint(0, choose->height())));
      if (!chosen) return;
      if (chosen == number) {
        QString contact;
        if (CallSelectContact(this, contact)) ChoosePhoneNumber(i, contact);
      } else if (chosen == phoneId) {
        TfrmCallRuleDevice d(this);
        if (d.exec() == QDialog::Accepted) ChoosePhoneId(i, d.PhoneID());
      } else if (chosen == all) {
        ChooseAllPhones(i);
      } else {
        ChooseMetaDevice(i, chosen->data().toInt());
      }
    });
    layout->addWidget(line);
    FLines[size_t(i)] = line;
  }
  auto* bottom = new QHBoxLayout;
  auto* clear = new QPushButton(QStringLiteral("Clear All"), this);
  clear->setObjectName(QStringLiteral("stClearAll"));
  bottom->addWidget(clear);
  bottom->addStretch();
  bottom->addWidget(DestButtons(this, &FOk));
  layout->addLayout(bottom);
  connect(clear, &QPushButton::clicked, this, &TfrmCallRuleDestination::ClearAll);
  FList.SetDelimitedText(formattedContacts);
  Refresh();
}

void TfrmCallRuleDestination::Refresh() {
  for (int i = 0; i < 4; ++i) {
    const TDestinationLine& l = FList.Line(i);
    FLines[size_t(i)]->setVisible(l.Active);
    FShown[size_t(i)]->setText(l.Data.DType == chrdtUndefined ? QStringLiteral("Select") : l.Data.DisplayValue);
    FStatus[size_t(i)]->setText(l.IsDefined() ? QStringLiteral("\u2714") : QStringLiteral("\u25CB"));
  }
  FOk->setEnabled(FList.IsAnyDefinedDestination());
}

void TfrmCallRuleDestination::ChoosePhoneNumber(int line, const QString& number) {
  FList.SetDestination(line, chrdtPhoneNumber, number, number);
  Refresh();
}
void TfrmCallRuleDestination::ChooseAllPhones(int line) {
  if (!FList.Line(line).AllMyPhonesEnabled) return;
  FList.SetDestination(line, chrdtAllDevices, QStringLiteral("All my phones"), QString());
  Refresh();
}
void TfrmCallRuleDestination::ChooseMetaDevice(int line, int metaIndex) {
  if (metaIndex < 0 || metaIndex >= int(FMetaDevices.size())) return;
  const auto& m = FMetaDevices[size_t(metaIndex)];
  FList.SetDestination(line, chrdtMetaDevice, m.DetailedName, m.ID);
  Refresh();
}
void TfrmCallRuleDestination::ChoosePhoneId(int line, const QString& id) {
  FList.SetDestination(line, chrdtDeviceID, id, id);
  Refresh();
}
void TfrmCallRuleDestination::ClearLine(int line) {
  FList.SetDestination(line, chrdtUndefined, QString(), QString());
  Refresh();
}
void TfrmCallRuleDestination::ClearAll() {
  FList.ClearAll();
  Refresh();
}

void TfrmCallRuleDestination::accept() {
  if (const QString e = FList.Check(); !e.isEmpty()) {
    ShowErrorDlg(e);
    return;
  }
  Refresh();
  if (FList.IsAnyDefinedDestination()) TUTCDialog::accept();
}
