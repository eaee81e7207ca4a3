/*
 * Lets the user edit the conditions of a call rule: callers, a date span, up to three time frames,
 * presences and an office location. Each dialog is loaded by a Set method and run modally. The
 * caller, presence and location dialogs keep their result for getters, while the date and time
 * dialogs hold a pointer to the list given to them and write into it in accept(), so that list
 * must outlive the dialog. Several dialogs grey out OK while nothing is chosen; errors that need a
 * message are found in accept(), which then returns without closing.
 */
#include "forms/callrules/CallRuleValueDialogs.h"

#include "core/CallRuleDef.h"
#include "core/MessageDlg.h"
#include "forms/callrules/CallRuleChecks.h"
#include "forms/callrules/CallRuleDialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {
// `ok` receives the OK button for dialogs that enable and disable it. The connection to the
// virtual QDialog::accept means that a dialog's own accept() decides whether it closes.
QDialogButtonBox* ValueButtons(QDialog* d, QPushButton** ok) {
  auto* box = new QDialogButtonBox(d);
  *ok = box->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  (*ok)->setObjectName(QStringLiteral("btOk"));
  (*ok)->setDefault(true);
  box->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("btCancel"));
  QObject::connect(box, &QDialogButtonBox::accepted, d, &QDialog::accept);
  QObject::connect(box, &QDialogButtonBox::rejected, d, &QDialog::reject);
  return box;
}

// The pictures of the caller list: a phone number's ("#") and another caller's (a figure).
QIcon CallerPicture(bool number) {
  QPixmap p(16, 16);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  if (number) {
    g.setPen(QPen(QColor(30, 120, 60), 2));
    g.drawLine(6, 2, 4, 14);
    g.drawLine(12, 2, 10, 14);
    g.drawLine(2, 6, 14, 6);
    g.drawLine(2, 11, 14, 11);
  } else {
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(40, 90, 160));
    g.drawEllipse(QRectF(5, 1, 6, 6));
    // drawChord counts in sixteenths of a degree, so 180 * 16 is a half turn. Starting at three
    // o'clock, it keeps the upper half of the ellipse, from y 8 to y 15: the shoulders under the
    // head.
    g.drawChord(QRectF(2, 8, 12, 14), 0, 180 * 16);
  }
  g.end();
  return QIcon(p);
}
}  // namespace

// ---- caller entry ------------------------------------------------------------------------------

TfrmCallFromSource::TfrmCallFromSource(QWidget* parent) : TUTCDialog(parent) {
  setObjectName(QStringLiteral("frmCallFromSource"));
  setWindowTitle(QStringLiteral("Call Received From..."));
  auto* layout = new QGridLayout(this);
  FPhone = new QRadioButton(QStringLiteral("&Phone Number or User ID"), this);
  FPhone->setObjectName(QStringLiteral("rbPhone"));
  FNumber = new QLineEdit(this);
  FNumber->setObjectName(QStringLiteral("edNumber"));
  FNumber->setMaxLength(256);
  // Quotes and commas cannot be typed: a caller entry is stored between them.
  FNumber->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^\"',]*")), FNumber));
  FBook = new QPushButton(QStringLiteral("..."), this);
  FBook->setObjectName(QStringLiteral("btPhoneBook"));
  FInternal = new QRadioButton(QStringLiteral("Any &Internal Source"), this);
  FInternal->setObjectName(QStringLiteral("rbInternal"));
  FExternal = new QRadioButton(QStringLiteral("Any &External Source"), this);
  FExternal->setObjectName(QStringLiteral("rbExternal"));
  QPushButton* ok = nullptr;
  layout->addWidget(FPhone, 0, 0, 1, 2);
  layout->addWidget(FNumber, 1, 0);
  layout->addWidget(FBook, 1, 1);
  layout->addWidget(FInternal, 2, 0, 1, 2);
  layout->addWidget(FExternal, 3, 0, 1, 2);
  layout->addWidget(ValueButtons(this, &ok), 4, 0, 1, 2);
  for (QRadioButton* r : {FPhone, FInternal, FExternal}) connect(r, &QRadioButton::toggled, this, &TfrmCallFromSource::UpdateControls);
  connect(FBook, &QPushButton::clicked, this, [this] {
    QString contact = FNumber->text().trimmed();
    if (CallSelectContact(this, contact)) FNumber->setText(contact);
  });
  FPhone->setChecked(true);
  UpdateControls();
}

