/*
 * Lets an administrator move files between the workstation and the system's provisioning areas,
 * and edits the account of an external server. The internal dialog owns one wrapper per area, and
 * FRemoteDir points to the one on show; buttons, drops and edits in the lists end in calls on it.
 * Wrapper errors are shown by a hooked handler that throws, and Guarded catches this, so an
 * operation stops at its first reported error while the list refresh placed after it still runs.
 * FCurrentVelmDir and FLocalFolder hold the two current folders, and FFilling marks changes to the
 * server list made by the program. The external dialog edits a copy of the settings and queues it
 * in a transaction.
 */
#include "forms/devices/InternalTFTP.h"
#include "core/VelmOptions.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDrag>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "common/IPDomainUtils.h"
#include "common/VelmIni.h"
#include "core/DBMgrConnection.h"
#include "core/DllErrors.h"
#include "core/VelmExceptions.h"
#include "grid/DropHandler.h"
#include "core/DirectoryWrappers.h"
#include "forms/devices/MDevicesSettings.h"
#include "qtvcl/WaitCursor.h"

namespace {

constexpr std::int32_t kTFTPIo = 14, kHTTPSIo = 49;
// Data kept on the items: kTypeRole tells files, folders and ".." apart, kPathRole holds a local
// item's path, and kCaptionRole the last accepted caption of a server item, against which an edit
// is compared.
constexpr int kTypeRole = Qt::UserRole + 1;
constexpr int kPathRole = Qt::UserRole + 2;
constexpr int kCaptionRole = Qt::UserRole + 3;
constexpr const char* kServerItemsMime = "application/x-velm-provisioning-items";

// Ends the running operation after its error was shown.
struct TTFTPAbort {};

// Captions in the server list have their quotes removed, so a name is quoted again before it goes
// back to the wrapper.
QString tftpRequote(const QString& caption) { return TTFTPWrapper::DoubleQuoteFile(caption); }

// Puts exactly one "/" between the parts when the folder ends with none or one. With an empty name
// it yields a prefix for comparisons: "/srv/a" becomes "/srv/a/", while "/" stays "/".
QString tftpJoin(const QString& folder, const QString& name) {
  return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// A placeholder child makes a folder item expandable until its sub-folders are read.
void tftpAddPlaceholder(QTreeWidgetItem* item) {
  // The placeholder carries no path, which is how tftpFillTreeItem tells it from a real
  // sub-folder.
  if (item->childCount() == 0) item->addChild(new QTreeWidgetItem(QStringList{QString()}));
}

void tftpFillTreeItem(QTreeWidgetItem* item) {
  // Only an item whose single child is the placeholder is still unread. A filled item, or one
  // found to have no sub-folders, returns here, so repeated calls are harmless and the disk is
  // read once per item.
  if (item->childCount() != 1 || !item->child(0)->data(0, kPathRole).toString().isEmpty()) return;
  delete item->takeChild(0);
  const QString path = item->data(0, kPathRole).toString();
  const QFileInfoList subs =
      QDir(path).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
  const QIcon icon = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
  for (const QFileInfo& fi : subs) {
    auto* child = new QTreeWidgetItem(item, QStringList{fi.fileName()});
    child->setIcon(0, icon);
    child->setData(0, kPathRole, fi.absoluteFilePath());
    // Sub-folders are not looked into yet, so even an empty one can be expanded; its placeholder
    // goes when it is filled.
    tftpAddPlaceholder(child);
  }
}

}  // namespace

// Runs one operation and ends it at the first exception. TTFTPAbort is swallowed because its
// message was already shown or the administrator cancelled; a std::exception is shown here. What
// must happen in either case belongs after the call, not inside the function passed in.
template <class F>
void TdlgInternalTFTP::Guarded(F&& f) {
  try {
    f();
  } catch (const TTFTPAbort&) {
  } catch (const std::exception& e) {
    ShowErrorDlg(QString::fromLocal8Bit(e.what()));
  }
}

TdlgInternalTFTP::TdlgInternalTFTP(QWidget* owner) : TVelmDialog(owner) {
  setObjectName(QStringLiteral("dlgInternalTFTP"));
  setWindowTitle(QStringLiteral("Internal Provisioning Server"));
  auto* layout = new QVBoxLayout(this);
  auto* split = new QSplitter(Qt::Horizontal, this);
  layout->addWidget(split, 1);

  // The system's side.
  auto* server = new QWidget(split);
  auto* sl = new QVBoxLayout(server);
  sl->setContentsMargins(0, 0, 0, 0);
  cbTftpHttps = new QComboBox(server);
  cbTftpHttps->setObjectName(QStringLiteral("cbTftpHttps"));
  cbTftpHttps->addItems({QStringLiteral("TFTP/HTTP Server"), QStringLiteral("HTTPS Server")});
  sl->addWidget(cbTftpHttps);
  edTFTPPath = new QLineEdit(server);
  edTFTPPath->setObjectName(QStringLiteral("edTFTPPath"));
  edTFTPPath->setReadOnly(true);
  sl->addWidget(edTFTPPath);
  lvTFTPDir = new QListWidget(server);
  lvTFTPDir->setObjectName(QStringLiteral("lvTFTPDir"));
  lvTFTPDir->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Double click is left out of the edit triggers, so that it opens a folder instead of starting a
  // rename.
  lvTFTPDir->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  sl->addWidget(lvTFTPDir, 1);
  auto* sb = new QHBoxLayout;
  btnCopyFrom = new QPushButton(QStringLiteral("Copy &from server"), server);
  btnCopyFrom->setObjectName(QStringLiteral("btnCopyFrom"));
  btnDelete = new QPushButton(QStringLiteral("&Delete"), server);
  btnDelete->setObjectName(QStringLiteral("btnDelete"));
  btnRefresh = new QPushButton(QStringLiteral("&Refresh"), server);
  btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
  sb->addWidget(btnCopyFrom);
  sb->addWidget(btnDelete);
  sb->addWidget(btnRefresh);
  sb->addStretch(1);
  sl->addLayout(sb);

  // The workstation's side.
  auto* local = new QWidget(split);
  auto* ll = new QGridLayout(local);
  ll->setContentsMargins(0, 0, 0, 0);
  ll->addWidget(new QLabel(QStringLiteral("Folder"), local), 0, 0);
  shcbDircombo = new QComboBox(local);
  shcbDircombo->setObjectName(QStringLiteral("shcbDircombo"));
  ll->addWidget(shcbDircombo, 0, 1);
  shtvFolders = new QTreeWidget(local);
  shtvFolders->setObjectName(QStringLiteral("shtvFolders"));
  shtvFolders->setHeaderHidden(true);
  ll->addWidget(shtvFolders, 1, 0, 1, 2);
  shlvLocalFiles = new QListWidget(local);
  shlvLocalFiles->setObjectName(QStringLiteral("shlvLocalFiles"));
  shlvLocalFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
  shlvLocalFiles->setAcceptDrops(true);
  shlvLocalFiles->viewport()->setAcceptDrops(true);
  ll->addWidget(shlvLocalFiles, 2, 0, 1, 2);
  btnAdd = new QPushButton(QStringLiteral("C&opy to server"), local);
  btnAdd->setObjectName(QStringLiteral("btnAdd"));
  btnAdd->setToolTip(QStringLiteral("Copy selected files to TFTP"));
  ll->addWidget(btnAdd, 3, 0, 1, 2, Qt::AlignLeft);
  // The splitter shares its width in proportion to these numbers, so equal values give equal
  // halves.
  split->setSizes({1, 1});

  pnlProgress = new QFrame(this);
  pnlProgress->setObjectName(QStringLiteral("pnlProgress"));
  pnlProgress->setFrameShape(QFrame::StyledPanel);
  auto* pl = new QHBoxLayout(pnlProgress);
  hstFileName = new QLabel(QStringLiteral("Upload started"), pnlProgress);
  hstFileName->setObjectName(QStringLiteral("hstFileName"));
  pl->addWidget(hstFileName);
  pnlProgress->hide();
  layout->addWidget(pnlProgress);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  btnClose = new QPushButton(QStringLiteral("&Close"), this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  btnHelp = new QPushButton(QStringLiteral("Help"), this);
  btnHelp->setObjectName(QStringLiteral("btnHelp"));
  bottom->addWidget(btnClose);
  bottom->addWidget(btnHelp);
  layout->addLayout(bottom);

  // The local tree: the home folder and the whole file system.
  const QIcon dirIcon = style()->standardIcon(QStyle::SP_DirIcon);
  // The order matters: SelectTreeFolder takes top-level item 0 for paths inside the home folder
  // and item 1 for the others.
  const struct {
    const char* caption;
    QString path;
  } roots[] = {{"Home", QDir::homePath()}, {"File System", QStringLiteral("/")}};
  for (const auto& r : roots) {
    auto* item = new QTreeWidgetItem(shtvFolders, QStringList{QString::fromLatin1(r.caption)});
    item->setIcon(0, dirIcon);
    item->setData(0, kPathRole, r.path);
    tftpAddPlaceholder(item);
  }

  // Both wrappers live as long as the dialog, so FRemoteDir can point to either without owning it.
  FTFTP = std::make_unique<TTFTPWrapper>(kTFTPIo);
  FHTTPS = std::make_unique<TTFTPWrapper>(kHTTPSIo);
  HookWrapper(*FTFTP);
  HookWrapper(*FHTTPS);
  FRemoteDir = FTFTP.get();

  // activated reports only a choice made by the user, so setCurrentIndex inside ShowArea doesn't
  // call it again.
  connect(cbTftpHttps, qOverload<int>(&QComboBox::activated), this, [this](int i) { ShowArea(i); });
  connect(lvTFTPDir, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { OpenServerItem(item); });
  connect(lvTFTPDir, &QListWidget::itemSelectionChanged, this, [this] { EnDisableButtons(); });
  // itemChanged also fires when the program sets text or data. FFilling shuts those changes out,
  // and the comparison with the stored caption drops edits that changed nothing.
  connect(lvTFTPDir, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    if (!FFilling && item->text() != item->data(kCaptionRole).toString()) RenameServerItem(item, item->text());
  });
  connect(shlvLocalFiles, &QListWidget::itemSelectionChanged, this, [this] { EnDisableButtons(); });
  connect(shlvLocalFiles, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
    const QString path = item->data(kPathRole).toString();
    if (QFileInfo(path).isDir()) SetLocalFolder(path);
  });
  connect(shtvFolders, &QTreeWidget::itemExpanded, this, [](QTreeWidgetItem* item) { tftpFillTreeItem(item); });
  connect(shtvFolders, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) {
    SetLocalFolder(item->data(0, kPathRole).toString());
  });
  connect(shcbDircombo, qOverload<int>(&QComboBox::activated), this, [this](int i) {
    SetLocalFolder(shcbDircombo->itemData(i).toString());
  });
  connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
  connect(btnCopyFrom, &QPushButton::clicked, this, [this] { btnCopyFromClick(); });
  connect(btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
  connect(btnRefresh, &QPushButton::clicked, this, [this] { SetCurrentVelmDir(FCurrentVelmDir); });
  connect(btnClose, &QPushButton::clicked, this, [this] { reject(); });
  // Mouse and drop events of a list reach its viewport, not the list itself, so the filter has to
  // sit there.
  lvTFTPDir->viewport()->installEventFilter(this);
  shlvLocalFiles->viewport()->installEventFilter(this);
  DropHandler = new VelmGrid::TOLEDropHandler(lvTFTPDir->viewport());
  DropHandler->AddAcceptedFormat(QLatin1String(VelmGrid::CF_HDROP_MIME));
  DropHandler->OnDragEnter = [this](VelmGrid::TOLEDropHandler*, const QMimeData* data, int, const QPoint&, int&,
                                    bool& accept) { accept = CanDropOnServerList(data); };
  DropHandler->OnDragDrop = [this](VelmGrid::TOLEDropHandler*, const QMimeData*, int, const QPoint&, int&, bool&) {
    btnAddClick();
  };

  ShowArea(0);
  // The folder remembered from an earlier dialog is used only while it still exists; otherwise the
  // home folder is shown.
  const QString start = Options().optStartDirForTFTPManager;
  SetLocalFolder(!start.isEmpty() && QFileInfo(start).isDir() ? start : QDir::homePath());
}

