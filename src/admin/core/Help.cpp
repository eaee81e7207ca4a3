#include "core/Help.h"

#include "core/InternMessages.h"
#include "core/MainForm.h"
#include "qtvcl/MdiFrame.h"
#include "qtvcl/MessageBus.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QWhatsThis>

namespace {
TdmHelp* g_help = nullptr;
const char* const kBoundProperty = "velmHelpBound";

// The topic of each window, by its class or registered window name; a window variant (the modal
// one, the second version) shares its window's topic. A window not listed falls back to the
// help's contents.
const THelpContextMap& contexts() {
  static const THelpContextMap map = {
      {QStringLiteral("TLoginDlg"), 1064},          {QStringLiteral("TdlgSysNotReady"), 1139},
      {QStringLiteral("TfrmClusterMonitor"), 1132}, {QStringLiteral("TdlgClusterMonitor"), 1132},
      {QStringLiteral("TfrmClusterMonitor2"), 1132},
      {QStringLiteral("TCSSOfferForm"), 300},       {QStringLiteral("TCSSContactInfoForm"), 300},
      {QStringLiteral("TdlgRecoveryMode"), 1098},
      {QStringLiteral("TfrmFirmwareLoader"), 1099},
      {QStringLiteral("MainForm"), 2000},
      {QStringLiteral("TdlgInstallWiz"), 2011},
      {QStringLiteral("TdlgExchangeLogin"), 2043},
      {QStringLiteral("TCallRulesMotherForm"), 2001},
      {QStringLiteral("TClusterJoinWizard"), 2002},
      {QStringLiteral("TClusterJoinWizard2"), 2002},
      {QStringLiteral("TGroupJoinWizard"), 2003},
      {QStringLiteral("TMusicOnHoldForm"), 2004},
      {QStringLiteral("TUpdateSoft"), 2005},
      {QStringLiteral("TVelmDetailsReport"), 2006},
      {QStringLiteral("TVelmGroupForm"), 2007},
      {QStringLiteral("TdlgChangeLogin"), 2008},
      {QStringLiteral("TdlgClientMonitor"), 2009},
      {QStringLiteral("TdlgExternalTFTP"), 2010},
      {QStringLiteral("TdlgInstallLangWiz"), 2011},
      {QStringLiteral("TdlgInstallMobileWiz"), 2012},
      {QStringLiteral("TdlgInterfaceInfo"), 2013},
      {QStringLiteral("TdlgInternalTFTP"), 2014},
      {QStringLiteral("TdlgShutdown"), 2015},
      {QStringLiteral("TdlgSystemServiceStatus"), 2016},
      {QStringLiteral("TfrmAAEdit"), 2017},
      {QStringLiteral("TfrmAAScheduler"), 2018},
      {QStringLiteral("TfrmACDConfig"), 2019},
      {QStringLiteral("TfrmALGEdit"), 2020},
      {QStringLiteral("TfrmAboutBox"), 2021},
      {QStringLiteral("TfrmAdminConsole"), 2022},
      {QStringLiteral("TfrmAnalogInterfacesFXO"), 2023},
      {QStringLiteral("TfrmAnalogInterfacesFXOModal"), 2023},
      {QStringLiteral("TfrmAnalogInterfacesFXS"), 2024},
      {QStringLiteral("TfrmAnalogInterfacesFXSModal"), 2024},
      {QStringLiteral("TfrmArchiveConfig"), 2025},
      {QStringLiteral("TfrmBRIInterfaces"), 2026},
      {QStringLiteral("TfrmBRIInterfacesModal"), 2026},
      {QStringLiteral("TfrmBackup"), 2027},
      {QStringLiteral("TfrmBackupConfig"), 2028},
      {QStringLiteral("TfrmBandwidthManagement"), 2029},
      {QStringLiteral("TfrmCADConfig"), 2030},
      {QStringLiteral("TfrmCDRLoginData"), 2031},
      {QStringLiteral("TfrmCDRSessionMonitor"), 2032},
      {QStringLiteral("TfrmCertManagement"), 2033},
      {QStringLiteral("TfrmCircuitStatusVelmHeron"), 2034},
      {QStringLiteral("TfrmCircutStatusLegend"), 2035},
      {QStringLiteral("TfrmClockSource"), 2036},
      {QStringLiteral("TfrmClustHardwareMonitor"), 2037},
      {QStringLiteral("TfrmCodecProfiles"), 2038},
      {QStringLiteral("TfrmDHCPstatus"), 2039},
      {QStringLiteral("TfrmDeviceStatus"), 2040},
      {QStringLiteral("TfrmDialPlan"), 2041},
      {QStringLiteral("TfrmEMPSSettings"), 2042},
      {QStringLiteral("TfrmExchangeConfig"), 2043},
      {QStringLiteral("TfrmFaxCoverPage"), 2044},
      {QStringLiteral("TfrmFirewallandnat"), 2045},
      {QStringLiteral("TfrmFirewallandnat2"), 2045},
      {QStringLiteral("TfrmGroupVelmWren"), 2046},
      {QStringLiteral("TfrmHolidays"), 2047},
      {QStringLiteral("TfrmITSPandSIPStatus"), 2048},
      {QStringLiteral("TfrmIVS2Monitoring"), 2049},
      {QStringLiteral("TfrmInterfacesView"), 2050},
      {QStringLiteral("TfrmLocations"), 2051},
      {QStringLiteral("TfrmLogFilesUpload"), 2052},
      {QStringLiteral("TfrmLogSettings"), 2053},
      {QStringLiteral("TfrmMDevices"), 2054},
      {QStringLiteral("TfrmOutbCampaignViewer"), 2055},
      {QStringLiteral("TfrmOutboundDialer"), 2056},
      {QStringLiteral("TfrmPCMInterfaces"), 2057},
      {QStringLiteral("TfrmPCMInterfacesModal"), 2057},
      {QStringLiteral("TfrmPatches"), 2058},
      {QStringLiteral("TfrmPhoneLookup"), 2059},
      {QStringLiteral("TfrmPhoneServices"), 2060},
      {QStringLiteral("TfrmPingUtility"), 2061},
      {QStringLiteral("TfrmProjectMgr"), 2062},
      {QStringLiteral("TfrmRAIDManager"), 2063},
      {QStringLiteral("TfrmRestore"), 2064},
      {QStringLiteral("TfrmRoutesView"), 2065},
      {QStringLiteral("TfrmSIPCallMonitoring"), 2066},
      {QStringLiteral("TfrmSIPMonitor"), 2067},
      {QStringLiteral("TfrmSIPServers"), 2068},
      {QStringLiteral("TfrmSIPandRTP"), 2069},
      {QStringLiteral("TfrmSPMIPTables"), 2070},
      {QStringLiteral("TfrmSPMIntrusions"), 2071},
      {QStringLiteral("TfrmSPMStatistics"), 2072},
      {QStringLiteral("TfrmSecurityPolicyManager"), 2073},
      {QStringLiteral("TfrmSpeedDial"), 2074},
      {QStringLiteral("TfrmSysMonSummary"), 2075},
      {QStringLiteral("TfrmSyslog"), 2076},
      {QStringLiteral("TfrmSyslogConfig"), 2077},
      {QStringLiteral("TfrmSysmonView"), 2078},
      {QStringLiteral("TfrmSystemClock"), 2079},
      {QStringLiteral("TfrmSystemClockModal"), 2079},
      {QStringLiteral("TfrmSystemServices"), 2080},
      {QStringLiteral("TfrmSystemSettings"), 2081},
      {QStringLiteral("TfrmSystemSettingsModal"), 2081},
      {QStringLiteral("TfrmSystemSounds"), 2082},
      {QStringLiteral("TfrmTimeouts"), 2083},
      {QStringLiteral("TfrmUserDevAssign"), 2084},
      {QStringLiteral("TfrmUsers"), 2085},
      {QStringLiteral("TfrmVMLimits"), 2086},
      {QStringLiteral("TfrmVMNotification"), 2087},
      {QStringLiteral("TfrmVMNotificationBase"), 2088},
      {QStringLiteral("TfrmVMandFaxUsage"), 2089},
      {QStringLiteral("TfrmVPN"), 2090},
      {QStringLiteral("TfrmVPNLog"), 2091},
      {QStringLiteral("TfrmVPNTunnels"), 2092},
      {QStringLiteral("TfrmVelmWrenDevAssign"), 2093},
      {QStringLiteral("TfrmWebChat"), 2094},
      {QStringLiteral("TdlgDeviceProfiles"), 2095},
      {QStringLiteral("TdlgAddDeviceProfile"), 2096},
      {QStringLiteral("TdlgAddEditDevice"), 2097},
      {QStringLiteral("TdlgEditDevice"), 2098},
      {QStringLiteral("TdlgDeviceUpdateConfirm"), 2099},
      {QStringLiteral("TdlgDeviceStatusFilter"), 2100},
      {QStringLiteral("TdlgDevStatusCols"), 2101},
      {QStringLiteral("TInitialWizardFinalForm"), 2102},
      {QStringLiteral("TConfirmPasswordDlg"), 2103},
  };
  return map;
}

QString unqualified(const char* className) {
  const QString name = QString::fromLatin1(className);
  const int at = name.lastIndexOf(QLatin1String("::"));
  return at < 0 ? name : name.mid(at + 2);
}

bool isHelpButton(const QObject* o) {
  const auto* b = qobject_cast<const QAbstractButton*>(o);
  if (!b || qobject_cast<const QToolButton*>(o)) return false;
  QString text = b->text();
  text.remove(QLatin1Char('&'));
  return b->objectName() == QLatin1String("btnHelp") || b->objectName() == QLatin1String("bHelp") ||
         text == QLatin1String("Help");
}
}  // namespace

