/*
 * Shows the address book as a filtered list and collects the chosen entries as recipients. Each
 * row of the user list stores its entry's index in FCurrentBook, and Selected maps the current row
 * back to the entry. Double click, Enter, a drop, a click on a contact value, its shortcut and a
 * typed contact all lead to AddRecipient, which in single selection also accepts the dialog. The
 * SelectContact functions run the dialog and read the first recipient. Loading the library
 * registers one of them as the call-rule dialogs' contact chooser.
 */
#include "forms/callrules/UserLookupForm.h"

#include "core/MessageDlg.h"
#include "forms/callrules/CallRuleDialogs.h"

#include <QAction>
#include <QKeyEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A list line sorted by its text without regard to case.
class TTitleItem : public QListWidgetItem {
public:
  using QListWidgetItem::QListWidgetItem;
  // QListWidget calls this while sorting is on, as it is for the recipient list, so lines there
  // can stand in another order than FRecipientList.
  bool operator<(const QListWidgetItem& other) const override {
    return text().compare(other.text(), Qt::CaseInsensitive) < 0;
  }
};
// Installed as the call-rule dialogs' address book when the library is loaded.
const bool kInstalled = [] {
  // The call-rule dialogs list call groups and offer the business, mobile and home numbers.
  SetSelectContactFunc([](QWidget* owner, QString& contact) {
    // The result goes to local variables first, because SelectContact clears its outputs before
    // the dialog opens; the caller's contact therefore survives a cancel.
    DB_ID id{0, -1};
    QString name, chosen;
    if (!SelectContact(owner, uslSingleSelect | uslContacts | usShowCallGroups,
                       {QStringLiteral("Business"), QStringLiteral("Mobile"), QStringLiteral("Home")}, id, name, chosen))
      return false;
    contact = chosen;
    return true;
  });
  // The value itself carries no information: initialising the constant is what runs the
  // registration.
  return true;
}();
}  // namespace

