/*
 * Builds the settings pages for generic SIP profiles and devices and ties their controls to the
 * proxy objects that hold the data. The constructors create and connect the controls,
 * StartupControls fills the lists, and InitControls copies the proxy's values into the controls.
 * From then on each change handler writes its control's value back to the proxy and reports a
 * modification, but only outside silent mode and only when the value really differs. The wrappers
 * at the end let UI tests drive the same controls by command name.
 */
#include "GenericFrames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <stdexcept>

#include "common/Tools.h"
#include "grid/DisplayControls.h"
#include "grid/VelmSpin.h"
#include "utc/UTCWrapper.h"

using VelmGrid::TVelmSpinEdit;

namespace generic_frames {

// Callers pass the member's own name as the object name, by which Qt can look the box up. The
// parent widget owns the box.
QCheckBox* Check(QWidget* parent, const char* name, const QString& caption) {
  auto* c = new QCheckBox(caption, parent);
  c->setObjectName(QLatin1String(name));
  return c;
}
// Adds a captioned divider and below it an indented, still empty layout, which is returned for the
// caller to fill. The outer layout owns the inner one.
QVBoxLayout* Section(QVBoxLayout* l, QWidget* parent, const QString& caption) {
  auto* d = new VelmGrid::TVelmDivider(parent);
  d->SetCaption(caption);
  // The minimum height follows the caption's size hint, so a larger font still fits.
  d->setMinimumHeight(d->CaptionLabel()->sizeHint().height() + 6);
  l->addWidget(d);
  auto* inner = new QVBoxLayout;
  inner->setContentsMargins(12, 0, 0, 0);
  l->addLayout(inner);
  return inner;
}

// Gives each frame class a plain function of one common signature, so that its address can stand
// in a constant class record.
template <class F>
TPluginFrame* MakeFrame(IPluginFrameContainer* c, IDevicePluginModule* m) {
  return MakePluginFrame<F>(nullptr, c, m);
}
constexpr TPluginFrameClass kProfileFrame{&MakeFrame<TGenericProfileFrame>};
constexpr TPluginFrameClass kDeviceFrame{&MakeFrame<TGenericDeviceFrame>};

}  // namespace generic_frames

const TPluginFrameClass* GenericProfileFrameClass() { return &generic_frames::kProfileFrame; }
const TPluginFrameClass* GenericDeviceFrameClass() { return &generic_frames::kDeviceFrame; }

// ---- profile frame ----

