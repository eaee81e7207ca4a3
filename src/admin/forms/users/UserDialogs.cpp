/*
 * Builds the small dialogs of the users window and the column chooser of the assignment window,
 * laying out their widgets in code. The choices made in the widgets reach the caller as reset
 * flags, a result tag, sort orders written to grid columns, or column records. The custom property
 * dialog edits a cloned record list, and its rows point to records by index through FShown, so
 * checks have to be stored before records move and the list is refilled afterwards. The column
 * chooser steers two list frames, one active at a time, and saves both on OK.
 */
#include "core/ServerRecords.h"
#include "UserDialogs.h"

#include "uilib/queries/QueryExports.h"
#include "common/ColumnOrder.h"
#include "core/CustomProperties.h"
#include "core/Globals.h"
#include "grid/VedavoGrid.h"
#include "qtvcl/DialogRunner.h"
#include "grid/VedavoGridColumns.h"
#include "forms/users/UserFrames.h"
#include "grid/FrameColumns.h"
#include "grid/SmallDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QInputDialog>
#include <QListWidget>
#include <QRadioButton>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QAction>
#include <QHeaderView>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TUserResetForm::TUserResetForm(QWidget* parent) : TVelmDialog(parent) {
  setObjectName(QStringLiteral("UserResetForm"));
  setWindowTitle(QStringLiteral("Reset user"));
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox(QStringLiteral("Select options you want to reset"), this);
  auto* g = new QVBoxLayout(group);
  // Makes one option box, checked from the start, so pressing Reset without touching anything
  // resets all five options.
  auto box = [&](const char* name, const char* caption) {
    auto* c = new QCheckBox(QString::fromLatin1(caption), group);
    c->setObjectName(QString::fromLatin1(name));
    c->setChecked(true);
    g->addWidget(c);
    return c;
  };
  cbCallHandRules = box("cbCallHandRules", "Call &handling rules");
  cbNotifRules = box("cbNotifRules", "&Notification rules");
  cbPassword = box("cbPassword", "&Password");
  cbMailbox = box("cbMailbox", "&Mailbox");
  cbConferences = box("cbConferences", "Con&ferences");
  layout->addWidget(group);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btnReset = new QPushButton(QStringLiteral("&Reset"), this);
  btnReset->setObjectName(QStringLiteral("btnReset"));
  btnReset->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  buttons->addWidget(btnReset);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);
  // The flags are worked out only here, so after Cancel ResetFlags still holds its initial 0.
  // Password and mailbox alone give 1 | 2 = 3, all five give 31, and accepting with no box checked
  // gives 0.
  connect(btnReset, &QPushButton::clicked, this, [this] {
    ResetFlags = (cbPassword->isChecked() ? urfPassword : 0) | (cbMailbox->isChecked() ? urfMailbox : 0) |
                 (cbNotifRules->isChecked() ? urfNotificationRules : 0) |
                 (cbCallHandRules->isChecked() ? urfCallRules : 0) | (cbConferences->isChecked() ? urfConferences : 0);
    accept();
  });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TdlgMassDeleteConfirm::TdlgMassDeleteConfirm(QWidget* parent) : TVelmDialog(parent) {
  setObjectName(QStringLiteral("dlgMassDeleteConfirm"));
  setWindowTitle(QStringLiteral("Dialog"));
  auto* layout = new QVBoxLayout(this);
  FMessage = new QLabel(this);
  FMessage->setObjectName(QStringLiteral("lblMessage"));
  FMessage->setWordWrap(true);
  layout->addWidget(FMessage);
  layout->addWidget(new QLabel(QStringLiteral("Are you sure you want to delete this user?"), this));
  layout->addWidget(new QLabel(QStringLiteral("If you delete the user these messages will be lost."), this));
  auto* buttons = new QHBoxLayout;
  // Makes a button whose positive tag becomes the answer. Tags 1 and 2 end the dialog as Accepted,
  // 3 and 4 as Rejected, so the dialog code alone does not tell one user from all users: the
  // caller has to read ResultTag. A tag of 0 connects no answer.
  auto button = [&](const char* name, const char* caption, int tag) {
    auto* b = new QPushButton(QString::fromLatin1(caption), this);
    b->setObjectName(QString::fromLatin1(name));
    buttons->addWidget(b);
    if (tag > 0)
      connect(b, &QPushButton::clicked, this, [this, tag] {
        FResultTag = tag;
        done(tag == 1 || tag == 2 ? QDialog::Accepted : QDialog::Rejected);
      });
    return b;
  };
  btnDelete = button("btnDelete", "Delete", 1);
  btnDelete->setDefault(true);
  btnDeleteAll = button("btnDeleteAll", "Delete All", 2);
  btnSkip = button("btnSkip", "Skip", 3);
  btnSkipAll = button("btnSkipAll", "Skip All", 4);
  btnHelp = button("btnHelp", "Help", 0);
  layout->addLayout(buttons);
}

