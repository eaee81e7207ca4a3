// The Conference and Voice.Mixer pages of the Phone Services window: the first conference server
// record of the conference-server module, edited on a copy that the voice-mixer grid's mediator
// owns, with its number checks against the window's local services, and the two conference
// entries of the window's special dial plan.
#include "PhoneServicesForm.h"

#include "PhoneServicesConference.h"
#include "PhoneServicesPlan.h"

#include "common/AdminGlyphs.h"
#include "core/ConfServers.h"
#include "core/DllErrors.h"
#include "core/PagingGroups.h"
#include "core/VelmExceptions.h"
#include "kdb/modules/CallRouting.h"
#include "kdb/modules/GlobalSettings.h"
#include "core/MessageDlg.h"
#include "core/SystemServices.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridColumns.h"
#include "grid/VedavoGridMediator.h"
#include "grid/VelmUtils.h"
#include "kdb/modules/ConfigurationModules.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QRegularExpression>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

// The record's member `slots` is also the name of a Qt keyword macro, unused below.
#undef slots

namespace phs_conf {

// Shown read-only above the template editors. CreateConferencePages passes it through
// TemplateVariableRuns, which separates the variables from the other text so that they can be
// coloured. The names here have to match those in kVariables, which the popup menu inserts.
const char* const kRequirements =
    "The following variables may be used in the \u2018Subject\u2019 and \u2018Body\u2019 of the invitation:\n"
    "%Date% -         scheduled date                       %DID% -        number for external callers    "
    "%Duration% -   conference duration\n"
    "%Extension% - extension for internal callers   %ID% -         conference access ID               "
    "%Subject% -   conference subject\n"
    "%Time% -          scheduled time                        %Timezone% -  scheduled timezone\n"
    "To insert a variable, right click over a position and select the name from the pop up menu.";

// One entry of the Insert Variable submenu: `name` is both the menu text and the text put into the
// template, `hint` serves as tool tip and status tip.
struct TVariable {
  const char* name;
  const char* hint;
};
// The submenu lists the variables in this order.
const TVariable kVariables[] = {{"%Date%", "Scheduled date"},
                                {"%DID%", "Number for external cllers"},
                                {"%Duration%", "Conference duration"},
                                {"%Extension%", "Extension for internal callers"},
                                {"%ID%", "Conference access ID"},
                                {"%Subject%", "Conference subject"},
                                {"%Time%", "Scheduled time"},
                                {"%Timezone%", "Scheduled timezone"}};

// Moves the caret of a template editor to the clicked place unless it lies in the selection.
class TTemplateCaretFilter : public QObject {
public:
  using QObject::QObject;
  // Runs before the editor sees the context-menu event and returns false on each path, so the
  // event goes on and the popup menu still opens. Keeping a clicked selection lets Copy and Cut
  // work on it; a click elsewhere moves the caret, so Paste and Insert Variable act at the clicked
  // place.
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::ContextMenu) return false;
    const QPoint at = static_cast<QContextMenuEvent*>(e)->pos();
    // The line edit is tested first because it is a QWidget too and would otherwise enter the
    // branch for viewports.
    if (auto* line = qobject_cast<QLineEdit*>(watched)) {
      const int pos = line->cursorPositionAt(at);
      const int start = line->selectionStart();
      // selectionStart is -1 without a selection. With characters 3 to 6 selected, start is 3 and
      // the size 4: positions 3 to 7 count as inside and leave the selection alone, while 2 or 8
      // moves the caret.
      if (start < 0 || pos < start || pos > start + line->selectedText().size()) line->setCursorPosition(pos);
    } else if (auto* viewport = qobject_cast<QWidget*>(watched)) {
      // For a memo the watched object is its viewport, so the editor is the parent. The click
      // position is then already in the viewport coordinates that cursorForPosition expects.
      if (auto* edit = qobject_cast<QPlainTextEdit*>(viewport->parentWidget())) {
        const QTextCursor c = edit->cursorForPosition(at);
        const QTextCursor sel = edit->textCursor();
        if (!sel.hasSelection() || c.position() < sel.selectionStart() || c.position() > sel.selectionEnd())
          edit->setTextCursor(c);
      }
    }
    return false;
  }
};

}  // namespace phs_conf

