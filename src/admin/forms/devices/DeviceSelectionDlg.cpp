/*
 * Shows a searchable list of devices and hands back a copy of the chosen one. The base dialog
 * supplies the search edit, grid, count and buttons and turns typing into ApplyFilter calls; the
 * device dialog answers them by filling its rows once, filtering them and refreshing the grid. The
 * grid reads its cells through a mediator that looks into the filtered rows, so rows, row count
 * and current row must be updated in that order. The caller's lists have to be set before the
 * first filtering.
 */
#include "core/ServerRecords.h"

#include "forms/devices/DeviceSelectionDlg.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/CentralLists.h"
#include "core/ResidentDevices.h"
#include "core/UserDevAssocs.h"
#include "core/VelmUsers.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridColumns.h"
#include "grid/VedavoGridMediator.h"

using namespace VelmGrid;

namespace {
qint64 selectionKey(const DB_ID& id) { return qint64((quint64(id.boxID) << 32) | quint32(id.dbID)); }
}  // namespace

void TDeviceSelectionRows::Fill(const TResidentDeviceList& devices, const TVelmUserList* users,
                                const TVelmUserDevAssList* assignment) {
  FAll.clear();
  for (int i = 0; i < devices.Count(); ++i) {
    TResidentDevice* d = devices.Devices(i);
    if (d->InternalObjectState() == iosDeleted) continue;
    TDeviceInfo info;
    info.DeviceId = selectionKey(d->GetObjectId());
    info.UniqueId = d->UniqueId();
    info.DeviceType = d->DeviceType();
    if (TDeviceProfile* p = d->Profile()) info.ProfileName = p->Name();
    // Both lists are needed to name the users. Without them AssignedTo stays empty, and the row
    // counts as free because AlreadyAssigned looks at that text.
    if (assignment && users) {
      QStringList names;
      for (const DB_ID& u : assignment->GetUserIdsByDevID(d->GetObjectId()))
        if (const TVelmUser* user = users->GetVelmUserByUserId(u)) names << user->FirstName + QLatin1Char(' ') + user->LastName;
      info.AssignedTo = names.join(QStringLiteral("; "));
    }
    FAll.push_back(info);
  }
  // Plain string order, so "10" comes before "9". Sorting happens before SetFilter takes addresses
  // of the rows, since it moves them about.
  std::sort(FAll.begin(), FAll.end(), [](const TDeviceInfo& a, const TDeviceInfo& b) { return a.UniqueId < b.UniqueId; });
  FFilled = true;
}

void TDeviceSelectionRows::SetFilter(const QString& keyword, bool freeOnly) {
  FShown.clear();
  for (const TDeviceInfo& r : FAll) {
    if (freeOnly && r.AlreadyAssigned()) continue;
    if (!keyword.isEmpty() && !r.UniqueId.contains(keyword, Qt::CaseInsensitive) &&
        !r.DeviceType.contains(keyword, Qt::CaseInsensitive) && !r.ProfileName.contains(keyword, Qt::CaseInsensitive) &&
        !r.AssignedTo.contains(keyword, Qt::CaseInsensitive))
      continue;
    // Holds a pointer into FAll and no copy, so it is valid until the next Fill; SetFilter must
    // run again after that.
    FShown.push_back(&r);
  }
}

// ---- the base dialog

