/*
 * Shows the system's text dial plans in a grid and turns the commands on them into DMC_ requests.
 * A command collects its input from the current row, a dialog or a file, sends it, and shows the
 * error text when the request is refused. Commands that change the list then call Load, which
 * rebuilds the rows and the periods kept beside them, and emit OnChange. Which commands are
 * enabled depends on the current row alone, so it is worked out again after a load and whenever
 * the grid moves to another row.
 */
#include "core/ServerRecords.h"

#include "forms/callrules/ExternalDialPlanFrame.h"

#include "core/MessageDlg.h"
#include "forms/callrules/ExternalDialPlans.h"
#include "grid/VelmSortedGrid.h"
#include "qtvcl/CodePage1252.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstring>

namespace KDB_CallRouting {
// The edited plan routes to the named plan (kept apart from the program's record headers).
bool PlanRoutesToExternal(const TDialPlan* plan, const QString& name);
}

namespace {

// A null pointer becomes an empty string, so optional fields of a reply can be passed straight in.
// The bytes are read as code page 1252, the counterpart of the FromUnicode calls that fill the
// requests.
QString text8(const char* s) { return s ? qtvcl::CodePage1252::ToUnicode(s, qsizetype(std::strlen(s))) : QString(); }

// One text dial-plan request; the error text of a refusal, empty on success.
template <class Req, class F>
QString Run(F call, Req& req) {
  // The result is zeroed before the call so that Errors is null, not garbage, if the call leaves
  // it unset.
  IPC_DBMgr::TxtDialPlanResult out;
  std::memset(static_cast<void*>(&out), 0, sizeof out);
  call(&out, &req);
  const bool ok = out.Code == IPC_DBMgr::TDP_OK;
  // The text must be copied before TxtDialPlanResult_Free releases the buffer it comes from.
  QString errors = text8(out.Errors);
  // Callers take an empty string for success, so a refusal that brings no text of its own gets one
  // with the result code.
  if (!ok && errors.isEmpty()) errors = QStringLiteral("The dial plan was refused (%1).").arg(int(out.Code));
  IPC_DBMgr::TxtDialPlanResult_Free(&out);
  return ok ? QString() : errors;
}

}  // namespace

TdlgDialplanExternalAddEdit::TdlgDialplanExternalAddEdit(QWidget* parent) : TUTCDialog(parent) {
  setObjectName(QStringLiteral("dlgDialplanExternalAddEdit"));
  setWindowTitle(QStringLiteral("Add/Edit External Dialplan"));
  auto* layout = new QFormLayout(this);
  FName = new QLineEdit(this);
  FName->setObjectName(QStringLiteral("edName"));
  FUrl = new QLineEdit(this);
  FUrl->setObjectName(QStringLiteral("edURL"));
  FUpdate = new QComboBox(this);
  FUpdate->setObjectName(QStringLiteral("cbUpdate"));
  // The items come from the same table that maps an index to a period, so the combo's current
  // index can be handed to ExternalPlanUpdatePeriod unchanged.
  FUpdate->addItems(ExternalPlanUpdateNames());
  layout->addRow(QStringLiteral("Name:"), FName);
  layout->addRow(QStringLiteral("Source URL:"), FUrl);
  layout->addRow(QStringLiteral("Update:"), FUpdate);
  auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addRow(box);
}

TdlgDialplanExternalView::TdlgDialplanExternalView(const QString& name, const QString& text, QWidget* parent)
    : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("dlgDialplanExternalView"));
  // The window is shown without being modal and nobody closes it in code, so it deletes itself
  // when the user closes it.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("View external dialplan: ") + name);
  auto* layout = new QVBoxLayout(this);
  FText = new QPlainTextEdit(this);
  FText->setObjectName(QStringLiteral("edText"));
  FText->setReadOnly(true);
  FText->setLineWrapMode(QPlainTextEdit::NoWrap);
  FText->setPlainText(text);
  layout->addWidget(FText);
}

