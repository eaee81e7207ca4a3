/*
 * Runs the administration window for SIP servers, ITSPs and authentication realms. The window
 * edits a private copy of the stored configuration: Load fills it, the grid mediators and detail
 * controls read and write objects inside it, and Apply queues it for saving in one transaction.
 * Edits end in ITSPChanged, which sets what is enabled, compares copy and store, and renews the
 * errors. A bus message can reload the copy while a dialog is open, so pointers taken before a
 * dialog must not be used after it. FSilent is raised while controls are filled, so that filling
 * them is not taken for an edit.
 */
#include "SIPServersForm.h"
#include "common/AdminGlyphs.h"

#include "PSTN_Protocols.h"
#include "ProfilesDialog.h"
#include "KDBMirror_SipProfiles.h"
#include "common/FormUtils.h"
#include "common/VelmAdminStr.h"
#include "common/VelmIni.h"
#include "qtvcl/IniFile.h"
#include "core/DBMgrConnection.h"
#include "core/DllErrors.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/Limits.h"
#include "core/ModelFeatures.h"
#include "core/VelmExceptions.h"
#include "core/WindowRegistry.h"
#include "grid/DialogPanel.h"
#include "grid/ErrorList.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridColumns.h"
#include "kdb/modules/CallRouting.h"
#include "kdb/modules/CallRoutingSites.h"
#include "qtvcl/DialogRunner.h"
#include "qtvcl/MessageBus.h"
#include "qtvcl/StringList.h"
#include "utc/UTCWrapper.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

using KDB_CallRouting::TITSP;
using KDB_CallRouting::TITSPConfig;
using KDB_CallRouting::TSIPRealm;
using KDB_CallRouting::TSIPServer;
namespace CR = KDB_CallRouting;

namespace SIPServersUi {

constexpr int kRightSIPServers = 46;  // artSIPServers
// Bus message on which event() reloads the configuration copy, so it has to equal the number the
// sender posts.
constexpr std::uint32_t kSIPServersChange = 2347;
// Limit for one entry, not for the whole configuration. AddServer refuses once the count has
// reached it, so the 64th server is accepted and the 65th is not.
constexpr int kMaxServers = 64;
// Limit for the whole configuration, as realms do not belong to a single entry.
constexpr int kMaxRealms = 64;

// The position in this list is the enum value: the entry grid uses int(itsp_type) as the index and
// casts the index back on an edit. "SIP Proxy" has to stay last, because the combo box drops the
// last item on models without proxies and SetCellValue tests for index 2.
const QStringList& TypeTexts() {
  static const QStringList t = {QStringLiteral("Internal"), QStringLiteral("External"), QStringLiteral("SIP Proxy")};
  return t;
}
// Indexed by int(sip_trasnport) in both directions, so the order must follow TSIPTransportType.
// Reading goes through value(), which gives an empty string for an index outside the list.
const QStringList& TransportTexts() {
  static const QStringList t = {QStringLiteral("UDP"), QStringLiteral("TCP"), QStringLiteral("TLS")};
  return t;
}
// Same rule for video_quality: "Medium" picked in the grid is found at index 2 and stored as
// TVideoQuality(2).
const QStringList& VideoTexts() {
  static const QStringList t = {QStringLiteral("None"), QStringLiteral("Low"), QStringLiteral("Medium"), QStringLiteral("High")};
  return t;
}
// Fills both Caller ID source combo boxes. The position is also the item data and is cast to
// TFromNameSourceType on a pick, so reordering the texts would change what gets stored.
const QStringList& NameSourceTexts() {
  static const QStringList t = {QStringLiteral("Registration user name"), QStringLiteral("Originating party Caller ID"),
                                QStringLiteral("Custom")};
  return t;
}

// Control characters below 32 count as allowed here, so CleanEntryName has a test of its own to
// drop them. From 32 up only ASCII letters, digits and the listed punctuation pass: a space is
// refused, and so is an accented letter such as the one with code 233.
bool AllowedNameChar(QChar c) {
  const ushort u = c.unicode();
  if (u < 32) return true;
  if (u > 255) return false;
  return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') ||
         QStringLiteral("!'()*-._~").contains(c);
}

// Turns what an editor or a text command delivers into a flag. A real bool is taken as it is; text
// is trimmed and compared in lower case, so " YES " gives true. Text that is not recognised,
// including empty text, flips the current value: with current true, "x" gives false.
bool CheckValue(const QVariant& value, bool current) {
  if (value.typeId() == QMetaType::Bool) return value.toBool();
  const QString t = value.toString().trimmed().toLower();
  if (t == QLatin1String("true") || t == QLatin1String("1") || t == QLatin1String("yes")) return true;
  if (t == QLatin1String("false") || t == QLatin1String("0") || t == QLatin1String("no")) return false;
  return !current;
}

// Can be null, so callers test it first. The grid then shows an empty name, offers just "Don't
// care" in the combo box, and refuses a profile name it is given.
const CR::TCodecProfilesConfig* CodecProfiles() { return CR::GlobalCodecProfiles(); }

}  // namespace SIPServersUi

using namespace SIPServersUi;
using VelmGrid::TVedavoGrid;
using VelmGrid::TVedavoGridColumn;
using VelmGrid::TVedavoGridRowInfo;
using VelmGrid::TRowData;
using VelmGrid::TEditType;
using VelmGrid::TGetCellValuePurpose;

// ---- the entry grid ------------------------------------------------------------------------------

class TITSPMediator : public VelmGrid::TVedavoGridMediator {
public:
  // F is a plain back pointer. The form owns this mediator and detaches it from the grid in its
  // destructor.
  explicit TITSPMediator(TfrmSIPServers* form) : F(form) {}
  // Rows come from the form's filtered list for the current tab, not from the configuration
  // itself, so RefreshRows has to run after entries are added, removed or reloaded.
  int GetRootChildrenCount(TVedavoGrid*) override { return int(F->Rows().size()); }
  // The row data is the TITSP itself, as a raw pointer into the configuration copy. It holds until
  // the entry is deleted or the copy is reloaded, after which RefreshRows has to supply new ones.
  void GetRootChild(TVedavoGrid*, int i, TVedavoGridRowInfo& info) override { info.Data = F->Rows().at(std::size_t(i)); }

  QVariant GetCellValue(TVedavoGrid*, int tag, TRowData row, TGetCellValuePurpose) override {
    const auto* e = static_cast<const TITSP*>(row);
    if (!e) return QString();
    switch (tag) {
      case TfrmSIPServers::colName: return e->name;
      case TfrmSIPServers::colActive: return e->active;
      case TfrmSIPServers::colType: return TypeTexts().value(int(e->itsp_type));
      case TfrmSIPServers::colTransport: return TransportTexts().value(int(e->sip_trasnport));
      case TfrmSIPServers::colCodec:
        // -1 is the stored form of "Don't care" and is not looked up among the profiles;
        // SetCellValue writes the same -1 back.
        if (e->codec_profile_id == -1) return QStringLiteral("Don't care");
        return CodecProfiles() ? CodecProfiles()->GetProfileNameByID(e->codec_profile_id) : QString();
      case TfrmSIPServers::colVideo: return VideoTexts().value(int(e->video_quality));
      // The entry keeps the profile's name while the grid shows its display text. SetCellValue
      // converts back with Display2Name, so the two calls have to stay a pair.
      case TfrmSIPServers::colProfile: return F->Profiles().List().Name2Display(e->profile_name);
      case TfrmSIPServers::colRecord: return e->record_calls;
      default: return QString();
    }
  }

  // Writes an in-place edit straight into the entry of the configuration copy. A value that cannot
  // be matched returns early, which leaves the entry as it was and skips the refresh at the end;
  // an accepted one reaches ITSPChanged.
  void SetCellValue(TVedavoGrid* grid, int tag, TRowData row, const QVariant& value) override {
    auto* e = static_cast<TITSP*>(row);
    if (!e || !F->EditAllowed()) return;
    const QString text = value.toString();
    switch (tag) {
      // Cleaning comes before the cut, so refused characters do not use up the length: 40
      // characters of which 10 are refused leave 30, and nothing is cut.
      case TfrmSIPServers::colName: e->name = TfrmSIPServers::CleanEntryName(text).left(32); break;
      case TfrmSIPServers::colActive: e->active = CheckValue(value, e->active); break;
      case TfrmSIPServers::colType: {
        const int i = int(TypeTexts().indexOf(text));
        // indexOf gives -1 for unknown text. The proxy type is tested here as well as in the combo
        // box, because a value can also be set without going through that combo box.
        if (i < 0 || (i == 2 && !ThisModelSupportsSIPProxies())) return;
        e->itsp_type = CR::TITSPType(i);
        break;
      }
      case TfrmSIPServers::colTransport: {
        const int i = int(TransportTexts().indexOf(text));
        if (i < 0) return;
        e->sip_trasnport = CR::TSIPTransportType(i);
        break;
      }
      case TfrmSIPServers::colCodec:
        if (text == QLatin1String("Don't care")) {
          e->codec_profile_id = -1;
        } else {
          // An unknown name, or no profile list at all, leaves the present id alone instead of
          // storing one that matches no profile.
          const CR::TCodecProfile* p = CodecProfiles() ? CodecProfiles()->GetProfileByName(text) : nullptr;
          if (!p) return;
          e->codec_profile_id = p->codec_profile_id;
        }
        break;
      case TfrmSIPServers::colVideo: {
        const int i = int(VideoTexts().indexOf(text));
        if (i < 0) return;
        e->video_quality = CR::TVideoQuality(i);
        break;
      }
      case TfrmSIPServers::colProfile: e->profile_name = F->Profiles().List().Display2Name(text); break;
      case TfrmSIPServers::colRecord: e->record_calls = CheckValue(value, e->record_calls); break;
      default: return;
    }
    grid->viewport()->update();
    // The argument tells ITSPChanged that a grid edit is still in progress, so it leaves the grid
    // editors open.
    F->ITSPChanged(true);
  }

  // A cell starts out as not editable; it gets an editor only with a real row and edit rights.
  // Columns not named here fall to the combo box, so a new column of another sort needs its own
  // case both here and in SetCellEditControl.
  void SetCellEditType(TVedavoGrid*, int tag, TRowData row, TEditType& t) override {
    t = TEditType::etNone;
    if (!row || !F->EditAllowed()) return;
    switch (tag) {
      case TfrmSIPServers::colName: t = TEditType::etDefaultEdit; break;
      case TfrmSIPServers::colActive:
      case TfrmSIPServers::colRecord: t = TEditType::etCheckBox; break;
      default: t = TEditType::etComboBox; break;
    }
  }

  // Editors are created on first use as children of the form, kept, and handed out again for later
  // cells. Check box columns return without a control.
  void SetCellEditControl(TVedavoGrid*, int tag, TRowData, TEditType, QWidget*& editControl) override {
    if (tag == TfrmSIPServers::colName) {
      if (!FName) {
        FName = new QLineEdit(F);
        // The same 32 as the cut in SetCellValue, so text typed here is not shortened later.
        FName->setMaxLength(32);
        FName->hide();
        // Characters outside the name's set are taken out as they arrive (typed or pasted).
        QObject::connect(FName, &QLineEdit::textEdited, FName, [edit = FName](const QString& text) {
          const QString clean = TfrmSIPServers::CleanEntryName(text);
          if (clean == text) return;
          // The caret steps back by the number of characters taken out. Pasting "a b" into an
          // empty field leaves the caret at 3; "ab" is one shorter, so it goes to 2. The max below
          // keeps the position from turning negative.
          const int caret = edit->cursorPosition() - int(text.size() - clean.size());
          // setText emits textChanged but not textEdited, so this handler is not entered again.
          edit->setText(clean);
          edit->setCursorPosition(std::max(0, caret));
          // setText resets the modified flag, so it is set again to keep the field marked as
          // changed by the user.
          edit->setModified(true);
          QApplication::beep();
        });
      }
      editControl = FName;
      return;
    }
    if (tag == TfrmSIPServers::colActive || tag == TfrmSIPServers::colRecord) return;
    QStringList items;
    switch (tag) {
      case TfrmSIPServers::colType:
        items = TypeTexts();
        // Relies on the proxy text being last. items is a copy, so the shared list stays complete.
        if (!ThisModelSupportsSIPProxies()) items.removeLast();
        break;
      case TfrmSIPServers::colTransport: items = TransportTexts(); break;
      case TfrmSIPServers::colCodec:
        if (CodecProfiles()) {
          qtvcl::StringList l;
          CodecProfiles()->GetProfileNames(l);
          for (int i = 0; i < l.Count(); ++i) items << l.Strings(i);
        } else {
          items << QStringLiteral("Don't care");
        }
        break;
      case TfrmSIPServers::colVideo: items = VideoTexts(); break;
      case TfrmSIPServers::colProfile: items = F->Profiles().List().Displays(); break;
      default: return;
    }
    if (!FCombo) {
      FCombo = new QComboBox(F);
      FCombo->hide();
    }
    // One combo box serves all the list columns, so the items of the previously edited column have
    // to go first.
    FCombo->clear();
    FCombo->addItems(items);
    editControl = FCombo;
  }