// The drop handler is revoked first, while the viewport it was registered on still exists. The
// last local folder is then stored as the next dialog's start.
TdlgInternalTFTP::~TdlgInternalTFTP() {
  VelmGrid::TOLEDropHandler::RevokeAllDropHandlersAndNil(DropHandler);
  SetOption(&TVelmOptions::optStartDirForTFTPManager, FLocalFolder);
}

// Connects a wrapper's reports to the dialog. OnFileError doesn't return: after the message it
// throws, which leaves the wrapper's running call and unwinds to Guarded.
void TdlgInternalTFTP::HookWrapper(TTFTPWrapper& w) {
  w.OnFileError = [](const QString& message) {
    ShowErrorDlg(message);
    throw TTFTPAbort{};
  };
  w.OnAskReplaceFTPConfirm = [this](const QString& destination) { return DoAskReplaceFTPConfirm(destination); };
  w.OnAskReplaceLocalPCConfirm = [this](const QString& local) { return DoAskReplaceLocalPCConfirm(local); };
  w.OnUploadStart = [this] {
    hstFileName->setText(QStringLiteral("Upload started"));
    QApplication::processEvents();
    pnlProgress->show();
    // Override cursors form a stack, so this one must be matched by exactly one
    // restoreOverrideCursor, which OnUploadEnd does.
    QApplication::setOverrideCursor(Qt::WaitCursor);
  };
  w.OnUploadFileStart = [this](const QString& source) {
    hstFileName->setText(QStringLiteral("Uploading %1 ...").arg(QFileInfo(source).fileName()));
    QApplication::processEvents();
  };
  w.OnUploadFileEnd = [this](const QString& source, bool ok) {
    if (!ok) return;
    // Only files placed directly in the current server folder get a row. With FCurrentLocalDir
    // "/srv/a/", the source "/srv/a/x.cfg" gives "x.cfg" and is added, while "/srv/a/sub/y.cfg"
    // gives "sub/y.cfg" and is left out.
    const QString rel = WindowsFileNameToUnix(FCurrentLocalDir, source);
    if (rel.contains(QLatin1Char('/'))) return;
    // A file that replaced a listed one already has its row, so no second one is added.
    for (int i = 0; i < lvTFTPDir->count(); ++i)
      if (lvTFTPDir->item(i)->text() == rel) return;
    // Setting the item's data fires itemChanged before the caption is stored; without the flag
    // this would look like a rename.
    FFilling = true;
    auto* item = new QListWidgetItem(rel, lvTFTPDir);
    item->setData(kTypeRole, otFile);
    item->setData(kCaptionRole, rel);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    FFilling = false;
  };
  w.OnUploadEnd = [this] {
    pnlProgress->hide();
    QApplication::restoreOverrideCursor();
    if (lvTFTPDir->selectedItems().isEmpty() && lvTFTPDir->count() > 0) {
      lvTFTPDir->setCurrentRow(0);
      lvTFTPDir->item(0)->setSelected(true);
    }
    EnDisableButtons();
  };
}

