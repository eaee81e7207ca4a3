/*
 * Builds and runs a dialog that edits one export schema: a filter over the records and an ordered
 * list of output columns. UpdateControls copies a schema into the widgets, the user's changes
 * raise FModified through SetModified, and ReadFromControls copies the widgets back into a schema.
 * A column is a list item carrying a TColumnInfo, and it moves between the available and the
 * output list, so it is in one of them at a time. FSilent keeps the signals raised while loading
 * from counting as changes, and EnDisableControls derives what is enabled from the lists,
 * FEditable and FModified.
 */
#include "ODExportScheme.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "KDBMirror_Occ.h"
#include "ODImportScheme.h"
#include "ODTypes.h"
#include "kdb/KDBClasses.h"
#include "qtvcl/DialogRunner.h"

using namespace KDB_Occ;

namespace odexportscheme {
// Marks the rows of kColumns that stand for several columns; FillAvailableColumns replaces it with
// the real number index, so it does not reach a list item.
constexpr int kTemplateFieldId = 0xBEEF;
// One built-in column; Name is the default header and holds "%d" in the template rows.
struct TColumnTemplate {
  EExportColumnType Type;
  EExportColumnSubtype Sub;
  int FieldId;
  const char* Name;
};
// The order here is the order of the available list. The two template rows must stay next to each
// other, the value row first, because FillAvailableColumns reads the row after a template as its
// partner.
const TColumnTemplate kColumns[] = {
    {EExportColumnType::expctp_campaign, EExportColumnSubtype::expcstp_name, 0, "Instance ID"},
    {EExportColumnType::expctp_clr, EExportColumnSubtype::expcstp_id, 0, "Record Velm ID"},
    {EExportColumnType::expctp_clr, EExportColumnSubtype::expcstp_status, 0, "Record status"},
    {EExportColumnType::expctp_clr, EExportColumnSubtype::expcstp_valid, 0, "Record validness"},
    {EExportColumnType::expctp_contactnumber, EExportColumnSubtype::expcstp_value, 0, "Phone number 1"},
    {EExportColumnType::expctp_contactnumber, EExportColumnSubtype::expcstp_valid, 0, "Phone number 1 validness"},
    {EExportColumnType::expctp_contactnumber, EExportColumnSubtype::expcstp_value, kTemplateFieldId, "Phone number %d"},
    {EExportColumnType::expctp_contactnumber, EExportColumnSubtype::expcstp_valid, kTemplateFieldId, "Phone number %d validness"},
    {EExportColumnType::expctp_callresult, EExportColumnSubtype::expcstp_id, 0, "Call result code"},
    {EExportColumnType::expctp_callresult, EExportColumnSubtype::expcstp_name, 0, "Call result"},
    {EExportColumnType::expctp_callresult, EExportColumnSubtype::expcstp_time, 0, "Call End Time"},
    {EExportColumnType::expctp_callresult, EExportColumnSubtype::expcstp_callid, 0, "Velm Call ID"},
    {EExportColumnType::expctp_callresult, EExportColumnSubtype::expcstp_duration_connected, 0, "Connected duration"},
    {EExportColumnType::expctp_callresult, EExportColumnSubtype::expcstp_duration_ringing, 0, "Ring duration"},
    {EExportColumnType::expctp_callresult, EExportColumnSubtype::expcstp_cause, 0, "Velm Disconnect code"},
};
// The item belongs to no list yet and has no text: the caller runs ShowItem on it and adds it to a
// list, which then owns it.
QListWidgetItem* MakeItem(const TColumnInfo& info) {
  auto* item = new QListWidgetItem;
  item->setData(Qt::UserRole, QVariant::fromValue(info));
  return item;
}
// The header shown first and the default header shown after it, for an output column renamed.
constexpr int kShownNameRole = Qt::UserRole + 1;
constexpr int kDefaultNameRole = Qt::UserRole + 2;

// Both column lists: a selected item sky blue, others in the window colour, the text 2 pixels from
// the left in the window-text colour, a renamed column's default header 10 pixels after its own
// header in grey italics; no focus rectangle.
class TColumnListDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Draws the whole item itself instead of calling the base class, so whatever should appear in a
  // row has to be drawn here.
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    p->save();
    const bool selected = option.state & QStyle::State_Selected;
    p->fillRect(option.rect, selected ? QColor(0xA6, 0xCA, 0xF0) : option.palette.color(QPalette::Base));
    const QString shown = index.data(kShownNameRole).toString();
    const QString defaultName = index.data(kDefaultNameRole).toString();
    QRect r = option.rect.adjusted(2, 0, 0, 0);
    p->setFont(option.font);
    p->setPen(option.palette.color(QPalette::WindowText));
    // An item that has not been through ShowItem has no shown name, and its plain text is drawn
    // instead.
    p->drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown.isEmpty() ? index.data().toString() : shown);
    if (!defaultName.isEmpty()) {
      // The default header starts after the measured width of the shown one: a header 60 pixels
      // wide puts it 2 + 60 + 10 = 72 pixels from the left edge of the row.
      r.setLeft(r.left() + option.fontMetrics.horizontalAdvance(shown) + 10);
      QFont italic = option.font;
      italic.setItalic(true);
      p->setFont(italic);
      p->setPen(Qt::gray);
      p->drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, QStringLiteral("(%1)").arg(defaultName));
    }
    p->restore();
  }
};
}  // namespace odexportscheme

