// Texts held to a number of UTF-8 bytes, as the system stores them: cuts at a character boundary
// and a memo that refuses what would not fit.
#pragma once

#include <QApplication>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QString>
#include <QTextCursor>

namespace callgroups {

inline int Utf8Size(QChar high, QChar low) {
  if (high.isHighSurrogate() && low.isLowSurrogate()) return 4;
  const char16_t u = high.unicode();
  return u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
}

// The longest start of `text` of at most `bytes` UTF-8 bytes (whole characters).
inline QString Utf8Left(const QString& text, int bytes) {
  int used = 0;
  qsizetype i = 0;
  while (i < text.size()) {
    const bool pair = i + 1 < text.size() && text[i].isHighSurrogate() && text[i + 1].isLowSurrogate();
    const int size = Utf8Size(text[i], pair ? text[i + 1] : QChar());
    if (used + size > bytes) break;
    used += size;
    i += pair ? 2 : 1;
  }
  return i == text.size() ? text : text.left(i);
}

// The memo holds at most `bytes` UTF-8 bytes: what is typed or pasted beyond that is taken out
// again from just before the caret (whole characters), with a beep.
inline void LimitMemoUtf8(QPlainTextEdit* memo, int bytes) {
  QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [memo, bytes] {
    const QString text = memo->toPlainText();
    qsizetype excess = text.toUtf8().size() - bytes;
    if (excess <= 0) return;
    QTextCursor c = memo->textCursor();
    qsizetype end = c.position();
    qsizetype start = end;
    while (excess > 0 && start > 0) {
      const bool pair = start > 1 && text[start - 1].isLowSurrogate() && text[start - 2].isHighSurrogate();
      excess -= Utf8Size(text[pair ? start - 2 : start - 1], pair ? text[start - 1] : QChar());
      start -= pair ? 2 : 1;
    }
    if (excess > 0) {  // the caret at the start: the end goes
      start = Utf8Left(text, bytes).size();
      end = text.size();
    }
    const QSignalBlocker block(memo);
    c.setPosition(int(start));
    c.setPosition(int(end), QTextCursor::KeepAnchor);
    c.removeSelectedText();
    memo->setTextCursor(c);
    QApplication::beep();
  });
}

}  // namespace callgroups
