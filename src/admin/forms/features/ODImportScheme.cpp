/*
 * Builds and runs a dialog that edits one import schema: the allowed phone number length and a
 * grid that maps each property to a source column, by name or by index. FItems is the model, and
 * grid row r shows FItems[r]; FillGrid rebuilds the grid from it after a change to the rows or
 * their values. UpdateControls fills FItems from a schema, cell edits go through SetRowValue, and
 * ReadFromControls turns the items back into match rules. FSilentMode is above zero while code
 * fills the controls, so that their signals are not taken for user input.
 */
#include "ODImportScheme.h"

#include "grid/VelmSpin.h"

#include <algorithm>

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "kdb/KDBUtils.h"
#include "KDBMirror_Occ.h"

using namespace KDB_Occ;

namespace odimportscheme {
// The limit on alternative numbers added by hand, which makes four phone numbers together with the
// main one.
constexpr int kMaxAltRows = 3;
constexpr int kPlaceholderRole = Qt::UserRole + 1;
// An empty value cell shows what it lacks in grey italics.
class TPlaceholderDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // The base class paints the cell first and the hint is drawn over it, only while the cell has no
  // text, so the hint can't be mistaken for a stored value.
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyledItemDelegate::paint(p, option, index);
    const QString hint = index.data(kPlaceholderRole).toString();
    if (hint.isEmpty() || !index.data(Qt::DisplayRole).toString().isEmpty()) return;
    p->save();
    QFont f = option.font;
    f.setItalic(true);
    p->setFont(f);
    p->setPen(Qt::gray);
    // Leaves room for the warning icon: the hint starts 20 pixels in with an icon and 3 without.
    const int left = index.data(Qt::DecorationRole).isNull() ? 3 : 20;
    p->drawText(option.rect.adjusted(left, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft, hint);
    p->restore();
  }
};
QString MatchTypeText(bool index) { return index ? QStringLiteral("index") : QStringLiteral("name"); }
}  // namespace odimportscheme

