/*
 * Shows the files of a TVelmFilesList in a one-column grid and lets the user add, rename,
 * duplicate, delete, modify, view and export them. Data flows from the list through
 * TFilesListMediator to the grid, which holds each entry as an opaque row pointer. User actions go
 * the other way: an action handler in TframeFileList reads the selection, checks whether the
 * command applies, and hands the entry to the mediator, which works on the list. Changes come back
 * through the list's OnChange, which marks the frame modified and refreshes rows and action
 * states. SetMediator ties these parts together and must also untie them before a mediator or list
 * goes away.
 */
#include "FileListFrame.h"
#include "qtvcl/KeyFilter.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>

#include "common/AdminGlyphs.h"
#include "common/Tools.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridColumns.h"
#include "qtvcl/DialogRunner.h"
#include "uilib/UTC_Mode.h"

using VelmGrid::TRowData;
using VelmGrid::TVedavoGrid;

// ---- File-name dialog


bool TdlgInputFileName::IsForbiddenChar(QChar c) {
  static const QString kForbidden = QStringLiteral("\"*/:<>?\\|");
  return kForbidden.contains(c);
}

TdlgInputFileName::TdlgInputFileName(QWidget* parent) : TVelmDialog(parent) {
  setObjectName(QStringLiteral("dlgInputFileName"));
  setWindowTitle(QStringLiteral("Input"));
  lblPrompt = new QLabel(QStringLiteral("Input File Name"), this);
  edFilename = new QLineEdit(this);
  edFilename->setObjectName(QStringLiteral("edFilename"));
  // The forbidden characters are refused as they are typed.
  new qtvcl::KeyFilter(edFilename, [](QChar c, const QLineEdit&) { return !IsForbiddenChar(c); });
  btnOK = new QPushButton(QStringLiteral("&OK"), this);
  btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
  // As the default button it also answers Enter pressed in the edit, so both routes pass through
  // OKClick and its check.
  btnOK->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* l = new QVBoxLayout(this);
  l->addWidget(lblPrompt);
  l->addWidget(edFilename);
  l->addLayout(buttons);
  resize(320, 110);
  connect(btnOK, &QPushButton::clicked, this, [this] { OKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
  connect(edFilename, &QLineEdit::textChanged, this, [this](const QString& t) { TextChanged(t); });
}

// Second line of defence for text that does not arrive as single keystrokes, such as pasted text
// or setText: "a:b" becomes "ab". Calling setText here raises textChanged again, but the nested
// call finds nothing to strip and so ends the recursion.
void TdlgInputFileName::TextChanged(const QString& text) {
  QString clean;
  for (QChar c : text)
    if (!IsForbiddenChar(c)) clean += c;
  if (clean.size() != text.size()) {
    // The position is read before setText, which moves the cursor to the end. It is then limited
    // to the new length, because the cleaned text may be shorter than the old position.
    const int pos = edFilename->cursorPosition();
    edFilename->setText(clean);
    edFilename->setCursorPosition(std::min<int>(pos, int(clean.size())));
  }
}

void TdlgInputFileName::showEvent(QShowEvent* e) {
  TVelmDialog::showEvent(e);
  edFilename->setFocus();
}

// DoCheck is optional. When it refuses the trimmed name, accept is not reached, so the user can
// correct the entry instead of starting over.
void TdlgInputFileName::OKClick() {
  if (DoCheck && !DoCheck(this, edFilename->text().trimmed())) return;  // the dialog stays open
  accept();
}

// Runs the dialog modally with value as the starting text. The check receives the dialog as its
// window, so a message it shows can be parented to it.
bool TdlgInputFileName::InputQuery(QString& value, const TInputFileNameCallback& check, QWidget* parent) {
  TdlgInputFileName d(parent);
  d.edFilename->setText(value);
  d.DoCheck = check;
  const int r = qtvcl::DialogRunner::ExecModal(&d);
  // The text is written back even after Cancel, so callers must look at the result before they use
  // value.
  value = d.edFilename->text().trimmed();
  return r == QDialog::Accepted;
}

// Compares the last suffix without regard to case and appends the first listed extension if none
// matches. With html and htm, "a.HTM" stays as it is, "a" becomes "a.html" and "a.txt" becomes
// "a.txt.html". An empty extension list returns the name unchanged.
QString AddExtensionIfNeeded(const QString& name, const QStringList& extensions) {
  const QString ext = QFileInfo(name).suffix();
  for (const QString& e : extensions)
    if (!ext.isEmpty() && ext.compare(e, Qt::CaseInsensitive) == 0 && name.endsWith(QLatin1Char('.') + ext)) return name;
  return extensions.isEmpty() ? name : name + QLatin1Char('.') + extensions.first();
}

QString AddHTMLExtension(const QString& name) { return AddExtensionIfNeeded(name, {QStringLiteral("html"), QStringLiteral("htm")}); }

// Accepts ASCII only: a letter such as U+00E9 has the value 233, which is above 127, and fails the
// whole name. An empty name passes.
bool IsGoodFileName(const QString& fileName) {
  for (QChar c : fileName)
    if (c.unicode() > 127) return false;
  return true;
}

// ---- Mediator

TFilesListMediator::TFilesListMediator(TVelmFilesList* list, VelmGrid::TVedavoGridMediatorDataState state) : FFilesList(list) {
  SetDataState(state);
}

namespace filelistframe {
// The cast is unchecked. It holds because GetRootChild puts TVelmFileInfo pointers, and nothing
// else, into the rows; a mediator that stores another type there would break every method using
// EntryOf.
TVelmFileInfo* EntryOf(TRowData row) { return static_cast<TVelmFileInfo*>(row); }
}  // namespace filelistframe

// Without a list the count is 0, which leaves no valid index for GetRootChild. That method relies
// on this and uses the list without testing it.
int TFilesListMediator::GetRootChildrenCount(TVedavoGrid*) { return FFilesList ? FFilesList->FileCount() : 0; }

void TFilesListMediator::GetRootChild(TVedavoGrid*, int childIndex, VelmGrid::TVedavoGridRowInfo& info) {
  info.Data = FFilesList->FileInfo(childIndex);
}

QVariant TFilesListMediator::GetCellValue(TVedavoGrid*, int, TRowData row, VelmGrid::TGetCellValuePurpose) {
  return row ? filelistframe::EntryOf(row)->NewVelmFileName() : QString();
}

// The inherited method runs first so that the bold and strike-out chosen here are the final
// values.
void TFilesListMediator::SetDataCellDrawAttributes(TVedavoGrid* grid, int colTag, TRowData row,
                                                   VelmGrid::TVedavoGridCellDrawState state, VelmGrid::TFont& font,
                                                   VelmGrid::TBrush& brush, VelmGrid::TCellDrawAttributes& attr) {
  TVedavoGridMediator::SetDataCellDrawAttributes(grid, colTag, row, state, font, brush, attr);
  if (!row) return;
  const TVelmFileStatus s = filelistframe::EntryOf(row)->Status();
  // Both flags are assigned either way, not just switched on, so a font that carries over from
  // another row loses that row's style.
  font.Font.setBold(s == fsNew || s == fsReplaced);
  font.Font.setStrikeOut(s == fsDeleted);
}

// Draws a lock glyph at the right end of read-only rows and narrows rect, which the grid passes by
// reference, so that the text keeps clear of it.
void TFilesListMediator::CustomDrawDataCell(TVedavoGrid* grid, int, TRowData row, VelmGrid::TVedavoGridCellDrawState,
                                            QRect& rect) {
  if (!row || !filelistframe::EntryOf(row)->ReadOnly()) return;
  const int side = rect.height();
  // QRect::right() is the last pixel inside the rectangle, hence the + 1. For a cell 200 wide and
  // 20 high starting at 0, right is 199, the square covers 180 to 199 and the text area ends at
  // 178.
  const QRect square(rect.right() + 1 - side, rect.top(), side, side);
  if (QPainter* canvas = grid->Canvas()) DrawCommonGlyph(cgkLocked, *canvas, square, Qt::AlignCenter);
  rect.setRight(square.left() - 2);  // the text ends one pixel before the square
}

// Read-only entries are grouped ahead of writable ones before the sorting columns are considered;
// the inherited comparison decides only within a group. Both rows must be non-null.
int TFilesListMediator::CompareRows(TVedavoGrid* grid, const VelmGrid::TSortingColumnsList& sorting, TRowData row1,
                                    TRowData row2) {
  const bool ro1 = filelistframe::EntryOf(row1)->ReadOnly(), ro2 = filelistframe::EntryOf(row2)->ReadOnly();
  if (ro1 != ro2) return ro1 ? -1 : 1;
  return TVedavoGridMediator::CompareRows(grid, sorting, row1, row2);
}

// Judges one entry, while the frame's method of the same name adds the rules on selection size and
// read-only mode. A read-only entry can still be copied, since copying leaves it untouched, but a
// deleted one cannot. Commands without a case here are refused at this level.
bool TFilesListMediator::CanPerformCommand(TVedavoGrid*, TVelmFileCommand command, TVelmFileInfo* entry) {
  if (!entry) return false;
  const bool writable = !entry->ReadOnly() && entry->Status() != fsDeleted;
  switch (command) {
    case fcDelete:
    case fcRename:
    case fcModify: return writable;
    case fcCopy: return entry->Status() != fsDeleted;
    default: return false;
  }
}

// Returns null both when there is no list and when the bare file name, without its folder, is
// already taken. Replacing an existing entry is handled by the frame's AddFiles.
TVelmFileInfo* TFilesListMediator::AddFile(TVedavoGrid*, const QString& localFileName) {
  if (!FFilesList || FFilesList->FindVelmFile(QFileInfo(localFileName).fileName(), true)) return nullptr;
  return FFilesList->AddNew(localFileName);
}

void TFilesListMediator::DeleteFile(TVedavoGrid*, TVelmFileInfo* entry) {
  if (FFilesList) FFilesList->Delete(entry);
}

bool TFilesListMediator::CheckNewFilename(QWidget* window, const QString& name) {
  // The lookup uses the name with its extension, so typing "a" is refused when "a.html" exists.
  const QString full = AddHTMLExtension(name);
  if (!FFilesList || !FFilesList->FindVelmFile(full, false)) return true;
  const QString text = QStringLiteral("A file named \"%1\" already exists.").arg(full);
  if (CMN_Is_UTC_Mode(nullptr))
    VelmMessageDlg(text, mtWarning, mbOK, 0);  // answered and recorded without showing
  else
    qtvcl::DialogRunner::MessageBox(window, QMessageBox::Warning, QStringLiteral("Error"), text, QMessageBox::Ok);
  return false;
}

// Returns true only after the entry was renamed; the caller uses this to decide whether to mark
// the list modified.
bool TFilesListMediator::RenameFile(TVedavoGrid* grid, TVelmFileInfo* entry) {
  if (!entry) return false;
  QString name = entry->NewVelmFileName();
  if (!TdlgInputFileName::InputQuery(name, [this](QWidget* w, const QString& n) { return CheckNewFilename(w, n); }, grid))
    return false;
  entry->Rename(name);
  return true;
}

// Duplicates by copying the entry's local file to a temporary file and adding that as a new entry.
// Each early return leaves the list untouched.
void TFilesListMediator::CopyFile(TVedavoGrid* grid, TVelmFileInfo* entry) {
  if (!entry || !FFilesList) return;
  QString name = QStringLiteral("Copy of %1").arg(QFileInfo(entry->NewVelmFileName()).fileName());
  if (!TdlgInputFileName::InputQuery(name, [this](QWidget* w, const QString& n) { return CheckNewFilename(w, n); }, grid))
    return;
  // InputQuery hands back the text as typed. The extension is added again here so that the stored
  // name equals the one CheckNewFilename looked up.
  name = AddHTMLExtension(name);
  const QString source = entry->LocalFileName();  // a temporary copy of a stored file
  if (source.isEmpty()) return;
  const QString local = GetLocalTempFileName(name);
  // QFile::copy refuses to overwrite, so a leftover temporary file of the same name would make the
  // copy fail.
  QFile::remove(local);
  if (!QFile::copy(source, local)) {
    ShowErrorDlg(QStringLiteral("Cannot copy \"%1\" to \"%2\".").arg(QDir::toNativeSeparators(source), QDir::toNativeSeparators(local)));
    return;
  }
  // The update object lives until the end of the method and so spans both the adding and the
  // naming of the new entry.
  TVelmFilesListUpdate u(FFilesList);
  if (TVelmFileInfo* copy = FFilesList->AddNew(local)) copy->SetNewVelmFileName(name);
}

// replaceAnswer goes through by reference, so an answer given for one file can be kept by the
// caller for the next.
bool TFilesListMediator::DownloadFile(TVedavoGrid*, TVelmFileInfo* entry, const QString& destination, int& replaceAnswer) {
  return entry && entry->Download(destination, replaceAnswer);
}

// ---- Frame

TframeFileList::TframeFileList(QWidget* parent) : QWidget(parent) {
  // Builds the grid, actions, toolbar and menu, then connects them. No mediator exists yet, so the
  // closing EnDisableControls call disables every action until SetMediator supplies one.
  setObjectName(QStringLiteral("frameFileList"));
  FilesGrid = new TVedavoGrid(this);
  FilesGrid->setObjectName(QStringLiteral("FilesGrid"));
  FilesGrid->SetColumnsCount(1);
  VelmGrid::TVedavoGridColumn* c = FilesGrid->Columns()->AllItems(0);
  c->setObjectName(QStringLiteral("FilesGrid_Column0"));
  c->SetTag(0);
  c->SetSortable(true);
  c->SortOrder = 0;
  c->DataAttributes()->SetDrawTextStyle(VelmGrid::TDrawTextStyle::dtPathEllipsis);
  // The filter sees the grid's resize events, from which eventFilter sets the column width.
  FilesGrid->installEventFilter(this);
  FilesGrid->SetSelectionType(VelmGrid::TSelectionType::stMultRows);

  // Each row holds the address of a member pointer, so the loop below can create the action and
  // store it in the right member.
  const struct {
    QAction** action;
    const char *caption, *hint;
    QKeySequence key;
  } defs[] = {
      {&actAdd, "&Add", "Add new file", QKeySequence(Qt::Key_Insert)},
      {&actModify, "&Modify...", "Mofiy file", QKeySequence(Qt::CTRL | Qt::Key_Return)},
      {&actDelete, "&Delete", "Delete file", QKeySequence(Qt::Key_Delete)},
      {&actRename, "Rename", "Rename file", QKeySequence()},
      {&actView, "Pre&view...", "Preview file", QKeySequence(Qt::CTRL | Qt::Key_P)},
      {&actDownload, "&Export...", "Export file to local machine", QKeySequence(Qt::CTRL | Qt::Key_S)},
      {&actCopy, "Duplicate", "Copy file", QKeySequence(Qt::Key_F5)},
      {&actUpdate, "Update", "Update file", QKeySequence()},
  };
  for (const auto& d : defs) {
    *d.action = new QAction(QString::fromLatin1(d.caption), this);
    (*d.action)->setToolTip(QString::fromLatin1(d.hint));
    (*d.action)->setShortcut(d.key);
    (*d.action)->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // A shortcut limited to a widget and its children works only if the action belongs to that
    // widget, so each action is added to the frame itself as well as to the toolbar or menu.
    addAction(*d.action);
  }
  actUpdate->setVisible(false);
  // Ctrl+Enter on either Enter key.
  actModify->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
  ToolBar = new QToolBar(this);
  ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  ToolBar->addActions({actAdd, actModify, actDelete});
  ToolBar->addSeparator();
  ToolBar->addAction(actRename);
  ToolBar->addSeparator();
  ToolBar->addActions({actView, actDownload, actCopy});
  PopupMenu = new QMenu(this);
  PopupMenu->addActions({actAdd, actModify, actDelete});
  PopupMenu->addSeparator();
  PopupMenu->addAction(actRename);
  PopupMenu->addSeparator();
  PopupMenu->addActions({actView, actDownload});
  // The menu has its own action, with its own tooltip, that forwards to actCopy. It carries no
  // shortcut, which would otherwise clash with the one on actCopy.
  QAction* dup = PopupMenu->addAction(QStringLiteral("Duplicate"));
  dup->setToolTip(QStringLiteral("Duplicate file"));
  connect(dup, &QAction::triggered, actCopy, &QAction::trigger);
  // Keeps the menu action in step with actCopy. The connection must exist before the first
  // EnDisableControls call, because the state is passed on only when actCopy changes.
  connect(actCopy, &QAction::changed, dup, [this, dup] {
    dup->setEnabled(actCopy->isEnabled());
    dup->setVisible(actCopy->isVisible());
  });
  PopupMenu->addSeparator();
  PopupMenu->addAction(actUpdate);
  FilesGrid->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(FilesGrid, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { PopupMenu->popup(FilesGrid->mapToGlobal(p)); });

  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  l->addWidget(ToolBar);
  l->addWidget(FilesGrid, 1);

  connect(actAdd, &QAction::triggered, this, [this] { actAddExecute(); });
  connect(actModify, &QAction::triggered, this, [this] { actModifyExecute(); });
  connect(actDelete, &QAction::triggered, this, [this] { actDeleteExecute(); });
  connect(actRename, &QAction::triggered, this, [this] { actRenameExecute(); });
  connect(actView, &QAction::triggered, this, [this] { actViewExecute(); });
  connect(actDownload, &QAction::triggered, this, [this] { actDownloadExecute(); });
  connect(actCopy, &QAction::triggered, this, [this] { actCopyExecute(); });
  FilesGrid->OnSelectionChanged = [this](TVedavoGrid*) { EnDisableControls(); };
  FilesGrid->OnCurrentCellChanged = [this](TVedavoGrid*) { EnDisableControls(); };
  EnDisableControls();
}

// Detaching here, while the grid and actions still exist, removes the list's callback that
// captures this frame and deletes an owned mediator. A mediator that is not owned must still be
// alive at this point or have been detached earlier, since its list is read.
TframeFileList::~TframeFileList() { SetMediator(nullptr, false); }

bool TframeFileList::eventFilter(QObject* o, QEvent* e) {
  if (o == FilesGrid && e->type() == QEvent::Resize) {
    // The one column takes the grid's client width.
    int w = static_cast<QResizeEvent*>(e)->size().width() - 2 * FilesGrid->frameWidth();
    // With an event width of 400, a frame of 1 and a scroll bar of 17, w is 400 - 2 - 17 = 381 and
    // the column gets 379. Reserving the bar's width keeps the column from changing size when the
    // bar appears.
    w -= FilesGrid->verticalScrollBar()->sizeHint().width();  // room for it, shown or not
    FilesGrid->Columns()->AllItems(0)->SetWidth(std::max(20, w - 2));
  }
  return QWidget::eventFilter(o, e);
}

void TframeFileList::SetReadOnly(bool on) {
  if (FReadOnly == on) return;
  FReadOnly = on;
  EnDisableControls();
}

// Swaps the mediator in a fixed order: silence the old list, detach the grid, delete the old
// mediator if owned, then attach the new one. With owns set, the frame deletes the mediator later.
// Passing null only detaches. The modified flag is cleared in either case.
void TframeFileList::SetMediator(TFilesListMediator* mediator, bool owns) {
  // Must come first, because FilesList() reaches the old list through FMediator, which is cleared
  // below.
  if (TVelmFilesList* old = FilesList()) old->OnChange = nullptr;
  TFilesListMediator* previous = FMediator;
  const bool ownedPrevious = FOwnsMediator;
  // The grid lets go before the delete, so it never holds a pointer to a destroyed mediator.
  // FMediator is cleared as well, so callbacks arriving meanwhile find none.
  FilesGrid->SetMediator(nullptr);
  FMediator = nullptr;
  // Setting the same mediator again must not destroy it, for instance when only the ownership is
  // to change.
  if (ownedPrevious && previous != mediator) delete previous;
  if (mediator) {
    FOwnsMediator = owns;
    FMediator = mediator;
    FilesGrid->SetMediator(mediator);
    if (TVelmFilesList* l = mediator->FilesList()) l->OnChange = [this] { FilesListChanged(); };
    FilesGrid->Sort();
  } else {
    FOwnsMediator = false;
  }
  FModified = false;
  EnDisableControls();
}

TVelmFilesList* TframeFileList::FilesList() const { return FMediator ? FMediator->FilesList() : nullptr; }

TVelmFileInfo* TframeFileList::FindVelmFile(const QString& name) const {
  return FilesList() ? FilesList()->FindVelmFile(name, true) : nullptr;
}

TVelmFileInfo* TframeFileList::FindLocalFile(const QString& path) const {
  return FilesList() ? FilesList()->FindLocalFile(path) : nullptr;
}

// Does nothing to the list unless there are changes to discard or the caller forces it. The flag
// is cleared after the reload because a change notice during it would set the flag again through
// FilesListChanged.
void TframeFileList::ReloadData(bool forceReload) {
  if ((forceReload || FModified) && FilesList()) FilesList()->ReloadFromVelm();
  FModified = false;
  EnDisableControls();
}

// Writes only when something changed. Clearing the flag last also drops a mark set by notices
// raised while saving.
void TframeFileList::SaveData() {
  if (FModified && FilesList()) FilesList()->SaveData();
  FModified = false;
  EnDisableControls();
}

// Returns a separate vector, so later selection changes do not alter it. The entries still belong
// to the list, and the pointers are good only as long as the entries exist. The result is empty
// while the grid's mediator is not ready.
std::vector<TVelmFileInfo*> TframeFileList::GetSelection() const {
  std::vector<TVelmFileInfo*> out;
  if (!FMediator || !FilesGrid->IsMediatorReady()) return out;
  std::vector<TRowData> rows;
  FilesGrid->GetSelectedRowsData(&rows);
  for (TRowData r : rows)
    if (r) out.push_back(filelistframe::EntryOf(r));
  return out;
}

// An entry without a row leaves the current selection as it was.
void TframeFileList::SelectEntry(TVelmFileInfo* entry) {
  const int row = FilesGrid->FindDataRow(entry);
  if (row >= 0) FilesGrid->SetSelectionAndCurrentCell(0, row);
  EnDisableControls();
}

// Works in two stages: the frame checks read-only mode and the number of selected entries, then
// the mediator is asked about each entry.
bool TframeFileList::CanPerformCommand(TVelmFileCommand command) const {
  if (!FMediator) return false;
  const std::vector<TVelmFileInfo*> sel = GetSelection();
  const std::size_t n = sel.size();
  bool frame = false;
  switch (command) {
    case fcDelete: frame = !FReadOnly && n >= 1; break;
    case fcRename:
    case fcCopy:
    case fcUpdate:
    case fcModify: frame = !FReadOnly && n == 1; break;
    case fcDownload: frame = n >= 1; break;
    case fcView: frame = n == 1; break;
  }
  if (!frame) return false;
  // One suitable entry is enough. With one writable and two read-only files selected, Delete is
  // enabled, so the handlers must skip the entries that do not qualify.
  for (TVelmFileInfo* e : sel)
    if (FMediator->CanPerformCommand(FilesGrid, command, e)) return true;
  return false;
}

void TframeFileList::EnDisableControls() {
  actAdd->setEnabled(CanAdd() && FMediator);
  const struct {
    QAction* a;
    TVelmFileCommand c;
  } map[] = {{actModify, fcModify}, {actDelete, fcDelete}, {actRename, fcRename}, {actView, fcView},
             {actDownload, fcDownload}, {actCopy, fcCopy}, {actUpdate, fcUpdate}};
  for (const auto& m : map) m.a->setEnabled(CanPerformCommand(m.c));
}

// Reached through the list's OnChange and called directly after a rename. The listener is told
// last, so it finds the flag, rows and actions already up to date.
void TframeFileList::FilesListChanged() {
  FModified = true;
  FilesGrid->UpdateRowCount();
  EnDisableControls();
  if (OnListChanged) OnListChanged();
}

void TframeFileList::actAddExecute() {
  if (!FilesList()) return;
  QFileDialog d(this, QString(), QString(), OpenFilter);
  d.setFileMode(QFileDialog::ExistingFiles);
  if (qtvcl::DialogRunner::ExecModal(&d) == QDialog::Accepted) AddFiles(d.selectedFiles());
}

// Decides whether one existing entry may be replaced. Read-only entries are refused before the
// stored answer is considered, so even "yes to all" does not replace them.
bool TframeFileList::ConfirmFileReplace(TVelmFileInfo* entry, const QString& fileName, int& replaceAnswer) {
  if (entry->ReadOnly()) {
    VelmMessageDlg(QStringLiteral("The list already contains a read-only file named '%1'.").arg(fileName), mtError, mbOK, 0);
    return false;
  }
  // Only the two "to all" answers survive to the next file. After a plain Yes or No the question
  // is asked again, because replaceAnswer then holds a value that does not suppress it.
  if (replaceAnswer != mrYesToAll && replaceAnswer != mrNoToAll)
    replaceAnswer = VelmMessageDlg(QStringLiteral("The list already contains a file named '%1'.\r\rWould you like to replace the existing file?")
                                       .arg(fileName),
                                   mtConfirmation, mbYes | mbNo | mbNoToAll | mbYesToAll, 0);
  return replaceAnswer == mrYes || replaceAnswer == mrYesToAll;
}

// Adds new names, asks about taken ones and goes on past refused ones. A caller can pass
// mrYesToAll or mrNoToAll to avoid the replace question; the parameter is a copy, so answers given
// here last for this batch only.
void TframeFileList::AddFiles(const QStringList& paths, int replaceAnswer) {
  TVelmFilesList* list = FilesList();
  if (!list || FReadOnly) return;
  TVelmFileInfo* last = nullptr;
  QString bad;
  for (const QString& path : paths) {
    const QString name = QFileInfo(path).fileName();
    if (!IsGoodFileName(name)) {
      // Bad names are collected and reported in one message after the loop, so they do not stop
      // the remaining files.
      bad += QDir::toNativeSeparators(path) + QLatin1Char('\n');
      continue;
    }
    TVelmFileInfo* existing = list->FindVelmFile(name, true);
    if (!existing) {
      if (TVelmFileInfo* e = FMediator->AddFile(FilesGrid, path)) last = e;
    } else if (ConfirmFileReplace(existing, name, replaceAnswer)) {
      TVelmFilesListUpdate u(list);
      existing->Replace(path);
      last = existing;
    }
  }
  if (!bad.isEmpty())
    ShowErrorDlg(QStringLiteral("The names of the following file(s) contain invalid characters:\n\n%1Please rename the file(s) and try again.")
                     .arg(bad));
  // Selects the last file added or replaced; if there was none, selection and focus stay where
  // they were.
  if (last) {
    SelectEntry(last);
    FilesGrid->setFocus();
  }
}

void TframeFileList::actDeleteExecute() {
  if (!FMediator || !CanPerformCommand(fcDelete)) return;
  if (ShowWarningQuestionDlg(QStringLiteral("Are you sure to delete the selected file(s)?")) != mrYes) return;
  // The selection is copied before the first deletion, so the loop does not depend on how the
  // grid's selection changes as entries go.
  const std::vector<TVelmFileInfo*> sel = GetSelection();
  TVelmFilesListUpdate u(FilesList());
  // Read-only entries are passed over here because CanPerformCommand approves a mixed selection as
  // soon as one entry can be deleted.
  for (auto it = sel.rbegin(); it != sel.rend(); ++it)
    if (!(*it)->ReadOnly()) FMediator->DeleteFile(FilesGrid, *it);
}

void TframeFileList::actRenameExecute() {
  const std::vector<TVelmFileInfo*> sel = GetSelection();
  if (!FMediator || sel.size() != 1 || !CanPerformCommand(fcRename)) return;
  // The mediator reports only success, so the frame itself sets the modified flag and notifies its
  // listener. A cancelled dialog changes nothing.
  if (FMediator->RenameFile(FilesGrid, sel.front())) FilesListChanged();
}

void TframeFileList::actCopyExecute() {
  const std::vector<TVelmFileInfo*> sel = GetSelection();
  if (!FMediator || sel.size() != 1 || !CanPerformCommand(fcCopy)) return;
  FMediator->CopyFile(FilesGrid, sel.front());
  // CopyFile returns no result, so the rows are refreshed even after a cancel or a failed copy.
  FilesGrid->UpdateRowCount();
}

// One entry gets a save dialog and a full file path, several get a folder dialog. ExportFiles
// tells the two cases apart by the number of entries, so the same vector must be passed on.
void TframeFileList::actDownloadExecute() {
  const std::vector<TVelmFileInfo*> sel = GetSelection();
  if (!FMediator || sel.empty() || !CanPerformCommand(fcDownload)) return;
  if (sel.size() == 1) {
    // An entry may have no current name; the new name is then proposed instead.
    const QString proposed = sel.front()->CurVelmFileName().isEmpty() ? sel.front()->NewVelmFileName() : sel.front()->CurVelmFileName();
    QFileDialog d(this, QString(), proposed, SaveFilter);
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.selectFile(proposed);
    if (qtvcl::DialogRunner::ExecModal(&d) != QDialog::Accepted || d.selectedFiles().isEmpty()) return;
    ExportFiles(sel, d.selectedFiles().first());
    return;
  }
  QFileDialog d(this, QStringLiteral("Select Destination Folder..."), QDir::currentPath());
  d.setFileMode(QFileDialog::Directory);
  d.setOption(QFileDialog::ShowDirsOnly, true);
  if (qtvcl::DialogRunner::ExecModal(&d) != QDialog::Accepted || d.selectedFiles().isEmpty()) return;
  ExportFiles(sel, d.selectedFiles().first());
}

// The meaning of destination depends on the count: a file path for one entry, a folder for more.
// For several entries the result is false if any attempted one failed, though the others are still
// exported.
bool TframeFileList::ExportFiles(const std::vector<TVelmFileInfo*>& entries, const QString& destination) {
  if (!FMediator || entries.empty()) return false;
  if (entries.size() == 1) {
    int answer = mrYesToAll;  // the save dialog asked about overwriting
    return FMediator->DownloadFile(FilesGrid, entries.front(), destination, answer);
  }
  QString folder = destination;
  // A root such as "C:/" already ends in a slash and must not get a second one.
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  // Shared by all calls in the loop, so a "to all" answer set during one download is still there
  // for the next.
  int answer = mrNone;
  bool ok = true;
  for (TVelmFileInfo* e : entries) {
    // Entries in any other state are left out without counting as failures, unlike a refused name
    // or a failed download, which make the result false.
    if (e->Status() != fsExisting) continue;
    // A name listed by the system is written only as a plain name inside the chosen folder.
    if (!TFlatDirectoryWrapper::IsPlainFileName(e->CurVelmFileName())) {
      ok = false;
      continue;
    }
    if (!FMediator->DownloadFile(FilesGrid, e, folder + e->CurVelmFileName(), answer)) ok = false;
    // An abort ends the whole batch, not just the current file; files already exported stay in
    // place.
    if (answer == mrAbort) break;
  }
  return ok;
}

void TframeFileList::actModifyExecute() {
  const std::vector<TVelmFileInfo*> sel = GetSelection();
  if (FMediator && sel.size() == 1) FMediator->ModifyFile(FilesGrid, sel.front());
}

void TframeFileList::actViewExecute() {
  if (!FMediator) return;
  // The returned vector lives for the whole loop, so a selection change during ViewFile does not
  // disturb the iteration.
  for (TVelmFileInfo* e : GetSelection()) FMediator->ViewFile(FilesGrid, e);
}