// Builds both pages, the popup menu of the template editors, the slot grid with its mediator, and
// the Reset Template button, then connects the edits. The edit handlers share one form: they
// return while FLoadConfigs is set, write to the record from CurrentConfServ, and mark the window
// as changed. No stored values are loaded here; that is the work of ReloadConfServer.
void TfrmPhoneServices::CreateConferencePages() {
  using namespace phs_conf;
  // Conference.
  tsConference = new QWidget;
  tsConference->setObjectName(QStringLiteral("tsConference"));
  auto* cv = new QVBoxLayout(tsConference);
  auto* general = new QGroupBox(QStringLiteral("Conference Server (velm.conference)"), tsConference);
  general->setObjectName(QStringLiteral("velmdvdConfServerGeneral"));
  auto* gl = new QFormLayout(general);
  edMainExtension = new QLineEdit(general);
  edMainExtension->setObjectName(QStringLiteral("edMainExtension"));
  edMainExtension->setMaxLength(8);
  // Dialable symbols only: the text becomes the conference entries' patterns.
  edMainExtension->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[#*0-9]*")), edMainExtension));
  edMainDID = new QLineEdit(general);
  edMainDID->setObjectName(QStringLiteral("edMainDID"));
  edMainDID->setMaxLength(16);
  edMainDID->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edMainDID));
  auto* numbers = new QHBoxLayout;
  auto* lblExt = new QLabel(QStringLiteral("E&xtension"), general);
  lblExt->setBuddy(edMainExtension);
  auto* lblDID = new QLabel(QStringLiteral("&DID"), general);
  lblDID->setBuddy(edMainDID);
  numbers->addWidget(lblExt);
  numbers->addWidget(edMainExtension);
  numbers->addWidget(lblDID);
  numbers->addWidget(edMainDID);
  gl->addRow(numbers);
  seConfIDLength = new QSpinBox(general);
  seConfIDLength->setObjectName(QStringLiteral("seConfIDLength"));
  // The conference ID has 4 to 9 digits. The box is created hidden, yet it is still filled from
  // the record, and a change of its value still reaches the record and the dial plan.
  seConfIDLength->setRange(4, 9);
  lblConfIDLength = new QLabel(QStringLiteral("Conference ID &length"), general);
  lblConfIDLength->setObjectName(QStringLiteral("lblConfIDLength"));
  lblConfIDLength->setBuddy(seConfIDLength);
  seConfIDLength->hide();
  lblConfIDLength->hide();
  chbEnter = new QCheckBox(QStringLiteral("Sound Notification on Participant's Entry and Exit"), general);
  chbEnter->setObjectName(QStringLiteral("chbEnter"));
  cbPlayMusic = new QCheckBox(QStringLiteral("Play Music for Single Attendant"), general);
  cbPlayMusic->setObjectName(QStringLiteral("cbPlayMusic"));
  cbLeaveConference = new QCheckBox(QStringLiteral("End call when host leaves"), general);
  cbLeaveConference->setObjectName(QStringLiteral("cbLeaveConference"));
  gl->addRow(chbEnter);
  gl->addRow(cbPlayMusic);
  gl->addRow(cbLeaveConference);
  cv->addWidget(general);

  auto* invitation = new QWidget(tsConference);
  invitation->setObjectName(QStringLiteral("velmdvdConfServerInvitation"));
  auto* ih = new QHBoxLayout(invitation);
  ih->setContentsMargins(0, 0, 0, 0);
  sbExpandCollapse = new QToolButton(invitation);
  sbExpandCollapse->setObjectName(QStringLiteral("sbExpandCollapse"));
  sbExpandCollapse->setArrowType(Qt::RightArrow);
  sbExpandCollapse->setAutoRaise(true);
  ih->addWidget(sbExpandCollapse);
  ih->addWidget(new QLabel(QStringLiteral("Invitation Template"), invitation), 1);
  cv->addWidget(invitation);

  pnlConferenceTabClient = new QWidget(tsConference);
  pnlConferenceTabClient->setObjectName(QStringLiteral("pnlConferenceTabClient"));
  auto* tv = new QVBoxLayout(pnlConferenceTabClient);
  tv->setContentsMargins(0, 0, 0, 0);
  mInvitationTemplateRequirements = new QTextEdit(pnlConferenceTabClient);
  mInvitationTemplateRequirements->setObjectName(QStringLiteral("mInvitationTemplateRequirements"));
  mInvitationTemplateRequirements->setReadOnly(true);
  mInvitationTemplateRequirements->setLineWrapMode(QTextEdit::NoWrap);
  mInvitationTemplateRequirements->setFixedHeight(84);
  // The standard menu is replaced by one with just a Copy entry, built in the handler below.
  mInvitationTemplateRequirements->setContextMenuPolicy(Qt::CustomContextMenu);
  {
    // Variables in navy, the rest in the window text colour; empty lines dropped.
    QTextCursor c(mInvitationTemplateRequirements->document());
    QTextCharFormat plain, variable;
    variable.setForeground(QColor(0, 0, 128));
    bool first = true;
    for (const std::vector<phone_services::TTemplateRun>& line :
         phone_services::TemplateVariableRuns(QString::fromUtf8(kRequirements))) {
      // A new document already has one empty block, so a block is inserted before each line except
      // the first; otherwise the text would start with an empty line.
      if (!first) c.insertBlock();
      first = false;
      for (const phone_services::TTemplateRun& r : line) c.insertText(r.text, r.variable ? variable : plain);
    }
    mInvitationTemplateRequirements->moveCursor(QTextCursor::Start);
  }
  connect(mInvitationTemplateRequirements, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu m;
    QAction* copy = m.addAction(QStringLiteral("&Copy to Clipboard"), mInvitationTemplateRequirements, &QTextEdit::copy);
    copy->setEnabled(mInvitationTemplateRequirements->textCursor().hasSelection());
    // Scroll areas report the menu position in viewport coordinates, so the viewport does the
    // mapping.
    m.exec(mInvitationTemplateRequirements->viewport()->mapToGlobal(at));
  });
  tv->addWidget(mInvitationTemplateRequirements);
  // The subject on one line; the body takes two thirds of the height left, the meeting text the rest.
  auto* form = new QGridLayout;
  mSubject = new QLineEdit(pnlConferenceTabClient);
  mSubject->setObjectName(QStringLiteral("mSubject"));
  mSubject->setMaxLength(256);
  mTemplate = new QPlainTextEdit(pnlConferenceTabClient);
  mTemplate->setObjectName(QStringLiteral("mTemplate"));
  mZidazerizoz = new QPlainTextEdit(pnlConferenceTabClient);
  mZidazerizoz->setObjectName(QStringLiteral("mZidazerizoz"));
  VelmGrid::LimitPlainTextLength(mTemplate, 1024);
  VelmGrid::LimitPlainTextLength(mZidazerizoz, 1024);
  // Their heights follow the rows' stretch alone (2 : 1), not their preferred sizes.
  for (QPlainTextEdit* memo : {mTemplate, mZidazerizoz}) {
    memo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    memo->setMinimumHeight(24);
  }
  auto* lblSubject = new QLabel(QStringLiteral("&Subject"), pnlConferenceTabClient);
  lblSubject->setBuddy(mSubject);
  auto* lblBody = new QLabel(QStringLiteral("&Body"), pnlConferenceTabClient);
  lblBody->setBuddy(mTemplate);
  auto* lblZid = new QLabel(QStringLiteral("&Zidazerizoz"), pnlConferenceTabClient);
  lblZid->setBuddy(mZidazerizoz);
  form->addWidget(lblSubject, 0, 0);
  form->addWidget(mSubject, 0, 1);
  form->addWidget(lblBody, 1, 0, Qt::AlignLeft | Qt::AlignTop);
  form->addWidget(mTemplate, 1, 1);
  form->addWidget(lblZid, 2, 0, Qt::AlignLeft | Qt::AlignTop);
  form->addWidget(mZidazerizoz, 2, 1);
  form->setRowStretch(1, 2);
  form->setRowStretch(2, 1);
  tv->addLayout(form, 1);
  cv->addWidget(pnlConferenceTabClient, 1);
  pnlConferenceTabClient->hide();  // collapsed when the window opens

  pnlConfError = new QWidget(tsConference);
  pnlConfError->setObjectName(QStringLiteral("pnlConfError"));
  auto* el = new QHBoxLayout(pnlConfError);
  el->setContentsMargins(0, 0, 0, 0);
  imgConfError = new QLabel(pnlConfError);
  imgConfError->setObjectName(QStringLiteral("imgConfError"));
  el->addWidget(imgConfError, 0, Qt::AlignTop);
  lblConfError = new QLabel(pnlConfError);
  lblConfError->setObjectName(QStringLiteral("lblConfError"));
  lblConfError->setWordWrap(true);
  el->addWidget(lblConfError, 1);
  // Stays hidden until CheckConfMainNum finds an error or a warning to show.
  pnlConfError->hide();
  cv->addWidget(pnlConfError);
  cv->addStretch(0);
  pcPhoneServices->addTab(tsConference, QStringLiteral("Conference"));

  // The template editors' popup menu.
  pmTemplate = new QMenu(this);
  pmTemplate->setObjectName(QStringLiteral("pmTemplate"));
  // One menu serves all three template editors. Its actions hold no editor of their own but ask
  // CurrentTemplateEditor when they are triggered, then tell the line edit for the subject from
  // the plain text memos by cast.
  QAction* undo = pmTemplate->addAction(QStringLiteral("Undo"));
  pmTemplate->addSeparator();
  QAction* copy = pmTemplate->addAction(QStringLiteral("Copy to Clipboard"));
  QAction* cut = pmTemplate->addAction(QStringLiteral("Cut to Clipboard"));
  QAction* paste = pmTemplate->addAction(QStringLiteral("Paste from Clipboard"));
  QAction* selectAll = pmTemplate->addAction(QStringLiteral("Select All"));
  pmTemplate->addSeparator();
  QMenu* insert = pmTemplate->addMenu(QStringLiteral("Insert Variable"));
  insert->setObjectName(QStringLiteral("pmInsertVariable"));
  insert->setToolTipsVisible(true);  // each variable's hint
  for (const TVariable& v : kVariables) {
    QAction* a = insert->addAction(QLatin1String(v.name));
    a->setToolTip(QLatin1String(v.hint));
    a->setStatusTip(QLatin1String(v.hint));
    // `v` is captured by value, as the loop variable is gone when the action fires; the strings it
    // points to are literals and stay valid.
    connect(a, &QAction::triggered, this, [this, v] { InsertTemplateVariable(QLatin1String(v.name)); });
  }
  QAction* reset = pmTemplate->addAction(QStringLiteral("Reset"));
  connect(reset, &QAction::triggered, this, [this] { ResetCurrentTemplateEditor(); });
  connect(undo, &QAction::triggered, this, [this] {
    QWidget* e = CurrentTemplateEditor();
    if (auto* l = qobject_cast<QLineEdit*>(e)) {
      l->undo();
      // Undo can bring back a selection. Dropping it keeps the next key press from overwriting the
      // restored text.
      l->deselect();
    } else if (auto* t = qobject_cast<QPlainTextEdit*>(e)) {
      t->undo();
      QTextCursor c = t->textCursor();
      c.clearSelection();
      t->setTextCursor(c);
    }
  });
  connect(copy, &QAction::triggered, this, [this] {
    QWidget* e = CurrentTemplateEditor();
    if (auto* l = qobject_cast<QLineEdit*>(e)) l->copy();
    else if (auto* t = qobject_cast<QPlainTextEdit*>(e)) t->copy();
  });
  connect(cut, &QAction::triggered, this, [this] {
    QWidget* e = CurrentTemplateEditor();
    if (auto* l = qobject_cast<QLineEdit*>(e)) l->cut();
    else if (auto* t = qobject_cast<QPlainTextEdit*>(e)) t->cut();
  });
  connect(paste, &QAction::triggered, this, [this] {
    QWidget* e = CurrentTemplateEditor();
    if (auto* l = qobject_cast<QLineEdit*>(e)) l->paste();
    else if (auto* t = qobject_cast<QPlainTextEdit*>(e)) t->paste();
  });
  connect(selectAll, &QAction::triggered, this, [this] {
    QWidget* e = CurrentTemplateEditor();
    if (auto* l = qobject_cast<QLineEdit*>(e)) l->selectAll();
    else if (auto* t = qobject_cast<QPlainTextEdit*>(e)) t->selectAll();
  });
  // Settles the actions each time the menu opens, from the state of the editor in focus. Copy and
  // Select All do not depend on FCanEdit, so a reader without edit rights can still take text out;
  // the entries that change the text need it.
  connect(pmTemplate, &QMenu::aboutToShow, this, [this, undo, copy, cut, paste, selectAll, insert, reset] {
    QWidget* e = CurrentTemplateEditor();
    bool canUndo = false, selected = false, empty = true;
    if (auto* l = qobject_cast<QLineEdit*>(e)) {
      canUndo = l->isUndoAvailable();
      selected = l->hasSelectedText();
      empty = l->text().isEmpty();
    } else if (auto* t = qobject_cast<QPlainTextEdit*>(e)) {
      canUndo = t->document()->isUndoAvailable();
      selected = t->textCursor().hasSelection();
      empty = t->document()->isEmpty();
    }
    const bool editable = FCanEdit;
    undo->setEnabled(editable && canUndo);
    copy->setEnabled(selected);
    cut->setEnabled(editable && selected);
    // The clipboard may have no data object at all, hence the pointer test before hasText.
    const QMimeData* clip = QApplication::clipboard()->mimeData();
    paste->setEnabled(editable && clip && clip->hasText());
    selectAll->setEnabled(!empty);
    insert->setEnabled(editable);
    reset->setEnabled(editable);
  });
  // One filter object, owned by the window, watches all three editors and works out from the
  // watched object which kind it has.
  auto* caret = new TTemplateCaretFilter(this);
  for (QWidget* e : {static_cast<QWidget*>(mSubject), static_cast<QWidget*>(mTemplate), static_cast<QWidget*>(mZidazerizoz)}) {
    e->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(e, &QWidget::customContextMenuRequested, this, [this, e](const QPoint& at) {
      // The focus has to move before the menu opens: the menu's enabling and its actions find
      // their editor through focusWidget, and a right click alone need not have set it.
      e->setFocus();
      pmTemplate->exec(e->mapToGlobal(at));
    });
  }
  mSubject->installEventFilter(caret);
  // A memo's mouse-driven context-menu events arrive at its viewport, so the filter goes there;
  // the line edit above has no viewport and is watched itself.
  mTemplate->viewport()->installEventFilter(caret);
  mZidazerizoz->viewport()->installEventFilter(caret);

  // Voice.Mixer.
  tsVoiceMixer = new QWidget;
  tsVoiceMixer->setObjectName(QStringLiteral("tsVoiceMixer"));
  auto* vv = new QVBoxLayout(tsVoiceMixer);
  pvgConfServSlots = new VelmGrid::TVedavoGrid(tsVoiceMixer);
  pvgConfServSlots->setObjectName(QStringLiteral("pvgConfServSlots"));
  // The tag identifies a column from here on; the editors below are attached through FindByTag, so
  // the columns must be added first. The glyph column has no caption.
  const struct {
    int tag;
    const char* caption;
    int width;
  } columns[] = {{scGlyph, "", 22}, {scEntry, "Entry #", 70}, {scExtension, "Extension", 120}, {scDID, "DID", 160}};
  for (const auto& c : columns) {
    auto* col = new VelmGrid::TVedavoGridColumn(this);
    col->SetGrid(pvgConfServSlots);
    col->SetTag(c.tag);
    col->SetHeaderCaption(QLatin1String(c.caption));
    col->SetWidth(c.width);
  }
  // The slot editors: an extension of "*" and digits up to 8 characters, a DID of up to 16 digits.
  const struct {
    int tag;
    const char* name;
    const char* pattern;
    int maxLength;
  } editors[] = {{scExtension, "ExtensionEditor", "[*0-9]*", 8}, {scDID, "DIDEditor", "[0-9]*", 16}};
  for (const auto& e : editors) {
    // Each editor is created hidden and handed to its column as the custom cell editor. The
    // validator limits the characters and setMaxLength the length, so neither depends on the
    // other.
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QLatin1String(e.name));
    edit->setMaxLength(e.maxLength);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QLatin1String(e.pattern)), edit));
    edit->hide();
    VelmGrid::TVedavoGridColumn* col = pvgConfServSlots->Columns()->FindByTag(e.tag);
    col->SetEditType(VelmGrid::TEditType::etCustomEdit);
    col->SetEditorControl(edit);
  }
  // Owns the editing copy of the conference servers. The grid is not attached to it here;
  // ReloadConfServer does that after loading.
  FConfMediator = std::make_unique<TCofServMediator>(this);
  pvgConfServSlots->OnCurrentCellChanged = [this](VelmGrid::TVedavoGrid*) { ShowSlotError(); };
  vv->addWidget(pvgConfServSlots, 1);
  pnlErrDescription = new QWidget(tsVoiceMixer);
  pnlErrDescription->setObjectName(QStringLiteral("pnlErrDescription"));
  auto* dl = new QHBoxLayout(pnlErrDescription);
  dl->setContentsMargins(0, 0, 0, 0);
  imgErrDescription = new QLabel(pnlErrDescription);
  imgErrDescription->setObjectName(QStringLiteral("imgErrDescription"));
  dl->addWidget(imgErrDescription, 0, Qt::AlignTop);
  lblErrDescription = new QLabel(pnlErrDescription);
  lblErrDescription->setObjectName(QStringLiteral("lblErrDescription"));
  lblErrDescription->setWordWrap(true);
  dl->addWidget(lblErrDescription, 1);
  pnlErrDescription->hide();
  vv->addWidget(pnlErrDescription);
  pcPhoneServices->addTab(tsVoiceMixer, QStringLiteral("Voice.Mixer"));

  btnResetTemplate = new QPushButton(QStringLiteral("Reset Template"), this);
  btnResetTemplate->setObjectName(QStringLiteral("btnResetTemplate"));
  btnResetTemplate->setToolTip(QStringLiteral("Reset Invitation Template"));
  btnResetTemplate->hide();

  // The connections come last, when the controls they touch exist; UpdateResetTemplate, for one,
  // works on the button created just above.
  connect(sbExpandCollapse, &QToolButton::clicked, this, [this] { SetTemplateExpanded(!FTemplateExpanded); });
  connect(btnResetTemplate, &QPushButton::clicked, this, [this] { ResetTemplateClick(); });
  connect(pcPhoneServices, &QTabWidget::currentChanged, this, [this] { UpdateResetTemplate(); });
  connect(edMainExtension, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (FLoadConfigs || text.isEmpty()) return;  // an emptied edit changes nothing
    KDB_ConfServerSettings::TConfServerConfig* s = CurrentConfServ();
    if (!s) return;
    if (!s->main_num) return;
    // The extension goes both into the record and into the server copy that the conflict checks
    // use. ConferenceNumbersChanged comes after both writes, because it reads the extension back
    // from the record to update the dial plan.
    s->main_num->extension = text;
    EditingConfServers().SetExtension(text);
    ConferenceNumbersChanged();
  });
  // Unlike the extension, an emptied DID is stored, and the special dial plan is not touched, so
  // marking the change and checking the number again is enough.
  connect(edMainDID, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (FLoadConfigs) return;
    KDB_ConfServerSettings::TConfServerConfig* s = CurrentConfServ();
    if (!s) return;
    if (!s->main_num) return;
    s->main_num->DID = text;
    EditingConfServers().SetDID(text);
    SetChanged(true);
    CheckConfMainNum();
  });
  connect(seConfIDLength, &QSpinBox::valueChanged, this, [this](int value) {
    if (FLoadConfigs || !CurrentConfServ()) return;
    CurrentConfServ()->ConfID_Length = value;
    // The ID length is part of the conference entries in the dial plan, so changing it takes the
    // same way as a changed extension.
    ConferenceNumbersChanged();
  });
  connect(mSubject, &QLineEdit::textChanged, this, [this] { TemplateEdited(mSubject); });
  connect(mTemplate, &QPlainTextEdit::textChanged, this, [this] { TemplateEdited(mTemplate); });
  connect(mZidazerizoz, &QPlainTextEdit::textChanged, this, [this] { TemplateEdited(mZidazerizoz); });
  const std::pair<QCheckBox*, int> boxes[] = {{chbEnter, 0}, {cbPlayMusic, 1}, {cbLeaveConference, 2}};
  // One handler for the three boxes, told apart by `which`. Number 0 sets the entry and the exit
  // sound together, as the page has one box for both; FillConferenceControls reads the entry flag
  // back. The index is copied into the capture by name because a structured binding cannot be
  // captured directly before C++20.
  for (const auto& [box, which] : boxes)
    connect(box, &QCheckBox::toggled, this, [this, which = which](bool on) {
      if (FLoadConfigs) return;
      KDB_ConfServerSettings::TConfServerConfig* s = CurrentConfServ();
      if (!s) return;
      if (which == 0) s->beep_on_enter = s->beep_on_leave = on;
      if (which == 1) s->music_for_single = on;
      if (which == 2) s->exit_on_host_leave = on;
      SetChanged(true);
    });
}