// The signals are connected after the initial values are set, so these do not run the handlers.
TdlgODImportScheme::TdlgODImportScheme(QWidget* parent) : TVelmDialog(parent) {
  setObjectName(QStringLiteral("TdlgODImportScheme"));
  resize(460, 480);
  edName = new QLineEdit(this);
  edName->setMaxLength(32);
  rbName = new QRadioButton(QStringLiteral("Name"), this);
  rbIndex = new QRadioButton(QStringLiteral("Index"), this);
  rbName->setChecked(true);
  velmsePhoneMin = new VelmGrid::TVelmSpinEdit(this);
  velmsePhoneMax = new VelmGrid::TVelmSpinEdit(this);
  for (VelmGrid::TVelmSpinEdit* s : {velmsePhoneMin, velmsePhoneMax}) s->SetMinMax(1, 32);
  velmsePhoneMin->SetValue(1);
  velmsePhoneMax->SetValue(32);
  vleMapping = new QTableWidget(0, 3, this);
  vleMapping->setObjectName(QStringLiteral("vleMapping"));
  vleMapping->setHorizontalHeaderLabels({QStringLiteral("Property"), QStringLiteral("Source"), QString()});
  vleMapping->verticalHeader()->hide();
  vleMapping->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  vleMapping->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Fixed);
  vleMapping->setColumnWidth(0, 170);
  vleMapping->setColumnWidth(2, 26);
  vleMapping->setSelectionMode(QAbstractItemView::SingleSelection);
  // Only the source column has the hints; the delegate is a child of the table, which deletes it.
  vleMapping->setItemDelegateForColumn(1, new odimportscheme::TPlaceholderDelegate(vleMapping));
  btnOK = new QPushButton(QStringLiteral("&OK"), this);
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);

  auto* top = new QFormLayout;
  top->addRow(QStringLiteral("Schema Name"), edName);
  auto* byBox = new QGroupBox(QStringLiteral("Map properties by ..."), this);
  auto* byLayout = new QHBoxLayout(byBox);
  byLayout->addWidget(rbName);
  byLayout->addWidget(rbIndex);
  auto* lenRow = new QHBoxLayout;
  lenRow->addWidget(new QLabel(QStringLiteral("Phone number length, minimum"), this));
  lenRow->addWidget(velmsePhoneMin);
  lenRow->addWidget(new QLabel(QStringLiteral("maximum"), this));
  lenRow->addWidget(velmsePhoneMax);
  lenRow->addStretch();
  auto* mapBox = new QGroupBox(QStringLiteral("Property mapping"), this);
  auto* mapLayout = new QVBoxLayout(mapBox);
  mapLayout->addWidget(vleMapping);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* main = new QVBoxLayout(this);
  main->addLayout(top);
  main->addWidget(byBox);
  main->addLayout(lenRow);
  main->addWidget(mapBox, 1);
  main->addLayout(buttons);

  connect(edName, &QLineEdit::textChanged, this, [this] {
    if (FSilentMode > 0) return;
    SetTitle();
    SetModified();
  });
  for (QRadioButton* b : {rbName, rbIndex})
    connect(b, &QRadioButton::toggled, this, [this, b](bool on) {
      // A switch makes both buttons emit toggled; only the one turned on is handled, so the
      // question comes once.
      if (!on || FTypeGuard) return;
      if (!BeforeChangePropertyType()) {
        // On refusal the other button is checked again. The guard keeps that from raising the
        // question a second time, and the values stay as they were.
        FTypeGuard = true;
        (b == rbName ? rbIndex : rbName)->setChecked(true);
        (b == rbName ? rbIndex : rbName)->setFocus();
        FTypeGuard = false;
        return;
      }
      MatchTypeChanged();
    });
  // Each length bounds the other.
  velmsePhoneMin->OnChange = [this](QObject*) {
    velmsePhoneMax->SetMinValue(std::max(1, velmsePhoneMin->GetValue()));
    if (FSilentMode == 0) SetModified();
  };
  velmsePhoneMax->OnChange = [this](QObject*) {
    velmsePhoneMin->SetMaxValue(std::min(32, std::max(1, velmsePhoneMax->GetValue())));
    if (FSilentMode == 0) SetModified();
  };
  // FillGrid raises this signal too, which is why it counts only outside silent mode. `it` is used
  // again only after a refusal, to put the old value back; an accepted new value makes FillGrid
  // replace the cells.
  connect(vleMapping, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* it) {
    if (FSilentMode > 0 || it->column() != 1) return;
    const int row = it->row();
    if (!SetRowValue(row, it->text())) {
      ++FSilentMode;
      it->setText(Item(row).Value);
      --FSilentMode;
    }
  });
  connect(btnOK, &QPushButton::clicked, this, [this] { OKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  SetTitle();
  EnDisableControls();
}

TdlgODImportScheme::~TdlgODImportScheme() = default;

// The grid is rebuilt because cell flags, the add link, the delete buttons and the background
// depend on FEditable.
void TdlgODImportScheme::SetEditable(bool v) {
  FEditable = v;
  SetTitle();
  EnDisableControls();
  FillGrid();
}

bool TdlgODImportScheme::IsIndex() const { return rbIndex->isChecked(); }

// Unlike the edit handlers it does not look at FSilentMode, so callers that may run during loading
// test that first.
void TdlgODImportScheme::SetModified() {
  if (!FEditable) return;
  FModified = true;
  EnDisableControls();
}

// Gives the first row of the type, which is also its index in FItems, or -1 when there is none.
int TdlgODImportScheme::FindRowByType(TVLEItemType type) const {
  for (int i = 0; i < RowCount(); ++i)
    if (FItems[size_t(i)]->ItemType == type) return i;
  return -1;
}

int TdlgODImportScheme::AltNumberCount() const {
  int n = 0;
  for (const auto& i : FItems) n += i->ItemType == itAltNumX;
  return n;
}

// Takes over the item. A position below 0 or past the end appends it.
void TdlgODImportScheme::AddItem(std::unique_ptr<TVLEItem> item, int before) {
  if (before < 0 || before > RowCount())
    FItems.push_back(std::move(item));
  else
    FItems.insert(FItems.begin() + before, std::move(item));
}

// Inserts the number just above the "add number" row, so alternatives stay in one block below the
// main number. Both of those rows must exist already.
bool TdlgODImportScheme::AddAltNumber(const QString& value) {
  const int link = FindRowByType(itAddAltNum), main = FindRowByType(itMainNum);
  // The distance is one more than the count of alternatives: none gives 1, three give 4, and five
  // give 6, which is refused. ClickAddNumber stops earlier, at kMaxAltRows.
  if (link - main > 5) {
    VelmMessageDlg(QStringLiteral("Sorry, you've exceeded the maximum number of allowed alternative phone numbers"), mtWarning, mbOK, 0);
    return false;
  }
  auto item = std::make_unique<TVLEItem>();
  item->ItemType = itAltNumX;
  item->Group = gPhoneNumber;
  item->Value = value;
  AddItem(std::move(item), link);
  return true;
}

// Rebuilds FItems from the schema in display order: phone numbers, standard properties, then
// custom properties if there are any fields. Rules for fields not in `fields` get no row and are
// therefore not written back. The whole load runs in silent mode, so setting the radio button
// neither asks nor clears values.
void TdlgODImportScheme::UpdateControls(const TImportConversion& schema, const TCustomFieldList* fields) {
  ++FSilentMode;
  edName->setText(schema.name.isEmpty() ? QLatin1String(kNewSchemaName) : schema.name);
  if (schema.name.isEmpty()) edName->selectAll();
  (schema.coltype == EColumnMatchType::cmt_occ_name ? rbName : rbIndex)->setChecked(true);
  // Opens both ranges fully first, since the limits set for the schema shown before would still
  // apply: a maximum of 10 would stand in the way of a new minimum of 12.
  velmsePhoneMin->SetMaxValue(32);
  velmsePhoneMax->SetMinValue(1);
  velmsePhoneMin->SetValue(schema.mincnrlen);
  velmsePhoneMax->SetValue(schema.maxcnrlen);
  FItems.clear();
  const auto item = [](const QString& name, TVLEItemType type, TVLEGroup group, const QString& value = QString(),
                       bool mandatory = false, int tag = 0) {
    auto i = std::make_unique<TVLEItem>();
    i->Name = name;
    i->ItemType = type;
    i->Group = group;
    i->Value = value;
    i->Mandatory = mandatory;
    i->Tag = tag;
    return i;
  };
  QString main, callAt;
  // Number 0 is the main phone number; the first such rule is taken.
  for (int i = 0; schema.cnr && i < schema.cnr->Count(); ++i)
    if (schema.cnr->GetItem(i)->num == 0 && main.isNull()) main = schema.cnr->GetItem(i)->rule->colid;
  for (int i = 0; schema.sf && i < schema.sf->Count(); ++i)
    if (schema.sf->GetItem(i)->id == EStandardField::sf_occ_calltime && callAt.isNull()) callAt = schema.sf->GetItem(i)->rule->colid;
  AddItem(item(QStringLiteral("Phone Numbers"), itGroup, gPhoneNumber));
  AddItem(item(QStringLiteral("Phone number 1"), itMainNum, gPhoneNumber, main, true));
  // This row must be added before the alternatives, because AddAltNumber looks it up to find their
  // place.
  AddItem(item(QStringLiteral("add number"), itAddAltNum, gPhoneNumber));
  // The alternatives keep the schema's order but not their numbers, which ReadFromControls assigns
  // anew.
  for (int i = 0; schema.cnr && i < schema.cnr->Count(); ++i)
    if (schema.cnr->GetItem(i)->num != 0) AddAltNumber(schema.cnr->GetItem(i)->rule->colid);
  AddItem(item(QStringLiteral("Standard Properties"), itGroup, gStandard));
  AddItem(item(QStringLiteral("Call at"), itCallAt, gStandard, callAt));
  if (fields && fields->Count() > 0) {
    AddItem(item(QStringLiteral("Custom Properties"), itGroup, gCustom));
    for (int i = 0; i < fields->Count(); ++i) {
      const TCustomField* f = fields->GetItem(i);
      QString value;
      for (int k = 0; schema.cf && k < schema.cf->Count(); ++k)
        if (schema.cf->GetItem(k)->field_id == f->id) {
          value = schema.cf->GetItem(k)->rule->colid;
          break;
        }
      // A field whose default value is blank has to be mapped, since there is nothing to fall back
      // on. The tag keeps the field's id for ReadFromControls.
      AddItem(item(f->name, itCustomProp, gCustom, value, f->def_value.trimmed().isEmpty(), f->id));
    }
  }
  FillGrid();
  vleMapping->setCurrentCell(FindRowByType(itMainNum), 1);
  SetTitle();
  EnDisableControls();
  --FSilentMode;
}

// Replaces all cells and buttons with new ones, so pointers to old cells must not be used after
// it. The silent mode is a counter, which lets this run inside UpdateControls without ending its
// silence.
void TdlgODImportScheme::FillGrid() {
  ++FSilentMode;
  vleMapping->clearContents();
  vleMapping->setRowCount(RowCount());
  const int main = FindRowByType(itMainNum);
  const bool canAdd = FEditable && AltNumberCount() < odimportscheme::kMaxAltRows;
  for (int r = 0; r < RowCount(); ++r) {
    const TVLEItem& it = *FItems[size_t(r)];
    QString name = it.Name;
    // The label comes from the position: with the main number in row 1, row 2 gives 2 - 1 + 1 = 2,
    // "Phone number 2". Deleting a number thus renumbers those below it.
    if (it.ItemType == itAltNumX) name = QStringLiteral("Phone number %1").arg(r - main + 1);
    auto* key = new QTableWidgetItem(name);
    key->setFlags(Qt::ItemIsEnabled);
    auto* value = new QTableWidgetItem(it.Value);
    if (it.ItemType == itGroup) {
      QFont f = key->font();
      f.setItalic(true);
      key->setFont(f);
      key->setForeground(QColor(64, 64, 64));
      for (QTableWidgetItem* c : {key, value}) c->setBackground(QColor(0xE0, 0xE0, 0xE0));
      // Headings and the add row hold no value, so their source cell can be neither selected nor
      // edited.
      value->setFlags(Qt::NoItemFlags);
    } else if (it.ItemType == itAddAltNum) {
      value->setFlags(Qt::NoItemFlags);
      key->setText(QString());
      auto* link = new QToolButton(vleMapping);
      link->setObjectName(QStringLiteral("btnAddNumber"));
      link->setText(QStringLiteral("add number"));
      link->setAutoRaise(true);
      link->setEnabled(canAdd);
      link->setStyleSheet(canAdd ? QStringLiteral("color: blue; text-decoration: underline") : QStringLiteral("color: gray; text-decoration: underline"));
      connect(link, &QToolButton::clicked, this, [this] { ClickAddNumber(); });
      vleMapping->setCellWidget(r, 0, link);
    } else {
      value->setFlags(FEditable ? (Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable) : Qt::ItemIsEnabled);
      // The hint is kept in its own role and not as cell text, so it does not turn up in the
      // editor or in the item's value.
      if (it.Value.isEmpty()) {
        value->setForeground(Qt::gray);
        if (it.Mandatory) {
          value->setIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
          value->setData(odimportscheme::kPlaceholderRole,
                         QStringLiteral("<please, specify property %1>").arg(odimportscheme::MatchTypeText(IsIndex())));
        } else {
          value->setData(odimportscheme::kPlaceholderRole, QStringLiteral("<not mapped>"));
        }
      }
      key->setBackground(QColor(0xF0, 0xF0, 0xF0));
    }
    vleMapping->setItem(r, 0, key);
    vleMapping->setItem(r, 1, value);
    auto* third = new QTableWidgetItem;
    third->setFlags(Qt::NoItemFlags);
    vleMapping->setItem(r, 2, third);
    if (it.ItemType == itAltNumX) {
      auto* del = new QToolButton(vleMapping);
      del->setObjectName(QStringLiteral("btnDeleteNumber"));
      del->setIcon(style()->standardIcon(QStyle::SP_DialogDiscardButton));
      del->setAutoRaise(true);
      del->setEnabled(FEditable);
      // The captured row stays right because each change to the rows rebuilds the grid and with it
      // these buttons.
      connect(del, &QToolButton::clicked, this, [this, r] { ClickDeleteAltNumber(r); });
      vleMapping->setCellWidget(r, 2, del);
    }
  }
  // Goes back to the default palette first, so that the read-only background disappears when the
  // dialog becomes editable again.
  vleMapping->setPalette(QPalette());
  if (!FEditable) {
    QPalette p = vleMapping->palette();
    p.setColor(QPalette::Base, QColor(248, 248, 248));
    vleMapping->setPalette(p);
  }
  --FSilentMode;
}

// Adds an empty row for the user to fill in; it returns false when nothing was added. If the row
// stays empty, ReadFromControls skips it.
bool TdlgODImportScheme::ClickAddNumber() {
  if (!FEditable || AltNumberCount() >= odimportscheme::kMaxAltRows) return false;
  if (!AddAltNumber(QString())) return false;
  FillGrid();
  SetModified();
  return true;
}

// Only alternative numbers can be deleted; any other row, or one out of range, gives false and
// changes nothing.
bool TdlgODImportScheme::ClickDeleteAltNumber(int row) {
  if (!FEditable || row < 0 || row >= RowCount() || FItems[size_t(row)]->ItemType != itAltNumX) return false;
  FItems.erase(FItems.begin() + row);
  FillGrid();
  SetModified();
  return true;
}

// Stores the trimmed text in the item. False means the value was refused and the old one stands;
// an unchanged value gives true without a rebuild. An empty text is accepted in both modes and
// means not mapped.
bool TdlgODImportScheme::SetRowValue(int row, const QString& text) {
  if (row < 0 || row >= RowCount()) return false;
  TVLEItem& it = *FItems[size_t(row)];
  if (it.ItemType == itGroup || it.ItemType == itAddAltNum || !FEditable) return false;
  const QString v = text.trimmed();
  if (IsIndex() && !v.isEmpty()) {
    // Leading zeros are allowed ("032" is column 32).
    bool ok = std::all_of(v.begin(), v.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    const int n = ok ? v.toInt(&ok) : 0;
    if (!ok || n < 1 || n > 32) {
      VelmMessageDlg(QStringLiteral("Invalid format. Expected integer value from 1 to 32."), mtWarning, mbOK, 0,
                     QStringLiteral("Invalid Value"));
      return false;
    }
  }
  if (it.Value == v) return true;
  it.Value = v;
  // The rebuild updates the hint and the warning icon, which depend on whether the value is empty.
  if (FSilentMode == 0) {
    FillGrid();
    SetModified();
  }
  return true;
}

// Returns whether the switch may go ahead. The user is asked only when editing, as loading a
// schema sets the radio buttons as well.
bool TdlgODImportScheme::BeforeChangePropertyType() {
  if (FSilentMode > 0 || !FEditable) return true;
  return VelmMessageDlg(QStringLiteral("All import column identifiers will be reset. Do you wish to continue?"), mtWarning,
                        mbOK | mbCancel, 0, QStringLiteral("Changing mapping type")) == mrOk;
}

void TdlgODImportScheme::MatchTypeChanged() {
  if (FSilentMode > 0) return;
  // A column name is no use as an index and the other way round, so all values go; the rows for
  // alternative numbers stay, empty.
  for (auto& i : FItems) i->Value.clear();
  FillGrid();
  SetModified();
}

void TdlgODImportScheme::SetTitle() {
  QString name = edName->text();
  if (name.isEmpty()) name = QLatin1String(kNewSchemaName);
  QString title = QStringLiteral("%1 - Import Schema").arg(name);
  if (!FEditable) title += QStringLiteral(" - Read Only");
  setWindowTitle(title);
}

void TdlgODImportScheme::EnDisableControls() {
  for (QWidget* w : std::initializer_list<QWidget*>{edName, velmsePhoneMin, velmsePhoneMax, rbName, rbIndex}) w->setEnabled(FEditable);
  // The grid itself stays enabled when read-only, so that it can still be scrolled; only editing
  // is turned off.
  vleMapping->setEditTriggers(FEditable ? QAbstractItemView::AllEditTriggers : QAbstractItemView::NoEditTriggers);
  btnOK->setEnabled(FEditable && FModified);
}

// Returns the first problem found, or an empty string. After the name it checks the mandatory rows
// from the top, so an unmapped main number is reported as "Phone number 1 can not be empty" before
// any custom property.
QString TdlgODImportScheme::ValidationError() const {
  const QString name = edName->text().trimmed();
  if (name.isEmpty() || name == QLatin1String(kNewSchemaName)) return QStringLiteral("Please, specify schema name");
  for (const QString& used : FUsedNames)
    if (used.compare(edName->text(), Qt::CaseInsensitive) == 0)
      return QStringLiteral("Schema Name \"%1\" already used").arg(edName->text());
  const int main = FindRowByType(itMainNum);
  for (int r = 0; r < RowCount(); ++r) {
    const TVLEItem& it = *FItems[size_t(r)];
    if (it.ItemType == itGroup || it.ItemType == itAddAltNum) continue;
    if (it.Mandatory && it.Value.trimmed().isEmpty()) {
      const QString n = it.ItemType == itAltNumX ? QStringLiteral("Phone number %1").arg(r - main + 1) : it.Name;
      return QStringLiteral("%1 can not be empty").arg(n);
    }
  }
  return QString();
}

void TdlgODImportScheme::OKClick() {
  if (!FEditable) return;
  // Text still being typed reaches its item through itemChanged this way, before the check below
  // reads the items.
  vleMapping->setCurrentCell(-1, -1);  // closes the cell editor
  const QString e = ValidationError();
  if (!e.isEmpty()) {
    VelmMessageDlg(e, mtWarning, mbOK, 0);
    return;
  }
  accept();
}

// Replaces the rules of the given schema, whose three rule lists must exist. Unmapped alternatives
// and custom properties get no rule, while the main number and the call time get one even when
// their value is empty.
void TdlgODImportScheme::ReadFromControls(TImportConversion& schema) const {
  schema.name = edName->text().trimmed();
  schema.mincnrlen = velmsePhoneMin->GetValue();
  schema.maxcnrlen = velmsePhoneMax->GetValue();
  schema.coltype = rbName->isChecked() ? EColumnMatchType::cmt_occ_name : EColumnMatchType::cmt_occ_number;
  schema.cnr->Clear();
  schema.sf->Clear();
  schema.cf->Clear();
  const auto cnr = [&](int num, const QString& colid) {
    auto* r = new TContactNumberImportMatchRule(&schema);
    r->num = num;
    r->rule->colid = colid;
    r->rule->mandatory = true;
    schema.cnr->Add(r);
  };
  const int main = FindRowByType(itMainNum);
  cnr(0, main >= 0 ? Item(main).Value : QString());
  // Empty rows are skipped without using up a number: the alternatives "A", empty and "B" are
  // written as 1 and 2.
  int num = 1;
  for (const auto& it : FItems)
    if (it->ItemType == itAltNumX && !it->Value.isEmpty()) cnr(num++, it->Value);
  auto* sf = new TStandardFieldImportMatchRule(&schema);
  sf->id = EStandardField::sf_occ_calltime;
  const int callAt = FindRowByType(itCallAt);
  sf->rule->colid = callAt >= 0 ? Item(callAt).Value : QString();
  sf->rule->mandatory = true;
  schema.sf->Add(sf);
  for (const auto& it : FItems)
    if (it->ItemType == itCustomProp && !it->Value.isEmpty()) {
      auto* r = new TCustomFieldImportMatchRule(&schema);
      r->field_id = it->Tag;
      r->rule->colid = it->Value;
      r->rule->mandatory = true;
      schema.cf->Add(r);
    }
}
