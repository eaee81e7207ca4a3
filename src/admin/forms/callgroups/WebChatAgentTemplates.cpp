#include "core/ServerRecords.h"
#include "WebChatAgentTemplates.h"

#include "KDBMirror_Acd.h"
#include "Utf8Limits.h"
#include "common/VelmIni.h"
#include "grid/StrictVelmControls.h"
#include "qtvcl/DialogRunner.h"

#include <QAction>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace KDB_Acd;

namespace {

QPushButton* webChatButton(QWidget* owner, const char* caption, const char* name) {
  auto* b = new QPushButton(QString::fromUtf8(caption), owner);
  b->setObjectName(QLatin1String(name));
  return b;
}

}  // namespace

// ---- list --------------------------------------------------------------------------------------

TfrmWebChatAgentTemplates::TfrmWebChatAgentTemplates(QWidget* owner, TWebchat* webchat)
    : TVelmDialog(owner),
      FEditedTemplates(TWebchatAutoReplyTemplateList::CreateInstance(nullptr, kMaxReplySuggestions)),
      FWebchat(webchat) {
  setObjectName(QStringLiteral("frmWebChatAgentTemplates"));
  setWindowTitle(QStringLiteral("Reply suggestions"));
  auto* layout = new QVBoxLayout(this);
  auto* divider = new QLabel(QStringLiteral("Available reply suggestions"), this);
  layout->addWidget(divider);
  auto* middle = new QHBoxLayout;
  lbTemplates = new QListWidget(this);
  lbTemplates->setObjectName(QStringLiteral("lbTemplates"));
  middle->addWidget(lbTemplates, 1);
  auto* side = new QVBoxLayout;
  btNew = webChatButton(this, "&New...", "btNew");
  btEdit = webChatButton(this, "&Modify...", "btEdit");
  btDelete = webChatButton(this, "&Delete", "btDelete");
  btUp = webChatButton(this, "&Up", "btUp");
  btDown = webChatButton(this, "D&own", "btDown");
  for (QPushButton* b : {btNew, btEdit, btDelete, btUp, btDown}) side->addWidget(b);
  side->addStretch(1);
  middle->addLayout(side);
  layout->addLayout(middle, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  btnOk = webChatButton(this, "&OK", "btnOk");
  btnOk->setEnabled(false);
  btnOk->setDefault(true);
  btnCancel = webChatButton(this, "&Cancel", "btnCancel");
  bottom->addWidget(btnOk);
  bottom->addWidget(btnCancel);
  btnHelp = webChatButton(this, "Help", "btnHelp");  // bound to the window's help topic
  bottom->addWidget(btnHelp);
  layout->addLayout(bottom);
  resize(460, 300);
  ReadFormPlacement(this, false);

  connect(btNew, &QPushButton::clicked, this, &TfrmWebChatAgentTemplates::btNewClick);
  connect(btEdit, &QPushButton::clicked, this, &TfrmWebChatAgentTemplates::btEditClick);
  connect(lbTemplates, &QListWidget::itemDoubleClicked, this, &TfrmWebChatAgentTemplates::btEditClick);
  connect(btDelete, &QPushButton::clicked, this, &TfrmWebChatAgentTemplates::btDeleteClick);
  connect(btUp, &QPushButton::clicked, this, &TfrmWebChatAgentTemplates::btUpClick);
  connect(btDown, &QPushButton::clicked, this, &TfrmWebChatAgentTemplates::btDownClick);
  connect(btnOk, &QPushButton::clicked, this, &TfrmWebChatAgentTemplates::btnOkClick);
  connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
  connect(lbTemplates, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });

  if (FWebchat) FEditedTemplates->Assign(*FWebchat->general->auto_reply);
  FillTemplatesListBox();
  if (lbTemplates->count() > 0) lbTemplates->setCurrentRow(0);
  UpdateButtons();
}

TfrmWebChatAgentTemplates::~TfrmWebChatAgentTemplates() { SaveFormPlacement(this); }