// Lists a server folder and makes it the current one. The listing comes first: when it fails, the
// rows, FCurrentVelmDir and the path field stay as they were. An empty path is the root, which
// gets no ".." row.
void TdlgInternalTFTP::SetCurrentVelmDir(const QString& path) {
  Guarded([&] {
    FRemoteDir->Dir(path);
    FFilling = true;
    lvTFTPDir->clear();
    const QIcon dirIcon = style()->standardIcon(QStyle::SP_DirIcon);
    const auto add = [&](const QString& caption, TObjType type) {
      auto* item = new QListWidgetItem(caption, lvTFTPDir);
      item->setData(kTypeRole, int(type));
      item->setData(kCaptionRole, caption);
      if (type != otFile) item->setIcon(dirIcon);
      if (type == otFile) item->setFlags(item->flags() | Qt::ItemIsEditable);
    };
    if (!path.isEmpty()) add(QStringLiteral(".."), otUpDir);
    // Quotes are removed for display only; tftpRequote is applied again when a caption is used as
    // a server name.
    for (const QString& d : FRemoteDir->Directories()) add(QString(d).remove(QLatin1Char('"')), otDir);
    for (const QString& f : FRemoteDir->DirectoryFiles()) add(QString(f).remove(QLatin1Char('"')), otFile);
    FFilling = false;
    if (lvTFTPDir->count() > 0) {
      lvTFTPDir->setCurrentRow(0);
      lvTFTPDir->item(0)->setSelected(true);
    }
    FCurrentVelmDir = path;
    edTFTPPath->setText(!path.isEmpty() ? path
                        : FRemoteDir == FHTTPS.get() ? QStringLiteral("Velm HTTPS Root Directory")
                                                     : QStringLiteral("Velm TFTP Root Directory"));
  });
  // Repeated outside the guarded part, because an exception after the flag was set would otherwise
  // leave renaming switched off.
  FFilling = false;
  EnDisableButtons();
}

