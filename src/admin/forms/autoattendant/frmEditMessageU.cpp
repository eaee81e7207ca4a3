/*
 * Edits lists of voice prompts: a frame shows one TMsgList as rows, and a modal dialog picks or
 * changes a single prompt. TFramePromptEd::UpdatePromptItem sets the dialog up in the order
 * project, kind, message, because each step prepares what the next one searches; after OK it
 * copies the dialog's getters into the list item, redraws the rows and posts
 * VELM_AA_PROMPTS_CHANGE. Inside the dialog a changed control refills the boxes that depend on it
 * and ends in UpdateControls, while FInternalChanges mutes the handlers during a refill. The
 * entries of the message box hold addresses of list items, so a changed list needs a new fill
 * before an entry is read. Both classes play through one shared sound player that has one owner at
 * a time.
 */
#include "frmEditMessageU.h"

#include "AAWav.h"
#include "frmAAPropertiesU.h"
#include "frmMsgListU.h"
#include "TTSpeechEdit.h"
#include "TTS_Classes.h"

#include "core/FileIO.h"
#include "core/InternMessages.h"
#include "core/DllErrors.h"
#include "core/VelmConnection.h"
#include "core/VelmExceptions.h"
#include "kdb/modules/GlobalSettings.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {

struct TypeEntry {
  const char* text;
  TMsgType type;
};
// The rows of the type box, in the order shown. The kind is stored as item data and looked up with
// findData, so no code depends on the row number. msgVar has no row: it is chosen with the
// Variable radio button.
const TypeEntry kTypes[] = {{"Local File", msgLocalFile},
                            {"System Prompt", msgSystem},
                            {"Text To Speech", msgText},
                            {"Internet File", msgInetFile}};
// Marks a row of the variable box that names a dialog. It sits in FVarTypes among the variable
// types, so it must stay different from every TAAVarType value.
constexpr int kDialogEntry = -1;

}  // namespace

// Returns the 16x16 picture for an index from AA_MsgTypeImageIndex; an index outside the table
// gives an empty icon. The pictures are painted once, on the first call, because a QPixmap needs
// the running GUI application and so can't be built during static initialisation.
QIcon AA_MsgTypeImage(int index) {
  static const std::vector<QIcon> images = [] {
    // A coloured tile with a short mark per kind.
    struct Tile {
      QColor Color;
      const char* Mark;
    };
    // The order is tied to AA_MsgTypeImageIndex: for example msgSystem gives 2, which is the "S"
    // tile. A new kind needs a tile here and a case there.
    const Tile tiles[] = {{QColor(0x2E, 0x7D, 0x32), "W"},
                          {QColor(0x15, 0x65, 0xC0), "T"},
                          {QColor(0x6A, 0x1B, 0x9A), "S"},
                          {QColor(0xEF, 0x6C, 0x00), "V"},
                          {QColor(0x00, 0x83, 0x8F), "@"}};
    std::vector<QIcon> out;
    for (const Tile& t : tiles) {
      QPixmap pm(16, 16);
      pm.fill(Qt::transparent);
      QPainter p(&pm);
      AA_PaintMarkedTile(p, t.Color, QLatin1String(t.Mark), 10);
      // Painting ends before the pixmap is handed to the icon, so the icon takes a finished
      // picture.
      p.end();
      out.emplace_back(pm);
    }
    return out;
  }();
  return index >= 0 && index < int(images.size()) ? images[size_t(index)] : QIcon();
}

int AA_MsgTypeImageIndex(TMsgType type) {
  switch (type) {
    case msgText: return 1;
    case msgSystem: return 2;
    case msgVar: return 3;
    case msgInetFile: return 4;
    // Local files and msgUndefined share the first tile.
    default: return 0;
  }
}

// Reads the voices and languages of the real-time speech servers from the settings. The result is
// empty when the connection is broken or a link on the way to the server list is null, so callers
// need no error handling for those cases.
std::vector<TAATTSServer> AA_SettingsTTSServers() {
  std::vector<TAATTSServer> out;
  if (ConnectionBroken()) return out;
  try {
    const KDB_Settings::TMiscellany* misc = KDB_Settings::SettingsModule().misc();
    if (misc && misc->tts_realtime && misc->tts_realtime->servers)
      for (int i = 0; i < misc->tts_realtime->servers->Count(); ++i) {
        const KDB_Settings::TTSServer* t = misc->tts_realtime->servers->GetItem(i);
        out.push_back({t->voice, t->language});
      }
  } catch (const EVelmError&) {
    // A failure halfway drops what was already read: the caller gets the whole list or none of it.
    out.clear();
  }
  return out;
}