TframeDialPlanExternal::TframeDialPlanExternal(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frameDialPlanExternal"));
  auto* layout = new QVBoxLayout(this);
  FGrid = new VelmGrid::TVelmStringGrid(this);
  FGrid->setObjectName(QStringLiteral("sgExternal"));
  // The column order is relied on elsewhere: Load fills the cells by position, and the selection
  // helpers read the name from column 0 and the source from column 3.
  const std::pair<const char*, int> columns[] = {{"Name", 120}, {"Version", 80}, {"Last loaded", 140}, {"Source", 180}, {"Update", 90}};
  for (const auto& [caption, width] : columns) {
    VelmGrid::TKGridColumn* c = FGrid->Columns()->Add();
    // The internal name is the caption in lower case without spaces, so "Last loaded" becomes
    // "lastloaded".
    c->SetName(QString::fromLatin1(caption).toLower().remove(QLatin1Char(' ')));
    c->SetCaption(QLatin1String(caption));
    c->SetWidth(width);
    c->SetReadOnly(true);
  }
  // FPeriods is looked up by row number, so the rows must also stay in the order in which Load
  // filled them.
  FGrid->SetAutoSort(false);  // plans in the order the system lists them
  FGrid->SetHeaderClickable(false);
  FGrid->SetGridOptions((FGrid->GridOptions() | VelmGrid::goRowSelect | VelmGrid::goColSizing) &
                        ~VelmGrid::TGridOptions(VelmGrid::goEditing | VelmGrid::goRangeSelect));
  // The right button makes the row under it current before the pop-up of the grid's actions.
  FGrid->setContextMenuPolicy(Qt::ActionsContextMenu);
  layout->addWidget(FGrid, 1);
  auto* refresh = new QPushButton(QStringLiteral("Refresh"), this);
  refresh->setObjectName(QStringLiteral("btnRefresh"));
  layout->addWidget(refresh, 0, Qt::AlignRight);
  auto make = [this](QAction*& a, const char* name, const char* text) {
    a = new QAction(QLatin1String(text), this);
    a->setObjectName(QLatin1String(name));
  };
  make(aNewExternal, "aNewExternal", "New");
  make(aViewExternal, "aViewExternal", "View");
  make(aEditExternal, "aEditExternal", "Edit");
  make(aLoadExternal, "aLoadExternal", "Load from file...");
  make(aUpdateExternal, "aUpdateExternal", "Force update");
  make(aDeleteExternal, "aDeleteExternal", "Delete");
  make(aRefreshList, "aRefreshList", "Refresh");
  // The pop-up menu: New, View, Edit, -, Load, Force update, -, Delete.
  auto separator = [this] {
    // Each call makes a new action, because one action can stand only once in a widget's action
    // list.
    auto* s = new QAction(this);
    s->setSeparator(true);
    return s;
  };
  for (QAction* a : {aNewExternal, aViewExternal, aEditExternal, separator(), aLoadExternal, aUpdateExternal, separator(),
                     aDeleteExternal})
    FGrid->addAction(a);
  connect(aNewExternal, &QAction::triggered, this, &TframeDialPlanExternal::New);
  connect(aEditExternal, &QAction::triggered, this, &TframeDialPlanExternal::Edit);
  connect(aLoadExternal, &QAction::triggered, this, &TframeDialPlanExternal::LoadFromFile);
  connect(aUpdateExternal, &QAction::triggered, this, &TframeDialPlanExternal::ForceUpdate);
  connect(aViewExternal, &QAction::triggered, this, &TframeDialPlanExternal::View);
  connect(aDeleteExternal, &QAction::triggered, this, &TframeDialPlanExternal::Delete);
  connect(aRefreshList, &QAction::triggered, this, &TframeDialPlanExternal::Load);
  // The button goes through the action, so both ways of refreshing end in the same Load.
  connect(refresh, &QPushButton::clicked, aRefreshList, &QAction::trigger);
  // The commands follow the row the grid moves to (its current row changes after this event).
  FGrid->OnSelectCell = [this](QObject*, int, int row, bool&) { UpdateActions(row); };
  // Both hooks hold the real dialogs by default and can be replaced to answer without showing one.
  RunAddEdit = [](TdlgDialplanExternalAddEdit& d) { return d.exec(); };
  ChooseFile = [this] {
    return QFileDialog::getOpenFileName(this, QString(), QDir::rootPath(), QStringLiteral("All files (*)"));
  };
  // This has to come last: it dereferences the actions and the grid created above.
  UpdateActions();
}