TGenericProfileFrame::TGenericProfileFrame(QWidget* owner, IPluginFrameContainer* container,
                                           IDevicePluginModule* module)
    : TPluginProfileFrame(owner, container, module) {
  using generic_frames::Check;
  // Constructing the layout with the frame as parent installs it there; the sections then appear
  // on the page in the order they are added below.
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(6, 6, 6, 6);
  cbSendsSIPRegister = Check(this, "cbSendsSIPRegister", QStringLiteral("Sends SIP Register"));
  cbEarlyMedia = Check(this, "cbEarlyMedia", QStringLiteral("Early Media"));
  cbAssertedIdentity = Check(this, "cbAssertedIdentity", QStringLiteral("Replace Header for Call Transfer"));
  cbSIPUpdate = Check(this, "cbSIPUpdate", QStringLiteral("Supports SIP based configuration update (check-sync)"));
  for (QCheckBox* b : {cbSendsSIPRegister, cbEarlyMedia, cbAssertedIdentity, cbSIPUpdate}) l->addWidget(b);
  auto* form = new QFormLayout;
  seNumberOfLines = new TVelmSpinEdit(this);
  seNumberOfLines->setObjectName(QStringLiteral("seNumberOfLines"));
  seNumberOfLines->SetMinMax(1, 255);
  cbAutoAnswer = new QComboBox(this);
  cbAutoAnswer->setObjectName(QStringLiteral("cbAutoAnswer"));
  form->addRow(QStringLiteral("Number of Lines"), seNumberOfLines);
  form->addRow(QStringLiteral("Supported auto-answer type"), cbAutoAnswer);
  l->addLayout(form);
  QVBoxLayout* codecs = generic_frames::Section(l, this, QStringLiteral("Codecs"));
  auto* codecRow = new QHBoxLayout;
  cbCodecG711_U = Check(this, "cbCodecG711_U", QStringLiteral("G711 U"));
  cbCodecG711_A = Check(this, "cbCodecG711_A", QStringLiteral("G711 A"));
  cbCodecG729_A = Check(this, "cbCodecG729_A", QStringLiteral("G729 A"));
  cbCodecG729_AB = Check(this, "cbCodecG729_AB", QStringLiteral("G729 AB"));
  for (QCheckBox* b : {cbCodecG711_U, cbCodecG711_A, cbCodecG729_A, cbCodecG729_AB}) codecRow->addWidget(b);
  codecRow->addStretch(1);
  codecs->addLayout(codecRow);
  cbUnsolicitedMWI = Check(this, "cbUnsolicitedMWI",
                           QStringLiteral("Send unsolicited NOTIFY for Message Waiting Indication if device does not "
                                          "Subscribe to MWI service"));
  generic_frames::Section(l, this, QStringLiteral("Message Waiting Indication"))->addWidget(cbUnsolicitedMWI);
  cbSupportsIM = Check(this, "cbSupportsIM", QStringLiteral("Supports SIP based Instant Messaging"));
  generic_frames::Section(l, this, QStringLiteral("Instant Messaging"))->addWidget(cbSupportsIM);
  QVBoxLayout* misc = generic_frames::Section(l, this, QStringLiteral("Miscellaneous"));
  ftfSyslogReg = new TSyslogRegFeatureFrame(this);
  ftfLocOnPhone = new TLocOnPhoneFeatureFrame(this);
  misc->addWidget(ftfSyslogReg);
  misc->addWidget(ftfLocOnPhone);
  l->addStretch(1);

  using P = TGenericProfileProxy;
  // Connects a box to one flag of the proxy. The field is named by a function instead of a pointer
  // because the proxy may not be attached yet: it is looked up anew at each toggle, and a toggle
  // without a proxy does nothing.
  auto flag = [this](QCheckBox* b, bool& (*field)(P*)) {
    connect(b, &QCheckBox::toggled, this, [this, field](bool on) {
      if (ProfileProxy()) StoreFlag(field(ProfileProxy()), on);
    });
  };
  flag(cbSendsSIPRegister, [](P* p) -> bool& { return p->SendsSIPRegister; });
  flag(cbEarlyMedia, [](P* p) -> bool& { return p->SupportsEarlyMedia; });
  flag(cbAssertedIdentity, [](P* p) -> bool& { return p->SupportsAssertedIdentity; });
  flag(cbSIPUpdate, [](P* p) -> bool& { return p->SupportsSIPBasedUpdate; });
  flag(cbUnsolicitedMWI, [](P* p) -> bool& { return p->UnsolicitedMWI; });
  flag(cbSupportsIM, [](P* p) -> bool& { return p->SupportsIM; });
  // The four codec boxes share one handler because together they form a single number, Codecs.
  for (QCheckBox* b : {cbCodecG711_U, cbCodecG711_A, cbCodecG729_A, cbCodecG729_AB})
    connect(b, &QCheckBox::toggled, this, [this] { chbGenericCodecClick(); });
  seNumberOfLines->OnChange = [this](QObject*) { seNumberOfLinesChange(); };
  connect(cbAutoAnswer, &QComboBox::currentIndexChanged, this, [this] { cbAutoAnswerChange(); });
}

// Null means that no proxy is attached yet, which the change handlers accept. A proxy of another
// type is a programming error and throws, so it cannot pass for the empty case.
TGenericProfileProxy* TGenericProfileFrame::ProfileProxy() const {
  if (!PluginObjectProxy()) return nullptr;
  auto* p = dynamic_cast<TGenericProfileProxy*>(PluginObjectProxy());
  if (!p) throw std::logic_error("Assertion failure");
  return p;
}

// Putting the first item into an empty combo box selects it and raises currentIndexChanged. The
// handler ignores that signal in silent mode or while no proxy is attached.
void TGenericProfileFrame::StartupControls() {
  TPluginProfileFrame::StartupControls();
  // Only these two of the option's values are offered.
  cbAutoAnswer->addItem(QStringLiteral("None"), int(gaaNone));
  // The enum number is stored as item data. Loading and saving go by that data and not by the
  // position, so the items can be reordered freely.
  cbAutoAnswer->addItem(QStringLiteral("All calls"), int(gaaAllCalls));
}