void TfrmCallFromSource::UpdateControls() {
  FNumber->setEnabled(FPhone->isChecked());
  FBook->setEnabled(FPhone->isChecked());
}

// Reverses what accept() stores: "#100" selects the phone button and shows 100, while a user id is
// shown as it is. The two words are compared exactly, so "internal" in lower case would be shown
// as a user id.
void TfrmCallFromSource::SetEntry(const QString& entry) {
  if (entry == QLatin1String("Internal")) {
    FInternal->setChecked(true);
  } else if (entry == QLatin1String("External")) {
    FExternal->setChecked(true);
  } else {
    FPhone->setChecked(true);
    FNumber->setText(entry.startsWith(QLatin1Char('#')) ? entry.mid(1) : entry);
  }
}

// FType and FEntry get their result here, so read them after the dialog has been accepted. A
// number that ValidateCallerEntry hands back as "#100" becomes ctPhoneNumber because of its "#";
// an entry without it becomes ctUserID. On an error neither is changed and the dialog stays open.
void TfrmCallFromSource::accept() {
  if (FInternal->isChecked()) {
    FType = ctInternal;
    FEntry = QStringLiteral("Internal");
  } else if (FExternal->isChecked()) {
    FType = ctExternal;
    FEntry = QStringLiteral("External");
  } else {
    QString entry;
    if (const QString e = ValidateCallerEntry(FNumber->text(), &entry); !e.isEmpty()) {
      ShowErrorDlg(e);
      return;
    }
    FType = entry.startsWith(QLatin1Char('#')) ? ctPhoneNumber : ctUserID;
    FEntry = entry;
  }
  TUTCDialog::accept();
}

// ---- caller list -------------------------------------------------------------------------------

TfrmCallRuleFrom::TfrmCallRuleFrom(QWidget* parent) : TUTCDialog(parent) {
  setObjectName(QStringLiteral("frmCallRuleFrom"));
  setWindowTitle(QStringLiteral("Call From"));
  auto* layout = new QHBoxLayout(this);
  FList = new QListWidget(this);
  FList->setObjectName(QStringLiteral("lbFrom"));
  layout->addWidget(FList, 1);
  auto* right = new QVBoxLayout;
  aAdd = new QAction(QStringLiteral("&Add..."), this);
  aModify = new QAction(QStringLiteral("&Modify..."), this);
  aDelete = new QAction(QStringLiteral("&Delete"), this);
  FAdd = new QPushButton(aAdd->text(), this);
  FModify = new QPushButton(aModify->text(), this);
  FDelete = new QPushButton(aDelete->text(), this);
  // Each action carries the command and its enabled state; its button only triggers it and copies
  // that state, so the buttons and the context menu agree.
  const std::pair<QPushButton*, QAction*> pairs[] = {{FAdd, aAdd}, {FModify, aModify}, {FDelete, aDelete}};
  for (const auto& pair : pairs) {
    QPushButton* b = pair.first;
    QAction* a = pair.second;
    // "&Add..." becomes "Add", giving the object names btAdd and aAdd.
    const QString name = a->text().remove(QLatin1Char('&')).remove(QLatin1Char('.'));
    b->setObjectName(QStringLiteral("bt") + name);
    a->setObjectName(QStringLiteral("a") + name);
    connect(b, &QPushButton::clicked, a, &QAction::trigger);
    connect(a, &QAction::changed, b, [a, b] { b->setEnabled(a->isEnabled()); });
    right->addWidget(b);
  }
  right->addStretch();
  auto* box = ValueButtons(this, &FOk);
  box->setOrientation(Qt::Vertical);
  right->addWidget(box);
  layout->addLayout(right);
  // The selected row keeps the information colours; phone numbers and other callers have their pictures.
  QPalette pal = FList->palette();
  for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
    pal.setColor(g, QPalette::Highlight, pal.color(QPalette::ToolTipBase));
    pal.setColor(g, QPalette::HighlightedText, pal.color(QPalette::WindowText));
  }
  FList->setPalette(pal);
  FList->setIconSize(QSize(16, 16));
  FList->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(FList, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // A right click first selects the row under the pointer, so that Modify and Delete act on it;
    // over empty space the current row stays.
    if (QListWidgetItem* item = FList->itemAt(at)) FList->setCurrentItem(item);
    QMenu menu(this);
    menu.addActions({aAdd, aModify, aDelete});
    menu.exec(FList->viewport()->mapToGlobal(at));
  });
  connect(aAdd, &QAction::triggered, this, &TfrmCallRuleFrom::Add);
  connect(aModify, &QAction::triggered, this, &TfrmCallRuleFrom::Modify);
  connect(aDelete, &QAction::triggered, this, &TfrmCallRuleFrom::Delete);
  connect(FList, &QListWidget::itemDoubleClicked, this, &TfrmCallRuleFrom::Modify);
  connect(FList, &QListWidget::currentRowChanged, this, &TfrmCallRuleFrom::UpdateButtons);
  RunEntryDialog = [](TfrmCallFromSource& d) { return d.exec(); };
  UpdateButtons();
}