void TdlgInternalTFTP::ShowArea(int index) {
  if (cbTftpHttps->currentIndex() != index) cbTftpHttps->setCurrentIndex(index);
  // The wrapper is switched before the listing, since SetCurrentVelmDir reads from FRemoteDir. The
  // new area starts at its root, as a path from the other area has no meaning in it.
  FRemoteDir = index == 1 ? FHTTPS.get() : FTFTP.get();
  edTFTPPath->setText(index == 1 ? QStringLiteral("Velm HTTPS Root Directory") : QStringLiteral("Velm TFTP Root Directory"));
  FCurrentVelmDir.clear();
  SetCurrentVelmDir(QString());
}

void TdlgInternalTFTP::OpenServerItem(QListWidgetItem* item) {
  if (!item) return;
  const int type = item->data(kTypeRole).toInt();
  if (type == otDir) {
    // The root is the empty string, so a folder opened there gets the absolute form: "" and phones
    // make "/phones".
    SetCurrentVelmDir(FCurrentVelmDir + QLatin1Char('/') + tftpRequote(item->text()));
  } else if (type == otUpDir) {
    // The parent: up to the last "/" that is followed by a name; the root for one segment.
    QString p = FCurrentVelmDir;
    while (p.endsWith(QLatin1Char('/'))) p.chop(1);
    // For "/phones/fw" the last "/" is at 7 and the parent is "/phones". For "/phones" it is at 0,
    // which means the root and is passed as an empty path.
    const int slash = p.lastIndexOf(QLatin1Char('/'));
    SetCurrentVelmDir(slash <= 0 ? QString() : p.left(slash));
  }
}

// Answers the selected rows in list order and leaves out "..", so copying and deleting can't reach
// the parent folder. The pointers are good only until the list is filled again.
QList<QListWidgetItem*> TdlgInternalTFTP::SelectedServerItems() const {
  QList<QListWidgetItem*> out;
  for (int i = 0; i < lvTFTPDir->count(); ++i) {
    QListWidgetItem* item = lvTFTPDir->item(i);
    if (item->isSelected() && item->data(kTypeRole).toInt() != otUpDir) out << item;
  }
  return out;
}

QStringList TdlgInternalTFTP::SelectedLocalPaths() const {
  QStringList out;
  for (int i = 0; i < shlvLocalFiles->count(); ++i)
    if (shlvLocalFiles->item(i)->isSelected()) out << shlvLocalFiles->item(i)->data(kPathRole).toString();
  return out;
}

bool TdlgInternalTFTP::LocalFolderExists() const { return !FLocalFolder.isEmpty() && QFileInfo(FLocalFolder).isDir(); }

void TdlgInternalTFTP::EnDisableButtons() {
  bool local = false;
  // A listed file may have vanished since the list was read, so copying to the server needs at
  // least one selected path that still exists.
  for (const QString& p : SelectedLocalPaths()) local = local || QFileInfo::exists(p);
  const bool server = !SelectedServerItems().isEmpty();
  btnAdd->setEnabled(local);
  btnCopyFrom->setEnabled(server && LocalFolderExists());
  btnDelete->setEnabled(server);
}

// ---- the local side

void TdlgInternalTFTP::FillLocalCombo() {
  // The folder and its ancestors, from the home folder when it lies inside it.
  shcbDircombo->clear();
  const QString home = QDir::homePath();
  QStringList chain;
  // Climbs from the folder until it meets the home folder or the root, prepending as it goes. With
  // home "/home/a", the folder "/home/a/b/c" gives Home, b, c; "/srv/x" gives File System, srv, x.
  // A failing cdUp also ends the loop.
  for (QDir d(FLocalFolder);; ) {
    chain.prepend(d.absolutePath());
    if (d.absolutePath() == home || d.isRoot() || !d.cdUp()) break;
  }
  for (int i = 0; i < chain.size(); ++i) {
    const QString& p = chain[i];
    const QString name = p == home ? QStringLiteral("Home") : p == QLatin1String("/") ? QStringLiteral("File System")
                                                                                       : QFileInfo(p).fileName();
    // Two blanks per level show the nesting, while the real path travels as item data and is what
    // the selection handler reads.
    shcbDircombo->addItem(style()->standardIcon(QStyle::SP_DirIcon), QString(i * 2, QLatin1Char(' ')) + name, p);
  }
  shcbDircombo->setCurrentIndex(shcbDircombo->count() - 1);
}