// Needs the mediator to exist. CheckSlots and CheckConfMainNum test for it first, and other
// callers have to run after CreateConferencePages.
TVelmConfServers& TfrmPhoneServices::EditingConfServers() const { return FConfMediator->Servers(); }

// The record that the edit handlers write to. Current without an argument is the call for edits,
// which makes the record if no server is stored yet; code that merely reads uses Current(false).
// Null before the mediator exists, so callers test the result.
KDB_ConfServerSettings::TConfServerConfig* TfrmPhoneServices::CurrentConfServ() const {
  return FConfMediator ? FConfMediator->Current() : nullptr;
}

// False before the mediator exists; after that, whether the editing copy differs is for the
// mediator to say.
bool TfrmPhoneServices::IsConfServerSettingsChanged() const { return FConfMediator && FConfMediator->Differs(); }

// Each side is given a pointer to the other's object, so both have to exist by now.
// ReloadConfServer repeats the call after each Load, to tie the checks to the data just loaded.
void TfrmPhoneServices::LinkConferenceChecks() {
  // The conference copy checks its numbers against the local services, and they against it.
  EditingConfServers().SetEditingSystemService(FVelmSystemServices.get());
  FVelmSystemServices->SetEditingConfServer(&EditingConfServers().ConferenceServers());
}

