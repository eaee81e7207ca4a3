/*
 * Builds the editing page for one phone and the dialog that shows its configuration files as XML.
 * Edits go straight into the device proxy and its lines, and the page is then marked as modified.
 * The registration number chosen in the combo box decides which line the fields show and change.
 * Filling a control from code can raise the same signals as a user's edit, so the page uses silent
 * mode and the dialog uses FFilling to tell the two apart. The controls are set up once, whereas
 * InitControls runs again whenever another profile is chosen.
 */
#include "PolycomFrames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "DPUtils.h"
#include "plugins/sdk/DLLStr.h"
#include "qtvcl/CodePage1252.h"
#include "qtvcl/DialogRunner.h"

namespace polycom_frames {

// Pads every byte to two digits, so bytes 0, 4, 242, 161, 178 and 195 give "00-04-F2-A1-B2-C3".
// MacText relies on this to get exactly twelve digits.
QString MacWithDashes(const TdpMACAddress& m) {
  QStringList parts;
  for (std::uint8_t b : m.mac) parts << QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
  return parts.join(QLatin1Char('-'));
}

// A MAC text is valid when every character is a dash or a hexadecimal digit, twelve digits in all.
bool ParseMac(const QString& text, TdpMACAddress& out) {
  QString digits;
  for (QChar c : text) {
    if (c == QLatin1Char('-')) continue;
    // A character outside Latin-1 becomes 0 here and is refused. The cast matters because isxdigit
    // is undefined for negative values.
    if (!std::isxdigit(static_cast<unsigned char>(c.toLatin1()))) return false;
    digits += c;
  }
  // A half typed address has fewer digits and ends here with `out` untouched.
  if (digits.size() != 12) return false;
  const QByteArray bytes = QByteArray::fromHex(digits.toLatin1());
  std::memcpy(out.mac, bytes.constData(), 6);
  return true;
}

// The limit counts UTF-8 bytes, not characters, so the text is measured again after every
// character dropped. With a limit of 255, two hundred "é" (400 bytes) shrink to 127 characters, or
// 254 bytes.
QString Utf8Cut(const QString& text, int bytes) {
  QString out = text;
  while (out.toUtf8().size() > bytes) out.chop(1);
  return out;
}

QPixmap ChainPicture() {
  QPixmap pm(14, 28);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(90, 90, 90), 2));
  p.drawRoundedRect(QRectF(3, 2, 8, 12), 3, 3);
  p.drawRoundedRect(QRectF(3, 14, 8, 12), 3, 3);
  return pm;
}

}  // namespace polycom_frames

using polycom_frames::MacWithDashes;

// ---- the XML dialog ----