TdlgSortColumns::TdlgSortColumns(QWidget* parent) : TVelmDialog(parent) {
  setObjectName(QStringLiteral("dlgSortColumns"));
  setWindowTitle(QStringLiteral("Sort Order"));
  auto* layout = new QVBoxLayout(this);
  const char* const captions[3] = {"&Sort by", "&Then by", "Then &by"};
  const char* const asc[3] = {"&Ascending", "Asc&ending", "Ascend&ing"};
  const char* const desc[3] = {"&Descending", "Desce&nding", "Descendin&g"};
  for (int i = 0; i < 3; ++i) {
    // Each level has its own group box as the parent of its two radio buttons. Qt makes radio
    // buttons with the same parent exclude each other, so the three directions stay independent.
    auto* group = new QGroupBox(QString::fromLatin1(captions[i]), this);
    group->setObjectName(QStringLiteral("pnlSort%1").arg(i));
    auto* g = new QHBoxLayout(group);
    cbColumn[i] = new QComboBox(group);
    cbColumn[i]->setObjectName(QStringLiteral("cbColumn%1").arg(i));
    cbColumn[i]->setMinimumWidth(160);
    rbAscending[i] = new QRadioButton(QString::fromLatin1(asc[i]), group);
    rbAscending[i]->setObjectName(QStringLiteral("rbAscending%1").arg(i));
    rbAscending[i]->setChecked(true);
    rbDescending[i] = new QRadioButton(QString::fromLatin1(desc[i]), group);
    rbDescending[i]->setObjectName(QStringLiteral("rbDescending%1").arg(i));
    g->addWidget(cbColumn[i], 1);
    auto* dir = new QVBoxLayout;
    dir->addWidget(rbAscending[i]);
    dir->addWidget(rbDescending[i]);
    g->addLayout(dir);
    layout->addWidget(group);
  }
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Call this before InitSortPanel, because it drops the choice in each panel.
void TdlgSortColumns::FillCombos(const QStringList& choices) {
  for (QComboBox* c : cbColumn) {
    c->clear();
    c->addItems(choices);
    // Adding items to an empty combo box makes the first one current, so the choice is cleared
    // explicitly.
    c->setCurrentIndex(-1);
  }
}

// Presets one level. Panels outside 0 to 2 are ignored, and any non-zero descending value means
// descending. Checking one radio button unchecks its partner in the same group.
void TdlgSortColumns::InitSortPanel(int panel, int descending, int choice) {
  if (panel < 0 || panel > 2) return;
  cbColumn[panel]->setCurrentIndex(choice);
  (descending ? rbDescending[panel] : rbAscending[panel])->setChecked(true);
}

// Numbers the chosen columns in panel order, starting again from 0 at each call. A skipped panel
// leaves no gap: with choices 3, 0 and 2, visible column 3 gets order 0 and visible column 2 gets
// order 1. Columns that are not chosen are not touched here.
void TdlgSortColumns::GetSortedColumns(VelmGrid::TVedavoGrid* grid) {
  FSortOrder = 0;
  for (int i = 0; i < 3; ++i) {
    const int choice = cbColumn[i]->currentIndex();
    // Index -1 is no choice and 0 is the empty first entry, so neither names a column.
    if (choice <= 0) continue;
    // Choice k is the k-th visible column after the status column.
    VelmGrid::TVedavoGridColumn* c = grid->Columns()->GetVisibleColumn(choice);
    if (!c) continue;
    c->SortOrder = FSortOrder++;
    c->SortDescending = !rbAscending[i]->isChecked();
  }
}

void TdlgMassDeleteConfirm::keyPressEvent(QKeyEvent* e) {
  // QDialog would reject on Esc without setting a tag. Clicking Skip instead makes Esc give tag 3,
  // the same answer as the button.
  if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
    btnSkip->click();
    return;
  }
  TVelmDialog::keyPressEvent(e);
}