void TfrmCallRuleFrom::SetEntries(const QStringList& entries) {
  FEntries = entries;
  Refill(0);
}

// Rebuilds the rows so that row i stands for FEntries[i]; Modify and Delete depend on that. The
// rows show numbers without their "#", so entries must be read from FEntries, not from the list
// widget.
void TfrmCallRuleFrom::Refill(int select) {
  FList->clear();
  for (const QString& e : FEntries) {
    const bool number = CHR_IsPhoneNumber(e);
    FList->addItem(new QListWidgetItem(CallerPicture(number), number ? e.mid(1) : e));
  }
  // `select` may point past the end: deleting the last of three entries asks for row 2 and gets
  // row 1. The test for an empty list keeps std::clamp from getting an upper bound of -1, below
  // its lower one, which is undefined.
  if (!FEntries.isEmpty()) FList->setCurrentRow(std::clamp(select, 0, int(FEntries.size()) - 1));
  FList->setFocus();
  UpdateButtons();
}

void TfrmCallRuleFrom::UpdateButtons() {
  const bool selected = FList->currentRow() >= 0;
  aModify->setEnabled(selected);
  aDelete->setEnabled(selected);
  FOk->setEnabled(!FEntries.isEmpty());
}

void TfrmCallRuleFrom::Add() {
  TfrmCallFromSource d(this);
  if (RunEntryDialog(d) != QDialog::Accepted) return;
  FEntries << d.Entry();
  Refill(int(FEntries.size()) - 1);
}

void TfrmCallRuleFrom::Modify() {
  const int row = FList->currentRow();
  if (row < 0) return;
  TfrmCallFromSource d(this);
  d.SetEntry(FEntries.at(row));
  if (RunEntryDialog(d) != QDialog::Accepted) return;
  FEntries[row] = d.Entry();
  Refill(row);
}

// Passing the same row selects the entry that moved up into the gap, or the new last one if the
// end was removed.
void TfrmCallRuleFrom::Delete() {
  const int row = FList->currentRow();
  if (row < 0) return;
  FEntries.removeAt(row);
  Refill(row);
}

// ---- date span ---------------------------------------------------------------------------------

TfrmCallRuleDateSpan::TfrmCallRuleDateSpan(QWidget* parent) : TUTCDialog(parent) {
  setObjectName(QStringLiteral("frmCallRuleDateSpan"));
  setWindowTitle(QStringLiteral("Calls Received"));
  auto* layout = new QGridLayout(this);
  FCheckFrom = new QCheckBox(QStringLiteral("&From"), this);
  FCheckFrom->setObjectName(QStringLiteral("CheckFrom"));
  FFrom = new QDateEdit(this);
  FFrom->setObjectName(QStringLiteral("dtFrom"));
  FFrom->setCalendarPopup(true);
  FCheckTo = new QCheckBox(QStringLiteral("&To"), this);
  FCheckTo->setObjectName(QStringLiteral("CheckTo"));
  FTo = new QDateEdit(this);
  FTo->setObjectName(QStringLiteral("dtTo"));
  FTo->setCalendarPopup(true);
  layout->addWidget(FCheckFrom, 0, 0);
  layout->addWidget(FFrom, 0, 1);
  layout->addWidget(FCheckTo, 1, 0);
  layout->addWidget(FTo, 1, 1);
  layout->addWidget(ValueButtons(this, &FOk), 2, 0, 1, 2);
  for (QCheckBox* c : {FCheckFrom, FCheckTo}) connect(c, &QCheckBox::toggled, this, &TfrmCallRuleDateSpan::UpdateControls);
  UpdateControls();
}