void TframeDialPlanExternal::Load() {
  IPC_DBMgr::TxtDialPlanList list;
  std::memset(static_cast<void*>(&list), 0, sizeof list);
  DMC_getTxtDialPlanList(&list);
  FGrid->BeginUpdate();
  FGrid->ClearAll();
  // The periods are cleared and refilled together with the rows, so that FPeriods[i] always
  // belongs to row i.
  FPeriods.clear();
  FGrid->SetRowCount(int(list.Headers.len));
  for (xrpc_uint32_t i = 0; i < list.Headers.len; ++i) {
    const IPC_DBMgr::TxtDialPlanHeader& h = list.Headers.val[i];
    const QString cells[] = {text8(h.Name), text8(h.DataVer), ExternalPlanLastLoadedText(h.LastUpdateTS), text8(h.Source),
                             ExternalPlanUpdateText(h.PollPeriod)};
    // The cells hold copies of the text, which is why the list can be freed once the loop is done.
    for (int c = 0; c < 5; ++c) FGrid->SetCell(c, int(i), cells[c]);
    FPeriods.push_back(h.PollPeriod);
  }
  FGrid->EndUpdate();
  IPC_DBMgr::TxtDialPlanList_Free(&list);
  // The reload may have removed the current row or put another plan there, so the commands are
  // checked again.
  UpdateActions();
}

QString TframeDialPlanExternal::RowText(int row, int col) const {
  // A row outside the grid, such as -1 for none, gives an empty string. The commands use that as
  // their test for "nothing selected".
  return row >= 0 && row < FGrid->RowCount() ? FGrid->Cells(col, row) : QString();
}
QString TframeDialPlanExternal::SelectedName() const { return RowText(FGrid->Row(), 0); }
QString TframeDialPlanExternal::SelectedSource() const { return RowText(FGrid->Row(), 3); }
int TframeDialPlanExternal::SelectedPeriod() const {
  const int row = FGrid->Row();
  // Without a valid row the period is 0, which the update table lists as "manually".
  return row >= 0 && row < int(FPeriods.size()) ? FPeriods[std::size_t(row)] : 0;
}

void TframeDialPlanExternal::UpdateActions() { UpdateActions(FGrid->Row()); }

void TframeDialPlanExternal::UpdateActions(int current) {
  const bool row = current >= 0 && current < FGrid->RowCount();
  // A plan without a source can still be viewed and deleted, but there is no URL to edit or to
  // update from.
  const bool hasSource = row && !RowText(current, 3).isEmpty();
  aNewExternal->setEnabled(true);
  aLoadExternal->setEnabled(true);
  aViewExternal->setEnabled(row);
  aDeleteExternal->setEnabled(row);
  aEditExternal->setEnabled(hasSource);
  aUpdateExternal->setEnabled(hasSource);
}

namespace {
QString SetPlan(const QString& name, const QString& source, int period) {
  // The request only borrows these buffers, so both arrays must live until Run has returned.
  // Passing a temporary's constData() instead would leave the request with a dangling pointer.
  const QByteArray n = qtvcl::CodePage1252::FromUnicode(name), s = qtvcl::CodePage1252::FromUnicode(source);
  IPC_DBMgr::TxtDialPlanSetReq req;
  std::memset(static_cast<void*>(&req), 0, sizeof req);
  req.Name = const_cast<char*>(n.constData());
  req.Source = const_cast<char*>(s.constData());
  req.PollPeriod = period;
  return Run(DMC_setTxtDialPlan, req);
}
}  // namespace

void TframeDialPlanExternal::New() {
  TdlgDialplanExternalAddEdit d(this);
  d.setWindowTitle(QStringLiteral("New external dialplan"));
  d.Name()->setText(QStringLiteral("Untitled"));
  d.Url()->setText(QStringLiteral("http://"));
  d.Update()->setCurrentIndex(0);
  // Anything but Accepted ends here, before a request is sent.
  if (RunAddEdit(d) != QDialog::Accepted) return;
  if (const QString e = SetPlan(d.Name()->text(), d.Url()->text(), ExternalPlanUpdatePeriod(d.Update()->currentIndex()));
      !e.isEmpty()) {
    ShowError(e);
    return;
  }
  // Reached only on success; a refused plan leaves the grid as it was and emits no OnChange.
  Load();
  Q_EMIT OnChange();
}

