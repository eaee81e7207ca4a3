#include "core/ServerRecords.h"
#include "core/VelmOptions.h"
#include "forms/users/DirectoryForm.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMimeData>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QSplitter>
#include <QStyle>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "common/VelmIni.h"
#include "core/InternMessages.h"
#include "grid/SmallDialogs.h"
#include "qtvcl/DialogRunner.h"
#include "qtvcl/MessageBus.h"
#include "core/CentralServices.h"
#include "core/VelmUsers.h"

namespace {

const QString kDirSettingsSection = QStringLiteral("TfrmDirectory");
// The last map file is a program option.

QPushButton* DirButton(QWidget* owner, QLayout* layout, const char* name, const char* caption) {
  auto* b = new QPushButton(QString::fromLatin1(caption), owner);
  b->setObjectName(QString::fromLatin1(name));
  layout->addWidget(b);
  return b;
}

// The system's warning picture beside a dialog's text.
QLabel* WarningIcon(QWidget* owner) {
  auto* icon = new QLabel(owner);
  icon->setObjectName(QStringLiteral("imgWarning"));
  icon->setPixmap(owner->style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
  icon->setAlignment(Qt::AlignTop);
  return icon;
}

}  // namespace

// ---- options -------------------------------------------------------------------------------------

TdlgUsrImportOptions::TdlgUsrImportOptions(const QStringList& fields, QWidget* parent) : TVelmDialog(parent) {
  setObjectName(QStringLiteral("dlgUsrImportOptions"));
  setWindowTitle(QStringLiteral("Import Options"));
  auto* layout = new QVBoxLayout(this);
  auto* op = new QGroupBox(QStringLiteral(" Operation "), this);
  auto* ol = new QVBoxLayout(op);
  const char* const captions[3] = {"&Import New and Update Existing Users", "Import &New Users Only",
                                   "Update &Existing Users Only"};
  for (int i = 0; i < 3; ++i) {
    rbOperation[i] = new QRadioButton(QString::fromLatin1(captions[i]), op);
    rbOperation[i]->setObjectName(QStringLiteral("rbOperation%1").arg(i));
    ol->addWidget(rbOperation[i]);
  }
  rbOperation[0]->setChecked(true);
  layout->addWidget(op);
  auto* fieldsBox = new QGroupBox(QStringLiteral(" Fields To Update "), this);
  auto* fl = new QHBoxLayout(fieldsBox);
  lbFields = new QListWidget(fieldsBox);
  lbFields->setObjectName(QStringLiteral("lbFields"));
  for (const QString& f : fields) {
    auto* item = new QListWidgetItem(f, lbFields);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
  }
  fl->addWidget(lbFields, 1);
  auto* fb = new QVBoxLayout;
  btnCheckAll = DirButton(this, fb, "btnCheckAll", "    Check &All");
  btnUncheckAll = DirButton(this, fb, "btnUncheckAll", "&Uncheck All");
  fb->addStretch(1);
  fl->addLayout(fb);
  layout->addWidget(fieldsBox, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btnOK = DirButton(this, buttons, "btnOK", "&OK");
  btnCancel = DirButton(this, buttons, "btnCancel", "Cancel");
  DirButton(this, buttons, "btnHelp", "Help");
  layout->addLayout(buttons);
  auto setAll = [this](Qt::CheckState s) {
    for (int i = 0; i < lbFields->count(); ++i) lbFields->item(i)->setCheckState(s);
  };
  connect(btnCheckAll, &QPushButton::clicked, this, [setAll] { setAll(Qt::Checked); });
  connect(btnUncheckAll, &QPushButton::clicked, this, [setAll] { setAll(Qt::Unchecked); });
  connect(rbOperation[1], &QRadioButton::toggled, fieldsBox, [fieldsBox](bool on) { fieldsBox->setEnabled(!on); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnOK, &QPushButton::clicked, this, [this] {
    bool any = false;
    for (int i = 0; i < lbFields->count() && !any; ++i) any = lbFields->item(i)->checkState() == Qt::Checked;
    if (Operation() != 1 && !any) {
      ShowWarningDlg(QStringLiteral("There are no fields selected for Update"));
      return;
    }
    accept();
  });
}

int TdlgUsrImportOptions::Operation() const {
  for (int i = 0; i < 3; ++i)
    if (rbOperation[i]->isChecked()) return i;
  return 0;
}

bool TdlgUsrImportOptions::FieldChecked(const QString& name) const {
  for (int i = 0; i < lbFields->count(); ++i)
    if (lbFields->item(i)->text() == name) return lbFields->item(i)->checkState() == Qt::Checked;
  return false;
}

// ---- duplicates, missing profile, result -----------------------------------------------------------

TdlgDuplicates::TdlgDuplicates(const std::vector<std::pair<QString, int>>& duplicates, QWidget* parent)
    : TVelmDialog(parent) {
  setObjectName(QStringLiteral("dlgDuplicates"));
  setWindowTitle(QStringLiteral("Warning"));
  auto* layout = new QVBoxLayout(this);
  int total = 0;
  for (const auto& d : duplicates) total += d.second;
  auto* line = new QHBoxLayout;
  line->addWidget(WarningIcon(this));
  auto* text = new QLabel(QStringLiteral("There are %1 duplicate ID in the input data").arg(total), this);
  text->setObjectName(QStringLiteral("lblText"));
  line->addWidget(text, 1);
  layout->addLayout(line);
  lvDuplicates = new QTreeWidget(this);
  lvDuplicates->setObjectName(QStringLiteral("lvDuplicates"));
  lvDuplicates->setHeaderLabels({QStringLiteral("ID"), QStringLiteral("Count")});
  lvDuplicates->setRootIsDecorated(false);
  for (const auto& d : duplicates) new QTreeWidgetItem(lvDuplicates, {d.first, QString::number(d.second)});
  lvDuplicates->hide();
  layout->addWidget(lvDuplicates, 1);
  auto* buttons = new QHBoxLayout;
  btnIgnore = DirButton(this, buttons, "btnIgnore", "Ignore");
  btnCancel = DirButton(this, buttons, "btnCancel", "Cancel");
  btnDetails = DirButton(this, buttons, "btnDetails", "Details");
  DirButton(this, buttons, "btnHelp", "Help");
  layout->addLayout(buttons);
  resize(360, 117);
  connect(btnIgnore, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnDetails, &QPushButton::clicked, this, [this] {
    lvDuplicates->setVisible(!lvDuplicates->isVisible());
    resize(width(), lvDuplicates->isVisible() ? 293 : 117);
  });
}

TdlgNonExistingProfile::TdlgNonExistingProfile(TProfileType kind, const QString& name, bool createSelected,
                                               QWidget* parent)
    : TVelmDialog(parent) {
  setObjectName(QStringLiteral("dlgNonExistingProfile"));
  setWindowTitle(QStringLiteral("Profile Confirmation"));
  auto* layout = new QVBoxLayout(this);
  const QString kindName = ProfileTypeName(kind);
  auto* line = new QHBoxLayout;
  line->addWidget(WarningIcon(this));
  line->addWidget(new QLabel(QStringLiteral("%1 \"%2\" does not exist. What do you want to do?").arg(kindName, name), this), 1);
  layout->addLayout(line);
  const QString quoted = QStringLiteral(" \"%1\"").arg(name);
  rbDefault = new QRadioButton(kind == ptUser ? QStringLiteral("Assign Default profile to the user(s) with profile") + quoted
                                              : QStringLiteral("Do not assign %1 to the user(s) with profile \"%2\"").arg(kindName, name),
                               this);
  rbDefault->setObjectName(QStringLiteral("rbDefault"));
  rbCreate = new QRadioButton(QStringLiteral("Create new profile with name") + (kind == ptUser ? quoted : QString()), this);
  rbCreate->setObjectName(QStringLiteral("rbCreate"));
  (createSelected ? rbCreate : rbDefault)->setChecked(true);
  cbDoNotAsk = new QCheckBox(kind == ptUser ? QStringLiteral("Do not ask any more and do the same for all non-existing user profiles")
                                            : QStringLiteral("Do not ask any more and do the same for all non-existing %1s").arg(kindName),
                             this);
  cbDoNotAsk->setObjectName(QStringLiteral("cbDoNotAsk"));
  layout->addWidget(rbDefault);
  layout->addWidget(rbCreate);
  layout->addWidget(cbDoNotAsk);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btnOK = DirButton(this, buttons, "btnOK", "OK");
  layout->addLayout(buttons);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
}

TMissingProfileAnswer TdlgNonExistingProfile::Answer() const { return {rbCreate->isChecked(), cbDoNotAsk->isChecked()}; }

TdlgImportStats::TdlgImportStats(const TImportStatistics& stats, QWidget* parent) : TVelmDialog(parent) {
  setObjectName(QStringLiteral("dlgImportStats"));
  setWindowTitle(QStringLiteral("Import/Update Directory Result"));
  auto* layout = new QGridLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Users Imported"), this), 0, 0);
  lblImported = new QLabel(QString::number(stats.GetStatistic(TImportStatistics::Impotrted)), this);
  lblImported->setObjectName(QStringLiteral("lblImported"));
  layout->addWidget(lblImported, 0, 1);
  layout->addWidget(new QLabel(QStringLiteral("Users Updated"), this), 1, 0);
  lblUpdated = new QLabel(QString::number(stats.GetStatistic(TImportStatistics::Updated)), this);
  lblUpdated->setObjectName(QStringLiteral("lblUpdated"));
  layout->addWidget(lblUpdated, 1, 1);
  btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  layout->addWidget(btnOK, 2, 1);
  auto* help = new QPushButton(QStringLiteral("Help"), this);
  help->setObjectName(QStringLiteral("btnHelp"));
  layout->addWidget(help, 2, 2);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
}

// ---- the window ----------------------------------------------------------------------------------

TfrmDirectory::TfrmDirectory(QWidget* parent) : TVelmDialog(parent) {
  setObjectName(QStringLiteral("frmDirectory"));
  setWindowTitle(QStringLiteral("Import Directory"));
  auto* layout = new QVBoxLayout(this);
  auto* from = new QGroupBox(QStringLiteral("Import From"), this);
  auto* fl = new QHBoxLayout(from);
  auto* typeLabel = new QLabel(QStringLiteral("&Data Type"), from);
  fl->addWidget(typeLabel);
  cbSourceType = new QComboBox(from);
  typeLabel->setBuddy(cbSourceType);
  cbSourceType->setObjectName(QStringLiteral("cbSourceType"));
  cbSourceType->addItems({QStringLiteral("CSV"), QStringLiteral("ODBC"), QStringLiteral("LDAP"), QStringLiteral("Exchange Server")});
  cbSourceType->setEnabled(false);
  fl->addWidget(cbSourceType);
  fl->addWidget(new QLabel(QStringLiteral("File Name"), from));
  edFileSource = new QLineEdit(from);
  edFileSource->setObjectName(QStringLiteral("edFileSource"));
  edFileSource->setReadOnly(true);
  fl->addWidget(edFileSource, 1);
  btnBrowse = DirButton(from, fl, "SpeedButton1", "&Browse ...");
  layout->addWidget(from);
  layout->addWidget(new QLabel(QStringLiteral("Data Sample "), this));
  sgDataSample = new QTableWidget(2, 0, this);
  sgDataSample->setObjectName(QStringLiteral("sgDataSample"));
  sgDataSample->setMaximumHeight(90);
  sgDataSample->setEditTriggers(QAbstractItemView::NoEditTriggers);
  layout->addWidget(sgDataSample);
  auto* split = new QSplitter(this);
  auto* mapBox = new QGroupBox(QStringLiteral("&User Properties"), split);
  pnlVelmUserProps = mapBox;
  mapBox->setObjectName(QStringLiteral("pnlVelmUserProps"));
  auto* ml = new QVBoxLayout(mapBox);
  sgMap = new QTableWidget(0, 2, mapBox);
  sgMap->setObjectName(QStringLiteral("sgMap"));
  sgMap->setHorizontalHeaderLabels({QStringLiteral("Property"), QStringLiteral("Source")});
  sgMap->horizontalHeader()->setStretchLastSection(true);
  sgMap->verticalHeader()->hide();
  ml->addWidget(sgMap);
  auto* srcBox = new QGroupBox(QStringLiteral("&Source Fields"), split);
  auto* sl = new QVBoxLayout(srcBox);
  sgSource = new QListWidget(srcBox);
  sgSource->setObjectName(QStringLiteral("sgSource"));
  lblSourceHeader = new QLabel(QStringLiteral("Fields"), srcBox);
  lblSourceHeader->setObjectName(QStringLiteral("lblSourceHeader"));
  {
    // Drawn as the list's header row.
    QFont f = lblSourceHeader->font();
    f.setBold(true);
    lblSourceHeader->setFont(f);
    lblSourceHeader->setAutoFillBackground(true);
    lblSourceHeader->setBackgroundRole(QPalette::Button);
    lblSourceHeader->setContentsMargins(4, 2, 4, 2);
  }
  sl->setSpacing(0);
  sl->addWidget(lblSourceHeader);
  sl->addWidget(sgSource);
  layout->addWidget(split, 1);
  // Column names go to the formulas by drag and drop, or "<name>" to the clipboard.
  sgSource->setDragEnabled(true);
  sgSource->setDragDropMode(QAbstractItemView::DragOnly);
  FMapViewport = sgMap->viewport();
  FSourceViewport = sgSource->viewport();
  FMapViewport->setAcceptDrops(true);
  FMapViewport->installEventFilter(this);
  FSourceViewport->installEventFilter(this);
  sgSource->installEventFilter(this);  // Ctrl+Insert and Ctrl+C before the list's own copy
  // The property panel keeps its width between openings.
  if (const int width = SafeReadIntegerSetting(kDirSettingsSection, QStringLiteral("pnlVelmUserProps_Width")); width > 0) {
    split->setSizes({width, std::max(1, 720 - width)});
  }
  auto* buttons = new QHBoxLayout;
  btnLoadMap = DirButton(this, buttons, "btnLoadMap", "&Load Map");
  btnSaveMap = DirButton(this, buttons, "btnSaveMap", "Save &Map");
  buttons->addStretch(1);
  btnImport = DirButton(this, buttons, "btnImport", "&Import Data");
  btnClose = DirButton(this, buttons, "btnClose", "&Close");
  DirButton(this, buttons, "btnHelp", "Help");
  layout->addLayout(buttons);

  connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnBrowse, &QPushButton::clicked, this, [this] { BrowseSource(); });
  edFileSource->installEventFilter(this);  // Enter opens the same file dialog
  connect(btnLoadMap, &QPushButton::clicked, this, [this] {
    QFileDialog d(this, QStringLiteral("Open Import Map"), QString(), QStringLiteral("Map Files (*.map);;All Files (*)"));
    d.setFileMode(QFileDialog::ExistingFile);
    if (qtvcl::DialogRunner::ExecModal(&d) == QDialog::Accepted && !d.selectedFiles().isEmpty()) LoadMap(d.selectedFiles().first());
  });
  connect(btnSaveMap, &QPushButton::clicked, this, [this] {
    // The map loaded or saved last is proposed.
    QFileDialog d(this, QStringLiteral("Save Import Map"), FMapFileName, QStringLiteral("Map Files (*.map);;All Files (*)"));
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setDefaultSuffix(QStringLiteral("map"));
    if (!FMapFileName.isEmpty()) d.selectFile(FMapFileName);
    if (qtvcl::DialogRunner::ExecModal(&d) != QDialog::Accepted || d.selectedFiles().isEmpty()) return;
    QString f = d.selectedFiles().first();
    if (QFileInfo(f).suffix().isEmpty()) f += QStringLiteral(".map");
    SaveMap(f);
  });
  connect(btnImport, &QPushButton::clicked, this, [this] { ImportData(); });
  resize(720, 520);
}

TfrmDirectory::~TfrmDirectory() {
  SafeWriteIntegerSetting(kDirSettingsSection, QStringLiteral("pnlVelmUserProps_Width"), pnlVelmUserProps->width());
}

int TfrmDirectory::FormulaRowAt(const QPoint& at) const {
  const QModelIndex index = sgMap->indexAt(at);
  return index.isValid() && index.column() == 1 ? index.row() : -1;
}

bool TfrmDirectory::eventFilter(QObject* watched, QEvent* e) {
  if (watched == edFileSource && e->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return TVelmDialog::eventFilter(watched, e);
    BrowseSource();  // taken here, so that the dialog's default button is not pressed as well
    return true;
  }
  if (watched == FSourceViewport && e->type() == QEvent::MouseButtonPress) {
    const auto* m = static_cast<QMouseEvent*>(e);
    QListWidgetItem* item = m->button() == Qt::LeftButton ? sgSource->itemAt(m->position().toPoint()) : nullptr;
    FDraggedString = item ? item->text() : QString();
    return false;
  }
  if (watched == sgSource && (e->type() == QEvent::ShortcutOverride || e->type() == QEvent::KeyPress)) {
    const auto* k = static_cast<QKeyEvent*>(e);
    const bool copy = (k->modifiers() & Qt::ControlModifier) && (k->key() == Qt::Key_Insert || k->key() == Qt::Key_C);
    if (!copy) return TVelmDialog::eventFilter(watched, e);
    e->accept();
    if (e->type() == QEvent::KeyPress)
      if (QListWidgetItem* item = sgSource->currentItem())
        QGuiApplication::clipboard()->setText(QLatin1Char('<') + item->text() + QLatin1Char('>'));
    return true;
  }
  if (watched != FMapViewport) return TVelmDialog::eventFilter(watched, e);
  switch (e->type()) {
    case QEvent::Resize:
      // The property names take half the map's width, the formulas the rest.
      sgMap->setColumnWidth(0, static_cast<QResizeEvent*>(e)->size().width() / 2);
      return TVelmDialog::eventFilter(watched, e);
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* d = static_cast<QDropEvent*>(e);
      const bool fromSource = d->source() == sgSource || d->mimeData()->hasFormat(QStringLiteral("application/x-qabstractitemmodeldatalist"));
      if (fromSource && !FDraggedString.trimmed().isEmpty() && FormulaRowAt(d->position().toPoint()) >= 0) {
        d->setDropAction(Qt::CopyAction);
        d->accept();
      } else {
        d->ignore();
      }
      return true;
    }
    case QEvent::Drop: {
      auto* d = static_cast<QDropEvent*>(e);
      const int row = FormulaRowAt(d->position().toPoint());
      if (row < 0 || FDraggedString.trimmed().isEmpty()) return true;
      d->setDropAction(Qt::CopyAction);
      d->accept();
      QTableWidgetItem* cell = sgMap->item(row, 1);
      if (!cell) sgMap->setItem(row, 1, cell = new QTableWidgetItem);
      cell->setText(cell->text() + QLatin1Char('<') + FDraggedString + QLatin1Char('>'));
      return true;
    }
    default: return TVelmDialog::eventFilter(watched, e);
  }
}

void TfrmDirectory::InitDirectoryDialog(const TEditedLists& lists, TConflictList* conflicts) {
  FImport = std::make_unique<TDirectoryImport>(lists, conflicts);
  FImport->AskMissingProfile = [this](TProfileType kind, const QString& name, bool createSelected) {
    // The question stands alone: the progress dialog hidden, the normal cursor.
    const bool progressShown = FProgress && FProgress->isVisible();
    if (progressShown) FProgress->hide();
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    TdlgNonExistingProfile dlg(kind, name, createSelected);
    dlg.MDISafeShowModal(nullptr);
    QApplication::restoreOverrideCursor();
    if (progressShown) FProgress->show();
    return dlg.Answer();
  };
  ShowFormulas();
  LoadMap(Options().optLastImportMap);
}

void TfrmDirectory::ShowFormulas() {
  const QStringList& props = FImport->Properties();
  sgMap->setRowCount(int(props.size()));
  for (int r = 0; r < props.size(); ++r) {
    auto* name = new QTableWidgetItem(props[r]);
    name->setFlags(Qt::ItemIsEnabled);
    QFont f = name->font();
    f.setBold(true);
    name->setFont(f);
    // The standard properties on the tooltip colour, the custom ones on the grid's own.
    if (r < constMandatoryPropertiesImport.size()) name->setBackground(palette().color(QPalette::ToolTipBase));
    sgMap->setItem(r, 0, name);
    sgMap->setItem(r, 1, new QTableWidgetItem(FImport->Formulas.value(r)));
  }
}

void TfrmDirectory::TakeFormulas() {
  for (int r = 0; r < sgMap->rowCount() && r < FImport->Formulas.size(); ++r)
    FImport->Formulas[r] = sgMap->item(r, 1) ? sgMap->item(r, 1)->text() : QString();
}

void TfrmDirectory::ShowSource() {
  cbSourceType->setCurrentIndex(FImport->SourceType >= 0 && FImport->SourceType < cbSourceType->count() ? FImport->SourceType : -1);
  edFileSource->setText(FImport->SourceFile);
  sgSource->clear();
  sgSource->addItems(FImport->SourceColumns);
  sgDataSample->setColumnCount(int(FImport->SourceColumns.size()));
  sgDataSample->setHorizontalHeaderLabels(FImport->SourceColumns);
  sgDataSample->clearContents();
  for (int r = 0; r < int(FImport->Sample.size()); ++r)
    for (int c = 0; c < FImport->Sample[size_t(r)].size() && c < sgDataSample->columnCount(); ++c)
      sgDataSample->setItem(r, c, new QTableWidgetItem(FImport->Sample[size_t(r)][c]));
  // Each column as wide as its texts.
  sgDataSample->resizeColumnsToContents();
  ShowFormulas();
}

void TfrmDirectory::LoadSource(const QString& fileName) {
  TakeFormulas();
  QString error;
  if (!FImport->LoadSourceData(fileName, &error) && !error.isEmpty()) ShowErrorWisely(error);
  ShowSource();
}

void TfrmDirectory::BrowseSource() {
  QFileDialog d(this, QString(), QString(), QStringLiteral("CSV files (*.csv);;Text files (*.txt);;All files (*)"));
  // The filter at the data type's position; the first one when there is none there.
  d.selectNameFilter(d.nameFilters().value(cbSourceType->currentIndex(), d.nameFilters().value(0)));
  d.setFileMode(QFileDialog::ExistingFile);
  if (qtvcl::DialogRunner::ExecModal(&d) == QDialog::Accepted && !d.selectedFiles().isEmpty()) LoadSource(d.selectedFiles().first());
}

bool TfrmDirectory::LoadMap(const QString& fileName) {
  TakeFormulas();
  QString error;
  if (!FImport->LoadMap(fileName, &error)) return false;
  if (!error.isEmpty()) ShowErrorWisely(error);
  ShowSource();
  SetOption(&TVelmOptions::optLastImportMap, fileName);
  FMapFileName = fileName;
  setWindowTitle(QStringLiteral("Import Directory - ") + fileName);
  return true;
}

bool TfrmDirectory::SaveMap(const QString& fileName) {
  TakeFormulas();
  QString error;
  if (!FImport->SaveMap(fileName, &error)) {
    ShowError(error);
    return false;
  }
  SetOption(&TVelmOptions::optLastImportMap, fileName);
  FMapFileName = fileName;
  return true;
}

bool TfrmDirectory::ImportData() {
  TakeFormulas();
  QString error;
  if (!FImport->CheckFormulas(&error)) {
    ShowError(error);
    return false;
  }
  std::vector<std::pair<QString, int>> duplicates;
  if (!FImport->CheckUniqueIds(duplicates, &error)) {
    ShowError(error);
    return false;
  }
  if (!duplicates.empty()) {
    TdlgDuplicates dlg(duplicates);
    if (dlg.MDISafeShowModal(nullptr) != QDialog::Accepted) return false;
  }
  QStringList fields;
  const QStringList& props = FImport->Properties();
  for (const QString& p : props)
    if (p != QLatin1String("ID")) fields << p;
  TdlgUsrImportOptions options(fields);
  if (options.MDISafeShowModal(nullptr) != QDialog::Accepted) return false;
  FImport->ImportNew = options.Operation() != 2;
  FImport->UpdateExisting = options.Operation() != 1;
  for (qsizetype i = 0; i < props.size(); ++i)
    FImport->FieldFlags[size_t(i)] = props[i] != QLatin1String("ID") && options.FieldChecked(props[i]);
  FInProgress = true;
  FStopImport = false;
  setEnabled(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  TImportStatistics stats;
  stats.SetStatistic(TImportStatistics::RecordCount, FImport->SourceRows);
  bool ok = false;
  {
    // Not a child of this window, which stays disabled while the import runs.
    VelmGrid::TdlgProgress progress(nullptr);
    progress.StartProgress(FImport->SourceRows, QStringLiteral("Importing/Updating Users ..."), true);
    FProgress = &progress;
    struct Stop {
      VelmGrid::TdlgProgress& p;
      QDialog*& shown;
      ~Stop() {
        shown = nullptr;
        p.StopProgress();
      }
    } stop{progress, FProgress};
    // Each row lets the Cancel button be pressed.
    FImport->Step = [&progress] {
      progress.StepIt();
      QApplication::processEvents();
    };
    FImport->Cancelled = [this] { return FStopImport; };
    ok = FImport->ImportFromSource(stats, &error);
    FImport->Step = nullptr;
    FImport->Cancelled = nullptr;
  }
  QApplication::restoreOverrideCursor();
  setEnabled(true);
  FInProgress = false;
  if (!ok) ShowError(error);
  TdlgImportStats result(stats);
  result.MDISafeShowModal(nullptr);
  return ok;
}

void TfrmDirectory::ShowErrorWisely(const QString& text) {
  if (FFormIsShown) ShowError(text);
  else FDelayedErrors << text;
}

void TfrmDirectory::showEvent(QShowEvent* e) {
  TVelmDialog::showEvent(e);
  if (FFormIsShown) return;
  FFormIsShown = true;
  const QStringList queued = std::exchange(FDelayedErrors, {});
  for (const QString& t : queued) ShowError(t);
}

bool TfrmDirectory::event(QEvent* e) {
  if (e->type() == qtvcl::BusMessageEvent::EventType() &&
      static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg == VelmGrid::VELM_STOP_PROGRESS) {
    if (FInProgress) FStopImport = true;
    return true;
  }
  return TVelmDialog::event(e);
}

void TfrmDirectory::closeEvent(QCloseEvent* e) {
  if (FInProgress) e->ignore();
  else TVelmDialog::closeEvent(e);
}
