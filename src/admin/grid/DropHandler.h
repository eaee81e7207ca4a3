// Makes controls accept data dragged in from other programs (files from the desktop and the
// like), restricted to a list of accepted formats. Formats are MIME type names.
#pragma once

#include "AdminKitExport.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QMimeData;
class QWidget;
class QDropEvent;

namespace VelmGrid {

// Result codes of registration.
inline constexpr int DROP_S_OK = 0;
inline constexpr int DROP_S_FALSE = 1;
inline constexpr int DROP_E_NOTREGISTERED = int(0x80040100u);
// Storage-medium flags.
inline constexpr quint32 TYMED_HGLOBAL = 1;
inline constexpr quint32 TYMED_FILE = 2;
inline constexpr quint32 TYMED_ISTREAM = 4;
// The file-drop format.
inline constexpr const char* CF_HDROP_MIME = "text/uri-list";

struct TFormatAspectTymed {
  QString cfFormat;
  qint32 dwAspect = 0;
  quint32 Tymed = 0;
};

class TOLEDropHandler;

// Watches one control for the handler.
class VELM_ADMINKIT_EXPORT TTargetWindow : public QObject {
  Q_OBJECT
 public:
  TTargetWindow(TOLEDropHandler* owner, QWidget* window);
  // Gives the control back its previous drop setting.
  ~TTargetWindow() override;
  QWidget* Window() const { return FWindow; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TOLEDropHandler* FOwner;
  QPointer<QWidget> FWindow;
  bool FOldAcceptDrops;
};

class VELM_ADMINKIT_EXPORT TOLEDropHandler : public QObject {
  Q_OBJECT
 public:
  // effect holds Qt::DropAction flags.
  using TDragDropEvent = std::function<void(TOLEDropHandler* sender, const QMimeData* data, int keyState,
                                            const QPoint& point, int& effect, bool& accept)>;
  using TDragOverEvent = std::function<void(TOLEDropHandler* sender, int keyState, const QPoint& point, int& effect)>;
  using TDragLeaveEvent = std::function<void(TOLEDropHandler* sender)>;

  // Registers target; the handler lives until RevokeAllDropHandlersAndNil.
  explicit TOLEDropHandler(QWidget* target);
  ~TOLEDropHandler() override;

  int RegisterDropHandler(QWidget* control);
  // Removes the first registration of control.
  int RevokeDropHandler(QWidget* control);
  void RevokeAllDropHandlers();
  static void RevokeAllDropHandlersAndNil(TOLEDropHandler*& handler);

  // An accepted format's medium flags are or-ed; a new one is appended.
  void AddAcceptedFormat(const QString& format, quint32 tymed = TYMED_HGLOBAL, qint32 aspect = 1);
  int FindAcceptedFormat(const QString& format) const;
  const std::vector<TFormatAspectTymed>& AcceptedFormats() const { return FAcceptedFormats; }
  // Whether the data being dragged offers format.
  bool IsFormatProvided(const QString& format) const;
  bool Accepted() const { return FAccepted; }
  int TargetCount() const { return static_cast<int>(FTargetWindows.size()); }

  TDragDropEvent OnDragEnter;
  TDragOverEvent OnDragOver;
  TDragDropEvent OnDragDrop;
  TDragLeaveEvent OnDragLeave;

 private:
  friend class TTargetWindow;
  bool HandleEvent(QWidget* control, QEvent* event);
  void DragEnter(QWidget* control, QDropEvent* e);
  void DragOver(QWidget* control, QDropEvent* e);
  void DragLeave();
  void Drop(QWidget* control, QDropEvent* e);
  void ForgetWindow(QObject* control);

  std::vector<std::unique_ptr<TTargetWindow>> FTargetWindows;
  bool FAccepted = false;
  std::vector<TFormatAspectTymed> FAcceptedFormats;
  std::vector<TFormatAspectTymed> FFormats;
};

}  // namespace VelmGrid
