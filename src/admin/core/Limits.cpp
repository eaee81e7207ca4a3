/*
 * Checks counts against hardware limits and shows the overflows of the stored configuration in a
 * warning window. A Check method goes through BasicHardwareCheck, which reads the limit by name,
 * works out the excess and has the message built. CheckLimits runs the functions in FCheckers and
 * hands non-empty texts to the window, whose mediator cuts them into lines and sizes the grid and
 * scroll bar. The grid holds no text: while painting it asks the mediator which message line
 * belongs to a row.
 */
#include "core/Limits.h"

#include "common/AdminGlyphs.h"
#include "common/FormUtils.h"
#include "common/VelmIni.h"
#include "core/DBMgrConnection.h"
#include "kdb/modules/CallRouting.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Pixels per scroll bar unit, used for the bar's maximum and for the shift in paintEvent; the two
// must agree, or the end of a long line stays out of reach.
constexpr int kScrollStep = 32;
}

// ---- the checker -------------------------------------------------------------------------------

TLimitChecker::TLimitChecker() {
  ReadLimit = [](const QString& name, int defaultValue) { return int(GetHardwareLimit(name, defaultValue)); };
  // The stored configuration: the number of ITSPs against the SIP server limit.
  FCheckers.push_back([this] {
    KDB_CallRouting::TITSPConfig* itsp = KDB_CallRouting::GlobalITSP();
    const int count = itsp && itsp->ITSP() ? itsp->ITSP()->Count() : 0;
    QString msg;
    CheckSIPServerLimits(count, &msg, ctStartup);
    return msg;
  });
}

TLimitChecker& TLimitChecker::GetInstance() {
  static TLimitChecker checker;
  return checker;
}

QString TLimitChecker::CreateLimitOverflowMessage(TLimitResult result, const QString& counted, int excess,
                                                  TCheckType checkType) {
  if (result != lrHardware) return QString();
  QString text = QStringLiteral(
                     "The current number of %1 exceeds the hardware capacities of your system.\r\nYou have to make this "
                     "system a part of a cluster or delete %2 %1 to make your configuration consistent.\r\n")
                     .arg(counted)
                     .arg(excess);
  if (checkType == ctApplySettings)
    text += QStringLiteral("You should delete %1 %2 to apply settings.").arg(excess).arg(counted);
  else
    text += QStringLiteral("Until you do, %1 random %2 will be ignored by the system.").arg(excess).arg(counted);
  return text;
}

TLimitResult TLimitChecker::CheckHardwareCeil(const QString& limitName, int& value) {
  const int limit = ReadLimit(limitName, -1);
  // Only -1 stands for no limit; 0 is a real one. With a limit of 10, a value of 12 becomes 2,
  // while 10 stays as it is and passes.
  if (limit != -1 && value > limit) {
    value -= limit;
    return lrHardware;
  }
  return lrOk;
}

bool TLimitChecker::BasicHardwareCheck(const QString& limitName, const QString& counted, int currentValue, QString* msg,
                                       TCheckType checkType) {
  // A null msg is allowed; otherwise it is cleared first, so a passed check leaves no older text
  // in it. The check works on a copy, because CheckHardwareCeil overwrites its argument with the
  // excess.
  if (msg) msg->clear();
  int excess = currentValue;
  if (CheckHardwareCeil(limitName, excess) != lrHardware) return true;
  if (msg) *msg = CreateLimitOverflowMessage(lrHardware, counted, excess, checkType);
  return false;
}

// Generates one method per limit. `limit` and `counted` have to be string literals, as
// QStringLiteral needs them; the counted words go into the message as they stand.
#define VELM_LIMIT_CHECK(fn, limit, counted)                                            \
  bool TLimitChecker::fn(int currentValue, QString* msg, TCheckType checkType) {        \
    return BasicHardwareCheck(QStringLiteral(limit), QStringLiteral(counted), currentValue, msg, checkType); \
  }