  void SetDataCellDrawAttributes(TVedavoGrid*, int, TRowData row, VelmGrid::TVedavoGridCellDrawState, VelmGrid::TFont& font,
                                 VelmGrid::TBrush&, VelmGrid::TCellDrawAttributes&) override {
    const auto* e = static_cast<const TITSP*>(row);
    // The column is not looked at, so the whole row of an entry with errors changes colour.
    // ITSPChanged repaints the grid after UpdateErrors, which lets the colour follow the latest
    // check.
    if (e && e->HasErrors()) font.Color = 0xFFFF0000;
  }

private:
  TfrmSIPServers* F;
  QComboBox* FCombo = nullptr;
  QLineEdit* FName = nullptr;
};

// ---- the server grid -----------------------------------------------------------------------------

class TSIPServersMediator : public VelmGrid::TVedavoGridMediator {
public:
  explicit TSIPServersMediator(TfrmSIPServers* form) : F(form) {}
  // The count depends on the current row of the other grid. After a change of entry or of its
  // server list pvgServers therefore needs UpdateRowCount, as ShowEntry, AddServer and
  // DeleteServer do.
  int GetRootChildrenCount(TVedavoGrid*) override {
    const TITSP* e = F->CurrentEntry();
    return e ? e->servers->Count() : 0;
  }
  // Relies on the count above being 0 without a current entry, since CurrentEntry is dereferenced
  // here without a test.
  void GetRootChild(TVedavoGrid*, int i, TVedavoGridRowInfo& info) override { info.Data = F->CurrentEntry()->servers->GetItem(i); }
  QVariant GetCellValue(TVedavoGrid*, int tag, TRowData row, TGetCellValuePurpose) override {
    const auto* s = static_cast<const TSIPServer*>(row);
    if (!s) return QString();
    return tag == 0 ? QVariant(s->address) : QVariant(QString::number(s->port));
  }
  void SetCellValue(TVedavoGrid* grid, int tag, TRowData row, const QVariant& value) override {
    auto* s = static_cast<TSIPServer*>(row);
    if (!s || !F->EditAllowed()) return;
    if (tag == 0) {
      s->address = value.toString().trimmed().left(256);
    } else {
      bool ok = false;
      const int port = value.toString().trimmed().toInt(&ok);
      // Text that is not a whole number, or lies outside 1 to 65535, leaves the old port in place:
      // "0", "70000" and "sip" are all dropped without a refresh.
      if (!ok || port < 1 || port > 65535) return;
      s->port = port;
    }
    grid->viewport()->update();
    F->ITSPChanged(true);
  }
  void SetCellEditType(TVedavoGrid*, int tag, TRowData row, TEditType& t) override {
    // Tag 0, the address, uses the grid's own text editor. The port uses a spin box, which
    // SetCellEditControl supplies for tag 1.
    t = row && F->EditAllowed() ? (tag == 0 ? TEditType::etDefaultEdit : TEditType::etSpinEdit) : TEditType::etNone;
  }
  void SetCellEditControl(TVedavoGrid*, int tag, TRowData, TEditType, QWidget*& editControl) override {
    if (tag != 1) return;
    if (!FPort) {
      FPort = new QSpinBox(F);
      // Same range as the test in SetCellValue, which is still needed for values that do not come
      // from this spin box.
      FPort->setRange(1, 65535);
      FPort->hide();
    }
    editControl = FPort;
  }

private:
  TfrmSIPServers* F;
  QSpinBox* FPort = nullptr;
};

// ---- the realm grid ------------------------------------------------------------------------------

class TRealmsMediator : public VelmGrid::TVedavoGridMediator {
public:
  explicit TRealmsMediator(TfrmSIPServers* form) : F(form) {}
  // Realms have neither tab kinds nor a filter, so the grid reads the configuration copy directly
  // and no list such as FRows is kept for them.
  int GetRootChildrenCount(TVedavoGrid*) override { return F->Config().realms->Count(); }
  void GetRootChild(TVedavoGrid*, int i, TVedavoGridRowInfo& info) override { info.Data = F->Config().realms->GetItem(i); }
  QVariant GetCellValue(TVedavoGrid*, int tag, TRowData row, TGetCellValuePurpose) override {
    const auto* r = static_cast<const TSIPRealm*>(row);
    if (!r) return QString();
    switch (tag) {
      case 0: return r->name;
      case 1: return r->user_name;
      // Never the password itself, also not for sorting or export.
      case 2: return QString(r->password.size(), QLatin1Char('*'));
      default: return QString();
    }
  }
  // Realms are not edited in place. Changes go through TfrmSIPServerEdit, which AddRealm and
  // EditRealm open.
  void SetCellValue(TVedavoGrid*, int, TRowData, const QVariant&) override {}

private:
  TfrmSIPServers* F;
};

// ---- the realm dialog ----------------------------------------------------------------------------

