// A UI-test request on an open window, as a remote controller sends it, served in process by the
// window's wrapper.
#pragma once

#include "utc/UTCWrapper.h"

#include <QString>
#include <QWidget>

#include <memory>

struct WrapperRemote {
  explicit WrapperRemote(QWidget* window) : wrapper(WrapperManager()->GetWrapper(window)) {}
  static TUTCRequest make(int kind, const char* name, const QString& p2, const QString& p3) {
    TUTCRequest r;
    r.command = kind;
    r.name = name;
    r.p2 = p2.toUtf8();
    r.p3 = p3.toUtf8();
    return r;
  }
  int command(const char* name, const QString& p2 = QString()) {
    TUTCRequest r = make(utc_command, name, p2, QString());
    wrapper->SetParams(&r);
    return wrapper->UTCCommand();
  }
  bool set(const char* name, const QString& p2) {
    TUTCRequest r = make(utc_set, name, p2, QString());
    wrapper->SetParams(&r);
    return wrapper->UTCSet();
  }
  QString get(const char* name) {
    TUTCRequest r = make(utc_get, name, QString(), QString());
    wrapper->SetParams(&r);
    return wrapper->UTCGet();
  }
  // A find or set in the named table (the window's only one: "").
  bool table(int kind, const char* table, const char* column, const QString& text) {
    TUTCRequest r = make(kind, table, QLatin1String(column), text);
    wrapper->SetParams(&r);
    return kind == utc_table_find ? wrapper->UTCTableFind() : wrapper->UTCTableSet();
  }
  bool table(int kind, const char* column, const QString& text) { return table(kind, "", column, text); }
  std::unique_ptr<TUTCGenericWrapper> wrapper;
};
