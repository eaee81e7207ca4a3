#include "core/ServerRecords.h"
#include "forms/users/UserProfilePages.h"
#include "core/DllErrors.h"
#include "core/VelmExceptions.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

#include <memory>
#include <stdexcept>

#include "common/AdminGlyphs.h"
#include "core/CADTemplates.h"
#include "grid/ErrorList.h"
#include "core/CentralLists.h"
#include "core/CentralServices.h"
#include "core/DBMgrConnection.h"
#include "core/FileIO.h"
#include "core/GlobalConversions.h"
#include "core/Globals.h"
#include "core/MessageDlg.h"
#include "core/ServiceConfigLookups.h"
#include "core/VelmGroupsAll.h"
#include "core/VelmProfiles.h"
#include "core/WindowRegistry.h"
#include "forms/users/EMPSService.h"
#include "forms/users/UserFrames.h"
#include "kdb/modules/GlobalSettings.h"

const TMaxConfLenRec MaxConfLenRecs[kMaxConfLenCount] = {
    {"10 minutes", 10}, {"20 minutes", 20}, {"30 minutes", 30}, {"1 hour", 60},     {"2 hours", 120},   {"4 hours", 240},
    {"8 hours", 480},   {"1 day", 1440},    {"2 days", 2880},   {"5 days", 7200},   {"10 days", 14400}, {"Unlimited", 0}};

int MaxConfLenToId(int minutes) {
  if (minutes == 0) return kMaxConfLenCount - 1;
  for (int i = kMaxConfLenCount - 2; i >= 0; --i)
    if (MaxConfLenRecs[i].Minutes <= minutes) return i;
  return 0;
}

int IdToMaxConfLen(int id) { return id >= 0 && id < kMaxConfLenCount ? MaxConfLenRecs[id].Minutes : 0; }

