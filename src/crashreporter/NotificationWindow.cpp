/*
 * Shows a notification as a frameless window whose texts, pictures and colours come from a
 * reference-counted info object. The window reads its labels from the info once, in its
 * constructor, but asks for the frame colours at each paint, so the info has to outlive it. The
 * free functions finish the window from outside: paintBackground renders the gradient for the
 * current size, and placeNearTray derives a position from that size. Both therefore belong after
 * sizing and before showing.
 */
#include "NotificationWindow.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTextDocument>
#include <QVBoxLayout>

// The pictures live in this static library: register them before the first use.
static void initPictures() {
  // Q_INIT_RESOURCE must not be used inside a namespace, so this function stands outside VelmIE.
  // The static's initialiser runs once, however often the function is called.
  static const bool done = [] {
    Q_INIT_RESOURCE(CrashReporterPictures);
    return true;
  }();
  (void)done;
}

namespace VelmIE {

void initNotificationPictures() { initPictures(); }

namespace {
// Indexed by notification type (0 to 7) and by severity (0 to 2). The words become parts of
// resource names, so their order and spelling must match the pictures.
const char* const kTypeNames[] = {"callback", "chat", "fax", "logo", "im", "phone", "userrole", "vm"};
const char* const kSeverityNames[] = {"info", "warn", "error"};
// Indexed by role first, then severity. Roles 1 and 2 colour the frame in paintEvent; roles 3 and
// 5 are the top and bottom of the gradient in paintBackground.
constexpr int kColors[6][3][3] = {
    {{140, 174, 207}, {222, 187, 95}, {230, 127, 128}},  {{140, 174, 207}, {222, 187, 95}, {230, 127, 128}},
    {{239, 255, 255}, {255, 254, 190}, {255, 210, 192}}, {{255, 255, 255}, {255, 255, 255}, {255, 255, 255}},
    {{232, 253, 254}, {255, 240, 175}, {255, 209, 194}}, {{140, 174, 207}, {255, 228, 95}, {255, 159, 134}},
};
}  // namespace

// The arguments come in the opposite order to the table's indices: severity 2 with role 1 reads
// kColors[1][2], which is (230, 127, 128).
QColor notificationColor(int severity, int role) {
  if (severity < 0 || severity > 2 || role < 0 || role > 5) return QColor();
  const int* c = kColors[role][severity];
  return QColor(c[0], c[1], c[2], 255);
}

VelmIENotificationInfoBase::VelmIENotificationInfoBase(const QString& title, int severity, int type, const QString& body,
                                                       const QString& titleForMarkup)
    : m_title(title), m_severity(severity), m_type(type),
      m_titleHtml(QStringLiteral("<b>%1</b>").arg(titleForMarkup)), m_body(body) {
  // Registers the pictures before anything can load one; icon() opens the path chosen below only
  // when it is called.
  initPictures();
  switch (type) {
    case 0: setIcon(QStringLiteral(":/callback_large.png")); break;
    case 1: setIcon(QStringLiteral(":/tb_bluestyle_chat.png")); break;
    case 2: setIcon(QStringLiteral(":/fax.png")); break;
    case 4: setIcon(QStringLiteral(":/tb_bluestyle_instant_message.png")); break;
    case 5: setIcon(QStringLiteral(":/tb_bluestyle_voice_call.png")); break;
    case 7: setIcon(QStringLiteral(":/tb_bluestyle_voice_mail.png")); break;
    case 3:
    case 6: setIcon(QStringLiteral(":/velmie32x32.png")); break;
    default: setIcon(QString()); break;
  }
}

PopupNtf::INotificationCmdHandler* VelmIENotificationInfoBase::commandHandler() {
  // This class does not implement the handler interface itself, so the result is null unless a
  // derived class also inherits it.
  return dynamic_cast<PopupNtf::INotificationCmdHandler*>(this);
}

// The count starts at 1 for the creator, so one release() without any addRef() destroys the
// object. It is a plain int, so references have to be taken and dropped on one thread.
int VelmIENotificationInfoBase::release() {
  // The new count is kept in a local because members are gone after delete this.
  const int n = --m_refCount;
  if (n == 0) delete this;
  return n;
}

VelmIENotificationWindow* VelmIENotificationInfoBase::createWindow() {
  // The window stores this pointer without calling addRef(), so the caller has to hold its
  // reference until the window is deleted.
  return new VelmIENotificationWindow(this, m_kind);
}

void VelmIENotificationInfoBase::setIcon(const QString& path) {
  m_iconSource = 0;
  m_iconPath = path;
  m_iconPixmap = QPixmap();
}

void VelmIENotificationInfoBase::setIcon(const QPixmap& pixmap) {
  m_iconSource = 1;
  // A path set earlier stays in m_iconPath but is ignored while the source is 1.
  m_iconPixmap = pixmap;
}

QPixmap VelmIENotificationInfoBase::icon() const {
  if (m_iconSource == 0) return m_iconPath.isEmpty() ? QPixmap() : QPixmap(m_iconPath);
  if (m_iconSource == 1) return m_iconPixmap;
  return QPixmap();
}

QPixmap VelmIENotificationInfoBase::closeButtonPixmap() const {
  if (m_severity < 0 || m_severity > 2) return QPixmap();
  return QPixmap(QStringLiteral(":/ntf_close_btn_%1.png").arg(QLatin1String(kSeverityNames[m_severity])));
}

QPixmap VelmIENotificationInfoBase::typePixmap() const {
  if (m_severity < 0 || m_severity > 2 || m_type < 0 || m_type > 7) return QPixmap();
  // Type 3 with severity 2, as the report prompt uses, gives ":/ntf_logo_error.png".
  return QPixmap(QStringLiteral(":/ntf_%1_%2.png")
                     .arg(QLatin1String(kTypeNames[m_type]), QLatin1String(kSeverityNames[m_severity])));
}

// Measures the text in a separate document with no width set, so lines break only where the markup
// says so and the visible document is left alone. A 150 by 40 text without a frame gives 154 by
// 44.
QSize VelmIENotificationWindow::CompactBrowser::sizeHint() const {
  QTextDocument doc;
  doc.setDefaultFont(font());
  doc.setHtml(toHtml());
  const QSizeF s = doc.documentLayout()->documentSize();
  const int fw = frameWidth();
  return QSize(int(s.width() + 2 * fw + 4), int(s.height() + 2 * fw + 4));
}

QSize VelmIENotificationWindow::CompactBrowser::minimumSizeHint() const { return sizeHint(); }

// The window has no parent, so whoever creates it deletes it. Bypassing the X11 window manager
// means no manager decorates the popup or overrides the position given to move().
VelmIENotificationWindow::VelmIENotificationWindow(IVelmIENotificationInfo* info, int kind)
    : QFrame(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint),
      m_info(info), m_kind(kind) {
  setFrameShape(QFrame::Box);
  setFrameShadow(QFrame::Plain);
  setLineWidth(4);
  setMidLineWidth(0);
  m_layout = new QVBoxLayout(this);
  m_layout->setContentsMargins(8, 8, 8, 8);
  m_layout->setSpacing(8);
  m_titleRow = new QHBoxLayout();
  m_titleRow->setContentsMargins(0, 0, 0, 0);
  m_titleRow->setSpacing(6);
  m_layout->addLayout(m_titleRow);

  m_icon = new QLabel(this);
  // With NoRole a label takes its parent's background role, so it goes with the gradient instead
  // of showing a background of its own.
  m_icon->setBackgroundRole(QPalette::NoRole);
  m_icon->setPixmap(info->icon());
  m_icon->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  m_titleRow->addWidget(m_icon);

  m_titleLabel = new QLabel(this);
  m_titleLabel->setBackgroundRole(QPalette::NoRole);
  m_titleLabel->setText(info->titleHtml());
  m_titleLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  m_titleRow->addWidget(m_titleLabel);

  m_close = new QLabel(this);
  const QPixmap closeImage = info->closeButtonPixmap();
  m_close->setPixmap(closeImage);
  m_close->setBackgroundRole(QPalette::NoRole);
  m_close->resize(closeImage.size());
  m_close->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  m_titleRow->addWidget(m_close);

  m_browser = new CompactBrowser(this);
  QString body = info->body();
  // HTML treats a newline as ordinary white space, so the line breaks of a plain message would be
  // lost without this.
  body.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
  m_browser->setHtml(body);
  m_browser->setFrameStyle(QFrame::NoFrame | QFrame::Plain);
  m_browser->setLineWidth(0);
  m_browser->setMidLineWidth(0);
  m_layout->addWidget(m_browser);

  m_answer = new QLabel(this);
  m_answer->setBackgroundRole(QPalette::NoRole);
  m_answer->setText(tr("<a href='a'>Answer</ref>"));
  m_answer->setAlignment(Qt::AlignCenter);
  QFont bold = m_answer->font();
  bold.setBold(true);
  m_answer->setFont(bold);
  m_answer->hide();
  m_layout->addWidget(m_answer);

  m_browser->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// Signals destruction, not closing: close() alone only hides the window. Parts of derived classes
// are already destroyed here, so receivers must not use the sender as one of those.
VelmIENotificationWindow::~VelmIENotificationWindow() { emit onClose(); }

void VelmIENotificationWindow::mouseReleaseEvent(QMouseEvent* event) {
  // The close image is a plain label without a click signal; it ignores the release, which then
  // reaches the window. Both the position and the label's geometry are in window coordinates.
  if (event->button() == Qt::LeftButton && m_close->geometry().contains(event->position().toPoint())) {
    close();
    return;
  }
  QFrame::mouseReleaseEvent(event);
}

void VelmIENotificationWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // A 2 pixel pen is centred on its line, so starting at 1 keeps the left and top strokes inside
  // the window. The second rectangle lies 2 pixels further in, and together they fill the line
  // width of 4 set in the constructor.
  QRect r = frameRect().adjusted(1, 1, 0, 0);
  p.setPen(QPen(m_info->color(1), 2, Qt::SolidLine));
  p.drawRect(r);
  p.setPen(QPen(m_info->color(2), 2, Qt::SolidLine));
  p.drawRect(r.adjusted(2, 2, -2, -2));
}

// Puts the window against the panel's inner side, at its right or bottom end. For a bottom panel
// at (0, 1040) of 1920 by 40 and a window of 210 by 175, the result is (1920 - 210, 1040 - 175) =
// (1710, 865).
QPoint placeNearPanel(const QRect& panel, TaskbarEdge edge, const QSize& size) {
  const int w = size.width(), h = size.height();
  // Right and bottom are the first pixel behind the panel, as the shell reports them.
  const int L = panel.left(), T = panel.top(), R = panel.left() + panel.width(), B = panel.top() + panel.height();
  switch (edge) {
    case TaskbarEdge::Left: return QPoint(R, B - h);
    case TaskbarEdge::Top: return QPoint(R - w, B);
    case TaskbarEdge::Right: return QPoint(L - w, B - h);
    case TaskbarEdge::Bottom: return QPoint(R - w, T - h);
    case TaskbarEdge::Unknown: break;
  }
  return QPoint(w, h);
}

// The first differing side wins in the order bottom, top, right, left, so with several panels one
// is reported. A 1920 by 1080 screen with 1920 by 1040 available yields the strip from (0, 1040)
// to (1919, 1079). With no difference, the panel is a null rectangle.
TaskbarEdge findPanel(const QRect& screen, const QRect& available, QRect* panel) {
  QRect p;
  TaskbarEdge edge = TaskbarEdge::Unknown;
  if (available.bottom() < screen.bottom()) {
    edge = TaskbarEdge::Bottom;
    p = QRect(QPoint(screen.left(), available.bottom() + 1), screen.bottomRight());
  } else if (available.top() > screen.top()) {
    edge = TaskbarEdge::Top;
    p = QRect(screen.topLeft(), QPoint(screen.right(), available.top() - 1));
  } else if (available.right() < screen.right()) {
    edge = TaskbarEdge::Right;
    p = QRect(QPoint(available.right() + 1, screen.top()), screen.bottomRight());
  } else if (available.left() > screen.left()) {
    edge = TaskbarEdge::Left;
    p = QRect(screen.topLeft(), QPoint(available.left() - 1, screen.bottom()));
  }
  if (panel) *panel = p;
  return edge;
}

QPoint placeNearTray(QWidget* window) {
  QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (!screen) return QPoint(0, 0);
  QRect panel;
  const TaskbarEdge edge = findPanel(screen->geometry(), screen->availableGeometry(), &panel);
  if (edge != TaskbarEdge::Unknown) return placeNearPanel(panel, edge, window->size());
  // No panel: the window's own width and height as its position.
  return QPoint(window->width(), window->height());
}

void freezePalettes(QWidget* widget) {
  // children() also returns layouts and other objects that are not widgets; the cast skips them.
  for (QObject* child : widget->children())
    if (auto* w = qobject_cast<QWidget*>(child)) freezePalettes(w);
  QPalette p = widget->palette();
  p.setCurrentColorGroup(QPalette::Active);
  widget->setPalette(p);
}

void paintGradient(QImage& image, const QRect& rect, const QColor& a, const QColor& b) {
  const int top = rect.top(), bottom = rect.bottom();
  if (bottom < top) return;
  const qint64 span = bottom - top;
  QPainter p(&image);
  for (int r = top; r <= bottom; ++r) {
    // A single row has span 0 and takes colour a, avoiding a division by zero. Otherwise the first
    // row is exactly a and the last exactly b: from 255 to 159 over span 174, row 87 gets 255 - 96
    // * 87 / 174 = 207.
    const auto mix = [&](int ca, int cb) { return span == 0 ? ca : int(ca + qint64(cb - ca) * (r - top) / span); };
    p.setPen(QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()), 255));
    p.drawLine(rect.left(), r, rect.right(), r);
  }
}