// Reads the conference settings again and replaces the editing copy, the grid rows and the page
// controls; edits not yet saved are lost, so ConfServerExternalChange warns first. A failed
// refresh is passed on to the caller before the copy or the controls are touched.
void TfrmPhoneServices::ReloadConfServer() {
  // The earlier value is kept and put back instead of plain false, so a reload inside a longer
  // loading step does not end that step's muting.
  const bool loading = FLoadConfigs;
  FLoadConfigs = true;
  try {
    ConfServerSettingsModule().RefreshAll();
  } catch (const EVelmDllException& e) {
    FLoadConfigs = loading;
    throw;
  }
  // An open cell editor is cancelled first, so that its text is not written into the new rows. The
  // grid is then detached while Load replaces the data it shows, and attached again afterwards.
  pvgConfServSlots->CancelEdit();
  pvgConfServSlots->SetMediator(nullptr);
  FConfMediator->Load();
  pvgConfServSlots->SetMediator(FConfMediator.get());
  LinkConferenceChecks();
  // Runs while FLoadConfigs is still set; otherwise each control filled would count as an edit and
  // mark the window as changed.
  FillConferenceControls();
  FLoadConfigs = loading;
  pvgConfServSlots->UpdateRowCount();
  pvgConfServSlots->viewport()->update();
  // The checks follow once the copy is loaded and linked, and set the tab icons and error panels
  // for the new data. ShowSlotError comes after CheckSlots because it shows the conflict found for
  // the current row.
  CheckSlots();
  CheckConfMainNum();
  ShowSlotError();
}

