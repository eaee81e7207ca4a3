// UI-test wrappers of the TarnT profile and device frames (also those of the Aastra module),
// registered with the program's wrapper registry when the plug-in loads.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "DeskPhoneFrames.h"
#include "TarnTFrames.h"
#include "utc/UTCWrapper.h"
#ifdef VELM_AASTRA_WRAPPERS
#include "AastraPlugin.h"
#endif

namespace {

class TUTCTarnTBase_ProfileWrapper : public TUTCFormWrapper {
 public:
  explicit TUTCTarnTBase_ProfileWrapper(QWidget* c) : TUTCFormWrapper(TFrameOf{c}) {}
  TTarnTBaseProfileFrame* Frame() const { return qobject_cast<TTarnTBaseProfileFrame*>(FFrame.data()); }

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
    if (name == QLatin1String("SendSyslog")) {
      const bool done = DoCheckBox(f->ftfSyslogReg->chbSyslogIfNotRegistered, P2()) == 0;
      // The frame shows the setting as its General tab's combo.
      const int shown = f->cbSendSyslog->findData(f->ftfSyslogReg->chbSyslogIfNotRegistered->isChecked() ? 1 : 0);
      if (shown >= 0 && shown != f->cbSendSyslog->currentIndex()) f->cbSendSyslog->setCurrentIndex(shown);
      return done;
    }
    if (name == QLatin1String("AllowLocation"))
      return DoCheckBox(f->ftfLocOnPhone->chbAllowLocationSpecOnPhone, P2()) == 0;
    return false;
  }
};

