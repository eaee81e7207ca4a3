// The windows the main window opens, by window class: a component registers a factory for each
// window it builds; an action whose window is not registered stays disabled.
#pragma once

#include <QString>

#include <functional>

class QWidget;

using TWindowFactory = std::function<QWidget*(QWidget* owner)>;

class TWindowRegistry {
public:
  static void Register(const QString& windowClass, TWindowFactory factory);
  static bool IsRegistered(const QString& windowClass);
  // Opens the window of the class in the main window's frame, or shows the one already open.
  // Null when the class is not registered.
  static QWidget* Invoke(const QString& windowClass, QWidget* owner);
  // The same for one window per tag: shows the window of the class with this tag, or opens a new
  // one and gives it the tag.
  static QWidget* InvokeByTag(const QString& windowClass, int tag, QWidget* owner);
  // The same for one window per value of a text property (the window's Q_PROPERTY): shows the
  // window whose property has the value, or opens a new one with the property set. A window
  // without a frame to open in shows as a window of its own.
  static QWidget* InvokeByProperty(const QString& windowClass, const char* property, const QString& value,
                                   QWidget* owner);
  // A new window of the class outside the frame (a modal dialog); null when not registered.
  static QWidget* Create(const QString& windowClass, QWidget* owner);
  static void Clear();  // tests
};