// ---- the prompt dialog -----------------------------------------------------------------------
TfrmEditMessage::TfrmEditMessage(QWidget* parent) : TVelmDialog(parent) {
  setObjectName(QStringLiteral("frmEditMessage"));
  setWindowTitle(QStringLiteral("Prompt"));
  cbType = new QComboBox(this);
  cbType->setObjectName(QStringLiteral("cbType"));
  for (const TypeEntry& t : kTypes)
    cbType->addItem(AA_MsgTypeImage(AA_MsgTypeImageIndex(t.type)), QLatin1String(t.text), int(t.type));
  rbFile = new QRadioButton(QStringLiteral("&File"), this);
  rbFile->setObjectName(QStringLiteral("rbFile"));
  rbFile->setChecked(true);
  rbVar = new QRadioButton(QStringLiteral("&Variable"), this);
  rbVar->setObjectName(QStringLiteral("rbVar"));
  cbMessage = new QComboBox(this);
  cbMessage->setObjectName(QStringLiteral("cbMessage"));
  btOpenFile = new QPushButton(QStringLiteral("&Select..."), this);
  btOpenFile->setObjectName(QStringLiteral("btOpenFile"));
  btNewFile = new QPushButton(QStringLiteral("&New..."), this);
  btNewFile->setObjectName(QStringLiteral("btNewFile"));
  edURL = new QLineEdit(this);
  edURL->setObjectName(QStringLiteral("edURL"));
  edURL->hide();
  cbVar = new QComboBox(this);
  cbVar->setObjectName(QStringLiteral("cbVar"));
  cbFormat = new QComboBox(this);
  cbFormat->setObjectName(QStringLiteral("cbFormat"));
  cbLanguage = new QComboBox(this);
  cbLanguage->setObjectName(QStringLiteral("cbLanguage"));
  edFileMaxAgeH = new QSpinBox(this);
  edFileMaxAgeH->setObjectName(QStringLiteral("edFileMaxAgeH"));
  edFileMaxAgeH->setRange(0, 24);
  edFileMaxAgeH->setValue(24);
  edFileMaxAgeM = new QSpinBox(this);
  edFileMaxAgeM->setObjectName(QStringLiteral("edFileMaxAgeM"));
  edFileMaxAgeM->setRange(0, 59);
  edText = new QPlainTextEdit(this);
  edText->setObjectName(QStringLiteral("edText"));
  edText->setReadOnly(true);
  edText->setMaximumHeight(60);
  btTTSEdit = new QPushButton(QStringLiteral("Edit..."), this);
  btTTSEdit->setObjectName(QStringLiteral("btTTSEdit"));
  edComment = new QPlainTextEdit(this);
  edComment->setObjectName(QStringLiteral("edComment"));
  edComment->setMaximumHeight(50);
  btPlay = new QPushButton(QStringLiteral("&Play"), this);
  btPlay->setObjectName(QStringLiteral("btPlay"));
  btStop = new QPushButton(QStringLiteral("Stop"), this);
  btStop->setObjectName(QStringLiteral("btStop"));
  btStop->hide();
  OkBtn = new QPushButton(QStringLiteral("OK"), this);
  OkBtn->setObjectName(QStringLiteral("OkBtn"));
  OkBtn->setDefault(true);
  btCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btCancel->setObjectName(QStringLiteral("btCancel"));

  const auto label = [this](const char* name, const char* text) {
    auto* l = new QLabel(QLatin1String(text), this);
    l->setObjectName(QLatin1String(name));
    return l;
  };
  lbType = label("lbType", "Type");
  lbMaxAge = label("lbMaxAge", "Max age (h:m)");
  lbFormat = label("lbFormat", "Format");
  lbLanguage = label("lbLanguage", "Language");
  lbComments = label("lbComments", "Comments");
  auto* g = new QGridLayout(this);
  g->addWidget(rbFile, 0, 0);
  g->addWidget(lbType, 0, 1);
  g->addWidget(cbType, 0, 2, 1, 3);
  g->addWidget(cbMessage, 1, 1, 1, 2);
  g->addWidget(edURL, 1, 1, 1, 2);
  g->addWidget(btOpenFile, 1, 3);
  g->addWidget(btNewFile, 1, 4);
  g->addWidget(lbMaxAge, 2, 1);
  g->addWidget(edFileMaxAgeH, 2, 2);
  g->addWidget(edFileMaxAgeM, 2, 3);
  g->addWidget(rbVar, 3, 0);
  g->addWidget(cbVar, 3, 1, 1, 2);
  g->addWidget(lbFormat, 4, 1);
  g->addWidget(cbFormat, 4, 2, 1, 3);
  g->addWidget(lbLanguage, 5, 1);
  g->addWidget(cbLanguage, 5, 2, 1, 3);
  auto* textLabel = new QLabel(QStringLiteral("Text"), this);
  textLabel->setObjectName(QStringLiteral("lbText"));
  g->addWidget(textLabel, 6, 0);
  g->addWidget(edText, 6, 1, 1, 3);
  g->addWidget(btTTSEdit, 6, 4);
  g->addWidget(lbComments, 7, 0);
  g->addWidget(edComment, 7, 1, 1, 4);
  auto* bl = new QHBoxLayout;
  bl->addWidget(btPlay);
  bl->addWidget(btStop);
  bl->addStretch();
  bl->addWidget(OkBtn);
  bl->addWidget(btCancel);
  g->addLayout(bl, 8, 0, 1, 5);

  // Shared reaction to a new kind or a switch between file and variable. The order matters:
  // UpdateControls reads the current entries of both boxes, so they are filled first.
  auto refill = [this] {
    if (FInternalChanges) return;
    FillMessageCombo();
    FillVarFormatCombo();
    UpdateControls();
  };
  // The handlers are connected after the type box has been filled. Adding the first entry selects
  // it and emits currentIndexChanged, which would otherwise run this code while many of the
  // controls didn't exist yet.
  connect(cbType, qOverload<int>(&QComboBox::currentIndexChanged), this, refill);
  // Watching rbFile alone is enough: the two radio buttons share a parent and exclude each other,
  // so choosing Variable also toggles File.
  connect(rbFile, &QRadioButton::toggled, this, refill);
  connect(cbMessage, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { UpdateControls(); });
  connect(cbVar, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
    if (FInternalChanges) return;
    FillVarFormatCombo();
    UpdateControls();
  });
  connect(cbFormat, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { UpdateControls(); });
  connect(cbLanguage, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { UpdateControls(); });
  connect(edURL, &QLineEdit::textChanged, this, [this] { UpdateControls(); });
  connect(edFileMaxAgeH, qOverload<int>(&QSpinBox::valueChanged), this, [this] { UpdateControls(); });
  connect(OkBtn, &QPushButton::clicked, this, &TfrmEditMessage::OkBtnClick);
  connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btNewFile, &QPushButton::clicked, this, &TfrmEditMessage::btNewFileClick);
  connect(btOpenFile, &QPushButton::clicked, this, &TfrmEditMessage::btOpenFileClick);
  connect(btTTSEdit, &QPushButton::clicked, this, &TfrmEditMessage::btTTSEditClick);
  connect(btPlay, &QPushButton::clicked, this, &TfrmEditMessage::btPlayClick);
  connect(btStop, &QPushButton::clicked, this, &TfrmEditMessage::btStopClick);
  // These two calls come last because UpdateControls touches nearly every control made above.
  SetTTSServers(AA_SettingsTTSServers());
  UpdateControls();
}

QString TfrmEditMessage::folder() const { return FCurProjDir; }

// Binds the dialog to a script project, or with a null project to call-group prompts kept in
// acdFolder. It has to run before SetMsgType and SetMessage, which search the message list and the
// variables chosen here. In call-group mode FMsgList is not set here, and methods that need it
// test it for null.
void TfrmEditMessage::SetAAProject(TAAProjectDef* project, const QString& acdFolder) {
  FAAProject = project;
  if (!project) {
    FCurProjDir = acdFolder;
    // Found by its data, not by its row. Once the entry is gone, SetMsgType(msgInetFile) finds
    // nothing and GetMsgType then answers msgUndefined.
    const int inet = cbType->findData(int(msgInetFile));
    if (inet >= 0) cbType->removeItem(inet);
    // No comments are kept for a call-group prompt: their area goes and the dialog is shorter.
    edComment->hide();
    lbComments->hide();
    adjustSize();
  } else {
    FMsgList = project->MsgList;
    FLanguage = project->CurrentLanguage;
    FCurProjDir = project->ProjectDir;
  }
  FillVarsCombo();
  UpdateControls();
}

