/*
 * Builds three dialogs for picking where a call goes: one asks for a phone ID, one for a forward
 * address, and one edits four destination lines. In the last one a line never changes its own
 * state: a click or keystroke goes through Choose to OnChosen, the dialog writes it to FList, and
 * Refresh draws the lines again from FList. FList is thus the single source of what is shown and
 * of whether OK is enabled. The phone ID dialog also serves the lines as their lookup for devices
 * not in the owner's menu.
 */
#include "core/ServerRecords.h"

#include "forms/callrules/DestinationDialogs.h"

#include "core/CentralLists.h"
#include "core/MessageDlg.h"
#include "core/ResidentDevices.h"
#include "forms/callrules/CallRuleDialogs.h"
#include "forms/callrules/UserLookupForm.h"
#include "core/DllErrors.h"
#include "core/VelmExceptions.h"
#include "core/UserDevAssocs.h"
#include "qtvcl/DialogRunner.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>
#include <QCursor>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace KDB_CallRouting {
// Declared by hand here, so the signature must stay equal to that of the definition or the program
// no longer links.
void SetRuleMetaDevicesDetailedNames(std::vector<TMetaDevice>& list, std::int32_t boxId, std::int32_t dbId);
}

namespace {
// Makes the OK and Cancel pair and hands the OK button back through ok, so that the caller can
// enable and disable it. The caller must do this before any slot that uses the pointer can run.
QDialogButtonBox* DestButtons(QDialog* d, QPushButton** ok, const char* cancel = "&Cancel") {
  auto* box = new QDialogButtonBox(d);
  *ok = box->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
  (*ok)->setObjectName(QStringLiteral("btnOK"));
  (*ok)->setDefault(true);
  box->addButton(QLatin1String(cancel), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("btnCancel"));
  // QDialog::accept is virtual, so a dialog that overrides it, as TfrmCallRuleDestination does,
  // gets its own checks run when OK is clicked.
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
  // The validator limits typing to these characters: "10.0-A" can be typed, "10/A" cannot. It
  // accepts an empty text and does not hold back text set from code, so UpdateOk tests both again.
  FCombo->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[!'()*\\-.0-9A-Za-z_~]*")), FCombo));
  QStringList ids;
  if (TResidentDeviceList* devices = CentralLists().ResidentDevices) {
    // Nothing read yet: the system's phones are read first.
    if (devices->Count() == 0) try {
        devices->Velm_GetResidentDeviceList();
      } catch (const EVelmDllException& e) {
        // A failed read is reported but does not stop the dialog: the combo box then offers what
        // the list holds, and an ID can still be typed.
        ShowDLLException(e);
      }
    for (int i = 0; i < devices->Count(); ++i) ids << devices->Devices(i)->UniqueId();
  }
  ids.sort();
  FCombo->addItems(ids);
  // A combo box selects its first item when items are added to an empty one. Resetting the index
  // leaves the field blank, so no phone is preselected.
  FCombo->setCurrentIndex(-1);
  layout->addWidget(FCombo);
  layout->addWidget(DestButtons(this, &FOk));
  // Connected only after DestButtons has set FOk, which the slot uses. The filling above therefore
  // triggers no update, and the call below sets the first state of OK.
  connect(FCombo, &QComboBox::editTextChanged, this, &TfrmCallRuleDevice::UpdateOk);
  UpdateOk();
}

// An ID missing from the resident devices is added to the drop-down list, so an existing choice
// can still be shown and picked again.
void TfrmCallRuleDevice::SetPhoneID(const QString& id) {
  if (FCombo->findText(id) < 0) FCombo->addItem(id);
  FCombo->setCurrentText(id);
  UpdateOk();
}

// Surrounding spaces are cut here, so UpdateOk judges exactly the text that a caller receives.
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
  // The limit also applies to SetDestination: QLineEdit cuts a longer text to its first 256
  // characters.
  FEdit->setMaxLength(256);
  auto* book = new QPushButton(QStringLiteral("..."), this);
  book->setObjectName(QStringLiteral("btAddressBook"));
  row->addWidget(FEdit, 1);
  row->addWidget(book);
  layout->addLayout(row);
  layout->addWidget(DestButtons(this, &FOk, "C&ancel"));
  // textChanged also fires for text set from code, so SetDestination and the address book button
  // update OK without further calls.
  connect(FEdit, &QLineEdit::textChanged, this, [this] { FOk->setEnabled(!FEdit->text().isEmpty()); });
  connect(book, &QPushButton::clicked, this, [this] {
    // The current text goes in as the starting contact. The field is overwritten only when the
    // selection reports success, so cancelling keeps what was typed.
    QString contact = FEdit->text();
    if (CallSelectContact(this, contact)) FEdit->setText(contact);
  });
  // The field starts empty and no textChanged has fired yet, so OK must be disabled by hand.
  FOk->setEnabled(false);
  FEdit->setFocus();
}

void TCallRuleForwardDlg::SetDestination(const QString& d) { FEdit->setText(d); }
QString TCallRuleForwardDlg::Destination() const { return FEdit->text(); }

// ---- try destinations --------------------------------------------------------------------------

TClickLabel::TClickLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setCursor(Qt::PointingHandCursor);
  QFont f = font();
  f.setUnderline(true);
  setFont(f);
}