TdlgEditXMLDevice::TdlgEditXMLDevice(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("dlgEditXMLDevice"));
  setWindowTitle(QStringLiteral("Edit as XML"));
  auto* layout = new QVBoxLayout(this);
  lbFiles = new QListWidget(this);
  lbFiles->setObjectName(QStringLiteral("lbFiles"));
  lbFiles->setMaximumHeight(70);
  mXml = new QPlainTextEdit(this);
  mXml->setObjectName(QStringLiteral("mXml"));
  mXml->setLineWrapMode(QPlainTextEdit::NoWrap);
  auto* buttons = new QHBoxLayout;
  btnOK = new QPushButton(QStringLiteral("&OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  layout->addWidget(lbFiles);
  layout->addWidget(mXml, 1);
  layout->addLayout(buttons);
  connect(btnOK, &QPushButton::clicked, this, &TdlgEditXMLDevice::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(lbFiles, &QListWidget::currentRowChanged, this, [this] { ShowFile(); });
  // Setting the text from ShowFile raises this signal too. Without the FFilling test, merely
  // looking at a blank custom file would write the placeholder block into it.
  connect(mXml, &QPlainTextEdit::textChanged, this, [this] {
    TPolycomFile* f = CurrentFile();
    if (FFilling || FReadOnly || !f || f->Auto) return;
    f->Body = mXml->toPlainText();
  });
  resize(560, 420);
}

// Keeps the caller's pointer, so the collection must outlive the dialog. Typing changes that
// collection at once, even if the dialog is cancelled later; it is up to the caller to use the
// result only after acceptance.
void TdlgEditXMLDevice::SetConfigFiles(TPolycomFileCollection* files) {
  FConfigFiles = files;
  FFilling = true;
  lbFiles->clear();
  for (int i = 0; files && i < files->Count(); ++i)
    lbFiles->addItem(files->Items(i).Name + QStringLiteral(".cfg - ") +
                     (files->Items(i).Auto ? QStringLiteral("auto") : QStringLiteral("custom")));
  FFilling = false;
  // Selects the second file when there are two or more, the single file when there is one, and
  // nothing (-1) for an empty list.
  lbFiles->setCurrentRow(lbFiles->count() >= 2 ? 1 : lbFiles->count() - 1);
  // Called directly because no signal arrives when the selected row does not change, as with an
  // empty list.
  ShowFile();
}

void TdlgEditXMLDevice::SetReadOnly(bool v) {
  FReadOnly = v;
  // With OK disabled a read-only dialog can be left but not accepted.
  btnOK->setEnabled(!v);
  ShowFile();
}

// Null when no collection is set or no row is selected; rows and files share their index.
TPolycomFile* TdlgEditXMLDevice::CurrentFile() const {
  const int row = lbFiles->currentRow();
  return FConfigFiles && row >= 0 && row < FConfigFiles->Count() ? &FConfigFiles->Items(row) : nullptr;
}

void TdlgEditXMLDevice::ShowFile() {
  TPolycomFile* f = CurrentFile();
  FFilling = true;
  QString text;
  // A blank custom file is displayed as an empty block to type into, but its stored body remains
  // blank until the user edits it.
  if (f) text = !f->Auto && f->Body.trimmed().isEmpty() ? PolycomEmptyCustomBlock(f->Name) : f->Body;
  mXml->setPlainText(text);
  const bool ro = FReadOnly || !f || f->Auto;
  mXml->setReadOnly(ro);
  QPalette pal = mXml->palette();
  pal.setColor(QPalette::Base, ro ? QColor(240, 240, 240) : palette().color(QPalette::Base));
  mXml->setPalette(pal);
  FFilling = false;
}

void TdlgEditXMLDevice::accept() {
  // Checks the stored body and not the editor's text, since the editor may be showing the
  // generated file at this moment.
  TPolycomFile* custom = FConfigFiles ? FConfigFiles->GetFirstCustom() : nullptr;
  if (custom && !TPolycomXml::VerifyXml(custom->Body)) {
    qtvcl::DialogRunner::MessageBox(this, QMessageBox::Critical, windowTitle(), QStringLiteral("XML is invalid"), QMessageBox::Ok);
    return;
  }
  QDialog::accept();
}

// ---- the device frame ----

TPolycomDeviceFrame::TPolycomDeviceFrame(QWidget* owner, IPluginFrameContainer* container, IDevicePluginModule* module)
    : TPluginDeviceFrame(owner, container, module) {
  // Sets the object name and returns the widget with its own type, so creating and assigning fit
  // in one expression.
  auto make = [](auto* w, const char* name) {
    w->setObjectName(QLatin1String(name));
    return w;
  };
  auto* grid = new QGridLayout(this);
  cbProfile = make(new QComboBox(this), "cbProfile");
  cbLocation = make(new QComboBox(this), "cbLocation");
  edMAC = make(new QLineEdit(this), "edMAC");
  // The mask accepts hexadecimal digits, turns them to upper case and supplies the dashes, which
  // matches what MacWithDashes produces.
  edMAC->setInputMask(QStringLiteral(">HH-HH-HH-HH-HH-HH;_"));
  cbRegNumber = make(new QComboBox(this), "cbRegNumber");
  stDeviceId = make(new QLabel(QStringLiteral("&Device ID"), this), "stDeviceId");
  edDeviceId = make(new QLineEdit(this), "edDeviceId");
  stDeviceId->setBuddy(edDeviceId);
  stStartNumber = make(new QLabel(QStringLiteral("Start &Number"), this), "stStartNumber");
  seStartNumber = make(new QSpinBox(this), "seStartNumber");
  seStartNumber->setRange(1, 999999);
  stStartNumber->setBuddy(seStartNumber);
  stLineLabel = make(new QLabel(QStringLiteral("Line label"), this), "stLineLabel");
  edLineLabel = make(new QLineEdit(this), "edLineLabel");
  stAuthUser = make(new QLabel(QStringLiteral("SIP Auth. User Name"), this), "stAuthUser");
  edAuthUser = make(new QLineEdit(this), "edAuthUser");
  stPassword = make(new QLabel(QStringLiteral("SIP Proxy Pass&word"), this), "stPassword");
  edPassword = make(new QLineEdit(this), "edPassword");
  edPassword->setEchoMode(QLineEdit::Password);
  stPassword->setBuddy(edPassword);
  seLineKeys = make(new QSpinBox(this), "seLineKeys");
  // A provisional upper limit; InitControls replaces it with the one the profile allows.
  seLineKeys->setRange(1, 999999);
  chbUseMAC = make(new QCheckBox(QStringLiteral("&Use MAC Address as Device ID"), this), "chbUseMAC");
  btnAdvanced = make(new QPushButton(QStringLiteral("Advanced Options..."), this), "btnAdvanced");
  imgChain = make(new QLabel(this), "imgChain");
  imgChain->setPixmap(polycom_frames::ChainPicture());
  shpTop = make(new QFrame(this), "shpTop");
  shpBottom = make(new QFrame(this), "shpBottom");
  for (QFrame* s : {shpTop, shpBottom}) {
    s->setFrameShape(QFrame::HLine);
    s->setFixedWidth(8);
  }
  auto* linesLabel = new QLabel(QStringLiteral("Number of L&ines"), this);
  linesLabel->setBuddy(seLineKeys);
  int row = 0;
  // Places a label and a field on the next free row. The counter it advances is also used for
  // placing the chain, so the order of these calls matters.
  auto add = [&](QWidget* label, QWidget* field) {
    grid->addWidget(label, row, 0);
    grid->addWidget(field, row, 1);
    ++row;
  };
  add(new QLabel(QStringLiteral("Profile"), this), cbProfile);
  add(new QLabel(QStringLiteral("Default Location"), this), cbLocation);
  add(new QLabel(QStringLiteral("MAC Address"), this), edMAC);
  // The chain joins the MAC and device id rows while the one follows the other.
  const int macRow = row - 1;
  add(new QLabel(QStringLiteral("Registration number"), this), cbRegNumber);
  add(stDeviceId, edDeviceId);
  grid->addWidget(shpTop, macRow, 2, Qt::AlignVCenter);
  grid->addWidget(shpBottom, row - 1, 2, Qt::AlignVCenter);
  // Has to run right after the device ID row is added. The MAC is on row 2 and the device ID on
  // row 4, so `row` is 5 and the picture spans 5 - 2 = 3 rows.
  grid->addWidget(imgChain, macRow, 3, row - macRow, 1, Qt::AlignCenter);
  add(stStartNumber, seStartNumber);
  add(stLineLabel, edLineLabel);
  add(stAuthUser, edAuthUser);
  add(stPassword, edPassword);
  add(linesLabel, seLineKeys);
  grid->addWidget(chbUseMAC, row++, 1);
  grid->addWidget(btnAdvanced, row++, 1, Qt::AlignLeft);
  grid->setRowStretch(row, 1);
  grid->setColumnStretch(1, 1);
}

const TDeviceProxyClass* TPolycomDeviceFrame::GetDeviceProxyClass() const {
  auto* m = dynamic_cast<TDevicePluginModule*>(Module());
  return m ? m->DeviceClass() : nullptr;
}

// No proxy gives null, but a proxy of another class is a programming error and throws.
TPolycomDeviceProxy* TPolycomDeviceFrame::PolyDeviceProxy() const {
  auto* p = dynamic_cast<TPolycomDeviceProxy*>(PluginObjectProxy());
  if (PluginObjectProxy() && !p) throw std::logic_error("Assertion failure: device proxy class");
  return p;
}

TPolycomProfileSettings* TPolycomDeviceFrame::ProfileSettings() const {
  TPolycomDeviceProxy* d = PolyDeviceProxy();
  return d ? d->ProfileSettings() : nullptr;
}

// For code that cannot go on without a selection; Line answers the same situation with null.
int TPolycomDeviceFrame::RegNumIndex() const {
  const int i = cbRegNumber->currentIndex();
  if (i < 0) throw std::logic_error("Assertion failure: no registration number chosen");
  return i;
}

// The position in the combo box is the position in the line list. Null when there is no proxy, no
// selection or no such line.
TPolyDeviceLine* TPolycomDeviceFrame::Line() const {
  TPolycomDeviceProxy* d = PolyDeviceProxy();
  const int i = cbRegNumber->currentIndex();
  return d && i >= 0 && i < d->Lines().Count() ? d->Lines().Lines(i) : nullptr;
}

bool TPolycomDeviceFrame::ReadOnlyFrame() const { return HasFlag(pffReadOnly) || !DPS_CanModify(Container()); }

// The MAC as twelve upper case digits, for example "0004F2A1B2C3", the form in which a linked line
// stores its address.
QString TPolycomDeviceFrame::MacText() const {
  TPolycomDeviceProxy* d = PolyDeviceProxy();
  return d ? MacWithDashes(d->MacAddress).remove(QLatin1Char('-')) : QString();
}

// Decides whether the line shown uses the MAC as its address. A range of devices does not.
// Otherwise the forced setting comes first, and while it is unset a device being created counts as
// linked; failing that, the line is linked if its address equals the MAC. A stored device with
// address "200" is therefore not linked.
bool TPolycomDeviceFrame::Linked() const {
  if (HasFlag(pffRange)) return false;
  const bool force = FForceDeviceIDandMACLinkage.value_or(HasFlag(pffCreating));
  const TPolyDeviceLine* l = Line();
  return force || (l && l->RegAddress == MacText());
}

// Message 1 hands back the start number. It is answered with true even when `output` is null, and
// other messages go to the base class.
bool TPolycomDeviceFrame::PerformMessage(std::uint32_t message, std::uintptr_t params, std::uintptr_t* output) {
  if (message == 1) {
    if (output) *output = std::uintptr_t(seStartNumber->value());
    return true;
  }
  return TPluginDeviceFrame::PerformMessage(message, params, output);
}

// One-time setup. Connecting signals here and not in InitControls keeps a change of profile from
// attaching each handler a second time.
void TPolycomDeviceFrame::StartupControls() {
  TPluginDeviceFrame::StartupControls();
  // Matches the 31 characters that SyncUniqueId copies into the device's unique ID.
  edDeviceId->setMaxLength(31);
  edPassword->setMaxLength(127);
  edAuthUser->setMaxLength(127);
  FForceDeviceIDandMACLinkage.reset();
  // Must come before InitControls, which fills the location box from this list.
  DPS_GetLocationsList(Container(), FLocations);
  connect(chbUseMAC, &QCheckBox::toggled, this, [this](bool on) { UseMacClicked(on); });
  connect(cbProfile, &QComboBox::currentIndexChanged, this, [this] { ProfileChanged(); });
  connect(cbLocation, &QComboBox::currentIndexChanged, this, [this] { LocationChanged(); });
  // textEdited reports typing only, so setText calls do not come back here. The check box, the
  // combo boxes and the spin box also signal changes made by code, and their handlers depend on
  // silent mode or on an index test.
  connect(edDeviceId, &QLineEdit::textEdited, this, [this] { DeviceIdChanged(); });
  connect(edMAC, &QLineEdit::textEdited, this, [this] { MacChanged(); });
  connect(cbRegNumber, &QComboBox::currentIndexChanged, this, [this] {
    // Clearing the box reports index -1, for which there is no line to show.
    if (cbRegNumber->currentIndex() >= 0) ShowLine();
  });
  for (QLineEdit* e : {edLineLabel, edPassword, edAuthUser})
    connect(e, &QLineEdit::textEdited, this, [this, e] { LineFieldChanged(e); });
  connect(seLineKeys, &QSpinBox::valueChanged, this, [this] { LineFieldChanged(seLineKeys); });
  connect(btnAdvanced, &QPushButton::clicked, this, [this] { AdvancedOptions(); });
}

// Refills every control from the device and its profile. It needs a profile proxy and throws
// without one. Besides showing data it can change it: the number of lines is matched to the
// profile, and an empty address on the first line is filled in.
void TPolycomDeviceFrame::InitControls() {
  TPluginDeviceFrame::InitControls();
  TPolycomDeviceProxy* d = PolyDeviceProxy();
  if (!d || !d->ProfileProxy()) throw std::logic_error("Assertion failure: device without profile proxy");
  // Remains in force until the end, so that filling the boxes does not run the handlers that store
  // changes. ShowLine pushes and pops once more inside it, so the calls have to stay paired.
  PushSilentMode(true);
  // Profiles by name.
  QList<QPair<QString, qlonglong>> profiles;
  for (std::int32_t i = 0; ProfilesList() && i < ProfilesList()->getProfilesCount(); ++i) {
    IDeviceProfile* p = ProfilesList()->getProfile(i);
    profiles.append({qtvcl::CodePage1252::ToUnicode(DPNameText(p->getName())), qlonglong(p->getProfileID())});
  }
  std::sort(profiles.begin(), profiles.end(), [](const auto& a, const auto& b) { return a.first.localeAwareCompare(b.first) < 0; });
  cbProfile->clear();
  for (const auto& p : profiles) cbProfile->addItem(p.first, p.second);
  // The ID travels with the item, so sorting by name does not disturb the lookup. A profile
  // missing from the list leaves the box without a selection.
  cbProfile->setCurrentIndex(cbProfile->findData(qlonglong(d->ProfileID)));
  cbLocation->clear();
  cbLocation->addItems(FLocations.Names);
  cbLocation->setCurrentIndex(FindLocationIndexInStringList(FLocations, d->NormalLocationID));
  edMAC->setText(MacWithDashes(d->MacAddress));
  TPolycomProfileSettings* ps = d->ProfileSettings();
  // Gives the device one line per registration number of the profile. With three numbers a device
  // with one line gains two, and a device with four loses its last. Without profile settings there
  // is one line.
  d->Lines().SetCount(ps ? ps->RegistrationNumbers.Count() : 1);
  cbRegNumber->clear();
  for (int i = 1; i <= d->Lines().Count(); ++i) cbRegNumber->addItem(QString::number(i));
  cbRegNumber->setCurrentIndex(0);
  // Kept at 1 or more so that it does not fall below the spin box's minimum.
  seLineKeys->setMaximum(ps ? std::max(1, ps->MaxLineNumber()) : 1);
  const bool range = HasFlag(pffRange);
  stDeviceId->setText(range ? QStringLiteral("&Device Prefix") : QStringLiteral("&Device ID"));
  stStartNumber->setVisible(range);
  seStartNumber->setVisible(range);
  for (QWidget* w : {static_cast<QWidget*>(stLineLabel), static_cast<QWidget*>(edLineLabel),
                     static_cast<QWidget*>(stPassword), static_cast<QWidget*>(edPassword),
                     static_cast<QWidget*>(chbUseMAC)})
    w->setVisible(!range);
  // A linked device's first line registers with the MAC from the start, and the device's id
  // (checked before it is saved) is that line's address.
  if (Linked() && Line() && Line()->RegAddress.isEmpty()) {
    Line()->RegAddress = MacText();
    if (Line()->AuthUserId.isEmpty()) Line()->AuthUserId = MacText();
  } else if (Line() && Line()->RegAddress.isEmpty()) {
    Line()->RegAddress = qtvcl::CodePage1252::ToUnicode(DPNameText(d->UniqueID));  // a device stored without lines
  }
  // Runs after the address has been filled in, because the unique ID is taken from a line's
  // address.
  SyncUniqueId();
  // Filling cbRegNumber can already have shown the line, before its address was settled, so it is
  // shown again here.
  ShowLine();
  if (range && Line()) {
    const std::int32_t first =
        DPS_GetFirstFreeNumber(Container(), qtvcl::CodePage1252::FromUnicode(Line()->RegAddress), -1);
    // With 5 as the first free number, the box starts at 5 and cannot go lower. Zero or a negative
    // answer leaves the range as it was.
    if (first > 0) {
      seStartNumber->setMinimum(first);
      seStartNumber->setValue(first);
    }
  }
  const bool ro = ReadOnlyFrame();
  // Keeps a read-only state that is already set. ShowLinkage has locked the device ID of a linked
  // device, and a plain setReadOnly(ro) would unlock it.
  for (QLineEdit* e : {edMAC, edDeviceId, edLineLabel, edAuthUser, edPassword}) e->setReadOnly(ro || e->isReadOnly());
  for (QWidget* w : {static_cast<QWidget*>(cbProfile), static_cast<QWidget*>(cbLocation),
                     static_cast<QWidget*>(seStartNumber), static_cast<QWidget*>(seLineKeys),
                     static_cast<QWidget*>(chbUseMAC)})
    w->setEnabled(!ro);
  PopSilentMode();
}

// Copies the chosen line into the fields. The device ID shows the MAC when linked, otherwise the
// line's own address, and the device's unique ID if that is empty.
void TPolycomDeviceFrame::ShowLine() {
  PushSilentMode(true);
  const TPolyDeviceLine* l = Line();
  const bool linked = Linked();
  TPolycomDeviceProxy* d = PolyDeviceProxy();
  edDeviceId->setText(linked ? MacText() : (l && !l->RegAddress.isEmpty() ? l->RegAddress
                                                                          : qtvcl::CodePage1252::ToUnicode(DPNameText(d->UniqueID))));
  edLineLabel->setText(l ? l->LineLabel : QString());
  // Falls back to the device ID field, which therefore has to be filled before this.
  edAuthUser->setText(l && !l->AuthUserId.isEmpty() ? l->AuthUserId : edDeviceId->text());
  edPassword->setText(l ? l->AuthPassword : QString());
  seLineKeys->setValue(l ? l->LineKeys : 1);
  chbUseMAC->setChecked(linked);
  // The check box signals only a real change of state, so the linkage is refreshed here for the
  // case where it stays the same.
  ShowLinkage();
  PopSilentMode();
  EnDisableControls();
}

// The host knows the device by its unique ID, which is the line's address cut to 31 characters.
// Call this after any change to a line's address; without a line the ID is left alone.
void TPolycomDeviceFrame::SyncUniqueId() {
  TPolycomDeviceProxy* d = PolyDeviceProxy();
  if (const TPolyDeviceLine* first = d->VelmLine())
    d->UniqueID = DPNameString(qtvcl::CodePage1252::FromUnicode(first->RegAddress.left(31)));
}

// Follows the check box and not the stored data. While linked, the device ID is locked and greyed
// and the chain is visible; unlinking does not unlock it on a read-only page.
void TPolycomDeviceFrame::ShowLinkage() {
  const bool on = chbUseMAC->isChecked() && !HasFlag(pffRange);
  edDeviceId->setReadOnly(on || ReadOnlyFrame());
  QPalette pal = edDeviceId->palette();
  pal.setColor(QPalette::Base, on ? palette().color(QPalette::Window) : palette().color(QPalette::Base));
  edDeviceId->setPalette(pal);
  for (QWidget* w : {static_cast<QWidget*>(imgChain), static_cast<QWidget*>(shpTop), static_cast<QWidget*>(shpBottom)})
    w->setVisible(on);
}

void TPolycomDeviceFrame::EnDisableControls() {
  TPluginDeviceFrame::EnDisableControls();
  edAuthUser->setEnabled(false);  // it follows the device id
  TPolycomProfileSettings* ps = ProfileSettings();
  const int i = cbRegNumber->currentIndex();
  const bool velm = ps && i >= 0 && i < ps->RegistrationNumbers.Count() &&
                    ps->RegistrationNumbers.Numbers(i)->RegistrarSource == plrsExternalAddress;
  stAuthUser->setEnabled(!velm);
}

void TPolycomDeviceFrame::UseMacClicked(bool on) {
  // Runs even in silent mode, since the look must follow the box when ShowLine ticks it; storing
  // values is for real clicks only.
  ShowLinkage();
  if (SilentMode()) return;
  if (on) {
    PushSilentMode(true);
    edDeviceId->setText(MacText());
    PopSilentMode();
    if (TPolyDeviceLine* l = Line()) {
      // Address and user ID change together, as they also do when the device ID is typed.
      l->RegAddress = MacText();
      l->AuthUserId = MacText();
    }
    edAuthUser->setText(MacText());
    SyncUniqueId();
  } else {
    // Set to false and not reset, because an unset value would make a device that is being created
    // count as linked again. The line keeps its present address until the user types another.
    FForceDeviceIDandMACLinkage = false;
  }
  ValidateSetModified();
}

// The order matters: the new ID is stored first, UpdateCurrentProfile then acts on it, and
// InitControls needs the resulting profile proxy. Choosing a profile with fewer registrations
// drops lines from the end.
void TPolycomDeviceFrame::ProfileChanged() {
  if (SilentMode() || cbProfile->currentIndex() < 0) return;
  TPolycomDeviceProxy* d = PolyDeviceProxy();
  d->ProfileID = cbProfile->currentData().toLongLong();
  UpdateCurrentProfile();
  if (!d->ProfileProxy()) throw std::logic_error("Assertion failure: the chosen profile has no proxy");
  InitControls();
  EnDisableControls();
  ValidateSetModified();
}

void TPolycomDeviceFrame::LocationChanged() {
  if (SilentMode() || cbLocation->currentIndex() < 0) return;
  TPolycomDeviceProxy* d = PolyDeviceProxy();
  const std::int64_t id = GetLocationFromStringList(FLocations, cbLocation->currentIndex());
  // Choosing the location already set does not mark the device as modified.
  if (d->NormalLocationID == id) return;
  d->NormalLocationID = id;
  ValidateSetModified();
}

// Typing an ID updates the line's address, the user ID that follows it and then the device's
// unique ID.
void TPolycomDeviceFrame::DeviceIdChanged() {
  if (SilentMode()) return;
  TPolyDeviceLine* l = Line();
  if (l) l->RegAddress = edDeviceId->text();
  if (PolyDeviceProxy()->ProfileProxy()) {
    edAuthUser->setText(edDeviceId->text());
    if (l) l->AuthUserId = edDeviceId->text();
  }
  SyncUniqueId();
  ValidateSetModified();
}

void TPolycomDeviceFrame::MacChanged() {
  if (SilentMode()) return;
  TdpMACAddress mac;
  if (!polycom_frames::ParseMac(edMAC->text(), mac)) {
    // Also reached while an address is half typed. The error is shown and the device keeps its
    // last complete MAC.
    ProcessInputError(true, edMAC, InvalidSetting(QStringLiteral("MAC address"), QString()), dclError);
    return;
  }
  ProcessInputError(false, edMAC, QString(), dclNone);
  TPolycomDeviceProxy* d = PolyDeviceProxy();
  // Taken before the MAC is overwritten, because the loop below finds the linked lines by their
  // old address.
  const QString previous = MacText();
  d->MacAddress = mac;
  const QString now = MacText();
  TPolyDeviceLine* current = Line();
  if (chbUseMAC->isChecked()) {
    PushSilentMode(true);
    edDeviceId->setText(now);
    edAuthUser->setText(now);
    PopSilentMode();
    if (current) {
      current->RegAddress = now;
      current->AuthUserId = now;
    }
  }
  for (int i = 0; i < d->Lines().Count(); ++i) {
    TPolyDeviceLine* l = d->Lines().Lines(i);
    if (l != current && l->RegAddress == previous) l->RegAddress = now;
  }
  SyncUniqueId();
  ValidateSetModified();
}

// One handler for the line's fields, told apart by the sender. Silent mode matters above all for
// the spin box, which also signals when ShowLine sets its value.
void TPolycomDeviceFrame::LineFieldChanged(QObject* sender) {
  if (SilentMode()) return;
  TPolyDeviceLine* l = Line();
  if (!l) return;
  if (sender == edLineLabel) {
    const QString cut = polycom_frames::Utf8Cut(edLineLabel->text(), 255);
    // The text is put back only if it was shortened, as setText moves the cursor to the end and
    // would disturb normal typing.
    if (cut != edLineLabel->text()) {
      PushSilentMode(true);
      edLineLabel->setText(cut);
      PopSilentMode();
    }
    l->LineLabel = cut;
  } else if (sender == edPassword) {
    l->AuthPassword = edPassword->text();
    // The first registration's password is copied to the device itself, limited to 31 characters.
    // A password of 40 characters is kept whole in the line, while the proxy holds its first 31.
    if (RegNumIndex() == 0)
      PolyDeviceProxy()->ProxyPassword = DPNameString(qtvcl::CodePage1252::FromUnicode(edPassword->text().left(31)));
  } else if (sender == edAuthUser) {
    l->AuthUserId = edAuthUser->text();
  } else if (sender == seLineKeys) {
    l->LineKeys = seLineKeys->value();
  }
  ValidateSetModified();
}

bool TPolycomDeviceFrame::AdvancedOptions() {
  TPolycomDeviceProxy* d = PolyDeviceProxy();
  // Generated anew on every call, so the dialog shows the values now on the page and edits from a
  // cancelled dialog disappear.
  d->ConfigFiles = d->GenerateDeviceFiles();
  // A custom block that does not parse is shown as stored, for the administrator to mend.
  const QString stored = d->Settings().Custom;
  if (TPolycomFile* custom = d->ConfigFiles.GetFirstCustom();
      custom && !stored.trimmed().isEmpty() && !TPolycomXml::VerifyXml(stored))
    custom->Body = stored;
  TdlgEditXMLDevice dialog(this);
  dialog.SetConfigFiles(&d->ConfigFiles);
  const bool ro = ReadOnlyFrame();
  dialog.SetReadOnly(ro);
  // Cancelling, or a read-only page, leaves the stored custom block unchanged.
  if (dialog.exec() != QDialog::Accepted || ro) return false;
  // Just the custom text is kept; the generated file is derived from the settings again next time.
  if (TPolycomFile* custom = d->ConfigFiles.GetFirstCustom()) d->Settings().Custom = custom->Body;
  EnDisableControls();
  ValidateSetModified();
  return true;
}

namespace polycom_frames {
// A lambda without captures can serve as a plain factory function. The object has static storage,
// so the address returned below stays valid while the plug-in is loaded.
constexpr TPluginFrameClass kDeviceFrameClass{[](IPluginFrameContainer* c, IDevicePluginModule* m) -> TPluginFrame* {
  return MakePluginFrame<TPolycomDeviceFrame>(nullptr, c, m);
}};
}  // namespace polycom_frames

const TPluginFrameClass* PolycomDeviceFrameClass() { return &polycom_frames::kDeviceFrameClass; }