TdmHelp::TdmHelp(QMainWindow* main) : QObject(main), m_main(main) {
  setObjectName(QStringLiteral("dmHelp"));
  g_help = this;
  m_whatsit = QWhatsThis::createAction(this);
  m_whatsit->setObjectName(QStringLiteral("Whatsit1"));
  m_whatsit->setText(QStringLiteral("What's this?"));
  m_whatsit->setToolTip(QStringLiteral("What's this?"));
  m_whatsit->setShortcut(QKeySequence());
  m_whatsit->setIcon(QIcon());  // like the other entries of the bar, text only
  for (QAction* top : main->menuBar()->actions())
    if (QMenu* menu = top->menu(); menu && menu->objectName() == QLatin1String("&Help")) menu->addAction(m_whatsit);
  if (auto* bar = main->findChild<QToolBar*>(QStringLiteral("ToolBar"))) {
    bar->addAction(m_whatsit);
    m_toolButton = qobject_cast<QToolButton*>(bar->widgetForAction(m_whatsit));
    if (m_toolButton) m_toolButton->setObjectName(QStringLiteral("tbWhatsThis"));
  }
  qApp->installEventFilter(this);
}

TdmHelp::~TdmHelp() {
  if (qApp) qApp->removeEventFilter(this);
  if (g_help == this) g_help = nullptr;
}