TBaseSelectionDialog::TBaseSelectionDialog(QWidget* parent) : TVelmDialog(parent) {
  setWindowTitle(QStringLiteral("Select"));
  auto* layout = new QVBoxLayout(this);
  auto* search = new QHBoxLayout;
  auto* label = new QLabel(QStringLiteral("&Quick Search"), this);
  edSearch = new QLineEdit(this);
  edSearch->setObjectName(QStringLiteral("edSearch"));
  label->setBuddy(edSearch);
  sbClearFilter = new QToolButton(this);
  sbClearFilter->setObjectName(QStringLiteral("sbClearFilter"));
  sbClearFilter->setText(QStringLiteral("x"));
  sbClearFilter->setToolTip(QStringLiteral("Clear filter"));
  search->addWidget(label);
  search->addWidget(edSearch, 1);
  search->addWidget(sbClearFilter);
  layout->addLayout(search);
  Grid = new TVedavoGrid(this);
  Grid->setObjectName(QStringLiteral("Grid"));
  layout->addWidget(Grid, 1);
  auto* bottom = new QHBoxLayout;
  stCount = new QLabel(QStringLiteral("Count: 0"), this);
  stCount->setObjectName(QStringLiteral("stCount"));
  bottom->addWidget(stCount, 1);
  btnOK = new QPushButton(QStringLiteral("&OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  bottom->addWidget(btnOK);
  bottom->addWidget(btnCancel);
  layout->addLayout(bottom);
  connect(edSearch, &QLineEdit::textChanged, this, [this](const QString& t) { ApplyFilter(t); });
  // Emptying the edit raises textChanged, which runs ApplyFilter with an empty text; no separate
  // refresh is needed.
  connect(sbClearFilter, &QToolButton::clicked, edSearch, &QLineEdit::clear);
  connect(btnOK, &QPushButton::clicked, this, [this] {
    if (btnOK->isEnabled()) accept();
  });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  edSearch->installEventFilter(this);
  Grid->installEventFilter(this);
  // OK follows the current row, and the double click and Enter handlers test the button, so this
  // one rule governs the ways to accept.
  Grid->OnCurrentCellChanged = [this](TVedavoGrid*) { btnOK->setEnabled(Grid->DataRow() >= 0); };
  Grid->OnDblClickDataCell = [this](TVedavoGrid*, int, TRowData, int, int) {
    if (btnOK->isEnabled()) accept();
  };
}

TBaseSelectionDialog::~TBaseSelectionDialog() = default;

void TBaseSelectionDialog::SetRowCount(int rows) { stCount->setText(QStringLiteral("Count: %1").arg(rows)); }

bool TBaseSelectionDialog::eventFilter(QObject* watched, QEvent* event) {
  // Down and Up in the search edit move the grid's current row, within the rows.
  if (watched == edSearch && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Down || key == Qt::Key_Up) {
      // With three rows and row 2 current, Down gives 3 and is refused; with no current row (-1)
      // Down gives 0. The key is swallowed in either case, so focus and cursor stay in the edit.
      const int row = Grid->DataRow() + (key == Qt::Key_Down ? 1 : -1);
      if (row >= 0 && row < Grid->DataRowCount()) Grid->SetDataRow(row);
      return true;
    }
  }
  // Enter in the grid with a current row closes with OK.
  if (watched == Grid && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && Grid->DataRow() >= 0 && btnOK->isEnabled()) {
      accept();
      return true;
    }
  }
  return TVelmDialog::eventFilter(watched, event);
}

// ---- the device selection

class TDeviceSelectionMediator : public TVedavoGridMediator {
public:
  explicit TDeviceSelectionMediator(TDeviceSelectionDialog* f) : F(f) {}
  TDeviceSelectionDialog* F;
  int GetRootChildrenCount(TVedavoGrid*) override { return int(F->FRows.Shown().size()); }
  // The row data is the index into Shown. GetCellValue has to decode it with the same -1 for
  // "none".
  void GetRootChild(TVedavoGrid*, int i, TVedavoGridRowInfo& info) override { info.Data = IntToRowData(i, -1); }
  QVariant GetCellValue(TVedavoGrid*, int col, TRowData row, TGetCellValuePurpose) override {
    const int r = RowDataToInt(row, -1);
    // The grid can still hold an index from a longer list when the filter has just shortened
    // Shown, so the range is checked before the access.
    if (r < 0 || r >= int(F->FRows.Shown().size())) return QString();
    const TDeviceInfo* d = F->FRows.Shown()[std::size_t(r)];
    // The numbers follow the order of the captions in the dialog's constructor, and column 0 must
    // stay the unique ID because done() reads it.
    switch (col) {
      case 0: return d->UniqueId;
      case 1: return d->DeviceType;
      case 2: return d->ProfileName;
      case 3: return d->AssignedTo;
      default: return QString();
    }
  }
};