VELM_LIMIT_CHECK(CheckSIPServerLimits, "KDB_MAX_SIP_SERVERS", "SIP Servers and ITSPs")
VELM_LIMIT_CHECK(CheckAgentsPerGroupLimit, "AcdAgentsPerGroup", "agents")
VELM_LIMIT_CHECK(CheckMaxAgentsAssigment, "AcdAssignments", "assigment agents")
VELM_LIMIT_CHECK(CheckLocationLimit, "DM_LocationsLimit", "locations")
VELM_LIMIT_CHECK(CheckManagedDevicesLimit, "ManagedDeviceLimit", "devices")
VELM_LIMIT_CHECK(CheckMusicOnHoldFileSizeLimit, "MusicOnHoldSizeLimit", "file size")
VELM_LIMIT_CHECK(CheckMusicOnHoldTotalSizeLimit, "TotalMusicOnHoldSizeLimit", "file size")
VELM_LIMIT_CHECK(CheckACDMaxInboundDIDLimit, "ACDMaxInboundDID", "incoming voice DID/Extention pairs")
#undef VELM_LIMIT_CHECK

int TLimitChecker::GetMusicOnHoldMaxFileSize() { return ReadLimit(QStringLiteral("MusicOnHoldSizeLimit"), -1); }
int TLimitChecker::GetMusicStorageSize() { return ReadLimit(QStringLiteral("TotalMusicOnHoldSizeLimit"), -1); }
int TLimitChecker::GetVmEscMaxCallLimit() { return ReadLimit(QStringLiteral("VmEscMaxSimultCalls"), -1); }

int TLimitChecker::GetParkMaxLinesTotal() {
  if (FParkMaxLinesTotal == 0) FParkMaxLinesTotal = ReadLimit(QStringLiteral("PARK.MaxLinesTotal"), -1);
  return FParkMaxLinesTotal;
}

int TLimitChecker::GetSipMaxSessions() {
  if (FSipMaxSessions == 0) FSipMaxSessions = ReadLimit(QStringLiteral("SipMaxSessions"), -1);
  return FSipMaxSessions;
}

void TLimitChecker::CheckLimits() {
  TfrmLimits* window = nullptr;
  for (const auto& check : FCheckers) {
    const QString msg = check();
    if (msg.isEmpty()) continue;
    // The window is fetched at the first overflow only, so a configuration within its limits opens
    // nothing. It is cleared once, before this run's first message.
    if (!window) {
      window = InvokeMDI<TfrmLimits>();
      window->ClearMessages();
    }
    window->AddMessage(msg);
  }
}

QStringList String2Strings(const QString& text) {
  QStringList out;
  int start = 0;
  // Example: "a\r\nb\r\n" gives a, b and a last empty line, as the text after the final break is
  // added too.
  for (int cr = text.indexOf(QLatin1Char('\r')); cr >= 0; cr = text.indexOf(QLatin1Char('\r'), start)) {
    out << text.mid(start, cr - start);
    start = cr + 2;
    // A carriage return that ends the text has no character after it, so start would lie one past
    // the end.
    if (start > text.size()) start = int(text.size());
  }
  out << text.mid(start);
  return out;
}

// ---- the mediator ------------------------------------------------------------------------------

TMessagesMediator::TMessagesMediator(TLimitsGrid* grid, QScrollBar* scrollBar) : FGrid(grid), FScrollBar(scrollBar) {}

void TMessagesMediator::AddMessage(const QString& message) {
  const QStringList lines = String2Strings(message);
  FMessages.push_back(lines);
  const QFontMetrics fm(FGrid->font());
  // Widths are measured in the grid's font, the one paintEvent draws with. The maximum only grows
  // until ClearMessages resets it.
  for (const QString& l : lines) FMaxWidth = qMax(FMaxWidth, fm.horizontalAdvance(l));
  AdjustHorzScroll();
  UpdateRowCount();
}

void TMessagesMediator::ClearMessages() {
  FMessages.clear();
  FMaxWidth = 0;
  AdjustHorzScroll();
  UpdateRowCount();
}

void TMessagesMediator::UpdateRowCount() {
  int rows = 0;
  // The extra row is the separator: two messages of three lines take 8 rows. LineOfRow counts the
  // same way and has to change together with this.
  for (const QStringList& m : FMessages) rows += int(m.size()) + 1;
  FGrid->RowCount = rows;
  FGrid->update();
}

bool TMessagesMediator::LineOfRow(int row, int& message, int& line) const {
  for (std::size_t i = 0; i < FMessages.size(); ++i) {
    const int n = int(FMessages[i].size());
    if (row < n) {
      message = int(i);
      line = row;
      return true;
    }
    if (row == n) return false;  // the separator row
    row -= n + 1;
  }
  return false;
}

