// A second IPv4 entry control: four three-digit fields ("triplets") separated by dots on a
// bordered panel, with its own keys, an invalid-byte hook and a strict dotted-text parser.
#pragma once

#include "AdminKitExport.h"

#include <QFrame>
#include <QLineEdit>

#include <functional>
#include <stdexcept>

class QLabel;

namespace VelmGrid {

class VELM_ADMINKIT_EXPORT EIPAddressEditorError : public std::runtime_error {
 public:
  explicit EIPAddressEditorError(const QString& message) : std::runtime_error(message.toStdString()), FMessage(message) {}
  QString Message() const { return FMessage; }

 private:
  QString FMessage;
};

// The 12-digit form: each of the four parts left-padded with "0" to three characters.
VELM_ADMINKIT_EXPORT QString ConvertNewFormatToOldFormat(const QString& s);
// The address of a dotted text, first part most significant; EIPAddressEditorError otherwise.
VELM_ADMINKIT_EXPORT quint32 ValidateIPStringAndConvertToIP(const QString& s);
VELM_ADMINKIT_EXPORT int STR_CountStringDelimiters(const QString& s, QChar c);

enum TIPEditOption : unsigned { ipeoAutoAjustToFontSize = 1, ipeoAutoSelectNextByte = 2, ipeoAllowZeroIP = 4 };
using TIPEditOptions = unsigned;

class TIPAddressEdit;

class VELM_ADMINKIT_EXPORT TTripletEdit : public QLineEdit {
  Q_OBJECT
 public:
  TTripletEdit(TIPAddressEdit* owner, int index, QWidget* parent);
  int Index() const { return FIndex; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  TIPAddressEdit* FOwner;
  int FIndex;
};

class VELM_ADMINKIT_EXPORT TIPAddressEdit : public QWidget {
  Q_OBJECT
 public:
  using InvalidByteEvent = std::function<void(QString& text, quint8 byteIndex)>;

  explicit TIPAddressEdit(QWidget* parent = nullptr);

  QString Text() const;
  // Blank or "0" clears; otherwise the parsed address, or EIPAddressEditorError with nothing changed.
  void SetText(const QString& s);
  quint32 IP() const;
  void SetIP(quint32 ip);
  quint8 IPBytes(int index) const;
  void SetIPBytes(int index, quint8 value);
  TIPEditOptions IPEditOptions() const { return FIPEditOptions; }
  void SetIPEditOptions(TIPEditOptions options);
  void SetEditorEnabled(bool on);

  TTripletEdit* Triplet(int i) const { return FTriplets[i]; }
  QLabel* Dot(int i) const { return FDots[i]; }
  QFrame* Panel() const { return FPanel; }

  InvalidByteEvent OnInvalidByteEnter;

 signals:
  void Change();
  void KeyDown(int key, Qt::KeyboardModifiers modifiers);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  friend class TTripletEdit;
  void TripletChanged(TTripletEdit* triplet);
  void FocusTriplet(int index, bool selectAll, bool atEnd);
  void AdjustSize();

  TTripletEdit* FTriplets[4];
  QLabel* FDots[3];
  QFrame* FPanel;
  TIPEditOptions FIPEditOptions = ipeoAutoSelectNextByte;
  bool FSetting = false;
};

}  // namespace VelmGrid
