/*
 * Implements the syslog configuration window, its "restore defaults" dialog and the shared helpers
 * for sounds, colours and addresses. Load copies the options, the settings module and the log
 * server's event list into the widgets and members; edits change those copies and reach
 * SetSettingsChanged, which drives the buttons through UpdateButtons. Apply checks the address and
 * sound file, then writes everything back: options, event severities, and the settings in one
 * transaction. FLoading must be set while widgets are filled by code, or filling them would count
 * as an edit. Severities run from 0 (Emergency) to 7 (Debug), while lists show them in reverse.
 */
#include "SyslogConfig.h"
#include "core/VelmOptions.h"
#include "grid/VelmIPAddress.h"
#include "grid/VelmSortedGrid.h"

#include "GlobalSettings.h"
#include "common/IPDomainUtils.h"
#include "common/SoundPlayer.h"
#include "common/VelmAdminStr.h"
#include "common/VelmIni.h"
#include "core/DBMgrConnection.h"
#include "core/DllErrors.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/VelmExceptions.h"
#include "qtvcl/IniFile.h"
#include "qtvcl/DialogRunner.h"
#include "qtvcl/MessageBus.h"
#include "qtvcl/WaitCursor.h"
#include "MonitorsControlCalls.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <memory>

namespace {

// The severity list draws its own rows: the name 4 pixels in from the left edge, centred
// vertically by the height of "W" in the list's font.
class TSeverityNameDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // The style first draws the item with its text emptied, which gives the background and
  // selection; the name is then drawn by hand on top. drawText takes a baseline point, hence the
  // added ascent. In a 20 pixel row with a "W" 14 pixels high, the text's top is 3 pixels below
  // the row's.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QString name = opt.text;
    opt.text.clear();
    const QWidget* w = opt.widget;
    QStyle* style = w ? w->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
    const QFontMetrics fm(opt.font);
    const int top = opt.rect.top() + (opt.rect.height() - fm.size(Qt::TextSingleLine, QStringLiteral("W")).height()) / 2;
    const bool selected = (opt.state & QStyle::State_Selected) != 0;
    painter->save();
    painter->setFont(opt.font);
    painter->setPen(opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(QPoint(opt.rect.left() + 4, top + fm.ascent()), name);
    painter->restore();
  }
};

constexpr int kSyslogCfgRight = 18;  // artSyslog
// The program's options, which the syslog pop-up reads too.

QColor SyslogCfgColor(unsigned rgb) { return QColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF)); }
// Settings keep colours with red in the low byte.
unsigned SyslogCfgFromStored(std::int32_t c) {
  // Made unsigned first so that the right shift brings in no sign bits. The bytes for red and blue
  // swap and green stays: stored 0x0000FF (red) becomes 0xFF0000. Anything above the low 24 bits
  // is dropped.
  const auto v = std::uint32_t(c);
  return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
}
// The same byte swap as in SyslogCfgFromStored, since swapping twice restores the value: 0xFFBB77
// is stored as 0x77BBFF.
std::int32_t SyslogCfgToStored(unsigned rgb) { return std::int32_t(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF)); }

// Holds the one player shared by the configuration window and the pop-up. As a function-local
// static it is created at the first call, not at program start, and returning the slot by
// reference lets SetSyslogSoundPlayer replace it.
std::unique_ptr<ISoundPlayer>& SyslogSoundPlayerSlot() {
  static std::unique_ptr<ISoundPlayer> player = NewSoundPlayer();
  return player;
}

}  // namespace

// The reference is valid until SetSyslogSoundPlayer replaces the player, so fetch it anew for each
// use instead of keeping it.
ISoundPlayer& SyslogSoundPlayer() { return *SyslogSoundPlayerSlot(); }

// Takes ownership of the given player. The old one is stopped before the assignment destroys it,
// and null puts a newly made standard player in place, so the slot is not left empty for
// SyslogSoundPlayer to dereference.
void SetSyslogSoundPlayer(std::unique_ptr<ISoundPlayer> player) {
  SyslogSoundPlayerSlot()->Stop();
  SyslogSoundPlayerSlot() = player ? std::move(player) : NewSoundPlayer();
}

// Gives the severity threshold for pop-ups, or -1 when the GUI settings are not there; callers
// must tell that apart from the real levels 0 to 7.
int SyslogPopupSeverityOfSettings() {
  const auto* g = KDB_Settings::SettingsModule().syslog_gui();
  return g ? int(g->PopupSeverity) : -1;
}

void PlaySyslogPopupSound() {
  if (!Options().optCbPlaySound) return;
  const QString file = Options().optSyslogPopupSound.trimmed();
  // A sound still playing is left to finish, so a burst of events does not start it over for each
  // pop-up.
  if (file.isEmpty() || SyslogSoundPlayer().IsPlaying()) return;
  QString error;  // without a sound tool the pop-up stays silent
  SyslogSoundPlayer().Play(file, {}, error);
}

// Reads entries such as "ColorA=0000FF,ColorB=FFFFFFFF", with letters A to P for slots 0 to 15.
// Slots that are missing, malformed or marked unused stay invalid QColors, which is how callers
// recognise them. If a letter occurs twice, the later valid entry wins.
std::array<QColor, 16> SyslogCustomColorsFromText(const QString& text) {
  std::array<QColor, 16> out{};
  for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const QString entry = part.trimmed();
    const int eq = entry.indexOf(QLatin1Char('='));
    // "Color" plus one letter puts the equals sign at index 6, so this one test also ensures that
    // the letter read at index 5 exists.
    if (eq != 6 || !entry.startsWith(QStringLiteral("Color"), Qt::CaseInsensitive)) continue;
    const int slot = entry.at(5).toUpper().unicode() - 'A';
    if (slot < 0 || slot >= 16) continue;
    bool ok = false;
    const uint v = entry.mid(eq + 1).trimmed().toUInt(&ok, 16);
    if (!ok || v > 0xFFFFFF) continue;  // "FFFFFFFF": unused
    out[std::size_t(slot)] = SyslogCfgColor(SyslogCfgFromStored(std::int32_t(v)));
  }
  return out;
}