QTreeWidgetItem* TdlgInternalTFTP::SelectTreeFolder(const QString& path) {
  const QString home = QDir::homePath();
  // The home path is compared with a closing "/", so that "/home/ab" isn't taken for a folder
  // inside "/home/a".
  const bool inHome = path == home || path.startsWith(tftpJoin(home, QString()));
  QTreeWidgetItem* item = shtvFolders->topLevelItem(inHome ? 0 : 1);
  const QString rest = inHome ? path.mid(home.size()) : path;
  for (const QString& seg : rest.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    // Sub-folders are read on demand, so each level must be filled before its children can be
    // searched.
    tftpFillTreeItem(item);
    item->setExpanded(true);
    QTreeWidgetItem* next = nullptr;
    for (int i = 0; i < item->childCount() && !next; ++i)
      if (item->child(i)->text(0) == seg) next = item->child(i);
    // When a segment isn't in the tree, the deepest ancestor found is selected instead.
    if (!next) break;
    item = next;
  }
  shtvFolders->setCurrentItem(item);
  return item;
}

// The one way to change the local folder, used by the tree, the combo box and the file list alike.
// An empty path or one that is no folder changes nothing. FLocalFolder is set first because the
// three following calls work from it.
void TdlgInternalTFTP::SetLocalFolder(const QString& path) {
  if (path.isEmpty() || !QFileInfo(path).isDir()) return;
  FLocalFolder = QDir(path).absolutePath();
  FillLocalCombo();
  SelectTreeFolder(FLocalFolder);
  RefreshLocalFiles();
}

void TdlgInternalTFTP::RefreshLocalFiles() {
  // Keeps the selection by path.
  const QStringList selected = SelectedLocalPaths();
  // The selected paths had to be collected before this line, since they are stored on the items
  // being deleted. If the folder has disappeared, the list simply stays empty.
  shlvLocalFiles->clear();
  if (LocalFolderExists()) {
    const QFileInfoList entries = QDir(FLocalFolder).entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::DirsFirst | QDir::Name | QDir::IgnoreCase);
    const QIcon dirIcon = style()->standardIcon(QStyle::SP_DirIcon), fileIcon = style()->standardIcon(QStyle::SP_FileIcon);
    for (const QFileInfo& fi : entries) {
      auto* item = new QListWidgetItem(fi.isDir() ? dirIcon : fileIcon, fi.fileName(), shlvLocalFiles);
      item->setData(kPathRole, fi.absoluteFilePath());
      item->setSelected(selected.contains(fi.absoluteFilePath()));
    }
  }
  EnDisableButtons();
}

void TdlgInternalTFTP::changeEvent(QEvent* event) {
  TVelmDialog::changeEvent(event);
  // ActivationChange comes both when the window gains and when it loses activation; only gaining
  // it reads the folder again, to pick up changes made meanwhile in other programs.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
    QApplication::processEvents();
    RefreshLocalFiles();
  }
}

void TdlgInternalTFTP::GetFileNamesRecursively(const QString& folder, QStringList& files) {
  const QFileInfoList entries =
      QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
  for (const QFileInfo& fi : entries) {
    // A folder is added before its contents, so btnAddClick creates it on the server before it
    // reaches the files inside.
    files << fi.absoluteFilePath();
    // Checked after every added entry, so a huge tree ends the walk early instead of being
    // collected completely first.
    if (files.size() > kMaxUploadEntries) throw std::length_error("There are too many files to upload.");
    // Links to folders are not followed: a loop would never end.
    if (fi.isDir() && !fi.isSymLink()) GetFileNamesRecursively(fi.absoluteFilePath(), files);
  }
}

void TdlgInternalTFTP::AssignSelectedFilesToStrings(QStringList& files, bool recursively) {
  files.clear();
  FCurrentLocalDir.clear();
  for (const QString& p : SelectedLocalPaths()) {
    const QFileInfo fi(p);
    // The parent of the first selected entry becomes the base for server names, with its closing
    // "/": "/srv/a/cfg" gives "/srv/a/". One base is enough because the list shows a single
    // folder.
    if (FCurrentLocalDir.isEmpty()) FCurrentLocalDir = tftpJoin(fi.absolutePath(), QString());
    if (fi.isDir()) {
      files << fi.absoluteFilePath();
      // A link to a folder contributes only itself; its contents are not walked.
      if (recursively && !fi.isSymLink()) GetFileNamesRecursively(fi.absoluteFilePath(), files);
    } else if (fi.exists()) {
      files << fi.absoluteFilePath();
    }
    if (files.size() > kMaxUploadEntries) throw std::length_error("There are too many files to upload.");
  }
}

// Turns a local path into a name relative to the current server folder. With root "/srv/a/",
// "/srv/a/cfg/x.xml" becomes "cfg/x.xml", so the tree below the selection is kept; a path outside
// the root is reduced to its file name. Leading slashes are removed because they would make the
// name absolute.
QString TdlgInternalTFTP::WindowsFileNameToUnix(const QString& root, const QString& path) {
  QString p = path;
  if (!root.isEmpty() && p.startsWith(root)) p = p.mid(root.size());
  else p = QFileInfo(path).fileName();
  p.replace(QLatin1Char('\\'), QLatin1Char('/'));
  while (p.startsWith(QLatin1Char('/'))) p.remove(0, 1);
  return p;
}

QString TdlgInternalTFTP::ShortLocalFolder(const QString& folder) {
  // A shortened folder has 5 + 3 + 24 = 32 characters, exactly the length up to which it is shown
  // whole.
  return folder.size() > 32 ? folder.left(5) + QStringLiteral("...") + folder.right(24) : folder;
}

// ---- copying