TfrmSIPServerEdit::TfrmSIPServerEdit(QWidget* owner, TSIPRealm& realm) : TVelmDialog(owner), FRealm(realm) {
  // FRealm refers to the caller's object, which has to outlive the dialog. The fields are filled
  // from it here and written back in OkClick alone, so Cancel leaves the realm as it was.
  setObjectName(QStringLiteral("frmSIPServerEdit"));
  setWindowTitle(QStringLiteral("Realm"));
  auto* v = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  edName = NewNamedEdit(this, "edName", 256);
  edUserName = NewNamedEdit(this, "edUserName", 256);
  edPassword = NewNamedEdit(this, "edPassword", 256, true);
  edConfirmPassword = NewNamedEdit(this, "edConfirmPassword", 256, true);
  form->addRow(QStringLiteral("Realm Domain"), edName);
  form->addRow(QStringLiteral("User Name"), edUserName);
  form->addRow(QStringLiteral("Password"), edPassword);
  form->addRow(QStringLiteral("Confirm Password"), edConfirmPassword);
  v->addLayout(form);
  auto* buttons = new QHBoxLayout;
  btOK = new QPushButton(QStringLiteral("OK"), this);
  btOK->setObjectName(QStringLiteral("btOK"));
  btOK->setDefault(true);
  btCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btCancel->setObjectName(QStringLiteral("btCancel"));
  btHelp = new QPushButton(QStringLiteral("Help"), this);
  btHelp->setObjectName(QStringLiteral("btHelp"));
  buttons->addStretch(1);
  for (QPushButton* b : {btOK, btCancel, btHelp}) buttons->addWidget(b);
  v->addLayout(buttons);
  edName->setText(realm.name);
  edUserName->setText(realm.user_name);
  edPassword->setText(realm.password);
  // Both password fields start with the stored password, so a change of the name or the user name
  // passes Check without typing the password again.
  edConfirmPassword->setText(realm.password);
  connect(btOK, &QPushButton::clicked, this, &TfrmSIPServerEdit::OkClick);
  connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Returns the first problem as text for the user, or an empty string if the input may be stored.
// The comparison comes first: "a b" against "a c" reports the mismatch and not the spaces.
QString TfrmSIPServerEdit::Check() const {
  if (edPassword->text() != edConfirmPassword->text()) return QStringLiteral("Password is not equal to the Confirmed password");
  if (edPassword->text().contains(QLatin1Char(' ')) || edUserName->text().contains(QLatin1Char(' ')))
    return QStringLiteral("Spaces are not allowed in User Name and Password fields.");
  return {};
}

// On an error the dialog stays open with its fields as typed. FRealm is written after Check has
// passed, so no refused value reaches the caller's realm.
void TfrmSIPServerEdit::OkClick() {
  const QString error = Check();
  if (!error.isEmpty()) {
    ShowErrorDlg(error);
    return;
  }
  FRealm.name = edName->text();
  FRealm.user_name = edUserName->text();
  FRealm.password = edPassword->text();
  accept();
}

// ---- the window ----------------------------------------------------------------------------------

QString TfrmSIPServers::CleanEntryName(const QString& text) {
  // Keeps the allowed characters in their order and drops the rest: "My ISP/1" becomes "MyISP1".
  // Both the live filter of the name editor and the final write in SetCellValue use it, so the two
  // agree on what a name may hold.
  QString r;
  r.reserve(text.size());
  for (QChar c : text)
    if (c.unicode() >= 32 && AllowedNameChar(c)) r += c;
  return r;
}

// The order of construction matters. The mediators have to exist before the panels attach them to
// their grids, and the panels, lblConfigured and dpMain before Load, because Load ends in
// ITSPChanged, which writes to all of them.
TfrmSIPServers::TfrmSIPServers(QWidget* parent)
    : QWidget(parent), FConfig(std::make_unique<TITSPConfig>(nullptr)), FProfiles(MakeSIPProfileContainer()) {
  setObjectName(QStringLiteral("frmSIPServers"));
  setWindowFlag(Qt::Window);
  FEntryMediator = std::make_unique<TITSPMediator>(this);
  FServerMediator = std::make_unique<TSIPServersMediator>(this);
  FRealmMediator = std::make_unique<TRealmsMediator>(this);

  auto* v = new QVBoxLayout(this);
  tcMain = new QTabBar(this);
  tcMain->setObjectName(QStringLiteral("tcMain"));
  tcMain->addTab(QStringLiteral("SIP Servers"));
  tcMain->addTab(QStringLiteral("ITSPs"));
  tcMain->addTab(QStringLiteral("Authentication"));
  v->addWidget(tcMain);
  // Two pages serve three tabs. SIP Servers and ITSPs share the entry page and differ in the rows
  // and in the Type column; TabChanged picks the page.
  pages = new QStackedWidget(this);
  v->addWidget(pages, 1);
  auto* entryPage = new QWidget;
  auto* realmPage = new QWidget;
  pages->addWidget(entryPage);
  pages->addWidget(realmPage);
  BuildEntryPanel(entryPage);
  BuildRealmPanel(realmPage);

  auto* bottom = new QHBoxLayout;
  lblConfigured = new QLabel(this);
  lblConfigured->setObjectName(QStringLiteral("lblConfigured"));
  btnSIPProfiles = new QPushButton(QStringLiteral("SIP Profiles"), this);
  btnSIPProfiles->setObjectName(QStringLiteral("btnSIPProfiles"));
  dpMain = new VelmGrid::TDialogPanel(this);
  dpMain->setObjectName(QStringLiteral("dpMain"));
  dpMain->setMinimumWidth(300);
  bottom->addWidget(lblConfigured);
  bottom->addWidget(btnSIPProfiles);
  bottom->addStretch(1);
  bottom->addWidget(dpMain);
  v->addLayout(bottom);
  dpMain->SetOnApply([this](QObject*) { Apply(); });
  dpMain->OnCancel = [this](QObject*) { CancelClick(); };
  dpMain->OnClose = [this](QObject*) { close(); };
  connect(btnSIPProfiles, &QPushButton::clicked, this, &TfrmSIPServers::SIPProfilesClick);
  // Connected after the tabs were added, because adding the first tab to an empty QTabBar already
  // emits currentChanged, and TabChanged needs grids that did not exist at that point.
  connect(tcMain, &QTabBar::currentChanged, this, &TfrmSIPServers::TabChanged);

  // Read before Load, whose refresh enables controls by FCanModify. ApplyRights reads the right
  // again below and after a reset.
  FCanModify = HasEditRight(kRightSIPServers);
  setWindowTitle(GetFormCaption(QStringLiteral("SIP Servers and ITSPs"), FCanModify));
  // Opens at a size that fits the main window's work area; the layout keeps what it needs.
  resize(1000, 560);
  // Closing destroys the window together with its configuration copy, so closeEvent is the last
  // point at which unsaved changes can be kept.
  setAttribute(Qt::WA_DeleteOnClose);
  Load();
  if (pvgRealms->DataRowCount() > 0) pvgRealms->SetDataRow(0);
  ReadFormPlacement(this, false);
  ReadActivePageTab(tcMain);
  ReadActivePageTab(pcHeaders);
  // Called by hand because QTabBar emits nothing when the wanted tab is already the current one,
  // yet the Type column and the row list still have to be set up for it.
  TabChanged(tcMain->currentIndex());
  ApplyRights();
  // Registered at the end, so that a message which triggers a reload finds a fully built window.
  qtvcl::MessageBus::RegisterWindow(this);
}

// The mediators are members and are destroyed before the child grids, which the QWidget base
// deletes later. Detaching them here keeps a grid from calling a mediator that is gone.
TfrmSIPServers::~TfrmSIPServers() {
  pvgITSP->SetMediator(nullptr);
  pvgServers->SetMediator(nullptr);
  pvgRealms->SetMediator(nullptr);
}

namespace {
// The tag is the column's identity: the mediators switch on it and TabChanged finds the Type
// column by it, so its meaning does not depend on the column's place in the grid.
TVedavoGridColumn* AddSipColumn(TVedavoGrid* grid, int tag, const char* caption, int width) {
  auto* c = new TVedavoGridColumn(grid);
  c->SetGrid(grid);
  c->SetTag(tag);
  c->SetHeaderCaption(QLatin1String(caption));
  c->SetWidth(width);
  return c;
}
QAction* SipAction(QWidget* owner, const char* name, const char* text) {
  auto* a = new QAction(QLatin1String(text), owner);
  a->setObjectName(QLatin1String(name));
  return a;
}
}  // namespace

// Builds the page shared by the first two tabs and ties its controls to the current entry. The
// signals are connected at the end, after the combo boxes have their items and the spin boxes
// their ranges, so building the page writes nothing into an entry.
void TfrmSIPServers::BuildEntryPanel(QWidget* page) {
  auto* h = new QHBoxLayout(page);
  h->setContentsMargins(0, 0, 0, 0);
  auto* splitter = new QSplitter(page);
  h->addWidget(splitter);
  auto* left = new QWidget(splitter);
  auto* lv = new QVBoxLayout(left);
  lv->setContentsMargins(0, 0, 0, 0);
  auto* filter = new QHBoxLayout;
  auto* lblFilter = new QLabel(QStringLiteral("Quick &filter:"), left);
  edFilter = new QLineEdit(left);
  edFilter->setObjectName(QStringLiteral("edFilter"));
  edFilter->setClearButtonEnabled(true);
  lblFilter->setBuddy(edFilter);
  // The form watches the keys of this field so that Up and Down lead into the grid; see
  // eventFilter.
  edFilter->installEventFilter(this);
  filter->addWidget(lblFilter);
  filter->addWidget(edFilter, 1);
  lv->addLayout(filter);
  pvgITSP = new TVedavoGrid(left);
  pvgITSP->setObjectName(QStringLiteral("pvgITSP"));
  lv->addWidget(pvgITSP, 1);
  elServers = new VelmGrid::TErrorList(left);
  elServers->setObjectName(QStringLiteral("elServers"));
  elServers->UseErrorLevelGlyphs();
  lv->addWidget(elServers);
  AddSipColumn(pvgITSP, colName, "Name", 140)->SetSortable(true);
  AddSipColumn(pvgITSP, colActive, "Active", 50);
  AddSipColumn(pvgITSP, colType, "Type", 80);
  AddSipColumn(pvgITSP, colTransport, "SIP Transport", 80);
  AddSipColumn(pvgITSP, colCodec, "Codec Profile", 100);
  AddSipColumn(pvgITSP, colVideo, "Max Video Quality", 100);
  AddSipColumn(pvgITSP, colProfile, "SIP Profile", 100);
  AddSipColumn(pvgITSP, colRecord, "Record Calls", 80);
  pvgITSP->SetOptionOn(VelmGrid::pvgEditing, true);
  pvgITSP->SetMediator(FEntryMediator.get());
  // Collects the errors of the current tab's kind. It walks the whole configuration and not FRows,
  // so an entry hidden by the quick filter still reports its errors. The tab index is cast to the
  // kind, which ties tabs 0 and 1 to the values of T_ITSP_SIP_Type.
  elServers->OnGetErrors = [this](QObject*, qtvcl::StringList& lines) {
    lines.Clear();
    // The tab number of Authentication is not an entry kind, so the list is left empty there.
    if (FTab == tabRealms) return;
    const auto kind = CR::T_ITSP_SIP_Type(FTab);
    for (int i = 0; i < FConfig->ITSP()->Count(); ++i) {
      const TITSP* e = FConfig->ITSP()->GetItem(i);
      if (e->itsp_sip_type != kind) continue;
      qtvcl::StringList errors;
      e->GetErrors(errors);
      for (int k = 0; k < errors.Count(); ++k) lines.Add(errors.Strings(k), errors.Objects(k));
    }
  };

  // The editing side scrolls when the window is lower than all its groups.
  auto* editScroll = new QScrollArea(splitter);
  editScroll->setObjectName(QStringLiteral("sbEditITSP"));
  editScroll->setWidgetResizable(true);
  editScroll->setFrameShape(QFrame::NoFrame);
  pnlEditITSP = new QWidget;
  pnlEditITSP->setObjectName(QStringLiteral("pnlEditITSP"));
  // setWidget takes ownership of the panel, which is why it is created without a parent.
  editScroll->setWidget(pnlEditITSP);
  auto* rv = new QVBoxLayout(pnlEditITSP);
  pnlTitle = new QLabel(pnlEditITSP);
  pnlTitle->setObjectName(QStringLiteral("pnlTitle"));
  QFont bold = pnlTitle->font();
  bold.setBold(true);
  pnlTitle->setFont(bold);
  rv->addWidget(pnlTitle);

  auto* gbServers = new QGroupBox(QStringLiteral("Servers List"), pnlEditITSP);
  auto* sg = new QGridLayout(gbServers);
  rbServers = new QRadioButton(QStringLiteral("&Use the following servers"), gbServers);
  rbServers->setObjectName(QStringLiteral("rbServers"));
  rbService = new QRadioButton(QStringLiteral("&Request using DNS_SRV from"), gbServers);
  rbService->setObjectName(QStringLiteral("rbService"));
  edService = new QLineEdit(gbServers);
  edService->setObjectName(QStringLiteral("edService"));
  edService->setMaxLength(256);
  pvgServers = new TVedavoGrid(gbServers);
  pvgServers->setObjectName(QStringLiteral("pvgServers"));
  AddSipColumn(pvgServers, 0, "Address", 200);
  AddSipColumn(pvgServers, 1, "Port", 60);
  pvgServers->SetOptionOn(VelmGrid::pvgEditing, true);
  pvgServers->SetMediator(FServerMediator.get());
  btnUp = new QPushButton(QStringLiteral("U&p"), gbServers);
  btnUp->setObjectName(QStringLiteral("btnUp"));
  btnDown = new QPushButton(QStringLiteral("&Down"), gbServers);
  btnDown->setObjectName(QStringLiteral("btnDown"));
  sg->addWidget(rbService, 0, 0);
  sg->addWidget(edService, 0, 1, 1, 2);
  sg->addWidget(rbServers, 1, 0, 1, 3);
  sg->addWidget(pvgServers, 2, 0, 2, 2);
  sg->addWidget(btnUp, 2, 2);
  sg->addWidget(btnDown, 3, 2);
  rv->addWidget(gbServers, 1);

  auto* gbReg = new QGroupBox(QStringLiteral("Registration"), pnlEditITSP);
  auto* rg = new QGridLayout(gbReg);
  cbRegister = new QCheckBox(QStringLiteral("Register"), gbReg);
  cbRegister->setObjectName(QStringLiteral("cbRegister"));
  edUsername = new QLineEdit(gbReg);
  edUsername->setObjectName(QStringLiteral("edUsername"));
  edUsername->setMaxLength(256);
  velmseTimeout = new QSpinBox(gbReg);
  velmseTimeout->setObjectName(QStringLiteral("velmseTimeout"));
  velmseTimeout->setRange(1, 1000000);
  edAuthName = new QLineEdit(gbReg);
  edAuthName->setObjectName(QStringLiteral("edAuthName"));
  edAuthName->setMaxLength(256);
  edPassword = new QLineEdit(gbReg);
  edPassword->setObjectName(QStringLiteral("edPassword"));
  edPassword->setMaxLength(64);
  edPassword->setEchoMode(QLineEdit::Password);
  cbAuthType = new QComboBox(gbReg);
  cbAuthType->setObjectName(QStringLiteral("cbAuthType"));
  // The item data holds the enum number. It is cast back on a pick and looked up with findData in
  // ShowEntry, so the order of the items is free but their numbers are not. The same holds for
  // cbNAT and cbMediaType.
  cbAuthType->addItem(QStringLiteral("Digest"), 0);
  cbAuthType->addItem(QStringLiteral("NTLM"), 1);
  lblDomain = new QLabel(QStringLiteral("Domain:"), gbReg);
  edDomain = new QLineEdit(gbReg);
  edDomain->setObjectName(QStringLiteral("edDomain"));
  edDomain->setMaxLength(256);
  cbNAT = new QComboBox(gbReg);
  cbNAT->setObjectName(QStringLiteral("cbNAT"));
  cbNAT->addItem(QStringLiteral("Off"), 0);
  cbNAT->addItem(QStringLiteral("On"), 1);
  cbNAT->addItem(QStringLiteral("Auto"), 2);
  seNATInterval = new QSpinBox(gbReg);
  seNATInterval->setObjectName(QStringLiteral("seNATInterval"));
  seNATInterval->setRange(10, 86400);
  seNATInterval->setValue(30);
  auto label = [gbReg](const char* name, const char* text) {
    auto* l = new QLabel(QLatin1String(text), gbReg);
    l->setObjectName(QLatin1String(name));
    return l;
  };
  lblUsername = label("lblUsername", "User Name:");
  lblTimeout = label("lblTimeout", "Timeout:");
  lblAuthName = label("lblAuthName", "Auth Name:");
  lblPassword = label("lblPassword", "Password:");
  lblAuthType = label("lblAuthType", "Auth Type:");
  lblNAT = label("lblNAT", "Symmetric NAT Traversal:");
  lblNATEvery = label("lblNATEvery", "Send OPTIONs every");
  lblNATSec = label("lblNATSec", "sec.");
  rg->addWidget(cbRegister, 0, 0);
  rg->addWidget(lblUsername, 1, 0);
  rg->addWidget(edUsername, 1, 1);
  rg->addWidget(lblTimeout, 1, 2);
  rg->addWidget(velmseTimeout, 1, 3);
  rg->addWidget(lblAuthName, 2, 0);
  rg->addWidget(edAuthName, 2, 1);
  rg->addWidget(lblPassword, 2, 2);
  rg->addWidget(edPassword, 2, 3);
  rg->addWidget(lblAuthType, 3, 0);
  rg->addWidget(cbAuthType, 3, 1);
  rg->addWidget(lblDomain, 3, 2);
  rg->addWidget(edDomain, 3, 3);
  rg->addWidget(lblNAT, 4, 0);
  rg->addWidget(cbNAT, 4, 1);
  auto* nat = new QHBoxLayout;
  nat->addWidget(lblNATEvery);
  nat->addWidget(seNATInterval);
  nat->addWidget(lblNATSec);
  rg->addLayout(nat, 4, 2, 1, 2);
  rv->addWidget(gbReg);

  auto* gbHeaders = new QGroupBox(QStringLiteral("SIP Headers"), pnlEditITSP);
  auto* hv = new QVBoxLayout(gbHeaders);
  pcHeaders = new QTabWidget(gbHeaders);
  pcHeaders->setObjectName(QStringLiteral("pcHeaders"));
  hv->addWidget(pcHeaders);
  // Radio buttons exclude each other among the children of one parent. Each header tab therefore
  // needs its own parent widget; with a shared one, a choice for "From" would clear the choice for
  // "To".
  auto radio = [](QWidget* p, const char* name, const char* text) {
    auto* r = new QRadioButton(QLatin1String(text), p);
    r->setObjectName(QLatin1String(name));
    return r;
  };
  auto custom = [](QWidget* p, const char* name) {
    auto* e = new QLineEdit(p);
    e->setObjectName(QLatin1String(name));
    e->setMaxLength(256);
    return e;
  };
  auto* from = new QWidget;
  auto* fl = new QGridLayout(from);
  rbFromVelm = radio(from, "rbFromVelm", "Use address of the &Velm");
  rbFromServer = radio(from, "rbFromServer", "Use address of the &Server");
  rbFromCustom = radio(from, "rbFromCustom", "Use the following &Address");
  rbFromVelmDomain = radio(from, "rbFromVelmDomain", "Change to &Velm domain if device belongs to user");
  edFromCustom = custom(from, "edFromCustom");
  fl->addWidget(rbFromVelm, 0, 0, 1, 2);
  fl->addWidget(rbFromServer, 1, 0, 1, 2);
  fl->addWidget(rbFromCustom, 2, 0);
  fl->addWidget(edFromCustom, 2, 1);
  fl->addWidget(rbFromVelmDomain, 3, 0, 1, 2);
  pcHeaders->addTab(from, QStringLiteral("\"&From\" domain"));
  auto* to = new QWidget;
  auto* tl = new QGridLayout(to);
  rbToServer = radio(to, "rbToServer", "Use the do&main name for the appropriate server in the Servers List ");
  rbToIP = radio(to, "rbToIP", "Use resolved IP addre&ss for the appropriate server in the Servers List");
  rbToCustom = radio(to, "rbToCustom", "Use custom domain n&ame");
  edToCustom = custom(to, "edToCustom");
  tl->addWidget(rbToServer, 0, 0, 1, 2);
  tl->addWidget(rbToIP, 1, 0, 1, 2);
  tl->addWidget(rbToCustom, 2, 0);
  tl->addWidget(edToCustom, 2, 1);
  pcHeaders->addTab(to, QStringLiteral("\"&To\" domain"));
  auto* uri = new QWidget;
  auto* ul = new QGridLayout(uri);
  rbUriIP = radio(uri, "rbUriIP", "IP Address");
  rbUriFQDN = radio(uri, "rbUriFQDN", "FQDN");
  rbUriCustom = radio(uri, "rbUriCustom", "Use custom domain name");
  edUriCustom = custom(uri, "edUriCustom");
  ul->addWidget(rbUriIP, 0, 0, 1, 2);
  ul->addWidget(rbUriFQDN, 1, 0, 1, 2);
  ul->addWidget(rbUriCustom, 2, 0);
  ul->addWidget(edUriCustom, 2, 1);
  pcHeaders->addTab(uri, QStringLiteral("Request-URI"));
  auto* cid = new QWidget;
  auto* cl = new QGridLayout(cid);
  cbCallerIdSource = new QComboBox(cid);
  cbCallerIdSource->setObjectName(QStringLiteral("cbCallerIdSource"));
  edCallerIdCustom = custom(cid, "edCallerIdCustom");
  cbOptHeader = new QCheckBox(QStringLiteral("Include optional identity header"), cid);
  cbOptHeader->setObjectName(QStringLiteral("cbOptHeader"));
  pnlOptHeader = new QWidget(cid);
  auto* ol = new QHBoxLayout(pnlOptHeader);
  ol->setContentsMargins(0, 0, 0, 0);
  cbOptHeaderType = new QComboBox(pnlOptHeader);
  cbOptHeaderType->setObjectName(QStringLiteral("cbOptHeaderType"));
  // There is no item for cohNone: an entry without the optional header is shown by the unticked
  // cbOptHeader instead.
  cbOptHeaderType->addItem(QStringLiteral("P-Asserted-Identity"), 1);
  cbOptHeaderType->addItem(QStringLiteral("Remote Party ID"), 2);
  cbOptHeaderSource = new QComboBox(pnlOptHeader);
  cbOptHeaderSource->setObjectName(QStringLiteral("cbOptHeaderSource"));
  edOptHeaderCustom = custom(pnlOptHeader, "edOptHeaderCustom");
  // The data equals the position, so ShowEntry may select by index in the one combo box and by
  // data in the other.
  for (int i = 0; i < NameSourceTexts().size(); ++i) {
    cbCallerIdSource->addItem(NameSourceTexts().at(i), i);
    cbOptHeaderSource->addItem(NameSourceTexts().at(i), i);
  }
  ol->addWidget(cbOptHeaderType);
  ol->addWidget(cbOptHeaderSource);
  ol->addWidget(edOptHeaderCustom);
  cl->addWidget(new QLabel(QStringLiteral("FROM Header"), cid), 0, 0);
  cl->addWidget(cbCallerIdSource, 1, 0);
  cl->addWidget(edCallerIdCustom, 1, 1);
  cl->addWidget(cbOptHeader, 2, 0, 1, 2);
  cl->addWidget(pnlOptHeader, 3, 0, 1, 2);
  pcHeaders->addTab(cid, QStringLiteral("Caller ID"));
  auto* misc = new QWidget;
  auto* ml = new QGridLayout(misc);
  cbIgnoreDomain = new QCheckBox(QStringLiteral("Ignore Domain received in From/To SIP headers"), misc);
  cbIgnoreDomain->setObjectName(QStringLiteral("cbIgnoreDomain"));
  cbMediaType = new QComboBox(misc);
  cbMediaType->setObjectName(QStringLiteral("cbMediaType"));
  cbMediaType->addItem(QStringLiteral("415"), 0);
  cbMediaType->addItem(QStringLiteral("488"), 1);
  ml->addWidget(cbIgnoreDomain, 0, 0, 1, 2);
  ml->addWidget(new QLabel(QStringLiteral("Unsupported media type response code"), misc), 1, 0);
  ml->addWidget(cbMediaType, 1, 1);
  pcHeaders->addTab(misc, QStringLiteral("Misc"));
  rv->addWidget(gbHeaders);
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 1);
  splitter->setSizes({470, 610});

  aAdd = SipAction(this, "aAdd", "&Add");
  aDelete = SipAction(this, "aDelete", "&Delete");
  aClone = SipAction(this, "aClone", "&Clone");
  // With this policy the actions added to the grid form its context menu, so UpdateCommands
  // controls the menu just by enabling and disabling them.
  pvgITSP->setContextMenuPolicy(Qt::ActionsContextMenu);
  pvgITSP->addActions({aAdd, aDelete, aClone});
  aAddSIPServer = SipAction(this, "aAddSIPServer", "&Add");
  aDelServer = SipAction(this, "aDelServer", "&Del");
  aServerUp = SipAction(this, "aServerUp", "&Up");
  aServerDown = SipAction(this, "aServerDown", "&Down");
  auto* sep = new QAction(this);
  sep->setSeparator(true);
  pvgServers->setContextMenuPolicy(Qt::ActionsContextMenu);
  pvgServers->addActions({aAddSIPServer, aDelServer, sep, aServerUp, aServerDown});
  connect(aAdd, &QAction::triggered, this, &TfrmSIPServers::AddEntry);
  connect(aDelete, &QAction::triggered, this, &TfrmSIPServers::DeleteEntry);
  connect(aClone, &QAction::triggered, this, &TfrmSIPServers::CloneEntry);
  connect(aAddSIPServer, &QAction::triggered, this, &TfrmSIPServers::AddServer);
  connect(aDelServer, &QAction::triggered, this, &TfrmSIPServers::DeleteServer);
  connect(aServerUp, &QAction::triggered, this, [this] { MoveServer(-1); });
  connect(aServerDown, &QAction::triggered, this, [this] { MoveServer(1); });
  connect(btnUp, &QPushButton::clicked, aServerUp, &QAction::trigger);
  connect(btnDown, &QPushButton::clicked, aServerDown, &QAction::trigger);
  connect(edFilter, &QLineEdit::textChanged, this, &TfrmSIPServers::FilterChanged);
  // Moving to another entry refills the details and the server grid. A move within the server
  // grid, wired below, affects only the commands.
  pvgITSP->OnCurrentCellChanged = [this](TVedavoGrid*) {
    ShowEntry();
  };
  pvgServers->OnCurrentCellChanged = [this](TVedavoGrid*) { UpdateCommands(); };

  // Detail edits write straight into the current entry.
  auto write = [this](auto&& apply) {
    return [this, apply](auto&&...) {
      TITSP* e = CurrentEntry();
      if (Silent() || !e) return;
      apply(*e);
      ITSPChanged();
    };
  };
  // One connection is enough for the pair: the two buttons exclude each other, so rbServers
  // toggles whichever of them is picked.
  connect(rbServers, &QRadioButton::toggled, this, write([this](TITSP& e) {
            e.list_kind = rbServers->isChecked() ? CR::TSIPServersListKind::slkServers : CR::TSIPServersListKind::slkService;
          }));
  connect(edService, &QLineEdit::textChanged, this, write([this](TITSP& e) { e.service_addr = edService->text(); }));
  connect(cbRegister, &QCheckBox::toggled, this, write([this](TITSP& e) { e.registration->enable = cbRegister->isChecked(); }));
  connect(edUsername, &QLineEdit::textChanged, this, write([this](TITSP& e) { e.registration->user_name = edUsername->text(); }));
  connect(edAuthName, &QLineEdit::textChanged, this, write([this](TITSP& e) { e.registration->auth_name = edAuthName->text(); }));
  connect(edPassword, &QLineEdit::textChanged, this, write([this](TITSP& e) { e.registration->password = edPassword->text(); }));
  connect(edDomain, &QLineEdit::textChanged, this, write([this](TITSP& e) { e.registration->domain = edDomain->text(); }));
  connect(velmseTimeout, &QSpinBox::valueChanged, this, write([this](TITSP& e) { e.registration->timeout = velmseTimeout->value(); }));
  connect(cbNAT, &QComboBox::currentIndexChanged, this,
          write([this](TITSP& e) { e.registration->NATTraversal = CR::NATT_value(std::max(0, cbNAT->currentData().toInt())); }));
  // Without a selected item currentData is an invalid variant and toInt gives 0. The max also
  // keeps a negative number from being cast to the enum.
  connect(cbAuthType, &QComboBox::currentIndexChanged, this, write([this](TITSP& e) {
            e.registration->auth_scheme = CR::TAuthenticationScheme(std::max(0, cbAuthType->currentData().toInt()));
          }));
  connect(seNATInterval, &QSpinBox::valueChanged, this,
          write([this](TITSP& e) { e.registration->NATTraversal_timeout = seNATInterval->value(); }));
  // A change of choice toggles two buttons, the one going off and the one going on. Only the
  // checked one writes its value, so the order in which the two signals arrive does not matter.
  for (const auto& choice : {std::pair{rbFromVelm, CR::TFromHeaderSourceType::FROM_HEADER_VELM},
                               std::pair{rbFromServer, CR::TFromHeaderSourceType::FROM_HEADER_SERVER},
                               std::pair{rbFromCustom, CR::TFromHeaderSourceType::FROM_HEADER_CUSTOM},
                               std::pair{rbFromVelmDomain, CR::TFromHeaderSourceType::FROM_HEADER_RECEIVED}}) {
    // choice is a reference into the loop, so the slot captures copies of the button and the
    // value.
    QRadioButton* button = choice.first;
    const auto value = choice.second;
    connect(button, &QRadioButton::toggled, this, write([button, value](TITSP& e) {
              if (button->isChecked()) e.from_source->_type = value;
            }));
  }
  connect(edFromCustom, &QLineEdit::textChanged, this, write([this](TITSP& e) { e.from_source->custom = edFromCustom->text(); }));
  for (const auto& choice : {std::pair{rbToServer, CR::TDomainInToSourceType::DOMAIN_TO_USE_SERVER},
                               std::pair{rbToIP, CR::TDomainInToSourceType::DOMAIN_TO_USE_IP},
                               std::pair{rbToCustom, CR::TDomainInToSourceType::DOMAIN_TO_USE_DOMAIN}}) {
    QRadioButton* button = choice.first;
    const auto value = choice.second;
    connect(button, &QRadioButton::toggled, this, write([button, value](TITSP& e) {
              if (button->isChecked()) e.domain_in_to_source->_type = value;
            }));
  }
  connect(edToCustom, &QLineEdit::textChanged, this,
          write([this](TITSP& e) { e.domain_in_to_source->domain_name = edToCustom->text(); }));
  for (const auto& choice : {std::pair{rbUriIP, CR::TDomainInRequestURI::DOMAIN_IN_IP},
                               std::pair{rbUriFQDN, CR::TDomainInRequestURI::DOMAIN_IN_FQDN},
                               std::pair{rbUriCustom, CR::TDomainInRequestURI::DOMAIN_IN_CUSTOM}}) {
    QRadioButton* button = choice.first;
    const auto value = choice.second;
    connect(button, &QRadioButton::toggled, this, write([button, value](TITSP& e) {
              if (button->isChecked()) e.domain_in_request_uri = value;
            }));
  }
  connect(edUriCustom, &QLineEdit::textChanged, this,
          write([this](TITSP& e) { e.domain_in_request_uri_custom = edUriCustom->text(); }));
  connect(cbCallerIdSource, &QComboBox::currentIndexChanged, this, write([this](TITSP& e) {
            e.from_name->_type = CR::TFromNameSourceType(std::max(0, cbCallerIdSource->currentData().toInt()));
            // Leaving the custom source discards the custom text, both in the field and in the
            // entry: a user who returns to "Custom" starts with an empty field.
            if (e.from_name->_type != CR::TFromNameSourceType::FROM_NAME_CUSTOM) {
              // clear() would emit textChanged and run that field's slot, with an ITSPChanged of
              // its own, in the middle of this one. With FSilent raised the slot does nothing, so
              // the entry's text is cleared by hand below.
              ++FSilent;
              edCallerIdCustom->clear();
              --FSilent;
              e.from_name->custom.clear();
            }
          }));
  connect(edCallerIdCustom, &QLineEdit::textChanged, this, write([this](TITSP& e) { e.from_name->custom = edCallerIdCustom->text(); }));
  connect(cbOptHeader, &QCheckBox::toggled, this, write([this](TITSP& e) {
            // Unticking stores cohNone but leaves the header's source and custom text in the
            // entry, so ticking the box again brings them back.
            if (!cbOptHeader->isChecked()) {
              e.cid_opt_header->_type = CR::TCIdOptionalHeaderType::cohNone;
              return;
            }
            // The type combo box is blank when the entry's type has no item. The first item is
            // then selected silently, so that there is a number to store below.
            if (cbOptHeaderType->currentIndex() < 0) {
              ++FSilent;
              cbOptHeaderType->setCurrentIndex(0);
              --FSilent;
            }
            e.cid_opt_header->_type = CR::TCIdOptionalHeaderType(cbOptHeaderType->currentData().toInt());
          }));
  connect(cbOptHeaderType, &QComboBox::currentIndexChanged, this, write([this](TITSP& e) {
            // A pick counts only while the box is ticked; otherwise choosing a type would switch
            // on a header that the user has turned off.
            if (cbOptHeader->isChecked() && cbOptHeaderType->currentIndex() >= 0)
              e.cid_opt_header->_type = CR::TCIdOptionalHeaderType(cbOptHeaderType->currentData().toInt());
          }));
  connect(cbOptHeaderSource, &QComboBox::currentIndexChanged, this, write([this](TITSP& e) {
            e.cid_opt_header->source->_type = CR::TFromNameSourceType(std::max(0, cbOptHeaderSource->currentData().toInt()));
            // Same rule as for cbCallerIdSource: any source other than the custom one empties the
            // custom text in the field and in the entry.
            if (e.cid_opt_header->source->_type != CR::TFromNameSourceType::FROM_NAME_CUSTOM) {
              ++FSilent;
              edOptHeaderCustom->clear();
              --FSilent;
              e.cid_opt_header->source->custom.clear();
            }
          }));
  connect(edOptHeaderCustom, &QLineEdit::textChanged, this,
          write([this](TITSP& e) { e.cid_opt_header->source->custom = edOptHeaderCustom->text(); }));
  connect(cbIgnoreDomain, &QCheckBox::toggled, this, write([this](TITSP& e) { e.ignore_from_to_domain = cbIgnoreDomain->isChecked(); }));
  connect(cbMediaType, &QComboBox::currentIndexChanged, this, write([this](TITSP& e) {
            e.unsupported_media_type = CR::TUnsupportedMediaTypeCode(std::max(0, cbMediaType->currentData().toInt()));
          }));
}