// Needs an attached proxy, as the pointer is used without a test.
void TGenericProfileFrame::InitControls() {
  TPluginProfileFrame::InitControls();
  TGenericProfileProxy* p = ProfileProxy();
  cbSendsSIPRegister->setChecked(p->SendsSIPRegister);
  cbEarlyMedia->setChecked(p->SupportsEarlyMedia);
  cbAssertedIdentity->setChecked(p->SupportsAssertedIdentity);
  cbSIPUpdate->setChecked(p->SupportsSIPBasedUpdate);
  seNumberOfLines->SetValue(p->NumberOfLines);
  // Each setChecked that alters a box runs the codec handler, so silent mode must be on here. With
  // Codecs at 3 and all boxes clear, the first call would otherwise store 1, and the second box
  // would then be loaded from the overwritten value.
  cbCodecG711_U->setChecked(p->Codecs & 1);
  cbCodecG711_A->setChecked(p->Codecs & 2);
  cbCodecG729_A->setChecked(p->Codecs & 4);
  cbCodecG729_AB->setChecked(p->Codecs & 8);
  cbUnsolicitedMWI->setChecked(p->UnsolicitedMWI);
  cbSupportsIM->setChecked(p->SupportsIM);
  // A value the list does not offer shows no selection and is kept until another is picked.
  const std::int32_t answer = p->Options.GetOrCreate(POT_AutoAnswerType, gaaNone)->Value;
  // findData answers -1 for a value not in the list, which clears the selection;
  // cbAutoAnswerChange in turn ignores a negative index, and so the stored value survives.
  cbAutoAnswer->setCurrentIndex(cbAutoAnswer->findData(int(answer)));
  if (!DPS_CanModify(Container())) SetReadOnly(this, true);
}

// The reference points straight into the proxy, so the assignment is the store. An equal value
// returns early and does not mark the profile as modified.
void TGenericProfileFrame::StoreFlag(bool& field, bool value) {
  if (SilentMode() || field == value) return;
  field = value;
  ValidateSetModified();
}

void TGenericProfileFrame::seNumberOfLinesChange() {
  if (SilentMode() || !ProfileProxy() || ProfileProxy()->NumberOfLines == seNumberOfLines->GetValue()) return;
  ProfileProxy()->NumberOfLines = seNumberOfLines->GetValue();
  ValidateSetModified();
}

void TGenericProfileFrame::chbGenericCodecClick() {
  if (SilentMode() || !ProfileProxy()) return;
  // Rebuilds the whole mask from all four boxes, whichever was clicked: G711 U and G729 A give 1 |
  // 4 = 5. The bits must match those tested in InitControls.
  const std::int32_t codecs = (cbCodecG711_U->isChecked() ? 1 : 0) | (cbCodecG711_A->isChecked() ? 2 : 0) |
                              (cbCodecG729_A->isChecked() ? 4 : 0) | (cbCodecG729_AB->isChecked() ? 8 : 0);
  if (ProfileProxy()->Codecs == codecs) return;
  ProfileProxy()->Codecs = codecs;
  ValidateSetModified();
}

void TGenericProfileFrame::cbAutoAnswerChange() {
  // An index below zero means no selection and must not be stored, since its item data would
  // convert to 0.
  if (SilentMode() || !ProfileProxy() || cbAutoAnswer->currentIndex() < 0) return;
  TDPOptionValue* option = ProfileProxy()->Options.GetOrCreate(POT_AutoAnswerType, gaaNone);
  const std::int32_t value = cbAutoAnswer->currentData().toInt();
  if (option->Value == value) return;
  option->Value = value;
  ValidateSetModified();
}

// ---- device frame ----

TGenericDeviceFrame::TGenericDeviceFrame(QWidget* owner, IPluginFrameContainer* container,
                                         IDevicePluginModule* module)
    : TProfiledDeviceFrame(owner, container, module) {
  // The added controls become siblings of the base frame's id field, so the base constructor must
  // already have created that field and the form layout.
  QWidget* box = edUniqueID->parentWidget();
  auto label = [box](const char* name, const QString& caption) {
    auto* l = new QLabel(caption, box);
    l->setObjectName(QLatin1String(name));
    return l;
  };
  auto edit = [box](const char* name) {
    auto* e = new QLineEdit(box);
    e->setObjectName(QLatin1String(name));
    return e;
  };
  stLocation = label("stLocation", QStringLiteral("Default &Location"));
  cbLocation = new QComboBox(box);
  cbLocation->setObjectName(QStringLiteral("cbLocation"));
  // QLabel treats the "&" in its text as a shortcut key only when it has a buddy, which then
  // receives the focus.
  stLocation->setBuddy(cbLocation);
  stContact = label("stContact", QStringLiteral("&Contact"));
  edContact = edit("edContact");
  stContact->setBuddy(edContact);
  stProxyPassword = label("stProxyPassword", QStringLiteral("SIP Proxy Pass&word"));
  edProxyPassword = edit("edProxyPassword");
  // The password is a secret: typed and changed, not shown in the clear.
  edProxyPassword->setEchoMode(QLineEdit::Password);
  stProxyPassword->setBuddy(edProxyPassword);
  FormLayout()->addRow(stLocation, cbLocation);
  FormLayout()->addRow(stContact, edContact);
  FormLayout()->addRow(stProxyPassword, edProxyPassword);
  connect(cbLocation, &QComboBox::currentIndexChanged, this, [this] { cbLocationChange(); });
  connect(edContact, &QLineEdit::textChanged, this, [this] { edContactChange(); });
  connect(edProxyPassword, &QLineEdit::textChanged, this, [this] { edProxyPasswordChange(); });
}