bool TdlgInternalTFTP::AskReplaceConfirm(const QString& fileName, const QString& path, int& lastAnswer,
                                         const char* format) {
  // An answer "to all" is kept in the caller's variable and settles later questions without a box;
  // plain Yes or No is asked again for the next file.
  if (lastAnswer == mrYesToAll) return true;
  if (lastAnswer == mrNoToAll) return false;
  QString text = QString::fromLatin1(format).arg(fileName);
  if (text.contains(QLatin1String("%2"))) text = text.arg(path);
  lastAnswer = VelmMessageDlg(text, mtConfirmation, mbYes | mbNo | mbCancel | mbNoToAll | mbYesToAll, 0);
  // Cancel ends the whole operation, not just this file: the exception passes through the wrapper
  // to Guarded.
  if (lastAnswer == mrCancel) throw TTFTPAbort{};
  return lastAnswer == mrYes || lastAnswer == mrYesToAll;
}

bool TdlgInternalTFTP::DoAskReplaceFTPConfirm(const QString& quoted) {
  const QString destination = UndoubleQuote(quoted);
  QString folder = TTFTPWrapper::TFTPExtractFilePath(destination);
  while (folder.endsWith(QLatin1Char('/'))) folder.chop(1);
  // Works out the folder named in the question. In "/phones", a destination below cfg shows
  // "/phones/cfg" and a bare file name shows "/phones"; a destination with an absolute folder
  // keeps it.
  QString path = folder.startsWith(QLatin1Char('/')) ? folder
                 : folder.isEmpty() ? FCurrentVelmDir
                                    : FCurrentVelmDir + QLatin1Char('/') + folder;
  if (!path.startsWith(QLatin1Char('/'))) path.prepend(QLatin1Char('/'));
  const QString shown = path == QLatin1String("/") ? QStringLiteral("TFTP Root") : QLatin1Char('"') + path + QLatin1Char('"');
  return AskReplaceConfirm(TTFTPWrapper::TFTPExtractFileName(destination), shown, FLastAnswerOnReplaceFTPFile,
                           "File \"%1\" already exists in %2 directory.\r\nDo you want to replace it?");
}

bool TdlgInternalTFTP::DoAskReplaceLocalPCConfirm(const QString& localPath) {
  const QFileInfo fi(localPath);
  // Only the folder is shortened, so the file name stays readable in full.
  const QString shown = tftpJoin(ShortLocalFolder(fi.absolutePath()), fi.fileName());
  return AskReplaceConfirm(shown, QString(), FLastAnswerOnReplaceLocalFile,
                           "File \"%1\" already exists on local PC.\r\nDo you want to replace it?");
}

void TdlgInternalTFTP::CreateTFTPDir(const QString& relative) { FRemoteDir->CreateDir(relative, true); }

void TdlgInternalTFTP::btnAddClick() {
  // Answers are remembered for one operation only; without the reset, an earlier "Yes to all"
  // would overwrite files in this one unasked.
  FLastAnswerOnReplaceFTPFile = FLastAnswerOnReplaceLocalFile = mrNone;
  if (SelectedLocalPaths().isEmpty()) return;
  bool created = false;
  Guarded([&] {
    QStringList files, refused;
    // The whole selection is collected before anything is created or queued, so exceeding the
    // entry limit leaves the server untouched.
    AssignSelectedFilesToStrings(files, true);
    for (const QString& f : files) {
      if (f.isEmpty()) continue;
      const QFileInfo fi(f);
      const QString rel = WindowsFileNameToUnix(FCurrentLocalDir, f);
      if (fi.isDir()) {
        // Folders are created at once, whereas files are only queued until StartUpload. This way
        // the target folders exist before the first file is sent.
        CreateTFTPDir(rel);
        created = true;
      } else if (fi.exists() && !FRemoteDir->AddFileToUploadQueue(f, rel)) {
        // A refused name doesn't stop the others; such names are gathered and shown in one message
        // after the upload.
        refused << rel;
      }
    }
    FRemoteDir->StartUpload();
    if (!refused.isEmpty())
      ShowErrorDlg(QStringLiteral("These files have names the server does not accept:\n%1").arg(refused.join(QLatin1Char('\n'))));
  });
  // Uploaded files add their own rows through OnUploadFileEnd, but new folders don't, so the list
  // is read again. Being outside Guarded, this also shows folders created before an operation was
  // broken off.
  if (created) SetCurrentVelmDir(FCurrentVelmDir);
}

void TdlgInternalTFTP::UTC_AddFileToUploadQueue(const QString& fileName) {
  // Relies on the base folder left by the last AssignSelectedFilesToStrings; while that is empty,
  // the plain file name becomes the destination.
  FRemoteDir->AddFileToUploadQueue(fileName, WindowsFileNameToUnix(FCurrentLocalDir, fileName));
}

void TdlgInternalTFTP::btnCopyFromClick() {
  {
    // The inner block ends the wait cursor before the local list is read again.
    const qtvcl::TWaitCursor hourglass;
    FLastAnswerOnReplaceFTPFile = FLastAnswerOnReplaceLocalFile = mrNone;
    Guarded([&] {
      for (QListWidgetItem* item : SelectedServerItems()) {
        if (item->data(kTypeRole).toInt() == otFile) FRemoteDir->DownloadFile(tftpRequote(item->text()), QDir(FLocalFolder).filePath(item->text()));
        else FRemoteDir->DownloadDir(tftpRequote(item->text()), FLocalFolder);
      }
    });
  }
  // Runs after an abort too, so files copied before the error or the Cancel appear.
  RefreshLocalFiles();
}