namespace user_profile_pages_detail {

constexpr int kPickupGroups = 100;
constexpr int kAreaLayout = 46;
constexpr int kAreaSettings = 47;
// Client_Presence bits of the six presence boxes, in their order.
constexpr int kFirstPresenceBit = 2;

// The default password takes 0-9, A-Z and a-z; other printable characters are dropped with a beep.
class TPasswordCharFilter : public QObject {
public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const QString t = static_cast<QKeyEvent*>(event)->text();
      if (t.size() == 1 && t[0] >= QLatin1Char(' ') && !(t[0].unicode() < 128 && t[0].isLetterOrNumber())) {
        QApplication::beep();
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace user_profile_pages_detail

QString UserProfilesFirstError(const TVelmUserProfileList& profiles,
                               const std::function<bool(const QString&)>& playlistExists) {
  for (int i = 0; i < profiles.Count(); ++i) {
    const TVelmUserProfile* p = profiles.UserProfiles(i);
    if (p->InternalObjectState() == iosDeleted || p->IsAlienProfile()) continue;
    const QString name = p->ProfileName();
    const QString& pw = p->DefaultPassword;
    if (pw.size() < p->MinimunLength)
      return QStringLiteral("Default password in User Profile \"%1\" is shorter than the specified minimum length %2")
          .arg(name)
          .arg(p->MinimunLength);
    if (p->Pwd_NoRepeatedDigits && !pw.isEmpty() && HasRepeatingDigits(pw))
      return QStringLiteral("Default password in User Profile \"%1\" contains repeating digits.\r\nWhen entered on the "
                            "phone keypad, all passwords are treated as numeric")
          .arg(name);
    if (p->Pwd_DigitsOnly)
      for (QChar c : pw)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
          return QStringLiteral("Default password in User Profile \"%1\" can contain only the digits 0 through 9").arg(name);
    if (p->DirectPickupGroup > user_profile_pages_detail::kPickupGroups)
      return QStringLiteral("Direct pickup group index in User Profile \"%1\" is higher than count of allocated groups. "
                            "There are only %2 allocated groups.")
          .arg(name)
          .arg(user_profile_pages_detail::kPickupGroups);
    if (!p->MusicOnHold.isEmpty() && !playlistExists(p->MusicOnHold))
      return QStringLiteral("Music on Hold playlist not found in User Profile \"%1\"").arg(name);
  }
  return {};
}

void TUserProfilePages::CheckUserProfilesForErrors(const TVelmUserProfileList& profiles) {
  const QString error = UserProfilesFirstError(profiles, [](const QString& n) { return KDB_Settings::MoHPlaylistExists(n); });
  if (!error.isEmpty()) throw std::logic_error(error.toStdString());
}

// ---- the pages -----------------------------------------------------------------------------------

bool CallRulesEditorRegistered() { return TWindowRegistry::IsRegistered(QStringLiteral("TCallRulesMotherForm")); }

bool EditCallRulesThroughRegistry(QWidget* owner, TVelmUser* user, TVelmUserProfile* profile, bool editable,
                                  bool ownerIsUser) {
  if (!profile) return false;
  std::unique_ptr<QWidget> host(TWindowRegistry::Create(QStringLiteral("TCallRulesMotherForm"), owner));
  bool accepted = false;
  if (host && !QMetaObject::invokeMethod(host.get(), "Edit", Qt::DirectConnection, Q_RETURN_ARG(bool, accepted),
                                         Q_ARG(void*, user), Q_ARG(void*, profile), Q_ARG(bool, editable),
                                         Q_ARG(bool, ownerIsUser)))
    accepted = false;
  return accepted;
}

TUserProfilePages::TUserProfilePages(QWidget* parent) : QTabWidget(parent) {
  EditRules = [this](TVelmUserProfile& profile, bool editable) {
    return EditCallRulesThroughRegistry(this, nullptr, &profile, editable, false);
  };
  setObjectName(QStringLiteral("pcUserProfiles"));
  ListClientFiles = [](int area) {
    QStringList names;
    StreamerGetFileList(names, area);
    return names;
  };
  DeleteClientFile = [](int area, const QString& name) {
    StreamerDeleteFile(name, area);
    return true;
  };
  SendDIDasCLIVisible = [] { return UsersDialPlanUsesDIDs(true); };
  MessagingGatewayOn = [] {
    try {
      const auto* emps = KDB_Settings::SettingsModule().emps();
      return emps && emps->enabled;
    } catch (...) {
      return false;
    }
  };
  Build();
  // The gateway list is asked for at the first use after a login and may come later.
  try {
    connect(&TEMPSService::Instance(), &TEMPSService::GatewaysChanged, this, [this] { FillGatewaysListBox(); });
  } catch (const std::exception&) {
    // Without the messaging service the list stays as filled.
  }
}

void TUserProfilePages::Edited() {
  if (!Guarded() && OnEdit) OnEdit();
}

void TUserProfilePages::Build() {
  namespace D = user_profile_pages_detail;
  auto page = [this](const char* name, const char* caption) {
    auto* w = new QWidget(this);
    w->setObjectName(QString::fromLatin1(name));
    addTab(w, QString::fromLatin1(caption));
    return w;
  };
  auto box = [this](QWidget* owner, const char* name, const char* caption) {
    auto* b = new QCheckBox(QString::fromLatin1(caption), owner);
    b->setObjectName(QString::fromLatin1(name));
    connect(b, &QCheckBox::clicked, this, [this] { Edited(); });
    return b;
  };
  auto spin = [this](QWidget* owner, const char* name, int lo, int hi) {
    auto* s = new QSpinBox(owner);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(lo, hi);
    connect(s, &QSpinBox::valueChanged, this, [this] { Edited(); });
    return s;
  };
  auto combo = [this](QWidget* owner, const char* name) {
    auto* c = new QComboBox(owner);
    c->setObjectName(QString::fromLatin1(name));
    connect(c, &QComboBox::activated, this, [this] { Edited(); });
    return c;
  };

  // "&General".
  tsGeneral = page("tshUserGeneral", "&General");
  {
    auto* l = new QVBoxLayout(tsGeneral);
    auto* pw = new QGroupBox(QStringLiteral("Password"), tsGeneral);
    auto* pl = new QGridLayout(pw);
    meDefaultPassword = new QLineEdit(pw);
    meDefaultPassword->setObjectName(QStringLiteral("meDefaultPassword"));
    meDefaultPassword->setMaxLength(47);
    meDefaultPassword->installEventFilter(new D::TPasswordCharFilter(meDefaultPassword));
    connect(meDefaultPassword, &QLineEdit::textEdited, this, [this] { Edited(); });
    seMinimunLength = spin(pw, "seMinimunLength", 3, 32);
    sePasswordExpires = spin(pw, "sePasswordExpires", 0, 999);
    auto label = [](QWidget* owner, const char* caption, QWidget* buddy) {
      auto* lb = new QLabel(QString::fromLatin1(caption), owner);
      lb->setBuddy(buddy);
      return lb;
    };
    pl->addWidget(label(pw, "&Default", meDefaultPassword), 0, 0);
    pl->addWidget(meDefaultPassword, 0, 1);
    pl->addWidget(label(pw, "Minimum &length", seMinimunLength), 1, 0);
    pl->addWidget(seMinimunLength, 1, 1);
    pl->addWidget(label(pw, "Expires (&0 - never)", sePasswordExpires), 2, 0);
    pl->addWidget(sePasswordExpires, 2, 1);
    pl->addWidget(new QLabel(QStringLiteral("days"), pw), 2, 2);
    chbPwd_NotEqToExtension = box(pw, "chbPwd_NotEqToExtension", "Do not allow pass&word = extension");
    chbPwd_NoRepeatedDigits = box(pw, "chbPwd_NoRepeatedDigits", "Do &not allow repeating digits in password");
    chbPwd_DigitsOnly = box(pw, "chbPwd_DigitsOnly", "Allow digit passwords onl&y");
    pl->addWidget(chbPwd_NotEqToExtension, 0, 3);
    pl->addWidget(chbPwd_NoRepeatedDigits, 1, 3);
    pl->addWidget(chbPwd_DigitsOnly, 2, 3);
    l->addWidget(pw);

    auto* rest = new QGroupBox(tsGeneral);
    auto* rl = new QGridLayout(rest);
    cbLanguage = combo(rest, "cbLanguage");
    cbMusicOnHold = combo(rest, "cbMusicOnHold");
    rl->addWidget(label(rest, "Language", cbLanguage), 0, 0);
    rl->addWidget(cbLanguage, 0, 1);
    rl->addWidget(label(rest, "Music on &Hold", cbMusicOnHold), 1, 0);
    rl->addWidget(cbMusicOnHold, 1, 1);
    chbEnableVoiceMail = new QCheckBox(QStringLiteral("Enable &voice mail"), rest);
    chbEnableVoiceMail->setObjectName(QStringLiteral("chbEnableVoiceMail"));
    connect(chbEnableVoiceMail, &QCheckBox::clicked, this, [this] { VoiceMailClicked(); });
    chbCanRegUnmanDev = box(rest, "chbCanRegUnmanDev", "Can register un&managed devices");
    chbEnableVelmIEUsage = box(rest, "chbEnableVelmIEUsage", "Enable Direre/VelmIE usage");
    connect(chbEnableVelmIEUsage, &QCheckBox::clicked, this, [this] { ClientUsageRule(); });
    chbCanReturnCallsFromVM = box(rest, "chbCanReturnCallsFromVM", "Can return calls &from voice mail");
    chbEnableIM = box(rest, "chbEnableIM", "Enable &IM");
    chbDirectPickMember = box(rest, "chbDirectPickMember", "A mem&ber of pickup group #");
    connect(chbDirectPickMember, &QCheckBox::clicked, this, [this] { PickupRule(); });
    seDirectPickupGrp = spin(rest, "seDirectPickupGrp", 1, D::kPickupGroups);
    chbSendDIDasCLI = box(rest, "chbSendDIDasCLI", "&Send DID as calling party number");
    chbCanViewParkedCalls = box(rest, "chbCanViewParkedCalls", "Can view par&ked calls");
    chbUMviaMSExchange = box(rest, "chbUMviaMSExchange", "&Enable unified messaging using MS Exchange");
    chbAllow2SpecLoc = box(rest, "chbAllow2SpecLoc", "Automatically set location of bound device to Direre/VelmIE location");
    chbCL4VMPrompts = box(rest, "chbCL4VMPrompts", "Use call language for VM prompts");
    chbEnableMobileAccess = box(rest, "chbEnableMobileAccess", "Enable Mobile Access");
    chbEnableVelmIEVideo = box(rest, "chbEnableVelmIEVideo", "Enable &Video");
    chbAllowPresenceControl = box(rest, "chbAllowPresenceControl", "Can set presence / presence note of other users");
    chbCRMUserAccess = box(rest, "chbCRMUserAccess", "CRM User Access");
    chbDesktopIntegration = box(rest, "chbDesktopIntegration", "Desktop Integration");
    btRegenerate = new QPushButton(QStringLiteral("Regenerate Passwords"), rest);
    btRegenerate->setObjectName(QStringLiteral("btRegenerate"));
    btRegenerate->setToolTip(QStringLiteral("Caution: Following regeneration of passwords, currently configured unmanaged "
                                            "devices will need to be reconfigured before they will be able to register."));
    connect(btRegenerate, &QPushButton::clicked, this, [this] { RegenerateClicked(); });
    const QList<QWidget*> left = {chbEnableVoiceMail, chbCanReturnCallsFromVM, chbCanRegUnmanDev, chbEnableVelmIEUsage,
                                  chbEnableIM, chbEnableVelmIEVideo, chbAllowPresenceControl, chbDesktopIntegration};
    const QList<QWidget*> right = {chbSendDIDasCLI, chbCanViewParkedCalls, chbUMviaMSExchange, chbAllow2SpecLoc,
                                   chbCL4VMPrompts, chbEnableMobileAccess, chbCRMUserAccess};
    for (int i = 0; i < left.size(); ++i) rl->addWidget(left[i], 2 + i, 0, 1, 2);
    for (int i = 0; i < right.size(); ++i) rl->addWidget(right[i], 2 + i, 2, 1, 2);
    auto* pickup = new QHBoxLayout;
    pickup->addWidget(chbDirectPickMember);
    pickup->addWidget(seDirectPickupGrp);
    pickup->addStretch(1);
    rl->addLayout(pickup, 0, 2, 1, 2);
    rl->addWidget(btRegenerate, 1, 3);
    l->addWidget(rest, 1);
  }

  // "C&lient Settings".
  tsClientSettings = page("tsClientSettings", "C&lient Settings");
  {
    auto* l = new QGridLayout(tsClientSettings);
    chbUseClientSettings = box(tsClientSettings, "chbUseClientSettings", "Configure on client side");
    connect(chbUseClientSettings, &QCheckBox::clicked, this, [this] { EnDisableClientSettingsControls(); });
    auto* files = new QGroupBox(QStringLiteral("Direre/VelmIE settings"), tsClientSettings);
    auto* fl = new QGridLayout(files);
    auto fileRow = [&](int row, const char* caption, const char* listName, const char* lockName, const char* lockCaption,
                       const char* deleteName, const char* hint, int area, QLabel*& lbl, QComboBox*& list,
                       QCheckBox*& lock, QPushButton*& del) {
      lbl = new QLabel(QString::fromLatin1(caption), files);
      list = new QComboBox(files);
      list->setObjectName(QString::fromLatin1(listName));
      lbl->setBuddy(list);
      lock = box(files, lockName, lockCaption);
      del = new QPushButton(QStringLiteral("X"), files);
      del->setObjectName(QString::fromLatin1(deleteName));
      del->setToolTip(QString::fromLatin1(hint));
      del->setFixedWidth(28);
      fl->addWidget(lbl, row, 0);
      fl->addWidget(list, row, 1);
      fl->addWidget(del, row, 2);
      fl->addWidget(lock, row, 3);
      QComboBox* c = list;
      connect(list, &QComboBox::activated, this, [this] {
        Edited();
        EnDisableClientSettingsControls();
      });
      connect(del, &QPushButton::clicked, this, [this, area, c] { DeleteClientFileClicked(area, c); });
    };
    fileRow(0, "Layout file", "cbVelmIELayoutFile", "chbVelmIELayoutLocked", "Lock layout", "btnDeleteVelmIELayoutFile",
            "Delete layout file", D::kAreaLayout, lblLayoutFile, cbVelmIELayoutFile, chbVelmIELayoutLocked,
            btnDeleteVelmIELayoutFile);
    fileRow(1, "Settings file", "cbVelmIESettingsFile", "chbVelmIESettingsLocked", "Lock settings",
            "btnDeleteVelmIESettingsFile", "Delete settings file", D::kAreaSettings, lblSettingsFile,
            cbVelmIESettingsFile, chbVelmIESettingsLocked, btnDeleteVelmIESettingsFile);
    eZidaZerizozServer = new QLineEdit(files);
    eZidaZerizozServer->setObjectName(QStringLiteral("eZidaZerizozServer"));
    eZidaZerizozServer->setMaxLength(255);
    connect(eZidaZerizozServer, &QLineEdit::textEdited, this, [this] { Edited(); });
    fl->addWidget(new QLabel(QStringLiteral("Zidazerizoz server"), files), 2, 0);
    fl->addWidget(eZidaZerizozServer, 2, 1, 1, 3);

    gbCallGroups = new QGroupBox(QStringLiteral("Call Groups settings"), tsClientSettings);
    gbCallGroups->setObjectName(QStringLiteral("gbCallGroups"));
    auto* cg = new QGridLayout(gbCallGroups);
    chbACDNAOnUserActive = box(gbCallGroups, "chbACDNAOnUserActive",
                               "When active on a call as User, become Not Available as Agent or Operator");
    lblPresence = new QLabel(QStringLiteral("Become Not Available as Agent or Operator when I manually change my User presence to:"),
                             gbCallGroups);
    chbNotAvailable = box(gbCallGroups, "chbNotAvailable", "Not Available");
    chbBusy = box(gbCallGroups, "chbBusy", "Busy");
    chbAtLunch = box(gbCallGroups, "chbAtLunch", "At Lunch");
    chbInMeeting = box(gbCallGroups, "chbInMeeting", "In a Meeting");
    chbBeRightBack = box(gbCallGroups, "chbBeRightBack", "Be Right Back");
    chbAppearOffline = box(gbCallGroups, "chbAppearOffline", "Appear Offline");
    lblRing = new QLabel(QStringLiteral("Ring my phones for Hunt Group calls:"), gbCallGroups);
    chbHomePhone = box(gbCallGroups, "chbHomePhone", "Home Phone");
    chbCellPhone = box(gbCallGroups, "chbCellPhone", "Cell Phone");
    cg->addWidget(chbACDNAOnUserActive, 0, 0, 1, 3);
    cg->addWidget(lblPresence, 1, 0, 1, 3);
    const QCheckBox* const presence[] = {chbNotAvailable, chbBusy, chbAtLunch, chbInMeeting, chbBeRightBack, chbAppearOffline};
    for (int i = 0; i < 6; ++i) cg->addWidget(const_cast<QCheckBox*>(presence[i]), 2 + i / 3, i % 3);
    cg->addWidget(lblRing, 4, 0, 1, 3);
    cg->addWidget(chbHomePhone, 5, 0);
    cg->addWidget(chbCellPhone, 5, 1);

    gbCallerId = new QGroupBox(QStringLiteral("External phone bind - Use my Caller ID for received"), tsClientSettings);
    gbCallerId->setObjectName(QStringLiteral("gbCallerId"));
    auto* ci = new QHBoxLayout(gbCallerId);
    chbUseCID4ExternalCalls = box(gbCallerId, "chbUseCID4ExternalCalls", "External calls");
    chbUseCID4InternalCalls = box(gbCallerId, "chbUseCID4InternalCalls", "Internal calls");
    ci->addWidget(chbUseCID4ExternalCalls);
    ci->addWidget(chbUseCID4InternalCalls);

    auto radios = [&](const char* name, const char* caption, const QStringList& items, QButtonGroup*& group) {
      auto* g = new QGroupBox(QString::fromLatin1(caption), tsClientSettings);
      g->setObjectName(QString::fromLatin1(name));
      auto* gl = new QVBoxLayout(g);
      group = new QButtonGroup(g);
      for (int i = 0; i < items.size(); ++i) {
        auto* r = new QRadioButton(items[i], g);
        r->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(i));
        group->addButton(r, i);
        gl->addWidget(r);
      }
      connect(group, &QButtonGroup::idClicked, this, [this] { Edited(); });
      return g;
    };
    rgBindingPolicyType = radios("rgBindingPolicyType", "Binding to my device",
                                 {QStringLiteral("Allow all users to bind to my devices"),
                                  QStringLiteral("Allow only users matching my profile to bind to my devices"),
                                  QStringLiteral("Do not allow any users to bind to my devices")},
                                 bgBinding);
    rgSessionControlType = radios("rgSessionControlType", "Manage multiple incoming calls via",
                                  {QStringLiteral("Phone"), QStringLiteral("VelmIE")}, bgSession);
    l->addWidget(chbUseClientSettings, 0, 0, 1, 2);
    l->addWidget(files, 1, 0, 1, 2);
    l->addWidget(gbCallGroups, 2, 0, 1, 2);
    l->addWidget(gbCallerId, 3, 0, 1, 2);
    l->addWidget(rgBindingPolicyType, 4, 0);
    l->addWidget(rgSessionControlType, 4, 1);
    l->setRowStretch(5, 1);
  }

  // "Call Restric&tion".
  tsCallRestriction = page("tshUserRestriction", "Call Restric&tion");
  {
    auto* l = new QVBoxLayout(tsCallRestriction);
    l->setContentsMargins(0, 0, 0, 0);
    frameRestrictions = new TframeUsrProfileRestrictions(tsCallRestriction);
    frameRestrictions->setObjectName(QStringLiteral("frameUsrProfRest"));
    frameRestrictions->OnDataChange = [this](QObject*) { Edited(); };
    l->addWidget(frameRestrictions);
  }

  // "&External Messaging".
  tsExternalMessaging = page("tsEMPS", "&External Messaging");
  {
    auto* l = new QVBoxLayout(tsExternalMessaging);
    cbEMPSEnabled = box(tsExternalMessaging, "cbEMPSEnabled", "&Enabled");
    connect(cbEMPSEnabled, &QCheckBox::clicked, this, [this] { ExternalMessagingRule(); });
    gbAllowedGateways = new QGroupBox(QStringLiteral("Allowed gateways"), tsExternalMessaging);
    auto* gl = new QVBoxLayout(gbAllowedGateways);
    clbAllowedGateways = new QListWidget(gbAllowedGateways);
    clbAllowedGateways->setObjectName(QStringLiteral("clbAllowedGateways"));
    connect(clbAllowedGateways, &QListWidget::itemChanged, this, [this] { Edited(); });
    gl->addWidget(clbAllowedGateways);
    // One warning while the system's messaging gateway setting is off.
    elExternalMessaging = new VelmGrid::TErrorList(tsExternalMessaging);
    elExternalMessaging->setObjectName(QStringLiteral("elExternalMessaging"));
    elExternalMessaging->setFixedHeight(56);
    if (TGlyphsDM* glyphs = GlyphsDM()) elExternalMessaging->SetImages(glyphs->ImageList);
    elExternalMessaging->OnGetErrors = [this](QObject*, qtvcl::StringList& lines) {
      if (!(MessagingGatewayOn && MessagingGatewayOn()))
        lines.Add(QStringLiteral("External messaging is not enabled on the Velm until you go to Configure | External "
                                 "Messaging Settings and select to enable this service"));
    };
    elExternalMessaging->OnGetGlyphIndex = [](QObject*, qintptr) { return int(cgkWarning); };
    l->addWidget(cbEMPSEnabled);
    l->addWidget(gbAllowedGateways, 1);
    l->addWidget(elExternalMessaging);
  }

  // "Velm&network".
  tsVelmnetwork = page("tsNetwork", "Velm&network");
  {
    auto* l = new QVBoxLayout(tsVelmnetwork);
    auto* g = new QGroupBox(QStringLiteral("Redundancy"), tsVelmnetwork);
    auto* gl = new QGridLayout(g);
    cbFailoverNode = combo(g, "cbFailoverNode");
    connect(cbFailoverNode, &QComboBox::activated, this, [this] {
      UpdateDefaultFailoverNodeUrl();
      EnDisableFailoverControls();
    });
    cbFailoverTimeout = combo(g, "cbFailoverTimeout");
    lblFailoverTimeout = new QLabel(QStringLiteral("Automatic failover delay"), g);
    lblFailoverTimeout->setBuddy(cbFailoverTimeout);
    chbFailoverNodeUrl = box(g, "chbFailoverNodeUrl", "Override VelmIE login URL");
    connect(chbFailoverNodeUrl, &QCheckBox::clicked, this, [this] {
      UpdateDefaultFailoverNodeUrl();
      EnDisableFailoverControls();
    });
    edFailoverNodeUrl = new QLineEdit(g);
    edFailoverNodeUrl->setObjectName(QStringLiteral("edFailoverNodeUrl"));
    edFailoverNodeUrl->setMaxLength(255);
    connect(edFailoverNodeUrl, &QLineEdit::textEdited, this, [this] { Edited(); });
    cbMirror = new QCheckBox(QStringLiteral("Mirror voice mails and faxes to Failover system"), g);
    cbMirror->setObjectName(QStringLiteral("cbMirror"));
    // Written into the shown profile's own copy of its voice-mail settings at once.
    connect(cbMirror, &QCheckBox::clicked, this, [this](bool on) {
      if (Guarded()) return;
      TVelmUserProfile* p = Current ? Current() : nullptr;
      if (!p || !p->VMSettings) return;
      p->VMSettings = WithMirroring(*p->VMSettings, on);
      Edited();
    });
    gl->addWidget(new QLabel(QStringLiteral("Failover Velm"), g), 0, 0);
    gl->addWidget(cbFailoverNode, 0, 1);
    gl->addWidget(lblFailoverTimeout, 1, 0);
    gl->addWidget(cbFailoverTimeout, 1, 1);
    gl->addWidget(chbFailoverNodeUrl, 2, 0);
    gl->addWidget(edFailoverNodeUrl, 2, 1);
    gl->addWidget(cbMirror, 3, 0, 1, 2);
    l->addWidget(g);
    l->addStretch(1);
  }

  // "&Misc".
  tsMisc = page("tsMisc", "&Misc");
  {
    auto* l = new QGridLayout(tsMisc);
    auto group = [&](const char* caption) {
      auto* g = new QGroupBox(QString::fromLatin1(caption), tsMisc);
      new QVBoxLayout(g);
      return g;
    };
    auto* rules = group("Call Handling Rules");
    btnEditRules = new QPushButton(QStringLiteral("Edit Rules..."), rules);
    btnEditRules->setObjectName(QStringLiteral("btnEditRules"));
    connect(btnEditRules, &QPushButton::clicked, this, [this] { EditRulesClicked(); });
    chbPersonalCHRAllow = box(rules, "chbPersonalCHRAllow", "Allow personal rules");
    connect(chbPersonalCHRAllow, &QCheckBox::clicked, this, [this] { PersonalRulesRule(); });
    chbPersonalCHRFirst = box(rules, "chbPersonalCHRFirst", "Appl&y personal rules first");
    for (QWidget* w : {static_cast<QWidget*>(btnEditRules), static_cast<QWidget*>(chbPersonalCHRAllow),
                       static_cast<QWidget*>(chbPersonalCHRFirst)})
      rules->layout()->addWidget(w);
    auto* soft = group("Softphone");
    chbSoftphoneEnabled = box(soft, "chbSoftphoneEnabled", "&Enabled");
    connect(chbSoftphoneEnabled, &QCheckBox::clicked, this, [this] { SoftphoneRule(); });
    lblSoftphoneDSCP = new QLabel(QStringLiteral("&DSCP"), soft);
    velmseSoftphoneDSCP = spin(soft, "velmseSoftphoneDSCP", 0, 63);
    lblSoftphoneDSCP->setBuddy(velmseSoftphoneDSCP);
    lblSoftphoneDSCP->hide();
    velmseSoftphoneDSCP->hide();
    soft->layout()->addWidget(chbSoftphoneEnabled);
    auto* dtmf = group("DTMF Control");
    chbAllowUserAndAgentStatusControl = box(dtmf, "chbAllowUserAndAgentStatusControl", "Allow &User and Agent status control");
    chbAllowCallForwardingControl = box(dtmf, "chbAllowCallForwardingControl", "Allow Call &Forwarding control");
    dtmf->layout()->addWidget(chbAllowUserAndAgentStatusControl);
    dtmf->layout()->addWidget(chbAllowCallForwardingControl);
    auto* cad = new QGroupBox(QStringLiteral("CAD Templates"), tsMisc);
    auto* cadL = new QFormLayout(cad);
    cbInboundTemplate = new QComboBox(cad);
    cbInboundTemplate->setObjectName(QStringLiteral("cbInboundTemplate"));
    cbOutboundTemplate = new QComboBox(cad);
    cbOutboundTemplate->setObjectName(QStringLiteral("cbOutboundTemplate"));
    for (QComboBox* c : {cbInboundTemplate, cbOutboundTemplate})
      connect(c, &QComboBox::activated, this, [this] { TemplatesChanged(); });
    cadL->addRow(QStringLiteral("Inbound"), cbInboundTemplate);
    cadL->addRow(QStringLiteral("Outbound"), cbOutboundTemplate);
    auto* ext = group("External Phone Associations");
    chbAllowBinding = box(ext, "chbAllowBinding", "A&llow Binding to VelmIE");
    ext->layout()->addWidget(chbAllowBinding);
    auto* im = new QGroupBox(QStringLiteral("Instant Messages History"), tsMisc);
    auto* imL = new QHBoxLayout(im);
    edIMDuringPeriod = new QLineEdit(im);
    edIMDuringPeriod->setObjectName(QStringLiteral("edIMDuringPeriod"));
    edIMDuringPeriod->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edIMDuringPeriod));
    edIMDuringPeriod->setFixedWidth(60);
    connect(edIMDuringPeriod, &QLineEdit::textEdited, this, [this] { HistoryPeriodChanged(); });
    imL->addWidget(new QLabel(QStringLiteral("Store Instant Message History on system for"), im));
    imL->addWidget(edIMDuringPeriod);
    imL->addWidget(new QLabel(QStringLiteral("days"), im));
    imL->addStretch(1);
    auto* mon = group("Call Monitoring");
    cbCanMonitor = new QCheckBox(QStringLiteral("Can Monitor"), mon);
    cbCanMonitor->setObjectName(QStringLiteral("cbCanMonitor"));
    cbCanBeMonitored = new QCheckBox(QStringLiteral("Can be Monitored"), mon);
    cbCanBeMonitored->setObjectName(QStringLiteral("cbCanBeMonitored"));
    mon->layout()->addWidget(cbCanMonitor);
    mon->layout()->addWidget(cbCanBeMonitored);
    // Written into the shown profile at once.
    connect(cbCanMonitor, &QCheckBox::clicked, this, [this](bool on) {
      if (Guarded()) return;
      if (TVelmUserProfile* p = Current ? Current() : nullptr) p->CanMonitor = on;
      Edited();
    });
    connect(cbCanBeMonitored, &QCheckBox::clicked, this, [this](bool on) {
      if (Guarded()) return;
      if (TVelmUserProfile* p = Current ? Current() : nullptr) p->CanBeMonitored = on;
      Edited();
    });
    l->addWidget(rules, 0, 0);
    l->addWidget(soft, 0, 1);
    l->addWidget(dtmf, 1, 0);
    l->addWidget(cad, 1, 1);
    l->addWidget(ext, 2, 0);
    l->addWidget(mon, 2, 1);
    l->addWidget(im, 3, 0, 1, 2);
    l->setRowStretch(4, 1);
  }