// Builds the Authentication page. pvgEditing is not switched on and whole rows are selected, since
// realms are changed through a dialog.
void TfrmSIPServers::BuildRealmPanel(QWidget* page) {
  auto* v = new QVBoxLayout(page);
  v->setContentsMargins(0, 0, 0, 0);
  pvgRealms = new TVedavoGrid(page);
  pvgRealms->setObjectName(QStringLiteral("pvgRealms"));
  AddSipColumn(pvgRealms, 0, "Realm", 260)->SetSortable(true);
  AddSipColumn(pvgRealms, 1, "User Name", 200);
  AddSipColumn(pvgRealms, 2, "Password", 120);
  pvgRealms->SetSelectionType(VelmGrid::TSelectionType::stOneRow);
  pvgRealms->SetMediator(FRealmMediator.get());
  v->addWidget(pvgRealms, 1);
  aRealmAdd = SipAction(this, "aRealmAdd", "&Add");
  aRealmEdit = SipAction(this, "aRealmEdit", "&Edit");
  aRealmDelete = SipAction(this, "aRealmDelete", "&Delete");
  pvgRealms->setContextMenuPolicy(Qt::ActionsContextMenu);
  pvgRealms->addActions({aRealmAdd, aRealmEdit, aRealmDelete});
  connect(aRealmAdd, &QAction::triggered, this, &TfrmSIPServers::AddRealm);
  connect(aRealmEdit, &QAction::triggered, this, &TfrmSIPServers::EditRealm);
  connect(aRealmDelete, &QAction::triggered, this, &TfrmSIPServers::DeleteRealm);
  // A double click calls EditRealm directly and not through the action, so the action's enabled
  // state does not apply here. EditRealm tests the rights and the current realm itself.
  pvgRealms->OnDblClickDataCell = [this](TVedavoGrid*, int, TRowData, int, int) { EditRealm(); };
  pvgRealms->OnCurrentCellChanged = [this](TVedavoGrid*) { UpdateCommands(); };
}