void TdlgInternalTFTP::btnDeleteClick() {
  const QList<QListWidgetItem*> items = SelectedServerItems();
  if (items.isEmpty()) return;
  // Several items are confirmed together with one question. A single folder gets its own question
  // below, because its contents go with it; a single file is deleted without one.
  if (items.size() > 1 &&
      VelmMessageDlg(QStringLiteral("Are you sure you want to delete %1 items?").arg(items.size()), mtConfirmation,
                     mbYes | mbNo, 0) != mrYes)
    return;
  int firstRow = -1, deleted = 0;
  Guarded([&] {
    for (QListWidgetItem* item : items) {
      if (deleted >= items.size()) break;
      // The row is noted now, as the list will be rebuilt and the items deleted.
      if (firstRow < 0) firstRow = lvTFTPDir->row(item);
      const QString name = tftpRequote(item->text());
      if (item->data(kTypeRole).toInt() == otFile) {
        if (FRemoteDir->DeleteFile(name)) ++deleted;
      } else {
        if (items.size() == 1 &&
            VelmMessageDlg(QStringLiteral("Are you sure you want to delete \"%1\" folder?").arg(item->text()),
                           mtConfirmation, mbYes | mbNo, 0) != mrYes)
          return;
        if (FRemoteDir->DeleteDir(name)) ++deleted;
      }
    }
  });
  // Destroys the items collected above, so none of them may be used after this line.
  SetCurrentVelmDir(FCurrentVelmDir);
  lvTFTPDir->clearSelection();
  if (lvTFTPDir->count() > 0 && firstRow >= 0) {
    // Selects what moved into the place of the first deleted row. If row 3 was the last of four
    // and is gone, three rows remain and min(3, 2) selects row 2.
    const int row = std::min(firstRow, lvTFTPDir->count() - 1);
    lvTFTPDir->setCurrentRow(row);
    lvTFTPDir->item(row)->setSelected(true);
  }
  EnDisableButtons();
}

void TdlgInternalTFTP::RenameServerItem(QListWidgetItem* item, const QString& newName) {
  const QString old = item->data(kCaptionRole).toString();
  // Stays false when the wrapper reports an error and throws, so the old caption comes back below.
  bool ok = false;
  if (item->data(kTypeRole).toInt() == otFile) Guarded([&] { ok = FRemoteDir->RenameFile(tftpRequote(old), newName); });
  FFilling = true;
  // setText fires itemChanged again, hence the flag around it. The stored caption is then set to
  // the shown text, so the next edit is compared with the right name.
  item->setText(ok ? QString(newName).remove(QLatin1Char('"')) : old);
  item->setData(kCaptionRole, item->text());
  FFilling = false;
}

// ---- drag and drop

bool TdlgInternalTFTP::CanDropOnServerList(const QMimeData* data) const {
  // One existing local file among the dropped addresses is enough to accept the drag.
  if (!data || !data->hasUrls()) return false;
  for (const QUrl& u : data->urls())
    if (u.isLocalFile() && QFileInfo::exists(u.toLocalFile())) return true;
  return false;
}

bool TdlgInternalTFTP::CanDropOnLocalList() const {
  // The focus shows that the server list is where the user is dragging from.
  return lvTFTPDir->hasFocus() && LocalFolderExists() && !SelectedServerItems().isEmpty();
}

void TdlgInternalTFTP::StartDrag(bool fromServer) {
  auto* data = new QMimeData;
  if (fromServer) {
    QStringList captions;
    for (QListWidgetItem* item : SelectedServerItems()) captions << item->text();
    if (captions.isEmpty()) {
      // Until a QDrag takes it over, the data belongs to this method and must be deleted before
      // leaving early.
      delete data;
      return;
    }
    // The format marks the drag as coming from the server list; the drop itself copies the list's
    // current selection.
    data->setData(QLatin1String(kServerItemsMime), captions.join(QLatin1Char('\n')).toUtf8());
  } else {
    QList<QUrl> urls;
    for (const QString& p : SelectedLocalPaths())
      if (QFileInfo::exists(p)) urls << QUrl::fromLocalFile(p);
    if (urls.isEmpty()) {
      delete data;
      return;
    }
    data->setUrls(urls);
  }
  auto* drag = new QDrag(fromServer ? static_cast<QObject*>(lvTFTPDir) : shlvLocalFiles);
  drag->setMimeData(data);
  drag->exec(Qt::CopyAction);
}

// Starts drags from both lists and receives drops on the local one. Events it doesn't finish go on
// to the base class, so normal selection keeps working.
bool TdlgInternalTFTP::eventFilter(QObject* watched, QEvent* event) {
  const bool server = watched == lvTFTPDir->viewport();
  if (!server && watched != shlvLocalFiles->viewport()) return TVelmDialog::eventFilter(watched, event);
  // Each list has its own press position; a negative x means that no drag can start.
  QPoint& point = server ? FDragTFTPPoint : FDragPoint;
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* m = static_cast<QMouseEvent*>(event);
      if (m->button() == Qt::LeftButton) point = m->position().toPoint();
      break;
    }
    case QEvent::MouseButtonDblClick:
      // The second press of a double click must not arm a drag while the item is being opened.
      point = QPoint(-1, -1);
      break;
    case QEvent::MouseMove: {
      auto* m = static_cast<QMouseEvent*>(event);
      // With Shift held the movement is left to the list, which uses it to extend the selection.
      if (point.x() >= 0 && (m->buttons() & Qt::LeftButton) && !(m->modifiers() & Qt::ShiftModifier)) {
        const QPoint d = m->position().toPoint() - point;
        // Small movements still count as a click. After a press at (10, 10), moving to (14, 13)
        // does nothing, while (15, 10) reaches 5 on one axis and starts the drag.
        if (std::abs(d.x()) >= 5 || std::abs(d.y()) >= 5) {
          // Disarmed before StartDrag, because exec runs its own event loop until the drop and
          // further moves must not start a second drag.
          point = QPoint(-1, -1);
          StartDrag(server);
          return true;
        }
      }
      break;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      if (server) break;  // the drop handler's
      // Enter and move events both derive from QDropEvent in Qt, so one cast serves the two.
      auto* e = static_cast<QDropEvent*>(event);
      if (e->mimeData()->hasFormat(QLatin1String(kServerItemsMime)) && CanDropOnLocalList()) e->acceptProposedAction();
      else e->ignore();
      // Answering true keeps the list's own drag handling from overruling the decision just made.
      return true;
    }
    case QEvent::Drop: {
      if (server) break;
      auto* e = static_cast<QDropEvent*>(event);
      e->acceptProposedAction();
      btnCopyFromClick();
      return true;
    }
    default:
      break;
  }
  return TVelmDialog::eventFilter(watched, event);
}