TdlgCustomProps::TdlgCustomProps(QWidget* parent)
    : TVelmDialog(parent), FColumns(std::make_unique<TUserColumnOrderList>()) {
  setObjectName(QStringLiteral("dlgCustomProps"));
  setWindowTitle(QStringLiteral("Columns"));
  auto* layout = new QHBoxLayout(this);
  auto* listSide = new QVBoxLayout;
  listSide->setSpacing(0);
  hdColumns = new QHeaderView(Qt::Horizontal, this);
  hdColumns->setObjectName(QStringLiteral("hdColumns"));
  // The header stands alone without a table, so it needs a model of its own: no rows, just two
  // columns for the check and name sections.
  auto* sections = new QStandardItemModel(0, 2, hdColumns);
  sections->setHorizontalHeaderLabels({QString(), QStringLiteral("Name")});
  hdColumns->setModel(sections);
  // A header view on its own does not react to clicks by default, and sectionClicked would not be
  // emitted without this.
  hdColumns->setSectionsClickable(true);
  hdColumns->setHighlightSections(false);
  // The resize modes are set per section, so the model has to be in place first for the sections
  // to exist.
  hdColumns->setSectionResizeMode(hsCheck, QHeaderView::Fixed);
  hdColumns->setSectionResizeMode(hsName, QHeaderView::Stretch);
  hdColumns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  hdColumns->resizeSection(hsCheck, 24);
  hdColumns->setFixedHeight(hdColumns->fontMetrics().height() + 8);
  connect(hdColumns, &QHeaderView::sectionClicked, this, &TdlgCustomProps::HeaderClick);
  listSide->addWidget(hdColumns);
  lbColumns = new QListWidget(this);
  lbColumns->setObjectName(QStringLiteral("lbColumns"));
  listSide->addWidget(lbColumns, 1);
  layout->addLayout(listSide, 1);
  auto* buttons = new QVBoxLayout;
  auto button = [&](const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromLatin1(caption), this);
    b->setObjectName(QString::fromLatin1(name));
    buttons->addWidget(b);
    return b;
  };
  btnNew = button("btnNew", "&New");
  btnRename = button("btnRename", "&Rename");
  btnDelete = button("btnDelete", "&Delete");
  btnUp = button("btnUp", "&Up");
  btnDown = button("btnDown", "&Down");
  buttons->addStretch(1);
  btnOK = button("btnOK", "OK");
  btnOK->setDefault(true);
  btnCancel = button("btnCancel", "Cancel");
  layout->addLayout(buttons);
  // Which buttons apply depends on the selected record and its position, so they are worked out
  // again at each change of row.
  connect(lbColumns, &QListWidget::currentRowChanged, this, [this] { EnableButtons(); });
  connect(btnNew, &QPushButton::clicked, this, [this] {
    VelmGrid::TdlgTextNameEdit ask(this);
    ask.setWindowTitle(QStringLiteral("Property Name"));
    ask.edTextName()->setMaxLength(TVelmCustomProperty::kMaxNameLength);
    // A blank name is dropped without a message. The trimmed text serves only for this test;
    // AddProperty gets the name as typed.
    if (qtvcl::DialogRunner::ExecModal(&ask) == QDialog::Accepted && !ask.edTextName()->text().trimmed().isEmpty())
      AddProperty(ask.edTextName()->text());
  });
  // The pop-up menu offers the buttons' commands; a right click first selects the item under it.
  for (QPushButton* b : {btnNew, btnRename, btnDelete, btnUp, btnDown}) {
    auto* a = new QAction(b->text(), lbColumns);
    // The action takes the button's name with "btn" replaced by "a", so btnNew gives aNew.
    a->setObjectName(QStringLiteral("a") + b->objectName().mid(3));
    a->setEnabled(b->isEnabled());
    // The action clicks the button instead of calling the operation, so both run the same handler,
    // and a disabled button ignores the click.
    connect(a, &QAction::triggered, b, &QPushButton::click);
    FMenuActions.push_back({a, b});
    lbColumns->addAction(a);
  }
  lbColumns->setContextMenuPolicy(Qt::ActionsContextMenu);
  FColumnsViewport = lbColumns->viewport();
  // Mouse presses in an item view arrive at its viewport, not at the list widget, so the filter
  // goes there.
  FColumnsViewport->installEventFilter(this);
  connect(btnRename, &QPushButton::clicked, this, [this] {
    QListWidgetItem* item = lbColumns->currentItem();
    // This only opens the in-place editor. The new text comes back through itemChanged below.
    if (item) lbColumns->editItem(item);
  });
  connect(lbColumns, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    const int rec = RecordOfRow(lbColumns->row(item));
    // itemChanged also fires when a check mark changes. Comparing the text with the record's name
    // lets only real renames through.
    if (rec >= 0 && item->text() != FColumns->ColumnRecs(rec)->Name) {
      const QString wanted = item->text();
      // The old name is put back first, so a refused rename leaves the list showing what the
      // record holds. Signals are blocked because setText would otherwise enter this handler
      // again.
      QSignalBlocker block(lbColumns);
      item->setText(FColumns->ColumnRecs(rec)->Name);
      // A successful rename refills the list and destroys its items, so item must not be used
      // after this call.
      RenameCurrent(wanted);
    }
  });
  connect(btnDelete, &QPushButton::clicked, this, [this] { DeleteCurrent(); });
  connect(btnUp, &QPushButton::clicked, this, [this] { MoveCurrent(-1); });
  connect(btnDown, &QPushButton::clicked, this, [this] { MoveCurrent(1); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnOK, &QPushButton::clicked, this, [this] {
    bool any = false;
    // Only the listed rows count here. A visible record that Fill left out does not satisfy the
    // check.
    for (int i = 0; i < lbColumns->count() && !any; ++i) any = lbColumns->item(i)->checkState() == Qt::Checked;
    if (!any) {
      ShowError(QStringLiteral("You cannot hide all columns. At least one column must be visible in the User List."));
      return;
    }
    // Row i belongs to record FShown[i], not to record i. Records without a row keep their
    // visibility as it was.
    for (int i = 0; i < lbColumns->count(); ++i)
      FColumns->ColumnRecs(FShown[size_t(i)])->SetVisible(lbColumns->item(i)->checkState() == Qt::Checked);
    accept();
  });
}