TfrmUserLookup::TfrmUserLookup(QWidget* parent) : TUTCDialog(parent) {
  setObjectName(QStringLiteral("frmUserLookup"));
  setWindowTitle(QStringLiteral("User Lookup"));
  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel(QStringLiteral("Search for"), this));
  FFilter = new QLineEdit(this);
  FFilter->setObjectName(QStringLiteral("edFilter"));
  left->addWidget(FFilter);
  left->addWidget(new QLabel(QStringLiteral("Users"), this));
  FUsers = new QListWidget(this);
  FUsers->setObjectName(QStringLiteral("lbUsers"));
  FUsers->setDragEnabled(true);
  FUsers->setDragDropMode(QAbstractItemView::DragOnly);
  left->addWidget(FUsers, 1);
  top->addLayout(left, 1);
  FContactsPanel = new QWidget(this);
  FContactsPanel->setObjectName(QStringLiteral("pnContacts"));
  auto* cl = new QGridLayout(FContactsPanel);
  cl->addWidget(new QLabel(QStringLiteral("Contacts"), FContactsPanel), 0, 0, 1, 2);
  for (int i = 0; i < 5; ++i) {
    FCaptions[size_t(i)] = new QLabel(FContactsPanel);
    FValues[size_t(i)] = new QLabel(FContactsPanel);
    FValues[size_t(i)]->setObjectName(QStringLiteral("lbValue%1").arg(i + 1));
    FValues[size_t(i)]->setCursor(Qt::PointingHandCursor);
    // A QLabel has no click signal, so eventFilter handles the mouse release and the hover colour
    // for these labels.
    FValues[size_t(i)]->installEventFilter(this);
    // Alt and the caption's first character add that contact.
    FContactActions[size_t(i)] = new QAction(this);
    FContactActions[size_t(i)]->setEnabled(false);
    // An action's shortcut works only once the action belongs to a widget. It stays disabled until
    // ShowContacts gives its pair a value.
    addAction(FContactActions[size_t(i)]);
    connect(FContactActions[size_t(i)], &QAction::triggered, this, [this, i] { AddShownContact(i); });
    // The hidden flag also marks a pair as unused: ShownContacts and AddShownContact test
    // isHidden(), which, unlike isVisible(), does not depend on the dialog being on screen.
    FCaptions[size_t(i)]->hide();
    FValues[size_t(i)]->hide();
    cl->addWidget(FCaptions[size_t(i)], i + 1, 0);
    cl->addWidget(FValues[size_t(i)], i + 1, 1);
  }
  // Row 0 holds the heading and rows 1 to 5 the pairs, so the empty row 6 takes up the spare
  // height.
  cl->setRowStretch(6, 1);
  top->addWidget(FContactsPanel);
  FRecipientsPanel = new QWidget(this);
  auto* rl = new QVBoxLayout(FRecipientsPanel);
  rl->addWidget(new QLabel(QStringLiteral("Recipients"), FRecipientsPanel));
  FRecipients = new QListWidget(FRecipientsPanel);
  FRecipients->setObjectName(QStringLiteral("lbRecipients"));
  FRecipients->setSortingEnabled(true);
  // Entries dragged from the list are added.
  FRecipients->setAcceptDrops(true);
  // Drag and drop events of an item view arrive at its viewport, not at the list itself, so the
  // filter is installed there.
  FRecipientsViewport = FRecipients->viewport();
  FRecipientsViewport->installEventFilter(this);
  aRemoveContact = new QAction(QStringLiteral("&Remove Contact"), FRecipients);
  aRemoveContact->setObjectName(QStringLiteral("aRemoveContact"));
  aRemoveContact->setShortcut(QKeySequence(Qt::Key_Delete));
  // Limits Delete to the focused recipient list; in the two edit boxes the key goes on deleting
  // text.
  aRemoveContact->setShortcutContext(Qt::WidgetShortcut);
  FRecipients->addAction(aRemoveContact);
  FRecipients->setContextMenuPolicy(Qt::ActionsContextMenu);
  connect(aRemoveContact, &QAction::triggered, this, &TfrmUserLookup::RemoveContact);
  rl->addWidget(FRecipients, 1);
  FExternal = new QLineEdit(FRecipientsPanel);
  FExternal->setObjectName(QStringLiteral("eExternalContact"));
  rl->addWidget(FExternal);
  auto* addContact = new QPushButton(QStringLiteral("Add contact to recipients"), FRecipientsPanel);
  rl->addWidget(addContact);
  top->addWidget(FRecipientsPanel);
  layout->addLayout(top, 1);
  auto* box = new QDialogButtonBox(this);
  // ActionRole keeps the button box from accepting the dialog by itself; OkClick decides whether
  // it may close.
  FOk = box->addButton(QStringLiteral("OK"), QDialogButtonBox::ActionRole);
  FOk->setObjectName(QStringLiteral("btOK"));
  FOk->setDefault(true);
  box->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("btCancel"));
  connect(FOk, &QPushButton::clicked, this, &TfrmUserLookup::OkClick);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(box);
  connect(FFilter, &QLineEdit::textChanged, this, &TfrmUserLookup::FillUserList);
  connect(FUsers, &QListWidget::currentRowChanged, this, &TfrmUserLookup::ShowContacts);
  connect(FUsers, &QListWidget::itemDoubleClicked, this, &TfrmUserLookup::ChooseSelected);
  connect(addContact, &QPushButton::clicked, this, [this] { AddTypedContact(FExternal->text()); });
  FUsers->installEventFilter(this);
  FExternal->installEventFilter(this);
  // These are display captions from the standard property table. Their order is both the order of
  // display and the order in which ChooseEntry looks for a value.
  FDefContactList = {QStringLiteral("Business"), QStringLiteral("SIP"), QStringLiteral("Mobile"), QStringLiteral("Home")};
  FRowHeight = FUsers->fontMetrics().height() + FUsers->fontMetrics().leading() + 6;
  // Each entry's title starts one row height in: the place of an icon, left empty.
  FUsers->setIconSize(QSize(FRowHeight, FRowHeight));
  // The book and the modes come last because SetModes touches the panels, the lists and the OK
  // button, all of which must exist by then.
  FillUserLookupBook(FCurrentBook);
  SetModes(FModes);
}