// Acts like a button: the click counts on release of the left button, and only while the pointer
// is still inside the label. Pressing and then dragging off the label cancels it.
void TClickLabel::mouseReleaseEvent(QMouseEvent* e) {
  QLabel::mouseReleaseEvent(e);
  if (e->button() == Qt::LeftButton && isEnabled() && rect().contains(e->position().toPoint())) emit clicked();
}

// ---- one destination line ----------------------------------------------------------------------

TCallRuleSelectDestination::TCallRuleSelectDestination(QWidget* parent, const DB_ID& userId,
                                                       const std::vector<KDB_CallRouting::TMetaDevice>& metaDevices)
    : QWidget(parent), FMetaDevices(metaDevices) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // Makes one panel per destination type. The tag holds the type's numeric value, and Show finds
  // the panel to display by comparing it; a new type needs a panel with its own tag here.
  auto panel = [this, layout](const char* name, int tag) {
    auto* p = new QWidget(this);
    p->setObjectName(QLatin1String(name));
    p->setProperty("tag", tag);
    auto* l = new QHBoxLayout(p);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(10);
    layout->addWidget(p, 1);
    return p;
  };
  auto label = [](QWidget* p, const char* name, const QString& text) {
    auto* t = new TClickLabel(text, p);
    t->setObjectName(QLatin1String(name));
    p->layout()->addWidget(t);
    return t;
  };
  // Tag 0 makes this the panel for a line whose type has the value 0; it offers the links from
  // which a type is chosen.
  pnlEmpty = panel("pnlEmpty", 0);
  pnlEmpty->layout()->addWidget(new QLabel(QStringLiteral("Select"), pnlEmpty));
  stSelectPhoneNumber = label(pnlEmpty, "stSelectPhoneNumber", QStringLiteral("Phone #"));
  stSelectPhoneID = label(pnlEmpty, "stSelectPhoneID", QStringLiteral("Phone ID"));
  stSelectMetaDevice = label(pnlEmpty, "stSelectMetaDevice", QStringLiteral("Predefined phone"));
  stSelectAllPhones = label(pnlEmpty, "stSelectAllPhones", QStringLiteral("All my phones"));
  pnlPhoneNumber = panel("pnlPhoneNumber", chrdtPhoneNumber);
  edPhoneNumber = new QLineEdit(pnlPhoneNumber);
  edPhoneNumber->setObjectName(QStringLiteral("edPhoneNumber"));
  btnPhoneNumber = new QToolButton(pnlPhoneNumber);
  btnPhoneNumber->setObjectName(QStringLiteral("btnPhoneNumber"));
  btnPhoneNumber->setText(QStringLiteral("..."));
  pnlPhoneNumber->layout()->addWidget(edPhoneNumber);
  pnlPhoneNumber->layout()->addWidget(btnPhoneNumber);
  pnlPhoneID = panel("pnlPhoneID", chrdtDeviceID);
  stPhoneID = label(pnlPhoneID, "stPhoneID", QString());
  pnlMetaDevices = panel("pnlMetaDevices", chrdtMetaDevice);
  stMetaDevice = label(pnlMetaDevices, "stMetaDevice", QString());
  pnlAllPhones = panel("pnlAllPhones", chrdtAllDevices);
  stAllPhones = new QLabel(QStringLiteral("All my phones"), pnlAllPhones);
  stAllPhones->setObjectName(QStringLiteral("stAllPhones"));
  pnlAllPhones->layout()->addWidget(stAllPhones);
  sbDelete = new QToolButton(this);
  sbDelete->setObjectName(QStringLiteral("sbDelete"));
  sbDelete->setText(QStringLiteral("x"));
  sbDelete->setAutoRaise(true);
  // The stretch keeps the controls at the left. It must stay the last item of each panel, because
  // Show inserts the delete button just before the last item.
  for (QWidget* p : {pnlEmpty, pnlPhoneNumber, pnlPhoneID, pnlMetaDevices, pnlAllPhones})
    static_cast<QHBoxLayout*>(p->layout())->addStretch(1);

  // A negative dbID means there is no user whose devices could be listed. FOwnerDevices then stays
  // empty and SelectPhoneId goes straight to the lookup dialog.
  if (userId.dbID >= 0) FillOwnerDevices(userId);
  pmSelectDevice = new QMenu(this);
  pmSelectDevice->setObjectName(QStringLiteral("pmSelectDevice"));
  // Each action carries its index in FOwnerDevices, and "Other..." carries -1. With two devices
  // the values are 0, 1 and -1, which SelectPhoneId tells apart by sign.
  for (int i = 0; i < FOwnerDevices.size(); ++i) pmSelectDevice->addAction(FOwnerDevices[i])->setData(i);
  pmSelectDevice->addSeparator();
  pmSelectDevice->addAction(QStringLiteral("Other..."))->setData(-1);
  pmSelectMetaDevice = new QMenu(this);
  pmSelectMetaDevice->setObjectName(QStringLiteral("pmSelectMetaDevice"));
  for (size_t i = 0; i < FMetaDevices.size(); ++i) pmSelectMetaDevice->addAction(FMetaDevices[i].DetailedName)->setData(int(i));

  connect(stSelectPhoneNumber, &TClickLabel::clicked, this, [this] {
    // Choosing an empty number first makes the dialog show the number panel. Focus is set
    // afterwards, when the edit field is visible.
    Choose(chrdtPhoneNumber, QString(), QString());
    edPhoneNumber->setFocus();
  });
  connect(stSelectPhoneID, &TClickLabel::clicked, this, &TCallRuleSelectDestination::SelectPhoneId);
  connect(stPhoneID, &TClickLabel::clicked, this, &TCallRuleSelectDestination::SelectPhoneId);
  // Shared by the link on the empty panel and by the name of an already chosen device, so clicking
  // the name replaces the choice. Closing the menu without a pick returns null and changes
  // nothing.
  auto meta = [this] {
    QAction* a = pmSelectMetaDevice->exec(QCursor::pos());
    if (!a) return;
    const int at = a->data().toInt();
    if (at >= 0 && at < int(FMetaDevices.size()))
      Choose(chrdtMetaDevice, FMetaDevices[size_t(at)].DetailedName, FMetaDevices[size_t(at)].ID);
  };
  connect(stSelectMetaDevice, &TClickLabel::clicked, this, meta);
  connect(stMetaDevice, &TClickLabel::clicked, this, meta);
  connect(stSelectAllPhones, &TClickLabel::clicked, this,
          [this] { Choose(chrdtAllDevices, QStringLiteral("All my phones"), QString()); });
  connect(sbDelete, &QToolButton::clicked, this, [this] { Choose(chrdtUndefined, QString(), QString()); });
  // textEdited fires for user input only, not for setText. Show can therefore write to the field
  // without reporting a new choice and starting a loop.
  connect(edPhoneNumber, &QLineEdit::textEdited, this,
          [this](const QString& text) { Choose(chrdtPhoneNumber, text, text); });
  connect(btnPhoneNumber, &QToolButton::clicked, this, [this] {
    DB_ID user{0, -1};
    QString name, contact = edPhoneNumber->text();
    // The field's text is the starting contact, and only the returned contact is used, as both
    // display text and value.
    if (SelectContact(this, uslSingleSelect | uslContacts | usShowCallGroups,
                      {QStringLiteral("Business"), QStringLiteral("Mobile"), QStringLiteral("Home")}, user, name, contact))
      Choose(chrdtPhoneNumber, contact, contact);
  });
}

