// A typed-character filter over a line edit: `accept` says whether a typed printable character may
// go in. Keys with Ctrl or Alt, editing keys and pasted text pass untouched.
#pragma once

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QObject>

#include <functional>
#include <utility>

namespace qtvcl {

class KeyFilter : public QObject {
public:
  KeyFilter(QLineEdit* edit, std::function<bool(QChar, const QLineEdit&)> accept)
      : QObject(edit), FEdit(edit), FAccept(std::move(accept)) {
    edit->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return false;
    const auto* k = static_cast<QKeyEvent*>(e);
    if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
    const QString t = k->text();
    if (t.size() != 1 || !t[0].isPrint()) return false;
    return !FAccept(t[0], *FEdit);
  }

private:
  QLineEdit* FEdit;
  std::function<bool(QChar, const QLineEdit&)> FAccept;
};

}  // namespace qtvcl