// On the first two tabs the tab index is also the entry kind. -1 stands for Authentication and
// makes RefreshRows leave the list empty.
int TfrmSIPServers::Kind() const { return FTab == tabRealms ? -1 : FTab; }

TITSP* TfrmSIPServers::CurrentEntry() const {
  // Rows may be sorted by name: the current row's own entry.
  return static_cast<TITSP*>(pvgITSP->CurrentRowData());
}

// Servers are found by row number, unlike entries and realms. That works because no column of
// pvgServers is made sortable, so the row equals the index in e->servers; sorting that grid would
// break it. The range test covers a grid whose row has not yet followed a change of entry.
TSIPServer* TfrmSIPServers::CurrentServer() const {
  const TITSP* e = CurrentEntry();
  const int row = pvgServers->DataRow();
  return e && row >= 0 && row < e->servers->Count() ? e->servers->GetItem(row) : nullptr;
}

TSIPRealm* TfrmSIPServers::CurrentRealm() const {
  return static_cast<TSIPRealm*>(pvgRealms->CurrentRowData());
}

// Compares contents instead of keeping a flag, so an edit that is undone by hand counts as no
// change. If nothing is stored yet, a single entry is enough to count as one. The profiles live in
// a container of their own and are compared separately.
bool TfrmSIPServers::Modified() const {
  const TITSPConfig* stored = CR::GlobalITSP();
  return (stored ? !FConfig->Equals(*stored) : FConfig->ITSP()->Count() > 0) || !FProfiles->Equals();
}

// Rebuilds the list behind the entry grid from tab and filter; the filter matches anywhere in the
// name without regard to case, so "tel" keeps "MyTel" and "TELCO". FRows has to be complete before
// UpdateRowCount, because the mediator answers from it. After a reload this must run before the
// old row pointers are used again.
void TfrmSIPServers::RefreshRows() {
  FRows.clear();
  const int kind = Kind();
  const QString filter = edFilter->text();
  if (kind >= 0)
    for (int i = 0; i < FConfig->ITSP()->Count(); ++i) {
      TITSP* e = FConfig->ITSP()->GetItem(i);
      if (int(e->itsp_sip_type) == kind && (filter.isEmpty() || e->name.contains(filter, Qt::CaseInsensitive)))
        FRows.push_back(e);
    }
  pvgITSP->UpdateRowCount();
  pvgServers->UpdateRowCount();
  pvgRealms->UpdateRowCount();
}

// FRows is searched first because the filter may hide the entry: a new entry whose name does not
// contain the filter text is not selected. FindDataRow translates to a grid row, which differs
// from the position in FRows once the grid is sorted.
void TfrmSIPServers::SelectEntry(TITSP* entry) {
  const auto it = std::find(FRows.begin(), FRows.end(), entry);
  if (it != FRows.end()) pvgITSP->SetDataRow(pvgITSP->FindDataRow(*it));
  ShowEntry();
}

// Puts the stored configuration over the copy, which drops unsaved edits and the list of
// deletions. Pointers to entries, servers and realms taken earlier must not be used afterwards.
// The rows are rebuilt before the bookmarks, which are looked up in them, and ShowEntry comes last
// to show whatever ended up selected.
void TfrmSIPServers::Load() {
  FDeleted.clear();
  if (const TITSPConfig* stored = CR::GlobalITSP()) FConfig->Assign(*stored);
  FProfiles->LoadDefaults();
  FProfiles->Rebuild();
  RefreshRows();
  RestoreBookmarks();
  ShowEntry();
}

// Notes names and an address instead of pointers or row numbers, because Load replaces the objects
// and the order may change. Apply calls this just before it saves.
void TfrmSIPServers::SaveBookmarks() {
  const TITSP* e = CurrentEntry();
  const TSIPServer* s = CurrentServer();
  const TSIPRealm* r = CurrentRealm();
  FBookEntry = e ? e->name : QString();
  FBookServer = s ? s->address : QString();
  FBookRealm = r ? r->name : QString();
  FBookmarksSaved = true;
}

// Selects again what SaveBookmarks noted, and does nothing unless its flag is set. Entries are
// searched in FRows, so one that the tab or the filter hides is not selected.
void TfrmSIPServers::RestoreBookmarks() {
  if (!FBookmarksSaved) return;
  for (std::size_t i = 0; i < FRows.size(); ++i)
    if (FRows[i]->name.compare(FBookEntry, Qt::CaseInsensitive) == 0) {
      pvgITSP->SetDataRow(pvgITSP->FindDataRow(FRows[i]));
      // The server grid has to take over the row count of the entry just selected before one of
      // its rows can be made current. Servers are matched by address alone: of two with the same
      // address and different ports, the first is selected.
      pvgServers->UpdateRowCount();
      if (const TITSP* e = FRows[i])
        for (int s = 0; s < e->servers->Count(); ++s)
          if (e->servers->GetItem(s)->address == FBookServer) {
            pvgServers->SetDataRow(s);
            break;
          }
      break;
    }
  for (int i = 0; i < FConfig->realms->Count(); ++i)
    if (FConfig->realms->GetItem(i)->name == FBookRealm) {
      pvgRealms->SetDataRow(pvgRealms->FindDataRow(FConfig->realms->GetItem(i)));
      break;
    }
}