// Defined here because the header only declares TUserColumnOrderList, and unique_ptr needs the
// complete type to delete it.
TdlgCustomProps::~TdlgCustomProps() = default;

void TdlgCustomProps::InitPropDialog(const TUserColumnOrderList& columns, TVelmCustomProperties* properties,
                                     bool groupMember) {
  // Working on a clone means that Cancel leaves the caller's list as it was. After OK the caller
  // takes the result from ColumnOrderList.
  columns.Clone(FColumns.get());
  // The pointer is only borrowed, so the properties have to live as long as AddProperty may be
  // called. It may be null.
  FProperties = properties;
  FGroupMember = groupMember;
  Fill(0);
}

// Translates a list row into a record index, which differ as soon as a record is left out. With
// record 1 hidden, FShown is {0, 2, 3} and row 1 gives record 2. A row out of range, such as the
// -1 of a list without a current row, gives -1.
int TdlgCustomProps::RecordOfRow(int row) const {
  return row >= 0 && row < int(FShown.size()) ? FShown[size_t(row)] : -1;
}

void TdlgCustomProps::TakeChecks() {
  // The list's rows name records by position: they go before the records move.
  for (int i = 0; i < lbColumns->count() && i < int(FShown.size()); ++i)
    FColumns->ColumnRecs(FShown[size_t(i)])->SetVisible(lbColumns->item(i)->checkState() == Qt::Checked);
  // After this the list and FShown are both empty, so the storing loop at the start of the next
  // Fill has nothing to write. Old rows would otherwise put their checks into records that have
  // moved meanwhile.
  QSignalBlocker block(lbColumns);
  lbColumns->clear();
  FShown.clear();
}