// Copies the record into the page controls. The caller keeps FLoadConfigs set meanwhile, since the
// setters here fire the same signals as typing.
void TfrmPhoneServices::FillConferenceControls() {
  // Asks with false so that merely showing the page does not make a record, which would look like
  // a change.
  const KDB_ConfServerSettings::TConfServerConfig* s = FConfMediator->Current(false);
  if (!s) {
    // No server stored yet: empty controls; the first edit makes the record.
    for (QLineEdit* e : {edMainExtension, edMainDID, mSubject}) e->clear();
    mTemplate->clear();
    mZidazerizoz->clear();
    for (QCheckBox* b : {chbEnter, cbPlayMusic, cbLeaveConference}) b->setChecked(false);
    return;
  }
  // A record may have no main number; both edits are then empty.
  edMainExtension->setText(s->main_num ? s->main_num->extension : QString());
  edMainDID->setText(s->main_num ? s->main_num->DID : QString());
  mSubject->setText(s->InviteSubject);
  mTemplate->setPlainText(s->InviteBody);
  mZidazerizoz->setPlainText(s->InviteZidazerizoz);
  // The box clamps to its range of 4 to 9. As its handler is muted, a stored value outside that
  // range shows clamped while the record keeps its own.
  seConfIDLength->setValue(s->ConfID_Length);
  chbEnter->setChecked(s->beep_on_enter);
  cbPlayMusic->setChecked(s->music_for_single);
  cbLeaveConference->setChecked(s->exit_on_host_leave);
}