TDeviceSelectionDialog::TDeviceSelectionDialog(QWidget* parent)
    : TBaseSelectionDialog(parent), FMediator(std::make_unique<TDeviceSelectionMediator>(this)) {
  setObjectName(QStringLiteral("DeviceSelectionDialog"));
  setWindowTitle(QStringLiteral("Select Device"));
  chbShowFree = new QCheckBox(QStringLiteral("Show &free devices only"), this);
  chbShowFree->setObjectName(QStringLiteral("chbShowFree"));
  // Index 1 puts the box between the search row (0) and the grid; the cast relies on the base
  // having made a QVBoxLayout.
  static_cast<QVBoxLayout*>(layout())->insertWidget(1, chbShowFree);
  const struct {
    const char* caption;
    int width;
  } cols[] = {{"Device Id", 140}, {"Device Type", 120}, {"Profile Name", 140}, {"Assigned To", 180}};
  for (int i = 0; i < 4; ++i) {
    TVedavoGridColumn* c = Grid->AddColumn();
    c->SetTag(i);
    c->SetHeaderCaption(QString::fromLatin1(cols[i].caption));
    c->SetWidth(cols[i].width);
    c->SetSortable(true);
  }
  Grid->SetMediator(FMediator.get());
  connect(chbShowFree, &QCheckBox::toggled, this, [this] { ApplyFilter(edSearch->text()); });
  resize(640, 420);
}

// The grid is a child widget and is destroyed by the QWidget base, after FMediator is gone, so it
// must let go of the mediator here.
TDeviceSelectionDialog::~TDeviceSelectionDialog() { Grid->SetMediator(nullptr); }

void TDeviceSelectionDialog::ApplyFilter(const QString& filter) {
  // The rows are read once, at the first filtering; lists set later have no effect. If there is no
  // device list at all, the rows stay unfilled and the next call tries again.
  if (!FRows.Filled()) {
    const TResidentDeviceList* devices = FDevices ? FDevices : CentralLists().ResidentDevices;
    if (devices) FRows.Fill(*devices, FEditUsers, FEditAssignment);
  }
  FRows.SetFilter(filter, chbShowFree->isChecked());
  Grid->UpdateRowCount();
  // Picks the first match when nothing is current, so that a search can be followed directly by
  // OK.
  if (Grid->DataRow() < 0 && !FRows.Shown().empty()) Grid->SetDataRow(0);
  Grid->viewport()->update();
  SetRowCount(int(FRows.Shown().size()));
  btnOK->setEnabled(Grid->DataRow() >= 0 && !FRows.Shown().empty());
}

void TDeviceSelectionDialog::showEvent(QShowEvent* event) {
  TBaseSelectionDialog::showEvent(event);
  // Skipped when the rows are already filled, which keeps a filter applied before the dialog was
  // shown.
  if (!FRows.Filled()) ApplyFilter(QString());
}

// Accepting and rejecting both end here, so a row is noted after Cancel too and the caller has to
// check the dialog's result. The lookup comes before the base call, while the grid still has its
// current row.
void TDeviceSelectionDialog::done(int result) {
  // The row whose unique ID the current row shows.
  // The grid may be sorted: the row is found by the unique ID its first column shows.
  FSelected.reset();
  const TRowData data = Grid->DataRow() >= 0 ? Grid->CurrentRowData() : nullptr;
  const QString uniqueId =
      data && FMediator ? FMediator->GetCellValue(Grid, 0, data, TGetCellValuePurpose::gvForDisplay).toString() : QString();
  if (!uniqueId.isEmpty())
    for (const TDeviceInfo& r : FRows.All())
      if (r.UniqueId == uniqueId) {
        // A copy, so the selection does not depend on the rows staying as they are.
        FSelected = std::make_unique<TDeviceInfo>(r);
        break;
      }
  TBaseSelectionDialog::done(result);
}
