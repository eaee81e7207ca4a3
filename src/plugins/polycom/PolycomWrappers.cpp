// UI-test wrappers of the Polycom profile and device frames, registered with the program's wrapper registry
// while the plug-in file is loaded.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "DeskPhoneFrames.h"
#include "PolycomFrames.h"
#include "PolycomProfileFrame.h"
#include "utc/UTCWrapper.h"

namespace polycom_wrappers {

// Carries out test commands on a profile frame: CmdName picks the branch and P2 supplies the
// value. An unknown name answers false.
class TUTCPolycom_ProfileWrapper : public TUTCFormWrapper {
 public:
  explicit TUTCPolycom_ProfileWrapper(QWidget* control) : TUTCFormWrapper(TFrameOf{control}) {
    FForm = UTCCast<TPolycomProfileFrame>(control);
  }
  bool UTCSet() override {
    const QString name = CmdName();
    if (name == QLatin1String("SetText")) {
      FForm->mConfigXml->setPlainText(P2());
      return true;
    }
    if (name == QLatin1String("DeleteText")) {
      FForm->mConfigXml->selectAll();
      FForm->mConfigXml->clear();
      return true;
    }
    // The feature frames' boxes are disabled here: both answer false.
    if (name == QLatin1String("SendSyslog")) return DoCheckBox(FForm->ftfSyslogReg->chbSyslogIfNotRegistered, P2()) == 0;
    // Only a result of 0 counts as success for this box.
    if (name == QLatin1String("AllowLocation"))
      return DoCheckBox(FForm->ftfLocOnPhone->chbAllowLocationSpecOnPhone, P2()) == 0;
    return false;
  }

 private:
  // Points to the control given to the constructor and is not released here, so the frame has to
  // outlive the wrapper's use.
  TPolycomProfileFrame* FForm;
};

class TUTCPolycom_Wrapper : public TUTCFormWrapper {
 public:
  explicit TUTCPolycom_Wrapper(QWidget* control) : TUTCFormWrapper(TFrameOf{control}) {
    FForm = UTCCast<TPolycomDeviceFrame>(control);
  }
  bool UTCSet() override {
    const QString name = CmdName(), value = P2();
    if (name == QLatin1String("Profile")) return SetText(FForm->cbProfile, value);
    if (name == QLatin1String("DeviceId")) return SetText(FForm->edDeviceId, value);
    if (name == QLatin1String("Mac")) return SetText(FForm->edMAC, value);
    // Answers false without touching the frame, the same as for an unknown name.
    if (name == QLatin1String("Ip")) return false;
    // Any result but -1 counts as success here, a wider test than the one the profile wrapper
    // applies to its boxes.
    if (name == QLatin1String("UseMac")) return DoCheckBox(FForm->chbUseMAC, value) != -1;
    return false;
  }

 private:
  TPolycomDeviceFrame* FForm;
};

// The registry takes plain function pointers, so a free function stands in for the constructor.
// The new wrapper passes to the caller.
TUTCFormWrapper* MakeProfileWrapper(QWidget* c) { return new TUTCPolycom_ProfileWrapper(c); }
TUTCFormWrapper* MakeDeviceWrapper(QWidget* c) { return new TUTCPolycom_Wrapper(c); }

// Registered once per load, removed when the plug-in file unloads.
struct TRegistration {
  TRegistration() {
    RegisterFormWrapper(&TPolycomProfileFrame::staticMetaObject, &MakeProfileWrapper);
    RegisterFormWrapper(&TPolycomDeviceFrame::staticMetaObject, &MakeDeviceWrapper);
  }
  ~TRegistration() {
    // Names the same pairs of meta object and factory as the constructor, in reverse order.
    UnregisterFormWrapper(&TPolycomDeviceFrame::staticMetaObject, &MakeDeviceWrapper);
    UnregisterFormWrapper(&TPolycomProfileFrame::staticMetaObject, &MakeProfileWrapper);
  }
};
// Nothing uses this object by name: its construction and destruction at load and unload do the
// work.
const TRegistration kRegistration;

}  // namespace polycom_wrappers
