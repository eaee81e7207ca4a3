// Address entry boxes: one box holding a field edit per IPv4 octet (and an optional prefix
// length) or per IPv6 group, with painted separators, field-to-field keyboard navigation and
// whole-address clipboard operations; and a subnet-mask box whose arrows step the prefix length.
#pragma once

#include "AdminKitExport.h"
#include "common/VelmIPAddressUtils.h"

#include <QFrame>
#include <QLineEdit>
#include <QWidget>

class QToolButton;

namespace VelmGrid {

enum class TIPVersion { ivIPv4, ivIPv6 };

class TCustomVelmIPAddress;

// One field of an address box.
class VELM_ADMINKIT_EXPORT TIPAddressItemEdit : public QLineEdit {
  Q_OBJECT
 public:
  TIPAddressItemEdit(TCustomVelmIPAddress* owner, int index);
  TIPVersion IPVersion() const { return FIPVersion; }
  void SetIPVersion(TIPVersion v);
  int Index() const { return FIndex; }
  bool SelectAllOnEntry() const { return FSelectAllOnEntry; }
  void SetSelectAllOnEntry(bool on) { FSelectAllOnEntry = on; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  void TypeChar(QKeyEvent* event, QChar c);
  void Copy(bool cut);
  void Paste();

  TCustomVelmIPAddress* FOwner;
  int FIndex;
  TIPVersion FIPVersion = TIPVersion::ivIPv4;
  bool FSelectAllOnEntry = true;
};

class VELM_ADMINKIT_EXPORT TCustomVelmIPAddress : public QFrame {
  Q_OBJECT
 public:
  explicit TCustomVelmIPAddress(QWidget* parent = nullptr);

  // The address text; writing one that does not parse, or of the other version, is ignored.
  QString Text() const { return FIPAddress.GetAsAnsiString(); }
  void SetText(const QString& text);
  const TIPAddress& IP() const { return FIPAddress; }
  void SetIP(const TIPAddress& ip) { SetIPRec(ip.IPAddress()); }
  TIPAddressRec IPRec() const { return FIPAddress.IPAddress(); }
  void SetIPRec(const TIPAddressRec& rec);
  quint32 IPv4() const { return FIPAddress.Version() == 4 ? FIPAddress.IPAddress().ip4 : 0; }
  void SetIPv4(quint32 ip) { SetIPRec(TIPAddress::IPv4ToIPAddressRec(ip)); }

  TIPVersion IPVersion() const { return FIPVersion; }
  void SetIPVersion(TIPVersion v);
  bool ShortMask() const { return FShortMask; }
  void SetShortMask(bool on);
  bool NullAsEmpty() const { return FNullAsEmpty; }
  void SetNullAsEmpty(bool on);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool on);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool on);
  bool IsEnabled() const { return FEnabled; }
  void SetEnabled(bool on);
  QColor EnabledColor() const { return FEnabledColor; }
  void SetEnabledColor(const QColor& c);
  QColor DisabledColor() const { return FDisabledColor; }
  void SetDisabledColor(const QColor& c);
  QColor Color() const { return FEnabled ? FEnabledColor : FDisabledColor; }

  // The typed fields' text parses and, unless allowNull, is not the null address.
  bool IsValidText(bool allowNull) const;
  // The visible fields' texts joined by "." or ":" ("/" before a prefix field); empty when all are.
  QString GetActualText() const;
  void CopyToClipboard();
  void PasteFromClipboard();
  void CutToClipboard();

  int FieldCount() const;
  TIPAddressItemEdit* Field(int i) const { return FFields[i]; }

  // Field navigation, sent by the fields.
  void FirstField(TIPAddressItemEdit* sender, bool selectAll);
  void LastField(TIPAddressItemEdit* sender, bool selectAll);
  void NextField(TIPAddressItemEdit* sender, bool selectAll);
  void PrevField(TIPAddressItemEdit* sender, bool selectAll);

 signals:
  void Change();
  void ChangeEx(int fieldIndex, const QString& value);
  // Enter, Escape or F2 in a field, after the field's own handling.
  void KeyForParent(int key);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  friend class TIPAddressItemEdit;
  void FieldChanged(TIPAddressItemEdit* field);
  void FillFields();
  void UpdateLayout();
  void ApplyColor();
  int FieldWidth() const;

  TIPAddressItemEdit* FFields[8];
  TIPAddress FIPAddress;
  TIPVersion FIPVersion = TIPVersion::ivIPv4;
  bool FAutoSize = true;
  bool FReadOnly = false;
  bool FEnabled = true;
  bool FShortMask = false;
  bool FSettingValue = false;
  bool FNullAsEmpty = true;
  int FMaxCharWidth = 0;
  int FtmHeight = 0;
  int FSpace = 4;
  QColor FEnabledColor;
  QColor FDisabledColor;
};

using TVelmIPAddress = TCustomVelmIPAddress;

// A pair of arrow buttons stepping a position between limits.
class VELM_ADMINKIT_EXPORT TUpDown : public QWidget {
  Q_OBJECT
 public:
  explicit TUpDown(QWidget* parent = nullptr);
  int Position() const { return FPosition; }
  void SetPosition(int v);
  int Min() const { return FMin; }
  int Max() const { return FMax; }
  void SetRange(int min, int max);
  Qt::Orientation Orientation() const { return FOrientation; }
  void SetOrientation(Qt::Orientation o);
  QToolButton* UpButton() const { return FUp; }
  QToolButton* DownButton() const { return FDown; }

 signals:
  void Clicked(bool up);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Step(bool up);
  int FPosition = 0, FMin = 0, FMax = 100;
  Qt::Orientation FOrientation = Qt::Horizontal;
  QToolButton* FUp;
  QToolButton* FDown;
};

class VELM_ADMINKIT_EXPORT TCustomVelmIPMask : public QWidget {
  Q_OBJECT
 public:
  explicit TCustomVelmIPMask(QWidget* parent = nullptr);
  int NML() const;
  void SetNML(int nml);
  quint32 Mask() const;
  void SetMask(quint32 mask);
  int MinNML() const;
  int MaxNML() const;
  // 0..32, else std::invalid_argument with the system's message.
  void SetMinNML(int v);
  void SetMaxNML(int v);
  bool ReadOnly() const { return FEdit->ReadOnly(); }
  void SetReadOnly(bool on);
  void SetEnabled(bool on);
  int ButtonsWidth() const;
  void SetButtonsWidth(int w);
  void SetButtonsOrientation(Qt::Orientation o);
  bool AutoSize() const { return FEdit->AutoSize(); }
  void SetAutoSize(bool on);
  void SetWidth(int w);
  // The typed text is valid and is exactly the mask of the current prefix length.
  bool IsValidText(bool allowNull) const;
  TVelmIPAddress* Edit() const { return FEdit; }
  TUpDown* UpDown() const { return FUpDown; }

 signals:
  void Change();
  void InvalidMaskChange(quint32 oldMask, quint32 newMask);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SynchronizeValues();
  void EditChanged();
  void FitToEdit();

  TVelmIPAddress* FEdit;
  TUpDown* FUpDown;
  bool FEnabled = true;
  bool FInSynchronizeValues = false;
  bool FFitting = false;
};

using TVelmIPMask = TCustomVelmIPMask;

VELM_ADMINKIT_EXPORT quint32 HexToInt(const QString& text);

}  // namespace VelmGrid