// Only adapts the widgets. The modes also decide whether groups are listed, but the user list is
// not refilled here; showEvent does that when the dialog opens.
void TfrmUserLookup::SetModes(TUserLookupFormModesSet modes) {
  FModes = modes;
  FRecipientsPanel->setVisible(!(modes & uslSingleSelect));
  FUsers->setSelectionMode((modes & uslSingleSelect) ? QAbstractItemView::SingleSelection
                                                     : QAbstractItemView::ExtendedSelection);
  UpdateOk();
  FContactsPanel->setVisible(modes & uslContacts);
  FExternal->setVisible(!(modes & (usVelmUsersOnly | usGroupMembersOnly)));
}

bool TfrmUserLookup::eventFilter(QObject* watched, QEvent* e) {
  if (watched == FRecipientsViewport && (e->type() == QEvent::DragEnter || e->type() == QEvent::DragMove)) {
    auto* d = static_cast<QDropEvent*>(e);
    if (d->mimeData() && d->mimeData()->hasFormat(QStringLiteral("application/x-qabstractitemmodeldatalist"))) {
      // A copy leaves the user list's rows in place; Qt's item views remove the dragged rows after
      // a move.
      d->setDropAction(Qt::CopyAction);
      d->accept();
    } else {
      d->ignore();
    }
    return true;
  }
  // Drops are consumed here in every case, so the list widget never inserts the dragged rows
  // itself and its lines come only from FillRecipients.
  if (watched == FRecipientsViewport && e->type() == QEvent::Drop) {
    auto* d = static_cast<QDropEvent*>(e);
    if (!d->mimeData() || !d->mimeData()->hasFormat(QStringLiteral("application/x-qabstractitemmodeldatalist"))) return true;
    d->setDropAction(Qt::CopyAction);
    d->accept();
    // The selected entries of the list, in list order.
    std::vector<int> chosen;
    for (int row = 0; row < FUsers->count(); ++row)
      if (FUsers->item(row)->isSelected()) chosen.push_back(FUsers->item(row)->data(Qt::UserRole).toInt());
    for (int index : chosen) ChooseEntry(FCurrentBook[index]);
    return true;
  }
  // A contact value under the mouse shows the highlight colour.
  if (e->type() == QEvent::Enter || e->type() == QEvent::Leave) {
    for (QLabel* value : FValues)
      if (watched == value) {
        // Starting from the dialog's own palette each time means that Leave restores the normal
        // text colour without remembering it.
        QPalette p = palette();
        if (e->type() == QEvent::Enter) p.setColor(QPalette::WindowText, p.color(QPalette::Highlight));
        value->setPalette(p);
      }
    return TUTCDialog::eventFilter(watched, e);
  }
  if (e->type() == QEvent::MouseButtonRelease) {
    for (int i = 0; i < 5; ++i)
      if (watched == FValues[size_t(i)] && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        AddShownContact(i);
        return true;
      }
    return TUTCDialog::eventFilter(watched, e);
  }
  if (e->type() != QEvent::KeyPress) return TUTCDialog::eventFilter(watched, e);
  auto* k = static_cast<QKeyEvent*>(e);
  const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
  // Consuming Enter keeps it from reaching the dialog, where it would press the default OK button.
  if (watched == FExternal && enter) {
    AddTypedContact(FExternal->text());
    return true;
  }
  if (watched != FUsers) return TUTCDialog::eventFilter(watched, e);
  if (enter) {
    ChooseSelected();
    return true;
  }
  // The first Escape only drops the search pattern; with no pattern the key passes on and closes
  // the dialog as usual.
  if (k->key() == Qt::Key_Escape && !IncSearchPattern.isEmpty()) {
    IncSearchPattern.clear();
    return true;
  }
  // Keys with Ctrl or Alt are left alone, so the contact shortcuts still work while the list has
  // the focus.
  const QString text = k->text();
  if (text.size() != 1 || !text.front().isPrint() || (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
    return TUTCDialog::eventFilter(watched, e);
  // Characters typed within a second of each other extend the pattern; a later one starts anew.
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  // The pause is measured from the previous character: "a", then "n" 900 ms later gives "an", but
  // another "n" 1100 ms after that starts again with "n".
  if (now - IncSearchTimeStamp > 1000) IncSearchPattern.clear();
  IncSearchTimeStamp = now;
  IncSearchPattern += text;
  // The pattern may match anywhere in a title, unlike the filter box, which matches at word
  // starts. Without a match the current row stays and the pattern keeps the character.
  for (int i = 0; i < FUsers->count(); ++i)
    if (FUsers->item(i)->text().contains(IncSearchPattern, Qt::CaseInsensitive)) {
      FUsers->setCurrentRow(i);
      break;
    }
  // Consumed even without a match, so the list's built-in keyboard search does not run as well.
  return true;
}

void TfrmUserLookup::showEvent(QShowEvent* e) {
  FillUserList();
  // Outside multiple selection a new showing must start without recipients, since OkClick takes
  // the highlighted entry only while that list is empty.
  if (!(FModes & uslMultipleSelect)) FRecipientList.Clear();
  FillRecipients();
  TUTCDialog::showEvent(e);
}

void TfrmUserLookup::FillUserList() {
  // Must be read before the list is cleared, as it depends on the current row. The pointer refers
  // to the book, not to the row, so it can be compared after the refill.
  const TUserLookupEntity* selected = Selected();
  std::vector<std::pair<QString, int>> shown;
  for (int i = 0; i < FCurrentBook.Count(); ++i)
    if (UserLookupEntryMatches(FCurrentBook[i], FFilter->text(), FModes, FForeignUsersPolicy, FUserVMPolicy))
      shown.emplace_back(FCurrentBook[i].Title, i);
  // Sorted by title without regard to case.
  std::stable_sort(shown.begin(), shown.end(),
                   [](const auto& a, const auto& b) { return a.first.compare(b.first, Qt::CaseInsensitive) < 0; });
  // The same entries under the same titles: the list stays as it is (selection and scrolling).
  bool same = FUsers->count() == int(shown.size());
  for (int r = 0; same && r < FUsers->count(); ++r)
    same = FUsers->item(r)->text() == shown[size_t(r)].first && FUsers->item(r)->data(Qt::UserRole).toInt() == shown[size_t(r)].second;
  // An empty list goes on, so that ShowContacts still runs and hides the contact pairs.
  if (same && FUsers->count() > 0) return;
  FUsers->clear();
  // The first row is the fallback when the previously selected entry is no longer listed; -1 means
  // no current row.
  int select = shown.empty() ? -1 : 0;
  QPixmap blank(FRowHeight, FRowHeight);
  blank.fill(Qt::transparent);
  const QIcon indent(blank);
  for (const auto& [title, index] : shown) {
    auto* item = new QListWidgetItem(indent, title, FUsers);
    item->setData(Qt::UserRole, index);
    item->setSizeHint(QSize(0, FRowHeight));
    if (&FCurrentBook[index] == selected) select = FUsers->count() - 1;
  }
  FUsers->setCurrentRow(select);
  // Called directly because setCurrentRow sends no signal when the row does not change, for
  // example -1 on an empty list.
  ShowContacts();
}

// Null when no row is current. The stored index is valid only for the book the rows were filled
// from.
TUserLookupEntity* TfrmUserLookup::Selected() const {
  QListWidgetItem* item = FUsers->currentItem();
  return item ? &const_cast<TUserLookupEnitities&>(FCurrentBook)[item->data(Qt::UserRole).toInt()] : nullptr;
}

// Resets all five pairs, then fills them from the top, skipping names without a value. With a
// business and a home number but no mobile one, pair 0 shows Business and pair 1 Home, with no
// gap.
void TfrmUserLookup::ShowContacts() {
  const TUserLookupEntity* e = Selected();
  ContactList = e ? FDefContactList : QStringList();
  for (int i = 0; i < 5; ++i) {
    FCaptions[size_t(i)]->hide();
    FValues[size_t(i)]->hide();
    FContactActions[size_t(i)]->setEnabled(false);
    FContactActions[size_t(i)]->setShortcut(QKeySequence());
  }
  int pair = 0;
  for (const QString& name : ContactList) {
    if (pair >= 5) break;
    const QString value = e ? Prop(*e, GetStdPropNameByDisplay(name)) : QString();
    if (value.isEmpty()) continue;
    FCaptions[size_t(pair)]->setText(QLatin1Char('&') + name);
    FValues[size_t(pair)]->setText(value);
    FCaptions[size_t(pair)]->show();
    FValues[size_t(pair)]->show();
    // The name cannot be empty here, since Prop returns a value only for a known caption.
    // "Business" gives Alt+B.
    FContactActions[size_t(pair)]->setShortcut(QKeySequence(Qt::ALT | QKeySequence(name.left(1).toUpper())[0].key()));
    FContactActions[size_t(pair)]->setEnabled(true);
    ++pair;
  }
}

QStringList TfrmUserLookup::ShownContacts() const {
  QStringList out;
  for (int i = 0; i < 5; ++i)
    if (!FValues[size_t(i)]->isHidden()) out << FCaptions[size_t(i)]->text().mid(1) + QLatin1Char('=') + FValues[size_t(i)]->text();
  return out;
}

// The same record with the same contact is added once; with another contact it becomes a second
// recipient. Typed contacts have no Data and are not compared.
void TfrmUserLookup::AddRecipient(const TUserLookupEntity& entry, const QString& contact) {
  for (int i = 0; i < FRecipientList.Count(); ++i)
    if (FRecipientList[i].Data && FRecipientList[i].Data == entry.Data && FRecipientList[i].FContact == contact) return;
  // A copy takes the chosen contact, so the book's entry keeps its own.
  auto copy = std::make_unique<TUserLookupEntity>(entry);
  copy->FContact = contact;
  FRecipientList.Add(std::move(copy));
  FillRecipients();
  if (FModes & uslSingleSelect) accept();
}

void TfrmUserLookup::FillRecipients() {
  FRecipients->clear();
  for (int i = 0; i < FRecipientList.Count(); ++i) {
    const TUserLookupEntity& r = FRecipientList[i];
    // A book entry with a contact shows both: the title, the contact in brackets.
    const QString text = (FModes & uslContacts) && r.Data ? QStringLiteral("%1 (%2)").arg(r.Title, r.GetContact()) : r.Title;
    auto* item = new TTitleItem(text, FRecipients);
    // The widget sorts its lines, so each carries its index in FRecipientList: recipients added as
    // Zed, Ann show Ann with index 1 above Zed with index 0.
    item->setData(Qt::UserRole, i);
    item->setSizeHint(QSize(0, FRowHeight));
  }
  UpdateOk();
}

// Multiple selection needs at least one recipient. In other modes the button stays enabled, since
// OkClick can take the highlighted entry in single selection.
void TfrmUserLookup::UpdateOk() {
  if (FModes & uslMultipleSelect) FOk->setEnabled(FRecipientList.Count() > 0);
  else FOk->setEnabled(true);
}

void TfrmUserLookup::RemoveContact() {
  QListWidgetItem* item = FRecipients->currentItem();
  if (!item) return;
  // Read before the refill, which deletes the item. The refill also renumbers the stored indexes,
  // which shift once an entry is deleted.
  const int row = FRecipients->row(item);
  FRecipientList.Delete(item->data(Qt::UserRole).toInt());
  FillRecipients();
  // Removing row 1 of three selects the new row 1; removing the last, row 2, leaves two lines and
  // selects row 0.
  if (FRecipients->count() > 0) FRecipients->setCurrentRow(row < FRecipients->count() ? row : 0);
}

void TfrmUserLookup::AddShownContact(int pair) {
  const TUserLookupEntity* e = Selected();
  if (!e || pair < 0 || pair >= 5 || FValues[size_t(pair)]->isHidden()) return;
  AddRecipient(*e, FValues[size_t(pair)]->text());
}

void TfrmUserLookup::ChooseSelected() {
  const TUserLookupEntity* e = Selected();
  if (e) ChooseEntry(*e);
}

// Without contact mode the title itself is stored as the contact. Otherwise the first name in
// FDefContactList with a value wins; a group has only an extension, so only "Business" can supply
// one.
void TfrmUserLookup::ChooseEntry(const TUserLookupEntity& entry) {
  if (!(FModes & uslContacts)) {
    AddRecipient(entry, entry.Title);
    return;
  }
  if (FDefContactList.isEmpty()) {
    ShowInfoDlg(QStringLiteral("This user does not have contact info defined!"));
    return;
  }
  // The first contact name of the list that has a value.
  for (const QString& name : FDefContactList)
    if (const QString v = Prop(entry, GetStdPropNameByDisplay(name)); !v.isEmpty()) {
      AddRecipient(entry, v);
      return;
    }
  // Names only the preferred contact, the first in the list, although none of them had a value.
  ShowInfoDlg(QStringLiteral("This user does not have %1!").arg(FDefContactList.first()));
}

void TfrmUserLookup::AddTypedContact(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return;
  // Data stays null and Id keeps its default, which marks the entry as typed in rather than taken
  // from the book.
  TUserLookupEntity e;
  e.Title = t;
  e.FContact = t;
  // A text that equals a book title exactly, including case, is not added as a typed contact.
  if (FCurrentBook.FindByTitle(t) >= 0) return;
  AddRecipient(e, t);
}

// In single selection, choosing the highlighted entry accepts the dialog through AddRecipient;
// with nothing to choose, it stays open.
void TfrmUserLookup::OkClick() {
  if ((FModes & uslSingleSelect) && FRecipientList.Count() == 0) {
    ChooseSelected();
    return;
  }
  if (FRecipientList.Count() > 0) accept();
}

// Leaves the contact untouched unless something was chosen.
bool SelectContact(QWidget* owner, QString& contact) {
  TfrmUserLookup d(owner);
  d.SetModes(uslSingleSelect | uslContacts);
  if (d.exec() != QDialog::Accepted || d.RecipientList().Count() == 0) return false;
  contact = d.RecipientList()[0].GetContact();
  return true;
}

// Name and contact are emptied even on cancel, while userId is written only on success. An empty
// contact list keeps the dialog's default names.
bool SelectContact(QWidget* owner, TUserLookupFormModesSet modes, const QStringList& defContactList, DB_ID& userId,
                   QString& userName, QString& contact) {
  userName.clear();
  contact.clear();
  TfrmUserLookup d(owner);
  d.SetModes(modes);
  if (!defContactList.isEmpty()) d.SetDefContactList(defContactList);
  if (d.exec() != QDialog::Accepted || d.RecipientList().Count() == 0) return false;
  userName = d.RecipientList()[0].Title;
  userId = d.RecipientList()[0].Id;
  contact = d.RecipientList()[0].GetContact();
  return true;
}
