// A list of texts, each with an attached object or integer id (a pointer-sized value).
#pragma once

#include "AdminKitExport.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace qtvcl {

// Keeps texts in order, each paired with a pointer-sized value that the list stores but never owns
// or frees. Index arguments are passed straight to QList, so callers must keep them within 0 to
// Count() - 1; Insert also takes Count() to append. Text and SetText convert to and from
// line-broken text.
class VELM_ADMINKIT_EXPORT StringList {
public:
  int Count() const { return int(m_items.size()); }
  bool IsEmpty() const { return m_items.isEmpty(); }
  int Add(const QString& s, qintptr object = 0) {
    m_items.append({s, object});
    return Count() - 1;
  }
  template <class T>
  int AddObject(const QString& s, T* object) {
    // The pointer is kept as a plain integer, so the object must outlive its use through the list.
    return Add(s, reinterpret_cast<qintptr>(object));
  }
  void Insert(int index, const QString& s, qintptr object = 0) { m_items.insert(index, {s, object}); }
  void Delete(int index) { m_items.removeAt(index); }
  void Clear() { m_items.clear(); }
  const QString& Strings(int index) const { return m_items.at(index).text; }
  void SetString(int index, const QString& s) { m_items[index].text = s; }
  qintptr Objects(int index) const { return m_items.at(index).object; }
  template <class T>
  T* ObjectAs(int index) const {
    // Nothing records the stored type: T must be the type that was added, and an entry that holds
    // an integer id must not be read this way.
    return reinterpret_cast<T*>(m_items.at(index).object);
  }
  void SetObject(int index, qintptr object) { m_items[index].object = object; }
  int IndexOf(const QString& s) const {
    // An exact, case-sensitive search that returns the first match, or -1.
    for (int i = 0; i < Count(); ++i)
      if (m_items[i].text == s) return i;
    return -1;
  }
  int IndexOfObject(qintptr object) const {
    for (int i = 0; i < Count(); ++i)
      if (m_items[i].object == object) return i;
    return -1;
  }
  QStringList Texts() const {
    QStringList out;
    for (const auto& it : m_items) out << it.text;
    return out;
  }
  // Lines joined by CR LF, with a final CR LF when not empty.
  QString Text() const {
    QString out;
    for (const auto& it : m_items) out += it.text + QStringLiteral("\r\n");
    return out;
  }
  // Splits at CR LF, LF or CR.
  void SetText(const QString& text) {
    Clear();
    int start = 0;
    const int n = int(text.size());
    for (int i = 0; i < n; ++i) {
      if (text[i] == QLatin1Char('\r') || text[i] == QLatin1Char('\n')) {
        Add(text.mid(start, i - start));
        // CR LF counts as one break; without this skip, each such line would be followed by an
        // empty item.
        if (text[i] == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n')) ++i;
        start = i + 1;
      }
    }
    // Only text after the last break makes another item, so "a\r\nb\r\n" gives two items, and what
    // Text() writes reads back the same as long as no item contains a line break.
    if (start < n) Add(text.mid(start));
  }

private:
  struct Item {
    QString text;
    qintptr object;
  };
  QList<Item> m_items;
};

}  // namespace qtvcl
