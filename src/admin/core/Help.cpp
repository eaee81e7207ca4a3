#include "core/Help.h"

#include "core/InternMessages.h"
#include "qtvcl/MessageBus.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QWhatsThis>

namespace {
TdmHelp* g_help = nullptr;
const char* const kBoundProperty = "velmHelpBound";

// The contexts of the windows whose topics are known; every other window asks for its own name's
// entry and falls back to the help's contents.
const THelpContextMap& contexts() {
  static const THelpContextMap map = {
      {QStringLiteral("TLoginDlg"), 1064},          {QStringLiteral("TdlgSysNotReady"), 1139},
      {QStringLiteral("TfrmClusterMonitor"), 1132}, {QStringLiteral("TdlgClusterMonitor"), 1132},
      {QStringLiteral("TCSSOfferForm"), 300},       {QStringLiteral("TCSSContactInfoForm"), 300},
      {QStringLiteral("TfrmRecoveryMode"), 1098},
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