// Creates the widgets, lays them out and connects the signals last, so the initial values set here
// run no handler. The final two calls bring the title and the enabled states in line with an
// empty, unmodified dialog.
TdlgODExportScheme::TdlgODExportScheme(QWidget* parent) : TVelmDialog(parent) {
  setObjectName(QStringLiteral("TdlgODExportScheme"));
  resize(560, 460);
  edName = new QLineEdit(this);
  // QLineEdit applies this limit to setText as well, so a longer name from a schema is shown cut
  // to 32 characters.
  edName->setMaxLength(32);
  cbDialProgress = new QComboBox(this);
  // The category value travels as item data; UpdateControls and ReadFromControls go by that value
  // and not by the position in the list.
  for (int i = 0; i < sExportConditionCategory.Count; ++i)
    cbDialProgress->addItem(QString::fromUtf8(sExportConditionCategory.Items[i].Text), sExportConditionCategory.Items[i].Value);
  edLastCallResultFilter = new QLineEdit(QStringLiteral("Any"), this);
  edLastCallResultFilter->setReadOnly(true);
  btnCallResults = new QPushButton(QStringLiteral("..."), this);
  btnCallResults->setFixedWidth(28);
  cbCustomField = new QComboBox(this);
  edCustomFieldFilter = new QLineEdit(this);
  lbAvailableColumns = new QListWidget(this);
  lbAvailableColumns->setObjectName(QStringLiteral("lbAvailableColumns"));
  lbOutputColumns = new QListWidget(this);
  lbOutputColumns->setObjectName(QStringLiteral("lbOutputColumns"));
  for (QListWidget* l : {lbAvailableColumns, lbOutputColumns}) {
    l->setSelectionMode(QAbstractItemView::ExtendedSelection);
    l->setItemDelegate(new odexportscheme::TColumnListDelegate(l));
  }
  btnAddColumn = new QPushButton(QStringLiteral("&<"), this);
  btnRemoveColumn = new QPushButton(QStringLiteral("&>"), this);
  aMoveUp = new QAction(QStringLiteral("Move up"), this);
  aMoveDown = new QAction(QStringLiteral("Move down"), this);
  aRename = new QAction(QStringLiteral("Rename"), this);
  btnUp = new QPushButton(aMoveUp->text(), this);
  btnDown = new QPushButton(aMoveDown->text(), this);
  btnRename = new QPushButton(aRename->text(), this);
  lbOutputColumns->setContextMenuPolicy(Qt::ActionsContextMenu);
  // The same three actions serve the context menu and, through the connections below, the buttons,
  // so both ways run the same code.
  lbOutputColumns->addActions({aMoveUp, aMoveDown, aRename});
  btnOK = new QPushButton(QStringLiteral("&OK"), this);
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);

  auto* top = new QFormLayout;
  top->addRow(QStringLiteral("Schema Name"), edName);
  auto* filter = new QGroupBox(QStringLiteral("Filter"), this);
  auto* fl = new QGridLayout(filter);
  fl->addWidget(new QLabel(QStringLiteral("Dial progress"), filter), 0, 0);
  fl->addWidget(cbDialProgress, 0, 1, 1, 2);
  fl->addWidget(new QLabel(QStringLiteral("Last Call Result"), filter), 1, 0);
  fl->addWidget(edLastCallResultFilter, 1, 1);
  fl->addWidget(btnCallResults, 1, 2);
  auto* lblCustom = new QLabel(QStringLiteral("Custom Field"), filter);
  lblCustom->setObjectName(QStringLiteral("lblCustomField"));
  auto* lblContains = new QLabel(QStringLiteral("contains"), filter);
  lblContains->setObjectName(QStringLiteral("lblContains"));
  fl->addWidget(lblCustom, 2, 0);
  fl->addWidget(cbCustomField, 2, 1, 1, 2);
  fl->addWidget(lblContains, 3, 0);
  fl->addWidget(edCustomFieldFilter, 3, 1, 1, 2);
  auto* cols = new QGroupBox(QStringLiteral("Columns"), this);
  auto* cl = new QGridLayout(cols);
  cl->addWidget(new QLabel(QStringLiteral("Output columns"), cols), 0, 0);
  cl->addWidget(new QLabel(QStringLiteral("Available Columns"), cols), 0, 2);
  cl->addWidget(lbOutputColumns, 1, 0);
  auto* mid = new QVBoxLayout;
  mid->addStretch();
  mid->addWidget(btnAddColumn);
  mid->addWidget(btnRemoveColumn);
  mid->addStretch();
  cl->addLayout(mid, 1, 1);
  cl->addWidget(lbAvailableColumns, 1, 2);
  auto* moves = new QHBoxLayout;
  moves->addWidget(btnUp);
  moves->addWidget(btnDown);
  moves->addWidget(btnRename);
  moves->addStretch();
  cl->addLayout(moves, 2, 0, 1, 3);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* main = new QVBoxLayout(this);
  main->addLayout(top);
  main->addWidget(filter);
  main->addWidget(cols, 1);
  main->addLayout(buttons);

  // The title is left alone while loading, as UpdateControls sets it once at its end.
  connect(edName, &QLineEdit::textChanged, this, [this] {
    if (FSilent) return;
    SetTitle();
    SetModified();
  });
  connect(cbDialProgress, &QComboBox::currentIndexChanged, this, [this] { SetModified(); });
  connect(cbCustomField, &QComboBox::currentIndexChanged, this, [this] {
    // A pattern means nothing without a field. This also runs when UpdateControls refills the
    // combo, and so empties the pattern of the schema shown before; UpdateControls itself sets a
    // pattern only when the new schema has a condition.
    if (cbCustomField->currentData().toInt() == -1) edCustomFieldFilter->clear();
    SetModified();
  });
  connect(edCustomFieldFilter, &QLineEdit::textChanged, this, [this] { SetModified(); });
  connect(btnCallResults, &QPushButton::clicked, this, [this] { CallResultsClick(); });
  // The edit is read-only, so double-clicks and keys are caught in eventFilter and turned into
  // opening the choice dialog.
  edLastCallResultFilter->installEventFilter(this);
  connect(btnAddColumn, &QPushButton::clicked, this, [this] { AddColumns(); });
  connect(btnRemoveColumn, &QPushButton::clicked, this, [this] { RemoveColumns(); });
  connect(lbAvailableColumns, &QListWidget::itemDoubleClicked, this, [this] {
    if (FEditable) AddColumns();
  });
  connect(lbOutputColumns, &QListWidget::itemDoubleClicked, this, [this] {
    if (FEditable) RenameExecute();
  });
  // Moving and renaming depend on the selection, and MoveUp and MoveDown test the enabled state of
  // their actions, so it has to follow each selection change.
  connect(lbOutputColumns, &QListWidget::itemSelectionChanged, this, [this] { EnDisableControls(); });
  connect(aMoveUp, &QAction::triggered, this, [this] { MoveUp(); });
  connect(aMoveDown, &QAction::triggered, this, [this] { MoveDown(); });
  connect(aRename, &QAction::triggered, this, [this] { RenameExecute(); });
  connect(btnUp, &QPushButton::clicked, aMoveUp, &QAction::trigger);
  connect(btnDown, &QPushButton::clicked, aMoveDown, &QAction::trigger);
  connect(btnRename, &QPushButton::clicked, aRename, &QAction::trigger);
  connect(btnOK, &QPushButton::clicked, this, [this] { OKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  SetTitle();
  EnDisableControls();
}

// Returns a copy: a change to it takes effect only when it is written back with setData, followed
// by ShowItem to refresh the text.
TColumnInfo TdlgODExportScheme::Info(const QListWidgetItem* item) { return item->data(Qt::UserRole).value<TColumnInfo>(); }

// Sets the texts of an item from its TColumnInfo. A custom header counts only in the output list
// and only if it differs from the default: "Call result" renamed to "Outcome" gets "Outcome" as
// the shown name, "Call result" as the default name and "Outcome   (Call result)" as the item
// text. In the available list the same item reads "Call result".
void TdlgODExportScheme::ShowItem(QListWidgetItem* item, bool output) {
  const TColumnInfo info = Info(item);
  const bool renamed = output && !info.CustomColumnName.isEmpty() && info.CustomColumnName != info.ColumnName;
  item->setData(odexportscheme::kShownNameRole, renamed ? info.CustomColumnName : info.ColumnName);
  item->setData(odexportscheme::kDefaultNameRole, renamed ? info.ColumnName : QString());
  item->setText(renamed ? QStringLiteral("%1   (%2)").arg(info.CustomColumnName, info.ColumnName) : info.ColumnName);
}

// The title carries the read-only mark, so it is rebuilt together with the enabled states.
void TdlgODExportScheme::SetEditable(bool v) {
  FEditable = v;
  SetTitle();
  EnDisableControls();
}

// The flag only goes up here; UpdateControls is what lowers it. Undoing a change by hand therefore
// leaves the dialog modified and OK enabled.
void TdlgODExportScheme::SetModified() {
  if (FSilent) return;
  FModified = true;
  EnDisableControls();
}

// Refills the list with the built-in columns first and then two columns, value and validness, for
// each custom field. A null `fields` gives the built-in columns alone. The items still in the list
// are deleted, so UpdateControls empties the output list as well before it deals the columns out
// again.
void TdlgODExportScheme::FillAvailableColumns(const TCustomFieldList* fields) {
  lbAvailableColumns->clear();
  const auto add = [this](EExportColumnType t, EExportColumnSubtype s, int id, const QString& name) {
    TColumnInfo info{int(t), int(s), id, name, QString()};
    QListWidgetItem* item = odexportscheme::MakeItem(info);
    ShowItem(item, false);
    lbAvailableColumns->addItem(item);
  };
  for (std::size_t i = 0; i < std::size(odexportscheme::kColumns); ++i) {
    const auto& c = odexportscheme::kColumns[i];
    if (c.FieldId != odexportscheme::kTemplateFieldId) {
      add(c.Type, c.Sub, c.FieldId, QLatin1String(c.Name));
      continue;
    }
    // The alternative-number pair, expanded for the numbers 2 to 4.
    const auto& next = odexportscheme::kColumns[i + 1];
    // The field id is one less than the number in the header: n = 2 gives "Phone number 2" and
    // "Phone number 2 validness", both with id 1, and n = 4 gives id 3. Id 0 is left to "Phone
    // number 1", which has its own rows in the table.
    for (int n = 2; n <= 4; ++n) {
      add(c.Type, c.Sub, n - 1, QString::fromLatin1(c.Name).replace(QLatin1String("%d"), QString::number(n)));
      add(next.Type, next.Sub, n - 1, QString::fromLatin1(next.Name).replace(QLatin1String("%d"), QString::number(n)));
    }
    // Steps over the partner row, which has just been used; otherwise it would be taken for the
    // start of another pair.
    ++i;
  }
  for (int i = 0; fields && i < fields->Count(); ++i) {
    const TCustomField* f = fields->GetItem(i);
    add(EExportColumnType::expctp_customfield, EExportColumnSubtype::expcstp_value, f->id, QStringLiteral("CF: %1").arg(f->name));
    add(EExportColumnType::expctp_customfield, EExportColumnSubtype::expcstp_valid, f->id,
        QStringLiteral("CF: %1 validness").arg(f->name));
  }
}

// The first entry, with data -1, stands for no filter. Other code relies on its place: more than
// one entry means that custom fields exist, and an index above 0 means that a field is chosen.
void TdlgODExportScheme::FillCustomFieldCombo(const TCustomFieldList* fields) {
  cbCustomField->clear();
  cbCustomField->addItem(QStringLiteral("<do not filter>"), -1);
  for (int i = 0; fields && i < fields->Count(); ++i) cbCustomField->addItem(fields->GetItem(i)->name, fields->GetItem(i)->id);
  cbCustomField->setCurrentIndex(0);
}

// Loads a schema and makes the dialog unmodified. The combo and the available list must be filled
// before the schema's field and columns are looked up in them. Null parts of the schema are
// treated as empty.
void TdlgODExportScheme::UpdateControls(const TExportConversion& schema, const TCustomFieldList* fields) {
  ++FSilent;
  FillCustomFieldCombo(fields);
  lbOutputColumns->clear();
  FillAvailableColumns(fields);
  edName->setText(schema.name.isEmpty() ? QLatin1String(kNewSchemaName) : schema.name);
  if (schema.name.isEmpty()) edName->selectAll();
  cbDialProgress->setCurrentIndex(cbDialProgress->findData(schema.condition ? schema.condition->category : 0));
  // Only the first custom-field condition has a place in the dialog.
  if (schema.condition && schema.condition->cf && schema.condition->cf->Count() > 0 && fields && fields->Count() > 0) {
    const TExportCustomFieldCond* c = schema.condition->cf->GetItem(0);
    // A field that is no longer among `fields` is not found, giving -1, and the choice falls back
    // to the "do not filter" entry. The field is selected before the pattern is set because
    // selecting that entry clears the pattern.
    cbCustomField->setCurrentIndex(std::max(0, cbCustomField->findData(c->field_id)));
    edCustomFieldFilter->setText(c->pattern);
  }
  FCallResults.clear();
  for (int i = 0; schema.condition && schema.condition->lastresults && i < schema.condition->lastresults->Count(); ++i)
    FCallResults.push_back(schema.condition->lastresults->GetItem(i));
  SetLastCallResultText();
  // Moves the schema's columns from the available list to the output list in the schema's order.
  // Type, field id and subtype together identify a column. One that matches nothing, such as a
  // column of a deleted custom field or a second copy of a column already moved, gets no item and
  // so is not written back by ReadFromControls.
  for (int i = 0; schema.columns && i < schema.columns->Count(); ++i) {
    const TExportOutputColumn* c = schema.columns->GetItem(i);
    for (int k = 0; k < lbAvailableColumns->count(); ++k) {
      TColumnInfo info = Info(lbAvailableColumns->item(k));
      if (info.ColumnType == int(c->_type) && info.FieldId == c->id && info.SubType == int(c->subtype)) {
        QListWidgetItem* item = lbAvailableColumns->takeItem(k);
        // The name is taken over even when it equals the default header; ShowItem then treats the
        // column as not renamed.
        info.CustomColumnName = c->name;
        item->setData(Qt::UserRole, QVariant::fromValue(info));
        ShowItem(item, true);
        lbOutputColumns->addItem(item);
        // Taking the item has shifted those after it, so the search must not go on with the old
        // index.
        break;
      }
    }
  }
  // Cleared before EnDisableControls runs, so that OK comes up disabled for a freshly loaded
  // schema.
  FModified = false;
  --FSilent;
  SetTitle();
  EnDisableControls();
}

void TdlgODExportScheme::SetLastCallResultText() {
  if (FCallResults.empty()) {
    edLastCallResultFilter->setText(QStringLiteral("Any"));
    return;
  }
  QStringList texts;
  for (int r : FCallResults) texts << sODCallResults.TextOf(r);
  edLastCallResultFilter->setText(texts.join(QLatin1String(", ")));
}

// An empty list stands for any result, so a full selection is reduced to it: with eight results
// defined, eight chosen ones are stored as none and the text reads "Any".
void TdlgODExportScheme::SetCallResults(const std::vector<int>& results) {
  FCallResults = results;
  if (FCallResults.size() >= std::size_t(sODCallResults.Count)) FCallResults.clear();
  SetModified();
  SetLastCallResultText();
}

// Acts only while the button is enabled, so a read-only dialog leaves the text field with its
// normal behaviour.
bool TdlgODExportScheme::eventFilter(QObject* watched, QEvent* e) {
  if (watched == edLastCallResultFilter && btnCallResults->isEnabled()) {
    if (e->type() == QEvent::MouseButtonDblClick) {
      CallResultsClick();
      return true;
    }
    if (e->type() == QEvent::KeyPress) {
      const QString typed = static_cast<QKeyEvent*>(e)->text();
      // Keys without text, such as the arrows, and characters up to the space, such as Enter or
      // Tab, go on to the normal handling; a letter or digit opens the dialog.
      if (!typed.isEmpty() && typed.at(0) > u' ') {
        CallResultsClick();
        return true;  // the character itself is dropped
      }
    }
  }
  return TVelmDialog::eventFilter(watched, e);
}

// Cancelling keeps the old choice. "Any" yields an empty list, and so does "Specified" with
// nothing checked, so the two mean the same afterwards.
void TdlgODExportScheme::CallResultsClick() {
  if (!FEditable) return;
  TdlgCallResult d(this);
  (FCallResults.empty() ? d.rbAny : d.rbSpecified)->setChecked(true);
  d.SetChecked(FCallResults);
  if (qtvcl::DialogRunner::ExecModal(&d) != QDialog::Accepted) return;
  SetCallResults(d.rbSpecified->isChecked() ? d.Checked() : std::vector<int>{});
}

// Appends the selected available columns to the output list, in the order they have in the
// available list.
void TdlgODExportScheme::AddColumns() {
  if (!FEditable) return;
  for (int i = 0; i < lbAvailableColumns->count();) {
    if (!lbAvailableColumns->item(i)->isSelected()) {
      ++i;
      continue;
    }
    // The index stays put after a take because the next item slides into this place: with items 1
    // and 2 selected, both are taken at index 1.
    QListWidgetItem* item = lbAvailableColumns->takeItem(i);
    ShowItem(item, true);
    lbOutputColumns->addItem(item);
    item->setSelected(false);
  }
  SetModified();
}

// Columns go to the end of the available list, not back to their first position. Their custom
// header is hidden but stays in the TColumnInfo, so adding the column again brings it back.
void TdlgODExportScheme::RemoveColumns() {
  if (!FEditable) return;
  for (int i = 0; i < lbOutputColumns->count();) {
    if (!lbOutputColumns->item(i)->isSelected()) {
      ++i;
      continue;
    }
    QListWidgetItem* item = lbOutputColumns->takeItem(i);
    ShowItem(item, false);
    lbAvailableColumns->addItem(item);
    item->setSelected(false);
  }
  SetModified();
}

// Moves each selected column up one place, keeping their order. Going from the top lets a block
// move as a whole: with b and c selected in A b c, the steps give b A c and then b c A. When the
// first column is selected the action is disabled and nothing moves.
void TdlgODExportScheme::MoveUp() {
  if (!aMoveUp->isEnabled()) return;
  for (int i = 1; i < lbOutputColumns->count(); ++i)
    if (lbOutputColumns->item(i)->isSelected() && !lbOutputColumns->item(i - 1)->isSelected()) {
      QListWidgetItem* item = lbOutputColumns->takeItem(i);
      lbOutputColumns->insertItem(i - 1, item);
      // An item loses its selection when it is taken out, so it is selected again to let the user
      // repeat the move.
      item->setSelected(true);
    }
  SetModified();
}

void TdlgODExportScheme::MoveDown() {
  if (!aMoveDown->isEnabled()) return;
  // Goes from the bottom up, since in the other direction a moved column would be met again at its
  // new place and carried on to the end of the list.
  for (int i = lbOutputColumns->count() - 2; i >= 0; --i)
    if (lbOutputColumns->item(i)->isSelected() && !lbOutputColumns->item(i + 1)->isSelected()) {
      QListWidgetItem* item = lbOutputColumns->takeItem(i);
      lbOutputColumns->insertItem(i + 1, item);
      item->setSelected(true);
    }
  SetModified();
}

// Works on the current item, the one with the focus, even when several are selected.
void TdlgODExportScheme::RenameExecute() {
  QListWidgetItem* item = lbOutputColumns->currentItem();
  if (!FEditable || !item) return;
  const TColumnInfo info = Info(item);
  QInputDialog d(this);
  d.setObjectName(QStringLiteral("dlgRenameColumn"));
  d.setWindowTitle(QStringLiteral("Rename output column"));
  d.setLabelText(QStringLiteral("New name"));
  d.setTextValue(info.CustomColumnName.isEmpty() ? info.ColumnName : info.CustomColumnName);
  if (qtvcl::DialogRunner::ExecModal(&d) == QDialog::Accepted) RenameCurrent(d.textValue());
}

// An empty text or the default header itself removes the custom header, and a text of 40
// characters keeps its first 32.
void TdlgODExportScheme::RenameCurrent(const QString& text) {
  QListWidgetItem* item = lbOutputColumns->currentItem();
  if (!FEditable || !item) return;
  TColumnInfo info = Info(item);
  info.CustomColumnName = text == info.ColumnName ? QString() : text.left(32);
  item->setData(Qt::UserRole, QVariant::fromValue(info));
  ShowItem(item, true);
  SetModified();
}

void TdlgODExportScheme::SetTitle() {
  QString name = edName->text();
  if (name.isEmpty()) name = QLatin1String(kNewSchemaName);
  QString title = QStringLiteral("%1 - Export Schema").arg(name);
  if (!FEditable) title += QStringLiteral(" - Read Only");
  setWindowTitle(title);
}

// Must run after a change to the selection, the column order, the chosen field, FEditable or
// FModified, as nothing else updates these states.
void TdlgODExportScheme::EnDisableControls() {
  const bool fields = cbCustomField->count() > 1;
  for (const char* n : {"lblCustomField", "lblContains"})
    if (auto* l = findChild<QLabel*>(QLatin1String(n))) l->setEnabled(fields);
  cbCustomField->setEnabled(fields && FEditable);
  // Reads the combo's enabled state, so it has to come after the line that sets it.
  edCustomFieldFilter->setEnabled(cbCustomField->isEnabled() && cbCustomField->currentData().toInt() != -1);
  for (QWidget* w : std::initializer_list<QWidget*>{edName, cbDialProgress, edLastCallResultFilter, btnCallResults, btnAddColumn, btnRemoveColumn})
    w->setEnabled(FEditable);
  const int n = lbOutputColumns->count();
  const bool selected = !lbOutputColumns->selectedItems().isEmpty();
  // With a selection the list can't be empty, so `selected` has to be tested before item(0) and
  // item(n - 1) are used.
  aMoveUp->setEnabled(FEditable && selected && !lbOutputColumns->item(0)->isSelected());
  aMoveDown->setEnabled(FEditable && selected && !lbOutputColumns->item(n - 1)->isSelected());
  aRename->setEnabled(FEditable && selected);
  btnUp->setEnabled(aMoveUp->isEnabled());
  btnDown->setEnabled(aMoveDown->isEnabled());
  btnRename->setEnabled(aRename->isEnabled());
  btnOK->setEnabled(FEditable && FModified);
}

// Returns the first problem found, or an empty string when there is none. A new schema is loaded
// with the placeholder name, so the administrator has to type another one. Used names are compared
// without regard to case: "SALES" clashes with "Sales".
QString TdlgODExportScheme::ValidationError() const {
  const QString name = edName->text().trimmed();
  if (name.isEmpty() || name == QLatin1String(kNewSchemaName)) return QStringLiteral("Please, specify schema name");
  for (const QString& used : FUsedNames)
    if (used.compare(edName->text(), Qt::CaseInsensitive) == 0)
      return QStringLiteral("Schema Name \"%1\" already used").arg(edName->text());
  if (lbOutputColumns->count() == 0) return QStringLiteral("Please specify output columns");
  return QString();
}

// A problem is reported and the dialog stays open. Accepting writes to no schema; that is left to
// ReadFromControls.
void TdlgODExportScheme::OKClick() {
  if (!FEditable) return;
  const QString e = ValidationError();
  if (!e.isEmpty()) {
    VelmMessageDlg(e, mtWarning, mbOK, 0);
    return;
  }
  accept();
}

// Replaces the contents of the given schema. Its condition, both lists in that condition and its
// column list must exist, as they are used without a test, unlike in UpdateControls.
void TdlgODExportScheme::ReadFromControls(TExportConversion& schema) const {
  schema.name = edName->text();
  schema.condition->category = cbDialProgress->currentData().toInt();
  schema.condition->cf->Clear();
  // Index 0 is the "do not filter" entry, which leaves the condition list empty.
  if (cbCustomField->currentIndex() > 0) {
    auto* c = new TExportCustomFieldCond(schema.condition);
    c->field_id = cbCustomField->currentData().toInt();
    c->pattern = edCustomFieldFilter->text();
    schema.condition->cf->Add(c);
  }
  schema.condition->lastresults->SetCount(0);
  for (int r : FCallResults) schema.condition->lastresults->Add(r);
  schema.columns->Clear();
  // The order of the list becomes the order of the exported columns.
  for (int i = 0; i < lbOutputColumns->count(); ++i) {
    const TColumnInfo info = Info(lbOutputColumns->item(i));
    auto* c = new TExportOutputColumn(&schema);
    // The default header is written out when there is no custom one, so a stored column carries a
    // name either way.
    c->name = info.CustomColumnName.isEmpty() ? info.ColumnName : info.CustomColumnName;
    c->_type = EExportColumnType(info.ColumnType);
    c->subtype = EExportColumnSubtype(info.SubType);
    c->id = info.FieldId;
    schema.columns->Add(c);
  }
}