TdmHelp* TdmHelp::Instance() { return g_help; }

const THelpContextMap& TdmHelp::HelpContextMap() { return contexts(); }

int TdmHelp::ContextOf(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    const int own = w->property("HelpContext").toInt();
    if (own > 0) return own;
    if (!w->objectName().isEmpty())
      if (const int byName = contexts().value(w->objectName()); byName > 0) return byName;
    // The window name the form was opened under (a class inside a namespace, say).
    if (const QString opened = qtvcl::MdiFrame::WindowClass(w); !opened.isEmpty())
      if (const int byWindow = contexts().value(opened); byWindow > 0) return byWindow;
    for (const QMetaObject* m = w->metaObject(); m && m != &QWidget::staticMetaObject; m = m->superClass())
      if (const int byClass = contexts().value(unqualified(m->className())); byClass > 0) return byClass;
  }
  return 0;
}

void TdmHelp::RequestHelp(int context) {
  QWidget* main = g_help && g_help->m_main ? g_help->m_main.data() : nullptr;
  if (!main) return;
  qtvcl::MessageBus::Post(main, VELM_CONTEXT_HELP, 15, context);
}

void TdmHelp::BindHelpButton(QWidget* button) {
  button->setProperty(kBoundProperty, true);
  auto* b = static_cast<QAbstractButton*>(button);
  connect(b, &QAbstractButton::clicked, this, [b] { RequestHelp(ContextOf(b)); });
}

bool TdmHelp::eventFilter(QObject* watched, QEvent* e) {
  switch (e->type()) {
    case QEvent::Show:
    case QEvent::Polish:
      if (isHelpButton(watched) && !watched->property(kBoundProperty).toBool())
        BindHelpButton(static_cast<QWidget*>(watched));
      break;
    case QEvent::KeyPress: {
      // F1 that the main window's shortcut did not take (inside a modal dialog, which shadows it)
      // reaches the focused control: it asks for that control's topic all the same.
      const auto* key = static_cast<QKeyEvent*>(e);
      if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier && watched->isWidgetType()) {
        auto* at = static_cast<QWidget*>(watched);
        if (QApplication::activePopupWidget()) {
          // An open menu closes first; the help is the active window's.
          while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
          at = QApplication::activeWindow();
        }
        // On the main window outside its frame: the active child window's topic.
        if (TMainForm* main = MainForm(); main && at && at->window() == main && !main->Frame()->isAncestorOf(at))
          if (QMdiSubWindow* sub = main->Frame()->activeSubWindow()) at = sub->widget();
        RequestHelp(ContextOf(at));
        return true;
      }
      break;
    }
    case QEvent::QueryWhatsThis:
    case QEvent::WhatsThis:
      if (watched->isWidgetType() && QWhatsThis::inWhatsThisMode()) {
        // Controls without a topic give no help; the others open their (or their form's) topic.
        const int context = ContextOf(static_cast<QWidget*>(watched));
        if (context <= 0) return false;
        if (e->type() == QEvent::WhatsThis) RequestHelp(context);
        e->accept();
        return true;
      }
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, e);
}