void TMessagesMediator::AdjustHorzScroll() {
  FGrid->ColWidths[1] = FGrid->ClientWidth() - FGrid->ColWidths[0] - 2 * FGrid->GridLineWidth;
  // With a client width of 400, a glyph column of 20 and grid lines of 1, the text column is 378.
  // A widest line of 450 overflows by 74, and rounding up gives 3 steps, or 96 pixels, enough to
  // show its end.
  const int overflow = FMaxWidth + 2 * FGrid->GridLineWidth - FGrid->ColWidths[1];
  if (overflow <= 0) {
    FScrollBar->setVisible(false);
    // Back to the left edge, so a bar that appears again later does not start with shifted text.
    FScrollBar->setValue(0);
  } else {
    FScrollBar->setMaximum((overflow + kScrollStep - 1) / kScrollStep);
    FScrollBar->setVisible(true);
  }
}

bool TMessagesMediator::Key(int key) {
  if (key == Qt::Key_Left) {
    FScrollBar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    return true;
  }
  if (key == Qt::Key_Right) {
    FScrollBar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    return true;
  }
  return false;
}

// ---- the window --------------------------------------------------------------------------------

TLimitsGrid::TLimitsGrid(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pvgList"));
  setFocusPolicy(Qt::StrongFocus);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Base);
}

void TLimitsGrid::paintEvent(QPaintEvent*) {
  if (!Mediator) return;
  QPainter p(this);
  const int shift = ScrollBar && ScrollBar->isVisible() ? ScrollBar->value() * kScrollStep : 0;
  for (int row = 0; row < RowCount; ++row) {
    const int top = row * (DefaultRowHeight + GridLineWidth);
    if (top > height()) break;
    int message = 0, line = 0;
    if (!Mediator->LineOfRow(row, message, line)) continue;
    if (line == 0) DrawCommonGlyph(cgkError, p, QRect(0, top, ColWidths[0], DefaultRowHeight), Qt::AlignCenter);
    const QRect cell(ColWidths[0] + GridLineWidth, top, ColWidths[1], DefaultRowHeight);
    p.save();
    // The clip keeps text shifted to the left out of the glyph column, and restore lifts it before
    // the next row's glyph is drawn.
    p.setClipRect(cell);
    p.drawText(cell.left() + 1 - shift, cell.top() + 2 + fontMetrics().ascent(), Mediator->Messages()[std::size_t(message)][line]);
    p.restore();
  }
}

void TLimitsGrid::keyPressEvent(QKeyEvent* e) {
  if (Mediator && Mediator->Key(e->key())) return;
  QWidget::keyPressEvent(e);
}

TfrmLimits::TfrmLimits(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TfrmLimits"));
  setWindowTitle(QStringLiteral("Warning: System Hardware Limits Exceeded"));
  auto* v = new QVBoxLayout(this);
  pvgList = new TLimitsGrid(this);
  v->addWidget(pvgList, 1);
  sbHorz = new QScrollBar(Qt::Horizontal, this);
  sbHorz->setObjectName(QStringLiteral("sbHorz"));
  v->addWidget(sbHorz);
  auto* buttons = new QHBoxLayout;
  auto* help = new QPushButton(QStringLiteral("Help"), this);
  help->setObjectName(QStringLiteral("bHelp"));
  auto* close = new QPushButton(QStringLiteral("&Close"), this);
  close->setObjectName(QStringLiteral("bClose"));
  buttons->addWidget(help);
  buttons->addStretch(1);
  buttons->addWidget(close);
  v->addLayout(buttons);
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  connect(sbHorz, &QScrollBar::valueChanged, pvgList, qOverload<>(&QWidget::update));
  setAttribute(Qt::WA_DeleteOnClose);
  // Not a QObject, so no parent frees it; the destructor does. It has to exist before
  // ReadFormPlacement, as a change of size reaches resizeEvent, which calls it.
  FMediator = new TMessagesMediator(pvgList, sbHorz);
  pvgList->Mediator = FMediator;
  pvgList->ScrollBar = sbHorz;
  pvgList->DefaultRowHeight = pvgList->fontMetrics().height() + 5;
  pvgList->ColWidths[0] = pvgList->DefaultRowHeight;
  sbHorz->setVisible(false);
  ReadFormPlacement(this, false);
}

TfrmLimits::~TfrmLimits() {
  SaveFormPlacement(this);
  // The grid is a child widget and is destroyed after this body, so its pointer is cleared before
  // the mediator goes.
  pvgList->Mediator = nullptr;
  delete FMediator;
}

void TfrmLimits::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  FMediator->AdjustHorzScroll();
}