void TdlgCustomProps::Fill(int select) {
  // Checks made so far go into the records before the list is drawn anew.
  for (int i = 0; i < lbColumns->count() && i < int(FShown.size()); ++i)
    FColumns->ColumnRecs(FShown[size_t(i)])->SetVisible(lbColumns->item(i)->checkState() == Qt::Checked);
  // Clearing and adding rows would send signals while the rows and FShown do not match yet.
  QSignalBlocker block(lbColumns);
  lbColumns->clear();
  FShown.clear();
  for (int i = 0; i < FColumns->Count(); ++i) {
    TUserColRec* r = FColumns->ColumnRecs(i);
    if (r->Deleted) continue;
    // For a user list outside a group these two columns get no row, but their records stay, so
    // their place and visibility survive the edit.
    if (!FGroupMember && (r->Name == QLatin1String("Home Velm") || r->Name == QLatin1String("Current Velm"))) continue;
    // DID columns the dial plan does not use keep their settings out of sight.
    if (r->RecType == TUserColRecType::ucrtManProp &&
        ((r->Name == QLatin1String("Voice DID") && !UsersDialPlanUsesDIDs(true)) ||
         (r->Name == QLatin1String("Fax DID") && !UsersDialPlanUsesDIDs(false))))
      continue;
    auto* item = new QListWidgetItem(r->Name, lbColumns);
    // Only custom properties can be edited in place, in line with RenameCurrent, which refuses
    // other record types.
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable |
                   (r->RecType == TUserColRecType::ucrtCustProp ? Qt::ItemIsEditable : Qt::NoItemFlags));
    item->setCheckState(r->Visible() ? Qt::Checked : Qt::Unchecked);
    item->setForeground(r->RecType == TUserColRecType::ucrtManProp ? QColor(Qt::blue) : QColor(Qt::black));
    FShown.push_back(i);
  }
  // The wanted row is cut back to the last one: asking for row 5 of 5 rows selects row 4, and an
  // empty list gives -1.
  lbColumns->setCurrentRow(std::min(select, lbColumns->count() - 1));
  // The blocker holds back currentRowChanged, so the buttons have to be updated by hand.
  EnableButtons();
}

void TdlgCustomProps::EnableButtons() {
  const int rec = RecordOfRow(lbColumns->currentRow());
  // Without a current row rec is -1, which makes custom false and keeps Delete and Rename off.
  const bool custom = rec >= 0 && FColumns->ColumnRecs(rec)->RecType == TUserColRecType::ucrtCustProp;
  const bool edit = HasEditRight(2);
  btnNew->setEnabled(edit);
  btnDelete->setEnabled(custom && edit);
  btnRename->setEnabled(custom && edit);
  // Moving depends only on the position and not on the edit right. On the last of three rows Up is
  // enabled and Down is not.
  btnUp->setEnabled(lbColumns->currentRow() > 0);
  btnDown->setEnabled(lbColumns->currentRow() >= 0 && lbColumns->currentRow() < lbColumns->count() - 1);
  // The menu copies the buttons' state, so this has to come after all of them are set.
  for (const auto& [action, button] : FMenuActions) action->setEnabled(button->isEnabled());
}

bool TdlgCustomProps::eventFilter(QObject* watched, QEvent* e) {
  if (watched == FColumnsViewport && e->type() == QEvent::MouseButtonPress) {
    const auto* m = static_cast<QMouseEvent*>(e);
    if (m->button() == Qt::RightButton)
      if (QListWidgetItem* item = lbColumns->itemAt(m->position().toPoint())) lbColumns->setCurrentItem(item);
  }
  // The press is passed on, so the list still handles it in the usual way.
  return TVelmDialog::eventFilter(watched, e);
}

// The comparison is exact, including case. Records hidden by Fill still count, while deleted ones
// do not, so a deleted property's name can be used again. Pass -1 to compare with each record, or
// a record's index to leave out that one.
bool TdlgCustomProps::NameTaken(const QString& name, int exceptRecord) const {
  for (int i = 0; i < FColumns->Count(); ++i)
    if (i != exceptRecord && !FColumns->ColumnRecs(i)->Deleted && FColumns->ColumnRecs(i)->Name == name) return true;
  return false;
}