// Collects the unique IDs of the user's devices for the menu. Either central list is read from the
// server only while it is empty.
void TCallRuleSelectDestination::FillOwnerDevices(const DB_ID& userId) {
  TCentralLists& g = CentralLists();
  try {
    if (g.UserDevAssocs && g.UserDevAssocs->Count() == 0) g.UserDevAssocs->Velm_GetUserDevAssList();
    if (g.ResidentDevices && g.ResidentDevices->Count() == 0) g.ResidentDevices->Velm_GetResidentDeviceList();
  } catch (const EVelmDllException& e) {
    // Both reads share one try block, so a failure of the first skips the second. After the
    // message, the code goes on with whatever the lists hold.
    ShowDLLException(e);
  }
  if (!g.UserDevAssocs || !g.ResidentDevices) return;
  // An associated device that is not in the resident list has no unique ID to show and is left
  // out: three associations with one unknown device give two menu entries.
  for (const DB_ID& id : g.UserDevAssocs->GetDevIdsByUserID(userId))
    if (const TResidentDevice* d = g.ResidentDevices->DevicesById(id)) FOwnerDevices << d->UniqueId();
}

// With known owner devices a menu opens first; without any, the menu would hold just "Other...",
// so the lookup dialog opens at once.
void TCallRuleSelectDestination::SelectPhoneId() {
  if (FOwnerDevices.isEmpty()) {
    CallDeviceLookup();
    return;
  }
  QAction* a = pmSelectDevice->exec(QCursor::pos());
  if (!a) return;
  const int at = a->data().toInt();
  if (at < 0) {
    CallDeviceLookup();
    return;
  }
  // A device that left the resident list meanwhile is not taken.
  const QString id = FOwnerDevices.value(at);
  const TResidentDeviceList* devices = CentralLists().ResidentDevices;
  if (devices && devices->GetDeviceIndexByUniqueId(id) >= 0) Choose(chrdtDeviceID, id, id);
}

