// The notification popup: a small frameless always-on-top window next to the panel's
// notification area with icon, bold title, close image, message text, and a vertical gradient
// background in the severity's colours with the type picture in its lower right corner.
#pragma once

#include <QColor>
#include <QFrame>
#include <QPixmap>
#include <QTextBrowser>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace VelmIE {
class VelmIENotificationWindow;
}

namespace PopupNtf {

class INotificationRef {
public:
  virtual ~INotificationRef() = default;
  virtual int addRef() = 0;
  virtual int release() = 0;
};

class INotificationInfo : public virtual INotificationRef {
public:
  virtual QString title() const = 0;
  virtual int kind() const = 0;
  virtual VelmIE::VelmIENotificationWindow* createWindow() = 0;
};

class INotificationCmdHandler {
public:
  virtual ~INotificationCmdHandler() = default;
};

}  // namespace PopupNtf

namespace VelmIE {

class IVelmIENotificationInfo : public virtual PopupNtf::INotificationRef {
public:
  virtual int severity() const = 0;
  virtual QString titleHtml() const = 0;
  virtual QString body() const = 0;
  virtual QPixmap icon() const = 0;
  virtual QPixmap closeButtonPixmap() const = 0;
  virtual QPixmap typePixmap() const = 0;
  virtual QColor color(int role) const = 0;
};

// Colour of a role (0-5) for a severity (0 information, 1 warning, 2 error); invalid otherwise.
QColor notificationColor(int severity, int role);

class VelmIENotificationInfoBase : public PopupNtf::INotificationInfo, public IVelmIENotificationInfo {
public:
  VelmIENotificationInfoBase(const QString& title, int severity, int type, const QString& body,
                             const QString& titleForMarkup);
  virtual PopupNtf::INotificationCmdHandler* commandHandler();

  int addRef() override { return ++m_refCount; }
  int release() override;
  QString title() const override { return m_title; }
  int kind() const override { return m_kind; }
  VelmIENotificationWindow* createWindow() override;
  int severity() const override { return m_severity; }
  QString titleHtml() const override { return m_titleHtml; }
  QString body() const override { return m_body; }
  QPixmap icon() const override;
  QPixmap closeButtonPixmap() const override;
  QPixmap typePixmap() const override;
  QColor color(int role) const override { return notificationColor(m_severity, role); }
  int type() const { return m_type; }
  void setIcon(const QString& path);
  void setIcon(const QPixmap& pixmap);

private:
  int m_refCount = 1;
  QString m_title;
  int m_kind = 0;
  int m_severity = 0;
  int m_type = 0;
  int m_iconSource = 0;
  QString m_iconPath;
  QPixmap m_iconPixmap;
  QString m_titleHtml;
  QString m_body;
};

class VelmIENotificationWindow : public QFrame {
  Q_OBJECT
public:
  class CompactBrowser : public QTextBrowser {
  public:
    using QTextBrowser::QTextBrowser;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
  };

  VelmIENotificationWindow(IVelmIENotificationInfo* info, int kind);
  ~VelmIENotificationWindow() override;

  IVelmIENotificationInfo* info() const { return m_info; }
  QVBoxLayout* verticalLayout() const { return m_layout; }
  QLabel* iconLabel() const { return m_icon; }
  QLabel* titleLabel() const { return m_titleLabel; }
  QLabel* closeLabel() const { return m_close; }
  QLabel* answerLabel() const { return m_answer; }
  CompactBrowser* browser() const { return m_browser; }

signals:
  void onClose();

public slots:
  void doClose() { close(); }

protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  IVelmIENotificationInfo* m_info;
  int m_kind;
  QVBoxLayout* m_layout = nullptr;
  QHBoxLayout* m_titleRow = nullptr;
  QLabel* m_icon = nullptr;
  QLabel* m_titleLabel = nullptr;
  QLabel* m_close = nullptr;
  QLabel* m_answer = nullptr;
  CompactBrowser* m_browser = nullptr;
};

enum class TaskbarEdge { Left, Top, Right, Bottom, Unknown };
// Where a window of `size` goes next to a panel at `edge` covering `panel`.
QPoint placeNearPanel(const QRect& panel, TaskbarEdge edge, const QSize& size);
// The panel of a screen: the strip between its geometry and its available geometry.
TaskbarEdge findPanel(const QRect& screen, const QRect& available, QRect* panel);
// Position for the window next to the panel of its screen (bottom right when there is none).
QPoint placeNearTray(QWidget* window);
void freezePalettes(QWidget* widget);
// Fills rows top..bottom with the colour running from a to b (integer steps per channel).
void paintGradient(QImage& image, const QRect& rect, const QColor& a, const QColor& b);
void paintBackground(VelmIENotificationWindow* window);

}  // namespace VelmIE
