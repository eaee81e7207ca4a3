// "Syslog Configuration": the external syslog server, the status LED rule, repeated-message
// summaries, the system time switch, the severity of every event type, and the syslog monitor's
// pop-up, sound and colours; with the defaults dialog.
#pragma once

#include "SyslogEvents.h"
#include "SyslogModel.h"
#include "common/SoundPlayer.h"
#include "core/MessageDlg.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>

class QCheckBox;
class QColor;
class QColorDialog;
class QComboBox;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
namespace VelmGrid {
class TVelmStringGrid;
}
namespace VelmGrid {
class TCustomVelmIPAddress;
}

// "Debug" ... "Emergency": list item i stands for severity 7 - i.
QStringList SyslogLevelItems();
inline int SyslogLevelToItem(int severity) { return 7 - severity; }
inline int SyslogItemToLevel(int item) { return item < 0 ? 7 : 7 - item; }
// The default background colours by severity (0xRRGGBB); every default text colour is black.
unsigned SyslogDefaultBackground(int severity);
// The first failing check of the sound settings ("" when they pass; nothing is checked while
// the sound is off).
QString CheckSyslogSound(bool play, const QString& file);
// The colour dialog's 16 custom colours kept as comma text "ColorA=BBGGRR,...,ColorP=..." (red in
// the low byte; "FFFFFFFF" for an unused slot, given back as an invalid colour).
std::array<QColor, 16> SyslogCustomColorsFromText(const QString& text);
QString SyslogCustomColorsToText(const std::array<QColor, 16>& colors);

// The player of the syslog pop-up sound and the window's play button: the desktop's sound tool
// (silent where there is none) unless another is installed (null: the default again).
ISoundPlayer& SyslogSoundPlayer();
void SetSyslogSoundPlayer(std::unique_ptr<ISoundPlayer> player);

// The pop-up severity of the system's syslog display settings (-1, nothing pops up, when they
// are not read).
int SyslogPopupSeverityOfSettings();
// The pop-up sound of the options ("cbPopupSound", "SyslogPopupSound"): played unless off, without
// a file or while a sound plays.
void PlaySyslogPopupSound();

// The 32-bit IPv4 of the settings (first octet most significant) and its text.
QString SyslogIPText(std::int32_t ip);
bool SyslogIPFromText(const QString& text, std::int32_t& ip);

class TdlgSyslogDefaults : public TVelmDialog {
  Q_OBJECT
public:
  explicit TdlgSyslogDefaults(QWidget* parent = nullptr);
  // Ticks the box of that tag (1 severities, 2 colours) and clears the others.
  void SetCheckboxWithTag(int tag);
  QCheckBox* cbSeverities;
  QCheckBox* cbColors;
};

class TfrmSyslogConfig : public QWidget {
  Q_OBJECT
public:
  explicit TfrmSyslogConfig(QWidget* parent = nullptr);
  ~TfrmSyslogConfig() override;

  QTabWidget* pcSyslog = nullptr;
  VelmGrid::TCustomVelmIPAddress* ipedSyslogIP = nullptr;
  QSpinBox* seSysLogPort = nullptr;
  QComboBox* cbSyslogEventLevels = nullptr;
  QComboBox* cbFacility = nullptr;
  QComboBox* cbSyslogEventDisplayLevels = nullptr;
  QCheckBox* chbPlaySound = nullptr;
  QLineEdit* edSoundFile = nullptr;
  QPushButton* btBrowse = nullptr;
  QPushButton* btPlay = nullptr;
  QPushButton* btStop = nullptr;
  QCheckBox* cbSkipLMS = nullptr;
  QComboBox* cbSyslogEventDisplayMinLevels = nullptr;
  QSpinBox* seRedIF = nullptr;
  QComboBox* cbREventLevels = nullptr;
  QSpinBox* seRepSec = nullptr;
  QPushButton* btClearLED = nullptr;
  QCheckBox* chbVelmTime = nullptr;
  std::array<VelmGrid::TVelmStringGrid*, 6> EventGrids{};
  QTableWidget* gridSample = nullptr;
  QListWidget* lbColors = nullptr;
  QPushButton* btFontColor = nullptr;
  QPushButton* btBackColor = nullptr;
  QMenu* ColorsPopup = nullptr;
  QCheckBox* chbSummarizeMessages = nullptr;
  QSpinBox* seSummarizeMessages = nullptr;
  QPushButton* btnApply = nullptr;
  QPushButton* btnCloseCancel = nullptr;
  QPushButton* btDefault = nullptr;

  bool SettingsChanged() const { return FSettingsChanged; }
  void SetSettingsChanged(bool changed);
  bool HasEditRights() const;
  void Load();
  // Checks, then stores; false when a check failed or the system refused.
  bool Apply();
  void CloseCancelClick();
  // Restores what the defaults dialog chose (tags as in TdlgSyslogDefaults).
  void RestoreDefaults(bool severities, bool colors);
  // Sets the severity of the event of a grid row (the drop-down's close).
  void SetEventSeverity(int group, int row, int severity);
  // The id of the event a row of a group's grid carries (-1 outside the grids).
  std::int32_t EventIdOfRow(int group, int row) const;
  TSyslogEventList& Events() { return FEvents; }
  unsigned Foreground(int severity) const { return FForeground[std::size_t(severity)]; }
  unsigned Background(int severity) const { return FBackground[std::size_t(severity)]; }
  void SetColor(int severity, bool background, unsigned rgb);
  // "Font Color" / "Background" for the severity row selected in lbColors: the colour dialog
  // (window-modal, returns at once) preset with that severity's colour; OK applies it.
  QColorDialog* OpenColorDialog(bool background);
  const QString& CustomColors() const { return FCustomColors; }
  // Checks the sound file and plays it; false with the message shown when the check fails.
  bool PlaySound();
  void StopSound();

protected:
  void closeEvent(QCloseEvent* e) override;
  bool event(QEvent* e) override;

private:
  void FillEventGrids();
  void FillSample();
  void UpdateButtons();
  void ApplyRights();

  TSyslogEventList FEvents;
  std::array<unsigned, 8> FForeground{};
  std::array<unsigned, 8> FBackground{};
  QString FCustomColors;
  bool FSettingsChanged = false;
  bool FLoading = false;
};