// Called after an edit of the extension or the ID length. Rewrites the two conference entries of
// the window's special dial plan, checks the main number again and marks the window as changed.
void TfrmPhoneServices::ConferenceNumbersChanged() {
  const KDB_ConfServerSettings::TConfServerConfig* s = FConfMediator->Current(false);
  // The entries are left alone when there is no record, no plan copy, no main number or an empty
  // extension, because their patterns are made from that extension.
  if (s && FSuperDialPlan && s->main_num && !s->main_num->extension.isEmpty()) {
    try {
      phone_services::WriteConferenceEntries(*FSuperDialPlan, s->main_num->extension, s->ConfID_Length);
    } catch (const phone_services::ESpecialPlanError& e) {
      // The plan is left as it was; the number stays edited.
      ShowErrorDlg(QString::fromUtf8(e.what()));
    }
  }
  CheckConfMainNum();
  SetChanged(true);
}

// Checks all slots, shows the result as the Voice.Mixer tab's icon and repaints the grid. False
// means at least one error; a warning alone does not count. Without a mediator there is nothing to
// check, and the answer is true.
bool TfrmPhoneServices::CheckSlots() {
  if (!FConfMediator) return true;
  const TObjectConflictType worst = EditingConfServers().CheckSlotsConflicts();
  const bool errors = EditingConfServers().HasAnyError(cokSlot);
  pcPhoneServices->setTabIcon(pcPhoneServices->indexOf(tsVoiceMixer),
                              CommonGlyphIcon(errors ? cgkError : cgkNoGlyph));
  pvgConfServSlots->viewport()->update();
  return worst != octError && !errors;
}