class TUTCTarnTBase_Wrapper : public TUTCFormWrapper {
 public:
  explicit TUTCTarnTBase_Wrapper(QWidget* c) : TUTCFormWrapper(TFrameOf{c}) {}
  TTarnTBaseDeviceFrame* Frame() const { return qobject_cast<TTarnTBaseDeviceFrame*>(FFrame.data()); }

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

// Per-model wrappers answer as their base; the frames of TarnT Ficus, Laurel and Sequoia have none.
#define TARNT_PLAIN_WRAPPER(NAME, BASE) \
  class NAME : public BASE {            \
   public:                              \
    using BASE::BASE;                   \
  }
TARNT_PLAIN_WRAPPER(TUTCTarnTAcacia_ProfileWrapper, TUTCTarnTBase_ProfileWrapper);
TARNT_PLAIN_WRAPPER(TUTCTarnTAcacia_Wrapper, TUTCTarnTBase_Wrapper);
TARNT_PLAIN_WRAPPER(TUTCTarnTBaobab_ProfileWrapper, TUTCTarnTBase_ProfileWrapper);
TARNT_PLAIN_WRAPPER(TUTCTarnTBaobab_Wrapper, TUTCTarnTBase_Wrapper);
TARNT_PLAIN_WRAPPER(TUTCTarnTCatalpa_ProfileWrapper, TUTCTarnTBase_ProfileWrapper);
TARNT_PLAIN_WRAPPER(TUTCTarnTCatalpa_Wrapper, TUTCTarnTBase_Wrapper);
TARNT_PLAIN_WRAPPER(TUTCTarnTSumac_ProfileWrapper, TUTCTarnTBase_ProfileWrapper);
TARNT_PLAIN_WRAPPER(TUTCTarnTSumac_Wrapper, TUTCTarnTBase_Wrapper);
TARNT_PLAIN_WRAPPER(TUTCTarnTEbony_ProfileWrapper, TUTCTarnTBase_ProfileWrapper);
TARNT_PLAIN_WRAPPER(TUTCTarnTEbony_Wrapper, TUTCTarnTBase_Wrapper);
TARNT_PLAIN_WRAPPER(TUTCTarnTJuniper_ProfileWrapper, TUTCTarnTBase_ProfileWrapper);
TARNT_PLAIN_WRAPPER(TUTCTarnTJuniper_Wrapper, TUTCTarnTBase_Wrapper);
TARNT_PLAIN_WRAPPER(TUTCTarnTMahogany_ProfileWrapper, TUTCTarnTBase_ProfileWrapper);
TARNT_PLAIN_WRAPPER(TUTCTarnTMahogany_Wrapper, TUTCTarnTBase_Wrapper);
#ifdef VELM_AASTRA_WRAPPERS
TARNT_PLAIN_WRAPPER(TUTCAastra_ProfileWrapper, TUTCTarnTBase_ProfileWrapper);
TARNT_PLAIN_WRAPPER(TUTCAastra_Wrapper, TUTCTarnTBase_Wrapper);
#endif

template <class W>
TUTCFormWrapper* tarntMakeWrapper(QWidget* c) {
  return new W(c);
}

struct TTarnTWrapperRow {
  const QMetaObject* frame;
  TUTCWrapperFactory wrapper;
};

// In the order of registration.
#ifdef VELM_AASTRA_WRAPPERS
const TTarnTWrapperRow kTarnTWrapperRows[] = {
    {&TTarnTBaseProfileFrame::staticMetaObject, &tarntMakeWrapper<TUTCTarnTBase_ProfileWrapper>},
    {&TAastraProfileFrame::staticMetaObject, &tarntMakeWrapper<TUTCAastra_ProfileWrapper>},
    {&TTarnTBaseDeviceFrame::staticMetaObject, &tarntMakeWrapper<TUTCTarnTBase_Wrapper>},
    {&TAastraDeviceFrame::staticMetaObject, &tarntMakeWrapper<TUTCAastra_Wrapper>},
};
#else
const TTarnTWrapperRow kTarnTWrapperRows[] = {
    {&TTarnTBaseProfileFrame::staticMetaObject, &tarntMakeWrapper<TUTCTarnTBase_ProfileWrapper>},
    {&TTarnTBaseDeviceFrame::staticMetaObject, &tarntMakeWrapper<TUTCTarnTBase_Wrapper>},
    {&TTarnTSumacProfileFrame::staticMetaObject, &tarntMakeWrapper<TUTCTarnTSumac_ProfileWrapper>},
    {&TTarnTSumacDeviceFrame::staticMetaObject, &tarntMakeWrapper<TUTCTarnTSumac_Wrapper>},
    {&TTarnTBaobabDeviceFrame::staticMetaObject, &tarntMakeWrapper<TUTCTarnTBaobab_Wrapper>},
    {&TTarnTAcaciaProfileFrame::staticMetaObject, &tarntMakeWrapper<TUTCTarnTAcacia_ProfileWrapper>},
    {&TTarnTAcaciaDeviceFrame::staticMetaObject, &tarntMakeWrapper<TUTCTarnTAcacia_Wrapper>},
    {&TTarnTCatalpaProfileFrame::staticMetaObject, &tarntMakeWrapper<TUTCTarnTCatalpa_ProfileWrapper>},
    {&TTarnTCatalpaDeviceFrame::staticMetaObject, &tarntMakeWrapper<TUTCTarnTCatalpa_Wrapper>},
    {&TTarnTEbonyProfileFrame::staticMetaObject, &tarntMakeWrapper<TUTCTarnTEbony_ProfileWrapper>},
    {&TTarnTEbonyDeviceFrame::staticMetaObject, &tarntMakeWrapper<TUTCTarnTEbony_Wrapper>},
    {&TTarnTJuniperProfileFrame::staticMetaObject, &tarntMakeWrapper<TUTCTarnTJuniper_ProfileWrapper>},
    {&TTarnTJuniperDeviceFrame::staticMetaObject, &tarntMakeWrapper<TUTCTarnTJuniper_Wrapper>},
    {&TTarnTMahoganyProfileFrame::staticMetaObject, &tarntMakeWrapper<TUTCTarnTMahogany_ProfileWrapper>},
    {&TTarnTMahoganyDeviceFrame::staticMetaObject, &tarntMakeWrapper<TUTCTarnTMahogany_Wrapper>},
    {&TTarnTBaobabProfileFrame::staticMetaObject, &tarntMakeWrapper<TUTCTarnTBaobab_ProfileWrapper>},
};
#endif

// The wrappers live as long as the plug-in is loaded.
struct TTarnTWrapperRegistration {
  TTarnTWrapperRegistration() {
    for (const auto& r : kTarnTWrapperRows) RegisterFormWrapper(r.frame, r.wrapper);
  }
  ~TTarnTWrapperRegistration() {
    for (const auto& r : kTarnTWrapperRows) UnregisterFormWrapper(r.frame, r.wrapper);
  }
} gTarnTWrapperRegistration;

}  // namespace