// Copies the current entry into the detail controls, with FSilent raised so that the write slots
// ignore the signals this causes. Without an entry the controls keep their old contents and
// ITSPChanged disables the panel. FSilent is a counter, so raised stretches may nest as long as
// each one is lowered again.
void TfrmSIPServers::ShowEntry() {
  TITSP* e = CurrentEntry();
  ++FSilent;
  if (e) {
    (e->list_kind == CR::TSIPServersListKind::slkService ? rbService : rbServers)->setChecked(true);
    edService->setText(e->service_addr);
    cbRegister->setChecked(e->registration->enable);
    edUsername->setText(e->registration->user_name);
    edAuthName->setText(e->registration->auth_name);
    edPassword->setText(e->registration->password);
    velmseTimeout->setValue(e->registration->timeout);
    cbNAT->setCurrentIndex(cbNAT->findData(int(e->registration->NATTraversal)));
    cbAuthType->setCurrentIndex(cbAuthType->findData(int(e->registration->auth_scheme)));
    seNATInterval->setValue(e->registration->NATTraversal_timeout);
    edDomain->setText(e->registration->domain);
    switch (e->from_source->_type) {
      case CR::TFromHeaderSourceType::FROM_HEADER_VELM: rbFromVelm->setChecked(true); break;
      case CR::TFromHeaderSourceType::FROM_HEADER_SERVER: rbFromServer->setChecked(true); break;
      case CR::TFromHeaderSourceType::FROM_HEADER_CUSTOM: rbFromCustom->setChecked(true); break;
      case CR::TFromHeaderSourceType::FROM_HEADER_RECEIVED: rbFromVelmDomain->setChecked(true); break;
      default: break;
    }
    edFromCustom->setText(e->from_source->custom);
    switch (e->domain_in_to_source->_type) {
      case CR::TDomainInToSourceType::DOMAIN_TO_USE_SERVER: rbToServer->setChecked(true); break;
      case CR::TDomainInToSourceType::DOMAIN_TO_USE_IP: rbToIP->setChecked(true); break;
      case CR::TDomainInToSourceType::DOMAIN_TO_USE_DOMAIN: rbToCustom->setChecked(true); break;
      default: break;
    }
    edToCustom->setText(e->domain_in_to_source->domain_name);
    // The combo box has items 0 to 2 only. A higher value is replaced in the entry itself, not
    // just on screen, so that the index below is a valid one.
    if (int(e->from_name->_type) > 2) e->from_name->_type = CR::TFromNameSourceType::FROM_NAME_REGISTER;
    cbCallerIdSource->setCurrentIndex(int(e->from_name->_type));
    edCallerIdCustom->setText(e->from_name->custom);
    cbOptHeader->setChecked(e->cid_opt_header->_type != CR::TCIdOptionalHeaderType::cohNone);
    // findData gives -1 for a type without an item, which leaves the combo box blank. The slot of
    // cbOptHeader deals with that case when the box is ticked.
    cbOptHeaderType->setCurrentIndex(cbOptHeaderType->findData(int(e->cid_opt_header->_type)));
    cbOptHeaderSource->setCurrentIndex(cbOptHeaderSource->findData(int(e->cid_opt_header->source->_type)));
    edOptHeaderCustom->setText(e->cid_opt_header->source->custom);
    cbMediaType->setCurrentIndex(cbMediaType->findData(int(e->unsupported_media_type)));
    switch (e->domain_in_request_uri) {
      case CR::TDomainInRequestURI::DOMAIN_IN_IP: rbUriIP->setChecked(true); break;
      case CR::TDomainInRequestURI::DOMAIN_IN_FQDN: rbUriFQDN->setChecked(true); break;
      case CR::TDomainInRequestURI::DOMAIN_IN_CUSTOM: rbUriCustom->setChecked(true); break;
      default: break;
    }
    edUriCustom->setText(e->domain_in_request_uri_custom);
    cbIgnoreDomain->setChecked(e->ignore_from_to_domain);
  }
  --FSilent;
  // The server grid now belongs to another entry, so its row count is renewed before ITSPChanged
  // repaints it and UpdateCommands asks for the current server.
  pvgServers->UpdateRowCount();
  ITSPChanged();
  UpdateCommands();
}

// Shared last step of edits and selection changes: sets what is enabled, then renews the Apply
// state, the errors and the grids. It works from the fields of the entry, so a new value has to be
// stored before this is called.
void TfrmSIPServers::ITSPChanged(bool fromMediator) {
  TITSP* e = CurrentEntry();
  pnlTitle->setText(e ? e->name : QString());
  // Without an entry or the right to modify, the whole panel is disabled. Its children are
  // disabled along with it, so the single controls need no attention then.
  const bool on = e && FCanModify;
  pnlEditITSP->setEnabled(on);
  if (on) {
    const bool proxy = e->itsp_type == CR::TITSPType::TSIP_SIP_PROXY;
    const bool service = e->list_kind == CR::TSIPServersListKind::slkService;
    const bool reg = e->registration->enable;
    rbService->setEnabled(!proxy);
    edService->setEnabled(service);
    pvgServers->setEnabled(!service);
    for (QWidget* w : std::initializer_list<QWidget*>{edUsername, lblUsername, velmseTimeout, lblTimeout, edAuthName, lblAuthName,
                                                      edPassword, lblPassword, cbNAT, lblNAT, cbAuthType, lblAuthType})
      w->setEnabled(reg);
    // Has to follow the loop above, which has just set cbNAT from the registration flag. The
    // interval is thus open only if registration is on and NATTraversal differs from NATT_no.
    const bool options = cbNAT->isEnabled() && e->registration->NATTraversal != CR::NATT_value::NATT_no;
    for (QWidget* w : std::initializer_list<QWidget*>{seNATInterval, lblNATEvery, lblNATSec}) w->setEnabled(options);
    const bool ntlm = e->registration->auth_scheme == CR::TAuthenticationScheme::authNTLM;
    edDomain->setEnabled(reg);
    lblDomain->setEnabled(reg);
    // The scheme decides whether the domain is shown at all, and registration whether it can be
    // edited, so an NTLM entry without registration shows it greyed out.
    edDomain->setVisible(ntlm);
    lblDomain->setVisible(ntlm);
    // Covers the first four header pages for a proxy: From, To, Request-URI and Caller ID. The
    // fifth, Misc, stays usable. The numbers follow the order of the addTab calls in
    // BuildEntryPanel, so a page inserted there has to be considered here.
    for (int i = 0; i < 4; ++i) pcHeaders->widget(i)->setEnabled(!proxy);
    edFromCustom->setEnabled(e->from_source->_type == CR::TFromHeaderSourceType::FROM_HEADER_CUSTOM);
    edToCustom->setEnabled(e->domain_in_to_source->_type == CR::TDomainInToSourceType::DOMAIN_TO_USE_DOMAIN);
    edUriCustom->setEnabled(e->domain_in_request_uri == CR::TDomainInRequestURI::DOMAIN_IN_CUSTOM);
    edCallerIdCustom->setEnabled(e->from_name->_type == CR::TFromNameSourceType::FROM_NAME_CUSTOM);
    const bool opt = e->cid_opt_header->_type != CR::TCIdOptionalHeaderType::cohNone;
    pnlOptHeader->setEnabled(opt);
    edOptHeaderCustom->setEnabled(opt && e->cid_opt_header->source->_type == CR::TFromNameSourceType::FROM_NAME_CUSTOM);
  }
  // A change from outside the grids may leave an open editor on a row that now shows something
  // else. During a grid edit this is skipped, as it would close the very editor that is delivering
  // the value.
  if (!fromMediator) {
    VelmGrid::CloseAllVedavoGridEditors(this);
  }
  dpMain->SetDataChanged(Modified());
  UpdateErrors();
  pvgITSP->viewport()->update();
  pvgServers->viewport()->update();
  // Counts the rows left by tab and filter, not the whole configuration, so it reads 0 on the
  // Authentication tab.
  lblConfigured->setText(QStringLiteral("Configured servers: %1").arg(FRows.size()));
}

// CheckErrors comes first, because the error list, the conflict flag and the tab glyphs all read
// its result.
void TfrmSIPServers::UpdateErrors() {
  FConfig->CheckErrors(nullptr);
  elServers->UpdateList();
  // Looks at the configuration, its entries and its realms, whatever tab is open, so an error on a
  // hidden tab also sets the conflict flag. The loops stop at the first hit.
  bool any = FConfig->HasErrors();
  for (int i = 0; i < FConfig->ITSP()->Count() && !any; ++i) any = FConfig->ITSP()->GetItem(i)->HasErrors();
  for (int i = 0; i < FConfig->realms->Count() && !any; ++i) any = FConfig->realms->GetItem(i)->HasErrors();
  dpMain->SetHasConflicts(any);
  // Each tab shows the glyph of the highest error level of its kind's entries.
  for (int t = 0; t < 2; ++t) {
    // std::max works here because the error levels are ordered by severity, with elNone as the
    // start for a kind without entries. t is both the tab index and the entry kind.
    TErrorLevel worst = elNone;
    for (int i = 0; i < FConfig->ITSP()->Count(); ++i) {
      const TITSP* e = FConfig->ITSP()->GetItem(i);
      if (int(e->itsp_sip_type) == t) worst = std::max(worst, e->MaxErrorLevel());
    }
    tcMain->setTabIcon(t, CommonGlyphIcon(ErrorLevelGlyph(worst)));
  }
  TErrorLevel realms = elNone;
  for (int i = 0; i < FConfig->realms->Count(); ++i) realms = std::max(realms, FConfig->realms->GetItem(i)->MaxErrorLevel());
  tcMain->setTabIcon(tabRealms, CommonGlyphIcon(ErrorLevelGlyph(realms)));
}

// Derives the state of the commands from rights, tab and current rows. Nothing else enables them,
// so it has to run after a change to one of these.
void TfrmSIPServers::UpdateCommands() {
  const bool entry = CurrentEntry() != nullptr;
  aAdd->setEnabled(FCanModify && FTab != tabRealms);
  aDelete->setEnabled(FCanModify && entry);
  aClone->setEnabled(FCanModify && entry);
  const TITSP* e = CurrentEntry();
  const int s = pvgServers->DataRow();
  const bool server = CurrentServer() != nullptr;
  aAddSIPServer->setEnabled(FCanModify && entry);
  aDelServer->setEnabled(FCanModify && server);
  // Up needs a row above and Down a row below: with three servers, row 0 allows Down only and row
  // 2 allows Up only.
  aServerUp->setEnabled(FCanModify && server && s > 0);
  aServerDown->setEnabled(FCanModify && server && e && s < e->servers->Count() - 1);
  btnUp->setEnabled(aServerUp->isEnabled());
  btnDown->setEnabled(aServerDown->isEnabled());
  aRealmAdd->setEnabled(FCanModify);
  aRealmEdit->setEnabled(FCanModify && CurrentRealm());
  aRealmDelete->setEnabled(FCanModify && CurrentRealm());
}

// Complete refresh for when the objects behind the rows have been replaced. DeleteEntry and
// DeleteServer use it if their target disappeared during the question.
void TfrmSIPServers::UpdateControls() {
  RefreshRows();
  UpdateCommands();
  ShowEntry();
}

// Switches page, column and rows to the new tab. The selected entry is noted by id under the old
// tab, so this has to happen before FTab changes, while RefreshRows has to run after it because it
// filters by the new kind. A negative index means that no tab is current and is ignored.
void TfrmSIPServers::TabChanged(int index) {
  if (index < 0) return;
  if (const TITSP* e = CurrentEntry(); e && FTab != tabRealms) FRememberedId[FTab] = e->itsp_id;
  FTab = index;
  pages->setCurrentIndex(index == tabRealms ? 1 : 0);
  // The type is shown for SIP servers only. The column is found by its tag, so its position in the
  // collection does not matter.
  for (int i = 0; i < pvgITSP->Columns()->Count(); ++i)
    if (TVedavoGridColumn* c = pvgITSP->Columns()->AllItems(i); c->Tag() == colType) c->SetVisible(index == tabSIP);
  RefreshRows();
  // If the remembered entry has been deleted or is hidden by the filter, no row is set here, and
  // ShowEntry shows whatever row the grid has.
  if (index != tabRealms)
    for (std::size_t i = 0; i < FRows.size(); ++i)
      if (FRows[i]->itsp_id == FRememberedId[index]) pvgITSP->SetDataRow(pvgITSP->FindDataRow(FRows[i]));
  ShowEntry();
}

// Runs at each change of the filter text. The current row may now belong to another entry or to
// none, so the details are shown again; without a match ShowEntry leads to a disabled panel.
void TfrmSIPServers::FilterChanged() {
  RefreshRows();
  pnlTitle->clear();
  if (CurrentEntry()) ITSPChanged();
  ShowEntry();
}