void TCallRuleSelectDestination::CallDeviceLookup() {
  TfrmCallRuleDevice d(this);
  // Only a line that already holds a device ID prefills the dialog; a phone number or another
  // value would not be a phone ID.
  if (FData.DType == chrdtDeviceID) d.SetPhoneID(FData.Value);
  if (qtvcl::DialogRunner::ExecModal(&d) != QDialog::Accepted) return;
  // No further test is needed, since OK in that dialog is enabled only for a non-empty,
  // well-formed ID.
  const QString id = d.PhoneID();
  Choose(chrdtDeviceID, id, id);
}

// Passes the choice on without touching FData or the panels. These change when the owner of the
// line calls Show, so without a handler a choice has no effect.
void TCallRuleSelectDestination::Choose(TCHRDestinationType type, const QString& display, const QString& value) {
  if (OnChosen) OnChosen(type, display, value);
}

// Takes over the line's data and displays the one panel whose tag equals its type. FData is kept
// because CallDeviceLookup needs the current value.
void TCallRuleSelectDestination::Show(const TDestinationLine& line) {
  FData = line.Data;
  const int type = int(FData.DType);
  for (QWidget* p : {pnlEmpty, pnlPhoneNumber, pnlPhoneID, pnlMetaDevices, pnlAllPhones}) {
    const bool shown = p->property("tag").toInt() == type;
    p->setVisible(shown);
    // The delete button moves into the shown panel, after its last control (before the stretch).
    if (shown && p != pnlEmpty && sbDelete->parentWidget() != p) {
      // One delete button serves all panels. In the number panel the items are field, button and
      // stretch, so count is 3 and the button goes in at index 2. The parent check above prevents
      // a second insertion on later refreshes.
      auto* l = static_cast<QHBoxLayout*>(p->layout());
      l->insertWidget(l->count() - 1, sbDelete);
    }
  }
  // Must come after the move, as giving a widget a new parent can hide it.
  sbDelete->setVisible(FData.DType != chrdtUndefined);
  stSelectAllPhones->setEnabled(line.AllMyPhonesEnabled);
  switch (FData.DType) {
    case chrdtPhoneNumber:
      // Show also runs after every keystroke in this field. Setting an equal text again would move
      // the cursor to the end while the user edits in the middle.
      if (edPhoneNumber->text() != FData.DisplayValue) edPhoneNumber->setText(FData.DisplayValue);
      break;
    case chrdtDeviceID: stPhoneID->setText(FData.DisplayValue); break;
    case chrdtMetaDevice: stMetaDevice->setText(FData.DisplayValue); break;
    default: break;
  }
}

// ---- try destinations --------------------------------------------------------------------------