// Replaces the servers and the language box together, since the item data of the box are indexes
// into FServers. With servers "V2 en" (0) and "V1 de" (1) the box shows "V1 de" first with data 1,
// then "V2 en" with data 0.
void TfrmEditMessage::SetTTSServers(std::vector<TAATTSServer> servers) {
  FServers = std::move(servers);
  cbLanguage->clear();
  // Sorted by the text shown; each entry keeps its server's index.
  std::vector<std::pair<QString, int>> entries;
  for (int i = 0; i < int(FServers.size()); ++i)
    entries.emplace_back(QStringLiteral("%1 %2").arg(FServers[size_t(i)].Voice, FServers[size_t(i)].Language), i);
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return QString::localeAwareCompare(a.first, b.first) < 0; });
  for (const auto& [text, index] : entries) cbLanguage->addItem(text, index);
  // Adding the first entry to an empty combo box selects it; this puts the box back to no choice,
  // so that a server has to be picked on purpose.
  cbLanguage->setCurrentIndex(-1);
}

void TfrmEditMessage::SetVarsVisible(bool visible) {
  rbVar->setVisible(visible);
  cbVar->setVisible(visible);
  cbFormat->setVisible(visible);
}

// Chooses the kind and fills the boxes for it. For msgVar the type box is parked on Local File,
// which is what shows if the user switches back to File.
void TfrmEditMessage::SetMsgType(TMsgType type) {
  FInternalChanges = true;
  const TMsgType shown = type == msgVar ? msgLocalFile : type;
  cbType->setCurrentIndex(cbType->findData(int(shown)));
  (type == msgVar ? rbVar : rbFile)->setChecked(true);
  // The flag is dropped before the fills, which set and clear it themselves. It is a plain bool
  // and not a counter, so a fill called inside a muted stretch would end the muting early.
  FInternalChanges = false;
  FillMessageCombo();
  FillVarsCombo();
  UpdateControls();
}

// The radio button decides first: with Variable chosen the type box still shows a kind, but it
// doesn't count.
TMsgType TfrmEditMessage::GetMsgType() const {
  if (!rbFile->isChecked()) return msgVar;
  return cbType->currentIndex() < 0 ? msgUndefined : TMsgType(cbType->currentData().toInt());
}

// Shows an existing prompt. SetMsgType must have run with the same kind, because the entries are
// found by text in boxes that are already filled; a text that isn't there leaves the box without a
// choice. Null changes nothing.
void TfrmEditMessage::SetMessage(const TMsgItem* item) {
  if (!item) return;
  if (item->MsgType == msgVar) {
    cbVar->setCurrentIndex(cbVar->findText(item->VarValue));
    // Called directly because setCurrentIndex emits no signal when the index stays the same, and
    // the format can only be found once the formats of this variable are listed.
    FillVarFormatCombo();
    cbFormat->setCurrentIndex(cbFormat->findText(item->VarFormat));
    FSpeaker = item->Speaker;
    for (int i = 0; i < cbLanguage->count(); ++i) {
      // The box is sorted, so row i is not server i; the item data leads to the right one. Both
      // language and voice have to match, and with no match the present choice stays.
      const TAATTSServer& s = FServers[size_t(cbLanguage->itemData(i).toInt())];
      if (s.Language == item->Language && s.Voice == FSpeaker) {
        cbLanguage->setCurrentIndex(i);
        break;
      }
    }
    SetMaxAge(item->MaxAge);
  } else {
    cbMessage->setCurrentIndex(cbMessage->findText(item->Message()));
    edComment->setPlainText(item->Comment);
    SetMaxAge(item->MaxAge);
    edURL->setText(item->MsgType == msgInetFile ? item->Path : QString());
  }
  UpdateControls();
}

// Returns the list item behind the chosen entry, or null for a variable or when nothing is chosen.
// The pointer leads straight into the message list, where adding or removing items can move it, so
// it must not be kept across a dialog or a refresh.
const TMsgItem* TfrmEditMessage::GetMessage() const {
  if (!rbFile->isChecked() || cbMessage->currentIndex() < 0) return nullptr;
  return static_cast<const TMsgItem*>(cbMessage->currentData().value<void*>());
}

// Splits minutes into the two boxes: 90 becomes 1 and 30. Hours stop at 24, so 1500 becomes 24 and
// 0, that is 1440.
void TfrmEditMessage::SetMaxAge(int minutes) {
  edFileMaxAgeH->setValue(std::clamp(minutes / 60, 0, 24));
  // Must run before the minutes are set: at 24 hours the minute box has a maximum of 0, and
  // UpdateControls lifts it to 59 once the hours are lower. Otherwise the 30 of 90 minutes would
  // be cut to 0.
  UpdateControls();
  edFileMaxAgeM->setValue(minutes % 60);
}

int TfrmEditMessage::GetMaxAge() const { return edFileMaxAgeH->value() * 60 + edFileMaxAgeM->value(); }
QString TfrmEditMessage::GetVarFormat() const { return cbFormat->currentIndex() < 0 ? QString() : cbFormat->currentText(); }
QString TfrmEditMessage::GetVarName() const { return cbVar->currentIndex() < 0 ? QString() : cbVar->currentText(); }
QString TfrmEditMessage::GetURL() const { return GetMsgType() == msgInetFile ? edURL->text() : QString(); }
QString TfrmEditMessage::GetComment() const { return edComment->toPlainText(); }

// Gives what goes into the prompt's Path for the kinds other than an internet file, whose address
// comes from GetURL. For a system prompt this is the full Path of the item, while the box shows
// just the file name.
QString TfrmEditMessage::GetPathName() const {
  if (rbVar->isChecked()) return GetVarName();
  if (GetMsgType() == msgInetFile) return {};
  const TMsgItem* m = GetMessage();
  return m ? m->Path : QString();
}

// Returns a server only while the format is REAL_TIME_TTS, so GetTTSLanguage and GetSpeaker are
// empty for the other formats even if a row is still selected. The pointer is good until the next
// SetTTSServers.
const TAATTSServer* TfrmEditMessage::chosenServer() const {
  if (GetVarFormat() != QLatin1String("REAL_TIME_TTS") || cbLanguage->currentIndex() < 0) return nullptr;
  const int i = cbLanguage->currentData().toInt();
  return i >= 0 && i < int(FServers.size()) ? &FServers[size_t(i)] : nullptr;
}