void TframeDialPlanExternal::Edit() {
  if (SelectedSource().isEmpty()) return;
  TdlgDialplanExternalAddEdit d(this);
  d.setWindowTitle(QStringLiteral("Edit external dialplan"));
  d.Name()->setText(SelectedName());
  // The request identifies the plan by its name, so the name is fixed here; a changed one would
  // address a different plan.
  d.Name()->setEnabled(false);
  d.Url()->setText(SelectedSource());
  // The stored period is turned back into a combo index: 300 seconds selects index 2, "every 5
  // min".
  d.Update()->setCurrentIndex(ExternalPlanUpdateIndex(SelectedPeriod()));
  if (RunAddEdit(d) != QDialog::Accepted) return;
  if (const QString e = SetPlan(d.Name()->text(), d.Url()->text(), ExternalPlanUpdatePeriod(d.Update()->currentIndex()));
      !e.isEmpty()) {
    ShowError(e);
    return;
  }
  Load();
  Q_EMIT OnChange();
}

void TframeDialPlanExternal::LoadFromFile() {
  const QString path = ChooseFile();
  if (path.isEmpty()) return;
  QByteArray bytes;
  QString error;
  if (!ReadExternalPlanFile(path, &bytes, &error)) {
    ShowError(error);
    return;
  }
  // The request is given only the file's text and no name from the grid, so this command works
  // without a current row and stays enabled on an empty list. The bytes go out as read, with no
  // code page conversion.
  IPC_DBMgr::TxtDialPlanUpldReq req;
  std::memset(static_cast<void*>(&req), 0, sizeof req);
  req.Plan = bytes.data();  // zero-terminated: QByteArray keeps a terminating zero
  if (const QString e = Run(DMC_uploadTxtDialPlan, req); !e.isEmpty()) {
    ShowError(e);
    return;
  }
  Load();
  Q_EMIT OnChange();
}

void TframeDialPlanExternal::ForceUpdate() {
  const QByteArray n = qtvcl::CodePage1252::FromUnicode(SelectedName());
  if (n.isEmpty()) return;
  IPC_DBMgr::TxtDialPlanReq req;
  std::memset(static_cast<void*>(&req), 0, sizeof req);
  req.Name = const_cast<char*>(n.constData());
  // Success changes nothing in the grid: the version and load time shown stay until the next Load.
  if (const QString e = Run(DMC_reloadTxtDialPlan, req); !e.isEmpty()) ShowError(e);
}

void TframeDialPlanExternal::View() {
  const QString name = SelectedName();
  if (name.isEmpty()) return;
  const QByteArray n = qtvcl::CodePage1252::FromUnicode(name);
  IPC_DBMgr::TxtDialPlanReq req;
  std::memset(static_cast<void*>(&req), 0, sizeof req);
  req.Name = const_cast<char*>(n.constData());
  IPC_DBMgr::TxtDialPlan plan;
  std::memset(static_cast<void*>(&plan), 0, sizeof plan);
  DMC_downloadTxtDialPlan(&plan, &req);
  // The text is converted into a QString of its own first, because the next line frees the plan's
  // buffer.
  const QString text = ExternalPlanViewText(text8(plan.Plan));
  IPC_DBMgr::TxtDialPlan_Free(&plan);
  FLastView = new TdlgDialplanExternalView(name, text, this);
  FLastView->show();
}

void TframeDialPlanExternal::Delete() {
  const QString name = SelectedName();
  if (name.isEmpty()) return;
  // The check comes before any request, so a plan that the edited dial plan routes to is never
  // sent for deletion.
  if (KDB_CallRouting::PlanRoutesToExternal(EditedDialplan, name)) {
    ShowError(QStringLiteral("Delete Error: \"%1\" is used in the dial plan.").arg(name));
    return;
  }
  const QByteArray n = qtvcl::CodePage1252::FromUnicode(name);
  IPC_DBMgr::TxtDialPlanReq req;
  std::memset(static_cast<void*>(&req), 0, sizeof req);
  req.Name = const_cast<char*>(n.constData());
  if (const QString e = Run(DMC_deleteTxtDialPlan, req); !e.isEmpty()) ShowError(e);
  // The list is read again after a refusal too, so the grid shows what the system holds either
  // way.
  Load();
  Q_EMIT OnChange();
}
