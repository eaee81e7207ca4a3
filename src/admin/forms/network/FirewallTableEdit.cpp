/*
 * Builds three modal dialogs for firewall tables: one edits a table's rules, one picks a table and
 * outbound interface pair, and one assigns DNAT, SNAT and filter tables to an interface and opens
 * the second for each filter row. The caller fills a dialog's record first; the first showEvent
 * loads it into the widgets, and FLoaded keeps later shows from loading it again. Commands change
 * the dialog's record and then redraw the list or grid from it, so the record leads and the
 * widgets follow. The caller learns of acceptance through mrOk.
 */
#include "forms/network/FirewallTableEdit.h"

#include "core/InternMessages.h"
#include "forms/network/FirewallRuleEditor.h"
#include "qtvcl/MessageBus.h"

#include <QAction>
#include <QComboBox>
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
#include <QTableWidget>
#include <QVBoxLayout>

namespace fwtableedit {

// One picture per rule action: accept, drop, reject, map, masquerade.
QIcon ActionIcon(int action) {
  static const QColor kColours[] = {QColor(0x2e, 0x9e, 0x3a), QColor(0xc8, 0x28, 0x28), QColor(0xd0, 0x80, 0x10),
                                    QColor(0x25, 0x6a, 0xc8), QColor(0x7a, 0x4a, 0xb8)};
  QPixmap p(16, 16);
  // A new QPixmap has undefined contents, so without this fill the corners outside the rounded
  // square could show garbage.
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(Qt::NoPen);
  // The action is the index into kColours, so 0 gives the first colour and 4 the last; -1, 5 or
  // any other value draws a grey square instead of reading outside the array.
  g.setBrush(action >= 0 && action < 5 ? kColours[action] : QColor(Qt::gray));
  g.drawRoundedRect(1, 1, 14, 14, 3, 3);
  return QIcon(p);
}

// The parent owns the button, so callers need not delete it. Text and name are read as Latin-1,
// which means other encodings such as UTF-8 would show wrongly beyond ASCII.
QPushButton* Button(QWidget* parent, const char* text, const char* name) {
  auto* b = new QPushButton(QLatin1String(text), parent);
  b->setObjectName(QLatin1String(name));
  return b;
}

// "&Add" (Insert), "&Edit" (Enter) and "&Delete" (Del) of a list: keys while the list has the
// focus, and its pop-up.
void AddListCommands(QAbstractItemView* list, QWidget* owner, QAction*& add, QAction*& edit, QAction*& del) {
  // The three pointers are references, so the caller's members are set here and must not be used
  // earlier. The actions and the menu belong to the owner dialog and go away with it.
  add = new QAction(QStringLiteral("&Add"), owner);
  add->setShortcut(QKeySequence(Qt::Key_Insert));
  edit = new QAction(QStringLiteral("&Edit"), owner);
  edit->setShortcut(QKeySequence(Qt::Key_Return));
  del = new QAction(QStringLiteral("&Delete"), owner);
  del->setShortcut(QKeySequence(Qt::Key_Delete));
  for (QAction* a : {add, edit, del}) {
    // The default context covers the whole window; this one keeps Return or Delete pressed in
    // another control of the dialog from acting on the list.
    a->setShortcutContext(Qt::WidgetShortcut);
    list->addAction(a);
  }
  auto* menu = new QMenu(owner);
  menu->addActions({add, edit, del});
  list->setContextMenuPolicy(Qt::CustomContextMenu);
  // The list is a scroll area, so the point arrives in the coordinates of its viewport and has to
  // be mapped from there, not from the list. popup() returns at once; the chosen action runs
  // through its own triggered signal.
  QObject::connect(list, &QWidget::customContextMenuRequested, owner,
                   [list, menu](const QPoint& p) { menu->popup(list->viewport()->mapToGlobal(p)); });
}

// QChar::isLetter would also accept letters such as é; table names allow just A-Z and a-z, so the
// ranges are spelled out.
bool IsAsciiLetter(QChar c) { return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')); }

}  // namespace fwtableedit

// ---- Table Editor ----

TfrmFirewallTableEdit::TfrmFirewallTableEdit(QWidget* parent) : TVelmDialog(parent) {
  using namespace fwtableedit;
  setObjectName(QStringLiteral("frmFirewallTableEdit"));
  setWindowTitle(QStringLiteral("Table Editor"));
  setMinimumSize(530, 370);
  // Both tables are members of this dialog: FTableRecord is the copy being edited, FOrgTable holds
  // the system's rules and their counters. The pointer stays valid as long as the dialog does.
  FTableRecord.OrgTable = &FOrgTable;
  auto* v = new QVBoxLayout(this);
  auto* f = new QFormLayout;
  edName = new QLineEdit(this);
  edName->setObjectName(QStringLiteral("edName"));
  // The length limit is kept here by the input field; CheckTable does not test it again.
  edName->setMaxLength(29);
  f->addRow(QStringLiteral("Name"), edName);
  v->addLayout(f);
  auto* rules = new QGroupBox(QStringLiteral("Table Rules"), this);
  auto* rh = new QHBoxLayout(rules);
  lbRuleList = new QListWidget(rules);
  lbRuleList->setObjectName(QStringLiteral("lbRuleList"));
  // Wrapping, no eliding and Adjust work together: a long rule description breaks over several
  // lines, is not cut with dots, and is laid out afresh when the dialog is resized.
  lbRuleList->setWordWrap(true);
  lbRuleList->setTextElideMode(Qt::ElideNone);
  lbRuleList->setResizeMode(QListView::Adjust);
  rh->addWidget(lbRuleList, 1);
  auto* buttons = new QVBoxLayout;
  btAdd = Button(rules, "&Add", "btAdd");
  btEdit = Button(rules, "&Edit", "btEdit");
  btDelete = Button(rules, "&Delete", "btDelete");
  btUp = Button(rules, "&Up", "btUp");
  btDown = Button(rules, "&Down", "btDown");
  for (QPushButton* b : {btAdd, btEdit, btDelete, btUp, btDown}) buttons->addWidget(b);
  buttons->addStretch();
  rh->addLayout(buttons);
  v->addWidget(rules, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  btHelp = Button(this, "Help", "btHelp");
  btOK = Button(this, "OK", "btOK");
  btOK->setDefault(true);
  btCancel = Button(this, "Cancel", "btCancel");
  for (QPushButton* b : {btHelp, btOK, btCancel}) bottom->addWidget(b);
  v->addLayout(bottom);

  // This has to come before the connects below, which use the actions it creates.
  AddListCommands(lbRuleList, this, aAdd, aEdit, aDelete);
  aMoveUp = new QAction(QStringLiteral("&Up"), this);
  aMoveDown = new QAction(QStringLiteral("&Down"), this);
  connect(aAdd, &QAction::triggered, this, [this] { aAddExecute(); });
  connect(aEdit, &QAction::triggered, this, [this] { aEditExecute(); });
  connect(aDelete, &QAction::triggered, this, [this] { aDeleteExecute(); });
  connect(aMoveUp, &QAction::triggered, this, [this] { aMoveUpExecute(); });
  connect(aMoveDown, &QAction::triggered, this, [this] { aMoveDownExecute(); });
  // Buttons, keys and pop-up all go through the same actions. A disabled action ignores trigger(),
  // so the states set in UpdateButtons hold for each of these ways in.
  connect(btAdd, &QPushButton::clicked, aAdd, &QAction::trigger);
  connect(btEdit, &QPushButton::clicked, aEdit, &QAction::trigger);
  connect(btDelete, &QPushButton::clicked, aDelete, &QAction::trigger);
  connect(btUp, &QPushButton::clicked, aMoveUp, &QAction::trigger);
  connect(btDown, &QPushButton::clicked, aMoveDown, &QAction::trigger);
  connect(lbRuleList, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
  // Going through the action rather than calling aEditExecute makes a double click obey the
  // enabled state too.
  connect(lbRuleList, &QListWidget::itemDoubleClicked, this, [this] { aEdit->trigger(); });
  connect(btOK, &QPushButton::clicked, this, [this] { btOKClick(); });
  // Calls the override below, which may ask before dropping changes. Qt sends Esc and the window's
  // close button to reject() as well, so they get the same question.
  connect(btCancel, &QPushButton::clicked, this, [this] { reject(); });
}

// Links the edited rules to the system's counters; FTableRecord must be filled before. Old indexes
// are cleared first because they point into the rule list that is about to be replaced. The links
// come last, since they are found by comparing each rule with the freshly read ones. Without
// FAllTables the system list stays empty and no rule gets a link.
void TfrmFirewallTableEdit::PrepareForStats() {
  FTableRecord.Rules().ClearStatIndexes();
  FOrgTable.TableType = FTableRecord.TableType;
  FOrgTable.Name = FTableRecord.Name;
  FOrgTable.Rules().Clear();
  if (FAllTables) FAllTables->Velm_GetRules(FOrgTable);
  FOrgTable.RefreshStats();
  FTableRecord.AssignStatIndexes(FOrgTable);
}

void TfrmFirewallTableEdit::DispatchTimer() {
  // A table the system does not hold yet has no counters to follow.
  if (FOrgTable.Name.isEmpty() || FOrgTable.Rules().Count() == 0) return;
  FOrgTable.RefreshStats();
  // The texts change in place: the list keeps its selection and where it is scrolled to.
  if (lbRuleList->count() != FTableRecord.Rules().Count()) {
    // Row i of the list must stand for rule i; when the counts differ that no longer holds, so the
    // list is rebuilt instead of patched.
    UpdateControls();
    return;
  }
  for (int i = 0; i < lbRuleList->count(); ++i) {
    QListWidgetItem* it = lbRuleList->item(i);
    const QString text = ItemText(i);
    if (it->text() != text) it->setText(text);
  }
  lbRuleList->viewport()->update();
}

bool TfrmFirewallTableEdit::event(QEvent* e) {
  // Every bus message is consumed here, whatever its number, but only the monitor timer causes
  // work. Other events must reach the base class or the dialog would stop painting and taking
  // input.
  if (e->type() == qtvcl::BusMessageEvent::EventType()) {
    if (static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg == VELM_MONITOR_TIMER) DispatchTimer();
    return true;
  }
  return TVelmDialog::event(e);
}

void TfrmFirewallTableEdit::LoadTable() {
  FLoaded = true;
  edName->setText(FTableRecord.Name);
  UpdateControls();
  // An empty table leaves the focus where it is.
  if (FTableRecord.Rules().Count() > 0) {
    lbRuleList->setCurrentRow(0);
    lbRuleList->setFocus();
  }
  UpdateButtons();
}

void TfrmFirewallTableEdit::showEvent(QShowEvent* e) {
  if (!FLoaded) LoadTable();
  TVelmDialog::showEvent(e);
}

// Rebuilds the list from the record and restores the selected row by number, not by rule: a caller
// that wants another row selected must set it before the call or after it. If the old row is gone,
// row 0 is taken. With 3 rows and row 2 selected, deleting one rule leaves 2 rows, so 2 is out of
// range and row 0 is chosen.
void TfrmFirewallTableEdit::UpdateControls() {
  const int keep = lbRuleList->currentRow();
  // clear() and setCurrentRow would otherwise emit currentRowChanged and run UpdateButtons on a
  // half-built list. As the signals are held back, UpdateButtons is called by hand at the end.
  const QSignalBlocker quiet(lbRuleList);
  lbRuleList->clear();
  for (int i = 0; i < FTableRecord.Rules().Count(); ++i)
    lbRuleList->addItem(new QListWidgetItem(fwtableedit::ActionIcon(int(FTableRecord.Rules().Rules(i).Rule.action)), ItemText(i)));
  if (keep >= 0 && keep < lbRuleList->count()) lbRuleList->setCurrentRow(keep);
  else if (lbRuleList->count() > 0) lbRuleList->setCurrentRow(0);
  UpdateButtons();
}

// The row is -1 when nothing is selected, which turns everything here off. With 3 rules, row 0
// allows Down but not Up, row 2 Up but not Down, and row 1 both. Add is not touched: its limit is
// checked in aAddExecute.
void TfrmFirewallTableEdit::UpdateButtons() {
  const int i = lbRuleList->currentRow();
  const int n = FTableRecord.Rules().Count();
  aMoveUp->setEnabled(i > 0);
  aMoveDown->setEnabled(i >= 0 && i < n - 1);
  aEdit->setEnabled(i >= 0 && i < n);
  aDelete->setEnabled(aEdit->isEnabled());
  btUp->setEnabled(aMoveUp->isEnabled());
  btDown->setEnabled(aMoveDown->isEnabled());
  btEdit->setEnabled(aEdit->isEnabled());
  btDelete->setEnabled(aDelete->isEnabled());
  lbRuleList->viewport()->update();
}

// Returns the dialog result. When RunRuleEditor is set it runs in place of the modal loop, so the
// add and edit commands can be driven without showing the editor.
int TfrmFirewallTableEdit::RunEditor(TfrmFirewallRuleEditor* dlg) {
  return RunRuleEditor ? RunRuleEditor(dlg) : dlg->MDISafeShowModal(this);
}

// Must run before the editor is shown in both commands. For a table that is neither DNAT nor SNAT
// both flags are false.
void TfrmFirewallTableEdit::PrepareEditor(TfrmFirewallRuleEditor& dlg) const {
  dlg.SetIsDNATRule(FTableRecord.TableType == SWR::FT_DST_NAT);
  dlg.SetIsSNATRule(FTableRecord.TableType == SWR::FT_SRC_NAT);
}

void TfrmFirewallTableEdit::aAddExecute() {
  // Tested before the editor opens, so the user does not fill in a rule that could not be added.
  // At exactly kMaxRulesPerTable rules the next one is refused.
  if (FTableRecord.Rules().Count() >= kMaxRulesPerTable) {
    ShowErrorDlg(QStringLiteral("You exceeded allowed number (%1) of rules for table!").arg(kMaxRulesPerTable));
    return;
  }
  TfrmFirewallRuleEditor dlg(this);
  PrepareEditor(dlg);
  if (RunEditor(&dlg) == mrOk) {
    TIfRuleRecord& r = FTableRecord.Rules().Add(std::make_unique<TIfRuleRecord>(dlg.RuleEdited().Rule));
    // The new record starts with StatIndex -1. It gets a link only if a rule of the system's table
    // has the same bytes, for instance when a deleted rule is entered again unchanged.
    r.AssignStatIndex(FOrgTable.Rules());
    FIsModified = true;
  }
  UpdateControls();
  if (FTableRecord.Rules().Count() > 0) {
    lbRuleList->setFocus();
    lbRuleList->setCurrentRow(0);
  }
}

void TfrmFirewallTableEdit::aEditExecute() {
  const int i = lbRuleList->currentRow();
  if (i < 0 || i >= FTableRecord.Rules().Count()) return;
  TfrmFirewallRuleEditor dlg(this);
  PrepareEditor(dlg);
  // The editor works on a copy, so cancelling leaves the table's rule as it was.
  FTableRecord.Rules().Rules(i).CopyTo(dlg.RuleEdited());
  if (RunEditor(&dlg) == mrOk) {
    TIfRuleRecord& r = FTableRecord.Rules().Rules(i);
    dlg.RuleEdited().CopyTo(r);
    // CopyTo carries over the rule but not StatIndex, so the old link would go on showing the
    // counters of the rule before the edit. Searching again gives the matching position, or -1 if
    // the system has no such rule.
    r.AssignStatIndex(FOrgTable.Rules());
    FIsModified = true;
  }
  UpdateControls();
  lbRuleList->setFocus();
}

void TfrmFirewallTableEdit::aDeleteExecute() {
  const int i = lbRuleList->currentRow();
  if (i < 0 || i >= FTableRecord.Rules().Count()) return;
  FTableRecord.Rules().Delete(i);
  lbRuleList->setFocus();
  UpdateControls();
  // UpdateControls has kept the row number, which now belongs to the rule after the deleted one;
  // the selection goes to the first rule instead.
  if (FTableRecord.Rules().Count() > 0) lbRuleList->setCurrentRow(0);
  FIsModified = true;
}

void TfrmFirewallTableEdit::aMoveUpExecute() {
  const int i = lbRuleList->currentRow();
  if (i < 1 || i >= FTableRecord.Rules().Count()) return;
  FTableRecord.Rules().Move(i, i - 1);
  // The selection moves before the rebuild because UpdateControls restores the current row number.
  // The other way round, the highlight would stay on the neighbour and a second Up would undo the
  // first.
  lbRuleList->setCurrentRow(i - 1);
  UpdateControls();
  FIsModified = true;
}

void TfrmFirewallTableEdit::aMoveDownExecute() {
  const int i = lbRuleList->currentRow();
  if (i < 0 || i >= FTableRecord.Rules().Count() - 1) return;
  FTableRecord.Rules().Move(i, i + 1);
  // As in aMoveUpExecute, the row is set first so that the highlight follows the moved rule.
  lbRuleList->setCurrentRow(i + 1);
  UpdateControls();
  FIsModified = true;
}

// Returns the first error found, or an empty string when the table can be accepted. The order
// matters: the empty test must precede name.at(0). A name like "1abc" fails on its first
// character, "ab c" on the space and "ab.c" on the dot, while "a-b_1" passes the character tests.
QString TfrmFirewallTableEdit::CheckTable() const {
  const QString name = edName->text();
  if (name.trimmed().isEmpty()) return QStringLiteral("Please specify table name!");
  if (!fwtableedit::IsAsciiLetter(name.at(0))) return QStringLiteral("Table name must start from an alphabetic character!");
  for (QChar c : name) {
    if (c == QLatin1Char(' ')) return QStringLiteral("Spaces are not allowed in table name!");
    const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (!fwtableedit::IsAsciiLetter(c) && !digit && c != QLatin1Char('_') && c != QLatin1Char('-'))
      return QStringLiteral("Illegal character \"%1\" in table name!").arg(c);
  }
  if (FTableRecord.Rules().Count() == 0) return QStringLiteral("No rules were specified for the table!");
  // A false result means the name is taken. FOldTable is passed along with the new name and the
  // table type; without FAllTables the test is skipped.
  if (FAllTables && !FAllTables->CheckForDuplicateRecords(name, FOldTable, FTableRecord.TableType))
    return QStringLiteral("Duplicate name for the table!");
  return QString();
}

void TfrmFirewallTableEdit::btOKClick() {
  const QString error = CheckTable();
  if (!error.isEmpty()) {
    ShowErrorDlg(error);
    return;
  }
  // The name is stored only now, after all checks; until then it lives in the input field, while
  // rule changes are already in the record.
  FTableRecord.Name = edName->text();
  FIsModified = false;
  done(mrOk);
}

void TfrmFirewallTableEdit::reject() {
  if (FIsModified && !DiscardConfirmed()) return;
  FIsModified = false;
  TVelmDialog::reject();
}

// ---- Table and Outbound Interface Assignment ----

TfrmFirewallTableAssign::TfrmFirewallTableAssign(QWidget* parent) : TVelmDialog(parent) {
  setObjectName(QStringLiteral("frmFirewallTableAssign"));
  setWindowTitle(QStringLiteral("Table and Outbound Interface Assignment"));
  auto* v = new QVBoxLayout(this);
  auto* f = new QFormLayout;
  cbTable = new QComboBox(this);
  cbTable->setObjectName(QStringLiteral("cbTable"));
  cbOutIf = new QComboBox(this);
  cbOutIf->setObjectName(QStringLiteral("cbOutIf"));
  f->addRow(QStringLiteral("Table"), cbTable);
  f->addRow(QStringLiteral("Outbound Interface"), cbOutIf);
  v->addLayout(f);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  btHelp = fwtableedit::Button(this, "Help", "btHelp");
  btOK = fwtableedit::Button(this, "OK", "btOK");
  btCancel = fwtableedit::Button(this, "Cancel", "btCancel");
  for (QPushButton* b : {btHelp, btOK, btCancel}) bottom->addWidget(b);
  v->addLayout(bottom);
  connect(cbTable, &QComboBox::currentIndexChanged, this, [this] { UpdateOK(); });
  connect(cbOutIf, &QComboBox::currentIndexChanged, this, [this] { UpdateOK(); });
  connect(btOK, &QPushButton::clicked, this, [this] { btOKClick(); });
  connect(btCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

// Fills both boxes from the fields the caller set, then selects the current pair. Box entry 0 is
// "Default", so interface i of the lists is entry i + 1.
void TfrmFirewallTableAssign::LoadLists() {
  FLoaded = true;
  cbTable->clear();
  if (ATables) {
    // Tables marked deleted (also the old names of renamed tables) are not offered: they are
    // gone from the system before the assignments are stored.
    QStringList names;
    ATables->FTables().FillStrings(names);
    cbTable->addItems(names);
  }
  cbTable->setEnabled(cbTable->count() > 0);
  cbOutIf->clear();
  cbOutIf->addItem(QStringLiteral("Default"));
  if (AOutIfList) cbOutIf->addItems(*AOutIfList);
  // A new assignment has an empty name, for which findText gives -1: nothing is selected and OK
  // stays off until a table is picked.
  cbTable->setCurrentIndex(cbTable->findText(AFilterName, Qt::MatchExactly | Qt::MatchCaseSensitive));
  const int at = AOutIfIdList ? int(AOutIfIdList->indexOf(AIfOutName)) : -1;
  // With ids {a, b} and the current id b, at is 1 and entry 2 is selected. An empty id, or one
  // that is no longer in the list, falls back to "Default".
  cbOutIf->setCurrentIndex(AIfOutName.isEmpty() || at < 0 ? 0 : at + 1);
  UpdateOK();
}

void TfrmFirewallTableAssign::showEvent(QShowEvent* e) {
  if (!FLoaded) LoadLists();
  TVelmDialog::showEvent(e);
}

void TfrmFirewallTableAssign::UpdateOK() { btOK->setEnabled(cbTable->currentIndex() >= 0 && cbOutIf->currentIndex() >= 0); }

void TfrmFirewallTableAssign::btOKClick() {
  if (cbTable->currentIndex() < 0 || cbOutIf->currentIndex() < 0) return;
  const int o = cbOutIf->currentIndex();
  // Reverses the shift made in LoadLists: entry 2 gives id 1 of the list, entry 0 gives an empty
  // string, which is how "Default" is stored.
  const QString out = o > 0 && AOutIfIdList && o - 1 < AOutIfIdList->size() ? AOutIfIdList->at(o - 1) : QString();
  // Each outbound interface may appear once per interface record, and the empty id of "Default"
  // counts like any other. The row being edited is skipped so that it does not clash with itself;
  // for a new row ACurOutIfIndex is -1 and all rows are compared. On a clash the dialog stays open
  // and the result fields are unchanged.
  if (AIfRecord)
    for (int i = 0; i < AIfRecord->OutIfs.size(); ++i)
      if (i != ACurOutIfIndex && AIfRecord->OutIfs.at(i) == out) {
        ShowErrorDlg(QStringLiteral("You may not assign more than 1 table to out iface!"));
        return;
      }
  AFilterName = cbTable->currentText();
  AIfOutName = out;
  done(mrOk);
}

// ---- Tables Assignment ----

TfrmFireWallIfaceEdit::TfrmFireWallIfaceEdit(QWidget* parent) : TVelmDialog(parent) {
  using namespace fwtableedit;
  setObjectName(QStringLiteral("frmFireWallIfaceEdit"));
  setWindowTitle(QStringLiteral("Tables Assignment"));
  auto* v = new QVBoxLayout(this);
  auto* dnat = new QGroupBox(QStringLiteral("DNAT"), this);
  auto* dl = new QVBoxLayout(dnat);
  cbDNAT = new QComboBox(dnat);
  cbDNAT->setObjectName(QStringLiteral("cbDNAT"));
  dl->addWidget(cbDNAT);
  v->addWidget(dnat);
  auto* filters = new QGroupBox(QStringLiteral("Firewall Tables"), this);
  auto* fl = new QHBoxLayout(filters);
  sgFilters = new QTableWidget(filters);
  sgFilters->setObjectName(QStringLiteral("sgFilters"));
  sgFilters->setColumnCount(2);
  sgFilters->setHorizontalHeaderLabels({QStringLiteral("Table"), QStringLiteral("Outbound Interface")});
  sgFilters->verticalHeader()->hide();
  sgFilters->horizontalHeader()->setStretchLastSection(true);
  sgFilters->setSelectionBehavior(QAbstractItemView::SelectRows);
  sgFilters->setSelectionMode(QAbstractItemView::SingleSelection);
  sgFilters->setEditTriggers(QAbstractItemView::NoEditTriggers);
  fl->addWidget(sgFilters, 1);
  auto* fb = new QVBoxLayout;
  btAdd = Button(filters, "&Add", "btAdd");
  btEdit = Button(filters, "&Edit", "btEdit");
  btDelete = Button(filters, "&Delete", "btDelete");
  for (QPushButton* b : {btAdd, btEdit, btDelete}) fb->addWidget(b);
  fb->addStretch();
  fl->addLayout(fb);
  v->addWidget(filters, 1);
  auto* snat = new QGroupBox(QStringLiteral("SNAT"), this);
  auto* sl = new QVBoxLayout(snat);
  cbSNAT = new QComboBox(snat);
  cbSNAT->setObjectName(QStringLiteral("cbSNAT"));
  sl->addWidget(cbSNAT);
  v->addWidget(snat);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  btHelp = Button(this, "Help", "btHelp");
  btOK = Button(this, "OK", "btOK");
  btCancel = Button(this, "Cancel", "btCancel");
  for (QPushButton* b : {btHelp, btOK, btCancel}) bottom->addWidget(b);
  v->addLayout(bottom);
  AddListCommands(sgFilters, this, aAdd, aEdit, aDelete);
  connect(aAdd, &QAction::triggered, this, [this] { aAddExecute(); });
  connect(aEdit, &QAction::triggered, this, [this] { aEditExecute(); });
  connect(aDelete, &QAction::triggered, this, [this] { aDeleteExecute(); });
  connect(btAdd, &QPushButton::clicked, aAdd, &QAction::trigger);
  connect(btEdit, &QPushButton::clicked, aEdit, &QAction::trigger);
  connect(btDelete, &QPushButton::clicked, aDelete, &QAction::trigger);
  connect(sgFilters, &QTableWidget::cellClicked, this, [this] { UpdateButtons(); });
  // This calls the command directly, past the action's enabled state; aEditExecute checks the row
  // itself, so a double click on the blank row of an empty grid does nothing.
  connect(sgFilters, &QTableWidget::cellDoubleClicked, this, [this] { aEditExecute(); });
  connect(btOK, &QPushButton::clicked, this, [this] { SaveChanges(); });
  connect(btCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

void TfrmFireWallIfaceEdit::LoadLists() {
  FLoaded = true;
  // Entry 0, "Not Defined", stands for an empty name. A stored name that is not among the tables
  // leaves the box without a selection. With no tables to offer the box is disabled.
  auto fill = [](QComboBox* cb, TCustomIfTableOfRulesList* list, const QString& current) {
    cb->clear();
    cb->addItem(QStringLiteral("Not Defined"));
    QStringList names;
    if (list) list->FillStrings(names);
    cb->addItems(names);
    cb->setEnabled(!names.isEmpty());
    cb->setCurrentIndex(current.isEmpty() ? 0 : cb->findText(current, Qt::MatchExactly | Qt::MatchCaseSensitive));
  };
  fill(cbDNAT, FTables ? &FTables->DNATTables() : nullptr, FIfRecord.DNAT);
  fill(cbSNAT, FTables ? &FTables->SNATTables() : nullptr, FIfRecord.SNAT);
  FillFilterGrid();
  UpdateButtons();
}

void TfrmFireWallIfaceEdit::showEvent(QShowEvent* e) {
  if (!FLoaded) LoadLists();
  TVelmDialog::showEvent(e);
}

// The two lists run in parallel, id and shown text at the same position. The size test guards
// against a shorter text list; an empty or unknown id shows as "Default".
QString TfrmFireWallIfaceEdit::OutIfText(const QString& id) const {
  const int at = int(FOutIfIdList.indexOf(id));
  return at >= 0 && at < FOutIfList.size() && !id.isEmpty() ? FOutIfList.at(at) : QStringLiteral("Default");
}

// Filters and OutIfs are parallel lists, one grid row per index. With no filters a single blank
// row is kept, so the row count of the grid is not the number of filters. value() yields an empty
// id where OutIfs is shorter, which shows as "Default".
void TfrmFireWallIfaceEdit::FillFilterGrid() {
  const int keep = sgFilters->currentRow();
  const int n = int(FIfRecord.Filters.size());
  sgFilters->setRowCount(std::max(1, n));
  for (int r = 0; r < std::max(1, n); ++r) {
    sgFilters->setItem(r, 0, new QTableWidgetItem(r < n ? FIfRecord.Filters.at(r) : QString()));
    sgFilters->setItem(r, 1, new QTableWidgetItem(r < n ? OutIfText(FIfRecord.OutIfs.value(r)) : QString()));
  }
  sgFilters->setCurrentCell(keep >= 0 && keep < n ? keep : 0, 0);
}

void TfrmFireWallIfaceEdit::UpdateButtons() {
  const bool any = !FIfRecord.Filters.isEmpty();
  btEdit->setEnabled(any);
  btDelete->setEnabled(any);
  aEdit->setEnabled(any);
  aDelete->setEnabled(any);
}

int TfrmFireWallIfaceEdit::RunEntry(TfrmFirewallTableAssign* dlg) { return RunAssign ? RunAssign(dlg) : dlg->MDISafeShowModal(this); }

// Hands over pointers to this dialog's own members, so the entry dialog must not outlive it; both
// callers keep it on the stack. Index -1 means a new row and starts with empty names.
void TfrmFireWallIfaceEdit::PrepareEntry(TfrmFirewallTableAssign& dlg, int index) {
  dlg.ATables = FTables;
  dlg.AOutIfList = &FOutIfList;
  dlg.AOutIfIdList = &FOutIfIdList;
  dlg.AIfRecord = &FIfRecord;
  dlg.ACurOutIfIndex = index;
  dlg.AFilterName = index >= 0 ? FIfRecord.Filters.value(index) : QString();
  dlg.AIfOutName = index >= 0 ? FIfRecord.OutIfs.value(index) : QString();
}

void TfrmFireWallIfaceEdit::aAddExecute() {
  TfrmFirewallTableAssign dlg(this);
  PrepareEntry(dlg, -1);
  if (RunEntry(&dlg) != mrOk) return;
  // Both lists grow together, since a filter and its outbound interface are matched by index
  // alone.
  FIfRecord.Filters << dlg.AFilterName;
  FIfRecord.OutIfs << dlg.AIfOutName;
  FillFilterGrid();
  UpdateButtons();
}

void TfrmFireWallIfaceEdit::aEditExecute() {
  const int r = sgFilters->currentRow();
  // Tested against Filters rather than the grid: the blank row of an empty grid is row 0, and 0 >=
  // 0 returns here.
  if (r < 0 || r >= FIfRecord.Filters.size()) return;
  TfrmFirewallTableAssign dlg(this);
  PrepareEntry(dlg, r);
  if (RunEntry(&dlg) != mrOk) return;
  // OutIfs can be shorter than Filters, so it is padded with empty ids before the write. With one
  // id and r = 2, two are appended and index 2 becomes valid.
  FIfRecord.Filters[r] = dlg.AFilterName;
  while (FIfRecord.OutIfs.size() <= r) FIfRecord.OutIfs << QString();
  FIfRecord.OutIfs[r] = dlg.AIfOutName;
  FillFilterGrid();
}

void TfrmFireWallIfaceEdit::aDeleteExecute() {
  const int r = sgFilters->currentRow();
  if (r < 0 || r >= FIfRecord.Filters.size()) return;
  FIfRecord.Filters.removeAt(r);
  // The same index leaves both lists; otherwise the filters after it would take over their
  // neighbour's interface.
  if (r < FIfRecord.OutIfs.size()) FIfRecord.OutIfs.removeAt(r);
  FillFilterGrid();
  UpdateButtons();
}

// The filter rows are already in FIfRecord, so only the two boxes are read here. Index 0 and -1
// both store an empty name. IsModified is set on every OK, without comparing old and new values.
void TfrmFireWallIfaceEdit::SaveChanges() {
  FIfRecord.DNAT = cbDNAT->currentIndex() > 0 ? cbDNAT->currentText() : QString();
  FIfRecord.SNAT = cbSNAT->currentIndex() > 0 ? cbSNAT->currentText() : QString();
  FIfRecord.IsModified = true;
  done(mrOk);
}
