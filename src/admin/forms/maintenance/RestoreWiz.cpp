#include "RestoreWiz.h"

#include "common/VelmDateTimeUtils.h"
#include "common/VelmIni.h"
#include "core/Globals.h"
#include "core/MessageDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace BackupDefs;

namespace {

constexpr int kRwDataRole = Qt::UserRole;
const char* const kRwPageCaptions[] = {"Select Backup source", "Detected backups", "Items to restore"};
const QString kRwSection = QStringLiteral("TfrmBackup");
// The wizard's message boxes carry the page's name.
const QString kRwBoxTitle = QStringLiteral("Restore");

struct RwCursor {
  RwCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~RwCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

TRestoreWizFrame::TRestoreWizFrame(QWidget* parent)
    : QWidget(parent), FResotreDirInfo(std::make_unique<TRestoreDirInfo>()), FMergedItems(std::make_unique<TMergedBackupItemList>()) {
  setObjectName(QStringLiteral("RestoreWiz"));
  CanRestore = [] { return HasEditRight(artRestore); };
  auto* top = new QVBoxLayout(this);
  Title = new QLabel(this);
  Title->setObjectName(QStringLiteral("Title"));
  QFont bold = Title->font();
  bold.setBold(true);
  Title->setFont(bold);
  top->addWidget(Title);
  pcWizard = new QStackedWidget(this);
  pcWizard->setObjectName(QStringLiteral("pcWizard"));
  top->addWidget(pcWizard, 1);

  auto* src = new QWidget;
  auto* sl = new QVBoxLayout(src);
  auto* grp = new QGroupBox(QStringLiteral("Restore backup from ..."), src);
  auto* gl = new QVBoxLayout(grp);
  rbLocalPC = new QRadioButton(QStringLiteral("Local PC"), grp);
  rbLocalPC->setObjectName(QStringLiteral("rbLocalPC"));
  rbLocalPC->setChecked(true);
  gl->addWidget(rbLocalPC);
  auto* dirRow = new QHBoxLayout;
  edLocalDir = new QLineEdit(grp);
  edLocalDir->setObjectName(QStringLiteral("edLocalDir"));
  btnBrowse = new QPushButton(QStringLiteral("..."), grp);
  btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
  dirRow->addWidget(edLocalDir, 1);
  dirRow->addWidget(btnBrowse);
  gl->addLayout(dirRow);
  rbFTP = new QRadioButton(QStringLiteral("FTP"), grp);
  rbFTP->setObjectName(QStringLiteral("rbFTP"));
  gl->addWidget(rbFTP);
  cbFTPAccounts = new QComboBox(grp);
  cbFTPAccounts->setObjectName(QStringLiteral("cbFTPAccounts"));
  gl->addWidget(cbFTPAccounts);
  sl->addWidget(grp);
  sl->addStretch(1);
  pcWizard->addWidget(src);

  auto* sel = new QWidget;
  auto* bl = new QVBoxLayout(sel);
  bl->addWidget(new QLabel(QStringLiteral("Select backup from the list"), sel));
  lvBackups = new QTreeWidget(sel);
  lvBackups->setObjectName(QStringLiteral("lvBackups"));
  lvBackups->setRootIsDecorated(false);
  lvBackups->setHeaderLabels({QStringLiteral("Velm IP address / Name"), QStringLiteral("Date"), QStringLiteral("Time")});
  lvBackups->setColumnWidth(0, 150);
  lvBackups->setColumnWidth(1, 100);
  lvBackups->setColumnWidth(2, 100);
  bl->addWidget(lvBackups, 1);
  pcWizard->addWidget(sel);

  auto* items = new QWidget;
  auto* il = new QVBoxLayout(items);
  il->addWidget(new QLabel(QStringLiteral("Specify items to restore"), items));
  lvRestoreItems = new QTreeWidget(items);
  lvRestoreItems->setObjectName(QStringLiteral("lvRestoreItems"));
  lvRestoreItems->setHeaderHidden(true);
  lvRestoreItems->setRootIsDecorated(false);
  lvRestoreItems->setContextMenuPolicy(Qt::CustomContextMenu);
  auto* pm = new QMenu(this);
  pm->addAction(QStringLiteral("Check all items"), this, [this] { CheckAllRestoreItems(true); });
  pm->addAction(QStringLiteral("Uncheck all items"), this, [this] { CheckAllRestoreItems(false); });
  connect(lvRestoreItems, &QWidget::customContextMenuRequested, this,
          [this, pm](const QPoint& p) { pm->popup(lvRestoreItems->viewport()->mapToGlobal(p)); });
  il->addWidget(lvRestoreItems, 1);
  pcWizard->addWidget(items);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btnPrev = new QPushButton(QStringLiteral("< &Back"), this);
  btnPrev->setObjectName(QStringLiteral("btnPrev"));
  btnNext = new QPushButton(QStringLiteral("&Next >"), this);
  btnNext->setObjectName(QStringLiteral("btnNext"));
  btnFinish = new QPushButton(QStringLiteral("&Restore"), this);
  btnFinish->setObjectName(QStringLiteral("btnFinish"));
  buttons->addWidget(btnPrev);
  buttons->addWidget(btnNext);
  buttons->addWidget(btnFinish);
  top->addLayout(buttons);

  auto reeval = [this] { EnDisableControls(); };
  connect(rbLocalPC, &QRadioButton::toggled, this, reeval);
  connect(edLocalDir, &QLineEdit::textChanged, this, reeval);
  connect(cbFTPAccounts, &QComboBox::currentIndexChanged, this, reeval);
  connect(lvBackups, &QTreeWidget::itemSelectionChanged, this, reeval);
  connect(lvRestoreItems, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* row) { ItemChecked(row); });
  connect(btnNext, &QPushButton::clicked, this, &TRestoreWizFrame::NextClicked);
  connect(btnPrev, &QPushButton::clicked, this, &TRestoreWizFrame::PrevClicked);
  connect(btnFinish, &QPushButton::clicked, this, &TRestoreWizFrame::RestoreClicked);
  connect(btnBrowse, &QPushButton::clicked, this, &TRestoreWizFrame::BrowseClicked);
  SetActivePage(tsRestoreSource);
}

TRestoreWizFrame::~TRestoreWizFrame() = default;

int TRestoreWizFrame::ActivePage() const { return pcWizard->currentIndex(); }

void TRestoreWizFrame::Reset() {
  cbFTPAccounts->clear();
  if (BackupMgr) {
    TFTPAccountList* a = BackupMgr->FTPAccounts();
    for (int i = 0; i < a->Count(); ++i) cbFTPAccounts->addItem(a->Items(i)->FullAccountName(), a->Items(i)->Id);
  }
  SetActivePage(tsRestoreSource);
  const int type = SafeReadIntegerSetting(kRwSection, QStringLiteral("RestoreSourceType"));
  if (type == 0) rbLocalPC->setChecked(true);
  if (type == 1) rbFTP->setChecked(true);
  const int idx = cbFTPAccounts->findData(SafeReadIntegerSetting(kRwSection, QStringLiteral("RestoreFtpAccountId")));
  cbFTPAccounts->setCurrentIndex(idx >= 0 ? idx : (cbFTPAccounts->count() > 0 ? 0 : -1));
  edLocalDir->setText(BackupMgr ? BackupMgr->GetLastLocalDir() : QString());
  EnDisableControls();
}

QStringList TRestoreWizFrame::GetBackupDirNames(const QString& dir) {
  QStringList out;
  if (dir.isEmpty()) return out;
  const QDir d(dir);
  if (QFileInfo::exists(d.filePath(QStringLiteral("ver")))) out << d.absolutePath();
  for (const QString& sub : d.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
    const QString full = d.absoluteFilePath(sub);
    if (QFileInfo::exists(full + QStringLiteral("/ver"))) out << full;
  }
  return out;
}

bool TRestoreWizFrame::SelectSource_NextClicked() {
  FResotreDirInfo->Clear();
  if (rbLocalPC->isChecked()) {
    FResotreDirInfo->Source = TRestoreSource::rsLocalDir;
    for (const QString& f : GetBackupDirNames(edLocalDir->text())) FResotreDirInfo->AddLocalBackup(QFileInfo(f).fileName(), f);
  } else {
    FResotreDirInfo->Source = TRestoreSource::rsFTP;
    FResotreDirInfo->FTPAccountId = cbFTPAccounts->currentData().toInt();
    FResotreDirInfo->FTPPath = QStringLiteral("/");
    QStringList dirs;
    int rc = 0;
    {
      RwCursor busy;
      rc = BackupMgr->GetFTPDirectories(dirs, FResotreDirInfo->FTPAccountId);
    }
    if (rc != 0) {
      VelmMessageDlg(QStringLiteral("Error occured while accessing remote FTP directory: %1").arg(GetErrorMessage(rc)),
                     mtError, mbOK, 0, kRwBoxTitle);
      return false;
    }
    for (const QString& n : dirs)
      if (n != QLatin1String(".") && n != QLatin1String("..")) FResotreDirInfo->AddBackup(std::make_unique<TBackupInfo>(n));
  }
  if (BackupMgr) BackupMgr->AddLocalDir(edLocalDir->text());
  if (FResotreDirInfo->Count() == 0) {
    VelmMessageDlg(QStringLiteral("No backups found in the specified directory."), mtWarning, mbOK, 0, kRwBoxTitle);
    return false;
  }
  try {
    SafeWriteIntegerSetting(kRwSection, QStringLiteral("RestoreSourceType"), int(FResotreDirInfo->Source));
    if (FResotreDirInfo->Source == TRestoreSource::rsFTP)
      SafeWriteIntegerSetting(kRwSection, QStringLiteral("RestoreFtpAccountId"), FResotreDirInfo->FTPAccountId);
  } catch (...) {
    // The settings file refused; the restore goes on.
  }
  if (FResotreDirInfo->Count() == 1) {
    FResotreDirInfo->SetSelected(FResotreDirInfo->Backups(0));
    SetActivePage(tsSelectItems);
  } else {
    SetActivePage(tsSelectBackup);
  }
  return true;
}

void TRestoreWizFrame::NextClicked() {
  switch (ActivePage()) {
    case tsRestoreSource: SelectSource_NextClicked(); break;
    case tsSelectBackup:
      if (!lvBackups->selectedItems().isEmpty()) {
        QTreeWidgetItem* r = lvBackups->selectedItems().first();
        FResotreDirInfo->SetSelected(FResotreDirInfo->Backups(r->data(0, kRwDataRole).toInt()));
        SetActivePage(tsSelectItems);
      }
      break;
    default: break;
  }
}

void TRestoreWizFrame::PrevClicked() {
  if (ActivePage() > 0) SetActivePage(ActivePage() - 1);
}

void TRestoreWizFrame::SetActivePage(int page) {
  Title->setText(QString::fromLatin1(kRwPageCaptions[page]));
  if (page == tsSelectBackup) {
    TBackupInfo* keep = FResotreDirInfo->Selected();
    lvBackups->clear();
    const QLocale loc;
    for (int i = 0; i < FResotreDirInfo->Count(); ++i) {
      const TBackupInfo* b = FResotreDirInfo->Backups(i);
      auto* r = new QTreeWidgetItem(lvBackups);
      r->setText(0, b->VelmIP.isEmpty() ? b->Name : b->VelmIP);
      r->setText(1, b->Timestamp.isValid() ? loc.toString(b->Timestamp.date(), QLocale::ShortFormat) : QStringLiteral("---"));
      r->setText(2, b->Timestamp.isValid() ? TimeToStr(b->Timestamp.time()) : QStringLiteral("---"));
      r->setData(0, kRwDataRole, i);
      if (b == keep) lvBackups->setCurrentItem(r);
    }
  }
  if (page == tsSelectItems) FillRestoreItemsTable();
  pcWizard->setCurrentIndex(page);
  EnDisableControls();
}

QString TRestoreWizFrame::GetLocalBackupPath() const {
  const TBackupInfo* b = FResotreDirInfo->Selected();
  return b ? b->FullPath : QString();
}

const TMergedBackupItem* TRestoreWizFrame::ItemOf(const QTreeWidgetItem* row) const {
  return row ? reinterpret_cast<const TMergedBackupItem*>(row->data(0, kRwDataRole).value<quintptr>()) : nullptr;
}

QList<QTreeWidgetItem*> TRestoreWizFrame::ItemRows() const {
  QList<QTreeWidgetItem*> out;
  for (int g = 0; g < lvRestoreItems->topLevelItemCount(); ++g) {
    QTreeWidgetItem* grp = lvRestoreItems->topLevelItem(g);
    for (int i = 0; i < grp->childCount(); ++i) out << grp->child(i);
  }
  // List order is the merged order.
  std::sort(out.begin(), out.end(), [](QTreeWidgetItem* a, QTreeWidgetItem* b) {
    return a->data(0, kRwDataRole + 1).toInt() < b->data(0, kRwDataRole + 1).toInt();
  });
  return out;
}

QTreeWidgetItem* TRestoreWizFrame::ConfigRow() const {
  for (QTreeWidgetItem* r : ItemRows())
    if (ItemOf(r)->Id() == QLatin1String("1")) return r;
  return nullptr;
}

QString TRestoreWizFrame::GetSelectedItemIds() const {
  QStringList ids;
  for (QTreeWidgetItem* r : ItemRows())
    if (r->checkState(0) == Qt::Checked) ids << ItemOf(r)->Id();
  return ids.join(QLatin1Char(';'));
}

bool TRestoreWizFrame::CanSelectRestoreItem(const TMergedBackupItem* item) const {
  switch (item->Existance) {
    case TBackupItemExistance::bieBoth: return true;
    case TBackupItemExistance::bieRestore: return FIsConfigItemSelected;
    default: return false;
  }
}

void TRestoreWizFrame::FillRestoreItemsTable() {
  RwCursor busy;
  ++FSilentMode;
  struct Leave {
    int& n;
    ~Leave() { --n; }
  } leave{FSilentMode};
  lvRestoreItems->clear();
  if (FResotreDirInfo->Source == TRestoreSource::rsLocalDir)
    FMergedItems->MergeItems(*BackupMgr->VelmBackupItems(), -1, GetLocalBackupPath() + QStringLiteral("/ver"));
  else
    FMergedItems->MergeItems(*BackupMgr->VelmBackupItems(), FResotreDirInfo->FTPAccountId, GetSelectedFtpPath());
  QStringList headers{QStringLiteral("General")};
  for (int i = 0; i < FMergedItems->Count(); ++i)
    if (!headers.contains(FMergedItems->Items(i)->Group())) headers << FMergedItems->Items(i)->Group();
  std::vector<QTreeWidgetItem*> groups(size_t(headers.size()), nullptr);
  FIsConfigItemSelected = false;
  for (int i = 0; i < FMergedItems->Count(); ++i) {
    const TMergedBackupItem* m = FMergedItems->Items(i);
    qsizetype g = headers.indexOf(m->Group());
    if (g < 0) g = 0;
    if (!groups[size_t(g)]) {
      groups[size_t(g)] = new QTreeWidgetItem(lvRestoreItems);
      groups[size_t(g)]->setText(0, headers[g]);
      groups[size_t(g)]->setFlags(Qt::ItemIsEnabled);
      groups[size_t(g)]->setFirstColumnSpanned(true);
      QFont f = lvRestoreItems->font();
      f.setBold(true);
      groups[size_t(g)]->setFont(0, f);
    }
    auto* r = new QTreeWidgetItem(groups[size_t(g)]);
    r->setText(0, m->Name());
    r->setData(0, kRwDataRole, QVariant::fromValue(reinterpret_cast<quintptr>(m)));
    r->setData(0, kRwDataRole + 1, i);
    r->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    const bool config = m->Id() == QLatin1String("1");
    r->setCheckState(0, config ? Qt::Checked : Qt::Unchecked);
    if (config) FIsConfigItemSelected = true;
  }
  lvRestoreItems->expandAll();
  CheckAllRestoreItems(true);
}

void TRestoreWizFrame::CheckAllRestoreItems(bool check) {
  ++FSilentMode;
  for (QTreeWidgetItem* r : ItemRows()) {
    r->setCheckState(0, check && CanSelectRestoreItem(ItemOf(r)) ? Qt::Checked : Qt::Unchecked);
    if (ItemOf(r)->Id() == QLatin1String("1")) UpdateIsConfigSelected();
  }
  --FSilentMode;
  RefreshColors();
  EnDisableControls();
}

void TRestoreWizFrame::UpdateIsConfigSelected() {
  QTreeWidgetItem* c = ConfigRow();
  const bool checked = c && c->checkState(0) == Qt::Checked;
  if (checked == FIsConfigItemSelected) return;
  FIsConfigItemSelected = checked;
  ++FSilentMode;
  for (QTreeWidgetItem* r : ItemRows())
    if (!checked && r->checkState(0) == Qt::Checked && ItemOf(r)->Existance == TBackupItemExistance::bieRestore)
      r->setCheckState(0, Qt::Unchecked);
  --FSilentMode;
}

void TRestoreWizFrame::RefreshColors() {
  // Rows that cannot be chosen are grey.
  const QPalette pal = lvRestoreItems->palette();
  ++FSilentMode;
  for (QTreeWidgetItem* r : ItemRows())
    r->setForeground(0, CanSelectRestoreItem(ItemOf(r)) ? pal.color(QPalette::Text) : pal.color(QPalette::Disabled, QPalette::Text));
  --FSilentMode;
}

void TRestoreWizFrame::ItemChecked(QTreeWidgetItem* row) {
  const TMergedBackupItem* m = ItemOf(row);
  if (!m || FSilentMode > 0) return;
  ++FSilentMode;
  if (!CanSelectRestoreItem(m) && row->checkState(0) == Qt::Checked) row->setCheckState(0, Qt::Unchecked);
  --FSilentMode;
  if (m->Id() == QLatin1String("1")) UpdateIsConfigSelected();
  RefreshColors();
  EnDisableControls();
}

void TRestoreWizFrame::EnDisableControls() {
  const int page = ActivePage();
  btnPrev->setEnabled(page > tsRestoreSource);
  bool next = page < tsSelectItems;
  if (page == tsRestoreSource)
    next = next && (rbLocalPC->isChecked() ? (!edLocalDir->text().isEmpty() && QDir(edLocalDir->text()).exists())
                                           : cbFTPAccounts->currentIndex() >= 0);
  if (page == tsSelectBackup) next = next && !lvBackups->selectedItems().isEmpty();
  btnNext->setEnabled(next);
  btnFinish->setVisible(page == tsSelectItems);
  btnFinish->setEnabled(page == tsSelectItems && !GetSelectedItemIds().isEmpty() && (!CanRestore || CanRestore()));
}

void TRestoreWizFrame::BrowseClicked() {
  QString dir = NextBrowseDir;
  NextBrowseDir.clear();
  if (dir.isEmpty())
    dir = QFileDialog::getExistingDirectory(this, QStringLiteral("Select backup directory"), edLocalDir->text());
  if (!dir.isEmpty()) edLocalDir->setText(QDir::toNativeSeparators(dir));
}
