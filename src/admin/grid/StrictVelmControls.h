// Text entry controls with character rules: strict edits that admit only a set of characters
// (presets for extensions, phone numbers, dialled symbols and dial patterns), an edit limited
// by the size of its UTF-8 form, and a masked edit with a validation event.
#pragma once

#include "AdminKitExport.h"
#include "VelmUtils.h"

#include <QComboBox>
#include <QLineEdit>

#include <functional>

namespace VelmGrid {

// True when every character is in the set (an empty text passes); otherwise false with the
// first character that is not in errorSymbol (cleared first).
VELM_ADMINKIT_EXPORT bool CheckString(const QString& text, const TEditorFilter& allowed, QChar& errorSymbol);

class VELM_ADMINKIT_EXPORT TStrictEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit TStrictEdit(QWidget* parent = nullptr);
  const TEditorFilter& EditorFilter() const { return FEditorFilter; }
  void SetEditorFilter(const TEditorFilter& filter);
  const TEditorFilter& Uppercased() const { return FUppercased; }
  void SetUppercased(const TEditorFilter& set);
  // Upper-cases the characters of the upper-cased set, then drops those not allowed.
  virtual QString CleanString(const QString& s) const;

 signals:
  // After each change of the text; raised again with the cleaned text when cleaning changed it.
  void Change();
  // A typed character was refused.
  void Beeped();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  // The character a typed one becomes, or a null character when it is refused.
  virtual QChar AcceptChar(QChar c) const;
  void Beep();

 private:
  void TextChanged();

  TEditorFilter FEditorFilter;
  TEditorFilter FUppercased;
};

class VELM_ADMINKIT_EXPORT TStrictComboBox : public QComboBox {
  Q_OBJECT
 public:
  using VerifyTextEvent = std::function<void(QObject* sender, QString& text)>;
  explicit TStrictComboBox(QWidget* parent = nullptr);
  const TEditorFilter& EditorFilter() const { return FEditorFilter; }
  void SetEditorFilter(const TEditorFilter& filter);
  const TEditorFilter& Uppercased() const { return FUppercased; }
  void SetUppercased(const TEditorFilter& set);
  // 0: no limit.
  int MaxLength() const { return FMaxLength; }
  void SetMaxLength(int value);
  QString CleanString(const QString& s) const;
  VerifyTextEvent OnVerifyText;

 signals:
  void Change();
  void Beeped();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void EvaluateText();
  void Beep();

  TEditorFilter FEditorFilter;
  TEditorFilter FUppercased;
  int FMaxLength = 0;
  bool FEvaluating = false;
};

class VELM_ADMINKIT_EXPORT TExtensionEdit : public TStrictEdit {
  Q_OBJECT
 public:
  explicit TExtensionEdit(QWidget* parent = nullptr);
};

class VELM_ADMINKIT_EXPORT TSimplePhoneEdit : public TStrictEdit {
  Q_OBJECT
 public:
  explicit TSimplePhoneEdit(QWidget* parent = nullptr);
};

// Phone numbers: a "+" only as the first character.
class VELM_ADMINKIT_EXPORT TPhoneEdit : public TStrictEdit {
  Q_OBJECT
 public:
  explicit TPhoneEdit(QWidget* parent = nullptr);
  QString CleanString(const QString& s) const override;

 protected:
  QChar AcceptChar(QChar c) const override;
};

class VELM_ADMINKIT_EXPORT TDialedSymbolsEdit : public TStrictEdit {
  Q_OBJECT
 public:
  explicit TDialedSymbolsEdit(QWidget* parent = nullptr);
};

class VELM_ADMINKIT_EXPORT TPatternComboBox : public TStrictComboBox {
  Q_OBJECT
 public:
  explicit TPatternComboBox(QWidget* parent = nullptr);
};

// Limits the text to Size bytes of UTF-8 (0: no limit).
class VELM_ADMINKIT_EXPORT TUtf8Edit : public QLineEdit {
  Q_OBJECT
 public:
  explicit TUtf8Edit(QWidget* parent = nullptr);
  int Size() const { return FSize; }
  // Also the maximum length in characters.
  void SetSize(int bytes);

 signals:
  void Change();
  void Beeped();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void TextChanged();

  int FSize = 0;
  bool FTrimming = false;
};

// A masked edit that can be left while incomplete; windows ask IsValid themselves.
class VELM_ADMINKIT_EXPORT TVelmMaskEdit : public QLineEdit {
  Q_OBJECT
 public:
  using ValidateEvent = std::function<void(QObject* sender, const QString& text, bool& isValid)>;
  explicit TVelmMaskEdit(QWidget* parent = nullptr);
  bool IsValid();
  ValidateEvent OnValidate;
};

}  // namespace VelmGrid