// The reverse of SyslogCustomColorsFromText: all 16 slots are written in order, so pure red in
// slot 0 gives "ColorA=0000FF". An invalid colour becomes eight F digits, which no 24-bit colour
// can produce.
QString SyslogCustomColorsToText(const std::array<QColor, 16>& colors) {
  QStringList parts;
  for (int i = 0; i < 16; ++i) {
    const QColor& c = colors[std::size_t(i)];
    // The mask removes the alpha byte that QColor::rgb puts on top; with it the value would exceed
    // six digits and the reader would take the slot as unused.
    const QString value = c.isValid() ? QStringLiteral("%1").arg(SyslogCfgToStored(unsigned(c.rgb()) & 0xFFFFFF), 6, 16, QLatin1Char('0')).toUpper()
                                      : QStringLiteral("FFFFFFFF");
    parts << QStringLiteral("Color%1=%2").arg(QChar('A' + i), value);
  }
  return parts.join(QLatin1Char(','));
}

// The order is part of the contract: index 0 is Debug, severity 7, and index 7 is Emergency,
// severity 0. The colour list and the sample grid convert with 7 minus the row, and the events
// grids look their drop-down text up here.
QStringList SyslogLevelItems() {
  return {QStringLiteral("Debug"), QStringLiteral("Information"), QStringLiteral("Notice"), QStringLiteral("Warning"),
          QStringLiteral("Error"), QStringLiteral("Critical"), QStringLiteral("Alert"), QStringLiteral("Emergency")};
}

// Returns 0xRRGGBB, unlike the table. Severity 3 is stored as 0x77BBFF and comes out as 0xFFBB77,
// an orange; a severity outside 0 to 7 gets white instead of reading past the table.
unsigned SyslogDefaultBackground(int severity) {
  // $AAAAFF etc. with red in the low byte.
  static constexpr std::int32_t kStored[8] = {0xAAAAFF, 0xAAAAFF, 0xAAAAFF, 0x77BBFF, 0xAAFFFF, 0xFFAAAA, 0xAAFFAA, 0xFFFFFF};
  return severity >= 0 && severity < 8 ? SyslogCfgFromStored(kStored[severity]) : 0xFFFFFF;
}

// Returns the message to show, or an empty string when the file is acceptable. With play off
// nothing is checked, so a stale path does not block Apply. The tests go from the cheapest to the
// most specific, so that the user sees the first real cause; the ending is compared without regard
// to case.
QString CheckSyslogSound(bool play, const QString& file) {
  if (!play) return {};
  const QString f = file.trimmed();
  if (f.isEmpty()) return QStringLiteral("Sound file name can not be empty");
  if (!QFileInfo(f).isAbsolute() || f.contains(QChar(0))) return QStringLiteral("\"%1\" is not valid file name").arg(f);
  if (!QFileInfo::exists(f)) return QStringLiteral("File \"%1\" does not exist!").arg(f);
  if (!f.endsWith(QStringLiteral(".WAV"), Qt::CaseInsensitive))
    return QStringLiteral("Invalid file type. Only WAV files can be used as sounds on Velm.");
  return {};
}

QString SyslogIPText(std::int32_t ip) {
  const auto v = std::uint32_t(ip);
  return QStringLiteral("%1.%2.%3.%4").arg(v >> 24).arg((v >> 16) & 0xFF).arg((v >> 8) & 0xFF).arg(v & 0xFF);
}

bool SyslogIPFromText(const QString& text, std::int32_t& ip) {
  const QStringList parts = text.trimmed().split(QLatin1Char('.'));
  if (parts.size() != 4) return false;
  std::uint32_t v = 0;
  for (const QString& p : parts) {
    bool ok = false;
    const int n = p.toInt(&ok);
    if (!ok || n < 0 || n > 255) return false;
    v = (v << 8) | std::uint32_t(n);
  }
  ip = std::int32_t(v);
  return true;
}

TdlgSyslogDefaults::TdlgSyslogDefaults(QWidget* parent) : TVelmDialog(parent) {
  setWindowTitle(QStringLiteral("Restore Syslog Defaults"));
  auto* l = new QVBoxLayout(this);
  l->addWidget(new QLabel(QStringLiteral("Select the items you want to be restored to the factory defaults"), this));
  cbSeverities = new QCheckBox(QStringLiteral("Event severities"), this);
  cbColors = new QCheckBox(QStringLiteral("Syslog Colors"), this);
  cbSeverities->setObjectName(QStringLiteral("cbSeverities"));
  cbColors->setObjectName(QStringLiteral("cbColors"));
  l->addWidget(cbSeverities);
  l->addWidget(cbColors);
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("btOK"));
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("btCancel"));
  auto* b = new QHBoxLayout;
  b->addStretch(1);
  b->addWidget(ok);
  b->addWidget(cancel);
  l->addLayout(b);
  // The dialog restores nothing itself; the caller reads the two check boxes after it has been
  // accepted.
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The tag is the index of the tab open in the configuration window: 1 (Events) preselects
// severities, 2 (Display) preselects colours, and 0 leaves both boxes clear.
void TdlgSyslogDefaults::SetCheckboxWithTag(int tag) {
  cbSeverities->setChecked(tag == 1);
  cbColors->setChecked(tag == 2);
}