// Follows the same rule as the profile frame's ProfileProxy: null without a proxy, an exception
// for one of the wrong type.
TGenericDeviceProxy* TGenericDeviceFrame::DeviceProxy() const {
  if (!PluginObjectProxy()) return nullptr;
  auto* p = dynamic_cast<TGenericDeviceProxy*>(PluginObjectProxy());
  if (!p) throw std::logic_error("Assertion failure");
  return p;
}

void TGenericDeviceFrame::StartupControls() {
  TProfiledDeviceFrame::StartupControls();
  edContact->setMaxLength(255);
  // Up to 31 characters from a fixed ASCII set, so typed text survives the conversion to Latin-1.
  // The 31 appears here, in setMaxLength and in edProxyPasswordChange; the three must change
  // together.
  static const QRegularExpression allowed(QStringLiteral("[A-Za-z0-9.,:;\\-_#*()'\"@&%/\\\\<>~+=?!]{0,31}"));
  edProxyPassword->setValidator(new QRegularExpressionValidator(allowed, edProxyPassword));
  edProxyPassword->setMaxLength(31);
  // The list stays in FLocations until ShutdownControls frees it. Its names fill the combo box in
  // order, so a combo index is also an index into FLocations.
  DPS_GetLocationsList(Container(), FLocations);
  cbLocation->addItems(FLocations.Names);
}

void TGenericDeviceFrame::ShutdownControls() {
  // Undoes StartupControls in reverse: first this frame's list, then the base class.
  DPS_FreeLocationsList(Container(), FLocations);
  TProfiledDeviceFrame::ShutdownControls();
}

void TGenericDeviceFrame::InitControls() {
  TProfiledDeviceFrame::InitControls();
  TGenericDeviceProxy* d = DeviceProxy();
  // Contact is read as UTF-8 and the password as Latin-1. The change handlers must convert back
  // with the same encodings, or their comparison with the stored bytes would see a change where
  // there is none.
  edContact->setText(QString::fromUtf8(d->AssignedContact));
  edProxyPassword->setText(QString::fromLatin1(DPNameText(d->ProxyPassword)));
  if (!DPS_CanModify(Container())) SetReadOnly(this, true);
}

// A device can be without a proxy or a profile at this point; the contact field then keeps its
// present state.
void TGenericDeviceFrame::EnDisableControls() {
  TProfiledDeviceFrame::EnDisableControls();
  TGenericDeviceProxy* d = DeviceProxy();
  TGenericProfileProxy* profile = d ? d->ProfileProxy() : nullptr;
  if (!profile) return;
  // Only a device that does not register needs a contact.
  edContact->setEnabled(!profile->SendsSIPRegister);
  stContact->setEnabled(!profile->SendsSIPRegister);
  // The location is selected here and not in InitControls. This happens only in silent mode, when
  // cbLocationChange ignores the signal that the new index raises.
  if (SilentMode()) cbLocation->setCurrentIndex(FindLocationIndexInStringList(FLocations, d->NormalLocationID));
}

void TGenericDeviceFrame::cbLocationChange() {
  if (SilentMode() || !DeviceProxy()) return;
  const int i = cbLocation->currentIndex();
  // The index is -1 when nothing is selected; the upper bound keeps the lookup inside the list.
  if (i < 0 || i >= FLocations.Items.size()) return;
  const std::int64_t id = GetLocationFromStringList(FLocations, i);
  if (DeviceProxy()->NormalLocationID == id) return;
  DeviceProxy()->NormalLocationID = id;
  ValidateSetModified();
}

void TGenericDeviceFrame::edContactChange() {
  if (SilentMode() || !DeviceProxy()) return;
  // Blanks at the ends are cut before comparing, so typing one after the contact neither stores it
  // nor marks the device as modified.
  const QByteArray text = edContact->text().trimmed().toUtf8();
  if (text == DeviceProxy()->AssignedContact) return;
  DeviceProxy()->AssignedContact = text;
  ValidateSetModified();
}

