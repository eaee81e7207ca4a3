// UI-test wrappers of the device windows, registered at start-up.
#include <QAction>
#include <QPushButton>
#include <QTreeWidget>

#include "forms/devices/DeviceProfiles.h"
#include "forms/devices/DeviceStatus.h"
#include "forms/devices/MDevices.h"
#include "grid/VedavoGrid.h"
#include "utc/UTCWrapper.h"

namespace {

// Managed devices: commands press the actions and buttons; a table find selects the device row.
class TUTCMDevicesWrapper : public TUTCFormWrapper {
public:
  using TUTCFormWrapper::TUTCFormWrapper;
  TfrmMDevices* Form() const { return qobject_cast<TfrmMDevices*>(FForm.data()); }
  int UTCCommand() override {
    TfrmMDevices* f = Form();
    if (!f) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("Delete")) return SimpleAction(f->aDelete);
    if (c == QLatin1String("Profiles")) return ModalAction(f->aProfiles, QStringLiteral("TdlgDeviceProfiles"));
    if (c == QLatin1String("Update")) return SimpleAction(f->aUpdate);
    if (c == QLatin1String("Regenerate")) return SimpleAction(f->aRegenerate);
    if (c == QLatin1String("Apply")) return SimpleButton(f->btnApply);
    if (c == QLatin1String("Close")) return SimpleButton(f->btnClose);
    return -1;
  }
  bool UTCTableFind() override {
    TfrmMDevices* f = Form();
    return f && CmdName() == QLatin1String("Devices") &&
           DoPvTableFind(f->pvgDevices, {"", "Device ID", "Device Type", "Profile Name", "MAC Address", "Address",
                                         "Greeting Message"});
  }
};

// Device profiles: the tree walks a "/"-separated path; commands press the actions and buttons.
class TUTCDeviceProfilesWrapper : public TUTCFormWrapper {
public:
  using TUTCFormWrapper::TUTCFormWrapper;
  TdlgDeviceProfiles* Form() const { return qobject_cast<TdlgDeviceProfiles*>(FForm.data()); }
  int UTCCommand() override {
    TdlgDeviceProfiles* f = Form();
    if (!f) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("Delete")) return SimpleAction(f->aProfDelete);
    if (c == QLatin1String("Duplicate")) return SimpleAction(f->aProfCopy);
    if (c == QLatin1String("Apply")) return SimpleButton(f->btnProfileApply);
    if (c == QLatin1String("Undo")) return SimpleButton(f->btnProfileUndo);
    if (c == QLatin1String("OK")) return SimpleButton(f->btnOK);
    if (c == QLatin1String("Cancel")) return SimpleButton(f->btnCancel);
    return -1;
  }
  bool UTCSet() override {
    TdlgDeviceProfiles* f = Form();
    if (!f) return false;
    if (CmdName() == QLatin1String("Profile")) return SelectNodeByPath(f->tvProfiles, QLatin1Char('/'), QLatin1Char('"'), P2());
    if (CmdName() == QLatin1String("Rename")) {
      f->RenameProfile(P2());
      return true;
    }
    return false;
  }
};

class TUTCDeviceStatusWrapper : public TUTCFormWrapper {
public:
  using TUTCFormWrapper::TUTCFormWrapper;
  TfrmDeviceStatus* Form() const { return qobject_cast<TfrmDeviceStatus*>(FForm.data()); }
  int UTCCommand() override {
    TfrmDeviceStatus* f = Form();
    if (!f) return -1;
    if (CmdName() == QLatin1String("ClearFilter")) return SimpleButton(f->btnClearFilter);
    if (CmdName() == QLatin1String("Close")) return SimpleButton(f->btnClose);
    return -1;
  }
  bool UTCTableFind() override {
    TfrmDeviceStatus* f = Form();
    if (!f || CmdName() != QLatin1String("Devices")) return false;
    QStringList captions;
    for (int c = 0; c < kDevStatColCount; ++c) captions << DevStatColCaption(c);
    return DoPvTableFind(f->sgDispDevices, captions);
  }
};

const bool kRegistered = [] {
  RegisterFormWrapper(&TfrmMDevices::staticMetaObject,
                      [](QWidget* c) -> TUTCFormWrapper* { return new TUTCMDevicesWrapper(c); });
  RegisterFormWrapper(&TdlgDeviceProfiles::staticMetaObject,
                      [](QWidget* c) -> TUTCFormWrapper* { return new TUTCDeviceProfilesWrapper(c); });
  RegisterFormWrapper(&TfrmDeviceStatus::staticMetaObject,
                      [](QWidget* c) -> TUTCFormWrapper* { return new TUTCDeviceStatusWrapper(c); });
  return true;
}();

}  // namespace