// ---- the external server's account

struct TdlgExternalTFTP::Copy {
  // The dialog's own copy of the settings: it fills the fields at the start and takes their values
  // back only after btnOKClick has checked them.
  TProvisioningSetup Setup;
};

TdlgExternalTFTP::TdlgExternalTFTP(QWidget* owner) : TVelmDialog(owner), TFTPCopy(std::make_unique<Copy>()) {
  setObjectName(QStringLiteral("dlgExternalTFTP"));
  setWindowTitle(QStringLiteral("External TFTP Server Settings"));
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  const auto edit = [&](QLineEdit*& e, const char* name, const char* label, bool masked) {
    e = new QLineEdit(this);
    e->setObjectName(QLatin1String(name));
    e->setMaxLength(255);
    if (masked) e->setEchoMode(QLineEdit::Password);
    const int row = grid->rowCount();
    grid->addWidget(new QLabel(QLatin1String(label), this), row, 0);
    grid->addWidget(e, row, 1);
  };
  edit(edAddress, "edAddress", "Address", false);
  edit(edConfigDir, "edConfigDir", "Destination directory", false);
  edit(edUserName, "edUserName", "Username", false);
  edit(edPassword, "edPassword", "Password", true);
  edit(edPswdConfirmation, "edPswdConfirmation", "Confirm password", true);
  layout->addLayout(grid);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnHelp = new QPushButton(QStringLiteral("Help"), this);
  btnHelp->setObjectName(QStringLiteral("btnHelp"));
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnHelp);
  layout->addLayout(buttons);

  TFTPCopy->Setup = ProvisioningServerSetup();
  edAddress->setText(TFTPCopy->Setup.Address);
  edConfigDir->setText(TFTPCopy->Setup.Dir);
  edUserName->setText(TFTPCopy->Setup.Login);
  edPassword->setText(TFTPCopy->Setup.Password);
  // Both password fields start with the stored value, so an administrator who changes only other
  // fields passes the comparison.
  edPswdConfirmation->setText(TFTPCopy->Setup.Password);
  // Set by hand for the first time, since textChanged is connected only after the fields were
  // filled.
  btnOK->setEnabled(!edAddress->text().isEmpty());
  connect(edAddress, &QLineEdit::textChanged, this, [this](const QString& t) { btnOK->setEnabled(!t.isEmpty()); });
  connect(btnOK, &QPushButton::clicked, this, [this] {
    if (btnOKClick()) accept();
  });
  connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
}

TdlgExternalTFTP::~TdlgExternalTFTP() = default;

// Answers false when a check fails, which keeps the dialog open with the entries intact. The
// checks come before the copy is changed and before a transaction is started.
bool TdlgExternalTFTP::btnOKClick() {
  if (edPassword->text() != edPswdConfirmation->text()) {
    ShowErrorDlg(QStringLiteral("Password is not equal to the Confirmed password"));
    return false;
  }
  QString error;
  if (!IsValidHostName(edAddress->text(), error, ipMandatory)) {
    ShowErrorDlg(error);
    return false;
  }
  const qtvcl::TWaitCursor hourglass;
  TProvisioningSetup& s = TFTPCopy->Setup;
  s.Address = edAddress->text();
  s.Dir = edConfigDir->text();
  s.Login = edUserName->text();
  s.Password = edPswdConfirmation->text();
  try {
    const TransactionDescription transaction = StartTransaction();
    try {
      QueueExternalTFTPAccount(transaction, s);
      CommitTransaction();
    } catch (...) {
      // Reached when queueing or the commit itself raises, so the transaction isn't left open. The
      // exception then goes on: an EVelmDllException is shown by the outer handler, and other
      // types leave this method.
      AbandonTransaction();
      throw;
    }
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
  return true;
}

bool InternalTFTPServerUsed() { return ProvisioningServerSetup().InternalServer; }

// Tests only that an address is present; its form is checked when the dialog's OK is pressed.
bool CheckExternalTFTPSettings(const QString& address) { return !address.isEmpty(); }

void ShowProvisioningServerDialog(QWidget* owner) {
  if (InternalTFTPServerUsed()) {
    // The dialog is a local object, so its destructor runs as soon as it closes and stores the
    // last local folder.
    TdlgInternalTFTP dialog(owner);
    dialog.MDISafeShowModal(owner);
  } else {
    TdlgExternalTFTP dialog(owner);
    dialog.MDISafeShowModal(owner);
  }
}