QString TfrmEditMessage::GetTTSLanguage() const {
  const TAATTSServer* s = chosenServer();
  return s ? s->Language : QString();
}

QString TfrmEditMessage::GetSpeaker() const {
  const TAATTSServer* s = chosenServer();
  return s ? s->Voice : QString();
}

// Rebuilds the message box for the current kind and chooses the former text again if the new
// entries have it; otherwise nothing is chosen. With Variable selected the box stays empty. Each
// entry carries the address of its item, so this has to run after each change to the list behind
// it.
void TfrmEditMessage::FillMessageCombo() {
  const QString before = cbMessage->currentText();
  FInternalChanges = true;
  cbMessage->clear();
  const TMsgType kind = rbFile->isChecked() ? GetMsgType() : msgUndefined;
  if (kind == msgSystem) {
    if (!FSystemLoaded) {
      // Set before the names are fetched, so a failed fetch is reported once and not repeated each
      // time the box is filled.
      FSystemLoaded = true;
      try {
        TWorkerErrorFrame frame;
        for (const QString& n : WAV_VelmGetFileListByLanguage(FLanguage)) {
          TMsgItem m;
          m.MsgType = msgSystem;
          m.Path = n;
          SystemMsgList.AddMsg(m);
        }
        // Checked after the loop: names that arrived before an error stay in the list and are
        // still offered.
        frame.Check();
      } catch (const EVelmDllException& e) {
        ShowDLLException(e);
      }
    }
    for (TMsgItem& m : SystemMsgList.Items) cbMessage->addItem(AA_ExtractFileName(m.Path), QVariant::fromValue<void*>(&m));
  } else if ((kind == msgLocalFile || kind == msgText) && FMsgList) {
    for (TMsgItem& m : FMsgList->Items)
      if (m.MsgType == kind) cbMessage->addItem(m.Path, QVariant::fromValue<void*>(&m));
  }
  // This also undoes the automatic selection of the first added entry when the former text is not
  // found.
  cbMessage->setCurrentIndex(cbMessage->findText(before));
  FInternalChanges = false;
}

// Fills the variable box with dialog names, then the script's variables, then the predefined ones.
// FVarTypes runs parallel to the rows, so each addItem needs its push_back: two dialogs and one
// variable give -1, -1 and the variable's type, followed by the predefined types. Without a script
// both stay empty.
void TfrmEditMessage::FillVarsCombo() {
  FInternalChanges = true;
  cbVar->clear();
  FVarTypes.clear();
  if (FAAProject && FAAProject->Script) {
    const TAAScript& s = *FAAProject->Script;
    // Each with its tree picture: the root dialog's, a dialog's, a variable type's.
    for (const auto& d : s.Dialogs.Items) {
      cbVar->addItem(AA_TreeImage(d.get() == s.Dialogs.Items.front().get() ? 0 : 3), d->Name);
      FVarTypes.push_back(kDialogEntry);
    }
    for (const TAAVariable& v : s.Properties.Vars.Items) {
      cbVar->addItem(AA_TreeImage(AA_GetVarImgIndexByType(v.VarType)), v.Name);
      FVarTypes.push_back(v.VarType);
    }
    for (const TPredefinedVars& p : constPredefinedVars) {
      cbVar->addItem(AA_TreeImage(AA_GetVarImgIndexByType(p.VarType)), QLatin1String(p.Name));
      FVarTypes.push_back(p.VarType);
    }
  }
  cbVar->setCurrentIndex(-1);
  FInternalChanges = false;
}

// Offers the formats that suit the chosen variable. The former format is kept if it is still on
// offer, else the first one is taken: going from a variable with REAL_TIME_TTS to a dialog name
// leaves AS_SPELLING. With no variable chosen the box is empty.
void TfrmEditMessage::FillVarFormatCombo() {
  const QString before = cbFormat->currentText();
  FInternalChanges = true;
  cbFormat->clear();
  const int i = cbVar->currentIndex();
  if (i >= 0 && i < int(FVarTypes.size())) {
    if (FVarTypes[size_t(i)] == kDialogEntry)
      cbFormat->addItem(QStringLiteral("AS_SPELLING"));
    else
      cbFormat->addItems(AA_FillFormatsByVarType(TAAVarType(FVarTypes[size_t(i)])));
    const int keep = cbFormat->findText(before);
    cbFormat->setCurrentIndex(keep >= 0 ? keep : 0);
  }
  FInternalChanges = false;
}

// Asks isHidden and not isVisible, because the children of a dialog that isn't shown yet are not
// visible, though none has been hidden. Which of the two controls counts is settled by
// UpdateControls.
bool TfrmEditMessage::fileValid() const {
  return (!cbMessage->isHidden() && cbMessage->currentIndex() >= 0) || (!edURL->isHidden() && !edURL->text().isEmpty());
}

bool TfrmEditMessage::varValid() const {
  if (cbVar->currentIndex() < 0) return false;
  return GetVarFormat() != QLatin1String("REAL_TIME_TTS") || cbLanguage->currentIndex() >= 0;
}