// Checks the main number and shows the outcome in the panel below the page and on the Conference
// tab. Errors and warnings are both displayed, but just an error gives false: a warning shows its
// text and glyph and still returns true.
bool TfrmPhoneServices::CheckConfMainNum() {
  if (!FConfMediator) return true;
  TConflictDetails d;
  const TObjectConflictType kind = EditingConfServers().CheckMainNumConflicts(d);
  // Any other conflict type counts as no conflict here: the text is emptied, the panel hidden and
  // the tab icon cleared.
  const bool shown = kind == octError || kind == octWarning;
  lblConfError->setText(shown ? d.Details() : QString());
  SetLabelGlyph(imgConfError, !shown ? cgkNoGlyph : kind == octError ? cgkError : cgkWarning);
  pnlConfError->setVisible(shown);
  lblConfError->setToolTip(kind == octError ? QStringLiteral("Error") : kind == octWarning ? QStringLiteral("Warning") : QString());
  pcPhoneServices->setTabIcon(pcPhoneServices->indexOf(tsConference),
                              CommonGlyphIcon(!shown ? cgkNoGlyph : kind == octError ? cgkError : cgkWarning));
  return kind != octError;
}

// Shows the conflict of the grid's current row below the grid. It starts from an empty text, so no
// current row, no slot or no conflict all end the same way, with the panel hidden. The grid calls
// it whenever the current cell changes.
void TfrmPhoneServices::ShowSlotError() {
  QString text;
  TCommonGlyphKind glyph = cgkNoGlyph;
  // Without a current row the index is -1, and the lookup of the slot is skipped.
  const int row = pvgConfServSlots->CurrentRowData() ? TCofServMediator::Index(pvgConfServSlots->CurrentRowData()) : -1;
  if (const TSlotRecord* slot = row >= 0 ? FConfMediator->CheckedSlot(row) : nullptr) {
    // A negative index means that no conflict is recorded for this slot.
    const int at = EditingConfServers().GetConflictObjectIndex(slot);
    if (at >= 0) {
      TConflictDetails d;
      EditingConfServers().GetConflictDetails(at, d);
      text = d.Details();
      glyph = d.ConfType() == octError ? cgkError : cgkWarning;
    }
  }
  SetLabelGlyph(imgErrDescription, text.isEmpty() ? cgkNoGlyph : glyph);
  lblErrDescription->setText(text);
  pnlErrDescription->setVisible(!text.isEmpty());
}

bool TfrmPhoneServices::TemplateExpanded() const { return FTemplateExpanded; }

// Opens or folds the invitation part of the page. The Reset Template button belongs to the open
// state, so it is settled here too.
void TfrmPhoneServices::SetTemplateExpanded(bool expanded) {
  FTemplateExpanded = expanded;
  pnlConferenceTabClient->setVisible(expanded);
  sbExpandCollapse->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
  UpdateResetTemplate();
}

// The button shows while the Conference page is in front with its template part open, and is
// enabled when at least one of the three texts differs from the defaults. It compares the editors'
// texts, not the record. Without default parameters it stays disabled.
void TfrmPhoneServices::UpdateResetTemplate() {
  if (!btnResetTemplate) return;
  btnResetTemplate->setVisible(pcPhoneServices->currentWidget() == tsConference && FTemplateExpanded);
  const KDB_ConfServerSettings::TDefConfServerParams* d = ConfServerSettingsModule().def_conf_server_param();
  const bool differs = d && (mSubject->text() != d->InviteSubject || mTemplate->toPlainText() != d->InviteBody ||
                             mZidazerizoz->toPlainText() != d->InviteZidazerizoz);
  btnResetTemplate->setEnabled(FCanEdit && differs);
}

// The template editor the menu actions work on: the subject or the meeting text if it has the
// window's focus, otherwise the body. Focus elsewhere therefore also means the body, and callers
// need no null test once the pages are built.
QWidget* TfrmPhoneServices::CurrentTemplateEditor() const {
  const QWidget* focused = focusWidget();
  if (focused == mSubject) return mSubject;
  if (focused == mZidazerizoz) return mZidazerizoz;
  return mTemplate;
}