bool TdlgCustomProps::AddProperty(const QString& name) {
  // The name is cut before the duplicate check, so two long names that differ only beyond the
  // limit count as the same.
  const QString cut = name.left(TVelmCustomProperty::kMaxNameLength);
  if (NameTaken(cut, -1)) {
    ShowError(QStringLiteral("Duplicate Property Name : \"%1\"").arg(cut));
    return false;
  }
  // The property does not exist yet, so the record gets a fake id from the property list, or
  // NullDB_ID when no list was given.
  const int i = FColumns->AddColumn(cut, true, FProperties ? FProperties->GetUniqFakeId() : NullDB_ID);
  FColumns->ColumnRecs(i)->RecType = TUserColRecType::ucrtCustProp;
  FColumns->ColumnRecs(i)->Added = true;
  // The count is still the old one here and so names the last row after the refill: with 5 rows it
  // asks for row 5, the sixth.
  Fill(lbColumns->count());
  return true;
}

// Works on the current row, whichever item the name came from. Returns true when the record ends
// up with the name, also when nothing changed. Only a duplicate shows an error; a blank name or a
// record that is not a custom property just gives false.
bool TdlgCustomProps::RenameCurrent(const QString& name) {
  const int rec = RecordOfRow(lbColumns->currentRow());
  if (rec < 0 || FColumns->ColumnRecs(rec)->RecType != TUserColRecType::ucrtCustProp) return false;
  const QString cut = name.left(TVelmCustomProperty::kMaxNameLength);
  TUserColRec* r = FColumns->ColumnRecs(rec);
  if (cut == r->Name) return true;
  if (cut.trimmed().isEmpty()) return false;  // a blank name leaves the old one
  if (NameTaken(cut, rec)) {
    ShowError(QStringLiteral("Duplicate Property Name : \"%1\"").arg(cut));
    return false;
  }
  // Only the first rename stores the old name. After A to B to C, OldName is still A, so the
  // caller can find the property under the name it had before the dialog.
  if (r->OldName.isEmpty()) r->OldName = r->Name;
  r->Name = cut;
  Fill(lbColumns->currentRow());
  return true;
}

bool TdlgCustomProps::DeleteCurrent() {
  const int row = lbColumns->currentRow();
  const int rec = RecordOfRow(row);
  if (rec < 0 || FColumns->ColumnRecs(rec)->RecType != TUserColRecType::ucrtCustProp) return false;
  // Forget the row's check before the records change under the list.
  delete lbColumns->takeItem(row);
  // The row and its FShown entry have to go together, because Fill first writes the remaining
  // checks back by row. With FShown {0, 2, 3}, deleting row 1 leaves {0, 3}, and the last row
  // still belongs to record 3.
  FShown.erase(FShown.begin() + row);
  // Marked, not removed: the caller deletes the property of a record that was not added here
  // and drops every marked record.
  FColumns->ColumnRecs(rec)->Deleted = true;
  // A deleted record stays in the list (hidden) until the caller processes it.
  Fill(row);
  return true;
}

// Swaps the current row with its neighbour, -1 for up and 1 for down. Moves past either end do
// nothing.
void TdlgCustomProps::MoveCurrent(int delta) {
  const int row = lbColumns->currentRow();
  const int other = row + delta;
  if (row < 0 || other < 0 || other >= lbColumns->count()) return;
  // Both indices are read before TakeChecks, which empties FShown.
  const int a = FShown[size_t(row)], b = FShown[size_t(other)];
  TakeChecks();
  FColumns->Move(a, b);
  // Records without a row may lie between the two, and the second move keeps them in place. With
  // records A, B, X, C and X hidden, moving B down has a = 1 and b = 3: the first move gives A, X,
  // C, B, and moving 2 to 1 gives A, C, X, B. For direct neighbours the first move is already the
  // whole swap.
  if (std::abs(a - b) > 1) FColumns->Move(b + (a < b ? -1 : 1), a);
  Fill(other);
}

namespace custom_props_dialog {
// The name section sorts ascending at its first click in the program's run, then alternates.
bool NextNameSortDescending = false;
}  // namespace custom_props_dialog