// Derives the state of the controls from the current choices and may be called at any time; during
// a muted refill it returns at once, so whoever mutes the handlers has to call it afterwards.
void TfrmEditMessage::UpdateControls() {
  if (FInternalChanges) return;
  const bool file = rbFile->isChecked();
  const TMsgType kind = GetMsgType();
  rbVar->setEnabled(FAAProject && FAAProject->Script);
  cbType->setEnabled(file);
  lbType->setEnabled(file);
  cbMessage->setEnabled(file);
  cbVar->setEnabled(!file);
  cbFormat->setEnabled(!file);
  lbFormat->setEnabled(!file);
  // An undefined kind shows the text area too, but it stays empty until a message is chosen.
  const bool textKind = file && (kind == msgText || kind == msgUndefined);
  edText->setVisible(textKind);
  btTTSEdit->setVisible(textKind);
  if (auto* label = findChild<QLabel*>(QStringLiteral("lbText"))) label->setVisible(textKind);
  if (textKind) {
    const TMsgItem* m = GetMessage();
    edText->setPlainText(m && m->TTSRecord ? m->TTSRecord->Text : QString());
    btTTSEdit->setEnabled(m != nullptr);
  }
  btNewFile->setEnabled(file && kind != msgSystem && kind != msgInetFile);
  btOpenFile->setEnabled(file && kind != msgSystem && kind != msgInetFile && FMsgList);
  const bool maxAge = (file && kind == msgInetFile) || (!file && GetVarFormat() == QLatin1String("AS_INTERNET_FILE"));
  edFileMaxAgeH->setEnabled(maxAge);
  edFileMaxAgeM->setEnabled(maxAge);
  lbMaxAge->setEnabled(maxAge);
  const bool url = file && kind == msgInetFile;
  // The switch between address line and message box has to come before OK and Play are set below,
  // since fileValid looks at which of them is hidden.
  edURL->setVisible(url);
  cbMessage->setVisible(!url);
  btOpenFile->setVisible(!url);
  btNewFile->setVisible(!url);
  cbLanguage->setEnabled(!file && GetVarFormat() == QLatin1String("REAL_TIME_TTS"));
  lbLanguage->setEnabled(cbLanguage->isEnabled());
  btPlay->setEnabled(file && fileValid() && kind != msgInetFile);
  OkBtn->setEnabled((file && fileValid()) || (!file && varValid()));
  // The longest age is 24:00, or 1440 minutes. At 24 hours the minutes are therefore held at 0; at
  // 23 they may go up to 59, which makes 1439.
  if (edFileMaxAgeH->value() == 24) {
    edFileMaxAgeM->setValue(0);
    edFileMaxAgeM->setMaximum(0);
  } else {
    edFileMaxAgeM->setMaximum(59);
  }
}

// The empty-choice test comes before the test of the button, so a direct call with nothing chosen
// gets the message and doesn't just return silently.
void TfrmEditMessage::OkBtnClick() {
  if ((rbFile->isChecked() && !cbMessage->isHidden() && cbMessage->currentIndex() < 0) ||
      (rbVar->isChecked() && cbVar->currentIndex() < 0)) {
    ShowErrorDlg(QStringLiteral("%1 can not be empty.").arg(windowTitle()));
    return;
  }
  if (!OkBtn->isEnabled()) return;
  accept();
}

// Makes a speech prompt in the speech editor or brings in a wav file, then adds it to the shared
// list and chooses it. Kinds other than these two leave newName empty and end without a change.
void TfrmEditMessage::btNewFileClick() {
  const TMsgType kind = GetMsgType();
  QString newName;
  if (kind == msgText) {
    TfrmTTSpeechEdit dlg(this);
    dlg.AMsgList = FMsgList;
    dlg.ACurProjDir = folder();
    dlg.ACDMode = FAAProject == nullptr;
    dlg.FIsNew = true;
    if (dlg.MDISafeShowModal(this) != QDialog::Accepted) return;
    newName = dlg.GetFileName();
  } else if (kind == msgLocalFile) {
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Select a prompt file"), QString(),
                                                      QStringLiteral("Wav files (*.wav)"));
    if (file.isEmpty() || !FMsgList) return;
    QString error;
    const bool added = FAAProject ? AA_AddLocalMsgFile(*FMsgList, folder(), file, error) : AA_AddNewACDFile(file, error);
    if (!added) {
      ShowErrorDlg(error);
      return;
    }
    // The lists know a prompt by its bare name: a file picked as /tmp/hello.wav is looked up as
    // hello.wav.
    newName = QFileInfo(file).fileName();
  }
  if (newName.isEmpty() || !FMsgList) return;
  RefreshFileList();
  // The new file joins the list when the refresh did not bring it; a speech file made just now
  // is a text prompt even before its description is bound.
  const int index = FMsgList->GetItemIndexByPath(newName);
  if (index < 0) {
    TMsgItem m;
    m.MsgType = kind;
    m.Path = newName;
    FMsgList->AddMsg(m);
  } else if (kind == msgText) {
    FMsgList->Items[size_t(index)].MsgType = msgText;
  }
  // Runs after AddMsg because the addresses held by the old entries may no longer be good.
  FillMessageCombo();
  cbMessage->setCurrentIndex(cbMessage->findText(newName));
  UpdateControls();
}

// Brings the shared message list up to date. For call groups the list is read anew here, and if
// that fails the old one stays; for a project the editor with that tag is notified. Callers must
// run FillMessageCombo next, since the entries still hold the old addresses.
void TfrmEditMessage::RefreshFileList() {
  // Muted while events run: a signal from a box would otherwise lead UpdateControls to GetMessage
  // and so to items that are just being replaced.
  FInternalChanges = true;
  if (!FAAProject) {
    QString error;
    TMsgList fresh;
    if (AA_GetACDWavList(fresh, error)) {
      // Only the items are replaced, not the list object, because others hold the same list by
      // pointer.
      if (FMsgList) FMsgList->Items = fresh.Items;
    } else {
      ShowErrorDlg(error);
    }
    NotifyAllForms(VELM_TTS_ACD_FILES_REFRESH, 0, 0);
  } else {
    NotifyAllForms(VELM_AA_PROMPTS_REFRESH, FAAProject->EditorTag, 0);
  }
  // The receivers rebuild the shared list before this dialog reads it again.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  FInternalChanges = false;
}

void TfrmEditMessage::btOpenFileClick() {
  // Owned by this dialog: a call-group window above it answers the file window's requests.
  TfrmMsgList files(this);
  files.LocalMsgs = FMsgList;
  files.RelativePath = folder();
  files.MsgTypeMode = GetMsgType();
  files.ProjectMode = FAAProject != nullptr;
  if (FAAProject) {
    files.ReferenceCount = FAAProject->ReferenceCount;
    files.RenameReferences = FAAProject->RenameReferences;
    files.EditorTag = FAAProject->EditorTag;
  }
  // Every open action editor shows its prompts anew after a file changed.
  files.OnNotifyChanges = [] { NotifyAllForms(VELM_AA_PROMPTS_CHANGE, 0, 0); };
  if (const TMsgItem* m = GetMessage()) files.SetSelectedFileName(m->Path);
  const bool ok = files.MDISafeShowModal(this) == QDialog::Accepted;
  // Filled again after Cancel as well, since the file window can rename or remove files before it
  // is closed.
  FillMessageCombo();
  if (ok) cbMessage->setCurrentIndex(cbMessage->findText(files.GetSelectedFileName()));
  UpdateControls();
}