TfrmSyslogConfig::TfrmSyslogConfig(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmSyslogConfig"));
  pcSyslog = new QTabWidget(this);
  pcSyslog->setObjectName(QStringLiteral("pcSyslog"));
  const QStringList levels = SyslogLevelItems();
  auto levelBox = [this, &levels](const char* name) {
    auto* c = new QComboBox(this);
    c->setObjectName(QString::fromLatin1(name));
    c->addItems(levels);
    // Connected after the items are added, because the first item becomes current by itself and
    // sends this signal. The slot leads to UpdateButtons, which needs widgets that are created
    // further down in this constructor.
    connect(c, &QComboBox::currentIndexChanged, this, [this] { SetSettingsChanged(true); });
    return c;
  };
  auto spin = [this](const char* name, int lo, int hi) {
    auto* s = new QSpinBox(this);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(lo, hi);
    // Connected after the range is set for the same reason: raising the minimum to 1 moves the
    // value from 0. The range also clamps what Load puts in, so a stored 0 would show as 1.
    connect(s, &QSpinBox::valueChanged, this, [this] { SetSettingsChanged(true); });
    return s;
  };
  auto check = [this](const QString& text, const char* name) {
    auto* c = new QCheckBox(text, this);
    c->setObjectName(QString::fromLatin1(name));
    connect(c, &QCheckBox::toggled, this, [this] { SetSettingsChanged(true); });
    return c;
  };

  // Configure
  auto* configure = new QWidget(pcSyslog);
  configure->setObjectName(QStringLiteral("tshConfigure"));
  auto* cl = new QVBoxLayout(configure);
  auto* ext = new QGroupBox(QStringLiteral("External Syslog Server"), configure);
  auto* el = new QFormLayout(ext);
  ipedSyslogIP = new VelmGrid::TVelmIPAddress(ext);
  ipedSyslogIP->setObjectName(QStringLiteral("ipedSyslogIP"));
  ipedSyslogIP->SetNullAsEmpty(false);
  connect(ipedSyslogIP, &VelmGrid::TCustomVelmIPAddress::Change, this, [this] { SetSettingsChanged(true); });
  seSysLogPort = spin("seSysLogPort", 1, 65535);
  cbSyslogEventLevels = levelBox("cbSyslogEventLevels");
  cbFacility = new QComboBox(this);
  cbFacility->setObjectName(QStringLiteral("cbFacility"));
  for (int i = 0; i < 8; ++i) cbFacility->addItem(QStringLiteral("Local %1").arg(i));
  connect(cbFacility, &QComboBox::currentIndexChanged, this, [this] { SetSettingsChanged(true); });
  el->addRow(QStringLiteral("IP"), ipedSyslogIP);
  el->addRow(QStringLiteral("Port"), seSysLogPort);
  el->addRow(QStringLiteral("Log events greater than or equal to"), cbSyslogEventLevels);
  el->addRow(QStringLiteral("Facility"), cbFacility);
  auto* internal = new QGroupBox(QStringLiteral("Internal Monitor"), configure);
  auto* il = new QFormLayout(internal);
  cbSyslogEventDisplayLevels = levelBox("cbSyslogEventDisplayLevels");
  chbPlaySound = check(QStringLiteral("Play sound"), "chbPlaySound");
  edSoundFile = new QLineEdit(internal);
  edSoundFile->setObjectName(QStringLiteral("edSoundFile"));
  connect(edSoundFile, &QLineEdit::textChanged, this, [this] { SetSettingsChanged(true); });
  btBrowse = new QPushButton(QStringLiteral("&Browse..."), internal);
  connect(btBrowse, &QPushButton::clicked, this, [this] {
    QFileDialog dlg(this, QStringLiteral("Syslog Sound"));
    dlg.setObjectName(QStringLiteral("dlgSyslogSound"));
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setNameFilter(QStringLiteral("Wave files (*.wav)"));
    if (!edSoundFile->text().trimmed().isEmpty()) dlg.selectFile(edSoundFile->text().trimmed());
    // An accepted dialog may still hold no file, and first() on an empty list is not allowed.
    if (qtvcl::DialogRunner::ExecModal(&dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
    const QString f = dlg.selectedFiles().first();
    // The name filter governs which files are listed, while a name can also be typed, so the
    // ending is tested again. Another type leaves the field as it was.
    if (f.endsWith(QStringLiteral(".wav"), Qt::CaseInsensitive)) edSoundFile->setText(f);
  });
  btPlay = new QPushButton(QStringLiteral("Play"), internal);
  btPlay->setObjectName(QStringLiteral("btPlay"));
  btStop = new QPushButton(QStringLiteral("Stop"), internal);
  btStop->setObjectName(QStringLiteral("btStop"));
  connect(btPlay, &QPushButton::clicked, this, [this] { PlaySound(); });
  connect(btStop, &QPushButton::clicked, this, [this] { StopSound(); });
  // A second connection on purpose: while FLoading is set, SetSettingsChanged returns early, but
  // Play and Stop still have to follow whether the field is empty.
  connect(edSoundFile, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
  auto* sound = new QHBoxLayout;
  sound->addWidget(chbPlaySound);
  sound->addWidget(edSoundFile, 1);
  sound->addWidget(btBrowse);
  sound->addWidget(btPlay);
  sound->addWidget(btStop);
  cbSkipLMS = check(QStringLiteral("Skip events with severity less than "), "cbSkipLMS");
  cbSyslogEventDisplayMinLevels = levelBox("cbSyslogEventDisplayMinLevels");
  auto* skip = new QHBoxLayout;
  skip->addWidget(cbSkipLMS);
  skip->addWidget(cbSyslogEventDisplayMinLevels, 1);
  il->addRow(QStringLiteral("Pop up for events greater than or equal to"), cbSyslogEventDisplayLevels);
  il->addRow(sound);
  il->addRow(skip);
  auto* led = new QGroupBox(QStringLiteral("Status LED"), configure);
  auto* ll = new QHBoxLayout(led);
  seRedIF = spin("seRedIF", 1, 99);
  cbREventLevels = levelBox("cbREventLevels");
  seRepSec = spin("seRepSec", 1, 999);
  btClearLED = new QPushButton(QStringLiteral("C&lear Status LED"), led);
  ll->addWidget(new QLabel(QStringLiteral("Red if   "), led));
  ll->addWidget(seRedIF);
  ll->addWidget(new QLabel(QStringLiteral("events greater than or equal to  "), led));
  ll->addWidget(cbREventLevels);
  ll->addWidget(new QLabel(QStringLiteral("have been reported in the last  "), led));
  ll->addWidget(seRepSec);
  ll->addWidget(new QLabel(QStringLiteral("s. "), led));
  ll->addWidget(btClearLED);
  // Takes effect at once, independently of Apply, and does not mark the settings as changed.
  connect(btClearLED, &QPushButton::clicked, this, [] {
    try {
      MonitorsClearLEDStatus();
    } catch (const EVelmDllException& e) {
      ShowDLLException(e);
    }
  });
  auto* time = new QGroupBox(QStringLiteral("Time"), configure);
  auto* tl = new QVBoxLayout(time);
  chbVelmTime = check(QStringLiteral("Show Velm time instead of local"), "chbVelmTime");
  tl->addWidget(chbVelmTime);
  for (QWidget* g : {static_cast<QWidget*>(ext), static_cast<QWidget*>(internal), static_cast<QWidget*>(led), static_cast<QWidget*>(time)})
    cl->addWidget(g);
  cl->addStretch(1);
  pcSyslog->addTab(configure, QStringLiteral("Configure"));

  // Events
  auto* events = new QTabWidget(pcSyslog);
  events->setObjectName(QStringLiteral("tsEvents"));
  // The position in this list is the event's Group number, by which FillEventGrids sorts events
  // into the grids, so the order must not change.
  const char* const groups[6] = {"System", "Transport", "Users", "Services", "IP", "Routing"};
  for (int g = 0; g < 6; ++g) {
    auto* grid = new VelmGrid::TVelmStringGrid(events);
    grid->setObjectName(QStringLiteral("sgEvents%1").arg(groups[g]));
    const std::pair<const char*, int> columns[] = {{"Event", 320}, {"Severity", 140}};
    for (const auto& [caption, width] : columns) {
      VelmGrid::TKGridColumn* c = grid->Columns()->Add();
      c->SetName(QString::fromLatin1(caption).toLower());
      c->SetCaption(QLatin1String(caption));
      c->SetWidth(width);
      c->SetReadOnly(true);  // the severity changes through its drop-down only
    }
    grid->SetGridOptions(grid->GridOptions() & ~VelmGrid::TGridOptions(VelmGrid::goEditing | VelmGrid::goRangeSelect));
    grid->Columns()->Items(0)->SetSortOrder(VelmGrid::TColumnSorting::csAsc);
    // The drop-down stands over the current cell: the cursor leaves it before the rows move.
    grid->OnBeforeSort = [grid](QObject*) {
      if (grid->Col() != 0) grid->SetCol(0);
    };
    grid->OnAssignComboItems = [](int, int, QStringList& items) { items = SyslogLevelItems(); };
    // The text from the drop-down is turned back into a list index and then a level; text that is
    // not one of the eight names is ignored. The row is the one currently shown, and
    // SetEventSeverity finds its event through the row's data, so sorting does not matter.
    grid->OnComboBoxCloseUp = [this, g](QObject*, int, int row, const QString& text) {
      const int item = SyslogLevelItems().indexOf(text);
      if (item >= 0) SetEventSeverity(g, row, SyslogItemToLevel(item));
    };
    EventGrids[std::size_t(g)] = grid;
    events->addTab(grid, QString::fromLatin1(groups[g]));
  }
  pcSyslog->addTab(events, QStringLiteral("Events"));

  // Display
  auto* display = new QWidget(pcSyslog);
  display->setObjectName(QStringLiteral("tshDisplay"));
  auto* dl = new QVBoxLayout(display);
  gridSample = new QTableWidget(8, 4, display);
  gridSample->setObjectName(QStringLiteral("gridSample"));
  gridSample->setHorizontalHeaderLabels({QStringLiteral("Date"), QStringLiteral("Time"), QStringLiteral("Severity"), QStringLiteral("Description")});
  gridSample->verticalHeader()->setVisible(false);
  gridSample->setEditTriggers(QAbstractItemView::NoEditTriggers);
  gridSample->setSelectionBehavior(QAbstractItemView::SelectRows);
  lbColors = new QListWidget(display);
  lbColors->setObjectName(QStringLiteral("lbColors"));
  lbColors->addItems(levels);
  // The view does not take ownership of a delegate, so the list is made its parent to have it
  // deleted along with it.
  lbColors->setItemDelegate(new TSeverityNameDelegate(lbColors));
  lbColors->setCurrentRow(0);  // the colour buttons act on a row from the start
  // Picking a sample row selects the same severity in the list, since both run from Debug down to
  // Emergency. This passes one way; choosing in the list does not move the grid's cursor.
  connect(gridSample, &QTableWidget::currentCellChanged, this, [this](int row) { lbColors->setCurrentRow(row); });
  btFontColor = new QPushButton(QStringLiteral("Font Color"), display);
  btFontColor->setObjectName(QStringLiteral("btFontColor"));
  btBackColor = new QPushButton(QStringLiteral("Background"), display);
  btBackColor->setObjectName(QStringLiteral("btBackColor"));
  connect(btFontColor, &QPushButton::clicked, this, [this] { OpenColorDialog(false); });
  connect(btBackColor, &QPushButton::clicked, this, [this] { OpenColorDialog(true); });
  ColorsPopup = new QMenu(this);
  connect(ColorsPopup->addAction(QStringLiteral("Font Color")), &QAction::triggered, this, [this] { OpenColorDialog(false); });
  connect(ColorsPopup->addAction(QStringLiteral("Background")), &QAction::triggered, this, [this] { OpenColorDialog(true); });
  for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(lbColors), static_cast<QAbstractItemView*>(gridSample)}) {
    v->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area the position comes in viewport coordinates, so it is mapped through the
    // viewport and not the view, whose header and frame would shift the menu.
    connect(v, &QWidget::customContextMenuRequested, this,
            [this, v](const QPoint& pos) { ColorsPopup->popup(v->viewport()->mapToGlobal(pos)); });
  }
  chbSummarizeMessages = check(QStringLiteral(" Summarize repeated messages every"), "chbSummarizeMessages");
  seSummarizeMessages = spin("seSummarizeMessages", 1, 9999);
  auto* summary = new QGroupBox(QStringLiteral("Repeated Events Aggregation"), display);
  auto* sl = new QHBoxLayout(summary);
  sl->addWidget(chbSummarizeMessages);
  sl->addWidget(seSummarizeMessages);
  sl->addWidget(new QLabel(QStringLiteral("minutes"), summary));
  sl->addStretch(1);
  auto* colors = new QHBoxLayout;
  colors->addWidget(gridSample, 3);
  auto* severity = new QVBoxLayout;
  severity->addWidget(new QLabel(QStringLiteral("Severity"), display));
  severity->addWidget(lbColors, 1);
  severity->addWidget(btFontColor);
  severity->addWidget(btBackColor);
  colors->addLayout(severity, 1);
  dl->addLayout(colors, 1);
  dl->addWidget(summary);
  pcSyslog->addTab(display, QStringLiteral("Display"));

  btnApply = new QPushButton(QStringLiteral("&Apply"), this);
  btnApply->setObjectName(QStringLiteral("btnApply"));
  btnCloseCancel = new QPushButton(QStringLiteral("&Close"), this);
  btnCloseCancel->setObjectName(QStringLiteral("btnCloseCancel"));
  btDefault = new QPushButton(QStringLiteral("&Default"), this);
  btDefault->setObjectName(QStringLiteral("btDefault"));
  auto* help = new QPushButton(QStringLiteral("Help"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btDefault);
  buttons->addStretch(1);
  for (QPushButton* b : {btnApply, btnCloseCancel, help}) buttons->addWidget(b);
  auto* main = new QVBoxLayout(this);
  main->addWidget(pcSyslog, 1);
  main->addLayout(buttons);
  connect(btnApply, &QPushButton::clicked, this, [this] { Apply(); });
  connect(btnCloseCancel, &QPushButton::clicked, this, [this] { CloseCancelClick(); });
  connect(btDefault, &QPushButton::clicked, this, [this] {
    TdlgSyslogDefaults dlg(this);
    dlg.SetCheckboxWithTag(pcSyslog->currentIndex());
    if (qtvcl::DialogRunner::ExecModal(&dlg) == QDialog::Accepted)
      RestoreDefaults(dlg.cbSeverities->isChecked(), dlg.cbColors->isChecked());
  });
  connect(chbPlaySound, &QCheckBox::toggled, this, [this] { UpdateButtons(); });
  connect(cbSkipLMS, &QCheckBox::toggled, this, [this] { UpdateButtons(); });
  ReadFormPlacement(this, true);
  // These two come last because both end in UpdateButtons, which touches the Apply and Close
  // buttons and the sound and skip fields.
  ApplyRights();
  Load();
}

// The player outlives the window, so a sound being tried out would go on after closing. As the
// player is shared, a pop-up sound playing at that moment ends too.
TfrmSyslogConfig::~TfrmSyslogConfig() {
  SyslogSoundPlayer().Stop();
  KeepFormPlacement(this);
}

// False means the file was refused and the reason has been shown. True says that playing was
// attempted, not that something was heard, since the player's error text is dropped. The field's
// current text is used, applied or not.
bool TfrmSyslogConfig::PlaySound() {
  const QString file = edSoundFile->text().trimmed();
  const QString why = CheckSyslogSound(true, file);
  if (!why.isEmpty()) {
    ShowErrorDlg(why);
    return false;
  }
  QString error;  // without a sound tool nothing plays
  SyslogSoundPlayer().Play(file, {}, error);
  return true;
}

void TfrmSyslogConfig::StopSound() { SyslogSoundPlayer().Stop(); }

// Opens the dialog and returns at once; the choice arrives later through colorSelected. Null means
// that no severity is selected. The dialog deletes itself on closing, so the returned pointer must
// not be kept beyond that.
QColorDialog* TfrmSyslogConfig::OpenColorDialog(bool background) {
  const int row = lbColors->currentRow();
  if (row < 0 || row >= 8) return nullptr;
  // The list starts with Debug while the arrays are indexed by severity: row 0 is severity 7 and
  // row 7 is severity 0.
  const int severity = 7 - row;
  const std::array<QColor, 16> custom = SyslogCustomColorsFromText(FCustomColors);
  // QColorDialog's custom colours are static and shared by the whole program, so all 16 slots are
  // set each time; otherwise those of another dialog would show up here and be saved.
  for (int i = 0; i < 16; ++i)
    QColorDialog::setCustomColor(i, custom[std::size_t(i)].isValid() ? custom[std::size_t(i)] : QColor(Qt::white));
  auto* dlg = new QColorDialog(SyslogCfgColor((background ? FBackground : FForeground)[std::size_t(severity)]), this);
  dlg->setObjectName(QStringLiteral("dlgColor"));
  dlg->setOption(QColorDialog::DontUseNativeDialog, true);
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  // Severity and background are captured by value, so a different row selected in the meantime
  // does not redirect the colour. If the dialog is cancelled this does not run, and FCustomColors
  // keeps its old text.
  connect(dlg, &QColorDialog::colorSelected, this, [this, severity, background, custom](const QColor& c) {
    // Custom colours the user defined in the dialog are kept; white stands for an unused slot.
    std::array<QColor, 16> now = custom;
    for (int i = 0; i < 16; ++i) {
      const QColor k = QColorDialog::customColor(i);
      // White in a slot that was unused before means it is still unused; white in a slot that had
      // a colour is the user's change and is kept.
      if (k != QColor(Qt::white) || custom[std::size_t(i)].isValid()) now[std::size_t(i)] = k;
    }
    FCustomColors = SyslogCustomColorsToText(now);
    SetColor(severity, background, unsigned(c.rgb()) & 0xFFFFFF);
  });
  dlg->open();
  return dlg;
}

bool TfrmSyslogConfig::HasEditRights() const { return HasEditRight(kSyslogCfgRight); }

// Runs at construction and again after a new login. The indexes 0 and 2 are the Configure and
// Display tabs in the order they were added. The Events tab stays enabled and its grids are
// disabled one by one, so a user without the right can still switch between the groups and read
// them.
void TfrmSyslogConfig::ApplyRights() {
  const bool edit = HasEditRights();
  pcSyslog->widget(0)->setEnabled(edit);
  pcSyslog->widget(2)->setEnabled(edit);
  btDefault->setEnabled(edit);
  for (VelmGrid::TVelmStringGrid* g : EventGrids) g->setEnabled(edit);
  setWindowTitle(GetFormCaption(QStringLiteral("Syslog Configuration"), edit));
  UpdateButtons();
}

// Widget signals also fire when Load fills the fields, and FLoading keeps those from counting as
// the user's edits.
void TfrmSyslogConfig::SetSettingsChanged(bool changed) {
  if (FLoading) return;
  FSettingsChanged = changed;
  UpdateButtons();
}

// Derives all button states from the current flags and fields, so it can be called at any time
// once the widgets exist. Apply needs both a change and the edit right; Play and Stop need the box
// ticked and a file name that is more than blanks.
void TfrmSyslogConfig::UpdateButtons() {
  btnCloseCancel->setText(FSettingsChanged ? QStringLiteral("&Cancel") : QStringLiteral("&Close"));
  btnApply->setEnabled(FSettingsChanged && HasEditRights());
  edSoundFile->setEnabled(chbPlaySound->isChecked());
  btBrowse->setEnabled(chbPlaySound->isChecked());
  const bool sound = chbPlaySound->isChecked() && !edSoundFile->text().trimmed().isEmpty();
  btPlay->setEnabled(sound);
  btStop->setEnabled(sound);
  cbSyslogEventDisplayMinLevels->setEnabled(cbSkipLMS->isChecked());
}

// Fills the window from the stored state and ends with the form unchanged and the first tab shown.
// Where a settings object is null, the fields belonging to it keep what they had.
void TfrmSyslogConfig::Load() {
  FLoading = true;
  edSoundFile->setText(Options().optSyslogPopupSound);
  chbPlaySound->setChecked(Options().optCbPlaySound);
  auto& settings = KDB_Settings::SettingsModule();
  if (const auto* s = settings.syslog()) {
    seSysLogPort->setValue(s->receiver->Port);
    ipedSyslogIP->SetText(SyslogIPText(s->receiver->IP));
    cbSyslogEventLevels->setCurrentIndex(SyslogLevelToItem(s->receiver->Send_Level));
    cbFacility->setCurrentIndex(s->receiver->Facility);
    cbREventLevels->setCurrentIndex(SyslogLevelToItem(s->LED->Display_LevelLED));
    seRedIF->setValue(s->LED->RedIF_LED);
    seRepSec->setValue(s->LED->ReportedSec_LED);
    chbSummarizeMessages->setChecked(s->summary->SummarizeRepeated);
    seSummarizeMessages->setValue(s->summary->SummarizationPeriod);
    chbVelmTime->setChecked(s->local_time);
  }
  if (const auto* g = settings.syslog_gui()) {
    cbSyslogEventDisplayLevels->setCurrentIndex(SyslogLevelToItem(g->PopupSeverity));
    FCustomColors = g->CustomColors;
    cbSkipLMS->setChecked(g->SkipLMS);
    cbSyslogEventDisplayMinLevels->setCurrentIndex(SyslogLevelToItem(g->MinSeverity));
    for (int i = 0; i < 8; ++i) {
      FForeground[std::size_t(i)] = SyslogCfgFromStored(g->ForegroundColors->GetItem(i));
      FBackground[std::size_t(i)] = SyslogCfgFromStored(g->BackgroundColors->GetItem(i));
    }
  }
  try {
    // The event list is fetched only while it is empty, so a plain reload keeps severities edited
    // in memory; CloseCancelClick empties the list first to drop them. After an error the window
    // still opens, with the grids showing whatever the list holds.
    if (FEvents.Count() == 0) FEvents.LoadFromLogServer();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  } catch (const ESyslogEventsError& e) {
    ShowErrorDlg(QString::fromUtf8(e.what()));
  }
  FillEventGrids();
  FillSample();
  pcSyslog->setCurrentIndex(0);
  FLoading = false;
  // Set directly instead of through SetSettingsChanged, after all the fields have been filled.
  FSettingsChanged = false;
  UpdateButtons();
}

// Rebuilds the six grids from FEvents. The collected pointers refer to entries of that list, so it
// must not change until the loops are done. Events whose group is outside 0 to 5 are not shown,
// but they remain in the list.
void TfrmSyslogConfig::FillEventGrids() {
  std::array<std::vector<const TSyslogEvent*>, 6> rows;
  for (int i = 0; i < FEvents.Count(); ++i) {
    const TSyslogEvent& ev = FEvents.Events(i);
    if (ev.Group >= 0 && ev.Group < 6) rows[std::size_t(ev.Group)].push_back(&ev);
  }
  for (int g = 0; g < 6; ++g) {
    VelmGrid::TVelmStringGrid* grid = EventGrids[std::size_t(g)];
    const std::vector<const TSyslogEvent*>& events = rows[std::size_t(g)];
    grid->BeginUpdate();
    grid->ClearAll();
    grid->SetRowCount(int(events.size()));
    for (int r = 0; r < int(events.size()); ++r) {
      grid->SetCell(0, r, events[std::size_t(r)]->Name);
      grid->SetCell(1, r, SyslogSeverityName(events[std::size_t(r)]->Severity));
      grid->SetCellOptions(1, r, VelmGrid::voComboBox);
      // The event's ID travels in the row's pointer-sized data as a plain number, not an address;
      // it must not be dereferenced. EventIdOfRow converts it back, which makes a row independent
      // of the event's position in the list.
      grid->SetRowData(r, reinterpret_cast<void*>(std::intptr_t(events[std::size_t(r)]->EventID)));
    }
    grid->Sort();
    grid->EndUpdate();
  }
}

// Gives -1 for a group or row that does not exist. The casts mirror those in FillEventGrids, so a
// 32-bit ID comes back unchanged.
std::int32_t TfrmSyslogConfig::EventIdOfRow(int group, int row) const {
  if (group < 0 || group >= 6) return -1;
  const VelmGrid::TVelmStringGrid* grid = EventGrids[std::size_t(group)];
  if (row < 0 || row >= grid->RowCount()) return -1;
  return std::int32_t(reinterpret_cast<std::intptr_t>(grid->RowData(row)));
}

// Changes the event in memory and the cell that shows it; the log server gets it with Apply.
// Choosing the severity the event already has does not mark the form as changed.
void TfrmSyslogConfig::SetEventSeverity(int group, int row, int severity) {
  if (group < 0 || group >= 6 || row < 0 || row >= EventGrids[std::size_t(group)]->RowCount()) return;
  TSyslogEvent* ev = FEvents.EventsByID(EventIdOfRow(group, row));
  Q_ASSERT(ev);
  if (!ev || ev->Severity == severity) return;
  ev->Severity = severity;
  EventGrids[std::size_t(group)]->SetCell(1, row, SyslogSeverityName(severity));
  SetSettingsChanged(true);
}

void TfrmSyslogConfig::FillSample() {
  const QDateTime now = QDateTime::currentDateTime();
  for (int r = 0; r < 8; ++r) {
    // Spreads the samples over the recent past: row 0 lies 0.1 day back, about 2 h 24 min, and
    // each further row is 0.01 day, some 14 minutes, later, so row 7 is about 43 minutes old.
    const QDateTime t = now.addSecs(qint64((-0.1 + r * 0.01) * 86400));
    const int severity = 7 - r;
    const QStringList cells = {QLocale().toString(t.date(), QLocale::ShortFormat), QLocale().toString(t.time(), QLocale::LongFormat),
                               SyslogSeverityName(severity), QStringLiteral("Test Message")};
    for (int c = 0; c < 4; ++c) {
      auto* item = new QTableWidgetItem(cells[c]);
      item->setForeground(SyslogCfgColor(FForeground[std::size_t(severity)]));
      item->setBackground(SyslogCfgColor(FBackground[std::size_t(severity)]));
      // The table takes ownership of the item and deletes the one it replaces, so calling
      // FillSample again after each colour change does not pile up items.
      gridSample->setItem(r, c, item);
    }
  }
}

// The colour is 0xRRGGBB, and severity indexes the array unchecked, so callers must keep it within
// 0 to 7. The sample is redrawn to show the new colour before it is applied.
void TfrmSyslogConfig::SetColor(int severity, bool background, unsigned rgb) {
  (background ? FBackground : FForeground)[std::size_t(severity)] = rgb;
  SetSettingsChanged(true);
  FillSample();
}

// The two parts are independent, and neither is stored until Apply, so Cancel can still undo them.
// Default text is black for all severities; the backgrounds come from SyslogDefaultBackground.
void TfrmSyslogConfig::RestoreDefaults(bool severities, bool colors) {
  if (colors) {
    for (int i = 0; i < 8; ++i) {
      FForeground[std::size_t(i)] = 0;
      FBackground[std::size_t(i)] = SyslogDefaultBackground(i);
    }
    SetSettingsChanged(true);
    FillSample();
  }
  if (severities) {
    FEvents.LoadDefaults();
    FillEventGrids();
    SetSettingsChanged(true);
  }
}

// Returns true only when everything was saved. Both checks come before the first write, so a
// refused address or sound file changes nothing; the user is taken to the field on the first tab.
bool TfrmSyslogConfig::Apply() {
  if (!FSettingsChanged || !HasEditRights()) return false;
  std::int32_t ip = 0;
  QString why;
  // What the fields show, also a partly typed address.
  const QString typed = ipedSyslogIP->GetActualText();
  // The first test must run first because it also fills ip, which is stored further down. If it
  // fails, the host check is skipped and why stays empty, so the message shows the typed text
  // instead.
  if (!SyslogIPFromText(typed, ip) || !IsValidHostIP(typed, why, 0)) {
    pcSyslog->setCurrentIndex(0);
    ipedSyslogIP->setFocus();
    ShowErrorDlg(QStringLiteral("Invalid External Syslog Server IP : %1").arg(why.isEmpty() ? typed : why));
    return false;
  }
  const QString sound = CheckSyslogSound(chbPlaySound->isChecked(), edSoundFile->text());
  if (!sound.isEmpty()) {
    pcSyslog->setCurrentIndex(0);
    edSoundFile->setFocus();
    ShowErrorDlg(sound);
    return false;
  }
  SetOption(&TVelmOptions::optSyslogPopupSound, edSoundFile->text().trimmed());
  SetOption(&TVelmOptions::optCbPlaySound, chbPlaySound->isChecked());
  auto& settings = KDB_Settings::SettingsModule();
  try {
    qtvcl::TWaitCursor wait;
    // Comes before the settings transaction is started: if it throws, the settings are not touched
    // and the form stays marked as changed.
    FEvents.SaveToLogServer();
    // The edits go into clones, so the settings in use are not altered field by field. The clones
    // belong to this block and must live until the commit, because QueueForUpdate is handed bare
    // pointers to them.
    std::unique_ptr<KDB_Settings::TSyslogSettings> s(settings.Clone_syslog());
    std::unique_ptr<KDB_Settings::TSyslogGUISettings> g(settings.Clone_syslog_gui());
    TransactionDescription t = StartTransaction();
    s->receiver->Port = seSysLogPort->value();
    s->receiver->IP = ip;
    s->receiver->Send_Level = SyslogItemToLevel(cbSyslogEventLevels->currentIndex());
    // A combo box without a selection reports -1, which is stored as facility 0.
    s->receiver->Facility = std::max(0, cbFacility->currentIndex());
    s->LED->Display_LevelLED = SyslogItemToLevel(cbREventLevels->currentIndex());
    s->LED->RedIF_LED = seRedIF->value();
    s->LED->ReportedSec_LED = seRepSec->value();
    s->summary->SummarizeRepeated = chbSummarizeMessages->isChecked();
    s->summary->SummarizationPeriod = seSummarizeMessages->value();
    s->local_time = chbVelmTime->isChecked();
    g->PopupSeverity = SyslogItemToLevel(cbSyslogEventDisplayLevels->currentIndex());
    g->CustomColors = FCustomColors;
    g->SkipLMS = cbSkipLMS->isChecked();
    g->MinSeverity = SyslogItemToLevel(cbSyslogEventDisplayMinLevels->currentIndex());
    for (int i = 0; i < 8; ++i) {
      g->ForegroundColors->SetItem(i, SyslogCfgToStored(FForeground[std::size_t(i)]));
      g->BackgroundColors->SetItem(i, SyslogCfgToStored(FBackground[std::size_t(i)]));
    }
    settings.QueueForUpdate(t, {s.get(), g.get()});
    CommitTransaction();
    // Reached only if nothing above threw, so after an error the flag stays set, Apply remains
    // available for another try and the function returns false.
    FSettingsChanged = false;
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  } catch (const ESyslogEventsError& e) {
    ShowErrorDlg(QString::fromUtf8(e.what()));
  }
  UpdateButtons();
  return !FSettingsChanged;
}

// The one button does two jobs, matching its caption. Without changes it closes the window; with
// changes it asks, then goes back to the stored state and leaves the window open.
void TfrmSyslogConfig::CloseCancelClick() {
  if (!FSettingsChanged) {
    close();
    return;
  }
  if (DiscardConfirmed()) {
    FEvents = TSyslogEventList();  // reload the severities from the log server
    Load();
  }
}

// Also covers closing by the window's own means. Ignoring the event keeps the window and its
// edits; when CloseCancelClick calls close there are no changes, so no question is asked.
void TfrmSyslogConfig::closeEvent(QCloseEvent* e) {
  if (FSettingsChanged && !DiscardConfirmed()) {
    e->ignore();
    return;
  }
  QWidget::closeEvent(e);
}

bool TfrmSyslogConfig::event(QEvent* e) {
  if (e->type() == qtvcl::BusMessageEvent::EventType()) {
    // Another user may have other rights, so they are applied anew after a login; edits already
    // made stay in the fields. Other bus messages count as handled without any action.
    if (static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg == VELM_ADMIN_RELOGIN) ApplyRights();
    return true;
  }
  return QWidget::event(e);
}