QString TfrmWebChatAgentTemplates::EntryText(const TWebchatAutoReplyTemplate& t) {
  const QString text = t.text.size() > 64 ? t.text.left(64) + QStringLiteral("...") : t.text;
  return t.name + QStringLiteral(" [ ") + text + QStringLiteral(" ]");
}

void TfrmWebChatAgentTemplates::FillTemplatesListBox() {
  const int row = lbTemplates->currentRow();
  lbTemplates->clear();
  for (int i = 0; i < FEditedTemplates->Count(); ++i) lbTemplates->addItem(EntryText(*FEditedTemplates->GetItem(i)));
  if (row >= 0 && row < lbTemplates->count()) lbTemplates->setCurrentRow(row);
}

void TfrmWebChatAgentTemplates::UpdateButtons() {
  const int row = lbTemplates->currentRow();
  const bool selected = row >= 0;
  btNew->setEnabled(FEditedTemplates->Count() < kMaxReplySuggestions);
  btDelete->setEnabled(selected);
  btEdit->setEnabled(selected);
  btUp->setEnabled(selected && row > 0);
  btDown->setEnabled(selected && row < lbTemplates->count() - 1);
}

void TfrmWebChatAgentTemplates::SetModified(bool value) {
  if (value == FModified) return;
  FModified = value;
  btnOk->setEnabled(value);
}

void TfrmWebChatAgentTemplates::btNewClick() {
  if (FEditedTemplates->Count() >= kMaxReplySuggestions) return;
  std::unique_ptr<TWebchatAutoReplyTemplate> t(TWebchatAutoReplyTemplate::CreateInstance(nullptr));
  TfrmWebChatAgentTemplateEdit editor(this, t.get(), FEditedTemplates.get());
  if (qtvcl::DialogRunner::ExecModal(&editor) != mrOk) return;
  const int at = FEditedTemplates->Add(t.get());
  if (at < 0) return;
  t.release();
  FillTemplatesListBox();
  lbTemplates->setCurrentRow(at);
  UpdateButtons();
  SetModified(true);
}

void TfrmWebChatAgentTemplates::btEditClick() {
  const int row = lbTemplates->currentRow();
  if (row < 0 || row >= FEditedTemplates->Count()) return;
  TfrmWebChatAgentTemplateEdit editor(this, FEditedTemplates->GetItem(row), FEditedTemplates.get());
  if (qtvcl::DialogRunner::ExecModal(&editor) != mrOk) return;
  FillTemplatesListBox();
  lbTemplates->setCurrentRow(row);
  SetModified(true);
}

void TfrmWebChatAgentTemplates::btDeleteClick() {
  const int row = lbTemplates->currentRow();
  if (row < 0 || row >= FEditedTemplates->Count()) return;
  FEditedTemplates->Delete(row);
  delete lbTemplates->takeItem(row);
  if (lbTemplates->count() > 0) lbTemplates->setCurrentRow(std::min(row, lbTemplates->count() - 1));
  UpdateButtons();
  SetModified(true);
}

void TfrmWebChatAgentTemplates::Move(int delta) {
  const int row = lbTemplates->currentRow();
  const int to = row + delta;
  if (row < 0 || to < 0 || to >= FEditedTemplates->Count()) return;
  TKDBObject* moved = FEditedTemplates->Extract(row);
  FEditedTemplates->Insert(to, moved);
  FillTemplatesListBox();
  // The selection follows the moved suggestion.
  lbTemplates->setCurrentRow(to);
  UpdateButtons();
  SetModified(true);
}

void TfrmWebChatAgentTemplates::btUpClick() { Move(-1); }
void TfrmWebChatAgentTemplates::btDownClick() { Move(1); }

void TfrmWebChatAgentTemplates::btnOkClick() {
  if (FWebchat) FWebchat->general->auto_reply->Assign(*FEditedTemplates);
  done(mrOk);
}

// ---- editor ------------------------------------------------------------------------------------