// Edits the text of the chosen speech prompt. The item m is read only before the editor opens; the
// refresh afterwards can replace the list, so the result is found again by the name the editor
// returns.
void TfrmEditMessage::btTTSEditClick() {
  const TMsgItem* m = GetMessage();
  if (!m) return;
  TfrmTTSpeechEdit dlg(this);
  dlg.AMsgList = FMsgList;
  dlg.ACurProjDir = folder();
  dlg.ACDMode = FAAProject == nullptr;
  dlg.FIsNew = false;
  if (m->TTSRecord) {
    dlg.SetText(m->TTSRecord->Text);
    dlg.FSpeakerID = m->TTSRecord->Speaker;
  }
  dlg.SetFileName(m->Path);
  if (dlg.MDISafeShowModal(this) != QDialog::Accepted) return;
  RefreshFileList();
  FillMessageCombo();
  cbMessage->setCurrentIndex(cbMessage->findText(dlg.GetFileName()));
  UpdateControls();
}

// Plays the chosen prompt from a local file: a system prompt is downloaded into the folder first,
// and a project prompt is already there. GetPathName supplies the name, so the path of the item is
// used and not the text shown.
void TfrmEditMessage::btPlayClick() {
  QString file;
  QString error;
  const QString name = GetPathName();
  if (GetMsgType() == msgSystem) {
    if (!DownloadSystemMsg(folder(), name, FLanguage, file, error)) {
      ShowErrorDlg(error);
      return;
    }
  } else {
    file = folder() + AA_PlainPromptName(name);
    // A call-group prompt is fetched fresh from the system.
    if (!FAAProject && !DownloadACDMsg(AA_PlainPromptName(name), file, error)) {
      ShowErrorDlg(error);
      return;
    }
  }
  // Made absolute before the check, so the message names the full path that was tried.
  file = QFileInfo(file).absoluteFilePath();
  if (!QFileInfo::exists(file)) {
    ShowErrorDlg(QStringLiteral("File \"%1\" does not exist!").arg(file));
    return;
  }
  // The callback handed to the player can run after this dialog has been destroyed; the guarded
  // pointer is null by then and nothing is called.
  const QPointer<TfrmEditMessage> self(this);
  AA_TakeSoundPlayer(this);
  if (!AA_SoundPlayer().Play(file, [self] { if (self) self->btStopClick(); }, error)) {
    ShowErrorDlg(QStringLiteral("Media player error occured\r\n%1").arg(error));
    return;
  }
  FPlaying = true;
  btPlay->hide();
  btStop->show();
}

// Also runs whenever the dialog closes, so FPlaying keeps a dialog that has played nothing from
// stopping the shared player.
void TfrmEditMessage::btStopClick() {
  if (FPlaying) AA_SoundPlayer().Stop();
  FPlaying = false;
  btStop->hide();
  btPlay->show();
}

// OK, Cancel and closing the window all end here, which makes it the one place to stop the sound.
void TfrmEditMessage::done(int result) {
  btStopClick();
  TVelmDialog::done(result);
}

// ---- the prompt list frame -------------------------------------------------------------------
TFramePromptEd::TFramePromptEd(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("FramePromptEd"));
  auto* group = gbPrompts = new QGroupBox(QStringLiteral("Prompts"), this);
  group->setObjectName(QStringLiteral("gbPrompts"));
  ctrPromptList = new QListWidget(group);
  ctrPromptList->setObjectName(QStringLiteral("ctrPromptList"));
  chInterPrompt = new QCheckBox(QStringLiteral("Allow input during prompts"), group);
  chInterPrompt->setObjectName(QStringLiteral("chInterPrompt"));
  auto button = [group](const char* name, const char* text) {
    auto* b = new QPushButton(QLatin1String(text), group);
    b->setObjectName(QLatin1String(name));
    return b;
  };
  btPlay = button("btPlay", "&Play");
  btStop = button("btStop", "&Stop");
  btStop->hide();
  btAdd = button("btAdd", "&Add");
  btDelete = button("btDelete", "&Delete");
  btUp = button("btUp", "&Up");
  btDown = button("btDown", "Do&wn");
  auto* g = new QGridLayout(group);
  g->addWidget(ctrPromptList, 0, 0, 6, 1);
  int row = 0;
  // Edit is the pop-up's and the double-click's.
  for (QPushButton* b : {btPlay, btAdd, btDelete, btUp, btDown}) g->addWidget(b, row++, 1);
  g->setRowStretch(5, 1);
  // Stop shares the grid cell of Play, and UpdatePlayStop shows one of the two at a time.
  g->addWidget(btStop, 0, 1);
  g->addWidget(chInterPrompt, 6, 0, 1, 2);
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(group);
  aAdd = aaprops::MakeAction(this, "aAdd", "&Add");
  aEdit = aaprops::MakeAction(this, "aEdit", "&Edit");
  aDelete = aaprops::MakeAction(this, "aDelete", "&Delete");
  aMoveUp = aaprops::MakeAction(this, "aMoveUp", "Move &Up");
  aMoveDown = aaprops::MakeAction(this, "aMoveDown", "Move Do&wn");
  aPlay = aaprops::MakeAction(this, "aPlay", "&Play");
  MsgPopup = new QMenu(this);
  MsgPopup->setObjectName(QStringLiteral("MsgPopup"));
  MsgPopup->addActions({aAdd, aEdit, aDelete, aMoveUp, aMoveDown, aPlay});
  ctrPromptList->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(ctrPromptList, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    UpdateButtons();
    MsgPopup->exec(ctrPromptList->viewport()->mapToGlobal(at));
  });
  connect(aAdd, &QAction::triggered, this, [this] { UpdatePromptItem(true); });
  connect(aEdit, &QAction::triggered, this, [this] { UpdatePromptItem(FPromptList && FPromptList->Count() == 0); });
  connect(aDelete, &QAction::triggered, this, &TFramePromptEd::Delete);
  connect(aMoveUp, &QAction::triggered, this, [this] { Move(-1); });
  connect(aMoveDown, &QAction::triggered, this, [this] { Move(1); });
  connect(aPlay, &QAction::triggered, this, &TFramePromptEd::Play);
  // The buttons trigger the actions of the pop-up menu, so each command has a single handler,
  // whichever way it is started.
  for (const auto& [button, act] : {std::pair{btAdd, aAdd}, {btDelete, aDelete}, {btUp, aMoveUp},
                                    {btDown, aMoveDown}, {btPlay, aPlay}})
    connect(button, &QPushButton::clicked, act, &QAction::trigger);
  // A double-click edits the row under it; on an empty list it adds a prompt.
  ctrPromptList->viewport()->installEventFilter(this);
  connect(btStop, &QPushButton::clicked, this, &TFramePromptEd::Stop);
  connect(ctrPromptList, &QListWidget::currentRowChanged, this, &TFramePromptEd::UpdateButtons);
  // Toggled also fires when SetPromptList sets the box, while clicked comes from the user alone.
  // That is why the value is stored here, but the change is announced only on clicked, which Qt
  // emits after toggled, when the list already has the new value.
  connect(chInterPrompt, &QCheckBox::toggled, this, [this](bool on) {
    if (FPromptList) FPromptList->Interruptable = on;
  });
  connect(chInterPrompt, &QCheckBox::clicked, this, [this] { NotifyChanged(); });
  UpdateButtons();
}