void TfrmSIPServers::AddEntry() {
  if (!FCanModify || FTab == tabRealms) return;
  QString overflow;
  // Asks about the count after the addition. SIP servers and ITSPs share one list, so both are
  // counted: with 3 servers and 2 ITSPs the value passed is 6.
  if (!TLimitChecker::GetInstance().CheckSIPServerLimits(FConfig->ITSP()->Count() + 1, &overflow, ctApplySettings)) return;
  TITSP* e = nullptr;
  try {
    // A full list is reported by an exception, in which case nothing is selected or refreshed. The
    // current tab supplies the kind of the new entry.
    e = FConfig->CreateITSP(CR::T_ITSP_SIP_Type(FTab));
  } catch (const CR::EITSPListOverflow& x) {
    ShowErrorDlg(x.Message());
    return;
  }
  // Apply looks for this mark to find a new entry, for its connection type and for the hint about
  // bandwidth.
  e->IsNew = true;
  // FRows has to contain the entry before SelectEntry can find it there.
  RefreshRows();
  SelectEntry(e);
  UpdateCommands();
}

void TfrmSIPServers::CloneEntry() {
  const TITSP* source = CurrentEntry();
  if (!FCanModify || !source) return;
  QString overflow;
  // The limit is checked before the copy is made, so a refusal leaves the list as it was.
  if (!TLimitChecker::GetInstance().CheckSIPServerLimits(FConfig->ITSP()->Count() + 1, &overflow, ctApplySettings)) return;
  TITSP* e = nullptr;
  try {
    e = FConfig->CloneITSP(source);
  } catch (const CR::EITSPListOverflow& x) {
    ShowErrorDlg(x.Message());
    return;
  }
  RefreshRows();
  SelectEntry(e);
  UpdateCommands();
}

void TfrmSIPServers::DeleteEntry() {
  TITSP* e = CurrentEntry();
  if (!FCanModify || !e) return;
  const QString kind = CR::NameSipType(e->itsp_sip_type);
  QString where;
  // An entry in use is refused before the user is asked. This covers the present moment only;
  // Apply asks again for the deleted ids before saving.
  if (CR::IsITSPInUse(e->itsp_id, where)) {
    ShowErrorDlg(QStringLiteral("%1 server can not be deleted because it is used in %2.").arg(kind, where));
    return;
  }
  // The question lets messages through: a reload meanwhile replaces the copy's entries.
  const int id = e->itsp_id;
  if (ShowQuestionDlg(QStringLiteral("Are you sure you want to delete the %1?").arg(e->name)) != mrYes) return;
  // The pointer from before the question may be stale, so the entry is looked up again by its id.
  // If it is gone, there is nothing to delete and only the display is renewed.
  e = FConfig->ITSPById(id);
  if (!e) {
    UpdateControls();
    return;
  }
  // Noted so that Apply can tell whether a deleted entry has come into use since. Load and a
  // successful Apply empty the list.
  FDeleted.push_back(id);
  FConfig->ITSP()->Delete(FConfig->ITSP()->IndexOf(e));
  RefreshRows();
  UpdateCommands();
  ShowEntry();
}

void TfrmSIPServers::AddServer() {
  TITSP* e = CurrentEntry();
  if (!FCanModify || !e) return;
  if (e->servers->Count() >= kMaxServers) {
    ShowErrorDlg(QStringLiteral("You cannot have more than %1 servers.").arg(kMaxServers));
    return;
  }
  if (!e->CreateServer()) return;
  // The grid has to know about the additional row before that row can be made current.
  pvgServers->UpdateRowCount();
  pvgServers->SetDataRow(e->servers->Count() - 1);
  ITSPChanged();
  UpdateCommands();
}

void TfrmSIPServers::DeleteServer() {
  const TSIPServer* s = CurrentServer();
  if (!FCanModify || !s) return;
  // The question lets messages through: the server is found again after a reload meanwhile.
  const int id = CurrentEntry()->itsp_id;
  int row = pvgServers->DataRow();
  const QString address = s->address;
  const int port = s->port;
  if (ShowQuestionDlg(QStringLiteral("Are you sure you want to delete the %1?").arg(QStringLiteral("SIP Server"))) != mrYes) return;
  TITSP* e = FConfig->ITSPById(id);
  // A server is recognised by address and port together. The lambda dereferences e, so both of its
  // uses below come after e has been tested.
  auto same = [&](int i) {
    const TSIPServer* x = e->servers->GetItem(i);
    return x->address == address && x->port == port;
  };
  // The old row is tried first, so that of two identical servers the chosen one is deleted. Only
  // if it no longer fits is the list searched: if row 2 was chosen and a reload dropped row 0, the
  // server is found at row 1.
  if (e && !(row < e->servers->Count() && same(row))) {
    row = -1;
    for (int i = 0; i < e->servers->Count() && row < 0; ++i)
      if (same(i)) row = i;
  }
  // The entry or the server has gone in the meantime, so the deletion is dropped and the window
  // refreshed.
  if (!e || row < 0) {
    UpdateControls();
    return;
  }
  e->servers->Delete(row);
  pvgServers->UpdateRowCount();
  ITSPChanged();
  UpdateCommands();
}

// Moves a server by swapping its contents with the neighbour; delta is -1 for up and 1 for down.
// The objects keep their places in the list and the selection moves to the other row, so repeated
// calls carry the same server along.
void TfrmSIPServers::MoveServer(int delta) {
  TITSP* e = CurrentEntry();
  const int row = pvgServers->DataRow();
  const int other = row + delta;
  // A current server implies a current entry, so e can be used in the last test without one of its
  // own.
  if (!FCanModify || !CurrentServer() || other < 0 || other >= e->servers->Count()) return;
  TSIPServer* a = e->servers->GetItem(row);
  TSIPServer* b = e->servers->GetItem(other);
  std::swap(a->address, b->address);
  std::swap(a->port, b->port);
  pvgServers->SetDataRow(other);
  ITSPChanged();
  UpdateCommands();
}

void TfrmSIPServers::AddRealm() {
  if (!FCanModify) return;
  // One above the highest id present, so gaps are not filled: ids 0, 3 and 5 give 6. An empty list
  // gives 0.
  auto nextId = [this] {
    int id = -1;
    for (int i = 0; i < FConfig->realms->Count(); ++i) id = std::max(id, int(FConfig->realms->GetItem(i)->realm_id));
    return id + 1;
  };
  auto realm = std::make_unique<TSIPRealm>(FConfig.get());
  realm->realm_id = nextId();
  TfrmSIPServerEdit dialog(this, *realm);
  if (qtvcl::DialogRunner::ExecModal(&dialog) != QDialog::Accepted) return;
  // Counted after the dialog closes, because the list can change while it is open. A refused realm
  // is freed by the unique_ptr.
  if (FConfig->realms->Count() >= kMaxRealms) {
    ShowErrorDlg(QStringLiteral("You cannot have more than %1 SIP realms").arg(kMaxRealms));
    return;
  }
  realm->realm_id = nextId();  // the list may have been reloaded while the dialog was open
  // Ownership passes to the list only if Add accepts the realm. On a negative result release() is
  // not reached and the unique_ptr frees it.
  if (FConfig->realms->Add(realm.get()) < 0) return;
  realm.release();
  pvgRealms->UpdateRowCount();
  // The realm grid can be sorted by name, so the new realm's row is looked up and not assumed to
  // be the last one.
  pvgRealms->SetDataRow(pvgRealms->FindDataRow(FConfig->realms->GetItem(FConfig->realms->Count() - 1)));
  ITSPChanged();
  UpdateCommands();
}

// Null means that no realm has this id, which for EditRealm is a realm removed while its dialog
// was open.
TSIPRealm* TfrmSIPServers::RealmById(int id) const {
  for (int i = 0; i < FConfig->realms->Count(); ++i)
    if (FConfig->realms->GetItem(i)->realm_id == id) return FConfig->realms->GetItem(i);
  return nullptr;
}

void TfrmSIPServers::EditRealm() {
  const TSIPRealm* r = CurrentRealm();
  if (!FCanModify || !r) return;
  // The dialog edits a copy: a reload while it is open replaces the copy's realms, and OK goes to
  // the realm of that id.
  TSIPRealm edited(nullptr);
  // The copy has to carry realm_id along, since that id finds the target after OK.
  edited.Assign(*r);
  TfrmSIPServerEdit dialog(this, edited);
  if (qtvcl::DialogRunner::ExecModal(&dialog) == QDialog::Accepted)
    if (TSIPRealm* target = RealmById(edited.realm_id)) {
      // Only the three fields that the dialog edits are taken over, so the rest of the target
      // stays as it is now and not as it was when the dialog opened.
      target->name = edited.name;
      target->user_name = edited.user_name;
      target->password = edited.password;
    }
  pvgRealms->UpdateRowCount();
  pvgRealms->viewport()->update();
  ITSPChanged();
  UpdateCommands();
}

void TfrmSIPServers::DeleteRealm() {
  if (!FCanModify || !CurrentRealm()) return;
  const int id = CurrentRealm()->realm_id;
  if (ShowQuestionDlg(QStringLiteral("Are you sure you want to delete the %1?").arg(QStringLiteral("realm"))) != mrYes) return;
  // Found again by its id: the realms may have been reloaded during the question.
  for (int i = 0; i < FConfig->realms->Count(); ++i)
    if (FConfig->realms->GetItem(i)->realm_id == id) {
      // The loop ends right after the removal, because the positions behind i have shifted.
      FConfig->realms->Delete(i);
      break;
    }
  pvgRealms->UpdateRowCount();
  ITSPChanged();
  UpdateCommands();
}

// Opens the profiles dialog and takes over its result if it was accepted and something changed.
// Nothing is saved here: Apply stores the profiles together with the entries that name them.
void TfrmSIPServers::SIPProfilesClick() {
  TProfListHolder holder;
  holder.SIP_Prof = dynamic_cast<KDB_SipProfiles::TUserSIPProfiles*>(&FProfiles->UserProfiles());
  // Tells the dialog whether a profile may be deleted. The check uses this window's copy, so
  // entries that are not saved yet count too; objects that are not SIP profiles are let through.
  holder.can_del = [this](const TKDBObject& profile) {
    const auto* p = dynamic_cast<const KDB_SipProfiles::TSIPProfile*>(&profile);
    if (!p) return true;
    // An entry of this window names it: Apply would store that entry on a profile that is gone.
    return !FConfig->IsProfileUsed(p->Name);
  };
  std::unique_ptr<TdlgIDSNProfiles> d(CreateProfilesDialog(this, pm_SIP, holder, FCanModify));
  if (qtvcl::DialogRunner::ExecModal(d.get()) != QDialog::Accepted || !d->AreISDNProfilesChanged()) return;
  FProfiles->UserProfiles().Assign(*d->ChangedProfListHolder().SIP_Prof);
  // Renews the combined list after the user's profiles have changed, as the grid takes its display
  // names and combo box items from there.
  FProfiles->Rebuild();
  // An open combo box would still offer the profiles from before the change.
  pvgITSP->CancelEdit();
  dpMain->SetDataChanged(Modified());
  pvgITSP->viewport()->update();
}

// Saves entries, realms and profiles. Returns false if dpMain does not allow it, if a deleted
// entry has come into use, or if saving raises a DLL error. In the last case the edits stay in the
// window for another try.
bool TfrmSIPServers::Apply() {
  VelmGrid::CloseAllVedavoGridEditors(this);
  if (!dpMain->CanApply()) return false;
  // An entry deleted here that has come into use meanwhile: the window goes back to what the
  // system holds.
  const TITSPConfig* stored = CR::GlobalITSP();
  // An id matters only if the store still holds it: an entry that was created and deleted here
  // without being saved, or that was removed elsewhere, is passed over.
  const bool deletedInUse = std::any_of(FDeleted.begin(), FDeleted.end(), [stored](int id) {
    QString where;
    return stored && stored->ITSPById(id) && CR::IsITSPInUse(id, where);
  });
  if (deletedInUse) {
    ShowErrorDlg(QStringLiteral("You have deleted a ITSP or SIP Server, but it is used.\r\nChanges will be reverted!"));
    // The reload also empties FDeleted, so the next Apply is not refused for the same deletion.
    ResetWindow();
    return false;
  }
  TITSP* firstNew = nullptr;
  for (int i = 0; i < FConfig->ITSP()->Count() && !firstNew; ++i)
    if (FConfig->ITSP()->GetItem(i)->IsNew) firstNew = FConfig->ITSP()->GetItem(i);
  // A new internal server is on the local network.
  const CR::TConnectionType keptConnection = firstNew ? firstNew->connection_type : CR::TConnectionType::ctWAN;
  const int firstNewId = firstNew ? firstNew->itsp_id : -1;
  if (firstNew && firstNew->itsp_type == CR::TITSPType::TSIP_INTERNAL) firstNew->connection_type = CR::TConnectionType::ctLAN;
  // Taken before the save, while the current rows still belong to the copy being stored; the Load
  // after it selects them again.
  SaveBookmarks();
  bool saved = false;
  try {
    // Entries and profiles go into one transaction, so an entry and a newly made profile that it
    // names are stored together. The profiles are queued only if they differ.
    TransactionDescription t = StartTransaction();
    CR::CallRoutingModule().QueueForUpdate(t, {FConfig.get()});
    if (!FProfiles->Equals()) FProfiles->QueueForUpdate(t);
    CommitTransaction();
    saved = true;
  } catch (const EVelmDllException& e) {
    // Looked up by id and not through firstNew, in case the copy was reloaded during the save. If
    // the entry is gone there is nothing to put back.
    if (TITSP* back = firstNew ? FConfig->ITSPById(firstNewId) : nullptr) back->connection_type = keptConnection;
    ShowDLLException(e);
    return false;  // the deletions stay listed for the next Apply
  }
  FDeleted.clear();
  if (!saved) return false;
  dpMain->SetDataChanged(false);
  // Replaces the copy with the stored state and uses the bookmarks set above to return to the same
  // entry, server and realm.
  Load();
  ITSPChanged();
  // After Load this pointer may refer to an entry that no longer exists. It serves as a yes-or-no
  // answer here and must not be dereferenced.
  if (firstNew)
    ShowInfoDlg(QStringLiteral("To configure the bandwidth management settings for SIP servers and ITSPs please go to the "
                               "Provision | Bandwidth Management window."));
  return true;
}