TfrmCallRuleDestination::TfrmCallRuleDestination(QWidget* parent, const DB_ID& userId, const QString& formattedContacts)
    : TUTCDialog(parent), FList(4, [&] {
        // FList is built in the initializer list, before the constructor body fills FMetaDevices,
        // so it gets its own list of named devices here.
        std::vector<KDB_CallRouting::TMetaDevice> m;
        KDB_CallRouting::GetMetaDevices(m);
        KDB_CallRouting::SetRuleMetaDevicesDetailedNames(m, userId.boxID, userId.dbID);
        return m;
      }()) {
  setObjectName(QStringLiteral("frmCallRuleDestination"));
  setWindowTitle(QStringLiteral("Try Destination"));
  // Must be filled before the loop below, because each line builds its menu of predefined phones
  // from it in its constructor.
  KDB_CallRouting::GetMetaDevices(FMetaDevices);
  KDB_CallRouting::SetRuleMetaDevicesDetailedNames(FMetaDevices, userId.boxID, userId.dbID);
  auto* layout = new QVBoxLayout(this);
  auto* pnlClient = new QWidget(this);
  pnlClient->setObjectName(QStringLiteral("pnlClient"));
  auto* lines = new QVBoxLayout(pnlClient);
  lines->setContentsMargins(16, 0, 0, 0);
  for (int i = 0; i < 4; ++i) {
    auto* row = new QHBoxLayout;
    FStatus[size_t(i)] = new QLabel(pnlClient);
    FStatus[size_t(i)]->setObjectName(QStringLiteral("imgStatus%1").arg(i));
    auto* line = new TCallRuleSelectDestination(pnlClient, userId, FMetaDevices);
    line->setObjectName(QStringLiteral("TCallRuleSelectDestination%1").arg(i));
    // The index is captured by value, so each line writes to its own slot in FList. The refresh
    // covers all four lines, as one choice can change the state of others.
    line->OnChosen = [this, i](TCHRDestinationType type, const QString& display, const QString& value) {
      FList.SetDestination(i, type, display, value);
      Refresh();
    };
    row->addWidget(FStatus[size_t(i)]);
    row->addWidget(line, 1);
    lines->addLayout(row);
    FLines[size_t(i)] = line;
  }
  layout->addWidget(pnlClient);
  // The bottom panel: "Clear All" at its left, OK and Cancel at its right.
  auto* pnlBottom = new QWidget(this);
  pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
  pnlBottom->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);  // the lines take the spare height
  auto* bottom = new QHBoxLayout(pnlBottom);
  bottom->setContentsMargins(0, 0, 0, 0);
  auto* clear = new TClickLabel(QStringLiteral("Clear All"), pnlBottom);
  clear->setObjectName(QStringLiteral("stClearAll"));
  bottom->addWidget(clear, 0, Qt::AlignLeft | Qt::AlignVCenter);
  bottom->addStretch(1);
  bottom->addWidget(DestButtons(this, &FOk));
  layout->addWidget(pnlBottom);
  connect(clear, &TClickLabel::clicked, this, &TfrmCallRuleDestination::ClearAll);
  // Loaded last, once the lines and the OK button exist, since Refresh uses both.
  FList.SetDelimitedText(formattedContacts);
  Refresh();
}

// Brings the window in step with FList, and must follow every change to it. Inactive lines are
// hidden along with their status mark but still receive their data, so they are current when they
// appear.
void TfrmCallRuleDestination::Refresh() {
  for (int i = 0; i < 4; ++i) {
    const TDestinationLine& l = FList.Line(i);
    FLines[size_t(i)]->setVisible(l.Active);
    FStatus[size_t(i)]->setVisible(l.Active);
    FLines[size_t(i)]->Show(l);
    FStatus[size_t(i)]->setText(l.IsDefined() ? QStringLiteral("\u2714") : QStringLiteral("\u25CB"));
  }
  FOk->setEnabled(FList.IsAnyDefinedDestination());
}

void TfrmCallRuleDestination::ClearAll() {
  FList.ClearAll();
  Refresh();
}

// A message from Check keeps the dialog open with the entries intact. The last test repeats the
// condition of the OK button, because accept can also be called without a click on it.
void TfrmCallRuleDestination::accept() {
  if (const QString e = FList.Check(); !e.isEmpty()) {
    ShowErrorDlg(e);
    return;
  }
  Refresh();
  if (FList.IsAnyDefinedDestination()) TUTCDialog::accept();
}