// `list` must not be null. An empty list gets a span from today to today with both ends ticked, so
// that front() exists here and in accept(). It goes into the caller's list at once and remains
// there after Cancel. Only the first span is shown and edited.
void TfrmCallRuleDateSpan::SetList(TDateSpanList* list) {
  FList = list;
  if (list->Items.empty()) {
    const QDateTime today(QDate::currentDate(), QTime(0, 0));
    list->Items.push_back({today, today, true, true});
  }
  const TDateSpan& s = list->Items.front();
  FFrom->setDate(s.FDateFrom.date());
  FTo->setDate(s.FDateTo.date());
  FCheckFrom->setChecked(s.FFromChecked);
  FCheckTo->setChecked(s.FToChecked);
  UpdateControls();
}

void TfrmCallRuleDateSpan::UpdateControls() {
  FFrom->setEnabled(FCheckFrom->isChecked());
  FTo->setEnabled(FCheckTo->isChecked());
  FOk->setEnabled(FCheckFrom->isChecked() || FCheckTo->isChecked());
}

void TfrmCallRuleDateSpan::accept() {
  // The order matters only when both ends are ticked; the same day for both is allowed.
  if (FCheckFrom->isChecked() && FCheckTo->isChecked() && FTo->date() < FFrom->date()) {
    ShowErrorDlg(QStringLiteral("The \"date from\" can not be later than the \"date to\"!"));
    return;
  }
  if (FList) {
    TDateSpan& s = FList->Items.front();
    // A date is stored even when its box is unticked; the flag tells the two cases apart. Both
    // dates are stored at midnight, so the To date marks the start of its day.
    s.FFromChecked = FCheckFrom->isChecked();
    s.FToChecked = FCheckTo->isChecked();
    s.FDateFrom = QDateTime(FFrom->date(), QTime(0, 0));
    s.FDateTo = QDateTime(FTo->date(), QTime(0, 0));
  }
  TUTCDialog::accept();
}

// ---- time frames -------------------------------------------------------------------------------

TfrmCallRuleTimeFrame::TfrmCallRuleTimeFrame(QWidget* parent) : TUTCDialog(parent) {
  setObjectName(QStringLiteral("frmCallRuleTimeFrame"));
  setWindowTitle(QStringLiteral("Calls Received"));
  auto* layout = new QVBoxLayout(this);
  // Follows the locale: a short format such as "h:mm AP" gives a 12-hour display, "HH:mm" a
  // 24-hour one.
  const bool h24 = !QLocale().timeFormat(QLocale::ShortFormat).contains(QLatin1String("AP"), Qt::CaseInsensitive);
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      auto* orLabel = new QLabel(QStringLiteral("OR"), this);
      // UpdateControls looks the label up by this name, so both patterns must match. Label i
      // stands right above the panel with index i.
      orLabel->setObjectName(QStringLiteral("lbOr%1").arg(i));
      layout->addWidget(orLabel);
    }
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnFrame%1").arg(i + 1));
    auto* pl = new QHBoxLayout(panel);
    pl->setContentsMargins(0, 0, 0, 0);
    FFrom[size_t(i)] = new QTimeEdit(panel);
    FFrom[size_t(i)]->setObjectName(QStringLiteral("dtTimeFrom"));
    FTo[size_t(i)] = new QTimeEdit(panel);
    FTo[size_t(i)]->setObjectName(QStringLiteral("dtTimeTo"));
    for (QTimeEdit* t : {FFrom[size_t(i)], FTo[size_t(i)]})
      t->setDisplayFormat(h24 ? QStringLiteral("HH:mm") : QStringLiteral("hh:mm AP"));
    pl->addWidget(new QLabel(QStringLiteral("From"), panel));
    pl->addWidget(FFrom[size_t(i)]);
    pl->addWidget(new QLabel(QStringLiteral("To"), panel));
    pl->addWidget(FTo[size_t(i)]);
    layout->addWidget(panel);
    FPanels[size_t(i)] = panel;
  }
  auto* moreLess = new QHBoxLayout;
  FMore = new QPushButton(QStringLiteral("&More"), this);
  FMore->setObjectName(QStringLiteral("btMore"));
  FLess = new QPushButton(QStringLiteral("&Less"), this);
  FLess->setObjectName(QStringLiteral("btLess"));
  moreLess->addWidget(FMore);
  moreLess->addWidget(FLess);
  moreLess->addStretch();
  layout->addLayout(moreLess);
  QPushButton* ok = nullptr;
  layout->addWidget(ValueButtons(this, &ok));
  // More shows the first hidden panel, Less hides the last shown one.
  connect(FMore, &QPushButton::clicked, this, [this] {
    const auto hidden = std::find(FShown.begin(), FShown.end(), false);
    if (hidden != FShown.end()) *hidden = true;
    UpdateControls();
  });
  connect(FLess, &QPushButton::clicked, this, [this] {
    // The test keeps one panel shown and also guarantees that the search finds one, since its
    // result is dereferenced straight away.
    if (VisibleFrames() > 1) *std::find(FShown.rbegin(), FShown.rend(), true) = false;
    UpdateControls();
  });
  UpdateControls();
}