// The gradient is a fixed image of the window's present size, so a later resize needs another
// call.
void paintBackground(VelmIENotificationWindow* window) {
  IVelmIENotificationInfo* info = window->info();
  QImage image(window->size(), QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  const QRect all = image.rect();
  paintGradient(image, all, info->color(3), info->color(5));
  const QPixmap type = info->typePixmap();
  if (!type.isNull()) {
    QPainter p(&image);
    // qMax pins a picture larger than the window to the left or top edge, so that its far side is
    // cut off instead of its start.
    p.drawPixmap(QPoint(qMax(all.left(), all.right() - type.width()), qMax(all.top(), all.bottom() - type.height())),
                 type);
  }
  QPalette pal;
  pal.setBrush(window->backgroundRole(), QBrush(image));
  for (QWidget* w : {static_cast<QWidget*>(window->iconLabel()), static_cast<QWidget*>(window->titleLabel()),
                     static_cast<QWidget*>(window->closeLabel()), static_cast<QWidget*>(window)})
    w->setPalette(pal);
  QImage behind(window->size(), QImage::Format_ARGB32);
  behind.fill(Qt::transparent);
  {
    QPainter p(&behind);
    const QRect b = window->browser()->geometry();
    // The browser fills its background from its own origin, so its brush needs the slice of the
    // gradient lying behind it, moved up to (0, 0).
    p.drawImage(QPoint(0, 0), image, QRect(b.topLeft(), QSize(window->width(), b.height())));
  }
  QPalette bp = window->palette();
  bp.setBrush(QPalette::Base, QBrush(behind));
  window->browser()->setPalette(bp);
}

}  // namespace VelmIE