  // "Audio Con&ferencing".
  tsConferencing = page("pcAudioConferencing", "Audio Con&ferencing");
  {
    auto* l = new QVBoxLayout(tsConferencing);
    chbConfManager = box(tsConferencing, "chbConfManager", "Conference &manager");
    auto* g = new QGroupBox(QStringLiteral("Conference configuration rights"), tsConferencing);
    auto* gl = new QGridLayout(g);
    chbCanUseConfSystem = box(g, "chbCanUseConfSystem", "Can use audio conferencing &system ");
    connect(chbCanUseConfSystem, &QCheckBox::clicked, this, [this] { ConferencingRule(); });
    cbMaxConfLen = combo(g, "cbMaxConfLen");
    for (const TMaxConfLenRec& r : MaxConfLenRecs) cbMaxConfLen->addItem(QString::fromLatin1(r.Text), r.Minutes);
    seMaxConfMembers = spin(g, "seMaxConfMembers", 3, 60);
    chbConfRecord = box(g, "chbConfRecord", "Allow&ed to record conference");
    chbConfRecord->setEnabled(false);
    chbUseConfDID = box(g, "chbUseConfDID", "Allowed to use &DID");
    auto* lenLabel = new QLabel(QStringLiteral("Maximum conference &length"), g);
    lenLabel->setBuddy(cbMaxConfLen);
    auto* memLabel = new QLabel(QStringLiteral("Maximum &number of conference participants"), g);
    memLabel->setBuddy(seMaxConfMembers);
    gl->addWidget(chbCanUseConfSystem, 0, 0, 1, 2);
    gl->addWidget(lenLabel, 1, 0);
    gl->addWidget(cbMaxConfLen, 1, 1);
    gl->addWidget(memLabel, 2, 0);
    gl->addWidget(seMaxConfMembers, 2, 1);
    gl->addWidget(chbConfRecord, 3, 0, 1, 2);
    gl->addWidget(chbUseConfDID, 4, 0, 1, 2);
    l->addWidget(chbConfManager);
    l->addWidget(g);
    l->addStretch(1);
  }
}

