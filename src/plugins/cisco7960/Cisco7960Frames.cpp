/*
 * Shows and edits the Cisco 7960 configuration text and phone label, and lets UI tests drive both
 * frames. InitControls copies the proxy's values into the widgets; on textChanged a handler writes
 * the text back to the proxy and calls ValidateSetModified, but only if the value differs and
 * silent mode is off. The wrappers at the end turn test commands into changes of the same widgets,
 * so text set by a test takes the same path as typed text.
 */
#include "Cisco7960Frames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <stdexcept>

#include "DPUtils.h"
#include "common/Tools.h"
#include "grid/VelmIPAddress.h"
#include "utc/UTCWrapper.h"

namespace cisco7960_frames {

// The memo keeps LF line ends; the profile keeps CR LF.
QString MemoText(const QString& stored) {
  // Works on a copy because QString::replace changes the string in place.
  QString t = stored;
  return t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}
QString StoredText(const QString& memo) {
  QString t = memo;
  // Existing CR LF pairs are reduced to LF first, or the next step would turn them into CR CR LF.
  // With both steps "a\r\nb\nc" becomes "a\nb\nc" and then "a\r\nb\r\nc".
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

// One template serves both frames: each instantiation is a plain function whose address fits the
// class records below.
template <class F>
TPluginFrame* MakeFrame(IPluginFrameContainer* c, IDevicePluginModule* m) {
  return MakePluginFrame<F>(nullptr, c, m);
}
constexpr TPluginFrameClass kProfileFrame{&MakeFrame<TCisco7960ProfileFrame>};
constexpr TPluginFrameClass kDeviceFrame{&MakeFrame<TCisco7960DeviceFrame>};

}  // namespace cisco7960_frames

const TPluginFrameClass* Cisco7960ProfileFrameClass() { return &cisco7960_frames::kProfileFrame; }
const TPluginFrameClass* Cisco7960DeviceFrameClass() { return &cisco7960_frames::kDeviceFrame; }

// ---- profile frame ----

TCisco7960ProfileFrame::TCisco7960ProfileFrame(QWidget* owner, IPluginFrameContainer* container,
                                               IDevicePluginModule* module)
    : TPluginProfileFrame(owner, container, module) {
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(6, 6, 6, 6);
  stConfiguration = new QLabel(QStringLiteral("Cisco 7960 Configuration:"), this);
  stConfiguration->setObjectName(QStringLiteral("stConfiguration"));
  mCisco7960Config = new QPlainTextEdit(this);
  mCisco7960Config->setObjectName(QStringLiteral("mCisco7960Config"));
  mCisco7960Config->setLineWrapMode(QPlainTextEdit::NoWrap);
  mCisco7960Config->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  mCisco7960Config->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  stConfiguration->setBuddy(mCisco7960Config);
  ftfSyslogReg = new TSyslogRegFeatureFrame(this);
  ftfLocOnPhone = new TLocOnPhoneFeatureFrame(this);
  l->addWidget(stConfiguration);
  // The stretch factor of 1 gives the text editor the spare height; the other rows have none.
  l->addWidget(mCisco7960Config, 1);
  l->addWidget(ftfSyslogReg);
  l->addWidget(ftfLocOnPhone);
  // With the frame as context object, Qt drops the connection when the frame is destroyed.
  connect(mCisco7960Config, &QPlainTextEdit::textChanged, this, [this] { mCisco7960ConfigChange(); });
}

// Returns null while no proxy is attached and throws if the attached one is of another type, so a
// null result means only that there is nothing to edit yet.
TCisco7960ProfileProxy* TCisco7960ProfileFrame::ProfileProxy() const {
  if (!PluginObjectProxy()) return nullptr;
  auto* p = dynamic_cast<TCisco7960ProfileProxy*>(PluginObjectProxy());
  if (!p) throw std::logic_error("Assertion failure");
  return p;
}

// Must run with a proxy attached, since the result of ProfileProxy() is used directly.
void TCisco7960ProfileFrame::InitControls() {
  TPluginProfileFrame::InitControls();
  // This fires textChanged. Even outside silent mode nothing is marked as modified, because the
  // handler converts the text back to CR LF and finds it equal to CiscoConfig.
  mCisco7960Config->setPlainText(cisco7960_frames::MemoText(ProfileProxy()->CiscoConfig));
  if (!DPS_CanModify(Container())) SetReadOnly(this, true);
}

void TCisco7960ProfileFrame::mCisco7960ConfigChange() {
  if (SilentMode() || !ProfileProxy()) return;
  const QString text = cisco7960_frames::StoredText(mCisco7960Config->toPlainText());
  // Both sides are in the stored CR LF form here. Comparing the memo's LF text directly would make
  // every text of several lines look changed.
  if (text == ProfileProxy()->CiscoConfig) return;
  ProfileProxy()->CiscoConfig = text;
  ValidateSetModified();
}

// ---- device frame ----

TCisco7960DeviceFrame::TCisco7960DeviceFrame(QWidget* owner, IPluginFrameContainer* container,
                                             IDevicePluginModule* module)
    : TSIPDeviceFrame(owner, container, module) {
  // The new widgets get the same parent as the base frame's fields, whose form layout they join.
  QWidget* box = edUniqueID->parentWidget();
  stPhoneLabel = new QLabel(QStringLiteral("Phone &Label"), box);
  stPhoneLabel->setObjectName(QStringLiteral("stPhoneLabel"));
  edPhoneLabel = new QLineEdit(box);
  edPhoneLabel->setObjectName(QStringLiteral("edPhoneLabel"));
  stPhoneLabel->setBuddy(edPhoneLabel);
  // Inserts before the last row of the base form: with five rows the index is 4, and the former
  // last row moves to 5.
  FormLayout()->insertRow(FormLayout()->rowCount() - 1, stPhoneLabel, edPhoneLabel);
  connect(edPhoneLabel, &QLineEdit::textChanged, this, [this] { edPhoneLabelChange(); });
}

// Follows the same contract as TCisco7960ProfileFrame::ProfileProxy: null without a proxy, an
// exception for one of the wrong type.
TCisco7960DeviceProxy* TCisco7960DeviceFrame::DeviceProxy() const {
  if (!PluginObjectProxy()) return nullptr;
  auto* p = dynamic_cast<TCisco7960DeviceProxy*>(PluginObjectProxy());
  if (!p) throw std::logic_error("Assertion failure");
  return p;
}

void TCisco7960DeviceFrame::StartupControls() {
  TSIPDeviceFrame::StartupControls();
  edPhoneLabel->setMaxLength(255);
}

void TCisco7960DeviceFrame::InitControls() {
  TSIPDeviceFrame::InitControls();
  // Hiding the whole row takes the label away together with the address field. It follows the base
  // call so that the base's own setup cannot undo it.
  FormLayout()->setRowVisible(velmipIP, false);
  // The phone label is kept in the device's Greeting field.
  edPhoneLabel->setText(DeviceProxy()->Greeting);
  SetBottomControlsOffset(HasFlag(pffRange) ? 0 : -30);
  if (!DPS_CanModify(Container())) SetReadOnly(this, true);
}

void TCisco7960DeviceFrame::edPhoneLabelChange() {
  if (SilentMode() || !DeviceProxy()) return;
  // Applies the limit from StartupControls again, so that this handler stores at most 255
  // characters; a text of 300 would lose its last 45.
  const QString text = edPhoneLabel->text().left(255);
  if (text == DeviceProxy()->Greeting) return;
  DeviceProxy()->Greeting = text;
  ValidateSetModified();
}

// ---- UI-test wrappers ----

class TUTCCisco7960_ProfileWrapper : public TUTCFormWrapper {
 public:
  explicit TUTCCisco7960_ProfileWrapper(QWidget* c) : TUTCFormWrapper(TFrameOf{c}) {}
  // Returns false for an unknown command, and also when the frame is gone or of another class, as
  // qobject_cast then gives null.
  bool UTCSet() override {
    auto* f = qobject_cast<TCisco7960ProfileFrame*>(FFrame.data());
    if (!f) return false;
    const QString name = CmdName();
    if (name == QLatin1String("SetText")) {
      // Emits textChanged, so the frame's handler stores the text in the profile as if it had been
      // typed.
      f->mCisco7960Config->setPlainText(P2());
      return true;
    }
    if (name == QLatin1String("DeleteText")) {
      f->mCisco7960Config->selectAll();
      f->mCisco7960Config->clear();
      return true;
    }
    if (name == QLatin1String("SendSyslog")) return DoCheckBox(f->ftfSyslogReg->chbSyslogIfNotRegistered, P2()) == 0;
    if (name == QLatin1String("AllowLocation"))
      return DoCheckBox(f->ftfLocOnPhone->chbAllowLocationSpecOnPhone, P2()) == 0;
    return false;
  }
};

class TUTCCisco7960_Wrapper : public TUTCFormWrapper {
 public:
  explicit TUTCCisco7960_Wrapper(QWidget* c) : TUTCFormWrapper(TFrameOf{c}) {}
  // Command names are compared exactly, including case; a name that matches none ends in false.
  bool UTCSet() override {
    auto* f = qobject_cast<TCisco7960DeviceFrame*>(FFrame.data());
    if (!f) return false;
    const QString name = CmdName(), value = P2();
    if (name == QLatin1String("Profile")) return SetText(f->cbProfile, value);
    if (name == QLatin1String("DeviceID")) return SetText(f->edUniqueID, value);
    if (name == QLatin1String("MAC")) return SetText(f->edMACAddress, value);
    if (name == QLatin1String("PhoneLabel")) return SetText(f->edPhoneLabel, value);
    if (name == QLatin1String("UseMACAsID")) return DoCheckBox(f->cbIDLinkedToMAC, value) != -1;
    return false;
  }
};

namespace cisco7960_frames {
// The wrapper is returned as a raw pointer, so whoever calls the factory has to take charge of it.
TUTCFormWrapper* MakeProfileWrapper(QWidget* c) { return new TUTCCisco7960_ProfileWrapper(c); }
TUTCFormWrapper* MakeDeviceWrapper(QWidget* c) { return new TUTCCisco7960_Wrapper(c); }
}  // namespace cisco7960_frames

void RegisterCisco7960Wrappers() {
  // The key is the frame's metaobject, which ties each frame class to the factory for its wrapper.
  RegisterFormWrapper(&TCisco7960ProfileFrame::staticMetaObject, &cisco7960_frames::MakeProfileWrapper);
  RegisterFormWrapper(&TCisco7960DeviceFrame::staticMetaObject, &cisco7960_frames::MakeDeviceWrapper);
}

// Undoes RegisterCisco7960Wrappers with the same pairs in reverse order. A frame added to one
// function must be added to the other.
void UnregisterCisco7960Wrappers() {
  UnregisterFormWrapper(&TCisco7960DeviceFrame::staticMetaObject, &cisco7960_frames::MakeDeviceWrapper);
  UnregisterFormWrapper(&TCisco7960ProfileFrame::staticMetaObject, &cisco7960_frames::MakeProfileWrapper);
}