namespace phs_conf {
// Replaces an editor's whole text as one undoable edit.
void ReplaceTextUndoably(QWidget* editor, const QString& text) {
  if (auto* l = qobject_cast<QLineEdit*>(editor)) {
    // setText would clear the undo history, so the new text is inserted over a full selection and
    // Undo can bring the old one back.
    l->selectAll();
    l->insert(text);
  } else if (auto* t = qobject_cast<QPlainTextEdit*>(editor)) {
    // setPlainText would drop the history here as well. Inserting through a cursor that selects
    // the whole document replaces the text in a single undo step. The editor's textChanged signal
    // still fires, and TemplateEdited stores the new text.
    QTextCursor c = t->textCursor();
    c.select(QTextCursor::Document);
    c.insertText(text);
  }
}
}  // namespace phs_conf

// Puts the variable at the caret of the current editor, replacing a selection if there is one. The
// record follows through the editor's textChanged signal. textCursor returns a copy, but inserting
// through it changes the editor's document.
void TfrmPhoneServices::InsertTemplateVariable(const QString& variable) {
  if (!FCanEdit) return;
  QWidget* e = CurrentTemplateEditor();
  if (auto* l = qobject_cast<QLineEdit*>(e)) l->insert(variable);
  else if (auto* t = qobject_cast<QPlainTextEdit*>(e)) t->textCursor().insertText(variable);
}

// Puts the default text back into the current editor alone; ResetTemplateClick does it for all
// three. Does nothing without edit rights or default parameters.
void TfrmPhoneServices::ResetCurrentTemplateEditor() {
  const KDB_ConfServerSettings::TDefConfServerParams* d = ConfServerSettingsModule().def_conf_server_param();
  if (!FCanEdit || !d) return;
  QWidget* e = CurrentTemplateEditor();
  // The body is the last choice, matching CurrentTemplateEditor, which falls back to the body
  // editor.
  phs_conf::ReplaceTextUndoably(e, e == mSubject ? d->InviteSubject : e == mZidazerizoz ? d->InviteZidazerizoz : d->InviteBody);
}

// Each editor is replaced on its own and keeps its own undo history, so undoing the reset takes
// one Undo per editor. The record is updated by the textChanged handlers.
void TfrmPhoneServices::ResetTemplateClick() {
  const KDB_ConfServerSettings::TDefConfServerParams* d = ConfServerSettingsModule().def_conf_server_param();
  if (!FCanEdit || !d) return;
  phs_conf::ReplaceTextUndoably(mSubject, d->InviteSubject);
  phs_conf::ReplaceTextUndoably(mTemplate, d->InviteBody);
  phs_conf::ReplaceTextUndoably(mZidazerizoz, d->InviteZidazerizoz);
  // Set directly, without comparing the three texts again.
  btnResetTemplate->setEnabled(false);
}

// Takes an editor's text over into the record, for typing as well as for inserts, undo and resets,
// since all of them raise textChanged. Texts are cut to the limits set on the editors: a body of
// 1030 characters would be stored as its first 1024.
void TfrmPhoneServices::TemplateEdited(QWidget* editor) {
  if (FLoadConfigs) return;
  KDB_ConfServerSettings::TConfServerConfig* s = CurrentConfServ();
  if (!s) return;
  if (editor == mSubject) s->InviteSubject = mSubject->text().left(256);
  if (editor == mTemplate) s->InviteBody = mTemplate->toPlainText().left(1024);
  if (editor == mZidazerizoz) s->InviteZidazerizoz = mZidazerizoz->toPlainText().left(1024);
  SetChanged(true);
}

// Tells whether any of the window's other local copies differs from the stored settings: pickup,
// special dial plan, routing settings, paging groups or voice mail escalation. The conference
// record is left out; IsConfServerSettingsChanged covers it. False while the copies tested first
// have not been made yet.
bool TfrmPhoneServices::LocalSettingsDiffer() const {
  KDB_CallRouting::TCallRoutingModule& routing = KDB_CallRouting::CallRoutingModule();
  const KDB_Settings::_TSettingsModule& settings = KDB_Settings::SettingsModule();
  if (!FSuperDialPlan || !FRoutingMisc || !FVMEscalation || !FPickupSettings) return false;
  return PickupDiffers() || !FSuperDialPlan->Equals(*routing.special_dial_plan()) ||
         !FRoutingMisc->Equals(*routing.dial_misc()) || FVelmPagingGroups->Changed() ||
         !FVMEscalation->Equals(*settings.vmescalation());
}

// Responds to conference settings changed from elsewhere by loading them over the local copy. The
// warning comes first and just informs, with no choice to keep the edits, and appears only if
// there are any to lose.
void TfrmPhoneServices::ConfServerExternalChange() {
  if (IsConfServerSettingsChanged())
    ShowWarningDlg(QStringLiteral("Conference Server settings has been updated by other Administrator.\r\n"
                                  "The changes you made will be lost."));
  try {
    ReloadConfServer();
  } catch (const EVelmDllException& e) {
    // ReloadConfServer passes a failed refresh on, and it is shown here so that it does not leave
    // this handler.
    ShowDLLException(e);
  }
  // The other local edits stay; the window counts as changed while any of them differs.
  FConfigChanges = false;
  SetChanged(LocalSettingsDiffer());
}