// Goes back to the stored state and reads the rights anew. Cancel, a refused Apply, and a
// reconnect or relogin all come here.
void TfrmSIPServers::ResetWindow() {
  VelmGrid::CloseAllVedavoGridEditors(this);
  Load();
  ApplyRights();
  dpMain->SetDataChanged(Modified());
}

void TfrmSIPServers::CancelClick() {
  if (!DiscardConfirmed()) return;
  ResetWindow();
}

// FCanModify is renewed first, because UpdateCommands and ITSPChanged decide by it.
void TfrmSIPServers::ApplyRights() {
  FCanModify = HasEditRight(kRightSIPServers);
  setWindowTitle(GetFormCaption(QStringLiteral("SIP Servers and ITSPs"), FCanModify));
  dpMain->SetHasEditRights(FCanModify);
  // Filtering changes no data, so it stays available to users who may only read.
  edFilter->setEnabled(true);
  UpdateCommands();
  ITSPChanged();
}

void TfrmSIPServers::closeEvent(QCloseEvent* e) {
  // The question is asked only if something would be lost; refusing it keeps the window open.
  if (Modified() && !DiscardConfirmed()) {
    e->ignore();
    return;
  }
  try {
    // The pages are saved on a best-effort basis: an ini file error is caught, so it does not stop
    // the window from closing.
    SaveActivePageTab(tcMain);
    SaveActivePageTab(pcHeaders);
  } catch (const qtvcl::EIniFileException&) {
    // the pages of this session only
  }
  QWidget::closeEvent(e);
}

bool TfrmSIPServers::eventFilter(QObject* watched, QEvent* e) {
  if (watched == edFilter && e->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
      pvgITSP->setFocus();
      // Swallows the key press, so it moves the focus and not the row; the next press acts in the
      // grid.
      return true;
    }
  }
  return QWidget::eventFilter(watched, e);
}

// Messages from the bus arrive as an event type of their own. They count as handled even if this
// window does nothing with them, and all other events go to QWidget.
bool TfrmSIPServers::event(QEvent* e) {
  if (e->type() != qtvcl::BusMessageEvent::EventType()) return QWidget::event(e);
  const qtvcl::BusMessage& m = static_cast<qtvcl::BusMessageEvent*>(e)->Message();
  if (m.Msg == kSIPServersChange) {
    // This also happens while one of the window's own dialogs is open, and it overwrites edits
    // that are not saved. Code that continues after a dialog therefore has to find its objects
    // again.
    Load();
    ITSPChanged();
  } else if (m.Msg == VELM_ADMIN_DISPATH_RECONNECT || m.Msg == VELM_ADMIN_RELOGIN) {
    // The rights may differ after a new connection or login, so this goes through ResetWindow,
    // which reads them again.
    ResetWindow();
  }
  return true;
}

// ---- the UI-test wrappers ------------------------------------------------------------------------

namespace {

// Translates text commands of the UI tests into actions on the window. A command gives 0 on
// success and -1 for an unknown name or a refused action. The cast may give no form, so F is
// tested before it is used.
class TUTCSIPservWrapper : public TUTCFormWrapper {
public:
  explicit TUTCSIPservWrapper(QWidget* control) : TUTCFormWrapper(control), F(UTCCast<TfrmSIPServers>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCSIPservWrapper(control); }

  int UTCCommand() override {
    if (!F) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("Apply")) {
      // The check comes first because the Apply call below yields no result here: 0 means that
      // Apply was started, not that the data was stored.
      if (!F->dpMain->CanApply()) return -1;
      F->dpMain->Apply();
      return 0;
    }
    if (c == QLatin1String("Close")) {
      // Refused while there are unsaved changes, so a test cannot lose edits through this command.
      if (F->dpMain->DataChanged()) return -1;
      F->dpMain->CancelClose();
      return 0;
    }
    if (c == QLatin1String("Add")) {
      F->AddEntry();
      // Makes the last row current, because the table commands that read and write cells work on
      // the current row. AddServer and DeleteServer do the same for their grid.
      LastRow(F->pvgITSP);
      return 0;
    }
    if (c == QLatin1String("Delete")) return SimpleAction(F->aDelete);
    if (c == QLatin1String("AddRealm")) return ModalAction(F->aRealmAdd, QStringLiteral("TfrmSIPServerEdit"));
    if (c == QLatin1String("EditRealm")) return ModalAction(F->aRealmEdit, QStringLiteral("TfrmSIPServerEdit"));
    if (c == QLatin1String("DeleteRealm")) return SimpleAction(F->aRealmDelete);
    if (c == QLatin1String("AddServer")) {
      F->AddServer();
      LastRow(F->pvgServers);
      return 0;
    }
    if (c == QLatin1String("DeleteServer")) {
      F->DeleteServer();
      LastRow(F->pvgServers);
      return 0;
    }
    if (c == QLatin1String("SIPProfiles")) return ModalButton(F->btnSIPProfiles, QStringLiteral("TdlgSIPProfiles"));
    const QStringList tabs = {QStringLiteral("SIPServers"), QStringLiteral("ITSPs"), QStringLiteral("Authentication")};
    // The position of the name in the list is the tab index. The index is read back afterwards, so
    // -1 is returned if the tab did not change.
    if (const int t = int(tabs.indexOf(c)); t >= 0) {
      ChangeTab(F->tcMain, t);
      return F->tcMain->currentIndex() == t ? 0 : -1;
    }
    if (c == QLatin1String("RequestDNS")) return SelectRadioButton(F->rbService);
    if (c == QLatin1String("UseServers")) return SelectRadioButton(F->rbServers);
    if (c == QLatin1String("Register")) return DoCheckBox(F->cbRegister, P2());
    if (c == QLatin1String("UseVelmAddress")) return SelectRadioButton(F->rbFromVelm);
    if (c == QLatin1String("ChangeToVelm")) return SelectRadioButton(F->rbFromVelmDomain);
    if (c == QLatin1String("UseServerAddress")) return SelectRadioButton(F->rbFromServer);
    if (c == QLatin1String("UseFollowingAddress")) return SelectRadioButton(F->rbFromCustom);
    return -1;
  }

  bool UTCSet() override {
    if (!F) return false;
    const QString n = CmdName();
    if (n == QLatin1String("Service")) return SetText(F->edService, P2());
    if (n == QLatin1String("UserName")) return SetText(F->edUsername, P2());
    if (n == QLatin1String("Timeout")) return SetText(F->velmseTimeout, P2());
    if (n == QLatin1String("Address")) return SetText(F->edFromCustom, P2());
    return false;
  }

  QString UTCGet() override {
    if (!F) return QStringLiteral("Error!!!");
    const QString n = CmdName();
    if (n == QLatin1String("ServersCount")) return QString::number(F->pvgServers->DataRowCount());
    // These names are known but have no value to report. The empty text sets them apart from an
    // unknown name, which gives "Error!!!".
    if (n == QLatin1String("Service") || n == QLatin1String("UserName") || n == QLatin1String("Timeout") ||
        n == QLatin1String("Address"))
      return QString();
    return QStringLiteral("Error!!!");
  }

  bool UTCTableFind() override {
    TVedavoGrid* g = Grid();
    if (!g) return false;
    // In the table commands P2 names the column, and P3 holds the text to find or to write.
    const int col = PvGridGetColIndex(g, P2());
    if (col < 0) return false;
    const int row = PvGridFindRow(g, col, P3());
    return row >= 0;
  }

  QString UTCTableGet() override {
    TVedavoGrid* g = Grid();
    if (!g) return {};
    const int col = PvGridGetColIndex(g, P2());
    if (col < 0 || g->DataRow() < 0) return {};
    return PvGridGetText(g, col, g->DataRow());
  }

  bool UTCTableSet() override {
    TVedavoGrid* g = Grid();
    if (!g) return false;
    const int col = PvGridGetColIndex(g, P2());
    if (col < 0 || g->DataRow() < 0) return false;
    // Ends an edit in progress, so that no open editor is left over the value written next.
    g->CancelEdit();
    PvGridSetText(g, col, g->DataRow(), P3());
    return true;
  }

private:
  TVedavoGrid* Grid() const {
    if (!F) return nullptr;
    const QString t = CmdName();
    // Two names for one grid, as the first two tabs share it. Which entries it holds depends on
    // the open tab, so a test has to switch to the tab first.
    if (t == QLatin1String("SIPServersGrid") || t == QLatin1String("ITSPGrid")) return F->pvgITSP;
    if (t == QLatin1String("RealmGrid")) return F->pvgRealms;
    if (t == QLatin1String("ServersGrid")) return F->pvgServers;
    return nullptr;
  }
  static void LastRow(TVedavoGrid* g) {
    // With an empty grid the row would be -1, so the current row is left alone.
    if (g->DataRowCount() > 0) g->SetDataRow(g->DataRowCount() - 1);
  }
  TfrmSIPServers* F;
};

// Drives the realm dialog. OK and Cancel go through the buttons, so Check runs just as it does for
// a user.
class TUTCSIPServEditWrapper : public TUTCFormWrapper {
public:
  explicit TUTCSIPServEditWrapper(QWidget* control) : TUTCFormWrapper(control), F(UTCCast<TfrmSIPServerEdit>(control)) {}
  static TUTCFormWrapper* Create(QWidget* control) { return new TUTCSIPServEditWrapper(control); }
  int UTCCommand() override {
    if (!F) return -1;
    const QString c = CmdName();
    if (c == QLatin1String("OK")) return SimpleButton(F->btOK);
    if (c == QLatin1String("Cancel")) return SimpleButton(F->btCancel);
    return -1;
  }
  bool UTCSet() override {
    if (!F) return false;
    const QString n = CmdName();
    if (n == QLatin1String("Domain")) return SetText(F->edName, P2());
    if (n == QLatin1String("UserName")) return SetText(F->edUserName, P2());
    if (n == QLatin1String("Password")) return SetText(F->edPassword, P2());
    if (n == QLatin1String("Confirm")) return SetText(F->edConfirmPassword, P2());
    return false;
  }

private:
  TfrmSIPServerEdit* F;
};

}  // namespace

// Makes the window and the two test wrappers known to the program. The static flag turns a second
// call into a no-op.
void RegisterSIPServersForm() {
  static bool done = false;
  if (done) return;
  done = true;
  // The parent handed to the factory is ignored: the window is created without one and deletes
  // itself when it is closed.
  TWindowRegistry::Register(QStringLiteral("TfrmSIPServers"), [](QWidget*) { return new TfrmSIPServers; });
  RegisterFormWrapper(&TfrmSIPServers::staticMetaObject, &TUTCSIPservWrapper::Create);
  RegisterFormWrapper(&TfrmSIPServerEdit::staticMetaObject, &TUTCSIPServEditWrapper::Create);
}