// ---- filling -------------------------------------------------------------------------------------

void TUserProfilePages::FillVelmIEFileComboBox(int area, QComboBox* list) {
  list->clear();
  list->addItem(QStringLiteral("None"), 0);
  QStringList names;
  try {
    names = ListClientFiles ? ListClientFiles(area) : QStringList();
  } catch (const std::exception&) {
    names.clear();  // no file area on this system: only "None"
  }
  for (int i = 0; i < names.size(); ++i) list->addItem(names[i], i + 1);
}

void TUserProfilePages::FillGatewaysListBox() {
  const QSignalBlocker block(clbAllowedGateways);
  // A list that arrives late keeps the checks shown; into an empty list the shown profile's go.
  QStringList checked;
  for (int i = 0; i < clbAllowedGateways->count(); ++i)
    if (clbAllowedGateways->item(i)->checkState() == Qt::Checked)
      checked << clbAllowedGateways->item(i)->data(Qt::UserRole).toString();
  const TVelmUserProfile* shown = clbAllowedGateways->count() == 0 && Current ? Current() : nullptr;
  clbAllowedGateways->clear();
  TEMPSService& s = TEMPSService::Instance();
  for (int i = 0; i < s.CountGateways(); ++i) {
    auto* item = new QListWidgetItem(s.GatewayTitle(i), clbAllowedGateways);
    const QString name = s.GatewayName(i);
    item->setData(Qt::UserRole, name);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    const bool on = shown ? shown->GetIsServiceAllowed(name) : checked.contains(name);
    item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  }
  ExternalMessagingRule();
}