// Rebuilds the rows from the list, keeping row i equal to Items[i], which the other methods count
// on. The wanted row is clamped: with three prompts, 7 selects row 2 and -1 selects row 0.
void TFramePromptEd::refreshRows(int select) {
  // Without the block each step would run UpdateButtons on a half-filled list. Since the row
  // signal is lost as well, UpdateButtons is called by hand at the end.
  const QSignalBlocker block(ctrPromptList);
  ctrPromptList->clear();
  if (FPromptList)
    for (const TMsgItem& m : FPromptList->Items) {
      QString text = m.FormattedMsg();
      // Line breaks become spaces so that a prompt stays on one row; a "\r\n" pair gives two
      // spaces.
      text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
      ctrPromptList->addItem(new QListWidgetItem(AA_MsgTypeImage(AA_MsgTypeImageIndex(m.MsgType)), text));
    }
  if (ctrPromptList->count() > 0) ctrPromptList->setCurrentRow(std::clamp(select, 0, ctrPromptList->count() - 1));
  UpdateButtons();
}

void TFramePromptEd::SetPromptList(TMsgList* list) {
  // Set before the check box, whose toggled handler writes to FPromptList. The other way round,
  // the new list's setting would be written into the old list.
  FPromptList = list;
  chInterPrompt->setChecked(list && list->Interruptable);
  refreshRows(0);
}

void TFramePromptEd::SetReadOnly(bool readOnly) {
  FReadOnly = readOnly;
  UpdateButtons();
}

void TFramePromptEd::NotifyChanged() const {
  // Posted: the receivers handle it after this change is complete.
  NotifyAllForms(VELM_AA_PROMPTS_CHANGE, FEditorTag, 0);
}

// Climbs the parents up to and including the frame's own window; an editor beyond that window
// doesn't count. The class is tested by name, so renaming TfrmAAEdit would silently turn the
// answer to false.
bool TFramePromptEd::InScriptEditor() const {
  for (const QWidget* w = parentWidget(); w; w = w->parentWidget()) {
    if (w->inherits("TfrmAAEdit")) return true;
    if (w->isWindow()) break;
  }
  return false;
}

// Shows the list again after a change made elsewhere, on the same row number where possible.
void TFramePromptEd::PromptsChangedNotification() { refreshRows(std::max(0, ctrPromptList->currentRow())); }

// Null without a list. The pointer leads into the list itself, so it must not be used after items
// are added or removed.
TMsgItem* TFramePromptEd::GetCurPrompt() const {
  return FPromptList ? FPromptList->GetMsg(ctrPromptList->currentRow()) : nullptr;
}

// Sets buttons and menu actions together from the current row. In a list of three with row 2
// chosen, Up is on and Down is off. A read-only frame can still play; variables and internet files
// can't be played here.
void TFramePromptEd::UpdateButtons() {
  const int row = ctrPromptList->currentRow();
  const TMsgItem* cur = GetCurPrompt();
  const int count = FPromptList ? FPromptList->Count() : 0;
  const auto enable = [](QPushButton* button, QAction* act, bool on) {
    button->setEnabled(on);
    act->setEnabled(on);
  };
  enable(btPlay, aPlay, cur && cur->MsgType != msgVar && cur->MsgType != msgInetFile);
  enable(btDelete, aDelete, cur && !FReadOnly);
  aEdit->setEnabled(cur && !FReadOnly);
  enable(btUp, aMoveUp, cur && row > 0 && !FReadOnly);
  enable(btDown, aMoveDown, cur && row < count - 1 && !FReadOnly);
  enable(btAdd, aAdd, !FReadOnly && FPromptList);
  chInterPrompt->setEnabled(!FReadOnly);
}

// Adds a prompt or edits the current one in the dialog, and returns true only if the list was
// changed. A null or read-only list, or an edit with no current prompt, returns false without
// opening the dialog.
bool TFramePromptEd::UpdatePromptItem(bool add) {
  if (!FPromptList || FReadOnly) return false;
  int row = ctrPromptList->currentRow();
  TMsgItem* current = add ? nullptr : GetCurPrompt();
  if (!add && !current) return false;
  // The file window of the dialog may rename, replace or remove prompts of this very list (a file
  // renamed or deleted with its prompts): the item carries a mark and is found again by it after
  // the dialog, never kept by address.
  static quint64 lastMark = 0;
  // The counter is shared by all frames, so two edits open on the same list never use the same
  // mark. It starts at 1 because 0 means unmarked.
  const quint64 mark = ++lastMark;
  if (current) current->EditMark = mark;
  // The dialog is filled from this copy, which stays whole whatever happens to the list in the
  // meantime.
  const TMsgItem before = current ? *current : TMsgItem();
  // Finds the marked item, clears its mark and corrects row. If row 2 was being edited and a
  // prompt above it was removed meanwhile, the item is found at index 1 and row becomes 1. Null
  // means that it has gone.
  const auto takeMarked = [this, mark, &row]() -> TMsgItem* {
    for (size_t i = 0; i < FPromptList->Items.size(); ++i)
      if (FPromptList->Items[i].EditMark == mark) {
        FPromptList->Items[i].EditMark = 0;
        row = int(i);
        return &FPromptList->Items[i];
      }
    return nullptr;
  };
  TfrmEditMessage dlg(nullptr);
  // Project, kind and message go in this order: the kind fills the box from the project's list,
  // and the message is then searched in that box.
  dlg.SetAAProject(FProjectDef);
  if (current) {
    dlg.SetMsgType(before.MsgType);
    dlg.SetMessage(&before);
  } else {
    dlg.SetMsgType(msgLocalFile);
  }
  const QString caption = InScriptEditor() ? QStringLiteral("Prompt") : QStringLiteral("Message");
  gbPrompts->setTitle(caption);
  dlg.setWindowTitle(caption);
  if (dlg.MDISafeShowModal(this) != QDialog::Accepted) {
    // On Cancel too the mark has to be cleared, and row may have moved.
    if (current) takeMarked();
    refreshRows(row);
    return false;
  }
  TMsgItem* item = add ? nullptr : takeMarked();
  // Gone with its file: the edited prompt joins the list again.
  add = item == nullptr;
  if (!item) {
    FPromptList->AddMsg(TMsgItem());
    // Taken after AddMsg, which can move the items, so no earlier pointer into the list is used
    // from here on.
    item = &FPromptList->Items.back();
  }
  item->MsgType = dlg.GetMsgType();
  // GetPathName is empty for an internet file, so its address is taken from GetURL. Both depend on
  // the radio buttons and the type box, which keep their state after the dialog has closed.
  item->Path = item->MsgType == msgInetFile ? dlg.GetURL() : dlg.GetPathName();
  if (const TMsgItem* chosen = dlg.GetMessage()) item->TTSRecord = chosen->TTSRecord;
  item->Comment = dlg.GetComment();
  item->VarFormat = dlg.GetVarFormat();
  item->VarValue = dlg.GetVarName();
  item->Speaker = dlg.GetSpeaker();
  item->Language = dlg.GetTTSLanguage();
  item->MaxAge = dlg.GetMaxAge();
  // A new prompt is last in the list, an edited one is on the row where takeMarked found it.
  refreshRows(add ? FPromptList->Count() - 1 : row);
  NotifyChanged();
  return true;
}