// `list` must not be null. A time holds the hour in its high byte and the minute in the low one:
// 9:30 is 9 * 256 + 30 = 2334, and 2334 >> 8 gives 9, 2334 & 0xFF gives 30. An empty list is
// filled at once with three frames from 0:00 to 12:00 (12 * 256), of which only the first is
// active.
void TfrmCallRuleTimeFrame::SetList(TTimeFrameList* list) {
  FList = list;
  if (list->Items.empty()) list->Items = {{0, 12 * 256, true}, {0, 12 * 256, false}, {0, 12 * 256, false}};
  // Frame i's panel is shown when frame i is active, so that OK keeps each frame in its place.
  FShown = {false, false, false};
  // With fewer than three frames the remaining panels stay hidden. Frames beyond the third are not
  // shown, and accept() cuts them off.
  for (int i = 0; i < 3 && i < list->Count(); ++i) {
    const TTimeFrame& f = list->Items[size_t(i)];
    FShown[size_t(i)] = f.FActive;
    FFrom[size_t(i)]->setTime(QTime(f.FTimeFrom >> 8, f.FTimeFrom & 0xFF));
    FTo[size_t(i)]->setTime(QTime(f.FTimeTo >> 8, f.FTimeTo & 0xFF));
  }
  // With no active frame the first panel is shown anyway, to leave something to edit; OK then
  // makes that frame active.
  if (VisibleFrames() == 0) FShown[0] = true;
  UpdateControls();
}

void TfrmCallRuleTimeFrame::UpdateControls() {
  // A label needs its own panel shown and a shown one before it. With only the second and third
  // panels shown, lbOr1 is hidden because nothing precedes the second panel, and lbOr2 is visible.
  for (int i = 0; i < 3; ++i) {
    FPanels[size_t(i)]->setVisible(FShown[size_t(i)]);
    // "OR" stands between two shown panels.
    if (i > 0)
      if (auto* l = findChild<QLabel*>(QStringLiteral("lbOr%1").arg(i)))
        l->setVisible(FShown[size_t(i)] && std::find(FShown.begin(), FShown.begin() + i, true) != FShown.begin() + i);
  }
  FMore->setEnabled(VisibleFrames() < 3);
  FLess->setEnabled(VisibleFrames() > 1);
}

// Each shown frame must lie within one day: 22:00 to 06:00 is refused, while equal times pass.
// Frames are not compared with each other, and hidden ones are skipped. The checks finish before
// anything is written, so an error leaves the list unchanged.
void TfrmCallRuleTimeFrame::accept() {
  for (int i = 0; i < 3; ++i)
    if (FShown[size_t(i)] && FTo[size_t(i)]->time() < FFrom[size_t(i)]->time()) {
      const QLocale l;
      ShowErrorDlg(QStringLiteral("\"Time From\" %1 can not be greater than \"Time To\" %2!\rPlease, correct time frame.")
                       .arg(l.toString(FFrom[size_t(i)]->time(), QLocale::ShortFormat),
                            l.toString(FTo[size_t(i)]->time(), QLocale::ShortFormat)));
      return;
    }
  if (FList) {
    // After OK the list holds exactly three frames; hidden ones are inactive but keep their times.
    FList->Items.resize(3);
    for (int i = 0; i < 3; ++i) {
      TTimeFrame& f = FList->Items[size_t(i)];
      f.FActive = FShown[size_t(i)];
      const QTime a = FFrom[size_t(i)]->time(), b = FTo[size_t(i)]->time();
      // 17:45 becomes 17 * 256 + 45 = 4397, the form SetList takes apart.
      f.FTimeFrom = quint16(a.hour() * 256 + a.minute());
      f.FTimeTo = quint16(b.hour() * 256 + b.minute());
    }
  }
  TUTCDialog::accept();
}

// ---- presences ---------------------------------------------------------------------------------