void TUserProfilePages::RefillLanguages() {
  const bool guard = FFilling;
  FFilling = true;
  const QVariant shown = cbLanguage->currentData();
  try {
    FillComboUserLanguages(*cbLanguage);
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
  const int at = cbLanguage->findData(shown);
  cbLanguage->setCurrentIndex(at);
  FFilling = guard;
}

void TUserProfilePages::FillLists() {
  const bool guard = FFilling;
  FFilling = true;
  try {
    FillComboUserLanguages(*cbLanguage);
  } catch (const std::exception&) {
    cbLanguage->clear();
    cbLanguage->addItem(QStringLiteral("SYSTEM LANGUAGE"), 0);
  }
  cbMusicOnHold->clear();
  try {
    QStringList playlists;
    KDB_Settings::GetMusicOnHoldPlaylists(playlists);
    cbMusicOnHold->addItems(playlists);
  } catch (const std::exception&) {
    cbMusicOnHold->addItem(QString::fromLatin1(KDB_Settings::kMoHNoChange));
  }
  FillVelmIEFileComboBox(user_profile_pages_detail::kAreaLayout, cbVelmIELayoutFile);
  FillVelmIEFileComboBox(user_profile_pages_detail::kAreaSettings, cbVelmIESettingsFile);
  FillGatewaysListBox();
  cbFailoverNode->clear();
  try {
    TIdItems nodes;
    GetFailoverNodes(nodes, -1);
    for (int i = 0; i < nodes.Texts.size(); ++i) cbFailoverNode->addItem(nodes.Texts[i], nodes.Ids[i]);
  } catch (const std::exception&) {
    cbFailoverNode->clear();
  }
  if (cbFailoverNode->count() == 0) {
    cbFailoverNode->addItem(QStringLiteral("Default (None)"), 0);
  }
  FillFailoverDelayCombo(cbFailoverTimeout);
  FillTemplateLists();
  elExternalMessaging->UpdateList();
  FFilling = guard;
}

// ---- profile to controls and back ----------------------------------------------------------------

namespace user_profile_pages_detail {

void SelectByData(QComboBox* c, const QVariant& v) { c->setCurrentIndex(c->findData(v)); }

QString FileOf(const QComboBox* c) { return c->currentIndex() > 0 ? c->currentText() : QString(); }

void ShowFile(QComboBox* c, const QString& name) {
  const int at = name.isEmpty() ? -1 : c->findText(name, Qt::MatchExactly);
  c->setCurrentIndex(at > 0 ? at : 0);
}

}  // namespace user_profile_pages_detail

QList<QCheckBox*> TUserProfilePages::PresenceBoxes() const {
  return {chbNotAvailable, chbBusy, chbAtLunch, chbInMeeting, chbBeRightBack, chbAppearOffline};
}

void TUserProfilePages::ShowUserProfileInDialog(const TVelmUserProfile& p) {
  namespace D = user_profile_pages_detail;
  const bool wasFilling = FFilling;
  FFilling = true;
  struct Restore {
    bool& flag;
    bool value;
    ~Restore() { flag = value; }
  } restore{FFilling, wasFilling};

  meDefaultPassword->setText(p.DefaultPassword);
  seMinimunLength->setValue(p.MinimunLength);
  sePasswordExpires->setValue(p.PasswordExpPeriod);
  chbPwd_NotEqToExtension->setChecked(p.Pwd_NotEqToExtension);
  chbPwd_NoRepeatedDigits->setChecked(p.Pwd_NoRepeatedDigits);
  chbPwd_DigitsOnly->setChecked(p.Pwd_DigitsOnly);
  D::SelectByData(cbLanguage, p.Language + 1);
  if (!p.MusicOnHold.isEmpty() || cbMusicOnHold->count() == 0) {
    const int at = p.MusicOnHold.isEmpty() ? -1 : cbMusicOnHold->findText(p.MusicOnHold, Qt::MatchExactly | Qt::MatchCaseSensitive);
    cbMusicOnHold->setCurrentIndex(at > 0 ? at : -1);
  } else {
    cbMusicOnHold->setCurrentIndex(0);
  }
  chbEnableVoiceMail->setChecked(p.VMEnable);
  chbCanRegUnmanDev->setChecked(p.CanRegUnmanDev);
  chbEnableVelmIEUsage->setChecked(p.EnableVelmIEUsage);
  chbCanReturnCallsFromVM->setChecked(p.CanReturnCallsFromVM);
  chbEnableIM->setChecked(!p.DisableIM);
  chbEnableVelmIEVideo->setChecked(p.EnableVelmIEVideo);
  chbAllowPresenceControl->setChecked(p.AllowPresenceControl);
  chbDesktopIntegration->setChecked(p.DesktopIntegration);
  ClientUsageRule();
  seDirectPickupGrp->setValue(std::clamp(std::abs(p.DirectPickupGroup), 1, D::kPickupGroups));
  chbDirectPickMember->setChecked(p.DirectPickupGroup > 0);
  PickupRule();
  chbSendDIDasCLI->setChecked(p.CallingNumber_as_DID);
  chbCanViewParkedCalls->setChecked(p.CanViewParkedCalls);
  chbUMviaMSExchange->setChecked(p.UMviaMSExchange);
  chbAllow2SpecLoc->setChecked(p.Allow2SpecifyLocation);
  chbCL4VMPrompts->setChecked(p.CL4VMPrompts);
  chbEnableMobileAccess->setChecked(p.EnableMobileAccess);
  chbCRMUserAccess->setChecked(p.CRMUserAccess);
  VoiceMailRule();

  chbUseClientSettings->setChecked(p.UseClientSettings);
  D::ShowFile(cbVelmIELayoutFile, p.VelmIELayoutFile);
  chbVelmIELayoutLocked->setChecked(p.VelmIELayoutLocked);
  D::ShowFile(cbVelmIESettingsFile, p.VelmIESettingsFile);
  chbVelmIESettingsLocked->setChecked(p.VelmIESettingsLocked);
  eZidaZerizozServer->setText(p.ZidaZerizozServer);
  chbACDNAOnUserActive->setChecked(p.ACDNAOnUserActive);
  const QList<QCheckBox*> presence = PresenceBoxes();
  for (int i = 0; i < presence.size(); ++i)
    presence[i]->setChecked(p.ACDNAOnPresenceSet & (1u << (D::kFirstPresenceBit + i)));
  chbHomePhone->setChecked(p.RingMyPhonesForHuntGroupCallsSet & (1u << PREFER_HOME_FOR_HUNT));
  chbCellPhone->setChecked(p.RingMyPhonesForHuntGroupCallsSet & (1u << PREFER_CELL_FOR_HUNT));
  chbUseCID4ExternalCalls->setChecked(p.UseCID4ExternalCalls);
  chbUseCID4InternalCalls->setChecked(p.UseCID4InternalCalls);
  const int binding = int(p.DevicesAccessPolicy.BindingPolicy_);
  bgBinding->button(binding >= 0 && binding <= 2 ? binding : 0)->setChecked(true);
  // The control type shows whether or not it is forced, so that saving keeps it.
  bgSession->button(int(p.SessionControlInfo.ControlType) == 1 ? 1 : 0)->setChecked(true);
  EnDisableClientSettingsControls();

  frameRestrictions->SetRestrictions(const_cast<TUsrRestrictionList*>(&p.Restrictions));
  frameRestrictions->SetPolicy(p.CallRestrPolicy);

  cbEMPSEnabled->setChecked(p.ExternalMessaging);
  {
    const QSignalBlocker block(clbAllowedGateways);
    for (int i = 0; i < clbAllowedGateways->count(); ++i) {
      QListWidgetItem* item = clbAllowedGateways->item(i);
      item->setCheckState(p.GetIsServiceAllowed(item->data(Qt::UserRole).toString()) ? Qt::Checked : Qt::Unchecked);
    }
  }
  ExternalMessagingRule();

  const int node = cbFailoverNode->findData(p.FailoverNodeId);
  cbFailoverNode->setCurrentIndex(node >= 0 ? node : 0);
  SetFailoverDelayCombo(cbFailoverTimeout, p.FailoverTimeout);
  chbFailoverNodeUrl->setChecked(!p.FailoverNodeUrl.isEmpty());
  if (chbFailoverNodeUrl->isChecked()) edFailoverNodeUrl->setText(p.FailoverNodeUrl);
  else UpdateDefaultFailoverNodeUrl();
  cbMirror->setChecked(p.VMSettings && p.VMSettings->Mirroring);
  EnDisableFailoverControls();

  chbPersonalCHRAllow->setChecked(p.PersonalCHRAllow);
  chbPersonalCHRFirst->setChecked(p.PersonalCHRFirst);
  PersonalRulesRule();
  chbSoftphoneEnabled->setChecked(p.SoftphoneEnabled);
  velmseSoftphoneDSCP->setValue(p.SoftphoneDSCP);
  SoftphoneRule();
  chbAllowUserAndAgentStatusControl->setChecked(p.AllowUserAndAgentStatusControl);
  chbAllowCallForwardingControl->setChecked(p.AllowCallForwardingControll);
  try {
    SetCADTemplateSetToComboboxes(p.CADTemplates, cbInboundTemplate, cbOutboundTemplate);
  } catch (const std::exception&) {
  }
  RememberedTemplates = p.CADTemplates;
  chbAllowBinding->setChecked(p.AllowBinding);
  edIMDuringPeriod->setText(QString::number(p.maxMsgPeriod == 0 ? 120 : p.maxMsgPeriod));
  cbCanMonitor->setChecked(p.CanMonitor);
  cbCanBeMonitored->setChecked(p.CanBeMonitored);

  chbConfManager->setChecked(p.ConfManager);
  chbCanUseConfSystem->setChecked(p.CanUseConfSystem);
  cbMaxConfLen->setCurrentIndex(MaxConfLenToId(p.MaxConfLen));
  seMaxConfMembers->setValue(p.MaxConfMembers);
  chbConfRecord->setChecked(p.ConfRecord);
  chbUseConfDID->setChecked(p.UseConfDID);
  ConferencingRule();
}

void TUserProfilePages::GetUserValuesFromDialog(TVelmUserProfile& p) {
  namespace D = user_profile_pages_detail;
  p.DefaultPassword = meDefaultPassword->text();
  p.MinimunLength = qint16(seMinimunLength->value());
  p.PasswordExpPeriod = qint16(sePasswordExpires->value());
  p.Pwd_NotEqToExtension = chbPwd_NotEqToExtension->isChecked();
  p.Pwd_NoRepeatedDigits = chbPwd_NoRepeatedDigits->isChecked();
  p.Pwd_DigitsOnly = chbPwd_DigitsOnly->isChecked();
  p.Language = (cbLanguage->currentIndex() >= 0 ? cbLanguage->currentData().toInt() : 0) - 1;
  p.MusicOnHold = cbMusicOnHold->currentIndex() > 0 ? cbMusicOnHold->currentText() : QString();
  p.VMEnable = chbEnableVoiceMail->isChecked();
  p.CanRegUnmanDev = chbCanRegUnmanDev->isChecked();
  p.EnableVelmIEUsage = p.Advanced_VelmIE = chbEnableVelmIEUsage->isChecked();
  p.CanReturnCallsFromVM = chbCanReturnCallsFromVM->isChecked();
  p.DisableIM = !chbEnableIM->isChecked();
  p.DirectPickupGroup = chbDirectPickMember->isChecked() ? seDirectPickupGrp->value() : -seDirectPickupGrp->value();
  p.CallingNumber_as_DID = chbSendDIDasCLI->isChecked();
  p.CanViewParkedCalls = chbCanViewParkedCalls->isChecked();
  p.UMviaMSExchange = chbUMviaMSExchange->isChecked();
  p.Allow2SpecifyLocation = chbAllow2SpecLoc->isChecked();
  p.CL4VMPrompts = chbCL4VMPrompts->isChecked();
  p.EnableMobileAccess = chbEnableMobileAccess->isChecked();
  p.EnableVelmIEVideo = chbEnableVelmIEVideo->isChecked();
  p.AllowPresenceControl = chbAllowPresenceControl->isChecked();
  p.CRMUserAccess = chbCRMUserAccess->isChecked();
  p.DesktopIntegration = chbDesktopIntegration->isChecked();

  p.UseClientSettings = chbUseClientSettings->isChecked();
  auto file = [](QComboBox* c, QString& name, qint32& version) {
    const QString chosen = D::FileOf(c);
    if (!chosen.isEmpty() && chosen != name) ++version;
    name = chosen;
  };
  file(cbVelmIELayoutFile, p.VelmIELayoutFile, p.VelmIELayoutFileVersion);
  file(cbVelmIESettingsFile, p.VelmIESettingsFile, p.VelmIESettingsFileVersion);
  p.VelmIELayoutLocked = chbVelmIELayoutLocked->isChecked();
  p.VelmIESettingsLocked = chbVelmIESettingsLocked->isChecked();
  p.ZidaZerizozServer = eZidaZerizozServer->text();
  p.ACDNAOnUserActive = chbACDNAOnUserActive->isChecked();
  quint32 presence = 0;
  const QList<QCheckBox*> boxes = PresenceBoxes();
  for (int i = 0; i < boxes.size(); ++i)
    if (boxes[i]->isChecked()) presence |= 1u << (D::kFirstPresenceBit + i);
  p.ACDNAOnPresenceSet = presence;
  p.RingMyPhonesForHuntGroupCallsSet = (chbHomePhone->isChecked() ? 1u << PREFER_HOME_FOR_HUNT : 0u) |
                                       (chbCellPhone->isChecked() ? 1u << PREFER_CELL_FOR_HUNT : 0u);
  p.UseCID4ExternalCalls = chbUseCID4ExternalCalls->isChecked();
  p.UseCID4InternalCalls = chbUseCID4InternalCalls->isChecked();
  p.DevicesAccessPolicy.BindingPolicy_ = BindingPolicyType(std::max(0, bgBinding->checkedId()));
  p.SessionControlInfo.Force = p.UseClientSettings ? TCC_FSCT_USE_USER_PREF : TCC_FSCT_FORCE;
  p.SessionControlInfo.ControlType = SessionControlType(std::max(0, bgSession->checkedId()));

  p.CallRestrPolicy = frameRestrictions->Policy();

  p.ExternalMessaging = cbEMPSEnabled->isChecked();
  for (int i = 0; i < clbAllowedGateways->count(); ++i) {
    const QListWidgetItem* item = clbAllowedGateways->item(i);
    p.SetIsServiceAllowed(item->data(Qt::UserRole).toString(), item->checkState() == Qt::Checked);
  }

  if (currentWidget() == tsVelmnetwork) {
    if (cbFailoverNode->currentIndex() >= 0) p.FailoverNodeId = cbFailoverNode->currentData().toInt();
    if (cbFailoverTimeout->currentIndex() >= 0) p.FailoverTimeout = cbFailoverTimeout->currentData().toInt();
    p.FailoverNodeUrl = chbFailoverNodeUrl->isChecked() ? edFailoverNodeUrl->text() : QString();
  }

  p.PersonalCHRAllow = chbPersonalCHRAllow->isChecked();
  p.PersonalCHRFirst = chbPersonalCHRFirst->isChecked();
  p.SoftphoneEnabled = chbSoftphoneEnabled->isChecked();
  p.SoftphoneDSCP = qint16(velmseSoftphoneDSCP->value());
  p.AllowUserAndAgentStatusControl = chbAllowUserAndAgentStatusControl->isChecked();
  p.AllowCallForwardingControll = chbAllowCallForwardingControl->isChecked();
  try {
    GetCADTemplateSetFromComboboxes(p.CADTemplates, cbInboundTemplate, cbOutboundTemplate);
  } catch (const std::exception&) {
  }
  p.AllowBinding = chbAllowBinding->isChecked();
  p.CanMonitor = cbCanMonitor->isChecked();
  p.CanBeMonitored = cbCanBeMonitored->isChecked();

  p.ConfManager = chbConfManager->isChecked();
  p.CanUseConfSystem = chbCanUseConfSystem->isChecked();
  p.MaxConfLen = IdToMaxConfLen(cbMaxConfLen->currentIndex());
  p.MaxConfMembers = seMaxConfMembers->value();
  p.ConfRecord = chbConfRecord->isChecked();
  p.UseConfDID = chbUseConfDID->isChecked();
}

void TUserProfilePages::FillTemplateLists() {
  try {
    FillCADTemplateCombobox(cbInboundTemplate);
    FillCADTemplateCombobox(cbOutboundTemplate);
  } catch (const std::exception&) {
    cbInboundTemplate->clear();
    cbOutboundTemplate->clear();
  }
}

void TUserProfilePages::RefillTemplates() {
  FillTemplateLists();
  try {
    SetCADTemplateSetToComboboxes(RememberedTemplates, cbInboundTemplate, cbOutboundTemplate);
  } catch (const std::exception&) {
  }
}

void TUserProfilePages::UserClearAll() {
  const bool wasFilling = FFilling;
  FFilling = true;
  QWidget* active = currentWidget();
  for (QCheckBox* b : tsGeneral->findChildren<QCheckBox*>()) b->setChecked(false);
  meDefaultPassword->clear();
  for (QSpinBox* s : tsGeneral->findChildren<QSpinBox*>()) s->setValue(60);
  chbEnableVoiceMail->setChecked(true);
  chbCanRegUnmanDev->setChecked(true);
  chbEnableVelmIEUsage->setChecked(true);
  chbEnableIM->setChecked(true);
  cbVelmIELayoutFile->setCurrentIndex(0);
  cbVelmIESettingsFile->setCurrentIndex(0);
  chbVelmIELayoutLocked->setChecked(false);
  chbVelmIESettingsLocked->setChecked(false);
  seMinimunLength->setValue(4);
  sePasswordExpires->setValue(0);
  seDirectPickupGrp->setValue(1);
  chbDirectPickMember->setChecked(false);
  frameRestrictions->SetFakeRestrictions(std::make_unique<TUsrRestrictionList>());
  frameRestrictions->SetPolicy(int(tur_PhoneOnly));
  cbEMPSEnabled->setChecked(false);
  {
    const QSignalBlocker block(clbAllowedGateways);
    for (int i = 0; i < clbAllowedGateways->count(); ++i) clbAllowedGateways->item(i)->setCheckState(Qt::Unchecked);
  }
  for (QCheckBox* b : {chbAllow2SpecLoc, chbAllowUserAndAgentStatusControl, chbAllowCallForwardingControl, chbAllowBinding,
                       cbCanMonitor, cbCanBeMonitored, chbPersonalCHRFirst})
    b->setChecked(false);
  chbSoftphoneEnabled->setChecked(true);
  velmseSoftphoneDSCP->setValue(0);
  chbPersonalCHRAllow->setChecked(true);
  VoiceMailRule();
  ClientUsageRule();
  PickupRule();
  PersonalRulesRule();
  SoftphoneRule();
  ExternalMessagingRule();
  ConferencingRule();
  EnDisableClientSettingsControls();
  if (active && indexOf(active) >= 0 && isTabVisible(indexOf(active))) setCurrentWidget(active);
  FFilling = wasFilling;
}

// ---- enabling rules ------------------------------------------------------------------------------

void TUserProfilePages::VoiceMailRule() {
  chbCanReturnCallsFromVM->setEnabled(chbEnableVoiceMail->isChecked());
  if (!chbEnableVoiceMail->isChecked()) chbCanReturnCallsFromVM->setChecked(false);
  chbSendDIDasCLI->setEnabled(!SendDIDasCLIVisible || SendDIDasCLIVisible());
}

void TUserProfilePages::ClientUsageRule() {
  const bool on = chbEnableVelmIEUsage->isChecked();
  for (QCheckBox* b : {chbEnableIM, chbEnableVelmIEVideo, chbAllowPresenceControl, chbDesktopIntegration}) {
    b->setEnabled(on);
    if (!on) b->setChecked(false);
  }
  setTabVisible(indexOf(tsExternalMessaging), on);
}

void TUserProfilePages::PickupRule() { seDirectPickupGrp->setEnabled(chbDirectPickMember->isChecked()); }

void TUserProfilePages::PersonalRulesRule() { chbPersonalCHRFirst->setEnabled(chbPersonalCHRAllow->isChecked()); }

void TUserProfilePages::SoftphoneRule() {
  lblSoftphoneDSCP->setEnabled(chbSoftphoneEnabled->isChecked());
  velmseSoftphoneDSCP->setEnabled(chbSoftphoneEnabled->isChecked());
}

void TUserProfilePages::ExternalMessagingRule() {
  gbAllowedGateways->setEnabled(cbEMPSEnabled->isChecked());
  clbAllowedGateways->viewport()->update();
}

void TUserProfilePages::ConferencingRule() {
  const bool on = chbCanUseConfSystem->isChecked();
  cbMaxConfLen->setEnabled(on);
  seMaxConfMembers->setEnabled(on);
  chbUseConfDID->setEnabled(on);
  chbConfRecord->setEnabled(false);
}

void TUserProfilePages::EnDisableClientSettingsControls() {
  const bool e = HasEditRight(IPC_DBMgr::artCMNonAdminProfiles) && !chbUseClientSettings->isChecked();
  const QList<QWidget*> controls = {lblLayoutFile,        lblSettingsFile,         cbVelmIELayoutFile,  cbVelmIESettingsFile,
                                    rgBindingPolicyType,  rgSessionControlType,    gbCallerId,          chbUseCID4ExternalCalls,
                                    chbUseCID4InternalCalls, gbCallGroups,         chbACDNAOnUserActive, lblPresence,
                                    chbNotAvailable,      chbBusy,                 chbAtLunch,          chbInMeeting,
                                    chbBeRightBack,       chbAppearOffline,        lblRing,             chbHomePhone,
                                    chbCellPhone};
  for (QWidget* w : controls) w->setEnabled(e);
  btnDeleteVelmIELayoutFile->setEnabled(e && cbVelmIELayoutFile->currentIndex() > 0);
  chbVelmIELayoutLocked->setEnabled(e && cbVelmIELayoutFile->currentIndex() > 0);
  btnDeleteVelmIESettingsFile->setEnabled(e && cbVelmIESettingsFile->currentIndex() > 0);
  chbVelmIESettingsLocked->setEnabled(e && cbVelmIESettingsFile->currentIndex() > 0);
}

void TUserProfilePages::EnDisableFailoverControls() {
  const bool e = HasEditRight(IPC_DBMgr::artCMNonAdminProfiles) && cbFailoverNode->currentIndex() >= 2;
  lblFailoverTimeout->setEnabled(e);
  cbFailoverTimeout->setEnabled(e);
  chbFailoverNodeUrl->setEnabled(e);
  edFailoverNodeUrl->setEnabled(chbFailoverNodeUrl->isChecked() && chbFailoverNodeUrl->isEnabled());
  // A profile without voice-mail settings has nowhere to keep the flag.
  const TVelmUserProfile* p = Current ? Current() : nullptr;
  cbMirror->setEnabled(HasEditRight(IPC_DBMgr::artCMNonAdminProfiles) && p && p->VMSettings);
}

void TUserProfilePages::UpdateDefaultFailoverNodeUrl() {
  if (chbFailoverNodeUrl->isChecked()) return;
  const int at = cbFailoverNode->currentIndex();
  try {
    TVelmGroupsAll& g = GlobalVelmGroup();
    if (at == 0) {
      edFailoverNodeUrl->setText(g.Local->my_failover_address);
      SetFailoverDelayCombo(cbFailoverTimeout, g.Local->my_failover_switch_timeout);
    } else if (at == 1) {
      cbFailoverTimeout->setCurrentIndex(cbFailoverTimeout->findData(0));
      edFailoverNodeUrl->clear();
    } else if (at >= 2) {
      const auto* m = g.Group->MemberByID(cbFailoverNode->currentData().toInt());
      edFailoverNodeUrl->setText(m ? m->address : QString());
    }
  } catch (const std::exception&) {
    if (at == 1) cbFailoverTimeout->setCurrentIndex(cbFailoverTimeout->findData(0));
    edFailoverNodeUrl->clear();
  }
}

// ---- handlers ------------------------------------------------------------------------------------

void TUserProfilePages::VoiceMailClicked() {
  if (!Guarded() && !chbEnableVoiceMail->isChecked()) {
    const TVelmUserProfile* shown = Current ? Current() : nullptr;
    const TVelmUserProfileList* loaded = CentralLists().VelmUserProfiles;
    const TVelmUserProfile* stored = shown && loaded ? loaded->ById(shown->ProfileId()) : nullptr;
    if (stored && stored->VMEnable &&
        ShowWarningQuestionDlg(QStringLiteral("All voice mail messages for users with \"%1\" profile will be deleted. Are you sure?")
                                   .arg(shown->ProfileName())) != mrYes) {
      chbEnableVoiceMail->setChecked(true);
      return;
    }
  }
  Edited();
  VoiceMailRule();
}

void TUserProfilePages::HistoryPeriodChanged() {
  if (Guarded()) return;
  QString text = edIMDuringPeriod->text();
  int value = text.isEmpty() ? 1 : text.toInt();
  if (value > 1000) {
    value = 1000;
    QApplication::beep();
  }
  if (value == 0) value = 1;
  if (!text.isEmpty() || value != 1) edIMDuringPeriod->setText(QString::number(value));
  if (TVelmUserProfile* p = Current ? Current() : nullptr) p->maxMsgPeriod = value;
  Edited();
}

void TUserProfilePages::DeleteClientFileClicked(int area, QComboBox* list) {
  if (Guarded() || list->currentIndex() <= 0) return;
  Edited();
  const QString name = list->currentText();
  if (ShowWarningQuestionDlg(QStringLiteral("\"%1\" file will be deleted from Velm. Are you sure?").arg(name)) != mrYes) return;
  // Deleted from the system at OK; until then Cancel keeps it.
  PendingFileDeletes.push_back({area, name});
  list->removeItem(list->currentIndex());
  list->setCurrentIndex(0);
  EnDisableClientSettingsControls();
}

QString TUserProfilePages::DeletePendingFiles() {
  QString failure;
  for (const TPendingDelete& d : PendingFileDeletes) {
    try {
      if (DeleteClientFile && !DeleteClientFile(d.Area, d.Name) && failure.isEmpty())
        failure = QStringLiteral("The file \"%1\" could not be deleted").arg(d.Name);
    } catch (const std::exception& e) {
      if (failure.isEmpty()) failure = QString::fromUtf8(e.what());
    }
  }
  PendingFileDeletes.clear();
  return failure;
}

void TUserProfilePages::RegenerateClicked() {
  if (ShowWarningQuestionDlg(QStringLiteral("Unmanaged device passwords will be regenerated for all users. Are you sure?")) != mrYes)
    return;
  const TVelmUserProfile* p = Current ? Current() : nullptr;
  if (!p) return;
  try {
    DM_RegenProfileDevPsw(p->ProfileId());
  } catch (const std::exception& e) {
    ShowErrorDlg(QString::fromUtf8(e.what()));
  }
}

void TUserProfilePages::EditRulesClicked() {
  TVelmUserProfile* p = Current ? Current() : nullptr;
  if (!p) {
    ShowErrorDlg(QStringLiteral("Please apply adding new User Profile first, then continue with editing rules."));
    return;
  }
  if (!EditRules) return;
  if (EditRules(*p, HasEditRight(IPC_DBMgr::artCMNonAdminProfiles))) {
    p->SetStateModifiedIfNotNew();
    if (OnEdit) OnEdit();
  }
}

void TUserProfilePages::TemplatesChanged() {
  if (Guarded()) return;
  Edited();
  try {
    GetCADTemplateSetFromComboboxes(RememberedTemplates, cbInboundTemplate, cbOutboundTemplate);
  } catch (const std::exception&) {
  }
}