void TdlgCustomProps::HeaderClick(int section) {
  if (section == hsCheck) {
    bool check = !FLastActWasCheck;
    // The first click looks at the list: if each item is checked it clears them, otherwise it
    // checks them. Later clicks just reverse the previous one, whatever was changed by hand in
    // between. With two of three checked, the first click checks all three and the second clears
    // them.
    if (!FChecksClicked) {
      bool all = lbColumns->count() > 0;
      for (int i = 0; i < lbColumns->count() && all; ++i) all = lbColumns->item(i)->checkState() == Qt::Checked;
      check = !all;
    }
    FChecksClicked = true;
    FLastActWasCheck = check;
    // This changes only the items. The records take over the checks at OK or before the next
    // refill.
    for (int i = 0; i < lbColumns->count(); ++i) lbColumns->item(i)->setCheckState(check ? Qt::Checked : Qt::Unchecked);
    return;
  }
  if (section == hsName) SortByName();
}

void TdlgCustomProps::SortByName() {
  const int rec = RecordOfRow(lbColumns->currentRow());
  // The record is remembered by pointer, since its index changes while the records are sorted.
  const TUserColRec* current = rec >= 0 ? FColumns->ColumnRecs(rec) : nullptr;
  TakeChecks();
  const bool descending = custom_props_dialog::NextNameSortDescending;
  // The direction is kept outside the dialog object, so a dialog opened later carries on the
  // alternation.
  custom_props_dialog::NextNameSortDescending = !descending;
  // A stable insertion sort through Move, so that equal names keep their order.
  for (int i = 1; i < FColumns->Count(); ++i) {
    const QString& name = FColumns->ColumnRecs(i)->Name;
    int to = i;
    while (to > 0) {
      const int c = QString::compare(name, FColumns->ColumnRecs(to - 1)->Name, Qt::CaseInsensitive);
      // Stopping at equality is what keeps equal names in order, in both directions.
      if (descending ? c <= 0 : c >= 0) break;
      --to;
    }
    FColumns->Move(i, to);
  }
  // The refill selects the first row; the loop below then returns to the record that was current,
  // wherever it went.
  Fill(0);
  for (int row = 0; current && row < int(FShown.size()); ++row)
    if (FColumns->ColumnRecs(FShown[size_t(row)]) == current) lbColumns->setCurrentRow(row);
}

void TdlgMassDeleteConfirm::SetMessageText(const QString& text) { FMessage->setText(text); }

// Takes plain integers so that the template in the header can serve any id type with boxID and
// dbID without needing the server's record types there.
int UserGetNumberOfUnreadMessagesOf(int boxId, int dbId) {
  // The owner starts zeroed, and its type tells the library that the User part is the one filled
  // in.
  TOwnerID owner{};
  owner._Type = OT_USER;
  owner.User._ID.boxID = xrpc_uint32_t(boxId);
  owner.User._ID.dbID = dbId;
  return VM_GetNumberOfUnreadMessages(&owner);
}

// ---- the user and device column chooser --------------------------------------------------------

