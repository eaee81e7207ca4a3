#include "forms/devices/DeviceConflictLine.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "common/AdminGlyphs.h"
#include "common/FlexHints.h"
#include "common/FlexHintsUtils.h"

namespace {
const TCommonGlyphKind kConflictGlyphs[] = {cgkSuccess, cgkWarning, cgkError};
const char* const kConflictLevelNames[] = {"", "Warning", "Error"};
int conflictLevelIndex(int level) { return level < 0 || level > 2 ? 0 : level; }
}  // namespace

TframeConflictLine::TframeConflictLine(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("frameConflictLine"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(2);
  shTop = new QFrame(this);
  shTop->setObjectName(QStringLiteral("shTop"));
  shTop->setFrameShape(QFrame::HLine);
  shTop->setFrameShadow(QFrame::Sunken);
  outer->addWidget(shTop);
  auto* line = new QHBoxLayout;
  line->setContentsMargins(4, 0, 4, 2);
  imgConflictLevel = new QLabel(this);
  imgConflictLevel->setObjectName(QStringLiteral("imgConflictLevel"));
  imgConflictLevel->setFixedSize(18, 18);
  imgConflictLevel->setAlignment(Qt::AlignCenter);
  lbConflictDescription = new QLabel(this);
  lbConflictDescription->setObjectName(QStringLiteral("lbConflictDescription"));
  lbConflictDescription->hide();
  lbConflictMessage = new QLabel(this);
  lbConflictMessage->setObjectName(QStringLiteral("lbConflictMessage"));
  lbConflictMessage->setMinimumWidth(1);
  lbConflictMessage->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  lbConflictMessage->setMouseTracking(true);
  lbConflictMessage->installEventFilter(this);
  pnMoreContainer = new QWidget(this);
  auto* more = new QHBoxLayout(pnMoreContainer);
  more->setContentsMargins(0, 0, 0, 0);
  btnMore = new QToolButton(pnMoreContainer);
  btnMore->setObjectName(QStringLiteral("btnMore"));
  btnMore->setText(QStringLiteral("more"));
  btnMore->setCheckable(true);
  more->addWidget(btnMore);
  pnMoreContainer->hide();
  line->addWidget(imgConflictLevel);
  line->addWidget(lbConflictDescription);
  line->addWidget(lbConflictMessage, 1);
  line->addWidget(pnMoreContainer);
  outer->addLayout(line);
  connect(btnMore, &QToolButton::clicked, this, [this] { SetPersistentHint(!FPersistentHint); });
  EvalRealConflictMessage();
  UpdateConflictLabel();
}

TframeConflictLine::~TframeConflictLine() {
  HideConflictHint();
  delete FHint;
}

QString TframeConflictLine::ConstructConflictMessage(int level, const QString& message, int kind) {
  if (conflictLevelIndex(level) == 0) return QString();
  const QString format = kind == 1 ? QStringLiteral("Input %1: %2") : QStringLiteral("%1: %2");
  return format.arg(QLatin1String(kConflictLevelNames[conflictLevelIndex(level)]), message);
}

void TframeConflictLine::UpdateConflict(int level, int kind, const QString& description, const QString& message) {
  FConflictLevel = conflictLevelIndex(level);
  FConflictKind = kind;
  FConflictDescription = description;
  FConflictMessage = message;
  EvalRealConflictMessage();
  UpdateConflictLabel();
}

void TframeConflictLine::SetConflictLevel(int level) {
  if (FConflictLevel != level) UpdateConflict(level, FConflictKind, FConflictDescription, FConflictMessage);
}
void TframeConflictLine::SetConflictKind(int kind) {
  if (FConflictKind != kind) UpdateConflict(FConflictLevel, kind, FConflictDescription, FConflictMessage);
}
void TframeConflictLine::SetConflictMessage(const QString& message) {
  if (FConflictMessage != message) UpdateConflict(FConflictLevel, FConflictKind, FConflictDescription, message);
}
void TframeConflictLine::SetConflictDescription(const QString& description) {
  if (FConflictDescription != description) UpdateConflict(FConflictLevel, FConflictKind, description, FConflictMessage);
}
void TframeConflictLine::SetComposeConflictMessage(bool on) {
  if (FComposeConflictMessage == on) return;
  FComposeConflictMessage = on;
  EvalRealConflictMessage();
  UpdateConflictLabel();
}
void TframeConflictLine::SetWrapByWords(bool on) {
  if (FWrapByWords == on) return;
  FWrapByWords = on;
  UpdateConflictLabel();
}
void TframeConflictLine::SetWrapKeepTailSpaces(bool on) {
  if (FWrapKeepTailSpaces == on) return;
  FWrapKeepTailSpaces = on;
  UpdateConflictLabel();
}
void TframeConflictLine::SetPersistentHint(bool on) {
  if (FPersistentHint == on) return;
  FPersistentHint = on;
  btnMore->setChecked(on);
  HideConflictHint();
  delete FHint;
  FHint = nullptr;
  if (on) ShowConflictHint(true);
}

void TframeConflictLine::EvalRealConflictMessage() {
  if (!FComposeConflictMessage) FRealConflictMessage = FConflictMessage;
  else if (FConflictLevel == 0) FRealConflictMessage = QStringLiteral("No conflicts remaining");
  else FRealConflictMessage = ConstructConflictMessage(FConflictLevel, FConflictMessage, FConflictKind);
}

bool TframeConflictLine::DescriptionInUse() const {
  return lbConflictDescription->isVisibleTo(this) && lbConflictDescription->width() > 0;
}

void TframeConflictLine::UpdateConflictLabel() {
  QImage glyph;
  GetCommonGlyph(kConflictGlyphs[FConflictLevel], glyph);
  imgConflictLevel->setPixmap(QPixmap::fromImage(glyph));
  QLabel* carrier = lbConflictMessage;
  QString text = FRealConflictMessage;
  if (DescriptionInUse()) {
    lbConflictDescription->setText(FRealConflictMessage);
    text = FConflictDescription;
  }
  QFont f = carrier->font();
  f.setBold(FConflictLevel != 0);
  carrier->setFont(f);
  QPalette p = carrier->palette();
  p.setColor(QPalette::WindowText, FConflictLevel == 2 ? QColor(Qt::red) : QColor(Qt::black));
  carrier->setPalette(p);
  // The width the text may take: the label's, and the "more" button's while it shows.
  const int available = lbConflictMessage->width() + (pnMoreContainer->isVisibleTo(this) ? pnMoreContainer->width() : 0);
  const bool cut = carrier->fontMetrics().horizontalAdvance(text) > available && available > 0;
  FTextIsCutted = cut;
  if (cut) {
    pnMoreContainer->show();
    carrier->setText(text);
    carrier->setText(GetCuttedText(carrier, text, FWrapByWords, nullptr, FWrapKeepTailSpaces));
    carrier->setToolTip(QString());
    if (FPersistentHint || ConflictHintVisible() || FMouseOver) ShowConflictHint(true);
  } else {
    pnMoreContainer->hide();
    carrier->setText(text);
    HideConflictHint();
  }
}

bool TframeConflictLine::ConflictHintVisible() const { return FHint && FHint->Displaying(); }

void TframeConflictLine::ShowConflictHint(bool force) {
  if (!FTextIsCutted || (ConflictHintVisible() && !force)) return;
  const QString text = DescriptionInUse() ? FConflictDescription : FRealConflictMessage;
  if (!FHint)
    FHint = FPersistentHint ? TFlexibleHintWindow::CreatePersistent(nullptr) : TFlexibleHintWindow::CreateNormal(nullptr);
  // The measured rectangle is the text's less two pixels at the bottom, and ActivateHint takes
  // another 4 (as for a hint it draws itself): without them back a one-line hint cut its text in half.
  QRect r = FHint->CalcHintRect(std::max(200, width()), text);
  r.setBottom(r.bottom() + 2 + 4);
  const QPoint at = lbConflictMessage->mapToGlobal(QPoint(0, (lbConflictMessage->height() - r.height()) / 2));
  FHint->ActivateHint(QRect(at, r.size()), text);
}

void TframeConflictLine::HideConflictHint() {
  if (FHint && FHint->Displaying()) FHint->CancelHint();
}

void TframeConflictLine::RefreshHints() {
  if (ConflictHintVisible()) ShowConflictHint(true);
}

void TframeConflictLine::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  UpdateConflictLabel();
}

void TframeConflictLine::moveEvent(QMoveEvent* event) {
  QFrame::moveEvent(event);
  RefreshHints();
}

bool TframeConflictLine::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lbConflictMessage) {
    if (event->type() == QEvent::Enter) {
      FMouseOver = true;
      ShowConflictHint(false);
    } else if (event->type() == QEvent::Leave) {
      FMouseOver = false;
      if (!FPersistentHint) HideConflictHint();
    } else if (event->type() == QEvent::Resize) {
      // The label's own width decides the cut.
    }
  }
  return QFrame::eventFilter(watched, event);
}
