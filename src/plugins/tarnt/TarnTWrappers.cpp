// UI-test wrappers of the TarnT profile and device frames (also those of the Aastra module),
// registered with the program's wrapper registry when the plug-in loads.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "TarnTFrames.h"
#include "utc/UTCWrapper.h"

namespace {

class TUTCTarnTBase_ProfileWrapper : public TUTCFormWrapper {
 public:
  using TUTCFormWrapper::TUTCFormWrapper;
  TTarnTBaseProfileFrame* Frame() const { return qobject_cast<TTarnTBaseProfileFrame*>(FForm.data()); }

  bool UTCSet() override {
    TTarnTBaseProfileFrame* f = Frame();
    if (!f) return false;
    const QString name = CmdName();
    if (name == QLatin1String("SetText")) {
      f->mConfig->setPlainText(P2());
      return true;
    }
    if (name == QLatin1String("DeleteText")) {
      f->mConfig->selectAll();
      f->mConfig->clear();
      return true;
    }
    // "SendSyslog" and "AllowLocation" name feature frames this frame does not place.
    return false;
  }
};

class TUTCTarnTBase_Wrapper : public TUTCFormWrapper {
 public:
  using TUTCFormWrapper::TUTCFormWrapper;
  TTarnTBaseDeviceFrame* Frame() const { return qobject_cast<TTarnTBaseDeviceFrame*>(FForm.data()); }

  bool UTCSet() override {
    TTarnTBaseDeviceFrame* f = Frame();
    if (!f) return false;
    const QString name = CmdName();
    if (name == QLatin1String("Profile")) return SetText(f->cbProfile, P2());
    if (name == QLatin1String("DeviceId")) return SetText(f->edDeviceId, P2());
    if (name == QLatin1String("Mac")) return SetText(f->edMAC, P2());
    if (name == QLatin1String("UseMac"))
      return CheckBox(f->chbUseMac, P2().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) != -1;
    return false;  // "Ip" among them
  }
};

const bool kTarnTWrappersRegistered = [] {
  RegisterFormWrapper(&TTarnTBaseProfileFrame::staticMetaObject,
                      [](QWidget* c) -> TUTCFormWrapper* { return new TUTCTarnTBase_ProfileWrapper(c); });
  RegisterFormWrapper(&TTarnTBaseDeviceFrame::staticMetaObject,
                      [](QWidget* c) -> TUTCFormWrapper* { return new TUTCTarnTBase_Wrapper(c); });
  return true;
}();

}  // namespace