TfrmUsersDevicesCols::TfrmUsersDevicesCols(QWidget* parent) : TVelmDialog(parent) {
  setObjectName(QStringLiteral("frmUsersDevicesCols"));
  setWindowTitle(QStringLiteral("Columns"));
  auto* outer = new QVBoxLayout(this);
  auto* lists = new QHBoxLayout;
  auto frame = [&](const char* caption, const char* name) {
    auto* box = new QGroupBox(QString::fromLatin1(caption), this);
    auto* l = new QVBoxLayout(box);
    auto* f = new TFrameColumns(box);
    f->setObjectName(QString::fromLatin1(name));
    f->lbColumns->setObjectName(QStringLiteral("lbColumns"));
    l->addWidget(f);
    lists->addWidget(box);
    // Both the list and its viewport are watched, because focus events go to the list and mouse
    // presses to the viewport.
    f->lbColumns->installEventFilter(this);
    f->lbColumns->viewport()->installEventFilter(this);
    return f;
  };
  FrameUsers = frame("Users", "FrameUsers");
  FrameDevices = frame("Devices", "FrameDevices");
  outer->addLayout(lists, 1);
  auto* buttons = new QHBoxLayout;
  btnUp = new QPushButton(QStringLiteral("&Up"), this);
  btnUp->setObjectName(QStringLiteral("btnUp"));
  btnDown = new QPushButton(QStringLiteral("&Down"), this);
  btnDown->setObjectName(QStringLiteral("btnDown"));
  buttons->addWidget(btnUp);
  buttons->addWidget(btnDown);
  buttons->addStretch(1);
  btOk = new QPushButton(QStringLiteral("OK"), this);
  btOk->setObjectName(QStringLiteral("btOk"));
  btOk->setDefault(true);
  btCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btCancel->setObjectName(QStringLiteral("btCancel"));
  buttons->addWidget(btOk);
  buttons->addWidget(btCancel);
  outer->addLayout(buttons);
  connect(btnUp, &QPushButton::clicked, this, [this] {
    // The shared buttons trigger the active frame's own actions, so moving stays the frame's work.
    // Without an active frame the click moves nothing.
    if (FActive) FActive->aMoveUp->trigger();
    UpdateButtons();
  });
  connect(btnDown, &QPushButton::clicked, this, [this] {
    if (FActive) FActive->aMoveDown->trigger();
    UpdateButtons();
  });
  for (TFrameColumns* f : {FrameUsers, FrameDevices})
    connect(f->lbColumns, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
  connect(btOk, &QPushButton::clicked, this, [this] {
    // Both frames are saved, not just the active one, since either may have been changed before
    // the other was entered.
    FrameUsers->SaveFrame();
    FrameDevices->SaveFrame();
    accept();
  });
  connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
  resize(460, 360);
}

bool TfrmUsersDevicesCols::Execute(TColList& users, TColList& devices) {
  // The lists are filled before EnterList runs, because it selects a row in the frame it enters.
  FrameUsers->SetColList(&users);
  FrameDevices->SetColList(&devices);
  // Clearing the active frame and the remembered rows makes a repeated run start afresh. Otherwise
  // EnterList would return at once if the same frame had been active last time.
  FActive = nullptr;
  FRemembered[0] = FRemembered[1] = -1;
  EnterList(users.Count() > 0 ? FrameUsers : FrameDevices);
  (users.Count() > 0 ? FrameUsers : FrameDevices)->lbColumns->setFocus();
  return qtvcl::DialogRunner::ExecModal(this) == QDialog::Accepted;
}

void TfrmUsersDevicesCols::EnterList(TFrameColumns* frame) {
  // One click can cause both a focus and a mouse event, so this may be called twice for the same
  // frame. A second pass would read the -1 of the cleared list and overwrite the row remembered
  // for it.
  if (frame == FActive) return;
  TFrameColumns* other = frame == FrameUsers ? FrameDevices : FrameUsers;
  // The list left keeps its selection in mind and shows none; the list entered gets its own back.
  FRemembered[other == FrameUsers ? 0 : 1] = other->lbColumns->currentRow();
  {
    // Blocked because the row change would call UpdateButtons while FActive still names the list
    // being left.
    const QSignalBlocker block(other->lbColumns);
    other->lbColumns->setCurrentRow(-1);
    other->lbColumns->clearSelection();
  }
  FActive = frame;
  const int keep = FRemembered[frame == FrameUsers ? 0 : 1];
  // The first visit selects row 0. Leaving the users at row 3 for the devices and coming back
  // selects row 3 again.
  if (frame->lbColumns->count() > 0) frame->lbColumns->setCurrentRow(keep >= 0 ? keep : 0);
  UpdateButtons();
}

void TfrmUsersDevicesCols::UpdateButtons() {
  // The frame refreshes its actions first, as the two buttons just copy their state.
  if (FActive) FActive->UpdateButtons();
  btnUp->setEnabled(FActive && FActive->aMoveUp->isEnabled());
  btnDown->setEnabled(FActive && FActive->aMoveDown->isEnabled());
}

bool TfrmUsersDevicesCols::eventFilter(QObject* watched, QEvent* e) {
  for (TFrameColumns* f : {FrameUsers, FrameDevices}) {
    if (watched != f->lbColumns && watched != f->lbColumns->viewport()) continue;
    if (e->type() == QEvent::FocusIn) EnterList(f);
    if (e->type() == QEvent::MouseButtonPress) {
      // Entering comes before the right-click selection, because it restores the remembered row.
      // In the other order that row would replace the one under the pointer.
      EnterList(f);
      // The right button selects the item under the pointer before the menu opens.
      const auto* m = static_cast<QMouseEvent*>(e);
      if (m->button() == Qt::RightButton)
        if (QListWidgetItem* item = f->lbColumns->itemAt(m->position().toPoint())) f->lbColumns->setCurrentItem(item);
    }
  }
  return TVelmDialog::eventFilter(watched, e);
}