// Removes the current prompt; the test of GetMsg also ensures that the row is valid for erase. The
// next prompt moves into the selection, or the previous one if the last was removed: deleting row
// 2 of three selects row 1.
void TFramePromptEd::Delete() {
  const int row = ctrPromptList->currentRow();
  if (!FPromptList || !FPromptList->GetMsg(row) || FReadOnly) return;
  FPromptList->Items.erase(FPromptList->Items.begin() + row);
  refreshRows(std::min(row, FPromptList->Count() - 1));
  if (FPromptList->Count() == 0) ctrPromptList->setCurrentRow(-1);
  UpdateButtons();
  NotifyChanged();
}

// Swaps the current prompt with its neighbour, with delta -1 for up and 1 for down. At either end
// nothing happens and nothing is announced. The selection follows the prompt, so repeated clicks
// keep moving the same one.
void TFramePromptEd::Move(int delta) {
  const int row = ctrPromptList->currentRow();
  const int to = row + delta;
  if (!FPromptList || FReadOnly || row < 0 || to < 0 || to >= FPromptList->Count()) return;
  std::swap(FPromptList->Items[size_t(row)], FPromptList->Items[size_t(to)]);
  refreshRows(to);
  NotifyChanged();
}

bool TFramePromptEd::eventFilter(QObject* watched, QEvent* e) {
  // Mouse events of a list widget arrive at its viewport, so the filter sits there. A double-click
  // below the last row of a filled list does nothing, but it is consumed as well.
  if (watched == ctrPromptList->viewport() && e->type() == QEvent::MouseButtonDblClick) {
    const bool empty = !FPromptList || FPromptList->Count() == 0;
    if (empty || ctrPromptList->itemAt(static_cast<QMouseEvent*>(e)->position().toPoint())) UpdatePromptItem(empty);
    return true;
  }
  return QWidget::eventFilter(watched, e);
}

// The sound is stopped only while this frame still owns the player; otherwise closing it would cut
// off another window. The release keeps the player from holding on to a destroyed owner.
TFramePromptEd::~TFramePromptEd() {
  if (FPlaying && AA_SoundPlayerOwner() == this) {
    AA_SoundPlayer().Stop();
    AA_ReleaseSoundPlayer(this);
  }
}

// The player is not stopped here, because it now belongs to the other window; only this frame's
// state and buttons change.
bool TFramePromptEd::event(QEvent* e) {
  if (e->type() == AA_SoundPlayerTakenEvent()) {
    // Another window's sound replaced this frame's.
    FPlaying = false;
    UpdatePlayStop();
    return true;
  }
  return QWidget::event(e);
}

// Plays the current prompt out of the project's folder, downloading a system prompt first. Without
// a project there is neither folder nor language, so nothing happens.
void TFramePromptEd::Play() {
  const TMsgItem* m = GetCurPrompt();
  if (!m || !FProjectDef) return;
  QString file;
  QString error;
  if (m->MsgType == msgSystem) {
    if (!DownloadSystemMsg(FProjectDef->ProjectDir, m->Path, FProjectDef->CurrentLanguage, file, error)) {
      ShowErrorDlg(error);
      return;
    }
  } else {
    file = FProjectDef->ProjectDir + AA_PlainPromptName(m->Path);
  }
  file = QFileInfo(file).absoluteFilePath();
  if (!QFileInfo::exists(file)) {
    ShowErrorDlg(QStringLiteral("File \"%1\" does not exist!").arg(file));
    return;
  }
  const QPointer<TFramePromptEd> self(this);
  // The shared player takes this frame's sound: the window that played before shows Play again.
  AA_TakeSoundPlayer(this);
  if (!AA_SoundPlayer().Play(file, [self] { if (self) self->Stop(); }, error)) {
    // Ownership was taken before the start, so it is given back when the start fails; FPlaying has
    // not been set yet.
    AA_ReleaseSoundPlayer(this);
    ShowErrorDlg(QStringLiteral("Can't play file \"%1\"\r\nError message: \"%2\"").arg(file, error));
    return;
  }
  FPlaying = true;
  UpdatePlayStop();
}

// Runs from the Stop button and from the callback passed to the player. In both cases the frame
// ends up showing Play.
void TFramePromptEd::Stop() {
  // Only this frame's own sound is stopped, never one another window started since.
  if (FPlaying && AA_SoundPlayerOwner() == this) {
    AA_SoundPlayer().Stop();
    AA_ReleaseSoundPlayer(this);
  }
  FPlaying = false;
  UpdatePlayStop();
}

// FPlaying is corrected first, so Stop shows only while this frame owns the player, even if the
// event about its loss hasn't arrived yet.
void TFramePromptEd::UpdatePlayStop() {
  if (FPlaying && AA_SoundPlayerOwner() != this) FPlaying = false;
  btPlay->setVisible(!FPlaying);
  btStop->setVisible(FPlaying);
}