TfrmCallRulePresence::TfrmCallRulePresence(QWidget* parent) : TUTCDialog(parent) {
  setObjectName(QStringLiteral("frmCallRulePresence"));
  setWindowTitle(QStringLiteral("Your Presence"));
  auto* layout = new QVBoxLayout(this);
  FList = new QListWidget(this);
  FList->setObjectName(QStringLiteral("lbPresences"));
  // Each name starts one row height from the left edge: the place of an icon, left empty.
  constexpr int kRowHeight = 18;
  FList->setIconSize(QSize(kRowHeight, kRowHeight));
  QPixmap blank(kRowHeight, kRowHeight);
  blank.fill(Qt::transparent);
  // Bit v of the mask stands for presence v; a presence gets a row only if its bit is set.
  const quint16 offered = GetCallRulesUserPresences();
  for (int v = 0; v < 16; ++v) {
    if (!(offered & (1u << v))) continue;
    auto* item = new QListWidgetItem(QIcon(blank), PresenceToStr(v), FList);
    // Rows and values differ once a bit is skipped: a mask of 11 (bits 0, 1 and 3) gives rows 0,
    // 1, 2 with the values 0, 1, 3. So the value is kept with the item.
    item->setData(Qt::UserRole, v);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    item->setSizeHint(QSize(0, kRowHeight));
  }
  layout->addWidget(FList);
  layout->addWidget(ValueButtons(this, &FOk));
  // Connected after the rows are filled and FOk is set, because changing an item's check state
  // signals itemChanged too, and UpdateControls needs FOk.
  connect(FList, &QListWidget::itemChanged, this, &TfrmCallRulePresence::UpdateControls);
  UpdateControls();
}

// Bits without a row are dropped: with rows for 0, 1 and 3, a value of 6 (bits 1 and 2) ticks only
// presence 1, and Presences() then returns 2.
void TfrmCallRulePresence::SetPresences(quint16 presences) {
  for (int i = 0; i < FList->count(); ++i) {
    QListWidgetItem* item = FList->item(i);
    item->setCheckState(presences & (1u << item->data(Qt::UserRole).toInt()) ? Qt::Checked : Qt::Unchecked);
  }
  UpdateControls();
}

quint16 TfrmCallRulePresence::Presences() const {
  quint16 set = 0;
  for (int i = 0; i < FList->count(); ++i)
    if (FList->item(i)->checkState() == Qt::Checked) set |= quint16(1u << FList->item(i)->data(Qt::UserRole).toInt());
  return set;
}

void TfrmCallRulePresence::UpdateControls() { FOk->setEnabled(Presences() != 0); }

// ---- location ----------------------------------------------------------------------------------

TfrmCallRuleLocation::TfrmCallRuleLocation(QWidget* parent) : TUTCDialog(parent) {
  setObjectName(QStringLiteral("frmCallRuleLocation"));
  setWindowTitle(QStringLiteral("Location Rule"));
  auto* layout = new QVBoxLayout(this);
  FLocations = new QComboBox(this);
  FLocations->setObjectName(QStringLiteral("cmLocation"));
  auto* label = new QLabel(QStringLiteral("Office Location"), this);
  label->setObjectName(QStringLiteral("lblLocation"));
  label->setBuddy(FLocations);
  layout->addWidget(label);
  layout->addWidget(FLocations);
  layout->addWidget(ValueButtons(this, &FOk));
  connect(FLocations, &QComboBox::currentIndexChanged, this, [this] { FOk->setEnabled(FLocations->currentIndex() >= 0); });
  FOk->setEnabled(false);
}

void TfrmCallRuleLocation::SetLocations(const std::vector<TRuleLocation>& locations, int currentId) {
  FLocations->clear();
  for (const TRuleLocation& loc : locations) FLocations->addItem(loc.Name, loc.Id);
  // Adding to an empty combo box selects its first entry, so the selection is set again here. An
  // id that is not found gives -1, which clears it, and the user has to choose a location before
  // OK is enabled.
  FLocations->setCurrentIndex(FLocations->findData(currentId));
  // Set directly as well, because no signal comes when the index does not change, as with an empty
  // list.
  FOk->setEnabled(FLocations->currentIndex() >= 0);
}

// -1 means that no location is selected; LocationName() is empty in the same case.
int TfrmCallRuleLocation::LocationID() const {
  return FLocations->currentIndex() >= 0 ? FLocations->currentData().toInt() : -1;
}

QString TfrmCallRuleLocation::LocationName() const {
  return FLocations->currentIndex() >= 0 ? FLocations->currentText() : QString();
}