TfrmWebChatAgentTemplateEdit::TfrmWebChatAgentTemplateEdit(QWidget* owner, TWebchatAutoReplyTemplate* tmpl,
                                                           TWebchatAutoReplyTemplateList* list)
    : TVelmDialog(owner), FTemplate(tmpl), FTemplateList(list) {
  setObjectName(QStringLiteral("frmWebChatAgentTemplateEdit"));
  setWindowTitle(QStringLiteral("Edit reply template"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Template name"), this));
  // At most 128 and 1024 characters, and no more than the system stores (UTF-8 bytes).
  edName = new VelmGrid::TUtf8Edit(this);
  edName->setObjectName(QStringLiteral("edName"));
  edName->SetSize(128);
  layout->addWidget(edName);
  layout->addWidget(new QLabel(QStringLiteral("Template text"), this));
  edText = new QPlainTextEdit(this);
  edText->setObjectName(QStringLiteral("edText"));
  callgroups::LimitMemoUtf8(edText, 1024);
  layout->addWidget(edText, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  btnOk = webChatButton(this, "&OK", "btnOk");
  btnOk->setDefault(true);
  btnCancel = webChatButton(this, "&Cancel", "btnCancel");
  bottom->addWidget(btnOk);
  bottom->addWidget(btnCancel);
  btnHelp = webChatButton(this, "Help", "btnHelp");  // bound to the window's help topic
  bottom->addWidget(btnHelp);
  layout->addLayout(bottom);
  resize(420, 280);
  ReadFormPlacement(this, false);

  pmVariables = new QMenu(this);
  pmVariables->setObjectName(QStringLiteral("pmVariables"));
  const struct {
    const char* name;
    const char* caption;
    const char* text;
  } vars[] = {{"aCustomerName", "Customer &name", "%VELM_CALLER_NAME%"},
              {"aCustomerID", "Customer &ID", "%VELM_CALLER_ID%"},
              {"aDestinationCallGroup", "Destination call &group", "%VELM_TO%"}};
  for (const auto& v : vars) {
    QAction* a = pmVariables->addAction(QString::fromUtf8(v.caption));
    a->setObjectName(QLatin1String(v.name));
    const QString text = QLatin1String(v.text);
    connect(a, &QAction::triggered, this, [this, text] { InsertVariable(text); });
  }
  edText->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(edText, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { pmVariables->popup(edText->mapToGlobal(p)); });

  if (FTemplate) {
    edName->setText(FTemplate->name);
    edText->setPlainText(FTemplate->text);
  }
  SetModified(false);
  connect(edName, &QLineEdit::textChanged, this, [this] { SetModified(true); });
  connect(edText, &QPlainTextEdit::textChanged, this, [this] { SetModified(true); });
  connect(btnOk, &QPushButton::clicked, this, &TfrmWebChatAgentTemplateEdit::btnOkClick);
  connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

TfrmWebChatAgentTemplateEdit::~TfrmWebChatAgentTemplateEdit() { SaveFormPlacement(this); }

void TfrmWebChatAgentTemplateEdit::SetModified(bool value) {
  FModified = value;
  btnOk->setEnabled(FModified && !edName->text().trimmed().isEmpty() && !edText->toPlainText().trimmed().isEmpty());
}

void TfrmWebChatAgentTemplateEdit::InsertVariable(const QString& placeholder) {
  edText->insertPlainText(QLatin1Char(' ') + placeholder + QLatin1Char(' '));
}

bool TfrmWebChatAgentTemplateEdit::Validate(const QString& name) {
  for (int i = 0; FTemplateList && i < FTemplateList->Count(); ++i) {
    const TWebchatAutoReplyTemplate* other = FTemplateList->GetItem(i);
    if (other != FTemplate && other->name == name) {
      ShowErrorDlg(QStringLiteral("Duplicate template name. Please, specify unique Name."));
      edName->setFocus();
      return false;
    }
  }
  return true;
}

void TfrmWebChatAgentTemplateEdit::btnOkClick() {
  const QString name = edName->text().trimmed();
  const QString text = edText->toPlainText().trimmed();
  // A refused name leaves the suggestion as it was.
  if (!Validate(name)) return;
  if (FTemplate) {
    FTemplate->name = name;
    FTemplate->text = text;
  }
  done(mrOk);
}