void TGenericDeviceFrame::edProxyPasswordChange() {
  if (SilentMode() || !DeviceProxy()) return;
  // Latin-1 takes one byte per character, so the cut at 31 bytes agrees with the length limit of
  // the field.
  const QByteArray text = edProxyPassword->text().trimmed().toLatin1().left(31);
  if (text == DPNameText(DeviceProxy()->ProxyPassword)) return;
  DeviceProxy()->ProxyPassword = DPNameString(text);
  ValidateSetModified();
}

// ---- UI-test wrappers ----

class TUTCGenericProfileWrapper : public TUTCFormWrapper {
 public:
  explicit TUTCGenericProfileWrapper(QWidget* c) : TUTCFormWrapper(TFrameOf{c}) {}
  int UTCCommand() override {
    // The cast gives null both for a missing frame and for one of another class, so a single test
    // covers the two.
    auto* f = qobject_cast<TGenericProfileFrame*>(FFrame.data());
    if (!f) return -1;
    // The command names are a vocabulary of their own and differ from the object names:
    // "ReplaceHeader" drives cbAssertedIdentity. The last two boxes belong to the embedded feature
    // frames.
    const QHash<QString, QCheckBox*> boxes{{"SendsSIP", f->cbSendsSIPRegister},
                                           {"EarlyMedia", f->cbEarlyMedia},
                                           {"ReplaceHeader", f->cbAssertedIdentity},
                                           {"G711U", f->cbCodecG711_U},
                                           {"G711A", f->cbCodecG711_A},
                                           {"G729A", f->cbCodecG729_A},
                                           {"G729AB", f->cbCodecG729_AB},
                                           {"UnsolicitedMWI", f->cbUnsolicitedMWI},
                                           {"SupportsSIPMsg", f->cbSupportsIM},
                                           {"SendSyslog", f->ftfSyslogReg->chbSyslogIfNotRegistered},
                                           {"AllowLocation", f->ftfLocOnPhone->chbAllowLocationSpecOnPhone}};
    // QHash::value yields a null pointer for a name it does not hold, which becomes the answer -1.
    QCheckBox* box = boxes.value(CmdName());
    return box ? DoCheckBox(box, P2()) : -1;
  }
  bool UTCSet() override {
    auto* f = qobject_cast<TGenericProfileFrame*>(FFrame.data());
    if (!f || CmdName() != QLatin1String("NumberOfLines")) return false;
    bool ok = false;
    const int v = P2().toInt(&ok);
    if (!ok) return false;
    f->seNumberOfLines->SetValue(v);
    // Reads the number back, so the command succeeds only when the control now holds exactly what
    // was asked for.
    return f->seNumberOfLines->GetValue() == v;
  }
};

class TUTCGenericDeviceWrapper : public TUTCFormWrapper {
 public:
  explicit TUTCGenericDeviceWrapper(QWidget* c) : TUTCFormWrapper(TFrameOf{c}) {}
  // The profile and id controls come from the base frame, the contact field from this one. An
  // unknown name is answered with false.
  bool UTCSet() override {
    auto* f = qobject_cast<TGenericDeviceFrame*>(FFrame.data());
    if (!f) return false;
    const QString name = CmdName(), value = P2();
    if (name == QLatin1String("Profile")) return SetText(f->cbProfile, value);
    if (name == QLatin1String("DeviceID")) return SetText(f->edUniqueID, value);
    if (name == QLatin1String("Contact")) return SetText(f->edContact, value);
    return false;
  }
};

namespace generic_frames {
TUTCFormWrapper* MakeProfileWrapper(QWidget* c) { return new TUTCGenericProfileWrapper(c); }
TUTCFormWrapper* MakeDeviceWrapper(QWidget* c) { return new TUTCGenericDeviceWrapper(c); }
}  // namespace generic_frames

void RegisterGenericWrappers() {
  RegisterFormWrapper(&TGenericProfileFrame::staticMetaObject, &generic_frames::MakeProfileWrapper);
  RegisterFormWrapper(&TGenericDeviceFrame::staticMetaObject, &generic_frames::MakeDeviceWrapper);
}

// Passes the same pairs of meta object and factory as the registration, in reverse order. A pair
// added there must be added here too, because the factory's address is no longer valid once the
// plug-in is unloaded.
void UnregisterGenericWrappers() {
  UnregisterFormWrapper(&TGenericDeviceFrame::staticMetaObject, &generic_frames::MakeDeviceWrapper);
  UnregisterFormWrapper(&TGenericProfileFrame::staticMetaObject, &generic_frames::MakeProfileWrapper);
}
